// Vertex colours shared between the corners at a point (colour option 1): grids of 100 x 100 and 300 x 300
// quads with an RGBA map over every point, read with colours; the counter "per_corner" is the large grid's
// time per corner over the small one's, 1 when the cost follows the corners (each corner's search walks
// the corners at its own point, never every polygon).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "lightwave/LWObjectRead.h"
#include "lightwave/tests/LWBodyBuilder.h"

namespace {

using Clock = std::chrono::steady_clock;
using lwtest::Body;
using lwtest::PaddedChunk;
using lwtest::VarIndex;

// Writes an n x n grid of unit quads as an LWO2 file and returns its path. Points run row by row,
// n + 1 to a row, so point (x, y) has index y * (n + 1) + x; the polygons and the colour map both
// rely on that numbering.
std::string Generate(const std::string& folder, int n) {
    Body points, polygons, tags, colours;
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x) points.F4(float(x)).F4(float(y)).F4(0);
    // The surface's VCOL sub-chunk below refers to the map by this name, so the two spellings must
    // agree.
    colours.Id("RGBA").U2(4).S0("paint");
    for (int i = 0; i < (n + 1) * (n + 1); ++i) colours.Raw(VarIndex(uint32_t(i)).bytes).F4(float(i % 7) / 7).F4(0.5f).F4(0.25f).F4(1);
    polygons.Id("FACE");
    tags.Id("SURF");
    uint32_t count = 0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // For n = 100 the quad at x = 0, y = 1 gets a = 101, b = 102, c = 203 and d = 202, a
            // walk around its edge. An inner point has four corners whatever n is.
            const uint32_t a = uint32_t(y * (n + 1) + x), b = a + 1, c = a + uint32_t(n) + 2, d = a + uint32_t(n) + 1;
            polygons.U2(4).Raw(VarIndex(a).bytes).Raw(VarIndex(b).bytes).Raw(VarIndex(c).bytes).Raw(VarIndex(d).bytes);
            tags.Raw(VarIndex(count++).bytes).U2(0);
        }
    Body form;
    // In LWO2 a VMAP belongs to the point list before it and a PTAG to the polygon list before it,
    // so the order of these chunks matters.
    form.Id("LWO2")
        .Raw(PaddedChunk("TAGS", Body().S0("s")).bytes)
        .Raw(PaddedChunk("LAYR", Body().U2(0).U2(0).F4(0).F4(0).F4(0).S0("grid")).bytes)
        .Raw(PaddedChunk("PNTS", points).bytes)
        .Raw(PaddedChunk("VMAP", colours).bytes)
        .Raw(PaddedChunk("POLS", polygons).bytes)
        .Raw(PaddedChunk("PTAG", tags).bytes)
        .Raw(PaddedChunk("SURF", Body().S0("s").S0("").Sub("VCOL", Body().F4(1).U2(0).Id("RGBA").S0("paint"))).bytes);
    const Body file = PaddedChunk("FORM", form);
    const std::string path = folder + "/colours" + std::to_string(n) + ".lwo";
    if (FILE* f = fopen(path.c_str(), "wb")) {
        fwrite(file.Data(), 1, file.bytes.size(), f);
        fclose(f);
    }
    return path;
}

double ReadWithColours(const std::string& path) {
    LWReadSettings s{};
    s.flags = 32;
    s.colourOption = 1;
    const auto t0 = Clock::now();
    LWObjectContext* ctx = LWObjectOpen(path.c_str(), &s);
    const auto t1 = Clock::now();
    // A read that yields no colours must not pass for a fast one. This check and the destruction
    // lie outside the timed span.
    if (!ctx || ctx->ops.ColourCount(ctx) <= 0) std::abort();
    LWObjectContextDestroy(&ctx);
    return std::chrono::duration<double>(t1 - t0).count();
}

void SharedColours(benchmark::State& state) {
    constexpr int kSmall = 100, kLarge = 300;
    char name[] = "/tmp/lwcolourbench.XXXXXX";
    const std::string folder = mkdtemp(name) ? name : "/tmp";
    const std::string small = Generate(folder, kSmall), large = Generate(folder, kLarge);
    double smallSeconds = 0, largeSeconds = 0;
    for (auto _ : state) {
        smallSeconds += ReadWithColours(small);
        largeSeconds += ReadWithColours(large);
    }
    // Four corners to a quad cancel out, so quads serve as the divisor: 10 ms over 10,000 and 90
    // ms over 90,000 give 1, while work growing with the square of the corners would give 9.
    const double perCorner = (largeSeconds / (kLarge * kLarge)) / (smallSeconds / (kSmall * kSmall));
    state.counters["small_ms"] = smallSeconds * 1000;
    state.counters["large_ms"] = largeSeconds * 1000;
    state.counters["per_corner"] = perCorner;
    std::printf("shared colours: %.1f ms and %.1f ms, per corner %.2fx\n", smallSeconds * 1000, largeSeconds * 1000, perCorner);
    remove(small.c_str());
    remove(large.c_str());
    // rmdir takes only an empty directory, so the files go first.
    rmdir(folder.c_str());
}
BENCHMARK(SharedColours)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
