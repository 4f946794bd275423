// Second-format LightWave objects of any bytes read by the 3D core's own reader, once with the default
// settings and once grouped by layer without the half turn.
#include "N3DLightWaveFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 22) return 0;
    for (int pass = 0; pass < 2; ++pass) {
        N3DCore::N3DLightWaveLoadSettings settings;
        settings.groupByLayer = pass == 1;
        settings.halfTurnY = pass == 0;
        ReadLightWaveObject(data, size, N3DCore::kLightWaveLWO2, settings);
    }
    return 0;
}
