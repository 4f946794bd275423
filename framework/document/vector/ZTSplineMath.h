#pragma once
// One segment of the interpolating spline: six points Q0..Q5, the segment running from Q2 (t = 0) to Q3
// (t = 1) with two neighbours on each side. It is quadratic in t on each half, changing form at t = 0.5.
// Pure functions; nothing allocates. q always points to the six points.
#include <cstdint>

#include "framework/foundation/SRect.h"

namespace Zantor {

constexpr int32_t kSplinePointCount = 6;

SPointD SplinePoint(const SPointD* q, double t) noexcept;
// Unit vector; along Q2 -> Q3 where the derivative vanishes, (0, 0) when those coincide too.
SPointD SplineTangent(const SPointD* q, double t) noexcept;
double SplineLengthEstimate(const SPointD* q) noexcept;
double SplineChordLength(const SPointD* q, int32_t n) noexcept;
// From 0 to t by chords of 1/n, the step reaching t cut there.
double SplinePartialChordLength(const SPointD* q, int32_t n, double t) noexcept;
double SplineLength(const SPointD* q, bool precise) noexcept;
double SplinePartialLength(const SPointD* q, double t, bool precise) noexcept;
int32_t SplineStepCount(const SPointD* q, double step) noexcept;
double SplinePointAtDistance(const SPointD* q, double s, double length, SPointD& point) noexcept;
// points needs kCurveSampleCapacity; answers the count written.
int32_t SampleSpline(const SPointD* q, double step, double t0, double t1, SPointD* points) noexcept;
double NearestPointOnSpline(const SPointD* q, const SPointD& p, SPointD& point) noexcept;
// Parameters in [0, 1) where the segment reaches x (SolveY: y), first-half roots first, with the other
// coordinate there; four places each.
int32_t SplineSolveX(const SPointD* q, double x, double values[4], double parameters[4]) noexcept;
int32_t SplineSolveY(const SPointD* q, double y, double values[4], double parameters[4]) noexcept;
// The first root in [lo, hi] on the axis the chord Q2 -> Q3 runs along; without one, the nearer end.
double SplineParameterOf(const SPointD* q, const SPointD& p, double lo, double hi) noexcept;
// Interior turning points of one axis (values of Q0..Q5), increasing.
int32_t SplineExtrema(const double values[6], double parameters[2]) noexcept;
SRectD SplineBounds(const SPointD* q) noexcept;
// Pulls neighbour c, seen from anchor a, in to max(10, 2.5 |a - b|) when it lies at least that far.
void LimitSplineNeighbor(const SPointD& a, const SPointD& b, SPointD& c) noexcept;

} // namespace Zantor
