#pragma once
// The popup number editor's window beside a control: where it opens. Its size is remembered between uses
// under the placement name "popupnumberedit".
#include "framework/foundation/SRect.h"

namespace Zantor {

inline constexpr const char* kPopupNumberEditPlacement = "popupnumberedit";
inline constexpr int32_t kPopupNumberEditWidth = 500;
inline constexpr int32_t kPopupNumberEditHeight = 300;
inline constexpr SSize kPopupNumberEditMinimum{300, 210};
inline constexpr SSize kPopupNumberEditMaximum{750, 450};

// Beside the anchor (a control's rectangle on the screen): right of it when the window fits before the
// work area's right edge, else left of it; centred on it vertically; kept inside the work area.
SRect GetPopupNumberEditFrame(const SRect& anchor);

} // namespace Zantor
