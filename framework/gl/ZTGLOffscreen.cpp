/*
 * Gives GL a place to draw without a visible window and copies the result into an image.
 * Initialization tries three ways in turn and notes the one that worked in mode: 0 is a hidden
 * window with frame buffers, 1 a pbuffer, 2 a bitmap in memory. Drawing and
 * ZTGLOffscreenReadPixels belong between Begin and End, which make the context current and let it
 * go. Release takes down the handles according to mode, and Free then deletes the record itself.
 * The valid field guards Begin, End, reading and Release.
 */
#include "framework/gl/ZTGLOffscreen.h"

#include <algorithm>
#include <new>

#include "framework/gl/ZTGLCall.h"
#include "framework/gl/ZTGLContext.h"
#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

namespace gl = ZTGLCall;

namespace {

// The target flags say whether the format is for a window or a bitmap. Fields not set here stay
// zero, so no stencil is asked for.
PIXELFORMATDESCRIPTOR Descriptor(DWORD target) {
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = target | PFD_SUPPORT_OPENGL;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cAlphaBits = 8;
    pfd.cDepthBits = 32;
    return pfd;
}

// Joins the share source's group; done before the new context is first made current, the only time a
// context may still change groups.
void ShareFrom(const ZTGLOffscreen* shareWith, HGLRC context) {
    // With no valid share source the new context simply keeps its own objects; that does not count
    // as a failure.
    if (shareWith && shareWith->valid && shareWith->glContext) ::wglShareLists(shareWith->glContext, context);
}


// Called last by each way of initializing, once nothing more can fail. Until valid is set Release
// does nothing, so a failing initializer has to close its own handles; from here on Release closes
// them.
int32_t Adopt(ZTGLOffscreen* offscreen, int32_t mode, HDC dc, HGLRC context) {
    offscreen->deviceContext = dc;
    offscreen->glContext = context;
    offscreen->mode = mode;
    offscreen->valid = 1;
    return 1;
}

// The size and the read-back buffer, had before any window or context is made: false when memory is short.
bool Store(ZTGLOffscreen* offscreen, const SIZE& size) {
    offscreen->width = size.cx;
    offscreen->height = size.cy;
    try {
        // The product is formed in 64 bits and fits int32_t thanks to UsableSize: at most 2^28
        // pixels of 4 bytes, 2^30 bytes.
        offscreen->pixelBuffer.SetSize(int32_t(int64_t(size.cx) * size.cy * 4));
    } catch (const std::bad_alloc&) {
        // No buffer, no offscreen: the caller is answered 0.
        offscreen->pixelBuffer.Clear();
        return false;
    }
    return true;
}

// 16384 x 16384 is exactly 2^28 pixels and still passes; one more column does not. Zero or
// negative sides are refused.
bool UsableSize(const SIZE& size) { return size.cx > 0 && size.cy > 0 && int64_t(size.cx) * size.cy <= (1 << 28); }

} // namespace

// Answers null when memory is short; the functions here that take the record accept null and do
// nothing or return 0.
ZTGLOffscreen* ZTGLOffscreenCreate() { return new (std::nothrow) ZTGLOffscreen; }

int32_t ZTGLInitializeWithDummyWindow() { return ZTGLContextInitializeWithDummyWindow(8); }

int32_t ZTGLOffscreenInitialize(ZTGLOffscreen* offscreen, ZTGLOffscreen* shareWith, const SIZE& size) {
    // The first way that succeeds ends the chain. Each failing way has closed the handles it
    // opened, so the next one starts afresh on the same record.
    if (ZTGLOffscreenInitializeWithFBO(offscreen, shareWith, size) ||
        ZTGLOffscreenInitializeWithPbuffer(offscreen, shareWith, size) ||
        ZTGLOffscreenInitializeWithDIB(offscreen, shareWith, size))
        return 1;
    // No way could be had: the read-back buffer sized for them goes too.
    if (offscreen && !offscreen->valid) offscreen->pixelBuffer.Clear();
    return 0;
}

int32_t ZTGLOffscreenInitializeWithFBO(ZTGLOffscreen* offscreen, ZTGLOffscreen* shareWith, const SIZE& size) {
    if (!offscreen || !UsableSize(size) || !Store(offscreen, size)) return 0;
    ZTGLInitializeWithDummyWindow();
    // The window has no size because drawing goes into the frame buffers; it only supplies a
    // device context that can carry a GL pixel format.
    HWND window = CreateWindowExW(0, u"STATIC", u"USE ONLY OPENGL FBO", WS_CAPTION, 0, 0, 0, 0, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (!window) return 0;
    ShowWindow(window, SW_HIDE);
    UpdateWindow(window);
    HDC dc = GetDC(window);
    if (!dc) {
        DestroyWindow(window);
        return 0;
    }
    const PIXELFORMATDESCRIPTOR pfd = Descriptor(PFD_DRAW_TO_WINDOW);
    // The pixel format must be set on the device context before wglCreateContext, which takes the
    // format from it.
    SetPixelFormat(dc, ChoosePixelFormat(dc, &pfd), &pfd);
    HGLRC context = wglCreateContext(dc);
    if (!context) {
        ReleaseDC(window, dc);
        DestroyWindow(window);
        return 0;
    }
    ShareFrom(shareWith, context);
    const bool current = wglMakeCurrent(dc, context);
    // The frame buffer calls need the context current, so that is tested first, and the chain
    // stops at the first failure. Both objects get the same size and no stencil, as the later
    // resolve requires.
    if (current && offscreen->multisampleBuffer.CreateDefault(offscreen->width, offscreen->height, 0) &&
        offscreen->frameBuffer.Create() &&
        offscreen->frameBuffer.CreateRenderBuffers(offscreen->width, offscreen->height, 0) &&
        offscreen->frameBuffer.Attach()) {
        // The context is let go here; ZTGLOffscreenBeginEx makes it current again when drawing
        // starts.
        wglMakeCurrent(nullptr, nullptr);
        offscreen->window = window;
        return Adopt(offscreen, 0, dc, context);
    }
    // GL names are deleted while their context is still current, then the context goes, then the
    // device context, and the window last. If the context never became current there are no names,
    // and the deletes make no GL call.
    offscreen->multisampleBuffer.Delete();
    offscreen->frameBuffer.Delete();
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(context);
    ReleaseDC(window, dc);
    DestroyWindow(window);
    return 0;
}

int32_t ZTGLOffscreenInitializeWithPbuffer(ZTGLOffscreen* offscreen, ZTGLOffscreen* shareWith, const SIZE& size) {
    if (!offscreen || !UsableSize(size) || !Store(offscreen, size)) return 0;
    ZTGLInitializeWithDummyWindow();
    if (!gl::HasExtension("WGL_ARB_multisample") || !gl::HasExtension("GL_ARB_multisample") ||
        !gl::HasExtension("WGL_ARB_pixel_format"))
        return 0;
    HDC memory = CreateCompatibleDC(nullptr);
    if (!memory) return 0;
    // Name and value pairs, ended by zeros. They ask for a hardware-accelerated format with 4
    // samples, so this way is multisampled without any frame buffer object.
    const int attributes[] = {WGL_DRAW_TO_PBUFFER_ARB, 1,
                              WGL_SUPPORT_OPENGL_ARB, 1,
                              WGL_ACCELERATION_ARB, WGL_FULL_ACCELERATION_ARB,
                              WGL_COLOR_BITS_ARB, 24,
                              WGL_ALPHA_BITS_ARB, 8,
                              WGL_DEPTH_BITS_ARB, 24,
                              WGL_STENCIL_BITS_ARB, 0,
                              WGL_SAMPLE_BUFFERS_ARB, 1,
                              WGL_SAMPLES_ARB, 4,
                              0, 0};
    const FLOAT floats[] = {0, 0};
    int formats[100] = {};
    UINT count = 0;
    HPBUFFERARB pbuffer = nullptr;
    if (wglChoosePixelFormatARB(memory, attributes, floats, 100, formats, &count)) {
        const int pbufferAttributes[] = {WGL_TEXTURE_FORMAT_ARB, WGL_NO_TEXTURE_ARB, WGL_TEXTURE_TARGET_ARB,
                                         WGL_NO_TEXTURE_ARB, WGL_MIPMAP_TEXTURE_ARB, 0, 0, 0};
        // A matching format may still fail to give a pbuffer of this size, so the formats are
        // tried in the order returned until one does. If the first of three fails and the second
        // works, the third is not tried.
        for (UINT i = 0; i < count && !pbuffer; ++i)
            pbuffer = wglCreatePbufferARB(memory, formats[i], offscreen->width, offscreen->height, pbufferAttributes);
    }
    // The memory context only served the choice of format.
    DeleteDC(memory);
    if (!pbuffer) return 0;
    HDC dc = wglGetPbufferDCARB(pbuffer);
    // No SetPixelFormat here: the pbuffer's device context already has the format the pbuffer was
    // made with.
    HGLRC context = dc ? wglCreateContext(dc) : nullptr;
    if (!context) {
        // The device context has to be handed back before its pbuffer is destroyed.
        if (dc) wglReleasePbufferDCARB(pbuffer, dc);
        wglDestroyPbufferARB(pbuffer);
        return 0;
    }
    ShareFrom(shareWith, context);
    offscreen->pbuffer = pbuffer;
    return Adopt(offscreen, 1, dc, context);
}

int32_t ZTGLOffscreenInitializeWithDIB(ZTGLOffscreen* offscreen, ZTGLOffscreen* shareWith, const SIZE& size) {
    if (!offscreen || !UsableSize(size) || !Store(offscreen, size)) return 0;
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return 0;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = offscreen->width;
    info.bmiHeader.biHeight = offscreen->height;  // bottom-up rows, as GL's
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) {
        DeleteDC(dc);
        return 0;
    }
    // The bitmap is selected before the pixel format is set, since GL draws into the bitmap the
    // device context holds. The previous one is kept because a bitmap can't be deleted while still
    // selected.
    HGDIOBJ previous = SelectObject(dc, bitmap);
    const PIXELFORMATDESCRIPTOR pfd = Descriptor(PFD_DRAW_TO_BITMAP | PFD_SUPPORT_GDI);
    SetPixelFormat(dc, ChoosePixelFormat(dc, &pfd), &pfd);
    HGLRC context = wglCreateContext(dc);
    if (!context) {
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
        return 0;
    }
    ShareFrom(shareWith, context);
    offscreen->dibBitmap = bitmap;
    offscreen->previousBitmap = previous;
    // This memory belongs to the bitmap and ends with it, so it is not freed separately.
    // ZTGLOffscreenReadPixels takes the colours straight from it.
    offscreen->dibBits = bits;
    return Adopt(offscreen, 2, dc, context);
}

int32_t ZTGLOffscreenBegin(ZTGLOffscreen* offscreen) { return ZTGLOffscreenBeginEx(offscreen, 1); }

void ZTGLOffscreenEnd(ZTGLOffscreen* offscreen) { ZTGLOffscreenEndEx(offscreen, 1); }

// The multisample flag matters only in mode 0, where it picks the frame buffer to draw into. The
// matching End should get the same flag.
int32_t ZTGLOffscreenBeginEx(ZTGLOffscreen* offscreen, int32_t multisample) {
    if (!offscreen || !offscreen->valid) return 0;
    const int32_t current = wglMakeCurrent(offscreen->deviceContext, offscreen->glContext) ? 1 : 0;
    if (offscreen->mode != 0) return current;
    if (!multisample) return offscreen->frameBuffer.Bind();
    if (!offscreen->multisampleBuffer.frameBuffer) return 0;
    gl::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, offscreen->multisampleBuffer.frameBuffer);
    return 1;
}

void ZTGLOffscreenEndEx(ZTGLOffscreen* offscreen, int32_t multisample) {
    if (!offscreen || !offscreen->valid) return;
    if (offscreen->mode == 0) {
        if (multisample)
            offscreen->multisampleBuffer.Unbind();
        else
            offscreen->frameBuffer.Unbind();
    }
    // A null context leaves the thread with no current context, so GL calls after End have no
    // effect on this offscreen.
    wglMakeCurrent(offscreen->deviceContext, nullptr);
}

// Reads from the current context, so it has to come after Begin and before End. The area is the
// viewport's size, taken from the lower left corner. In mode 0 the frame buffer is unbound
// afterwards, so further drawing needs Begin again.
void ZTGLOffscreenReadPixels(ZTGLOffscreen* offscreen, const std::shared_ptr<ZTVOffscreen>& image, int32_t flipRows,
                             int32_t resolve) {
    if (!offscreen || !offscreen->valid) return;
    if (offscreen->mode == 0) {
        ::glDrawBuffer(GL_COLOR_ATTACHMENT0_EXT);
        // With resolve 0 the plain frame buffer is read as it stands, which suits drawing begun
        // with multisample 0.
        if (resolve) offscreen->multisampleBuffer.ResolveInto(offscreen->frameBuffer);
        // ResolveInto ends with frame buffer 0 bound, so the plain one must be bound again before
        // glReadPixels.
        offscreen->frameBuffer.Bind();
    }
    GLint viewport[4] = {};
    ::glGetIntegerv(GL_VIEWPORT, viewport);
    // The read-back buffer holds the record's size: a larger viewport is cut to it.
    const int32_t w = std::clamp(viewport[2], 0, offscreen->width);
    // A viewport of 800 x 600 on a 640 x 480 offscreen is read as 640 x 480.
    const int32_t h = std::clamp(viewport[3], 0, offscreen->height);
    GLint alignment = 4;
    ::glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    const bool dib = offscreen->mode == 2;
    uint8_t* pixels = offscreen->pixelBuffer.GetWritableBytes();
    // Rows must come without padding, as the index below counts w pixels a row. Alpha is one byte
    // a pixel: at w = 5 an alignment of 4 would pad rows to 8 bytes. Four-byte pixels always end
    // on a multiple of 4. The caller's alignment is put back after the read.
    gl::glPixelStorei(GL_PACK_ALIGNMENT, dib ? 1 : 4);
    gl::glReadPixels(0, 0, w, h, dib ? GL_ALPHA : GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    gl::glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    // In mode 2 the bitmap's memory is read directly below, so GL must have finished drawing into
    // it.
    gl::glFinish();
    if (offscreen->mode == 0) offscreen->frameBuffer.Unbind();
    // Without an image the pixels still remain in pixelBuffer.
    if (!image || w == 0 || h == 0) return;

    ZTVOffscreenAccessor accessor(image.get());
    if (accessor.Lock(1, SRect{0, 0, w, h}) != 1) return;
    const int32_t colorRow = accessor.GetImageRowBytes(), alphaRow = accessor.GetAlphaRowBytes();
    const int32_t colorStep = accessor.GetImagePixelBytes(), alphaStep = accessor.GetAlphaPixelBytes();
    const uint8_t* dibPixels = static_cast<const uint8_t*>(offscreen->dibBits);
    ZTVBlockGetter blocks(accessor, 1);
    SRect r{0, 0, 0, 0};
    // The image is written block by block. PixelAddress is asked for the block's top left corner,
    // and the two addresses taken from it then advance by row. Blocks lacking either address are
    // passed over.
    while (blocks.NextBlock(r)) {
        if (!accessor.PixelAddress(r.left, r.top)) continue;
        uint8_t* color = accessor.ColorAddress();
        uint8_t* alpha = accessor.AlphaAddress();
        if (!color || !alpha) continue;
        for (int32_t y = r.top; y < std::min(r.bottom, h); ++y, color += colorRow, alpha += alphaRow) {
            // GL's row 0 is the lowest. With flipRows and h = 10, image row 0 takes source row 9,
            // so the picture comes out top row first.
            const int32_t source = flipRows ? h - 1 - y : y;
            for (int32_t x = r.left; x < std::min(r.right, w); ++x) {
                uint8_t* c = color + (x - r.left) * colorStep;
                uint8_t* a = alpha + (x - r.left) * alphaStep;
                if (dib) {
                    // Bitmap rows span the full offscreen width, alpha rows only w. With width 128
                    // and w = 100, the pixel at x = 5 in source row 2 has its colour at byte (2 *
                    // 128 + 5) * 4 = 1044 and its alpha at 2 * 100 + 5 = 205.
                    const uint8_t* p = dibPixels + (size_t(source) * size_t(offscreen->width) + size_t(x)) * 4;
                    // The bitmap already stores blue, green, red, so the bytes are copied in
                    // order.
                    c[0] = p[0];
                    c[1] = p[1];
                    c[2] = p[2];
                    *a = pixels[size_t(source) * size_t(w) + size_t(x)];
                } else {
                    const uint8_t* p = pixels + (size_t(source) * size_t(w) + size_t(x)) * 4;
                    c[0] = p[2];  // stored blue, green, red
                    c[1] = p[1];
                    c[2] = p[0];
                    *a = p[3];
                }
            }
        }
    }
    accessor.Unlock();
}

void ZTGLOffscreenRelease(ZTGLOffscreen* offscreen) {
    if (!offscreen || !offscreen->valid) return;
    switch (offscreen->mode) {
    case 0:
        // The names can only be deleted in their own context, so it is made current first and let
        // go before it is deleted.
        wglMakeCurrent(offscreen->deviceContext, offscreen->glContext);
        offscreen->frameBuffer.Delete();
        offscreen->multisampleBuffer.Delete();
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(offscreen->glContext);
        ReleaseDC(offscreen->window, offscreen->deviceContext);
        DestroyWindow(offscreen->window);
        break;
    case 1:
        wglDeleteContext(offscreen->glContext);
        wglReleasePbufferDCARB(offscreen->pbuffer, offscreen->deviceContext);
        wglDestroyPbufferARB(offscreen->pbuffer);
        break;
    case 2:
        // Puts the first bitmap back so that the drawn one is no longer selected and can be
        // deleted.
        SelectObject(offscreen->deviceContext, offscreen->previousBitmap);
        DeleteObject(offscreen->dibBitmap);
        wglDeleteContext(offscreen->glContext);
        DeleteDC(offscreen->deviceContext);
        break;
    default: break;
    }
    // A second Release now does nothing, and Begin and reading refuse the record. Its size and
    // read-back buffer stay until it is initialized again or freed.
    offscreen->valid = 0;
    offscreen->window = nullptr;
    offscreen->deviceContext = nullptr;
    offscreen->glContext = nullptr;
    offscreen->dibBitmap = nullptr;
    offscreen->previousBitmap = nullptr;
    offscreen->dibBits = nullptr;
    offscreen->pbuffer = nullptr;
}

// Closes no window, device context, GL context, pbuffer or bitmap, so Release has to come first.
// After a mode 0 Release the frame buffer names are already zero and both deletes make no GL call.
void ZTGLOffscreenFree(ZTGLOffscreen* offscreen) {
    if (!offscreen) return;
    offscreen->multisampleBuffer.Delete();
    delete offscreen;  // the frame buffer deletes what it still names
}

} // namespace Zantor
