#include "framework/platform/ApplicationMenusWin.h"

#include "framework/graphics/ZTMenu.h"
#include "framework/platform/SPlatformApplication.h"

namespace Zantor::Legacy {

void SetApplicationMenus(SPlatformApplication* record, const std::shared_ptr<ZTMainMenu>& mainMenu) {
    if (!record) return;
    if (!mainMenu) {
        record->applicationMenu.reset();
    } else {
        auto menu = std::make_shared<ZTMenu>();
        for (const auto& entry : mainMenu->GetRoles()) {
            const int32_t role = entry.first;
            if (role < 1 || role > 9) continue;
            std::shared_ptr<ZTMenu> group = mainMenu->GetRoleSubmenu(role);
            if (!group || group->GetCount() == 0) continue;
            if (menu->GetCount() != 0) menu->Append(ZTMenuItem::CreateSeparator());
            AppendMenuItems(menu, group);
        }
        record->applicationMenu = menu;
    }
    SetWindowMenus(record->applicationMenu, record->secondMenu);
}

void SetSecondaryMenu(SPlatformApplication* record, const std::shared_ptr<ZTMenu>& menu) {
    if (!record) return;
    record->secondMenu = menu;
    SetWindowMenus(record->applicationMenu, record->secondMenu);
}

} // namespace Zantor::Legacy
