/*
 * Looks up display names in the framework's text resource, first mapping a type or mode number to
 * a text id; GetFrameworkText turns a ZTException into false, while GetCompositeModeName lets it
 * pass to the caller.
 */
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

namespace {

// The text id of a screening type or composite mode 1..24; 0 for any other.
uint32_t ScreeningTextId(int32_t type) {
    // The unsigned subtraction checks both ends of the range at once: 0 and negative numbers wrap
    // far above 23, while 24 gives 23 and so the id 0x590018.
    return uint32_t(type) - 1u <= 23u ? 0x590001u + uint32_t(type - 1) : 0u;
}

} // namespace

void GetToneScreeningName(ZTString& out, int32_t screeningType) {
    out = ZTString();
    if (const uint32_t id = ScreeningTextId(screeningType)) GetFrameworkText(out, id);
}

void GetCompositeModeName(ZTString& out, int32_t mode) {
    const uint32_t id = ScreeningTextId(mode);
    if (id == 0) return;
    ZTString text;
    GetResourceString(text, id, GetFrameworkResource());
    out = text;
}

} // namespace Zantor
