// Redrawing a 1920x1080 window of 1,000 solid views through its back buffer and presenting it (headless
// presenter), beside filling the same rectangles into a back buffer directly and presenting that.
#include "BenchRatioReporter.h"
#include "BenchSwapMemory.h"
#include "BenchWindowServices.h"
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/app/ZTApplicationColor.h"
#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTEventPool.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTModalMode.h"
#include "framework/graphics/context/ZTHighGraphicContext.h"
#include "framework/platform/MessageLoopWin.h"
#include "framework/platform/PlatformServicesWin.h"
#include "framework/platform/PresentWin.h"
#include "framework/platform/SPlatformApplication.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/ui/app/ZTInterfaceColorScheme.h"
#include "framework/platform/PlatformWindowWin.h"
#include "framework/ui/view/ZTView.h"
#include "framework/ui/window/ZTSash.h"
#include "framework/ui/window/ZTWindow.h"
#include "framework/ui/window/ZTWindowRegistry.h"
#include "win32compat/testing/TestInput.h"
#include "win32compat/Windows.h"

using namespace Zantor;
using namespace Zantor::Legacy;

namespace {

// The 40 by 25 grid gives the 1,000 cells. A cell is 48 pixels wide and, since 1080 / 25 is cut to
// an integer, 43 high, so the rows end at 1075 and the last five pixel lines show only background.
constexpr int32_t kWidth = 1920, kHeight = 1080, kAcross = 40, kDown = 25;

// Swap memory and the window services, once for the whole run.
bool SetUpOnce() {
    // The static is built by the first call and lives to the end of the process, so both
    // benchmarks and their repeated runs share it. The services call below runs each time and its
    // answer decides whether the benchmark goes on.
    static BenchSwapMemory swap("window-draw-bench", int64_t(1) << 33, int64_t(1) << 31);
    return SetUpBenchWindowServices();
}

// Cells run left to right, then down, each drawn in by one pixel per side. Cell 41 has x = 48 and
// y = 43, which gives {49, 44, 95, 85}.
SRect Cell(int32_t i) {
    const int32_t w = kWidth / kAcross, h = kHeight / kDown;
    const int32_t x = (i % kAcross) * w, y = (i / kAcross) * h;
    return SRect{x + 1, y + 1, x + w - 1, y + h - 1};
}

// The casts keep the low eight bits, so colours wrap: cell 40 gets 280, 520 and 1160 cut to 24, 8
// and 136.
ZTRGBColor CellColor(int32_t i) { return ZTRGBColor(uint8_t(i * 7), uint8_t(i * 13), uint8_t(i * 29)); }

class SolidView : public ZTView {
public:
    uint32_t Draw(ZTEvent& event) override {
        const ZTDrawEventParameter draw(event);
        if (auto context = draw.GetGraphicContext()) {
            const SRect b = GetBounds();
            context->FillRect(b.left, b.top, b.right, b.bottom, color, ZTChannel(uint8_t(255)));
        }
        // The base class draws after the fill, and its result is the one returned.
        return ZTView::Draw(event);
    }
    ZTRGBColor color;
};

void BM_WindowRedrawAndPresent(benchmark::State& state) {
    if (!SetUpOnce()) {
        state.SkipWithError("no window services");
        return;
    }
    auto window = ZTWindow::Create(SWindowDescription{1, kWindowStyleSystemFrame, kWindowKindOrdinary, 0});
    SRect frame;
    window->FrameRectFromContentRect(frame, SRect{0, 0, kWidth, kHeight});
    // Only the size of the computed frame is kept and its corner is moved to 0,0, so the content
    // stays 1920x1080 wherever the frame rectangle began.
    window->SetFrame(SRect{0, 0, frame.right - frame.left, frame.bottom - frame.top});
    for (int32_t i = 0; i < kAcross * kDown; ++i) {
        auto view = std::make_shared<SolidView>();
        ZTView::CompleteCreation(view);
        view->SetFrame(Cell(i));
        view->color = CellColor(i);
        window->AddSubview(view);
    }
    window->Show(true);
    // Messages left by showing the window are handled here, so that they are not charged to the
    // first timed iteration.
    DrainPendingMessages(&BenchApplication());
    const SRect bounds = window->GetFrameView()->GetBounds();
    // A client area of another size would make the ratio compare unequal work. The else branch,
    // rather than a return, lets the window still be destroyed below.
    if (bounds.right - bounds.left != kWidth || bounds.bottom - bounds.top != kHeight) {
        state.SkipWithError("the client area is not 1920x1080");
    } else {
        for (auto _ : state) {
            // The whole area is marked again in each iteration, so that Update has all the views
            // to redraw.
            window->Invalidate(bounds);
            window->Update();
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kAcross * kDown);
    DestroyPlatformWindow(window->GetPlatformWindow(), false);
    DrainPendingMessages(&BenchApplication());
}

LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

void BM_FillAndPresentDirectly(benchmark::State& state) {
    if (!SetUpOnce()) {
        state.SkipWithError("no window services");
        return;
    }
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = u"QvWindowDrawBench";
    RegisterClassExW(&wc);
    // A popup without a border has a client area as large as the window, so no frame size needs
    // adding here.
    HWND h = CreateWindowExW(0, wc.lpszClassName, u"", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr, nullptr,
                             nullptr, nullptr);
    auto image = ZTVOffscreen::Create();
    image->InitColor(kWidth, kHeight, 1);
    SPlatformWindow record;
    // The notification is filled by hand and points at the local record, which therefore has to
    // outlive the Present calls.
    record.handle = h;
    SPlatformNotification n;
    n.words[0] = 1;
    n.object = &record;
    n.dc = GetDC(h);
    const ZTRGBColor background = ZTApplicationColor::GetColor(1);
    for (auto _ : state) {
        auto context = CreateGraphicContext(image, 1.0);
        context->BeginDraw();
        context->SetOrigin(SPoint{0, 0});
        context->SetClipRect(SRect{0, 0, kWidth, kHeight});
        // The cells leave gaps between them, so the background is filled first, over the full
        // image.
        context->FillRect(0, 0, kWidth, kHeight, background, ZTChannel(uint8_t(255)));
        for (int32_t i = 0; i < kAcross * kDown; ++i) {
            const SRect r = Cell(i);
            context->FillRect(r.left, r.top, r.right, r.bottom, CellColor(i), ZTChannel(uint8_t(255)));
        }
        context->EndDraw();
        Present(&n, image.get(), SRect{0, 0, kWidth, kHeight});
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kAcross * kDown);
    // The device context goes back while its window exists, and the class is unregistered after
    // its window is gone, as Windows requires. A repeated run can then register the same name
    // again.
    ReleaseDC(h, n.dc);
    DestroyWindow(h);
    UnregisterClassW(wc.lpszClassName, nullptr);
}

} // namespace

BENCHMARK(BM_WindowRedrawAndPresent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillAndPresentDirectly)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // The names must match the registered ones exactly; the first is measured against the second.
    return RunBenchmarksWithRatios(argc, argv, {{"BM_WindowRedrawAndPresent", "BM_FillAndPresentDirectly"}});
}
