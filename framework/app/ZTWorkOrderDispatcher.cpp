/*
 * Links the dispatchers themselves into a doubly linked chain, newest first.
 */
#include "framework/app/ZTWorkOrderDispatcher.h"

namespace Zantor {
namespace {

ZTWorkOrderDispatcher* gHead = nullptr;

} // namespace

ZTWorkOrderDispatcher::ZTWorkOrderDispatcher(int32_t detached) {
    if (detached != 0 || gHead == this) return;
    m_next = gHead;
    if (gHead) gHead->m_previous = this;
    gHead = this;
}

ZTWorkOrderDispatcher::~ZTWorkOrderDispatcher() {
    // Joining the neighbours works from any position; for a detached dispatcher both links are
    // null and it is not the head, so nothing changes.
    if (m_previous) m_previous->m_next = m_next;
    if (m_next) m_next->m_previous = m_previous;
    if (gHead == this) gHead = m_next;
    m_next = nullptr;
    m_previous = nullptr;
}

ZTWorkOrderDispatcher* ZTWorkOrderDispatcher::GetHead() noexcept { return gHead; }

} // namespace Zantor
