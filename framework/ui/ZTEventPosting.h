#pragma once
// Events handed from any thread to a plain handler function on the UI thread, through the event pool.
#include <cstdint>

#include "framework/app/ZTEvent.h"

namespace Zantor {

using PostedEventHandler = uint32_t (*)(ZTEvent& event);

// Any thread: the handler is called with a copy of the event on the UI thread, when the application's
// message window takes it out of the pool. Without a message window, or when its queue refuses the event,
// nothing is called and the answer is false.
bool PostEventWithHandler(const ZTEvent& event, PostedEventHandler handler);
inline bool PostEventToHandler(const ZTEvent& event, PostedEventHandler handler) {
    return PostEventWithHandler(event, handler);
}

} // namespace Zantor
