#pragma once
// The mixed-font table of the file plug-ins: through a handle that shares a mixed-font holder, a plug-in sets the face
// and scale of one character category.
#include <memory>

#include "framework/document/items/ZTFilePlugInBlock.h"

namespace Zantor {

class ZTMixedFont;

// What a plug-in gets as the holder's handle.
struct SMixedFontHandle {
    std::shared_ptr<ZTMixedFont> holder;
};

// Filled on the first call and kept.
const ZTMixedFontFunctions* GetMixedFontFunctions();
// A null handle or holder, or a negative face length, changes nothing; a category outside 1 to 10 is 0. The size and
// style are the system font's (kind 1).
void PlugInSetMixedFont(void* handle, int32_t category, const char16_t* faceName, int32_t faceNameLength, double scale);

} // namespace Zantor
