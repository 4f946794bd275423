#pragma once
// Scene files and small objects written into the test's data root.
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "lightwave/LWObjectContext.h"
#include "lightwave/LWSceneContext.h"
#include "testkit/TempPrefix.h"

namespace lwtest {

// A folder below the data root (made when missing).
inline std::string SceneFolder(const std::string& name = "scenes") {
    const std::string folder = testkit::CurrentPrefix() + "/" + name;
    mkdir(folder.c_str(), 0700);
    return folder;
}

inline std::string WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

inline std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes the text as a scene file and opens it.
inline LWSceneContext* OpenScene(const std::string& text, uint32_t flags = 0, const LWReadSettings* settings = nullptr,
                                 const std::string& name = "test.lws") {
    const std::string path = WriteText(SceneFolder() + "/" + name, text);
    return LWSceneContextCreate(path.c_str(), flags, settings);
}

// An LWO2 object of layers triangles, layer i holding i + 1 triangles.
inline bool WriteLayeredObject(const std::string& path, int layers) {
    LWObjectContext* ctx = LWObjectContextCreate(0);
    if (!ctx) return false;
    const LWOperations& o = ctx->ops;
    o.SurfaceAdd(ctx, "Default");
    for (int l = 0; l < layers; ++l) {
        o.LayerAdd(ctx, ("layer" + std::to_string(l)).c_str());
        for (int t = 0; t <= l; ++t) {
            const double a[3] = {double(t), 0, 0}, b[3] = {double(t) + 1, 0, 0}, c[3] = {double(t), 1, 0};
            const int32_t corners[3] = {o.PointAdd(ctx, a), o.PointAdd(ctx, b), o.PointAdd(ctx, c)};
            o.PolygonAdd(ctx, 3, corners, "Default");
        }
    }
    const bool ok = o.ObjectWrite(ctx, path.c_str(), 2, 0) == LW_OK;
    LWObjectContextDestroy(&ctx);
    return ok;
}

} // namespace lwtest
