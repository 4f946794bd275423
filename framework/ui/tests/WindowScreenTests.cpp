// Windows with chrome on a private Xvfb: what the X11 server shows equals what the presenter holds.
#include <gtest/gtest.h>

#include "framework/ui/tests/WindowDrawTestKit.h"
// Last: the X11 headers define names the stand-in's headers use.
#include "framework/ui/tests/XvfbScreenKit.h"

using namespace Zantor;
using drawtest::SolidView;
using drawtest::WindowDrawing;

namespace {

class WindowDrawingOnXvfb : public WindowDrawing {
protected:
    void SetUp() override {
        std::string reason;
        if (!screen_.Start(reason)) {
            if (reason == "Xvfb is not installed") GTEST_SKIP() << reason;
            FAIL() << reason;
        }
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
        screen_.Stop();
    }
    int Compare(const std::shared_ptr<ZTWindow>& window) {
        return screen_.Compare(window, [this] { Settle(); });
    }
    xvfbscreen::Screen screen_;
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
