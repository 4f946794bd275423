// A framework window presenting its back buffer on a private Xvfb.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/platform/MessageLoopWin.h"
#include "framework/platform/PlatformFrameworkWin.h"
#include "framework/platform/PresentWin.h"
#include "framework/platform/SPlatformApplication.h"
#include "framework/platform/WindowTableWin.h"
#include "framework/raster/ZTSwapCompressedMemoryAllocator.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "framework/raster/tests/SwapTestKit.h"
#include "win32compat/kernel/Clock.h"
#include "win32compat/testing/TestInput.h"
#include "win32compat/testing/TestSurface.h"
#include "testkit/XdndSource.h"
#include "testkit/XvfbServer.h"

using namespace Zantor;
using namespace Zantor::Legacy;
namespace ts = w32c::testsurface;

namespace {

constexpr const char16_t* kAppId = u"{5c0e7d2a-91b4-4f63-a8d2-3e6f0b1c7a95}";

// The draw handler is a plain function and finds its image here. The pointer is borrowed: a
// shared_ptr in the test owns the image, and the test sets it before creating the window.
ZTVOffscreen*& BackBuffer() {
    static ZTVOffscreen* image = nullptr;
    return image;
}

// The draw handler of a framework window: present what Windows asks to be repainted.
int Draw(SPlatformWindow*, SPlatformNotification* n) {
    // Words 3 to 6 of the notification carry the left, top, right and bottom edge of the area to
    // repaint.
    const SRect update{n->Word(3), n->Word(4), n->Word(5), n->Word(6)};
    Present(n, BackBuffer(), update);
    return 1;
}

// Two separate connections to the private server are used: one for the window layer and viewer_
// for reading the screen back, so the check sees what another X client sees.
class PresentDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string program = xvfb::FindProgram();
        if (program.empty()) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(server_.Start(program));
        viewer_ = XOpenDisplay(server_.Name().c_str());
        ASSERT_NE(viewer_, nullptr);
        ASSERT_TRUE(ts::ConnectDisplay(server_.Name().c_str()));
        w32c::testinput::SetDesktop(nullptr);
        w32c::testinput::Reset();
        w32c::clock::EnableTestClock();
        ASSERT_TRUE(InitializeSwapMemory());
        swaptest::MakeBase("swap");
        ASSERT_TRUE(SetUpSwapMemory(GetSwapMemory(), int64_t(1) << 32, swaptest::Folders({"C:\\swap"}), 1 << 22,
                                    int64_t(1) << 30, swaptest::Guid(), 2, 1));
        app_.applicationId = ZTString(kAppId, 38);
        SetPlatformApplication(&app_);
        // Set last, so that after a skip or a failed assertion TearDown, which runs regardless,
        // undoes only the display part.
        started_ = true;
    }

    // The window goes first and its leftover messages are removed undispatched, so they reach no
    // handler. Framework, application and swap memory follow in that order. Closing the displays
    // lies outside the check since SetUp can stop after opening just one.
    void TearDown() override {
        if (started_) {
            if (record_) FreePlatformWindow(record_);
            MSG m;
            while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            }
            StopPlatformFramework();
            SetPlatformApplication(nullptr);
            BackBuffer() = nullptr;
            TerminateSwapMemory();
            w32c::testinput::Reset();
            w32c::clock::DisableTestClock();
        }
        ts::DisconnectDisplay();
        if (viewer_) XCloseDisplay(viewer_);
    }

    xvfb::Server server_;
    Display* viewer_ = nullptr;
    bool started_ = false;
    SPlatformApplication app_;
    SPlatformWindow* record_ = nullptr;
};

// A back buffer of a pattern that differs at every pixel; null when it cannot be written.
std::shared_ptr<ZTVOffscreen> Pattern(int kWidth, int kHeight) {
    auto image = ZTVOffscreen::Create();
    image->InitColor(kWidth, kHeight, 1);
    {
        ZTVOffscreenAccessor a(image.get());
        if (!a.LockAll(1)) return nullptr;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                if (!a.PixelAddress(x, y)) return nullptr;
                uint8_t* c = a.ColorAddress();
                // Bytes wrap at 256: pixel (300, 200) gets 44, 144 and 228. Neighbouring pixels
                // differ, so a picture shifted by one pixel is noticed.
                c[0] = uint8_t(x);
                c[1] = uint8_t(y * 2);
                c[2] = uint8_t(x ^ y);
                c[3] = 0;
                *a.AlphaAddress() = 255;
            }
    }
    return image;
}

TEST_F(PresentDisplayTest, AFrameworkWindowOnScreenShowsItsBackBuffer) {
    constexpr int kWidth = 420, kHeight = 300;
    auto image = Pattern(kWidth, kHeight);
    ASSERT_NE(image, nullptr);
    BackBuffer() = image.get();

    SPlatformWindowCallbacks callbacks{};
    callbacks.draw = Draw;
    record_ = CreatePlatformWindow(callbacks, 0, 0, 0, 0, nullptr, nullptr);
    ASSERT_NE(record_, nullptr);
    SetWindowPos(record_->handle, nullptr, 60, 50, kWidth, kHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(record_->handle, SW_SHOW);
    // Draining delivers the paint message, which runs Draw and so Present; the valid flag is the
    // first sign that this happened.
    DrainPendingMessages(&app_);
    EXPECT_EQ(record_->backBufferValid, 1);

    // The screenshot comes over another connection, so the drawing requests must have reached the
    // server before it is taken.
    ts::SyncDisplay();
    const unsigned long xw = ts::DisplayWindowOf(record_->handle);
    ASSERT_NE(xw, 0u);
    const auto shot = xvfb::Screenshot(viewer_, xw, kWidth, kHeight);
    ASSERT_EQ(shot.size(), size_t(kWidth) * kHeight);
    int wrong = 0;
    ZTVOffscreenAccessor a(image.get());
    ASSERT_TRUE(a.LockAll(0));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            ASSERT_TRUE(a.PixelAddress(x, y));
            const uint8_t* c = a.ColorAddress();
            // The accessor gives blue, green, red, while the screenshot packs red highest: pixel
            // (10, 20) holds 10, 40 and 30 and must read 0x1E280A. Counting instead of asserting
            // shows how many pixels differ.
            wrong += shot[size_t(y) * kWidth + size_t(x)] != (uint32_t(c[2]) << 16 | uint32_t(c[1]) << 8 | c[0]);
        }
    EXPECT_EQ(wrong, 0);
}

// The application callback captures nothing, so it collects the paths in static storage, emptied
// by the test before use.
std::vector<std::u16string>& DroppedPaths() {
    static std::vector<std::u16string> paths;
    return paths;
}

// Another desktop program drops two files on the main window: the application hears of both.
TEST_F(PresentDisplayTest, FilesDroppedByAnotherProgramReachTheApplication) {
    auto image = Pattern(300, 200);
    ASSERT_NE(image, nullptr);
    BackBuffer() = image.get();
    DroppedPaths().clear();
    app_.callbacks.openArguments = [](SPlatformApplication*, SPlatformNotification* n) {
        int32_t count = 0;
        if (!GetDroppedFileCount(n, count)) return;
        for (int32_t i = 0; i < count; ++i) {
            ZTString path;
            if (GetDroppedFile(n, i, path)) DroppedPaths().emplace_back(path.GetView());
        }
    };
    SPlatformWindowCallbacks callbacks{};
    callbacks.draw = Draw;
    record_ = CreatePlatformWindow(callbacks, 0, 0, kMainWindowKind, 0, nullptr, nullptr);
    ASSERT_NE(record_, nullptr);
    SetWindowPos(record_->handle, nullptr, 60, 50, 300, 200, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(record_->handle, SW_SHOW);
    // Dropping is opt-in for a window, so this comes before the source approaches.
    DragAcceptFiles(record_->handle, TRUE);
    DrainPendingMessages(&app_);
    ts::SyncDisplay();
    const unsigned long xw = ts::DisplayWindowOf(record_->handle);
    ASSERT_NE(xw, 0u);

    xdnd::Source source;
    // The source offers file URIs separated by line ends. The application must see decoded Windows
    // paths: %20 becomes a space and the Unix root appears as drive Z.
    ASSERT_TRUE(source.Open(server_.Name(), "file:///tmp/first.txt\r\nfile:///tmp/second%20one.txt\r\n"));
    source.Enter(xw, {source.UriType()});
    ASSERT_TRUE(source.Position(xw, 100, 90).accepted);
    ASSERT_TRUE(source.Drop(xw).accepted);
    // Acceptance of the drop is only the protocol's answer; the callback is expected to have run
    // once the queued messages are handled.
    DrainPendingMessages(&app_);
    EXPECT_EQ(DroppedPaths(), (std::vector<std::u16string>{u"Z:\\tmp\\first.txt", u"Z:\\tmp\\second one.txt"}));
    app_.callbacks.openArguments = nullptr;
}

} // namespace
