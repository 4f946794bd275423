// Joint lists of a route and one CCD sweep over them.
#include <algorithm>
#include <cmath>

#include "n3dcore/ik/N3DIkCcd.h"
#include "n3dcore/scene/N3DJointFrame.h"
#include "n3dcore/scene/N3DJointLimits.h"
#include "n3dcore/scene/N3DNode.h"

namespace N3DCore {

// Turns the joints along a route one after another so that a moving node swings toward a goal, the
// cyclic coordinate descent step of inverse kinematics. SolveSingleRoute builds the route and its
// joint list once, then sweeps it with RotateJoints, which reads world positions afresh for each
// joint. A joint treated as far keeps its place and world rotation while the root turns instead.
// Matrices follow Imath's row-vector order, local times parent, so multiplying by a transposed
// parent rotation brings a world rotation into the parent's frame; a node without a parent counts
// as having an identity one.
M33f ParentWorldRotation(N3DNode* node) {
    N3DNode* parent = node->GetParent();
    return parent ? parent->GetWorldRotation() : M33f();
}

void MoveRootToKeepNode(N3DNode* root, N3DNode* node, const V3f& place) {
    // The drift is a world vector while the translation belongs to the root's parent's frame, so
    // it is turned back by the parent's rotation before it is subtracted.
    const V3f delta = (node->GetWorldPosition() - place) * ParentWorldRotation(root).transposed();
    V3f scaled;
    root->GetScaledTranslation(scaled);
    root->SetScaledTranslation(scaled - delta);
}

// The node's rotation relative to the root is node * root^T and stays fixed; solving relative *
// newRoot = wanted gives root * node^T * wanted, and the last factor makes that local. If wanted
// is the node's present world rotation, the root's own rotation comes back unchanged.
M33f RootRotationKeepingNode(const M33f& wanted, N3DNode* node, N3DNode* root) {
    return root->GetWorldRotation() * node->GetWorldRotation().transposed() * wanted *
           ParentWorldRotation(root).transposed();
}

void N3DIkCcd::BuildJointList(std::vector<N3DIKCcdJoint>& out, int32_t split, const N3DIKRoute& route, bool weighted,
                              bool sortByStiffness) {
    out.clear();
    // Entry 0 is the node being moved, so joints start at 1. farSide is taken from the route index
    // here because the sort below loses that index.
    for (size_t i = 1; i < route.size(); ++i) {
        N3DIKCcdJoint joint;
        joint.node = route[i];
        joint.farSide = split != -1 && int32_t(i) >= split;
        joint.stiffness = route[i] ? route[i]->rotstiffness : 0.0f;
        out.push_back(joint);
    }
    const size_t k = out.size();
    if (weighted && sortByStiffness) {
        std::stable_sort(out.begin(), out.end(),
                         [](const N3DIKCcdJoint& a, const N3DIKCcdJoint& b) { return a.stiffness < b.stiffness; });
    }
    // Each weight is a share of the turn still left when the joint is reached, so the last one
    // gets 1. Three unsorted joints get 1/3, 1/2 and 1; sorted stiffnesses 1, 1 and 2 get 1/4, 1/3
    // and 1.
    for (size_t i = 0; i < k; ++i) {
        if (!weighted) {
            out[i].weight = 1.0f;
            continue;
        }
        const float even = 1.0f / float(k - i);
        if (!sortByStiffness) {
            out[i].weight = even;
            continue;
        }
        float sum = 0.0f;
        for (size_t j = i; j < k; ++j) sum += out[j].stiffness;
        // Joints without stiffness share the rest evenly.
        out[i].weight = sum != 0.0f ? out[i].stiffness / sum : even;
    }
}

void N3DIkCcd::RotateJoints(const std::vector<N3DIKCcdJoint>& joints, const V3f& goal, bool weighted, int32_t kind,
                            N3DNode* root, bool applyLimits, bool decelerate, N3DNode* moving, float factor) {
    if (!root || !moving || !IsFiniteIKPoint(goal)) return;
    for (const N3DIKCcdJoint& joint : joints) {
        N3DNode* r = joint.node;
        if (!r) continue;
        const V3f pr = r->GetWorldPosition();
        // Read again for each joint, since the joints handled before have shifted the moving node.
        const V3f from = moving->GetWorldPosition() - pr, to = goal - pr;
        Quatf q;
        q.setRotation(from, to);
        if (weighted) {
            const float s = std::clamp(q.r, -1.0f, 1.0f);
            const V3f axis = q.v.normalized();
            // The half angle from both parts: acos of the scalar alone loses small turns to its rounding.
            const float theta = 2.0f * std::atan2(q.v.length(), s) * joint.weight * factor;
            // A quaternion holds half its angle: a 90 degree turn at weight 1/3 and factor 1 gives
            // a theta of 30 degrees, rebuilt from the cosine and sine of 15. Unweighted turns skip
            // this and ignore factor.
            q = Quatf(std::cos(theta / 2.0f), axis * std::sin(theta / 2.0f));
        }
        const Quatf old = r->rotquat;
        const M33f turn = q.toMatrix33();
        const bool far = kind == 3 || (kind == 2 && joint.farSide);
        // The zones and the limits read only the joint's own rotation: it is stored once, at the end.
        auto settle = [&](Quatf turned) {
            // Slowing comes before limiting, so the limits have the last word.
            if (decelerate) turned = DeceleratedRotation(r, old, turned);
            r->SetRotation(LimitedJointRotation(r, turned));
        };
        if (!far) {
            if (applyLimits) {
                settle(r->WorldTurnedRotation(turn));
            } else {
                r->SetWorldRotation(turn);
            }
            continue;
        }
        // Has to be read before the root turns; kept below needs the parent's rotation after it,
        // and together they give the joint its former world rotation under the turned root.
        const M33f rw = r->GetWorldRotation();
        root->SetWorldRotation(turn);
        const M33f kept = rw * ParentWorldRotation(r).transposed();
        if (!applyLimits) {
            r->SetRotationFromMatrix(kept);
            MoveRootToKeepNode(root, r, pr);
            continue;
        }
        // The root's turn back below reads rotations only, and moving the root moves every node alike: one
        // translation fix after it puts the joint back where two would.
        settle(RotationQuat(kept));
        // A slowed or limited joint no longer stands at rw, so the root takes up the difference.
        root->SetRotationFromMatrix(RootRotationKeepingNode(rw, r, root));
        MoveRootToKeepNode(root, r, pr);
    }
}

void ApplyDecelerateZones(N3DNode* node, const Quatf& oldRotation) {
    if (!node) return;
    node->SetRotation(DeceleratedRotation(node, oldRotation, node->rotquat));
}

// Works axis by axis on swing-twist angles and scales only a move that starts inside a zone and
// goes deeper; moves back out, or from outside the zone, pass at full size.
Quatf DeceleratedRotation(N3DNode* node, const Quatf& oldRotation, const Quatf& newRotation) {
    // Zones that start beyond a half turn, on axes that may move, never slow anything: every angle lies
    // within one.
    bool idle = true;
    const N3DFloatPair* lo[3] = {&node->angledecminx, &node->angledecminy, &node->angledecminz};
    const N3DFloatPair* hi[3] = {&node->angledecmaxx, &node->angledecmaxy, &node->angledecmaxz};
    const N3DFloatPair* lim[3] = {&node->anglelimitx, &node->anglelimity, &node->anglelimitz};
    for (int a = 0; a < 3 && idle; ++a) {
        // A locked axis rules out the shortcut because its old angle must still be restored below.
        const bool still = std::fabs(lim[a]->first) < 0.0001f && std::fabs(lim[a]->second) < 0.0001f;
        idle = !still && lo[a]->first <= -3.1415927f && hi[a]->first >= 3.1415927f;
    }
    if (idle) return newRotation;
    V3f oldAngles, newAngles;
    QuatToSwingTwist(oldRotation, oldAngles, node->anglereferencetype, node->anglelimitrottype);
    QuatToSwingTwist(newRotation, newAngles, node->anglereferencetype, node->anglelimitrottype);
    const N3DFloatPair* lower[3] = {&node->angledecminx, &node->angledecminy, &node->angledecminz};
    const N3DFloatPair* upper[3] = {&node->angledecmaxx, &node->angledecmaxy, &node->angledecmaxz};
    const N3DFloatPair* range[3] = {&node->anglelimitx, &node->anglelimity, &node->anglelimitz};
    V3f result;
    for (int a = 0; a < 3; ++a) {
        const float s1 = lower[a]->first, s2 = lower[a]->second, h1 = upper[a]->first, h2 = upper[a]->second;
        const float rmin = node->decminratio[a], rmax = node->decmaxratio[a];
        const float o = oldAngles[a], n = newAngles[a];
        float f = 1.0f;
        if (std::fabs(range[a]->second) < 0.0001f && std::fabs(range[a]->first) < 0.0001f) {
            f = 0.0f;
        } else if (s1 > o) {
            if (o > n) {
                // With s1 = -1, s2 = -2 and rmin = 0.2, a move from -1.5 to -1.8 gets f = 0.5 and
                // ends at -1.65; one to -2.2 passes s2, gets 0.2 and ends at -1.64. The division
                // is reached only when s2 <= n < o < s1, so it never divides by zero.
                f = s2 > n ? rmin : 1.0f - (o - s1) / (s2 - s1);
                f = std::max(f, rmin);
            }
        } else if (h1 < o && o < n) {
            f = h2 < n ? rmax : 1.0f - (o - h1) / (h2 - h1);
            f = std::max(f, rmax);
        }
        result[a] = o + (n - o) * f;
    }
    return SwingTwistToQuat(result, node->anglereferencetype, node->anglelimitrottype);
}

void N3DIkCcd::SolveSingleRoute(const V3f& target, N3DNode* root, N3DNode* effector, N3DNode* pin, bool weighted,
                                bool applyLimits, bool decelerate, int32_t sweeps) {
    if (!IsFiniteIKPoint(target)) return;
    N3DIKRoute route;
    N3DIKRouteCodes codes;
    RebuildIKRoute(root, effector, pin, route, codes);
    // A single node leaves no joint to turn, and an empty route has no route[0] for the sweep.
    if (route.size() < 2) return;
    int32_t split, kind;
    FindRouteSplit(codes, split, kind);
    std::vector<N3DIKCcdJoint> joints;
    // decelerate doubles as the sort flag, so stiffness shapes the weights only when weighted and
    // decelerate are both set.
    BuildJointList(joints, split, route, weighted, decelerate);
    for (int32_t i = 0; i < sweeps; ++i)
        RotateJoints(joints, target, weighted, kind, root, applyLimits, decelerate, route[0], 1.0f);
}

} // namespace N3DCore
