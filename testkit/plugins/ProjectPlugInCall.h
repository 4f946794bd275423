#pragma once
// What the document tests hand the test file plug-in ("QvTestProjectPlugIn.dll") in place of the host's
// record: the three tables, the canvas handle and what the service entries act on.
#include <memory>

#include "framework/document/canvas/ZTPlugInServices.h"
#include "framework/document/canvas/ZTWrapLayer.h"

namespace testkit {

struct SProjectPlugInCall {
    const Zantor::SCanvasFunctionsForPlugIn* canvasTable;
    const Zantor::SLayerFunctionsForPlugIn* layerTable;
    const Zantor::SServiceFunctionsForPlugIn* serviceTable;
    Zantor::ZTWrapCanvas* canvas;
    Zantor::ZTDBTableRow* row;
    Zantor::ZTPlugInFileFilterList* filters;
    Zantor::ZTManagementGroupList* groups;
    std::shared_ptr<Zantor::ZTProgress>* progress;
};

} // namespace testkit
