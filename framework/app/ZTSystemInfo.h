#pragma once
// What the system runs on, as the code above the stand-in sees it.
#include <cstdint>

namespace Zantor {

// 1: Windows. Everything above the stand-in behaves as on Windows, so this is always 1.
int32_t GetPlatformKind() noexcept;

} // namespace Zantor
