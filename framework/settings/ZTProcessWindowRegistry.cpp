#include "framework/settings/ZTProcessWindowRegistry.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/platform/CopyDataWin.h"
#include "framework/platform/MonitorsWin.h"
#include "framework/platform/ProcessLaunchWin.h"
#include "framework/settings/ZTInterProcessLock.h"
#include "framework/settings/ZTNotificationMarkers.h"
#include "framework/ui/ZTEventPosting.h"
#include "win32compat/kernel/LockFiles.h"
#include "win32compat/user/RemoteWindows.h"
#include "win32compat/Windows.h"

namespace Zantor {

namespace {

// One value each for the whole family.
constexpr const char* kRegistryFileGuid = "D41C8A26-3F7B-4E95-B0A2-6E18C5F7D903";
constexpr const char* kRegistryLockKey = "9A6F2E14-C83B-47D1-95E0-3B7A4C1D68F2";
// Other processes write the file: no more of it is read.
constexpr size_t kMaxRegistryBytes = 1 << 20;
// How long a start waits for the registry on its own thread, and each later try on the retry thread.
const ZTTimeSecond kRegisterFirstLimit(2.0);
const ZTTimeSecond kRegisterRetryLimit(1.0);
constexpr std::chrono::milliseconds kRegisterPause(50);
// How long the registry may stay held before a lock file nobody holds is made afresh, on the stand-in's clock
// (which tests drive).
constexpr uint64_t kRegisterLimitMs = 60000;
// How long a check of who is alive waits for the list: a list it cannot lock answers "anyone", which keeps
// everything, so the caller's thread need not wait out a stalled writer.
const ZTTimeSecond kAliveLimit(2.0);
// How long a send waits for the list and for each member; tests of members that do not answer give less.
std::atomic<int64_t> g_sendLimitMs{10000};
ZTTimeSecond SendLimit() { return ZTTimeSecond(double(g_sendLimitMs.load()) / 1000.0); }
// How long a start looks for one listed member's window while it holds the registry.
constexpr uint32_t kRegisterLookLimitMs = 1000;
// How long after its start a program that has connected no handler yet is waited for: one that never
// connects any is not sent its texts for ever.
constexpr std::chrono::seconds kConnectGrace(30);
// How often texts a member did not take are offered again.
constexpr std::chrono::seconds kRetryInterval(1);

ZTIdentifier FamilyMessageKind;
ZTIdentifier FamilyMessageTextKey;

struct ZTCopyDataEndpoint {
    ZTString ownClassName;
    ZTString userPart;
};

std::optional<ZTCopyDataEndpoint> g_endpoint;
std::unique_ptr<ZTProcessWindowRegistry> g_registry;

std::string Utf8Entry(const ZTString& name) {
    ZTData bytes;
    StringToUTF8(bytes, name);
    std::string entry(reinterpret_cast<const char*>(bytes.GetBytes()), size_t(bytes.GetSize()));
    entry.push_back('\0');
    return entry;
}

ZTString EntryName(const std::string& bytes, const SRegistryEntry& entry) {
    ZTString name;
    UTF8ToString(name, bytes.data() + entry.offset, int32_t(entry.length - 1));
    return name;
}

ZTString RegistryPath(const ZTString& fileName) {
    ZTString path = GetInterProcessFolder();
    if (path.GetLength() == 0) throw ZTException(1, __FILE__, __LINE__, "no shared folder");
    AppendPath(path, fileName);
    return path;
}

// The other entries in file order: all but the first equal to the own one.
std::vector<SRegistryEntry> OtherEntries(const std::string& bytes, const std::string& own) {
    std::vector<SRegistryEntry> list;
    SplitRegistryEntries(list, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    const size_t at = FindRegistryEntry(list, reinterpret_cast<const uint8_t*>(bytes.data()), own);
    if (at < list.size()) list.erase(list.begin() + std::ptrdiff_t(at));
    return list;
}

// The notices a sender that ended while the list was held leaves beside it start so.
ZTString NoticeStem(const ZTString& fileName) {
    ZTString stem(fileName);
    stem.Append(ZTString("-unsent-"));
    return stem;
}

ZTProcessWindowRegistry& Registry() {
    if (!g_registry) throw ZTException(1, __FILE__, __LINE__, "no window registry");
    return *g_registry;
}

} // namespace

void SplitRegistryEntries(std::vector<SRegistryEntry>& out, const uint8_t* bytes, size_t count) {
    out.clear();
    size_t start = 0;
    for (size_t i = 0; i < count; ++i) {
        if (bytes[i] != 0) continue;
        out.push_back({start, i + 1 - start});
        start = i + 1;
    }
}

size_t FindRegistryEntry(const std::vector<SRegistryEntry>& list, const uint8_t* bytes, const std::string& entry) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].length == entry.size() && std::memcmp(bytes + list[i].offset, entry.data(), entry.size()) == 0)
            return i;
    return list.size();
}

ZTProcessWindowRegistry::ZTProcessWindowRegistry(const ZTString& ownClassName, const ZTString& userPart)
    : m_ownName(ownClassName), m_started(std::chrono::steady_clock::now()), m_startedTicks(GetTickCount64()) {
    m_fileName = ZTString(kRegistryFileGuid);
    m_fileName.Append(u"-", 1);
    m_fileName.Append(userPart);
    m_ownEntry = Utf8Entry(ownClassName);
    // Texts are answered from the start, listed or not yet: until the handlers are connected a text is not
    // taken, so that its sender keeps it; the first connection narrows the limit to the names connected.
    SetCopyDataHandler(OnCopyDataText);
    Legacy::SetCopyDataTextLimit(w32c::kMaxCopyData);
    // No shared folder: no registry to be listed in, nobody to send to.
    m_unshared = GetInterProcessFolder().GetLength() == 0;
    if (m_unshared) return;
    // A lock file refused (or its folder gone meanwhile) is made again by the retry thread.
    if (MakeLock(false) && TryRegister(kRegisterFirstLimit)) return;
    std::lock_guard<std::mutex> hold(m_keptLock);
    m_retries = std::thread([this] { RetryKept(); });
}

std::shared_ptr<ZTInterProcessLock> ZTProcessWindowRegistry::Lock() {
    std::lock_guard<std::mutex> hold(m_lockSwap);
    return m_lock;
}

bool ZTProcessWindowRegistry::TryRegister(const ZTTimeSecond& limit, bool* held) {
    const std::shared_ptr<ZTInterProcessLock> lock = Lock();
    if (!lock) return false;
    if (!lock->TimedLock(false, limit)) {
        if (held) *held = true;
        return false;
    }
    try {
        Register();
    } catch (const std::exception&) {
        // Not written (a full disk, no shared folder, no memory): the retry thread tries again.
        lock->Unlock(false);
        return false;
    }
    lock->Unlock(false);
    m_registered = true;
    return true;
}

bool ZTProcessWindowRegistry::MakeLock(bool afresh) {
    std::string failure;
    {
        std::lock_guard<std::mutex> hold(m_lockSwap);
        std::shared_ptr<ZTInterProcessLock> old = std::move(m_lock);
        try {
            // A live holder keeps its lock file; only a file nobody holds is made afresh, with the list.
            if (afresh && RemoveInterProcessLockObject(ZTString(kRegistryLockKey))) RemoveInterProcessFile(m_fileName);
            m_lock = std::make_shared<ZTInterProcessLock>(ZTString(kRegistryLockKey));
            return true;
        } catch (const ZTException& e) {
            // The shared folder went, or the file was refused: an old lock stays (it opens its file afresh at each
            // take), and the next round tries again.
            m_lock = std::move(old);
            if (m_lockFailureTold) return false;
            m_lockFailureTold = true;
            failure = e.what();
        }
    }
    // Said with the swap let go: a stderr nobody reads holds up only this thread, never a look-up of the lock.
    std::fprintf(stderr, "window registry: its lock could not be made, tried again: %s\n", failure.c_str());
    return false;
}

void ZTProcessWindowRegistry::RegisterLate() {
    if (!Lock() && !MakeLock(false)) return;
    // Only a list held past the limit makes the lock afresh: one that failed to be written is as its writers
    // left it, and removing it would unlist every member listed before.
    bool held = false;
    if (TryRegister(kRegisterRetryLimit, &held) || m_lockRemade || !held) return;
    const uint64_t now = GetTickCount64();
    // A clock set back since the start (the test clock turned on behind the system's) counts from where it stands.
    if (now < m_startedTicks) m_startedTicks = now;
    if (now - m_startedTicks < kRegisterLimitMs) return;
    m_lockRemade = MakeLock(true);
}

ZTProcessWindowRegistry::~ZTProcessWindowRegistry() {
    {
        std::lock_guard<std::mutex> hold(m_keptLock);
        m_ending = true;
    }
    m_keptChanged.notify_all();
    if (m_retries.joinable()) m_retries.join();
    {
        // Texts the list could not be read for yet: one more try names their members, for their markers.
        std::unique_lock<std::mutex> hold(m_keptLock);
        HandOutUnsent(hold, true);
    }
    LeaveKeptAsMarkers();
    try {
        SetCopyDataHandler(nullptr);
        Legacy::SetCopyDataTextLimit(w32c::kMaxCopyData);
    } catch (const ZTException&) {
        // The endpoint went first: there is no handler left to take back.
    }
    const std::shared_ptr<ZTInterProcessLock> lock = Lock();
    if (!lock || !m_registered) return;
    try {
        if (!lock->TimedLock(false, SendLimit())) return;
        std::string bytes;
        if (ReadFile(bytes)) {
            std::vector<SRegistryEntry> list;
            SplitRegistryEntries(list, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            const size_t at = FindRegistryEntry(list, reinterpret_cast<const uint8_t*>(bytes.data()), m_ownEntry);
            if (at < list.size()) {
                bytes.erase(list[at].offset, list[at].length);
                w32c::WritePlainFile(RegistryPath(m_fileName).GetView(), bytes);
            }
        }
        lock->Unlock(false);
    } catch (const std::exception&) {
        // No shared folder left to write in: the next start drops the entry, its window being gone.
        lock->Unlock(false);
    }
}

bool ZTProcessWindowRegistry::ReadFile(std::string& bytes) const {
    return w32c::ReadPlainFile(RegistryPath(m_fileName).GetView(), bytes, kMaxRegistryBytes);
}

void ZTProcessWindowRegistry::Register() {
    std::string old;
    ReadFile(old);
    std::vector<SRegistryEntry> list;
    SplitRegistryEntries(list, reinterpret_cast<const uint8_t*>(old.data()), old.size());
    std::string fresh;
    fresh.reserve(old.size() + m_ownEntry.size());
    for (const SRegistryEntry& entry : list) {
        try {
            const ZTString name = EntryName(old, entry);
            if (ZTString::IsEqual(name, m_ownName)) continue;
            // Each process's listener tells its windows, whatever its UI thread is doing: a program that is
            // busy, or waits for this lock, stays listed. One whose process lives but does not answer (stopped,
            // or starved) stays too: an entry goes only when no live process holds the window.
            // Each look is short: the lock is held meanwhile, and a look not answered in time keeps the entry.
            const w32c::ScopedRemoteDeadline look(kRegisterLookLimitMs);
            SetLastError(ERROR_SUCCESS);
            if (FindWindowW(name.GetBuffer(), nullptr) || GetLastError() == ERROR_TIMEOUT)
                fresh.append(old, entry.offset, entry.length);
        } catch (const std::exception&) {
            // A name that cannot be decoded names no window: left out.
        }
    }
    if (fresh.empty()) RemoveRegisteredLockObjects();
    fresh += m_ownEntry;
    if (!w32c::WritePlainFile(RegistryPath(m_fileName).GetView(), fresh))
        throw ZTException(1, __FILE__, __LINE__, "registry file not written");
    HandOnNotices(fresh);
}

void ZTProcessWindowRegistry::SendToAll(const ZTString& text) {
    if (m_unshared) return;
    const std::shared_ptr<ZTInterProcessLock> lock = Lock();
    // A text behind others that could not be sent yet goes after them, in order; without a lock yet the retry
    // thread sends it once it has one.
    if (KeepUnsent(text, !lock)) return;
    try {
        std::string bytes;
        // A writer halted inside its write holds the list: the retry thread sends the text once it can.
        if (!lock->TimedLock(false, SendLimit())) {
            KeepUnsent(text, true);
            return;
        }
        const bool read = m_fileName.GetLength() != 0 && ReadFile(bytes);
        lock->Unlock(false);
        if (!read) return;
        for (const SRegistryEntry& entry : OtherEntries(bytes, m_ownEntry)) {
            try {
                const ZTString name = EntryName(bytes, entry);
                if (KeepsFor(name) || DeliverCopyData(name, text, SendLimit()) == Legacy::CopyDataDelivery::kUnanswered)
                    Keep(name, text);
            } catch (const std::exception&) {
                // A name that cannot be decoded names no member; without an endpoint nothing is sent.
            }
        }
    } catch (const std::exception&) {
        // Without the shared folder nobody can be found to send to.
    }
}

void ZTProcessWindowRegistry::LeaveKeptAsMarkers() noexcept {
    std::lock_guard<std::mutex> hold(m_keptLock);
    for (const auto& [member, texts] : m_kept)
        for (const ZTString& text : texts) {
            try {
                LeaveMemberNotificationMarker(text, member);
            } catch (const std::exception&) {
                // No temporary folder to leave it in: this text is lost to the member, the others are tried.
            }
        }
    m_kept.clear();
}

bool ZTProcessWindowRegistry::KeepUnsent(const ZTString& text, bool always) {
    {
        std::lock_guard<std::mutex> hold(m_keptLock);
        if (m_ending) return true;
        if (!always && m_unsent.empty()) return false;
        if (std::none_of(m_unsent.begin(), m_unsent.end(), [&](const ZTString& t) { return ZTString::IsEqual(t, text); }))
            m_unsent.push_back(text);
        if (!m_retries.joinable()) m_retries = std::thread([this] { RetryKept(); });
    }
    m_keptChanged.notify_all();
    return true;
}

void ZTProcessWindowRegistry::HandOutUnsent(std::unique_lock<std::mutex>& hold, bool lastChance) {
    if (m_unsent.empty()) return;
    // At the end nothing adds to them meanwhile.
    const std::deque<ZTString> unsent = lastChance ? m_unsent : std::deque<ZTString>();
    hold.unlock();
    std::string bytes;
    bool taken = false, read = false;
    std::shared_ptr<ZTInterProcessLock> lock;
    try {
        lock = Lock();
        taken = lock && lock->TimedLock(false, kRegisterRetryLimit);
        // Each writer replaces the list whole, so that it reads whole without the lock too: at the end, a list
        // a halted writer holds still names everyone listed before that write, for their markers.
        if (taken || lastChance) {
            try {
                read = ReadFile(bytes);
                if (!read) bytes.clear();
            } catch (const std::exception&) {
                bytes.clear();  // no shared folder: nobody listed
            }
            if (taken) {
                HandOnNotices(bytes);
                lock->Unlock(false);
            }
        }
    } catch (const std::exception&) {
        // The lock could not be asked: the next round tries again.
    }
    std::vector<ZTString> names;
    for (const SRegistryEntry& entry : OtherEntries(bytes, m_ownEntry)) {
        try {
            names.push_back(EntryName(bytes, entry));
        } catch (const std::exception&) {
            // A name that cannot be decoded names no member.
        }
    }
    if (lastChance && !taken) {
        // The holder may be a start the list lacks yet: the next holder of the list leaves the texts for
        // everyone then listed whom this read did not name; this program does, when the holder is done.
        LeaveNotices(unsent, names);
        try {
            if (lock && lock->TimedLock(false, kRegisterRetryLimit)) {
                std::string now;
                try {
                    if (!ReadFile(now)) now.clear();
                } catch (const std::exception&) {
                    now.clear();
                }
                HandOnNotices(now);
                lock->Unlock(false);
            }
        } catch (const std::exception&) {
            // Not asked: the notices wait for the next holder.
        }
    }
    hold.lock();
    if (!taken && !read) return;
    for (const ZTString& text : m_unsent)
        for (const ZTString& name : names) {
            auto& texts = m_kept[name];
            if (std::none_of(texts.begin(), texts.end(), [&](const ZTString& t) { return ZTString::IsEqual(t, text); }))
                texts.push_back(text);
        }
    m_unsent.clear();
}

void ZTProcessWindowRegistry::LeaveNotices(const std::deque<ZTString>& texts,
                                           const std::vector<ZTString>& marked) noexcept {
    static std::atomic<uint32_t> count{0};
    for (const ZTString& text : texts) {
        try {
            std::string bytes = Utf8Entry(text);
            for (const ZTString& name : marked) bytes += Utf8Entry(name);
            bytes += m_ownEntry;
            char unique[64];
            std::snprintf(unique, sizeof unique, "%lx-%llx-%x", static_cast<unsigned long>(GetCurrentProcessId()),
                          static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()),
                          count++);
            ZTString name = NoticeStem(m_fileName);
            name.Append(ZTString(unique));
            w32c::WritePlainFile(RegistryPath(name).GetView(), bytes);
        } catch (const std::exception&) {
            // No shared folder, or no memory: this text reaches only the members it was left for.
        }
    }
}

void ZTProcessWindowRegistry::HandOnNotices(const std::string& listBytes) noexcept {
    try {
        const ZTString folder = GetInterProcessFolder();
        if (folder.GetLength() == 0) return;
        const ZTString stem = NoticeStem(m_fileName);
        std::vector<SRegistryEntry> listed;
        SplitRegistryEntries(listed, reinterpret_cast<const uint8_t*>(listBytes.data()), listBytes.size());
        ZTFilePathEnumerator entries(folder);
        ZTString path, leaf;
        while (entries.Next(path)) {
            GetFileName(leaf, path);
            if (entries.IsEntryFolder() || leaf.GetLength() <= stem.GetLength() ||
                leaf.GetView().substr(0, size_t(stem.GetLength())) != stem.GetView())
                continue;
            std::string notice;
            if (w32c::ReadPlainFile(path.GetView(), notice, kMaxRegistryBytes)) {
                std::vector<SRegistryEntry> parts;
                SplitRegistryEntries(parts, reinterpret_cast<const uint8_t*>(notice.data()), notice.size());
                const auto* named = reinterpret_cast<const uint8_t*>(notice.data());
                if (!parts.empty()) {
                    try {
                        const ZTString text = EntryName(notice, parts.front());
                        for (const SRegistryEntry& entry : listed) {
                            const std::string one = listBytes.substr(entry.offset, entry.length);
                            if (FindRegistryEntry(parts, named, one) < parts.size()) continue;
                            try {
                                LeaveMemberNotificationMarker(text, EntryName(listBytes, entry));
                            } catch (const std::exception&) {
                                // A name that cannot be decoded, or no temporary folder: the others are tried.
                            }
                        }
                    } catch (const std::exception&) {
                        // A text that cannot be decoded is no notice.
                    }
                }
            }
            w32c::RemovePlainFile(path.GetView());
        }
    } catch (const std::exception&) {
        // No folder to look in: nothing was left there.
    }
}

bool ZTProcessWindowRegistry::KeepsFor(const ZTString& member) {
    std::lock_guard<std::mutex> hold(m_keptLock);
    const auto it = m_kept.find(member);
    return it != m_kept.end() && !it->second.empty();
}

void ZTProcessWindowRegistry::Keep(const ZTString& member, const ZTString& text) {
    {
        std::lock_guard<std::mutex> hold(m_keptLock);
        if (m_ending) return;
        auto& texts = m_kept[member];
        if (std::none_of(texts.begin(), texts.end(), [&](const ZTString& t) { return ZTString::IsEqual(t, text); }))
            texts.push_back(text);
        if (!m_retries.joinable()) m_retries = std::thread([this] { RetryKept(); });
    }
    m_keptChanged.notify_all();
}

void ZTProcessWindowRegistry::RetryKept() {
    std::unique_lock<std::mutex> hold(m_keptLock);
    std::chrono::steady_clock::time_point lastRound{};
    while (!m_ending) {
        if (!m_registered) {
            // Tried again soon: each try waits for the lock, and the gap between tries is all a reader of the
            // list could see without this program; the pause only keeps a failing write from spinning.
            hold.unlock();
            RegisterLate();
            hold.lock();
        }
        if (m_registered) {
            m_keptChanged.wait_for(hold, kRetryInterval);
        } else if (std::chrono::steady_clock::now() - lastRound < kRetryInterval) {
            m_keptChanged.wait_for(hold, kRegisterPause);
            continue;
        }
        // Unlisted or not, what members did not take is offered again at the retry pace.
        lastRound = std::chrono::steady_clock::now();
        if (m_ending) break;
        HandOutUnsent(hold);
        std::vector<ZTString> members;
        for (const auto& [member, texts] : m_kept)
            if (!texts.empty()) members.push_back(member);
        for (const ZTString& member : members) {
            while (!m_ending && !m_kept[member].empty()) {
                const ZTString text = m_kept[member].front();
                hold.unlock();
                Legacy::CopyDataDelivery delivery = Legacy::CopyDataDelivery::kUnanswered;
                try {
                    delivery = DeliverCopyData(member, text, SendLimit());
                } catch (const ZTException&) {
                    // The endpoint went: the registry is ending.
                }
                hold.lock();
                auto& texts = m_kept[member];
                if (delivery == Legacy::CopyDataDelivery::kNoWindow) texts.clear();
                // A text the member refused is done with, as one it took: it holds back none after it.
                if (delivery == Legacy::CopyDataDelivery::kUnanswered || delivery == Legacy::CopyDataDelivery::kNoWindow)
                    break;
                if (!texts.empty() && ZTString::IsEqual(texts.front(), text)) texts.pop_front();
            }
            if (m_kept[member].empty()) m_kept.erase(member);
        }
    }
}

bool ZTProcessWindowRegistry::IsAnyAlive() {
    if (m_unshared) return false;
    const std::shared_ptr<ZTInterProcessLock> lock = Lock();
    // No lock made yet (its file refused, or the shared folder gone): no program can list itself meanwhile, so
    // any may run unlisted whether a list is there or not.
    if (!lock) return true;
    std::string bytes;
    const bool taken = lock->TimedLock(false, kAliveLimit);
    // A list its writer holds past the limit may lack a program that started meanwhile and runs unlisted.
    if (!taken) return true;
    bool read = false;
    try {
        read = ReadFile(bytes);
    } catch (const ZTException&) {
        // No shared folder: no list, and nobody listed.
    }
    lock->Unlock(false);
    // A list that is there but could not be read may name anyone.
    try {
        if (!read && PathExists(RegistryPath(m_fileName))) return true;
    } catch (const ZTException&) {
    }
    for (const SRegistryEntry& entry : OtherEntries(bytes, m_ownEntry)) {
        ZTString name;
        try {
            name = EntryName(bytes, entry);
        } catch (const std::exception&) {
            continue;  // a name that cannot be decoded names no member
        }
        try {
            if (DeliverCopyData(name, ZTString(), SendLimit()) != Legacy::CopyDataDelivery::kNoWindow) return true;
        } catch (const ZTException&) {
            return true;  // not asked: not known gone
        }
    }
    return false;
}

boost::signals2::connection ZTProcessWindowRegistry::ConnectMessage(boost::signals2::connection& out,
                                                                    const FamilyMessageHandler& handler,
                                                                    const ZTString& text) {
    while (m_handlersLock.test_and_set(std::memory_order_acquire)) {
    }
    try {
        auto& signal = m_handlers[text];
        if (!signal) signal = std::make_shared<Signal>();
        out = signal->connect(handler);
        size_t longest = 0;
        for (const auto& [name, connected] : m_handlers) longest = std::max(longest, Utf8Entry(name).size() - 1);
        Legacy::SetCopyDataTextLimit(uint32_t(longest));
    } catch (...) {
        m_handlersLock.clear(std::memory_order_release);
        throw;
    }
    m_handlersLock.clear(std::memory_order_release);
    return out;
}

uint32_t ZTProcessWindowRegistry::DispatchMessageEvent(ZTEvent& event) {
    if (event.GetKind() != FamilyMessageKind.Get()) return 0;
    ZTString text;
    event.GetParameters().GetStringValue(FamilyMessageTextKey, text);
    std::shared_ptr<Signal> signal;
    while (m_handlersLock.test_and_set(std::memory_order_acquire)) {
    }
    auto it = m_handlers.find(text);
    if (it != m_handlers.end()) signal = it->second;
    m_pending.erase(text);
    m_handlersLock.clear(std::memory_order_release);
    if (signal) (*signal)(text);
    return 1;
}

bool ZTProcessWindowRegistry::TakeArrivedText(const ZTString& text) {
    while (m_handlersLock.test_and_set(std::memory_order_acquire)) {
    }
    bool take = false;
    try {
        take = m_handlers.count(text) && m_pending.insert(text).second;
    } catch (...) {
        m_handlersLock.clear(std::memory_order_release);
        throw;
    }
    m_handlersLock.clear(std::memory_order_release);
    return take;
}

bool ZTProcessWindowRegistry::AwaitsHandlers() {
    while (m_handlersLock.test_and_set(std::memory_order_acquire)) {
    }
    const bool none = m_handlers.empty();
    m_handlersLock.clear(std::memory_order_release);
    return none && std::chrono::steady_clock::now() - m_started < kConnectGrace;
}

void ZTProcessWindowRegistry::ForgetArrivedText(const ZTString& text) {
    while (m_handlersLock.test_and_set(std::memory_order_acquire)) {
    }
    m_pending.erase(text);
    m_handlersLock.clear(std::memory_order_release);
}

void CreateProcessWindowRegistry(const ZTString& ownClassName) noexcept {
    try {
        if (g_registry) return;
        ZTString user;
        Legacy::GetUserNameHex(user);
        CreateCopyDataEndpoint(ownClassName, user);
        g_registry = std::make_unique<ZTProcessWindowRegistry>(ownClassName, user);
    } catch (const std::exception& e) {
        // The program runs on unlisted, and sends to nobody: said, since nothing else tells it.
        std::fprintf(stderr, "window registry: not made: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "window registry: not made\n");
    }
}

void DestroyProcessWindowRegistry() noexcept {
    g_registry.reset();
    DestroyCopyDataEndpoint();
}

void SendToFamilyWindows(const ZTString& text) { Registry().SendToAll(text); }

bool IsAnyFamilyWindowAlive() { return Registry().IsAnyAlive(); }

void SetFamilySendLimitForTesting(const ZTTimeSecond& limit) { g_sendLimitMs.store(limit.GetMilliseconds()); }

bool IsApplicationRunning(const ZTString& productGuid, const ZTString& /*bundleIdentifier*/) {
    return productGuid.GetLength() != 0 && IsMutexPresent(productGuid);
}

void ConnectFamilyMessage(boost::signals2::connection& out, const FamilyMessageHandler& handler, const ZTString& text) {
    Registry().ConnectMessage(out, handler, text);
}

bool SendCopyData(const ZTString& className, const ZTString& text, const ZTTimeSecond& timeout) {
    return DeliverCopyData(className, text, timeout) == Legacy::CopyDataDelivery::kAnswered;
}

Legacy::CopyDataDelivery DeliverCopyData(const ZTString& className, const ZTString& text, const ZTTimeSecond& timeout) {
    if (!g_endpoint) throw ZTException(1, __FILE__, __LINE__, "no copy-data endpoint");
    return Legacy::DeliverCopyDataToWindowClass(className, text, timeout);
}

void SetCopyDataHandler(bool (*handler)(const ZTString& text)) {
    if (!g_endpoint) throw ZTException(1, __FILE__, __LINE__, "no copy-data endpoint");
    Legacy::SetCopyDataHandler(handler);
}

bool GetOwnFamilyName(ZTString& out) {
    if (!g_endpoint) return false;
    out = g_endpoint->ownClassName;
    return true;
}

void CreateCopyDataEndpoint(const ZTString& ownClassName, const ZTString& userPart) {
    if (!g_endpoint) g_endpoint = ZTCopyDataEndpoint{ownClassName, userPart};
}

void DestroyCopyDataEndpoint() noexcept { g_endpoint.reset(); }

bool OnCopyDataText(const ZTString& text) {
    if (text.GetLength() == 0) return true;
    // The registry not yet made, or its handlers not yet connected: the sender keeps the text.
    if (!g_registry || g_registry->AwaitsHandlers()) return false;
    // A name already waiting in the queue is heard once for both arrivals.
    if (!g_registry->TakeArrivedText(text)) return true;
    try {
        ZTEvent event(FamilyMessageKind.Get());
        event.GetParameters().SetStringValue(FamilyMessageTextKey, text);
        if (PostEventToHandler(event, OnFamilyMessageEvent)) return true;
    } catch (...) {
        // No event could be made (no pool, no memory): not taken either.
    }
    // A name stays pending only while its event waits in the queue: one the queue refused is not taken, and
    // its sender keeps it for the next round.
    g_registry->ForgetArrivedText(text);
    return false;
}

uint32_t OnFamilyMessageEvent(ZTEvent& event) { return g_registry ? g_registry->DispatchMessageEvent(event) : 0; }

} // namespace Zantor
