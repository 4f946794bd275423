#pragma once
// Big-endian byte records of the 3D tables: a writer into bytes and a reader that checks every count
// against the bytes left before it takes or allocates anything.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"

namespace Zantor {

class ZT3DBlobWriter {
public:
    void U32(uint32_t v) {
        const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
        m_bytes.insert(m_bytes.end(), b, b + 4);
    }
    void I32(int32_t v) { U32(uint32_t(v)); }
    void F32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        U32(bits);
    }
    void F64(double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        U32(uint32_t(bits >> 32));
        U32(uint32_t(bits));
    }
    void Bytes(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        m_bytes.insert(m_bytes.end(), b, b + n);
    }
    size_t Size() const { return m_bytes.size(); }
    std::shared_ptr<ZTData> Take() const {
        return std::make_shared<ZTData>(m_bytes.data(), int32_t(m_bytes.size()));
    }

private:
    std::vector<uint8_t> m_bytes;
};

class ZT3DBlobReader {
public:
    ZT3DBlobReader(const uint8_t* bytes, size_t size) : m_p(bytes), m_left(size) {}
    explicit ZT3DBlobReader(const ZTData& data) : ZT3DBlobReader(data.GetBytes(), size_t(data.GetSize())) {}

    uint32_t U32() {
        const uint8_t* b = Take(4);
        return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    }
    int32_t I32() { return int32_t(U32()); }
    float F32() {
        const uint32_t bits = U32();
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    double F64() {
        const uint64_t bits = uint64_t(U32()) << 32 | U32();
        double v;
        std::memcpy(&v, &bits, 8);
        return v;
    }
    const uint8_t* Take(size_t n) {
        if (n > m_left) throw ZTException(1, __FILE__, __LINE__, "3D record ends early");
        const uint8_t* b = m_p;
        m_p += n;
        m_left -= n;
        return b;
    }
    // A count of records of recordSize bytes each; fails before anything is allocated when the bytes left
    // cannot hold them. Counts of 0 or less are 0.
    size_t Count(size_t recordSize) {
        const int32_t n = I32();
        if (n <= 0) return 0;
        if (recordSize && size_t(n) > m_left / recordSize) throw ZTException(1, __FILE__, __LINE__, "3D count too large");
        return size_t(n);
    }
    size_t Left() const { return m_left; }

private:
    const uint8_t* m_p;
    size_t m_left;
};

} // namespace Zantor
