#pragma once
// The layer compositor. Its static face is the entry through which the canvas model has a block of its
// layer tree rendered into a composite level: the renderer is installed at start-up, and without one
// nothing is rendered and callers keep no image. An object of the class holds what is drawn around the
// layers of a tree: light-table layers under or over a layer, and onion skins beneath their target.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "framework/document/render/ZTLightTableRenderInfo.h"
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTColor.h"
#include "framework/foundation/ZTCriticalSection.h"

namespace Zantor {

class ZTLayer;
class ZTVOffscreen;

class ZTLayerRender {
public:
    // Renders rect (in the target's pixels) of the tree under root at scale percent into target.
    using BlockRenderer = std::function<bool(const std::shared_ptr<ZTLayer>& root, ZTVOffscreen& target,
                                             const SRect& rect, double scalePercent)>;

    static void Install(BlockRenderer renderer);
    static bool IsInstalled();
    // False without a renderer or when it fails.
    static bool RenderBlock(const std::shared_ptr<ZTLayer>& root, ZTVOffscreen& target, const SRect& rect,
                            double scalePercent);

    ZTLayerRender() = default;
    virtual ~ZTLayerRender() = default;
    ZTLayerRender(const ZTLayerRender&) = delete;
    ZTLayerRender& operator=(const ZTLayerRender&) = delete;

    // The tree under root into target over rect, at full size. Separate output layers are left out.
    void Composite(const std::shared_ptr<ZTLayer>& root, const SRect& rect, ZTVOffscreen& target);
    // The replacement colours of a layer: its draw colours when switched on, white for a monochrome colour
    // type that keeps white only, else the override colour.
    virtual void GetLayerDrawColors(const std::shared_ptr<ZTLayer>& layer, const std::optional<ZTRGBColor>& override,
                                    ZTRGBColor& first, ZTRGBColor& second, int32_t& useFirst, int32_t& useSecond) const;

    // A folder's children, lowest first, into target over rect; each child with the light-table layers
    // anchored beneath and above it, and the onion skins beneath their target.
    void CompositeChildren(const std::shared_ptr<ZTLayer>& folder, const SRect& rect, ZTVOffscreen& target,
                           int32_t inClip, int32_t ownVisibility);
    // One layer over rect at the opacity (0 to 256) and composite mode: the render image at its origin, a
    // folder through its children. Masks and clipping groups are not drawn here.
    void CompositeLayer(const std::shared_ptr<ZTLayer>& layer, const SRect& rect, int32_t opacity,
                        ZTVOffscreen& target, int32_t composite, int32_t inClip, int32_t ownVisibility,
                        const std::optional<ZTRGBColor>& override = std::nullopt);
    // The light-table layers anchored to layer on one side, from the per-layer record, then the canvas's:
    // each that exists and is visible, with its own mode, at its opacity x lightTableOpacity / 256.
    void CompositeLightTableLayers(const std::shared_ptr<ZTLayer>& layer, bool above, const SRect& rect,
                                   ZTVOffscreen& target, int32_t inClip);
    void CompositeOnionSkins(const SRect& rect, ZTVOffscreen& target, int32_t inClip);

    bool IsSeparateOutputLayer(const std::shared_ptr<ZTLayer>& layer) const;
    bool IsDrawnInTree(const std::shared_ptr<ZTLayer>& layer) const;

    ZTLightTableRenderInfoOnLayer lightTableOnLayer;
    ZTLightTableRenderInfoOnCanvas lightTableOnCanvas;
    int32_t lightTableOpacity = 255;
    std::weak_ptr<ZTLayer> onionSkinTarget;
    std::vector<ZTOnionSkinInfo> onionSkins;

private:
    mutable ZTCriticalSection m_lock;
    // Output attributes (layer parameter 46) whose layers are composited after the tree.
    std::set<int32_t> m_separateOutputAttributes;
};

} // namespace Zantor
