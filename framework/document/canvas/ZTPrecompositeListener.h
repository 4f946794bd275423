#pragma once
// What a canvas may ask to hear before a level rectangle is composited, and which layers' images it
// provides itself (their own render operations are then not called; only their levels are reduced).
#include <cstdint>
#include <memory>

namespace Zantor {

class ZTLayer;

class ZTPrecompositeListener {
public:
    virtual ~ZTPrecompositeListener() = default;
    bool IsActive() const { return enabled != 0; }
    virtual void Notify(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t level, double scalePercent) {
        (void)left, (void)top, (void)right, (void)bottom, (void)level, (void)scalePercent;
    }
    virtual bool ClaimsLayerImage(const std::shared_ptr<ZTLayer>& layer) {
        (void)layer;
        return false;
    }
    virtual bool ClaimsLayerMask(const std::shared_ptr<ZTLayer>& layer) {
        (void)layer;
        return false;
    }

    int32_t enabled = 0;
};

} // namespace Zantor
