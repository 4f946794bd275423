// The check of a stored run list: one run grown over all the others, at 16,000, 64,000 and 256,000 runs,
// against the check of the intact list of as many runs (one pass). The ratio staying level across the
// sizes, four times apart, shows the damaged list's check growing as n log n.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/BenchRatioReporter.h"
#include "framework/ui/text/ZTRichString.h"

using namespace Zantor;

namespace {

constexpr int32_t kUnderline = 11;

// runs runs of two units each, apart; with `damaged` the first one's length reaches over all the others.
ZTData RunList(int32_t runs, bool damaged) {
    ZTData list;
    const uint8_t payload[2] = {1, 0};
    for (int32_t i = 0; i < runs; ++i) {
        const int32_t head[4] = {3 * i, damaged && i == 0 ? 3 * runs : 2, 0, 2};
        list.Append(head, 16);
        list.Append(payload, 2);
    }
    return list;
}

void Check(benchmark::State& state, bool damaged) {
    const int32_t runs = int32_t(state.range(0));
    const ZTData list = RunList(runs, damaged);
    for (auto _ : state) benchmark::DoNotOptimize(ZTRichString::CheckRunList(list, kUnderline, 3 * runs));
    state.SetItemsProcessed(state.iterations() * runs);
}

void BM_CheckIntactRunList(benchmark::State& state) { Check(state, false); }
void BM_CheckDamagedRunList(benchmark::State& state) { Check(state, true); }

BENCHMARK(BM_CheckIntactRunList)->Arg(16000)->Arg(64000)->Arg(256000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckDamagedRunList)->Arg(16000)->Arg(64000)->Arg(256000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_CheckDamagedRunList/16000", "BM_CheckIntactRunList/16000"},
                                    {"BM_CheckDamagedRunList/64000", "BM_CheckIntactRunList/64000"},
                                    {"BM_CheckDamagedRunList/256000", "BM_CheckIntactRunList/256000"}});
}
