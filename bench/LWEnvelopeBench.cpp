// Envelope evaluation at increasing times beside a search per time doing the same Hermite step, and the
// parse, size and pack of a surface body of 256 texture blocks beside a memcpy of the body, each in the
// same run; the counter "ratio" is the library's time over the anchor's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "lightwave/LWCurve.h"
#include "lightwave/LWEvalEnvelope.h"
#include "lightwave/LWO2SurfaceChunks.h"
#include "lightwave/LWObjectContext.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kKeys = 10000;
constexpr int kEvaluations = 1000000;

// High byte first, as IFF files store numbers: 0x1234 becomes 12 34.
void PutU2(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
// Sends the float's bit pattern through PutU2 in two halves, the high one first: 1.0f is
// 0x3F800000 and becomes 3F 80 00 00.
void PutF4(std::vector<uint8_t>& b, float f) {
    uint32_t v;
    memcpy(&v, &f, 4);
    PutU2(b, uint16_t(v >> 16));
    PutU2(b, uint16_t(v));
}
// Copies exactly four characters and no terminator, so a shorter id needs its trailing space, as
// "KEY " has.
void PutId(std::vector<uint8_t>& b, const char* id) { b.insert(b.end(), id, id + 4); }

// 10,000 TCB keys one unit apart.
std::vector<uint8_t> TcbBody() {
    std::vector<uint8_t> b;
    for (int i = 0; i < kKeys; ++i) {
        PutId(b, "KEY ");
        PutU2(b, 8);
        PutF4(b, float(i));
        // The values jump about between 0 and 10: key 1 gets 3.7 and key 3 gets 1.0, since 111 %
        // 101 is 10.
        PutF4(b, float((i * 37) % 101) / 10.0f);
        PutId(b, "SPAN");
        // The size counts the four id bytes and the three floats after them, so it changes with
        // the number of parameters.
        PutU2(b, 16);
        PutId(b, "TCB ");
        PutF4(b, 0.1f);
        PutF4(b, -0.2f);
        PutF4(b, 0.3f);
    }
    return b;
}

void EvaluateIncreasingTimes(benchmark::State& state) {
    LWObjectContext* ctx = LWObjectContextCreate(0);
    const std::vector<uint8_t> body = TcbBody();
    ctx->ops.EnvelopeAdd(ctx, 1);
    ctx->ops.EnvelopeSetData(ctx, 0, int32_t(body.size()), body.data());
    LWEvalEnvelope* e = LWEvalEnvelopeCreate(ctx, 0);
    std::vector<float> times(kEvaluations);
    // The times climb from 0 to about 9998.99, just short of the last key at 9999, so no
    // evaluation falls outside the keys; about 100 fall between two neighbours.
    for (int i = 0; i < kEvaluations; ++i) times[size_t(i)] = float(kKeys - 1) * float(i) / float(kEvaluations);
    std::vector<float> keyTimes(kKeys);
    // The keys are indexed as an array here and followed through next below, so they must lie side
    // by side, in the time order the binary search needs.
    for (int i = 0; i < kKeys; ++i) keyTimes[size_t(i)] = e->firstKey[i].time;
    double ours = 0, anchor = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        float sum = 0;
        for (float t : times) sum += LWEvalEnvelopeValue(e, t);
        benchmark::DoNotOptimize(sum);
        auto t1 = Clock::now();
        // The anchor finds each interval by binary search, then takes the same Hermite step.
        float sum2 = 0;
        for (float t : times) {
            // upper_bound finds the first key later than t, and the key before it starts the
            // interval: t = 2.5 gives 3, then i = 2 and a fraction of 0.5.
            size_t i = size_t(std::upper_bound(keyTimes.begin(), keyTimes.end(), t) - keyTimes.begin());
            i = i == 0 ? 0 : i - 1;
            // The last key starts no interval; stepping back to the one before it keeps k1 a real
            // key.
            if (i + 1 >= keyTimes.size()) i = keyTimes.size() - 2;
            const LWEvalKey* k0 = &e->firstKey[i];
            const LWEvalKey* k1 = k0->next;
            float h[4];
            LWHermiteBasis((t - k0->time) / (k1->time - k0->time), h);
            sum2 += h[0] * k0->value + h[1] * k1->value + h[2] * LWOutgoingTangent(k0, k1) + h[3] * LWIncomingTangent(k0, k1);
        }
        benchmark::DoNotOptimize(sum2);
        auto t2 = Clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        anchor += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ratio"] = ours / anchor;
    state.SetItemsProcessed(int64_t(state.iterations()) * kEvaluations);
    LWEvalEnvelopeFree(ctx, &e);
    LWObjectContextDestroy(&ctx);
}
BENCHMARK(EvaluateIncreasingTimes)->Unit(benchmark::kMillisecond);

// A sub-chunk: id, U2 size and the content.
void PutSub(std::vector<uint8_t>& b, const char* id, const std::vector<uint8_t>& content) {
    PutId(b, id);
    // The field holds at most 65535 and no pad byte follows the content, so callers must pass
    // contents of even length; a whole block here is 162 bytes.
    PutU2(b, uint16_t(content.size()));
    b.insert(b.end(), content.begin(), content.end());
}

// A surface with its values and 256 image blocks, each with header, texture map and parameters.
std::vector<uint8_t> SurfaceBody() {
    std::vector<uint8_t> b, v;
    // Three floats and an envelope index; in LWO2 index 0 means that no envelope drives the value.
    auto vec = [](float x, float y, float z) {
        std::vector<uint8_t> c;
        PutF4(c, x);
        PutF4(c, y);
        PutF4(c, z);
        PutU2(c, 0);
        return c;
    };
    auto value = [](float x) {
        std::vector<uint8_t> c;
        PutF4(c, x);
        PutU2(c, 0);
        return c;
    };
    PutSub(b, "COLR", vec(0.8f, 0.5f, 0.2f));
    PutSub(b, "DIFF", value(1));
    PutSub(b, "SPEC", value(0.3f));
    PutSub(b, "GLOS", value(0.4f));
    for (int i = 0; i < 256; ++i) {
        std::vector<uint8_t> header = {0x80, 0}, map, block, word;
        std::vector<uint8_t> chan;
        PutId(chan, i % 2 ? "COLR" : "DIFF");
        PutSub(header, "CHAN", chan);
        std::vector<uint8_t> opacity;
        PutU2(opacity, 0);
        PutF4(opacity, 1);
        PutU2(opacity, 0);
        PutSub(header, "OPAC", opacity);
        PutSub(map, "CNTR", vec(0, 0, 0));
        PutSub(map, "SIZE", vec(1, 1, 1));
        PutSub(map, "ROTA", vec(0, 0, 0));
        PutSub(block, "IMAP", header);
        PutSub(block, "TMAP", map);
        PutU2(word, 5);
        PutSub(block, "PROJ", word);
        std::vector<uint8_t> image;
        // Numbers 1 to 256 make each block different, so a dropped or swapped block shows in the
        // comparison after the timing.
        PutU2(image, uint16_t(i + 1));
        PutSub(block, "IMAG", image);
        // The name "uv", its terminator and a pad byte to reach an even length.
        std::vector<uint8_t> vmap = {'u', 'v', 0, 0};
        PutSub(block, "VMAP", vmap);
        std::vector<uint8_t> ftps;
        for (int k = 0; k < 8; ++k) PutF4(ftps, float(k));
        PutSub(block, "FTPS", ftps);
        PutSub(b, "BLOK", block);
    }
    return b;
}

void SurfaceParseSizePack(benchmark::State& state) {
    const std::vector<uint8_t> body = SurfaceBody();
    std::vector<uint8_t> packed(body.size()), copy(body.size());
    double ours = 0, anchor = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        LWO2SurfaceChunks s;
        LWO2SurfParse(nullptr, int32_t(body.size()), body.data(), &s);
        // The buffer already has the body's size, so this allocates nothing as long as the
        // computed size is the same.
        packed.resize(size_t(LWO2SurfSize(nullptr, &s)));
        LWO2SurfPack(nullptr, packed.data(), &s);
        LWO2SurfFree(nullptr, &s);
        benchmark::DoNotOptimize(packed.data());
        auto t1 = Clock::now();
        memcpy(copy.data(), body.data(), body.size());
        benchmark::DoNotOptimize(copy.data());
        // Makes the compiler assume the copied bytes are read, so that it cannot drop the memcpy.
        benchmark::ClobberMemory();
        auto t2 = Clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        anchor += std::chrono::duration<double>(t2 - t1).count();
    }
    // Compares the last iteration's bytes, so the order of the sub-chunks has to survive as well
    // as their values.
    if (packed != body) state.SkipWithError("the packed body differs from the one parsed");
    state.counters["ratio"] = ours / anchor;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(body.size()));
}
BENCHMARK(SurfaceParseSizePack)->Unit(benchmark::kMicrosecond);

} // namespace
