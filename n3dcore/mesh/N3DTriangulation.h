#pragma once
// Splitting a polygon of many corners into triangles by ears and diagonals along its widest axis, and the
// box queries the readers choose that axis with.
#include <array>
#include <cstdint>
#include <vector>

#include <Imath/ImathBox.h>
#include <Imath/ImathVec.h>

namespace N3DCore {

using N3DTriangle = std::array<int32_t, 3>;

// Appends the triangles of the polygon (point indices in its order); nothing below three corners. A
// corner naming no point throws std::out_of_range.
void TriangulatePolygons(std::vector<N3DTriangle>& triangles, const std::vector<Imath::V3f>& points,
                         const std::vector<int32_t>& polygon, int32_t axis);
// The same cut with a polygon (or part) of ringFrom corners or more kept in an ordered ring; smaller ones,
// and polygons with a coordinate that is not finite, test every corner for every ear.
void TriangulatePolygonsFrom(std::vector<N3DTriangle>& triangles, const std::vector<Imath::V3f>& points,
                             const std::vector<int32_t>& polygon, int32_t axis, size_t ringFrom);
// The same cut by testing every corner for every ear, whatever the size: what the ring is checked against.
void TriangulatePolygonsByScan(std::vector<N3DTriangle>& triangles, const std::vector<Imath::V3f>& points,
                               const std::vector<int32_t>& polygon, int32_t axis);
// True when q lies in the triangle (p, n, r) or on its edges, with an absolute tolerance of 2^-23.
bool IsPointInTriangle(const Imath::V3f& q, const Imath::V3f& p, const Imath::V3f& n, const Imath::V3f& r);
// Half the length of (a - b) x (b - c), computed in double.
double TriangleArea(const Imath::V3f& a, const Imath::V3f& b, const Imath::V3f& c);

// Max minus min per axis; zero for an empty box.
Imath::V3f GetBoxExtent(const Imath::Box3f& box);
// The axis of largest extent; y beats x and z beats the winner only when strictly larger.
int32_t GetBoxLargestAxis(const Imath::Box3f& box);

} // namespace N3DCore
