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

// The path to use, or empty. A stored path that has since vanished is removed from the configuration; an
// existing one found in the registry is stored there.
void ResolveKindlePreviewerPath(ZTString& path);
// 3 confirmed with OK, 1 the loop ended with "ok" another way, 2 cancelled, 4 if creating the configuration
// record or the dialog fails.
int32_t RunKindlePreviewerSettings();
std::shared_ptr<ZTResource> GetPreviewerSettingsResource();

} // namespace Zantor
