// Link layers refilled from their sources: a same-canvas link gets its target's flattened pixels shown
// visible and opaque, keeps them with status 100 when the target is gone, is left alone when its image is
// empty; links that contain themselves or name each other are refused with status 100; item links hand the
// loader what the layer holds and, without a loader, leave the image and record no success.
#include <gtest/gtest.h>

#include "framework/app/ZTIdentifier.h"
#include "framework/document/canvas/ZTLayerLinks.h"
#include "framework/document/items/ZTCanvasItemFilePath.h"
#include "framework/document/parameters/ZTResizableImageDraw.h"
#include "framework/document/parameters/ZTResizableLayerUtility.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/document/tests/CanvasItemTestKit.h"
#include "framework/document/tests/ProjectTestKit.h"
#include "framework/document/tests/RenderTestKit.h"
#include "framework/raster/ZTVOffscreen.h"

using namespace projecttest;

namespace {

constexpr int32_t kW = 80, kH = 60;

class LayerLinkUpdateTest : public CanvasTest {
protected:
    LayerLinkUpdateTest() : CanvasTest(kW, kH) {}
    void TearDown() override {
        SetLinkLayerLoader(nullptr);
        CanvasTest::TearDown();
    }
    // An image-material link layer over the canvas, its image painted grey 90 (so that it is not empty).
    std::shared_ptr<ZTLayer> Link(const std::shared_ptr<ZTLayer>& folder, bool painted = true) {
        auto image = rendertest::MakeImage(kW, kH, 1, 33);
        if (painted) rendertest::Paint(*image, [](int32_t, int32_t, int32_t c) { return c == 0 ? 255u : 90u; });
        auto layer = CreateResizableImageLayer(canvas, kW, kH, image, SRect{0, 0, kW, kH}, 0, kW, kH);
        EXPECT_TRUE(layer && folder->AppendChild(layer));
        return layer;
    }
    std::shared_ptr<ZTLayer> Target(const std::shared_ptr<ZTLayer>& folder, uint32_t red) {
        auto layer = AddRaster(canvas, folder, "target", kW, kH);
        rendertest::Paint(*layer->GetRenderOffscreen(), [&](int32_t x, int32_t, int32_t c) -> uint32_t {
            if (c == 0) return x < 40 ? 255u : 0u;
            return c == 1 ? red : 10u;
        });
        return layer;
    }
    static rendertest::Pixel LinkPixel(const std::shared_ptr<ZTLayer>& link, int32_t x, int32_t y) {
        return rendertest::ReadPixel(*GetLayerImageMipmap(link)->GetBaseLevel(), x, y);
    }
    static int32_t Status(const std::shared_ptr<ZTLayer>& link) {
        int32_t status = -1;
        return GetLinkLayerStatus(link, status) ? status : -1;
    }
};

struct RecordingLoader : ZTLinkLayerLoader {
    void LoadLinkedImage(SLinkedImage& out, const ZTString& path, const SDateTime& time, int32_t fileValue,
                         const std::optional<ZTUuid>& target, const ZTLinkLayerRenderSettings& settings) override {
        calls.push_back(Call{path, time, fileValue, target.has_value(), false, ZTString(), 0.0, settings});
        out = result;
    }
    void LoadLinkedImageAt(SLinkedImage& out, const ZTString& path, const SDateTime& time, int32_t fileValue,
                           const std::optional<ZTUuid>& target, const ZTString& text, double value,
                           const ZTLinkLayerRenderSettings& settings) override {
        calls.push_back(Call{path, time, fileValue, target.has_value(), true, text, value, settings});
        out = result;
    }
    struct Call {
        ZTString path;
        SDateTime time;
        int32_t fileValue;
        bool hasTarget, at;
        ZTString text;
        double value;
        ZTLinkLayerRenderSettings settings;
    };
    std::vector<Call> calls;
    SLinkedImage result;
};

} // namespace

TEST_F(LayerLinkUpdateTest, SameCanvasLinkShowsItsTargetVisibleAndOpaque) {
    auto target = Target(root, 200);
    target->SetVisible(false);
    target->SetOpacity(100);
    auto link = Link(root);
    link->SetParameter(LayerParam::kLinkTarget, target->GetUuid());
    ASSERT_TRUE(IsSameCanvasLayerLink(link));
    UpdateLinkLayer(link);
    EXPECT_EQ(Status(link), 0);
    auto p = LinkPixel(link, 10, 10);
    EXPECT_EQ(p.alpha, 255u);
    EXPECT_EQ(p.c[2], 200u) << "red of the target";
    EXPECT_EQ(LinkPixel(link, 60, 10).alpha, 0u) << "the target's clear half";
    EXPECT_FALSE(target->IsVisible()) << "only the copy was shown";
    // The target gone from the tree: status 100, the pixels kept.
    link->SetParameter(LayerParam::kLinkTarget, ZTUuid(reinterpret_cast<const uint8_t*>("0123456789abcdef"), 16));
    UpdateLinkLayer(link);
    EXPECT_EQ(Status(link), 100);
    EXPECT_EQ(LinkPixel(link, 10, 10).c[2], 200u);
}

TEST_F(LayerLinkUpdateTest, FirstTargetInDepthFirstOrder) {
    auto folder = AddFolder(canvas, root, "front");
    auto target = Target(root, 200);
    // A second layer with the same UUID, reached first from the top folder.
    auto twin = ZTLayer::DuplicateWithMask(canvas, target, true, false);
    ASSERT_TRUE(folder->AppendChild(twin));
    rendertest::Paint(*twin->GetRenderOffscreen(), [](int32_t, int32_t, int32_t c) { return c == 0 ? 255u : c == 1 ? 33u : 0u; });
    auto link = Link(root);
    link->SetParameter(LayerParam::kLinkTarget, target->GetUuid());
    EXPECT_EQ(FindLayerInTreeByUuid(link, target->GetUuid()), twin);
    UpdateLinkLayer(link);
    EXPECT_EQ(LinkPixel(link, 60, 10).c[2], 33u);
}

TEST_F(LayerLinkUpdateTest, FolderWithoutImageGivesStatusZeroAndNoPixels) {
    auto folder = AddFolder(canvas, root, "no image");
    ASSERT_FALSE(folder->GetRenderOffscreen());
    Target(folder, 200);
    auto link = Link(root);
    link->SetParameter(LayerParam::kLinkTarget, folder->GetUuid());
    UpdateLinkLayer(link);
    EXPECT_EQ(Status(link), 0);
    EXPECT_EQ(LinkPixel(link, 10, 10).c[2], 90u);
}

TEST_F(LayerLinkUpdateTest, EmptyImagesAreLeftAlone) {
    auto target = Target(root, 200);
    auto fresh = Link(root, false);
    fresh->SetParameter(LayerParam::kLinkTarget, target->GetUuid());
    GetLayerImageMipmap(fresh)->GetBaseLevel()->BlockAt(0).MarkClear();
    UpdateLinkLayer(fresh);
    EXPECT_EQ(Status(fresh), -1) << "a clear first block: no update";
    auto plain = AddRaster(canvas, root, "plain");
    plain->SetParameter(LayerParam::kLinkTarget, target->GetUuid());
    UpdateLinkLayer(plain);
    EXPECT_EQ(Status(plain), -1) << "no image mipmap";
}

TEST_F(LayerLinkUpdateTest, RecursiveLinksAreRefused) {
    // A link inside the folder it names: flattening the folder draws the link, which would flatten it again.
    // The links here are drawn by the renderer through their drawing hook, not by their own code.
    auto folder = ZTLayer::CreateWithOffscreen(canvas, kW, kH, 1, kW, kH);
    ASSERT_TRUE(root->AppendChild(folder));
    Target(folder, 120);
    auto self = Link(folder);
    self->SetTypeFlags(LayerBits::kTypeRenderOwn, false);
    self->SetParameter(LayerParam::kLinkTarget, folder->GetUuid());
    // Stale, so that drawing the copy draws the link.
    self->GetRenderMipmap()->InvalidateLevels(false);
    UpdateLinkLayer(self);
    EXPECT_EQ(Status(self), 100);
    EXPECT_EQ(LinkPixel(self, 10, 10).c[2], 90u) << "the image left as it was";
    // Two links naming each other: the copy canvas holds only the target, in which the other link is not
    // found, so each update ends after one step.
    auto a = Link(root), b = Link(root);
    for (const auto& link : {a, b}) link->SetTypeFlags(LayerBits::kTypeRenderOwn, false);
    a->SetParameter(LayerParam::kLinkTarget, b->GetUuid());
    b->SetParameter(LayerParam::kLinkTarget, a->GetUuid());
    a->GetRenderMipmap()->InvalidateLevels(false);
    b->GetRenderMipmap()->InvalidateLevels(false);
    UpdateLinkLayer(a);
    EXPECT_EQ(Status(a), 0);
    // The whole canvas drawn: the self-containing link stays refused, nothing runs away.
    self->GetRenderMipmap()->InvalidateLevels(false);
    bool drawn = false;
    rendertest::DrawCanvas(canvas, &drawn);
    EXPECT_TRUE(drawn);
    EXPECT_EQ(Status(self), 100);
    EXPECT_EQ(Status(b), 0);
}

// The black index follows the link's image: set once a refill brings black-and-white line art, gone once it
// brings grey; and computing it refills a link first. The canvas is large enough for reduced levels.
class LayerLinkBlackIndexTest : public CanvasTest {
protected:
    static constexpr int32_t kSide = 512;
    LayerLinkBlackIndexTest() : CanvasTest(kSide, kSide) {}
};

TEST_F(LayerLinkBlackIndexTest, TheBlackIndexFollowsTheLinkedImage) {
    auto target = AddRaster(canvas, root, "lines", kSide, kSide);
    const auto paint = [&](bool lines) {
        rendertest::Paint(*target->GetRenderOffscreen(), [&](int32_t x, int32_t, int32_t c) -> uint32_t {
            if (c == 0) return 255u;
            return lines ? ((x / 2) % 2 ? 255u : 0u) : 128u;
        });
    };
    paint(true);
    auto image = rendertest::MakeImage(kSide, kSide, 1, 33);
    rendertest::Paint(*image, [](int32_t, int32_t, int32_t c) { return c == 0 ? 255u : 90u; });
    auto link = CreateResizableImageLayer(canvas, kSide, kSide, image, SRect{0, 0, kSide, kSide}, 0, kSide, kSide);
    ASSERT_TRUE(link && root->AppendChild(link));
    ASSERT_GT(GetLayerImageMipmap(link)->GetLevelCount(), 1);
    EXPECT_FALSE(link->HasParameter(LayerParam::kResizableImageValue)) << "grey 90 is no line art";
    link->SetParameter(LayerParam::kLinkTarget, target->GetUuid());
    UpdateLinkLayer(link);
    int32_t status = -1;
    ASSERT_TRUE(GetLinkLayerStatus(link, status) && status == 0);
    // The same lines made into an image material of their own.
    auto alike = CreateResizableImageLayer(canvas, kSide, kSide, ZTVOffscreen::Clone(GetLayerImageMipmap(link)->GetBaseLevel()),
                                           SRect{0, 0, kSide, kSide}, 0, kSide, kSide);
    int32_t expected = -1, index = -1;
    ASSERT_TRUE(alike->GetParameterInt(LayerParam::kResizableImageValue, expected)) << "line art made into a material";
    EXPECT_TRUE(link->GetParameterInt(LayerParam::kResizableImageValue, index)) << "after the refill";
    EXPECT_EQ(index, expected);
    paint(false);
    target->GetRenderMipmap()->InvalidateLevels(false);
    ComputeResizableBlackIndex(link);
    EXPECT_EQ(rendertest::ReadPixel(*GetLayerImageMipmap(link)->GetBaseLevel(), 10, 10).c[2], 128u)
        << "refilled before the census";
    EXPECT_FALSE(link->HasParameter(LayerParam::kResizableImageValue));
}

TEST_F(LayerLinkUpdateTest, ItemLinksHandTheLoaderWhatTheLayerHolds) {
    itemtest::Document doc(FileInRoot("items.clip"));
    auto image = MakeCanvasItem<ZTCanvasItemImage>(doc.bank, 0, false);
    image->SetExternalFilePath(S("/pictures/a.png"));
    auto audio = MakeCanvasItem<ZTCanvasItemAudio>(doc.bank, 0, false);
    auto loaded = rendertest::MakeImage(kW, kH, 1, 33);
    rendertest::Paint(*loaded, [](int32_t, int32_t, int32_t c) { return c == 0 ? 255u : 7u; });
    struct Case {
        const char* name;
        bool fileItem, withTarget, value, valueOverride, loader;
        int32_t loaderStatus, status;
        uint32_t pixel;
    } cases[] = {
        {"plain load", true, false, false, false, true, 0, 0, 7},
        {"value: 1804 wins over 1803", true, true, true, true, true, 0, 0, 7},
        {"value 1803 alone", true, false, true, false, true, 0, 0, 7},
        {"loader status kept, image left", true, false, false, false, true, 42, 42, 90},
        {"not a file-path item", false, false, false, false, true, 0, 100, 90},
        {"no loader: image left, no success", true, false, false, false, false, 0, -1, 90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto loader = std::make_shared<RecordingLoader>();
        loader->result = SLinkedImage{loaded, c.loaderStatus};
        SetLinkLayerLoader(c.loader ? loader : nullptr);
        auto link = Link(root);
        link->SetParameter(LayerParam::kLinkedItem,
                           SCanvasItemLink{ZTUuid(), c.fileItem ? std::shared_ptr<ZTCanvasItemBase>(image)
                                                                : std::shared_ptr<ZTCanvasItemBase>(audio)});
        if (c.withTarget) link->SetParameter(LayerParam::kLinkTarget, ZTUuid());
        if (c.value) link->SetParameter(LayerParam::kLinkValue, 1.5);
        if (c.valueOverride) link->SetParameter(LayerParam::kLinkValueOverride, 2.5);
        link->SetParameter(LayerParam::kLinkText, S("page"));
        link->SetParameter(LayerParam::kLinkFileValue, int32_t(9));
        UpdateLinkLayer(link);
        EXPECT_EQ(Status(link), c.status);
        EXPECT_EQ(LinkPixel(link, 5, 5).c[0], c.pixel);
        if (!c.loader || !c.fileItem) {
            EXPECT_TRUE(loader->calls.empty());
            continue;
        }
        ASSERT_EQ(loader->calls.size(), 1u);
        const auto& call = loader->calls[0];
        EXPECT_EQ(dbtest::Narrow(call.path), "/pictures/a.png");
        EXPECT_EQ(call.fileValue, 9);
        EXPECT_EQ(call.hasTarget, c.withTarget);
        EXPECT_EQ(call.at, c.value);
        if (c.value) {
            EXPECT_EQ(call.value, c.valueOverride ? 2.5 : 1.5);
            EXPECT_EQ(dbtest::Narrow(call.text), "page");
        }
        EXPECT_EQ(call.settings.values[0], 0xFFFFu);
        EXPECT_EQ(call.settings.values[4], 1u);
    }
}
