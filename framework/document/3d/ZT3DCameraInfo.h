#pragma once
// The camera a 3D layer's camera object holds as its parameter 10, in least form: the view's extents,
// which fitting the layer to a new pixel size scales, and the camera item it stands for.
#include <cstdint>
#include <memory>

#include "framework/document/3d/ZT3DLayerObjectInfo.h"

namespace Zantor {

class ZTLayerObject;

// The id of the camera under an object's parameter map.
constexpr uint32_t kObjectParameterCamera = 10;

struct ZT3DCameraInfo : public ZT3DObjectInfo {
    using ZT3DObjectInfo::ZT3DObjectInfo;

    double left = -1, right = 1, top = 1, bottom = -1;

    void Scale(double horizontal, double vertical) {
        left *= horizontal;
        right *= horizontal;
        top *= vertical;
        bottom *= vertical;
    }
};

// Nothing when the object holds no camera.
void ScaleObjectCamera(const std::shared_ptr<ZTLayerObject>& object, double horizontal, double vertical);

} // namespace Zantor
