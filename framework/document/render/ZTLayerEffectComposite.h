#pragma once
// The block composites of the layer renderer and the layer effects: one source rectangle of a tiled
// image, block by block, through ZTBlockRender onto a destination opened for writing, with or without a
// mask; and the compositing of a layer carrying effects from its cached edge, tone and line results, the
// texture map shifting the colours beneath by the darkness of the layer or the tone.
#include <cstdint>
#include <functional>
#include <memory>

#include "framework/document/canvas/ZTLayerParameterIds.h"
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTColor.h"
#include "framework/raster/ZTBlockRender.h"

namespace Zantor {

class ZTLayerEffectInfo;
class ZTVOffscreen;
class ZTVOffscreenAccessor;

// The ten words of the preview record in the block compositor's order.
SBlockRenderColorType BlockColorTypeOf(const SPreviewColorRecord& record);

// The record every composite starts from: {0, 1, 1, 1, 0x80000000, 0x80000000, 1, 0, 0, 0x80000000}.
inline SPreviewColorRecord DefaultPreviewColorRecord() { return SPreviewColorRecord{}; }

// What one composite draws beyond its images: colours and the preview record with their use flags.
struct SCompositeColors {
    uint32_t useFirst = 0;
    ZTRGBColor first;
    uint32_t useSecond = 0;
    ZTRGBColor second;
    uint32_t useRecord = 0;
    SPreviewColorRecord record;
};

// The source: image, rectangle in its pixels, offset added for the destination.
struct SCompositeSource {
    ZTVOffscreen* image = nullptr;
    SRect rect{0, 0, 0, 0};
    SPoint offset{0, 0};
};

// A one-byte copy of the blocks of an image that hold data under rect, at the same places (two-byte samples
// by their high bytes); the copy of a one-bit image holds nothing.
std::shared_ptr<ZTVOffscreen> NarrowCopy(ZTVOffscreen& image, const SRect& rect);
// One rectangle inside one block of both images, with word 0; nothing when either has no block there.
void CompositeBlockRect(ZTVOffscreen* source, ZTVOffscreenAccessor& destination, ZTBlockRender& render,
                        const SRect& rect, int32_t opacity, int32_t mode);
// Every block of the source rectangle that holds data, at source position + offset.
void CompositeOffscreenRect(ZTVOffscreenAccessor& destination, ZTBlockRender& render, const SCompositeSource& source,
                            int32_t opacity, int32_t mode, int32_t word, uint32_t aligned,
                            const SCompositeColors& colors);
// Through the mask placed at mask.offset (destination pixels minus mask pixels, like the source's); with
// outside set, what the mask image does not hold is drawn without it.
void CompositeOffscreenRectMasked(ZTVOffscreenAccessor& destination, ZTBlockRender& render,
                                  const SCompositeSource& source, const SCompositeSource& mask, uint32_t outside,
                                  int32_t opacity, int32_t mode, int32_t word, uint32_t aligned,
                                  const SCompositeColors& colors);
// The source's coverage in the main colour (the plain kernel: no second colour).
void CompositeOffscreenRectPlain(ZTVOffscreenAccessor& destination, ZTBlockRender& render,
                                 const SCompositeSource& source, int32_t opacity, uint32_t aligned,
                                 uint32_t useColor, const ZTRGBColor& color, uint32_t useRecord,
                                 const SPreviewColorRecord& record);

// Kind 2: black when the image threshold's high byte is above the colour's luminance, else white; kind 1
// the luminance as grey; other kinds leave the colour.
void ApplyPreviewColorType(const SPreviewColorRecord& record, ZTRGBColor& color);

// One row of the texture map: colour and alpha of the written row, of the destination and of the source
// (null where the source has no block); strides are bytes from pixel to pixel in each plane.
struct STextureRow {
    int32_t width = 0;
    int32_t outColorStride = 4, outAlphaStride = 1;
    int32_t destinationColorStride = 4, destinationAlphaStride = 1;
    int32_t sourceColorStride = 4, sourceAlphaStride = 1;
};
struct STextureKernel {
    int32_t sourceOrder = 33;
    int32_t base = 128;
    int32_t strength = 0;  // k on a scale of 256
    int32_t invert = 0;
};
// k = truncate((strength / 100 +- 1/512) x 256), the sign following the strength.
int32_t TextureStrengthFactor(int32_t strength);
// The texture value of one source pixel (null colour and alpha: no source pixel).
int32_t TextureValue(const STextureKernel& kernel, const uint8_t* color, const uint8_t* alpha);
void TextureRowKernel(const STextureKernel& kernel, const STextureRow& row, uint8_t* outColor, uint8_t* outAlpha,
                      const uint8_t* destinationColor, const uint8_t* destinationAlpha, const uint8_t* sourceColor,
                      const uint8_t* sourceAlpha);
using RowKernel = std::function<void(const STextureRow&, uint8_t*, uint8_t*, const uint8_t*, const uint8_t*,
                                     const uint8_t*, const uint8_t*)>;
// The kernel over the rows of rect (destination pixels): out and destination there, the source at
// rect - sourceOffset. Nothing where the destination has no block.
void RunRowKernel(const RowKernel& kernel, ZTVOffscreen* out, const SPoint& outOrigin, ZTVOffscreen* destination,
                  ZTVOffscreen* source, const SPoint& sourceOffset, const SRect& rect);

// The composite parameters the effect render callback passes on.
struct SEffectCompositeCall {
    uint32_t maskFlag = 0;
    int32_t level = 0;
    ZTVOffscreenAccessor* destination = nullptr;
    ZTBlockRender* render = nullptr;
    SCompositeSource source;
    SCompositeSource mask;
    uint32_t outside = 0;
    int32_t opacity = 256;
    int32_t mode = 0;
    int32_t word = 0;
    uint32_t aligned = 0;
    uint32_t useFirst = 0;
    ZTRGBColor first;
    uint32_t useSecond = 0;
    ZTRGBColor second;
    uint32_t useFirstRecord = 0;
    uint32_t useSecondRecord = 0;
    SPreviewColorRecord firstRecord;   // the three effect composites
    SPreviewColorRecord secondRecord;  // the layer's own pixels
    const SEffectRenderMipmapSet* set = nullptr;
};

// Edge under tone under line (or the layer itself); 1.
int32_t CompositeLayerWithEffects(const ZTLayerEffectInfo& info, const SEffectCompositeCall& call);
void CompositeEdge(const ZTLayerEffectInfo& info, const SEffectCompositeCall& call);
void CompositeTone(const ZTLayerEffectInfo& info, const SEffectCompositeCall& call);
void CompositeLine(const ZTLayerEffectInfo& info, const SEffectCompositeCall& call);
// The texture step (with texture on and a one-byte destination), then the plain or masked composite.
void CompositeLayerBlock(const ZTLayerEffectInfo* info, uint32_t texture, uint32_t maskFlag,
                         ZTVOffscreenAccessor& destination, ZTBlockRender& render, SCompositeSource source,
                         SCompositeSource mask, uint32_t outside, int32_t opacity, int32_t mode, int32_t word,
                         uint32_t aligned, const SCompositeColors& colors);

} // namespace Zantor
