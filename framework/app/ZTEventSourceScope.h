#pragma once
// Keeps an event's source-object parameter across a nested send: a sender opens a scope, stores itself
// as the source (or erases it), offers the event, and the scope puts the outer value back on every way
// out, so that after an inner send the event again names the outer sender.
#include "framework/app/ZTEvent.h"
#include "framework/app/ZTIdentifier.h"

namespace Zantor {

class ZTEventSourceScope {
public:
    explicit ZTEventSourceScope(ZTEvent& event);
    // An event that had no source object before the scope has an empty one after it.
    ~ZTEventSourceScope();
    ZTEventSourceScope(const ZTEventSourceScope&) = delete;
    ZTEventSourceScope& operator=(const ZTEventSourceScope&) = delete;

private:
    ZTEvent* m_event;
    ZTEvent m_holder;
};

} // namespace Zantor
