#pragma once
// The desktop's input method for tests on a private Xvfb: ibus serving XIM (ibus-daemon --xim) with the
// anthy engine, on a private session bus, its settings and caches inside the test's data root. Started
// in a process group of its own, so that the daemon and the helpers it starts end with the object.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "testkit/QuietSpawn.h"

namespace testkit {

class XimInputMethod {
public:
    static constexpr const char* kDaemon = "/usr/bin/ibus-daemon";
    static constexpr const char* kTool = "/usr/bin/ibus";
    static constexpr const char* kServer = "ibus-x11";
    static constexpr int kStartLimitMs = 30000;
    static constexpr int kLookMs = 200;

    static bool Available() {
        return access(kDaemon, X_OK) == 0 && access(kTool, X_OK) == 0 && access("/usr/libexec/ibus-engine-anthy", X_OK) == 0;
    }
    // What a program needs to reach the method: its modifier for Xlib.
    static std::string Modifiers() { return "XMODIFIERS=@im=ibus"; }

    // display: the X server's name; bus: DBUS_SESSION_BUS_ADDRESS=...; home: a private folder.
    bool Start(const std::string& display, const std::string& bus, const std::string& home) {
        mkdir(home.c_str(), 0700);
        // The engine is a script of the system's python3, whatever interpreter comes first on the PATH.
        env_ = {"DISPLAY=" + display, bus, "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
                "XDG_CACHE_HOME=" + home + "/cache", "PATH=/usr/bin:/bin", "LANG=C.UTF-8", "LC_ALL=C.UTF-8",
                "GSETTINGS_BACKEND=memory", "NO_AT_BRIDGE=1"};
        group_ = Spawn({kDaemon, "--xim", "--panel=disable", "--replace", "--cache=refresh"}, true);
        if (group_ < 0) return false;
        Display* dpy = XOpenDisplay(display.c_str());
        if (!dpy) return false;
        const bool served = WaitForServer(dpy);
        // The engine list is read after the server is up. The tool's answer to the choice says nothing
        // (it reports failure while the engine still starts): the daemon is asked which engine it has.
        bool chosen = false;
        for (auto deadline = Now() + std::chrono::milliseconds(kStartLimitMs); served && !chosen && Now() < deadline;) {
            pid_t tool = Spawn({kTool, "engine", "anthy"});
            if (tool > 0) WaitFor(tool, kStartLimitMs);
            chosen = Answer({kTool, "engine"}) == "anthy";
            if (!chosen) Idle(dpy);
        }
        XCloseDisplay(dpy);
        return served && chosen;
    }
    ~XimInputMethod() {
        if (group_ > 0) {
            kill(-group_, SIGKILL);
            waitpid(group_, nullptr, 0);
        }
    }

    // Ends the XIM server alone (as a crash would); the daemon stays. True once the server is gone from
    // the display.
    bool KillServer() {
        bool killed = false;
        for (pid_t pid : GroupMembers())
            if (CommandOf(pid) == kServer) killed = kill(pid, SIGKILL) == 0 || killed;
        return killed && WaitForOwner(false);
    }

private:
    static std::chrono::steady_clock::time_point Now() { return std::chrono::steady_clock::now(); }

    pid_t Spawn(const std::vector<std::string>& args, bool ownGroup = false) {
        return QuietSpawn(args, SpawnOptions{&env_, -1, -1, ownGroup});
    }

    // The first line a tool prints, read until it ends (at most the start limit).
    std::string Answer(const std::vector<std::string>& args) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return {};
        const pid_t pid = QuietSpawn(args, SpawnOptions{&env_, fds[1], 1, false});
        close(fds[1]);
        std::string out;
        for (;;) {
            pollfd p{fds[0], POLLIN, 0};
            char buffer[256];
            if (pid < 0 || poll(&p, 1, kStartLimitMs) <= 0) break;
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n <= 0) break;
            out.append(buffer, size_t(n));
        }
        close(fds[0]);
        if (pid > 0) WaitFor(pid, kStartLimitMs);
        return out.substr(0, out.find('\n'));
    }

    // The exit code, or -1 after the limit (the program is then ended).
    static int WaitFor(pid_t pid, int limitMs) {
        int fd = int(syscall(SYS_pidfd_open, pid, 0));
        if (fd >= 0) {
            pollfd p{fd, POLLIN, 0};
            poll(&p, 1, limitMs);
            close(fd);
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) != pid) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return -1;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The XIM server names itself in the root window's XIM_SERVERS list.
    bool WaitForServer(Display* dpy) {
        const Window root = DefaultRootWindow(dpy);
        XSelectInput(dpy, root, PropertyChangeMask);
        const Atom servers = XInternAtom(dpy, "XIM_SERVERS", False), ibus = XInternAtom(dpy, "@server=ibus", False);
        for (auto deadline = Now() + std::chrono::milliseconds(kStartLimitMs); Now() < deadline;) {
            Atom type = 0;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            bool found = false;
            if (XGetWindowProperty(dpy, root, servers, 0, 1024, False, XA_ATOM, &type, &format, &count, &after, &data) ==
                    Success && data) {
                for (unsigned long i = 0; i < count; ++i) found = found || reinterpret_cast<Atom*>(data)[i] == ibus;
                XFree(data);
            }
            if (found) return true;
            Idle(dpy);
        }
        return false;
    }

    // The server owns the selection named after it while it serves.
    bool WaitForOwner(bool serving) {
        Display* dpy = XOpenDisplay(Value("DISPLAY").c_str());
        if (!dpy) return false;
        const Atom ibus = XInternAtom(dpy, "@server=ibus", False);
        bool reached = false;
        for (auto deadline = Now() + std::chrono::milliseconds(kStartLimitMs); !reached && Now() < deadline;) {
            reached = (XGetSelectionOwner(dpy, ibus) != None) == serving;
            if (!reached) Idle(dpy);
        }
        XCloseDisplay(dpy);
        return reached;
    }
    std::string Value(const std::string& name) const {
        for (const std::string& e : env_)
            if (e.rfind(name + "=", 0) == 0) return e.substr(name.size() + 1);
        return {};
    }

    // Waits for the server's next event, at most one look's time.
    static void Idle(Display* dpy) {
        XSync(dpy, False);
        while (XPending(dpy)) {
            XEvent e;
            XNextEvent(dpy, &e);
        }
        pollfd p{ConnectionNumber(dpy), POLLIN, 0};
        poll(&p, 1, kLookMs);
    }

    std::vector<pid_t> GroupMembers() const {
        std::vector<pid_t> out;
        DIR* dir = opendir("/proc");
        if (!dir) return out;
        while (dirent* entry = readdir(dir)) {
            const pid_t pid = pid_t(std::atoi(entry->d_name));
            if (pid > 0 && getpgid(pid) == group_) out.push_back(pid);
        }
        closedir(dir);
        return out;
    }
    static std::string CommandOf(pid_t pid) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
        std::string name;
        std::getline(in, name);
        return name;
    }

    std::vector<std::string> env_;
    pid_t group_ = -1;
};

} // namespace testkit
