#pragma once
// Taking a colour from anywhere on the screen: a practically invisible window over every monitor catches
// the mouse, a small window beside the pointer shows the colour under it, a left click takes it, and a
// right click, a key or switching away cancels. UI thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTColor.h"
#include "framework/foundation/ZTString.h"
#include "win32compat/Windows.h"

namespace Zantor {

struct SScreenColorPickerSettings {
    ZTString caption;
    // Three integer arguments: R, G, B.
    ZTString infoFormat;
    HCURSOR cursor = nullptr;
};

namespace Legacy {

// The window beside the pointer: the colour with a caption band above and the values below.
class ZTLegacyScreenColorPickerInfoWindow {
public:
    ZTLegacyScreenColorPickerInfoWindow(int32_t width, int32_t height, const ZTString& caption,
                                        const ZTString& infoFormat);
    ~ZTLegacyScreenColorPickerInfoWindow();
    ZTLegacyScreenColorPickerInfoWindow(const ZTLegacyScreenColorPickerInfoWindow&) = delete;
    ZTLegacyScreenColorPickerInfoWindow& operator=(const ZTLegacyScreenColorPickerInfoWindow&) = delete;

    bool Create();
    void Destroy();
    HWND GetHandle() const noexcept { return m_hwnd; }
    bool IsWindow() const noexcept;

    // Places the window 20 pixels below and right of (x, y), or left of or above it where it would pass
    // the monitor's edge; draws again when the colour changed or force is set.
    void MoveTo(int32_t x, int32_t y, const ZTRGBColor& color, bool force);
    void Render();
    const ZTRGBColor& GetColor() const noexcept { return m_color; }
    // The drawn pixels, 0xAARRGGBB top-down.
    uint32_t PixelAt(int32_t x, int32_t y) const;

    LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

private:
    HWND m_hwnd = nullptr;
    ZTRGBColor m_color;
    std::vector<uint32_t> m_pixels;
    void* m_bitmap = nullptr;
    void* m_font = nullptr;
    int32_t m_width;
    int32_t m_height;
    ZTString m_caption;
    ZTString m_infoFormat;
};

class ZTLegacyScreenColorPickerWindow {
public:
    ZTLegacyScreenColorPickerWindow();
    ~ZTLegacyScreenColorPickerWindow();
    ZTLegacyScreenColorPickerWindow(const ZTLegacyScreenColorPickerWindow&) = delete;
    ZTLegacyScreenColorPickerWindow& operator=(const ZTLegacyScreenColorPickerWindow&) = delete;

    bool Open(HWND owner, int32_t left, int32_t top, int32_t right, int32_t bottom,
              const SScreenColorPickerSettings& settings);
    std::optional<ZTRGBColor> GetPickedColor() const;
    static bool ReadScreenPixel(const POINT& point, ZTRGBColor& out);

    HWND GetHandle() const noexcept { return m_hwnd; }
    bool IsWindow() const noexcept;
    bool IsClosing() const noexcept { return m_closing != 0; }
    void Destroy();
    ZTLegacyScreenColorPickerInfoWindow* GetInfoWindow() const noexcept { return m_infoWindow.get(); }

    LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

private:
    void Close();

    HWND m_hwnd = nullptr;
    int32_t m_hasColor = 0;
    ZTRGBColor m_pickedColor;
    int32_t m_closing = 0;
    HCURSOR m_cursor = nullptr;
    std::unique_ptr<ZTLegacyScreenColorPickerInfoWindow> m_infoWindow;
};

// The two window classes' names: one fixed GUID text with "-0" (the picker) and "-1" (the info window).
ZTString ScreenColorPickerClassName(int32_t which);

// True when a colour was picked (and copied to out). Minimising the main window first is optional; it is
// restored (maximised again when it was) whatever happened.
bool RunScreenColorPicker(ZTRGBColor& out, const SScreenColorPickerSettings& settings, bool minimizeMainWindow);

} // namespace Legacy
} // namespace Zantor
