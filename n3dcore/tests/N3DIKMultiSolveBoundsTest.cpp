// Multi-pin solves seen from outside: the anchors' orientation drift of accepted solves against numpy's
// forward kinematics, the settle as its five circle solves and the return, and drags on skeletons whose
// joints all have angle limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "N3DIKTestBuilder.h"
#include "n3dcore/ik/N3DIKIkCcdMulti.h"
#include "n3dcore/ik/N3DIKIkManager.h"
#include "n3dcore/scene/N3DJointFrame.h"

using namespace N3DCore;
using namespace n3dtest;

namespace {

V3f Position(N3DNode* n) { return n->GetWorldPosition(); }

// The nodes' local transforms as the oracle reads them: parent, quaternion, translation, all as hex floats.
std::string Locals(const IKRig& r) {
    std::string q = std::to_string(r.t.nodes.size());
    for (size_t i = 0; i < r.t.nodes.size(); ++i) {
        const N3DNode* node = r.t.nodes[i];
        q += " " + std::to_string(r.t.parent[i]);
        q += " " + HexFloat(node->rotquat.r) + " " + HexFloat(node->rotquat.v.x) + " " + HexFloat(node->rotquat.v.y) +
             " " + HexFloat(node->rotquat.v.z);
        q += " " + HexFloat(node->trans.x) + " " + HexFloat(node->trans.y) + " " + HexFloat(node->trans.z);
    }
    return q;
}

} // namespace

// Every accepted solve keeps the summed orientation drift of the pins' anchors, 1 - |qa . qw| each, below
// 0.01 per used pin, and their positions within the Part's bounds; numpy recomputes the world frames
// from the local transforms.
TEST(N3DIKMultiSolveBounds, AcceptedSolvesKeepTheAnchorsTurnedAsPinned) {
    const char* model = R"PY(
import sys
import numpy as np
from scipy.spatial.transform import Rotation
for line in sys.stdin:
    locals_, anchors = line.split('|')
    w = locals_.split()
    n = int(w[0])
    rot, pos = [None] * n, [None] * n
    for i in range(n):
        p = int(w[1 + 8 * i])
        q = [float.fromhex(x) for x in w[2 + 8 * i:6 + 8 * i]]
        t = np.array([float.fromhex(x) for x in w[6 + 8 * i:9 + 8 * i]])
        local = Rotation.from_quat([q[1], q[2], q[3], q[0]]).as_matrix().T
        if p < 0:
            rot[i], pos[i] = local, t
        else:
            rot[i], pos[i] = local @ rot[p], t @ rot[p] + pos[p]
    a = anchors.split()
    drift, offset, k = 0.0, 0.0, 0
    while k < len(a):
        body = int(a[k])
        m = np.array([float.fromhex(x) for x in a[k + 1:k + 13]]).reshape(4, 3)
        k += 13
        qa = Rotation.from_matrix(m[:3].T).as_quat()
        qw = Rotation.from_matrix(rot[body].T).as_quat()
        drift += 1.0 - abs(float(qa @ qw))
        offset += float(np.linalg.norm(pos[body] - m[3]))
    print(repr(drift), repr(offset))
)PY";
    std::vector<std::string> questions;
    std::vector<size_t> pinCounts;
    for (int k = 0; k < 18; ++k) {
        const int n = 20 + (k * 7) % 21;
        IKRig r(uint32_t(k) * 104729u + 3u, n);
        std::mt19937 rng{uint32_t(k) + 101u};
        const int dragged = int(rng() % uint32_t(n));
        std::vector<int> pins;
        while (int(pins.size()) < 2 + k % 3) {
            const int p = int(rng() % uint32_t(n));
            if (p != dragged && std::find(pins.begin(), pins.end(), p) == pins.end()) pins.push_back(p);
        }
        r.Select(pins);
        ASSERT_TRUE(r.Prepare(dragged));
        if (r.solver.usedPins.size() < 2) continue;
        std::string anchors;
        for (const N3DIKRootEntry& e : r.solver.usedPins) {
            N3DIKBody* anchor = nullptr;
            M44f matrix;
            ASSERT_TRUE(N3DIKRootEntry::FindAnchor(r.solver.usedPins, e.body, &anchor, &matrix));
            anchors += " " + std::to_string(r.t.IndexOf(anchor));
            for (int row = 0; row < 4; ++row)
                for (int c = 0; c < 3; ++c) anchors += " " + HexFloat(matrix[row][c]);
        }
        const auto before = r.Locals();
        N3DIKMultiRequest request;
        request.target = Position(r.t.nodes[size_t(dragged)]) + (k % 2 ? 0.08f : 0.3f) * V3f(-0.36f, 0.48f, 0.8f);
        request.restoreOnFailure = true;
        ASSERT_TRUE(r.solver.Solve(request));
        if (r.Locals() == before) continue;  // not accepted, restored
        questions.push_back(Locals(r) + " |" + anchors);
        pinCounts.push_back(r.solver.usedPins.size());
    }
    ASSERT_GE(questions.size(), 3u) << "enough accepted solves to judge";
    const auto answers = testkit::RunPython(model, questions);
    ASSERT_EQ(answers.size(), questions.size());
    for (size_t c = 0; c < answers.size(); ++c) {
        std::istringstream s(answers[c]);
        double drift = -1, offset = -1;
        s >> drift >> offset;
        EXPECT_LT(drift, 0.01 * double(pinCounts[c]) + 1e-5) << "accepted solve " << c;
        EXPECT_GE(drift, 0.0);
        EXPECT_LT(offset, 1.5 * 0.75 * double(pinCounts[c]) + 1e-4) << "accepted solve " << c;
    }
}

// Settle is the five solves to the circle's targets, each followed by a fresh read of the frames, and a
// solve back to the dragged body's place: a rig settled and its twin driven through those steps end
// bit for bit alike.
TEST(N3DIKMultiSolveBounds, SettleIsItsFiveCircleSolvesAndTheReturn) {
    int moved = 0;
    for (int k = 0; k < 6; ++k) {
        const uint32_t seed = uint32_t(k) + 400u;
        const int n = 14 + 3 * k, dragged = n - 1 - k % 3;
        const std::vector<int> pins{k % 4, 5 + k % 5};
        const int strength = 1 + k % 3;
        IKRig settled(seed, n), driven(seed, n);
        settled.Select(pins);
        driven.Select(pins);
        ASSERT_TRUE(settled.Prepare(dragged));
        ASSERT_TRUE(driven.Prepare(dragged));
        const auto start = settled.Locals();
        ASSERT_TRUE(start == driven.Locals());
        ASSERT_TRUE(settled.solver.Settle(strength));

        std::vector<V3f> targets;
        ASSERT_TRUE(driven.solver.SettleTargets(strength, targets));
        ASSERT_EQ(targets.size(), 6u);
        N3DIKMultiRequest request;
        request.limits = true;
        request.stiffnessWeight = true;
        request.restoreOnFailure = true;
        driven.solver.RefreshFrames();
        for (size_t i = 0; i < 5; ++i) {
            request.target = targets[i];
            driven.solver.Solve(request);
            driven.solver.RefreshFrames();
        }
        request.target = targets[5];
        driven.solver.Solve(request);
        EXPECT_TRUE(settled.Locals() == driven.Locals()) << "case " << k;
        if (!(settled.Locals() == start)) ++moved;
        EXPECT_EQ(settled.ik.GetBusyCount(), 0);
    }
    EXPECT_GT(moved, 0) << "some settle moved the skeleton";
}

// Drag steps on skeletons whose joints all carry angle limits tight enough that the same drags without
// the limit switch leave some joints outside them: with the switch on, every joint of an accepted pose
// lies inside its limits, and the pins stay within the reach bound.
TEST(N3DIKMultiSolveBounds, DragsWithJointLimitsKeepEveryJointInsideItsLimits) {
    const N3DFloatPair twist{-0.4f, 0.4f}, swing{-0.35f, 0.35f};
    int accepted = 0;
    for (int k = 0; k < 8; ++k) {
        const int n = 20 + 2 * k;
        IKRig r(uint32_t(k) * 31u + 900u, n);
        std::mt19937 turns{uint32_t(k) + 70u};
        for (size_t i = 1; i < r.t.nodes.size(); ++i) {
            N3DNode* node = r.t.nodes[i];
            // A start inside the limits: a turn of at most 0.2 about a random axis.
            const V3f axis(float(turns() % 2001) / 1000.0f - 1.0f, float(turns() % 2001) / 1000.0f - 1.0f, 1.0f);
            Quatf q;
            q.setAxisAngle(axis.normalized(), float(turns() % 2001) / 5000.0f - 0.2f);
            node->SetRotation(q);
            node->isanglelimitfreex = node->isanglelimitfreey = node->isanglelimitfreez = false;
            node->SetLimitAreaAngles(&twist, &swing, &swing, true);
        }
        std::mt19937 rng{uint32_t(k) + 7u};
        const int dragged = 1 + int(rng() % uint32_t(n - 1));
        std::vector<int> pins;
        while (pins.size() < 2 + size_t(k % 2)) {
            const int p = int(rng() % uint32_t(n));
            if (p != dragged && std::find(pins.begin(), pins.end(), p) == pins.end()) pins.push_back(p);
        }
        r.Select(pins);
        ASSERT_TRUE(r.Prepare(dragged));
        if (r.solver.usedPins.size() < 2) continue;
        std::vector<V3f> pinPlaces;
        for (const N3DIKRootEntry& e : r.solver.usedPins) pinPlaces.push_back(Position(e.body->node));
        const V3f start = Position(r.t.nodes[size_t(dragged)]);
        for (int step = 1; step <= 4; ++step) {
            ASSERT_TRUE(r.Prepare(dragged));
            const auto before = r.Locals();
            N3DIKMultiRequest request;
            request.target = start + 0.25f * float(step) * V3f(0.48f, 0.6f, -0.64f);
            request.limits = true;
            request.stiffnessOrder = request.stiffnessWeight = true;
            request.restoreOnFailure = true;
            ASSERT_TRUE(r.solver.Solve(request));
            EXPECT_EQ(r.ik.GetBusyCount(), 0);
            if (r.Locals() == before) continue;
            ++accepted;
            for (size_t i = 1; i < r.t.nodes.size(); ++i) {
                V3f angles;
                GetNodeSwingTwist(r.t.nodes[i], angles);
                EXPECT_GE(angles.x, twist.first - 1e-3f) << "case " << k << " step " << step << " node " << i;
                EXPECT_LE(angles.x, twist.second + 1e-3f) << "case " << k << " step " << step << " node " << i;
                EXPECT_GE(angles.y, swing.first - 1e-3f) << "case " << k << " step " << step << " node " << i;
                EXPECT_LE(angles.y, swing.second + 1e-3f) << "case " << k << " step " << step << " node " << i;
                EXPECT_GE(angles.z, swing.first - 1e-3f) << "case " << k << " step " << step << " node " << i;
                EXPECT_LE(angles.z, swing.second + 1e-3f) << "case " << k << " step " << step << " node " << i;
                EXPECT_NEAR(r.t.nodes[i]->rotquat.length(), 1.0f, 1e-5f);
            }
            for (size_t p = 0; p < pinPlaces.size(); ++p)
                EXPECT_LE((Position(r.solver.usedPins[p].body->node) - pinPlaces[p]).length(), 0.3f + 1e-4f);
        }
    }
    EXPECT_GT(accepted, 0) << "some drag steps accepted";
}
