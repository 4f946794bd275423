#pragma once
// Picking by a ray: the nearest mesh triangle under a viewport point or along a segment, and the pick
// matrix of a pick rectangle.
#include <cstdint>
#include <vector>

#include <Imath/ImathBox.h>
#include <Imath/ImathLine.h>
#include <Imath/ImathMatrix.h>
#include <Imath/ImathPlane.h>
#include <Imath/ImathVec.h>

namespace N3DCore {

class N3DBonePerspective;
class N3DBonePerspectiveRecord;
class N3DCamera;
class N3DMesh;
class N3DNode;
class N3DScene;
class N3DSelector;

// Draws pickable items into a selector's software pick context for one pick: bones (shapes or boxes)
// named by their node, mesh triangles named by the node they belong to.
class N3DPickRenderer {
public:
    void Init(N3DSelector* selector, int32_t cullMode, bool wireframe, bool boxBones, bool fallback,
              const std::vector<N3DNode*>* highlightNodes);
    bool SetupView(const Imath::M44f& view, const Imath::M44f& projection);
    Imath::M44f GetPickProjection(const Imath::M44f& projection) const;
    bool Finish();
    void BeginItem(void* item);

    int32_t PickBones(N3DScene* scene, float sizeFactor, float maximumWidth, N3DCamera* camera);
    void PickNodeTree(N3DNode* node, float sizeFactor, float maximumWidth, bool showAll, bool recursive,
                      N3DBonePerspective* perspective);
    int32_t PickBone(N3DNode* node, float sizeFactor, float maximumWidth, bool solid,
                     const N3DBonePerspectiveRecord* record);
    void PickBoneShape(const Imath::V3f& nodePosition, const Imath::M33f& orientation, const Imath::V3f& parentPosition,
                       bool solid, float sizeFactor, float maximumWidth, const N3DBonePerspectiveRecord* record);
    void PickBox(const Imath::Box3f& box, const Imath::M44f* matrix, bool solid, const N3DBonePerspectiveRecord* record);
    void PickBoxCorners(const Imath::Box3f& box, const Imath::M44f* matrix, bool wire,
                        const N3DBonePerspectiveRecord* record);
    int32_t PickLayerMeshes(N3DScene* scene, bool allLayers, N3DCamera* camera);
    void PickMeshTriangles(N3DMesh* mesh, N3DNode* node, bool firstChild, N3DBonePerspective* perspective);
    // The triangles of one node (or of its parent) in every layer where it counts as a bone.
    void PickNodeMeshes(N3DScene* scene, N3DNode* node, bool useParent, bool boundOnly, N3DCamera* camera);
    // The marked points of the attached nodes as small circles of a fixed size on screen.
    int32_t PickAttachedNodePoints(N3DScene* scene, N3DCamera* camera);
    int32_t PickAuxiliaryNodes(N3DScene* scene, N3DCamera* camera);
    // The arc centre + radius (sin a axisA + cos a axisB) as 32 segments.
    void PickCircle(const Imath::V3f& centre, const Imath::V3f& axisA, const Imath::V3f& axisB, float radius,
                    float startAngle, float endAngle, const N3DBonePerspectiveRecord* record);
    void PickArrow(const Imath::V3f& tail, const Imath::V3f& head, const Imath::M33f* frame, float headLength,
                   float headWidth);
    void PickArrowProjected(const Imath::V3f& tail, const Imath::V3f& head, const Imath::M33f* frame, float headLength,
                            float headWidth, const N3DBonePerspectiveRecord* record);

    N3DSelector* selector = nullptr;
    int32_t cullMode = 0;
    bool wireframe = false;
    bool boxBones = false;
    bool fallback = false;
    const std::vector<N3DNode*>* highlightNodes = nullptr;

private:
    // The point moved through the record's camera; false when it cannot be.
    bool Deform(Imath::V3f& p, const N3DBonePerspectiveRecord* record) const;
};

// The projection followed by the pick matrix of the rectangle around (x, y) (OpenGL window coordinates);
// the projection unchanged for an empty rectangle.
Imath::M44f MakePickMatrix(float x, float y, float width, float height, const int32_t viewport[4],
                           const Imath::M44f& projection);

// The planes a pick shares between its meshes: one through the origin facing along the ray and two that
// contain it.
struct N3DRayPlanes {
    bool valid = false;
    Imath::Plane3f front;
    Imath::Plane3f across[2];
};
N3DRayPlanes BuildRayPlanes(const Imath::Line3f& ray);

// -1 when all three points lie below the plane, 1 when all lie above, else 0.
int32_t ClassifyTriangleByPlane(const Imath::V3f& p0, const Imath::V3f& p1, const Imath::V3f& p2,
                                const Imath::Plane3f& plane);
Imath::Box3f GetMeshWorldBox(N3DMesh* mesh);

// The nearest triangle the ray meets (side 1: only those facing it, 2: only those facing away, else both);
// later triangles win ties. best is the distance to beat and receives the hit's.
bool PickMeshAlongRay(N3DMesh* mesh, const Imath::Line3f& ray, const N3DRayPlanes& planes, int32_t side,
                      bool forwardOnly, N3DBonePerspective* perspective, float& best, Imath::V3f& point,
                      int32_t& triangle);
// The nearest hit over the visible meshes of the visible layers; null when nothing is hit. The normal is
// the hit triangle's, turned against the ray.
N3DMesh* PickLayersAlongRay(N3DScene* scene, N3DCamera* camera, const Imath::V3f& start, const Imath::V3f& end,
                            int32_t side, Imath::V3f* point, Imath::V3f* normal, int32_t* triangle);
// The same from the near to the far plane under a viewport point; null without a camera.
N3DMesh* PickLayersAtScreenPoint(N3DScene* scene, N3DCamera* camera, float x, float y, int32_t side,
                                 Imath::V3f* point, Imath::V3f* normal, int32_t* triangle);

} // namespace N3DCore
