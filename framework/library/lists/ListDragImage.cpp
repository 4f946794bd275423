#include "framework/library/lists/ListDragImage.h"

#include <cstdio>

#include "framework/app/ZTApplicationColor.h"
#include "framework/app/ZTDropSourceEventParameter.h"
#include "framework/app/ZTEvent.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/graphics/context/ZTHighGraphicContext.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/ui/controls/platform/ZTGhostWindowServices.h"
#include "framework/ui/window/ZTGhostWindow.h"

namespace Zantor {

namespace listdragimage {

constexpr uint8_t kGhostOpacity = 192;
constexpr double kBadgeFontSize = 12.0;
constexpr int kBadgeFontStyle = 1;
constexpr int32_t kMargin = 3;

} // namespace listdragimage

using namespace listdragimage;

SListDragImage MakeListDragImage(const std::shared_ptr<ZTVOffscreen>& thumbnail, int32_t selectedCount, double scale) {
    SListDragImage out;
    if (!thumbnail) return out;
    const double s = scale > 0 ? scale : 1.0;
    const int32_t w = int32_t(thumbnail->GetWidth() / s), h = int32_t(thumbnail->GetHeight() / s);
    const int32_t gw = w + 2 * kMargin, gh = h + 2 * kMargin;
    auto offscreen = ZTVOffscreen::Create();
    offscreen->InitColor(int32_t(gw * s), int32_t(gh * s), 1);
    {
        const auto context = CreateGraphicContext(offscreen, s);
        context->BeginDraw();
        context->SetOrigin(SPoint{0, 0});
        context->SetClipRect(SRect{0, 0, gw, gh});
        std::vector<ZTRGBColor> colours;
        ZTApplicationColor::CopyColors(colours);
        const ZTRGBColor white(uint8_t(255), uint8_t(255), uint8_t(255));
        const ZTChannel opaque(uint8_t(255));
        context->FillRect(0, 0, gw, gh, white, opaque);
        context->FillRoundRect(0, 0, gw, gh, 1, colours.size() > 5 ? colours[5] : white, opaque);
        context->DrawOffscreenScaled(kMargin, kMargin, w, h, *thumbnail, 0, 0, thumbnail->GetWidth(),
                                     thumbnail->GetHeight(), opaque, 2);
        if (selectedCount >= 2)
            if (const auto base = GetFont(FontIdInterface)) {
                ZTFont font(*base);
                font.SetStyle(kBadgeFontStyle);
                font.SetSize(kBadgeFontSize);
                char digits[16];
                std::snprintf(digits, sizeof digits, "%d", selectedCount);
                const ZTString text(digits);
                int32_t tw = 0, th = 0;
                font.MeasureText(text, 0, tw, th);
                const int32_t bw = ScaleX(6) + tw, bh = ScaleY(24);
                context->FrameRoundedRect(1, 1, bw + 1, bh + 1, white, opaque);
                context->FillRoundRect(2, 2, bw, bh, 1, ZTRGBColor(uint8_t(255), uint8_t(0), uint8_t(0)), opaque);
                context->DrawTextInRect(1, bh / 2 - th / 2 + 1, bw + 1, bh / 2 + th / 2 + 1, text, font, 14, 0, white,
                                        opaque);
            }
        context->EndDraw();
    }
    out.image = offscreen;
    out.hotSpot = SPoint{gw / 2, gh - ScaleY(4)};
    out.window = CreateGhostWindow();
    if (!out.window) return out;
    ShowImageInGhostWindow(out.window, offscreen, s);
    out.window->SetOpacity(ZTChannel(kGhostOpacity));
    return out;
}

uint32_t FollowDragFeedback(ZTEvent& event, const std::shared_ptr<ZTGhostWindow>& window, const SPoint& hotSpot) {
    if (event.GetKind() != DragFeedbackQuestionEvent) return 0;
    if (window) {
        const SPoint at = ZTDropSourceEventParameter(event).GetPoint();
        window->MoveTo(SPoint{at.x - hotSpot.x, at.y - hotSpot.y});
        if (!window->IsVisible()) window->Show(true);
    }
    return 1;
}

void CloseGhost(std::shared_ptr<ZTGhostWindow>& window, SPoint& hotSpot) {
    if (!window) return;
    window->Show(false);
    window->Close();
    window.reset();
    hotSpot = SPoint{0, 0};
}

} // namespace Zantor
