#pragma once
// Takes down what a framework window test made: its windows, the level anchors, the main window entry,
// the queue's leftovers and the framework itself.
#include <vector>

#include "framework/platform/PlatformFrameworkWin.h"
#include "framework/platform/SPlatformWindow.h"
#include "framework/platform/WindowTableWin.h"
#include "win32compat/Windows.h"

namespace pt {

inline void TakeDownFramework(std::vector<Zantor::Legacy::SPlatformWindow*>& made) {
    using namespace Zantor::Legacy;
    for (auto it = made.rbegin(); it != made.rend(); ++it) FreePlatformWindow(*it);
    made.clear();
    for (int level = kWindowLevelCount - 1; level >= 1; --level) {
        if (HWND a = GetLevelAnchor(level)) DestroyWindow(a);
        SetLevelAnchor(level, nullptr);
    }
    SetMainWindowHandle(nullptr);
    SetApplicationActive(false);
    // Dispatched, not just removed: a paint left pending would come back for ever.
    MSG m;
    for (int i = 0; i < 10000 && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessageW(&m);
    StopPlatformFramework();
}

} // namespace pt
