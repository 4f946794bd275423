#pragma once
// The application's menus kept in the platform record: the application menu gathered from the main
// menu's role submenus, and a second menu; both are handed to the windows on every change.
#include <memory>

namespace Zantor {
class ZTMainMenu;
class ZTMenu;
} // namespace Zantor

namespace Zantor::Legacy {

struct SPlatformApplication;

// Without a main menu the application menu is cleared. Otherwise the items of the role submenus, in role
// order, form one new menu with a separator between groups.
void SetApplicationMenus(SPlatformApplication* record, const std::shared_ptr<ZTMainMenu>& mainMenu);
void SetSecondaryMenu(SPlatformApplication* record, const std::shared_ptr<ZTMenu>& menu);

} // namespace Zantor::Legacy
