/*
 * Averages a per-pixel darkness over a tiled image by walking its blocks and adding up integer
 * rows. MeasureImageDensity locks the image and picks the sample type from the channel size;
 * Measure then picks one row routine from the channel order and feeds it each row of each block.
 * All rows add to the same two running totals, the darkness found and the darkness possible, and
 * their quotient is the result. The exported row and pixel functions at the end run the same
 * templates, so their integers agree with the whole-image measure.
 */
#include "framework/raster/ZTImageDensity.h"

#include <emmintrin.h>

#include "framework/foundation/SRect.h"
#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

namespace {

// Selects the darkness rule at compile time. kColor reads three elements of a four-element pixel
// and kColor4 reads all four.
enum class Layout { kAlpha, kGray, kColor, kColor4 };

template <class T>
constexpr uint32_t kFull = sizeof(T) == 1 ? 255u : 65535u;

// Elements from one pixel's colour to the next when tightly packed. Accumulate compares the real
// step with this to choose its fast loop.
template <Layout L>
constexpr int32_t kColorStep = L == Layout::kGray ? 1 : 4;

// The darkness of the colour alone, before the alpha weighs it.
template <Layout L, class T>
uint32_t ColorDarkness(const T* c) noexcept {
    constexpr uint32_t F = kFull<T>;
    if constexpr (L == Layout::kGray) return F - c[0];
    if constexpr (L == Layout::kColor) return F - (uint32_t(c[0]) + c[1] + c[2]) / 3;
    return F - ((uint32_t(c[0]) + c[1] + c[2] + c[3]) >> 2);
}

// Both divisions truncate. For 8-bit colour 30, 60, 90 at alpha 128, the mean is 60, the colour
// darkness 195, and 128 * 195 / 255 gives 97.
template <Layout L, class T>
uint32_t Darkness(const T* color, uint32_t alpha) noexcept {
    constexpr uint32_t F = kFull<T>;
    if constexpr (L == Layout::kAlpha) {
        return F - alpha;
    } else {
        // a * k / F is 0 at a = 0 and k at a = F: the rule's two special cases need no branch. At 16 bits
        // a * k stays below 2^32.
        if (!color) return 0;
        return alpha * ColorDarkness<L, T>(color) / F;
    }
}

// Sixteen pixels of 8-bit colour at a time, the same integers as Darkness in 16-bit lanes: the sum / 3 as
// (sum * 21846) >> 16, exact up to 765; x / 255 as (x + 1 + (x >> 8)) >> 8, exact up to 255 * 255.
// Answers the pixels done.
int32_t ColorRun8(const uint8_t* color, const uint8_t* alpha, int32_t count, uint64_t& sum) noexcept {
    const __m128i zero = _mm_setzero_si128(), low = _mm_set1_epi32(0xFF), third = _mm_set1_epi16(21846);
    const __m128i full = _mm_set1_epi16(255), one = _mm_set1_epi16(1);
    __m128i total = zero;
    int32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        __m128i k[2];
        for (int32_t half = 0; half < 2; ++half) {
            __m128i sums[2];
            for (int32_t q = 0; q < 2; ++q) {
                // Each load takes four 4-byte pixels. The masks and shifts add the three low bytes
                // of each pixel and leave the fourth out.
                const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(color + 4 * (i + 8 * half + 4 * q)));
                sums[q] = _mm_add_epi32(_mm_add_epi32(_mm_and_si128(px, low), _mm_and_si128(_mm_srli_epi32(px, 8), low)),
                                        _mm_and_si128(_mm_srli_epi32(px, 16), low));
            }
            // A sum is at most 765, so the signed saturating pack to 16 bits loses nothing and
            // keeps the pixels in order.
            const __m128i s16 = _mm_packs_epi32(sums[0], sums[1]);
            k[half] = _mm_sub_epi16(full, _mm_mulhi_epu16(s16, third));
        }
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(alpha + i));
        __m128i d[2];
        for (int32_t half = 0; half < 2; ++half) {
            // The low eight alphas go with k[0] and the high eight with k[1], matching the order
            // in which the colours were packed.
            const __m128i a16 = half == 0 ? _mm_unpacklo_epi8(a, zero) : _mm_unpackhi_epi8(a, zero);
            const __m128i x = _mm_mullo_epi16(a16, k[half]);
            // Continuing the example of 97: x = 24960, x >> 8 = 97, and (24960 + 1 + 97) >> 8 =
            // 97. At the largest x, 65025, the sum is 65280, which still fits an unsigned 16-bit
            // lane.
            d[half] = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, one), _mm_srli_epi16(x, 8)), 8);
        }
        // The sum of absolute differences against zero adds the bytes eight by eight into two
        // 64-bit lanes, so the running total cannot overflow a narrow lane.
        total = _mm_add_epi64(total, _mm_sad_epu8(_mm_packus_epi16(d[0], d[1]), zero));
    }
    sum += uint64_t(_mm_cvtsi128_si64(total)) + uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(total, total)));
    return i;
}

// The total is kept in 64 bits: in 32 it wraps after 16.8 million pixels of one byte.
template <Layout L, class T>
void Accumulate(const T* color, const T* alpha, int32_t count, int32_t colorStep, int32_t alphaStep, uint64_t& sum,
                uint64_t& total) {
    constexpr uint32_t F = kFull<T>;
    if (count <= 0) return;
    // A missing alpha row still counts its pixels in total. It adds full darkness for the
    // alpha-only layout and none for the others, whose colour is weighted by alpha.
    if (!alpha) {
        total += uint64_t(count) * F;
        if constexpr (L == Layout::kAlpha) sum += uint64_t(count) * F;
        return;
    }
    uint64_t s = 0;
    if (color && alphaStep == 1 && colorStep == kColorStep<L>) {
        // The steps of the tiled image's own layouts, known to the compiler.
        int32_t i = 0;
        // Handles whole groups of sixteen; the loop below finishes the rest from the returned
        // index. With 37 pixels, 32 go here and 5 follow.
        if constexpr (L == Layout::kColor && sizeof(T) == 1) i = ColorRun8(color, alpha, count, s);
        for (; i < count; ++i) s += Darkness<L, T>(color + i * kColorStep<L>, alpha[i]);
    } else if (color) {
        for (int32_t i = 0; i < count; ++i, alpha += alphaStep, color += colorStep) s += Darkness<L, T>(color, *alpha);
    } else {
        // Alpha without colour: the alpha-only rule needs no colour, and the other layouts add
        // zero darkness.
        for (int32_t i = 0; i < count; ++i, alpha += alphaStep) s += Darkness<L, T>(static_cast<const T*>(nullptr), *alpha);
    }
    sum += s;
    total += uint64_t(count) * F;
}

template <class T>
using Accumulator = void (*)(const T*, const T*, int32_t, int32_t, int32_t, uint64_t&, uint64_t&);

// The first match wins. Order 1 is compared as a whole value, so order 17, which also has that bit
// set, goes to the gray rule. An order matching none of these gives null, which Measure turns into
// 0.
template <class T>
Accumulator<T> AccumulatorFor(int32_t order) {
    if (order == 1) return &Accumulate<Layout::kAlpha, T>;
    if (order & 0x10) return &Accumulate<Layout::kGray, T>;
    if (order & 0x20) return &Accumulate<Layout::kColor, T>;
    if (order & 0x40) return &Accumulate<Layout::kColor4, T>;
    return nullptr;
}

template <class T>
double Measure(ZTVOffscreenAccessor& accessor) {
    const Accumulator<T> accumulate = AccumulatorFor<T>(accessor.GetChannelOrder());
    if (!accumulate) return 0.0;
    const int32_t bytes = int32_t(sizeof(T));
    const int32_t alphaRow = accessor.GetAlphaRowBytes(), colorRow = accessor.GetImageRowBytes();
    // Pixel steps are converted from bytes to elements because the row routines index typed
    // pointers. The row strides above stay in bytes because they advance byte pointers.
    const int32_t alphaStep = accessor.GetAlphaPixelBytes() / bytes, colorStep = accessor.GetImagePixelBytes() / bytes;
    uint64_t sum = 0, total = 0;
    ZTVBlockGetter blocks(accessor, 0);
    for (SRect piece; blocks.NextBlock(piece);) {
        const uint8_t *color = nullptr, *alpha = nullptr;
        // When no address is found, both pointers stay null and the whole piece is counted as an
        // absent block.
        if (accessor.PixelAddress(piece.left, piece.top)) {
            color = accessor.ColorAddress();
            alpha = accessor.AlphaAddress();
        }
        const int32_t width = piece.right - piece.left;
        for (int32_t y = piece.top; y < piece.bottom; ++y) {
            accumulate(reinterpret_cast<const T*>(color), reinterpret_cast<const T*>(alpha), width, colorStep, alphaStep, sum,
                       total);
            // Null pointers must stay null, since the row routine recognises missing data by them.
            if (color) color += colorRow;
            if (alpha) alpha += alphaRow;
        }
    }
    // If the walk yields no pixels, the answer is 0 instead of a division by zero.
    return total == 0 ? 0.0 : double(sum) / double(total);
}

} // namespace

double MeasureImageDensity(const std::shared_ptr<ZTVOffscreen>& image) {
    if (!image) return 0.0;
    ZTVOffscreenAccessor accessor(image.get());
    if (!accessor.LockAll(0)) return 0.0;
    switch (accessor.GetChannelBytes()) {
    case 1: return Measure<uint8_t>(accessor);
    case 2: return Measure<uint16_t>(accessor);
    default: return 0.0;
    }
}

// Each use defines a plain function with a fixed layout and sample type, making the file-local
// template callable from elsewhere.
#define QV_DENSITY_ROW(name, layout, type)                                                                           \
    void name(const type* color, const type* alpha, int32_t count, int32_t colorStep, int32_t alphaStep, uint64_t& sum, \
              uint64_t& total) {                                                                                     \
        Accumulate<Layout::layout, type>(color, alpha, count, colorStep, alphaStep, sum, total);                    \
    }
QV_DENSITY_ROW(AccumulateAlphaDensity8, kAlpha, uint8_t)
QV_DENSITY_ROW(AccumulateAlphaDensity16, kAlpha, uint16_t)
QV_DENSITY_ROW(AccumulateGrayDensity8, kGray, uint8_t)
QV_DENSITY_ROW(AccumulateGrayDensity16, kGray, uint16_t)
QV_DENSITY_ROW(AccumulateColorDensity8, kColor, uint8_t)
QV_DENSITY_ROW(AccumulateColorDensity16, kColor, uint16_t)
QV_DENSITY_ROW(AccumulateColor4Density8, kColor4, uint8_t)
QV_DENSITY_ROW(AccumulateColor4Density16, kColor4, uint16_t)
#undef QV_DENSITY_ROW

uint8_t PixelDarknessGray(const uint8_t* gray, uint8_t alpha) noexcept { return uint8_t(Darkness<Layout::kGray, uint8_t>(gray, alpha)); }

uint8_t PixelDarknessColor(const uint8_t* color, uint8_t alpha) noexcept {
    return uint8_t(Darkness<Layout::kColor, uint8_t>(color, alpha));
}

// Only the low eight bits count: 256 is taken as 0 and gives 255, while -1 is taken as 255 and
// gives 0.
uint8_t InvertByte(int32_t value) noexcept { return uint8_t(255 - (value & 0xFF)); }

} // namespace Zantor
