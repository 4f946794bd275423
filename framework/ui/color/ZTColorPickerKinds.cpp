/*
 * Maps a mode number to the class that implements it and creates that picker for the given owner.
 */
#include "framework/ui/color/ZTColorPickerCircular1dAndRectangular2d.h"
#include "framework/ui/color/ZTColorPickerImpl.h"
#include "framework/ui/color/ZTColorPickerLinear1dAndCircular2d.h"
#include "framework/ui/color/ZTColorSwatch.h"

namespace Zantor {

std::shared_ptr<ZTColorPickerCtrl::Impl> MakeOtherPickerKind(int32_t mode, ZTColorPickerCtrl* owner) {
    if (mode >= 0 && mode <= 2) return ZTColorPickerCircular1dAndRectangular2d::Create(owner);
    if (mode >= 15 && mode <= 17) return ZTColorPickerLinear1dAndCircular2d::Create(owner);
    if (mode == 18) return ZTColorSwatch::Create(owner);
    // Modes 3 to 14 also end here, as do negative ones and those above 18.
    return nullptr;
}

} // namespace Zantor
