/*
 * Fills a destination area from a source image by solving for the transform that takes destination
 * pixels to source positions, then walking the destination block by block. WarpPerspective solves
 * and narrows the work area first, then hands each locked block to a nearest or an interpolating
 * filler. Both fillers share one walker, which keeps running numerators and denominators in
 * integers and has EvaluateFixed divide them at each pixel. That result decides whether the pixel
 * is sampled, filled as outside or left as it was.
 */
#include "framework/document/canvas/ZTPerspectiveWarp.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/document/vector/ZTCurveMath.h"
#include "framework/raster/ZTResampleSamplers.h"
#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "framework/raster/ZTVPixelReader.h"

namespace Zantor {

namespace {

constexpr double kFixed = 4294967296.0;  // 2^32
constexpr double kVanishing = 1e-8;

// Rounds half up to a multiple of unit, which must be the reciprocal of scale. Halves go towards
// plus infinity for negative values too: -2.5 at scale 1 gives -2.
double RoundTo(double v, double scale, double unit) { return std::floor(v * scale + 0.5) * unit; }

// v x 2^32 truncated, held inside 64 bits (values that large only arise for positions no image reaches).
int64_t ToFixed32(double v) {
    // 1.5 becomes 6442450944. The range tests must precede the cast, because converting a NaN or
    // an out-of-range double to an integer is undefined; 9.2e18 lies just under 2^63.
    const double f = v * kFixed;
    if (std::isnan(f)) return 0;
    if (f >= 9.2e18) return INT64_MAX / 4;
    if (f <= -9.2e18) return INT64_MIN / 4;
    return int64_t(f);
}

// Sums of terms wrap as the fixed-point evaluator's integers do, without undefined behaviour.
int64_t AddWrapped(int64_t a, int64_t b) { return int64_t(uint64_t(a) + uint64_t(b)); }

// The destination block's planes.
struct SProjectivePlanes {
    uint8_t* alpha;
    uint8_t* color;
    int32_t alphaRow, colorRow, alphaPixel, colorPixel;
};

struct SProjectiveLine {
    int64_t xStep, yStep, dStep;
};

// Walks the block's lines and pixels, handing each pixel with a valid position to put(da, dc, X, Y) and
// each far one to far(da, dc).
template <class Put, class Far>
void WalkProjectiveBlock(const double h[8], const SRect& q, const SProjectivePlanes& p, Put put, Far far) {
    // Only the steps along x are needed, since each line's start is computed afresh from h.
    // Truncation therefore builds up over one line of the block at most, by less than 2^-32 per
    // step.
    const SProjectiveLine step{ToFixed32(h[0]), ToFixed32(h[3]), ToFixed32(h[6])};
    for (int32_t y = q.top; y < q.bottom; ++y) {
        SProjectiveState s;
        s.xNumerator = AddWrapped(AddWrapped(ToFixed32(q.left * h[0]), ToFixed32(y * h[1])), ToFixed32(h[2]));
        s.yNumerator = AddWrapped(AddWrapped(ToFixed32(q.left * h[3]), ToFixed32(y * h[4])), ToFixed32(h[5]));
        s.denominatorX = ToFixed32(q.left * h[6]);
        // This term is constant along the line. The denominator's constant 1 is not part of the
        // state; EvaluateFixed adds it.
        s.denominatorY = ToFixed32(y * h[7]);
        uint8_t* da = p.alpha + size_t(y - q.top) * size_t(p.alphaRow);
        uint8_t* dc = p.color + size_t(y - q.top) * size_t(p.colorRow);
        for (int32_t x = q.left; x < q.right; ++x, da += p.alphaPixel, dc += p.colorPixel) {
            int64_t X, Y;
            // X and Y are set only when the result is positive. A result of 0 calls neither
            // function, so that destination pixel keeps its content.
            const int32_t valid = EvaluateFixed(s, X, Y);
            if (valid > 0) put(da, dc, X, Y);
            else if (valid < 0) far(da, dc);
            // The terms advance for skipped and far pixels too, otherwise the rest of the line
            // would shift.
            s.xNumerator = AddWrapped(s.xNumerator, step.xStep);
            s.yNumerator = AddWrapped(s.yNumerator, step.yStep);
            s.denominatorX = AddWrapped(s.denominatorX, step.dStep);
        }
    }
}

void PutOutside(uint8_t* da, uint8_t* dc, const SProjectivePlanes& p, uint32_t fill) {
    // Alpha takes the low byte of fill, repeated over the pixel's alpha bytes, and colour becomes
    // all ones, which is white.
    std::memset(da, int(fill & 0xFF), size_t(p.alphaPixel));
    std::memset(dc, 0xFF, size_t(p.colorPixel));
}

void FillBlockProjectiveNearest(const double h[8], const SRect& q, const SProjectivePlanes& p, ZTVPixelReader& src,
                                const SRect& bounds, int32_t tileFlags, uint32_t fill) {
    WalkProjectiveBlock(
        h, q, p,
        [&](uint8_t* da, uint8_t* dc, int64_t X, int64_t Y) {
            // The shift rounds down for negative positions as well: -0.25 lands on pixel -1,
            // outside an image that starts at 0, where truncation would give pixel 0.
            int64_t sx = X >> 32, sy = Y >> 32;
            FoldTilePosition(tileFlags, bounds, sx, sy);
            const uint8_t *sa, *sc;
            // The bounds are tested on the 64-bit values after folding, so the narrowing to 32
            // bits only happens to positions inside the image. A pixel the reader cannot deliver
            // is treated as outside.
            if (sx >= bounds.left && sx < bounds.right && sy >= bounds.top && sy < bounds.bottom &&
                src.At(int32_t(sx), int32_t(sy), sa, sc)) {
                std::memcpy(da, sa, size_t(p.alphaPixel));
                std::memcpy(dc, sc, size_t(p.colorPixel));
            } else {
                PutOutside(da, dc, p, fill);
            }
        },
        [&](uint8_t* da, uint8_t* dc) { PutOutside(da, dc, p, fill); });
}

// C is the number of bytes per channel. An interpolation of 2 selects bicubic and other values
// bilinear; nearest is dispatched before this is reached.
template <int C>
void FillBlockProjective(const double h[8], const SRect& q, const SProjectivePlanes& p, ZTVPixelReader& src,
                         const SRect& sourceRect, int32_t tileFlags, int32_t interpolation, int32_t channels,
                         uint32_t fill) {
    const STileFold fold{tileFlags, int64_t(sourceRect.right) - sourceRect.left,
                         int64_t(sourceRect.bottom) - sourceRect.top, sourceRect.left, sourceRect.top};
    // A null fold tells the samplers that the image is not repeated. The fold lives on this stack
    // frame, which lasts for the whole walk.
    const STileFold* folding = tileFlags ? &fold : nullptr;
    WalkProjectiveBlock(
        h, q, p,
        [&](uint8_t* da, uint8_t* dc, int64_t X, int64_t Y) {
            // The top 8 bits of the fraction become the sampling weight: a position of 10.75 gives
            // pixel 10 and a weight of 192 out of 256.
            const uint32_t fx = uint32_t(X >> 24) & 255, fy = uint32_t(Y >> 24) & 255;
            if (interpolation == 2)
                SampleBicubic<C>(da, dc, p.colorPixel, src, &sourceRect, folding, X >> 32, Y >> 32, fx, fy, channels,
                                 fill);
            else
                SampleBilinear<C>(da, dc, src, &sourceRect, folding, X >> 32, Y >> 32, fx, fy, channels, fill);
        },
        [&](uint8_t* da, uint8_t* dc) { PutOutside(da, dc, p, fill); });
}

void FillBlockProjective8(const double h[8], const SRect& q, const SProjectivePlanes& p, ZTVPixelReader& src,
                          const SRect& sourceRect, int32_t tileFlags, int32_t interpolation, int32_t channels,
                          uint32_t fill) {
    FillBlockProjective<1>(h, q, p, src, sourceRect, tileFlags, interpolation, channels, fill);
}

void FillBlockProjective16(const double h[8], const SRect& q, const SProjectivePlanes& p, ZTVPixelReader& src,
                           const SRect& sourceRect, int32_t tileFlags, int32_t interpolation, int32_t channels,
                           uint32_t fill) {
    FillBlockProjective<2>(h, q, p, src, sourceRect, tileFlags, interpolation, channels, fill);
}

// The sign tells which way the path turns from a to b; zero means the two are parallel.
double Cross(const SPointD& a, const SPointD& b) { return a.x * b.y - a.y * b.x; }

} // namespace

int32_t SolveHomography(const SPointD points[8], double h[8]) {
    const SPointD* P = points;
    const SPointD e[4] = {{P[1].x - P[0].x, P[1].y - P[0].y}, {P[2].x - P[1].x, P[2].y - P[1].y},
                          {P[3].x - P[2].x, P[3].y - P[2].y}, {P[0].x - P[3].x, P[0].y - P[3].y}};
    double c[4];
    for (int32_t k = 0; k < 4; ++k) c[k] = Cross(e[k], e[(k + 1) % 4]);
    // Neighbouring turns must have the same sign, so either winding passes. A unit square gives
    // four turns of 1; the crossed order (0,0), (1,1), (1,0), (0,1) gives -1, -1, 1, 1 and fails
    // at the second product.
    for (int32_t k = 0; k < 4; ++k)
        if (!(c[k] * c[(k + 1) % 4] > 0)) return 0;  // also catches zero and NaN
    double m[8 * 9];
    // Each point pair gives two equations, made linear by multiplying out the denominator: h0 x +
    // h1 y + h2 - h6 x u - h7 y u = u, and likewise for v. The ninth column holds the right-hand
    // side.
    for (int32_t i = 0; i < 4; ++i) {
        const double x = P[i].x, y = P[i].y, u = points[4 + i].x, v = points[4 + i].y;
        double* r0 = m + (2 * i) * 9;
        double* r1 = r0 + 9;
        const double row0[9] = {x, y, 1, 0, 0, 0, -x * u, -y * u, u};
        const double row1[9] = {0, 0, 0, x, y, 1, -x * v, -y * v, v};
        std::copy(row0, row0 + 9, r0);
        std::copy(row1, row1 + 9, r1);
    }
    double solution[8];
    if (!SolveLinearSystem(m, 8, solution)) return 0;
    for (int32_t k = 0; k < 8; ++k) {
        if (!std::isfinite(solution[k])) return 0;
        // The offsets h2 and h5 are rounded more coarsely than the coefficients that get
        // multiplied by coordinates. At x = 10000 a coefficient's rounding error of 5e-11 grows to
        // 5e-7, the same as an offset's.
        h[k] = (k == 2 || k == 5) ? RoundTo(solution[k], 1e6, 1e-6) : RoundTo(solution[k], 1e10, 1e-10);
    }
    return 1;
}

int32_t MapPointProjective(const double h[8], double x, double y, double& outX, double& outY) {
    const double d = h[6] * x + h[7] * y + 1;
    // Written as a negated comparison so that a NaN denominator is refused as well.
    if (!(std::fabs(d) > kVanishing)) return 0;
    outX = (h[0] * x + h[1] * y + h[2]) / d;
    outY = (h[3] * x + h[4] * y + h[5]) / d;
    return 1;
}

SRectD QuadBounds(const SPointD* quad, int32_t count) { return SRectD::BoundsOfPoints(quad, count); }

int32_t EvaluateFixed(const SProjectiveState& state, int64_t& x, int64_t& y) {
    // The sum is taken in 128 bits so it cannot overflow; the last term is the constant 1 in 2^-32
    // units. A negative D is still divided by, only zero is singled out.
    const __int128 D = __int128(state.denominatorX) + state.denominatorY + (__int128(1) << 32);
    if (D == 0) return 0;
    // (numerator x 256) / D in 1/256 pixel; beyond 2^39 the 32.32 result would not fit.
    const __int128 X = (__int128(state.xNumerator) * 256) / D;
    // The common 2^32 scale cancels in the quotient. With a numerator of 3 and a denominator of 2
    // the result is 384, that is 1.5 pixels, and the multiplication by 2^24 below turns it into
    // 1.5 in 32.32.
    const __int128 Y = (__int128(state.yNumerator) * 256) / D;
    if (X >= kProjectiveFar || X <= -kProjectiveFar || Y >= kProjectiveFar || Y <= -kProjectiveFar) return -1;
    x = int64_t(X) * (int64_t(1) << 24);
    y = int64_t(Y) * (int64_t(1) << 24);
    return 1;
}

int32_t WarpPerspective(const std::shared_ptr<ZTVOffscreen>& destination, const std::shared_ptr<ZTVOffscreen>& source,
                        const SRect& sourceRect, const SPointD quads[8], const SRect& destRect, int32_t interpolation,
                        int32_t tileFlags) {
    if (!destination || !source || destination->GetChannelDepth() != source->GetChannelDepth() ||
        destination->GetChannelOrder() != source->GetChannelOrder())
        return 0;
    const uint32_t fill = source->GetInitAlpha();
    double h[8];
    if (!SolveHomography(quads, h)) return 0;
    SRect work = destRect;
    // A single image touches only the box around the destination quadrilateral, widened by a pixel
    // on each side: edges at 10.3 and 20.2 give 9 to 22. A tiled one covers the whole of destRect.
    if (tileFlags == 0) {
        const SRectD b = QuadBounds(quads, 4);
        // The limit lies a few hundred below the 32-bit maximum, so the margin of 1 added
        // afterwards cannot overflow.
        auto clampInt = [](double v) { return int32_t(std::clamp(v, -2147483000.0, 2147483000.0)); };
        SRect box{clampInt(std::floor(b.left)) - 1, clampInt(std::floor(b.top)) - 1, clampInt(std::ceil(b.right)) + 1,
                  clampInt(std::ceil(b.bottom)) + 1};
        if (!box.Intersect(destRect)) return 0;
        work = box;
    }
    if (!work.Intersect(destination->GetBounds())) return 0;
    const int32_t depth = destination->GetChannelDepth();
    ZTVBlockGetter getter(destination.get(), work, 1);
    SRect q;
    while (getter.NextBlock(q)) {
        ZTVOffscreenAccessor da(destination.get()), sa(source.get());
        // The whole sourceRect is locked for each block, because a block's pixels may come from
        // anywhere in it. If a later block fails to lock, the earlier ones have already been
        // written.
        if (da.Lock(1, q) != 1 || sa.Lock(0, sourceRect) != 1) return 0;
        // The walker takes the plane addresses as those of the block's top-left pixel, so
        // PixelAddress for that pixel has to come before they are read.
        if (!da.PixelAddress(q.left, q.top) || !da.AlphaAddress()) continue;
        const auto& l = da.GetLayout();
        const SProjectivePlanes planes{da.AlphaAddress(),     da.ColorAddress(),       l.OffsetAlphaRowBytes,
                                      l.OffsetImageRowBytes, l.OffsetAlphaPixelBytes, l.OffsetImagePixelBytes};
        ZTVPixelReader reader(sa);
        if (interpolation == 0) {
            FillBlockProjectiveNearest(h, q, planes, reader, source->GetBounds(), tileFlags, fill);
            continue;
        }
        const int32_t channels = ComputedColorChannels(l);
        if (depth == 1)
            FillBlockProjective8(h, q, planes, reader, sourceRect, tileFlags, interpolation, channels, fill);
        else if (depth == 2)
            FillBlockProjective16(h, q, planes, reader, sourceRect, tileFlags, interpolation, channels, fill);
    }
    return 1;
}

} // namespace Zantor
