#pragma once
// The rendering rules the colour picker kinds share: colours as three floats, the gamma-2.2 mix, channel
// encoding, and a writer of the cached image's colour bytes.
#include <cmath>
#include <cstdint>
#include <memory>

#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTColor.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

class ZTVOffscreen;

struct SPointF {
    float x = 0;
    float y = 0;
};

namespace colorpicker {

struct SRGBf {
    float r = 0, g = 0, b = 0;
};

constexpr float kGamma = 2.2f;
constexpr float kInverseGamma = 0.45454544f;

// Per component in linear light: (a^2.2 + t (b^2.2 - a^2.2))^(1/2.2), in single precision.
inline float Mix(float a, float b, float t) {
    const float la = powf(a, kGamma);
    return powf(la + t * (powf(b, kGamma) - la), kInverseGamma);
}
inline SRGBf Mix(const SRGBf& a, const SRGBf& b, float t) { return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t)}; }
inline SRGBf Lerp(const SRGBf& a, const SRGBf& b, float t) {
    return {a.r + t * (b.r - a.r), a.g + t * (b.g - a.g), a.b + t * (b.b - a.b)};
}
inline float Clamp01(float v) { return v < 0 ? 0.0f : (v > 1 ? 1.0f : v); }

// A channel as a component: channel / 2^32.
inline float Decode(uint32_t channel) { return float(double(channel) / 4294967296.0); }
// A component as a channel, in double so that 1.0 gives 0xFFFFFFFF.
inline uint32_t Encode(float v) {
    const double c = double(v) * 4294967295.0 + 0.50000001;
    if (!(c > 0)) return 0;
    return c >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(c);
}
inline SRGBf FromRGB(const ZTRGBColor& c) { return {Decode(c.GetRed()), Decode(c.GetGreen()), Decode(c.GetBlue())}; }
inline uint8_t ToByte(float v) {
    const float b = v * 255.0f + 0.5f;
    return b <= 0 ? 0 : (b >= 255.0f ? 255 : uint8_t(b));
}

SRGBf HSVToRGBf(float h, float s, float v);
SRGBf HLSToRGBf(float h, float l, float s);

// Colour bytes of a colour offscreen inside a rectangle, alpha untouched.
class PixelWriter {
public:
    PixelWriter(ZTVOffscreen& image, const SRect& rect, bool write);
    bool IsOpen() const noexcept { return m_open; }
    void Put(int32_t x, int32_t y, const SRGBf& c);
    SRGBf Get(int32_t x, int32_t y);
    // Alpha 0 hides the pixel.
    void SetAlpha(int32_t x, int32_t y, uint8_t alpha);

private:
    ZTVOffscreenAccessor m_accessor;
    bool m_open = false;
};

// The common rule of a rectangle (bar or square): every pixel whose centre lies within the rectangle
// grown by the frame width w is coloured from the gradient G(x, y, dx, dy), mixed with the background A
// at the edge and covered by the frame F.
template <class Gradient>
void RenderRect(PixelWriter& out, int32_t W, int32_t H, float left, float top, float right, float bottom, float w,
                const SRGBf& A, const SRGBf& F, Gradient gradient) {
    const float hw = (right - left) / 2, hh = (bottom - top) / 2, cx = left + hw, cy = top + hh;
    const int32_t x0 = std::max(0, int32_t(std::floor(left - w))), x1 = std::min(W, int32_t(std::ceil(right + w)));
    const int32_t y0 = std::max(0, int32_t(std::floor(top - w))), y1 = std::min(H, int32_t(std::ceil(bottom + w)));
    for (int32_t y = y0; y < y1; ++y) {
        const float dy = float(y) + 0.5f - cy, dv = hh - std::fabs(dy);
        for (int32_t x = x0; x < x1; ++x) {
            const float dx = float(x) + 0.5f - cx, dh = hw - std::fabs(dx), d = std::min(dh, dv);
            if (d <= -w) continue;
            SRGBf c = A;
            if (d > -0.5f) {
                const SRGBf g = gradient(x, y, dx, dy);
                c = d < 0.5f ? Mix(A, g, std::min(1.0f, dh + 0.5f) * std::min(1.0f, dv + 0.5f)) : g;
            }
            if (d < w) {
                const float e = d >= 0 ? Clamp01(dh) * Clamp01(dv) : 1 - std::min(1.0f, dh + w) * std::min(1.0f, dv + w);
                c = Mix(F, c, e);
            }
            out.Put(x, y, c);
        }
    }
}

} // namespace colorpicker
} // namespace Zantor

namespace Zantor::colorpicker {

// The circle family: w is the signed distance of the pixel centre from the nearest rim (positive
// inside); the frame line is s wide and centred on each rim.
inline bool CircleRule(SRGBf& c, float w, float s, const SRGBf& A, const SRGBf& F, const SRGBf& G) {
    if (w <= -s) return false;
    c = A;
    if (w > -0.5f) c = w < 0.5f ? Mix(A, G, w + 0.5f) : G;
    if (w < s) c = Mix(F, c, Clamp01(std::fabs(w) - s / 2 + 0.5f));
    return true;
}

// The polygon family over edge distances d[0..n): the shape's colour inside, mixed with the background
// at the edges, a frame s wide outside.
inline bool PolygonRule(SRGBf& c, const float* d, size_t n, float s, const SRGBf& A, const SRGBf& F, const SRGBf& G) {
    float dmin = d[0];
    for (size_t i = 1; i < n; ++i) dmin = std::min(dmin, d[i]);
    if (dmin <= -s) return false;
    c = A;
    if (dmin > -0.5f) {
        if (dmin < 0.5f) {
            float k = 1;
            for (size_t i = 0; i < n; ++i) k *= std::min(1.0f, d[i] + 0.5f);
            c = Mix(A, G, k);
        } else {
            c = G;
        }
    }
    if (dmin < s) {
        float e = 1;
        if (dmin >= 0) {
            for (size_t i = 0; i < n; ++i) e *= Clamp01(d[i]);
        } else {
            for (size_t i = 0; i < n; ++i) e *= std::min(1.0f, d[i] + s);
            e = 1 - e;
        }
        c = Mix(F, c, e);
    }
    return true;
}

} // namespace Zantor::colorpicker
