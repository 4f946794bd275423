#pragma once
// The plain-function table through which file plug-ins make image-material layers and place their
// images. Pointer-sized slots, the first the table's size in bytes; every handle returned is new and the
// plug-in gives it back to Release.
#include <cstdint>
#include <memory>

#include "framework/document/canvas/ZTWrapLayer.h"

namespace Zantor {

class ZTLayer;
class ZTResizableImageInfo;

// The placement record of a layer, shared: edits act on the layer at once and mark it changed.
class ZTWrapResizableImage : public ZTPlugInHandle {
public:
    ZTWrapResizableImage(const std::shared_ptr<ZTResizableImageInfo>& info, const std::weak_ptr<ZTLayer>& layer)
        : m_info(info), m_layer(layer) {}
    const std::shared_ptr<ZTResizableImageInfo>& GetInfo() const { return m_info; }
    std::shared_ptr<ZTLayer> GetLayer() const { return m_layer.lock(); }

private:
    std::shared_ptr<ZTResizableImageInfo> m_info;
    std::weak_ptr<ZTLayer> m_layer;
};

struct SResizableImageFunctionsForPlugIn {
    uintptr_t size;
    // The image placed on the rectangle (canvas pixels) in the folder at the index (below 0 appended), its
    // render image of the canvas's size. Null when the folder is not one or there is no image.
    ZTWrapLayer* (*CreateResizableImageLayer)(ZTWrapLayer* folder, int32_t index, ZTWrapOffscreen* image, int32_t left,
                                              int32_t top, int32_t right, int32_t bottom, int32_t tilingFlags);
    void (*Release)(void* handle);
    int32_t (*IsResizableImageLayer)(ZTWrapLayer* layer);
    ZTWrapResizableImage* (*ResizableImageFromLayer)(ZTWrapLayer* layer);
    // Draws the layer's whole render image; 0 for another kind of layer.
    int32_t (*RenderResizableImageLayer)(ZTWrapLayer* layer);
    // Values that are not finite numbers change nothing: a record holding them could not be stored.
    void (*SetScaleAndAngle)(ZTWrapResizableImage* image, double scaleX, double scaleY, double degrees);
    void (*MoveTo)(ZTWrapResizableImage* image, double x, double y);
    void (*SetInterpolation)(ZTWrapResizableImage* image, int32_t value);
    void (*MoveFirstPointTo)(ZTWrapResizableImage* image, double x, double y);
};

SResizableImageFunctionsForPlugIn* GetResizableImageFunctions();

} // namespace Zantor
