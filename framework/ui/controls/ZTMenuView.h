#pragma once
// One popup menu's drawing surface: a menu's items as a vertical list (check column, label, shortcut
// text, sub-menu arrow), a selection the pointer or keys move, sub-menus opening in more popups, and the choice
// sent as a command from the view itself. The popup host builds it; openers listen to it and close the
// popup, since the view never closes its own window.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTString.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

class ZTCommandShortcut;
class ZTFont;
class ZTMenu;
class ZTMenuItem;
class ZTWindow;

extern ZTIdentifier kPropertyMenuViewMenu;
extern ZTIdentifier kPropertyMenuViewShortcuts;
extern ZTIdentifier kPropertyMenuViewOwnerKind;
extern ZTIdentifier kPropertyMenuViewCascadeDirection;
extern ZTIdentifier kPropertyMenuViewContentRect;
extern ZTIdentifier kPropertyMenuViewKeyHandler;
extern ZTIdentifier kPropertyMenuViewKeyboardMode;
extern ZTIdentifier kNotifyMenuCancel;
extern ZTIdentifier kNotifyMenuCuesShown;
extern ZTIdentifier kNotifyMenuKeyboardHover;
extern ZTIdentifier kEventMenuShowCues;
extern ZTIdentifier kTimerMenuSubmenuDelay;

// The menus' key handlers: the last connected handler's answer is the signal's answer.
using ZTMenuKeySignal = boost::signals2::signal<uint32_t(ZTEvent&)>;
using ZTMenuKeyHandler = std::function<uint32_t(ZTEvent&)>;

struct SMenuViewItem {
    std::shared_ptr<ZTMenuItem> item;
    int32_t separator = 0;
    SRect itemRect{0, 0, 0, 0};
    SRect checkRect{0, 0, 0, 0};
    SRect labelRect{0, 0, 0, 0};
    SRect arrowRect{0, 0, 0, 0};
    std::shared_ptr<ZTString> displayLabel;
    int32_t labelWidth = 0;
    int32_t labelHeight = 0;
    uint16_t accessKey = 0;
    std::shared_ptr<ZTString> shortcutText;
    int32_t enabled = 0;
    int32_t checked = 0;
};

class ZTMenuView : public ZTView {
public:
    ZTMenuView();
    ~ZTMenuView() override;

    static std::shared_ptr<ZTMenuView> Create();
    using ZTView::GetClassName;
    void GetClassName(ZTString& out) const override;

    bool ClaimsAccessKey(ZTEvent& keyDownEvent) override;
    void OnCreated() override;
    uint32_t HandleEvent(ZTEvent& event) override;
    uint32_t Draw(ZTEvent& event) override;
    uint32_t HandleMouseMove(ZTEvent& event) override;
    uint32_t HandleLeftButton(ZTEvent& event) override;
    uint32_t HandleRightButton(ZTEvent& event) override;
    uint32_t HandleKeyInput(ZTEvent& event) override;
    uint32_t HandleTimer(ZTEvent& event) override;
    bool AcceptsMouseInput(int32_t category, int32_t pointerKind) override;
    void SetPropertyValue(uint32_t id, std::any& value) override;

    const std::vector<SMenuViewItem>& GetItems() const noexcept { return m_items; }
    int32_t GetSelectedIndex() const noexcept { return m_selected; }
    int32_t GetOpenSubmenuIndex() const noexcept { return m_openSubmenu; }
    const std::shared_ptr<ZTWindow>& GetSubmenuWindow() const noexcept { return m_submenuWindow; }
    int32_t GetLineHeight() const noexcept { return m_lineHeight; }
    bool AreCuesShown() const noexcept { return m_cuesShown != 0; }

    int32_t ItemAt(const SPoint& point) const;
    int32_t NextSelectableIndex() const;
    int32_t PreviousSelectableIndex() const;
    int32_t FindAccessKeyItem(uint32_t ch, int32_t start) const;
    // Counts the matching non-separator items, and the enabled ones among them.
    void CountAccessKeyItems(uint32_t ch, int32_t& total, int32_t& enabled) const;
    SRect GetHoverRect() const;
    void CancelHover();
    void RebuildItems();
    void SetHoverIndex(int32_t index, bool byPointer);
    void OpenSubmenu(int32_t index, bool byKey);

private:
    uint32_t HandleButton(bool press, const SPoint& point);
    uint32_t OnSubmenuEvent(ZTEvent& event);
    uint32_t OnSubmenuKey(ZTEvent& event);
    void ShowCues();
    void SendItemCommand(int32_t index);
    // Selects by keyboard: keyboard mode on, timer stopped, redraw on a change, hover notice.
    void SelectByKey(int32_t index);
    void CloseSubmenuWindow();
    bool HasSubmenu(int32_t index) const;

    std::vector<SMenuViewItem> m_items;
    int32_t m_selected = -1;
    int32_t m_openSubmenu = -1;
    std::shared_ptr<ZTWindow> m_submenuWindow;
    // A closed sub-menu window is kept until the next one closes, so that its views outlive the dispatch
    // that closed them.
    std::shared_ptr<ZTWindow> m_retiredWindow;
    int32_t m_lastX = -1;
    int32_t m_lastY = -1;
    int32_t m_cuesShown = 0;
    int32_t m_lineHeight = 1;
    std::vector<boost::signals2::scoped_connection> m_submenuConnections;
};

// The walks the menus share over a list of count entries. The first match at or after start (negative
// is taken as 0), after that from 0 to start - 1; -1 when none.
template <class Match>
int32_t FindIndexWrapping(int32_t count, int32_t start, Match match) {
    if (start < 0) start = 0;
    for (int32_t i = start; i < count; ++i)
        if (match(i)) return i;
    for (int32_t i = 0; i < start && i < count; ++i)
        if (match(i)) return i;
    return -1;
}
// The next usable entry after from, wrapping (from outside the list: the first usable one); -1 when none.
template <class Usable>
int32_t NextIndexWrapping(int32_t count, int32_t from, Usable usable) {
    if (from < 0 || from >= count) return FindIndexWrapping(count, 0, usable);
    return FindIndexWrapping(count, from + 1 < count ? from + 1 : 0, usable);
}
// The mirror image: the previous usable entry before from, wrapping (from outside: the last one).
template <class Usable>
int32_t PreviousIndexWrapping(int32_t count, int32_t from, Usable usable) {
    auto mirrored = [&](int32_t i) { return usable(count - 1 - i); };
    const int32_t start = (from < 0 || from >= count) ? 0 : count - from;
    const int32_t found = FindIndexWrapping(count, start < count ? start : 0, mirrored);
    return found < 0 ? -1 : count - 1 - found;
}

// An access-key character as the menus compare it (ASCII letters upper-cased).
uint32_t UpperAccessKey(uint32_t ch);
// The menu font (the system's menu font), empty when there is none.
std::shared_ptr<ZTFont> FindMenuFont();
// The key combination text of a shortcut: Ctrl+, Shift+, Alt+ in front of the key name.
void MakeShortcutText(ZTString& out, uint32_t keyCode, uint32_t modifiers);
// Whether the view (or the phase-1 answer while something is open) takes that mouse input; the body menus
// share: while open, phase 4 gets the same answer as phase 1; other phases never.
bool AcceptsMenuMouseInput(ZTView& view, int32_t category, int32_t pointerKind, bool open);

// Accessors; each does nothing (or answers the default) for an empty view.
void SetUpMenuView(const std::shared_ptr<ZTView>& view, const std::shared_ptr<ZTMenu>& menu,
                   const std::shared_ptr<ZTCommandShortcut>& shortcuts, uint32_t keyboardMode);
std::shared_ptr<ZTMenu> GetMenuViewMenu(const std::shared_ptr<ZTView>& view);
std::shared_ptr<ZTCommandShortcut> GetMenuViewShortcuts(const std::shared_ptr<ZTView>& view);
uint32_t GetMenuViewKeyboardMode(const std::shared_ptr<ZTView>& view);
void SetMenuViewKeyboardMode(const std::shared_ptr<ZTView>& view, uint32_t mode);
uint32_t GetMenuViewOwnerKind(const std::shared_ptr<ZTView>& view);
void SetMenuViewOwnerKind(const std::shared_ptr<ZTView>& view, uint32_t kind);
uint32_t GetMenuViewCascadeDirection(const std::shared_ptr<ZTView>& view);
void SetMenuViewCascadeDirection(const std::shared_ptr<ZTView>& view, uint32_t direction);
SRect GetMenuViewContentRect(const std::shared_ptr<ZTView>& view);
void SetMenuViewContentRect(const std::shared_ptr<ZTView>& view, const SRect& rect);
void SetMenuViewKeyHandler(const std::shared_ptr<ZTView>& view, const std::shared_ptr<ZTMenuKeySignal>& signal);
std::shared_ptr<ZTMenuKeySignal> GetMenuViewKeyHandler(const std::shared_ptr<ZTView>& view);
boost::signals2::connection ConnectMenuKeyHandler(const std::shared_ptr<ZTView>& view, ZTMenuKeyHandler handler);
uint32_t InvokeMenuKeyHandler(const std::shared_ptr<ZTView>& view, ZTEvent& event);
uint32_t SendMenuShowCues(const std::shared_ptr<ZTView>& view);
// The spin's hooks; nothing (line height 1, empty rectangle) for a view that is no menu view.
void CancelMenuViewHover(const std::shared_ptr<ZTView>& view);
int32_t GetMenuViewLineHeight(const std::shared_ptr<ZTView>& view);
SRect GetMenuViewHoverRect(const std::shared_ptr<ZTView>& view);

} // namespace Zantor
