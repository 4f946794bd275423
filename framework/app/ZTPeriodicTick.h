#pragma once
// The application's periodic tick: one handler run at a fixed interval on the UI thread. The timer list
// keeps it running exactly while it holds timers. The window registry runs the stored handler as the
// main window's handler timer.
#include <cstdint>
#include <functional>

#include "framework/app/ZTEvent.h"
#include "framework/foundation/ZTTimeSecond.h"

namespace Zantor {

using PeriodicTickHandler = std::function<uint32_t(ZTEvent&)>;

// True while a tick handler is installed.
bool IsPeriodicTickRunning();
// Installs (or replaces) the handler and its interval; answers the start hook's result, else 1.
uint32_t StartPeriodicTick(const ZTTimeSecond& interval, PeriodicTickHandler handler);
// Removes the handler.
void StopPeriodicTick();

// What the window layer does when the tick starts (answered by StartPeriodicTick) and before it stops:
// the tick runs as the main window's handler timer. Without hooks the tick is only stored.
struct SPeriodicTickHooks {
    uint32_t (*start)() = nullptr;
    void (*stop)() = nullptr;
};
void SetPeriodicTickHooks(const SPeriodicTickHooks& hooks);

// The installed handler and interval (an empty handler when none).
PeriodicTickHandler GetPeriodicTickHandler();
ZTTimeSecond GetPeriodicTickInterval();

} // namespace Zantor
