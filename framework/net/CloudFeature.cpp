#include "framework/net/CloudFeature.h"

#include <atomic>

namespace Zantor {

namespace {
std::atomic<bool> g_cloudFeature{false};
}

bool IsCloudFeatureOn() noexcept { return g_cloudFeature.load(std::memory_order_relaxed); }

void SetCloudFeatureOn(bool on) noexcept { g_cloudFeature.store(on, std::memory_order_relaxed); }

} // namespace Zantor
