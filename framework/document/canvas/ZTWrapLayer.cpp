#include "framework/document/canvas/ZTWrapLayer.h"

#include <cstring>
#include <mutex>

#include "framework/document/parameters/ZTProjectParameterManager.h"

namespace Zantor {

static_assert(sizeof(SLayerFunctionsForPlugIn) == 44 * sizeof(void*));

void BuildLayerFunctionsForPlugIn(SLayerFunctionsForPlugIn& table) {
    std::memset(&table, 0, sizeof table);
    table.size = sizeof table;
    ZTProjectParameterManager::BroadcastRegisterLayerOperations(&table);
}

SLayerFunctionsForPlugIn* GetLayerFunctionsForPlugIn() {
    static SLayerFunctionsForPlugIn table;
    static std::once_flag built;
    std::call_once(built, [] { BuildLayerFunctionsForPlugIn(table); });
    return &table;
}

} // namespace Zantor
