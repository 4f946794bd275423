/*
 * Modulates a brush's 1.15 alpha with a repeating pattern image that can be scaled, rotated and
 * offset. Setup picks the image and derives the fixed-point mapping from canvas to texture, Begin
 * sets the density and locks the image, and Apply then samples one texel value per pixel and
 * combines it with the alpha by the chosen composite kind. Setup must precede Begin, which locks
 * the accessor made there, and End closes the pass. After Release there is nothing to sample until
 * the next Setup.
 */
#include "framework/document/brush/ZTDrawBrushTexture.h"

#include <algorithm>

#include "framework/document/brush/BrushFixedPoint.h"
#include "framework/document/brush/ZTBrushPatternImage.h"
#include "framework/document/brush/ZTBrushStyle.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/foundation/ZTMath.h"
#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

namespace {

// The mean alpha of an image's blocks that hold data, over all of its pixels.
int32_t MeanAlpha(ZTVOffscreen& image) {
    const int64_t pixels = int64_t(image.GetWidth()) * image.GetHeight();
    if (pixels <= 0) return 0;
    ZTVOffscreenAccessor a(&image);
    if (!a.LockAll(0)) return 0;
    const int32_t depth = image.GetChannelDepth();
    uint64_t sum = 0;
    ZTVBlockGetter blocks(a, 1);
    SRect piece;
    while (blocks.NextBlock(piece)) {
        // Blocks without data add nothing to the sum but still count in the divisor: an image half
        // filled with 255 has a mean of 127.
        if (!image.IsBlockAllocatedAt(piece.left, piece.top)) continue;
        for (int32_t y = piece.top; y < piece.bottom; ++y) {
            if (!a.PixelAddress(piece.left, y)) continue;
            const uint8_t* p = a.AlphaAddress();
            // The top byte of a deeper channel (little-endian) is its last.
            for (int32_t x = piece.left; x < piece.right; ++x, p += depth) sum += p[depth - 1];
        }
    }
    return int32_t(sum / uint64_t(pixels));
}

} // namespace

ZTDrawBrushTexture::ZTDrawBrushTexture() = default;

ZTDrawBrushTexture::~ZTDrawBrushTexture() = default;

void ZTDrawBrushTexture::Setup(const SBrushTextureSetting& settings, int32_t originX, int32_t originY) {
    m_kind = settings.composite;
    double levelScale = 100.0;
    std::shared_ptr<ZTVOffscreen> image;
    if (settings.pattern) image = settings.pattern->GetImageForScale(settings.scale * 100.0, levelScale);
    // The scale left over after the chosen level: scale 0.3 on a level of 50 percent leaves 0.6.
    const double e = settings.scale / (levelScale * 0.01);
    // The old accessor goes before m_imageRef lets go of the image it was made from.
    m_accessor.reset();
    m_imageRef = image;
    m_image = image.get();
    m_width = image ? image->GetWidth() : 0;
    m_height = image ? image->GetHeight() : 0;
    if (image) m_accessor = std::make_unique<ZTVOffscreenAccessor>(image.get());
    double S, C;
    SinCosFromTable(BrushTableDegrees(360.0 - BrushTableDegrees(settings.rotate)), S, C);
    // Texels per canvas pixel with 32 fraction bits, hence the division by e: unrotated with e =
    // 2, a pixel advances half a texel, 2^31.
    m_m2 = BrushTruncToInt64(C * 4294967296.0 / e);
    m_m1 = BrushTruncToInt64(S * 4294967296.0 / e);
    m_originX = BrushTruncToInt32(double(originX) - BrushRoundToInt32(settings.offsetX));
    m_originY = BrushTruncToInt32(double(originY) - BrushRoundToInt32(settings.offsetY));
    m_bilinear = settings.scale > 1 ? 1 : 0;
    m_keepValues = (settings.flag & 0x100) ? 1 : 0;
    m_meanRelative = (settings.flag & 0x200) ? 1 : 0;
    m_mean = 0;
    if (m_meanRelative && settings.pattern) {
        // Without a mipmap the full image gives the mean.
        std::shared_ptr<ZTVOffscreen> smallest;
        const auto& mipmap = settings.pattern->GetMipmap();
        if (mipmap && mipmap->GetLevelCount() > 0) smallest = mipmap->GetLevel(mipmap->GetLevelCount() - 1);
        if (!smallest) smallest = settings.pattern->GetImage();
        int32_t m = smallest ? MeanAlpha(*smallest) : 0;
        // Apply inverts its samples under the same flag, so the mean has to be inverted as well to
        // stay comparable.
        if (!m_keepValues) m = 255 - m;
        m_mean = (m * 257 + 1) >> 1;
    }
}

void ZTDrawBrushTexture::Begin(double density, int32_t strength) {
    // Density has 10 fraction bits: 0.5 gives 512, or 5120 when deviations from the mean are
    // amplified.
    m_density = BrushTruncToInt32(m_meanRelative ? density * 10 * 1024 : density * 1024);
    m_strength = strength;
    if (m_accessor) m_accessor->LockAll(0);
}

void ZTDrawBrushTexture::End() {
    if (m_accessor) m_accessor->Unlock();
}

void ZTDrawBrushTexture::Release() {
    m_accessor.reset();
    m_imageRef.reset();
    m_image = nullptr;
    m_width = m_height = 0;
}

int32_t ZTDrawBrushTexture::Texel(int64_t column, int64_t row) {
    if (!m_accessor->PixelAddress(int32_t(column), int32_t(row))) return 0;
    const uint8_t* p = m_accessor->AlphaAddress();
    return p ? p[m_accessor->GetChannelBytes() - 1] : 0;
}

int32_t ZTDrawBrushTexture::Sample(int32_t x, int32_t y) {
    if (!m_accessor || m_width <= 0 || m_height <= 0) return 0;
    const int64_t X = int64_t(x) + m_originX, Y = int64_t(y) + m_originY;
    // Products wrap rather than overflow: the texture repeats anyway.
    const auto mul = [](int64_t a, int64_t b) { return uint64_t(a) * uint64_t(b); };
    const int64_t U = int64_t(mul(X, m_m2) - mul(Y, m_m1));
    const int64_t V = int64_t(mul(X, m_m1) + mul(Y, m_m2));
    // The remainder takes the sign of the dividend, so negative positions are moved up: -1 at
    // width 64 becomes 63.
    int64_t c = (U >> 32) % m_width, r = (V >> 32) % m_height;
    if (c < 0) c += m_width;
    if (r < 0) r += m_height;
    if (!m_bilinear) return Texel(c, r);
    const int32_t fu = int32_t((U >> 24) & 0xFF), fv = int32_t((V >> 24) & 0xFF);
    // Neighbours wrap to the first column or row, so interpolation runs smoothly across the tile
    // seam.
    const int64_t c1 = c + 1 == m_width ? 0 : c + 1, r1 = r + 1 == m_height ? 0 : r + 1;
    // The four weights add up to 65536, which the shift by 16 removes; 255 * 65536 still fits 32
    // bits.
    const int32_t sum = Texel(c, r) * (256 - fu) * (256 - fv) + Texel(c1, r) * fu * (256 - fv) +
                        Texel(c, r1) * (256 - fu) * fv + Texel(c1, r1) * fu * fv;
    return sum >> 16;
}

int32_t ZTDrawBrushTexture::Apply(int32_t a, int32_t x, int32_t y) {
    int32_t t = Sample(x, y);
    if (!m_keepValues) t = 255 - t;
    const int64_t f = (t * 257 + 1) >> 1;
    const int64_t D = m_density;
    int64_t g;
    // Stretches the deviation from the mean: with mean 16384 and D = 2048, f = 20000 becomes 16384
    // + 7232 = 23616.
    if (m_meanRelative) g = std::clamp<int64_t>(m_mean + (((f - m_mean) * D) >> 10), 0, 0x8000);
    else g = (f * D) >> 10;
    // Without the mean, a density above 1 can push g past 0x8000 and h below zero; the final cut
    // turns a negative result into 0.
    int64_t h = 0x8000 - g;
    const int64_t A = a;
    int64_t result;
    switch (m_kind) {
    // A texture value at the midpoint leaves alpha unchanged. With the fixed midpoint, g = 0 gives
    // a factor of 1.5, so 0x4000 becomes 0x6000.
    case 0: result = (A * ((m_meanRelative ? m_mean : 0x4000) - g + 0x8000)) >> 15; break;
    case 1: result = (A * h) >> 15; break;
    case 2:
        if (m_meanRelative) g = (g * m_strength) >> 15;
        result = A - g;
        break;
    case 3:
        if (m_meanRelative) h = (h * m_strength) >> 15;
        result = std::min(A, h);
        break;
    case 4:
        // Relative to the mean, density acts as contrast around 0x4000; otherwise it raises alpha
        // by 1 + density before g is subtracted.
        result = m_meanRelative ? (((A - 0x4000) * D) >> 10) - ((g * m_strength) >> 15) + 0x4000
                                : ((A * (D + 1024)) >> 10) - g;
        break;
    default: result = A; break;
    }
    if (result < 0) return 0;
    if (result > 0x7FFF) return 0x8000;
    return int32_t(result);
}

} // namespace Zantor
