#include "framework/app/ZTEventSourceScope.h"

namespace Zantor {

ZTIdentifier EventSourceObjectKey;

ZTEventSourceScope::ZTEventSourceScope(ZTEvent& event) : m_event(&event) {
    m_holder.CopyParameter(event, EventSourceObjectKey);
}

ZTEventSourceScope::~ZTEventSourceScope() {
    m_event->CopyParameter(m_holder, EventSourceObjectKey);
}

} // namespace Zantor
