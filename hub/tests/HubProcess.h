#pragma once
// The hub started as a real process for the tests: the program from the program folder in a process
// group of its own, on the test's data root, with a pinned desktop and menu font. Every wait is bounded.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "testkit/TempPrefix.h"
#include "win32compat/Windows.h"

extern char** environ;

namespace hubtest {

constexpr const char* kDesktop = "1920x1080@96";
constexpr const char* kMenuFontSize = "9";
constexpr const char16_t* kTitle = u"Quilvane";

inline std::string ProgramPath() {
    const char* dir = std::getenv("QV_TEST_BIN_DIR");
    return std::string(dir ? dir : ".") + "/quilvane";
}

// What the family's common folder holds for a hub started on a fresh data root.
enum class SharedMaterials {
    // An installer's record names a common folder without materials: nothing waits to be installed.
    kNone,
    // No record: the program's own shared folder, with its sample materials, is installed at the first
    // start behind the installation notice.
    kShipped,
};

// The record an installer leaves, naming a common folder with no materials, unless one stands.
inline void RecordEmptyCommonFolder() {
    const std::string folder = testkit::CurrentPrefix() + "/drive_c/ProgramData/VANDREL/Quilvane/InstallPath";
    const std::string path = folder + "/common.txt";
    if (access(path.c_str(), F_OK) == 0) return;
    for (size_t at = folder.find('/', 1); ; at = folder.find('/', at + 1)) {
        mkdir(folder.substr(0, at).c_str(), 0700);
        if (at == std::string::npos) break;
    }
    const std::string text = "\"CommonPath\"=\"C:\\NoSharedMaterials\";\r\n";
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return;
    if (write(fd, text.data(), text.size()) != ssize_t(text.size())) unlink(path.c_str());
    close(fd);
}

class HubProcess {
public:
    // extra: "NAME=value" entries added to (or replacing) the test's environment.
    explicit HubProcess(const std::vector<std::string>& args = {}, const std::vector<std::string>& extra = {},
                        SharedMaterials shared = SharedMaterials::kNone) {
        if (shared == SharedMaterials::kNone) RecordEmptyCommonFolder();
        std::vector<std::string> env = extra;
        // The pinned desktop and menu font unless the test names its own.
        for (std::string pinned : {std::string("QUILVANE_DESKTOP=") + kDesktop,
                                   std::string("QUILVANE_MENU_FONT_SIZE=") + kMenuFontSize}) {
            const std::string name = pinned.substr(0, pinned.find('=') + 1);
            bool given = false;
            for (const auto& e : extra) given = given || e.compare(0, name.size(), name) == 0;
            if (!given) env.push_back(pinned);
        }
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('='));
            bool replaced = false;
            for (const auto& mine : env)
                if (mine.compare(0, name.size() + 1, name + "=") == 0) replaced = true;
            if (!replaced) env.push_back(entry);
        }
        std::vector<std::string> argv{ProgramPath()};
        for (const auto& a : args) argv.push_back(a);
        std::vector<char*> av, ev;
        for (auto& a : argv) av.push_back(a.data());
        av.push_back(nullptr);
        for (auto& e : env) ev.push_back(e.data());
        ev.push_back(nullptr);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attr, 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        stderrPath_ = testkit::CurrentPrefix() + "/hub-stderr-" + std::to_string(++Counter()) + ".txt";
        posix_spawn_file_actions_addopen(&actions, 2, stderrPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid_, argv[0].c_str(), &actions, &attr, av.data(), ev.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
    ~HubProcess() {
        if (pid_ > 0 && !reaped_) {
            kill(-pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    HubProcess(const HubProcess&) = delete;
    HubProcess& operator=(const HubProcess&) = delete;

    pid_t Pid() const { return pid_; }
    bool Started() const { return pid_ > 0; }

    // The hub's top-level window with the title, once it is in the window directory; null after the limit
    // or when the process ended first. Waits on changes of the directory between looks.
    HWND WaitForWindow(const char16_t* title = kTitle, int limitMs = 60000) {
        const std::string dir = testkit::CurrentPrefix() + "/run/windows";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        int watch = -1;
        HWND found = nullptr;
        while (std::chrono::steady_clock::now() < deadline) {
            if (watch < 0 && fd >= 0) watch = inotify_add_watch(fd, dir.c_str(), IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO);
            for (HWND h = FindWindowExW(nullptr, nullptr, nullptr, title); h; h = FindWindowExW(nullptr, h, nullptr, title)) {
                DWORD owner = 0;
                GetWindowThreadProcessId(h, &owner);
                if (pid_t(owner) == pid_ && IsWindowVisible(h)) found = h;
            }
            if (found || HasEnded()) break;
            pollfd p{fd, POLLIN, 0};
            // A look after every change of the directory, and at least every 100 ms for changes made
            // through a process's socket only (titles, visibility).
            if (poll(&p, 1, 100) > 0) {
                char buffer[4096];
                while (read(fd, buffer, sizeof buffer) > 0) {
                }
            }
        }
        if (fd >= 0) close(fd);
        return found;
    }

    // Each top-level window of the process as "title(visible)", for failure messages.
    std::string DescribeWindows() const {
        std::string out;
        for (HWND h = FindWindowExW(nullptr, nullptr, nullptr, nullptr); h; h = FindWindowExW(nullptr, h, nullptr, nullptr)) {
            DWORD owner = 0;
            GetWindowThreadProcessId(h, &owner);
            if (pid_t(owner) != pid_) continue;
            WCHAR text[256] = {};
            GetWindowTextW(h, text, 255);
            std::string title;
            for (const WCHAR* c = text; *c; ++c) title += *c < 128 ? char(*c) : '?';
            out += "[" + title + (IsWindowVisible(h) ? "(visible)" : "(hidden)") + "] ";
        }
        for (HWND h = FindWindowExW(nullptr, nullptr, nullptr, kTitle); h; h = FindWindowExW(nullptr, h, nullptr, kTitle)) {
            DWORD owner = 0;
            GetWindowThreadProcessId(h, &owner);
            out += "{titled pid " + std::to_string(owner) + " mine " + std::to_string(pid_) + (IsWindowVisible(h) ? " visible}" : " hidden}");
        }
        return out.empty() ? "no window" : out;
    }

    // The exit status (the code, or 128 + signal), or -1000 after the limit.
    int WaitExit(int limitMs = 60000) {
        if (reaped_) return status_;
        int pidfd = int(syscall(SYS_pidfd_open, pid_, 0));
        if (pidfd >= 0) {
            pollfd p{pidfd, POLLIN, 0};
            poll(&p, 1, limitMs);
            close(pidfd);
        }
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) != pid_) return -1000;
        reaped_ = true;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return status_;
    }

    // True when no process is left in the hub's group (after WaitExit).
    bool GroupEmpty() const { return kill(-pid_, 0) != 0 && errno == ESRCH; }

    std::string Stderr() const {
        std::string out;
        int fd = open(stderrPath_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return out;
        char buffer[4096];
        ssize_t n;
        while ((n = read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, size_t(n));
        close(fd);
        return out;
    }

private:
    static int& Counter() {
        static int n = 0;
        return n;
    }
    bool HasEnded() {
        if (reaped_) return true;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            reaped_ = true;
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return true;
        }
        return false;
    }

    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = 0;
    std::string stderrPath_;
};

} // namespace hubtest
