/*
 * Checks how envelopes and motions are evaluated between and beyond their keys, how a key is
 * inserted, and how a motion becomes nine envelopes. Small curves are built in memory and compared
 * with numbers worked out by hand, while random and disordered ones are compared with a Python
 * model that gets all the curves of a test in one run. Disordered keys are written as scene text
 * and go through the reader first, so the order it leaves them in is tested along with the
 * evaluation. Envelopes built by the shared helper have their tangents prepared before anything
 * evaluates them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "LWSceneTestFiles.h"
#include "lightwave/LWSceneAnimation.h"
#include "lightwave/LWSceneContext.h"
#include "testkit/NonFiniteFloats.h"
#include "testkit/PythonOracle.h"

namespace {

// One key as a test writes it. The shape of a key governs the span that ends at it: 0 is a TCB
// curve, 1 a Hermite curve and 3 a straight line. For shape 1 the model reads continuity as the
// outgoing tangent and tension as the incoming one, so those two fields are not always TCB
// weights.
struct KeySpec {
    double time, value;
    int32_t shape;
    double tension = 0, continuity = 0, bias = 0;
};

// Builds an envelope the caller must free. PrepareTangents runs last because it needs the finished
// keys: a tangent depends on the times and values of the neighbours as well as on the key itself.
// Both behaviours default to 1, which holds the end value.
LWSceneEnvelope* Envelope(const std::vector<KeySpec>& keys, int32_t pre = 1, int32_t post = 1) {
    LWSceneEnvelope* e = LWSceneEnvelopeNew(int32_t(keys.size()));
    for (size_t i = 0; i < keys.size(); ++i) {
        LWSceneKey& k = e->keys[i];
        k.time = keys[i].time;
        k.value = keys[i].value;
        k.shape = keys[i].shape;
        k.Tension = keys[i].tension;
        k.Continuity = keys[i].continuity;
        k.Bias = keys[i].bias;
    }
    e->preBehaviour = pre;
    e->postBehaviour = post;
    LWScene::PrepareTangents(e);
    return e;
}

TEST(LWSceneAnimation, BehavioursOutsideTheKeys) {
    struct Case {
        int32_t post;
        double time, value;
    };
    // With a line from 0 to 10 over one second, 1.5 s gives 5 when repeated (2) or mirrored (3),
    // 15 when repeated with an offset (4) or extended along the line (5), 0 when reset (0) and 10
    // when held (1). The unknown behaviour 9 is expected to hold too. At 3.5 s the offset has
    // built up over three spans: 3 * 10 + 5 = 35.
    const Case cases[] = {{2, 1.5, 5}, {4, 1.5, 15}, {3, 1.5, 5}, {3, 1.8, 2}, {0, 1.5, 0}, {1, 1.5, 10},
                          {5, 1.5, 15}, {9, 1.5, 10}, {4, 3.5, 35}, {2, 1e12 + 0.25, 2.5}};
    for (const Case& k : cases) {
        // The behaviour before the keys stays at 1, since these cases look only past the last key.
        // The tolerance of 1e-3 leaves room for the far case, where doubles near 1e12 lie about
        // 1.2e-4 apart.
        LWSceneEnvelope* e = Envelope({{0, 0, 3}, {1, 10, 3}}, 1, k.post);
        EXPECT_NEAR(LWSceneEvaluateEnvelope(e, k.time), k.value, 1e-3) << "post " << k.post << " at " << k.time;
        LWSceneEnvelopeFree(e);
    }
    // Keys at 1 and 3 s: 3.5 s steps back to 1.5 s and, one step being odd, mirrors to 2.5 s.
    LWSceneEnvelope* e = Envelope({{1, 0, 3}, {3, 4, 3}}, 3, 3);
    // The line climbs from 0 to 4 over two seconds, so 2.5 s is three quarters of the way, 3.0,
    // and 1.5 s is one quarter, 1.0.
    EXPECT_DOUBLE_EQ(LWSceneEvaluateEnvelope(e, 3.5), 3.0);
    EXPECT_DOUBLE_EQ(LWSceneEvaluateEnvelope(e, 0.5), 1.0);  // before: 2.5 s mirrored to 1.5 s
    LWSceneEnvelopeFree(e);
    // Within 2^-23 of the first key is inside the keys, not the reset before them.
    LWSceneEnvelope* near = Envelope({{1, 5, 3}, {3, 9, 3}}, 0, 0);
    // 1e-8 is below the tolerance of 2^-23, about 1.2e-7, so the first key's 5 is expected here.
    // At 0.9 the gap is far larger and the reset gives 0.
    EXPECT_NEAR(LWSceneEvaluateEnvelope(near, 1 - 1e-8), 5.0, 1e-6);
    EXPECT_EQ(LWSceneEvaluateEnvelope(near, 0.9), 0.0);
    EXPECT_EQ(LWSceneEvaluateEnvelope(near, 1e300), 0.0);
    near->postBehaviour = 2;
    // At 1e300 neighbouring doubles lie much further apart than the span of two seconds, so no
    // position inside the span can be meaningful. The repeat only has to yield a finite number.
    EXPECT_TRUE(std::isfinite(LWSceneEvaluateEnvelope(near, 1e300)));
    LWSceneEnvelopeFree(near);
    // Two keys at one time: no span, the first value for repeats; inside, the later key.
    LWSceneEnvelope* flat = Envelope({{2, 1, 3}, {2, 7, 3}}, 2, 2);
    // The span is 2 - 2 = 0, so a repeat that divided by it would get no usable number. The
    // evaluation has to notice this and return the first key's value.
    EXPECT_EQ(LWSceneEvaluateEnvelope(flat, 5), 1.0);
    EXPECT_EQ(LWSceneEvaluateEnvelope(flat, 2), 7.0);
    LWSceneEnvelopeFree(flat);
}

// The number of repeats must come from arithmetic, not from stepping one span at a time. Keys 1e-6
// s apart and a time of 1e9 s make about 1e15 spans, which a loop could not cross within the one
// second allowed.
TEST(LWSceneAnimation, FarTimesEndAtOnce) {
    LWSceneEnvelope* e = Envelope({{0, 0, 3}, {1e-6, 1, 3}}, 2, 4);
    const auto start = std::chrono::steady_clock::now();
    const double v = LWSceneEvaluateEnvelope(e, 1e9);
    EXPECT_TRUE(std::isfinite(v));
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
    // Infinity has no position in any span and no finite repeat count, so the expected answer is a
    // plain 0 even though this envelope repeats with an offset.
    EXPECT_EQ(LWSceneEvaluateEnvelope(e, INFINITY), 0.0);
    LWSceneEnvelopeFree(e);
}

// Pointers into the key array must survive an insertion, because cachedKey, lastKey and the links
// between keys all point there. An inserted key is therefore reached through previous and next,
// and code that walks an envelope has to follow the links instead of counting through the array.
TEST(LWSceneAnimation, KeysInsertedAtATimeMoveNoKey) {
    LWSceneEnvelope* e = Envelope({{0, 0, 3}, {1, 10, 3}, {2, 0, 3}});
    LWSceneKey* cached = e->cachedKey;
    LWSceneKey* last = e->lastKey;
    const int32_t before = e->NumKey;
    // A time within the tolerance of a key returns that key and adds nothing. Otherwise two keys
    // would stand almost at one time with a tiny span between them.
    EXPECT_EQ(LWSceneKeyAtTime(e, 1 + 1e-9), &e->keys[1]);
    EXPECT_EQ(e->NumKey, before);
    LWSceneKey* k = LWSceneKeyAtTime(e, 0.25);
    ASSERT_NE(k, nullptr);
    // The new key takes the value the curve had at that time: a quarter of the way from 0 to 10 is
    // 2.5, so the shape of the line stays as it was.
    EXPECT_DOUBLE_EQ(k->value, 2.5);
    EXPECT_EQ(e->NumKey, before + 1);
    EXPECT_EQ(k->previous, &e->keys[0]);
    EXPECT_EQ(k->next, &e->keys[1]);
    EXPECT_EQ(e->cachedKey, cached);
    EXPECT_EQ(e->lastKey, last);
    EXPECT_DOUBLE_EQ(LWSceneEvaluateEnvelope(e, 0.25), 2.5);
    // A time past the end is held at the last value, 0, and the new key becomes lastKey. The
    // insertion at 0.25 had to leave lastKey alone, since that key landed between two others.
    LWSceneKey* after = LWSceneKeyAtTime(e, 3);
    EXPECT_EQ(e->lastKey, after);
    EXPECT_EQ(after->value, 0.0);
    // After this insertion the earliest key is no longer keys[0] but the one linked before it.
    // Evaluating at -1 has to find that key through the links.
    LWSceneKey* front = LWSceneKeyAtTime(e, -1);
    EXPECT_EQ(front->next, &e->keys[0]);
    EXPECT_EQ(LWSceneEvaluateEnvelope(e, -1), 0.0);
    // A TCB span keeps its curve when split.
    LWSceneEnvelope* smooth = Envelope({{0, 0, 0}, {1, 4, 0, 0.2, -0.1, 0.3}, {2, 1, 0}, {3, 5, 0}});
    // The value is taken before the split, because afterwards 1.6 s is a key and the evaluation
    // would only read back what the insertion stored.
    const double at = LWSceneEvaluateEnvelope(smooth, 1.6);
    LWSceneKey* split = LWSceneKeyAtTime(smooth, 1.6);
    EXPECT_NEAR(split->value, at, 1e-9);
    LWSceneEnvelopeFree(smooth);
    LWSceneEnvelopeFree(e);
}

// TCB, Hermite and linear envelopes against scipy's cubic Hermite spline over the tangents the rules
// give, and the repeat behaviour against a floor model.
const char* kSplineModel = R"PY(
import json, math, sys
from scipy.interpolate import CubicHermiteSpline
for line in sys.stdin:
    d = json.loads(line)
    keys = d["keys"]
    out = []
    for t in d["times"]:
        first, last = keys[0]["t"], keys[-1]["t"]
        span = last - first
        if t > last + 2.0**-23:
            n = math.floor((t - last - 2.0**-23) / span) + 1
            t = t - n * span
        i = max(j for j in range(len(keys) - 1) if keys[j]["t"] <= t + 2.0**-23) if t > first else 0
        i = min(i, len(keys) - 2)
        k0, k1 = keys[i], keys[i + 1]
        p = keys[i - 1] if i > 0 else None
        n2 = keys[i + 2] if i + 2 < len(keys) else None
        dv = k1["v"] - k0["v"]
        if k1["shape"] == 3:
            out.append(k0["v"] + (t - k0["t"]) / (k1["t"] - k0["t"]) * dv); continue
        T, C, B = k0["T"], k0["C"], k0["B"]
        if k0["shape"] == 3:
            o = (k1["t"] - k0["t"]) / (k1["t"] - p["t"]) * (dv + k0["v"] - p["v"]) if p else dv
        elif k0["shape"] == 0:
            o = (1 - T) * (1 - C) * (1 - B) * dv
            if p: o = ((k0["v"] - p["v"]) * (1 - T) * (1 + C) * (1 + B) + o) * (k1["t"] - k0["t"]) / (k1["t"] - p["t"])
        else:
            o = k0["C"] * ((k1["t"] - k0["t"]) / (k1["t"] - p["t"]) if p else 1)
        T, C, B = k1["T"], k1["C"], k1["B"]
        if k1["shape"] == 0:
            e = (1 - T) * (1 - C) * (1 + B) * dv
            if n2: e = ((n2["v"] - k1["v"]) * (1 - T) * (1 + C) * (1 - B) + e) * (k1["t"] - k0["t"]) / (n2["t"] - k0["t"])
        else:
            e = k1["T"] * ((k1["t"] - k0["t"]) / (n2["t"] - k0["t"]) if n2 else 1)
        h = k1["t"] - k0["t"]
        s = CubicHermiteSpline([k0["t"], k1["t"]], [k0["v"], k1["v"]], [o / h, e / h])
        out.append(float(s(t)))
    print(" ".join(repr(x) for x in out))
)PY";

// The model works out tangents as changes over a whole span, while scipy wants slopes per unit of
// time, so it divides them by the span length before building the spline. A span ending in a key
// of shape 3 skips the spline. Times past the last key are brought back by whole spans with a
// floor, the counterpart of behaviour 2 in the envelopes.
TEST(LWSceneAnimation, SplinesAgreeWithScipy) {
    // The fixed seed gives the same sequence on each run, so a failure reported for a run and time
    // can be repeated with the same standard library.
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> unit(-1, 1);
    std::vector<std::string> lines;
    std::vector<std::vector<KeySpec>> runs;
    std::vector<std::vector<double>> times;
    for (int r = 0; r < 20; ++r) {
        std::vector<KeySpec> keys;
        double t = unit(rng);
        // Runs have five to eight keys. Each step adds between 0.2 and 2.2 s, so times strictly
        // increase and no span is zero. The shape cycles through 0, 1, 3 from a start that moves
        // with the run: run 0 begins with 0 and run 1 with 1, which puts each shape at the ends as
        // well as inside.
        for (int i = 0; i < 5 + r % 4; ++i) {
            t += 0.2 + (unit(rng) + 1);
            keys.push_back({t, unit(rng) * 10, std::array<int32_t, 3>{0, 1, 3}[size_t((r + i) % 3)], unit(rng) * 0.8,
                            unit(rng) * 0.8, unit(rng) * 0.8});
        }
        std::ostringstream j;
        // Seventeen significant digits carry a double through text and back unchanged, so both
        // sides work on the same keys and times and the tolerance covers only arithmetic.
        j.precision(17);
        j << "{\"keys\": [";
        for (size_t i = 0; i < keys.size(); ++i)
            j << (i ? ", " : "") << "{\"t\": " << keys[i].time << ", \"v\": " << keys[i].value << ", \"shape\": " << keys[i].shape
              << ", \"T\": " << keys[i].tension << ", \"C\": " << keys[i].continuity << ", \"B\": " << keys[i].bias << "}";
        std::vector<double> at;
        // The forty times run from the first key to 1.95 spans after it. From k = 20 on they lie
        // past the last key and exercise the repeat. The extra 1e-3 keeps the times at k = 0 and k
        // = 20 off the ends, where the tolerance would decide which side they fall on.
        for (int k = 0; k < 40; ++k)
            at.push_back(keys.front().time + (keys.back().time - keys.front().time) * (k / 20.0) + 1e-3);
        j << "], \"times\": [";
        for (size_t i = 0; i < at.size(); ++i) j << (i ? ", " : "") << at[i];
        j << "]}";
        lines.push_back(j.str());
        runs.push_back(keys);
        times.push_back(at);
    }
    const std::vector<std::string> answers = testkit::RunPython(kSplineModel, lines);
    // Answers are matched to runs by position, so a lost line would pair curves with the wrong
    // numbers. The count is checked before any of them is used.
    ASSERT_EQ(answers.size(), runs.size());
    for (size_t r = 0; r < runs.size(); ++r) {
        LWSceneEnvelope* e = Envelope(runs[r], 1, 2);
        std::istringstream want(answers[r]);
        for (double t : times[r]) {
            double v = 0;
            want >> v;
            // The tolerance is relative for values above 1 and absolute below, so results near
            // zero are not held to an impossibly small error.
            EXPECT_NEAR(LWSceneEvaluateEnvelope(e, t), v, 1e-9 * std::max(1.0, std::fabs(v))) << "run " << r << " at " << t;
        }
        LWSceneEnvelopeFree(e);
    }
}

// Keys written out of time order are read in time order, the first written first among equal times: a
// scene's envelope then agrees with the model of the keys put in order, and a key inserted at a time is a
// number.
TEST(LWSceneAnimation, KeysOutOfOrderAreReadInTimeOrder) {
    // The times stand in the order they are written to the scene, and the second list holds the
    // times to evaluate. Those lie strictly between keys and inside the outer ones, so neither the
    // end behaviours nor a choice between equal keys decides the answer directly.
    struct Case {
        std::vector<double> times;
        std::vector<double> at;
    };
    const Case cases[] = {
        {{0, 2, 0, 3}, {1, 0.5, 2.5}},       {{0, 2, 1, 3}, {0.5, 1.5, 2.5}}, {{3, 2, 1, 0}, {0.5, 1.5, 2.5}},
        {{0, 1, 2, 3}, {0.5, 1.5, 2.5}},     {{0, 2, 2, 3}, {1, 2.5}},        {{2, 0, 2, 3}, {1, 2.5}},
        {{1, 0}, {0.25, 0.75}},              {{0, 3, 3, 3, 1}, {0.5, 2}},      {{5, 4, 0, 4}, {1, 4.5}},
    };
    std::string script = kSplineModel;
    const std::string unordered = "keys = d[\"keys\"]", ordered = "keys = sorted(d[\"keys\"], key=lambda k: k[\"t\"])";
    // The model is reused with one statement swapped for a sort. Python's sort is stable, which
    // gives the rule that equal times keep their written order. Without this check a reworded
    // model would make the replacement below throw at npos.
    ASSERT_NE(script.find(unordered), std::string::npos);
    script.replace(script.find(unordered), unordered.size(), ordered);
    struct Run {
        std::string scene;
        std::vector<double> at;
    };
    std::vector<Run> runs;
    std::vector<std::string> lines;
    for (const Case& c : cases)
        for (const int32_t shape : {0, 1, 3}) {
            std::ostringstream scene, keys;
            scene.precision(17);
            keys.precision(17);
            scene << "LWSC\n3\nAddNullObject A\nMorphAmount (envelope)\n{ Envelope\n  " << c.times.size() << "\n";
            keys << "{\"keys\": [";
            for (size_t i = 0; i < c.times.size(); ++i) {
                // The values for i = 0 to 4 are -1.5, 0.5, 2.5, -0.5 and 1.5. As no two agree,
                // swapping two keys, even two at the same time, changes the curve and shows up in
                // the comparison.
                const double value = double((i * 7) % 5) - 1.5, tension = 0.1 * double(i % 3), continuity = -0.2 + 0.15 * double(i),
                             bias = 0.3 - 0.2 * double(i % 2);
                scene << "  Key " << value << " " << c.times[i] << " " << shape << " " << tension << " " << continuity << " " << bias
                      << " 0 0 0\n";
                keys << (i ? ", " : "") << "{\"t\": " << c.times[i] << ", \"v\": " << value << ", \"shape\": " << shape
                     << ", \"T\": " << tension << ", \"C\": " << continuity << ", \"B\": " << bias << "}";
            }
            scene << "  Behaviors 1 1\n}\n";
            keys << "], \"times\": [";
            for (size_t i = 0; i < c.at.size(); ++i) keys << (i ? ", " : "") << c.at[i];
            keys << "]}";
            runs.push_back({scene.str(), c.at});
            lines.push_back(keys.str());
        }
    const std::vector<std::string> answers = testkit::RunPython(script, lines);
    ASSERT_EQ(answers.size(), runs.size());
    for (size_t r = 0; r < runs.size(); ++r) {
        LWSceneContext* ctx = lwtest::OpenScene(runs[r].scene);
        ASSERT_NE(ctx, nullptr) << runs[r].scene;
        EXPECT_EQ(ctx->error, 0) << runs[r].scene;
        LWSceneEnvelope* e = ctx->ops.ObjectOf(ctx, ctx->ops.FirstItem(ctx, LW_SCENE_OBJECT, nullptr))->MorphEnvelope;
        ASSERT_NE(e, nullptr) << runs[r].scene;
        // Starting at keys[0] also requires that the reader put the earliest key in the first
        // slot, since an earlier one linked before it would escape this walk.
        for (const LWSceneKey* k = &e->keys[0]; k && k->next; k = k->next) EXPECT_LE(k->time, k->next->time) << runs[r].scene;
        std::istringstream want(answers[r]);
        for (const double t : runs[r].at) {
            // Reading from an exhausted stream leaves v as it was. NAN then fails the comparison,
            // whereas a starting 0 could pass by chance for a curve that is near zero.
            double v = NAN;
            want >> v;
            const double got = LWSceneEvaluateEnvelope(e, t);
            EXPECT_NEAR(got, v, 1e-6) << "at " << t << " of\n" << runs[r].scene;
            // A key inserted into a fresh read of the scene.
            LWSceneContext* fresh = lwtest::OpenScene(runs[r].scene, 0, nullptr, "fresh.lws");
            ASSERT_NE(fresh, nullptr);
            LWSceneEnvelope* split = fresh->ops.ObjectOf(fresh, fresh->ops.FirstItem(fresh, LW_SCENE_OBJECT, nullptr))->MorphEnvelope;
            // Each time gets its own fresh scene, because a key added for one time would alter the
            // envelope met by the next. Param0 and Param1 are checked as well: a zero span between
            // keys of equal time could spoil them while the value still looks right.
            const LWSceneKey* added = LWSceneKeyAtTime(split, t);
            ASSERT_NE(added, nullptr);
            EXPECT_TRUE(std::isfinite(added->value) && std::isfinite(added->Param0) && std::isfinite(added->Param1))
                << "the key inserted at " << t << " of\n" << runs[r].scene;
            EXPECT_TRUE(std::isfinite(LWSceneEvaluateEnvelope(split, t)));
            LWSceneContextDestroy(&fresh);
        }
        LWSceneContextDestroy(&ctx);
    }
    // A time that is no number inserts no key.
    LWSceneEnvelope* e = LWSceneEnvelopeNew(2);
    e->keys[1].time = 1;
    EXPECT_EQ(LWSceneKeyAtTime(e, NAN), nullptr);
    EXPECT_EQ(e->NumKey, 2);
    LWSceneEnvelopeFree(e);
}

// Version 1 keys out of frame order: the motion and the envelope read as their keys put in order.
TEST(LWSceneAnimation, Version1KeysOutOfOrderAreReadInFrameOrder) {
    // Writes the same motion and light envelope with keys in the given order. The values are
    // computed from the frame number, so a frame listed twice has identical values and two orders
    // of the same frames describe the same curves.
    auto scene = [](const std::vector<int>& frames) {
        std::ostringstream text;
        text << "LWSC\n1\n\nLoadObject Objects/Box.lwo\nObjectMotion (unnamed)\n9\n" << frames.size() << "\n";
        for (const int f : frames) text << f * 0.5 << " " << -f << " 1 0 0 0 1 1 1\n" << f << " 0 0.2 0 0\n";
        text << "EndBehavior 1\nAddLight\nLightName Sun\nLgtIntensity (envelope)\n1\n" << frames.size() << "\n";
        for (const int f : frames) text << f * 0.25 << "\n" << f << " 0 0 0.1 0\n";
        text << "EndBehavior 1\n";
        return text.str();
    };
    const std::vector<std::vector<int>> orders = {{0, 20, 0, 30}, {30, 20, 10, 0}, {0, 20, 10, 30}};
    for (const std::vector<int>& order : orders) {
        std::vector<int> sorted = order;
        std::stable_sort(sorted.begin(), sorted.end());
        LWSceneContext* given = lwtest::OpenScene(scene(order), 0, nullptr, "given.lws");
        LWSceneContext* inOrder = lwtest::OpenScene(scene(sorted), 0, nullptr, "sorted.lws");
        ASSERT_TRUE(given && inOrder);
        LWSceneItem* a = given->ops.FirstItem(given, LW_SCENE_OBJECT, nullptr);
        LWSceneItem* b = inOrder->ops.FirstItem(inOrder, LW_SCENE_OBJECT, nullptr);
        ASSERT_TRUE(a && b && a->motion && b->motion);
        LWSceneEnvelope* ea = given->ops.LightOf(given, given->ops.FirstItem(given, LW_SCENE_LIGHT, nullptr))->LightIntensityEnvelope;
        LWSceneEnvelope* eb = inOrder->ops.LightOf(inOrder, inOrder->ops.FirstItem(inOrder, LW_SCENE_LIGHT, nullptr))->LightIntensityEnvelope;
        ASSERT_TRUE(ea && eb);
        for (const double frame : {5.0, 15.0, 25.0}) {
            // The outputs start as NAN so that an evaluation that writes nothing fails the finite
            // check instead of passing on two equal leftovers.
            double x[3] = {NAN, NAN, NAN}, y[3] = {NAN, NAN, NAN};
            LWSceneEvaluateMotion(a->motion, LW_SCENE_POSITION, frame, x);
            LWSceneEvaluateMotion(b->motion, LW_SCENE_POSITION, frame, y);
            for (int i = 0; i < 3; ++i) {
                EXPECT_TRUE(std::isfinite(x[i])) << "frame " << frame;
                EXPECT_NEAR(x[i], y[i], 1e-9) << "frame " << frame;
            }
            // A motion is evaluated at a frame but an envelope at a time in seconds, so the frame
            // is divided by the scene's rate. At 30 frames per second, frame 15 is 0.5 s.
            const double t = frame / given->FramesPerSecond, u = LWSceneEvaluateEnvelope(ea, t);
            EXPECT_TRUE(std::isfinite(u)) << "frame " << frame;
            EXPECT_NEAR(u, LWSceneEvaluateEnvelope(eb, t), 1e-9) << "frame " << frame;
        }
        LWSceneContextDestroy(&given);
        LWSceneContextDestroy(&inOrder);
    }
}

TEST(LWSceneAnimation, MotionsEvaluateAndConvertToNineChannels) {
    LWSceneMotion* m = LWSceneMotionNew(3);
    const int32_t steps[3] = {5, 15, 30};
    for (int i = 0; i < 3; ++i) {
        m->keys[i].Step = steps[i];
        for (int a = 0; a < 3; ++a) {
            // Key i holds i * 10 + a on axis a, so the key and axis can be read from a result.
            // Frame 40 lies past the last key, which is held: 22 is key 2, axis z.
            m->keys[i].position[a] = i * 10 + a;
            m->keys[i].rotation[a] = i * 0.1;
            m->keys[i].scale[a] = 1 + i;
        }
    }
    // As with envelopes, the flag applies to the span that ends at its key, here frames 15 to 30.
    // The conversion turns it into shape 3.
    m->keys[2].Linear = 1;
    double out[3] = {-1, -1, -1};
    LWSceneEvaluateMotion(m, LW_SCENE_POSITION, 5, out);
    EXPECT_EQ(out[0], 0.0);
    LWSceneEvaluateMotion(m, LW_SCENE_POSITION, 40, out);
    EXPECT_EQ(out[2], 22.0);
    LWSceneEvaluateMotion(m, LW_SCENE_SCALE, 22.5, out);  // the linear span ending at frame 30
    EXPECT_DOUBLE_EQ(out[0], 2.5);
    // The first span starts with the start-of-motion tangent: d (a + b) / 2 = d for zero TCB.
    LWSceneEvaluateMotion(m, LW_SCENE_POSITION, 10, out);
    EXPECT_GT(out[0], 0.0);
    EXPECT_LT(out[0], 10.0);
    double untouched[3] = {7, 7, 7};
    // 2 selects none of the channel groups, so the output must be left as the caller had it.
    LWSceneEvaluateMotion(m, 2, 10, untouched);
    EXPECT_EQ(untouched[0], 7.0);
    m->Behaviors = 2;
    LWSceneEnvelope* channels = LWSceneConvertMotion(m, 30);
    int32_t n = 0;
    // The channels come as a chain numbered in the order position, rotation, scale, three axes
    // each. Frame 15 at a rate of 30 becomes 0.5 s, and Behaviors is carried into each
    // postBehaviour.
    for (LWSceneEnvelope* c = channels; c; c = c->next, ++n) {
        EXPECT_EQ(c->channel, n);
        EXPECT_EQ(c->NumKey, 3);
        EXPECT_EQ(c->postBehaviour, 2);
        EXPECT_DOUBLE_EQ(c->keys[1].time, 0.5);
        EXPECT_EQ(c->keys[2].shape, 3);
    }
    EXPECT_EQ(n, 9);
    EXPECT_DOUBLE_EQ(channels->next->keys[1].value, 11.0);                        // position y of key 1
    // Six steps along the chain reach channel 6. 0.875 s * 30 is frame 26.25, three quarters of
    // the way from frame 15 to 30, so a scale going from 2 to 3 gives 2.75.
    EXPECT_DOUBLE_EQ(LWSceneEvaluateEnvelope(channels->next->next->next->next->next->next, 0.875), 2.75);  // scale x at frame 26.25
    LWSceneEnvelopeFree(channels);
    LWSceneMotionFree(m);
}

// A motion converts only where every key's frame over the rate is a time: a rate of 0 or one that is no number
// gives no channels, and a negative one gives channels whose keys are in time order, so that a key can be
// looked up or added at any time. A scene of such a rate reads as malformed, not as short of memory.
TEST(LWSceneAnimation, MotionsConvertOnlyWhereTheRateTimesEveryKey) {
    // The tiny rates are usable or not depending on the steps: 5 / 1e-310 overflows to infinity,
    // but 0 / 1e-310 is 0 and a lone key at step 0 still converts. With a rate of 0, step 0 gives
    // 0 / 0, which is no number either.
    std::vector<double> rates = {30, -30, 0, -0.0, -NAN, 1e-310, 4.9e-324, -1.7976931348623157e308};
    for (const testkit::UnusableDouble& d : testkit::UnusableDoubles()) rates.push_back(d.value);
    // Dividing by a negative rate reverses the order: steps 5, 15, 30 at -30 become about -0.17,
    // -0.5 and -1 s. The other lists add a single key, repeated and descending steps, and the
    // outermost 32-bit values.
    const std::vector<int32_t> stepLists[] = {{5, 15, 30}, {0, 10}, {0}, {3, 3, 1, 1}, {INT32_MIN, 0, INT32_MAX}};
    for (const std::vector<int32_t>& steps : stepLists)
        for (const double rate : rates) {
            LWSceneMotion* m = LWSceneMotionNew(int32_t(steps.size()));
            bool timed = true;
            for (size_t i = 0; i < steps.size(); ++i) {
                m->keys[i].Step = steps[i];
                m->keys[i].position[0] = double(i);
                // The expectation is derived from the same division the rule names. One key
                // without a finite time is enough to refuse the whole motion.
                timed = timed && std::isfinite(steps[i] / rate);
            }
            LWSceneEnvelope* channels = LWSceneConvertMotion(m, rate);
            EXPECT_EQ(channels != nullptr, timed) << "rate " << rate << ", " << steps.size() << " keys";
            if (channels && timed)
                for (LWSceneEnvelope* c = channels; c; c = c->next) {
                    for (const LWSceneKey* k = &c->keys[0]; k && k->next; k = k->next)
                        EXPECT_LE(k->time, k->next->time) << "rate " << rate;
                    for (const double t : {-1.0, 0.1, 0.25, 0.5, 2.0}) {
                        EXPECT_NE(LWSceneKeyAtTime(c, t), nullptr) << "rate " << rate << " at " << t;
                        EXPECT_TRUE(std::isfinite(LWSceneEvaluateEnvelope(c, t))) << "rate " << rate << " at " << t;
                    }
                }
            LWSceneEnvelopeFree(channels);
            LWSceneMotionFree(m);
        }
    const std::string scene = "LWSC\n1\nFramesPerSecond 0\nLoadObject Objects/Box.lwo\nObjectMotion (unnamed)\n9\n2\n"
                              "0 0 0 0 0 0 1 1 1\n0 0 0 0 0\n1 0 0 0 0 0 1 1 1\n10 0 0 0 0\nEndBehavior 1\n";
    LWSceneContext* ctx = lwtest::OpenScene(scene, LW_SCENE_CONVERT_MOTIONS);
    ASSERT_NE(ctx, nullptr);
    // The refused conversion still returns a context that carries the error and has to be
    // destroyed. With a rate of 0, the keys at frames 0 and 10 have no finite times.
    EXPECT_EQ(ctx->error, LW_ERROR_BAD_FORMAT);
    LWSceneContextDestroy(&ctx);
}

} // namespace

namespace {

TEST(LWSceneAnimation, CurveRoutinesFollowTheirFormulas) {
    // Hermite weights at u: h1 = 2u^3 - 3u^2 + 1, h2 = -2u^3 + 3u^2, h3 = u^3 - 2u^2 + u, h4 = u^3 - u^2.
    const double basis[][5] = {{0, 1, 0, 0, 0}, {1, 0, 1, 0, 0}, {0.5, 0.5, 0.5, 0.125, -0.125}, {0.25, 0.84375, 0.15625, 0.140625, -0.046875}};
    // The first number in each row is u and the other four are the weights. At u = 0.25, h1 is
    // 0.03125 - 0.1875 + 1 = 0.84375.
    for (const auto& b : basis) {
        double h[4];
        LWScene::HermiteBasis(b[0], h);
        for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(h[i], b[i + 1]) << "u " << b[0] << " h" << i + 1;
    }
    // The cubic Bezier of (a, b, c, d) at s, and the parameter that reaches a time on a curve of times.
    const double values[][6] = {{0, 1, 2, 3, 0.5, 1.5}, {0, 0, 1, 1, 0.5, 0.5}, {2, 2, 2, 2, 0.3, 2}, {0, 3, 3, 0, 0.5, 2.25}};
    for (const auto& v : values) EXPECT_NEAR(LWScene::BezierValue(v[0], v[1], v[2], v[3], v[4]), v[5], 1e-12);
    for (double t : {0.1, 0.5, 0.9}) {
        // The parameter is searched for by halving between 0 and 1, which works as the times 0,
        // 0.2, 0.9, 1 rise along the curve. Feeding it back must return the time, within 1e-4
        // because the search stops at an approximation.
        const double s = LWScene::BezierParameter(0, 0.2, 0.9, 1, t, 0, 1);
        EXPECT_NEAR(LWScene::BezierValue(0, 0.2, 0.9, 1, s), t, 1e-4) << t;
    }
    EXPECT_DOUBLE_EQ(LWScene::BezierParameter(0, 1, 2, 3, 1.5, 0, 1), 0.5);  // the first halving hits
    // De Casteljau at s: the middle point lies on the curve, the ends stay.
    const double p[4] = {0, 3, 3, 0};
    double out[7];
    LWScene::SplitBezier(p, 0.5, out);
    // The seven points are two curves that share the fourth: 0 to 3 form the first half and 3 to 6
    // the second. Halving 0, 3, 3, 0 gives 1.5, 3, 1.5, then 2.25, 2.25 and the middle 2.25.
    const double expected[7] = {0, 1.5, 2.25, 2.25, 2.25, 1.5, 0};
    for (int i = 0; i < 7; ++i) EXPECT_DOUBLE_EQ(out[i], expected[i]) << i;
}

} // namespace
