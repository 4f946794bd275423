#pragma once
// The 16-byte identifier of the library's names, its bytes in the order of the text form
// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" (byte 0 = the first two digits). Not the framework's ZTUuid,
// whose text groups differ.
#include <array>
#include <cstdint>

#include "framework/foundation/ZTString.h"

namespace Velkor {

class VKDUuid {
public:
    VKDUuid() = default;
    // Bad text leaves the identifier nil.
    explicit VKDUuid(const Zantor::ZTString& text);

    void Clear() noexcept { m_bytes.fill(0); }
    void Assign(const VKDUuid& other) noexcept { m_bytes = other.m_bytes; }
    void FromBytes(const uint8_t* bytes) noexcept;
    const uint8_t* GetData() const noexcept { return m_bytes.data(); }

    bool IsNil() const noexcept;
    bool IsValid() const noexcept { return !IsNil(); }
    bool Equals(const VKDUuid& other) const noexcept { return m_bytes == other.m_bytes; }
    // Unsigned bytes, byte 0 first.
    bool Less(const VKDUuid& other) const noexcept { return m_bytes < other.m_bytes; }
    uint32_t Hash() const noexcept;

    // A new random identifier from the system's GUID source.
    void Generate();
    // Exactly 36 characters 8-4-4-4-12, digits of either case, nothing skipped; false keeps the old bytes.
    // A text holding an unpaired surrogate throws ZTException code 1.
    bool Parse(const Zantor::ZTString& text);
    // Lower-case digits, 8-4-4-4-12.
    Zantor::ZTString ToString() const;

    bool operator==(const VKDUuid& other) const noexcept { return Equals(other); }
    bool operator<(const VKDUuid& other) const noexcept { return Less(other); }

private:
    std::array<uint8_t, 16> m_bytes{};
};

} // namespace Velkor
