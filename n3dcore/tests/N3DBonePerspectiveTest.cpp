/*
 * Compares bone projections with three references: the plain camera, the parent bone's picture at
 * the shared joint, and a numpy calculation of the same deformations. Each record holds its own
 * viewProjection, and the deform functions move a world point so that the common camera draws it
 * where the record's matrix would. Tests of a whole skeleton add records parent first, set the
 * camera, switch enabled on and then call Update, which fills in the matrices they read. Tests of
 * the deform functions alone write viewProjection by hand and need no Update.
 */
#include <memory>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "n3dcore/scene/N3DBonePerspective.h"
#include "n3dcore/scene/N3DCamera.h"
#include "n3dcore/scene/N3DNode.h"
#include "n3dcore/mesh/N3DObjectLayer.h"
#include "n3dcore/tests/N3DDeepChain.h"
#include "testkit/PythonOracle.h"

using namespace N3DCore;

namespace {

// A chain of bones hip -> knee -> ankle -> toe and an arm beside it.
struct Rig {
    N3DNode hip;
    N3DNode *knee, *ankle, *toe, *hand;
    N3DCamera camera;
    // Members are destroyed in reverse order, so the perspective goes before the camera and the
    // hip whose addresses it was given. Keep it declared after both.
    N3DBonePerspective perspective;
    N3DBonePerspectiveRecord *thigh, *shin, *foot, *arm;

    Rig() {
        knee = new N3DNode;
        ankle = new N3DNode;
        toe = new N3DNode;
        hand = new N3DNode;
        hip.AddChild(knee);
        knee->AddChild(ankle);
        ankle->AddChild(toe);
        hip.AddChild(hand);
        hip.SetTranslation(V3f(0, 1, 0));
        knee->SetTranslation(V3f(0.1f, -0.5f, 0.6f));
        ankle->SetTranslation(V3f(0, -0.5f, 0.3f));
        toe->SetTranslation(V3f(0, -0.05f, 0.2f));
        hand->SetTranslation(V3f(0.5f, 0.2f, 0.4f));
        camera.SetLookAt(V3f(0.5f, 1, 3), V3f(0, 0.5f, 0), V3f(0, 1, 0));
        // The window is 0.1 wide and 0.08 high, the same 1.25 ratio as the 400 by 320 viewport, so
        // both axes have the same pixel scale.
        camera.SetFrustum(0.1f, 100, -0.05f, 0.05f, 0.04f, -0.04f, false);
        camera.SetViewport(400, 320);
        // A record added with a null parent becomes the root and replaces an earlier one, so the
        // other bones must name a parent that already exists. The arm starts at the hip like the
        // thigh, yet hangs below the thigh's record, which gives the root two children.
        thigh = perspective.AddRecord(nullptr, &hip, knee);
        shin = perspective.AddRecord(thigh, knee, ankle);
        foot = perspective.AddRecord(shin, ankle, toe);
        arm = perspective.AddRecord(thigh, &hip, hand);
        for (N3DBonePerspectiveRecord* r : {thigh, shin, foot, arm}) {
            r->strength = 1.0f;
            r->depthGain = 0.8f;
        }
        perspective.SetCamera(&camera);
        perspective.enabled = true;
    }
};

// Multiplies a row vector by the matrix and divides by w. The result is in normalized coordinates,
// -1 to 1 across the window, not in pixels, and w must not be zero.
Imath::V2f Screen(const V3f& p, const M44f& m) {
    const Imath::V4f h = Imath::V4f(p.x, p.y, p.z, 1) * m;
    return Imath::V2f(h.x / h.w, h.y / h.w);
}

} // namespace

TEST(N3DBonePerspective, BoneCamerasStayOffUnderAParallelProjection) {
    Rig rig;
    // The rig leaves enabled set, so it is the parallel projection alone that must keep Update
    // from giving the bones their own cameras. The matrices then stay at identity, the value of a
    // default M44f.
    rig.camera.SetFrustum(0.1f, 100, -2, 2, 1.6f, -1.6f, true);
    EXPECT_FALSE(rig.perspective.IsPerspectiveActive());
    rig.perspective.Update();
    for (N3DBonePerspectiveRecord* r : {rig.thigh, rig.shin, rig.foot})
        EXPECT_EQ(r->projection, M44f());
    EXPECT_EQ(rig.shin->virtualPoint, V3f(0));
    EXPECT_EQ(rig.perspective.view, M44f());
}

TEST(N3DBonePerspective, SingleRootDrawsThroughTheCamera) {
    N3DNode a;
    auto* b = new N3DNode;
    a.AddChild(b);
    b->SetTranslation(V3f(0, 1, 0));
    N3DCamera camera;
    N3DBonePerspective perspective;
    perspective.AddRecord(nullptr, &a, b);
    perspective.SetCamera(&camera);
    perspective.enabled = true;
    perspective.Update();
    // Records are looked up by their start node. The null lookup below must not match the root
    // merely because its parent is null.
    const N3DBonePerspectiveRecord* root = perspective.FindRecord(&a);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(perspective.FindRecord(nullptr), nullptr);
    const M44f p = camera.GetProjectionMatrix();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(root->projection[i][j], p[i][j], 1e-6f);
    // The root's matrix equals the camera's, so projecting with one and going back through the
    // other must return the point itself, up to rounding.
    for (const V3f& q : {V3f(0.2f, 0.3f, -0.1f), V3f(1, -1, 0.5f)}) {
        V3f moved = q;
        ASSERT_TRUE(DeformPoint(moved, root->viewProjection, perspective.viewProjection, perspective.inverseViewProjection));
        EXPECT_NEAR((moved - q).length(), 0.0f, 1e-4f);
    }
    // One unit behind the eye, where w is negative and dividing by it would mirror the point. The
    // call must refuse and leave its argument as it was.
    V3f behind = camera.GetPosition() - camera.GetViewDirection();
    const V3f kept = behind;
    EXPECT_FALSE(DeformPoint(behind, root->viewProjection, perspective.viewProjection, perspective.inverseViewProjection));
    EXPECT_EQ(behind, kept);
    // Screen mapping through the record agrees with the camera's.
    const V3f s = root->WorldToScreen(V3f(0.3f, 0.2f, 0.1f)), c = camera.WorldToScreen(V3f(0.3f, 0.2f, 0.1f));
    EXPECT_NEAR(s.x, c.x, 1e-3f);
    EXPECT_NEAR(s.y, c.y, 1e-3f);
    // The depth in s is what makes the mapping reversible; x and y alone would give a ray, not a
    // point.
    const V3f back = root->ScreenToWorld(s);
    EXPECT_NEAR((back - V3f(0.3f, 0.2f, 0.1f)).length(), 0.0f, 1e-3f);
    // The camera measures pixels per unit across the viewport's width and the record across its
    // height, hence the factor height / width. It is 1 for the default square viewport.
    EXPECT_NEAR(root->PixelsPerUnit(camera.GetTarget()),
                camera.GetPixelsPerUnitAtPoint(camera.GetTarget()) * camera.GetViewportHeight() / camera.GetViewportWidth(), 1e-2f);
}

TEST(N3DBonePerspective, EachBoneStartsWhereItsParentDrawsIt) {
    for (bool separation : {false, true}) {
        Rig rig;
        rig.perspective.separation = separation;
        rig.perspective.Update();
        for (N3DBonePerspectiveRecord* r : {rig.shin, rig.foot, rig.arm}) {
            // startWorld is the joint shared with the parent. If the two matrices drew it at
            // different places, the mesh would tear apart there.
            const Imath::V2f own = Screen(r->startWorld, r->viewProjection);
            const Imath::V2f parent = Screen(r->startWorld, r->parent->viewProjection);
            EXPECT_NEAR(own.x, parent.x, 1e-4f) << separation;
            EXPECT_NEAR(own.y, parent.y, 1e-4f) << separation;
            EXPECT_LE(r->push.length(), 30.0f);
        }
        EXPECT_NE(rig.foot->virtualPoint, V3f(0)) << "bones running in depth move their eye";
        V3f p = rig.toe->GetWorldPosition();
        EXPECT_TRUE(DeformPoint(p, rig.foot->viewProjection, rig.perspective.viewProjection,
                                rig.perspective.inverseViewProjection));
    }
}

TEST(N3DBonePerspective, BlendedTriangleCulling) {
    N3DBonePerspective perspective;
    // This record belongs to no tree and is never updated. The deform call needs just its
    // viewProjection, and since the camera uses the same matrix, a kept triangle must come back
    // unchanged.
    N3DBonePerspectiveRecord record(&perspective, nullptr);
    record.viewProjection = Imath::Frustumf(0.1f, 10, -1, 1, 1, -1, false).projectionMatrix();
    const M44f camera = record.viewProjection, back = InvertProjectionMatrix(camera);
    N3DVertexBones table[3];
    for (auto& v : table) {
        v.weights[0] = 1;
        v.records[0] = &record;
    }
    // Wound clockwise on screen (the eye faces -z).
    const V3f a(0, 0, -2), b(0, 1, -2), c(1, 0, -2);
    // On screen the corners lie at (0, 0), (0, 0.05) and (0.05, 0), so the cross product of the
    // two edges is 0 * 0 - 0.05 * 0.05, negative and thus clockwise. Mode 1 drops that winding, -1
    // keeps it and 0 does not look at it.
    for (int mode : {0, 1, -1}) {
        V3f p0 = a, p1 = b, p2 = c;
        const bool kept = DeformTriangleBlended(p0, p1, p2, 0, 1, 2, table, camera, back, mode);
        EXPECT_EQ(kept, mode != 1) << mode;
        if (kept) {
            EXPECT_NEAR((p1 - b).length(), 0.0f, 1e-5f);
        }
    }
    // At z = 2 the first corner has w = -2. One such corner refuses the whole triangle, and the
    // corner must not be left half deformed.
    V3f p0(0, 0, 2), p1 = b, p2 = c;
    EXPECT_FALSE(DeformTriangleBlended(p0, p1, p2, 0, 1, 2, table, camera, back, 0)) << "a corner behind the eye";
    EXPECT_EQ(p0, V3f(0, 0, 2));
}

TEST(N3DBonePerspective, DeformationsAgainstNumpy) {
    std::mt19937 gen(107);
    std::uniform_real_distribution<float> u(-1, 1);
    auto matrix = [&](float jitter) {
        M44f m = Imath::Frustumf(0.1f, 50, -0.6f, 0.6f, 0.5f, -0.5f, false).projectionMatrix();
        M44f view;
        view.setTranslation(V3f(u(gen), u(gen), -3 + u(gen)));
        M44f out = view * m;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 3; ++j) out[i][j] += jitter * u(gen);
        return out;
    };
    std::vector<std::string> lines;
    std::vector<std::vector<float>> got;
    auto put = [](std::ostringstream& s, const float* p, int n) {
        for (int i = 0; i < n; ++i) s << ' ' << p[i];
    };
    N3DBonePerspective perspective;
    // The bone tables keep raw pointers to these records. Each is allocated separately, so growth
    // of the vector moves the owners but not the records.
    std::vector<std::unique_ptr<N3DBonePerspectiveRecord>> records;
    for (int i = 0; i < 40; ++i) {
        const M44f bone = matrix(0.05f), camera = matrix(0.0f), back = camera.inverse();
        std::ostringstream s;
        // Nine significant digits are enough to read a float back exactly, so Python starts from
        // the same inputs.
        s.precision(9);
        V3f p(u(gen), u(gen), u(gen));
        s << "point";
        put(s, bone.getValue(), 16);
        put(s, camera.getValue(), 16);
        put(s, back.getValue(), 16);
        // The point must be written out before DeformPoint overwrites it. The same holds for the
        // corners of the triangle below.
        put(s, &p.x, 3);
        const bool ok = DeformPoint(p, bone, camera, back);
        got.push_back({float(ok), p.x, p.y, p.z});
        lines.push_back(s.str());

        // Each corner weighted between two bones.
        N3DVertexBones table[3];
        std::ostringstream t;
        t.precision(9);
        t << "triangle";
        put(t, camera.getValue(), 16);
        put(t, back.getValue(), 16);
        V3f corners[3];
        for (int k = 0; k < 3; ++k) {
            corners[k] = V3f(u(gen), u(gen), u(gen));
            put(t, &corners[k].x, 3);
            // Lies between 0 and 1, and the second slot gets the remainder, so the weights of a
            // corner add up to 1.
            const float w = 0.5f + 0.5f * u(gen);
            for (int slot = 0; slot < 2; ++slot) {
                records.push_back(std::make_unique<N3DBonePerspectiveRecord>(&perspective, nullptr));
                records.back()->viewProjection = matrix(0.05f);
                table[k].records[slot] = records.back().get();
                table[k].weights[slot] = slot ? 1 - w : w;
                t << ' ' << table[k].weights[slot];
                put(t, records.back()->viewProjection.getValue(), 16);
            }
        }
        const bool kept = DeformTriangleBlended(corners[0], corners[1], corners[2], 0, 1, 2, table, camera, back, 0);
        got.push_back({float(kept), corners[0].x, corners[0].y, corners[0].z, corners[1].x, corners[1].y,
                       corners[1].z, corners[2].x, corners[2].y, corners[2].z});
        lines.push_back(t.str());
    }
    // The expected result keeps the camera's depth and w but takes x / w and y / w from the bone.
    // With a bone position of x = 2, w = 4 and a camera w of 2, x becomes 2 / 4 * 2 = 1, which the
    // camera divides back to 0.5. A triangle blends its weighted positions before this division,
    // and a point at or behind the eye or in front of the near plane is refused.
    const char* script = R"PY(
import sys
import numpy as np
def deform(h, c, back):
    q = np.array([h[0] / h[3] * c[3], h[1] / h[3] * c[3], c[2], c[3]]) @ back
    return q[:3] / q[3] if q[3] != 0 else q[:3]
for line in sys.stdin:
    w = line.split(); kind = w[0]; v = [float(x) for x in w[1:]]
    if kind == "point":
        B, C, I = (np.array(v[i:i + 16]).reshape(4, 4) for i in (0, 16, 32))
        p = np.array(v[48:51] + [1.0])
        h, c = p @ B, p @ C
        if h[3] < 5e-6 or c[3] < 5e-6 or -h[3] > h[2]:
            print(0, *v[48:51])
        else:
            print(1, *deform(h, c, I))
    else:
        C, I = np.array(v[0:16]).reshape(4, 4), np.array(v[16:32]).reshape(4, 4)
        at, out, ok = 32, [], True
        for k in range(3):
            p = np.array(v[at:at + 3] + [1.0]); at += 3
            c = p @ C
            blend = np.zeros(4)
            for slot in range(2):
                wgt, M = v[at], np.array(v[at + 1:at + 17]).reshape(4, 4); at += 17
                h = p @ M
                if h[3] < 5e-6 or -h[3] > h[2]: ok = False
                blend += wgt * h
            if c[3] < 5e-6 or blend[3] < 5e-6: ok = False
            if ok: out += list(deform(blend, c, I))
        print(1, *out) if ok else print(0)
)PY";
    const auto answers = testkit::RunPython(script, lines);
    ASSERT_EQ(answers.size(), lines.size());
    int deformed = 0;
    for (size_t i = 0; i < answers.size(); ++i) {
        std::istringstream words(answers[i]);
        std::vector<double> want;
        for (double v; words >> v;) want.push_back(v);
        ASSERT_FALSE(want.empty());
        ASSERT_EQ(got[i][0], float(want[0])) << "case " << i;
        // After a refusal just the flag is compared, because the two sides report different
        // leftovers.
        if (want[0] == 0) continue;
        ++deformed;
        ASSERT_EQ(want.size(), got[i].size()) << "case " << i;
        for (size_t k = 1; k < want.size(); ++k)
            EXPECT_NEAR(got[i][k], want[k], 1e-4 * std::max(1.0, std::fabs(want[k]))) << "case " << i << " value " << k;
    }
    // There are 40 points and 40 triangles, so passing this needs deformed cases of both kinds; a
    // run that refused nearly everything would otherwise succeed.
    EXPECT_GT(deformed, 40);
}

// A chain of records as deep as a chain of bones may be: the walks of an update and the tree's deletion,
// also when a new root replaces it, go through every level.
TEST(N3DBonePerspective, ARecordChainDeeperThanTheStackUpdatesAndDeletes) {
    constexpr int kLevels = n3ddeepchain::kDepth;
    N3DNode top;
    n3ddeepchain::HangChain(&top, kLevels);
    N3DCamera camera;
    auto perspective = std::make_unique<N3DBonePerspective>();
    N3DBonePerspectiveRecord* record = nullptr;
    N3DNode* node = &top;
    for (int i = 0; i < kLevels; ++i) {
        N3DNode* next = node->GetChildren()[0];
        record = perspective->AddRecord(record, node, next);
        node = next;
    }
    // Only the deepest node is moved here. The expected endWorld equals this translation, so the
    // nodes above must contribute nothing.
    node->SetTranslation(V3f(1, 2, 3));
    perspective->SetCamera(&camera);
    perspective->enabled = true;
    perspective->Update();
    EXPECT_EQ(record->endNode, node);
    EXPECT_EQ(record->endWorld, V3f(1, 2, 3));
    // The old tree is deleted here, so record dangles afterwards. The loop below passes null on
    // its first turn and thus never hands the stale pointer back.
    perspective->AddRecord(nullptr, &top, top.GetChildren()[0]);
    EXPECT_EQ(perspective->GetRootRecord()->children.size(), 0u);
    for (int i = 0; i < kLevels; ++i) record = perspective->AddRecord(i ? record : nullptr, &top, &top);
    // Deletes the second deep tree while the nodes and the camera are still alive.
    perspective.reset();
}
