#pragma once
// The popup number editor: a modal window beside a control holding the number-entry panel. It reports every
// entered value to the caller's handler while open, remembers its size between uses, and on closing keeps
// the edited value (confirmed) or restores and announces the initial one (cancelled).
#include <cstdint>
#include <memory>

#include "framework/app/ZTEventSignalFwd.h"
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTView;
class ZTWindow;

// The panel's identifier in the window.
inline constexpr uint32_t kPopupNumberEditPanelId = 1;

std::shared_ptr<ZTWindow> CreatePopupNumberEditWindow(const ZTRational& initial, const ZTRational& minimum,
                                                      const ZTRational& maximum, int32_t mode, const SRect& frame,
                                                      const std::shared_ptr<ZTView>& view,
                                                      const ZTEventSlot& handler);
// 1 when confirmed with "ok"; the result holds the clamped entry, or the initial value when the entry does
// not parse or the popup was cancelled.
int32_t RunPopupNumberEditWindow(ZTRational& result, const std::shared_ptr<ZTWindow>& window);
int32_t RunPopupNumberEdit(ZTRational& result, const ZTRational& initial, const ZTRational& minimum,
                           const ZTRational& maximum, int32_t mode, const SRect& frame,
                           const std::shared_ptr<ZTView>& view, const ZTEventSlot& handler);

} // namespace Zantor
