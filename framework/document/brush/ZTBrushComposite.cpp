/*
 * Blends a stroke into an 8-bit destination image, with an optional base image, colour image,
 * mask, texture and watercolour edge. Composite clips the rectangle, locks the images and
 * publishes their accessors in members that are set only during the call. The work then narrows:
 * MaskedPass cuts by mask blocks, ColorOffsetPass by blocks of a shifted colour image and
 * BlockPass by stroke mask blocks, until a piece can go to a kernel as plain addresses and
 * strides. Call SetParameters, then SetImages, before Composite.
 */
#include "framework/document/brush/ZTBrushComposite.h"

#include <algorithm>
#include <optional>

#include "framework/document/brush/ZTBrushCompositeKernels.h"
#include "framework/foundation/HeldCoordinates.h"
#include "framework/foundation/ZTColor.h"
#include "framework/foundation/ZTException.h"
#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

using namespace BrushCompositeDetail;

namespace {

bool Contains(const SRect& outer, const SRect& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// Ends the texture and the edge also when an image error leaves the pass.
struct SCompanionGuard {
    ZTDrawBrushTexture* texture;
    ZTBrushWaterEdge* edge;
    ~SCompanionGuard() {
        if (texture) texture->End();
        if (edge) edge->EndRect();
    }
};

}  // namespace

// No alpha where the image has no data.
SPlane BrushCompositeDetail::PlaneAt(ZTVOffscreenAccessor& accessor, int32_t x, int32_t y) {
    SPlane plane;
    plane.order = accessor.GetImage()->GetChannelOrder();
    // PixelAddress places the accessor at the pixel and the address calls after it refer to that
    // place, so it has to come first.
    if (!accessor.PixelAddress(x, y) || !accessor.AlphaAddress()) return plane;
    plane.alpha = accessor.AlphaAddress();
    plane.alphaRow = accessor.GetAlphaRowBytes();
    plane.alphaStep = accessor.GetAlphaPixelBytes();
    if (plane.order & 0x30) {
        plane.color = accessor.ColorAddress();
        plane.colorRow = accessor.GetImageRowBytes();
        plane.colorStep = accessor.GetImagePixelBytes();
        // Colour missing beside alpha counts as no data, so callers need to test alpha alone.
        if (!plane.color) plane.alpha = nullptr;
    }
    return plane;
}

// The shared pointers keep the companions alive for the raw ones the passes use; either may be
// null, which leaves that effect out.
ZTBrushComposite::ZTBrushComposite(const std::shared_ptr<ZTDrawBrushTexture>& texture,
                                   const std::shared_ptr<ZTBrushWaterEdge>& waterEdge)
    : m_textureRef(texture), m_texture(texture.get()), m_waterEdgeRef(waterEdge), m_waterEdge(waterEdge.get()) {}

ZTBrushComposite::~ZTBrushComposite() = default;

// Has to run before SetImages, which reduces the stored colour to gray for a gray destination and
// checks the colour image's depth against deepColor. Called afterwards, it would bring the
// unreduced colour back.
void ZTBrushComposite::SetParameters(const ZTRGBColor& color, int32_t deepColor, int32_t mode, int32_t lockTransparency,
                                     double opacity, int32_t textureOn, double textureDensity, int32_t colorOffset,
                                     int32_t colorOffsetX, int32_t colorOffsetY, int32_t twoLevel) {
    m_red = int32_t(color.GetRed8());
    m_green = int32_t(color.GetGreen8());
    m_blue = int32_t(color.GetBlue8());
    m_deepColor = deepColor;
    m_mode = mode;
    m_alphaWritable = lockTransparency == 0 ? 1 : 0;
    // An opacity from a file outside 0..1 (or not a number) would break the 1.15 arithmetic.
    const double o = opacity >= 0 ? std::min(opacity, 1.0) : 0.0;
    // 1.15 fixed point: 0.5 becomes 16384 and 1.0 becomes 32768.
    m_opacity = uint32_t(o * 32768 + 0.50000001);
    m_textureOn = textureOn;
    m_textureDensity = textureDensity;
    m_colorOffset = colorOffset;
    m_colorOffsetX = colorOffsetX;
    m_colorOffsetY = colorOffsetY;
    m_twoLevel = twoLevel;
}

void ZTBrushComposite::SetImages(const std::shared_ptr<ZTVOffscreen>& destination, int32_t destinationHasContent,
                                 const std::shared_ptr<ZTVOffscreen>& base, const std::shared_ptr<ZTVOffscreen>& strokeMask,
                                 const std::shared_ptr<ZTVOffscreen>& colorImage,
                                 const std::shared_ptr<ZTVOffscreen>& maskImage, int32_t maskOriginX,
                                 int32_t maskOriginY) {
    m_destination = destination;
    m_destinationHasContent = destinationHasContent;
    m_base = base;
    m_strokeMask = strokeMask;
    m_colorImage = colorImage;
    m_maskImage = maskImage;
    m_maskOriginX = maskOriginX;
    m_maskOriginY = maskOriginY;
    if (destination) {
        m_channelOrder = destination->GetChannelOrder();
        if (m_channelOrder & 0x10) m_red = m_green = m_blue = GrayOf(m_red, m_green, m_blue);
        // The stroke mask's need is known only when compositing: the watercolour edge is switched on later.
        const bool strokeMaskNeeded = false;
        CheckImages(strokeMaskNeeded);
    }
}

// Only 8-bit destinations of the three brush layouts have kernels; images of another depth would be read with
// the wrong strides. A refusal throws, so that a stroke never silently draws nothing.
void ZTBrushComposite::CheckImages(bool strokeMaskNeeded) const {
    const int32_t order = m_destination->GetChannelOrder();
    if (m_destination->GetChannelDepth() != kBrushKernelChannelBytes || (order != 1 && order != 17 && order != 33))
        throw ZTException(1, __FILE__, __LINE__, "brush destination is not one byte a channel of a brush layout");
    if (strokeMaskNeeded && (!m_strokeMask || m_strokeMask->GetChannelDepth() != 2))
        throw ZTException(1, __FILE__, __LINE__, "brush stroke mask missing or not two bytes");
    if (m_base && (m_base->GetChannelDepth() != 1 || m_base->GetChannelOrder() != order))
        throw ZTException(1, __FILE__, __LINE__, "brush base image differs from the destination's layout");
    if (m_colorImage && m_colorImage->GetChannelDepth() != (m_deepColor ? 2 : 1))
        throw ZTException(1, __FILE__, __LINE__, "brush colour image of the wrong depth");
    if (m_maskImage && m_maskImage->GetChannelDepth() != 1)
        throw ZTException(1, __FILE__, __LINE__, "brush mask image not one byte");
}

// Parameters survive this; without a destination Composite returns at once until SetImages
// supplies one.
void ZTBrushComposite::ReleaseImages() {
    m_destination.reset();
    m_base.reset();
    m_strokeMask.reset();
    m_colorImage.reset();
    m_maskImage.reset();
}

bool ZTBrushComposite::WaterEdgeActive() const { return m_waterEdge && m_waterEdge->IsEnabled(); }

bool ZTBrushComposite::HasInitialFill() const { return m_destination->GetInitAlpha32() != 0; }

SKernelSetup ZTBrushComposite::MakeSetup() const {
    SKernelSetup st;
    st.texture = m_textureOn && m_texture ? m_texture : nullptr;
    st.edge = WaterEdgeActive() ? m_waterEdge : nullptr;
    st.opacity = int32_t(m_opacity);
    st.alphaWritable = m_alphaWritable != 0;
    st.colorOffset = m_colorOffset != 0;
    st.mode = m_mode;
    st.brush[0] = m_blue, st.brush[1] = m_green, st.brush[2] = m_red;
    // True only when nothing but the stroke mask and opacity shapes the stroke. MaskedPass sets
    // the mask accessor piece by piece, so this is worked out for each setup.
    st.bare = !m_colorAccessor && !m_maskAccessor && !st.texture && !st.edge;
    return st;
}

void ZTBrushComposite::Composite(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (left >= right || top >= bottom) return;
    if (!m_destination) return;
    const bool edgeActive = WaterEdgeActive();
    // BlockPass walks the stroke mask's blocks, so without deep colour the mask is required; with
    // it, only an active watercolour edge asks for one.
    const bool needMask = !m_deepColor || edgeActive;
    CheckImages(needMask);

    SRect rect{left, top, right, bottom};
    if (!rect.Intersect(m_destination->GetBounds())) return;
    if (m_base && !rect.Intersect(m_base->GetBounds())) return;

    std::optional<ZTVOffscreenAccessor> destination, base, strokeMask, color;
    destination.emplace(m_destination.get());
    if (destination->Lock(1, rect) != 1) return;
    if (m_base) {
        base.emplace(m_base.get());
        base->Lock(0, rect);
    }
    if (m_strokeMask && needMask) {
        strokeMask.emplace(m_strokeMask.get());
        strokeMask->Lock(0, rect);
    }
    if (m_colorImage) {
        color.emplace(m_colorImage.get());
        // Colour pixel = destination pixel + offset: with an offset of 10, columns 0..50 lock
        // 10..60 of the colour image.
        color->Lock(0, m_colorOffset ? MovedHeld(rect, SPoint{m_colorOffsetX, m_colorOffsetY}, 1) : rect);
    }
    m_destinationAccessor = &*destination;
    m_baseAccessor = base ? &*base : nullptr;
    m_strokeMaskAccessor = strokeMask ? &*strokeMask : nullptr;
    m_colorAccessor = color ? &*color : nullptr;
    m_maskAccessor = nullptr;
    // Declared after the accessors and so destroyed before them: the members are cleared while
    // their targets still exist, also when an exception leaves.
    struct SClear {
        ZTBrushComposite& self;
        ~SClear() {
            self.m_destinationAccessor = self.m_baseAccessor = self.m_strokeMaskAccessor = self.m_colorAccessor =
                self.m_maskAccessor = nullptr;
        }
    } clear{*this};
    {
        ZTDrawBrushTexture* texture = m_textureOn && m_texture ? m_texture : nullptr;
        if (texture) texture->Begin(m_textureDensity, int32_t(m_opacity));
        if (edgeActive) m_waterEdge->BeginRect(rect);
        SCompanionGuard guard{texture, m_waterEdge};
        if (m_maskImage) MaskedPass(rect);
        else InnerPass(rect);
    }
}

void ZTBrushComposite::MaskedPass(const SRect& rect) {
    const SRect moved = MovedHeld(rect, SPoint{m_maskOriginX, m_maskOriginY}, -1);
    ZTVOffscreenAccessor mask(m_maskImage.get());
    mask.Lock(0, moved);
    ZTVBlockGetter getter(m_maskImage.get(), moved, 1);
    SRect piece;
    while (getter.NextBlock(piece)) {
        if (!mask.PixelAddress(piece.left, piece.top) || !mask.AlphaAddress()) continue;
        m_maskAccessor = &mask;
        InnerPass(MovedHeld(piece, SPoint{m_maskOriginX, m_maskOriginY}, 1));
        m_maskAccessor = nullptr;
    }
}

void ZTBrushComposite::InnerPass(const SRect& rect) {
    // Deep colour is tested first, so ConversionPass also gets the rectangles that have a colour
    // offset.
    if (m_deepColor) ConversionPass(rect);
    else if (m_colorOffset) ColorOffsetPass(rect);
    else DirectPass(rect);
}

void ZTBrushComposite::DirectPass(const SRect& rect) {
    if (m_twoLevel) TwoLevelPass(rect);
    else BlockPass(rect);
}

// Cuts along the colour image's blocks and shifts each piece back by the offset, so that a piece
// stays within one colour block even where a shift puts the images' blocks out of line.
void ZTBrushComposite::ColorOffsetPass(const SRect& rect) {
    const int32_t dx = m_colorOffsetX, dy = m_colorOffsetY;
    if (m_colorImage) {
        ZTVBlockGetter getter(m_colorImage.get(), MovedHeld(rect, SPoint{dx, dy}, 1), 1);
        SRect piece;
        while (getter.NextBlock(piece)) {
            if (m_mode != 31 && !m_colorImage->IsBlockAllocatedAt(piece.left, piece.top)) continue;
            DirectPass(MovedHeld(piece, SPoint{dx, dy}, -1));
        }
    }
    if (m_mode != 31) return;
    // Replace moves pixels towards the brush colour and the opacity, also where the colour image ends.
    const SRect B = m_colorImage ? MovedHeld(m_colorImage->GetBounds(), SPoint{dx, dy}, -1) : SRect{rect.left, rect.top, rect.left, rect.top};
    // The rest of rect, outside the colour image, is cut so that no pixel is drawn twice. For a
    // rect of 0..100 both ways and B of 20..60 by 30..80, columns 0..20 and 60..100 go at full
    // height, then rows 0..30 and 80..100 within 20..60.
    SRect R = rect;
    if (!m_colorImage) {
        DirectPass(R);
        return;
    }
    if (R.left < B.left) {
        DirectPass(SRect{R.left, R.top, std::min(B.left, R.right), R.bottom});
        R.left = B.left;
    }
    if (B.right < R.right) {
        DirectPass(SRect{std::max(B.right, R.left), R.top, R.right, R.bottom});
        R.right = B.right;
    }
    if (R.left >= R.right) return;
    if (R.top < B.top) DirectPass(SRect{R.left, R.top, R.right, std::min(B.top, R.bottom)});
    if (B.bottom < R.bottom) DirectPass(SRect{R.left, std::max(B.bottom, R.top), R.right, R.bottom});
}

// Gathers the planes of one piece, except the destination's. False means nothing is to be drawn,
// as the stroke mask or the limiting mask has no data there. A colour image without data is no
// refusal: hasColorImage stays true beside an empty plane, which differs from having no colour
// image.
bool ZTBrushComposite::PositionBlock(SPart& part, const SRect& piece, bool needStrokeMask) {
    part = SPart{};
    part.rect = piece;
    const int32_t x = piece.left, y = piece.top;
    if (needStrokeMask) {
        part.mask = PlaneAt(*m_strokeMaskAccessor, x, y);
        if (!part.mask.alpha) return false;
    }
    if (m_maskAccessor) {
        part.hasLimit = true;
        part.limit = PlaneAt(*m_maskAccessor, x - m_maskOriginX, y - m_maskOriginY);
        if (!part.limit.alpha) return false;
    }
    if (m_colorAccessor) {
        part.hasColorImage = true;
        const int32_t cx = m_colorOffset ? x + m_colorOffsetX : x, cy = m_colorOffset ? y + m_colorOffsetY : y;
        if (!m_colorBeyond) part.color = PlaneAt(*m_colorAccessor, cx, cy);
    }
    if (m_baseAccessor) part.back = PlaneAt(*m_baseAccessor, x, y);
    return true;
}

void ZTBrushComposite::BlockPass(const SRect& rect) {
    // A colour image that ends inside a piece has its pixels only where it reaches.
    if (m_colorAccessor && !m_colorOffset && !m_colorBeyond) {
        // A rect that overhangs the image is split into the covered part and up to four strips.
        // For a rect of 0..100 both ways and an image of 0..60 by 0..40, the strips are 0..100 by
        // 40..100 and 60..100 by 0..40; the other two are empty. The recursion ends there, as the
        // covered part lies within the bounds and the strips run with m_colorBeyond set.
        const SRect bounds = m_colorImage->GetBounds();
        if (!Contains(bounds, rect)) {
            SRect inside = rect;
            if (inside.Intersect(bounds)) {
                BlockPass(inside);
                const SRect parts[4] = {{rect.left, rect.top, rect.right, inside.top},
                                        {rect.left, inside.bottom, rect.right, rect.bottom},
                                        {rect.left, inside.top, inside.left, inside.bottom},
                                        {inside.right, inside.top, rect.right, inside.bottom}};
                // Beyond its edge the colour image has no data, as in a block never written.
                m_colorBeyond = 1;
                for (const SRect& p : parts)
                    if (p.left < p.right && p.top < p.bottom) BlockPass(p);
                m_colorBeyond = 0;
                return;
            }
        }
    }
    const int32_t order = m_channelOrder;
    ZTVBlockGetter getter(m_strokeMask.get(), rect, 1);
    SRect piece;
    while (getter.NextBlock(piece)) {
        SPart part;
        if (!PositionBlock(part, piece, true)) continue;
        // With a base, emptiness is judged piece by piece from its data; without one, by the flag
        // given for the whole destination.
        const bool empty = m_base ? part.back.alpha == nullptr : m_destinationHasContent == 0;
        if (empty && (!m_alphaWritable || HasInitialFill())) continue;
        part.dst = PlaneAt(*m_destinationAccessor, piece.left, piece.top);
        if (!part.dst.alpha) continue;
        // Without a base the destination is its own back plane. An empty piece gets a blank one,
        // which also drops the order PlaneAt fills in where there is no data.
        if (!m_base && !empty) part.back = part.dst;
        if (empty) part.back = SPlane{};
        SKernelSetup st = MakeSetup();
        // Needs a colour destination and a colour image: mode 0 then sets it on each piece, modes
        // 1, 2, 4, 29 and 34 only on an empty one.
        st.blackWithoutImage = (order & 0x20) && part.hasColorImage &&
                               (m_mode == 0 || (empty && (m_mode == 1 || m_mode == 2 || m_mode == 4 || m_mode == 29 ||
                                                          m_mode == 34)));
        // CheckImages admits only orders 33, 17 and 1, so bit 0x20, bit 0x10 or neither picks the
        // kernel.
        if (order & 0x20) RunColorKernel(st, part, empty);
        else if (order & 0x10) RunGrayKernel(st, part, empty);
        else RunAlphaKernel(st, part, empty);
    }
}

}  // namespace Zantor
