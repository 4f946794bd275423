// The 3D core's own model readers on generated files of a million triangles, beside the assimp library
// importing the same files without post-processing; a scene of 20 objects read by the core's scene reader
// and by its bridge to the LightWave library, beside assimp importing it; a scene of 4,000 and of 16,000
// items naming one object read by the bridge, the larger over the smaller; a scene of 5,000 and of 20,000
// objects each parented to the one before, read by the core's reader and by the bridge, the larger over the
// smaller; and the layer finishing over a million points beside a plain loop that scales them.
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include "BenchRatioReporter.h"
#include "n3dcore/readers/N3DLWLibraryBridge.h"
#include "n3dcore/readers/N3DLayerFinalize.h"
#include "n3dcore/readers/N3DLightWaveLoad.h"
#include "n3dcore/mesh/N3DMesh.h"
#include "n3dcore/readers/N3DOBJReader.h"
#include "n3dcore/mesh/N3DObjectLayer.h"
#include "n3dcore/scene/N3DNode.h"

using namespace N3DCore;
using Imath::V3f;

namespace {

constexpr int kGrid = 708;  // 2 * 707 * 707 triangles, about a million

// Set by SetUp without a trailing slash; both path helpers below build on it.
std::string g_folder;

std::string HostFile(const char* name) { return g_folder + "/" + name; }

// The core's readers get the drive form, Z:\tmp\...\grid.obj, while assimp gets the plain path
// from HostFile.
N3DString CorePath(const char* name) {
    std::string text = "Z:" + HostFile(name);
    for (char& c : text)
        if (c == '/') c = '\\';
    return N3DString(text);
}

// Heights run from 0 to 0.16 and depend only on the position, so the OBJ and LWO2 grids describe
// the same surface.
float Height(int x, int y) { return float((x * 7 + y * 13) % 17) * 0.01f; }

void WriteOBJ() {
    FILE* f = std::fopen(HostFile("grid.obj").c_str(), "wb");
    for (int y = 0; y < kGrid; ++y)
        for (int x = 0; x < kGrid; ++x) std::fprintf(f, "v %.4f %.4f %.4f\n", x * 0.01, y * 0.01, double(Height(x, y)));
    for (int y = 0; y + 1 < kGrid; ++y) {
        for (int x = 0; x + 1 < kGrid; ++x) {
            // OBJ indices start at 1: the first cell is a = 1, b = 2, c = 709, d = 710. The LWO2
            // writer counts from 0 instead.
            const int a = y * kGrid + x + 1, b = a + 1, c = a + kGrid, d = c + 1;
            std::fprintf(f, "f %d %d %d\nf %d %d %d\n", a, b, d, a, d, c);
        }
    }
    std::fclose(f);
}

// LWO2 files are big-endian, so the highest byte goes first: 0x01020304 is written as 01 02 03 04.
// The shift has to be signed, since the loop ends when it reaches -8.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}
// Keeps only the low 16 bits of the value.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}
void PutFloat(std::vector<uint8_t>& out, float f) {
    uint32_t bits;
    // Copying the bytes gives the float's bit pattern without breaking the aliasing rules; Put32
    // then fixes the byte order.
    std::memcpy(&bits, &f, 4);
    Put32(out, bits);
}
void PutIndex(std::vector<uint8_t>& out, uint32_t i) {
    // An index below 0xFF00 takes two bytes; a larger one takes four with 0xFF as the first, by
    // which a reader tells them apart. 65,280 becomes FF 00 FF 00. The index has to fit in 24
    // bits, and the largest here is 501,263.
    if (i < 0xFF00) Put16(out, i);
    else Put32(out, 0xFF000000u | i);
}
void PutChunk(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& data) {
    // Takes exactly four characters, without the terminating zero.
    out.insert(out.end(), id, id + 4);
    Put32(out, uint32_t(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    // Chunks start at even offsets. The pad byte is not counted in the size written above, but it
    // does count in the size of the enclosing form.
    if (data.size() & 1) out.push_back(0);
}

// A grid of size x size points as an LWO2 object of one layer.
void WriteLWO2(const char* name, int size) {
    // The type LWO2 is part of the body because the FORM size includes it.
    std::vector<uint8_t> body = {'L', 'W', 'O', '2'}, data;
    // The layer's number and flags, then its pivot at the origin.
    Put16(data, 0), Put16(data, 0), PutFloat(data, 0), PutFloat(data, 0), PutFloat(data, 0);
    // The name ends with a zero, and a second one brings it to an even length, as the format
    // requires of strings.
    data.insert(data.end(), {'G', 'r', 'i', 'd', 0, 0});
    PutChunk(body, "LAYR", data);
    data.clear();
    // Points are written row by row, so the point at x, y has the index y * size + x used for the
    // polygons.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) PutFloat(data, x * 0.01f), PutFloat(data, y * 0.01f), PutFloat(data, Height(x, y));
    PutChunk(body, "PNTS", data);
    // Replaces the point data; a polygon chunk starts with the type of its polygons.
    data = {'F', 'A', 'C', 'E'};
    for (int y = 0; y + 1 < size; ++y) {
        for (int x = 0; x + 1 < size; ++x) {
            const uint32_t a = uint32_t(y * size + x), b = a + 1, c = a + size, d = c + 1;
            for (const uint32_t t : {a, b, d, a, d, c}) {
                // Both triangles start with a, and no other corner equals it, so this test writes
                // the corner count before each one: 3 a b d, then 3 a d c.
                if (t == a) Put16(data, 3);
                PutIndex(data, t);
            }
        }
    }
    PutChunk(body, "POLS", data);
    std::vector<uint8_t> file = {'F', 'O', 'R', 'M'};
    // The size leaves out the eight bytes of the FORM tag and of the size itself.
    Put32(file, uint32_t(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    FILE* f = std::fopen(HostFile(name).c_str(), "wb");
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
}

constexpr int kSceneObjects = 20;
constexpr int kSceneGrid = 160;  // 20 objects of about 50,000 triangles

// A version-3 scene loading the 20 objects, each moved along x by its channels.
void WriteScene() {
    FILE* f = std::fopen(HostFile("scene.lws").c_str(), "wb");
    std::fprintf(f, "LWSC\n3\n\nFirstFrame 1\nLastFrame 60\nFramesPerSecond 30\n\n");
    for (int i = 0; i < kSceneObjects; ++i) {
        std::fprintf(f, "LoadObjectLayer 1 part%02d.lwo\nObjectMotion\nNumChannels 9\n", i);
        // Channels 0 to 2 are position, 3 to 5 rotation and 6 to 8 scale. Object i is moved to x =
        // i, and the scales have to be 1, since 0 would flatten the object to a point.
        for (int c = 0; c < 9; ++c)
            std::fprintf(f, "Channel %d\n{ Envelope\n  1\n  Key %g 0 0 0 0 0 0 0 0\n  Behaviors 1 1\n}\n", c,
                         c == 0 ? double(i) : c >= 6 ? 1.0 : 0.0);
        std::fprintf(f, "\n");
    }
    std::fclose(f);
    // The number is padded to two digits to match the %02d in the scene text, as in part03.lwo.
    // The scene gives bare file names, so the objects are written beside it.
    for (int i = 0; i < kSceneObjects; ++i) WriteLWO2(("part" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".lwo").c_str(), kSceneGrid);
}

// A scene of many object items, each loading the same small object: at n and 4n items.
void WriteManyItemsScene(int items) {
    FILE* f = std::fopen(HostFile(("items" + std::to_string(items) + ".lws").c_str()).c_str(), "wb");
    std::fprintf(f, "LWSC\n3\n\n");
    for (int i = 0; i < items; ++i) std::fprintf(f, "LoadObjectLayer 1 tiny.lwo\n\n");
    std::fclose(f);
}

// Each object item parented to the one before: a chain as deep as the scene is long.
void WriteChainedScene(int items) {
    FILE* f = std::fopen(HostFile(("chain" + std::to_string(items) + ".lws").c_str()).c_str(), "wb");
    std::fprintf(f, "LWSC\n3\n\n");
    for (int i = 0; i < items; ++i) {
        std::fprintf(f, "LoadObjectLayer 1 tiny.lwo\n");
        // An item is named by the digit 1 for objects and its index in seven hex digits, so item
        // 17 names item 16 as 10000010. The first item has no parent and heads the chain.
        if (i > 0) std::fprintf(f, "ParentItem 1%07X\n", unsigned(i - 1));
        std::fprintf(f, "\n");
    }
    std::fclose(f);
}

constexpr int kChainSmall = 5000;
constexpr int kChainLarge = 20000;

void SetUp() {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array
    // rather than a pointer to a literal.
    char folder[] = "/tmp/modelreadbench-XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    g_folder = folder;
    // The prefix lies inside the temporary folder, so it is removed along with the model files at
    // the end of main.
    setenv("QUILVANE_PREFIX", (g_folder + "/prefix").c_str(), 1);
    WriteOBJ();
    WriteLWO2("grid.lwo", kGrid);
    WriteScene();
    // Four points and two triangles, so that the scenes naming this object measure the handling of
    // items rather than of geometry.
    WriteLWO2("tiny.lwo", 2);
    WriteManyItemsScene(4000);
    WriteManyItemsScene(16000);
    WriteChainedScene(kChainSmall);
    WriteChainedScene(kChainLarge);
}

// A null layer counts as 0 triangles, so one comparison in the callers catches both a failed load
// and an incomplete one.
size_t Triangles(const N3DObjectLayer* layer) {
    size_t n = 0;
    for (int32_t i = 0; layer && i < const_cast<N3DObjectLayer*>(layer)->GetMeshCount(); ++i)
        n += const_cast<N3DObjectLayer*>(layer)->GetMesh(i)->indices.size() / 3;
    return n;
}

void BM_OBJRead(benchmark::State& state) {
    const N3DModelScaleSettings settings{1.0f, 59.5f};
    for (auto _ : state) {
        std::unique_ptr<N3DObjectLayer> layer(LoadOBJFile(CorePath("grid.obj"), &settings));
        // The grid has 999,698 triangles; the limit leaves room for a reader that drops a few, but
        // not for a partial read.
        if (Triangles(layer.get()) < 990000) state.SkipWithError("the OBJ file was not read");
    }
}

void BM_OBJAssimp(benchmark::State& state) {
    for (auto _ : state) {
        Assimp::Importer importer;
        // The importer owns the scene and frees it at the end of the iteration, so freeing is
        // timed here just as it is for the core's layer.
        const aiScene* scene = importer.ReadFile(HostFile("grid.obj"), 0);
        if (!scene || scene->mNumMeshes == 0) state.SkipWithError("assimp did not read the OBJ file");
    }
}

void BM_LWO2Read(benchmark::State& state) {
    for (auto _ : state) {
        // Settings are made anew for each load, so no load starts with an object that an earlier
        // one was given.
        N3DLightWaveLoadSettings settings;
        std::unique_ptr<N3DObjectLayer> layer(LoadLWO2File(CorePath("grid.lwo"), &settings));
        if (Triangles(layer.get()) < 990000) state.SkipWithError("the LWO2 file was not read");
    }
}

void BM_LWO2Assimp(benchmark::State& state) {
    for (auto _ : state) {
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(HostFile("grid.lwo"), 0);
        if (!scene || scene->mNumMeshes == 0) state.SkipWithError("assimp did not read the LWO2 file");
    }
}

// 20 * 2 * 159 * 159 = 1,011,240. The scene benchmarks compare for equality, so a single missing
// object or triangle counts as a failure.
constexpr size_t kSceneTriangles = size_t(kSceneObjects) * 2 * (kSceneGrid - 1) * (kSceneGrid - 1);

void BM_LWSRead(benchmark::State& state) {
    for (auto _ : state) {
        N3DLightWaveLoadSettings settings;
        std::unique_ptr<N3DObjectLayer> layer(LoadLWSFile(CorePath("scene.lws"), &settings));
        if (Triangles(layer.get()) != kSceneTriangles) state.SkipWithError("the scene was not read");
    }
}

void BM_LWSLibrary(benchmark::State& state) {
    const N3DModelScaleSettings settings{100.0f, 59.5f};
    for (auto _ : state) {
        std::unique_ptr<N3DObjectLayer> layer(LoadLWSFileWithLibrary(CorePath("scene.lws"), &settings));
        if (Triangles(layer.get()) != kSceneTriangles) state.SkipWithError("the library did not read the scene");
    }
}

void BM_LWSManyItems(benchmark::State& state) {
    const N3DModelScaleSettings settings{100.0f, 59.5f};
    const std::string name = "items" + std::to_string(state.range(0)) + ".lws";
    for (auto _ : state) {
        std::unique_ptr<N3DObjectLayer> layer(LoadLWSFileWithLibrary(CorePath(name.c_str()), &settings));
        // Only a missing layer is reported here; the number of items read is not checked.
        if (!layer) state.SkipWithError("the library did not read the scene");
    }
}

// The depth of the deepest leaf of a chain read back: every object is one link below the one before.
int64_t Depth(const N3DObjectLayer* layer) {
    int64_t deepest = 0;
    for (int32_t i = 0; layer && i < const_cast<N3DObjectLayer*>(layer)->GetMeshCount(); ++i) {
        const N3DNode* leaf = const_cast<N3DObjectLayer*>(layer)->GetMesh(i)->boundNode;
        // Only nodes without children are climbed from, so a chain is walked once. Climbing from
        // each of 20,000 nodes would take about 200 million steps.
        if (!leaf || !leaf->GetChildren().empty()) continue;
        int64_t depth = 0;
        // Counts the leaf itself and every ancestor up to the top. A chain of 5,000 therefore
        // gives at least 5,000, and more if other nodes lie above it, which is why the callers
        // test with less-than.
        for (const N3DNode* n = leaf; n; n = n->GetParent()) ++depth;
        deepest = std::max(deepest, depth);
    }
    return deepest;
}

void BM_LWSChained(benchmark::State& state) {
    const std::string name = "chain" + std::to_string(state.range(0)) + ".lws";
    for (auto _ : state) {
        N3DLightWaveLoadSettings settings;
        std::unique_ptr<N3DObjectLayer> layer(LoadLWSFile(CorePath(name.c_str()), &settings));
        // The walk is part of the timed iteration, but it grows only in proportion to the length
        // of the chain. A null layer has depth 0 and fails the test.
        if (Depth(layer.get()) < state.range(0)) state.SkipWithError("the chain was not read");
    }
}

void BM_LWSLibraryChained(benchmark::State& state) {
    const N3DModelScaleSettings settings{100.0f, 59.5f};
    const std::string name = "chain" + std::to_string(state.range(0)) + ".lws";
    for (auto _ : state) {
        std::unique_ptr<N3DObjectLayer> layer(LoadLWSFileWithLibrary(CorePath(name.c_str()), &settings));
        if (Depth(layer.get()) < state.range(0)) state.SkipWithError("the library did not read the chain");
    }
}

void BM_LWSAssimp(benchmark::State& state) {
    for (auto _ : state) {
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(HostFile("scene.lws"), 0);
        // One mesh per object is the least that a complete import can hold.
        if (!scene || scene->mNumMeshes < unsigned(kSceneObjects)) state.SkipWithError("assimp did not read the scene");
    }
}

constexpr size_t kPoints = 1000000;

std::vector<V3f> Points() {
    std::vector<V3f> p(kPoints);
    // A grid of 1000 x 1000 points with heights 0 to 6: point 12,345 is (345, 12, 4).
    for (size_t i = 0; i < kPoints; ++i) p[i] = V3f(float(i % 1000), float(i / 1000), float(i % 7));
    return p;
}

// Factors that alternate so that the points stay in range over many iterations.
float Factor(int64_t iteration) { return iteration % 2 ? 0.01f : 100.0f; }

void BM_FinalizeObjectLayer(benchmark::State& state) {
    N3DObjectLayer layer;
    auto* mesh = new N3DMesh;
    mesh->positions = Points();
    // One triangle is enough for a mesh and keeps work on triangles out of the way, so the million
    // points decide the time.
    mesh->indices = {0, 1, 2};
    layer.AddMeshNode(mesh);
    mesh->AssignDominantNodes();
    int64_t i = 0;
    for (auto _ : state) {
        // The first iteration scales by 100 and the next by 0.01, so a coordinate of 999 goes to
        // 99,900 and back. Counting outside the library's loop variable keeps the two alternating.
        const float f = Factor(i++);
        FinalizeObjectLayer(&layer, f, f, f);
        benchmark::DoNotOptimize(mesh->positions.data());
    }
}

void BM_PlainPointScale(benchmark::State& state) {
    std::vector<V3f> p = Points();
    int64_t i = 0;
    for (auto _ : state) {
        const float f = Factor(i++);
        // The least work the same scaling can take, with a single pass over the points and nothing
        // else updated.
        for (V3f& q : p) q = V3f(q.x * f, q.y * f, q.z * f);
        benchmark::DoNotOptimize(p.data());
    }
}

} // namespace

// A single iteration is enough for files this large. The setting appends /iterations:1 to the
// name, which the pairs in main have to include.
BENCHMARK(BM_OBJRead)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OBJAssimp)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LWO2Read)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LWO2Assimp)->Iterations(1)->Unit(benchmark::kMillisecond);
// Without a fixed count the library picks the number of iterations itself, and the name stays
// without a suffix.
BENCHMARK(BM_LWSRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LWSLibrary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LWSAssimp)->Unit(benchmark::kMillisecond);
// The larger size is four times the smaller, so a ratio near 4 means time in proportion to the
// items, while quadratic growth would tend towards 16.
BENCHMARK(BM_LWSManyItems)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
// The chains also grow fourfold, so their ratios read the same way.
BENCHMARK(BM_LWSChained)->Arg(kChainSmall)->Arg(kChainLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LWSLibraryChained)->Arg(kChainSmall)->Arg(kChainLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FinalizeObjectLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainPointScale)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // All model files have to exist before the first benchmark runs, and writing them stays
    // outside every timing.
    SetUp();
    const int result = RunBenchmarksWithRatios(argc, argv,
                                               {{"BM_OBJRead/iterations:1", "BM_OBJAssimp/iterations:1"},
                                                {"BM_LWO2Read/iterations:1", "BM_LWO2Assimp/iterations:1"},
                                                {"BM_LWSRead", "BM_LWSAssimp"},
                                                {"BM_LWSLibrary", "BM_LWSAssimp"},
                                                {"BM_LWSManyItems/16000", "BM_LWSManyItems/4000"},
                                                {"BM_LWSChained/20000", "BM_LWSChained/5000"},
                                                {"BM_LWSLibraryChained/20000", "BM_LWSLibraryChained/5000"},
                                                {"BM_FinalizeObjectLayer", "BM_PlainPointScale"}});
    // Runs after the last benchmark, since each iteration reads its files again; the result is
    // held back until the folder is gone.
    std::filesystem::remove_all(g_folder);
    return result;
}
