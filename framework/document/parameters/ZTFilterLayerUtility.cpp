/*
 * Keeps an adjustment layer's record with its layer through saving, loading and copying, and
 * creates, changes and draws such layers. Saving turns the record into a blob in the layer's row;
 * loading turns it back and reinstalls the render operations whose codes the row holds. For
 * drawing, FilterSpecialRender picks the mipmap level for the scale, and ApplyAdjustmentToBlocks
 * fills that level block by block from the source accessor. The record is shared and changed in
 * place, so PrepareFilterLayerInfo has to run after its settings change and before it is drawn
 * with.
 */
#include "framework/document/parameters/ZTFilterLayerUtility.h"

#include "framework/db/ZTDBTable.h"
#include "framework/db/ZTElement.h"
#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerCopyParameterInfo.h"
#include "framework/document/canvas/ZTLayerParameterIds.h"
#include "framework/document/parameters/ZTFilterLayerPlugIn.h"
#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/parameters/ZTGradationFillPlugIn.h"
#include "framework/document/parameters/ZTLayerRecordRead.h"
#include "framework/document/parameters/ZTMonochromeFillLayerUtility.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "framework/document/parameters/ZTProjectParameterManager.h"
#include "framework/document/render/ZTAdjustmentSettings.h"
#include "framework/document/render/ZTFilterLayerInfo.h"
#include "framework/foundation/ZTData.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {

// The column names are keys into stored rows, so a changed name would leave values saved under the
// old one unread.
const ZTString kInfoColumn("FilterLayerInfo");
const ZTString kGradientMapColumn("FilterLayerV132");
// The same number as kAdjustmentKindOf<SAdjustmentGradientMap> further down; the two have to
// change together.
constexpr int32_t kGradientMapKind = 9;
const ZTString kSpecialRenderColumn("SpecialRenderType");
const ZTString kThumbnailInfoColumn("SetRenderThumbnailInfoType");
const ZTString kDrawThumbnailColumn("DrawRenderThumbnailType");

} // namespace

ZTFilterLayerUtility::ZTFilterLayerUtility(int32_t setting) : m_setting(setting) {}

void ZTFilterLayerUtility::DeclareLayerParameters(std::shared_ptr<ZTElementScheme> scheme) {
    if (!scheme) return;
    scheme->AddParameter(kInfoColumn, 4, 0, 0, 0);
    scheme->AddParameter(kGradientMapColumn, 1, 0, 4, 2);
}

void ZTFilterLayerUtility::WriteLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB*, ZTDBTableRow* row, int32_t,
                                                bool writeAll) {
    if (!writeAll || !layer || !row) return;
    std::shared_ptr<ZTFilterLayerInfo> info;
    const bool present = layer->GetParameter(LayerParam::kFilterLayer, info) && info;
    if (present) {
        auto data = WriteFilterLayerInfo(info);
        // Leaves before WriteValues, so neither the blob nor the gradient map marker reaches the
        // row.
        if (!data || data->GetSize() == 0) return;
        row->SetValue(kInfoColumn, ZTDBVariant(data));
    } else if (layer->IsParameterRemoved(LayerParam::kFilterLayer)) {
        // Null clears the column for a record that was taken away. A layer that has no record and
        // no removal noted leaves this column unset.
        row->SetValue(kInfoColumn, ZTDBVariant());
    }
    // Set on each write that gets this far, so a layer that stops being a gradient map loses an
    // earlier 1.
    row->SetValue(kGradientMapColumn, present && info->kind == kGradientMapKind ? ZTDBVariant(int32_t(1)) : ZTDBVariant());
    row->WriteValues();
}

void ZTFilterLayerUtility::ReadLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB*, ZTDBTableRow* row,
                                               std::shared_ptr<void>) {
    if (!layer || !row) return;
    ZTData blob;
    int32_t special = 0, thumbnailInfo = 0, drawThumbnail = 0;
    // GetValue names a column and the place for its value, and ReadValues then fetches them. The
    // locals must live until that call, and GetReadResult is asked only after it.
    row->GetValue(kInfoColumn, &blob);
    row->GetValue(kSpecialRenderColumn, &special);
    row->GetValue(kThumbnailInfoColumn, &thumbnailInfo);
    row->GetValue(kDrawThumbnailColumn, &drawThumbnail);
    row->ReadValues();
    if (row->GetReadResult(kInfoColumn) == 1) {
        // The parsing is handed to ReadLayerRecord as a callable. An empty result leaves the layer
        // without the parameter and its update state untouched.
        if (auto info = ReadLayerRecord(layer, ZTUnreadPart::kAdjustment, [&] { return ReadFilterLayerInfo(blob); })) {
            layer->SetParameter(LayerParam::kFilterLayer, info);
            layer->SetUpdateState(2);
        }
    }
    // An operation is installed only when its column was read and holds the expected code. A
    // special render value of 12, for instance, is not 13, so FilterSpecialRender stays out.
    const auto holds = [&](const ZTString& column, int32_t value, int32_t code) {
        return row->GetReadResult(column) == 1 && value == code;
    };
    if (holds(kSpecialRenderColumn, special, kFilterSpecialRenderCode))
        SetLayerSpecialRender(layer, &FilterSpecialRender, kFilterSpecialRenderCode);
    // Installed ahead of the refresh below, so that RefreshThumbnail already finds it.
    const bool drawInstalled = holds(kDrawThumbnailColumn, drawThumbnail, kFilterThumbnailCode);
    if (drawInstalled) SetLayerDrawRenderThumbnail(layer, &FilterDrawRenderThumbnail, kFilterThumbnailCode);
    if (holds(kThumbnailInfoColumn, thumbnailInfo, kFilterThumbnailCode)) {
        SetLayerSetRenderThumbnailInfo(layer, &FillLayerSetRenderThumbnailInfo, kFilterThumbnailCode);
        layer->RefreshThumbnail();
        // A row with the info code but not the drawing code still gets the drawing operation,
        // though only after the refresh.
        if (!drawInstalled) SetLayerDrawRenderThumbnail(layer, &FilterDrawRenderThumbnail, kFilterThumbnailCode);
    }
}

void ZTFilterLayerUtility::CopyLayerParameters(std::shared_ptr<ZTLayerCopyParameterInfo> info) {
    if (!info || !info->GetNewLayer() || !info->GetSourceLayer()) return;
    std::shared_ptr<ZTFilterLayerInfo> record;
    if (info->GetSourceLayer()->GetParameter(LayerParam::kFilterLayer, record) && record) {
        // SetLayerAdjustmentSettings changes a record in place, so with a shared pointer an edit
        // of the copy would alter the source layer too.
        auto clone = CloneFilterLayerInfo(record);
        PrepareFilterLayerInfo(clone);
        info->GetNewLayer()->SetParameter(LayerParam::kFilterLayer, clone);
    } else if (info->GetRemoveAbsent()) {
        // Done only on request; otherwise the new layer keeps whatever record it already had.
        info->GetNewLayer()->RemoveParameter(LayerParam::kFilterLayer);
    }
}

void RegisterFilterLayerUtility(int32_t setting) {
    ZTProjectParameterManager::RegisterFactory(std::make_shared<ZTFilterLayerUtility>(setting));
}

// Hands out the layer's own record rather than a copy, so changing it changes the layer. Empty for
// a null layer or one without the parameter.
std::shared_ptr<ZTFilterLayerInfo> GetFilterLayerInfo(const std::shared_ptr<ZTLayer>& layer) {
    std::shared_ptr<ZTFilterLayerInfo> info;
    if (layer) layer->GetParameter(LayerParam::kFilterLayer, info);
    return info;
}

int32_t GetFilterLayerKind(const std::shared_ptr<ZTLayer>& layer) {
    auto info = GetFilterLayerInfo(layer);
    return info ? info->kind : 0;
}

void ZTFilterLayerUtility::RegisterLayerOperations(SLayerOperationTable* table) {
    if (!table) return;
    table->FilterFunctions = GetFilterFunctions();
    table->FilterLookupFunctions = GetGradationFunctions();
}

// Stores the record as given, neither cloned nor prepared, so the caller passes a prepared one
// that no other layer holds. The three operations go in under the same codes that
// ReadLayerParameters looks for in a row.
std::shared_ptr<ZTLayer> BuildFilterLayer(const std::shared_ptr<ZTCanvas>& canvas, int32_t width, int32_t height,
                                          int32_t layout, int32_t layoutArgument,
                                          const std::shared_ptr<ZTFilterLayerInfo>& record) {
    auto layer = ZTLayer::Create(canvas);
    if (!layer) return nullptr;
    layer->SetTypeFlags(LayerBits::kTypeFilter, true);
    auto offscreen = ZTVOffscreen::CreateElement(layer);
    offscreen->InitKind(width, height, layoutArgument, layout);
    layer->SetRenderOffscreen(offscreen, true);
    layer->SetUpdateState(2);
    // The initial colour matters beyond creation: ApplyAdjustmentToBlocks returns each block to
    // its image's initial colour before adjusting it.
    ZTVInitColorData initial;
    initial.DoInitialize = 1;
    initial.AlphaValue = 0xFFFFFFFFu;
    initial.ImageValues = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0};
    offscreen->SetInitColor(initial);
    layer->SetParameter(LayerParam::kFilterLayer, record);
    SetLayerSpecialRender(layer, &FilterSpecialRender, kFilterSpecialRenderCode);
    SetLayerSetRenderThumbnailInfo(layer, &FillLayerSetRenderThumbnailInfo, kFilterThumbnailCode);
    SetLayerDrawRenderThumbnail(layer, &FilterDrawRenderThumbnail, kFilterThumbnailCode);
    return layer;
}

int32_t ApplyAdjustmentToBlocks(const std::shared_ptr<ZTFilterLayerInfo>& record, ZTVOffscreen* destination,
                                const SRect& rect, ZTVOffscreenAccessor& source) {
    if (!record || !destination || !source.GetImage() || !source.IsOpen()) return 0;
    const SRect open = source.GetOpenRect();
    // Only rect is locked for writing, so source pixels outside it would have no place to go. With
    // rect running from 0 to 256 across, an open rectangle from 0 to 300 is refused, while one
    // from 64 to 128 passes.
    if (open.left < rect.left || open.top < rect.top || open.right > rect.right || open.bottom > rect.bottom) return 0;
    ZTVOffscreenAccessor out(destination);
    if (out.Lock(1, rect) != 1) return 0;
    ZTVBlockGetter blocks(out, 1);
    SRect part;
    while (blocks.NextBlock(part)) {
        // Removes what an earlier render left in the block, so the adjustment does not build on
        // its own old result.
        ZTVOffscreen::ResetRectToInitial(destination, part);
        // A refused block draws nothing, not the image's reset colour.
        if (!ApplyFilterLayerInfo(record, out, part, source)) ZTVOffscreen::ClearRect(destination, part);
        // A refused block is marked as well: being cleared is its finished state.
        destination->MarkRectClean(part.left, part.top, part.right, part.bottom);
    }
    // Tells that the loop ran, not that each block was adjusted.
    return 1;
}

void FilterSpecialRender(std::shared_ptr<ZTLayer> layer, SRect rect, int32_t, ZTVOffscreenAccessor& accessor,
                         ZTBlockRender&, double scale, int32_t, uint32_t, uint32_t, std::shared_ptr<ZTMipmap> mipmap) {
    if (!mipmap || mipmap->GetLevelCount() == 0) return;
    const auto image = mipmap->GetLevel(mipmap->FindLevelForScale(scale));
    // A layer without a record is turned away inside ApplyAdjustmentToBlocks, which leaves the
    // level as it was.
    if (image) ApplyAdjustmentToBlocks(GetFilterLayerInfo(layer), image.get(), rect, accessor);
}

uint32_t FilterDrawRenderThumbnail(std::shared_ptr<ZTLayer>, std::shared_ptr<ZTVOffscreen> offscreen, SRect rect,
                                   uint32_t, int32_t, int32_t) {
    if (offscreen) {
        const ZTChannel opaque{uint8_t(255)};
        ZTVOffscreen::FillRect(offscreen.get(), rect, ZTRGBColor{uint8_t(96), uint8_t(96), uint8_t(96)}, &opaque);
    }
    // The answer is 1 even when there was no image to fill.
    return 1;
}

std::shared_ptr<ZTLayer> NewFilterLayer(const std::shared_ptr<ZTCanvas>& canvas, int32_t layout, int32_t layoutArgument,
                                        int32_t kind) {
    auto record = CreatePreparedFilterLayerInfo(kind);
    // A kind for which no record can be made ends here, before a layer is created.
    if (!canvas || !record) return nullptr;
    const int32_t w = canvas->GetWidthInPixels(), h = canvas->GetHeightInPixels();
    auto layer = BuildFilterLayer(canvas, w, h, layout, layoutArgument, record);
    if (!layer) return nullptr;
    layer->SetMaskingBit5(true);
    layer->SetThumbnailRefresh(w, h);
    // Comes last, when the thumbnail operations from BuildFilterLayer and the thumbnail size are
    // in place.
    layer->RefreshThumbnail();
    return layer;
}

namespace {

// 0 stands for a type without a kind, which the static_assert in SetLayerAdjustmentSettings turns
// into a build error. No type here maps to 6.
template <class T>
constexpr int32_t kAdjustmentKindOf = 0;
template <>
constexpr int32_t kAdjustmentKindOf<SAdjustmentBrightnessAndContrast> = 1;
template <>
constexpr int32_t kAdjustmentKindOf<SToneLevels> = 2;
template <>
constexpr int32_t kAdjustmentKindOf<SToneCurves> = 3;
template <>
constexpr int32_t kAdjustmentKindOf<SAdjustmentHSV> = 4;
template <>
constexpr int32_t kAdjustmentKindOf<SAdjustmentColorBalance> = 5;
template <>
constexpr int32_t kAdjustmentKindOf<SAdjustmentPosterize> = 7;
template <>
constexpr int32_t kAdjustmentKindOf<SAdjustmentThreshold> = 8;
template <>
constexpr int32_t kAdjustmentKindOf<SAdjustmentGradientMap> = 9;

} // namespace

template <class T>
int32_t SetLayerAdjustmentSettings(const std::shared_ptr<ZTLayer>& layer, const T& settings) {
    static_assert(kAdjustmentKindOf<T> != 0);
    const auto record = GetFilterLayerInfo(layer);
    // Settings never change a layer's kind: SToneLevels is kind 2, so offering it to a tone curve
    // layer, kind 3, returns 0 before anything is stored.
    if (!record || record->kind != kAdjustmentKindOf<T>) return 0;
    record->SetSettings(settings);
    // The tables come from the settings, so they are rebuilt after the store; in the other order
    // the layer would draw with the old ones.
    PrepareFilterLayerInfo(record);
    // The record is stored with the layer's row, which a save writes only for a changed layer.
    layer->NotifyChanged();
    return 1;
}

// The template's body is visible only in this source file, so callers elsewhere link against these
// instances. A new settings type needs a kind above and a line here.
template int32_t SetLayerAdjustmentSettings(const std::shared_ptr<ZTLayer>&, const SAdjustmentBrightnessAndContrast&);
template int32_t SetLayerAdjustmentSettings(const std::shared_ptr<ZTLayer>&, const SToneLevels&);
template int32_t SetLayerAdjustmentSettings(const std::shared_ptr<ZTLayer>&, const SToneCurves&);
template int32_t SetLayerAdjustmentSettings(const std::shared_ptr<ZTLayer>&, const SAdjustmentHSV&);
template int32_t SetLayerAdjustmentSettings(const std::shared_ptr<ZTLayer>&, const SAdjustmentColorBalance&);
template int32_t SetLayerAdjustmentSettings(const std::shared_ptr<ZTLayer>&, const SAdjustmentPosterize&);
template int32_t SetLayerAdjustmentSettings(const std::shared_ptr<ZTLayer>&, const SAdjustmentThreshold&);
template int32_t SetLayerAdjustmentSettings(const std::shared_ptr<ZTLayer>&, const SAdjustmentGradientMap&);

} // namespace Zantor
