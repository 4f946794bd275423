#include "framework/document/material/LayerTransfer.h"

#include <vector>

#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/canvas/ZTThumbnail.h"
#include "framework/document/parameters/ZTGradationFillLayerUtility.h"
#include "framework/document/parameters/ZTMaskLayerUtility.h"
#include "framework/document/parameters/ZTProjectParameterManager.h"
#include "framework/document/parameters/ZTVectorLayerUtility.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/document/vector/ZTVectorCut.h"
#include "framework/document/vector/ZTVectorIntersect.h"
#include "framework/document/vector/ZTVectorManager.h"
#include "framework/document/vector/ZTVectorObject.h"
#include "framework/foundation/HeldCoordinates.h"
#include "framework/foundation/ZTColor.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {

// The render state word that a copy starts without unless asked to keep it.
constexpr uint32_t kLayerUpdateStateWord = 2110;

// An empty image of the layer's file laid out for w x h: one bit deep like a two-colour source, else like it.
std::shared_ptr<ZTVOffscreen> EmptyLike(const std::shared_ptr<ZTLayer>& owner, const ZTVOffscreen& source, int32_t w,
                                        int32_t h, bool oneBit, bool gray) {
    auto image = ZTVOffscreen::CreateElement(owner);
    if (oneBit) {
        if (gray) image->InitGray1Bit(w, h);
        else image->InitAlpha1Bit(w, h);
        image->CopyInitColor(source);
    } else {
        image->InitLike(w, h, source);
    }
    return image;
}

// One image of a layer and how it is attached, moved and told apart from the other.
struct ImageSide {
    bool mask;
    std::shared_ptr<ZTVOffscreen> Get(const ZTLayer& layer) const {
        return mask ? layer.GetMaskOffscreen() : layer.GetRenderOffscreen();
    }
    SPoint Origin(const ZTLayer& layer) const {
        return mask ? layer.GetMaskOffscreenOrigin() : layer.GetRenderOffscreenOrigin();
    }
};

// A masking layer is drawn unmasked beyond its mask's image, any other masked layer not at all, but a copy of
// the mask into a larger image holds pixels there: they are made to show or hide as the layer does there,
// before the mask's own pixels are copied over them. From is the part of the source image copied to (x, y).
void ShowBeyondSourceMask(ZTVOffscreen& to, int32_t x, int32_t y, const SRect& from, const ZTVOffscreen& source,
                          bool shownBeyond) {
    if (IsRectInsideRect(from, source.GetBounds())) return;
    const ZTChannel shown(uint8_t(shownBeyond ? 255 : 0));
    const SRect all{x, y, HeldCoordinate(int64_t(x) + from.right - from.left),
                    HeldCoordinate(int64_t(y) + from.bottom - from.top)};
    ZTVOffscreen::FillRect(&to, all, ZTRGBColor(), &shown);
}

// The part of the source image's rectangle that it holds, with where that part lands from (x, y).
struct SHeldPart {
    SRect part;
    int32_t x, y;
};
SHeldPart HeldPart(const SRect& from, int32_t x, int32_t y, const ZTVOffscreen& source) {
    SRect part = from;
    if (!part.Intersect(source.GetBounds())) return SHeldPart{SRect{0, 0, 0, 0}, x, y};
    return SHeldPart{part, HeldCoordinate(int64_t(x) + part.left - from.left),
                     HeldCoordinate(int64_t(y) + part.top - from.top)};
}

// Copies the source's pixels of from to (x, y); a mask's pixels beyond its image show or hide as the masked
// layer draws there (shown beyond it when masking).
void CopyPart(ZTVOffscreen* to, int32_t x, int32_t y, ZTVOffscreen* source, const SRect& from, bool mask,
              bool masking) {
    if (!mask) {
        ZTVOffscreen::CopyRect(to, x, y, from.right - from.left, from.bottom - from.top, source, from.left, from.top,
                               0);
        return;
    }
    ShowBeyondSourceMask(*to, x, y, from, *source, masking);
    const SHeldPart held = HeldPart(from, x, y, *source);
    if (held.part.IsEmpty()) return;
    ZTVOffscreen::CopyRect(to, held.x, held.y, held.part.right - held.part.left, held.part.bottom - held.part.top,
                           source, held.part.left, held.part.top, 0);
}

void CopyImage(const std::shared_ptr<ZTLayer>& d, int32_t x, int32_t y, const std::shared_ptr<ZTLayer>& s,
               const SRect& rect, bool whole, bool rectOnly, const ImageSide side) {
    auto from = side.Get(*s);
    if (!from) return;
    const SPoint origin = side.Origin(*s);
    if (whole) {
        auto image = ZTVOffscreen::CreateElement(d);
        image->InitAs(*from);
        if (side.mask) {
            d->SetMaskOffscreen(image, s->TestTypeFlags(LayerBits::kTypeMaskOwn) != 0);
            d->SetMaskShown(s->IsMaskShown());
            const SPoint at = d->GetOffset(), mask = d->GetMaskOffset();
            d->SetMaskOffscreenOffset(HeldCoordinate(int64_t(x) + origin.x - at.x - mask.x),
                                      HeldCoordinate(int64_t(y) + origin.y - at.y - mask.y));
            UpdateLayerPreviewMaskState(d);
        } else {
            d->SetRenderOffscreen(image, s->TestTypeFlags(LayerBits::kTypeRenderOwn) != 0);
            d->SetRenderOffscreenOffset(HeldCoordinate(int64_t(x) + origin.x - d->GetOffset().x),
                                        HeldCoordinate(int64_t(y) + origin.y - d->GetOffset().y));
            if (IsLayerPreviewColorTypeInUse(d)) SetLayerUsePreviewColorType(d, 1);
        }
        return;
    }
    const SRect local = MovedHeld(rect, origin, -1);
    auto to = side.Get(*d);
    if (rectOnly) {
        if (to) CopyPart(to.get(), x, y, from.get(), local, side.mask, s->IsMasking());
        return;
    }
    if (!to) return;
    SRect bounds{0, 0, 0, 0};
    if (!from->GetAlphaBounds(bounds, nullptr)) bounds = local;
    // A masking layer's mask covers the rectangle too: the layer would show unmasked over any part of it left
    // beyond the copy's image.
    if (side.mask && s->IsMasking()) bounds.Union(local);
    if (IsRectInsideRect(bounds, local)) bounds = local;
    else if (!(bounds == local)) to->Resize(bounds.right - bounds.left, bounds.bottom - bounds.top);
    CopyPart(to.get(), x, y, from.get(), bounds, side.mask, s->IsMasking());
    const int32_t dx = HeldCoordinate(int64_t(bounds.left) - local.left);
    const int32_t dy = HeldCoordinate(int64_t(bounds.top) - local.top);
    if (side.mask) d->MoveMaskOffscreenOffset(dx, dy);
    else d->MoveRenderOffscreenOffset(dx, dy);
}

void LimitToArea(const std::shared_ptr<ZTVOffscreen>& image, const std::shared_ptr<ZTVOffscreen>& area, int32_t x,
                 int32_t y, const SPoint& origin) {
    if (!image) return;
    ZTVOffscreen::ApplyMask(image.get(), area.get(), HeldCoordinate(int64_t(x) - origin.x),
                            HeldCoordinate(int64_t(y) - origin.y));
    ZTVOffscreen::DiscardUniformBlocks(image.get());
}

void CollectObjects(ZTVectorObject* first, std::vector<ZTVectorObject*>& out) {
    for (ZTVectorObject* o = first; o; o = o->GetNextLink()) out.push_back(o);
}

} // namespace

std::shared_ptr<ZTLayer> DuplicateLayer(const std::shared_ptr<ZTCanvas>& target, const std::shared_ptr<ZTLayer>& source,
                                        bool keep, const std::shared_ptr<void>& firstOwner,
                                        const std::shared_ptr<void>& secondOwner) {
    if (!target || !source) return nullptr;
    const int32_t w = target->GetWidthInPixels(), h = target->GetHeightInPixels();
    const SLayerColorType color = source->GetEffectiveColorType();
    auto layer = ZTLayer::Create(target);
    if (!layer) return nullptr;
    layer->CopyAttributesFrom(*source);
    if (auto render = source->GetRenderOffscreen()) {
        const bool oneBit = color.index == 2;
        auto image = EmptyLike(layer, *render, w, h, oneBit, color.black != 0 && color.white != 0);
        layer->SetRenderOffscreen(image, source->TestTypeFlags(LayerBits::kTypeRenderOwn) != 0);
    }
    if (auto mask = source->GetMaskOffscreen()) {
        auto image = EmptyLike(layer, *mask, w, h, mask->IsOneBitPerChannel(), false);
        layer->SetMaskOffscreen(image, source->TestTypeFlags(LayerBits::kTypeMaskOwn) != 0);
        layer->SetMaskShown(source->IsMaskShown());
    }
    auto info = std::make_shared<ZTLayerCopyParameterInfo>(layer, source);
    // The record's second slot carries only a map of bank item UUIDs, which a material copy has none of.
    if (firstOwner && secondOwner) info->SetReferences(firstOwner, nullptr);
    else if (firstOwner) info->SetFirstReference(firstOwner);
    ZTProjectParameterManager::BroadcastCopyLayerParameters(info);
    uint32_t state = 0;
    if (!keep && layer->GetParameterUInt(kLayerUpdateStateWord, state) && state != 0)
        layer->SetParameterUInt(kLayerUpdateStateWord, 0);
    layer->SetLayerColorType(color);
    if (layer->GetRenderOffscreen()) {
        layer->RefreshThumbnail();
        if (auto t = layer->GetRenderThumbnail()) t->SetCanvasSize(w, h);
    }
    if (layer->GetMaskOffscreen()) {
        layer->RefreshMaskThumbnail();
        if (auto t = layer->GetMaskThumbnail()) t->SetCanvasSize(w, h);
    }
    return layer;
}

void CopyLayerImage(const std::shared_ptr<ZTLayer>& destination, int32_t x, int32_t y,
                    const std::shared_ptr<ZTLayer>& source, const SRect& rect, bool wholeRender, bool wholeMask,
                    bool rectOnly) {
    if (!destination || !source) return;
    CopyImage(destination, x, y, source, rect, wholeRender, rectOnly, ImageSide{false});
    CopyLayerMask(destination, x, y, source, rect, wholeMask, rectOnly);
}

void CopyLayerMask(const std::shared_ptr<ZTLayer>& destination, int32_t x, int32_t y,
                   const std::shared_ptr<ZTLayer>& source, const SRect& rect, bool whole, bool rectOnly) {
    if (!destination || !source) return;
    CopyImage(destination, x, y, source, rect, whole, rectOnly, ImageSide{true});
}

void CopyVectorFolderMask(const std::shared_ptr<ZTLayer>& destination, int32_t x, int32_t y,
                          const std::shared_ptr<ZTLayer>& source, const SRect& rect) {
    if (!destination || !source) return;
    const SRect local = MovedHeld(rect, source->GetMaskOffscreenOrigin(), 1);
    const int32_t w = local.right - local.left, h = local.bottom - local.top;
    auto mask = destination->GetMaskOffscreen();
    // Beyond the source mask's image the folder shows or hides as it draws there.
    if (auto sourceMask = source->GetMaskOffscreen(); mask && sourceMask)
        CopyPart(mask.get(), x, y, sourceMask.get(), local, true, source->IsMasking());
    auto from = GetComicFrameLineMipmap(source);
    auto to = GetComicFrameLineMipmap(destination);
    auto base = from ? from->GetBaseLevel() : nullptr;
    if (!to || !base || !mask) return;
    auto image = ZTVOffscreen::CreateElement(destination);
    image->InitLike(mask->GetWidth(), mask->GetHeight(), *base);
    ZTVOffscreen::CopyRect(image.get(), x, y, w, h, base.get(), local.left, local.top, 0);
    to->ResetToBase(image);
}

namespace {

// The area, placed at (x, y) of the canvas, becomes the layer's mask.
void MaskToArea(const std::shared_ptr<ZTLayer>& layer, const std::shared_ptr<ZTVOffscreen>& area, int32_t x, int32_t y,
                int32_t canvasWidth, int32_t canvasHeight) {
    auto mask = ZTVOffscreen::CreateElement(layer);
    mask->InitAs(*area);
    mask->SetInitColor(ZTVInitColorData{});
    layer->SetMaskOffscreen(mask, true);
    layer->SetMasking(false);
    layer->SetSelectBit8(true);
    layer->SetMaskOffscreenOffset(0, 0);
    layer->SetMaskOffset(HeldCoordinate(int64_t(x) - layer->GetOffset().x),
                         HeldCoordinate(int64_t(y) - layer->GetOffset().y));
    bool changed = false;
    layer->ResizeOffscreensToCanvas(canvasWidth, canvasHeight, changed);
    layer->BuildMipmaps(SRect{0, 0, canvasWidth, canvasHeight}, false);
}

bool RectsMeet(const SRect& a, const SRect& b) {
    return a.left < b.right && a.right > b.left && a.top < b.bottom && a.bottom > b.top;
}

} // namespace

void TrimLayerToArea(const std::shared_ptr<ZTLayer>& layer, const std::shared_ptr<ZTVOffscreen>& area, int32_t x,
                     int32_t y, const SRect& areaRect, int32_t canvasWidth, int32_t canvasHeight) {
    if (!layer || !area) return;
    if (layer->TestTypeFlags(LayerBits::kTypeRenderOwn)) {
        LimitToArea(layer->GetRenderOffscreen(), area, x, y, layer->GetRenderOffscreenOrigin());
    } else if (auto vectors = GetLayerVectorManager(layer)) {
        ZTVectorCut cut;
        ZTVectorIntersect& intersect = *cut.GetIntersect();
        intersect.SetMask(area, HeldCoordinate(int64_t(x) - layer->GetOffset().x),
                          HeldCoordinate(int64_t(y) - layer->GetOffset().y), areaRect);
        std::vector<ZTVectorObject*> strokes, fills, outside;
        CollectObjects(vectors->FirstStroke(), strokes);
        CollectObjects(vectors->FirstFill(), fills);
        for (ZTVectorObject* object : strokes)
            if (!intersect.IsObjectInside(*object, 1)) outside.push_back(object);
        const int32_t keepInside = 1;
        if (!outside.empty()) cut.CutByArea(outside, keepInside);
        // A region cannot be split at the area's edge as a line is: a fill the edge may cross is kept
        // whole and the area becomes the layer's mask, so only what lies inside shows.
        bool crossing = false;
        for (ZTVectorObject* fill : fills) {
            if (intersect.IsObjectInside(*fill, 1)) continue;
            if (fill->GetFirstCurve() && RectsMeet(fill->GetBounds(), intersect.GetAreaRect())) {
                crossing = true;
                continue;
            }
            vectors->RemoveObject(fill);
        }
        if (crossing && !layer->GetMaskOffscreen()) MaskToArea(layer, area, x, y, canvasWidth, canvasHeight);
    } else if (!layer->IsFolder() && !layer->GetMaskOffscreen()) {
        MaskToArea(layer, area, x, y, canvasWidth, canvasHeight);
        return;
    }
    if (layer->TestTypeFlags(LayerBits::kTypeMaskOwn))
        LimitToArea(layer->GetMaskOffscreen(), area, x, y, layer->GetMaskOffscreenOrigin());
}

} // namespace Zantor
