#pragma once
// ZTFont and the plain font description that payloads below the graphics library carry, both ways.
#include "framework/app/SFontDescription.h"
#include "framework/graphics/text/ZTFont.h"

namespace Zantor::Legacy {

ZTFont FontFromDescription(const SFontDescription& description);
SFontDescription DescribeFont(const ZTFont& font);

} // namespace Zantor::Legacy
