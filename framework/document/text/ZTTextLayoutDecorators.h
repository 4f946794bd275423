#pragma once
// Decorators of a finished text layout: layouts themselves that hold an inner layout and change what
// some of its operations answer or draw. Turned about the layout origin, clipped to a rectangle, laid out
// again at a scaled size, resampled, mirrored about the origin, or scaled to nothing; and the choice among
// the scalings for a pair of factors. The rest of each layout's operations pass to the inner layout.
#include <cstdint>
#include <memory>

#include "framework/document/text/ZTTextLayout.h"

namespace Zantor {

// A positive angle turns the text clockwise as seen (y grows downwards).
std::shared_ptr<ZTTextLayout> CreateRotatedLayout(std::shared_ptr<ZTTextLayout> inner, double degrees);
// The clip rectangle is in the inner layout's pixels.
std::shared_ptr<ZTTextLayout> CreateClippedLayout(std::shared_ptr<ZTTextLayout> inner, const SRect& clip);

// Factors within 1e-8 of 0, and factors that are not finite, scale to nothing; shrinking resamples the
// unscaled drawing; growing lays out at a power of two and shrinks that; negative factors mirror.
std::shared_ptr<ZTTextLayout> CreateScaledLayout(std::shared_ptr<ZTTextLayout> layout, double sx, double sy);
std::shared_ptr<ZTTextLayout> CreateZeroScaleLayout(std::shared_ptr<ZTTextLayout> inner);
// Both factors positive.
std::shared_ptr<ZTTextLayout> CreateRasterScaledLayout(std::shared_ptr<ZTTextLayout> inner, double sx, double sy);
// Sets the scaled string and draw rectangle on the inner layout at once.
std::shared_ptr<ZTTextLayout> CreateParametricScaledLayout(std::shared_ptr<ZTTextLayout> inner, int32_t sx, int32_t sy);
std::shared_ptr<ZTTextLayout> CreateReversedLayout(std::shared_ptr<ZTTextLayout> inner, int32_t mirrorX, int32_t mirrorY);

} // namespace Zantor
