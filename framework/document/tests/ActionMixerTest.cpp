/*
 * Checks how ZTActionMixer picks the clips that act at a time, weights them and writes the result
 * into a target map of named values. Curves and rotations are attached to a clip under a name and
 * act where the clip's own values hold that name too. The tests go from one clip through a table
 * of two-clip blends to rotations and list operations, then compare a three-clip sequence with a
 * separate Python model. The last ones cover bulk removal and blend windows that lie away from the
 * clip boundary. Clips, times and weights are read from the SMotionBlendState that Evaluate
 * returns.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "framework/document/animation/ZTActionMixer.h"
#include "framework/document/tests/AnimationTestSupport.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;
using animation_test::Key;
using animation_test::Range;

namespace {

// Attaches a curve that is paired with a value by name. In these tests axis 0 drives a scalar and
// axis 1 the x component of a vector.
void AddCurve(ZTMotionClip& clip, const char* name, int32_t axis, std::vector<ZTFCurveKey> keys) {
    auto c = std::make_shared<ZTAnimationFCurve>();
    c->SetName(name);
    c->SetAxis(axis);
    c->SetKeys(keys);
    clip.GetMotionData()->GetAnimationList()->AddAnimation(c);
}

void AddRotation(ZTMotionClip& clip, const char* name, const Imath::Quatd& q) {
    auto c = std::make_shared<ZTAnimationQuat>();
    c->SetName(name);
    c->AddKey(0, q.r, q.v.x, q.v.y, q.v.z);
    clip.GetMotionData()->GetAnimationList()->AddAnimation(c);
}

// The values every test clip and target carry.
std::shared_ptr<ZTNamedValueMap> Values() {
    // A fresh map on each call, so a clip's values and the target's are separate objects and
    // writing one does not alter the other.
    auto m = std::make_shared<ZTNamedValueMap>();
    m->Add(std::make_shared<ZTNamedDoubleValue>("d", 0.0));
    m->Add(std::make_shared<ZTNamedIntValue>("i", 0));
    m->Add(std::make_shared<ZTNamedVector3Value>("v", 0, 0, 0));
    m->Add(std::make_shared<ZTNamedQuatValue>("q", 1, 0, 0, 0));
    return m;
}

// A clip whose double is the constant d and whose integer is the constant i.
std::shared_ptr<ZTMotionClip> Constant(ZTActionMixer& mixer, const char* name, STimeRange range, double d, int i,
                                       bool transition) {
    auto clip = mixer.AddClip(name, range, Values());
    // The clip's name doubles as the tag of the key, so a test can tell which clip a value came
    // from.
    AddCurve(*clip, "d", 0, {Key(0, d, ZTFCurveKey::kHold, name)});
    AddCurve(*clip, "i", 0, {Key(0, i, ZTFCurveKey::kHold)});
    if (transition) clip->SetTransition(std::make_shared<ZTStandardMotionTransition>());
    return clip;
}

double D(const std::shared_ptr<ZTNamedValueMap>& m) { return m->Find("d")->AsDoubleValue()->GetValue(); }
int32_t I(const std::shared_ptr<ZTNamedValueMap>& m) { return m->Find("i")->AsIntValue()->GetValue(); }

} // namespace

TEST(ActionMixer, OneClipGivesItsCurvesAtTheTime) {
    auto mixer = std::make_shared<ZTActionMixer>();
    auto clip = mixer->AddClip("only", Range(0, 60), Values());
    EXPECT_EQ(clip->GetSourceRange().end, 60.0);
    AddCurve(*clip, "d", 0, {Key(0, 0, ZTFCurveKey::kLinear, "k0"), Key(60, 60, ZTFCurveKey::kLinear, "k1")});
    AddCurve(*clip, "v", 1, {Key(0, 0, ZTFCurveKey::kLinear), Key(60, 60, ZTFCurveKey::kLinear)});
    AddCurve(*clip, "gone", 0, {Key(0, 5, ZTFCurveKey::kLinear)});
    auto target = Values();
    target->Add(std::make_shared<ZTNamedDoubleValue>("gone", -1.0));
    const SMotionBlendState s = mixer->Evaluate(target, 30);
    EXPECT_EQ(s.currentClip, clip.get());
    EXPECT_FALSE(s.previousClip || s.nextClip);
    EXPECT_EQ(s.currentTime, 30.0);
    EXPECT_EQ(s.previousWeight, 0.0);
    EXPECT_EQ(s.nextWeight, 0.0);
    // The double is sampled 0.001 after the asked time, so the slope of 1 gives 30.001, while the
    // vector below is sampled at exactly 30.
    EXPECT_DOUBLE_EQ(D(target), 30.001);
    EXPECT_TRUE(ZTString::IsEqual(target->Find("d")->GetTag(), "k0"));
    double x, y, z;
    target->Find("v")->AsVector3Value()->Get(x, y, z);
    EXPECT_DOUBLE_EQ(x, 30.0);
    // A name the clip's motion does not hold stays, curve or not.
    EXPECT_EQ(target->Find("gone")->AsDoubleValue()->GetValue(), -1.0);
    // The clip's own values keep the last evaluated state.
    EXPECT_DOUBLE_EQ(clip->GetMotionData()->FindValue("d")->AsDoubleValue()->GetValue(), 30.001);
}

TEST(ActionMixer, BlendingCases) {
    struct Case {
        const char* layout; // "adjacent", "disabled", "none", "gap"
        double time;
        const char *previous, *current, *next;
        double previousWeight, nextWeight;
        double d;
        int32_t i;
    };
    // The expected weights follow from a default window of -8 to 16 around B's start at 60. At 56
    // B's weight is (56 - 60 + 8) / 24 = 1/6; at 60 A keeps 1 - (0 + 8) / 24 = 2/3. The blend is
    // thus open between 52 and 76, which is why 51.9 and 76 give plain values.
    const Case cases[] = {
        {"adjacent", 56, nullptr, "A", "B", 0, 1.0 / 6, 10 + 10.0 / 6, 1},
        {"adjacent", 60, "A", "B", nullptr, 2.0 / 3, 0, 10 * 2.0 / 3 + 20.0 / 3, 2},
        {"adjacent", 76, nullptr, "B", nullptr, 0, 0, 20, 2},
        {"adjacent", 100, nullptr, "B", nullptr, 0, 0, 20, 2},
        {"adjacent", -10, nullptr, "A", nullptr, 0, 0, 10, 1},
        {"adjacent", 51.9, nullptr, "A", nullptr, 0, 0, 10, 1},
        {"disabled", 59.99, nullptr, "A", nullptr, 0, 0, 10, 1},
        {"disabled", 60, nullptr, "B", nullptr, 0, 0, 20, 2},
        {"none", 56, nullptr, "A", nullptr, 0, 0, 10, 1},
        {"none", 60, nullptr, "B", nullptr, 0, 0, 20, 2},
        {"gap", 40, nullptr, "A", nullptr, 0, 0, 10, 1},
        {"gap", 55, nullptr, "A", "B", 0, 0.125, 10 + 10 * 0.125, 1},
        {"gap", 95, nullptr, "B", nullptr, 0, 0, 20, 2},
    };
    for (const Case& c : cases) {
        const std::string layout = c.layout;
        auto mixer = std::make_shared<ZTActionMixer>();
        // Added out of order: AddClip sorts.
        auto b = Constant(*mixer, "B", layout == "gap" ? Range(60, 90) : Range(60, 120), 20, 2, layout != "none");
        // In the gap layout A ends at 30 but stays current until B starts, and at 55 B already
        // enters with (55 - 60 + 8) / 24 = 0.125.
        auto a = Constant(*mixer, "A", layout == "gap" ? Range(0, 30) : Range(0, 60), 10, 1, false);
        // The transition sits on the later clip of the pair, so switching off B's alone makes the
        // change abrupt: 59.99 is pure A and 60 pure B.
        if (layout == "disabled") b->GetTransition()->SetEnabled(0);
        ASSERT_EQ(mixer->GetClips()[0], a);
        auto target = Values();
        const SMotionBlendState s = mixer->Evaluate(target, c.time);
        auto name = [](ZTMotionClip* clip) { return clip ? std::string(clip->GetName().GetView().begin(), clip->GetName().GetView().end()) : "-"; };
        const std::string where = layout + " at " + std::to_string(c.time);
        EXPECT_EQ(name(s.previousClip), c.previous ? c.previous : "-") << where;
        EXPECT_EQ(name(s.currentClip), c.current) << where;
        EXPECT_EQ(name(s.nextClip), c.next ? c.next : "-") << where;
        EXPECT_NEAR(s.previousWeight, c.previousWeight, 1e-12) << where;
        EXPECT_NEAR(s.nextWeight, c.nextWeight, 1e-12) << where;
        EXPECT_NEAR(D(target), c.d, 1e-12) << where;
        // Integers are not mixed: the value is the current clip's, so it is 2 at 60 although A
        // still has the larger weight there.
        EXPECT_EQ(I(target), c.i) << where;
        // The primary clip hands its key's tag on.
        EXPECT_TRUE(ZTString::IsEqual(target->Find("d")->GetTag(), c.current)) << where;
        if (s.previousClip) {
            // A partner is frozen at the near end of its source: the previous clip at its source
            // end, the next one at its source start.
            EXPECT_EQ(s.previousTime, s.previousClip->GetSourceEnd()) << where;
        }
        if (s.nextClip) {
            EXPECT_EQ(s.nextTime, s.nextClip->GetSourceStart()) << where;
        }
    }
}

TEST(ActionMixer, RotationsFlipBeforeTheySlerp) {
    ZTActionMixer mixer;
    ZTMotionClip clip("r");
    clip.GetMotionData()->SetValues(Values());
    // Real parts of -1 and 1 are the same rotation, but the dot product of the two quaternions is
    // -1. Flipping the sign before interpolating keeps the target at identity; a direct path
    // between two opposite quaternions has no defined direction.
    AddRotation(clip, "q", Imath::Quatd(-1, 0, 0, 0));
    auto target = Values();
    mixer.ApplyClip(clip, 0, 0.5, target, false);
    const Imath::Quatd q = target->Find("q")->AsQuatValue()->GetQuat();
    EXPECT_NEAR(q.r, 1.0, 1e-15);
    EXPECT_NEAR(q.v.length(), 0.0, 1e-15);

    const double h = std::sqrt(0.5);
    ZTMotionClip quarter("r2");
    quarter.GetMotionData()->SetValues(Values());
    AddRotation(quarter, "q", Imath::Quatd(-h, -h, 0, 0)); // a quarter turn about x, negated
    mixer.ApplyClip(quarter, 0, 0.5, target, false);
    const Imath::Quatd half = target->Find("q")->AsQuatValue()->GetQuat();
    // Half the weight turns the identity 45 degrees about x, and a quaternion stores half the
    // angle, hence pi / 8. Without the flip the path would go the long way round and end at
    // another rotation.
    EXPECT_NEAR(half.r, std::cos(M_PI / 8), 1e-12);
    EXPECT_NEAR(half.v.x, std::sin(M_PI / 8), 1e-12);

    // Without a target nothing happens; ApplySingleClip reports only the clip.
    mixer.ApplyClip(clip, 0, 1.0, nullptr, true);
    auto shared = std::make_shared<ZTMotionClip>("s");
    shared->SetTimelineRange(Range(10, 20));
    shared->SetSourceRange(Range(0, 100));
    // Timeline 10 to 20 maps to source 0 to 100, so 15 is halfway and gives 50.
    const SMotionBlendState s = mixer.ApplySingleClip(shared, target, 15);
    EXPECT_EQ(s.currentClip, shared.get());
    EXPECT_EQ(s.currentTime, 50.0);
    EXPECT_FALSE(s.previousClip || s.nextClip);
}

TEST(ActionMixer, ClipListOperations) {
    auto mixer = std::make_shared<ZTActionMixer>();
    EXPECT_EQ(mixer->GetEndTime(), 0.0);
    auto target = Values();
    const SMotionBlendState none = mixer->Evaluate(target, 5);
    // An empty mixer yields a state without a clip and leaves the target as it was.
    EXPECT_FALSE(none.currentClip);
    EXPECT_EQ(D(target), 0.0);

    auto longer = Constant(*mixer, "long", Range(0, 500), 1, 1, false);
    auto later = Constant(*mixer, "later", Range(10, 20), 2, 2, true);
    // The end is that of the last clip in the sorted list, not the latest end: 20, although the
    // other clip runs to 500.
    EXPECT_EQ(mixer->GetEndTime(), 20.0);

    auto copy = mixer->Clone();
    ASSERT_EQ(copy->GetClips().size(), 2u);
    EXPECT_NE(copy->GetClips()[0], longer);
    EXPECT_TRUE(copy->GetClips()[1]->GetTransition());

    // Copying from itself changes nothing; from another replaces every clip with clones.
    mixer->CopyFrom(mixer);
    ASSERT_EQ(mixer->GetClips().size(), 2u);
    EXPECT_EQ(mixer->GetClips()[0], longer);
    auto other = std::make_shared<ZTActionMixer>();
    Constant(*other, "x", Range(0, 1), 0, 0, false);
    copy->CopyFrom(other);
    ASSERT_EQ(copy->GetClips().size(), 1u);
    EXPECT_NE(copy->GetClips()[0], other->GetClips()[0]);

    mixer->RemoveClip(other->GetClips()[0]); // not held: nothing
    mixer->RemoveClip(longer);
    ASSERT_EQ(mixer->GetClips().size(), 1u);
    EXPECT_EQ(mixer->GetClips()[0], later);
    mixer->AppendClip(longer);
    // AppendClip puts the clip at the end whatever its start time, unlike AddClip, so code that
    // appends has to call SortClips to restore the order.
    EXPECT_EQ(mixer->GetClips()[1], longer);
    mixer->SortClips();
    EXPECT_EQ(mixer->GetClips()[0], longer);

    SMotionBlendState s;
    s.Set(nullptr, longer.get(), nullptr, 1, 2, 3, 4, 5);
    s.ClearTimesAndWeights();
    EXPECT_EQ(s.currentClip, longer.get());
    EXPECT_EQ(s.currentTime + s.previousTime + s.nextTime + s.previousWeight + s.nextWeight, 0.0);
}

TEST(ActionMixer, ThreeClipsAgainstNumpyModel) {
    struct ClipSpec {
        double start, end, sourceStart, sourceEnd;
        bool transition;
        double blendStart, blendEnd;
        std::vector<std::pair<double, double>> d, x; // linear keys (time, value)
    };
    // The source ranges stretch time differently: the second clip maps 70 units to 70, the third
    // 30 units to 60, so it plays at double speed. Some curves have keys beyond the source end and
    // others stop before it, which tests both kinds of sampling at the edge.
    const ClipSpec specs[] = {
        {0, 50, 0, 50, false, 0, 0, {{0, 0}, {25, 10}, {50, -4}}, {{0, 1}, {40, 3}}},
        {50, 120, 10, 80, true, -8, 16, {{0, 100}, {45, 50}, {90, 75}}, {{10, -2}, {80, 6}}},
        {120, 150, 0, 60, true, -5, 10, {{0, 7}, {30, 9}, {61, -7}}, {{0, 0}, {59, 12}}},
    };
    auto mixer = std::make_shared<ZTActionMixer>();
    std::ostringstream clipsLine;
    // 17 digits let a double survive the trip through text unchanged.
    clipsLine.precision(17);
    for (const ClipSpec& c : specs) {
        auto clip = std::make_shared<ZTMotionClip>("c");
        clip->GetMotionData()->SetValues(Values());
        clip->SetTimelineRange(Range(c.start, c.end));
        clip->SetSourceRange(Range(c.sourceStart, c.sourceEnd));
        if (c.transition) {
            auto t = std::make_shared<ZTStandardMotionTransition>();
            t->SetRange(c.blendStart, c.blendEnd);
            clip->SetTransition(t);
        }
        std::vector<ZTFCurveKey> d, x;
        for (auto [t, v] : c.d) d.push_back(Key(t, v, ZTFCurveKey::kLinear));
        for (auto [t, v] : c.x) x.push_back(Key(t, v, ZTFCurveKey::kLinear));
        AddCurve(*clip, "d", 0, d);
        AddCurve(*clip, "v", 1, x);
        mixer->AppendClip(clip);
        // One line holds the clips: for each, seven numbers, the d keys, a bar, the x keys and a
        // semicolon, which is the layout the script's split calls expect.
        clipsLine << c.start << ' ' << c.end << ' ' << c.sourceStart << ' ' << c.sourceEnd << ' ' << int(c.transition)
                  << ' ' << c.blendStart << ' ' << c.blendEnd;
        for (auto [t, v] : c.d) clipsLine << ' ' << t << ':' << v;
        clipsLine << " |";
        for (auto [t, v] : c.x) clipsLine << ' ' << t << ':' << v;
        clipsLine << " ;";
    }
    mixer->SortClips();
    std::vector<std::string> lines = {clipsLine.str()};
    std::vector<std::vector<double>> got;
    auto target = Values();
    // Steps of 0.75 are exact in binary, so the loop reaches 160 and gives 221 samples, from
    // before the first clip to after the last.
    for (double t = -5; t <= 160; t += 0.75) {
        // The target carries the previous frame's state, as in playback.
        const SMotionBlendState s = mixer->Evaluate(target, t);
        double x, y, z;
        target->Find("v")->AsVector3Value()->Get(x, y, z);
        got.push_back({D(target), x, s.previousWeight, s.nextWeight});
        std::ostringstream line;
        line.precision(17);
        line << t;
        lines.push_back(line.str());
    }
    // The model samples d 0.001 late, lays the leading clip down with weight 1 and blends the
    // others over it. At t = 121 the window of -5 to 10 gives the second clip 1 - (1 + 5) / 15 =
    // 0.6; the third, at source time 60 * 1 / 30 = 2, goes over it with 0.4. Because the first
    // clip applied has full weight, values left from the previous frame do not show.
    const auto answers = testkit::RunPython(R"PY(
import sys
import numpy as np
lines = sys.stdin.read().split('\n')
clips = []
for spec in lines[0].split(';')[:-1]:
    head, xs = spec.split('|')
    f = head.split()
    keys = lambda items: (np.array([float(k.split(':')[0]) for k in items]), np.array([float(k.split(':')[1]) for k in items]))
    clips.append(dict(start=float(f[0]), end=float(f[1]), s0=float(f[2]), s1=float(f[3]), tr=f[4] == '1',
                      b0=float(f[5]), b1=float(f[6]), d=keys(f[7:]), x=keys(xs.split())))
def map_time(c, t):
    if t < c['start']: return c['s0']
    if t > c['end']: return c['s1']
    if abs(c['end'] - c['start']) < 1e-5: return c['s0']
    return c['s0'] + (c['s1'] - c['s0']) * (t - c['start']) / (c['end'] - c['start'])
state = {'d': 0.0, 'x': 0.0}
def apply(c, tau, w):
    d = np.interp(tau + 0.001, *c['d'])
    x = np.interp(tau, *c['x'])
    state['d'] = state['d'] * (1 - w) + w * d
    state['x'] = w * x + (1 - w) * state['x']
for line in lines[1:]:
    if not line: continue
    t = float(line)
    cur = next((i for i, c in enumerate(clips) if c['start'] <= t < c['end']), None)
    if cur is None:
        cur = 0 if t < clips[0]['start'] else max(i for i, c in enumerate(clips) if c['end'] <= t)
    c = clips[cur]
    pw = nw = 0.0
    prev = nxt = None
    if cur > 0 and c['tr']:
        L = c['b1'] - c['b0']
        w = 1 - ((t - clips[cur - 1]['end']) - c['b0']) / L if L > 1e-5 else 0.0
        if w > 0 and np.isfinite(w): prev, pw = clips[cur - 1], w
    if cur + 1 < len(clips) and clips[cur + 1]['tr']:
        n = clips[cur + 1]
        L = n['b1'] - n['b0']
        w = ((t - n['start']) - n['b0']) / L if L > 1e-5 else 0.0
        if w > 0 and np.isfinite(w): nxt, nw = n, w
    if prev is not None:
        apply(prev, prev['s1'], 1.0)
        apply(c, map_time(c, t), 1 - pw)
    else:
        apply(c, map_time(c, t), 1.0)
    if nxt is not None:
        apply(nxt, nxt['s0'], nw)
    print(repr(state['d']), repr(state['x']), repr(pw), repr(nw))
)PY",
                                            lines);
    ASSERT_EQ(answers.size(), got.size());
    for (size_t i = 0; i < got.size(); ++i) {
        std::istringstream s(answers[i]);
        for (size_t k = 0; k < 4; ++k) {
            double e;
            s >> e;
            EXPECT_NEAR(got[i][k], e, 1e-9) << lines[i + 1] << " field " << k;
        }
    }
}

// Many clips taken out at once: the first entry of each goes, one not held changes nothing, the rest keep
// their order.
TEST(ActionMixer, RemoveClipsTakesTheFirstEntryOfEach) {
    auto mixer = std::make_shared<ZTActionMixer>();
    std::vector<std::shared_ptr<ZTMotionClip>> clips;
    for (int i = 0; i < 5; ++i) clips.push_back(mixer->AddClip(ZTString("c"), STimeRange{double(i), double(i + 1)}, nullptr));
    // clips[1] is now held twice and the list reads 0, 1, 2, 3, 4, 1, so removing it once must
    // leave the last entry.
    mixer->AppendClip(clips[1]);
    auto other = std::make_shared<ZTActionMixer>();
    const auto notHeld = other->AddClip(ZTString("o"), STimeRange{0, 1}, nullptr);
    mixer->RemoveClips({clips[3], clips[1], notHeld, clips[0]});
    EXPECT_EQ(mixer->GetClips(), (ZTActionMixer::Clips{clips[2], clips[4], clips[1]}));
    mixer->RemoveClips({});
    EXPECT_EQ(mixer->GetClips().size(), 3u);
}

TEST(ActionMixer, AWindowOffTheBoundaryGivesNoPartnerMoreThanTheWhole) {
    // Windows a document may hold: past the boundary, short, before it.
    const std::pair<double, double> windows[] = {{5, 10}, {1, 1.5}, {-10, -5}, {0.5, 0.75}};
    // An unlimited ramp would overshoot with these windows. With 5 to 10, at time 60 A would get 1
    // - (0 - 5) / 5 = 2 and B the rest, -1, making d 10 * 2 - 20 = 0, outside the range from 10 to
    // 20.
    for (const auto& [from, to] : windows) {
        auto mixer = std::make_shared<ZTActionMixer>();
        auto b = Constant(*mixer, "B", Range(60, 120), 20, 2, false);
        Constant(*mixer, "A", Range(0, 60), 10, 1, false);
        auto t = std::make_shared<ZTStandardMotionTransition>();
        t->SetRange(from, to);
        b->SetTransition(t);
        for (double time = 40; time <= 80; time += 0.25) {
            auto target = Values();
            const SMotionBlendState s = mixer->Evaluate(target, time);
            const std::string where = std::to_string(from) + ".." + std::to_string(to) + " at " + std::to_string(time);
            EXPECT_LE(s.previousWeight, 1.0) << where;
            EXPECT_LE(s.nextWeight, 1.0) << where;
            // A mix of 10 and 20 with weights between 0 and 1 must stay between them; 1e-12 leaves
            // room for rounding.
            EXPECT_GE(D(target), 10.0 - 1e-12) << where;
            EXPECT_LE(D(target), 20.0 + 1e-12) << where;
        }
    }
}
