#include "framework/ui/controls/ZTMenuButton.h"

#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTKeyNames.h"
#include "framework/app/ZTKeyboardEventParameter.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/graphics/ZTMenu.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/graphics/context/ZTShadeColors.h"
#include "framework/ui/controls/ZTControlSupport.h"
#include "framework/ui/controls/ZTMenuView.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/controls/ZTTiledMenuWindow.h"
#include "framework/ui/window/ZTContextMenu.h"
#include "framework/ui/window/ZTWindow.h"

namespace Zantor {

ZTIdentifier kEventMenuQuery;
ZTIdentifier kParamMenuEvent;
ZTIdentifier kCommandDismissPopup;

namespace {

// The title of the tiled menu window in the framework's package.
constexpr uint32_t kTiledMenuTitleText = 0x90001;

} // namespace

ZTMenuEventParameter::ZTMenuEventParameter(uint32_t kind) : ZTEventParameter(kind) {}
ZTMenuEventParameter::ZTMenuEventParameter(const ZTEvent& event) { ReadFrom(event); }
ZTMenuEventParameter::~ZTMenuEventParameter() = default;

uint32_t ZTMenuEventParameter::GetKey() { return kParamMenuEvent; }
bool ZTMenuEventParameter::ServesKind(uint32_t kind) { return kind != 0 && kind == kEventMenuQuery; }

ZTMenuButton::ZTMenuButton() {
    SetMouseAcceptance(7);
    SetFocusAcceptance(24);
}

ZTMenuButton::~ZTMenuButton() {
    m_popupConnections.clear();
    m_popup.reset();
}

std::shared_ptr<ZTMenuButton> ZTMenuButton::Create() {
    return std::static_pointer_cast<ZTMenuButton>(ZTView::MakeShared(new ZTMenuButton));
}

void ZTMenuButton::GetClassName(ZTString& out) const { out = ZTString("ZTMenuButton"); }

void ZTMenuButton::LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) {
    LoadControlBase(*this, record, package, "ZTMenuButton");
}

uint32_t ZTMenuButton::Draw(ZTEvent& event) {
    const ZTDrawEventParameter draw(event);
    const auto context = draw.GetGraphicContext();
    if (!context) return ZTView::Draw(event);
    const bool enabled = IsEffectivelyEnabled();
    int32_t style = 1;
    if (m_style == 2) style = 2;
    else if (m_style == 4) style = 3;
    else if (m_style == 5) style = 4;
    uint32_t state = 0;
    if (enabled) state |= kButtonEnabled;
    if (draw.GetDrawFlags() & 1) state |= kButtonActive;
    if (m_hover) state |= kButtonHover;
    if (draw.GetDrawFlags() & 2) state |= kButtonFocused;
    const SRect b = GetBounds();
    if (const auto font = FindInterfaceFont())
        DrawButton(*context, b, m_picture, ZTString(), style, state, draw.GetColor(5), draw.GetColor(15),
                   draw.GetColor(16), draw.GetColor(6), *font);
    if (m_picture.GetWidth() == 0 || m_picture.GetHeight() == 0) {
        ZTRGBColor arrow = draw.GetColor(17);
        if (!enabled) {
            const ZTRGBColor base = arrow;
            MixColors96(arrow, base, draw.GetColor(5));
        }
        const int32_t width = b.right - b.left, height = b.bottom - b.top;
        const int32_t s = std::min(width - 2 * ScaleX(3), height - 2 * ScaleY(3));
        const int32_t left = b.left + (width - s) / 2, top = b.top + (height - s) / 2;
        context->FillTriangleDown(left, top, left + s, top + s, arrow, ZTChannel(uint8_t(255)));
    }
    return ZTView::Draw(event);
}

void ZTMenuButton::SetHover(bool hover) {
    if ((m_hover != 0) == hover) return;
    m_hover = hover ? 1 : 0;
    Invalidate();
}

uint32_t ZTMenuButton::HandleMouse(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    if (kind == LeftButtonDownEvent || kind == LeftButtonDoubleClickEvent) {
        const auto self = GetSelf();
        SetFocus();
        // A left press coming right after a touch gesture is reported by the platform as pointing device 4.
        if (ZTMouseEventParameter(event).GetPointingDevice() == 4 && IsTouchMenuEnabled())
            OpenTiledMenu();
        else
            OpenMenu();
    } else if (kind == MouseEnteredEvent) {
        const SPoint p = ZTMouseEventParameter(event).GetPoint();
        const SRect b = GetBounds();
        SetHover(b.ContainsPoint(p));
    } else if (kind == MouseExitedEvent) {
        SetHover(false);
    }
    return 1;
}

bool ZTMenuButton::AcceptsMouseInput(int32_t category, int32_t pointerKind) {
    return AcceptsMenuMouseInput(*this, category, pointerKind, m_popup && m_popup->HasPlatformWindow());
}

uint32_t ZTMenuButton::HandleKey(ZTEvent& event) {
    if (event.GetKind() != KeyDownEvent) return 0;
    const uint32_t code = uint32_t(ZTKeyboardEventParameter(event).GetKeyCode());
    if (code != kKeySpace && !IsEnterKey(code)) return 0;
    const auto self = GetSelf();
    OpenMenu();
    return 1;
}

std::shared_ptr<ZTMenu> ZTMenuButton::GetMenuToShow() {
    std::shared_ptr<ZTMenu> result = m_menu;
    ZTMenuEventParameter query(kEventMenuQuery);
    ZTEvent event;
    query.WriteTo(event);
    if (DispatchEvent(event)) result = ZTMenuEventParameter(event).GetMenu();
    return result;
}

void ZTMenuButton::ClosePopup() {
    m_popupConnections.clear();
    auto popup = std::move(m_popup);
    m_popup.reset();
    if (!popup) return;
    m_retired = popup;
    popup->Close();
}

void ZTMenuButton::ConnectPopup(const std::shared_ptr<ZTView>& view, bool menuView) {
    const std::weak_ptr<ZTView> weak = GetSelf();
    auto forward = [weak](ZTEvent& event) -> uint32_t {
        const auto button = weak.lock();
        return button ? static_cast<ZTMenuButton&>(*button).OnPopupEvent(event) : 0;
    };
    auto key = [weak](ZTEvent& event) -> uint32_t {
        const auto button = weak.lock();
        return button ? static_cast<ZTMenuButton&>(*button).OnPopupKey(event) : 0;
    };
    m_popupConnections.emplace_back(view->GetEventSender().ConnectKind(forward, CommandExecuteEvent));
    m_popupConnections.emplace_back(view->GetEventSender().ConnectKind(forward, CommandQueryEvent));
    m_popupConnections.emplace_back(view->ConnectSenderHandler(forward, kNotifyMenuCancel));
    // A menu view hands on only the keys it did not use; the tiled menu gets its keys plainly.
    m_popupConnections.emplace_back(menuView ? ConnectMenuKeyHandler(view, key)
                                             : view->GetEventSender().ConnectKind(key, KeyDownEvent));
}

void ZTMenuButton::OpenMenu() {
    const auto self = GetSelf();
    if (m_popup) ClosePopup();
    m_shownMenu = GetMenuToShow();
    if (!m_shownMenu) return;
    SRect anchor;
    ConvertRectToScreen(anchor, GetBounds());
    m_popup = CreateMenuWindow(0);
    if (const auto view = GetMenuWindowView(m_popup)) ConnectPopup(view, true);
    PlaceMenuWindow(m_popup, m_shownMenu, nullptr, anchor, 0, true, true);
    m_popup->NotifyOwnerView(self);
    m_popup->Show(true);
}

void ZTMenuButton::OpenTiledMenu() {
    const auto self = GetSelf();
    if (m_popup) ClosePopup();
    m_shownMenu = GetMenuToShow();
    if (!m_shownMenu) return;
    ZTString title;
    try {
        GetResourceString(title, kTiledMenuTitleText, GetFrameworkResource());
    } catch (const ZTException&) {
    }
    m_popup = CreateTiledMenuWindow(title);
    if (const auto scroll = GetTiledMenuScrollView(m_popup)) ConnectPopup(scroll, false);
    ShowTiledMenuWindow(m_popup, m_shownMenu, 1, nullptr, SRect{0, 0, 1, 1});
    m_popup->NotifyOwnerView(self);
    m_popup->Show(true);
}

uint32_t ZTMenuButton::OnPopupEvent(ZTEvent& event) {
    const auto self = GetSelf();
    const uint32_t kind = event.GetKind();
    if (kind == CommandExecuteEvent) {
        const ZTCommandEventParameter command(event);
        ClosePopup();
        if (command.GetCommand() == kCommandDismissPopup) return 0;
        return SendCommand(command.GetCommand(), uint32_t(command.GetArgument()));
    }
    if (kind == CommandQueryEvent) {
        ZTCommandEventParameter query(event);
        if (query.GetCommand() == kCommandDismissPopup) {
            query.SetEnabled(1);
            query.WriteTo(event);
            return 1;
        }
        ZTEvent asked;
        query.WriteTo(asked);
        if (!DispatchEvent(asked)) return 0;
        ZTCommandEventParameter(asked).WriteTo(event);
        return 1;
    }
    if (kind == ControlNotificationEvent && GetSenderId(event) == uint64_t(uint32_t(kNotifyMenuCancel))) ClosePopup();
    return 0;
}

uint32_t ZTMenuButton::OnPopupKey(ZTEvent& event) {
    if (event.GetKind() != KeyDownEvent) return 0;
    const ZTKeyboardEventParameter key(event);
    if (uint32_t(key.GetKeyCode()) != kKeyEscape) return 0;
    if (key.GetRepeat() == 1) ClosePopup();
    return 1;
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
