#pragma once
// The selection of a canvas: its mask held as a monochrome layer that the canvas keeps for itself, and
// the selection's bounding rectangle.
#include <cstdint>
#include <memory>

#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTCanvas;
class ZTLayer;

class ZTSelectArea {
public:
    virtual ~ZTSelectArea();
    static std::shared_ptr<ZTSelectArea> Create(const std::shared_ptr<ZTCanvas>& canvas);

    std::shared_ptr<ZTLayer> GetLayer() const { return m_layer; }
    SRect GetBounds() const { return m_hasBounds ? m_bounds : SRect{0, 0, 0, 0}; }
    bool HasBounds() const { return m_hasBounds != 0; }

private:
    ZTSelectArea() = default;

    std::shared_ptr<ZTLayer> m_layer;
    SRect m_bounds{0, 0, 0, 0};
    int32_t m_hasBounds = 0;
    std::weak_ptr<ZTSelectArea> m_self;
};

} // namespace Zantor
