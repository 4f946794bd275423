#pragma once
// The straight block copy that replaces a transform blit when the transform is a plain translation, and
// the tests that choose it. A transform is six doubles m0..m5: source x = m0 X + m1 Y + m2, source
// y = m3 X + m4 Y + m5.
#include <cstdint>

#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTVOffscreenAccessor;
struct TransformBltOptions;

// The linear part is the identity (within 1e-8); the translation is not looked at.
bool IsIdentityLinearTransform(const double transform[6]);
// A flip or a quarter turn: the linear part's entries are 0 or plus or minus 1 (within 1e-8).
bool IsAxisAlignedTransform(const double transform[6]);

// Copies rect of the source (inside one source block, and moved by offset inside one destination block;
// both images of four-byte colour and one-byte alpha) into the destination; a source block without data
// clears the destination alpha. With the options' checkerboard the copied pixels are flattened onto it at
// their source positions. Always 1.
int32_t CopyBlockRect(ZTVOffscreenAccessor& destination, const SRect& rect, const SPoint& offset,
                      ZTVOffscreenAccessor& source, const TransformBltOptions* options);

} // namespace Zantor
