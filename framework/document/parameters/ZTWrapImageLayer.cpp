#include "framework/document/parameters/ZTWrapImageLayer.h"

#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTPlugInEntryGuard.h"
#include "framework/document/canvas/ZTWrapLayer.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"

namespace Zantor {

int32_t ZTWrapImageLayerIsImageLayer(ZTWrapLayer* handle) {
    return PlugInEntry::Guarded(0, [&] { return IsResizableImageLayer(PlugInLayerOf(handle)) ? 1 : 0; });
}

int32_t ZTWrapImageLayerRefresh(ZTWrapLayer* handle) {
    return PlugInEntry::Guarded(0, [&] {
        const auto layer = PlugInLayerOf(handle);
        if (!IsResizableImageLayer(layer)) return 0;
        const auto image = layer->GetRenderOffscreen();
        if (!image) return 0;
        // The full update: every level of the render image, level 0 included, is drawn again.
        const SRect changed = layer->ReportOffscreenChangeAll(layer->GetRenderOffscreenRect(), image, nullptr);
        return changed.IsEmpty() ? 0 : 1;
    });
}

} // namespace Zantor
