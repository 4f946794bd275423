#include "framework/raster/ToneScreeningName.h"

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

bool GetFrameworkText(ZTString& out, uint32_t id) {
    try {
        ZTString text;
        GetResourceString(text, id, GetFrameworkResource());
        out = text;
        return true;
    } catch (const ZTException&) {
        return false;
    }
}

void GetToneScreeningName(ZTString& out, int32_t screeningType) {
    out = ZTString();
    if (screeningType >= 1 && screeningType <= 24) GetFrameworkText(out, 0x590001u + uint32_t(screeningType - 1));
}

} // namespace Zantor
