// The settings of an image export: the defaults with and without a canvas, the colour mode from the
// layers' images, the format identifiers, length equality at a resolution and the output image.
#include <gtest/gtest.h>

#include "framework/app/ZTIdentifier.h"
#include "framework/document/render/SImageExportSettings.h"
#include "framework/document/render/ZTFilterLayerInfo.h"
#include "framework/document/tests/ProjectTestKit.h"
#include "framework/document/tests/RenderTestKit.h"

using namespace projecttest;

namespace {

// Checks how export settings are filled from a canvas, how format names and lengths are
// interpreted, and how a rendered image is turned into an export colour mode. The fixture extends
// the project fixture with the identifier registry for the length of each test. The first two
// tests compare results directly with known values. The last one writes the source image and its
// conversions out as planes, and a numpy script works out the luminance independently and judges
// them.
class ImageExportSettingsTest : public ProjectTest {
protected:
    // The adjustment records find their settings under a registered identifier.
    void SetUp() override {
        ProjectTest::SetUp();
        // An instance that already exists is kept, while TearDown destroys the registry either
        // way.
        if (!ZTIdentifierRegistry::GetInstance()) ZTIdentifierRegistry::Create();
    }
    void TearDown() override {
        // The registry goes first, the reverse of the order in which SetUp built things.
        ZTIdentifierRegistry::Destroy();
        ProjectTest::TearDown();
    }
};

// Converts unit by unit to char, so it is faithful only for text whose units fit a char, as the
// ASCII identifiers here do.
std::string Narrow(const ZTString& s) { return std::string(s.GetView().begin(), s.GetView().end()); }

} // namespace

TEST_F(ImageExportSettingsTest, DefaultsAndTheColourModeOfTheLayers) {
    SImageExportSettings none;
    // A value other than the expected 0, so the check proves that the call writes the field.
    none.area = 3;
    // The third argument is 1 here as well, yet splitSpread comes out as 0; the same argument with
    // a canvas gives 1 below.
    InitImageExportSettings(none, nullptr, 1);
    EXPECT_EQ(none.optionFlags, 0u);
    EXPECT_EQ(none.area, 0);
    EXPECT_EQ(none.splitSpread, 0u);
    EXPECT_EQ(none.layerEffects, 1);
    EXPECT_EQ(none.showCurrentLayer, 1);
    Project project;
    auto canvas = NewCanvas(project, 1000, 800);
    auto root = canvas->GetLayerManager()->GetRoot();
    auto grey = ZTLayer::CreateWithColorType(canvas, 10, 10, SLayerColorType{1, 1, 1}, 1, 1000, 800);
    root->AppendChild(grey);
    SImageExportSettings s;
    InitImageExportSettings(s, canvas, 1);
    EXPECT_EQ(s.optionFlags, 0xFFFFu);
    EXPECT_EQ(s.splitSpread, 1u);
    EXPECT_EQ(s.width.value, 1000.0);
    EXPECT_EQ(s.height.value, 800.0);
    EXPECT_EQ(s.resolution, 72.0);
    EXPECT_EQ(s.scale, 1.0);
    // The root's own image does not count: grey layers alone make grey output.
    EXPECT_EQ(s.colorMode, SImageExportSettings::kGrey);
    // One colour layer beside the grey one is enough to change the mode.
    AddRaster(canvas, root, "C", 10, 10);
    InitImageExportSettings(s, canvas, 0);
    EXPECT_EQ(s.colorMode, SImageExportSettings::kColor);
    auto cmyk = ZTLayer::CreateWithColorType(canvas, 10, 10, SLayerColorType{}, 1, 1000, 800);
    auto image = ZTVOffscreen::CreateElement(cmyk);
    image->InitKind(10, 10, 1, 65);
    // The layer has a default colour type; the image put in here is what makes the export CMYK.
    cmyk->SetRenderOffscreen(image, true);
    // The grey and colour layers are still in the tree, so CMYK wins over both.
    root->AppendChild(cmyk);
    InitImageExportSettings(s, canvas, 0);
    EXPECT_EQ(s.colorMode, SImageExportSettings::kCmyk);
    // With no layers to look at the answer is colour, not grey, and it replaces the kCmyk left in
    // s.
    auto empty = NewCanvas(project, 10, 10);
    InitImageExportSettings(s, empty, 0);
    EXPECT_EQ(s.colorMode, SImageExportSettings::kColor);
}

TEST_F(ImageExportSettingsTest, FormatIdentifiersLengthsAndTheOutputImage) {
    struct Format {
        const char* name;
        const char* want;
    } formats[] = {{"tiff", "CD9B799B-4BEE-4063-A9DE-3AB63ECCAF71"}, {"TIFF", "CD9B799B-4BEE-4063-A9DE-3AB63ECCAF71"},
                   {"Tif", "CD9B799B-4BEE-4063-A9DE-3AB63ECCAF71"},  {"dib", "56E91E63-0B6E-4367-B799-E21514EFB1BF"},
                   {"JPEG", "B386C7E5-C44F-4303-B57F-80F556B56A8F"}, {"png", "4B038DEC-1BC2-405B-8BF9-B4E8E643B529"},
                   {"tga", "866A6983-216B-42F4-904C-80BB270AB12F"},  {"print", "ECC5EEA0-915A-47BB-9D8B-0F4D44847FFF"},
                   {"gif", ""},                                      {"pngx", ""},
                   {"", ""}};
    // Case is ignored and "tif" equals "tiff", but the whole name must match: "pngx" gives an
    // empty identifier although it starts with "png".
    for (const auto& f : formats) EXPECT_EQ(Narrow(FormatIdentifierOf(ZTString(f.name))), f.want) << f.name;
    struct Lengths {
        // Each length is a value and a unit code. In the rows below 0 behaves as pixels, 3 as
        // inches and 1 as centimetres.
        SLength a, b;
        double dpi;
        bool equal;
    } lengths[] = {
        {{10.0, 0}, {10.000000005, 0}, 72, true},
        {{10.0, 0}, {10.1, 0}, 72, false},
        {{1.0, 3}, {72.0, 0}, 72, true},  // an inch at 72 dpi
        {{1.0, 3}, {73.0, 0}, 72, false},
        {{2.54, 1}, {72.4, 0}, 72, true},  // both 72 pixels once rounded
    };
    // Rounding to pixels applies across units only: 2.54 cm and 72.4 pixels both give 72, while
    // 10.0 and 10.1 pixels differ although both would round to 10.
    for (const auto& l : lengths) EXPECT_EQ(LengthsEqualAt(l.a, l.b, l.dpi), l.equal) << l.a.value << " " << l.b.value;
    // Output sizes round half away from zero.
    EXPECT_EQ(RoundToNearest(99.5), 100);
    // Just under the half must stay down, so no tolerance may be added before rounding.
    EXPECT_EQ(RoundToNearest(99.49999998), 99);
    auto opaque = CreateExportImage(300, 20, true);
    EXPECT_EQ(opaque->GetChannelOrder(), 33);
    EXPECT_EQ(opaque->GetWidth(), 300);
    // The last pixel of the image, so a fill that stops short of the far corner is noticed.
    const auto p = rendertest::ReadPixel(*opaque, 299, 19);
    EXPECT_EQ(p.alpha, 255u);
    EXPECT_EQ(p.c[1], 255u);
    EXPECT_EQ(rendertest::ReadPixel(*CreateExportImage(4, 4, false), 1, 1).alpha, 0u);
}

namespace {

// Returns false without touching the output block, so the converter has to supply the source
// pixels itself.
bool RefuseEveryBlock(ZTFilterLayerInfo&, ZTVOffscreenAccessor&, const SRect&, ZTVOffscreenAccessor&) { return false; }

} // namespace

TEST_F(ImageExportSettingsTest, ColourModesAgainstNumpyOnTheRenderedImage) {
    auto image = rendertest::MakeImage(300, 40, 1, 33);
    rendertest::Paint(*image, [](int32_t x, int32_t y, int32_t c) { return rendertest::PatternValue(5, x, y, c, true); });
    testkit::WritePlane("rgb", rendertest::PlaneOf(*image, image->GetBounds()));
    SImageExportSettings s;
    s.colorMode = SImageExportSettings::kMonochrome;
    s.extraScale = 1.0;
    auto mono = ConvertExportColorMode(image, s, nullptr, nullptr);
    testkit::WritePlane("mono", rendertest::PlaneOf(*mono, mono->GetBounds()));
    s.extraScale = 0.5;  // neither 0 nor 1: grey, not thresholded
    auto scaled = ConvertExportColorMode(image, s, nullptr, nullptr);
    testkit::WritePlane("scaled", rendertest::PlaneOf(*scaled, scaled->GetBounds()));
    s.colorMode = SImageExportSettings::kGrey;
    s.extraScale = 0;
    auto grey = ConvertExportColorMode(image, s, nullptr, nullptr);
    testkit::WritePlane("grey", rendertest::PlaneOf(*grey, grey->GetBounds()));
    // The script leaves luminances from 126 to 130 unjudged, as rounding may put them on either
    // side of the threshold. Pure red has 0.299 * 255 = 76.2 and must become 0; pure green has
    // 149.7 and must become 255. Grey may be off by 2. The loop prints grey before scaled, which
    // fixes the order of the answers.
    const auto answers = testkit::RunPythonWithPlanes(
        "import numpy as np\n"
        "a = load_plane('rgb').astype(float)\n"
        "lum = 0.299 * a[..., 0] + 0.587 * a[..., 1] + 0.114 * a[..., 2]\n"
        "m = load_plane('mono').astype(int)\n"
        "dark, light = lum < 126, lum > 130\n"
        "print('mono', int((m[..., :3][dark] != 0).sum()), int((m[..., :3][light] != 255).sum()),\n"
        "      int(((m[..., 0] != m[..., 1]) | (m[..., 1] != m[..., 2])).sum()))\n"
        "for name in ('grey', 'scaled'):\n"
        "    g = load_plane(name).astype(int)\n"
        "    print(name, int(np.abs(g[..., 0] - lum).max() <= 2), int(((g[..., 0] != g[..., 1]) | (g[..., 1] != g[..., 2])).sum()))\n");
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0], "mono 0 0 0");
    EXPECT_EQ(answers[1], "grey 1 0");
    EXPECT_EQ(answers[2], "scaled 1 0");
    // Seen failing first: a block the filter refused came back as the white scratch block.
    s.colorMode = SImageExportSettings::kColor;
    // The mode is kColor, so the filter is the one step that could alter pixels and the result
    // must equal the source byte for byte.
    s.colorFilter = CreateFilterLayerInfo(3);
    s.colorFilter->SetApplyFunction(&RefuseEveryBlock);
    auto kept = ConvertExportColorMode(image, s, nullptr, nullptr);
    EXPECT_TRUE(rendertest::PlaneOf(*kept, kept->GetBounds()).bytes == rendertest::PlaneOf(*image, image->GetBounds()).bytes);
    // Without this the refusing filter would also take part in the CMYK case.
    s.colorFilter.reset();
    // CMYK without a colour translation stays the colour image.
    s.colorMode = SImageExportSettings::kCmyk;
    auto unconverted = ConvertExportColorMode(image, s, nullptr, nullptr);
    ASSERT_TRUE(unconverted);
    EXPECT_EQ(unconverted->GetChannelOrder(), 33);
    // A null image gives a null result.
    EXPECT_FALSE(ConvertExportColorMode(nullptr, s, nullptr, nullptr));
}
