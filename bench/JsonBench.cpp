// JSON reading in MB/s over documents shaped like the web service's replies.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <malloc.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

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

// An object of n two-unit keys that all fall in one slot of a table of up to 65536 slots under the plain
// FNV-1a hash of the units (low bits of a product depend only on the low bits of its factors), each key
// then looked up: what a reply built against a fixed hash costs.
std::string CollidingKeys(size_t n, std::vector<ZTString>& keys) {
    const uint32_t prime = 16777619u;
    uint32_t inverse = prime;
    for (int i = 0; i < 5; ++i) inverse *= 2u - prime * inverse;
    const uint32_t wanted = (0x1234u * inverse) & 0xFFFFu;
    std::string s = "{";
    char escaped[64];
    for (uint32_t first = 0x4E00; keys.size() < n; ++first) {
        const uint32_t h = ((2166136261u ^ first) * prime) & 0xFFFFu;
        const uint32_t second = wanted ^ h;
        if (second >= 0xD800 && second <= 0xDFFF) continue;
        std::snprintf(escaped, sizeof escaped, "\"\\u%04x\\u%04x\":%zu", first, second, keys.size());
        s += (keys.empty() ? "" : ",") + std::string(escaped);
        const char16_t units[2] = {char16_t(first), char16_t(second)};
        keys.emplace_back(std::u16string_view(units, 2));
    }
    return s + "}";
}

void BM_CollidingKeys(benchmark::State& state) {
    std::vector<ZTString> keys;
    const std::string doc = CollidingKeys(size_t(state.range(0)), keys);
    auto s = std::make_shared<ZTDataStream>();
    s->Write(doc.data(), int32_t(doc.size()));
    for (auto _ : state) {
        ZTJSONValue v;
        if (!ReadJSON(v, s)) state.SkipWithError("not read");
        const ZTJSONObject object = v.GetObject();
        int64_t sum = 0;
        for (const ZTString& key : keys) sum += object.GetValue(key).GetInteger();
        if (sum != int64_t(keys.size()) * int64_t(keys.size() - 1) / 2) state.SkipWithError("a key was lost");
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_CollidingKeys)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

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
                                   {{"BM_CollidingKeys/16000", "BM_CollidingKeys/4000"},
                                    {"BM_ReadListing/4096/min_warmup_time:0.200", "BM_RapidJsonListing/4096/min_warmup_time:0.200"},
                                    {"BM_ReadListing/1048576/min_warmup_time:0.200",
                                     "BM_RapidJsonListing/1048576/min_warmup_time:0.200"}});
}
