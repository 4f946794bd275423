#pragma once
// Plane curve mathematics on doubles: polynomial roots, quadratic and cubic Bezier segments, polylines,
// polygons and graph curves. Every function is pure and allocates nothing.
//
// Operations that serve both Bezier degrees take the four-point form: a quadratic (P0, P1, P2) is passed
// as (P0, P1, P1, P2) with the cubic flag false, its third point then being ignored.
#include <cstdint>

#include "framework/foundation/SRect.h"

namespace Zantor {

// The open upper bound of interior parameters; a constant of its own, not 1 - 1e-8.
constexpr double kCurveInteriorUpper = 0.99999999;
// Walks and samplings take at most this many steps, so sample buffers hold 256 points.
constexpr int32_t kCurveMaxSteps = 255;
constexpr int32_t kCurveSampleCapacity = kCurveMaxSteps + 1;

// Roots of a*t^2 + b*t + c. A double root is stored twice (count 2). The roots are not sorted: the first
// is the smaller when a > 0 and the larger when a < 0.
int32_t SolveQuadratic(double a, double b, double c, double roots[2]) noexcept;
// Roots of a*t^3 + b*t^2 + c*t + d: one real root first, then those of the deflated quadratic.
int32_t SolveCubic(double a, double b, double c, double d, double roots[3]) noexcept;
// Appends the quadratic's roots in [lo, hi) that lie farther than 1e-8 from every root held already;
// roots needs room for count + 2.
void CollectRootsInRange(double a, double b, double c, double lo, double hi, double* roots, int32_t& count) noexcept;
// Gaussian elimination with complete pivoting on n rows of n + 1 columns (the matrix is working storage).
// False when singular, and for n outside 1..128.
bool SolveLinearSystem(double* matrix, int32_t n, double* solution) noexcept;
constexpr int32_t kLinearSystemMaxUnknowns = 128;

SPointD QuadraticBezierPoint(const SPointD& p0, const SPointD& p1, const SPointD& p2, double t) noexcept;
SPointD CubicBezierPoint(const SPointD& p0, const SPointD& p1, const SPointD& p2, const SPointD& p3, double t) noexcept;
SPointD BezierPoint(const SPointD& p0, const SPointD& p1, const SPointD& p2, const SPointD& p3, bool cubic,
                    double t) noexcept;
// Unit vectors, or (0, 0) where no direction exists.
SPointD QuadraticBezierTangent(const SPointD& p0, const SPointD& p1, const SPointD& p2, double t) noexcept;
SPointD CubicBezierTangent(const SPointD& p0, const SPointD& p1, const SPointD& p2, const SPointD& p3,
                           double t) noexcept;
// Halves (P0, A, M) and (M, B, P2).
void SplitQuadraticBezier(const SPointD& p0, const SPointD& p1, const SPointD& p2, double t, SPointD& a, SPointD& m,
                          SPointD& b) noexcept;
// Halves (P0, A, D, M) and (M, E, C, P3).
void SplitCubicBezier(const SPointD& p0, const SPointD& p1, const SPointD& p2, const SPointD& p3, double t, SPointD& a,
                      SPointD& d, SPointD& m, SPointD& e, SPointD& c) noexcept;
// The inner points of the cubic equal to the quadratic.
void ElevateQuadraticBezier(const SPointD& p0, const SPointD& p1, const SPointD& p2, SPointD& c1, SPointD& c2) noexcept;

// Parameters in [0, 1) where the segment reaches x (SolveY: y), with the other coordinate there; t = 1 is
// never reported.
int32_t QuadraticBezierSolveX(const SPointD& p0, const SPointD& p1, const SPointD& p2, double x, double values[2],
                              double parameters[2]) noexcept;
int32_t QuadraticBezierSolveY(const SPointD& p0, const SPointD& p1, const SPointD& p2, double y, double values[2],
                              double parameters[2]) noexcept;
int32_t CubicBezierSolveX(const SPointD& p0, const SPointD& p1, const SPointD& p2, const SPointD& p3, double x,
                          double values[3], double parameters[3]) noexcept;
int32_t CubicBezierSolveY(const SPointD& p0, const SPointD& p1, const SPointD& p2, const SPointD& p3, double y,
                          double values[3], double parameters[3]) noexcept;
// The parameter of a point on or near the segment, solved on the axis the chord runs along; without a
// root, the nearer end.
double QuadraticBezierParameterOf(const SPointD& p0, const SPointD& p1, const SPointD& p2, const SPointD& q) noexcept;
double CubicBezierParameterOf(const SPointD& p0, const SPointD& p1, const SPointD& p2, const SPointD& p3,
                              const SPointD& q) noexcept;
// On one axis's values: the parameter is stored whenever the curve has a turning point; true only when it
// is interior.
bool QuadraticBezierExtremum(double a, double b, double c, double& t) noexcept;
int32_t CubicBezierExtrema(double a, double b, double c, double d, double parameters[2]) noexcept;

double BezierLengthEstimate(const SPointD& p0, const SPointD& p1, const SPointD& p2, const SPointD& p3,
                            bool cubic) noexcept;
double BezierChordLength(const SPointD& p0, const SPointD& p1, const SPointD& p2, const SPointD& p3, bool cubic,
                         int32_t n) noexcept;
// Chords of about 4 units (at most 255), or with precise about 0.5 unit.
double QuadraticBezierLength(const SPointD& p0, const SPointD& p1, const SPointD& p2, bool precise) noexcept;
double CubicBezierLength(const SPointD& p0, const SPointD& p1, const SPointD& p2, const SPointD& p3,
                         bool precise) noexcept;
int32_t QuadraticBezierStepCount(const SPointD& p0, const SPointD& p1, const SPointD& p2, double step) noexcept;
int32_t CubicBezierStepCount(const SPointD& p0, const SPointD& p1, const SPointD& p2, const SPointD& p3,
                             double step) noexcept;
// Walks to arc length s of a segment whose length the caller knows; beyond it, the end point and 1.
double QuadraticBezierPointAtDistance(const SPointD& p0, const SPointD& p1, const SPointD& p2, double s,
                                      double length, SPointD& point) noexcept;
double CubicBezierPointAtDistance(const SPointD& p0, const SPointD& p1, const SPointD& p2, const SPointD& p3,
                                  double s, double length, SPointD& point) noexcept;
// Points from t0 to t1 about step apart; points needs kCurveSampleCapacity. Answers the count written.
int32_t QuadraticBezierSample(const SPointD& p0, const SPointD& p1, const SPointD& p2, double step, double t0,
                              double t1, SPointD* points) noexcept;
int32_t CubicBezierSample(const SPointD& p0, const SPointD& p1, const SPointD& p2, const SPointD& p3, double step,
                          double t0, double t1, SPointD* points) noexcept;
double NearestPointOnQuadraticBezier(const SPointD& p0, const SPointD& p1, const SPointD& p2, const SPointD& q,
                                     SPointD& point) noexcept;
double NearestPointOnCubicBezier(const SPointD& p0, const SPointD& p1, const SPointD& p2, const SPointD& p3,
                                 const SPointD& q, SPointD& point) noexcept;

// Position in [0, 1] along the polyline, by vertex index (not by length). No vertices give (0, 0) and 0.
double NearestPointOnPolyline(const SPointD* vertices, int32_t count, const SPointD& q, SPointD& point) noexcept;
// 1.7976931348623157e308 for fewer than two vertices.
double DistanceToPolyline(const SPointD* vertices, int32_t count, const SPointD& q) noexcept;
// Inside when the signed count of edges crossing the vertical through q is 2 or -2: a region the outline
// covers twice is outside.
bool IsPointInPolygon(const SPointD& q, const SPointD* vertices, int32_t count) noexcept;
// y at x of the clamped quadratic B-spline over control points in increasing x. Fewer than two points,
// points out of order and a NaN x (asked for or among the points) answer 0.
double EvaluateGraphCurve(int32_t count, const SPointD* points, double x) noexcept;

} // namespace Zantor
