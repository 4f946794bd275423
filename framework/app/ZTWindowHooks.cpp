/*
 * Forwards hook and factory registrations through one process-wide pair of function pointers; each
 * is checked on its own, so either may be set without the other.
 */
#include "framework/app/ZTWindowHooks.h"

namespace Zantor {

namespace {
SWindowHookRegistrars g_registrars;
}

void SetWindowHookRegistrars(const SWindowHookRegistrars& registrars) { g_registrars = registrars; }

void RegisterWindowHook(uint32_t kind, WindowHookHandler handler) {
    if (g_registrars.registerHook) g_registrars.registerHook(kind, std::move(handler));
}

void RegisterGraphicContextFactory(uint32_t kind, GraphicContextFactory factory) {
    if (g_registrars.registerFactory) g_registrars.registerFactory(kind, std::move(factory));
}

} // namespace Zantor
