#pragma once
// The chord walks that Bezier and spline segments share. A curve is any callable giving the point at t;
// the four-chord length estimate decides every step count.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "framework/app/ZTPlaneGeometry.h"
#include "framework/document/vector/ZTCurveMath.h"
#include "framework/foundation/SRect.h"

namespace Zantor::CurveWalk {

// A precise length walks chords of half a unit; an enormous estimate would walk without end.
constexpr int64_t kMaxPreciseChords = int64_t(1) << 20;

// Lengths become counts by truncation toward zero, saturating (the values come from stored data); NaN
// gives 0.
inline int64_t TruncateCount(double value) noexcept {
    constexpr double kLimit = 0x1p40;
    if (!(value == value)) return 0;
    if (value >= kLimit) return int64_t(kLimit);
    if (value <= -kLimit) return -int64_t(kLimit);
    return int64_t(value);
}

inline int64_t ClampSteps(int64_t n) noexcept { return std::clamp<int64_t>(n, 4, kCurveMaxSteps); }

template <class Curve>
double Estimate(const Curve& at, const SPointD& start, const SPointD& end) noexcept {
    const SPointD a = at(0.25), b = at(0.5), c = at(0.75);
    return SPointD::Distance(start, a) + SPointD::Distance(a, b) + SPointD::Distance(b, c) + SPointD::Distance(c, end);
}

// Walks n chords, the parameters accumulated by addition (so the last may miss 1 by rounding); visit(i,
// chord) ends the walk by answering true.
template <class Curve, class Visit>
void WalkChords(const Curve& at, int64_t n, const Visit& visit) noexcept {
    const double dt = 1.0 / double(n);
    double t = 0.0;
    SPointD previous = at(0.0);
    for (int64_t i = 1; i <= n; ++i) {
        t += dt;
        const SPointD p = at(t);
        if (visit(i, SPointD::Distance(previous, p))) return;
        previous = p;
    }
}

template <class Curve>
double ChordLength(const Curve& at, int64_t n) noexcept {
    if (n <= 0) return 0.0;
    double sum = 0.0;
    WalkChords(at, n, [&](int64_t, double chord) {
        sum += chord;
        return false;
    });
    return sum;
}

// The chord count of a length walk; 0 or less means the estimate stands.
inline int64_t LengthChords(double estimate, bool precise) noexcept {
    const int64_t n = TruncateCount(estimate / (precise ? 0.5 : 4.0));
    return std::min<int64_t>(n, precise ? kMaxPreciseChords : kCurveMaxSteps);
}

template <class Curve>
double Length(const Curve& at, double estimate, bool precise) noexcept {
    const int64_t n = LengthChords(estimate, precise);
    return n <= 4 ? estimate : ChordLength(at, n);
}

inline int32_t StepCount(double estimate, double step) noexcept {
    return int32_t(ClampSteps(TruncateCount(estimate / step)));
}

template <class Curve>
double PointAtDistance(const Curve& at, const SPointD& end, double s, double length, SPointD& point) noexcept {
    const int64_t n = ClampSteps(TruncateCount(0.25 * length));
    double sum = 0.0, found = 1.0;
    point = end;
    WalkChords(at, n, [&](int64_t i, double chord) {
        sum += chord;
        if (!(sum >= s && chord > kGeometryTolerance)) return false;
        found = (double(i) - (sum - s) / chord) / double(n);
        point = at(found);
        return true;
    });
    return found;
}

template <class Curve>
int32_t Sample(const Curve& at, double estimate, double step, double t0, double t1, SPointD* points) noexcept {
    const int64_t n = ClampSteps(TruncateCount(estimate * std::fabs(t1 - t0) / step));
    const double dt = (t1 - t0) / double(n);
    double t = t0;
    for (int64_t i = 0; i < n; ++i) {
        points[i] = at(t);
        t += dt;
    }
    points[n] = at(t1);
    return int32_t(n + 1);
}

// The samples are evenly spaced in t, so the position along them is the parameter.
template <class Curve>
double NearestBySampling(const Curve& at, double estimate, const SPointD& q, SPointD& point) noexcept {
    SPointD samples[kCurveSampleCapacity];
    const int32_t count = Sample(at, estimate, 4.0, 0.0, 1.0, samples);
    return NearestPointOnPolyline(samples, count, q, point);
}

} // namespace Zantor::CurveWalk
