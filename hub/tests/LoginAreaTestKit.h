#pragma once
// The login bar in process: the hub's package, the interface font of the text tests at screen scale 1,
// and draws of one control through a recording context with a colour table of known entries.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTPlatformServices.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/ui/tests/TextInputTestKit.h"
#include "framework/ui/view/ZTView.h"
#include "hub/mainwindow/RDLoginArea.h"
#include "hub/services/RDLoginState.h"
#include "hub/tests/HubTestKit.h"
#include "testkit/FullRecordingContext.h"

namespace logintest {

using namespace Zantor;

// Entry i of the colour table: (i, 2i, 3i) times 8.
inline ZTRGBColor Entry(int32_t i) { return ZTRGBColor(uint8_t(8 * i), uint8_t(16 * i), uint8_t(24 * i)); }

inline std::string Rgb(const ZTRGBColor& c) {
    return std::to_string(c.GetRed8()) + " " + std::to_string(c.GetGreen8()) + " " + std::to_string(c.GetBlue8());
}

// Also keeps the images that pictures were drawn from, in order.
class PictureContext : public testkit::FullRecordingContext {
public:
    std::vector<const ZTVOffscreen*> images;
    void DrawOffscreenTinted(int32_t x, int32_t y, ZTVOffscreen& source, int32_t sx, int32_t sy, int32_t w, int32_t h,
                             int32_t mode, const ZTRGBColor& c, const ZTChannel& t, const ZTChannel& a) override {
        images.push_back(&source);
        calls.push_back("picture " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " +
                        std::to_string(h));
        (void)sx, (void)sy, (void)mode, (void)c, (void)t, (void)a;
    }
};

// The calls of one draw of the view, without the origin and clip bookkeeping, with the colour table of
// Entry.
inline std::vector<std::string> DrawView(ZTView& view, PictureContext& context, int32_t flags = 1) {
    context.calls.clear();
    context.images.clear();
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
    std::vector<std::string> own;
    for (const auto& call : context.calls)
        if (call.rfind("SetOrigin", 0) != 0 && call.rfind("SetClipRect", 0) != 0) own.push_back(call);
    return own;
}

class LoginAreaTest : public hubtest::HubServices {
protected:
    void SetUp() override {
        HubServices::SetUp();
        InstallResourceImageServices();
        texttest::EnsureTestFace();
        SPlatformServices s = GetPlatformServices();
        saved_ = s;
        s.getResolution = [](ScreenFactor& h, ScreenFactor& v) { h = v = ScreenFactor(int64_t(96), 96); };
        s.getSystemFontPoints = [](int32_t) { return 9.0; };
        SetPlatformServices(s);
        ResetScreenScaleForTesting();
        CreateFontManager();
        SetFont(FontIdInterface, texttest::TestFont());
        Rhodane::ResetLoginStateForTesting();
    }
    void TearDown() override {
        DeleteFontManager();
        SetPlatformServices(saved_);
        ResetScreenScaleForTesting();
        Rhodane::ResetLoginStateForTesting();
        HubServices::TearDown();
    }

    static std::vector<std::string> Draw(ZTView& view, PictureContext& context, int32_t flags = 1) {
        return DrawView(view, context, flags);
    }

    static int32_t TextWidth(const char* text) {
        int32_t w = 0, h = 0;
        GetFont(FontIdInterface)->MeasureText(ZTString(text), 0, w, h);
        return w;
    }

    // A login area of its own, with its model, at the width given.
    struct Area {
        std::shared_ptr<Rhodane::RDLoginAreaModel> model;
        std::shared_ptr<Rhodane::RDLoginAreaController> controller;
        std::shared_ptr<ZTView> view;
    };
    static Area MakeArea(int32_t width) {
        Area a;
        a.model = Rhodane::CreateLoginAreaModel();
        a.controller = Rhodane::CreateLoginAreaController();
        a.controller->SetModel(a.model);
        a.view = a.controller->GetView();
        a.view->SetFrame(SRect{0, 0, width, 36});
        return a;
    }
    static void Release(Area& a) {
        a.controller->SetModel(nullptr);
        a.view.reset();
        a.controller.reset();
        a.model.reset();
    }

private:
    SPlatformServices saved_;
};

} // namespace logintest
