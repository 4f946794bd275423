/*
 * Keeps the smudge colour of a stroke in three square bitmaps. Sample centres them on a dab,
 * copies the canvas there into m_sample and brings it, blurred or not, into m_result, where the
 * previous dab's pixels still lie and can be mixed in. As both dabs are centred in the same
 * bitmap, old colour moves along with the brush. Allocate must succeed before Sample does
 * anything; PixelAt then reads the result in image coordinates.
 */
#include "framework/document/brush/ZTBrushBlur.h"

#include <algorithm>
#include <vector>

#include "framework/document/brush/BrushFixedPoint.h"
#include "framework/graphics/text/ZTBitmap.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {

int32_t ColorChannels(int32_t layout) { return (layout & 0x20) ? 3 : (layout & 0x10) ? 1 : 0; }

bool Inside(const SRect& r, int32_t x, int32_t y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

} // namespace

ZTBrushBlur::~ZTBrushBlur() = default;

bool ZTBrushBlur::Allocate(int32_t side, int32_t layout) {
    // The empty m_previous keeps the next Sample from mixing in old pixels when the bitmaps are
    // reused below.
    m_current = m_previous = SRect{0, 0, 0, 0};
    m_originX = m_originY = 0;
    m_radius = 0;
    if (m_sample && m_side == side && m_layout == layout) return true;
    Release();
    if (side <= 0) return false;
    auto make = [&] {
        auto b = ZTBitmap::Create();
        return b->InitKind(side, side, 2, layout) ? b : nullptr;
    };
    m_sample = make();
    m_result = make();
    m_pass = make();
    if (!m_sample || !m_result || !m_pass) {
        Release();
        return false;
    }
    m_side = side;
    m_layout = layout;
    return true;
}

void ZTBrushBlur::Release() {
    m_sample.reset();
    m_result.reset();
    m_pass.reset();
    m_side = 0;
}

void ZTBrushBlur::SetMixRatio(double ratio) {
    // A ratio outside 0..1 from a file would make the mixed alpha zero or negative and divide by it.
    m_ratio = std::clamp(BrushTruncToInt32(ratio * 32768 + 0.50000001), 0, 0x8000);
}

uint16_t* ZTBrushBlur::Pixel(ZTBitmap& bitmap, int32_t x, int32_t y) const {
    return reinterpret_cast<uint16_t*>(bitmap.PixelAddress(x, y));
}

const uint16_t* ZTBrushBlur::PixelAt(int32_t x, int32_t y) const {
    if (!m_result) return nullptr;
    return reinterpret_cast<const uint16_t*>(m_result->PixelAddress(x - m_originX, y - m_originY));
}

int32_t ZTBrushBlur::Sample(ZTVOffscreen& image, const SRect& dab, int32_t radius) {
    if (!m_sample) return 0;
    m_radius = std::max(radius, 0);
    // Puts the dab's middle on the bitmap's middle: with side 64 and a dab from 100 to 120 the
    // margin is (64 - 20) >> 1 = 22 and the origin 78. A dab 100 wide gets a margin of -18, and
    // the clip below cuts both ends.
    m_originX = dab.left - ((m_side + dab.left - dab.right) >> 1);
    m_originY = dab.top - ((m_side + dab.top - dab.bottom) >> 1);
    SRect area = dab;
    if (!area.Intersect(image.GetBounds())) return 0;
    // A dab wider than the bitmaps keeps its middle.
    SRect local = area;
    local.Offset(-m_originX, -m_originY);
    if (!local.Intersect(SRect{0, 0, m_side, m_side})) return 0;
    m_current = local;
    CopyOffscreenToBitmap(*m_sample, local.left, local.top, local.right - local.left, local.bottom - local.top, image,
                          local.left + m_originX, local.top + m_originY);
    if (m_radius != 0) {
        // Only the second pass mixes, as m_result alone holds the previous dab. Source and target
        // must differ, since the window still reads source pixels whose output is already written.
        BoxPass(*m_sample, *m_pass, false, false);
        BoxPass(*m_pass, *m_result, true, true);
    } else if (m_ratio != 0 && m_previous.IsNotEmpty()) {
        MixWithoutBlur();
    } else {
        CopyBitmapRect(*m_result, local.left, local.top, local.right - local.left, local.bottom - local.top, *m_sample,
                       local.left, local.top);
    }
    // Set after the mixing, which still needs the old rectangle.
    m_previous = m_current;
    return 1;
}

void ZTBrushBlur::BoxPass(const ZTBitmap& source, ZTBitmap& target, bool vertical, bool mix) {
    const int32_t nc = ColorChannels(m_layout);
    const int32_t stride = nc + 1;
    const int32_t r = m_radius;
    // The alpha sum of a full window of 2r + 1 opaque pixels: r = 2 gives 2 * 131070 + 65535 = 5 *
    // 65535.
    const int64_t full = int64_t(r) * 131070 + 65535;
    const SRect& cur = m_current;
    const int32_t lines0 = vertical ? cur.left : cur.top, lines1 = vertical ? cur.right : cur.bottom;
    const int32_t run0 = vertical ? cur.top : cur.left, run1 = vertical ? cur.bottom : cur.right;
    const int32_t c = m_ratio;
    auto src = [&](int32_t line, int32_t pos) {
        return reinterpret_cast<const uint16_t*>(vertical ? source.PixelAddress(line, pos) : source.PixelAddress(pos, line));
    };
    for (int32_t line = lines0; line < lines1; ++line) {
        // Running sums over the window: k pixels, their alpha, and colour times alpha, so that
        // transparent pixels give no colour. An opaque pixel of 1000 beside a transparent one of
        // 65535 averages to colour 1000 and alpha (65535 + 1) / 2 = 32768.
        int64_t k = 0, sa = 0, sc[3] = {0, 0, 0};
        auto enter = [&](int32_t pos, int32_t sign) {
            const uint16_t* p = src(line, pos);
            const int64_t a = p[nc];
            k += sign;
            sa += sign * a;
            for (int32_t i = 0; i < nc; ++i) sc[i] += sign * a * p[i];
        };
        // The window of the first output pixel, less its last column, which the loop adds.
        for (int32_t pos = run0; pos < std::min(run1, run0 + r); ++pos) enter(pos, 1);
        for (int32_t pos = run0; pos < run1; ++pos) {
            // The window is clipped to the run, so pixels near its ends average fewer. With r = 2,
            // the output at run0 + 3 adds run0 + 5 and drops run0.
            if (pos + r < run1) enter(pos + r, 1);
            if (pos - r - 1 >= run0) enter(pos - r - 1, -1);
            uint16_t out[4];
            if (sa == 0) {
                for (int32_t i = 0; i < nc; ++i) out[i] = 0xFFFF;
                out[nc] = 0;
            } else {
                out[nc] = uint16_t(sa >= full ? 0xFFFF : (sa + k / 2) / k);
                for (int32_t i = 0; i < nc; ++i) out[i] = uint16_t((sc[i] + sa / 2) / sa);
            }
            const int32_t x = vertical ? line : pos, y = vertical ? pos : line;
            uint16_t* t = Pixel(target, x, y);
            if (mix && c != 0 && Inside(m_previous, x, y)) {
                const int32_t An = out[nc], Ao = t[nc];
                // The sum is at most 65535 * 32768 = 2147450880 and so fits 32 bits. Colour below
                // stays as it was when the fresh alpha is 0 and is replaced whole when the old
                // alpha is.
                t[nc] = uint16_t((c * Ao + (0x8000 - c) * An) >> 15);
                if (An != 0) {
                    for (int32_t i = 0; i < nc; ++i)
                        t[i] = Ao != 0 ? uint16_t((c * int64_t(t[i]) + (0x8000 - c) * int64_t(out[i])) >> 15) : out[i];
                }
            } else {
                for (int32_t i = 0; i < stride; ++i) t[i] = out[i];
            }
        }
    }
}

void ZTBrushBlur::MixWithoutBlur() {
    const int32_t nc = ColorChannels(m_layout);
    const int32_t c = m_ratio;
    for (int32_t y = m_current.top; y < m_current.bottom; ++y) {
        for (int32_t x = m_current.left; x < m_current.right; ++x) {
            const uint16_t* s = Pixel(*m_sample, x, y);
            uint16_t* o = Pixel(*m_result, x, y);
            if (!Inside(m_previous, x, y)) {
                for (int32_t i = 0; i <= nc; ++i) o[i] = s[i];
                continue;
            }
            const int64_t l = s[nc], Ao = o[nc];
            const int64_t m = (c * Ao + l * (0x8000 - c)) >> 15;
            if (l != 0 && Ao == 0) {
                for (int32_t i = 0; i < nc; ++i) o[i] = s[i];
            } else if (l != 0 && m != 0) {
                // The fresh pixel's share of the mixed alpha, out of 32768. With c = 16384, fresh
                // alpha 60000 and old alpha 20000, m is 40000 and w = 60000 * 16384 / 40000 =
                // 24576, three quarters.
                const int64_t w = l * (0x8000 - c) / m;
                for (int32_t i = 0; i < nc; ++i) o[i] = uint16_t((w * s[i] + (0x8000 - w) * o[i]) >> 15);
            }
            o[nc] = uint16_t(m);
        }
    }
}

} // namespace Zantor
