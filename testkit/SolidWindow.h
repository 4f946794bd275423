#pragma once
// Plain top-level windows painted in one colour, for tests that read what the screen shows.
#include <vector>

#include "win32compat/Windows.h"

namespace testkit {

inline constexpr const char16_t* kSolidWindowClass = u"QvTestSolidWindow";

inline LRESULT CALLBACK SolidWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_PAINT) return DefWindowProcW(hwnd, message, wParam, lParam);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    HBRUSH brush = CreateSolidBrush(COLORREF(GetWindowLongPtrW(hwnd, GWLP_USERDATA)));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    EndPaint(hwnd, &ps);
    return 0;
}

// Registers the class for the test's lifetime.
class SolidWindows {
public:
    SolidWindows() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = SolidWindowProc;
        wc.lpszClassName = kSolidWindowClass;
        RegisterClassW(&wc);
    }
    ~SolidWindows() {
        for (HWND w : m_windows)
            if (IsWindow(w)) DestroyWindow(w);
        UnregisterClassW(kSolidWindowClass, nullptr);
    }
    SolidWindows(const SolidWindows&) = delete;
    SolidWindows& operator=(const SolidWindows&) = delete;

    // A shown window of the colour, painted at once; destroyed with the set.
    HWND Make(int left, int top, int right, int bottom, COLORREF color, DWORD style = WS_POPUP | WS_VISIBLE) {
        HWND w = CreateWindowExW(0, kSolidWindowClass, u"", style, left, top, right - left, bottom - top, nullptr,
                                 nullptr, nullptr, nullptr);
        SetWindowLongPtrW(w, GWLP_USERDATA, LONG_PTR(color));
        InvalidateRect(w, nullptr, TRUE);
        UpdateWindow(w);
        m_windows.push_back(w);
        return w;
    }

private:
    std::vector<HWND> m_windows;
};

} // namespace testkit
