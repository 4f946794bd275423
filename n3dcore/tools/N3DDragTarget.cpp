/*
 * Finds the offset for a dragged box from one pick under the cursor and up to six short rays
 * around the hit. Each ray that meets something nearer than half the box shifts the centre, and
 * the offset then carries the centre to the hit. Without a usable hit, the bottom centre goes to
 * the ground or to a plane through the camera's target.
 */
#include "n3dcore/tools/N3DDragTarget.h"

#include <algorithm>
#include <cmath>

#include "n3dcore/scene/N3DCamera.h"
#include "n3dcore/scene/N3DJointLimits.h"
#include "n3dcore/scene/N3DNode.h"
#include "n3dcore/tools/N3DPickRenderer.h"

namespace N3DCore {

bool ComputeDragTarget(V3f& offset, const V3f& boxMin, const V3f& boxMax, float x, float y, N3DCamera* camera,
                       N3DScene* scene, int32_t pickMode, bool noFallback) {
    if (boxMin.x > boxMax.x || boxMin.y > boxMax.y || boxMin.z > boxMax.z) return false;
    V3f centre = (boxMin + boxMax) * 0.5f;
    const V3f size = boxMax - boxMin;
    V3f hit;
    if (camera && PickLayersAtScreenPoint(scene, camera, x, y, pickMode, &hit, nullptr, nullptr) &&
        camera->WorldToScreen(hit).z <= 1.0f) {
        const float extent = std::max({size.x, size.y, size.z});
        // The lift lets the downward ray meet the floor that was hit: next equals hit, a is minus
        // half the height, and the box ends up standing on it.
        const V3f from = hit + V3f(0.0f, 0.001f, 0.0f);
        const V3f directions[6] = {V3f(0, -1, 0), V3f(0, 1, 0), V3f(-1, 0, 0), V3f(1, 0, 0), V3f(0, 0, -1), V3f(0, 0, 1)};
        for (int32_t i = 0; i < 6; ++i) {
            const V3f& d = directions[i];
            V3f next;
            if (!PickLayersAlongRay(scene, camera, from, from + d * extent, pickMode, &next, nullptr, nullptr)) continue;
            // With size 2 along x and a wall 0.4 away, a = 0.4 - 1 = -0.6, so the box stops 0.6
            // short and touches the wall.
            const float a = (next - hit).dot(d) - std::fabs(size.dot(d)) / 2.0f;
            if (a >= 0.0f) continue;
            centre -= d * a;
            // Pushed out along the first direction of a pair: its opposite is not tried.
            if (i % 2 == 0) ++i;
        }
        offset = hit - centre;
        return true;
    }
    if (noFallback || !camera) return false;
    const V3f nearPoint = camera->ScreenToWorld(V3f(x, y, -1.0f));
    const V3f farPoint = camera->ScreenToWorld(V3f(x, y, 1.0f));
    const V3f normal = camera->GetViewDirection();
    const N3DLimitPlane plane{normal.x, normal.y, normal.z, normal.dot(camera->GetTarget())};
    V3f point;
    if (!SegmentPlaneIntersect(plane, nearPoint, farPoint, point)) point = farPoint;
    // Ground at y = 0 replaces the plane's point when the segment crosses it: heights 10 and -30
    // give t = 0.25.
    if ((nearPoint.y > 0.0f && farPoint.y < 0.0f) || (nearPoint.y < 0.0f && farPoint.y > 0.0f)) {
        const float t = nearPoint.y / (nearPoint.y - farPoint.y);
        point = nearPoint + (farPoint - nearPoint) * t;
    }
    offset = point - V3f(centre.x, boxMin.y, centre.z);
    return true;
}

} // namespace N3DCore
