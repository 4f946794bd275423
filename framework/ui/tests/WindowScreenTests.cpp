// Windows with chrome on a private Xvfb: what the X11 server shows equals what the presenter holds.
#include <gtest/gtest.h>

#include "framework/ui/tests/WindowDrawTestKit.h"
#include "win32compat/testing/TestSurface.h"
// Last: the X11 headers define names the stand-in's headers use.
#include "testkit/XvfbServer.h"

using namespace Zantor;
using drawtest::SolidView;
using drawtest::WindowDrawing;
namespace ts = w32c::testsurface;

namespace {

class WindowDrawingOnXvfb : public WindowDrawing {
protected:
    void SetUp() override {
        const std::string program = xvfb::FindProgram();
        if (program.empty()) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(server_.Start(program));
        viewer_ = XOpenDisplay(server_.Name().c_str());
        ASSERT_NE(viewer_, nullptr);
        ASSERT_TRUE(ts::ConnectDisplay(server_.Name().c_str()));
        WindowDrawing::SetUp();
        // The desktop of the server's screen, so that a maximised window stays on it.
        w32c::testinput::SetDesktop("1024x768@96");
        started_ = true;
    }
    void TearDown() override {
        if (started_) {
            w32c::testinput::SetDesktop(nullptr);
            WindowDrawing::TearDown();
        }
        ts::DisconnectDisplay();
        if (viewer_) XCloseDisplay(viewer_);
    }
    // Differing pixels between the screen at the window's client area and what the presenter holds for it.
    // The display's focus notices reach the windows after a sync and may redraw one (its active look), so a
    // difference is looked at again after the queue has settled, a bounded number of times.
    int Compare(const std::shared_ptr<ZTWindow>& window) {
        int wrong = CompareOnce(window);
        for (int round = 0; round < 20 && wrong > 0; ++round) {
            Settle();
            wrong = CompareOnce(window);
        }
        return wrong;
    }
    // Read from the root window: a maximised window's own X11 window reaches past the screen's edges.
    int CompareOnce(const std::shared_ptr<ZTWindow>& window) {
        ts::SyncDisplay();
        if (ts::DisplayWindowOf(Handle(window)) == 0) {
            ADD_FAILURE() << "no X11 window";
            return -1;
        }
        const ts::Capture capture = ts::CaptureClient(Handle(window));
        SPoint origin;
        window->ClientToScreen(origin, SPoint{0, 0});
        XImage* image = XGetImage(viewer_, DefaultRootWindow(viewer_), origin.x, origin.y, unsigned(capture.width),
                                  unsigned(capture.height), AllPlanes, ZPixmap);
        if (!image || capture.pixels.empty()) {
            ADD_FAILURE() << "no screenshot of " << capture.width << "x" << capture.height << " at " << origin.x << ","
                          << origin.y;
            if (image) XDestroyImage(image);
            return -1;
        }
        int wrong = 0;
        for (int y = 0; y < capture.height; ++y)
            for (int x = 0; x < capture.width; ++x)
                wrong += (uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF) != (capture.At(x, y) & 0xFFFFFF);
        XDestroyImage(image);
        return wrong;
    }
    xvfb::Server server_;
    Display* viewer_ = nullptr;
    bool started_ = false;
};

TEST_F(WindowDrawingOnXvfb, MaximisedAndFoldedChromeWindowsShowWhatWasPresented) {
    constexpr uint32_t kStyle = kWindowStyleCaption | kWindowStyleResizable | kWindowStyleCloseBox |
                                kWindowStyleMinimizeBox | kWindowStyleMaximizeBox;
    auto main = Shown(1, kStyle, kWindowKindMain, 0, SRect{60, 50, 460, 350});
    main->AddSubview(SolidView::Make(SRect{20, 40, 120, 90}, 0x3366CC));
    main->Maximize();
    Settle();
    Redraw(main);
    EXPECT_EQ(Compare(main), 0) << "maximised";
    auto folding = Shown(1, kStyle, kWindowKindFloating, kWindowOptionFolds, SRect{100, 100, 400, 300});
    folding->SetFolded(true);
    Settle();
    Redraw(folding);
    ASSERT_TRUE(folding->IsFolded());
    EXPECT_EQ(Compare(folding), 0) << "folded";
}

} // namespace
