#include "framework/app/ZTEventSourceScope.h"

namespace Zantor {

ZTIdentifier ZTEvent::SourceObjectKey;

ZTEventSourceScope::ZTEventSourceScope(ZTEvent& event) : m_event(&event) {
    m_holder.CopyParameter(event, ZTEvent::SourceObjectKey);
}

ZTEventSourceScope::~ZTEventSourceScope() {
    m_event->CopyParameter(m_holder, ZTEvent::SourceObjectKey);
}

} // namespace Zantor
