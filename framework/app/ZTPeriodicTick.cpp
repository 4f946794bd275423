#include "framework/app/ZTPeriodicTick.h"

namespace Zantor {
namespace {

PeriodicTickHandler gHandler;
ZTTimeSecond gInterval;

} // namespace

bool IsPeriodicTickRunning() { return static_cast<bool>(gHandler); }

uint32_t StartPeriodicTick(const ZTTimeSecond& interval, PeriodicTickHandler handler) {
    gHandler = std::move(handler);
    gInterval = interval;
    return 1;
}

void StopPeriodicTick() {
    gHandler = nullptr;
    gInterval = ZTTimeSecond();
}

PeriodicTickHandler GetPeriodicTickHandler() { return gHandler; }

ZTTimeSecond GetPeriodicTickInterval() { return gInterval; }

} // namespace Zantor
