/*
 * Builds icons and cursors as plain pixel copies and hands out numeric handles to them.
 * CreateIconIndirect joins a one-bit mask from CreateBitmap with a colour bitmap, LoadIconW
 * decodes a PNG file beside the executable, and both end in Register, which files the image in one
 * locked table. ImageOf and Destroy look handles up in that table, so an icon lives until it is
 * destroyed, whatever becomes of the bitmaps it came from.
 */
#include "win32compat/user/Icons.h"

#include <png.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>
#include <map>
#include <memory>
#include <mutex>

#include "win32compat/gdi/GdiObjects.h"

namespace {

class MonoBitmap final : public w32c::GdiObject {
public:
    MonoBitmap(int width, int height) : width(width), height(height), bits(size_t(width) * size_t(height), 0) {}
    int width;
    int height;
    std::vector<uint8_t> bits;  // one entry a pixel
};

struct IconTable {
    std::mutex lock;
    std::map<uintptr_t, w32c::icons::IconImage> icons;
    // Grows by 2 for each icon and is never wound back, so the handle of a destroyed icon is not
    // reused: the first is 0x400000, the second 0x400002.
    uintptr_t next = 0x400000;
};

IconTable& Icons() {
    // Lives until exit: objects destroyed with the process's statics still give their icons and cursors back.
    static auto* t = new IconTable;
    return *t;
}

HICON Register(w32c::icons::IconImage image) {
    auto& t = Icons();
    std::lock_guard<std::mutex> g(t.lock);
    uintptr_t handle = t.next;
    t.next += 2;
    t.icons.emplace(handle, std::move(image));
    return reinterpret_cast<HICON>(handle);
}

} // namespace

// Makes monochrome bitmaps only, each side from 1 to 0x8000 pixels; with null bits every pixel
// stays 0.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    if (width <= 0 || height <= 0 || width > 0x8000 || height > 0x8000 || planes != 1 || bitsPerPixel != 1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto bitmap = std::make_shared<MonoBitmap>(width, height);
    if (bits) {
        // Source rows are padded to whole 16-bit words, with the highest bit leftmost: a width of
        // 17 gives 4 bytes a row, and pixel x = 10 is bit 5 of byte 1.
        const size_t rowBytes = ((size_t(width) + 15) / 16) * 2;
        auto* src = static_cast<const uint8_t*>(bits);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                bitmap->bits[size_t(y) * width + x] = (src[y * rowBytes + x / 8] >> (7 - x % 8)) & 1;
    }
    return static_cast<HBITMAP>(w32c::NewGdiObject(bitmap));
}

HICON CreateIconIndirect(PICONINFO info) {
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto mask = w32c::GdiObjectAs<MonoBitmap>(info->hbmMask);
    auto color = w32c::GdiObjectAs<w32c::Bitmap>(info->hbmColor);
    // Both bitmaps are required and must match in size, because the icon keeps one width and
    // height for its mask and its pixels.
    if (!mask || !color || color->Width() != mask->width || color->Height() != mask->height) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    w32c::icons::IconImage image;
    image.cursor = !info->fIcon;
    // Icons take their hot spot from the middle, as Windows does.
    image.hotSpot = info->fIcon ? POINT{mask->width / 2, mask->height / 2}
                                : POINT{LONG(info->xHotspot), LONG(info->yHotspot)};
    image.width = mask->width;
    image.height = mask->height;
    image.mask = mask->bits;
    image.bgra.resize(size_t(image.width) * image.height * 4);
    w32c::Canvas canvas = color->GetCanvas();
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* row = canvas.Row(y);
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = row + x * canvas.format.bytes;
            uint8_t* out = &image.bgra[(size_t(y) * image.width + x) * 4];
            out[0] = p[canvas.format.blue];
            out[1] = p[canvas.format.green];
            out[2] = p[canvas.format.red];
            // A format without an alpha channel has a negative offset here, and its pixels become
            // opaque.
            out[3] = canvas.format.alpha >= 0 ? p[canvas.format.alpha] : 255;
        }
    }
    return Register(std::move(image));
}

HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
    // System icons are not drawn here; only the program's own, by number.
    if (!instance || !IS_INTRESOURCE(name)) return nullptr;
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return nullptr;
    // For an executable /opt/app and icon number 7 this is /opt/app.icon7.png. readlink writes no
    // terminating zero, so the string is built from the returned length.
    const std::string path =
        std::string(self, size_t(n)) + ".icon" + std::to_string(unsigned(reinterpret_cast<uintptr_t>(name))) + ".png";
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return nullptr;
    png.format = PNG_FORMAT_BGRA;
    constexpr png_uint_32 kLargest = 256;
    // The size comes from the file's header, so it is checked before the pixel buffer is
    // allocated; the largest icon, 256 x 256, takes 262144 bytes.
    if (png.width == 0 || png.height == 0 || png.width > kLargest || png.height > kLargest) {
        png_image_free(&png);
        return nullptr;
    }
    w32c::icons::IconImage image;
    image.width = int(png.width);
    image.height = int(png.height);
    image.bgra.resize(PNG_IMAGE_SIZE(png));
    image.mask.assign(size_t(png.width) * png.height, 0);
    // A row stride of 0 asks libpng for tightly packed rows, which is the layout the buffer was
    // sized for.
    if (!png_image_finish_read(&png, nullptr, image.bgra.data(), 0, nullptr)) {
        png_image_free(&png);
        return nullptr;
    }
    return Register(std::move(image));
}

BOOL DestroyIcon(HICON icon) {
    if (w32c::icons::Destroy(icon)) return TRUE;
    SetLastError(ERROR_INVALID_CURSOR_HANDLE);
    return FALSE;
}

namespace w32c::icons {

// The image is copied under the lock, so the caller's copy outlasts a later Destroy; for an
// unknown handle out is left untouched.
bool ImageOf(HICON icon, IconImage& out) {
    auto& t = Icons();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.icons.find(reinterpret_cast<uintptr_t>(icon));
    if (it == t.icons.end()) return false;
    out = it->second;
    return true;
}

bool Destroy(HICON icon) {
    auto& t = Icons();
    std::lock_guard<std::mutex> g(t.lock);
    return t.icons.erase(reinterpret_cast<uintptr_t>(icon)) > 0;
}

size_t LiveCount() {
    auto& t = Icons();
    std::lock_guard<std::mutex> g(t.lock);
    return t.icons.size();
}

} // namespace w32c::icons
