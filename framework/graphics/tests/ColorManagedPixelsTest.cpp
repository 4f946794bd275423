// Colour management over tiled images, and the display colour translation.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "framework/graphics/color/ZTColorManagedPixels.h"
#include "framework/graphics/color/ZTColorManagement.h"
#include "framework/graphics/color/ZTColorTranslation.h"
#include "framework/graphics/tests/ColorTestKit.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

using namespace Zantor;
using namespace colortest;

namespace {

// One pixel as stored: blue, green, red in c for kind 33, and cyan, magenta, yellow, black for
// kind 65. Bytes the pixel does not have stay 0.
struct Px {
    uint8_t a, c[4];
};

// Reads through a block lock and gives an all-zero pixel where the block has no data, without
// creating the block. The alpha offset counts one byte a pixel, so a holds the alpha for images of
// one byte a channel.
Px Get(ZTVOffscreen& image, int32_t x, int32_t y) {
    Px p{0, {0, 0, 0, 0}};
    const int32_t index = image.BlockIndexAt(x, y);
    ZTVOffscreenBlock::Hold held;
    const uint8_t* block = image.GetBlockData(index, false, nullptr, held);
    if (!block) return p;
    const ZTVBlockDataLayout& l = image.GetLayout();
    // Blocks are 256 pixels square, so the low eight bits are the position inside one: x = 300 is
    // column 44 of the second block.
    const int32_t bx = x & 0xFF, by = y & 0xFF;
    p.a = block[by * l.OffsetAlphaRowBytes + bx];
    // Alpha and colour are separate planes of one block, each with its own row length. The copy
    // stops at four bytes because c holds no more, while a two-byte pixel is larger.
    std::memcpy(p.c, block + l.OffsetImageBlockBytes + by * l.OffsetImageRowBytes + bx * l.OffsetImagePixelBytes,
                size_t(l.OffsetImagePixelBytes) < 4 ? size_t(l.OffsetImagePixelBytes) : 4);
    image.ReleaseBlockData(index, false, held);
    return p;
}

// Asks for the block with the write flag set, which also makes a block that had no data; the
// release must pass the same flag and the same hold. n is the number of colour bytes, so a
// two-byte kind 33 pixel needs 6.
void Put(ZTVOffscreen& image, int32_t x, int32_t y, uint8_t a, const uint8_t* c, int n) {
    const int32_t index = image.BlockIndexAt(x, y);
    ZTVOffscreenBlock::Hold held;
    uint8_t* block = image.GetBlockData(index, true, nullptr, held);
    const ZTVBlockDataLayout& l = image.GetLayout();
    const int32_t bx = x & 0xFF, by = y & 0xFF;
    block[by * l.OffsetAlphaRowBytes + bx] = a;
    std::memcpy(block + l.OffsetImageBlockBytes + by * l.OffsetImageRowBytes + bx * l.OffsetImagePixelBytes, c, size_t(n));
    image.ReleaseBlockData(index, true, held);
}

// Pixel (x, y) of the test pictures: gradients with a little noise.
void Colour(int32_t x, int32_t y, uint8_t* c, int n) {
    // The noise depends on x and y alone, so two pictures built separately are equal and one can
    // serve as the untouched original. The unsigned products wrap by definition.
    const uint32_t h = uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u;
    // The sum can pass 255 near the right edge, at most 250 + 7 = 257, and the cast then wraps it
    // to 0 or 1.
    c[0] = uint8_t(x * 255 / 520 + (h & 7));
    c[1] = uint8_t(y * 255 / 300);
    c[2] = uint8_t((x + y) & 0xFF);
    if (n == 4) c[3] = uint8_t(h >> 8 & 0x3F);
}

// 520 x 300: three block columns, of which the third holds no data; a transparent square at 100..140.
std::shared_ptr<ZTVOffscreen> Picture(int32_t order) {
    auto image = ZTVOffscreen::Create();
    image->InitKind(520, 300, 1, order);
    const int n = order == 65 ? 4 : 3;
    for (int32_t y = 0; y < 300; ++y)
        for (int32_t x = 0; x < 512; ++x) {
            uint8_t c[4];
            Colour(x, y, c, n);
            // The transparent square keeps its colours, which lets the tests tell apart
            // conversions that skip such pixels and those that do not. Elsewhere alpha alternates
            // between 255 and 254, so an alpha set to a constant would be noticed.
            const bool clear = x >= 100 && x < 140 && y >= 100 && y < 140;
            // Stopping at column 511 is what leaves the third block column, 8 pixels wide, without
            // data.
            Put(*image, x, y, clear ? 0 : uint8_t(255 - (x & 1)), c, n);
        }
    return image;
}

class ColorManagedPixels : public ColorFixture {
protected:
    // Builds a prepared conversion from the first profile to the second. Kind and profiles are set
    // before Prepare, which works from them. The check is an EXPECT because an ASSERT cannot be
    // used in a function that returns a value.
    std::shared_ptr<ZTColorManagement> Make(const char* first, const char* second, int32_t kind = 2) {
        auto cm = std::make_shared<ZTColorManagement>();
        cm->SetModuleKind(kind);
        cm->SetFirstProfile(Profile(first));
        cm->SetSecondProfile(Profile(second));
        EXPECT_TRUE(cm->Prepare());
        return cm;
    }
};

class ColorTranslationTest : public ColorFixture {};

} // namespace

TEST_F(ColorManagedPixels, RGBToCMYKOverBlockEdgesTransparentRegionsAndEmptyBlocks) {
    for (int kind : {1, 2}) {
        auto source = Picture(33);
        auto target = ZTVOffscreen::Create();
        target->InitKind(520, 300, 1, 65);
        auto cm = Make("sRGB.icc", "default_cmyk.icc", kind);
        // A second conversion of the same profiles gives the expected colours one by one, apart
        // from any results that cm keeps from the picture.
        auto reference = Make("sRGB.icc", "default_cmyk.icc", kind);
        ASSERT_TRUE(ConvertImageColorManaged(target.get(), source.get(), cm));
        // A source block without data must not cause one to be made in the target.
        EXPECT_FALSE(target->IsBlockAllocatedAt(515, 10));
        // The odd step of 5 visits even and odd columns in turn, so both alpha values are
        // compared, and the steps reach the last column and row of the first block, 255.
        for (int32_t y = 0; y < 300; y += 3)
            for (int32_t x = 0; x < 512; x += 5) {
                const Px s = Get(*source, x, y), d = Get(*target, x, y);
                ASSERT_EQ(d.a, s.a) << x << "," << y;
                uint8_t want[4] = {0, 0, 0, 0};
                // Transparent pixels are expected as zero in all four inks, not as the translation
                // of their hidden colour. The picture stores blue first, so red is passed from
                // c[2].
                if (s.a != 0) reference->TranslateRGBToCMYK8Direct(want[0], want[1], want[2], want[3], s.c[2], s.c[1], s.c[0]);
                ASSERT_EQ(std::memcmp(d.c, want, 4), 0) << "kind " << kind << " at " << x << "," << y;
            }
    }
}

// The export's conversion goes from RGB into CMYK whichever profile of the pair comes first.
TEST_F(ColorManagedPixels, RGBToCMYKWhicheverProfileOfThePairIsFirst) {
    // The expected picture comes from ConvertImageColorManaged with the RGB profile first, which
    // the test above compares with single colours.
    auto source = Picture(33);
    auto reference = ZTVOffscreen::Create(), target = ZTVOffscreen::Create();
    reference->InitKind(520, 300, 1, 65);
    target->InitKind(520, 300, 1, 65);
    ASSERT_TRUE(ConvertImageColorManaged(reference.get(), source.get(), Make("sRGB.icc", "default_cmyk.icc")));
    const SRect all = source->GetBounds();
    for (const char* order : {"rgb first", "cmyk first"}) {
        // The first letter of the label decides which way round the pair is built.
        const bool rgbFirst = order[0] == 'r';
        auto cm = rgbFirst ? Make("sRGB.icc", "default_cmyk.icc") : Make("default_cmyk.icc", "sRGB.icc");
        target->SetSize(520, 300);
        ASSERT_TRUE(ConvertRGBToCMYKManaged(target.get(), source.get(), cm, all)) << order;
        for (int32_t y = 0; y < 300; y += 3)
            for (int32_t x = 0; x < 512; x += 5) {
                const Px d = Get(*target, x, y), want = Get(*reference, x, y);
                ASSERT_EQ(d.a, want.a) << order << " at " << x << "," << y;
                ASSERT_EQ(std::memcmp(d.c, want.c, 4), 0) << order << " at " << x << "," << y;
            }
    }
    // Runs of one colour, white among them (no ink: a result the colour table cannot keep), over a fresh
    // table and then the filled one.
    auto runs = ZTVOffscreen::Create();
    runs->InitKind(520, 300, 1, 33);
    for (int32_t y = 0; y < 300; ++y)
        for (int32_t x = 0; x < 512; ++x) {
            uint8_t c[3] = {255, 255, 255};
            // Every third stripe of 16 columns is white; the rest take the colour of the corner of
            // their 16 by 4 patch, so (20, 7) gets the colour of (16, 4).
            if (x / 16 % 3 != 0) Colour(x / 16 * 16, y / 4 * 4, c, 3);
            Put(*runs, x, y, 255, c, 3);
        }
    // Both passes share cm, so the second one meets whatever the first left in its table.
    auto cm = Make("sRGB.icc", "default_cmyk.icc"), reference2 = Make("sRGB.icc", "default_cmyk.icc");
    for (int pass = 0; pass < 2; ++pass) {
        target->SetSize(520, 300);
        ASSERT_TRUE(ConvertRGBToCMYKManaged(target.get(), runs.get(), cm, all));
        for (int32_t y = 0; y < 300; y += 3)
            for (int32_t x = 0; x < 512; ++x) {
                const Px s = Get(*runs, x, y), d = Get(*target, x, y);
                uint8_t want[4] = {0, 0, 0, 0};
                // The picture is opaque wherever it has data, so the expected ink needs no test
                // for transparency.
                reference2->TranslateRGBToCMYK8Direct(want[0], want[1], want[2], want[3], s.c[2], s.c[1], s.c[0]);
                ASSERT_EQ(std::memcmp(d.c, want, 4), 0) << "pass " << pass << " at " << x << "," << y;
            }
    }
    // A pair without a CMYK profile and a null conversion are both refused.
    EXPECT_FALSE(ConvertRGBToCMYKManaged(target.get(), source.get(), Make("AdobeRGB1998.icc", "sRGB.icc"), all));
    EXPECT_FALSE(ConvertRGBToCMYKManaged(target.get(), source.get(), nullptr, all));
}

TEST_F(ColorManagedPixels, CMYKToRGBAndRGBToRGB) {
    auto cmyk = Picture(65);
    auto rgb = ZTVOffscreen::Create();
    rgb->InitKind(520, 300, 1, 33);
    // With the CMYK profile first, the forward direction leads to RGB. The result then feeds a
    // second conversion between two RGB profiles, whose expected values start from the pixels
    // actually produced by the first.
    auto back = Make("ps_cmyk.icc", "AdobeRGB1998.icc");
    auto reference = Make("ps_cmyk.icc", "AdobeRGB1998.icc");
    ASSERT_TRUE(ConvertImageColorManaged(rgb.get(), cmyk.get(), back));
    auto moved = ZTVOffscreen::Create();
    moved->InitKind(520, 300, 1, 33);
    auto between = Make("AdobeRGB1998.icc", "sRGB.icc");
    auto reference2 = Make("AdobeRGB1998.icc", "sRGB.icc");
    ASSERT_TRUE(ConvertImageColorManaged(moved.get(), rgb.get(), between));
    for (int32_t y = 0; y < 300; y += 7)
        for (int32_t x = 0; x < 512; x += 3) {
            const Px s = Get(*cmyk, x, y), d = Get(*rgb, x, y), m = Get(*moved, x, y);
            if (s.a == 0) continue;
            uint8_t want[3];
            // The outputs are red, green, blue, and are put in reverse to match the stored order.
            reference->TranslateForwardCMYK8(want[2], want[1], want[0], s.c[0], s.c[1], s.c[2], s.c[3]);
            ASSERT_EQ(std::memcmp(d.c, want, 3), 0) << x << "," << y;
            uint8_t r = d.c[2], g = d.c[1], b = d.c[0];
            reference2->TranslateForward8Direct(r, g, b);
            // Packing three bytes into one number compares them at once: 1, 2, 3 becomes 0x010203.
            ASSERT_EQ(m.c[2] * 65536 + m.c[1] * 256 + m.c[0], r * 65536 + g * 256 + b) << x << "," << y;
        }
}

TEST_F(ColorManagedPixels, DepthsSizesAndMissingParts) {
    auto cm = Make("sRGB.icc", "default_cmyk.icc");
    auto wide = ZTVOffscreen::Create();
    wide->InitKind(300, 300, 2, 33);
    auto wideTarget = ZTVOffscreen::Create();
    wideTarget->InitKind(300, 300, 2, 65);
    const uint8_t c[6] = {1, 2, 3, 4, 5, 6};
    Put(*wide, 5, 5, 255, c, 6);
    // Two images of two bytes a channel are accepted, but the target is not converted: the pixel
    // set above still reads as zeros afterwards. Success alone is therefore no proof of a
    // conversion at this depth.
    EXPECT_TRUE(ConvertImageColorManaged(wideTarget.get(), wide.get(), cm));
    const Px unchanged = Get(*wideTarget, 5, 5);
    EXPECT_EQ(unchanged.c[0] | unchanged.c[1] | unchanged.c[2] | unchanged.c[3], 0);
    auto narrow = ZTVOffscreen::Create();
    narrow->InitKind(300, 300, 1, 65);
    // Source and target with different channel depths are refused, as are a missing source and a
    // missing conversion.
    EXPECT_FALSE(ConvertImageColorManaged(narrow.get(), wide.get(), cm));
    EXPECT_FALSE(ConvertImageColorManaged(narrow.get(), nullptr, cm));
    EXPECT_FALSE(ConvertImageColorManaged(narrow.get(), narrow.get(), nullptr));
    // Only the overlap at the top-left.
    auto small = Picture(33);
    auto big = ZTVOffscreen::Create();
    big->InitKind(700, 200, 1, 65);
    ASSERT_TRUE(ConvertImageColorManaged(big.get(), small.get(), cm));
    // The 520 by 300 and 700 by 200 pictures share 520 by 200 pixels, so row 199 is the last one
    // converted.
    EXPECT_NE(Get(*big, 10, 199).a, 0);
    EXPECT_FALSE(big->IsBlockAllocatedAt(600, 10));
    // Column 520 is past the source's width and falls in the third block column, which stays
    // without data and reads as zero.
    const Px outside = Get(*big, 520, 10);
    EXPECT_EQ(outside.a, 0);
    EXPECT_FALSE(ApplyColorTranslation(nullptr, std::make_shared<ZTColorTranslation>(), SRect{0, 0, 1, 1}));
    EXPECT_FALSE(ApplyColorTranslation(big.get(), nullptr, SRect{0, 0, 1, 1}));
}

TEST_F(ColorManagedPixels, DisplayTranslationChangesTransparentPixelsButNotEmptyBlocks) {
    auto image = Picture(33);
    auto original = Picture(33);
    // Document colours in sRGB shown on a wide-gamut screen.
    m_display.Set(testkit::ProfilePath("AdobeRGB1998.icc"));
    // The document's own pair is sRGB to sRGB, so the change of colour comes from the display
    // stage.
    auto doc = Make("sRGB.icc", "sRGB.icc");
    auto translation = std::make_shared<ZTColorTranslation>();
    translation->SetModuleKind(2);
    translation->SetSource(doc);
    // Works out the expected colours pixel by pixel, on its own object but with the same document
    // and kind.
    auto reference = std::make_shared<ZTColorTranslation>();
    reference->SetModuleKind(2);
    reference->SetSource(doc);
    ASSERT_TRUE(ApplyColorTranslation(image.get(), translation, image->GetBounds()));
    EXPECT_FALSE(image->IsBlockAllocatedAt(515, 5));
    int changed = 0;
    for (int32_t y = 0; y < 300; y += 3)
        for (int32_t x = 0; x < 512; x += 5) {
            const Px s = Get(*original, x, y), d = Get(*image, x, y);
            uint8_t r = s.c[2], g = s.c[1], b = s.c[0];
            // There is no exception for alpha 0 here, unlike the CMYK conversion, which zeroes
            // transparent pixels.
            ASSERT_TRUE(reference->Translate(r, g, b));
            ASSERT_EQ(d.c[2] * 65536 + d.c[1] * 256 + d.c[0], r * 65536 + g * 256 + b) << x << "," << y;
            ASSERT_EQ(d.a, s.a);
            changed += d.c[0] != s.c[0] || d.c[1] != s.c[1] || d.c[2] != s.c[2];
        }
    // Of 10300 pixels compared, more than 1000 must differ from the original; otherwise a
    // translation that passes colours through on both sides would satisfy the loop.
    EXPECT_GT(changed, 1000);
    // Transparent pixels are translated too.
    const Px inside = Get(*image, 120, 120), before = Get(*original, 120, 120);
    EXPECT_EQ(inside.a, 0);
    EXPECT_NE(std::memcmp(inside.c, before.c, 3), 0);
}

// A picture of two bytes a channel takes the translation of its one-byte twin, widened; a depth the
// translation cannot read is refused, not reported translated.
TEST_F(ColorManagedPixels, DisplayTranslationOfATwoBytePictureIsItsOneByteTwinsWidened) {
    m_display.Set(testkit::ProfilePath("AdobeRGB1998.icc"));
    auto translation = std::make_shared<ZTColorTranslation>();
    translation->SetModuleKind(2);
    translation->SetSource(Make("sRGB.icc", "sRGB.icc"));
    auto narrow = Picture(33);
    auto wide = ZTVOffscreen::Create();
    wide->InitKind(520, 300, 2, 33);
    // The copy is made before either picture is translated, so both start from the same colours.
    // It stops at column 512, where the data ends.
    ZTVOffscreen::CopyRect(wide.get(), 0, 0, 512, 300, narrow.get(), 0, 0, 0);
    ASSERT_TRUE(ApplyColorTranslation(narrow.get(), translation, narrow->GetBounds()));
    ASSERT_TRUE(ApplyColorTranslation(wide.get(), translation, wide->GetBounds()));
    ZTVOffscreenAccessor n(narrow.get()), w(wide.get());
    // The accessors must hold their locks before pixel addresses are asked for.
    ASSERT_EQ(n.LockAll(0), 1);
    ASSERT_EQ(w.LockAll(0), 1);
    int32_t wrong = 0;
    for (int32_t y = 0; y < 300; y += 3)
        for (int32_t x = 0; x < 512; x += 5) {
            // PixelAddress also sets the position that ColorAddress reads below, so it has to be
            // called on both accessors first. Pixels without data are passed over.
            if (!n.PixelAddress(x, y) || !w.PixelAddress(x, y)) continue;
            for (int32_t k = 0; k < 3; ++k)
                wrong += reinterpret_cast<const uint16_t*>(w.ColorAddress())[k] != n.ColorAddress()[k] * 257u;
        }
    EXPECT_EQ(wrong, 0);
    auto deep = ZTVOffscreen::Create();
    // Four bytes a channel is a depth the translation does not read, so the call must return
    // false.
    deep->InitKind(8, 8, 4, 33);
    EXPECT_FALSE(ApplyColorTranslation(deep.get(), translation, deep->GetBounds()));
}

TEST_F(ColorTranslationTest, ChainsFollowTheSourceAndTheProof) {
    auto doc = std::make_shared<ZTColorManagement>();
    doc->SetFirstProfile(Profile("AdobeRGB1998.icc"));
    doc->SetSecondProfile(Profile("ps_cmyk.icc"));
    ZTColorTranslation t;
    t.SetModuleKind(2);
    t.SetSource(doc);
    ASSERT_TRUE(t.Prepare());
    ASSERT_TRUE(t.GetDocumentToProof());
    // No proof is set yet, so the first stage comes from the document's own RGB and CMYK pair, and
    // the second continues from that CMYK profile to the display.
    EXPECT_TRUE(t.GetDocumentToProof()->IsRGBCMYKPair());
    ASSERT_TRUE(t.GetProofToDisplay());
    ZTString path;
    t.GetProofToDisplay()->GetFirstProfile(path);
    EXPECT_EQ(Name(path), "ps_cmyk.icc");
    t.GetProofToDisplay()->GetSecondProfile(path);
    EXPECT_EQ(Name(path), "sRGB.icc");
    uint8_t r = 200, g = 30, b = 90;
    EXPECT_TRUE(t.Translate(r, g, b));
    uint8_t c[4];
    // Repeats the chain by hand to check Translate: RGB to four ink bytes, then those bytes to the
    // display. Going through 8-bit inks matters, since keeping more precision between the stages
    // could give other final values.
    t.GetDocumentToProof()->TranslateRGBToCMYK8Direct(c[0], c[1], c[2], c[3], 200, 30, 90);
    ZTChannel in[4], out[4];
    for (int i = 0; i < 4; ++i) in[i].Set8(c[i]);
    ASSERT_TRUE(t.GetProofToDisplay()->TranslateForward(out, in));
    EXPECT_EQ(r * 65536 + g * 256 + b, int(out[0].Get8() * 65536 + out[1].Get8() * 256 + out[2].Get8()));
    // An RGB proof profile: no CMYK stage, colours taken in the proof profile.
    t.SetProof(Profile("AdobeRGB1998.icc"), 1);
    ASSERT_TRUE(t.Prepare());
    // The proof replaces the document's CMYK profile as the start of the display stage, so with an
    // RGB proof one stage is enough.
    EXPECT_FALSE(t.GetDocumentToProof());
    ASSERT_TRUE(t.GetProofToDisplay());
    t.GetProofToDisplay()->GetFirstProfile(path);
    EXPECT_EQ(Name(path), "AdobeRGB1998.icc");
}

TEST_F(ColorTranslationTest, PassThroughWithoutADocumentProfile) {
    ZTColorTranslation none;
    uint8_t r = 1, g = 2, b = 3;
    // Translate is called without Prepare, so it has to prepare by itself; the state is asked for
    // afterwards. Having nothing to translate counts as success and leaves the colour alone.
    EXPECT_TRUE(none.Translate(r, g, b));
    EXPECT_TRUE(none.IsPassThrough());
    EXPECT_EQ(r * 65536 + g * 256 + b, 0x010203);
    ZTColorTranslation missing;
    missing.SetProof(Profile("gone.icc"), 1);
    EXPECT_TRUE(missing.Translate(r, g, b));
    EXPECT_TRUE(missing.IsPassThrough());
    // No display profile and no RGB profile installed: nothing can be prepared.
    testkit::RemoveProfile("sRGB.icc");
    testkit::RemoveProfile("AdobeRGB1998.icc");
    ZTColorTranslation nothing;
    nothing.SetProof(Profile("ps_cmyk.icc"), 1);
    // Here failure is reported, in contrast to the pass-through above: a proof is requested but
    // there is no RGB profile to work with.
    EXPECT_FALSE(nothing.Translate(r, g, b));
    EXPECT_FALSE(nothing.IsPrepared());
}

TEST_F(ColorTranslationTest, ReprepareOnlyOnChangeAndRecomputeAfterNewTones) {
    auto doc = std::make_shared<ZTColorManagement>();
    doc->SetFirstProfile(Profile("sRGB.icc"));
    doc->SetSecondProfile(Profile("default_cmyk.icc"));
    ZTColorTranslation t;
    t.SetModuleKind(2);
    t.SetSource(doc);
    t.SetProof(Profile("ps_cmyk.icc"), 1);
    ASSERT_TRUE(t.Prepare());
    // Kept to tell by identity whether a later SetProof rebuilt the stage or left it.
    const auto chain = t.GetDocumentToProof();
    t.SetProof(Z(w32c::Widen(U8(Profile("PS_CMYK.ICC")))), 1);
    // A path that differs only in case names the same profile, so the stage must be the same
    // object as before.
    EXPECT_TRUE(t.IsPrepared());
    EXPECT_EQ(t.GetDocumentToProof(), chain);
    t.SetProof(Profile("ps_cmyk.icc"), 3);
    // SetProof prepares again by itself after a change of intent: no Prepare call comes between,
    // yet the new stage is ready.
    EXPECT_TRUE(t.IsPrepared());
    EXPECT_NE(t.GetDocumentToProof(), chain);
    EXPECT_EQ(t.GetDocumentToProof()->GetRenderingIntent(), 3);
    uint8_t r = 100, g = 150, b = 200;
    ASSERT_TRUE(t.Translate(r, g, b));
    SToneCurves curves;
    SToneLevels levels;
    // Curves and levels are brought to their defaults first, so that the one entry replaced below
    // is the only departure from them.
    ResetToneCurves(curves);
    ResetToneLevels(levels);
    const uint16_t darker[5] = {0, 20000, 65535, 0, 65535};
    std::memcpy(levels.entries[0], darker, sizeof darker);
    int on = 1;
    // Tones are switched on by a pointer to a non-zero flag; passing null further down switches
    // them off.
    t.SetProofTones(&on, curves, levels);
    uint8_t r2 = 100, g2 = 150, b2 = 200;
    // The same colour as before is used on purpose: a result remembered from the first call would
    // come back unchanged and fail the comparison.
    ASSERT_TRUE(t.Translate(r2, g2, b2));
    EXPECT_NE(r * 65536 + g * 256 + b, r2 * 65536 + g2 * 256 + b2);
    t.SetProofTones(nullptr, curves, levels);
    uint8_t r3 = 100, g3 = 150, b3 = 200;
    ASSERT_TRUE(t.Translate(r3, g3, b3));
    // Without the tones the first result must return exactly, so results made with them may not
    // linger either.
    EXPECT_EQ(r * 65536 + g * 256 + b, r3 * 65536 + g3 * 256 + b3);
}
