/*
 * A push button that paints itself from four prepared rounded images, one per look, and adds an
 * icon, a title and an optional down arrow. Draw rebuilds the images when the size changes and
 * picks one from the enabled, pressed, hover and selected state. Mouse handling turns a click into
 * a notification or a command. The free functions accept a plain view and act only if it really is
 * a flat button.
 */
#include "hub/services/RDFlatButton.h"

#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTColor.h"
#include "framework/foundation/ZTMath.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/graphics/context/ZTShadeColors.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/ui/controls/ZTControlSupport.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "hub/services/RDImageRoutines.h"

namespace Zantor::Rhodane {

namespace {

void DrawImage(ZTGraphicContext& context, const std::shared_ptr<ZTVOffscreen>& image, int32_t x, int32_t y) {
    if (!image) return;
    const ZTPiece piece(image);
    piece.Draw(context, x, y, 0, 0, piece.GetWidth(), piece.GetHeight(), 1, ZTRGBColor(), ZTChannel(uint8_t(0)),
               ZTChannel(uint8_t(255)));
}

// Runs f on the button and answers 1, or answers 0 without calling f when the view is null or of
// another class.
template <class F>
int32_t WithFlatButton(const std::shared_ptr<ZTView>& view, F&& f) {
    auto button = std::dynamic_pointer_cast<RDFlatButton>(view);
    if (!button) return 0;
    f(*button);
    return 1;
}

} // namespace

// Makes all four looks in one go and at one size, with most colours taken from the draw event, so
// it can run only while drawing.
void RDFlatButton::BuildImages(int32_t width, int32_t height, const ZTEvent& event) {
    const ZTDrawEventParameter draw(event);
    const SSize size{width, height};
    const int32_t radius = ScaleX(5);
    const ZTRGBColor face = draw.GetColor(5);
    ZTRGBColor hover;
    MixColors(128, hover, face, draw.GetColor(15));
    ZTShadeColors shades;
    ZTShadeColors::Make(shades, face, 0, 0);
    m_normal = MakeRoundedRectImage(size, radius, face, ZTChannel(uint8_t(200)));
    m_pressed = MakeRoundedRectImage(size, radius, ZTRGBColor(uint8_t(0x44), uint8_t(0xA6), uint8_t(0xF2)),
                                     ZTChannel(uint8_t(255)));
    m_hover = MakeRoundedRectImage(size, radius, hover, ZTChannel(uint8_t(255)));
    m_disabled = MakeRoundedRectImage(size, radius, shades.light, ZTChannel(uint8_t(140)));
    ++m_builds;
}

uint32_t RDFlatButton::Draw(ZTEvent& event) {
    const ZTDrawEventParameter draw(event);
    const auto& context = draw.GetGraphicContext();
    const auto font = FindInterfaceFont();
    // Without a context or a font nothing of the button is painted, but the base class still gets
    // the event.
    if (!context || !font) return ZTView::Draw(event);
    const SRect b = GetBounds();
    const int32_t w = b.right - b.left, h = b.bottom - b.top;
    // Testing m_normal is enough, since the four images are built together.
    if (!m_normal || m_normal->GetWidth() != w || m_normal->GetHeight() != h) BuildImages(w, h, event);
    const bool enabled = IsEffectivelyEnabled();
    const SButtonPressState press = GetButtonPressState(GetSelf());
    // The order decides: disabled wins over selected, and selected looks the same as pressed. A
    // press shows only while the pointer is over the button, so dragging off it with the button
    // held brings back the normal look.
    const std::shared_ptr<ZTVOffscreen>& image = !enabled                                ? m_disabled
                                                 : (press.pressed && press.hover) || m_selected ? m_pressed
                                                 : press.hover                               ? m_hover
                                                                                              : m_normal;
    DrawImage(*context, image, b.left, b.top);
    // Fades the icon and the arrow of a disabled button; the title stays opaque and gets a mixed
    // colour instead.
    const ZTChannel alpha(uint8_t(enabled ? 255 : 64));
    if (m_icon && m_icon->GetWidth() > 0)
        m_icon->Draw(*context, b.left + (w - m_icon->GetWidth()) / 2, b.top + (h - m_icon->GetHeight()) / 2, 0, 0,
                     m_icon->GetWidth(), m_icon->GetHeight(), 1, ZTRGBColor(), ZTChannel(uint8_t(0)), alpha);
    if (m_title.GetLength() != 0) {
        SRect r{b.left + ScaleX(4), b.top, b.right - ScaleX(4), b.bottom};
        if (m_icon) r.left += m_icon->GetWidth();
        // Keeps the title clear of the arrow that the same style bit draws below.
        if (m_style & 1) r.right -= ScaleX(20);
        ZTRGBColor color = draw.GetColor(6);
        if (!enabled) MixColors(96, color, draw.GetColor(6), draw.GetColor(5));
        context->DrawTextInRect(r.left, r.top, r.right, r.bottom, m_title, *font, kAlignMiddle | 1u, 0, color,
                                ZTChannel(uint8_t(255)));
    }
    if (m_style & 1) {
        const int32_t x = b.right - ScaleX(8), y = (b.top + b.bottom) / 2, d = ScaleX(4);
        // Half the arrow's height. Unscaled, 4 * 1.732 = 6.928 is floored to 6 and halved to 3,
        // which with d = 4 gives a triangle 8 wide and 6 high, its tip at the bottom.
        const int32_t c = FloorWithTolerance(ScaleY(4) * 1.732) / 2;
        context->FillPolygon({SPoint{x - d, y - c}, SPoint{x, y + c}, SPoint{x + d, y - c}}, draw.GetColor(6), alpha,
                             &b, 0);
    }
    // Called last, so whatever the base class draws lands on top of the button.
    return ZTView::Draw(event);
}

uint32_t RDFlatButton::HandleMouse(ZTEvent& event) {
    bool clicked = false;
    const bool used = TrackButtonEvent(clicked, GetSelf(), event);
    // The command is the fallback: it goes out only when Notify returned zero for the click. The
    // return value tells whether the event was used, not whether it was a click.
    if (clicked && !Notify(kNotifyPushButtonClicked)) SendSimpleCommand(GetCommand());
    return used ? 1 : 0;
}

void RDFlatButton::SetTitle(const ZTString& title) {
    m_title = title;
    Invalidate();
}

void RDFlatButton::SetSelected(int32_t selected) {
    // Skips the redraw when nothing changes. The raw numbers are compared, so going from 1 to 2
    // repaints although both count as selected.
    if (m_selected == selected) return;
    m_selected = selected;
    Invalidate();
}

std::shared_ptr<RDFlatButton> CreateFlatButton() {
    auto button = std::make_shared<RDFlatButton>();
    // A separate step because CompleteCreation takes the shared pointer, which does not exist yet
    // inside the constructor.
    ZTView::CompleteCreation(button);
    return button;
}

int32_t SetFlatButtonCommand(const std::shared_ptr<ZTView>& view, uint32_t command) {
    return WithFlatButton(view, [&](RDFlatButton& b) { b.SetCommand(command); });
}

uint32_t GetFlatButtonCommand(const std::shared_ptr<ZTView>& view) {
    // Stays 0 for a view that is not a flat button, which looks the same as a button whose command
    // is 0.
    uint32_t command = 0;
    WithFlatButton(view, [&](RDFlatButton& b) { command = b.GetCommand(); });
    return command;
}

int32_t SetFlatButtonTitle(const std::shared_ptr<ZTView>& view, const ZTString& title) {
    return WithFlatButton(view, [&](RDFlatButton& b) { b.SetTitle(title); });
}

int32_t SetFlatButtonSelected(const std::shared_ptr<ZTView>& view, int32_t selected) {
    return WithFlatButton(view, [&](RDFlatButton& b) { b.SetSelected(selected); });
}

int32_t SetFlatButtonStyle(const std::shared_ptr<ZTView>& view, int32_t flags) {
    return WithFlatButton(view, [&](RDFlatButton& b) { b.SetStyle(flags); });
}

int32_t SetFlatButtonIcon(const std::shared_ptr<ZTView>& view, const ZTPiece& icon) {
    return WithFlatButton(view, [&](RDFlatButton& b) { b.SetIcon(icon); });
}

uint32_t UpdateFlatButtonEnabled(const std::weak_ptr<ZTView>& weak) {
    // A view that is already gone gives 0, the same as a disabled command. The lock keeps it alive
    // until the new state is set.
    auto view = weak.lock();
    if (!view) return 0;
    const uint32_t enabled = view->IsCommandEnabled(GetFlatButtonCommand(view));
    view->SetEnabled(enabled != 0);
    return enabled;
}

} // namespace Zantor::Rhodane
