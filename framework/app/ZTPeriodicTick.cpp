#include "framework/app/ZTPeriodicTick.h"

namespace Zantor {
namespace {

PeriodicTickHandler gHandler;
ZTTimeSecond gInterval;
SPeriodicTickHooks gHooks;

} // namespace

bool IsPeriodicTickRunning() { return static_cast<bool>(gHandler); }

uint32_t StartPeriodicTick(const ZTTimeSecond& interval, PeriodicTickHandler handler) {
    gHandler = std::move(handler);
    gInterval = interval;
    return gHooks.start ? gHooks.start() : 1;
}

void StopPeriodicTick() {
    if (gHooks.stop) gHooks.stop();
    gHandler = nullptr;
    gInterval = ZTTimeSecond();
}

void SetPeriodicTickHooks(const SPeriodicTickHooks& hooks) { gHooks = hooks; }

PeriodicTickHandler GetPeriodicTickHandler() { return gHandler; }

ZTTimeSecond GetPeriodicTickInterval() { return gInterval; }

} // namespace Zantor
