/*
 * Serves plug-in calls on image-material layers. Each entry runs inside PlugInEntry::Guarded with
 * a fallback result (null or 0), turns the handle into a layer through PlugInLayerOf, and checks
 * that layer before using it. Creation makes the layer first and then places it in the folder, and
 * a new handle is made once both have succeeded.
 */
#include "framework/document/parameters/ZTWrapImageLayer.h"

#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTPlugInEntryGuard.h"
#include "framework/document/canvas/ZTWrapLayer.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/parameters/ZTResizableImageDraw.h"

namespace Zantor {

// A kind outside 1 to 3 does not stop the creation: its 0 goes on as the layout argument.
int32_t ImageLayerLayoutOfColorKind(int32_t colorKind) {
    switch (colorKind) {
    case 1: return 3;
    case 2: return 19;
    case 3: return 35;
    default: return 0;
    }
}

ZTWrapLayer* ZTWrapImageLayerCreate(ZTWrapLayer* handle, int32_t index, ZTWrapOffscreen* image, int32_t colorKind,
                                    double first, double second, const char16_t* name, int32_t nameLength) {
    return PlugInEntry::Guarded<ZTWrapLayer*>(nullptr, [&]() -> ZTWrapLayer* {
        const auto folder = PlugInLayerOf(handle);
        if (!folder || !folder->IsFolder()) return nullptr;
        const auto canvas = handle->GetCanvas();
        // The handle must pass the null and liveness tests before GetOffscreen is called on it.
        const auto source = image && ZTPlugInHandle::IsLive(image) ? image->GetOffscreen() : nullptr;
        if (!canvas || !source) return nullptr;
        // The width and height are the canvas's in pixels, not those of the source image.
        const auto made = CreateImageMaterialLayer(canvas, canvas->GetWidthInPixels(), canvas->GetHeightInPixels(),
                                                   source, first, second, ImageLayerLayoutOfColorKind(colorKind));
        const auto layer = made ? InsertPlugInLayer(folder, made, index, name, nameLength) : nullptr;
        return layer ? new ZTWrapLayer(layer, canvas) : nullptr;
    });
}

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
