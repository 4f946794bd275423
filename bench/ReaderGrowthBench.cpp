// How the 3D core's readers grow with their input: each shape of file is read at two sizes, the second
// twice the first. The counter "ms_per_MB" is the time per input megabyte; after the runs each shape's
// larger size is printed over its smaller one, so a reader that stays linear shows about 2x and a
// quadratic one about 4x.
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchRatioReporter.h"
#include "framework/document/animation/ZTActionMixer.h"
#include "framework/foundation/ZTDataStream.h"
#include "n3dcore/mesh/N3DObjectLayer.h"
#include "lightwave/tests/LWBodyBuilder.h"
#include "n3dcore/readers/N3DLightWaveLoad.h"
#include "n3dcore/readers/N3DOBJReader.h"
#include "velkor/motion/N3DMotionData.h"

using namespace N3DCore;

namespace {

// Set by main before the benchmarks run. The generated files are written here under the plain path
// and loaded through CorePath.
std::string g_folder;

// Gives the loaders a drive path for a file that fopen wrote under its plain one:
// /tmp/x/Fan50000.obj becomes Z:\tmp\x\Fan50000.obj.
N3DString CorePath(const std::string& name) {
    std::string text = "Z:" + g_folder + "/" + name;
    for (char& c : text)
        if (c == '/') c = '\\';
    return N3DString(text);
}

using Generator = std::string (*)(int64_t n);

// One face whose corners all name the first point.
std::string OnePointFace(int64_t n) {
    // OBJ indices count from 1, so points 2 and 3 stay unused. Each corner adds two bytes, which
    // keeps the text proportional to n.
    std::string t = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf";
    for (int64_t i = 0; i < n; ++i) t += " 1";
    return t + "\n";
}

// A flat fan of n triangles around one centre point.
std::string Fan(int64_t n) {
    std::string t = "v 0 0 0\n";
    // One more rim point than triangles: face i joins the centre to points i + 2 and i + 3, so the
    // last face needs point n + 2.
    for (int64_t i = 0; i <= n; ++i) {
        char line[64];
        // Rim points fill rows of 1000, so no two coincide: i = 999 gives (1000, 1) and i = 1000
        // gives (1, 2).
        std::snprintf(line, sizeof line, "v %.6f %.6f 0\n", double(i % 1000) + 1.0, double(i / 1000) + 1.0);
        t += line;
    }
    for (int64_t i = 0; i < n; ++i) t += "f 1 " + std::to_string(i + 2) + " " + std::to_string(i + 3) + "\n";
    return t;
}

// The same triangle over and over.
std::string CopiedTriangle(int64_t n) {
    // The point count stays at three whatever n is, so only the number of duplicate faces grows.
    std::string t = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    for (int64_t i = 0; i < n; ++i) t += "f 1 2 3\n";
    return t;
}

// One face of n corners on a circle: one polygon the triangulation cuts into n - 2 ears.
std::string RoundFace(int64_t n) {
    std::string t;
    for (int64_t i = 0; i < n; ++i) {
        char line[64];
        // The angle stops one step short of the full turn, so the first point is not repeated at
        // the end.
        const double a = 6.283185307179586 * double(i) / double(n);
        // Nine decimals keep neighbours apart: with 32768 corners the second x is 0.999999982,
        // which six decimals would round to 1.
        std::snprintf(line, sizeof line, "v %.9f %.9f 0\n", std::cos(a), std::sin(a));
        t += line;
    }
    t += "f";
    for (int64_t i = 0; i < n; ++i) t += " " + std::to_string(i + 1);
    return t + "\n";
}

// A material of its own before every triangle.
std::string MaterialPerFace(int64_t n) {
    std::string t = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    // Each name occurs once, so a reader that searches its materials one by one has a longer list
    // to go through at every face.
    for (int64_t i = 0; i < n; ++i) t += "usemtl m" + std::to_string(i) + "\nf 1 2 3\n";
    return t;
}

// A material library named by one very long name.
std::string LongLibraryName(int64_t n) {
    // The mesh stays one triangle, so any growth in time comes from the name alone.
    return "mtllib " + std::string(size_t(n), 'a') + ".mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
}

// Writes the generated text to a file once, then times only the load. The timing is kept by hand
// in seconds, and the name serves for the file.
void ReadOBJ(benchmark::State& state, Generator make, const char* name) {
    // The size is part of the file name, so the two sizes of a shape do not overwrite each other.
    const std::string file = std::string(name) + std::to_string(state.range(0)) + ".obj";
    const std::string text = make(state.range(0));
    {
        FILE* f = std::fopen((g_folder + "/" + file).c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        // Closing flushes the text, so the loader finds the complete file.
        std::fclose(f);
    }
    N3DModelScaleSettings settings;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<N3DObjectLayer> layer(LoadOBJFile(CorePath(file), &settings));
        benchmark::DoNotOptimize(layer.get());
        // The clock is read while the layer still lives; freeing it at the end of the pass is not
        // counted.
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Half a second for one pass over 2 MiB gives 250. A linear reader shows about the same value
    // at both sizes, a quadratic one about twice as much at the larger.
    state.counters["ms_per_MB"] = seconds * 1e3 / double(state.iterations()) / (double(text.size()) / 1048576.0);
}

// Defines BM_ plus the function's name and registers it at the given size and at twice that size.
// The list in main spells out the larger size, so a change to a size below must be made there too.
#define GROWTH(fn, small)                                                                                     \
    void BM_##fn(benchmark::State& state) { ReadOBJ(state, &fn, #fn); }                                    \
    BENCHMARK(BM_##fn)->Arg(small)->Arg(2 * (small))->Iterations(1)->Unit(benchmark::kMillisecond)

GROWTH(OnePointFace, 131072);
GROWTH(Fan, 50000);
GROWTH(CopiedTriangle, 65536);
GROWTH(RoundFace, 16384);
GROWTH(MaterialPerFace, 20000);
GROWTH(LongLibraryName, 262144);

using lwtest::Body;
using lwtest::PaddedChunk;

std::string Form(const Body& chunks) {
    Body form;
    // The FORM length counts the four bytes of the type id but not its own eight-byte header: 100
    // bytes of chunks give 104.
    form.Id("FORM").U4(uint32_t(chunks.bytes.size() + 4)).Id("LWO2").Raw(chunks.bytes);
    return std::string(form.bytes.begin(), form.bytes.end());
}

// One layer of n triangles, each with a surface of its own, and a surface chunk for each.
std::string ManySurfaces(int64_t n) {
    Body tags, points, polygons, ptag, chunks;
    for (int64_t i = 0; i < n; ++i) tags.S0("s" + std::to_string(i));
    // Three points of three floats per triangle, none shared, so triangle i owns points 3i to 3i +
    // 2.
    for (int64_t i = 0; i < n; ++i) points.F4(float(i)).F4(0).F4(0).F4(float(i)).F4(1).F4(0).F4(float(i) + 1).F4(0).F4(0);
    polygons.Id("FACE");
    ptag.Id("SURF");
    for (int64_t i = 0; i < n; ++i) {
        // LWO2 stores indices below 65280 in two bytes and larger ones in four, so n must not
        // exceed 21760 here; 6000 triangles reach only 17999.
        polygons.U2(3).U2(uint16_t(3 * i)).U2(uint16_t(3 * i + 1)).U2(uint16_t(3 * i + 2));
        // Each pair is a polygon index and a tag index; polygon i takes tag i, the name written in
        // the same place in TAGS.
        ptag.U2(uint16_t(i)).U2(uint16_t(i));
    }
    chunks.Raw(PaddedChunk("TAGS", tags).bytes);
    chunks.Raw(PaddedChunk("LAYR", Body().U2(0).U2(0).F4(0).F4(0).F4(0).S0("layer")).bytes);
    // The order matters: polygons refer to the points before them, and the tag mapping to the
    // polygons before it.
    chunks.Raw(PaddedChunk("PNTS", points).bytes).Raw(PaddedChunk("POLS", polygons).bytes).Raw(PaddedChunk("PTAG", ptag).bytes);
    for (int64_t i = 0; i < n; ++i) {
        Body surface;
        // The name must equal the tag's text, as that is what ties this chunk to its polygon.
        surface.S0("s" + std::to_string(i)).S0("").Sub("COLR", Body().F4(0.5f).F4(0.25f).F4(1).U2(0));
        chunks.Raw(PaddedChunk("SURF", surface).bytes);
    }
    return Form(chunks);
}

// n layers of one triangle each, over `surfaces` surfaces.
std::string Layers(int64_t n, int64_t surfaces) {
    Body tags, chunks;
    for (int64_t i = 0; i < surfaces; ++i) tags.S0("s" + std::to_string(i));
    chunks.Raw(PaddedChunk("TAGS", tags).bytes);
    for (int64_t i = 0; i < n; ++i) {
        // The layer number is written in 16 bits, so n must stay within 65536.
        chunks.Raw(PaddedChunk("LAYR", Body().U2(uint16_t(i)).U2(0).F4(0).F4(0).F4(0).S0("l")).bytes);
        chunks.Raw(PaddedChunk("PNTS", Body().F4(float(i)).F4(0).F4(0).F4(float(i)).F4(1).F4(0).F4(float(i) + 1).F4(0).F4(0)).bytes);
        // Point indices start again at 0 with every layer's own points, so this chunk is the same
        // in each layer.
        chunks.Raw(PaddedChunk("POLS", Body().Id("FACE").U2(3).U2(0).U2(1).U2(2)).bytes);
        // Surfaces are handed out in turn: with 8 of them, layer 10 gets tag 2.
        chunks.Raw(PaddedChunk("PTAG", Body().Id("SURF").U2(0).U2(uint16_t(i % surfaces))).bytes);
    }
    return Form(chunks);
}
// The surface count is fixed, so only the layers grow with n.
std::string ManyLayers(int64_t n) { return Layers(n, 8); }
// As many surfaces as layers: a new layer must not copy every surface.
std::string LayersOfTheirOwn(int64_t n) { return Layers(n, n); }

using LightWaveLoader = N3DObjectLayer* (*)(const N3DString& path, N3DLightWaveLoadSettings* settings);

// The same measurement as ReadOBJ, with the loader passed in so that LWO2 and LWOB files share it.
void ReadLightWave(benchmark::State& state, Generator make, const char* name, LightWaveLoader load) {
    const std::string file = std::string(name) + std::to_string(state.range(0)) + ".lwo";
    const std::string text = make(state.range(0));
    {
        FILE* f = std::fopen((g_folder + "/" + file).c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    N3DLightWaveLoadSettings settings;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<N3DObjectLayer> layer(load(CorePath(file), &settings));
        benchmark::DoNotOptimize(layer.get());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["ms_per_MB"] = seconds * 1e3 / double(state.iterations()) / (double(text.size()) / 1048576.0);
}

// Like GROWTH, but tied to the LWO2 loader; sizes here must also agree with the list in main.
#define LWO2_GROWTH(fn, small)                                                                                \
    void BM_##fn(benchmark::State& state) { ReadLightWave(state, &fn, #fn, &LoadLWO2File); }                                   \
    BENCHMARK(BM_##fn)->Arg(small)->Arg(2 * (small))->Iterations(1)->Unit(benchmark::kMillisecond)

LWO2_GROWTH(ManySurfaces, 3000);
LWO2_GROWTH(ManyLayers, 5000);
LWO2_GROWTH(LayersOfTheirOwn, 4000);

// One LWOB polygon of n corners on a circle, the largest the format holds at the second size.
std::string RoundPolygon(int64_t n) {
    Body points, polygons;
    for (int64_t i = 0; i < n; ++i) {
        const double a = 6.283185307179586 * double(i) / double(n);
        // As floats, neighbours near an axis can share one coordinate, but the other still tells
        // them apart.
        points.F4(float(std::cos(a))).F4(float(std::sin(a))).F4(0);
    }
    // The corner count and the indices are 16 bits wide, which bounds n; the larger size, 65534,
    // still fits.
    polygons.U2(uint16_t(n));
    for (int64_t i = 0; i < n; ++i) polygons.U2(uint16_t(i));
    // LWOB numbers surfaces from 1, so this names the single entry of SRFS.
    polygons.U2(1);
    Body chunks, form;
    chunks.Raw(PaddedChunk("SRFS", Body().S0("s")).bytes).Raw(PaddedChunk("PNTS", points).bytes).Raw(PaddedChunk("POLS", polygons).bytes);
    form.Id("FORM").U4(uint32_t(chunks.bytes.size() + 4)).Id("LWOB").Raw(chunks.bytes);
    return std::string(form.bytes.begin(), form.bytes.end());
}

// Written out because LWO2_GROWTH would pass the LWO2 loader.
void BM_RoundPolygon(benchmark::State& state) { ReadLightWave(state, &RoundPolygon, "RoundPolygon", &LoadLWOBFile); }
BENCHMARK(BM_RoundPolygon)->Arg(32767)->Arg(65534)->Iterations(1)->Unit(benchmark::kMillisecond);

// An XML motion document of n actions in reverse timeline order.
std::string MotionActions(int64_t n) {
    std::string t = "<dorudidurizidaz>";
    // The test comes before the decrement, so n = 3 yields 2, 1, 0. Action i runs from i to i + 1,
    // so the actions adjoin without overlapping.
    for (int64_t i = n; i-- > 0;)
        t += "<ActionNodeClip><TimeClip><Start>" + std::to_string(i) + "</Start><End>" + std::to_string(i + 1) +
             "</End></TimeClip></ActionNodeClip>";
    return t + "</dorudidurizidaz>";
}

// Text at the bottom of 250 open elements: every end tag on the way out sees it.
std::string MotionDeepText(int64_t n) {
    std::string t = "<dorudidurizidaz>";
    // The depth is fixed, so only the text grows. A reader that copied the text at each of these
    // end tags would move 65536000 characters for n = 262144.
    for (int i = 0; i < 250; ++i) t += "<a>";
    t += std::string(size_t(n), 'x');
    for (int i = 0; i < 250; ++i) t += "</a>";
    return t + "</dorudidurizidaz>";
}

// Reads from memory, so no file access enters the time. Stream and mixer are made anew in each
// pass, so none starts from what an earlier one left.
void ReadMotion(benchmark::State& state, Generator make) {
    const std::string text = make(state.range(0));
    double seconds = 0.0;
    for (auto _ : state) {
        auto stream = std::make_shared<Zantor::ZTDataStream>();
        stream->Write(text.data(), int32_t(text.size()));
        // Writing leaves the position at the end; without this the load would start after the
        // document.
        stream->Seek(0);
        auto mixer = std::make_shared<Zantor::ZTActionMixer>();
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(Velkor::N3DMotionData::Load(stream, mixer,
                                                             std::make_shared<Velkor::VKDPoseCorrectionInfoTable>(),
                                                             std::make_shared<Velkor::VKDPoseCorrectionConfig>()));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["ms_per_MB"] = seconds * 1e3 / double(state.iterations()) / (double(text.size()) / 1048576.0);
}

#define MOTION_GROWTH(fn, small)                                                                              \
    void BM_##fn(benchmark::State& state) { ReadMotion(state, &fn); }                                      \
    BENCHMARK(BM_##fn)->Arg(small)->Arg(2 * (small))->Iterations(1)->Unit(benchmark::kMillisecond)

MOTION_GROWTH(MotionActions, 10000);
MOTION_GROWTH(MotionDeepText, 262144);

} // namespace

int main(int argc, char** argv) {
    // A writable array, because mkdtemp replaces the six X characters in place.
    char folder[] = "/tmp/qv_reader_growth_XXXXXX";
    if (!mkdtemp(folder)) return 1;
    g_folder = folder;
    BenchRatioPairs pairs;
    // Each entry holds a shape and its larger size, and must match a registered benchmark; the
    // smaller name is derived below.
    for (const char* name : {"OnePointFace/262144", "Fan/100000", "CopiedTriangle/131072", "RoundFace/32768",
                             "MaterialPerFace/40000", "LongLibraryName/524288", "MotionActions/20000",
                             "MotionDeepText/524288", "ManySurfaces/6000", "ManyLayers/10000",
                             "LayersOfTheirOwn/8000", "RoundPolygon/65534"}) {
        // The library appends this suffix to the name when Iterations is set.
        const std::string larger = std::string("BM_") + name + "/iterations:1";
        std::string smaller = larger;
        const size_t slash = smaller.find('/');
        const size_t end = smaller.find('/', slash + 1);
        // For BM_Fan/100000/iterations:1 the slashes are at 6 and 13, the number between them is
        // halved, and the partner becomes BM_Fan/50000/iterations:1.
        const int64_t n = std::stoll(smaller.substr(slash + 1, end - slash - 1)) / 2;
        smaller.replace(slash + 1, end - slash - 1, std::to_string(n));
        // The larger size goes first, as the printed ratio is larger over smaller.
        pairs.emplace_back(larger, smaller);
    }
    const int rc = RunBenchmarksWithRatios(argc, argv, pairs);
    // Only after the runs, since the benchmarks write and load their files in this folder.
    std::filesystem::remove_all(g_folder);
    return rc;
}
