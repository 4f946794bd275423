#pragma once
// The shared brushes and pens of GDI. They are never deleted; GDI recognises them by their handles.
#include "win32compat/user/WinUser.h"

#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define DC_BRUSH 18
#define DC_PEN 19

// Brushes, pens and fonts (Fonts.h); other indexes answer null.
HGDIOBJ GetStockObject(int index);

namespace w32c {
// The stock index behind a handle, or -1 when it is no stock object.
int StockObjectIndex(HGDIOBJ object);
// The colour of a stock brush or pen (the null brush and pen answer false).
bool StockObjectColor(int index, COLORREF& color);
} // namespace w32c
