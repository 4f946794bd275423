#pragma once
// Change events of the 3D core, delivered to every registered handler in registration order.
#include <cstdint>
#include <list>

namespace N3DCore {

class N3DNode;

class N3DNotifyHandler {
public:
    virtual ~N3DNotifyHandler() = default;
    virtual intptr_t OnNotify(int32_t code, N3DNode* node) = 0;
};

class N3DNotify {
public:
    N3DNotify() = default;
    virtual ~N3DNotify() = default;

    // Null and handlers already registered are ignored.
    void AddHandler(N3DNotifyHandler* handler);
    void RemoveHandler(N3DNotifyHandler* handler);
    // The last handler's result; 0 without handlers.
    intptr_t Send(int32_t code, N3DNode* node);
    int32_t GetCount() const { return int32_t(m_handlers.size()); }

private:
    std::list<N3DNotifyHandler*> m_handlers;
};

// The process-wide notifier, made on first use.
N3DNotify& GetNotify();
intptr_t SendNotify(int32_t code, N3DNode* node);

// Both nodes have the same skeleton root (null included).
bool SameSkeletonRoot(N3DNode* a, N3DNode* b);

} // namespace N3DCore
