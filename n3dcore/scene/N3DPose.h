#pragma once
// A snapshot of the transforms of scene nodes, kept as a tree of pose nodes that mirrors the scene tree,
// applied back by node name or through the node each pose node was captured from.
#include <cstdint>
#include <unordered_set>
#include <vector>

#include <Imath/ImathBox.h>
#include <Imath/ImathVec.h>

#include "framework/foundation/ZTString.h"
#include "n3dcore/scene/N3DNode.h"

namespace N3DCore {

class CPoseNode : public N3DNode {
public:
    CPoseNode() = default;
    ~CPoseNode() override = default;

    N3DNode* source = nullptr;  // not owned
    uint8_t enabled = 1;
};

class N3DPose {
public:
    N3DPose() = default;
    N3DPose(const N3DPose&) = delete;
    N3DPose& operator=(const N3DPose&) = delete;
    virtual ~N3DPose();

    void Clear();
    // A new pose node copied from the scene node, under parent or as a new root; with recursive, the
    // scene node's children too. Null for a null scene node.
    CPoseNode* AddNodeFromScene(N3DNode* sceneNode, CPoseNode* parent, bool recursive);
    CPoseNode* AddNode(N3DNode* sceneNode, bool recursive) { return AddNodeFromScene(sceneNode, nullptr, recursive); }
    CPoseNode* CopyNodeTree(const CPoseNode* poseNode, CPoseNode* parent, bool recursive);
    // The pose node trees only; name, tags and skirt lists are not copied.
    void CopyFrom(const N3DPose& other);
    void ApplyToScene(N3DNode* sceneRoot, bool scale, bool rotation, bool translation);
    void CaptureTranslationsFromScene(N3DNode* sceneRoot);
    void BlendIntoScene(N3DNode* sceneRoot, float weight, bool scale, bool rotation, bool translation);
    void ApplyToLinkedNodes(bool scale, bool rotation, bool translation);
    // Pose nodes captured from the nodes named lose their link to them (nodes about to be freed).
    void UnlinkNodes(const std::unordered_set<const void*>& gone);
    Imath::Box3f& ComputeBounds(Imath::Box3f& out, bool includeParents);
    const std::vector<CPoseNode*>& GetRoots() const { return roots; }
    // Every pose node of every tree.
    size_t GetNodeCount() const;

    int32_t reserved = 0;
    int32_t sceneManagerFlag = 0;
    // Its node count (at least one) as the scene manager's pose history recorded it, so that the history's
    // budget is kept without walking every pose it holds.
    size_t recordedNodeCount = 0;
    Zantor::ZTString aliasName;
    std::vector<Zantor::ZTString> searchTags;
    void* owner = nullptr;
    std::vector<Imath::V3f> skirtPoints;
    std::vector<Imath::V3f> skirtVectors;

private:
    // Every pose node, roots in order, each tree parent first.
    template <class F>
    void ForEachNode(F&& visit) const;

    std::vector<CPoseNode*> roots;
};

// Copies transforms, names, flags and joint settings through the node's setters (the enabled flag too
// between pose nodes). Null arguments: nothing.
void CopyNodeSettings(N3DNode* destination, const N3DNode* source);
// Moves the scene node the part t of the way to the pose node in the selected transforms.
bool BlendNodeTransform(N3DNode* sceneNode, const N3DNode* poseNode, float t, bool scale, bool rotation,
                        bool translation);

} // namespace N3DCore
