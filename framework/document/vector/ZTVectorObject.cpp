/*
 * Does the work common to strokes, fills, balloons and rulers on a chain of points: building,
 * copying, moving, hit testing and walking it into dabs. Init comes first, since it picks the pool
 * the points come from and the manager whose styles are used. Adding, removing or transforming
 * points leaves the object's bounds as they were; UpdateBounds rebuilds them, and the
 * nearest-point search and inside test reject by those bounds before they look at a point. The
 * virtual defaults describe an object without width, brush or fill, and the shared code asks the
 * getters and adapts to what a kind answers.
 */
#include "framework/document/vector/ZTVectorObject.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "framework/app/ZTPlaneGeometry.h"
#include "framework/document/brush/ZTBrushStyle.h"
#include "framework/document/brush/ZTBrushStyleManager.h"
#include "framework/document/brush/ZTVectorDraw.h"
#include "framework/document/vector/ZTFillStyle.h"
#include "framework/document/vector/ZTCurveMath.h"
#include "framework/document/vector/ZTVectorManager.h"
#include "framework/document/vector/ZTVectorMemoryManager.h"
#include "framework/foundation/ZTMath.h"
#include "framework/raster/ZTLuminance.h"

namespace Zantor {

namespace {

constexpr double kObjectTiny = 1e-8;
// The inside test moves its line half a grid step off the 1e-6 grid, so it never meets a vertex.
constexpr double kObjectHalfGridStep = 5e-7;
constexpr double kObjectRoundAddend = 0.50000001;
constexpr uint32_t kObjectFullScale = 0xFFFFFFFF;
// Hit tests ask the brush for its reach, not for a bound.
constexpr int32_t kObjectExtentReach = 0;

// Blends linearly, a at l = 0 and b at l = 1, and rounds by adding the addend before the cut: 10
// and 20 at l = 0.25 give 12.5 + 0.50000001, so 13. The cap comes before the cast because
// converting a double beyond the range of uint32_t is undefined.
uint32_t MixColorChannel(uint32_t a, uint32_t b, double l) {
    const double v = (1.0 - l) * double(a) + l * double(b) + kObjectRoundAddend;
    return v >= double(kObjectFullScale) ? kObjectFullScale : uint32_t(v);
}

} // namespace

ZTVectorObject::ZTVectorObject() = default;

ZTVectorObject::~ZTVectorObject() {
    // An object that got no pool from Init has no points to hand back.
    if (m_curves.GetPool()) m_curves.Clear();
}

// ---- The base behaviour of the 33 operations ----

void ZTVectorObject::Select() { m_flags |= kSelected; }

void ZTVectorObject::Deselect() {
    m_flags &= ~kSelected;
    // The chain is walked only when kPointSelected is set, so that flag must stay true to the
    // points; UpdatePointSelectionState brings it back in step.
    if (!(m_flags & kPointSelected)) return;
    for (ZTVectorCurve* p = GetFirstCurve(); p; p = p->GetNextLink()) p->ClearSelectionBits(false);
    m_flags &= ~kPointSelected;
}

bool ZTVectorObject::IsLinkedToPrevious() const { return false; }
bool ZTVectorObject::IsSwitchOn() const { return false; }
void ZTVectorObject::SetSwitch(bool) {}
bool ZTVectorObject::IsSelected() const { return (m_flags & kSelected) != 0; }
bool ZTVectorObject::IsSelectedForEdit() const { return (m_flags & kSelected) != 0; }
ZTRGBColor ZTVectorObject::GetMainColor() const { return mainColor; }
void ZTVectorObject::SetMainColor(const ZTRGBColor& color) { mainColor = color; }
ZTRGBColor ZTVectorObject::GetSubColor() const { return subColor; }
void ZTVectorObject::SetSubColor(const ZTRGBColor& color) { subColor = color; }
ZTRGBColor ZTVectorObject::GetDrawColor() const { return mainColor; }
double ZTVectorObject::GetOpacity() const { return opacity; }
double ZTVectorObject::GetOwnOpacity() const { return opacity; }
void ZTVectorObject::SetOpacity(double value) { opacity = value; }
// Width 0 keeps Transform from calling SetWidth and turns off scale estimation in both mapping
// methods.
double ZTVectorObject::GetWidth() const { return 0.0; }
void ZTVectorObject::SetWidth(double) {}
std::shared_ptr<ZTBrushStyle> ZTVectorObject::GetBrushStyle() const { return nullptr; }
void ZTVectorObject::SetBrushStyle(const std::shared_ptr<ZTBrushStyle>&) {}
std::shared_ptr<ZTFillStyle> ZTVectorObject::GetFillStyle() const { return nullptr; }
void ZTVectorObject::SetFillStyle(const std::shared_ptr<ZTFillStyle>&) {}
void ZTVectorObject::GetBrushParameters(SVectorPoint&) const {}
void ZTVectorObject::Draw(ZTVectorDraw&, const SRect&) {}
void ZTVectorObject::DrawInRect(ZTVectorDraw&, const SRect&) {}
int32_t ZTVectorObject::Render(ZTVectorDraw&) { return 0; }
void ZTVectorObject::AddToFillPath(ZTVectorPathSink&) {}
void ZTVectorObject::AddToPath(ZTVectorPathSink&) {}
bool ZTVectorObject::IsPointDrawable(double, double) const { return true; }

// ---- The common object ----

void ZTVectorObject::Init(ZTVectorManager* manager, uint32_t flags) {
    m_manager = manager;
    m_flags = flags;
    // The pool is chosen by the flags, so objects with different flags may draw from different
    // pools, which MoveCurvesFrom has to check. Without a manager there is no pool.
    m_curves.SetPool(manager ? manager->GetMemoryManager()->GetPointPoolFor(flags) : nullptr);
}

std::shared_ptr<ZTBrushStyleManager> ZTVectorObject::GetStyleManager() const {
    // Locking the weak reference keeps the style manager alive while the caller uses it; the
    // result is empty both without a manager and after the style manager has gone.
    return m_manager ? m_manager->GetBrushStyleManager().lock() : nullptr;
}

ZTVectorCurve* ZTVectorObject::AppendCurve() {
    ZTVectorCurve* point = m_curves.AppendNew();
    // The owner is what RemoveCurve, MoveCurvesFrom and SplitAt compare to refuse a point of
    // another object.
    point->SetOwner(this);
    return point;
}

ZTVectorCurve* ZTVectorObject::InsertCurveBefore(ZTVectorCurve* before) {
    ZTVectorCurve* point = m_curves.InsertNew(before);
    point->SetOwner(this);
    return point;
}

ZTVectorCurve* ZTVectorObject::InsertCurveAfter(ZTVectorCurve* after) {
    // A null point and the last point both become null here, so both put the new point at the
    // tail.
    return InsertCurveBefore(after ? after->GetNextLink() : nullptr);
}

void ZTVectorObject::RemoveCurve(ZTVectorCurve* point) {
    if (point && point->GetOwner() == this) m_curves.Remove(point);
}

int32_t ZTVectorObject::MoveCurvesFrom(ZTVectorObject& source, ZTVectorCurve* before, ZTVectorCurve* first,
                                       ZTVectorCurve* stop) {
    // Points are relinked, not copied, so both objects must share a pool; otherwise a point would
    // later be handed back to a pool it did not come from. An empty range is refused too.
    if (source.m_curves.GetPool() != m_curves.GetPool() || !first || first == stop) return 0;
    if (first->GetOwner() != &source || (before && before->GetOwner() != this)) return 0;
    // Stopping at before lets source be this same object, with the range running up to the
    // insertion place. The following point is read first because Unlink and Link change the links
    // of p.
    for (ZTVectorCurve* p = first; p && p != stop && p != before;) {
        ZTVectorCurve* following = p->GetNextLink();
        source.m_curves.Unlink(p);
        m_curves.Link(p, before);
        p->SetOwner(this);
        p = following;
    }
    return 1;
}

void ZTVectorObject::CopyFrom(const ZTVectorObject& other) {
    // The selection bits above kStoredBits stay those of this object; kind, point kind and closed
    // state come from the other.
    m_flags = (m_flags & ~kStoredBits) | (other.m_flags & kStoredBits);
    m_bounds = other.m_bounds;
    mainColor = other.mainColor;
    subColor = other.subColor;
    opacity = other.opacity;
    SetRenderPending(other.GetRenderPending());
    CopyKindData(other);
    // Points are appended, so a chain that already has points keeps them in front of the copies.
    for (const ZTVectorCurve* p = other.GetFirstCurve(); p; p = p->GetNextLink()) AppendCurve()->CopyFrom(*p);
}

void ZTVectorObject::CopyStyleFrom(const ZTVectorObject& other) {
    mainColor = other.mainColor;
    subColor = other.subColor;
    opacity = other.opacity;
    CopyKindData(other);
}

void ZTVectorObject::UpdateBounds(SRect& changed) {
    // The old bounds are kept so that changed covers both the area the object leaves and the one
    // it now takes.
    const SRect old = m_bounds;
    SRect bounds{0, 0, 0, 0};
    for (ZTVectorCurve* p = GetFirstCurve(); p; p = p->GetNextLink()) {
        p->UpdateBounds();
        bounds.Union(p->GetRect());
    }
    m_bounds = bounds;
    changed.Union(old);
    changed.Union(m_bounds);
    SetRenderPending(1);
}

void ZTVectorObject::Translate(int32_t dx, int32_t dy, SRect& changed) {
    for (ZTVectorCurve* p = GetFirstCurve(); p; p = p->GetNextLink()) p->Translate(dx, dy);
    changed.Union(m_bounds);
    // Whole-pixel shifts move the bounds exactly, so they need no rebuilding from the points. The
    // union before and after the offset reports the old and the new place.
    m_bounds.Offset(dx, dy);
    changed.Union(m_bounds);
}

void ZTVectorObject::Transform(const double matrix[6], double scale) {
    for (ZTVectorCurve* p = GetFirstCurve(); p; p = p->GetNextLink()) p->Transform(matrix, scale);
    // An object linked to its predecessor leaves its width alone; any other scales it with the
    // points, so width 10 at scale 1.5 becomes 15. The bounds are stale afterwards until
    // UpdateBounds runs.
    if (IsLinkedToPrevious()) return;
    const double width = GetWidth();
    if (width != 0.0) SetWidth(width * scale);
}

void ZTVectorObject::MapPointsThrough(const ZTVectorPointMapping& mapping, bool estimateScale, double fallbackScale,
                                      bool useMean) {
    // An object with practically no width has nothing for an estimated scale to act on.
    if (GetWidth() < kObjectTiny) estimateScale = false;
    for (ZTVectorCurve* p = GetFirstCurve(); p; p = p->GetNextLink())
        p->MapThrough(mapping, estimateScale, fallbackScale, useMean);
}

void ZTVectorObject::MapPointsThroughWarp(const ZTVectorPointMapping& warp, bool estimateScale, double fallbackScale,
                                          bool useMean) {
    if (GetWidth() < kObjectTiny) estimateScale = false;
    for (ZTVectorCurve* p = GetFirstCurve(); p; p = p->GetNextLink())
        p->WarpThrough(warp, estimateScale, fallbackScale, useMean);
}

int32_t ZTVectorObject::UpdatePointSelectionState() {
    for (ZTVectorCurve* p = GetFirstCurve(); p; p = p->GetNextLink()) {
        // The first point with selection bits ends the search, so the result holds that point's
        // bits, not the union over the chain.
        if (const uint32_t bits = p->GetSelectionBits()) {
            m_flags |= kPointSelected;
            return int32_t(bits);
        }
    }
    m_flags &= ~kPointSelected;
    return 0;
}

bool ZTVectorObject::NearestPoint(double x, double y, double maxDistance, const ZTVectorCurve* from,
                                  const ZTVectorCurve* to, SVectorNearest& found) const {
    const double wl = x - maxDistance, wt = y - maxDistance, wr = x + maxDistance, wb = y + maxDistance;
    // Stale bounds would make this early exit miss points, so they must be up to date before a
    // search.
    if (wr < m_bounds.left || wb < m_bounds.top || wl > m_bounds.right || wt > m_bounds.bottom) return false;
    const SRect window{FloorWithTolerance(wl), FloorWithTolerance(wt), CeilWithTolerance(wr), CeilWithTolerance(wb)};
    // Squared distances are compared and the root is taken once at the end. The limit itself does
    // not count: with maxDistance 5, a place 3 across and 4 down has 25, which is not below 25. On
    // a tie the earlier segment wins.
    double best = maxDistance * maxDistance;
    bool any = false;
    for (const ZTVectorCurve* p = from ? from : GetFirstCurve(); p && p != to; p = p->GetNextLink()) {
        const SRect& r = p->GetRect();
        if (r.right < window.left || r.bottom < window.top || r.left > window.right || r.top > window.bottom) continue;
        SPointD at;
        const double t = p->NearestOnSegmentToNext(x, y, at);
        const double squared = (at.x - x) * (at.x - x) + (at.y - y) * (at.y - y);
        if (!(squared < best)) continue;
        best = squared;
        found = SVectorNearest{at, const_cast<ZTVectorCurve*>(p), t, 0.0};
        any = true;
    }
    if (any) found.distance = std::sqrt(best);
    return any;
}

bool ZTVectorObject::HitTestByDistance(double x, double y, double tolerance, double* outDistance) const {
    const double width = GetWidth();
    SVectorNearest found;
    // The search radius is the width plus the tolerance, and the brush's real reach at the found
    // place then decides. With width 10 and tolerance 2 it looks within 12; if the brush reaches 5
    // there, only distances below 7 hit. Without a brush style the tolerance alone counts.
    if (!NearestPoint(x, y, width + tolerance, nullptr, nullptr, found)) return false;
    double extent = 0.0;
    if (auto style = GetBrushStyle()) {
        SVectorPoint record;
        found.point->InterpolateRecord(found.t, record);
        extent = style->GetDabExtent(record, width, kObjectExtentReach);
    }
    // The distance is handed out even when the test then fails, but stays untouched when no point
    // was found.
    if (outDistance) *outDistance = found.distance;
    return found.distance < extent + tolerance;
}

bool ZTVectorObject::ContainsPoint(double x, double y) const {
    // The bounds are half open, with right and bottom outside; written as a negated condition, the
    // test also turns away NaN coordinates.
    if (!IsClosed() || !(x >= m_bounds.left && x < m_bounds.right && y >= m_bounds.top && y < m_bounds.bottom))
        return false;
    auto count = [this](double line, double limit, bool vertical) {
        int32_t total = 0, before = 0;
        double values[4];
        for (const ZTVectorCurve* p = GetFirstCurve(); p; p = p->GetNextLink()) {
            const int32_t n = vertical ? p->CollectVerticalCrossings(line, values)
                                       : p->CollectHorizontalCrossings(line, values);
            total += n;
            for (int32_t i = 0; i < n; ++i)
                if (values[i] < limit) ++before;
        }
        return std::pair<int32_t, int32_t>{total, before};
    };
    // Even-odd rule along a vertical line: with crossings at y = 2, 8, 12 and 20, a point at y = 5
    // has one above it and is inside, one at y = 10 has two and is outside.
    const auto [total, above] = count(ZTVectorCurve::Quantize(x) + kObjectHalfGridStep, y, true);
    // A closed outline crosses a line an even number of times, so an odd total means the count
    // cannot be relied on, and a horizontal line decides instead.
    if (total % 2 == 0) return above % 2 == 1;
    const auto [across, left] = count(ZTVectorCurve::Quantize(y) + kObjectHalfGridStep, x, false);
    (void)across;
    return left % 2 == 1;
}

void ZTVectorObject::MapColors(const ZTRGBColor& colorA, const ZTRGBColor& colorB, bool threshold) {
    // Each colour is replaced by a mix picked by its own luminance, dark toward colorA and light
    // toward colorB. With threshold there is no mix: a luminance of exactly 0.5 already takes
    // colorB.
    for (ZTRGBColor* color : {&mainColor, &subColor}) {
        double l = Luminance(color->GetRed(), color->GetGreen(), color->GetBlue(), kObjectFullScale);
        if (threshold) l = l >= 0.5 ? 1.0 : 0.0;
        color->SetRGB32(MixColorChannel(colorA.GetRed(), colorB.GetRed(), l),
                        MixColorChannel(colorA.GetGreen(), colorB.GetGreen(), l),
                        MixColorChannel(colorA.GetBlue(), colorB.GetBlue(), l));
    }
}

// ---- Styles ----

std::shared_ptr<ZTBrushStyle> ZTVectorObject::RegisterBrushStyle(const std::shared_ptr<ZTBrushStyle>& style) const {
    if (!style) return nullptr;
    auto styles = GetStyleManager();
    // The result may be another instance than the argument, so callers have to keep what is
    // returned.
    return styles ? styles->FindOrAddBrushStyle(*style) : style;
}

std::shared_ptr<ZTFillStyle> ZTVectorObject::RegisterFillStyle(const std::shared_ptr<ZTFillStyle>& style) const {
    if (!style) return nullptr;
    auto styles = GetStyleManager();
    return styles ? styles->FindOrAddFillStyle(*style) : style;
}

std::shared_ptr<ZTBrushStyle> ZTVectorObject::AdoptBrushStyle(const ZTVectorObject& from,
                                                              const std::shared_ptr<ZTBrushStyle>& style) const {
    if (!style) return nullptr;
    // Two objects that both lack a style manager compare equal here and share the style as well.
    return from.GetStyleManager() == GetStyleManager() ? style : RegisterBrushStyle(style);
}

std::shared_ptr<ZTFillStyle> ZTVectorObject::AdoptFillStyle(const ZTVectorObject& from,
                                                            const std::shared_ptr<ZTFillStyle>& style) const {
    if (!style) return nullptr;
    return from.GetStyleManager() == GetStyleManager() ? style : RegisterFillStyle(style);
}

std::shared_ptr<ZTBrushStyle> ZTVectorObject::FindBrushStyle(uint32_t id) const {
    auto styles = GetStyleManager();
    // Id 0 stands for no style, matching what IdOf gives for an empty pointer.
    return styles && id != 0 ? styles->FindBrushStyle(id) : nullptr;
}

std::shared_ptr<ZTFillStyle> ZTVectorObject::FindFillStyle(uint32_t id) const {
    auto styles = GetStyleManager();
    return styles && id != 0 ? styles->FindFillStyle(id) : nullptr;
}

uint32_t ZTVectorObject::IdOf(const std::shared_ptr<ZTBrushStyle>& style) { return style ? style->GetMainId() : 0; }
uint32_t ZTVectorObject::IdOf(const std::shared_ptr<ZTFillStyle>& style) { return style ? style->GetMainId() : 0; }

// ---- Walks shared by the kinds ----

void ZTVectorObject::WalkSegments(ZTVectorDraw& drawer, const SRect* region, bool full, bool drawDabs,
                                  bool checkOwnership, uint32_t seed, const SRect* drawing) const {
    auto style = GetBrushStyle();
    // The random state lives for one walk and starts from the seed.
    SBrushRandomState random;
    random.seed = seed;
    if (style) style->PrepareTipSequence(random);
    SVectorWalk walk;
    walk.random = &random;
    walk.withAngle = style && style->NeedsStrokeDirection() != 0;
    // Only a full walk records state, since a partial one may pass over segments.
    walk.recordState = full;
    walk.draw = drawDabs;
    walk.checkArea = checkOwnership;
    if (drawing && drawDabs && drawer.SkipsUnseenDabs()) walk.drawing = drawing;
    for (ZTVectorCurve* p = GetFirstCurve(); p; p = p->GetNextLink()) {
        // A full walk ignores the region, as the walk runs from segment to segment. After a
        // skipped one, clearing loaded tells the next drawn segment that the state in walk does
        // not come from its predecessor.
        if (!full && region) {
            SRect r = p->GetRect();
            if (!r.Intersect(*region)) {
                walk.loaded = false;
                continue;
            }
        }
        walk.startMode = p == GetFirstCurve();
        p->DrawSegment(drawer, walk);
        if (!p->GetNext()) break;
    }
}

void ZTVectorObject::FeedOutlineOf(ZTVectorPathSink& sink) const {
    for (const ZTVectorCurve* p = GetFirstCurve(); p; p = p->GetNextLink()) p->AddOutlineVertices(sink);
    // Flushing after the last point makes the whole chain one polygon.
    sink.FlushPolygon();
}

void ZTVectorObject::DrawOutlineOf(ZTVectorDraw& drawer, const SRect& rect) const {
    const bool checkArea = false, bothCaps = false;
    for (const ZTVectorCurve* p = GetFirstCurve(); p; p = p->GetNextLink()) {
        // Intersect works on a copy, so the point's own rectangle stays as it is.
        SRect r = p->GetRect();
        if (r.Intersect(rect)) p->DrawSegmentOutline(drawer, checkArea, bothCaps);
    }
}

void ZTVectorObject::VisitPointsInRect(ZTVectorPathSink& sink, const SRect& rect) const {
    for (const ZTVectorCurve* p = GetFirstCurve(); p; p = p->GetNextLink()) {
        const SRect& r = p->GetRect();
        // Rectangles that merely touch do not count: one starting at 10 misses a rect ending at
        // 10. The sink is not flushed here, unlike in FeedOutlineOf.
        if (r.left < rect.right && r.right > rect.left && r.top < rect.bottom && r.bottom > rect.top)
            p->AddOutlineVertices(sink);
    }
}

} // namespace Zantor
