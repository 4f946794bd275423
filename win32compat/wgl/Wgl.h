#pragma once
// OpenGL contexts, pixel formats, pbuffers and buffer swaps of windows, over Mesa's EGL (surfaceless,
// compatibility profile). A window's device context draws into an offscreen buffer of its own at the
// client size; SwapBuffers shows that buffer in the window's area of the presented surface. Contexts get
// their EGL context at the first wglMakeCurrent, so that wglShareLists can still choose their group.
#include <string>
#include <string_view>

#include "win32compat/gdi/Gdi.h"
#include "win32compat/user/WinUser.h"

DECLARE_HANDLE(HGLRC);
DECLARE_HANDLE(HPBUFFERARB);

typedef FARPROC PROC;

struct PIXELFORMATDESCRIPTOR {
    WORD nSize;
    WORD nVersion;
    DWORD dwFlags;
    BYTE iPixelType;
    BYTE cColorBits;
    BYTE cRedBits;
    BYTE cRedShift;
    BYTE cGreenBits;
    BYTE cGreenShift;
    BYTE cBlueBits;
    BYTE cBlueShift;
    BYTE cAlphaBits;
    BYTE cAlphaShift;
    BYTE cAccumBits;
    BYTE cAccumRedBits;
    BYTE cAccumGreenBits;
    BYTE cAccumBlueBits;
    BYTE cAccumAlphaBits;
    BYTE cDepthBits;
    BYTE cStencilBits;
    BYTE cAuxBuffers;
    BYTE iLayerType;
    BYTE bReserved;
    DWORD dwLayerMask;
    DWORD dwVisibleMask;
    DWORD dwDamageMask;
};
typedef PIXELFORMATDESCRIPTOR* LPPIXELFORMATDESCRIPTOR;

#define PFD_DOUBLEBUFFER 0x00000001
#define PFD_STEREO 0x00000002
#define PFD_DRAW_TO_WINDOW 0x00000004
#define PFD_DRAW_TO_BITMAP 0x00000008
#define PFD_SUPPORT_GDI 0x00000010
#define PFD_SUPPORT_OPENGL 0x00000020
#define PFD_GENERIC_FORMAT 0x00000040
#define PFD_SUPPORT_COMPOSITION 0x00008000
#define PFD_TYPE_RGBA 0
#define PFD_MAIN_PLANE 0

#define WGL_NUMBER_PIXEL_FORMATS_ARB 0x2000
#define WGL_DRAW_TO_WINDOW_ARB 0x2001
#define WGL_DRAW_TO_BITMAP_ARB 0x2002
#define WGL_ACCELERATION_ARB 0x2003
#define WGL_SUPPORT_GDI_ARB 0x200F
#define WGL_SUPPORT_OPENGL_ARB 0x2010
#define WGL_DOUBLE_BUFFER_ARB 0x2011
#define WGL_PIXEL_TYPE_ARB 0x2013
#define WGL_COLOR_BITS_ARB 0x2014
#define WGL_RED_BITS_ARB 0x2015
#define WGL_GREEN_BITS_ARB 0x2017
#define WGL_BLUE_BITS_ARB 0x2019
#define WGL_ALPHA_BITS_ARB 0x201B
#define WGL_DEPTH_BITS_ARB 0x2022
#define WGL_STENCIL_BITS_ARB 0x2023
#define WGL_NO_ACCELERATION_ARB 0x2025
#define WGL_GENERIC_ACCELERATION_ARB 0x2026
#define WGL_FULL_ACCELERATION_ARB 0x2027
#define WGL_TYPE_RGBA_ARB 0x202B
#define WGL_DRAW_TO_PBUFFER_ARB 0x202D
#define WGL_PBUFFER_LARGEST_ARB 0x2033
#define WGL_PBUFFER_WIDTH_ARB 0x2034
#define WGL_PBUFFER_HEIGHT_ARB 0x2035
#define WGL_PBUFFER_LOST_ARB 0x2036
#define WGL_SAMPLE_BUFFERS_ARB 0x2041
#define WGL_SAMPLES_ARB 0x2042
#define WGL_TEXTURE_FORMAT_ARB 0x2072
#define WGL_TEXTURE_TARGET_ARB 0x2073
#define WGL_MIPMAP_TEXTURE_ARB 0x2074
#define WGL_NO_TEXTURE_ARB 0x2077

#define ERROR_INVALID_PIXEL_FORMAT 2000L

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* pfd);
BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* pfd);
int GetPixelFormat(HDC dc);
// The number of formats; fills pfd (when given) with format's description.
int DescribePixelFormat(HDC dc, int format, UINT bytes, LPPIXELFORMATDESCRIPTOR pfd);
// Shows the drawn buffer of the window in its client area. The window's buffer must be current on the
// calling thread (its pixels are read through that context).
BOOL SwapBuffers(HDC dc);

HGLRC wglCreateContext(HDC dc);
BOOL wglDeleteContext(HGLRC rc);
BOOL wglMakeCurrent(HDC dc, HGLRC rc);
HGLRC wglGetCurrentContext();
HDC wglGetCurrentDC();
BOOL wglShareLists(HGLRC source, HGLRC target);
// WGL extension functions (when their extension is listed), else any GL entry point EGL resolves.
PROC wglGetProcAddress(const char* name);

// The extension functions, also reached through wglGetProcAddress.
const char* wglGetExtensionsStringARB(HDC dc);
BOOL wglChoosePixelFormatARB(HDC dc, const int* intAttributes, const FLOAT* floatAttributes, UINT maxFormats,
                             int* formats, UINT* count);
BOOL wglGetPixelFormatAttribivARB(HDC dc, int format, int layer, UINT count, const int* attributes, int* values);
HPBUFFERARB wglCreatePbufferARB(HDC dc, int format, int width, int height, const int* attributes);
HDC wglGetPbufferDCARB(HPBUFFERARB pbuffer);
int wglReleasePbufferDCARB(HPBUFFERARB pbuffer, HDC dc);
BOOL wglDestroyPbufferARB(HPBUFFERARB pbuffer);
BOOL wglQueryPbufferARB(HPBUFFERARB pbuffer, int attribute, int* value);

namespace w32c::wgl {

// The setting QUILVANE_GL_HIDDEN_EXTENSIONS (names apart by spaces or commas) hides WGL and GL extensions
// from the callers that ask here, for tests of drivers without them.
bool IsExtensionHidden(std::string_view name);
// An extension list (names apart by spaces) without the hidden ones.
std::string WithoutHiddenExtensions(std::string_view list);
// GL draws a memory context's bitmap into a buffer of its own: after glFlush or glFinish this copies the
// buffer of a context current on a memory context into the 32-bit bitmap selected there. Elsewhere it does
// nothing.
void CopyDrawingToBitmap();
// How many drawing buffers the layer holds for windows, memory contexts and pbuffers together: what a
// test counts to see that none outlives its owner.
size_t LiveSurfaceCount();
// Surfaces kept for the next buffer of their format and size once their buffer went, at most this many.
constexpr size_t kIdleSurfaceLimit = 16;
size_t IdleSurfaceCount();

} // namespace w32c::wgl
