#include "framework/app/ZTCommandDispatcher.h"

#include <atomic>
#include <memory>

#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTEventSignal.h"
#include "framework/foundation/ZTException.h"

namespace Zantor {

ZTIdentifier ModalLoopBeganEvent;
ZTIdentifier ModalLoopEndedEvent;

namespace {
ZTCommandDispatcher* g_head = nullptr;
// Progress windows raise it from other threads while work runs.
std::atomic<int32_t> g_blockCount{0};
std::atomic<ZTBusyQuery> g_busyQuery{nullptr};
int32_t g_modalLoopDepth = 0;
ZTEventSignalMap* g_modalLoopNotifier = nullptr;

// The answer of a query that comes back handled but disabled.
void OverwriteDisabled(ZTEvent& event) {
    ZTCommandEventParameter payload(event);
    payload.SetEnabled(0);
    payload.WriteTo(event);
}

template <class Call>
int32_t Guarded(Call call) {
    if (!g_head || g_blockCount.load() > 0) return 0;
    try {
        return call(*g_head);
    } catch (...) {
        return 0;
    }
}
} // namespace

ZTCommandDispatcher::ZTCommandDispatcher(int32_t inactive, int32_t stop, int32_t passAll)
    : m_stop(stop), m_passAll(passAll) {
    if (inactive == 0) Activate();
}

ZTCommandDispatcher::~ZTCommandDispatcher() { Unlink(); }

boost::signals2::connection ZTCommandDispatcher::Connect(const ZTEventSlot& handler, uint32_t commandId) {
    return m_handlers.Connect(commandId, handler);
}

void ZTCommandDispatcher::Activate() {
    if (g_head == this) return;
    Unlink();
    m_next = g_head;
    if (g_head) g_head->m_previous = this;
    g_head = this;
}

void ZTCommandDispatcher::Unlink() {
    if (m_next && m_previous) {
        m_previous->m_next = m_next;
        m_next->m_previous = m_previous;
    } else if (m_next) {
        m_next->m_previous = nullptr;
        g_head = m_next;
    } else if (m_previous) {
        m_previous->m_next = nullptr;
    } else if (g_head == this) {
        g_head = nullptr;
    }
    m_next = nullptr;
    m_previous = nullptr;
}

bool ZTCommandDispatcher::IsUnlinked() const noexcept { return !m_next && !m_previous && g_head != this; }

bool ZTCommandDispatcher::PassesFilter(uint32_t commandId, int32_t filtered) const {
    if (m_passSet.count(commandId) != 0) return true;
    return m_stop == 0 && (filtered == 0 || m_passAll == 1);
}

int32_t ZTCommandDispatcher::Dispatch(ZTEvent& event, int32_t filtered) {
    const uint32_t kind = event.GetKind();
    const uint32_t commandId = ZTCommandEventParameter(event).GetCommand();
    if (kind == CommandQueryEvent) {
        const bool busy = IsFrameworkBusy();
        if (m_handlers.Send(commandId, event) != 0) {
            if (!busy) return 1;
        } else {
            if (!m_next) return 0;
            const bool pass = PassesFilter(commandId, filtered);
            if (m_next->Dispatch(event, filtered) == 0) return 0;
            if (pass && !busy) return 1;
        }
        OverwriteDisabled(event);
        return 1;
    }
    if (kind == CommandExecuteEvent) {
        if (IsFrameworkBusy()) return 0;
        if (m_handlers.Send(commandId, event) != 0) return 1;
        if (m_next && PassesFilter(commandId, filtered)) return m_next->Dispatch(event, filtered);
    }
    return 0;
}

int32_t ZTCommandDispatcher::Execute(uint32_t commandId, int32_t argument, int32_t filtered) {
    if (IsFrameworkBusy()) return 0;
    ZTCommandEventParameter query(CommandQueryEvent);
    query.SetCommand(commandId);
    query.SetArgument(argument);
    ZTEvent queryEvent;
    query.WriteTo(queryEvent);
    if (m_handlers.Send(commandId, queryEvent) != 0) {
        if (ZTCommandEventParameter(queryEvent).GetEnabled() != 0) {
            ZTCommandEventParameter execute(CommandExecuteEvent);
            execute.SetCommand(commandId);
            execute.SetArgument(argument);
            ZTEvent executeEvent;
            execute.WriteTo(executeEvent);
            m_handlers.Send(commandId, executeEvent);
        }
        return 1;
    }
    if (!PassesFilter(commandId, filtered) || !m_next) return 0;
    return m_next->Execute(commandId, argument, filtered);
}

ZTCommandDispatcher* ZTCommandDispatcher::GetHead() noexcept { return g_head; }

void ZTCommandDispatcher::SetBlocked(bool blocked) {
    if (blocked)
        g_blockCount.fetch_add(1);
    else
        g_blockCount.fetch_sub(1);
}

bool ZTCommandDispatcher::IsBlocked() noexcept { return g_blockCount.load() > 0; }

int32_t DispatchCommandEvent(ZTEvent& event) {
    if (!IsCommandEventKind(event.GetKind())) return 0;
    return Guarded([&](ZTCommandDispatcher& head) { return head.Dispatch(event, 0); });
}

int32_t DispatchCommandEventFiltered(ZTEvent& event) {
    if (!IsCommandEventKind(event.GetKind())) return 0;
    return Guarded([&](ZTCommandDispatcher& head) { return head.Dispatch(event, 1); });
}

int32_t ExecuteCommand(uint32_t commandId, int32_t argument) {
    if (commandId == 0) return 0;
    return Guarded([&](ZTCommandDispatcher& head) { return head.Execute(commandId, argument, 0); });
}

int32_t ExecuteCommandFiltered(uint32_t commandId, int32_t argument) {
    if (commandId == 0) return 0;
    return Guarded([&](ZTCommandDispatcher& head) { return head.Execute(commandId, argument, 1); });
}

void SetFrameworkBusyQuery(ZTBusyQuery query) { g_busyQuery.store(query); }

bool IsFrameworkBusy() {
    const ZTBusyQuery query = g_busyQuery.load();
    return query && query();
}

void NotifyModalLoop(bool entering) {
    uint32_t kind = 0;
    if (entering) {
        if (++g_modalLoopDepth == 1) kind = ModalLoopBeganEvent;
    } else if (g_modalLoopDepth > 0) {
        if (--g_modalLoopDepth == 0) kind = ModalLoopEndedEvent;
    }
    if (kind == 0 || !g_modalLoopNotifier) return;
    ZTEvent event(kind);
    g_modalLoopNotifier->Send(kind, event);
}

int32_t GetModalLoopDepth() noexcept { return g_modalLoopDepth; }

void CreateModalLoopNotifier() {
    if (!g_modalLoopNotifier) g_modalLoopNotifier = new ZTEventSignalMap;
}

void DestroyModalLoopNotifier() {
    delete g_modalLoopNotifier;
    g_modalLoopNotifier = nullptr;
}

boost::signals2::connection ConnectModalLoopEvent(const ZTEventSlot& handler, uint32_t kind) {
    if (!g_modalLoopNotifier) throw ZTException(1, "", 0, "");
    return g_modalLoopNotifier->Connect(kind, handler);
}

} // namespace Zantor
