// Reporting changed rectangles of a layer's images to their mipmaps and thumbnails and up through the
// folders above, and narrowing a drawing rectangle to the masks on the way to the root.
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTThumbnail.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/foundation/HeldCoordinates.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {
// The union when the hook's answer reaches outside the rectangle.
void Widen(SRect& result, const SRect& rect, const SRect& answer) {
    // The answer joins the result only if it sticks out of the rectangle. For a rectangle 0..10,
    // an answer of 2..5 leaves the result alone, while -4..10 stretches it to -4..10.
    SRect u = rect;
    u.Union(answer);
    if (!(u == rect)) result.Union(answer);
}
} // namespace

// Asks the layer's update-rectangle hook how far a change reaches. An absent or null hook gives
// the rectangle back unchanged.
SRect ZTLayer::HookRect(const SRect& rect) const {
    LayerSetUpdateRectHook hook = nullptr;
    if (!GetParameter(LayerParam::kEffectSetUpdateRect, hook) || !hook) return rect;
    return hook(m_self.lock(), rect);
}

// The rectangle comes in and goes out in the image's own pixels. False means the image is null or
// neither of this layer's two, and then nothing was marked or widened.
bool ZTLayer::MarkOwnImage(SRect& result, const std::shared_ptr<ZTVOffscreen>& offscreen, bool withBase) {
    if (!offscreen) return false;
    if (offscreen == m_renderOffscreen) {
        if (m_renderMipmap) m_renderMipmap->InvalidateRect(result, withBase);
        if (m_renderThumbnail) m_renderThumbnail->RequestRefresh();
        // With a separate cache the hook is not asked, so the rectangle goes on at its reported
        // size.
        if (GetUIntOrZero(LayerParam::kSeparateCache) != 0) return true;
        if (HasParameter(LayerParam::kEffectSetUpdateRect)) {
            const SRect rect = result;
            Widen(result, rect, HookRect(rect));
        }
        return true;
    }
    if (offscreen == m_maskOffscreen) {
        if (m_maskMipmap) m_maskMipmap->InvalidateRect(result, withBase);
        if (m_maskThumbnail) m_maskThumbnail->RequestRefresh();
        // An absent range type reads as 0, so a mask change widens only where the type was set to
        // 1.
        if (HasParameter(LayerParam::kEffectSetUpdateRect) && GetIntOrZero(LayerParam::kEffectRangeType) == 1) {
            const SPoint into = GetMaskOffsetInRenderOffscreen();
            // The hook is asked in render-image pixels, so the mask rectangle is shifted there and
            // the answer shifted back. With an offset of 5, mask columns 0..10 are asked as 5..15,
            // and an answer of 3..17 returns as -2..12.
            const SRect moved = MovedHeld(result, into, 1);
            const SRect answer = HookRect(moved);
            SRect u = moved;
            u.Union(answer);
            if (!(u == moved)) result.Union(MovedHeld(answer, into, -1));
        }
        return true;
    }
    return false;
}

SRect ZTLayer::ReportOffscreenChange(const SRect& rect, const std::shared_ptr<ZTVOffscreen>& offscreen,
                                     const std::shared_ptr<ZTProgress>&, bool withBase) {
    SRect result = rect;
    if (!MarkOwnImage(result, offscreen, withBase)) return rect;
    // A hidden layer still has its own mipmap and thumbnail marked above, but the folders are not
    // told.
    if (!IsVisible()) return result;
    // Folders take the rectangle in canvas pixels, so it is moved by the image's origin on the way
    // up and back again for the caller.
    const SPoint origin = offscreen == m_renderOffscreen ? GetRenderOffscreenOrigin() : GetMaskOffscreenOrigin();
    const SRect answer = PropagateRectToParent(MovedHeld(result, origin, 1), GetShared(), true);
    return MovedHeld(answer, origin, -1);
}

void ZTLayer::ReportWholeOffscreenChange(const std::shared_ptr<ZTLayer>& layer, bool mask) {
    if (!layer) return;
    auto image = mask ? layer->m_maskOffscreen : layer->m_renderOffscreen;
    if (!image) return;
    const bool own = layer->TestTypeFlags(mask ? LayerBits::kTypeMaskOwn : LayerBits::kTypeRenderOwn);
    layer->ReportOffscreenChange(image->GetBounds(), image, nullptr, !own);
}

// Marks this folder's composite, then what lies after the changed child, then the folders above.
// Siblings get the rectangle as it came in; the parent gets the one widened by the hook.
SRect ZTLayer::UpdateFolderComposite(const SRect& rect, const std::shared_ptr<ZTLayer>& fromChild, bool toRoot) {
    if (!IsFolder()) return rect;
    SRect result = rect;
    if (m_renderMipmap) m_renderMipmap->InvalidateRect(rect, true);
    NotifyDependentMipmaps(rect);
    if (m_renderThumbnail) m_renderThumbnail->RequestRefresh();
    if (HasParameter(LayerParam::kEffectSetUpdateRect)) Widen(result, rect, HookRect(rect));
    // Children up to and including the changed one are skipped. A change at index 2 of 5 visits 3
    // and 4; a null child visits them all.
    const int32_t start = fromChild ? IndexOfChild(fromChild) + 1 : 0;
    for (int32_t i = start; i < GetChildCount(); ++i) {
        const auto& child = m_children[size_t(i)];
        if (child->IsFolder()) {
            // Passing false keeps the nested call from climbing back into this folder, which does
            // its own climb below.
            if (child->IsPassThrough()) child->UpdateFolderComposite(rect, nullptr, false);
        } else if (child->TestTypeFlags(LayerBits::kTypeFilter)) {
            // The rectangle travels in canvas pixels; the layer marks it in its own image's.
            child->WidenChangedRect(CanvasToOffscreenRect(child, false, rect), child->m_renderOffscreen);
        }
    }
    if (toRoot) {
        if (auto parent = GetParent()) result = parent->UpdateFolderComposite(result, GetShared(), true);
    }
    return result;
}

SRect ZTLayer::UpdateWholeFolderComposite(const std::shared_ptr<ZTLayer>& fromChild, bool toRoot) {
    return UpdateFolderComposite(GetRenderOffscreenRect(), fromChild, toRoot);
}

SRect ZTLayer::PropagateRectToParent(const SRect& rect, const std::shared_ptr<ZTLayer>& child, bool toRoot) {
    auto parent = GetParent();
    return parent ? parent->UpdateFolderComposite(rect, child, toRoot) : rect;
}

// The direct parent is updated even when the flag is 0; a nonzero flag carries on to the root. A
// null layer stands for this one.
SRect ZTLayer::NotifyRectChanged(const SRect& rect, const std::shared_ptr<ZTLayer>& layer, int32_t flag) {
    return PropagateRectToParent(rect, layer ? layer : GetShared(), flag != 0);
}

void ZTLayer::PrepareOffsetChange(uint32_t, uint32_t, int32_t, int32_t) {
    if (m_renderOffscreen) m_renderOffscreen->InvalidateContentRect();
    if (m_maskOffscreen) m_maskOffscreen->InvalidateContentRect();
}

// Bit 0x2 takes precedence over 0x4, and with neither set the test passes. For 0x204 the answer
// depends on masking bit 0x40: true when clear, since 0x200 is looked at, and false when set,
// since 0x100 is.
bool ZTLayer::TestSelectFlags() const {
    if (m_select & 0x2) return (m_select & 0x100) != 0;
    if (!(m_select & 0x4)) return true;
    return (m_masking & 0x40) ? (m_select & 0x100) != 0 : (m_select & 0x200) != 0;
}

void ZTLayer::InvalidateParentComposite() {
    if (auto parent = GetParent()) parent->UpdateFolderComposite(parent->GetRenderOffscreenRect(), nullptr, true);
}

// Descends through nested folders, pass-through or not, without going up. A folder lacking a
// render image ends the descent on its branch.
void ZTLayer::InvalidateFolderComposites() {
    if (!IsFolder() || !m_renderOffscreen) return;
    const SRect whole = GetRenderOffscreenRect();
    for (const auto& child : m_children) {
        if (!child->IsFolder()) continue;
        child->UpdateFolderComposite(whole, nullptr, false);
        child->InvalidateFolderComposites();
    }
}

// Marks the layer's own image without telling the parent, so a folder can call it while updating
// its children. The result is in canvas pixels, except that a foreign image returns the input
// unmoved.
SRect ZTLayer::WidenChangedRect(const SRect& rect, const std::shared_ptr<ZTVOffscreen>& offscreen) {
    SRect result = rect;
    if (!MarkOwnImage(result, offscreen, true)) return rect;
    return MovedHeld(result, offscreen == m_renderOffscreen ? GetRenderOffscreenOrigin() : GetMaskOffscreenOrigin(), 1);
}

void ZTLayer::SetOpacity(int32_t value) {
    m_opacity = value;
    TellLayerEffect();
    auto dependsOnOpacity = [](const std::shared_ptr<ZTLayer>& layer) {
        SPreviewRenderColorType record;
        return IsLayerPreviewColorTypeInUse(layer) && layer->GetParameter(LayerParam::kPreviewColorType, record) &&
               record.index == 2 && record.applyOpacity != 0;
    };
    auto self = GetShared();
    // Here opacity alters the layer's own preview image, so the whole image is reported and the
    // ancestors are not searched.
    if (dependsOnOpacity(self)) {
        if (!m_renderOffscreen) return;
        if (m_type & LayerBits::kTypeRenderOwn) {
            ReportOffscreenChangeLevels(m_renderOffscreen->GetBounds(), m_renderOffscreen, nullptr);
        } else {
            ReportOffscreenChangeAll(m_renderOffscreen->GetBounds(), m_renderOffscreen, nullptr);
            if (IsFolder()) InvalidateFolderComposites();
        }
        return;
    }
    if (!IsFolder()) return;
    // Only the nearest ancestor whose preview depends on opacity is handled. If A holds B and B
    // holds this folder, a match on A also refreshes B and this folder on the way down, provided A
    // and B have render images.
    for (auto layer = GetParent(); layer; layer = layer->GetParent()) {
        if (!dependsOnOpacity(layer)) continue;
        if (auto image = layer->m_renderOffscreen) layer->ReportOffscreenChangeAll(image->GetBounds(), image, nullptr);
        layer->InvalidateFolderComposites();
        break;
    }
}

// Returns whether anything is left to draw. A mask that is missing, switched off, suppressed,
// opened or being masked leaves the rectangle as it is.
bool ZTLayer::ClipRectToMask(SRect& rect, double scale) {
    if (!m_maskOffscreen || !(m_visibility & 2) ||
        (m_attributes & (LayerBits::kAttrMaskSuppressed | LayerBits::kAttrOwnMaskOpen)) || IsMasking())
        return !rect.IsEmpty();
    SRect area{0, 0, 0, 0};
    bool has = false;
    if (m_type & LayerBits::kTypeMaskOwn) {
        has = m_maskOffscreen->GetContentRect(area);
    } else {
        LayerMaskBoundsHook bounds = nullptr;
        has = GetParameter(LayerParam::kMaskBounds, bounds) && bounds && bounds(GetShared(), area);
    }
    // Without known mask bounds the rectangle stays unclipped.
    if (!has) return !rect.IsEmpty();
    area = MovedHeld(area, GetMaskOffscreenOrigin(), 1);
    // The mask area is scaled after the move to canvas pixels, and the casts cut towards zero: at
    // scale 0.5, edges 3 and 9 become 1 and 4.
    const SRect scaled{int32_t(area.left * scale), int32_t(area.top * scale), int32_t(area.right * scale),
                       int32_t(area.bottom * scale)};
    if (!rect.Intersect(scaled)) rect = SRect{0, 0, 0, 0};
    return !rect.IsEmpty();
}

// Each mask up to the root narrows the same rectangle, and the climb ends once it is empty. A
// layer with the masks-open attribute also ends it, so the masks above that layer are not applied
// either.
bool ZTLayer::ClipRectToDrawableArea(SRect& rect, double scale) {
    if (m_attributes & LayerBits::kAttrMasksOpen) return !rect.IsEmpty();
    if (!ClipRectToMask(rect, scale)) return false;
    auto parent = GetParent();
    return parent ? parent->ClipRectToDrawableArea(rect, scale) : true;
}

} // namespace Zantor
