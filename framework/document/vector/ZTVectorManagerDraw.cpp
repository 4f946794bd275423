// The drawing passes a vector layer's render runs over its manager: the object lists in their order,
// a probe that lets strokes refresh their walks, and transformed copies drawn for a layer transform.
#include <memory>

#include "framework/document/brush/ZTBrushStyle.h"
#include "framework/document/brush/ZTVectorDraw.h"
#include "framework/document/vector/ZTVectorManager.h"
#include "framework/document/vector/ZTVectorMemoryManager.h"
#include "framework/document/vector/ZTVectorObject.h"
#include "framework/document/vector/ZTVectorObjectList.h"
#include "framework/document/vector/ZTVectorTransformInfo.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {

constexpr int32_t kBalloonKind = 1;
constexpr int32_t kMaskKind = 3;

// Gathers what the passes share; fields not set here keep the defaults of SBrushDrawParam. A null
// target counts as not two-level.
SBrushDrawParam MakeParam(const std::shared_ptr<ZTVOffscreen>& target, const SRect& area, int32_t originX,
                          int32_t originY) {
    SBrushDrawParam param;
    param.target = target;
    param.originX = originX;
    param.originY = originY;
    param.limit = area;
    // A one-bit target is drawn two-level.
    param.twoLevel = target && target->IsOneBitPerChannel() ? 1 : 0;
    return param;
}

// A transformed copy handed back to its pool on every path.
struct STransformedCopy {
    // Must outlive this holder, since the destructor calls back into it.
    ZTVectorManager& manager;
    ZTVectorObject* copy;
    // Runs at the end of each loop step, so a walk over many objects has one copy out of the pool
    // at a time, and a throwing draw call still returns it.
    ~STransformedCopy() { manager.ReleaseTransformedCopy(copy); }
};

} // namespace

// The lambda draws with the parameters DrawAtBrushDepth hands it, which need not equal those built
// by MakeParam.
void ZTVectorManager::DrawObjects(ZTVectorDraw& drawer, const std::shared_ptr<ZTVOffscreen>& target, const SRect& area,
                                  int32_t originX, int32_t originY) const {
    DrawAtBrushDepth(MakeParam(target, area, originX, originY), [&](const SBrushDrawParam& param) {
        // Kind 3 takes this branch as well, so its balloons are not drawn here; DrawBalloonPass
        // does that. Fills come first so that strokes lie over them.
        if (m_kind != kBalloonKind) {
            if (m_lists[kFill]) m_lists[kFill]->PrepareObjects(drawer, param);
            if (m_lists[kStroke]) m_lists[kStroke]->DrawObjects(drawer, param);
            return;
        }
        if (m_lists[kBalloon]) {
            // Two walks over the whole list, not fill and line per balloon: otherwise a later
            // balloon's fill could cover the line of an earlier one it overlaps.
            m_lists[kBalloon]->PrepareObjects(drawer, param);
            m_lists[kBalloon]->DrawObjects(drawer, param);
        }
    });
}

bool ZTVectorManager::ProbeStrokes(ZTVectorDraw& drawer, const std::shared_ptr<ZTVOffscreen>& target,
                                   const SRect& area, int32_t originX, int32_t originY, int32_t& more) const {
    const SBrushDrawParam param = MakeParam(target, area, originX, originY);
    // Set before the test for a list, so a manager without strokes reports that there is no
    // obstacle.
    more = 1;
    bool any = false;
    if (!m_lists[kStroke]) return false;
    for (ZTVectorObject* o = m_lists[kStroke]->GetFirst(); o; o = o->GetNextLink()) {
        if (drawer.DrawStrokeStep(o, param, &more)) any = true;
        // Discards earlier successes: if the first stroke refreshed and the second clears more,
        // the result is false and a third is not visited.
        if (!more) return false;
    }
    return any;
}

void ZTVectorManager::DrawTransformedObjects(ZTVectorDraw& drawer, const std::shared_ptr<ZTVOffscreen>& target,
                                             ZTVectorTransformInfo& transformer, double scale, int32_t dx, int32_t dy,
                                             const SRect& area, int32_t originX, int32_t originY) {
    // Used by the balloon branch below; MakeTransformedCopy locks the styles for itself.
    const auto styles = m_brushStyles.lock();
    DrawAtBrushDepth(MakeParam(target, area, originX, originY), [&](const SBrushDrawParam& param) {
        if (m_kind != kBalloonKind) {
            if (m_lists[kFill])
                for (ZTVectorObject* o = m_lists[kFill]->GetFirst(); o; o = o->GetNextLink()) {
                    // Copy, draw and return happen within one step, so the stored fill keeps its
                    // points and bounds.
                    STransformedCopy held{*this, MakeTransformedCopy(*o, transformer, scale, dx, dy)};
                    drawer.DrawFill(held.copy, param);
                }
            if (m_lists[kStroke])
                for (ZTVectorObject* o = m_lists[kStroke]->GetFirst(); o; o = o->GetNextLink()) {
                    STransformedCopy held{*this, MakeTransformedCopy(*o, transformer, scale, dx, dy)};
                    const auto style = held.copy->GetBrushStyle();
                    drawer.DrawStroke(held.copy, param);
                }
            return;
        }
        if (!m_lists[kBalloon]) return;
        // Called for its effect only: m_memory may still be null, and the next line dereferences
        // it.
        GetMemoryManager();
        // Balloons are copied as a whole list, so both passes can walk the copies with their
        // neighbours in place. The list belongs to no layer, and its objects go back to the pool
        // when the lambda ends.
        auto copy = ZTVectorObjectList::CreateCopy(nullptr, *m_lists[kBalloon], this, m_memory->GetBalloonPool(), m_memory);
        if (!copy) return;
        SRect changed{0, 0, 0, 0};
        // All balloons are transformed before the first is drawn, so neither pass meets a mix of
        // old and new positions.
        for (ZTVectorObject* o = copy->GetFirst(); o; o = o->GetNextLink()) {
            transformer.TransformObject(o, scale, dx, dy, styles);
            o->UpdateBounds(changed);
        }
        copy->PrepareObjects(drawer, param);
        copy->DrawObjects(drawer, param);
    });
}

// One call draws one pass, so a full picture takes two, with prepare true first to keep the lines
// on top. An empty list returns before DrawAtBrushDepth is entered.
void ZTVectorManager::DrawBalloonPass(ZTVectorDraw& drawer, const SBrushDrawParam& param, bool prepare) const {
    if (m_kind != kMaskKind || !m_lists[kBalloon] || !m_lists[kBalloon]->GetFirst()) return;
    DrawAtBrushDepth(param, [&](const SBrushDrawParam& at) {
        if (prepare) m_lists[kBalloon]->PrepareObjects(drawer, at);
        else m_lists[kBalloon]->DrawObjects(drawer, at);
    });
}

void ZTVectorManager::DrawTransformedBalloonPass(ZTVectorDraw& drawer, const SBrushDrawParam& param,
                                                 ZTVectorTransformInfo& transformer, int32_t dx, int32_t dy,
                                                 bool prepare) {
    if (m_kind != kMaskKind || !m_lists[kBalloon] || !m_lists[kBalloon]->GetFirst()) return;
    // Callers of this pass give no scale, unlike those of DrawTransformedObjects.
    const double scale = 1.0;
    DrawAtBrushDepth(param, [&](const SBrushDrawParam& at) {
        for (ZTVectorObject* o = m_lists[kBalloon]->GetFirst(); o; o = o->GetNextLink()) {
            // Copies live for one step only, so the fill pass and the line pass each transform the
            // balloons anew.
            STransformedCopy held{*this, MakeTransformedCopy(*o, transformer, scale, dx, dy)};
            const auto style = held.copy->GetBrushStyle();
            if (prepare) drawer.DrawFill(held.copy, at);
            else drawer.DrawStroke(held.copy, at);
        }
    });
}

} // namespace Zantor
