/*
 * Finds the 3D manager stored as a layer parameter, answers questions about its objects and fits
 * its view to a new pixel size. The lookups build on one another, from layer to manager to object
 * list to camera object, and a step that finds nothing hands a null pointer to the next. Fitting
 * moves the view rectangle, the viewer and the camera together, while the modified check only
 * reads.
 */
#include "framework/document/3d/ZT3DVkManager.h"

#include <set>

#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerObject.h"

namespace Zantor {

void ScaleObjectCamera(const std::shared_ptr<ZTLayerObject>& object, double horizontal, double vertical) {
    std::shared_ptr<ZT3DCameraInfo> camera;
    if (object && object->GetParameters().Get(kObjectParameterCamera, camera) && camera) camera->Scale(horizontal, vertical);
}

bool Has3DVkManager(const std::shared_ptr<ZTLayer>& layer) {
    return layer && layer->HasParameter(kLayerParameter3DVkManager);
}

std::shared_ptr<ZT3DVkManager> Get3DVkManager(const std::shared_ptr<ZTLayer>& layer) {
    std::shared_ptr<ZT3DVkManager> manager;
    if (layer) layer->GetParameter(kLayerParameter3DVkManager, manager);
    return manager;
}

std::shared_ptr<ZT3DVkObjectList> Get3DVkManagerObjects(const std::shared_ptr<ZTLayer>& layer) {
    auto manager = Get3DVkManager(layer);
    return manager ? manager->GetObjects() : nullptr;
}

std::shared_ptr<ZTLayerObject> Get3DVkManagerCameraObject(const std::shared_ptr<ZTLayer>& layer) {
    auto objects = Get3DVkManagerObjects(layer);
    if (!objects) return nullptr;
    for (const auto& object : *objects) {
        std::shared_ptr<ZT3DCameraInfo> camera;
        if (object && object->GetParameters().Get(kObjectParameterCamera, camera)) return object;
    }
    return nullptr;
}

int32_t Fit3DLayerToSize(const std::shared_ptr<ZTLayer>& layer, int32_t width, int32_t height) {
    auto manager = Get3DVkManager(layer);
    if (!manager) return 0;
    // The flags are cleared before the camera is looked up, so a manager without a camera object
    // also ends with flags 0 although the result is 0.
    if (manager->GetFlags() != 0) manager->SetFlags(0);
    auto camera = Get3DVkManagerCameraObject(layer);
    if (!camera) return 0;
    const S3DViewRect view = manager->GetViewRect();
    const double dx = view.right - view.left, dy = view.bottom - view.top;
    // A size without area is no view: keeping the old one lets a later size fit from it.
    if (dx > 0 && dy > 0 && width > 0 && height > 0) {
        manager->SetViewRect(S3DViewRect{0, 0, double(width), double(height)});
        if (auto viewer = manager->GetViewer()) viewer->Resize(width, height);
        // New size over old, for each axis: a view of 400 by 300 fitted to 800 by 300 scales the
        // camera by 2 and 1. The old size was read before SetViewRect replaced it.
        ScaleObjectCamera(camera, double(width) / dx, double(height) / dy);
    }
    return 1;
}

int32_t Is3DObjectChainModified(const std::shared_ptr<ZTLayer>& layer, const std::shared_ptr<ZTLayerObject>& item,
                                bool includeItem) {
    auto manager = Get3DVkManager(layer);
    if (manager && manager->GetObjects() && item) {
        // A holder chain that comes back to an object already seen ends there.
        std::set<const ZTLayerObject*> seen{item.get()};
        for (auto holder = manager->FindHolder(item); holder && seen.insert(holder.get()).second;
             holder = manager->FindHolder(holder))
            if (holder->IsModified()) return 1;
    }
    return includeItem && item && item->IsModified() ? 1 : 0;
}

} // namespace Zantor
