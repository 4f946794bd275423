#include "framework/platform/SystemFontsWin.h"

#include "framework/graphics/text/ZTFontManager.h"
#include "framework/graphics/text/ZTFontMeasuring.h"

namespace Zantor::Legacy {

void GetSystemFont(ZTString& faceName, double& size, int& style, int kind) {
    GetSystemFontDescription(faceName, size, style, kind);
}

void EnumerateFontFamilies(std::vector<std::shared_ptr<ZTString>>& families) { Zantor::EnumerateFontFamilies(families); }

void* GetFontResourceHandle() { return nullptr; }

} // namespace Zantor::Legacy
