/*
 * Turns a layer into a new image layer that shows the same content. MakeImageLayerFromLayer finds
 * the rectangle to take, fills or converts its pixels into the target colour type, and cuts them
 * with the layer's mask and the selection. ConvertToImageLayer is the plainer route, which copies
 * the pixels in their own layout and ignores the selection. Both end in WrapImage, which creates
 * the layer and copies the source's settings. Rectangles are kept in the source offscreen's pixels
 * and moved to canvas pixels by its origin just before wrapping.
 */
#include "framework/document/canvas/ZTRasterizeLayer.h"

#include "framework/document/3d/ZTOffscreenColorPass.h"
#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/canvas/ZTLightTableRefers.h"
#include "framework/document/canvas/ZTSelectArea.h"
#include "framework/document/parameters/ZTGradationFillLayerUtility.h"
#include "framework/document/parameters/ZTLayerEffectAccessors.h"
#include "framework/document/parameters/ZTLayerEffectUtility.h"
#include "framework/document/parameters/ZTMonochromeFillLayerUtility.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/parameters/ZTResizableImageDraw.h"
#include "framework/document/parameters/ZTRulerLayerUtility.h"
#include "framework/document/render/ZTLayerEffectInfo.h"
#include "framework/document/render/ZTLayerRender.h"
#include "framework/foundation/ZTMath.h"
#include "framework/graphics/context/ZTVOffscreenGraphicContext.h"
#include "framework/raster/ZTLuminance.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {

// Full scale of a 32-bit colour or alpha value: white, or fully opaque.
constexpr uint32_t kFull = 0xFFFFFFFFu;

// A colour type that shows only white: a grey or monochrome type with black unchecked and white checked.
bool IsWhiteOnly(const SLayerColorType& type) { return type.index != 0 && type.black == 0 && type.white != 0; }

// Colour type index 2 gets a binary image, for which channelBytes is not used; the others get the
// canvas's channel depth.
std::shared_ptr<ZTVOffscreen> RasterTargetImage(const SLayerColorType& type, int32_t width, int32_t height,
                                                int32_t channelBytes) {
    auto image = ZTVOffscreen::Create();
    if (type.index == 2) image->InitBinary(width, height, PixelFlagsFromColorType(type));
    else image->InitKind(width, height, channelBytes, PixelFlagsFromColorType(type));
    return image;
}

// The source composited over opaque white into an image laid out like the target's colour planes.
// The layer's opacity stays with the new layer, so the pixels go over at full opacity.
void CompositeOverWhite(ZTVOffscreen& onto, const SRect& at, ZTVOffscreen& source, int32_t sx, int32_t sy) {
    const uint32_t opaque = kFull;
    // The white has to be there first, because the source is drawn on top of it and its
    // transparent parts let it show through.
    ZTVOffscreen::FillRect(&onto, at, SVColorValue{kFull, kFull, kFull}, &opaque);
    if (onto.GetChannelDepth() == 1 && source.GetChannelDepth() == 1) {
        ZTVOffscreen::CompositePlain(&onto, at.left, at.top, at.right - at.left, at.bottom - at.top, &source, sx, sy, 0,
                                     256, 0);
        return;
    }
    // The images' own composite draws one byte a channel only; the graphic context draws deeper images.
    ZTVOffscreenGraphicContext context;
    // This shared pointer has no owner, so it will not delete the image. The image belongs to the
    // caller and must outlive the context.
    context.SetTarget(std::shared_ptr<ZTVOffscreen>(std::shared_ptr<ZTVOffscreen>{}, &onto));
    context.BeginDraw();
    context.SetClipRect(at);
    context.DrawOffscreen(at.left, at.top, source, sx, sy, at.right - at.left, at.bottom - at.top,
                          ZTChannel(uint8_t(255)), 2);
    context.EndDraw();
}

// The image as a new image-material layer of the canvas on the placed rectangle, with the source's look.
std::shared_ptr<ZTLayer> WrapImage(const std::shared_ptr<ZTCanvas>& canvas, const std::shared_ptr<ZTLayer>& source,
                                   const std::shared_ptr<ZTVOffscreen>& image, const SRect& placed,
                                   const SLayerColorType& type, bool preview, int32_t opacity) {
    const int32_t W = canvas->GetWidthInPixels(), H = canvas->GetHeightInPixels();
    auto layer = CreateResizableImageLayer(canvas, W, H, image, placed, 0, W, H);
    if (!layer) return nullptr;
    SetLayerColorType(layer, type);
    CopyLayerAppearance(layer, source, preview);
    CopyLightTableReference(layer, source);
    // Must follow CopyLayerAppearance, which sets the source's own opacity. It matters when the
    // caller has chosen another one: a source at 128 with 256 passed in ends at 256.
    if (layer->GetOpacity() != opacity) layer->SetOpacity(opacity);
    // The update covers the whole canvas, not just the placed rectangle.
    layer->UpdateMipmapsToQuarter(SRect{0, 0, W, H}, false);
    return layer;
}

} // namespace

bool GetLayerFillColor(const std::shared_ptr<ZTLayer>& layer, ZTRGBColor& color) {
    if (!layer) return false;
    // A monochrome fill gives the colour it shows: its record's, or the main draw colour in draw-colour mode.
    if (IsMonochromeFillLayer(layer)) color = GetMonochromeFillColor(layer);
    else if (IsSingleColorFillLayer(layer)) color = GetFillLayerColor(layer);
    else return false;
    // Tone area kind 2 replaces the layer's colour by a grey taken from the tone density in
    // percent: 0 gives white, 100 black, and 25 gives 3221225471, three quarters of full scale.
    if (auto info = GetLayerEffectInfo(layer); info && info->toneEnabled && info->toneAreaKind == 2) {
        const uint32_t grey = uint32_t(RoundHalfUp((1.0 - info->toneDensity * 0.01) * 4294967295.0));
        color.SetRGB32(grey, grey, grey);
    }
    return true;
}

// The image's layout flags choose the form: 0x20 stores the colour, 0x10 its luminance as grey,
// and a layout with neither stores the darkness as alpha.
void FillImageWithLayerColor(ZTVOffscreen& image, const SRect& rect, const ZTRGBColor& color) {
    const int32_t flags = image.GetChannelOrder();
    const uint32_t opaque = kFull;
    if (flags & 0x20) {
        ZTVOffscreen::FillRect(&image, rect, ZTVOffscreen::ColorValueOf(color), &opaque);
        return;
    }
    const double luma = Luminance(color.GetRed(), color.GetGreen(), color.GetBlue(), kFull);
    // Rounds to the nearest step by adding a half before truncation. A luminance of 1 gives
    // 4294967295.5, which still truncates to the 32-bit maximum instead of overflowing.
    const uint32_t L = uint32_t(luma * 4294967295.0 + 0.50000001);
    if (flags & 0x10) {
        ZTVOffscreen::FillRect(&image, rect, SVColorValue{L, L, L}, &opaque);
        return;
    }
    // Dark colours give opaque pixels.
    const uint32_t alpha = kFull - L;
    ZTVOffscreen::FillRect(&image, rect, SVColorValue{0, 0, 0}, &alpha);
}

void ConvertLayerPixels(ZTVOffscreen& target, const SLayerColorType& targetType, int32_t x, int32_t y, int32_t width,
                        int32_t height, const std::shared_ptr<ZTVOffscreen>& source, const SLayerColorType& sourceType,
                        int32_t sx, int32_t sy, bool usePreview, const SPreviewRenderColorType& preview,
                        int32_t opacity) {
    if (!source || width <= 0 || height <= 0) return;
    // The colour conversion below rewrites pixels in place, so it works on a clone and leaves the
    // source layer's image as it was.
    auto work = ZTVOffscreen::Clone(source);
    const SRect from{sx, sy, sx + width, sy + height};
    if (usePreview) {
        // The preview type wins over the target type. Without a preview the pixels are converted
        // only if the type index changes; a difference in black or white alone does not trigger
        // it.
        CompositeOffscreenBlocks(work.get(), preview, from.left, from.top, from.right, from.bottom, opacity);
    } else if (targetType.index != sourceType.index) {
        SPreviewRenderColorType record;
        record.index = targetType.index;
        record.black = targetType.black;
        record.white = targetType.white;
        CompositeOffscreenBlocks(work.get(), record, from.left, from.top, from.right, from.bottom, opacity);
    }
    const bool monochrome = targetType.index == 2;
    // True only when both types are white-only. Such pixels are copied as they are, because
    // composited over white they could no longer be told from the background.
    if (IsWhiteOnly(sourceType) == IsWhiteOnly(targetType) && IsWhiteOnly(targetType)) {
        ZTVOffscreen::CopyRect(&target, x, y, width, height, work.get(), sx, sy, monochrome ? 1 : 0);
    } else if (!monochrome && target.GetChannelOrder() == 33) {
        // Layout 33 is 0x21 and so includes the colour flag 0x20. It can take the white background
        // and the drawing directly.
        CompositeOverWhite(target, SRect{x, y, x + width, y + height}, *work, sx, sy);
    } else if (!monochrome) {
        // Other layouts go through an intermediate colour image, which CopyRect then converts. It
        // has the full size of the work image so that the same sx and sy serve both steps,
        // although only the needed rectangle is filled.
        auto over = ZTVOffscreen::Create();
        over->InitKind(work->GetWidth(), work->GetHeight(), work->GetChannelDepth(), 33);
        CompositeOverWhite(*over, from, *work, sx, sy);
        ZTVOffscreen::CopyRect(&target, x, y, width, height, over.get(), sx, sy, 0);
    } else {
        // A monochrome target is not flattened over white, so transparent source pixels reach
        // CopyRect as they are.
        ZTVOffscreen::CopyRect(&target, x, y, width, height, work.get(), sx, sy, 1);
    }
}

// The preview flag picks one of two groups. With it, the source's active preview colour type goes
// to the new layer; without it, clipping, the reference setting and output attribute 1 are copied
// instead. The other settings are copied either way.
void CopyLayerAppearance(const std::shared_ptr<ZTLayer>& layer, const std::shared_ptr<ZTLayer>& source, bool preview) {
    if (!layer || !source) return;
    layer->SetVisible(source->IsVisible());
    layer->SetOpacity(source->GetOpacity());
    // Palette settings are copied only when the source uses them; otherwise the new layer keeps
    // its own.
    if (source->GetUsePaletteColor()) {
        layer->SetUsePaletteColor(1);
        layer->SetPaletteColor(source->GetPaletteColor());
        for (uint32_t bit : {2u, 1u}) layer->SetNoticeablePaletteColor(bit, source->TestNoticeablePaletteColor(bit));
    }
    if (GetLayerDrawColorEnable(source) != 0) {
        SetLayerDrawColorEnable(layer, GetLayerDrawColorEnable(source));
        // Black and white stand in if a getter does not deliver a colour, since the getters'
        // results are not checked here.
        ZTRGBColor main{uint8_t(0), uint8_t(0), uint8_t(0)}, sub{uint8_t(255), uint8_t(255), uint8_t(255)};
        GetLayerDrawColor(source, main);
        GetLayerSubDrawColor(source, sub);
        SetLayerDrawColor(layer, main);
        SetLayerSubDrawColor(layer, sub);
    }
    if (preview) {
        SPreviewRenderColorType type;
        if (GetLayerUsePreviewColorType(source) != 0 && GetLayerPreviewColorType(source, type)) {
            SetLayerPreviewColorType(layer, type);
            SetLayerUsePreviewColorType(layer, 1);
        }
    } else {
        layer->SetClipping(source->IsClipping());
        if (GetLayerReferLayer(source) != 0) SetLayerReferLayer(layer, GetLayerReferLayer(source));
        if (IsLayerOutputAttribute(source, 1)) SetLayerOutputAttribute(layer, 1);
    }
    CopyLayerRulers(layer, source);
    CopyLayerEffect(layer, source);
    // The flag is written in both cases, so it is also cleared when the source lacks it.
    layer->SetAttributeFlags(0x100, source->TestAttributeFlags(0x100) != 0);
    // The effect is read from the new layer, so this has to come after CopyLayerEffect. The
    // changes then apply to the new layer's record.
    if (auto info = GetLayerEffectInfo(layer)) {
        SetLayerEffectRangeType(layer, info->effectUsesMask != 0 ? 1 : 0);
        // For a fill layer, GetLayerFillColor has already turned the density of kind 2 into the
        // grey of the pixels. The new layer gets kind 1 instead.
        if (info->toneAreaKind == 2) info->SetToneAreaKind(1);
    }
}

void CopyLightTableReference(const std::shared_ptr<ZTLayer>& layer, const std::shared_ptr<ZTLayer>& source) {
    MergeLightTableRefers(layer, source);
}

// Keeps the source's effective colour type. Passing true for preview leaves the pixels unreduced
// and carries the preview setting over. The name is set here because MakeImageLayerFromLayer does
// not copy it.
std::shared_ptr<ZTLayer> ZTCanvas::RasterizeLayer(const std::shared_ptr<ZTCanvas>& canvas,
                                                  const std::shared_ptr<ZTLayer>& source) {
    if (!canvas || !source) return nullptr;
    auto layer = MakeImageLayerFromLayer(source, canvas, source->GetEffectiveColorType(), true);
    if (layer) layer->SetName(source->GetName());
    return layer;
}

// Returns null for a filter layer, for a layer with neither a fill colour nor a render offscreen,
// when there is no content to take, and when the new layer cannot be created.
std::shared_ptr<ZTLayer> ZTCanvas::MakeImageLayerFromLayer(const std::shared_ptr<ZTLayer>& source,
                                                           const std::shared_ptr<ZTCanvas>& canvas,
                                                           const SLayerColorType& target, bool preview) {
    if (!source || !canvas || IsFilterLayer(source)) return nullptr;
    const int32_t W = canvas->GetWidthInPixels(), H = canvas->GetHeightInPixels();
    const int32_t channelBytes = canvas->GetChannelBytes();
    ZTRGBColor fill;
    const bool filled = GetLayerFillColor(source, fill);
    const auto offscreen = source->GetRenderOffscreen();
    if (!filled) {
        if (!offscreen) return nullptr;
        // The offscreen must be rendered before its content rectangle and pixels are read below. A
        // fill layer skips this, as its pixels come from the colour alone.
        ZTLayerRender::RenderWholeLayer(source, nullptr);
    }
    // Adding this origin to a position in the offscreen gives the canvas position. Without an
    // offscreen the two coincide.
    const SPoint origin = offscreen ? source->GetRenderOffscreenOrigin() : SPoint{0, 0};
    // The rectangle taken, in the source's render offscreen pixels.
    SRect rect{0, 0, W, H};
    std::shared_ptr<ZTVOffscreen> selection;
    SPoint selectionOrigin{0, 0};
    const auto area = canvas->GetSelectArea();
    // A selection sets the rectangle for fill layers and others alike. If it has bounds but no
    // layer, it limits the rectangle without masking inside it.
    if (area && area->HasBounds()) {
        rect = area->GetBounds();
        if (const auto selectLayer = area->GetLayer()) {
            selection = selectLayer->GetRenderOffscreen();
            selectionOrigin = selectLayer->GetRenderOffscreenOrigin();
        }
        // Moves the bounds from the selection's pixels to canvas pixels and on to the source's. A
        // left edge of 10 with a selection origin of 100 and a source origin of 40 becomes 70.
        rect.Offset(selectionOrigin.x - origin.x, selectionOrigin.y - origin.y);
    } else if (filled) {
        SRect content;
        // A fill layer has no content edge of its own, so its mask's content limits the area.
        // Without a mask, or with an empty one, the rectangle stays the whole canvas.
        if (const auto mask = source->GetMaskOffscreen(); mask && mask->GetContentRect(content)) {
            const SPoint maskOrigin = source->GetMaskOffscreenOrigin();
            content.Offset(maskOrigin.x, maskOrigin.y);
            rect = content;
        }
    } else if (!offscreen->GetContentRect(rect)) {
        // An unfilled layer with no content gives no new layer.
        return nullptr;
    }
    if (rect.IsEmpty()) return nullptr;
    const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
    // The image is only as large as the rectangle, so its pixel (0, 0) corresponds to rect.left
    // and rect.top. Later offsets subtract these.
    auto image = RasterTargetImage(target, w, h, channelBytes);
    int32_t opacity = source->GetOpacity();
    if (filled) {
        FillImageWithLayerColor(*image, image->GetBounds(), fill);
    } else {
        SPreviewRenderColorType previewType;
        bool usePreview = false;
        // The preview colours are burnt into the pixels only when the new layer will not carry the
        // preview setting itself.
        if (!preview && IsLayerPreviewColorTypeInUse(source) && GetLayerPreviewColorType(source, previewType)) {
            usePreview = true;
            SPreviewMaskColorType maskType;
            // With a monochrome preview whose mask is binarized, 256 replaces the source's opacity
            // both in the conversion and on the new layer.
            if (previewType.index == 2 && GetLayerPreviewMaskColorType(source, maskType) && maskType.binarize)
                opacity = 256;
        }
        ConvertLayerPixels(*image, target, 0, 0, w, h, offscreen, source->GetEffectiveColorType(), rect.left, rect.top,
                           usePreview, previewType, opacity);
    }
    if (const auto mask = source->GetMaskOffscreen()) {
        // The offset is taken in the space that rect uses, the offscreen's pixels if there is one
        // and otherwise the canvas. Subtracting rect's corner makes it relative to the image: a
        // mask at 30 with rect.left 50 starts at -20.
        const SPoint at = offscreen ? source->GetMaskOffsetInRenderOffscreen() : source->GetMaskOffscreenOrigin();
        ZTVOffscreen::ApplyMask(image.get(), mask.get(), at.x - rect.left, at.y - rect.top);
    }
    // With the selection origin at 100, the source origin at 40 and rect.left at 70, the selection
    // image starts at -10, so its column 10 falls on column 0 of the new image.
    if (selection)
        ZTVOffscreen::ApplyMask(image.get(), selection.get(), selectionOrigin.x - origin.x - rect.left,
                                selectionOrigin.y - origin.y - rect.top);
    SRect placed = rect;
    // Back to canvas pixels, where the new layer is placed: a left edge of 70 with an origin of 40
    // gives 110.
    placed.Offset(origin.x, origin.y);
    return WrapImage(canvas, source, image, placed, target, preview, opacity);
}

std::shared_ptr<ZTLayer> ConvertToImageLayer(const std::shared_ptr<ZTCanvas>& canvas,
                                             const std::shared_ptr<ZTLayer>& source) {
    if (!canvas || !source || IsFilterLayer(source)) return nullptr;
    const auto offscreen = source->GetRenderOffscreen();
    // A fill layer without a render offscreen is refused here, whereas MakeImageLayerFromLayer can
    // build it from its colour.
    if (!offscreen) return nullptr;
    ZTLayerRender::RenderWholeLayer(source, nullptr);
    SRect rect;
    // Has to follow the rendering, which brings the offscreen's pixels up to date. A fully empty
    // layer gives null.
    if (!offscreen->GetContentRect(rect) || rect.IsEmpty()) return nullptr;
    const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
    // The layer's own pixels in its own layout: transparency stays transparent.
    auto image = ZTVOffscreen::Create();
    // With the same layout on both sides the copy needs no colour conversion and no white
    // background.
    image->InitLike(w, h, *offscreen);
    ZTVOffscreen::CopyRect(image.get(), 0, 0, w, h, offscreen.get(), rect.left, rect.top, 0);
    if (const auto mask = source->GetMaskOffscreen()) {
        // The mask is applied to the pixels of the new image, so its offset is made relative to
        // the copied rectangle.
        const SPoint at = source->GetMaskOffsetInRenderOffscreen();
        ZTVOffscreen::ApplyMask(image.get(), mask.get(), at.x - rect.left, at.y - rect.top);
    }
    const SPoint origin = source->GetRenderOffscreenOrigin();
    SRect placed = rect;
    placed.Offset(origin.x, origin.y);
    // Passing the source's own opacity means WrapImage keeps what CopyLayerAppearance has set. The
    // preview setting is carried over, since the pixels were not converted to it.
    auto layer = WrapImage(canvas, source, image, placed, source->GetEffectiveColorType(), true, source->GetOpacity());
    if (layer) layer->SetName(source->GetName());
    return layer;
}

} // namespace Zantor
