#include "framework/foundation/ZTMath.h"

#include <limits>

#include <array>
#include <atomic>
#include <cmath>
#include <numbers>

#include "framework/foundation/ZTClock.h"

namespace Zantor {
namespace {

// Units per inch and millimetres per unit; entry 0 (pixels) is never read.
constexpr double kUnitsPerInch[9] = {1.0, 2.54, 25.4, 1.0, 6.0, 72.0, 101.6, 72.28114285714285, 67.57116254322958};
constexpr double kMillimetresPerUnit[9] = {25.4, 10.0, 1.0, 25.4, 4.233333333333333, 0.35277777777777775, 0.25,
                                           0.3514056224899598, 0.3759};

// sin of whole degrees 0..451, so that the cosine (90 entries on) reaches 361 degrees.
const std::array<double, 452>& SineTable() {
    static const std::array<double, 452> table = [] {
        std::array<double, 452> t{};
        for (int i = 0; i < 452; ++i) t[i] = std::sin(i * std::numbers::pi / 180.0);
        return t;
    }();
    return table;
}

std::atomic<uint32_t> gGlobalSeed{1};

uint32_t Step(uint32_t seed) { return seed * 1103515245u + 1234567u; }

double FromSeed(uint32_t seed) { return double((seed >> 16) & 0x7FFF) * (1.0 / 32768.0); }

bool KnownUnit(int32_t unit) { return unit >= 0 && unit <= 8; }

} // namespace

void NormalizeDegrees(double& angle) {
    if (!std::isfinite(angle)) return;
    // Far outside the circle, subtracting 360 at a time would take for ever; fmod reduces exactly first.
    if (std::fabs(angle) > 360.0 * 1048576.0) angle = std::fmod(angle, 360.0);
    while (angle > 360.0) angle -= 360.0;
    while (angle < 0.0) angle += 360.0;
}

double InterpolateAngle(double a, double b, double t) {
    double d = b - a;
    if (d > 180.0)
        d -= 360.0;
    else if (d < -180.0)
        d += 360.0;
    double result = a + d * t;
    NormalizeDegrees(result);
    return result;
}

void SinCosFromTable(double degrees, double& sine, double& cosine) {
    const auto& T = SineTable();
    const int i = int(degrees);
    const double f = degrees - i;
    sine = T[i] + f * (T[i + 1] - T[i]);
    cosine = T[i + 90] + f * (T[i + 91] - T[i + 90]);
}

int32_t CeilWithTolerance(double x) { return int32_t(std::ceil(x - 1e-8)); }

void RoundToEightDecimals(double& x) {
    double v = x * 100000000.0;
    // Beyond 64 bits (and for NaN) the value has no digits below 1e-8 to round: it stays.
    if (!(std::fabs(v) < 9.2e18)) return;
    v = v >= 0 ? v + 0.50000001 : v - 0.50000001;
    x = double(int64_t(v)) * 1e-8;
}

double NextRandom(uint32_t* seed) {
    *seed = Step(*seed);
    return FromSeed(*seed);
}

double GlobalRandom() {
    uint32_t seed = gGlobalSeed.load(std::memory_order_relaxed);
    while (!gGlobalSeed.compare_exchange_weak(seed, Step(seed), std::memory_order_relaxed)) {
    }
    return FromSeed(Step(seed));
}

void SeedGlobalRandom() { gGlobalSeed.store(uint32_t(GetTickMilliseconds()), std::memory_order_relaxed); }

int64_t MakeRandomSeed() { return GetTickMilliseconds(); }

double ConvertLength(SLength length, int32_t to, double dpi) {
    const int32_t from = length.unit;
    const double v = length.value;
    // Units come from stored documents; one we do not know is left as it is rather than read out of bounds.
    if (!KnownUnit(from) || !KnownUnit(to)) return v;
    const double* P = kUnitsPerInch;
    const double* M = kMillimetresPerUnit;
    if (to == 0) return from == 0 ? v : v * dpi / P[from];
    if (from == 0) return P[to] * v / dpi;
    if (to == 2) return M[from] * v;
    if (to == 1) return M[from] * v * 0.1;
    if (from == 3) return P[to] * v;
    if (from == 2) return v / M[to];
    if (from == 1) return v * 10.0 / M[to];
    if (to == 3) return v / P[from];
    return P[to] * v / P[from];
}

namespace {

int32_t Saturated(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

} // namespace

int32_t RoundToNearest(double x) { return Saturated(x >= 0 ? x + 0.50000001 : x - 0.50000001); }

int64_t RoundHalfUp(double x) { return int64_t(x + 0.50000001); }

int32_t FloorWithTolerance(double x) { return Saturated(x >= 0 ? x + 1e-8 : x - 0.99999999); }

int32_t IsSameTruthValue(int32_t a, int32_t b) { return (a != 0) == (b != 0) ? 1 : 0; }

} // namespace Zantor
