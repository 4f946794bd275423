#pragma once
// Controls under a recording root view: the interface font is the test face, the screen scale is settable,
// an event pool takes the posted tooltip updates, and a recording graphic context writes each call the
// controls make as one line with its colours ("name numbers... R G B A").
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTEventPool.h"
#include "framework/app/ZTKeyboardEventParameter.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/app/ZTPlatformServices.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/ui/tests/TextInputTestKit.h"
#include "framework/ui/tests/ViewTestKit.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTThread.h"
#include "testkit/FullRecordingContext.h"
#include "win32compat/Windows.h"

namespace controltest {

using namespace Zantor;

inline std::string Color(const ZTRGBColor& c) {
    return std::to_string(c.GetRed8()) + " " + std::to_string(c.GetGreen8()) + " " + std::to_string(c.GetBlue8());
}

// The colour table of the tests: entry i is (10 i, 100 + i, 200 - i).
inline ZTRGBColor Entry(int32_t i) { return ZTRGBColor(uint8_t(10 * i), uint8_t(100 + i), uint8_t(200 - i)); }

class ControlContext : public testkit::FullRecordingContext {
public:
    // Texts DrawTextFitted reports as not fitting.
    std::set<std::string> tooWide;

    void Line(const std::string& name, std::initializer_list<int32_t> ints, const std::vector<ZTRGBColor>& colors,
              const ZTChannel& a) {
        std::string line = name;
        for (int32_t v : ints) line += " " + std::to_string(v);
        for (const auto& c : colors) line += " " + Color(c);
        line += " " + std::to_string(a.Get8());
        calls.push_back(line);
    }
    void DrawButtonFace(int32_t l, int32_t t, int32_t r, int32_t b, int32_t rings, int32_t pressed, int32_t strong,
                        int32_t vertical, const ZTRGBColor& c, const ZTChannel& a) override {
        Line("Face", {l, t, r, b, rings, pressed, strong, vertical}, {c}, a);
    }
    void FrameRoundedRect(int32_t l, int32_t t, int32_t r, int32_t b, const ZTRGBColor& c, const ZTChannel& a) override {
        Line("Chamfer", {l, t, r, b}, {c}, a);
    }
    void DrawInnerShadow(int32_t l, int32_t t, int32_t r, int32_t b, const ZTRGBColor& c, const ZTChannel& a) override {
        Line("Glow", {l, t, r, b}, {c}, a);
    }
    void DrawShadedEllipse(int32_t l, int32_t t, int32_t r, int32_t b, int32_t dim, int32_t strong, int32_t outline,
                           const ZTRGBColor& c, const ZTRGBColor& o, const ZTChannel& a) override {
        Line("Round", {l, t, r, b, dim, strong, outline}, {c, o}, a);
    }
    void ShadeEllipse(int32_t l, int32_t t, int32_t r, int32_t b, const ZTRGBColor& c, const ZTChannel& a) override {
        Line("RoundGlow", {l, t, r, b}, {c}, a);
    }
    void FillEllipse(int32_t l, int32_t t, int32_t r, int32_t b, const ZTRGBColor& c, const ZTChannel& a) override {
        Line("Ellipse", {l, t, r, b}, {c}, a);
    }
    void DrawCheckMark(int32_t l, int32_t t, int32_t r, int32_t b, const ZTRGBColor& c, const ZTChannel& a) override {
        Line("Check", {l, t, r, b}, {c}, a);
    }
    void DrawBevel(int32_t l, int32_t t, int32_t r, int32_t b, int32_t n, int32_t raised, const ZTRGBColor& c,
                   const ZTChannel& a) override {
        Line("Bevel", {l, t, r, b, n, raised}, {c}, a);
    }
    void DrawGradientBox(int32_t l, int32_t t, int32_t r, int32_t b, int32_t pressed, int32_t strong, int32_t vertical,
                         const ZTRGBColor& c, const ZTChannel& a) override {
        Line("Gradient", {l, t, r, b, pressed, strong, vertical}, {c}, a);
    }
    int32_t DrawTextFitted(int32_t l, int32_t t, int32_t r, int32_t b, const ZTString& text, const ZTFont&,
                           uint32_t align, uint32_t flags, const ZTRGBColor& c, const ZTChannel& a) override {
        const std::string units = testkit::Units(text);
        Line("Fitted '" + units + "'", {l, t, r, b, int32_t(align), int32_t(flags)}, {c}, a);
        return tooWide.count(units) ? 0 : 1;
    }
    void DrawTextInRect(int32_t l, int32_t t, int32_t r, int32_t b, const ZTString& text, const ZTFont&, uint32_t align,
                        uint32_t flags, const ZTRGBColor& c, const ZTChannel& a) override {
        Line("Text '" + testkit::Units(text) + "'", {l, t, r, b, int32_t(align), int32_t(flags)}, {c}, a);
    }
    void DrawOffscreenTinted(int32_t x, int32_t y, ZTVOffscreen&, int32_t sx, int32_t sy, int32_t w, int32_t h,
                             int32_t mode, const ZTRGBColor& tint, const ZTChannel& strength,
                             const ZTChannel& a) override {
        Line("Picture", {x, y, sx, sy, w, h, mode, int32_t(strength.Get8())}, {tint}, a);
    }
};

// A picture of a size (its pixels do not matter to the recording context).
inline ZTPiece MakePicture(int32_t width, int32_t height) {
    auto image = ZTVOffscreen::Create();
    image->InitKind(width, height, 1, 65);
    return ZTPiece(image);
}

// Delivers the events views post to themselves (the tooltip updates) on this thread.
inline LRESULT CALLBACK ControlPostWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ZTAPPLICATIONEVENT) {
        if (auto event = TakeEvent(uint32_t(wParam))) InvokePostedHandler(*event);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

class ControlTest : public viewtest::ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        texttest::EnsureTestFace();
        UseScreenScale(1);
        CreateEventPool();
        WNDCLASSW wc{};
        wc.lpfnWndProc = ControlPostWindowProc;
        wc.lpszClassName = u"ControlTestPostWindow";
        RegisterClassW(&wc);
        postWindow = CreateWindowExW(0, u"ControlTestPostWindow", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                     nullptr);
        SetApplicationMessageWindow(postWindow);
        CreateFontManager();
        SetFont(FontIdInterface, texttest::TestFont());
        root = viewtest::TestRootView::Create(1);
        root->SetFrame(SRect{0, 0, 400, 300});
    }
    void TearDown() override {
        root.reset();
        DeleteFontManager();
        SetApplicationMessageWindow(nullptr);
        DestroyWindow(postWindow);
        UnregisterClassW(u"ControlTestPostWindow", nullptr);
        DestroyEventPool();
        SetPlatformServices(SPlatformServices{});
        ResetScreenScaleForTesting();
    }
    // The screen at 96 dpi times the factor, with the 9-point interface font.
    static void UseScreenScale(double factor) {
        static double current = 1;
        current = factor;
        SPlatformServices s = GetPlatformServices();
        s.getResolution = [](ScreenFactor& h, ScreenFactor& v) { h = v = ScreenFactor(int64_t(current * 96), 96); };
        s.getSystemFontPoints = [](int32_t) { return 9.0; };
        SetPlatformServices(s);
        ResetScreenScaleForTesting();
    }
    template <class View>
    std::shared_ptr<View> Place(const std::shared_ptr<View>& view, const SRect& frame, uint32_t id = 2) {
        view->SetIdentifier(id);
        view->SetFrame(frame);
        root->AddSubview(view);
        return view;
    }
    // The calls of one draw of the view alone, with draw flags.
    std::vector<std::string> DrawCalls(ZTView& view, int32_t flags = 1, ControlContext* use = nullptr) {
        ControlContext local;
        ControlContext& context = use ? *use : local;
        context.calls.clear();
        ZTDrawEventParameter p(DrawEvent);
        p.SetGraphicContext(std::shared_ptr<ZTGraphicContext>(&context, [](ZTGraphicContext*) {}));
        p.SetUpdateRect(view.GetBounds());
        p.SetDrawFlags(flags);
        auto colors = std::make_shared<std::vector<ZTRGBColor>>();
        for (int32_t i = 0; i < 20; ++i) colors->push_back(Entry(i));
        p.SetColorTable(colors);
        ZTEvent event;
        p.WriteTo(event);
        view.DispatchEvent(event);
        // The base view's saving and restoring of the origin and clip around children is not the control's.
        std::vector<std::string> own;
        for (const auto& call : context.calls)
            if (call.rfind("SetOrigin", 0) != 0 && call.rfind("SetClipRect", 0) != 0) own.push_back(call);
        return own;
    }
    static void Mouse(ZTView& view, uint32_t kind, int32_t x, int32_t y, int32_t modifiers = 0, int32_t source = 1) {
        ZTMouseEventParameter p(kind);
        p.SetViewLocation(SPointD{double(x), double(y)});
        p.SetModifiers(modifiers);
        p.SetInputSource(source);
        ZTEvent event;
        p.WriteTo(event);
        view.DispatchEvent(event);
    }
    static void Key(ZTView& view, uint32_t kind, int32_t code, int32_t repeat = 1) {
        ZTKeyboardEventParameter p(kind);
        p.SetKeyCode(code);
        p.SetRepeat(repeat);
        ZTEvent event;
        p.WriteTo(event);
        view.DispatchEvent(event);
    }
    static std::pair<int32_t, int32_t> Measure(const ZTString& text, uint32_t flags = 0) {
        int32_t w = 0, h = 0;
        GetFont(FontIdInterface)->MeasureText(text, flags, w, h);
        return {w, h};
    }

    // Runs the posted events; answers how many.
    static int EventPoolDrain() {
        int n = 0;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&msg);
            ++n;
        }
        return n;
    }

    std::shared_ptr<viewtest::TestRootView> root;
    HWND postWindow = nullptr;
};

} // namespace controltest
