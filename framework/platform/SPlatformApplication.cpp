#include "framework/platform/ClipboardServicesWin.h"
#include "win32compat/ole/ComModule.h"
#include "framework/platform/SPlatformApplication.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>

#include "framework/foundation/ZTFilePath.h"
#include "framework/platform/ArgumentHandOverWin.h"
#include "framework/platform/MessageLoopWin.h"
#include "framework/platform/SPlatformNotification.h"
#include "framework/platform/WindowTableWin.h"
#include "win32compat/kernel/Clock.h"
#include "win32compat/kernel/Memory.h"
#include "win32compat/kernel/NamedObjects.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/kernel/Process.h"
#include "win32compat/kernel/RunFolder.h"
#include "win32compat/kernel/Time.h"
#include "win32compat/user/RemoteWindows.h"
#include "win32compat/Windows.h"

namespace Zantor::Legacy {

const char16_t kRestartMarker[] = u"8RE3836Z-I062-409D-A99V-8I6R8295U2ZU";
const char16_t kRestartModeNoActivation[] = u"3062ZO6Z-UD88-4749-U91D-8IZA6VADE78D";
const char16_t kRestartModeSilent[] = u"41Z292O1-040V-4UR1-84EZ-3ERU17V597E0";
const char16_t kHandOverFolderName[] = u"{9c47e0b5-3a18-4d62-b7f9-05e2c8a6d413}";

namespace {

std::atomic<SPlatformApplication*> g_application{nullptr};
std::atomic<bool> g_destroyed{false};

std::mutex g_argumentsLock;
bool g_argumentsOverridden = false;
std::vector<ZTString> g_arguments;

ZTString LongFormOr(const ZTString& path) {
    ZTString longForm(path);
    GetLongPathForm(longForm, path);
    return longForm;
}

bool IsHexUnit(char16_t u) noexcept {
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

std::atomic<bool> g_waitCancelled{false};
std::atomic<bool> g_handedOver{false};

// How long one look for the running instance's window waits for a process that does not answer.
constexpr uint32_t kWindowLookLimitMs = 1000;

// The running instance's main window is brought to the front and given this start's arguments; false
// when there is no window to give them to, or it did not take them all (plan holds the rest). unanswered:
// a live process that may hold the window did not answer the look for it (it is stopped, or starved).
bool HandToRunningInstance(const ZTString& idText, const std::vector<ZTString>& arguments, SHandOverPlan& plan,
                           bool& unanswered) {
    HWND window = nullptr;
    {
        const w32c::ScopedRemoteDeadline look(kWindowLookLimitMs);
        SetLastError(ERROR_SUCCESS);
        window = FindWindowW(idText.GetBuffer(), nullptr);
        unanswered = !window && GetLastError() == ERROR_TIMEOUT;
    }
    if (!window || !IsWindowVisible(window) || IsRestartWithoutActivation(arguments)) return false;
    // Only SW_RESTORE crosses to another process, so it stands for WM_SYSCOMMAND SC_RESTORE.
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
    return HandOverArguments(window, &plan);
}

// The mutex when this start is the first to make it; held tells a name another instance holds from one
// that cannot be made.
HANDLE TryInstanceMutex(const ZTString& name, bool& held) {
    SetLastError(0);
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name.GetBuffer());
    held = mutex && GetLastError() == ERROR_ALREADY_EXISTS;
    if (mutex && GetLastError() == 0) return mutex;
    if (mutex) CloseHandle(mutex);
    return nullptr;
}

// Sleep in short steps, ended by a cancel.
void CancellableSleep(DWORD ms) {
    constexpr DWORD kStep = 100;
    for (DWORD slept = 0; slept < ms && !g_waitCancelled.load(); slept += kStep) Sleep(std::min(kStep, ms - slept));
}

// Kind 4 keeps a pointer to the notifier's shared list in the object field for the length of the call.
const SHandOverList* ListOf(const SPlatformNotification* n) noexcept {
    if (!n || n->words[0] != 4 || !n->object) return nullptr;
    return static_cast<const std::shared_ptr<SHandOverList>*>(n->object)->get();
}

// The GUID of a text IsGuidText accepted: {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}.
void ParseGuidText(const ZTString& text, GUID& out) {
    const char16_t* u = text.GetBuffer();
    auto hex = [&](int from, int count) {
        uint64_t v = 0;
        for (int i = from; i < from + count; ++i) {
            const char16_t c = u[i];
            v = v * 16 + uint64_t(c <= u'9' ? c - u'0' : (c | 0x20) - u'a' + 10);
        }
        return v;
    };
    out.Data1 = uint32_t(hex(1, 8));
    out.Data2 = uint16_t(hex(10, 4));
    out.Data3 = uint16_t(hex(15, 4));
    out.Data4[0] = uint8_t(hex(20, 2));
    out.Data4[1] = uint8_t(hex(22, 2));
    for (int i = 0; i < 6; ++i) out.Data4[2 + i] = uint8_t(hex(25 + 2 * i, 2));
}

} // namespace

SPlatformApplication* GetPlatformApplication() noexcept {
    return g_application.load(std::memory_order_acquire);
}

void SetPlatformApplication(SPlatformApplication* record) noexcept {
    g_application.store(record, std::memory_order_release);
}

bool IsGuidText(const ZTString& text) noexcept {
    if (text.GetLength() != 38) return false;
    const char16_t* u = text.GetBuffer();
    if (u[0] != u'{' || u[37] != u'}') return false;
    for (int i = 1; i < 37; ++i) {
        const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        if (dash ? u[i] != u'-' : !IsHexUnit(u[i])) return false;
    }
    return true;
}

void GetCommandArguments(std::vector<ZTString>& out) {
    out.clear();
    {
        std::lock_guard<std::mutex> g(g_argumentsLock);
        if (g_argumentsOverridden) {
            out = g_arguments;
            return;
        }
    }
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!argv) return;
    for (int i = 1; i < count; ++i) out.emplace_back(std::u16string_view(argv[i]));
    LocalFree(argv);
}

void SetCommandArgumentsForTesting(const std::vector<ZTString>* arguments) {
    std::lock_guard<std::mutex> g(g_argumentsLock);
    g_argumentsOverridden = arguments != nullptr;
    g_arguments = arguments ? *arguments : std::vector<ZTString>{};
}

int32_t GetRestartMode(const std::vector<ZTString>& arguments) noexcept {
    if (arguments.empty() || !ZTString::IsEqual(arguments[0], ZTString(kRestartMarker))) return 0;
    if (arguments.size() >= 2) {
        if (ZTString::IsEqual(arguments[1], ZTString(kRestartModeNoActivation))) return 2;
        if (ZTString::IsEqual(arguments[1], ZTString(kRestartModeSilent))) return 3;
    }
    return 1;
}

bool IsRestartWithoutActivation(const std::vector<ZTString>& arguments) noexcept {
    return arguments.size() >= 2 && GetRestartMode(arguments) == 2;
}

HANDLE AcquireInstanceMutex(const ZTString& name, bool retry, void (*sleep)(DWORD)) {
    bool held = false;
    HANDLE mutex = TryInstanceMutex(name, held);
    if (mutex || !held || !retry) return mutex;
    for (DWORD delay : {2000u, 4000u, 8000u}) {
        if (g_waitCancelled.load()) break;
        if (sleep)
            sleep(delay);
        else
            CancellableSleep(delay);
        mutex = TryInstanceMutex(name, held);
        if (mutex || !held) return mutex;
    }
    return nullptr;
}

void SetInstanceWaitCancelled(bool cancelled) { g_waitCancelled.store(cancelled); }

bool WasHandedOverToRunningInstance() { return g_handedOver.load(); }

namespace {

// The wait of a start that finds the instance's name held: this start's arguments go to the instance's
// main window as soon as it takes them. 0 when the name is free (free then holds it, or it is let go when
// free is null), 1 when handed over, 2 at the limit or a cancel. A look that a live process did not answer
// may have missed the instance's window: that process may be the instance, stopped, so the wait goes on
// past the limit while such looks last and the name is held.
int WaitToHandOver(const ZTString& idText, const std::vector<ZTString>& arguments, DWORD limitMs,
                   void (*sleep)(DWORD), SHandOverPlan& plan, HANDLE* free) {
    constexpr DWORD kStep = 100;
    bool said = false, saidUnanswered = false;
    // The limit is time, not tries: a look for the window that a process slow to answer holds up counts
    // as long as it took.
    uint64_t started = w32c::clock::MonotonicMs();
    for (DWORD waited = 0;; waited += kStep) {
        bool held = false;
        if (HANDLE name = TryInstanceMutex(idText, held)) {
            if (free)
                *free = name;
            else
                CloseHandle(name);
            return 0;
        }
        if (!held) return 0;
        bool unanswered = false;
        if (HandToRunningInstance(idText, arguments, plan, unanswered)) {
            g_handedOver.store(true);
            return 1;
        }
        if (g_waitCancelled.load()) return 2;
        if (unanswered) {
            if (!saidUnanswered) {
                std::fprintf(stderr, "a running program does not answer: waiting for it to take this start's arguments\n");
                saidUnanswered = true;
            }
            // The limit counts again from the first look that is answered.
            waited = 0;
            started = w32c::clock::MonotonicMs();
        } else if (waited >= limitMs || w32c::clock::MonotonicMs() - started >= limitMs) {
            return 2;
        }
        if (!said) {
            std::fprintf(stderr, "another instance is starting: waiting for its window\n");
            said = true;
        }
        if (sleep)
            sleep(kStep);
        else
            Sleep(kStep);
    }
}

// How long a start with arguments waits for the window of an instance that took the name just before it
// (two starts at once), as long as a start that finds an instance starting waits.
constexpr DWORD kStartingInstanceLimitMs = 14000;

} // namespace

int HandOverToStartedInstance(const ZTString& idText, DWORD limitMs, void (*sleep)(DWORD)) {
    std::vector<ZTString> arguments;
    GetCommandArguments(arguments);
    if (IsRestartWithoutActivation(arguments)) return 0;
    // A window whose process had no place for this start is tried again, with what it did not take.
    SHandOverPlan plan;
    return WaitToHandOver(idText, arguments, limitMs, sleep, plan, nullptr);
}

SPlatformApplication* CreatePlatformApplication(const SPlatformApplicationCallbacks& callbacks, const ZTString& idText,
                                                uint32_t flags, ZTApplication* owner) {
    if (GetPlatformApplication()) return nullptr;
    HANDLE mutex = nullptr;
    if (flags & kSingleInstance) {
        std::vector<ZTString> arguments;
        GetCommandArguments(arguments);
        bool held = false;
        mutex = TryInstanceMutex(idText, held);
        if (!mutex && !held) {
            std::fprintf(stderr, "cannot create the instance mutex in %s (error %u)\n", w32c::RunFolder().c_str(),
                         unsigned(GetLastError()));
            return nullptr;
        }
        // Arguments go to the running instance at once; a start without any waits for an instance that
        // may be ending, and activates it when it stays.
        if (!mutex && arguments.empty()) mutex = AcquireInstanceMutex(idText, true);
        if (!mutex) {
            SHandOverPlan plan;
            bool unanswered = false;
            if (HandToRunningInstance(idText, arguments, plan, unanswered)) {
                g_handedOver.store(true);
                return nullptr;
            }
            // An instance that took the name just before this start shows its window later: the arguments
            // wait for it, and become this start's own when the instance ends meanwhile.
            if (arguments.empty() || IsRestartWithoutActivation(arguments)) return nullptr;
            WaitToHandOver(idText, arguments, kStartingInstanceLimitMs, nullptr, plan, &mutex);
            if (!mutex) return nullptr;
        }
    }
    if (!IsGuidText(idText)) {
        if (mutex) CloseHandle(mutex);
        return nullptr;
    }
    // The id names the type library of the process's COM objects (the drag-and-drop objects).
    GUID typeLibrary{};
    ParseGuidText(idText, typeLibrary);
    ATL::ProcessModule().Init(&typeLibrary);
    SPlatformApplication* record = nullptr;
    try {
        record = new SPlatformApplication;
        record->owner = owner;
        record->callbacks = callbacks;
        // The framework's clipboard hears the platform's notices until the application object takes them.
        if (!record->callbacks.clipboard) record->callbacks.clipboard = &ClipboardNotificationCallback;
        record->applicationId = idText;
        record->instanceMutex = mutex;
        mutex = nullptr;
        record->callbacks.deleteApplication = nullptr;
        g_destroyed.store(false);
        SetPlatformApplication(record);
        const int started = record->callbacks.startFramework ? record->callbacks.startFramework(record) : 1;
        if (started == 0) {
            // The caller deletes the application and runs its exit hook itself when creation fails.
            record->callbacks.exit = nullptr;
            DestroyPlatformApplication(record);
            return nullptr;
        }
    } catch (...) {
        if (record) {
            record->callbacks.exit = nullptr;
            DestroyPlatformApplication(record);
        }
        if (mutex) CloseHandle(mutex);
        return nullptr;
    }
    record->callbacks.deleteApplication = callbacks.deleteApplication;
    return record;
}

int StartPlatformApplication(SPlatformApplication* record) {
    if (!record) return 2;
    if (record->callbacks.start) {
        std::vector<ZTString> arguments;
        GetCommandArguments(arguments);
        SStartArguments start;
        const int32_t restart = GetRestartMode(arguments);
        if (restart) {
            start.restartMode = restart;
        } else {
            for (auto it = arguments.rbegin(); it != arguments.rend(); ++it)
                start.arguments.push_back(std::make_shared<ZTString>(LongFormOr(*it)));
        }
        if (GetKeyState(VK_MENU) < 0) start.modifiers |= 1;
        if (GetKeyState(VK_SHIFT) < 0) start.modifiers |= 2;
        if (GetKeyState(VK_CONTROL) < 0) start.modifiers |= 4;
        record->callbacks.start(record, &start);
    }
    const int stop = 0;
    RunMessageLoop(record, &stop, 0, nullptr, nullptr);
    DestroyPlatformApplicationOnce(record);
    return 1;
}

void DestroyPlatformApplication(SPlatformApplication* record) {
    if (!record) return;
    if (record->callbacks.deleteApplication) {
        try {
            record->callbacks.deleteApplication(record);
        } catch (...) {
        }
    }
    SPlatformApplication* expected = record;
    g_application.compare_exchange_strong(expected, nullptr);
    if (record->instanceMutex) CloseHandle(record->instanceMutex);
    record->instanceMutex = nullptr;
    ATL::ProcessModule().Term();
    void (*exitHook)() = record->callbacks.exit;
    delete record;
    if (exitHook) exitHook();
}

void DestroyPlatformApplicationOnce(SPlatformApplication* record) {
    if (g_destroyed.exchange(true)) return;
    DestroyPlatformApplication(record);
}

bool GetApplicationIdText(const SPlatformApplication* record, ZTString& out) {
    if (!record) return false;
    out = record->applicationId;
    return true;
}

void RequestQuit() {
    if (HWND main = GetMainWindowHandle()) {
        SendMessageW(main, WM_CLOSE, 0, 0);
        return;
    }
    SPlatformApplication* record = GetPlatformApplication();
    SPlatformNotification ask;
    ask.words[0] = 2;
    ask.words[1] = 1;
    if (record && record->callbacks.quit) record->callbacks.quit(record, &ask);
    if (ask.words[1] == 0) return;
    SPlatformNotification quitting;
    quitting.words[0] = 3;
    if (record && record->callbacks.quit) record->callbacks.quit(record, &quitting);
    PostQuitMessage(0);
}

void NotifyOpenPath(SPlatformApplication* record, const ZTString& path) {
    if (!record || !record->callbacks.openArguments) return;
    SPlatformNotification n;
    n.words[0] = 1;
    n.text = path;
    record->callbacks.openArguments(record, &n);
}

void NotifyHandOverList(SPlatformApplication* record, std::shared_ptr<SHandOverList> list) {
    if (!record || !record->callbacks.openArguments) return;
    SPlatformNotification n;
    n.words[0] = 4;
    n.object = &list;
    record->callbacks.openArguments(record, &n);
}

void NotifyDroppedFiles(SPlatformApplication* record, HDROP drop, int32_t screenX, int32_t screenY) {
    if (!record || !record->callbacks.openArguments) return;
    SPlatformNotification n;
    n.words[0] = 2;
    n.object = drop;
    n.words[3] = int32_t(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0));
    n.words[4] = screenX;
    n.words[5] = screenY;
    record->callbacks.openArguments(record, &n);
}

bool GetDroppedFileCount(const SPlatformNotification* notification, int32_t& count) {
    if (!notification || notification->words[0] != 2) return false;
    count = notification->words[3];
    return true;
}

bool GetDroppedFile(const SPlatformNotification* notification, int32_t index, ZTString& out) {
    if (!notification || notification->words[0] != 2 || index < 0) return false;
    auto drop = static_cast<HDROP>(notification->object);
    const UINT length = DragQueryFileW(drop, UINT(index), nullptr, 0);
    if (length == 0) return false;
    std::vector<WCHAR> buffer(size_t(length) + 1);
    if (DragQueryFileW(drop, UINT(index), buffer.data(), length + 1) != length) return false;
    out.Assign(buffer.data(), int32_t(length));
    return true;
}

bool GetOpenPath(const SPlatformNotification* notification, ZTString& out) {
    if (!notification || notification->words[0] != 1) return false;
    out = notification->text;
    return true;
}

bool GetOpenArgumentCount(const SPlatformNotification* notification, int32_t& count) {
    if (!notification || notification->words[0] != 4) return false;
    const SHandOverList* list = ListOf(notification);
    count = list ? int32_t(list->size()) : 0;
    return true;
}

bool GetOpenArgument(const SPlatformNotification* notification, int32_t index, ZTString& out) {
    const SHandOverList* list = ListOf(notification);
    if (!list || index < 0 || size_t(index) >= list->size() || !(*list)[size_t(index)]) return false;
    out = *(*list)[size_t(index)];
    return true;
}

} // namespace Zantor::Legacy

namespace Zantor {

namespace {
std::atomic<HINSTANCE> g_instance{nullptr};
std::atomic<HICON> g_icon{nullptr};
} // namespace

void SetInstanceHandle(HINSTANCE instance) noexcept { g_instance.store(instance); }
HINSTANCE GetInstanceHandle() noexcept { return g_instance.load(); }
void SetApplicationIcon(HICON icon) noexcept { g_icon.store(icon); }
HICON GetApplicationIcon() noexcept { return g_icon.load(); }

} // namespace Zantor
