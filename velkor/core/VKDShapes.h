#pragma once
// Collision shape records the cloth and the skirt are configured with, and the plane carried by a matrix.
#include "velkor/core/VKDLocation.h"

namespace Velkor {

struct VKDShapeSphere {
    virtual ~VKDShapeSphere() = default;
    double radius = 1.0;
};

// The points x with normal . x = distance.
struct VKDShapePlane {
    virtual ~VKDShapePlane() = default;
    V3d normal{0.0, 1.0, 0.0};
    double distance = 0.0;
};

// Length of the axis segment without the caps.
struct VKDShapeCapsule {
    virtual ~VKDShapeCapsule() = default;
    double length = 1.0;
    double radius = 1.0;
};

// Parameters (u, v) of a triangle or (s, t) of a quadrilateral.
struct VKDSurfaceParameters {
    double u = 0.0;
    double v = 0.0;
};

// A line segment, parameter 0 at the start and 1 at the end.
class VKDShapeSegment {
public:
    VKDShapeSegment(const V3d& start, const V3d& end) : m_start(start), m_end(end) {}
    virtual ~VKDShapeSegment() = default;

    V3d GetPoint(double t) const { return m_start * (1.0 - t) + m_end * t; }
    // Unclamped; 0 for a segment of length 0.
    double GetParameter(const V3d& q) const;
    // Of the foot of the perpendicular from p to the line, unclamped.
    double GetProjectedParameter(const V3d& p) const;
    // Clamped to [0, 1].
    double GetNearestParameter(const V3d& p) const;

private:
    V3d m_start;
    V3d m_end;
};

// A triangle with parameters measured from a: b is (1, 0), c is (0, 1). Corners on one line answer
// through the edges, never with NaN.
class VKDShapeLTriangle {
public:
    VKDShapeLTriangle(const V3d& a, const V3d& b, const V3d& c) : m_a(a), m_b(b), m_c(c) {}
    virtual ~VKDShapeLTriangle() = default;

    V3d GetPoint(double u, double v) const { return m_a * (1.0 - u - v) + m_b * u + m_c * v; }
    V3d GetNormal() const { return (m_b - m_a).cross(m_c - m_a).normalized(); }
    // For a point in the triangle's plane.
    VKDSurfaceParameters GetBarycentric(const V3d& p) const;
    // The point dropped onto the plane first.
    VKDSurfaceParameters GetProjectedBarycentric(const V3d& p) const;
    // Of the point of the triangle, edges included, nearest to p.
    VKDSurfaceParameters GetNearestBarycentric(const V3d& p) const;

private:
    bool IsDegenerate() const;
    VKDSurfaceParameters NearestOnEdges(const V3d& p) const;

    V3d m_a;
    V3d m_b;
    V3d m_c;
};

// The bilinear patch through four corners at (s, t) = (-1, -1), (1, -1), (1, 1), (-1, 1).
class VKDShapeLQuad {
public:
    // No corner set: the caller sets all four first.
    VKDShapeLQuad() = default;
    // Corners 0 to 3, each x, y, z.
    VKDShapeLQuad(double x0, double y0, double z0, double x1, double y1, double z1, double x2, double y2, double z2,
                  double x3, double y3, double z3);
    virtual ~VKDShapeLQuad() = default;

    // The index is 0 to 3.
    const V3d& GetVertex(int index) const { return m_corners[index]; }
    void SetVertex(int index, const V3d& point) { m_corners[index] = point; }
    V3d GetPoint(double s, double t) const;
    // The normalised cross product of the tangents along s and along t.
    V3d GetNormal(double s, double t) const;
    // The parameters of the nearest point found on the four corner triangles, and its distance.
    VKDSurfaceParameters GetNearest(const V3d& p, double& distance) const;

private:
    V3d m_corners[4];
};

// The plane (unit normal, distance) carried by a row-vector matrix: three of its points are carried and
// the plane is fitted through them again, so scale and translation are followed as well as rotation.
void TransformPlane(const V3d& normal, double distance, const M44d& matrix, V3d& outNormal, double& outDistance);

} // namespace Velkor
