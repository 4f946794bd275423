// Logical font objects, the stock fonts and the fonts of the non-client metrics.
#include "win32compat/gdi/FontObjects.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>

#include "win32compat/gdi/StockObjects.h"
#include "win32compat/kernel/Errors.h"
#include "win32compat/kernel/Text.h"
#include "win32compat/kernel/Utf.h"
#include "win32compat/user/Desktop.h"

namespace w32c {
namespace {

// Builds LOGFONTW records from environment settings and the screen's resolution, and answers them
// for stock indexes, font handles and the non-client metrics. FaceSetting and PointSetting read
// the settings, and MakeLogFont turns them into a record. StockFont and FillNonClientMetrics do
// this afresh on each call, so a changed setting shows at the next query, while a font object
// keeps the record it was created with. LogFontOf brings both kinds of handle together for
// GetObjectW.
std::u16string FaceSetting(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    std::u16string face = Utf8ToUtf16(v && *v ? v : fallback);
    if (face.size() >= LF_FACESIZE) face = Utf8ToUtf16(fallback);
    return face;
}

// The whole text must be a number from 6 to 72, else the size stays 9 points: "10.5" is taken,
// while "10pt" leaves characters unread and "5" is below the range. A NaN fails both comparisons
// and also ends at 9.
double PointSetting(const char* name) {
    const char* v = std::getenv(name);
    double points = 9.0;
    if (v && *v) {
        double parsed = 0;
        const char* end = v + std::strlen(v);
        auto r = std::from_chars(v, end, parsed);
        if (r.ec == std::errc() && r.ptr == end && parsed >= 6.0 && parsed <= 72.0) points = parsed;
    }
    return points;
}

UINT ScreenDpi() {
    auto d = CurrentDesktop();
    return d->monitors[d->primary].dpi;
}

// The face must be shorter than LF_FACESIZE, which FaceSetting ensures for its settings. The
// record starts zeroed, so the units after the copied name terminate it.
LOGFONTW MakeLogFont(const std::u16string& face, LONG height, LONG weight, BYTE pitchAndFamily) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfCharSet = SystemCharset();
    lf.lfPitchAndFamily = pitchAndFamily;
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    return lf;
}

// Points to a character height in pixels of the screen (negative: an em height), as MulDiv rounds.
LONG EmPixels(double points) { return -LONG(points * ScreenDpi() / 72.0 + 0.5); }

LOGFONTW UiFont(const char* sizeSetting) {
    return MakeLogFont(FaceSetting("QUILVANE_UI_FONT", "DejaVu Sans"), EmPixels(PointSetting(sizeSetting)), FW_NORMAL,
                       VARIABLE_PITCH | FF_SWISS);
}

} // namespace

BYTE SystemCharset() {
    switch (GetACP()) {
    case 932: return SHIFTJIS_CHARSET;
    case 936: return GB2312_CHARSET;
    case 949: return HANGUL_CHARSET;
    case 950: return CHINESEBIG5_CHARSET;
    default: return ANSI_CHARSET;
    }
}

bool StockFont(int index, LOGFONTW& out) {
    const std::u16string ui = FaceSetting("QUILVANE_UI_FONT", "DejaVu Sans");
    const std::u16string fixed = FaceSetting("QUILVANE_FIXED_FONT", "DejaVu Sans Mono");
    // The old stock fonts give cell heights (positive); the GUI font an 8-point em.
    switch (index) {
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT: out = MakeLogFont(ui, 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS); return true;
    case ANSI_VAR_FONT: out = MakeLogFont(ui, 12, FW_NORMAL, VARIABLE_PITCH | FF_SWISS); return true;
    case ANSI_FIXED_FONT:
    case OEM_FIXED_FONT: out = MakeLogFont(fixed, 12, FW_NORMAL, FIXED_PITCH | FF_MODERN); return true;
    case SYSTEM_FIXED_FONT: out = MakeLogFont(fixed, 16, FW_NORMAL, FIXED_PITCH | FF_MODERN); return true;
    // At 96 dpi, 8 points are 10.67 pixels, which round to 11 and give an lfHeight of -11.
    case DEFAULT_GUI_FONT: out = MakeLogFont(ui, EmPixels(8.0), FW_NORMAL, VARIABLE_PITCH | FF_SWISS); return true;
    default: return false;
    }
}

// Stock handles are tried first because their records are computed, not stored in a Font object.
bool LogFontOf(HGDIOBJ object, LOGFONTW& out) {
    const int stock = StockObjectIndex(object);
    if (stock >= 0) return StockFont(stock, out);
    auto font = GdiObjectAs<Font>(object);
    if (!font) return false;
    out = font->logFont;
    return true;
}

bool FillNonClientMetrics(UINT param, NONCLIENTMETRICSW* m) {
    if (!m) return false;
    const UINT size = m->cbSize;
    // 500 is the record without its last int, iPaddedBorderWidth. A nonzero param has to repeat
    // cbSize exactly.
    if ((size != 500 && size != sizeof(NONCLIENTMETRICSW)) || (param != 0 && param != size)) return false;
    NONCLIENTMETRICSW v{};
    v.cbSize = size;
    v.iBorderWidth = 1;
    v.iScrollWidth = GetSystemMetrics(SM_CXVSCROLL);
    v.iScrollHeight = GetSystemMetrics(SM_CXVSCROLL);
    v.iCaptionWidth = GetSystemMetrics(SM_CXSIZE);
    v.iCaptionHeight = GetSystemMetrics(SM_CYSIZE);
    v.lfCaptionFont = UiFont("QUILVANE_UI_FONT_SIZE");
    v.iSmCaptionWidth = GetSystemMetrics(SM_CYSMCAPTION);
    v.iSmCaptionHeight = GetSystemMetrics(SM_CYSMCAPTION);
    v.lfSmCaptionFont = v.lfCaptionFont;
    v.iMenuWidth = GetSystemMetrics(SM_CYMENU);
    v.iMenuHeight = GetSystemMetrics(SM_CYMENU);
    v.lfMenuFont = UiFont("QUILVANE_MENU_FONT_SIZE");
    v.lfStatusFont = v.lfCaptionFont;
    v.lfMessageFont = v.lfCaptionFont;
    v.iPaddedBorderWidth = GetSystemMetrics(SM_CXPADDEDBORDER);
    // Copies only as many bytes as the caller declared, so with a cbSize of 500 the padded border
    // width is left out and nothing past the caller's record is written.
    std::memcpy(m, &v, size);
    return true;
}

} // namespace w32c

using namespace w32c;

HFONT CreateFontIndirectW(const LOGFONTW* font) {
    if (!font) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto f = std::make_shared<Font>();
    // The record is copied whole, so the caller may reuse or free its own afterwards.
    f->logFont = *font;
    return static_cast<HFONT>(NewGdiObject(std::move(f)));
}

int GetObjectW(HGDIOBJ object, int size, LPVOID buffer) {
    LOGFONTW lf;
    if (!LogFontOf(object, lf)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!buffer) return int(sizeof lf);
    // A short buffer gets the leading part of the record and the count of bytes copied; a zero or
    // negative size copies nothing and answers 0.
    const int n = std::min(size, int(sizeof lf));
    if (n <= 0) return 0;
    std::memcpy(buffer, &lf, size_t(n));
    return n;
}
