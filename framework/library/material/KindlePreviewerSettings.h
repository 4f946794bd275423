#pragma once
// The outside e-book previewer's program path: kept in the hub's configuration, found through the
// previewer's registry entries when the kept one is gone, and set by the user in a small modal dialog.
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTResource;

// The dialog's module text, the name of its resource package.
inline constexpr const char* kPreviewerSettingsModuleGuid = "B7E25C40-6A1F-4D93-8C5E-2F0A9D41E7B3";

// The path to use, or empty. A kept path that no longer exists is cleared from the configuration; one the
// registry gives and that exists is kept there.
void ResolveKindlePreviewerPath(ZTString& path);
// 3 confirmed with OK, 1 the loop ended with "ok" another way, 2 cancelled, 4 when the configuration record
// or the dialog cannot be made.
int32_t RunKindlePreviewerSettings();
std::shared_ptr<ZTResource> GetPreviewerSettingsResource();

} // namespace Zantor
