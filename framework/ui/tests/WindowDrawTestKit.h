#pragma once
// Helpers of the window drawing tests: solid views that keep their draw flags, and windows over the
// application colours and the interface colour scheme.
#include <gtest/gtest.h>

#include "framework/app/ZTApplicationColor.h"
#include "framework/app/ZTDrawEventParameter.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/ui/app/ZTInterfaceColorScheme.h"
#include "framework/ui/tests/SashTestKit.h"
#include "framework/ui/view/ZTView.h"
#include "win32compat/testing/TestInput.h"
#include "win32compat/testing/TestSurface.h"

namespace drawtest {

using namespace Zantor;

// A view that fills its bounds with one colour (none while `color` is negative) and keeps the draw flags
// and the number of draws it saw.
class SolidView : public ZTView {
public:
    static std::shared_ptr<SolidView> Make(const SRect& frame, int32_t color) {
        auto view = std::make_shared<SolidView>();
        ZTView::CompleteCreation(view);
        view->SetFrame(frame);
        view->color = color;
        return view;
    }
    uint32_t Draw(ZTEvent& event) override {
        const ZTDrawEventParameter draw(event);
        ++draws;
        flags = draw.GetDrawFlags();
        if (auto context = draw.GetGraphicContext(); context && color >= 0) {
            const SRect b = GetBounds();
            context->FillRect(b.left, b.top, b.right, b.bottom,
                              ZTRGBColor(uint8_t(color >> 16), uint8_t(color >> 8), uint8_t(color)), ZTChannel(uint8_t(255)));
        }
        return ZTView::Draw(event);
    }
    int32_t color = -1;
    int32_t draws = 0;
    int32_t flags = -1;
};

inline uint32_t Rgb(const ZTRGBColor& c) { return c.GetRed8() << 16 | c.GetGreen8() << 8 | c.GetBlue8(); }

class WindowDrawing : public sashtest::SashTest {
protected:
    void SetUp() override {
        SashTest::SetUp();
        CreateApplicationColors();
        CreateInterfaceColorScheme();
    }
    void TearDown() override {
        DestroyInterfaceColorScheme();
        DestroyApplicationColors();
        SashTest::TearDown();
    }
    void Settle() {
        for (int i = 0; i < 20 && w32c::testinput::Pump() > 0; ++i) {
        }
        Pump();
    }
    static HWND Handle(const std::shared_ptr<ZTWindow>& window) { return window->GetPlatformWindow()->handle; }
    // Everything invalid, drawn and presented now.
    void Redraw(const std::shared_ptr<ZTWindow>& window) {
        window->Invalidate(window->GetFrameView()->GetBounds());
        window->Update();
        Settle();
    }
    static uint32_t Pixel(const std::shared_ptr<ZTWindow>& window, int32_t x, int32_t y) {
        return w32c::testsurface::CaptureClient(Handle(window)).At(x, y) & 0xFFFFFF;
    }
};

} // namespace drawtest
