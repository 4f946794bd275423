// Window context records: when the one-off dummy window is made.
#include <gtest/gtest.h>

#include <string>

#include "framework/gl/ZTGLContext.h"
#include "framework/gl/tests/GLTestContext.h"
#include "testkit/ChildProcess.h"

namespace {

using namespace Zantor;

int g_dummyWindowsMade = 0;

LRESULT CALLBACK CountingProc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
    if (message == WM_NCCREATE) ++g_dummyWindowsMade;
    return DefWindowProcW(w, message, wp, lp);
}

// The dummy window's class registered first by the test, so any dummy window made is seen being created.
void WatchDummyWindows() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = CountingProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = u"ZTGL_dummy";
    RegisterClassExW(&wc);
}

HWND PlainWindow() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = u"ContextTestWindow";
    RegisterClassExW(&wc);
    HWND w = CreateWindowExW(0, u"ContextTestWindow", u"", WS_OVERLAPPEDWINDOW, 0, 0, 40, 30, nullptr, nullptr,
                             wc.hInstance, nullptr);
    ShowWindow(w, SW_SHOW);
    return w;
}

// Initialises one context per argument ("plain" or "multisample") in order; sends the dummy windows made.
QV_CHILD_MAIN(GLContextDummyWindow) {
    gltest::PinSoftwareRenderer();
    WatchDummyWindows();
    std::string answer;
    for (const std::string& kind : args) {
        SGLPixelFormat format = GetDefaultGLPixelFormat();
        format.multisample = kind == "multisample" ? 1 : 0;
        ZTGLContext* context = ZTGLContextCreate();
        const int32_t made = ZTGLContextInitialize(&format, context, PlainWindow(), nullptr);
        answer += std::to_string(made) + ":" + std::to_string(g_dummyWindowsMade) + " ";
        ZTGLContextFree(context);
    }
    testkit::ChildSend(answer);
    return 0;
}

std::string DummyWindowsAfter(const std::vector<std::string>& requests) {
    testkit::ChildProcess child("GLContextDummyWindow", requests);
    std::string line;
    EXPECT_TRUE(child.Receive(line));
    EXPECT_EQ(child.Wait(), 0);
    return line;
}

TEST(GLContextDummyWindowTest, OnlyAFirstMultisampleRequestMakesTheDummyWindowAndOnlyOnce) {
    EXPECT_EQ(DummyWindowsAfter({"multisample", "multisample"}), "1:1 1:1 ");
    EXPECT_EQ(DummyWindowsAfter({"plain", "multisample"}), "1:0 1:0 ");
}

} // namespace
