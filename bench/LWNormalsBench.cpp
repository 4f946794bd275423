// Smoothed normals of an object whose polygons share every point: N points on a circle and P polygons
// that each list all N points, every other one reversed, of one smoothed surface, read triangulated as the
// 3D core reads it (the 144 KB object at N = P = 256). The work the normals need is the corners times the
// links of their points; the anchor computes that many angles between face normals, in the same program,
// and a second anchor one angle per corner. Two sizes show the growth: the counters "ratio_*" are the
// normals' time over the first anchor (at most about 1), "per_corner_*" over the second.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lightwave/LWObjectRead.h"
#include "lightwave/tests/LWBodyBuilder.h"

namespace {

using Clock = std::chrono::steady_clock;
using lwtest::Body;
using lwtest::PaddedChunk;
using lwtest::VarIndex;

std::string Generate(const std::string& folder, int points, int polygons) {
    Body pnts, pols, tags;
    for (int i = 0; i < points; ++i) {
        const double a = 2 * M_PI * i / points;
        pnts.F4(float(std::cos(a))).F4(float(std::sin(a))).F4(0);
    }
    pols.Id("FACE");
    tags.Id("SURF");
    for (int p = 0; p < polygons; ++p) {
        pols.U2(uint16_t(points));
        for (int i = 0; i < points; ++i) pols.Raw(VarIndex(uint32_t(p % 2 ? points - 1 - i : i)).bytes);
        tags.Raw(VarIndex(uint32_t(p)).bytes).U2(0);
    }
    const Body surface = Body().S0("s").S0("").Sub("SMAN", Body().F4(1.2f));
    Body form;
    form.Id("LWO2")
        .Raw(PaddedChunk("TAGS", Body().S0("s")).bytes)
        .Raw(PaddedChunk("LAYR", Body().U2(0).U2(0).F4(0).F4(0).F4(0).S0("ring")).bytes)
        .Raw(PaddedChunk("PNTS", pnts).bytes)
        .Raw(PaddedChunk("POLS", pols).bytes)
        .Raw(PaddedChunk("PTAG", tags).bytes)
        .Raw(PaddedChunk("SURF", surface).bytes);
    const Body file = PaddedChunk("FORM", form);
    const std::string path = folder + "/ring" + std::to_string(points) + "x" + std::to_string(polygons) + ".lwo";
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return path;
    fwrite(file.Data(), 1, file.bytes.size(), f);
    fclose(f);
    return path;
}

const std::string& Folder() {
    static const std::string folder = [] {
        char name[] = "/tmp/lwnormalsbench.XXXXXX";
        return std::string(mkdtemp(name) ? name : "/tmp");
    }();
    return folder;
}

// The normals of the triangles read, as the 3D core asks for them after the read; pairs receives the
// corners times the links of their points, corners the corners.
double ReadWithNormals(const std::string& path, double& pairs, double& corners) {
    LWReadSettings s{};
    s.flags = 2;
    LWObjectContext* ctx = LWObjectOpen(path.c_str(), &s);
    if (!ctx) std::abort();
    const auto t0 = Clock::now();
    ctx->ops.NormalCompute(ctx, 0);
    const auto t1 = Clock::now();
    if (ctx->ops.NormalCount(ctx) <= 0) std::abort();
    std::vector<double> links(size_t(ctx->ops.PointCount(ctx)));
    const int32_t polygons = ctx->ops.PolygonCount(ctx);
    for (int32_t i = 0; i < polygons; ++i) {
        const LWPolygon* polygon = ctx->ops.PolygonGet(ctx, i);
        for (int32_t c = 0; c < polygon->vertexCount; ++c) links[size_t(polygon->points[c])] += 1;
    }
    pairs = corners = 0;
    for (const double n : links) pairs += n * n, corners += n;
    LWObjectContextDestroy(&ctx);
    return std::chrono::duration<double>(t1 - t0).count();
}

// Corners times links: per pair, the angle between two face normals, the least the smoothing must weigh.
double Anchor(double pairs) {
    const double normals[2][3] = {{0, 0, 1}, {0, 0, -1}};
    volatile double sink = 0;
    const auto t0 = Clock::now();
    double sum = 0;
    for (uint64_t i = 0; i < uint64_t(pairs); ++i) {
        const double* a = normals[i & 1];
        const double* b = normals[(i >> 7) & 1];
        sum += std::acos(std::fmin(1.0, std::fmax(-1.0, a[0] * b[0] + a[1] * b[1] + a[2] * b[2])));
    }
    sink = sum;
    (void)sink;
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void SmoothedNormalsOfSharedPoints(benchmark::State& state) {
    constexpr int kSmall = 128, kLarge = 256;
    const std::string small = Generate(Folder(), kSmall, kSmall), large = Generate(Folder(), kLarge, kLarge);
    double readSmall = 0, readLarge = 0, anchorSmall = 0, anchorLarge = 0, linearSmall = 0, linearLarge = 0;
    double pairsSmall = 0, pairsLarge = 0, cornersSmall = 0, cornersLarge = 0;
    for (auto _ : state) {
        readSmall += ReadWithNormals(small, pairsSmall, cornersSmall);
        readLarge += ReadWithNormals(large, pairsLarge, cornersLarge);
        anchorSmall += Anchor(pairsSmall);
        anchorLarge += Anchor(pairsLarge);
        linearSmall += Anchor(cornersSmall);
        linearLarge += Anchor(cornersLarge);
    }
    state.counters["normals_small_ms"] = readSmall * 1000;
    state.counters["normals_large_ms"] = readLarge * 1000;
    state.counters["ratio_small"] = readSmall / anchorSmall;
    state.counters["ratio_large"] = readLarge / anchorLarge;
    state.counters["per_corner_small"] = readSmall / linearSmall;
    state.counters["per_corner_large"] = readLarge / linearLarge;
    std::printf("smoothed normals: %.1f ms and %.1f ms; %.4fx and %.4fx the corners times the links (%.3g, %.3g),"
                " %.1fx and %.1fx one angle per corner\n",
                readSmall * 1000, readLarge * 1000, readSmall / anchorSmall, readLarge / anchorLarge, pairsSmall,
                pairsLarge, readSmall / linearSmall, readLarge / linearLarge);
    remove(small.c_str());
    remove(large.c_str());
}
BENCHMARK(SmoothedNormalsOfSharedPoints)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
