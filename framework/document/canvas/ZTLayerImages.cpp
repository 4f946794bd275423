// A layer's images: where they sit on the canvas, attaching them with their mipmaps and thumbnails,
// fitting them to the canvas, the effective colour type and the run-time lists of a layer.
#include <algorithm>
#include <cstdint>

#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTThumbnail.h"
#include "framework/document/parameters/ZTLayerEffectAccessors.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/foundation/HeldCoordinates.h"
#include "framework/foundation/ZTClock.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {
// Canvas area of an image whose top-left corner lies at origin: a 100x50 image at (-20, 10) covers
// {-20, 10, 80, 60}. A missing image gives an empty rect at zero. The far edges are added in 64
// bits before being held, so an origin near the int32 limit can't overflow in the sum.
SRect RectAt(const std::shared_ptr<ZTVOffscreen>& image, SPoint origin) {
    if (!image) return SRect{0, 0, 0, 0};
    return SRect{origin.x, origin.y, HeldCoordinate(int64_t(origin.x) + image->GetWidth()),
                 HeldCoordinate(int64_t(origin.y) + image->GetHeight())};
}
void Refresh(const std::shared_ptr<ZTThumbnail>& thumbnail) {
    if (thumbnail) thumbnail->RequestRefresh();
}
} // namespace

// Only the size of rect counts, not its position. The old reduced levels go first, since the base
// may have another size by now. The flag chooses between the full chain and the one that ends at a
// quarter.
void RebuildMipmapLevels(const std::shared_ptr<ZTMipmap>& mipmap, const SRect& rect, bool all) {
    if (!mipmap) return;
    mipmap->DiscardReducedLevels();
    if (all) mipmap->BuildLevels(rect.right - rect.left, rect.bottom - rect.top, false);
    else mipmap->BuildLevelsToQuarter(rect.right - rect.left, rect.bottom - rect.top, false);
}

// The last argument is ignored: the full chain is built whatever the caller passes.
void RebuildAllMipmapLevels(const std::shared_ptr<ZTMipmap>& mipmap, const SRect& rect, bool) {
    RebuildMipmapLevels(mipmap, rect, true);
}

// Extends the mipmap's base image so that it covers the canvas as well as its present area. True
// is returned only when the image really grew; the caller must then add shift to the offset that
// origin came from. With a 100x100 image at (10, 0) and a 100x100 canvas, the union {0, 0, 110,
// 100} differs from the covered {10, 0, 110, 100}, so the image is asked to cover {-10, 0, 90,
// 100} in its own coordinates.
bool GrowOffscreenToCover(const std::shared_ptr<ZTMipmap>& mipmap, int32_t width, int32_t height, SPoint origin,
                          SPoint& shift) {
    auto image = mipmap && mipmap->GetLevelCount() ? mipmap->GetBaseLevel() : nullptr;
    if (!image) return false;
    SRect covered = RectAt(image, origin);
    SRect both = covered;
    both.Union(SRect{0, 0, width, height});
    // An equal union means the canvas already lies within the image.
    if (both == covered) return false;
    SRect want{0, 0, width, height};
    want.Offset(-origin.x, -origin.y);
    int32_t grew = 0;
    if (ZTVOffscreen::ExtendToCover(image.get(), want, &grew, &shift) != 1 || !grew) return false;
    // The reduced levels still have the old size after the base grew, so they are made anew from
    // the new bounds.
    RebuildMipmapLevels(mipmap, image->GetBounds(), false);
    return true;
}

SPoint ZTLayer::GetRenderOffscreenOrigin() const { return HeldSum(m_offset, m_renderOffset); }
SPoint ZTLayer::GetMaskOrigin() const { return HeldSum(m_offset, m_maskOffset); }
// Three offsets add up here; the sum is made in 64 bits and held once at the end, so no partial
// sum can overflow.
SPoint ZTLayer::GetMaskOffscreenOrigin() const {
    return SPoint{HeldCoordinate(int64_t(m_offset.x) + m_maskOffset.x + m_maskOffscreenOffset.x),
                  HeldCoordinate(int64_t(m_offset.y) + m_maskOffset.y + m_maskOffscreenOffset.y)};
}
// Mask image origin minus render image origin. The layer offset is part of both and cancels out,
// so it doesn't appear: mask offsets 5 and 3 with a render offset of 2 give 6.
SPoint ZTLayer::GetMaskOffsetInRenderOffscreen() const {
    return SPoint{HeldCoordinate(int64_t(m_maskOffset.x) + m_maskOffscreenOffset.x - m_renderOffset.x),
                  HeldCoordinate(int64_t(m_maskOffset.y) + m_maskOffscreenOffset.y - m_renderOffset.y)};
}
SRect ZTLayer::GetRenderOffscreenRect() const { return RectAt(m_renderOffscreen, GetRenderOffscreenOrigin()); }
SRect ZTLayer::GetMaskOffscreenRect() const { return RectAt(m_maskOffscreen, GetMaskOffscreenOrigin()); }

// A folder ignores this setter and the three below it; the mask setters further down accept
// folders too.
void ZTLayer::SetOffset(int32_t x, int32_t y) {
    if (!IsFolder()) m_offset = SPoint{x, y};
}
void ZTLayer::MoveOffset(int32_t dx, int32_t dy) {
    if (IsFolder()) return;
    m_offset = HeldSum(m_offset, SPoint{dx, dy});
    Refresh(m_renderThumbnail);
    Refresh(m_maskThumbnail);
}
void ZTLayer::SetRenderOffscreenOffset(int32_t x, int32_t y) {
    if (IsFolder()) return;
    m_renderOffset = SPoint{x, y};
    Refresh(m_renderThumbnail);
}
void ZTLayer::MoveRenderOffscreenOffset(int32_t dx, int32_t dy) {
    if (IsFolder()) return;
    m_renderOffset = HeldSum(m_renderOffset, SPoint{dx, dy});
    Refresh(m_renderThumbnail);
}
void ZTLayer::SetMaskOffset(int32_t x, int32_t y) {
    m_maskOffset = SPoint{x, y};
    Refresh(m_maskThumbnail);
}
void ZTLayer::MoveMaskOffset(int32_t dx, int32_t dy) {
    m_maskOffset = HeldSum(m_maskOffset, SPoint{dx, dy});
    Refresh(m_maskThumbnail);
    TellLayerEffect();
}
void ZTLayer::SetMaskOffscreenOffset(int32_t x, int32_t y) {
    m_maskOffscreenOffset = SPoint{x, y};
    Refresh(m_maskThumbnail);
    TellLayerEffect();
}
void ZTLayer::MoveMaskOffscreenOffset(int32_t dx, int32_t dy) {
    m_maskOffscreenOffset = HeldSum(m_maskOffscreenOffset, SPoint{dx, dy});
    Refresh(m_maskThumbnail);
}
void ZTLayer::SetMaskShown(bool on) {
    // Bit 2 of m_visibility is the one SetMaskOffscreen also sets when a mask is attached and
    // clears when it is taken away.
    Apply(m_visibility, 2, on);
    TellLayerEffect();
}

// Effects drawn through the mask are recomputed; a layer without effect data has nothing to recompute.
void ZTLayer::TellLayerEffect() { InvalidateLayerEffectForMask(GetShared()); }

// Subtracts the chosen image's origin: a rect starting at x 10 in an image placed at 30 starts at
// -20 there. The result isn't cut to the image's bounds, and without a layer the rect stays in
// canvas coordinates.
SRect ZTLayer::CanvasToOffscreenRect(const std::shared_ptr<ZTLayer>& layer, bool mask, const SRect& rect) {
    if (!layer) return rect;
    const SPoint o = mask ? layer->GetMaskOffscreenOrigin() : layer->GetRenderOffscreenOrigin();
    return MovedHeld(rect, o, -1);
}

// Moves rect by point, then stretches it by size on the side the sign points to. {0, 0, 10, 10}
// with point (5, 5) and size (-3, 4) becomes {2, 5, 15, 19}. For an empty rect out is left
// untouched and false returned.
bool ZTLayer::ShiftRect(const SPoint& point, const SRect& rect, const SPoint& size, SRect& out) {
    if (rect.IsEmpty()) return false;
    out = rect;
    out.Offset(point.x, point.y);
    if (size.x >= 0) out.right += size.x;
    else out.left += size.x;
    if (size.y >= 0) out.bottom += size.y;
    else out.top += size.y;
    return true;
}

// Common part of SetRenderOffscreen and SetMaskOffscreen: stores the image and gives it a new
// mipmap, or drops both when offscreen is null. Which of the two is meant is told by the address
// of the mipmap field, so callers must pass the member itself, not a copy.
void ZTLayer::AttachImage(std::shared_ptr<ZTVOffscreen>& field, std::shared_ptr<ZTMipmap>& mipmap,
                          const std::shared_ptr<ZTVOffscreen>& offscreen) {
    field = offscreen;
    // The picture taking its place ends the stored link that read none.
    m_unreadImageLinks[&mipmap == &m_maskMipmap ? 1 : 0] = 0;
    if (offscreen) {
        // An image made for another owner is moved under this layer and into the scheme's array of
        // offscreens; without a scheme or that array it is reassigned with a null one.
        if (offscreen->GetParent() != GetSelf()) {
            auto scheme = GetScheme();
            auto array = scheme ? scheme->GetArray() : nullptr;
            offscreen->Reassign(array ? array->Find(ZTString("Offscreen")) : nullptr, GetSelf());
        }
        // A new mipmap is made even when the same image is attached again, so whoever keeps a
        // pointer to the old one has to fetch it anew.
        auto fresh = ZTMipmap::Create(GetSelf());
        fresh->ResetToBase(offscreen);
        if (mipmap) mipmap->MarkRemoved();
        // The image may have been the old mipmap's base: it stays in the file.
        offscreen->UnmarkRemoved();
        mipmap = fresh;
    } else if (mipmap) {
        mipmap->MarkRemoved();
        mipmap.reset();
    }
}

void ZTLayer::SetRenderOffscreen(const std::shared_ptr<ZTVOffscreen>& offscreen, bool ownContent) {
    AttachImage(m_renderOffscreen, m_renderMipmap, offscreen);
    // The own-content bit can't be set without an image. While it is set, ExpandOffscreensToCanvas
    // leaves the render image at its size. The thumbnail comes last because it takes its source
    // from the mipmap that AttachImage just made.
    Apply(m_type, LayerBits::kTypeRenderOwn, offscreen && ownContent);
    RefreshThumbnail();
}

// Besides the own-content bit this switches the mask on with an image and off without one, so a
// mask hidden through SetMaskShown is shown again after a new attachment.
void ZTLayer::SetMaskOffscreen(const std::shared_ptr<ZTVOffscreen>& offscreen, bool ownContent) {
    AttachImage(m_maskOffscreen, m_maskMipmap, offscreen);
    Apply(m_type, LayerBits::kTypeMaskOwn, offscreen && ownContent);
    Apply(m_visibility, 2, offscreen != nullptr);
    RefreshMaskThumbnail();
}

// Replaces an earlier clip composite and its mipmap outright, which is how
// ResizeOffscreensToCanvas changes the size; the old pixels aren't carried over.
void ZTLayer::CreateClipComposite(int32_t width, int32_t height, int32_t channelBytes) {
    auto image = ZTVOffscreen::CreateElement(GetSelf());
    image->InitKind(width, height, channelBytes, 33);
    m_clipOffscreen = image;
    m_clipMipmap = ZTMipmap::Create(GetSelf());
    m_clipMipmap->ResetToBase(image);
    RebuildMipmapLevels(m_clipMipmap, image->GetBounds(), false);
}

void ZTLayer::ReleaseClipComposite() {
    m_clipOffscreen.reset();
    m_clipMipmap.reset();
}

int32_t ZTLayer::GetRenderChannelOrder() const { return m_renderOffscreen ? m_renderOffscreen->GetChannelOrder() : 0; }

// A colour type stored as a parameter wins. Otherwise it is derived from the render image's
// channel order, where 0x20 is tested before 0x10, and index -1 stands for a layer with neither
// parameter nor image.
SLayerColorType ZTLayer::GetEffectiveColorType() const {
    SLayerColorType type{-1, 0, 0};
    if (GetParameter(LayerParam::kLayerColorType, type)) return type;
    if (!m_renderOffscreen) return SLayerColorType{-1, 0, 0};
    const int32_t flags = m_renderOffscreen->GetChannelOrder();
    type = (flags & 0x20) ? SLayerColorType{0, 1, 1} : (flags & 0x10) ? SLayerColorType{1, 1, 1} : SLayerColorType{1, 1, 0};
    // One bit per channel overrides the index chosen above but leaves the black and white members
    // as they are.
    if (m_renderOffscreen->IsOneBitPerChannel()) type.index = 2;
    ZTRGBColor main;
    // The order must be exactly 1, so an image with 0x10 or 0x20 set never gets here. With draw
    // colour enabled and a main colour of 255, 255, 255 the layer counts as white only; its index
    // stays 1, or 2 for a one-bit image.
    if (flags == 1 && GetUIntOrZero(LayerParam::kDrawColorEnable) && GetParameterColor(LayerParam::kDrawColorMain, main) &&
        main == ZTRGBColor(uint8_t(255), uint8_t(255), uint8_t(255))) {
        type.black = 0;
        type.white = 1;
    }
    return type;
}

void ZTLayer::BuildMipmaps(const SRect& rect, bool fill) {
    for (auto& m : {m_renderMipmap, m_maskMipmap})
        if (m) m->BuildLevels(rect.right - rect.left, rect.bottom - rect.top, fill);
}

void ZTLayer::UpdateMipmapsToQuarter(const SRect& rect, bool fill) {
    if (m_renderMipmap) m_renderMipmap->BuildLevelsToQuarter(rect.right - rect.left, rect.bottom - rect.top, fill);
    Refresh(m_renderThumbnail);
    if (m_maskMipmap) m_maskMipmap->BuildLevelsToQuarter(rect.right - rect.left, rect.bottom - rect.top, fill);
    Refresh(m_maskThumbnail);
}

// A hook stored in the layer's parameters takes over completely, and the thumbnail held here isn't
// touched. Otherwise the thumbnail exists exactly as long as there is a render image.
void ZTLayer::RefreshThumbnail() {
    LayerThumbnailInfoHook hook = nullptr;
    if (GetParameter(LayerParam::kSetRenderThumbnailInfo, hook) && hook) return hook(GetShared());
    if (!m_renderOffscreen) {
        m_renderThumbnail.reset();
        return;
    }
    if (!m_renderThumbnail) m_renderThumbnail = ZTThumbnail::Create(GetShared());
    // Attached on each call, because AttachImage puts a new mipmap in place and a kept thumbnail
    // would still have the former one as its source.
    m_renderThumbnail->AttachSource(m_renderMipmap, GetShared());
    m_renderThumbnail->RequestRefresh();
}

void ZTLayer::RefreshMaskThumbnail() {
    LayerThumbnailInfoHook hook = nullptr;
    if (GetParameter(LayerParam::kSetMaskThumbnailInfo, hook) && hook) return hook(GetShared());
    if (!m_maskOffscreen) {
        m_maskThumbnail.reset();
        return;
    }
    if (!m_maskThumbnail) m_maskThumbnail = ZTThumbnail::Create(GetShared());
    m_maskThumbnail->AttachSource(m_maskMipmap, GetShared());
    m_maskThumbnail->RequestRefresh();
}

void ZTLayer::SetThumbnailRefresh(int32_t width, int32_t height) {
    for (auto& t : {m_renderThumbnail, m_maskThumbnail})
        if (t) t->SetCanvasSize(width, height);
}

void ZTLayer::RequestThumbnailRefresh() { Refresh(m_renderThumbnail); }

// Reaches only a thumbnail that exists already; the mode isn't remembered here for one created
// later.
void ZTLayer::SetThumbnailFixMode(int32_t mode, bool mask) {
    auto& t = mask ? m_maskThumbnail : m_renderThumbnail;
    if (t) t->SetFixMode(mode);
}

// Raises changed when an image grew and never clears it, so one variable can collect the answer
// over several layers. The result is 1 whether or not anything grew.
uint32_t ZTLayer::MoveOffsetAndExpand(int32_t width, int32_t height, uint32_t, uint32_t& changed) {
    bool grew = false;
    ExpandOffscreensToCanvas(width, height, grew);
    if (grew) changed = 1;
    return 1;
}

// Same arithmetic as ShiftRect with other return values: {0, 0, 10, 10} moved by (5, 0) and grown
// by (-3, 4) gives {2, 0, 15, 14}. A zero growth changes neither side.
uint32_t ZTLayer::RenderBoundForLayerMove(const SRect& rect, const SPoint& move, const SPoint& grow, SRect& out) {
    if (rect.IsEmpty()) return 0;
    SRect r = rect;
    r.Offset(move.x, move.y);
    (grow.x <= 0 ? r.left : r.right) += grow.x;
    (grow.y <= 0 ? r.top : r.bottom) += grow.y;
    out = r;
    return 1;
}

namespace {
void CarryIntoLevels(const std::shared_ptr<ZTMipmap>& mipmap, const SRect& rect) {
    mipmap->InvalidateRect(rect, false);
    SRect r = rect;
    for (int32_t level = 1; level < mipmap->GetLevelCount(); ++level) {
        // Left and top round down, right and bottom round up, so each level's rect still covers
        // every pixel touched above it: {3, 5, 10, 11} becomes {1, 2, 5, 6}, then {0, 1, 3, 3}.
        // The 64-bit sum keeps the + 1 from overflowing at the largest coordinate.
        r = SRect{r.left >> 1, r.top >> 1, int32_t((int64_t(r.right) + 1) >> 1), int32_t((int64_t(r.bottom) + 1) >> 1)};
        mipmap->UpdateLevelWithColorType(r, level, 256);
    }
}
} // namespace

// Out receives rect in any case. An image that is neither this layer's render image nor its mask,
// a null one included, changes nothing else. Otherwise the layer's own reduced levels are updated
// at once, then the dependents and the thumbnail are told.
void ZTLayer::UpdateMipmapRect(SRect& out, const SRect& rect, const std::shared_ptr<ZTVOffscreen>& offscreen) {
    out = rect;
    const bool render = offscreen && offscreen == m_renderOffscreen;
    if (!render && !(offscreen && offscreen == m_maskOffscreen)) return;
    const auto& mipmap = render ? m_renderMipmap : m_maskMipmap;
    if (mipmap) CarryIntoLevels(mipmap, rect);
    NotifyDependentMipmaps(rect);
    Refresh(render ? m_renderThumbnail : m_maskThumbnail);
}

void ZTLayer::UpdateMipmapRectForced(SRect& out, const SRect& rect, const std::shared_ptr<ZTVOffscreen>& offscreen) {
    out = rect;
    const bool render = offscreen && offscreen == m_renderOffscreen;
    if (!render && !(offscreen && offscreen == m_maskOffscreen)) return;
    // Level 0 itself is to be drawn again, so every level waits for it.
    if (const auto& mipmap = render ? m_renderMipmap : m_maskMipmap) mipmap->InvalidateRect(rect, true);
    NotifyDependentMipmaps(rect);
    Refresh(render ? m_renderThumbnail : m_maskThumbnail);
}

// Images flagged as own content are skipped, the others only grow. Adding the reported shift to
// the offset keeps the pixels already drawn at their place on the canvas.
bool ZTLayer::ExpandOffscreensToCanvas(int32_t width, int32_t height, bool& changed) {
    SPoint shift{0, 0};
    if (!(m_type & LayerBits::kTypeRenderOwn) &&
        GrowOffscreenToCover(m_renderMipmap, width, height, GetRenderOffscreenOrigin(), shift)) {
        changed = true;
        m_renderOffset = HeldSum(m_renderOffset, shift);
    }
    if (!(m_type & LayerBits::kTypeMaskOwn) &&
        GrowOffscreenToCover(m_maskMipmap, width, height, GetMaskOffscreenOrigin(), shift)) {
        changed = true;
        // The shift goes to the offset of the mask's image, not to m_maskOffset, so the mask's own
        // position stays as set.
        m_maskOffscreenOffset = HeldSum(m_maskOffscreenOffset, shift);
    }
    return true;
}

// Brings one image to the canvas area as seen from its origin: a 200x100 canvas and an origin of
// (-30, 10) give {30, -10, 230, 90}. A missing image counts as success; false means that the
// extension failed, and then neither offset nor mipmap has been altered here.
bool ZTLayer::FitImageToCanvas(std::shared_ptr<ZTVOffscreen>& image, const std::shared_ptr<ZTMipmap>& mipmap,
                               SPoint origin, SPoint& offset, int32_t width, int32_t height, bool& changed) {
    if (!image) return true;
    SRect area;
    // Seen from a layer far out, the canvas lies past the range that any image reaches: nothing to fit.
    if (!MovedInRange(SRect{0, 0, width, height}, origin, -1, area)) return true;
    int32_t moved = 0;
    SPoint shift{0, 0};
    if (ZTVOffscreen::ExtendToRect(image.get(), area, &moved, &shift) != 1) return false;
    if (moved) {
        changed = true;
        offset = HeldSum(offset, shift);
        RebuildMipmapLevels(mipmap, image->GetBounds(), false);
    }
    return true;
}

// Stops at the first failure, so the render image may already be fitted when the mask fails.
// Own-content bits play no part here, unlike in ExpandOffscreensToCanvas.
bool ZTLayer::ResizeOffscreensToCanvas(int32_t width, int32_t height, bool& changed) {
    if (!FitImageToCanvas(m_renderOffscreen, m_renderMipmap, GetRenderOffscreenOrigin(), m_renderOffset, width, height, changed))
        return false;
    if (!FitImageToCanvas(m_maskOffscreen, m_maskMipmap, GetMaskOffscreenOrigin(), m_maskOffscreenOffset, width, height, changed))
        return false;
    if (m_clipOffscreen && (m_clipOffscreen->GetWidth() != width || m_clipOffscreen->GetHeight() != height)) {
        changed = true;
        CreateClipComposite(width, height, m_clipOffscreen->GetChannelDepth());
    }
    return true;
}

void ZTLayer::FixOffsetAndExpand(int32_t width, int32_t height, bool& changed, const std::shared_ptr<ZTProgress>& progress) {
    LayerFixOffsetHook fix = nullptr;
    if (GetParameter(LayerParam::kFixOffsetAndExpand, fix) && fix) {
        // The hook takes the flag as an integer in and out, so a change noted before the call
        // reaches it and can be kept.
        uint32_t out = changed ? 1 : 0;
        fix(GetShared(), width, height, out, progress);
        changed = out != 0;
    } else {
        ResizeOffscreensToCanvas(width, height, changed);
    }
    LayerOffscreenFixHook effect = nullptr;
    // Runs after either way of fitting, so the effect's hook sees the final images and the
    // collected changed flag.
    if (GetParameter(LayerParam::kEffectOffscreenFix, effect) && effect) effect(GetShared(), width, height, changed ? 1 : 0);
}

// The list holds weak references: a dependent mipmap isn't kept alive by this layer, and one
// already listed isn't added twice, which would invalidate it twice per change.
void ZTLayer::AddDependentMipmap(const std::shared_ptr<ZTMipmap>& mipmap) {
    for (const auto& w : m_dependents)
        if (w.lock() == mipmap) return;
    m_dependents.push_back(mipmap);
}

// A null argument removes the expired entries, since those lock to null as well.
void ZTLayer::RemoveDependentMipmap(const std::shared_ptr<ZTMipmap>& mipmap) {
    std::erase_if(m_dependents, [&](const std::weak_ptr<ZTMipmap>& w) { return w.lock() == mipmap; });
}

void ZTLayer::PruneDependentMipmaps() {
    std::erase_if(m_dependents, [](const std::weak_ptr<ZTMipmap>& w) { return w.expired(); });
}

void ZTLayer::NotifyDependentMipmaps(const SRect& rect) {
    for (const auto& w : m_dependents)
        if (auto m = w.lock()) m->InvalidateRect(rect, true);
}

void ZTLayer::RecordRenderCost(int64_t start, const SRect& rect) {
    const int64_t w = int64_t(rect.right) - rect.left, h = int64_t(rect.bottom) - rect.top;
    // Skipped only when both sides are small: 32x32 isn't recorded, 10x1000 is.
    if (w <= 32 && h <= 32) return;
    // Products of wide rectangles pass 32 bits.
    const int64_t pixels = w * h;
    // A rect with no width but a large height gets past the size test and would divide by zero
    // below.
    if (pixels <= 0) return;
    // Milliseconds per pixel times 65536: 10 ms for 100x100 pixels gives 655360 / 10000 = 65. The
    // list keeps the latest 100 values and drops the oldest.
    const int64_t value = ((GetMonotonicMilliseconds() - start) * 65536) / pixels;
    if (m_costs.size() >= 100) m_costs.pop_front();
    m_costs.push_back(uint32_t(value));
}

} // namespace Zantor
