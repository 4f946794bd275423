#pragma once
// What transforms one vector object for a layer transform (the free transform of a layer implements it).
#include <cstdint>
#include <memory>

namespace Zantor {

class ZTBrushStyleManager;
class ZTVectorObject;

class ZTVectorTransformInfo {
public:
    virtual void TransformObject(ZTVectorObject* object, double scale, int32_t dx, int32_t dy,
                                 const std::shared_ptr<ZTBrushStyleManager>& brushStyles) = 0;
    virtual ~ZTVectorTransformInfo() = default;
};

} // namespace Zantor
