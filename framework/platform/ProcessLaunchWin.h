#pragma once
// Starting another program of the family, optionally waiting for it to end, and testing for a named
// mutex another process holds.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/ZTString.h"

namespace Zantor {

// Flags of RunExecutable.
constexpr uint32_t kRunThroughShell = 1;   // through the shell, without waiting
constexpr uint32_t kRunMinimizeMain = 2;   // the main window is minimised while waiting
constexpr uint32_t kRunElevated = 4;       // asks for elevation, which this platform never grants

// folder \ name (".exe" added when missing) started with the arguments, each one argument of the child
// whatever blanks or quotes it holds (null entries skipped). Without kRunThroughShell it waits for the
// program to end, keeping painting and the framework's private messages flowing and dropping user
// input. 1 when the program was started, 0 otherwise; never throws.
int32_t RunExecutable(const ZTString& folder, const ZTString& name,
                      const std::vector<std::shared_ptr<ZTString>>& arguments, uint32_t flags) noexcept;

// folder \ title.exe with the arguments: flags 0 waits for the program to end; true when it was started
// (and, when waiting, has ended).
bool LaunchApplication(const ZTString& folder, const ZTString& title,
                       const std::vector<std::shared_ptr<ZTString>>& arguments, uint32_t flags) noexcept;

bool IsMutexPresent(const ZTString& name) noexcept;

} // namespace Zantor
