// A 20,000-vertex skirt: one frame (the skirt manager's step and the mesh filter's deform) beside memcpy
// of the bytes the deform reads and writes, and the binding of every vertex at filter creation beside a
// numpy vectorised nearest-quad search of the same vertices (one python3 run, reported as manual time),
// whose bindings must be the same.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchPython.h"
#include "bench/BenchRatioReporter.h"
#include "velkor/physics/VKCSkirtManager.h"
#include "velkor/physics/VKCSkirtNet.h"
#include "velkor/physics/tests/SkirtFixture.h"
#include "velkor/physics/tests/SkirtNearestQuadModel.h"

using namespace Velkor;

namespace {

constexpr int kSegments = 160;
constexpr int kRings = 125;

// Vertices half a segment off the net's columns; the net a little longer than the mesh, so that no
// vertex lies on a seam of two elements and both searches answer the same.
struct SkirtScene {
    skirttest::Cylinder cylinder;
    std::shared_ptr<VKCDeformItem> item;
    std::shared_ptr<VKCSkirtManager> manager;
    std::shared_ptr<VKIMesh> mesh;
    SkirtScene() {
        cylinder.segments = kSegments;
        cylinder.rings = kRings;
        item = skirttest::SkirtItem(skirttest::HipsSkeleton(), cylinder);
        skirttest::Cylinder net = cylinder;
        net.length += 0.1;
        VKDSkirtPreset preset = skirttest::CylinderPreset(net);
        preset.SetFaceArrays(skirttest::CylinderPreset(cylinder).GetFaceArrays());
        manager = std::make_shared<VKCSkirtManager>(item);
        manager->Setup(preset);
        manager->SetGravity(-9.8);
        mesh = item->GetMeshes().at(0);
    }
    void MoveHips(int k) const {
        const double a = 0.3 * std::sin(0.05 * k);
        skirttest::Hips(item)->SetLocation(
            VKDLocation(V3d(0.5 * std::sin(0.03 * k), 10.0, 0.0), Quatd(std::cos(a / 2), 0, std::sin(a / 2), 0)));
    }
    std::shared_ptr<VKCSkirtMeshDeformFilter> MeshFilter() const {
        const auto filter = manager->CreateDeformFilter();
        return std::dynamic_pointer_cast<VKCSkirtMeshDeformFilter>(filter->CreateMeshFilter(mesh));
    }
};

SkirtScene& Scene() {
    static SkirtScene scene;
    return scene;
}

void BM_SkirtFrame(benchmark::State& state) {
    SkirtScene& scene = Scene();
    const auto filter = scene.MeshFilter();
    filter->SetSource(std::make_shared<VKCDeformSourceFilter>(scene.mesh->GetVertexArray()));
    VKDVertexData out;
    int k = 0;
    for (auto _ : state) {
        scene.MoveHips(k++);
        scene.manager->Step(1.0 / 60.0);
        filter->Deform(out);
        benchmark::DoNotOptimize(out.positions.data());
    }
}
BENCHMARK(BM_SkirtFrame)->Unit(benchmark::kMicrosecond);

// What the deform reads (source positions and normals) copied once into what it writes.
void BM_SkirtFrameMemcpy(benchmark::State& state) {
    const size_t bytes = size_t(kSegments * kRings) * 2 * sizeof(Imath::V3f);
    std::vector<char> from(bytes, 1), to(bytes, 0);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SkirtFrameMemcpy)->Unit(benchmark::kMicrosecond);

void BM_SkirtBinding(benchmark::State& state) {
    SkirtScene& scene = Scene();
    for (auto _ : state) benchmark::DoNotOptimize(scene.MeshFilter());
}
BENCHMARK(BM_SkirtBinding)->Unit(benchmark::kMillisecond);

// The numpy search's seconds, after checking that it binds every vertex as the filter does.
double NumpySearchSeconds() {
    SkirtScene& scene = Scene();
    std::ostringstream in;
    in.precision(17);
    const auto net = scene.manager->GetNet();
    const auto netCode = std::dynamic_pointer_cast<VKCSkirtNet>(net);
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 16; ++c) {
            const auto elem = netCode->GetElement(r < 6 ? r : 5, c);
            const V3d p = r < 6 ? elem->GetRestCorner(0) : elem->GetRestCorner(3);
            in << p.x << ' ' << p.y << ' ' << p.z << ' ';
        }
    in << '\n';
    const auto& records = scene.manager->GetVertexMap().at(scene.mesh.get());
    for (const auto& record : records)
        in << record.position.x << ' ' << record.position.y << ' ' << record.position.z << ' ';
    in << '\n';
    const std::string text = RunBenchPython(kSkirtNearestQuadScript, in.str());
    std::istringstream answer(text);
    const auto filter = scene.MeshFilter();
    size_t differing = 0, read = 0;
    double worst = 0.0;
    for (const auto& record : records) {
        int row = -1, column = -1;
        double s = 0, t = 0;
        if (!(answer >> row >> column >> s >> t)) break;
        ++read;
        const auto b = filter->GetBinding(uint32_t(record.index));
        if (!b || b->GetElement()->GetRow() != row || b->GetElement()->GetColumn() != column) {
            ++differing;
            continue;
        }
        worst = std::max({worst, std::fabs(b->GetS() - s), std::fabs(b->GetT() - t)});
    }
    std::printf("bindings: %zu of %zu compared, %zu on another element, parameters within %.3g\n", read,
                records.size(), differing, worst);
    const auto at = text.rfind("TIME ");
    if (read != records.size() || differing != 0 || worst > 1e-9 || at == std::string::npos) return -1;
    return std::atof(text.c_str() + at + 5);
}

void BM_SkirtBindingNumpy(benchmark::State& state) {
    static const double seconds = NumpySearchSeconds();
    if (seconds <= 0) {
        state.SkipWithError("the numpy search did not run or bound differently");
        return;
    }
    for (auto _ : state) state.SetIterationTime(seconds);
}
BENCHMARK(BM_SkirtBindingNumpy)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_SkirtFrame", "BM_SkirtFrameMemcpy"},
                                    {"BM_SkirtBinding", "BM_SkirtBindingNumpy/iterations:3/manual_time"}});
}
