#pragma once
// Splitting a short control text into lines that fit a width.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTFont;

// The text whole when it fits, else the longest leading runs of units that fit, in order; a unit wider
// than the maximum on its own ends the list there. Surrogate pairs stay whole. option: text flags of
// ZTFont::MeasureText.
void SplitTextIntoLines(std::vector<std::shared_ptr<ZTString>>& out, const ZTString& text, const ZTFont& font,
                        uint32_t option, int32_t maximum);

} // namespace Zantor
