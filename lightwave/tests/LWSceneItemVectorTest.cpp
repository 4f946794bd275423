/*
 * Checks how position, rotation, scale and pivot vectors of scene items are read and set at a time
 * in seconds, and where the rest points of bones end up. Most tests open a small scene and compare
 * with values that can be worked out by hand. The last one samples envelopes from installed scene
 * files and has a Python script evaluate the same keys. It collects one request line and one row
 * of its own values per channel, and the two lists must stay in step because the answers are
 * matched by index.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LWSceneTestFiles.h"
#include "lightwave/LWFormat.h"
#include "lightwave/LWSceneContext.h"
#include "testkit/PythonOracle.h"

namespace {

using lwtest::OpenScene;

// The start value of -99 is one that no scene here produces, so a component that was not written
// can be told from a real 0.
struct Vec {
    double v[3] = {-99, -99, -99};
};

// Starts from a fresh Vec on every call, so a read that writes nothing comes back as -99 and not
// as the result of an earlier read.
Vec Get(LWSceneContext* ctx, LWSceneItem* item, int32_t kind, double time) {
    Vec out;
    ctx->ops.GetItemVector(ctx, item, kind, time, out.v);
    return out;
}

// Channels run in threes: 0 to 2 are position, 3 to 5 rotation and 6 to 8 scale. Channel 4 is
// therefore the second rotation component and channel 7 the second scale component.
TEST(LWSceneItemVector, Version3ReadsChannelsAndPivots) {
    LWSceneContext* ctx = OpenScene(
        "LWSC\n3\nAddNullObject A\nPivotPosition 1 2 3\nPivotRotation 0 90 0\nObjectMotion\nNumChannels 3\n"
        "Channel 0\n{ Envelope\n 2\n Key 0 0 3 0 0 0 0 0 0\n Key 10 1 3 0 0 0 0 0 0\n Behaviors 1 1\n}\n"
        "Channel 4\n{ Envelope\n 1\n Key 0.5 0 0 0 0 0 0 0 0\n Behaviors 1 1\n}\n"
        "Channel 7\n{ Envelope\n 1\n Key 3 0 0 0 0 0 0 0 0\n Behaviors 1 1\n}\n");
    ASSERT_NE(ctx, nullptr);
    ASSERT_EQ(ctx->error, 0);
    LWSceneItem* a = ctx->items;
    Vec p = Get(ctx, a, LW_SCENE_POSITION, 0.25);
    // The keys go in a straight line from 0 at 0 s to 10 at 1 s, so a quarter of a second gives
    // 2.5.
    EXPECT_DOUBLE_EQ(p.v[0], 2.5);
    EXPECT_EQ(p.v[1], 0.0);  // channels the item lacks rest at 0
    EXPECT_EQ(p.v[2], 0.0);
    Vec r = Get(ctx, a, LW_SCENE_ROTATION, 7);
    // The only key is at 0 s, and its value still holds at 7 s. Channel values come back as
    // stored, while the pivot rotation below is turned from degrees into radians.
    EXPECT_EQ(r.v[1], 0.5);
    Vec s = Get(ctx, a, LW_SCENE_SCALE, 0);
    EXPECT_EQ(s.v[0], 1.0);  // and scales at 1
    EXPECT_EQ(s.v[1], 3.0);
    // Pivots have no keys, so a time before, at or after the start must give the same answer.
    for (double t : {-5.0, 0.0, 100.0}) {
        Vec pivot = Get(ctx, a, LW_SCENE_PIVOT_POSITION, t);
        EXPECT_EQ(pivot.v[2], 3.0);
        // EXPECT_DOUBLE_EQ allows only four units in the last place. The shortened constant is
        // needed: a full-precision pi/180 differs from it by more than that.
        EXPECT_DOUBLE_EQ(Get(ctx, a, LW_SCENE_PIVOT_ROTATION, t).v[1], 90 * 0.01745329251994);
    }
    Vec untouched = Get(ctx, a, 2, 0);  // no such vector kind
    EXPECT_EQ(untouched.v[0], -99.0);
    LWSceneContextDestroy(&ctx);
}

// Version 1 stores motions as keys of nine values placed at frame numbers. With 10 frames per
// second, 0.5 s is frame 5, halfway between the keys at 0 and 10, so x is 5, z is 15 and the first
// angle is 45 degrees.
TEST(LWSceneItemVector, Version1ReadsMotionsInFrames) {
    LWSceneContext* ctx = OpenScene(
        "LWSC\n1\nFramesPerSecond 10\nLoadObject a.lwo\nPivotPoint 4 5 6\nObjectMotion (unnamed)\n9\n2\n"
        "0 0 0 0 0 0 1 1 1\n0 1 0 0 0\n10 20 30 90 0 0 2 2 2\n10 1 0 0 0\nEndBehavior 1\nAddNullObject Still\n");
    ASSERT_NE(ctx, nullptr);
    ASSERT_EQ(ctx->error, 0);
    LWSceneItem* a = ctx->items;
    Vec p = Get(ctx, a, LW_SCENE_POSITION, 0.5);  // frame 5
    EXPECT_DOUBLE_EQ(p.v[0], 5.0);
    EXPECT_DOUBLE_EQ(p.v[2], 15.0);
    EXPECT_DOUBLE_EQ(Get(ctx, a, LW_SCENE_ROTATION, 0.5).v[0], 45 * 0.01745329251994);
    // 2 s is frame 20, past the last key at frame 10, and the scale stays at that key's value.
    EXPECT_DOUBLE_EQ(Get(ctx, a, LW_SCENE_SCALE, 2.0).v[1], 2.0);
    EXPECT_EQ(Get(ctx, a, LW_SCENE_PIVOT_POSITION, 0).v[1], 5.0);
    Vec still = Get(ctx, a->next, LW_SCENE_SCALE, 0);  // no motion: rest values
    EXPECT_EQ(still.v[0], 1.0);
    LWSceneContextDestroy(&ctx);
}

TEST(LWSceneItemVector, SettingAVectorKeysItsChannels) {
    LWSceneContext* ctx = OpenScene(
        "LWSC\n3\nAddNullObject A\nObjectMotion\nNumChannels 1\n"
        "Channel 0\n{ Envelope\n 2\n Key 0 0 3 0 0 0 0 0 0\n Key 10 1 3 0 0 0 0 0 0\n Behaviors 1 1\n}\n");
    ASSERT_NE(ctx, nullptr);
    LWSceneItem* a = ctx->items;
    LWSceneEnvelope* x = ctx->ops.ChannelOf(ctx, a, 0);
    LWSceneKey* firstKey = &x->keys[0];
    // Channel 0 already has a key at 1 s, so its value is replaced and the count stays 2. The item
    // has no channels 1 and 2, and the call has to create them to hold 7 and 8.
    ctx->ops.SetItemVector(ctx, a, LW_SCENE_POSITION, 1.0, 20, 7, 8);
    EXPECT_EQ(x->NumKey, 2);  // the key at 1 s took the value
    EXPECT_EQ(x->keys[1].value, 20.0);
    // No key lies at 0.5 s, so a third one goes in between the other two.
    ctx->ops.SetItemVector(ctx, a, LW_SCENE_POSITION, 0.5, 4, 7, 9);
    EXPECT_EQ(x->NumKey, 3);
    // Compares addresses, not values: a pointer to a key taken before the insertion must still be
    // good after it. The same goes for x, which is read again after both calls.
    EXPECT_EQ(&x->keys[0], firstKey);  // no key moved
    Vec p = Get(ctx, a, LW_SCENE_POSITION, 0.5);
    EXPECT_DOUBLE_EQ(p.v[0], 4.0);
    EXPECT_EQ(p.v[1], 7.0);  // new channels hold the values set
    EXPECT_EQ(p.v[2], 9.0);
    // The later call set z to 9 at 0.5 s, and the 8 set at 1 s must survive it.
    EXPECT_EQ(Get(ctx, a, LW_SCENE_POSITION, 1.0).v[2], 8.0);
    // Pivots are not keyed, so the values land directly in the fields of the item, and the
    // rotation is stored as given.
    ctx->ops.SetItemVector(ctx, a, LW_SCENE_PIVOT_POSITION, 0, 1, 2, 3);
    EXPECT_EQ(a->PivotPosition[1], 2.0);
    ctx->ops.SetItemVector(ctx, a, LW_SCENE_PIVOT_ROTATION, 0, 1, 2, 3);
    EXPECT_EQ(a->PivotRotation[2], 3.0);
    LWSceneContextDestroy(&ctx);
}

TEST(LWSceneItemVector, BoneRestPointsFollowTheParentBones) {
    // In a ParentItem code for a bone, the bone number counts from 0 within its object: 40000000
    // is Upper, and 40030000 is the fourth bone, which is Loop itself.
    LWSceneContext* ctx = OpenScene(
        "LWSC\n3\nAddNullObject Body\n"
        "AddBone\nBoneName Upper\nBoneRestPosition 0 0 3\nBoneRestLength 3\n"
        "AddBone\nBoneName Lower\nParentItem 40000000\nBoneRestPosition 0 0 1\nBoneRestLength 2\n"
        "AddBone\nBoneName Turned\nBoneRestPosition 1 0 0\nBoneRestDirection 0 0 90\nBoneRestLength 1\nPivotPosition 1 0 0\n"
        "AddBone\nBoneName Loop\nParentItem 40030000\nBoneRestPosition 0 0 1\n");
    ASSERT_NE(ctx, nullptr);
    ASSERT_EQ(ctx->error, 0);
    const LWSceneOperations& o = ctx->ops;
    LWSceneItem* body = ctx->items;
    // The result is used without a null check, so the name must match a BoneName in the scene
    // above.
    auto bone = [&](const char* name) { return o.BoneOf(ctx, o.FindItemByName(ctx, LW_SCENE_BONE, body, name)); };
    const LWSceneBone* lower = bone("Lower");
    // Upper rests at z 3 and Lower 1 further on, which gives 4; the length of Upper is not added.
    // Lower's own length of 2 then puts its end at 6.
    EXPECT_NEAR(lower->BoneRestStart[2], 4.0, 1e-12);
    EXPECT_NEAR(lower->BoneRestEnd[2], 6.0, 1e-12);
    EXPECT_NEAR(lower->BoneRestEnd[0], 0.0, 1e-12);
    const LWSceneBone* turned = bone("Turned");
    // The pivot is taken off first, then the bank turns (-1, 0, 0) about z to (0, -1, 0).
    EXPECT_NEAR(turned->BoneRestStart[0], 1.0, 1e-9);
    // Adding the rest position (1, 0, 0) to the turned point gives a start of (1, -1, 0). The end
    // lies one length along z, which a turn about z leaves alone, so it is (1, -1, 1).
    EXPECT_NEAR(turned->BoneRestStart[1], -1.0, 1e-9);
    EXPECT_NEAR(turned->BoneRestEnd[1], -1.0, 1e-9);
    EXPECT_NEAR(turned->BoneRestEnd[2], 1.0, 1e-9);
    // A bone that is its own parent: the walk ends after as many steps as there are items.
    EXPECT_NEAR(bone("Loop")->BoneRestStart[2], double(ctx->NumItems + 1), 1e-12);
    LWMatrix4 m;
    o.ComputeBoneRest(ctx);
    LWScene::BoneRestMatrix(ctx, body, &m);  // not a bone: the identity
    EXPECT_EQ(m.m[0][0], 1.0);
    EXPECT_EQ(m.m[3][2], 0.0);
    LWSceneContextDestroy(&ctx);
}

// Keys as "time,value,shape|...;pre;post;t1,t2,..." for the oracle.
std::string OracleLine(const LWSceneEnvelope* e, const std::vector<double>& times) {
    std::string line;
    char number[64];
    for (int32_t i = 0; i < e->NumKey; ++i) {
        LWFormat(number, sizeof number, "%s%.17g,%.17g,%d", i ? "|" : "", e->keys[i].time, e->keys[i].value, e->keys[i].shape);
        line += number;
    }
    LWFormat(number, sizeof number, ";%d;%d;", e->preBehaviour, e->postBehaviour);
    line += number;
    for (size_t i = 0; i < times.size(); ++i) {
        LWFormat(number, sizeof number, "%s%.17g", i ? "," : "", times[i]);
        line += number;
    }
    return line;
}

// The keys of the system's asset-converter scenes as cubic Hermite splines (tangents: secants over
// neighbouring keys) with the behaviours outside the keys by floor division.
const char* const kOracle = R"(
import math, sys
import numpy as np
from scipy.interpolate import CubicHermiteSpline
for line in sys.stdin:
    keys, pre, post, times = line.strip().split(';')
    k = [tuple(float(v) for v in key.split(',')) for key in keys.split('|')]
    t = np.array([a[0] for a in k]); y = np.array([a[1] for a in k]); shape = [int(a[2]) for a in k]
    pre, post, n = int(pre), int(post), len(k)
    def inside(x):
        if n == 1:
            return y[0]
        i = int(max(0, min(n - 2, np.searchsorted(t, x, side='right') - 1)))
        if shape[i + 1] == 3:
            return y[i] + (x - t[i]) / (t[i + 1] - t[i]) * (y[i + 1] - y[i])
        if shape[i + 1] == 4:
            return y[i]
        d = np.empty(n)
        d[0] = (y[1] - y[0]) / (t[1] - t[0])
        d[-1] = (y[-1] - y[-2]) / (t[-1] - t[-2])
        for j in range(1, n - 1):
            d[j] = (y[j + 1] - y[j - 1]) / (t[j + 1] - t[j - 1])
        return float(CubicHermiteSpline(t, y, d)(x))
    def value(x):
        if n > 1 and x < t[0]:
            b = pre
        elif n > 1 and x > t[-1]:
            b = post
        else:
            return inside(min(max(x, t[0]), t[-1]))
        if b == 0:
            return 0.0
        if b == 1:
            return y[0] if x < t[0] else y[-1]
        span = t[-1] - t[0]
        m = math.floor((x - t[0]) / span)
        w = x - m * span
        if b == 2:
            return inside(w)
        if b == 4:
            return inside(w) + m * (y[-1] - y[0])
        return inside(w if m % 2 == 0 else t[0] + t[-1] - w)
    print(' '.join(repr(value(float(x))) for x in times.split(',')))
)";

// Compares envelope values with SciPy's Hermite splines, before, between and after the keys. The
// test is skipped when the sample scenes are not installed.
TEST(LWSceneItemVector, AssimpEnvelopesAgreeWithHermiteSplines) {
    const std::string base = "/usr/share/assimp/models/LWS/";
    if (access((base + "move_x.lws").c_str(), R_OK) != 0) GTEST_SKIP() << "assimp-utils models missing";
    std::vector<double> times;
    // Gives 90 times from -2.9377 to 5.9623 in steps of 0.1. The odd 0.0123 keeps them off round
    // tenths, where a stepped key or the seam of a repeat could go either way through rounding.
    for (int i = 0; i < 90; ++i) times.push_back(-2.95 + 0.1 * i + 0.0123);
    const char* const names[] = {"move_x.lws", "move_x_post_constant.lws", "move_x_post_reset.lws", "move_x_post_repeat.lws",
                                 "move_x_post_offset_repeat.lws", "move_y_pre_ofrep_post_osc.lws", "move_xz_spline.lws",
                                 "move_xz_linear.lws", "move_xz_stepped.lws"};
    std::vector<std::string> lines;
    std::vector<std::vector<double>> ours;
    for (const char* name : names) {
        std::string text = lwtest::FileText(base + name);
        // Makes sure of the header before the next line changes it. "LWSC" and its line break take
        // five characters, so the version digit is at index 5.
        ASSERT_EQ(text.compare(0, 7, "LWSC\n5\n"), 0) << name;
        text[5] = '3';  // the version-5 envelopes read as version 3
        LWSceneContext* ctx = OpenScene(text, 0, nullptr, std::string("v3_") + name);
        ASSERT_NE(ctx, nullptr);
        ASSERT_EQ(ctx->error, 0) << name;
        LWSceneItem* object = ctx->ops.FirstItem(ctx, LW_SCENE_OBJECT, nullptr);
        ASSERT_NE(object, nullptr);
        // Channels 0 to 2 are the position, so the channel number also picks the component of the
        // vector read below.
        for (int32_t channel = 0; channel < 3; ++channel) {
            const LWSceneEnvelope* e = ctx->ops.ChannelOf(ctx, object, channel);
            ASSERT_NE(e, nullptr) << name << " " << channel;
            lines.push_back(OracleLine(e, times));
            std::vector<double> values;
            for (double t : times) values.push_back(Get(ctx, object, LW_SCENE_POSITION, t).v[channel]);
            // One row is added here for each line added above, so row i belongs to line i. Both
            // are copies, and the context can be destroyed before Python runs.
            ours.push_back(values);
        }
        LWSceneContextDestroy(&ctx);
    }
    const std::vector<std::string> answers = testkit::RunPython(kOracle, lines);
    // The loop below indexes ours by answer, so a wrong number of answers has to stop the test
    // here.
    ASSERT_EQ(answers.size(), lines.size());
    for (size_t i = 0; i < answers.size(); ++i) {
        std::istringstream in(answers[i]);
        for (size_t j = 0; j < times.size(); ++j) {
            double expected = 0;
            in >> expected;
            // The tolerance is about 1e-9 near zero and grows with the value: for 9 it is 1e-8.
            // Each file adds three rows, so row 7 is channel 1 of names[2].
            EXPECT_NEAR(ours[i][j], expected, 1e-9 * (1 + std::fabs(expected))) << names[i / 3] << " channel " << i % 3 << " at " << times[j];
        }
    }
}

} // namespace
