#pragma once
// The hub on a Linux desktop as a user meets it: a private Xvfb of a given size without a pinned desktop,
// the hub started on it as a process and driven through the X server (XTest input, other programs'
// requests).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/platform/PlatformServicesWin.h"
#include "framework/ui/controls/ZTStaticText.h"
#include "hub/tests/HubProcess.h"
#include "testkit/LoopbackServer.h"
#include "testkit/QuietSpawn.h"
#include "testkit/TempPrefix.h"
#include "testkit/XvfbServer.h"
#include "win32compat/testing/TestInput.h"
#include "win32compat/testing/TestSettings.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace hubdesktop {

using hubtest::HubProcess;

// Places of the hub's own controls from its window's top-right and bottom-left corners.
constexpr int kCaptionY = 11;
constexpr int kCloseFromRight = 15;
constexpr int kMaximizeFromRight = 33;
// A point of the search field between its placeholder and its icon; the field's face there is near black,
// unlike the menu area's grey around it.
constexpr int kSearchX = 142;
constexpr int kSearchFromBottom = 27;
constexpr uint32_t kSearchFaceMost = 0x10;
// The frame a maximised window keeps beyond the work area on each side.
constexpr int kMaximizedFrame = 8;
constexpr const char* kClipboardTool = "/usr/bin/xclip";
constexpr int kToolLimitMs = 10000;
// Lets the hub see the pointer arrive before the press, as a user's hand gives it.
constexpr unsigned long kPressDelayMs = 150;

// Places in the hub's window (1024x768 at its first start on a 1600x1000 screen): the launch rows and the
// page entries of the menu area, the login bar's Sign in button, the offline page's Try again button.
constexpr int kMenuX = 62;
constexpr int kSignInX = 587, kSignInY = 41;
// The job list button from the window's right edge: the frame, three menu buttons and the gaps between.
constexpr int kJobListFromRight = 8 + 2 + 3 * (48 + 2) + 24;
// The login bar's menu buttons from the window's right edge: the application menu, help, information.
constexpr int kApplicationMenuFromRight = 8 + 2 + 24;
constexpr int kHelpMenuFromRight = kApplicationMenuFromRight + 50;
constexpr int kInfoMenuFromRight = kHelpMenuFromRight + 50;
constexpr int kTryAgainX = 612, kTryAgainY = 443;
constexpr const char* kCompleted = "bridge delivers didComplete ";

// The local pages the hub completed loading, in order, from its bridge's trace.
inline std::vector<std::string> CompletedPages(const std::string& log) {
    std::vector<std::string> out;
    const size_t mark = std::string(kCompleted).size();
    for (size_t at = log.find(kCompleted); at != std::string::npos; at = log.find(kCompleted, at + 1)) {
        const size_t end = log.find('\n', at);
        const std::string url = log.substr(at + mark, end - at - mark);
        out.push_back(url.substr(url.find_last_of("/\\") + 1));
    }
    return out;
}

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

// The hub's windows come and go while the test looks at them: a window gone between the listing and the
// query is an answer ("not there"), not a reason for Xlib to end the test process.
inline int IgnoreVanishedWindow(Display*, XErrorEvent* error) {
    if (error->error_code == BadWindow || error->error_code == BadDrawable) return 0;
    ADD_FAILURE() << "X error " << int(error->error_code) << " on request " << int(error->request_code);
    return 0;
}

class HubDesktop : public ::testing::Test {
protected:
    bool StartServer(const std::string& screen) {
        const std::string program = xvfb::FindProgram();
        if (program.empty()) return false;
        if (!server_.Start(program, screen)) return false;
        display_ = XOpenDisplay(server_.Name().c_str());
        if (display_) previousHandler_ = XSetErrorHandler(&IgnoreVanishedWindow);
        return display_ != nullptr;
    }
    void TearDown() override { EndServer(); }
    // The test's own connection closes first: Xlib ends a process whose server goes away under it.
    void EndServer() {
        if (display_) {
            XCloseDisplay(display_);
            XSetErrorHandler(previousHandler_);
            display_ = nullptr;
        }
        server_.Stop();
    }

    std::vector<std::string> HubEnvironment(const std::vector<std::string>& more = {}) const {
        std::vector<std::string> env{"DISPLAY=" + server_.Name(), "QUILVANE_DESKTOP="};
        // The file chooser's toolkit keeps its settings, recent files and caches in the test's data root.
        const std::string toolkit = testkit::CurrentPrefix() + "/gtk";
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            env.push_back(std::string(name) + "=" + toolkit);
        env.insert(env.end(), more.begin(), more.end());
        return env;
    }

    // Waits, at most limitMs, on the server's events until test holds.
    bool WaitUntil(const std::function<bool()>& test, int limitMs = 60000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (std::chrono::steady_clock::now() < deadline) {
            XSync(display_, False);
            while (XPending(display_)) {
                XEvent e;
                XNextEvent(display_, &e);
            }
            if (test()) return true;
            pollfd p{ConnectionNumber(display_), POLLIN, 0};
            poll(&p, 1, 50);
        }
        return false;
    }

    // Whether the hub's page engine completed the offline page within the limit.
    bool OfflinePageCompleted(HubProcess& hub, int limitMs = 60000) {
        return WaitUntil([&] {
            const auto pages = CompletedPages(hub.Stderr());
            return std::find(pages.begin(), pages.end(), "offline.html") != pages.end();
        }, limitMs);
    }
    // The viewable top-level window of the process pid, or 0.
    unsigned long WindowOf(pid_t pid) {
        ::Window root = DefaultRootWindow(display_), parent = 0, *children = nullptr;
        unsigned int count = 0;
        unsigned long found = 0;
        if (!XQueryTree(display_, root, &root, &parent, &children, &count)) return 0;
        for (unsigned int i = 0; i < count && !found; ++i) {
            XWindowAttributes a{};
            if (!XGetWindowAttributes(display_, children[i], &a) || a.map_state != IsViewable) continue;
            char* name = nullptr;
            const bool titled = XFetchName(display_, children[i], &name) && name && std::string(name) == "Quilvane";
            if (name) XFree(name);
            if (titled && (pid == 0 || PidOf(children[i]) == static_cast<unsigned long>(pid))) found = children[i];
        }
        if (children) XFree(children);
        return found;
    }
    // The hub's main window, by its title (a program without _NET_WM_PID is still found), while it runs.
    unsigned long WaitForMainWindow(HubProcess& hub) {
        unsigned long w = 0;
        WaitUntil([&] { return (w = WindowOf(0)) != 0 || hub.WaitExit(0) != -1000; });
        return w;
    }
    // The top-level windows whose _NET_WM_PID is a process of that name.
    std::vector<unsigned long> WindowsOfProgram(const std::string& program) {
        std::vector<unsigned long> out;
        ::Window root = DefaultRootWindow(display_), parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display_, root, &root, &parent, &children, &count)) return out;
        for (unsigned int i = 0; i < count; ++i) {
            const unsigned long pid = PidOf(children[i]);
            std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
            std::string name;
            if (pid && std::getline(comm, name) && name == program) out.push_back(children[i]);
        }
        if (children) XFree(children);
        return out;
    }
    std::vector<unsigned long> Cardinals(unsigned long window, const char* name) {
        return xvfb::Cardinals(display_, window, name);
    }
    unsigned long PidOf(unsigned long window) {
        const std::vector<unsigned long> pid = Cardinals(window, "_NET_WM_PID");
        return pid.size() == 1 ? pid[0] : 0;
    }
    Geometry GeometryOf(unsigned long window) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(display_, window, &a)) return {};
        return Geometry{a.x, a.y, a.width, a.height};
    }
    // The width the hub's alerts give the text (one line): the hub's font and scale calls on the same screen.
    int TextWidth(const std::string& text) {
        int width = 0;
        {
            w32c::testsettings::ScopedSetting font("QUILVANE_MENU_FONT_SIZE", hubtest::kMenuFontSize);
            w32c::testsettings::ScopedSetting display("DISPLAY", server_.Name().c_str());
            w32c::testinput::SetDesktop(nullptr);
            const bool registry = Zantor::ZTIdentifierRegistry::GetInstance() == nullptr;
            if (registry) Zantor::ZTIdentifierRegistry::Create();
            Zantor::InstallPlatformServices();
            Zantor::ResetScreenScaleForTesting();
            Zantor::SetSystemFontKind(6);
            Zantor::CreateFontManager();
            Zantor::SetSystemFont(Zantor::FontIdInterface.Get(), 6);
            auto measure = Zantor::ZTStaticText::Create();
            measure->SetText(Zantor::ZTString(text.c_str()));
            const Zantor::SRect fitting = measure->GetFittingRect();
            width = fitting.right - fitting.left;
            measure.reset();
            Zantor::DeleteFontManager();
            Zantor::ResetScreenScaleForTesting();
            if (registry) Zantor::ZTIdentifierRegistry::Destroy();
        }
        w32c::testinput::SetDesktop(nullptr);
        return width;
    }
    uint32_t Pixel(unsigned long window, int x, int y) {
        const auto one = xvfb::Screenshot(display_, window, x + 1, y + 1);
        return one.empty() ? 0 : one.back();
    }

    void Click(int x, int y) {
        XTestFakeMotionEvent(display_, -1, x, y, 0);
        XTestFakeButtonEvent(display_, 1, True, kPressDelayMs);
        XTestFakeButtonEvent(display_, 1, False, 0);
        XSync(display_, False);
    }
    // Opens the menu of the login bar's button, clicked again while the hub, still starting, has not taken
    // the click: the menu's window, 0 when it did not open. A window up before it is not taken for it.
    unsigned long OpenMenu(unsigned long window, int button, unsigned long before = 0) {
        const Geometry g = GeometryOf(window);
        unsigned long menu = 0;
        for (int attempt = 0; attempt < 10 && !menu; ++attempt) {
            Click(g.x + g.width - button, g.y + kSignInY);
            WaitUntil([&] {
                menu = TopWindowOtherThan(window);
                if (menu == before) menu = 0;
                return menu != 0;
            }, 3000);
        }
        return menu;
    }
    void Key(KeySym sym, KeySym modifier = 0) {
        const KeyCode code = XKeysymToKeycode(display_, sym), held = modifier ? XKeysymToKeycode(display_, modifier) : 0;
        if (held) XTestFakeKeyEvent(display_, held, True, 0);
        XTestFakeKeyEvent(display_, code, True, kPressDelayMs);
        XTestFakeKeyEvent(display_, code, False, 0);
        if (held) XTestFakeKeyEvent(display_, held, False, 0);
        XSync(display_, False);
    }
    void Type(const std::string& letters) {
        for (char c : letters) Key(XStringToKeysym(std::string(1, c).c_str()));
    }
    void SendDelete(unsigned long window) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = window;
        e.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(XInternAtom(display_, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, window, False, NoEventMask, &e);
        XSync(display_, False);
    }
    // Number of viewable top-level windows on the screen.
    int ViewableCount() {
        ::Window root = DefaultRootWindow(display_), parent = 0, *children = nullptr;
        unsigned int count = 0;
        int viewable = 0;
        if (!XQueryTree(display_, root, &root, &parent, &children, &count)) return 0;
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes a{};
            if (XGetWindowAttributes(display_, children[i], &a) && a.map_state == IsViewable) ++viewable;
        }
        if (children) XFree(children);
        return viewable;
    }
    // The last viewable top-level window (the newest shown) that is not window.
    unsigned long TopWindowOtherThan(unsigned long window) {
        ::Window root = DefaultRootWindow(display_), parent = 0, *children = nullptr;
        unsigned int count = 0;
        unsigned long found = 0;
        if (!XQueryTree(display_, root, &root, &parent, &children, &count)) return 0;
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes a{};
            if (children[i] != window && XGetWindowAttributes(display_, children[i], &a) && a.map_state == IsViewable)
                found = children[i];
        }
        if (children) XFree(children);
        return found;
    }
    // Waits for a window other than the main one and those listed; 0 past the limit.
    unsigned long WaitForNewWindow(unsigned long window, const std::vector<unsigned long>& seen, int limitMs = 20000) {
        unsigned long found = 0;
        WaitUntil([&] {
            found = TopWindowOtherThan(window);
            for (unsigned long s : seen)
                if (found == s) found = 0;
            return found != 0;
        }, limitMs);
        return found;
    }
    // The application menu's entry chosen with the keys; the windows up before and the menu, which later
    // looks pass over.
    std::vector<unsigned long> ChooseToolEntry(unsigned long window, int downs) {
        const unsigned long before = TopWindowOtherThan(window);
        const unsigned long menu = OpenMenu(window, kApplicationMenuFromRight, before);
        EXPECT_NE(menu, 0u) << "no application menu";
        for (int i = 0; i < downs; ++i) Key(XK_Down);
        Key(XK_Return);
        return {before, menu};
    }
    // The file chooser an entry opened, once it stands centred over the main window under the pointer,
    // where it takes the keys; 0 past the limit.
    unsigned long WaitForChooser(unsigned long window, const std::vector<unsigned long>& seen, int limitMs = 20000) {
        const unsigned long chooser = WaitForNewWindow(window, seen, limitMs);
        if (!chooser) return 0;
        const auto centre = [&](unsigned long w) {
            const Geometry g = GeometryOf(w);
            return std::pair{g.x + g.width / 2, g.y + g.height / 2};
        };
        if (!WaitUntil([&] { return centre(chooser) == centre(window); }, limitMs)) return 0;
        XTestFakeMotionEvent(display_, -1, centre(chooser).first, centre(chooser).second, 0);
        XSync(display_, False);
        return chooser;
    }
    // Whether the hub reached the loopback service within the limit: its first request there is for the
    // software-risk list.
    bool ServiceReached(const testkit::LoopbackServer& service, int limitMs = 30000) {
        return WaitUntil([&] {
            for (const auto& c : service.Captures())
                if (c.path == "/svc/en-us/risks.xml") return true;
            return false;
        }, limitMs);
    }
    // Clicks the search field at the bottom of the menu area; true once its entry window shows.
    bool OpenSearchEntry(unsigned long window) {
        const Geometry g = GeometryOf(window);
        const int shown = ViewableCount();
        Click(g.x + kSearchX, g.y + g.height - kSearchFromBottom);
        return WaitUntil([&] { return ViewableCount() > shown; }, 20000);
    }
    // The clipboard tool takes the selection with the file's text; its parent returns once it does.
    bool OfferWithClipboardTool(const std::string& file) {
        const pid_t pid = testkit::QuietSpawn({kClipboardTool, "-display", server_.Name(), "-selection", "clipboard",
                                               "-i", file});
        int status = -1;
        return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    // The clipboard tool on the test's server; what it printed.
    std::string RunClipboardTool(const std::vector<std::string>& args) {
        std::vector<std::string> argv{kClipboardTool, "-display", server_.Name(), "-selection", "clipboard"};
        argv.insert(argv.end(), args.begin(), args.end());
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return "<no pipe>";
        const pid_t pid = testkit::QuietSpawn(argv, testkit::SpawnOptions{nullptr, fds[1], 1, false});
        close(fds[1]);
        std::string out;
        char buffer[4096];
        for (;;) {
            pollfd p{fds[0], POLLIN, 0};
            if (pid < 0 || poll(&p, 1, kToolLimitMs) <= 0) break;
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n <= 0) break;
            out.append(buffer, size_t(n));
        }
        close(fds[0]);
        if (pid > 0) waitpid(pid, nullptr, 0);
        return out;
    }
    static bool Crashed(const std::string& log) {
        for (const char* sign : {"XIO", "double free", "corruption", "X Error of failed request", "Segmentation"})
            if (log.find(sign) != std::string::npos) return true;
        return false;
    }

    xvfb::Server server_;
    Display* display_ = nullptr;
    XErrorHandler previousHandler_ = nullptr;
};

} // namespace hubdesktop
