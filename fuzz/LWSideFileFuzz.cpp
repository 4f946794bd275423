// The side files of an object, ".uv" (both grammars) and ".vcl", read over a small fixed object: the first
// byte picks the file and the flags, the rest is its text, written beside the object in a private folder.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzKit.h"
#include "lightwave/LWObjectContext.h"
#include "lightwave/LWTexCoord.h"

namespace {

const std::string& Folder() {
    static const std::string folder = [] {
        std::string namePattern = fuzzkit::ScratchPattern("lwsidefuzz.XXXXXX");
        char* name = namePattern.data();
        return std::string(mkdtemp(name) ? name : "/tmp");
    }();
    return folder;
}

// Two quads and a triangle of two surfaces over eight points, with a colour map named by neither.
LWObjectContext* SmallObject() {
    LWObjectContext* ctx = LWObjectContextCreate(0);
    if (!ctx) return nullptr;
    ctx->kind = 2;
    const LWOperations& o = ctx->ops;
    o.SurfaceAdd(ctx, "s");
    o.SurfaceAdd(ctx, "t");
    o.LayerAdd(ctx, "layer");
    for (int i = 0; i < 8; ++i) {
        const double p[3] = {double(i % 4), double(i / 4), 0};
        o.PointAdd(ctx, p);
    }
    const int32_t a[4] = {0, 1, 5, 4}, b[4] = {1, 2, 6, 5}, c[3] = {2, 3, 7};
    o.PolygonAdd(ctx, 4, a, "s");
    o.PolygonAdd(ctx, 4, b, "t");
    o.PolygonAdd(ctx, 3, c, "s");
    snprintf(ctx->name, sizeof ctx->name, "%s/object.lwo", Folder().c_str());
    return ctx;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 1 << 20) return 0;
    LWObjectContext* ctx = SmallObject();
    if (!ctx) return 0;
    const bool vcl = data[0] & 1;
    const std::string path = Folder() + (vcl ? "/object.vcl" : "/object.uv");
    if (FILE* f = fopen(path.c_str(), "wb")) {
        fwrite(data + 1, 1, size - 1, f);
        fclose(f);
        if (vcl)
            ctx->ops.ColourCompute(ctx, (data[0] >> 1) & 3);
        else
            ctx->ops.UVComputeAll(ctx, 1, 1, LW_UV_SIDE_FILE | ((data[0] & 2) ? uint32_t(LW_UV_SHARE) : 0u) | LW_UV_SIDE_COLOURS | LW_UV_SIDE_NORMALS);
        remove(path.c_str());
    }
    LWObjectContextDestroy(&ctx);
    return 0;
}
