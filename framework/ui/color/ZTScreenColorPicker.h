#pragma once
// The colour under the pointer, picked by the user anywhere on the screen.
#include <memory>

#include "framework/foundation/ZTColor.h"
#include "framework/platform/ScreenColorPickerWin.h"

namespace Zantor {

class ZTCursor;

// The caption and value format of the framework's texts and its picking cursor, when the package has it;
// cursorOwner keeps the cursor alive as long as the settings are used.
SScreenColorPickerSettings MakeScreenColorPickerSettings(std::shared_ptr<ZTCursor>& cursorOwner);
// True when the user picked a colour (copied to out); the main window is minimised meanwhile when asked.
bool PickScreenColor(ZTRGBColor& out, bool minimizeMainWindow);

} // namespace Zantor
