#pragma once
// The process-wide hooks through which window placements are saved and restored; the application keeps
// the placements in its own store and installs the hooks at its start.
#include <cstdint>
#include <functional>

#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTString.h"

namespace Zantor::Legacy {

struct SPlacementHooks {
    std::function<bool(const ZTString& key)> hasPlacement;
    std::function<void(const ZTString& key)> removePlacement;
    std::function<int32_t(const ZTString& key, const SRect& rect)> saveRect;
    std::function<bool(const ZTString& key, SRect& rect)> loadRect;
    std::function<int32_t(const ZTString& key, int32_t state)> saveState;
    std::function<bool(const ZTString& key, int32_t& state)> loadState;
};

// Installs the record once: 1, or 0 while one is installed (which stays).
int32_t InstallPlacementHooks(std::function<bool(const ZTString&)> hasPlacement,
                              std::function<void(const ZTString&)> removePlacement,
                              std::function<int32_t(const ZTString&, const SRect&)> saveRect,
                              std::function<bool(const ZTString&, SRect&)> loadRect,
                              std::function<int32_t(const ZTString&, int32_t)> saveState,
                              std::function<bool(const ZTString&, int32_t&)> loadState);
void RemovePlacementHooks();

// Without installed hooks the saves answer 0 and the loads false with zeros; an installed record whose
// hook is empty throws std::bad_function_call.
int32_t SavePlacementRect(const ZTString& key, const SRect& rect);
bool LoadPlacementRect(SRect& rect, const ZTString& key);
int32_t SavePlacementState(const ZTString& key, int32_t state);
bool LoadPlacementState(int32_t& state, const ZTString& key);

} // namespace Zantor::Legacy
