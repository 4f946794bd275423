#pragma once
// Ties an object layer's node tree to another layer and keeps its pose coherent after an edit: every node
// gets back the world rotation it had before, except where the binding or its rig decides otherwise, and
// the root moves so that an anchor node keeps its place.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <Imath/ImathMatrix.h>

#include "n3dcore/N3DString.h"

namespace N3DCore {

class N3DLayerBinding;
class N3DNode;
class N3DObjectLayer;

// Keys of the binding's maps: items of the bound layer, usually its nodes.
using N3DBindingKey = const void*;

// The inverse kinematics' rig object, owned by the binding.
class N3DLayerBindingRig {
public:
    virtual ~N3DLayerBindingRig() = default;
    // Runs once per update after the world rotations are recorded; may rewrite them through
    // N3DLayerBinding::SetRotationOverride.
    virtual void RunRigStep(N3DLayerBinding& binding) = 0;
};

// The inverse kinematics' chain record as the binding reads it.
class N3DLayerBindingChain {
public:
    virtual ~N3DLayerBindingChain() = default;
    // First node: the anchor of a plain update; last node: the anchor in twist mode.
    virtual const std::vector<N3DNode*>& GetNodes() const = 0;
    // The first node is the chain's reference node.
    virtual const std::vector<N3DNode*>& GetReferenceNodes() const = 0;
    // Upper-left 3x3 used; may be null.
    virtual const Imath::M44f* GetReferenceMatrix() const = 0;
};

class N3DLayerBinding {
public:
    N3DLayerBinding();
    N3DLayerBinding(const N3DLayerBinding&) = delete;
    N3DLayerBinding& operator=(const N3DLayerBinding&) = delete;
    virtual ~N3DLayerBinding();

    bool OwnsNode(N3DNode* node) const;
    void SetTwistMode(uint8_t value) { twistMode = value != 0; }
    N3DNode* GetBoundRoot() const;
    bool IsExcludedNode(N3DNode* node) const { return exclusions.count(node) != 0; }
    bool IsMappedNode(N3DNode* node) const { return mainNodeMap.count(node) != 0; }
    // The first key, in key order, mapped to the node; null for none.
    N3DBindingKey GetKeyOfNode(const N3DNode* node) const;
    N3DNode* FindNodeForItem(N3DBindingKey item) const;
    N3DNode* FindNodeForNode(N3DNode* node) const;
    N3DNode* FindNodeForName(N3DBindingKey key) const;
    void SetRotationOverride(N3DBindingKey key, const Imath::M33f& rotation) { recordedRotations[key] = rotation; }
    void Update(bool keepGround);

    // The steps of Update.
    void CollectWorldRotations(N3DNode* node);
    void CollectMappedRotations();
    void ApplyChainRotations();
    void ReapplyWorldRotations(N3DNode* node, bool fixedJoints);

    std::unique_ptr<N3DLayerBindingRig> rig;
    N3DNode* root = nullptr;
    std::set<N3DNode*> exclusions;
    std::map<N3DBindingKey, N3DNode*> itemMap;
    std::map<N3DNode*, N3DNode*> nodeMap;
    std::map<N3DBindingKey, N3DNode*> nameMap;
    std::map<N3DString, Imath::M44f> namedRotations;
    std::vector<N3DNode*> groundCandidates;
    bool twistMode = false;
    const N3DLayerBindingChain* chain = nullptr;
    std::vector<N3DNode*> listedNodes;
    int32_t chainRotationsOn = 0;
    std::map<N3DBindingKey, N3DNode*> mainNodeMap;
    std::map<N3DBindingKey, Imath::M33f> recordedRotations;
    std::map<N3DBindingKey, Imath::M33f> secondRotations;
    bool fixedJointsOn = false;
    std::unique_ptr<N3DObjectLayer> boundLayer;

private:
    N3DNode* FindAnchor(bool keepGround) const;
};

} // namespace N3DCore
