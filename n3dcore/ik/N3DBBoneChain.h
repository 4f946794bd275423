#pragma once
// B-bone chains: segment nodes that bend smoothly between a few control nodes. From the control nodes'
// world rotations each chain derives its frame, interpolates key rotations along its segments and turns
// them so the chain's end still points where its frame says; the results go to the owning rig, keyed by
// segment node.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <Imath/ImathMatrix.h>
#include <Imath/ImathVec.h>

#include "n3dcore/N3DString.h"
#include "n3dcore/mesh/N3DLayerBinding.h"

namespace N3DCore {

class N3DNode;
class N3DBBoneRig;

class N3DBBoneChain {
public:
    N3DBBoneChain(N3DBBoneRig* owner, N3DBBoneChain* parent);
    ~N3DBBoneChain();
    N3DBBoneChain(const N3DBBoneChain&) = delete;
    N3DBBoneChain& operator=(const N3DBBoneChain&) = delete;

    // Only on the root chain: frames of the whole tree first, then its rotations.
    void Update();
    void ComputeFrames();
    void ComputeRotations();
    void InterpolateKeys();
    Imath::M33f ApplyShoulderStretch(const Imath::M33f& l) const;

    N3DBBoneRig* owner;
    N3DBBoneChain* parent;
    std::vector<std::unique_ptr<N3DBBoneChain>> children;
    std::vector<N3DString> names, segmentNames;
    std::vector<N3DNode*> controlNodes;
    std::vector<N3DNode*> segmentNodes;
    std::vector<Imath::V3f> restDirections;
    std::vector<Imath::V3f> boneVectors;
    std::vector<float> stretchTarget;
    std::vector<int32_t> segmentKeyIndex;
    std::vector<float> segmentKeyWeight;
    Imath::M33f restFrame, preFrame, postFrame;
    std::vector<Imath::M33f> controlPre, segmentPre, controlPost, segmentPost;
    std::vector<Imath::M33f> keys;
    std::vector<Imath::M33f> segmentRotations;
    Imath::M33f chainFrame, relativeFrame, finalFrame;
    std::vector<Imath::M33f> segmentWorld;
};

// The binding's rig for b-bones: each update runs the chain tree and writes the segment rotations over the
// recorded world rotations.
class N3DBBoneRig : public N3DLayerBindingRig {
public:
    void RunRigStep(N3DLayerBinding& binding) override;

    std::unique_ptr<N3DBBoneChain> rootChain;
    float minLength = 0.0f;  // the shortest chord that is re-aimed
    std::map<N3DNode*, Imath::M33f> results;
};

} // namespace N3DCore
