// The real page engine behind the bridge, in a window on a private X server: a local page drawn at the
// board's place, a click on it reaching the hub as a page call, page calls read as the protocol reads
// them, and page function arguments and results passed through unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hub/browser/RDPageBridge.h"
#include "hub/tests/WebEngineTestKit.h"

using namespace Zantor;
using namespace Zantor::Rhodane;

namespace enginetest {

namespace {

std::string Joined(const std::vector<std::string>& list) {
    std::string out;
    for (size_t i = 0; i < list.size(); ++i) out += (i ? "|" : "") + (list[i] == kPageCommandNameKey ? std::string("K") : list[i]);
    return out;
}

constexpr const char* kBlockPage = R"(<!DOCTYPE html><html><head><meta charset="utf-8">
<style>html,body{margin:0;background:#fff}#block{position:absolute;left:40px;top:30px;width:120px;height:80px;background:#d02010}
#button{position:absolute;left:200px;top:150px;width:100px;height:60px;background:#1030c0}</style></head>
<body><div id="block"></div><div id="button" onclick="location.href='callzel://clicked/at/'+event.clientX"></div></body></html>)";

} // namespace

class EngineBoards : public EngineTest {};

TEST_F(EngineBoards, ALocalPageIsDrawnAtTheBoardsPlaceAndAClickOnItReachesTheHub) {
    WritePage("block.html", kBlockPage);
    ASSERT_TRUE(Open(PageUrl("block.html")));
    EXPECT_EQ(loaded_.back(), PageUrl("block.html")) << "the hub's own form of the address comes back";
    HWND board = browser_->GetBoardWindow();
    const uint32_t red = 0xD02010, blue = 0x1030C0;
    w32c::testsurface::Capture shot;
    ASSERT_TRUE(WaitUntil([&] {
        shot = w32c::testsurface::CaptureClient(board);
        return shot.width >= 300 && (shot.At(100, 70) & 0xFFFFFF) == red && (shot.At(250, 180) & 0xFFFFFF) == blue;
    })) << "the page never showed in the board";
    EXPECT_EQ(shot.At(10, 10) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(shot.At(41, 31) & 0xFFFFFF, red);
    EXPECT_EQ(shot.At(38, 31) & 0xFFFFFF, 0xFFFFFFu);

    // The same pixels on the X server, in the window that shows the board's top-level window.
    w32c::testsurface::SyncDisplay();
    const unsigned long x = w32c::testsurface::DisplayWindowOf(window_->GetPlatformWindow()->handle);
    ASSERT_NE(x, 0ul);
    Display* display = XOpenDisplay(server_->Name().c_str());
    ASSERT_NE(display, nullptr);
    // The X window shows the whole top-level window.
    POINT origin{0, 0};
    ClientToScreen(board, &origin);
    RECT outer{};
    GetWindowRect(GetAncestor(board, GA_ROOT), &outer);
    origin.x -= outer.left;
    origin.y -= outer.top;
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(WaitUntil([&] {
        w32c::testsurface::SyncDisplay();
        pixels = xvfb::Screenshot(display, x, 400, 300);
        return pixels.size() == 400u * 300u && pixels[size_t(origin.y + 70) * 400 + size_t(origin.x + 100)] == red;
    })) << "the X server never showed the page";
    XCloseDisplay(display);

    // A click on the page's button, injected at the platform layer.
    POINT at{250, 180};
    ClientToScreen(board, &at);
    w32c::testinput::Click(at.x, at.y);
    ASSERT_TRUE(WaitUntil([&] { return !calls_.empty(); })) << "the click never reached the hub";
    EXPECT_EQ(Joined(calls_[0]), "K|clicked|at|250");
}

} // namespace enginetest
