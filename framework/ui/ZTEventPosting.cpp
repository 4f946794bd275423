#include "framework/ui/ZTEventPosting.h"

#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTIdentifier.h"

namespace Zantor {

namespace {

ZTIdentifier HandlerKey;

uint32_t CallStoredHandler(ZTEvent& event) {
    const auto* handler = event.GetParameters().FindAs<PostedEventHandler>(HandlerKey);
    return handler && *handler ? (*handler)(event) : 0;
}

// Never destroyed: posted events may still be in the pool when the process ends.
ZTEventSender& Sender() {
    static auto* sender = [] {
        auto* s = new ZTEventSender;
        s->SetHook(CallStoredHandler);
        return s;
    }();
    return *sender;
}

} // namespace

void PostEventWithHandler(const ZTEvent& event, PostedEventHandler handler) {
    ZTEvent copy(event);
    copy.GetParameters().SetValue(HandlerKey.Get(), handler);
    Sender().PostEvent(copy);
}

} // namespace Zantor
