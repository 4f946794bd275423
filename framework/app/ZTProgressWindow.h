#pragma once
// The registry behind the process's single progress window: it issues entry ids, remembers which
// entries got cancelled, and converts each request into an operation event executed later on the UI
// thread, in the order posted. Any thread may post requests. The window and its items (a message, a
// bar and a cancel button per entry) belong to the views and controls; until they exist the operations
// that would change an item find none and do nothing.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/app/ZTEventSignalFwd.h"
#include "framework/foundation/ZTSpinLock.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTEvent;
class ZTEventSender;

// The record of one operation event: operation code, entry id.
struct SProgressWindowKind {
    int32_t code = 0;
    int32_t id = 0;
};

// The window side of the registry: runs each operation on the item of its id (UI thread). The start-up
// installs it; the registry owns it and deletes it at teardown.
class ZTProgressItemHost {
public:
    virtual ~ZTProgressItemHost() = default;
    virtual void Run(const SProgressWindowKind& kind, ZTEvent& event) = 0;
};

class ZTProgressWindow {
public:
    // Operation codes.
    static constexpr int32_t kOpen = 1, kClose = 2, kSetBusy = 3, kSetTotal = 4, kSetPosition = 5, kSetMessage = 6,
                             kSetCancellable = 7;
    static constexpr int32_t kFirstId = 100;

    // Framework start-up and teardown.
    static void Create();
    static void Destroy();
    static bool Exists() noexcept;

    // Each throws ZTException 1 if there is no registry. Open blocks command dispatch until
    // the entry's Close; it returns the smallest id from 100 not in use at once. Only the first Close of an
    // open id unblocks and closes; another, or one for an id never opened, does nothing.
    static int32_t Open(bool cancellable);
    static void Close(int32_t id);
    static void SetBusy(int32_t id, bool busy);
    static void SetTotal(int32_t id, int64_t total);
    static void SetPosition(int32_t id, int64_t position);
    static void SetMessage(int32_t id, const ZTString& text);
    static void SetCancellable(int32_t id, bool cancellable);
    static bool IsCancelled(int32_t id);
    // For one registry event kind (window opened, window closed).
    static void ConnectEvents(boost::signals2::connection& out, uint32_t kind, const ZTEventSlot& handler);
    // The entry's cancel button was pressed.
    static void MarkCancelled(int32_t id);

    // Event kinds and keys: operation events carry the SProgressWindowKind under KindKey and their value
    // (uint32_t flag, int64_t count or std::shared_ptr<ZTString>) under ValueKey.
    static uint32_t OperationEventKind();
    static uint32_t KindKey();
    static uint32_t ValueKey();
    static uint32_t WindowOpenedKind();
    static uint32_t WindowClosedKind();

    // The operation on the UI thread.
    static uint32_t OnEvent(ZTEvent& event);
    // Replaces the window side; ZTException 1 without registry.
    static void SetItemHost(std::unique_ptr<ZTProgressItemHost> host);
    // Sends a registry event (window opened or closed) to the connected handlers; UI thread.
    static void Announce(uint32_t kind);

    ~ZTProgressWindow();

private:
    ZTProgressWindow();
    static ZTProgressWindow& Required();
    int32_t AllocateId();
    void ReleaseId(int32_t id);
    template <class T>
    void Post(int32_t code, int32_t id, const T* value);
    bool IsCancelledId(int32_t id);

    ZTSpinLock m_idLock = 0;
    std::vector<int32_t> m_ids;
    // Ids whose close was requested and has not run yet.
    std::vector<int32_t> m_closing;
    ZTSpinLock m_cancelLock = 0;
    std::vector<int32_t> m_cancelled;
    std::unique_ptr<ZTEventSender> m_sender;
    // Carries the operation events to the UI thread.
    std::unique_ptr<ZTEventSender> m_poster;
    std::unique_ptr<ZTProgressItemHost> m_host;
};

} // namespace Zantor
