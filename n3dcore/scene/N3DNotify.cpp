/*
 * Keeps a list of handler pointers and passes events through it. Code without a notifier of its
 * own uses SendNotify, which goes to the one shared instance. Handlers are not owned here, so each
 * must stay alive until it is removed.
 */
#include "n3dcore/scene/N3DNotify.h"

#include <algorithm>

#include "n3dcore/scene/N3DNode.h"

namespace N3DCore {

void N3DNotify::AddHandler(N3DNotifyHandler* handler) {
    if (!handler || std::find(m_handlers.begin(), m_handlers.end(), handler) != m_handlers.end()) return;
    m_handlers.push_back(handler);
}

void N3DNotify::RemoveHandler(N3DNotifyHandler* handler) {
    const auto it = std::find(m_handlers.begin(), m_handlers.end(), handler);
    if (it != m_handlers.end()) m_handlers.erase(it);
}

intptr_t N3DNotify::Send(int32_t code, N3DNode* node) {
    intptr_t result = 0;
    // A handler may unregister itself while it is called.
    for (auto it = m_handlers.begin(); it != m_handlers.end();) {
        // The iterator moves on before the call: erasing a list element leaves iterators to the
        // others valid, so the loop survives the handler's own removal.
        N3DNotifyHandler* handler = *it++;
        result = handler->OnNotify(code, node);
    }
    return result;
}

N3DNotify& GetNotify() {
    static N3DNotify notify;
    return notify;
}

intptr_t SendNotify(int32_t code, N3DNode* node) { return GetNotify().Send(code, node); }

bool SameSkeletonRoot(N3DNode* a, N3DNode* b) {
    // Null stands for no root, so two null nodes compare as the same.
    N3DNode* ra = a ? a->FindRoot(true) : nullptr;
    N3DNode* rb = b ? b->FindRoot(true) : nullptr;
    return ra == rb;
}

} // namespace N3DCore
