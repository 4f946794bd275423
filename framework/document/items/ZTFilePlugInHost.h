#pragma once
// The call of a file plug-in: the host puts the canvas, layer and service tables and a handle of the canvas
// at hand into the record it passes, calls the plug-in's entry and deletes the canvas handle afterwards.
#include <cstdint>
#include <memory>

#include "framework/document/canvas/ZTPlugInServices.h"
#include "framework/document/canvas/ZTWrapLayer.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTCanvas;
class ZTFilePlugInModule;

// What a plug-in's entry receives. The row, filter and group lists and the progress are what the service
// entries act on; each may be null.
struct SFilePlugInCall {
    const SCanvasFunctionsForPlugIn* canvasTable;
    const SLayerFunctionsForPlugIn* layerTable;
    const SServiceFunctionsForPlugIn* serviceTable;
    ZTWrapCanvas* canvas;
    ZTDBTableRow* row;
    ZTPlugInFileFilterList* filters;
    ZTManagementGroupList* groups;
    std::shared_ptr<ZTProgress>* progress;
};

using FilePlugInEntry = int32_t (*)(const SFilePlugInCall* call);

struct SFilePlugInResult {
    // The entry's own answer.
    int32_t answer = 0;
    // The plug-in marked the canvas modified through its handle.
    bool modified = false;
};

struct SFilePlugInContext {
    ZTDBTableRow* row = nullptr;
    ZTPlugInFileFilterList* filters = nullptr;
    ZTManagementGroupList* groups = nullptr;
    std::shared_ptr<ZTProgress>* progress = nullptr;
};

// False without an entry; a failure that reaches the host from the plug-in's call also answers false.
bool CallFilePlugIn(FilePlugInEntry entry, const std::shared_ptr<ZTCanvas>& canvas, const SFilePlugInContext& context,
                    SFilePlugInResult& result);
// The module's export of that name, called as above; false when the module lacks it.
bool CallFilePlugIn(const ZTFilePlugInModule& module, const ZTString& entryName, const std::shared_ptr<ZTCanvas>& canvas,
                    const SFilePlugInContext& context, SFilePlugInResult& result);

} // namespace Zantor
