#pragma once
// A 16-byte unique identifier and its text form: 32 lower-case hexadecimal digits with a dash after the
// bytes 4, 6, 8 and 10 (groups of 10, 4, 4, 4 and 10 digits), as catalogs store it and pages receive it.
#include <array>
#include <cstdint>

namespace Zantor {

class ZTString;

// Fills 16 bytes with a new random (version 4) value, in network byte order.
void CreateGuidBytes(uint8_t bytes[16]);

class ZTUuid {
public:
    using Bytes = std::array<uint8_t, 16>;

    // A new unique value.
    ZTUuid();
    // length must be 16, else ZTException code 2.
    ZTUuid(const uint8_t* bytes, int32_t length);
    ZTUuid(const ZTUuid&) = default;
    ZTUuid& operator=(const ZTUuid&) = default;
    virtual ~ZTUuid() = default;

    void Assign(const ZTUuid& other) { m_bytes = other.m_bytes; }
    // As the constructor; the value is unchanged when it throws.
    void SetBytes(const uint8_t* bytes, int32_t length);
    const Bytes& GetBytes() const { return m_bytes; }

    bool IsEqual(const ZTUuid& other) const { return m_bytes == other.m_bytes; }
    // Byte by byte from byte 0, unsigned.
    bool Less(const ZTUuid& other) const { return m_bytes < other.m_bytes; }
    bool operator==(const ZTUuid& other) const { return IsEqual(other); }
    bool operator<(const ZTUuid& other) const { return Less(other); }

    void ToString(ZTString& out) const;
    // Exactly 36 units, dashes skipped wherever they stand, digits of either case; any other length
    // leaves the value unchanged. Never fails: a unit that is no digit reads as 0.
    void FromString(const ZTString& text);

private:
    Bytes m_bytes{};
};

} // namespace Zantor
