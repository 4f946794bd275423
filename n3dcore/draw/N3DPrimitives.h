#pragma once
// Helper geometry of a 3D view in immediate mode: tripods, the ground grid, the output frame, boxes,
// bones, joint boxes, arcs, arrows and the sector of a rotation drag. Each leaves the OpenGL state as it
// found it unless said otherwise; vertices of handles and bones may go through a per-bone perspective
// record, which gives them the bone's screen position and the camera's depth.
#include <cstdint>

#include <Imath/ImathBox.h>
#include <Imath/ImathMatrix.h>
#include <Imath/ImathVec.h>

namespace N3DCore {

class N3DBonePerspectiveRecord;

void DrawAxisTripod(float x, float y, float z, float length, float lineWidth);
// Lines of the XZ plane centred on the origin; the line width is left at 1.
void DrawGrid(int32_t countX, int32_t countZ, float spacingX, float spacingZ, const float color[4]);
// The largest centred rectangle of the aspect inside the margins of the viewport, outlined, and filled
// with the texture when one is given; leaves blending off.
void DrawOutputFrame(float aspect, int32_t marginX, int32_t marginY, const float color[4], float lineWidth,
                     uint32_t texture, float extentS, float extentT, float textureAlpha);
// Push the projection, model-view and texture matrices (pop in reverse); the matrix mode is kept.
void PushAllMatrices();
void PopAllMatrices();
void SetColor(const float color[4]);
void DrawBox(const Imath::V3f& min, const Imath::V3f& max, bool wireframe, float lineWidth, float r, float g, float b,
             float a);
// Nothing for an empty box; the current colour when none is given.
void DrawBoxWithMatrix(const Imath::Box3f& box, const Imath::M44f* matrix, const float* color, bool solid);
// One vertex inside glBegin/glEnd: as it is without a record; with one, on the record's screen position at
// the camera's depth (pushed 1e8 out when only the camera sees it).
void EmitVertex(const N3DBonePerspectiveRecord* record, float x, float y, float z);
// The same for a point in the space of the current model matrix.
void EmitModelVertex(const N3DBonePerspectiveRecord* record, float x, float y, float z);
void DrawArc(const Imath::V3f& centre, const Imath::V3f& sinAxis, const Imath::V3f& cosAxis, float radius,
             float startAngle, float endAngle, float lineWidth, const float color[4], bool filled,
             const N3DBonePerspectiveRecord* record);
void DrawArcRGB(const Imath::V3f& centre, const Imath::V3f& sinAxis, const Imath::V3f& cosAxis, float radius,
                float startAngle, float endAngle, float lineWidth, float r, float g, float b,
                const N3DBonePerspectiveRecord* record);
void DrawCircle(const Imath::V3f& centre, const Imath::V3f& sinAxis, const Imath::V3f& cosAxis, float radius, float r,
                float g, float b, const N3DBonePerspectiveRecord* record);
void DrawArrow(const Imath::V3f& tail, const Imath::V3f& tip, const Imath::M33f* axes, float headLength,
               float headWidth, const N3DBonePerspectiveRecord* record);
void DrawBone(const Imath::V3f& start, const Imath::V3f& end, const Imath::M33f& orientation, const float* color,
              bool solid, float sizeFactor, float maximumWidth, const N3DBonePerspectiveRecord* record);
void DrawJointBox(const Imath::V3f& start, const Imath::V3f& end, const Imath::M33f* orientation, const float* color,
                  float sizeFactor, float maximumWidth);
// The sector swept from start to end about the unit axis (the negative way), on the cone of the height.
void DrawRotationSweep(N3DBonePerspectiveRecord* record, const Imath::V3f& axis, float height, const Imath::V3f& start,
                       const Imath::V3f& end, bool reverse);

// The vertex count the sweep's fan uses for the two directions (at most 145).
int32_t RotationSweepVertexCount(const Imath::V3f& axis, const Imath::V3f& start, const Imath::V3f& end);

} // namespace N3DCore
