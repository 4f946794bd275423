// Glyph masks blended into an image with a colour and an opacity, optionally fading where a text is cut.
#include <algorithm>
#include <cmath>

#include "framework/raster/ZTAffine.h"
#include "framework/raster/ZTLuminance.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

namespace {

// The 8-bit coverage of the mask pixel the accessor stands on; 0 where it has none.
uint32_t MaskValue(ZTVOffscreenAccessor& mask) {
    const uint8_t* a = mask.AlphaAddress();
    if (!a) return 0;
    const int32_t d = mask.GetChannelBytes();
    return ChannelAtDepth(ChannelToFullScale(ReadChannelValue(a, d), d), 1);
}

} // namespace

void ZTVOffscreen::DrawMaskScaled(ZTVOffscreen* target, int32_t x, int32_t y, double scale, ZTVOffscreen* mask,
                                  int32_t sx, int32_t sy, int32_t width, int32_t height, int32_t fade,
                                  const SVColorValue& color, uint32_t alpha8, const SRect& clip) {
    const uint32_t op = alpha8 & 0xFF;
    if (op == 0 || !target || !mask || !(scale > 0.0)) return;
    SRect r = target->GetBounds();
    if (!r.Intersect(clip)) return;
    const int32_t ws = int32_t(double(mask->GetWidth()) * scale);
    const int32_t hs = int32_t(double(mask->GetHeight()) * scale);
    int32_t w = width, h = height;
    if (!ClipDrawToRect(r, ws, hs, x, y, sx, sy, w, h)) return;

    ZTVOffscreenAccessor source(mask), destination(target);
    if (!source.LockAll(0) || !destination.LockAll(1)) return;
    const int32_t order = target->GetChannelOrder();
    const int32_t d = target->GetChannelDepth();
    const uint64_t full = ChannelMaximum(d);
    const uint32_t r8 = color.red >> 24, g8 = color.green >> 24, b8 = color.blue >> 24;
    // The colour's gray for gray targets, 8-bit, rounded half up.
    const uint32_t k8 = uint32_t(Luminance(r8, g8, b8, 255) * 255.0 + 0.5);
    const uint32_t kd = ChannelAtDepth(k8 * 0x01010101u, d);
    const uint32_t bd = ChannelAtDepth(color.blue, d), gd = ChannelAtDepth(color.green, d),
                   rd = ChannelAtDepth(color.red, d);
    const int32_t f = std::min(w, 32);
    const bool cutRight = sx + w < ws, cutLeft = sx > 0;
    for (int32_t j = 0; j < h; ++j) {
        // Source positions are in scaled units: the whole position is scaled back, not only the offset.
        const auto my = int32_t(std::round(double(sy + j) / scale));
        for (int32_t i = 0; i < w; ++i) {
            const auto mx = int32_t(std::round(double(sx + i) / scale));
            if (!source.PixelAddress(mx, my)) continue;
            const uint32_t m = MaskValue(source);
            if (m == 0) continue;
            if (!destination.PixelAddress(x + i, y + j)) continue;
            uint32_t a;
            if (fade) {
                uint32_t e = 255;
                if (cutRight && i > w - f) e = uint32_t((w - i) * 255 / f);
                else if (cutLeft && i < f) e = uint32_t(i * 255 / f);
                a = uint32_t((uint64_t(65025 - (255 - e) * (255 - e)) * m * op) / 16581375u);
            } else {
                a = m * op / 255;
            }
            // The weight at the target's depth (8-bit values repeat their bits).
            const uint32_t ad = ChannelAtDepth(a * 0x01010101u, d);
            uint8_t* alphaAt = destination.AlphaAddress();
            if (order == 1 || order == 17) {
                if (!alphaAt) continue;
                const uint64_t old = ReadChannelValue(alphaAt, d);
                WriteChannelValue(alphaAt, d, uint32_t(ad + old * (full - ad) / full));
                if (order == 17) {
                    uint8_t* grayAt = destination.ColorAddress();
                    if (!grayAt) continue;
                    const uint64_t gray = ReadChannelValue(grayAt, d);
                    WriteChannelValue(grayAt, d, uint32_t((uint64_t(ad) * kd + (full - ad) * gray) / full));
                }
            } else if (fade) {
                destination.BlendPixel(ad, bd, gd, rd);
            } else {
                destination.CompositePixel(ad, bd, gd, rd);
            }
        }
    }
}

} // namespace Zantor
