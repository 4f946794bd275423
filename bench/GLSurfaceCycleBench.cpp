// A window with a GL context opened, drawn, shown and closed, over and over, in the hub's 4-sample format
// beside the same cycle single-sampled (its anchor), at a dialog's size, a large board's and a full-HD one
// past what idle surfaces may hold. Besides the time, "KiB/cycle" is the resident memory each cycle kept.
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "testkit/ResidentMemory.h"
#include "win32compat/Windows.h"
#include "win32compat/testing/TestInput.h"
#include "win32compat/wgl/Wgl.h"

namespace {

constexpr const char16_t* kClass = u"GLSurfaceCycleBench";

bool SetUpOnce() {
    // The static runs this lambda on the first call and keeps its answer, so the class is
    // registered once per process and a refusal is remembered rather than retried.
    static const bool ready = [] {
        // Mesa reads these two when its driver loads, so they have to be in place before the first
        // context. They select the llvmpipe software rasteriser, which keeps the GPU out of the
        // timings.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        unsetenv("DISPLAY");
        w32c::testinput::SetDesktop("2560x1440@96");
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_OWNDC;
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = kClass;
        return RegisterClassExW(&wc) != 0;
    }();
    return ready;
}

// One view's life: false when a step was refused.
bool Cycle(int width, int height, int samples) {
    HWND h = CreateWindowExW(0, kClass, u"", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr, nullptr,
                             nullptr);
    if (!h) return false;
    HDC dc = GetDC(h);
    // Name and value pairs, ended by a zero. With samples 0 the last two pairs ask for no sample
    // buffer and no samples; with 4 they ask for one buffer of 4 samples.
    const int attributes[] = {WGL_DRAW_TO_WINDOW_ARB, 1,       WGL_COLOR_BITS_ARB, 24,      WGL_ALPHA_BITS_ARB, 8,
                              WGL_DEPTH_BITS_ARB,     24,      WGL_STENCIL_BITS_ARB, 8,     WGL_SAMPLE_BUFFERS_ARB,
                              samples ? 1 : 0,        WGL_SAMPLES_ARB, samples,      0,       0};
    const FLOAT none[] = {0, 0};
    int format = 0;
    UINT count = 0;
    // The call can succeed without finding a match, so count is checked too; SetPixelFormat then
    // runs only with a format that was filled in.
    bool ok = wglChoosePixelFormatARB(dc, attributes, none, 1, &format, &count) && count == 1 &&
              SetPixelFormat(dc, format, nullptr);
    HGLRC rc = ok ? wglCreateContext(dc) : nullptr;
    ok = rc && wglMakeCurrent(dc, rc);
    if (ok) {
        glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        ok = SwapBuffers(dc) != FALSE;
        // The context is taken off the thread before it is deleted below.
        wglMakeCurrent(nullptr, nullptr);
    }
    // Reached by refused steps as well as good ones once the window exists, undoing things in
    // reverse order: context, device context, window.
    if (rc) wglDeleteContext(rc);
    ReleaseDC(h, dc);
    DestroyWindow(h);
    return ok;
}

void BM_ViewCycle(benchmark::State& state) {
    if (!SetUpOnce()) return state.SkipWithError("no window class");
    const int width = int(state.range(0)), height = int(state.range(1)), samples = int(state.range(2));
    constexpr int kWarmUp = 3;
    // Run before the first memory reading, so what the first cycles load and keep for good is not
    // charged to the timed ones.
    for (int i = 0; i < kWarmUp; ++i) Cycle(width, height, samples);
    const long before = testkit::ResidentKiB();
    for (auto _ : state)
        if (!Cycle(width, height, samples)) return state.SkipWithError("a view could not be made");
    // Growth of 600 KiB over 60 cycles reads as 10. The figure goes negative if the process ends
    // up smaller than it began.
    state.counters["KiB/cycle"] = double(testkit::ResidentKiB() - before) / double(state.iterations());
}

const std::vector<std::vector<int64_t>> kSizes = {{400, 300}, {1280, 800}, {1920, 1080}};

void Sizes(benchmark::internal::Benchmark* b) {
    for (const auto& size : kSizes)
        for (int64_t samples : {0, 4}) b->Args({size[0], size[1], samples});
    // The fixed count becomes part of the benchmark's name, as "/iterations:60", which main has to
    // spell the same way.
    b->Unit(benchmark::kMillisecond)->Iterations(60);
}

} // namespace

BENCHMARK(BM_ViewCycle)->Apply(Sizes);

int main(int argc, char** argv) {
    BenchRatioPairs pairs;
    for (const auto& size : kSizes) {
        const std::string name = "BM_ViewCycle/" + std::to_string(size[0]) + "/" + std::to_string(size[1]) + "/";
        // The measured run comes first and its anchor second, for example
        // "BM_ViewCycle/400/300/4/iterations:60" against "BM_ViewCycle/400/300/0/iterations:60". A
        // change to the argument order or the iteration count in Sizes has to be repeated here.
        pairs.emplace_back(name + "4/iterations:60", name + "0/iterations:60");
    }
    return RunBenchmarksWithRatios(argc, argv, pairs);
}
