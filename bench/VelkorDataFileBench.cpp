// The 3D data file: saving (Add, WriteTable, deflate, CRC) and loading (inflate, read, GetObject of every
// row) 1M "location", 300k "name" and 50k "camera_preset" rows, against compress2 at the same level and
// uncompress of the same table bytes (a later load into a warm buffer, a first load into a fresh one); and
// a by-label read of a location table against the positional one.
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <memory>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "velkor/file/VKUHugePages.h"
#include "velkor/serialize/VKSerializeTypes.h"

using namespace Velkor;
using namespace Velkor::serialize;

namespace {

constexpr int kLocations = 1000000, kNames = 300000, kCameras = 50000;

const VKDName& Kind() {
    static const VKDName kind(Zantor::ZTString("bench_kind"));
    return kind;
}

struct Data {
    std::vector<VKDLocation> locations;
    std::vector<VKDName> names;
    std::vector<VKDPresetCamera> cameras;
};

const Data& Objects() {
    static const Data data = [] {
        Data d;
        for (int i = 0; i < kLocations; ++i)
            d.locations.emplace_back(V3d(i * 0.5, -i, 3), Quatd(1, i * 1e-6, 0.25, -0.5));
        for (int i = 0; i < kNames; ++i) d.names.emplace_back(Zantor::ZTString(("node_" + std::to_string(i)).c_str()));
        for (int i = 0; i < kCameras; ++i) {
            VKDPresetCamera c;
            c.SetTwist(i * 0.001);
            c.SetTargetDistance(i);
            d.cameras.push_back(c);
        }
        return d;
    }();
    return data;
}

std::shared_ptr<VKCExporterManager> Filled() {
    auto manager = CreateExporterManager();
    auto names = GetOrCreateNameExporter(manager);
    auto locations = GetOrCreateLocationExporter(manager);
    auto cameras = GetOrCreateCameraPresetExporter(manager);
    for (const auto& n : Objects().names) names->Add(n);
    for (const auto& l : Objects().locations) locations->Add(l);
    for (const auto& c : Objects().cameras) cameras->Add(c);
    return manager;
}

std::vector<uint8_t> SavedFile() {
    VKCBinaryExportStream out;
    Filled()->Export(out, Kind());
    return out.TakeBytes();
}

// The uncompressed tables, as the anchors deflate and inflate them.
std::vector<uint8_t> TableBytes() {
    auto manager = Filled();
    auto stream = std::make_shared<VKCBinaryExportStream>();
    for (const auto& e : manager->GetExporters()) e->WriteTable(stream);
    return stream->TakeBytes();
}

void BM_Save(benchmark::State& state) {
    Objects();
    for (auto _ : state) {
        VKCBinaryExportStream out;
        Filled()->Export(out, Kind());
        benchmark::DoNotOptimize(out.GetBytes().data());
    }
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Compress2SameBytes(benchmark::State& state) {
    const auto raw = TableBytes();
    std::vector<uint8_t> out(compressBound(uLong(raw.size())));
    for (auto _ : state) {
        uLongf n = uLongf(out.size());
        benchmark::DoNotOptimize(compress2(out.data(), &n, raw.data(), uLong(raw.size()), Z_DEFAULT_COMPRESSION));
    }
}
BENCHMARK(BM_Compress2SameBytes)->Unit(benchmark::kMillisecond)->Iterations(3);

// Import, then GetObject of every row.
void LoadAll(const std::vector<uint8_t>& file) {
    auto manager = CreateImporterManager(Kind());
    auto names = GetOrCreateNameImporter(manager);
    auto locations = GetOrCreateLocationImporter(manager);
    auto cameras = GetOrCreateCameraPresetImporter(manager);
    VKCBinaryImportStream in(file.data(), file.size());
    manager->Import(in);
    VKDName n;
    VKDLocation l;
    VKDPresetCamera c;
    for (int i = 0; i < kNames; ++i) names->GetObject(i, n);
    for (int i = 0; i < kLocations; ++i) locations->GetObject(i, l);
    for (int i = 0; i < kCameras; ++i) cameras->GetObject(i, c);
    benchmark::DoNotOptimize(l);
}

// A load after an earlier one, which left its row storage for it, as the warm anchor writes into a
// buffer made before timing.
void BM_Load(benchmark::State& state) {
    const auto file = SavedFile();
    LoadAll(file);
    for (auto _ : state) LoadAll(file);
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Iterations(3);

// The first load of a process: its rows in fresh memory, as the fresh-buffer anchor's.
void BM_LoadFirst(benchmark::State& state) {
    const auto file = SavedFile();
    for (auto _ : state) {
        state.PauseTiming();
        DropKeptRowBlocks();
        state.ResumeTiming();
        LoadAll(file);
    }
}
BENCHMARK(BM_LoadFirst)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UncompressSameBytes(benchmark::State& state) {
    const auto raw = TableBytes();
    std::vector<uint8_t> packed(compressBound(uLong(raw.size())));
    uLongf n = uLongf(packed.size());
    compress2(packed.data(), &n, raw.data(), uLong(raw.size()), Z_DEFAULT_COMPRESSION);
    std::vector<uint8_t> out(raw.size());
    for (auto _ : state) {
        uLongf m = uLongf(out.size());
        benchmark::DoNotOptimize(uncompress(out.data(), &m, packed.data(), n));
    }
}
BENCHMARK(BM_UncompressSameBytes)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same, into a buffer allocated for each load as a loader must: the first touch of fresh memory is
// part of what any load pays.
void BM_UncompressFreshBuffer(benchmark::State& state) {
    const auto raw = TableBytes();
    std::vector<uint8_t> packed(compressBound(uLong(raw.size())));
    uLongf n = uLongf(packed.size());
    compress2(packed.data(), &n, raw.data(), uLong(raw.size()), Z_DEFAULT_COMPRESSION);
    for (auto _ : state) {
        std::unique_ptr<uint8_t[]> out(new uint8_t[raw.size()]);
        uLongf m = uLongf(raw.size());
        benchmark::DoNotOptimize(uncompress(out.get(), &m, packed.data(), n));
    }
}
BENCHMARK(BM_UncompressFreshBuffer)->Unit(benchmark::kMillisecond)->Iterations(3);

// The location table alone, stored under version `version`.
std::vector<uint8_t> LocationTable(int32_t version) {
    VKCExporterT<VKDLocation> locations;
    for (const auto& l : Objects().locations) locations.Add(l);
    VKCBinaryExportStream out;
    auto schema = locations.BuildSchema();
    schema.version = version;
    schema.Write(out);
    locations.WriteRows(out);
    return out.TakeBytes();
}

void ReadLocationTable(benchmark::State& state, int32_t version) {
    const auto table = LocationTable(version);
    for (auto _ : state) {
        auto manager = CreateImporterManager(Kind());
        auto importer = GetOrCreateLocationImporter(manager);
        auto stream = std::make_shared<VKCBinaryImportStream>(table.data(), table.size());
        VKDChunkSchema schema;
        schema.Read(*stream);
        importer->ReadTable(stream, schema);
    }
}

void BM_ReadByLabel(benchmark::State& state) { ReadLocationTable(state, 2); }
BENCHMARK(BM_ReadByLabel)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ReadPositional(benchmark::State& state) { ReadLocationTable(state, 1); }
BENCHMARK(BM_ReadPositional)->Unit(benchmark::kMillisecond)->Iterations(5);

// One name's text map of 80,000 slots stored in descending order, against the same slots ascending.
std::vector<uint8_t> TextMapBytes(bool descending) {
    constexpr uint32_t kSlots = 80000;
    VKCBinaryExportStream out;
    out.WriteUInt32(kSlots);
    for (uint32_t i = 0; i < kSlots; ++i) {
        out.WriteUInt32(descending ? kSlots - i : i);
        out.WriteString(Zantor::ZTString("t"));
    }
    return out.TakeBytes();
}

void ReadTextMapOf(benchmark::State& state, bool descending) {
    const std::vector<uint8_t> bytes = TextMapBytes(descending);
    for (auto _ : state) {
        VKCBinaryImportStream in(bytes.data(), bytes.size());
        VKDTextMap texts;
        ReadTextMap(in, texts);
        benchmark::DoNotOptimize(texts.data());
    }
}

void BM_TextMapDescending(benchmark::State& state) { ReadTextMapOf(state, true); }
BENCHMARK(BM_TextMapDescending)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TextMapAscending(benchmark::State& state) { ReadTextMapOf(state, false); }
BENCHMARK(BM_TextMapAscending)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_Save/iterations:3", "BM_Compress2SameBytes/iterations:3"},
                                    {"BM_Load/iterations:3", "BM_UncompressSameBytes/iterations:3"},
                                    {"BM_LoadFirst/iterations:3", "BM_UncompressFreshBuffer/iterations:3"},
                                    {"BM_ReadByLabel/iterations:5", "BM_ReadPositional/iterations:5"},
                                    {"BM_TextMapDescending/iterations:5", "BM_TextMapAscending/iterations:5"}});
}
