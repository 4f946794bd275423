#pragma once
// The one-pixel samplers of the resampling kernels: the 2 x 2 bilinear and the 4 x 4 cubic-convolution
// blend at an integer source position with 8-bit sub-pixel parts, and the folding of positions into a
// repeated tile. The affine and scaled copies and the perspective warp all sample through these.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "framework/foundation/SRect.h"
#include "framework/raster/ZTVOffscreenPixelWriter.h"
#include "framework/raster/ZTVPixelReader.h"

namespace Zantor {

// A coordinate through the tiling rule of its axis (w the tile's extent): 0x10 mirrors every other
// period, 0x20 reverses the tile.
inline int64_t TileCoordinate(int64_t v, int64_t w, int32_t tiling, bool isY) {
    if (w <= 0) return v;
    const int64_t m = ((v % w) + w) % w;  // the plain repeat
    if (tiling & 0x20) {
        if (!isY) return w - 1 - m;
        return (tiling & 0x02) ? m : w - 1 - m;
    }
    if (tiling & 0x10) {
        const int64_t period = v / w, r = v % w;
        if (v > 0) return (period & 1) ? w - 1 - r : r;
        if (v < 0) return (period & 1) ? w - 1 + r : -r;
        return 0;
    }
    return m;
}

// The tile is the rectangle at (left, top) of w x h pixels; flags 0x02 repeat across, 0x01 down.
struct STileFold {
    int32_t flags;
    int64_t w, h;
    int64_t left = 0, top = 0;
    bool TilesX() const { return flags & 0x02; }
    bool TilesY() const { return flags & 0x01; }
    int64_t X(int64_t x) const { return TilesX() ? left + TileCoordinate(x - left, w, flags, false) : x; }
    int64_t Y(int64_t y) const { return TilesY() ? top + TileCoordinate(y - top, h, flags, true) : y; }
};

// Moves (x, y) into bounds along the directions whose repeat bit tileFlags sets; the others stay.
inline void FoldTilePosition(int32_t tileFlags, const SRect& bounds, int64_t& x, int64_t& y) {
    const STileFold fold{tileFlags, int64_t(bounds.right) - bounds.left, int64_t(bounds.bottom) - bounds.top,
                         bounds.left, bounds.top};
    x = fold.X(x);
    y = fold.Y(y);
}

// A source pixel of a filtering sampler: its alpha and colour address (null without data: the colour
// counts as full, the alpha as fill).
template <int C>
inline uint32_t ReadSamplerSource(ZTVPixelReader& src, int64_t x, int64_t y, uint32_t fill, const uint8_t*& color) {
    const uint8_t* a;
    if (x < 0 || y < 0 || x > INT32_MAX || y > INT32_MAX || !src.At(int32_t(x), int32_t(y), a, color)) {
        color = nullptr;
        return fill;
    }
    return ReadChannelValue(a, C);
}

template <int C>
inline uint32_t SamplerColorChannel(const uint8_t* color, int32_t k) {
    return color ? ReadChannelValue(color + k * C, C) : FullChannel(C);
}

// A neighbour outside the limit rectangle goes through the tiling rule (with reversed tiling also when
// inside); false when it is to be left out. No limit: every neighbour is read (absent ones as fill).
inline bool FoldNeighbour(int64_t& nx, int64_t& ny, const STileFold* fold, const SRect* limit) {
    if (!limit) return true;
    const auto outside = [&] { return nx < limit->left || nx >= limit->right || ny < limit->top || ny >= limit->bottom; };
    if (!outside() && !(fold && (fold->flags & 0x20))) return true;
    if (!fold || !(fold->flags & 0x03)) return false;
    nx = fold->X(nx);
    ny = fold->Y(ny);
    return !outside();
}

// Bilinear: the 2 x 2 neighbours from (x, y) weighed (256 - fx)(256 - fy), fx(256 - fy), (256 - fx)fy,
// fx fy; colour averaged over the non-transparent ones. Writes one pixel (channels colour values).
template <int C>
inline void SampleBilinear(uint8_t* da, uint8_t* dc, ZTVPixelReader& src, const SRect* limit, const STileFold* fold,
                           int64_t xi, int64_t yi, uint32_t fx, uint32_t fy, int32_t channels, uint32_t fill) {
    using Sum = std::conditional_t<C == 1, uint32_t, uint64_t>;
    const uint32_t weights[4] = {(256 - fx) * (256 - fy), fx * (256 - fy), (256 - fx) * fy, fx * fy};
    Sum alphaSum = 0, weightSum = 0, colorSum[4] = {0, 0, 0, 0};
    for (int n = 0; n < 4; ++n) {
        int64_t nx = xi + (n & 1), ny = yi + (n >> 1);
        if (!FoldNeighbour(nx, ny, fold, limit)) continue;
        const uint8_t* c;
        const uint32_t a = ReadSamplerSource<C>(src, nx, ny, fill, c);
        if (a == 0) continue;
        alphaSum += Sum(a) * weights[n];
        for (int32_t k = 0; k < channels; ++k) colorSum[k] += Sum(SamplerColorChannel<C>(c, k)) * weights[n];
        weightSum += weights[n];
    }
    if (weightSum != 0) {
        WriteChannelValue(da, C, uint32_t(alphaSum >> 16));
        for (int32_t k = 0; k < channels; ++k) WriteChannelValue(dc + k * C, C, uint32_t(colorSum[k] / weightSum));
    } else {
        WriteChannelValue(da, C, 0);
        for (int32_t k = 0; k < channels; ++k) WriteChannelValue(dc + k * C, C, FullChannel(C));
    }
}

inline void SampleBilinear8(uint8_t* da, uint8_t* dc, ZTVPixelReader& src, const SRect* limit, const STileFold* fold,
                            int64_t xi, int64_t yi, uint32_t fx, uint32_t fy, int32_t channels, uint32_t fill) {
    SampleBilinear<1>(da, dc, src, limit, fold, xi, yi, fx, fy, channels, fill);
}
inline void SampleBilinear16(uint8_t* da, uint8_t* dc, ZTVPixelReader& src, const SRect* limit, const STileFold* fold,
                             int64_t xi, int64_t yi, uint32_t fx, uint32_t fy, int32_t channels, uint32_t fill) {
    SampleBilinear<2>(da, dc, src, limit, fold, xi, yi, fx, fy, channels, fill);
}

// Cubic convolution weights (a = -1) of a sub-pixel part, in 16.16.
inline void CubicWeights(uint32_t f, int64_t w[4]) {
    const double t = f / 256.0, t2 = t * t, t3 = t2 * t;
    const double v[4] = {-t * (1 - t) * (1 - t), 1 - 2 * t2 + t3, t + t2 - t3, t3 - t2};
    for (int i = 0; i < 4; ++i) w[i] = int64_t(std::lround(v[i] * 65536));
}

// Bicubic: the 4 x 4 neighbours from (x - 1, y - 1), results clamped to the channel's range; a pixel
// whose every neighbour is left out gets the fill alpha and full colour.
template <int C>
inline void SampleBicubic(uint8_t* da, uint8_t* dc, int32_t colorPixelBytes, ZTVPixelReader& src, const SRect* limit,
                          const STileFold* fold, int64_t xi, int64_t yi, uint32_t fx, uint32_t fy, int32_t channels,
                          uint32_t fill) {
    const int64_t full = FullChannel(C);
    int64_t wx[4], wy[4];
    CubicWeights(fx, wx);
    CubicWeights(fy, wy);
    int64_t alphaSum = 0, weightSum = 0, colorSum[4] = {0, 0, 0, 0};
    bool anyTaken = false;
    for (int n = 0; n < 16; ++n) {
        int64_t nx = xi - 1 + (n & 3), ny = yi - 1 + (n >> 2);
        if (!FoldNeighbour(nx, ny, fold, limit)) continue;
        anyTaken = true;
        const uint8_t* c;
        const uint32_t a = ReadSamplerSource<C>(src, nx, ny, fill, c);
        if (a == 0) continue;
        const int64_t weight = (wx[n & 3] * wy[n >> 2]) >> 16;
        alphaSum += int64_t(a) * weight;
        for (int32_t k = 0; k < channels; ++k) colorSum[k] += int64_t(SamplerColorChannel<C>(c, k)) * weight;
        weightSum += weight;
    }
    if (!anyTaken) {
        WriteChannelValue(da, C, fill);
        std::memset(dc, 0xFF, size_t(colorPixelBytes));
        return;
    }
    const int64_t alpha = alphaSum <= 0 ? 0 : alphaSum >= (full << 16) ? full : (alphaSum + 0x8000) >> 16;
    WriteChannelValue(da, C, uint32_t(std::min(alpha, full)));
    if (alpha == 0) {
        for (int32_t k = 0; k < channels; ++k) WriteChannelValue(dc + k * C, C, uint32_t(full));
        return;
    }
    const int64_t ws = std::max<int64_t>(weightSum, 1);
    for (int32_t k = 0; k < channels; ++k) {
        const int64_t v = (colorSum[k] + ws / 2) / ws;
        WriteChannelValue(dc + k * C, C, uint32_t(std::clamp<int64_t>(v, 0, full)));
    }
}

inline void SampleBicubic8(uint8_t* da, uint8_t* dc, int32_t colorPixelBytes, ZTVPixelReader& src, const SRect* limit,
                           const STileFold* fold, int64_t xi, int64_t yi, uint32_t fx, uint32_t fy, int32_t channels,
                           uint32_t fill) {
    SampleBicubic<1>(da, dc, colorPixelBytes, src, limit, fold, xi, yi, fx, fy, channels, fill);
}
inline void SampleBicubic16(uint8_t* da, uint8_t* dc, int32_t colorPixelBytes, ZTVPixelReader& src, const SRect* limit,
                            const STileFold* fold, int64_t xi, int64_t yi, uint32_t fx, uint32_t fy, int32_t channels,
                            uint32_t fill) {
    SampleBicubic<2>(da, dc, colorPixelBytes, src, limit, fold, xi, yi, fx, fy, channels, fill);
}

} // namespace Zantor
