/*
 * A button whose colour is kept as a view property instead of a member, so the static accessors
 * work through a view pointer. Mouse and keyboard events share one path: button tracking decides
 * whether a click happened, the owner is notified, and if it declines the colour picker runs. A
 * colour that differs from the current one is stored before the change is announced, so the owner
 * can read the new value in its handler.
 */
#include "framework/ui/color/ZTColorButton.h"

#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTImportResourceStream.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/graphics/context/ZTShadeColors.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/ui/color/ZTColorPickerEntry.h"
#include "framework/ui/controls/ZTControlSupport.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/view/ZTViewProperties.h"

namespace Zantor {

ZTIdentifier kPropertyColorButtonColor;
ZTIdentifier kNotifyColorButtonClicked;
ZTIdentifier kNotifyColorButtonChanged;

ZTColorButton::ZTColorButton() {
    SetMouseAcceptance(3);
    SetFocusAcceptance(9);
}

ZTColorButton::~ZTColorButton() = default;

std::shared_ptr<ZTColorButton> ZTColorButton::Create() { return CreateControl<ZTColorButton>(); }

void ZTColorButton::GetClassName(ZTString& out) const { out.Assign(GetClassName()); }

void ZTColorButton::LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) {
    // Without a successful base load the colour field is not read.
    if (!LoadControlBase(*this, record, package, GetClassName())) return;
    // A record whose field 2 is of another type leaves the property unset, and GetColor then
    // yields black.
    if (record.GetFieldType(2) == ZTImportResourceStream::kColor) SetColor(GetSelf(), record.ReadColor(2));
}

void ZTColorButton::SetColor(const std::shared_ptr<ZTView>& view, const ZTRGBColor& color) {
    SetViewRGBColor(view, kPropertyColorButtonColor, color);
}

void ZTColorButton::GetColor(const std::shared_ptr<ZTView>& view, ZTRGBColor& out) {
    // Gives out a defined value before the lookup.
    out = ZTRGBColor(uint8_t(0), uint8_t(0), uint8_t(0));
    GetViewRGBColorOrBlack(view, kPropertyColorButtonColor, out);
}

// Button tracking takes both sorts of event, so a click from the keyboard opens the picker as one
// from the mouse does.
uint32_t ZTColorButton::HandleKey(ZTEvent& event) { return HandleMouse(event); }

uint32_t ZTColorButton::HandleMouse(ZTEvent& event) {
    bool clicked = false;
    const bool used = TrackButtonEvent(clicked, GetSelf(), event);
    // No click yet: the result just says whether tracking used the event.
    if (!clicked) return used ? 1 : 0;
    // A nonzero answer means the owner dealt with the click, so the picker stays closed and that
    // answer is returned.
    if (const uint32_t taken = Notify(kNotifyColorButtonClicked)) return taken;
    ZTRGBColor current;
    GetColor(GetSelf(), current);
    const std::optional<ZTRGBColor> picked = PickColor(current);
    // An empty result or the same colour again leaves the property alone and sends no change
    // notification.
    if (picked && !(*picked == current)) {
        SetColor(GetSelf(), *picked);
        Notify(kNotifyColorButtonChanged);
    }
    return 0;
}

uint32_t ZTColorButton::Draw(ZTEvent& event) {
    const ZTDrawEventParameter parameter(event);
    const std::shared_ptr<ZTGraphicContext> context = parameter.GetGraphicContext();
    if (!context) return 0;
    const SRect bounds = GetBounds();
    const ZTRGBColor face = parameter.GetColor(5);
    // Without an interface font the button face is skipped, but the swatch below is still painted.
    if (const std::shared_ptr<ZTFont> font = FindInterfaceFont())
        DrawButton(*context, bounds, ZTPiece(), ZTString(), 1, MakeButtonStateWord(*this, parameter.GetDrawFlags()),
                   face, parameter.GetColor(15), parameter.GetColor(16), parameter.GetColor(6), *font);
    SRect swatch = bounds;
    swatch.Deflate(ScaleX(4), ScaleY(4));
    ZTShadeColors shades;
    // The swatch's edge is a dark shade derived from the face colour, so it follows the colour
    // scheme.
    ZTShadeColors::Make(shades, face, 1, 0);
    const ZTChannel opaque(uint8_t(255));
    context->FrameRect(swatch.left, swatch.top, swatch.right, swatch.bottom, 1, shades.dark, opaque);
    // A disabled button shows the frame alone, with no colour filled in. When enabled, the fill is
    // inset by one more pixel to leave the frame visible.
    if (IsEffectivelyEnabled()) {
        swatch.Deflate(1, 1);
        ZTRGBColor color;
        GetColor(GetSelf(), color);
        context->FillRect(swatch.left, swatch.top, swatch.right, swatch.bottom, color, opaque);
    }
    return ZTView::Draw(event);
}

} // namespace Zantor
