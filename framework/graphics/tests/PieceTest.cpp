// Image pieces: construction and variants, which operation of a recording context draws which rectangle
// at whole and fractional scales with and without variants, the 1:1 and resized copies into images, and
// a 2x variant drawn pixel for pixel on a context scaled by 2.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "framework/graphics/ZTPiece.h"
#include "framework/graphics/context/ZTHighGraphicContext.h"
#include "framework/graphics/context/ZTVOffscreenGraphicContext.h"
#include "testkit/FullRecordingContext.h"
#include "framework/raster/tests/ImagePlaneIO.h"
#include "framework/raster/tests/ImageTestKit.h"

namespace {

using namespace Zantor;

ZTRGBColor Rgb(int r, int g, int b) { return ZTRGBColor(uint8_t(r), uint8_t(g), uint8_t(b)); }
ZTChannel A8(int a) { return ZTChannel(uint8_t(a)); }

std::shared_ptr<ZTVOffscreen> Sheet(int32_t w, int32_t h) {
    auto image = ZTVOffscreen::Create();
    image->InitColor(w, h, 1);
    return image;
}

TEST(PieceTest, ConstructionCopiesAndVariants) {
    auto sheet = Sheet(64, 48);
    EXPECT_EQ(ZTPiece(sheet).GetRect(), (SRect{0, 0, 64, 48}));
    EXPECT_EQ(ZTPiece(sheet, SRect{5, 5, 5, 9}).GetRect(), (SRect{0, 0, 64, 48}));
    EXPECT_EQ(ZTPiece(sheet, SRect{50, -4, 80, 20}).GetRect(), (SRect{50, 0, 64, 20}));
    const ZTPiece none(nullptr, SRect{1, 2, 30, 40});
    EXPECT_EQ(none.GetRect(), (SRect{0, 0, 0, 0}));
    EXPECT_EQ(ZTPiece(std::shared_ptr<ZTVOffscreen>()).GetWidth(), 0);

    ZTPiece piece(sheet, SRect{8, 4, 28, 20});
    EXPECT_EQ(piece.GetWidth(), 20);
    EXPECT_EQ(piece.GetHeight(), 16);
    ZTPiece two(Sheet(100, 80), SRect{10, 6, 50, 38}), three(Sheet(59, 48));
    piece.AddVariant(3, three);
    piece.AddVariant(2, ZTPiece(Sheet(10, 10)));
    piece.AddVariant(2, two);  // replaces
    ASSERT_EQ(piece.GetVariants().size(), 2u);
    EXPECT_EQ(piece.GetVariants().at(2)->GetImage(), two.GetImage());

    ZTPiece out;
    EXPECT_EQ(piece.PickVariant(out, 2), 2);
    EXPECT_EQ(out.GetImage(), two.GetImage());
    EXPECT_EQ(piece.PickVariant(out, 1), 2);
    EXPECT_EQ(piece.PickVariant(out, 3), 3);
    EXPECT_EQ(out.GetRect(), (SRect{0, 0, 59, 48}));
    EXPECT_EQ(piece.PickVariant(out, 4), 1);
    EXPECT_EQ(out.GetImage(), sheet);
    EXPECT_EQ(out.GetRect(), piece.GetRect());
    EXPECT_EQ(ZTPiece(sheet).PickVariant(out, 2), 1);

    // Copies share the image and the variant pieces.
    ZTPiece copy(piece);
    EXPECT_EQ(copy.GetVariants().at(3), piece.GetVariants().at(3));
    copy.Assign(copy);
    EXPECT_EQ(copy.GetRect(), piece.GetRect());
    EXPECT_EQ(copy.GetVariants().size(), 2u);
    copy.Clear();
    EXPECT_EQ(copy.GetImage(), nullptr);
    EXPECT_EQ(copy.GetRect(), (SRect{0, 0, 0, 0}));
    EXPECT_TRUE(copy.GetVariants().empty());
    EXPECT_EQ(piece.GetVariants().size(), 2u);
}

// "T x y sx sy w h | image w h" for the 1:1 draw, "S x y dw dh sx sy sw sh | image w h" for the resized one.
std::string Drawn(const testkit::FullRecordingContext& r) {
    std::string out;
    for (const std::string& line : r.calls) {
        std::istringstream in(line);
        std::string name;
        in >> name;
        std::vector<std::string> v;
        for (std::string t; in >> t;) v.push_back(t);
        if (name == "DrawOffscreenTinted")
            out += "T " + v[0] + " " + v[1] + " " + v[2] + " " + v[3] + " " + v[4] + " " + v[5] + " | " + v[12] + " " +
                   v[13] + ";";
        else if (name == "DrawOffscreenTintedScaled")
            out += "S " + v[0] + " " + v[1] + " " + v[2] + " " + v[3] + " " + v[4] + " " + v[5] + " " + v[6] + " " + v[7] +
                   " | " + v[14] + " " + v[15] + ";";
        else
            out += "other " + line + ";";
    }
    return out;
}

TEST(PieceTest, DrawPicksTheOperationAndTheRectangle) {
    auto sheet = Sheet(64, 48);
    const ZTPiece plain(sheet, SRect{8, 4, 28, 20});
    ZTPiece both(plain), onlyThree(plain);
    const ZTPiece two(Sheet(100, 80), SRect{10, 6, 50, 38}), three(Sheet(59, 48));
    both.AddVariant(2, two);
    both.AddVariant(3, three);
    onlyThree.AddVariant(3, three);
    struct Case {
        const ZTPiece* piece;
        double scale;
        int32_t l, t, w, h;
        const char* expected;
    };
    const Case cases[] = {
        // Whole scale 1: the piece 1:1, also at 1.9999.
        {&both, 1.0, 2, 3, 10, 9, "T 5 7 10 7 10 9 | 64 48;"},
        {&both, 1.9999, 2, 3, 10, 9, "T 5 7 10 7 10 9 | 64 48;"},
        // 1.999999995 is 2 within the tolerance: the 2x variant, part scaled by 2, destination halved.
        {&both, 1.999999995, 2, 3, 10, 9, "S 5 7 10 9 14 12 20 18 | 100 80;"},
        {&both, 2.0, 2, 3, 10, 9, "S 5 7 10 9 14 12 20 18 | 100 80;"},
        {&both, 3.0, 2, 3, 10, 9, "S 5 7 10 9 6 9 30 27 | 59 48;"},
        // Only a 3x variant serves scale 2; a cut part gives ceiling(2 / 3) = 1 column.
        {&onlyThree, 2.0, 2, 3, 10, 9, "S 5 7 10 9 6 9 30 27 | 59 48;"},
        {&onlyThree, 2.0, 19, 0, 1, 16, "S 5 7 1 16 57 0 2 48 | 59 48;"},
        // No variants: the piece itself at m = 1.
        {&plain, 2.0, 2, 3, 10, 9, "S 5 7 10 9 10 7 10 9 | 64 48;"},
        {&plain, 3.0, 2, 3, 10, 9, "S 5 7 10 9 10 7 10 9 | 64 48;"},
        // A part beyond the source is cut to it; one wholly outside draws nothing.
        {&plain, 1.0, 15, 10, 10, 10, "T 5 7 23 14 5 6 | 64 48;"},
        {&both, 2.0, 15, 10, 10, 10, "S 5 7 5 6 40 26 10 12 | 100 80;"},
        {&both, 1.0, 30, 30, 5, 5, ""},
        {&both, 2.0, 30, 30, 5, 5, ""},
    };
    for (const Case& c : cases) {
        testkit::FullRecordingContext gc;
        gc.Scale = c.scale;
        c.piece->Draw(gc, 5, 7, c.l, c.t, c.w, c.h, 2, Rgb(1, 2, 3), A8(40), A8(200));
        EXPECT_EQ(Drawn(gc), c.expected) << "scale " << c.scale << " part " << c.l << ' ' << c.t << ' ' << c.w << ' ' << c.h;
    }
    // Mode, tint, strength and alpha pass on.
    testkit::FullRecordingContext gc;
    plain.Draw(gc, 0, 0, 0, 0, 4, 4, 2, Rgb(1, 2, 3), A8(40), A8(200));
    EXPECT_EQ(gc.calls, (std::vector<std::string>{"DrawOffscreenTinted 0 0 8 4 4 4 2 40 200 1 2 3 64 48"}));
    // An empty piece draws nothing.
    testkit::FullRecordingContext empty;
    ZTPiece().Draw(empty, 0, 0, 0, 0, 4, 4, 1, Rgb(1, 2, 3), A8(0), A8(255));
    EXPECT_TRUE(empty.calls.empty());
}

class PieceImageTest : public imagetest::ImageTest {};

TEST_F(PieceImageTest, CopiesIntoImages) {
    std::mt19937 rng(5143);
    auto sheet = imagetest::Make(33, 1, 40, 30);
    imagetest::FillRandom(*sheet, rng, {});
    const ZTPiece piece(sheet, SRect{10, 5, 30, 25});
    // 1:1, the part cut to the source.
    auto target = imagetest::Make(33, 1, 50, 50);
    piece.DrawPart(*target, 3, 4, 15, 2, 10, 6);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) {
            const bool inside = x >= 3 && x < 8 && y >= 4 && y < 10;
            if (inside) EXPECT_EQ(imagetest::ReadPixel(*target, x, y), imagetest::ReadPixel(*sheet, x - 3 + 25, y - 4 + 7));
            else EXPECT_EQ(imagetest::ReadPixel(*target, x, y)[0], 0u) << x << ',' << y;
        }
    // Into an alpha-only target the colour part becomes a mask: alpha x (1 - luminance).
    auto mask = imagetest::Make(1, 1, 10, 10);
    imagetest::WritePixel(*sheet, 12, 6, {255, 0, 0, 0, 255});
    imagetest::WritePixel(*sheet, 13, 6, {255, 255, 255, 255, 255});
    piece.DrawPart(*mask, 0, 0, 2, 1, 2, 1);
    EXPECT_EQ(imagetest::ReadPixel(*mask, 0, 0), (std::vector<uint32_t>{255}));
    EXPECT_EQ(imagetest::ReadPixel(*mask, 1, 0), (std::vector<uint32_t>{0}));

    // Resized: a solid part replaces the target rectangle, or composites over it with the opacity.
    auto solid = imagetest::Make(33, 1, 8, 8);
    ZTVOffscreen::FillRect(solid.get(), solid->GetBounds(), Rgb(250, 0, 0), static_cast<const ZTChannel*>(nullptr));
    const ZTPiece red(solid, SRect{2, 2, 6, 6});
    auto blue = imagetest::Make(33, 1, 40, 40);
    ZTVOffscreen::FillRect(blue.get(), blue->GetBounds(), Rgb(0, 0, 250), static_cast<const ZTChannel*>(nullptr));
    auto expected = ZTVOffscreen::Clone(blue);
    red.DrawScaled(blue, 5, 6, 12, 10, 0, 0, 4, 4, 0, 256);
    // Alpha, blue, green, red.
    const auto abgr = [&](int x, int y) {
        const auto v = imagetest::ReadPixel(*blue, x, y);
        return std::vector<uint32_t>(v.begin(), v.begin() + 4);
    };
    EXPECT_EQ(abgr(5, 6), (std::vector<uint32_t>{255, 0, 0, 250}));
    EXPECT_EQ(abgr(16, 15), (std::vector<uint32_t>{255, 0, 0, 250}));
    EXPECT_EQ(abgr(17, 15), (std::vector<uint32_t>{255, 250, 0, 0}));
    EXPECT_EQ(abgr(16, 16), (std::vector<uint32_t>{255, 250, 0, 0}));
    EXPECT_EQ(abgr(4, 6), (std::vector<uint32_t>{255, 250, 0, 0}));
    red.DrawScaled(blue, 20, 20, 12, 10, 0, 0, 4, 4, 1, 128);
    auto big = imagetest::Make(33, 1, 12, 10);
    ZTVOffscreen::FillRect(big.get(), big->GetBounds(), Rgb(250, 0, 0), static_cast<const ZTChannel*>(nullptr));
    ZTVOffscreen::Composite(expected.get(), 20, 20, 12, 10, big.get(), 0, 0, 0, 128, 0);
    for (int y = 18; y < 32; ++y)
        for (int x = 18; x < 34; ++x)
            EXPECT_EQ(imagetest::ReadPixel(*blue, x, y), imagetest::ReadPixel(*expected, x, y)) << x << ',' << y;
    EXPECT_NE(imagetest::ReadPixel(*blue, 25, 25), imagetest::ReadPixel(*blue, 0, 0));
    // An empty piece changes nothing.
    auto before = ZTVOffscreen::Clone(blue);
    ZTPiece().DrawPart(*blue, 0, 0, 0, 0, 5, 5);
    ZTPiece().DrawScaled(blue, 0, 0, 5, 5, 0, 0, 5, 5, 1, 256);
    for (int x = 0; x < 6; ++x) EXPECT_EQ(imagetest::ReadPixel(*blue, x, x), imagetest::ReadPixel(*before, x, x));
}

// On a context scaled by 2 the 2x variant lands pixel for pixel at the doubled position.
TEST_F(PieceImageTest, TwoTimesVariantIsDrawnOneToOneAtScaleTwo) {
    std::mt19937 rng(2);
    auto one = imagetest::Make(33, 1, 12, 10), twice = imagetest::Make(33, 1, 30, 24);
    imagetest::FillRandom(*one, rng, {});
    imagetest::FillRandom(*twice, rng, {});
    ZTPiece piece(one);
    piece.AddVariant(2, ZTPiece(twice, SRect{2, 2, 26, 22}));
    auto viaPiece = imagetest::Make(33, 1, 80, 60), direct = imagetest::Make(33, 1, 80, 60);
    auto gc = CreateGraphicContext(viaPiece, 2.0);
    gc->SetClipRect(SRect{0, 0, 40, 30});
    piece.Draw(*gc, 3, 4, 0, 0, 12, 10, 1, Rgb(0, 0, 0), A8(0), A8(255));
    ZTVOffscreenGraphicContext plain;
    plain.SetTarget(direct);
    plain.SetClipRect(SRect{0, 0, 80, 60});
    plain.DrawOffscreenTinted(6, 8, *twice, 2, 2, 24, 20, 1, Rgb(0, 0, 0), A8(0), A8(255));
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x)
            ASSERT_EQ(imagetest::ReadPixel(*viaPiece, x, y), imagetest::ReadPixel(*direct, x, y)) << x << ',' << y;
    EXPECT_EQ(imagetest::ReadPixel(*viaPiece, 6, 8).size(), 5u);
}

} // namespace
