// Reading generated LWO2 objects of 10k and 200k polygons with the post-processing the 3D core asks for
// (triangulation, normals, texture coordinates: mask 3, count 1, UV flags 14), beside "assimp info" on the
// same files in the same run; the counter "ratio" is the library's time over the other reader's, and
// "per_polygon" the 200k object's time per polygon over the 10k one's. Each file is read once before the
// timing, and freed memory stays with the process, so that the scaling measured is the library's and not
// the first-touch page faults of the machine (which a fresh "assimp" process pays as well).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lightwave/LWObjectRead.h"
#include "lightwave/tests/LWBodyBuilder.h"

namespace {

using Clock = std::chrono::steady_clock;
using lwtest::Body;
using lwtest::PaddedChunk;
using lwtest::VarIndex;

// A w x h grid on a gentle wave: quads, every eighth cell a concave pentagon dented at its top; one
// smoothed surface with a planar colour image texture.
std::string Generate(const std::string& folder, int w, int h) {
    Body points, polygons, tags;
    auto point = [&](double x, double y, double z) { points.F4(float(x)).F4(float(y)).F4(float(z)); };
    for (int y = 0; y <= h; ++y)
        for (int x = 0; x <= w; ++x) point(x, y, 0.3 * std::sin(x * 0.2) * std::cos(y * 0.3));
    uint32_t next = uint32_t((w + 1) * (h + 1));
    polygons.Id("FACE");
    tags.Id("SURF");
    uint32_t count = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t a = uint32_t(y * (w + 1) + x), b = a + 1, c = a + uint32_t(w) + 2, d = a + uint32_t(w) + 1;
            if ((x + y) % 8 == 0) {
                point(x + 0.5, y + 0.6, 0.3 * std::sin(x * 0.2) * std::cos(y * 0.3));
                polygons.U2(5).Raw(VarIndex(a).bytes).Raw(VarIndex(b).bytes).Raw(VarIndex(c).bytes).Raw(VarIndex(next++).bytes).Raw(VarIndex(d).bytes);
            } else {
                polygons.U2(4).Raw(VarIndex(a).bytes).Raw(VarIndex(b).bytes).Raw(VarIndex(c).bytes).Raw(VarIndex(d).bytes);
            }
            tags.Raw(VarIndex(count++).bytes).U2(0);
        }
    const Body block = Body()
                           .Sub("IMAP", Body().S0("\x80").Sub("CHAN", Body().Id("COLR")).Sub("ENAB", Body().U2(1)))
                           .Sub("TMAP", Body()
                                            .Sub("CNTR", Body().F4(float(w) / 2).F4(float(h) / 2).F4(0).U2(0))
                                            .Sub("SIZE", Body().F4(float(w)).F4(float(h)).F4(1).U2(0))
                                            .Sub("ROTA", Body().F4(0).F4(0).F4(0).U2(0))
                                            .Sub("CSYS", Body().U2(0)))
                           .Sub("PROJ", Body().U2(0))
                           .Sub("AXIS", Body().U2(2))
                           .Sub("IMAG", Body().U2(1));
    const Body surface = Body()
                             .S0("s")
                             .S0("")
                             .Sub("COLR", Body().F4(0.8f).F4(0.7f).F4(0.6f).U2(0))
                             .Sub("DIFF", Body().F4(1).U2(0))
                             .Sub("SMAN", Body().F4(1.2f))
                             .Sub("BLOK", block);
    Body form;
    form.Id("LWO2")
        .Raw(PaddedChunk("TAGS", Body().S0("s")).bytes)
        .Raw(PaddedChunk("LAYR", Body().U2(0).U2(0).F4(0).F4(0).F4(0).S0("grid")).bytes)
        .Raw(PaddedChunk("PNTS", points).bytes)
        .Raw(PaddedChunk("POLS", polygons).bytes)
        .Raw(PaddedChunk("PTAG", tags).bytes)
        .Raw(PaddedChunk("CLIP", Body().U4(1).Sub("STIL", Body().S0("images/grid.png"))).bytes)
        .Raw(PaddedChunk("SURF", surface).bytes);
    const Body file = PaddedChunk("FORM", form);
    const std::string path = folder + "/grid" + std::to_string(w * h) + ".lwo";
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(file.Data(), 1, file.bytes.size(), f);
    fclose(f);
    return path;
}

const std::string& Folder() {
    static const std::string folder = [] {
        char name[] = "/tmp/lwreadbench.XXXXXX";
        return std::string(mkdtemp(name) ? name : "/tmp");
    }();
    return folder;
}

double ReadOurs(const std::string& path, int32_t& polygons) {
    LWReadSettings s{};
    s.flags = 2 | 4 | 8;
    s.uvChannelA = 3;
    s.uvChannelB = 1;
    s.uvOption = 14;
    const auto t0 = Clock::now();
    LWObjectContext* ctx = LWObjectOpen(path.c_str(), &s);
    const auto t1 = Clock::now();
    polygons = ctx ? ctx->ops.PolygonCount(ctx) : -1;
    LWObjectContextDestroy(&ctx);
    return std::chrono::duration<double>(t1 - t0).count();
}

double ReadAssimp(const std::string& path) {
    std::string a0 = "/usr/bin/assimp", a1 = "info", a2 = path;
    char* const argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto t0 = Clock::now();
    pid_t child = 0;
    int status = 0;
    const bool ran = posix_spawn(&child, argv[0], &actions, nullptr, argv, environ) == 0 && waitpid(child, &status, 0) == child;
    const auto t1 = Clock::now();
    posix_spawn_file_actions_destroy(&actions);
    return ran && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? std::chrono::duration<double>(t1 - t0).count() : NAN;
}

void ReadAndPostProcess(benchmark::State& state) {
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    const std::string small = Generate(Folder(), 100, 100), large = Generate(Folder(), 500, 400);
    double ours10k = 0, ours200k = 0, theirs10k = 0, theirs200k = 0;
    int32_t polygons10k = 0, polygons200k = 0;
    ReadOurs(small, polygons10k);
    ReadOurs(large, polygons200k);
    for (auto _ : state) {
        ours10k += ReadOurs(small, polygons10k);
        ours200k += ReadOurs(large, polygons200k);
        theirs10k += ReadAssimp(small);
        theirs200k += ReadAssimp(large);
    }
    state.counters["ours_10k_ms"] = ours10k * 1000;
    state.counters["ours_200k_ms"] = ours200k * 1000;
    state.counters["ratio_10k"] = ours10k / theirs10k;
    state.counters["ratio_200k"] = ours200k / theirs200k;
    state.counters["per_polygon"] = (ours200k / 200000) / (ours10k / 10000);
    state.counters["triangles_200k"] = polygons200k;
    remove(small.c_str());
    remove(large.c_str());
}
BENCHMARK(ReadAndPostProcess)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
