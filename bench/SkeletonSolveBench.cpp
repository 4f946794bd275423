// One evaluation of the rig's brush solver (222 nodes) after the hand and foot targets moved, beside one
// plain forward-kinematics pass over the same nodes: one 4x4 product per node, parents first, the least
// any update of this skeleton costs. And one evaluation of the avatar solver the rig uses (head, eyes,
// hands and the 82 finger nodes) beside one of the three-spine solver it builds on, same body and targets.
#include <cmath>
#include <vector>

#include "BenchRatioReporter.h"
#include "velkor/rig/AdditionalBoneHand.h"
#include "velkor/rig/SkeletonAvatar.h"

using namespace Velkor::RySys;

namespace {

template <class S>
struct Posed {
    S& skeleton;
    std::vector<SkeletonNode*> movers;
    std::vector<V3d> rest;

    explicit Posed(S& s) : skeleton(s) {
        skeleton.SetProportions(GetDefaultSkeletonProportions());
        skeleton.ResetPose(0.0f, 0.0f);
        skeleton.SoftReach().Set(true);
        for (int32_t k : {RySkeleton::kRightHandTarget, RySkeleton::kLeftHandTarget, RySkeleton::kRightFootTarget,
                          RySkeleton::kLeftFootTarget}) {
            movers.push_back(skeleton.GetNode(k));
            rest.push_back(FrameOrigin(skeleton.GetNode(k)->Local()));
        }
    }

    void Move(int step) {
        const double a = 0.05 * double(step % 128);
        for (size_t i = 0; i < movers.size(); ++i)
            SetFrameRow(movers[i]->Local(), 3, rest[i] + V3d(std::cos(a + double(i)), std::sin(a), 0.5 * std::cos(a)));
    }
};

struct Rig {
    RySkeletonBrush skeleton{10, 3, 5, 5, 5, 5};
    Posed<RySkeletonBrush> posed{Built(skeleton)};

    static RySkeletonBrush& Built(RySkeletonBrush& s) {
        s.BuildNodes();
        return s;
    }
    // A small circle per target, so that every evaluation solves a new pose.
    void Move(int step) { posed.Move(step); }
};

void BM_BrushEvaluate(benchmark::State& state) {
    Rig rig;
    int step = 0;
    for (auto _ : state) {
        rig.Move(step++);
        rig.skeleton.Evaluate(0.0f);
        benchmark::DoNotOptimize(rig.skeleton.GetNode(221)->World());
    }
}
BENCHMARK(BM_BrushEvaluate)->Unit(benchmark::kMicrosecond);

void BM_ForwardKinematics(benchmark::State& state) {
    Rig rig;
    const auto& nodes = rig.skeleton.GetNodes();
    // Parents before children, on packed arrays.
    std::vector<int32_t> order, parent(nodes.size(), -1);
    for (size_t i = 0; i < nodes.size(); ++i)
        for (size_t j = 0; j < nodes.size(); ++j)
            if (nodes[i]->GetParent() == nodes[j].get()) parent[i] = int32_t(j);
    std::vector<bool> placed(nodes.size(), false);
    while (order.size() < nodes.size())
        for (size_t i = 0; i < nodes.size(); ++i)
            if (!placed[i] && (parent[i] < 0 || placed[size_t(parent[i])])) {
                placed[i] = true;
                order.push_back(int32_t(i));
            }
    std::vector<M44d> local(nodes.size()), world(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) local[i] = nodes[i]->Local();
    for (auto _ : state) {
        for (int32_t i : order)
            world[size_t(i)] = parent[size_t(i)] < 0 ? local[size_t(i)] : local[size_t(i)] * world[size_t(parent[size_t(i)])];
        benchmark::DoNotOptimize(world.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ForwardKinematics)->Unit(benchmark::kMicrosecond);

void BM_AvatarEvaluate(benchmark::State& state) {
    std::unique_ptr<SkeletonAvatar> avatar = CreateAvatarSkeleton(false);
    Velkor::RyGame::AdditionalBoneHand::Attach(std::make_unique<Velkor::RyGame::AdditionalBoneHand>(avatar.get()));
    Posed<SkeletonAvatar> rig(*avatar);
    avatar->SetEyeTarget(true, 5.0, 150.0, -40.0);
    int step = 0;
    for (auto _ : state) {
        rig.Move(step++);
        avatar->Evaluate(1.0f / 60.0f);
        benchmark::DoNotOptimize(avatar->GetNodes().back()->World());
    }
}
BENCHMARK(BM_AvatarEvaluate)->Unit(benchmark::kMicrosecond);

void BM_ThreeSpineEvaluate(benchmark::State& state) {
    RySkeleton3Sebo skeleton;
    skeleton.BuildNodes();
    Posed<RySkeleton3Sebo> rig(skeleton);
    int step = 0;
    for (auto _ : state) {
        rig.Move(step++);
        skeleton.Evaluate(1.0f / 60.0f);
        benchmark::DoNotOptimize(skeleton.GetNodes().back()->World());
    }
}
BENCHMARK(BM_ThreeSpineEvaluate)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_BrushEvaluate", "BM_ForwardKinematics"},
                                    {"BM_AvatarEvaluate", "BM_ThreeSpineEvaluate"}});
}
