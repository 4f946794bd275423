/*
 * Converts float HSV and HLS to RGB through the 32-bit channel types, and gives access to image
 * pixels once the constructor has locked a rectangle.
 */
#include "framework/ui/color/ZTColorPickerRender.h"

#include "framework/graphics/ZTColorConversion.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor::colorpicker {

SRGBf HSVToRGBf(float h, float s, float v) {
    // Encode clamps, so a gradient's edge pixel may pass a ratio slightly outside 0 to 1.
    return FromRGB(HSVToRGB(ZTHSVColor(Encode(h), Encode(s), Encode(v))));
}

SRGBf HLSToRGBf(float h, float l, float s) {
    return FromRGB(HLSToRGB(ZTHLSColor(Encode(h), Encode(l), Encode(s))));
}

PixelWriter::PixelWriter(ZTVOffscreen& image, const SRect& rect, bool write) : m_accessor(&image) {
    // After an empty rectangle or a failed lock, writes do nothing and Get returns black.
    m_open = !rect.IsEmpty() && m_accessor.Lock(write ? 1 : 0, rect) != 0;
}

void PixelWriter::Put(int32_t x, int32_t y, const SRGBf& c) {
    if (!m_open || !m_accessor.PixelAddress(x, y)) return;
    uint8_t* p = m_accessor.ColorAddress();
    // The bytes are stored blue first.
    p[0] = ToByte(c.b);
    p[1] = ToByte(c.g);
    p[2] = ToByte(c.r);
}

SRGBf PixelWriter::Get(int32_t x, int32_t y) {
    if (!m_open || !m_accessor.PixelAddress(x, y)) return {};
    const uint8_t* p = m_accessor.ColorAddress();
    return {float(p[2]) / 255.0f, float(p[1]) / 255.0f, float(p[0]) / 255.0f};
}

void PixelWriter::SetAlpha(int32_t x, int32_t y, uint8_t alpha) {
    if (m_open && m_accessor.PixelAddress(x, y)) *m_accessor.AlphaAddress() = alpha;
}

} // namespace Zantor::colorpicker
