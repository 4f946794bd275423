#pragma once
// The layer renderer's process-wide core count, set once by the host at start-up.
#include <cstdint>

namespace Zantor {

// Counts below 1 are taken as 1.
void SetRendererCoreCount(int32_t count);
// The processor count until set.
int32_t GetRendererCoreCount();
// The core count, at most 10: the task count the renderer and the swap layer work with.
int32_t GetRendererTaskCount();

} // namespace Zantor
