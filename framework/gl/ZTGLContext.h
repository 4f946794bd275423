#pragma once
// A GL context on a window: made for a requested pixel format, made current, swapped and released. A
// record is valid from a successful initialisation to its release.
#include <cstdint>

#include "framework/platform/SPlatformWindow.h"
#include "win32compat/Windows.h"
#include "win32compat/wgl/Wgl.h"

namespace Zantor {

struct SGLPixelFormat {
    int32_t doubleBuffer = 0;
    int32_t gdiCompatible = 0;
    // Asks for a 4-sample format first.
    int32_t multisample = 0;
    uint8_t colorBits = 0;
    uint8_t alphaBits = 0;
    uint8_t depthBits = 0;
    uint8_t stencilBits = 0;
};

// What the hub registers: double-buffered and multisampled, 24 colour, 8 alpha, 24 depth, 8 stencil bits.
SGLPixelFormat GetDefaultGLPixelFormat();

struct ZTGLContext {
    int32_t valid = 0;
    HWND window = nullptr;
    HDC deviceContext = nullptr;
    HGLRC glContext = nullptr;
};

ZTGLContext* ZTGLContextCreate();
void ZTGLContextFree(ZTGLContext* context);
// 1 when done or nothing to do; 0 when the GL context could not be deleted.
int32_t ZTGLContextRelease(ZTGLContext* context);
bool ZTGLContextIsCurrent(const ZTGLContext* context);
int32_t ZTGLContextMakeCurrent(ZTGLContext* context);
// Only a valid record that is current swaps.
int32_t ZTGLContextSwapBuffers(ZTGLContext* context);
void ZTGLContextGetClientSize(const ZTGLContext* context, SIZE& size);
void ZTGLReleaseCurrentContext();
// The new context shares lists with shareWith when given. A format that cannot be set, or a GL context
// that cannot be made or made current, fails with the record not valid. Without a format: single-buffered,
// no multisample, the default bit counts.
int32_t ZTGLContextInitialize(const SGLPixelFormat* format, ZTGLContext* context, HWND window,
                              ZTGLContext* shareWith);
int32_t ZTGLContextInitializeForChild(ZTGLContext* context, Legacy::SPlatformWindow* frameworkWindow, int32_t childId,
                                      const SGLPixelFormat* format, ZTGLContext* shareWith);
// Initialises the extension loader in a context on a throw-away window ("ZTGL_dummy") of the screen's
// colour depth and the given alpha bits; 1 when a pixel format could be set there.
int32_t ZTGLContextInitializeWithDummyWindow(uint8_t alphaBits);
// Puts a valid record on another window of the same pixel format, keeping its GL context and so every
// object made in it; false (record unchanged) when that window cannot take the format.
bool ZTGLContextMoveToWindow(ZTGLContext* context, HWND window);

} // namespace Zantor
