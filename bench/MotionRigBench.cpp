// Character motions on the rig: a mixer of three clips with curves on all 100 motion channels posing the
// rig inside a cross-fade, beside the mixer's own evaluation of as many curves of the same clips into a
// value map; and the correction bake of a 3,600-frame clip beside the 3,600 clip applications it contains.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "BenchRatioReporter.h"
#include "velkor/core/VKDHumanoidNames.h"
#include "velkor/mannequin/VKCCharacterMotion.h"
#include "velkor/mannequin/VKChannelMotionClip.h"
#include "velkor/mannequin/VKRigClipPlayback.h"
#include "velkor/rig/VKCAniconRoot.h"

using namespace Velkor;
using Zantor::ZTString;

namespace {

std::shared_ptr<Zantor::ZTAnimationFCurve> Keys(double length, double phase, int count) {
    std::vector<Zantor::ZTFCurveKey> keys;
    for (int i = 0; i < count; ++i) {
        Zantor::ZTFCurveKey k;
        k.time = length * i / (count - 1);
        k.value = 5.0 * std::sin(phase + i * 0.7);
        keys.push_back(k);
    }
    auto curve = std::make_shared<Zantor::ZTAnimationFCurve>();
    curve->SetKeys(keys);
    curve->GetKeyList()->UpdateAllAutoSlopes();
    return curve;
}

// Three clips one after another, each with a curve on the rotation and translation of all 100 channels,
// and as many curves of its own values (the anchor's work).
struct Scene {
    std::shared_ptr<Zantor::ZTActionMixer> mixer = std::make_shared<Zantor::ZTActionMixer>();
    std::shared_ptr<Zantor::ZTNamedValueMap> ownValues = std::make_shared<Zantor::ZTNamedValueMap>();

    explicit Scene(double length = 120.0, int keyCount = 12) {
        for (int c = 0; c < 3; ++c) {
            auto values = std::make_shared<Zantor::ZTNamedValueMap>();
            values->Add(std::make_shared<Zantor::ZTNamedDoubleValue>(ZTString("RY-t_hara-POS-Y"), 9.0));
            Zantor::STimeRange range;
            range.Set(c * length, (c + 1) * length);
            const auto clip = CreateChannelMotionClip(mixer, ZTString("clip"), range, values);
            auto* motion = dynamic_cast<VKCCharacterMotion*>(clip->GetMotionData()->GetExtension().get());
            const auto& data = clip->GetMotionData();
            for (int32_t slot = 0; slot < kMotionChannelCount; ++slot)
                for (int32_t channel = 3; channel < 9; ++channel) {
                    motion->GetSlot(slot)->SetCurve(channel, Keys(length, slot + channel + c, keyCount));
                    const ZTString name((std::to_string(slot) + "-" + std::to_string(channel)).c_str());
                    (*data->GetNamedValues())[name] = std::make_shared<Zantor::ZTNamedDoubleValue>(name, 0.0);
                    auto curve = Keys(length, slot + channel + c, keyCount);
                    curve->SetName(name);
                    data->GetAnimationList()->AddAnimation(curve);
                    if (c == 0) (*ownValues)[name] = std::make_shared<Zantor::ZTNamedDoubleValue>(name, 0.0);
                }
        }
        AlignMixerClips(mixer);
    }
};

// Four frames after the second clip's start: the first clip's end still fades out.
constexpr double kTime = 124.0;

void BM_ApplyMixerToRig(benchmark::State& state) {
    Scene scene;
    VKCAniconRoot rig;
    rig.BuildDefaultRig();
    auto values = std::make_shared<Zantor::ZTNamedValueMap>();
    Zantor::SMotionBlendState result;
    for (auto _ : state) {
        ApplyMixerToRig(result, scene.mixer, values, kTime, &rig);
        benchmark::DoNotOptimize(result.currentTime);
    }
}
BENCHMARK(BM_ApplyMixerToRig)->Unit(benchmark::kMicrosecond);

void BM_MixerEvaluateValues(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        const auto blend = scene.mixer->Evaluate(scene.ownValues, kTime);
        benchmark::DoNotOptimize(blend.currentTime);
    }
}
BENCHMARK(BM_MixerEvaluateValues)->Unit(benchmark::kMicrosecond);

// A clip of 3,600 frames (a minute) whose channels all have curves.
struct LongClip {
    Scene scene{3599.0, 60};
    std::shared_ptr<Zantor::ZTMotionClip> clip = scene.mixer->GetClips()[0];
    Imath::M44d correction = Imath::M44d().setTranslation(Imath::V3d(0.0, 1.0, 0.0));
};

void BM_BakeClipCorrection(benchmark::State& state) {
    LongClip c;
    for (auto _ : state) BakeClipCorrection(c.scene.mixer, c.clip, c.correction);
}
BENCHMARK(BM_BakeClipCorrection)->Unit(benchmark::kMillisecond);

void BM_ApplyClipToRig3600(benchmark::State& state) {
    LongClip c;
    VKCAniconRoot rig;
    rig.BuildDefaultRig();
    auto values = std::make_shared<Zantor::ZTNamedValueMap>();
    Zantor::SMotionBlendState result;
    for (auto _ : state) {
        for (int i = 0; i < 3600; ++i) ApplyClipToRig(result, c.scene.mixer, c.clip, values, double(i), &rig, 1, 0);
        benchmark::DoNotOptimize(result.currentTime);
    }
}
BENCHMARK(BM_ApplyClipToRig3600)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv, {{"BM_ApplyMixerToRig", "BM_MixerEvaluateValues"},
                                                {"BM_BakeClipCorrection", "BM_ApplyClipToRig3600"}});
}
