/*
 * Holds the numeric side of the curve code: polynomial and linear solvers, Bezier evaluation,
 * splitting and measuring, and tests against polylines and polygons. Questions such as where a
 * curve reaches x, where it turns or which parameter a point has become polynomials in t for
 * SolveQuadratic or SolveCubic, whose roots are then filtered to the segment. Lengths, sampling
 * and the nearest point go through WithBezier, which wraps the curve as a function of t for the
 * CurveWalk routines. Internal helpers use a four-point form in which a quadratic keeps its end in
 * p3 and ignores p2. Tolerances are absolute, so results near them depend on the scale of the
 * input.
 */
#include "framework/document/vector/ZTCurveMath.h"

#include <cmath>
#include <limits>
#include <utility>

#include "framework/app/ZTPlaneGeometry.h"
#include "framework/document/vector/ZTCurveWalk.h"

namespace Zantor {

namespace {

constexpr double kEps = kGeometryTolerance;
constexpr double kLargest = std::numeric_limits<double>::max();

// A NaN is not near zero, as both comparisons fail.
bool IsNearZero(double v) noexcept { return -kEps <= v && v <= kEps; }

// Only ever called on non-negative values.
double CubeRoot(double v) noexcept { return std::pow(v, 0.3333333333333333); }

double SquaredDistance(const SPointD& a, const SPointD& b) noexcept {
    const double dx = b.x - a.x, dy = b.y - a.y;
    return dx * dx + dy * dy;
}

double Dot(const SPointD& a, const SPointD& b) noexcept { return a.x * b.x + a.y * b.y; }

SPointD Minus(const SPointD& a, const SPointD& b) noexcept { return SPointD{a.x - b.x, a.y - b.y}; }

// Weighting both ends, rather than adding t times the difference, returns u exactly at t = 0 and v
// exactly at t = 1 for finite points.
SPointD Lerp(const SPointD& u, const SPointD& v, double t) noexcept {
    const double s = 1.0 - t;
    return SPointD{s * u.x + t * v.x, s * u.y + t * v.y};
}

SPointD Direction(const SPointD& from, const SPointD& to) noexcept {
    SPointD d;
    SPointD::UnitDirection(from.x, from.y, to.x, to.y, d);
    return d;
}

// h/|h|, or the fallback when h is too short to have a direction.
SPointD UnitOr(const SPointD& h, const SPointD& from, const SPointD& to) noexcept {
    const double length2 = h.x * h.x + h.y * h.y;
    // Compares the squared length with the tolerance, which avoids dividing by a length close to
    // zero.
    if (length2 < kEps) return Direction(from, to);
    const double length = std::sqrt(length2);
    return SPointD{h.x / length, h.y / length};
}

// Keeps the roots in [0, 1) in the solver's order.
int32_t KeepUnitRoots(const double* roots, int32_t count, double* parameters) noexcept {
    int32_t kept = 0;
    // A root at exactly 1 is dropped, and so is a NaN. Callers that need the segment's end must
    // handle it themselves, as ParameterOf does.
    for (int32_t i = 0; i < count; ++i)
        if (roots[i] >= 0.0 && roots[i] < 1.0) parameters[kept++] = roots[i];
    return kept;
}

// Roots of the quadratic segment's coordinate a (values a0, a1, a2) reaching v, in [0, 1).
int32_t QuadraticAxisRoots(double a0, double a1, double a2, double v, double parameters[2]) noexcept {
    double roots[2];
    // Coefficients of the Bernstein form multiplied out, minus v. For 0, 5, 10 and v = 5 they are
    // 0, 10, -5, which the solver treats as linear and answers with 0.5.
    const int32_t n = SolveQuadratic(a0 - 2.0 * a1 + a2, 2.0 * a1 - 2.0 * a0, a0 - v, roots);
    return KeepUnitRoots(roots, n, parameters);
}

// The cubic counterpart of QuadraticAxisRoots. Up to three parameters come back, in the order
// SolveCubic finds them and not sorted.
int32_t CubicAxisRoots(double a0, double a1, double a2, double a3, double v, double parameters[3]) noexcept {
    double roots[3];
    const int32_t n = SolveCubic(a3 + 3.0 * a1 - a0 - 3.0 * a2, 3.0 * a2 + 3.0 * a0 - 6.0 * a1, 3.0 * a1 - 3.0 * a0,
                                 a0 - v, roots);
    return KeepUnitRoots(roots, n, parameters);
}

// The parameter-of rule: solve on the axis the chord runs along, else the nearer end.
template <class SolveAxis>
double ParameterOf(const SPointD& start, const SPointD& end, const SPointD& q, const SolveAxis& solve) noexcept {
    double parameters[3];
    // The axis with the larger extent separates the points of the curve better; on a tie y is
    // used.
    const bool alongX = std::fabs(end.y - start.y) < std::fabs(end.x - start.x);
    // With several roots the first one wins. On a piece monotone along this axis there is normally
    // just one.
    if (solve(alongX, parameters) > 0) return parameters[0];
    // Also answers for the end of the curve: its root 1 was dropped, but its distance to the end
    // is 0, so 1.0 is returned.
    return SquaredDistance(q, start) < SquaredDistance(q, end) ? 0.0 : 1.0;
}

// The Bernstein forms, inlined into the walks: they take most of a walk's time.
[[gnu::always_inline]] inline SPointD QuadraticAt(const SPointD& p0, const SPointD& p1, const SPointD& p2, double t) noexcept {
    // The weights sum to 1, so the point is a weighted mean of the control points.
    const double s = 1.0 - t;
    const double w0 = s * s, w1 = 2.0 * t * s, w2 = t * t;
    return SPointD{w0 * p0.x + w1 * p1.x + w2 * p2.x, w0 * p0.y + w1 * p1.y + w2 * p2.y};
}

[[gnu::always_inline]] inline SPointD CubicAt(const SPointD& p0, const SPointD& p1, const SPointD& p2, const SPointD& p3,
                                              double t) noexcept {
    const double s = 1.0 - t;
    const double w0 = s * s * s, w1 = 3.0 * t * s * s, w2 = 3.0 * t * t * s, w3 = t * t * t;
    return SPointD{w0 * p0.x + w1 * p1.x + w2 * p2.x + w3 * p3.x, w0 * p0.y + w1 * p1.y + w2 * p2.y + w3 * p3.y};
}

// The four-point form as a callable of t; the degree is fixed once, outside the walks' loops.
template <class Body>
auto WithBezier(const SPointD& p0, const SPointD& p1, const SPointD& p2, const SPointD& p3, bool cubic,
                const Body& body) {
    // Copies: the walks store into caller buffers that the compiler must otherwise assume alias the points.
    const SPointD a = p0, b = p1, c = p2, d = p3;
    // The body is instantiated for either degree, so the choice is made once per walk and not once
    // per point.
    if (cubic) return body([a, b, c, d](double t) { return CubicAt(a, b, c, d, t); });
    return body([a, b, d](double t) { return QuadraticAt(a, b, d, t); });
}

double Length(const SPointD& p0, const SPointD& p1, const SPointD& p2, const SPointD& p3, bool cubic,
              bool precise) noexcept {
    // The walk takes this rough length as an input, so it is computed first.
    const double e = BezierLengthEstimate(p0, p1, p2, p3, cubic);
    return WithBezier(p0, p1, p2, p3, cubic, [&](const auto& at) { return CurveWalk::Length(at, e, precise); });
}

double PointAtDistance(const SPointD& p0, const SPointD& p1, const SPointD& p2, const SPointD& p3, bool cubic, double s,
                       double length, SPointD& point) noexcept {
    return WithBezier(p0, p1, p2, p3, cubic,
                      [&](const auto& at) { return CurveWalk::PointAtDistance(at, p3, s, length, point); });
}

int32_t Sample(const SPointD& p0, const SPointD& p1, const SPointD& p2, const SPointD& p3, bool cubic, double step,
               double t0, double t1, SPointD* points) noexcept {
    const double e = BezierLengthEstimate(p0, p1, p2, p3, cubic);
    return WithBezier(p0, p1, p2, p3, cubic,
                      [&](const auto& at) { return CurveWalk::Sample(at, e, step, t0, t1, points); });
}

// An end is the nearest point when the query lies behind it with respect to every other control point.
bool IsBehind(const SPointD& q, const SPointD& corner, const SPointD* others, int32_t count) noexcept {
    const SPointD v = Minus(q, corner);
    // A projection of zero or less for all other control points holds for their whole hull, and so
    // for the curve. Moving from the corner to a curve point can then only add to the distance
    // from q.
    for (int32_t i = 0; i < count; ++i)
        if (Dot(v, Minus(others[i], corner)) > 0.0) return false;
    return true;
}

double NearestPoint(const SPointD& p0, const SPointD& p1, const SPointD& p2, const SPointD& p3, bool cubic,
                    const SPointD& q, SPointD& point) noexcept {
    // Laid out so that the first two entries suffice for a quadratic: p1 and p3 seen from the
    // start, p0 and p1 seen from the end.
    const SPointD fromStart[3] = {p1, cubic ? p2 : p3, p3};
    const SPointD fromEnd[3] = {p0, p1, p2};
    const int32_t others = cubic ? 3 : 2;
    if (IsBehind(q, p0, fromStart, others)) {
        point = p0;
        return 0.0;
    }
    if (IsBehind(q, p3, fromEnd, others)) {
        point = p3;
        return 1.0;
    }
    // Neither end could be settled from the control points alone, so the curve has to be walked.
    const double e = BezierLengthEstimate(p0, p1, p2, p3, cubic);
    return WithBezier(p0, p1, p2, p3, cubic,
                      [&](const auto& at) { return CurveWalk::NearestBySampling(at, e, q, point); });
}

// The first vertex with the least squared distance.
int32_t NearestVertex(const SPointD* vertices, int32_t count, const SPointD& q) noexcept {
    // Needs at least one vertex, since vertex 0 is read unconditionally.
    int32_t k = 0;
    double best = SquaredDistance(q, vertices[0]);
    for (int32_t i = 1; i < count; ++i) {
        const double d = SquaredDistance(q, vertices[i]);
        if (d < best) {
            best = d;
            k = i;
        }
    }
    return k;
}

} // namespace

// Returns the number of real roots. With a > 0 the smaller comes first, with a < 0 the larger: 1,
// -3, 2 gives 1 and 2, while -1, 3, -2 gives 2 and 1.
int32_t SolveQuadratic(double a, double b, double c, double roots[2]) noexcept {
    if (IsNearZero(a)) {
        // A constant has no root to report, even when c is zero and every value would do.
        if (IsNearZero(b)) return 0;
        roots[0] = -c / b;
        return 1;
    }
    const double d = b * b - 4.0 * a * c;
    // Between -kEps and kEps the discriminant counts as zero, so a curve that just touches a value
    // is not lost to rounding.
    if (d < -kEps) return 0;
    if (d > kEps) {
        const double root = std::sqrt(d);
        roots[0] = (-0.5 / a) * (b + root);
        roots[1] = (-0.5 / a) * (b - root);
        return 2;
    }
    // A double root is reported twice, with a count of 2.
    roots[0] = roots[1] = -b / (2.0 * a);
    return 2;
}

// Finds one real root in closed form, divides it out and leaves the rest to SolveQuadratic. The
// roots are not sorted: 1, -6, 11, -6 has q = 0 and v = 2, the remaining quadratic is 1, -4, 3,
// and the result is 2, 1, 3.
int32_t SolveCubic(double a, double b, double c, double d, double roots[3]) noexcept {
    if (IsNearZero(a)) return SolveQuadratic(b, c, d, roots);
    const double a2 = a * a;
    // Substituting t = y - b / (3a) removes the square term and leaves y^3 + 3py + 2q = 0.
    const double p = (c / a - b * b / (3.0 * a2)) / 3.0;
    const double q = (2.0 * b * b * b / (27.0 * a2 * a) + (d / a - b * c / (3.0 * a2))) / 2.0;
    double v;
    // With q = 0, y = 0 is a root, and just the shift remains.
    if (IsNearZero(q)) {
        v = -b / (3.0 * a);
    } else {
        // Solved for |q|, which makes the root y negative; for a negative q the sign is turned
        // back at the end, as y and q change sign together.
        const bool negative = q < 0.0;
        const double r = std::fabs(q);
        // The sign of w tells the cases apart: above zero there is one real root, below zero there
        // are three, at zero some coincide.
        const double w = p * p * p + r * r;
        double root;
        if (w > kEps) {
            const double s = std::sqrt(w);
            // The split by the sign of p keeps the arguments of CubeRoot non-negative: s exceeds r
            // when p is positive and is below r when p is negative.
            if (p > kEps)
                root = CubeRoot(s - r) - CubeRoot(s + r);
            else if (p < -kEps)
                root = -CubeRoot(s + r) - CubeRoot(r - s);
            else
                root = -CubeRoot(2.0 * r);
        } else if (w < -kEps) {
            // Three real roots: the trigonometric form avoids complex cube roots. w < 0 implies p
            // < 0, so the square root of -p exists.
            const double phi = std::atan(std::sqrt(-w) / r);
            root = -2.0 * std::sqrt(-p) * std::cos(phi / 3.0);
        } else {
            root = -2.0 * CubeRoot(r);
        }
        v = (negative ? -root : root) - b / (3.0 * a);
    }
    // Synthetic division by (t - v): the quotient has the coefficients a, b + va and c + v(b +
    // va).
    const double linear = b + v * a;
    roots[0] = v;
    return 1 + SolveQuadratic(a, linear, c + v * linear, roots + 1);
}

// Appends to what roots already holds and advances count, so several equations can feed one list.
// The array must have room for up to two more entries.
void CollectRootsInRange(double a, double b, double c, double lo, double hi, double* roots, int32_t& count) noexcept {
    double found[2];
    const int32_t n = SolveQuadratic(a, b, c, found);
    for (int32_t i = 0; i < n; ++i) {
        const double t = found[i];
        // Written as a negated test so that a NaN root is dropped too.
        if (!(lo <= t && t < hi)) continue;
        bool held = false;
        // Compared with a tolerance, which drops the second copy of a double root and a root
        // already found by an earlier call.
        for (int32_t j = 0; j < count && !held; ++j) held = roots[j] >= t - kEps && roots[j] <= t + kEps;
        if (!held) roots[count++] = t;
    }
}

// Gaussian elimination with full pivoting on n rows of n + 1 values, the right-hand side last. The
// matrix is overwritten, even on failure, whereas solution is written just on success.
bool SolveLinearSystem(double* matrix, int32_t n, double* solution) noexcept {
    if (n < 1 || n > kLinearSystemMaxUnknowns) return false;
    const int32_t columns = n + 1;
    auto at = [&](int32_t row, int32_t column) -> double& { return matrix[row * columns + column]; };
    // order[k] is the unknown that column k currently stands for.
    int32_t order[kLinearSystemMaxUnknowns];
    for (int32_t i = 0; i < n; ++i) order[i] = i;
    for (int32_t k = 0; k < n; ++k) {
        int32_t pivotRow = k, pivotColumn = k;
        // Taking the largest remaining value as pivot keeps the factors f at most 1 in size, which
        // limits the growth of rounding errors.
        double best = std::fabs(at(k, k));
        for (int32_t i = k; i < n; ++i)
            for (int32_t j = k; j < n; ++j)
                if (std::fabs(at(i, j)) > best) {
                    best = std::fabs(at(i, j));
                    pivotRow = i;
                    pivotColumn = j;
                }
        if (pivotRow != k)
            for (int32_t j = 0; j < columns; ++j) std::swap(at(k, j), at(pivotRow, j));
        if (pivotColumn != k) {
            // Swapped in all rows, finished ones included, because the back substitution reads
            // them. The right-hand side belongs to no unknown and stays.
            for (int32_t i = 0; i < n; ++i) std::swap(at(i, k), at(i, pivotColumn));
            std::swap(order[k], order[pivotColumn]);
        }
        const double pivot = at(k, k);
        // Even the largest remaining value is near zero, so the system has no unique solution
        // within the tolerance.
        if (IsNearZero(pivot)) return false;
        for (int32_t i = k + 1; i < n; ++i) {
            const double f = at(i, k) / pivot;
            // Column k below the pivot is not cleared, since nothing reads it again.
            for (int32_t j = k + 1; j <= n; ++j) at(i, j) -= f * at(k, j);
        }
    }
    double x[kLinearSystemMaxUnknowns];
    for (int32_t i = n - 1; i >= 0; --i) {
        double value = at(i, n);
        for (int32_t j = i + 1; j < n; ++j) value -= at(i, j) * x[j];
        x[i] = value / at(i, i);
    }
    // Undoes the column swaps. After one swap of columns 0 and 1, order is 1, 0, so x[0] goes to
    // solution[1].
    for (int32_t i = 0; i < n; ++i) solution[order[i]] = x[i];
    return true;
}

SPointD QuadraticBezierPoint(const SPointD& p0, const SPointD& p1, const SPointD& p2, double t) noexcept {
    return QuadraticAt(p0, p1, p2, t);
}

SPointD CubicBezierPoint(const SPointD& p0, const SPointD& p1, const SPointD& p2, const SPointD& p3, double t) noexcept {
    return CubicAt(p0, p1, p2, p3, t);
}

// For a quadratic p2 is ignored and the end is taken from p3.
SPointD BezierPoint(const SPointD& p0, const SPointD& p1, const SPointD& p2, const SPointD& p3, bool cubic,
                    double t) noexcept {
    return cubic ? CubicBezierPoint(p0, p1, p2, p3, t) : QuadraticBezierPoint(p0, p1, p3, t);
}

SPointD QuadraticBezierTangent(const SPointD& p0, const SPointD& p1, const SPointD& p2, double t) noexcept {
    // With the control point on an end the curve is a straight line, and the derivative vanishes
    // at that end, so the chord gives the direction.
    if (SPointD::IsNear(p1, p0) || SPointD::IsNear(p1, p2)) return Direction(p0, p2);
    // Half the derivative's weights; the factor is dropped because the result is normalised.
    const double w0 = t - 1.0, w1 = 1.0 - 2.0 * t;
    const SPointD h{w0 * p0.x + w1 * p1.x + t * p2.x, w0 * p0.y + w1 * p1.y + t * p2.y};
    return UnitOr(h, p0, p1);
}

SPointD CubicBezierTangent(const SPointD& p0, const SPointD& p1, const SPointD& p2, const SPointD& p3,
                           double t) noexcept {
    // The derivative is zero at an end whose control point coincides with it. The curve then
    // leaves towards p2, or at the other end arrives from p1, which a quadratic without the
    // coinciding point yields.
    if (t < kEps && SPointD::IsNear(p1, p0)) return QuadraticBezierTangent(p0, p2, p3, 0.0);
    if (t > kCurveInteriorUpper && SPointD::IsNear(p2, p3)) return QuadraticBezierTangent(p0, p1, p3, 1.0);
    const double s = 1.0 - t;
    // The weights of a third of the derivative, collected per control point; they sum to zero.
    const double w0 = -s * s, w1 = 1.0 - 4.0 * t + 3.0 * t * t, w2 = 2.0 * t - 3.0 * t * t, w3 = t * t;
    const SPointD h{w0 * p0.x + w1 * p1.x + w2 * p2.x + w3 * p3.x, w0 * p0.y + w1 * p1.y + w2 * p2.y + w3 * p3.y};
    return UnitOr(h, p0, p3);
}

// De Casteljau's construction: p0, a, m is the part before t and m, b, p2 the part after it. The
// outputs must not refer to the input points, which are still read after a is written.
void SplitQuadraticBezier(const SPointD& p0, const SPointD& p1, const SPointD& p2, double t, SPointD& a, SPointD& m,
                          SPointD& b) noexcept {
    a = Lerp(p0, p1, t);
    b = Lerp(p1, p2, t);
    m = Lerp(a, b, t);
}

// The parts are p0, a, d, m and m, e, c, p3. Both use the same m, so they join exactly.
void SplitCubicBezier(const SPointD& p0, const SPointD& p1, const SPointD& p2, const SPointD& p3, double t, SPointD& a,
                      SPointD& d, SPointD& m, SPointD& e, SPointD& c) noexcept {
    a = Lerp(p0, p1, t);
    const SPointD b = Lerp(p1, p2, t);
    c = Lerp(p2, p3, t);
    d = Lerp(a, b, t);
    e = Lerp(b, c, t);
    m = Lerp(d, e, t);
}

// Together with p0 and p2 the results describe the same curve as a cubic. For 0, 3, 6 the inner
// points are 2 and 4.
void ElevateQuadraticBezier(const SPointD& p0, const SPointD& p1, const SPointD& p2, SPointD& c1, SPointD& c2) noexcept {
    c1 = SPointD{(p0.x + 2.0 * p1.x) / 3.0, (p0.y + 2.0 * p1.y) / 3.0};
    c2 = SPointD{(2.0 * p1.x + p2.x) / 3.0, (2.0 * p1.y + p2.y) / 3.0};
}

// Returns how many times the curve reaches x, with the y values and parameters in matching slots.
// The end at t = 1 is not reported, and a point where x just turns can appear twice.
int32_t QuadraticBezierSolveX(const SPointD& p0, const SPointD& p1, const SPointD& p2, double x, double values[2],
                              double parameters[2]) noexcept {
    const int32_t n = QuadraticAxisRoots(p0.x, p1.x, p2.x, x, parameters);
    for (int32_t i = 0; i < n; ++i) values[i] = QuadraticBezierPoint(p0, p1, p2, parameters[i]).y;
    return n;
}

int32_t QuadraticBezierSolveY(const SPointD& p0, const SPointD& p1, const SPointD& p2, double y, double values[2],
                              double parameters[2]) noexcept {
    const int32_t n = QuadraticAxisRoots(p0.y, p1.y, p2.y, y, parameters);
    for (int32_t i = 0; i < n; ++i) values[i] = QuadraticBezierPoint(p0, p1, p2, parameters[i]).x;
    return n;
}

// Same contract as the quadratic version, with room needed for three results.
int32_t CubicBezierSolveX(const SPointD& p0, const SPointD& p1, const SPointD& p2, const SPointD& p3, double x,
                          double values[3], double parameters[3]) noexcept {
    const int32_t n = CubicAxisRoots(p0.x, p1.x, p2.x, p3.x, x, parameters);
    for (int32_t i = 0; i < n; ++i) values[i] = CubicBezierPoint(p0, p1, p2, p3, parameters[i]).y;
    return n;
}

int32_t CubicBezierSolveY(const SPointD& p0, const SPointD& p1, const SPointD& p2, const SPointD& p3, double y,
                          double values[3], double parameters[3]) noexcept {
    const int32_t n = CubicAxisRoots(p0.y, p1.y, p2.y, p3.y, y, parameters);
    for (int32_t i = 0; i < n; ++i) values[i] = CubicBezierPoint(p0, p1, p2, p3, parameters[i]).x;
    return n;
}

double QuadraticBezierParameterOf(const SPointD& p0, const SPointD& p1, const SPointD& p2, const SPointD& q) noexcept {
    return ParameterOf(p0, p2, q, [&](bool alongX, double* parameters) {
        return alongX ? QuadraticAxisRoots(p0.x, p1.x, p2.x, q.x, parameters)
                      : QuadraticAxisRoots(p0.y, p1.y, p2.y, q.y, parameters);
    });
}

double CubicBezierParameterOf(const SPointD& p0, const SPointD& p1, const SPointD& p2, const SPointD& p3,
                              const SPointD& q) noexcept {
    return ParameterOf(p0, p3, q, [&](bool alongX, double* parameters) {
        return alongX ? CubicAxisRoots(p0.x, p1.x, p2.x, p3.x, q.x, parameters)
                      : CubicAxisRoots(p0.y, p1.y, p2.y, p3.y, q.y, parameters);
    });
}

// The turning point of one coordinate, where the derivative is zero: 0, 10, 0 gives -10 / -20 =
// 0.5. Turning points at or next to an end do not count, since a cut there would separate nothing.
bool QuadraticBezierExtremum(double a, double b, double c, double& t) noexcept {
    const double den = a - 2.0 * b + c;
    // The coordinate is linear in t and does not turn inside the segment.
    if (IsNearZero(den)) return false;
    t = (a - b) / den;
    return kEps < t && t < kCurveInteriorUpper;
}

// Roots of a third of the derivative. They come in the solver's order, and a double root is kept
// twice, so callers that need them increasing have to sort.
int32_t CubicBezierExtrema(double a, double b, double c, double d, double parameters[2]) noexcept {
    double roots[2];
    const int32_t n = SolveQuadratic(3.0 * b - a - 3.0 * c + d, 2.0 * a - 4.0 * b + 2.0 * c, b - a, roots);
    int32_t kept = 0;
    for (int32_t i = 0; i < n; ++i)
        if (kEps < roots[i] && roots[i] < kCurveInteriorUpper) parameters[kept++] = roots[i];
    return kept;
}

double BezierLengthEstimate(const SPointD& p0, const SPointD& p1, const SPointD& p2, const SPointD& p3,
                            bool cubic) noexcept {
    return WithBezier(p0, p1, p2, p3, cubic, [&](const auto& at) { return CurveWalk::Estimate(at, p0, p3); });
}

double BezierChordLength(const SPointD& p0, const SPointD& p1, const SPointD& p2, const SPointD& p3, bool cubic,
                         int32_t n) noexcept {
    return WithBezier(p0, p1, p2, p3, cubic, [&](const auto& at) { return CurveWalk::ChordLength(at, n); });
}

// Like the other quadratic entry points, repeats p1 in the unread third slot of the four-point
// form.
double QuadraticBezierLength(const SPointD& p0, const SPointD& p1, const SPointD& p2, bool precise) noexcept {
    return Length(p0, p1, p1, p2, false, precise);
}

double CubicBezierLength(const SPointD& p0, const SPointD& p1, const SPointD& p2, const SPointD& p3,
                         bool precise) noexcept {
    return Length(p0, p1, p2, p3, true, precise);
}

int32_t QuadraticBezierStepCount(const SPointD& p0, const SPointD& p1, const SPointD& p2, double step) noexcept {
    return CurveWalk::StepCount(BezierLengthEstimate(p0, p1, p1, p2, false), step);
}

int32_t CubicBezierStepCount(const SPointD& p0, const SPointD& p1, const SPointD& p2, const SPointD& p3,
                             double step) noexcept {
    return CurveWalk::StepCount(BezierLengthEstimate(p0, p1, p2, p3, true), step);
}

double QuadraticBezierPointAtDistance(const SPointD& p0, const SPointD& p1, const SPointD& p2, double s,
                                      double length, SPointD& point) noexcept {
    return PointAtDistance(p0, p1, p1, p2, false, s, length, point);
}

double CubicBezierPointAtDistance(const SPointD& p0, const SPointD& p1, const SPointD& p2, const SPointD& p3,
                                  double s, double length, SPointD& point) noexcept {
    return PointAtDistance(p0, p1, p2, p3, true, s, length, point);
}

int32_t QuadraticBezierSample(const SPointD& p0, const SPointD& p1, const SPointD& p2, double step, double t0,
                              double t1, SPointD* points) noexcept {
    return Sample(p0, p1, p1, p2, false, step, t0, t1, points);
}

int32_t CubicBezierSample(const SPointD& p0, const SPointD& p1, const SPointD& p2, const SPointD& p3, double step,
                          double t0, double t1, SPointD* points) noexcept {
    return Sample(p0, p1, p2, p3, true, step, t0, t1, points);
}

double NearestPointOnQuadraticBezier(const SPointD& p0, const SPointD& p1, const SPointD& p2, const SPointD& q,
                                     SPointD& point) noexcept {
    return NearestPoint(p0, p1, p1, p2, false, q, point);
}

double NearestPointOnCubicBezier(const SPointD& p0, const SPointD& p1, const SPointD& p2, const SPointD& p3,
                                 const SPointD& q, SPointD& point) noexcept {
    return NearestPoint(p0, p1, p2, p3, true, q, point);
}

// Returns the position along the polyline as 0..1, where every span takes an equal share whatever
// its length. With five vertices, halfway along the span after vertex 2 is 2.5 / 4 = 0.625.
double NearestPointOnPolyline(const SPointD* vertices, int32_t count, const SPointD& q, SPointD& point) noexcept {
    if (count <= 0) {
        point = SPointD{0.0, 0.0};
        return 0.0;
    }
    const int32_t k = NearestVertex(vertices, count, q);
    // The result for a single vertex: neither branch below runs, so spans = 0 is never divided by.
    point = vertices[0];
    double position = 0.0;
    // At the last vertex there is no span after it, and this lets the span before it win.
    double best = kLargest;
    const double spans = double(count - 1);
    if (k < count - 1) {
        SPointD projected;
        const double s = ProjectOntoSegment(vertices[k], vertices[k + 1], q, projected);
        point = projected;
        position = (double(k) + s) / spans;
        best = SquaredDistance(q, projected);
    }
    if (k > 0) {
        SPointD projected;
        const double s = ProjectOntoSegment(vertices[k - 1], vertices[k], q, projected);
        // On a tie the span after the vertex stays. Where both projections are the vertex itself,
        // both positions are the same anyway.
        if (SquaredDistance(q, projected) < best) {
            point = projected;
            position = (double(k - 1) + s) / spans;
        }
    }
    return position > 1.0 ? 1.0 : position;
}

// Compares the spans on either side of the nearest vertex. With fewer than two vertices there is
// no span and the largest double is returned.
double DistanceToPolyline(const SPointD* vertices, int32_t count, const SPointD& q) noexcept {
    if (count <= 0) return kLargest;
    const int32_t k = NearestVertex(vertices, count, q);
    auto toSegment = [&](const SPointD& a, const SPointD& b) { return DistanceToSegment(a.x, a.y, b.x, b.y, q.x, q.y); };
    const double d = k < count - 1 ? toSegment(vertices[k], vertices[k + 1]) : kLargest;
    if (k == 0) return d;
    const double before = toSegment(vertices[k - 1], vertices[k]);
    return before < d ? before : d;
}

// Looks at the edges that cross the vertical line through q and adds 1 or -1 by the side q lies
// on. For a square 0..10, the point (5, 5) gets 1 + 1 = 2, and (5, 20) gets 1 - 1 = 0.
bool IsPointInPolygon(const SPointD& q, const SPointD* vertices, int32_t count) noexcept {
    if (count < 3) return false;
    int32_t sum = 0;
    for (int32_t i = 0; i < count; ++i) {
        const SPointD& a = vertices[i == 0 ? count - 1 : i - 1];
        const SPointD& b = vertices[i];
        // Counting a vertex on the line as left of it makes two edges meeting there agree, so a
        // crossing is not counted twice.
        if ((a.x > q.x) == (b.x > q.x)) continue;
        sum += (q.x - a.x) * (b.y - a.y) < (b.x - a.x) * (q.y - a.y) ? 1 : -1;
    }
    // The sign depends on the direction of the outline. An area wound round twice adds up to 4 and
    // is not inside.
    return sum == 2 || sum == -2;
}

// The height at x of a smooth graph whose inner points act as control points of quadratic segments
// joined at midpoints; just the first and last points lie on it for certain. The x values must not
// decrease.
double EvaluateGraphCurve(int32_t count, const SPointD* points, double x) noexcept {
    if (count < 2 || x != x) return 0.0;
    // Out of order, or a NaN x, leaves no segment to choose.
    for (int32_t i = 1; i < count; ++i)
        if (!(points[i].x >= points[i - 1].x)) return 0.0;
    const SPointD* v = points;
    if (count == 2) return InterpolateY(v[0].x, v[0].y, v[1].x, v[1].y, x);
    // Ending segments halfway between control points gives neighbours a common tangent there, so
    // the graph has no corner.
    auto mid = [&](int32_t i) { return SPointD{(v[i].x + v[i + 1].x) / 2.0, (v[i].y + v[i + 1].y) / 2.0}; };
    SPointD s, c, e;
    if (count == 3) {
        s = v[0], c = v[1], e = v[2];
    } else if (x < v[1].x) {
        s = v[0], c = v[1], e = mid(1);
    } else if (x >= v[count - 2].x) {
        s = mid(count - 3), c = v[count - 2], e = v[count - 1];
    } else {
        // Finds i with v[i].x <= x < v[i + 1].x. For x values 0, 10, 20, 30 and x = 12, i is 1 and
        // the midpoint 15, so the segment runs from v[0] with control v[1] to 15; x = 17 takes the
        // one from 15 with control v[2] to v[3].
        int32_t i = 1;
        while (i < count - 3 && !(x < v[i + 1].x)) ++i;
        const SPointD m = mid(i);
        if (x < m.x) {
            s = i > 1 ? mid(i - 1) : v[0], c = v[i], e = m;
        } else {
            s = m, c = v[i + 1], e = i < count - 3 ? mid(i + 1) : v[count - 1];
        }
    }
    double values[2], parameters[2];
    // The control points do not decrease in x, so the first root is enough. At the last point or
    // outside the range there is no root in [0, 1), and the straight line from s to e answers.
    if (QuadraticBezierSolveX(s, c, e, x, values, parameters) > 0) return values[0];
    return InterpolateY(s.x, s.y, e.x, e.y, x);
}

} // namespace Zantor
