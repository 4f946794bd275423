/*
 * Finds where two infinite lines meet, and copies another stroke's segment, moved by an offset,
 * into a four-point control polygon.
 */
#include "framework/document/vector/ZTVectorCurveGeometry.h"

#include "framework/document/vector/ZTVectorCurve.h"
#include "framework/document/vector/ZTVectorObject.h"

namespace Zantor::VectorCurveGeometry {

bool IntersectLines(const SPointD& a0, const SPointD& a1, const SPointD& b0, const SPointD& b1, SPointD& meet) {
    if (Coincide(a0, a1) || Coincide(b0, b1)) return false;
    const double ax = a1.x - a0.x, ay = a1.y - a0.y, bx = b1.x - b0.x, by = b1.y - b0.y;
    const double denominator = ax * by - ay * bx;
    // The limit is 1e-16, the square of the coincidence distance, because the cross product scales
    // as an area.
    if (std::fabs(denominator) <= kCoincide * kCoincide) return false;
    // t is not held to 0..1, so the meeting may lie beyond either pair of points.
    const double t = ((b0.x - a0.x) * by - (b0.y - a0.y) * bx) / denominator;
    meet = {a0.x + ax * t, a0.y + ay * t};
    return std::isfinite(meet.x) && std::isfinite(meet.y);
}

uint32_t ShiftedControlPolygon(const ZTVectorCurve& other, const ZTVectorCurve& otherNext, double dx, double dy,
                               SPointD o[4]) {
    const uint32_t kind = other.GetKindBits();
    const SPointD shift{dx, dy};
    auto moved = [&](const SPointD& p) { return SPointD{p.x + shift.x, p.y + shift.y}; };
    o[0] = moved(other.GetPoint());
    o[3] = moved(otherNext.GetPoint());
    // Inner points start on the ends, so entries a straight or quadratic segment does not set
    // still hold a position.
    o[1] = o[0];
    o[2] = o[3];
    SPointD c;
    if (other.GetControlHandle(c, 0)) o[1] = moved(c);
    if (kind == ZTVectorObject::kCubicBezier && other.GetControlHandle(c, 1)) o[2] = moved(c);
    return kind;
}

} // namespace Zantor::VectorCurveGeometry
