// The browser bridge library: each board is a child window of its own class whose page lives in the
// engine program (qvwebengine, beside this library), reached over one socket shared by all boards. The
// engine's pixels arrive in shared memory and are drawn on WM_PAINT; the window's mouse and key
// messages go to the page. A reader thread posts each notification to its board's window, so the host
// answers it on its UI thread; commands that need a reply wait for it, at most 10 s. An engine that
// ends, or that lets a reply time out, is reaped and started again at once with every board and its
// last address; a board whose page the engine had begun hears that its page failed.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "hub/webbridge/WBChannel.h"
#include "hub/webbridge/WBUrlForms.h"
#include "win32compat/gdi/Gdi.h"
#include "win32compat/kernel/DataRoot.h"
#include "win32compat/kernel/FreshSignals.h"
#include "win32compat/kernel/SanitizerBuild.h"
#include "win32compat/kernel/Utf.h"
#include "win32compat/user/WinUser.h"

extern char** environ;

#define QV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace WebBridge;

using Allocator = void (*)(char16_t** block, int32_t units);
using HostCallback = void (*)(HWND window, int32_t code, char16_t** answer, const char16_t* text, int32_t length,
                              Allocator allocator);

constexpr UINT kNotificationMessage = WM_APP + 0x57;
constexpr UINT kFrameMessage = WM_APP + 0x58;
constexpr UINT kRestartMessage = WM_APP + 0x59;
constexpr auto kReplyLimit = std::chrono::seconds(10);
// Tests whose verdict is what the engine answers, not how fast, set the reply limit longer:
// QV_WEBENGINE_REPLY_LIMIT_MS, in milliseconds.
constexpr const char* kReplyLimitSetting = "QV_WEBENGINE_REPLY_LIMIT_MS";
// How long an ending engine may take to close before its group is killed. A sanitized engine writes its
// reports (a leak check over the whole web engine, a race report) before it exits, which takes far longer
// on a loaded machine; killing it then would lose both the reports and its exit code.
#if QV_ADDRESS_CHECKER || QV_THREAD_CHECKER
constexpr int kEndLimitMs = 60000;
#else
constexpr int kEndLimitMs = 5000;
#endif
// Engines started again at once, one after another, without a page completed in any of them; past
// that the next command starts one.
constexpr int kQuickRestartLimit = 3;
// Engines started again at once within a minute, pages completed or not: an engine that dies after every
// page is not started for ever.
constexpr auto kRestartWindow = std::chrono::seconds(60);
constexpr const char16_t* kBoardClass = u"QvWebBridgeBoard";

std::chrono::milliseconds ReplyLimit() {
    const char* text = std::getenv(kReplyLimitSetting);
    char* end = nullptr;
    const long long ms = text && *text ? std::strtoll(text, &end, 10) : 0;
    if (ms > 0 && end && *end == 0) return std::chrono::milliseconds(ms);
    return kReplyLimit;
}

struct Notification {
    uint32_t serial;
    std::string text;
    // The engine run that sent it: an answer goes back only to the run that waits for it.
    uint32_t run = 0;
};

struct Board {
    uint32_t key = 0;
    HWND parent = nullptr;
    HWND window = nullptr;
    int32_t id = 0;
    HostCallback callback = nullptr;
    // Pixels, shared with the engine.
    void* pixels = nullptr;
    size_t bytes = 0;
    int width = 0, height = 0;
    int frameWidth = 0, frameHeight = 0;
    std::deque<Notification> notifications;
    std::atomic<bool> framePosted{false};
    // The last address the hub opened, in both forms, so that reports of it give the hub's text back.
    std::string jumpHub, jumpEngine;
    // The last "jump" command as the engine got it, sent again to an engine started anew.
    std::string jumpCommand;
    // The engine has reported on the board since its last jump: it had begun that page.
    bool jumpServed = false;
};

class Link {
public:
    ~Link() {
        stopping_ = true;
        Stop();
    }

    // Ends the engine, which starts again at next use, also after a run that could not serve; answers
    // its wait status, -1 when none ran.
    int EndEngine() {
        std::lock_guard<std::mutex> g(startGuard_);
        Stop();
        cannotStart_ = false;
        quickRestarts_ = 0;
        {
            std::lock_guard<std::mutex> g(mutex_);
            restartTimes_.clear();
        }
        return lastStatus_.exchange(-1);
    }

    // Starts the engine when it is not running: at first use, and again after it ended. True when it
    // runs; restarted is set when this call started it after an earlier run.
    bool Usable(bool* restarted = nullptr) {
        std::lock_guard<std::mutex> g(startGuard_);
        if (restarted) *restarted = false;
        if (!alive_) {
            // An engine that ended before it could serve (no display it can open) is not started again.
            if (cannotStart_) return false;
            Stop();
            const bool earlier = runs_ > 0;
            if (Start() && restarted) *restarted = earlier;
        }
        return alive_;
    }

    // One writer at a time: a long text goes in pieces that no other message may come between.
    bool Send(const Message& m) {
        std::lock_guard<std::mutex> g(sendGuard_);
        return alive_ && WebBridge::Send(socket_, m);
    }

    // The reply to a command sent with this serial; nothing when the engine had none, after the limit or
    // when the engine is gone.
    // An engine that lets the limit pass is taken as hung: it is ended and started again on next use.
    std::optional<std::string> Await(uint32_t serial) {
        std::unique_lock<std::mutex> g(mutex_);
        const auto deadline = std::chrono::steady_clock::now() + ReplyLimit();
        bool late = false;
        while (alive_) {
            auto it = replies_.find(serial);
            if (it != replies_.end()) {
                std::optional<std::string> text = std::move(it->second);
                replies_.erase(it);
                waiting_.erase(serial);
                return text;
            }
            if (changed_.wait_until(g, deadline) == std::cv_status::timeout) {
                late = true;
                break;
            }
        }
        waiting_.erase(serial);
        replies_.erase(serial);
        g.unlock();
        if (late) Abandon();
        return std::nullopt;
    }

    uint32_t Expect() {
        std::lock_guard<std::mutex> g(mutex_);
        const uint32_t serial = nextSerial_++;
        waiting_.insert({serial, true});
        return serial;
    }

    void SendSetting(int32_t what, const std::string& value) {
        {
            std::lock_guard<std::mutex> g(mutex_);
            auto it = settings_.find(what);
            if (it != settings_.end() && it->second == value) return;
            settings_[what] = value;
        }
        Send(Message{Kind::Setting, 0, 0, what, 0, 0, 0, 0, value, -1});
    }

    void Forget(uint32_t serial) {
        std::lock_guard<std::mutex> g(mutex_);
        waiting_.erase(serial);
    }

    uint32_t NextKey() { return nextKey_++; }
    uint32_t Run() const { return runs_; }
    // The wait status of the engine's last run (as waitpid gives it), -1 while none has ended.
    int LastStatus() const { return lastStatus_; }

    std::mutex& Boards() { return mutex_; }
    std::map<uint32_t, Board*>& ByKey() { return byKey_; }

    const std::string& ProgramFolder() const { return programFolder_; }
    const std::string& DataRoot() const { return dataRoot_; }

private:
    bool Start() {
        {
            std::lock_guard<std::mutex> g(mutex_);
            settings_.clear();
            replies_.clear();
        }
        const char* x = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if ((!x || !*x) && (!wayland || !*wayland)) {
            if (std::getenv("QV_WEBENGINE_TRACE")) fprintf(stderr, "bridge: no display\n");
            return false;
        }
        Dl_info info{};
        if (!dladdr(reinterpret_cast<void*>(&Link::Started), &info) || !info.dli_fname) return false;
        std::string self = info.dli_fname;
        programFolder_ = self.substr(0, self.rfind('/'));
        dataRoot_ = w32c::DataRoot();
        const std::string engine = programFolder_ + "/qvwebengine";
        if (std::getenv("QV_WEBENGINE_TRACE")) fprintf(stderr, "bridge: starting the engine\n");
        if (access(engine.c_str(), X_OK) != 0) return false;
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return false;
        std::vector<std::string> args{engine, "--parent", std::to_string(getpid()), "--program", programFolder_,
                                      "--root", dataRoot_};
        if (const char* sandbox = std::getenv("QUILVANE_WEB_SANDBOX"); sandbox && std::string(sandbox) == "off")
            args.push_back("--no-sandbox");
        std::vector<std::string> env;
        const std::string private_ = dataRoot_ + "/webengine";
        w32c::MakeFolders(private_ + "/cache");
        w32c::MakeFolders(private_ + "/runtime");
        const std::vector<std::string> mine{"WEBKIT_DISABLE_COMPOSITING_MODE=1", "GSETTINGS_BACKEND=memory",
                                            "XDG_CACHE_HOME=" + private_ + "/cache",
                                            "MESA_SHADER_CACHE_DIR=" + private_ + "/cache",
                                            "XDG_RUNTIME_DIR=" + private_ + "/runtime", "NO_AT_BRIDGE=1"};
        for (const auto& e : mine) env.push_back(e);
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('=') + 1);
            bool replaced = false;
            for (const auto& m : mine)
                if (m.compare(0, name.size(), name) == 0) replaced = true;
            if (!replaced) env.push_back(entry);
        }
        std::vector<char*> av, ev;
        for (auto& a : args) av.push_back(a.data());
        av.push_back(nullptr);
        for (auto& e : env) ev.push_back(e.data());
        ev.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pair[1], 3);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        // A group of its own, with the engine's helper processes, so that all of them can be ended; the
        // signals the hub waits on are not blocked in the engine.
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | w32c::FreshSignals(attr));
        posix_spawnattr_setpgroup(&attr, 0);
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, engine.c_str(), &actions, &attr, av.data(), ev.data());
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
        close(pair[1]);
        socket_ = pair[0];
        if (rc != 0) return false;
        pid_ = pid;
        // The engine reads what is sent as soon as its display is open; meanwhile the hub goes on. It says
        // hello then, or ends at once when it cannot open one.
        hello_ = false;
        endAsked_ = false;
        ++runs_;
        alive_ = true;
        reader_ = std::thread([this] { Read(); });
        return true;
    }

    static void Started() {}

    void Read() {
        for (;;) {
            pollfd p{socket_, POLLIN, 0};
            if (poll(&p, 1, -1) < 0 && errno != EINTR) break;
            Message m;
            const int got = WebBridge::Receive(socket_, m);
            if (got == 0) break;
            if (got < 0) {
                if (errno == EAGAIN || errno == EINTR) continue;
                break;
            }
            if (m.fd >= 0) close(m.fd);
            if (m.kind == Kind::Hello) {
                if (std::getenv("QV_WEBENGINE_TRACE")) fprintf(stderr, "bridge: the engine said hello\n");
                hello_ = true;
                continue;
            }
            if (m.dropped && std::getenv("QV_WEBENGINE_TRACE"))
                fprintf(stderr, "bridge: a message over %zu bytes came with its text left out\n", kMessageLimit);
            if (m.kind == Kind::Reply) {
                std::lock_guard<std::mutex> g(mutex_);
                if (waiting_.count(m.serial))
                    replies_[m.serial] = m.a == kNoAnswer ? std::nullopt : std::optional<std::string>(std::move(m.text));
                changed_.notify_all();
            } else if (m.kind == Kind::Notify) {
                std::unique_lock<std::mutex> g(mutex_);
                auto it = byKey_.find(m.board);
                if (it == byKey_.end()) {
                    g.unlock();
                    // Nobody to ask: a held navigation goes on.
                    Send(Message{Kind::Answer, m.board, m.serial, 0, 0, 0, 0, 0, {}, -1});
                    continue;
                }
                it->second->jumpServed = true;
                if (m.text.rfind("didComplete", 0) == 0) quickRestarts_ = 0;
                it->second->notifications.push_back({m.serial, std::move(m.text), runs_});
                PostMessageW(it->second->window, kNotificationMessage, 0, 0);
            } else if (m.kind == Kind::Frame) {
                std::lock_guard<std::mutex> g(mutex_);
                auto it = byKey_.find(m.board);
                if (it == byKey_.end()) continue;
                it->second->frameWidth = m.a;
                it->second->frameHeight = m.b;
                if (!it->second->framePosted.exchange(true)) PostMessageW(it->second->window, kFrameMessage, 0, 0);
            }
        }
        // The engine is gone: reaped here, so that no zombie stays and its status is known.
        {
            std::lock_guard<std::mutex> g(mutex_);
            alive_ = false;
            changed_.notify_all();
        }
        Reap();
        // An engine that ended by itself before its hello cannot serve here (no display it can open); one
        // killed meanwhile may.
        const int status = lastStatus_;
        const bool killed = status >= 0 && WIFSIGNALED(status);
        if (!hello_ && !endAsked_ && !killed) {
            cannotStart_ = true;
            fprintf(stderr, "bridge: the page engine ended before it could open its display; web pages stay empty\n");
        }
        // Ended with the process: nobody is left to be told.
        if (stopping_) return;
        std::lock_guard<std::mutex> g(mutex_);
        // A page the engine had begun failed with it; the hub answers as for any failed navigation. A
        // board whose last jump it never read only gets that jump again.
        for (auto& [key, board] : byKey_) {
            if (board->jumpEngine.empty() || !board->jumpServed) continue;
            board->notifications.push_back({0, "errorNavigate " + board->jumpEngine, runs_});
            PostMessageW(board->window, kNotificationMessage, 0, 0);
        }
        // The boards' UI thread starts the next engine at once and gives it every board: a board made
        // while this one was dying waits for that one, not for its next command.
        if (endAsked_ || cannotStart_ || quickRestarts_ >= kQuickRestartLimit) return;
        const auto now = std::chrono::steady_clock::now();
        while (!restartTimes_.empty() && now - restartTimes_.front() > kRestartWindow) restartTimes_.pop_front();
        if (int(restartTimes_.size()) >= kQuickRestartLimit) return;
        restartTimes_.push_back(now);
        ++quickRestarts_;
        for (auto& [key, board] : byKey_) PostMessageW(board->window, kRestartMessage, 0, 0);
    }

    // Waits, bounded, for the engine to end by itself, so that its own exit status is kept; then ends
    // its group (the web engine's helpers) and reaps it.
    void Reap() {
        const pid_t pid = pid_.exchange(-1);
        if (pid <= 0) return;
        const int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
        if (pidfd >= 0) {
            pollfd p{pidfd, POLLIN, 0};
            poll(&p, 1, kEndLimitMs);
            close(pidfd);
        }
        kill(-pid, SIGKILL);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        lastStatus_ = status;
        if (std::getenv("QV_WEBENGINE_TRACE")) fprintf(stderr, "bridge: the engine ended, status %d\n", status);
    }

    // A hung engine: taken as gone at once; its group is killed and the reader reaps it.
    void Abandon() {
        if (std::getenv("QV_WEBENGINE_TRACE")) fprintf(stderr, "bridge: a reply timed out, the engine is ended\n");
        {
            std::lock_guard<std::mutex> g(mutex_);
            alive_ = false;
            changed_.notify_all();
        }
        const pid_t pid = pid_.load();
        if (pid > 0) kill(-pid, SIGKILL);
    }

    void End() {
        // The engine ends when its socket closes; the reader then reaps it.
        endAsked_ = true;
        if (socket_ >= 0) shutdown(socket_, SHUT_RDWR);
        if (reader_.joinable()) reader_.join();
        // Without a reader (never spawned) there is nothing to reap.
        Reap();
    }

    void Stop() {
        End();
        if (socket_ >= 0) close(socket_);
        socket_ = -1;
    }

    std::mutex startGuard_;
    std::mutex sendGuard_;
    std::atomic<bool> alive_{false};
    std::atomic<bool> stopping_{false};
    // The current run said hello; its end was asked for; a run ended before its hello.
    std::atomic<bool> hello_{false}, endAsked_{false}, cannotStart_{false};
    int socket_ = -1;
    std::atomic<pid_t> pid_{-1};
    std::atomic<int> lastStatus_{-1};
    std::atomic<uint32_t> runs_{0};
    std::atomic<int> quickRestarts_{0};
    // When the engine was last started again by itself; under mutex_.
    std::deque<std::chrono::steady_clock::time_point> restartTimes_;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<uint32_t, std::optional<std::string>> replies_;
    std::map<uint32_t, bool> waiting_;
    uint32_t nextSerial_ = 1;
    std::atomic<uint32_t> nextKey_{1};
    std::map<uint32_t, Board*> byKey_;
    std::map<int32_t, std::string> settings_;
    std::string programFolder_, dataRoot_;
};

Link& L() {
    static Link link;
    return link;
}

Board* BoardOfWindow(HWND window) { return reinterpret_cast<Board*>(GetWindowLongPtrW(window, GWLP_USERDATA)); }

Board* FindBoard(HWND parent, int32_t id) {
    std::lock_guard<std::mutex> g(L().Boards());
    for (auto& [key, board] : L().ByKey())
        if (board->parent == parent && board->id == id) return board;
    return nullptr;
}

// New pixel memory of the window's size, sent to the engine with the message.
void SendPixels(Board* b, Kind kind, int width, int height) {
    width = width < 1 ? 1 : width;
    height = height < 1 ? 1 : height;
    const size_t bytes = size_t(width) * size_t(height) * 4;
    const int fd = SharedPixelMemory(bytes);
    if (fd < 0) return;
    void* pixels = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        close(fd);
        return;
    }
    {
        std::lock_guard<std::mutex> g(L().Boards());
        if (b->pixels) munmap(b->pixels, b->bytes);
        b->pixels = pixels;
        b->bytes = bytes;
        b->width = width;
        b->height = height;
    }
    L().Send(Message{kind, b->key, 0, width, height, 0, 0, 0, {}, fd});
    close(fd);
}

// The "agent" command the hub sent last, for an engine started anew.
std::string& AgentCommand() {
    static std::string command;
    return command;
}

// An engine started anew gets every board again, with the agent and each board's last address; the
// board about to get an address of its own is only created.
void Replay(const Board* jumping) {
    std::vector<Board*> boards;
    {
        std::lock_guard<std::mutex> g(L().Boards());
        for (auto& [key, board] : L().ByKey()) boards.push_back(board);
    }
    const char* ca = std::getenv("QUILVANE_CA_FILE");
    L().SendSetting(kCaFile, ca ? ca : "");
    for (Board* b : boards) {
        SendPixels(b, Kind::Create, b->width, b->height);
        if (!AgentCommand().empty()) L().Send(Message{Kind::Command, b->key, 0, 0, 0, 0, 0, 0, AgentCommand(), -1});
        if (b != jumping && !b->jumpCommand.empty())
            L().Send(Message{Kind::Command, b->key, 0, 0, 0, 0, 0, 0, b->jumpCommand, -1});
    }
}

// The engine running, started again when it ended; false without one.
bool EnsureEngine(const Board* jumping) {
    bool restarted = false;
    if (!L().Usable(&restarted)) return false;
    if (restarted) Replay(jumping);
    return true;
}

int32_t Modifiers(WPARAM keys) {
    int32_t m = 0;
    if (keys & MK_SHIFT) m |= kShift;
    if (keys & MK_CONTROL) m |= kControl;
    if (keys & MK_LBUTTON) m |= kButton1;
    if (keys & MK_MBUTTON) m |= kButton2;
    if (keys & MK_RBUTTON) m |= kButton3;
    return m;
}

int32_t KeyModifiers() {
    int32_t m = 0;
    if (GetKeyState(VK_SHIFT) < 0) m |= kShift;
    if (GetKeyState(VK_CONTROL) < 0) m |= kControl;
    if (GetKeyState(VK_MENU) < 0) m |= kAlt;
    return m;
}

void SendInput(Board* b, int32_t what, int x, int y, int32_t detail, int32_t modifiers, std::string text = {}) {
    L().Send(Message{Kind::Input, b->key, 0, what, x, y, detail, modifiers, std::move(text), -1});
}

void Allocate(char16_t** block, int32_t units) {
    if (block) *block = static_cast<char16_t*>(std::calloc(size_t(units < 0 ? 0 : units) + 1, sizeof(char16_t)));
}

std::string HubForm(const Board* b, const std::string& url) {
    if (!b->jumpEngine.empty() && url == b->jumpEngine) return b->jumpHub;
    return ToHubUrl(url, w32c::DataRoot(), L().ProgramFolder());
}

// A notification line with its address in the hub's form.
std::string HubLine(const Board* b, const std::string& line) {
    const size_t space = line.find(' ');
    if (space == std::string::npos) return line;
    const std::string name = line.substr(0, space);
    if (name == "willNavigate" || name == "willLoad" || name == "didComplete" || name == "errorNavigate")
        return name + " " + HubForm(b, line.substr(space + 1));
    return line;
}

void Deliver(Board* b) {
    Notification n;
    {
        std::lock_guard<std::mutex> g(L().Boards());
        if (b->notifications.empty()) return;
        n = std::move(b->notifications.front());
        b->notifications.pop_front();
    }
    if (std::getenv("QV_WEBENGINE_TRACE")) fprintf(stderr, "bridge delivers %s\n", HubLine(b, n.text).c_str());
    const std::u16string text = w32c::Utf8ToUtf16(HubLine(b, n.text));
    // The host may destroy the board while it answers.
    const uint32_t key = b->key;
    const bool sameRun = n.run == L().Run();
    char16_t* block = nullptr;
    if (b->callback) b->callback(b->parent, b->id, &block, text.data(), int32_t(text.size()), &Allocate);
    std::string answer;
    if (block) {
        answer = w32c::Utf16ToUtf8(std::u16string_view(block));
        std::free(block);
    }
    // A run that ended took its held navigations with it.
    if (n.serial && sameRun) L().Send(Message{Kind::Answer, key, n.serial, 0, 0, 0, 0, 0, answer, -1});
}

void Paint(HWND window, Board* b) {
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(window, &ps);
    if (dc) {
        std::lock_guard<std::mutex> g(L().Boards());
        if (b->pixels && b->frameWidth == b->width && b->frameHeight == b->height) {
            BITMAPINFO bmi{};
            bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
            bmi.bmiHeader.biWidth = b->width;
            bmi.bmiHeader.biHeight = -b->height;
            bmi.bmiHeader.biPlanes = 1;
            bmi.bmiHeader.biBitCount = 32;
            bmi.bmiHeader.biCompression = BI_RGB;
            StretchDIBits(dc, 0, 0, b->width, b->height, 0, 0, b->width, b->height, b->pixels, &bmi, DIB_RGB_COLORS,
                          SRCCOPY);
        }
    }
    EndPaint(window, &ps);
}

LRESULT CALLBACK BoardProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
    Board* b = BoardOfWindow(window);
    if (!b) return DefWindowProcW(window, message, wp, lp);
    const int x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
    switch (message) {
    case kNotificationMessage:
        Deliver(b);
        return 0;
    case kRestartMessage:
        EnsureEngine(nullptr);
        return 0;
    case kFrameMessage:
        b->framePosted = false;
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_PAINT:
        Paint(window, b);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SIZE:
        SendPixels(b, Kind::Resize, int(LOWORD(lp)), int(HIWORD(lp)));
        return 0;
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN:
        SetFocus(window);
        SetCapture(window);
        SendInput(b, kPress, x, y, message == WM_LBUTTONDOWN ? 1 : message == WM_MBUTTONDOWN ? 2 : 3, Modifiers(wp));
        return 0;
    case WM_LBUTTONUP:
    case WM_MBUTTONUP:
    case WM_RBUTTONUP:
        ReleaseCapture();
        SendInput(b, kRelease, x, y, message == WM_LBUTTONUP ? 1 : message == WM_MBUTTONUP ? 2 : 3, Modifiers(wp));
        return 0;
    case WM_MOUSEMOVE:
        SendInput(b, kMotion, x, y, 0, Modifiers(wp));
        return 0;
    case WM_MOUSEWHEEL: {
        // The wheel's point is on the screen.
        POINT p{x, y};
        ScreenToClient(window, &p);
        SendInput(b, kWheel, p.x, p.y, GET_WHEEL_DELTA_WPARAM(wp), Modifiers(GET_KEYSTATE_WPARAM(wp)));
        return 0;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
        SendInput(b, message == WM_KEYDOWN ? kKeyDown : kKeyUp, 0, 0, int32_t(wp), KeyModifiers());
        return 0;
    case WM_CHAR:
        if (wp >= 0x20 && wp != 0x7F) {
            const char16_t unit = char16_t(wp);
            SendInput(b, kChar, 0, 0, int32_t(wp), KeyModifiers(), w32c::Utf16ToUtf8(std::u16string_view(&unit, 1)));
        }
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        L().Send(Message{Kind::Focus, b->key, 0, message == WM_SETFOCUS ? 1 : 0, 0, 0, 0, 0, {}, -1});
        return 0;
    case WM_DESTROY: {
        L().Send(Message{Kind::Destroy, b->key, 0, 0, 0, 0, 0, 0, {}, -1});
        {
            std::lock_guard<std::mutex> g(L().Boards());
            L().ByKey().erase(b->key);
            if (b->pixels) munmap(b->pixels, b->bytes);
        }
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        delete b;
        return 0;
    }
    default:
        return DefWindowProcW(window, message, wp, lp);
    }
}

bool RegisterBoardClass(HINSTANCE instance) {
    WNDCLASSEXW wc{};
    if (GetClassInfoExW(instance, kBoardClass, &wc)) {
        if (wc.lpfnWndProc == BoardProc) return true;
        // Left by an earlier load of this library: its procedure lies in the old mapping.
        UnregisterClassW(kBoardClass, instance);
        wc = WNDCLASSEXW{};
    }
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = BoardProc;
    wc.hInstance = instance;
    wc.lpszClassName = kBoardClass;
    return RegisterClassExW(&wc) != 0;
}

char16_t* Copy(const std::string& utf8, int32_t* length) {
    const std::u16string text = w32c::Utf8ToUtf16(utf8);
    auto* block = static_cast<char16_t*>(std::calloc(text.size() + 1, sizeof(char16_t)));
    if (!text.empty()) std::memcpy(block, text.data(), text.size() * sizeof(char16_t));
    *length = int32_t(text.size());
    return block;
}

// "jump": the address mapped for the engine; a local file outside the two folders is not loaded and
// reported as a failed navigation.
void Jump(Board* b, const std::string& line, const std::vector<std::string>& words) {
    const std::string hubUrl = words.size() > 1 ? words[1] : std::string();
    const auto engineUrl = ToEngineUrl(hubUrl, w32c::DataRoot(), L().ProgramFolder());
    if (!engineUrl) {
        std::lock_guard<std::mutex> g(L().Boards());
        b->notifications.push_back({0, "errorNavigate " + hubUrl, L().Run()});
        PostMessageW(b->window, kNotificationMessage, 0, 0);
        return;
    }
    // The transport's extra CA file, read at every navigation as the transport reads it.
    const char* ca = std::getenv("QUILVANE_CA_FILE");
    L().SendSetting(kCaFile, ca ? ca : "");
    std::string command = "jump " + Quote(*engineUrl);
    for (size_t i = 2; i < words.size(); ++i) command += " " + words[i];
    (void)line;
    {
        // The reader reads them when the engine ends.
        std::lock_guard<std::mutex> g(L().Boards());
        b->jumpHub = hubUrl;
        b->jumpEngine = *engineUrl;
        b->jumpCommand = command;
        b->jumpServed = false;
    }
    L().Send(Message{Kind::Command, b->key, 0, 0, 0, 0, 0, 0, command, -1});
}

} // namespace

// ---- The bridge's entry points ----

QV_EXPORT int32_t BridgeUsable() { return EnsureEngine(nullptr) ? 1 : 0; }

QV_EXPORT int32_t CreateBoard(HWND* out, HINSTANCE host, HWND parent, int32_t id, HostCallback callback) {
    if (!out) return 0;
    *out = nullptr;
    if (!EnsureEngine(nullptr) || !RegisterBoardClass(host)) return 0;
    HWND window = CreateWindowExW(0, kBoardClass, u"", WS_CHILD | WS_VISIBLE, 0, 0, 1, 1, parent,
                                  reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), host, nullptr);
    if (!window) return 0;
    auto* b = new Board;
    b->key = L().NextKey();
    b->parent = parent;
    b->window = window;
    b->id = id;
    b->callback = callback;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(b));
    {
        std::lock_guard<std::mutex> g(L().Boards());
        L().ByKey()[b->key] = b;
    }
    RECT r{};
    GetClientRect(window, &r);
    SendPixels(b, Kind::Create, r.right - r.left, r.bottom - r.top);
    *out = window;
    return 1;
}

QV_EXPORT int32_t TellBoard(int32_t* ok, HWND parent, int32_t id, char16_t** outText, int32_t* outLength,
                            const char16_t* in) {
    *ok = 1;
    *outText = nullptr;
    *outLength = 0;
    Board* b = FindBoard(parent, id);
    const std::string line = in ? w32c::Utf16ToUtf8(std::u16string_view(in)) : std::string();
    std::string reply;
    if (b) {
        const std::string name = line.substr(0, line.find(' '));
        EnsureEngine(name == "jump" ? b : nullptr);
        if (name == "jump") {
            Jump(b, line, SplitCommand(line));
        } else if (name == "call" || name == "commandstate" || name == "origin" || name == "freshframe") {
            const uint32_t serial = L().Expect();
            std::optional<std::string> answer;
            if (L().Send(Message{Kind::Command, b->key, serial, 0, 0, 0, 0, 0, line, -1})) answer = L().Await(serial);
            else L().Forget(serial);
            // A page function that did not answer is a failed call, apart from one that answered empty.
            if (!answer && name == "call") *ok = 0;
            reply = answer.value_or(std::string());
            if (name == "origin") reply = HubForm(b, reply);
        } else if (name == "relate") {
            // The other board by the hub's id under the same parent; the engine knows it by its key.
            const std::vector<std::string> words = SplitCommand(line);
            Board* other = words.size() > 1 ? FindBoard(b->parent, std::atoi(words[1].c_str())) : nullptr;
            if (other && other != b)
                L().Send(Message{Kind::Command, b->key, 0, 0, 0, 0, 0, 0, "relate " + std::to_string(other->key), -1});
        } else {
            if (name == "agent") AgentCommand() = line;
            L().Send(Message{Kind::Command, b->key, 0, 0, 0, 0, 0, 0, line, -1});
        }
    }
    *outText = Copy(reply, outLength);
    return 0;
}

QV_EXPORT void DestroyString(char16_t* text) { std::free(text); }

// For the tests: ends the engine and answers its wait status (-1 when none ran), so that an engine that
// ended with a sanitizer's exit code fails the suite that drove it.
QV_EXPORT int32_t qvwebbridge_end_engine() { return L().EndEngine(); }

// For the benchmark: runs the same page function count times inside the engine, with no round trip,
// and answers the microseconds it took (-1 without an engine or board).
QV_EXPORT int64_t qvwebbridge_inner_calls(HWND parent, int32_t id, const char16_t* callLine, int32_t count) {
    Board* b = FindBoard(parent, id);
    if (!b || !callLine) return -1;
    const uint32_t serial = L().Expect();
    if (!L().Send(Message{Kind::Evaluate, b->key, serial, count, 0, 0, 0, 0,
                          w32c::Utf16ToUtf8(std::u16string_view(callLine)), -1})) {
        L().Forget(serial);
        return -1;
    }
    const std::string reply = L().Await(serial).value_or(std::string());
    return reply.empty() ? -1 : std::strtoll(reply.c_str(), nullptr, 10);
}
