// The brush compositor's passes and their block rules: empty rectangles, blocks without stroke-mask or
// mask-image data, empty backdrops under the transparency lock and initial fills, repeated composites over
// a base image, the colour offset's reach, the gray brush, the worked pixels of the blend modes, texture and
// watercolour edge as weights, the two-level pass and the conversion of a 16-bit work image.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "framework/document/brush/ZTBrushComposite.h"
#include "framework/document/brush/ZTBrushPatternImage.h"
#include "framework/document/brush/ZTBrushStyle.h"
#include "framework/document/brush/ZTBrushWaterEdge.h"
#include "framework/document/brush/ZTDrawBrushTexture.h"
#include "framework/document/tests/BrushCompositeTestKit.h"
#include "framework/document/tests/BrushTestKit.h"
#include "framework/foundation/ZTColor.h"
#include "framework/foundation/ZTException.h"

namespace {

using namespace Zantor;
using namespace brushcompositetest;

ZTRGBColor Rgb(int32_t r, int32_t g, int32_t b) { return ZTRGBColor(uint8_t(r), uint8_t(g), uint8_t(b)); }

// Counts the blocks that have storage. A count of 0 shows that the compositor skipped the image,
// which reading pixels could not tell from zeros written into it.
int32_t CountBlocks(const ZTVOffscreen& image) {
    int32_t n = 0;
    for (int32_t i = 0; i < image.GetBlockCount(); ++i) n += image.IsBlockAllocated(i) ? 1 : 0;
    return n;
}

// A random image of the layout over its whole size.
std::shared_ptr<ZTVOffscreen> RandomImage(int32_t w, int32_t h, int32_t order, uint32_t seed) {
    // One byte in four is 0 or 255, alpha included, so the ends of the range turn up often. The
    // seed fixes the picture, and a failure can be repeated.
    Lcg g{seed};
    testkit::Plane p = testkit::MakePlane(h, w, 1 + ColorBytes(order));
    for (auto& v : p.bytes) v = g.Below(4) == 0 ? uint8_t(g.Below(2) ? 255 : 0) : uint8_t(g.Below(256));
    auto image = Image8(w, h, order);
    WritePlane8(*image, p);
    return image;
}

// About one weight in six is 0 and one in six is full; the others lie in 1 to 0x8000.
std::shared_ptr<ZTVOffscreen> RandomMask(int32_t w, int32_t h, uint32_t seed) {
    Lcg g{seed};
    auto m = StrokeMask(w, h);
    ZTVOffscreenAccessor a(m.get());
    // The checks here are EXPECT, since the fatal ASSERT forms of gtest can stand only in
    // functions that return void.
    EXPECT_TRUE(a.LockAll(1));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            EXPECT_TRUE(a.PixelAddress(x, y));
            const int32_t pick = g.Below(6);
            *reinterpret_cast<uint16_t*>(a.AlphaAddress()) =
                uint16_t(pick == 0 ? 0 : pick == 1 ? 0x8000 : 1 + g.Below(0x8000));
        }
    return m;
}

// The pixels travel through a plane, so the copy has its own storage and compositing into it
// leaves the source as it was.
std::shared_ptr<ZTVOffscreen> Copy(const std::shared_ptr<ZTVOffscreen>& image) {
    auto copy = Image8(image->GetWidth(), image->GetHeight(), image->GetChannelOrder());
    WritePlane8(*copy, ReadPlane8(*image));
    return copy;
}

// A one-channel image whose first columns are opaque, the rest without data.
std::shared_ptr<ZTVOffscreen> OpaqueLeft(int32_t w, int32_t h, int32_t columns) {
    auto image = Image8(w, h, 1);
    ZTVOffscreenAccessor a(image.get());
    // Only the rectangle of the first columns is locked for writing. Both callers pass 256
    // columns, so the data ends where the next block begins.
    EXPECT_EQ(a.Lock(1, SRect{0, 0, columns, h}), 1);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < columns; ++x) {
            // Without a pixel there is no address to write through, so the first miss is reported
            // and ends the function.
            if (!a.PixelAddress(x, y)) {
                ADD_FAILURE() << "no pixel at " << x << ", " << y;
                return image;
            }
            *a.AlphaAddress() = 255;
        }
    return image;
}

// Compares every byte, so a colour that differs under alpha 0 counts as a difference too.
bool SamePixels(ZTVOffscreen& a, ZTVOffscreen& b) { return ReadPlane8(a).bytes == ReadPlane8(b).bytes; }

// The defaults are normal mode, no lock and full opacity. Several tests fill it by position as
// mode, lock, opacity, color; swapping the two integers would still compile there and change what
// is tested.
struct SSimple {
    int32_t mode = 0;
    int32_t lock = 0;
    double opacity = 1.0;
    ZTRGBColor color = Rgb(200, 90, 30);
};

// Runs one whole composite without texture and with the mask image at the origin. SetParameters
// has to come before SetImages: a gray destination turns the stored brush gray, and it stays gray
// until the colour is set again, so a reused compositor would otherwise carry the gray into the
// next call.
void Comp(ZTBrushComposite& c, const SSimple& s, const std::shared_ptr<ZTVOffscreen>& destination, int32_t hasContent,
         const std::shared_ptr<ZTVOffscreen>& base, const std::shared_ptr<ZTVOffscreen>& mask, const SRect& r,
         const std::shared_ptr<ZTVOffscreen>& colour = nullptr, const std::shared_ptr<ZTVOffscreen>& limit = nullptr,
         int32_t offset = 0, int32_t ox = 0, int32_t oy = 0, int32_t twoLevel = 0) {
    c.SetParameters(s.color, 0, s.mode, s.lock, s.opacity, 0, 0.0, offset, ox, oy, twoLevel);
    c.SetImages(destination, hasContent, base, mask, colour, limit, 0, 0);
    c.Composite(r.left, r.top, r.right, r.bottom);
    c.ReleaseImages();
}

const int32_t kOrders[] = {33, 17, 1};

TEST(BrushCompositeTest, EmptyRectangleOpensNothing) {
    ZTBrushComposite c(nullptr, nullptr);
    auto destination = Image8(64, 64, 33);
    auto mask = StrokeMask(64, 64);
    SetMask(*mask, SRect{0, 0, 64, 64}, 0x8000);
    // No width, no height, and a right edge left of the left edge. The mask is full everywhere, so
    // nothing but the rectangle itself can stop the drawing.
    for (const SRect& r : {SRect{10, 10, 10, 40}, SRect{10, 40, 30, 40}, SRect{30, 10, 10, 40}}) {
        Comp(c, SSimple{}, destination, 0, nullptr, mask, r);
        EXPECT_EQ(CountBlocks(*destination), 0);
        EXPECT_FALSE(destination->HasOpenRects());
    }
}

// Nothing is written to the image, so it starts without blocks and the count after a refusal must
// still be 0.
std::shared_ptr<ZTVOffscreen> Image(int32_t depth, int32_t order) {
    auto image = ZTVOffscreen::Create();
    image->InitKind(16, 16, depth, order);
    return image;
}

// Images the kernels cannot draw are refused with an error, and the destination keeps no block written.
TEST(BrushCompositeTest, ImagesTheKernelsDoNotDrawAreRefusedWithAnError) {
    struct SRefused {
        const char* name;
        std::shared_ptr<ZTVOffscreen> destination, base, strokeMask, colour, maskImage;
        int32_t deepColor;
    };
    // A valid, fully covered mask, made anew for each row, so that a row fails for the one image
    // its name tells of.
    auto mask = [] {
        auto m = StrokeMask(16, 16);
        SetMask(*m, SRect{0, 0, 16, 16}, 0x8000);
        return m;
    };
    // Each row has one unsuitable image among suitable ones. Deep colour is on in one row alone,
    // where the colour image is the work image and would need two bytes for each channel.
    const SRefused rows[] = {
        {"two-byte colour destination", Image(2, 33), nullptr, mask(), nullptr, nullptr, 0},
        {"two-byte gray destination", Image(2, 17), nullptr, mask(), nullptr, nullptr, 0},
        {"two-byte alpha destination", Image(2, 1), nullptr, mask(), nullptr, nullptr, 0},
        {"four-byte destination", Image(4, 33), nullptr, mask(), nullptr, nullptr, 0},
        {"layout of no brush kernel", Image(1, 65), nullptr, mask(), nullptr, nullptr, 0},
        {"base of another layout", Image(1, 33), Image(1, 17), mask(), nullptr, nullptr, 0},
        {"two-byte base", Image(1, 33), Image(2, 33), mask(), nullptr, nullptr, 0},
        {"no stroke mask", Image(1, 33), nullptr, nullptr, nullptr, nullptr, 0},
        {"one-byte stroke mask", Image(1, 33), nullptr, Image(1, 1), nullptr, nullptr, 0},
        {"one-byte work image for deep colour", Image(1, 33), nullptr, mask(), Image(1, 33), nullptr, 1},
        {"two-byte colour image", Image(1, 33), nullptr, mask(), Image(2, 33), nullptr, 0},
        {"two-byte mask image", Image(1, 33), nullptr, mask(), nullptr, Image(2, 1), 0},
    };
    for (const SRefused& row : rows) {
        // A new compositor for each row, so that images refused in one row cannot play a part in
        // the next.
        ZTBrushComposite c(nullptr, nullptr);
        c.SetParameters(Rgb(200, 90, 30), row.deepColor, 0, 0, 1.0, 0, 0.0, 0, 0, 0, 0);
        // Both calls stand inside the check, so the refusal may come when the images are set or
        // when drawing starts.
        EXPECT_THROW(
            {
                c.SetImages(row.destination, 0, row.base, row.strokeMask, row.colour, row.maskImage, 0, 0);
                c.Composite(0, 0, 16, 16);
            },
            ZTException)
            << row.name;
        EXPECT_EQ(CountBlocks(*row.destination), 0) << row.name;
        // An error must not leave the destination locked; the release after it has to work on a
        // compositor whose call has thrown.
        EXPECT_FALSE(row.destination->HasOpenRects()) << row.name;
        c.ReleaseImages();
    }
}

TEST(BrushCompositeTest, BlocksWithoutStrokeMaskDataAreLeftForEveryModeAndLayout) {
    ZTBrushComposite c(nullptr, nullptr);
    auto mask = StrokeMask(512, 40);
    // The mask is 512 wide but gets data in its left 256 columns only, so its right block stays
    // without storage.
    SetMask(*mask, SRect{0, 0, 256, 40}, 0x6000);
    for (int32_t order : kOrders) {
        auto base = RandomImage(512, 40, order, 5);
        // Runs to 39, three numbers past the 37 modes of the other tests: a mode number out of
        // that range must leave these blocks alone too.
        for (int32_t mode = 0; mode < 40; ++mode) {
            auto destination = Copy(base);
            SSimple s;
            s.mode = mode;
            Comp(c, s, destination, 1, base, mask, SRect{0, 0, 512, 40});
            const testkit::Plane before = ReadPlane8(*base), after = ReadPlane8(*destination);
            // Every seventh row and third column are enough, as a block drawn by mistake would
            // change far more than single pixels.
            for (int32_t y = 0; y < 40; y += 7)
                for (int32_t x = 256; x < 512; x += 3)
                    ASSERT_EQ(std::vector<uint8_t>(before.At(y, x), before.At(y, x) + before.channels),
                              std::vector<uint8_t>(after.At(y, x), after.At(y, x) + after.channels))
                        << "order " << order << " mode " << mode << " at " << x << ", " << y;
        }
    }
}

// Over a base image the backdrop is read from the base, so a second composite of the same mask changes
// nothing; with the destination as its own backdrop the first composite gives the same as with the base.
TEST(BrushCompositeTest, CompositingTwiceOverABaseGivesTheSamePixels) {
    ZTBrushComposite c(nullptr, nullptr);
    struct SSize {
        int32_t w, h;
        std::vector<int32_t> modes;
        std::vector<SRect> pieces;
    };
    std::vector<int32_t> every;
    for (int32_t m = 0; m < 37; ++m) every.push_back(m);
    // The first size crosses a block border sideways, the second in both directions and with fewer
    // modes. The three pieces of each size cover it without gap or overlap: a left strip of 117
    // columns, and the rest cut at row 9 or row 261.
    const SSize sizes[] = {
        {300, 24, every, {SRect{0, 0, 117, 24}, SRect{117, 0, 300, 9}, SRect{117, 9, 300, 24}}},
        {270, 270, {0, 2, 15, 23, 31, 34}, {SRect{0, 0, 117, 270}, SRect{117, 0, 270, 261}, SRect{117, 261, 270, 270}}},
    };
    for (const SSize& size : sizes) {
        const SRect all{0, 0, size.w, size.h};
        auto mask = RandomMask(size.w, size.h, 11);
        for (int32_t order : kOrders) {
            auto base = RandomImage(size.w, size.h, order, 3 + uint32_t(order));
            for (int32_t mode : size.modes) {
                SSimple s;
                s.mode = mode;
                // At an opacity below 1 a second layer laid over the first would shift the pixels,
                // so the comparison can tell a backdrop read from the base from one read from the
                // destination.
                s.opacity = 0.75;
                auto once = Copy(base);
                Comp(c, s, once, 1, base, mask, all);
                // The second run starts from the finished picture but still gets the untouched
                // base as its backdrop.
                auto twice = Copy(once);
                Comp(c, s, twice, 1, base, mask, all);
                EXPECT_TRUE(SamePixels(*once, *twice)) << "order " << order << " mode " << mode;
                // Here the base is null and the destination starts with the base's pixels. That
                // equality holds for one composite only; a second one would build on the first.
                auto own = Copy(base);
                Comp(c, s, own, 1, nullptr, mask, all);
                EXPECT_TRUE(SamePixels(*once, *own)) << "order " << order << " mode " << mode;
                // The same in pieces that cut the blocks anywhere.
                auto pieces = Copy(base);
                for (const SRect& r : size.pieces) Comp(c, s, pieces, 1, base, mask, r);
                EXPECT_TRUE(SamePixels(*once, *pieces)) << "order " << order << " mode " << mode;
            }
        }
    }
}

// Normal mode has a loop of its own at every opacity (four pixels at a time over opaque runs); a mask image
// of 255 everywhere changes no weight but takes the general loop.
TEST(BrushCompositeTest, NormalEqualsTheGeneralLoopAtEveryOpacity) {
    const int32_t w = 300, h = 40;
    Lcg g{31};
    auto mask = StrokeMask(w, h);
    auto base = Image8(w, h, 33);
    {
        // Both accessors live in this block and are gone before the compositor opens the two
        // images.
        ZTVOffscreenAccessor m(mask.get()), b(base.get());
        ASSERT_TRUE(m.LockAll(1));
        ASSERT_TRUE(b.LockAll(1));
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                ASSERT_TRUE(m.PixelAddress(x, y));
                ASSERT_TRUE(b.PixelAddress(x, y));
                // Long opaque, partly covered runs with a few of everything else, and wholly covered rows.
                const int32_t pick = y % 8 == 3 ? 1 : g.Below(40);
                *reinterpret_cast<uint16_t*>(m.AlphaAddress()) =
                    uint16_t(pick == 0 ? 0 : pick == 1 ? 0x8000 : pick == 2 ? 0x7FFF : 1 + g.Below(0x7FFF));
                *b.AlphaAddress() = uint8_t(g.Below(30) == 0 ? g.Below(256) : 255);
                // One backdrop pixel in ten has the brush's own colour, 30, 90, 200 in blue,
                // green, red order, which is the default colour of SSimple.
                const bool brush = g.Below(10) == 0;
                b.ColorAddress()[0] = uint8_t(brush ? 30 : g.Below(256));
                b.ColorAddress()[1] = uint8_t(brush ? 90 : g.Below(256));
                b.ColorAddress()[2] = uint8_t(brush ? 200 : g.Below(256));
                b.ColorAddress()[3] = uint8_t(g.Below(256));
            }
    }
    auto limit = Image8(w, h, 1);
    WritePlane8(*limit, testkit::MakePlane(h, w, 1, 255));
    ZTBrushComposite c(nullptr, nullptr);
    // Full, two in between, the least above none (every weight rounds to 0 or 1) and none.
    for (double opacity : {1.0, 0.6, 0.3, 1.0 / 32768, 0.0})
        for (int32_t lock : {0, 1})
            for (bool withBase : {true, false}) {
                // Both start from the same pixels and get the same calls, apart from the mask
                // image in the last one.
                auto fast = Copy(base), general = Copy(base);
                // Without a base, the destination is its own backdrop; with one, a destination already holding
                // the brush colour keeps it.
                if (withBase) {
                    // Fills both destinations with the brush at full opacity first, so that the
                    // call under test meets a destination that differs from its base.
                    Comp(c, SSimple{}, fast, 1, base, mask, SRect{0, 0, w, h});
                    Comp(c, SSimple{}, general, 1, base, mask, SRect{0, 0, w, h});
                }
                SSimple s;
                s.lock = lock;
                s.opacity = opacity;
                Comp(c, s, fast, 1, withBase ? base : nullptr, mask, SRect{0, 0, w, h});
                // The mask image of 255 is the only difference from the call above, so unequal
                // pixels mean that the two loops disagree.
                Comp(c, s, general, 1, withBase ? base : nullptr, mask, SRect{0, 0, w, h}, nullptr, limit);
                EXPECT_TRUE(SamePixels(*fast, *general)) << "opacity " << opacity << " lock " << lock << " base "
                                                         << withBase;
                // Two loops that both did nothing would also be equal, so the picture has to
                // change. The two smallest opacities are left out because they may rightly change
                // no byte.
                if (opacity >= 0.3) {
                    EXPECT_FALSE(SamePixels(*fast, *base)) << "opacity " << opacity;
                }
            }
}

TEST(BrushCompositeTest, NormalFillOnAnEmptyBackdropWritesTheBrushDirectly) {
    ZTBrushComposite c(nullptr, nullptr);
    // Four bands of ten columns: full weight, half weight, the least weight above none, and no
    // mask data at all.
    auto mask = StrokeMask(40, 8);
    SetMask(*mask, SRect{0, 0, 10, 8}, 0x8000);
    SetMask(*mask, SRect{10, 0, 20, 8}, 0x4000);
    SetMask(*mask, SRect{20, 0, 30, 8}, 1);
    auto destination = Image8(40, 8, 33);
    auto base = Image8(40, 8, 33);
    Comp(c, SSimple{}, destination, 0, base, mask, SRect{0, 0, 40, 8});
    EXPECT_EQ(Pixel8(*destination, 3, 3), (std::vector<int32_t>{255, 30, 90, 200}));
    // The colour is the whole brush at each weight and the alpha alone carries the coverage, as
    // (weight - 1) >> 7: full weight gives 32767 >> 7 = 255, half gives 16383 >> 7 = 127.
    EXPECT_EQ(Pixel8(*destination, 13, 3), (std::vector<int32_t>{(0x4000 - 1) >> 7, 30, 90, 200}));
    // Weight 1 gives alpha 0, yet the brush colour is written; the column without coverage below
    // keeps its zero colour.
    EXPECT_EQ(Pixel8(*destination, 23, 3), (std::vector<int32_t>{0, 30, 90, 200}));
    EXPECT_EQ(Pixel8(*destination, 33, 3), (std::vector<int32_t>{0, 0, 0, 0}));
    // The backdrop is still the empty base, so the second run writes the same bytes and does not
    // add to the alpha.
    auto again = Copy(destination);
    Comp(c, SSimple{}, again, 0, base, mask, SRect{0, 0, 40, 8});
    EXPECT_TRUE(SamePixels(*destination, *again));
}

TEST(BrushCompositeTest, EmptyBackdropUnderTheLockOrAnInitialFillIsSkipped) {
    ZTBrushComposite c(nullptr, nullptr);
    auto mask = StrokeMask(300, 20);
    SetMask(*mask, SRect{0, 0, 300, 20}, 0x8000);
    for (int32_t order : kOrders) {
        for (int32_t mode : {0, 2, 16, 26, 31, 34}) {
            SSimple s;
            s.mode = mode;
            // The lock keeps the backdrop's alpha, and on an empty backdrop that is 0 everywhere,
            // so there is nothing to draw even at full weight.
            s.lock = 1;
            auto destination = Image8(300, 20, order);
            Comp(c, s, destination, 0, Image8(300, 20, order), mask, SRect{0, 0, 300, 20});
            EXPECT_EQ(CountBlocks(*destination), 0) << order << " " << mode;
            // The same with a null base, where the empty destination itself is the backdrop.
            Comp(c, s, destination, 0, nullptr, mask, SRect{0, 0, 300, 20});
            EXPECT_EQ(CountBlocks(*destination), 0) << order << " " << mode;
            // An initial fill: unwritten blocks read as white paper, so an empty backdrop is not empty.
            s.lock = 0;
            auto filled = Image8(300, 20, order);
            ZTVInitColorData init;
            init.DoInitialize = 1;
            init.AlphaValue = 0xFFFFFFFFu;
            // One value for each colour channel; the alpha-only layout has none and gets an empty
            // list.
            init.ImageValues.assign(size_t(ColorBytes(order)), 0xFFFFFFFFu);
            filled->SetInitColor(init);
            // The lock is off in this call, so it is the initial fill of the destination that has
            // to keep the blocks from being opened.
            Comp(c, s, filled, 0, Image8(300, 20, order), mask, SRect{0, 0, 300, 20});
            EXPECT_EQ(CountBlocks(*filled), 0) << order << " " << mode;
        }
    }
}

TEST(BrushCompositeTest, ModeThirtyOneWithColourOffsetReachesBeyondTheColourImage) {
    ZTBrushComposite c(nullptr, nullptr);
    auto mask = StrokeMask(600, 300);
    SetMask(*mask, SRect{0, 0, 600, 300}, 0x8000);
    auto colour = Image8(100, 60, 33);
    testkit::Plane p = testkit::MakePlane(60, 100, 4, 0);
    // Opaque pixels with blue 7 and no green or red, a colour that neither the brush nor a
    // fallback to black would give.
    for (int32_t i = 0; i < 60 * 100; ++i) p.bytes[size_t(i) * 4] = 255, p.bytes[size_t(i) * 4 + 1] = 7;
    WritePlane8(*colour, p);
    for (int32_t mode : {31, 0, 2}) {
        auto base = RandomImage(600, 300, 33, 9);
        auto destination = Copy(base);
        SSimple s;
        s.mode = mode;
        s.opacity = 0.5;
        // The colour image covers destination pixels (290..389, 270..329): the rectangle passes it on all sides.
        Comp(c, s, destination, 1, base, mask, SRect{0, 0, 600, 300}, colour, nullptr, 1, -290, -270);
        // One point far away, one to the right, one above, one six pixels past the right edge and
        // one directly left of the first covered column, 290.
        for (const auto& [x, y] : std::vector<std::pair<int32_t, int32_t>>{{5, 5}, {500, 280}, {300, 100}, {395, 290}, {289, 285}}) {
            const auto got = Pixel8(*destination, x, y), was = Pixel8(*base, x, y);
            if (mode == 31) {
                // Full coverage without colour data: the brush colour at target alpha 0.
                EXPECT_EQ(got, (std::vector<int32_t>{0, 30, 90, 200})) << x << ", " << y;
            } else {
                EXPECT_EQ(got, was) << mode << " at " << x << ", " << y;
            }
        }
        // Pixel (300, 280) reads colour pixel (300 - 290, 280 - 270) = (10, 10). An opacity of 0.5
        // is 0x4000, and (0x4000 - 1) >> 7 gives the alpha 127.
        const auto inside = Pixel8(*destination, 300, 280);
        // Inside, the colour image's colour (blue 7) at the opacity's alpha.
        if (mode == 31) EXPECT_EQ(inside, (std::vector<int32_t>{127, 7, 0, 0}));
        else EXPECT_NE(inside, Pixel8(*base, 300, 280));
    }
}

// A colour image smaller than the rectangle: beyond its edge there is no colour data, so the normal kernels
// take black and the others the brush colour.
TEST(BrushCompositeTest, ColourImageEndingInsideTheRectangle) {
    ZTBrushComposite c(nullptr, nullptr);
    auto mask = StrokeMask(300, 80);
    SetMask(*mask, SRect{0, 0, 300, 80}, 0x8000);
    auto colour = Image8(100, 50, 33);
    WritePlane8(*colour, testkit::MakePlane(50, 100, 4, 255));
    // Every byte is 128, alpha and colours alike, so b and E in the formula below are both 128 and
    // the factor is 65025 - 127 * 128 = 48769.
    auto base = Image8(300, 80, 33);
    WritePlane8(*base, testkit::MakePlane(80, 300, 4, 128));
    for (int32_t mode : {0, 2}) {
        auto destination = Copy(base);
        SSimple s;
        s.mode = mode;
        Comp(c, s, destination, 1, base, mask, SRect{0, 0, 300, 80}, colour);
        // Multiply at full weight over alpha 128: ((65025 - (255 - b) E) s + 32512) / 65025.
        auto multiply = [](int32_t v) { return ((65025 - 127 * 128) * v + 32512) / 65025; };
        // Normal mode takes the white of the colour image as it is. Multiply gives (48769 * 255 +
        // 32512) / 65025 = 191, since half of the source shows unmultiplied through the
        // half-transparent backdrop.
        const int32_t inside = mode == 0 ? 255 : multiply(255);
        const auto in = Pixel8(*destination, 50, 20);
        EXPECT_EQ(in, (std::vector<int32_t>{255, inside, inside, inside})) << mode;
        // Right of the colour image, below it, and both. In multiply the brush 30, 90, 200 gives
        // 23, 68 and 150 there.
        for (const auto& [x, y] : std::vector<std::pair<int32_t, int32_t>>{{200, 10}, {50, 70}, {250, 70}}) {
            const auto got = Pixel8(*destination, x, y);
            if (mode == 0) EXPECT_EQ(got, (std::vector<int32_t>{255, 0, 0, 0})) << x << ", " << y;
            else EXPECT_EQ(got, (std::vector<int32_t>{255, multiply(30), multiply(90), multiply(200)})) << x << ", " << y;
        }
    }
}

TEST(BrushCompositeTest, MaskImageWithoutDataLeavesThatPart) {
    ZTBrushComposite c(nullptr, nullptr);
    auto mask = StrokeMask(600, 40);
    SetMask(*mask, SRect{0, 0, 600, 40}, 0x8000);
    auto limit = OpaqueLeft(512, 40, 256);
    auto base = RandomImage(600, 40, 33, 21);
    auto destination = Copy(base);
    // Set up by hand because Comp puts the mask image at (0, 0), and this test needs it moved.
    c.SetParameters(Rgb(1, 2, 3), 0, 0, 0, 1.0, 0, 0.0, 0, 0, 0, 0);
    // The mask image's pixel (0, 0) lies at (30, 0): it covers 30..285 with data, 286..541 without.
    c.SetImages(destination, 1, base, mask, nullptr, limit, 30, 0);
    c.Composite(0, 0, 600, 40);
    // The points lie left of the mask image, on its first and last column with data, on the first
    // column without data, and past its right edge at 542. Beyond the image counts as blocked,
    // just like a part without data.
    EXPECT_EQ(Pixel8(*destination, 10, 5), Pixel8(*base, 10, 5));
    EXPECT_EQ(Pixel8(*destination, 30, 5), (std::vector<int32_t>{255, 3, 2, 1}));
    EXPECT_EQ(Pixel8(*destination, 285, 5), (std::vector<int32_t>{255, 3, 2, 1}));
    EXPECT_EQ(Pixel8(*destination, 286, 5), Pixel8(*base, 286, 5));
    EXPECT_EQ(Pixel8(*destination, 560, 5), Pixel8(*base, 560, 5));
}

// A mask image whose origin lies far out covers nothing of the rectangle drawn near the origin, also where
// the rectangle seen from the mask passes the 32-bit range.
TEST(BrushCompositeTest, AMaskImageFarOutCoversNothing) {
    // With the origin at INT32_MIN + 100 the rectangle starts at 2147483548 as seen from the mask
    // and ends 600 further, past INT32_MAX. With INT32_MAX - 100 it is the mask's own right edge
    // that passes the range. A wrapped sum could place the mask over the rectangle.
    const SPoint origins[] = {{INT32_MIN + 100, 0}, {0, INT32_MIN + 10}, {INT32_MAX - 100, 0}};
    for (const SPoint& o : origins) {
        ZTBrushComposite c(nullptr, nullptr);
        auto mask = StrokeMask(600, 40);
        SetMask(*mask, SRect{0, 0, 600, 40}, 0x8000);
        // Opaque in every column, so a mask image placed wrongly would let the brush through and
        // change pixels.
        auto limit = OpaqueLeft(256, 40, 256);
        auto base = RandomImage(600, 40, 33, 22);
        auto destination = Copy(base);
        c.SetParameters(Rgb(1, 2, 3), 0, 0, 0, 1.0, 0, 0.0, 0, 0, 0, 0);
        c.SetImages(destination, 1, base, mask, nullptr, limit, o.x, o.y);
        c.Composite(0, 0, 600, 40);
        EXPECT_TRUE(SamePixels(*destination, *base)) << o.x << "," << o.y;
    }
}

TEST(BrushCompositeTest, GrayDestinationTurnsTheBrushGray) {
    ZTBrushComposite c(nullptr, nullptr);
    c.SetParameters(Rgb(255, 0, 0), 0, 0, 0, 1.0, 0, 0.0, 0, 0, 0, 0);
    // SetImages does the conversion, as it is the call that brings in the layout: red 255 becomes
    // 76 in all three channels.
    c.SetImages(Image8(4, 4, 17), 0, nullptr, StrokeMask(4, 4), nullptr, nullptr, 0, 0);
    EXPECT_EQ(c.GetChannelOrder(), 17);
    EXPECT_EQ(c.GetBrushRed(), 76);
    EXPECT_EQ(c.GetBrushGreen(), 76);
    EXPECT_EQ(c.GetBrushBlue(), 76);
    // Going back to a colour destination does not bring the red back, since the gray has replaced
    // the stored colour.
    c.SetImages(Image8(4, 4, 33), 0, nullptr, StrokeMask(4, 4), nullptr, nullptr, 0, 0);
    EXPECT_EQ(c.GetBrushRed(), 76);  // the colour has to be set again before colour images
    c.SetParameters(Rgb(255, 0, 0), 0, 0, 1, 0.3, 0, 0.0, 0, 0, 0, 0);
    EXPECT_EQ(c.GetBrushRed(), 255);
    // 0.3 * 32768 is 9830.4, stored as 9830.
    EXPECT_EQ(c.GetOpacity(), 9830u);
    EXPECT_FALSE(c.IsAlphaWritable());
    // Opacities from outside 0..1 stay inside the 1.15 range.
    c.SetParameters(Rgb(0, 0, 0), 0, 0, 0, 7.0, 0, 0.0, 0, 0, 0, 0);
    EXPECT_EQ(c.GetOpacity(), 0x8000u);
    // Converting a NaN to an integer is undefined in C++, so it has to be caught before the
    // conversion; the result is opacity 0.
    c.SetParameters(Rgb(0, 0, 0), 0, 0, 0, std::nan(""), 0, 0.0, 0, 0, 0, 0);
    EXPECT_EQ(c.GetOpacity(), 0u);
}

// One pixel: layout, mode, lock, opacity (1.15), coverage, backdrop alpha and channel (all channels),
// brush (all channels); the expected alpha and first channel (-1: unchanged from the backdrop).
struct SWorked {
    int32_t order, mode, lock, opacity, c, E, b, s, alpha, channel;
    const char* what;
};

// Expected soft light for s of 128 and above, where the added 0.5 makes the truncation round to
// nearest. For b = 100 and s = 128 the factor is 1 and sqrt(x) - x about 0.234, so trunc(0.734)
// adds 0 and the result is 100.
int32_t SoftLightSqrt(int32_t b, int32_t s) {
    const double x = b * 0.0039215686;
    return b + int32_t(std::trunc((2 * s - 255) * (std::sqrt(x) - x) + 0.5));
}

TEST(BrushCompositeTest, WorkedPixels) {
    // Halfway between 90 and 200 is 145; the added 0x4000 is the rounding half, and 145.5 is cut
    // to 145.
    const int32_t lerpHalf = (90 * 0x4000 + 0x4000 * 200 + 0x4000) >> 15;
    // The opacity (100 << 7) + 1 = 12801 is the least that gives alpha 100, as (12801 - 1) >> 7 =
    // 100 while 12800 would give 99. In the two stronger-alpha rows this 100 loses against a
    // backdrop alpha of 200 and wins against 50.
    const SWorked cases[] = {
        {33, 0, 0, 0x8000, 0x8000, 100, 90, 200, 255, 200, "normal at full weight"},
        {33, 0, 0, 0x8000, 0x4000, 255, 90, 200, 255, lerpHalf, "normal at half weight over opaque"},
        {33, 0, 0, 0x8000, 0x4000, 100, 200, 200, ((0x4000 * 100 + 0x4000 * 255 + 0x4000) >> 15), 200,
         "normal over the source colour changes the alpha only"},
        {33, 2, 0, 0x8000, 0x8000, 255, 90, 200, 255, (90 * 200 + 127) / 255, "multiply at full weight"},
        {33, 1, 0, 0x8000, 0x4000, 0, 90, 200, (0x4000 - 1) >> 7, 200, "darken on a transparent pixel"},
        {33, 7, 0, 0x8000, 0x4000, 0, 90, 200, 0, 90, "lighten on a transparent pixel"},
        {33, 18, 0, 0x8000, 0x8000, 77, 90, 200, 77, std::clamp(90 + 400 - 255, 0, 255),
         "linear light keeps the alpha"},
        {33, 15, 0, 0x8000, 0x8000, 255, 100, 128, 255, SoftLightSqrt(100, 128), "soft light's square root"},
        {33, 32, 0, 0x8000, 0x8000, 255, 50, 0, 255, 0, "darken by amount clamps"},
        {33, 32, 0, 0x8000, 0x8000, 255, 90, 255, 255, 26, "darken by amount ignores the brush"},
        {33, 31, 0, 0, 0x8000, 200, 90, 200, 0, 200, "replace with opacity 0"},
        {33, 34, 0, (100 << 7) + 1, 0x8000, 200, 90, 10, 200, 90, "stronger alpha keeps the backdrop"},
        {33, 34, 0, (100 << 7) + 1, 0x8000, 50, 90, 10, 100, 10, "stronger alpha takes the source"},
        {33, 27, 1, 0x8000, 0x8000, 200, 90, 10, 0, 90, "erase under the lock"},
        {33, 28, 0, 0x8000, 0x8000, 200, 90, 10, 200, 90, "mode 28"},
        {33, 30, 0, 0x8000, 0x8000, 200, 90, 10, 200, 90, "mode 30"},
        {17, 23, 0, 0x8000, 0x8000, 200, 90, 10, 200, 90, "gray hue"},
        {17, 15, 0, 0x8000, 0x8000, 255, 91, 128, 255, 91, "gray soft light at 128"},
        {1, 1, 0, 0x8000, 0x8000, 0, 0, 0, 255, -1, "alpha darken, full ink"},
        {1, 7, 0, (100 << 7) + 1, 0x8000, 200, 0, 0, 100, -1, "alpha lighten"},
        {1, 2, 0, 0x8000, 0x8000, 0, 0, 0, 255, -1, "alpha multiply over 0"},
        {1, 2, 0, 0x8000, 0x8000, 255, 0, 0, 255, -1, "alpha multiply over 255"},
        {1, 0, 1, 0x4000, 0x8000, 100, 0, 0, ((155 * 0x4000 + 0x4000 + 100 * 0x8000) >> 15), -1,
         "alpha over under the lock"},
        {1, 7, 0, 0, 0x8000, 200, 0, 0, 0, -1, "alpha mode kernel at opacity 0"},
    };
    ZTBrushComposite c(nullptr, nullptr);
    for (const SWorked& w : cases) {
        auto base = Image8(1, 1, w.order);
        const int32_t n = ColorBytes(w.order);
        // Fills all bytes with the channel value, then puts the alpha over the first one.
        std::vector<uint8_t> px(size_t(1 + n), uint8_t(w.b));
        px[0] = uint8_t(w.E);
        SetPixel8(*base, 0, 0, px);
        auto destination = Copy(base);
        auto mask = StrokeMask(1, 1);
        SetMask(*mask, SRect{0, 0, 1, 1}, uint16_t(w.c));
        SSimple s;
        s.mode = w.mode;
        s.lock = w.lock;
        s.opacity = w.opacity / 32768.0;
        s.color = Rgb(w.s, w.s, w.s);
        Comp(c, s, destination, 1, base, mask, SRect{0, 0, 1, 1});
        const auto got = Pixel8(*destination, 0, 0);
        EXPECT_EQ(got[0], w.alpha) << w.what;
        // Alpha-only images have no colour byte to compare; they are also the rows that hold -1.
        if (n) {
            EXPECT_EQ(got[1], w.channel < 0 ? w.b : w.channel) << w.what;
        }
    }
}

// With a texture the weight is the textured coverage: the same as compositing, without texture, a mask that
// holds those weights.
TEST(BrushCompositeTest, TextureActsOnTheWeight) {
    brushtest::BrushFile file;
    auto pixels = RandomImage(37, 23, 1, 4);
    auto pattern = ZTBrushPatternImage::Create(file.owner);
    pattern->SetImage(pixels);
    SBrushTextureSetting setting;
    setting.pattern = pattern;
    setting.flag = 1;
    setting.composite = 2;
    auto texture = std::make_shared<ZTDrawBrushTexture>();
    texture->Setup(setting, 3, -2);
    const int32_t w = 280, h = 30;
    auto mask = RandomMask(w, h, 17);
    const double opacity = 0.8, density = 0.7;
    // Has to be the same integer as the compositor's own opacity, or the weights below would
    // differ in their last bit: 0.8 * 32768 = 26214.4 gives 26214.
    const int32_t o = int32_t(opacity * 32768 + 0.50000001);
    auto weights = StrokeMask(w, h);
    // Density and opacity are handed over here, and Apply is called between Begin and End. End
    // comes before the compositor gets to use the same texture object.
    texture->Begin(density, o);
    {
        ZTVOffscreenAccessor a(weights.get());
        ASSERT_TRUE(a.LockAll(1));
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                ASSERT_TRUE(a.PixelAddress(x, y));
                // Coverage times opacity comes first and the texture acts on the product; pixels
                // without coverage skip the texture and stay 0.
                const int32_t c = MaskAt(*mask, x, y);
                *reinterpret_cast<uint16_t*>(a.AlphaAddress()) =
                    uint16_t(c ? texture->Apply((c * o) >> 15, x, y) : 0);
            }
    }
    texture->End();
    ZTBrushComposite textured(texture, nullptr), plain(nullptr, nullptr);
    for (int32_t order : {33, 17}) {
        auto base = RandomImage(w, h, order, 8);
        for (int32_t mode = 0; mode < 37; ++mode) {
            if (mode == 31) continue;  // replace textures its target alpha instead
            auto a = Copy(base), b = Copy(base);
            textured.SetParameters(Rgb(20, 140, 250), 0, mode, 0, opacity, 1, density, 0, 0, 0, 0);
            textured.SetImages(a, 1, base, mask, nullptr, nullptr, 0, 0);
            textured.Composite(0, 0, w, h);
            // The mask already holds opacity and texture, so the plain run uses opacity 1.0, where
            // (w * 0x8000) >> 15 gives w back. Any lower value would count the opacity twice.
            Comp(plain, SSimple{mode, 0, 1.0, Rgb(20, 140, 250)}, b, 1, base, weights, SRect{0, 0, w, h});
            EXPECT_TRUE(SamePixels(*a, *b)) << "order " << order << " mode " << mode;
        }
    }
}

// The watercolour rim raises the weight near the stroke's edge; without value reduction that is all it does.
TEST(BrushCompositeTest, WaterEdgeRaisesTheWeight) {
    const int32_t w = 120, h = 40;
    auto mask = StrokeMask(w, h);
    // Leaves a border without coverage around the stroke, so that the stroke has edges inside the
    // image.
    SetMask(*mask, SRect{10, 5, 100, 35}, 0x3000);
    auto edge = std::make_shared<ZTBrushWaterEdge>();
    edge->SetParameters(4, 1, 0, 0);
    edge->SetEnabled(1);
    // A condition of the whole test: with value reduction the edge would change more than the
    // weight, and a plain composite could not reproduce it.
    ASSERT_EQ(edge->GetValueReduction(), 0);
    edge->SetImages(mask, nullptr, nullptr, SRect{0, 0, w, h});
    const double opacity = 0.6;
    const int32_t o = int32_t(opacity * 32768 + 0.50000001);
    auto weights = StrokeMask(w, h);
    edge->BeginRect(SRect{0, 0, w, h});
    int32_t raised = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const int32_t c = MaskAt(*mask, x, y);
            if (!c) continue;
            // Weight before the edge acts: 0.6 is stored as 19661, and (0x3000 * 19661) >> 15 =
            // 7372. ApplyToAlpha then changes a in place, between BeginRect and EndRect.
            int32_t a = (c * o) >> 15;
            edge->ApplyToAlpha(x, y, a);
            raised += a != (c * o) >> 15 ? 1 : 0;
            SetMask(*weights, SRect{x, y, x + 1, y + 1}, uint16_t(a));
        }
    edge->EndRect();
    // If the edge changed hardly any weight, the comparison below would pass without testing it.
    ASSERT_GT(raised, 100);
    ZTBrushComposite withEdge(nullptr, edge), plain(nullptr, nullptr);
    for (int32_t order : kOrders)
        for (int32_t mode : {0, 2, 8, 21, 27, 32}) {
            auto base = RandomImage(w, h, order, 12);
            auto a = Copy(base), b = Copy(base);
            withEdge.SetParameters(Rgb(20, 140, 250), 0, mode, 0, opacity, 0, 0.0, 0, 0, 0, 0);
            withEdge.SetImages(a, 1, base, mask, nullptr, nullptr, 0, 0);
            withEdge.Composite(0, 0, w, h);
            // The alpha-only mode kernels leave the opacity out of the weight.
            const bool ink = order == 1 && mode != 0 && mode != 27;
            // These cases are drawn but not compared: the plain run has the opacity inside its
            // mask, so a kernel that leaves the opacity out would rightly give other pixels.
            if (ink) continue;
            Comp(plain, SSimple{mode, 0, 1.0, Rgb(20, 140, 250)}, b, 1, base, weights, SRect{0, 0, w, h});
            EXPECT_TRUE(SamePixels(*a, *b)) << "order " << order << " mode " << mode;
        }
}

// ---- two-level pass ----

TEST(BrushCompositeTest, TwoLevelPixels) {
    ZTBrushComposite c(nullptr, nullptr);
    auto mask = StrokeMask(4, 1);
    SetMask(*mask, SRect{0, 0, 1, 1}, 0x8000);
    SetMask(*mask, SRect{1, 0, 2, 1}, 3);
    SetMask(*mask, SRect{2, 0, 3, 1}, 0x2000);
    auto alphaOnly = Image8(4, 1, 1);
    Comp(c, SSimple{0, 0, 0.1, Rgb(0, 0, 0)}, alphaOnly, 0, nullptr, mask, SRect{0, 0, 4, 1}, nullptr, nullptr, 0, 0, 0,
        1);
    EXPECT_EQ(Pixel8(*alphaOnly, 0, 0)[0], 255);
    // Coverage of 3 at opacity 0.1 is (3 * 3277) >> 15 = 0 as a weight, yet the pixel becomes
    // opaque. Any coverage above 0 counts in this pass, whatever the product.
    EXPECT_EQ(Pixel8(*alphaOnly, 1, 0)[0], 255);
    EXPECT_EQ(Pixel8(*alphaOnly, 2, 0)[0], 255);
    EXPECT_EQ(Pixel8(*alphaOnly, 3, 0)[0], 0);

    for (int32_t order : {1, 33}) {
        auto full = RandomImage(4, 1, order, 2);
        // Replaces the random pixels by 200 in every byte, so the alpha before the call is known.
        for (int32_t x = 0; x < 4; ++x) SetPixel8(*full, x, 0, std::vector<uint8_t>(size_t(1 + ColorBytes(order)), 200));
        Comp(c, SSimple{31, 0, 0.0, Rgb(0, 0, 0)}, full, 1, nullptr, mask, SRect{0, 0, 4, 1}, nullptr, nullptr, 0, 0, 0, 1);
        // Mode 31 at opacity 0 sets the alpha to 0 where there is coverage; the last pixel has
        // none and keeps 200.
        EXPECT_EQ(Pixel8(*full, 0, 0)[0], 0) << order;
        EXPECT_EQ(Pixel8(*full, 3, 0)[0], 200) << order;
    }

    // The two grays on either side of the middle: 127 turns to black, 128 to white.
    for (int32_t gray : {127, 128}) {
        auto g = Image8(4, 1, 17);
        Comp(c, SSimple{0, 0, 1.0, Rgb(gray, gray, gray)}, g, 0, nullptr, mask, SRect{0, 0, 4, 1}, nullptr, nullptr, 0, 0, 0,
            1);
        EXPECT_EQ(Pixel8(*g, 0, 0), (std::vector<int32_t>{255, gray >= 128 ? 255 : 0})) << gray;
    }

    // A mask image value of 127 blocks the pixel, 128 lets it through.
    auto limit = Image8(4, 1, 1);
    SetPixel8(*limit, 0, 0, {127});
    SetPixel8(*limit, 1, 0, {128});
    auto limited = Image8(4, 1, 1);
    Comp(c, SSimple{0, 0, 1.0, Rgb(0, 0, 0)}, limited, 0, nullptr, mask, SRect{0, 0, 4, 1}, nullptr, limit, 0, 0, 0, 1);
    EXPECT_EQ(Pixel8(*limited, 0, 0)[0], 0);
    EXPECT_EQ(Pixel8(*limited, 1, 0)[0], 255);
}

// Gray two-level modes over an opaque and a transparent backdrop: (mode, backdrop gray, brush gray) gives
// the expected alpha and gray of both pixels.
TEST(BrushCompositeTest, TwoLevelGrayTable) {
    // The fields ending in O belong to the opaque pixel, those ending in T to the transparent one.
    struct SRow {
        int32_t mode, bg, s, alphaO, grayO, alphaT, grayT;
    };
    // Brush gray 200 acts as 255 and 20 as 0, as the two rows of mode 1 show. Rows with alpha 0 in
    // the transparent pixel also expect gray 77 there, which means the pixel is left alone.
    const SRow rows[] = {
        {1, 200, 200, 255, 255, 255, 255}, {1, 200, 20, 255, 0, 255, 0},    {5, 200, 200, 255, 0, 255, 0},
        {5, 200, 20, 255, 200, 255, 255},  {6, 20, 200, 255, 0, 0, 77},     {7, 20, 200, 255, 255, 0, 77},
        {13, 200, 20, 255, 255, 0, 77},    {17, 200, 20, 255, 0, 0, 77},    {21, 200, 200, 255, 0, 255, 0},
        {21, 20, 200, 255, 255, 255, 0},   {26, 20, 200, 255, 255, 255, 255}, {29, 20, 200, 255, 20, 255, 255},
        {32, 200, 200, 255, 0, 0, 77},     {33, 20, 20, 255, 255, 0, 77},   {3, 200, 200, 255, 200, 0, 77},
        {36, 200, 200, 255, 200, 0, 77},
    };
    ZTBrushComposite c(nullptr, nullptr);
    auto mask = StrokeMask(2, 1);
    SetMask(*mask, SRect{0, 0, 2, 1}, 0x8000);
    for (const SRow& r : rows) {
        auto base = Image8(2, 1, 17);
        SetPixel8(*base, 0, 0, {255, uint8_t(r.bg)});
        // 77 is neither 0 nor 255, so it shows whether the pixel was written by the two-level pass
        // or kept.
        SetPixel8(*base, 1, 0, {0, 77});
        auto destination = Copy(base);
        Comp(c, SSimple{r.mode, 0, 1.0, Rgb(r.s, r.s, r.s)}, destination, 1, base, mask, SRect{0, 0, 2, 1}, nullptr,
            nullptr, 0, 0, 0, 1);
        EXPECT_EQ(Pixel8(*destination, 0, 0), (std::vector<int32_t>{r.alphaO, r.grayO})) << "mode " << r.mode;
        EXPECT_EQ(Pixel8(*destination, 1, 0), (std::vector<int32_t>{r.alphaT, r.grayT})) << "mode " << r.mode;
    }
}

// ---- conversion of a 16-bit work image ----

std::shared_ptr<ZTVOffscreen> Work(int32_t order, uint16_t alpha, uint16_t channel) {
    auto work = ZTVOffscreen::Create();
    work->InitKind(1, 1, 2, order);
    ZTVOffscreenAccessor a(work.get());
    EXPECT_TRUE(a.LockAll(1));
    EXPECT_TRUE(a.PixelAddress(0, 0));
    *reinterpret_cast<uint16_t*>(a.AlphaAddress()) = alpha;
    auto* c = reinterpret_cast<uint16_t*>(a.ColorAddress());
    // Each further channel is 0x100 lower, so the high bytes differ by one: 0xABCD gives 0xAB,
    // 0xAA, 0xA9, and swapped channels would be noticed. With three channels the value must be at
    // least 0x200 or it wraps.
    for (int32_t i = 0; i < ColorBytes(order); ++i) c[i] = uint16_t(channel - i * 0x100);
    return work;
}

// Converts one work pixel over one backdrop pixel. The destination holds the backdrop in each
// case; withBase decides whether the base holds it too or is an image without data. The mask image
// of 255 changes no weight but leads into the general loop.
std::vector<int32_t> Convert(int32_t order, uint16_t alpha, uint16_t channel, double opacity, int32_t lock,
                             std::vector<uint8_t> backdrop, bool withBase, bool limit = false) {
    ZTBrushComposite c(nullptr, nullptr);
    auto base = Image8(1, 1, order);
    SetPixel8(*base, 0, 0, backdrop);
    auto destination = Copy(base);
    auto maskImage = Image8(1, 1, 1);
    SetPixel8(*maskImage, 0, 0, {255});
    c.SetParameters(Rgb(1, 2, 3), 1, 0, lock, opacity, 0, 0.0, 0, 0, 0, 0);
    // With deep colour on, the work image takes the place of the colour image and no stroke mask
    // is needed, whereas the ordinary pass refuses to run without one.
    c.SetImages(destination, 1, withBase ? base : Image8(1, 1, order), nullptr, Work(order, alpha, channel),
                limit ? maskImage : nullptr, 0, 0);
    c.Composite(0, 0, 1, 1);
    return Pixel8(*destination, 0, 0);
}

TEST(BrushCompositeTest, ConversionPlainAndGeneral) {
    // Plain: the work image's high bytes, its alpha >> 8.
    EXPECT_EQ(Convert(33, 0x8000, 0xABCD, 1.0, 0, {9, 1, 2, 3}, true), (std::vector<int32_t>{128, 0xAB, 0xAA, 0xA9}));
    EXPECT_EQ(Convert(17, 0x8000, 0xABCD, 1.0, 0, {9, 1}, true), (std::vector<int32_t>{128, 0xAB}));
    // The lock is on here and the alpha still becomes 128: an alpha-only image has nothing besides
    // its alpha to write.
    EXPECT_EQ(Convert(1, 0x8000, 0, 1.0, 1, {9}, true), (std::vector<int32_t>{128}));
    // A transparent work pixel clears the alpha and leaves the colour; under the lock it leaves the alpha.
    EXPECT_EQ(Convert(33, 0, 0xABCD, 1.0, 0, {9, 1, 2, 3}, true), (std::vector<int32_t>{0, 1, 2, 3}));
    // Nothing changes at all: the transparent work pixel has no colour to give and the lock holds
    // the alpha at 9.
    EXPECT_EQ(Convert(33, 0, 0xABCD, 1.0, 1, {9, 1, 2, 3}, true), (std::vector<int32_t>{9, 1, 2, 3}));
    // General (a mask image makes it so), base block without data, full weight, opaque work pixel.
    EXPECT_EQ(Convert(33, 0xFFFF, 0xABCD, 1.0, 0, {9, 1, 2, 3}, false, true),
              (std::vector<int32_t>{255, 0xAB, 0xAA, 0xA9}));
    // Over a base with data the work image is laid over it, also at full weight: half-covered white over
    // opaque black gives half gray, not the work image's white.
    EXPECT_EQ(Convert(17, 0x8000, 0xFFFF, 1.0, 0, {255, 0}, true, true), (std::vector<int32_t>{128, 127}));
    // At weight 15/32768 the pixel stays (almost exactly) the backdrop.
    EXPECT_EQ(Convert(17, 0xFFFF, 0xFFFF, 15 / 32768.0, 0, {255, 0}, true), (std::vector<int32_t>{255, 0}));
    // White at weight 15 adds about 65535 * 15 / 32768 = 30 on the 16-bit scale, less than the 256
    // that make one 8-bit step, so black stays 0.
    EXPECT_EQ(Convert(33, 0xFFFF, 0xFFFF, 15 / 32768.0, 0, {255, 0, 0, 0}, true), (std::vector<int32_t>{255, 0, 0, 0}));
    // Alpha only: (0x8000 - w) E + A w.
    EXPECT_EQ(Convert(1, 0xFFFF, 0, 0.5, 1, {100}, true),
              (std::vector<int32_t>{int32_t(((0x8000 - 0x4000) * 100 + ((0xFFFF * 0x4000) >> 8)) >> 15)}));
}

} // namespace
