#pragma once
// The GL graphic context's 2D primitives, in window pixels with y growing downwards. Images are uploaded one
// tile at a time into a texture the draw keeps for its tiles, so no whole-image copy is ever made. Draws in
// the current context.
#include <cstdint>

#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTVOffscreen;

void ZTGLDrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width, uint8_t red, uint8_t green,
                  uint8_t blue, uint8_t opacity);
void ZTGLFillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint8_t red, uint8_t green, uint8_t blue,
                  uint8_t opacity);
// Cuts the source rectangle where its destination at (x, y) leaves the viewport on the right or below;
// false when nothing is left. destination receives the cut rectangle at its place.
bool ZTGLFitImageRect(int32_t x, int32_t y, SRect& source, SRect& destination);
// Colour = image*(1-weight) + tint*weight, alpha = image alpha*opacity; each drawn block sets the target's
// alpha to 1.
void ZTGLDrawImageTinted(int32_t x, int32_t y, ZTVOffscreen& image, const SRect& source, uint8_t tintRed,
                         uint8_t tintGreen, uint8_t tintBlue, uint8_t weight, uint8_t opacity);
// The colour, masked by image alpha scaled by opacity.
void ZTGLDrawImageMask(int32_t x, int32_t y, ZTVOffscreen& image, const SRect& source, uint8_t red, uint8_t green,
                       uint8_t blue, uint8_t opacity);
// Straight copies of 8-bit gray or colour images.
void ZTGLCopyImage(int32_t x, int32_t y, ZTVOffscreen& image, const SRect& source);
void ZTGLSetTintCombine(float keep, float opacity, float tintRed, float tintGreen, float tintBlue);
void ZTGLDrawTexturedQuad(const SRect& rect, const SRectD& texCoords);
void ZTGLDrawQuad(const SRect& rect);

} // namespace Zantor
