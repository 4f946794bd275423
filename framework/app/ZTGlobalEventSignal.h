#pragma once
// The framework's process-wide event signal: parts that know nothing of each other send an event through
// it to whoever listens. Made once at start-up, on the UI thread.
#include "framework/app/ZTEventSender.h"

namespace Zantor {

// A second call keeps the first signal.
void CreateGlobalEventSignal();
void DestroyGlobalEventSignal();
// Null before it is made.
ZTEventSender* GetGlobalEventSignal();

} // namespace Zantor
