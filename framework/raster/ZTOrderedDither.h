#pragma once
// The 16 x 16 ordered-dither threshold shared by the tone writer, the gradation fills and the watercolour
// edge.
#include <cstdint>

namespace Zantor {

// The Bayer matrix value 0..255 at row y mod 16, column x mod 16; any integers, negative ones included.
uint8_t OrderedDitherThreshold(int32_t x, int32_t y) noexcept;

} // namespace Zantor
