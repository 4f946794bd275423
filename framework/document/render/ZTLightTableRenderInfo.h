#pragma once
// What the layer compositor draws around a layer: light-table layers under or over it (listed per layer
// or per canvas) and onion skins of neighbouring frames. Layers are held weakly; one that has gone is
// skipped.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/ZTColor.h"

namespace Zantor {

class ZTLayer;

using ZTLayerList = std::vector<std::shared_ptr<ZTLayer>>;

class ZTLightTableRenderInfoOnLayer {
public:
    ZTLightTableRenderInfoOnLayer() = default;
    virtual ~ZTLightTableRenderInfoOnLayer() = default;

    // Empty for an index out of range or a layer that has gone.
    std::shared_ptr<ZTLayer> GetLayerAt(int32_t index) const;
    // Appends the layers, in order, when the owner is layer and above matches as a truth value.
    void CollectLayers(ZTLayerList& out, const std::shared_ptr<ZTLayer>& layer, bool above) const;

    std::weak_ptr<ZTLayer> ownerLayer;
    int32_t above = 0;
    std::vector<std::weak_ptr<ZTLayer>> layers;
    std::vector<std::weak_ptr<ZTLayer>> secondLayers;
};

class ZTLightTableRenderInfoOnCanvas {
public:
    struct SEntry {
        std::weak_ptr<ZTLayer> targetLayer;
        int32_t above = 0;
        std::weak_ptr<ZTLayer> lightTableLayer;
    };

    ZTLightTableRenderInfoOnCanvas() = default;
    virtual ~ZTLightTableRenderInfoOnCanvas() = default;

    // Out of range: both layers empty and above 0.
    void GetEntry(int32_t index, std::shared_ptr<ZTLayer>& lightTableLayer, std::shared_ptr<ZTLayer>& targetLayer,
                  int32_t& above) const;
    void CollectLayers(ZTLayerList& out, const std::shared_ptr<ZTLayer>& layer, bool above) const;

    std::vector<SEntry> entries;
};

class ZTOnionSkinInfo {
public:
    ZTOnionSkinInfo() = default;
    virtual ~ZTOnionSkinInfo() = default;

    std::shared_ptr<ZTLayer> LockLayer() const { return layer.lock(); }
    ZTRGBColor GetColor() const { return color; }
    // 0 untinted, 1 tinted through the tint blend, 2 the layer's own blend given the colour.
    int32_t GetTintMode() const { return tintEnabled ? (tintMode ? 1 : 2) : 0; }
    // The layer's own opacity (0 to 256) scaled by the record's.
    int32_t EffectiveOpacity(int32_t layerOpacity) const { return layerOpacity * opacity / 256; }

    std::weak_ptr<ZTLayer> layer;
    int32_t opacity = 256;
    int32_t tintEnabled = 0;
    int32_t tintMode = 0;
    ZTRGBColor color;
};

} // namespace Zantor
