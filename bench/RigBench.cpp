// The rig over the BVH fixture's character: a handle drag (the hand handle moved, the handles applied, the
// pose written to the bones) beside one solver update of the same rig, the solve it contains; and a solve
// from the bones beside the 312 partial limb solves its swivel searches run; and the rig bound to the
// character with 5,000 and with 20,000 more bones under its hips, the larger over the smaller.
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "BenchRatioReporter.h"
#include "velkor/core/VKCNodeT.h"
#include "velkor/core/VKDHumanoidNames.h"
#include "velkor/rig/VKCAniconRoot.h"

using namespace Velkor;

namespace {

constexpr const char* kBvh = "/usr/share/assimp/models/BVH/01_01.bvh";

// Joints of the capture and the humanoid bones they stand for; the others fold into their children.
uint32_t Humanoid(const std::string& joint) {
    static const std::map<std::string, uint32_t> kBones = {
        {"Hips", 2002},         {"LowerBack", 2004},     {"Spine", 2005},         {"Spine1", 2006},
        {"Neck1", 2007},        {"Head", 2008},          {"LeftArm", 2013},       {"LeftForeArm", 2014},
        {"LeftHand", 2015},     {"RightArm", 2037},      {"RightForeArm", 2038},  {"RightHand", 2039},
        {"LeftUpLeg", 2060},    {"LeftLeg", 2061},       {"LeftFoot", 2062},      {"LeftToeBase", 2063},
        {"RightUpLeg", 2065},   {"RightLeg", 2066},      {"RightFoot", 2067},     {"RightToeBase", 2068}};
    const auto it = kBones.find(joint);
    return it == kBones.end() ? 0 : it->second;
}

// The capture's hierarchy with each bone along its parent's x axis (+x left and middle, -x right).
std::shared_ptr<VKINode> Character() {
    std::ifstream in(kBvh);
    std::vector<std::string> stack;
    std::map<std::string, std::shared_ptr<VKINode>> nodes;
    std::map<std::string, std::string> standIn;
    std::map<std::string, V3d> carried;
    std::shared_ptr<VKINode> root;
    std::string pending, word;
    for (std::string line; std::getline(in, line);) {
        std::istringstream w(line);
        if (!(w >> word)) continue;
        if (word == "ROOT" || word == "JOINT") w >> pending;
        else if (word == "End") pending.clear();
        else if (word == "{") stack.push_back(pending);
        else if (word == "}") stack.pop_back();
        else if (word == "MOTION") break;
        else if (word == "OFFSET" && !stack.empty() && !stack.back().empty()) {
            V3d o;
            w >> o.x >> o.y >> o.z;
            const std::string name = stack.back();
            std::string parent;
            for (size_t i = stack.size() - 1; i-- > 0;)
                if (!stack[i].empty()) {
                    parent = stack[i];
                    break;
                }
            if (standIn.count(parent)) parent = standIn[parent];
            if (carried.count(stack.size() > 1 ? stack[stack.size() - 2] : "")) o += carried[stack[stack.size() - 2]];
            const uint32_t number = Humanoid(name);
            if (!number) {
                standIn[name] = parent;
                carried[name] = o;
                continue;
            }
            const bool right = name[0] == 'R';
            VKDPresetNode preset;
            preset.name = GetHumanoidBoneNameById(number);
            preset.SetLocation(VKDLocation(V3d((right ? -1.0 : 1.0) * o.length(), 0, 0), Quatd()));
            auto node = std::make_shared<VKCBoneNode>(preset);
            if (parent.empty()) root = node;
            else if (nodes.count(parent)) AttachChildNode(nodes[parent], node);
            nodes[name] = node;
        }
    }
    return root;
}

std::shared_ptr<VKI3DItem> DeformOf(const std::shared_ptr<VKINode>& character) {
    auto source = std::make_shared<VKC3DItem>();
    source->SetBoneRoot(character);
    return CreateDeformItem(source);
}

struct Rig {
    std::shared_ptr<VKIAniconRoot> iface = CreateAniconRoot();
    VKCAniconRoot& root = dynamic_cast<VKCAniconRoot&>(*iface);
    V3d hand;
    explicit Rig(const std::shared_ptr<VKI3DItem>& deform = DeformOf(Character())) {
        root.Initialize(deform);
        root.GetHandlePosition(hand, 3);
    }
};

void BM_HandleDrag(benchmark::State& state) {
    Rig rig;
    int step = 0;
    for (auto _ : state) {
        const double a = 0.05 * double(step++ % 64);
        rig.root.SetHandlePosition(3, rig.hand + V3d(3.0 * std::cos(a), 3.0 * std::sin(a), 2.0));
        rig.root.ApplyHandles();
        benchmark::DoNotOptimize(rig.root.TransferToBones());
    }
}
BENCHMARK(BM_HandleDrag)->Unit(benchmark::kMicrosecond);

void BM_UpdateSolver(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) benchmark::DoNotOptimize(rig.root.UpdateSolver(0.0));
}
BENCHMARK(BM_UpdateSolver)->Unit(benchmark::kMicrosecond);

void BM_SolveFromBones(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) benchmark::DoNotOptimize(rig.root.SolveFromBones(0));
}
BENCHMARK(BM_SolveFromBones)->Unit(benchmark::kMicrosecond);

// The searches' own count: 60 per leg and per arm, 36 for the trunk and 36 for the neck.
void BM_PartialLimbSolves(benchmark::State& state) {
    Rig rig;
    RySys::SkeletonAvatar& s = *rig.root.GetSolver();
    for (auto _ : state) {
        for (int i = 0; i < 60; ++i) s.SolveRightLeg();
        for (int i = 0; i < 60; ++i) s.SolveLeftLeg();
        for (int i = 0; i < 36; ++i) s.SolveTrunk();
        for (int i = 0; i < 36; ++i) s.SolveHead();
        for (int i = 0; i < 60; ++i) s.SolveRightArm();
        for (int i = 0; i < 60; ++i) s.SolveLeftArm();
        benchmark::DoNotOptimize(s.GetNode(94)->World());
    }
}
BENCHMARK(BM_PartialLimbSolves)->Unit(benchmark::kMicrosecond);

// The rig made and bound over a character whose hips carry many bones of no humanoid name, as a
// mannequin's rig is remade at each change of its shape settings.
void BM_BindWideHips(benchmark::State& state) {
    const std::shared_ptr<VKINode> character = Character();
    for (int i = 0; i < int(state.range(0)); ++i) {
        VKDPresetNode preset;
        preset.name = VKDName(Zantor::ZTString(("extra" + std::to_string(i)).c_str()));
        character->AddChild(std::make_shared<VKCBoneNode>(preset));
    }
    const std::shared_ptr<VKI3DItem> deform = DeformOf(character);
    for (auto _ : state) {
        Rig rig(deform);
        benchmark::DoNotOptimize(rig.hand);
    }
}
BENCHMARK(BM_BindWideHips)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv, {{"BM_HandleDrag", "BM_UpdateSolver"},
                                                {"BM_SolveFromBones", "BM_PartialLimbSolves"},
                                                {"BM_BindWideHips/20000", "BM_BindWideHips/5000"}});
}
