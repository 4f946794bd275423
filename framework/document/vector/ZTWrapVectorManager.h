#pragma once
// What a plug-in holds of a vector layer: the layer, its vector data and a cursor on an object and one of
// its points. The cursor is valid only while those stay in the layer; a plug-in sets it again with a
// first or last entry after edits made by other means. An edit through one handle that replaces the
// layer's objects clears the cursors of every handle on the same vector data (ForgetCursorsOn).
#include <memory>

#include "framework/document/canvas/ZTWrapLayer.h"

namespace Zantor {

class ZTLayer;
class ZTVectorCurve;
class ZTVectorManager;
class ZTVectorObject;

class ZTWrapVectorManager : public ZTPlugInHandle {
public:
    ZTWrapVectorManager(const std::shared_ptr<ZTVectorManager>& manager, const std::shared_ptr<ZTLayer>& layer);
    ~ZTWrapVectorManager() override;

    // Every live handle on the vector data, this one included, stands on nothing afterwards.
    static void ForgetCursorsOn(const ZTVectorManager* manager);

    std::shared_ptr<ZTVectorManager> manager;
    ZTVectorCurve* currentPoint = nullptr;
    ZTVectorObject* currentObject = nullptr;
    std::shared_ptr<ZTLayer> layer;
};

} // namespace Zantor
