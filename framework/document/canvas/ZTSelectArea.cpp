#include "framework/document/canvas/ZTSelectArea.h"

#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"

namespace Zantor {

ZTSelectArea::~ZTSelectArea() = default;

std::shared_ptr<ZTSelectArea> ZTSelectArea::Create(const std::shared_ptr<ZTCanvas>& canvas) {
    std::shared_ptr<ZTSelectArea> area(new ZTSelectArea());
    area->m_self = area;
    if (!canvas) return area;
    const int32_t w = canvas->GetWidthInPixels(), h = canvas->GetHeightInPixels();
    // The selection is never written: its layer takes no ids, so an unchanged save stores the same counters.
    area->m_layer =
        ZTLayer::CreateUnstoredWithColorType(canvas, w, h, SLayerColorType{1, 1, 0}, canvas->GetChannelBytes(), w, h);
    area->m_layer->SetTypeFlags(LayerBits::kTypeCanvasOwned, true);
    return area;
}

} // namespace Zantor
