// Sending an event through ZTEventSender beside a bare signal call with the same handlers.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTEventSignal.h"

namespace {

using Zantor::ZTEvent;
using Zantor::ZTEventSender;
using Zantor::ZTEventSignal;

constexpr uint32_t kKind = 0x10000001;

// Returns 0, so that every handler of the signal runs and the sender also offers the general signal.
uint32_t Handler(ZTEvent& event) {
    benchmark::DoNotOptimize(&event);
    return 0;
}

void BM_SenderSendKind(benchmark::State& state) {
    ZTEventSender sender;
    for (int64_t i = 0; i < state.range(0); ++i) sender.ConnectKind(&Handler, kKind);
    ZTEvent event(kKind);
    for (auto _ : state) benchmark::DoNotOptimize(sender.Send(event));
}
BENCHMARK(BM_SenderSendKind)->Arg(1)->Arg(10);

void BM_SenderSendGeneral(benchmark::State& state) {
    ZTEventSender sender;
    for (int64_t i = 0; i < state.range(0); ++i) sender.Connect(&Handler);
    ZTEvent event(kKind);
    for (auto _ : state) benchmark::DoNotOptimize(sender.Send(event));
}
BENCHMARK(BM_SenderSendGeneral)->Arg(1)->Arg(10);

void BM_SenderSendNoHandlers(benchmark::State& state) {
    ZTEventSender sender;
    ZTEvent event(kKind);
    for (auto _ : state) benchmark::DoNotOptimize(sender.Send(event));
}
BENCHMARK(BM_SenderSendNoHandlers);

// The floor: one boost::signals2 call with the same combiner.
void BM_BareSignal(benchmark::State& state) {
    ZTEventSignal signal;
    for (int64_t i = 0; i < state.range(0); ++i) signal.connect(&Handler);
    ZTEvent event(kKind);
    for (auto _ : state) benchmark::DoNotOptimize(signal(event));
}
BENCHMARK(BM_BareSignal)->Arg(1)->Arg(10);

} // namespace
