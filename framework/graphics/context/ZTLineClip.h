#pragma once
// Cutting a segment to a rectangle grown by a margin, and plotting the cross-section of a thick line:
// the services the offscreen context's line drawing rests on (the views use them too).
#include <cstdint>

#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTColor.h"

namespace Zantor {

class ZTVOffscreenAccessor;

// The part of the segment inside clip grown by margin (inside: left <= x < right, top <= y < bottom):
// both ends when both are inside, else an inside end and the crossing, else the two crossings in the
// order found (left, right, top, bottom edges). False for no part or a single touching point; out is then
// not to be used.
bool ClipLineToRectD(const SPointD& first, const SPointD& second, const SRect& clip, int32_t margin, SPointD out[2]);
// The integer form; the ends rounded half away from zero. out is untouched when false.
bool ClipLineToRect(const SPoint& first, const SPoint& second, const SRect& clip, int32_t margin, SPoint out[2]);
// width pixels through (x, y) along (stepX, stepY) at offsets 0, +1, -1, +2, -2, ...; each inside the clip
// and reachable by the accessor. translucent: blended with the 8-bit alpha, else written opaque.
void PlotThickPoint(bool translucent, const ZTRGBColor& color, ZTVOffscreenAccessor& accessor, int32_t x, int32_t y,
                    int32_t width, int32_t stepX, int32_t stepY, const SRect& clip, const ZTChannel& alpha);

} // namespace Zantor
