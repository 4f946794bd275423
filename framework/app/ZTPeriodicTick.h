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
// Installs (or replaces) the handler and its interval; answers 1.
uint32_t StartPeriodicTick(const ZTTimeSecond& interval, PeriodicTickHandler handler);
// Removes the handler.
void StopPeriodicTick();

// The installed handler and interval (an empty handler when none).
PeriodicTickHandler GetPeriodicTickHandler();
ZTTimeSecond GetPeriodicTickInterval();

} // namespace Zantor
