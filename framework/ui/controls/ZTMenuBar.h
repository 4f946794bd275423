#pragma once
// The strip of top-level menu titles along a window's upper edge. A title opens its sub-menu as a popup
// menu window beneath it; with one open, moving the pointer over a different title, or Left, Right and Tab,
// changes menus. A menu mode exists on the bar: a click enters it, or the keyboard does once the window says so;
// it ends when a command gets picked, the menu is dismissed, Esc or Alt goes down, or the window requests it.
// The window drives it through three events: the menu-mode request with an access key (handled means
// taken), the visible access keys, and the close-menu request with a value.
#include <cstdint>
#include <memory>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/SRect.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

class ZTCommandShortcut;
class ZTKeyboardEventParameter;
class ZTMenu;
class ZTMenuItem;
class ZTWindow;

extern ZTIdentifier kPropertyMenuBarMenu;
extern ZTIdentifier kPropertyMenuBarShortcuts;
extern ZTIdentifier kEventSetMenuBarMode;
extern ZTIdentifier kEventSetVisibleMenuAccessKey;
extern ZTIdentifier kEventCloseMenuBarMenu;
extern ZTIdentifier kParamMenuBarEvent;
extern ZTIdentifier kParamCloseMenuBarMenu;
extern ZTIdentifier kNotifyMenuBarModeEntered;
extern ZTIdentifier kNotifyMenuBarModeLeft;

struct SSetMenuBarMode {
    uint16_t accessKey = 0;
};

struct SSetVisibleMenuAccessKey {
    int32_t visible = 0;
};

struct SMenuBarItem {
    std::shared_ptr<ZTMenuItem> item;
    int32_t separator = 0;
    std::shared_ptr<ZTString> displayLabel;
    int32_t labelWidth = 0;
    int32_t labelHeight = 0;
    uint16_t accessKey = 0;
    SRect titleRect{0, 0, 0, 0};
};

class ZTMenuBar : public ZTView {
public:
    ZTMenuBar();
    ~ZTMenuBar() override;
    static std::shared_ptr<ZTMenuBar> Create();
    using ZTView::GetClassName;
    void GetClassName(ZTString& out) const override;

    void LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) override;
    uint32_t HandleEvent(ZTEvent& event) override;
    uint32_t Draw(ZTEvent& event) override;
    uint32_t HandleMouseMove(ZTEvent& event) override;
    uint32_t HandleLeftButton(ZTEvent& event) override;
    uint32_t HandleKeyInput(ZTEvent& event) override;
    bool AcceptsMouseInput(int32_t category, int32_t pointerKind) override;
    void SetPropertyValue(uint32_t id, std::any& value) override;

    const std::vector<SMenuBarItem>& GetItems() const noexcept { return m_items; }
    int32_t GetHoverIndex() const noexcept { return m_hover; }
    int32_t GetOpenIndex() const noexcept { return m_open; }
    const std::shared_ptr<ZTWindow>& GetPopupWindow() const noexcept { return m_popup; }
    bool IsInMenuMode() const noexcept { return m_menuMode != 0; }
    bool AreCuesShown() const noexcept { return m_cuesShown != 0; }

    void RebuildItems();
    int32_t ItemAt(const SPoint& point) const;
    int32_t NextIndex() const;
    int32_t PreviousIndex() const;
    int32_t FindAccessKeyItem(uint32_t ch, int32_t start) const;
    int32_t CountAccessKeyItems(uint32_t ch) const;
    void SetHoverIndex(int32_t index, bool byKey);
    int32_t OpenMenu(int32_t index, bool byKey);
    void EnterMenuMode();
    void LeaveMenuMode();
    uint32_t OnPopupEvent(ZTEvent& event);
    uint32_t OnPopupKey(ZTEvent& event);

private:
    // Closes the held popup with closing-by-key set, so that its going does not end menu mode.
    void ClosePopupByBar();
    // Tab (Shift: back), Right and Left move the highlight to the neighbouring title.
    bool SwitchByKey(const ZTKeyboardEventParameter& key);
    // A popup's command is re-sent from the bar as a new event, letting it climb to the window.
    uint32_t ForwardCommand(ZTEvent& event);

    std::vector<SMenuBarItem> m_items;
    int32_t m_hover = -1;
    int32_t m_open = -1;
    std::shared_ptr<ZTWindow> m_popup;
    // A closed popup is kept until the next one closes, so that its views outlive the dispatch that
    // closed them.
    std::shared_ptr<ZTWindow> m_retired;
    int32_t m_lastX = -1;
    int32_t m_lastY = -1;
    int32_t m_menuMode = 0;
    int32_t m_closingByKey = 0;
    int32_t m_cuesShown = 0;
    std::vector<boost::signals2::scoped_connection> m_popupConnections;
};

// The shortcut table is stored before the menu.
void SetMenuBarMenu(const std::shared_ptr<ZTView>& view, const std::shared_ptr<ZTMenu>& menu,
                    const std::shared_ptr<ZTCommandShortcut>& shortcuts);
std::shared_ptr<ZTMenu> GetMenuBarMenu(const std::shared_ptr<ZTView>& view);
std::shared_ptr<ZTCommandShortcut> GetMenuBarShortcuts(const std::shared_ptr<ZTView>& view);
// An empty view is left alone; each answers the dispatch result.
uint32_t SendSetMenuBarMode(const std::shared_ptr<ZTView>& view, uint16_t accessKey);
uint32_t SendSetVisibleMenuAccessKey(const std::shared_ptr<ZTView>& view, int32_t visible);
uint32_t SendCloseMenuBarMenu(const std::shared_ptr<ZTView>& view, uint32_t close);

} // namespace Zantor
