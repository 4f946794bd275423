// The compositor draws light-table layers beneath or over the layer they are anchored to and onion skins
// beneath their target, in the order, opacity, mode and colour the records give; compared with the same
// images composited one by one in that order.
#include <gtest/gtest.h>

#include "framework/document/canvas/ZTLayerManager.h"
#include "framework/document/render/ZTLayerIterator.h"
#include "framework/document/render/ZTLayerRender.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/document/render/ZTLightTableRenderInfo.h"
#include "framework/document/tests/ProjectTestKit.h"
#include "framework/document/tests/RenderTestKit.h"
#include "framework/raster/ZTBlockRender.h"
#include "framework/raster/ZTVOffscreen.h"

using namespace projecttest;

namespace {

constexpr int32_t kW = 40, kH = 8;

struct Step {
    std::shared_ptr<ZTLayer> layer;
    int32_t mode;
    int32_t opacity;
    std::optional<ZTRGBColor> color;
};

class LightTableCompositeTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        canvas = NewCanvas(project, kW, kH);
        other = NewCanvas(project, kW, kH);
        root = canvas->GetLayerManager()->GetRoot();
        // The tree: red B over the whole width, green T over its right half.
        bottom = Painted(root, "B", 0, kW, 200, 0, 0);
        top = Painted(root, "T", 20, kW, 0, 200, 0);
        // The light-table layer belongs to another canvas: blue over the middle.
        shown = Painted(other->GetLayerManager()->GetRoot(), "L", 10, 30, 0, 0, 200);
    }
    std::shared_ptr<ZTLayer> Painted(const std::shared_ptr<ZTLayer>& folder, const char* name, int32_t from, int32_t to,
                                     uint8_t r, uint8_t g, uint8_t b) {
        auto layer = AddRaster(canvas, folder, name, kW, kH);
        const ZTChannel full(uint8_t(255));
        ZTVOffscreen::FillRect(layer->GetRenderOffscreen().get(), SRect{from, 0, to, kH}, ZTRGBColor(r, g, b), &full);
        return layer;
    }
    static std::shared_ptr<ZTVOffscreen> Target() { return rendertest::MakeImage(kW, kH, 1, 33); }
    // The tree composited afresh into the root's cache at full size; a copy of the result.
    std::shared_ptr<ZTVOffscreen> Render(ZTLayerRender& render) {
        ZTLayerIterator it(root);
        std::shared_ptr<ZTLayer> layer;
        while (it.Next(layer))
            if (layer->IsFolder() && layer->GetRenderMipmap()) layer->GetRenderMipmap()->InvalidateLevels(false);
        ZTBlockRender blocks;
        render.Composite(root, nullptr, SRect{0, 0, kW, kH}, blocks, 100.0, nullptr, nullptr, 0, 0, 0);
        return ZTVOffscreen::Clone(root->GetRenderMipmap()->GetLevel(0));
    }
    // A folder with a cache of the canvas's size, as the document model makes them.
    std::shared_ptr<ZTLayer> AddCachedFolder(const char* name) {
        auto folder = ZTLayer::CreateWithOffscreen(canvas, kW, kH, 1, kW, kH);
        folder->SetName(S(name));
        EXPECT_TRUE(root->AppendChild(folder));
        return folder;
    }
    // The model: each step's render image composited in turn.
    static std::shared_ptr<ZTVOffscreen> Model(const std::vector<Step>& steps) {
        auto target = Target();
        for (const auto& s : steps) {
            const auto c = ZTVOffscreen::ColorValueOf(s.color.value_or(ZTRGBColor()));
            ZTVOffscreen::CompositeBlocks(target.get(), 0, 0, kW, kH, s.layer->GetRenderOffscreen().get(), 0, 0, s.mode,
                                          s.opacity, 0, s.color ? 1 : 0, c, 0, SVColorValue{});
        }
        return target;
    }
    static void ExpectSame(ZTVOffscreen& want, ZTVOffscreen& got) {
        for (int32_t x = 0; x < kW; ++x) {
            const auto a = rendertest::ReadPixel(want, x, 3), b = rendertest::ReadPixel(got, x, 3);
            EXPECT_TRUE(a.alpha == b.alpha && a.c[0] == b.c[0] && a.c[1] == b.c[1] && a.c[2] == b.c[2])
                << "x " << x << ": want " << a.c[0] << "," << a.c[1] << "," << a.c[2] << "/" << a.alpha << " got "
                << b.c[0] << "," << b.c[1] << "," << b.c[2] << "/" << b.alpha;
        }
    }

    Project project;
    std::shared_ptr<ZTCanvas> canvas, other;
    std::shared_ptr<ZTLayer> root, bottom, top, shown;
};

} // namespace

TEST_F(LightTableCompositeTest, LightTableLayersGoUnderOrOverTheirAnchor) {
    struct Case {
        const char* name;
        bool onCanvas;
        int32_t above;
        int32_t factor;
        std::vector<int32_t> order;  // 0 B, 1 T, 2 L
    } cases[] = {
        {"per layer, under T", false, 0, 255, {0, 2, 1}},
        {"per layer, over T", false, 5, 255, {0, 1, 2}},
        {"per canvas, under T", true, 0, 255, {0, 2, 1}},
        {"per canvas, over T at half strength", true, 1, 128, {0, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZTLayerRender render;
        render.lightTableOpacity = c.factor;
        if (c.onCanvas) {
            render.lightTableOnCanvas.entries.push_back({top, c.above, shown});
        } else {
            render.lightTableOnLayer.ownerLayer = top;
            render.lightTableOnLayer.above = c.above;
            render.lightTableOnLayer.layers.push_back(shown);
        }
        const std::shared_ptr<ZTLayer> layers[3] = {bottom, top, shown};
        std::vector<Step> steps;
        for (int32_t i : c.order) steps.push_back({layers[i], 0, i == 2 ? 256 * c.factor / 256 : 256, std::nullopt});
        auto got = Render(render);
        ExpectSame(*Model(steps), *got);
        // Where the three meet the side shows: green under, blue over (colour bytes blue, green, red).
        const auto p = rendertest::ReadPixel(*got, 25, 3);
        if (c.above) {
            EXPECT_GE(p.c[0], p.c[1]);
            EXPECT_GE(p.c[0], 100u);
        } else {
            EXPECT_EQ(200u, p.c[1]);
            EXPECT_EQ(0u, p.c[0]);
        }
    }
}

TEST_F(LightTableCompositeTest, HiddenGoneAndOwnAncestorLayersAreSkipped) {
    // Without records the tree alone.
    ZTLayerRender plain;
    const auto tree = Render(plain);
    ExpectSame(*Model({{bottom, 0, 256, {}}, {top, 0, 256, {}}}), *tree);
    ZTLayerRender render;
    render.lightTableOnLayer.ownerLayer = bottom;
    auto gone = ZTLayer::Create(other);
    render.lightTableOnLayer.layers = {gone, shown};
    gone.reset();
    shown->SetVisible(false);
    // The root folder anchored under its own child would draw itself inside itself.
    render.lightTableOnCanvas.entries.push_back({top, 0, root});
    ExpectSame(*tree, *Render(render));
    shown->SetVisible(true);
    shown->SetOpacity(128);
    ExpectSame(*Model({{shown, 0, 128 * 255 / 256, {}}, {bottom, 0, 256, {}}, {top, 0, 256, {}}}), *Render(render));
}

TEST_F(LightTableCompositeTest, OnionSkinsGoBeneathTheirTargetWithTheirTint) {
    auto skin = Painted(other->GetLayerManager()->GetRoot(), "S", 0, kW, 200, 0, 0);
    skin->SetOpacity(128);
    const ZTRGBColor blue(uint8_t(0), uint8_t(0), uint8_t(255));
    struct Case {
        const char* name;
        int32_t tint, tintMode, opacity;
        int32_t mode;  // expected composite mode
        bool colored;
    } cases[] = {
        {"own colours", 0, 1, 256, 0, false},
        {"tinted through the tint mode", 1, 1, 128, 37, true},
        {"own mode given the colour", 1, 0, 200, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZTLayerRender render;
        render.onionSkinTarget = top;
        ZTOnionSkinInfo info;
        info.layer = skin;
        info.opacity = c.opacity, info.tintEnabled = c.tint, info.tintMode = c.tintMode, info.color = blue;
        render.onionSkins.push_back(info);
        const std::optional<ZTRGBColor> color = c.colored ? std::optional<ZTRGBColor>(blue) : std::nullopt;
        ExpectSame(*Model({{bottom, 0, 256, {}}, {skin, c.mode, 128 * c.opacity / 256, color}, {top, 0, 256, {}}}),
                   *Render(render));
    }
    // A hidden skin, or one whose target is not in the tree, draws nothing.
    ZTLayerRender render;
    ZTOnionSkinInfo info;
    info.layer = skin;
    render.onionSkins.push_back(info);
    render.onionSkinTarget = shown;
    ExpectSame(*Model({{bottom, 0, 256, {}}, {top, 0, 256, {}}}), *Render(render));
    render.onionSkinTarget = top;
    skin->SetVisible(false);
    ExpectSame(*Model({{bottom, 0, 256, {}}, {top, 0, 256, {}}}), *Render(render));
}

TEST_F(LightTableCompositeTest, FoldersCompositeTheirChildrenWithTheirLightTables) {
    // A folder at half opacity holds a green layer; its light table goes beneath it, inside the folder.
    top->SetVisible(false);
    auto folder = AddCachedFolder("F");
    auto inner = Painted(folder, "U", 20, kW, 0, 200, 0);
    folder->SetOpacity(128);
    ZTLayerRender render;
    render.lightTableOnLayer.ownerLayer = inner;
    render.lightTableOnLayer.layers.push_back(shown);
    auto group = Model({{shown, 0, 255, {}}, {inner, 0, 256, {}}});
    auto want = Model({{bottom, 0, 256, {}}});
    ZTVOffscreen::Composite(want.get(), 0, 0, kW, kH, group.get(), 0, 0, 0, 128, 0);
    ExpectSame(*want, *Render(render));
    // Pass-through: the children go straight over what lies beneath, the result back at the opacity.
    folder->SetComposite(30);
    auto over = Model({{bottom, 0, 256, {}}, {shown, 0, 255, {}}, {inner, 0, 256, {}}});
    auto through = Model({{bottom, 0, 256, {}}});
    ZTVOffscreen::Composite(through.get(), 0, 0, kW, kH, over.get(), 0, 0, 30, 128, 0);
    ExpectSame(*through, *Render(render));
}

// A layer at opacity 0 draws nothing wherever the compositor takes it, also in the mode that turns what lies
// beneath toward its opacity: as a light-table layer, as an onion skin and as the base of clipped layers.
TEST_F(LightTableCompositeTest, ALayerAtOpacityZeroDrawsNothingInEveryPath) {
    const auto alone = Model({{bottom, 0, 256, {}}, {top, 0, 256, {}}});
    shown->SetComposite(31);
    shown->SetOpacity(0);
    {
        SCOPED_TRACE("light table");
        ZTLayerRender render;
        render.lightTableOnLayer.ownerLayer = top;
        render.lightTableOnLayer.above = 1;
        render.lightTableOnLayer.layers.push_back(shown);
        ExpectSame(*alone, *Render(render));
    }
    {
        SCOPED_TRACE("onion skin");
        ZTLayerRender render;
        render.onionSkinTarget = top;
        ZTOnionSkinInfo info;
        info.layer = shown;
        render.onionSkins.push_back(info);
        ExpectSame(*alone, *Render(render));
    }
    {
        SCOPED_TRACE("clipping base");
        top->SetComposite(31);
        top->SetOpacity(0);
        auto clipped = Painted(root, "C", 0, kW, 0, 0, 200);
        clipped->SetClipping(true);
        canvas->GetLayerManager()->UpdateClipComposites(kW, kH, 1);
        ZTLayerRender render;
        ExpectSame(*Model({{bottom, 0, 256, {}}}), *Render(render));
    }
}
