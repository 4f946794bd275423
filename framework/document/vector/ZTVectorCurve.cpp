/*
 * Gives a path point, and the segment from it to the next point, their geometry, editing, bounds
 * and drawing. The virtual operations here treat the segment as a straight line for other kinds to
 * override; the common functions find the neighbours through the links or the closed owner and
 * then call those operations. SVectorPoint records carry place and attributes to the drawer:
 * InterpolateRecord mixes the two ends, DrawSegment walks the segment in dabs and
 * DrawSegmentOutline builds polygons. Leftover distance and random state pass between segments in
 * SVectorWalk, so a walk has to follow path order.
 */
#include "framework/document/vector/ZTVectorCurve.h"

#include <algorithm>
#include <cmath>

#include "framework/app/ZTPlaneGeometry.h"
#include "framework/document/brush/ZTBrushStyle.h"
#include "framework/document/brush/ZTVectorDraw.h"
#include "framework/document/vector/ZTCurveMath.h"
#include "framework/document/vector/ZTVectorObject.h"
#include "framework/foundation/ZTMath.h"

namespace Zantor {

namespace {

constexpr double kPointTiny = 1e-8;
constexpr double kPointGrid = 1e6;
constexpr double kPointRoundAddend = 0.50000001;
// The square drawn around a handle's end, against the point's own extent.
constexpr double kPointHandleSquareShare = 0.2;
// The extents used for bounds are upper bounds.
constexpr int32_t kPointExtentBound = 1;
constexpr uint32_t kPointLockFlag6 = 1;
constexpr uint32_t kPointLockFlag7 = 2;

// This form gives exactly a at t = 0 and exactly b at t = 1.
double LerpPoint(double a, double b, double t) { return (1.0 - t) * a + t * b; }

// Two straight segments; t1 on (a0, a1), t2 on (b0, b1), both within [0, 1].
bool CrossStraightSegments(const SPointD& a0, const SPointD& a1, const SPointD& b0, const SPointD& b1,
                   ZTCurveCrossingList& out) {
    const double ax = a1.x - a0.x, ay = a1.y - a0.y, bx = b1.x - b0.x, by = b1.y - b0.y;
    // The cross product of the two directions. It vanishes for parallel segments, so two that
    // overlap on one line report no crossing. For (0, 0)-(4, 0) and (1, -1)-(1, 1) it is 8, which
    // gives t1 = 2 / 8 = 0.25 and t2 = 4 / 8 = 0.5, the point (1, 0).
    const double denominator = ax * by - ay * bx;
    if (std::fabs(denominator) <= kPointTiny * kPointTiny) return false;
    const double cx = b0.x - a0.x, cy = b0.y - a0.y;
    const double t1 = (cx * by - cy * bx) / denominator;
    const double t2 = (cx * ay - cy * ax) / denominator;
    // Written as a negated range test so that a NaN is rejected too.
    if (!(t1 >= 0.0 && t1 <= 1.0 && t2 >= 0.0 && t2 <= 1.0)) return false;
    out.push_back(SCurveCrossing{{a0.x + ax * t1, a0.y + ay * t1}, t1, t2});
    return true;
}

// Where the chord from (a0, b0) to (a1, b1) reaches a = line: none, one crossing with t in [0, 1), or
// both ends when the chord lies on the line.
int32_t CrossStraightAxis(double a0, double a1, double b0, double b1, double line, double values[4], double params[4]) {
    // Equal ends would divide by zero below, so a chord along the line is settled first.
    if (a0 == a1) {
        if (line != a0) return 0;
        values[0] = b0, params[0] = 0.0, values[1] = b1, params[1] = 1.0;
        return 2;
    }
    const double t = (line - a0) / (a1 - a0);
    // The end at t = 1 is left to the following segment, where it is t = 0. A line through a
    // shared anchor is thus counted once, not twice.
    if (!(t >= 0.0 && t < 1.0)) return 0;
    values[0] = LerpPoint(b0, b1, t);
    params[0] = t;
    return 1;
}

double PointExtentOf(const ZTVectorCurve& point, const ZTBrushStyle& style, double width) {
    SVectorPoint record;
    point.ToRecord(record);
    return style.GetDabExtent(record, width, kPointExtentBound);
}

// The shortest dab spacing a walk accepts, so that a drawer leaving no step cannot stall it.
constexpr double kPointMinimumDabStep = 0.01;
// A handle of any stored length draws at most this many dabs.
constexpr int32_t kMostHandleDabs = 4096;
constexpr double kPointAheadStep = 4.0;
constexpr double kPointOutlineStep = 2.0;

} // namespace

// ---- The plain kind's operations ----

bool ZTVectorCurve::GetControlHandle(SPointD&, int32_t) const { return false; }
// The plain kind stores no handles; false tells the caller that nothing was read or set.
bool ZTVectorCurve::SetControlHandle(const SPointD&, int32_t) { return false; }
void ZTVectorCurve::SetFromRecord(const SVectorPoint&, const SVectorPoint& second) { FromRecord(second); }
void ZTVectorCurve::SetFromRecordForInsert(const SPointD&, const SVectorPoint& record) { FromRecord(record); }
void ZTVectorCurve::SetFromRecordAsCorner(const SVectorPoint& record) {
    FromRecord(record);
    // Set after FromRecord, which changes just the two lock bits of the flags.
    m_flags |= kCorner;
}
void ZTVectorCurve::SetFromRecordForMove(const SVectorPoint&, const SVectorPoint& second) { FromRecord(second); }
void ZTVectorCurve::SetControlHandles(const SPointD&) {}
void ZTVectorCurve::SetPosition(double x, double y) { StorePosition(x, y); }
void ZTVectorCurve::MoveControlHandle(const SPointD&, int32_t) {}

SRectD ZTVectorCurve::GetSegmentBounds(const ZTVectorCurve* next) const {
    // The tiny margin on the right and bottom gives a single point, or a horizontal or vertical
    // segment, a box that is not empty.
    if (!next) return SRectD{m_x, m_y, m_x + kPointTiny, m_y + kPointTiny};
    return SRectD{std::min(m_x, next->m_x), std::min(m_y, next->m_y), std::max(m_x, next->m_x) + kPointTiny,
                  std::max(m_y, next->m_y) + kPointTiny};
}

SPointD ZTVectorCurve::PointAt(double t, const ZTVectorCurve* next) const {
    if (!next) return GetPoint();
    return {LerpPoint(m_x, next->m_x, t), LerpPoint(m_y, next->m_y, t)};
}

// On a straight segment the share of the length is the parameter: distance 3 of length 12 gives t
// = 0.25. The caller supplies the length, and t is not clamped. A segment of no length answers
// with its start.
double ZTVectorCurve::PointAtDistance(double distance, double length, const ZTVectorCurve* next, SPointD& out) const {
    const double t = length > kPointTiny ? distance / length : 0.0;
    out = PointAt(t, next);
    return t;
}

double ZTVectorCurve::SegmentLength(bool, const ZTVectorCurve* next) const {
    return next ? std::hypot(next->m_x - m_x, next->m_y - m_y) : 0.0;
}

// Stays (0, 0) when there is no next point or both points coincide; TangentAtWithFallback looks
// for exactly that value.
SPointD ZTVectorCurve::TangentAt(double, const ZTVectorCurve* next) const {
    SPointD direction{0, 0};
    if (next) SPointD::UnitDirection(m_x, m_y, next->m_x, next->m_y, direction);
    return direction;
}

double ZTVectorCurve::NearestOnSegment(double x, double y, const ZTVectorCurve* next, SPointD& out) const {
    if (!next) {
        out = GetPoint();
        return 0.0;
    }
    const double dx = next->m_x - m_x, dy = next->m_y - m_y;
    const double squared = dx * dx + dy * dy;
    // Projects the point onto the line through both ends; the clamp then keeps the answer on the
    // segment. For (0, 0)-(10, 0) and the point (13, 5), t is 130 / 100 = 1.3, clamped to 1, and
    // out is (10, 0).
    double t = squared > kPointTiny * kPointTiny ? ((x - m_x) * dx + (y - m_y) * dy) / squared : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    out = PointAt(t, next);
    return t;
}

double ZTVectorCurve::LengthUpTo(double t, bool, const ZTVectorCurve* next) const {
    const SPointD p = PointAt(t, next);
    return std::hypot(p.x - m_x, p.y - m_y);
}

int32_t ZTVectorCurve::CrossVertical(double x, const ZTVectorCurve* next, double values[4], double params[4]) const {
    if (!next) return 0;
    return CrossStraightAxis(m_x, next->m_x, m_y, next->m_y, x, values, params);
}

int32_t ZTVectorCurve::CrossHorizontal(double y, const ZTVectorCurve* next, double values[4], double params[4]) const {
    if (!next) return 0;
    return CrossStraightAxis(m_y, next->m_y, m_x, next->m_x, y, values, params);
}

bool ZTVectorCurve::CrossSegment(const ZTVectorCurve* next, const ZTVectorCurve& other, const ZTVectorCurve* otherNext,
                                 double dx, double dy, ZTCurveCrossingList& out) const {
    if (!next || !otherNext) return false;
    // A curved partner does the work in its own override. That override must handle a straight
    // opponent itself: handing it back would make the two call each other without end.
    if (other.GetKindBits() != 0) return CrossSegmentReversed(next, other, otherNext, dx, dy, out);
    return CrossStraightSegments(GetPoint(), next->GetPoint(), {other.m_x + dx, other.m_y + dy},
                         {otherNext->m_x + dx, otherNext->m_y + dy}, out);
}

bool ZTVectorCurve::CrossLine(const ZTVectorCurve* next, double x0, double y0, double x1, double y1,
                              ZTCurveCrossingList& out) const {
    if (!next) return false;
    return CrossStraightSegments(GetPoint(), next->GetPoint(), {x0, y0}, {x1, y1}, out);
}

void ZTVectorCurve::OnMoved(const SPointD&) {}
void ZTVectorCurve::OnTransformed(const double[6]) {}
void ZTVectorCurve::OnMapped(const ZTVectorPointMapping&) {}
void ZTVectorCurve::OnWarped(const ZTVectorPointMapping&) {}
void ZTVectorCurve::CopyKindData(const ZTVectorCurve&) {}
void ZTVectorCurve::ReadKindData(ZTVectorDataReader&, int64_t) {}
void ZTVectorCurve::WriteKindData(ZTVectorDataWriter&) const {}

// Writes points from t0 to t1, both included, and returns how many. Without automatic a straight
// segment needs just its ends. With it the piece is cut so that no part exceeds step: length 10
// and step 4 give 2.5, so 3 parts and 4 points. out must hold up to kCurveMaxSteps + 1 points.
int32_t ZTVectorCurve::Subdivide(const ZTVectorCurve* next, int32_t, double step, bool automatic, double t0, double t1,
                                 SPointD* out) const {
    const SPointD a = PointAt(t0, next), b = PointAt(t1, next);
    if (!automatic) {
        out[0] = a;
        out[1] = b;
        return 2;
    }
    const double steps = std::hypot(b.x - a.x, b.y - a.y) / step;
    // Compared as a double before the conversion, so a huge, infinite or NaN quotient ends at
    // kCurveMaxSteps and is not cast to an integer.
    const int32_t n = steps < double(kCurveMaxSteps - 1) ? int32_t(steps) + 1 : kCurveMaxSteps;
    out[0] = a;
    for (int32_t k = 1; k < n; ++k) out[k] = PointAt(t0 + k * (t1 - t0) / n, next);
    out[n] = b;
    return n + 1;
}

int32_t ZTVectorCurve::SubSegmentCount(const ZTVectorCurve*, double) const { return 1; }
void ZTVectorCurve::OnSplit(ZTVectorCurve*, const ZTVectorCurve*, double) {}
void ZTVectorCurve::SplitControlHandles(const ZTVectorCurve&, double, double, const ZTVectorCurve*) {}
void ZTVectorCurve::ResetControlHandle(const ZTVectorCurve*) {}
void ZTVectorCurve::SmoothControlHandle(const ZTVectorCurve*) {}
void ZTVectorCurve::SmoothFromPrevious(const ZTVectorCurve&) {}
bool ZTVectorCurve::IsCurved(const ZTVectorCurve*) const { return false; }

// ---- The common point ----

double ZTVectorCurve::Quantize(double v) {
    // Rounds to the nearest millionth, halves away from zero, by adding a half and cutting off the
    // rest. 1.2345678 becomes 1234567.8, then 1234568.3, then 1.234568. The addend lies a trace
    // above 0.5 to catch halves that floating point left slightly short.
    return v >= 0.0 ? std::trunc(v * kPointGrid + kPointRoundAddend) / kPointGrid : std::trunc(v * kPointGrid - kPointRoundAddend) / kPointGrid;
}

// Places set through here are rounded; FromRecord, Transform and ApplyMapping store their results
// as they come.
void ZTVectorCurve::StorePosition(double x, double y) {
    m_x = Quantize(x);
    m_y = Quantize(y);
}

// On a closed owner the last point's next is the first one, so a closed path with a single point
// gets itself back. Null means the end of an open path or a point without an owner.
ZTVectorCurve* ZTVectorCurve::GetNext() const {
    if (m_next) return m_next;
    return m_owner && m_owner->IsClosed() ? m_owner->GetFirstCurve() : nullptr;
}

ZTVectorCurve* ZTVectorCurve::GetPrev() const {
    if (m_prev) return m_prev;
    return m_owner && m_owner->IsClosed() ? m_owner->GetLastCurve() : nullptr;
}

// The kind is read from the owner's flags, so the points of one path share it; a point without an
// owner counts as plain, 0. If several bits are set, the first test that matches wins.
uint32_t ZTVectorCurve::GetKindBits() const {
    const uint32_t flags = m_owner ? m_owner->GetFlags() : 0;
    if (flags & ZTVectorObject::kBezier) return ZTVectorObject::kBezier;
    if (flags & ZTVectorObject::kCubicBezier) return ZTVectorObject::kCubicBezier;
    return flags & ZTVectorObject::kSpline;
}

void ZTVectorCurve::ToRecord(SVectorPoint& record) const {
    record.x = m_x;
    record.y = m_y;
    for (int32_t i = 0; i < kAttributeCount; ++i) record.values[i] = attributes[i];
    record.direction = 0.0;
    // Of the point's flags just the two locks travel in a record.
    record.flags = uint8_t(((m_flags & kAttribute6Locked) ? kPointLockFlag6 : 0) | ((m_flags & kAttribute7Locked) ? kPointLockFlag7 : 0));
}

void ZTVectorCurve::ToRecordWithAngle(SVectorPoint& record, bool withAngle) const {
    ToRecord(record);
    if (!withAngle) return;
    const SPointD tangent = TangentAtWithFallback(0.0);
    record.direction = VectorAngleDegrees(tangent.x, tangent.y);
}

void ZTVectorCurve::FromRecord(const SVectorPoint& record) {
    m_x = record.x;
    m_y = record.y;
    for (int32_t i = 0; i < kAttributeCount; ++i) attributes[i] = float(record.values[i]);
    // Replaces the two lock bits and keeps the other flags, such as the corner bit. The record's
    // direction is not taken over, since it is derived from the path.
    m_flags = (record.flags & kPointLockFlag6) ? m_flags | kAttribute6Locked : m_flags & ~kAttribute6Locked;
    m_flags = (record.flags & kPointLockFlag7) ? m_flags | kAttribute7Locked : m_flags & ~kAttribute7Locked;
}

// Copies the content but neither links nor owner, so the target keeps its place in its own path.
void ZTVectorCurve::CopyFrom(const ZTVectorCurve& other) {
    m_x = other.m_x;
    m_y = other.m_y;
    m_rect = other.m_rect;
    // An assignment, not a merge: the target loses its old flags, and the source's bits outside
    // kStoredBits do not come across.
    m_flags = other.m_flags & kStoredBits;
    std::copy(std::begin(other.attributes), std::end(other.attributes), attributes);
    handleLength = other.handleLength;
    handleDirX = other.handleDirX;
    handleDirY = other.handleDirY;
    carryDistance = other.carryDistance;
    carryA = other.carryA;
    carryB = other.carryB;
    CopyKindData(other);
}

// The handle's end lies at the point plus direction times length. Setting one also makes the point
// a corner.
void ZTVectorCurve::SetDirectionHandle(float length, float dirX, float dirY) {
    handleLength = length;
    handleDirX = dirX;
    handleDirY = dirY;
    m_flags |= kCorner | kHasHandle;
}

bool ZTVectorCurve::HasDrawableHandle() const {
    // A length or direction that is not finite would spoil the bounds and the dab positions, so
    // such a handle counts as absent.
    return (m_flags & kHasHandle) && std::isfinite(handleLength) && std::isfinite(handleDirX) && std::isfinite(handleDirY);
}

void ZTVectorCurve::ClearSelectionBits(bool report) {
    m_flags &= ~kSelectionBits;
    // With report off a caller can clear many points and have the owner refresh its selection
    // state once at the end.
    if (report && m_owner) m_owner->UpdatePointSelectionState();
}

// Fills a record for the place t on the segment: the position from the kind's own PointAt, the
// attributes mixed from both ends. Without a next point it is this point's record, whatever t is.
void ZTVectorCurve::InterpolateRecord(double t, SVectorPoint& record) const {
    const ZTVectorCurve* next = GetNext();
    if (!next) {
        ToRecord(record);
        return;
    }
    SVectorPoint a, b;
    ToRecord(a);
    next->ToRecord(b);
    // An end marked this way takes part with the brush's parameters in place of its own; the
    // copies in a and b change, not the points.
    if (m_owner && (m_flags & kStartFromBrush)) m_owner->GetBrushParameters(a);
    if (m_owner && (next->m_flags & kEndFromBrush)) m_owner->GetBrushParameters(b);
    const SPointD p = PointAt(t, next);
    record.x = p.x;
    record.y = p.y;
    for (int32_t i : {0, 1, 2, 4}) record.values[i] = LerpPoint(a.values[i], b.values[i], t);
    // An angle wraps round, so it is not mixed like the plain numbers above.
    record.values[kAngleAttribute] = InterpolateAngle(a.values[kAngleAttribute], b.values[kAngleAttribute], t);
    record.direction = 0.0;
    record.flags = 0;
    const struct {
        int32_t index;
        uint32_t lock;
        uint8_t flag;
    } locked[2] = {{kWidthAttribute, kAttribute6Locked, kPointLockFlag6}, {kFlowAttribute, kAttribute7Locked, kPointLockFlag7}};
    // A lock at one end alone makes the other end's value hold for the whole segment: width 0.2
    // locked here and 0.8 unlocked at next give 0.8 at every t. With both ends locked, or neither,
    // the values are mixed, and the record carries the lock flag only if both are.
    for (const auto& rule : locked) {
        const bool here = (m_flags & rule.lock) != 0, there = (next->m_flags & rule.lock) != 0;
        const double va = a.values[rule.index], vb = b.values[rule.index];
        if (here && there) {
            record.values[rule.index] = LerpPoint(va, vb, t);
            record.flags |= rule.flag;
        } else if (here) {
            record.values[rule.index] = vb;
        } else if (there) {
            record.values[rule.index] = va;
        } else {
            record.values[rule.index] = LerpPoint(va, vb, t);
        }
    }
}

// Whole steps let the cached integer rectangle be shifted along exactly, without computing the
// bounds again.
void ZTVectorCurve::Translate(int32_t dx, int32_t dy) {
    m_rect.Offset(dx, dy);
    m_x += dx;
    m_y += dy;
    OnMoved(SPointD{double(dx), double(dy)});
}

void ZTVectorCurve::Transform(const double m[6], double scale) {
    // Both old coordinates are needed for both new ones, so they are kept before m_x is
    // overwritten.
    const double x = m_x, y = m_y;
    m_x = m[0] * x + m[1] * y + m[2];
    m_y = m[3] * x + m[4] * y + m[5];
    if (m_flags & kHandleFollowsTransform) {
        // The handle is a direction, so the matrix's offsets m[2] and m[5] are left out. The
        // result is made a unit vector again, and the length grows by the given scale instead of
        // by the matrix.
        double hx = m[0] * handleDirX + m[1] * handleDirY, hy = m[3] * handleDirX + m[4] * handleDirY;
        const double length = std::hypot(hx, hy);
        if (length < kPointTiny) hx = hy = 0.0;
        else hx /= length, hy /= length;
        handleDirX = float(hx);
        handleDirY = float(hy);
        handleLength = float(handleLength * scale);
    }
    OnTransformed(m);
}

// Maps the anchor, the width attribute and, if flagged, the direction handle. If the anchor cannot
// be mapped, it returns false before anything has changed.
bool ZTVectorCurve::ApplyMapping(const ZTVectorPointMapping& mapping, bool warp, bool estimateScale,
                                 double fallbackScale, bool useMean) {
    // A warp always maps (a failed answer keeps the place); a mapping that fails leaves the point as it is.
    constexpr double kWarpHandleMinimum = 1e-6;
    auto map = [&](const SPointD& in, SPointD& out) {
        if (mapping.Map(in, out)) return true;
        out = in;
        return warp;
    };
    SPointD mapped;
    if (!map(GetPoint(), mapped)) return false;
    double factor = fallbackScale;
    SPointD mx, my;
    // Measures the local scale by mapping the points one unit to the right and one unit down. If
    // either fails, the fallback scale stays in force.
    if (estimateScale && map({m_x + 1.0, m_y}, mx) && map({m_x, m_y + 1.0}, my)) {
        const double a = SPointD::Distance(mapped, mx), b = SPointD::Distance(mapped, my);
        // For distances 4 and 1 the mean gives 2.5, while the geometric mean gives 2, which keeps
        // the area.
        factor = useMean ? (a + b) / 2.0 : std::sqrt(a * b);
    }
    attributes[kWidthAttribute] = float(attributes[kWidthAttribute] * factor);
    SPointD end;
    if ((m_flags & kHandleFollowsTransform) &&
        map({m_x + handleDirX * handleLength, m_y + handleDirY * handleLength}, end)) {
        const double dx = end.x - mapped.x, dy = end.y - mapped.y, length = std::hypot(dx, dy);
        // A handle shrunk to nothing is cleared by a mapping, but keeps its old direction and
        // length under a warp. Both branches avoid dividing by a length near zero.
        if (!warp && length < kPointTiny) {
            handleDirX = handleDirY = handleLength = 0.0f;
        } else if (!warp || length > kWarpHandleMinimum) {
            handleDirX = float(dx / length);
            handleDirY = float(dy / length);
            // Without scale estimation the handle just turns and keeps its length.
            if (estimateScale) handleLength = float(length);
        }
    }
    // Stored last, because the scale probes and the handle's end above are computed from the old
    // place.
    m_x = mapped.x;
    m_y = mapped.y;
    return true;
}

void ZTVectorCurve::MapThrough(const ZTVectorPointMapping& mapping, bool estimateScale, double fallbackScale,
                               bool useMean) {
    const bool warp = false;
    // The kind's handles are mapped only if the anchor itself was mapped and a segment leaves this
    // point.
    if (ApplyMapping(mapping, warp, estimateScale, fallbackScale, useMean) && GetNext()) OnMapped(mapping);
}

void ZTVectorCurve::WarpThrough(const ZTVectorPointMapping& warp, bool estimateScale, double fallbackScale,
                                bool useMean) {
    const bool alwaysMaps = true;
    // The result needs no test: with warp set a failed answer counts as the old place, so this
    // returns true.
    ApplyMapping(warp, alwaysMaps, estimateScale, fallbackScale, useMean);
    if (GetNext()) OnWarped(warp);
}

// Computes the cached m_rect anew from the segment, the brush's reach and the drawable handle. It
// has to run again after a change to the point, its neighbour, the width or the brush, since the
// crossing collectors reject by this rectangle.
void ZTVectorCurve::UpdateBounds() {
    const ZTVectorCurve* next = GetNext();
    auto style = m_owner ? m_owner->GetBrushStyle() : nullptr;
    const double width = m_owner ? m_owner->GetWidth() : 0.0;
    double own = 0.0, extent = 0.0;
    if (style) {
        own = PointExtentOf(*this, *style, width);
        // The larger reach of the two ends pads the whole segment, as the dabs in between are
        // mixed from both.
        extent = next ? std::max(own, PointExtentOf(*next, *style, width)) : own;
    }
    SRectD box = next ? GetSegmentBounds(next) : SRectD{m_x, m_y, m_x, m_y};
    box.left -= extent, box.top -= extent, box.right += extent, box.bottom += extent;
    if (HasDrawableHandle()) {
        const double hx = m_x + handleDirX * handleLength, hy = m_y + handleDirY * handleLength;
        const double half = kPointHandleSquareShare * own;
        box.left = std::min(box.left, hx - half), box.top = std::min(box.top, hy - half);
        box.right = std::max(box.right, hx + half), box.bottom = std::max(box.bottom, hy + half);
    }
    m_rect = box.ToEnclosingRect();
}

// Inserts a point at t and returns it; the owner links it in. Null means that there is no segment
// or owner, or that the place lies nearer than minDistance to one of the ends. A minDistance of
// 1e-8 or less turns that test off.
ZTVectorCurve* ZTVectorCurve::SplitAt(double t, double minDistance) {
    ZTVectorCurve* next = GetNext();
    if (!next || !m_owner) return nullptr;
    SVectorPoint record;
    // Taken before the insertion: afterwards GetNext returns the new point and the mix would use
    // the wrong end.
    InterpolateRecord(t, record);
    const SPointD at{record.x, record.y};
    if (minDistance > kPointTiny &&
        (SPointD::Distance(at, GetPoint()) < minDistance || SPointD::Distance(at, next->GetPoint()) < minDistance))
        return nullptr;
    ZTVectorCurve* point = m_owner->InsertCurveAfter(this);
    point->FromRecord(record);
    if (m_owner->GetFlags() & ZTVectorObject::kInsertCorners) point->m_flags |= kCorner;
    // The old neighbour is passed along, because the kind needs the original segment to divide its
    // handles.
    OnSplit(point, next, t);
    return point;
}

// Tells whether the segment crosses one of the four sides. A segment lying wholly inside the
// rectangle crosses none and gives false.
bool ZTVectorCurve::SegmentCrossesRect(double left, double top, double right, double bottom) const {
    const ZTVectorCurve* next = GetNext();
    if (!next) return false;
    const SRectD box = GetSegmentBounds(next);
    double values[4], params[4];
    for (double x : {left, right}) {
        // A side outside the segment's box cannot be reached, which spares solving the curve for
        // it.
        if (!(x > box.left && x < box.right)) continue;
        const int32_t n = CrossVertical(x, next, values, params);
        for (int32_t i = 0; i < n; ++i)
            if (values[i] >= top && values[i] < bottom) return true;
    }
    for (double y : {top, bottom}) {
        if (!(y > box.top && y < box.bottom)) continue;
        const int32_t n = CrossHorizontal(y, next, values, params);
        for (int32_t i = 0; i < n; ++i)
            if (values[i] >= left && values[i] < right) return true;
    }
    return false;
}

int32_t ZTVectorCurve::CollectVerticalCrossings(double x, double* values) const {
    const ZTVectorCurve* next = GetNext();
    // Tests the cached rectangle, so the bounds must be up to date. values needs room for 4
    // entries.
    if (!next || !(x > m_rect.left && x < m_rect.right)) return 0;
    double params[4];
    return CrossVertical(x, next, values, params);
}

int32_t ZTVectorCurve::CollectHorizontalCrossings(double y, double* values) const {
    const ZTVectorCurve* next = GetNext();
    if (!next || !(y > m_rect.top && y < m_rect.bottom)) return 0;
    double params[4];
    return CrossHorizontal(y, next, values, params);
}

SPointD ZTVectorCurve::PointTowardsNext(double t) const { return PointAt(t, GetNext()); }
double ZTVectorCurve::SegmentLengthToNext() const {
    const ZTVectorCurve* next = GetNext();
    return next ? SegmentLength(false, next) : 0.0;
}

SPointD ZTVectorCurve::TangentAtWithFallback(double t) const {
    const ZTVectorCurve* next = GetNext();
    SPointD tangent = next ? TangentAt(t, next) : SPointD{0, 0};
    // A tangent of zero means no next point or no direction here; the end of the previous segment
    // then supplies one. The result can still be zero, for instance for a lone point.
    if (tangent.x == 0.0 && tangent.y == 0.0) {
        const ZTVectorCurve* prev = GetPrev();
        if (prev && prev != this && prev->GetNext()) tangent = prev->TangentAt(1.0, prev->GetNext());
    }
    return tangent;
}

double ZTVectorCurve::NearestOnSegmentToNext(double x, double y, SPointD& out) const {
    return NearestOnSegment(x, y, GetNext(), out);
}

double ZTVectorCurve::LengthUpToOnNext(double t) const {
    const ZTVectorCurve* next = GetNext();
    return next ? LengthUpTo(t, false, next) : 0.0;
}

int32_t ZTVectorCurve::SubdivideToNext(double step, bool automatic, SPointD* out) const {
    const ZTVectorCurve* next = GetNext();
    if (!next) {
        out[0] = GetPoint();
        return 1;
    }
    return Subdivide(next, 0, step, automatic, 0.0, 1.0, out);
}

bool ZTVectorCurve::CrossSegmentWith(const ZTVectorCurve& other, double dx, double dy, ZTCurveCrossingList& out) const {
    const ZTVectorCurve* next = GetNext();
    const ZTVectorCurve* otherNext = other.GetNext();
    if (!next || !otherNext) return false;
    return CrossSegment(next, other, otherNext, dx, dy, out);
}

bool ZTVectorCurve::CrossLineWith(double x0, double y0, double x1, double y1, ZTCurveCrossingList& out) const {
    const ZTVectorCurve* next = GetNext();
    return next ? CrossLine(next, x0, y0, x1, y1, out) : false;
}

void ZTVectorCurve::SmoothControlHandleToNext() {
    if (const ZTVectorCurve* next = GetNext()) SmoothControlHandle(next);
}

// Lets the other segment do the crossing and turns the answer round so that it reads as if this
// one had done it.
bool ZTVectorCurve::CrossSegmentReversed(const ZTVectorCurve* next, const ZTVectorCurve& other,
                                         const ZTVectorCurve* otherNext, double dx, double dy,
                                         ZTCurveCrossingList& out) const {
    // The list may already hold crossings from earlier calls; just the entries added from here on
    // are converted.
    const size_t before = out.size();
    // The roles are swapped, so this segment is the shifted one and the offset changes sign. The
    // points come back in the other's unshifted place: with dx = 10, a crossing found at x = 3
    // becomes 13.
    other.CrossSegment(otherNext, *this, next, -dx, -dy, out);
    for (size_t i = before; i < out.size(); ++i) {
        out[i].point.x += dx;
        out[i].point.y += dy;
        std::swap(out[i].t1, out[i].t2);
    }
    return out.size() > before;
}

SPointD ZTVectorCurve::EdgePointAt(double t) const {
    auto style = m_owner ? m_owner->GetBrushStyle() : nullptr;
    if (!style) return {0, 0};
    SVectorPoint record;
    InterpolateRecord(t, record);
    const SPointD tangent = TangentAtWithFallback(t);
    return style->GetEdgeOffset(record, m_owner->GetWidth(), tangent.x, tangent.y, 1);
}

int32_t ZTVectorCurve::SubdivideAhead(int32_t skip, SPointD* out) const {
    // skip 1 starts at the next point if there is one; otherwise the work begins at this point.
    const ZTVectorCurve* from = skip == 1 && GetNext() ? GetNext() : this;
    const ZTVectorCurve* next = from->GetNext();
    if (!next) {
        out[0] = from->GetPoint();
        return 1;
    }
    return from->Subdivide(next, 0, kPointAheadStep, false, 0.0, 1.0, out);
}

void ZTVectorCurve::AddOutlineVertices(ZTVectorPathSink& sink) const {
    sink.AddPoint(m_x, m_y);
    const ZTVectorCurve* next = GetNext();
    if (next) {
        SPointD samples[kCurveSampleCapacity];
        const int32_t n = Subdivide(next, 0, sink.GetStep(), false, 0.0, 1.0, samples);
        // The first sample is this point, already added, and the last is the next point, which
        // adds itself in its own call.
        for (int32_t i = 1; i + 1 < n; ++i) sink.AddPoint(samples[i].x, samples[i].y);
    }
    // The last point of a closed path adds the first one again, so that the ring ends where it
    // began.
    if (!m_next && m_owner && m_owner->IsClosed() && m_owner->GetFirstCurve())
        sink.AddPoint(m_owner->GetFirstCurve()->m_x, m_owner->GetFirstCurve()->m_y);
}

void ZTVectorCurve::EmitSegments(ZTVectorSegmentSink& sink) const {
    const ZTVectorCurve* next = GetNext();
    if (!next) return;
    SPointD samples[kCurveSampleCapacity];
    const int32_t n = Subdivide(next, 0, sink.GetStep(), false, 0.0, 1.0, samples);
    // n samples make n - 1 pieces.
    for (int32_t i = 0; i + 1 < n; ++i) sink.AddSegment(samples[i], samples[i + 1]);
}

void ZTVectorCurve::EmitPath(ZTVectorPathReceiver& receiver) const {
    const ZTVectorCurve* next = GetNext();
    // On a closed path GetPrev wraps round, so its first point does not count as an open start.
    const bool openStart = !GetPrev() || !m_owner || !m_owner->GetLastCurve();
    // Starts a new figure at a corner, at an open start and at a point that no segment leaves; a
    // smooth point continues the running one.
    if (!next || (m_flags & kCorner) || openStart) receiver.MoveTo(GetPoint());
    if (!next) return;
    SPointD samples[kCurveSampleCapacity];
    const int32_t n = Subdivide(next, 0, receiver.GetStep(), false, 0.0, 1.0, samples);
    for (int32_t i = 0; i < n; ++i) {
        // The tangents are taken at even steps of t: 5 samples use 0, 0.25, 0.5, 0.75 and 1. A
        // sample without a direction is left out.
        const SPointD tangent = TangentAt(n > 1 ? double(i) / (n - 1) : 0.0, next);
        if (std::fabs(tangent.x) <= kPointTiny && std::fabs(tangent.y) <= kPointTiny) continue;
        receiver.LineTo(samples[i], tangent);
    }
}

void ZTVectorCurve::DrawDab(ZTVectorDraw& drawer, bool checkArea) const {
    SVectorPoint record;
    ToRecordWithAngle(record, true);
    if (checkArea && m_owner && !m_owner->IsPointDrawable(record.x, record.y)) return;
    // A fresh random state, so a single dab does not disturb the sequence of a running walk.
    SBrushRandomState state;
    drawer.DrawDab(record, 1, 1, state);
    drawer.FlushPolygon();
}

// Sets dabs along the handle and then along the segment, at the spacing the drawer leaves in
// random.stepDistance. walk.carried is the distance from this point to the first dab and is
// updated for the next segment.
void ZTVectorCurve::DrawSegment(ZTVectorDraw& drawer, SVectorWalk& walk) {
    SBrushRandomState local;
    SBrushRandomState& random = walk.random ? *walk.random : local;
    // When recording, the walk's current state is saved in the point, so that a later walk can
    // begin here with the same spacing and random sequence. A walk that has loaded nothing yet
    // takes that saved state; later segments go on with what the walk carries.
    if (walk.recordState) {
        carryDistance = float(walk.carried);
        carryA = int32_t(random.seed);
        carryB = int32_t(random.counter);
    } else if (!walk.loaded) {
        // The walk stores only carries from 0 up to one step; one below that would walk dabs without end.
        walk.carried = carryDistance >= 0.0f && std::isfinite(carryDistance) ? double(carryDistance) : 0.0;
        random.seed = uint32_t(carryA);
        random.counter = uint32_t(carryB);
    }
    walk.loaded = true;
    auto dab = [&](SVectorPoint& record) {
        const bool mine = !walk.checkArea || !m_owner || m_owner->IsPointDrawable(record.x, record.y);
        // A dab outside the drawable area still goes to the drawer, with the draw flag at 0,
        // because the walk reads the next step from the random state afterwards.
        drawer.DrawDab(record, walk.draw && mine ? 1 : 0, 1, random);
    };
    if (HasDrawableHandle() && handleLength > kPointTiny) {
        // The handle first: dabs from the point towards its end, the width and flow factors running
        // from the point's own to the brush's factors at the end.
        SVectorPoint start;
        ToRecordWithAngle(start, walk.withAngle);
        SVectorPoint end = start;
        end.x += double(handleDirX) * handleLength;
        end.y += double(handleDirY) * handleLength;
        drawer.PreparePointFactors(end);
        const double length = handleLength;
        // A distance of its own, so the handle's dabs leave walk.carried as it was.
        double d = 0.0;
        for (int32_t count = 0; d < length && count < kMostHandleDabs; ++count) {
            const double t = d / length;
            SVectorPoint record = start;
            record.x = start.x + (end.x - start.x) * t;
            record.y = start.y + (end.y - start.y) * t;
            for (int32_t k : {kWidthAttribute, kFlowAttribute})
                record.values[k] = start.values[k] + (end.values[k] - start.values[k]) * t;
            dab(record);
            d += std::max(random.stepDistance, kPointMinimumDabStep);
        }
    }
    const ZTVectorCurve* next = GetNext();
    if (!next) {
        // At the end of an open path a dab is due only if the last step fell right on this point
        // and the end does not come from the brush.
        if (std::fabs(walk.carried) <= kPointTiny && !(m_flags & kEndFromBrush)) {
            SVectorPoint record;
            ToRecordWithAngle(record, walk.withAngle);
            dab(record);
        }
        return;
    }
    const double length = SegmentLength(false, next);
    // With length 10, step 4 and no carry the dabs fall at 0, 4 and 8; d ends at 12, and the next
    // segment begins at 2.
    double d = walk.carried;
    // A segment no longer than the carry would get no dab at all. In start mode d goes just below
    // 0, so that the loop runs at least once, even for length 0; PointAtDistance gets it clamped
    // to 0.
    if (walk.startMode && length <= d) d = -kPointTiny;
    // Where the dabs can touch the drawing rectangle; the steps before and after it may be taken whole.
    double seenFrom = 0.0, seenTo = length;
    const bool mayLeaveOut = walk.drawing && SeenDistances(*walk.drawing, next, length, seenFrom, seenTo);
    while (d < length) {
        SPointD at;
        const double t = length > kPointTiny ? PointAtDistance(std::max(d, 0.0), length, next, at) : 0.0;
        SVectorPoint record;
        InterpolateRecord(t, record);
        if (walk.withAngle) {
            const SPointD tangent = TangentAtWithFallback(t);
            record.direction = VectorAngleDegrees(tangent.x, tangent.y);
        }
        // Kept to see whether the dab used up random numbers; if it did, later steps may differ
        // and none can be skipped.
        const uint32_t seed = random.seed, counter = random.counter;
        dab(record);
        const double step = std::max(random.stepDistance, kPointMinimumDabStep);
        d += step;
        // A dab that drew no random number, on a segment whose dabs differ only in place, is followed by
        // the same steps: those that cannot reach the drawing rectangle are taken at once.
        if (!mayLeaveOut || random.seed != seed || random.counter != counter) continue;
        if (d + step < seenFrom) {
            // Stops short of the seen part, with one step to spare for rounding. With d = 3, step
            // 3 and seenFrom 100, k is 32 - 1 = 31 and d becomes 96.
            const double k = std::floor((seenFrom - d) / step) - 1.0;
            if (k > 0) d += k * step;
        } else if (d > seenTo && d < length) {
            // Counts the steps until the end is reached; the loops correct what rounding did to
            // the quotient. With d = 50, step 4 and length 100, k is 13: twelve steps lead to 98,
            // the last is walked to 102, and the carry is 2.
            double k = std::ceil((length - d) / step);
            while (k > 1 && d + (k - 1) * step >= length) --k;
            while (d + k * step < length) ++k;
            // The last step is walked, so that the carry is the one the walk would leave.
            if (k > 1) d += (k - 1) * step;
        }
    }
    // Sets a closing dab on the last point of an open path, wherever the steps happened to end.
    if (walk.allowTail && !next->GetNext()) {
        SVectorPoint record;
        InterpolateRecord(1.0, record);
        dab(record);
    }
    walk.carried = d - length;
}

// Finds the stretch of the segment, in distances from this point, whose dabs can touch the drawing
// rectangle. False means that no step may be skipped, because the segment is curved, has no brush
// or length, or its dabs change on the way.
bool ZTVectorCurve::SeenDistances(const SRect& drawing, const ZTVectorCurve* next, double length, double& from,
                                  double& to) const {
    if (!next || !IsStraight() || !m_owner || !(length > kPointTiny)) return false;
    auto style = m_owner->GetBrushStyle();
    if (!style) return false;
    // Dabs the same along the segment: one step for all of them.
    SVectorPoint first, last;
    InterpolateRecord(0.0, first);
    InterpolateRecord(1.0, last);
    if (first.flags != last.flags || !std::equal(std::begin(first.values), std::end(first.values), std::begin(last.values)))
        return false;
    const double width = m_owner->GetWidth();
    const double extent = std::max(PointExtentOf(*this, *style, width), PointExtentOf(*next, *style, width));
    if (!std::isfinite(extent)) return false;
    // The rectangle grown by the dab's extent and a pixel, clipped against the line from here to next.
    const double grow = extent + 1.0;
    const double lows[2] = {drawing.left - grow, drawing.top - grow};
    const double highs[2] = {drawing.right + grow, drawing.bottom + grow};
    const double starts[2] = {m_x, m_y}, deltas[2] = {next->m_x - m_x, next->m_y - m_y};
    // Each axis narrows the range t0 to t1. With a rectangle from 0 to 100 grown by 5 and a level
    // segment from x = -105 to 295, a is 100 / 400 = 0.25 and b is 210 / 400 = 0.525, so from is
    // 100 and to is 210.
    double t0 = 0.0, t1 = 1.0;
    for (int32_t axis = 0; axis < 2; ++axis) {
        const double p = starts[axis], q = deltas[axis];
        if (std::fabs(q) <= kPointTiny) {
            // A segment running along the other axis cannot enter this band later: outside it the
            // range is made empty, inside it is left as it is.
            if (p < lows[axis] || p > highs[axis]) t0 = 1.0, t1 = 0.0;
            continue;
        }
        double a = (lows[axis] - p) / q, b = (highs[axis] - p) / q;
        // A segment running towards smaller coordinates meets the high side first.
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
    }
    if (!(t0 <= t1)) {
        // Nothing of the segment is seen: every step may be taken whole.
        from = to = length;
        return true;
    }
    from = t0 * length;
    to = t1 * length;
    return true;
}

// Builds the segment's outline by giving the drawer an edge point per sample and flushing a
// polygon wherever the figure has to end. bothCaps permits the extra end dabs even where no smooth
// segment follows or precedes.
void ZTVectorCurve::DrawSegmentOutline(ZTVectorDraw& drawer, bool checkArea, bool bothCaps) const {
    // A step turning by more than 60 degrees from the one before starts a new figure.
    constexpr double kOutlineTurnCosine = 0.5;
    const ZTVectorCurve* next = GetNext();
    SVectorPoint record;
    if (!next) {
        if (!(m_flags & kEndFromBrush)) DrawDab(drawer, checkArea);
        return;
    }
    const double chord = SPointD::Distance(GetPoint(), next->GetPoint());
    int32_t n = std::max(1, SubSegmentCount(next, kPointOutlineStep));
    // A segment that needs a single piece is cut into pieces about one unit long when the area is
    // checked, so that the outline can stop near the area's border. A chord of 30.4 gives 30
    // pieces.
    if (checkArea && n < 2 && chord > 1.0) n = std::max(1, RoundToNearest(chord));
    const bool continuesAfter = next->GetNext() && !(next->m_flags & kCorner);
    const bool continuesBefore = GetPrev() && !(m_flags & kCorner);
    double startHalf = 0.0, endHalf = 0.0;
    bool open = false;
    SPointD previousTangent{0, 0};
    for (int32_t i = 0; i <= n; ++i) {
        const double t = i == n ? 1.0 : double(i) / n;
        InterpolateRecord(t, record);
        // An end whose attributes come from the brush record starts or ends at width 0.
        if ((i == 0 && (m_flags & kStartFromBrush)) || (i == n && (next->m_flags & kEndFromBrush)))
            record.values[kWidthAttribute] = 0.0;
        if (checkArea && m_owner && !m_owner->IsPointDrawable(record.x, record.y)) {
            // Leaving the drawable area closes the running figure; the next drawable sample opens
            // a new one.
            if (open) drawer.FlushPolygon();
            open = false;
            continue;
        }
        SPointD tangent = TangentAtWithFallback(t);
        // A smooth join uses the direction in which the next segment starts, so that both outlines
        // meet on the same edge.
        if (i == n && continuesAfter) tangent = next->TangentAtWithFallback(0.0);
        record.direction = VectorAngleDegrees(tangent.x, tangent.y);
        if (i == 0 && (m_flags & kCorner) && HasDrawableHandle() && GetPrev()) {
            // The join's sharp tip: the handle's end, on the outer side of the turn.
            const SPointD before = GetPrev()->TangentAtWithFallback(1.0);
            // The cross product of the directions before and after the point; its sign tells which
            // way the path turns and so on which side the tip goes.
            const double turn = before.x * tangent.y - before.y * tangent.x;
            const double tipX = record.x + double(handleDirX) * handleLength;
            const double tipY = record.y + double(handleDirY) * handleLength;
            drawer.AddVertex(tipX, tipY, turn > 0 ? 0 : 1);
        } else if (i == 0 && ((m_flags & kCorner) || !GetPrev())) {
            // A corner without a drawable handle, or the start of an open path, gets a dot as its
            // cap. It is flushed at once to stay apart from the segment's polygon.
            drawer.AddDot(record);
            drawer.FlushPolygon();
        } else if (open && tangent.x * previousTangent.x + tangent.y * previousTangent.y < kOutlineTurnCosine) {
            // The closing vertex keeps the direction the figure ran in: the turned one would fold it
            // back onto itself (a sliver instead of the segment's width).
            drawer.AddEdgePoint(record, previousTangent.x, previousTangent.y, 1);
            // The old figure ends here, a dot covers the gap the turn leaves, and the edge point
            // below opens a new figure in the new direction.
            drawer.FlushPolygon();
            drawer.AddDot(record);
            drawer.FlushPolygon();
        }
        const double half = drawer.AddEdgePoint(record, tangent.x, tangent.y, 1);
        if (i == 0) startHalf = half;
        endHalf = half;
        previousTangent = tangent;
        open = true;
    }
    drawer.FlushPolygon();
    // If one end is wider than the other by more than half the chord, the outline need not cover
    // the wide end's dab, so it is drawn separately. With chord 4 and halves 1 and 5 the
    // difference 4 exceeds 2, and next draws its dab.
    if (endHalf - startHalf > chord / 2 && (bothCaps || continuesAfter)) next->DrawDab(drawer, checkArea);
    if (startHalf - endHalf > chord / 2 && (bothCaps || continuesBefore)) DrawDab(drawer, checkArea);
}

} // namespace Zantor
