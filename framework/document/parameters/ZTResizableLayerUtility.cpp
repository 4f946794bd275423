/*
 * Stores, loads, copies and moves image layers whose untransformed picture lives in a mipmap of
 * its own beside a placement record. The registered factory object carries no state: everything
 * sits in the layer's parameters, which the hooks and getters reach through
 * GetLayerResizableImageInfo and GetLayerImageMipmap, both giving null when the layer or the
 * parameter is absent. On load the record comes first, then the hooks whose stored codes match,
 * then the mipmap and the black index; InstallResizableRenderHooks attaches the same hooks without
 * a row. During a move ResizableMoveOffsetAndExpand raises the record's move flag for tiled
 * layers, and ResizableFixOffsetAndExpand lowers it and refits the offscreens.
 */
#include "framework/document/parameters/ZTResizableLayerUtility.h"

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"
#include "framework/db/ZTElement.h"
#include "framework/db/ZTElementScheme.h"
#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerCopyParameterInfo.h"
#include "framework/document/canvas/ZTLayerParameterIds.h"
#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/canvas/ZTResizableImageInfo.h"
#include "framework/document/canvas/ZTThumbnail.h"
#include "framework/document/parameters/ZTLayerRecordRead.h"
#include "framework/document/parameters/ZTProjectParameterManager.h"
#include "framework/document/parameters/ZTResizableImageDraw.h"
#include "framework/document/parameters/ZTResizableImagePlugIn.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/foundation/HeldCoordinates.h"
#include "framework/foundation/ZTColor.h"
#include "framework/foundation/ZTData.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {

const ZTString kInfoColumn("ResizableImageInfo");
const ZTString kMipmapColumn("ResizableOriginalMipmap");
const ZTString kLockColumn("ResizableLockFlag");
const ZTString kBlackIndexColumn("ResizableBlackIndex");
const ZTString kOffscreenType("DrawToRenderOffscreenType");
const ZTString kMipmapType("DrawToRenderMipmapType");
const ZTString kMoveType("MoveOffsetAndExpandType");
const ZTString kFixType("FixOffsetAndExpandType");
const ZTString kBoundType("RenderBoundForLayerMoveType");
const ZTString kThumbnailType("SetRenderThumbnailInfoType");

// Tells a stored 0 from a column that gave nothing: in both cases the local may hold 0, but only a
// read result of 1 counts as a value. Ask after ReadValues has run.
bool Delivered(ZTDBTableRow* row, const ZTString& column) { return row->GetReadResult(column) == 1; }

} // namespace

void ResetResizableRenderImage(const std::shared_ptr<ZTLayer>& layer) {
    auto offscreen = layer ? layer->GetRenderOffscreen() : nullptr;
    if (!offscreen) return;
    // With a render mipmap the blocks are freed level by level; the offscreen is freed directly
    // only when there is no mipmap. A null level is skipped.
    if (auto mipmap = layer->GetRenderMipmap()) {
        for (int32_t i = 0; i < mipmap->GetLevelCount(); ++i)
            if (auto level = mipmap->GetLevel(i)) level->FreeAllBlockData();
    } else {
        offscreen->FreeAllBlockData();
    }
    SRect changed;
    // Freed blocks alone would leave the levels looking current, so the full bounds are passed on
    // as the area to bring up to date.
    layer->UpdateMipmapRectForced(changed, offscreen->GetBounds(), offscreen);
}

void RefreshResizableRenderImage(const std::shared_ptr<ZTLayer>& layer) {
    ResetResizableRenderImage(layer);
    auto offscreen = layer ? layer->GetRenderOffscreen() : nullptr;
    if (!offscreen) return;
    SRect changed{0, 0, 0, 0};
    // The second update runs over the block-aligned bounds and collects the changed area, which
    // the reset above keeps to itself. It starts from an empty rectangle so that nothing stale is
    // reported.
    layer->UpdateMipmapRectForced(changed, ZTVOffscreen::BlockAlignedRect(offscreen->GetBounds()), offscreen);
    // The area is in the offscreen's own coordinates and is shifted by the render offscreen's
    // origin before listeners get it. With an origin of (-30, 20), a change starting at (0, 0) is
    // reported from (-30, 20).
    layer->NotifyRectChanged(MovedHeld(changed, layer->GetRenderOffscreenOrigin(), 1), layer, 1);
}

void ResizableSetRenderThumbnailInfo(std::shared_ptr<ZTLayer> layer) {
    if (!layer) return;
    const bool plain = IsPlainResizableImageLayer(layer);
    // The source is settled before a thumbnail is created, so a layer with no mipmap to draw from
    // does not gain a thumbnail by this call.
    auto source = plain ? GetLayerImageMipmap(layer) : layer->GetRenderMipmap();
    if (!source) return;
    if (!layer->GetRenderThumbnail()) layer->SetRenderThumbnail(ZTThumbnail::Create(layer));
    auto thumbnail = layer->GetRenderThumbnail();
    if (!thumbnail) return;
    // These two settings apply only when the thumbnail reads the stored image; with the render
    // mipmap as source the thumbnail keeps whatever settings it had.
    if (plain) {
        thumbnail->SetFixMode(0);
        thumbnail->SetDrawEnabled(false);
    }
    thumbnail->SetSourceMipmap(source, layer);
}

void ZTResizableLayerUtility::RegisterLayerOperations(SLayerOperationTable* table) {
    if (table) table->ResizableImageFunctions = GetResizableImageFunctions();
}

void ZTResizableLayerUtility::DeclareLayerParameters(std::shared_ptr<ZTElementScheme> scheme) {
    if (!scheme) return;
    std::shared_ptr<ZTElementScheme> mipmap;
    // The mipmap table is looked up before it is declared, so a table already in the array is
    // linked to and not declared twice. Without an array the link is added with a null scheme.
    if (auto array = scheme->GetArray()) {
        mipmap = array->Find(ZTString("Mipmap"));
        if (!mipmap) mipmap = ZTMipmap::DeclareTable(*array);
    }
    scheme->AddParameter(kInfoColumn, 4, 0, 1, 0);
    scheme->AddLinkedParameter(kMipmapColumn, mipmap, 4, 1, 0);
    scheme->AddParameter(kLockColumn, 1, 0, 1, 0);
    scheme->AddParameter(kBlackIndexColumn, 1, 0, 0, 0);
}

void ZTResizableLayerUtility::WriteLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB* db, ZTDBTableRow* row,
                                                   int32_t keep, bool writeAll) {
    if (!layer || !row) return;
    auto mipmap = GetLayerImageMipmap(layer);
    // Each column has three outcomes: a present parameter writes its value, a removed one writes
    // an empty variant that clears the column, and one that was never there leaves the column
    // alone. Merging the last two cases would wipe stored data the layer simply does not hold.
    if (writeAll) {
        if (auto info = GetLayerResizableImageInfo(layer)) row->SetValue(kInfoColumn, ZTDBVariant(info->WriteData()));
        else if (layer->IsParameterRemoved(LayerParam::kResizableImage)) row->SetValue(kInfoColumn, ZTDBVariant());
        // The row takes the mipmap's main id here, before the mipmap's record is written below;
        // the link therefore depends on the id being the same at both points.
        if (mipmap) row->SetValue(kMipmapColumn, ZTDBVariant(uint32_t(mipmap->GetMainId())));
        else if (layer->IsParameterRemoved(LayerParam::kResizableImageMipmap)) row->SetValue(kMipmapColumn, ZTDBVariant());
        int32_t blackIndex = 0;
        if (layer->GetParameterInt(LayerParam::kResizableImageValue, blackIndex))
            row->SetValue(kBlackIndexColumn, ZTDBVariant(blackIndex));
        else if (layer->IsParameterRemoved(LayerParam::kResizableImageValue))
            row->SetValue(kBlackIndexColumn, ZTDBVariant());
        row->WriteValues();
    }
    // Outside the write-all block on purpose of the data flow: the pixels can be saved even when
    // the layer's columns are not being rewritten.
    if (mipmap && db) mipmap->WriteRecord(*db, keep != 0);
}

void ZTResizableLayerUtility::ReadLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB* db, ZTDBTableRow* row,
                                                  std::shared_ptr<void>) {
    if (!layer || !row) return;
    int32_t offscreenCode = 0, mipmapCode = 0, moveCode = 0, fixCode = 0, boundCode = 0, thumbnailCode = 0;
    int32_t blackIndex = 0;
    uint32_t mipmapId = 0;
    ZTData blob;
    // GetValue is given the addresses of locals, and their contents are used only after
    // ReadValues. Every column has to be requested before that call, and the locals must stay
    // alive until it returns.
    row->GetValue(kOffscreenType, &offscreenCode);
    row->GetValue(kMipmapType, &mipmapCode);
    row->GetValue(kInfoColumn, &blob);
    row->GetValue(kMipmapColumn, &mipmapId);
    row->GetValue(kMoveType, &moveCode);
    row->GetValue(kFixType, &fixCode);
    row->GetValue(kBoundType, &boundCode);
    row->GetValue(kThumbnailType, &thumbnailCode);
    row->GetValue(kBlackIndexColumn, &blackIndex);
    row->ReadValues();
    // A hook is taken over only if its column was delivered and holds this kind's code. For
    // example an offscreen code of 20 attaches the draw hook, while a move code of 20 attaches
    // nothing, since the move hooks expect 10. Codes of other kinds are left for their own
    // readers.
    auto owns = [&](const ZTString& column, int32_t code, int32_t own) { return Delivered(row, column) && code == own; };
    // Without the placement blob the layer is not treated as an image layer: no hook, mipmap or
    // black index is taken from the row, even if those columns were delivered.
    if (!Delivered(row, kInfoColumn)) {
        // Another kind's layer that shares this kind's thumbnail code still needs a main colour to draw with.
        if (!owns(kThumbnailType, thumbnailCode, kResizableMoveCode)) return;
        // Black is filled in only where drawing colour is enabled and no main colour is set, so a
        // colour that was already loaded is not overwritten.
        if (layer->HasParameter(LayerParam::kDrawColorEnable) && !layer->HasParameter(LayerParam::kDrawColorMain))
            layer->SetParameterColor(LayerParam::kDrawColorMain, ZTRGBColor(uint8_t(0), uint8_t(0), uint8_t(0)));
        if (auto thumbnail = layer->GetRenderThumbnail()) thumbnail->SetFixMode(-1);
        return;
    }
    // The blob is parsed inside the callback, so ReadLayerRecord can tie a failure to the image
    // record part. A null result ends the read before any hook is attached, because the hooks work
    // from this record.
    auto record = ReadLayerRecord(layer, ZTUnreadPart::kImageRecord, [&] { return ZTResizableImageInfo::ReadData(blob); });
    if (!record) return;
    layer->SetParameter(LayerParam::kResizableImage, record);
    layer->SetUpdateState(2);
    if (owns(kOffscreenType, offscreenCode, kResizableDrawCode))
        SetLayerDrawToRenderOffscreen(layer, &ResizableDrawToRenderOffscreen, kResizableDrawCode);
    if (owns(kMipmapType, mipmapCode, kResizableDrawCode))
        SetLayerDrawToRenderMipmap(layer, &ResizableDrawToRenderMipmap, kResizableDrawCode);
    if (owns(kMoveType, moveCode, kResizableMoveCode))
        SetLayerMoveOffsetAndExpand(layer, &ResizableMoveOffsetAndExpand, kResizableMoveCode);
    if (owns(kFixType, fixCode, kResizableMoveCode))
        SetLayerFixOffsetAndExpand(layer, &ResizableFixOffsetAndExpand, kResizableMoveCode);
    if (owns(kBoundType, boundCode, kResizableMoveCode))
        SetLayerRenderBoundForLayerMove(layer, &ResizableRenderBoundForLayerMove, kResizableMoveCode);
    if (owns(kThumbnailType, thumbnailCode, kResizableMoveCode))
        SetLayerSetRenderThumbnailInfo(layer, &ResizableSetRenderThumbnailInfo, kResizableMoveCode);
    if (Delivered(row, kMipmapColumn) && db) {
        if (auto mipmap = ZTMipmap::ReadRecord(*db, layer, mipmapId)) {
            layer->SetParameter(LayerParam::kResizableImageMipmap, mipmap);
            // Refreshed after the mipmap is in place, since a plain image layer's thumbnail takes
            // that mipmap as its source.
            layer->RefreshThumbnail();
            // A level chain that loops back or goes on past its count is kept as stored, and told.
            if (mipmap->GetUnreadLevelLink() != 0) ZTCanvas::NoteUnreadPart(layer, ZTUnreadPart::kLayerImage);
        }
    }
    if (Delivered(row, kBlackIndexColumn)) layer->SetParameterInt(LayerParam::kResizableImageValue, blackIndex);
}

// Copies the record, the base image and the black index independently. What the source lacks is
// removed from the destination only when the info asks for it; otherwise the destination keeps its
// own value.
void ZTResizableLayerUtility::CopyLayerParameters(std::shared_ptr<ZTLayerCopyParameterInfo> info) {
    if (!info || !info->GetNewLayer() || !info->GetSourceLayer()) return;
    const auto& source = info->GetSourceLayer();
    const auto& destination = info->GetNewLayer();
    const bool removeAbsent = info->GetRemoveAbsent() != 0;

    if (auto record = GetLayerResizableImageInfo(source))
        destination->SetParameter(LayerParam::kResizableImage, ZTResizableImageInfo::Clone(record));
    else if (removeAbsent)
        destination->RemoveParameter(LayerParam::kResizableImage);

    auto sourceMipmap = GetLayerImageMipmap(source);
    auto sourceImage = sourceMipmap ? sourceMipmap->GetBaseLevel() : nullptr;
    if (sourceImage) {
        // An existing destination mipmap is reused only in remove-absent mode. In the other mode a
        // new one is created and set in its place, and the old one's pixels are not written to.
        std::shared_ptr<ZTMipmap> mipmap = removeAbsent ? GetLayerImageMipmap(destination) : nullptr;
        std::shared_ptr<ZTVOffscreen> image = mipmap ? mipmap->GetBaseLevel() : nullptr;
        if (!image) {
            mipmap = ZTMipmap::Create(destination);
            image = ZTVOffscreen::CreateElement(mipmap);
            mipmap->ResetToBase(image);
            destination->SetParameter(LayerParam::kResizableImageMipmap, mipmap);
            destination->RefreshThumbnail();
        }
        // The old bounds have to be taken before InitAs, which gives the image the source's shape;
        // afterwards the comparison below would always find them equal.
        const SRect before = image->GetBounds();
        image->InitAs(*sourceImage);
        // Equal bounds mean the reduced levels still have the right sizes and need only be marked
        // stale. Going from 800 x 600 to 1024 x 768 instead discards the old reduced levels and
        // builds a chain for 1024 x 768. A newly made image with empty bounds has nothing to
        // discard.
        if (before == sourceImage->GetBounds()) {
            mipmap->InvalidateLevels(true);
        } else {
            if (!before.IsEmpty()) mipmap->DiscardReducedLevels();
            mipmap->BuildLevels(image->GetWidth(), image->GetHeight(), true);
        }
    } else if (removeAbsent) {
        // The mipmap is marked while it can still be reached through the layer; dropping the
        // parameter alone would not tell the mipmap that it is gone.
        if (auto existing = GetLayerImageMipmap(destination)) existing->MarkRemoved();
        destination->RemoveParameter(LayerParam::kResizableImageMipmap);
    }

    int32_t blackIndex = 0;
    if (source->GetParameterInt(LayerParam::kResizableImageValue, blackIndex))
        destination->SetParameterInt(LayerParam::kResizableImageValue, blackIndex);
    else if (removeAbsent)
        destination->RemoveParameter(LayerParam::kResizableImageValue);
}

void ZTResizableLayerUtility::InvalidateLayerCaches(std::shared_ptr<ZTLayer> layer) {
    if (auto mipmap = GetLayerImageMipmap(layer)) mipmap->ResetLevelOffscreens();
}

void RegisterResizableLayerUtility() {
    ZTProjectParameterManager::RegisterFactory(std::make_shared<ZTResizableLayerUtility>());
}

void InstallResizableRenderHooks(const std::shared_ptr<ZTLayer>& layer) {
    if (!layer) return;
    SetLayerDrawToRenderMipmap(layer, &ResizableDrawToRenderMipmap, kResizableDrawCode);
    SetLayerDrawToRenderOffscreen(layer, &ResizableDrawToRenderOffscreen, kResizableDrawCode);
    SetLayerMoveOffsetAndExpand(layer, &ResizableMoveOffsetAndExpand, kResizableMoveCode);
    SetLayerFixOffsetAndExpand(layer, &ResizableFixOffsetAndExpand, kResizableMoveCode);
    SetLayerRenderBoundForLayerMove(layer, &ResizableRenderBoundForLayerMove, kResizableMoveCode);
    SetLayerSetRenderThumbnailInfo(layer, &ResizableSetRenderThumbnailInfo, kResizableMoveCode);
}

// Runs in a fixed order: tiled layers get their render image pinned to the canvas, the fixed
// effect level is dropped or the layer flagged, the change is prepared, and only then does the
// layer move. The layer's own answer is returned unchanged.
uint32_t ResizableMoveOffsetAndExpand(std::shared_ptr<ZTLayer> layer, int32_t dx, int32_t dy, uint32_t flag,
                                      uint32_t& result) {
    if (!layer) return 0;
    if (IsTiledResizableImageLayer(layer)) {
        // The record needs no null check here, because IsTiledResizableImageLayer holds only when
        // there is one.
        GetLayerResizableImageInfo(layer)->SetMoveFlag(1);
        if (layer->TestSelectFlags() && layer->GetRenderOffscreen()) {
            // A tiled image covers the canvas: its render image starts at the canvas origin.
            const SPoint offset = layer->GetOffset();
            // The render offset is the negated layer offset, so the two cancel out. A layer at
            // (30, -20) gets a render offset of (-30, 20), and the sum is (0, 0).
            layer->SetRenderOffscreenOffset(-offset.x, -offset.y);
            ResetResizableRenderImage(layer);
        }
    }
    bool refit = false;
    if (flag) {
        // The presence test must come before the removal, as it decides whether the render image
        // is rebuilt after the move.
        refit = layer->HasParameter(LayerParam::kEffectLevelFixed);
        layer->RemoveParameter(LayerParam::kEffectLevelFixed);
    } else {
        SetLayerFlag1520(layer);
    }
    layer->PrepareOffsetChange(flag, 0, dx, dy);
    const uint32_t answer = layer->MoveOffsetAndExpand(dx, dy, flag, result);
    // Refreshed after the move so that the reported area uses the new render origin.
    if (refit) RefreshResizableRenderImage(layer);
    return answer;
}

// Ends a move. The result parameter works both ways: a nonzero value on entry counts as already
// changed, and on return it is 0 or 1. The return value is 1 for any layer and 0 only for null, in
// which case result is left untouched.
uint32_t ResizableFixOffsetAndExpand(std::shared_ptr<ZTLayer> layer, int32_t x, int32_t y, uint32_t& result,
                                     std::shared_ptr<ZTProgress>) {
    if (!layer) return 0;
    if (auto record = GetLayerResizableImageInfo(layer)) {
        // The two branches exclude each other: a nonzero KindFlag lowers the move flag, while a
        // refresh needs KindFlag and both state flags at 0.
        if (record->KindFlag) record->SetMoveFlag(0);
        if (layer->TestSelectFlags() && record->KindFlag == 0 && record->StateFlags[0] == 0 && record->StateFlags[1] == 0)
            RefreshResizableRenderImage(layer);
    }
    layer->RemoveParameter(LayerParam::kEffectLevelFixed);
    layer->PrepareOffsetChange(1, 1, x, y);
    bool changed = result != 0;
    layer->ResizeOffscreensToCanvas(x, y, changed);
    result = changed ? 1 : 0;
    return 1;
}

uint32_t ResizableRenderBoundForLayerMove(std::shared_ptr<ZTLayer> layer, int32_t width, int32_t height,
                                          const SPoint& origin, const SRect& rect, const SPoint& delta, SRect& result) {
    // With a canvas of 1000 x 800 a tiled layer answers {0, 0, 1000, 800} whatever the delta. All
    // others, a null layer included, go through the general bound calculation.
    if (IsTiledResizableImageLayer(layer)) {
        result = SRect{0, 0, width, height};
        return 1;
    }
    return ZTLayer::RenderBoundForLayerMove(rect, origin, delta, result);
}

std::shared_ptr<ZTResizableImageInfo> GetLayerResizableImageInfo(const std::shared_ptr<ZTLayer>& layer) {
    return layer ? layer->GetResizableImageInfo(LayerParam::kResizableImage) : nullptr;
}

std::shared_ptr<ZTMipmap> GetLayerImageMipmap(const std::shared_ptr<ZTLayer>& layer) {
    std::shared_ptr<ZTMipmap> mipmap;
    if (layer) layer->GetParameter(LayerParam::kResizableImageMipmap, mipmap);
    return mipmap;
}

std::shared_ptr<ZTVOffscreen> GetLayerImageBaseLevel(const std::shared_ptr<ZTLayer>& layer) {
    auto mipmap = GetLayerImageMipmap(layer);
    return mipmap ? mipmap->GetBaseLevel() : nullptr;
}

SPoint GetLayerImageOffset(const std::shared_ptr<ZTLayer>& layer) {
    SPoint offset{0, 0};
    // The point counts only together with a placement record; without the record the answer is (0,
    // 0) even if a point is set.
    if (layer && layer->HasParameter(LayerParam::kResizableImage)) layer->GetParameter(LayerParam::kResizableImagePoint, offset);
    return offset;
}

// Plain means a record and an image mipmap but no vector data. The thumbnail hook relies on this:
// when it holds, the stored image can stand in for the render mipmap.
bool IsPlainResizableImageLayer(const std::shared_ptr<ZTLayer>& layer) {
    return layer && layer->HasParameter(LayerParam::kResizableImage) && !layer->HasParameter(LayerParam::kVectorData) &&
           layer->HasParameter(LayerParam::kResizableImageMipmap);
}

bool IsTiledResizableImageLayer(const std::shared_ptr<ZTLayer>& layer) {
    auto record = GetLayerResizableImageInfo(layer);
    // A record implies a non-null layer, so the selection test at the end can use the layer
    // without its own check.
    return record && record->TileFlags != 0 && layer->TestSelectFlags();
}

int32_t GetResizableUseTiling(const std::shared_ptr<ZTLayer>& layer) {
    auto record = GetLayerResizableImageInfo(layer);
    return record ? record->TileEnabled : 0;
}

int32_t GetResizableTilingPattern(const std::shared_ptr<ZTLayer>& layer) {
    auto record = GetLayerResizableImageInfo(layer);
    if (!record) return 0;
    // Bit 0x10 is tested first and wins: flags of 0x30 give 1, 0x20 alone gives 2, and neither
    // gives 0.
    if (record->TileFlags & 0x10) return 1;
    return (record->TileFlags & 0x20) ? 2 : 0;
}

int32_t GetResizableTilingDirection(const std::shared_ptr<ZTLayer>& layer) {
    auto record = GetLayerResizableImageInfo(layer);
    if (!record) return 0;
    // Bit 2 stands for across and bit 1 for down. Flags of 2 give 1, flags of 1 give 2, and flags
    // of 3 give 0, the same answer as no direction at all, so callers cannot tell those two apart
    // here.
    const bool across = record->TileFlags & 2, down = record->TileFlags & 1;
    if (across && !down) return 1;
    if (down && !across) return 2;
    return 0;
}

namespace {

// Gate for the scale and rotation getters: any TransformKind besides 0 and 1 gives null, so they
// return false and leave out as it was.
std::shared_ptr<ZTResizableImageInfo> AffineRecord(const std::shared_ptr<ZTLayer>& layer) {
    auto record = GetLayerResizableImageInfo(layer);
    return record && (record->TransformKind == 0 || record->TransformKind == 1) ? record : nullptr;
}

} // namespace

bool GetResizableScaleXPercent(const std::shared_ptr<ZTLayer>& layer, double& out) {
    auto record = AffineRecord(layer);
    // The record holds a factor and the caller gets a percentage: 1.5 becomes 150.
    if (record) out = record->ScaleX * 100.0;
    return record != nullptr;
}

bool GetResizableScaleYPercent(const std::shared_ptr<ZTLayer>& layer, double& out) {
    auto record = AffineRecord(layer);
    if (record) out = record->ScaleY * 100.0;
    return record != nullptr;
}

bool GetResizableRotation(const std::shared_ptr<ZTLayer>& layer, double& out) {
    auto record = AffineRecord(layer);
    if (record) out = record->Angle;
    return record != nullptr;
}

bool GetResizableImageRect(const std::shared_ptr<ZTLayer>& layer, SRect& out) {
    auto record = GetLayerResizableImageInfo(layer);
    if (record) out = record->GetPlacementRect();
    return record != nullptr;
}

bool GetResizableOutlineBounds(const std::shared_ptr<ZTLayer>& layer, int32_t, SRect& out) {
    auto record = GetLayerResizableImageInfo(layer);
    if (record) out = record->GetBounds();
    return record != nullptr;
}

void GetResizableCorners(const std::shared_ptr<ZTLayer>& layer, std::vector<SPointD>& out) {
    // Without a record the vector is left as passed in, and no result tells the caller so.
    if (auto record = GetLayerResizableImageInfo(layer)) record->GetCornerPoints(out);
}

} // namespace Zantor
