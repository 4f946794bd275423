// LightWave scenes of any bytes read by the 3D core's own scene reader, from a folder that holds the
// objects its lines may name: once with the default settings, once grouped by layer.
#include "N3DLightWaveFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    const N3DCore::N3DString path = lwfuzz::WriteInput(data, size, "scene.lws");
    for (int pass = 0; pass < 2; ++pass) {
        N3DCore::N3DLightWaveLoadSettings settings;
        settings.groupByLayer = pass == 1;
        std::unique_ptr<N3DCore::N3DObjectLayer> layer(N3DCore::LoadLWSFile(path, &settings));
    }
    return 0;
}
