#pragma once
// Angles, roundings with a tolerance of 1e-8, the framework's linear congruential random generator and
// length units. Their constants and tie-breaks decide what users see, so they are exact.
#include <cstdint>

namespace Zantor {

// A length and its unit: 0 pixel, 1 cm, 2 mm, 3 inch, 4 pica, 5 point, 6 Q, 7 American point, 8 Didot point.
struct SLength {
    double value = 0.0;
    int32_t unit = 0;
};

// Into 0..360 inclusive (360 stays 360).
void NormalizeDegrees(double& angle);
// From a toward b along the shorter arc, normalised.
double InterpolateAngle(double a, double b, double t);
// Linear interpolation in a table of whole degrees; 0 <= degrees < 361.
void SinCosFromTable(double degrees, double& sine, double& cosine);
// ceil(x - 1e-8).
int32_t CeilWithTolerance(double x);
// Halves away from zero: trunc(x + 0.50000001), or trunc(x - 0.50000001) for a negative x.
int32_t RoundToNearest(double x);
// Truncation toward zero of x + 0.50000001: halves of non-negative values go up.
int64_t RoundHalfUp(double x);
// trunc(x + 1e-8), or trunc(x - 0.99999999) for a negative x: 2.999999995 gives 3, -0.5 gives -1. Both
// saturate at the ends of the 32-bit range; NaN gives 0.
int32_t FloorWithTolerance(double x);
// Half away from zero at the eighth decimal.
void RoundToEightDecimals(double& x);

// 1 when both are nonzero or both are zero, else 0: a mask bit against the state a fill looks for.
int32_t IsSameTruthValue(int32_t a, int32_t b);

// Ordering for sorted containers of doubles: values closer than 1e-8 count as equal.
struct LessWithTolerance {
    bool operator()(double a, double b) const { return b - 1e-8 > a; }
};

// Advances the seed and answers a multiple of 1/32768 in [0, 1).
double NextRandom(uint32_t* seed);
// The same on the process-wide seed, which starts at 1.
double GlobalRandom();
// The process-wide seed from the millisecond tick.
void SeedGlobalRandom();
// The millisecond tick; callers keep its low 32 bits as a seed.
int64_t MakeRandomSeed();

// The length in unit `to`; resolution in pixels per inch for pixel units. Not rounded.
double ConvertLength(SLength length, int32_t to, double dpi);

} // namespace Zantor
