#pragma once
// The store of one shared type: an index from a 32-bit hash to weak pointers of holders, in insertion
// order within a hash. The index hash may sample the value (every hundredth element of an array); each
// entry also keeps a hash of the whole value, made once, so that values agreeing at the samples are told
// apart without comparing each in full. It never keeps a holder alive; expired entries are dropped when a
// search meets them. One mutex per store: 3D files are read on job threads.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "velkor/core/VKIFlyweightDataT.h"
#include "velkor/core/VKUHash.h"

namespace Velkor {

// Any NaN among the floats (exponent all ones, fraction not zero). Integer lanes only: exact.
inline bool HasNaN(const float* values, size_t count) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i magnitude = _mm_set1_epi32(0x7FFFFFFF), infinity = _mm_set1_epi32(0x7F800000);
    __m128i nan = _mm_setzero_si128();
    for (; i + 4 <= count; i += 4) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + i));
        nan = _mm_or_si128(nan, _mm_cmpgt_epi32(_mm_and_si128(x, magnitude), infinity));
    }
    if (_mm_movemask_epi8(nan)) return true;
#endif
    for (; i < count; ++i) {
        uint32_t bits;
        std::memcpy(&bits, values + i, 4);
        if ((bits & 0x7FFFFFFFu) > 0x7F800000u) return true;
    }
    return false;
}

// Whether a value can equal anything: a float array holding a NaN equals nothing, itself included.
template <class T>
bool CanEqual(const T&) {
    return true;
}
inline bool CanEqual(const std::vector<Imath::V3f>& v) {
    static_assert(sizeof(Imath::V3f) == 3 * sizeof(float));
    return v.empty() || !HasNaN(&v.data()->x, v.size() * 3);
}
inline bool CanEqual(const std::vector<Imath::V2f>& v) {
    static_assert(sizeof(Imath::V2f) == 2 * sizeof(float));
    return v.empty() || !HasNaN(&v.data()->x, v.size() * 2);
}

// Element equality of a held array without NaNs and another: equal bytes are then equal floats, and
// where the bytes differ the floats decide (0.0 equals -0.0, a NaN equals nothing).
template <class E>
bool EqualToHeld(const std::vector<E>& held, const std::vector<E>& other) {
    if (held.size() != other.size()) return false;
    if constexpr (std::is_same_v<E, Imath::V3f> || std::is_same_v<E, Imath::V2f>) {
        if (held.empty() || std::memcmp(held.data(), other.data(), held.size() * sizeof(E)) == 0) return true;
    }
    return held == other;
}

// The holder of one shared value; whether it can equal anything is settled once, when it is made.
template <class T>
class VKCFlyweightDataT final : public VKIFlyweightDataT<T> {
public:
    explicit VKCFlyweightDataT(const T& value) : m_value(value), m_canEqual(CanEqual(m_value)) {}
    const T& GetData() const override { return m_value; }
    bool CanEqualAnything() const noexcept { return m_canEqual; }

private:
    T m_value;
    const bool m_canEqual;
};

// Vectors hash every hundredth element for the index and every element for the whole hash; equality
// always compares all of them.
template <class T>
struct VKUFlyWeightTraits;

template <class E>
struct VKUVectorTraits {
    using Value = std::vector<E>;
    using Holder = VKCFlyweightDataT<Value>;
    using Shared = VKIFlyweightDataT<Value>;
    static constexpr size_t kSampleStep = 100;
    static uint32_t HashEvery(const Value& v, size_t step) {
        uint32_t s = 0;
        for (size_t i = 0; i < v.size(); i += step) s = HashCombine(s, VKUFlyWeightTraits<E>::HashElement(v[i]));
        return s;
    }
    static uint32_t Hash(const Value& v) { return HashEvery(v, kSampleStep); }
    static uint32_t WholeHash(const Value& v) { return HashEvery(v, 1); }
    static bool Matches(const Holder& h, const Value& v) { return h.CanEqualAnything() && EqualToHeld(h.GetData(), v); }
    static std::shared_ptr<Holder> Create(const Value& v) { return std::make_shared<Holder>(v); }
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
    // The index hash already takes every entry.
    static uint32_t WholeHash(const Value& v) { return Hash(v); }
    static bool Matches(const Holder& h, const Value& v) { return h.GetData() == v; }
    static std::shared_ptr<Holder> Create(const Value& v) { return std::make_shared<Holder>(v); }
};

template <class Traits>
class VKCFlyweightFactoryT {
public:
    using Value = typename Traits::Value;
    using Holder = typename Traits::Holder;

    virtual ~VKCFlyweightFactoryT() = default;

    std::shared_ptr<Holder> Share(const Value& value) {
        const uint32_t hash = Traits::Hash(value), whole = Traits::WholeHash(value);
        std::lock_guard<std::mutex> lock(m_mutex);
        if (auto found = FindLocked(value, hash, whole)) return found;
        auto holder = Traits::Create(value);
        m_index.emplace(Key{hash, whole}, holder);  // after the entries of equal hashes
        return holder;
    }

    std::shared_ptr<Holder> Find(const Value& value, uint32_t hash) {
        const uint32_t whole = Traits::WholeHash(value);
        std::lock_guard<std::mutex> lock(m_mutex);
        return FindLocked(value, hash, whole);
    }

    size_t GetIndexSize() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_index.size();
    }

private:
    // The index hash first, the whole hash breaking its ties.
    using Key = std::pair<uint32_t, uint32_t>;

    // Equal values have equal whole hashes: only entries whose whole hash agrees are compared in full.
    std::shared_ptr<Holder> FindLocked(const Value& value, uint32_t hash, uint32_t whole) {
        auto [it, end] = m_index.equal_range(Key{hash, whole});
        while (it != end) {
            auto holder = it->second.lock();
            if (!holder) {
                it = m_index.erase(it);
                continue;
            }
            if (Traits::Matches(*holder, value)) return holder;
            ++it;
        }
        return nullptr;
    }

    std::multimap<Key, std::weak_ptr<Holder>> m_index;
    std::mutex m_mutex;
};

} // namespace Velkor
