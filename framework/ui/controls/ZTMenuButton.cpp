#include "framework/ui/controls/ZTMenuButton.h"

#include "framework/graphics/ZTMenu.h"

namespace Zantor {

ZTIdentifier kEventMenuQuery;
ZTIdentifier kParamMenuEvent;

ZTMenuEventParameter::ZTMenuEventParameter(uint32_t kind) : ZTEventParameter(kind) {}
ZTMenuEventParameter::ZTMenuEventParameter(const ZTEvent& event) { ReadFrom(event); }
ZTMenuEventParameter::~ZTMenuEventParameter() = default;

uint32_t ZTMenuEventParameter::GetKey() { return kParamMenuEvent; }
bool ZTMenuEventParameter::ServesKind(uint32_t kind) { return kind != 0 && kind == kEventMenuQuery; }

ZTMenuButton::ZTMenuButton() {
    SetMouseAcceptance(7);
    SetFocusAcceptance(24);
}

ZTMenuButton::~ZTMenuButton() = default;

std::shared_ptr<ZTMenuButton> ZTMenuButton::Create() {
    return std::static_pointer_cast<ZTMenuButton>(ZTView::MakeShared(new ZTMenuButton));
}

void ZTMenuButton::GetClassName(ZTString& out) const { out = ZTString("ZTMenuButton"); }

std::shared_ptr<ZTMenu> ZTMenuButton::GetMenuToShow() {
    ZTMenuEventParameter query(kEventMenuQuery);
    ZTEvent event;
    query.WriteTo(event);
    if (DispatchEvent(event)) {
        if (auto answered = ZTMenuEventParameter(event).GetMenu()) return answered;
    }
    return m_menu;
}

void SetMenuButtonMenu(const std::shared_ptr<ZTView>& view, const std::shared_ptr<ZTMenu>& menu) {
    if (auto* button = dynamic_cast<ZTMenuButton*>(view.get())) button->m_menu = menu;
}

std::shared_ptr<ZTMenu> GetMenuButtonMenu(const std::shared_ptr<ZTView>& view) {
    auto* button = dynamic_cast<ZTMenuButton*>(view.get());
    return button ? button->GetMenu() : nullptr;
}

void SetMenuButtonStyle(const std::shared_ptr<ZTView>& view, int32_t style) {
    auto* button = dynamic_cast<ZTMenuButton*>(view.get());
    if (!button || button->m_style == style) return;
    button->m_style = style;
    button->Invalidate();
}

void SetMenuButtonPicture(const std::shared_ptr<ZTView>& view, const ZTPiece& picture) {
    if (auto* button = dynamic_cast<ZTMenuButton*>(view.get())) button->m_picture = picture;
}

} // namespace Zantor
