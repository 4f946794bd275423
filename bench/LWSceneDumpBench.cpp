// A scene of 20,000 bones (five objects of 4,000, every bone named alike, parented as a binary tree):
// reading it is the anchor; its dump, and the lookups a host makes of every item (display name, parent,
// item by ordinal), are each timed beside it. "ratio" is their time over the read's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "lightwave/LWSceneContext.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kObjects = 5;
constexpr int kBones = 4000;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

const std::string& Folder() {
    static const std::string folder = [] {
        char name[] = "/tmp/lwdumpbench.XXXXXX";
        return std::string(mkdtemp(name) ? name : "/tmp");
    }();
    return folder;
}

const std::string& ScenePath() {
    static const std::string path = [] {
        const std::string p = Folder() + "/bones.lws";
        FILE* f = std::fopen(p.c_str(), "w");
        std::fputs("LWSC\n3\n\nFirstFrame 1\nLastFrame 60\n", f);
        for (int o = 0; o < kObjects; ++o) {
            std::fprintf(f, "\nAddNullObject Rig\nShowObject 6 3\n");
            for (int b = 0; b < kBones; ++b) {
                std::fprintf(f, "\nAddBone\nBoneName Bone\nShowBone 1 -1\nBoneActive 1\nBoneRestLength 0.25\n");
                if (b > 0) std::fprintf(f, "ParentItem %X\n", unsigned((4u << 28) | (unsigned((b - 1) / 2) << 16) | unsigned(o)));
            }
        }
        std::fclose(f);
        return p;
    }();
    return path;
}

// Args: 0 the dump, 1 the item lookups.
void BM_SceneAfterRead(benchmark::State& state) {
    double read = 0, work = 0;
    for (auto _ : state) {
        auto at = Clock::now();
        LWSceneContext* ctx = LWSceneContextCreate(ScenePath().c_str(), 0, nullptr);
        read += Since(at);
        if (!ctx || ctx->error != 0) {
            state.SkipWithError("the scene did not read");
            LWSceneContextDestroy(&ctx);
            return;
        }
        at = Clock::now();
        if (state.range(0) == 0) {
            FILE* out = std::fopen((Folder() + "/dump.txt").c_str(), "w");
            LWSceneDump(ctx, out);
            std::fclose(out);
        } else {
            const LWSceneOperations& o = ctx->ops;
            size_t names = 0, found = 0;
            for (LWSceneItem* item = ctx->items; item; item = item->next) {
                names += std::string(o.ItemName(ctx, item)).size();
                found += o.ParentOf(ctx, item) != nullptr;
            }
            for (int ob = 0; ob < kObjects; ++ob)
                for (int b = 0; b < kBones; ++b) found += o.ItemFromId(ctx, LW_SCENE_BONE, ob, b) != nullptr;
            benchmark::DoNotOptimize(names);
            benchmark::DoNotOptimize(found);
        }
        work += Since(at);
        LWSceneContextDestroy(&ctx);
    }
    state.counters["read_ms"] = 1000 * read / double(state.iterations());
    state.counters["ratio"] = work / read;
}
BENCHMARK(BM_SceneAfterRead)->Arg(0)->Arg(1)->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace
