#pragma once

#include <cstdint>

namespace Zantor {
class ZTEvent;
class ZTWindow;
}

namespace Zantor::Rhodane {

// Handler of a modal dialog's command query and execute events: "ok" is enabled and ends the run with its
// own id. The framework's window leaves that command to the dialog's owner.
uint32_t EndModalRunOnOk(ZTWindow& window, ZTEvent& event);

} // namespace Zantor::Rhodane
