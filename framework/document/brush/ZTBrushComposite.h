#pragma once
// Writes a stroke into the image it is drawn on: the stroke mask's 1.15 coverage, scaled by the opacity and
// modulated by the texture, the watercolour edge, a colour image and a mask image, blended into the
// destination with one of the composite modes 0 to 36. With a base image (the destination before the
// stroke) the backdrop is read from it, so compositing the same mask again gives the same pixels. One per
// draw unit; no lock.
#include <cstdint>
#include <memory>

#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTDrawBrushTexture;
class ZTBrushWaterEdge;
class ZTRGBColor;
class ZTVOffscreen;
class ZTVOffscreenAccessor;

// The bytes a channel of the images the brush kernels draw into.
constexpr int32_t kBrushKernelChannelBytes = 1;

namespace BrushCompositeDetail {
struct SPart;
struct SKernelSetup;
} // namespace BrushCompositeDetail

class ZTBrushComposite {
public:
    ZTBrushComposite(const std::shared_ptr<ZTDrawBrushTexture>& texture,
                     const std::shared_ptr<ZTBrushWaterEdge>& waterEdge);
    virtual ~ZTBrushComposite();
    ZTBrushComposite(const ZTBrushComposite&) = delete;
    ZTBrushComposite& operator=(const ZTBrushComposite&) = delete;

    // opacity 0..1; the colour must be set before the images (a gray destination turns it gray).
    void SetParameters(const ZTRGBColor& color, int32_t deepColor, int32_t mode, int32_t lockTransparency,
                       double opacity, int32_t textureOn, double textureDensity, int32_t colorOffset,
                       int32_t colorOffsetX, int32_t colorOffsetY, int32_t twoLevel);
    void SetImages(const std::shared_ptr<ZTVOffscreen>& destination, int32_t destinationHasContent,
                   const std::shared_ptr<ZTVOffscreen>& base, const std::shared_ptr<ZTVOffscreen>& strokeMask,
                   const std::shared_ptr<ZTVOffscreen>& colorImage, const std::shared_ptr<ZTVOffscreen>& maskImage,
                   int32_t maskOriginX, int32_t maskOriginY);
    void ReleaseImages();
    // Right and bottom exclusive. Throws, as SetImages does, for images the kernels do not draw.
    void Composite(int32_t left, int32_t top, int32_t right, int32_t bottom);

    int32_t GetChannelOrder() const { return m_channelOrder; }
    int32_t GetMode() const { return m_mode; }
    uint32_t GetOpacity() const { return m_opacity; }
    bool IsAlphaWritable() const { return m_alphaWritable != 0; }
    // The brush colour as red, green, blue (all three the gray on a gray destination).
    int32_t GetBrushRed() const { return m_red; }
    int32_t GetBrushGreen() const { return m_green; }
    int32_t GetBrushBlue() const { return m_blue; }

private:
    void MaskedPass(const SRect& rect);
    void InnerPass(const SRect& rect);
    void ColorOffsetPass(const SRect& rect);
    void DirectPass(const SRect& rect);
    void BlockPass(const SRect& rect);
    void TwoLevelPass(const SRect& rect);
    void ConversionPass(const SRect& rect);
    // Points the part's planes at (x, y) of the block piece; false when the stroke mask has no data there.
    bool PositionBlock(BrushCompositeDetail::SPart& part, const SRect& piece, bool needStrokeMask);
    // Throws when the images are of a depth or layout the kernels do not draw.
    void CheckImages(bool strokeMaskNeeded) const;
    BrushCompositeDetail::SKernelSetup MakeSetup() const;
    bool WaterEdgeActive() const;
    bool HasInitialFill() const;

    std::shared_ptr<ZTDrawBrushTexture> m_textureRef;
    ZTDrawBrushTexture* m_texture;
    std::shared_ptr<ZTBrushWaterEdge> m_waterEdgeRef;
    ZTBrushWaterEdge* m_waterEdge;
    std::shared_ptr<ZTVOffscreen> m_destination;
    ZTVOffscreenAccessor* m_destinationAccessor = nullptr;
    std::shared_ptr<ZTVOffscreen> m_base;
    ZTVOffscreenAccessor* m_baseAccessor = nullptr;
    std::shared_ptr<ZTVOffscreen> m_strokeMask;
    ZTVOffscreenAccessor* m_strokeMaskAccessor = nullptr;
    std::shared_ptr<ZTVOffscreen> m_colorImage;
    ZTVOffscreenAccessor* m_colorAccessor = nullptr;
    std::shared_ptr<ZTVOffscreen> m_maskImage;
    ZTVOffscreenAccessor* m_maskAccessor = nullptr;
    int32_t m_maskOriginX = 0, m_maskOriginY = 0;
    int32_t m_destinationHasContent = 0;
    int32_t m_deepColor = 0;
    int32_t m_colorOffset = 0;
    int32_t m_channelOrder = 33;
    int32_t m_mode = 0;
    int32_t m_alphaWritable = 1;
    uint32_t m_opacity = 0x8000;
    int32_t m_twoLevel = 0;
    int32_t m_textureOn = 0;
    double m_textureDensity = 0.0;
    int32_t m_red = 0, m_green = 0, m_blue = 0;
    int32_t m_colorOffsetX = 0, m_colorOffsetY = 0;
    // Set while the block pass works on the parts of a rectangle that the colour image does not reach.
    int32_t m_colorBeyond = 0;
};

} // namespace Zantor
