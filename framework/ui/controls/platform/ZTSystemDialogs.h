#pragma once
// The count of system dialogs (file and folder dialogs) running through the framework's wrappers. While
// one runs, the window layer refuses system commands and hit tests and does not track activation.
#include <cstdint>

#include "framework/foundation/ZTString.h"

namespace Zantor {

bool IsSystemDialogRunning();
// Raise and lower the count around a system dialog; each answers the count it found.
int32_t RaiseSystemDialogCount();
int32_t LowerSystemDialogCount();

// The system's dialogs run so that no framework command is dispatched meanwhile, the framework's windows
// look inactive, and the focused window gets its input method back open exactly when it was open before. Only
// the outermost of nested dialogs saves and restores. The arguments and results are the platform's.
bool RunOpenFileDialog(ZTString& path, int32_t& filterIndex, const ZTString& initialFolder,
                       const ZTString& filterSpecification, const ZTString& initialFileName, int32_t selectedFilter,
                       const ZTString& title);
bool RunSaveFileDialog(ZTString& path, int32_t& filterIndex, const ZTString& initialFolder,
                       const ZTString& initialFileName, const ZTString& filterSpecification, int32_t selectedFilter,
                       const ZTString& title);
bool RunFolderDialog(ZTString& path, const ZTString& initialFolder, bool newStyle, const ZTString& title);

} // namespace Zantor
