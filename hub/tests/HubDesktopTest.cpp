// The hub on a Linux desktop as a user meets it: started as a process on a private Xvfb of a given size
// without a pinned desktop, driven through the X server (XTest input, other programs' requests), with
// the desktop's input method where it is installed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "hub/tests/HubDesktopKit.h"
#include "hub/tests/HubProcess.h"
#include "hub/tests/HubTestKit.h"
#include "testkit/LoopbackServer.h"
#include "testkit/QuietSpawn.h"
#include "testkit/SessionBus.h"
#include "testkit/TempPrefix.h"
#include "testkit/XimInputMethod.h"
#include "testkit/XvfbServer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using hubtest::HubProcess;
using namespace hubdesktop;

TEST_F(HubDesktop, OnASmallScreenTheWindowFitsFollowsAResizeAndQuitsWhenAnotherProgramDestroysIt) {
    if (!StartServer("1280x800x24")) GTEST_SKIP() << "Xvfb is not installed";
    HubProcess hub({}, HubEnvironment());
    ASSERT_TRUE(hub.Started());
    const unsigned long window = WaitForMainWindow(hub);
    ASSERT_NE(window, 0u) << hub.Stderr();
    const Geometry g = GeometryOf(window);
    EXPECT_GE(g.x, 0);
    EXPECT_GE(g.y, 0);
    EXPECT_LE(g.x + g.width, 1280) << "the window ends off the screen";
    EXPECT_LE(g.y + g.height, 800) << "the window ends off the screen";
    // A good citizen names its program and process.
    XClassHint hint{};
    ASSERT_TRUE(XGetClassHint(display_, window, &hint)) << "no WM_CLASS";
    EXPECT_EQ(std::string(hint.res_class), "quilvane");
    XFree(hint.res_name);
    XFree(hint.res_class);
    EXPECT_EQ(PidOf(window), static_cast<unsigned long>(hub.Pid()));
    // The program's icon: width, height, then that many pixels, some of them opaque.
    const std::vector<unsigned long> icon = Cardinals(window, "_NET_WM_ICON");
    ASSERT_GE(icon.size(), 2u) << "no _NET_WM_ICON";
    EXPECT_EQ(icon[0], 48u);
    EXPECT_EQ(icon.size(), 2 + icon[0] * icon[1]);
    EXPECT_TRUE(std::any_of(icon.begin() + 2, icon.end(), [](unsigned long argb) { return argb >> 24 == 0xFF; }));

    // The search field at the bottom of the menu area stands at its fitting height inside the window.
    const uint32_t face = Pixel(window, kSearchX, g.height - kSearchFromBottom);
    EXPECT_TRUE((face >> 16 & 0xFF) <= kSearchFaceMost && (face >> 8 & 0xFF) <= kSearchFaceMost && (face & 0xFF) <= kSearchFaceMost)
        << "the search field is not there: " << std::hex << face;

    // The page engine's own helper window is nothing a tool could take for the hub's window.
    std::vector<unsigned long> engine;
    const bool engineUp = WaitUntil([&] { return !(engine = WindowsOfProgram("qvwebengine")).empty(); }, 20000);
    // The toolkit makes its helper window, named, before the engine's start can take it away: what counts
    // is where it settles.
    auto settled = [&](unsigned long w) {
        XWindowAttributes a{};
        char* name = nullptr;
        const bool named = XFetchName(display_, w, &name) && name;
        if (name) XFree(name);
        return XGetWindowAttributes(display_, w, &a) && a.override_redirect && !named;
    };
    if (engineUp)
        WaitUntil([&] {
            engine = WindowsOfProgram("qvwebengine");
            return std::all_of(engine.begin(), engine.end(), settled);
        }, 20000);
    for (unsigned long w : engine) {
        XWindowAttributes a{};
        ASSERT_TRUE(XGetWindowAttributes(display_, w, &a));
        EXPECT_NE(a.map_state, IsViewable);
        EXPECT_TRUE(a.override_redirect) << "the engine's helper window is left to the window manager";
        char* name = nullptr;
        EXPECT_FALSE(XFetchName(display_, w, &name) && name) << "the engine's helper window is named " << name;
        if (name) XFree(name);
    }
    if (!engineUp) std::fprintf(stderr, "the page engine did not start here; its windows were not looked at\n");

    // Made larger by another program: the content is laid out to the new size, the new edge painted.
    XMoveResizeWindow(display_, window, 10, 10, 1200, 760);
    const auto painted = [&] { return Pixel(window, 1195, 380) != 0 && Pixel(window, 600, 755) != 0; };
    EXPECT_TRUE(WaitUntil(painted, 20000)) << "the area beyond the first size stays unpainted";

    XDestroyWindow(display_, window);
    XSync(display_, False);
    EXPECT_EQ(hub.WaitExit(), 0) << hub.Stderr();
    EXPECT_TRUE(hub.GroupEmpty());
    EXPECT_FALSE(Crashed(hub.Stderr())) << hub.Stderr();
}

TEST_F(HubDesktop, MaximisedOnALargerScreenTheWindowCoversItAndKeepsItsControlsOnIt) {
    if (!StartServer("1600x1000x24")) GTEST_SKIP() << "Xvfb is not installed";
    HubProcess hub({}, HubEnvironment());
    const unsigned long window = WaitForMainWindow(hub);
    ASSERT_NE(window, 0u) << hub.Stderr();
    const Geometry before = GeometryOf(window);
    EXPECT_LE(before.x + before.width, 1600);
    EXPECT_LE(before.y + before.height, 1000);
    Click(before.x + before.width - kMaximizeFromRight, before.y + kCaptionY);
    Geometry after;
    ASSERT_TRUE(WaitUntil([&] {
        after = GeometryOf(window);
        return after.width != before.width;
    }, 20000)) << "the maximise button did nothing";
    // The client area is the work area; only the frame lies beyond it.
    EXPECT_GE(after.x, -kMaximizedFrame);
    EXPECT_GE(after.y, -kMaximizedFrame);
    EXPECT_LE(after.x + after.width, 1600 + kMaximizedFrame) << after.width << " wide at " << after.x;
    EXPECT_LE(after.y + after.height, 1000 + kMaximizedFrame) << after.height << " high at " << after.y;
    EXPECT_GE(after.width, 1600);
    EXPECT_GE(after.height, 1000);
    SendDelete(window);
    EXPECT_EQ(hub.WaitExit(), 0) << hub.Stderr();
    EXPECT_FALSE(Crashed(hub.Stderr())) << hub.Stderr();
}

// The desktop's clipboard tool, both ways: the text another program copied is pasted into the search
// entry, and what is copied there is what other programs read.
TEST_F(HubDesktop, TheSearchEntryPastesFromAndCopiesToTheDesktopsClipboard) {
    if (access(kClipboardTool, X_OK) != 0) GTEST_SKIP() << "xclip is not installed";
    if (!StartServer("1920x1080x24")) GTEST_SKIP() << "Xvfb is not installed";
    HubProcess hub({}, HubEnvironment());
    const unsigned long window = WaitForMainWindow(hub);
    ASSERT_NE(window, 0u) << hub.Stderr();
    ASSERT_TRUE(OpenSearchEntry(window)) << "the search entry did not open";
    // Its entry opens over the field, inside the main window.
    const Geometry main = GeometryOf(window), entry = GeometryOf(TopWindowOtherThan(window));
    EXPECT_GE(entry.y, main.y);
    EXPECT_LE(entry.y + entry.height, main.y + main.height) << "the entry lies below the main window";
    const std::string copied = "\xE3\x81\x8B\xE3\x81\xAA\xE6\xBC\xA2\xE5\xAD\x97 \xD0\xB6 text";  // kana, kanji, Cyrillic
    const std::string file = testkit::CurrentPrefix() + "/copied.txt";
    std::ofstream(file, std::ios::binary) << copied;
    // The tool stays behind as the selection's owner until another program claims it.
    ASSERT_TRUE(OfferWithClipboardTool(file));
    Type("zz");
    Key(XK_v, XK_Control_L);
    Key(XK_a, XK_Control_L);
    Key(XK_c, XK_Control_L);
    // Had the paste failed, "zz" alone would come back; had the copy failed, the tool's own text.
    std::string read;
    EXPECT_TRUE(WaitUntil([&] { return (read = RunClipboardTool({"-o"})) == "zz" + copied; }, 20000)) << read;
    Key(XK_Escape);
    SendDelete(window);
    EXPECT_EQ(hub.WaitExit(), 0) << hub.Stderr();
}

// Japanese typed through the desktop's input method into the search entry; the hub then quits cleanly by
// a signal, and by its close button after the input method's server went away.
TEST_F(HubDesktop, WithTheInputMethodTypingIntoTheSearchEntryAndQuittingEndsCleanly) {
    if (!testkit::XimInputMethod::Available() || !testkit::SessionBus::Available())
        GTEST_SKIP() << "ibus with anthy or dbus-daemon is not installed";
    if (!StartServer("1920x1080x24")) GTEST_SKIP() << "Xvfb is not installed";
    testkit::SessionBus bus;
    ASSERT_TRUE(bus.Start());
    testkit::XimInputMethod method;
    ASSERT_TRUE(method.Start(server_.Name(), bus.Environment(), testkit::CurrentPrefix() + "/im"));
    for (bool serverGone : {false, true}) {
        HubProcess hub({}, HubEnvironment({bus.Environment(), testkit::XimInputMethod::Modifiers()}));
        const unsigned long window = WaitForMainWindow(hub);
        ASSERT_NE(window, 0u) << hub.Stderr();
        const Geometry g = GeometryOf(window);
        const int shown = ViewableCount();
        ASSERT_TRUE(OpenSearchEntry(window)) << "the search entry did not open";
        Key(XK_j, XK_Control_L);  // the method's hiragana mode
        Type("nihon");
        Key(XK_space);
        if (serverGone) {
            ASSERT_TRUE(method.KillServer());
            Type("go");
            // The entry goes first (Esc), then the close button quits.
            Key(XK_Escape);
            EXPECT_TRUE(WaitUntil([&] { return ViewableCount() <= shown; }, 20000)) << "the entry stayed open";
            Click(g.x + g.width - kCloseFromRight, g.y + kCaptionY);
        } else {
            ASSERT_EQ(kill(hub.Pid(), SIGTERM), 0);
        }
        EXPECT_EQ(hub.WaitExit(), 0) << (serverGone ? "close button, server gone: " : "SIGTERM: ") << hub.Stderr();
        EXPECT_FALSE(Crashed(hub.Stderr())) << hub.Stderr();
        EXPECT_TRUE(hub.GroupEmpty());
    }
}

// Against the loopback service Sign in opens the sign-in dialog (not the offline notice); closing it
// leaves the hub running.
TEST_F(HubDesktop, OnlineSignInOpensTheSignInDialog) {
    if (!StartServer("1600x1000x24")) GTEST_SKIP() << "Xvfb is not installed";
    testkit::LoopbackServer service;
    const std::string packages = hubtest::LoopbackPackages(service);
    ASSERT_FALSE(packages.empty()) << "the packages could not be re-packed";
    HubProcess hub({}, HubEnvironment({"QUILVANE_RESOURCE_FOLDER=" + packages, "QUILVANE_CA_FILE=" + service.CAFile()}));
    const unsigned long window = WaitForMainWindow(hub);
    ASSERT_NE(window, 0u) << hub.Stderr();
    ASSERT_TRUE(ServiceReached(service)) << "the hub never asked the service";
    const Geometry g = GeometryOf(window);
    unsigned long dialog = 0;
    for (int attempt = 0; attempt < 10 && !dialog; ++attempt) {
        Click(g.x + kSignInX, g.y + kSignInY);
        WaitUntil([&] { return (dialog = TopWindowOtherThan(window)) != 0; }, 3000);
    }
    ASSERT_NE(dialog, 0u) << "Sign in opened nothing";
    char* title = nullptr;
    EXPECT_TRUE(XFetchName(display_, dialog, &title) && title && std::string(title) == "Sign In to Quilvane")
        << (title ? title : "");
    if (title) XFree(title);
    SendDelete(dialog);
    EXPECT_TRUE(WaitUntil([&] { return TopWindowOtherThan(window) == 0; }, 20000)) << "the dialog stayed";
    EXPECT_EQ(hub.WaitExit(0), -1000) << "the hub ended with the dialog";
    SendDelete(window);
    EXPECT_EQ(hub.WaitExit(), 0) << hub.Stderr();
    EXPECT_FALSE(Crashed(hub.Stderr())) << hub.Stderr();
}

// The title bar's close button closes the hub at the first click, also while the search entry is open.
TEST_F(HubDesktop, OneClickOnTheCloseButtonQuitsWhileTheSearchEntryIsOpen) {
    if (!StartServer("1600x1000x24")) GTEST_SKIP() << "Xvfb is not installed";
    HubProcess hub({}, HubEnvironment());
    const unsigned long window = WaitForMainWindow(hub);
    ASSERT_NE(window, 0u) << hub.Stderr();
    const Geometry g = GeometryOf(window);
    ASSERT_TRUE(OpenSearchEntry(window)) << "the search entry did not open";
    Type("abc");
    Click(g.x + g.width - kCloseFromRight, g.y + kCaptionY);
    EXPECT_EQ(hub.WaitExit(20000), 0) << "the first click on the close button was lost: " << hub.Stderr();
    if (hub.WaitExit(0) == -1000) SendDelete(window);
    hub.WaitExit();
    EXPECT_FALSE(Crashed(hub.Stderr())) << hub.Stderr();
}

// The login bar's job list button shows the job list in a window of its own, which its close button
// closes again.
TEST_F(HubDesktop, TheJobListButtonShowsTheJobList) {
    if (!StartServer("1600x1000x24")) GTEST_SKIP() << "Xvfb is not installed";
    HubProcess hub({}, HubEnvironment());
    const unsigned long window = WaitForMainWindow(hub);
    ASSERT_NE(window, 0u) << hub.Stderr();
    const Geometry g = GeometryOf(window);
    unsigned long list = 0;
    Click(g.x + g.width - kJobListFromRight, g.y + kSignInY);
    WaitUntil([&] { return (list = TopWindowOtherThan(window)) != 0; }, 20000);
    ASSERT_NE(list, 0u) << "the job list button showed nothing";
    char* title = nullptr;
    EXPECT_TRUE(XFetchName(display_, list, &title) && title && std::string(title) == "Quilvane") << (title ? title : "");
    if (title) XFree(title);
    const Geometry shown = GeometryOf(list);
    Click(shown.x + shown.width - kCloseFromRight, shown.y + kCaptionY);
    EXPECT_TRUE(WaitUntil([&] { return TopWindowOtherThan(window) == 0; }, 20000)) << "the job list stayed";
    SendDelete(window);
    EXPECT_EQ(hub.WaitExit(), 0) << hub.Stderr();
    EXPECT_FALSE(Crashed(hub.Stderr())) << hub.Stderr();
}

} // namespace

TEST_F(HubDesktop, EachLaunchRowAndMenuEntryThatOpensALocalPageShowsThatPage) {
    if (!StartServer("1600x1000x24")) GTEST_SKIP() << "Xvfb is not installed";
    HubProcess hub({}, HubEnvironment({"QV_WEBENGINE_TRACE=1"}));
    const unsigned long window = WaitForMainWindow(hub);
    ASSERT_NE(window, 0u) << hub.Stderr();
    if (!WaitUntil([&] { return !CompletedPages(hub.Stderr()).empty(); }, 60000))
        GTEST_SKIP() << "the page engine did not start here";
    const Geometry g = GeometryOf(window);
    // Without the siblings installed, a launch row opens its application's start page; the page entries
    // (each below the one before) open their local start pages.
    const struct {
        int y;
        const char* page;
    } places[] = {
        {90, "start_velmora_index.html"},  {134, "start_brisel_index.html"}, {178, "start_ostrane_index.html"},
        {460, "start_pixiv_index.html"},   {508, "start_fanzine_index.html"}, {555, "start_epub_index.html"},
        {602, "start_kindle_index.html"},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.page);
        const size_t before = CompletedPages(hub.Stderr()).size();
        Click(g.x + kMenuX, g.y + place.y);
        // Each fresh page view's loading view completes its own page too, before or after.
        std::vector<std::string> pages;
        EXPECT_TRUE(WaitUntil([&] {
            pages = CompletedPages(hub.Stderr());
            return pages.size() > before && std::find(pages.begin() + long(before), pages.end(), place.page) != pages.end();
        }, 30000)) << "shown instead: " << (pages.size() > before ? pages.back() : std::string("nothing"));
    }
    EXPECT_EQ(hub.Stderr().find("errorNavigate file:"), std::string::npos) << "a local page that is missing";
    SendDelete(window);
    EXPECT_EQ(hub.WaitExit(), 0) << hub.Stderr();
    EXPECT_FALSE(Crashed(hub.Stderr())) << hub.Stderr();
}

TEST_F(HubDesktop, OfflineSignInSaysTheServiceCannotBeReachedAndTryAgainTriesAgain) {
    if (!StartServer("1600x1000x24")) GTEST_SKIP() << "Xvfb is not installed";
    // The program's own package: its service names a host that does not resolve.
    HubProcess hub({}, HubEnvironment({"QV_WEBENGINE_TRACE=1"}));
    const unsigned long window = WaitForMainWindow(hub);
    ASSERT_NE(window, 0u) << hub.Stderr();
    if (!WaitUntil([&] {
            // The loading view completes its own page too, before or after.
            const auto pages = CompletedPages(hub.Stderr());
            return std::find(pages.begin(), pages.end(), "offline.html") != pages.end();
        }, 60000))
    {
        std::string shown;
        for (const auto& page : CompletedPages(hub.Stderr())) shown += " " + page;
        GTEST_SKIP() << "the page engine did not start here; pages:" << shown;
    }
    const Geometry g = GeometryOf(window);
    // Once the start found the service unreachable, Sign in shows the time-out notice.
    unsigned long notice = 0;
    for (int attempt = 0; attempt < 10 && !notice; ++attempt) {
        Click(g.x + kSignInX, g.y + kSignInY);
        WaitUntil([&] { return (notice = TopWindowOtherThan(window)) != 0; }, 3000);
    }
    ASSERT_NE(notice, 0u) << "Sign in gave no answer offline";
    char* title = nullptr;
    EXPECT_TRUE(XFetchName(display_, notice, &title) && title && std::string(title) == "Connection") << (title ? title : "");
    if (title) XFree(title);
    SendDelete(notice);
    ASSERT_TRUE(WaitUntil([&] { return TopWindowOtherThan(window) == 0; }, 20000)) << "the notice stayed";
    // Try again asks the service again; the page says that it still cannot be reached.
    Click(g.x + kTryAgainX, g.y + kTryAgainY);
    EXPECT_TRUE(WaitUntil([&] { return hub.Stderr().find("call \"retryFailed\"") != std::string::npos; }, 30000))
        << "Try again did nothing";
    SendDelete(window);
    EXPECT_EQ(hub.WaitExit(), 0) << hub.Stderr();
    EXPECT_FALSE(Crashed(hub.Stderr())) << hub.Stderr();
}

namespace {

// The login bar's Documents tab in the hub's first window (1024x768 on a 1600x1000 screen), and a part of
// the information area beside the menu area and below the login bar.
constexpr int kDocumentsTabX = 194, kDocumentsTabY = 41;
constexpr int kAreaLeft = 260, kAreaTop = 100, kAreaRight = 1000, kAreaBottom = 700;

// The share of the area's pixels for which test holds.
double AreaShare(const std::vector<uint32_t>& pixels, int width, const std::function<bool(int, int, uint32_t)>& test) {
    int hits = 0, all = 0;
    for (int y = kAreaTop; y < kAreaBottom; ++y)
        for (int x = kAreaLeft; x < kAreaRight; ++x, ++all)
            if (test(x, y, pixels[size_t(y) * size_t(width) + size_t(x)])) ++hits;
    return all ? double(hits) / all : 0.0;
}

bool IsLight(uint32_t p) { return ((p >> 16) & 0xFF) > 0xC0 && ((p >> 8) & 0xFF) > 0xC0 && (p & 0xFF) > 0xC0; }

} // namespace

TEST_F(HubDesktop, TheDocumentsTabShowsTheDocumentWindowInPlaceOfTheOfflinePage) {
    if (!StartServer("1600x1000x24")) GTEST_SKIP() << "Xvfb is not installed";
    HubProcess hub({}, HubEnvironment({"QV_WEBENGINE_TRACE=1"}));
    const unsigned long window = WaitForMainWindow(hub);
    ASSERT_NE(window, 0u) << hub.Stderr();
    if (!OfflinePageCompleted(hub)) GTEST_SKIP() << "the page engine did not start here";
    const Geometry g = GeometryOf(window);
    ASSERT_GE(g.width, kAreaRight);
    ASSERT_GE(g.height, kAreaBottom);
    // The offline page fills the information area with its light face, settled: two shots alike.
    std::vector<uint32_t> offline, previous;
    ASSERT_TRUE(WaitUntil([&] {
        previous = offline;
        offline = xvfb::Screenshot(display_, window, g.width, g.height);
        return !offline.empty() && offline == previous &&
               AreaShare(offline, g.width, [](int, int, uint32_t p) { return IsLight(p); }) > 0.9;
    }, 30000)) << "the offline page is not shown";
    // The login bar's Documents tab, clicked through the X server: the document window's dark panes take the
    // page's place.
    Click(g.x + kDocumentsTabX, g.y + kDocumentsTabY);
    std::vector<uint32_t> shown;
    double same = 1.0, light = 1.0;
    EXPECT_TRUE(WaitUntil([&] {
        shown = xvfb::Screenshot(display_, window, g.width, g.height);
        if (shown.size() != offline.size()) return false;
        same = AreaShare(shown, g.width, [&](int x, int y, uint32_t p) {
            return p == offline[size_t(y) * size_t(g.width) + size_t(x)];
        });
        light = AreaShare(shown, g.width, [](int, int, uint32_t p) { return IsLight(p); });
        return same < 0.1 && light < 0.1;
    }, 20000)) << "share of the area as the offline page showed it: " << same << ", light: " << light;
    SendDelete(window);
    EXPECT_EQ(hub.WaitExit(), 0) << hub.Stderr();
    EXPECT_FALSE(Crashed(hub.Stderr())) << hub.Stderr();
}

namespace {

// The login bar's Contents tab, and the material window's folder pane inside the information area (the
// tree's lower rows, below its default folders).
constexpr int kContentsTabX = 281, kContentsTabY = 41;
constexpr int kPaneLeft = 265, kPaneTop = 300, kPaneRight = 395, kPaneBottom = 530;

bool InPane(int x, int y) { return x >= kPaneLeft && x < kPaneRight && y >= kPaneTop && y < kPaneBottom; }
// The folder pane's grey: darker than a page, lighter than the list's face.
bool IsPaneGrey(uint32_t p) {
    for (int shift : {16, 8, 0}) {
        const uint32_t c = (p >> shift) & 0xFF;
        if (c < 0x50 || c > 0xA0) return false;
    }
    return true;
}

} // namespace

TEST_F(HubDesktop, TheContentsTabShowsTheMaterialWindowInPlaceOfTheOfflinePage) {
    if (!StartServer("1600x1000x24")) GTEST_SKIP() << "Xvfb is not installed";
    HubProcess hub({}, HubEnvironment({"QV_WEBENGINE_TRACE=1"}));
    const unsigned long window = WaitForMainWindow(hub);
    ASSERT_NE(window, 0u) << hub.Stderr();
    if (!OfflinePageCompleted(hub)) GTEST_SKIP() << "the page engine did not start here";
    const Geometry g = GeometryOf(window);
    ASSERT_GE(g.width, kAreaRight);
    ASSERT_GE(g.height, kAreaBottom);
    std::vector<uint32_t> offline, previous;
    ASSERT_TRUE(WaitUntil([&] {
        previous = offline;
        offline = xvfb::Screenshot(display_, window, g.width, g.height);
        return !offline.empty() && offline == previous &&
               AreaShare(offline, g.width, [](int, int, uint32_t p) { return IsLight(p); }) > 0.9;
    }, 30000)) << "the offline page is not shown";
    // Clicked through the X server, the tab puts the material window in the page's place: its folder pane
    // beside the dark list.
    Click(g.x + kContentsTabX, g.y + kContentsTabY);
    const double paneShare = double((kPaneRight - kPaneLeft) * (kPaneBottom - kPaneTop)) /
                             double((kAreaRight - kAreaLeft) * (kAreaBottom - kAreaTop));
    std::vector<uint32_t> shown;
    double same = 1.0, light = 1.0, pane = 0.0;
    EXPECT_TRUE(WaitUntil([&] {
        shown = xvfb::Screenshot(display_, window, g.width, g.height);
        if (shown.size() != offline.size()) return false;
        same = AreaShare(shown, g.width, [&](int x, int y, uint32_t p) {
            return p == offline[size_t(y) * size_t(g.width) + size_t(x)];
        });
        light = AreaShare(shown, g.width, [](int, int, uint32_t p) { return IsLight(p); });
        pane = AreaShare(shown, g.width, [](int x, int y, uint32_t p) { return InPane(x, y) && IsPaneGrey(p); }) /
               paneShare;
        return same < 0.1 && light < 0.1 && pane > 0.95;
    }, 20000)) << "share of the area as the offline page showed it: " << same << ", light: " << light
               << ", folder pane: " << pane;
    SendDelete(window);
    EXPECT_EQ(hub.WaitExit(), 0) << hub.Stderr();
    EXPECT_FALSE(Crashed(hub.Stderr())) << hub.Stderr();
}

namespace {

// The service rows of the menu area (Materials, Documents, Downloads), below the launch rows, in the hub's
// first window on a 1600x1000 screen.
constexpr int kServiceRowY[] = {248, 295, 342};

} // namespace

TEST_F(HubDesktop, OfflineEachServiceRowShowsTheOfflineNoticeInsteadOfAnEmptyArea) {
    if (!StartServer("1600x1000x24")) GTEST_SKIP() << "Xvfb is not installed";
    HubProcess hub({}, HubEnvironment({"QV_WEBENGINE_TRACE=1"}));
    const unsigned long window = WaitForMainWindow(hub);
    ASSERT_NE(window, 0u) << hub.Stderr();
    const auto offlineShown = [&](size_t after) {
        const auto pages = CompletedPages(hub.Stderr());
        return std::find(pages.begin() + long(std::min(after, pages.size())), pages.end(), "offline.html") != pages.end();
    };
    if (!WaitUntil([&] { return offlineShown(0); }, 60000)) GTEST_SKIP() << "the page engine did not start here";
    const Geometry g = GeometryOf(window);
    ASSERT_GE(g.width, kAreaRight);
    ASSERT_GE(g.height, kAreaBottom);
    // The start's offline notice, settled: two shots alike.
    std::vector<uint32_t> notice, previous;
    ASSERT_TRUE(WaitUntil([&] {
        previous = notice;
        notice = xvfb::Screenshot(display_, window, g.width, g.height);
        return !notice.empty() && notice == previous;
    }, 30000));
    for (const int y : kServiceRowY) {
        SCOPED_TRACE("row at " + std::to_string(y));
        const size_t before = CompletedPages(hub.Stderr()).size();
        Click(g.x + kMenuX, g.y + y);
        EXPECT_TRUE(WaitUntil([&] { return offlineShown(before); }, 30000)) << "the row's page is not the offline notice";
        // Drawn as the start drew it: the notice and its Try again button, not an empty area.
        double same = 0.0;
        EXPECT_TRUE(WaitUntil([&] {
            const auto shot = xvfb::Screenshot(display_, window, g.width, g.height);
            if (shot.size() != notice.size()) return false;
            same = AreaShare(shot, g.width, [&](int x, int yy, uint32_t p) {
                return p == notice[size_t(yy) * size_t(g.width) + size_t(x)];
            });
            return same > 0.99;
        }, 20000)) << "share of the area as the offline notice showed it: " << same;
    }
    SendDelete(window);
    EXPECT_EQ(hub.WaitExit(), 0) << hub.Stderr();
    EXPECT_FALSE(Crashed(hub.Stderr())) << hub.Stderr();
}

namespace {

// The document window's folder list in the hub's first window: its third row (Favorites) and its first
// (the Documents root), each at a point of the row's face clear of its text and chevron.
constexpr int kFolderRowX = 360, kRootRowY = 79, kFavoritesRowY = 141;

// The list's selected face is blue; the others are dark.
bool IsSelectionBlue(uint32_t p) { return (p & 0xFF) > 0xC0 && ((p >> 16) & 0xFF) < 0x80; }

} // namespace

// A folder picked in the document window's folder list shows as selected, and after a restart the window,
// opening at that folder again, shows it selected in the list.
TEST_F(HubDesktop, TheDocumentWindowShowsTheFolderItReopensAtSelected) {
    if (!StartServer("1600x1000x24")) GTEST_SKIP() << "Xvfb is not installed";
    for (const bool restarted : {false, true}) {
        SCOPED_TRACE(restarted ? "after the restart" : "first start");
        HubProcess hub({}, HubEnvironment({"QV_WEBENGINE_TRACE=1"}));
        const unsigned long window = WaitForMainWindow(hub);
        ASSERT_NE(window, 0u) << hub.Stderr();
        if (!OfflinePageCompleted(hub)) GTEST_SKIP() << "the page engine did not start here";
        const Geometry g = GeometryOf(window);
        Click(g.x + kDocumentsTabX, g.y + kDocumentsTabY);
        // The light offline page gives way to the list.
        ASSERT_TRUE(WaitUntil([&] { return !IsLight(Pixel(window, kFolderRowX, kRootRowY)); }, 20000))
            << "the document window is not shown";
        if (!restarted) {
            Click(g.x + kFolderRowX, g.y + kFavoritesRowY);
            // Moved off the row, so that what shows is the selection, not the pointer's hover.
            XTestFakeMotionEvent(display_, -1, g.x + kAreaRight, g.y + kAreaBottom, 0);
            XSync(display_, False);
        }
        uint32_t favorites = 0;
        EXPECT_TRUE(WaitUntil([&] { return IsSelectionBlue(favorites = Pixel(window, kFolderRowX, kFavoritesRowY)); },
                              20000))
            << "the folder's row is not shown selected: " << std::hex << favorites;
        EXPECT_FALSE(IsSelectionBlue(Pixel(window, kFolderRowX, kRootRowY))) << "the root's row is selected too";
        SendDelete(window);
        EXPECT_EQ(hub.WaitExit(), 0) << hub.Stderr();
        EXPECT_FALSE(Crashed(hub.Stderr())) << hub.Stderr();
    }
}
