#include "framework/ui/ZTEventPosting.h"

#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTEventSignal.h"

namespace Zantor {

void PostEventWithHandler(const ZTEvent& event, PostedEventHandler handler) {
    if (!handler) return;
    PostEventWithHandler(event, ZTEventSlot(handler));
}

} // namespace Zantor
