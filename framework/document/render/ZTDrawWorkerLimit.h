#pragma once
// How many threads a layer draw may split into: the worker-count setting, at most 10. The setting starts
// at 0, so that draws stay on one thread until the host (or a test) raises it.
#include <cstdint>

namespace Zantor {

int32_t GetDrawWorkerLimit();
// Negative counts are taken as 0.
void SetDrawWorkerSetting(int32_t count);

} // namespace Zantor
