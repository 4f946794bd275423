#pragma once
// Bone cameras exaggerate or soften a figure's depth per limb. Each bone owns a camera derived from the
// scene's, rescaled so the limb stays attached where its parent draws the joint; skinned vertices blend their
// bones' cameras by weight and keep the scene camera's depth, so the depth buffer still agrees.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <Imath/ImathMatrix.h>
#include <Imath/ImathVec.h>

#include "n3dcore/N3DString.h"

namespace N3DCore {

using Imath::M44f;
using Imath::V3f;

class N3DCamera;
class N3DNode;
class N3DBonePerspective;

class N3DBonePerspectiveRecord {
public:
    N3DBonePerspectiveRecord(N3DBonePerspective* owner, N3DBonePerspectiveRecord* parentRecord);

    N3DCamera* GetCamera() const;
    const M44f& GetCameraViewProjection() const;
    const M44f& GetCameraInverseViewProjection() const;
    M44f GetModelViewProjection() const;
    M44f GetCameraModelViewProjection() const;
    void DeformPoints(V3f* points, int32_t count) const;
    V3f WorldToScreen(const V3f& p) const;
    V3f ScreenToWorld(const V3f& s) const;
    float PixelsPerUnit(const V3f& p) const;
    float ScaledDistance(const V3f& p, float length) const;
    bool GetEyePlane(double plane[4]) const;
    // Sets the owner's model matrix from a model-view one (the camera's view taken back out).
    void SetModelView(const M44f& matrix);

    N3DBonePerspectiveRecord* parent;
    N3DBonePerspective* perspective;
    std::vector<std::unique_ptr<N3DBonePerspectiveRecord>> children;
    N3DString startName, endName;
    N3DNode* startNode = nullptr;
    N3DNode* endNode = nullptr;
    float strength = 0.0f;
    float radius = 0.0f;
    V3f startWorld{0.0f}, startScreen{0.0f};
    V3f endWorld{0.0f}, endScreen{0.0f};
    V3f eye{0.0f};
    V3f virtualPoint{0.0f};
    M44f view;
    M44f baseProjection;
    M44f projection;
    M44f viewProjection;
    M44f inverseViewProjection;
    float depthGain = 0.0f;
    V3f push{0.0f};
    bool valid = false;
    V3f deformedEnd{0.0f};
    float depthFactor = 0.0f;
    float unitLength = 0.0f;
};

class N3DBonePerspective {
public:
    N3DBonePerspective() = default;
    N3DBonePerspective(const N3DBonePerspective&) = delete;
    N3DBonePerspective& operator=(const N3DBonePerspective&) = delete;
    virtual ~N3DBonePerspective();

    // A null parent replaces the whole tree. FindRecord answers the record keyed by its start joint.
    N3DBonePerspectiveRecord* AddRecord(N3DBonePerspectiveRecord* parentRecord, N3DNode* start, N3DNode* end);
    N3DBonePerspectiveRecord* GetRootRecord() const { return m_root.get(); }
    N3DBonePerspectiveRecord* FindRecord(const N3DNode* node) const;

    void SetCamera(N3DCamera* value) { camera = value; }
    N3DCamera* GetCamera() const { return camera; }
    // False when disabled, without a camera, or under a parallel projection (no depth to exaggerate); Update
    // then leaves the records alone.
    bool IsPerspectiveActive() const;
    void Update();
    void SetModelView(const M44f& matrix);
    M44f GetDeviceToModel() const;

    bool enabled = false;
    bool separation = false;
    M44f view, projection, viewProjection;
    M44f inverseView, inverseProjection, inverseViewProjection;
    M44f model;

private:
    template <class F>
    void ForEach(F&& f);
    void ComputeProjections();

    std::unique_ptr<N3DBonePerspectiveRecord> m_root;
    std::map<const N3DNode*, N3DBonePerspectiveRecord*> m_records;
    N3DCamera* camera = nullptr;
};

// Skinning slots of a vertex: four at most; an unused slot holds a null record.
struct N3DVertexBones {
    float weights[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    N3DBonePerspectiveRecord* records[4] = {nullptr, nullptr, nullptr, nullptr};
};

M44f RigidInverse(const M44f& m);
// False, with p untouched, when either camera cannot see the point (w too small, or nearer than the bone
// camera's near plane); otherwise p moves to where the bone camera puts it on screen, keeping the scene's
// depth.
bool DeformPoint(V3f& p, const M44f& bone, const M44f& camera, const M44f& cameraInverse);
bool DeformPointComposed(V3f& p, const M44f& bone, const M44f& camera1, const M44f& camera2, const M44f& inverse1,
                         const M44f& inverse2);
bool DeformTriangleBlended(V3f& p0, V3f& p1, V3f& p2, int32_t a, int32_t i, int32_t b, const N3DVertexBones* table,
                           const M44f& camera, const M44f& back, int32_t cullMode);
float VertexPerspectiveScale(const V3f& vertex, const N3DVertexBones& bones, float x);

} // namespace N3DCore
