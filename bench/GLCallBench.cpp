// Calls through the OpenGL call layer beside the same calls made directly, and a window buffer's swap
// beside a bare read-back of the same pixels.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "framework/gl/ZTGLCall.h"
#include "win32compat/Windows.h"

namespace {

namespace gl = Zantor::ZTGLCall;

// Measures what the OpenGL call layer adds to immediate-mode calls and to calls found through the
// loader, and sets a window swap beside a plain pixel read-back. Every benchmark calls Shared
// before its timed loop; the first such call makes the window, makes its context current and
// initialises the layer's loader, all of which the later calls depend on.
LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

// A shown 1920 x 1080 window with a current context on its buffer, for the whole program.
struct Window {
    HWND hwnd = nullptr;
    HDC dc = nullptr;
    HGLRC rc = nullptr;
    Window() {
        // Set before wglCreateContext, since a driver already chosen would not be changed by it.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = u"GLCallBench";
        RegisterClassExW(&wc);
        hwnd = CreateWindowExW(0, u"GLCallBench", u"", WS_POPUP | WS_VISIBLE, 0, 0, 1920, 1080, nullptr, nullptr,
                               nullptr, nullptr);
        dc = GetDC(hwnd);
        PIXELFORMATDESCRIPTOR pfd{};
        pfd.nSize = sizeof pfd;
        pfd.nVersion = 1;
        pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
        pfd.cColorBits = 24;
        pfd.cAlphaBits = 8;
        pfd.cDepthBits = 24;
        // The window needs its pixel format before wglCreateContext can make a context for it. The
        // inner ChoosePixelFormat call runs first and supplies the format's index.
        SetPixelFormat(dc, ChoosePixelFormat(dc, &pfd), &pfd);
        rc = wglCreateContext(dc);
        wglMakeCurrent(dc, rc);
        // Comes after wglMakeCurrent, because looking up GL functions by name needs a current
        // context.
        gl::InitializeLoader();
    }
};

Window& Shared() {
    static Window w;
    return w;
}

void ImmediateDirect(benchmark::State& state) {
    Shared();
    for (auto _ : state) {
        ::glBegin(GL_TRIANGLES);
        // 30 vertices make 10 triangles. All of them lie on the line y = 0, so the triangles have
        // no area and the time goes into the calls, not into filling pixels.
        for (int i = 0; i < 30; ++i) {
            ::glColor4f(1.0f, 0.5f, 0.25f, 1.0f);
            ::glVertex3f(float(i), 0.0f, 0.0f);
        }
        ::glEnd();
    }
}
// One glBegin and 60 colour and vertex calls go through the layer. glEnd is called directly here
// as in ImmediateDirect, so it adds the same to both sides.
void ImmediateLayer(benchmark::State& state) {
    Shared();
    for (auto _ : state) {
        gl::glBegin(GL_TRIANGLES);
        for (int i = 0; i < 30; ++i) {
            gl::glColor4f(1.0f, 0.5f, 0.25f, 1.0f);
            gl::glVertex3f(float(i), 0.0f, 0.0f);
        }
        ::glEnd();
    }
}

void LoaderDirect(benchmark::State& state) {
    Shared();
    // Looked up once, before the loop, so that the loop times only calls through a ready pointer.
    auto bind = reinterpret_cast<PFNGLBINDBUFFERPROC>(wglGetProcAddress("glBindBuffer"));
    auto is = reinterpret_cast<PFNGLISBUFFERPROC>(wglGetProcAddress("glIsBuffer"));
    for (auto _ : state) {
        // Binding 0 just clears the binding, so no buffer object has to exist.
        bind(GL_ARRAY_BUFFER, 0);
        benchmark::DoNotOptimize(is(1));
    }
}
void LoaderLayer(benchmark::State& state) {
    Shared();
    for (auto _ : state) {
        gl::glBindBuffer(GL_ARRAY_BUFFER, 0);
        benchmark::DoNotOptimize(gl::glIsBuffer(1));
    }
}

void ReadPixels(benchmark::State& state) {
    Shared();
    // Four bytes for each of the window's 1920 x 1080 pixels, 8,294,400 in all. Rows of four-byte
    // pixels need no padding at GL's default pack alignment of 4.
    std::vector<unsigned char> pixels(1920u * 1080u * 4u);
    for (auto _ : state) {
        ::glReadPixels(0, 0, 1920, 1080, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
}
void Swap(benchmark::State& state) {
    Window& w = Shared();
    // Nothing is drawn between swaps, so the loop times the swap alone.
    for (auto _ : state) SwapBuffers(w.dc);
}

BENCHMARK(ImmediateDirect);
BENCHMARK(ImmediateLayer);
BENCHMARK(LoaderDirect);
BENCHMARK(LoaderLayer);
BENCHMARK(ReadPixels)->Unit(benchmark::kMillisecond);
BENCHMARK(Swap)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"ImmediateLayer", "ImmediateDirect"},
                                    {"LoaderLayer", "LoaderDirect"},
                                    {"Swap", "ReadPixels"}});
}
