// The dab area limiter and its mask kernels: colour and kind matches against a numpy model of their rules,
// the gap border against scipy's dilation, the seed region against scipy's labels, region growth, and a
// limited stroke that stays inside its closed area.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "framework/document/brush/BrushAreaMaskKernels.h"
#include "framework/document/brush/ZTBrushAreaLimiter.h"
#include "framework/document/tests/BrushDrawTestKit.h"
#include "framework/graphics/text/ZTBitmap1Bit.h"

using namespace brushdrawtest;

namespace {

std::shared_ptr<ZTBitmap1Bit> Mask(int32_t w, int32_t h) {
    // Tests that set a few bits and then compare the whole mask count on Allocate leaving the
    // other bits clear.
    auto m = std::make_shared<ZTBitmap1Bit>();
    m->Allocate(w, h);
    return m;
}

testkit::Plane BitsPlane(const ZTBitmap1Bit& m) {
    // Planes take height before width and At takes the row first, the reverse of the bitmap's (w,
    // h) and (x, y). A bit becomes a byte of 0 or 1, which Python reads as a truth value.
    testkit::Plane p = testkit::MakePlane(m.GetHeight(), m.GetWidth(), 1);
    for (int32_t y = 0; y < m.GetHeight(); ++y)
        for (int32_t x = 0; x < m.GetWidth(); ++x) *p.At(y, x) = m.GetPixel(x, y) ? 1 : 0;
    return p;
}

// Writes alpha and blue, green, red (8 bits) of every pixel of the plane (4 channels: a, b, g, r).
void Paint(ZTVOffscreen& image, const testkit::Plane& abgr) {
    // The 1 locks for writing; CopyingReference passes 0 for the image it merely reads.
    // PixelAddress has to come before the alpha and colour addresses, because it moves the
    // accessor to the pixel.
    ZTVOffscreenAccessor a(&image);
    ASSERT_TRUE(a.LockAll(1));
    for (int32_t y = 0; y < abgr.height; ++y)
        for (int32_t x = 0; x < abgr.width; ++x) {
            ASSERT_TRUE(a.PixelAddress(x, y));
            *a.AlphaAddress() = abgr.At(y, x)[0];
            for (int32_t i = 0; i < 3; ++i) a.ColorAddress()[i] = abgr.At(y, x)[1 + i];
        }
}

// Renders a block of the reference by copying it from a source image; counts the blocks it was asked for.
struct CopyingReference : ZTBrushAreaReferenceRenderer {
    // Has to be set before the limiter asks for a block. It is shared, so one painted image can
    // serve several limiters.
    std::shared_ptr<ZTVOffscreen> source;
    int32_t calls = 0;
    int32_t RenderBlock(ZTVOffscreen& reference, const SRect& rect) override {
        ++calls;
        ZTVOffscreenAccessor from(source.get()), to(&reference);
        // Locks just the block asked for. A failed lock on either image gives 0, and nothing has
        // been copied by then.
        if (!from.Lock(0, rect) || !to.Lock(1, rect)) return 0;
        for (int32_t y = rect.top; y < rect.bottom; ++y)
            for (int32_t x = rect.left; x < rect.right; ++x) {
                // A pixel without stored data in the source is skipped and stays as the reference
                // has it.
                if (!from.PixelAddress(x, y) || !from.AlphaAddress() || !to.PixelAddress(x, y)) continue;
                *to.AlphaAddress() = *from.AlphaAddress();
                for (int32_t i = 0; i < 3; ++i) to.ColorAddress()[i] = from.ColorAddress()[i];
            }
        return 1;
    }
};

// White paper with black lines 3 pixels wide: a box (20..120 x 20..120), a ring around (200, 70) of radius
// 40, and a line from (0, 200) to (299, 200); also the plane it was painted from.
testkit::Plane LineArt(int32_t w, int32_t h) {
    // Everything starts at 255, which is opaque white. ink zeroes the three colour bytes and
    // leaves alpha alone, so lines and paper differ in colour and not in opacity.
    testkit::Plane p = testkit::MakePlane(h, w, 4, 255);
    auto ink = [&](int32_t x, int32_t y) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        uint8_t* px = p.At(y, x);
        px[1] = px[2] = px[3] = 0;
    };
    // Running to 122 closes the lower right corner, where the lines cover 120 to 122. The inside
    // of the box is therefore 23 to 119 both ways, the range the last test counts as interior.
    for (int32_t i = 20; i <= 122; ++i)
        for (int32_t k = 0; k < 3; ++k) {
            ink(i, 20 + k), ink(i, 120 + k), ink(20 + k, i), ink(120 + k, i);
        }
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const double d = std::hypot(x - 200.0, y - 70.0);
            // Distances from 39 to 42 give a ring about three pixels thick, enough to stop a fill
            // that also steps diagonally.
            if (d >= 39.0 && d <= 42.0) ink(x, y);
        }
    for (int32_t x = 0; x < w; ++x)
        for (int32_t k = 0; k < 3; ++k) ink(x, 200 + k);
    return p;
}

} // namespace

TEST(BrushAreaLimiterTest, ColourAndKindMatchesFollowTheirRules) {
    // Random pixels, two kinds of image, every mode with a tolerance of its own, one oracle call.
    constexpr int32_t W = 40, H = 30;
    testkit::Plane colour = testkit::MakePlane(H, W, 4);
    uint32_t seed = 12345;
    // A fixed seed gives the same pixels in every run. Of the 256 values of r, 0 to 59 become 0
    // and 196 to 255 become 255, so 120 of 256, nearly half, are extremes.
    for (auto& b : colour.bytes) {
        seed = seed * 1103515245u + 1234567u;
        const uint32_t r = (seed >> 16) & 0xFF;
        // Many extremes, so that the white, black and transparent tests meet both answers.
        b = uint8_t(r < 60 ? 0 : r > 195 ? 255 : r);
    }
    // Pixels with alpha 0 get white as their colour, so none of them carries a random one. This
    // has to happen before the plane is written out and painted, or the model and the image would
    // differ.
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            if (*colour.At(y, x) == 0) colour.At(y, x)[1] = colour.At(y, x)[2] = colour.At(y, x)[3] = 255;
    testkit::WritePlane("match_src", colour);
    auto image = ColorImage(W, H);
    Paint(*image, colour);
    // Same alpha, no colour: the rules differ for such an image, so it needs cases of its own.
    auto alphaOnly = ZTVOffscreen::Create();
    alphaOnly->InitAlpha(W, H, 1);
    {
        ZTVOffscreenAccessor a(alphaOnly.get());
        ASSERT_TRUE(a.LockAll(1));
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) {
                ASSERT_TRUE(a.PixelAddress(x, y));
                *a.AlphaAddress() = colour.At(y, x)[0];
            }
    }
    // The fields go into the text lines in this order and Python unpacks them by position, so a
    // new field has to be added on both sides.
    struct Case {
        int32_t mode, tol;
        uint32_t flags;
        int32_t r, g, b, a, white;
        bool alphaOnly;
    };
    std::vector<Case> cases;
    // Nine modes, three tolerances, two images and two values of white make 108 cases, less 6 for
    // mode 0 with white, which the model ignores there. The five cases added below bring the total
    // to 107.
    for (int32_t mode = 0; mode <= 8; ++mode)
        for (int32_t tol : {0, 20, 70})
            for (bool alpha : {false, true})
                for (int32_t white : {0, 1}) {
                    if (mode == 0 && white) continue;
                    cases.push_back({mode, tol, 0, 255, 255, 255, 255, white, alpha});
                }
    // The model tests the flags by number, 0x4000 and 0x2000, so it has to change together with
    // these constants. Both target alphas are tried because the rules treat a transparent target
    // separately.
    for (uint32_t flags : {kAreaMatchExact, kAreaMatchAnyOpaque})
        for (int32_t a : {0, 255}) cases.push_back({0, 20, flags, 200, 100, 255, a, 0, false});
    cases.push_back({0, 0, 0, 0, 0, 0, 0, 0, false});
    std::vector<std::string> lines;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        auto m = Mask(W, H);
        BuildColorMatchMask(c.alphaOnly ? alphaOnly : image, SAreaMask{m, 0, 0}, SRect{0, 0, W, H}, c.flags, c.mode,
                            c.tol, c.r, c.g, c.b, c.a, c.white);
        // The name is the first word of the line and tells Python which mask to load. Collecting
        // the lines lets a single interpreter run check every case.
        const std::string name = "match" + std::to_string(i);
        testkit::WritePlane(name, BitsPlane(*m));
        std::ostringstream l;
        l << name << ' ' << c.mode << ' ' << c.tol << ' ' << c.flags << ' ' << c.r << ' ' << c.g << ' ' << c.b << ' '
          << c.a << ' ' << c.white << ' ' << int(c.alphaOnly);
        lines.push_back(l.str());
    }
    // With tolerance 20, values up to 20 count as transparent or black and values from 235 as
    // opaque or white. For the alpha-only image the table has no modes 3 and 4 when white is set,
    // and no 5 and 6 when it is not; there the mask has to come out empty.
    const auto out = testkit::RunPythonWithPlanes(R"PY(
import sys
import numpy as np
src = load_plane('match_src').astype(np.int64)
A, B, G, R = src[:, :, 0], src[:, :, 1], src[:, :, 2], src[:, :, 3]
for line in sys.stdin:
    f = line.split()
    name = f[0]
    mode, tol, flags, tr, tg, tb, ta, white, alpha_only = map(int, f[1:])
    got = load_plane(name)[:, :, 0].astype(bool)
    c = 255 - tol
    written = np.ones(A.shape, bool)
    if mode == 0:
        if alpha_only:
            want = ((A <= tol) & (ta <= tol)) | (A == ta) if flags & 0x4000 else (A >= ta - tol) & (A <= ta + tol)
        elif flags & 0x4000:
            want = ((A <= tol) & (ta <= tol)) | ((A == ta) & (R == tr) & (G == tg) & (B == tb))
        else:
            t0 = 0 if flags & 0x2000 else tol
            if flags & 0x2000:
                aout = ((A < 1) | (A > 255)) if ta != 0 else (A != 0)
            else:
                aout = (A < ta - tol) | (A > ta + tol)
            cout = (R < tr - tol) | (R > tr + tol) | (G < tg - tol) | (G > tg + tol) | (B < tb - tol) | (B > tb + tol)
            want = ((A <= t0) & (ta <= t0)) | ~(aout | cout)
    else:
        tr_, op = A <= tol, A >= c
        if alpha_only and white:
            table = {1: tr_, 2: ~tr_, 5: op, 6: ~op, 7: tr_ | op, 8: (A > tol) & (A < c)}
        elif alpha_only:
            table = {1: tr_, 7: tr_, 2: ~tr_, 8: ~tr_, 3: op, 4: ~op}
        else:
            wh = (R >= c) & (G >= c) & (B >= c)
            bl = (R <= tol) & (G <= tol) & (B <= tol)
            table = {1: tr_, 2: ~tr_, 3: op & bl, 4: ~(op & bl), 5: op & wh, 6: ~(op & wh), 7: tr_ | (op & wh), 8: ~(tr_ | (op & wh))}
        if mode in table:
            want = table[mode]
        else:
            want = np.zeros(A.shape, bool)
    print(name, int((want != got).sum()), int(want.sum()))
)PY",
                                                  lines);
    // The loop reads lines[i] for each answer, so the counts have to agree first; a script that
    // stopped early fails here.
    ASSERT_EQ(out.size(), lines.size());
    for (size_t i = 0; i < out.size(); ++i) {
        std::istringstream in(out[i]);
        std::string name;
        // No count of wrong pixels can be -1, so an answer that ends before its number fails
        // instead of passing as 0.
        int32_t wrong = -1, set = 0;
        in >> name >> wrong >> set;
        EXPECT_EQ(wrong, 0) << lines[i];
    }
}

TEST(BrushAreaLimiterTest, BlocksWithoutDataMatchAsTransparent) {
    auto image = ColorImage(300, 40);
    // Only the first block holds data: an opaque black pixel among transparent ones.
    ZTVOffscreen::ClearRect(image.get(), SRect{0, 0, 10, 10});
    {
        ZTVOffscreenAccessor a(image.get());
        ASSERT_TRUE(a.Lock(1, SRect{5, 5, 6, 6}));
        ASSERT_TRUE(a.PixelAddress(5, 5));
        *a.AlphaAddress() = 255;
        a.ColorAddress()[0] = a.ColorAddress()[1] = a.ColorAddress()[2] = 0;
    }
    // These two asserts secure the setup: ClearRect has allocated the first block and not the one
    // that begins at x = 256. Otherwise the checks at 260 and 280 would say nothing about empty
    // blocks.
    ASSERT_TRUE(image->IsBlockAllocated(0));
    ASSERT_FALSE(image->IsBlockAllocated(1));
    auto m = Mask(300, 40);
    // The target is black with alpha 0 and the pixel at (5, 5) is black as well, so alpha alone
    // makes it miss.
    BuildColorMatchMask(image, SAreaMask{m, 0, 0}, SRect{0, 0, 300, 40}, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_FALSE(m->GetPixel(5, 5)) << "tolerance 0 and a transparent target: only alpha 0 matches";
    EXPECT_TRUE(m->GetPixel(6, 5));
    EXPECT_TRUE(m->GetPixel(280, 20)) << "an empty block matches a transparent target";
    auto k = Mask(300, 40);
    // Mode 3 asks for opaque and black. Tolerance 255 lowers the opaque limit to 255 - 255 = 0,
    // which alpha 0 reaches; with 254 the limit is 1 and it does not.
    BuildColorMatchMask(image, SAreaMask{k, 0, 0}, SRect{256, 0, 300, 40}, 0, 3, 255, 0, 0, 0, 0, 0);
    EXPECT_TRUE(k->GetPixel(256, 0) && k->GetPixel(299, 39)) << "mode 3 at tolerance 255 sets the whole empty block";
    // The mask still holds the set bits of the call before, so a clear bit shows that misses are
    // written too and not just hits added.
    BuildColorMatchMask(image, SAreaMask{k, 0, 0}, SRect{256, 0, 300, 40}, 0, 3, 254, 0, 0, 0, 0, 0);
    EXPECT_FALSE(k->GetPixel(260, 10)) << "below full scale it clears it";
    auto cover = Mask(300, 40);
    BuildCoverageMask(SAreaMask{cover, 0, 0}, image, SRect{0, 0, 300, 40}, 1, 1);
    EXPECT_TRUE(cover->GetPixel(5, 5));
    EXPECT_FALSE(cover->GetPixel(6, 5));
    EXPECT_FALSE(cover->GetPixel(280, 5));
    // With 0 as the last argument the answer at (280, 5) turns from clear to set, in the same
    // mask.
    BuildCoverageMask(SAreaMask{cover, 0, 0}, image, SRect{0, 0, 300, 40}, 1, 0);
    EXPECT_TRUE(cover->GetPixel(280, 5)) << "an empty block counts as all zero";
}

TEST(BrushAreaLimiterTest, TheGapBorderEqualsScipysDilation) {
    constexpr int32_t W = 90, H = 70;
    std::vector<std::string> lines;
    int32_t k = 0;
    // The margin is halved, so these four give squares that reach 0, 1, 2 and 3 pixels from their
    // centre.
    for (int32_t margin : {0, 2, 4, 6}) {
        auto in = Mask(W, H), out = Mask(W, H);
        uint32_t seed = 99 + margin;
        // Discs well inside the rectangle, so that no square reaches its edge.
        for (int32_t d = 0; d < 5; ++d) {
            seed = seed * 1103515245u + 1234567u;
            // Centres lie at x 25 to 64 and y 22 to 47, and the radius is at most 6. An edge pixel
            // is one further out and the largest square adds 3, so marks stay within x 15 to 74
            // and y 12 to 57 of the 90 by 70 mask.
            const int32_t cx = 25 + int32_t((seed >> 16) % 40), cy = 22 + int32_t((seed >> 8) % 26);
            const int32_t r = 2 + int32_t(seed % 5);
            for (int32_t y = cy - r; y <= cy + r; ++y)
                for (int32_t x = cx - r; x <= cx + r; ++x)
                    if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) SetMaskBit(*in, x, y, true);
        }
        // The empty last rectangle protects nothing, so the model needs no rule for it.
        GrowMaskBorder(in, out, margin, SRect{0, 0, W, H}, SRect{0, 0, 0, 0});
        const std::string name = "border" + std::to_string(k++);
        testkit::WritePlane(name + "_in", BitsPlane(*in));
        testkit::WritePlane(name + "_out", BitsPlane(*out));
        lines.push_back(name + " " + std::to_string(margin));
    }
    // An edge pixel is a clear one directly above, below or beside a set one. Around it the
    // outline of a square of side 2m + 1 is set, not the inside. For margin 0 the square is one
    // pixel, the slice 1:-1 is empty, and the result is just the complement.
    const auto out = testkit::RunPythonWithPlanes(R"PY(
import sys
import numpy as np
from scipy import ndimage
for line in sys.stdin:
    name, e = line.split()
    e = int(e)
    m = e >> 1
    src = load_plane(name + '_in')[:, :, 0].astype(bool)
    got = load_plane(name + '_out')[:, :, 0].astype(bool)
    clear = ~src
    cross = np.array([[0, 1, 0], [1, 0, 1], [0, 1, 0]], bool)
    edge = clear & ndimage.binary_dilation(src, structure=cross)
    ring = np.ones((2 * m + 1, 2 * m + 1), bool)
    ring[1:-1, 1:-1] = False
    want = clear | ndimage.binary_dilation(edge, structure=ring)
    print(name, int((want != got).sum()), int(want.sum()))
)PY",
                                                  lines);
    ASSERT_EQ(out.size(), lines.size());
    for (size_t i = 0; i < out.size(); ++i) {
        std::istringstream s(out[i]);
        std::string name;
        int32_t wrong = -1;
        s >> name >> wrong;
        EXPECT_EQ(wrong, 0) << lines[i];
    }
    // Margin 0 only copies the complement; the protected rectangle keeps the input's set pixels clear.
    auto in = Mask(20, 20), grown = Mask(20, 20);
    SetMaskBit(*in, 10, 10, true);
    GrowMaskBorder(in, grown, 0, SRect{0, 0, 20, 20}, SRect{0, 0, 20, 20});
    EXPECT_FALSE(grown->GetPixel(10, 10));
    EXPECT_TRUE(grown->GetPixel(9, 10) && grown->GetPixel(0, 0));
    // Margin 3 halves to 1. The four neighbours of (10, 10) are edge pixels, and the 3 by 3
    // outline around each passes through (10, 10); the protected rectangle, 9 to 11 both ways,
    // keeps it clear.
    GrowMaskBorder(in, grown, 3, SRect{0, 0, 20, 20}, SRect{9, 9, 12, 12});
    EXPECT_FALSE(grown->GetPixel(10, 10)) << "protected";
    EXPECT_TRUE(grown->GetPixel(8, 8)) << "the outline around the pixels next to the set one";
}

TEST(BrushAreaLimiterTest, TheSeedRegionIsTheLabelledComponentUnderTheCentre) {
    constexpr int32_t W = 300, H = 260;
    const testkit::Plane art = LineArt(W, H);
    testkit::WritePlane("art", art);
    auto source = ColorImage(W, H);
    Paint(*source, art);
    struct Seed {
        int32_t x, y, extent;
    };
    // Seeds in the box, in the ring, on the open paper, below the long line and on the box's right
    // line. The last picks black, and its square, x 81 to 160, also holds the ring's left edge
    // from x = 158, which must stay out because it does not connect.
    const Seed seeds[] = {{70, 70, 200}, {200, 70, 30}, {150, 150, 60}, {10, 230, 400}, {121, 70, 40}};
    std::vector<std::string> lines;
    int32_t k = 0;
    for (const Seed& s : seeds) {
        // Reference, renderer and limiter are new for each seed, so neither a picked colour nor a
        // rendered block carries over, and the count of calls below starts at 0.
        auto reference = ColorImage(W, H);
        auto renderer = std::make_shared<CopyingReference>();
        renderer->source = source;
        ZTBrushAreaLimiter limiter;
        SBrushAreaSettings settings;
        settings.tolerance = 10;
        limiter.Configure(reference, 0, 0, renderer, SRect{0, 0, W, H}, settings);
        SRect found{0, 0, 0, 0};
        const int32_t allowed = limiter.Prepare(s.x, s.y, s.extent, found);
        const std::string name = "region" + std::to_string(k++);
        testkit::WritePlane(name, BitsPlane(*limiter.GetResultMask()));
        lines.push_back(name + " " + std::to_string(s.x) + " " + std::to_string(s.y) + " " + std::to_string(s.extent) +
                        " " + std::to_string(allowed) + " " + std::to_string(found.left) + " " +
                        std::to_string(found.top) + " " + std::to_string(found.right) + " " +
                        std::to_string(found.bottom));
        // k has already been raised, so 2 means the second seed, (200, 70) with extent 30. Its
        // square ends at x = 230, before the next block begins at 256.
        if (k == 2) {
            EXPECT_EQ(renderer->calls, 1) << "a seed far from other blocks prepares only its own";
        }
    }
    // The square is half open, from y - e up to but not including y + e. The 3 by 3 structure also
    // joins pixels at their corners. The plane is widened to int64 because art - t would wrap in
    // bytes, and the 10 has to equal settings.tolerance.
    const auto out = testkit::RunPythonWithPlanes(R"PY(
import sys
import numpy as np
from scipy import ndimage
art = load_plane('art').astype(np.int64)
for line in sys.stdin:
    f = line.split()
    name, x, y, e, allowed = f[0], int(f[1]), int(f[2]), int(f[3]), int(f[4])
    box = list(map(int, f[5:9]))
    got = load_plane(name)[:, :, 0].astype(bool)
    H, W = got.shape
    t = art[y, x]
    match = np.all(np.abs(art - t) <= 10, axis=2)
    square = np.zeros_like(match)
    square[max(0, y - e):min(H, y + e), max(0, x - e):min(W, x + e)] = True
    labels, _ = ndimage.label(match & square, structure=np.ones((3, 3), bool))
    want = labels == labels[y, x] if match[y, x] else np.zeros_like(match)
    ys, xs = np.nonzero(want)
    wbox = [xs.min(), ys.min(), xs.max() + 1, ys.max() + 1] if len(xs) else [0, 0, 0, 0]
    print(name, int((want != got).sum()), int(want.sum()), int(allowed == (1 if match[y, x] else 0)), int(wbox == box))
)PY",
                                                  lines);
    ASSERT_EQ(out.size(), lines.size());
    for (size_t i = 0; i < out.size(); ++i) {
        std::istringstream s(out[i]);
        std::string name;
        int32_t wrong = -1, size = 0, answer = 0, bounds = 0;
        s >> name >> wrong >> size >> answer >> bounds;
        EXPECT_EQ(wrong, 0) << lines[i];
        EXPECT_EQ(answer, 1) << lines[i] << ": the answer";
        EXPECT_EQ(bounds, 1) << lines[i] << ": the bounds";
    }
}

TEST(BrushAreaLimiterTest, LinesGrowthAndColourListsDecideWhatADabMayTake) {
    constexpr int32_t W = 300, H = 260;
    auto source = ColorImage(W, H);
    testkit::Plane art = LineArt(W, H);
    // Two nearly equal greys inside the box: within tolerance of each other.
    for (int32_t y = 40; y < 60; ++y)
        for (int32_t x = 40; x < 100; ++x) {
            uint8_t* p = art.At(y, x);
            // The greys differ by 4, within the tolerance of 10, so a pick on one takes both.
            // White is 55 and 51 away and stays out.
            p[1] = p[2] = p[3] = uint8_t(x < 70 ? 200 : 204);
        }
    Paint(*source, art);
    // Gives each case a limiter and a reference of its own, so that no picked colour or rendered
    // block carries over.
    auto make = [&](const SBrushAreaSettings& settings) {
        auto limiter = std::make_shared<ZTBrushAreaLimiter>();
        auto renderer = std::make_shared<CopyingReference>();
        renderer->source = source;
        limiter->Configure(ColorImage(W, H), 0, 0, renderer, SRect{0, 0, W, H}, settings);
        return limiter;
    };
    SBrushAreaSettings plain;
    plain.tolerance = 10;
    {
        auto limiter = make(plain);
        SRect found{0, 0, 0, 0};
        ASSERT_EQ(limiter->Prepare(30, 30, 5, found), 1);
        EXPECT_EQ(found, (SRect{25, 25, 35, 35})) << "a uniform area fills the whole square";
        // The order of the calls matters: the limiter still holds the white picked at (30, 30). On
        // a fresh limiter a line pixel would pick black and be accepted, as the last seed of the
        // test before is.
        EXPECT_EQ(limiter->Prepare(21, 70, 5, found), 0) << "a line pixel does not match the picked white";
        EXPECT_EQ(limiter->Prepare(400, 70, 5, found), 0) << "outside the limit";
    }
    {
        SBrushAreaSettings wider = plain;
        wider.growth = -3;
        auto limiter = make(wider);
        SRect found{0, 0, 0, 0};
        // The plain square is 55 to 65 by 85 to 95; three more on each side give 52 to 68 by 82 to
        // 98.
        ASSERT_EQ(limiter->Prepare(60, 90, 5, found), 1);
        EXPECT_EQ(found, (SRect{52, 82, 68, 98})) << "growth -3 widens the square by 3 on every side";
    }
    {
        auto limiter = make(plain);
        SRect found{0, 0, 0, 0};
        // The square reaches from 10 to 90, while the grey patch runs to x = 100, so the right
        // bound is the square's and the other three are the patch's.
        ASSERT_EQ(limiter->Prepare(50, 50, 40, found), 1);
        EXPECT_EQ(found, (SRect{40, 40, 90, 60})) << "both greys, clipped by the square";
        SBrushAreaSettings listed = plain;
        listed.colors.push_back(ZTRGBColor(uint8_t(204), uint8_t(204), uint8_t(204)));
        auto exact = make(listed);
        // 204 is within tolerance of the picked 200 but is listed, so the area now ends at x = 70,
        // where that grey begins.
        ASSERT_EQ(exact->Prepare(50, 50, 40, found), 1);
        EXPECT_EQ(found, (SRect{40, 40, 70, 60})) << "a listed colour takes exactly its own pixels out";
    }
}

TEST(BrushAreaLimiterTest, RegionGrowthCreepsDownhillAndStopsAtTheStopImage) {
    // The region's column 9 at 240, lighter to its left, darker by 10 a column to its right up to x = 20.
    constexpr int32_t W = 40, H = 8;
    auto image = ColorImage(W, H);
    testkit::Plane p = testkit::MakePlane(H, W, 4, 255);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            // Column 9 is 240, column 10 is 230, column 13 is 200 and column 19 is 140; from
            // column 20 on the image is flat at 130.
            const uint8_t v = uint8_t(x < 9 ? 250 : x < 20 ? 240 - 10 * (x - 9) : 130);
            p.At(y, x)[1] = p.At(y, x)[2] = p.At(y, x)[3] = v;
        }
    Paint(*image, p);
    auto region = Mask(W, H), grown = Mask(W, H);
    for (int32_t y = 0; y < H; ++y) {
        // Both masks start with the same column, and the bounds passed in have to describe it,
        // because the call widens them as it grows.
        SetMaskBit(*region, 9, y, true);
        SetMaskBit(*grown, 9, y, true);
    }
    SRect bounds{9, 0, 10, H};
    // On this slope a pass takes one column, so four passes lead from 9 to 13, and the half-open
    // right bound becomes 14.
    EXPECT_EQ(GrowConnectedArea(*region, *grown, image, nullptr, 0, 0, 4, SRect{0, 0, W, H}, bounds, nullptr), 1);
    // Later passes cross equal pixels while the terrain beyond does not rise: a flat run is taken whole.
    EXPECT_TRUE(grown->GetPixel(13, 3)) << "four passes, four darker columns";
    EXPECT_FALSE(grown->GetPixel(14, 3));
    EXPECT_FALSE(grown->GetPixel(8, 3)) << "the lighter side is uphill";
    EXPECT_EQ(bounds, (SRect{9, 0, 14, H}));

    SRect all{9, 0, 10, H};
    auto region3 = Mask(W, H), grown3 = Mask(W, H);
    for (int32_t y = 0; y < H; ++y) {
        SetMaskBit(*region3, 9, y, true);
        SetMaskBit(*grown3, 9, y, true);
    }
    // Column 20 is 11 steps away and the last column 30, so 40 passes are enough even at one
    // column a pass.
    GrowConnectedArea(*region3, *grown3, image, nullptr, 0, 0, 40, SRect{0, 0, W, H}, all, nullptr);
    EXPECT_EQ(all, (SRect{9, 0, W, H})) << "down the slope, then the flat run beyond it whole";

    auto stop = ZTVOffscreen::Create();
    stop->InitAlpha(W, H, 1);
    // Clears the whole stop image first, so that column 11, written below, is the one part of it
    // that blocks.
    ZTVOffscreen::ClearRect(stop.get(), stop->GetBounds());
    {
        ZTVOffscreenAccessor a(stop.get());
        ASSERT_TRUE(a.LockAll(1));
        for (int32_t y = 0; y < H; ++y) {
            ASSERT_TRUE(a.PixelAddress(11, y));
            *a.AlphaAddress() = 255;
        }
    }
    auto region2 = Mask(W, H), grown2 = Mask(W, H);
    for (int32_t y = 0; y < H; ++y) {
        SetMaskBit(*region2, 9, y, true);
        SetMaskBit(*grown2, 9, y, true);
    }
    SRect b2{9, 0, 10, H};
    // Without the stop image six passes would reach column 15. Column 12 is darker than column 10
    // and still stays clear: growth does not jump over a blocked column.
    GrowConnectedArea(*region2, *grown2, image, stop, 0, 0, 6, SRect{0, 0, W, H}, b2, nullptr);
    EXPECT_TRUE(grown2->GetPixel(10, 2));
    EXPECT_FALSE(grown2->GetPixel(11, 2)) << "the stop image blocks where the test passes";
    EXPECT_FALSE(grown2->GetPixel(12, 2));
}

TEST(BrushAreaLimiterTest, ALimitedStrokeStaysInsideItsClosedArea) {
    constexpr int32_t W = 300, H = 260;
    auto source = ColorImage(W, H);
    Paint(*source, LineArt(W, H));
    VectorFile file;
    auto m = file.Manager(kPlain);
    // Inside the box, 4 pixels from its right line, with a radius of 7.
    const std::vector<SPointD> points = {{40.5, 40.5}, {116.0, 40.5}, {116.0, 110.0}};
    // At x = 116 a radius of 7 reaches 123, right across the line at 120 to 122, so the free
    // stroke has to leave the box.
    auto free = ColorImage(W, H), limited = ColorImage(W, H);
    ZTBrushDraw drawer;
    // Drawn while no limiter is set, as the measure for the limited stroke.
    drawer.DrawStroke(MakeStroke(*m, HardStyle(file), 7.0, points), ParamFor(free, free->GetBounds()));
    auto limiter = std::make_shared<ZTBrushAreaLimiter>();
    auto renderer = std::make_shared<CopyingReference>();
    renderer->source = source;
    SBrushAreaSettings settings;
    settings.tolerance = 10;
    limiter->Configure(ColorImage(W, H), 0, 0, renderer, SRect{0, 0, W, H}, settings);
    // The drawer lets go of the limiter after one stroke, so it has to be set again before each
    // stroke that needs it.
    drawer.SetAreaLimiter(limiter, 0, 0);
    drawer.DrawStroke(MakeStroke(*m, HardStyle(file, true), 7.0, points), ParamFor(limited, limited->GetBounds()));
    EXPECT_EQ(drawer.GetPolygonMode(), 0) << "a limiter keeps the stroke dab by dab";
    EXPECT_FALSE(drawer.GetAreaLimiter()) << "the drawer drops the limiter after the stroke";
    const auto a = AlphaPlane(*free), b = AlphaPlane(*limited);
    int32_t outsideFree = 0, outsideLimited = 0, inside = 0;
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            // The box's lines count as outside, so paint on a line pixel fails the check as well.
            const bool interior = x >= 23 && x < 120 && y >= 23 && y < 120;
            if (interior) {
                inside += *b.At(y, x) != 0;
            } else {
                outsideFree += *a.At(y, x) != 0;
                outsideLimited += *b.At(y, x) != 0;
            }
        }
    EXPECT_GT(outsideFree, 0) << "without the limiter the dabs cross the line";
    EXPECT_EQ(outsideLimited, 0) << "with it nothing outside the closed area is touched";
    // A limiter that refused every dab would also leave the outside untouched; this makes sure
    // that the stroke was really drawn.
    EXPECT_GT(inside, 500);
}
