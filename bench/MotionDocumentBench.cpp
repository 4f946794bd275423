// Motion documents: saving a mixer of 100 character actions (each with its 100 channel records, nine of
// them animated over 600 keys), reading the tree back and loading it into a mixer, each against a plain
// copy of the same bytes plus zlib's CRC-32 of them; and loading a 100-action document of the older XML
// form against a bare SAX parse of the same text with a handler that does nothing.
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>

#include <cstring>
#include <string>
#include <memory>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "framework/document/animation/ZTActionMixer.h"
#include "framework/document/animation/ZTMotionClip.h"
#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTXmlText.h"
#include "velkor/core/VKDHumanoidNames.h"
#include "velkor/mannequin/VKCCharacterMotion.h"
#include "velkor/mannequin/VKDCharacterTransition.h"
#include "velkor/motion/N3DMotionData.h"

using namespace Velkor;
using Zantor::ZTString;

namespace {

// kKeys is also the length of an action on the timeline: action a spans a * 600 to (a + 1) * 600,
// so the hundred of them lie end to end from 0 to 60000.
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
        // The curves go onto the first record before the list is moved into the extension at the
        // end of the loop body; after that move, records no longer holds them.
        VKCCharacterMotion::Transforms records;
        for (int32_t slot = 0; slot < kMotionChannelCount; ++slot)
            records.push_back(std::make_shared<VKDAnimationTransform>(
                GetMotionChannelName(slot), -1, 0, 0, VKDAnimationTransform::Values{1, 1, 1, 1, 2, 3, 4, 5, 6}));
        for (int32_t channel = 0; channel < kAnimatedChannels; ++channel) {
            std::vector<Zantor::ZTFCurveKey> keys(kKeys);
            for (int k = 0; k < kKeys; ++k) {
                // Key times start at 0 in every action and are not shifted by its place on the
                // timeline. Values rise by 0.01 per key from the channel's number: channel 3, key
                // 250 gives 5.5. Even keys are automatic and odd ones linear, so both kinds pass
                // through the writer and the reader.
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

// The bytes are copied out because the stream that holds them is local to this function.
std::vector<uint8_t> SavedBytes(const std::shared_ptr<Zantor::ZTActionMixer>& mixer) {
    auto stream = std::make_shared<Zantor::ZTDataStream>();
    N3DMotionData::Save(stream, mixer, nullptr, nullptr, ZTString("2.0.0"));
    return std::vector<uint8_t>(stream->GetBytes(), stream->GetBytes() + stream->GetSize());
}

// Built on the first call and kept for the rest of the run, so the reading, loading and copying
// benchmarks work on identical bytes. Callers fetch it outside their timed loops, which keeps the
// building and saving out of their figures.
const std::vector<uint8_t>& DocumentBytes() {
    static const std::vector<uint8_t> bytes = SavedBytes(BuildMixer());
    return bytes;
}

// The mixer is built once, before timing starts. Each iteration saves into a new stream, so making
// and releasing that stream is part of the measured time.
void BM_SaveDocument(benchmark::State& state) {
    const auto mixer = BuildMixer();
    for (auto _ : state) {
        auto stream = std::make_shared<Zantor::ZTDataStream>();
        N3DMotionData::Save(stream, mixer, nullptr, nullptr, ZTString("2.0.0"));
        benchmark::DoNotOptimize(stream->GetSize());
    }
    state.counters["bytes"] = double(DocumentBytes().size());
}
// A fixed iteration count makes the library append /iterations:3 to the benchmark's name. The
// pairs in main spell out that suffix, so a different count here needs the same change there.
BENCHMARK(BM_SaveDocument)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadDocument(benchmark::State& state) {
    auto stream = std::make_shared<Zantor::ZTDataStream>();
    stream->Write(DocumentBytes().data(), int32_t(DocumentBytes().size()));
    for (auto _ : state) {
        // A new tree per pass keeps one reading from meeting the nodes of the last; making and
        // destroying it is timed too.
        VKCXmlTreeBinary tree;
        benchmark::DoNotOptimize(tree.Read(stream, VKCXmlTreeBinary::Signature));
    }
}
BENCHMARK(BM_ReadDocument)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadDocument(benchmark::State& state) {
    auto stream = std::make_shared<Zantor::ZTDataStream>();
    stream->Write(DocumentBytes().data(), int32_t(DocumentBytes().size()));
    for (auto _ : state) {
        // Rewinds to the first byte, since every pass reads the one stream that was filled before
        // the loop.
        stream->Seek(0);
        // Each pass loads into an empty mixer and new correction objects, so no pass starts with
        // the actions of the one before.
        auto mixer = std::make_shared<Zantor::ZTActionMixer>();
        benchmark::DoNotOptimize(N3DMotionData::Load(stream, mixer, std::make_shared<VKDPoseCorrectionInfoTable>(),
                                                     std::make_shared<VKDPoseCorrectionConfig>()));
    }
}
BENCHMARK(BM_LoadDocument)->Unit(benchmark::kMillisecond)->Iterations(3);

// 100 actions, each with a parameter curve and ten bone records with a curve of 60 keys.
std::string BuildXmlText() {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<dorudidurizidaz>\n"
                       "<Version-Information><Version>2.0.0</Version></Version-Information>\n<Actor Version=\"2.0.0\">\n"
                       "<Arrange><Rotation X=\"0\" Y=\"180\" Z=\"0\"/></Arrange>\n";
    // Appends 60 keys whose text is the time k and whose value is offset + k with the literal .25
    // behind it: offset 7 and k 3 give 10.25. Joining the fraction as text avoids std::to_string
    // on a double, which would write six decimals.
    const auto curveKeys = [&text](int offset) {
        for (int k = 0; k < 60; ++k)
            text += "<Fcurve-Key Value=\"" + std::to_string(offset + k) + ".25\" Interpolation=\"LINEAR\">" +
                    std::to_string(k) + "</Fcurve-Key>\n";
    };
    // Action 2 runs from 120 to 180. With the parameter's curve and ten bone curves an action
    // holds 11 * 60 = 660 keys, which makes 66,000 in the whole document.
    for (int a = 0; a < kActions; ++a) {
        text += "<ActionNodeClip>\n<TimeClip><Start>" + std::to_string(a * 60) + "</Start><End>" +
                std::to_string(a * 60 + 60) + "</End></TimeClip>\n<TimeInfo><Rate>60</Rate></TimeInfo>\n";
        text += "<AnimInfo><Param Name=\"blend\" Value=\"0.5\" Tag=\"t\"/><Fcurve Type=\"blend\">\n";
        curveKeys(a);
        text += "</Fcurve></AnimInfo>\n";
        for (int32_t slot = 0; slot < 10; ++slot) {
            // The slot number keeps the ten names of an action distinct while the stem alternates:
            // t_hara0, t_mune1, t_hara2 and so on.
            text += "<Node Name=\"" + std::string(slot % 2 ? "t_mune" : "t_hara") + std::to_string(slot) +
                    "\"><Rotation X=\"1\" Y=\"2\" Z=\"3\"/><Fcurve Type=\"Rotation\" Axis=\"Y\">\n";
            curveKeys(slot);
            text += "</Fcurve></Node>\n";
        }
        text += "</ActionNodeClip>\n";
    }
    return text + "</Actor>\n</dorudidurizidaz>\n";
}

// Made once and shared, so the loader and the bare parse it is compared with read the same
// characters.
const std::string& XmlText() {
    static const std::string text = BuildXmlText();
    return text;
}

void BM_LoadXmlDocument(benchmark::State& state) {
    auto stream = std::make_shared<Zantor::ZTDataStream>();
    stream->Write(XmlText().data(), int32_t(XmlText().size()));
    for (auto _ : state) {
        stream->Seek(0);
        auto mixer = std::make_shared<Zantor::ZTActionMixer>();
        benchmark::DoNotOptimize(N3DMotionData::LoadFromMemory(
            stream, mixer, std::make_shared<VKDPoseCorrectionInfoTable>(), std::make_shared<VKDPoseCorrectionConfig>()));
    }
    state.counters["bytes"] = double(XmlText().size());
}
BENCHMARK(BM_LoadXmlDocument)->Unit(benchmark::kMillisecond)->Iterations(3);

// The least any reading of the text does: the parser's own pass with nothing done per event.
void BM_BareSaxParse(benchmark::State& state) {
    // Xerces has to be initialised before the factory can create a reader.
    Zantor::InitializeXml();
    std::unique_ptr<xercesc::SAX2XMLReader> reader(xercesc::XMLReaderFactory::createXMLReader());
    xercesc::DefaultHandler handler;
    // The reader does not own the handler, which therefore has to live through every parse below.
    // DefaultHandler ignores content events but throws on a fatal error, so malformed text would
    // stop the run instead of being timed.
    reader->setContentHandler(&handler);
    reader->setErrorHandler(&handler);
    for (auto _ : state) {
        // The final false tells the source not to adopt the buffer: it reads the cached string in
        // place and leaves its deletion to the string.
        xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(XmlText().data()), XmlText().size(), "bench",
                                          false);
        reader->parse(source);
    }
}
BENCHMARK(BM_BareSaxParse)->Unit(benchmark::kMillisecond)->Iterations(3);

// The least any save or read of these bytes does: move them once and check them once.
void BM_CopyAndCrc(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = DocumentBytes();
    for (auto _ : state) {
        // Allocating and zero-filling the vector is timed along with the copy.
        std::vector<uint8_t> copy(bytes.size());
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        // The checksum reads every byte of the copy, so the copying cannot be optimised away.
        benchmark::DoNotOptimize(crc32(0, copy.data(), uInt(copy.size())));
    }
}
BENCHMARK(BM_CopyAndCrc)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// Each pair holds a benchmark and the one it is measured against, by full registered name. The
// three binary benchmarks share one anchor; the XML load has the bare parse as its own.
int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_SaveDocument/iterations:3", "BM_CopyAndCrc/iterations:3"},
                                    {"BM_ReadDocument/iterations:3", "BM_CopyAndCrc/iterations:3"},
                                    {"BM_LoadDocument/iterations:3", "BM_CopyAndCrc/iterations:3"},
                                    {"BM_LoadXmlDocument/iterations:3", "BM_BareSaxParse/iterations:3"}});
}
