#pragma once
// A big-endian writer that appends to a growing byte buffer; values can be patched at earlier offsets.
#include <cstdint>
#include <cstring>
#include <vector>

namespace Zantor {

class ZTVectorDataWriter {
public:
    std::vector<uint8_t>& GetBytes() { return m_bytes; }
    const std::vector<uint8_t>& GetBytes() const { return m_bytes; }
    int64_t GetPosition() const { return int64_t(m_bytes.size()); }
    void Reserve(size_t count) { m_bytes.reserve(count); }

    void WriteUInt32(uint32_t v) {
        const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
        m_bytes.insert(m_bytes.end(), b, b + 4);
    }
    void WriteInt32(int32_t v) { WriteUInt32(uint32_t(v)); }
    void WriteUInt64(uint64_t v) {
        WriteUInt32(uint32_t(v >> 32));
        WriteUInt32(uint32_t(v));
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
        uint8_t* p = m_bytes.data() + offset;
        p[0] = uint8_t(v >> 24);
        p[1] = uint8_t(v >> 16);
        p[2] = uint8_t(v >> 8);
        p[3] = uint8_t(v);
    }

private:
    std::vector<uint8_t> m_bytes;
};

} // namespace Zantor
