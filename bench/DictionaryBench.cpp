// Writing and reading the dictionary stream form; reading is set beside writing the same bytes.
#include "BenchRatioReporter.h"

#include <malloc.h>

#include <memory>
#include <string>

#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTDictionary.h"
#include "framework/foundation/ZTExportStream.h"
#include "framework/foundation/ZTImportStream.h"

using namespace Zantor;

namespace {

ZTString Text(const std::string& s) { return ZTString(s.c_str()); }

// A preference-like record: scalars, strings, a string list and nested rectangles.
ZTDictionary Record(int entries) {
    ZTDictionary d;
    d.SetTypeName(Text("preference"));
    for (int i = 0; i < entries; ++i) {
        const std::string k = "key" + std::to_string(i);
        switch (i % 5) {
        case 0: d.SetInt64(Text(k), int64_t(i) * 1000003); break;
        case 1: d.SetString(Text(k), Text("value of entry " + std::to_string(i))); break;
        case 2: d.SetBool(Text(k), i & 1); break;
        case 3: SetRectValue(d, Text(k), SRect{i, i + 1, i + 100, i + 200}); break;
        default: {
            ZTDictionaryValueArray a;
            for (int j = 0; j < 4; ++j) a.AppendString(Text("item " + std::to_string(j)));
            d.SetArray(Text(k), a);
        }
        }
    }
    return d;
}

void BM_WriteDictionary(benchmark::State& state) {
    const ZTDictionary d = Record(int(state.range(0)));
    int64_t bytes = 0;
    for (auto _ : state) {
        auto s = std::make_shared<ZTDataStream>();
        {
            ZTExportStream w(s);
            d.Write(w);
        }
        bytes = s->GetSize();
        benchmark::DoNotOptimize(s->GetBytes());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_WriteDictionary)->Arg(20)->Arg(2000);

void BM_ReadDictionary(benchmark::State& state) {
    auto s = std::make_shared<ZTDataStream>();
    {
        ZTExportStream w(s);
        Record(int(state.range(0))).Write(w);
    }
    for (auto _ : state) {
        ZTImportStream r(s);
        ZTDictionary d;
        d.Read(r);
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(state.iterations() * s->GetSize());
}
BENCHMARK(BM_ReadDictionary)->Arg(20)->Arg(2000);

} // namespace

int main(int argc, char** argv) {
    // Freed memory stays in the heap for the next iteration on both sides: otherwise the allocator's
    // moving thresholds hand the growing stream's pages back and forth to the system and the runs time
    // page faults.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_ReadDictionary/20", "BM_WriteDictionary/20"},
                                    {"BM_ReadDictionary/2000", "BM_WriteDictionary/2000"}});
}
