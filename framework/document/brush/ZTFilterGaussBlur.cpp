/*
 * Blurs a rectangle of a tiled image in two passes, first along rows and then along columns, each
 * over the result of the one before. Apply builds the weights, widens the rectangle by the radius
 * and walks it in strips; BlurStrip copies a strip into a source bitmap, blurs it line by line
 * into a destination bitmap and writes back the part inside the limit. BlurLine does the
 * arithmetic for every pixel size and direction. The weights, the radius and the limit are shared
 * state, so BuildKernel must succeed before a line is blurred.
 */
#include "framework/document/brush/ZTFilterGaussBlur.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "framework/graphics/text/ZTBitmap.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {

constexpr int32_t kStrip = 64;

// Rounds towards minus infinity, also below zero: 70 gives 64 and -70 gives -128. UpTo64 mirrors
// it, so 70 gives 128 and 64 stays 64.
int32_t DownTo64(int32_t v) { return v >= 0 ? v / kStrip * kStrip : -((-v + kStrip - 1) / kStrip) * kStrip; }
int32_t UpTo64(int32_t v) { return -DownTo64(-v); }

template <int32_t Bytes>
bool SamePixel(const uint8_t* a, const uint8_t* b) {
    if constexpr (Bytes == 1) {
        return a[0] == b[0];
    } else {
        // Two fully transparent pixels count as equal whatever colour they hold, as their colour
        // has no weight in the blur.
        if (a[Bytes - 1] == 0 && b[Bytes - 1] == 0) return true;
        return std::memcmp(a, b, Bytes) == 0;
    }
}

} // namespace

ZTFilterGaussBlur::~ZTFilterGaussBlur() = default;

bool ZTFilterGaussBlur::BuildKernel(double reach) {
    // Reach is capped at 500, and the negated test below also turns NaN into 0. A reach of 0 gives
    // radius 0 and a single weight, which leaves opaque pixels as they are.
    double r = std::min(reach, 500.0);
    if (!(r > 0)) r = 0;
    const double l = std::log(1.0 / 255.0);
    const double sigma = std::sqrt(r * r / (-2 * l));
    const double D = (sigma + sigma) * sigma;
    const double root = std::sqrt(-D * l);
    const int32_t n = std::isfinite(root) ? int32_t(root) : 0;
    try {
        m_weights.assign(size_t(n) + 1, 0);
    } catch (const std::bad_alloc&) {
        m_weights.clear();
        m_radius = 0;
        return false;
    }
    m_radius = n;
    m_weights[0] = 65535;
    // Weights fall from 65535 at the centre to about 257, which is 65535 / 255, at the reach. For
    // a reach of 10, D is about 18.05 and the weight at distance 5 is about 16400.
    for (int32_t i = 1; i <= n; ++i) m_weights[size_t(i)] = uint32_t(std::exp(-double(i) * i / D) * 65535);
    return true;
}

// Source and destination must be separate memory: the loop goes back and reads source pixels again
// after writing their places in the destination. The step is the distance in bytes between
// neighbours on the line, so rows and columns share this code.
template <int32_t Bytes>
void ZTFilterGaussBlur::BlurLine(const uint8_t* src, uint8_t* dst, ptrdiff_t step, int32_t count) const {
    const int32_t n = m_radius;
    const uint32_t* w = m_weights.data();
    auto at = [&](const uint8_t* base, int32_t g) { return base + ptrdiff_t(g) * step; };
    auto out = [&](int32_t g) { return dst + ptrdiff_t(g) * step; };
    auto compute = [&](int32_t g) {
        // At the ends of the line the window is cut short, and dividing by the sum of the weights
        // really used keeps the border from darkening. The centre weight is always in that sum, so
        // it is never zero.
        const int32_t k = std::min(n, g), k2 = std::min(n, count - 1 - g);
        uint64_t sw = 0, sa = 0, sc[3] = {0, 0, 0};
        for (int32_t j = -k; j <= k2; ++j) {
            const uint64_t wt = w[j < 0 ? -j : j];
            const uint8_t* p = at(src, g + j);
            sw += wt;
            if constexpr (Bytes == 1) {
                sa += wt * p[0];
            } else {
                const uint64_t a = p[Bytes - 1];
                sa += wt * a;
                // Colour is weighted by alpha, so transparent pixels do not bleed their colour
                // into visible ones. The sums pass 32 bits and need the 64-bit type.
                for (int32_t c = 0; c < Bytes - 1; ++c) sc[c] += wt * a * p[c];
            }
        }
        uint8_t* o = out(g);
        if constexpr (Bytes == 1) {
            o[0] = uint8_t(sa / sw);
        } else {
            o[Bytes - 1] = uint8_t(sa / sw);
            // With no alpha in the whole window there is no colour to average, and the division is
            // avoided by writing 255.
            for (int32_t c = 0; c < Bytes - 1; ++c) o[c] = sa == 0 ? 255 : uint8_t(sc[c] / sa);
        }
    };
    if (count <= 0) return;
    // Runs of equal pixels are copied: their window holds only pixels like them.
    const uint8_t* run = at(src, 0);
    std::memcpy(out(0), run, Bytes);
    int32_t runStart = 0;
    bool copying = true;
    int32_t counter = 0;
    for (int32_t g = 1; g < count;) {
        const uint8_t* p = at(src, g);
        const bool equal = SamePixel<Bytes>(p, run);
        if (copying) {
            if (equal) {
                std::memcpy(out(g), run, Bytes);
                ++g;
                continue;
            }
            // The run ended at g, so the last n copied pixels have the new pixel in their window
            // and are computed again. With n = 3 and a change at 10, work resumes at 7. It goes
            // back no further than the start of the run, since earlier pixels were already
            // computed.
            const int32_t q = std::max(g - n, runStart);
            run = at(src, q);
            copying = false;
            counter = -1;
            g = q;
            continue;
        }
        if (!equal) {
            run = p;
            counter = 0;
            compute(g);
        } else if (counter <= n) {
            // After a change, n + 1 further equal pixels are computed before copying starts again.
            // By then the window no longer reaches the pixel that differed.
            compute(g);
            ++counter;
        } else {
            copying = true;
            runStart = g;
            counter = 1;
            std::memcpy(out(g), run, Bytes);
        }
        ++g;
    }
}

// The range is in pixels, and the step between neighbours on a row is the pixel size in bytes.
void ZTFilterGaussBlur::BlurRows1(const uint8_t* s, uint8_t* d, int32_t stride, const SRect& r) const {
    for (int32_t y = r.top; y < r.bottom; ++y)
        BlurLine<1>(s + ptrdiff_t(y) * stride + r.left, d + ptrdiff_t(y) * stride + r.left, 1, r.right - r.left);
}
void ZTFilterGaussBlur::BlurRows2(const uint8_t* s, uint8_t* d, int32_t stride, const SRect& r) const {
    for (int32_t y = r.top; y < r.bottom; ++y)
        BlurLine<2>(s + ptrdiff_t(y) * stride + r.left * 2, d + ptrdiff_t(y) * stride + r.left * 2, 2, r.right - r.left);
}
void ZTFilterGaussBlur::BlurRows4(const uint8_t* s, uint8_t* d, int32_t stride, const SRect& r) const {
    for (int32_t y = r.top; y < r.bottom; ++y)
        BlurLine<4>(s + ptrdiff_t(y) * stride + r.left * 4, d + ptrdiff_t(y) * stride + r.left * 4, 4, r.right - r.left);
}
// Here the step is the stride, so the same line code walks down a column.
void ZTFilterGaussBlur::BlurColumns1(const uint8_t* s, uint8_t* d, int32_t stride, const SRect& r) const {
    for (int32_t x = r.left; x < r.right; ++x)
        BlurLine<1>(s + ptrdiff_t(r.top) * stride + x, d + ptrdiff_t(r.top) * stride + x, stride, r.bottom - r.top);
}
void ZTFilterGaussBlur::BlurColumns2(const uint8_t* s, uint8_t* d, int32_t stride, const SRect& r) const {
    for (int32_t x = r.left; x < r.right; ++x)
        BlurLine<2>(s + ptrdiff_t(r.top) * stride + x * 2, d + ptrdiff_t(r.top) * stride + x * 2, stride,
                    r.bottom - r.top);
}
void ZTFilterGaussBlur::BlurColumns4(const uint8_t* s, uint8_t* d, int32_t stride, const SRect& r) const {
    for (int32_t x = r.left; x < r.right; ++x)
        BlurLine<4>(s + ptrdiff_t(r.top) * stride + x * 4, d + ptrdiff_t(r.top) * stride + x * 4, stride,
                    r.bottom - r.top);
}

bool ZTFilterGaussBlur::BlurStrip(const SRect& strip, ZTVOffscreen& image, ZTBitmap& source, ZTBitmap& destination,
                                  bool columns) {
    SRect written = strip;
    // A strip outside the limit needs no work and counts as done.
    if (!written.Intersect(m_limit)) return true;
    SRect s = strip;
    s.right = std::min(s.right, image.GetWidth());
    s.bottom = std::min(s.bottom, image.GetHeight());
    const int32_t w = s.right - s.left, h = s.bottom - s.top;
    ClearBitmapRect(source, source.GetBounds());
    if (image.GetChannelOrder() == 1) CopyOffscreenAlphaToBitmap(source, 0, 0, w, h, image, s.left, s.top);
    else CopyOffscreenToBitmap(source, 0, 0, w, h, image, s.left, s.top);
    const uint8_t* from = source.PixelAddress(0, 0);
    uint8_t* to = destination.PixelAddress(0, 0);
    if (!from || !to) return false;
    // One stride serves both bitmaps below, so they must agree in pixel size and row length.
    if (source.GetBytesPerPixel() != destination.GetBytesPerPixel() || source.GetRowBytes() != destination.GetRowBytes())
        return false;
    const int32_t stride = source.GetRowBytes();
    const SRect range{0, 0, w, h};
    switch (source.GetBytesPerPixel()) {
    case 1: columns ? BlurColumns1(from, to, stride, range) : BlurRows1(from, to, stride, range); break;
    case 2: columns ? BlurColumns2(from, to, stride, range) : BlurRows2(from, to, stride, range); break;
    case 4: columns ? BlurColumns4(from, to, stride, range) : BlurRows4(from, to, stride, range); break;
    default: return true;
    }
    // Pixels of the strip outside the limit were read to feed the windows but are not written
    // back.
    CopyBitmapToOffscreen(image, written.left, written.top, written.right - written.left, written.bottom - written.top,
                          destination, written.left - s.left, written.top - s.top);
    return true;
}

bool ZTFilterGaussBlur::BlurRowStrip(const SRect& strip, ZTVOffscreen& image, ZTBitmap& source, ZTBitmap& destination) {
    return BlurStrip(strip, image, source, destination, false);
}

bool ZTFilterGaussBlur::BlurColumnStrip(const SRect& strip, ZTVOffscreen& image, ZTBitmap& source,
                                        ZTBitmap& destination) {
    return BlurStrip(strip, image, source, destination, true);
}

bool ZTFilterGaussBlur::Apply(const std::shared_ptr<ZTVOffscreen>& image, const SRect& rect, double reach) {
    if (!image || image->GetChannelDepth() != 1 || image->IsOneBitPerChannel()) return false;
    const int32_t width = image->GetWidth(), height = image->GetHeight();
    const int32_t order = image->GetChannelOrder();
    if (!BuildKernel(reach)) return false;
    const int32_t n = m_radius;
    // The blur spreads colour outwards by the radius, so the area written is the rectangle grown
    // by n on each side and cut to the image.
    m_limit = SRect{rect.left - n, rect.top - n, rect.right + n, rect.bottom + n};
    if (!m_limit.Intersect(SRect{0, 0, width, height})) return true;
    const int32_t A = std::max(DownTo64(rect.left - n), 0), B = std::min(UpTo64(rect.right + n), width);
    const int32_t T = std::max(DownTo64(rect.top - n), 0), U = std::min(UpTo64(rect.bottom + n), height);
    if (A >= B || T >= U) return true;
    auto source = ZTBitmap::Create(), destination = ZTBitmap::Create();
    if (!source->InitKind(B - A, kStrip, 1, order) || !destination->InitKind(B - A, kStrip, 1, order)) return false;
    // A row blur reads nothing from other rows, so strips can be written back in place one after
    // another. The last may pass the image's bottom; BlurStrip cuts it.
    for (int32_t y = T; y < U; y += kStrip)
        if (!BlurRowStrip(SRect{A, y, B, y + kStrip}, *image, *source, *destination)) return false;
    // The bitmaps are shaped anew for upright strips. The column pass reads what the row pass
    // wrote, so all rows must be finished first.
    if (!source->InitKind(kStrip, U - T, 1, order) || !destination->InitKind(kStrip, U - T, 1, order)) return false;
    for (int32_t x = A; x < B; x += kStrip)
        if (!BlurColumnStrip(SRect{x, T, x + kStrip, U}, *image, *source, *destination)) return false;
    return true;
}

} // namespace Zantor
