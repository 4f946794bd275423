/*
 * Keeps a layer's gradation fill in its record and turns that record into pixels, moves and
 * thumbnails. New layers get seven operations through InstallOperations, while loaded ones get
 * them back one by one from the codes stored in their row. Both draw operations end in
 * DrawGradationFillBlocks, which skips blocks marked clean, so a change to the record or to the
 * offscreen's offset has to go through ResetGradationFillPixels before the new picture can appear.
 * Moving a selected layer sets the record's moving flag, and the fix step clears it and redraws.
 */
#include "framework/document/parameters/ZTGradationFillLayerUtility.h"

#include <algorithm>

#include "framework/db/ZTDBTable.h"
#include "framework/db/ZTElementScheme.h"
#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerCopyParameterInfo.h"
#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/canvas/ZTWrapLayer.h"
#include "framework/document/parameters/ZTGradationFillPlugIn.h"
#include "framework/document/parameters/ZTLayerRecordRead.h"
#include "framework/document/parameters/ZTMonochromeFillLayerUtility.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/parameters/ZTProjectParameterManager.h"
#include "framework/document/render/ZTGradationFillInfo.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/foundation/HeldCoordinates.h"
#include "framework/foundation/ZTData.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/graphics/context/ZTVOffscreenGraphicContext.h"
#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

namespace {

// These codes are compared with the numbers stored in a layer's row by ReadLayerParameters.
// Changing one makes rows that hold the old number lose that operation on reading.
constexpr int32_t kMipmapCode = 32;
constexpr int32_t kLegacyMipmapCode = 30;
constexpr int32_t kOffscreenCode = 60;
constexpr int32_t kCode = 30;
const ZTString kColumn("GradationFillInfo");

ZTString C(const char* name) { return ZTString(name); }

// The same seven operations are restored singly in ReadLayerParameters, so an operation added here
// also needs its column and code there, or a reloaded layer comes back without it.
void InstallOperations(const std::shared_ptr<ZTLayer>& layer) {
    SetLayerDrawToRenderMipmap(layer, &GradationFillDrawToRenderMipmap, kMipmapCode);
    SetLayerDrawToRenderOffscreen(layer, &GradationFillDrawToRenderOffscreen, kOffscreenCode);
    SetLayerMoveOffsetAndExpand(layer, &GradationFillMoveOffsetAndExpand, kCode);
    SetLayerFixOffsetAndExpand(layer, &GradationFillFixOffsetAndExpand, kCode);
    SetLayerRenderBoundForLayerMove(layer, &GradationFillRenderBoundForLayerMove, kCode);
    SetLayerSetRenderThumbnailInfo(layer, &FillLayerSetRenderThumbnailInfo, kCode);
    SetLayerDrawRenderThumbnail(layer, &GradationFillDrawRenderThumbnail, kCode);
}

// Takes canvas coordinates: a rectangle measured in the offscreen must first be shifted by the
// offscreen's origin, as RefreshGradationFillLayer does.
void ReportCanvasRect(const std::shared_ptr<ZTLayer>& layer, const SRect& rect) {
    layer->PropagateRectToParent(rect, layer, true);
}

// The 4 x 4 checkerboard behind transparent thumbnails: grey where (x / 4) and (y / 4) differ in parity.
void FillChecker(const std::shared_ptr<ZTVOffscreen>& target, const SRect& rect) {
    const ZTChannel opaque(uint8_t(255));
    const ZTRGBColor grey(uint8_t(210), uint8_t(210), uint8_t(210)), white(uint8_t(255), uint8_t(255), uint8_t(255));
    // White goes down over the whole rectangle first, so the loops below only have to paint the
    // grey squares.
    ZTVOffscreen::FillRect(target.get(), rect, white, &opaque);
    // Clearing the two low bits rounds down to a multiple of 4, for negative values too, so the
    // pattern hangs on the offscreen's (0, 0) and not on the rectangle's corner. A left edge of 6
    // starts at 4, and Intersect cuts the overhang off again.
    for (int32_t y = rect.top & ~3; y < rect.bottom; y += 4)
        for (int32_t x = rect.left & ~3; x < rect.right; x += 4) {
            // At (4, 0) the parities are 1 and 0, which gives grey; at (4, 4) they are 1 and 1,
            // which gives white.
            if (((x >> 2) ^ (y >> 2)) & 1) {
                SRect square{x, y, x + 4, y + 4};
                if (square.Intersect(rect)) ZTVOffscreen::FillRect(target.get(), square, grey, &opaque);
            }
        }
}

// The fitted size of a thumbnail image for a canvas of another shape (never below 24 or half a side).
void FitThumbnail(int32_t w, int32_t h, int32_t canvasWidth, int32_t canvasHeight, SRect& placed) {
    // Only the side that is shorter on the canvas shrinks, and the result is centred. A 100 x 100
    // thumbnail of a 400 x 300 canvas gets a height of 75, from top 12 to bottom 87; for 1000 x
    // 200 the ratio 0.2 is raised to 0.5 and the height is 50. Both canvas sizes must be positive,
    // as they are divisors; the caller checks this.
    placed = SRect{0, 0, w, h};
    if (canvasWidth > canvasHeight) {
        const int32_t fitted = std::max(int32_t(std::max(double(canvasHeight) / canvasWidth, 0.5) * h), 24);
        placed.top = (h - fitted) / 2;
        placed.bottom = placed.top + fitted;
    } else {
        const int32_t fitted = std::max(int32_t(std::max(double(canvasWidth) / canvasHeight, 0.5) * w), 24);
        placed.left = (w - fitted) / 2;
        placed.right = placed.left + fitted;
    }
}

} // namespace

// ---- factory ----

void ZTGradationFillLayerUtility::RegisterLayerOperations(SLayerOperationTable* table) {
    if (table) table->GradationFillFunctions = GetGradationFillFunctions();
}

// The new layer gets a clone because the record is mutable state: a move writes its moving flag
// into it, and a shared record would carry that to the other layer. When the source has no record,
// the new layer keeps its own unless the copy asks for absent parameters to be removed.
void ZTGradationFillLayerUtility::CopyLayerParameters(std::shared_ptr<ZTLayerCopyParameterInfo> info) {
    if (!info || !info->GetNewLayer() || !info->GetSourceLayer()) return;
    if (auto record = info->GetSourceLayer()->GetGradationFillInfo())
        info->GetNewLayer()->SetGradationFillInfo(CloneGradationFillInfo(*record));
    else if (info->GetRemoveAbsent())
        info->GetNewLayer()->RemoveParameter(LayerParam::kGradationFill);
}

// Three cases: a record is written as bytes, a removed record overwrites the column with an empty
// value, and a layer that never had one leaves the column alone. Without writeAll nothing is
// written. The operation codes are not written here.
void ZTGradationFillLayerUtility::WriteLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB*, ZTDBTableRow* row,
                                                       int32_t, bool writeAll) {
    if (!writeAll || !layer || !row) return;
    if (auto record = layer->GetGradationFillInfo()) row->SetValue(kColumn, ZTDBVariant(WriteGradationFillInfo(*record)));
    else if (layer->IsParameterRemoved(LayerParam::kGradationFill)) row->SetValue(kColumn, ZTDBVariant());
    row->WriteValues();
}

void ZTGradationFillLayerUtility::ReadLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB*, ZTDBTableRow* row,
                                                      std::shared_ptr<void>) {
    if (!layer || !row) return;
    const char* const columns[7] = {"DrawToRenderOffscreenType", "DrawToRenderMipmapType",  "MoveOffsetAndExpandType",
                                    "FixOffsetAndExpandType",    "RenderBoundForLayerMoveType", "SetRenderThumbnailInfoType",
                                    "DrawRenderThumbnailType"};
    int32_t codes[7] = {};
    ZTData record;
    // The GetValue calls only name the columns and where their values go; ReadValues fills them
    // in. The targets must therefore stay alive until then, and GetReadResult has a meaning only
    // afterwards.
    row->GetValue(C(columns[0]), &codes[0]);
    row->GetValue(C(columns[1]), &codes[1]);
    row->GetValue(kColumn, &record);
    for (int32_t i = 2; i < 7; ++i) row->GetValue(C(columns[i]), &codes[i]);
    row->ReadValues();
    // An operation is installed only if its column was really read and holds this kind's code, so
    // a row with other codes leaves the layer's operations as they are.
    auto is = [&](int32_t i, int32_t code) { return row->GetReadResult(C(columns[i])) == 1 && codes[i] == code; };
    // Remembered because the older mipmap code 30 is accepted only beside a matching offscreen
    // code. Such a layer is then given the current code 32.
    const bool offscreen = is(0, kOffscreenCode);
    if (offscreen) SetLayerDrawToRenderOffscreen(layer, &GradationFillDrawToRenderOffscreen, kOffscreenCode);
    // Files of an older writer keep 30 for the mipmap operation beside a valid offscreen operation.
    if (is(1, kMipmapCode) || (offscreen && is(1, kLegacyMipmapCode)))
        SetLayerDrawToRenderMipmap(layer, &GradationFillDrawToRenderMipmap, kMipmapCode);
    if (is(2, kCode)) SetLayerMoveOffsetAndExpand(layer, &GradationFillMoveOffsetAndExpand, kCode);
    if (is(3, kCode)) SetLayerFixOffsetAndExpand(layer, &GradationFillFixOffsetAndExpand, kCode);
    if (is(4, kCode)) SetLayerRenderBoundForLayerMove(layer, &GradationFillRenderBoundForLayerMove, kCode);
    if (is(5, kCode)) {
        SetLayerSetRenderThumbnailInfo(layer, &FillLayerSetRenderThumbnailInfo, kCode);
        layer->RefreshThumbnail();
    }
    if (is(6, kCode)) SetLayerDrawRenderThumbnail(layer, &GradationFillDrawRenderThumbnail, kCode);
    // The operations may already be installed at this point. Without a record the drawing ones
    // return early and the thumbnail is painted red.
    if (row->GetReadResult(kColumn) != 1) return;
    // A null result leaves the layer without a new record and its update state untouched.
    auto info = ReadLayerRecord(layer, ZTUnreadPart::kGradationFill, [&] { return ReadGradationFillInfo(record); });
    if (!info) return;
    layer->SetGradationFillInfo(info);
    layer->SetUpdateState(2);
}

void ZTGradationFillLayerUtility::DeclareLayerParameters(std::shared_ptr<ZTElementScheme> scheme) {
    if (!scheme) return;
    // The Mipmap table may already be declared in the same scheme, so it is added only when the
    // lookup fails.
    if (auto array = scheme->GetArray(); array && !array->Find(C("Mipmap"))) ZTMipmap::DeclareTable(*array);
    scheme->AddParameter(kColumn, 4, 0, 1, 0);
}

void RegisterGradationFillLayerUtility() {
    ZTProjectParameterManager::RegisterFactory(std::make_shared<ZTGradationFillLayerUtility>());
}

// ---- the kind's functions ----

std::shared_ptr<ZTGradationFillInfo> GetGradationFillInfo(const std::shared_ptr<ZTLayer>& layer) {
    return layer ? layer->GetGradationFillInfo() : nullptr;
}

// Answers 0 for a null layer and for a missing record as well, so 0 alone does not prove that the
// layer holds a gradation.
int32_t IsGradationFillSingleColor(const std::shared_ptr<ZTLayer>& layer) {
    auto info = GetGradationFillInfo(layer);
    return info && info->IsSingleColor() ? 1 : 0;
}

bool IsSingleColorFillLayer(const std::shared_ptr<ZTLayer>& layer) {
    return (IsGradationFillLayer(layer) && IsGradationFillSingleColor(layer)) || GetMonochromeFillInfo(layer) != nullptr;
}

bool IsGradationFillVariant(const std::shared_ptr<ZTLayer>& layer) {
    return IsGradationFillLayer(layer) && IsGradationFillSingleColor(layer) != 0;
}

// Black is also a possible fill colour, so a caller that must tell the two apart has to ask
// IsSingleColorFillLayer first.
ZTRGBColor GetFillLayerColor(const std::shared_ptr<ZTLayer>& layer) {
    if (!IsSingleColorFillLayer(layer)) return ZTRGBColor(uint8_t(0), uint8_t(0), uint8_t(0));
    if (IsGradationFillLayer(layer) && IsGradationFillSingleColor(layer)) return GetGradationFillSingleColor(layer);
    return GetMonochromeFillColor(layer);
}

ZTRGBColor GetGradationFillSingleColor(const std::shared_ptr<ZTLayer>& layer) {
    auto info = GetGradationFillInfo(layer);
    return info ? info->GetSingleColor() : ZTRGBColor(uint8_t(0), uint8_t(0), uint8_t(0));
}

// Decides whether a move redraws the fill or takes the common path. The lookup answers null for a
// null layer, so the selection test is not reached then.
bool IsGradationFillMoveTarget(const std::shared_ptr<ZTLayer>& layer) {
    return GetGradationFillInfo(layer) && layer->IsSelected();
}

// Frees the blocks and marks them updated, which makes DrawGradationFillBlocks draw them again.
// With a mipmap this is done for each existing level, otherwise for the offscreen alone.
void ResetGradationFillPixels(const std::shared_ptr<ZTLayer>& layer) {
    auto offscreen = layer ? layer->GetRenderOffscreen() : nullptr;
    if (!offscreen) return;
    auto drop = [](const std::shared_ptr<ZTVOffscreen>& image) {
        image->FreeAllBlockData();
        image->MarkAllUpdated();
    };
    if (auto mipmap = layer->GetRenderMipmap()) {
        for (int32_t i = 0; i < mipmap->GetLevelCount(); ++i) {
            auto image = mipmap->GetLevel(i);
            if (!image) continue;
            drop(image);
            // Freed blocks read as the initial colour, so reduced levels must take over the
            // offscreen's; a single-colour fill has no other pixels to show.
            if (i > 0) image->CopyInitColor(*offscreen);
        }
    } else {
        drop(offscreen);
    }
    SRect out;
    layer->UpdateMipmapRectForced(out, offscreen->GetBounds(), offscreen);
}

// Drops the pixels, forces the levels to follow and reports the area to the canvas. Used once a
// move has ended or been fixed.
void RefreshGradationFillLayer(const std::shared_ptr<ZTLayer>& layer) {
    ResetGradationFillPixels(layer);
    auto offscreen = layer ? layer->GetRenderOffscreen() : nullptr;
    if (!offscreen) return;
    SRect rect = ZTVOffscreen::BlockAlignedRect(offscreen->GetBounds()), out;
    layer->UpdateMipmapRectForced(out, rect, offscreen);
    // The forced update returns the area it touched in out, which is joined in so that the canvas
    // report covers both.
    rect.Union(out);
    ReportCanvasRect(layer, MovedHeld(rect, layer->GetRenderOffscreenOrigin(), 1));
}

void UpdateGradationFillLayer(const std::shared_ptr<ZTLayer>& layer) {
    if (!layer) return;
    layer->RefreshThumbnail();
    auto info = GetGradationFillInfo(layer);
    // Stays at its default for a real gradation, which wipes a colour left over from single-colour
    // mode.
    ZTVInitColorData init;
    if (info && info->IsSingleColor()) init = FillInitColor(info->GetSingleColor());
    // Must come before the reset, which copies this colour into the reduced levels.
    if (auto offscreen = layer->GetRenderOffscreen()) offscreen->SetInitColor(init);
    ResetGradationFillPixels(layer);
    // With a mask that is shown and not in masking state, the mask's rectangle is reported in
    // place of the offscreen's.
    const bool mask = layer->GetMaskOffscreen() && layer->IsMaskShown() && !layer->IsMasking();
    ReportCanvasRect(layer, mask ? layer->GetMaskOffscreenRect() : layer->GetRenderOffscreenRect());
}

void DrawGradationFillBlocks(const std::shared_ptr<ZTLayer>& layer, const std::shared_ptr<ZTVOffscreen>& offscreen,
                             const SRect& rect, const SPoint& origin, double scale,
                             const std::shared_ptr<ZTProgress>& progress) {
    auto info = GetGradationFillInfo(layer);
    if (!info || !offscreen) return;
    // Two rows of three, with the shift in elements 2 and 5. It is used only if the layer supplies
    // a placement matrix; otherwise the fill is drawn from origin and scale alone.
    double matrix[6] = {1, 0, 0, 0, 1, 0};
    bool transformed = false;
    if (!info->IsSingleColor() && GetLayerPlacementMatrix(layer, scale, matrix)) {
        transformed = true;
        // The matrix leads to scaled canvas positions, so the origin is scaled before it is taken
        // off: origin (10, 20) at scale 0.5 subtracts 5 and 10.
        matrix[2] -= origin.x * scale;
        matrix[5] -= origin.y * scale;
    }
    // Counting goes on from the current position, so several draws can share one progress.
    int64_t position = progress ? progress->GetPosition() : 0;
    ZTVBlockGetter getter(offscreen.get(), rect, 1);
    SRect piece;
    while (getter.NextBlock(piece)) {
        // The mark is read before drawing and handed back when the block is marked clean, so that
        // the clean state refers to what was drawn and not to a change that came in meanwhile.
        const uint32_t seen = offscreen->BlockDirtyMarkAt(piece.left, piece.top);
        if (offscreen->IsBlockCleanAt(piece.left, piece.top)) continue;
        // In single-colour mode the block is only marked clean, as its initial colour is already
        // the picture.
        if (!info->IsSingleColor()) {
            ZTVOffscreen::ClearRect(offscreen.get(), piece);
            if (transformed) info->RenderFillTransformed(offscreen, matrix, piece);
            else info->RenderFill(offscreen, origin.x, origin.y, piece, scale);
        }
        offscreen->MarkBlockCleanAt(piece.left, piece.top, seen);
        if (!progress) continue;
        ProgressSetPosition(progress, ++position);
        // Checked after the block has been marked clean, so a cancelled draw keeps its finished
        // blocks and the next call goes on with the stale ones.
        if (ProgressIsCancelled(progress)) return;
        progress->Update();
    }
}

// Returns null if the layer cannot be created. The thumbnail is left unset; NewGradationFillLayer
// adds it.
std::shared_ptr<ZTLayer> BuildGradationFillLayer(const std::shared_ptr<ZTCanvas>& canvas, int32_t width, int32_t height) {
    auto layer = ZTLayer::Create(canvas);
    if (!layer) return nullptr;
    auto offscreen = ZTVOffscreen::CreateElement(layer);
    offscreen->InitKind(width, height, 1, 33);
    layer->SetRenderOffscreen(offscreen, true);
    layer->UpdateMipmapsToQuarter(offscreen->GetBounds(), false);
    layer->SetUpdateState(2);
    layer->SetGradationFillInfo(CreateGradationFillInfo());
    InstallOperations(layer);
    return layer;
}

std::shared_ptr<ZTLayer> NewGradationFillLayer(const std::shared_ptr<ZTCanvas>& canvas, int32_t width, int32_t height,
                                               int32_t thumbnailWidth, int32_t thumbnailHeight) {
    auto layer = BuildGradationFillLayer(canvas, width, height);
    if (!layer) return nullptr;
    // Comes last because the thumbnail is drawn from the record by an installed operation, and
    // both must be in place.
    layer->SetThumbnailRefresh(thumbnailWidth, thumbnailHeight);
    layer->RefreshThumbnail();
    return layer;
}

void GradationFillDrawToRenderOffscreen(std::shared_ptr<ZTLayer> layer, SRect rect, std::shared_ptr<ZTProgress> progress) {
    if (!layer || !layer->ClipRectToDrawableArea(rect, 1.0)) return;
    auto offscreen = layer->GetRenderOffscreen();
    if (!offscreen) return;
    // Clean marks belong to whole blocks, so the clipped rectangle is widened to block edges
    // again; a partly drawn block could not be marked clean.
    DrawGradationFillBlocks(layer, offscreen, ZTVOffscreen::BlockAlignedRect(rect), layer->GetRenderOffscreenOffset(), 1.0,
                            progress);
}

void GradationFillDrawToRenderMipmap(std::shared_ptr<ZTLayer> layer, SRect rect, int32_t level) {
    auto info = GetGradationFillInfo(layer);
    auto mipmap = layer ? layer->GetRenderMipmap() : nullptr;
    // A single-colour fill needs no pixels on any level.
    if (!info || info->IsSingleColor() || !mipmap) return;
    if (info->IsMoving() || info->GetModeWord() != 0 || level > 0) {
        // Each level at its own scale: nothing is carried from level to level.
        auto image = mipmap->GetLevel(level);
        const double s = MipmapLevelScale(level);
        if (!image || !layer->ClipRectToDrawableArea(rect, s)) return;
        DrawGradationFillBlocks(layer, image, ZTVOffscreen::BlockAlignedRect(rect), layer->GetRenderOffscreenOffset(), s,
                                nullptr);
        return;
    }
    auto top = mipmap->GetLevel(0), base = mipmap->GetBaseLevel();
    if (!top || !base || !layer->ClipRectToDrawableArea(rect, 1.0)) return;
    rect = ZTVOffscreen::BlockAlignedRect(rect);
    // If either the top or the base level is clean over the rectangle, there is nothing to draw.
    if (top->IsRectClean(rect.left, rect.top, rect.right, rect.bottom)) return;
    if (base->IsRectClean(rect.left, rect.top, rect.right, rect.bottom)) return;
    // At rest, with mode word 0, level 0 is drawn once at full scale into the base level, and
    // UpdateMipmapRect then carries the result to the mipmap.
    DrawGradationFillBlocks(layer, base, rect, layer->GetRenderOffscreenOffset(), 1.0, nullptr);
    SRect out;
    layer->UpdateMipmapRect(out, rect, base);
}

uint32_t GradationFillMoveOffsetAndExpand(std::shared_ptr<ZTLayer> layer, int32_t dx, int32_t dy, uint32_t end,
                                          uint32_t& changed) {
    if (!layer) return 0;
    if (IsGradationFillMoveTarget(layer)) {
        GetGradationFillInfo(layer)->SetMoving(1);
        if (layer->GetRenderOffscreen()) {
            const SPoint offset = layer->GetOffset();
            // The offscreen's offset cancels the layer's, so the offscreen stays put while the
            // fill travels within it: a layer offset of (30, -5) gives (-30, 5). The old pixels no
            // longer fit and are dropped.
            layer->SetRenderOffscreenOffset(-offset.x, -offset.y);
            ResetGradationFillPixels(layer);
        }
    }
    bool refresh = false;
    // The parameter is set during the steps of a move and removed by the last one. Only that
    // removal asks for a refresh, so an end step without earlier steps does not redraw here.
    if (end && layer->HasParameter(LayerParam::kEffectLevelFixed)) {
        layer->RemoveParameter(LayerParam::kEffectLevelFixed);
        refresh = true;
    } else if (!end) {
        layer->SetParameterUInt(LayerParam::kEffectLevelFixed, 1);
    }
    const uint32_t result = layer->MoveOffsetAndExpand(dx, dy, end, changed);
    // Runs after the common move, so that the redraw and the canvas report use the final offset.
    if (refresh) RefreshGradationFillLayer(layer);
    return result;
}

uint32_t GradationFillFixOffsetAndExpand(std::shared_ptr<ZTLayer> layer, int32_t dx, int32_t dy, uint32_t& changed,
                                         std::shared_ptr<ZTProgress>) {
    if (!layer) return 0;
    // Cleared before the refresh below, so the redraw treats the record as resting and level 0 can
    // go through the base level again.
    if (auto info = GetGradationFillInfo(layer); info && info->IsMoving()) info->SetMoving(0);
    layer->RemoveParameter(LayerParam::kEffectLevelFixed);
    // The common fix step; the layer's FixOffsetAndExpand is what calls this operation.
    bool grew = false;
    layer->ResizeOffscreensToCanvas(dx, dy, grew);
    // The flag is only ever raised here, so a 1 already set by the caller survives.
    if (grew) changed = 1;
    RefreshGradationFillLayer(layer);
    return 1;
}

uint32_t GradationFillRenderBoundForLayerMove(std::shared_ptr<ZTLayer> layer, int32_t width, int32_t height,
                                              const SPoint& move, const SRect& rect, const SPoint& grow, SRect& out) {
    // A moved fill is redrawn and not shifted, so pixels may change anywhere and the whole width x
    // height is returned. Other layers get the common bound.
    if (IsGradationFillMoveTarget(layer)) {
        out = SRect{0, 0, width, height};
        return 1;
    }
    return ZTLayer::RenderBoundForLayerMove(rect, move, grow, out);
}

// Returns 1 on each path, even without an offscreen or a record, so the result does not tell
// whether a picture was drawn.
uint32_t DrawGradationFillThumbnail(const std::shared_ptr<ZTLayer>& layer, const std::shared_ptr<ZTVOffscreen>& offscreen,
                                    const SRect& rect, uint32_t keepAspect, int32_t canvasWidth, int32_t canvasHeight,
                                    int32_t background) {
    if (!offscreen) return 1;
    const ZTChannel opaque(uint8_t(255));
    auto info = GetGradationFillInfo(layer);
    if (!info) {
        ZTVOffscreen::FillRect(offscreen.get(), rect, ZTRGBColor(uint8_t(255), uint8_t(0), uint8_t(0)), &opaque);
        return 1;
    }
    ZTRGBColor main, sub;
    const bool drawColors = GetLayerDrawColorEnable(layer) != 0;
    if (info->IsSingleColor()) {
        ZTRGBColor color = info->GetSingleColor();
        // The layer's draw colour replaces the fill's only when it is enabled and can be read.
        if (drawColors && GetLayerDrawColor(layer, main)) color = main;
        ZTVOffscreen::FillRect(offscreen.get(), rect, color, &opaque);
        return 1;
    }
    // Recolouring needs both the main and the sub colour; if one is missing, the gradation keeps
    // its own colours.
    const bool recolour = drawColors && GetLayerDrawColor(layer, main) && GetLayerSubDrawColor(layer, sub);
    if (background) FillChecker(offscreen, rect);
    else ZTVOffscreen::ClearRect(offscreen.get(), rect);
    const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
    const bool fit = keepAspect && canvasWidth > 0 && canvasHeight > 0 && canvasWidth != canvasHeight;
    SRect placed{0, 0, w, h};
    if (fit) FitThumbnail(w, h, canvasWidth, canvasHeight, placed);
    const bool contentFit = fit && info->GetShape() == 2;
    // A deeper thumbnail is drawn at one byte and put in through the graphic context, whose draw takes any depth.
    const bool deep = offscreen->GetChannelDepth() != 1;
    auto image = ZTVOffscreen::Create();
    // For a content fit the preview is first rendered at the full w x h, and only what it draws is
    // scaled into the placed area afterwards.
    const int32_t iw = contentFit ? w : placed.right - placed.left, ih = contentFit ? h : placed.bottom - placed.top;
    if (deep) image->InitKind(iw, ih, 1, offscreen->GetChannelOrder());
    else image->InitLike(iw, ih, *offscreen);
    image->CopyInitColor(*offscreen);
    info->RenderPreview(image, 0, 0, image->GetWidth(), image->GetHeight());
    SRect content;
    if (contentFit && image->GetContentRect(content) && !content.IsEmpty()) {
        // An ellipse is fitted by what it draws, not by its box.
        const int32_t fw = placed.right - placed.left, fh = placed.bottom - placed.top;
        const int32_t cw = content.right - content.left, ch = content.bottom - content.top;
        // The smaller ratio keeps the shape's proportions. With an area of 100 x 75 and content of
        // 80 x 80 the ratios are 1.25 and 0.9375, so the content becomes 75 x 75 and lies centred
        // at left 12, top 0.
        const double k = std::min(double(fw) / cw, double(fh) / ch);
        const int32_t sw = int32_t(cw * k), sh = int32_t(ch * k);
        auto second = ZTVOffscreen::Create();
        second->InitLike(fw, fh, *image);
        second->CopyInitColor(*offscreen);
        const SRect to{(fw - sw) / 2, (fh - sh) / 2, (fw - sw) / 2 + sw, (fh - sh) / 2 + sh};
        ZTVOffscreen::StretchCopyTo(second, to, image, content, 2);
        image = second;
    } else if (contentFit) {
        // Nothing was drawn, so the image still has the full size, and the placement must return
        // to the full box to match it.
        placed = SRect{0, 0, w, h};
    }
    const int32_t x = rect.left + placed.left, y = rect.top + placed.top;
    const int32_t pw = image->GetWidth(), ph = image->GetHeight();
    // Onto a deeper thumbnail through a clear one-byte image of the picture's size.
    auto onto = offscreen;
    SPoint at{x, y};
    if (deep) {
        onto = ZTVOffscreen::Create();
        onto->InitKind(pw, ph, 1, image->GetChannelOrder());
        // The intermediate image is filled from its own corner; the position in the thumbnail is
        // applied only when the context draws it at x, y.
        at = SPoint{0, 0};
    }
    if (recolour)
        ZTVOffscreen::CompositeTwoColors(onto.get(), at.x, at.y, pw, ph, image.get(), 0, 0, 0, 256, 0, main, sub);
    else
        ZTVOffscreen::CompositePlain(onto.get(), at.x, at.y, pw, ph, image.get(), 0, 0, 0, 256, 0);
    if (deep) {
        ZTVOffscreenGraphicContext context;
        context.SetTarget(offscreen);
        context.BeginDraw();
        context.SetClipRect(offscreen->GetBounds());
        context.DrawOffscreen(x, y, *onto, 0, 0, pw, ph, opaque, 2);
        context.EndDraw();
    }
    return 1;
}

// Passes 0 for the background, so transparent parts stay clear instead of showing the
// checkerboard.
uint32_t GradationFillDrawRenderThumbnail(std::shared_ptr<ZTLayer> layer, std::shared_ptr<ZTVOffscreen> offscreen,
                                          SRect rect, uint32_t keepAspect, int32_t canvasWidth, int32_t canvasHeight) {
    return DrawGradationFillThumbnail(layer, offscreen, rect, keepAspect, canvasWidth, canvasHeight, 0);
}

// Shared edges count as inside, so a rectangle lies inside itself. Empty rectangles get no special
// treatment.
bool IsRectInsideRect(const SRect& a, const SRect& b) {
    return a.left >= b.left && a.right <= b.right && a.top >= b.top && a.bottom <= b.bottom;
}

} // namespace Zantor
