#pragma once
// A GL context without a visible window, for scenes that end up in an image. Mode 0 renders into frame
// buffer objects, 1 into a pbuffer, 2 into a DIB section; initialisation falls back in that order.
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTData.h"
#include "framework/gl/ZTGLFrameBuffer.h"
#include "win32compat/Windows.h"
#include "win32compat/wgl/Wgl.h"

namespace Zantor {

class ZTVOffscreen;

struct ZTGLOffscreen {
    int32_t valid = 0;
    int32_t mode = -1;
    HWND window = nullptr;
    HDC deviceContext = nullptr;
    HGLRC glContext = nullptr;
    HBITMAP dibBitmap = nullptr;
    HGDIOBJ previousBitmap = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    void* dibBits = nullptr;
    HPBUFFERARB pbuffer = nullptr;
    ZTData pixelBuffer;
    ZTOpenGLFrameBuffer frameBuffer;
    ZTGLFrameBufferRecord multisampleBuffer;
};

// Null when memory is short.
ZTGLOffscreen* ZTGLOffscreenCreate();
// Tries the three ways in order; shareWith, when valid, lends its display lists. 1 or 0.
int32_t ZTGLOffscreenInitialize(ZTGLOffscreen* offscreen, ZTGLOffscreen* shareWith, const SIZE& size);
int32_t ZTGLOffscreenInitializeWithFBO(ZTGLOffscreen* offscreen, ZTGLOffscreen* shareWith, const SIZE& size);
int32_t ZTGLOffscreenInitializeWithPbuffer(ZTGLOffscreen* offscreen, ZTGLOffscreen* shareWith, const SIZE& size);
int32_t ZTGLOffscreenInitializeWithDIB(ZTGLOffscreen* offscreen, ZTGLOffscreen* shareWith, const SIZE& size);
int32_t ZTGLOffscreenBegin(ZTGLOffscreen* offscreen);
void ZTGLOffscreenEnd(ZTGLOffscreen* offscreen);
// As Begin and End, with the multisample or the plain frame buffer in mode 0.
int32_t ZTGLOffscreenBeginEx(ZTGLOffscreen* offscreen, int32_t multisample);
void ZTGLOffscreenEndEx(ZTGLOffscreen* offscreen, int32_t multisample);
// The current viewport, within the record's size, into the image; the context must be current.
void ZTGLOffscreenReadPixels(ZTGLOffscreen* offscreen, const std::shared_ptr<ZTVOffscreen>& image, int32_t flipRows,
                             int32_t resolve);
void ZTGLOffscreenRelease(ZTGLOffscreen* offscreen);
void ZTGLOffscreenFree(ZTGLOffscreen* offscreen);
// The dummy-window loader initialisation with an alpha channel.
int32_t ZTGLInitializeWithDummyWindow();

} // namespace Zantor
