#pragma once
// The objects behind the flat GDI+ handles (internal).
#include <vector>

#include "win32compat/gdi/Gdiplus.h"

struct GpFont {
    LOGFONTW logFont;
    int dpi;  // vertical resolution of the device the font was made for
};

namespace w32c {

struct BitmapObject : GpBitmap {
    int width = 0, height = 0, stride = 0;
    ::PixelFormat format = PixelFormat32bppRGB;
    BYTE* scan0 = nullptr;
    std::vector<BYTE> owned;  // when no caller memory was given
};

struct SolidFillObject : GpSolidFill {
    ARGB color = 0;
};

} // namespace w32c

struct GpGraphics {
    w32c::BitmapObject* bitmap = nullptr;
    HDC dc = nullptr;  // made over a device context instead of a bitmap
    REAL dx = 0, dy = 0;        // world translation
    bool clipped = false;
    RectF clip;                 // device coordinates
};

struct GpStringFormat {
    INT flags = 0;
    StringAlignment align = StringAlignmentNear;
    StringAlignment lineAlign = StringAlignmentNear;
    StringTrimming trimming = StringTrimmingCharacter;
    INT hotkey = HotkeyPrefixNone;
};

namespace w32c {
// True while GDI+ is started.
bool GdiplusRunning();
} // namespace w32c
