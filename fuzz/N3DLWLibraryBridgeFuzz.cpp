// LightWave files of any bytes read through the 3D core's bridge to the LightWave library: the first byte
// picks an object or a scene (from a folder holding the objects a scene may name), the rest is the file.
#include "N3DLightWaveFuzz.h"
#include "n3dcore/readers/N3DLWLibraryBridge.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 1 << 20) return 0;
    const bool scene = data[0] & 1;
    const N3DCore::N3DString path = lwfuzz::WriteInput(data + 1, size - 1, scene ? "scene.lws" : "object.lwo");
    const N3DCore::N3DModelScaleSettings settings{100.0f, 59.5f};
    try {
        std::unique_ptr<N3DCore::N3DObjectLayer> layer(scene ? N3DCore::LoadLWSFileWithLibrary(path, &settings)
                                                              : N3DCore::LoadLWOFileWithLibrary(path, &settings));
    } catch (const std::exception&) {
        // The model loader's caller turns what the bridge passes on into no model.
    }
    return 0;
}
