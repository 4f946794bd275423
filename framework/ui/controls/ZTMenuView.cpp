#include "framework/ui/controls/ZTMenuView.h"

#include "framework/app/ZTCloseEventParameter.h"
#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTKeyNames.h"
#include "framework/app/ZTKeyboardEventParameter.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/app/ZTTimerEventParameter.h"
#include "framework/foundation/ZTException.h"
#include "framework/graphics/ZTCommandShortcut.h"
#include "framework/graphics/ZTMenu.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/graphics/context/ZTShadeColors.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/platform/LabelTextsWin.h"
#include "framework/ui/controls/ZTControlSupport.h"
#include "framework/ui/view/ZTVault.h"
#include "framework/ui/view/ZTViewProperties.h"
#include "framework/ui/window/ZTContextMenu.h"
#include "framework/ui/window/ZTWindow.h"

namespace Zantor {

ZTIdentifier kPropertyMenuViewMenu;
ZTIdentifier kPropertyMenuViewShortcuts;
ZTIdentifier kPropertyMenuViewOwnerKind;
ZTIdentifier kPropertyMenuViewCascadeDirection;
ZTIdentifier kPropertyMenuViewContentRect;
ZTIdentifier kPropertyMenuViewKeyHandler;
ZTIdentifier kPropertyMenuViewKeyboardMode;
ZTIdentifier kNotifyMenuCancel;
ZTIdentifier kNotifyMenuCuesShown;
ZTIdentifier kNotifyMenuKeyboardHover;
ZTIdentifier kEventMenuShowCues;
ZTIdentifier kTimerMenuSubmenuDelay;

namespace {

constexpr int64_t kSubmenuDelayMs = 290;

ZTTimeSecond Milliseconds(int64_t ms) {
    ZTTimeSecond t;
    t.SetMilliseconds(ms);
    return t;
}

ZTMenuView* AsMenuView(const std::shared_ptr<ZTView>& view) { return dynamic_cast<ZTMenuView*>(view.get()); }

} // namespace

uint32_t UpperAccessKey(uint32_t ch) { return (ch >= 'a' && ch <= 'z') ? ch - 'a' + 'A' : ch; }

std::shared_ptr<ZTFont> FindMenuFont() {
    try {
        return GetFont(FontIdMenu);
    } catch (const ZTException&) {
        return nullptr;
    }
}

void MakeShortcutText(ZTString& out, uint32_t keyCode, uint32_t modifiers) {
    GetKeyName(out, keyCode);
    if (modifiers & 1) out.Insert(0, ZTString("Alt+"));
    if (modifiers & 2) out.Insert(0, ZTString("Shift+"));
    if (modifiers & 4) out.Insert(0, ZTString("Ctrl+"));
}

bool AcceptsMenuMouseInput(ZTView& view, int32_t category, int32_t pointerKind, bool open) {
    if (pointerKind == 1 || (pointerKind == 4 && open)) return view.ZTView::AcceptsMouseInput(category, 1);
    return false;
}

// ---- Creation ----

ZTMenuView::ZTMenuView() {
    SetMouseAcceptance(3);
    SetFocusAcceptance(GetPlatformKind() == 2 ? 63 : 55);
}

ZTMenuView::~ZTMenuView() {
    m_submenuConnections.clear();
    m_submenuWindow.reset();
    m_items.clear();
}

std::shared_ptr<ZTMenuView> ZTMenuView::Create() {
    return std::static_pointer_cast<ZTMenuView>(ZTView::MakeShared(new ZTMenuView));
}

void ZTMenuView::GetClassName(ZTString& out) const { out = ZTString("ZTMenuView"); }

void ZTMenuView::OnCreated() { SetVisible(false); }

void ZTMenuView::SetPropertyValue(uint32_t id, std::any& value) {
    ZTView::SetPropertyValue(id, value);
    if (id == kPropertyMenuViewMenu) RebuildItems();
}

bool ZTMenuView::AcceptsMouseInput(int32_t category, int32_t pointerKind) {
    return AcceptsMenuMouseInput(*this, category, pointerKind, m_openSubmenu >= 0);
}

bool ZTMenuView::ClaimsAccessKey(ZTEvent& keyDownEvent) {
    if (keyDownEvent.GetKind() != KeyDownEvent) return false;
    const ZTKeyboardEventParameter key(keyDownEvent);
    if (key.GetModifiers() != 0) return false;
    const uint32_t ch = UpperAccessKey(MapKeyToCharacter(uint32_t(key.GetKeyCode())) & 0xFF);
    if (ch == 0) return false;
    for (const auto& r : m_items)
        if (r.item && !r.separator && r.accessKey == ch) return true;
    return false;
}

// ---- Items ----

bool ZTMenuView::HasSubmenu(int32_t index) const {
    return index >= 0 && index < int32_t(m_items.size()) && m_items[size_t(index)].item &&
           m_items[size_t(index)].item->GetSubmenu() != nullptr;
}

void ZTMenuView::RebuildItems() {
    const auto self = GetSelf();
    if (m_submenuWindow) CloseSubmenuWindow();
    m_openSubmenu = -1;
    Invalidate();
    m_selected = -1;
    m_lastX = m_lastY = -1;
    m_items.clear();
    SetMenuViewContentRect(self, SRect{0, 0, 1, 1});
    const auto menu = GetMenuViewMenu(self);
    if (!menu) return;
    const auto shortcuts = GetMenuViewShortcuts(self);
    const auto font = FindMenuFont();
    int32_t spaceWidth = 0, spaceHeight = 0;
    if (font) font->MeasureText(ZTString(" "), 0, spaceWidth, spaceHeight);
    m_lineHeight = ScaleByFactorRatio(spaceHeight) + 6;
    int32_t y = 3, widest = 0;
    m_items.assign(size_t(menu->GetCount()), SMenuViewItem{});
    for (int32_t i = 0; i < menu->GetCount(); ++i) {
        SMenuViewItem& r = m_items[size_t(i)];
        const auto item = menu->GetItem(i);
        if (!item) continue;
        r.item = item;
        r.itemRect.left = 3;
        r.itemRect.top = y;
        if (item->GetSeparator()) {
            r.separator = 1;
            r.itemRect.bottom = y + 8;
            y = r.itemRect.bottom;
            continue;
        }
        r.itemRect.bottom = y + m_lineHeight;
        uint16_t accessKey = uint16_t(Legacy::MnemonicKey(item->GetAccessKey()));
        ZTString label = item->GetCaption();
        bool ellipsis = item->GetNumber() != 0;
        ZTString shortcut;
        if (item->GetSubmenu()) {
            r.enabled = 1;
            r.checked = 0;
        } else {
            r.enabled = item->GetEnabled() ? 1 : 0;
            r.checked = item->GetChecked() ? 1 : 0;
            ZTCommandEventParameter answer;
            if (QueryMenuItemCommand(*this, *item, answer)) {
                if (answer.GetEnabledGiven()) r.enabled = answer.GetEnabled() ? 1 : 0;
                if (answer.GetCheckedGiven()) r.checked = answer.GetChecked() ? 1 : 0;
                if (answer.GetNumber16Given()) accessKey = uint16_t(Legacy::MnemonicKey(char16_t(answer.GetNumber16())));
                if (answer.GetNumberGiven()) ellipsis = answer.GetNumber() != 0;
                if (answer.GetTextGiven()) label = answer.GetText();
            }
            uint32_t key = 0, modifiers = 0;
            int32_t firstPressOnly = 0;
            if (GetPlatformKind() == 1 && shortcuts && shortcuts->FindKey(key, modifiers, firstPressOnly, item->GetCommand())) {
                MakeShortcutText(shortcut, key, modifiers);
                r.shortcutText = std::make_shared<ZTString>(shortcut);
            }
        }
        r.accessKey = accessKey;
        auto display = std::make_shared<ZTString>();
        Legacy::MakeMnemonicLabel(*display, label, ellipsis, accessKey);
        r.displayLabel = display;
        if (font) font->MeasureText(*display, accessKey ? 16 : 0, r.labelWidth, r.labelHeight);
        int32_t column = r.labelWidth;
        if (r.shortcutText && font) {
            ZTString both = label;
            both.Append(ZTString("______"));
            both.Append(shortcut);
            int32_t h = 0;
            font->MeasureText(both, 0, column, h);
        }
        widest = std::max(widest, column);
        y = r.itemRect.bottom;
    }
    y += 3;
    const int32_t C = ScaleX(28), A = ScaleX(28);
    const int32_t W = C + A + widest + 14;
    for (SMenuViewItem& r : m_items) {
        const int32_t L = r.itemRect.left, T = r.itemRect.top, B = r.itemRect.bottom, R = L + W;
        r.itemRect = SRect{L, T, R, B};
        r.checkRect = SRect{L, T, L + C, B};
        r.labelRect = SRect{L + C + 8, T, r.separator ? R : L + C + 8 + widest, B};
        r.arrowRect = SRect{R - 3 - A, T, R - 3, B};
    }
    SetMenuViewContentRect(self, SRect{0, 0, W + 6, y});
    if (GetMenuViewKeyboardMode(self) && !m_items.empty()) m_selected = NextSelectableIndex();
}

int32_t ZTMenuView::ItemAt(const SPoint& point) const {
    for (size_t i = 0; i < m_items.size(); ++i) {
        const SRect& r = m_items[i].itemRect;
        if (r.ContainsPoint(point)) return int32_t(i);
    }
    return -1;
}

int32_t ZTMenuView::NextSelectableIndex() const {
    return NextIndexWrapping(int32_t(m_items.size()), m_selected, [this](int32_t i) {
        return m_items[size_t(i)].item && !m_items[size_t(i)].separator;
    });
}

int32_t ZTMenuView::PreviousSelectableIndex() const {
    return PreviousIndexWrapping(int32_t(m_items.size()), m_selected, [this](int32_t i) {
        return m_items[size_t(i)].item && !m_items[size_t(i)].separator;
    });
}

int32_t ZTMenuView::FindAccessKeyItem(uint32_t ch, int32_t start) const {
    const uint32_t key = UpperAccessKey(ch);
    return FindIndexWrapping(int32_t(m_items.size()), start, [&](int32_t i) {
        const SMenuViewItem& r = m_items[size_t(i)];
        return r.item && !r.separator && r.enabled && r.accessKey == key;
    });
}

void ZTMenuView::CountAccessKeyItems(uint32_t ch, int32_t& total, int32_t& enabled) const {
    const uint32_t key = UpperAccessKey(ch);
    total = enabled = 0;
    for (const SMenuViewItem& r : m_items) {
        if (!r.item || r.separator || r.accessKey != key) continue;
        ++total;
        if (r.enabled) ++enabled;
    }
}

SRect ZTMenuView::GetHoverRect() const {
    if (m_selected < 0 || m_selected >= int32_t(m_items.size())) return SRect{0, 0, 0, 0};
    SRect r = m_items[size_t(m_selected)].itemRect;
    const SRect b = GetBounds();
    if (m_selected == 0) r.top = b.top;
    if (m_selected == int32_t(m_items.size()) - 1) r.bottom = b.bottom;
    return r;
}

void ZTMenuView::CancelHover() {
    if (m_selected >= 0) {
        m_selected = -1;
        KillTimer(kTimerMenuSubmenuDelay);
        Invalidate();
    }
    if (m_openSubmenu >= 0) CloseSubmenuWindow();
}

void ZTMenuView::CloseSubmenuWindow() {
    m_openSubmenu = -1;
    m_submenuConnections.clear();
    auto window = std::move(m_submenuWindow);
    m_submenuWindow.reset();
    if (!window) return;
    m_retiredWindow = window;
    window->Close();
}

// ---- Drawing ----

uint32_t ZTMenuView::Draw(ZTEvent& event) {
    const ZTDrawEventParameter draw(event);
    const auto context = draw.GetGraphicContext();
    if (!context) return ZTView::Draw(event);
    const ZTChannel opaque(uint8_t(255));
    ZTRGBColor background = draw.GetColor(5);
    const ZTRGBColor text = draw.GetColor(6);
    ZTRGBColor dimmed, highlight;
    MixColors96(dimmed, text, background);
    MixColorsEqually(highlight, background, draw.GetColor(15));
    if (!IsEffectivelyEnabled()) {
        const ZTRGBColor base = background;
        LightShade(background, base);
    }
    const SRect b = GetBounds();
    context->FillRect(b.left, b.top, b.right, b.bottom, background, opaque);
    const int32_t S = ScaleX(28);
    context->DrawBevel(b.left + S + 6, b.top + 2, b.left + S + 7, b.bottom - 2, 1, 0, background, opaque);
    const uint32_t cueFlags = (m_cuesShown || (draw.GetDrawFlags() & 8)) ? 8 : 16;
    const auto font = FindMenuFont();
    for (size_t i = 0; i < m_items.size(); ++i) {
        const SMenuViewItem& r = m_items[i];
        if (!r.item) continue;
        if (r.separator) {
            const int32_t m = r.labelRect.top + (r.labelRect.bottom - r.labelRect.top - 2) / 2;
            context->DrawBevel(r.labelRect.left, m, r.labelRect.right, m + 2, 1, 0, background, opaque);
            continue;
        }
        const bool lit = int32_t(i) == m_selected || (m_selected < 0 && int32_t(i) == m_openSubmenu);
        if (lit)
            context->DrawButtonFace(r.itemRect.left, r.itemRect.top, r.itemRect.right, r.itemRect.bottom, 0, 0, 1, 1,
                                    r.enabled ? highlight : background, ZTChannel(uint8_t(128)));
        const ZTRGBColor& color = r.enabled ? text : dimmed;
        const SRect& l = r.labelRect;
        if (font && r.displayLabel) {
            const int32_t y = l.top + (l.bottom - l.top - r.labelHeight) / 2;
            if (r.accessKey)
                context->DrawTextInRect(l.left, y, l.left + r.labelWidth, y + r.labelHeight, *r.displayLabel, *font, 5,
                                        cueFlags, color, opaque);
            else
                context->DrawText(l.left, y, *r.displayLabel, *font, color, opaque);
        }
        if (r.checked) {
            const int32_t w = r.checkRect.right - r.checkRect.left, h = r.checkRect.bottom - r.checkRect.top;
            const int32_t left = r.checkRect.left + (w - w / 2) / 2, top = r.checkRect.top + (h - h / 2) / 2;
            context->DrawCheckMark(left, top, left + w / 2, top + h / 2, color, opaque);
        }
        if (font && r.shortcutText) {
            int32_t tw = 0, th = 0;
            font->MeasureText(*r.shortcutText, 0, tw, th);
            context->DrawText(l.right - tw, l.top + (l.bottom - l.top - th) / 2, *r.shortcutText, *font, color, opaque);
        }
        if (r.item->GetSubmenu()) {
            const int32_t h = r.arrowRect.bottom - r.arrowRect.top, k = h / 2;
            const int32_t t = r.arrowRect.top + (h - k) / 2;
            context->FillTriangleRight(r.arrowRect.right - k, t, r.arrowRect.right, t + k, color, opaque);
        }
    }
    return ZTView::Draw(event);
}

// ---- Pointer ----

void ZTMenuView::SetHoverIndex(int32_t index, bool byPointer) {
    if (index == m_selected) return;
    m_selected = index;
    KillTimer(kTimerMenuSubmenuDelay);
    if (byPointer && index >= 0) {
        const bool submenu = HasSubmenu(index);
        if ((submenu && index != m_openSubmenu) || (!submenu && m_openSubmenu >= 0))
            SetTimer(kTimerMenuSubmenuDelay, Milliseconds(kSubmenuDelayMs));
    }
    Invalidate();
}

uint32_t ZTMenuView::HandleMouseMove(ZTEvent& event) {
    const auto self = GetSelf();
    const uint32_t kind = event.GetKind();
    const ZTMouseEventParameter mouse(event);
    const SPoint p = mouse.GetPoint();
    if (GetMenuViewKeyboardMode(self)) {
        if (kind == MouseExitedEvent) return 1;
        const SRect b = GetBounds();
        const bool storedInside = !(m_lastX == -1 && m_lastY == -1) && m_lastX >= b.left && m_lastX < b.right &&
                                  m_lastY >= b.top && m_lastY < b.bottom;
        if (!storedInside) {
            m_lastX = p.x;
            m_lastY = p.y;
            return 1;
        }
        if (p.x == m_lastX && p.y == m_lastY) return 1;
        SetMenuViewKeyboardMode(self, 0);
    }
    int32_t index = -1;
    if (kind == MouseExitedEvent) {
        m_lastX = m_lastY = -1;
    } else {
        m_lastX = p.x;
        m_lastY = p.y;
        index = ItemAt(p);
    }
    SetHoverIndex(index, true);
    return 1;
}

uint32_t ZTMenuView::HandleLeftButton(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    if (kind != LeftButtonDownEvent && kind != LeftButtonUpEvent) return 1;
    return HandleButton(kind == LeftButtonDownEvent, ZTMouseEventParameter(event).GetPoint());
}

uint32_t ZTMenuView::HandleRightButton(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    if (kind != RightButtonDownEvent && kind != RightButtonUpEvent) return 1;
    return HandleButton(kind == RightButtonDownEvent, ZTMouseEventParameter(event).GetPoint());
}

uint32_t ZTMenuView::HandleButton(bool press, const SPoint& point) {
    const auto self = GetSelf();
    const int32_t index = ItemAt(point);
    if (press) {
        if (HasSubmenu(index)) {
            KillTimer(kTimerMenuSubmenuDelay);
            OpenSubmenu(index, false);
        }
        return 1;
    }
    if (index < 0) {
        if (GetPlatformKind() == 2) Notify(kNotifyMenuCancel);
        return 1;
    }
    const SMenuViewItem& r = m_items[size_t(index)];
    if (r.item && r.enabled && !r.separator) SendItemCommand(index);
    return 1;
}

void ZTMenuView::SendItemCommand(int32_t index) {
    const auto item = m_items[size_t(index)].item;
    if (item) SendCommand(item->GetCommand(), uint32_t(item->GetArgument()));
}

uint32_t ZTMenuView::HandleTimer(ZTEvent& event) {
    const auto self = GetSelf();
    const ZTTimerEventParameter timer(event);
    if (timer.GetTarget() != uintptr_t(uint32_t(kTimerMenuSubmenuDelay))) return 1;
    if (timer.GetCurrentTime().GetMilliseconds() - timer.GetStartTime().GetMilliseconds() <
        timer.GetInterval().GetMilliseconds())
        return 1;
    KillTimer(kTimerMenuSubmenuDelay);
    OpenSubmenu(m_selected, false);
    return 1;
}

// ---- Sub-menus ----

void ZTMenuView::OpenSubmenu(int32_t index, bool byKey) {
    if (index < 0 || index == m_openSubmenu || index >= int32_t(m_items.size())) return;
    if (!HasSubmenu(index)) {
        if (m_submenuWindow) CloseSubmenuWindow();
        m_openSubmenu = -1;
        return;
    }
    const auto self = GetSelf();
    SRect anchor;
    ConvertRectToScreen(anchor, m_items[size_t(index)].itemRect);
    const auto submenu = m_items[size_t(index)].item->GetSubmenu();
    const auto shortcuts = GetMenuViewShortcuts(self);
    const bool right = GetMenuViewCascadeDirection(self) != 0;
    if (!m_submenuWindow) {
        m_submenuWindow = CreateMenuWindow(GetMenuViewOwnerKind(self));
        const auto view = GetMenuWindowView(m_submenuWindow);
        const std::weak_ptr<ZTView> weak = self;
        m_submenuConnections.clear();
        if (view) {
            m_submenuConnections.emplace_back(view->GetEventSender().Connect([weak](ZTEvent& e) -> uint32_t {
                const auto owner = weak.lock();
                return owner ? static_cast<ZTMenuView&>(*owner).OnSubmenuEvent(e) : 0;
            }));
            m_submenuConnections.emplace_back(ConnectMenuKeyHandler(view, [weak](ZTEvent& e) -> uint32_t {
                const auto owner = weak.lock();
                return owner ? static_cast<ZTMenuView&>(*owner).OnSubmenuKey(e) : 0;
            }));
        }
        PlaceMenuWindow(m_submenuWindow, submenu, shortcuts, anchor, byKey ? 1 : 0, false, right);
        if (m_cuesShown) ShowPopupCues(m_submenuWindow);
        m_submenuWindow->NotifyOwnerView(self);
        m_submenuWindow->Show(true);
    } else {
        PlaceMenuWindow(m_submenuWindow, submenu, shortcuts, anchor, byKey ? 1 : 0, false, right);
        if (m_cuesShown) ShowPopupCues(m_submenuWindow);
    }
    m_openSubmenu = index;
    Invalidate();
}

uint32_t ZTMenuView::OnSubmenuEvent(ZTEvent& event) {
    const auto self = GetSelf();
    const uint32_t kind = event.GetKind();
    if (kind == ClosedEvent) {
        // The popup went away from outside: it is not reused.
        m_openSubmenu = -1;
        m_submenuConnections.clear();
        if (m_submenuWindow) m_retiredWindow = std::move(m_submenuWindow);
        m_submenuWindow.reset();
        Invalidate();
        return 1;
    }
    if (IsCommandEventKind(kind)) return DispatchEvent(event);
    if (kind == ControlNotificationEvent) {
        const uint32_t sender = uint32_t(GetSenderId(event));
        if (sender == kNotifyMenuCuesShown) {
            if (!m_cuesShown) {
                m_cuesShown = 1;
                Invalidate();
                Notify(kNotifyMenuCuesShown);
            }
            return 1;
        }
        if (sender == kNotifyMenuCancel) {
            CloseSubmenuWindow();
            Notify(kNotifyMenuCancel);
            return 1;
        }
    }
    return 0;
}

uint32_t ZTMenuView::OnSubmenuKey(ZTEvent& event) {
    const auto self = GetSelf();
    if (event.GetKind() == KeyDownEvent) {
        const uint32_t code = uint32_t(ZTKeyboardEventParameter(event).GetKeyCode());
        if (GetPlatformKind() == 2 && code == kKeyEscape) {
            CloseSubmenuWindow();
            Notify(kNotifyMenuCancel);
            return 1;
        }
        if (GetPlatformKind() == 1 && (code == kKeyLeft || code == kKeyEscape) && m_openSubmenu >= 0) {
            CloseSubmenuWindow();
            Invalidate();
            return 1;
        }
    }
    return InvokeMenuKeyHandler(self, event);
}

// ---- Keys and events ----

void ZTMenuView::SelectByKey(int32_t index) {
    SetMenuViewKeyboardMode(GetSelf(), 1);
    if (index != m_selected) {
        m_selected = index;
        KillTimer(kTimerMenuSubmenuDelay);
        Invalidate();
    }
    Notify(kNotifyMenuKeyboardHover);
}

uint32_t ZTMenuView::HandleKeyInput(ZTEvent& event) {
    const auto self = GetSelf();
    if (event.GetKind() != KeyDownEvent) return InvokeMenuKeyHandler(self, event);
    const ZTKeyboardEventParameter key(event);
    const uint32_t code = uint32_t(key.GetKeyCode());
    const int32_t n = int32_t(m_items.size());
    const bool valid = m_selected >= 0 && m_selected < n;
    if (IsEnterKey(code) || (GetPlatformKind() == 2 && code == kKeySpace)) {
        const SMenuViewItem* r = valid ? &m_items[size_t(m_selected)] : nullptr;
        if (r && r->item && r->enabled && !r->separator) {
            if (r->item->GetSubmenu()) {
                SetMenuViewKeyboardMode(self, 1);
                KillTimer(kTimerMenuSubmenuDelay);
                OpenSubmenu(m_selected, true);
            } else {
                SendItemCommand(m_selected);
            }
        } else {
            Notify(kNotifyMenuCancel);
        }
        return 1;
    }
    if (code == kKeyRight && HasSubmenu(m_selected)) {
        SetMenuViewKeyboardMode(self, 1);
        KillTimer(kTimerMenuSubmenuDelay);
        OpenSubmenu(m_selected, true);
        return 1;
    }
    if ((code == kKeyUp || code == kKeyDown) && n > 0) {
        SelectByKey(code == kKeyUp ? PreviousSelectableIndex() : NextSelectableIndex());
        return 1;
    }
    if (key.GetRepeat() == 1) {
        const uint32_t ch = MapKeyToCharacter(code) & 0xFF;
        int32_t total = 0, enabled = 0;
        if (ch) CountAccessKeyItems(ch, total, enabled);
        if (enabled == 1) {
            const int32_t index = FindAccessKeyItem(ch, 0);
            if (HasSubmenu(index)) {
                SetMenuViewKeyboardMode(self, 1);
                KillTimer(kTimerMenuSubmenuDelay);
                if (index != m_selected) {
                    m_selected = index;
                    Invalidate();
                }
                OpenSubmenu(index, true);
            } else {
                SendItemCommand(index);
            }
            return 1;
        }
        if (enabled == 0 && total == 1) {
            Notify(kNotifyMenuCancel);
            return 1;
        }
        if (total >= 2) {
            int32_t c = FindAccessKeyItem(ch, m_selected);
            if (c == m_selected) c = FindAccessKeyItem(ch, NextSelectableIndex());
            if (c >= 0) SelectByKey(c);
            return 1;
        }
    }
    return InvokeMenuKeyHandler(self, event);
}

void ZTMenuView::ShowCues() {
    if (m_cuesShown) return;
    m_cuesShown = 1;
    Invalidate();
    if (m_submenuWindow) ShowPopupCues(m_submenuWindow);
    Notify(kNotifyMenuCuesShown);
}

uint32_t ZTMenuView::HandleEvent(ZTEvent& event) {
    if (event.GetKind() == kEventMenuShowCues) {
        const auto self = GetSelf();
        ShowCues();
        return 1;
    }
    return ZTView::HandleEvent(event);
}

// ---- Accessors ----

void SetUpMenuView(const std::shared_ptr<ZTView>& view, const std::shared_ptr<ZTMenu>& menu,
                   const std::shared_ptr<ZTCommandShortcut>& shortcuts, uint32_t keyboardMode) {
    if (!view) return;
    SetMenuViewKeyboardMode(view, keyboardMode);
    SetViewShortcuts(view, kPropertyMenuViewShortcuts, shortcuts);
    SetViewMenu(view, kPropertyMenuViewMenu, menu);
}

std::shared_ptr<ZTMenu> GetMenuViewMenu(const std::shared_ptr<ZTView>& view) {
    std::shared_ptr<ZTMenu> menu;
    GetViewMenu(view, kPropertyMenuViewMenu, menu);
    return menu;
}

std::shared_ptr<ZTCommandShortcut> GetMenuViewShortcuts(const std::shared_ptr<ZTView>& view) {
    std::shared_ptr<ZTCommandShortcut> shortcuts;
    GetViewShortcuts(view, kPropertyMenuViewShortcuts, shortcuts);
    return shortcuts;
}

uint32_t GetMenuViewKeyboardMode(const std::shared_ptr<ZTView>& view) { return GetViewFlag(view, kPropertyMenuViewKeyboardMode); }
void SetMenuViewKeyboardMode(const std::shared_ptr<ZTView>& view, uint32_t mode) {
    SetViewFlag(view, kPropertyMenuViewKeyboardMode, mode, false);
}
uint32_t GetMenuViewOwnerKind(const std::shared_ptr<ZTView>& view) { return GetViewFlag(view, kPropertyMenuViewOwnerKind); }
void SetMenuViewOwnerKind(const std::shared_ptr<ZTView>& view, uint32_t kind) {
    SetViewFlag(view, kPropertyMenuViewOwnerKind, kind, false);
}

uint32_t GetMenuViewCascadeDirection(const std::shared_ptr<ZTView>& view) {
    uint32_t direction = 1;
    if (!GetViewUInt(view, kPropertyMenuViewCascadeDirection, direction)) return 1;
    return direction;
}

void SetMenuViewCascadeDirection(const std::shared_ptr<ZTView>& view, uint32_t direction) {
    // An absent value reads as 1, so storing 1 over nothing is no change.
    uint32_t stored = 0;
    if (!GetViewUInt(view, kPropertyMenuViewCascadeDirection, stored) && direction != 0) return;
    SetViewFlag(view, kPropertyMenuViewCascadeDirection, direction, false);
}

SRect GetMenuViewContentRect(const std::shared_ptr<ZTView>& view) {
    SRect rect{0, 0, 0, 0};
    GetViewRectOrZero(view, kPropertyMenuViewContentRect, rect);
    return rect;
}

void SetMenuViewContentRect(const std::shared_ptr<ZTView>& view, const SRect& rect) {
    SetViewRect(view, kPropertyMenuViewContentRect, rect);
}

void SetMenuViewKeyHandler(const std::shared_ptr<ZTView>& view, const std::shared_ptr<ZTMenuKeySignal>& signal) {
    if (view) view->GetVault().SetTyped(kPropertyMenuViewKeyHandler, signal);
}

std::shared_ptr<ZTMenuKeySignal> GetMenuViewKeyHandler(const std::shared_ptr<ZTView>& view) {
    std::shared_ptr<ZTMenuKeySignal> signal;
    if (view) view->GetVault().GetTyped(kPropertyMenuViewKeyHandler, signal);
    return signal;
}

boost::signals2::connection ConnectMenuKeyHandler(const std::shared_ptr<ZTView>& view, ZTMenuKeyHandler handler) {
    if (!view) return {};
    auto signal = std::make_shared<ZTMenuKeySignal>();
    auto connection = signal->connect(std::move(handler));
    SetMenuViewKeyHandler(view, signal);
    return connection;
}

uint32_t InvokeMenuKeyHandler(const std::shared_ptr<ZTView>& view, ZTEvent& event) {
    const auto signal = GetMenuViewKeyHandler(view);
    if (!signal || signal->empty()) return 0;
    const auto result = (*signal)(event);
    return result ? *result : 0;
}

uint32_t SendMenuShowCues(const std::shared_ptr<ZTView>& view) {
    if (!view) return 0;
    ZTEvent event(kEventMenuShowCues);
    return view->DispatchEvent(event);
}

void CancelMenuViewHover(const std::shared_ptr<ZTView>& view) {
    if (auto* menu = AsMenuView(view)) menu->CancelHover();
}

int32_t GetMenuViewLineHeight(const std::shared_ptr<ZTView>& view) {
    const auto* menu = AsMenuView(view);
    return menu ? menu->GetLineHeight() : 1;
}

SRect GetMenuViewHoverRect(const std::shared_ptr<ZTView>& view) {
    const auto* menu = AsMenuView(view);
    return menu ? menu->GetHoverRect() : SRect{0, 0, 0, 0};
}

} // namespace Zantor
