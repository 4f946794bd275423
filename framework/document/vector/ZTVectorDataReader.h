#pragma once
// A big-endian cursor over one VectorData value, held in memory. Every read is checked against the end
// of the value: reading past it, or seeking outside it, throws ZTException code 1.
#include <cstdint>
#include <cstring>

namespace Zantor {

class ZTVectorDataReader {
public:
    static constexpr int16_t kDamagedCode = 1;

    ZTVectorDataReader(const uint8_t* bytes, int64_t size) : m_bytes(bytes), m_size(size) {}

    int64_t GetSize() const { return m_size; }
    int64_t GetPosition() const { return m_position; }
    int64_t GetRemaining() const { return m_size - m_position; }
    // A position beyond the end is refused (the end itself is allowed).
    void Seek(int64_t position) {
        if (position < 0 || position > m_size) Fail("position outside the value");
        m_position = position;
    }

    uint32_t ReadUInt32() {
        const uint8_t* p = Take(4);
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
    }
    int32_t ReadInt32() { return int32_t(ReadUInt32()); }
    uint64_t ReadUInt64() {
        const uint64_t high = ReadUInt32();
        return high << 32 | ReadUInt32();
    }
    float ReadFloat() {
        const uint32_t bits = ReadUInt32();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    double ReadDouble() {
        const uint64_t bits = ReadUInt64();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    // Throws the damaged-data failure with its reason.
    [[noreturn]] static void Fail(const char* reason);

private:
    const uint8_t* Take(int64_t count) {
        if (count > m_size - m_position) Fail("read past the end of the value");
        const uint8_t* p = m_bytes + m_position;
        m_position += count;
        return p;
    }

    const uint8_t* m_bytes;
    int64_t m_size;
    int64_t m_position = 0;
};

} // namespace Zantor
