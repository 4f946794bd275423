// Envelope evaluation at increasing times beside a search per time doing the same Hermite step, in the
// same run; the counter "ratio" is the envelope's time over the anchor's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "lightwave/LWCurve.h"
#include "lightwave/LWEvalEnvelope.h"
#include "lightwave/LWObjectContext.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kKeys = 10000;
constexpr int kEvaluations = 1000000;

void PutU2(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
void PutF4(std::vector<uint8_t>& b, float f) {
    uint32_t v;
    memcpy(&v, &f, 4);
    PutU2(b, uint16_t(v >> 16));
    PutU2(b, uint16_t(v));
}
void PutId(std::vector<uint8_t>& b, const char* id) { b.insert(b.end(), id, id + 4); }

// 10,000 TCB keys one unit apart.
std::vector<uint8_t> TcbBody() {
    std::vector<uint8_t> b;
    for (int i = 0; i < kKeys; ++i) {
        PutId(b, "KEY ");
        PutU2(b, 8);
        PutF4(b, float(i));
        PutF4(b, float((i * 37) % 101) / 10.0f);
        PutId(b, "SPAN");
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
    for (int i = 0; i < kEvaluations; ++i) times[size_t(i)] = float(kKeys - 1) * float(i) / float(kEvaluations);
    std::vector<float> keyTimes(kKeys);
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
            size_t i = size_t(std::upper_bound(keyTimes.begin(), keyTimes.end(), t) - keyTimes.begin());
            i = i == 0 ? 0 : i - 1;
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

} // namespace
