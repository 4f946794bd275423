/*
 * Draws a layer's placed picture, which a record may scale, warp or tile, into the layer's render
 * offscreen or one of its reduced levels, and builds such layers. The two render entry points work
 * out the colour type and the record to use and call DrawResizableImage, which picks a source
 * level and redraws only the blocks not marked clean. It either shares the blocks among workers,
 * each run drawing on copies that are committed afterwards, or draws them one by one with vector
 * overlay and progress. MeasureResizableBlackIndex stores on the layer how far the picture can be
 * reduced and stay mostly black and white, and the reduced drawing reads that back to choose its
 * level. When a layer is built, its mipmap has to be in place before that measuring.
 */
#include "framework/document/parameters/ZTResizableImageDraw.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "framework/document/3d/ZTOffscreenColorPass.h"
#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerLinks.h"
#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/canvas/ZTResizableImageInfo.h"
#include "framework/document/canvas/ZTThumbnail.h"
#include "framework/document/parameters/ZTLayerEffectAccessors.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/brush/ZTBrushDraw.h"
#include "framework/document/parameters/ZTResizableLayerUtility.h"
#include "framework/document/parameters/ZTTemporaryVector.h"
#include "framework/document/parameters/ZTVectorLayerUtility.h"
#include "framework/document/vector/ZTVectorManager.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/foundation/ZTParallelLoop.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/raster/ZTNarrowSamples.h"
#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

namespace {

// A tiled picture is not drawn from a reduced level whose width or height is below this.
constexpr int32_t kMinimumTiledLevelEdge = 4;
// The middle of the 32-bit range, used as the image threshold when the layer's own type is
// monochrome.
constexpr uint32_t kMonochromeThreshold = 0x80000000u;
// Weight of the gray pixels in IsMostlyMonochromeImage: 100 gray ones need at least 150 black and
// 150 remaining ones beside them.
constexpr double kMonochromeFactor = 1.5;
// The only kind of vector manager whose objects DrawResizableImage draws over the picture.
constexpr int32_t kImageOverlayKind = 2;

// Halves go outward: 2.5 gives 3 and -2.5 gives -3. The small excess over 0.5 also lifts values a
// hair below a half, so 2.499999995 gives 3.
int32_t RoundAwayFromZero(double v) { return int32_t(v < 0 ? v - 0.50000001 : v + 0.50000001); }

// Callers need a defined start, because GetResizableRenderColorType leaves its result untouched
// when it finds no colour type.
SPreviewRenderColorType StartingColorType() { return SPreviewRenderColorType{}; }


// Only the presence of the parameter counts; its value is not read.
bool IsMoving(const std::shared_ptr<ZTLayer>& layer) { return layer->HasParameter(LayerParam::kEffectLevelFixed); }

// The index is the picture level just before the first one that is no longer mostly black and
// white, as stored by MeasureResizableBlackIndex. It is absent both for a picture that is not so
// at full size and for one that stays so at each level. value is written only when the index
// exists.
bool HasBlackIndex(const std::shared_ptr<ZTLayer>& layer, int32_t* value = nullptr) {
    int32_t v = 0;
    const bool has = layer->GetParameterInt(LayerParam::kResizableImageValue, v);
    if (has && value) *value = v;
    return has;
}

// Any of the three flags sends even level 0 through the general path of
// ResizableDrawToRenderMipmap.
bool AnyStateFlag(const ZTResizableImageInfo& record) {
    return record.KindFlag != 0 || record.StateFlags[0] != 0 || record.StateFlags[1] != 0;
}

// The record to draw with: a monochrome copy when the layer keeps a black index and is drawn as
// monochrome; the layer's own record stays as it is.
std::shared_ptr<ZTResizableImageInfo> RecordForColorType(const std::shared_ptr<ZTLayer>& layer,
                                                         const std::shared_ptr<ZTResizableImageInfo>& record,
                                                         int32_t kind) {
    // Callers pass -1 for kind when no colour type was found, which also ends here with the
    // layer's own record.
    if (kind != 2 || !HasBlackIndex(layer)) return record;
    auto copy = ZTResizableImageInfo::Clone(record);
    copy->SetMonochrome(1);
    return copy;
}

// Runs a worker's share is cut into, so that a slow run does not hold the others' workers idle.
constexpr int32_t kRunsPerWorker = 2;
// Destination pixels beyond the mapped picture that the resampling filters may still reach.
constexpr int32_t kFilterReach = 4;

// The destination rectangle a plain affine placement can draw into, grown by the filters' reach; none
// (every block may be drawn) for a tiled, extended, warped or not finite placement.
std::optional<SRect> PlacementReach(const ZTResizableImageInfo& record, const ResizableLayerBlockRenderer::SParameter& p) {
    // A tiled or extended picture draws beyond its own four corners, so the corners mapped below
    // would not bound it.
    if (record.TileEnabled != 0 || record.TileFlags != 0 || p.limitSwitch != 0) return std::nullopt;
    double m[6] = {1, 0, 0, 0, 1, 0};
    if (!record.GetAffineMatrix(m, p.scale)) return std::nullopt;
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    // All four corners are mapped because a rotation, shear or mirroring can make any of them the
    // outermost.
    for (const auto& [x, y] : {std::pair<double, double>{0, 0}, {double(record.Width), 0}, {0, double(record.Height)},
                               {double(record.Width), double(record.Height)}}) {
        // The matrix is taken at the view's scale, so the origin has to be scaled before it is
        // subtracted. With m[0] 0.5, m[1] and m[2] 0, origin 10 and scale 0.5, the corner at x 200
        // lands at 100 - 5 = 95.
        const double u = m[0] * x + m[1] * y + m[2] - p.originX * p.scale;
        const double v = m[3] * x + m[4] * y + m[5] - p.originY * p.scale;
        minX = std::min(minX, u), maxX = std::max(maxX, u);
        minY = std::min(minY, v), maxY = std::max(maxY, v);
    }
    // Also catches corners that are all NaN: they fail each comparison and leave the starting
    // infinities in place.
    if (!std::isfinite(minX) || !std::isfinite(minY) || !std::isfinite(maxX) || !std::isfinite(maxY)) return std::nullopt;
    // Converting a double beyond the range of int32_t is undefined, hence the clamp; stopping at
    // half the range leaves room to add or subtract kFilterReach.
    const auto edge = [](double v) { return int32_t(std::clamp(v, double(INT32_MIN / 2), double(INT32_MAX / 2))); };
    return SRect{edge(std::floor(minX)) - kFilterReach, edge(std::floor(minY)) - kFilterReach,
                 edge(std::ceil(maxX)) + kFilterReach, edge(std::ceil(maxY)) + kFilterReach};
}

// The record's drawing of one block over its reset background.
void DrawBlock(ZTResizableImageInfo& record, const std::shared_ptr<ZTVOffscreen>& destination,
               const std::shared_ptr<ZTVOffscreen>& source, const ResizableLayerBlockRenderer::SParameter& p,
               const SRect& block) {
    // The record is taken by non-const reference, so runs drawing at the same time must each bring
    // their own, as RenderRun does. The caller has reset the block already.
    SResizableRenderRequest request;
    request.Destination = destination;
    request.Source = source;
    request.DestOriginX = p.originX;
    request.DestOriginY = p.originY;
    // This offset is in pixels of the chosen source level, and SourceScale tells the record which
    // scale that is; the two must come from the same level.
    request.SourceOriginX = p.sourceOffset.x;
    request.SourceOriginY = p.sourceOffset.y;
    request.UpdateRect = block;
    request.SourceScale = p.levelScale;
    request.Zoom = p.scale;
    request.ExtendSource = p.limitSwitch;
    request.ExtendRect = p.limit;
    record.Render(request);
}

void ConvertBlock(ZTVOffscreen* image, const SPreviewRenderColorType& colorType, const SRect& block, int32_t opacity) {
    CompositeOffscreenBlocks(image, colorType, block.left, block.top, block.right, block.bottom, opacity);
}

} // namespace

ResizableLayerBlockRenderer::~ResizableLayerBlockRenderer() {
    blocks.clear();
    sources.clear();
    destinations.clear();
    records.clear();
}

// Has to run before the runs start, as it cuts the blocks into runs and sizes the slots each run
// uses. Run r covers the blocks from runStarts[r] up to, but not including, runStarts[r + 1].
void ResizableLayerBlockRenderer::SetBlocks(std::vector<SRect> due, std::vector<uint32_t> seen, int32_t runCount) {
    blocks = std::move(due);
    marks = std::move(seen);
    // Gives each block a mark even if fewer were passed, since CommitRun indexes marks by block.
    marks.resize(blocks.size(), 0);
    const int32_t count = int32_t(blocks.size());
    // There are never more runs than blocks, so no run is empty; with no blocks there are no runs,
    // and the lower bound drops to 0 to keep the clamp's range valid.
    const int32_t runs = std::clamp(runCount, count > 0 ? 1 : 0, count);
    runStarts.clear();
    // Spreads the remainder over the runs: 10 blocks in 4 runs start at 0, 2, 5 and 7 and end at
    // 10. The 64-bit product cannot overflow, and the divisor of at least 1 covers the case
    // without runs.
    for (int32_t r = 0; r <= runs; ++r) runStarts.push_back(int32_t(int64_t(count) * r / std::max(runs, 1)));
    // Sized in advance so that workers fill their own elements without the vectors moving under
    // one another.
    sources.assign(size_t(runs), nullptr);
    destinations.assign(size_t(runs), nullptr);
    records.assign(size_t(runs), nullptr);
}

// Finds the first start beyond index and steps back one. With starts 0, 2, 5, 7, 10, block 5 finds
// the 7 at position 3 and so belongs to run 2. index must be that of an existing block.
int32_t ResizableLayerBlockRenderer::RunOf(int32_t index) const {
    const auto it = std::upper_bound(runStarts.begin(), runStarts.end(), index);
    return int32_t(it - runStarts.begin()) - 1;
}

// Runs on a worker and touches only the slots of its own run, so different runs need no lock
// between them.
void ResizableLayerBlockRenderer::RenderRun(int32_t run, const std::shared_ptr<ZTVOffscreen>& source,
                                            const std::shared_ptr<ZTVOffscreen>& destination,
                                            const std::shared_ptr<ZTResizableImageInfo>& record, const SParameter& p,
                                            const SPreviewRenderColorType& colorType) {
    const size_t r = size_t(run);
    sources[r] = ZTVOffscreen::CreateSharedCopy(source);
    // The blocks are drawn on this copy; the caller's destination gets the pixels later, in
    // CommitRun.
    destinations[r] = ZTVOffscreen::CreateSharedCopy(destination);
    records[r] = std::make_shared<ZTResizableImageInfo>(record);
    for (int32_t i = runStarts[r]; i < runStarts[r + 1]; ++i) RenderBlock(i, p, colorType);
    // The source and record copies have served once the run is drawn, whereas destinations[r] must
    // stay until CommitRun has read it.
    sources[r].reset();
    records[r].reset();
}

void ResizableLayerBlockRenderer::RenderBlock(int32_t index, const SParameter& p, const SPreviewRenderColorType& colorType) {
    const size_t r = size_t(RunOf(index));
    const SRect& block = blocks[size_t(index)];
    // The picture may cover the block only in part; without the reset, pixels of the previous
    // drawing would remain around it.
    ZTVOffscreen::ResetRectToInitial(destinations[r].get(), block);
    DrawBlock(*records[r], destinations[r], sources[r], p, block);
    // Comes last, so that the colour type and opacity are applied to the finished block,
    // background included.
    if (p.useColorType) ConvertBlock(destinations[r].get(), colorType, block, p.opacity);
}

// Called for one run after another once all runs are drawn, as it writes to the shared
// destination.
void ResizableLayerBlockRenderer::CommitRun(int32_t run, ZTVOffscreen* destination) {
    const size_t r = size_t(run);
    for (int32_t i = runStarts[r]; i < runStarts[r + 1]; ++i) {
        const SRect& q = blocks[size_t(i)];
        ZTVOffscreen::CopyRect(destination, q.left, q.top, q.right - q.left, q.bottom - q.top, destinations[r].get(),
                               q.left, q.top, 1);
        // The mark goes on after the pixels have arrived, and it is the one read before the
        // drawing began, so a change made meanwhile is not hidden.
        destination->MarkBlockCleanAt(q.left, q.top, marks[size_t(i)]);
    }
    destinations[r].reset();
}

// A preview colour type in use wins over the layer's own, which counts only when it is monochrome
// (index 2). Otherwise found becomes false and out keeps what the caller put in. A null layer
// changes neither, so both must be initialised by the caller.
void GetResizableRenderColorType(const std::shared_ptr<ZTLayer>& layer, bool& found, SPreviewRenderColorType& out) {
    if (!layer) return;
    SPreviewRenderColorType preview;
    if (IsLayerPreviewColorTypeInUse(layer) && GetLayerPreviewColorType(layer, preview)) {
        found = true;
        out = preview;
        return;
    }
    SLayerColorType type;
    if (GetLayerColorType(layer, type) && type.index == 2) {
        found = true;
        out.index = 2;
        out.black = type.black;
        out.white = type.white;
        out.colorToAlpha = 0;
        out.imageThreshold = kMonochromeThreshold;
        out.alphaThreshold = 0;
        return;
    }
    found = false;
}

// Answers 0, the full-size picture, whenever a reduced level may not be used. The answer can lie
// beyond the last level, which is why DrawResizableImage limits it to the level count.
int32_t ChooseResizableSourceLevel(const std::shared_ptr<ZTMipmap>& mipmap,
                                   const std::shared_ptr<ZTResizableImageInfo>& record, double scale) {
    if (!mipmap || !record) return 0;
    // The larger axis decides, so that the less reduced direction does not lose detail; the
    // absolute value covers mirrored pictures. ScaleX 0.5, ScaleY -0.25 and a view scale of 0.5
    // give 0.5 * 0.5 * 100 = 25 percent.
    const double s = std::max(std::fabs(record->ScaleX), std::fabs(record->ScaleY));
    const double t = s * scale * 100.0;
    if (record->UseMipmap == 0) return 0;
    const bool affine = record->TransformKind == 0 || record->TransformKind == 1;
    if (record->TileFlags == 0) {
        if (affine || record->TransformKind == 3) return mipmap->FindLevelForScale(t);
        // The remaining transform kinds use reduced levels only if the record asks for it.
        return record->PerspectiveMipmap ? mipmap->FindLevelForScale(t) : 0;
    }
    // With tile flags set, only the affine kinds 0 and 1 may use a reduced level.
    if (!affine) return 0;
    const int32_t n = mipmap->FindLevelForScale(t);
    if (record->TileEnabled == 0 || n <= 0) return n;
    // Walks back towards full size until both edges are long enough. If level 2 is 16 by 2 and
    // level 1 is 32 by 4, a wanted level 2 becomes 1. A level that does not exist is passed over
    // in the same way.
    for (int32_t level = n; level > 0; --level) {
        auto image = level < mipmap->GetLevelCount() ? mipmap->GetLevel(level) : nullptr;
        if (image && image->GetWidth() >= kMinimumTiledLevelEdge && image->GetHeight() >= kMinimumTiledLevelEdge)
            return level;
    }
    return 0;
}

// Brings the layer's in-use parameter and the record's switch to the same state. The record's
// value is the guard: while it equals use nothing is looked at again, so later changes to the
// entries take effect only after the switch has changed.
void SyncResizableDrawUpperMipmap(const std::shared_ptr<ZTLayer>& layer, int32_t use) {
    auto record = GetLayerResizableImageInfo(layer);
    if (!record || record->DrawUpperMipmap == use) return;
    if (use == 1) {
        if (!layer->HasParameter(LayerParam::kDrawUpperMipmapInUse)) {
            for (const auto& [key, entry] : GetLayerDrawUpperMipmapInfo(layer)) {
                // One flagged entry is enough to set the parameter; with none flagged it stays
                // absent, though the record is still switched on.
                if (entry.flag) {
                    layer->SetParameterUInt(LayerParam::kDrawUpperMipmapInUse, 1);
                    break;
                }
            }
        }
    } else if (layer->HasParameter(LayerParam::kDrawUpperMipmapInUse)) {
        layer->RemoveParameter(LayerParam::kDrawUpperMipmapInUse);
    }
    record->SetDrawUpperMipmap(use);
}

// rect is in destination pixels, while originX and originY are unscaled. Without a usable mipmap
// there is no source, and the changed blocks are only reset, overlaid with vectors and converted.
void DrawResizableImage(const std::shared_ptr<ZTLayer>& layer, const std::shared_ptr<ZTVOffscreen>& destination,
                        const SRect& rect, int32_t originX, int32_t originY, double scale,
                        const std::shared_ptr<ZTResizableImageInfo>& record, const std::shared_ptr<ZTMipmap>& mipmap,
                        const std::shared_ptr<ZTVectorManager>& vectors, SPoint sourceOffset, bool useColorType,
                        int32_t limitSwitch, const SRect& limit, const std::shared_ptr<ZTProgress>& progress) {
    if (!layer || !destination || !record) return;
    SyncResizableDrawUpperMipmap(layer, IsMoving(layer) ? 0 : 1);
    SPreviewRenderColorType colorType = StartingColorType();
    bool found = false;
    // If the layer needs an effect pass, found stays false, so neither the colour type nor the
    // opacity is applied to the blocks here.
    if (useColorType && !NeedsLayerEffectPass(layer)) GetResizableRenderColorType(layer, found, colorType);
    // A reduced view of a moving layer with a black index is converted as type 1 instead of
    // monochrome. Only this local copy changes, not the layer's colour type.
    if (scale < 1.0 && found && colorType.index == 2 && IsMoving(layer) && HasBlackIndex(layer)) colorType.index = 1;

    // Kept because sourceOffset is rescaled to the chosen level below, while the vector overlay
    // needs the offset in full-size pixels.
    const SPoint sourceOffsetArgument = sourceOffset;
    std::shared_ptr<ZTVOffscreen> source;
    double levelScale = 1.0;
    if (mipmap && IsLinkLayer(layer)) UpdateLinkLayer(layer);
    if (mipmap && mipmap->GetLevelCount() > 0) {
        const int32_t level = std::min(ChooseResizableSourceLevel(mipmap, record, scale), mipmap->GetLevelCount() - 1);
        levelScale = MipmapLevelScale(level);
        source = mipmap->GetLevel(level);
        // A reduced level with changed parts is brought up to date from the base over its whole
        // area before anything reads it. Level 0 has nothing to be reduced from.
        if (level > 0 && source && !source->IsRectClean(0, 0, source->GetWidth(), source->GetHeight()))
            mipmap->UpdateLevelFromBase(source->GetBounds(), level);
        // Turns the offset into pixels of the chosen level: at a level scale of 0.5, an offset of
        // 30 becomes 15.
        sourceOffset = RoundPointD(SPointD{sourceOffset.x * levelScale, sourceOffset.y * levelScale});
    }

    ResizableLayerBlockRenderer::SParameter p;
    p.useColorType = found ? 1 : 0;
    p.originX = originX;
    p.originY = originY;
    p.sourceOffset = sourceOffset;
    p.levelScale = levelScale;
    p.scale = scale;
    p.limitSwitch = limitSwitch;
    p.limit = limitSwitch ? limit : SRect{0, 0, 0, 0};
    // Handed on only to ConvertBlock, so it has no effect on blocks drawn without a colour type.
    p.opacity = layer->GetOpacity();

    // Each block's change mark is taken before its test, so that a change landing during the drawing
    // keeps the block changed.
    std::vector<SRect> due;
    std::vector<uint32_t> dueMarks;
    std::vector<SRect> all;
    {
        ZTVBlockGetter getter(destination.get(), rect, 0);
        SRect q;
        while (getter.NextBlock(q)) {
            // Clean blocks are listed too, because the serial path counts them as progress.
            all.push_back(q);
            const uint32_t seen = destination->BlockDirtyMarkAt(q.left, q.top);
            if (destination->IsBlockCleanAt(q.left, q.top)) continue;
            due.push_back(q);
            dueMarks.push_back(seen);
        }
    }
    // Any vector manager, whatever its kind, keeps the drawing serial, as does a missing source.
    // The count is of all blocks in the rectangle, so a single changed block among several still
    // goes through the workers.
    if (all.size() >= 2 && !vectors && source) {
        const std::optional<SRect> reach = PlacementReach(*record, p);
        std::vector<SRect> drawn;
        std::vector<uint32_t> drawnMarks;
        for (size_t i = 0; i < due.size(); ++i) {
            const SRect& q = due[i];
            // Without a reach each block is drawn. Intersect works on a copy of the rectangle, as
            // q is still needed whole.
            if (!reach || SRect(q).Intersect(*reach)) {
                drawn.push_back(q);
                drawnMarks.push_back(dueMarks[i]);
                continue;
            }
            // A block out of the picture's reach is its reset background; drawing it on a copy would
            // only make pixels to copy back.
            ZTVOffscreen::ResetRectToInitial(destination.get(), q);
            // The bare background is converted as well, so that it matches the background around
            // the picture in the drawn blocks.
            if (found) ConvertBlock(destination.get(), colorType, q, p.opacity);
            destination->MarkBlockCleanAt(q.left, q.top, dueMarks[i]);
        }
        ResizableLayerBlockRenderer work;
        // Eight workers and 100 blocks make 16 runs of 6 or 7 blocks; five blocks would make only
        // five runs.
        work.SetBlocks(std::move(drawn), std::move(drawnMarks), ZTParallelLoop::GetWorkerCount() * kRunsPerWorker);
        // The lambda holds references to locals and the commits follow at once, so this relies on
        // For returning only after all runs are done.
        ZTParallelLoop::For(work.GetRunCount(),
                            [&](int32_t r) { work.RenderRun(r, source, destination, record, p, colorType); });
        for (int32_t r = 0; r < work.GetRunCount(); ++r) work.CommitRun(r, destination.get());
        return;
    }
    // Serial: the only path that reports progress and may be cancelled. The vector overlay of an image
    // layer is drawn through the record at the destination's rounded origin.
    const int32_t overlayX = RoundAwayFromZero(originX * scale), overlayY = RoundAwayFromZero(originY * scale);
    const SPoint unscaledOffset = sourceOffsetArgument;
    std::shared_ptr<ZTBrushDraw> drawer;
    if (vectors && vectors->GetKind() == kImageOverlayKind) drawer = AcquireBrushDraw();
    // Counts on from the present position, so several drawings can share one progress: starting at
    // 40, ten blocks end at 50.
    int64_t position = progress ? ProgressGetPosition(progress) : 0;
    for (const SRect& q : all) {
        // This path reads the marks afresh just before each block and does not use the lists of
        // changed blocks.
        const uint32_t seen = destination->BlockDirtyMarkAt(q.left, q.top);
        if (!destination->IsBlockCleanAt(q.left, q.top)) {
            ZTVOffscreen::ResetRectToInitial(destination.get(), q);
            if (source) DrawBlock(*record, destination, source, p, q);
            // The overlay goes over the picture but before the conversion, so the colour type and
            // opacity apply to both together.
            if (drawer)
                vectors->DrawTransformedObjects(*drawer, destination, *record, scale, unscaledOffset.x, unscaledOffset.y, q,
                                                overlayX, overlayY);
            if (found) ConvertBlock(destination.get(), colorType, q, p.opacity);
            destination->MarkBlockCleanAt(q.left, q.top, seen);
        }
        if (progress) {
            ProgressSetPosition(progress, ++position);
            // The current block is already finished and marked clean here. The blocks not reached
            // keep their change marks and are drawn by the next call.
            if (ProgressIsCancelled(progress)) break;
            ProgressUpdate(progress);
        }
    }
}

// Draws at full size. The clipping narrows rect in place, and nothing is drawn if it leaves
// nothing inside the drawable area.
void ResizableDrawToRenderOffscreen(std::shared_ptr<ZTLayer> layer, SRect rect, std::shared_ptr<ZTProgress> progress) {
    auto record = GetLayerResizableImageInfo(layer);
    auto offscreen = layer ? layer->GetRenderOffscreen() : nullptr;
    if (!record || !offscreen || !layer->ClipRectToDrawableArea(rect, 1.0)) return;
    bool found = false;
    SPreviewRenderColorType colorType = StartingColorType();
    GetResizableRenderColorType(layer, found, colorType);
    const auto drawn = RecordForColorType(layer, record, found ? colorType.index : -1);
    const SPoint origin = layer->GetRenderOffscreenOffset();
    // Aligned to whole blocks after the clipping, because a block is reset, drawn and marked clean
    // as a unit. The record passed may be the monochrome copy, while the mipmap, vectors and
    // offset are the layer's own.
    DrawResizableImage(layer, offscreen, ZTVOffscreen::BlockAlignedRect(rect), origin.x, origin.y, 1.0, drawn,
                       GetLayerImageMipmap(layer), GetLayerVectorManager(layer), GetLayerImageOffset(layer), true, 0,
                       SRect{0, 0, 0, 0}, progress);
}

// rect is in pixels of the wanted level. The picture is drawn at a level n no coarser than that
// one and, where n differs, reduced from there to the wanted level.
void ResizableDrawToRenderMipmap(std::shared_ptr<ZTLayer> layer, SRect rect, int32_t level) {
    auto record = GetLayerResizableImageInfo(layer);
    if (!record) return;
    const SPoint origin = layer->GetRenderOffscreenOffset();
    auto mipmap = layer->GetRenderMipmap();
    if (!mipmap || level < 0 || level >= mipmap->GetLevelCount()) return;
    auto imageMipmap = GetLayerImageMipmap(layer);
    auto vectors = GetLayerVectorManager(layer);
    const SPoint offset = GetLayerImageOffset(layer);
    // The short way for level 0 without state flags: the base is drawn only if the rectangle has
    // changed, and the mipmap is told of it afterwards.
    if (!AnyStateFlag(*record) && level <= 0) {
        auto L = mipmap->GetLevel(level), B = mipmap->GetBaseLevel();
        if (!L || !B || !layer->ClipRectToDrawableArea(rect, MipmapLevelScale(level))) return;
        SRect r = ZTVOffscreen::BlockAlignedRect(rect);
        if (L->IsRectClean(r.left, r.top, r.right, r.bottom)) return;
        if (!B->IsRectClean(r.left, r.top, r.right, r.bottom)) {
            DrawResizableImage(layer, B, r, origin.x, origin.y, 1.0, record, imageMipmap, vectors, offset, true, 0,
                               SRect{0, 0, 0, 0}, nullptr);
            SRect out;
            layer->UpdateMipmapRect(out, r, B);
        }
        return;
    }
    // Kept between 0 and level, so the later reduction always goes from a finer level to a coarser
    // one.
    int32_t n = std::clamp(GetLayerUpperMipmapLevel(layer, 0, level), 0, level);
    int32_t blackIndex = 0;
    const bool hasBlack = HasBlackIndex(layer, &blackIndex);
    bool found = false;
    SPreviewRenderColorType colorType = StartingColorType();
    GetResizableRenderColorType(layer, found, colorType);
    const int32_t kind = found ? colorType.index : -1;
    const auto drawn = RecordForColorType(layer, record, kind);
    bool same = true;
    if (n > 0 && kind == 2) {
        if (!IsMoving(layer) && hasBlack) {
            int32_t chosen = -1;
            // Looks for the coarsest drawing level whose source is still mostly black and white.
            // With n 3, a black index of 1 and source levels 3, 2, 1 for k 3, 2, 1, the search
            // ends at k 1. If none fits, the drawing is done at full size.
            for (int32_t k = n; k >= 0; --k) {
                if (ChooseResizableSourceLevel(imageMipmap, record, MipmapLevelScale(k)) <= blackIndex) {
                    chosen = k;
                    break;
                }
            }
            n = chosen < 0 ? 0 : chosen;
        }
        // False only for a monochrome drawing at a finer level than the wanted one; its pixels
        // then go on a copy and not into level n itself.
        same = n == level;
    }
    auto T = mipmap->GetLevel(level);
    if (!T) return;
    SRect r = ZTVOffscreen::BlockAlignedRect(rect);
    // When level n is not kept, it cannot be asked whether it is up to date, so the test begins
    // one level above: for n 1 and level 3 it covers levels 2 and 3.
    if (mipmap->AreLevelsUpToDate(level, same ? n : std::min(n + 1, level), r)) return;
    auto S = mipmap->GetLevel(n);
    if (!S || !layer->ClipRectToDrawableArea(rect, MipmapLevelScale(level))) return;
    // Computed again because the clipping has just narrowed rect.
    r = ZTVOffscreen::BlockAlignedRect(rect);
    if (r.IsEmpty()) return;
    const int32_t shift = level - n;
    // Each level halves the one before, so the rectangle grows by a factor of two per step: from
    // level 3 to n 1 the shift is 2, and 64..128 becomes 256..512.
    const SRect R = shift ? SRect{r.left << shift, r.top << shift, r.right << shift, r.bottom << shift} : r;
    auto target = S;
    if (!same) {
        target = ZTVOffscreen::CreateSharedCopy(S);
        // DrawResizableImage skips clean blocks, so the rectangle is marked as changed to have all
        // of it drawn on the copy.
        target->MarkRectUpdated(R.left, R.top, R.right, R.bottom);
    }
    DrawResizableImage(layer, target, R, origin.x, origin.y, MipmapLevelScale(n), drawn, imageMipmap, vectors, offset,
                       true, 0, SRect{0, 0, 0, 0}, nullptr);
    // Fills the levels above n from the drawn pixels. With n equal to level, the drawing went into
    // the wanted level directly.
    if (n != level) mipmap->UpdateLevelsInRect(level, n, r, target);
}

// Sorts pixels into black, gray and the rest, which takes in nearly white and nearly transparent
// ones. A null image gives four zeros; with another sample depth or a failed lock, all pixels
// count as rest.
void CountMonochromePixels(const std::shared_ptr<ZTVOffscreen>& image, int64_t& total, int64_t& black, int64_t& gray,
                           int64_t& rest) {
    total = black = gray = rest = 0;
    if (!image) return;
    total = int64_t(image->GetWidth()) * int64_t(image->GetHeight());
    rest = total;
    if ((image->GetChannelDepth() != 1 && image->GetChannelDepth() != 2) || total == 0) return;
    const int32_t order = image->GetChannelOrder();
    ZTVOffscreenAccessor accessor(image.get());
    if (accessor.LockAll(0) != 1) return;
    const auto& l = accessor.GetLayout();
    // Two-byte samples are counted by their high bytes, as their one-byte twins.
    const int32_t bytes = l.ChannelBytes;
    const auto sample = [bytes](const uint8_t* p, int32_t k) {
        return uint32_t(HighByteOfSample(p + k * bytes, bytes));
    };
    ZTVBlockGetter getter(image.get(), image->GetBounds(), 1);
    SRect q;
    while (getter.NextBlock(q)) {
        // Pixels of a block that has no address are not counted, so the subtraction at the end
        // puts them into rest.
        if (!accessor.PixelAddress(q.left, q.top) || !accessor.AlphaAddress()) continue;
        const uint8_t* alphaRow = accessor.AlphaAddress();
        const uint8_t* colorRow = accessor.ColorAddress();
        for (int32_t y = q.top; y < q.bottom; ++y, alphaRow += l.OffsetAlphaRowBytes, colorRow += l.OffsetImageRowBytes) {
            const uint8_t* a = alphaRow;
            const uint8_t* c = colorRow;
            for (int32_t x = q.left; x < q.right; ++x, a += l.OffsetAlphaPixelBytes, c += l.OffsetImagePixelBytes) {
                const uint32_t alpha = sample(a, 0);
                // Almost transparent pixels are left to rest whatever their colour.
                if (alpha <= 9) continue;
                if (order & 0x20) {
                    // Three samples reach 765 at most: below 30 and nearly opaque is black, 736
                    // and above falls to rest, and the others are gray. A black pixel at alpha 128
                    // is therefore gray.
                    const uint32_t sum = sample(c, 0) + sample(c, 1) + sample(c, 2);
                    if (sum < 30 && alpha > 245) ++black;
                    else if (sum < 736) ++gray;
                } else if (order & 0x10) {
                    // The same rule on one sample: 0 to 9 is black if nearly opaque, above 245 is
                    // rest.
                    if (sample(c, 0) < 10 && alpha > 245) ++black;
                    else if (sample(c, 0) <= 245) ++gray;
                } else {
                    // Without colour samples the alpha alone decides: 246 and above is black, 10
                    // to 245 gray.
                    if (alpha >= 246) ++black;
                    else ++gray;
                }
            }
        }
    }
    rest = total - black - gray;
}

// Compares the weighted gray with the smaller of the other two groups. 300 black, 100 gray and 600
// others pass, as 150 <= 300; 250 gray would make 375 and fail. An image without gray passes even
// if it is all black or blank.
bool IsMostlyMonochromeImage(const std::shared_ptr<ZTVOffscreen>& image, double factor) {
    int64_t total = 0, black = 0, gray = 0, rest = 0;
    CountMonochromePixels(image, total, black, gray, rest);
    return double(gray) * factor <= double(std::min(black, rest));
}

// Updates a link layer before measuring, which MeasureResizableBlackIndex does not do itself.
void ComputeResizableBlackIndex(const std::shared_ptr<ZTLayer>& layer) {
    if (!GetLayerImageBaseLevel(layer)) return;
    if (IsLinkLayer(layer)) UpdateLinkLayer(layer);
    MeasureResizableBlackIndex(layer);
}

void MeasureResizableBlackIndex(const std::shared_ptr<ZTLayer>& layer) {
    auto mipmap = GetLayerImageMipmap(layer);
    auto base = mipmap && mipmap->GetLevelCount() > 0 ? mipmap->GetBaseLevel() : nullptr;
    if (!base) return;
    // The old index goes first, so that each return below without a new one leaves it absent. If
    // there is no base level, the function has already returned and the old index stays.
    layer->RemoveParameter(LayerParam::kResizableImageValue);
    if (!IsMostlyMonochromeImage(base, kMonochromeFactor)) return;
    for (int32_t i = 1; i < mipmap->GetLevelCount(); ++i) {
        auto level = mipmap->GetLevel(i);
        if (!level) continue;
        // The base is reduced into a copy of the level, which provides the size, so the mipmap's
        // own level is not overwritten by the test.
        auto copy = ZTVOffscreen::CreateSharedCopy(level);
        ZTVOffscreen::ReducePow2(copy.get(), copy->GetBounds(), base.get(), MipmapLevelScale(i));
        if (!IsMostlyMonochromeImage(copy, kMonochromeFactor)) {
            // Stores the level before the first failing one: if levels 1 and 2 pass and 3 fails,
            // the index is 2; if level 1 fails, it is 0.
            layer->SetParameterInt(LayerParam::kResizableImageValue, i - 1);
            return;
        }
    }
}

// Makes the layer with its render offscreen, record and render hooks, but without a picture; the
// caller adds that with CreateResizableImageMipmap. Null if there is no canvas or the layer cannot
// be created.
std::shared_ptr<ZTLayer> BuildResizableImageLayer(const std::shared_ptr<ZTCanvas>& canvas, int32_t width,
                                                  int32_t height, const SLayerColorType& colorType,
                                                  int32_t channelBytes, int32_t imageWidth, int32_t imageHeight,
                                                  const SRect& placement, int32_t tilingFlags) {
    if (!canvas) return nullptr;
    auto layer = ZTLayer::Create(canvas);
    if (!layer) return nullptr;
    auto offscreen = ZTVOffscreen::CreateElement(layer);
    // A monochrome layer gets a binary offscreen, for which channelBytes is not used.
    if (colorType.index == 2) offscreen->InitBinary(width, height, PixelFlagsFromColorType(colorType));
    else offscreen->InitKind(width, height, channelBytes, PixelFlagsFromColorType(colorType));
    layer->SetRenderOffscreen(offscreen, true);
    // Reduced views take the reduced levels; without them a level-0 picture would be drawn at full size.
    layer->UpdateMipmapsToQuarter(offscreen->GetBounds(), false);
    layer->SetUpdateState(2);
    // Only the centre of placement is used, not its size: 0, 0, 200, 100 gives (100, 50). The sum
    // is made in double, so large edges do not overflow.
    const double cx = (double(placement.left) + placement.right) * 0.5, cy = (double(placement.top) + placement.bottom) * 0.5;
    auto record = ZTResizableImageInfo::Create(0, imageWidth, imageHeight, cx, cy);
    // Tiling is switched on exactly when some tiling flag is set, which keeps the two fields in
    // agreement.
    record->SetTiling(tilingFlags != 0 ? 1 : 0);
    record->SetTilingFlags(tilingFlags);
    if (colorType.index == 2) record->SetMonochrome(1);
    layer->SetParameter(LayerParam::kResizableImage, record);
    InstallResizableRenderHooks(layer);
    return layer;
}

void CreateResizableImageMipmap(const std::shared_ptr<ZTLayer>& layer, const std::shared_ptr<ZTVOffscreen>& image) {
    if (!layer || !image) return;
    auto mipmap = ZTMipmap::Create(layer);
    auto base = ZTVOffscreen::CreateElement(mipmap);
    base->InitAs(*image);
    // The base has to be in the mipmap before BuildLevels makes the reduced levels, and the layer
    // receives the mipmap only when it is complete.
    mipmap->ResetToBase(base);
    mipmap->BuildLevels(image->GetWidth(), image->GetHeight(), false);
    layer->SetParameter(LayerParam::kResizableImageMipmap, mipmap);
}

// Builds the layer first, then its mipmap, then measures the black index, which needs the mipmap's
// base level. Null without a canvas or an image, or if the layer cannot be built.
std::shared_ptr<ZTLayer> CreateResizableImageLayer(const std::shared_ptr<ZTCanvas>& canvas, int32_t width,
                                                   int32_t height, const std::shared_ptr<ZTVOffscreen>& image,
                                                   const SRect& placement, int32_t tilingFlags,
                                                   int32_t thumbnailWidth, int32_t thumbnailHeight) {
    if (!canvas || !image) return nullptr;
    SLayerColorType colorType{0, 1, 1};
    SetColorTypeFromPixelFlags(colorType, image->GetChannelOrder());
    // A one-bit picture makes the layer monochrome, unless its pixel flags gave colour type 0.
    if (colorType.index != 0 && image->IsOneBitPerChannel()) colorType.index = 2;
    auto layer = BuildResizableImageLayer(canvas, width, height, colorType, image->GetChannelDepth(), image->GetWidth(),
                                          image->GetHeight(), placement, tilingFlags);
    if (!layer) return nullptr;
    CreateResizableImageMipmap(layer, image);
    MeasureResizableBlackIndex(layer);
    layer->SetLayerColorType(colorType);
    layer->SetThumbnailRefresh(thumbnailWidth, thumbnailHeight);
    // Comes last, when the picture and the colour type it shows are both set.
    layer->RefreshThumbnail();
    return layer;
}

// Places the picture untiled at its own size from the canvas origin: a 300 by 200 image is centred
// at (150, 100), wherever the middle of the canvas is. width and height also serve as the
// thumbnail size.
std::shared_ptr<ZTLayer> CreateImageMaterialLayer(const std::shared_ptr<ZTCanvas>& canvas, int32_t width, int32_t height,
                                                  const std::shared_ptr<ZTVOffscreen>& image, double first,
                                                  double second, int32_t layout) {
    (void)first, (void)second, (void)layout;
    if (!image) return nullptr;
    return CreateResizableImageLayer(canvas, width, height, image, SRect{0, 0, image->GetWidth(), image->GetHeight()}, 0,
                                     width, height);
}

} // namespace Zantor
