#pragma once
// The four-corner warp of an image-material layer: the homography solved from four point pairs, its
// evaluation for single points, and the inverse-mapping warp that fills a tiled image block by block,
// each destination pixel's source position computed by an exact per-pixel division in fixed point.
#include <cstdint>
#include <memory>

#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTVOffscreen;
class ZTVOffscreenAccessor;

// h0..h7 (the ninth coefficient 1): x' = (h0 x + h1 y + h2) / (h6 x + h7 y + 1), y' likewise with h3..h5.
// points: the quadrilateral mapped from (top-left, top-right, bottom-right, bottom-left), then the one
// mapped to. 0 (h unset) when the first is not strictly convex or the system is singular.
int32_t SolveHomography(const SPointD points[8], double h[8]);
// 0 (out unset) on the vanishing line.
int32_t MapPointProjective(const double h[8], double x, double y, double& outX, double& outY);
// All zero for no points.
SRectD QuadBounds(const SPointD* quad, int32_t count);

// quads: the destination quadrilateral (destination pixels), then the corners of sourceRect in the same
// order. interpolation 0 nearest, 1 bilinear, 2 bicubic; tileFlags 0 a single image. 1 done; 0 refused
// (other layouts, a non-convex or degenerate quadrilateral, nothing to do, a failed lock).
int32_t WarpPerspective(const std::shared_ptr<ZTVOffscreen>& destination, const std::shared_ptr<ZTVOffscreen>& source,
                        const SRect& sourceRect, const SPointD quads[8], const SRect& destRect, int32_t interpolation,
                        int32_t tileFlags);

// One scan line's evaluator in units of 2^-32: the numerators' terms and the denominator's terms.
struct SProjectiveState {
    int64_t xNumerator = 0;
    int64_t yNumerator = 0;
    int64_t denominatorX = 0;
    int64_t denominatorY = 0;
};
// The source position in 32.32 (integer pixel high, sub-pixel in the top 8 bits of the low word): 1;
// 0 for a pixel to be left alone (denominator 0); -1 for a position too far out to be sampled.
int32_t EvaluateFixed(const SProjectiveState& state, int64_t& x, int64_t& y);

// The positions beyond which a source position (in 1/256 pixel) counts as outside every image.
constexpr int64_t kProjectiveFar = int64_t(1) << 39;

} // namespace Zantor
