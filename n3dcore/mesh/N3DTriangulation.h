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
// True when q lies in the triangle (p, n, r) or on its edges, with an absolute tolerance of 2^-23.
bool IsPointInTriangle(const Imath::V3f& q, const Imath::V3f& p, const Imath::V3f& n, const Imath::V3f& r);
// Half the length of (a - b) x (b - c), computed in double.
double TriangleArea(const Imath::V3f& a, const Imath::V3f& b, const Imath::V3f& c);

// Max minus min per axis; zero for an empty box.
Imath::V3f GetBoxExtent(const Imath::Box3f& box);
// The axis of largest extent; y beats x and z beats the winner only when strictly larger.
int32_t GetBoxLargestAxis(const Imath::Box3f& box);

} // namespace N3DCore
