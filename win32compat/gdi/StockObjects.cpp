/*
 * Turns stock indexes into handles and back by adding or subtracting a fixed base, with no object
 * allocated behind them. Both directions share one test of the supported indexes, so a number in a
 * gap between them is refused either way.
 */
#include "win32compat/gdi/StockObjects.h"

#include "win32compat/gdi/Fonts.h"

namespace {

// Outside the range of every other GDI handle, so that a stock object is known by its value alone.
constexpr uintptr_t kStockBase = 0x7F0000;

bool Supported(int index) {
    return (index >= WHITE_BRUSH && index <= NULL_PEN) || (index >= OEM_FIXED_FONT && index <= DEVICE_DEFAULT_FONT) ||
           index == SYSTEM_FIXED_FONT || index == DEFAULT_GUI_FONT || index == DC_BRUSH || index == DC_PEN;
}

} // namespace

HGDIOBJ GetStockObject(int index) {
    if (!Supported(index)) return nullptr;
    // BLACK_PEN, index 7, becomes 0x7F0007.
    return reinterpret_cast<HGDIOBJ>(kStockBase + uintptr_t(index));
}

namespace w32c {

int StockObjectIndex(HGDIOBJ object) {
    auto v = reinterpret_cast<uintptr_t>(object);
    // The range is checked before subtracting, as a handle below the base would wrap around.
    if (v < kStockBase || v > kStockBase + DC_PEN) return -1;
    int index = int(v - kStockBase);
    return Supported(index) ? index : -1;
}

bool StockObjectColor(int index, COLORREF& color) {
    switch (index) {
    case WHITE_BRUSH: case WHITE_PEN: case DC_BRUSH: color = 0xFFFFFF; return true;
    case LTGRAY_BRUSH: color = 0xC0C0C0; return true;
    case GRAY_BRUSH: color = 0x808080; return true;
    case DKGRAY_BRUSH: color = 0x404040; return true;
    case BLACK_BRUSH: case BLACK_PEN: case DC_PEN: color = 0; return true;
    default: return false;
    }
}

} // namespace w32c
