#pragma once
// Popup menu windows: a borderless popup whose content is a menu spin holding a menu view, placed beside
// an anchor and kept within the monitor's work area; the refresh of item states via command queries; and the
// context menu, which runs such a popup modally and answers the chosen command.
#include <cstdint>
#include <memory>

#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTCommandShortcut;
class ZTMenu;
class ZTView;
class ZTWindow;
struct SMonitorInfo;

// Builds the popup; the dispatch value is its command dispatcher's pass value and its menu view's owner
// kind (1 for menus of a menu bar).
std::shared_ptr<ZTWindow> CreateMenuWindow(uint32_t dispatchValue);
// The view with identifier 1 of the popup's content; empty if the window is empty or has none.
std::shared_ptr<ZTView> GetMenuWindowView(const std::shared_ptr<ZTWindow>& window);
// Fills the menu view of the popup and sets the window frame beside the anchor (screen coordinates).
void PlaceMenuWindow(const std::shared_ptr<ZTWindow>& window, const std::shared_ptr<ZTMenu>& menu,
                     const std::shared_ptr<ZTCommandShortcut>& shortcuts, const SRect& anchor, uint32_t keyboardMode,
                     bool dropDown, bool openRight);
// The frame placement alone: the window frame cut to the height of the work area nearest the anchor and
// moved beside the anchor inside it. Answers which side was used (1 right, 0 left); a drop-down answers
// openRight unchanged.
int32_t PlaceMenuFrame(SRect& frame, const SRect& anchor, bool dropDown, bool openRight);
// Switches the popup's keyboard cues on, in the window and in its menu view.
void ShowPopupCues(const std::shared_ptr<ZTWindow>& window);
// Marks the popup's menu as open.
void OpenMenuWindow(const std::shared_ptr<ZTWindow>& window);
// Item states (submenus included) from command queries to the target; an unanswered item is disabled
// and unchecked.
void UpdateMenuFromCommands(const std::shared_ptr<ZTMenu>& menu, const std::shared_ptr<ZTView>& target);

// Runs the menu at a screen point; 1 if an item got chosen (its command written), else 0 (0 written).
int32_t ShowContextMenu(uint32_t& chosen, const std::shared_ptr<ZTMenu>& menu, const std::shared_ptr<ZTView>& owner,
                        const SPoint& point);

// One modal run of a popup menu, on the caller's stack.
class ZTContextMenu {
public:
    ZTContextMenu() = default;
    ZTContextMenu(const ZTContextMenu&) = delete;
    ZTContextMenu& operator=(const ZTContextMenu&) = delete;

    // With the command chain, item states are taken from the global chain and the choice is executed through
    // it; without, states come from the items and the choice is only answered.
    int32_t Run(uint32_t& chosen, int32_t& chosenValue, const std::shared_ptr<ZTMenu>& menu, const SRect& anchor,
                bool throughCommandChain, const std::shared_ptr<ZTView>& owner, bool dropDown);

private:
    uint32_t HandleCommand(class ZTEvent& event);
    uint32_t HandleKey(class ZTEvent& event);
    void CloseWindow();

    std::shared_ptr<ZTWindow> m_window;
    std::shared_ptr<ZTMenu> m_menu;
    int32_t m_throughCommandChain = 0;
    uint32_t m_chosenCommand = 0;
    int32_t m_chosenValue = 0;
};

} // namespace Zantor
