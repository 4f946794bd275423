#pragma once
// The platform font behind a ZTFont: a GDI font handle and a GDI+ font made from the same logical font.
#include "framework/graphics/text/ZTFont.h"
#include "win32compat/Windows.h"
#include "win32compat/gdi/Gdiplus.h"

namespace Zantor {

class ZTFont::ZTLegacyFont {
public:
    ZTLegacyFont() = default;
    ZTLegacyFont(const ZTLegacyFont&) = delete;
    ZTLegacyFont& operator=(const ZTLegacyFont&) = delete;
    ~ZTLegacyFont();

    // Made from the font's description; null when no screen context, a face name of 32 units or more
    // (31 for a vertical font, whose name gains an "@"), or a refused font handle.
    static ZTLegacyFont* Create(const ZTString& faceName, double size, int style, bool resolutionGiven,
                                double resolution);
    // The logical font a description gives at a resolution; false for a name that does not fit.
    static bool MakeLogFont(LOGFONTW& out, const ZTString& faceName, double size, int style, double resolution);

    HFONT fontHandle = nullptr;
    GpFont* gdiplusFont = nullptr;
    GpStatus gdiplusStatus = GenericError;
    int32_t vertical = 0;
    double resolution = 72.0;
    int32_t gdiOnly = 0;
};

} // namespace Zantor
