/*
 * Gives equal vertex, index, face, weight and texture data one common holder, through a separate
 * store for each type. A call hashes the value, looks for a live holder that matches in full, and
 * makes a new one only if none is found. The stores hold weak pointers, so the callers keep the
 * data alive.
 */
#include "velkor/core/VKCFlyweightFactoryT.h"

#include "velkor/core/VKCTextureImage.h"

namespace Velkor {

namespace {

// Adapts images to the store: the hash functions narrow the search, and EqualTextureImages
// decides.
struct VKUTextureImageTraits {
    using Value = std::shared_ptr<Zantor::ZTVOffscreen>;
    using Holder = VKCTextureImage;
    static uint32_t Hash(const Value& v) { return HashTextureImage(v); }
    static uint32_t WholeHash(const Value& v) { return HashWholeTextureImage(v); }
    static bool Matches(const Holder& h, const Value& v) { return EqualTextureImages(h.GetOffscreen(), v); }
    static std::shared_ptr<Holder> Create(const Value& v) { return std::make_shared<Holder>(v); }
};

// Each store is made on first use (a thread-safe local static) and lives until the process ends.
template <class Traits>
VKCFlyweightFactoryT<Traits>& Store() {
    static VKCFlyweightFactoryT<Traits> store;
    return store;
}

} // namespace

VKDSharedData<VKDIndexVector> GetSharedData(const VKDIndexVector& value) {
    return Store<VKUFlyWeightTraits<VKDIndexVector>>().Share(value);
}

// An array holding a NaN matches nothing, so each call with one makes a new holder.
VKDSharedData<VKDVec3fVector> GetSharedData(const VKDVec3fVector& value) {
    return Store<VKUFlyWeightTraits<VKDVec3fVector>>().Share(value);
}

VKDSharedData<VKDVec2fVector> GetSharedData(const VKDVec2fVector& value) {
    return Store<VKUFlyWeightTraits<VKDVec2fVector>>().Share(value);
}

VKDSharedData<VKDFaceVector> GetSharedData(const VKDFaceVector& value) {
    return Store<VKUFlyWeightTraits<VKDFaceVector>>().Share(value);
}

VKDSharedData<VKDWeightMap> GetSharedData(const VKDWeightMap& value) {
    return Store<VKUFlyWeightTraits<VKDWeightMap>>().Share(value);
}

// A null image is not filtered out here; it goes to the hash functions as it is.
std::shared_ptr<VKITextureImage> GetSharedData(const std::shared_ptr<Zantor::ZTVOffscreen>& value) {
    return Store<VKUTextureImageTraits>().Share(value);
}

} // namespace Velkor
