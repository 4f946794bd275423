#pragma once
// Making a layer material in memory from layers of another canvas: its canvas holding copies of the
// layers, its item bank, its switches and tone; the picture that stands for it; its fit switch. Nothing
// here touches a file or a catalog.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTMath.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTCanvasItemBank;
class ZTCropFrame;
class ZTLayer;
class ZTMaterial;
class ZTSelectArea;
class ZTVOffscreen;

// The source side of a material made from layers: all layers of one canvas of width x height pixels.
struct SLayerMaterialSource {
    std::vector<std::shared_ptr<ZTLayer>> layers;
    // Nonzero: the material is the first layer alone, cut to its own bounds.
    int32_t singleLayer = 0;
    std::shared_ptr<ZTLayer> rootFolder;
    std::shared_ptr<ZTCanvasItemBank> itemBank;
    std::shared_ptr<ZTSelectArea> area;
    int32_t width = 0, height = 0;
    double resolution = 0.0;
    // The canvas depth (channel bytes) of the new canvas and of the picture the bounds are measured in.
    int32_t colorKind = 1;
};

// Empty when the material, its canvas or its folder cannot be made, or the one source layer not placed.
std::shared_ptr<ZTMaterial> CreateLayerMaterialFromLayers(const ZTString& path, int32_t contentType,
                                                          const SLayerMaterialSource& source);
// placeLayers: the children are re-created with their content; without it, their structure only.
std::shared_ptr<ZTMaterial> CreateLayerMaterialFromFolder(const ZTString& path, int32_t contentType, bool placeLayers,
                                                          const std::shared_ptr<ZTLayer>& folder,
                                                          const std::shared_ptr<ZTCanvasItemBank>& itemBank,
                                                          const std::shared_ptr<ZTCropFrame>& cropFrame,
                                                          const SLength& width, const SLength& height,
                                                          double resolution, int32_t colorKind);
// A copy, never the canvas's own picture: a filter's icon on grey, a fill drawn whole, else the top
// layer's folder composite or the top layer's own image; empty without any.
std::shared_ptr<ZTVOffscreen> MakeLayerMaterialPicture(const std::shared_ptr<ZTMaterial>& material);
void SetLayerMaterialFit(const std::shared_ptr<ZTMaterial>& material, int32_t value);

} // namespace Zantor
