#pragma once
// The row of top-level menu titles at the top of a window. The window gives it its menu and shortcut
// table and drives its modes through two events: the menu-mode request with an access key (handled means
// taken) and the close-menu request with a value.
#include <cstdint>
#include <memory>

#include "framework/app/ZTIdentifier.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

class ZTCommandShortcut;
class ZTMenu;

extern ZTIdentifier kPropertyMenuBarMenu;
extern ZTIdentifier kPropertyMenuBarShortcuts;
extern ZTIdentifier kEventSetMenuBarMode;
extern ZTIdentifier kEventCloseMenuBarMenu;
extern ZTIdentifier kParamSetMenuBarMode;
extern ZTIdentifier kParamCloseMenuBarMenu;

struct SSetMenuBarMode {
    uint16_t accessKey = 0;
};

class ZTMenuBar : public ZTView {
public:
    static std::shared_ptr<ZTMenuBar> Create();
    void GetClassName(ZTString& out) const override;
};

// Stores the shortcut table first, then the menu.
void SetMenuBarMenu(const std::shared_ptr<ZTView>& view, const std::shared_ptr<ZTMenu>& menu,
                    const std::shared_ptr<ZTCommandShortcut>& shortcuts);
std::shared_ptr<ZTMenu> GetMenuBarMenu(const std::shared_ptr<ZTView>& view);
std::shared_ptr<ZTCommandShortcut> GetMenuBarShortcuts(const std::shared_ptr<ZTView>& view);
// Each does nothing for an empty view and answers the dispatch result.
uint32_t SendSetMenuBarMode(const std::shared_ptr<ZTView>& view, uint16_t accessKey);
uint32_t SendCloseMenuBarMenu(const std::shared_ptr<ZTView>& view, uint32_t close);

} // namespace Zantor
