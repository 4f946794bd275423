// Plain bitmaps: layouts, colour tables and refusals, and the copies between bitmaps and tiled images
// against numpy arrays of the same pixels (row padding, blocks without data read as zero, the turned
// coverage, 16-bit channels).
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>

#include "framework/foundation/ZTColor.h"
#include "framework/foundation/ZTData.h"
#include "framework/graphics/text/ZTBitmap.h"
#include "framework/raster/tests/ClipModel.h"
#include "framework/raster/tests/ImagePlaneIO.h"
#include "framework/raster/tests/ImageTestKit.h"

namespace {

using namespace Zantor;

// The casts pick the 8-bit constructor of ZTRGBColor, which also has a 16-bit one; an argument
// above 255 would wrap.
ZTRGBColor Rgb(int r, int g, int b) { return ZTRGBColor(uint8_t(r), uint8_t(g), uint8_t(b)); }

// Returns a copy, so a table read before SetPaletteColor can be compared with one read after it; a
// bitmap without a table gives an empty vector.
std::vector<uint8_t> Table(const ZTBitmap& b) {
    if (!b.GetColorTable()) return {};
    const ZTData& t = *b.GetColorTable();
    return std::vector<uint8_t>(t.GetBytes(), t.GetBytes() + t.GetSize());
}

TEST(BitmapTest, LayoutsAndColourTables) {
    auto b = ZTBitmap::Create();
    EXPECT_EQ(b->GetWidth(), 0);
    EXPECT_EQ(b->PixelAddress(0, 0), nullptr);
    ASSERT_TRUE(b->InitColor32(3, 2));
    // Three pixels of 4 bytes fill 12 bytes, which needs no padding; the 3 bytes of the alpha row
    // below are padded to 4.
    EXPECT_EQ(b->GetRowBytes(), 12);
    EXPECT_TRUE(b->IsColor32());
    EXPECT_TRUE(Table(*b).empty());
    auto a = ZTBitmap::Create();
    ASSERT_TRUE(a->InitAlpha8(3, 2));
    EXPECT_EQ(a->GetRowBytes(), 4);
    EXPECT_TRUE(a->IsAlpha8());
    // An alpha bitmap carries a table of a single four-byte entry, all zero, while a 32-bit colour
    // bitmap has none.
    EXPECT_EQ(Table(*a), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(a->PixelAddress(3, 0), nullptr);
    EXPECT_EQ(a->PixelAddress(0, 2), nullptr);
    // Pixel (2, 1) lies one padded row of 4 bytes plus 2 columns after the first pixel.
    // Coordinates equal to the width or height are already outside and give null.
    EXPECT_EQ(a->PixelAddress(2, 1), a->PixelAddress(0, 0) + 4 + 2);
    EXPECT_EQ(a->GetBounds(), (SRect{0, 0, 3, 2}));

    // Gray of 8 and 16 bits a channel (32 bits a pixel, where the shift would have been undefined):
    // 256 entries falling from 255 to 1.
    for (int32_t bytes : {1, 2}) {
        auto g = ZTBitmap::Create();
        ASSERT_TRUE(g->InitKind(5, 1, bytes, 17));
        EXPECT_EQ(g->GetChannelCount(), 2);
        EXPECT_EQ(g->GetBitsPerPixel(), 16 * bytes);
        // Rows are padded to a multiple of 4: 5 pixels of 2 channels take 10 bytes, so 12, and at
        // two bytes a channel exactly 20.
        EXPECT_EQ(g->GetRowBytes(), bytes == 1 ? 12 : 20);
        const auto t = Table(*g);
        ASSERT_EQ(t.size(), 1024u);
        for (int i = 0; i < 256; ++i) {
            // The division is on integers: entry 1 is 255 - 0 = 255, entry 128 is 255 - 127 = 128,
            // and entry 255 is 255 - 254 = 1, so the table does not reach 0.
            ASSERT_EQ(t[size_t(4 * i)], 255 - 255 * i / 256) << i;
            ASSERT_EQ(t[size_t(4 * i + 2)], t[size_t(4 * i)]);
            ASSERT_EQ(t[size_t(4 * i + 3)], 0);
        }
        EXPECT_EQ(t[1020], 1);
        // Index 255 is the last entry; 256 and -1 are out of range and must leave it alone.
        // Entries are stored as blue, green, red, zero, hence {3, 2, 1, 0} for the colour (1, 2,
        // 3).
        g->SetPaletteColor(255, Rgb(1, 2, 3));
        g->SetPaletteColor(256, Rgb(9, 9, 9));
        g->SetPaletteColor(-1, Rgb(9, 9, 9));
        const auto changed = Table(*g);
        EXPECT_EQ(std::vector<uint8_t>(changed.end() - 4, changed.end()), (std::vector<uint8_t>{3, 2, 1, 0}));
    }
    // The table stays once made.
    a->InitKind(4, 4, 1, 17);
    // On a fresh bitmap the same kind makes a table of 1024 bytes, as the loop above shows; here
    // the 4 bytes made by InitAlpha8 remain.
    EXPECT_EQ(Table(*a).size(), 4u);

    // Kind 65 at 2 bytes: 4 colours + alpha.
    auto k = ZTBitmap::Create();
    ASSERT_TRUE(k->InitKind(3, 3, 2, 65));
    EXPECT_EQ(k->GetColorChannelCount(), 4);
    // Five channels of 2 bytes make 10 bytes a pixel, and three pixels make 30, padded to 32.
    EXPECT_EQ(k->GetBytesPerPixel(), 10);
    EXPECT_EQ(k->GetRowBytes(), 32);

    // Sizes: negative and too large are refused and leave the bitmap; an unchanged size keeps the buffer,
    // a new layout of the same size gets a buffer of its rows.
    const uint8_t* before = b->PixelAddress(0, 0);
    EXPECT_FALSE(b->Allocate(-1, 2));
    // At 4 bytes a pixel this row would need 0x80000000 bytes, one more than a signed 32-bit
    // integer can hold. In the next call the row fits, but the whole buffer does not.
    EXPECT_FALSE(b->Allocate(0x20000000, 1));
    EXPECT_FALSE(b->Allocate(0x10000, 0x10000));
    EXPECT_EQ(b->GetWidth(), 3);
    EXPECT_TRUE(b->Allocate(3, 2));
    EXPECT_EQ(b->PixelAddress(0, 0), before);
    // The bitmap was already 4 by 4, but with 2 bytes a pixel, so its rows needed 4 * 8 = 32
    // bytes. The new layout needs 4 * 16 = 64, which is why an equal width and height must not be
    // enough to keep the buffer.
    ASSERT_TRUE(a->InitColor32(4, 4));
    EXPECT_EQ(a->GetRowBytes(), 16);
    EXPECT_GE(a->GetPixels()->GetSize(), 64);
    b->Release();
    EXPECT_EQ(b->PixelAddress(0, 0), nullptr);

    // Matching images.
    auto image = imagetest::Make(33, 1, 4, 4);
    EXPECT_TRUE(a->MatchesOffscreen(*image));
    EXPECT_FALSE(k->MatchesOffscreen(*image));
    auto image16 = imagetest::Make(65, 2, 4, 4);
    // The bitmap is 3 by 3 and the image 4 by 4, so a match is about kind and channel depth, not
    // about size.
    EXPECT_TRUE(k->MatchesOffscreen(*image16));
}

TEST(BitmapTest, FillsClearsAndRefusals) {
    auto c = ZTBitmap::Create();
    c->InitColor32(6, 4);
    const ZTChannel half(uint8_t(128)), none(uint8_t(0));
    // The rectangle is clipped to columns 0 to 2 and rows 1 to 3. The colour is stored as given,
    // not multiplied by the alpha, in the order blue, green, red, alpha; (3, 1) and (0, 0) lie
    // just outside and stay zero.
    EXPECT_EQ(FillBitmapRect(*c, SRect{-2, 1, 3, 9}, Rgb(10, 20, 30), &half), 1);
    EXPECT_EQ(std::vector<uint8_t>(c->PixelAddress(0, 1), c->PixelAddress(0, 1) + 4), (std::vector<uint8_t>{30, 20, 10, 128}));
    EXPECT_EQ(c->PixelAddress(3, 1)[3], 0);
    EXPECT_EQ(c->PixelAddress(0, 0)[3], 0);
    // An alpha of zero succeeds without writing: (0, 0) does not turn to 1, and (2, 1) still holds
    // 30 further down.
    EXPECT_EQ(FillBitmapRect(*c, SRect{0, 0, 6, 4}, Rgb(1, 1, 1), &none), 1);
    EXPECT_EQ(c->PixelAddress(0, 0)[0], 0);
    // A null alpha pointer means opaque. After clipping, the single pixel (5, 3) is left.
    EXPECT_EQ(FillBitmapRect(*c, SRect{5, 3, 9, 9}, Rgb(1, 2, 3), nullptr), 1);
    EXPECT_EQ(c->PixelAddress(5, 3)[3], 255);
    // Right and bottom are exclusive, so columns 0 and 1 of row 1 are cleared and (2, 1) keeps its
    // blue of 30.
    EXPECT_EQ(ClearBitmapRect(*c, SRect{0, 1, 2, 2}), 1);
    EXPECT_EQ(c->PixelAddress(1, 1)[0], 0);
    EXPECT_EQ(c->PixelAddress(2, 1)[0], 30);
    auto a = ZTBitmap::Create();
    a->InitAlpha8(4, 4);
    // An alpha bitmap takes the alpha value and has no place for the colour.
    FillBitmapRect(*a, SRect{1, 1, 3, 3}, Rgb(1, 2, 3), &half);
    EXPECT_EQ(*a->PixelAddress(1, 1), 128);
    EXPECT_EQ(*a->PixelAddress(0, 1), 0);
    // A 16-bit bitmap is left as it is.
    auto g = ZTBitmap::Create();
    g->InitKind(4, 4, 2, 33);
    // The result is 1 even though no pixel changes, so callers cannot read it as proof of a write.
    EXPECT_EQ(FillBitmapRect(*g, SRect{0, 0, 4, 4}, Rgb(9, 9, 9), nullptr), 1);
    EXPECT_EQ(g->PixelAddress(0, 0)[0], 0);

    // Refusals.
    EXPECT_EQ(CopyBitmapRect(*c, 0, 0, 2, 2, *a, 0, 0), 0);
    auto image = imagetest::Make(33, 1, 8, 8);
    EXPECT_EQ(CopyBitmapToOffscreen(*image, 0, 0, 2, 2, *a, 0, 0), 0);
    EXPECT_EQ(CopyOffscreenToBitmap(*a, 0, 0, 2, 2, *image, 0, 0), 0);
    EXPECT_EQ(CopyOffscreenAlphaToBitmap(*c, 0, 0, 2, 2, *image, 0, 0), 0);
    auto a16 = ZTBitmap::Create();
    a16->InitKind(4, 4, 2, 1);
    EXPECT_EQ(CopyOffscreenAlphaToBitmap(*a16, 0, 0, 2, 2, *image, 0, 0), 0);
    EXPECT_EQ(DrawCoverageBitmap(*image, 0, 0, 2, 2, *c, 0, 0, Rgb(1, 2, 3)), 0);
    EXPECT_EQ(DrawCoverageBitmapRotated(*image, 0, 0, 2, 2, *a16, 0, 0, Rgb(1, 2, 3)), 0);
    // Nothing overlapping is done.
    EXPECT_EQ(CopyBitmapRect(*c, 10, 0, 2, 2, *c, 0, 0), 1);
    // (-2, 0): the source moves by 2 and two columns fewer are copied.
    auto d = ZTBitmap::Create();
    d->InitAlpha8(6, 1);
    for (int x = 0; x < 4; ++x) *a->PixelAddress(x, 0) = uint8_t(10 + x);
    // Target columns -2 and -1 are cut, so source columns 2 and 3, holding 12 and 13, land in
    // columns 0 and 1. The other four columns keep their zeros.
    EXPECT_EQ(CopyBitmapRect(*d, -2, 0, 4, 1, *a, 0, 0), 1);
    EXPECT_EQ(std::vector<uint8_t>(d->PixelAddress(0, 0), d->PixelAddress(0, 0) + 6), (std::vector<uint8_t>{12, 13, 0, 0, 0, 0}));
}

class BitmapImageTest : public imagetest::ImageTest {};

// Fills the padding bytes as well as the pixels, so a copy that disturbs the end of a row shows up
// in the comparison.
void FillBytes(ZTBitmap& b, std::mt19937& rng) {
    uint8_t* p = b.GetPixels()->GetWritableBytes();
    for (int32_t i = 0; i < b.GetPixels()->GetSize(); ++i) p[i] = uint8_t(rng());
}

// The plane is as wide as a whole row in bytes, padding included, with one channel. The buffer may
// be larger than height times row bytes; what lies beyond is not copied.
testkit::Plane BitmapPlane(const ZTBitmap& b) {
    testkit::Plane p = testkit::MakePlane(b.GetHeight(), b.GetRowBytes(), 1);
    std::memcpy(p.bytes.data(), b.GetPixels()->GetBytes(), p.bytes.size());
    return p;
}

// Python: bitmaps as (height, rowBytes) byte arrays; images as their alpha and colour byte planes; the
// rectangles through the clipping model.
constexpr const char* kCopies = R"PY(
import sys
def img(name):
    return load_plane(name + '_a').copy(), load_plane(name + '_c').copy(), load_plane(name + '_p')[:, :, 0]
for n, line in enumerate(sys.stdin):
    v = line.split(); op = v[0]; k = [int(q) for q in v[1:]]
    dx, dy, w, h, sx, sy, c, ncol, alpha = k[:9]
    px = ncol * c + (c if alpha else 0)
    B = load_plane('bm%d' % n)[:, :, 0]
    A, C, P = img('im%d' % n)
    if op == 'to':
        ok, dl, dt, dr, db, sl, st, sr, sb = clip(dx, dy, w, h, sx, sy, A.shape[1], A.shape[0], k[9], B.shape[0])
        if ok:
            pix = B[st:sb, sl * px: sr * px].reshape(sb - st, sr - sl, px)
            C[dt:db, dl:dr, :ncol * c] = pix[:, :, :ncol * c]
            if alpha: A[dt:db, dl:dr, :] = pix[:, :, ncol * c:]
        A2, C2, _ = img('after%d' % n)
        good = (A2 == A).all() and (C2[:, :, :ncol * c] == C[:, :, :ncol * c]).all()
    else:
        D = load_plane('dst%d' % n)[:, :, 0].copy()
        bw = k[9]
        ok, dl, dt, dr, db, sl, st, sr, sb = clip(dx, dy, w, h, sx, sy, bw, D.shape[0], A.shape[1], A.shape[0])
        if ok:
            have = np.repeat(np.repeat(P, 256, axis=0), 256, axis=1)[:A.shape[0], :A.shape[1]][st:sb, sl:sr, None]
            if op == 'from': pix = np.concatenate([C[st:sb, sl:sr, :ncol * c]] + ([A[st:sb, sl:sr, :]] if alpha else []), axis=2)
            else: pix = A[st:sb, sl:sr, :]
            D[dt:db, dl * px: dr * px] = (pix * have).reshape(db - dt, (dr - dl) * px)
        good = (load_plane('got%d' % n)[:, :, 0] == D).all()
    print('ok' if good else 'differs')
)PY";

TEST_F(BitmapImageTest, CopiesMatchNumpyArrays) {
    std::mt19937 rng(5112);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int32_t kinds[] = {33, 17, 1};
    const char* ops[] = {"to", "from", "alpha"};
    std::vector<std::string> lines;
    for (int n = 0; n < 36; ++n) {
        // Each run of six cases goes through the three kinds at both depths with one operation,
        // and the 36 cases do this twice for each operation. Case 10, for example, is kind 17 with
        // two bytes and "from".
        const int32_t kind = kinds[n % 3], bytes = 1 + (n / 3) % 2;
        const std::string op = ops[(n / 6) % 3];
        // 300 by 270 spans two by two blocks of 256, so copies can cross block edges both ways and
        // an index from 0 to 3 names one block. The alpha copy reads a colour image but writes a
        // bitmap of kind 1.
        auto image = imagetest::Make(op == "alpha" ? 33 : kind, bytes, 300, 270);
        imagetest::FillRandom(*image, rng, op == "to" ? std::vector<int32_t>{} : std::vector<int32_t>{pick(0, 3)});
        // Every fourth image also has an initial colour. The Python multiplies what it reads by
        // the block's data flag, so a block without data must still be copied as zeros and not as
        // this colour. The maximum keeps one value in the list when the kind has no colour
        // channels.
        if (n % 4 == 0) {
            ZTVInitColorData init;
            init.DoInitialize = 1;
            init.AlphaValue = 0xFFFFFFFFu;
            init.ImageValues.assign(size_t(std::max(image->GetLayout().ChannelImageCount, 1)), 0x80808080u);
            image->SetInitColor(init);
        }
        auto bitmap = ZTBitmap::Create();
        const int32_t bw = pick(1, 180), bh = pick(1, 180);
        ASSERT_TRUE(bitmap->InitKind(bw, bh, bytes, op == "alpha" ? 1 : kind));
        FillBytes(*bitmap, rng);
        // Mostly overlapping, now and then cut on every side.
        const int dx = pick(-60, 250), dy = pick(-60, 240), w = pick(1, 200), h = pick(1, 200);
        const int sx = pick(-30, bw - 1), sy = pick(-30, bh - 1);
        // The state before the call has to be written first, because the "to" copy changes the
        // image in place; the "dst" plane below serves the same purpose for the bitmap.
        imagetest::WriteImage(*image, "im" + std::to_string(n));
        testkit::WritePlane("bm" + std::to_string(n), BitmapPlane(*bitmap));
        if (op == "to") {
            EXPECT_EQ(CopyBitmapToOffscreen(*image, dx, dy, w, h, *bitmap, sx, sy), 1);
            imagetest::WriteImage(*image, "after" + std::to_string(n));
        } else {
            testkit::WritePlane("dst" + std::to_string(n), BitmapPlane(*bitmap));
            const int32_t r = op == "from" ? CopyOffscreenToBitmap(*bitmap, dx, dy, w, h, *image, sx, sy)
                                           : CopyOffscreenAlphaToBitmap(*bitmap, dx, dy, w, h, *image, sx, sy);
            EXPECT_EQ(r, 1);
            testkit::WritePlane("got" + std::to_string(n), BitmapPlane(*bitmap));
        }
        // The order must match the Python's k[0] to k[9]. The bitmap width goes along because the
        // plane holds padded rows: a row of 8 one-byte pixels could stand for a width of 5 to 8.
        // With "alpha" the colour count is 0, so the Python's pixel is the alpha channel alone.
        std::ostringstream s;
        s << op << ' ' << dx << ' ' << dy << ' ' << w << ' ' << h << ' ' << sx << ' ' << sy << ' ' << bytes << ' '
          << (op == "alpha" ? 0 : bitmap->GetColorChannelCount()) << ' ' << 1 << ' ' << bw;
        lines.push_back(s.str());
    }
    // Planes are found by line number, so the lines must stay in the order of n. The clipping
    // model goes first because the script calls clip.
    const auto out = testkit::RunPythonWithPlanes(std::string(kClipModel) + kCopies, lines);
    ASSERT_EQ(out.size(), lines.size());
    for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], "ok") << "case " << i << ": " << lines[i];
}

// A coverage bitmap drawn straight and turned against numpy's rotation of the same array.
TEST_F(BitmapImageTest, CoverageStraightAndTurned) {
    std::mt19937 rng(90);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<std::string> lines;
    for (int n = 0; n < 12; ++n) {
        // Together with the parity of n used for turning, the twelve cases cover the three kinds,
        // straight and turned, twice each.
        const int32_t order = n % 3 == 0 ? 33 : n % 3 == 1 ? 17 : 1;
        auto image = imagetest::Make(order, 1, 290, 280);
        imagetest::FillRandom(*image, rng, {});
        auto cov = ZTBitmap::Create();
        const int32_t bw = pick(1, 120), bh = pick(1, 150);
        cov->InitAlpha8(bw, bh);
        FillBytes(*cov, rng);
        const bool turned = n % 2 == 1;
        const int dx = pick(-40, 280), dy = pick(-40, 270), w = pick(1, 160), h = pick(1, 160);
        // The source corner may lie beyond a small bitmap; such a case has no overlap, and the
        // call must still return 1 and leave the image as it was.
        const int sx = pick(-20, 100), sy = pick(-20, 100);
        const ZTRGBColor color = Rgb(pick(0, 255), pick(0, 255), pick(0, 255));
        imagetest::WriteImage(*image, "cb" + std::to_string(n));
        testkit::WritePlane("cv" + std::to_string(n), BitmapPlane(*cov));
        // For the turned call the source corner and size count in the bitmap after a quarter turn
        // clockwise: a coverage 120 wide and 50 high is clipped as 50 wide and 120 high.
        const int32_t r = turned ? DrawCoverageBitmapRotated(*image, dx, dy, w, h, *cov, sx, sy, color)
                                 : DrawCoverageBitmap(*image, dx, dy, w, h, *cov, sx, sy, color);
        EXPECT_EQ(r, 1);
        imagetest::WriteImage(*image, "ca" + std::to_string(n));
        std::ostringstream s;
        s << turned << ' ' << order << ' ' << dx << ' ' << dy << ' ' << w << ' ' << h << ' ' << sx << ' ' << sy << ' '
          << bw << ' ' << color.GetRed8() << ' ' << color.GetGreen8() << ' ' << color.GetBlue8();
        lines.push_back(s.str());
    }
    // Coverage replaces the alpha of the overlap instead of blending with it, and the colour is
    // written even where the coverage is 0. Kind 17 takes a weighted grey: white gives 255.000255,
    // rounded to 255. Kind 1 has no colour to compare.
    const auto out = testkit::RunPythonWithPlanes(std::string(kClipModel) + R"PY(
import sys
for n, line in enumerate(sys.stdin):
    turned, order, dx, dy, w, h, sx, sy, bw, r, g, b = [int(q) for q in line.split()]
    M = load_plane('cv%d' % n)[:, :bw, 0]
    if turned: M = np.rot90(M, -1)
    A = load_plane('cb%d_a' % n).copy(); C = load_plane('cb%d_c' % n).copy()
    ok, dl, dt, dr, db, sl, st, sr, sb = clip(dx, dy, w, h, sx, sy, A.shape[1], A.shape[0], M.shape[1], M.shape[0])
    if ok:
        A[dt:db, dl:dr, 0] = M[st:sb, sl:sr]
        if order == 33: C[dt:db, dl:dr, 0:3] = (b, g, r)
        elif order == 17: C[dt:db, dl:dr, 0] = int((0.298912 * r + 0.586611 * g + 0.114478 * b) / 255 * 255 + 0.50000001) & 255
    good = (load_plane('ca%d_a' % n) == A).all() and (order == 1 or (load_plane('ca%d_c' % n) == C).all())
    print('ok' if good else 'differs')
)PY",
                                                  lines);
    // A script that stops early returns fewer lines, so the count is settled before the loop
    // indexes both lists.
    ASSERT_EQ(out.size(), lines.size());
    for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], "ok") << "case " << i << ": " << lines[i];
}

} // namespace
