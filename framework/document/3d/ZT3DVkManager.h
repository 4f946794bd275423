#pragma once
// The run-time 3D object a 3D layer keeps as its parameter 401, in the least form its users need: the view
// rectangle, a flag word, a viewer that takes a new pixel size, the ordered object list and the lookup of
// the object that holds another. Nothing in a stored document makes one; the layer factory would.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/document/3d/ZT3DCameraInfo.h"

namespace Zantor {

class ZTLayer;
class ZTLayerObject;

constexpr uint32_t kLayerParameter3DVkManager = 401;

struct S3DViewRect {
    double left = 0, top = 0, right = 0, bottom = 0;
};

class ZT3DVkViewer {
public:
    virtual ~ZT3DVkViewer() = default;
    virtual void Resize(int32_t width, int32_t height) = 0;
};

using ZT3DVkObjectList = std::vector<std::shared_ptr<ZTLayerObject>>;

class ZT3DVkManager {
public:
    virtual ~ZT3DVkManager() = default;
    virtual S3DViewRect GetViewRect() const = 0;
    virtual void SetViewRect(const S3DViewRect& rect) = 0;
    virtual uint32_t GetFlags() const = 0;
    virtual void SetFlags(uint32_t flags) = 0;
    // Empty when the manager has no viewer.
    virtual std::shared_ptr<ZT3DVkViewer> GetViewer() const = 0;
    virtual std::shared_ptr<ZT3DVkObjectList> GetObjects() const = 0;
    // The object of the list that holds the given one (by its 3D item name); empty when none does.
    virtual std::shared_ptr<ZTLayerObject> FindHolder(const std::shared_ptr<ZTLayerObject>& object) const = 0;
};

// An empty layer has none of these.
bool Has3DVkManager(const std::shared_ptr<ZTLayer>& layer);
// Empty also when parameter 401 holds a value of another type.
std::shared_ptr<ZT3DVkManager> Get3DVkManager(const std::shared_ptr<ZTLayer>& layer);
std::shared_ptr<ZT3DVkObjectList> Get3DVkManagerObjects(const std::shared_ptr<ZTLayer>& layer);
// The first object of the list that holds a camera.
std::shared_ptr<ZTLayerObject> Get3DVkManagerCameraObject(const std::shared_ptr<ZTLayer>& layer);
// 1 when the layer has a manager and a camera object: a view of some size then becomes (0, 0, width,
// height) and the camera is scaled with it, unless that size has no area (the view then stays). 0 otherwise.
int32_t Fit3DLayerToSize(const std::shared_ptr<ZTLayer>& layer, int32_t width, int32_t height);
// 1 when an object holding the item, directly or through others, is modified; else the item's own state
// when asked for it, or 0. A chain of holders that comes back on itself is walked once.
int32_t Is3DObjectChainModified(const std::shared_ptr<ZTLayer>& layer, const std::shared_ptr<ZTLayerObject>& item,
                                bool includeItem);

} // namespace Zantor
