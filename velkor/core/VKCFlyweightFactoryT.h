#pragma once
// The store of one shared type: an index from a 32-bit hash to weak pointers of holders, in insertion
// order within a hash. It never keeps a holder alive; expired entries are dropped when a search meets
// them. One mutex per store: 3D files are read on job threads.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "velkor/core/VKIFlyweightDataT.h"
#include "velkor/core/VKUHash.h"

namespace Velkor {

template <class T>
class VKCFlyweightDataT final : public VKIFlyweightDataT<T> {
public:
    explicit VKCFlyweightDataT(const T& value) : m_value(value) {}
    const T& GetData() const override { return m_value; }

private:
    T m_value;
};

// Vectors hash every hundredth element; equality always compares all of them.
template <class T>
struct VKUFlyWeightTraits;

template <class E>
struct VKUVectorTraits {
    using Value = std::vector<E>;
    using Holder = VKCFlyweightDataT<Value>;
    using Shared = VKIFlyweightDataT<Value>;
    static uint32_t Hash(const Value& v) {
        uint32_t s = 0;
        for (size_t i = 0; i < v.size(); i += 100) s = HashCombine(s, VKUFlyWeightTraits<E>::HashElement(v[i]));
        return s;
    }
    static bool Equal(const Value& a, const Value& b) { return a == b; }
    static std::shared_ptr<Holder> Create(const Value& v) { return std::make_shared<Holder>(v); }
    static const Value& ValueOf(const Holder& h) { return h.GetData(); }
};

template <>
struct VKUFlyWeightTraits<uint32_t> {
    static uint32_t HashElement(uint32_t v) { return v; }
};
template <>
struct VKUFlyWeightTraits<Imath::V3f> {
    static uint32_t HashElement(const Imath::V3f& v) {
        uint32_t s = HashFloat(v.x);
        s = HashCombine(s, HashFloat(v.y));
        return HashCombine(s, HashFloat(v.z));
    }
};
template <>
struct VKUFlyWeightTraits<Imath::V2f> {
    static uint32_t HashElement(const Imath::V2f& v) { return HashCombine(HashFloat(v.x), HashFloat(v.y)); }
};
template <>
struct VKUFlyWeightTraits<VKDFaceData> {
    static uint32_t HashElement(const VKDFaceData& f) {
        const uint32_t k = f.GetVertexCount();
        uint32_t s = k;
        for (uint32_t i = 0; i < k; ++i) s = HashCombine(s, f.GetIndex(i));
        return s;
    }
};

template <class E>
struct VKUFlyWeightTraits<std::vector<E>> : VKUVectorTraits<E> {};

template <>
struct VKUFlyWeightTraits<VKDWeightMap> {
    using Value = VKDWeightMap;
    using Holder = VKCFlyweightDataT<Value>;
    using Shared = VKIFlyweightDataT<Value>;
    static uint32_t Hash(const Value& v) {
        uint32_t s = 0;
        for (const auto& [key, weight] : v) s = HashCombine(s, HashCombine(HashCombine(0, key), HashDouble(weight)));
        return s;
    }
    static bool Equal(const Value& a, const Value& b) { return a == b; }
    static std::shared_ptr<Holder> Create(const Value& v) { return std::make_shared<Holder>(v); }
    static const Value& ValueOf(const Holder& h) { return h.GetData(); }
};

template <class Traits>
class VKCFlyweightFactoryT {
public:
    using Value = typename Traits::Value;
    using Holder = typename Traits::Holder;

    virtual ~VKCFlyweightFactoryT() = default;

    std::shared_ptr<Holder> Share(const Value& value) {
        const uint32_t hash = Traits::Hash(value);
        std::lock_guard<std::mutex> lock(m_mutex);
        if (auto found = FindLocked(value, hash)) return found;
        auto holder = Traits::Create(value);
        m_index.emplace(hash, holder);  // after the entries of equal hash
        return holder;
    }

    std::shared_ptr<Holder> Find(const Value& value, uint32_t hash) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return FindLocked(value, hash);
    }

    size_t GetIndexSize() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_index.size();
    }

private:
    std::shared_ptr<Holder> FindLocked(const Value& value, uint32_t hash) {
        auto [it, end] = m_index.equal_range(hash);
        while (it != end) {
            auto holder = it->second.lock();
            if (!holder) {
                it = m_index.erase(it);
                continue;
            }
            if (Traits::Equal(Traits::ValueOf(*holder), value)) return holder;
            ++it;
        }
        return nullptr;
    }

    std::multimap<uint32_t, std::weak_ptr<Holder>> m_index;
    std::mutex m_mutex;
};

} // namespace Velkor
