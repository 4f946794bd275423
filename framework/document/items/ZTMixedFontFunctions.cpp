#include "framework/document/items/ZTMixedFontFunctions.h"

#include <string_view>

#include "framework/graphics/text/ZTFont.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/ui/text/ZTMixedFont.h"

namespace Zantor {

const ZTMixedFontFunctions* GetMixedFontFunctions() {
    static const ZTMixedFontFunctions table{sizeof(ZTMixedFontFunctions), &PlugInSetMixedFont};
    return &table;
}

void PlugInSetMixedFont(void* handle, int32_t category, const char16_t* faceName, int32_t faceNameLength,
                        double scale) {
    auto* h = static_cast<SMixedFontHandle*>(handle);
    if (!h || !h->holder || faceNameLength < 0 || (faceNameLength > 0 && !faceName)) return;
    if (category < 1 || category > 10) category = 0;
    try {
        ZTString face;
        double size = 0;
        int style = 0;
        GetSystemFontDescription(face, size, style, 1);
        face = faceNameLength ? ZTString(std::u16string_view(faceName, size_t(faceNameLength))) : ZTString();
        h->holder->AddFontInfo(category, ZTFont(face, size, style), scale);
    } catch (...) {
        // No exception goes back into the plug-in; the category keeps its former face.
    }
}

} // namespace Zantor
