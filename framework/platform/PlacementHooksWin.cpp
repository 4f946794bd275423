#include "framework/platform/PlacementHooksWin.h"

#include <memory>

namespace Zantor::Legacy {

namespace {
std::unique_ptr<SPlacementHooks>& Hooks() {
    static std::unique_ptr<SPlacementHooks> hooks;
    return hooks;
}
} // namespace

int32_t InstallPlacementHooks(std::function<bool(const ZTString&)> hasPlacement,
                              std::function<void(const ZTString&)> removePlacement,
                              std::function<int32_t(const ZTString&, const SRect&)> saveRect,
                              std::function<bool(const ZTString&, SRect&)> loadRect,
                              std::function<int32_t(const ZTString&, int32_t)> saveState,
                              std::function<bool(const ZTString&, int32_t&)> loadState) {
    if (Hooks()) return 0;
    Hooks() = std::make_unique<SPlacementHooks>(SPlacementHooks{std::move(hasPlacement), std::move(removePlacement),
                                                                std::move(saveRect), std::move(loadRect),
                                                                std::move(saveState), std::move(loadState)});
    return 1;
}

void RemovePlacementHooks() { Hooks().reset(); }

int32_t SavePlacementRect(const ZTString& key, const SRect& rect) {
    if (!Hooks()) return 0;
    return Hooks()->saveRect(key, rect);
}

bool LoadPlacementRect(SRect& rect, const ZTString& key) {
    rect = SRect{0, 0, 0, 0};
    if (!Hooks()) return false;
    return Hooks()->loadRect(key, rect);
}

int32_t SavePlacementState(const ZTString& key, int32_t state) {
    if (!Hooks()) return 0;
    return Hooks()->saveState(key, state);
}

bool LoadPlacementState(int32_t& state, const ZTString& key) {
    state = 0;
    if (!Hooks()) return false;
    return Hooks()->loadState(key, state);
}

} // namespace Zantor::Legacy
