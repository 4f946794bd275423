#pragma once
// The layer compositor restricted to chosen layers: the chosen layers with everything inside them and the
// folders above them, each such folder composited block by block, on demand, into a working image of its
// own. Its owner drives it one block of its target at a time. One thread at a time; preparing and
// rendering do not overlap. It also serves the dab area limiter as its reference renderer: the prepared
// layers' composite into the reference image and the vector layers into the coverage image, block by block.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "framework/document/brush/ZTBrushAreaLimiter.h"
#include "framework/document/render/ZTLayerRender.h"

namespace Zantor {

class ZTLayerEffectInfo;

struct SLayerTempData {
    // Folders above the chosen layers: their working image as a mipmap; empty for the chosen layers.
    std::shared_ptr<ZTMipmap> mipmap;
    std::shared_ptr<ZTVOffscreen> image;
    int32_t takesPart = 0;
    // The folder's layer-effect state when prepared; empty for the chosen layers.
    std::shared_ptr<ZTLayerEffectInfo> effectState;
};

class ZTLayerRenderForRefer : public ZTLayerRender, public ZTBrushAreaReferenceRenderer {
public:
    // Bit 0: the draw colour limited to the white rule; bit 1: children at full opacity; bit 3: a folder not
    // selected in its hierarchy is composited without its mask.
    static constexpr uint32_t kWhiteRuleOnly = 1, kChildrenOpaque = 2, kSelectedFoldersOnly = 8;

    ZTLayerRenderForRefer() = default;
    ~ZTLayerRenderForRefer() override = default;

    void Prepare(const std::vector<std::shared_ptr<ZTLayer>>& layers, uint32_t options);
    // The prepared layers from start into the target (open for writing) over the block, at opacity 256.
    void RenderBlock(const std::shared_ptr<ZTLayer>& start, ZTVOffscreenAccessor& target, int32_t left, int32_t top,
                     int32_t right, int32_t bottom, ZTBlockRender& render);
    // Objects of composite modes 27 and 35 are left out.
    void DrawVectorLayers(const std::shared_ptr<ZTVOffscreen>& target, const SRect& rect);

    // The limiter's side. The reference's rect is cleared first, so that it shows only the prepared layers.
    int32_t RenderBlock(ZTVOffscreen& reference, const SRect& rect) override;
    void RenderCoverage(const std::shared_ptr<ZTVOffscreen>& coverage, const SRect& rect) override;

    void GetLayerDrawColors(const std::shared_ptr<ZTLayer>& layer, const std::optional<ZTRGBColor>& override,
                            ZTRGBColor& first, ZTRGBColor& second, int32_t& useFirst,
                            int32_t& useSecond) const override;
    bool UsesLayerMask(const std::shared_ptr<ZTLayer>& layer) const override;

    const std::map<std::shared_ptr<ZTLayer>, std::shared_ptr<SLayerTempData>, std::owner_less<>>& TempData() const {
        return tempData;
    }

    std::map<std::shared_ptr<ZTLayer>, std::shared_ptr<SLayerTempData>, std::owner_less<>> tempData;
    // Filled by the owner; their vector objects are drawn by the stroke drawer's reference drawing.
    std::vector<std::shared_ptr<ZTLayer>> vectorLayers;
    uint32_t options = 0;
    int32_t mipmapLevel = 0;

private:
    // The tops of the prepared trees, in the order the list reached them.
    std::vector<std::shared_ptr<ZTLayer>> m_roots;

    void AddSubtree(const std::shared_ptr<ZTLayer>& layer);
    std::shared_ptr<SLayerTempData> PrepareFolder(const std::shared_ptr<ZTLayer>& folder) const;
    void RenderLayer(const std::shared_ptr<ZTLayer>& layer, const SRect& rect, int32_t opacity,
                     ZTVOffscreenAccessor& target, ZTBlockRender& render);
    // The children of the folder into one block of its working image.
    void RenderFolderBlock(const std::shared_ptr<ZTLayer>& folder, ZTVOffscreen& image, const SRect& block,
                           ZTVOffscreen* backdrop, ZTBlockRender& render);
};

} // namespace Zantor
