#pragma once
// Device contexts (internal): the object behind an HDC. The window manager makes them for windows and
// the screen; drawing code extends the class and registers its own kinds (memory DCs and the like).
#include <memory>
#include <vector>

#include "win32compat/user/WinUser.h"

namespace w32c {

class DeviceContext {
public:
    virtual ~DeviceContext() = default;
    // GetDeviceCaps; the window manager's contexts describe the primary screen.
    virtual int Caps(int index) const;

    HWND window = nullptr;  // null for the screen
    bool paint = false;     // made by BeginPaint
    RECT clip{};            // the area drawing may touch, in the context's coordinates
    // The clip region selected by SelectClipRgn (a copy, banded rectangles); drawing stays inside both.
    std::vector<RECT> clipRegion;
    bool hasClipRegion = false;
    HGDIOBJ font = nullptr;  // the selected font; null for the stock system font
    COLORREF textColor = 0;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = 2;  // OPAQUE
    UINT textAlign = 0;
};

HDC NewDeviceContext(std::shared_ptr<DeviceContext> dc);
std::shared_ptr<DeviceContext> DeviceContextOf(HDC dc);
// Forgets the handle; false when it was not a device context.
bool ReleaseDeviceContext(HDC dc);

} // namespace w32c
