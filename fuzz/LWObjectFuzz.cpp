// LightWave object files read from memory: the first byte picks LWO2 or LWOB and the options of the
// post-processing steps, the rest is the file. Every layer is then post-processed by every step, meshed
// and its materials made.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "lightwave/LWMesh.h"
#include "lightwave/LWObjectContext.h"
#include "lightwave/LWObjectRead.h"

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
    }
    LWObjectContextDestroy(&ctx);
    return 0;
}
