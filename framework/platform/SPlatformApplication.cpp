#include "framework/platform/SPlatformApplication.h"

#include <atomic>

namespace Zantor::Legacy {

namespace {
std::atomic<SPlatformApplication*> g_application{nullptr};
}

SPlatformApplication* GetPlatformApplication() noexcept {
    return g_application.load(std::memory_order_acquire);
}

void SetPlatformApplication(SPlatformApplication* record) noexcept {
    g_application.store(record, std::memory_order_release);
}

} // namespace Zantor::Legacy
