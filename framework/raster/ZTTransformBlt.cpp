// The transform blit's frame, samplers and kernel table. The frame walks the destination rectangle in
// 16.16 fixed point and sends each pixel, or each group of four from a 16-byte aligned destination
// address, down one route: outside the source, inside one source block (block memory read directly),
// crossing blocks or touching the edge (source read through the cursor). The samplers are chosen at
// compile time, so no per-pixel test of the filter remains.
#include "framework/raster/ZTTransformBlt.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

// The sums hold W * colour in s[0..2] and W in s[3], where W is weight times alpha, so a
// transparent neighbour adds no colour. Colour is divided by the alpha sum and alpha by the total
// weight. With a zero alpha sum there is nothing to divide by: only the alpha is written and the
// colour bytes keep their old values.
void DivideWeightedSums(const uint32_t s[4], uint8_t* color, uint8_t* alpha, uint32_t normaliser) {
    const uint64_t sa = s[3];
    if (sa == 0) {
        *alpha = 0;
        return;
    }
    // The quotient is taken in 24.8 and then rounded by adding 128. The shift needs 64 bits
    // because a full 32-bit sum would lose its top byte. Opaque neighbours of 100 at weight 49152
    // and 200 at weight 16384 give 125.
    for (int k = 0; k < 3; ++k) color[k] = uint8_t(((uint64_t(s[k]) << 8) / sa + 128) >> 8);
    *alpha = uint8_t(((sa << 8) / normaliser + 128) >> 8);
}

// The 64-bit form for the reducing area sampler. Its largest sum is 2^40 * 255 * 255 at the
// biggest step TransformBltStep allows, and the shift by 8 still stays below 2^64. Raising that
// limit would overflow here.
void DivideWeightedSums64(const uint64_t s[4], uint8_t* color, uint8_t* alpha, uint64_t normaliser) {
    const uint64_t sa = s[3];
    if (sa == 0) {
        *alpha = 0;
        return;
    }
    for (int k = 0; k < 3; ++k) color[k] = uint8_t(((s[k] << 8) / sa + 128) >> 8);
    *alpha = uint8_t(((sa << 8) / normaliser + 128) >> 8);
}

namespace {

// Bytes per row inside a source block: 256 pixels of four colour bytes and of one alpha byte. They
// hold only because TransformBlt rejects layouts with another block shift or channel size.
constexpr int32_t kColorRow = 1024, kAlphaRow = 256;

// A 16.16 position to 24.8: (v + 128) >> 8, low 32 bits kept.
inline int32_t Reduce(uint64_t v) { return int32_t(uint32_t(uint64_t(int64_t(v + 128) >> 8))); }

// A neighbour as the crossing and edge samplers see it.
struct Sample {
    // Colour bytes 0, 1 and 2 sit in the low 24 bits. The top byte is carried along by plain
    // copies and masked out in the weighted arithmetic; the opacity in use is the separate alpha
    // member.
    uint32_t word;
    uint32_t alpha;
};

// The memcpy avoids alignment and aliasing assumptions about the block memory. On the
// little-endian targets of SSE2 the first byte in memory becomes the low byte of the word.
inline uint32_t LoadWord(const uint8_t* p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

inline void StoreWord(uint8_t* p, uint32_t w) { std::memcpy(p, &w, 4); }

// What the samplers need during one RunKernel call. It owns nothing: source, cursor and options
// must outlive the call, and cursor is the source's own, so moving the source moves it too.
struct Frame {
    ZTVOffscreenAccessor* source;
    ZTVOffscreenCursor* cursor;
    int32_t width, height, across, down, clamp;
    // Width and height of one destination pixel's footprint in the source, in 24.8: 256 is one
    // source pixel, 512 is two.
    int32_t step;
    bool fill;
    uint32_t fillWord;
    const TransformBltOptions* options;

    Sample Start() const { return fill ? Sample{fillWord, 255} : Sample{0, 0}; }

    // The source pixel through the cursor; false when its block index is negative. Addresses stay null
    // for a block without data.
    bool Fetch(int32_t sx, int32_t sy, const uint8_t*& color, const uint8_t*& alpha) {
        // Blocks are numbered row by row. The shifts round towards minus infinity, so a position
        // left of or above the image lands in block column or row -1 rather than 0.
        const int64_t index = int64_t(across) * (sy >> 8) + (sx >> 8);
        // The cursor moves only when the block changes, and then to the block's top-left pixel.
        // The offsets added below count from that corner, so a cursor left in mid-block would
        // shift every read.
        if (index != cursor->GetBlockIndex()) source->PixelAddress(sx & ~255, sy & ~255);
        alpha = cursor->GetAlphaAddress();
        color = cursor->GetColorAddress();
        if (alpha) {
            alpha += (sy & 255) * kAlphaRow + (sx & 255);
            color += (sy & 255) * kColorRow + (sx & 255) * 4;
        }
        return index >= 0;
    }

    // With the clamp flag the position is first pulled onto the image; a pixel outside it has no index.
    bool FetchEdge(int32_t sx, int32_t sy, const uint8_t*& color, const uint8_t*& alpha) {
        // Clamping repeats the border pixels outwards: in an image 100 wide, column 103 reads
        // column 99.
        if (clamp == 1) {
            sx = std::clamp(sx, 0, width - 1);
            sy = std::clamp(sy, 0, height - 1);
        }
        if (sx < 0 || sy < 0 || sx >= width || sy >= height) {
            color = alpha = nullptr;
            return false;
        }
        return Fetch(sx, sy, color, alpha);
    }

    // Two kinds of absence stay apart here. A position without an index takes the fill value,
    // while a block without data is transparent even when filling is on.
    template <bool Edge>
    Sample Neighbour(int32_t sx, int32_t sy) {
        const uint8_t *c, *a;
        const bool present = Edge ? FetchEdge(sx, sy, c, a) : Fetch(sx, sy, c, a);
        if (!present) return Start();
        if (!a) return Sample{0, 0};
        return Sample{LoadWord(c), *a};
    }
};

// The in-block planes of the cached block.
struct Planes {
    // Base addresses of one block. The masks accept whole-image coordinates, but the caller must
    // have made sure that the pixel lies in this block, since a neighbouring one would silently
    // wrap round to the opposite side.
    const uint8_t* color;
    const uint8_t* alpha;
    const uint8_t* Color(int32_t x, int32_t y) const { return color + (y & 255) * kColorRow + (x & 255) * 4; }
    uint32_t Alpha(int32_t x, int32_t y) const { return alpha[(y & 255) * kAlphaRow + (x & 255)]; }
    Sample At(int32_t x, int32_t y) const { return Sample{LoadWord(Color(x, y)), Alpha(x, y)}; }
};

// One pixel's place: footprint origin (ox, oy) and sample position (px, py), both 24.8.
struct Spot {
    // The filters with weights work from the origin and Nearest from the sample position. Without
    // the centre flag the two are equal; with it the origin lies half a step up and left.
    int32_t ox, oy, px, py;
};

// All four bytes of the word are stored, so the fourth colour byte of the destination is the
// source's own and not necessarily the alpha.
inline void Put(uint8_t* dc, uint8_t* da, const Sample& s) {
    StoreWord(dc, s.word);
    *da = uint8_t(s.alpha);
}

// ---- vector arithmetic (SSE2, exact division so that no result depends on the processor) ----

// Lanes (c0, c1, c2, 1) of a colour word, as floats.
inline __m128 Lanes(uint32_t word) {
    // The constant 1 in the fourth lane makes the product with W carry W itself, so one addition
    // sums the colours and the weight together.
    const __m128i v = _mm_cvtsi32_si128(int32_t((word & 0x00FFFFFFu) | 0x01000000u));
    const __m128i z = _mm_setzero_si128();
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(v, z), z));
}

// (sum W c0, sum W c1, sum W c2, sum W) over four neighbours with W = (w a + 128) >> 8; every product
// and sum is an integer below 2^24, so the float arithmetic is exact.
inline __m128i VectorPixel(const Sample n[4], const uint32_t w[4], float d) {
    // W is at most (65536 * 255 + 128) >> 8 = 65280, and 65280 * 255 = 16646400 stays under 2^24 =
    // 16777216. A wider weight range would break the exactness.
    __m128 acc = _mm_setzero_ps();
    float sumW = 0;
    for (int i = 0; i < 4; ++i) {
        if (n[i].alpha == 0) continue;
        const float W = float((w[i] * n[i].alpha + 128) >> 8);
        acc = _mm_add_ps(acc, _mm_mul_ps(Lanes(n[i].word), _mm_set1_ps(W)));
        sumW += W;
    }
    // The arguments run from the highest lane down: the three colour lanes are divided by the
    // weight sum and the last by d, which yields alpha. For four opaque bilinear neighbours that
    // is 65280 / 256 = 255.
    const __m128 div = _mm_set_ps(d, sumW, sumW, sumW);
    const __m128 q = _mm_add_ps(_mm_div_ps(acc, div), _mm_set1_ps(0.5f));
    // When all neighbours are transparent the colour lanes compute 0 / 0. The mask turns those
    // lanes into 0 instead of the integer that a converted NaN gives.
    const __m128 ok = _mm_cmpneq_ps(div, _mm_setzero_ps());
    // Truncation after adding a half: rounding to nearest-even there would raise every odd flat colour.
    return _mm_and_si128(_mm_cvttps_epi32(q), _mm_castps_si128(ok));
}

// An unweighted pixel in the lane layout of VectorPixel, alpha in the fourth lane, so that
// StoreFour can mix both kinds in one group.
inline __m128i ExactPixel(const Sample& s) {
    const __m128i v = _mm_cvtsi32_si128(int32_t((s.word & 0x00FFFFFFu) | (s.alpha << 24)));
    const __m128i z = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(v, z), z);
}

// The saturating packs also cap an alpha that rounding has pushed up. At step 2 with four opaque
// neighbours of weight 1 each W rounds from 255 / 256 to 1, and 4 / (4 / 256) = 256 is stored as
// 255.
inline void StoreFour(uint8_t* dc, uint8_t* da, const __m128i r[4]) {
    const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(r[0], r[1]), _mm_packs_epi32(r[2], r[3]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dc), packed);
    // Alpha arrives as every fourth byte of the packed colours, so it is copied from there to the
    // alpha plane and also stays in the colour plane.
    for (int i = 0; i < 4; ++i) da[i] = dc[4 * i + 3];
}

// ---- nearest ----

struct Nearest {
    // The sample position alone decides, whatever the step. Rounding down picks the source pixel
    // that contains it.
    static void InBlock(Frame&, const Planes& p, const Spot& s, uint8_t* dc, uint8_t* da) {
        const int32_t sx = s.px >> 8, sy = s.py >> 8;
        Put(dc, da, p.At(sx, sy));
    }
    static void InBlock4(Frame& f, const Planes& p, const Spot s[4], uint8_t* dc, uint8_t* da) {
        for (int i = 0; i < 4; ++i) InBlock(f, p, s[i], dc + 4 * i, da + i);
    }
    // A negative block index leaves the destination pixel as it was. A block without data clears
    // the alpha only.
    static void Crossing(Frame& f, const Spot& s, uint8_t* dc, uint8_t* da) {
        const uint8_t *c, *a;
        if (!f.Fetch(s.px >> 8, s.py >> 8, c, a)) return;
        if (!a) {
            *da = 0;
            return;
        }
        StoreWord(dc, LoadWord(c));
        *da = *a;
    }
    // Unlike Crossing, this writes something for a position outside the image: the fill colour or
    // zeros. A block inside the image but without data still clears only the alpha.
    static void Edge(Frame& f, const Spot& s, uint8_t* dc, uint8_t* da) {
        const uint8_t *c, *a;
        if (!f.FetchEdge(s.px >> 8, s.py >> 8, c, a)) {
            Put(dc, da, f.fill ? Sample{f.fillWord, 255} : Sample{0, 0});
            return;
        }
        if (!a) {
            *da = 0;
            return;
        }
        StoreWord(dc, LoadWord(c));
        *da = *a;
    }
    static void Crossing4(Frame& f, const Spot s[4], uint8_t* dc, uint8_t* da) {
        for (int i = 0; i < 4; ++i) Crossing(f, s[i], dc + 4 * i, da + i);
    }
    static void Edge4(Frame& f, const Spot s[4], uint8_t* dc, uint8_t* da) {
        for (int i = 0; i < 4; ++i) Edge(f, s[i], dc + 4 * i, da + i);
    }
};

// ---- bilinear and magnifying area: a 2 x 2 neighbourhood with geometric weights ----

// Weights of the four neighbours (x0, y0), (x0 + 1, y0), (x0, y0 + 1), (x0 + 1, y0 + 1); false when the
// pixel (x0, y0) is the result by itself.
struct BilinearWeights {
    // The fractions of the origin split a 256 by 256 square, so the weights always sum to 65536.
    // With fx = 64 and fy = 0 they are 49152, 16384, 0 and 0. When both fractions are 0 the caller
    // copies the pixel and skips the division.
    static bool Of(const Spot& s, int32_t, uint32_t w[4]) {
        const uint32_t fx = uint32_t(s.ox & 255), fy = uint32_t(s.oy & 255);
        if (fx == 0 && fy == 0) return false;
        w[0] = (256 - fx) * (256 - fy);
        w[1] = fx * (256 - fy);
        w[2] = (256 - fx) * fy;
        w[3] = fx * fy;
        return true;
    }
    static uint32_t Normaliser(int32_t) { return 65536; }
    // VectorPixel has already shifted each weight down by 8, so the divisor is the normaliser over
    // 256. The two must change together.
    static float VectorDivisor(int32_t) { return 256.0f; }
};

// Weights by covered area. The step must be below 256, so the footprint touches at most two
// columns and two rows.
struct AreaWeights {
    static bool Of(const Spot& s, int32_t step, uint32_t w[4]) {
        const int64_t x0 = s.ox >> 8, y0 = s.oy >> 8;
        // l is the part of the footprint in the first column and r the rest. With ox = 200 and
        // step = 100 the first column ends at 256, so l = 56 and r = 44. The four products add up
        // to step * step, which is the normaliser.
        const int64_t l = std::min<int64_t>(int64_t(s.ox) + step, (x0 + 1) * 256) - s.ox, r = step - l;
        const int64_t t = std::min<int64_t>(int64_t(s.oy) + step, (y0 + 1) * 256) - s.oy, b = step - t;
        if (r == 0 && b == 0) return false;
        w[0] = uint32_t(l * t);
        w[1] = uint32_t(r * t);
        w[2] = uint32_t(l * b);
        w[3] = uint32_t(r * b);
        return true;
    }
    static uint32_t Normaliser(int32_t step) { return uint32_t(step) * uint32_t(step); }
    static float VectorDivisor(int32_t step) { return float(step * step) / 256.0f; }
};

// Shared by both weight rules; Weights supplies the split and the divisors. Vector changes only
// the groups of four: single pixels at either end of a row take the scalar path in both variants.
template <class Weights, int Vector>
struct TwoByTwo {
    // Reads the neighbours straight from block memory, also those of weight 0. That is allowed
    // because the footprint box of RunKernel always includes column x + 1 and row y + 1 before it
    // chooses the in-block route.
    static void Gather(const Planes& p, const Spot& s, Sample n[4]) {
        const int32_t x = s.ox >> 8, y = s.oy >> 8;
        n[0] = p.At(x, y);
        n[1] = p.At(x + 1, y);
        n[2] = p.At(x, y + 1);
        n[3] = p.At(x + 1, y + 1);
    }
    // Without all, only n[0] is set; the callers then copy it and must not read the others.
    template <bool Edge>
    static void Fetch(Frame& f, const Spot& s, Sample n[4], bool all) {
        const int32_t x = s.ox >> 8, y = s.oy >> 8;
        n[0] = f.Neighbour<Edge>(x, y);
        if (!all) return;
        n[1] = f.Neighbour<Edge>(x + 1, y);
        n[2] = f.Neighbour<Edge>(x, y + 1);
        n[3] = f.Neighbour<Edge>(x + 1, y + 1);
    }
    // The sums fit 32 bits: the largest is 65536 * 255 * 255 = 4261478400, below 2^32. This is why
    // the reducing sampler, whose weights grow with the step, needs its own 64-bit sums.
    static void Scalar(const Sample n[4], const uint32_t w[4], int32_t step, uint8_t* dc, uint8_t* da) {
        uint32_t sums[4] = {0, 0, 0, 0};
        for (int i = 0; i < 4; ++i) {
            if (n[i].alpha == 0) continue;
            const uint32_t W = w[i] * n[i].alpha;
            sums[0] += W * (n[i].word & 0xFF);
            sums[1] += W * ((n[i].word >> 8) & 0xFF);
            sums[2] += W * ((n[i].word >> 16) & 0xFF);
            sums[3] += W;
        }
        DivideWeightedSums(sums, dc, da, Weights::Normaliser(step));
    }
    static void InBlock(Frame& f, const Planes& p, const Spot& s, uint8_t* dc, uint8_t* da) {
        uint32_t w[4];
        if (!Weights::Of(s, f.step, w)) {
            Put(dc, da, p.At(s.ox >> 8, s.oy >> 8));
            return;
        }
        Sample n[4];
        Gather(p, s, n);
        Scalar(n, w, f.step, dc, da);
    }
    // Crossing and Edge differ only in how a neighbour is fetched, so an image border changes the
    // samples but not the weights. A missing neighbour still counts in the normaliser, which fades
    // the alpha towards the border when there is no fill.
    template <bool Edge>
    static void Outer(Frame& f, const Spot& s, uint8_t* dc, uint8_t* da) {
        uint32_t w[4];
        Sample n[4];
        const bool weighted = Weights::Of(s, f.step, w);
        Fetch<Edge>(f, s, n, weighted);
        if (!weighted) {
            Put(dc, da, n[0]);
            return;
        }
        Scalar(n, w, f.step, dc, da);
    }
    static void Crossing(Frame& f, const Spot& s, uint8_t* dc, uint8_t* da) { Outer<false>(f, s, dc, da); }
    static void Edge(Frame& f, const Spot& s, uint8_t* dc, uint8_t* da) { Outer<true>(f, s, dc, da); }

    // Four pixels: vector arithmetic over their gathered neighbourhoods, or the one-pixel form four times.
    template <class GatherOne, class One>
    static void Four(Frame& f, const Spot s[4], uint8_t* dc, uint8_t* da, GatherOne gather, One one) {
        // Each pixel has its own origin and weights, since the transform may rotate; only the
        // arithmetic and the final store are vectorised.
        if constexpr (Vector) {
            __m128i r[4];
            for (int i = 0; i < 4; ++i) {
                uint32_t w[4];
                Sample n[4];
                const bool weighted = Weights::Of(s[i], f.step, w);
                gather(s[i], n, weighted);
                r[i] = weighted ? VectorPixel(n, w, Weights::VectorDivisor(f.step)) : ExactPixel(n[0]);
            }
            StoreFour(dc, da, r);
        } else {
            for (int i = 0; i < 4; ++i) one(s[i], dc + 4 * i, da + i);
        }
    }
    static void InBlock4(Frame& f, const Planes& p, const Spot s[4], uint8_t* dc, uint8_t* da) {
        Four(
            f, s, dc, da, [&](const Spot& q, Sample n[4], bool) { Gather(p, q, n); },
            [&](const Spot& q, uint8_t* c, uint8_t* a) { InBlock(f, p, q, c, a); });
    }
    template <bool Edge>
    static void Outer4(Frame& f, const Spot s[4], uint8_t* dc, uint8_t* da) {
        Four(
            f, s, dc, da, [&](const Spot& q, Sample n[4], bool all) { Fetch<Edge>(f, q, n, all); },
            [&](const Spot& q, uint8_t* c, uint8_t* a) { Outer<Edge>(f, q, c, a); });
    }
    static void Crossing4(Frame& f, const Spot s[4], uint8_t* dc, uint8_t* da) { Outer4<false>(f, s, dc, da); }
    static void Edge4(Frame& f, const Spot s[4], uint8_t* dc, uint8_t* da) { Outer4<true>(f, s, dc, da); }
};

// ---- reducing area: box average over whole and partial source pixels ----

struct Span {
    // The footprint along one axis, cut into an optional partial pixel, a run of whole ones and
    // another optional partial pixel.
    int32_t first, last;          // covered source pixels, inclusive
    uint32_t firstW, lastW;       // weights of the first and last (65536 when whole)
    int32_t wholeFrom, wholeTo;   // the run of whole pixels, half-open
};

// For o = 100 and step = 600 the end is 700. Pixel 0 is covered by 156, pixel 1 whole and pixel 2
// by 188, so first = 0, last = 2, the whole run is 1..2, firstW = 39936 and lastW = 48128. The
// step must be at least 256; otherwise both ends could fall inside one pixel and be counted twice.
inline Span SpanOf(int32_t o, int32_t step) {
    const int64_t end = int64_t(o) + step;
    Span s{};
    const int32_t cl = int32_t((int64_t(o) + 255) >> 8), ce = int32_t(end >> 8);
    s.wholeFrom = cl;
    s.wholeTo = ce;
    s.first = (o & 255) ? (o >> 8) : cl;
    s.last = (end & 255) ? ce : ce - 1;
    s.firstW = (o & 255) ? uint32_t((int64_t(cl) * 256 - o) * 256) : 65536;
    s.lastW = (end & 255) ? uint32_t((end & 255) * 256) : 65536;
    return s;
}

// Valid for first to last only. The whole run may be empty, as for o = 100 and step = 256, and
// then the two tests still tell the partial ends apart.
inline uint32_t WeightAt(const Span& s, int32_t i) {
    if (i < s.wholeFrom) return s.firstW;
    if (i >= s.wholeTo) return s.lastW;
    return 65536;
}

// Footprints of one source pixel and more. In total the weights come to step * step, so Finish
// divides by the same normaliser as the magnifying form.
struct AreaReducing {
    static void Add(uint64_t sums[4], uint64_t weight, uint32_t word, uint32_t a) {
        if (a == 0) return;
        const uint64_t W = weight * a;
        sums[0] += W * (word & 0xFF);
        sums[1] += W * ((word >> 8) & 0xFF);
        sums[2] += W * ((word >> 16) & 0xFF);
        sums[3] += W;
    }
    static void Finish(const uint64_t sums[4], int32_t step, uint8_t* dc, uint8_t* da) {
        DivideWeightedSums64(sums, dc, da, uint64_t(step) * uint64_t(step));
    }
    // Requires the whole footprint to lie in the cached block. It gives the same sums as Outer,
    // but weights the whole columns once per row instead of once per pixel.
    static void InBlock(Frame& f, const Planes& p, const Spot& s, uint8_t* dc, uint8_t* da) {
        const Span cols = SpanOf(s.ox, f.step), rows = SpanOf(s.oy, f.step);
        uint64_t sums[4] = {0, 0, 0, 0};
        for (int32_t y = rows.first; y <= rows.last; ++y) {
            const uint64_t rw = WeightAt(rows, y);
            const uint8_t* ca = p.alpha + (y & 255) * kAlphaRow;
            const uint8_t* cc = p.color + (y & 255) * kColorRow;
            // The run of whole columns first, weighted once.
            uint64_t run[4] = {0, 0, 0, 0};
            for (int32_t x = cols.wholeFrom; x < cols.wholeTo; ++x) {
                const uint32_t a = ca[x & 255];
                const uint8_t* c = cc + (x & 255) * 4;
                run[0] += a * c[0];
                run[1] += a * c[1];
                run[2] += a * c[2];
                run[3] += a;
            }
            // A whole column has weight 65536, and (rw * 65536) >> 16 is rw, so the unweighted run
            // is simply multiplied by the row weight.
            for (int k = 0; k < 4; ++k) sums[k] += run[k] * rw;
            // Both weights carry a factor of 256, so the product is divisible by 65536 and the
            // shift loses nothing: a row part of 156 and a column part of 188 give exactly 156 *
            // 188.
            if (cols.first < cols.wholeFrom)
                Add(sums, (rw * cols.firstW) >> 16, LoadWord(cc + (cols.first & 255) * 4), ca[cols.first & 255]);
            // When the footprint ends on a pixel boundary, last belongs to the whole run and is
            // skipped here, or it would count twice.
            if (cols.last >= cols.wholeTo && cols.last >= cols.first)
                Add(sums, (rw * cols.lastW) >> 16, LoadWord(cc + (cols.last & 255) * 4), ca[cols.last & 255]);
        }
        Finish(sums, f.step, dc, da);
    }
    // Every covered pixel goes through the cursor, which may change blocks several times within
    // each row. That is the price of a footprint that spans blocks or the border.
    template <bool Edge>
    static void Outer(Frame& f, const Spot& s, uint8_t* dc, uint8_t* da) {
        const Span cols = SpanOf(s.ox, f.step), rows = SpanOf(s.oy, f.step);
        uint64_t sums[4] = {0, 0, 0, 0};
        for (int32_t y = rows.first; y <= rows.last; ++y) {
            const uint64_t rw = WeightAt(rows, y);
            for (int32_t x = cols.first; x <= cols.last; ++x) {
                const Sample n = f.Neighbour<Edge>(x, y);
                Add(sums, (rw * WeightAt(cols, x)) >> 16, n.word, n.alpha);
            }
        }
        Finish(sums, f.step, dc, da);
    }
    static void Crossing(Frame& f, const Spot& s, uint8_t* dc, uint8_t* da) { Outer<false>(f, s, dc, da); }
    static void Edge(Frame& f, const Spot& s, uint8_t* dc, uint8_t* da) { Outer<true>(f, s, dc, da); }
    static void InBlock4(Frame& f, const Planes& p, const Spot s[4], uint8_t* dc, uint8_t* da) {
        for (int i = 0; i < 4; ++i) InBlock(f, p, s[i], dc + 4 * i, da + i);
    }
    static void Crossing4(Frame& f, const Spot s[4], uint8_t* dc, uint8_t* da) {
        for (int i = 0; i < 4; ++i) Crossing(f, s[i], dc + 4 * i, da + i);
    }
    static void Edge4(Frame& f, const Spot s[4], uint8_t* dc, uint8_t* da) {
        for (int i = 0; i < 4; ++i) Edge(f, s[i], dc + 4 * i, da + i);
    }
};

// ---- the frame ----

// A value in 16.16, rounded to the nearest 1/65536 with halves away from zero; false when it does not
// fit 64 bits.
bool ToFixed(long double v, int64_t& out) {
    // The constant is 2^-17, half of one 16.16 unit; the cast below truncates towards zero.
    v = v >= 0 ? v + 7.62939453125e-6L : v - 7.62939453125e-6L;
    v *= 65536;
    // Written as a negated test so that a NaN fails it as well.
    if (!(v > -9.2e18L && v < 9.2e18L)) return false;
    out = int64_t(v);
    return true;
}

// Chosen for the footprint box of one pixel or of a whole group, which then goes down a single
// route.
enum class Route { Outside, InBlock, Edge, Crossing };

template <int Skip>
struct Classifier {
    // After Of, index is the block of the box's near corner. RunKernel uses it as the block number
    // on the in-block route only.
    const Frame& f;
    int64_t index = -1;

    int64_t IndexAt(int64_t x, int64_t y) const {
        if (x < 0 || y < 0 || x >= f.width || y >= f.height) return -1;
        return (y >> 8) * f.across + (x >> 8);
    }
    Route Of(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
        // Without edge tests only the near and far corners are compared and nothing is checked
        // against the image size. The caller must keep footprints on the image; Outside and Edge
        // never come out, so the clamp flag has no effect.
        if constexpr (Skip) {
            const int64_t nearIndex = (y0 >> 8) * f.across + (x0 >> 8), farIndex = (y1 >> 8) * f.across + (x1 >> 8);
            index = nearIndex;
            return nearIndex == farIndex && nearIndex >= 0 ? Route::InBlock : Route::Crossing;
        } else {
            const int64_t a = IndexAt(x0, y0), b = IndexAt(x1, y1), c = IndexAt(x1, y0), d = IndexAt(x0, y1);
            index = a;
            // This must come before the equality test, because four outside corners are equal too.
            // The clamp flag is not asked here, so it only acts on boxes that have at least one
            // corner on the image.
            if (a == -1 && b == -1 && c == -1 && d == -1) return Route::Outside;
            if (a == b && a == c && a == d) return Route::InBlock;
            if (a == -1 || b == -1 || c == -1 || d == -1) return Route::Edge;
            return Route::Crossing;
        }
    }
};

// The crossing or edge form for one pixel or a group.
template <class Sampler, int N>
inline void ThroughCursor(Frame& f, const Spot* s, uint8_t* dc, uint8_t* da, bool edge) {
    if constexpr (N == 1)
        edge ? Sampler::Edge(f, *s, dc, da) : Sampler::Crossing(f, *s, dc, da);
    else
        edge ? Sampler::Edge4(f, s, dc, da) : Sampler::Crossing4(f, s, dc, da);
}

// Maps the top-left pixel and its two neighbours once, then steps through the source by integer
// addition. Nothing is drawn for an empty rectangle, a source without image, a transform beyond
// 16.16 range or a destination without memory.
template <int Skip, class Sampler>
void RunKernel(ZTVOffscreenAccessor* destination, const SRect* rect, const SPoint* offset, ZTVOffscreenAccessor* source,
               const double* m, const TransformBltOptions* options, int32_t step, int32_t clamp, int32_t centre) {
    const int32_t width = rect->right - rect->left, height = rect->bottom - rect->top;
    if (width <= 0 || height <= 0) return;
    const ZTVOffscreen* image = source->GetImage();
    if (!image) return;
    Frame f{source,
            &source->GetCursor(),
            image->GetWidth(),
            image->GetHeight(),
            image->GetBlocksAcross(),
            image->GetBlocksDown(),
            clamp,
            step,
            options && options->fillFlag,
            0,
            options};
    if (options) f.fillWord = LoadWord(options->fillColor);
    const bool checker = options && options->checkerFlag;

    // With the centre flag, pixels are mapped from their middle, and half below takes the
    // footprint back by half its size. At scale 1 the step is 256, so the middle 10.5 gives the
    // origin 10.0 and bilinear copies the pixel unchanged.
    const long double h = centre ? 0.5L : 0.0L;
    const long double X0 = rect->left + h, Y0 = rect->top + h;
    const auto mapX = [&](long double x, long double y) { return (long double)m[0] * x + (long double)m[1] * y + m[2]; };
    const auto mapY = [&](long double x, long double y) { return (long double)m[3] * x + (long double)m[4] * y + m[5]; };
    const long double px = mapX(X0, Y0), py = mapY(X0, Y0);
    int64_t startX, startY, pixX, pixY, rowX, rowY;
    // The increments are differences of mapped points, each rounded to 16.16. Position errors
    // therefore grow with the distance from the top-left corner, by at most half a unit per step.
    if (!ToFixed(px, startX) || !ToFixed(py, startY) || !ToFixed(mapX(X0 + 1, Y0) - px, pixX) ||
        !ToFixed(mapY(X0 + 1, Y0) - py, pixY) || !ToFixed(mapX(X0, Y0 + 1) - px, rowX) ||
        !ToFixed(mapY(X0, Y0 + 1) - py, rowY))
        return;
    // The step goes from 24.8 to 16.16 and is halved: 512 becomes 65536, one source pixel.
    const uint64_t half = centre ? uint64_t(int64_t(step) << 8 >> 1) : 0;

    // The destination is addressed once and then walked by its row strides, so the whole shifted
    // rectangle must lie in the memory reached from this one address.
    destination->PixelAddress(rect->left + offset->x, rect->top + offset->y);
    uint8_t* dColor0 = destination->ColorAddress();
    uint8_t* dAlpha0 = destination->AlphaAddress();
    if (!dColor0 || !dAlpha0) return;
    const int32_t dColorRow = destination->GetImageRowBytes(), dAlphaRow = destination->GetAlphaRowBytes();

    // The frame relies on a source cursor that stands on no block or at a block's top-left pixel.
    ZTVOffscreenCursor& cursor = source->GetCursor();
    // Fetch compares block numbers only. A cursor already in the right block but not at its corner
    // would never be moved, and its addresses would be taken for the block's base.
    if (cursor.GetBlockIndex() >= 0 && ((cursor.GetX() & 255) || (cursor.GetY() & 255)))
        source->PixelAddress(cursor.GetX() & ~255, cursor.GetY() & ~255);

    Classifier<Skip> classify{f};
    // Unsigned, so that positions far outside wrap with a defined result instead of overflowing a
    // signed type.
    uint64_t rowPosX = uint64_t(startX), rowPosY = uint64_t(startY);
    for (int32_t r = 0; r < height; ++r, rowPosX += uint64_t(rowX), rowPosY += uint64_t(rowY)) {
        uint8_t* dc = dColor0 + size_t(r) * size_t(dColorRow);
        uint8_t* da = dAlpha0 + size_t(r) * size_t(dAlphaRow);
        uint64_t posX = rowPosX, posY = rowPosY;
        const int32_t y = rect->top + r;
        int32_t x = rect->left;
        int64_t cacheIndex = -1;
        Planes planes{nullptr, nullptr};
        const auto inBlockPlanes = [&](int64_t index, int64_t x0, int64_t y0) {
            if (index != cacheIndex) {
                // The planes are reread from the cursor only when the block changes, and the
                // cursor moves only if it is not there yet. The result is false for a block
                // without data.
                if (cursor.GetBlockIndex() != index) source->PixelAddress(int32_t(x0 & ~255), int32_t(y0 & ~255));
                planes = Planes{cursor.GetColorAddress(), cursor.GetAlphaAddress()};
                cacheIndex = index;
            }
            return planes.alpha != nullptr;
        };
        // Single pixels until the colour address is a multiple of 16. An address ending in 4 gives
        // 3 of them, one ending in 0 gives none, and a narrow row may end first. It is computed
        // for each row because the stride need not keep the alignment.
        const int32_t n0 = std::min<int32_t>(width, int32_t((-(reinterpret_cast<uintptr_t>(dc) >> 2)) & 3));
        const int32_t groups = (width - n0) / 4, tail = (width - n0) % 4;
        // One pixel (N = 1) or a group of four down the route of its footprint box.
        const auto take = [&]<int N>(const Spot* s, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
            const Route route = classify.Of(x0, y0, x1, y1);
            switch (route) {
            case Route::Outside:
                // Without fill the destination pixels stay as they are. With it the fourth colour
                // byte is left alone.
                if (f.fill)
                    for (int i = 0; i < N; ++i) {
                        std::memcpy(dc + 4 * i, options->fillColor, 3);
                        da[i] = 255;
                    }
                break;
            case Route::InBlock:
                if (!inBlockPlanes(classify.index, x0, y0))
                    std::memset(da, 0, N);
                else if constexpr (N == 1)
                    Sampler::InBlock(f, planes, s[0], dc, da);
                else
                    Sampler::InBlock4(f, planes, s, dc, da);
                break;
            case Route::Edge:
            case Route::Crossing:
                ThroughCursor<Sampler, N>(f, s, dc, da, route == Route::Edge);
                // The samplers may have moved the cursor to another block, so the cached planes
                // can no longer be relied on.
                cacheIndex = -1;
                break;
            }
            // Runs after every route, also when the route wrote nothing, and needs the x, y and
            // addresses from before the advance below.
            if (checker) {
                if constexpr (N == 1)
                    FlattenOnChecker(dc, da, x, y, *options);
                else
                    FlattenOnChecker4(dc, da, x, y, *options);
            }
            // take advances the position that single and the group loop read next, so the spots
            // must be computed before it is called.
            posX += uint64_t(pixX) * N;
            posY += uint64_t(pixY) * N;
            dc += 4 * N;
            da += N;
            x += N;
        };
        const auto single = [&]() {
            const Spot s{Reduce(posX - half), Reduce(posY - half), Reduce(posX), Reduce(posY)};
            // The far corner is rounded up, so that even the smallest step reaches the next pixel:
            // ox = 0 and step = 1 give (0 + 1 + 255) >> 8 = 1. The 2 x 2 samplers depend on this.
            take.template operator()<1>(&s, s.ox >> 8, s.oy >> 8, (int64_t(s.ox) + step + 255) >> 8,
                                        (int64_t(s.oy) + step + 255) >> 8);
        };
        for (int32_t i = 0; i < n0; ++i) single();
        for (int32_t g = 0; g < groups; ++g) {
            Spot s[4];
            // One box encloses all four footprints, whichever way the transform runs. If it leaves
            // the block or the image, all four pixels take the slower route, even those that would
            // fit alone.
            int64_t minX = INT64_MAX, minY = INT64_MAX, maxX = INT64_MIN, maxY = INT64_MIN;
            for (int i = 0; i < 4; ++i) {
                const uint64_t qX = posX + uint64_t(i) * uint64_t(pixX), qY = posY + uint64_t(i) * uint64_t(pixY);
                // Computed from the group's start exactly as repeated single steps would give it,
                // so the alignment of the destination does not change where a pixel samples.
                s[i] = Spot{Reduce(qX - half), Reduce(qY - half), Reduce(qX), Reduce(qY)};
                minX = std::min<int64_t>(minX, s[i].ox);
                maxX = std::max<int64_t>(maxX, s[i].ox);
                minY = std::min<int64_t>(minY, s[i].oy);
                maxY = std::max<int64_t>(maxY, s[i].oy);
            }
            take.template operator()<4>(s, minX >> 8, minY >> 8, (maxX + step + 255) >> 8, (maxY + step + 255) >> 8);
        }
        for (int32_t i = 0; i < tail; ++i) single();
    }
}

// The six samplers; with the two frames they make the twelve kernel bodies.
template <int Filter, int Magnifying, int Vector>
struct SamplerFor;
template <int Magnifying, int Vector>
struct SamplerFor<0, Magnifying, Vector> {
    using type = Nearest;
};
// Bilinear ignores the magnifying flag: when reducing it still reads only 2 x 2 pixels and does
// not average the footprint.
template <int Magnifying, int Vector>
struct SamplerFor<1, Magnifying, Vector> {
    using type = TwoByTwo<BilinearWeights, Vector>;
};
// The area filter needs two samplers, since TwoByTwo covers at most two pixels an axis and
// AreaReducing needs a step of at least 256. Filter 2 has no specialisation, so naming it in the
// table would not compile.
template <int Vector>
struct SamplerFor<3, 0, Vector> {
    using type = AreaReducing;
};
template <int Vector>
struct SamplerFor<3, 1, Vector> {
    using type = TwoByTwo<AreaWeights, Vector>;
};

template <int Skip, int Filter, int Magnifying, int Vector>
TransformBltKernel Entry() {
    return TransformBltFunctor<4, 8, Skip, Filter, Magnifying, Vector>();
}

} // namespace

template <int Channels, int Bits, int SkipEdgeTests, int Filter, int Magnifying, int Vector>
void TransformBltFunctor<Channels, Bits, SkipEdgeTests, Filter, Magnifying, Vector>::operator()(
    ZTVOffscreenAccessor* destination, const SRect* rect, const SPoint* offset, ZTVOffscreenAccessor* source,
    const double* transform, const TransformBltOptions* options, int32_t step, int32_t clamp, int32_t centre) const {
    static_assert(Channels == 4 && Bits == 8);
    RunKernel<SkipEdgeTests ? 1 : 0, typename SamplerFor<Filter, Magnifying ? 1 : 0, Vector ? 1 : 0>::type>(
        destination, rect, offset, source, transform, options, step, clamp, centre);
}

// Built on the first call, once even with several threads, and only read afterwards.
const std::map<TransformBltKey, TransformBltKernel>& TransformBltTable() {
    static const std::map<TransformBltKey, TransformBltKernel> table = [] {
        // Each key repeats the template arguments of its entry in the order skip, filter,
        // magnifying, vector. They must agree, because nothing checks that a key leads to the
        // kernel it names.
        const std::pair<TransformBltKey, TransformBltKernel> entries[] = {
            {{4, 8, 0, 0, 0, 0}, Entry<0, 0, 0, 0>()}, {{4, 8, 0, 0, 0, 1}, Entry<0, 0, 0, 1>()},
            {{4, 8, 0, 0, 1, 0}, Entry<0, 0, 1, 0>()}, {{4, 8, 0, 0, 1, 1}, Entry<0, 0, 1, 1>()},
            {{4, 8, 0, 1, 0, 0}, Entry<0, 1, 0, 0>()}, {{4, 8, 0, 1, 0, 1}, Entry<0, 1, 0, 1>()},
            {{4, 8, 0, 1, 1, 0}, Entry<0, 1, 1, 0>()}, {{4, 8, 0, 1, 1, 1}, Entry<0, 1, 1, 1>()},
            {{4, 8, 0, 3, 0, 0}, Entry<0, 3, 0, 0>()}, {{4, 8, 0, 3, 0, 1}, Entry<0, 3, 0, 1>()},
            {{4, 8, 0, 3, 1, 0}, Entry<0, 3, 1, 0>()}, {{4, 8, 0, 3, 1, 1}, Entry<0, 3, 1, 1>()},
            {{4, 8, 1, 0, 0, 0}, Entry<1, 0, 0, 0>()}, {{4, 8, 1, 0, 0, 1}, Entry<1, 0, 0, 1>()},
            {{4, 8, 1, 0, 1, 0}, Entry<1, 0, 1, 0>()}, {{4, 8, 1, 0, 1, 1}, Entry<1, 0, 1, 1>()},
            {{4, 8, 1, 1, 0, 0}, Entry<1, 1, 0, 0>()}, {{4, 8, 1, 1, 0, 1}, Entry<1, 1, 0, 1>()},
            {{4, 8, 1, 1, 1, 0}, Entry<1, 1, 1, 0>()}, {{4, 8, 1, 1, 1, 1}, Entry<1, 1, 1, 1>()},
            {{4, 8, 1, 3, 0, 0}, Entry<1, 3, 0, 0>()}, {{4, 8, 1, 3, 0, 1}, Entry<1, 3, 0, 1>()},
            {{4, 8, 1, 3, 1, 0}, Entry<1, 3, 1, 0>()}, {{4, 8, 1, 3, 1, 1}, Entry<1, 3, 1, 1>()},
        };
        std::map<TransformBltKey, TransformBltKernel> map;
        for (const auto& e : entries) map.insert(e);
        return map;
    }();
    return table;
}

// Turns the scale into the footprint size in 24.8, with 0 for a scale that cannot be drawn.
int32_t TransformBltStep(double scale, int32_t filter) {
    // 1 / scale out of range (a scale that is 0, negative, infinite or NaN) gives no step.
    if (!(scale > 0) || !std::isfinite(scale)) return 0;
    const double q = 1 / scale;
    // 1 / 512 is half of a 24.8 unit, so the later truncation rounds to nearest: scale 0.5 gives
    // 512.5 and thus 512, scale 3 gives 85.83 and thus 85.
    const double v = (q + 1.0 / 512) * 256;
    // Area sums stay within 64 bits for footprints up to 4096 source pixels wide.
    const double limit = filter == 3 ? double((1 << 20) + 1) : 2147483648.0;
    if (!(v < limit)) return 0;
    // A footprint of at least 1/256 pixel keeps every neighbour of the in-block route inside its block.
    return std::max<int32_t>(int32_t(v), 1);
}

// Picks the kernel and runs it. The result is 0 for a missing argument, an unsupported layout, an
// unusable scale or a key that is not in the table; options alone may be null.
int32_t TransformBlt(ZTVOffscreenAccessor* destination, const SRect* rect, const SPoint* offset,
                     ZTVOffscreenAccessor* source, const double* transform, double scale,
                     const TransformBltOptions* options, int32_t filter, int32_t skipEdgeTests, int32_t clamp,
                     int32_t centre, int32_t vector) {
    if (!destination || !rect || !offset || !source || !transform) return 0;
    for (const ZTVOffscreenAccessor* a : {destination, source}) {
        const ZTVBlockDataLayout& l = a->GetLayout();
        // Checked for both images, because the kernels address pixels with fixed block rows and
        // one byte a channel.
        if (l.HorizontalBlockShift != 8 || l.ChannelBytes != 1 || l.ChannelOrder != 33) return 0;
    }
    const int32_t step = TransformBltStep(scale, filter);
    if (step == 0) return 0;
    // The flags are part of the key as they stand, so skipEdgeTests and vector must be exactly 0
    // or 1. A step of 256, scale 1, counts as reducing, which AreaReducing needs and AreaWeights
    // does not cover.
    const TransformBltKey key{4, 8, skipEdgeTests, filter, step < 256 ? 1 : 0, vector};
    const auto& table = TransformBltTable();
    const auto it = table.find(key);
    if (it == table.end()) return 0;
    // The kernel reports nothing back: the 1 below means that one was found and run, not that
    // pixels were written.
    it->second(destination, rect, offset, source, transform, options, step, clamp, centre);
    return 1;
}

} // namespace Zantor
