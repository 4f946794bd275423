/*
 * Builds a program path and its command line, starts it in one of three ways and turns the outcome
 * into 1 or 0. The shell route returns at once. The elevated and the plain route each yield a
 * process handle, which is waited on and then closed. While waiting, a thread with a main window
 * keeps taking messages, so its windows still paint. The mutex test at the end stands apart from
 * this path.
 */
#include "framework/platform/ProcessLaunchWin.h"

#include <string>

#include "framework/foundation/ZTFilePath.h"
#include "framework/platform/WindowTableWin.h"
#include "win32compat/kernel/NamedObjects.h"
#include "win32compat/kernel/Process.h"
#include "win32compat/Windows.h"

namespace Zantor {

namespace {

// Takes messages while the process runs: painting and private messages are handled, the rest dropped.
// A quit request taken meanwhile is posted again afterwards, so that it is not lost.
void WaitWithMessages(HANDLE process) {
    bool quit = false;
    int quitCode = 0;
    // A zero timeout only asks whether the process has ended, so the loop ends at the first check
    // after that, even with messages still queued.
    while (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
        MSG m;
        if (!PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            // Reached only with an empty queue: sleeps until the process ends or a new message
            // arrives, instead of spinning.
            MsgWaitForMultipleObjects(1, &process, FALSE, INFINITE, QS_ALLINPUT);
            continue;
        }
        if (m.message == WM_QUIT) {
            quit = true;
            quitCode = int(m.wParam);
        } else if (m.message == WM_PAINT || (m.message >= 0x8000 && m.message <= 0xBFFF)) {
            // The range 0x8000 to 0xBFFF is the one Windows leaves to applications, starting at
            // WM_APP. Anything else has already been removed from the queue and is lost here.
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
    }
    if (quit) PostQuitMessage(quitCode);
}

// Without a main window no messages are taken and the thread simply blocks; the minimise flag then
// has no effect.
void WaitForProgram(HANDLE process, uint32_t flags) {
    HWND main = Legacy::GetMainWindowHandle();
    if (!main) {
        WaitForSingleObject(process, INFINITE);
        return;
    }
    const bool minimize = (flags & kRunMinimizeMain) != 0;
    if (minimize) ShowWindow(main, SW_MINIMIZE);
    WaitWithMessages(process);
    // Messages dispatched during the wait may have destroyed the window, so the handle is tested
    // before it is restored.
    if (minimize && IsWindow(main)) ShowWindow(main, SW_RESTORE);
}

} // namespace

int32_t RunExecutable(const ZTString& folder, const ZTString& name,
                      const std::vector<std::shared_ptr<ZTString>>& arguments, uint32_t flags) noexcept {
    try {
        ZTString path = folder;
        AppendPath(path, name);
        if (!HasExtension(path, ZTString("exe"))) AppendExtension(path, ZTString("exe"));
        // An argument vector, quoted so that the child gets each argument back unchanged.
        std::vector<std::u16string> argv;
        for (const auto& argument : arguments)
            if (argument) argv.emplace_back(argument->GetView());
        // The parameter string holds arguments only: a first argument quoted by the program name's rules
        // (no escapes) would be split differently, so a bare placeholder takes that place and is cut off.
        std::vector<std::u16string> line{u"-"};
        line.insert(line.end(), argv.begin(), argv.end());
        const std::u16string joined = w32c::JoinCommandLine(line);
        // Cuts off the placeholder and the blank after it: "- a b" becomes "a b". With no
        // arguments the line is just "-", too short to cut, and the parameters stay empty.
        const std::u16string parameters = joined.size() > 2 ? joined.substr(2) : std::u16string();
        const char16_t* verb = (flags & kRunElevated) ? u"RunAs" : u"open";

        // Tested before the elevation branch: with both flags set the verb is still "RunAs", but
        // nothing is waited for.
        if (flags & kRunThroughShell) {
            HINSTANCE r = ShellExecuteW(Legacy::GetMainWindowHandle(), verb, path.GetBuffer(), parameters.c_str(),
                                        nullptr, SW_SHOWNORMAL);
            // ShellExecuteW reports success as a value above 32; lower ones are error codes.
            return reinterpret_cast<intptr_t>(r) > 32 ? 1 : 0;
        }
        HANDLE process = nullptr;
        if (flags & kRunElevated) {
            SHELLEXECUTEINFOW info{};
            info.cbSize = sizeof info;
            info.fMask = SEE_MASK_NOCLOSEPROCESS;
            info.lpVerb = verb;
            info.lpFile = path.GetBuffer();
            info.lpParameters = parameters.c_str();
            info.nShow = SW_SHOWNORMAL;
            if (!ShellExecuteExW(&info) || reinterpret_cast<intptr_t>(info.hInstApp) <= 32) return 0;
            process = info.hProcess;
        } else {
            // No application name is passed below, so CreateProcessW takes the program from the
            // first item of the line. That line must be a writable buffer, hence the non-const
            // string.
            argv.insert(argv.begin(), std::u16string(path.GetView()));
            std::u16string commandLine = w32c::JoinCommandLine(argv);
            STARTUPINFOW startup{};
            startup.cb = sizeof startup;
            PROCESS_INFORMATION info{};
            if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE,
                                CREATE_DEFAULT_ERROR_MODE | CREATE_NEW_PROCESS_GROUP | CREATE_NEW_CONSOLE, nullptr,
                                nullptr, &startup, &info))
                return 0;
            if (info.hThread) CloseHandle(info.hThread);
            process = info.hProcess;
        }
        // Without a process handle there is nothing to wait for, and the result is 0.
        if (!process) return 0;
        WaitForProgram(process, flags);
        CloseHandle(process);
        return 1;
    } catch (...) {
        return 0;
    }
}

bool LaunchApplication(const ZTString& folder, const ZTString& title,
                       const std::vector<std::shared_ptr<ZTString>>& arguments, uint32_t flags) noexcept {
    return RunExecutable(folder, title, arguments, flags) != 0;
}

// Opens the mutex but never creates it, so asking leaves none behind. The handle is closed at once
// because an open one would keep the mutex in existence.
bool IsMutexPresent(const ZTString& name) noexcept {
    HANDLE mutex = OpenMutexW(MUTEX_ALL_ACCESS, FALSE, name.GetBuffer());
    if (!mutex) return false;
    CloseHandle(mutex);
    return true;
}

} // namespace Zantor
