#pragma once
// The touch presentation of a menu: a window over a monitor's work area with a tiled menu, a back and a
// close button, a large title naming the menu shown and a path line through every menu opened until now. The views
// find each other through their property stores, and the handlers hold them only weakly.
#include <cstdint>
#include <memory>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTEvent;
class ZTMenu;
class ZTView;
class ZTWindow;

extern ZTIdentifier kPropertyTiledMenuView;
extern ZTIdentifier kPropertyTiledMenuTitleView;
extern ZTIdentifier kPropertyTiledMenuPathView;
extern ZTIdentifier kPropertyTiledMenuPath;

// A window store entry holding a view by shared reference: for an empty window Set does nothing and Get
// answers false.
bool SetWindowViewRefProperty(const std::shared_ptr<ZTWindow>& window, uint32_t id, const std::shared_ptr<ZTView>& value);
bool GetWindowViewRefProperty(const std::shared_ptr<ZTWindow>& window, uint32_t id, std::shared_ptr<ZTView>& out);

std::shared_ptr<ZTWindow> CreateTiledMenuWindow(const ZTString& title);
// Empty when the window has no tiled menu.
std::shared_ptr<ZTView> GetTiledMenuScrollView(const std::shared_ptr<ZTWindow>& window);
// Shows the menu at the level and spans the work area on the monitor closest to the anchor; a window without a
// tiled menu is left alone.
void ShowTiledMenuWindow(const std::shared_ptr<ZTWindow>& window, const std::shared_ptr<ZTMenu>& menu, int32_t level,
                         const std::shared_ptr<void>& owner, const SRect& anchor);

// The window's handlers, each bound to the view it acts on; false, and nothing done, when that view is gone
// or the event is not the expected notification.
bool OnTiledMenuBack(const std::weak_ptr<ZTView>& scrollView, ZTEvent& event);
bool OnTiledMenuClose(const std::weak_ptr<ZTView>& scrollView, ZTEvent& event);
bool OnTiledMenuItemChosen(const std::weak_ptr<ZTView>& textView, ZTEvent& event);

// The process-wide switch that lets a touch press on a menu button open this window; off at start.
void SetTouchMenuEnabled(bool on) noexcept;
bool IsTouchMenuEnabled() noexcept;

} // namespace Zantor
