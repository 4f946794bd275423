/*
 * Draws a chosen part of a layer tree by walking it from the top and skipping whatever has no
 * record in tempData. Prepare makes those records, and both RenderBlock overloads then descend
 * through RenderLayer and RenderFolderBlock, which call each other once per folder level. A record
 * with a mipmap marks a folder to be rebuilt from its recorded children; a record without one
 * sends the layer to the base class's CompositeLayer. The mipmaps also act as a cache, so a
 * finished block keeps its pixels until Prepare runs again. Vector layers take a separate path
 * that reads only the owner's list.
 */
#include "framework/document/render/ZTLayerRenderForRefer.h"

#include <algorithm>

#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/parameters/ZTMonochromeFillLayerUtility.h"
#include "framework/document/parameters/ZTVectorLayerDraw.h"
#include "framework/document/render/LayerLockHold.h"
#include "framework/document/render/ZTLayerEffectComposite.h"
#include "framework/document/render/ZTLayerEffectInfo.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/raster/ZTBlockRender.h"
#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

namespace {

// Full opacity on a scale where 256, not 255, is the whole.
constexpr int32_t kOpaque = 256;
constexpr int32_t kPassThrough = 30;

} // namespace

// Set mipmapLevel before this call, because PrepareFolder builds the smaller levels from it, and
// fill vectorLayers after it, because the list is emptied here.
void ZTLayerRenderForRefer::Prepare(const std::vector<std::shared_ptr<ZTLayer>>& layers, uint32_t newOptions) {
    tempData.clear();
    vectorLayers.clear();
    m_roots.clear();
    options = newOptions;
    for (const auto& layer : layers) {
        if (!layer) continue;
        // Overwrites a record already there. If a folder was first recorded as the parent of one
        // chosen layer and is then chosen itself, it loses its working image and is drawn whole.
        AddSubtree(layer);
        // Stopping at the first recorded parent is enough: whenever a layer has been recorded,
        // this loop has also recorded the folders above it.
        for (auto parent = layer->GetParent(); parent && !tempData.count(parent); parent = parent->GetParent())
            tempData[parent] = PrepareFolder(parent);
        auto top = layer;
        while (auto parent = top->GetParent()) top = parent;
        // Two chosen layers of one tree share a top; listing it twice would blend the tree over
        // itself and double its translucent parts.
        if (std::find(m_roots.begin(), m_roots.end(), top) == m_roots.end()) m_roots.push_back(top);
    }
}

void ZTLayerRenderForRefer::AddSubtree(const std::shared_ptr<ZTLayer>& layer) {
    auto record = std::make_shared<SLayerTempData>();
    record->takesPart = 1;
    tempData[layer] = record;
    if (layer->IsFolder())
        for (int32_t i = 0; i < layer->GetChildCount(); ++i) AddSubtree(layer->GetChildAt(i));
}

std::shared_ptr<SLayerTempData> ZTLayerRenderForRefer::PrepareFolder(const std::shared_ptr<ZTLayer>& folder) const {
    auto record = std::make_shared<SLayerTempData>();
    record->takesPart = 1;
    const auto own = folder->GetRenderOffscreen();
    // The working image takes its format from the folder's own render image, but none of its
    // pixels are relied on, since the blocks start out stale.
    if (own) {
        auto image = ZTVOffscreen::Create();
        image->InitFrom(*own);
        record->mipmap = ZTMipmap::Create(nullptr);
        record->mipmap->ResetToBase(image);
        if (mipmapLevel > 0) record->mipmap->BuildLevelsToQuarter(image->GetWidth(), image->GetHeight(), false);
        // Every block of the working image is filled once, when first rendered.
        record->mipmap->InvalidateLevels(false);
    }
    std::shared_ptr<ZTLayerEffectInfo> effects;
    // Copied, so the record has an effect object of its own rather than sharing the folder's.
    if (folder->GetParameterLayerEffectInfo(LayerParam::kLayerEffect, effects) && effects)
        record->effectState = std::make_shared<ZTLayerEffectInfo>(*effects);
    return record;
}

void ZTLayerRenderForRefer::RenderBlock(const std::shared_ptr<ZTLayer>& start, ZTVOffscreenAccessor& target,
                                        int32_t left, int32_t top, int32_t right, int32_t bottom,
                                        ZTBlockRender& render) {
    RenderLayer(start, SRect{left, top, right, bottom}, kOpaque, target, render);
}

void ZTLayerRenderForRefer::DrawVectorLayers(const std::shared_ptr<ZTVOffscreen>& target, const SRect& rect) {
    const int32_t skipSpecialComposite = 1;
    for (const auto& layer : vectorLayers) DrawVectorLayerForReference(layer, target, rect, skipSpecialComposite);
}

int32_t ZTLayerRenderForRefer::RenderBlock(ZTVOffscreen& reference, const SRect& rect) {
    SRect area = rect;
    // A rect wholly outside the reference counts as success with nothing to draw; 0 is returned
    // only when the image cannot be locked.
    if (!area.Intersect(reference.GetBounds())) return 1;
    ZTVOffscreen::ClearRect(&reference, area);
    ZTVOffscreenAccessor access(&reference);
    if (access.Lock(1, area) != 1) return 0;
    ZTBlockRender blocks;
    for (const auto& root : m_roots) RenderLayer(root, area, kOpaque, access, blocks);
    return 1;
}

void ZTLayerRenderForRefer::RenderCoverage(const std::shared_ptr<ZTVOffscreen>& coverage, const SRect& rect) {
    DrawVectorLayers(coverage, rect);
}

void ZTLayerRenderForRefer::RenderLayer(const std::shared_ptr<ZTLayer>& layer, const SRect& rect, int32_t opacity,
                                        ZTVOffscreenAccessor& target, ZTBlockRender& render) {
    // A layer at opacity 0 draws nothing, as in the view, also in a mode that would turn what lies beneath
    // toward its opacity.
    if (!layer || opacity <= 0) return;
    // This lookup is what limits the drawing: the unchosen sibling of a chosen layer is reached
    // through their folder but has no record, so it ends here.
    const auto found = tempData.find(layer);
    if (found == tempData.end()) return;
    const std::shared_ptr<SLayerTempData> record = found->second;
    const double scale = MipmapLevelScalePercent(mipmapLevel);
    if (!(layer->IsFolder() && record->mipmap)) {
        CompositeLayer(layer, rect, opacity, target, render, scale, layer->GetComposite(), 0, 0, 0);
        return;
    }
    if (mipmapLevel >= record->mipmap->GetLevelCount()) return;
    const auto source = record->mipmap->GetLevel(mipmapLevel);
    if (!source) return;
    SRect area = rect;
    {
        // The lock covers only the clipping and is released before the children are rendered,
        // since nested folders take their own locks in the same way.
        LayerLockHold hold(layer->GetLock());
        if (!layer->ClipRectToDrawableArea(area, MipmapLevelScale(mipmapLevel))) return;
    }
    if (!area.Intersect(source->GetBounds())) return;
    // Widened to whole blocks because the clean mark stands for a whole block. If only the
    // requested corner were filled, a later rect in the same block would find it marked clean and
    // show unfilled pixels.
    ZTVBlockGetter blocks(source.get(), ZTVOffscreen::BlockAlignedRect(area), 1);
    SRect block;
    while (blocks.NextBlock(block)) {
        const int32_t index = source->BlockIndexAt(block.left, block.top);
        if (source->IsBlockClean(index)) continue;
        // The target's image goes along as the backdrop for a pass-through folder, so this has to
        // run before the folder is blended into that target below.
        RenderFolderBlock(layer, *source, block, target.GetImage(), render);
        source->MarkBlockClean(index);
    }
    int32_t composite = layer->GetComposite();
    // Mode 30 is kept only while the folder really acts as pass-through; otherwise its block was
    // started empty, not from the backdrop, and it is blended with mode 0.
    if (composite == kPassThrough && !layer->IsPassThrough()) composite = 0;
    const bool unselected = (options & kSelectedFoldersOnly) && !layer->IsSelectedInHierarchy();
    const SCompositeSource pixels{source.get(), rect, SPoint{0, 0}};
    if (!unselected && UsesLayerMask(layer) && layer->IsMasking()) {
        const auto mask = layer->GetMaskMipmap();
        const auto maskImage = mask->GetImageForScale(scale);
        const SPoint offset = ScaledOrigin(layer->GetMaskOffsetInRenderOffscreen(), scale);
        SRect maskRect = rect;
        // Moves the rect into the mask's own coordinates: with a scaled offset of 10, a rect
        // starting at x = 64 reads the mask from x = 54.
        maskRect.Offset(-offset.x, -offset.y);
        CompositeOffscreenRectMasked(target, render, pixels, SCompositeSource{maskImage.get(), maskRect, offset}, 1,
                                     opacity, composite, 0, 0, SCompositeColors{});
        return;
    }
    CompositeOffscreenRect(target, render, pixels, opacity, composite, 0, 0, SCompositeColors{});
}

void ZTLayerRenderForRefer::RenderFolderBlock(const std::shared_ptr<ZTLayer>& folder, ZTVOffscreen& image,
                                              const SRect& block, ZTVOffscreen* backdrop, ZTBlockRender& render) {
    SRect area = block;
    if (!area.Intersect(image.GetBounds())) return;
    // A pass-through folder starts from what lies beneath it, so its children blend with those
    // pixels directly; any other folder starts empty. This precedes the child count test, so a
    // folder without children still gets a defined block.
    if (folder->IsPassThrough() && backdrop && backdrop != &image)
        ZTVOffscreen::CopyRect(&image, area.left, area.top, area.right - area.left, area.bottom - area.top, backdrop,
                               area.left, area.top, 0);
    else
        ZTVOffscreen::ClearRect(&image, area);
    if (folder->GetChildCount() == 0) return;
    ZTVOffscreenAccessor access(&image);
    if (access.Lock(1, area) != 1) return;
    for (int32_t i = 0; i < folder->GetChildCount(); ++i) {
        const auto& child = folder->GetChildAt(i);
        if (!child->IsVisible()) continue;
        // With kChildrenOpaque a child at opacity 128 is drawn at 256, and one at 0 is drawn too,
        // since it passes RenderLayer's opacity test. Hidden children stay out either way.
        const int32_t opacity = (options & kChildrenOpaque) ? kOpaque : child->GetOpacity();
        RenderLayer(child, area, opacity, access, render);
    }
}

void ZTLayerRenderForRefer::GetLayerDrawColors(const std::shared_ptr<ZTLayer>& layer,
                                               const std::optional<ZTRGBColor>& override, ZTRGBColor& first,
                                               ZTRGBColor& second, int32_t& useFirst, int32_t& useSecond) const {
    // The base rules apply unless kWhiteRuleOnly is set and the layer has no monochrome fill draw
    // colour mode.
    if (!(options & kWhiteRuleOnly) || IsMonochromeFillDrawColorMode(layer) != 0) {
        ZTLayerRender::GetLayerDrawColors(layer, override, first, second, useFirst, useSecond);
        return;
    }
    // From here the override colour is ignored, and first and second are left unwritten unless
    // their flag is set, so a caller must check the flags before reading them.
    useFirst = useSecond = 0;
    SLayerColorType type;
    // A nonzero index with black 0 and white 1 gives white as the first colour; with black 1 and
    // white 1 neither colour is replaced.
    if (GetLayerColorType(layer, type) && type.index != 0 && type.black == 0 && type.white != 0) {
        first = ZTRGBColor(uint8_t(255), uint8_t(255), uint8_t(255));
        useFirst = 1;
    }
}

// kSelectedFoldersOnly plays no part in this answer; RenderLayer tests it separately, and only for
// folders that have a working image.
bool ZTLayerRenderForRefer::UsesLayerMask(const std::shared_ptr<ZTLayer>& layer) const {
    return ZTLayerRender::UsesLayerMask(layer);
}

} // namespace Zantor
