#pragma once
// Where the move tool places a dragged object: on what the cursor points at, pushed out of what lies around
// that point, or on the ground under the cursor.
#include <cstdint>

#include <Imath/ImathVec.h>

namespace N3DCore {

class N3DCamera;
class N3DScene;

// The offset that moves the object (its bounding box min..max) under the cursor; pickMode is the side of
// the picked triangles. False for a box with min beyond max in a component, or when nothing is hit and the
// fallback is off.
bool ComputeDragTarget(Imath::V3f& offset, const Imath::V3f& boxMin, const Imath::V3f& boxMax, float x, float y,
                       N3DCamera* camera, N3DScene* scene, int32_t pickMode, bool noFallback);

} // namespace N3DCore
