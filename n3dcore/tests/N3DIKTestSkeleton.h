/*
 * Builds a fixed node tree from a table whose rows follow the Bone order, so one enum value serves
 * as row number, as index into nodes and as parent link. The constructor creates parents before
 * children; root owns the top node, and nodes holds plain pointers that are good while the tree
 * lives. Indices turns a route of nodes back into Bone values.
 */
#pragma once
// A 20-node two-armed skeleton for the inverse-kinematics tests: a spine with a head, two arms with hands
// and fingers, and one leg, every node a skeleton node with a little rotation of its own.
#include <memory>
#include <string>
#include <vector>

#include "n3dcore/scene/N3DNode.h"

namespace n3dtest {

// Values run from 0 without gaps, so BoneCount is 20. A new bone needs a table row at the same
// place.
enum Bone {
    Root, Spine1, Spine2, Chest, Neck, Head, HeadTop, LShoulder, LArm, LFore, LHand, LFinger,
    RShoulder, RArm, RFore, RHand, RFinger, LThigh, LShin, LFoot, BoneCount
};

struct TwoArmedSkeleton {
    std::unique_ptr<N3DCore::N3DNode> root;
    std::vector<N3DCore::N3DNode*> nodes;
    N3DCore::N3DNode* operator[](int bone) const { return nodes[size_t(bone)]; }

    TwoArmedSkeleton() {
        using N3DCore::V3f;
        struct Spec {
            int parent;
            const char* name;
            V3f trans;
        };
        // A missing row would still compile, leaving the last one with parent 0 and a null name.
        const Spec specs[BoneCount] = {
            {-1, "root", V3f(0, 1, 0)},           {Root, "spine1", V3f(0, 0.1f, 0)},
            {Spine1, "spine2", V3f(0, 0.1f, 0)},  {Spine2, "chest", V3f(0, 0.15f, 0)},
            {Chest, "neck", V3f(0, 0.15f, 0)},    {Neck, "head", V3f(0, 0.1f, 0)},
            {Head, "headtop", V3f(0, 0.1f, 0)},   {Chest, "lshoulder", V3f(0.05f, 0.1f, 0)},
            {LShoulder, "larm", V3f(0.1f, 0, 0)}, {LArm, "lfore", V3f(0.25f, 0, 0)},
            {LFore, "lhand", V3f(0.25f, 0, 0)},   {LHand, "lfinger", V3f(0.08f, 0, 0)},
            {Chest, "rshoulder", V3f(-0.05f, 0.1f, 0)}, {RShoulder, "rarm", V3f(-0.1f, 0, 0)},
            {RArm, "rfore", V3f(-0.25f, 0, 0)},   {RFore, "rhand", V3f(-0.25f, 0, 0)},
            {RHand, "rfinger", V3f(-0.08f, 0, 0)}, {Root, "lthigh", V3f(0.1f, -0.05f, 0)},
            {LThigh, "lshin", V3f(0, -0.4f, 0)},  {LShin, "lfoot", V3f(0, -0.4f, 0)},
        };
        for (int i = 0; i < BoneCount; ++i) {
            auto* n = new N3DCore::N3DNode;
            n->SetName(N3DCore::N3DString(specs[i].name));
            n->SetTranslation(specs[i].trans);
            N3DCore::Quatf q;
            // The y part of 1 keeps the axis from having zero length. LArm, number 8, turns 0.15
            // radians about (0.3, 1, 0.4); numbers divisible by 5 get angle 0.
            q.setAxisAngle(V3f(0.3f, 1, 0.2f * float(i % 3)).normalized(), 0.05f * float(i % 5));
            n->SetRotation(q);
            n->isskeleton = true;
            if (specs[i].parent < 0) {
                root.reset(n);
            } else {
                // Requires the parent's number to be lower than i, as nodes holds just the earlier
                // ones.
                nodes[size_t(specs[i].parent)]->AddChild(n);
            }
            nodes.push_back(n);
        }
    }

    // Keeps order and repeats; a node outside this skeleton gives -1.
    std::vector<int> Indices(const std::vector<N3DCore::N3DNode*>& route) const {
        std::vector<int> out;
        for (N3DCore::N3DNode* n : route) {
            int k = -1;
            for (int i = 0; i < BoneCount; ++i)
                if (nodes[size_t(i)] == n) k = i;
            out.push_back(k);
        }
        return out;
    }
};

} // namespace n3dtest
