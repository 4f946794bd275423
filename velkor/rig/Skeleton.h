#pragma once
// The base of every rig skeleton solver: the node list, the placement in the scene, the objects that run
// after each pose pass, and the evaluation passes the solvers share. Also the skeleton-level helpers the
// solvers call: the two-bone limb solve, the body proportions and the angle functions.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "velkor/rig/RyObj.h"
#include "velkor/rig/SkeletonNode.h"

namespace Velkor::RySys {

class RySkeleton;
class RySkeleton3Sebo;
class SkeletonAvatar;

// A constraint a solver runs after its pose pass.
class RySkeletonConstrain {
public:
    virtual ~RySkeletonConstrain() = default;
    virtual void Solve(float time) = 0;
};
using RySkeletonConstrainList = std::vector<std::unique_ptr<RySkeletonConstrain>>;

// An object run with the frame time after each pose pass (the hand bones are one).
class SkeletonAttachment {
public:
    virtual ~SkeletonAttachment() = default;
    virtual void Evaluate(float time) = 0;
};

class Skeleton : public Ry3DObj {
public:
    Skeleton();
    ~Skeleton() override;
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    // The placement: skeleton space to global space.
    V3d GetScale() const override { return m_placement.Scale().Get(); }
    void SetScale(const V3d& scale) override;
    V3d GetRotation() const override { return m_placement.Rotation().Get(); }
    void SetRotation(const V3d& degrees) override;
    V3d GetTranslation() const override { return m_placement.Translation().Get(); }
    void SetTranslation(const V3d& translation) override;
    M44d GetMatrix() const override { return m_placement.GetMatrix(); }
    void SetMatrix(const M44d& matrix) override;

    // The number of nodes the class's BuildNodes makes; 0 for the base.
    virtual int32_t GetNodeCount() const { return 0; }
    virtual V3d GetCenterPosition() const { return GetTranslation(); }
    virtual void BuildNodes() {}
    virtual void CreateReferenceSkeleton() {}
    virtual RySkeleton* AsRySkeleton() { return nullptr; }
    virtual RySkeleton3Sebo* AsRySkeleton3Sebo() { return nullptr; }
    virtual SkeletonAvatar* AsSkeletonAvatar() { return nullptr; }
    // World from local for every node, then the offsets, then the free nodes.
    virtual void Evaluate(float time);
    // Offset nodes get world := offset transform x world.
    virtual void ApplyOffsets();
    virtual void UpdateBoneLengths() {}
    virtual double FollowReference(bool keepPlace, float time);
    virtual double RunFollowReference(bool keepPlace, float time) { return FollowReference(keepPlace, time); }
    virtual void SetEyeTarget(bool, double, double, double) {}

    // Nodes, owned, in index order.
    const std::vector<std::unique_ptr<SkeletonNode>>& GetNodes() const { return m_nodes; }
    SkeletonNode* GetNode(int32_t index) const;
    void AppendNode(std::unique_ptr<SkeletonNode> node);
    // Takes the first occurrence out of the list; null when the node is not there.
    std::unique_ptr<SkeletonNode> RemoveNode(SkeletonNode* node);
    // First node in list order whose name equals the text exactly, or null.
    SkeletonNode* FindNodeByName(const N3DString& name) const;

    // Recomposes the placement, then global := world x the given matrix for every node.
    void PlaceNodes(const M44d& placement);
    // A free node's world is its chain of local matrices up to the nearest defined ancestor (or root),
    // times that ancestor's world.
    void UpdateFreeNodes(float time);

    // Takes ownership.
    void SetReferenceSkeleton(Skeleton* reference);
    Skeleton* GetReferenceSkeleton() const { return m_reference.get(); }

    RySkeletonConstrainList& Constraints() { return m_constraints; }
    std::vector<void*>& AuxiliaryList() { return m_auxiliary; }
    void AddAttachment(std::unique_ptr<SkeletonAttachment> attachment);
    // Takes the first occurrence out of the list and hands it back; null when it is not there.
    std::unique_ptr<SkeletonAttachment> ReleaseAttachment(const SkeletonAttachment* attachment);
    // Keeps a row for nodes made from it after the table that built them: it lives as long as the skeleton.
    const SkeletonNodeDef& KeepDefinition(const SkeletonNodeDef& row);
    const std::vector<std::unique_ptr<SkeletonAttachment>>& GetAttachments() const { return m_attachments; }
    void RunAttachments(float time);

    uint8_t GetSolverSwitch() const { return m_solverSwitch; }
    void SetSolverSwitch(uint8_t value) { m_solverSwitch = value; }
    float GetUnitScale() const { return m_unitScale; }
    void SetUnitScale(float scale) { m_unitScale = scale; }
    using PostEvaluateHook = std::function<void(Skeleton&)>;
    const PostEvaluateHook& GetPostEvaluateHook() const { return m_postEvaluate; }
    void SetPostEvaluateHook(PostEvaluateHook hook) { m_postEvaluate = std::move(hook); }
    bool GetIncludeExcluded() const { return m_includeExcluded != 0; }
    void SetIncludeExcluded(bool include) { m_includeExcluded = include ? 1 : 0; }

    Vector3Obj& OffsetTranslation() { return m_offsetTranslation; }
    Vector3Obj& OffsetRotation() { return m_offsetRotation; }
    BoolObj& Enabled() { return m_enabled; }
    RyTransformObj& Placement() { return m_placement; }
    const RyTransformObj& Placement() const { return m_placement; }

private:
    // Before the nodes, so that no node outlives the row it refers to.
    std::vector<std::unique_ptr<SkeletonNodeDef>> m_keptDefinitions;
    std::vector<std::unique_ptr<SkeletonNode>> m_nodes;
    RySkeletonConstrainList m_constraints;
    std::vector<void*> m_auxiliary;
    uint8_t m_solverSwitch = 1;
    std::vector<std::unique_ptr<SkeletonAttachment>> m_attachments;
    float m_unitScale = 1.0f;
    PostEvaluateHook m_postEvaluate;
    std::unique_ptr<Skeleton> m_reference;
    Vector3Obj m_offsetTranslation;
    Vector3Obj m_offsetRotation;
    BoolObj m_enabled{true};
    uint8_t m_includeExcluded = 0;
    RyTransformObj m_placement;
};

// Places a two-segment limb whose first joint is at the origin of base, bending in the plane of the
// target and the pole (flip bends to the other side). An unreachable target is clamped to the reach. With
// a zero target, a pole on the target line, a zero upper length or a non-finite input there is no plane or no
// triangle: both outputs keep the base frame. A zero lower length gives the lower frame the upper one's axes.
void SolveTwoBone(const M44d& base, M44d& upperOut, double upperLength, M44d& lowerOut, double lowerLength,
                  const V3d& target, const V3d& pole, int32_t flip);

// The body proportions: 39 values, each written into one component of a length node's local offset.
struct SkeletonProportions {
    static constexpr int32_t kCount = 39;
    std::array<double, kCount> values{};
};

// Where SetBodyProportions writes each value: the length node and the component (0 x, 1 y, 2 z).
struct SkeletonProportionTarget {
    const char* node;
    int32_t component;
};
const std::array<SkeletonProportionTarget, SkeletonProportions::kCount>& SkeletonProportionTargets();

// Built once from single-precision constants; a copy on every call.
SkeletonProportions GetDefaultSkeletonProportions();

// Multiplies the upper 3x3 block by s.
void ScaleRotation(M44d& matrix, double s);
double Clamp(double value, double low, double high);
// to - from brought into [-180, 180] by whole turns (degrees).
double WrappedAngleDifference(double from, double to);
// The target rotation written with the angles closest to the current ones (degrees).
V3d NearestEquivalentEuler(const V3d& current, const V3d& target);

} // namespace Velkor::RySys
