// The settings of an image export: the defaults with and without a canvas, the colour mode from the
// layers' images, the format identifiers, length equality at a resolution and the output image.
#include <gtest/gtest.h>

#include "framework/document/render/SImageExportSettings.h"
#include "framework/document/tests/ProjectTestKit.h"
#include "framework/document/tests/RenderTestKit.h"

using namespace projecttest;

namespace {

class ImageExportSettingsTest : public ProjectTest {};

std::string Narrow(const ZTString& s) { return std::string(s.GetView().begin(), s.GetView().end()); }

} // namespace

TEST_F(ImageExportSettingsTest, DefaultsAndTheColourModeOfTheLayers) {
    SImageExportSettings none;
    none.area = 3;
    InitImageExportSettings(none, nullptr, 1);
    EXPECT_EQ(none.optionFlags, 0u);
    EXPECT_EQ(none.area, 0);
    EXPECT_EQ(none.splitSpread, 0u);
    EXPECT_EQ(none.reserved4, 1);
    EXPECT_EQ(none.reserved5, 1);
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
    AddRaster(canvas, root, "C", 10, 10);
    InitImageExportSettings(s, canvas, 0);
    EXPECT_EQ(s.colorMode, SImageExportSettings::kColor);
    auto cmyk = ZTLayer::CreateWithColorType(canvas, 10, 10, SLayerColorType{}, 1, 1000, 800);
    auto image = ZTVOffscreen::CreateElement(cmyk);
    image->InitKind(10, 10, 1, 65);
    cmyk->SetRenderOffscreen(image, true);
    root->AppendChild(cmyk);
    InitImageExportSettings(s, canvas, 0);
    EXPECT_EQ(s.colorMode, SImageExportSettings::kCmyk);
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
    for (const auto& f : formats) EXPECT_EQ(Narrow(FormatIdentifierOf(ZTString(f.name))), f.want) << f.name;
    struct Lengths {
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
    for (const auto& l : lengths) EXPECT_EQ(LengthsEqualAt(l.a, l.b, l.dpi), l.equal) << l.a.value << " " << l.b.value;
    // Output sizes round half away from zero.
    EXPECT_EQ(RoundToNearest(99.5), 100);
    EXPECT_EQ(RoundToNearest(99.49999998), 99);
    auto opaque = CreateExportImage(300, 20, true);
    EXPECT_EQ(opaque->GetChannelOrder(), 33);
    EXPECT_EQ(opaque->GetWidth(), 300);
    const auto p = rendertest::ReadPixel(*opaque, 299, 19);
    EXPECT_EQ(p.alpha, 255u);
    EXPECT_EQ(p.c[1], 255u);
    EXPECT_EQ(rendertest::ReadPixel(*CreateExportImage(4, 4, false), 1, 1).alpha, 0u);
}
