#include "framework/ui/color/ZTScreenColorPicker.h"

#include "framework/app/ZTCursor.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/platform/CursorsWin.h"

namespace Zantor {

namespace {
constexpr uint32_t kCaptionText = 0x200003;
constexpr uint32_t kPickingCursor = 0x250016;
} // namespace

SScreenColorPickerSettings MakeScreenColorPickerSettings(std::shared_ptr<ZTCursor>& cursorOwner) {
    SScreenColorPickerSettings settings;
    settings.infoFormat = ZTString("R=%3d G=%3d B=%3d");
    try {
        GetResourceString(settings.caption, kCaptionText, GetFrameworkResource());
    } catch (const ZTException&) {
        settings.caption.Clear();
    }
    cursorOwner.reset();
    try {
        GetResourceCursor(cursorOwner, kPickingCursor, GetFrameworkResource());
    } catch (const ZTException&) {
        cursorOwner.reset();
    }
    if (cursorOwner) settings.cursor = Legacy::GetCursorHandle(cursorOwner->GetPlatformCursor());
    return settings;
}

bool PickScreenColor(ZTRGBColor& out, bool minimizeMainWindow) {
    std::shared_ptr<ZTCursor> cursor;
    const SScreenColorPickerSettings settings = MakeScreenColorPickerSettings(cursor);
    return Legacy::RunScreenColorPicker(out, settings, minimizeMainWindow);
}

} // namespace Zantor
