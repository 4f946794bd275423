/*
 * Checks the store of glyph images mostly by comparing pointers: an equal request must give back
 * the same image and a different one another image. Requests are told apart by the glyph, the
 * matrix's bytes, the quality and, for outlines, the rounded pen width. Each test builds its own
 * store and holds the images it compares, so a freed address cannot be reused and fake a match.
 */
#include <gtest/gtest.h>

#include <memory>

#include "framework/document/tests/PlacementTestKit.h"
#include "framework/document/text/ZTGlyphImageStorage.h"

namespace Zantor {
namespace {

using placementtest::TestTypeface;

const SAffineMatrix kMatrix{20, 0, 0, 0, 20, 0};

TEST(GlyphImageStorageTest, MatricesKeyByTheirBytes) {
    auto storage = CreateGlyphImageStorage();
    auto glyph = CreateGlyph(std::make_shared<TestTypeface>(), 1);
    auto first = storage->GetGlyphImage(glyph, kMatrix, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(storage->GetGlyphImage(glyph, kMatrix, 1), first);
    SAffineMatrix moved = kMatrix;
    moved.tx = 0.5;
    SAffineMatrix negativeZero = kMatrix;
    // -0.0 differs from 0 in its sign bit alone.
    negativeZero.b = -0.0;
    ASSERT_TRUE(negativeZero == kMatrix);  // equal as numbers, two keys as bytes
    auto a = storage->GetGlyphImage(glyph, moved, 1);
    auto b = storage->GetGlyphImage(glyph, negativeZero, 1);
    EXPECT_NE(a, first);
    EXPECT_NE(b, first);
    EXPECT_NE(a, b);
    EXPECT_EQ(storage->GetGlyphImage(glyph, negativeZero, 1), b);
    // Another quality, and an outline of the same glyph, are other images.
    EXPECT_NE(storage->GetGlyphImage(glyph, kMatrix, 0), first);
    EXPECT_NE(storage->GetOutlineGlyphImage(glyph, kMatrix, 1.0, 1), first);
}

TEST(GlyphImageStorageTest, EqualGlyphsShareTheFirstRequestsImage) {
    auto storage = CreateGlyphImageStorage();
    auto face = std::make_shared<TestTypeface>();
    auto one = CreateGlyph(face, 5), twin = CreateGlyph(face, 5), vertical = CreateGlyph(face, 6);
    auto image = storage->GetGlyphImage(one, kMatrix, 2);
    EXPECT_EQ(storage->GetGlyphImage(twin, kMatrix, 2), image);
    // The image keeps the glyph object of the first request even when an equal one asks later.
    EXPECT_EQ(image->GetGlyph(), one);
    EXPECT_NE(storage->GetGlyphImage(vertical, kMatrix, 2), image);
}

TEST(GlyphImageStorageTest, OutlineWidthsRoundToEightDecimals) {
    auto storage = CreateGlyphImageStorage();
    auto glyph = CreateGlyph(std::make_shared<TestTypeface>(), 1);
    struct Case {
        double first, second;
        bool shared;
    };
    // At eight decimals 1.000000001 and 1.000000004 both round to 1, while 1.000000006 rounds to
    // 1.00000001, so the second pair gets two images.
    const Case cases[] = {{1.000000001, 1.000000004, true}, {1.000000004, 1.000000006, false}, {2.5, 2.5, true}};
    for (const Case& c : cases) {
        auto a = storage->GetOutlineGlyphImage(glyph, kMatrix, c.first, 0);
        auto b = storage->GetOutlineGlyphImage(glyph, kMatrix, c.second, 0);
        EXPECT_EQ(a == b, c.shared) << c.first << ' ' << c.second;
    }
    auto rounded = storage->GetOutlineGlyphImage(glyph, kMatrix, 1.000000006, 0);
    auto* image = dynamic_cast<ZTOutlineGlyphImageMono*>(rounded.get());
    ASSERT_NE(image, nullptr);
    EXPECT_DOUBLE_EQ(image->GetOutlineWidth(), 1.00000001);
    // The image is built with the rounded width, not the one asked for, so its drawing does not
    // depend on which request came first.
    EXPECT_NE(image->GetOutlineWidth(), 1.000000006);
}

TEST(GlyphImageStorageTest, UnknownQualityIsKeptAsNull) {
    auto storage = CreateGlyphImageStorage();
    auto glyph = CreateGlyph(std::make_shared<TestTypeface>(), 1);
    EXPECT_EQ(storage->GetGlyphImage(glyph, kMatrix, 7), nullptr);
    // Repeating the request covers the answer once the store has seen this key.
    EXPECT_EQ(storage->GetGlyphImage(glyph, kMatrix, 7), nullptr);
    EXPECT_EQ(storage->GetOutlineGlyphImage(glyph, kMatrix, 1.0, 7), nullptr);
    EXPECT_NE(storage->GetGlyphImage(glyph, kMatrix, 3), nullptr);
}

TEST(GlyphImageStorageTest, ClearForgetsButHeldImagesStillWork) {
    auto storage = CreateGlyphImageStorage();
    auto glyph = CreateGlyph(std::make_shared<TestTypeface>(), 1);
    auto held = storage->GetGlyphImage(glyph, kMatrix, 0);
    std::weak_ptr<ZTGlyph> glyphAlive = glyph;
    glyph.reset();
    EXPECT_FALSE(glyphAlive.expired());  // the image keeps its glyph
    storage->Clear();
    // The lock succeeds because held still owns the glyph. The store was emptied, so the equal
    // request builds a second image.
    auto again = storage->GetGlyphImage(glyphAlive.lock(), kMatrix, 0);
    EXPECT_NE(again, held);
    auto* mono = dynamic_cast<ZTGlyphImageMono*>(held.get());
    ASSERT_NE(mono, nullptr);
    EXPECT_NE(mono->GetBitmap(), nullptr);
    EXPECT_EQ(held->GetImageRect(0, {0, 0}), again->GetImageRect(0, {0, 0}));
}

} // namespace
} // namespace Zantor
