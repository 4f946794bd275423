/*
 * Keeps one atomic core count for the process and derives the capped task count from it.
 */
#include "framework/document/render/ZTRendererSettings.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace Zantor {

namespace {

constexpr int32_t kTaskLimit = 10;

std::atomic<int32_t>& CoreCount() {
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1.
    static std::atomic<int32_t> count{std::max<int32_t>(1, int32_t(std::thread::hardware_concurrency()))};
    return count;
}

} // namespace

void SetRendererCoreCount(int32_t count) { CoreCount().store(std::max<int32_t>(count, 1)); }

int32_t GetRendererCoreCount() { return CoreCount().load(); }

int32_t GetRendererTaskCount() { return std::min(GetRendererCoreCount(), kTaskLimit); }

} // namespace Zantor
