/*
 * Implements the segment kind shaped as a cubic Bezier from this anchor over m_control1 and
 * m_control2 to the next anchor. The two handles beside one anchor therefore live in two objects:
 * the outgoing one here, the incoming one in the previous point. That is why moving an anchor,
 * dragging a handle or warping also writes to a neighbour. The queries get the next point as an
 * argument and pass the four points on to the curve helpers; without a next point they answer as
 * the plain kind does or report nothing.
 */
#include "framework/document/vector/ZTVectorCubicBezierCurve.h"

#include <cmath>

#include "framework/document/vector/ZTCurveMath.h"
#include "framework/document/vector/ZTVectorCurveGeometry.h"
#include "framework/document/vector/ZTVectorDataReader.h"
#include "framework/document/vector/ZTVectorDataWriter.h"
#include "framework/document/vector/ZTVectorObject.h"

namespace Zantor {

using namespace VectorCurveGeometry;

namespace {

const ZTVectorCubicBezierCurve* AsCubic(const ZTVectorCurve* point) {
    return dynamic_cast<const ZTVectorCubicBezierCurve*>(point);
}

// Leg from a to b as a unit vector; false when the two points coincide.
bool CubicLeg(const SPointD& a, const SPointD& b, SPointD& u) { return SPointD::UnitDirection(a.x, a.y, b.x, b.y, u) != 0; }

} // namespace

// On a closed path with one point GetPrev returns this very point; it is refused here, or
// SetPosition would drag the point's own second handle along. A neighbour of another kind gives
// null too.
ZTVectorCubicBezierCurve* ZTVectorCubicBezierCurve::WrappedPrevious() const {
    ZTVectorCurve* prev = GetPrev();
    return prev != this ? dynamic_cast<ZTVectorCubicBezierCurve*>(prev) : nullptr;
}
ZTVectorCubicBezierCurve* ZTVectorCubicBezierCurve::WrappedNext() const {
    ZTVectorCurve* next = GetNext();
    return next != this ? dynamic_cast<ZTVectorCubicBezierCurve*>(next) : nullptr;
}

bool ZTVectorCubicBezierCurve::GetControlHandle(SPointD& out, int32_t index) const {
    out = index == 0 ? m_control1 : m_control2;
    return true;
}

bool ZTVectorCubicBezierCurve::SetControlHandle(const SPointD& point, int32_t index) {
    (index == 0 ? m_control1 : m_control2) = point;
    return true;
}

// Carries along the two handles that belong to this anchor: its own first one and the previous
// point's second one. This point's m_control2 stays, because it belongs to the next anchor.
void ZTVectorCubicBezierCurve::SetPosition(double x, double y) {
    const double oldX = GetX(), oldY = GetY();
    StorePosition(x, y);
    // Measured after storing, since StorePosition rounds: the handles shift by what the anchor
    // really moved, not by what was asked for.
    const double dx = GetX() - oldX, dy = GetY() - oldY;
    m_control1.x += dx;
    m_control1.y += dy;
    if (ZTVectorCubicBezierCurve* prev = WrappedPrevious()) {
        prev->m_control2.x += dx;
        prev->m_control2.y += dy;
    }
}

// Drags one handle and, at a smooth anchor, turns the handle on the other side to point the
// opposite way while keeping its length. With the anchor at (0, 0), a drag to (3, 4) and an
// opposite handle 10 long, u is (-0.6, -0.8) and the opposite handle lands on (-6, -8).
void ZTVectorCubicBezierCurve::MoveControlHandle(const SPointD& point, int32_t index) {
    if (index == 0) {
        ZTVectorCubicBezierCurve* prev = WrappedPrevious();
        if (prev && !(GetFlags() & kCorner)) {
            const SPointD anchor = GetPoint();
            const double length = SPointD::Distance(prev->m_control2, anchor);
            SPointD u;
            // An opposite handle lying on the anchor has no length to keep, and a drag onto the
            // anchor gives no direction; in both cases the opposite handle stays where it is.
            if (length > 1e-8 && CubicLeg(point, anchor, u))
                prev->m_control2 = {anchor.x + u.x * length, anchor.y + u.y * length};
        }
        m_control1 = point;
        return;
    }
    // The second handle belongs to the next anchor, so it is that anchor's corner flag and first
    // handle that count here.
    ZTVectorCubicBezierCurve* next = WrappedNext();
    if (next && !(next->GetFlags() & kCorner)) {
        const SPointD anchor = next->GetPoint();
        const double length = SPointD::Distance(next->m_control1, anchor);
        SPointD u;
        if (length > 1e-8 && CubicLeg(point, anchor, u)) next->m_control1 = {anchor.x + u.x * length, anchor.y + u.y * length};
    }
    m_control2 = point;
}

SRectD ZTVectorCubicBezierCurve::GetSegmentBounds(const ZTVectorCurve* next) const {
    SRectD box = ZTVectorCurve::GetSegmentBounds(next);
    if (next) {
        // A Bezier curve stays within the hull of its four points, so this box holds the whole
        // curve, though it can be larger than the curve needs.
        Include(box, m_control1);
        Include(box, m_control2);
    }
    return box;
}

SPointD ZTVectorCubicBezierCurve::PointAt(double t, const ZTVectorCurve* next) const {
    if (!next) return GetPoint();
    return CubicBezierPoint(GetPoint(), m_control1, m_control2, next->GetPoint(), t);
}

double ZTVectorCubicBezierCurve::PointAtDistance(double distance, double length, const ZTVectorCurve* next,
                                                 SPointD& out) const {
    if (!next) return ZTVectorCurve::PointAtDistance(distance, length, next, out);
    return CubicBezierPointAtDistance(GetPoint(), m_control1, m_control2, next->GetPoint(), distance, length, out);
}

double ZTVectorCubicBezierCurve::SegmentLength(bool precise, const ZTVectorCurve* next) const {
    return next ? CubicBezierLength(GetPoint(), m_control1, m_control2, next->GetPoint(), precise) : 0.0;
}

SPointD ZTVectorCubicBezierCurve::TangentAt(double t, const ZTVectorCurve* next) const {
    return next ? CubicBezierTangent(GetPoint(), m_control1, m_control2, next->GetPoint(), t) : SPointD{0, 0};
}

double ZTVectorCubicBezierCurve::NearestOnSegment(double x, double y, const ZTVectorCurve* next, SPointD& out) const {
    if (!next) return ZTVectorCurve::NearestOnSegment(x, y, next, out);
    return NearestPointOnCubicBezier(GetPoint(), m_control1, m_control2, next->GetPoint(), {x, y}, out);
}

double ZTVectorCubicBezierCurve::LengthUpTo(double t, bool precise, const ZTVectorCurve* next) const {
    if (!next) return 0.0;
    SPointD a, d, m, e, c;
    // The first part of the split runs from this anchor over a and d to m; its length is the
    // length up to t.
    SplitCubicBezier(GetPoint(), m_control1, m_control2, next->GetPoint(), t, a, d, m, e, c);
    return CubicBezierLength(GetPoint(), a, d, m, precise);
}

int32_t ZTVectorCubicBezierCurve::CrossVertical(double x, const ZTVectorCurve* next, double values[4],
                                                double params[4]) const {
    return next ? CubicBezierSolveX(GetPoint(), m_control1, m_control2, next->GetPoint(), x, values, params) : 0;
}

int32_t ZTVectorCubicBezierCurve::CrossHorizontal(double y, const ZTVectorCurve* next, double values[4],
                                                  double params[4]) const {
    return next ? CubicBezierSolveY(GetPoint(), m_control1, m_control2, next->GetPoint(), y, values, params) : 0;
}

bool ZTVectorCubicBezierCurve::CrossSegment(const ZTVectorCurve* next, const ZTVectorCurve& other,
                                            const ZTVectorCurve* otherNext, double dx, double dy,
                                            ZTCurveCrossingList& out) const {
    if (!next || !otherNext) return false;
    const SPointD p0 = GetPoint(), p3 = next->GetPoint();
    SPointD o[4];
    // The other segment's ends are in o[0] and o[3] for the kinds handled here; a quadratic's
    // single control is in o[1].
    switch (ShiftedControlPolygon(other, *otherNext, dx, dy, o)) {
    case ZTVectorObject::kBezier: {
        SPointD c1, c2;
        // Raising the degree keeps the quadratic's shape exactly, so the cubic routine can serve
        // both kinds.
        ElevateQuadraticBezier(o[0], o[1], o[3], c1, c2);
        return IntersectCubicBeziers(p0, m_control1, m_control2, p3, o[0], c1, c2, o[3], out);
    }
    case ZTVectorObject::kCubicBezier:
        return IntersectCubicBeziers(p0, m_control1, m_control2, p3, o[0], o[1], o[2], o[3], out);
    case ZTVectorObject::kSpline: return CrossSegmentReversed(next, other, otherNext, dx, dy, out);
    default: return IntersectCubicBezierLine(p0, m_control1, m_control2, p3, o[0], o[3], out);
    }
}

bool ZTVectorCubicBezierCurve::CrossLine(const ZTVectorCurve* next, double x0, double y0, double x1, double y1,
                                         ZTCurveCrossingList& out) const {
    if (!next) return false;
    // The line is passed as a cubic with its controls on its ends. Such a cubic does not run at an
    // even pace: at parameter 0.25 it is 0.15625 of the way along.
    return IntersectCubicBeziers(GetPoint(), m_control1, m_control2, next->GetPoint(), {x0, y0}, {x0, y0}, {x1, y1},
                                 {x1, y1}, out);
}

// Moves the handles stored here and leaves the neighbours alone, so that translating the points of
// a path one by one shifts no handle twice.
void ZTVectorCubicBezierCurve::OnMoved(const SPointD& delta) {
    m_control1.x += delta.x, m_control1.y += delta.y;
    m_control2.x += delta.x, m_control2.y += delta.y;
}

void ZTVectorCubicBezierCurve::OnTransformed(const double matrix[6]) {
    m_control1 = Apply(matrix, m_control1);
    m_control2 = Apply(matrix, m_control2);
}

void ZTVectorCubicBezierCurve::OnMapped(const ZTVectorPointMapping& mapping) {
    SPointD mapped;
    // The handles are mapped independently: one that cannot be mapped keeps its place even if the
    // other moves.
    if (mapping.Map(m_control1, mapped)) m_control1 = mapped;
    if (mapping.Map(m_control2, mapped)) m_control2 = mapped;
}

// A warp can bend the line through a smooth anchor and its handles, so the anchor is put halfway
// between the two warped handles. This uses the previous point's handle, which must already be
// warped: the points have to be visited in path order.
void ZTVectorCubicBezierCurve::OnWarped(const ZTVectorPointMapping& warp) {
    SPointD mapped;
    if (warp.Map(m_control1, mapped)) m_control1 = mapped;
    if (warp.Map(m_control2, mapped)) m_control2 = mapped;
    ZTVectorCubicBezierCurve* prev = WrappedPrevious();
    if (!(GetFlags() & kCorner) && prev) {
        const SPointD m = Midpoint(prev->m_control2, m_control1);
        StorePosition(m.x, m.y);
    }
    ZTVectorCubicBezierCurve* first = WrappedNext();
    // This is the last point of a closed path. The first anchor was visited before this handle was
    // warped, so its place is settled again now that both of its handles are final.
    if (!GetNextLink() && first && !(first->GetFlags() & kCorner)) {
        const SPointD m = Midpoint(m_control2, first->m_control1);
        first->StorePosition(m.x, m.y);
    }
}

void ZTVectorCubicBezierCurve::CopyKindData(const ZTVectorCurve& other) {
    if (const auto* cubic = AsCubic(&other)) {
        m_control1 = cubic->m_control1;
        m_control2 = cubic->m_control2;
    }
}

// Reads the four values in the order in which WriteKindData writes them; the two must change
// together.
void ZTVectorCubicBezierCurve::ReadKindData(ZTVectorDataReader& reader, int64_t) {
    m_control1.x = reader.ReadDouble();
    m_control1.y = reader.ReadDouble();
    m_control2.x = reader.ReadDouble();
    m_control2.y = reader.ReadDouble();
}

void ZTVectorCubicBezierCurve::WriteKindData(ZTVectorDataWriter& writer) const {
    writer.WriteDouble(m_control1.x);
    writer.WriteDouble(m_control1.y);
    writer.WriteDouble(m_control2.x);
    writer.WriteDouble(m_control2.y);
}

int32_t ZTVectorCubicBezierCurve::Subdivide(const ZTVectorCurve* next, int32_t, double step, bool, double t0,
                                            double t1, SPointD* out) const {
    // The plain kind then writes this anchor twice and returns 2.
    if (!next) return ZTVectorCurve::Subdivide(next, 0, step, false, t0, t1, out);
    return CubicBezierSample(GetPoint(), m_control1, m_control2, next->GetPoint(), step, t0, t1, out);
}

int32_t ZTVectorCubicBezierCurve::SubSegmentCount(const ZTVectorCurve* next, double step) const {
    return next ? CubicBezierStepCount(GetPoint(), m_control1, m_control2, next->GetPoint(), step) : 1;
}

// Shares the curve out at t without changing its shape: this point keeps the handles of the first
// part, newPoint gets those of the second. For x values 0, 4, 8, 12 and t = 0.5 these are 2 and 4
// here, 8 and 10 there. The split point m (6) is not stored, because SplitAt has already placed
// the new anchor.
void ZTVectorCubicBezierCurve::OnSplit(ZTVectorCurve* newPoint, const ZTVectorCurve* next, double t) {
    if (!next || !newPoint) return;
    SPointD a, d, m, e, c;
    SplitCubicBezier(GetPoint(), m_control1, m_control2, next->GetPoint(), t, a, d, m, e, c);
    m_control1 = a;
    m_control2 = d;
    newPoint->SetControlHandle(e, 0);
    newPoint->SetControlHandle(c, 1);
}

// Gives this point the handles of the piece of source between t0 and t1, by cutting off the front
// first and the tail second.
void ZTVectorCubicBezierCurve::SplitControlHandles(const ZTVectorCurve& source, double t0, double t1,
                                                   const ZTVectorCurve* sourceNext) {
    const auto* cubic = AsCubic(&source);
    if (!cubic || !sourceNext) return;
    SPointD p0 = source.GetPoint(), c1 = cubic->m_control1, c2 = cubic->m_control2, p3 = sourceNext->GetPoint();
    if (t0 > 1e-8) {
        SPointD a, d, m, e, c;
        SplitCubicBezier(p0, c1, c2, p3, t0, a, d, m, e, c);
        p0 = m, c1 = e, c2 = c;
    }
    if (t1 < kCurveInteriorUpper) {
        SPointD a, d, m, e, c;
        // After the first cut the remaining curve has its own range from 0 to 1, so t1 is
        // rescaled: t0 = 0.2 and t1 = 0.6 give 0.4 / 0.8 = 0.5.
        SplitCubicBezier(p0, c1, c2, p3, (t1 - t0) / (1.0 - t0), a, d, m, e, c);
        c1 = a, c2 = d;
    }
    m_control1 = c1;
    m_control2 = c2;
}

void ZTVectorCubicBezierCurve::ResetControlHandle(const ZTVectorCurve* next) {
    if (!next) return;
    m_control1 = GetPoint();
    m_control2 = next->GetPoint();
}

// Rebuilds both handles by mirroring the neighbouring segments' handles across the shared anchors.
// A handle with a corner, another kind or no segment beside it stays on its anchor.
void ZTVectorCubicBezierCurve::SmoothControlHandle(const ZTVectorCurve* next) {
    if (!next) return;
    const SPointD a = GetPoint(), b = next->GetPoint();
    m_control1 = a;
    m_control2 = b;
    const double chord = SPointD::Distance(a, b);
    if (chord < 1e-8) return;
    const double half = chord / 2.0;
    auto limited = [half](SPointD v) {
        const double length = std::hypot(v.x, v.y);
        // A mirrored handle is cut to half the chord. With anchors at 0 and 10 and the previous
        // handle at -8, the mirrored length 8 becomes 5 and the handle lands on 5.
        if (length > half) v = {v.x * half / length, v.y * half / length};
        return v;
    };
    ZTVectorCubicBezierCurve* prev = WrappedPrevious();
    if (prev && !(GetFlags() & kCorner)) {
        const SPointD v{a.x - prev->m_control2.x, a.y - prev->m_control2.y};
        if (v.x * v.x + v.y * v.y > 1e-8) {
            const SPointD w = limited(v);
            m_control1 = {a.x + w.x, a.y + w.y};
        }
    }
    const auto* after = AsCubic(next);
    // The next point's first handle shapes something only if a segment leaves that point, hence
    // the test of next->GetNext().
    if (after && next->GetNext() && !(next->GetFlags() & kCorner)) {
        const SPointD v{b.x - after->m_control1.x, b.y - after->m_control1.y};
        if (v.x * v.x + v.y * v.y > 1e-8) {
            const SPointD w = limited(v);
            m_control2 = {b.x + w.x, b.y + w.y};
        }
    }
}

void ZTVectorCubicBezierCurve::SmoothFromPrevious(const ZTVectorCurve& removed) {
    SPointD c;
    if (removed.GetControlHandle(c, 1) && AsCubic(&removed)) m_control2 = c;
}

// Compares the directions of the three legs of the control polygon and reports a bend where the
// cosine between two of them is below kSharpBendCosine. Legs of no length have no direction and
// are left out.
bool ZTVectorCubicBezierCurve::IsCurved(const ZTVectorCurve* next) const {
    if (!next) return false;
    SPointD l1, l2, l3;
    const bool has1 = CubicLeg(GetPoint(), m_control1, l1);
    const bool has2 = CubicLeg(m_control1, m_control2, l2);
    const bool has3 = CubicLeg(m_control2, next->GetPoint(), l3);
    if (has1 && has2 && Dot(l1, l2) < kSharpBendCosine) return true;
    // With both handles on one spot the middle leg is missing, so the outer two are compared
    // directly.
    if (!has2 && has1 && has3 && Dot(l1, l3) < kSharpBendCosine) return true;
    return has2 && has3 && Dot(l2, l3) < kSharpBendCosine;
}

} // namespace Zantor
