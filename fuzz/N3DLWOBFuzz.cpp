// First-format LightWave objects of any bytes read by the 3D core's own reader.
#include "N3DLightWaveFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 22) return 0;
    N3DCore::N3DLightWaveLoadSettings settings;
    ReadLightWaveObject(data, size, N3DCore::kLightWaveLWOB, settings);
    return 0;
}
