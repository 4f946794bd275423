#include "framework/app/ZTGlobalEventSignal.h"

#include <memory>

namespace Zantor {

namespace {
std::unique_ptr<ZTEventSender> g_signal;
} // namespace

void CreateGlobalEventSignal() {
    if (!g_signal) g_signal = std::make_unique<ZTEventSender>();
}

void DestroyGlobalEventSignal() { g_signal.reset(); }

ZTEventSender* GetGlobalEventSignal() { return g_signal.get(); }

} // namespace Zantor
