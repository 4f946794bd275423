/*
 * Keeps 3D scenes attached to layers and draws them into the layers' render images. Each such
 * layer holds a manager, and the canvas holds one loader that carries model data between the
 * managers and the database. On save the managers push their models into the loader before its
 * record is written; on load the layer and canvas rows are read first, and a completing pass then
 * hands the loader's items to the managers. Drawing runs tile by tile under the lock of the
 * current 3D operation. Reading a layer installs the draw, move and fix functions named by the
 * codes in its row.
 */
#include "framework/document/parameters/ZT3DLayerUtility.h"

#include <algorithm>
#include <cstring>

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"
#include "framework/db/ZTElementScheme.h"
#include "framework/document/3d/ZT3DManager.h"
#include "framework/document/3d/ZT3DModelDataLoader.h"
#include "framework/document/3d/ZT3DOperationHost.h"
#include "framework/document/3d/ZTOffscreenColorPass.h"
#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerCopyParameterInfo.h"
#include "framework/document/canvas/ZTLayerManager.h"
#include "framework/document/canvas/ZTLayerParameterIds.h"
#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/parameters/ZTLayerEffectAccessors.h"
#include "framework/document/parameters/ZTProjectParameterManager.h"
#include "framework/document/parameters/ZTSelectAreaLayerUtility.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/foundation/ZTCriticalSection.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

namespace {

const ZTString kManagerColumn("Manager3D");
const ZTString kLoaderColumn("Canvas3DModelDataLoaderIndex");
const ZTString kRootFolderColumn("CanvasRootFolder");
const ZTString kLoaderTable("ModelData3D");
constexpr int32_t kTile = 512;
// Codes stored in the layer's row that select the functions of this unit. Reading compares against
// them and leaves the layer's operation alone for a different code, so changing a value cuts off
// the layers already saved with it.
constexpr int32_t kOffscreenCode = 50, kMipmapCode = 30, kMoveCode = 20;

// Rounds toward negative infinity, where plain integer division rounds toward zero. FloorDiv(-1,
// 512) is -((1 + 511) / 512) = -1, while -1 / 512 would give 0 and put the pixels left of the
// origin into the wrong tile.
int32_t FloorDiv(int32_t v, int32_t d) { return v >= 0 ? v / d : -((-v + d - 1) / d); }

// The cast is unchecked: whoever passes the untyped extra to a save or a load must pass a
// ZTProgress or null.
std::shared_ptr<ZTProgress> ProgressOf(const std::shared_ptr<void>& extra) {
    return std::static_pointer_cast<ZTProgress>(extra);
}

std::shared_ptr<ZTLayer> RootOf(const std::shared_ptr<ZTCanvas>& canvas) {
    auto manager = canvas ? canvas->GetLayerManager() : nullptr;
    return manager ? manager->GetRoot() : nullptr;
}

// Visits the managers depth first, a layer before its children. A false result means cancelled,
// not failed; a null layer or a tree without managers gives true.
template <class Visit>
bool WalkManagers(const std::shared_ptr<ZTLayer>& layer, const std::shared_ptr<ZTProgress>& progress, Visit visit) {
    if (!layer) return true;
    if (auto manager = GetLayer3DManager(layer)) {
        visit(*manager);
        // Cancellation is tested after the visit, so the manager at hand is finished and the walk
        // stops before the next one.
        if (progress && ProgressIsCancelled(progress)) return false;
    }
    for (int32_t i = 0; i < layer->GetChildCount(); ++i)
        if (!WalkManagers(layer->GetChildAt(i), progress, visit)) return false;
    return true;
}

// canvasRect holds left, top, right and bottom in canvas coordinates as doubles; the result is
// widened to whole pixels so that partly covered edge pixels are included.
SRect EnclosingViewRect(const ZT3DManager& manager) {
    return SRectD{manager.canvasRect[0], manager.canvasRect[1], manager.canvasRect[2], manager.canvasRect[3]}
        .ToEnclosingRect();
}

// The view's area of the render image and its levels stale, to be drawn again.
void UpdateLayer3DViewRect(const std::shared_ptr<ZTLayer>& layer, const ZT3DManager& manager) {
    SRect out;
    layer->UpdateMipmapRectForced(out, EnclosingViewRect(manager), layer->GetRenderOffscreen());
}

// One pass over the blocks of the area, in block order, under the operation's lock.
void RenderLayer3DTiles(const std::shared_ptr<ZTLayer>& layer, ZT3DManager& manager,
                        const std::shared_ptr<ZTVOffscreen>& image, const SRect& area, double scale,
                        const std::shared_ptr<ZTProgress>& progress) {
    // Counting goes on from the caller's position, and skipped clean blocks do not advance it.
    int64_t position = progress ? ProgressGetPosition(progress) : 0;
    ZTVBlockGetter blocks(image.get(), area, 1);
    SRect piece;
    while (blocks.NextBlock(piece)) {
        // Blocks not reached before a cancel are not marked clean, so a later pass over the same
        // area still draws them.
        if (progress && ProgressIsCancelled(progress)) return;
        // This test also keeps a tile from being drawn twice: when a tile spans several blocks,
        // the first one draws it whole and marks it clean, and the rest are skipped here.
        if (image->IsBlockCleanAt(piece.left, piece.top)) continue;
        // The block is widened to the 512 grid, so drawing may reach outside the requested area.
        const SRect tile = Layer3DTileRect(image->BlockRect(image->BlockIndexAt(piece.left, piece.top)));
        ZTVOffscreen::ClearRect(image.get(), tile);
        manager.Sync(0);
        // The view is recomputed for each tile after Sync, moved from canvas coordinates into
        // those of the render image, and then scaled to the level being drawn. The casts drop the
        // fraction toward zero.
        SRect view = EnclosingViewRect(manager);
        const SPoint origin = layer->GetRenderOffscreenOrigin();
        view.Offset(-origin.x, -origin.y);
        view = SRect{int32_t(view.left * scale), int32_t(view.top * scale), int32_t(view.right * scale),
                     int32_t(view.bottom * scale)};
        auto rendered = ZTVOffscreen::Create();
        // overlap is the target position in the image, counted from the top; visible is the same
        // part inside the view, counted from the bottom. Both are needed because the rendered rows
        // come out upside down.
        SRect overlap = tile;
        SRect visible{0, 0, 0, 0};
        if (overlap.Intersect(view)) {
            // The visible part in the view's own space, rows counted from its bottom.
            const int32_t height = view.bottom - view.top;
            // Example: a view from 100 to 900 has height 800. For the tile from 512 to 1024,
            // bottom is 800 - (512 - 100) = 388 and top is 900 - 900 = 0, which makes 388 rows,
            // the same as image rows 512 to 900.
            visible.left = view.left < tile.left ? tile.left - view.left : 0;
            visible.right = std::min(view.right, tile.right) - view.left;
            visible.bottom = height - (view.top < tile.top ? tile.top - view.top : 0);
            visible.top = view.bottom - std::min(view.bottom, tile.bottom);
            manager.ApplyCamera();
            manager.ApplyViewportRect(view.right - view.left, height, visible);
            manager.Draw(1);
            // A fresh buffer takes the read-back, with the visible part at its corner. That is why
            // the copy below reads from 0, 0 whatever the tile's position.
            rendered->InitColor(kTile, kTile, 1);
            manager.ReadBackView(rendered);
            ZTVOffscreen::DiscardUniformBlocks(rendered.get());
            CopyRectFlippedVertically(image.get(), overlap.left, overlap.top, visible.right - visible.left,
                                      visible.bottom - visible.top, rendered.get(), 0, 0);
        }
        // The preview colour is put into the image here when no effect pass is needed for the
        // layer. It comes before the tile is marked clean, since a clean tile is not visited
        // again.
        SPreviewRenderColorType preview;
        if (!NeedsLayerEffectPass(layer) && IsLayerPreviewColorTypeInUse(layer) &&
            GetLayerPreviewColorType(layer, preview))
            CompositeOffscreenBlocks(image.get(), preview, tile.left, tile.top, tile.right, tile.bottom,
                                     layer->GetOpacity());
        // Tiles that the view does not touch are marked too: they were cleared above, and empty is
        // their finished state.
        image->MarkRectClean(tile.left, tile.top, tile.right, tile.bottom);
        // The viewport was narrowed to one tile's visible part; the full size and the working
        // frustum are put back before the next tile or the caller uses the manager.
        manager.ApplyViewportSize();
        manager.ApplyWorkingFrustum();
        if (progress) ProgressSetPosition(progress, ++position);
    }
}

} // namespace

// ---- parameters -----------------------------------------------------------------------------------------------

std::shared_ptr<ZT3DManager> GetLayer3DManager(const std::shared_ptr<ZTLayer>& layer) {
    std::shared_ptr<ZT3DManager> manager;
    if (layer) layer->GetParameter(LayerParam::k3DManager, manager);
    return manager;
}

// Null both for a null canvas and for one without 3D data, so callers need a single test.
std::shared_ptr<ZT3DModelDataLoader> GetCanvas3DModelDataLoader(const std::shared_ptr<ZTCanvas>& canvas) {
    std::shared_ptr<ZT3DModelDataLoader> loader;
    if (canvas) canvas->GetParameter(CanvasParam::k3DModelDataLoader, loader);
    return loader;
}

// The manager table is declared once per scheme array: an existing one is found and reused.
// Without an array the link column is still added, but with no table behind it.
void ZT3DLayerUtility::DeclareLayerParameters(std::shared_ptr<ZTElementScheme> scheme) {
    if (!scheme) return;
    std::shared_ptr<ZTElementScheme> managers;
    if (auto array = scheme->GetArray()) {
        managers = array->Find(kManagerColumn);
        if (!managers) managers = ZT3DManager::DeclareTable(*array, 0, 7);
    }
    scheme->AddLinkedParameter(kManagerColumn, managers, 4, 1, 0);
}

void ZT3DLayerUtility::DeclareCanvasParameters(std::shared_ptr<ZTElementScheme> scheme) {
    if (!scheme) return;
    std::shared_ptr<ZTElementScheme> loaders;
    if (auto array = scheme->GetArray()) {
        loaders = array->Find(kLoaderTable);
        if (!loaders) loaders = ZT3DModelDataLoader::DeclareTable(*array);
    }
    scheme->AddLinkedParameter(kLoaderColumn, loaders, 4, 0, 0);
}

// Three cases: a manager writes its id, a manager that was explicitly removed clears the cell, and
// a layer that has none for another reason leaves the stored cell untouched. The last one
// preserves a link that could not be read.
void ZT3DLayerUtility::WriteLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB* db, ZTDBTableRow* row, int32_t,
                                            bool) {
    if (!layer || !row) return;
    auto manager = GetLayer3DManager(layer);
    if (manager) {
        row->SetValue(kManagerColumn, ZTDBVariant(uint32_t(manager->GetMainId())));
        row->WriteValues();
    } else if (layer->IsParameterRemoved(LayerParam::k3DManager)) {
        row->SetValue(kManagerColumn, ZTDBVariant());
        row->WriteValues();
    }
    // The manager's own record is written apart from the link, and needs the database as well as
    // the row.
    if (manager && db) manager->WriteRecord(*db);
}

void ZT3DLayerUtility::ReadLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB* db, ZTDBTableRow* row,
                                           std::shared_ptr<void>) {
    if (!layer || !row) return;
    const ZTString columns[5] = {ZTString("DrawToRenderOffscreenType"), ZTString("DrawToRenderMipmapType"),
                                 ZTString("MoveOffsetAndExpandType"), ZTString("FixOffsetAndExpandType"),
                                 ZTString("RenderBoundForLayerMoveType")};
    uint32_t managerId = 0;
    int32_t codes[5] = {};
    // The GetValue calls name the variables to fill; the values and read results are used after
    // ReadValues has run.
    row->GetValue(kManagerColumn, &managerId);
    for (int32_t i = 0; i < 5; ++i) row->GetValue(columns[i], &codes[i]);
    row->ReadValues();
    // A code counts when its column was read successfully and holds exactly the expected number,
    // so a missing column does not install anything.
    auto is = [&](int32_t i, int32_t code) { return row->GetReadResult(columns[i]) == 1 && codes[i] == code; };
    bool loaded = false;
    if (row->GetReadResult(kManagerColumn) == 1 && db) {
        if (auto manager = ZT3DManager::Load(*db, layer, managerId, 0)) {
            layer->SetParameter(LayerParam::k3DManager, manager);
            layer->SetUpdateState(2);
            loaded = true;
            if (manager->HasUnreadModels()) ZTCanvas::NoteUnreadPart(layer, ZTUnreadPart::kModels3D);
        }
    }
    // A link to no manager that can be read: the layer keeps the stored cell, and the open tells of it.
    const int32_t linked = row->GetReadResult(kManagerColumn);
    // A successfully read id of 0 means no manager is linked and is not reported. An id such as 7
    // whose manager fails to load is reported, as is a cell with the kDBReadNotHeld result.
    if (!loaded && (linked == kDBReadNotHeld || (linked == 1 && managerId != 0)))
        ZTCanvas::NoteUnreadPart(layer, ZTUnreadPart::kModels3D);
    if (is(0, kOffscreenCode)) SetLayerDrawToRenderOffscreen(layer, &Layer3DDrawToRenderOffscreen, kOffscreenCode);
    // Unlike the other operations, the mipmap function is installed only together with a loaded
    // manager.
    if (is(1, kMipmapCode) && loaded) SetLayerDrawToRenderMipmap(layer, &Layer3DDrawToRenderMipmap, kMipmapCode);
    if (is(2, kMoveCode)) SetLayerMoveOffsetAndExpand(layer, &Layer3DMoveOffsetAndExpand, kMoveCode);
    if (is(3, kMoveCode)) SetLayerFixOffsetAndExpand(layer, &Layer3DFixOffsetAndExpand, kMoveCode);
    if (is(4, kMoveCode)) SetLayerRenderBoundForLayerMove(layer, &DefaultRenderBoundForLayerMove, kMoveCode);
}

// The copy gets a manager of its own, created for the new layer and filled from the source's. If
// the source has none, the destination's is removed only when the copy asks for that.
void ZT3DLayerUtility::CopyLayerParameters(std::shared_ptr<ZTLayerCopyParameterInfo> info) {
    if (!info || !info->GetNewLayer() || !info->GetSourceLayer()) return;
    const auto& destination = info->GetNewLayer();
    if (auto source = GetLayer3DManager(info->GetSourceLayer())) {
        auto copy = ZT3DManager::Create(destination, 0);
        copy->CopyFrom(*source);
        destination->SetParameter(LayerParam::k3DManager, copy);
    } else if (info->GetRemoveAbsent()) {
        destination->RemoveParameter(LayerParam::k3DManager);
    }
}

int32_t ZT3DLayerUtility::GetLayerItemCount(std::shared_ptr<ZTLayer> layer) {
    auto manager = GetLayer3DManager(layer);
    return manager ? int32_t(manager->models.size()) : 0;
}

// The order matters: the loader must first restart from its kept items, then collect the models of
// every layer, then write its record, and only then be cleared. Clearing earlier would write a
// record without the collected data.
void ZT3DLayerUtility::WriteCanvasParameters(std::shared_ptr<ZTCanvas> canvas, ZTDB* db, ZTDBTableRow* row,
                                             int32_t keep, std::shared_ptr<void> extra) {
    if (!canvas || !row || !canvas->GetLayerManager()) return;
    auto loader = GetCanvas3DModelDataLoader(canvas);
    if (!loader) {
        loader = ZT3DModelDataLoader::Create(canvas);
        canvas->SetParameter(CanvasParam::k3DModelDataLoader, loader);
    }
    loader->StartWithKeptItems();
    StoreLayer3DModelData(RootOf(canvas), loader, ProgressOf(extra));
    row->SetValue(kLoaderColumn, ZTDBVariant(uint32_t(loader->GetMainId())));
    row->WriteValues();
    if (db) loader->WriteRecord(*db, keep != 0);
    loader->Clear();
}

// Returns true in every case; data that cannot be found is noted on the canvas instead of stopping
// the load. Models are not handed to the layers here, which is left to CompleteCanvasLoad.
bool ZT3DLayerUtility::ReadCanvasParameters(std::shared_ptr<ZTCanvas> canvas, ZTDB* db, ZTDBTableRow* row,
                                            int32_t value, std::shared_ptr<void>, std::shared_ptr<void>) {
    if (!canvas || !row || value != 0) return true;
    uint32_t loaderId = 0, rootId = 0;
    row->GetValue(kLoaderColumn, &loaderId);
    row->GetValue(kRootFolderColumn, &rootId);
    row->ReadValues();
    // Files written before the loader had a column of its own keep its id under the root folder's.
    uint32_t id = 0;
    const int32_t linked = row->GetReadResult(kLoaderColumn);
    if (linked == 1) id = loaderId;
    else if (linked != kDBReadNotHeld && row->GetReadResult(kRootFolderColumn) == 1) id = rootId;
    if (!db) return true;
    auto scheme = canvas->GetScheme();
    auto array = scheme ? scheme->GetArray() : nullptr;
    auto loaders = array ? array->Find(kLoaderTable) : nullptr;
    // A link that names no row finds the canvas's own one, and the save writes the link to it again.
    const uint32_t found = ZT3DModelDataLoader::FindRecordId(*db, canvas, loaders, id);
    if (found == 0) return true;
    // Example: a link of 0 for which the search finds row 5 loads row 5 and marks the canvas's
    // models as partly unread. A link that already names row 5 gives no note.
    if (found != id) ZTCanvas::NoteUnreadPart(canvas, ZTUnreadPart::kModels3D);
    auto loader = ZT3DModelDataLoader::ReadRecord(*db, canvas, loaders, found);
    // An empty loader is not attached, so CompleteCanvasLoad returns at once for such a canvas.
    if (loader && loader->GetCount() > 0) canvas->SetParameter(CanvasParam::k3DModelDataLoader, loader);
    return true;
}

// Needs the layer tree and the loader to be in place already. False means the user's progress was
// cancelled; the loader then still has its items, because the steps after the hand-over are
// skipped.
bool ZT3DLayerUtility::CompleteCanvasLoad(std::shared_ptr<ZTCanvas> canvas, std::shared_ptr<void> extra) {
    auto root = RootOf(canvas);
    auto loader = GetCanvas3DModelDataLoader(canvas);
    if (!root || !loader) return true;
    // The engine host may be absent. The models are then not offered to it, and the loader is told
    // below to keep all of its stored items.
    auto* host = Get3DOperationHost();
    if (host)
        for (int32_t i = 0; i < loader->GetCount(); ++i)
            if (auto item = loader->GetItem(i)) host->KeepStoredModelData(*item);
    if (!ApplyLayer3DModelData(root, loader, ProgressOf(extra))) return false;
    // Layers or models left unread may name any item, even one a model read was loaded from; without an
    // engine no model was loaded at all.
    const auto& parts = canvas->GetUnreadParts();
    const bool unread = std::any_of(parts.begin(), parts.end(), [](const SUnreadLayerPart& p) {
        return p.part == ZTUnreadPart::kLayers || p.part == ZTUnreadPart::kModels3D;
    });
    // Keeping comes before Clear, and the next save begins from what was kept. Otherwise items
    // that no loaded model uses would be missing from the saved record.
    loader->KeepStoredItems(unread || !host);
    loader->Clear();
    return true;
}

// Only the presence of a loader is carried over, not its items: the models travel with the layers'
// managers, and a save collects them from there. A loader the destination already has is left as
// it is.
void ZT3DLayerUtility::CopyCanvasParameters(std::shared_ptr<ZTCanvas> destination, std::shared_ptr<ZTCanvas> source,
                                            bool removeAbsent) {
    if (!destination || !source) return;
    const bool sourceHas = bool(GetCanvas3DModelDataLoader(source));
    if (sourceHas && !GetCanvas3DModelDataLoader(destination))
        destination->SetParameter(CanvasParam::k3DModelDataLoader, ZT3DModelDataLoader::Create(destination));
    else if (!sourceHas && removeAbsent)
        destination->RemoveParameter(CanvasParam::k3DModelDataLoader);
}

// The managers on the layers are not touched, and WriteCanvasParameters creates a new loader when
// it finds none.
void ZT3DLayerUtility::ReleaseCanvasRuntimeData(std::shared_ptr<ZTCanvas> canvas) {
    if (canvas) canvas->RemoveParameter(CanvasParam::k3DModelDataLoader);
}

void Register3DLayerUtility() { ZTProjectParameterManager::RegisterFactory(std::make_shared<ZT3DLayerUtility>()); }

// The saving direction, from managers to loader. False means cancelled, with the loader holding
// what was collected so far; a null loader counts as done.
bool StoreLayer3DModelData(const std::shared_ptr<ZTLayer>& root, const std::shared_ptr<ZT3DModelDataLoader>& loader,
                           const std::shared_ptr<ZTProgress>& progress) {
    if (!loader) return true;
    return WalkManagers(root, progress, [&](ZT3DManager& m) { m.SyncModelData(*loader, progress); });
}

// The loading direction, from loader to managers, with the same results as the saving one.
bool ApplyLayer3DModelData(const std::shared_ptr<ZTLayer>& root, const std::shared_ptr<ZT3DModelDataLoader>& loader,
                           const std::shared_ptr<ZTProgress>& progress) {
    if (!loader) return true;
    return WalkManagers(root, progress, [&](ZT3DManager& m) { m.LoadModels(*loader, progress); });
}

// ---- drawing ----------------------------------------------------------------------------------------------------

SRect Layer3DTileRect(const SRect& block) {
    // Left and top round down and right and bottom round up, the latter by negating twice. A block
    // from 256 to 700 becomes 0 to 1024, since FloorDiv(-700, 512) is -2; an edge already on the
    // grid, such as 512, stays there.
    return SRect{FloorDiv(block.left, kTile) * kTile, FloorDiv(block.top, kTile) * kTile,
                 -FloorDiv(-block.right, kTile) * kTile, -FloorDiv(-block.bottom, kTile) * kTile};
}

// Without a manager, a current operation or an image nothing is drawn and the blocks keep their
// state, so they can still be drawn later.
void RenderLayer3DIntoImage(const std::shared_ptr<ZTLayer>& layer, const std::shared_ptr<ZTVOffscreen>& image,
                            SRect area, double scale, const std::shared_ptr<ZTProgress>& progress) {
    auto manager = GetLayer3DManager(layer);
    auto* operation = GetCurrent3DOperation();
    if (!manager || !operation || !image) return;
    // Always after the layer's lock: one 3D render at a time across all layers.
    ZTAutoCriticalSection hold(operation->GetLock());
    RenderLayer3DTiles(layer, *manager, image, area, scale, progress);
    // Runs once after all tiles, also after a cancel, and still under the lock.
    manager->EndModelDraws();
}

void Layer3DDrawToRenderOffscreen(std::shared_ptr<ZTLayer> layer, SRect area, std::shared_ptr<ZTProgress> progress) {
    // Clipping changes area in place, and an area with nothing left to draw ends here.
    if (!layer || !layer->ClipRectToDrawableArea(area, 1.0)) return;
    RenderLayer3DIntoImage(layer, layer->GetRenderOffscreen(), area, 1.0, progress);
}

// Two paths: a request for level 0 with no redraw flag set draws the base image, while all others
// draw at the level chosen by GetLayerUpperMipmapLevel and reduce from there to the requested
// level. A null layer gives no manager and so returns early.
void Layer3DDrawToRenderMipmap(std::shared_ptr<ZTLayer> layer, SRect area, int32_t level) {
    auto manager = GetLayer3DManager(layer);
    auto mipmap = layer ? layer->GetRenderMipmap() : nullptr;
    if (!manager || !mipmap) return;
    const bool redraw = manager->redrawFlags[0] || manager->redrawFlags[1] || manager->redrawFlags[2];
    if (!redraw && level == 0) {
        auto base = mipmap->GetLevel(0);
        if (!base || !layer->ClipRectToDrawableArea(area, 1.0)) return;
        const SRect r = ZTVOffscreen::BlockAlignedRect(area);
        if (base->IsRectClean(r.left, r.top, r.right, r.bottom)) return;
        RenderLayer3DIntoImage(layer, base, r, 1.0, nullptr);
        // The levels below are refreshed from the base just drawn; out is required by the call and
        // not used.
        SRect out;
        layer->UpdateMipmapRect(out, r, base);
        return;
    }
    const int32_t drawLevel = GetLayerUpperMipmapLevel(layer, 0, level);
    bool direct = true;
    // With preview colour index 2 and a real reduction from a level above 0, the drawing goes into
    // a copy of the level image and the reduced levels are made from that copy.
    SPreviewRenderColorType preview;
    if (level != drawLevel && drawLevel > 0 && IsLayerPreviewColorTypeInUse(layer) &&
        GetLayerPreviewColorType(layer, preview) && preview.index == 2)
        direct = false;
    SRect r = ZTVOffscreen::BlockAlignedRect(area);
    // Without direct drawing the draw level itself does not receive the result, so the test starts
    // one level further down; including it could force a redraw on every call.
    if (mipmap->AreLevelsUpToDate(level, direct ? drawLevel : drawLevel + 1, r)) return;
    auto image = mipmap->GetLevel(drawLevel);
    if (!image || !layer->ClipRectToDrawableArea(area, MipmapLevelScale(level))) return;
    // Aligned again because the clipping may have made area smaller since the test above.
    r = ZTVOffscreen::BlockAlignedRect(area);
    const int32_t shift = level - drawLevel;
    // The area is given in pixels of the requested level and is enlarged to those of the draw
    // level. From level 3 to draw level 1 the shift is 2, so 0 to 256 becomes 0 to 1024.
    const SRect drawn{r.left << shift, r.top << shift, r.right << shift, r.bottom << shift};
    auto target = image;
    if (!direct) {
        target = ZTVOffscreen::CreateSharedCopy(image);
        // The tile loop skips clean blocks, and the copy may start with clean ones; marking the
        // area updated gets it drawn.
        target->MarkRectUpdated(drawn.left, drawn.top, drawn.right, drawn.bottom);
    }
    RenderLayer3DIntoImage(layer, target, drawn, MipmapLevelScale(drawLevel), nullptr);
    if (level != drawLevel) mipmap->UpdateLevelsInRect(level, drawLevel, r, target);
}

// Stretches the view over the whole canvas, starting at 0, 0, and scales the frustum by the same
// ratio. The first redraw flag is cleared even when the view is empty and nothing else changes.
void FitLayer3DViewToCanvas(const std::shared_ptr<ZTLayer>& layer, int32_t width, int32_t height) {
    auto manager = GetLayer3DManager(layer);
    if (!manager) return;
    manager->redrawFlags[0] = 0;
    // The old size must be taken before the rectangle is overwritten, as the ratio depends on it:
    // a view 800 wide on a canvas of 1200 scales the frustum by 1.5.
    const double w = manager->canvasRect[2] - manager->canvasRect[0];
    const double h = manager->canvasRect[3] - manager->canvasRect[1];
    // Written as a negated comparison so that a NaN size is refused along with zero and negative
    // ones, which also keeps the divisions below defined.
    if (!(w > 0.0) || !(h > 0.0)) return;
    manager->canvasRect[0] = 0.0;
    manager->canvasRect[1] = 0.0;
    manager->canvasRect[2] = double(width);
    manager->canvasRect[3] = double(height);
    manager->viewportWidth = width;
    manager->viewportHeight = height;
    manager->ScaleFrustum(width / w, height / h);
    manager->UpdateWorkingFrustum(layer->GetOffset());
}

uint32_t Layer3DMoveOffsetAndExpand(std::shared_ptr<ZTLayer> layer, int32_t width, int32_t height, uint32_t word,
                                    uint32_t& changed) {
    if (!layer) return 0;
    if (auto manager = GetLayer3DManager(layer)) {
        const SPoint offset = layer->GetOffset();
        // The render image starts at the canvas origin whatever the layer's offset.
        layer->SetRenderOffscreenOffset(-offset.x, -offset.y);
        manager->UpdateWorkingFrustum(offset);
        UpdateLayer3DViewRect(layer, *manager);
    }
    // A nonzero word lifts the fixed effect level and zero sets it; the flag is in place before
    // the layer's own move runs.
    if (word) layer->RemoveParameter(LayerParam::kEffectLevelFixed);
    else layer->SetParameterUInt(LayerParam::kEffectLevelFixed, 1);
    return layer->MoveOffsetAndExpand(width, height, word, changed);
}

// Ends the state that a move with word 0 left behind, then fits the view before resizing the
// images.
uint32_t Layer3DFixOffsetAndExpand(std::shared_ptr<ZTLayer> layer, int32_t width, int32_t height, uint32_t& changed,
                                   std::shared_ptr<ZTProgress>) {
    if (!layer) return 0;
    layer->RemoveParameter(LayerParam::kEffectLevelFixed);
    FitLayer3DViewToCanvas(layer, width, height);
    // The common fix step; the layer's FixOffsetAndExpand is what calls this operation.
    bool grew = false;
    layer->ResizeOffscreensToCanvas(width, height, grew);
    // changed is raised but not reset here, so the caller has to initialise it.
    if (grew) changed = 1;
    return 1;
}

// Returns false for invalid arguments, differing pixel formats, one-bit images or a failed lock.
// True also covers the case where nothing falls inside the target.
bool CopyRectFlippedVertically(ZTVOffscreen* target, int32_t x, int32_t y, int32_t width, int32_t height,
                               ZTVOffscreen* source, int32_t sourceX, int32_t sourceY) {
    if (!target || !source || width <= 0 || height <= 0) return false;
    if (target->GetChannelOrder() != source->GetChannelOrder() ||
        target->GetChannelDepth() != source->GetChannelDepth() || target->IsOneBitPerChannel() ||
        source->IsOneBitPerChannel())
        return false;
    // Cut both rectangles to their images; the flip pairs target row y + i with source row sy + h - 1 - i.
    int32_t left = std::max({0, x, x - sourceX}), right = std::min({target->GetWidth(), x + width,
                                                                   x - sourceX + source->GetWidth()});
    int32_t top = std::max(0, y), bottom = std::min(target->GetHeight(), y + height);
    if (left >= right || top >= bottom) return true;
    ZTVOffscreenAccessor to(target);
    ZTVOffscreenAccessor from(source);
    if (!to.Lock(1, SRect{left, top, right, bottom})) return false;
    if (!from.Lock(0, source->GetBounds())) return false;
    const ZTVBlockDataLayout& layout = to.GetLayout();
    const bool hasColor = layout.OffsetImageBlockBytes != 0;
    const int32_t alphaBytes = layout.OffsetAlphaPixelBytes;
    const int32_t colorBytes = layout.OffsetImagePixelBytes;
    const int32_t blockWidth = layout.HorizontalBlockWide;
    for (int32_t ty = top; ty < bottom; ++ty) {
        // With y = 100, height = 3 and sourceY = 0, target rows 100, 101 and 102 take source rows
        // 2, 1 and 0.
        const int32_t sy = sourceY + (height - 1 - (ty - y));
        for (int32_t tx = left; tx < right;) {
            const int32_t sx = sourceX + (tx - x);
            // A run ends at the nearest block edge of either image, because pixels are contiguous
            // only within a block row. With blocks 256 wide, tx = 500 and sx = 10 allow min(12,
            // 246) = 12 pixels, if that many remain.
            const int32_t run = std::min({right - tx, blockWidth - (tx % blockWidth), blockWidth - (sx % blockWidth)});
            const bool inSource = sy >= 0 && sy < source->GetHeight() && sx >= 0;
            if (to.PixelAddress(tx, ty)) {
                uint8_t* alpha = to.AlphaAddress();
                uint8_t* color = hasColor ? to.ColorAddress() : nullptr;
                if (inSource && from.PixelAddress(sx, sy)) {
                    std::memcpy(alpha, from.AlphaAddress(), size_t(run) * size_t(alphaBytes));
                    if (color) std::memcpy(color, from.ColorAddress(), size_t(run) * size_t(colorBytes));
                } else {
                    // Where the source has no pixels the target is overwritten with alpha 0 and
                    // colour bytes of 255, so its old content does not show through.
                    std::memset(alpha, 0, size_t(run) * size_t(alphaBytes));
                    if (color) std::memset(color, 255, size_t(run) * size_t(colorBytes));
                }
            }
            tx += run;
        }
    }
    from.Unlock();
    to.Unlock();
    return true;
}

} // namespace Zantor
