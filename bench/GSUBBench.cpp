// The vertical-form lookup of one glyph through a glyph substitution table that names one lookup of n
// subtables n times (about 4n bytes), at n and 4n.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "framework/graphics/tests/GSUBTestTables.h"
#include "framework/graphics/text/ZTGSUB.h"

using namespace Zantor;

namespace {

void BM_RepeatedLookups(benchmark::State& state) {
    const auto n = uint32_t(state.range(0));
    const std::vector<uint8_t> bytes = gsubtest::RepeatedLookupTable(n, n);
    SGSUBTable* table = ReadGSUB(bytes.data(), uint32_t(bytes.size()));
    for (auto _ : state) benchmark::DoNotOptimize(SubstituteGlyph(table, 0x76657274u, 7));
    ReleaseGSUB(table);
}
BENCHMARK(BM_RepeatedLookups)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv, {{"BM_RepeatedLookups/16000", "BM_RepeatedLookups/4000"}});
}
