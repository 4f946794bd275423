// Baking a correction into a character motion: curves bent through corrected samples, keys kept where
// they are, the slope ratio and its sign, and the clips and ranges a bake leaves alone.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <sstream>

#include "velkor/mannequin/VKCCharacterMotion.h"
#include "velkor/mannequin/VKChannelMotionClip.h"
#include "velkor/mannequin/VKDCharacterTransition.h"
#include "velkor/mannequin/VKRigClipPlayback.h"
#include "velkor/mannequin/tests/MotionRigTestKit.h"

using namespace Velkor;
using namespace motionrigtest;
using Zantor::ZTString;

namespace {

VKCCharacterMotion* CharacterOf(const Zantor::ZTMotionClip& clip) {
    return dynamic_cast<VKCCharacterMotion*>(clip.GetMotionData()->GetExtension().get());
}

std::vector<Zantor::ZTFCurveKey> Keys(const VKDAnimationTransform& t, int32_t channel) {
    const auto curve = t.GetCurve(channel);
    return curve && curve->AsFCurve() ? curve->AsFCurve()->GetKeyList()->GetKeys() : std::vector<Zantor::ZTFCurveKey>{};
}

// motion points into the clip's motion data and is owned there, so it is good only while the clip
// keeps that extension; a test that sets the extension to null must not use it afterwards.
struct Scene {
    std::shared_ptr<Zantor::ZTActionMixer> mixer = std::make_shared<Zantor::ZTActionMixer>();
    std::shared_ptr<Zantor::ZTMotionClip> clip;
    VKCCharacterMotion* motion = nullptr;

    // A clip of the given frames whose hips, right hand, hip turn and left foot turn have keys every ten
    // frames; the eyes too, which no bake touches.
    explicit Scene(double end, double start = 0) {
        auto values = std::make_shared<Zantor::ZTNamedValueMap>();
        values->Add(std::make_shared<Zantor::ZTNamedDoubleValue>(ZTString("RY-t_hara-POS-X"), 0.0));
        Zantor::STimeRange range;
        range.Set(start, end);
        clip = CreateChannelMotionClip(mixer, ZTString("bake"), range, values);
        motion = CharacterOf(*clip);
        // Keys stand at 0, 10, 20 and so on in the clip's own time, whatever start is; a clip of
        // 60 frames gets seven. The sine and the small drift make neighbouring keys differ, so a
        // value put on the wrong key shows.
        const auto keyed = [&](const char* name, int32_t channel, double base, double step) {
            std::vector<std::pair<double, double>> keys;
            for (double t = 0; t <= end - start; t += 10) keys.push_back({t, base + step * std::sin(t / 7.0) + t * 0.01});
            auto curve = std::make_shared<Zantor::ZTAnimationFCurve>();
            std::vector<Zantor::ZTFCurveKey> list;
            for (const auto& [t, v] : keys) {
                Zantor::ZTFCurveKey k;
                k.time = t;
                k.value = v;
                list.push_back(k);
            }
            curve->SetKeys(list);
            curve->GetKeyList()->UpdateAllAutoSlopes();
            motion->FindSlotByName(ZTString(name))->SetCurve(channel, curve);
        };
        keyed("t_hara", 6, 0.5, 2);
        keyed("t_hara", 7, 9, 0.5);
        keyed("t_hara", 8, -1, 3);
        keyed("t_te_r", 6, -4, 1);
        keyed("n_hara_a", 4, 10, 20);
        keyed("n_asi_l_a", 3, -5, 15);
        keyed("t_eye", 6, 1, 1);
    }
};

struct Track {
    const char* name;
    int32_t channel;
};
// The tests index the result of AllKeys by position here: 0 to 2 are the hips' x, y and z, 4 is
// the hip turn and 6 the eyes. A new track belongs at the end, or those indices shift.
constexpr Track kTracks[] = {{"t_hara", 6}, {"t_hara", 7}, {"t_hara", 8}, {"t_te_r", 6}, {"n_hara_a", 4},
                             {"n_asi_l_a", 3}, {"t_eye", 6}};

std::vector<std::vector<Zantor::ZTFCurveKey>> AllKeys(const Scene& s) {
    std::vector<std::vector<Zantor::ZTFCurveKey>> keys;
    for (const Track& t : kTracks) keys.push_back(Keys(*s.motion->FindSlotByName(ZTString(t.name)), t.channel));
    return keys;
}

// numpy: every position key p as the point p K (with the divide), for K given row by row.
constexpr const char* kPointOracle = R"PY(
import sys
import numpy as np
for line in sys.stdin:
    v = [float(x) for x in line.split()]
    k = np.array(v[:16]).reshape(4, 4)
    p = np.array(v[16:19] + [1.0]) @ k
    print('%.17g %.17g %.17g' % tuple(p[:3] / p[3]))
)PY";

} // namespace

TEST(VelkorCorrectionBake, AnIdentityCorrectionChangesNothing) {
    Scene s(60);
    const auto before = AllKeys(s);
    BakeClipCorrection(s.mixer, s.clip, M44d());
    const auto after = AllKeys(s);
    for (size_t i = 0; i < before.size(); ++i) {
        ASSERT_EQ(before[i].size(), after[i].size()) << kTracks[i].name;
        for (size_t k = 0; k < before[i].size(); ++k) {
            // Values and slopes may differ by rounding within 1e-12, but the key times are
            // compared exactly, since a bake must not move a key.
            EXPECT_EQ(after[i][k].time, before[i][k].time);
            EXPECT_NEAR(after[i][k].value, before[i][k].value, 1e-12) << kTracks[i].name << " key " << k;
            EXPECT_NEAR(after[i][k].rightSlope, before[i][k].rightSlope, 1e-12) << kTracks[i].name << " key " << k;
        }
    }
}

TEST(VelkorCorrectionBake, PositionsMoveThroughTheCorrectionAsNumpySays) {
    // mirrored marks the half turn about y, which sends (x, y, z) to (-x, y, -z). In the last case
    // the left factor acts first, as points are row vectors: turn by 90 degrees, then shift.
    struct Case {
        M44d k;
        bool mirrored;
    } cases[] = {
        {M44d().setTranslation(V3d(0, 1, 0)), false},
        {Euler(V3d(0, 180, 0)), true},
        {Euler(V3d(0, 90, 0)) * M44d().setTranslation(V3d(-1, 0.5, 2)), false},
    };
    for (const Case& c : cases) {
        Scene s(60);
        const auto before = AllKeys(s);
        BakeClipCorrection(s.mixer, s.clip, c.k);
        const auto after = AllKeys(s);
        // The hips' keys, each as a point through K; the keys lie on whole frames, where the samples are.
        std::vector<std::string> lines;
        for (size_t k = 0; k < before[0].size(); ++k) {
            std::ostringstream l;
            // Seventeen digits carry a double through text without loss, so the 1e-9 bound
            // measures the bake and not the printing.
            l.precision(17);
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j) l << c.k[i][j] << ' ';
            l << before[0][k].value << ' ' << before[1][k].value << ' ' << before[2][k].value;
            lines.push_back(l.str());
        }
        const auto answers = testkit::RunPython(kPointOracle, lines);
        ASSERT_EQ(answers.size(), lines.size());
        for (size_t k = 0; k < answers.size(); ++k) {
            std::istringstream in(answers[k]);
            V3d expected;
            in >> expected.x >> expected.y >> expected.z;
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_NEAR(after[size_t(axis)][k].value, expected[axis], 1e-9) << "key " << k << " axis " << axis;
        }
        // The eyes are no track.
        for (size_t k = 0; k < before[6].size(); ++k) EXPECT_EQ(after[6][k].value, before[6][k].value);
        if (c.mirrored) {
            // x runs the other way over the same range: the slopes turn round.
            for (size_t k = 0; k < before[0].size(); ++k) {
                // The slope factor is the range of the new samples over that of the old curve,
                // with the sign of the direction: here -1.
                EXPECT_NEAR(after[0][k].rightSlope, -before[0][k].rightSlope, 1e-9) << k;
                EXPECT_NEAR(after[0][k].leftSlope, -before[0][k].leftSlope, 1e-9) << k;
            }
        }
        if (c.k == M44d().setTranslation(V3d(0, 1, 0))) {
            // A pure shift turns nothing, so the hip turn has to keep its values.
            for (size_t k = 0; k < before[4].size(); ++k) EXPECT_NEAR(after[4][k].value, before[4][k].value, 1e-9);
        }
    }
}

TEST(VelkorCorrectionBake, ALongClipBakesFrameByFrame) {
    // Frames 0 to 3599 count both ends, 3600 in all. Keys at every tenth frame up to 3590 make
    // 360, and the bake must not add one per frame.
    Scene s(3599);
    const auto before = AllKeys(s);
    const auto started = std::chrono::steady_clock::now();
    BakeClipCorrection(s.mixer, s.clip, M44d().setTranslation(V3d(2, 0, 0)));
    std::cout << "3600 frames baked in "
              << std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() << " s\n";
    const auto after = AllKeys(s);
    ASSERT_EQ(after[0].size(), 360u);
    for (size_t k = 0; k < before[0].size(); ++k) {
        EXPECT_NEAR(after[0][k].value, before[0][k].value + 2, 1e-9) << k;
        EXPECT_NEAR(after[1][k].value, before[1][k].value, 1e-9) << k;
    }
}

TEST(VelkorCorrectionBake, RangesThatAreNoClipAreLeftAlone) {
    // NaN, infinite and reversed ranges have no frame count to sample, and the last two ask for a
    // million frames and more. The bake has to turn them down before it touches a curve or a
    // constant.
    struct Case {
        double start, end;
    } cases[] = {{0, NAN}, {NAN, 10}, {0, INFINITY}, {-INFINITY, 0}, {10, 5}, {0, 1e6}, {0, 2e9}};
    for (const Case& c : cases) {
        Scene s(60);
        const auto before = AllKeys(s);
        Zantor::STimeRange range;
        range.Set(c.start, c.end);
        s.clip->SetTimelineRange(range);
        BakeClipCorrection(s.mixer, s.clip, M44d().setTranslation(V3d(0, 1, 0)));
        const auto after = AllKeys(s);
        for (size_t i = 0; i < before.size(); ++i)
            for (size_t k = 0; k < before[i].size(); ++k) EXPECT_EQ(after[i][k].value, before[i][k].value) << c.end;
        // Fitting a curve also sets its channel's constant, so the curve's keys alone would not
        // show a bake that stopped halfway; the constant has to be the 0 it started with.
        EXPECT_EQ(s.motion->GetSlot(0)->GetValues()[7], 0.0) << c.end;
    }
    // Without a character motion nothing happens; a clip of [0, 59.5] samples 60 frames.
    Scene plain(10);
    plain.clip->GetMotionData()->SetExtension(nullptr);
    BakeClipCorrection(plain.mixer, plain.clip, M44d().setTranslation(V3d(0, 1, 0)));
    BakeClipCorrection(plain.mixer, nullptr, M44d());
    Scene half(60);
    Zantor::STimeRange range;
    range.Set(0, 59.5);
    half.clip->SetTimelineRange(range);
    const Zantor::ZTFCurve heights(AllKeys(half)[1]);
    BakeClipCorrection(half.mixer, half.clip, M44d().setTranslation(V3d(0, 1, 0)));
    // The key at frame 60 lies past the last sample, frame 59, and takes it.
    const double last = half.motion->GetSlot(0)->GetCurve(7)->AsFCurve()->GetKeyList()->GetKey(6).value;
    // The last sample is the old curve at frame 59 plus the shift of 1; MapTime turns the time
    // line's 59 into the clip's own time.
    EXPECT_NEAR(last, heights.Evaluate(half.clip->MapTime(59)) + 1, 1e-9);
}

TEST(VelkorCorrectionBake, CurvesFitThroughSamples) {
    VKDAnimationTransform t(ZTString("t_hara"), 1, 0, 1, VKDAnimationTransform::Values{1, 1, 1, 0, 0, 0, 5, 0, 0});
    std::vector<Zantor::ZTFCurveKey> keys(4);
    // With samples at frames 0 to 4 these times cover the cases: before the first sample, between
    // two, on one, and past the last.
    const double times[] = {-1, 0.5, 3, 10};
    for (int i = 0; i < 4; ++i) {
        keys[size_t(i)].interpolation = Zantor::ZTFCurveKey::kHermite;
        keys[size_t(i)].time = times[i];
        keys[size_t(i)].value = i;
        keys[size_t(i)].leftSlope = keys[size_t(i)].rightSlope = 1.0;
    }
    auto curve = std::make_shared<Zantor::ZTAnimationFCurve>();
    curve->SetKeys(keys);
    t.SetCurve(6, curve);
    const double before[] = {curve->GetKeyList()->Evaluate(0), curve->GetKeyList()->Evaluate(4)};
    const std::vector<double> samples = {10, 12, 14, 16, 18};
    t.FitCurveToSamples(6, 0.0, samples);
    // A reference into the curve's own list, so the checks after the later fits see the new values
    // through it as well.
    const auto& after = curve->GetKeyList()->GetKeys();
    // Before the first sample the first two extrapolate; between samples linear; after the last, the last.
    EXPECT_DOUBLE_EQ(after[0].value, 8.0);
    // Halfway between 10 and 12 gives 11 for the key at 0.5; the key at -1 continues the first
    // step of 2 backwards to 10 - 2 = 8, and the one at 10 takes 18.
    EXPECT_DOUBLE_EQ(after[1].value, 11.0);
    EXPECT_DOUBLE_EQ(after[2].value, 16.0);
    EXPECT_DOUBLE_EQ(after[3].value, 18.0);
    EXPECT_EQ(after[0].time, -1.0);
    EXPECT_EQ(t.GetValues()[6], 10.0);
    // The curve's range over the five frames against the samples' 8.
    double lo = before[0], hi = before[0];
    (void)before[1];
    // The old range is taken at the five sampled frames, not over the keys from -1 to 10, and from
    // a curve rebuilt out of the local keys, since the fitted one has changed.
    for (int i = 0; i < 5; ++i) {
        Zantor::ZTFCurve original(keys);
        lo = std::min(lo, original.Evaluate(i));
        hi = std::max(hi, original.Evaluate(i));
    }
    // The slopes were 1, so the new one equals the ratio itself: the samples' 18 - 10 = 8 over the
    // old range.
    EXPECT_NEAR(after[1].rightSlope, 8.0 / (hi - lo), 1e-12);
    // No curve: only the constant; no samples: nothing.
    t.FitCurveToSamples(7, 0.0, samples);
    EXPECT_EQ(t.GetValues()[7], 10.0);
    t.FitCurveToSamples(8, 0.0, {});
    EXPECT_EQ(t.GetValues()[8], 0.0);
    // Flat samples keep the slopes; the values still follow.
    t.FitCurveToSamples(6, 0.0, {3, 3, 3});
    // Three equal samples have a range of 0, and a ratio of 0 would flatten the slopes for good;
    // they stay as the earlier fit left them.
    EXPECT_NEAR(after[1].rightSlope, 8.0 / (hi - lo), 1e-12);
    // The key at frame 3 lies past the last sample, frame 2, and takes its 3.
    EXPECT_EQ(after[2].value, 3.0);
}
