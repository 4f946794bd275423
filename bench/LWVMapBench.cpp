// A weight map over a layer of 262,144 points whose 65,534 entries (just under the quarter of the points
// at which the map turns to an index by point) are chosen so that a multiplicative hash keeping only the
// product's low bits gives them consecutive home slots, two entries each; beside
// it a map crafted the same way for the top bits of a product with a multiplier known in advance, and, as
// the anchor, the same count of entries spread evenly over the points, in the same program. The ratios
// are the crafted maps' times over the even one's; slots that a file cannot aim at keep both within a few
// times.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "lightwave/LWObjectContext.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kPoints = 262144;
constexpr int32_t kEntries = kPoints / 4 - 2;
constexpr uint32_t kSlots = 1u << 17;  // the slots such a map ends with

// For the home slots 0, 1, 2 ... of the final slot count in turn, the two points whose products with
// 2654435761 have that slot's number as their low bits: each entry then probes past all entries before it.
std::vector<int32_t> CraftedPoints() {
    uint32_t inverse = 1;  // of 2654435761 modulo 2^32, by Newton's steps
    for (int i = 0; i < 5; ++i) inverse *= 2 - 2654435761u * inverse;
    std::vector<int32_t> points;
    for (uint32_t home = 0; home < uint32_t(kEntries) / 2; ++home) {
        const int32_t point = int32_t((home * inverse) & (kSlots - 1));
        points.push_back(point);
        points.push_back(point + int32_t(kSlots));
    }
    return points;
}

// The same for the top bits of the product with a multiplier known in advance (the golden ratio's): two
// points for each of a run of home slots, found by trying every point.
std::vector<int32_t> CraftedForTopBits() {
    std::vector<std::vector<int32_t>> byHome(kSlots);
    for (int32_t point = 0; point < kPoints; ++point)
        byHome[size_t((uint64_t(uint32_t(point)) * 0x9E3779B97F4A7C15ull) >> (64 - 17))].push_back(point);
    std::vector<int32_t> points;
    for (const auto& preimages : byHome)
        for (size_t i = 0; i < preimages.size() && i < 2 && points.size() < size_t(kEntries); ++i) points.push_back(preimages[i]);
    return points;
}

std::vector<int32_t> EvenPoints() {
    std::vector<int32_t> points;
    for (int32_t i = 0; i < kEntries; ++i) points.push_back(int32_t(int64_t(i) * kPoints / kEntries));
    return points;
}

double ReadMap(const std::vector<int32_t>& points) {
    LWObjectContext* ctx = LWObjectContextCreate(0);
    if (!ctx || !ctx->ops.LayerAdd(ctx, "layer")) std::abort();
    const double origin[3] = {0, 0, 0};
    for (int32_t i = 0; i < kPoints; ++i) ctx->ops.PointAdd(ctx, origin);
    const int32_t map = ctx->ops.VMapAdd(ctx, LWId('W', 'G', 'H', 'T'), "weight", 1);
    const float weight = 0.5f;
    const auto t0 = Clock::now();
    for (const int32_t point : points)
        if (ctx->ops.VMapSet(ctx, map, point, &weight) != 0) std::abort();
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    LWObjectContextDestroy(&ctx);
    return seconds;
}

void CraftedWeightMap(benchmark::State& state) {
    const auto lowBits = CraftedPoints(), topBits = CraftedForTopBits(), even = EvenPoints();
    double lowSeconds = 0, topSeconds = 0, evenSeconds = 0;
    for (auto _ : state) {
        lowSeconds += ReadMap(lowBits);
        topSeconds += ReadMap(topBits);
        evenSeconds += ReadMap(even);
    }
    state.counters["low_bits_ms"] = lowSeconds * 1000;
    state.counters["top_bits_ms"] = topSeconds * 1000;
    state.counters["even_ms"] = evenSeconds * 1000;
    state.counters["ratio_low_bits"] = lowSeconds / evenSeconds;
    state.counters["ratio_top_bits"] = topSeconds / evenSeconds;
    std::printf("weight map of %d entries: crafted for low bits %.2f ms, for known top bits %.2f ms, even %.2f ms;"
                " ratios %.2f and %.2f\n",
                kEntries, lowSeconds * 1000, topSeconds * 1000, evenSeconds * 1000, lowSeconds / evenSeconds,
                topSeconds / evenSeconds);
}
BENCHMARK(CraftedWeightMap)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
