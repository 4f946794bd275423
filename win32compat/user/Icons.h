#pragma once
// Icons and cursors made from bitmaps (CreateIconIndirect), and the monochrome bitmaps their AND masks
// come in. An icon keeps a copy of its pixels, mask and hot spot, which tests read back.
#include <cstdint>
#include <vector>

#include "win32compat/gdi/Gdi.h"

typedef struct _ICONINFO {
    BOOL fIcon;
    DWORD xHotspot;
    DWORD yHotspot;
    HBITMAP hbmMask;
    HBITMAP hbmColor;
} ICONINFO, *PICONINFO;

// Monochrome bitmaps only (1 plane, 1 bit a pixel); rows of bits run top-down, each padded to a
// 16-bit boundary. Null bits give a cleared bitmap.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
// The colour bitmap must be a 32-bit DIB section of the mask's size; without one the mask alone makes a
// monochrome shape (not supported here: fails). The bitmaps stay the caller's.
HICON CreateIconIndirect(PICONINFO info);
BOOL DestroyIcon(HICON icon);
// The program's own icons by number (MAKEINTRESOURCEW), from the picture the build puts beside the
// executable ("<program>.icon<number>.png", at most 256 pixels a side); null for any other name.
HICON LoadIconW(HINSTANCE instance, LPCWSTR name);

namespace w32c::icons {

struct IconImage {
    bool cursor = false;
    POINT hotSpot{};
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bgra;  // top-down, 4 bytes a pixel
    std::vector<uint8_t> mask;  // one entry a pixel: 1 where the AND mask keeps the screen
};

bool ImageOf(HICON icon, IconImage& out);
// Destroys an icon or cursor made here; false for any other handle.
bool Destroy(HICON icon);
size_t LiveCount();

} // namespace w32c::icons
