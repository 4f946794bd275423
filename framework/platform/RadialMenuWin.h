#pragma once
// The process's menu for the radial input device: its items with their icons, one dial controller per
// window that takes dial input (kinds 2, 6 and 7), the current item kept in step on every controller, and
// the controllers' events reported to the application (callback slot 15). UI thread only.
#include <cstdint>
#include <functional>
#include <vector>

#include "framework/foundation/ZTString.h"
#include "framework/platform/SPlatformWindow.h"
#include "win32compat/Windows.h"

namespace Zantor::Legacy {

struct SDialItem {
    int32_t id = 0;
    ZTString name;
    ZTString iconPath;
    double rotationResolution = 0;
    int32_t hapticFeedback = 0;
};

using SDialItemList = std::vector<SDialItem>;

// The dial event handed to the application's slot 15 in an SPlatformNotification: word 0 the kind (1 item
// invoked, 2 clicked, 3 rotation, 4 contact started, 5 contact continued, 6 contact ended), word 1 the
// current item's id, words 2-3 the value, word 4 the contact's present flag, words 5-8 its bounds, words 9
// and 10 its position.
enum : int {
    kDialEventItem = 1,
    kDialEventValue = 2,
    kDialEventContactPresent = 4,
    kDialEventBounds = 5,
    kDialEventPosition = 9,
};

bool FindRadialMenuEntry(const SDialItemList& list, int32_t id, SDialItem& entry);
void CopyRadialMenuList(SDialItemList& out);

// Replaces the items; when the bridge is available their icons start loading and, once all are loaded,
// every window's controller gets the new menu (an empty list gives the default menu back).
void SetDialItems(const SDialItemList& items);
void AttachDialController(SPlatformWindow* record);
void SyncSelectedDialItem(SPlatformWindow* record);
// The function for the window's record when it is a framework window, then for its children.
void ForEachFrameworkWindow(HWND window, const std::function<void(SPlatformWindow*)>& function);
void ForEachFrameworkWindow(const std::function<void(SPlatformWindow*)>& function);
bool HasDialItems() noexcept;
// Shut-down: drops the created menu items, the current item and the icons.
void ReleaseDialMenuItems();
// The current item's id, or 0 without one.
int32_t GetCurrentDialItemId() noexcept;

} // namespace Zantor::Legacy
