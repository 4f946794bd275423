/*
 * Keeps, builds and queries the layer state of comic frames: a second mipmap that holds the frame
 * line, its colour types, and the hooks that draw the frame. The layer's parameters are the shared
 * state, filled by the row reader, the copier, the setters and CreateComicFrameFolder, and queried
 * by the Get functions. Hooks arrive in two ways: the builder installs them directly, and the
 * reader picks them by the type numbers in a row, so the numbers of both must agree. Reading has a
 * fixed order: bind every column, fetch, install hooks, then restore the images and colour types.
 * The plug-in entries wrap the same functions behind handle checks.
 */
#include "framework/document/parameters/ZTMaskLayerUtility.h"

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"
#include "framework/db/ZTElement.h"
#include "framework/db/ZTElementScheme.h"
#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerCopyParameterInfo.h"
#include "framework/document/canvas/ZTLayerParameterIds.h"
#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/canvas/ZTPlugInEntryGuard.h"
#include "framework/document/canvas/ZTWrapLayer.h"
#include "framework/document/parameters/ZTMaskLayerDraw.h"
#include "framework/document/parameters/ZTProjectParameterManager.h"
#include "framework/document/parameters/ZTRulerLayerUtility.h"
#include "framework/document/parameters/ZTVectorLayerUtility.h"
#include "framework/document/render/ZTGradationFillInfo.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/document/vector/ZTVectorBalloon.h"
#include "framework/document/vector/ZTVectorManager.h"
#include "framework/foundation/HeldCoordinates.h"
#include "framework/raster/ZTAffine.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {

// Marks a frame folder; set when the folder is built and again when its mask type is read from a
// row.
constexpr uint32_t kFrameAttribute = 0x40;
// Positions in kHookColumns.
enum : int32_t {
    // The order must match kHookColumns entry by entry: the reader passes its loop index straight
    // to InstallMaskHook, so a swapped pair would test a type number against another column's
    // cases.
    kRenderOffscreenHook,
    kMaskOffscreenHook,
    kMaskMipmapHook,
    kSpecialRenderHook,
    kMoveHook,
    kFixHook,
    kMaskBoundHook,
    kHookColumnCount
};
// The type numbers this kind installs hooks for.
constexpr int32_t kFrameLineType = 30;
constexpr int32_t kFrameAreaType = 20;
constexpr int32_t kFolderMaskType = 21;
constexpr int32_t kFolderMipmapType = 10;
// A type number has meaning only within its column: 10 picks the folder's mipmap hook in
// DrawToMaskMipmapType, but the cut-below render in SpecialRenderType.
constexpr int32_t kCutBelowType = 10;
constexpr int32_t kKeepBelowType = 11;
constexpr int32_t kFrameLayerType = 12;
constexpr int32_t kFrameFolderType = 14;
constexpr int32_t kFolderMoveType = 40;
// The vector manager kind that, together with the special render type, makes a layer count as a
// frame in IsFrameOfType.
constexpr int32_t kFrameManagerKind = 3;
constexpr uint32_t kSpecialRenderAttribute = 0x02;

// Holds the main id of the frame-line mipmap, not its pixels; those are in the record the mipmap
// writes for itself.
const ZTString kMipmapColumn("ComicFrameLineMipmap");
const ZTString kColorColumns[3] = {ZTString("ComicFrameColorTypeIndex"), ZTString("ComicFrameColorTypeBlackChecked"),
                                   ZTString("ComicFrameColorTypeWhiteChecked")};
// In writing order; the threshold mask column is declared but never written or read.
const ZTString kPreviewColumns[7] = {
    ZTString("ComicFramePreviewColorTypeIndex"),          ZTString("ComicFramePreviewColorTypeBlackChecked"),
    ZTString("ComicFramePreviewColorTypeWhiteChecked"),   ZTString("ComicFramePreviewColorTypeColorToAlpha"),
    ZTString("ComicFramePreviewColorTypeThresholdImage"), ZTString("ComicFramePreviewColorTypeThresholdAlpha"),
    ZTString("ComicFramePreviewColorTypeApplyOpacity")};
const ZTString kThresholdMaskColumn("ComicFramePreviewColorTypeThresholdMask");
const ZTString kUsePreviewColumn("ComicFrameUsePreviewColorType");

// Gives the address of the field that belongs to kPreviewColumns[i], for i from 1 to 6 only;
// column 0 is the type index, which callers handle themselves. For example i = 3 gives words[2],
// colorToAlpha. The pointer leads into p, so p must outlive its use. Reordering either list alone
// would store values under the wrong column.
uint32_t* PreviewWord(SPreviewRenderColorType& p, int32_t i) {
    uint32_t* words[6] = {&p.black, &p.white, &p.colorToAlpha, &p.imageThreshold, &p.alphaThreshold, &p.applyOpacity};
    return words[i - 1];
}

// Only result 1 counts as a value. With another result the caller's variable is taken to hold its
// default, and the layer's parameter is left alone.
bool Delivered(ZTDBTableRow* row, const ZTString& column) { return row->GetReadResult(column) == 1; }

// The type columns in the order their hooks are installed.
const ZTString kHookColumns[] = {ZTString("DrawToRenderOffscreenType"), ZTString("DrawToMaskOffscreenType"),
                                 ZTString("DrawToMaskMipmapType"),      ZTString("SpecialRenderType"),
                                 ZTString("MoveOffsetAndExpandType"),   ZTString("FixOffsetAndExpandType"),
                                 ZTString("MaskBoundForLayerMoveType")};
const ZTString kRulerRangeColumn("RulerRange");

// The frame-line mipmap's stale reduced blocks mark the mask's blocks of the same index stale, when both
// mipmaps have as many levels: the mask levels are reduced again, and the frame line with them.
void CarryStaleLineBlocks(const std::shared_ptr<ZTLayer>& layer, const std::shared_ptr<ZTMipmap>& line) {
    // The mask mipmap must already be on the layer when this runs; without it nothing is carried
    // over.
    const auto mask = layer->GetMaskMipmap();
    if (!mask || mask->GetLevelCount() != line->GetLevelCount()) return;
    // Starts at 1 because level 0 is the base image itself, not a reduction that could be made
    // again from a finer level.
    for (int32_t level = 1; level < mask->GetLevelCount(); ++level) {
        const auto maskLevel = mask->GetLevel(level);
        const auto lineLevel = line->GetLevel(level);
        if (!maskLevel || !lineLevel) continue;
        // One index addresses both images, so a level of the frame line is expected to be cut into
        // blocks just as the mask's level is.
        for (int32_t i = 0; i < maskLevel->GetBlockCount(); ++i)
            if (!lineLevel->IsBlockClean(i)) maskLevel->MarkBlockUpdated(i);
    }
}


// The frame line's mipmap: a base image laid out for the colour type, levels down to a quarter.
std::shared_ptr<ZTMipmap> MakeFrameLineMipmap(const std::shared_ptr<ZTLayer>& layer, const SLayerColorType& type,
                                              int32_t width, int32_t height, int32_t channelBytes,
                                              int32_t thumbnailWidth, int32_t thumbnailHeight) {
    // The mipmap comes first because its base offscreen is created as an element under it.
    auto mipmap = ZTMipmap::Create(layer);
    auto line = ZTVOffscreen::CreateElement(mipmap);
    const int32_t flags = PixelFlagsFromColorType(type);
    // Index 2 stands for one bit per channel. That layout takes no channel depth, so channelBytes
    // is ignored for it. GetComicFrameColorType makes the reverse step and reports index 2 for a
    // one-bit base.
    if (type.index == 2) line->InitBinary(width, height, flags);
    else line->InitKind(width, height, channelBytes, flags);
    // The base has to be in place before the levels are built, since they are derived from it.
    mipmap->ResetToBase(line);
    const bool fill = false;
    mipmap->BuildLevelsToQuarter(thumbnailWidth, thumbnailHeight, fill);
    return mipmap;
}

} // namespace

// A nonzero flag makes the reader also set kSpecialRenderAttribute on each layer that gets one of
// this kind's special render hooks.
ZTMaskLayerUtility::ZTMaskLayerUtility(uint32_t flag) : m_flag(flag) {}

std::shared_ptr<ZTMipmap> GetComicFrameLineMipmap(const std::shared_ptr<ZTLayer>& layer) {
    std::shared_ptr<ZTMipmap> mipmap;
    // The frame line is kept in a parameter of its own, apart from the mask's mipmap that
    // GetMaskMipmap returns. A null layer and a layer without the parameter both give null.
    if (layer) layer->GetParameter(LayerParam::kMaskMipmap, mipmap);
    return mipmap;
}

void ZTMaskLayerUtility::DeclareLayerParameters(std::shared_ptr<ZTElementScheme> scheme) {
    if (!scheme) return;
    std::shared_ptr<ZTElementScheme> mipmap;
    // The mipmap column links to the Mipmap table, so that table is looked up first and declared
    // only when it is not there yet; without the check a second one would be declared. If the
    // scheme belongs to no array, the column is added with a null link.
    if (auto array = scheme->GetArray()) {
        mipmap = array->Find(ZTString("Mipmap"));
        if (!mipmap) mipmap = ZTMipmap::DeclareTable(*array);
    }
    scheme->AddLinkedParameter(kMipmapColumn, mipmap, 4, 1, 0);
    for (const auto& column : kColorColumns) scheme->AddParameter(column, 1, 0, 0, 0);
    for (int32_t i = 0; i < 3; ++i) scheme->AddParameter(kPreviewColumns[i], 1, 0, 0, 0);
    // From here the declared order departs from kPreviewColumns: the opacity column (6) comes
    // before the two thresholds (4 and 5). Reading and writing address columns by name, so they do
    // not depend on this order.
    scheme->AddParameter(kPreviewColumns[3], 1, 0, 0, 0);
    scheme->AddParameter(kPreviewColumns[6], 1, 0, 0, 0);
    scheme->AddParameter(kPreviewColumns[4], 1, 0, 0, 0);
    scheme->AddParameter(kPreviewColumns[5], 1, 0, 0, 0);
    scheme->AddParameter(kThresholdMaskColumn, 1, 0, 0, 0);
    scheme->AddParameter(kUsePreviewColumn, 1, 0, 0, 0);
}

// Each parameter has three outcomes. One that is present is written; one that was removed is
// written as an empty variant, so that the stored value does not survive; one that is absent
// without having been removed leaves its column unset. Merging the last two cases would wipe
// columns of layers that never had the parameter.
void ZTMaskLayerUtility::WriteLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB* db, ZTDBTableRow* row,
                                              int32_t keep, bool writeAll) {
    if (!layer || !row) return;
    auto mipmap = GetComicFrameLineMipmap(layer);
    if (writeAll) {
        // Stores the id under which the reader later looks up the record written at the end of
        // this function.
        if (mipmap) row->SetValue(kMipmapColumn, ZTDBVariant(uint32_t(mipmap->GetMainId())));
        else if (layer->IsParameterRemoved(LayerParam::kMaskMipmap)) row->SetValue(kMipmapColumn, ZTDBVariant());
        SLayerColorType color;
        if (layer->GetParameter(LayerParam::kMaskColorType, color)) {
            row->SetValue(kColorColumns[0], ZTDBVariant(color.index));
            row->SetValue(kColorColumns[1], ZTDBVariant(color.black));
            row->SetValue(kColorColumns[2], ZTDBVariant(color.white));
        } else if (layer->IsParameterRemoved(LayerParam::kMaskColorType)) {
            for (const auto& column : kColorColumns) row->SetValue(column, ZTDBVariant());
        }
        SPreviewRenderColorType preview;
        if (layer->GetParameter(LayerParam::kMaskPreviewColorType, preview)) {
            row->SetValue(kPreviewColumns[0], ZTDBVariant(preview.index));
            for (int32_t i = 1; i < 7; ++i) row->SetValue(kPreviewColumns[i], ZTDBVariant(*PreviewWord(preview, i)));
        } else if (layer->IsParameterRemoved(LayerParam::kMaskPreviewColorType)) {
            for (const auto& column : kPreviewColumns) row->SetValue(column, ZTDBVariant());
        }
        uint32_t usePreview = 0;
        if (layer->GetParameterUInt(LayerParam::kMaskValue, usePreview))
            row->SetValue(kUsePreviewColumn, ZTDBVariant(usePreview));
        else if (layer->IsParameterRemoved(LayerParam::kMaskValue))
            row->SetValue(kUsePreviewColumn, ZTDBVariant());
        // Sends the values collected above in one write, after all parameters have been looked at.
        row->WriteValues();
    }
    if (mipmap && db) mipmap->WriteRecord(*db, keep != 0);
}

namespace {

// Installs the hook a type number names in its column. A number not listed for the column changes
// nothing, because the columns are shared with other layer kinds: SpecialRenderType 20, for
// instance, belongs to the monochrome fill and passes through here without effect.
void InstallMaskHook(const std::shared_ptr<ZTLayer>& layer, int32_t column, int32_t type, bool noRulerRange,
                     uint32_t flag) {
    switch (column) {
    case kRenderOffscreenHook:
        if (type == kFrameLineType) SetLayerDrawToRenderOffscreen(layer, &ComicFrameDrawToRenderOffscreen, type);
        break;
    case kMaskOffscreenHook:
        if (type == kFrameAreaType) SetLayerDrawToMaskOffscreen(layer, &ComicFrameDrawToMaskOffscreen, type);
        if (type == kFolderMaskType) {
            SetLayerDrawToMaskOffscreen(layer, &ComicFrameFolderDrawToMaskOffscreen, type);
            // Brings back the same attribute and masking bit that CreateComicFrameFolder sets, so
            // a folder read from a row and a newly built one behave alike. A change to one place
            // belongs in the other too.
            layer->SetAttributeFlags(kFrameAttribute, true);
            layer->SetMaskingBit6(true);
            // Range 0 is forced only when the row has no range column, so a stored range is not
            // overwritten here.
            if (noRulerRange) SetLayerRulerRange(layer, 0);
        }
        break;
    case kMaskMipmapHook:
        if (type == kFolderMipmapType) SetLayerDrawToMaskMipmap(layer, &ComicFrameFolderDrawToMaskMipmap, type);
        break;
    case kSpecialRenderHook: {
        LayerSpecialRenderHook hook = nullptr;
        if (type == kCutBelowType) hook = &CutBelowSpecialRender;
        if (type == kKeepBelowType) hook = &KeepBelowSpecialRender;
        if (type == kFrameLayerType) hook = &ComicFrameSpecialRender;
        if (type == kFrameFolderType) hook = &ComicFrameFolderSpecialRender;
        // An unlisted number stops here, before the attribute is touched; this function therefore
        // sets kSpecialRenderAttribute only together with one of the four hooks.
        if (!hook) break;
        SetLayerSpecialRender(layer, hook, type);
        if (flag != 0) layer->SetAttributeFlags(kSpecialRenderAttribute, true);
        break;
    }
    case kMoveHook:
        if (type == kFolderMoveType) SetLayerMoveOffsetAndExpand(layer, &ComicFrameFolderMoveOffsetAndExpand, type);
        break;
    case kFixHook:
        if (type == kFolderMoveType) SetLayerFixOffsetAndExpand(layer, &ComicFrameFolderFixOffsetAndExpand, type);
        break;
    case kMaskBoundHook:
        if (type == kFolderMoveType) SetLayerMaskBoundForLayerMove(layer, &ComicFrameFolderMaskBoundForLayerMove, type);
        break;
    default: break;
    }
}

} // namespace

void ZTMaskLayerUtility::ReadLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB* db, ZTDBTableRow* row,
                                             std::shared_ptr<void>) {
    if (!layer || !row) return;
    // These locals double as defaults: a column the row does not deliver leaves its variable as
    // initialised here.
    int32_t types[kHookColumnCount] = {};
    uint32_t mipmapId = 0, usePreview = 0;
    int32_t range = 1;
    SLayerColorType color;
    SPreviewRenderColorType preview;
    // The GetValue calls only bind columns to variables; ReadValues fills them. The variables must
    // stay in scope, and none of them may be used, until that call has returned.
    for (int32_t i = 0; i < kHookColumnCount; ++i) row->GetValue(kHookColumns[i], &types[i]);
    row->GetValue(kMipmapColumn, &mipmapId);
    row->GetValue(kColorColumns[0], &color.index);
    row->GetValue(kColorColumns[1], &color.black);
    row->GetValue(kColorColumns[2], &color.white);
    row->GetValue(kPreviewColumns[0], &preview.index);
    for (int32_t i = 1; i < 7; ++i) row->GetValue(kPreviewColumns[i], PreviewWord(preview, i));
    row->GetValue(kUsePreviewColumn, &usePreview);
    row->GetValue(kRulerRangeColumn, &range);
    row->ReadValues();
    for (int32_t i = 0; i < kHookColumnCount; ++i)
        if (Delivered(row, kHookColumns[i])) InstallMaskHook(layer, i, types[i], !Delivered(row, kRulerRangeColumn), m_flag);
    bool lineMissing = false;
    if (Delivered(row, kMipmapColumn) && db) {
        if (auto mipmap = ZTMipmap::ReadRecord(*db, layer, mipmapId)) {
            layer->SetParameter(LayerParam::kMaskMipmap, mipmap);
            // Runs after the frame line is stored, and compares it with the mask mipmap the layer
            // has at this moment.
            CarryStaleLineBlocks(layer, mipmap);
            // A level chain that loops back or goes on past its count is kept as stored, and told.
            if (mipmap->GetUnreadLevelLink() != 0) ZTCanvas::NoteUnreadPart(layer, ZTUnreadPart::kLayerImage);
        } else {
            // Only noted for now: the replacement is laid out by the colour type, which has yet to
            // be put on the layer, and it needs the mask's size.
            lineMissing = true;
        }
    }
    // One delivered column is enough to store the whole colour type; the other fields then keep
    // their defaults.
    if (Delivered(row, kColorColumns[0]) || Delivered(row, kColorColumns[1]) || Delivered(row, kColorColumns[2]))
        layer->SetParameter(LayerParam::kMaskColorType, color);
    // A frame line whose row is gone starts again empty, so that the folder draws its frame again.
    if (lineMissing) {
        // The mask gives the replacement its size and channel depth, so without a mask the layer
        // stays without a frame line.
        if (const auto mask = layer->GetMaskOffscreen()) {
            // The image takes the mask's size but the thumbnails take the canvas's. When the
            // parent element is not a canvas, the mask's size serves for both.
            const auto canvas = std::dynamic_pointer_cast<ZTCanvas>(layer->ZTElement::GetParent());
            const int32_t w = canvas ? canvas->GetWidthInPixels() : mask->GetWidth();
            const int32_t h = canvas ? canvas->GetHeightInPixels() : mask->GetHeight();
            auto mipmap = MakeFrameLineMipmap(layer, color, mask->GetWidth(), mask->GetHeight(),
                                              mask->GetChannelDepth(), w, h);
            // The new image is blank. Left clean, its blocks would pass for a finished frame line
            // and would not be drawn.
            mipmap->GetBaseLevel()->MarkAllUpdated();
            layer->SetParameter(LayerParam::kMaskMipmap, mipmap);
        }
    }
    bool anyPreview = false;
    for (const auto& column : kPreviewColumns) anyPreview = anyPreview || Delivered(row, column);
    // As with the colour type, a single delivered column stores the full preview record.
    if (anyPreview) layer->SetParameter(LayerParam::kMaskPreviewColorType, preview);
    // Folds the stored number to a plain switch: a stored 5 becomes 1.
    if (Delivered(row, kUsePreviewColumn)) layer->SetParameterUInt(LayerParam::kMaskValue, usePreview != 0 ? 1u : 0u);
}

// Works in two modes. With removeAbsent the destination ends up mirroring the source, so
// parameters the source lacks are taken away; without it they stay as they are on the destination,
// and only what the source has is carried over.
void ZTMaskLayerUtility::CopyLayerParameters(std::shared_ptr<ZTLayerCopyParameterInfo> info) {
    if (!info || !info->GetNewLayer() || !info->GetSourceLayer()) return;
    const auto& source = info->GetSourceLayer();
    const auto& destination = info->GetNewLayer();
    const bool removeAbsent = info->GetRemoveAbsent() != 0;
    auto sourceMipmap = GetComicFrameLineMipmap(source);
    auto existing = GetComicFrameLineMipmap(destination);
    // A source mipmap without a base level counts as absent, so with removeAbsent it leads to the
    // removal of the destination's frame line.
    if (sourceMipmap && sourceMipmap->GetBaseLevel()) {
        std::shared_ptr<ZTMipmap> mipmap = removeAbsent ? existing : nullptr;
        if (!mipmap) {
            mipmap = ZTMipmap::Create(destination);
            // An empty offscreen is set as the base so that InitAs below has an image to work on.
            mipmap->ResetToBase(ZTVOffscreen::CreateElement(mipmap));
            destination->SetParameter(LayerParam::kMaskMipmap, mipmap);
        }
        auto base = mipmap->GetBaseLevel();
        base->InitAs(*sourceMipmap->GetBaseLevel());
        // Only the base comes from the source. The reduced levels are made from it over its full
        // bounds, so this has to follow InitAs.
        RebuildMipmapLevels(mipmap, base->GetBounds(), true);
    } else if (removeAbsent && existing) {
        destination->RemoveParameter(LayerParam::kMaskMipmap);
        // The mipmap is an element with its own record, so dropping the parameter is not enough
        // and the element is marked too. The local pointer keeps it alive past RemoveParameter.
        existing->MarkRemoved();
    }
    SLayerColorType color;
    if (source->GetParameter(LayerParam::kMaskColorType, color)) destination->SetParameter(LayerParam::kMaskColorType, color);
    else if (removeAbsent) destination->RemoveParameter(LayerParam::kMaskColorType);
    SPreviewRenderColorType preview;
    if (source->GetParameter(LayerParam::kMaskPreviewColorType, preview))
        destination->SetParameter(LayerParam::kMaskPreviewColorType, preview);
    else if (removeAbsent)
        destination->RemoveParameter(LayerParam::kMaskPreviewColorType);
    uint32_t usePreview = 0;
    if (source->GetParameterUInt(LayerParam::kMaskValue, usePreview)) destination->SetParameterUInt(LayerParam::kMaskValue, usePreview);
    else if (removeAbsent) destination->RemoveParameter(LayerParam::kMaskValue);
}

void ZTMaskLayerUtility::InvalidateLayerCaches(std::shared_ptr<ZTLayer> layer) {
    // Touches only the frame line's levels; the layer's render and mask mipmaps are not reached
    // from here.
    if (auto mipmap = GetComicFrameLineMipmap(layer)) mipmap->ResetLevelOffscreens();
}

bool ZTMaskLayerUtility::IsLayerDrawable(std::shared_ptr<ZTLayer> layer) {
    const int32_t type = GetLayerSpecialRenderType(layer);
    return type != kCutBelowType && type != kKeepBelowType;
}

void ZTMaskLayerUtility::RegisterLayerOperations(SLayerOperationTable* table) {
    if (!table) return;
    // The slot numbers are part of the plug-in table's layout. The cast drops the signatures, so
    // the compiler will not notice when an entry's parameters change.
    table->MaskLayerEntries[0] = reinterpret_cast<void*>(&CreateMaskLayer);
    table->MaskLayerEntries[1] = reinterpret_cast<void*>(&ApplyLayerMask);
}

void RegisterMaskLayerUtility(uint32_t flag) {
    ZTProjectParameterManager::RegisterFactory(std::make_shared<ZTMaskLayerUtility>(flag));
}

void CreateComicFrameFolder(std::shared_ptr<ZTLayer>& out, const std::shared_ptr<ZTCanvas>& canvas, int32_t width,
                            int32_t height, const SLayerColorType* colorType, int32_t channelBytes,
                            int32_t thumbnailWidth, int32_t thumbnailHeight,
                            const std::weak_ptr<ZTBrushStyleManager>& brushStyles) {
    // Cleared first, so the caller sees null on each early return; the layer is handed out only
    // once it is complete.
    out.reset();
    if (!canvas) return;
    const SLayerColorType type = colorType ? *colorType : SLayerColorType{};
    auto layer = ZTLayer::CreateWithOffscreen(canvas, width, height, channelBytes, thumbnailWidth, thumbnailHeight);
    if (!layer) return;
    // The frame's mask and line are drawn by the brush kernels, at their depth; the composite widens them.
    const int32_t frameBytes = VectorImageChannelBytes(channelBytes);
    // The mask is an alpha image of its own and uses frameBytes rather than channelBytes, the same
    // depth the frame line gets below.
    auto mask = ZTVOffscreen::CreateElement(layer);
    mask->InitAlpha(width, height, frameBytes);
    layer->SetMaskOffscreen(mask, false);
    layer->SetSelectBit8(true);
    layer->SetMaskingBit1(true);
    layer->SetMaskingBit4(true);
    layer->SetMaskingBit5(true);
    layer->SetMaskingBit6(true);
    layer->SetThumbnailRefresh(thumbnailWidth, thumbnailHeight);
    layer->SetParameter(LayerParam::kMaskMipmap,
                        MakeFrameLineMipmap(layer, type, width, height, frameBytes, thumbnailWidth, thumbnailHeight));
    layer->SetParameter(LayerParam::kMaskColorType, type);
    layer->SetVisibilityBit2(false);
    layer->SetSelectBit9(true);
    SetLayerRulerRange(layer, 0);
    layer->SetAttributeFlags(kFrameAttribute, true);
    // The manager starts without objects, so the new folder fails the withObject tests and
    // GetComicFrameBalloon gives null until a frame shape is added.
    SetLayerVectorManager(layer, std::make_shared<ZTVectorManager>(layer, brushStyles, kFrameManagerKind));
    // Each number passed here must be the one InstallMaskHook accepts for the same function;
    // otherwise a row carrying it would be read back without that hook.
    SetLayerDrawToMaskOffscreen(layer, &ComicFrameFolderDrawToMaskOffscreen, kFolderMaskType);
    SetLayerDrawToMaskMipmap(layer, &ComicFrameFolderDrawToMaskMipmap, kFolderMipmapType);
    SetLayerSpecialRender(layer, &ComicFrameFolderSpecialRender, kFrameFolderType);
    SetLayerMoveOffsetAndExpand(layer, &ComicFrameFolderMoveOffsetAndExpand, kFolderMoveType);
    SetLayerFixOffsetAndExpand(layer, &ComicFrameFolderFixOffsetAndExpand, kFolderMoveType);
    SetLayerMaskBoundForLayerMove(layer, &ComicFrameFolderMaskBoundForLayerMove, kFolderMoveType);
    out = layer;
}

namespace {

// Render type and manager kind must both match, since neither alone makes a frame. A layer without
// a vector manager is refused, which lets callers use the manager after a true result.
bool IsFrameOfType(const std::shared_ptr<ZTLayer>& layer, int32_t type, bool withObject) {
    if (!layer || GetLayerSpecialRenderType(layer) != type) return false;
    const auto manager = GetLayerVectorManager(layer);
    if (!manager || manager->GetKind() != kFrameManagerKind) return false;
    return !withObject || manager->BalloonCount() > 0;
}

} // namespace

bool IsComicFrameFolder(const std::shared_ptr<ZTLayer>& layer, bool withObject) {
    return layer && layer->IsFolder() && IsFrameOfType(layer, kFrameFolderType, withObject);
}

bool IsComicFrameLayer(const std::shared_ptr<ZTLayer>& layer, bool withObject) {
    return IsFrameOfType(layer, kFrameLayerType, withObject);
}

ZTVectorBalloon* GetComicFrameBalloon(const std::shared_ptr<ZTLayer>& layer) {
    const bool withObject = true;
    if (!IsComicFrameFolder(layer, withObject) && !IsComicFrameLayer(layer, withObject)) return nullptr;
    // The tests above have established a manager with at least one balloon, so it is used without
    // a null check.
    return dynamic_cast<ZTVectorBalloon*>(GetLayerVectorManager(layer)->FirstBalloon());
}

SRect GetComicFrameBalloonBounds(const std::shared_ptr<ZTLayer>& layer) {
    SRect bounds{0, 0, 0, 0};
    ZTVectorObject* object = GetComicFrameBalloon(layer);
    if (!object) return bounds;
    double matrix[6] = {1, 0, 0, 0, 1, 0};
    // When the layer has no placement the matrix is ignored and the objects' bounds are taken as
    // they are.
    const bool placed = GetLayerPlacementMatrix(layer, 1.0, matrix);
    for (; object; object = object->GetNextLink()) {
        SRect b = object->GetBounds();
        if (placed) {
            SRectD mapped;
            // Each object's box is mapped before the union. Mapping the united box instead could
            // give a larger result under rotation.
            TransformedBounds(mapped, SRectD{double(b.left), double(b.top), double(b.right), double(b.bottom)}, matrix);
            b = mapped.ToEnclosingRect();
        }
        bounds.Union(b);
    }
    // The mask origin is added last, with sign 1, so it is not itself scaled or turned by the
    // matrix.
    return MovedHeld(bounds, layer->GetMaskOrigin(), 1);
}

bool GetComicFrameColorType(const std::shared_ptr<ZTLayer>& layer, SLayerColorType* out) {
    const auto mipmap = GetComicFrameLineMipmap(layer);
    if (!mipmap) return false;
    SLayerColorType type;
    // The stored type wins. Otherwise it is worked out from the base image, where the one-bit test
    // comes second because it overrides the index taken from the pixel flags. With no base either,
    // the default type is reported and the result is still true.
    if (!layer->GetParameter(LayerParam::kMaskColorType, type)) {
        if (const auto base = mipmap->GetBaseLevel()) {
            SetColorTypeFromPixelFlags(type, base->GetChannelOrder());
            if (base->IsOneBitPerChannel()) type.index = 2;
        }
    }
    // A null out turns the call into a plain test for a frame line.
    if (out) *out = type;
    return true;
}

bool GetComicFramePreviewColorType(const std::shared_ptr<ZTLayer>& layer, SPreviewRenderColorType* out) {
    SPreviewRenderColorType record;
    // On false, out is left as the caller had it.
    if (!layer || !layer->GetParameter(LayerParam::kMaskPreviewColorType, record)) return false;
    if (out) *out = record;
    return true;
}

uint32_t GetComicFrameUsePreviewColorType(const std::shared_ptr<ZTLayer>& layer) {
    return layer ? layer->GetUIntOrZero(LayerParam::kMaskValue) : 0;
}

void SetComicFrameColorType(const std::shared_ptr<ZTLayer>& layer, const SLayerColorType* type) {
    // Records the type only. The frame-line image is not laid out again here and keeps the pixel
    // format it was created with.
    if (layer && type) layer->SetParameter(LayerParam::kMaskColorType, *type);
}

void SetComicFrameUsePreviewColorType(const std::shared_ptr<ZTLayer>& layer, uint32_t use) {
    // Stores the number as given, whereas the reader folds it to 0 or 1.
    if (layer) layer->SetParameterUInt(LayerParam::kMaskValue, use);
}

ZTWrapLayer* CreateMaskLayer(ZTWrapLayer* parent, int32_t index, const char16_t* name, int32_t nameLength,
                             int32_t folderFlag, int32_t colorTypeIndex) {
    return PlugInEntry::Guarded<ZTWrapLayer*>(nullptr, [&]() -> ZTWrapLayer* {
        // The handle is checked with IsLive before it is dereferenced. The canvas is fetched only
        // once there is a layer, so the test on canvas below covers a null parent, a dead handle
        // and a missing canvas together.
        auto folder = parent && ZTPlugInHandle::IsLive(parent) ? parent->GetLayer() : nullptr;
        auto canvas = folder ? parent->GetCanvas() : nullptr;
        if (!canvas || !folder->IsFolder()) return nullptr;
        const int32_t w = canvas->GetWidthInPixels(), h = canvas->GetHeightInPixels();
        // Must come before GetCanvasBrushStyleManager is called for the frame's vector manager,
        // which receives that manager as a weak pointer and does not keep it alive.
        EnsureCanvasBrushStyleManager(canvas);
        const SLayerColorType type{colorTypeIndex, 1, 1};
        std::shared_ptr<ZTLayer> layer;
        CreateComicFrameFolder(layer, canvas, w, h, &type, canvas->GetChannelBytes(), w, h,
                               GetCanvasBrushStyleManager(canvas));
        if (!layer) return nullptr;
        layer->SetFolderBit4(folderFlag != 0);
        // A negative length counts as 0; cast directly to size_t, -1 would become a huge length. A
        // null name leaves the layer's name as it was created.
        if (name) layer->SetName(ZTString(std::u16string_view(name, size_t(nameLength > 0 ? nameLength : 0))));
        const bool placed = index < 0 ? folder->AppendChild(layer) : folder->InsertChild(layer, index);
        if (!placed) return nullptr;
        // The handle is made only after the layer is in the tree, so the failing paths above leave
        // nothing for the caller to release.
        return new ZTWrapLayer(layer, canvas);
    });
}

int32_t ApplyLayerMask(ZTWrapLayer* handle) {
    return PlugInEntry::Guarded<int32_t>(0, [&]() -> int32_t {
        auto layer = handle && ZTPlugInHandle::IsLive(handle) ? handle->GetLayer() : nullptr;
        const bool withObject = false;
        // A folder that has no frame object yet is accepted as well; only the mask is required.
        if (!IsComicFrameFolder(layer, withObject) || !layer->GetMaskOffscreen()) return 0;
        SRect changed;
        // The call wants a rectangle for the changed area; it is not used further.
        layer->UpdateMipmapRectForced(changed, layer->GetMaskOffscreenRect(), layer->GetMaskOffscreen());
        return 1;
    });
}

} // namespace Zantor
