// LightWave objects whose shape alone once made a load cost the square or the cube of their size, each read
// with the 3D core's post-processing at n and at 4n in the same run: empty layers, one LWOB polygon of many
// corners, quads with discontinuous texture values, a fan of triangles each with its own value at the shared
// point, many surfaces, polygon tags over many tags, and one surface of many image textures (LWO2 blocks and
// LWOB textures), and files of many SURF, TAGS or LWOB SRFS chunks. Each shape's 4n time is printed over
// its n time. Apart, a file of many small vertex maps over many points: the memory its read takes is
// printed against the file's size. Freed memory stays with the process, as in the read benchmark.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "lightwave/LWMaterial.h"
#include "lightwave/LWObjectRead.h"
#include "lightwave/tests/LWBodyBuilder.h"

namespace {

using lwtest::Body;
using lwtest::PaddedChunk;
using lwtest::VarIndex;

std::vector<uint8_t> Form(const char* kind, const Body& content) {
    Body form;
    form.Id(kind).Raw(content.bytes);
    return PaddedChunk("FORM", form).bytes;
}

Body Layer() { return PaddedChunk("LAYR", Body().U2(0).U2(0).F4(0).F4(0).F4(0).S0("l")); }

// A w x n grid of unit quads: its points and its polygons.
void Grid(int w, int n, Body& points, Body& polygons) {
    for (int y = 0; y <= n / w; ++y)
        for (int x = 0; x <= w; ++x) points.F4(float(x)).F4(float(y)).F4(0);
    polygons.Id("FACE");
    for (int q = 0; q < n; ++q) {
        const uint32_t x = uint32_t(q % w), y = uint32_t(q / w), a = y * uint32_t(w + 1) + x;
        polygons.U2(4).Raw(VarIndex(a).bytes).Raw(VarIndex(a + 1).bytes).Raw(VarIndex(a + uint32_t(w) + 2).bytes).Raw(VarIndex(a + uint32_t(w) + 1).bytes);
    }
}

std::vector<uint8_t> EmptyLayers(int n) {
    Body b;
    b.Raw(PaddedChunk("TAGS", Body().S0("s")).bytes);
    for (int i = 0; i < n; ++i) b.Raw(Layer().bytes);
    return Form("LWO2", b);
}

// One star of n corners, every other one pulled in: concave, so it is no simple fan.
std::vector<uint8_t> LargePolygon(int n) {
    Body points, polygons;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * i / n, r = (i % 2) ? 0.5 : 1.0;
        points.F4(float(r * std::cos(a))).F4(float(r * std::sin(a))).F4(0);
    }
    polygons.U2(uint16_t(n));
    for (int i = 0; i < n; ++i) polygons.U2(uint16_t(i));
    polygons.U2(1);
    Body b;
    b.Raw(PaddedChunk("PNTS", points).bytes).Raw(PaddedChunk("SRFS", Body().S0("s")).bytes).Raw(PaddedChunk("POLS", polygons).bytes);
    return Form("LWOB", b);
}

std::vector<uint8_t> DiscontinuousQuads(int n) {
    Body points, polygons, vmad;
    const int w = 200;
    Grid(w, n, points, polygons);
    vmad.Id("TXUV").U2(2).S0("uv");
    for (int q = 0; q < n; ++q) {
        const uint32_t x = uint32_t(q % w), y = uint32_t(q / w), a = y * uint32_t(w + 1) + x;
        for (uint32_t p : {a, a + 1, a + uint32_t(w) + 2, a + uint32_t(w) + 1})
            vmad.Raw(VarIndex(p).bytes).Raw(VarIndex(uint32_t(q)).bytes).F4(0.5f).F4(0.25f);
    }
    Body b;
    b.Raw(PaddedChunk("TAGS", Body().S0("s")).bytes).Raw(Layer().bytes).Raw(PaddedChunk("PNTS", points).bytes);
    b.Raw(PaddedChunk("POLS", polygons).bytes).Raw(PaddedChunk("VMAD", vmad).bytes);
    return Form("LWO2", b);
}

// n triangles around point 0, each with its own discontinuous value there.
std::vector<uint8_t> DiscontinuousFan(int n) {
    Body points, polygons, vmad;
    points.F4(0).F4(0).F4(0);
    for (int i = 0; i <= n; ++i) {
        const double a = 2.0 * M_PI * i / (n + 1);
        points.F4(float(std::cos(a))).F4(float(std::sin(a))).F4(0);
    }
    polygons.Id("FACE");
    vmad.Id("TXUV").U2(2).S0("uv");
    for (int q = 0; q < n; ++q) {
        polygons.U2(3).Raw(VarIndex(0).bytes).Raw(VarIndex(uint32_t(q + 1)).bytes).Raw(VarIndex(uint32_t(q + 2)).bytes);
        vmad.Raw(VarIndex(0).bytes).Raw(VarIndex(uint32_t(q)).bytes).F4(float(q) / float(n)).F4(0);
    }
    Body b;
    b.Raw(PaddedChunk("TAGS", Body().S0("s")).bytes).Raw(Layer().bytes).Raw(PaddedChunk("PNTS", points).bytes);
    b.Raw(PaddedChunk("POLS", polygons).bytes).Raw(PaddedChunk("VMAD", vmad).bytes);
    return Form("LWO2", b);
}

// 100,000 points and n chunks of one weight each, every chunk a new map over all the points.
std::vector<uint8_t> ManySmallMaps(int n) {
    Body points;
    for (int i = 0; i < 100000; ++i) points.F4(float(i)).F4(0).F4(0);
    Body b;
    b.Raw(Layer().bytes).Raw(PaddedChunk("PNTS", points).bytes);
    for (int i = 0; i < n; ++i) b.Raw(PaddedChunk("VMAP", Body().Id("WGHT").U2(1).S0("w" + std::to_string(i)).U2(0).F4(1)).bytes);
    return Form("LWO2", b);
}

std::vector<uint8_t> ManySurfaces(int n) {
    Body tags, surfaces;
    for (int i = 0; i < n; ++i) tags.S0("s" + std::to_string(i));
    for (int i = 0; i < n; ++i) surfaces.Raw(PaddedChunk("SURF", Body().S0("s" + std::to_string(i)).S0("")).bytes);
    Body b;
    b.Raw(PaddedChunk("TAGS", tags).bytes).Raw(surfaces.bytes);
    return Form("LWO2", b);
}

std::vector<uint8_t> TagsOfPolygons(int n) {
    Body tags, points, polygons, ptag;
    for (int i = 0; i < n; ++i) tags.S0("t" + std::to_string(i));
    const int w = 100;
    Grid(w, n, points, polygons);
    ptag.Id("SURF");
    for (int q = 0; q < n; ++q) ptag.Raw(VarIndex(uint32_t(q)).bytes).U2(uint16_t(q));
    Body b;
    b.Raw(PaddedChunk("TAGS", tags).bytes).Raw(Layer().bytes).Raw(PaddedChunk("PNTS", points).bytes);
    b.Raw(PaddedChunk("POLS", polygons).bytes).Raw(PaddedChunk("PTAG", ptag).bytes);
    return Form("LWO2", b);
}

// One surface of n colour image blocks over one quad.
std::vector<uint8_t> TextureBlocks(int n) {
    Body points, polygons, surface;
    Grid(1, 1, points, polygons);
    surface.S0("s").S0("");
    for (int i = 0; i < n; ++i)
        surface.Sub("BLOK", Body()
                                .Sub("IMAP", Body().S0("\x80").Sub("CHAN", Body().Id("COLR")).Sub("ENAB", Body().U2(1)))
                                .Sub("PROJ", Body().U2(0))
                                .Sub("AXIS", Body().U2(2))
                                .Sub("IMAG", Body().U2(1)));
    Body b;
    b.Raw(PaddedChunk("TAGS", Body().S0("s")).bytes).Raw(Layer().bytes).Raw(PaddedChunk("PNTS", points).bytes);
    b.Raw(PaddedChunk("POLS", polygons).bytes).Raw(PaddedChunk("SURF", surface).bytes);
    return Form("LWO2", b);
}

// The LWOB form of the same: n colour image textures.
std::vector<uint8_t> LWOBTextures(int n) {
    Body points, polygons, surface;
    for (int i = 0; i < 4; ++i) points.F4(float(i & 1)).F4(float(i >> 1)).F4(0);
    polygons.U2(4).U2(0).U2(1).U2(3).U2(2).U2(1);
    surface.S0("s");
    for (int i = 0; i < n; ++i) surface.Sub("CTEX", Body().S0("Planar Image Map")).Sub("TIMG", Body().S0("image.png"));
    Body b;
    b.Raw(PaddedChunk("PNTS", points).bytes).Raw(PaddedChunk("SRFS", Body().S0("s")).bytes);
    b.Raw(PaddedChunk("POLS", polygons).bytes).Raw(PaddedChunk("SURF", surface).bytes);
    return Form("LWOB", b);
}

// Files of n chunks of one kind each: n SURF chunks over n tags, n TAGS chunks of one tag, n LWOB SRFS
// chunks of one surface name, each with a quad so that the surfaces are used.
std::vector<uint8_t> SurfaceChunks(int n) { return ManySurfaces(n); }
std::vector<uint8_t> TagChunks(int n) {
    Body points, polygons, b;
    Grid(1, 1, points, polygons);
    for (int i = 0; i < n; ++i) b.Raw(PaddedChunk("TAGS", Body().S0("t" + std::to_string(i))).bytes);
    b.Raw(Layer().bytes).Raw(PaddedChunk("PNTS", points).bytes).Raw(PaddedChunk("POLS", polygons).bytes);
    return Form("LWO2", b);
}
std::vector<uint8_t> LWOBSurfaceChunks(int n) {
    Body points, b;
    for (int i = 0; i < 4; ++i) points.F4(float(i & 1)).F4(float(i >> 1)).F4(0);
    b.Raw(PaddedChunk("PNTS", points).bytes);
    for (int i = 0; i < n; ++i) b.Raw(PaddedChunk("SRFS", Body().S0("s" + std::to_string(i))).bytes);
    b.Raw(PaddedChunk("POLS", Body().U2(4).U2(0).U2(1).U2(3).U2(2).U2(1)).bytes);
    return Form("LWOB", b);
}

// As the 3D core reads: triangulated, texture coordinates of the colour and diffuse channels.
void Read(benchmark::State& state, std::vector<uint8_t> (*make)(int)) {
    std::vector<uint8_t> bytes = make(int(state.range(0)));
    LWReadSettings s{};
    s.flags = 2 | 4;
    s.uvChannelA = LW_CHANNEL_COLOUR | LW_CHANNEL_DIFFUSE;
    s.uvChannelB = 1;
    s.uvOption = 14;
    for (auto _ : state) {
        FILE* stream = fmemopen(bytes.data(), bytes.size(), "rb");
        LWObjectContext* ctx = LWObjectOpenStream(stream, "shape.lwo", &s);
        fclose(stream);
        if (!ctx) state.SkipWithError("the object was not read");
        LWObjectContextDestroy(&ctx);
    }
}

// The budget's count of what the read took (it is refused), against the file's bytes and the maps' chunks'.
void BM_ManySmallMapsMemory(benchmark::State& state) {
    const int n = int(state.range(0));
    std::vector<uint8_t> bytes = ManySmallMaps(n);
    int64_t used = 0;
    for (auto _ : state) {
        LWObjectContext* ctx = LWObjectContextCreate(0);
        FILE* stream = fmemopen(bytes.data(), bytes.size(), "rb");
        if (LWObjectLoadLWO2Stream(ctx, stream, "maps.lwo") != LW_ERROR_BAD_FORMAT) state.SkipWithError("the file was not refused");
        fclose(stream);
        used = ctx->budgetUsed;
        LWObjectContextDestroy(&ctx);
    }
    const int64_t chunks = int64_t(bytes.size()) - int64_t(ManySmallMaps(0).size());
    state.counters["file_bytes"] = double(bytes.size());
    state.counters["map_chunk_bytes"] = double(chunks);
    state.counters["taken_bytes"] = double(used);
    state.counters["taken_per_file_byte"] = double(used) / double(bytes.size());
}

void BM_EmptyLayers(benchmark::State& state) { Read(state, EmptyLayers); }
void BM_DiscontinuousFan(benchmark::State& state) { Read(state, DiscontinuousFan); }
void BM_LargeLWOBPolygon(benchmark::State& state) { Read(state, LargePolygon); }
void BM_DiscontinuousQuads(benchmark::State& state) { Read(state, DiscontinuousQuads); }
void BM_ManySurfaces(benchmark::State& state) { Read(state, ManySurfaces); }
void BM_TagsOfPolygons(benchmark::State& state) { Read(state, TagsOfPolygons); }
void BM_TextureBlocks(benchmark::State& state) { Read(state, TextureBlocks); }
void BM_LWOBTextures(benchmark::State& state) { Read(state, LWOBTextures); }
void BM_SurfaceChunks(benchmark::State& state) { Read(state, SurfaceChunks); }
void BM_TagChunks(benchmark::State& state) { Read(state, TagChunks); }
void BM_LWOBSurfaceChunks(benchmark::State& state) { Read(state, LWOBSurfaceChunks); }
BENCHMARK(BM_EmptyLayers)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeLWOBPolygon)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiscontinuousQuads)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiscontinuousFan)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManySmallMapsMemory)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManySurfaces)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TagsOfPolygons)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextureBlocks)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LWOBTextures)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SurfaceChunks)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TagChunks)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LWOBSurfaceChunks)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Freed memory stays with the process, so that the scaling measured is the library's and not the page
    // faults of memory handed back and taken again.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_EmptyLayers/8000", "BM_EmptyLayers/2000"},
                                    {"BM_LargeLWOBPolygon/32000", "BM_LargeLWOBPolygon/8000"},
                                    {"BM_DiscontinuousQuads/40000", "BM_DiscontinuousQuads/10000"},
                                    {"BM_DiscontinuousFan/80000", "BM_DiscontinuousFan/20000"},
                                    {"BM_ManySurfaces/20000", "BM_ManySurfaces/5000"},
                                    {"BM_TagsOfPolygons/10000", "BM_TagsOfPolygons/2500"},
                                    {"BM_TextureBlocks/16000", "BM_TextureBlocks/4000"},
                                    {"BM_LWOBTextures/16000", "BM_LWOBTextures/4000"},
                                    {"BM_SurfaceChunks/80000", "BM_SurfaceChunks/20000"},
                                    {"BM_TagChunks/80000", "BM_TagChunks/20000"},
                                    {"BM_LWOBSurfaceChunks/80000", "BM_LWOBSurfaceChunks/20000"}});
}
