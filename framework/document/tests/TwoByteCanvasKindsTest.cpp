// Kinds drawn from the composite beneath them, on a canvas of two bytes a channel as on one of one byte:
// every adjustment kind (with an adjustment layer of either depth on the two-byte canvas), the layers that cut
// or keep what lies below them, masks of one bit and the display's colour translation. The views of one tree
// agree within 2, and so do the exports of the adjustments written as PNG files and read back by Pillow.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/app/ZTModuleInfo.h"
#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/parameters/ZTFilterLayerUtility.h"
#include "framework/document/parameters/ZTMaskLayerDraw.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/render/SImageExportSettings.h"
#include "framework/document/render/ZTCanvasImageExporter.h"
#include "framework/document/render/ZTFilterLayerInfo.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/document/tests/LayerKindTestKit.h"
#include "framework/document/tests/RenderTestKit.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/graphics/ZTImageFile.h"
#include "framework/graphics/color/ZTColorManagement.h"
#include "framework/raster/ZTVOffscreen.h"
#include "testkit/ColorProfiles.h"
#include "testkit/IccTemporaryFolder.h"
#include "testkit/ImagePlanes.h"
#include "testkit/PythonOracle.h"
#include "win32compat/kernel/Paths.h"

using namespace projecttest;

namespace {

constexpr int32_t kW = 200, kH = 120;

class TwoByteCanvasKindsTest : public LayerKindFileTest {
protected:
    TwoByteCanvasKindsTest() : LayerKindFileTest("kinds.clip", kW, kH) {}
    void RegisterKinds() override {
        RegisterCommonParameterFactory(0);
        RegisterFilterLayerUtility(0);
    }
    // An opaque base of the canvas's depth.
    std::shared_ptr<ZTCanvas> BaseCanvas(int32_t bytes) {
        auto made = NewCanvas(*project, kW, kH, bytes);
        AddLayer(made, bytes, 7, true);
        return made;
    }
    static std::shared_ptr<ZTLayer> AddLayer(const std::shared_ptr<ZTCanvas>& into, int32_t bytes, uint32_t seed,
                                             bool opaque) {
        auto layer = ZTLayer::CreateWithColorType(into, kW, kH, SLayerColorType{}, bytes, kW, kH);
        EXPECT_TRUE(into->GetLayerManager()->GetRoot()->AppendChild(layer));
        rendertest::Paint(*layer->GetRenderOffscreen(), [&](int32_t x, int32_t y, int32_t c) {
            if (c == 0 && !opaque) return uint32_t((x / 30 + y / 20 + seed) % 4) * 85u;
            return rendertest::PatternValue(seed, x / 2, y / 3, c, opaque);
        });
        return layer;
    }
    // A mask of the layer's depth over the left part, a ramp.
    static void MaskLeft(const std::shared_ptr<ZTLayer>& layer, int32_t bytes) {
        auto mask = ZTVOffscreen::CreateElement(layer);
        mask->InitAlpha(kW / 2, kH, bytes);
        rendertest::Paint(*mask, [](int32_t x, int32_t y, int32_t) { return uint32_t(std::min(255, x * 2 + y % 7)); });
        layer->SetMaskOffscreen(mask, true);
        layer->SetMasking(true);
    }
    static void Refresh(const std::shared_ptr<ZTCanvas>& of) {
        auto top = of->GetLayerManager()->GetRoot();
        top->UpdateMipmapsToQuarter(SRect{0, 0, kW, kH}, false);
        top->GetRenderMipmap()->InvalidateLevels(false);
    }
    // The canvas exported whole and written as a PNG file of the export's depth; its path.
    static std::string ExportPng(const std::shared_ptr<ZTCanvas>& of, const std::string& name) {
        SImageExportSettings s;
        InitImageExportSettings(s, of, 0);
        s.renderFlags = 1;
        ZTCanvasImageExporter exporter(of, of, &s, 0, ZTRGBColor(), ZTString());
        const auto image = exporter.Run(nullptr, nullptr);
        EXPECT_TRUE(image) << name;
        const std::string path = testkit::CurrentPrefix() + "/" + name + ".png";
        if (image) {
            EXPECT_TRUE(WriteImageFile(ZTString(std::u16string_view(w32c::ToWindowsPath(path))), image, 33,
                                       image->GetChannelDepth(), 72.0, false))
                << name;
        }
        return path;
    }
    static int32_t Worst(const testkit::Plane& a, const testkit::Plane& b) {
        int32_t w = 0;
        for (size_t i = 0; i < a.bytes.size() && i < b.bytes.size(); ++i)
            w = std::max(w, std::abs(int32_t(a.bytes[i]) - b.bytes[i]));
        return a.bytes.size() == b.bytes.size() ? w : 256;
    }
};

void SetUpKind(const std::shared_ptr<ZTLayer>& layer, int32_t kind) {
    if (kind == 1) SetLayerAdjustmentSettings(layer, SAdjustmentBrightnessAndContrast{20, 30});
    if (kind == 2) {
        SAdjustmentLevels levels{};
        GetFilterLayerInfo(layer)->GetSettings(levels);
        levels.entries[0][0] = uint16_t(levels.entries[0][2] / 4);
        SetLayerAdjustmentSettings(layer, levels);
    }
    if (kind == 4) SetLayerAdjustmentSettings(layer, SAdjustmentHSV{40, 20, -10});
    if (kind == 5) {
        SAdjustmentColorBalance balance;
        balance.midtones[0] = 40;
        balance.midtones[2] = -30;
        SetLayerAdjustmentSettings(layer, balance);
    }
    if (kind == 7) SetLayerAdjustmentSettings(layer, SAdjustmentPosterize{4});
}

} // namespace

// Base, an adjustment of each kind at opacity 160 through a mask over the left half, a half-covered layer
// above it; at one byte, and at two bytes with the adjustment layer at two and at one byte.
TEST_F(TwoByteCanvasKindsTest, EveryAdjustmentKindDrawsAtTwoBytesAsAtOne) {
    std::vector<std::string> lines;
    const testkit::Plane plain = rendertest::DrawCanvas(BaseCanvas(1));
    for (int32_t kind = 1; kind <= 12; ++kind) {
        testkit::Plane views[3];
        std::string files[2];
        const struct {
            int32_t canvasBytes, layerBytes;
        } depths[3] = {{1, 1}, {2, 2}, {2, 1}};
        for (int32_t d = 0; d < 3; ++d) {
            auto tree = BaseCanvas(depths[d].canvasBytes);
            auto adjustment = NewFilterLayer(tree, 33, depths[d].layerBytes, kind);
            ASSERT_TRUE(adjustment) << kind;
            ASSERT_TRUE(tree->GetLayerManager()->GetRoot()->AppendChild(adjustment));
            SetUpKind(adjustment, kind);
            adjustment->SetOpacity(160);
            MaskLeft(adjustment, depths[d].layerBytes);
            AddLayer(tree, depths[d].canvasBytes, 11, false);
            Refresh(tree);
            bool drawn = false;
            views[d] = rendertest::DrawCanvas(tree, &drawn);
            EXPECT_TRUE(drawn);
            if (d < 2) files[d] = ExportPng(tree, "kind" + std::to_string(kind) + "-" + std::to_string(d));
        }
        SCOPED_TRACE("kind " + std::to_string(kind));
        EXPECT_LE(Worst(views[0], views[1]), 2) << "two-byte adjustment layer";
        EXPECT_LE(Worst(views[0], views[2]), 2) << "one-byte adjustment layer on a two-byte canvas";
        if (kind != 3) {
            EXPECT_GT(Worst(views[0], plain), 8) << "the adjustment changes the view";
        }
        lines.push_back(files[0] + " " + files[1]);
    }
    const auto answers = testkit::RunPython(
        "import sys\nimport numpy as np\nfrom PIL import Image\n"
        "for line in sys.stdin:\n"
        "    a, b = line.split()\n"
        "    pa, pb = Image.open(a), Image.open(b)\n"
        "    if pa.size != pb.size:\n"
        "        print('sizes differ'); continue\n"
        "    d = np.abs(np.asarray(pa.convert('RGBA')).astype(int) -\n"
        "               np.asarray(pb.convert('RGBA')).astype(int)).max()\n"
        "    print('within 2' if d <= 2 else 'differs by %d' % d)\n",
        lines);
    ASSERT_EQ(answers.size(), lines.size());
    for (size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(answers[i], "within 2") << "export of kind " << i + 1;
}

// Layers that cut or keep what lies below them (with and without a mask of their own, of the canvas's depth
// or of one bit), and a plain layer through a one-bit mask, over a base and a half-covered layer: the
// one- and two-byte views agree within 2.
TEST_F(TwoByteCanvasKindsTest, MaskLayersAndOneBitMasksDrawAtTwoBytesAsAtOne) {
    enum Mask { kNoMask, kDepthMask, kOneBitMask };
    const auto maskOf = [](const std::shared_ptr<ZTLayer>& layer, Mask kind, int32_t bytes) {
        if (kind == kNoMask) return;
        auto mask = ZTVOffscreen::CreateElement(layer);
        if (kind == kOneBitMask) mask->InitAlpha1Bit(kW - 20, kH - 10);
        else mask->InitAlpha(kW - 20, kH - 10, bytes);
        rendertest::Paint(*mask, [kind](int32_t x, int32_t y, int32_t) {
            if (kind == kOneBitMask) return (x / 9 + y / 5) % 3 ? 255u : 0u;
            return uint32_t((x + 3 * y) % 256);
        });
        layer->SetMaskOffscreen(mask, true);
        layer->SetMaskOffscreenOffset(13, 7);
        layer->SetMasking(true);
    };
    const testkit::Plane plain = rendertest::DrawCanvas(BaseCanvas(1));
    struct Case {
        int32_t type;  // 0 a plain layer, 10 cut below, 11 keep below
        Mask mask;
        bool oneBitLayer;
    } cases[] = {{0, kOneBitMask, false}, {0, kNoMask, true}, {0, kOneBitMask, true}, {10, kNoMask, false},
                 {10, kDepthMask, false}, {10, kOneBitMask, false}, {11, kNoMask, false}, {11, kDepthMask, false},
                 {11, kOneBitMask, false}};
    for (const Case& c : cases) {
        testkit::Plane views[2];
        for (int32_t bytes : {1, 2}) {
            auto tree = BaseCanvas(bytes);
            AddLayer(tree, bytes, 5, false);
            std::shared_ptr<ZTLayer> layer;
            if (c.oneBitLayer) {
                layer = ZTLayer::CreateWithColorType(tree, kW, kH, SLayerColorType{2, 1, 1}, bytes, kW, kH);
                EXPECT_TRUE(layer->GetRenderOffscreen()->IsOneBitPerChannel());
                EXPECT_TRUE(tree->GetLayerManager()->GetRoot()->AppendChild(layer));
                rendertest::Paint(*layer->GetRenderOffscreen(), [](int32_t x, int32_t y, int32_t) {
                    return (x / 7 + y / 11) % 2 ? 255u : 0u;
                });
            } else {
                layer = AddLayer(tree, bytes, 11, false);
            }
            if (c.type != 0)
                SetLayerSpecialRender(layer, c.type == 10 ? &CutBelowSpecialRender : &KeepBelowSpecialRender, c.type);
            layer->SetOpacity(200);
            maskOf(layer, c.mask, bytes);
            Refresh(tree);
            views[bytes - 1] = rendertest::DrawCanvas(tree);
        }
        SCOPED_TRACE("type " + std::to_string(c.type) + " mask " + std::to_string(c.mask) +
                     (c.oneBitLayer ? " one-bit layer" : ""));
        EXPECT_LE(Worst(views[0], views[1]), 2);
        EXPECT_GT(Worst(views[0], plain), 8) << "the layer changes the view";
    }
}

namespace {

int32_t English() { return 3; }

// The framework's resources and an ICC folder, for canvases whose colours are translated for the display.
class TwoByteColorTranslationTest : public TwoByteCanvasKindsTest {
protected:
    void SetUp() override {
        TwoByteCanvasKindsTest::SetUp();
        SetResourceLanguage(&English);
        InstallResourceServices();
        ZTResourceManager::Create();
        testkit::ColorFolder();
        testkit::RegisterIccTemporaryFolder();
    }
    void TearDown() override {
        DestroyResourceManager();
        SetResourceLanguage(nullptr);
        TwoByteCanvasKindsTest::TearDown();
    }
    testkit::ScopedDisplayProfile display{std::u16string(testkit::ProfilePath("AdobeRGB1998.icc"))};
};

} // namespace

// Colours in sRGB shown on a wide-gamut display: the translated views of one tree at one and two bytes a
// channel agree within 2.
TEST_F(TwoByteColorTranslationTest, TheDisplayTranslationActsOnTwoByteCanvases) {
    testkit::Plane views[2], untranslated;
    for (int32_t bytes : {1, 2}) {
        auto tree = BaseCanvas(bytes);
        AddLayer(tree, bytes, 11, false);
        auto cm = std::make_shared<ZTColorManagement>();
        cm->SetModuleKind(2);
        cm->SetRenderingIntent(1);
        cm->SetFirstProfile(ZTString(std::u16string_view(testkit::ProfilePath("sRGB.icc"))));
        cm->SetSecondProfile(ZTString(std::u16string_view(testkit::ProfilePath("sRGB.icc"))));
        tree->SetColorManagement(cm, false);
        Refresh(tree);
        ZTRender render;
        render.SetShowBackground(0);
        render.SetColorTranslationEnabled(1);
        render.SetCanvas(tree);
        render.SetViewTransform(100, 0, 0, 0);
        views[bytes - 1] = rendertest::DrawView(render);
        if (bytes == 1) untranslated = rendertest::DrawCanvas(tree);
    }
    EXPECT_LE(Worst(views[0], views[1]), 2);
    EXPECT_GT(Worst(views[0], untranslated), 8) << "the translation changes the view";
}

// An adjustment layer whose image holds no colour (grey, or alpha only, as a stored file may say) cannot
// hold what the adjustment makes: it is refused and draws nothing, at either depth of canvas and layer,
// instead of its reset white or its kernels' colours written over grey samples.
TEST_F(TwoByteCanvasKindsTest, AnAdjustmentWhoseImageHoldsNoColourDrawsNothing) {
    const testkit::Plane plain = rendertest::DrawCanvas(BaseCanvas(1));
    const struct {
        int32_t canvasBytes, layerBytes;
    } depths[4] = {{1, 1}, {2, 2}, {2, 1}, {1, 2}};
    for (int32_t layout : {17, 1})
        for (int32_t kind : {2, 6, 11})
            for (const auto& d : depths) {
                auto tree = BaseCanvas(d.canvasBytes);
                auto adjustment = NewFilterLayer(tree, layout, d.layerBytes, kind);
                ASSERT_TRUE(adjustment);
                ASSERT_TRUE(tree->GetLayerManager()->GetRoot()->AppendChild(adjustment));
                SetUpKind(adjustment, kind);
                Refresh(tree);
                bool drawn = false;
                const auto view = rendertest::DrawCanvas(tree, &drawn);
                EXPECT_TRUE(drawn);
                EXPECT_LE(Worst(view, plain), 2) << "layout " << layout << " kind " << kind << " canvas "
                                                 << d.canvasBytes << " layer " << d.layerBytes;
            }
}
