#pragma once
// The node of the 3D core's scene graphs: a current and an initial pose of transform inputs, and the world
// values derived from them, each cached until an input it depends on changes.
#include <cstdint>
#include <memory>
#include <vector>

#include <Imath/ImathBox.h>
#include <Imath/ImathMatrix.h>
#include <Imath/ImathQuat.h>
#include <Imath/ImathVec.h>

#include "n3dcore/N3DString.h"

namespace N3DCore {

using Imath::Box3f;
using Imath::M33f;
using Imath::M44f;
using Imath::Quatf;
using Imath::V3f;

// A float pair as the joint limits keep them: (min, max) or (zone start, zone end).
struct N3DFloatPair {
    float first = 0.0f;
    float second = 0.0f;
};

// Plane (a, b, c, d) of the joint-limit data.
struct N3DLimitPlane {
    float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
};

// Pseudo-angle of the direction (c, s): exact at multiples of pi/4, monotonic around the circle.
float AngleFromDirection(float s, float c);

// The XYZ Euler angles of a rotation, as the node's own angles are read.
Imath::V3f ExtractEulerAngles(const Imath::M33f& rotation);

class N3DNode {
public:
    N3DNode();
    N3DNode(const N3DNode&) = delete;
    N3DNode& operator=(const N3DNode&) = delete;
    virtual ~N3DNode();

    // Derived values of the current pose.
    const M33f& GetLocalRotationMatrix();
    M33f& GetLocalRotationMatrixCopy(M33f& out);
    M44f& GetLocalRotationMatrix44(M44f& out);
    const M33f& GetParentScaledRotation();
    const M33f& GetRotationChain();
    const M33f& GetWorldRotation();
    M33f& GetWorldRotationCopy(M33f& out);
    Quatf& GetWorldRotationQuat(Quatf& out);
    const V3f& GetParentOffset();
    const V3f& GetWorldPosition();
    const M44f& GetWorldTransformMatrix() {
        return (m_valid & kWorldTransform) ? m_worldTransform : ComputeWorldTransform();
    }
    const M44f& GetWorldMatrix();
    const M44f& GetLocalMatrix();
    V3f& GetScaledTranslation(V3f& out) const;
    const M44f& GetLocalRigidMatrix();
    V3f GetRotationEulerXYZ();

    // Derived values of the initial pose.
    const M33f& GetInitialLocalRotationMatrix();
    const M33f& GetInitialParentScaledRotation();
    const M33f& GetInitialRotationChain();
    const M33f& GetInitialWorldRotation();
    const V3f& GetInitialParentOffset();
    const V3f& GetInitialWorldPosition();
    const M44f& GetInitialWorldMatrix();
    const M44f& GetInitialLocalMatrix();
    V3f& GetInitialScaledTranslation(V3f& out) const;
    const M44f& GetInitialLocalRigidMatrix();

    // Transform inputs, stored as given.
    void SetTranslation(const V3f& value);
    void SetInitialTranslation(const V3f& value);
    void SetRotation(const Quatf& value);
    void SetInitialRotation(const Quatf& value);
    void SetRotationFromMatrix(const M33f& matrix);
    void SetRotationFromMatrix44(const M44f& matrix);
    void SetRotationEulerXYZ(const V3f& angles);
    void SetScaleMatrix(const M33f& matrix);
    void SetInitialScaleMatrix(const M33f& matrix);
    void SetScale(const V3f& factors);
    void SetInitialScale(const V3f& factors);
    void SetPivot(const V3f& value);
    void SetInitialPivot(const V3f& value);
    void SetInheritRotation(bool value);
    void SetInitialInheritRotation(bool value);
    void SetName(const N3DString& text);
    void SetUniqueName(const N3DString& text);
    const N3DString& GetUniqueName() const { return hasUniqueName ? uniquename : name; }

    // Tree and searches.
    void AddChild(N3DNode* child);
    void RemoveChild(N3DNode* child);
    N3DNode* FindRoot(bool skeletonOnly);
    bool IsAncestorOf(const N3DNode* node, bool anyLevel) const;
    N3DNode* FindByName(const N3DString& text);
    N3DNode* GetParent() const { return parent; }
    const std::vector<N3DNode*>& GetChildren() const { return children; }

    // Pose and baking, over the node and its subtree.
    void CopyCurrentToInitial();
    void RestoreInitialScaleTree();
    void BakeInheritedRotationTree();
    void RestoreInheritedRotationTree();
    void MultiplyScaleTree(const V3f& factors);
    void BakeRotationAndScaleTree(const V3f& factors);
    // Every node of the subtree takes the scale, or the inheritance in both poses.
    void SetScaleTree(const V3f& factors);
    void SetInheritRotationTree(bool value);

    // Translation in the parent's scaled space.
    void SetScaledTranslation(const V3f& value);
    void SetLocalRigidMatrix(const M44f& matrix);
    // Translation from the fourth row, rotation from the rotation part; the scale is not taken.
    void SetLocalMatrix(const M44f& matrix);

    // World-space edits.
    void SetWorldRotation(const M33f& turn);
    // The local rotation SetWorldRotation would set.
    Quatf WorldTurnedRotation(const M33f& turn);
    void SetWorldRotationFromMatrix44(const M44f& matrix);
    void TranslateWorld(const V3f& delta);
    void ApplyWorldDelta(const M44f& delta);
    bool SetFromMatrix44(const M44f& matrix);

    // Bounds.
    void ResetBounds(bool recursive);
    Box3f GetSubtreePositionBounds(bool skeletonOnly);
    Box3f GetSubtreeWorldBounds();

    // Joint limits.
    void ResetJointLimits();
    void UpdateJointLimitCache();
    void SetLimitAreaAngles(const N3DFloatPair* x, const N3DFloatPair* y, const N3DFloatPair* z, bool rectangle);
    void CopyJointLimits(const N3DNode* other);
    bool IsJointFixed() const;
    // The joint cannot turn about the axis: it is limited there to a range whose two ends are equal.
    bool IsXRotationFixed() const { return !isanglelimitfreex && anglelimitx.first == anglelimitx.second; }
    bool IsYRotationFixed() const { return !isanglelimitfreey && anglelimity.first == anglelimity.second; }
    bool IsZRotationFixed() const { return !isanglelimitfreez && anglelimitz.first == anglelimitz.second; }

    // Current transform inputs, written through the setters only. They and the caches of the current pose
    // come first: reading world values of a large tree walks them for every node.
    V3f trans{0.0f, 0.0f, 0.0f};
    M33f scalematrix;
    V3f scale{1.0f, 1.0f, 1.0f};
    Quatf rotquat{1.0f, 0.0f, 0.0f, 0.0f};
    bool inheritrotation = false;
    V3f pivot{0.0f, 0.0f, 0.0f};

private:
    struct PoseCache {
        M33f localRot, parentScaledRot, rotChain, worldRot;
        V3f parentOffset, worldPos;
    };
    uint16_t m_valid = 0;
    N3DNode* parent = nullptr;
    std::vector<N3DNode*> children;
    PoseCache m_cache;
    M44f m_worldTransform;

public:
    // Names.
    N3DString name;
    N3DString initialname;
    bool hasInitialName = false;
    bool hasUniqueName = false;
    N3DString uniquename;

    // Initial transform inputs.
    V3f initialtrans{0.0f, 0.0f, 0.0f};
    M33f initialscalematrix;
    V3f initialscale{1.0f, 1.0f, 1.0f};
    Quatf initialrotquat{1.0f, 0.0f, 0.0f, 0.0f};
    bool initialinheritrotation = false;
    V3f initialpivot{0.0f, 0.0f, 0.0f};

    // Joint settings.
    float rotstiffness;
    V3f decminratio;
    V3f decmaxratio;
    N3DFloatPair angledecminx, angledecminy, angledecminz;
    N3DFloatPair angledecmaxx, angledecmaxy, angledecmaxz;
    int32_t anglereferencetype;
    int32_t anglelimitrottype;
    bool isanglelimitfreex, isanglelimitfreey, isanglelimitfreez;
    N3DFloatPair anglelimitx, anglelimity, anglelimitz;
    bool isanglelimitarearect;

    // Limit data derived by UpdateJointLimitCache; zero before the first update.
    struct LimitCache {
        uint8_t areaOrientation = 0;
        N3DLimitPlane yLower, yUpper, zLower, zUpper;
        N3DLimitPlane boundary[2];
        V3f corners[4] = {V3f(0.0f), V3f(0.0f), V3f(0.0f), V3f(0.0f)};
        float xMin = 0.0f, xMax = 0.0f, xMiddle = 0.0f;
        float swingMin = 0.0f, swingMax = 0.0f, swingMiddle = 0.0f;
        float sinXMin = 0.0f, cosXMin = 0.0f, sinXMax = 0.0f, cosXMax = 0.0f;
        float sinSwingMin = 0.0f, cosSwingMin = 0.0f, sinSwingMax = 0.0f, cosSwingMax = 0.0f;
    } limits;

    bool isskeleton = false;
    bool isdraw = true;
    bool isik = false;
    bool isbbone = false;
    bool isselect = true;
    int32_t id = -1;
    Box3f bounds;

private:
    // Cache bits; the initial pose's bits are the current ones shifted by kInitial.
    enum : uint16_t {
        kLocalRot = 1 << 0,
        kParentScaledRot = 1 << 1,
        kRotChain = 1 << 2,
        kWorldRot = 1 << 3,
        kParentOffset = 1 << 4,
        kWorldPos = 1 << 5,
        kWorldTransform = 1 << 6,
    };
    static constexpr int kInitial = 7;
    static constexpr uint16_t kPoseBits = kLocalRot | kParentScaledRot | kRotChain | kWorldRot | kParentOffset |
                                          kWorldPos;
    // The values a node's descendants derive through it, in both poses.
    static constexpr uint16_t kHeldBits = kRotChain | kWorldRot | kParentOffset | kWorldPos | kWorldTransform |
                                          uint16_t((kRotChain | kWorldRot | kParentOffset | kWorldPos) << kInitial);
    // Set on a node when it or one below it may hold one of kHeldBits, and then on its ancestors: a clearing
    // passes over a subtree without it, where nothing is held.
    static constexpr uint16_t kHeld = 1 << 15;

    template <bool I>
    struct Pose;

    // Each cached value: an inline test of its flag, and the computation out of line.
    template <bool I>
    const M33f& LocalRot();
    template <bool I>
    const M33f& ParentScaledRot();
    template <bool I>
    const M33f& RotChain();
    template <bool I>
    const M33f& WorldRot();
    template <bool I>
    const V3f& ParentOffset();
    template <bool I>
    const V3f& WorldPos();
    template <bool I>
    const M33f& ComputeLocalRot();
    template <bool I>
    const M33f& ComputeParentScaledRot();
    template <bool I>
    const M33f& ComputeRotChain();
    template <bool I>
    const M33f& ComputeWorldRot();
    template <bool I>
    const V3f& ComputeParentOffset();
    template <bool I>
    const V3f& ComputeWorldPos();
    const M44f& ComputeWorldTransform();
    template <bool I>
    const M44f& WorldMatrix(M44f& out);
    template <bool I>
    const M44f& LocalMatrix(M44f& out);
    template <bool I>
    V3f& ScaledTranslation(V3f& out) const;

    // Bits of this node, bits of every descendant.
    void Invalidate(uint16_t own, uint16_t descendants);
    void InvalidateBelowLinearChange(int shift, bool scaleChange);
    void InvalidateAfterLink();
    void SetTransChanged();
    // Sets kHeld here and up to the first ancestor that has it.
    void MarkHeld() {
        if (!(m_valid & kHeld)) MarkHeldUpward();
    }
    void MarkHeldUpward();

    // Result buffers of the getters that recompute at every call, allocated on first use.
    struct ResultBuffers {
        M44f worldMatrix, initialWorldMatrix;
        M44f localMatrix, initialLocalMatrix;
        M44f localRigidMatrix, initialLocalRigidMatrix;
    };
    ResultBuffers& Results();

    PoseCache m_initialCache;
    std::unique_ptr<ResultBuffers> m_results;

    friend class N3DNodeTestAccess;
};

// The inverse of a 3x3 matrix, the identity when it is singular.
M33f InverseOrIdentity(const M33f& m);
// The unit quaternion of a rotation matrix, as the node stores a rotation given as a matrix.
Quatf RotationQuat(const M33f& m);

} // namespace N3DCore
