/*
 * Copies face name, size, style and resolution between ZTFont and SFontDescription, using the
 * resolution to build a font only when it is marked as given.
 */
#include "framework/platform/FontDescriptionWin.h"

namespace Zantor::Legacy {

ZTFont FontFromDescription(const SFontDescription& d) {
    if (d.resolutionGiven) return ZTFont(d.faceName, d.size, d.style, d.resolution);
    return ZTFont(d.faceName, d.size, d.style);
}

SFontDescription DescribeFont(const ZTFont& font) {
    SFontDescription d;
    d.faceName = font.GetFaceName();
    d.size = font.GetSize();
    d.style = font.GetStyle();
    // The resolution is copied either way; this flag tells FontFromDescription whether to use it.
    d.resolutionGiven = font.HasResolution() ? 1 : 0;
    d.resolution = font.GetResolution();
    return d;
}

} // namespace Zantor::Legacy
