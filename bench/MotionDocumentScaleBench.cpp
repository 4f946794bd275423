// Motion documents that grow in one part each: actions, free-form data entries, feature points, quaternion
// keys, named curves and bone records. Every row is read at n, 4n and 16n, in the binary form the writer
// makes and in the older XML form, and each step is printed over the one before: a reader linear in the
// part's size reads about 4 times as long per step, one that costs its square about 16 times. Beside them, the
// same parts in the shapes that cost most: feature points each in a section of its own, keys in reversed time
// order, and a document of many actions refused at its end.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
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

enum class Part {
    kClips,
    kCorrectedClips,
    kData,
    kFeaturePoints,
    kQuatKeys,
    kCurves,
    kNodes,
    kBakedFrames,
    kSectionedFeaturePoints,
    kReversedQuatKeys,
    kRefusedClips,
};

struct Row {
    const char* name;
    Part part;
    int n;
    bool xml;
};

// The first size of each row: large enough that a reader costing its square shows it at 16n.
constexpr Row kRows[] = {
    {"clips", Part::kClips, 250, false},          {"clips", Part::kClips, 250, true},
    {"corrected_clips", Part::kCorrectedClips, 250, true},
    {"data", Part::kData, 500, false},            {"feature_points", Part::kFeaturePoints, 250, false},
    {"feature_points", Part::kFeaturePoints, 250, true},
    {"quat_keys", Part::kQuatKeys, 4000, false},  {"quat_keys", Part::kQuatKeys, 4000, true},
    {"curves", Part::kCurves, 1000, false},       {"curves", Part::kCurves, 1000, true},
    {"nodes", Part::kNodes, 500, false},          {"nodes", Part::kNodes, 500, true},
    // The heaviest document we know of, 16,000 character actions, up to a little more than half the memory a
    // read tree may take.
    {"heavy_clips", Part::kClips, 1000, false},
    // The frames an arranged capture bakes, up to the most one load may bake: 1,000,000 at 16n.
    {"baked_frames", Part::kBakedFrames, 62500, true},
    {"sectioned_feature_points", Part::kSectionedFeaturePoints, 250, true},
    {"reversed_quat_keys", Part::kReversedQuatKeys, 4000, true},
    {"refused_clips", Part::kRefusedClips, 250, true},
};

std::shared_ptr<Zantor::ZTMotionClip> CharacterClip(int index, VKCCharacterMotion::Transforms records) {
    auto clip = std::make_shared<Zantor::ZTMotionClip>(ZTString("action"));
    Zantor::STimeRange range;
    range.Set(index * 10.0, index * 10.0 + 10.0);
    clip->SetTimelineRange(range);
    clip->SetSourceRange(range);
    clip->SetTransition(std::make_shared<VKDCharacterTransition>());
    clip->GetMotionData()->SetExtension(std::make_shared<VKCCharacterMotion>(std::move(records)));
    return clip;
}

std::shared_ptr<VKDAnimationTransform> Record(const ZTString& name) {
    return std::make_shared<VKDAnimationTransform>(name, -1, 0, 0,
                                                   VKDAnimationTransform::Values{1, 1, 1, 1, 2, 3, 4, 5, 6});
}

std::vector<uint8_t> BinaryDocument(Part part, int count) {
    auto mixer = std::make_shared<Zantor::ZTActionMixer>();
    auto config = std::make_shared<VKDPoseCorrectionConfig>();
    const int clips = part == Part::kClips ? count : 1;
    for (int c = 0; c < clips; ++c) mixer->AppendClip(CharacterClip(c, {Record(GetMotionChannelName(0))}));
    const auto& clip = mixer->GetClips().front();
    const auto& animations = clip->GetMotionData()->GetAnimationList();
    if (part == Part::kData)
        for (int i = 0; i < count; ++i)
            clip->GetAdditionalData()[ZTString(("entry" + std::to_string(i)).c_str())] = ZTString("text");
    if (part == Part::kFeaturePoints) {
        VKDFeaturePointInfoList points;
        for (int i = 0; i < count; ++i) {
            VKDFeaturePointInfo point;
            point.name = GetFeaturePointName(ZTString(("point" + std::to_string(i)).c_str()));
            point.SetBone(GetHumanoidBoneNameById(2002));
            point.SetTranslation(i, 1, 2);
            points.push_back(point);
        }
        config->SetFeaturePoints(points);
    }
    // The writer stores the curves of the named values, each under its value's name.
    auto& values = *clip->GetMotionData()->GetNamedValues();
    if (part == Part::kQuatKeys) {
        values[ZTString("spin")] = std::make_shared<Zantor::ZTNamedQuatValue>(ZTString("spin"), 1, 0, 0, 0);
        auto quat = std::make_shared<Zantor::ZTAnimationQuat>();
        quat->SetName(ZTString("spin"));
        std::vector<Zantor::ZTQuatKey> keys(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) keys[size_t(i)].time = i;
        quat->SetKeys(keys);
        animations->AddAnimation(quat);
    }
    if (part == Part::kCurves)
        for (int i = 0; i < count; ++i) {
            const ZTString name(("curve" + std::to_string(i)).c_str());
            values[name] = std::make_shared<Zantor::ZTNamedDoubleValue>(name, 0.0);
            auto curve = std::make_shared<Zantor::ZTAnimationFCurve>();
            curve->SetName(name);
            Zantor::ZTFCurveKey key;
            key.value = i;
            curve->SetKeys({key});
            animations->AddAnimation(curve);
        }
    if (part == Part::kNodes) {
        // Beside the rig's slots, the bones of a character's own are its extension records.
        auto& extensions = dynamic_cast<VKCCharacterMotion&>(*clip->GetMotionData()->GetExtension()).GetExtensions();
        for (int i = 0; i < count; ++i) {
            const ZTString name(("bone" + std::to_string(i)).c_str());
            extensions[name] = Record(name);
        }
    }
    auto stream = std::make_shared<Zantor::ZTDataStream>();
    N3DMotionData::Save(stream, mixer, std::make_shared<VKDPoseCorrectionInfoTable>(), config, ZTString("2.0.0"));
    return std::vector<uint8_t>(stream->GetBytes(), stream->GetBytes() + stream->GetSize());
}

std::vector<uint8_t> XmlDocument(Part part, int count) {
    std::string text = "<dorudidurizidaz><Actor Version=\"2.0.0\">";
    // An older capture turned a quarter, in ten actions.
    if (part == Part::kBakedFrames) {
        text += "<Arrange><Rotation X=\"0\" Y=\"90\" Z=\"0\"/></Arrange>";
        const int frames = count / 10;
        for (int c = 0; c < 10; ++c)
            text += "<ActionNodeClip><TimeClip><Start>" + std::to_string(c * frames) + "</Start><End>" +
                    std::to_string(c * frames + frames - 1) +
                    "</End></TimeClip><Node Name=\"t_hara\"><Translation X=\"10\"/></Node></ActionNodeClip>";
        text += "</Actor></dorudidurizidaz>";
        return std::vector<uint8_t>(text.begin(), text.end());
    }
    if (part == Part::kFeaturePoints || part == Part::kSectionedFeaturePoints) {
        const bool sectionEach = part == Part::kSectionedFeaturePoints;
        text += "<MotionCorrectionConfig><FeaturePointInfoList>";
        for (int i = 0; i < count; ++i) {
            if (sectionEach && i > 0)
                text += "</FeaturePointInfoList></MotionCorrectionConfig><MotionCorrectionConfig><FeaturePointInfoList>";
            text += "<FeaturePoint FpName=\"point" + std::to_string(i) + "\" BoneName=\"head_bb_\" X=\"" +
                    std::to_string(i) + "\" Y=\"1\" Z=\"2\"/>";
        }
        text += "</FeaturePointInfoList></MotionCorrectionConfig>";
    }
    const int clips = part == Part::kClips || part == Part::kCorrectedClips || part == Part::kRefusedClips ? count : 1;
    for (int c = 0; c < clips; ++c) {
        text += "<ActionNodeClip><TimeClip><Start>" + std::to_string(c * 10) + "</Start><End>" +
                std::to_string(c * 10 + 10) + "</End></TimeClip><AnimInfo>";
        if (part == Part::kCurves)
            for (int i = 0; i < count; ++i)
                text += "<Fcurve Type=\"curve" + std::to_string(i) + "\"><Fcurve-Key Value=\"1\">0</Fcurve-Key></Fcurve>";
        text += "</AnimInfo>";
        // A list without its key: the reader keys the action anew.
        if (part == Part::kCorrectedClips)
            text += "<CorrectionInfoList Name=\"c\"><MovePartInfoList><MovePartInfo PartKind=\"1\" Weight=\"0.5\"/>"
                    "</MovePartInfoList></CorrectionInfoList>";
        if (part == Part::kQuatKeys || part == Part::kReversedQuatKeys) {
            const bool reversed = part == Part::kReversedQuatKeys;
            text += "<BodyRotationDif><QuatKeys Type=\"spin\">";
            for (int i = 0; i < count; ++i)
                text += "<Quat-Key W=\"1\">" + std::to_string(reversed ? count - i : i) + "</Quat-Key>";
            text += "</QuatKeys></BodyRotationDif>";
        }
        const int nodes = part == Part::kNodes ? count : 1;
        for (int i = 0; i < nodes; ++i)
            text += "<Node Name=\"bone" + std::to_string(i) + "\"><Rotation X=\"1\" Y=\"2\" Z=\"3\"/></Node>";
        text += "</ActionNodeClip>";
    }
    // An action begun and never ended: the whole document is refused after every action before it was read.
    text += part == Part::kRefusedClips ? "<ActionNodeClip>" : "</Actor></dorudidurizidaz>";
    return std::vector<uint8_t>(text.begin(), text.end());
}

const std::vector<uint8_t>& Document(const Row& row, int count) {
    static std::map<std::tuple<int, int, bool>, std::vector<uint8_t>> made;
    auto& bytes = made[{int(row.part), count, row.xml}];
    if (bytes.empty()) bytes = row.xml ? XmlDocument(row.part, count) : BinaryDocument(row.part, count);
    return bytes;
}

std::string Name(const Row& row, int count) {
    return std::string(row.xml ? "xml/" : "binary/") + row.name + "/" + std::to_string(count);
}

void ReadDocument(benchmark::State& state, const Row& row, int count) {
    const std::vector<uint8_t>& bytes = Document(row, count);
    auto stream = std::make_shared<Zantor::ZTDataStream>();
    stream->Write(bytes.data(), int32_t(bytes.size()));
    for (auto _ : state) {
        stream->Seek(0);
        auto mixer = std::make_shared<Zantor::ZTActionMixer>();
        const bool read = N3DMotionData::Load(stream, mixer, std::make_shared<VKDPoseCorrectionInfoTable>(),
                                              std::make_shared<VKDPoseCorrectionConfig>());
        if (read != (row.part != Part::kRefusedClips))
            state.SkipWithError(read ? "the damaged document was read" : "the document was refused");
    }
    state.counters["bytes"] = double(bytes.size());
}

} // namespace

int main(int argc, char** argv) {
    BenchRatioPairs pairs;
    for (const Row& row : kRows)
        RegisterGrowthSteps(
            pairs, row.n, [&row](int count) { return Name(row, count); },
            [&row](benchmark::State& state, int count) { ReadDocument(state, row, count); });
    return RunBenchmarksWithRatios(argc, argv, std::move(pairs));
}
