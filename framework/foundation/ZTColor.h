/*
 * Holds colours of five models as sets of channels, without converting between the models.
 * Components enter through constructors or setters, are widened to full scale by the channel, and
 * come back through getters that one macro writes for each channel. A colour has no state besides
 * its channels, so copying or comparing it means copying or comparing those.
 */
#pragma once
// Colour values built from full-scale channels: a component of depth n is stored by repeating its bits
// from bit 31 down, so one value can be written and read at any depth.
#include <cstdint>

namespace Zantor {

// 2^n - 1 for n in 1..31, 0xFFFFFFFF for 32 (the shift count is taken modulo 32).
uint32_t MaxValueOfBits(int32_t n);

// One colour component on a scale from 0 to 0xFFFFFFFF. Repeating the bits takes the largest value
// of a depth to the top of the scale: 8-bit 0xFF and 16-bit 0xFFFF both become 0xFFFFFFFF, where a
// plain left shift would leave 0xFF000000 and 0xFFFF0000. Reading at the depth used for writing
// returns the same value.
class ZTChannel {
public:
    ZTChannel() = default;
    // The width of the argument sets the depth: 0x80 as uint8_t is stored as 0x80808080, but as
    // uint32_t it stays 0x00000080. A plain int is ambiguous between the three and must be cast.
    explicit ZTChannel(uint8_t v) { Set8(v); }
    explicit ZTChannel(uint16_t v) { Set16(v); }
    explicit ZTChannel(uint32_t v) : m_value(v) {}
    ZTChannel(const ZTChannel&) = default;
    ZTChannel& operator=(const ZTChannel&) = default;
    // With a virtual member, an object is more than its 32-bit value, so channels and the colours
    // made of them must not be copied or compared as raw bytes.
    virtual ~ZTChannel() = default;

    void Assign(const ZTChannel& other) { m_value = other.m_value; }
    // The multiplication puts the byte in all four places: 0x12 gives 0x12121212. Higher bits are
    // masked off and not clamped, so 0x100 counts as 0.
    void Set8(uint32_t v) { m_value = (v & 0xFFu) * 0x01010101u; }
    void Set16(uint32_t v) { m_value = (v & 0xFFFFu) * 0x00010001u; }
    void Set32(uint32_t v) { m_value = v; }
    // v must fit in n bits (1..32).
    void SetBits(uint32_t v, int32_t n);

    // Narrower reads cut off the low bits without rounding: a channel set to 16-bit 0x12FF reads
    // as 0x12 here.
    uint32_t Get8() const { return m_value >> 24; }
    uint32_t Get16() const { return m_value >> 16; }
    uint32_t Get32() const { return m_value; }
    // The top n bits, n in 1..32.
    uint32_t GetBits(int32_t n) const;

    // Compares all 32 bits, so 8-bit 0x80 (0x80808080) and 16-bit 0x8000 (0x80008000) differ
    // although Get8 gives 0x80 for both.
    bool operator==(const ZTChannel& other) const { return m_value == other.m_value; }

private:
    uint32_t m_value = 0;
};

// For Red this writes GetRed, GetRed8, GetRed16 and GetRedBits; the name without a number returns
// the full 32-bit value, not 8 bits. The macro is undefined again at the end of the header.
#define ZT_COLOR_CHANNEL_GETTERS(Name, member)                              \
    uint32_t Get##Name() const { return member.Get32(); }                   \
    uint32_t Get##Name##8() const { return member.Get8(); }                 \
    uint32_t Get##Name##16() const { return member.Get16(); }               \
    uint32_t Get##Name##Bits(int32_t n) const { return member.GetBits(n); }

class ZTRGBColor {
public:
    ZTRGBColor() = default;
    // As with the channel, the argument width chooses the depth: 255 as uint8_t is full intensity,
    // while 255 as uint32_t is almost none. Other depths need the constructor with four arguments.
    ZTRGBColor(uint8_t r, uint8_t g, uint8_t b) { SetRGB8(r, g, b); }
    ZTRGBColor(uint16_t r, uint16_t g, uint16_t b) { SetRGB16(r, g, b); }
    ZTRGBColor(uint32_t r, uint32_t g, uint32_t b) { SetRGB32(r, g, b); }
    ZTRGBColor(uint32_t r, uint32_t g, uint32_t b, int32_t depth) { SetRGB(r, g, b, depth); }
    ZTRGBColor(const ZTRGBColor&) = default;
    ZTRGBColor& operator=(const ZTRGBColor&) = default;
    virtual ~ZTRGBColor() = default;

    void Assign(const ZTRGBColor& other) { *this = other; }
    void SetRGB8(uint32_t r, uint32_t g, uint32_t b);
    void SetRGB16(uint32_t r, uint32_t g, uint32_t b);
    void SetRGB32(uint32_t r, uint32_t g, uint32_t b);
    void SetRGB(uint32_t r, uint32_t g, uint32_t b, int32_t depth);

    ZT_COLOR_CHANNEL_GETTERS(Red, m_red)
    ZT_COLOR_CHANNEL_GETTERS(Green, m_green)
    ZT_COLOR_CHANNEL_GETTERS(Blue, m_blue)

    bool IsEqual(const ZTRGBColor& other) const;
    bool operator==(const ZTRGBColor& other) const { return IsEqual(other); }

private:
    ZTChannel m_red, m_green, m_blue;
};

// Ink amounts; 0 is no ink.
class ZTCMYKColor {
public:
    ZTCMYKColor() = default;
    // There is no 8-bit overload here, so bytes passed without a depth widen silently and are
    // taken as 32-bit values: 255 would be next to no ink. Such values need SetCMYK8 or a depth of
    // 8.
    ZTCMYKColor(uint32_t c, uint32_t m, uint32_t y, uint32_t k) { SetCMYK32(c, m, y, k); }
    ZTCMYKColor(uint32_t c, uint32_t m, uint32_t y, uint32_t k, int32_t depth) { SetCMYK(c, m, y, k, depth); }
    ZTCMYKColor(const ZTCMYKColor&) = default;
    ZTCMYKColor& operator=(const ZTCMYKColor&) = default;
    virtual ~ZTCMYKColor() = default;

    void Assign(const ZTCMYKColor& other) { *this = other; }
    void SetCMYK8(uint32_t c, uint32_t m, uint32_t y, uint32_t k);
    void SetCMYK32(uint32_t c, uint32_t m, uint32_t y, uint32_t k);
    void SetCMYK(uint32_t c, uint32_t m, uint32_t y, uint32_t k, int32_t depth);

    ZT_COLOR_CHANNEL_GETTERS(Cyan, m_cyan)
    ZT_COLOR_CHANNEL_GETTERS(Magenta, m_magenta)
    ZT_COLOR_CHANNEL_GETTERS(Yellow, m_yellow)
    ZT_COLOR_CHANNEL_GETTERS(Black, m_black)

    bool IsEqual(const ZTCMYKColor& other) const;
    bool operator==(const ZTCMYKColor& other) const { return IsEqual(other); }

private:
    ZTChannel m_cyan, m_magenta, m_yellow, m_black;
};

// Hue 0..65535 at 16 bits stands for 0..360 degrees; saturation and value 0..65535 for 0..1.
class ZTHSVColor {
public:
    ZTHSVColor() = default;
    ZTHSVColor(uint32_t h, uint32_t s, uint32_t v) { SetHSV32(h, s, v); }
    ZTHSVColor(uint32_t h, uint32_t s, uint32_t v, int32_t depth) { SetHSV(h, s, v, depth); }
    ZTHSVColor(const ZTHSVColor&) = default;
    ZTHSVColor& operator=(const ZTHSVColor&) = default;
    virtual ~ZTHSVColor() = default;

    void Assign(const ZTHSVColor& other) { *this = other; }
    // A hue of 120 degrees is a third of the range, 21845 or 0x5555, and is stored as 0x55555555.
    // Hues 0 and 65535 are the same angle but different stored values, so IsEqual tells them
    // apart.
    void SetHSV16(uint32_t h, uint32_t s, uint32_t v);
    void SetHSV32(uint32_t h, uint32_t s, uint32_t v);
    void SetHSV(uint32_t h, uint32_t s, uint32_t v, int32_t depth);

    ZT_COLOR_CHANNEL_GETTERS(Hue, m_hue)
    ZT_COLOR_CHANNEL_GETTERS(Saturation, m_saturation)
    ZT_COLOR_CHANNEL_GETTERS(Value, m_value)

    bool IsEqual(const ZTHSVColor& other) const;
    bool operator==(const ZTHSVColor& other) const { return IsEqual(other); }

private:
    ZTChannel m_hue, m_saturation, m_value;
};

// Lightness comes before saturation in the arguments, so the second and third values are not
// interchangeable with those of ZTHSVColor.
class ZTHLSColor {
public:
    ZTHLSColor() = default;
    ZTHLSColor(uint32_t h, uint32_t l, uint32_t s) { SetHLS32(h, l, s); }
    ZTHLSColor(uint32_t h, uint32_t l, uint32_t s, int32_t depth) { SetHLS(h, l, s, depth); }
    ZTHLSColor(const ZTHLSColor&) = default;
    ZTHLSColor& operator=(const ZTHLSColor&) = default;
    virtual ~ZTHLSColor() = default;

    void Assign(const ZTHLSColor& other) { *this = other; }
    void SetHLS32(uint32_t h, uint32_t l, uint32_t s);
    void SetHLS(uint32_t h, uint32_t l, uint32_t s, int32_t depth);

    ZT_COLOR_CHANNEL_GETTERS(Hue, m_hue)
    ZT_COLOR_CHANNEL_GETTERS(Lightness, m_lightness)
    ZT_COLOR_CHANNEL_GETTERS(Saturation, m_saturation)

    bool IsEqual(const ZTHLSColor& other) const;
    bool operator==(const ZTHLSColor& other) const { return IsEqual(other); }

private:
    ZTChannel m_hue, m_lightness, m_saturation;
};

// At 16 bits L is 0..65535 for L* 0..100; a and b are 257 x (a* + 128), so neutral is 0x8080.
class ZTLabColor {
public:
    // No default constructor and no setters: the values are given here, and a later change means
    // assigning a whole new colour.
    ZTLabColor(uint16_t l, uint16_t a, uint16_t b);
    ZTLabColor(uint32_t l, uint32_t a, uint32_t b);
    virtual ~ZTLabColor() = default;
    ZTLabColor(const ZTLabColor&) = default;
    ZTLabColor& operator=(const ZTLabColor&) = default;

    ZT_COLOR_CHANNEL_GETTERS(L, m_l)
    ZT_COLOR_CHANNEL_GETTERS(A, m_a)
    ZT_COLOR_CHANNEL_GETTERS(B, m_b)

    bool IsEqual(const ZTLabColor& other) const;
    bool operator==(const ZTLabColor& other) const { return IsEqual(other); }

private:
    // A neutral a or b is 257 x 128 = 0x8080, stored as 0x80808080, so an 8-bit read gives 128.
    ZTChannel m_l, m_a, m_b;
};

#undef ZT_COLOR_CHANNEL_GETTERS

} // namespace Zantor
