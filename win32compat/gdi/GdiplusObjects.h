#pragma once
// The objects behind the flat GDI+ handles (internal).
#include "win32compat/gdi/Gdiplus.h"

struct GpFont {
    LOGFONTW logFont;
    int dpi;  // vertical resolution of the device the font was made for
};

namespace w32c {
// True while GDI+ is started.
bool GdiplusRunning();
} // namespace w32c
