#pragma once
// The event sender every event-receiving object owns. Without a hook, an event is offered to the
// handlers of its kind, and to the general handlers only when no kind handler returned nonzero; every
// handler of one signal runs, and a result is 1 when any returned nonzero. With a hook, the hook alone
// receives the event (owners call SendToHandlers from it and then do their own default handling).
#include <cstdint>
#include <functional>
#include <memory>

#include <boost/signals2/trackable.hpp>

#include "framework/app/ZTEventSignalMap.h"

namespace Zantor {

class ZTEventSender : public boost::signals2::trackable {
public:
    using Hook = std::function<uint32_t(ZTEvent&)>;

    ZTEventSender();
    // A hook calling owner->member(event).
    template <class Owner>
    ZTEventSender(Owner* owner, uint32_t (Owner::*member)(ZTEvent&))
        : ZTEventSender() {
        m_hook = [owner, member](ZTEvent& event) { return (owner->*member)(event); };
    }
    ZTEventSender(const ZTEventSender&) = delete;
    ZTEventSender& operator=(const ZTEventSender&) = delete;
    // Disconnects every handler; handlers tracking this sender expire.
    virtual ~ZTEventSender();

    void SetHook(Hook hook);

    // At the back of the general handlers.
    boost::signals2::connection Connect(const ZTEventSlot& handler);
    // At the back of the handlers of one kind.
    boost::signals2::connection ConnectKind(const ZTEventSlot& handler, uint32_t kind);

    // True when a general handler is connected or any kind ever had one.
    bool HasHandlers() const;

    uint32_t Send(ZTEvent& event);
    // Kind handlers, then general handlers; ignores the hook.
    uint32_t SendToHandlers(ZTEvent& event);

    // Any thread: has a copy of the event sent through this sender later on the UI thread; nothing is
    // called when the sender is gone by then.
    void PostEvent(const ZTEvent& event);

private:
    Hook m_hook;
    // Shared so that a call survives a handler that destroys the sender.
    std::shared_ptr<ZTEventSignal> m_general;
    ZTEventSignalMap m_kinds;
    // Until a general handler is connected, a send need not look at the general signal.
    bool m_generalUsed = false;
};

// On the UI thread, for an event taken from the pool: calls the reply signal that PostEvent stored in it;
// 0 when it has none or nobody took the event.
uint32_t InvokePostedHandler(ZTEvent& event);

// Any thread: the handler runs with a copy of the event on the UI thread when the application's message
// window takes it out of the pool (ZTException code 1 without pool; nothing runs when it cannot be
// posted). Disconnecting the returned connection before then cancels the call.
boost::signals2::connection PostEventWithHandler(const ZTEvent& event, const ZTEventSlot& handler);
// The same, answering whether the event was posted: false, the handler never called, without a message
// window or when its queue refused the event (a full queue).
bool TryPostEventWithHandler(const ZTEvent& event, const ZTEventSlot& handler);

} // namespace Zantor
