// The scene model's hot paths against their anchors: sharing a held 1M-position array against memcmp of
// its bytes, comparing two equal 4096 x 4096 images against memcmp of their planes, a 16-deep world
// location against 16 Imath 4x4 products, and a bone lookup among 500 against a scan of 500 identifiers.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "bench/BenchSwapMemory.h"
#include "framework/raster/ZTVOffscreen.h"
#include "velkor/core/VKCNodeT.h"
#include "velkor/core/VKFindNode.h"
#include "velkor/core/VKIFlyweightDataT.h"
#include "velkor/core/VKIPlacement.h"
#include "velkor/core/VKITexture.h"

using namespace Velkor;

namespace {

// Times four scene operations, each beside a simple loop of comparable work, with all inputs built
// before the timed loops. The position array is a function-local static shared by the first pair,
// and FilledImage, Step and Bones build the inputs of the others. Inputs are chosen so that a
// comparison or search cannot finish early: the arrays and images are equal, and the sought
// element is the last one.
const VKDVec3fVector& Positions() {
    static const VKDVec3fVector v = [] {
        VKDVec3fVector p;
        p.reserve(1000000);
        // Element 1000 is about (1.0, 23, -12), so the three components repeat at different
        // periods.
        for (int i = 0; i < 1000000; ++i) p.emplace_back(float(i) * 0.001f, float(i % 977), -float(i % 13));
        return p;
    }();
    return v;
}

void BM_GetSharedDataHeld(benchmark::State& state) {
    // Kept alive through the loop, so the timed calls meet an array that is already shared instead
    // of sharing it for the first time.
    const auto held = GetSharedData(Positions());
    for (auto _ : state) benchmark::DoNotOptimize(GetSharedData(Positions()));
}
BENCHMARK(BM_GetSharedDataHeld)->Unit(benchmark::kMillisecond);

void BM_MemcmpPositions(benchmark::State& state) {
    // A separate copy, so memcmp reads two distinct blocks. They are equal, so it has to run to
    // the end.
    const VKDVec3fVector copy = Positions();
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::memcmp(copy.data(), Positions().data(), copy.size() * sizeof(copy[0])));
        // Makes the compiler assume memory has changed; otherwise it could compute the unchanging
        // comparison once and reuse it.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcmpPositions)->Unit(benchmark::kMillisecond);

constexpr int32_t kSide = 4096;

std::shared_ptr<Zantor::ZTVOffscreen> FilledImage() {
    // Static, so the swap memory is set up once, before the first image is created, and outlives
    // the images held by the benchmark.
    static BenchSwapMemory swap("velkor-bench", int64_t(1) << 32, int64_t(1) << 30);
    auto image = Zantor::ZTVOffscreen::Create();
    image->InitKind(kSide, kSide, 1, 33);
    const uint32_t alpha = 0xFFFFFFFFu;
    Zantor::ZTVOffscreen::FillRect(image.get(), Zantor::SRect{0, 0, kSide, kSide},
                                   Zantor::SVColorValue{0x40404040u, 0x80808080u, 0xC0C0C0C0u}, &alpha);
    return image;
}

void BM_EqualTextureImages(benchmark::State& state) {
    // Two separately filled images with the same contents: they are different objects, so equality
    // has to be found in their pixels.
    const auto a = FilledImage(), b = FilledImage();
    for (auto _ : state) benchmark::DoNotOptimize(EqualTextureImages(a, b));
}
BENCHMARK(BM_EqualTextureImages)->Unit(benchmark::kMillisecond);

void BM_MemcmpImagePlanes(benchmark::State& state) {
    // Five bytes a pixel, 83,886,080 in all. b is copied from a, so no early difference ends the
    // comparison.
    const std::vector<uint8_t> a(size_t(kSide) * kSide * 5, 7), b(a);
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::memcmp(a.data(), b.data(), a.size()));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcmpImagePlanes)->Unit(benchmark::kMillisecond);

VKDLocation Step(int i) {
    // Step 10 is the translation (1.0, 1.0, -0.5) with the quaternion (1, 0.1, 0.02, -0.3), which
    // is not normalised here.
    return VKDLocation(V3d(0.1 * i, 1.0, -0.5), Quatd(1.0, 0.01 * i, 0.02, -0.03 * i));
}

void BM_WorldLocation16Deep(benchmark::State& state) {
    std::vector<std::shared_ptr<VKIPlacement>> chain;
    for (int i = 0; i < 16; ++i) {
        auto p = CreatePlacement();
        p->SetLocation(Step(i));
        // The first placement stays the root and the rest hang from the one before, so the timed
        // leaf has 15 ancestors. The chain vector keeps all of them alive.
        if (i) p->SetParent(chain.back());
        chain.push_back(p);
    }
    for (auto _ : state) benchmark::DoNotOptimize(chain.back()->GetWorldLocation());
}
BENCHMARK(BM_WorldLocation16Deep);

void BM_SixteenImathProducts(benchmark::State& state) {
    std::vector<M44d> matrices;
    for (int i = 0; i < 16; ++i) matrices.push_back(Step(i).ToMatrix());
    for (auto _ : state) {
        // Imath's default matrix is the identity, so the loop does 16 full products, the first of
        // them with the identity.
        M44d product;
        for (const auto& m : matrices) {
            benchmark::DoNotOptimize(m);
            product = product * m;
        }
        benchmark::DoNotOptimize(product);
    }
}
BENCHMARK(BM_SixteenImathProducts);

// 500 bones, three children a node, breadth first; the sought bone is the last of the pre-order walk.
std::vector<std::shared_ptr<VKINode>> Bones() {
    std::vector<std::shared_ptr<VKINode>> bones;
    for (int i = 0; i < 500; ++i) {
        VKDPresetNode preset;
        preset.name = VKDName(Zantor::ZTString(("bone" + std::to_string(i)).c_str()));
        bones.push_back(std::make_shared<VKCBoneNode>(preset));
        // Bones 1 to 3 hang under bone 0 and bones 4 to 6 under bone 1. The parent index is below
        // i, so the parent already exists.
        if (i) AttachChildNode(bones[size_t((i - 1) / 3)], bones.back());
    }
    return bones;
}

void BM_FindNodeById500(benchmark::State& state) {
    const auto bones = Bones();
    std::shared_ptr<VKINode> last;
    // The target is found by walking the tree, because the last bone created need not be the last
    // one visited: bone 499 hangs under bone 166, in the middle of the list.
    for (auto it = bones[0]->BeginSubtree(); !(it == bones[0]->EndSubtree()); ++it) last = *it;
    const VKDName sought = last->GetName();
    for (auto _ : state) benchmark::DoNotOptimize(FindNodeById(bones[0], sought));
}
BENCHMARK(BM_FindNodeById500);

void BM_ScanOf500Identifiers(benchmark::State& state) {
    std::vector<VKDUuid> ids(500);
    for (auto& id : ids) id.Generate();
    // The last of 500 generated identifiers, so the scan passes over the 499 before it.
    const VKDUuid sought = ids.back();
    for (auto _ : state) {
        size_t i = 0;
        while (i < ids.size() && !ids[i].Equals(sought)) ++i;
        benchmark::DoNotOptimize(i);
    }
}
BENCHMARK(BM_ScanOf500Identifiers);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_GetSharedDataHeld", "BM_MemcmpPositions"},
                                    {"BM_EqualTextureImages", "BM_MemcmpImagePlanes"},
                                    {"BM_WorldLocation16Deep", "BM_SixteenImathProducts"},
                                    {"BM_FindNodeById500", "BM_ScanOf500Identifiers"}});
}
