/*
 * Creates, switches, moves and releases GL contexts on a window's device context, with the handles
 * kept in a ZTGLContext record. ZTGLContextInitialize chooses between MultisamplePath, which needs
 * WGL extensions and so an earlier context to load them in, and DescriptorPath, the plain
 * pixel-format route that is also the fallback. Both release what the record held, set a format on
 * the window and end in FinishContext, which leaves the new context current. A failure after the
 * release goes through Failed, which gives back the device context and zeroes the record.
 */
#include "framework/gl/ZTGLContext.h"

#include <new>

#include "framework/gl/ZTGLCall.h"
#include "framework/platform/BoardWindowsWin.h"

namespace Zantor {

namespace {

// The dummy-window initialisation runs once a process, before the first multisample request.
bool g_dummyDone = false;

// With multisample 0, ZTGLContextInitialize goes straight to DescriptorPath.
SGLPixelFormat NoRecordFormat() {
    SGLPixelFormat f = GetDefaultGLPixelFormat();
    f.doubleBuffer = 0;
    f.multisample = 0;
    return f;
}

// The common base for both users: the dummy window overwrites the colour and alpha bits,
// DescriptorPath all four bit counts. Fields not set here stay 0.
PIXELFORMATDESCRIPTOR Template() {
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof(PIXELFORMATDESCRIPTOR);
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 24;
    pfd.cDepthBits = 24;
    return pfd;
}

bool HasBoth(const char* a, const char* b) { return ZTGLCall::HasExtension(a) && ZTGLCall::HasExtension(b); }

// Takes the window into the record and makes the GL context in the format already set on its DC.
int32_t FinishContext(ZTGLContext* context, ZTGLContext* shareWith, bool initializeLoader) {
    HGLRC rc = wglCreateContext(context->deviceContext);
    if (!rc) return 0;
    // Done before the new context is used, because wglShareLists expects the second context to
    // have no display lists of its own yet.
    if (shareWith && shareWith->valid && shareWith->glContext) wglShareLists(shareWith->glContext, rc);
    if (!wglMakeCurrent(context->deviceContext, rc)) {
        // The record does not hold the context yet, so Failed could not delete it; it has to go
        // here.
        wglDeleteContext(rc);
        return 0;
    }
    context->glContext = rc;
    context->valid = 1;
    // Must follow wglMakeCurrent, as the loader finds entry points only while a context is
    // current.
    if (initializeLoader) ZTGLCall::InitializeLoader();
    return 1;
}

// A failed path hands the device context back, leaving the record zeroed.
int32_t Failed(ZTGLContext* context) {
    // Uses the window stored in the record, so it has to run before the record is cleared.
    if (context->deviceContext) ReleaseDC(context->window, context->deviceContext);
    *context = ZTGLContext{};
    return 0;
}

} // namespace

// wglChoosePixelFormatARB can be looked up only while some context is current, and a window
// accepts a pixel format only once. A separate window therefore provides the first context and
// leaves the real window's format open.
int32_t ZTGLContextInitializeWithDummyWindow(uint8_t alphaBits) {
    HDC previousDC = wglGetCurrentDC();
    HGLRC previousRC = wglGetCurrentContext();
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = instance;
    wc.lpszClassName = u"ZTGL_dummy";
    RegisterClassExW(&wc);
    HWND window = CreateWindowExW(0, u"ZTGL_dummy", u"", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                                  0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
    HDC dc = window ? GetDC(window) : nullptr;
    int32_t result = 0;
    if (dc) {
        PIXELFORMATDESCRIPTOR pfd = Template();
        HDC screen = GetDC(nullptr);
        pfd.cColorBits = BYTE(GetDeviceCaps(screen, BITSPIXEL));
        pfd.cAlphaBits = alphaBits;
        ReleaseDC(nullptr, screen);
        const int format = ChoosePixelFormat(dc, &pfd);
        if (format && SetPixelFormat(dc, format, &pfd)) {
            result = 1;
            if (HGLRC rc = wglCreateContext(dc)) {
                if (wglMakeCurrent(dc, rc)) ZTGLCall::InitializeLoader();
                // The caller's context comes back before the temporary one is deleted. If there
                // was none, both handles are null and no context stays current.
                wglMakeCurrent(previousDC, previousRC);
                wglDeleteContext(rc);
            }
        }
        ReleaseDC(window, dc);
    }
    // The window goes before its class, since a class with a living window cannot be unregistered.
    if (window) DestroyWindow(window);
    UnregisterClassW(u"ZTGL_dummy", instance);
    return result;
}

namespace {

int32_t MultisamplePath(const SGLPixelFormat& f, ZTGLContext* context, HWND window, ZTGLContext* shareWith) {
    // Checked before anything is released: a 0 from here leaves the record as it was.
    if (!window || !HasBoth("WGL_ARB_multisample", "GL_ARB_multisample") ||
        !ZTGLCall::HasExtension("WGL_ARB_pixel_format"))
        return 0;
    ZTGLContextRelease(context);
    context->window = window;
    context->deviceContext = GetDC(window);
    // Name and value pairs, ended by a zero. A format must offer exactly one sample buffer or
    // more, and at least 4 samples.
    const int attributes[] = {WGL_DRAW_TO_WINDOW_ARB, 1,
                              WGL_SUPPORT_OPENGL_ARB, 1,
                              WGL_ACCELERATION_ARB, WGL_FULL_ACCELERATION_ARB,
                              WGL_COLOR_BITS_ARB, f.colorBits,
                              WGL_ALPHA_BITS_ARB, f.alphaBits,
                              WGL_DEPTH_BITS_ARB, f.depthBits,
                              WGL_STENCIL_BITS_ARB, f.stencilBits,
                              WGL_DOUBLE_BUFFER_ARB, f.doubleBuffer ? 1 : 0,
                              WGL_SUPPORT_GDI_ARB, f.gdiCompatible ? 1 : 0,
                              WGL_SAMPLE_BUFFERS_ARB, 1,
                              WGL_SAMPLES_ARB, 4,
                              0, 0};
    const FLOAT floats[] = {0, 0};
    int format = 0;
    UINT count = 0;
    // The call can succeed and still find no match, so the count is tested as well.
    if (!context->deviceContext ||
        !wglChoosePixelFormatARB(context->deviceContext, attributes, floats, 1, &format, &count) ||
        count == 0)
        return Failed(context);
    // SetPixelFormat wants a descriptor besides the number, so the chosen format is described
    // first.
    PIXELFORMATDESCRIPTOR pfd{};
    DescribePixelFormat(context->deviceContext, format, sizeof pfd, &pfd);
    if (!SetPixelFormat(context->deviceContext, format, &pfd)) return Failed(context);
    // No loader call is needed: the extension test at the top passes only once the loader is
    // initialised.
    if (!FinishContext(context, shareWith, false)) return Failed(context);
    return 1;
}

int32_t DescriptorPath(const SGLPixelFormat& f, ZTGLContext* context, HWND window, ZTGLContext* shareWith) {
    ZTGLContextRelease(context);
    PIXELFORMATDESCRIPTOR pfd = Template();
    if (f.doubleBuffer) pfd.dwFlags |= PFD_DOUBLEBUFFER;
    if (f.gdiCompatible) pfd.dwFlags |= PFD_SUPPORT_GDI | PFD_SUPPORT_COMPOSITION;
    pfd.cColorBits = f.colorBits;
    pfd.cAlphaBits = f.alphaBits;
    pfd.cDepthBits = f.depthBits;
    pfd.cStencilBits = f.stencilBits;
    context->window = window;
    context->deviceContext = window ? GetDC(window) : nullptr;
    // A null window ends here too, giving 0 and a zeroed record.
    if (!context->deviceContext) return Failed(context);
    const int format = ChoosePixelFormat(context->deviceContext, &pfd);
    if (!format || !SetPixelFormat(context->deviceContext, format, &pfd)) return Failed(context);
    if (!FinishContext(context, shareWith, true)) return Failed(context);
    return 1;
}

} // namespace

SGLPixelFormat GetDefaultGLPixelFormat() {
    SGLPixelFormat f;
    f.doubleBuffer = 1;
    f.multisample = 1;
    f.colorBits = 24;
    f.alphaBits = 8;
    f.depthBits = 24;
    f.stencilBits = 8;
    return f;
}

ZTGLContext* ZTGLContextCreate() { return new (std::nothrow) ZTGLContext{}; }

void ZTGLContextFree(ZTGLContext* context) {
    if (!context) return;
    ZTGLContextRelease(context);
    delete context;
}

// Works in the reverse order of creation: no longer current, context deleted, device context
// released. If the deletion fails the record keeps its handles and stays valid, so the call can be
// repeated. An invalid record counts as already released.
int32_t ZTGLContextRelease(ZTGLContext* context) {
    if (!context || !context->valid) return 1;
    if (ZTGLContextIsCurrent(context)) ZTGLReleaseCurrentContext();
    if (context->glContext && !wglDeleteContext(context->glContext)) return 0;
    if (context->deviceContext) ReleaseDC(context->window, context->deviceContext);
    *context = ZTGLContext{};
    return 1;
}

// Compares the device context as well as the GL context: the same GL context current on another
// window's device context does not count. Only the calling thread is looked at.
bool ZTGLContextIsCurrent(const ZTGLContext* context) {
    if (!context || !context->valid) return false;
    HGLRC rc = wglGetCurrentContext();
    HDC dc = wglGetCurrentDC();
    return rc && dc && rc == context->glContext && dc == context->deviceContext;
}

int32_t ZTGLContextMakeCurrent(ZTGLContext* context) {
    if (!context || !context->valid) return 0;
    if (ZTGLContextIsCurrent(context)) return 1;
    return wglMakeCurrent(context->deviceContext, context->glContext) ? 1 : 0;
}

int32_t ZTGLContextSwapBuffers(ZTGLContext* context) {
    if (!ZTGLContextIsCurrent(context)) return 0;
    return SwapBuffers(context->deviceContext) ? 1 : 0;
}

void ZTGLContextGetClientSize(const ZTGLContext* context, SIZE& size) {
    // Set first, so that a missing window or a failed query gives 0 by 0.
    size = SIZE{0, 0};
    RECT r{};
    if (!context || !context->window || !GetClientRect(context->window, &r)) return;
    size = SIZE{r.right - r.left, r.bottom - r.top};
}

void ZTGLReleaseCurrentContext() { wglMakeCurrent(nullptr, nullptr); }

int32_t ZTGLContextInitialize(const SGLPixelFormat* format, ZTGLContext* context, HWND window,
                              ZTGLContext* shareWith) {
    if (!context) return 0;
    const SGLPixelFormat f = format ? *format : NoRecordFormat();
    if (f.multisample) {
        // Runs at most once, and has to come before MultisamplePath, which asks the loader for its
        // extensions.
        if (!g_dummyDone) {
            ZTGLContextInitializeWithDummyWindow(0);
            g_dummyDone = true;
        }
        if (format && MultisamplePath(f, context, window, shareWith)) return 1;
    } else {
        // DescriptorPath initialises the loader in the real context, so a later multisample
        // request does without the dummy window.
        g_dummyDone = true;
    }
    return DescriptorPath(f, context, window, shareWith);
}

int32_t ZTGLContextInitializeForChild(ZTGLContext* context, Legacy::SPlatformWindow* frameworkWindow, int32_t childId,
                                      const SGLPixelFormat* format, ZTGLContext* shareWith) {
    return ZTGLContextInitialize(format, context, Legacy::GetChildWindowHandle(frameworkWindow, childId), shareWith);
}

bool ZTGLContextMoveToWindow(ZTGLContext* context, HWND window) {
    if (!context || !context->valid || !window) return false;
    // A GL context can only be made current on a device context with its own pixel format, so the
    // old window's format is carried over.
    const int format = GetPixelFormat(context->deviceContext);
    HDC dc = GetDC(window);
    if (!dc) return false;
    PIXELFORMATDESCRIPTOR pfd{};
    DescribePixelFormat(dc, format, sizeof pfd, &pfd);
    // A window that already has this format is taken as it is; SetPixelFormat is called only when
    // the formats differ.
    if (!format || (GetPixelFormat(dc) != format && !SetPixelFormat(dc, format, &pfd))) {
        ReleaseDC(window, dc);
        return false;
    }
    const bool wasCurrent = ZTGLContextIsCurrent(context);
    // A current context is switched at once. One that is not current only has its record changed,
    // and the next ZTGLContextMakeCurrent uses the new window.
    if (wasCurrent && !wglMakeCurrent(dc, context->glContext)) {
        ReleaseDC(window, dc);
        return false;
    }
    // The old device context is released only after the last step that can fail, which is what
    // keeps the record usable on a false result.
    ReleaseDC(context->window, context->deviceContext);
    context->window = window;
    context->deviceContext = dc;
    return true;
}

} // namespace Zantor
