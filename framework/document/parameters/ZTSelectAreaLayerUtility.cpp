/*
 * Moves a layer's selection mark and quick-mask state between layers and database rows, and builds
 * the layers that carry the mark. BuildSelectAreaLayer makes the bare layer with tint, opacity,
 * mark and thumbnail preparation; CreateSelectAreaLayer, reached through the operation table, adds
 * the alpha offscreen, the name and the place in a folder. The thumbnail preparation is a function
 * pointer set on the layer together with a code, and a read installs it again when the row holds
 * that code. ApplySelectAreaStyle is the step shared by copying and reading that gives a former
 * quick mask the look and name of a selection layer.
 */
#include "framework/document/parameters/ZTSelectAreaLayerUtility.h"

#include <string_view>

#include "framework/db/ZTDBTable.h"
#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerCopyParameterInfo.h"
#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/canvas/ZTPlugInEntryGuard.h"
#include "framework/document/canvas/ZTThumbnail.h"
#include "framework/document/canvas/ZTWrapLayer.h"
#include "framework/document/parameters/ZTMonochromeFillLayerUtility.h"
#include "framework/document/parameters/ZTProjectParameterManager.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {

// Stands for SelectAreaSetRenderThumbnailInfo in stored rows. BuildSelectAreaLayer sets it with
// the function and ReadLayerParameters compares against it, so with a changed value rows already
// saved would no longer get their thumbnail preparation back.
constexpr int32_t kThumbnailCode = 40;
constexpr uint32_t kQuickMask = 0x200;
constexpr uint32_t kSelectionName = 0x370003;
const ZTString kInfoColumn("SelectAreaLayerInfo");
const ZTString kQuickMaskColumn("SelectAreaQuickMask");
const ZTString kThumbnailColumn("SetRenderThumbnailInfoType");

} // namespace

// Built on the first call, so it is ready even for code that runs during static initialisation.
// The casts keep the channels 8-bit values.
const ZTRGBColor& SelectAreaColor() {
    static const ZTRGBColor color(uint8_t(0), uint8_t(128), uint8_t(0));
    return color;
}

void ZTSelectAreaLayerUtility::RegisterLayerOperations(SLayerOperationTable* table) {
    // The slot is an untyped pointer: the compiler does not notice when the parameter list of
    // CreateSelectAreaLayer changes, so the caller's view of the signature must change with it.
    if (table) table->SelectAreaEntry = reinterpret_cast<void*>(&CreateSelectAreaLayer);
}

void ZTSelectAreaLayerUtility::CopyLayerParameters(std::shared_ptr<ZTLayerCopyParameterInfo> info) {
    if (!info || !info->GetNewLayer() || !info->GetSourceLayer()) return;
    const auto& source = info->GetSourceLayer();
    const auto& destination = info->GetNewLayer();
    uint32_t mark = 0;
    // A source without the mark clears the destination's only when the copy asks for absent
    // parameters to be removed; otherwise the destination keeps its own mark.
    if (source->GetParameterUInt(LayerParam::kSelectArea, mark)) destination->SetParameterUInt(LayerParam::kSelectArea, mark);
    else if (info->GetRemoveAbsent()) destination->RemoveParameter(LayerParam::kSelectArea);
    // A copy of a quick mask is an ordinary selection layer.
    if (source->TestAttributeFlags(kQuickMask) && destination->TestAttributeFlags(kQuickMask)) {
        // Reached only when both layers have the flag, so the attribute flags must have been
        // copied to the destination before this step. The 1 also replaces the copied name with the
        // default selection name.
        destination->SetAttributeFlags(kQuickMask, false);
        ApplySelectAreaStyle(destination, 1);
    }
}

void ZTSelectAreaLayerUtility::WriteLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB*, ZTDBTableRow* row, int32_t,
                                                    bool writeAll) {
    // Only a full write touches the two columns. A layer that never had the mark sets neither of
    // them.
    if (!writeAll || !layer || !row) return;
    uint32_t mark = 0;
    if (layer->GetParameterUInt(LayerParam::kSelectArea, mark)) {
        row->SetValue(kInfoColumn, ZTDBVariant(mark));
        row->SetValue(kQuickMaskColumn, ZTDBVariant(uint32_t(layer->TestAttributeFlags(kQuickMask) ? 1 : 0)));
    } else if (layer->IsParameterRemoved(LayerParam::kSelectArea)) {
        // Empty values overwrite what an earlier save stored; without them the next read would
        // find the old mark and turn the layer into a selection layer again.
        row->SetValue(kInfoColumn, ZTDBVariant());
        row->SetValue(kQuickMaskColumn, ZTDBVariant());
    }
    row->WriteValues();
}

void ZTSelectAreaLayerUtility::ReadLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB*, ZTDBTableRow* row,
                                                   std::shared_ptr<void>) {
    if (!layer || !row) return;
    int32_t thumbnailCode = 0;
    uint32_t mark = 0, quickMask = 0;
    // These calls only name the columns and the locals that receive them; the values arrive with
    // ReadValues, so nothing may be tested before it.
    row->GetValue(kThumbnailColumn, &thumbnailCode);
    row->GetValue(kInfoColumn, &mark);
    row->GetValue(kQuickMaskColumn, ZTDBRecvVariant::Whole(&quickMask));
    row->ReadValues();
    if (row->GetReadResult(kThumbnailColumn) == 1 && thumbnailCode == kThumbnailCode) {
        // The function goes in before the refresh, as in BuildSelectAreaLayer, so that the refresh
        // finds it on the layer.
        SetLayerSetRenderThumbnailInfo(layer, &SelectAreaSetRenderThumbnailInfo, kThumbnailCode);
        layer->RefreshThumbnail();
    }
    // The mark is kept as read, even a 0: IsLayerDrawable asks whether the parameter is there and
    // not what it holds.
    if (row->GetReadResult(kInfoColumn) == 1) layer->SetParameterUInt(LayerParam::kSelectArea, mark);
    // The quick-mask state itself is not restored: the layer reads as an ordinary selection layer.
    // Only a layer read as a selection has a quick-mask state to take.
    if (row->GetReadResult(kInfoColumn) == 1 && row->GetReadResult(kQuickMaskColumn) == 1 && quickMask != 0)
        ApplySelectAreaStyle(layer, 1);
}

void ZTSelectAreaLayerUtility::DeclareLayerParameters(std::shared_ptr<ZTElementScheme> scheme) {
    ZTMonochromeFillLayerUtility::DeclareFillAndSelectionColumns(scheme);
}

bool ZTSelectAreaLayerUtility::IsLayerDrawable(std::shared_ptr<ZTLayer> layer) {
    // A null layer counts as drawable here, because only a mark that is present refuses drawing.
    return !(layer && layer->HasParameter(LayerParam::kSelectArea));
}

void RegisterSelectAreaLayerUtility() {
    ZTProjectParameterManager::RegisterFactory(std::make_shared<ZTSelectAreaLayerUtility>());
}

void ApplySelectAreaStyle(const std::shared_ptr<ZTLayer>& layer, int32_t rename) {
    if (!layer) return;
    // The colour comes first, since the thumbnail step below reads it back from the layer's
    // parameters.
    layer->SetParameterColor(LayerParam::kDrawColorMain, SelectAreaColor());
    SelectAreaSetRenderThumbnailInfo(layer);
    if (!rename) return;
    ZTString name;
    GetResourceString(name, kSelectionName, GetFrameworkResource());
    layer->SetName(name);
}

void SelectAreaSetRenderThumbnailInfo(std::shared_ptr<ZTLayer> layer) {
    if (!layer) return;
    // Without both an offscreen and a mipmap there is nothing to attach, so a thumbnail left from
    // before is dropped.
    if (!layer->GetRenderOffscreen() || !layer->GetRenderMipmap()) {
        layer->ClearRenderThumbnail();
        return;
    }
    auto thumbnail = layer->GetRenderThumbnail();
    if (!thumbnail) {
        thumbnail = ZTThumbnail::Create(layer);
        layer->SetRenderThumbnail(thumbnail);
    }
    // Runs for a reused thumbnail too, so that one made earlier follows the layer's present
    // mipmap.
    thumbnail->AttachSource(layer->GetRenderMipmap(), layer);
    thumbnail->SetFixMode(3);
    ZTRGBColor color;
    if (layer->GetParameterColor(LayerParam::kDrawColorMain, color)) thumbnail->SetMainColor(color);
    thumbnail->SetUseDrawColor(1);
}

std::shared_ptr<ZTLayer> BuildSelectAreaLayer(const std::shared_ptr<ZTCanvas>& canvas) {
    auto layer = ZTLayer::Create(canvas);
    if (!layer) return nullptr;
    layer->SetUpdateState(1);
    layer->SetTypeFlags(LayerBits::kTypeFlag200, true);
    SetLayerOutputAttribute(layer, 2);
    layer->SetParameterUInt(LayerParam::kDrawColorEnable, 1);
    layer->SetParameterColor(LayerParam::kDrawColorMain, SelectAreaColor());
    // Half of the 256 that CreateSelectAreaLayer sets in its place.
    layer->SetOpacity(128);
    layer->SetParameterUInt(LayerParam::kSelectArea, 1);
    SetLayerSetRenderThumbnailInfo(layer, &SelectAreaSetRenderThumbnailInfo, kThumbnailCode);
    // No offscreen has been set at this point, hence the zero size; CreateSelectAreaLayer sets the
    // canvas size once it has attached one.
    layer->SetThumbnailRefresh(0, 0);
    layer->RefreshThumbnail();
    return layer;
}

uint32_t DefaultMoveOffsetAndExpand(std::shared_ptr<ZTLayer> layer, int32_t x, int32_t y, uint32_t word, uint32_t& out) {
    return layer ? layer->MoveOffsetAndExpand(x, y, word, out) : 0;
}

uint32_t DefaultFixOffsetAndExpand(std::shared_ptr<ZTLayer> layer, int32_t x, int32_t y, uint32_t& out,
                                   std::shared_ptr<ZTProgress>) {
    if (!layer) return 0;
    // The common fix step; the layer's FixOffsetAndExpand is what calls this operation.
    bool changed = false;
    // The flag is only ever raised: an unchanged size leaves the caller's value alone, and the
    // result is 1 either way. Calling FixOffsetAndExpand here instead would lead back into this
    // function without end.
    layer->ResizeOffscreensToCanvas(x, y, changed);
    if (changed) out = 1;
    return 1;
}

uint32_t DefaultRenderBoundForLayerMove(std::shared_ptr<ZTLayer>, int32_t, int32_t, const SPoint& move,
                                        const SRect& rect, const SPoint& grow, SRect& out) {
    // The rectangle goes before the move in this call, the reverse of the order in the signature
    // above. The layer and the two offsets play no part.
    return ZTLayer::RenderBoundForLayerMove(rect, move, grow, out);
}

ZTWrapLayer* CreateSelectAreaLayer(ZTWrapLayer* parent, int32_t index, const char16_t* name, int32_t nameLength,
                                   int32_t width, int32_t height) {
    return PlugInEntry::Guarded<ZTWrapLayer*>(nullptr, [&]() -> ZTWrapLayer* {
        auto folder = parent && ZTPlugInHandle::IsLive(parent) ? parent->GetLayer() : nullptr;
        // The canvas is asked for only when there is a folder, so the test for a missing canvas
        // below covers a missing folder as well.
        auto canvas = folder ? parent->GetCanvas() : nullptr;
        if (!canvas || !folder->IsFolder()) return nullptr;
        const int32_t channelBytes = canvas->GetChannelBytes();
        // Each size is replaced on its own: width 0 and height 300 on a canvas 2000 pixels wide
        // give 2000 by 300.
        const int32_t w = width == 0 ? canvas->GetWidthInPixels() : width;
        const int32_t h = height == 0 ? canvas->GetHeightInPixels() : height;
        auto layer = BuildSelectAreaLayer(canvas);
        if (!layer) return nullptr;
        layer->SetOpacity(256);
        auto offscreen = ZTVOffscreen::CreateElement(layer);
        offscreen->InitAlpha(w, h, channelBytes);
        layer->SetRenderOffscreen(offscreen, true);
        // Uses the canvas size even when w and h differ from it.
        layer->SetThumbnailRefresh(canvas->GetWidthInPixels(), canvas->GetHeightInPixels());
        // A null name keeps the name the layer has. A negative length is taken as 0, since cast to
        // size_t it would become a huge count.
        if (name) layer->SetName(ZTString(std::u16string_view(name, size_t(nameLength > 0 ? nameLength : 0))));
        const bool placed = index < 0 ? folder->AppendChild(layer) : folder->InsertChild(layer, index);
        if (!placed) return nullptr;
        // The wrapper is made last, so that the earlier returns have no raw pointer to free. It
        // passes to the caller.
        return new ZTWrapLayer(layer, canvas);
    });
}

} // namespace Zantor
