#pragma once
// LightWave inputs of any bytes for the 3D core: objects read by its own reader of one kind from memory,
// and files written into a scratch drive C: (objects beside them) for its scene reader and for the
// LightWave library bridges.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTDataStream.h"
#include "fuzz/FuzzKit.h"
#include "lightwave/LWObjectContext.h"
#include "n3dcore/mesh/N3DObjectLayer.h"
#include "n3dcore/readers/N3DLightWaveLoad.h"
#include "win32compat/kernel/DataRoot.h"

inline void ReadLightWaveObject(const uint8_t* data, size_t size, int32_t kind,
                                N3DCore::N3DLightWaveLoadSettings& settings) {
    try {
        auto stream = std::make_shared<Zantor::ZTDataStream>();
        stream->Write(data, int32_t(size));
        stream->Seek(0);
        Zantor::ZTImportStream reader(stream);
        std::unique_ptr<N3DCore::N3DObjectLayer> layer(
            N3DCore::LoadLightWaveFile(Zantor::ZTString("Z:\\fuzz\\object.lwo"), stream, &reader, kind, &settings));
    } catch (...) {
        // The entry points turn these into a null layer.
    }
}

namespace lwfuzz {

// An LWO2 object of the given layers of one triangle each, written by the library.
inline void WriteObject(const std::string& path, int layers) {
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

// The scratch drive C: of the process, with C:\s holding "box.lwo" (two layers) and "Objects\box.lwo";
// removed at exit.
inline const std::string& SceneFolder() {
    static const std::string folder = [] {
        static std::string root;
        std::string pattern = fuzzkit::ScratchPattern("n3dlwfuzz-XXXXXX");
        if (!mkdtemp(pattern.data())) abort();
        root = pattern;
        setenv("QUILVANE_PREFIX", root.c_str(), 1);
        atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(root, ignored);
        });
        // The library's copies of names it cannot open travel in events keyed by identifiers.
        Zantor::ZTIdentifierRegistry::Create();
        const std::string scene = w32c::DriveC() + "/s";
        std::filesystem::create_directories(scene + "/Objects");
        WriteObject(scene + "/box.lwo", 2);
        WriteObject(scene + "/Objects/box.lwo", 1);
        return scene;
    }();
    return folder;
}

// The bytes as C:\s\<name>, the path the readers are given.
inline N3DCore::N3DString WriteInput(const uint8_t* data, size_t size, const std::string& name) {
    std::ofstream(SceneFolder() + "/" + name, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    return N3DCore::N3DString(Zantor::ZTString(("C:\\s\\" + name).c_str()));
}

} // namespace lwfuzz
