// The scaled copy between tiled images (nearest, bilinear, box and exact-area kernels, tiling and
// flips), the whole-image halving and the power-of-two reduction. Positions step through the source in
// 32.32 fixed point; destination pieces are walked through their block planes by strides.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/raster/SVOffscreenStretchParam.h"
#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTAffine.h"
#include "framework/raster/ZTTransformBlt.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "framework/raster/ZTVPixelReader.h"
#include "framework/raster/ZTResampleSamplers.h"

namespace Zantor {

namespace {

constexpr double kFixedOne = 4294967296.0;  // 2^32

// A position in 32.32; false when it does not fit 64 bits.
bool ToFixed32(double v, int64_t& out) {
    // The product is range checked as a double because converting an out-of-range double to
    // int64_t is undefined. 9.2e18 lies just below 2^63, and the negated test also refuses NaN,
    // which fails both comparisons. The cast truncates toward zero, so a position or step can lose
    // a little under 2^-32 of a pixel.
    const double f = v * kFixedOne;
    if (!(f > -9.2e18 && f < 9.2e18)) return false;
    out = int64_t(f);
    return true;
}

// Positions are kept as unsigned so that stepping wraps instead of overflowing a signed value; the
// sign is restored here. The arithmetic shift rounds down, so -0.25 gives -1 and a position just
// left of the image is not taken for pixel 0.
inline int64_t IntegerPart(uint64_t v) { return int64_t(v) >> 32; }
// The top eight bits of the fraction: a position of 3.75 gives 192, that is 192/256.
inline uint32_t SubPixel8(uint64_t v) { return uint32_t(v >> 24) & 255; }

using Tiler = STileFold;

// A destination piece: its first pixel's addresses and the strides.
struct Piece {
    // Pixel (i, j) has its alpha at alpha + j * alphaRow + i * alphaPixel, and its colour
    // likewise. The strides belong to one block, so a Piece must not reach across a block border;
    // callers cut the area with ZTVBlockGetter first.
    uint8_t* alpha;
    uint8_t* color;
    int32_t alphaRow, colorRow, alphaPixel, colorPixel;
    int32_t width, height;
};

// PixelAddress moves the accessor to the piece's top-left pixel, and AlphaAddress and ColorAddress
// then read that position, so the order matters and another PixelAddress call must not come
// between them. On false, p is untouched and callers must not use it.
bool OpenPiece(ZTVOffscreenAccessor& a, const SRect& q, Piece& p) {
    if (!a.PixelAddress(q.left, q.top)) return false;
    const ZTVBlockDataLayout& l = a.GetLayout();
    p = Piece{a.AlphaAddress(), a.ColorAddress(), l.OffsetAlphaRowBytes, l.OffsetImageRowBytes,
              l.OffsetAlphaPixelBytes, l.OffsetImagePixelBytes, q.right - q.left, q.bottom - q.top};
    return true;
}

// Alpha v and colour bytes 255: what a pixel that receives nothing gets.
template <int C>
void PutEmpty(uint8_t* alpha, uint8_t* color, int32_t colorBytes, uint32_t v) {
    WriteChannelValue(alpha, C, v);
    std::memset(color, 0xFF, size_t(colorBytes));
}

// 32.32 source positions of a piece: its first pixel, the step per column and per row. The scaled copy
// moves x along a row and y down a column only.
struct Walk {
    // For pixel (i, j) of the piece the source position is x = x0 + i * sx + j * rowX and y = y0 +
    // j * sy + i * colY. Only the affine copy sets the two cross steps. The nearest, box and
    // exact-area kernels do not read them, so they fit axis-aligned walks only.
    int64_t x0, y0;
    int64_t sx, sy;
    int64_t colY = 0, rowX = 0;
};

// ---- nearest: whole pixels copied ----
template <int C>
void NearestKernel(Piece& p, ZTVPixelReader& src, const Walk& w, const Tiler* tiler, uint32_t A) {
    // Alpha and colour are copied as raw bytes with the destination's pixel sizes, which relies on
    // StretchCopy having refused images that differ in depth or channel order.
    const int32_t colorBytes = p.colorPixel;
    uint64_t y = uint64_t(w.y0);
    for (int32_t j = 0; j < p.height; ++j, y += uint64_t(w.sy)) {
        int64_t yi = IntegerPart(y);
        if (tiler) {
            // The row is folded once, before the column loop. If the folded row still lies outside
            // the image, the destination row keeps its contents, whereas a single column without
            // source data gets PutEmpty.
            yi = tiler->Y(yi);
            if (yi < 0 || yi >= src.Height()) continue;
        }
        uint8_t* da = p.alpha + size_t(j) * size_t(p.alphaRow);
        uint8_t* dc = p.color + size_t(j) * size_t(p.colorRow);
        uint64_t x = uint64_t(w.x0);
        for (int32_t i = 0; i < p.width; ++i, x += uint64_t(w.sx), da += p.alphaPixel, dc += colorBytes) {
            int64_t xi = IntegerPart(x);
            if (tiler) xi = tiler->X(xi);
            const uint8_t *sa, *sc;
            // At takes 32-bit coordinates, so the range is tested before narrowing; a larger value
            // would otherwise wrap round onto an unrelated pixel.
            if (xi >= INT32_MIN && xi <= INT32_MAX && yi >= INT32_MIN && yi <= INT32_MAX &&
                src.At(int32_t(xi), int32_t(yi), sa, sc)) {
                std::memcpy(da, sa, size_t(p.alphaPixel));
                std::memcpy(dc, sc, size_t(colorBytes));
            } else {
                PutEmpty<C>(da, dc, colorBytes, A);
            }
        }
    }
}

template <int C>
inline uint32_t ReadSource(ZTVPixelReader& src, int64_t x, int64_t y, uint32_t A, const uint8_t*& color) {
    return ReadSamplerSource<C>(src, x, y, A, color);
}

template <int C>
inline uint32_t ColorChannel(const uint8_t* color, int32_t k) {
    return SamplerColorChannel<C>(color, k);
}

// Calls f(x, y, alpha, colour) for each pixel of a piece with its 32.32 source position.
template <class F>
void WalkPiece(Piece& p, const Walk& w, F f) {
    // Each row starts again from its own first position rather than from where the previous row
    // ended, so the column steps of one row do not leak into the next. colY and rowX are what let
    // the same loop serve rotated and sheared walks.
    uint64_t rowX = uint64_t(w.x0), rowY = uint64_t(w.y0);
    for (int32_t j = 0; j < p.height; ++j, rowX += uint64_t(w.rowX), rowY += uint64_t(w.sy)) {
        uint8_t* da = p.alpha + size_t(j) * size_t(p.alphaRow);
        uint8_t* dc = p.color + size_t(j) * size_t(p.colorRow);
        uint64_t x = rowX, y = rowY;
        for (int32_t i = 0; i < p.width;
             ++i, x += uint64_t(w.sx), y += uint64_t(w.colY), da += p.alphaPixel, dc += p.colorPixel)
            f(x, y, da, dc);
    }
}

// ---- bilinear: 2 x 2 neighbours, colour averaged over the non-transparent ones ----
template <int C>
void BilinearKernel(Piece& p, ZTVPixelReader& src, const Walk& w, const Tiler* tiler, const SRect* limit,
                    uint32_t A) {
    const int32_t channels = ComputedColorChannels(src.Layout());
    WalkPiece(p, w, [&](uint64_t x, uint64_t y, uint8_t* da, uint8_t* dc) {
        // The integer part picks the neighbourhood and the 8-bit fraction supplies the blend
        // weights: x = 3.75 is passed on as pixel 3 with weight 192. The lambda is called once for
        // each destination pixel, so the channel count is worked out beforehand.
        SampleBilinear<C>(da, dc, src, limit, tiler, IntegerPart(x), IntegerPart(y), SubPixel8(x), SubPixel8(y),
                          channels, A);
    });
}

// The source pixels a destination step covers: [first, last), at least one pixel, extended to the
// source's edge when it ends one pixel short of it.
inline void BoxSpan(int64_t a, int64_t b, int64_t extent, int64_t& first, int64_t& last) {
    // A flipped axis has a negative step, so a may exceed b. When enlarging, both ends often fall
    // in the same pixel, and the span is widened to that one pixel so the divisor in BoxKernel is
    // never zero.
    first = std::min(a, b);
    last = std::max(a, b);
    if (last <= first) last = first + 1;
    // Makes up for truncated steps. Scaling 10 pixels to 3 steps by slightly less than 10/3, so
    // the last span ends at 9.999..., integer part 9. Without this, [6, 9) would drop pixel 9;
    // here it becomes [6, 10).
    if (last == extent - 1) last = extent;
}

// ---- box: plain mean of alpha, colour averaged over the non-transparent pixels ----
template <int C>
void BoxKernel(Piece& p, ZTVPixelReader& src, const Walk& w, uint32_t A) {
    const int32_t channels = ComputedColorChannels(src.Layout());
    uint64_t y = uint64_t(w.y0);
    for (int32_t j = 0; j < p.height; ++j, y += uint64_t(w.sy)) {
        int64_t y0, y1;
        // The row span depends on j only, so it is found once and shared by the columns. The end
        // of one step is the start of the next, which makes neighbouring destination pixels cover
        // adjoining source spans.
        BoxSpan(IntegerPart(y), IntegerPart(y + uint64_t(w.sy)), src.Height(), y0, y1);
        uint8_t* da = p.alpha + size_t(j) * size_t(p.alphaRow);
        uint8_t* dc = p.color + size_t(j) * size_t(p.colorRow);
        uint64_t x = uint64_t(w.x0);
        for (int32_t i = 0; i < p.width; ++i, x += uint64_t(w.sx), da += p.alphaPixel, dc += p.colorPixel) {
            int64_t x0, x1;
            BoxSpan(IntegerPart(x), IntegerPart(x + uint64_t(w.sx)), src.Width(), x0, x1);
            uint64_t alphaSum = 0, count = 0, colorSum[4] = {0, 0, 0, 0};
            // Only the part inside the image is walked; the pixels beyond it count as alpha A and full
            // colour all alike, so a huge span costs no more than the image.
            const int64_t cx0 = std::max<int64_t>(x0, 0), cx1 = std::min<int64_t>(x1, src.Width());
            const int64_t cy0 = std::max<int64_t>(y0, 0), cy1 = std::min<int64_t>(y1, src.Height());
            uint64_t inside = 0;
            for (int64_t sy = cy0; sy < cy1; ++sy)
                for (int64_t sx = cx0; sx < cx1; ++sx, ++inside) {
                    const uint8_t* c;
                    const uint32_t a = ReadSource<C>(src, sx, sy, A, c);
                    alphaSum += a;
                    // A fully transparent pixel still lowers the mean alpha through the divisor,
                    // but its stored colour must not tint the result, so it enters neither
                    // colorSum nor count.
                    if (a == 0) continue;
                    ++count;
                    for (int32_t k = 0; k < channels; ++k) colorSum[k] += ColorChannel<C>(c, k);
                }
            // The clipped loops may be empty when the span lies wholly beyond the image; inside is
            // then 0 and the entire span counts as outside. With A == 0 these pixels add nothing
            // to the sums, yet they remain in the alpha divisor and fade the edge.
            const uint64_t outside = uint64_t((x1 - x0) * (y1 - y0)) - inside;
            if (A != 0 && outside != 0) {
                alphaSum += uint64_t(A) * outside;
                count += outside;
                for (int32_t k = 0; k < channels; ++k) colorSum[k] += uint64_t(FullChannel(C)) * outside;
            }
            // No alpha at all means count is 0, so this branch also keeps the colour division
            // below from dividing by zero.
            if (alphaSum == 0) {
                WriteChannelValue(da, C, 0);
                for (int32_t k = 0; k < channels; ++k) WriteChannelValue(dc + k * C, C, FullChannel(C));
                continue;
            }
            // Alpha is divided by the full span and colour by the contributing pixels, both
            // rounded down. For four pixels with alphas 255, 255, 0, 0 and colours 100 and 200 in
            // the first two, alpha is 510 / 4 = 127 and colour is 300 / 2 = 150.
            WriteChannelValue(da, C, uint32_t(alphaSum / uint64_t((x1 - x0) * (y1 - y0))));
            for (int32_t k = 0; k < channels; ++k) WriteChannelValue(dc + k * C, C, uint32_t(colorSum[k] / count));
        }
    }
}

// The columns (or rows) a step from position a to b covers with their weights: partial end pixels
// weigh their covered part; the last is limited to the extent's last pixel.
struct AreaSpan {
    // Unlike the half-open range of BoxSpan, last is inclusive. A step from 2.25 to 5.5 has first
    // 2 with weight 0.75, pixels 3 and 4 with weight 1, and last 5 with weight 0.5; Total gives
    // 3.25, the length of the step.
    int64_t first, last;
    double firstWeight, lastWeight;  // first == last: firstWeight alone
    double WeightAt(int64_t i) const {
        if (i == first) return firstWeight;
        if (i == last) return lastWeight;
        return 1.0;
    }
    double Total() const { return first == last ? firstWeight : firstWeight + lastWeight + double(last - first - 1); }
};

AreaSpan ExactSpan(uint64_t a, uint64_t b, int64_t extent) {
    // The comparison is signed because positions left of the image are negative and would look
    // huge as unsigned values. Swapping makes a flipped step cover the same pixels as a forward
    // one.
    if (int64_t(b) < int64_t(a)) std::swap(a, b);
    const int64_t ia = IntegerPart(a), ib = IntegerPart(b);
    const double fa = double(uint32_t(a)) / kFixedOne, fb = double(uint32_t(b)) / kFixedOne;
    AreaSpan s{ia, ia, 0, 0};
    // The step stays within one pixel, as when enlarging: 2.25 to 2.75 gives pixel 2 a weight of
    // 0.5. A step of zero length gives weight 0, which ExactAreaKernel catches through W == 0.
    if (ia == ib) {
        s.firstWeight = fb - fa;
        return s;
    }
    s.firstWeight = 1 - fa;
    // An end exactly on a pixel border covers nothing of the next pixel. From 2.25 to 5.0 the last
    // pixel is therefore 4 with full weight, not 5 with weight 0.
    s.last = fb == 0 ? ib - 1 : ib;
    s.lastWeight = fb == 0 ? 1.0 : fb;
    if (s.last > extent - 1) {
        // The max keeps last from falling below first when the span starts beyond the extent. Such
        // a span shrinks to its first pixel, which the kernel then counts as lying outside the
        // image.
        s.last = std::max(extent - 1, s.first);
        if (s.last == s.first) s.lastWeight = s.firstWeight;
    }
    if (s.last == s.first) s.lastWeight = s.firstWeight;
    return s;
}

// ---- exact area: double-precision weights, colour weighted by alpha ----
template <int C>
void ExactAreaKernel(Piece& p, ZTVPixelReader& src, const Walk& w, uint32_t A) {
    const int32_t channels = ComputedColorChannels(src.Layout());
    uint64_t y = uint64_t(w.y0);
    for (int32_t j = 0; j < p.height; ++j, y += uint64_t(w.sy)) {
        const AreaSpan rows = ExactSpan(y, y + uint64_t(w.sy), src.Height());
        uint8_t* da = p.alpha + size_t(j) * size_t(p.alphaRow);
        uint8_t* dc = p.color + size_t(j) * size_t(p.colorRow);
        uint64_t x = uint64_t(w.x0);
        for (int32_t i = 0; i < p.width; ++i, x += uint64_t(w.sx), da += p.alphaPixel, dc += p.colorPixel) {
            const AreaSpan cols = ExactSpan(x, x + uint64_t(w.sx), src.Width());
            double W = 0, Wa = 0, sums[4] = {0, 0, 0, 0};
            // Pixels beyond the image have no data (alpha A, full colour): their weight is added at once.
            const int64_t cy0 = std::max<int64_t>(rows.first, 0), cy1 = std::min<int64_t>(rows.last, src.Height() - 1);
            const int64_t cx0 = std::max<int64_t>(cols.first, 0), cx1 = std::min<int64_t>(cols.last, src.Width() - 1);
            // If clipping changed either span, the outside weight is the full area minus the area
            // summed inside. The clipped ranges can be empty, in which case in stays 0 and the
            // whole area is outside.
            if (cy0 != rows.first || cy1 != rows.last || cx0 != cols.first || cx1 != cols.last) {
                const double total = rows.Total() * cols.Total();
                double in = 0;
                for (int64_t sy = cy0; sy <= cy1; ++sy)
                    for (int64_t sx = cx0; sx <= cx1; ++sx) in += rows.WeightAt(sy) * cols.WeightAt(sx);
                const double out = total - in;
                W += out;
                Wa += double(A) * out;
                // Outside pixels enter with the same colour times alpha times weight as real ones,
                // so the division by Wa below treats both alike. With A == 0 they add to W only
                // and so reduce alpha without touching colour.
                for (int32_t k = 0; k < channels; ++k) sums[k] += double(FullChannel(C)) * double(A) * out;
            }
            for (int64_t sy = cy0; sy <= cy1; ++sy) {
                const double rw = rows.WeightAt(sy);
                for (int64_t sx = cx0; sx <= cx1; ++sx) {
                    const double weight = rw * cols.WeightAt(sx);
                    const uint8_t* c;
                    const double a = ReadSource<C>(src, sx, sy, A, c);
                    W += weight;
                    Wa += a * weight;
                    // Colour is weighted by alpha as well as by area. Two equally covered pixels
                    // with alpha 255, colour 200 and alpha 85, colour 100 give 59500 / 340 = 175,
                    // closer to the more opaque one than the plain mean of 150; their alpha
                    // becomes 170.
                    for (int32_t k = 0; k < channels; ++k) sums[k] += double(ColorChannel<C>(c, k)) * a * weight;
                }
            }
            // Both are divisors below: Wa is 0 when whatever is covered is transparent, W when the
            // step has no area.
            if (Wa == 0 || W == 0) {
                WriteChannelValue(da, C, 0);
                for (int32_t k = 0; k < channels; ++k) WriteChannelValue(dc + k * C, C, FullChannel(C));
                continue;
            }
            const double full = FullChannel(C);
            // Adding 0.5 before truncating rounds to nearest, unlike the box kernel, which rounds
            // down. The min holds floating-point excess within the channel's range before the
            // conversion to an integer.
            WriteChannelValue(da, C, uint32_t(std::min(std::trunc(Wa / W + 0.5), full)));
            for (int32_t k = 0; k < channels; ++k)
                WriteChannelValue(dc + k * C, C, uint32_t(std::min(std::trunc(sums[k] / Wa + 0.5), full)));
        }
    }
}

template <int C>
void RunStretchKernel(int32_t filter, Piece& p, ZTVPixelReader& src, const Walk& w, const Tiler* tiler,
                      const SRect* limit, uint32_t A) {
    // Only nearest and bilinear receive the tiler, which is why StretchCopy turns a tiled request
    // into one of those two. The constexpr tests keep the bilinear and box templates from being
    // instantiated for four-byte channels.
    switch (filter) {
    case 1: NearestKernel<C>(p, src, w, tiler, A); break;
    case 2:
        if constexpr (C != 4) BilinearKernel<C>(p, src, w, tiler, limit, A);
        break;
    case 3:
        if constexpr (C != 4) BoxKernel<C>(p, src, w, A);
        break;
    case 4: ExactAreaKernel<C>(p, src, w, A); break;
    default: break;
    }
}

int32_t Width(const SRect& r) { return r.right - r.left; }
int32_t Height(const SRect& r) { return r.bottom - r.top; }

} // namespace

// Maps D onto S and draws the part of D inside the limit. It returns 0 when the request is refused
// or a lock fails, and 1 also when nothing is left to draw after clipping, so 1 does not mean that
// pixels changed.
int32_t ZTVOffscreen::StretchCopy(SVOffscreenStretchParam param) {
    ZTVOffscreen* dst = param.dst.get();
    ZTVOffscreen* src = param.src.get();
    if (!dst || !src || dst->GetChannelDepth() != src->GetChannelDepth() ||
        dst->GetChannelOrder() != src->GetChannelOrder())
        return 0;
    const SRect S = param.srcRect, D = param.dstRect;
    // The subtraction is done in 64 bits because the edges of a rectangle can be more than 2^31
    // apart.
    if (int64_t(S.right) - S.left <= 0 || int64_t(S.bottom) - S.top <= 0 || int64_t(D.right) - D.left <= 0 ||
        int64_t(D.bottom) - D.top <= 0)
        return 0;
    const double sw = double(int64_t(S.right) - S.left), sh = double(int64_t(S.bottom) - S.top);
    const double dw = double(int64_t(D.right) - D.left), dh = double(int64_t(D.bottom) - D.top);
    // The steps are source pixels per destination pixel: reducing 100 pixels to 50 gives 2. A flip
    // negates the step, and the start positions further down are then measured from the opposite
    // edge of S.
    double mx = sw / dw, my = sh / dh;
    if (param.flipX) mx = -mx;
    if (param.flipY) my = -my;
    Walk walk{};
    if (!ToFixed32(mx, walk.sx) || !ToFixed32(my, walk.sy)) return 0;
    int32_t filter = param.filter;
    SRect L = param.limitRect;
    // With tiling, the limit is not clipped to D: S and D only fix the scale and the phase, and
    // the pattern can go on past D as far as the limit reaches. The shortcuts below are also
    // passed over, since they know nothing of folding.
    if (param.tiling) {
        if (filter != 1) filter = 2;
    } else {
        if (!L.Intersect(D)) return 1;
        if (!param.flipX && !param.flipY) {
            // Equal sizes need no filter. The source corner is shifted by as much as the limit
            // cuts off: if L starts 10 pixels inside D, copying starts 10 pixels inside S.
            if (sw == dw && sh == dh)
                return CopyRect(dst, L.left, L.top, Width(L), Height(L), src, L.left + S.left - D.left,
                                L.top + S.top - D.top, 1);
            // The shortcut applies only to a whole image reduced to half at the origin with no
            // limit cutting it. It also replaces filters 2 to 4. Sizes are halved rounding down,
            // so 101 x 50 to 50 x 25 qualifies.
            if (filter != 1 && S == src->GetBounds() && Width(D) == Width(S) / 2 && Height(D) == Height(S) / 2 &&
                S.left == 0 && S.top == 0 && D.left == 0 && D.top == 0 && L == D)
                return Halve(dst, src);
        }
        if (filter == 0) {
            // Filter 0 chooses by the mean step. 100 to 300 pixels gives 0.33 and nearest, 100 to
            // 150 gives 0.67 and bilinear, 100 to 40 gives 2.5 and box, where a 2 x 2 sample would
            // skip source pixels.
            const double average = (std::fabs(mx) + std::fabs(my)) / 2;
            filter = average < 0.5 ? 1 : average > 2 ? 3 : 2;
        }
    }
    if (filter < 1 || filter > 4) return 0;
    // Pixels beyond the destination are never written: a limit far beyond it walks nothing.
    if (!L.Intersect(dst->GetBounds())) return 1;
    // Nearest samples at the centre of a destination pixel, the other kernels start at its edge.
    // Reducing 4 pixels to 2, nearest reads source pixels 1 and 3.
    const double c = filter == 1 ? 0.5 : 0.0;
    ZTVOffscreenAccessor sa(src), da(dst);
    if (sa.Lock(0, S) != 1 || da.Lock(1, L) != 1) return 0;
    const uint32_t A = src->GetInitAlpha();
    ZTVPixelReader reader(sa);
    // Folding here uses the size of the whole source image, while AffineCopyGeneral folds over its
    // source rectangle.
    const Tiler tiler{param.tiling, src->GetWidth(), src->GetHeight()};
    const SRect bounds = src->GetBounds();
    const SRect* limit = param.tiling && A == 0 ? &bounds : nullptr;
    ZTVBlockGetter getter(dst, L, 1);
    SRect q;
    while (getter.NextBlock(q)) {
        // The start is recomputed in double for each block, so the truncation error of the
        // fixed-point step builds up across one piece only. With S from 0 to 100, D from 0 to 50
        // and flipX, the first nearest position is 100 + 0.5 * -2 = 99, the last source column.
        const double x0 = (param.flipX ? S.right : S.left) + (double(q.left) - D.left + c) * mx;
        const double y0 = (param.flipY ? S.bottom : S.top) + (double(q.top) - D.top + c) * my;
        if (!ToFixed32(x0, walk.x0) || !ToFixed32(y0, walk.y0)) continue;
        Piece piece;
        if (!OpenPiece(da, q, piece)) continue;
        const Tiler* t = param.tiling ? &tiler : nullptr;
        switch (dst->GetChannelDepth()) {
        case 1: RunStretchKernel<1>(filter, piece, reader, walk, t, limit, A); break;
        case 2: RunStretchKernel<2>(filter, piece, reader, walk, t, limit, A); break;
        case 4: RunStretchKernel<4>(filter, piece, reader, walk, t, limit, A); break;
        default: break;
        }
    }
    return 1;
}

int32_t ZTVOffscreen::StretchCopyRect(const std::shared_ptr<ZTVOffscreen>& dst, const SRect& D,
                                      const std::shared_ptr<ZTVOffscreen>& src, const SRect& S, const SRect& L,
                                      int32_t filter, int32_t flipX, int32_t flipY) {
    // The fields are given by position, and several neighbours share a type, so a swapped pair
    // would still compile. The forwarders below differ in what they fix: tiling 0 here, and the
    // limit set to D where the caller has none to give.
    return StretchCopy(SVOffscreenStretchParam{dst, D, src, S, L, filter, 0, flipX, flipY});
}

int32_t ZTVOffscreen::StretchCopyTiled(const std::shared_ptr<ZTVOffscreen>& dst, const SRect& D,
                                       const std::shared_ptr<ZTVOffscreen>& src, const SRect& S, const SRect& L,
                                       int32_t filter, int32_t tiling, int32_t flipX, int32_t flipY) {
    return StretchCopy(SVOffscreenStretchParam{dst, D, src, S, L, filter, tiling, flipX, flipY});
}

int32_t ZTVOffscreen::StretchCopyNearest(const std::shared_ptr<ZTVOffscreen>& dst, const SRect& D,
                                         const std::shared_ptr<ZTVOffscreen>& src, const SRect& S, int32_t flipX,
                                         int32_t flipY) {
    return StretchCopy(SVOffscreenStretchParam{dst, D, src, S, D, 1, 0, flipX, flipY});
}

int32_t ZTVOffscreen::StretchCopyTo(const std::shared_ptr<ZTVOffscreen>& dst, const SRect& D,
                                    const std::shared_ptr<ZTVOffscreen>& src, const SRect& S, int32_t filter) {
    return StretchCopy(SVOffscreenStretchParam{dst, D, src, S, D, filter, 0, 0, 0});
}

int32_t ZTVOffscreen::StretchCopyIsolated(const std::shared_ptr<ZTVOffscreen>& dst, const SRect& D,
                                          const std::shared_ptr<ZTVOffscreen>& src, const SRect& S, int32_t filter) {
    if (!src) return 0;
    // When S is the whole image there is nothing around it for a filter to pick up, so the
    // temporary copy is saved.
    if (S == src->GetBounds()) return StretchCopyTo(dst, D, src, S, filter);
    // Only the pixels of S may enter the filters: scale from a copy holding nothing else.
    std::shared_ptr<ZTVOffscreen> copy = Create();
    if (!copy) return 0;
    copy->InitFrom(*src);
    // The pixels keep their coordinates in the copy, so the same S can be passed on to the
    // scaling. Surroundings of S then read as pixels without data instead of the source's
    // neighbours.
    if (!CopyRect(copy.get(), S.left, S.top, Width(S), Height(S), src.get(), S.left, S.top, 1)) return 0;
    return StretchCopyTo(dst, D, copy, S, filter);
}

namespace {

// Halving of one piece: each destination pixel from its 2 x 2 source quad.
template <int C>
void HalvePiece(Piece& d, const Piece& s, const ZTVBlockDataLayout& l) {
    // With bit 0x20 set in the channel order, only three colour channels are averaged; at one byte
    // a channel the fourth byte is then written as 255 instead of being computed.
    const int32_t channels = l.ChannelOrder & 0x20 ? 3 : l.ChannelImageCount;
    const bool fourthFull = (l.ChannelOrder & 0x20) && C == 1;
    for (int32_t j = 0; j < d.height; ++j) {
        for (int32_t i = 0; i < d.width; ++i) {
            const uint8_t* qa[4];
            const uint8_t* qc[4];
            for (int n = 0; n < 4; ++n) {
                // n runs through the quad as (0,0), (1,0), (0,1), (1,1). The source piece must
                // therefore hold twice the destination piece's width and height, which Halve
                // ensures by deriving the one from the other.
                const int32_t x = 2 * i + (n & 1), y = 2 * j + (n >> 1);
                qa[n] = s.alpha + size_t(y) * size_t(s.alphaRow) + size_t(x) * size_t(s.alphaPixel);
                qc[n] = s.color + size_t(y) * size_t(s.colorRow) + size_t(x) * size_t(s.colorPixel);
            }
            uint8_t* da = d.alpha + size_t(j) * size_t(d.alphaRow) + size_t(i) * size_t(d.alphaPixel);
            uint8_t* dc = d.color + size_t(j) * size_t(d.colorRow) + size_t(i) * size_t(d.colorPixel);
            uint64_t alphaSum = 0;
            uint32_t alphas[4];
            for (int n = 0; n < 4; ++n) alphaSum += alphas[n] = ReadChannelValue(qa[n], C);
            // The mean rounds down: alphas 255, 255, 255, 0 sum to 765 and give 191.
            const uint32_t alpha = uint32_t(alphaSum >> 2);
            WriteChannelValue(da, C, alpha);
            // The colour is left as it was under a transparent result. This also protects the
            // division below: an alpha of at least 1 means that at least one of the four is
            // nonzero, so count cannot be 0.
            if (alpha == 0) continue;
            for (int32_t k = 0; k < channels; ++k) {
                uint64_t sum = 0, count = 0;
                for (int n = 0; n < 4; ++n)
                    if (alphas[n] != 0) sum += ReadChannelValue(qc[n] + k * C, C), ++count;
                WriteChannelValue(dc + k * C, C, uint32_t(sum / count));
            }
            if (fourthFull) dc[3] = 255;
        }
    }
}

} // namespace

int32_t ZTVOffscreen::Halve(ZTVOffscreen* dst, ZTVOffscreen* src) {
    if (!dst || !src || dst->GetChannelDepth() != src->GetChannelDepth() ||
        dst->GetChannelOrder() != src->GetChannelOrder())
        return 0;
    ZTVOffscreenAccessor sa(src), da(dst);
    const SRect half{0, 0, src->GetWidth() / 2, src->GetHeight() / 2};
    if (sa.LockAll(0) != 1) return 0;
    // A source less than two pixels wide or high has no half; that counts as done, and the
    // destination is not locked.
    if (half.IsEmpty()) return 1;
    if (da.Lock(1, half) != 1) return 0;
    const SRect dBounds = dst->GetBounds();
    ZTVBlockGetter getter(src, src->GetBounds(), 1);
    SRect q;
    while (getter.NextBlock(q)) {
        // The loop goes over source blocks, not destination ones. Halved edges round down, so an
        // odd last column or row is dropped: a piece ending at 101 gives a destination piece
        // ending at 50.
        SRect h{q.left / 2, q.top / 2, q.right / 2, q.bottom / 2};
        if (!h.Intersect(dBounds)) continue;
        Piece s, d;
        if (!OpenPiece(sa, q, s)) continue;  // a source piece without data leaves the destination
        // The destination piece lies inside one destination block: the halves of a source block do.
        if (!OpenPiece(da, h, d)) continue;
        switch (src->GetChannelDepth()) {
        case 1: HalvePiece<1>(d, s, src->GetLayout()); break;
        case 2: HalvePiece<2>(d, s, src->GetLayout()); break;
        case 4: HalvePiece<4>(d, s, src->GetLayout()); break;
        default: break;
        }
    }
    return 1;
}

namespace {

// One destination pixel from its 2^k x 2^k source square; false when no source block under it has data.
template <int C>
bool ReducePixel(ZTVPixelReader& src, int64_t x0, int64_t y0, int32_t k, int32_t channels, uint8_t* da,
                 uint8_t* dc) {
    const int64_t n = int64_t(1) << k;
    // plain sums colour over the pixels that have data, opaque only over those with nonzero alpha;
    // which one is used is decided once the total alpha is known.
    uint64_t alphaSum = 0, count = 0, plain[4] = {0, 0, 0, 0}, opaque[4] = {0, 0, 0, 0};
    bool any = false;
    // Pixels beyond the image have no data: only the square's part inside it is walked.
    for (int64_t y = std::max<int64_t>(y0, 0); y < std::min<int64_t>(y0 + n, src.Height()); ++y)
        for (int64_t x = std::max<int64_t>(x0, 0); x < std::min<int64_t>(x0 + n, src.Width()); ++x) {
            const uint8_t *a, *c;
            if (x > INT32_MAX || y > INT32_MAX || !src.At(int32_t(x), int32_t(y), a, c)) continue;
            any = true;
            const uint32_t v = ReadChannelValue(a, C);
            alphaSum += v;
            for (int32_t ch = 0; ch < channels; ++ch) {
                const uint32_t cv = ReadChannelValue(c + ch * C, C);
                plain[ch] += cv;
                if (v != 0) opaque[ch] += cv;
            }
            if (v != 0) ++count;
        }
    if (!any) return false;
    // The shift divides by the full square of 2^k x 2^k pixels, counting those without data as
    // transparent. For k = 1 and alphas 255, 255 with the other two absent, the result is 510 >> 2
    // = 127.
    WriteChannelValue(da, C, uint32_t(alphaSum >> (2 * k)));
    for (int32_t ch = 0; ch < channels; ++ch) {
        uint32_t v = FullChannel(C);
        // A total below full alpha for the whole square means some pixel is not opaque, so colour
        // is averaged over the nonzero ones. Otherwise each pixel is opaque and the plain sum can
        // be divided by a shift. With count 0 the colour stays full.
        if (count != 0) v = alphaSum < (uint64_t(FullChannel(C)) << (2 * k)) ? uint32_t(opaque[ch] / count)
                                                                             : uint32_t(plain[ch] >> (2 * k));
        WriteChannelValue(dc + ch * C, C, v);
    }
    return true;
}

} // namespace

int32_t ZTVOffscreen::ReducePow2(ZTVOffscreen* dst, const SRect& dstRect, ZTVOffscreen* src, double scale) {
    if (!dst || !src || dst->GetChannelDepth() != src->GetChannelDepth() ||
        dst->GetChannelOrder() != src->GetChannelOrder())
        return 0;
    const int32_t bytes = src->GetChannelDepth();
    if (bytes != 1 && bytes != 2) return 0;
    // A scale that is not positive never reaches 0.5^k; a tiny one would shift past 31 bits.
    if (!(scale > 0)) return 0;
    // Finds the k for which 0.5^k matches the scale. 0.25 stops at k = 2 and is accepted; 0.3 also
    // stops at 0.25, but the difference of 0.05 is refused.
    double v = 0.5;
    int32_t k = 1;
    while (v > scale && k < 31) v *= 0.5, ++k;
    if (!(std::fabs(v - scale) <= 1e-8)) return 0;
    // The destination edges are widened before shifting, because the matching source edges are 2^k
    // times as large and may leave the 32-bit range. At k = 3 a destination edge of 10 becomes 80.
    const int64_t sl = int64_t(dstRect.left) << k, st = int64_t(dstRect.top) << k;
    const int64_t sr = int64_t(dstRect.right) << k, sb = int64_t(dstRect.bottom) << k;
    if (sl < INT32_MIN || st < INT32_MIN || sr > INT32_MAX || sb > INT32_MAX) return 0;
    ZTVOffscreenAccessor sa(src), da(dst);
    if (sa.Lock(0, SRect{int32_t(sl), int32_t(st), int32_t(sr), int32_t(sb)}) != 1 || da.Lock(1, dstRect) != 1)
        return 0;
    const int32_t channels = ComputedColorChannels(src->GetLayout());
    ZTVPixelReader reader(sa);
    SRect r = dstRect;
    if (!r.Intersect(dst->GetBounds())) return 1;
    ZTVBlockGetter getter(dst, r, 1);
    SRect q;
    while (getter.NextBlock(q)) {
        // This is asked before the piece is opened, since opening it may create the block. Opening
        // is put off until a pixel with source data turns up.
        const bool existed = dst->IsBlockAllocatedAt(q.left, q.top);
        Piece d{};
        bool open = false;
        for (int32_t j = q.top; j < q.bottom; ++j)
            for (int32_t i = q.left; i < q.right; ++i) {
                if (!open) {
                    // Nothing under the piece and no destination block: the block stays absent.
                    if (!existed) {
                        const uint8_t *a, *c;
                        bool any = false;
                        const int64_t ya = std::max<int64_t>(int64_t(j) << k, 0), xa = std::max<int64_t>(int64_t(i) << k, 0);
                        const int64_t yb = std::min<int64_t>((int64_t(j) + 1) << k, reader.Height());
                        const int64_t xb = std::min<int64_t>((int64_t(i) + 1) << k, reader.Width());
                        // One probe per source block is enough, as a block either has data or does
                        // not. (y | 255) + 1 jumps to the next multiple of 256, from 300 to 512,
                        // and so depends on blocks starting at multiples of 256.
                        for (int64_t y = ya; y < yb && !any; y = (y | 255) + 1)
                            for (int64_t x = xa; x < xb && !any; x = (x | 255) + 1)
                                any = reader.At(int32_t(x), int32_t(y), a, c);
                        if (!any) continue;
                    }
                    if (!OpenPiece(da, q, d)) break;
                    open = true;
                }
                // The addresses in d belong to the corner of q, so i and j are made relative to
                // it.
                uint8_t* pa = d.alpha + size_t(j - q.top) * size_t(d.alphaRow) + size_t(i - q.left) * size_t(d.alphaPixel);
                uint8_t* pc = d.color + size_t(j - q.top) * size_t(d.colorRow) + size_t(i - q.left) * size_t(d.colorPixel);
                const bool done = bytes == 1 ? ReducePixel<1>(reader, int64_t(i) << k, int64_t(j) << k, k, channels, pa, pc)
                                             : ReducePixel<2>(reader, int64_t(i) << k, int64_t(j) << k, k, channels, pa, pc);
                if (!done) {  // cleared, as a piece over a source block without data
                    WriteChannelValue(pa, bytes, 0);
                    std::memset(pc, 0xFF, size_t(d.colorPixel));
                }
            }
    }
    return 1;
}

namespace {

// Nearest rows of the affine copy: the pixel under the position when it lies in S and has data.
template <int C>
void AffineNearestKernel(Piece& p, ZTVPixelReader& src, const Walk& w, const Tiler* tiler, const SRect& S,
                         uint32_t A) {
    WalkPiece(p, w, [&](uint64_t x, uint64_t y, uint8_t* da, uint8_t* dc) {
        int64_t xi = IntegerPart(x), yi = IntegerPart(y);
        // Folding is used only for positions outside S. The test against S is repeated afterwards,
        // so image pixels beyond the source rectangle are never read; it also keeps the
        // coordinates within 32 bits for At.
        const bool outside = xi < S.left || xi >= S.right || yi < S.top || yi >= S.bottom;
        if (outside && tiler && (tiler->flags & 0x03)) xi = tiler->X(xi), yi = tiler->Y(yi);
        const uint8_t *sa, *sc;
        if (xi >= S.left && xi < S.right && yi >= S.top && yi < S.bottom && src.At(int32_t(xi), int32_t(yi), sa, sc)) {
            std::memcpy(da, sa, size_t(p.alphaPixel));
            std::memcpy(dc, sc, size_t(p.colorPixel));
        } else {
            PutEmpty<C>(da, dc, p.colorPixel, A);
        }
    });
}

// Bicubic rows: 4 x 4 neighbours from (x - 1, y - 1), results clamped to the channel's range.
template <int C>
void BicubicKernel(Piece& p, ZTVPixelReader& src, const Walk& w, const Tiler* tiler, const SRect* limit, uint32_t A) {
    const int32_t channels = ComputedColorChannels(src.Layout());
    WalkPiece(p, w, [&](uint64_t x, uint64_t y, uint8_t* da, uint8_t* dc) {
        SampleBicubic<C>(da, dc, p.colorPixel, src, limit, tiler, IntegerPart(x), IntegerPart(y), SubPixel8(x),
                         SubPixel8(y), channels, A);
    });
}

} // namespace

int32_t ZTVOffscreen::AffineCopy(const SVOffscreenAffineParam& param) {
    ZTVOffscreen* dst = param.dst.get();
    ZTVOffscreen* src = param.src.get();
    if (!dst || !src) return 0;
    // The transform engine takes colour at one byte a channel only.
    if (param.filter == 2 || src->GetChannelOrder() != 33 || src->GetChannelDepth() != 1)
        return AffineCopyGeneral(param, 0);
    if (dst->GetChannelOrder() != 33 || dst->GetChannelDepth() != src->GetChannelDepth()) return 0;
    ZTVOffscreenAccessor sa(src), da(dst);
    if (sa.Lock(0, param.srcRect) != 1 || da.Lock(1, param.dstRect) != 1) return 0;
    double inverse[6];
    // The matrix leads from source to destination, but drawing asks for the source position of
    // each destination pixel, hence the inverse. A matrix that cannot be inverted ends the copy
    // with 0.
    if (!InvertAffine(param.matrix, inverse)) return 0;
    RoundAffine(inverse);
    const bool bilinear = param.filter == 1;
    const SPoint origin{0, 0};
    SRect D = param.dstRect;
    if (!D.Intersect(dst->GetBounds())) return 1;
    ZTVBlockGetter getter(dst, D, 1);
    SRect q;
    // A failing block ends the copy at once; blocks drawn before it keep their new contents even
    // though 0 is returned.
    while (getter.NextBlock(q))
        if (!TransformBlt(&da, &q, &origin, &sa, inverse, 1.0, nullptr, bilinear ? 1 : 0, 0, 0, bilinear ? 0 : 1, 1))
            return 0;
    return 1;
}

int32_t ZTVOffscreen::AffineCopyWithKernel(const SVOffscreenAffineParam& param, int32_t tiling) {
    return AffineCopyGeneral(param, tiling);
}

// The filter numbers differ from StretchCopy's: here 0 is nearest, 2 is bicubic and other values
// are bilinear. Four-byte channels have a kernel for nearest only.
int32_t ZTVOffscreen::AffineCopyGeneral(const SVOffscreenAffineParam& param, int32_t tiling) {
    ZTVOffscreen* dst = param.dst.get();
    ZTVOffscreen* src = param.src.get();
    if (!dst || !src || dst->GetChannelDepth() != src->GetChannelDepth() ||
        dst->GetChannelOrder() != src->GetChannelOrder())
        return 0;
    const SRect& S = param.srcRect;
    SRectD bounds;
    TransformedBounds(bounds, SRectD{double(S.left), double(S.top), double(S.right), double(S.bottom)}, param.matrix);
    // Bounds beyond 32 bits cannot be addressed.
    if (!(bounds.left > -2e9 && bounds.top > -2e9 && bounds.right < 2e9 && bounds.bottom < 2e9)) return 0;
    SRect B = bounds.ToEnclosingRect();
    // A tiled pattern fills the whole destination rectangle, while an untiled copy is cut down to
    // the bounds of the transformed source. No overlap with dstRect returns 0, but an area that
    // only misses the destination image returns 1 below.
    if (tiling) {
        B = param.dstRect;
    } else if (!B.Intersect(param.dstRect)) {
        return 0;
    }
    double inv[6];
    if (!InvertAffine(param.matrix, inv)) return 0;
    if (!B.Intersect(dst->GetBounds())) return 1;
    const int32_t bytes = src->GetChannelDepth();
    const double c = param.filter == 0 ? 0.5 : 0.0;
    ZTVOffscreenAccessor sa(src), da(dst);
    if (sa.Lock(0, S) != 1 || da.Lock(1, B) != 1) return 0;
    const uint32_t A = src->GetInitAlpha();
    Walk walk{};
    // x = inv[0] * X + inv[1] * Y + inv[2] and y = inv[3] * X + inv[4] * Y + inv[5], so a column
    // step is (inv[0], inv[3]) and a row step (inv[1], inv[4]). For the inverse 0, 1, 0, -1, 0,
    // 100, pixel (10, 20) reads (20, 90), and moving one column right lowers y by 1.
    if (!ToFixed32(inv[0], walk.sx) || !ToFixed32(inv[3], walk.colY) || !ToFixed32(inv[1], walk.rowX) ||
        !ToFixed32(inv[4], walk.sy))
        return 0;
    ZTVPixelReader reader(sa);
    // The repeated tile is the source rectangle, so the fold needs its corner as well as its size.
    const Tiler tiler{tiling, int64_t(S.right) - S.left, int64_t(S.bottom) - S.top, S.left, S.top};
    const Tiler* t = tiling ? &tiler : nullptr;
    const SRect* limit = A == 0 ? &S : nullptr;
    ZTVBlockGetter getter(dst, B, 1);
    SRect q;
    while (getter.NextBlock(q)) {
        const double X = q.left + c, Y = q.top + c;
        // As in StretchCopy, the start is worked out afresh for each block. A block whose start
        // does not fit 32.32 is skipped, and the others are still drawn.
        if (!ToFixed32(inv[0] * X + inv[1] * Y + inv[2], walk.x0) || !ToFixed32(inv[3] * X + inv[4] * Y + inv[5], walk.y0))
            continue;
        Piece piece;
        if (!OpenPiece(da, q, piece)) continue;
        if (param.filter == 0) {
            switch (bytes) {
            case 1: AffineNearestKernel<1>(piece, reader, walk, t, S, A); break;
            case 2: AffineNearestKernel<2>(piece, reader, walk, t, S, A); break;
            case 4: AffineNearestKernel<4>(piece, reader, walk, t, S, A); break;
            default: break;
            }
        } else if (bytes == 1) {
            param.filter == 2 ? BicubicKernel<1>(piece, reader, walk, t, limit, A)
                              : BilinearKernel<1>(piece, reader, walk, t, limit, A);
        } else if (bytes == 2) {
            param.filter == 2 ? BicubicKernel<2>(piece, reader, walk, t, limit, A)
                              : BilinearKernel<2>(piece, reader, walk, t, limit, A);
        }
    }
    return 1;
}

} // namespace Zantor
