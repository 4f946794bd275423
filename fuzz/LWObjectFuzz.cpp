// LightWave object files read from memory: the first byte picks LWO2 or LWOB and the options of the
// post-processing steps, the rest is the file. The object is written in both kinds and read back, then
// every layer is post-processed by every step and meshed, its materials made and the whole dumped.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzKit.h"
#include "lightwave/LWMesh.h"
#include "lightwave/LWObjectContext.h"
#include "lightwave/LWObjectRead.h"
#include "lightwave/LWObjectWrite.h"

namespace {

const std::string& Folder() {
    static const std::string folder = [] {
        std::string namePattern = fuzzkit::ScratchPattern("lwobjectfuzz.XXXXXX");
        char* name = namePattern.data();
        return std::string(mkdtemp(name) ? name : "/tmp");
    }();
    return folder;
}

// Writes the object in the kind and reads the file back into a context of its own.
void RoundTrip(LWObjectContext* ctx, int32_t kind) {
    const std::string path = Folder() + (kind == 1 ? "/object.lwob" : "/object.lwo2");
    if (ctx->ops.ObjectWrite(ctx, path.c_str(), kind, 0) == LW_OK) {
        LWObjectContext* back = LWObjectContextCreate(0);
        if (back) back->ops.ObjectRead(back, path.c_str(), kind, nullptr);
        LWObjectContextDestroy(&back);
    }
    remove(path.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 1 << 22) return 0;
    LWObjectContext* ctx = LWObjectContextCreate(0);
    if (!ctx) return 0;
    FILE* stream = fmemopen(const_cast<uint8_t*>(data + 1), size - 1 ? size - 1 : 1, "rb");
    if (stream) {
        const uint8_t pick = data[0];
        const int32_t r = pick & 1 ? LWObjectLoadLWOBStream(ctx, stream, "fuzz.lwo") : LWObjectLoadLWO2Stream(ctx, stream, "fuzz.lwo");
        fclose(stream);
        const LWOperations& o = ctx->ops;
        if (r == LW_OK) {
            RoundTrip(ctx, 2);
            o.LayerSelect(ctx, 0);
            RoundTrip(ctx, 1);
        }
        const LWMeshSettings mesh = {uint32_t(pick >> 1) & 7, uint32_t(pick >> 4) & 1, (pick >> 5) & 1 ? 6 : 0, 3};
        for (int32_t l = 0; r == LW_OK && l < o.LayerCount(ctx); ++l) {
            o.LayerSelect(ctx, l);
            o.UVComputeAll(ctx, 0xFF, 2, (pick & 2) ? 14 : 4);
            o.NormalCompute(ctx, (pick >> 2) & 7);
            o.ColourCompute(ctx, (pick >> 5) & 3);
            o.PolygonsTriangulate(ctx, (pick >> 6) & 3);
            o.PolygonsSortBySurface(ctx);
            o.EdgesBuild(ctx);
            o.MeshesBuild(ctx, &mesh);
        }
        for (int32_t s = 0; s < ctx->surfaceCount; ++s) o.SurfaceMaterial(ctx, s);
        static FILE* const sink = fopen("/dev/null", "w");
        o.ObjectDump(ctx, sink);
    }
    LWObjectContextDestroy(&ctx);
    return 0;
}
