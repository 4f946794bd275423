/*
 * Redraws a vector layer's objects into its render offscreen, and draws them into another target
 * for reference use. DrawVectorObjectsOnThread clips the asked rectangle to the target's data,
 * then goes one of three ways: two halves at once, one plain pass, or one pass through the layer's
 * placement transform. Each way clears the area before drawing. DrawVectorLayerForReference clears
 * nothing and transforms a copy of the objects, so the layer's own stay as they are.
 */
#include "framework/document/parameters/ZTVectorLayerDraw.h"

#include <cmath>

#include "framework/document/brush/ZTBrushDraw.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTResizableImageInfo.h"
#include "framework/document/parameters/ZTTemporaryVector.h"
#include "framework/document/parameters/ZTVectorLayerUtility.h"
#include "framework/document/render/ZTDrawWorkerLimit.h"
#include "framework/document/render/ZTLayerTransform.h"
#include "framework/document/vector/ZTVectorManager.h"
#include "framework/document/vector/ZTVectorObject.h"
#include "framework/document/vector/ZTVectorTransformInfo.h"
#include "framework/foundation/ZTParallelLoop.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {

constexpr int32_t kPlainKind = 0;
constexpr int32_t kBlock = 256;
constexpr double kPerBlock = 1.0 / 256.0;
// Slightly above one half, so a tie that lands a hair under .5 in floating point still rounds away
// from zero.
constexpr double kRoundHalf = 0.50000001;
constexpr int32_t kHalves = 2;

int32_t RoundAway(double v) { return int32_t(v < 0 ? v - kRoundHalf : v + kRoundHalf); }


} // namespace

// The cut is the multiple of 256 nearest the middle of the longer side. For x from 0 to 600 the
// middle 300 gives 300 / 256 = 1.17, rounded to 1, so the parts are 0..256 and 256..600. The
// outputs are written only on success.
bool SplitAreaAt256(const SRect& area, SRect& first, SRect& second) {
    const int32_t w = area.right - area.left, h = area.bottom - area.top;
    const bool wide = w > h;
    const int32_t low = wide ? area.left : area.top, high = wide ? area.right : area.bottom;
    if ((wide ? w : h) < kBlock) return false;
    const int32_t m = RoundAway((double(low) + double(high)) * 0.5 * kPerBlock) * kBlock;
    // A side of exactly 256 can still miss: 0..256 has its middle at 128, which rounds up to 256,
    // the area's own end.
    if (m < low || m >= high) return false;
    first = second = area;
    if (wide) {
        first.right = m;
        second.left = m;
    } else {
        first.bottom = m;
        second.top = m;
    }
    return true;
}

void SLayerVectorTransform::TransformObject(ZTVectorObject* object, double scale, int32_t dx, int32_t dy,
                                            const std::shared_ptr<ZTBrushStyleManager>&) {
    double m[6];
    if (!object || !m_record.GetMatrix(m, scale)) return;
    // Folds the move into the matrix so that it applies first: with a plain scale of 2, m[2] = 10
    // and dx = 5 the x translation becomes 2 * 5 + 10 = 20.
    const double moved[6] = {m[0], m[1], m[0] * dx + m[1] * dy + m[2], m[3], m[4], m[3] * dx + m[4] * dy + m[5]};
    // Stretching 4 times in x and 1 time in y gives a width factor of 2; a mirrored matrix gives
    // the same positive value.
    object->Transform(moved, std::sqrt(std::fabs(m[0] * m[4] - m[1] * m[3])));
}

// Each half clears just its own area, so neither worker wipes what the other has drawn.
void DrawVectorThreadMain(const SDrawVectorThreadParam& p) {
    ZTVOffscreen::ClearRect(p.target.get(), p.area);
    p.manager->DrawObjects(*p.drawer, p.target, p.area, p.originX, p.originY);
}

void DrawVectorObjectsOnThread(std::shared_ptr<ZTLayer> layer, SRect rect, std::shared_ptr<ZTProgress>) {
    const auto manager = GetLayerVectorManager(layer);
    if (!manager) return;
    const auto drawer = AcquireBrushDraw();
    if (!drawer) return;
    const auto target = layer->GetRenderOffscreen();
    if (!target) return;
    SPoint origin = layer->GetRenderOffscreenOffset();
    // Only where the target's blocks hold data.
    SRect area{0, 0, 0, 0};
    if (!target->GetDataBounds(area) || !area.Intersect(rect)) return;
    const auto record = GetTransformRecord(layer);

    bool drawn = false;
    SRect first{0, 0, 0, 0}, second{0, 0, 0, 0};
    if (manager->GetKind() == kPlainKind && !record && GetDrawWorkerLimit() > 1 && SplitAreaAt256(area, first, second)) {
        // The probe may set this to 0; then drawn stays false and the single pass below clears and
        // draws the whole area.
        int32_t more = 1;
        manager->ProbeStrokes(*drawer, target, area, origin.x, origin.y, more);
        // A probe that no stroke vetoed splits, also where no stroke meets the area (fills are drawn there).
        if (more) {
            SDrawVectorThreadParam halves[kHalves];
            halves[0] = SDrawVectorThreadParam{manager, target, drawer, first, origin.x, origin.y};
            // The halves do not share a drawer: the second takes another, or a fresh one when the
            // pool gives none.
            halves[1] = SDrawVectorThreadParam{manager, target, AcquireBrushDraw(), second, origin.x, origin.y};
            if (!halves[1].drawer) halves[1].drawer = std::make_shared<ZTBrushDraw>();
            // Both halves end before a failure of either is thrown on, and the failed draw leaves no
            // worker of either drawer parked.
            try {
                ZTParallelLoop::For(kHalves, [&halves](int32_t i) { DrawVectorThreadMain(halves[i]); });
            } catch (...) {
                for (const auto& half : halves) half.drawer->JoinThreads();
                throw;
            }
            drawn = true;
        }
    }
    if (!drawn) {
        ZTVOffscreen::ClearRect(target.get(), area);
        if (!record) {
            manager->DrawObjects(*drawer, target, area, origin.x, origin.y);
        } else {
            int32_t dx = 0, dy = 0;
            GetPlacementOffsets(layer, dx, dy, origin);
            // The transformer keeps only a reference to the record, so record has to live until
            // the draw returns.
            SLayerVectorTransform transformer(*record);
            const double scale = 1.0;
            manager->DrawTransformedObjects(*drawer, target, transformer, scale, dx, dy, area, origin.x, origin.y);
        }
    }
    target->MarkRectUpdated(rect.left, rect.top, rect.right, rect.bottom);
}

int32_t DrawVectorLayerForReference(const std::shared_ptr<ZTLayer>& layer, const std::shared_ptr<ZTVOffscreen>& target,
                                    const SRect& rect, int32_t skip) {
    const auto manager = layer ? GetLayerVectorManager(layer) : nullptr;
    const auto drawer = manager ? AcquireBrushDraw() : nullptr;
    if (!manager || !drawer || !target) return 0;
    SPoint origin = layer->GetOffset();
    const auto record = GetTransformRecord(layer);
    if (!record) {
        // A layer offset of (30, 10) is handed on as (-30, -10).
        drawer->DrawManager(*manager, target, rect, -origin.x, -origin.y, skip);
        return 1;
    }
    // The copies keep the layer's own styles: the scratch brush-style manager belongs to no file, and a
    // manager without one lists no style, so copies registered there would lose their brushes.
    auto copy = std::make_shared<ZTVectorManager>(std::weak_ptr<ZTElement>(), manager->GetBrushStyleManager(),
                                                  manager->GetKind());
    const bool replace = false;
    copy->CopyFrom(*manager, replace);
    int32_t dx = 0, dy = 0;
    GetPlacementOffsets(layer, dx, dy, origin);
    SLayerVectorTransform transformer(*record);
    SRect changed{0, 0, 0, 0};
    const bool selectedOnly = false;
    copy->TransformObjects(transformer, dx, dy, selectedOnly, changed);
    drawer->DrawManager(*copy, target, rect, -origin.x, -origin.y, skip);
    return 1;
}

} // namespace Zantor
