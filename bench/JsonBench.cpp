// JSON reading in MB/s over documents shaped like the web service's replies.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <malloc.h>

#include <memory>
#include <random>
#include <string>

#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTJSONValue.h"
#include "bench/BenchRatioReporter.h"

using namespace Zantor;

namespace {

// A listing reply: an object with an array of records of strings, numbers and flags.
std::string Listing(size_t bytes) {
    std::mt19937 rng(1);
    std::string s = "{\"errno\":0,\"total\":12345,\"items\":[";
    for (int i = 0; s.size() < bytes; ++i) {
        if (i) s += ",\n  ";
        s += "{\"id\":" + std::to_string(rng() % 100000000) + ",\"name\":\"Material \\u00e9 " + std::to_string(i) +
             "\",\"title\":\"\xE7\xB4\xA0\xE6\x9D\x90 " + std::to_string(rng()) + "\",\"size\":" +
             std::to_string(rng() % 1000000) + "." + std::to_string(rng() % 100) +
             ",\"public\":" + (rng() % 2 ? "true" : "false") + ",\"tags\":[\"a\",\"b\",\"c\"],\"note\":null}";
    }
    return s + "]}";
}

// Long strings with escapes.
std::string Texts(size_t bytes) {
    std::string s = "[";
    while (s.size() < bytes) {
        if (s.size() > 1) s += ",";
        s += "\"Lorem ipsum dolor sit amet, \\\"consectetur\\\" adipiscing elit\\n\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E "
             "text with a tab\\t and a slash \\/ to keep the reader busy\"";
    }
    return s + "]";
}

void Run(benchmark::State& state, const std::string& doc) {
    auto s = std::make_shared<ZTDataStream>();
    s->Write(doc.data(), int32_t(doc.size()));
    for (auto _ : state) {
        ZTJSONValue v;
        if (!ReadJSON(v, s)) state.SkipWithError("not read");
        benchmark::DoNotOptimize(v.GetType());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(doc.size()));
}

// The anchor: RapidJSON parsing the same bytes into its document.
void RunRapidJson(benchmark::State& state, const std::string& doc) {
    for (auto _ : state) {
        rapidjson::Document d;
        d.Parse(doc.data(), doc.size());
        if (d.HasParseError()) state.SkipWithError("not parsed");
        benchmark::DoNotOptimize(d.GetType());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(doc.size()));
}

void BM_ReadListing(benchmark::State& state) { Run(state, Listing(size_t(state.range(0)))); }
// A warm-up run first, so that the first touch of fresh heap pages is not timed for either side.
BENCHMARK(BM_ReadListing)->Arg(4 << 10)->Arg(1 << 20)->MinWarmUpTime(0.2);

void BM_RapidJsonListing(benchmark::State& state) { RunRapidJson(state, Listing(size_t(state.range(0)))); }
BENCHMARK(BM_RapidJsonListing)->Arg(4 << 10)->Arg(1 << 20)->MinWarmUpTime(0.2);

void BM_ReadTexts(benchmark::State& state) { Run(state, Texts(size_t(state.range(0)))); }
BENCHMARK(BM_ReadTexts)->Arg(1 << 20);

} // namespace

int main(int argc, char** argv) {
    // Freed trees stay in the heap for the next iteration on both sides: otherwise the allocator's
    // moving thresholds hand pages back and forth to the system and the runs time page faults.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_ReadListing/4096/min_warmup_time:0.200", "BM_RapidJsonListing/4096/min_warmup_time:0.200"},
                                    {"BM_ReadListing/1048576/min_warmup_time:0.200",
                                     "BM_RapidJsonListing/1048576/min_warmup_time:0.200"}});
}
