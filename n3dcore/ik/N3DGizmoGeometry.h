#pragma once
// Points the 3D view draws for rotation rings, bones and arrow heads, and the nearest point of a list.
// A frame is a 3x3 matrix whose rows are its x, y and z axes.
#include <cstdint>
#include <vector>

#include <Imath/ImathMatrix.h>
#include <Imath/ImathVec.h>

namespace N3DCore {

// count + 1 points from startAngle to endAngle on the circle centre + radius (sin a sinAxis + cos a cosAxis);
// a count of 0 gives the start point alone.
void BuildArcPoints(Imath::V3f* points, int32_t count, const Imath::V3f& centre, const Imath::V3f& sinAxis,
                    const Imath::V3f& cosAxis, float radius, float startAngle, float endAngle);
// The squares round a bone at a tenth and at nine tenths of its length, the far one half as wide; false when
// no cross axes can be built.
bool BuildBoneQuads(Imath::V3f nearQuad[4], Imath::V3f farQuad[4], const Imath::V3f& base, const Imath::V3f& tip,
                    const Imath::M33f* frame, float factor, float maximum);
// The base square of an arrow head `back` of the arrow's length before its tip; nothing without cross axes.
void BuildArrowHeadQuad(Imath::V3f quad[4], const Imath::V3f& base, const Imath::V3f& tip, const Imath::M33f* frame,
                        float back, float size);
// -1 for no points; the first of equally near points.
int32_t FindNearestPoint(const std::vector<Imath::V3f>& points, float x, float y, float z);

} // namespace N3DCore
