/*
 * Thins out the points of vector objects within a tolerance, and inserts points into spline
 * objects while holding their shape. Both jobs measure against a temporary copy of the object in
 * the manager, not against the previous step, so deviations do not add up. Smoothing builds a new
 * spline object, removes points in rounds, and drops the source only when the steps have
 * succeeded; m_map ties the remaining points to the copy's segments they stand for. Insertion
 * keeps one span per original point and, after each new point, checks the nearby spans and adds
 * more points where the curve drifted.
 */
#include "framework/document/vector/ZTVectorSmooth.h"

#include <algorithm>
#include <cmath>

#include "framework/document/brush/ZTBrushStyle.h"
#include "framework/document/vector/ZTCurveMath.h"
#include "framework/document/vector/ZTSplineMath.h"
#include "framework/document/vector/ZTVectorCurve.h"
#include "framework/document/vector/ZTVectorIntersect.h"
#include "framework/document/vector/ZTVectorManager.h"
#include "framework/document/vector/ZTVectorObject.h"
#include "framework/document/vector/ZTVectorSplineCurve.h"

namespace Zantor {

namespace {

// Compared with squared distances, where it means 0.0001 apart, and also with a plain length and a
// curve parameter.
constexpr double kSmoothTiny = 1e-8;
constexpr double kSmoothSampleStep = 4.0;
constexpr double kSmoothLongSegment = 10.0;
constexpr int32_t kSmoothMaxInsertions = 100;
// A long segment is halved at most this often: 64 pieces however far its ends lie apart.
constexpr int32_t kSmoothMaxHalvings = 6;
constexpr uint32_t kSmoothCornerBits = ZTVectorCurve::kCorner | ZTVectorCurve::kHasHandle | ZTVectorCurve::kSharpCorner |
                                 ZTVectorCurve::kHandleFollowsTransform;

double SmoothSquared(const SPointD& a, const SPointD& b) {
    const double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

bool IsSmoothCorner(const ZTVectorCurve& p) { return (p.GetFlags() & ZTVectorCurve::kCorner) != 0; }

// The source's segment with the given step.
int32_t SmoothSampleSegment(const ZTVectorCurve& point, SPointD* out) { return point.SubdivideToNext(kSmoothSampleStep, true, out); }

// The spline segment from p to n with the neighbourhood of the mode.
int32_t SampleSplineSpan(const ZTVectorCurve& p, const ZTVectorCurve& n, int32_t mode, SPointD* out) {
    SPointD q[kSplinePointCount];
    ZTVectorSplineCurve::GatherNeighbours(p, n, q, mode);
    return SampleSpline(q, kSmoothSampleStep, 0.0, 1.0, out);
}

// Halves the segment from p until its pieces are under the limit or it was halved the most times.
void HalveLongSegment(ZTVectorCurve* p, double limit, int32_t depth) {
    // Written as a negated comparison so that a length that is not a number ends the recursion
    // too. A straight segment of 25 with limit 10 becomes two of 12.5, then four of 6.25.
    if (depth >= kSmoothMaxHalvings || !(p->SegmentLengthToNext() > limit)) return;
    ZTVectorCurve* middle = p->SplitAt(0.5, 1.0);
    // SplitAt may refuse; the segment then stays as long as it is.
    if (!middle) return;
    HalveLongSegment(p, limit, depth + 1);
    HalveLongSegment(middle, limit, depth + 1);
}

} // namespace

ZTVectorSmooth::ZTVectorSmooth() = default;
ZTVectorSmooth::~ZTVectorSmooth() = default;

void ZTVectorSmooth::Smooth(ZTVectorManager& manager, int32_t strength, double tolerance, int32_t whole,
                            int32_t smoothCorners, SRect& changed) {
    m_segmentUnit = 1.0;
    m_whole = whole;
    m_smoothCorners = smoothCorners;
    m_scaleByValue2 = 0;
    m_endPointsOnly = 0;
    for (ZTVectorObject* first :
         {manager.FirstStroke(), manager.FirstFill(), manager.FirstBalloon(), manager.FirstRuler()}) {
        for (ZTVectorObject* object = first; object;) {
            // Read before SmoothObject, which removes the object on success and takes its link
            // along.
            ZTVectorObject* following = object->GetNextLink();
            // Objects are skipped only when an area is set. Without one they all go through, and
            // IsEligible then decides about the single points.
            if (m_area && m_area->IsAreaSet() && !m_area->IsObjectInside(*object, 0)) {
                object = following;
                continue;
            }
            // The old bounds are added here and the new ones after smoothing, so the changed area
            // covers both shapes.
            changed.Union(object->GetBounds());
            // Set anew for each object, because the rounds in SmoothObject lower it.
            m_tolerance = tolerance;
            m_source = object;
            const uint32_t flags = object->GetFlags();
            const int32_t keepJoins = (flags & (ZTVectorObject::kStroke | ZTVectorObject::kBalloon)) &&
                                      (flags & ZTVectorObject::kKeepJoins);
            SmoothObject(manager, strength, keepJoins, 0);
            if (m_new) m_new->UpdateBounds(changed);
            object = following;
        }
    }
}

// Replaces m_source by a smoothed object in m_new. When Prepare fails or a step throws, the new
// object and the reference are removed and the source remains. Otherwise the source is removed
// last, after the points are final.
void ZTVectorSmooth::SmoothObject(ZTVectorManager& manager, int32_t s, int32_t keepJoins, int32_t refine) {
    m_new = nullptr;
    if (!m_source) return;
    // Strength 10 gives ratio 2.2, floor 0.15 and 5 passes. The caps are reached at strength 18
    // for the ratio, 25 for the floor and 35 for the passes.
    m_widthRatio = float(std::min(3.0, 0.1 * s + 1.2));
    m_widthFloor = float(std::min(0.3, 0.01 * s + 0.05));
    const int32_t passes = std::min(10, 3 + int32_t(0.2 * s));
    const double step = double(s / (passes + 1));
    try {
        if (!Prepare(manager, keepJoins)) {
            if (m_new) manager.RemoveObject(m_new);
            m_new = nullptr;
            DropReference(manager);
            return;
        }
        // Must come before the first round, since corner bits affect how the spline runs and which
        // points may go.
        if (m_smoothCorners) ClearCorners();
        // Two rounds at the full tolerance: a round steps over the neighbour of each removed
        // point, and the second one gets to those.
        RemovePoints();
        RemovePoints();
        if (refine) MarkCorners();
        for (int32_t i = 0; i < passes; ++i) {
            m_tolerance -= step;
            // A round without a removal ends the loop, as the later rounds would not be more
            // generous.
            if (!RemovePoints()) break;
        }
        RemoveDoubledCorners();
        // Refining marks corners before the gradual rounds and trims the ends after them.
        if (refine) {
            const double share = std::min(1.0, 0.05 * s);
            TrimEnds(true, share);
            TrimEnds(false, share);
        }
        // Joins depend on the neighbouring points, so they are updated once no more points will be
        // removed.
        if (keepJoins) m_new->UpdateCornerJoins();
        DropReference(manager);
        manager.RemoveObject(m_source);
        m_source = nullptr;
    } catch (...) {
        if (m_new) manager.RemoveObject(m_new);
        m_new = nullptr;
        DropReference(manager);
        throw;
    }
    m_map.clear();
}

// The map is cleared first, because its values point at the reference's points. A second call does
// nothing more.
void ZTVectorSmooth::DropReference(ZTVectorManager& manager) {
    m_map.clear();
    if (m_reference) manager.RemoveObject(m_reference);
    m_reference = nullptr;
}

// Builds the reference and the new object and links their points one to one. On false, what was
// already inserted is left in m_reference and m_new for SmoothObject to remove.
bool ZTVectorSmooth::Prepare(ZTVectorManager& manager, int32_t keepJoins) {
    const uint32_t source = m_source->GetFlags();
    uint32_t flags = (source & ~uint32_t(0x10 | 0x20 | 0x40 | ZTVectorObject::kKeepJoins)) | ZTVectorObject::kSpline;
    if (keepJoins && (source & (ZTVectorObject::kStroke | ZTVectorObject::kBalloon))) flags |= ZTVectorObject::kKeepJoins;
    // The points are compared with a copy of the source whose long segments are halved: the source itself
    // stays as it was until the smoothed object replaces it.
    m_reference = manager.InsertObject(source & ZTVectorObject::kStoredBits, m_source->GetNextLink());
    if (!m_reference) return false;
    m_reference->CopyStyleFrom(*m_source);
    for (const ZTVectorCurve* p = m_source->GetFirstCurve(); p; p = p->GetNextLink()) m_reference->AppendCurve()->CopyFrom(*p);
    m_new = manager.InsertObject(flags & ZTVectorObject::kStoredBits, m_source->GetNextLink());
    if (!m_new) return false;
    m_new->CopyStyleFrom(*m_source);
    // Only other curve kinds are halved; a spline or an object with kInsertCorners is compared
    // with its points as they are.
    if (!(source & (ZTVectorObject::kSpline | ZTVectorObject::kInsertCorners))) {
        for (ZTVectorCurve* p = m_reference->GetFirstCurve(); p;) {
            // Taken before the split, so the loop goes on at the next original point; the
            // recursion has already handled the halves.
            ZTVectorCurve* following = p->GetNextLink();
            HalveLongSegment(p, kSmoothLongSegment * m_segmentUnit, 0);
            p = following;
        }
    }
    for (ZTVectorCurve* p = m_reference->GetFirstCurve(); p; p = p->GetNextLink()) {
        ZTVectorCurve* point = m_new->AppendCurve();
        point->CopyFrom(*p);
        // From here on, the entries under a point are the reference segments that its own segment
        // has to reproduce. RemovePoint keeps this true by moving entries.
        m_map.emplace(point, p);
    }
    return true;
}

// With m_whole unset and no area set, no point is eligible.
bool ZTVectorSmooth::IsEligible(const ZTVectorCurve& point) const {
    return m_whole || (m_area && m_area->IsAreaSet() && m_area->IsPointInside(point.GetPoint()));
}

void ZTVectorSmooth::ClearCorners() {
    for (ZTVectorCurve* p = m_new->GetFirstCurve(); p; p = p->GetNextLink())
        if (IsEligible(*p)) p->SetFlags(p->GetFlags() & ~kSmoothCornerBits);
}

bool ZTVectorSmooth::RemovePoints() {
    bool removed = false;
    ZTVectorCurve* v = m_new->GetFirstCurve() ? m_new->GetFirstCurve()->GetNextLink() : nullptr;
    while (v) {
        ZTVectorCurve* following = v->GetNextLink();
        if (CanRemove(v)) {
            // After a removal the next point is passed over for this round, so two neighbours
            // never go together and the thinning spreads evenly along the curve.
            ZTVectorCurve* resume = following ? following->GetNextLink() : nullptr;
            RemovePoint(v);
            removed = true;
            v = resume;
        } else {
            v = following;
        }
    }
    return removed;
}

// Tests the curve as it would run without v, while v is still linked. The segment from p to n has
// to fit the entries of p and of v. The segments before p and after n are tested too, because they
// lose v as a neighbour that shapes them.
bool ZTVectorSmooth::CanRemove(ZTVectorCurve* v) const {
    if (IsSmoothCorner(*v) && !m_smoothCorners) return false;
    ZTVectorCurve* p = v->GetPrev();
    ZTVectorCurve* n = v->GetNext();
    // A removable point needs two different neighbours, so an end of an open curve and a point of
    // a closed curve of two stay.
    if (!p || !n || p == v || n == v || p == n) return false;
    if (!m_whole && !(m_area && m_area->IsAreaSet() && m_area->IsPointInside(v->GetPoint()))) return false;
    const ZTVectorCurve* p2 = p->GetPrev();
    const ZTVectorCurve* n2 = n->GetNext();
    // On a short closed curve the outer neighbours can be the inner points again; those segments
    // are not tested a second time.
    if (p2 == v || p2 == n) p2 = nullptr;
    if (n2 == v || n2 == p) n2 = nullptr;
    const double x = n->attributes[0];
    // Tests all reference segments filed under key, including those taken over from points removed
    // earlier, so the measure remains the source and not the last state.
    auto all = [&](const ZTVectorCurve* key, const ZTVectorCurve& q, int32_t mode) {
        auto range = m_map.equal_range(const_cast<ZTVectorCurve*>(key));
        for (auto it = range.first; it != range.second; ++it)
            if (!FitsSource(*it->second, q, mode, x)) return false;
        return true;
    };
    if (!all(p, *p, 1) || !all(v, *p, 1)) return false;
    if (n2 && !all(n, *n, 2)) return false;
    if (p2 && !all(p2, *p2, 3)) return false;
    return true;
}

void ZTVectorSmooth::WidthLimits(double e, double& lo, double& hi) const {
    hi = std::max(double(m_widthRatio) * e, double(m_widthFloor));
    lo = e < double(m_widthFloor) ? 0.0 : e / double(m_widthRatio);
}

// Mode 1 tests the span from q over its next point to the one after, as if the middle one were
// gone, and also checks attributes[0]. Mode 2 tests the segment from q without its previous
// neighbour, and mode 3 without its following one; both check the shape only.
bool ZTVectorSmooth::FitsSource(const ZTVectorCurve& s, const ZTVectorCurve& q, int32_t mode, double x) const {
    double tolerance = m_tolerance;
    if (m_scaleByValue2) tolerance = std::max(0.1, tolerance * std::max(0.1, double(s.attributes[2])));
    SPointD reference[kCurveSampleCapacity];
    int32_t referenceCount = 0;
    if (m_endPointsOnly) {
        reference[referenceCount++] = s.GetPoint();
        if (const ZTVectorCurve* next = s.GetNext()) reference[referenceCount++] = next->GetPoint();
    } else {
        referenceCount = SmoothSampleSegment(s, reference);
    }
    SPointD test[kCurveSampleCapacity];
    int32_t testCount = 0;
    const ZTVectorCurve* qn = q.GetNext();
    if (!qn) return false;
    if (mode == 1) {
        const ZTVectorCurve* qnn = qn->GetNext();
        if (!qnn) return false;
        testCount = SampleSplineSpan(q, *qnn, 0, test);
    } else {
        testCount = SampleSplineSpan(q, *qn, mode == 2 ? ZTVectorSplineCurve::kWithoutPrevious
                                                   : ZTVectorSplineCurve::kWithoutFollowing, test);
    }
    // One way only: the reference samples have to lie near the tested curve. A detour of the
    // tested curve between them is not measured here.
    for (int32_t i = 0; i < referenceCount; ++i)
        if (DistanceToPolyline(test, testCount, reference[i]) > tolerance) return false;
    if (mode != 1) return true;
    double lo = 0.0, hi = 0.0;
    WidthLimits(s.attributes[0], lo, hi);
    const double w0 = q.attributes[0];
    // When both end values are within the limits, so is any blend of them, and the search for the
    // nearest place can be left out.
    if (lo < w0 && w0 < hi && lo < x && x < hi) return true;
    SPointD nearest;
    const double o = NearestPointOnPolyline(test, testCount, s.GetPoint(), nearest);
    // Blends the end values at the place nearest to s: with w0 = 1, x = 3 and o = 0.25 the result
    // is 1.5.
    const double r = (1.0 - o) * w0 + o * x;
    return lo < r && r < hi;
}

// Hands v's reference segments to the previous point, whose segment now covers them. Without a
// previous point, as at the start of an open curve, they are dropped and no longer tested.
void ZTVectorSmooth::RemovePoint(ZTVectorCurve* v) {
    ZTVectorCurve* p = v->GetPrev();
    auto range = m_map.equal_range(v);
    // Copied out first, because the erase ends the iterators of the range. The key must be gone
    // before the point itself is removed.
    std::vector<ZTVectorCurve*> moved;
    for (auto it = range.first; it != range.second; ++it) moved.push_back(it->second);
    m_map.erase(range.first, range.second);
    if (p && p != v)
        for (ZTVectorCurve* s : moved) m_map.emplace(p, s);
    m_new->RemoveCurve(v);
}

// Removes the second of two neighbouring corners less than 1 apart, provided its attributes[0] is
// within the limits of the first. Rounds that keep corners leave such pairs behind.
void ZTVectorSmooth::RemoveDoubledCorners() {
    for (ZTVectorCurve* v = m_new->GetFirstCurve(); v;) {
        ZTVectorCurve* following = v->GetNextLink();
        ZTVectorCurve* p = v->GetPrev();
        if (IsEligible(*v) && IsSmoothCorner(*v) && v->GetNext() && p && p != v && IsSmoothCorner(*p) &&
            SmoothSquared(p->GetPoint(), v->GetPoint()) < 1.0) {
            double lo = 0.0, hi = 0.0;
            WidthLimits(p->attributes[0], lo, hi);
            if (lo < v->attributes[0] && v->attributes[0] < hi) RemovePoint(v);
        }
        v = following;
    }
}

bool ZTVectorSmooth::IsCorner(const SPointD& a, const SPointD& b, const SPointD& c, double d, double unit) {
    // Coinciding points have no direction and count as a corner; the return also keeps the
    // division below from a zero length.
    if (SmoothSquared(b, a) < kSmoothTiny || SmoothSquared(c, b) < kSmoothTiny) return true;
    const double ab = std::sqrt(SmoothSquared(b, a)), bc = std::sqrt(SmoothSquared(c, b));
    const double l = (ab + bc) * unit;
    // The longer the two legs, the sharper the turn has to be. Legs of 3 and 4 with unit 1 give 7
    // and the limit 0.6, so a turn of 45 degrees, cosine 0.71, is no corner.
    const double m = l < 1 ? 0.8 : l < 3 ? 0.7 : l < 10 ? 0.6 : l < 30 ? 0.5 : 0.4;
    const double cosine = ((b.x - a.x) * (c.x - b.x) + (b.y - a.y) * (c.y - b.y)) / (ab * bc);
    if (cosine > m) return false;
    if (cosine < 0.0) return true;
    const double ac = std::sqrt(SmoothSquared(c, a));
    if (ac > kSmoothTiny && ac >= 0.5 * (ab + bc)) {
        const double cross = std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
        // A turn that passes the limit is still no corner when b lies within d of the line from a
        // to c. With legs 3 and 4 at a right angle that distance is 12 / 5 = 2.4.
        if (cross / ac < d) return false;
    }
    return true;
}

// Goes over the inner points in link order; the first and the last keep their flags.
void ZTVectorSmooth::MarkCorners() {
    ZTVectorCurve* first = m_new->GetFirstCurve();
    for (ZTVectorCurve* v = first ? first->GetNextLink() : nullptr; v && v->GetNextLink(); v = v->GetNextLink()) {
        // A point marked as sharp keeps its state whatever the angle says.
        if (v->GetFlags() & ZTVectorCurve::kSharpCorner) continue;
        if (!m_whole && !(m_area && m_area->IsAreaSet() && m_area->IsPointInside(v->GetPoint()))) continue;
        const bool corner = IsCorner(v->GetPrevLink()->GetPoint(), v->GetPoint(), v->GetNextLink()->GetPoint(),
                                     0.3 * m_tolerance, m_segmentUnit);
        if (corner) v->SetFlags(v->GetFlags() | ZTVectorCurve::kCorner);
        else
            v->SetFlags(v->GetFlags() & ~(ZTVectorCurve::kCorner | ZTVectorCurve::kHasHandle |
                                          ZTVectorCurve::kHandleFollowsTransform));
    }
}

// Walks inwards from one end, at most as far as the width or 2, and removes points whose drawn
// extent the next point inwards largely covers. The end point itself goes only if that next point
// is less than 0.5 away or is a corner; otherwise it is kept and the points behind it are judged.
void ZTVectorSmooth::TrimEnds(bool fromStart, double share) {
    const double width = m_new->GetWidth();
    const double reach = std::max(width, 2.0);
    auto style = m_new->GetBrushStyle();
    auto extent = [&](const ZTVectorCurve& p) {
        // Without a brush style each point counts with extent 1, the same minimum as with a style.
        if (!style) return 1.0;
        SVectorPoint record;
        p.ToRecord(record);
        return std::max(1.0, style->GetDabExtent(record, width, 0));
    };
    ZTVectorCurve* p = fromStart ? m_new->GetFirstCurve() : m_new->GetLastCurve();
    double sum = 0.0;
    bool kept = false;
    while (p) {
        ZTVectorCurve* q = fromStart ? p->GetNextLink() : p->GetPrevLink();
        if (!q) break;
        const double c = fromStart ? p->SegmentLengthToNext() : q->SegmentLengthToNext();
        sum += c;
        if (sum > reach) break;
        // With share 0.5, extents 10 for q and 4 for p and a distance of 5, 10 - 0.5 * 4 = 8 is
        // more than 5, so p may go.
        if (extent(*q) - (1.0 - share) * extent(*p) > c && (kept || sum < 0.5 || IsSmoothCorner(*q))) {
            RemovePoint(p);
        } else {
            kept = true;
        }
        p = q;
    }
}

// ---- Spline point insertion ----

namespace {

// One original segment: its start in the object, the matching point in the reference, and in count
// how many segments of the object now make it up. Dirty spans are those to be measured again.
struct SSplineSpan {
    ZTVectorCurve* start = nullptr;
    ZTVectorCurve* reference = nullptr;
    int32_t count = 1;
    int32_t dirty = 0;
};

class ZTVectorAddSplinePoint {
public:
    ZTVectorAddSplinePoint(ZTVectorObject& object, double tolerance) : m_object(object), m_tolerance(tolerance) {}
    // Takes the reference out of the manager on each way out of AddSplinePoints, also when an
    // insertion throws.
    ~ZTVectorAddSplinePoint() {
        if (m_reference && m_object.GetManager()) m_object.GetManager()->RemoveObject(m_reference);
    }

    bool Prepare() {
        ZTVectorManager* manager = m_object.GetManager();
        if (!manager) return false;
        m_reference = manager->InsertObject(m_object.GetFlags() & ZTVectorObject::kStoredBits, m_object.GetNextLink());
        if (!m_reference) return false;
        m_reference->CopyFrom(m_object);
        ZTVectorCurve* r = m_reference->GetFirstCurve();
        // Must run before the first insertion, while both objects have the same points in the same
        // order.
        for (ZTVectorCurve* p = m_object.GetFirstCurve(); p && r; p = p->GetNextLink(), r = r->GetNextLink())
            m_spans.push_back({p, r, 1, 0});
        return true;
    }

    void ClearDirty() {
        for (auto& span : m_spans) span.dirty = 0;
    }

    // Finds the piece of an original segment that a position now falls on. It matches only the
    // start points of spans, so a position already moved to an inserted point is not found.
    bool FindInSpans(const SSplinePosition& position, ZTVectorCurve*& segment, double& t, int32_t& span,
                     int32_t& index) const {
        for (size_t i = 0; i < m_spans.size(); ++i) {
            if (m_spans[i].start != position.segment) continue;
            span = int32_t(i);
            // An undivided segment still has its old parameter. Once it is split, t no longer
            // applies and the piece nearest to the position's point is taken.
            if (m_spans[i].count == 1) {
                segment = m_spans[i].start;
                t = position.t;
                index = 0;
                return true;
            }
            // A squared distance, so pieces 10000 or more away do not count.
            double best = 1e8;
            ZTVectorCurve* p = m_spans[i].start;
            for (int32_t k = 0; k < m_spans[i].count && p; ++k, p = p->GetNextLink()) {
                SPointD nearest;
                const double u = p->NearestOnSegmentToNext(position.point.x, position.point.y, nearest);
                const double d = SmoothSquared(nearest, position.point);
                if (d < best) {
                    best = d;
                    segment = p;
                    t = u;
                    index = k;
                }
            }
            return best < 1e8;
        }
        return false;
    }

    // Marks the span and up to two segments on either side, since a spline segment depends on its
    // neighbours. From span 4 with count 2 and index 1, two steps forward reach spans 5 and 6 if
    // span 5 is undivided, and two steps back reach span 3.
    void MarkDirtySpans(const ZTVectorCurve* point, int32_t span, int32_t index) {
        if (!point->GetNext() || m_spans.empty()) return;
        const int32_t n = int32_t(m_spans.size());
        m_spans[size_t(span)].dirty = 1;
        for (int32_t direction : {1, -1}) {
            int32_t s = span, k = index;
            for (int32_t step = 0; step < 2; ++step) {
                k += direction;
                if (k >= m_spans[size_t(s)].count) {
                    s = (s + 1) % n;
                    k = 0;
                } else if (k < 0) {
                    s = (s - 1 + n) % n;
                    k = m_spans[size_t(s)].count - 1;
                } else {
                    continue;
                }
                // The spline does not carry its influence past a corner, so the walk in this
                // direction ends there.
                if (IsSmoothCorner(*m_spans[size_t(s)].reference)) break;
                m_spans[size_t(s)].dirty = 1;
            }
        }
    }

    // The object's samples on one point's segment against the reference polyline; a sample farther off
    // than worst (squared) becomes the worst.
    bool DeviationOfSegment(ZTVectorCurve* p, const SPointD* reference, int32_t nr, double& worst,
                            ZTVectorCurve*& segment, double& t, SPointD& wanted) const {
        SPointD own[kCurveSampleCapacity];
        const int32_t no = SmoothSampleSegment(*p, own);
        bool found = false;
        for (int32_t j = 0; j < no; ++j) {
            SPointD nearest;
            NearestPointOnPolyline(reference, nr, own[j], nearest);
            const double d = SmoothSquared(nearest, own[j]);
            if (d > worst) {
                worst = d;
                segment = p;
                // The sample's place among the samples becomes the parameter: number 2 of 5,
                // counted from 0, gives 0.5.
                t = no > 1 ? double(j) / double(no - 1) : 0.0;
                wanted = nearest;
                found = true;
            }
        }
        return found;
    }

    bool FindWorstDeviation(ZTVectorCurve*& segment, double& t, SPointD& wanted, int32_t& span, int32_t& index) const {
        // Starts at the squared tolerance, so deviations within it are not reported, and is shared
        // by all spans, so the last hit is the largest of them.
        double worst = m_tolerance * m_tolerance;
        bool found = false;
        SPointD reference[kCurveSampleCapacity];
        for (size_t s = 0; s < m_spans.size(); ++s) {
            if (!m_spans[s].dirty) continue;
            const int32_t nr = SmoothSampleSegment(*m_spans[s].reference, reference);
            ZTVectorCurve* p = m_spans[s].start;
            for (int32_t k = 0; k < m_spans[s].count && p; ++k, p = p->GetNextLink()) {
                if (DeviationOfSegment(p, reference, nr, worst, segment, t, wanted)) {
                    span = int32_t(s);
                    index = k;
                    found = true;
                }
            }
        }
        return found;
    }

    // The first pass adds the requested point; the later ones add plain points at the worst
    // deviation until nothing exceeds the tolerance, a split is refused or the pass limit is
    // reached. The position is changed in the first pass only.
    void InsertAt(SSplinePosition& position, bool mark) {
        ZTVectorCurve* segment = nullptr;
        double t = 0.0;
        int32_t span = 0, index = 0;
        if (!FindInSpans(position, segment, t, span, index)) return;
        SPointD wanted = position.point;
        for (int32_t pass = 0; pass < kSmoothMaxInsertions; ++pass) {
            const bool first = pass == 0;
            bool changed = false;
            ZTVectorCurve* touched = segment;
            if (ZTVectorCurve* inserted = segment->SplitAt(t, m_tolerance)) {
                // SplitAt puts the point on the present curve; it is moved to the requested place
                // or, in later passes, onto the reference.
                inserted->SetPosition(wanted.x, wanted.y);
                if (mark && first) inserted->SetFlags(inserted->GetFlags() | ZTVectorCurve::kCorner);
                // Count and index must grow with each insertion, otherwise later walks from the
                // span's start would miss its last piece.
                ++m_spans[size_t(span)].count;
                ++index;
                changed = true;
                touched = inserted;
                if (first) position.segment = inserted, position.t = 0.0;
            } else if (first && mark) {
                // No point was added, so the nearer end takes the corner mark: the start for t =
                // 0.3, the next point for t = 0.7.
                ZTVectorCurve* corner = t < 0.5 ? segment : segment->GetNext();
                if (corner && !IsSmoothCorner(*corner)) {
                    corner->SetFlags(corner->GetFlags() | ZTVectorCurve::kCorner);
                    changed = true;
                }
                position.segment = segment;
                position.t = t;
            } else if (first) {
                // A null segment tells the caller that no point came of this position.
                position.segment = nullptr;
                position.t = 0.0;
            }
            if (!changed) return;
            MarkDirtySpans(touched, span, index);
            if (!FindWorstDeviation(segment, t, wanted, span, index)) return;
        }
    }

private:
    ZTVectorObject& m_object;
    ZTVectorObject* m_reference = nullptr;
    std::vector<SSplineSpan> m_spans;
    double m_tolerance;
};

} // namespace

void AddSplinePoints(ZTVectorObject& object, std::vector<SSplinePosition>& positions, double tolerance,
                     bool markCorner) {
    if (!(object.GetFlags() & ZTVectorObject::kSpline)) return;
    ZTVectorAddSplinePoint tool(object, tolerance);
    if (!tool.Prepare()) return;
    for (size_t i = 0; i < positions.size(); ++i) {
        // Marks left by the previous position would only have its spans measured again.
        if (i > 0) tool.ClearDirty();
        tool.InsertAt(positions[i], markCorner);
    }
    for (SSplinePosition& position : positions) {
        // Positions that got their own point have t 0 and are done. The others may lie on a
        // segment that a later insertion split, so they are looked up again.
        if (!(position.t > kSmoothTiny)) continue;
        ZTVectorCurve* segment = nullptr;
        double t = 0.0;
        int32_t span = 0, index = 0;
        if (tool.FindInSpans(position, segment, t, span, index)) {
            position.segment = segment;
            position.t = t;
        }
    }
}

} // namespace Zantor
