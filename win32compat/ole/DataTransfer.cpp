// Storage media: release and duplication of global blocks and bitmaps.
#include <cstring>
#include <memory>

#include "win32compat/Windows.h"
#include "win32compat/gdi/GdiObjects.h"

void ReleaseStgMedium(STGMEDIUM* medium) {
    if (!medium) return;
    // The interface, when present, is responsible for the storage, so the handle is not freed here
    // as well.
    if (medium->pUnkForRelease) {
        medium->pUnkForRelease->Release();
    } else if (medium->tymed == TYMED_HGLOBAL) {
        if (medium->hGlobal) GlobalFree(medium->hGlobal);
    } else if (medium->tymed == TYMED_GDI) {
        if (medium->hBitmap) DeleteObject(HGDIOBJ(medium->hBitmap));
    }
    // Cleared so that releasing the same medium again does nothing. hGlobal shares a union with
    // hBitmap and the other pointers, so one assignment resets them all.
    medium->tymed = TYMED_NULL;
    medium->hGlobal = nullptr;
    medium->pUnkForRelease = nullptr;
}

HANDLE OleDuplicateData(HANDLE source, CLIPFORMAT format, UINT flags) {
    if (!source) return nullptr;
    if (format == CF_BITMAP) {
        auto bitmap = w32c::GdiObjectAs<w32c::Bitmap>(HGDIOBJ(source));
        if (!bitmap) return nullptr;
        const w32c::Canvas from = bitmap->GetCanvas();
        // The copy takes the source's size and pixel format; flags play no part for a bitmap.
        auto copy = std::make_shared<w32c::Bitmap>(from.width, from.height, true, from.format);
        w32c::CopyPixels(copy->GetCanvas(), 0, 0, from, 0, 0, from.width, from.height, false);
        return w32c::NewGdiObject(copy);
    }
    const SIZE_T size = GlobalSize(HGLOBAL(source));
    // An empty block gives null, just like a handle whose size GlobalSize cannot tell.
    if (size == 0) return nullptr;
    HGLOBAL copy = GlobalAlloc(flags ? flags : GMEM_MOVEABLE, size);
    if (!copy) return nullptr;
    const void* from = GlobalLock(HGLOBAL(source));
    void* to = GlobalLock(copy);
    if (from && to) std::memcpy(to, from, size);
    if (from) GlobalUnlock(HGLOBAL(source));
    if (to) GlobalUnlock(copy);
    return copy;
}
