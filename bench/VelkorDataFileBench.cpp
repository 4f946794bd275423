// The 3D data file: saving (Add, WriteTable, deflate, CRC) and loading (inflate, read, GetObject of every
// row) 1M "location", 300k "name" and 50k "camera_preset" rows, against compress2 at the same level and
// uncompress of the same table bytes (a later load into a warm buffer, a first load into a fresh one); and
// a location table read by label set against reading it by position. A 3D item of 100k vertices, 200k
// faces, 60 skins, 20 shapes and four 1024 x 1024 images saved and loaded against compress2 and
// uncompress of the same body bytes; and pair trees of 10^4 and 10^5 pairs built from their lists (per
// iteration 10^5 pairs both: ten trees, one tree). The information files of 1,000 angles (20 hidden nodes
// each) loaded into items as a catalog list reads them, against uncompress of their 1,000 bodies. A whole
// stage of 200 nodes with ten each of angles, forms (a mesh of 1,000 vertices each), layouts, movables and
// situations loaded from its file, against uncompress of the same body. A catalog bank of 30 characters
// (each with 10 body, 5 face and 5 hair parts, 10 accessories, 50 poses of 60 bones and 20 motions of
// about 100 KB), 20 3D objects and 20 stages saved and loaded, against compress2 and uncompress of the
// same body.
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "framework/document/animation/ZTActionMixer.h"
#include "framework/document/animation/ZTAnimationBase.h"
#include "framework/document/animation/ZTMotionClip.h"
#include "framework/document/animation/ZTMotionData.h"
#include "framework/document/animation/ZTNamedValue.h"
#include "framework/raster/ZTSwapCompressedMemoryAllocator.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "velkor/core/VKCTexture.h"
#include "velkor/serialize/VKSerializeBoneGroupPair.h"
#include "win32compat/kernel/DataRoot.h"
#include "velkor/file/VKUHugePages.h"
#include "velkor/serialize/VKSerializeTypes.h"
#include "velkor/motion/N3DMotionData.h"
#include "velkor/serialize/VKCCatalog3DObject.h"
#include "velkor/serialize/VKCCatalogAlignment.h"
#include "velkor/serialize/VKCCatalogAngle.h"
#include "velkor/serialize/VKCCatalogBank.h"
#include "velkor/serialize/VKCCatalogCharacter.h"
#include "velkor/serialize/VKCCatalogCharacterPart.h"
#include "velkor/serialize/VKCCatalogMotion.h"
#include "velkor/serialize/VKCCatalogPose.h"
#include "velkor/serialize/VKCCatalogForm.h"
#include "velkor/serialize/VKCCatalogLayout.h"
#include "velkor/serialize/VKCCatalogMovable.h"
#include "velkor/serialize/VKCCatalogSituation.h"
#include "velkor/serialize/VKCCatalogStage.h"

using namespace Velkor;
using namespace Velkor::serialize;

namespace {

// Times saving and loading of the binary data format at several scales, from flat tables to a
// whole catalog bank, with zlib on the same uncompressed bytes as the usual yardstick. A
// ManagerMaker supplies a filled exporter manager: Saved and SaveEach turn it into complete files,
// while TableBytesOf takes its bare tables for Compress2Each and UncompressEach. Large inputs sit
// in function-local statics and are built on first use, so a benchmark touches them before its
// timed loop starts. The fixed iteration counts become part of the benchmark names that main pairs
// up.
constexpr int kLocations = 1000000, kNames = 300000, kCameras = 50000;

// One name used both when exporting the row tables and the 3D item and when creating their
// importer managers, so the two sides agree.
const VKDName& Kind() {
    static const VKDName kind(Zantor::ZTString("bench_kind"));
    return kind;
}

struct Data {
    std::vector<VKDLocation> locations;
    std::vector<VKDName> names;
    std::vector<VKDPresetCamera> cameras;
};

// Built once and shared. The values vary by row: location 2 has the translation (1.0, -2, 3) and
// the quaternion (1, 0.000002, 0.25, -0.5).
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

// Copies the rows into a new manager on each call. SaveEach calls it inside its timed loop, so
// adding 1,350,000 rows is part of the measured save.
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

// A filled exporter manager: the table rows or the one item.
using ManagerMaker = std::shared_ptr<VKCExporterManager> (*)();

std::vector<uint8_t> Saved(ManagerMaker make) {
    VKCBinaryExportStream out;
    // The manager is a temporary that lives until the end of this statement, so it is gone before
    // the bytes are handed out.
    make()->Export(out, Kind());
    return out.TakeBytes();
}

// The uncompressed tables, as the anchors deflate and inflate them.
std::vector<uint8_t> TableBytesOf(ManagerMaker make) {
    auto manager = make();
    auto stream = std::make_shared<VKCBinaryExportStream>();
    // Tables are written one after another in the manager's own exporter order, with neither the
    // file's framing nor its compression. WriteTable takes the stream as a shared pointer, hence
    // the make_shared above.
    for (const auto& e : manager->GetExporters()) e->WriteTable(stream);
    return stream->TakeBytes();
}

// A round covers making and filling the manager, writing, compressing and freeing it all. Data
// behind the maker has to be built beforehand, or the first round pays for it.
void SaveEach(benchmark::State& state, ManagerMaker make) {
    for (auto _ : state) {
        VKCBinaryExportStream out;
        make()->Export(out, Kind());
        benchmark::DoNotOptimize(out.GetBytes().data());
    }
}

void Compress2Each(benchmark::State& state, const std::vector<uint8_t>& raw) {
    // compressBound gives the worst-case size, so compress2 cannot run out of room however poorly
    // the bytes deflate.
    std::vector<uint8_t> out(compressBound(uLong(raw.size())));
    for (auto _ : state) {
        // compress2 reads the buffer's capacity from n and overwrites it with the compressed
        // length, so n is set afresh in each round.
        uLongf n = uLongf(out.size());
        benchmark::DoNotOptimize(compress2(out.data(), &n, raw.data(), uLong(raw.size()), Z_DEFAULT_COMPRESSION));
    }
}

// The bytes deflated once before timing, inflated into a buffer made before timing.
void UncompressEach(benchmark::State& state, const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> packed(compressBound(uLong(raw.size())));
    // After the call n is the real compressed length, and that, not the size of packed, is what
    // uncompress is given below.
    uLongf n = uLongf(packed.size());
    compress2(packed.data(), &n, raw.data(), uLong(raw.size()), Z_DEFAULT_COMPRESSION);
    std::vector<uint8_t> out(raw.size());
    for (auto _ : state) {
        // Reset in each round for the same reason: uncompress replaces the capacity with the
        // number of bytes it produced.
        uLongf m = uLongf(out.size());
        benchmark::DoNotOptimize(uncompress(out.data(), &m, packed.data(), n));
    }
}

std::vector<uint8_t> SavedFile() { return Saved(Filled); }
std::vector<uint8_t> TableBytes() { return TableBytesOf(Filled); }

void BM_Save(benchmark::State& state) {
    // Builds the static rows now, so that the first timed round does not include generating them.
    Objects();
    SaveEach(state, Filled);
}
// Fixing the count appends "/iterations:3" to the reported name. Changing it here means changing
// the string in main as well.
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->Iterations(3);

// The argument is evaluated before the call, so building the tables falls outside the timed loop.
void BM_Compress2SameBytes(benchmark::State& state) { Compress2Each(state, TableBytes()); }
BENCHMARK(BM_Compress2SameBytes)->Unit(benchmark::kMillisecond)->Iterations(3);

// Import, then GetObject of every row.
void LoadAll(const std::vector<uint8_t>& file) {
    auto manager = CreateImporterManager(Kind());
    // The importers are obtained before Import runs, so the manager already has one for each of
    // the three tables when it meets them.
    auto names = GetOrCreateNameImporter(manager);
    auto locations = GetOrCreateLocationImporter(manager);
    auto cameras = GetOrCreateCameraPresetImporter(manager);
    VKCBinaryImportStream in(file.data(), file.size());
    manager->Import(in);
    // One value of each type is reused for all its rows, so the loops measure filling an object
    // and not constructing a new one per row.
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
    // An untimed load that leaves its row storage behind; without it the first of the three rounds
    // would run cold and skew the mean.
    LoadAll(file);
    for (auto _ : state) LoadAll(file);
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Iterations(3);

// The first load of a process: its rows in fresh memory, as the fresh-buffer anchor's.
void BM_LoadFirst(benchmark::State& state) {
    const auto file = SavedFile();
    for (auto _ : state) {
        state.PauseTiming();
        // Needed in each round, not just once, because the load of the previous round has left its
        // blocks behind again. The pause keeps the release out of the measured time.
        DropKeptRowBlocks();
        state.ResumeTiming();
        LoadAll(file);
    }
}
BENCHMARK(BM_LoadFirst)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UncompressSameBytes(benchmark::State& state) { UncompressEach(state, TableBytes()); }
BENCHMARK(BM_UncompressSameBytes)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same, into a buffer allocated for each load as a loader must: the first touch of fresh memory is
// part of what any load pays.
void BM_UncompressFreshBuffer(benchmark::State& state) {
    const auto raw = TableBytes();
    std::vector<uint8_t> packed(compressBound(uLong(raw.size())));
    uLongf n = uLongf(packed.size());
    compress2(packed.data(), &n, raw.data(), uLong(raw.size()), Z_DEFAULT_COMPRESSION);
    for (auto _ : state) {
        // new uint8_t[] leaves the memory uninitialised, so uncompress is the first to touch it. A
        // std::vector would zero the buffer first and add a second pass over it.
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
    // Only the version in the schema is replaced. WriteRows is not told of it, so both tables hold
    // the same rows and differ in how a reader will treat them.
    schema.version = version;
    schema.Write(out);
    // Rows follow the schema directly, which is the order ReadLocationTable consumes them in.
    locations.WriteRows(out);
    return out.TakeBytes();
}

// Times parsing alone, as the table is not compressed. The manager, importer and stream are made
// anew in each round, so the reading starts from an empty importer and the first byte.
void ReadLocationTable(benchmark::State& state, int32_t version) {
    const auto table = LocationTable(version);
    for (auto _ : state) {
        auto manager = CreateImporterManager(Kind());
        auto importer = GetOrCreateLocationImporter(manager);
        auto stream = std::make_shared<VKCBinaryImportStream>(table.data(), table.size());
        VKDChunkSchema schema;
        // Reading the schema also moves the stream to the first row, where ReadTable has to start.
        schema.Read(*stream);
        importer->ReadTable(stream, schema);
    }
}

// Version 2 takes the path that matches columns by label, version 1 the positional one; the ratio
// of the two is the price of the matching.
void BM_ReadByLabel(benchmark::State& state) { ReadLocationTable(state, 2); }
BENCHMARK(BM_ReadByLabel)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ReadPositional(benchmark::State& state) { ReadLocationTable(state, 1); }
BENCHMARK(BM_ReadPositional)->Unit(benchmark::kMillisecond)->Iterations(5);

// One name's text map of 80,000 slots stored in descending order, against the same slots ascending.
std::vector<uint8_t> TextMapBytes(bool descending) {
    constexpr uint32_t kSlots = 80000;
    VKCBinaryExportStream out;
    // The count comes first, then that many pairs of slot number and string.
    out.WriteUInt32(kSlots);
    for (uint32_t i = 0; i < kSlots; ++i) {
        // Descending writes 80000 down to 1 and ascending 0 up to 79999, so both maps have 80,000
        // distinct slots. Descending input is the hard case for a sorted contiguous map, where
        // inserting one entry at a time would shift all the earlier ones.
        out.WriteUInt32(descending ? kSlots - i : i);
        out.WriteString(Zantor::ZTString("t"));
    }
    return out.TakeBytes();
}

void ReadTextMapOf(benchmark::State& state, bool descending) {
    const std::vector<uint8_t> bytes = TextMapBytes(descending);
    for (auto _ : state) {
        VKCBinaryImportStream in(bytes.data(), bytes.size());
        // A new map in each round, so the slots are inserted into an empty one and not written
        // over existing entries.
        VKDTextMap texts;
        ReadTextMap(in, texts);
        benchmark::DoNotOptimize(texts.data());
    }
}

void BM_TextMapDescending(benchmark::State& state) { ReadTextMapOf(state, true); }
BENCHMARK(BM_TextMapDescending)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TextMapAscending(benchmark::State& state) { ReadTextMapOf(state, false); }
BENCHMARK(BM_TextMapAscending)->Unit(benchmark::kMillisecond)->Iterations(5);

// ---- The 3D item ----

// Removes the run's data root, where the images' swap memory lives, at exit.
struct DataRoot {
    std::string path;
    ~DataRoot() {
        // Swap memory is shut down before its folder is deleted, so nothing is still using the
        // files when they go.
        Zantor::TerminateSwapMemory();
        // The error_code overload keeps remove_all from throwing on a file system error, which
        // inside a destructor would end the program. An empty path means that no folder was made,
        // and nothing is removed.
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
};

bool SetUpSwapOnce() {
    // Declared before the flag below, because the initialiser of that flag stores the path in it.
    static DataRoot dataRoot;
    // Runs once, and a failure is remembered: later calls return false without trying again.
    static const bool ready = [] {
        // A writable array and not a pointer to a literal, since mkdtemp replaces the X characters
        // in place.
        char root[] = "/tmp/qv-velkor-bench-XXXXXX";
        if (!mkdtemp(root)) return false;
        // Recorded straight after the folder is made, so it is removed at exit even if a later
        // step fails.
        dataRoot.path = root;
        // The environment is set before w32c::DriveC() is called and before swap memory starts.
        // The two mkdir calls keep their order because mkdir does not create missing parents.
        setenv("QUILVANE_PREFIX", root, 1);
        mkdir((std::string(root) + "/drive_c").c_str(), 0700);
        mkdir((w32c::DriveC() + "/swap").c_str(), 0700);
        if (!Zantor::InitializeSwapMemory()) return false;
        auto folders = std::make_shared<std::vector<Zantor::ZTString>>(1, Zantor::ZTString("C:\\swap"));
        // The sizes are 8 GiB, 64 MiB and 2 GiB. The int64_t casts matter: shifting a 32-bit 1 by
        // 33 is undefined.
        return Zantor::SetUpSwapMemory(Zantor::GetSwapMemory(), int64_t(1) << 33, folders, 1 << 26, int64_t(1) << 31,
                                       Zantor::ZTString("velkor-bench"), 1, 1);
    }();
    return ready;
}

std::shared_ptr<Zantor::ZTVOffscreen> Image(uint32_t seed) {
    constexpr int32_t kSide = 1024;
    auto image = Zantor::ZTVOffscreen::Create();
    image->InitColor(kSide, kSide, 1);
    Zantor::ZTVOffscreenAccessor accessor(image.get());
    // If the lock fails the image is returned without the pattern, as there are no pixels to write
    // to.
    if (!accessor.Lock(1, Zantor::SRect{0, 0, kSide, kSide})) return image;
    // The seed moves one channel only: at x = 1, y = 2 the three values after 255 are 3, 6 + seed
    // and 7. That is enough to make the four textures differ, so they cannot be shared as one.
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x)
            if (accessor.PixelAddress(x, y))
                accessor.SetPixel(255, uint32_t(x ^ y) & 255, uint32_t(y * 3 + seed) & 255, uint32_t(x * 7) & 255);
    return image;
}

const VKDPreset3DItem& Item() {
    static const VKDPreset3DItem item = [] {
        constexpr uint32_t kVertices = 100000, kFaces = 200000, kSkins = 60, kShapes = 20;
        // Called inside the item's own initialiser, so the swap folder's static is complete before
        // the item is. Statics are destroyed in reverse order of completion, so at exit the item
        // releases its images before swap memory shuts down.
        SetUpSwapOnce();
        VKDPreset3DItem it;
        it.name = VKDName(Zantor::ZTString("item"));
        std::vector<VKDPresetNode> bones(kSkins);
        for (uint32_t i = 0; i < kSkins; ++i) {
            bones[i].name = VKDName(Zantor::ZTString(("bone" + std::to_string(i)).c_str()));
            // Bones form one chain 60 deep, linked by name; the first has no parent.
            if (i) bones[i].parentName = bones[i - 1].name;
        }
        it.SetBoneNodes(bones);
        VKDPresetMesh mesh;
        mesh.name = VKDName(Zantor::ZTString("body"));
        VKDVec3fVector positions, normals;
        VKDVec2fVector uvs;
        VKDIndexVector links;
        for (uint32_t v = 0; v < kVertices; ++v) {
            positions.emplace_back(float(v % 317) * 0.01f, float(v % 101) * 0.02f, float(v) * 1e-5f);
            normals.emplace_back(0.0f, float(v % 3) * 0.5f, 1.0f);
            uvs.emplace_back(float(v % 1000) * 0.001f, float(v / 1000) * 0.01f);
            // Each vertex links to the next one, and the last gets 0xFFFFFFFF in place of an index
            // past the end.
            links.push_back(v + 1 < kVertices ? v + 1 : 0xFFFFFFFFu);
        }
        mesh.GetVertexArray().SetPositions(positions);
        mesh.GetVertexArray().SetNormals(normals);
        mesh.GetVertexArray().SetUVs(uvs);
        mesh.GetVertexArray().SetNextLinkIndices(links);
        VKDFaceVector faces;
        VKDIndexVector materialIndex;
        for (uint32_t f = 0; f < kFaces; ++f) {
            // Two faces share each starting vertex, so 200,000 faces cover all 100,000 vertices.
            // The remainder keeps the other corners in range: face 199,999 has the corners 99,999,
            // 0 and 316.
            const uint32_t a = f / 2;
            faces.emplace_back(a, (a + 1) % kVertices, (a + 317) % kVertices);
            // Cycles through 0 to 3, matching the four materials added below. A different number
            // of materials needs both places changed.
            materialIndex.push_back(f % 4);
        }
        mesh.GetFaceArray().SetFaceData(faces);
        mesh.GetFaceArray().SetMaterialIndex(materialIndex);
        for (uint32_t i = 0; i < 4; ++i) {
            auto material = CreateMaterial();
            material->SetTexture(0, std::make_shared<VKCTexture>(GetSharedData(Image(i))));
            mesh.GetMaterials().push_back(material);
        }
        // The mesh is copied into the item, so its name can still be read for the skins below.
        it.SetMeshes({mesh});
        std::vector<VKDPresetSkin> skins(kSkins);
        for (uint32_t i = 0; i < kSkins; ++i) {
            skins[i].boneName = bones[i].name;
            skins[i].meshName = mesh.name;
            VKDWeightMap weights;
            // The step is 60 / 3 = 20. Skin 0 takes vertices 0, 20, 40 and so on, and skins 20 and
            // 40 meet it from vertex 40 on, so from there each vertex belongs to three skins,
            // about 5,000 vertices a skin. Weights run from 0.25 to 0.85.
            for (uint32_t v = i; v < kVertices; v += kSkins / 3) weights.emplace(v, 0.25 + (v % 7) * 0.1);
            skins[i].SetWeightInfo(weights);
        }
        it.SetSkins(skins);
        std::vector<VKDPresetShape> shapes(kShapes);
        // Shape i changes vertices i, i + 50, i + 100 and so on, 2,000 each and 40,000 altogether,
        // so a shape is sparse over the mesh.
        for (uint32_t i = 0; i < kShapes; ++i)
            for (uint32_t v = i; v < kVertices; v += 50) shapes[i].deltas[v] = {{0.01f * float(i), 0, 0}, {0, 0, 1}};
        it.SetShapes(shapes);
        return it;
    }();
    return item;
}

std::shared_ptr<VKCExporterManager> ItemManager() {
    auto manager = CreateExporterManager();
    GetOrCreate3DItemExporter(manager)->Add(Item());
    return manager;
}

void BM_SaveItem(benchmark::State& state) {
    // Builds the item, with its images and swap memory, before SaveEach starts timing.
    Item();
    SaveEach(state, ItemManager);
}
BENCHMARK(BM_SaveItem)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ItemCompress2SameBytes(benchmark::State& state) { Compress2Each(state, TableBytesOf(ItemManager)); }
BENCHMARK(BM_ItemCompress2SameBytes)->Unit(benchmark::kMillisecond)->Iterations(3);

// Import and the item of row 0, while the saved item holds its arrays and images (as an open document
// would): the load shares them.
void BM_LoadItem(benchmark::State& state) {
    const auto file = Saved(ItemManager);
    for (auto _ : state) {
        auto manager = CreateImporterManager(Kind());
        auto items = GetOrCreate3DItemImporter(manager);
        VKCBinaryImportStream in(file.data(), file.size());
        manager->Import(in);
        // Declared inside the loop, so each round fills an empty item and its release is timed as
        // well.
        VKDPreset3DItem item;
        items->GetObject(0, item);
        benchmark::DoNotOptimize(item.GetMeshes().data());
    }
}
BENCHMARK(BM_LoadItem)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ItemUncompressSameBytes(benchmark::State& state) { UncompressEach(state, TableBytesOf(ItemManager)); }
BENCHMARK(BM_ItemUncompressSameBytes)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- Pair trees ----

// Half a chain, then a fan under the root: both shapes the quadratic build was slow on.
std::vector<VKDPresetBoneGroupPair> PairList(int32_t count) {
    std::vector<VKDPresetBoneGroupPair> list(static_cast<size_t>(count));
    // Entry 0 keeps its default parent and is the root. With count 10, entries 1 to 4 have parents
    // 0 to 3 and entries 5 to 9 have parent 0. A parent's index is below its child's.
    for (int32_t j = 1; j < count; ++j) list[size_t(j)].parent = j < count / 2 ? j - 1 : 0;
    return list;
}

// The list is built once and shared by all trees, so only the building and freeing of trees is
// timed.
void BuildTrees(benchmark::State& state, int32_t pairs, int32_t trees) {
    const auto list = PairList(pairs);
    for (auto _ : state)
        for (int32_t t = 0; t < trees; ++t) benchmark::DoNotOptimize(BuildGroupPairTree(list));
}

void BM_GroupPairTree100k(benchmark::State& state) { BuildTrees(state, 100000, 1); }
BENCHMARK(BM_GroupPairTree100k)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same 100,000 pairs as the single large tree. A linear build gives a ratio near 1, while a
// quadratic one would give about 10, as 10^10 steps stand against 10 * 10^8.
void BM_GroupPairTree10kTimes10(benchmark::State& state) { BuildTrees(state, 10000, 10); }
BENCHMARK(BM_GroupPairTree10kTimes10)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

// ---- Angle information files ----

constexpr int kAngleFiles = 1000, kHiddenNodes = 20;

// Angles differ by index in name and target distance, and the last frustum argument makes the even
// ones orthographic, so both projections are loaded. The information is returned by value and
// outlives the local angle.
VKDCatalogInfoAngle AngleInfo(int i) {
    auto angle = VKCCatalogAngle::Create();
    angle->SetName(VKDName(Zantor::ZTString(("angle_" + std::to_string(i)).c_str())));
    angle->SetComment(Zantor::ZTString("a view of the stage"));
    VKDPresetCamera camera;
    camera.SetTargetDistance(10 + i);
    camera.SetFrustum(Imath::Frustumd(0.1, 1000, -4, 4, 3, -3, i % 2 == 0));
    angle->SetCamera(camera);
    for (int n = 0; n < kHiddenNodes; ++n)
        angle->SetNodeVisible(VKDName(Zantor::ZTString(("node_" + std::to_string(n)).c_str())), false);
    return angle->GetInfo();
}

struct AngleFiles {
    std::vector<Zantor::ZTData> files;
    // Each file's compressed tables, uncompressed.
    std::vector<std::vector<uint8_t>> bodies;
};

const AngleFiles& Angles() {
    static const AngleFiles angles = [] {
        AngleFiles a;
        for (int i = 0; i < kAngleFiles; ++i) {
            // One manager per angle, so each angle becomes a complete file with its own header and
            // tables, and the fixed cost of opening a file is paid 1,000 times in the load.
            auto manager = CreateExporterManager();
            GetOrCreateAngleInfoExporter(manager)->Add(AngleInfo(i));
            VKCBinaryExportStream file;
            // Uses the catalog's angle kind and not Kind(), because these files are read back by
            // VKCCatalogAngle itself.
            manager->Export(file, GetCatalogKindName(kCatalogKindAngle));
            a.files.emplace_back(file.GetBytes().data(), int32_t(file.GetBytes().size()));
            // The same exporters are written a second time, now without compression, so files[i]
            // and bodies[i] hold the same rows.
            auto tables = std::make_shared<VKCBinaryExportStream>();
            for (const auto& e : manager->GetExporters()) e->WriteTable(tables);
            a.bodies.push_back(tables->TakeBytes());
        }
        return a;
    }();
    return angles;
}

void BM_LoadAngleInfoFiles(benchmark::State& state) {
    // The first call builds all 1,000 files, ahead of the timed loop.
    const auto& files = Angles().files;
    for (auto _ : state)
        for (const auto& data : files) {
            // A new item for each file, so a round includes creating and releasing 1,000 items, as
            // filling a list would.
            auto angle = VKCCatalogAngle::Create();
            angle->LoadFromData(data);
            benchmark::DoNotOptimize(angle.get());
        }
}
BENCHMARK(BM_LoadAngleInfoFiles)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_UncompressAngleBodies(benchmark::State& state) {
    std::vector<std::vector<uint8_t>> packed;
    size_t largest = 0;
    for (const auto& raw : Angles().bodies) {
        std::vector<uint8_t> z(compressBound(uLong(raw.size())));
        uLongf n = uLongf(z.size());
        compress2(z.data(), &n, raw.data(), uLong(raw.size()), Z_DEFAULT_COMPRESSION);
        // Cuts off the slack left from compressBound, because the vector's size is used as the
        // compressed length later.
        z.resize(n);
        packed.push_back(std::move(z));
        largest = std::max(largest, raw.size());
    }
    // One buffer of the largest body's size serves all of them, so no allocation is timed. The
    // capacity passed to uncompress is set again for each body.
    std::vector<uint8_t> out(largest);
    for (auto _ : state)
        for (size_t i = 0; i < packed.size(); ++i) {
            uLongf m = uLongf(out.size());
            benchmark::DoNotOptimize(uncompress(out.data(), &m, packed[i].data(), uLong(packed[i].size())));
        }
}
BENCHMARK(BM_UncompressAngleBodies)->Unit(benchmark::kMillisecond)->Iterations(20);

// ---- A whole stage ----

constexpr int kStageNodes = 200, kStageItems = 10, kFormVertices = 1000;

VKDName StageName(const std::string& text) { return VKDName(Zantor::ZTString(text.c_str())); }

// Builds a new stage on each call. The first kStageItems nodes and the first 20 nodes are referred
// to by name below, so kStageNodes must not fall under either number.
boost::intrusive_ptr<VKCCatalogStage> BenchStage() {
    auto stage = VKCCatalogStage::Create();
    stage->SetName(StageName("stage"));
    std::vector<VKDPresetNode> nodes(kStageNodes);
    for (int i = 0; i < kStageNodes; ++i) {
        nodes[size_t(i)].name = StageName("node_" + std::to_string(i));
        nodes[size_t(i)].SetLocation(VKDLocation(V3d(i, 0, 1), Quatd(1, 0, 0, 0)));
    }
    stage->SetNodeData(nodes);
    for (int i = 0; i < kStageItems; ++i) {
        auto angle = VKCCatalogAngle::Create();
        angle->SetName(StageName("angle_" + std::to_string(i)));
        stage->GetAngles()->AddItem(angle);

        auto form = VKCCatalogForm::Create();
        VKDPresetMesh mesh;
        mesh.name = StageName("mesh_" + std::to_string(i));
        VKDVec3fVector positions(kFormVertices), normals(kFormVertices, Imath::V3f(0, 0, 1));
        // The item index goes into y, so the ten meshes have different positions.
        for (int v = 0; v < kFormVertices; ++v) positions[size_t(v)] = Imath::V3f(float(v), float(i), 0.5f);
        mesh.GetVertexArray().SetPositions(positions);
        mesh.GetVertexArray().SetNormals(normals);
        form->SetMeshData({mesh});
        stage->GetForms()->AddItem(form);

        auto layout = VKCCatalogLayout::Create();
        VKDNodeLocations locations;
        VKDNodeScales scales;
        for (int n = 0; n < 20; ++n) {
            // Keys are the names of existing nodes, and they are distinct, so emplace drops none
            // and each layout gets 20 locations and 20 scales.
            locations.emplace(nodes[size_t(n)].name, VKDLocation(V3d(n, i, 0), Quatd(1, 0, 0, 0)));
            scales.emplace(nodes[size_t(n)].name, V3d(1, 1, 1));
        }
        layout->SetLocationData(locations);
        layout->SetScaleData(scales);
        stage->GetLayouts()->AddItem(layout);

        auto movable = VKCCatalogMovable::Create();
        VKDMovableData preset;
        VKDSaveDataMovableNode node;
        // A single displacement, keyed at 0.5. Movable i moves node i.
        node.Insert(0.5, VKDPresetDisplacement());
        preset.emplace(nodes[size_t(i)].name, node);
        movable->SetPreset(preset);
        stage->GetMovables()->AddItem(movable);

        auto situation = VKCCatalogSituation::Create();
        // The situation refers to the angle made in the same round by its identifier, which is why
        // the angle is created first.
        situation->SetAngleID(angle->GetUuid());
        VKDPresetCharacterAlignment alignment;
        for (int n = 0; n < 20; ++n) alignment.pose.emplace(nodes[size_t(n)].name, VKDLocation());
        situation->AddCharacterAlignment(alignment);
        stage->GetSituations()->AddItem(situation);
    }
    return stage;
}

std::shared_ptr<VKCExporterManager> StageManager() {
    auto manager = CreateExporterManager();
    // The anchor's body comes from a separate call of BenchStage, built to the same recipe as the
    // stage that BM_LoadStage saves.
    GetOrCreateCatalogStageExporter(manager)->Add(BenchStage());
    return manager;
}

void BM_LoadStage(benchmark::State& state) {
    VKCBinaryExportStream out;
    BenchStage()->SaveToStream(out);
    const std::vector<uint8_t> file = out.TakeBytes();
    for (auto _ : state) {
        // Made and released within a round, so freeing the nodes and items of a loaded stage is
        // part of the time.
        auto stage = VKCCatalogStage::Create();
        VKCBinaryImportStream in(file.data(), file.size());
        stage->LoadFromStream(in);
        benchmark::DoNotOptimize(stage.get());
    }
}
BENCHMARK(BM_LoadStage)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_StageUncompressSameBytes(benchmark::State& state) { UncompressEach(state, TableBytesOf(StageManager)); }
BENCHMARK(BM_StageUncompressSameBytes)->Unit(benchmark::kMillisecond)->Iterations(200);

// ---- A catalog bank ----

constexpr int kBankCharacters = 30, kBankObjects = 20, kBankStages = 20;
// A character has 10 + 5 + 5 + 10 + 50 + 20 = 100 items, so the bank's 30 characters hold 3,000,
// of which 600 are motions.
constexpr int kBodyParts = 10, kFaceParts = 5, kHairParts = 5, kAccessories = 10, kPoses = 50, kPoseBones = 60;
// 4 clips * 12 curves * 240 keys make 11,520 keys a motion, which is what gives it its size;
// changing one of these changes the body that the ratios are measured on.
constexpr int kMotions = 20, kMotionClips = 4, kMotionCurves = 12, kCurveKeys = 240;

// About 100 KB of document: clips with curves of distinct keys.
std::shared_ptr<Zantor::ZTActionMixer> BenchMixer(int seed) {
    auto mixer = std::make_shared<Zantor::ZTActionMixer>();
    for (int c = 0; c < kMotionClips; ++c) {
        auto clip = std::make_shared<Zantor::ZTMotionClip>(Zantor::ZTString(("clip_" + std::to_string(c)).c_str()));
        Zantor::STimeRange range;
        // Clips follow each other with a gap of 10: clip 2 lies at 200 to 290 on the timeline and
        // plays its source range 0 to 90.
        range.Set(c * 100.0, c * 100.0 + 90);
        clip->SetTimelineRange(range);
        range.Set(0, 90);
        clip->SetSourceRange(range);
        clip->SetTransition(std::make_shared<Zantor::ZTStandardMotionTransition>());
        for (int v = 0; v < kMotionCurves; ++v) {
            const Zantor::ZTString name(("value_" + std::to_string(v)).c_str());
            (*clip->GetMotionData()->GetNamedValues())[name] = std::make_shared<Zantor::ZTNamedDoubleValue>(name, v);
            auto curve = std::make_shared<Zantor::ZTAnimationFCurve>();
            // The curve carries the same name as the value stored above, which ties the two
            // together.
            curve->SetName(name);
            std::vector<Zantor::ZTFCurveKey> keys(kCurveKeys);
            for (int k = 0; k < kCurveKeys; ++k) {
                keys[size_t(k)].time = k * 1.25;
                // Within a curve the term k * 3 stays at or below 717, under the 1000 of the
                // remainder, so its 240 values differ. Dividing by 7 gives long fractions that
                // deflate less well than whole numbers: seed 1 with c, v and k at 0 gives 919 / 7,
                // about 131.29.
                keys[size_t(k)].value = double((seed * 7919 + c * 131 + v * 17 + k * 3) % 1000) / 7.0;
            }
            curve->SetKeys(keys);
            clip->GetMotionData()->GetAnimationList()->AddAnimation(curve);
        }
        mixer->AppendClip(clip);
    }
    return mixer;
}

// Named, and with a new identifier of its own.
template <class Item>
boost::intrusive_ptr<Item> BenchNamed(boost::intrusive_ptr<Item> item, const std::string& name) {
    // Takes the pointer and hands it back, so a Create() call can be wrapped in place for
    // whichever item type has SetName and SetUuid.
    item->SetName(StageName(name));
    VKDUuid uuid;
    uuid.Generate();
    item->SetUuid(uuid);
    return item;
}

VKDCatalogCharacterPtr BenchCharacter(int index) {
    // Keeps names apart between characters: pose 2 of character 3 is "c3_pose2".
    const std::string prefix = "c" + std::to_string(index) + "_";
    auto character = BenchNamed(VKCCatalogCharacter::Create(), prefix + "character");
    for (int i = 0; i < kBodyParts; ++i) {
        auto body = BenchNamed(VKCCatalogBodyPart::Create(), prefix + "body" + std::to_string(i));
        character->GetBodyPartGroup()->AddItem(body);
    }
    for (int i = 0; i < kFaceParts; ++i) {
        auto face = BenchNamed(VKCCatalogFacePart::Create(), prefix + "face" + std::to_string(i));
        character->GetFacePartGroup()->AddItem(face);
    }
    for (int i = 0; i < kHairParts; ++i) {
        auto hair = BenchNamed(VKCCatalogHairPart::Create(), prefix + "hair" + std::to_string(i));
        character->GetHairPartGroup()->AddItem(hair);
    }
    for (int i = 0; i < kAccessories; ++i)
        character->GetAccessoryGroup()->AddItem(BenchNamed(VKCCatalogAccessory::Create(), prefix + "acc" + std::to_string(i)));
    for (int i = 0; i < kPoses; ++i) {
        auto pose = BenchNamed(VKCCatalogPose::Create(), prefix + "pose" + std::to_string(i));
        VKDPoseData data;
        // The 60 bone names are the same in all poses, but pose and character index go into the
        // locations, so no two poses have equal data.
        BoneLayout layout;
        for (int b = 0; b < kPoseBones; ++b)
            layout.emplace(StageName("bone_" + std::to_string(b)), VKDLocation(V3d(b, i, index), Quatd(1, 0, 0, 0)));
        data.SetBoneLayout(layout);
        pose->SetPoseData(data);
        character->GetPoseGroup()->AddItem(pose);
    }
    for (int i = 0; i < kMotions; ++i) {
        auto motion = BenchNamed(VKCCatalogMotion::Create(), prefix + "motion" + std::to_string(i));
        // Seeds run without overlap from 0 to 599: character 2, motion 5 gets 45. No two motions
        // hold the same curves, so the bank cannot shrink through repeats.
        motion->AdoptActionMixer(BenchMixer(index * kMotions + i));
        character->GetMotionGroup()->AddItem(motion);
    }
    return character;
}

const VKCCatalogBank& BenchBank() {
    static const VKCCatalogBank bank = [] {
        // The motion codec is installed before the first motion is made. The bank benchmarks all
        // reach this through BenchBank, so they do not install it themselves, and one that saves
        // or loads motions without BenchBank would have to.
        N3DMotionData::InstallCatalogCodec();
        VKCCatalogBank b;
        for (int i = 0; i < kBankCharacters; ++i) b.AddCharacter(BenchCharacter(i));
        for (int i = 0; i < kBankObjects; ++i) {
            auto object = BenchNamed(VKCCatalog3DObject::Create(), "object" + std::to_string(i));
            auto form = VKCCatalogForm::Create();
            VKDPresetMesh mesh;
            VKDVec3fVector positions(kFormVertices);
            for (int v = 0; v < kFormVertices; ++v) positions[size_t(v)] = Imath::V3f(float(v), float(i), 0.5f);
            mesh.GetVertexArray().SetPositions(positions);
            // One unnamed mesh of 1,000 positions, with the object index in y so that the objects
            // differ.
            form->SetMeshData({mesh});
            object->GetForms()->AddItem(form);
            object->GetAlignments()->AddItem(VKCCatalogAlignment::Create());
            object->GetMovables()->AddItem(VKCCatalogMovable::Create());
            b.Add3DObject(object);
        }
        for (int i = 0; i < kBankStages; ++i) {
            auto stage = BenchNamed(VKCCatalogStage::Create(), "stage" + std::to_string(i));
            // These stages hold one angle and one layout each, much less than BenchStage builds,
            // so the characters dominate the bank.
            stage->GetAngles()->AddItem(VKCCatalogAngle::Create());
            stage->GetLayouts()->AddItem(VKCCatalogLayout::Create());
            b.AddStage(stage);
        }
        return b;
    }();
    return bank;
}

std::shared_ptr<VKCExporterManager> BankManager() {
    auto manager = CreateExporterManager();
    GetOrCreateCatalogBankExporter(manager)->Add(BenchBank());
    return manager;
}

void BM_SaveBank(benchmark::State& state) {
    // Taken before the loop, so building the bank is not timed. SaveEach is not used here: the
    // bank saves itself.
    const auto& bank = BenchBank();
    for (auto _ : state) {
        VKCBinaryExportStream out;
        bank.Save(out);
        benchmark::DoNotOptimize(out.GetBytes().data());
    }
}
BENCHMARK(BM_SaveBank)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BankCompress2SameBytes(benchmark::State& state) {
    const std::vector<uint8_t> raw = TableBytesOf(BankManager);
    // Reported beside the times so that the sizes named for this bank can be checked: the whole
    // uncompressed body in millions of bytes, and one encoded motion in thousands.
    state.counters["body_MB"] = double(raw.size()) / 1e6;
    state.counters["motion_KB"] =
        double(EncodeMotionCell(BenchMixer(0), VKDPoseCorrectionData()).GetSize()) / 1e3;
    Compress2Each(state, raw);
}
BENCHMARK(BM_BankCompress2SameBytes)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadBank(benchmark::State& state) {
    VKCBinaryExportStream out;
    BenchBank().Save(out);
    const std::vector<uint8_t> file = out.TakeBytes();
    for (auto _ : state) {
        // Held by pointer so that it can be freed by hand while the clock is stopped; a local bank
        // would be destroyed at the end of the round, inside the timed part.
        auto bank = std::make_unique<VKCCatalogBank>();
        VKCBinaryImportStream in(file.data(), file.size());
        bank->Load(in);
        benchmark::DoNotOptimize(bank->GetCharacters().data());
        // Freeing what a load built is no part of the load; the next load finds the memory warm, as the
        // anchor's buffer is.
        state.PauseTiming();
        bank.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadBank)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BankUncompressSameBytes(benchmark::State& state) { UncompressEach(state, TableBytesOf(BankManager)); }
BENCHMARK(BM_BankUncompressSameBytes)->Unit(benchmark::kMillisecond)->Iterations(3);

// Each pair is the measured benchmark followed by its anchor. The names include the iteration
// suffix and must match the registrations exactly.
int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_Save/iterations:3", "BM_Compress2SameBytes/iterations:3"},
                                    {"BM_Load/iterations:3", "BM_UncompressSameBytes/iterations:3"},
                                    {"BM_LoadFirst/iterations:3", "BM_UncompressFreshBuffer/iterations:3"},
                                    {"BM_ReadByLabel/iterations:5", "BM_ReadPositional/iterations:5"},
                                    {"BM_TextMapDescending/iterations:5", "BM_TextMapAscending/iterations:5"},
                                    {"BM_SaveItem/iterations:3", "BM_ItemCompress2SameBytes/iterations:3"},
                                    {"BM_LoadItem/iterations:3", "BM_ItemUncompressSameBytes/iterations:3"},
                                    {"BM_GroupPairTree100k/iterations:5", "BM_GroupPairTree10kTimes10/iterations:5"},
                                    {"BM_LoadAngleInfoFiles/iterations:20", "BM_UncompressAngleBodies/iterations:20"},
                                    {"BM_LoadStage/iterations:200", "BM_StageUncompressSameBytes/iterations:200"},
                                    {"BM_SaveBank/iterations:3", "BM_BankCompress2SameBytes/iterations:3"},
                                    {"BM_LoadBank/iterations:3", "BM_BankUncompressSameBytes/iterations:3"}});
}
