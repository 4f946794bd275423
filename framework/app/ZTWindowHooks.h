#pragma once
// Window hooks and graphic-context factories for folders below the window layer. The window layer installs
// its registrars when it is created; until then a registration does nothing.
#include <cstdint>
#include <functional>
#include <memory>

namespace Zantor::Legacy {
struct SPlatformWindow;
}

namespace Zantor {

class ZTGraphicContext;

// Kind 1 gets the record of a window whose platform window was just made; kind 3 a null record once a
// quit request was accepted; kind 4 the record of a window being destroyed, while it is still whole.
using WindowHookHandler = std::function<void(uint32_t key, Legacy::SPlatformWindow* record)>;
// The surface for the child with that id of the window.
using GraphicContextFactory =
    std::function<std::shared_ptr<ZTGraphicContext>(Legacy::SPlatformWindow* record, uint32_t childId)>;

struct SWindowHookRegistrars {
    void (*registerHook)(uint32_t kind, WindowHookHandler handler) = nullptr;
    void (*registerFactory)(uint32_t kind, GraphicContextFactory factory) = nullptr;
};

// Empty registrars take the forwarding out again.
void SetWindowHookRegistrars(const SWindowHookRegistrars& registrars);

// Replaces an earlier registration of the same kind.
void RegisterWindowHook(uint32_t kind, WindowHookHandler handler);
void RegisterGraphicContextFactory(uint32_t kind, GraphicContextFactory factory);

} // namespace Zantor
