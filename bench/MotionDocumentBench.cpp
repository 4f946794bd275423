// Motion documents: saving a mixer of 100 character actions (each with its 100 channel records, nine of
// them animated over 600 keys) and reading the tree back, each against a plain copy of the same bytes
// plus zlib's CRC-32 of them.
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "framework/document/animation/ZTActionMixer.h"
#include "framework/document/animation/ZTMotionClip.h"
#include "framework/foundation/ZTDataStream.h"
#include "velkor/core/VKDHumanoidNames.h"
#include "velkor/mannequin/VKCCharacterMotion.h"
#include "velkor/mannequin/VKDCharacterTransition.h"
#include "velkor/motion/N3DMotionData.h"

using namespace Velkor;
using Zantor::ZTString;

namespace {

constexpr int kActions = 100;
constexpr int kAnimatedChannels = 9;
constexpr int kKeys = 600;

std::shared_ptr<Zantor::ZTActionMixer> BuildMixer() {
    auto mixer = std::make_shared<Zantor::ZTActionMixer>();
    for (int a = 0; a < kActions; ++a) {
        auto clip = std::make_shared<Zantor::ZTMotionClip>(ZTString("action"));
        Zantor::STimeRange range;
        range.Set(a * kKeys, (a + 1) * kKeys);
        clip->SetTimelineRange(range);
        clip->SetTransition(std::make_shared<VKDCharacterTransition>());
        VKCCharacterMotion::Transforms records;
        for (int32_t slot = 0; slot < kMotionChannelCount; ++slot)
            records.push_back(std::make_shared<VKDAnimationTransform>(
                GetMotionChannelName(slot), -1, 0, 0, VKDAnimationTransform::Values{1, 1, 1, 1, 2, 3, 4, 5, 6}));
        for (int32_t channel = 0; channel < kAnimatedChannels; ++channel) {
            std::vector<Zantor::ZTFCurveKey> keys(kKeys);
            for (int k = 0; k < kKeys; ++k) {
                keys[size_t(k)].time = k;
                keys[size_t(k)].value = channel + 0.01 * k;
                keys[size_t(k)].interpolation = k % 2 ? Zantor::ZTFCurveKey::kLinear : Zantor::ZTFCurveKey::kAutomatic;
            }
            auto curve = std::make_shared<Zantor::ZTAnimationFCurve>();
            curve->SetKeys(keys);
            records[0]->SetCurve(channel, curve);
        }
        clip->GetMotionData()->SetExtension(std::make_shared<VKCCharacterMotion>(std::move(records)));
        mixer->AppendClip(clip);
    }
    return mixer;
}

std::vector<uint8_t> SavedBytes(const std::shared_ptr<Zantor::ZTActionMixer>& mixer) {
    auto stream = std::make_shared<Zantor::ZTDataStream>();
    N3DMotionData::Save(stream, mixer, nullptr, nullptr, ZTString("2.0.0"));
    return std::vector<uint8_t>(stream->GetBytes(), stream->GetBytes() + stream->GetSize());
}

const std::vector<uint8_t>& DocumentBytes() {
    static const std::vector<uint8_t> bytes = SavedBytes(BuildMixer());
    return bytes;
}

void BM_SaveDocument(benchmark::State& state) {
    const auto mixer = BuildMixer();
    for (auto _ : state) {
        auto stream = std::make_shared<Zantor::ZTDataStream>();
        N3DMotionData::Save(stream, mixer, nullptr, nullptr, ZTString("2.0.0"));
        benchmark::DoNotOptimize(stream->GetSize());
    }
    state.counters["bytes"] = double(DocumentBytes().size());
}
BENCHMARK(BM_SaveDocument)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadDocument(benchmark::State& state) {
    auto stream = std::make_shared<Zantor::ZTDataStream>();
    stream->Write(DocumentBytes().data(), int32_t(DocumentBytes().size()));
    for (auto _ : state) {
        VKCXmlTreeBinary tree;
        benchmark::DoNotOptimize(tree.Read(stream, VKCXmlTreeBinary::Signature));
    }
}
BENCHMARK(BM_ReadDocument)->Unit(benchmark::kMillisecond)->Iterations(3);

// The least any save or read of these bytes does: move them once and check them once.
void BM_CopyAndCrc(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = DocumentBytes();
    for (auto _ : state) {
        std::vector<uint8_t> copy(bytes.size());
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(crc32(0, copy.data(), uInt(copy.size())));
    }
}
BENCHMARK(BM_CopyAndCrc)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_SaveDocument/iterations:3", "BM_CopyAndCrc/iterations:3"},
                                    {"BM_ReadDocument/iterations:3", "BM_CopyAndCrc/iterations:3"}});
}
