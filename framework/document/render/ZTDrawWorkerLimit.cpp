/*
 * Holds the draw worker count in one relaxed atomic: the floor of 0 is applied on storing, the
 * ceiling of 10 on reading.
 */
#include "framework/document/render/ZTDrawWorkerLimit.h"

#include <algorithm>
#include <atomic>

namespace Zantor {

namespace {

constexpr int32_t kMostDrawWorkers = 10;
std::atomic<int32_t> g_drawWorkers{0};

} // namespace

int32_t GetDrawWorkerLimit() { return std::min(kMostDrawWorkers, g_drawWorkers.load(std::memory_order_relaxed)); }

void SetDrawWorkerSetting(int32_t count) { g_drawWorkers.store(std::max(count, 0), std::memory_order_relaxed); }

} // namespace Zantor
