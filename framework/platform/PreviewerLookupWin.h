#pragma once
// Where the outside e-book previewer is installed, as its registry entries under the current user say:
// the newer version is looked up before the older tool. The program file itself is not checked here.
#include "framework/foundation/ZTString.h"

namespace Zantor {

// Empty when neither version is registered.
void FindKindlePreviewerPath(ZTString& path);
// Each: true with the program's path, or false and an empty path. The key is created empty when missing.
bool FindKindlePreviewer3Path(ZTString& path);
bool FindKindlePreviewerLegacyPath(ZTString& path);

} // namespace Zantor
