// The motion mixer evaluating a character-sized target (100 doubles, 40 rotations, 10 integers from three
// clips of 300 to 1,000 keys a curve) at times across the clips and their blends, beside the same values
// computed directly: a binary search and the Hermite formula per F-curve, Imath's slerp per rotation.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "framework/document/animation/ZTActionMixer.h"

using namespace Zantor;

namespace {

// The clips lie end to end, so with three of 300 units the timeline runs from 0 to 900.
constexpr int kDoubles = 100, kRotations = 40, kIntegers = 10, kClips = 3;
constexpr double kClipLength = 300.0;

// Pads the number to three digits, so prefix d and 7 give d007. The buffer has room for the
// one-letter prefixes used here; snprintf would cut a longer name rather than overrun.
ZTString Name(const char* prefix, int i) {
    char text[16];
    std::snprintf(text, sizeof text, "%s%03d", prefix, i);
    return ZTString(text);
}

// One clip's share in the result at one time. The weight blends this clip over whatever the
// applications before it produced, so their order matters. Only the primary application writes the
// integers.
struct Application {
    int clip;
    double time, weight;
    bool primary;
};

// The key arrays are reached as [clip][curve], with curves in the order Values creates them. They
// are pointers into the curves built in GetScene, so those curves must stay alive and unchanged
// while the scene is in use.
struct Scene {
    std::shared_ptr<ZTActionMixer> mixer = std::make_shared<ZTActionMixer>();
    std::shared_ptr<ZTNamedValueMap> target = std::make_shared<ZTNamedValueMap>();
    // The anchor's view: per clip, the key arrays in target order.
    std::vector<std::vector<const std::vector<ZTFCurveKey>*>> doubles, integers;
    std::vector<std::vector<const std::vector<ZTQuatKey>*>> rotations;
    std::vector<double> times;
    std::vector<std::vector<Application>> applications; // per time, in the mixer's order
};

// Makes a map in the rest state: numbers at 0 and rotations at the identity. The names are the
// ones GetScene gives the curves, and CheckAgreement looks results up by them.
std::shared_ptr<ZTNamedValueMap> Values() {
    auto m = std::make_shared<ZTNamedValueMap>();
    for (int i = 0; i < kDoubles; ++i) m->Add(std::make_shared<ZTNamedDoubleValue>(Name("d", i), 0.0));
    for (int i = 0; i < kRotations; ++i) m->Add(std::make_shared<ZTNamedQuatValue>(Name("r", i), 1, 0, 0, 0));
    for (int i = 0; i < kIntegers; ++i) m->Add(std::make_shared<ZTNamedIntValue>(Name("i", i), 0));
    return m;
}

// Spreads n keys from exactly 0 to exactly 300 and moves the inner ones slightly. The jitter is at
// most 0.3 / n while the spacing is 300 / (n - 1), so with 301 keys it is about 0.001 against 1.
// The times therefore stay strictly ascending, which the binary search in Segment relies on.
std::vector<double> KeyTimes(std::mt19937& random) {
    const int n = std::uniform_int_distribution<int>(300, 1000)(random);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    std::vector<double> t;
    for (int k = 0; k < n; ++k) t.push_back(kClipLength * k / (n - 1) + (k > 0 && k < n - 1 ? jitter(random) / n : 0.0));
    return t;
}

// Builds the scene on the first call, and both benchmarks then share it for the rest of the run.
// The generator has a fixed seed, so the keys do not change from one run to the next.
Scene& GetScene() {
    static Scene* scene = [] {
        auto* s = new Scene;
        s->target = Values();
        std::mt19937 random(84);
        std::uniform_real_distribution<double> value(-10.0, 10.0), small(-0.05, 0.05);
        for (int c = 0; c < kClips; ++c) {
            STimeRange range;
            range.Set(c * kClipLength, (c + 1) * kClipLength);
            auto clip = s->mixer->AddClip("clip", range, Values());
            // The first clip has no clip before it to blend from, so only the later two get a
            // transition.
            if (c > 0) clip->SetTransition(std::make_shared<ZTStandardMotionTransition>());
            auto& list = *clip->GetMotionData()->GetAnimationList();
            s->doubles.emplace_back();
            s->integers.emplace_back();
            s->rotations.emplace_back();
            for (int i = 0; i < kDoubles; ++i) {
                auto curve = std::make_shared<ZTAnimationFCurve>();
                curve->SetName(Name("d", i));
                for (double t : KeyTimes(random)) {
                    ZTFCurveKey k;
                    k.time = t;
                    k.value = value(random);
                    // Every fifth curve is linear, 20 of the 100, and the other 80 go through the
                    // Hermite branch of Direct.
                    k.interpolation = (i % 5 == 0) ? ZTFCurveKey::kLinear : ZTFCurveKey::kAutomatic;
                    curve->GetKeyList()->InsertKey(k, 0.0);
                }
                list.AddAnimation(curve);
                s->doubles.back().push_back(&curve->GetKeyList()->GetKeys());
            }
            for (int i = 0; i < kRotations; ++i) {
                auto curve = std::make_shared<ZTAnimationQuat>();
                curve->SetName(Name("r", i));
                Imath::Quatd q(1, 0, 0, 0);
                for (double t : KeyTimes(random)) {
                    // Each key turns the one before by a small random step. The vector part is at
                    // most 0.05 per axis beside a real part of 1, so neighbouring keys are less
                    // than 10 degrees apart and slerp has a clear short way between them.
                    q = (q * Imath::Quatd(1.0, small(random), small(random), small(random))).normalized();
                    curve->AddKey(t, q.r, q.v.x, q.v.y, q.v.z);
                }
                list.AddAnimation(curve);
                s->rotations.back().push_back(&curve->GetKeys());
            }
            for (int i = 0; i < kIntegers; ++i) {
                auto curve = std::make_shared<ZTAnimationFCurve>();
                curve->SetName(Name("i", i));
                for (double t : KeyTimes(random)) {
                    ZTFCurveKey k;
                    k.time = t;
                    // Whole numbers from -10 to 9, held until the next key, so these curves step
                    // and are not interpolated.
                    k.value = std::floor(value(random));
                    k.interpolation = ZTFCurveKey::kHold;
                    curve->GetKeyList()->InsertKey(k, 0.0);
                }
                list.AddAnimation(curve);
                s->integers.back().push_back(&curve->GetKeyList()->GetKeys());
            }
        }
        // Times across the clips, their blends at 300 and 600 included, in a scrubbing order.
        for (int k = 0; k < 211; ++k) s->times.push_back(std::fmod(k * 41.3 + 0.25, kClips * kClipLength));
        // The mixer's own choice of clips, local times and weights is recorded here, before
        // timing. The direct evaluation replays it, so its figure covers curve evaluation and
        // blending but not finding the clips.
        for (double t : s->times) {
            const SMotionBlendState b = s->mixer->Evaluate(s->target, t);
            auto index = [&](ZTMotionClip* clip) {
                for (int c = 0; c < kClips; ++c)
                    if (s->mixer->GetClips()[size_t(c)].get() == clip) return c;
                std::abort();
            };
            std::vector<Application> apply;
            // The previous clip goes first at full weight and replaces the old state, then the
            // current clip is laid over it. With previousWeight 0.25 the result is 0.25 * previous
            // + 0.75 * current. A next clip, if there is one, is blended over that by nextWeight.
            if (b.previousClip) {
                apply.push_back({index(b.previousClip), b.previousTime, 1.0, false});
                apply.push_back({index(b.currentClip), b.currentTime, 1.0 - b.previousWeight, true});
            } else {
                apply.push_back({index(b.currentClip), b.currentTime, 1.0, true});
            }
            if (b.nextClip) apply.push_back({index(b.nextClip), b.nextTime, b.nextWeight, false});
            s->applications.push_back(apply);
        }
        return s;
    }();
    return *scene;
}

// The last key whose time is <= t, by binary search (t inside the keys' span).
template <class Key>
size_t Segment(const std::vector<Key>& keys, double t) {
    // Needs a non-empty list. The loop keeps the key at lo at or before t and the one at hi after
    // it, and ends when they are neighbours. For times 0, 1, 2, 3 and t = 1.5, lo moves to 1, hi
    // to 2, and 1 is returned.
    size_t lo = 0, hi = keys.size() - 1;
    while (hi - lo > 1) {
        const size_t mid = (lo + hi) / 2;
        (keys[mid].time <= t ? lo : hi) = mid;
    }
    return lo;
}

// Outside the keys the end values hold. Returning early there also guarantees that a key follows
// the one Segment finds, so reading b is in bounds.
double Direct(const std::vector<ZTFCurveKey>& keys, double t) {
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    const ZTFCurveKey& a = keys[Segment(keys, t)];
    const ZTFCurveKey& b = (&a)[1];
    if (a.interpolation == ZTFCurveKey::kHold) return a.value;
    const double d = t - a.time, s = d / (b.time - a.time);
    if (a.interpolation == ZTFCurveKey::kLinear) return (1.0 - s) * a.value + s * b.value;
    // Cubic Hermite form with g = s - 1. At s = 0 it gives a.value and at s = 1 b.value; with both
    // slopes 0 and values 0 and 10, s = 0.5 gives 5. The slopes are per unit of time, hence the
    // factor d.
    const double g = s - 1.0;
    return (a.value - b.value) * (2.0 * g - 1.0) * s * s + a.value + d * g * (g * a.rightSlope + s * b.leftSlope);
}

Imath::Quatd Direct(const std::vector<ZTQuatKey>& keys, double t) {
    if (t <= keys.front().time) return keys.front().GetRotation();
    if (t >= keys.back().time) return keys.back().GetRotation();
    const ZTQuatKey& a = keys[Segment(keys, t)];
    const ZTQuatKey& b = (&a)[1];
    // The easing is taken from the key that ends the segment, not from the one that starts it.
    return Imath::slerp(a.GetRotation(), b.GetRotation(), b.Ease((t - a.time) / (b.time - a.time)));
}

struct DirectState {
    double doubles[kDoubles];
    int32_t integers[kIntegers];
    Imath::Quatd rotations[kRotations];
};

// out is both input and result: each application blends over what it holds, and it carries over
// from one call to the next.
void EvaluateDirectly(const Scene& s, const std::vector<Application>& apply, DirectState& out) {
    for (const Application& a : apply) {
        const double w = a.weight;
        // Numbers are sampled 0.001 after the clip time and rotations exactly at it. Dropping the
        // shift would move steep curves by far more than the 1e-9 that CheckAgreement tolerates.
        for (int i = 0; i < kDoubles; ++i)
            out.doubles[i] = out.doubles[i] * (1.0 - w) + w * Direct(*s.doubles[size_t(a.clip)][size_t(i)], a.time + 0.001);
        // Integers are taken whole from the primary clip and not blended. The 1e-8 keeps a value a
        // hair below a whole number, such as 2.9999999999, from being floored to 2.
        if (a.primary)
            for (int i = 0; i < kIntegers; ++i)
                out.integers[i] = int32_t(std::floor(Direct(*s.integers[size_t(a.clip)][size_t(i)], a.time + 0.001) + 1e-8));
        for (int i = 0; i < kRotations; ++i) {
            Imath::Quatd q = Direct(*s.rotations[size_t(a.clip)][size_t(i)], a.time);
            const Imath::Quatd& o = out.rotations[i];
            // q and -q are the same rotation, and ^ is their dot product. Turning q to the side of
            // o makes slerp take the short way, and at weight 1 it leaves the result with the sign
            // of the old state.
            if ((o ^ q) < 0.0) q = -q;
            out.rotations[i] = Imath::slerp(o, q, w);
        }
    }
}

// The direct values agree with the mixer's before anything is timed.
void CheckAgreement(Scene& s) {
    // The library may call a benchmark function several times, and both benchmarks ask for this
    // check; the flag lets it run once.
    static bool checked = false;
    if (checked) return;
    checked = true;
    // Both start from the rest state: a rotation's sign follows the state it is blended into.
    s.target = Values();
    // Empty braces give zeros and, through Imath's default constructor, identity rotations: the
    // same start as Values.
    DirectState direct{};
    for (size_t k = 0; k < s.times.size(); ++k) {
        s.mixer->Evaluate(s.target, s.times[k]);
        EvaluateDirectly(s, s.applications[k], direct);
        for (int i = 0; i < kDoubles; ++i) {
            const double m = s.target->Find(Name("d", i))->AsDoubleValue()->GetValue();
            if (std::fabs(m - direct.doubles[i]) > 1e-9) {
                std::fprintf(stderr, "double %d differs at %g: %.17g %.17g\n", i, s.times[k], m, direct.doubles[i]);
                std::abort();
            }
        }
        for (int i = 0; i < kIntegers; ++i)
            if (s.target->Find(Name("i", i))->AsIntValue()->GetValue() != direct.integers[i]) {
                std::fprintf(stderr, "integer %d differs at %g\n", i, s.times[k]);
                std::abort();
            }
        for (int i = 0; i < kRotations; ++i) {
            const Imath::Quatd m = s.target->Find(Name("r", i))->AsQuatValue()->GetQuat();
            // Compares components, not angles, so a rotation with the opposite sign counts as
            // different too.
            if ((m - direct.rotations[i]).length() > 1e-9) {
                std::fprintf(stderr, "rotation %d differs at %g\n", i, s.times[k]);
                std::abort();
            }
        }
    }
}

// Steps through the recorded times in order and wraps at the end, one evaluation per iteration.
// Scene building and the agreement check come before the timed loop.
void MixerEvaluate(benchmark::State& state) {
    Scene& s = GetScene();
    CheckAgreement(s);
    size_t k = 0;
    for (auto _ : state) {
        const SMotionBlendState b = s.mixer->Evaluate(s.target, s.times[k]);
        benchmark::DoNotOptimize(b.currentClip);
        k = k + 1 == s.times.size() ? 0 : k + 1;
    }
}
BENCHMARK(MixerEvaluate)->Unit(benchmark::kMicrosecond);

// Follows the same times in the same order as MixerEvaluate, and out persists between iterations
// as the mixer's target does.
void DirectEvaluate(benchmark::State& state) {
    Scene& s = GetScene();
    CheckAgreement(s);
    DirectState out{};
    size_t k = 0;
    for (auto _ : state) {
        EvaluateDirectly(s, s.applications[k], out);
        benchmark::DoNotOptimize(out);
        k = k + 1 == s.times.size() ? 0 : k + 1;
    }
}
BENCHMARK(DirectEvaluate)->Unit(benchmark::kMicrosecond);

} // namespace

// Neither benchmark fixes its iteration count, so the names carry no suffix.
int main(int argc, char** argv) { return RunBenchmarksWithRatios(argc, argv, {{"MixerEvaluate", "DirectEvaluate"}}); }
