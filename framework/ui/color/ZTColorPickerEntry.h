#pragma once
// The framework's way of asking the user for a colour. The colour picker dialog installs the asking at
// start-up; until one is installed nothing is asked and the answer is "no colour" (cancelled).
#include <functional>
#include <optional>

#include "framework/foundation/ZTColor.h"

namespace Zantor {

using ZTColorPickerRunner = std::function<std::optional<ZTRGBColor>(const ZTRGBColor& start)>;

// The picked colour; empty if the user cancelled or no picker has been installed.
std::optional<ZTRGBColor> PickColor(const ZTRGBColor& start);
// An empty runner removes the installed one.
void InstallColorPicker(const ZTColorPickerRunner& runner);

} // namespace Zantor
