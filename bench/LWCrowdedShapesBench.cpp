// The shapes of the readers' cost table (testkit/LWCrowdedShapes.h), each read at n and at 4n in the same
// run: through the library with the 3D core's texture coordinates and shared normals and colours, through
// the 3D core's own LightWave reader (crease normals of its meshes) and through its reader over the
// library; the cone also as an OBJ file. The counters printed after the runs are each shape's 4n time
// over its n time (the growth: 4 for work in proportion to the file, 16 for its square) and each shape's
// time over the flat fan's at the same size and path, the anchor, whose work is linear.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "lightwave/LWMaterial.h"
#include "lightwave/LWObjectRead.h"
#include "lightwave/LWTexCoord.h"
#include "n3dcore/mesh/N3DObjectLayer.h"
#include "n3dcore/readers/N3DLWLibraryBridge.h"
#include "n3dcore/readers/N3DLightWaveLoad.h"
#include "n3dcore/readers/N3DOBJReader.h"
#include "testkit/LWCrowdedShapes.h"

using namespace N3DCore;

namespace {

constexpr int kSmall = 8000;
constexpr int kLarge = 4 * kSmall;

std::string g_folder;

std::string HostFile(const std::string& name) { return g_folder + "/" + name; }

N3DString CorePath(const std::string& name) {
    std::string text = "Z:" + HostFile(name);
    for (char& c : text)
        if (c == '/') c = '\\';
    return N3DString(text);
}

std::string FileName(size_t shape, int n, const char* suffix) {
    return "shape" + std::to_string(shape) + "-" + std::to_string(n) + suffix;
}

void Write(const std::string& name, const void* data, size_t size) {
    FILE* f = std::fopen(HostFile(name).c_str(), "wb");
    if (!f) std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);
}

void SetUp() {
    char folder[] = "/tmp/lwcrowdedbench-XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    g_folder = folder;
    setenv("QUILVANE_PREFIX", (g_folder + "/prefix").c_str(), 1);
    const auto& shapes = testkit::LWCrowdedShapes();
    for (size_t s = 0; s < shapes.size(); ++s)
        for (const int n : {kSmall, kLarge}) {
            const std::vector<uint8_t> bytes = shapes[s].make(n);
            Write(FileName(s, n, ".lwo"), bytes.data(), bytes.size());
        }
    for (const int n : {kSmall, kLarge}) {
        const std::string text = testkit::ObjCone(n);
        Write("cone-" + std::to_string(n) + ".obj", text.data(), text.size());
    }
}

enum Path { kLibrary, kCore, kCoreOverLibrary };
const char* const kPathNames[] = {"library", "core", "core_over_library"};

void ReadShape(benchmark::State& state, size_t shape, Path path) {
    const int n = int(state.range(0));
    const std::string name = FileName(shape, n, ".lwo");
    LWReadSettings s{};
    s.flags = 4 | 8 | 32;  // texture coordinates, normals, colours
    s.normalOption = 4;
    s.uvOption = LW_UV_SHARE | LW_UV_SHIFT;
    s.uvChannelA = LW_CHANNEL_COLOUR | LW_CHANNEL_DIFFUSE;
    s.uvChannelB = 1;
    s.colourOption = 3;
    for (auto _ : state) {
        bool read = false;
        if (path == kLibrary) {
            LWObjectContext* ctx = LWObjectOpen(HostFile(name).c_str(), &s);
            read = ctx != nullptr;
            LWObjectContextDestroy(&ctx);
        } else if (path == kCore) {
            N3DLightWaveLoadSettings settings;
            read = std::unique_ptr<N3DObjectLayer>(LoadLWO2File(CorePath(name), &settings)) != nullptr;
        } else {
            read = std::unique_ptr<N3DObjectLayer>(LoadLWOFileWithLibrary(CorePath(name), nullptr)) != nullptr;
        }
        if (!read) state.SkipWithError("the object was not read");
    }
}

void ReadObjCone(benchmark::State& state) {
    const std::string name = "cone-" + std::to_string(state.range(0)) + ".obj";
    const N3DModelScaleSettings settings{1.0f, 59.5f};
    for (auto _ : state)
        if (!std::unique_ptr<N3DObjectLayer>(LoadOBJFile(CorePath(name), &settings))) state.SkipWithError("not read");
}

std::string Slug(const char* text) {
    std::string out;
    for (const char* c = text; *c; ++c) out += (*c == ' ' || *c == '\'') ? '_' : *c;
    return out;
}

std::string Name(size_t shape, Path path) {
    return "BM_" + Slug(testkit::LWCrowdedShapes()[shape].name) + "/" + kPathNames[path];
}

BenchRatioPairs Register() {
    BenchRatioPairs pairs;
    const auto& shapes = testkit::LWCrowdedShapes();
    for (size_t s = 0; s < shapes.size(); ++s)
        for (const Path path : {kLibrary, kCore, kCoreOverLibrary}) {
            const std::string name = Name(s, path);
            benchmark::RegisterBenchmark(name.c_str(), ReadShape, s, path)
                ->Arg(kSmall)
                ->Arg(kLarge)
                ->Unit(benchmark::kMillisecond);
            const std::string small = name + "/" + std::to_string(kSmall), large = name + "/" + std::to_string(kLarge);
            pairs.push_back({large, small});
            if (s > 0) pairs.push_back({large, Name(0, path) + "/" + std::to_string(kLarge)});
        }
    benchmark::RegisterBenchmark("BM_obj_cone/core", ReadObjCone)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
    pairs.push_back({"BM_obj_cone/core/" + std::to_string(kLarge), "BM_obj_cone/core/" + std::to_string(kSmall)});
    pairs.push_back({"BM_obj_cone/core/" + std::to_string(kLarge), Name(0, kCore) + "/" + std::to_string(kLarge)});
    return pairs;
}

} // namespace

int main(int argc, char** argv) {
    // Freed memory stays with the process, so that the growth measured is the readers' and not the page
    // faults of memory handed back and taken again.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    SetUp();
    BenchRatioPairs pairs = Register();
    const int r = RunBenchmarksWithRatios(argc, argv, std::move(pairs));
    std::filesystem::remove_all(g_folder);
    return r;
}
