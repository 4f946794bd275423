#pragma once
// The count of system dialogs (file and folder dialogs) running through the framework's wrappers. While
// one runs, the window layer refuses system commands and hit tests and does not track activation.
#include <cstdint>

namespace Zantor {

bool IsSystemDialogRunning();
// Raise and lower the count around a system dialog; each answers the count it found.
int32_t RaiseSystemDialogCount();
int32_t LowerSystemDialogCount();

} // namespace Zantor
