/*
 * Evaluates and measures a smooth curve segment given by six points q[0] to q[5]. The segment runs
 * from q[2] at t = 0 to q[3] at t = 1, the other four only bend it, and each coordinate is one
 * quadratic in t for the lower half and another for the upper. Weights and DerivativeWeights hold
 * those quadratics; solving and extrema use the same coefficients regrouped by power of t. Length,
 * sampling and the general nearest-point search go to CurveWalk, which gets the curve as a
 * SplineCurve.
 */
#include "framework/document/vector/ZTSplineMath.h"

#include <algorithm>
#include <cmath>

#include "framework/app/ZTPlaneGeometry.h"
#include "framework/document/vector/ZTCurveMath.h"
#include "framework/document/vector/ZTCurveWalk.h"

namespace Zantor {

namespace {

constexpr double kEps = kGeometryTolerance;

// Weights of the point (or of its derivative) at t, to be divided by 99.
void Weights(double t, double w[6]) noexcept {
    const double t2 = t * t;
    // The two forms agree at t = 0.5, where both give 1.5, -10, 58, 58, -10, 1.5, so the curve has
    // no gap there. The weights sum to 99 in both halves, so shifting all six points shifts the
    // curve by the same amount.
    if (t < 0.5) {
        w[0] = 10.0 * t - 14.0 * t2;
        w[1] = 96.0 * t2 - 68.0 * t;
        w[2] = 99.0 - 164.0 * t2;
        w[3] = 96.0 * t2 + 68.0 * t;
        w[4] = -16.0 * t2 - 12.0 * t;
        w[5] = 2.0 * t2 + 2.0 * t;
    } else {
        w[0] = 2.0 * t2 - 6.0 * t + 4.0;
        w[1] = 44.0 * t - 16.0 * t2 - 28.0;
        w[2] = 96.0 * t2 - 260.0 * t + 164.0;
        w[3] = 328.0 * t - 164.0 * t2 - 65.0;
        w[4] = 96.0 * t2 - 124.0 * t + 28.0;
        w[5] = 18.0 * t - 14.0 * t2 - 4.0;
    }
}

// Term by term derivative of Weights, so a change to one has to be made in the other. Both
// branches give -4, 28, -164, 164, -28, 4 at t = 0.5: the direction does not jump at the join.
void DerivativeWeights(double t, double w[6]) noexcept {
    if (t < 0.5) {
        w[0] = 10.0 - 28.0 * t;
        w[1] = 192.0 * t - 68.0;
        w[2] = -328.0 * t;
        w[3] = 192.0 * t + 68.0;
        w[4] = -32.0 * t - 12.0;
        w[5] = 4.0 * t + 2.0;
    } else {
        w[0] = 4.0 * t - 6.0;
        w[1] = 44.0 - 32.0 * t;
        w[2] = 192.0 * t - 260.0;
        w[3] = 328.0 - 328.0 * t;
        w[4] = 192.0 * t - 124.0;
        w[5] = 18.0 - 28.0 * t;
    }
}

SPointD Combine(const SPointD* q, const double w[6]) noexcept {
    double x = 0.0, y = 0.0;
    for (int32_t i = 0; i < 6; ++i) {
        x += w[i] * q[i].x;
        y += w[i] * q[i].y;
    }
    return SPointD{x / 99.0, y / 99.0};
}

struct SplineCurve {
    const SPointD* q;
    SPointD operator()(double t) const noexcept { return SplinePoint(q, t); }
};

// Roots in [0, 1) of one axis (values v of Q0..Q5) reaching value; first half first.
int32_t AxisRoots(const double v[6], double value, double parameters[4]) noexcept {
    int32_t count = 0;
    // Each call passes the t squared, t and constant coefficients of one half, with the target
    // value taken off the constant. Two roots per half make four at most, the size of parameters.
    CollectRootsInRange((-14.0 * v[0] + 96.0 * v[1] - 164.0 * v[2] + 96.0 * v[3] - 16.0 * v[4] + 2.0 * v[5]) / 99.0,
                        (10.0 * v[0] - 68.0 * v[1] + 68.0 * v[3] - 12.0 * v[4] + 2.0 * v[5]) / 99.0, v[2] - value, 0.0,
                        0.5, parameters, count);
    CollectRootsInRange((2.0 * v[0] - 16.0 * v[1] + 96.0 * v[2] - 164.0 * v[3] + 96.0 * v[4] - 14.0 * v[5]) / 99.0,
                        (-6.0 * v[0] + 44.0 * v[1] - 260.0 * v[2] + 328.0 * v[3] - 124.0 * v[4] + 18.0 * v[5]) / 99.0,
                        (4.0 * v[0] - 28.0 * v[1] + 164.0 * v[2] - 65.0 * v[3] + 28.0 * v[4] - 4.0 * v[5]) / 99.0 - value,
                        0.5, 1.0, parameters, count);
    return count;
}

void Axis(const SPointD* q, bool x, double v[6]) noexcept {
    for (int32_t i = 0; i < 6; ++i) v[i] = x ? q[i].x : q[i].y;
}

int32_t SolveAxis(const SPointD* q, bool x, double value, double values[4], double parameters[4]) noexcept {
    double v[6];
    Axis(q, x, v);
    const int32_t count = AxisRoots(v, value, parameters);
    for (int32_t i = 0; i < count; ++i) {
        const SPointD p = SplinePoint(q, parameters[i]);
        values[i] = x ? p.y : p.x;
    }
    return count;
}

double Dot(const SPointD& a, double bx, double by) noexcept { return a.x * bx + a.y * by; }

} // namespace

SPointD SplinePoint(const SPointD* q, double t) noexcept {
    double w[6];
    Weights(t, w);
    return Combine(q, w);
}

SPointD SplineTangent(const SPointD* q, double t) noexcept {
    double w[6];
    DerivativeWeights(t, w);
    const SPointD h = Combine(q, w);
    const double length2 = h.x * h.x + h.y * h.y;
    // A derivative this short gives no usable direction, so the chord from q[2] to q[3] is used
    // instead.
    if (length2 > kEps) {
        const double length = std::sqrt(length2);
        return SPointD{h.x / length, h.y / length};
    }
    SPointD d;
    SPointD::UnitDirection(q[2].x, q[2].y, q[3].x, q[3].y, d);
    return d;
}

double SplineLengthEstimate(const SPointD* q) noexcept { return CurveWalk::Estimate(SplineCurve{q}, q[2], q[3]); }

double SplineChordLength(const SPointD* q, int32_t n) noexcept { return CurveWalk::ChordLength(SplineCurve{q}, n); }

double SplinePartialChordLength(const SPointD* q, int32_t n, double t) noexcept {
    if (n < 1) return 0.0;
    const double du = 1.0 / double(n);
    double u = 0.0, sum = 0.0;
    SPointD previous = SplinePoint(q, 0.0);
    // The n equal steps span the whole curve and the last one is cut at t: n = 4 and t = 0.6 give
    // chords ending at 0.25, 0.5 and 0.6.
    for (int32_t i = 1; i <= n; ++i) {
        u += du;
        const bool last = u >= t;
        const SPointD p = SplinePoint(q, last ? t : u);
        sum += SPointD::Distance(previous, p);
        if (last) break;
        previous = p;
    }
    return sum;
}

double SplineLength(const SPointD* q, bool precise) noexcept {
    return CurveWalk::Length(SplineCurve{q}, SplineLengthEstimate(q), precise);
}

double SplinePartialLength(const SPointD* q, double t, bool precise) noexcept {
    const int64_t n = std::max<int64_t>(CurveWalk::LengthChords(SplineLengthEstimate(q), precise), 4);
    return SplinePartialChordLength(q, int32_t(n), t);
}

int32_t SplineStepCount(const SPointD* q, double step) noexcept {
    return CurveWalk::StepCount(SplineLengthEstimate(q), step);
}

double SplinePointAtDistance(const SPointD* q, double s, double length, SPointD& point) noexcept {
    return CurveWalk::PointAtDistance(SplineCurve{q}, q[3], s, length, point);
}

int32_t SampleSpline(const SPointD* q, double step, double t0, double t1, SPointD* points) noexcept {
    return CurveWalk::Sample(SplineCurve{q}, SplineLengthEstimate(q), step, t0, t1, points);
}

// An end is taken at once only if p lies beyond it both along the chord and along the tangent
// there. The chord alone would not do, as a curve may first swing backwards and come closer to p
// further on.
double NearestPointOnSpline(const SPointD* q, const SPointD& p, SPointD& point) noexcept {
    const double cx = q[3].x - q[2].x, cy = q[3].y - q[2].y;
    const SPointD fromStart{p.x - q[2].x, p.y - q[2].y};
    const SPointD start = SplineTangent(q, 0.0);
    if (Dot(fromStart, cx, cy) <= 0.0 && Dot(fromStart, start.x, start.y) <= 0.0) {
        point = q[2];
        return 0.0;
    }
    const SPointD fromEnd{p.x - q[3].x, p.y - q[3].y};
    const SPointD end = SplineTangent(q, 1.0);
    if (Dot(fromEnd, cx, cy) >= 0.0 && Dot(fromEnd, end.x, end.y) >= 0.0) {
        point = q[3];
        return 1.0;
    }
    return CurveWalk::NearestBySampling(SplineCurve{q}, SplineLengthEstimate(q), p, point);
}

int32_t SplineSolveX(const SPointD* q, double x, double values[4], double parameters[4]) noexcept {
    return SolveAxis(q, true, x, values, parameters);
}

int32_t SplineSolveY(const SPointD* q, double y, double values[4], double parameters[4]) noexcept {
    return SolveAxis(q, false, y, values, parameters);
}

// Solves along the axis on which the ends lie further apart and takes the first root within lo to
// hi; the other coordinate of p is not compared. With no such root the nearer end decides, giving
// 0 or 1 even outside lo to hi.
double SplineParameterOf(const SPointD* q, const SPointD& p, double lo, double hi) noexcept {
    const bool alongX = std::fabs(q[3].y - q[2].y) < std::fabs(q[3].x - q[2].x);
    double v[6], parameters[4];
    Axis(q, alongX, v);
    const int32_t count = AxisRoots(v, alongX ? p.x : p.y, parameters);
    for (int32_t i = 0; i < count; ++i)
        if (lo <= parameters[i] && parameters[i] <= hi) return parameters[i];
    const double dx2 = p.x - q[2].x, dy2 = p.y - q[2].y, dx3 = p.x - q[3].x, dy3 = p.y - q[3].y;
    return dx2 * dx2 + dy2 * dy2 < dx3 * dx3 + dy3 * dy3 ? 0.0 : 1.0;
}

// Sets the derivative of each half to zero, with the common 99 cancelled; a near-zero divisor
// means no turn in that half. The ranges overlap slightly at 0.5 so that rounding does not lose a
// turn at the join, and the last test drops one found twice. Values 0, 0, 1, 1, 0, 0 give -34 /
// -68 = 0.5 in both halves, stored once.
int32_t SplineExtrema(const double values[6], double parameters[2]) noexcept {
    const double a = values[0], b = values[1], c = values[2], d = values[3], e = values[4], f = values[5];
    int32_t count = 0;
    const double first = -14.0 * a + 96.0 * b - 164.0 * c + 96.0 * d - 16.0 * e + 2.0 * f;
    if (std::fabs(first) > kEps) {
        const double t = (-5.0 * a + 34.0 * b - 34.0 * d + 6.0 * e - f) / first;
        if (kEps < t && t < 0.50000001) parameters[count++] = t;
    }
    const double second = 2.0 * a - 16.0 * b + 96.0 * c - 164.0 * d + 96.0 * e - 14.0 * f;
    if (std::fabs(second) > kEps) {
        const double t = (3.0 * a - 22.0 * b + 130.0 * c - 164.0 * d + 62.0 * e - 9.0 * f) / second;
        if (0.49999999 < t && t < kCurveInteriorUpper && (count == 0 || t > parameters[0] + kEps))
            parameters[count++] = t;
    }
    return count;
}

SRectD SplineBounds(const SPointD* q) noexcept {
    // Only the ends and the turning points count; the outer four points may lie outside the box.
    SRectD bounds = SRectD::FromPointList(q + 2, 2);
    for (const bool x : {true, false}) {
        double v[6], parameters[2];
        Axis(q, x, v);
        const int32_t count = SplineExtrema(v, parameters);
        for (int32_t i = 0; i < count; ++i) bounds.AddPoint(SplinePoint(q, parameters[i]));
    }
    return bounds;
}

// Pulls c towards a, keeping its direction, when it is at least 10 away and at least 2.5 times as
// far as b (6.25 is 2.5 squared). With a at 0, b at 10 and c at 100 on one line, c moves to 25;
// with b at 2 the floor of 10 applies.
void LimitSplineNeighbor(const SPointD& a, const SPointD& b, SPointD& c) noexcept {
    const double dx = c.x - a.x, dy = c.y - a.y;
    const double d2 = dx * dx + dy * dy;
    const double ab2 = (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
    // Written as a negation so that a NaN distance also leaves c unchanged.
    if (!(d2 >= 100.0 && d2 >= 6.25 * ab2)) return;
    const double d = std::sqrt(d2);
    const double m = std::max(10.0, 2.5 * std::sqrt(ab2));
    c = SPointD{a.x + dx * m / d, a.y + dy * m / d};
}

} // namespace Zantor
