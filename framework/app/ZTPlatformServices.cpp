#include "framework/app/ZTPlatformServices.h"

#include "framework/foundation/ZTException.h"

namespace Zantor {

namespace {
SPlatformServices g_services;
} // namespace

void SetPlatformServices(const SPlatformServices& services) { g_services = services; }

const SPlatformServices& GetPlatformServices() noexcept { return g_services; }

void ThrowMissingPlatformService() { throw ZTException(1, "", 0, ""); }

} // namespace Zantor
