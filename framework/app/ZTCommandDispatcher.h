#pragma once
// The process-wide chain of command dispatchers, most recently activated first. A command not taken by
// a dispatcher's handlers passes on down the chain unless the dispatcher's filter holds it back; a query
// answered below a dispatcher that would not pass it on, or while the interface is busy with a capture
// or a drag, comes back disabled.
#include <cstdint>
#include <set>

#include "framework/app/ZTEventSignalMap.h"
#include "framework/app/ZTIdentifier.h"

namespace Zantor {

extern ZTIdentifier ModalLoopBeganEvent;
extern ZTIdentifier ModalLoopEndedEvent;

class ZTCommandDispatcher {
public:
    // inactive 0 activates the dispatcher at once.
    ZTCommandDispatcher(int32_t inactive, int32_t stop, int32_t passAll);
    ZTCommandDispatcher(const ZTCommandDispatcher&) = delete;
    ZTCommandDispatcher& operator=(const ZTCommandDispatcher&) = delete;
    virtual ~ZTCommandDispatcher();

    // The handler receives both the query and the execute events of the command.
    boost::signals2::connection Connect(const ZTEventSlot& handler, uint32_t commandId);

    // Moves the dispatcher to the head of the chain.
    void Activate();
    void Unlink();
    bool IsUnlinked() const noexcept;

    // Commands always handed on, whatever the flags.
    void AddPassCommand(uint32_t commandId) { m_passSet.insert(commandId); }
    bool PassesFilter(uint32_t commandId, int32_t filtered) const;

    // A query or execute event offered here and down the chain; handler exceptions pass.
    int32_t Dispatch(ZTEvent& event, int32_t filtered);
    // Query, then execute where the query was answered enabled; 1 also for a disabled command found.
    int32_t Execute(uint32_t commandId, int32_t argument, int32_t filtered);

    ZTCommandDispatcher* GetNext() const noexcept { return m_next; }
    ZTCommandDispatcher* GetPrevious() const noexcept { return m_previous; }
    static ZTCommandDispatcher* GetHead() noexcept;

    // Raises or lowers the process-wide block counter; nothing is dispatched while it is above 0.
    static void SetBlocked(bool blocked);
    static bool IsBlocked() noexcept;

private:
    ZTEventSignalMap m_handlers;
    ZTCommandDispatcher* m_next = nullptr;
    ZTCommandDispatcher* m_previous = nullptr;
    int32_t m_stop;
    int32_t m_passAll;
    std::set<uint32_t> m_passSet;
};

// Process-wide entries: 0 without a chain, while blocked, or when a dispatcher throws.
int32_t DispatchCommandEvent(ZTEvent& event);
int32_t DispatchCommandEventFiltered(ZTEvent& event);
int32_t ExecuteCommand(uint32_t commandId, int32_t argument);
int32_t ExecuteCommandFiltered(uint32_t commandId, int32_t argument = 0);

// Busy while a framework window holds the mouse capture or a drag started by the program runs. The
// window layer installs the query; without one the interface is never busy.
using ZTBusyQuery = bool (*)();
void SetFrameworkBusyQuery(ZTBusyQuery query);
bool IsFrameworkBusy();

// Nesting of modal loops (capture, drag and drop, progress windows), UI thread only: the step from 0 to 1
// sends ModalLoopBeganEvent, the step back to 0 ModalLoopEndedEvent, to the notification map.
void NotifyModalLoop(bool entering);
int32_t GetModalLoopDepth() noexcept;
void CreateModalLoopNotifier();
void DestroyModalLoopNotifier();
// ZTException code 1 without the notification map.
boost::signals2::connection ConnectModalLoopEvent(const ZTEventSlot& handler, uint32_t kind);

} // namespace Zantor
