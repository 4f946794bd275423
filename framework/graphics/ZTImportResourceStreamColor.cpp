// The colour field of tagged records, which needs the colour type of this library.
#include "framework/foundation/ZTImportResourceStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/foundation/ZTColor.h"

namespace Zantor {

ZTRGBColor ZTImportResourceStream::ReadColor(int32_t position) {
    ZTRGBColor color;
    if (FindField(position, kColor)) {
        const uint32_t r = GetStream().ReadUInt32BE();
        const uint32_t g = GetStream().ReadUInt32BE();
        const uint32_t b = GetStream().ReadUInt32BE();
        color.SetRGB32(r, g, b);
    } else {
        color.SetRGB32(0, 0, 0);
    }
    return color;
}

} // namespace Zantor
