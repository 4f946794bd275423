#pragma once
// A memory context compatible with the screen with a font selected, released by its destructor (internal
// to the font code).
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

} // namespace Zantor
