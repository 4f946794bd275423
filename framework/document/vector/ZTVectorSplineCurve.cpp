/*
 * Answers geometric questions about one spline segment, the stretch from a point to its next one,
 * such as position, length, bounds and crossings. Nothing about the shape is stored: a query
 * gathers six points from the linked anchors and hands them to the spline maths, so a moved anchor
 * also reshapes the segments around it. q[2] and q[3] are the segment's own ends, q[1] and q[0]
 * lead outwards before it, q[4] and q[5] after it. Without a next point, a query falls back to the
 * base class or returns a plain default.
 */
#include "framework/document/vector/ZTVectorSplineCurve.h"

#include "framework/document/vector/ZTCurveMath.h"
#include "framework/document/vector/ZTSplineMath.h"
#include "framework/document/vector/ZTVectorCurveGeometry.h"
#include "framework/document/vector/ZTVectorObject.h"

namespace Zantor {

using namespace VectorCurveGeometry;

namespace {

bool IsSplineCorner(const ZTVectorCurve& point) { return (point.GetFlags() & ZTVectorCurve::kCorner) != 0; }

// Takes the neighbour by value, so that the limiting adjusts a copy and the stored anchor stays
// where it is.
SPointD LimitedNeighbour(const SPointD& base, const SPointD& reference, SPointD neighbour) {
    LimitSplineNeighbor(base, reference, neighbour);
    return neighbour;
}

// One side of the neighbourhood: the first outer point from `first` (seen from base, with respect to
// reference) and the second from `second`, each stopped by a missing point or a corner.
void GatherSplineSide(const ZTVectorCurve& base, const SPointD& reference, const ZTVectorCurve* first, bool stopAtBase,
                const ZTVectorCurve* second, bool stopAtFirst, SPointD& outer1, SPointD& outer2) {
    // With no outer point, or a corner at base, both outer points collapse onto base and nothing
    // beyond it shapes the segment. A corner at p = (10, 0) gives q[0] = q[1] = q[2] = (10, 0).
    if (!first || stopAtBase) {
        outer1 = outer2 = base.GetPoint();
        return;
    }
    outer1 = LimitedNeighbour(base.GetPoint(), reference, first->GetPoint());
    // Works outwards from outer1 as already limited, so outer1 has to be set first. If first is a
    // corner it still counts itself, but outer2 repeats it and the points behind it have no say.
    outer2 = !second || stopAtFirst ? outer1 : LimitedNeighbour(outer1, base.GetPoint(), second->GetPoint());
}

} // namespace

void ZTVectorSplineCurve::GatherNeighbours(const ZTVectorCurve& p, const ZTVectorCurve& n, SPointD q[6], int32_t mode) {
    q[2] = p.GetPoint();
    q[3] = n.GetPoint();
    const ZTVectorCurve* before = p.GetPrev();
    // Steps over the point before p: in a run A, B, C, D the segment from C to D then sees A in
    // place of B, and the corner test below applies to A. A corner at p itself still ends this
    // side.
    if (mode == kWithoutPrevious && before) before = before->GetPrev();
    const ZTVectorCurve* beforeThat = before ? before->GetPrev() : nullptr;
    // Each side is limited against the far end of the segment, q[3] here and q[2] below, so both
    // must be filled in before.
    GatherSplineSide(p, q[3], before, IsSplineCorner(p), beforeThat, before && IsSplineCorner(*before), q[1], q[0]);
    const ZTVectorCurve* after = n.GetNext();
    if (mode == kWithoutFollowing && after) after = after->GetNext();
    const ZTVectorCurve* afterThat = after ? after->GetNext() : nullptr;
    GatherSplineSide(n, q[2], after, IsSplineCorner(n), afterThat, after && IsSplineCorner(*after), q[4], q[5]);
}

SRectD ZTVectorSplineCurve::GetSegmentBounds(const ZTVectorCurve* next) const {
    if (!next) return ZTVectorCurve::GetSegmentBounds(next);
    SPointD q[6];
    GatherNeighbours(*this, *next, q);
    return SplineBounds(q);
}

SPointD ZTVectorSplineCurve::PointAt(double t, const ZTVectorCurve* next) const {
    if (!next) return GetPoint();
    SPointD q[6];
    GatherNeighbours(*this, *next, q);
    return SplinePoint(q, t);
}

double ZTVectorSplineCurve::PointAtDistance(double distance, double length, const ZTVectorCurve* next,
                                            SPointD& out) const {
    if (!next) return ZTVectorCurve::PointAtDistance(distance, length, next, out);
    SPointD q[6];
    GatherNeighbours(*this, *next, q);
    return SplinePointAtDistance(q, distance, length, out);
}

double ZTVectorSplineCurve::SegmentLength(bool precise, const ZTVectorCurve* next) const {
    if (!next) return 0.0;
    SPointD q[6];
    GatherNeighbours(*this, *next, q);
    return SplineLength(q, precise);
}

SPointD ZTVectorSplineCurve::TangentAt(double t, const ZTVectorCurve* next) const {
    if (!next) return {0, 0};
    SPointD q[6];
    GatherNeighbours(*this, *next, q);
    return SplineTangent(q, t);
}

double ZTVectorSplineCurve::NearestOnSegment(double x, double y, const ZTVectorCurve* next, SPointD& out) const {
    if (!next) return ZTVectorCurve::NearestOnSegment(x, y, next, out);
    SPointD q[6];
    GatherNeighbours(*this, *next, q);
    return NearestPointOnSpline(q, {x, y}, out);
}

double ZTVectorSplineCurve::LengthUpTo(double t, bool precise, const ZTVectorCurve* next) const {
    if (!next) return 0.0;
    SPointD q[6];
    GatherNeighbours(*this, *next, q);
    return SplinePartialLength(q, t, precise);
}

int32_t ZTVectorSplineCurve::CrossVertical(double x, const ZTVectorCurve* next, double values[4],
                                           double params[4]) const {
    if (!next) return 0;
    SPointD q[6];
    GatherNeighbours(*this, *next, q);
    return SplineSolveX(q, x, values, params);
}

int32_t ZTVectorSplineCurve::CrossHorizontal(double y, const ZTVectorCurve* next, double values[4],
                                             double params[4]) const {
    if (!next) return 0;
    SPointD q[6];
    GatherNeighbours(*this, *next, q);
    return SplineSolveY(q, y, values, params);
}

bool ZTVectorSplineCurve::CrossSegment(const ZTVectorCurve* next, const ZTVectorCurve& other,
                                       const ZTVectorCurve* otherNext, double dx, double dy,
                                       ZTCurveCrossingList& out) const {
    if (!next || !otherNext) return false;
    SPointD q[6];
    GatherNeighbours(*this, *next, q);
    SPointD o[4];
    switch (ShiftedControlPolygon(other, *otherNext, dx, dy, o)) {
    case ZTVectorObject::kBezier: {
        SPointD c1, c2;
        // Raises the quadratic curve to a cubic one of the same shape, so that one routine serves
        // both kinds. Control point (3, 3) between (0, 0) and (6, 0) becomes (2, 2) and (4, 2).
        ElevateQuadraticBezier(o[0], o[1], o[3], c1, c2);
        return IntersectSplineCubicBezier(q, o[0], c1, c2, o[3], out);
    }
    case ZTVectorObject::kCubicBezier: return IntersectSplineCubicBezier(q, o[0], o[1], o[2], o[3], out);
    case ZTVectorObject::kSpline: {
        SPointD r[6];
        GatherNeighbours(other, *otherNext, r);
        // The anchors are gathered at their stored places, so the shift is added here, to all six
        // alike; moving only the two ends would change the shape.
        for (SPointD& point : r) point.x += dx, point.y += dy;
        return IntersectSplines(q, r, out);
    }
    default: return IntersectSplineLine(q, o[0], o[3], out);
    }
}

bool ZTVectorSplineCurve::CrossLine(const ZTVectorCurve* next, double x0, double y0, double x1, double y1,
                                    ZTCurveCrossingList& out) const {
    if (!next) return false;
    SPointD q[6];
    GatherNeighbours(*this, *next, q);
    return IntersectSplineLine(q, {x0, y0}, {x1, y1}, out);
}

int32_t ZTVectorSplineCurve::Subdivide(const ZTVectorCurve* next, int32_t mode, double step, bool, double t0,
                                       double t1, SPointD* out) const {
    if (!next) return ZTVectorCurve::Subdivide(next, 0, step, false, t0, t1, out);
    SPointD q[6];
    GatherNeighbours(*this, *next, q, mode);
    // With a point left out the segment is sampled as a whole, and t0 and t1 have no effect.
    if (mode == kWithoutPrevious || mode == kWithoutFollowing) return SampleSpline(q, step, 0.0, 1.0, out);
    return SampleSpline(q, step, t0, t1, out);
}

int32_t ZTVectorSplineCurve::SubSegmentCount(const ZTVectorCurve* next, double step) const {
    if (!next) return 1;
    SPointD q[6];
    GatherNeighbours(*this, *next, q);
    return SplineStepCount(q, step);
}

bool ZTVectorSplineCurve::IsCurved(const ZTVectorCurve* next) const {
    if (!next) return false;
    SPointD q[6];
    GatherNeighbours(*this, *next, q);
    // Compares only the directions at the two ends. The dot product falls as they turn apart, for
    // example to 0 at a right angle, and below the limit the segment counts as curved.
    return Dot(SplineTangent(q, 0.0), SplineTangent(q, 1.0)) < kSharpBendCosine;
}

} // namespace Zantor
