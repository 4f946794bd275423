// LightWave object files read from memory: the first byte picks LWO2 or LWOB, the rest is the file. The
// object is then post-processed by every step the table holds and dumped.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "lightwave/LWObjectContext.h"
#include "lightwave/LWObjectRead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 1 << 22) return 0;
    LWObjectContext* ctx = LWObjectContextCreate(0);
    if (!ctx) return 0;
    FILE* stream = fmemopen(const_cast<uint8_t*>(data + 1), size - 1 ? size - 1 : 1, "rb");
    if (stream) {
        const int32_t r = data[0] & 1 ? LWObjectLoadLWOBStream(ctx, stream, "fuzz.lwo") : LWObjectLoadLWO2Stream(ctx, stream, "fuzz.lwo");
        fclose(stream);
        const LWOperations& o = ctx->ops;
        for (int32_t l = 0; r == LW_OK && l < o.LayerCount(ctx); ++l) {
            o.LayerSelect(ctx, l);
            if (o.UVComputeAll) o.UVComputeAll(ctx, 3, 1, 14);
            if (o.NormalCompute) o.NormalCompute(ctx, 0);
            if (o.ColourCompute) o.ColourCompute(ctx, 0);
            if (o.PolygonsTriangulate) o.PolygonsTriangulate(ctx, 0);
            if (o.PolygonsSortBySurface) o.PolygonsSortBySurface(ctx);
            if (o.EdgesBuild) o.EdgesBuild(ctx);
        }
        for (int32_t s = 0; s < ctx->surfaceCount; ++s)
            if (o.SurfaceMaterial) o.SurfaceMaterial(ctx, s);
    }
    LWObjectContextDestroy(&ctx);
    return 0;
}
