#pragma once
// Small plane helpers the point kinds share: midpoints, dot products, infinite-line meetings and the
// control polygon of another chain's segment.
#include <cmath>
#include <cstdint>

#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTVectorCurve;

namespace VectorCurveGeometry {

// A turn of more than about 36.87 degrees.
constexpr double kSharpBendCosine = 0.8;
constexpr double kCoincide = 1e-8;

inline SPointD Midpoint(const SPointD& a, const SPointD& b) { return {(a.x + b.x) / 2.0, (a.y + b.y) / 2.0}; }
inline double Dot(const SPointD& a, const SPointD& b) { return a.x * b.x + a.y * b.y; }
inline bool Coincide(const SPointD& a, const SPointD& b) {
    return std::fabs(a.x - b.x) <= kCoincide && std::fabs(a.y - b.y) <= kCoincide;
}
// {a, b, tx, c, d, ty}
inline SPointD Apply(const double m[6], const SPointD& p) {
    return {m[0] * p.x + m[1] * p.y + m[2], m[3] * p.x + m[4] * p.y + m[5]};
}
inline void Include(SRectD& box, const SPointD& p) {
    if (p.x < box.left) box.left = p.x;
    if (p.y < box.top) box.top = p.y;
    if (p.x > box.right) box.right = p.x;
    if (p.y > box.bottom) box.bottom = p.y;
}
// The infinite lines a0-a1 and b0-b1; false when parallel or when a line's two points coincide.
bool IntersectLines(const SPointD& a0, const SPointD& a1, const SPointD& b0, const SPointD& b1, SPointD& meet);
// The other segment's control polygon shifted by (dx, dy) in the four-point form (straight: o[0], o[3];
// quadratic: o[0], o[1], o[3]); answers the other chain's point-kind bits.
uint32_t ShiftedControlPolygon(const ZTVectorCurve& other, const ZTVectorCurve& otherNext, double dx, double dy,
                               SPointD o[4]);

} // namespace VectorCurveGeometry
} // namespace Zantor
