#pragma once
// Delivers on the test's thread, when it pumps, what controllers post (ZTController::PostEvent): a
// message window that stands in for the application's.
#include "framework/app/ZTEventPool.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTThread.h"
#include "framework/platform/MessageLoopWin.h"
#include "win32compat/Windows.h"

namespace hubtest {

inline LRESULT CALLBACK PostedEventWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ZTAPPLICATIONEVENT) {
        if (auto event = Zantor::TakeEvent(uint32_t(wParam))) Zantor::InvokePostedHandler(*event);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// One for the test's lifetime.
class PostedEvents {
public:
    PostedEvents() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = PostedEventWindowProc;
        wc.lpszClassName = u"HubTestPostWindow";
        RegisterClassW(&wc);
        window_ = CreateWindowExW(0, u"HubTestPostWindow", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        Zantor::SetApplicationMessageWindow(window_);
    }
    ~PostedEvents() {
        Zantor::SetApplicationMessageWindow(nullptr);
        DestroyWindow(window_);
        UnregisterClassW(u"HubTestPostWindow", nullptr);
    }
    PostedEvents(const PostedEvents&) = delete;
    PostedEvents& operator=(const PostedEvents&) = delete;

private:
    HWND window_ = nullptr;
};

} // namespace hubtest
