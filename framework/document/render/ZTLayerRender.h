#pragma once
// The layer compositor: turns a layer tree into pixels one rectangle of one mipmap level at a time. Every
// folder's render mipmap caches its children's composite and every other layer's holds its own pixels,
// brought up to date on demand through the layer's render operations; a block marked up to date is never
// composited again. Around the layers of a tree it draws light-table layers and onion skins; after the
// tree, the separately output layers, the colour translation, mask overlays and palette highlights.
// Locks: a layer's own lock, then its mipmap's; the renderer's lock is never held while a layer's is taken.
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "framework/document/canvas/ZTLayerParameterIds.h"
#include "framework/document/render/ZTLightTableRenderInfo.h"
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTColor.h"
#include "framework/foundation/ZTCriticalSection.h"

namespace Zantor {

class ZTBlockRender;
class ZTColorTranslation;
class ZTLayer;
class ZTMipmap;
class ZTPrecompositeListener;
class ZTProgress;
class ZTVOffscreen;
class ZTVOffscreenAccessor;

class ZTLayerRender {
public:
    ZTLayerRender() = default;
    virtual ~ZTLayerRender() = default;
    ZTLayerRender(const ZTLayerRender&) = delete;
    ZTLayerRender& operator=(const ZTLayerRender&) = delete;

    // The tree below root into rect of the level of root's source mipmap that matches scale; with an
    // output mipmap (mode other than 1) also the output stage. Mode 0 everything; 1 and 2 split a folder at
    // its separately cached child.
    virtual void Composite(const std::shared_ptr<ZTLayer>& root, const std::shared_ptr<ZTLayer>& current,
                           const SRect& rect, ZTBlockRender& render, double scale,
                           const std::shared_ptr<ZTColorTranslation>& translation,
                           const std::shared_ptr<ZTMipmap>& output, int32_t firstFlag, int32_t secondFlag,
                           int32_t mode);
    // 3D layers brought up to date for rect at the level; linked layers refreshed.
    virtual void RefreshLayerImages(const std::shared_ptr<ZTLayer>& root, const std::shared_ptr<ZTLayer>& excepted,
                                    const SRect& rect, int32_t level, const std::shared_ptr<void>& unused,
                                    int32_t skipExcepted);
    // The replacement colours of a layer: its draw colours when switched on, white for a monochrome colour
    // type that keeps white only, else the override colour.
    virtual void GetLayerDrawColors(const std::shared_ptr<ZTLayer>& layer, const std::optional<ZTRGBColor>& override,
                                    ZTRGBColor& first, ZTRGBColor& second, int32_t& useFirst, int32_t& useSecond) const;
    // A layer-mask mipmap and its mask shown.
    virtual bool UsesLayerMask(const std::shared_ptr<ZTLayer>& layer) const;

    static void CompositeLevelBlockDefault(ZTLayerRender& renderer, const std::shared_ptr<ZTLayer>& root,
                                           const std::shared_ptr<ZTLayer>& current, const SRect& rect,
                                           ZTBlockRender& render, double scale);

    // A folder's children, lowest first, into target over rect, with clipping groups, light-table layers
    // and onion skins. base: what a pass-through folder blends over (may be null).
    void CompositeChildren(const std::shared_ptr<ZTLayer>& folder, const SRect& rect, ZTVOffscreen& target,
                           ZTVOffscreen* base, ZTBlockRender& render, double scale, bool fill,
                           const ZTRGBColor& fillColor, int32_t inClip, int32_t mode, int32_t ownVisibility);
    // The light-table layers anchored to layer on one side, from the per-layer record, then the canvas's:
    // each that exists and is visible, with its own mode, at its opacity x lightTableOpacity / 256.
    void CompositeLightTableLayers(const std::shared_ptr<ZTLayer>& layer, bool above, const SRect& rect,
                                   ZTVOffscreenAccessor& target, ZTBlockRender& render, double scale, int32_t inClip);
    void CompositeOnionSkins(const SRect& rect, ZTVOffscreenAccessor& target, ZTBlockRender& render, double scale,
                             int32_t inClip);
    void CollectSeparateOutputLayers(const std::shared_ptr<ZTLayer>& root,
                                     std::vector<std::shared_ptr<ZTLayer>>& out) const;
    bool IsSeparateOutputLayer(const std::shared_ptr<ZTLayer>& layer) const;
    bool IsDrawnInTree(const std::shared_ptr<ZTLayer>& layer) const;
    bool HasClippedLayersAbove(const std::shared_ptr<ZTLayer>& folder, int32_t index, int32_t inClip) const;
    void SetPrecompositeListener(const std::weak_ptr<ZTPrecompositeListener>& listener) {
        precompositeListener = listener;
    }

    // ---- one layer (ZTLayerComposite.cpp) ----
    static std::shared_ptr<ZTMipmap> GetSourceMipmap(const std::shared_ptr<ZTLayer>& layer, int32_t mode);
    void CompositeLayer(const std::shared_ptr<ZTLayer>& layer, const SRect& rect, int32_t opacity,
                        ZTVOffscreenAccessor& target, ZTBlockRender& render, double scale, int32_t composite,
                        int32_t inClip, int32_t mode, int32_t ownVisibility,
                        const std::optional<ZTRGBColor>& override = std::nullopt);
    void BlendLayerPixels(const std::shared_ptr<ZTLayer>& layer, const std::shared_ptr<ZTMipmap>& mipmap,
                          ZTVOffscreen* image, ZTVOffscreenAccessor& target, ZTBlockRender& render, const SRect& rect,
                          int32_t level, double scale, int32_t opacity, int32_t composite, int32_t inClip,
                          int32_t flags, const std::optional<ZTRGBColor>& override, SEffectRenderMipmapSet& set);
    void BlendMaskedLayerPixels(const std::shared_ptr<ZTLayer>& layer, const std::shared_ptr<ZTMipmap>& mipmap,
                                ZTVOffscreen* image, ZTVOffscreenAccessor& target, ZTBlockRender& render,
                                const std::shared_ptr<ZTMipmap>& maskMipmap, const SRect& rect, int32_t level,
                                double scale, int32_t opacity, int32_t composite, int32_t inClip, uint32_t outside,
                                int32_t flags, const std::optional<ZTRGBColor>& override, SEffectRenderMipmapSet& set);
    // The caller holds the layer's lock.
    void PrepareLayerPixels(const std::shared_ptr<ZTLayer>& layer, const SRect& rect, int32_t level);
    void PrepareMaskPixels(const std::shared_ptr<ZTLayer>& layer, const SRect& rect, int32_t level);
    void EnsureRenderLevel(const std::shared_ptr<ZTLayer>& layer, const std::shared_ptr<ZTMipmap>& mipmap,
                           int32_t level, const SRect& rect);
    void EnsureMaskLevel(const std::shared_ptr<ZTLayer>& layer, const std::shared_ptr<ZTMipmap>& mipmap, int32_t level,
                         const SRect& rect);
    static void RenderLayerRect(const std::shared_ptr<ZTLayer>& layer, const SRect& rect, int32_t level, int32_t mask,
                                const std::shared_ptr<ZTProgress>& progress);
    static void RenderLayerRectAtLevel(const std::shared_ptr<ZTLayer>& layer, const SRect& rect, int32_t level,
                                       int32_t mask) {
        RenderLayerRect(layer, rect, level, mask, nullptr);
    }
    static void RenderWholeLayer(const std::shared_ptr<ZTLayer>& layer, const std::shared_ptr<ZTProgress>& progress);
    static SRect ExpandByEffectReferArea(const std::shared_ptr<ZTLayer>& layer, const ZTVOffscreen* image,
                                         int32_t level, const SRect& rect);
    static bool ResolveOutputColorType(const std::shared_ptr<ZTLayer>& layer, int32_t level, int32_t atBlockLevel,
                                       SPreviewColorRecord& out, int32_t& opacity, int32_t& flag);
    void DrawMaskOverlay(const std::shared_ptr<ZTLayer>& layer, const SRect& rect, int32_t alpha,
                         ZTVOffscreenAccessor& target, ZTBlockRender& render, double scale);
    void DrawMaskTint(const std::shared_ptr<ZTLayer>& layer, const std::shared_ptr<ZTMipmap>& mask, int32_t level,
                      const SRect& rect, int32_t alpha, ZTVOffscreenAccessor& target, ZTBlockRender& render,
                      double scale);
    void DrawImageAreaOverlayAtScale(const std::shared_ptr<ZTLayer>& layer, const SRect& rect, int32_t alpha,
                                     ZTVOffscreenAccessor& target, ZTBlockRender& render, int32_t inClip,
                                     int32_t level);
    void DrawImageAreaOverlay(const std::shared_ptr<ZTLayer>& layer, const SRect& rect, int32_t alpha,
                              ZTVOffscreenAccessor& target, ZTBlockRender& render, int32_t inClip,
                              int32_t composite, double scale);

    int32_t ownVisibilityOnly = 0;
    std::weak_ptr<ZTPrecompositeListener> precompositeListener;
    ZTRGBColor maskOverlayColor{uint8_t(0), uint8_t(0), uint8_t(255)};
    int32_t maskOverlayAlpha = 128;
    ZTLightTableRenderInfoOnLayer lightTableOnLayer;
    ZTLightTableRenderInfoOnCanvas lightTableOnCanvas;
    int32_t lightTableOpacity = 255;
    int32_t clearToWhite = 0;
    std::weak_ptr<ZTLayer> onionSkinTarget;
    std::vector<ZTOnionSkinInfo> onionSkins;

private:
    // The output stage of Composite over rect of T.
    void CompositeOutput(const std::shared_ptr<ZTLayer>& root, const std::shared_ptr<ZTLayer>& current,
                         const SRect& rect, ZTVOffscreen& source, ZTVOffscreen& output, ZTBlockRender& render,
                         double scale, const std::shared_ptr<ZTColorTranslation>& translation, int32_t mode);
    // The folder step of CompositeLayer: its stale cache blocks under rect composited from its children.
    void RefreshFolderCache(const std::shared_ptr<ZTLayer>& folder, const std::shared_ptr<ZTMipmap>& mipmap,
                            const SRect& rect, ZTVOffscreen* base, ZTBlockRender& render, double scale,
                            int32_t inClip, int32_t mode, int32_t ownVisibility);
    std::shared_ptr<ZTLayer> CurrentLayer() const;

    mutable ZTCriticalSection m_lock;
    std::weak_ptr<ZTLayer> m_currentLayer;
    // Output attributes (layer parameter 46) whose layers are composited after the tree.
    std::set<int32_t> m_separateOutputAttributes;
};

} // namespace Zantor
