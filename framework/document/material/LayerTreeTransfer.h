#pragma once
// Moving a layer subtree into another canvas (with its content, or its structure only) and handing a
// single layer's tone effect over to the material made from it.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTCanvas;
class ZTLayer;
class ZTMaterial;
class ZTSelectArea;

// Where a transfer puts the source: the source rectangle's top-left lands on (x, y) of the target canvas;
// a new layer goes to index 0 of parent when one is given. The area limits placed content.
struct SLayerPlacement {
    std::shared_ptr<ZTCanvas> target;
    std::shared_ptr<ZTLayer> parent;
    std::shared_ptr<ZTSelectArea> area;
    int32_t x = 0, y = 0;
    bool keep = false;
    SRect rect{0, 0, 0, 0};
    bool recursive = false;
    std::shared_ptr<void> firstOwner;
};

// Re-creates the source and (recursive) its descendants with their content. fit: an image-material layer
// without mask, area or rulers ends centred on the target canvas at most at 100 %. Empty for a comic story
// layer or one that could not be made.
std::shared_ptr<ZTLayer> PlaceMaterialLayer(const SLayerPlacement& placement, const std::shared_ptr<ZTLayer>& source,
                                            bool fit);
// The structure only: attributes, parameters and empty images of the target's size; vector folders keep
// their mask content.
std::shared_ptr<ZTLayer> CopyLayerTree(const SLayerPlacement& placement, const std::shared_ptr<ZTLayer>& source);

// A monochrome fill, or a gradation fill of one colour.
bool IsFillLikeLayer(const std::shared_ptr<ZTLayer>& layer);
// The material's tone parameters from its one source layer's tone effect, else from a fill's colour.
void CopyLayerToneToMaterial(const std::vector<std::shared_ptr<ZTLayer>>& layers,
                             const std::shared_ptr<ZTMaterial>& material);
// Switches off the tone of the material canvas's only layer made from a single toned source layer.
void ClearSingleLayerTone(const std::vector<std::shared_ptr<ZTLayer>>& layers, const std::shared_ptr<ZTCanvas>& canvas);

// Stores the switch and the value (the value alone only when it moved by more than 1e-8) and tells the layer.
void SetLayerEffectTone(const std::shared_ptr<ZTLayer>& layer, int32_t tone, double value);

} // namespace Zantor
