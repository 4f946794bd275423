#include "framework/ui/color/ZTColorPickerEntry.h"

namespace Zantor {

namespace {

// UI thread only, like the dialog it runs.
ZTColorPickerRunner& Runner() {
    static ZTColorPickerRunner runner;
    return runner;
}

} // namespace

std::optional<ZTRGBColor> PickColor(const ZTRGBColor& start) {
    // A copy: the runner may replace itself while it runs.
    const ZTColorPickerRunner runner = Runner();
    if (!runner) return std::nullopt;
    return runner(start);
}

void InstallColorPicker(const ZTColorPickerRunner& runner) { Runner() = runner; }

} // namespace Zantor
