#pragma once
// The platform's three font entry points: they pass straight through to the font code of graphics.
#include <memory>
#include <vector>

#include "framework/foundation/ZTString.h"

namespace Zantor::Legacy {

// The system font of a kind (1 system, 2 ANSI variable, 3 and 4 ANSI fixed, 5 default GUI, 6 to 11 the
// non-client fonts); ZTException code 1 for another kind or a failed query.
void GetSystemFont(ZTString& faceName, double& size, int& style, int kind);
void EnumerateFontFamilies(std::vector<std::shared_ptr<ZTString>>& families);
// The third entry point answers null without doing anything.
void* GetFontResourceHandle();

} // namespace Zantor::Legacy
