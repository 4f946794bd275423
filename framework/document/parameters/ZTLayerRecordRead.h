#pragma once
// Reading a layer's stored record with a reader that refuses damaged bytes with a ZTException of a code
// of its own: the layer then opens without the record and the open names the part on the canvas. The
// stored bytes stay as they were, since each kind writes its record only while the layer holds one.
#include <cstdint>
#include <memory>

#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/foundation/ZTException.h"

namespace Zantor {

template <class Read>
auto ReadLayerRecord(const std::shared_ptr<ZTLayer>& layer, ZTUnreadPart part, Read&& read,
                     int16_t damagedCode = 1) -> decltype(read()) {
    try {
        return read();
    } catch (const ZTException& e) {
        if (e.GetCode() != damagedCode) throw;
        ZTCanvas::NoteUnreadPart(layer, part);
        return nullptr;
    }
}

} // namespace Zantor
