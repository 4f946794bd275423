#pragma once
// Presenting a framework window's back buffer: the changed rectangle is copied block by block to the
// window's device context; per-pixel-alpha windows are presented whole as a layered window with
// premultiplied alpha. Board children are kept out of every presentation after the first.
#include "framework/foundation/SRect.h"
#include "framework/platform/SPlatformNotification.h"
#include "framework/platform/SPlatformWindow.h"
#include "win32compat/gdi/Gdi.h"

namespace Zantor {
class ZTVOffscreen;
}

namespace Zantor::Legacy {

// One GDI region, deleted with the object; null while empty.
class ZTRgn {
public:
    ZTRgn() = default;
    virtual ~ZTRgn();
    ZTRgn(const ZTRgn&) = delete;
    ZTRgn& operator=(const ZTRgn&) = delete;

    void SetRect(const RECT& rect);
    // Cuts the rectangle out; an empty rectangle changes nothing.
    void Subtract(const RECT& rect);
    HRGN Get() const noexcept { return m_region; }

private:
    HRGN m_region = nullptr;
};

// Keeps a region selected as a context's clip region for its lifetime; does not own the region.
class ZTClipRgn {
public:
    ZTClipRgn(HDC dc, HRGN region);
    virtual ~ZTClipRgn();
    ZTClipRgn(const ZTClipRgn&) = delete;
    ZTClipRgn& operator=(const ZTClipRgn&) = delete;

private:
    HDC m_dc = nullptr;
};

// Copies the rectangle of the back buffer to the same client coordinates of the notification's window.
void Present(SPlatformNotification* notification, ZTVOffscreen* backBuffer, const SRect& rect);
// Shows size pixels of the image from origin as the window's layered content.
void PresentLayered(const SSize& size, ZTVOffscreen* image, SPlatformNotification* notification, const SPoint& origin);

} // namespace Zantor::Legacy
