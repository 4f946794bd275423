// The LightWave library's byte-stream cursor and its point and polygon tables, each beside a hand-written
// anchor doing the same work in the same run; the counter "ratio" is the library's time over the anchor's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lightwave/LWByteStream.h"
#include "lightwave/LWObjectContext.h"

namespace {

using Clock = std::chrono::steady_clock;

// Keep this a multiple of four: the loops run kValues / 4 rounds of four values, while the item
// count reports kValues itself.
constexpr int kValues = 1000000;  // a quarter each of U4, F4, VX and S0

// The body: U4, F4, VX (short and long alternately) and S0 of 1 to 7 letters, repeated.
const std::vector<uint8_t>& MixedBody() {
    // Built on the first call and kept. The benchmark makes that call ahead of its timing loop, so
    // building the body is not measured.
    static const std::vector<uint8_t> body = [] {
        std::vector<uint8_t> b(size_t(kValues) * 4);
        LWMemCursor c;
        LWMemInit(&c, b.data(), int32_t(b.size()));
        const char* texts[] = {"a", "bb", "ccc", "dddd", "eeeee", "ffffff", "ggggggg"};
        for (int i = 0; i < kValues / 4; ++i) {
            // The product wraps modulo 2^32, which spreads the values over all four bytes: i = 2
            // gives 1013904226.
            const uint32_t u = uint32_t(i) * 2654435761u;
            const float f = float(i) * 0.5f;
            LWMemWriteU4(&u, 1, &c);
            LWMemWriteF4(&f, 1, &c);
            // Even i gives 65536 or more, which takes the four-byte form. Odd i fits the two-byte
            // form only below 65280 (0xFF00), so the two lengths alternate up to there and later
            // indices are all long.
            LWMemWriteVX(i % 2 ? i : 0x10000 + i, &c);
            LWMemWriteS0(texts[i % 7], &c);
        }
        b.resize(size_t(c.consumed));
        return b;
    }();
    return body;
}

// Adding every decoded value to the returned sum keeps the reads from being optimised away. The
// cast is needed because LWMemInit takes a mutable pointer; only read calls follow it.
uint64_t ReadWithCursor(const std::vector<uint8_t>& body) {
    LWMemCursor c;
    LWMemInit(&c, const_cast<uint8_t*>(body.data()), int32_t(body.size()));
    uint64_t sum = 0;
    char text[256];
    for (int i = 0; i < kValues / 4; ++i) {
        uint32_t u;
        float f;
        int32_t vx;
        LWMemReadU4(&u, 1, &c);
        LWMemReadF4(&f, 1, &c);
        LWMemReadVX(&vx, &c);
        LWMemReadS0(text, sizeof text, &c);
        sum += u + uint32_t(f) + uint32_t(vx) + uint8_t(text[0]);
    }
    return sum;
}

// Decodes the same layout and forms the same sum as ReadWithCursor, so a change to MixedBody's
// order of values must be made in both.
uint64_t ReadByHand(const std::vector<uint8_t>& body) {
    const uint8_t* p = body.data();
    const uint8_t* end = p + body.size();
    uint64_t sum = 0;
    char text[256];
    for (int i = 0; i < kValues / 4 && p < end; ++i) {
        uint32_t u, fu;
        // Copied with memcpy because strings are padded only to even lengths, so a value may start
        // off a four-byte boundary. The stored order is big-endian, hence the swap.
        memcpy(&u, p, 4);
        u = __builtin_bswap32(u);
        memcpy(&fu, p + 4, 4);
        fu = __builtin_bswap32(fu);
        float f;
        memcpy(&f, &fu, 4);
        p += 8;
        uint32_t vx;
        // A first byte of 0xFF marks the long form, with the index in the next three bytes: FF 01
        // 00 00 is 65536. Otherwise two bytes hold it: 01 02 is 258.
        if (p[0] == 0xFF) {
            vx = (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
            p += 4;
        } else {
            vx = (uint32_t(p[0]) << 8) | p[1];
            p += 2;
        }
        const size_t n = strnlen(reinterpret_cast<const char*>(p), size_t(end - p)) + 1;
        memcpy(text, p, n < sizeof text ? n : sizeof text);
        // n counts the terminating zero, and an odd n is followed by a pad byte: "bb" has n = 3
        // and advances 4, "a" has n = 2 and advances 2.
        p += n + (n & 1);
        sum += u + uint32_t(f) + vx + uint8_t(text[0]);
    }
    return sum;
}

void MixedValuesThroughTheCursor(benchmark::State& state) {
    const auto& body = MixedBody();
    double ours = 0, anchor = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        benchmark::DoNotOptimize(ReadWithCursor(body));
        auto t1 = Clock::now();
        benchmark::DoNotOptimize(ReadByHand(body));
        auto t2 = Clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        anchor += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ratio"] = ours / anchor;
    // Counts one pass over the body although each iteration decodes it twice; the reported rate
    // spans both readers, and only the ratio compares them.
    state.SetItemsProcessed(int64_t(state.iterations()) * kValues);
}
BENCHMARK(MixedValuesThroughTheCursor)->Unit(benchmark::kMillisecond);

constexpr int kElements = 1000000;

// Creating and destroying the context fall inside the timed span, as do the allocations and frees
// of PushRecords. Points go in first, since the polygons refer to them by index.
void AddPointsAndPolygons() {
    LWObjectContext* ctx = LWObjectContextCreate(0);
    ctx->ops.LayerAdd(ctx, "");
    ctx->ops.LayerSelectPolygonKind(ctx, LWID_FACE);
    for (int i = 0; i < kElements; ++i) {
        const double p[3] = {double(i), double(i % 7), double(i % 13)};
        ctx->ops.PointAdd(ctx, p);
    }
    for (int i = 0; i < kElements; ++i) {
        // The remainder wraps the last corners round to the first points, so every index stays
        // below kElements: i = 999999 gives 999999, 0, 1, 2.
        const int32_t corners[4] = {i, (i + 1) % kElements, (i + 2) % kElements, (i + 3) % kElements};
        ctx->ops.PolygonAdd(ctx, 4, corners, nullptr);
    }
    benchmark::DoNotOptimize(ctx->ops.PolygonCount(ctx));
    LWObjectContextDestroy(&ctx);
}

// The same records pushed into std::vector: each polygon with its own copy of its point indices.
void PushRecords() {
    std::vector<LWPoint> points;
    std::vector<LWPolygon> polygons;
    for (int i = 0; i < kElements; ++i) {
        LWPoint p{};
        p.edge = -1;
        p.position[0] = double(i), p.position[1] = double(i % 7), p.position[2] = double(i % 13);
        points.push_back(p);
    }
    for (int i = 0; i < kElements; ++i) {
        const int32_t corners[4] = {i, (i + 1) % kElements, (i + 2) % kElements, (i + 3) % kElements};
        LWPolygon polygon{};
        polygon.vertexCount = 4;
        polygon.index = i;
        polygon.edge = -1;
        // One heap block per polygon. Growing the vector copies just the pointer, so each block is
        // freed once, in the loop at the end.
        polygon.points = static_cast<int32_t*>(malloc(sizeof corners));
        memcpy(polygon.points, corners, sizeof corners);
        polygons.push_back(polygon);
    }
    benchmark::DoNotOptimize(polygons.data());
    for (auto& p : polygons) free(p.points);
}

void PointsAndPolygonsAdded(benchmark::State& state) {
    double ours = 0, anchor = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        AddPointsAndPolygons();
        auto t1 = Clock::now();
        PushRecords();
        auto t2 = Clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        anchor += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ratio"] = ours / anchor;
    // Twice kElements, for the points and the polygons of one side.
    state.SetItemsProcessed(int64_t(state.iterations()) * 2 * kElements);
}
BENCHMARK(PointsAndPolygonsAdded)->Unit(benchmark::kMillisecond);

} // namespace
