/*
 * Builds a captioned message window in two sizing passes: first around the text, then to the
 * requested scaled size, with the text view stretching along.
 */
#include "framework/ui/app/ZTNoticeWindow.h"

#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTString.h"
#include "framework/graphics/text/ZTFrameworkTexts.h"
#include "framework/ui/controls/ZTStaticText.h"
#include "framework/ui/window/ZTWindow.h"

namespace Zantor {

void ShowNoticeWindow(std::shared_ptr<ZTWindow>& out, const ZTString& message, int32_t width, int32_t height) {
    auto window = ZTWindow::Create(SWindowDescription{4, 0, kWindowKindOrdinary, 0});
    ZTString title;
    GetFrameworkText(ApplicationNameTextId, title);
    window->SetTitle(title);
    auto text = ZTStaticText::Create();
    text->SetText(message);
    text->SetHorizontalAlignment(2);
    text->SetVerticalAlignment(2);
    // Needs the message set first, since the fitting size is measured from it.
    text->SetFrame(text->GetFittingRect());
    // Follows the client area on all four sides.
    text->SetResizeFlags(15);
    text->SetEnabled(true);
    text->SetVisible(true);
    SRect frame;
    window->FrameRectFromContentRect(frame, text->GetFrame());
    // The client area matches the text's frame before the text is added, so the later resize
    // stretches it to fill the window.
    window->SetFrame(frame);
    window->AddSubview(text);
    window->SetFrame(SRect{0, 0, ScaleX(width), ScaleY(height)});
    // Centred after the final size is set; an earlier call would centre the smaller frame.
    window->CenterOnMonitor();
    window->Show(true);
    out = window;
}

} // namespace Zantor
