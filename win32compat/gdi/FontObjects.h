#pragma once
// Font objects and the system's fonts (internal). The settings: QUILVANE_UI_FONT (face of the stock and
// non-client fonts, "DejaVu Sans" by default), QUILVANE_FIXED_FONT (face of the fixed-pitch stock fonts,
// "DejaVu Sans Mono"), QUILVANE_UI_FONT_SIZE and QUILVANE_MENU_FONT_SIZE (points of the caption, status
// and message fonts and of the menu font, 9 by default, 6 to 72). They are read at each query.
#include "win32compat/gdi/Fonts.h"
#include "win32compat/gdi/GdiObjects.h"

namespace w32c {

class Font : public GdiObject {
public:
    LOGFONTW logFont{};
};

// The character set of the ANSI code page (932 Shift-JIS, 936 GB2312, 949 Hangul, 950 Big5, else ANSI).
BYTE SystemCharset();
// The logical font of a stock font index; false for any other index.
bool StockFont(int index, LOGFONTW& out);
// The logical font behind a handle: a font object or a stock font.
bool LogFontOf(HGDIOBJ object, LOGFONTW& out);
// SPI_GETNONCLIENTMETRICS: cbSize (and param, when not 0) must be 500 or 504.
bool FillNonClientMetrics(UINT param, NONCLIENTMETRICSW* metrics);

} // namespace w32c
