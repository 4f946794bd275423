/*
 * Fills and compares the colour classes channel by channel. Setters of a fixed depth call the
 * matching channel setter, and those with a depth argument go through one shared dispatch; either
 * way the channel ends up holding a 32-bit value. The depth itself is not kept, so reading and
 * comparing work the same however a colour was set.
 */
#include "framework/foundation/ZTColor.h"

namespace Zantor {
namespace {

// The per-depth dispatch of the colour setters.
void SetAtDepth(ZTChannel& channel, uint32_t v, int32_t depth) {
    // At 8 and 16 bits the channel masks off higher bits, but SetBits expects a value that already
    // fits. A depth outside 1..32 ends there as a channel of 0.
    switch (depth) {
    case 8: channel.Set8(v); break;
    case 16: channel.Set16(v); break;
    case 32: channel.Set32(v); break;
    default: channel.SetBits(v, depth); break;
    }
}

} // namespace

// For n = 8 the shift is 24, which leaves 0xFF. For n = 0 the masked shift is 0, so the result is
// 0xFFFFFFFF and not 0.
uint32_t MaxValueOfBits(int32_t n) { return 0xFFFFFFFFu >> (uint32_t(32 - n) & 31u); }

void ZTChannel::SetBits(uint32_t v, int32_t n) {
    switch (n) {
    case 8: Set8(v); return;
    case 16: Set16(v); return;
    case 32: m_value = v; return;
    case 1:
    case 2:
    case 4: {
        uint32_t value = v;
        // These depths divide 32, so whole copies fill the channel exactly: with n = 4, 0xA grows
        // to 0xAA, 0xAAA and on to 0xAAAAAAAA.
        for (int32_t filled = n; filled < 32; filled += n) value = (value << n) | v;
        m_value = value;
        return;
    }
    default: break;
    }
    if (n <= 0 || n > 32) {
        m_value = 0;
        return;
    }
    // Copies from the top down; the last one is cut off at bit 0.
    uint64_t bits = 0;
    // For n = 10 the shifts are 54, 44, 34 and 24: three whole copies and the top 2 bits of a
    // fourth land in the upper half. Working in 64 bits keeps the last shift from going negative.
    for (int32_t shift = 64 - n; shift > 32 - n; shift -= n) bits |= uint64_t(v) << shift;
    m_value = uint32_t(bits >> 32);
}

uint32_t ZTChannel::GetBits(int32_t n) const {
    if (n <= 0) return 0;
    // Depth 32 is answered without a shift, and depth 0 before it, because shifting a 32-bit value
    // by 32 is undefined.
    if (n >= 32) return m_value;
    return m_value >> (32 - n);
}

void ZTRGBColor::SetRGB8(uint32_t r, uint32_t g, uint32_t b) {
    m_red.Set8(r);
    m_green.Set8(g);
    m_blue.Set8(b);
}

void ZTRGBColor::SetRGB16(uint32_t r, uint32_t g, uint32_t b) {
    m_red.Set16(r);
    m_green.Set16(g);
    m_blue.Set16(b);
}

void ZTRGBColor::SetRGB32(uint32_t r, uint32_t g, uint32_t b) {
    m_red.Set32(r);
    m_green.Set32(g);
    m_blue.Set32(b);
}

void ZTRGBColor::SetRGB(uint32_t r, uint32_t g, uint32_t b, int32_t depth) {
    SetAtDepth(m_red, r, depth);
    SetAtDepth(m_green, g, depth);
    SetAtDepth(m_blue, b, depth);
}

bool ZTRGBColor::IsEqual(const ZTRGBColor& o) const {
    return m_red == o.m_red && m_green == o.m_green && m_blue == o.m_blue;
}

void ZTCMYKColor::SetCMYK8(uint32_t c, uint32_t m, uint32_t y, uint32_t k) {
    m_cyan.Set8(c);
    m_magenta.Set8(m);
    m_yellow.Set8(y);
    m_black.Set8(k);
}

void ZTCMYKColor::SetCMYK32(uint32_t c, uint32_t m, uint32_t y, uint32_t k) {
    m_cyan.Set32(c);
    m_magenta.Set32(m);
    m_yellow.Set32(y);
    m_black.Set32(k);
}

void ZTCMYKColor::SetCMYK(uint32_t c, uint32_t m, uint32_t y, uint32_t k, int32_t depth) {
    SetAtDepth(m_cyan, c, depth);
    SetAtDepth(m_magenta, m, depth);
    SetAtDepth(m_yellow, y, depth);
    SetAtDepth(m_black, k, depth);
}

bool ZTCMYKColor::IsEqual(const ZTCMYKColor& o) const {
    return m_cyan == o.m_cyan && m_magenta == o.m_magenta && m_yellow == o.m_yellow && m_black == o.m_black;
}

void ZTHSVColor::SetHSV16(uint32_t h, uint32_t s, uint32_t v) {
    m_hue.Set16(h);
    m_saturation.Set16(s);
    m_value.Set16(v);
}

void ZTHSVColor::SetHSV32(uint32_t h, uint32_t s, uint32_t v) {
    m_hue.Set32(h);
    m_saturation.Set32(s);
    m_value.Set32(v);
}

void ZTHSVColor::SetHSV(uint32_t h, uint32_t s, uint32_t v, int32_t depth) {
    SetAtDepth(m_hue, h, depth);
    SetAtDepth(m_saturation, s, depth);
    SetAtDepth(m_value, v, depth);
}

bool ZTHSVColor::IsEqual(const ZTHSVColor& o) const {
    return m_hue == o.m_hue && m_saturation == o.m_saturation && m_value == o.m_value;
}

void ZTHLSColor::SetHLS32(uint32_t h, uint32_t l, uint32_t s) {
    m_hue.Set32(h);
    m_lightness.Set32(l);
    m_saturation.Set32(s);
}

void ZTHLSColor::SetHLS(uint32_t h, uint32_t l, uint32_t s, int32_t depth) {
    SetAtDepth(m_hue, h, depth);
    SetAtDepth(m_lightness, l, depth);
    SetAtDepth(m_saturation, s, depth);
}

bool ZTHLSColor::IsEqual(const ZTHLSColor& o) const {
    return m_hue == o.m_hue && m_lightness == o.m_lightness && m_saturation == o.m_saturation;
}

// The argument type picks the channel constructor: a 16-bit 0x8080 is repeated to 0x80808080,
// while the 32-bit overload below stores its values as given.
ZTLabColor::ZTLabColor(uint16_t l, uint16_t a, uint16_t b) : m_l(l), m_a(a), m_b(b) {}

ZTLabColor::ZTLabColor(uint32_t l, uint32_t a, uint32_t b) : m_l(l), m_a(a), m_b(b) {}

bool ZTLabColor::IsEqual(const ZTLabColor& o) const { return m_l == o.m_l && m_a == o.m_a && m_b == o.m_b; }

} // namespace Zantor
