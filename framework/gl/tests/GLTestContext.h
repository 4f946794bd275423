/*
 * Builds an off-screen context as a chain of screen DC, pbuffer, pbuffer DC and rendering context,
 * then makes it current. A step that fails leaves the handles after it null and Ok() false, so
 * Ok() is the thing to ask before any GL call. The destructor undoes the chain backwards.
 */
#pragma once
// A GL context of its own on a small pbuffer, current on the calling thread while it lives; Mesa's
// software rasteriser whatever the machine has.
#include <cstdlib>

#include "win32compat/Windows.h"
#include "win32compat/wgl/Wgl.h"

namespace gltest {

// The last argument overwrites values already in the environment. The constructor calls this
// before it asks for a DC or a pixel format.
inline void PinSoftwareRenderer() {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
}

class PbufferContext {
public:
    explicit PbufferContext(int width = 16, int height = 16) {
        PinSoftwareRenderer();
        screen_ = GetDC(nullptr);
        const int attributes[] = {WGL_DRAW_TO_PBUFFER_ARB, 1, WGL_COLOR_BITS_ARB, 24, WGL_ALPHA_BITS_ARB, 8,
                                  WGL_DEPTH_BITS_ARB, 24, WGL_STENCIL_BITS_ARB, 8, 0, 0};
        int format = 0;
        UINT count = 0;
        // The call can succeed and still match no format, hence the test of count.
        if (!wglChoosePixelFormatARB(screen_, attributes, nullptr, 1, &format, &count) || !count) return;
        pbuffer_ = wglCreatePbufferARB(screen_, format, width, height, nullptr);
        dc_ = pbuffer_ ? wglGetPbufferDCARB(pbuffer_) : nullptr;
        rc_ = dc_ ? wglCreateContext(dc_) : nullptr;
        ok_ = rc_ && wglMakeCurrent(dc_, rc_);
    }
    ~PbufferContext() {
        wglMakeCurrent(nullptr, nullptr);
        if (rc_) wglDeleteContext(rc_);
        if (dc_) wglReleasePbufferDCARB(pbuffer_, dc_);
        if (pbuffer_) wglDestroyPbufferARB(pbuffer_);
        ReleaseDC(nullptr, screen_);
    }
    PbufferContext(const PbufferContext&) = delete;
    PbufferContext& operator=(const PbufferContext&) = delete;

    bool Ok() const { return ok_; }

private:
    HDC screen_ = nullptr;
    HPBUFFERARB pbuffer_ = nullptr;
    HDC dc_ = nullptr;
    HGLRC rc_ = nullptr;
    bool ok_ = false;
};

} // namespace gltest
