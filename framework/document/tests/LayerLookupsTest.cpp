// The layer model's small shared helpers: colour types and channel orders, the block-operation record's
// two initialisers, the typed read of a UUID parameter and the nearest marked folder.
#include <gtest/gtest.h>

#include "framework/document/canvas/ZTMarkedFolder.h"
#include "framework/document/canvas/ZTWrapLayer.h"
#include "framework/document/parameters/ZTWrapImageLayer.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/document/tests/ProjectTestKit.h"

using namespace projecttest;

namespace {

// The tests here use the plain project fixture: those that need layers open their own Project and
// canvas, while the colour and record tests run on plain values.
class LayerLookupsTest : public ProjectTest {};

} // namespace

TEST_F(LayerLookupsTest, ColourTypesAndChannelOrders) {
    // Index 0 gives 33 whatever the second field holds. For indexes 1 and 2 the order is 17 when
    // the second and third fields are both set, as in {2, 1, 1}, and 1 when one of them is
    // missing, as in {2, 0, 1}.
    struct Case {
        SLayerColorType type;
        int32_t order;
    } cases[] = {{{1, 1, 0}, 1}, {{1, 1, 1}, 17}, {{0, 0, 0}, 33}, {{0, 1, 0}, 33}, {{2, 0, 1}, 1}, {{2, 1, 1}, 17}};
    for (const auto& c : cases) EXPECT_EQ(PixelFlagsFromColorType(c.type), c.order) << c.type.index;
    struct Back {
        int32_t order;
        SLayerColorType want;
    } backs[] = {{1, {1, 1, 0}}, {17, {1, 1, 1}}, {33, {0, 1, 1}}, {0x31, {0, 1, 1}}, {0, {2, 0, 0}}, {0x40, {2, 0, 0}}};
    for (const auto& b : backs) {
        // The starting value is also what orders 0 and 0x40 must give, so a known order has to
        // change the index while these two must not. 0x31 is 33 with the bit 0x10 added and reads
        // back the same as 33.
        SLayerColorType type{2, 0, 0};
        SetColorTypeFromPixelFlags(type, b.order);
        EXPECT_EQ(type, b.want) << b.order;
    }
    // A type and its channel order round-trip.
    SLayerColorType type{1, 1, 0};
    // {1, 1, 0} gives order 1 and comes back whole. Other types lose detail on the way: {0, 0, 0}
    // becomes 33 and returns as {0, 1, 1}, {2, 1, 1} becomes 17 and returns as {1, 1, 1}.
    SetColorTypeFromPixelFlags(type, PixelFlagsFromColorType(type));
    EXPECT_EQ(type, (SLayerColorType{1, 1, 0}));
}

TEST_F(LayerLookupsTest, BlockOperationRecordsStartFromTheirDefaults) {
    SPreviewColorRecord record;
    // Dirtied first, so that the comparison below shows the pair initialiser resetting the render
    // half, not just filling the mask half.
    record.render.index = 9;
    const uint32_t pair[2] = {1, 77};
    InitBlockOperationFromPair(record, pair);
    EXPECT_EQ(record.render, SPreviewRenderColorType{});
    EXPECT_EQ(record.mask, (SPreviewMaskColorType{1, 77}));
    const uint32_t head[8] = {2, 0, 1, 0, 5, 6, 0, 1};
    // The same record is used again: the mask still holds {1, 77} from the pair and must fall back
    // to its defaults, while the eight words land in the render half in order.
    InitBlockOperationFromHead(record, head);
    EXPECT_EQ(record.render, (SPreviewRenderColorType{2, 0, 1, 0, 5, 6, 0, 1}));
    EXPECT_EQ(record.mask, SPreviewMaskColorType{});
    EXPECT_EQ(SPreviewMaskColorType{}.threshold, 0x80000000u);
}

TEST_F(LayerLookupsTest, UuidParametersAndTheNearestMarkedFolder) {
    Project project;
    auto canvas = NewCanvas(project, 32, 32);
    auto root = canvas->GetLayerManager()->GetRoot();
    auto outer = AddFolder(canvas, root, "O");
    auto inner = AddFolder(canvas, outer, "I");
    auto layer = AddRaster(canvas, inner, "L", 8, 8);
    const uint8_t bytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const ZTUuid id(bytes, 16);
    layer->SetParameter(1801, id);
    ZTUuid out;
    EXPECT_TRUE(layer->GetParameterUuid(1801, out));
    EXPECT_EQ(out, id);
    ZTUuid kept = ZTUuid();
    // The copy records what the output held before the failing reads, so the check does not depend
    // on what a default UUID contains.
    const ZTUuid before = kept;
    layer->SetParameterUInt(1802, 5);
    // 1802 holds an unsigned integer and 1803 was not set here. A wrong type and a missing
    // parameter both return false and leave the output untouched.
    EXPECT_FALSE(layer->GetParameterUuid(1802, kept));
    EXPECT_FALSE(layer->GetParameterUuid(1803, kept));
    EXPECT_EQ(kept, before);
    // Only the grandparent is marked: it is the nearest marked folder, and the inner folder its child.
    outer->SetParameterUInt(LayerParam::kFolderCompositeGroup, 1);
    EXPECT_EQ(FindMarkedFolder(layer), outer);
    // The walk goes up from the layer past the unmarked inner folder to the outer one; this call
    // returns the last step before the mark, the ancestor directly below the marked folder.
    EXPECT_EQ(FindChildOfMarkedFolder(layer), inner);
    EXPECT_EQ(GetParentFolderParameter2000(inner), 1u);
    EXPECT_EQ(GetFolderParameter2000(layer), 0u);
    EXPECT_EQ(FindMarkedFolder(root), nullptr);
}

TEST_F(LayerLookupsTest, ImageLayerCallbacksOfTheWrapperInterface) {
    Project project;
    auto canvas = NewCanvas(project, 64, 64);
    auto root = canvas->GetLayerManager()->GetRoot();
    auto plain = AddRaster(canvas, root, "P", 64, 64);
    auto image = AddRaster(canvas, root, "I", 64, 64);
    // An integer 1 stands in the parameter instead of an image record, which is enough for the
    // layer to count as an image layer.
    image->SetParameterUInt(LayerParam::kResizableImage, 1);
    ZTWrapLayer plainHandle(plain, canvas), imageHandle(image, canvas);
    EXPECT_EQ(ZTWrapImageLayerIsImageLayer(&plainHandle), 0);
    EXPECT_EQ(ZTWrapImageLayerIsImageLayer(&imageHandle), 1);
    EXPECT_EQ(ZTWrapImageLayerIsImageLayer(nullptr), 0);
    EXPECT_EQ(ZTWrapImageLayerRefresh(&plainHandle), 0);
    // The whole render image reported changed: its levels and the folders above go stale.
    root->GetRenderMipmap()->GetLevel(0)->MarkRectClean(0, 0, 64, 64);
    EXPECT_EQ(ZTWrapImageLayerRefresh(&imageHandle), 1);
    EXPECT_FALSE(root->GetRenderMipmap()->GetLevel(0)->IsRectClean(0, 0, 64, 64));
}

TEST_F(LayerLookupsTest, ImageLayerCreationThroughTheWrapperInterface) {
    EXPECT_EQ(ImageLayerLayoutOfColorKind(1), 3);
    EXPECT_EQ(ImageLayerLayoutOfColorKind(2), 19);
    EXPECT_EQ(ImageLayerLayoutOfColorKind(3), 35);
    EXPECT_EQ(ImageLayerLayoutOfColorKind(4), 0);
    EXPECT_EQ(ImageLayerLayoutOfColorKind(0), 0);
    Project project;
    auto canvas = NewCanvas(project, 64, 48);
    auto root = canvas->GetLayerManager()->GetRoot();
    auto first = AddRaster(canvas, root, "A", 64, 48);
    auto source = ZTVOffscreen::Create();
    source->InitKind(20, 10, 1, 17);
    ZTWrapLayer rootHandle(root, canvas), rasterHandle(first, canvas);
    ZTWrapOffscreen imageHandle(source);
    const char16_t name[] = u"Photo and more";
    // Root starts with one child. Index -1 appends, giving place 1; index 0 then puts a layer in
    // front; index 1 puts the last one between that and the first raster. The name is cut to the
    // given length, so 5 leaves "Photo", and a null name gives an empty one although its length
    // says 9.
    struct Case {
        int32_t index, kind;
        const char16_t* name;
        int32_t length;
        int32_t at;
        const char* want;
    } cases[] = {{-1, 4, name, 5, 1, "Photo"}, {0, 2, name, 14, 0, "Photo and more"}, {1, 1, nullptr, 9, 1, ""}};
    for (const auto& c : cases) {
        ZTWrapLayer* made = ZTWrapImageLayerCreate(&rootHandle, c.index, &imageHandle, c.kind, 1.5, -2.0, c.name, c.length);
        ASSERT_NE(made, nullptr) << c.want;
        const auto layer = PlugInLayerOf(made);
        ASSERT_TRUE(layer);
        EXPECT_EQ(root->GetChildAt(c.at), layer) << c.want;
        EXPECT_EQ(ZTWrapImageLayerIsImageLayer(made), 1);
        EXPECT_EQ(ZTString::Compare(layer->GetName(), ZTString(c.want)), 0) << c.want;
        ASSERT_TRUE(layer->GetRenderOffscreen());
        // The layer's image takes the canvas size, 64 by 48, not the 20 by 10 of the source image.
        EXPECT_EQ(layer->GetRenderOffscreen()->GetWidth(), 64);
        EXPECT_EQ(layer->GetRenderOffscreen()->GetHeight(), 48);
        SLayerColorType type;
        ASSERT_TRUE(GetLayerColorType(layer, type));
        EXPECT_EQ(type.index, 1);  // the grey image's
        // Each made wrapper is released by the caller. The layer itself stays in the tree, as the
        // child count after the loop shows.
        ReleaseWrapper(made);
    }
    EXPECT_EQ(root->GetChildCount(), 4);
    // A layer that is no folder, a missing image or a released one: nothing is made.
    EXPECT_EQ(ZTWrapImageLayerCreate(&rasterHandle, -1, &imageHandle, 3, 0, 0, nullptr, 0), nullptr);
    EXPECT_EQ(ZTWrapImageLayerCreate(&rootHandle, -1, nullptr, 3, 0, 0, nullptr, 0), nullptr);
    EXPECT_EQ(ZTWrapImageLayerCreate(nullptr, -1, &imageHandle, 3, 0, 0, nullptr, 0), nullptr);
    // An index past the end is refused, not clamped to the last place.
    EXPECT_EQ(ZTWrapImageLayerCreate(&rootHandle, 99, &imageHandle, 3, 0, 0, nullptr, 0), nullptr);
    EXPECT_EQ(root->GetChildCount(), 4);
}
