// Measuring with GDI+.
#include "framework/graphics/text/ZTLegacyFont.h"

namespace Zantor {

void ZTFont::ZTLegacyFont::MeasureTextGdiplus(const ZTString& text, uint32_t flags, float& width, float& height) const {
    // Until the GDI+ string calls exist the engine's GDI answer stands in: both come from the same engine.
    int32_t w = 0, h = 0;
    GetTextExtent(text, flags, w, h);
    width = float(w);
    height = float(h);
}

} // namespace Zantor
