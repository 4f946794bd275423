// One layer composited into a target for the layer renderer, and a layer's own pixels brought up to date
// in its render and mask mipmaps when a composite needs them.
#include <algorithm>
#include <cstdlib>

#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/canvas/ZTPrecompositeListener.h"
#include "framework/document/parameters/ZTLayerEffectAccessors.h"
#include "framework/document/parameters/ZTMonochromeFillLayerUtility.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/parameters/ZTResizableLayerUtility.h"
#include "framework/document/render/LayerLockHold.h"
#include "framework/document/render/ZTLayerEffectComposite.h"
#include "framework/document/render/ZTLayerRender.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/foundation/HeldCoordinates.h"
#include "framework/foundation/ZTClock.h"
#include "framework/foundation/ZTMath.h"
#include "framework/graphics/color/ZTColorTranslation.h"
#include "framework/raster/ZTNarrowSamples.h"
#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

namespace {

// Composite value that CompositeLayer replaces with 0 when the layer is clipped or has a preview
// colour output, so neither case reaches the blend code with this value.
constexpr int32_t kPassThrough = 30;
// The one special render type after which CompositeLayer still draws the layer's own pixels; every
// other type ends the composite once its hook has run.
constexpr int32_t kSpecialThenComposite = 13;
constexpr int32_t kImageAreaAlpha = 128;
constexpr uint32_t kAttrEffectReferArea = 0x100;
constexpr uint32_t kAttrColorTypeAtLevels = 0x400;
// Pixel step that the horizontal edges must fall on before a composite is told its rectangle is
// aligned.
constexpr int32_t kAligned = 8;

// The layers this thread is compositing: a light-table or onion-skin layer that is already being drawn
// further out (a folder anchoring its own child's light table, two folders naming each other) is skipped
// instead of recursing without end.
thread_local std::vector<const ZTLayer*> t_active;

// Scope guard for one entry of t_active. The destructor removes the last entry without looking at
// it, so guards must be plain locals that end in reverse order of their creation; copying one
// would remove an entry that belongs to another layer.
class ActiveLayer {
public:
    // The search runs in the initializer, before the push in the body; the other way round, a
    // layer would find itself and never be entered.
    explicit ActiveLayer(const ZTLayer* layer)
        : m_entered(std::find(t_active.begin(), t_active.end(), layer) == t_active.end()) {
        if (m_entered) t_active.push_back(layer);
    }
    ~ActiveLayer() {
        if (m_entered) t_active.pop_back();
    }
    bool Entered() const { return m_entered; }

private:
    bool m_entered;
};

// The level a view at the scale (percent) is drawn from when the mipmap holds every level: the one
// FindLevelForScale picks among them.
int32_t LevelDrawnAtScale(double scale) {
    // Moves to a coarser level as long as that level still has at least the resolution asked for,
    // so a picture is reduced to the view and not enlarged, level 0 excepted. With level scales of
    // 100, 50 and 25 percent, a scale of 30 gives level 1: 50 is enough, 25 is not.
    int32_t level = 0;
    while (level + 1 < ZTMipmap::kMaxLevels && MipmapLevelScalePercent(level + 1) >= scale) ++level;
    return level;
}

// Carries a rectangle from a coarse level to one n levels finer: with n = 2, an edge at 64 becomes
// 256. Multiplying keeps negative edges well defined, where shifting them might not be. n must not
// be negative, so callers pass the coarser level minus the finer one.
SRect ShiftedLeft(const SRect& r, int32_t n) {
    return SRect{r.left * (1 << n), r.top * (1 << n), r.right * (1 << n), r.bottom * (1 << n)};
}

// Works for negative coordinates too, since the remainder of -16 is 0 and that of -3 is -3.
bool IsMultipleOf8(int32_t v) { return v % kAligned == 0; }

// Only the render part is read from the layer; the mask part keeps its default, and
// ResolveOutputColorType handles the mask's colour type separately.
SPreviewColorRecord LayerColorRecord(const std::shared_ptr<ZTLayer>& layer) {
    SPreviewColorRecord record = DefaultPreviewColorRecord();
    GetLayerPreviewColorType(layer, record.render);
    return record;
}

bool NeedsEffectPass(const std::shared_ptr<ZTLayer>& layer) { return HasLayerEffect(layer); }

SCompositeColors ColorsOf(const ZTRGBColor& first, int32_t useFirst, const ZTRGBColor& second, int32_t useSecond,
                          uint32_t useRecord, const SPreviewColorRecord& record) {
    SCompositeColors colors;
    colors.useFirst = uint32_t(useFirst);
    colors.first = first;
    colors.useSecond = uint32_t(useSecond);
    colors.second = second;
    colors.useRecord = useRecord;
    colors.record = record;
    return colors;
}

// The layer's effect passes and its own composite with them; true when that composite drew the layer.
struct SEffectDraw {
    // Borrowed pointer, like the mask below: the blend method that fills this struct keeps the
    // owning shared pointers alive for the length of the call.
    ZTVOffscreen* image;
    // The target rectangle in the image's own coordinates, that is, moved back by the origin.
    SRect local;
    SPoint origin;
    // Null for a layer without a mask; the layer hook is then told 0 for its mask flag, and the
    // two mask fields below merely repeat the image's values.
    ZTVOffscreen* mask;
    SRect maskLocal;
    SPoint maskOffset;
    // Taken from IsMasking() for a masked layer, and 0 for one without a mask.
    uint32_t outside;
};

// Two hooks work in turn: the first fills the set with the effect's rendered pixels, the second
// composites the layer from that set. A false result tells the caller to go on with its plain
// composite, which also happens when the first hook has run but the second is absent or returns 0.
bool DrawWithEffects(const ZTLayerRender& renderer, const std::shared_ptr<ZTLayer>& layer,
                     const std::shared_ptr<ZTMipmap>& mipmap, const SRect& rect, int32_t level,
                     ZTVOffscreenAccessor& target, ZTBlockRender& render, const SEffectDraw& draw, int32_t opacity,
                     int32_t composite, int32_t inClip, uint32_t aligned, const std::optional<ZTRGBColor>& override,
                     SEffectRenderMipmapSet& set) {
    const auto effectRender = GetLayerEffectRender(layer);
    if (!effectRender) return false;
    // Held across both hooks, so the layer stays locked from the filling of the set to the
    // composite that reads it. The callers have already released the lock they held for the
    // preparation.
    LayerLockHold hold(layer->GetLock());
    effectRender(layer, mipmap, rect, level, 0, set);
    ZTRGBColor first, second;
    int32_t useFirst = 0, useSecond = 0;
    renderer.GetLayerDrawColors(layer, override, first, second, useFirst, useSecond);
    const auto layerRender = GetLayerEffectLayerRender(layer);
    return layerRender &&
           layerRender(layer, mipmap, draw.mask ? 1u : 0u, level, target, render, draw.image, draw.local, draw.origin,
                       draw.mask, draw.maskLocal, draw.maskOffset, draw.outside, opacity, composite, uint32_t(inClip),
                       aligned, uint32_t(useFirst), first, uint32_t(useSecond), second, 0, set) != 0;
}

// The draw colours and the output colour type of the plain composite.
SCompositeColors PlainColors(const ZTLayerRender& renderer, const std::shared_ptr<ZTLayer>& layer, int32_t level,
                             const std::optional<ZTRGBColor>& override, int32_t& opacity) {
    // The opacity is both input and output here: ResolveOutputColorType may raise it. Callers must
    // therefore run this before they pass their opacity to the composite. DrawWithEffects comes
    // earlier and sees the opacity unchanged.
    ZTRGBColor first, second;
    int32_t useFirst = 0, useSecond = 0;
    renderer.GetLayerDrawColors(layer, override, first, second, useFirst, useSecond);
    SPreviewColorRecord record = DefaultPreviewColorRecord();
    int32_t flag = 0;
    const bool withRecord = ZTLayerRender::ResolveOutputColorType(layer, level, 1, record, opacity, flag);
    return ColorsOf(first, useFirst, second, useSecond, withRecord ? 1u : 0u, record);
}

} // namespace

// Maps a full-size offset to the pixels of a reduced view: (100, -60) at 25 percent gives (25,
// -15). From 100 percent upward the point is returned as it is, so an origin is never enlarged.
SPoint ScaledOrigin(const SPoint& point, double scalePercent) {
    if (scalePercent >= 100.0) return point;
    const double f = scalePercent * 0.01;
    return SPoint{RoundToNearest(point.x * f), RoundToNearest(point.y * f)};
}

// True only when the layer carries one of the two link parameters and its link option is not 0. A
// null layer counts as not hidden, which spares callers a test of their own.
bool IsLinkHidden(const std::shared_ptr<ZTLayer>& layer) {
    constexpr uint32_t kLinkedItemAlternate = 1801;
    if (!layer || !(layer->HasParameter(LayerParam::kLinkedItem) || layer->HasParameter(kLinkedItemAlternate))) return false;
    return GetLinkOption(layer) != 0;
}

// Recolours the target in place, pixel by pixel. Targets whose channels are neither one nor two
// bytes wide, or whose channel order lacks bit 0x20, are left untouched.
void TranslateRectColors(ZTVOffscreenAccessor& target, const SRect& rect, ZTColorTranslation& translation) {
    const int32_t bytes = target.GetChannelBytes();
    if ((bytes != 1 && bytes != 2) || !(target.GetChannelOrder() & 0x20)) return;
    // The translation maps one-byte colours: a two-byte pixel is translated by its high bytes and the
    // channels it changes are written back widened (v x 257), the others keeping their two-byte values.
    const auto high = [bytes](const uint8_t* c) { return HighByteOfSample(c, bytes); };
    for (int32_t y = rect.top; y < rect.bottom; ++y)
        for (int32_t x = rect.left; x < rect.right; ++x) {
            // This call also selects the pixel that ColorAddress() then refers to, so it has to
            // come first; positions without a pixel are skipped.
            if (!target.PixelAddress(x, y)) continue;
            uint8_t* c = target.ColorAddress();
            if (!c) continue;
            // The channels lie in memory in the reverse of the order Translate takes them. With
            // two-byte channels the three values are read from offsets 4, 2 and 0, and the loop
            // below writes them back to the same places through (2 - k).
            uint8_t rgb[3] = {high(c + 2 * bytes), high(c + bytes), high(c)};
            // A false result means the colour has no translation, and the pixel is not written at
            // all.
            if (!translation.Translate(rgb[0], rgb[1], rgb[2])) continue;
            for (int32_t k = 0; k < 3; ++k) WriteBackNarrowSample(c + (2 - k) * bytes, bytes, rgb[k]);
        }
}

// Mode 2 gives a folder its separate mipmap if it has one; otherwise the folder falls back to the
// render mipmap that every other layer and mode uses.
std::shared_ptr<ZTMipmap> ZTLayerRender::GetSourceMipmap(const std::shared_ptr<ZTLayer>& layer, int32_t mode) {
    if (!layer) return nullptr;
    if (mode == 2 && layer->IsFolder())
        if (auto separate = GetLayerMipmap2810(layer)) return separate;
    return layer->GetRenderMipmap();
}

// Brings a folder's cache up to date first, then lets a special render hook draw, then blends the
// layer's own pixels with or without its mask, and finally adds the image area overlay. Each later
// step relies on the level chosen at the start and on inClip as the earlier steps left it.
void ZTLayerRender::CompositeLayer(const std::shared_ptr<ZTLayer>& layer, const SRect& rect, int32_t opacity,
                                   ZTVOffscreenAccessor& target, ZTBlockRender& render, double scale,
                                   int32_t composite, int32_t inClip, int32_t mode, int32_t ownVisibility,
                                   const std::optional<ZTRGBColor>& override) {
    // A layer at opacity 0 draws nothing wherever it is taken from, also in a mode that would turn what lies
    // beneath toward its opacity.
    if (!layer || rect.IsEmpty() || !target.GetImage() || opacity <= 0) return;
    // Lives until the method returns, so a nested call for the same layer on this thread, made
    // while its children or hooks are drawing, stops at the test below.
    const ActiveLayer active(layer.get());
    if (!active.Entered()) return;
    const auto mipmap = GetSourceMipmap(layer, mode);
    int32_t level = 0;
    std::shared_ptr<ZTVOffscreen> image;
    if (mipmap) {
        // A picture put in without its reduced levels gets them where it is first drawn reduced, as a mask does.
        const int32_t wanted = LevelDrawnAtScale(scale);
        // Levels count from 0, so drawing from level 2 needs a count of at least 3. They must
        // exist before FindLevelForScale runs, because it can only choose among the levels present
        // and would otherwise settle on a finer one.
        if (wanted > 0 && mipmap->GetLevelCount() <= wanted) mipmap->AddLevelsUpTo(wanted);
        level = mipmap->FindLevelForScale(scale);
        image = MipmapLevelImage(mipmap, level);
    }
    const uint32_t colorOutput = GetLayerUsePreviewColorType(layer);
    // Must come before any blending, since the blend methods read the folder's pixels from this
    // cache and PrepareLayerPixels does nothing for folders.
    if (layer->IsFolder() && image)
        RefreshFolderCache(layer, mipmap, rect, target.GetImage(), render, scale, inClip, mode, ownVisibility);
    if (composite == kPassThrough && (inClip || colorOutput)) composite = 0;
    // A fill is drawn by the ordinary composite below: its mode, opacity, mask and clip over what lies beneath.
    if (layer->TestAttributeFlags(LayerBits::kAttrSpecialRender) && !GetMonochromeFillInfo(layer))
        if (const auto special = GetLayerSpecialRender(layer)) {
            {
                // The lock covers the hook only. It is released before the ordinary blend, which
                // takes the layer's lock again for its own steps.
                LayerLockHold hold(layer->GetLock());
                special(layer, rect, opacity, target, render, scale, composite, uint32_t(inClip),
                        UsesLayerMask(layer) ? 1u : 0u, mipmap);
            }
            // Returning here also leaves out the image area overlay at the end.
            if (GetLayerSpecialRenderType(layer) != kSpecialThenComposite) return;
            // The layer's own pixels now go on top of what the hook has drawn, clipped to it; the
            // overlay at the end inherits the clip.
            inClip = 1;
        }
    if (image) {
        // Starts empty for each composite and is filled by the effect hook, so no effect pixels
        // carry over from one layer or rectangle to the next.
        SEffectRenderMipmapSet set;
        if (UsesLayerMask(layer))
            BlendMaskedLayerPixels(layer, mipmap, image.get(), target, render, layer->GetMaskMipmap(), rect, level,
                                   scale, opacity, composite, inClip, layer->IsMasking() ? 1u : 0u, 0, override, set);
        else
            BlendLayerPixels(layer, mipmap, image.get(), target, render, rect, level, scale, opacity, composite, inClip,
                             0, override, set);
    }
    int32_t texture = 0;
    // The overlay appears only for a resizable image whose link is not hidden, whose texture is
    // off and whose show-area setting is not 0. It goes last so that it covers the layer's own
    // pixels.
    if (layer->HasParameter(LayerParam::kResizableImage) &&
        !IsLinkHidden(layer) &&
        !(GetLayerTextureEnabled(layer, texture) && texture) && GetLayerShowImageArea(layer) != 0)
        DrawImageAreaOverlayAtScale(layer, rect, kImageAreaAlpha, target, render, inClip, level);
}

// Redraws the stale blocks of a folder's cached picture inside the rectangle by compositing its
// children into them. Blocks still marked clean are reused, which is what makes repeated
// composites of an unchanged folder cheap.
void ZTLayerRender::RefreshFolderCache(const std::shared_ptr<ZTLayer>& folder, const std::shared_ptr<ZTMipmap>& mipmap,
                                       const SRect& rect, ZTVOffscreen* base, ZTBlockRender& render, double scale,
                                       int32_t inClip, int32_t mode, int32_t ownVisibility) {
    const int32_t level = mipmap->FindLevelForScale(scale);
    const SPreviewColorRecord record = LayerColorRecord(folder);
    const bool colorOutput = GetLayerUsePreviewColorType(folder) != 0;
    // Black-and-white output is composited one level finer and reduced, which keeps thin lines.
    const int32_t sourceLevel = colorOutput && record.render.index == 2 ? std::max(level - 1, 0) : level;
    const auto destination = MipmapLevelImage(mipmap, level);
    const auto source = MipmapLevelImage(mipmap, sourceLevel);
    if (!destination || !source) return;
    SRect dirty;
    {
        // Held only while the area is worked out. The loop locks again for each block, which lets
        // other threads reach the folder between blocks.
        LayerLockHold hold(folder->GetLock());
        dirty = ExpandByEffectReferArea(folder, destination.get(), level, rect);
        if (!folder->ClipRectToDrawableArea(dirty, MipmapLevelScale(level))) return;
    }
    // Cleanness is recorded per block, so a block may be marked clean only if it was drawn whole.
    // Aligning can push the rectangle past the picture, hence the intersection with the bounds
    // afterwards.
    dirty = ZTVOffscreen::BlockAlignedRect(dirty);
    if (!dirty.Intersect(destination->GetBounds())) return;
    const ZTRGBColor white(uint8_t(255), uint8_t(255), uint8_t(255));
    ZTVBlockGetter blocks(destination.get(), dirty, 1);
    SRect block;
    while (blocks.NextBlock(block)) {
        const int32_t index = destination->BlockIndexAt(block.left, block.top);
        if (destination->IsBlockClean(index)) continue;
        // Taken before the lock, so the recorded cost includes the time spent waiting for it.
        const int64_t start = GetMonotonicMilliseconds();
        LayerLockHold hold(folder->GetLock());
        if (sourceLevel == level) {
            CompositeChildren(folder, block, *destination, base, render, scale, false, white, inClip, mode,
                              ownVisibility);
        } else {
            // In this branch the source is exactly one level finer, so the shift is 1, the
            // rectangle doubles and the reduction factor is 0.5.
            const int32_t shift = level - sourceLevel;
            SRect finer = ShiftedLeft(block, shift);
            finer.Intersect(source->GetBounds());
            // The scale is doubled along with the level, in whole hundredths of a percent: 12.5
            // becomes 1250, then 2500, and so 25.0. Digits beyond the second decimal are dropped.
            const double finerScale = double(int32_t(scale * 100.0) << shift) / 100.0;
            std::shared_ptr<ZTVOffscreen> drawn = source;
            // A finer level above 0 is drawn on a copy, which keeps the cached level and its block
            // marks out of this detour. Level 0 is drawn in place, so its result can be kept and
            // marked clean.
            if (sourceLevel > 0) drawn = ZTVOffscreen::CreateSharedCopy(source);
            ZTVBlockGetter finerBlocks(drawn.get(), finer, 1);
            SRect piece;
            while (finerBlocks.NextBlock(piece)) {
                // Read before the children are drawn and handed to MarkBlockCleanAt afterwards, so
                // that the mark given there describes the state the drawing started from. Reading
                // it after the drawing would hide a change made meanwhile.
                const uint32_t seen = source->BlockDirtyMarkAt(piece.left, piece.top);
                // Only level 0 can skip clean pieces; on a copy of a higher level each piece is
                // drawn anew.
                if (sourceLevel == 0 && source->IsBlockCleanAt(piece.left, piece.top)) continue;
                CompositeChildren(folder, piece, *drawn, nullptr, render, finerScale, false, white, inClip, mode,
                                  ownVisibility);
                if (sourceLevel == 0) source->MarkBlockCleanAt(piece.left, piece.top, seen);
            }
            // Runs after all pieces of the finer area are in place, since one destination block is
            // reduced from all of them.
            ZTVOffscreen::ReducePow2(destination.get(), block, drawn.get(), 1.0 / double(1 << shift));
        }
        folder->RecordRenderCost(start, block);
        // Kind 1 is converted here on the finished block, at the level itself; kind 2 is the one
        // that took the finer level above.
        if (colorOutput && record.render.index == 1)
            ZTVOffscreen::ApplyColorType(destination.get(), BlockColorTypeOf(record), block, folder->GetOpacity(), 0);
        // Comes last: a block marked clean before its reduction and colour conversion could be
        // taken as finished by the test at the top of the loop.
        destination->MarkBlockClean(index);
    }
}

void ZTLayerRender::BlendLayerPixels(const std::shared_ptr<ZTLayer>& layer, const std::shared_ptr<ZTMipmap>& mipmap,
                                     ZTVOffscreen* image, ZTVOffscreenAccessor& target, ZTBlockRender& render,
                                     const SRect& rect, int32_t level, double scale, int32_t opacity, int32_t composite,
                                     int32_t inClip, int32_t flags, const std::optional<ZTRGBColor>& override,
                                     SEffectRenderMipmapSet& set) {
    (void)flags;
    // The origin is scaled by the view's scale, not the level's, because the rectangle it is
    // subtracted from is in the view's pixels. With an origin of 20, target column 100 is column
    // 80 of the image.
    const SPoint origin = ScaledOrigin(layer->GetRenderOffscreenOrigin(), scale);
    const SRect local = MovedHeld(rect, origin, -1);
    {
        // The lock ends with the preparation because DrawWithEffects takes it again for its hooks.
        LayerLockHold hold(layer->GetLock());
        PrepareLayerPixels(layer, rect, level);
    }
    // Only horizontal positions count. If the origin and both edges are multiples of 8, the edges
    // inside the image are too: origin 16 with edges 64 and 128 gives 48 and 112.
    const uint32_t aligned = IsMultipleOf8(origin.x) && IsMultipleOf8(rect.left) && IsMultipleOf8(rect.right);
    const SEffectDraw draw{image, local, origin, nullptr, local, origin, 0};
    // A true result means the effect composite has already drawn the layer; carrying on would
    // blend it a second time.
    if (DrawWithEffects(*this, layer, mipmap, rect, level, target, render, draw, opacity, composite, inClip, aligned,
                        override, set))
        return;
    const SCompositeColors colors = PlainColors(*this, layer, level, override, opacity);
    CompositeOffscreenRect(target, render, SCompositeSource{image, local, origin}, opacity, composite, inClip, aligned,
                           colors);
}

void ZTLayerRender::BlendMaskedLayerPixels(const std::shared_ptr<ZTLayer>& layer,
                                           const std::shared_ptr<ZTMipmap>& mipmap, ZTVOffscreen* image,
                                           ZTVOffscreenAccessor& target, ZTBlockRender& render,
                                           const std::shared_ptr<ZTMipmap>& maskMipmap, const SRect& rect,
                                           int32_t level, double scale, int32_t opacity, int32_t composite,
                                           int32_t inClip, uint32_t outside, int32_t flags,
                                           const std::optional<ZTRGBColor>& override, SEffectRenderMipmapSet& set) {
    (void)flags;
    const SPoint origin = ScaledOrigin(layer->GetRenderOffscreenOrigin(), scale);
    // This offset is relative to the layer's picture and not to the canvas, so the mask rectangle
    // is derived from the layer's local one. Target column 100 with an origin of 20 and a mask
    // offset of 30 is column 80 of the image and column 50 of the mask.
    const SPoint maskOffset = ScaledOrigin(layer->GetMaskOffsetInRenderOffscreen(), scale);
    const SRect local = MovedHeld(rect, origin, -1);
    const SRect maskLocal = MovedHeld(local, maskOffset, -1);
    {
        LayerLockHold hold(layer->GetLock());
        PrepareLayerPixels(layer, rect, level);
        PrepareMaskPixels(layer, rect, level);
    }
    // The mask is read at the layer's own level, which the preparation gave it.
    const auto maskImage = MipmapLevelImage(maskMipmap, level);
    // The mask's offset must be a multiple of 8 as well, or the mask's columns would not line up
    // with the aligned ones of the image.
    const uint32_t aligned = IsMultipleOf8(origin.x) && IsMultipleOf8(rect.left) && IsMultipleOf8(rect.right) &&
                             IsMultipleOf8(maskOffset.x);
    const SEffectDraw draw{image, local, origin, maskImage.get(), maskLocal, maskOffset, outside};
    if (DrawWithEffects(*this, layer, mipmap, rect, level, target, render, draw, opacity, composite, inClip, aligned,
                        override, set))
        return;
    const SCompositeColors colors = PlainColors(*this, layer, level, override, opacity);
    CompositeOffscreenRectMasked(target, render, SCompositeSource{image, local, origin},
                                 SCompositeSource{maskImage.get(), maskLocal, maskOffset}, outside, opacity, composite,
                                 inClip, aligned, colors);
}

// Makes the layer's own pixels at this level current for the rectangle, drawing at a finer level
// and reducing where the layer asks for it. Folders are left out because RefreshFolderCache fills
// theirs. The blend methods call it with the layer's lock held.
void ZTLayerRender::PrepareLayerPixels(const std::shared_ptr<ZTLayer>& layer, const SRect& rect, int32_t level) {
    if (!layer || layer->IsFolder()) return;
    const auto mipmap = layer->GetRenderMipmap();
    const auto image = MipmapLevelImage(mipmap, level);
    if (!image) return;
    // The hook is consulted only for layers with the attribute; an empty hook leaves the area as
    // it is.
    const auto referArea =
        layer->TestAttributeFlags(kAttrEffectReferArea) ? GetLayerEffectReferArea(layer) : LayerEffectReferAreaHook{};
    const SPoint origin = ScaledOrigin(layer->GetRenderOffscreenOrigin(), MipmapLevelScalePercent(level));
    SRect area = ZTVOffscreen::BlockAlignedRect(MovedHeld(rect, origin, -1));
    if (referArea) {
        const SRect wanted = referArea(layer, area, level);
        // The hook's answer can only enlarge the area. The pixels being drawn stay included even
        // if the effect refers to a place elsewhere, and an empty answer changes nothing.
        if (wanted.IsNotEmpty()) area.Union(ZTVOffscreen::BlockAlignedRect(wanted));
    }
    const int32_t drawLevel = GetLayerMinUpperMipmapLevel(layer, level, -1);
    // The area is counted in pixels of the wanted level and has to grow for a finer one: drawing
    // level 3 at level 1 turns edges 64 and 128 into 256 and 512.
    const SRect drawn = drawLevel != level ? ShiftedLeft(area, level - drawLevel) : area;
    EnsureRenderLevel(layer, mipmap, drawLevel, drawn);
    // The finer level must be current before the levels between it and the wanted one are reduced
    // from it, and the area is given in pixels of the wanted level.
    if (drawLevel != level) mipmap->UpdateLevelsInRect(level, drawLevel, area);
}

// Follows the same path as PrepareLayerPixels for the mask, but also serves folders, whose masks
// no other step here prepares.
void ZTLayerRender::PrepareMaskPixels(const std::shared_ptr<ZTLayer>& layer, const SRect& rect, int32_t level) {
    if (!layer) return;
    const auto mipmap = layer->GetMaskMipmap();
    // A mask attached without its reduced levels gets them where it is first drawn reduced.
    if (mipmap && level > 0 && mipmap->GetLevelCount() <= level) mipmap->AddLevelsUpTo(level);
    const auto image = MipmapLevelImage(mipmap, level);
    if (!image) return;
    int32_t range = 0;
    // The effect's reach and the finer drawing level matter to the mask only when the effect range
    // type is 1; otherwise the mask is brought up to date at the wanted level itself.
    const bool throughMask = GetLayerEffectRangeType(layer, range) && range == 1;
    const auto referArea = throughMask && layer->TestAttributeFlags(kAttrEffectReferArea)
                               ? GetLayerEffectReferArea(layer)
                               : LayerEffectReferAreaHook{};
    // The mask's own origin is used here, so the rectangle goes from the canvas to the mask in one
    // step, unlike the offset through the layer's picture in BlendMaskedLayerPixels.
    const SPoint origin = ScaledOrigin(layer->GetMaskOffscreenOrigin(), MipmapLevelScalePercent(level));
    SRect area = ZTVOffscreen::BlockAlignedRect(MovedHeld(rect, origin, -1));
    if (referArea) {
        const SRect wanted = referArea(layer, area, level);
        if (wanted.IsNotEmpty()) area.Union(ZTVOffscreen::BlockAlignedRect(wanted));
    }
    const int32_t drawLevel = throughMask ? GetLayerMinUpperMipmapLevel(layer, level, -1) : level;
    const SRect drawn = drawLevel != level ? ShiftedLeft(area, level - drawLevel) : area;
    EnsureMaskLevel(layer, mipmap, drawLevel, drawn);
    if (drawLevel != level) mipmap->UpdateLevelsInRect(level, drawLevel, area);
}

// Chooses between drawing the layer and merely reducing its existing pixels. Pixels that a
// listener claims, or that the layer owns without having a draw hook, are the source themselves
// and must not be redrawn; only their smaller levels are derived.
void ZTLayerRender::EnsureRenderLevel(const std::shared_ptr<ZTLayer>& layer, const std::shared_ptr<ZTMipmap>& mipmap,
                                      int32_t level, const SRect& rect) {
    // Locking the weak pointer keeps the listener alive through the calls on it; when it is gone,
    // nothing is claimed.
    const auto listener = precompositeListener.lock();
    const bool claimed = listener && listener->IsActive() && listener->ClaimsLayerImage(layer);
    // A layer with its own content and draw operations (a gradation fill, an image material) has its stale
    // blocks drawn like any drawn kind's.
    const bool drawn = GetLayerDrawToRenderOffscreen(layer) || GetLayerDrawToRenderMipmap(layer);
    if (!claimed && (!layer->TestTypeFlags(LayerBits::kTypeRenderOwn) || drawn)) {
        RenderLayerRectAtLevel(layer, rect, level, 0);
        return;
    }
    // Level 0 is where such pixels are kept, so there is nothing to derive for it.
    if (level <= 0 || !mipmap) return;
    // With an effect the colour type is left out of the reduction, so that the effect pass
    // receives the layer's unconverted pixels.
    if (IsLayerPreviewColorTypeInUse(layer) && !NeedsEffectPass(layer))
        mipmap->UpdateLevelWithColorType(rect, level, layer->GetOpacity());
    else
        mipmap->UpdateLevelFromBase(rect, level);
}

// Counterpart of EnsureRenderLevel for the mask, with its own claim test and type flag. No draw
// hook is consulted here: a mask that the layer owns is only ever reduced.
void ZTLayerRender::EnsureMaskLevel(const std::shared_ptr<ZTLayer>& layer, const std::shared_ptr<ZTMipmap>& mipmap,
                                    int32_t level, const SRect& rect) {
    const auto listener = precompositeListener.lock();
    const bool claimed = listener && listener->IsActive() && listener->ClaimsLayerMask(layer);
    if (!claimed && !layer->TestTypeFlags(LayerBits::kTypeMaskOwn)) {
        RenderLayerRectAtLevel(layer, rect, level, 1);
        return;
    }
    if (level > 0 && mipmap) mipmap->UpdateMaskLevel(rect, level);
}

// Draws stale pixels of the layer or its mask. A hook that can draw a reduced level directly is
// preferred; otherwise the full-size offscreen is brought up to date first and the wanted level
// reduced from it.
void ZTLayerRender::RenderLayerRect(const std::shared_ptr<ZTLayer>& layer, const SRect& rect, int32_t level,
                                    int32_t mask, const std::shared_ptr<ZTProgress>& progress) {
    if (!layer) return;
    const auto levelHook = mask ? GetLayerDrawToMaskMipmap(layer) : GetLayerDrawToRenderMipmap(layer);
    if (level != 0 && levelHook) {
        LayerLockHold hold(layer->GetLock());
        const int64_t start = GetMonotonicMilliseconds();
        levelHook(layer, rect, level);
        if (!mask) layer->RecordRenderCost(start, rect);
        return;
    }
    const auto offscreen = mask ? layer->GetMaskOffscreen() : layer->GetRenderOffscreen();
    if (offscreen) {
        // Carries the rectangle to full size: at a level scale of 0.25 the factor is 4, and an
        // edge at 64 becomes 256.
        const double factor = 1.0 / MipmapLevelScale(level);
        SRect full{RoundToNearest(rect.left * factor), RoundToNearest(rect.top * factor),
                   RoundToNearest(rect.right * factor), RoundToNearest(rect.bottom * factor)};
        // The test uses the exact rectangle, and only if that is stale is it widened to whole
        // blocks for drawing. Without a draw hook the pixels stay as they are and the reduction
        // below still runs.
        if (!offscreen->IsRectClean(full.left, full.top, full.right, full.bottom)) {
            full = ZTVOffscreen::BlockAlignedRect(full);
            const auto draw = mask ? GetLayerDrawToMaskOffscreen(layer) : GetLayerDrawToRenderOffscreen(layer);
            if (draw) {
                LayerLockHold hold(layer->GetLock());
                const int64_t start = GetMonotonicMilliseconds();
                draw(layer, full, progress);
                // The cost is recorded only for the layer's picture drawn at level 0; drawing done
                // on behalf of a reduced level or a mask is not counted.
                if (!mask && level == 0) layer->RecordRenderCost(start, full);
            }
        }
    }
    if (level < 1) return;
    const auto mipmap = mask ? layer->GetMaskMipmap() : layer->GetRenderMipmap();
    if (!mipmap) return;
    // The order decides: a layer with both an effect and a preview colour type is reduced without
    // conversion, in agreement with EnsureRenderLevel.
    if (mask) mipmap->UpdateMaskLevel(rect, level);
    else if (NeedsEffectPass(layer)) mipmap->UpdateLevelFromBase(rect, level);
    else if (IsLayerPreviewColorTypeInUse(layer)) mipmap->UpdateLevelWithColorType(rect, level, layer->GetOpacity());
    else mipmap->UpdateLevelFromBase(rect, level);
}

// Passes the whole picture through RenderLayerRect block by block at level 0, so clean blocks cost
// no more than a test and the lock is taken separately for each block drawn. Reduced levels are
// not updated.
void ZTLayerRender::RenderWholeLayer(const std::shared_ptr<ZTLayer>& layer, const std::shared_ptr<ZTProgress>& progress) {
    const auto image = layer ? layer->GetRenderOffscreen() : nullptr;
    if (!image) return;
    ZTVBlockGetter blocks(image.get(), image->GetBounds(), 0);
    SRect block;
    while (blocks.NextBlock(block)) RenderLayerRect(layer, block, 0, 0, progress);
}

// The hook's area replaces the rectangle instead of being joined to it, unlike in
// PrepareLayerPixels. Without the attribute or the hook, or when the answer is empty, the
// rectangle comes back unchanged and not aligned.
SRect ZTLayerRender::ExpandByEffectReferArea(const std::shared_ptr<ZTLayer>& layer, const ZTVOffscreen* image,
                                             int32_t level, const SRect& rect) {
    if (!layer || !layer->TestAttributeFlags(kAttrEffectReferArea)) return rect;
    const auto referArea = GetLayerEffectReferArea(layer);
    if (!referArea) return rect;
    const SRect wanted = referArea(layer, rect, level);
    if (wanted.IsEmpty()) return rect;
    (void)image;
    return ZTVOffscreen::BlockAlignedRect(wanted);
}

// Works out which preview colour conversion the composite itself has to apply, and returns true
// when the record should be used. The record can carry a mask part, a render part or both.
bool ZTLayerRender::ResolveOutputColorType(const std::shared_ptr<ZTLayer>& layer, int32_t level, int32_t atBlockLevel,
                                           SPreviewColorRecord& out, int32_t& opacity, int32_t& flag) {
    SPreviewMaskColorType maskPart;
    // Cleared before the query, so a mask part that is not filled in reads as not binarized.
    maskPart.binarize = 0;
    const bool binarize = GetLayerEffectiveMaskColorType(layer, maskPart) && maskPart.binarize != 0;
    if (binarize) out.mask = maskPart;
    else out.mask.binarize = 0;
    const SPreviewColorRecord preview = LayerColorRecord(layer);
    flag = 0;
    // At reduced levels the conversion is normally left to the code that makes the levels; the
    // composite applies it there only for layers with this attribute.
    const bool atLevels = level == 0 || layer->TestAttributeFlags(kAttrColorTypeAtLevels);
    if (GetLayerUsePreviewColorType(layer) != 0) {
        const int32_t kind = preview.render.index;
        // This change reaches the caller even when the method goes on to return false.
        if (kind == 2 && preview.render.applyOpacity) opacity = 256;
        const bool drawnKind = layer->TestTypeFlags(LayerBits::kTypeRenderOwn) || layer->HasParameter(LayerParam::kVectorData);
        // Drawn kinds take their render part at composite time, except when the caller asks at
        // block level and the layer's edge already uses the preview colour; that case falls
        // through to the test below.
        if (drawnKind && (kind == 1 || kind == 2) && atLevels &&
            !(atBlockLevel && GetLayerEdgeUsesPreviewColor(layer) != 0)) {
            out.render = preview.render;
            return true;
        }
        if (preview.render.mask != 0) {
            out.render = preview.render;
            return true;
        }
    }
    // Only the mask part can apply here, and the render part stays as the caller supplied it.
    return binarize && atLevels;
}

// Does nothing unless the layer has a mask, the mask is shown and its level for this scale has a
// picture.
void ZTLayerRender::DrawMaskOverlay(const std::shared_ptr<ZTLayer>& layer, const SRect& rect, int32_t alpha,
                                    ZTVOffscreenAccessor& target, ZTBlockRender& render, double scale) {
    const auto mask = layer ? layer->GetMaskMipmap() : nullptr;
    if (!mask) return;
    const int32_t level = mask->FindLevelForScale(scale);
    if (MipmapLevelImage(mask, level) && layer->IsMaskShown())
        DrawMaskTint(layer, mask, level, rect, alpha, target, render, scale);
}

void ZTLayerRender::DrawMaskTint(const std::shared_ptr<ZTLayer>& layer, const std::shared_ptr<ZTMipmap>& mask,
                                 int32_t level, const SRect& rect, int32_t alpha, ZTVOffscreenAccessor& target,
                                 ZTBlockRender& render, double scale) {
    const SPoint origin = ScaledOrigin(layer->GetMaskOffscreenOrigin(), scale);
    const SRect local = MovedHeld(rect, origin, -1);
    {
        // The mask must be current at this level before its picture is read below; the area is
        // widened to whole blocks for that.
        LayerLockHold hold(layer->GetLock());
        EnsureMaskLevel(layer, mask, level, ZTVOffscreen::BlockAlignedRect(local));
    }
    const auto image = MipmapLevelImage(mask, level);
    if (!image) return;
    const uint32_t aligned = IsMultipleOf8(origin.x) && IsMultipleOf8(rect.left) && IsMultipleOf8(rect.right);
    SPreviewColorRecord record = DefaultPreviewColorRecord();
    // A separate copy, because ResolveOutputColorType may raise its opacity argument; the tint
    // itself is drawn with the unchanged alpha.
    int32_t opacity = alpha, flag = 0;
    const bool resolved = ResolveOutputColorType(layer, level, 1, record, opacity, flag);
    // A record resolved for the render part alone is ignored, since the tint draws nothing but the
    // mask.
    const uint32_t withRecord = resolved && record.mask.binarize != 0 ? 1u : 0u;
    CompositeOffscreenRectPlain(target, render, SCompositeSource{image.get(), local, origin}, alpha, aligned, 1,
                                maskOverlayColor, withRecord, record);
}

// The alpha argument is unnamed and has no effect: the overlay is drawn with kImageAreaAlpha
// whatever the caller passes.
void ZTLayerRender::DrawImageAreaOverlayAtScale(const std::shared_ptr<ZTLayer>& layer, const SRect& rect, int32_t,
                                                ZTVOffscreenAccessor& target, ZTBlockRender& render, int32_t inClip,
                                                int32_t level) {
    const int32_t shown = GetLayerShowImageArea(layer);
    const auto mipmap = layer->GetRenderMipmap();
    const auto image = MipmapLevelImage(mipmap, level);
    if (shown == 0 || !image) return;
    // A setting of 2 clips the overlay even if the layer itself is not clipped.
    if (shown == 2) inClip = 1;
    // Passes the scale of the chosen level's picture instead of the view's, so the overlay
    // computes its origin and clipping in that picture's pixels.
    DrawImageAreaOverlay(layer, rect, kImageAreaAlpha, target, render, inClip, 0, mipmap->GetImageScale(image));
}

void ZTLayerRender::DrawImageAreaOverlay(const std::shared_ptr<ZTLayer>& layer, const SRect& rect, int32_t alpha,
                                         ZTVOffscreenAccessor& target, ZTBlockRender& render, int32_t inClip,
                                         int32_t composite, double scale) {
    const auto mipmap = layer->GetRenderMipmap();
    if (!mipmap) return;
    auto source = mipmap->GetImageForScale(scale);
    if (!source) return;
    SPoint origin = ScaledOrigin(layer->GetRenderOffscreenOrigin(), scale);
    SRect area = rect;
    // Clipped before the local rectangle and the alignment are worked out, as both depend on the
    // final edges.
    if (!layer->ClipRectToDrawableArea(area, scale / 100.0)) return;
    SRect local = MovedHeld(area, origin, -1);
    const uint32_t aligned = IsMultipleOf8(origin.x) && IsMultipleOf8(area.left) && IsMultipleOf8(area.right);
    const ZTRGBColor standard(uint8_t(118), uint8_t(215), uint8_t(241));
    ZTRGBColor first = standard, second = standard;
    if (GetLayerShowImageAreaColor(layer, first)) second = first;
    SPreviewColorRecord record;
    record.render = SPreviewRenderColorType{2, 1, 1, 0, 0x80000000u, 0, 0, 0};
    record.mask = SPreviewMaskColorType{0, 0x80000000u};
    int32_t tone = 0;
    if (GetLayerToneEnabled(layer, tone) && tone) {
        int32_t kind = 0;
        if (GetLayerToneAreaKind(layer, kind) && kind == 1) {
            record.render.white = 0;
            record.render.colorToAlpha = 1;
            record.render.imageThreshold = 0xFFFFFFFFu;
        }
        // With tone on, black takes the place of the standard tint as the starting colour, and the
        // layer's own area colour is then asked for again for both.
        first = second = ZTRGBColor(uint8_t(0), uint8_t(0), uint8_t(0));
        GetLayerShowImageAreaColor(layer, first);
        GetLayerShowImageAreaColor(layer, second);
    }
    const bool maskShown = layer->GetMaskMipmap() && layer->IsMaskShown();
    // These layers do not use their picture as the shape of the area. A picture with full alpha
    // stands in for it, so the tint covers the whole rectangle.
    if (IsGradationFillLayer(layer) ||
        (IsPlainResizableImageLayer(layer) && (GetResizableUseTiling(layer) != 0 || maskShown))) {
        auto covered = ZTVOffscreen::Create();
        covered->InitAlpha(source->GetWidth(), source->GetHeight(), source->GetChannelDepth());
        ZTVInitColorData full;
        full.DoInitialize = 1;
        full.AlphaValue = 0xFFFFFFFFu;
        covered->SetInitColor(full);
        // Every block of it counts as holding data: the whole rectangle is covered.
        ZTVOffscreen::ResetRect(covered.get(), area, 1);
        source = covered;
        // The substitute is read in the coordinates of the target rectangle, so the layer's origin
        // no longer applies.
        local = area;
        origin = SPoint{0, 0};
    }
    const SCompositeColors colors = ColorsOf(first, 1, second, 1, 1, record);
    if (maskShown) {
        const auto maskImage = layer->GetMaskMipmap()->GetImageForScale(scale);
        if (!maskImage) return;
        const SPoint maskOffset = ScaledOrigin(layer->GetMaskOffsetInRenderOffscreen(), scale);
        SPreviewMaskColorType part;
        int32_t range = 0;
        // A binarized mask colour type of the layer comes first; failing that, effect range type 1
        // sets a mask part of its own. In other cases the part set at the start stays.
        if (GetLayerEffectiveMaskColorType(layer, part) && part.binarize != 0) record.mask = part;
        else if (GetLayerEffectRangeType(layer, range) && range == 1) record.mask = SPreviewMaskColorType{1, 0};
        // The colours were built before the mask part was known and hold their own copy of the
        // record, so the updated record has to be put in again.
        SCompositeColors masked = colors;
        masked.record = record;
        CompositeOffscreenRectMasked(target, render, SCompositeSource{source.get(), local, origin},
                                     SCompositeSource{maskImage.get(), MovedHeld(local, maskOffset, -1), maskOffset},
                                     layer->IsMasking() ? 1u : 0u, alpha, composite, inClip, aligned, masked);
        return;
    }
    CompositeOffscreenRect(target, render, SCompositeSource{source.get(), local, origin}, alpha, composite, inClip,
                           aligned, colors);
}

} // namespace Zantor
