#pragma once
// A big-endian writer that appends to a growing byte buffer; values can be patched at earlier offsets.
#include <cstdint>
#include <cstring>
#include <vector>

namespace Zantor {

class ZTVectorDataWriter {
public:
    const uint8_t* GetBytes() const { return m_bytes.data(); }
    int64_t GetPosition() const { return int64_t(m_size); }
    void Reserve(size_t count) {
        if (count > m_bytes.size()) m_bytes.resize(count);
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
    void WriteDouble(double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        WriteUInt64(bits);
    }
    void PatchUInt32(int64_t offset, uint32_t v) {
        v = __builtin_bswap32(v);
        std::memcpy(m_bytes.data() + offset, &v, 4);
    }

private:
    // count more bytes at the end, the buffer growing by doubling.
    uint8_t* Room(size_t count) {
        if (m_size + count > m_bytes.size()) m_bytes.resize((m_size + count) * 2);
        uint8_t* p = m_bytes.data() + m_size;
        m_size += count;
        return p;
    }

    std::vector<uint8_t> m_bytes;
    size_t m_size = 0;
};

} // namespace Zantor
