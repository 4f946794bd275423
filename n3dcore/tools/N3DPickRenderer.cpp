#include "n3dcore/tools/N3DPickRenderer.h"

#include <Imath/ImathBoxAlgo.h>
#include <Imath/ImathLineAlgo.h>

#include "n3dcore/mesh/N3DMesh.h"
#include "n3dcore/mesh/N3DObjectLayer.h"
#include "n3dcore/scene/N3DAxes.h"
#include "n3dcore/scene/N3DBonePerspective.h"
#include "n3dcore/scene/N3DCamera.h"
#include "n3dcore/scene/N3DScene.h"

namespace N3DCore {

using Imath::M44f;
using Imath::V3f;

M44f MakePickMatrix(float x, float y, float width, float height, const int32_t viewport[4], const M44f& projection) {
    if (width <= 0.0f || height <= 0.0f) return projection;
    M44f pick;
    pick[0][0] = float(viewport[2]) / width;
    pick[1][1] = float(viewport[3]) / height;
    pick[3][0] = (float(viewport[2]) - 2.0f * (x - float(viewport[0]))) / width;
    pick[3][1] = (float(viewport[3]) - 2.0f * (y - float(viewport[1]))) / height;
    return projection * pick;
}

N3DRayPlanes BuildRayPlanes(const Imath::Line3f& ray) {
    N3DRayPlanes planes;
    V3f a, c;
    if (!BuildOrthonormalAxes(ray.dir, V3f(0, 1, 0), a, c) && !BuildOrthonormalAxes(ray.dir, V3f(0, 0, -1), a, c))
        return planes;
    planes.front = Imath::Plane3f(ray.dir, ray.dir.dot(ray.pos));
    planes.across[0] = Imath::Plane3f(a, a.dot(ray.pos));
    planes.across[1] = Imath::Plane3f(c, c.dot(ray.pos));
    planes.valid = true;
    return planes;
}

int32_t ClassifyTriangleByPlane(const V3f& p0, const V3f& p1, const V3f& p2, const Imath::Plane3f& plane) {
    const float d[3] = {plane.normal.dot(p0) - plane.distance, plane.normal.dot(p1) - plane.distance,
                        plane.normal.dot(p2) - plane.distance};
    if (d[0] < 0 && d[1] < 0 && d[2] < 0) return -1;
    if (d[0] > 0 && d[1] > 0 && d[2] > 0) return 1;
    return 0;
}

Imath::Box3f GetMeshWorldBox(N3DMesh* mesh) {
    Imath::Box3f box;
    if (!mesh) return box;
    const Imath::Box3f local = mesh->GetBounds();
    if (local.isEmpty()) return box;
    const M44f world = mesh->GetWorldMatrix();
    for (int k = 0; k < 8; ++k) {
        const V3f corner(k & 1 ? local.max.x : local.min.x, k & 2 ? local.max.y : local.min.y,
                         k & 4 ? local.max.z : local.min.z);
        V3f p;
        world.multVecMatrix(corner, p);
        box.extendBy(p);
    }
    return box;
}

bool PickMeshAlongRay(N3DMesh* mesh, const Imath::Line3f& ray, const N3DRayPlanes& planes, int32_t side,
                      bool forwardOnly, N3DBonePerspective* perspective, float& best, V3f& point, int32_t& triangle) {
    if (!mesh || !planes.valid) return false;
    if (mesh->boundNode && !perspective) {
        V3f entry;
        if (!Imath::intersects(GetMeshWorldBox(mesh), ray, entry)) return false;
    }
    const std::vector<V3f>& positions = mesh->GetCurrentPositions();
    const M44f world = mesh->GetWorldMatrix();
    bool found = false;
    for (int32_t t = 0, count = mesh->GetTriangleCount(); t < count; ++t) {
        int32_t v[3];
        V3f p[3];
        bool inside = true;
        for (int k = 0; k < 3; ++k) {
            v[k] = mesh->indices[size_t(3 * t + k)];
            if (v[k] < 0 || size_t(v[k]) >= positions.size()) inside = false;
        }
        if (!inside) continue;
        for (int k = 0; k < 3; ++k) world.multVecMatrix(positions[size_t(v[k])], p[k]);
        if (perspective) {
            if (mesh->influences.entries.size() < positions.size()) continue;
            N3DVertexBones bones[3];
            for (int k = 0; k < 3; ++k) {
                const SVertexInfluence& influence = mesh->influences.entries[size_t(v[k])];
                for (int s = 0; s < 4; ++s) {
                    bones[k].weights[s] = influence.weights[s];
                    bones[k].records[s] = influence.records[s];
                }
            }
            if (!DeformTriangleBlended(p[0], p[1], p[2], 0, 1, 2, bones, perspective->viewProjection,
                                       perspective->inverseViewProjection, 0))
                continue;
        }
        if (ClassifyTriangleByPlane(p[0], p[1], p[2], planes.across[0]) != 0 ||
            ClassifyTriangleByPlane(p[0], p[1], p[2], planes.across[1]) != 0 ||
            ClassifyTriangleByPlane(p[0], p[1], p[2], planes.front) == -1)
            continue;
        V3f hit, barycentric;
        bool front = false;
        if (!Imath::intersect(ray, p[0], p[1], p[2], hit, barycentric, front)) continue;
        if ((side == 1 && !front) || (side == 2 && front)) continue;
        const float distance = (hit - ray.pos).dot(ray.dir);
        if (forwardOnly && distance <= 0.0f) continue;
        if (distance <= best) {
            best = distance;
            point = hit;
            triangle = t;
            found = true;
        }
    }
    return found;
}

N3DMesh* PickLayersAlongRay(N3DScene* scene, N3DCamera* camera, const V3f& start, const V3f& end, int32_t side,
                            V3f* point, V3f* normal, int32_t* triangle) {
    if (!scene) return nullptr;
    V3f dir = end - start;
    NormalizeIfPossible(dir);
    const Imath::Line3f ray(start, start + dir);
    const N3DRayPlanes planes = BuildRayPlanes(ray);
    float best = (end - start).dot(dir);
    N3DMesh* result = nullptr;
    V3f bestPoint(0.0f);
    int32_t bestTriangle = -1;
    for (N3DObjectLayer* layer : scene->GetLayers()) {
        if (!layer || !layer->IsVisible()) continue;
        layer->OnBeforeBounds();
        if (layer->HasBonePerspective() && camera) {
            layer->SetBonePerspectiveCamera(camera);
            layer->UpdateBonePerspectives();
        }
        N3DBonePerspective* perspective = layer->IsBonePerspectiveActive() ? layer->bonePerspective.get() : nullptr;
        for (int32_t m = 0, count = layer->GetMeshCount(); m < count; ++m) {
            N3DMesh* mesh = layer->GetMesh(m);
            if (!mesh || !mesh->visible) continue;
            float distance = best;
            V3f hit;
            int32_t t = -1;
            if (!PickMeshAlongRay(mesh, ray, planes, side, true, perspective, distance, hit, t)) continue;
            const float along = (hit - start).dot(dir);
            if (along <= best) {
                best = along;
                result = mesh;
                bestPoint = hit;
                bestTriangle = t;
            }
        }
    }
    if (!result) return nullptr;
    if (point) *point = bestPoint;
    if (triangle) *triangle = bestTriangle;
    if (normal) {
        const std::vector<V3f>& positions = result->GetCurrentPositions();
        const M44f world = result->GetWorldMatrix();
        V3f p[3];
        for (int k = 0; k < 3; ++k)
            world.multVecMatrix(positions[size_t(result->indices[size_t(3 * bestTriangle + k)])], p[k]);
        V3f n = (p[0] - p[2]).cross(p[0] - p[1]);
        NormalizeIfPossible(n);
        if (n.dot(dir) > 0.0f) n = -n;
        *normal = n;
    }
    return result;
}

N3DMesh* PickLayersAtScreenPoint(N3DScene* scene, N3DCamera* camera, float x, float y, int32_t side, V3f* point,
                                 V3f* normal, int32_t* triangle) {
    if (!camera) return nullptr;
    return PickLayersAlongRay(scene, camera, camera->ScreenToWorld(V3f(x, y, -1.0f)),
                              camera->ScreenToWorld(V3f(x, y, 1.0f)), side, point, normal, triangle);
}

} // namespace N3DCore
