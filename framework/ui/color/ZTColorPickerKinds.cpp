#include "framework/ui/color/ZTColorPickerImpl.h"

namespace Zantor {

std::shared_ptr<ZTColorPickerCtrl::Impl> MakeOtherPickerKind(int32_t, ZTColorPickerCtrl*) { return nullptr; }

} // namespace Zantor
