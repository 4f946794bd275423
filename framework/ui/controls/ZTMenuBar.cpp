#include "framework/ui/controls/ZTMenuBar.h"

#include "framework/app/ZTCloseEventParameter.h"
#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTKeyNames.h"
#include "framework/app/ZTKeyboardEventParameter.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/graphics/ZTCommandShortcut.h"
#include "framework/graphics/ZTMenu.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/graphics/context/ZTShadeColors.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/platform/LabelTextsWin.h"
#include "framework/ui/controls/ZTControlSupport.h"
#include "framework/ui/controls/ZTMenuView.h"
#include "framework/ui/view/ZTViewProperties.h"
#include "framework/ui/window/ZTContextMenu.h"
#include "framework/ui/window/ZTWindow.h"

namespace Zantor {

ZTIdentifier kPropertyMenuBarMenu;
ZTIdentifier kPropertyMenuBarShortcuts;
ZTIdentifier kEventSetMenuBarMode;
ZTIdentifier kEventSetVisibleMenuAccessKey;
ZTIdentifier kEventCloseMenuBarMenu;
ZTIdentifier kParamMenuBarEvent;
ZTIdentifier kParamCloseMenuBarMenu;
ZTIdentifier kNotifyMenuBarModeEntered;
ZTIdentifier kNotifyMenuBarModeLeft;

namespace {

constexpr uint32_t kKeyLeftAlt = 103;
constexpr uint32_t kKeyRightAlt = 104;

} // namespace

ZTMenuBar::ZTMenuBar() {
    SetMouseAcceptance(3);
    SetFocusAcceptance(55);
}

ZTMenuBar::~ZTMenuBar() {
    m_popupConnections.clear();
    m_popup.reset();
}

std::shared_ptr<ZTMenuBar> ZTMenuBar::Create() {
    return std::static_pointer_cast<ZTMenuBar>(ZTView::MakeShared(new ZTMenuBar));
}

void ZTMenuBar::GetClassName(ZTString& out) const { out = ZTString("ZTMenuBar"); }

void ZTMenuBar::LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) {
    LoadControlBase(*this, record, package, "ZTMenuBar");
}

void ZTMenuBar::SetPropertyValue(uint32_t id, std::any& value) {
    ZTView::SetPropertyValue(id, value);
    if (id == kPropertyMenuBarMenu) RebuildItems();
}

bool ZTMenuBar::AcceptsMouseInput(int32_t category, int32_t pointerKind) {
    return AcceptsMenuMouseInput(*this, category, pointerKind, m_popup != nullptr);
}

// ---- Titles ----

void ZTMenuBar::RebuildItems() {
    Invalidate();
    m_items.clear();
    const auto menu = GetMenuBarMenu(GetSelf());
    if (!menu) return;
    const auto font = FindMenuFont();
    SRect r = GetBounds();
    r.Deflate(4, 2);
    m_items.assign(size_t(menu->GetCount()), SMenuBarItem{});
    for (int32_t i = 0; i < menu->GetCount(); ++i) {
        SMenuBarItem& t = m_items[size_t(i)];
        const auto item = menu->GetItem(i);
        // An empty entry leaves its record zeroed, so it is never highlighted, hit or opened.
        if (!item) continue;
        t.item = item;
        t.titleRect = r;
        if (item->GetSeparator()) {
            t.separator = 1;
            t.titleRect.right = t.titleRect.left + 4;
        } else {
            t.accessKey = uint16_t(Legacy::MnemonicKey(item->GetAccessKey()));
            auto label = std::make_shared<ZTString>(item->GetCaption());
            if (t.accessKey) Legacy::MakeMnemonicLabel(*label, item->GetCaption(), false, t.accessKey);
            t.displayLabel = label;
            if (font) font->MeasureText(*label, t.accessKey ? 16 : 0, t.labelWidth, t.labelHeight);
            t.titleRect.right = t.titleRect.left + t.labelWidth + 16;
        }
        r.left = t.titleRect.right;
    }
}

int32_t ZTMenuBar::ItemAt(const SPoint& p) const {
    for (size_t i = 0; i < m_items.size(); ++i) {
        const SMenuBarItem& t = m_items[i];
        const SRect& r = t.titleRect;
        if (t.item && r.ContainsPoint(p)) return t.separator ? -1 : int32_t(i);
    }
    return -1;
}

int32_t ZTMenuBar::NextIndex() const {
    return NextIndexWrapping(int32_t(m_items.size()), m_hover, [this](int32_t i) {
        return m_items[size_t(i)].item && !m_items[size_t(i)].separator;
    });
}

int32_t ZTMenuBar::PreviousIndex() const {
    return PreviousIndexWrapping(int32_t(m_items.size()), m_hover, [this](int32_t i) {
        return m_items[size_t(i)].item && !m_items[size_t(i)].separator;
    });
}

int32_t ZTMenuBar::FindAccessKeyItem(uint32_t ch, int32_t start) const {
    const uint32_t key = UpperAccessKey(ch);
    return FindIndexWrapping(int32_t(m_items.size()), start, [&](int32_t i) {
        const SMenuBarItem& t = m_items[size_t(i)];
        return t.item && !t.separator && t.accessKey == key;
    });
}

int32_t ZTMenuBar::CountAccessKeyItems(uint32_t ch) const {
    const uint32_t key = UpperAccessKey(ch);
    int32_t count = 0;
    for (const SMenuBarItem& t : m_items)
        if (t.item && !t.separator && t.accessKey == key) ++count;
    return count;
}

// ---- Modes and popups ----

void ZTMenuBar::SetHoverIndex(int32_t index, bool byKey) {
    if (index == m_hover) return;
    m_hover = index;
    if (index >= 0 && m_open >= 0) OpenMenu(index, byKey);
    Invalidate();
}

void ZTMenuBar::EnterMenuMode() {
    m_menuMode = 1;
    Notify(kNotifyMenuBarModeEntered);
}

void ZTMenuBar::LeaveMenuMode() {
    m_cuesShown = 0;
    m_menuMode = 0;
    SetHoverIndex((m_lastX == -1 && m_lastY == -1) ? -1 : ItemAt(SPoint{m_lastX, m_lastY}), false);
    Notify(kNotifyMenuBarModeLeft);
    Invalidate();
}

int32_t ZTMenuBar::OpenMenu(int32_t index, bool byKey) {
    if (index < 0 || index == m_open || index >= int32_t(m_items.size())) return 0;
    const auto item = m_items[size_t(index)].item;
    if (!item || !item->GetSubmenu()) return 0;
    const auto self = GetSelf();
    SRect anchor;
    ConvertRectToScreen(anchor, m_items[size_t(index)].titleRect);
    const auto shortcuts = GetMenuBarShortcuts(self);
    if (!m_popup) {
        m_popup = CreateMenuWindow(1);
        const auto view = GetMenuWindowView(m_popup);
        m_popupConnections.clear();
        if (view) {
            const std::weak_ptr<ZTView> weak = self;
            m_popupConnections.emplace_back(view->GetEventSender().Connect([weak](ZTEvent& event) -> uint32_t {
                const auto bar = weak.lock();
                return bar ? static_cast<ZTMenuBar&>(*bar).OnPopupEvent(event) : 0;
            }));
            m_popupConnections.emplace_back(ConnectMenuKeyHandler(view, [weak](ZTEvent& event) -> uint32_t {
                const auto bar = weak.lock();
                return bar ? static_cast<ZTMenuBar&>(*bar).OnPopupKey(event) : 0;
            }));
        }
        PlaceMenuWindow(m_popup, item->GetSubmenu(), shortcuts, anchor, byKey ? 1 : 0, true, true);
        if (m_cuesShown) ShowPopupCues(m_popup);
        m_popup->NotifyOwnerView(self);
        m_popup->Show(true);
    } else {
        PlaceMenuWindow(m_popup, item->GetSubmenu(), shortcuts, anchor, byKey ? 1 : 0, true, true);
        if (m_cuesShown) ShowPopupCues(m_popup);
    }
    m_open = index;
    Invalidate();
    return 1;
}

void ZTMenuBar::ClosePopupByBar() {
    const auto popup = m_popup;
    if (!popup) return;
    m_closingByKey = 1;
    popup->Close();
    m_closingByKey = 0;
    m_open = -1;
    if (m_popup == popup) {
        m_retired = popup;
        m_popup.reset();
        m_popupConnections.clear();
    }
}

uint32_t ZTMenuBar::ForwardCommand(ZTEvent& event) {
    const ZTCommandEventParameter command(event);
    ZTEvent forwarded;
    command.WriteTo(forwarded);
    if (!DispatchEvent(forwarded)) return 0;
    ZTCommandEventParameter(forwarded).WriteTo(event);
    return 1;
}

uint32_t ZTMenuBar::OnPopupEvent(ZTEvent& event) {
    const auto self = GetSelf();
    const uint32_t kind = event.GetKind();
    if (kind == ClosedEvent) {
        m_open = -1;
        if (!m_closingByKey) {
            // Closed from outside: the window is not reused.
            if (m_popup) m_retired = std::move(m_popup);
            m_popup.reset();
            LeaveMenuMode();
        }
        Invalidate();
        return 0;
    }
    if (kind == CommandExecuteEvent) {
        ClosePopupByBar();
        LeaveMenuMode();
        Invalidate();
        return ForwardCommand(event);
    }
    if (kind == CommandQueryEvent) return ForwardCommand(event);
    if (kind == ControlNotificationEvent && GetSenderId(event) == uint64_t(uint32_t(kNotifyMenuCancel))) {
        ClosePopupByBar();
        LeaveMenuMode();
        Invalidate();
    }
    return 0;
}

bool ZTMenuBar::SwitchByKey(const ZTKeyboardEventParameter& key) {
    const uint32_t code = uint32_t(key.GetKeyCode());
    if (code != kKeyTab && code != kKeyRight && code != kKeyLeft) return false;
    const bool back = code == kKeyLeft || (code == kKeyTab && (key.GetModifiers() & 2));
    SetHoverIndex(back ? PreviousIndex() : NextIndex(), true);
    return true;
}

uint32_t ZTMenuBar::OnPopupKey(ZTEvent& event) {
    if (event.GetKind() != KeyDownEvent) return 0;
    const auto self = GetSelf();
    const ZTKeyboardEventParameter key(event);
    const uint32_t code = uint32_t(key.GetKeyCode());
    if (SwitchByKey(key)) return 1;
    if (code == kKeyEscape || code == kKeyLeftAlt || code == kKeyRightAlt) {
        if (key.GetRepeat() != 1) return 0;
        ClosePopupByBar();
        if (code != kKeyEscape) {
            LeaveMenuMode();
            Invalidate();
        }
        return 1;
    }
    return 0;
}

// ---- Input ----

uint32_t ZTMenuBar::HandleMouseMove(ZTEvent& event) {
    const auto self = GetSelf();
    int32_t x = -1, y = -1, index = -1;
    if (event.GetKind() != MouseExitedEvent) {
        const SPoint p = ZTMouseEventParameter(event).GetPoint();
        x = p.x;
        y = p.y;
        index = ItemAt(p);
    }
    if (x == m_lastX && y == m_lastY) return 1;
    m_lastX = x;
    m_lastY = y;
    if ((index == -1 && m_menuMode) || index == m_hover) return 1;
    m_hover = index;
    if (index >= 0 && m_open >= 0) OpenMenu(index, false);
    Invalidate();
    return 1;
}

uint32_t ZTMenuBar::HandleLeftButton(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    if (kind != LeftButtonDownEvent && kind != LeftButtonDoubleClickEvent) return 1;
    const auto self = GetSelf();
    const int32_t index = ItemAt(ZTMouseEventParameter(event).GetPoint());
    if (index != m_hover) SetHoverIndex(index, false);
    if (m_hover >= 0 && m_open < 0) {
        EnterMenuMode();
        OpenMenu(m_hover, false);
        Invalidate();
    }
    return 1;
}

uint32_t ZTMenuBar::HandleKeyInput(ZTEvent& event) {
    if (event.GetKind() != KeyDownEvent) return 0;
    const auto self = GetSelf();
    const ZTKeyboardEventParameter key(event);
    const uint32_t code = uint32_t(key.GetKeyCode());
    if (code == kKeyEscape || code == kKeyLeftAlt || code == kKeyRightAlt) {
        if (key.GetRepeat() == 1) {
            LeaveMenuMode();
            Invalidate();
        }
        return 1;
    }
    if (m_items.empty()) return 0;
    if (SwitchByKey(key)) return 1;
    if (code == kKeyUp || code == kKeyDown) {
        const int32_t index = (m_hover >= 0 && m_hover < int32_t(m_items.size())) ? m_hover : 0;
        SetHoverIndex(index, true);
        OpenMenu(m_hover, true);
        Invalidate();
        return 1;
    }
    const uint32_t ch = MapKeyToCharacter(code) & 0xFF;
    const int32_t count = ch ? CountAccessKeyItems(ch) : 0;
    if (count == 1) {
        const int32_t d = FindAccessKeyItem(ch, m_hover);
        EnterMenuMode();
        SetHoverIndex(d, true);
        if (m_open < 0) OpenMenu(m_hover, true);
        m_cuesShown = 1;
        Invalidate();
        return 1;
    }
    if (count >= 2) {
        int32_t d = FindAccessKeyItem(ch, m_hover);
        if (d == m_hover) d = FindAccessKeyItem(ch, NextIndex());
        SetHoverIndex(d, true);
        return 1;
    }
    return 0;
}

uint32_t ZTMenuBar::HandleEvent(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    if (kind == kEventSetMenuBarMode) {
        const auto self = GetSelf();
        const auto* mode = event.GetParameters().FindAs<SSetMenuBarMode>(kParamMenuBarEvent);
        const uint16_t accessKey = mode ? mode->accessKey : 0;
        if (accessKey == 0) {
            EnterMenuMode();
            if (m_hover < 0) SetHoverIndex(0, false);
            m_cuesShown = 1;
            Invalidate();
            return 1;
        }
        const int32_t d = FindAccessKeyItem(accessKey, m_hover);
        if (d < 0) return ZTView::HandleEvent(event);
        EnterMenuMode();
        SetHoverIndex(d, true);
        if (m_open < 0) OpenMenu(m_hover, true);
        m_cuesShown = 1;
        Invalidate();
        return 1;
    }
    if (kind == kEventCloseMenuBarMenu) {
        const auto self = GetSelf();
        if (m_open >= 0 && m_popup) {
            uint32_t close = 1;
            if (!event.FindUnsignedParameter(kParamCloseMenuBarMenu, close) || close != 0) ClosePopupByBar();
        }
        LeaveMenuMode();
        Invalidate();
        return 1;
    }
    if (kind == kEventSetVisibleMenuAccessKey) {
        const auto* visible = event.GetParameters().FindAs<SSetVisibleMenuAccessKey>(kParamMenuBarEvent);
        if (visible && (visible->visible != 0) != (m_cuesShown != 0)) {
            m_cuesShown = visible->visible ? 1 : 0;
            Invalidate();
            return 1;
        }
    }
    return ZTView::HandleEvent(event);
}

// ---- Drawing ----

uint32_t ZTMenuBar::Draw(ZTEvent& event) {
    const ZTDrawEventParameter draw(event);
    const auto context = draw.GetGraphicContext();
    if (!context) return ZTView::Draw(event);
    const ZTChannel opaque(uint8_t(255));
    ZTRGBColor background = draw.GetColor(5), text = draw.GetColor(6);
    if (!IsEffectivelyEnabled()) {
        const ZTRGBColor base = background, ink = text;
        LightShade(background, base);
        MixColors96(text, ink, background);
    }
    ZTRGBColor highlight;
    MixColorsEqually(highlight, background, draw.GetColor(15));
    SRect b = GetBounds();
    context->DrawBevel(b.left, b.top, b.right, b.bottom, 1, 1, background, opaque);
    b.Deflate(1, 1);
    context->FillRect(b.left, b.top, b.right, b.bottom, background, opaque);
    const uint32_t cueFlags = m_cuesShown ? 8 : 16;
    const auto font = FindMenuFont();
    for (size_t i = 0; i < m_items.size(); ++i) {
        const SMenuBarItem& t = m_items[i];
        const SRect& r = t.titleRect;
        if (!t.item) continue;
        if (t.separator) {
            const int32_t x = r.left + (r.right - r.left - 2) / 2;
            context->DrawBevel(x, r.top, x + 2, r.bottom, 1, 0, background, opaque);
            continue;
        }
        if (!t.displayLabel) continue;
        if (int32_t(i) == m_hover || int32_t(i) == m_open)
            context->DrawButtonFace(r.left, r.top, r.right, r.bottom, 0, 0, 1, 1, m_menuMode ? highlight : background,
                                    opaque);
        if (font)
            context->DrawTextInRect(r.left, r.top, r.right, r.bottom, *t.displayLabel, *font, 10,
                                    t.accessKey ? cueFlags : 0, text, opaque);
    }
    return ZTView::Draw(event);
}

// ---- Accessors and senders ----

void SetMenuBarMenu(const std::shared_ptr<ZTView>& view, const std::shared_ptr<ZTMenu>& menu,
                    const std::shared_ptr<ZTCommandShortcut>& shortcuts) {
    if (!view) return;
    SetViewShortcuts(view, kPropertyMenuBarShortcuts, shortcuts);
    SetViewMenu(view, kPropertyMenuBarMenu, menu);
}

std::shared_ptr<ZTMenu> GetMenuBarMenu(const std::shared_ptr<ZTView>& view) {
    std::shared_ptr<ZTMenu> menu;
    GetViewMenu(view, kPropertyMenuBarMenu, menu);
    return menu;
}

std::shared_ptr<ZTCommandShortcut> GetMenuBarShortcuts(const std::shared_ptr<ZTView>& view) {
    std::shared_ptr<ZTCommandShortcut> shortcuts;
    GetViewShortcuts(view, kPropertyMenuBarShortcuts, shortcuts);
    return shortcuts;
}

uint32_t SendSetMenuBarMode(const std::shared_ptr<ZTView>& view, uint16_t accessKey) {
    if (!view) return 0;
    ZTEvent event(kEventSetMenuBarMode);
    event.GetParameters().SetValue(kParamMenuBarEvent, SSetMenuBarMode{accessKey});
    return view->DispatchEvent(event);
}

uint32_t SendSetVisibleMenuAccessKey(const std::shared_ptr<ZTView>& view, int32_t visible) {
    if (!view) return 0;
    ZTEvent event(kEventSetVisibleMenuAccessKey);
    event.GetParameters().SetValue(kParamMenuBarEvent, SSetVisibleMenuAccessKey{visible});
    return view->DispatchEvent(event);
}

uint32_t SendCloseMenuBarMenu(const std::shared_ptr<ZTView>& view, uint32_t close) {
    if (!view) return 0;
    ZTEvent event(kEventCloseMenuBarMenu);
    event.SetUnsignedParameter(kParamCloseMenuBarMenu, close);
    return view->DispatchEvent(event);
}

} // namespace Zantor
