#include "win32compat/wgl/Wgl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "win32compat/gdi/DeviceContext.h"
#include "win32compat/gdi/GdiObjects.h"
#include "win32compat/kernel/Errors.h"
#include "win32compat/user/Presenter.h"
#include "win32compat/user/WindowGone.h"

namespace w32c::wgl {

namespace {

struct Format {
    EGLConfig config = nullptr;
    int red = 0, green = 0, blue = 0, alpha = 0, depth = 0, stencil = 0, samples = 0;
    int ColorBits() const { return red + green + blue; }
};

// An offscreen buffer a device context draws into: a window's (at its client size) or a pbuffer's.
struct Drawable {
    int format = 0;
    EGLSurface surface = EGL_NO_SURFACE;
    int width = 0, height = 0;
};

struct Context {
    int format = 0;
    EGLContext egl = EGL_NO_CONTEXT;
    Context* share = nullptr;  // the group to join once the EGL context is made
    std::thread::id owner;     // the thread it is current on
    bool current = false;
    Drawable* drawable = nullptr;  // the buffer it is current on
};

// The software renderer keeps about a megabyte of every multisampled surface that is destroyed once drawn
// in, whatever its size: a buffer that goes leaves its surface here, and the next buffer of the same format
// and size (the same view opened again) takes it.
struct IdleSurface {
    int format = 0;
    int width = 0, height = 0;
    EGLSurface surface = EGL_NO_SURFACE;
    size_t bytes = 0;
};

// What idle surfaces may hold together, sized for a few closed views and dialogs of a large screen, and how
// many (kIdleSurfaceLimit): past either the oldest is destroyed. A closed window's surface larger than all of
// it stays alone when the screen could show it, so that the same view opened full screen again finds it.
constexpr size_t kIdleSurfaceBytes = size_t(64) << 20;

struct Pbuffer {
    Drawable drawable;
    std::set<HDC> dcs;
};

class PbufferDC : public DeviceContext {
public:
    Pbuffer* pbuffer = nullptr;
};

struct State {
    std::mutex lock;
    EGLDisplay display = EGL_NO_DISPLAY;
    bool initialised = false;
    std::vector<Format> formats;  // format n is formats[n - 1]
    std::map<HWND, Drawable> windows;
    std::map<HDC, Drawable> memory;  // memory contexts given a format
    std::set<Context*> contexts;
    std::set<Pbuffer*> pbuffers;
    // Buffers of gone windows that a context on another thread is still current on: kept, with no surface,
    // so that the thread's pointer to its buffer never meets a buffer made later at the same address.
    std::vector<std::map<HWND, Drawable>::node_type> gone;
    // Surfaces no buffer holds any more, kept for the next buffer of their format and size; the oldest first.
    std::deque<IdleSurface> idle;
    size_t idleBytes = 0;
};

State& S() {
    static auto* s = new State;
    return *s;
}

// No context keeps pointing at a buffer that is about to be freed.
void DropDrawableLocked(State& s, const Drawable* d) {
    for (Context* c : s.contexts)
        if (c->drawable == d) c->drawable = nullptr;
}

// Whether a context is current on the buffer, on this thread or another.
bool HeldLocked(const State& s, const Drawable& d) {
    return std::any_of(s.contexts.begin(), s.contexts.end(), [&](const Context* c) { return c->drawable == &d; });
}

// An estimate of what a surface holds: every sample's colour, depth and stencil, and the resolved colour.
size_t SurfaceBytesLocked(const State& s, int format, int width, int height) {
    const Format& f = s.formats[size_t(format) - 1];
    const size_t pixels = size_t(width) * size_t(height), samples = size_t(std::max(f.samples, 1));
    const size_t bytesPerSample = size_t(f.ColorBits() + f.alpha + f.depth + f.stencil + 7) / 8;
    return pixels * samples * bytesPerSample + (samples > 1 ? pixels * 4 : 0);
}

// The buffer gives its surface up: kept idle when no context is current on it, destroyed otherwise; past
// the budget, kept alone when asked.
void LeaveSurfaceLocked(State& s, Drawable& d, bool keepAlone = false) {
    if (d.surface == EGL_NO_SURFACE) return;
    const EGLSurface surface = d.surface;
    d.surface = EGL_NO_SURFACE;
    const size_t bytes = SurfaceBytesLocked(s, d.format, d.width, d.height);
    // EGL frees a surface still current somewhere once it is released there; it cannot serve another buffer.
    if (HeldLocked(s, d) || (bytes > kIdleSurfaceBytes && !keepAlone)) {
        eglDestroySurface(s.display, surface);
        return;
    }
    s.idle.push_back(IdleSurface{d.format, d.width, d.height, surface, bytes});
    s.idleBytes += bytes;
    while (s.idle.size() > 1 && (s.idleBytes > kIdleSurfaceBytes || s.idle.size() > kIdleSurfaceLimit)) {
        eglDestroySurface(s.display, s.idle.front().surface);
        s.idleBytes -= s.idle.front().bytes;
        s.idle.pop_front();
    }
}

// An idle surface of that format and size, the latest kept; none when there is no such one.
EGLSurface TakeIdleSurfaceLocked(State& s, int format, int width, int height) {
    for (auto it = s.idle.rbegin(); it != s.idle.rend(); ++it) {
        if (it->format != format || it->width != width || it->height != height) continue;
        const EGLSurface surface = it->surface;
        s.idleBytes -= it->bytes;
        s.idle.erase(std::next(it).base());
        return surface;
    }
    return EGL_NO_SURFACE;
}

struct Current {
    HDC dc = nullptr;
    Context* rc = nullptr;
    Drawable* drawable = nullptr;
};
thread_local Current tCurrent;

bool InitLocked(State& s) {
    if (s.initialised) return s.display != EGL_NO_DISPLAY;
    s.initialised = true;
    auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getDisplay) return false;
    EGLDisplay d = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (d == EGL_NO_DISPLAY || !eglInitialize(d, &major, &minor)) return false;
    s.display = d;
    EGLint n = 0;
    eglGetConfigs(d, nullptr, 0, &n);
    std::vector<EGLConfig> configs(size_t(std::max(n, 0)));
    eglGetConfigs(d, configs.data(), n, &n);
    for (EGLConfig c : configs) {
        auto get = [&](EGLint a) {
            EGLint v = 0;
            eglGetConfigAttrib(d, c, a, &v);
            return int(v);
        };
        if (!(get(EGL_RENDERABLE_TYPE) & EGL_OPENGL_BIT) || !(get(EGL_SURFACE_TYPE) & EGL_PBUFFER_BIT)) continue;
        if (get(EGL_COLOR_BUFFER_TYPE) != EGL_RGB_BUFFER) continue;
        Format f{c, get(EGL_RED_SIZE), get(EGL_GREEN_SIZE), get(EGL_BLUE_SIZE), get(EGL_ALPHA_SIZE),
                 get(EGL_DEPTH_SIZE), get(EGL_STENCIL_SIZE), get(EGL_SAMPLE_BUFFERS) ? get(EGL_SAMPLES) : 0};
        // Eight bits a channel at most: the presented surface holds no more.
        if (f.red > 8 || f.green > 8 || f.blue > 8 || (f.alpha != 0 && f.alpha != 8)) continue;
        s.formats.push_back(f);
    }
    return true;
}

const Format* FormatLocked(State& s, int n) {
    if (!InitLocked(s) || n < 1 || size_t(n) > s.formats.size()) return nullptr;
    return &s.formats[size_t(n) - 1];
}

// The buffer behind a device context: a window's (made on demand) or a pbuffer's.
Drawable* DrawableLocked(State& s, HDC dc, bool create) {
    auto d = DeviceContextOf(dc);
    if (!d) return nullptr;
    if (auto* p = dynamic_cast<PbufferDC*>(d.get())) return s.pbuffers.count(p->pbuffer) ? &p->pbuffer->drawable : nullptr;
    if (dynamic_cast<MemoryContext*>(d.get())) {
        auto it = s.memory.find(dc);
        if (it != s.memory.end()) return &it->second;
        if (!create) return nullptr;
        // Buffers of deleted memory contexts go when another one is set up.
        for (auto m = s.memory.begin(); m != s.memory.end();) {
            if (DeviceContextOf(m->first)) {
                ++m;
                continue;
            }
            LeaveSurfaceLocked(s, m->second);
            DropDrawableLocked(s, &m->second);
            m = s.memory.erase(m);
        }
        return &s.memory[dc];
    }
    if (!d->window || !IsWindow(d->window)) return nullptr;
    auto it = s.windows.find(d->window);
    if (it != s.windows.end()) return &it->second;
    return create ? &s.windows[d->window] : nullptr;
}

// A window's buffer goes with the window.
void ForgetWindow(HWND window) {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    auto it = s.windows.find(window);
    if (it == s.windows.end()) return;
    // A context current on the window stays current, drawing nowhere, as when a window goes under a
    // context in Windows; EGL frees the surface once no thread has it current any more.
    Drawable& d = it->second;
    if (tCurrent.drawable == &d) tCurrent.drawable = nullptr;
    if (tCurrent.rc && tCurrent.rc->drawable == &d) {
        tCurrent.rc->drawable = nullptr;
        // The context stays current without a surface, so that the window's can serve another buffer; where
        // EGL refuses that, the surface goes when the context leaves it.
        eglBindAPI(EGL_OPENGL_API);
        if (d.surface != EGL_NO_SURFACE &&
            !eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, tCurrent.rc->egl)) {
            eglDestroySurface(s.display, d.surface);
            d.surface = EGL_NO_SURFACE;
        }
    }
    LeaveSurfaceLocked(s, d, d.width <= GetSystemMetrics(SM_CXVIRTUALSCREEN) &&
                                 d.height <= GetSystemMetrics(SM_CYVIRTUALSCREEN));
    // Another thread's context still current on it keeps the buffer, empty, until it leaves.
    for (const Context* c : s.contexts)
        if (c->drawable == &d) {
            s.gone.push_back(s.windows.extract(it));
            return;
        }
    s.windows.erase(it);
}

// Reads of the default framebuffer's back buffer, whatever the caller has bound or set for packing: tightly
// packed rows of four bytes. Everything is put back when the scope ends.
class BackBufferReadScope {
public:
    BackBufferReadScope()
        : bindFramebuffer_(reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(eglGetProcAddress("glBindFramebuffer"))),
          bindBuffer_(reinterpret_cast<PFNGLBINDBUFFERPROC>(eglGetProcAddress("glBindBuffer"))) {
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer_);
        glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer_);
        if (readFramebuffer_ && bindFramebuffer_) bindFramebuffer_(GL_READ_FRAMEBUFFER, 0);
        if (packBuffer_ && bindBuffer_) bindBuffer_(GL_PIXEL_PACK_BUFFER, 0);
        glGetIntegerv(GL_READ_BUFFER, &readBuffer_);
        glReadBuffer(GL_BACK);
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glPixelStorei(GL_PACK_SKIP_ROWS, 0);
        glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
        glPixelStorei(GL_PACK_SWAP_BYTES, GL_FALSE);
        glPixelStorei(GL_PACK_LSB_FIRST, GL_FALSE);
    }
    ~BackBufferReadScope() {
        glPopClientAttrib();
        glReadBuffer(GLenum(readBuffer_));
        if (readFramebuffer_ && bindFramebuffer_) bindFramebuffer_(GL_READ_FRAMEBUFFER, GLuint(readFramebuffer_));
        if (packBuffer_ && bindBuffer_) bindBuffer_(GL_PIXEL_PACK_BUFFER, GLuint(packBuffer_));
    }
    BackBufferReadScope(const BackBufferReadScope&) = delete;
    BackBufferReadScope& operator=(const BackBufferReadScope&) = delete;

private:
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer_;
    PFNGLBINDBUFFERPROC bindBuffer_;
    GLint readFramebuffer_ = 0, packBuffer_ = 0, readBuffer_ = 0;
};

// The bitmap a memory context draws into; null for other contexts.
std::shared_ptr<Bitmap> SelectedBitmap(HDC dc) {
    auto d = DeviceContextOf(dc);
    auto* m = dynamic_cast<MemoryContext*>(d.get());
    return m ? m->bitmap : nullptr;
}

HWND WindowOf(HDC dc) {
    auto d = DeviceContextOf(dc);
    return d && !dynamic_cast<PbufferDC*>(d.get()) ? d->window : nullptr;
}

Context* ContextLocked(State& s, HGLRC rc) {
    auto* c = reinterpret_cast<Context*>(rc);
    return s.contexts.count(c) ? c : nullptr;
}

bool EnsureEglLocked(State& s, Context* c) {
    if (c->egl != EGL_NO_CONTEXT) return true;
    EGLContext share = EGL_NO_CONTEXT;
    if (c->share) {
        if (!EnsureEglLocked(s, c->share)) return false;
        share = c->share->egl;
    }
    eglBindAPI(EGL_OPENGL_API);
    const EGLint attributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    c->egl = eglCreateContext(s.display, s.formats[size_t(c->format) - 1].config, share, attributes);
    return c->egl != EGL_NO_CONTEXT;
}

bool SizeSurfaceLocked(State& s, Drawable& d, int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (d.surface != EGL_NO_SURFACE && d.width == width && d.height == height) return true;
    EGLSurface made = TakeIdleSurfaceLocked(s, d.format, width, height);
    if (made == EGL_NO_SURFACE) {
        const EGLint attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
        made = eglCreatePbufferSurface(s.display, s.formats[size_t(d.format) - 1].config, attributes);
    }
    if (made == EGL_NO_SURFACE) return false;
    LeaveSurfaceLocked(s, d);
    d.surface = made;
    d.width = width;
    d.height = height;
    return true;
}

// The context leaves its buffer; a gone window's buffer that no context is current on any more goes too.
void LeaveDrawableLocked(State& s, Context* c) {
    Drawable* d = c ? c->drawable : nullptr;
    if (!d) return;
    c->drawable = nullptr;
    for (const Context* other : s.contexts)
        if (other->drawable == d) return;
    std::erase_if(s.gone, [d](const std::map<HWND, Drawable>::node_type& n) { return &n.mapped() == d; });
}

void ClearCurrent() {
    State& s = S();
    if (tCurrent.rc) {
        eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        tCurrent.rc->current = false;
        LeaveDrawableLocked(s, tCurrent.rc);
    }
    tCurrent = Current{};
}

// A thread that ends leaves its context free for others, as Windows releases it: otherwise it could never
// be made current or deleted again.
struct ThreadEnd {
    ~ThreadEnd() {
        State& s = S();
        std::lock_guard<std::mutex> g(s.lock);
        ClearCurrent();
        eglReleaseThread();
    }
};

// Called by each thread that makes a context current, so that its end is seen.
void WatchThreadEnd() {
    thread_local ThreadEnd end;
    (void)end;
}

// How far a format lies from a request; formats that fall short weigh far more than ones with extra.
// No colour depth asked means the screen's: true colour, never a 16-bit buffer that would shift every mid-tone.
int Distance(const Format& f, int color, int alpha, int depth, int stencil) {
    auto miss = [](int have, int want) { return have >= want ? have - want : 1000 * (want - have); };
    if (color == 0) color = 24;
    return miss(f.ColorBits(), color) + miss(f.alpha, alpha) + miss(f.depth, depth) + miss(f.stencil, stencil);
}

const char* const kWglExtensions[] = {"WGL_ARB_extensions_string", "WGL_ARB_pixel_format", "WGL_ARB_pbuffer",
                                      "WGL_ARB_multisample"};

} // namespace

bool IsExtensionHidden(std::string_view name) {
    const char* hidden = std::getenv("QUILVANE_GL_HIDDEN_EXTENSIONS");
    if (!hidden || name.empty()) return false;
    std::string_view list(hidden);
    size_t i = 0;
    while (i < list.size()) {
        const size_t end = std::min(list.find_first_of(" ,", i), list.size());
        if (list.substr(i, end - i) == name) return true;
        i = end + 1;
    }
    return false;
}

std::string WithoutHiddenExtensions(std::string_view list) {
    std::string out;
    size_t i = 0;
    while (i < list.size()) {
        size_t end = list.find(' ', i);
        if (end == std::string_view::npos) end = list.size();
        const std::string_view name = list.substr(i, end - i);
        if (!name.empty() && !IsExtensionHidden(name)) {
            if (!out.empty()) out += ' ';
            out += name;
        }
        i = end + 1;
    }
    return out;
}

size_t LiveSurfaceCount() {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    const auto held = [](const Drawable& d) { return d.surface != EGL_NO_SURFACE ? size_t(1) : size_t(0); };
    size_t n = 0;
    for (const auto& [w, d] : s.windows) n += held(d);
    for (const auto& [dc, d] : s.memory) n += held(d);
    for (const Pbuffer* p : s.pbuffers) n += held(p->drawable);
    return n;
}

size_t IdleSurfaceCount() {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    return s.idle.size();
}

void CopyDrawingToBitmap() {
    if (!tCurrent.dc || !tCurrent.drawable) return;
    auto bitmap = SelectedBitmap(tCurrent.dc);
    if (!bitmap || !bitmap->GetCanvas().format.IsBgra()) return;
    const Canvas canvas = bitmap->GetCanvas();
    const int width = std::min(canvas.width, tCurrent.drawable->width);
    const int height = std::min(canvas.height, tCurrent.drawable->height);
    if (width <= 0 || height <= 0) return;
    const BackBufferReadScope reading;
    // GL's row 0 is the bitmap's bottom row, as when GL draws into the bitmap itself.
    thread_local std::vector<uint8_t> rows;
    rows.resize(size_t(width) * size_t(height) * 4);
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
    for (int r = 0; r < height; ++r)
        std::memcpy(canvas.Row(canvas.height - 1 - r), rows.data() + size_t(r) * size_t(width) * 4, size_t(width) * 4);
}

} // namespace w32c::wgl

using namespace w32c;
using namespace w32c::wgl;

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* pfd) {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    if (!DeviceContextOf(dc) || !pfd || !InitLocked(s)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int best = 0, bestDistance = 0;
    for (size_t i = 0; i < s.formats.size(); ++i) {
        const Format& f = s.formats[i];
        if (f.samples) continue;  // multisample formats come only through wglChoosePixelFormatARB
        const int d = Distance(f, pfd->cColorBits, pfd->cAlphaBits, pfd->cDepthBits, pfd->cStencilBits);
        if (!best || d < bestDistance) {
            best = int(i) + 1;
            bestDistance = d;
        }
    }
    return best;
}

BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR*) {
    // Outside the lock: the listener takes it. Window buffers are made only here.
    static const bool listening = (AddWindowGoneListener(&ForgetWindow), true);
    (void)listening;
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    if (!FormatLocked(s, format)) {
        SetLastError(ERROR_INVALID_PIXEL_FORMAT);
        return FALSE;
    }
    Drawable* d = DrawableLocked(s, dc, true);
    if (!d) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // A window's format is set once.
    if (d->format && d->format != format) {
        SetLastError(ERROR_INVALID_PIXEL_FORMAT);
        return FALSE;
    }
    d->format = format;
    return TRUE;
}

int GetPixelFormat(HDC dc) {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    Drawable* d = DrawableLocked(s, dc, false);
    return d ? d->format : 0;
}

int DescribePixelFormat(HDC dc, int format, UINT bytes, LPPIXELFORMATDESCRIPTOR pfd) {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    if (!DeviceContextOf(dc) || !InitLocked(s)) return 0;
    if (pfd) {
        const Format* f = FormatLocked(s, format);
        if (!f || bytes < sizeof(PIXELFORMATDESCRIPTOR)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        *pfd = PIXELFORMATDESCRIPTOR{};
        pfd->nSize = sizeof(PIXELFORMATDESCRIPTOR);
        pfd->nVersion = 1;
        // Every buffer is offscreen and copied out, so each format serves windows, GDI and composition.
        pfd->dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER | PFD_SUPPORT_GDI |
                       PFD_SUPPORT_COMPOSITION;
        pfd->iPixelType = PFD_TYPE_RGBA;
        pfd->cColorBits = BYTE(f->ColorBits());
        pfd->cRedBits = BYTE(f->red);
        pfd->cGreenBits = BYTE(f->green);
        pfd->cBlueBits = BYTE(f->blue);
        pfd->cBlueShift = 0;
        pfd->cGreenShift = BYTE(f->blue);
        pfd->cRedShift = BYTE(f->blue + f->green);
        pfd->cAlphaBits = BYTE(f->alpha);
        pfd->cAlphaShift = BYTE(f->alpha ? f->ColorBits() : 0);
        pfd->cDepthBits = BYTE(f->depth);
        pfd->cStencilBits = BYTE(f->stencil);
        pfd->iLayerType = PFD_MAIN_PLANE;
    }
    return int(s.formats.size());
}

HGLRC wglCreateContext(HDC dc) {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    Drawable* d = DrawableLocked(s, dc, false);
    if (!d || !d->format) {
        SetLastError(ERROR_INVALID_PIXEL_FORMAT);
        return nullptr;
    }
    auto* c = new Context;
    c->format = d->format;
    s.contexts.insert(c);
    return reinterpret_cast<HGLRC>(c);
}

BOOL wglDeleteContext(HGLRC rc) {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    Context* c = ContextLocked(s, rc);
    if (!c || (c->current && c->owner != std::this_thread::get_id())) {
        SetLastError(c ? ERROR_BUSY : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (tCurrent.rc == c) ClearCurrent();
    // Contexts still waiting to join this one's group join it now, while it exists.
    for (Context* other : s.contexts)
        if (other->share == c) {
            EnsureEglLocked(s, other);
            other->share = nullptr;
        }
    if (c->egl != EGL_NO_CONTEXT) eglDestroyContext(s.display, c->egl);
    s.contexts.erase(c);
    delete c;
    return TRUE;
}

BOOL wglMakeCurrent(HDC dc, HGLRC rc) {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    if (!rc) {
        ClearCurrent();
        return TRUE;
    }
    Context* c = ContextLocked(s, rc);
    Drawable* d = DrawableLocked(s, dc, false);
    if (!c || !d) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (d->format != c->format) {
        SetLastError(ERROR_INVALID_PIXEL_FORMAT);
        return FALSE;
    }
    if (c->current && c->owner != std::this_thread::get_id()) {
        SetLastError(ERROR_BUSY);
        return FALSE;
    }
    if (!EnsureEglLocked(s, c)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (HWND w = WindowOf(dc)) {
        RECT client{};
        GetClientRect(w, &client);
        if (!SizeSurfaceLocked(s, *d, client.right - client.left, client.bottom - client.top)) return FALSE;
    } else if (auto bitmap = SelectedBitmap(dc)) {
        if (!SizeSurfaceLocked(s, *d, bitmap->Width(), bitmap->Height())) return FALSE;
    } else if (d->surface == EGL_NO_SURFACE) {
        return FALSE;
    }
    eglBindAPI(EGL_OPENGL_API);
    if (!eglMakeCurrent(s.display, d->surface, d->surface, c->egl)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (tCurrent.rc && tCurrent.rc != c) {
        tCurrent.rc->current = false;
        LeaveDrawableLocked(s, tCurrent.rc);
    }
    if (c->drawable != d) LeaveDrawableLocked(s, c);
    c->drawable = d;
    tCurrent = Current{dc, c, d};
    c->current = true;
    c->owner = std::this_thread::get_id();
    WatchThreadEnd();
    return TRUE;
}

HGLRC wglGetCurrentContext() { return reinterpret_cast<HGLRC>(tCurrent.rc); }

HDC wglGetCurrentDC() { return tCurrent.dc; }

BOOL wglShareLists(HGLRC source, HGLRC target) {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    Context* from = ContextLocked(s, source);
    Context* to = ContextLocked(s, target);
    if (!from || !to || from == to) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // A context that has been used may already own objects of its own: it can no longer change groups.
    if (to->egl != EGL_NO_CONTEXT) {
        SetLastError(ERROR_BUSY);
        return FALSE;
    }
    for (Context* c = from; c; c = c->share)
        if (c == to) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    to->share = from;
    return TRUE;
}

namespace {

// Copies a row setting every pixel's alpha byte; sixteen pixels a step so it stays in vector registers.
void CopyOpaqueRow(uint8_t* dst, const uint8_t* src, int n) {
    int x = 0;
    for (; x + 16 <= n; x += 16) {
        uint32_t block[16];
        std::memcpy(block, src + size_t(x) * 4, sizeof block);
        for (uint32_t& p : block) p |= 0xFF000000u;
        std::memcpy(dst + size_t(x) * 4, block, sizeof block);
    }
    for (; x < n; ++x) {
        std::memcpy(dst + size_t(x) * 4, src + size_t(x) * 4, 3);
        dst[size_t(x) * 4 + 3] = 0xFF;
    }
}

} // namespace

BOOL SwapBuffers(HDC dc) {
    State& s = S();
    HWND w = WindowOf(dc);
    bool opaque = true, drawing = false;
    int width = 0, height = 0;
    {
        // Read under the lock: another thread may destroy the window, and its buffer with it.
        std::lock_guard<std::mutex> g(s.lock);
        const Drawable* d = DrawableLocked(s, dc, false);
        if (d && d->format) opaque = s.formats[size_t(d->format) - 1].alpha == 0;
        drawing = d && tCurrent.drawable == d && d->surface != EGL_NO_SURFACE;
        if (drawing) {
            width = d->width;
            height = d->height;
        }
    }
    if (!w || !drawing) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const BackBufferReadScope reading;
    return presenter::WithWindowPixels(w, presenter::Content::Drawn, [&](Canvas& canvas, POINT origin, RECT box) {
        RECT touched{};
        const RECT area{origin.x, origin.y, origin.x + width, origin.y + height};
        const RECT bounds{0, 0, canvas.width, canvas.height};
        RECT cut{};
        if (!IntersectRect(&cut, &area, &box) || !IntersectRect(&touched, &cut, &bounds)) return RECT{};
        const int n = touched.right - touched.left, rowsShown = touched.bottom - touched.top;
        // GL rows run bottom-up from the buffer's foot; the surface's top-down.
        const int glX = touched.left - origin.x, glY = height - (touched.bottom - origin.y);
        // Bands small enough to stay in cache: each is read, then flipped into the surface with its alpha set
        // in the same pass, so the frame crosses memory once as a bare read-back does.
        const int bandRows = std::max(1, std::min(rowsShown, (256 * 1024) / std::max(1, n * 4)));
        thread_local std::vector<uint8_t> band;
        band.resize(size_t(n) * size_t(bandRows) * 4);
        for (int done = 0; done < rowsShown; done += bandRows) {
            const int count = std::min(bandRows, rowsShown - done);
            // The band's top surface row is GL row glY + rowsShown - 1 - done.
            glReadPixels(glX, glY + rowsShown - done - count, n, count, GL_BGRA, GL_UNSIGNED_BYTE, band.data());
            for (int i = 0; i < count; ++i) {
                const uint8_t* src = band.data() + size_t(count - 1 - i) * size_t(n) * 4;
                uint8_t* dst = canvas.Row(touched.top + done + i) + size_t(touched.left) * 4;
                if (opaque)
                    std::memcpy(dst, src, size_t(n) * 4);
                else
                    CopyOpaqueRow(dst, src, n);
            }
        }
        return touched;
    }) ? TRUE : FALSE;
}

const char* wglGetExtensionsStringARB(HDC) {
    thread_local std::string list;
    std::string all;
    for (const char* e : kWglExtensions) {
        if (!all.empty()) all += ' ';
        all += e;
    }
    list = WithoutHiddenExtensions(all);
    return list.c_str();
}

namespace {

// One attribute of a format as wglGetPixelFormatAttribivARB answers it; -1 for one it does not know.
int AttributeOf(const Format& f, int attribute) {
    switch (attribute) {
    case WGL_DRAW_TO_WINDOW_ARB:
    case WGL_DRAW_TO_BITMAP_ARB:
    case WGL_SUPPORT_GDI_ARB:
    case WGL_SUPPORT_OPENGL_ARB:
    case WGL_DOUBLE_BUFFER_ARB:
    case WGL_DRAW_TO_PBUFFER_ARB: return 1;
    case WGL_ACCELERATION_ARB: return WGL_FULL_ACCELERATION_ARB;
    case WGL_PIXEL_TYPE_ARB: return WGL_TYPE_RGBA_ARB;
    case WGL_COLOR_BITS_ARB: return f.ColorBits();
    case WGL_RED_BITS_ARB: return f.red;
    case WGL_GREEN_BITS_ARB: return f.green;
    case WGL_BLUE_BITS_ARB: return f.blue;
    case WGL_ALPHA_BITS_ARB: return f.alpha;
    case WGL_DEPTH_BITS_ARB: return f.depth;
    case WGL_STENCIL_BITS_ARB: return f.stencil;
    case WGL_SAMPLE_BUFFERS_ARB: return f.samples ? 1 : 0;
    case WGL_SAMPLES_ARB: return f.samples;
    default: return -1;
    }
}

// Whether a format meets one requested attribute: sizes are minimums, the rest exact. The buffer flags
// are met by every format whatever is asked (each buffer is offscreen, addressed as the back buffer).
bool Meets(const Format& f, int attribute, int value) {
    switch (attribute) {
    case WGL_DOUBLE_BUFFER_ARB:
    case WGL_SUPPORT_GDI_ARB:
    case WGL_DRAW_TO_BITMAP_ARB: return true;
    case WGL_COLOR_BITS_ARB:
    case WGL_RED_BITS_ARB:
    case WGL_GREEN_BITS_ARB:
    case WGL_BLUE_BITS_ARB:
    case WGL_ALPHA_BITS_ARB:
    case WGL_DEPTH_BITS_ARB:
    case WGL_STENCIL_BITS_ARB:
    case WGL_SAMPLES_ARB: return AttributeOf(f, attribute) >= value;
    case WGL_ACCELERATION_ARB: return value == WGL_FULL_ACCELERATION_ARB;
    default: {
        const int have = AttributeOf(f, attribute);
        return have < 0 || have == value;
    }
    }
}

} // namespace

BOOL wglChoosePixelFormatARB(HDC dc, const int* intAttributes, const FLOAT*, UINT maxFormats, int* formats,
                             UINT* count) {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    if (!DeviceContextOf(dc) || !count || !InitLocked(s)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const bool multisample = !IsExtensionHidden("WGL_ARB_multisample");
    std::vector<std::pair<int, int>> ranked;  // (distance, format)
    for (size_t i = 0; i < s.formats.size(); ++i) {
        const Format& f = s.formats[i];
        if (f.samples && !multisample) continue;
        bool ok = true;
        int want[4] = {0, 0, 0, 0}, samples = 0;
        for (const int* a = intAttributes; a && a[0] && ok; a += 2) {
            if ((a[0] == WGL_SAMPLES_ARB || a[0] == WGL_SAMPLE_BUFFERS_ARB) && !multisample) continue;
            ok = Meets(f, a[0], a[1]);
            if (a[0] == WGL_COLOR_BITS_ARB) want[0] = a[1];
            if (a[0] == WGL_ALPHA_BITS_ARB) want[1] = a[1];
            if (a[0] == WGL_DEPTH_BITS_ARB) want[2] = a[1];
            if (a[0] == WGL_STENCIL_BITS_ARB) want[3] = a[1];
            if (a[0] == WGL_SAMPLES_ARB) samples = a[1];
        }
        if (ok) ranked.push_back({Distance(f, want[0], want[1], want[2], want[3]) + 100 * (f.samples - samples), int(i) + 1});
    }
    std::stable_sort(ranked.begin(), ranked.end());
    *count = UINT(std::min<size_t>(ranked.size(), maxFormats));
    for (UINT i = 0; i < *count && formats; ++i) formats[i] = ranked[i].second;
    return TRUE;
}

BOOL wglGetPixelFormatAttribivARB(HDC, int format, int, UINT count, const int* attributes, int* values) {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    if (!InitLocked(s) || !attributes || !values) return FALSE;
    for (UINT i = 0; i < count; ++i) {
        if (attributes[i] == WGL_NUMBER_PIXEL_FORMATS_ARB) {
            values[i] = int(s.formats.size());
            continue;
        }
        const Format* f = FormatLocked(s, format);
        if (!f) {
            SetLastError(ERROR_INVALID_PIXEL_FORMAT);
            return FALSE;
        }
        values[i] = AttributeOf(*f, attributes[i]);
    }
    return TRUE;
}

HPBUFFERARB wglCreatePbufferARB(HDC, int format, int width, int height, const int* attributes) {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    if (!FormatLocked(s, format) || width <= 0 || height <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    for (const int* a = attributes; a && a[0]; a += 2)
        if ((a[0] == WGL_TEXTURE_FORMAT_ARB && a[1] != WGL_NO_TEXTURE_ARB)) {
            SetLastError(ERROR_INVALID_PARAMETER);  // render-to-texture pbuffers are not offered
            return nullptr;
        }
    auto* p = new Pbuffer;
    p->drawable.format = format;
    if (!SizeSurfaceLocked(s, p->drawable, width, height)) {
        delete p;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    s.pbuffers.insert(p);
    return reinterpret_cast<HPBUFFERARB>(p);
}

HDC wglGetPbufferDCARB(HPBUFFERARB pbuffer) {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    auto* p = reinterpret_cast<Pbuffer*>(pbuffer);
    if (!s.pbuffers.count(p)) return nullptr;
    auto dc = std::make_shared<PbufferDC>();
    dc->pbuffer = p;
    dc->clip = RECT{0, 0, p->drawable.width, p->drawable.height};
    HDC h = NewDeviceContext(dc);
    p->dcs.insert(h);
    return h;
}

int wglReleasePbufferDCARB(HPBUFFERARB pbuffer, HDC dc) {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    auto* p = reinterpret_cast<Pbuffer*>(pbuffer);
    if (!s.pbuffers.count(p) || !p->dcs.erase(dc)) return 0;
    return ReleaseDeviceContext(dc) ? 1 : 0;
}

BOOL wglDestroyPbufferARB(HPBUFFERARB pbuffer) {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    auto* p = reinterpret_cast<Pbuffer*>(pbuffer);
    if (!s.pbuffers.count(p)) return FALSE;
    if (tCurrent.drawable == &p->drawable) ClearCurrent();
    for (HDC dc : p->dcs) ReleaseDeviceContext(dc);
    LeaveSurfaceLocked(s, p->drawable);
    DropDrawableLocked(s, &p->drawable);
    s.pbuffers.erase(p);
    delete p;
    return TRUE;
}

BOOL wglQueryPbufferARB(HPBUFFERARB pbuffer, int attribute, int* value) {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    auto* p = reinterpret_cast<Pbuffer*>(pbuffer);
    if (!s.pbuffers.count(p) || !value) return FALSE;
    switch (attribute) {
    case WGL_PBUFFER_WIDTH_ARB: *value = p->drawable.width; return TRUE;
    case WGL_PBUFFER_HEIGHT_ARB: *value = p->drawable.height; return TRUE;
    case WGL_PBUFFER_LOST_ARB: *value = 0; return TRUE;
    default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
    }
}

PROC wglGetProcAddress(const char* name) {
    if (!name) return nullptr;
    struct Entry {
        const char* name;
        const char* extension;
        PROC proc;
    };
    static const Entry kEntries[] = {
        {"wglGetExtensionsStringARB", "WGL_ARB_extensions_string", reinterpret_cast<PROC>(&wglGetExtensionsStringARB)},
        {"wglChoosePixelFormatARB", "WGL_ARB_pixel_format", reinterpret_cast<PROC>(&wglChoosePixelFormatARB)},
        {"wglGetPixelFormatAttribivARB", "WGL_ARB_pixel_format", reinterpret_cast<PROC>(&wglGetPixelFormatAttribivARB)},
        {"wglCreatePbufferARB", "WGL_ARB_pbuffer", reinterpret_cast<PROC>(&wglCreatePbufferARB)},
        {"wglGetPbufferDCARB", "WGL_ARB_pbuffer", reinterpret_cast<PROC>(&wglGetPbufferDCARB)},
        {"wglReleasePbufferDCARB", "WGL_ARB_pbuffer", reinterpret_cast<PROC>(&wglReleasePbufferDCARB)},
        {"wglDestroyPbufferARB", "WGL_ARB_pbuffer", reinterpret_cast<PROC>(&wglDestroyPbufferARB)},
        {"wglQueryPbufferARB", "WGL_ARB_pbuffer", reinterpret_cast<PROC>(&wglQueryPbufferARB)},
    };
    for (const Entry& e : kEntries)
        if (std::strcmp(e.name, name) == 0) return IsExtensionHidden(e.extension) ? nullptr : e.proc;
    if (std::strncmp(name, "wgl", 3) == 0) return nullptr;
    return reinterpret_cast<PROC>(eglGetProcAddress(name));
}
