/*
 * Bends chains of segment nodes after their control nodes, in two passes over a tree of chains.
 * ComputeFrames covers the whole tree first, parent before child, because a child's frame is taken
 * relative to its parent's. ComputeRotations then makes key rotations from the control nodes,
 * blends them along the segments and stores world rotations in the owner's results, which
 * RunRigStep hands to the binding. Vectors are rows here, so in a product the left matrix acts
 * first and a transposed rotation is its inverse.
 */
#include "n3dcore/ik/N3DBBoneChain.h"

#include <Imath/ImathMatrixAlgo.h>
#include <Imath/ImathQuat.h>

#include <algorithm>
#include <cmath>

#include "n3dcore/scene/N3DNode.h"

namespace N3DCore {

using Imath::M33f;
using Imath::Quatf;
using Imath::V3f;

namespace {

M33f ShortestArc(const V3f& from, const V3f& to) { return Quatf().setRotation(from, to).toMatrix33(); }

Quatf ToQuat(const M33f& m) {
    const Imath::M44f m4(m[0][0], m[0][1], m[0][2], 0, m[1][0], m[1][1], m[1][2], 0, m[2][0], m[2][1], m[2][2], 0, 0, 0,
                         0, 1);
    return Imath::extractQuat(m4);
}

bool IsShoulder(const N3DNode* node) {
    for (const N3DString& name : ShoulderBoneNames()) {
        if (node->name == name) return true;
    }
    return false;
}

} // namespace

N3DBBoneChain::N3DBBoneChain(N3DBBoneRig* owner_, N3DBBoneChain* parent_) : owner(owner_), parent(parent_) {}

N3DBBoneChain::~N3DBBoneChain() = default;

void N3DBBoneChain::Update() {
    // A child chain cannot be updated alone, since its frames need the parent's current
    // chainFrame.
    if (parent) return;
    ComputeFrames();
    ComputeRotations();
}

void N3DBBoneChain::ComputeFrames() {
    if (!controlNodes.empty()) {
        M33f c = controlNodes.front()->GetWorldRotation();
        if (controlNodes.size() >= 3 && !restDirections.empty()) {
            const V3f d = controlNodes.back()->GetWorldPosition() - controlNodes.front()->GetWorldPosition();
            // Turns the first control node's rotation so that the rest direction runs along the
            // chord to the last one. A chord shorter than minLength gives no dependable direction,
            // so the plain rotation stays.
            if (d.length2() >= owner->minLength * owner->minLength) c = c * ShortestArc(restDirections[0] * c, d);
        }
        chainFrame = c;
        relativeFrame = c;
        // Takes the parent's turn out, so that rest, pre and post frames apply to the local part
        // alone; it is put back at the end.
        if (parent) relativeFrame = relativeFrame * parent->chainFrame.transposed();
        M33f l = relativeFrame * restFrame.transposed();
        if (controlNodes.size() == 2 && IsShoulder(controlNodes.front())) l = ApplyShoulderStretch(l);
        finalFrame = preFrame * l * postFrame;
        if (parent) finalFrame = finalFrame * parent->chainFrame;
    }
    for (auto& child : children) child->ComputeFrames();
}

// Scales the tangent of the swing away from the rest direction by ratio, the wanted length over
// the present one. With t = 2, length = 1 and a swing of 45 degrees, the tangent goes from 1 to 2
// and the swing to about 63.4 degrees. Wherever the ratio or the tangent cannot be formed, l comes
// back unchanged.
M33f N3DBBoneChain::ApplyShoulderStretch(const M33f& l) const {
    const float minLength = owner->minLength;
    if (stretchTarget.empty() || restDirections.empty() || segmentNodes.empty() || controlNodes.empty()) return l;
    const float t = stretchTarget[0];
    if (t < minLength) return l;
    const float length = (segmentNodes.back()->GetWorldPosition() - segmentNodes.front()->GetWorldPosition()).length();
    if (length < minLength) return l;
    const float ratio = std::clamp(t / length, 0.2f, 5.0f);
    const M33f p = parent ? parent->chainFrame : M33f();
    // The world chord is brought into the parent's and then the rest frame, where it can be
    // compared with restDirections[0].
    const V3f c = (controlNodes.back()->GetWorldPosition() - controlNodes.front()->GetWorldPosition()) * p.transposed() *
                  restFrame.transposed();
    Quatf q = Quatf().setRotation(restDirections[0], c);
    // q and -q are the same rotation; a non-negative r keeps the half angle within 90 degrees, as
    // the square roots below assume.
    if (q.r < 0.0f) q = -q;
    const M33f qm = q.toMatrix33();
    const float w2 = q.r * q.r;
    // With almost no swing, the divisor sqrt(1 - w2) below would be close to zero.
    if (w2 > 0.999999f) return l;
    const float cosTheta = 2.0f * w2 - 1.0f;
    if (std::fabs(cosTheta) < 1e-6f) return l;
    const float tanTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta)) / cosTheta;
    const float rt = ratio * tanTheta;
    // The sign of cosTheta is carried over, so a swing past 90 degrees stays past it.
    const float cosPhi = (cosTheta < 0.0f ? -1.0f : 1.0f) / std::sqrt(1.0f + rt * rt);
    const float k = std::sqrt((1.0f - cosPhi) / 2.0f) / std::sqrt(1.0f - w2);
    const Quatf turned(std::sqrt((1.0f + cosPhi) / 2.0f), q.v * k);
    // Takes the measured swing out and puts the scaled one in its place.
    return l * qm.transposed() * turned.toMatrix33();
}

void N3DBBoneChain::InterpolateKeys() {
    if (keys.empty()) return;
    if (keys.size() == 1) {
        std::fill(segmentRotations.begin(), segmentRotations.end(), keys[0]);
        return;
    }
    const int32_t count = int32_t(keys.size());
    for (size_t i = 0; i < segmentRotations.size(); ++i) {
        // The index names the upper of two neighbouring keys: index 2 with weight 0.25 lies a
        // quarter of the way from keys[1] to keys[2]. Indices outside the inner range take the
        // first or last key.
        const int32_t e = i < segmentKeyIndex.size() ? segmentKeyIndex[i] : 0;
        if (e <= 0) {
            segmentRotations[i] = keys[0];
        } else if (e >= count) {
            segmentRotations[i] = keys.back();
        } else {
            const Quatf a = ToQuat(keys[size_t(e - 1)]);
            Quatf b = ToQuat(keys[size_t(e)]);
            // Without the flip, slerp could take the long way round between two nearly equal
            // rotations.
            if ((a ^ b) < 0.0f) b = -b;
            const float w = i < segmentKeyWeight.size() ? segmentKeyWeight[i] : 0.0f;
            segmentRotations[i] = Imath::slerp(a, b, w).toMatrix33();
        }
    }
}

void N3DBBoneChain::ComputeRotations() {
    keys.clear();
    if (controlNodes.size() > 1) {
        // The last control node gives no key: four control nodes make three keys, and controlPre
        // and controlPost need an entry for each.
        for (size_t k = 0; k + 1 < controlNodes.size(); ++k) {
            keys.push_back(controlPre[k] * controlNodes[k]->GetWorldRotation() * chainFrame.transposed() *
                           controlPost[k].transposed());
        }
    }
    // Without keys there is nothing to interpolate and no result to give.
    if (!keys.empty() && !boneVectors.empty()) {
        InterpolateKeys();
        const V3f target = boneVectors[0] * finalFrame;
        const size_t n = segmentNodes.size();
        segmentWorld.resize(n > 1 ? n - 1 : 0);
        V3f s(0.0f);
        for (size_t i = 0; i + 1 < n; ++i) {
            segmentWorld[i] = segmentPre[i].transposed() * segmentRotations[i] * segmentPost[i] * finalFrame;
            if (i < boneVectors.size()) s += boneVectors[i] * segmentWorld[i];
        }
        // Bending moves the sum of the bone vectors off its aim. One common turn brings it back
        // onto the target direction and keeps the bend between segments as it is.
        const M33f r = ShortestArc(s, target);
        // n segment nodes give n - 1 rotations, so the last node gets no result from this chain.
        for (size_t i = 0; i + 1 < n; ++i) owner->results[segmentNodes[i]] = segmentWorld[i] * r;
    }
    for (auto& child : children) child->ComputeRotations();
}

void N3DBBoneRig::RunRigStep(N3DLayerBinding& binding) {
    if (!rootChain) return;
    // Otherwise nodes written in an earlier step would be overridden again with old rotations.
    results.clear();
    rootChain->Update();
    for (const auto& [node, rotation] : results) binding.SetRotationOverride(node, rotation);
}

} // namespace N3DCore
