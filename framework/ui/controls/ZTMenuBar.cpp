#include "framework/ui/controls/ZTMenuBar.h"

#include "framework/graphics/ZTCommandShortcut.h"
#include "framework/graphics/ZTMenu.h"
#include "framework/ui/view/ZTVault.h"

namespace Zantor {

ZTIdentifier kPropertyMenuBarMenu;
ZTIdentifier kPropertyMenuBarShortcuts;
ZTIdentifier kEventSetMenuBarMode;
ZTIdentifier kEventCloseMenuBarMenu;
ZTIdentifier kParamSetMenuBarMode;
ZTIdentifier kParamCloseMenuBarMenu;

std::shared_ptr<ZTMenuBar> ZTMenuBar::Create() {
    return std::static_pointer_cast<ZTMenuBar>(ZTView::MakeShared(new ZTMenuBar));
}

void ZTMenuBar::GetClassName(ZTString& out) const { out = ZTString("ZTMenuBar"); }

void SetMenuBarMenu(const std::shared_ptr<ZTView>& view, const std::shared_ptr<ZTMenu>& menu,
                    const std::shared_ptr<ZTCommandShortcut>& shortcuts) {
    if (!view) return;
    view->GetVault().SetTyped(kPropertyMenuBarShortcuts, shortcuts);
    view->GetVault().SetTyped(kPropertyMenuBarMenu, menu);
}

std::shared_ptr<ZTMenu> GetMenuBarMenu(const std::shared_ptr<ZTView>& view) {
    std::shared_ptr<ZTMenu> menu;
    if (view) view->GetVault().GetTyped(kPropertyMenuBarMenu, menu);
    return menu;
}

std::shared_ptr<ZTCommandShortcut> GetMenuBarShortcuts(const std::shared_ptr<ZTView>& view) {
    std::shared_ptr<ZTCommandShortcut> shortcuts;
    if (view) view->GetVault().GetTyped(kPropertyMenuBarShortcuts, shortcuts);
    return shortcuts;
}

uint32_t SendSetMenuBarMode(const std::shared_ptr<ZTView>& view, uint16_t accessKey) {
    if (!view) return 0;
    ZTEvent event(kEventSetMenuBarMode);
    event.GetParameters().SetValue(kParamSetMenuBarMode, SSetMenuBarMode{accessKey});
    return view->DispatchEvent(event);
}

uint32_t SendCloseMenuBarMenu(const std::shared_ptr<ZTView>& view, uint32_t close) {
    if (!view) return 0;
    ZTEvent event(kEventCloseMenuBarMenu);
    event.SetUnsignedParameter(kParamCloseMenuBarMenu, close);
    return view->DispatchEvent(event);
}

} // namespace Zantor
