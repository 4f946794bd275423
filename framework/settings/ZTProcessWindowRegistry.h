#pragma once
// The registry of the family's main windows in the shared folder, and the text messages sent to them as
// WM_COPYDATA, delivered to handlers connected per text on the receiver's UI thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "framework/app/ZTEvent.h"
#include "framework/foundation/ZTString.h"
#include "framework/foundation/ZTTimeSecond.h"
#include "framework/platform/CopyDataWin.h"

namespace Zantor {

class ZTInterProcessLock;

using FamilyMessageHandler = std::function<void(const ZTString& text)>;

class ZTProcessWindowRegistry {
public:
    // Registers at once when the registry can be locked within a short limit; else the retry thread keeps
    // trying, so that a writer halted inside its write neither holds up the start nor leaves it unlisted.
    ZTProcessWindowRegistry(const ZTString& ownClassName, const ZTString& userPart);
    ~ZTProcessWindowRegistry();
    ZTProcessWindowRegistry(const ZTProcessWindowRegistry&) = delete;
    ZTProcessWindowRegistry& operator=(const ZTProcessWindowRegistry&) = delete;

    // A member that did not take the text (busy past the time-out, or stopped) keeps it, after any it kept
    // before, and is given them again in order once it answers; a member found gone loses them. What is
    // still kept when this program ends is left as the member's notification markers.
    void SendToAll(const ZTString& text);
    // False only when every other entry is known gone: a member that did not answer is alive.
    bool IsAnyAlive();
    boost::signals2::connection ConnectMessage(boost::signals2::connection& out, const FamilyMessageHandler& handler,
                                               const ZTString& text);
    uint32_t DispatchMessageEvent(ZTEvent& event);
    // Whether a text that came is to be posted: a name a handler is connected to, not posted already.
    bool TakeArrivedText(const ZTString& text);
    // Whether no handler is connected yet, shortly after the start: a text that comes is not taken yet.
    bool AwaitsHandlers();
    // A taken text whose event could not be posted: it is no longer pending.
    void ForgetArrivedText(const ZTString& text);

private:
    using Signal = boost::signals2::signal<void(const ZTString&)>;
    // Under the registry lock: keeps the entries whose window a live process still has, then appends the
    // own one.
    void Register();
    // Takes the registry within limit and registers; false when it could not be taken (then *held is set) or
    // written.
    bool TryRegister(const ZTTimeSecond& limit, bool* held = nullptr);
    // One round of the retry thread's registration: a lock not made yet is made first; past the registration
    // limit a lock file nobody holds is made afresh, once it could be.
    void RegisterLate();
    // Makes the lock (afresh: removing its file and the list first when nobody holds it); false, with the old
    // lock kept, when it cannot be made.
    bool MakeLock(bool afresh);
    std::shared_ptr<ZTInterProcessLock> Lock();
    // The file's bytes (at most the read cap); false when it cannot be read.
    bool ReadFile(std::string& bytes) const;
    // Keeps text for the member (once: a name repeated carries nothing new) and wakes the retries.
    void Keep(const ZTString& member, const ZTString& text);
    // Whether the member has texts waiting: a new one then waits behind them.
    bool KeepsFor(const ZTString& member);
    // Keeps text for the retry thread to send to everyone listed once the list can be read; when `always`
    // is false, only behind texts already waiting so (false when none wait).
    bool KeepUnsent(const ZTString& text, bool always);
    // Under m_keptLock held by `hold`: hands the unsent texts to every listed member. The last chance, at the
    // end, reads a list it cannot lock as well.
    void HandOutUnsent(std::unique_lock<std::mutex>& hold, bool lastChance = false);
    // At the end, with the list held by another: each text left as a notice beside the list, naming the
    // members it was left for as markers (and this program), for whoever holds the list next.
    void LeaveNotices(const std::deque<ZTString>& texts, const std::vector<ZTString>& marked) noexcept;
    // Under the registry lock, with the list as it now stands: each notice is left as the marker of every
    // listed member it does not name (a start the held list lacked), then deleted.
    void HandOnNotices(const std::string& listBytes) noexcept;
    // At the end, what members have not taken yet is left as their markers, which their replay reads; a
    // text without a marker cannot outlive this program.
    void LeaveKeptAsMarkers() noexcept;
    // Gives each member its kept texts in order, until one is not taken; runs on its own thread.
    void RetryKept();

    // Made by the start, else by the retry thread, and replaced once by it when its file was found held by
    // nobody: taken under m_lockSwap.
    std::mutex m_lockSwap;
    std::shared_ptr<ZTInterProcessLock> m_lock;
    // No shared folder at the start: nothing to be listed in, and nobody to send to, for good.
    bool m_unshared = false;
    ZTString m_ownName;
    std::atomic<bool> m_registered{false};
    bool m_lockRemade = false;
    // A lock that could not be made is said once on stderr; each round tries again.
    bool m_lockFailureTold = false;
    std::chrono::steady_clock::time_point m_started;
    // The start on the stand-in's clock, for the registration limit; only the retry thread moves it after.
    uint64_t m_startedTicks;
    std::atomic_flag m_handlersLock = ATOMIC_FLAG_INIT;
    std::string m_ownEntry;
    std::unordered_map<ZTString, std::shared_ptr<Signal>, ZTStringHash, ZTStringEqual> m_handlers;
    // Names with an event posted and not yet dispatched: one each, however often they come.
    std::unordered_set<ZTString, ZTStringHash, ZTStringEqual> m_pending;
    ZTString m_fileName;
    // Texts members did not take, by member, in the order sent; the thread that gives them again starts
    // with the first one kept.
    std::mutex m_keptLock;
    std::unordered_map<ZTString, std::deque<ZTString>, ZTStringHash, ZTStringEqual> m_kept;
    // Texts sent while the list could not be locked, in order: the retry thread sends them once it can.
    std::deque<ZTString> m_unsent;
    std::condition_variable m_keptChanged;
    bool m_ending = false;
    std::thread m_retries;
};

struct SRegistryEntry {
    size_t offset;
    size_t length;  // with the zero byte
};

// Entries end at each zero byte; bytes after the last one are no entry.
void SplitRegistryEntries(std::vector<SRegistryEntry>& out, const uint8_t* bytes, size_t count);
// Index of the first entry equal to entry (zero byte included), else list.size().
size_t FindRegistryEntry(const std::vector<SRegistryEntry>& list, const uint8_t* bytes, const std::string& entry);

void CreateProcessWindowRegistry(const ZTString& ownClassName) noexcept;
void DestroyProcessWindowRegistry() noexcept;
void SendToFamilyWindows(const ZTString& text);
bool IsAnyFamilyWindowAlive();
// Tests: how long a send waits for the list and for each member (10 s unless set).
void SetFamilySendLimitForTesting(const ZTTimeSecond& limit);
// True while an application holds its single-instance mutex, named by its product GUID text exactly as
// written (letter case included). The bundle identifier names it on the other desktop platform only.
bool IsApplicationRunning(const ZTString& productGuid, const ZTString& bundleIdentifier);
void ConnectFamilyMessage(boost::signals2::connection& out, const FamilyMessageHandler& handler, const ZTString& text);

// The name this program registered its main window under; false before the endpoint is made.
bool GetOwnFamilyName(ZTString& out);
// ZTException 1 without an endpoint.
bool SendCopyData(const ZTString& className, const ZTString& text, const ZTTimeSecond& timeout);
// SendCopyData told apart: answered, no such window, or not answered.
Legacy::CopyDataDelivery DeliverCopyData(const ZTString& className, const ZTString& text, const ZTTimeSecond& timeout);
void SetCopyDataHandler(bool (*handler)(const ZTString& text));
void CreateCopyDataEndpoint(const ZTString& ownClassName, const ZTString& userPart);
void DestroyCopyDataEndpoint() noexcept;

// False when the name could not be taken (the queue refused its event): its sender keeps it.
bool OnCopyDataText(const ZTString& text);
uint32_t OnFamilyMessageEvent(ZTEvent& event);

} // namespace Zantor
