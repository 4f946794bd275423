// The hub started as a process under Xvfb on a data root whose material catalog holds three packages:
// the login bar's Contents tab, clicked through the X server, shows the material window with the three
// materials in its list.
#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "hub/materials/RDMaterialManagerModel.h"
#include "hub/tests/HubProcess.h"
#include "hub/tests/MaterialWindowTestKit.h"
#include "testkit/XvfbServer.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using namespace materialwindowtest;

// The login bar's Contents tab, and the centres of the list's first three cells and of the gap after the
// first, in the hub's first window (1024x768 on a 1600x1000 screen).
constexpr int kContentsTabX = 281, kContentsTabY = 41;
constexpr int kCellY = 257;
constexpr int kCellX[] = {517, 712, 907};
constexpr int kGapX = 615;

// A window gone between a listing and a look at it (the notice closing) is an answer, not an error.
int IgnoreVanishedWindows(Display*, XErrorEvent* error) {
    if (error->error_code != BadWindow && error->error_code != BadDrawable)
        ADD_FAILURE() << "X error " << int(error->error_code) << " on request " << int(error->request_code);
    return 0;
}

bool IsLight(uint32_t p) { return ((p >> 16) & 0xFF) > 0xC0 && ((p >> 8) & 0xFF) > 0xC0 && (p & 0xFF) > 0xC0; }
bool IsDark(uint32_t p) { return ((p >> 16) & 0xFF) < 0x50 && ((p >> 8) & 0xFF) < 0x50 && (p & 0xFF) < 0x50; }

class HubMaterialWindow : public MaterialWindow {
protected:
    void TearDown() override {
        if (display_) XCloseDisplay(display_);
        MaterialWindow::TearDown();
    }
    // A registered package of the kind "image" below the user's material folder.
    void KindedMaterial(const std::shared_ptr<ZTMaterialManager>& manager, const std::string& name) {
        const std::string dir = Materials() + "/m/" + name;
        SPackageSpec spec;
        spec.uuid = "cat-" + name;
        spec.name = name;
        MakePackage(dir, spec);
        ZTCatalogData data;
        ZTString folder = browsertest::WinPath(dir);
        ASSERT_EQ(data.Open(&folder, 1, ZTString()), 1);
        SCatalogInfo info;
        ASSERT_TRUE(InitCatalogInfo(info));
        ASSERT_TRUE(data.ReadCatalogInfo(info, ZTString()));
        info.materialKind = std::make_shared<ZTString>(Z("image"));
        ASSERT_TRUE(data.WriteCatalogInfo(info, ZTString()));
        ASSERT_TRUE(data.Save());
        ASSERT_TRUE(manager->FindOrCreateModel(folder, ZTString(), 1, 0)) << name;
    }
    // Waits, at most limitMs, on the server's events until test holds.
    bool WaitUntil(const std::function<bool()>& test, int limitMs) {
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
    unsigned long HubWindow() {
        ::Window root = DefaultRootWindow(display_), parent = 0, *children = nullptr;
        unsigned int count = 0;
        unsigned long found = 0;
        if (!XQueryTree(display_, root, &root, &parent, &children, &count)) return 0;
        for (unsigned int i = 0; i < count && !found; ++i) {
            XWindowAttributes a{};
            if (!XGetWindowAttributes(display_, children[i], &a) || a.map_state != IsViewable) continue;
            char* name = nullptr;
            if (XFetchName(display_, children[i], &name) && name && std::string(name) == "Quilvane") found = children[i];
            if (name) XFree(name);
        }
        if (children) XFree(children);
        return found;
    }
    // The viewable top-level windows as "name WIDTHxHEIGHT", for the probe and failure messages.
    std::vector<std::pair<unsigned long, std::string>> Viewable() {
        std::vector<std::pair<unsigned long, std::string>> out;
        ::Window root = DefaultRootWindow(display_), parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display_, root, &root, &parent, &children, &count)) return out;
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes a{};
            if (!XGetWindowAttributes(display_, children[i], &a) || a.map_state != IsViewable) continue;
            char* name = nullptr;
            std::string text = XFetchName(display_, children[i], &name) && name ? name : "";
            if (name) XFree(name);
            out.emplace_back(children[i], text + " " + std::to_string(a.width) + "x" + std::to_string(a.height));
        }
        if (children) XFree(children);
        return out;
    }
    void Click(int x, int y) {
        XTestFakeMotionEvent(display_, -1, x, y, 0);
        XTestFakeButtonEvent(display_, 1, True, 150);
        XTestFakeButtonEvent(display_, 1, False, 0);
        XSync(display_, False);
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

    xvfb::Server server_;
    Display* display_ = nullptr;
};

TEST_F(HubMaterialWindow, TheContentsTabListsTheCatalogsMaterials) {
    const std::string program = xvfb::FindProgram();
    if (program.empty() || !server_.Start(program, "1600x1000x24")) GTEST_SKIP() << "Xvfb is not installed";
    display_ = XOpenDisplay(server_.Name().c_str());
    ASSERT_TRUE(display_);
    {
        auto c = ControllerWithModel();
        const auto manager = c->GetMaterialManageModel()->GetManager();
        for (const char* name : {"first", "second", "third"}) KindedMaterial(manager, name);
        controller_.reset();
        model_.reset();
        RDMaterialManagerModel::Reset();
    }
    // The hub keeps its data in the folder named after itself; the test kit configured another.
    const std::string documents = testkit::CurrentPrefix() + "/drive_c/Users/root/Documents/VANDREL";
    std::filesystem::copy(documents + "/QuilvaneData", documents + "/QUILVANE", std::filesystem::copy_options::recursive);

    hubtest::HubProcess hub({}, {"DISPLAY=" + server_.Name(), "QUILVANE_DESKTOP="});
    unsigned long window = 0;
    ASSERT_TRUE(WaitUntil([&] { return (window = HubWindow()) != 0 || hub.WaitExit(0) != -1000; }, 60000));
    ASSERT_NE(window, 0u) << hub.Stderr();
    XWindowAttributes a{};
    ASSERT_TRUE(XGetWindowAttributes(display_, window, &a));
    ASSERT_GT(a.width, kCellX[2]);
    ASSERT_GT(a.height, kCellY);
    // The tab is clicked again until the hub, still starting, takes the click; each look is bounded.
    std::vector<uint32_t> shown;
    const auto listed = [&] {
        shown = xvfb::Screenshot(display_, window, a.width, a.height);
        if (shown.size() != size_t(a.width) * size_t(a.height)) return false;
        const auto at = [&](int x, int y) { return shown[size_t(y) * size_t(a.width) + size_t(x)]; };
        for (int x : kCellX)
            if (!IsLight(at(x, kCellY))) return false;
        return IsDark(at(kGapX, kCellY));
    };
    bool found = false;
    for (int attempt = 0; attempt < 30 && !found; ++attempt) {
        Click(a.x + kContentsTabX, a.y + kContentsTabY);
        found = WaitUntil(listed, 2000);
    }
    EXPECT_TRUE(found) << "the material window's list does not show three materials";
    SendDelete(window);
    EXPECT_EQ(hub.WaitExit(), 0) << hub.Stderr();
}

// A new user's library: the program's sample materials are installed at the first start, after the
// installation notice is answered, and the material window lists them.
TEST_F(HubMaterialWindow, AFreshDataRootListsTheShippedSampleMaterials) {
    const std::string program = xvfb::FindProgram();
    if (program.empty() || !server_.Start(program, "1600x1000x24")) GTEST_SKIP() << "Xvfb is not installed";
    display_ = XOpenDisplay(server_.Name().c_str());
    ASSERT_TRUE(display_);
    const XErrorHandler previous = XSetErrorHandler(&IgnoreVanishedWindows);
    struct Restore {
        XErrorHandler handler;
        ~Restore() { XSetErrorHandler(handler); }
    } restore{previous};
    hubtest::HubProcess hub({}, {"DISPLAY=" + server_.Name(), "QUILVANE_DESKTOP="}, hubtest::SharedMaterials::kShipped);
    std::string seen;
    const auto windows = [&] {
        seen.clear();
        for (const auto& [w, text] : Viewable()) seen += "[" + text + "]";
        return seen;
    };
    // The main window and, before it takes input, the notice over it.
    ASSERT_TRUE(WaitUntil([&] { return Viewable().size() >= 2 || hub.WaitExit(0) != -1000; }, 60000)) << windows();
    const KeyCode enter = XKeysymToKeycode(display_, XK_Return);
    bool answered = false;
    for (int attempt = 0; attempt < 20 && !answered; ++attempt) {
        XTestFakeKeyEvent(display_, enter, True, 0);
        XTestFakeKeyEvent(display_, enter, False, 0);
        XSync(display_, False);
        answered = WaitUntil([&] { return Viewable().size() == 1; }, 1000);
    }
    ASSERT_TRUE(answered) << "the installation notice stays: " << windows();
    // Only now: the notice carries the main window's title too.
    const unsigned long window = HubWindow();
    ASSERT_NE(window, 0u) << windows();
    XWindowAttributes a{};
    ASSERT_TRUE(XGetWindowAttributes(display_, window, &a));
    // The samples' own thumbnails: the sky of one image and the star of another, wherever the list puts
    // them (each covers thousands of pixels; the window's own icons hold a few dozen of either colour).
    std::vector<uint32_t> shown;
    const auto listed = [&] {
        shown = xvfb::Screenshot(display_, window, a.width, a.height);
        size_t sky = 0, star = 0;
        for (const uint32_t p : shown) {
            const int r = int(p >> 16) & 0xFF, g = int(p >> 8) & 0xFF, b = int(p) & 0xFF;
            sky += b > 200 && r < 180 && g > 150 && g < 225;
            star += r > 220 && g > 120 && g < 210 && b < 80;
        }
        return sky > 2000 && star > 1000;
    };
    bool found = false;
    for (int attempt = 0; attempt < 30 && !found; ++attempt) {
        Click(a.x + kContentsTabX, a.y + kContentsTabY);
        found = WaitUntil(listed, 2000);
    }
    EXPECT_TRUE(found) << "the material window's list does not show the sample materials";
    SendDelete(window);
    EXPECT_EQ(hub.WaitExit(), 0) << hub.Stderr();
}

} // namespace
