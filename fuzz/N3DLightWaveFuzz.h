#pragma once
// A LightWave object of any bytes read by the 3D core's own reader of one kind, from memory.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTDataStream.h"
#include "n3dcore/readers/N3DLightWaveLoad.h"
#include "n3dcore/mesh/N3DObjectLayer.h"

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
