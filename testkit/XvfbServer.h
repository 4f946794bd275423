#pragma once
// A private Xvfb for tests that show windows on a real X11 server.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace xvfb {

// The Xvfb program on the PATH, empty when it is not installed.
inline std::string FindProgram() {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/Xvfb";
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

// An Xvfb on a display number it picks itself; it reports the number once it accepts clients, so no
// waiting on the clock is needed.
class Server {
public:
    // screen: "WIDTHxHEIGHTxDEPTH".
    bool Start(const std::string& program, const std::string& screen = "1024x768x24") {
        int fds[2];
        if (pipe(fds) != 0) return false;
        std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args{program, "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp",
                                      // Ends with its last client, so a crashed test leaves no server behind.
                                      "-terminate"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (rc != 0) {
            pid_ = -1;
            close(fds[0]);
            return false;
        }
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) return false;
        name_ = ":" + number;
        return true;
    }
    ~Server() { Stop(); }
    // Ends the server, as a logout ends the session's; a later Start begins another.
    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }
    const std::string& Name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

// The X error a capture met, 0 when none; set by CaptureErrors while a capture runs.
inline int& CaptureError() {
    static int code = 0;
    return code;
}

inline int CaptureErrors(Display*, XErrorEvent* error) {
    CaptureError() = error->error_code;
    return 0;
}

// A window's pixels as the server has them, 0x00RRGGBB, width x height with black where the window is
// smaller now; empty when it cannot read them. The window may have been resized, unmapped or destroyed
// since the caller took its size: the size is read again here, and a window that went away meanwhile
// (BadMatch, BadWindow) answers empty rather than ending the test process.
inline std::vector<uint32_t> Screenshot(Display* display, unsigned long window, int width, int height) {
    std::vector<uint32_t> out;
    if (width <= 0 || height <= 0) return out;
    XSync(display, False);
    CaptureError() = 0;
    XErrorHandler previous = XSetErrorHandler(&CaptureErrors);
    XWindowAttributes a{};
    XImage* im = nullptr;
    int w = 0, h = 0;
    if (XGetWindowAttributes(display, window, &a) && a.map_state == IsViewable) {
        w = std::min(width, a.width);
        h = std::min(height, a.height);
        if (w > 0 && h > 0) im = XGetImage(display, window, 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    if (!im || CaptureError() != 0) {
        if (im) XDestroyImage(im);
        return out;
    }
    out.assign(size_t(width) * size_t(height), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out[size_t(y) * size_t(width) + size_t(x)] = uint32_t(XGetPixel(im, x, y)) & 0xFFFFFF;
    XDestroyImage(im);
    return out;
}

// A window's 32-bit list property (CARDINAL), each item as the server holds it (Xlib hands them in longs,
// sign-extended); empty when the window has none.
inline std::vector<unsigned long> Cardinals(Display* display, unsigned long window, const char* name) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> out;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1 << 20, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) == Success && data) {
        for (unsigned long i = 0; format == 32 && i < count; ++i)
            out.push_back(reinterpret_cast<unsigned long*>(data)[i] & 0xFFFFFFFFul);
        XFree(data);
    }
    return out;
}

} // namespace xvfb
