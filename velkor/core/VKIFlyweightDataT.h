#pragma once
// Shared, immutable arrays: Velkor::GetSharedData hands back the live holder of an equal value, or a new
// one, so that equal arrays are held once in the process while anyone uses them.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <Imath/ImathVec.h>

#include "velkor/core/VKDFaceData.h"

namespace Zantor {
class ZTVOffscreen;
}

namespace Velkor {

class VKITextureImage;

template <class T>
class VKIFlyweightDataT {
public:
    virtual ~VKIFlyweightDataT() = default;
    virtual const T& GetData() const = 0;
};

using VKDIndexVector = std::vector<uint32_t>;
using VKDVec3fVector = std::vector<Imath::V3f>;
using VKDVec2fVector = std::vector<Imath::V2f>;
using VKDFaceVector = std::vector<VKDFaceData>;
using VKDWeightMap = std::map<uint32_t, double>;

template <class T>
using VKDSharedData = std::shared_ptr<const VKIFlyweightDataT<T>>;

VKDSharedData<VKDIndexVector> GetSharedData(const VKDIndexVector& value);
VKDSharedData<VKDVec3fVector> GetSharedData(const VKDVec3fVector& value);
VKDSharedData<VKDVec2fVector> GetSharedData(const VKDVec2fVector& value);
VKDSharedData<VKDFaceVector> GetSharedData(const VKDFaceVector& value);
VKDSharedData<VKDWeightMap> GetSharedData(const VKDWeightMap& value);
// The texture image over the offscreen, or the live one over an equal image.
std::shared_ptr<VKITextureImage> GetSharedData(const std::shared_ptr<Zantor::ZTVOffscreen>& value);

} // namespace Velkor
