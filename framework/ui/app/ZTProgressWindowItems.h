#pragma once
// The window side of the progress-window registry: one item (message, bar, cancel button) per open entry,
// stacked in opening order in one modal window created with the first item and gone with the last. UI thread.
#include <cstdint>
#include <memory>

#include "framework/app/ZTIdentifier.h"

namespace Zantor {

class ZTView;
class ZTWindow;

// Ids of the item layout in the framework's package and of its parts.
inline constexpr uint32_t kProgressItemLayout = 0x50001;
inline constexpr uint32_t kProgressItemMessage = 0x50002;
inline constexpr uint32_t kProgressItemBar = 0x50003;
inline constexpr uint32_t kProgressItemCancel = 0x50004;

// The framework text shown as the window's title (empty when absent).
extern const ZTIdentifier ProgressWindowTitleTextId;
// The property under which an item keeps its entry id.
extern const ZTIdentifier ProgressItemIdKey;

// Gives the registry its window side (start-up; tests). ZTException 1 without registry.
void InstallProgressWindowItems();
// The progress window while it is open; its item of an id (empty when none).
std::shared_ptr<ZTWindow> GetProgressWindow();
std::shared_ptr<ZTView> GetProgressItem(int32_t id);

} // namespace Zantor
