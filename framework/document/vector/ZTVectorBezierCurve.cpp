/*
 * Implements curve points joined by quadratic Bezier segments, where each point holds the control
 * of the segment that starts at it and the next point supplies the end. A joint that is not a
 * corner is kept smooth by placing the point midway between the previous control and its own, so
 * editing one handle can move neighbouring points. Building from samples uses the same rule, with
 * samples becoming controls and their midpoints becoming points. Geometry queries pass the two
 * ends and the control to the shared curve functions, and mostly answer a plain default when there
 * is no next point.
 */
#include "framework/document/vector/ZTVectorBezierCurve.h"

#include <algorithm>
#include <cmath>

#include "framework/document/vector/ZTCurveMath.h"
#include "framework/document/vector/ZTVectorCubicBezierCurve.h"
#include "framework/document/vector/ZTVectorCurveGeometry.h"
#include "framework/document/vector/ZTVectorDataReader.h"
#include "framework/document/vector/ZTVectorDataWriter.h"
#include "framework/document/vector/ZTVectorObject.h"
#include "framework/document/vector/ZTVectorSplineCurve.h"

namespace Zantor {

using namespace VectorCurveGeometry;

namespace {

const ZTVectorBezierCurve* AsQuadratic(const ZTVectorCurve* point) {
    return dynamic_cast<const ZTVectorBezierCurve*>(point);
}

} // namespace

// Follows the stored link only, so the first point of the list has no previous here, even on a
// closed curve.
ZTVectorBezierCurve* ZTVectorBezierCurve::RawPrevious() const {
    return dynamic_cast<ZTVectorBezierCurve*>(GetPrevLink());
}
// Uses GetPrev, which can answer this very point; that case becomes null so that a lone point is
// never treated as its own neighbour.
ZTVectorBezierCurve* ZTVectorBezierCurve::WrappedPrevious() const {
    ZTVectorCurve* prev = GetPrev();
    return prev != this ? dynamic_cast<ZTVectorBezierCurve*>(prev) : nullptr;
}
ZTVectorBezierCurve* ZTVectorBezierCurve::WrappedNext() const {
    ZTVectorCurve* next = GetNext();
    return next != this ? dynamic_cast<ZTVectorBezierCurve*>(next) : nullptr;
}

bool ZTVectorBezierCurve::GetControlHandle(SPointD& out, int32_t index) const {
    if (index != 0) return false;
    out = m_control;
    return true;
}

// Stores the handle and nothing else; MoveControlHandle is the variant that also shifts the joints
// beside it.
bool ZTVectorBezierCurve::SetControlHandle(const SPointD& point, int32_t index) {
    if (index != 0) return false;
    m_control = point;
    return true;
}

void ZTVectorBezierCurve::SetValuesFromSamplePair(const SVectorPoint& a, const SVectorPoint& b) {
    for (int32_t i : {0, 1, 2, 5, 6}) attributes[i] = float((a.values[i] + b.values[i]) / 2.0);
    // The angle is averaged the short way round. From 350 to 20 the difference of -330 becomes 30,
    // giving 365 and then 5; from 10 to 340 it becomes -30 and gives 355.
    double difference = b.values[kAngleAttribute] - a.values[kAngleAttribute];
    if (difference > 180.0) difference -= 360.0;
    else if (difference < -180.0) difference += 360.0;
    double angle = a.values[kAngleAttribute] + difference / 2.0;
    // Bounded: a NaN or a huge angle must not spin here.
    if (std::isfinite(angle)) angle = std::fmod(angle, 360.0);
    // fmod keeps the sign of its input, so a negative angle needs one turn added to land in the
    // range from 0 to 360.
    if (angle < 0.0) angle += 360.0;
    attributes[kAngleAttribute] = float(angle);
    // This value is taken from the later sample, not averaged.
    attributes[4] = float(b.values[4]);
}

// Samples (0, 0) and (10, 0) put the point at (5, 0) and the previous control at (0, 0). The
// position and averaged values are set after FromRecord so that they replace what b supplied.
void ZTVectorBezierCurve::SetFromRecord(const SVectorPoint& a, const SVectorPoint& b) {
    FromRecord(b);
    SetRawPosition((a.x + b.x) / 2.0, (a.y + b.y) / 2.0);
    SetValuesFromSamplePair(a, b);
    if (auto* prev = RawPrevious()) prev->m_control = {a.x, a.y};
}

void ZTVectorBezierCurve::SetFromRecordForInsert(const SPointD& control, const SVectorPoint& record) {
    FromRecord(record);
    if (auto* prev = RawPrevious()) prev->m_control = control;
}

// The previous control goes halfway along the chord, which makes the segment leading to the corner
// straight.
void ZTVectorBezierCurve::SetFromRecordAsCorner(const SVectorPoint& record) {
    FromRecord(record);
    SetFlags(GetFlags() | kCorner);
    if (auto* prev = RawPrevious()) prev->m_control = Midpoint(prev->GetPoint(), {record.x, record.y});
}

void ZTVectorBezierCurve::SetFromRecordForMove(const SVectorPoint& a, const SVectorPoint& b) {
    FromRecord(b);
    SetRawPosition((a.x + b.x) / 2.0, (a.y + b.y) / 2.0);
    SetValuesFromSamplePair(a, b);
    // Needs the position set above. With a at (0, 0) and b at (10, 0) the point is at (5, 0) and
    // this control at (2.5, 0), whereas SetFromRecord would put it on a itself.
    if (auto* prev = RawPrevious()) prev->m_control = Midpoint(GetPoint(), {a.x, a.y});
}

// The next point is recentred between the two controls without a test for kCorner, unlike in
// MoveControlHandle.
void ZTVectorBezierCurve::SetControlHandles(const SPointD& control) {
    m_control = control;
    if (auto* next = WrappedNext()) next->SetRawPosition((control.x + next->m_control.x) / 2.0,
                                                         (control.y + next->m_control.y) / 2.0);
}

// Moves the point while keeping its tangent direction: each adjoining control slides along the
// line to its far end point until it meets the tangent through the new position. With the control
// at (10, 0), the next point at (20, 10) and a move from (0, 0) to (0, 5), the control goes to
// (15, 5). Where the lines do not meet, that control stays put.
void ZTVectorBezierCurve::SetPosition(double x, double y) {
    // Must be taken before StorePosition, since it is the handle's offset from the old position.
    const SPointD d{m_control.x - GetX(), m_control.y - GetY()};
    StorePosition(x, y);
    if (GetFlags() & kCorner) return;
    ZTVectorBezierCurve* prev = WrappedPrevious();
    ZTVectorBezierCurve* next = WrappedNext();
    if (!prev || !next) return;
    const SPointD anchor = GetPoint();
    const SPointD along{anchor.x + d.x, anchor.y + d.y};
    SPointD meet;
    if (IntersectLines(next->GetPoint(), m_control, anchor, along, meet)) m_control = meet;
    if (IntersectLines(prev->GetPoint(), prev->m_control, anchor, along, meet)) prev->m_control = meet;
}

// Both joints touched by this control are recentred, but corners and the two ends of an open curve
// stay where they are.
void ZTVectorBezierCurve::MoveControlHandle(const SPointD& point, int32_t index) {
    if (index != 0) return;
    m_control = point;
    ZTVectorBezierCurve* prev = WrappedPrevious();
    if (prev && !(GetFlags() & kCorner)) {
        const SPointD m = Midpoint(prev->m_control, m_control);
        StorePosition(m.x, m.y);
    }
    ZTVectorBezierCurve* next = WrappedNext();
    // The test of next->GetNext() leaves out the last point of an open curve, which has no
    // following segment to be smooth with.
    if (next && !(next->GetFlags() & kCorner) && next->GetNext()) {
        const SPointD m = Midpoint(m_control, next->m_control);
        next->StorePosition(m.x, m.y);
    }
}

SRectD ZTVectorBezierCurve::GetSegmentBounds(const ZTVectorCurve* next) const {
    SRectD box = ZTVectorCurve::GetSegmentBounds(next);
    // The curve lies within the triangle of its ends and control, so the control covers the bulge.
    // The box can be larger than the curve itself.
    if (next) Include(box, m_control);
    return box;
}

SPointD ZTVectorBezierCurve::PointAt(double t, const ZTVectorCurve* next) const {
    if (!next) return GetPoint();
    return QuadraticBezierPoint(GetPoint(), m_control, next->GetPoint(), t);
}

double ZTVectorBezierCurve::PointAtDistance(double distance, double length, const ZTVectorCurve* next,
                                            SPointD& out) const {
    if (!next) return ZTVectorCurve::PointAtDistance(distance, length, next, out);
    return QuadraticBezierPointAtDistance(GetPoint(), m_control, next->GetPoint(), distance, length, out);
}

double ZTVectorBezierCurve::SegmentLength(bool precise, const ZTVectorCurve* next) const {
    return next ? QuadraticBezierLength(GetPoint(), m_control, next->GetPoint(), precise) : 0.0;
}

SPointD ZTVectorBezierCurve::TangentAt(double t, const ZTVectorCurve* next) const {
    return next ? QuadraticBezierTangent(GetPoint(), m_control, next->GetPoint(), t) : SPointD{0, 0};
}

double ZTVectorBezierCurve::NearestOnSegment(double x, double y, const ZTVectorCurve* next, SPointD& out) const {
    if (!next) return ZTVectorCurve::NearestOnSegment(x, y, next, out);
    return NearestPointOnQuadraticBezier(GetPoint(), m_control, next->GetPoint(), {x, y}, out);
}

// Splits at t and measures the left part, whose control is a and whose end is m; b belongs to the
// right part and is unused.
double ZTVectorBezierCurve::LengthUpTo(double t, bool precise, const ZTVectorCurve* next) const {
    if (!next) return 0.0;
    SPointD a, m, b;
    SplitQuadraticBezier(GetPoint(), m_control, next->GetPoint(), t, a, m, b);
    return QuadraticBezierLength(GetPoint(), a, m, precise);
}

int32_t ZTVectorBezierCurve::CrossVertical(double x, const ZTVectorCurve* next, double values[4],
                                           double params[4]) const {
    return next ? QuadraticBezierSolveX(GetPoint(), m_control, next->GetPoint(), x, values, params) : 0;
}

int32_t ZTVectorBezierCurve::CrossHorizontal(double y, const ZTVectorCurve* next, double values[4],
                                             double params[4]) const {
    return next ? QuadraticBezierSolveY(GetPoint(), m_control, next->GetPoint(), y, values, params) : 0;
}

// The method depends on the other segment's kind, as told by ShiftedControlPolygon, which also
// applies the offset. Its ends are o[0] and o[3]; a quadratic has its single control in o[1].
bool ZTVectorBezierCurve::CrossSegment(const ZTVectorCurve* next, const ZTVectorCurve& other,
                                       const ZTVectorCurve* otherNext, double dx, double dy,
                                       ZTCurveCrossingList& out) const {
    if (!next || !otherNext) return false;
    const SPointD p0 = GetPoint(), p2 = next->GetPoint();
    SPointD o[4];
    const uint32_t kind = ShiftedControlPolygon(other, *otherNext, dx, dy, o);
    switch (kind) {
    case ZTVectorObject::kBezier: return IntersectQuadraticBeziers(p0, m_control, p2, o[0], o[1], o[3], out);
    case ZTVectorObject::kCubicBezier: {
        SPointD c1, c2;
        // Raising the degree leaves the shape and its parameter unchanged, so crossings found on
        // the cubic hold for this segment as they are.
        ElevateQuadraticBezier(p0, m_control, p2, c1, c2);
        return IntersectCubicBeziers(p0, c1, c2, p2, o[0], o[1], o[2], o[3], out);
    }
    // Handled from the other side, with the spline segment as the one doing the crossing.
    case ZTVectorObject::kSpline: return CrossSegmentReversed(next, other, otherNext, dx, dy, out);
    default: return IntersectQuadraticBezierLine(p0, m_control, p2, o[0], o[3], out);
    }
}

bool ZTVectorBezierCurve::CrossLine(const ZTVectorCurve* next, double x0, double y0, double x1, double y1,
                                    ZTCurveCrossingList& out) const {
    if (!next) return false;
    // The line is passed as a quadratic with its control at the midpoint. That keeps its parameter
    // proportional to distance: from (0, 0) to (10, 0), t = 0.25 gives x = 2.5.
    return IntersectQuadraticBeziers(GetPoint(), m_control, next->GetPoint(), {x0, y0},
                                     Midpoint({x0, y0}, {x1, y1}), {x1, y1}, out);
}

// The control is an absolute position, not an offset from the point, so it has to follow each move
// and transform itself.
void ZTVectorBezierCurve::OnMoved(const SPointD& delta) {
    m_control.x += delta.x;
    m_control.y += delta.y;
}

void ZTVectorBezierCurve::OnTransformed(const double matrix[6]) { m_control = Apply(matrix, m_control); }

void ZTVectorBezierCurve::OnMapped(const ZTVectorPointMapping& mapping) {
    SPointD mapped;
    // When the mapping fails the control keeps its old position.
    if (mapping.Map(m_control, mapped)) m_control = mapped;
}

// A warp need not preserve midpoints, so smooth joints are rebuilt from the warped controls. This
// expects the points in link order, with the previous control already warped.
void ZTVectorBezierCurve::OnWarped(const ZTVectorPointMapping& warp) {
    SPointD mapped;
    if (warp.Map(m_control, mapped)) m_control = mapped;
    ZTVectorBezierCurve* prev = WrappedPrevious();
    if (!(GetFlags() & kCorner) && prev) {
        const SPointD m = Midpoint(prev->m_control, m_control);
        StorePosition(m.x, m.y);
    }
    ZTVectorBezierCurve* first = WrappedNext();
    // Reaching the last point of a closed curve: the first point was placed before this control
    // was warped, so it is recentred now.
    if (!GetNextLink() && first && !(first->GetFlags() & kCorner)) {
        const SPointD m = Midpoint(m_control, first->m_control);
        first->StorePosition(m.x, m.y);
    }
}

void ZTVectorBezierCurve::CopyKindData(const ZTVectorCurve& other) {
    if (const auto* quadratic = AsQuadratic(&other)) m_control = quadratic->m_control;
}

void ZTVectorBezierCurve::ReadKindData(ZTVectorDataReader& reader, int64_t) {
    // x before y, as WriteKindData stores them.
    m_control.x = reader.ReadDouble();
    m_control.y = reader.ReadDouble();
}

void ZTVectorBezierCurve::WriteKindData(ZTVectorDataWriter& writer) const {
    writer.WriteDouble(m_control.x);
    writer.WriteDouble(m_control.y);
}

int32_t ZTVectorBezierCurve::Subdivide(const ZTVectorCurve* next, int32_t, double step, bool, double t0, double t1,
                                       SPointD* out) const {
    if (!next) return ZTVectorCurve::Subdivide(next, 0, step, false, t0, t1, out);
    return QuadraticBezierSample(GetPoint(), m_control, next->GetPoint(), step, t0, t1, out);
}

int32_t ZTVectorBezierCurve::SubSegmentCount(const ZTVectorCurve* next, double step) const {
    return next ? QuadraticBezierStepCount(GetPoint(), m_control, next->GetPoint(), step) : 1;
}

// next must be the old end of the segment, not newPoint. For (0, 0), control (10, 20), end (20, 0)
// and t = 0.5, this control becomes (5, 10) and the new point gets (15, 10). Only the handles are
// set here; the new point's position is not.
void ZTVectorBezierCurve::OnSplit(ZTVectorCurve* newPoint, const ZTVectorCurve* next, double t) {
    if (!next || !newPoint) return;
    SPointD a, m, b;
    SplitQuadraticBezier(GetPoint(), m_control, next->GetPoint(), t, a, m, b);
    m_control = a;
    newPoint->SetControlHandle(b, 0);
}

// Finds the control for the part of the source between t0 and t1 by cutting off the front, then
// the back. A source of another kind or without a next point changes nothing.
void ZTVectorBezierCurve::SplitControlHandles(const ZTVectorCurve& source, double t0, double t1,
                                              const ZTVectorCurve* sourceNext) {
    const auto* quadratic = AsQuadratic(&source);
    if (!quadratic || !sourceNext) return;
    SPointD p0 = source.GetPoint(), c = quadratic->m_control, p2 = sourceNext->GetPoint();
    if (t0 > 1e-8) {
        SPointD a, m, b;
        SplitQuadraticBezier(p0, c, p2, t0, a, m, b);
        // Both are replaced because the second cut works on what remains after the first.
        p0 = m, c = b;
    }
    if (t1 < kCurveInteriorUpper) {
        SPointD a, m, b;
        // t1 is rescaled to the remaining part: with t0 = 0.25 and t1 = 0.75 it becomes 0.5 /
        // 0.75, about 0.67. t0 must therefore stay below 1.
        SplitQuadraticBezier(p0, c, p2, (t1 - t0) / (1.0 - t0), a, m, b);
        c = a;
    }
    m_control = c;
}

void ZTVectorBezierCurve::ResetControlHandle(const ZTVectorCurve* next) {
    if (next) m_control = Midpoint(GetPoint(), next->GetPoint());
}

// Puts the control where the tangents at both ends meet, so the segment joins its neighbours
// smoothly. From (0, 0) heading (1, 0) and from (10, 10) looking back along (0, -1), it lands on
// (10, 0).
void ZTVectorBezierCurve::SmoothControlHandle(const ZTVectorCurve* next) {
    if (!next) return;
    const SPointD a = GetPoint(), b = next->GetPoint();
    // The midpoint is stored first because the early returns below leave it as the result, a
    // straight segment.
    m_control = Midpoint(a, b);
    if (Coincide(a, b)) return;
    SPointD d0{0, 0}, d1{0, 0};
    const ZTVectorCurve* prev = GetPrev();
    // A corner or the start of an open curve has no direction to continue, so the chord is used
    // instead.
    if (prev && prev != this && !(GetFlags() & kCorner)) d0 = prev->TangentAtWithFallback(1.0);
    else SPointD::UnitDirection(a.x, a.y, b.x, b.y, d0);
    if (next->GetNext() && !(next->GetFlags() & kCorner)) {
        const SPointD t = next->TangentAtWithFallback(0.0);
        // Reversed so that d1 points from the end back into this segment, as d0 points into it
        // from the start.
        d1 = {-t.x, -t.y};
    } else {
        SPointD::UnitDirection(b.x, b.y, a.x, a.y, d1);
    }
    const double dot = Dot(d0, d1);
    // Above 0.9 the two directions are within about 26 degrees of each other and would meet far
    // off or nowhere. Below -0.99 they nearly face each other, and the straight segment already
    // fits.
    if (dot > 0.9 || dot < -0.99) return;
    SPointD meet;
    if (!IntersectLines(a, {a.x + d0.x, a.y + d0.y}, b, {b.x + d1.x, b.y + d1.y}, meet)) return;
    SPointD u;
    // A meeting point behind either end would make the curve set off the wrong way.
    if (SPointD::UnitDirection(a.x, a.y, meet.x, meet.y, u) && Dot(u, d0) < 0.0) return;
    if (SPointD::UnitDirection(b.x, b.y, meet.x, meet.y, u) && Dot(u, d1) < 0.0) return;
    m_control = meet;
}

// Merges this segment and the one after the removed point into a single one. The removed point
// must still be linked, since its next point and its control are read here. With this point at (0,
// 0), control (2, 0), far end (10, 10) and removed control (10, 8), the new control is (10, 0).
void ZTVectorBezierCurve::SmoothFromPrevious(const ZTVectorCurve& removed) {
    const ZTVectorCurve* q = removed.GetNext();
    if (!q) return;
    SPointD c;
    if (!removed.GetControlHandle(c, 0)) return;
    const SPointD a = GetPoint(), qa = q->GetPoint();
    SPointD d0{0, 0}, d1{0, 0};
    const bool has0 = SPointD::UnitDirection(a.x, a.y, m_control.x, m_control.y, d0) != 0;
    const bool has1 = SPointD::UnitDirection(qa.x, qa.y, c.x, c.y, d1) != 0;
    const double dot = Dot(d1, d0);
    // The two handles nearly face each other, so the present control is good enough and stays.
    if (has0 && has1 && dot < -0.99) return;
    if (has0 && has1 && dot < 0.9) {
        SPointD meet;
        if (IntersectLines(a, {a.x + d0.x, a.y + d0.y}, qa, {qa.x + d1.x, qa.y + d1.y}, meet)) {
            SPointD u;
            // A meeting point that coincides with the end gives no direction and is accepted.
            const bool ok0 = !SPointD::UnitDirection(a.x, a.y, meet.x, meet.y, u) || Dot(u, d0) > 0.0;
            const bool ok1 = !SPointD::UnitDirection(qa.x, qa.y, meet.x, meet.y, u) || Dot(u, d1) > 0.0;
            if (ok0 && ok1) {
                m_control = meet;
                return;
            }
        }
    }
    // No usable meeting point, or a handle lying on its own point: the removed point's control is
    // taken over and this point becomes a corner, as its old tangent is lost.
    SetFlags(GetFlags() | kCorner);
    m_control = c;
}

// Compares the direction into the control with the direction out of it; a smaller cosine means a
// sharper turn. A control lying on either end gives no direction and counts as straight.
bool ZTVectorBezierCurve::IsCurved(const ZTVectorCurve* next) const {
    if (!next) return false;
    SPointD a, b;
    const SPointD p = GetPoint(), q = next->GetPoint();
    if (!SPointD::UnitDirection(p.x, p.y, m_control.x, m_control.y, a)) return false;
    if (!SPointD::UnitDirection(m_control.x, m_control.y, q.x, q.y, b)) return false;
    return Dot(a, b) < kSharpBendCosine;
}

} // namespace Zantor
