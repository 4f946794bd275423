/*
 * Carries planes through matrices and finds the parameters of the point on a segment, triangle or
 * quad nearest to a given point. The shapes build on each other: a quad asks four corner
 * triangles, a triangle projects onto its plane and falls back on its edges, and an edge is a
 * segment with its parameter clamped to 0..1. Triangle parameters are weights along the two sides
 * leaving the first corner, quad parameters run from -1 to 1.
 */
#include "velkor/core/VKDShapes.h"

#include <cmath>
#include <limits>

namespace Velkor {

// Carries three points of the plane and rebuilds the normal from them, which needs no inverse
// matrix and also holds under uneven scale. The normal must have unit length, or normal * distance
// is not on the plane. For normal (0, 0, 1), distance 2 and a shift of 3 along z, q0 is (0, 0, 5)
// and the new distance 5.
void TransformPlane(const V3d& normal, double distance, const M44d& matrix, V3d& outNormal, double& outDistance) {
    // A direction in the plane from the axis least aligned with the normal, then the second so that
    // u x v = normal and the carried normal keeps its side.
    const V3d a = std::fabs(normal.x) <= std::fabs(normal.y) && std::fabs(normal.x) <= std::fabs(normal.z)
                      ? V3d(1.0, 0.0, 0.0)
                  : std::fabs(normal.y) <= std::fabs(normal.z) ? V3d(0.0, 1.0, 0.0)
                                                               : V3d(0.0, 0.0, 1.0);
    const V3d u = normal.cross(a).normalized();
    const V3d v = normal.cross(u);
    const V3d p0 = normal * distance;
    V3d q0, q1, q2;
    matrix.multVecMatrix(p0, q0);
    matrix.multVecMatrix(p0 + u, q1);
    matrix.multVecMatrix(p0 + v, q2);
    outNormal = (q1 - q0).cross(q2 - q0).normalized();
    outDistance = outNormal.dot(q0);
}

double VKDShapeSegment::GetParameter(const V3d& q) const {
    const V3d d = m_end - m_start;
    const double l = d.dot(d), w = d.dot(q - m_start);
    // From (0, 0, 0) to (4, 0, 0), the point (1, 0, 0) gives 4 / 16 = 0.25. On a segment of no
    // length d is zero, so w is 0 and the start is taken.
    return l > 0.0 ? w / l : w;
}

double VKDShapeSegment::GetProjectedParameter(const V3d& p) const {
    const V3d n = (m_end - m_start).normalized();
    const double l = (p - m_start).dot(n);
    // Not clamped: a foot before the start gives a value below 0, one past the end a value above
    // 1.
    return GetParameter(m_start + n * l);
}

double VKDShapeSegment::GetNearestParameter(const V3d& p) const {
    const double x = GetProjectedParameter(p);
    return x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x);
}

namespace {

// x less its component along y.
V3d Without(const V3d& x, const V3d& y) {
    const V3d n = y.normalized();
    return x - n * n.dot(x);
}

} // namespace

bool VKDShapeLTriangle::IsDegenerate() const {
    // A zero normal: the corners lie on one line (or coincide), and the barycentric quotients would
    // divide by zero.
    return (m_b - m_a).cross(m_c - m_a).length2() == 0.0;
}

VKDSurfaceParameters VKDShapeLTriangle::GetBarycentric(const V3d& p) const {
    if (IsDegenerate()) return NearestOnEdges(p);
    const V3d e1 = m_b - m_a, e2 = m_c - m_a, d = p - m_a;
    const V3d e1p = Without(e1, e2), e2p = Without(e2, e1);
    // Taking out the part along e2 leaves only u's share of d, and the other way round for v. With
    // corners (0, 0, 0), (2, 0, 0), (0, 4, 0) and p = (1, 1, 0), u is 2 / 4 = 0.5 and v is 4 / 16
    // = 0.25.
    const double u = e1p.dot(Without(d, e2)) / e1p.dot(e1p);
    const double v = e2p.dot(Without(d, e1)) / e2p.dot(e2p);
    // A very thin triangle can pass the exact zero test and still give quotients that are not
    // finite.
    if (!std::isfinite(u) || !std::isfinite(v)) return NearestOnEdges(p);
    return {u, v};
}

VKDSurfaceParameters VKDShapeLTriangle::GetProjectedBarycentric(const V3d& p) const {
    if (IsDegenerate()) return NearestOnEdges(p);
    const V3d n = GetNormal().normalized();
    const V3d d = p - m_a;
    return GetBarycentric(m_a + d - n * n.dot(d));
}

VKDSurfaceParameters VKDShapeLTriangle::NearestOnEdges(const V3d& p) const {
    const V3d* corners[3] = {&m_a, &m_b, &m_c};
    int best = 0;
    double bestT = 0.0, bestDistance = std::numeric_limits<double>::max();
    for (int edge = 0; edge < 3; ++edge) {
        const VKDShapeSegment segment(*corners[edge], *corners[(edge + 1) % 3]);
        const double t = segment.GetNearestParameter(p);
        const double distance = (p - segment.GetPoint(t)).length2();
        // Strictly less, so on a tie, as at a shared corner, the earlier edge wins.
        if (distance < bestDistance) {
            best = edge;
            bestT = t;
            bestDistance = distance;
        }
    }
    // Turns the place on the edge into triangle weights: t = 0.25 is (0.25, 0) on the first edge,
    // (0.75, 0.25) on the second and (0, 0.75) on the third, which runs back to the first corner.
    switch (best) {
    case 0:
        return {bestT, 0.0};
    case 1:
        return {1.0 - bestT, bestT};
    default:
        return {0.0, 1.0 - bestT};
    }
}

VKDSurfaceParameters VKDShapeLTriangle::GetNearestBarycentric(const V3d& p) const {
    const VKDSurfaceParameters inside = GetProjectedBarycentric(p);
    // If the foot of the perpendicular falls outside the triangle, the nearest point must lie on
    // an edge.
    if (inside.u >= 0.0 && inside.v >= 0.0 && inside.u + inside.v <= 1.0) return inside;
    return NearestOnEdges(p);
}

VKDShapeLQuad::VKDShapeLQuad(double x0, double y0, double z0, double x1, double y1, double z1, double x2, double y2,
                             double z2, double x3, double y3, double z3)
    : m_corners{V3d(x0, y0, z0), V3d(x1, y1, z1), V3d(x2, y2, z2), V3d(x3, y3, z3)} {}

// Bilinear blend with corners 0 to 3 at (-1, -1), (1, -1), (1, 1) and (-1, 1); at a corner its own
// weight is 2 * 2 * 0.25 = 1 and the others are 0.
V3d VKDShapeLQuad::GetPoint(double s, double t) const {
    const V3d* p = m_corners;
    return ((p[2] * (1.0 + t) + p[1] * (1.0 - t)) * (1.0 + s) + (p[3] * (1.0 + t) + p[0] * (1.0 - t)) * (1.0 - s)) *
           0.25;
}

V3d VKDShapeLQuad::GetNormal(double s, double t) const {
    const V3d* p = m_corners;
    // The tangents along s and t, without their constant factor, since the result is normalised
    // anyway.
    const V3d alongS = (p[2] - p[3]) * (1.0 + t) + (p[1] - p[0]) * (1.0 - t);
    const V3d alongT = (p[2] - p[1]) * (1.0 + s) + (p[3] - p[0]) * (1.0 - s);
    return alongS.cross(alongT).normalized();
}

VKDSurfaceParameters VKDShapeLQuad::GetNearest(const V3d& p, double& distance) const {
    int bestCorner = 0;
    VKDSurfaceParameters best;
    double bestDistance = -1.0;
    for (int i = 0; i < 4; ++i) {
        // Each corner forms a triangle with its next and previous neighbours, u running to the
        // next and v to the previous. The distance is measured to these flat triangles; for a
        // parallelogram it agrees with GetPoint at the result.
        const VKDShapeLTriangle triangle(m_corners[i], m_corners[(i + 1) % 4], m_corners[(i + 3) % 4]);
        const VKDSurfaceParameters uv = triangle.GetNearestBarycentric(p);
        const double d = (triangle.GetPoint(uv.u, uv.v) - p).length2();
        // The negative start value marks that no triangle has been taken yet.
        if (bestDistance > d || bestDistance < 0.0) {
            bestCorner = i;
            best = uv;
            bestDistance = d;
        }
    }
    distance = std::sqrt(bestDistance);
    const double u = best.u, v = best.v;
    // Maps the corner's weights to the quad's range: at corner 1, u = 0.25 and v = 0 give (1,
    // -0.5), a quarter of the way to corner 2.
    switch (bestCorner) {
    case 0:
        return {2.0 * u - 1.0, 2.0 * v - 1.0};
    case 1:
        return {1.0 - 2.0 * v, 2.0 * u - 1.0};
    case 2:
        return {1.0 - 2.0 * u, 1.0 - 2.0 * v};
    default:
        return {2.0 * v - 1.0, 1.0 - 2.0 * u};
    }
}

} // namespace Velkor
