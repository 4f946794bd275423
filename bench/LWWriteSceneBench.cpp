// Writing a 200k-polygon object as LWO2 beside fwrite of the same bytes, in the same run; the counter
// "ratio" is the library's time over the plain write's, each the best of five writes (the file system
// of a shared machine makes single writes vary widely).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lightwave/LWObjectContext.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string& Folder() {
    static const std::string folder = [] {
        char name[] = "/tmp/lwwritebench.XXXXXX";
        return std::string(mkdtemp(name) ? name : "/tmp");
    }();
    return folder;
}

// A 500 x 400 grid of quads on one surface, with a polygon-tag table.
LWObjectContext* Grid() {
    LWObjectContext* ctx = LWObjectContextCreate(0);
    const LWOperations& o = ctx->ops;
    o.SurfaceAdd(ctx, "s");
    o.LayerAdd(ctx, "grid");
    const int w = 500, h = 400;
    for (int y = 0; y <= h; ++y)
        for (int x = 0; x <= w; ++x) {
            const double p[3] = {double(x), double(y), double((x * 7 + y * 3) % 5) * 0.1};
            o.PointAdd(ctx, p);
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int32_t a = y * (w + 1) + x;
            const int32_t corners[4] = {a, a + 1, a + w + 2, a + w + 1};
            o.PolygonAdd(ctx, 4, corners, "s");
        }
    return ctx;
}

void ObjectWrittenAsLWO2(benchmark::State& state) {
    LWObjectContext* ctx = Grid();
    const std::string ours = Folder() + "/grid.lwo", plain = Folder() + "/plain.lwo";
    double timeOurs = 1e9, timePlain = 1e9;
    for (auto _ : state) {
        for (int round = 0; round < 5; ++round) {
            const auto t0 = Clock::now();
            ctx->ops.ObjectWrite(ctx, ours.c_str(), 2, 0);
            const auto t1 = Clock::now();
            // The anchor writes the very bytes the library wrote, in one call.
            std::vector<char> bytes;
            if (FILE* f = fopen(ours.c_str(), "rb")) {
                fseek(f, 0, SEEK_END);
                bytes.resize(size_t(ftell(f)));
                rewind(f);
                if (fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) bytes.clear();
                fclose(f);
            }
            const auto t2 = Clock::now();
            if (FILE* f = fopen(plain.c_str(), "wb")) {
                fwrite(bytes.data(), 1, bytes.size(), f);
                fclose(f);
            }
            const auto t3 = Clock::now();
            timeOurs = std::min(timeOurs, std::chrono::duration<double>(t1 - t0).count());
            timePlain = std::min(timePlain, std::chrono::duration<double>(t3 - t2).count());
            state.counters["bytes"] = double(bytes.size());
        }
    }
    state.counters["ours_ms"] = timeOurs * 1000;
    state.counters["fwrite_ms"] = timePlain * 1000;
    state.counters["ratio"] = timeOurs / timePlain;
    LWObjectContextDestroy(&ctx);
    remove(ours.c_str());
    remove(plain.c_str());
}
BENCHMARK(ObjectWrittenAsLWO2)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
