/*
 * Draws one block of a layer tree into a source mipmap level and, when an output mipmap is given,
 * builds the shown block from it. Composite runs the two stages: CompositeChildren stacks the
 * layers bottom to top, then CompositeOutput adds separate output layers, colour translation, mask
 * overlays and palette tints. Both stages skip a block already marked clean. m_lock guards the
 * current layer and the set of separate output attributes, and Composite fills that set before
 * drawing because the tree walk reads it to leave those layers out.
 */
#include "framework/document/render/ZTLayerRender.h"

#include <algorithm>

#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerLinks.h"
#include "framework/document/render/ZTLayerIterator.h"
#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/parameters/ZTLayerEffectAccessors.h"
#include "framework/document/render/ZTLayerEffectComposite.h"
#include "framework/document/render/LayerLockHold.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/graphics/color/ZTColorTranslation.h"
#include "framework/raster/ZTBlockRender.h"
#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

namespace {

constexpr int32_t kPassThrough = 30;
constexpr int32_t kTint = 37;
constexpr int32_t kMultiply = 2;
// Opacity is counted in 256ths, so this value leaves a layer at full strength.
constexpr int32_t kOpaque = 256;
// A layer with this type flag cannot act as the base of a clip group; see HasClippedLayersAbove.
constexpr uint32_t kTypeNoClipBase = 0x1000;
constexpr uint32_t kMaskOverlayBit = 2;
constexpr uint32_t kNoticeablePaletteBit = 2;
// Clip states while walking a folder's children.
enum ClipState : int32_t { kNoGroup = 0, kGroupOpened = 1, kInGroup = 2, kBaseHidden = 3 };

} // namespace

// Turns a missing mipmap and an out-of-range level into the same null result, so callers need a
// single test.
std::shared_ptr<ZTVOffscreen> MipmapLevelImage(const std::shared_ptr<ZTMipmap>& mipmap, int32_t level) {
    if (!mipmap || level < 0 || level >= mipmap->GetLevelCount()) return nullptr;
    return mipmap->GetLevel(level);
}

// The layer is held weakly, so the result is null once nothing else owns it.
std::shared_ptr<ZTLayer> ZTLayerRender::CurrentLayer() const {
    LayerLockHold hold(m_lock);
    return m_currentLayer.lock();
}

// Passes no output mipmap, so Composite stops after the source block, and mode 0, so no cache
// split applies.
void ZTLayerRender::CompositeLevelBlockDefault(ZTLayerRender& renderer, const std::shared_ptr<ZTLayer>& root,
                                               const std::shared_ptr<ZTLayer>& current, const SRect& rect,
                                               ZTBlockRender& render, double scale) {
    renderer.Composite(root, current, rect, render, scale, nullptr, nullptr, 0, 0, 0);
}

void ZTLayerRender::Composite(const std::shared_ptr<ZTLayer>& root, const std::shared_ptr<ZTLayer>& current,
                              const SRect& rect, ZTBlockRender& render, double scale,
                              const std::shared_ptr<ZTColorTranslation>& translation,
                              const std::shared_ptr<ZTMipmap>& output, int32_t, int32_t, int32_t mode) {
    const auto source = GetSourceMipmap(root, mode);
    if (!source) return;
    const int32_t level = source->FindLevelForScale(scale);
    const auto image = MipmapLevelImage(source, level);
    if (!image || rect.IsEmpty()) return;
    {
        // The hold ends with this scope. The drawing below reaches IsSeparateOutputLayer, which
        // takes m_lock itself.
        LayerLockHold hold(m_lock);
        m_separateOutputAttributes.insert({2, 3});
        m_currentLayer = current;
    }
    // The dirty mark is read before drawing and handed back when the block is marked clean, so it
    // stands for the state the drawing started from. Reading it afterwards would also cover
    // changes made while the block was being drawn.
    const uint32_t seen = image->BlockDirtyMarkAt(rect.left, rect.top);
    if (!image->IsBlockCleanAt(rect.left, rect.top)) {
        const ZTRGBColor white(uint8_t(255), uint8_t(255), uint8_t(255));
        // The image is passed as both target and base, which is how CompositeChildren knows that a
        // pass-through root already sits on its own backdrop.
        CompositeChildren(root, rect, *image, image.get(), render, scale, clearToWhite != 0, white, 0, mode, 0);
        image->MarkBlockCleanAt(rect.left, rect.top, seen);
    }
    if (!output || mode == 1) return;
    // The level index found for the source is used for the output too, so the two mipmaps must
    // agree on what a level index means.
    const auto target = MipmapLevelImage(output, level);
    if (target) CompositeOutput(root, current, rect, *image, *target, render, scale, translation, mode);
}

// Works in a fixed order: tree image, attribute 3 layers, colour translation, attribute 2 layers,
// mask overlays, palette tints. Moving a step across the translation changes whether its colours
// get translated.
void ZTLayerRender::CompositeOutput(const std::shared_ptr<ZTLayer>& root, const std::shared_ptr<ZTLayer>& current,
                                    const SRect& rect, ZTVOffscreen& source, ZTVOffscreen& output,
                                    ZTBlockRender& render, double scale,
                                    const std::shared_ptr<ZTColorTranslation>& translation, int32_t mode) {
    const uint32_t seen = output.BlockDirtyMarkAt(rect.left, rect.top);
    if (output.IsBlockCleanAt(rect.left, rect.top)) return;
    // With both effect parameters the root itself is drawn as a layer through CompositeLayer;
    // otherwise the finished source block is copied as it is.
    const bool effects = root->HasParameter(LayerParam::kLayerEffect) && root->HasParameter(LayerParam::kLayerEffectValue);
    if (!effects)
        ZTVOffscreen::CopyRect(&output, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, &source,
                               rect.left, rect.top, 0);
    ZTVOffscreenAccessor target(&output);
    // Leaving here skips the clean mark, so the block is tried again on a later call.
    if (target.Lock(1, rect) != 1) return;
    if (effects) CompositeLayer(root, rect, kOpaque, target, render, scale, 0, 0, mode, 0);
    std::vector<std::shared_ptr<ZTLayer>> separate;
    CollectSeparateOutputLayers(root, separate);
    const auto drawAttribute = [&](int32_t attribute) {
        for (const auto& layer : separate)
            if (int32_t(layer->GetUIntOrZero(LayerParam::kOutputAttribute)) == attribute)
                CompositeLayer(layer, rect, layer->GetOpacity(), target, render, scale, layer->GetComposite(), 0, mode, 0);
    };
    // Attribute 3 layers go in before the translation and are converted with the picture.
    // Attribute 2 layers follow it and keep their own colours.
    drawAttribute(3);
    if (translation && translation->IsPrepared() && !translation->IsPassThrough()) {
        LayerLockHold hold(m_lock);
        TranslateRectColors(target, rect, *translation);
    }
    drawAttribute(2);
    if (current) {
        // The overlay weakens from folder to folder going outward. With a start of 200 the current
        // layer gets 200, the nearest enclosing folder with the bit 100 and the next 50; folders
        // without the bit do not halve it, and the root is not reached.
        int32_t alpha = maskOverlayAlpha;
        if ((current->GetMaskingBits() & kMaskOverlayBit) && current->IsVisibleInHierarchy())
            DrawMaskOverlay(current, rect, alpha, target, render, scale);
        for (auto parent = current->GetParent(); parent && parent != root; parent = parent->GetParent()) {
            if (!(parent->GetMaskingBits() & kMaskOverlayBit)) continue;
            alpha /= 2;
            DrawMaskOverlay(parent, rect, alpha, target, render, scale);
        }
    }
    ZTLayerIterator it(root);
    std::shared_ptr<ZTLayer> layer;
    while (it.Next(layer)) {
        if (!layer->IsVisibleInHierarchy() || layer->GetUsePaletteColor() == 0 ||
            !layer->TestNoticeablePaletteColor(kNoticeablePaletteBit))
            continue;
        auto tint = ZTVOffscreen::Create();
        tint->InitFrom(output);
        const ZTChannel full(uint8_t(255));
        ZTVOffscreen::FillRect(tint.get(), rect, layer->GetPaletteColor(), &full);
        // The plain palette colour is multiplied over the block at half the layer's opacity, so a
        // layer at 256 tints at 128.
        CompositeOffscreenRect(target, render, SCompositeSource{tint.get(), rect, SPoint{0, 0}}, layer->GetOpacity() / 2,
                               kMultiply, 0, 0, SCompositeColors{});
    }
    // The accessor is released before the block is declared clean, so the mark follows the last
    // write.
    target.Unlock();
    output.MarkBlockCleanAt(rect.left, rect.top, seen);
}

// Brings layer images up to date at one level. Hidden layers, folders and filter layers are passed
// over.
void ZTLayerRender::RefreshLayerImages(const std::shared_ptr<ZTLayer>& root, const std::shared_ptr<ZTLayer>& excepted,
                                       const SRect& rect, int32_t level, const std::shared_ptr<void>&,
                                       int32_t skipExcepted) {
    if (!root) return;
    ZTLayerIterator it(root);
    std::shared_ptr<ZTLayer> layer;
    while (it.Next(layer)) {
        if (!layer->IsVisibleInHierarchy() || layer->IsFolder() || layer->HasParameter(LayerParam::kFilterLayer))
            continue;
        // The excepted layer is left out of this redraw when skipExcepted is set, but its link is
        // still updated below.
        if (layer->HasParameter(LayerParam::k3DManager) && layer->GetRenderOffscreen() &&
            !(skipExcepted && layer == excepted))
            RenderLayerRectAtLevel(layer, rect, level, 0);
        if (layer->HasParameter(LayerParam::kLinkedItem)) UpdateLinkLayer(layer);
    }
}

// Reports colours through the two flags: first and second are left as the caller had them while
// their flag is 0. The layer's own colours win, and the override fills in when neither was found.
// A null layer gets no colour, not even the override.
void ZTLayerRender::GetLayerDrawColors(const std::shared_ptr<ZTLayer>& layer, const std::optional<ZTRGBColor>& override,
                                       ZTRGBColor& first, ZTRGBColor& second, int32_t& useFirst,
                                       int32_t& useSecond) const {
    useFirst = useSecond = 0;
    if (!layer) return;
    if (GetLayerDrawColorEnable(layer) != 0) {
        if (GetLayerDrawColor(layer, first)) useFirst = 1;
        const auto image = layer->GetRenderOffscreen();
        // The second colour counts only if the layer has an image whose channel order has a bit of
        // 0x30 set.
        if (image && (image->GetChannelOrder() & 0x30) && GetLayerSubDrawColor(layer, second)) useSecond = 1;
    } else {
        SLayerColorType type;
        // With draw colour off, a type with a non-zero index that has white but not black is drawn
        // in white.
        if (GetLayerColorType(layer, type) && type.index != 0 && type.black == 0 && type.white != 0) {
            first = ZTRGBColor(uint8_t(255), uint8_t(255), uint8_t(255));
            useFirst = 1;
        }
    }
    if (override && !useFirst && !useSecond) {
        first = *override;
        useFirst = 1;
    }
}

bool ZTLayerRender::UsesLayerMask(const std::shared_ptr<ZTLayer>& layer) const {
    return layer && layer->GetMaskMipmap() && layer->IsMaskShown();
}

// Such layers are kept out of the tree drawing by IsDrawnInTree and gathered by
// CollectSeparateOutputLayers for CompositeOutput, so both sides must go by this one test.
bool ZTLayerRender::IsSeparateOutputLayer(const std::shared_ptr<ZTLayer>& layer) const {
    if (!layer) return false;
    const int32_t attribute = int32_t(layer->GetUIntOrZero(LayerParam::kOutputAttribute));
    LayerLockHold hold(m_lock);
    return m_separateOutputAttributes.count(attribute) != 0;
}

bool ZTLayerRender::IsDrawnInTree(const std::shared_ptr<ZTLayer>& layer) const {
    return layer && !IsSeparateOutputLayer(layer) && layer->IsVisibleInHierarchy();
}

// The list keeps the iterator's order, lower layers first, and CompositeOutput draws in that order
// within an attribute.
void ZTLayerRender::CollectSeparateOutputLayers(const std::shared_ptr<ZTLayer>& root,
                                                std::vector<std::shared_ptr<ZTLayer>>& out) const {
    if (!root) return;
    ZTLayerIterator it(root);
    std::shared_ptr<ZTLayer> layer;
    while (it.Next(layer))
        if (layer != root && IsSeparateOutputLayer(layer) && layer->IsVisibleInHierarchy()) out.push_back(layer);
}

// Tells whether a clip group starts at, or continues past, the child at index. With [base, hidden
// clipped, shown clipped, plain], index 0 gives true because of the third child, and index 2 gives
// false because the plain layer ends the run.
bool ZTLayerRender::HasClippedLayersAbove(const std::shared_ptr<ZTLayer>& folder, int32_t index, int32_t inClip) const {
    if (!folder || index < 0 || index >= folder->GetChildCount()) return false;
    // Only a would-be base is tested here. Inside an open group the child at index is a clipped
    // layer and the base has already passed.
    if (!inClip) {
        const auto& base = folder->GetChildAt(index);
        if (base->TestTypeFlags(kTypeNoClipBase) || (base->IsFolder() && base->IsPassThrough()) ||
            base->GetUIntOrZero(LayerParam::kOutputAttribute) != 0)
            return false;
    }
    for (int32_t i = index + 1; i < folder->GetChildCount(); ++i) {
        const auto& child = folder->GetChildAt(i);
        if (!child->IsClipping() || !child->GetClipBase()) return false;
        const bool drawn = ownVisibilityOnly ? child->IsVisible() : child->IsVisibleInHierarchy();
        // A hidden clipped layer does not end the run; the search goes on to the next one above
        // it.
        if (drawn && child->GetUIntOrZero(LayerParam::kOutputAttribute) == 0) return true;
    }
    return false;
}

// Prepares the backdrop, then draws the children from index 0 upward. A base with clipped layers
// above it is gathered in a working image first and merged into the target when its run ends.
void ZTLayerRender::CompositeChildren(const std::shared_ptr<ZTLayer>& folder, const SRect& rect, ZTVOffscreen& target,
                                      ZTVOffscreen* base, ZTBlockRender& render, double scale, bool fill,
                                      const ZTRGBColor& fillColor, int32_t inClip, int32_t mode,
                                      int32_t ownVisibility) {
    if (!folder || rect.IsEmpty()) return;
    const int32_t count = folder->GetChildCount();
    // The separate cache split: mode 2 draws from K upward, other non-zero modes up to K.
    int32_t split = -1;
    if (mode != 0)
        for (int32_t i = 0; i < count && split < 0; ++i) {
            const auto& child = folder->GetChildAt(i);
            if (GetLayerParameter2800(child) != 0 || GetLayerMipmap2810(child)) split = i;
        }
    // The backdrop has four cases: a requested fill, a copy of the base for a pass-through folder
    // so its children blend with what lies below, no change when that folder already draws on the
    // base, and a reset for the rest. Resetting in the third case would wipe the layers
    // underneath.
    if (fill) {
        const ZTChannel clear(uint8_t(0));
        ZTVOffscreen::FillRect(&target, rect, fillColor, &clear);
    } else if (folder->IsPassThrough() && inClip == 0 && base && base != &target) {
        ZTVOffscreen::CopyRect(&target, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, base,
                               rect.left, rect.top, 0);
    } else if (!(folder->IsPassThrough() && inClip == 0 && base == &target)) {
        ZTVOffscreen::ResetRect(&target, rect, 1);
    }
    // An empty folder leaves after the backdrop is ready, so a requested fill still takes effect.
    if (count == 0) return;
    ZTVOffscreenAccessor direct(&target);
    if (direct.Lock(1, rect) != 1) return;
    // For [base, clipped A, clipped B, plain] the base opens the group and is drawn into it, A and
    // B are drawn with the clip flag, the group is merged after B, and the plain layer goes
    // straight to the target.
    int32_t clip = kNoGroup;
    std::shared_ptr<ZTVOffscreen> group;
    std::unique_ptr<ZTVOffscreenAccessor> groupAccess;
    std::shared_ptr<ZTLayer> groupBase;
    const std::shared_ptr<ZTLayer> skinTarget = onionSkinTarget.lock();
    // Looked up anew at each use, because the destination switches between the target and the
    // group in the middle of an iteration.
    const auto here = [&]() -> ZTVOffscreenAccessor& { return groupAccess ? *groupAccess : direct; };
    for (int32_t i = 0; i < count; ++i) {
        const std::shared_ptr<ZTLayer> child = folder->GetChildAt(i);
        const bool more = HasClippedLayersAbove(folder, i, clip != kNoGroup) && i + 1 < count;
        // Runs before a group can open for this child, so light table layers below a base land
        // beneath the whole group.
        CompositeLightTableLayers(child, false, rect, here(), render, scale, clip == kInGroup);
        if (skinTarget && skinTarget == child) CompositeOnionSkins(rect, here(), render, scale, clip == kInGroup);
        bool drawn;
        // A hidden link overrides both visibility tests. With ownVisibility set, a hidden ancestor
        // does not hide the child.
        if (IsLinkHidden(child))
            drawn = false;
        else if (ownVisibility)
            drawn = !IsSeparateOutputLayer(child) && child->IsVisible();
        else
            drawn = IsDrawnInTree(child);
        // With five children and the split at 2, mode 2 keeps 2 to 4 and the other modes keep 0 to
        // 2. Child 2 itself drops out if its 2800 parameter is non-zero.
        if (split >= 0) {
            if (mode == 2 ? i < split : i > split) drawn = false;
            if (i == split && GetLayerParameter2800(child) != 0) drawn = false;
        }
        if (drawn && clip != kBaseHidden) {
            int32_t opacity = child->GetOpacity(), composite = child->GetComposite();
            if (more && clip == kNoGroup) {
                const auto work = child->GetClipCompositeMipmap();
                if (work && (group = MipmapLevelImage(work, work->FindLevelForScale(scale)))) {
                    // The working level is reused, so old pixels must go first. A rect that is
                    // exactly one block lets the block be discarded; otherwise just the rect is
                    // reset, which spares its neighbours.
                    const SRect block = ZTVOffscreen::BlockAlignedRect(rect);
                    const int32_t index = group->BlockIndexAt(rect.left, rect.top);
                    if (block == rect && index >= 0) group->DiscardBlock(index);
                    else ZTVOffscreen::ResetRect(group.get(), rect, 1);
                    groupAccess = std::make_unique<ZTVOffscreenAccessor>(group.get());
                    groupAccess->Lock(1, rect);
                    // Inside the group the base is drawn at full strength with composite 0. Its
                    // own opacity and composite wait for the merge, so a base at 128 fades its
                    // clipped layers as well and is not faded twice.
                    opacity = kOpaque;
                    composite = 0;
                    groupBase = child;
                    clip = kGroupOpened;
                }
            }
            if (opacity != 0)
                CompositeLayer(child, rect, opacity, here(), render, scale, composite, clip == kInGroup, mode,
                               ownVisibility);
            // Changed only after the base is drawn, so the base itself is not treated as clipped.
            if (clip == kGroupOpened) clip = kInGroup;
        } else if (!drawn && more && clip == kNoGroup) {
            // Without its base the run has nothing to clip to, so its layers stay undrawn until
            // the run ends.
            clip = kBaseHidden;
        }
        CompositeLightTableLayers(child, true, rect, here(), render, scale, clip == kInGroup);
        if (!more && clip != kNoGroup) {
            if (clip == kInGroup && groupAccess && groupBase) {
                // The write access to the group ends before its blocks are read for the merge.
                groupAccess.reset();
                int32_t composite = groupBase->GetComposite();
                // The pass-through value has no use for a base that is not passing through, so the
                // merge falls back to 0.
                if (composite == kPassThrough && !groupBase->IsPassThrough()) composite = 0;
                int32_t opacity = groupBase->GetOpacity();
                int32_t tone = 0, applies = 0;
                // When the base has a tone that applies opacity, the group is merged at 256 in
                // place of the base's own opacity.
                if (GetLayerToneEnabled(groupBase, tone) && tone && GetLayerApplyOpacity(groupBase, applies) && applies)
                    opacity = kOpaque;
                ZTVBlockGetter pieces(group.get(), rect, 1);
                SRect piece;
                // A base at opacity 0 shows nothing of its group, as a layer at opacity 0 draws nothing.
                while (opacity > 0 && pieces.NextBlock(piece))
                    CompositeBlockRect(group.get(), direct, render, piece, opacity, composite);
            }
            // Also reached after a hidden base, where no group exists and the resets do nothing;
            // the next child starts afresh.
            groupAccess.reset();
            group.reset();
            groupBase.reset();
            clip = kNoGroup;
        }
    }
}

void ZTLayerRender::CompositeLightTableLayers(const std::shared_ptr<ZTLayer>& layer, bool above, const SRect& rect,
                                              ZTVOffscreenAccessor& target, ZTBlockRender& render, double scale,
                                              int32_t inClip) {
    if (!layer) return;
    ZTLayerList layers;
    lightTableOnLayer.CollectLayers(layers, layer, above);
    lightTableOnCanvas.CollectLayers(layers, layer, above);
    for (const auto& shown : layers)
        if (shown && shown->IsVisible())
            CompositeLayer(shown, rect, shown->GetOpacity() * lightTableOpacity / 256, target, render, scale,
                           shown->GetComposite(), inClip, 0, 0);
}

void ZTLayerRender::CompositeOnionSkins(const SRect& rect, ZTVOffscreenAccessor& target, ZTBlockRender& render,
                                        double scale, int32_t inClip) {
    for (const ZTOnionSkinInfo& skin : onionSkins) {
        // Skins hold their layers weakly, so one whose layer is gone is skipped.
        const std::shared_ptr<ZTLayer> layer = skin.LockLayer();
        if (!layer) continue;
        // Held until the end of this iteration, so it covers both the visibility test and the
        // drawing.
        LayerLockHold held(layer->GetLock());
        if (!layer->IsVisible() || IsSeparateOutputLayer(layer)) continue;
        const int32_t tint = skin.GetTintMode();
        // Tint mode 1 replaces the layer's composite with the tint one. Other non-zero modes keep
        // the composite and still pass the skin's colour; mode 0 passes none.
        const int32_t composite = tint == 1 ? kTint : layer->GetComposite();
        const std::optional<ZTRGBColor> color = tint ? std::optional<ZTRGBColor>(skin.GetColor()) : std::nullopt;
        // The 1 before the colour is ownVisibility, matching the IsVisible test above: a skin can
        // show although its parent folder is hidden.
        CompositeLayer(layer, rect, skin.EffectiveOpacity(layer->GetOpacity()), target, render, scale, composite,
                       inClip, 0, 1, color);
    }
}

} // namespace Zantor
