#pragma once
// A memory context compatible with the screen with a font selected, released by its destructor (internal
// to the font code).
#include <algorithm>
#include <cstdint>

#include "framework/graphics/text/ZTBitmap1Bit.h"
#include "win32compat/Windows.h"

namespace Zantor {

class ZTMeasuringDC {
public:
    explicit ZTMeasuringDC(HFONT font) : font_(font) {
        HDC screen = GetDC(nullptr);
        if (!screen) return;
        dc_ = CreateCompatibleDC(screen);
        ReleaseDC(nullptr, screen);
        if (dc_) previous_ = SelectObject(dc_, font);
    }
    ~ZTMeasuringDC() {
        if (!dc_) return;
        SelectObject(dc_, previous_);
        DeleteDC(dc_);
    }
    ZTMeasuringDC(const ZTMeasuringDC&) = delete;
    ZTMeasuringDC& operator=(const ZTMeasuringDC&) = delete;
    HDC get() const { return dc_; }
    // The font's logical escapement is exactly 2700.
    bool Vertical() const {
        LOGFONTW lf{};
        return dc_ && GetObjectW(font_, sizeof lf, &lf) == int(sizeof lf) && lf.lfEscapement == 2700;
    }

private:
    HGDIOBJ font_;
    HDC dc_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

// A top-down section selected into a context for text: one bit a pixel (palette: 0 white, 1 black) or 32
// bits, black text on a transparent background. Its destructor puts the context's objects back.
class ZTTextSection {
public:
    ZTTextSection(HDC dc, int32_t width, int32_t height, int bitCount) : dc_(dc), width_(width), height_(height) {
        if (!dc_ || width <= 0 || height <= 0) return;
        struct {
            BITMAPINFOHEADER header;
            RGBQUAD colors[2];
        } info{};
        info.header.biSize = sizeof(BITMAPINFOHEADER);
        info.header.biWidth = width;
        info.header.biHeight = -height;
        info.header.biPlanes = 1;
        info.header.biBitCount = WORD(bitCount);
        info.header.biCompression = BI_RGB;
        if (bitCount == 1) {
            info.header.biClrUsed = 2;
            info.colors[0] = RGBQUAD{255, 255, 255, 0};
            info.colors[1] = RGBQUAD{0, 0, 0, 0};
        }
        void* bits = nullptr;
        section_ = CreateDIBSection(dc_, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!section_) return;
        previous_ = SelectObject(dc_, section_);
        if (!previous_) return;
        bits_ = static_cast<const uint8_t*>(bits);
        mode_ = SetBkMode(dc_, TRANSPARENT);
        text_ = SetTextColor(dc_, RGB(0, 0, 0));
        back_ = SetBkColor(dc_, RGB(255, 255, 255));
    }
    ~ZTTextSection() {
        if (bits_) {
            SetBkMode(dc_, mode_);
            SetTextColor(dc_, text_);
            SetBkColor(dc_, back_);
            SelectObject(dc_, previous_);
        }
        if (section_) DeleteObject(section_);
    }
    ZTTextSection(const ZTTextSection&) = delete;
    ZTTextSection& operator=(const ZTTextSection&) = delete;

    bool Ready() const { return bits_ != nullptr; }
    const uint8_t* Bits() const { return bits_; }
    // White paper.
    void Clear() const {
        RECT all{0, 0, width_, height_};
        FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    // A one-bit section's rows (padded to four bytes) into the bitmap's unpadded rows; a set bit is black.
    void CopyTo(ZTBitmap1Bit& bitmap) const {
        if (!bits_) return;
        const int32_t padded = ((width_ + 7) / 8 + 3) / 4 * 4;
        const int32_t rows = std::min(height_, bitmap.GetHeight());
        const auto n = size_t(std::min(bitmap.GetRowBytes(), padded));
        for (int32_t y = 0; y < rows; ++y)
            std::copy_n(bits_ + size_t(y) * size_t(padded), n, bitmap.GetBits() + size_t(y) * size_t(bitmap.GetRowBytes()));
    }

private:
    HDC dc_;
    int32_t width_, height_;
    HBITMAP section_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    const uint8_t* bits_ = nullptr;
    int mode_ = 0;
    COLORREF text_ = 0, back_ = 0;
};

} // namespace Zantor
