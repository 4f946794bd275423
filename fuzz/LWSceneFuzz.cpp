// LightWave scene files: the first byte picks the header (version 1, version 3, or the input's own), whether
// the objects are loaded, whether version-1 motions become channels and the objects' post-processing; the
// rest is the scene text. It is read from a folder that also holds an object of two layers under
// "Objects/" and a link that leads out of the folder, so that the object loading and the root check run
// too. Every item's vectors, motion and channels are then evaluated at a few times, its keys looked up,
// lights checked against objects, and the whole scene dumped.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzKit.h"
#include "lightwave/LWObjectContext.h"
#include "lightwave/LWSceneContext.h"

namespace {

// An object of layers layers of one triangle each.
void WriteObject(const std::string& path, int layers) {
    LWObjectContext* ctx = LWObjectContextCreate(0);
    if (!ctx) return;
    const LWOperations& o = ctx->ops;
    o.SurfaceAdd(ctx, "Default");
    for (int l = 0; l < layers; ++l) {
        o.LayerAdd(ctx, ("layer" + std::to_string(l)).c_str());
        const double a[3] = {0, 0, double(l)}, b[3] = {1, 0, 0}, c[3] = {0, 1, 0};
        const int32_t corners[3] = {o.PointAdd(ctx, a), o.PointAdd(ctx, b), o.PointAdd(ctx, c)};
        o.PolygonAdd(ctx, 3, corners, "Default");
    }
    o.ObjectWrite(ctx, path.c_str(), 2, 0);
    LWObjectContextDestroy(&ctx);
}

const std::string& Folder() {
    static const std::string folder = [] {
        std::string namePattern = fuzzkit::ScratchPattern("lwscenefuzz.XXXXXX");
        char* name = namePattern.data();
        const std::string made = mkdtemp(name) ? name : "/tmp";
        const std::string scene = made + "/scene";
        mkdir(scene.c_str(), 0700);
        mkdir((scene + "/Objects").c_str(), 0700);
        WriteObject(scene + "/Objects/Cube.lwo", 2);
        WriteObject(made + "/Outside.lwo", 1);
        const int linked = symlink((made + "/Outside.lwo").c_str(), (scene + "/Objects/Out.lwo").c_str());
        (void)linked;  // without it the root check has one case less to refuse
        return scene;
    }();
    return folder;
}

void Evaluate(LWSceneContext* ctx) {
    const LWSceneOperations& o = ctx->ops;
    const double times[] = {0.0, 0.5, double(ctx->LastFrame), -3.0, 1e7};
    int32_t count = 0;
    for (LWSceneItem* item = ctx->items; item && count < 256; item = item->next, ++count) {
        double out[3];
        for (int32_t vector : {LW_SCENE_POSITION, LW_SCENE_ROTATION, LW_SCENE_SCALE, LW_SCENE_PIVOT_POSITION,
                               LW_SCENE_PIVOT_ROTATION})
            for (double t : times) {
                o.GetItemVector(ctx, item, vector, t, out);
                o.EvaluateMotion(ctx, o.MotionOf(ctx, item), vector, t * 30, out);
            }
        for (int32_t channel = 0; channel < 9; ++channel) {
            LWSceneEnvelope* e = o.ChannelOf(ctx, item, channel);
            if (!e) continue;
            for (double t : times) {
                double v = 0;
                o.EvaluateEnvelope(ctx, e, t, &v);
                o.KeyAtTime(ctx, e, t);
            }
        }
        o.ItemName(ctx, item);
        o.ParentOf(ctx, item);
        o.TargetOf(ctx, item);
        if (item->kind == LW_SCENE_OBJECT)
            for (LWSceneItem* light = o.FirstItem(ctx, LW_SCENE_LIGHT, nullptr); light; light = o.NextItem(ctx, light))
                o.IsLitBy(ctx, item, light);
    }
    static FILE* const sink = fopen("/dev/null", "w");
    if (sink) o.DumpScene(ctx, sink);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 1 << 20) return 0;
    const uint8_t pick = data[0];
    const std::string path = Folder() + "/scene.lws";
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) return 0;
    const int header = pick & 3;
    if (header == 0) fputs("LWSC\n1\n", file);
    if (header == 1) fputs("LWSC\n3\n", file);
    fwrite(data + 1, 1, size - 1, file);
    fclose(file);
    const uint32_t flags = ((pick >> 2) & 1 ? LW_SCENE_LOAD_OBJECTS : 0) | ((pick >> 3) & 1 ? LW_SCENE_CONVERT_MOTIONS : 0);
    LWReadSettings settings{};
    settings.flags = uint32_t(pick >> 4) & 0x0B;  // sort, triangulate, normals
    LWSceneContext* ctx = LWSceneContextCreate(path.c_str(), flags, &settings);
    if (ctx) Evaluate(ctx);
    LWSceneContextDestroy(&ctx);
    return 0;
}
