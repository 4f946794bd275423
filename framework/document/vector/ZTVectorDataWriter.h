#pragma once
// A big-endian writer that appends to a growing byte buffer; values can be patched at earlier offsets.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#include "framework/foundation/ZTData.h"

namespace Zantor {

class ZTVectorDataWriter {
public:
    const uint8_t* GetBytes() const { return m_base; }
    int64_t GetPosition() const { return int64_t(m_size); }
    void Reserve(size_t count) {
        if (count > m_capacity) Grow(count);
    }
    // The bytes written, as the value; the writer is empty after.
    ZTData Take() {
        m_data.SetSize(int32_t(m_size));
        m_base = nullptr;
        m_size = m_capacity = 0;
        return std::move(m_data);
    }

    void WriteUInt32(uint32_t v) {
        v = __builtin_bswap32(v);
        std::memcpy(Room(4), &v, 4);
    }
    void WriteInt32(int32_t v) { WriteUInt32(uint32_t(v)); }
    void WriteUInt64(uint64_t v) {
        v = __builtin_bswap64(v);
        std::memcpy(Room(8), &v, 8);
    }
    void WriteFloat(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        WriteUInt32(bits);
    }
    // Every double of the value is one the reader refuses when it is no finite number: it is stored as the
    // nearest finite one, not a number as 0, so that what is written always reads back.
    void WriteDouble(double v) {
        v = Finite(v);
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        WriteUInt64(bits);
    }
    // A float of a field the reader refuses when it is no finite number, stored as the nearest finite one.
    void WriteFiniteFloat(float v) { WriteFloat(Finite(v)); }
    void PatchUInt32(int64_t offset, uint32_t v) {
        v = __builtin_bswap32(v);
        std::memcpy(m_base + offset, &v, 4);
    }

private:
    static constexpr size_t kFirstCapacity = 256;

    template <class T>
    static T Finite(T v) {
        if (v != v) return T(0);
        return std::clamp(v, std::numeric_limits<T>::lowest(), std::numeric_limits<T>::max());
    }

    // count more bytes at the end, the buffer growing by doubling.
    uint8_t* Room(size_t count) {
        if (m_size + count > m_capacity) Grow(m_size + count);
        uint8_t* p = m_base + m_size;
        m_size += count;
        return p;
    }
    // The data keeps only its size's bytes when it moves: the size is brought up to date first.
    void Grow(size_t need) {
        m_data.SetSize(int32_t(m_size));
        m_capacity = std::max({need, m_capacity * 2, kFirstCapacity});
        m_data.Reserve(int32_t(m_capacity));
        m_base = m_data.GetWritableBytes();
    }

    ZTData m_data;
    uint8_t* m_base = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

} // namespace Zantor
