/*
 * Lets the user pick a screen colour inside a nested message loop. RunScreenColorPicker stretches
 * the picker window over the monitors; the picker owns the info window and hands it the pointer
 * position and colour on mouse moves. Both window classes use one templated window procedure that
 * finds the C++ object through the window's user data, so an object has to outlive its window.
 * Closing has two stages: WM_CLOSE just marks the picker as closing, the loop notices the mark,
 * and the window is destroyed after the loop. The result stays in the picker object, where it is
 * still readable once the window is gone.
 */
#include "framework/platform/ScreenColorPickerWin.h"

#include <algorithm>
#include <cstring>

#include "framework/app/SFontDescription.h"
#include "framework/app/ZTModalMode.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTStringFormatParameter.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/platform/CompositionWin.h"
#include "framework/platform/MessageLoopWin.h"
#include "framework/platform/PlatformWindowWin.h"
#include "framework/platform/SPlatformApplication.h"
#include "framework/platform/WindowTableWin.h"
#include "win32compat/gdi/Gdi.h"
#include "win32compat/gdi/GdiText.h"
#include "win32compat/gdi/Gdiplus.h"

namespace Zantor::Legacy {

namespace {

constexpr const char* kClassGuid = "6D3F2A91-4C7E-4B1A-9E25-3F8B0C17D4A2";
// Redraw on both size changes, double clicks.
constexpr UINT kClassStyle = 0x000B;
constexpr int32_t kPointerGap = 20;
constexpr int32_t kWindowColorIndex = 5;

// Routes messages to the object given as the last argument of CreateWindowExW. WM_NCCREATE stores
// that pointer; messages that arrive earlier find none and get the default handling. The pointer
// is cleared before WM_NCDESTROY is passed on, so nothing after it can reach the object.
template <class Owner>
LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* owner = reinterpret_cast<Owner*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!owner) return DefWindowProcW(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    return owner->HandleMessage(hwnd, message, wParam, lParam);
}

// Registers the class once per Owner, on the first call. The statics belong to the template
// instance, so which counts on that first call alone, and a failed registration is remembered:
// later calls answer null too. name has to be declared before registered, because the lambda reads
// it.
template <class Owner>
const char16_t* RegisteredClass(int32_t which) {
    static const ZTString name = ScreenColorPickerClassName(which);
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = kClassStyle;
        wc.lpfnWndProc = &WindowProc<Owner>;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        // A system colour index stands in for a brush here, and Windows expects it plus one so
        // that index 0 differs from a null brush.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(intptr_t(kWindowColorIndex + 1));
        wc.lpszClassName = name.GetBuffer();
        return RegisterClassExW(&wc) != 0;
    }();
    return registered ? name.GetBuffer() : nullptr;
}

// Opaque 0xAARRGGBB: red 0x12, green 0x34, blue 0x56 give 0xFF123456.
uint32_t Argb(const ZTRGBColor& c) {
    return 0xFF000000u | (uint32_t(c.GetRed8()) << 16) | (uint32_t(c.GetGreen8()) << 8) | c.GetBlue8();
}

} // namespace

// Any value of which other than 0 gives the "-1" name.
ZTString ScreenColorPickerClassName(int32_t which) {
    return ZTString((std::string(kClassGuid) + (which == 0 ? "-0" : "-1")).c_str());
}

// ---- Info window ----

ZTLegacyScreenColorPickerInfoWindow::ZTLegacyScreenColorPickerInfoWindow(int32_t width, int32_t height,
                                                                         const ZTString& caption,
                                                                         const ZTString& infoFormat)
    : m_width(std::max(width, 1)), m_height(std::max(height, 1)), m_caption(caption),
      m_infoFormat(infoFormat) {
    // The GDI+ bitmap below is laid over this buffer and does not copy it. The vector must
    // therefore keep its size and storage for as long as m_bitmap exists. The minimum of 1 by 1
    // keeps the buffer from being empty.
    m_pixels.assign(size_t(m_width) * size_t(m_height), 0xFF000000u);
    GpBitmap* bitmap = nullptr;
    if (GdipCreateBitmapFromScan0(m_width, m_height, m_width * 4, PixelFormat32bppARGB,
                                  reinterpret_cast<BYTE*>(m_pixels.data()), &bitmap) == Ok)
        m_bitmap = bitmap;
    ZTString face;
    double size = 9;
    int style = 0;
    // Without a system font description the picker still works: an empty face falls back to the
    // fixed name below.
    try {
        GetSystemFontDescription(face, size, style, 6);
    } catch (...) {
        face.Clear();
    }
    LOGFONTW lf{};
    // Points at the screen's 96 pixels an inch.
    lf.lfHeight = -LONG(size * 96.0 / 72.0 + 0.5);
    lf.lfWeight = FW_NORMAL;
    // At most LF_FACESIZE - 1 characters are copied; the zeroed structure supplies the terminator.
    const int32_t n = std::min<int32_t>(face.GetLength(), LF_FACESIZE - 1);
    std::memcpy(lf.lfFaceName, face.GetBuffer(), size_t(n) * sizeof(char16_t));
    if (n == 0) std::memcpy(lf.lfFaceName, u"Sans Serif", sizeof(u"Sans Serif"));
    HDC screen = GetDC(nullptr);
    GpFont* font = nullptr;
    // On failure m_font stays null and Render draws the colour and bands without text.
    if (GdipCreateFontFromLogfontW(screen, &lf, &font) == Ok) m_font = font;
    ReleaseDC(nullptr, screen);
}

// The window goes first, since its painting reads m_pixels. The bitmap is disposed of here in the
// body, before the member vector beneath it is freed.
ZTLegacyScreenColorPickerInfoWindow::~ZTLegacyScreenColorPickerInfoWindow() {
    Destroy();
    if (m_font) GdipDeleteFont(static_cast<GpFont*>(m_font));
    if (m_bitmap) GdipDisposeImage(static_cast<GpImage*>(m_bitmap));
}

// The handle comes from WM_NCCREATE, not from the return value, so IsWindow tells whether creation
// succeeded. WS_EX_NOACTIVATE matters because the picker closes as soon as it loses activation,
// which a click on this window would otherwise cause.
bool ZTLegacyScreenColorPickerInfoWindow::Create() {
    const char16_t* name = RegisteredClass<ZTLegacyScreenColorPickerInfoWindow>(1);
    if (!name) return false;
    CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOPMOST, name, u"", WS_POPUP | WS_VISIBLE, 0, 0, m_width,
                             m_height, nullptr, nullptr, GetModuleHandleW(nullptr), this);
    return IsWindow();
}

void ZTLegacyScreenColorPickerInfoWindow::Destroy() {
    if (IsWindow()) DestroyWindow(m_hwnd);
    m_hwnd = nullptr;
}

bool ZTLegacyScreenColorPickerInfoWindow::IsWindow() const noexcept { return m_hwnd && ::IsWindow(m_hwnd); }

// Outside the window the answer is 0, which differs from every filled pixel because those have
// alpha 0xFF.
uint32_t ZTLegacyScreenColorPickerInfoWindow::PixelAt(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return 0;
    return m_pixels[size_t(y) * size_t(m_width) + size_t(x)];
}

void ZTLegacyScreenColorPickerInfoWindow::MoveTo(int32_t x, int32_t y, const ZTRGBColor& color, bool force) {
    if (!IsWindow()) return;
    int32_t left = x + kPointerGap, top = y + kPointerGap;
    SMonitorInfo monitor;
    Zantor::GetMonitorRectsAtPoint(monitor, SPoint{x, y});
    // Each axis flips on its own. With a monitor ending at 1920, a width of 150 and x = 1800, left
    // is first 1820; 1970 passes the edge, so left becomes 1800 - 150 - 20 = 1630.
    if (left + m_width > monitor.monitor.right) left = x - m_width - kPointerGap;
    if (top + m_height > monitor.monitor.bottom) top = y - m_height - kPointerGap;
    MoveWindow(m_hwnd, left, top, m_width, m_height, TRUE);
    // A move over the same colour reuses the drawn pixels. The first placement needs force, as the
    // colour may equal the initial m_color while nothing has been rendered yet.
    if (force || !(color == m_color)) {
        m_color = color;
        Render();
    }
    InvalidateRect(m_hwnd, nullptr, TRUE);
    // Paints at once instead of waiting for the queue to run empty, so the window keeps up with
    // the pointer.
    UpdateWindow(m_hwnd);
}

// Fills the rows directly in m_pixels, then lets GDI+ write the texts into the same memory;
// showing the result is left to WM_PAINT. With height 70 and a band of 20, rows 0 to 19 and 50 to
// 69 are black and rows 20 to 49 carry the colour.
void ZTLegacyScreenColorPickerInfoWindow::Render() {
    if (!m_bitmap) return;
    const int32_t band = std::min(ScaleY(20), m_height);
    const uint32_t fill = Argb(m_color);
    for (int32_t y = 0; y < m_height; ++y) {
        const bool inBand = y < band || y >= m_height - band;
        std::fill_n(m_pixels.begin() + ptrdiff_t(y) * m_width, m_width, inBand ? 0xFF000000u : fill);
    }
    GpGraphics* graphics = nullptr;
    if (GdipGetImageGraphicsContext(static_cast<GpImage*>(m_bitmap), &graphics) != Ok) return;
    GpStringFormat* format = nullptr;
    GpSolidFill* white = nullptr;
    GdipCreateStringFormat(0, LANG_NEUTRAL, &format);
    GdipSetStringFormatAlign(format, StringAlignmentNear);
    GdipSetStringFormatLineAlign(format, StringAlignmentCenter);
    GdipCreateSolidFill(0xFFFFFFFFu, &white);
    const auto draw = [&](const ZTString& text, int32_t top) {
        if (!m_font || text.GetLength() == 0) return;
        const RectF box{0, REAL(top), REAL(m_width), REAL(band)};
        GdipDrawString(graphics, text.GetBuffer(), text.GetLength(), static_cast<GpFont*>(m_font), &box, format, white);
    };
    draw(m_caption, 0);
    ZTString values;
    ZTString::Format(values, m_infoFormat, ZTStringFormatParameter(int32_t(m_color.GetRed8())),
                     ZTStringFormatParameter(int32_t(m_color.GetGreen8())),
                     ZTStringFormatParameter(int32_t(m_color.GetBlue8())));
    draw(values, m_height - band);
    GdipDeleteBrush(white);
    GdipDeleteStringFormat(format);
    GdipDeleteGraphics(graphics);
}

LRESULT ZTLegacyScreenColorPickerInfoWindow::HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Set this early because the other cases, the default one included, use m_hwnd while
    // CreateWindowExW is still running.
    if (message == WM_NCCREATE) m_hwnd = hwnd;
    if (message == WM_NCDESTROY) {
        m_hwnd = nullptr;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    switch (message) {
    case WM_CREATE: return 0;
    // Claims the background as erased: WM_PAINT covers the whole window, and erasing first would
    // flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(m_hwnd, &ps);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = m_width;
        // A negative height marks the rows as top-down, the order of m_pixels. At 32 bits a pixel
        // the rows need no padding, and BI_RGB ignores the alpha byte.
        info.bmiHeader.biHeight = -m_height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        StretchDIBits(dc, 0, 0, m_width, m_height, 0, 0, m_width, m_height, m_pixels.data(), &info, DIB_RGB_COLORS,
                      SRCCOPY);
        EndPaint(m_hwnd, &ps);
        return 0;
    }
    default: return DefWindowProcW(m_hwnd, message, wParam, lParam);
    }
}

// ---- Picker window ----

ZTLegacyScreenColorPickerWindow::ZTLegacyScreenColorPickerWindow() = default;

// The picker window goes first: its destruction can still send WM_ACTIVATE, whose handling reaches
// into m_infoWindow.
ZTLegacyScreenColorPickerWindow::~ZTLegacyScreenColorPickerWindow() {
    Destroy();
    m_infoWindow.reset();
}

bool ZTLegacyScreenColorPickerWindow::IsWindow() const noexcept { return m_hwnd && ::IsWindow(m_hwnd); }

void ZTLegacyScreenColorPickerWindow::Destroy() {
    if (IsWindow()) DestroyWindow(m_hwnd);
    m_hwnd = nullptr;
}

// The info window is made before the picker and kept for further calls, so caption, format and
// size come from the first call's settings. False means that one of the two windows could not be
// made; whatever exists by then is left to the destructor.
bool ZTLegacyScreenColorPickerWindow::Open(HWND owner, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                           const SScreenColorPickerSettings& settings) {
    if (!m_infoWindow) {
        m_infoWindow = std::make_unique<ZTLegacyScreenColorPickerInfoWindow>(ScaleX(150), ScaleY(70), settings.caption,
                                                                             settings.infoFormat);
        m_infoWindow->Create();
    }
    if (!m_infoWindow->IsWindow()) return false;
    const char16_t* name = RegisteredClass<ZTLegacyScreenColorPickerWindow>(0);
    if (!name) return false;
    CreateWindowExW(WS_EX_LAYERED | WS_EX_TOPMOST, name, u"", WS_POPUP | WS_VISIBLE, left, top, right - left,
                    bottom - top, owner, nullptr, GetModuleHandleW(nullptr), this);
    if (settings.cursor) m_cursor = settings.cursor;
    if (!IsWindow()) return false;
    POINT pointer{0, 0};
    GetCursorPos(&pointer);
    // Starts from the colour already shown, so a failed read keeps it.
    ZTRGBColor color = m_infoWindow->GetColor();
    ReadScreenPixel(pointer, color);
    m_infoWindow->MoveTo(pointer.x, pointer.y, color, true);
    return true;
}

std::optional<ZTRGBColor> ZTLegacyScreenColorPickerWindow::GetPickedColor() const {
    if (!m_hasColor) return std::nullopt;
    return m_pickedColor;
}

// Takes a point in screen coordinates. On failure, such as a point outside the screen, out is left
// untouched, and the callers that preset it rely on that.
bool ZTLegacyScreenColorPickerWindow::ReadScreenPixel(const POINT& point, ZTRGBColor& out) {
    HDC screen = GetDC(nullptr);
    const COLORREF pixel = GetPixel(screen, point.x, point.y);
    ReleaseDC(nullptr, screen);
    if (pixel == CLR_INVALID) return false;
    out.SetRGB8(GetRValue(pixel), GetGValue(pixel), GetBValue(pixel));
    return true;
}

// The message is sent, not posted, so m_closing is set on return. The check keeps a click followed
// by the loss of activation from closing twice.
void ZTLegacyScreenColorPickerWindow::Close() {
    if (IsWindow() && !m_closing) SendMessageW(m_hwnd, WM_CLOSE, 0, 0);
}

LRESULT ZTLegacyScreenColorPickerWindow::HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) m_hwnd = hwnd;
    if (message == WM_NCDESTROY) {
        m_hwnd = nullptr;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    switch (message) {
    case WM_CREATE:
        // Alpha 1 of 255 leaves the screen below practically unchanged.
        if (!IsDwmCompositionEnabled()) SetLayeredWindowAttributes(m_hwnd, 0, 1, LWA_ALPHA);
        return 0;
    case WM_MOUSEMOVE: {
        POINT pointer{0, 0};
        GetCursorPos(&pointer);
        if (m_infoWindow && m_infoWindow->IsWindow()) {
            ZTRGBColor color = m_infoWindow->GetColor();
            ReadScreenPixel(pointer, color);
            m_infoWindow->MoveTo(pointer.x, pointer.y, color, false);
        }
        if (m_cursor) {
            // Changing the class cursor as well keeps the default WM_SETCURSOR handling from
            // putting the arrow back on the next mouse move.
            SetClassLongPtrW(m_hwnd, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(m_cursor));
            SetCursor(m_cursor);
        }
        return 0;
    }
    case WM_LBUTTONDOWN: {
        POINT click{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // The window's origin is the left top corner of all monitors, which can be negative: with
        // left = -1920, client x 100 is screen x -1820.
        ClientToScreen(m_hwnd, &click);
        ZTRGBColor color;
        if (ReadScreenPixel(click, color)) {
            m_pickedColor = color;
            m_hasColor = 1;
        }
        // Closes even when the pixel could not be read; the picking then ends without a colour.
        Close();
        return 0;
    }
    // No colour has been stored at this point, so closing here amounts to a cancel.
    case WM_RBUTTONDOWN:
    case WM_KEYDOWN: Close(); return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) Close();
        // The default handling gives the window the keyboard focus, so that any key reaches it.
        return DefWindowProcW(m_hwnd, message, wParam, lParam);
    // Not passed to the default handling, which would destroy the window while the loop still uses
    // it. The info window disappears right away; the picker itself stays until
    // RunScreenColorPicker destroys it.
    case WM_CLOSE:
        m_closing = 1;
        if (m_infoWindow) m_infoWindow->Destroy();
        return 0;
    default: return DefWindowProcW(m_hwnd, message, wParam, lParam);
    }
}

bool RunScreenColorPicker(ZTRGBColor& out, const SScreenColorPickerSettings& settings, bool minimizeMainWindow) {
    ZTModalMode modal(0, 0);
    const HWND main = GetMainWindowHandle();
    // Has to be read before minimising, since a minimised window no longer counts as zoomed.
    const bool wasMaximized = main && IsZoomed(main);
    if (minimizeMainWindow && main) SendMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);

    SRect area{0, 0, 0, 0};
    std::vector<SMonitorInfo> monitors;
    GetAllMonitorRects(monitors);
    for (const SMonitorInfo& m : monitors) {
        if (m.monitor.IsEmpty()) continue;
        // The first monitor replaces the zero rectangle instead of being united with it. Monitors
        // from 0 to 1920 and from -1280 to 0 give -1280 to 1920.
        if (area.IsEmpty()) area = m.monitor;
        else area.Union(m.monitor);
    }

    std::optional<ZTRGBColor> picked;
    {
        ZTLegacyScreenColorPickerWindow picker;
        if (picker.Open(main, area.left, area.top, area.right, area.bottom, settings)) {
            NotifyModalLoopStart(nullptr);
            // Blocks between pumps rather than spinning; a quit (which the drain posts again for the loop
            // that owns it) or a close waiting for the outer loop ends the picking.
            constexpr int kQueueEmpty = 1;
            while (!picker.IsClosing()) {
                if (DrainPendingMessages(GetPlatformApplication()) != kQueueEmpty) break;
                // Checked again after the drain, because a message just handled may have closed
                // the picker; WaitMessage would then block until some unrelated message came.
                if (!picker.IsWindow() || picker.IsClosing()) break;
                WaitMessage();
            }
        }
        // The result is a member of the object and outlives the window. Leaving this block also
        // removes the info window, so both are gone before the main window is restored.
        picker.Destroy();
        picked = picker.GetPickedColor();
    }
    if (minimizeMainWindow && main) SendMessageW(main, WM_SYSCOMMAND, wasMaximized ? SC_MAXIMIZE : SC_RESTORE, 0);
    // After a cancel or a failed Open, out keeps the caller's value.
    if (!picked) return false;
    out = *picked;
    return true;
}

} // namespace Zantor::Legacy
