/*
 * Turns the 16 identifier bytes into their 36-character text and back, and fills them from memory
 * or the GUID source. Parse and ToString share one layout, with dashes at text positions 8, 13, 18
 * and 23, so the two have to change together.
 */
#include "velkor/core/VKDUuid.h"

#include <cstring>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTUuid.h"
#include "velkor/core/VKUHash.h"

namespace Velkor {

namespace {

int HexValue(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsDashPosition(size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

} // namespace

// The result can be dropped: m_bytes starts zeroed and a failed Parse never writes to it.
VKDUuid::VKDUuid(const Zantor::ZTString& text) { Parse(text); }

void VKDUuid::FromBytes(const uint8_t* bytes) noexcept { std::memcpy(m_bytes.data(), bytes, 16); }

bool VKDUuid::IsNil() const noexcept {
    for (uint8_t b : m_bytes)
        if (b) return false;
    return true;
}

uint32_t VKDUuid::Hash() const noexcept {
    uint32_t seed = 0;
    for (uint8_t b : m_bytes) seed = HashCombine(seed, b);
    return seed;
}

void VKDUuid::Generate() { Zantor::CreateGuidBytes(m_bytes.data()); }

bool VKDUuid::Parse(const Zantor::ZTString& text) {
    Zantor::ZTData utf8;
    Zantor::StringToUTF8(utf8, text);
    if (utf8.GetSize() != 36) return false;
    const uint8_t* s = utf8.GetBytes();
    std::array<uint8_t, 16> bytes{};
    size_t out = 0;
    for (size_t i = 0; i < 36;) {
        if (IsDashPosition(i)) {
            if (s[i] != '-') return false;
            ++i;
            continue;
        }
        // Digit pairs start at 0, 2, 4, 6, 9 and so on up to 34, so i + 1 stays inside the text;
        // "1F" gives 1 and 15, stored as 0x1f.
        const int hi = HexValue(s[i]), lo = HexValue(s[i + 1]);
        if (hi < 0 || lo < 0 || IsDashPosition(i + 1)) return false;
        bytes[out++] = uint8_t(hi << 4 | lo);
        i += 2;
    }
    // Stored only after the last digit has passed, so a late failure changes nothing.
    m_bytes = bytes;
    return true;
}

Zantor::ZTString VKDUuid::ToString() const {
    static const char digits[] = "0123456789abcdef";
    char text[37];
    size_t o = 0;
    for (size_t i = 0; i < 16; ++i) {
        text[o++] = digits[m_bytes[i] >> 4];
        text[o++] = digits[m_bytes[i] & 15];
        // 32 digits, 4 dashes and the terminator fill the 37 places exactly.
        if (i == 3 || i == 5 || i == 7 || i == 9) text[o++] = '-';
    }
    text[o] = 0;
    return Zantor::ZTString(text);
}

} // namespace Velkor
