#pragma once
// The transform blit: fills a rectangle of one destination block with pixels sampled from a source image
// through an affine map from destination positions to source positions, by nearest, bilinear or area
// sampling. Both images hold four colour bytes and one alpha byte a pixel. The entry picks one of 24
// kernels (twelve bodies) from a table by the key below.
#include <cstdint>
#include <functional>
#include <map>
#include <tuple>

#include "framework/foundation/SRect.h"
#include "framework/raster/TransformBltOptions.h"

namespace Zantor {

class ZTVOffscreenAccessor;

// Fields 3, 5 and 6 compare as truth values.
struct TransformBltKey {
    int32_t channels = 4;
    int32_t bits = 8;
    int32_t skipEdgeTests = 0;
    int32_t filter = 0;
    int32_t magnifying = 0;
    int32_t vector = 0;

    friend bool operator<(const TransformBltKey& a, const TransformBltKey& b) {
        const auto t = [](const TransformBltKey& k) {
            return std::tuple(k.channels, k.bits, k.skipEdgeTests != 0, k.filter, k.magnifying != 0, k.vector != 0);
        };
        return t(a) < t(b);
    }
};

// destination (open for writing), rectangle, offset, source (open for reading), transform (six doubles:
// source x = m0 X + m1 Y + m2, source y = m3 X + m4 Y + m5), options (may be null), footprint step in
// 1/256 source pixel, clamp (1: samples beyond the source repeat its edge), centre (nonzero: sample at
// pixel centres).
using TransformBltKernel = std::function<void(ZTVOffscreenAccessor*, const SRect*, const SPoint*, ZTVOffscreenAccessor*,
                                              const double*, const TransformBltOptions*, int32_t, int32_t, int32_t)>;

// Filter 0 nearest, 1 bilinear, 3 area; Magnifying: a step under 256; Vector: SSE2 groups of four.
template <int Channels, int Bits, int SkipEdgeTests, int Filter, int Magnifying, int Vector>
struct TransformBltFunctor {
    void operator()(ZTVOffscreenAccessor* destination, const SRect* rect, const SPoint* offset,
                    ZTVOffscreenAccessor* source, const double* transform, const TransformBltOptions* options,
                    int32_t step, int32_t clamp, int32_t centre) const;
};

// The 24 kernels; built on first use, read-only afterwards.
const std::map<TransformBltKey, TransformBltKernel>& TransformBltTable();

// 1 when a kernel ran; 0 for a layout other than four one-byte colour channels with alpha, a filter other
// than 0, 1, 3, a scale that is not a positive finite number or whose footprint does not fit (the area
// filter takes footprints up to 4096 source pixels wide), or a null argument.
int32_t TransformBlt(ZTVOffscreenAccessor* destination, const SRect* rect, const SPoint* offset,
                     ZTVOffscreenAccessor* source, const double* transform, double scale,
                     const TransformBltOptions* options, int32_t filter, int32_t skipEdgeTests, int32_t clamp,
                     int32_t centre, int32_t vector);

// The footprint step of a scale (256 / scale, halves away from zero, at least 1); 0 when it has none.
int32_t TransformBltStep(double scale, int32_t filter);

// Colour from alpha-weighted sums: nothing but alpha 0 when the alpha sum is 0; the fourth colour byte
// is left.
void DivideWeightedSums(const uint32_t sums[4], uint8_t* color, uint8_t* alpha, uint32_t normaliser);
void DivideWeightedSums64(const uint64_t sums[4], uint8_t* color, uint8_t* alpha, uint64_t normaliser);

} // namespace Zantor
