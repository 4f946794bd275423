/*
 * Tests glyph images from the choice of class to the pixels they put on a target. A fake glyph
 * with metrics in thousandths of an em is scaled by a matrix, made into an image, drawn on an
 * opaque Canvas and read back. One-bit and gray images are placed on whole pixels, while
 * oversampled ones keep a master bitmap of four times the size and reduce it for a quarter-pixel
 * phase. The last two tests pass bitmaps and results to Python, which works out the expected
 * values itself, so colours and field order must agree on both sides.
 */
#include <gtest/gtest.h>

#include <memory>
#include <algorithm>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "framework/document/tests/PlacementTestKit.h"
#include "framework/document/text/ZTGlyphImage.h"
#include "framework/document/text/ZTGlyphImageStorage.h"
#include "framework/graphics/context/ZTVOffscreenGraphicContext.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "testkit/ImagePlanes.h"
#include "testkit/PythonOracle.h"
#include "testkit/TestFonts.h"
#include "win32compat/testing/TestSettings.h"

namespace Zantor {
namespace {

using placementtest::SGlyphMetrics;
using placementtest::TestTypeface;

SAffineMatrix Scale(double a, double d) { return SAffineMatrix{a, 0, 0, 0, d, 0}; }

// The default box spans x 100 to 900 and y -100 to 700 with y pointing up, so at scale 20 it is 16
// by 16 pixels. The advance and vertical origin are non-zero on both axes, since mode 1 places the
// image by them.
std::shared_ptr<ZTGlyph> Glyph(SRectD box = {100, -100, 900, 700}, uint16_t index = 1) {
    auto face = std::make_shared<TestTypeface>();
    SGlyphMetrics m;
    m.box = box;
    m.advance = {1000, 40};
    m.verticalOrigin = {-30, 120};
    face->metrics[index] = m;
    return CreateGlyph(face, index);
}

std::shared_ptr<ZTBitmap1Bit> Bits(int32_t w, int32_t h, const std::vector<SPoint>& set) {
    auto b = std::make_shared<ZTBitmap1Bit>();
    b->Allocate(w, h);
    // Each row starts at a multiple of the row bytes and its leftmost pixel is the top bit: x = 5
    // sets 0x80 >> 5 = 0x04 in the row's first byte.
    for (const SPoint& p : set) b->GetBits()[p.y * b->GetRowBytes() + p.x / 8] |= uint8_t(0x80 >> (p.x % 8));
    return b;
}

// The target's pixels as blue, green, red, alpha.
testkit::Plane ReadTarget(ZTVOffscreen& image) {
    testkit::Plane p = testkit::MakePlane(image.GetHeight(), image.GetWidth(), 4);
    ZTVOffscreenAccessor acc(&image);
    // The ASSERT macros need a void function, so the failure is recorded by hand and the plane is
    // returned as it is.
    if (!acc.LockAll(0)) {
        ADD_FAILURE() << "cannot read the target";
        return p;
    }
    for (int32_t y = 0; y < image.GetHeight(); ++y)
        for (int32_t x = 0; x < image.GetWidth(); ++x) {
            if (!acc.PixelAddress(x, y)) continue;
            uint8_t* out = p.At(y, x);
            for (int k = 0; k < 3; ++k) out[k] = acc.ColorAddress()[k];
            out[3] = *acc.AlphaAddress();
        }
    return p;
}

// Kinds 0 to 2 plain images of that quality, 3 to 5 outline images of quality kind - 3.
std::shared_ptr<ZTGlyphImage> Make(const std::shared_ptr<ZTGlyph>& glyph, const SAffineMatrix& m, int32_t kind,
                                   double penWidth) {
    // Kind 4, for example, is an outline image of quality 1. Kinds 0 to 2 ignore penWidth.
    return kind < 3 ? CreateGlyphImage(glyph, m, kind) : CreateOutlineGlyphImage(glyph, m, penWidth, kind - 3);
}

// An opaque target of the background colour, the context's origin and clip set afterwards.
struct Canvas {
    std::shared_ptr<ZTVOffscreen> target = ZTVOffscreen::Create();
    ZTVOffscreenGraphicContext gc;

    explicit Canvas(int32_t size = 64) {
        target->InitColor(size, size, 1);
        gc.SetTarget(target);
        gc.BeginDraw();
        gc.SetClipRect(SRect{0, 0, size, size});
        // Filled while the clip still covers the whole target, before a test narrows it with
        // Place. The script of DrawnPixelsMatchNumpyModel holds this colour as blue 200, green
        // 140, red 90 and must change with it.
        gc.FillRect(0, 0, size, size, ZTRGBColor(uint8_t(90), uint8_t(140), uint8_t(200)), ZTChannel(uint8_t(255)));
    }
    // The clip is in the coordinates that the origin shifts: with origin (37, -11), clip column 0
    // is target column 37.
    void Place(SPoint origin, SRect clip) {
        gc.SetOrigin(origin);
        gc.SetClipRect(clip);
    }
};

TEST(GlyphImageTest, QualityChoosesTheRendering) {
    auto g = Glyph();
    struct Case {
        SAffineMatrix matrix;
        int32_t quality;
        int32_t expected;  // the drawn quality, -1 for none
    };
    // Quality 3 picks by size. The cases fit a rule that plain gray needs both factors to reach
    // 100 as signed numbers: 200 by 50 has one too small, and -150 does not count by its
    // magnitude. Qualities outside 0 to 3 give no image.
    const Case cases[] = {
        {Scale(20, 20), 0, 0},      {Scale(20, 20), 1, 1},    {Scale(20, 20), 2, 2},
        {Scale(99.9, 99.9), 3, 2},  {Scale(100, 100), 3, 1},  {Scale(200, 50), 3, 2},
        {Scale(-150, 120), 3, 2},   {Scale(20, 20), 4, -1},   {Scale(20, 20), -1, -1},
        {Scale(20, 20), 7, -1},
    };
    for (const Case& c : cases) {
        auto image = CreateGlyphImage(g, c.matrix, c.quality);
        if (c.expected < 0) {
            EXPECT_EQ(image, nullptr) << c.quality;
            continue;
        }
        ASSERT_NE(image, nullptr) << c.quality << ' ' << c.matrix.a;
        EXPECT_EQ(image->GetDrawQuality(), c.expected) << c.quality << ' ' << c.matrix.a;
        EXPECT_EQ(image->GetGlyph(), g);
        EXPECT_EQ(image->GetMatrix(), c.matrix);
        const bool oversampled = dynamic_cast<ZTGlyphImageGrayOversampling*>(image.get()) != nullptr;
        EXPECT_EQ(oversampled, c.expected == 2);
    }
    // Outline images: quality 3 is oversampled whatever the size.
    const std::pair<int32_t, int32_t> outlines[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {7, -1}};
    // At 200 by 200 the plain rule for quality 3 would lead to 1, while the outline image gives 2.
    for (const auto& [quality, expected] : outlines) {
        auto image = CreateOutlineGlyphImage(g, Scale(200, 200), 1.5, quality);
        if (expected < 0) {
            EXPECT_EQ(image, nullptr);
            continue;
        }
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->GetDrawQuality(), expected) << quality;
        const bool typed = expected == 0   ? dynamic_cast<ZTOutlineGlyphImageMono*>(image.get()) != nullptr
                           : expected == 1 ? dynamic_cast<ZTOutlineGlyphImageGray*>(image.get()) != nullptr
                                           : dynamic_cast<ZTOutlineGlyphImageGrayOversampling*>(image.get()) != nullptr;
        EXPECT_TRUE(typed) << quality;
    }
}

TEST(GlyphImageTest, PhaseBitmapIsTheMasterRoundedUpToCellsPlusOne) {
    // The box is one em square: at four times the matrix the master is 4a by 4d pixels.
    const std::pair<double, int32_t> widths[] = {{2.0, 3}, {2.25, 4}};
    // With a = 2 the master is 8 wide, which is 2 cells plus 1; with a = 2.25 it is 9, which
    // rounds up to 3 cells plus 1. The height is 8 in both, so there are 3 rows. The spare cell
    // takes the pixels that a shifted master pushes over the edge.
    for (const auto& [a, expected] : widths) {
        ZTGlyphImageGrayOversampling image(Glyph({0, 0, 1000, 1000}), Scale(a, 2));
        ASSERT_NE(image.GetBitmap(), nullptr);
        EXPECT_EQ(image.GetBitmap()->GetWidth(), int32_t(4 * a));
        auto phase = image.GetPhaseBitmap({0, 0});
        ASSERT_NE(phase, nullptr);
        EXPECT_EQ(phase->GetWidth(), expected) << a;
        EXPECT_EQ(phase->GetHeight(), 3);
    }
}

TEST(GlyphImageTest, PhaseIsFlooredWithToleranceAndTheLastOneKept) {
    ZTGlyphImageGrayOversampling image(Glyph({0, 0, 1000, 1000}), Scale(4, 4));
    auto quarter = image.GetPhaseBitmap({0.25, 0});
    // Phases count quarters of a pixel, each one master pixel. Four times 0.2499999999 is a hair
    // under 1 and the tolerance lifts it to phase 1, so the kept bitmap comes back. The next call,
    // 0.2499, gives 0.9996 and drops to phase 0.
    EXPECT_EQ(image.GetPhaseBitmap({0.2499999999, 0}), quarter);
    auto zero = image.GetPhaseBitmap({0.2499, 0});
    EXPECT_NE(zero, quarter);
    EXPECT_EQ(image.GetPhaseBitmap({0.0, 0.0}), zero);
    // A whole pixel down: the first row is empty and the rest is the unshifted reduction.
    auto down = image.GetPhaseBitmap({0.0, 1.0});
    ASSERT_NE(down, zero);
    ASSERT_EQ(down->GetHeight(), zero->GetHeight());
    // One pixel is four master rows, exactly one cell, so the reduced rows move down by one
    // without any change in value.
    for (int32_t x = 0; x < down->GetWidth(); ++x) {
        EXPECT_EQ(*down->PixelAddress(x, 0), 0);
        for (int32_t y = 1; y < down->GetHeight(); ++y)
            EXPECT_EQ(*down->PixelAddress(x, y), *zero->PixelAddress(x, y - 1)) << x << ',' << y;
    }
}

TEST(GlyphImageTest, ReductionCountsTheBitsOfEachCell) {
    std::vector<SPoint> all, half, one{{5, 2}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            all.push_back({x, y});
            if (x < 2) half.push_back({x + 4, y});
        }
    // A cell's value is its count of set bits times 255 / 16, rounded down: 16 bits give 255, 8
    // give 127 and 1 gives 15.
    const std::pair<std::vector<SPoint>, int> cells[] = {{all, 255}, {half, 127}, {one, 15}, {{}, 0}};
    for (const auto& [set, expected] : cells) {
        auto reduced = ReduceBitmap4x4(*Bits(8, 4, set));
        ASSERT_NE(reduced, nullptr);
        ASSERT_EQ(reduced->GetWidth(), 2);
        ASSERT_EQ(reduced->GetHeight(), 1);
        const bool first = !set.empty() && set.front().x < 4;
        EXPECT_EQ(*reduced->PixelAddress(first ? 0 : 1, 0), expected);
        EXPECT_EQ(*reduced->PixelAddress(first ? 1 : 0, 0), 0);
    }
}

TEST(GlyphImageTest, MonoRectangleRoundsPenAndBoundsApart) {
    // Bounds x0 = 1, y0 = -3 and a bitmap of 5 by 12.
    ZTGlyphImageMono image(Glyph({1000, -3000, 6000, 9000}), Scale(1, 1));
    ASSERT_NE(image.GetBitmap(), nullptr);
    EXPECT_EQ(image.GetBitmap()->GetWidth(), 5);
    // The pen rounds to (11, 21). Left is 11 + 1 = 12. The bounds' y points up, so top is 21 + 3 -
    // 12 = 12, and the size is the bitmap's 5 by 12.
    EXPECT_EQ(image.GetImageRect(0, {10.5, 20.5}), (SRect{12, 12, 17, 24}));
    // The drawing modes run from 0 to 2; mode 3 gives an empty rectangle.
    EXPECT_EQ(image.GetImageRect(3, {10.5, 20.5}), (SRect{0, 0, 0, 0}));
    // Without pixels: a zero-size rectangle at the corner, and nothing drawn.
    ZTGlyphImageMono empty(Glyph({0, 0, 0, 0}), Scale(1, 1));
    EXPECT_EQ(empty.GetBitmap(), nullptr);
    EXPECT_EQ(empty.GetImageRect(0, {10.5, 20.5}), (SRect{11, 21, 11, 21}));
    ZTGlyphImageGrayOversampling none(Glyph({0, 0, 0, 0}), Scale(1, 1));
    EXPECT_EQ(none.GetPhaseBitmap({0, 0}), nullptr);
    // The oversampled image floors the pen to (10, 20), and its rectangle is two pixels each way
    // even for an empty box, so a non-empty rectangle does not prove that there is ink.
    EXPECT_EQ(none.GetImageRect(0, {10.5, 20.5}), (SRect{10, 20, 12, 22}));
}

TEST(GlyphImageTest, OutlineMonoAndGrayDrawTheSamePixels) {
    auto glyph = Glyph({0, -200, 1000, 800});
    auto face = std::static_pointer_cast<TestTypeface>(glyph->GetTypeface());
    ZTOutlineGlyphImageMono mono(glyph, Scale(20, 20), 1.5);
    ZTOutlineGlyphImageGray gray(glyph, Scale(20, 20), 1.5);
    EXPECT_EQ(mono.GetDrawQuality(), 0);
    EXPECT_EQ(gray.GetDrawQuality(), 1);
    EXPECT_EQ(gray.GetOutlineWidth(), 1.5);
    Canvas a, b;
    mono.Draw(a.gc, 0, {20.3, 40.6}, ZTRGBColor(uint8_t(10), uint8_t(20), uint8_t(30)), ZTChannel(uint8_t(200)));
    gray.Draw(b.gc, 0, {20.3, 40.6}, ZTRGBColor(uint8_t(10), uint8_t(20), uint8_t(30)), ZTChannel(uint8_t(200)));
    const auto pa = ReadTarget(*a.target), pb = ReadTarget(*b.target);
    EXPECT_EQ(pa.bytes, pb.bytes);
    // Two untouched targets would be equal too, so this shows that something was drawn.
    EXPECT_NE(pa.bytes, ReadTarget(*Canvas().target).bytes);
    // The oversampled outline keeps its pen width for the four-times master.
    ZTOutlineGlyphImageGrayOversampling over(glyph, Scale(20, 20), 1.5);
    ASSERT_NE(over.GetBitmap(), nullptr);
    EXPECT_EQ(face->lastOutlineWidth, 1.5);
    EXPECT_EQ(over.GetBitmap()->GetWidth(), 80);
}

TEST(GlyphImageTest, ImageOutsideTheClipDrawsNothing) {
    auto glyph = Glyph();
    for (int32_t quality = 0; quality < 3; ++quality) {
        auto image = CreateGlyphImage(glyph, Scale(20, 20), quality);
        Canvas c;
        const auto before = ReadTarget(*c.target);
        const SRect r = image->GetImageRect(0, {30, 30});
        // The clip starts at the rectangle's right edge, which is exclusive, so the glyph touches
        // the clip without overlapping it. A rectangle that ended short of the ink would let
        // pixels through here.
        c.Place({0, 0}, SRect{r.right, r.top, 64, 64});
        image->Draw(c.gc, 0, {30, 30}, ZTRGBColor(), ZTChannel(uint8_t(255)));
        EXPECT_EQ(ReadTarget(*c.target).bytes, before.bytes) << quality;
    }
}

// The rectangle holds every pixel the draw changes, over random pen positions.
TEST(GlyphImageTest, ImageRectHoldsEveryDrawnPixel) {
    std::mt19937 rng(76);
    // Pens from 20 to 60 on a 96-pixel target leave room for a glyph up to about 22 pixels high in
    // the three modes, so ink is not lost at the target's border.
    std::uniform_real_distribution<double> pen(20.0, 60.0);
    auto glyph = Glyph({50, -250, 730, 810});
    int drawn = 0;
    for (int32_t kind = 0; kind < 6; ++kind)
        for (int32_t mode = 0; mode < 3; ++mode)
            for (int trial = 0; trial < 6; ++trial) {
                const SAffineMatrix m = Scale(13.7 + trial, 15.3 + kind);
                auto image = Make(glyph, m, kind, 1.25);
                const SPointD at{pen(rng), pen(rng)};
                Canvas c(96);
                const auto before = ReadTarget(*c.target);
                image->Draw(c.gc, mode, at, ZTRGBColor(uint8_t(255), uint8_t(0), uint8_t(0)), ZTChannel(uint8_t(255)));
                const auto after = ReadTarget(*c.target);
                const SRect r = image->GetImageRect(mode, at);
                for (int32_t y = 0; y < 96; ++y)
                    for (int32_t x = 0; x < 96; ++x) {
                        // Only changed pixels are tested: a rectangle larger than the ink passes,
                        // a smaller one does not.
                        if (std::equal(before.At(y, x), before.At(y, x) + 4, after.At(y, x))) continue;
                        ++drawn;
                        ASSERT_TRUE(x >= r.left && x < r.right && y >= r.top && y < r.bottom)
                            << "kind " << kind << " mode " << mode << " pixel " << x << ',' << y << " pen " << at.x
                            << ',' << at.y;
                    }
            }
    // Guards against passing with nothing drawn: the 108 draws must change more than 1000 pixels
    // together.
    EXPECT_GT(drawn, 1000);
}

// The square of the square test face (100..900 by -100..700 units) is 25 pixels at 1/32 pixel a unit:
// drawn through the storage from the face's own renderings, it lies inside the image rectangle.
TEST(GlyphImageTest, SquareFaceDrawsItsSquareEndToEnd) {
    const testkit::TestFonts fonts = testkit::MakeTestFonts();
    ASSERT_FALSE(fonts.folder.empty());
    // Must be set before GetTypeface looks for the face, and lives to the end of the test.
    w32c::testsettings::ScopedSetting dirs("QUILVANE_FONT_DIRS", fonts.fontDirs.c_str());
    const auto face = GetTypeface(ZTString("QvSquare"));
    const uint16_t square = face->GetGlyphIndex(u"A", 1);
    ASSERT_NE(square, 0);
    auto storage = CreateGlyphImageStorage();
    for (const int32_t quality : {0, 1, 2}) {
        // At 31.25 pixels an em the square's 800 units are 25 pixels. Its left edge falls at 100 /
        // 32 = 3.125, off the pixel grid, which gives the gray kinds their partly covered edges.
        auto image = storage->GetGlyphImage(CreateGlyph(face, square), Scale(31.25, 31.25), quality);
        ASSERT_NE(image, nullptr);
        Canvas c;
        const auto before = ReadTarget(*c.target);
        image->Draw(c.gc, 0, {10, 40}, ZTRGBColor(uint8_t(0), uint8_t(0), uint8_t(0)), ZTChannel(uint8_t(255)));
        const auto after = ReadTarget(*c.target);
        SRect inked{0, 0, 0, 0};
        int32_t changed = 0, black = 0;
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 64; ++x) {
                const uint8_t* p = after.At(y, x);
                if (std::equal(p, p + 4, before.At(y, x))) continue;
                ++changed;
                black += p[0] == 0 && p[1] == 0 && p[2] == 0;
                inked.AddPoint(SPoint{x, y});
            }
        const SRect r = image->GetImageRect(0, {10, 40});
        SRect within = inked;
        // Intersect cuts within down to the part inside r; if that changes nothing, the ink lay
        // inside.
        EXPECT_TRUE(within.Intersect(r) && within == inked) << quality;
        if (quality == 0) {
            // One-bit: exactly the square, filling its rectangle.
            EXPECT_EQ(inked, r);
            EXPECT_EQ(changed, 625);
            EXPECT_EQ(black, 625);
            continue;
        }
        // Grey and oversampled: the square with at most one row and column of partial coverage.
        EXPECT_GE(changed, 625) << quality;
        // A square 25 wide that starts between two pixels touches at most 26 columns and 26 rows.
        EXPECT_LE(changed, 26 * 26) << quality;
        // Of those, at least 24 columns and 24 rows are wholly covered, 576 pixels; the bound of
        // 552 allows one line less.
        EXPECT_GE(black, 23 * 24) << quality;
    }
}

// Every phase of random masters against numpy's shift and 4 x 4 cell count.
TEST(GlyphImageTest, PhaseReductionMatchesNumpy) {
    std::vector<std::string> lines;
    // The masters are 4, 9, 14 and 31 wide, so the last cell is full or holds one, two or three
    // columns.
    const std::pair<double, double> sizes[] = {{1.0, 1.0}, {2.25, 1.75}, {3.5, 5.0}, {7.75, 2.5}};
    int n = 0;
    for (const auto& [a, d] : sizes) {
        ZTGlyphImageGrayOversampling image(Glyph({0, 0, 1000, 1000}, uint16_t(3 + n)), Scale(a, d));
        const auto master = image.GetBitmap();
        ASSERT_NE(master, nullptr);
        testkit::Plane m = testkit::MakePlane(master->GetHeight(), master->GetWidth(), 1);
        for (int32_t y = 0; y < m.height; ++y)
            for (int32_t x = 0; x < m.width; ++x) *m.At(y, x) = master->GetPixel(x, y) ? 1 : 0;
        testkit::WritePlane("master" + std::to_string(n), m);
        // Step 4 is a whole pixel and needs the spare cell on its axis. Quarters are exact in
        // binary, so the tolerance plays no part here.
        for (int px = 0; px <= 4; ++px)
            for (int py = 0; py <= 4; ++py) {
                auto phase = image.GetPhaseBitmap({px * 0.25, py * 0.25});
                ASSERT_NE(phase, nullptr);
                testkit::Plane p = testkit::MakePlane(phase->GetHeight(), phase->GetWidth(), 1);
                for (int32_t y = 0; y < p.height; ++y)
                    for (int32_t x = 0; x < p.width; ++x) *p.At(y, x) = *phase->PixelAddress(x, y);
                const std::string name = "phase" + std::to_string(n) + "_" + std::to_string(px) + std::to_string(py);
                testkit::WritePlane(name, p);
                lines.push_back(std::to_string(n) + " " + std::to_string(px) + " " + std::to_string(py) + " " + name);
            }
        ++n;
    }
    // The script places the master, shifted by px and py, on a zero field padded to whole cells
    // plus one, then sums each 4 by 4 cell. A master 9 wide gets a field of 16, four cells. The
    // shape is compared first, so a bitmap of the wrong size fails before its values are looked
    // at.
    const char* script = R"(
import sys
for line in sys.stdin:
    n, px, py, name = line.split()
    px, py = int(px), int(py)
    m = load_plane('master' + n)[:, :, 0].astype(np.int64)
    h, w = m.shape
    W, H = (w + 3) // 4 * 4 + 4, (h + 3) // 4 * 4 + 4
    big = np.zeros((H, W), dtype=np.int64)
    big[py:py + h, px:px + w] = m
    cells = big.reshape(H // 4, 4, W // 4, 4).sum(axis=(1, 3))
    want = cells * 255 // 16
    got = load_plane(name)[:, :, 0].astype(np.int64)
    print('ok' if got.shape == want.shape and (got == want).all() else 'bad ' + name)
)";
    const auto out = testkit::RunPythonWithPlanes(script, lines);
    ASSERT_EQ(out.size(), lines.size());
    for (const auto& l : out) EXPECT_EQ(l, "ok");
}

// Drawn pixels of every class and mode against a numpy model given the same bitmap, colour and opacity,
// at a zero and a non-zero origin, with a clip that cuts the glyph.
TEST(GlyphImageTest, DrawnPixelsMatchNumpyModel) {
    auto glyph = Glyph({60, -180, 760, 820});
    const SAffineMatrix m = Scale(21.3, 19.7);
    const SPoint origins[] = {{0, 0}, {37, -11}};
    // The script keeps this colour in blue, green, red order as [70, 30, 250]; change both
    // together.
    const ZTRGBColor color(uint8_t(250), uint8_t(30), uint8_t(70));
    std::vector<std::string> lines;
    int n = 0;
    for (int32_t kind = 0; kind < 6; ++kind)
        for (int32_t mode = 0; mode < 3; ++mode)
            for (const SPoint origin : origins) {
                auto image = Make(glyph, m, kind, 2.0);
                ASSERT_NE(image, nullptr);
                // Taking the origin off the pen keeps the glyph near the same target pixels. For
                // origin (37, -11) the pen is (-6.63, 38.81), so the rounding of negative
                // coordinates is covered too.
                const SPointD pen{30.37 - origin.x, 27.81 - origin.y};
                const SRect r = image->GetImageRect(mode, pen);
                // The clip cuts the glyph on its left and bottom.
                const SRect clip{r.left + 3, r.top - 5, r.right + 4, r.bottom - 4};
                Canvas c;
                c.Place(origin, clip);
                const uint8_t opacity = uint8_t(kind % 2 ? 255 : 161);
                image->Draw(c.gc, mode, pen, color, ZTChannel(opacity));
                const std::string id = std::to_string(n++);
                testkit::WritePlane("after" + id, ReadTarget(*c.target));
                testkit::Plane bitmap;
                SRectD b;
                // Oversampled images hand over the one-bit master as 0 or 1, which the script
                // shifts and reduces itself. The others hand over their finished coverage bytes.
                if (auto* over = dynamic_cast<ZTGlyphImageGrayOversampling*>(image.get())) {
                    auto master = over->GetBitmap();
                    bitmap = testkit::MakePlane(master->GetHeight(), master->GetWidth(), 1);
                    for (int32_t y = 0; y < bitmap.height; ++y)
                        for (int32_t x = 0; x < bitmap.width; ++x) *bitmap.At(y, x) = master->GetPixel(x, y) ? 1 : 0;
                    b = over->GetBounds();
                } else {
                    auto* rounded = dynamic_cast<ZTGlyphImageRounded*>(image.get());
                    ASSERT_NE(rounded, nullptr);
                    const auto cov = rounded->GetBitmap();
                    b = rounded->GetBounds();
                    bitmap = testkit::MakePlane(cov->GetHeight(), cov->GetWidth(), 1);
                    for (int32_t y = 0; y < bitmap.height; ++y)
                        for (int32_t x = 0; x < bitmap.width; ++x) *bitmap.At(y, x) = *cov->PixelAddress(x, y);
                }
                testkit::WritePlane("bitmap" + id, bitmap);
                const SPointD v = glyph->GetVerticalOrigin(m), a = glyph->GetAdvance(m);
                std::ostringstream line;
                // Seventeen digits bring a double back exactly; a shortened position could floor
                // to another pixel in the script.
                line.precision(17);
                line << id << ' ' << (image->GetDrawQuality() == 2 ? "over" : "round") << ' ' << mode << ' ' << pen.x
                     << ' ' << pen.y << ' ' << b.left << ' ' << b.top << ' ' << b.right << ' ' << b.bottom << ' '
                     << v.x << ' ' << v.y << ' ' << a.x << ' ' << a.y << ' ' << (m.d + m.ty) << ' ' << origin.x
                     << ' ' << origin.y << ' ' << clip.left << ' ' << clip.top << ' ' << clip.right << ' '
                     << clip.bottom << ' ' << int(opacity);
                lines.push_back(line.str());
            }
    // R rounds halves away from zero and F floors with a small tolerance. Rounded images round pen
    // and bounds apart; oversampled ones floor the sum and turn the rest into quarter steps. Mode
    // 1 shifts by the vertical origin less half the advance; mode 2 turns the image a quarter
    // clockwise, so its phase axes swap. The clip is tested before the origin is added. Alpha is
    // coverage times opacity over 255, rounded down: coverage 127 at opacity 161 gives 80, and the
    // background's blue 200 becomes (200 * 175 + 80 * 70) // 255 = 159.
    const char* script = R"(
import sys
def R(v):
    return int(v + 0.50000001) if v >= 0 else int(v - 0.50000001)
def F(v):
    return int(v + 1e-8) if v >= 0 else int(v - 0.99999999)
back = np.array([200, 140, 90], dtype=np.int64)
color = np.array([70, 30, 250], dtype=np.int64)
for line in sys.stdin:
    f = line.split()
    ident, kind, mode = f[0], f[1], int(f[2])
    px, py, x0, y0, x1, y1, vx, vy, ax, ay, e = map(float, f[3:14])
    ox, oy, cl, ct, cr, cb, op = map(int, f[14:21])
    bm = load_plane('bitmap' + ident)[:, :, 0].astype(np.int64)
    h, w = bm.shape
    if kind == 'round':
        if mode == 0:
            left = R(px) + R(x0); top = R(py) - R(y0) - h
        elif mode == 1:
            left = R(px) + R(vx + x0 - ax * 0.5); top = R(py) + R(vy - ay * 0.5)
        else:
            left = R(px) - R(e * 0.5 - e * 0.12 - y0); top = R(py) + R(x0)
        img = bm
    else:
        if mode == 0:
            X = px + x0; Y = py - y1
        elif mode == 1:
            X = px + x0 + vx - ax * 0.5; Y = py + vy - ay * 0.5
        else:
            X = px - e * 0.5 + e * 0.12 + y0; Y = py + x0
        left, top = F(X), F(Y)
        fx, fy = X - left, Y - top
        if mode == 2:
            fx, fy = fy, 1 - fx
        qx, qy = F(4 * fx), F(4 * fy)
        W, H = (w + 3) // 4 * 4 + 4, (h + 3) // 4 * 4 + 4
        big = np.zeros((H, W), dtype=np.int64)
        big[qy:qy + h, qx:qx + w] = bm
        img = big.reshape(H // 4, 4, W // 4, 4).sum(axis=(1, 3)) * 255 // 16
    if mode == 2:
        img = np.rot90(img, k=-1)
    got = load_plane('after' + ident).astype(np.int64)
    size = got.shape[0]
    want = np.zeros((size, size, 4), dtype=np.int64)
    want[:, :, :3] = back
    want[:, :, 3] = 255
    for j in range(img.shape[0]):
        for i in range(img.shape[1]):
            lx, ly = left + i, top + j
            if not (cl <= lx < cr and ct <= ly < cb):
                continue
            tx, ty = lx + ox, ly + oy
            if not (0 <= tx < size and 0 <= ty < size):
                continue
            a = img[j, i] * op // 255
            if a == 0:
                continue
            want[ty, tx, :3] = (want[ty, tx, :3] * (255 - a) + a * color) // 255
    if (got == want).all():
        print('ok', int((want[:, :, :3] != back).any(axis=2).sum()))
    else:
        ys, xs = np.nonzero((got != want).any(axis=2))
        print('bad', ident, kind, mode, 'first', int(xs[0]), int(ys[0]), got[ys[0], xs[0]].tolist(),
              want[ys[0], xs[0]].tolist())
)";
    const auto out = testkit::RunPythonWithPlanes(script, lines);
    ASSERT_EQ(out.size(), lines.size());
    for (const auto& l : out) {
        EXPECT_EQ(l.rfind("ok ", 0), 0u) << l;
        // The number after "ok" counts pixels that differ from the background, so a model and a
        // drawing that are both blank fail here.
        EXPECT_GT(std::atoi(l.c_str() + 3), 20) << l;
    }
}

} // namespace
} // namespace Zantor
