// One step of the 7 x 16 skirt net with five capsules and the ground, beside the Python model of the cloth
// tests stepping the same net (run once; its time per step is reported as a manual-time run), and the
// 600 steps of 1/60 s with which a skirt settles.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchPython.h"
#include "bench/BenchRatioReporter.h"
#include "velkor/physics/VKCClothSimulation.h"
#include "velkor/physics/tests/ClothModel.h"

using namespace Velkor;

namespace {

// Steps a net of skirt points against moving capsules in the C++ simulation and in the Python
// model, and compares the time per step. The root and capsule poses depend on the step number k
// alone, so both sides receive the same motion without sharing any state. Skirt hands the poses to
// the simulation directly, while ModelSecondsPerStep writes them out as lines of text for the
// script and reads one time back.
constexpr int kCapsules = 5;
constexpr int kModelSteps = 60;

VKDClothSetting SkirtNet() {
    VKDClothSetting s(7, 16);
    // Row 0 is a ring of radius 1.5 at height 10 and row 6 one of radius 3.3 at height 5.2. Column
    // 15 stops a sixteenth short of a full turn, so no column repeats column 0.
    for (uint32_t r = 0; r < 7; ++r)
        for (uint32_t c = 0; c < 16; ++c) {
            const double a = 2.0 * M_PI * c / 16, radius = 1.5 + 0.3 * r;
            s.SetPoint(r, c, radius * std::cos(a), 10.0 - 0.8 * r, radius * std::sin(a));
        }
    return s;
}

M44d RootAt(int k) {
    M44d m;
    m.setAxisAngle(V3d(0, 0, 1), 0.3 * std::sin(0.1 * k));
    // setAxisAngle writes the whole matrix, so the translation in row 3 has to follow it.
    m[3][0] = 0.5 * std::sin(0.05 * k);
    m[3][1] = -2.0 * std::sin(0.02 * k);
    return m;
}

// The hips and two capsules per leg, swinging.
VKDLocation CapsuleAt(int i, int k) {
    Imath::Quatd q;
    q.setAxisAngle(V3d(1, 0, 0), 0.3 * std::sin(0.07 * k + i));
    // Capsule 0 sits in the middle at height 9; 1 and 2 lie at x -0.8 and 0.8 at height 7.5, and 3
    // and 4 on the same two sides at 5.5.
    const double side = i == 0 ? 0.0 : (i % 2 ? -0.8 : 0.8);
    const double y = i == 0 ? 9.0 : (i < 3 ? 7.5 : 5.5);
    return VKDLocation(V3d(side, y - 2.0 * std::sin(0.02 * k), 0.3 * std::sin(0.05 * k)), q);
}

struct Skirt {
    std::shared_ptr<VKCClothSimulation> sim;
    std::vector<std::shared_ptr<VKIClothCollisionCapsule>> capsules;
    Skirt() {
        sim = std::static_pointer_cast<VKCClothSimulation>(CreateClothSimulation(SkirtNet()));
        sim->SetGravity(-9.8);
        for (int i = 0; i < kCapsules; ++i) {
            auto c = sim->CreateCapsuleCollision();
            VKDShapeCapsule shape;
            shape.radius = 0.6;
            shape.length = 2.0;
            c->SetShape(shape);
            c->SetLocation(CapsuleAt(i, 0));
            sim->AddCollision(c);
            capsules.push_back(c);
        }
    }
    void Step(int k) {
        // The poses of step k go in before the simulation advances, so that the step works with
        // them.
        sim->GetSolver()->root.world = RootAt(k);
        for (int i = 0; i < kCapsules; ++i) capsules[size_t(i)]->SetLocation(CapsuleAt(i, k));
        sim->Step(1.0 / 60.0);
    }
};

std::string Numbers(const std::vector<double>& v) {
    std::string s;
    char buf[40];
    for (double x : v) {
        // Seventeen significant digits are enough to bring a double back exactly when the text is
        // parsed.
        std::snprintf(buf, sizeof buf, "%.17g", x);
        s += (s.empty() ? "" : " ") + std::string(buf);
    }
    return s;
}

std::vector<double> Fields(const M44d& m) {
    std::vector<double> v;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) v.push_back(m[i][j]);
    return v;
}

// The model's seconds per step, from one run of Debian's python3; negative when it cannot run.
double ModelSecondsPerStep() {
    std::string in;
    const VKDClothSetting net = SkirtNet();
    in += Numbers({7, 16, 1, double(kModelSteps), -9.8, double(kCapsules), 0.6, 2.0, double(kModelSteps), 1}) + '\n';
    std::vector<double> points;
    for (uint32_t r = 0; r < 7; ++r)
        for (uint32_t c = 0; c < 16; ++c) {
            const V3d p = net.GetPoint(r, c);
            points.insert(points.end(), {p.x, p.y, p.z});
        }
    in += Numbers(points) + '\n';
    // Each step is one line of 96 numbers: 16 for the root, then 16 for each of the five capsules.
    for (int k = 0; k < kModelSteps; ++k) {
        auto f = Fields(RootAt(k));
        for (int i = 0; i < kCapsules; ++i) {
            const auto c = Fields(CapsuleAt(i, k).ToMatrix());
            f.insert(f.end(), c.begin(), c.end());
        }
        in += Numbers(f) + '\n';
    }
    const std::string text = RunBenchPython(kClothModelScript, in);
    // atof gives 0 when no number follows the marker, and the benchmark turns away 0 as well as
    // -1.
    const auto at = text.rfind("TIME ");
    return at == std::string::npos ? -1 : std::atof(text.c_str() + at + 5);
}

void BM_ClothUpdate(benchmark::State& state) {
    Skirt skirt;
    int k = 0;
    for (auto _ : state) skirt.Step(k++);
}
BENCHMARK(BM_ClothUpdate)->Unit(benchmark::kMicrosecond);

void BM_ClothModelStep(benchmark::State& state) {
    static const double seconds = ModelSecondsPerStep();
    if (seconds <= 0) {
        state.SkipWithError("python3 model did not run");
        return;
    }
    for (auto _ : state) state.SetIterationTime(seconds);
}
BENCHMARK(BM_ClothModelStep)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

// A skirt's settle: goal under 50 ms.
void BM_ClothSettle600(benchmark::State& state) {
    for (auto _ : state) {
        Skirt skirt;
        // Pose 0 throughout: the root stays at the identity and the capsules stand still for ten
        // simulated seconds.
        for (int k = 0; k < 600; ++k) skirt.Step(0);
        benchmark::DoNotOptimize(skirt.sim->GetClothNet()->GetPosition(6, 3));
    }
}
BENCHMARK(BM_ClothSettle600)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv, {{"BM_ClothUpdate", "BM_ClothModelStep/iterations:3/manual_time"}});
}
