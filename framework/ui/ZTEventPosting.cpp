/*
 * Refuses a null handler, and otherwise wraps the function in an event slot and tries to post.
 */
#include "framework/ui/ZTEventPosting.h"

#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTEventSignal.h"

namespace Zantor {

bool PostEventWithHandler(const ZTEvent& event, PostedEventHandler handler) {
    return handler && TryPostEventWithHandler(event, ZTEventSlot(handler));
}

} // namespace Zantor
