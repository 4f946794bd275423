// Drawing a gradation fill into a tiled image, block by block through direct pointers.
#include <algorithm>
#include <cmath>

#include "framework/document/render/ZTGradationFillInfo.h"
#include "framework/document/render/ZTGradationSamplers.h"
#include "framework/foundation/ZTMath.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/raster/ZTAffine.h"
#include "framework/raster/ZTLuminance.h"
#include "framework/raster/ZTOrderedDither.h"
#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;

enum class Planes { kAlpha, kGray, kColor };

// A full-scale value at the channel depth T, with the ordered-dither offset n (0..255) when dithering.
template <class T>
T ToDepth(uint32_t v) {
    // Keeps the top bits, so 0xFFFFFFFF becomes 255 in 8 bits and 65535 in 16, and no value can
    // overflow.
    if constexpr (sizeof(T) == 1) return T(v >> 24);
    else if constexpr (sizeof(T) == 2) return T(v >> 16);
    else return v;
}

// The offset n - 255 is never positive, so dithering only lowers a value before it is cut. In 8
// bits 0x80800000 gives s = 32896 + n - 255, which is 128 for n of 127 or more and 127 below that.
// Full scale stays 255 for every n, as s is then at least 65280.
template <class T>
T ToDepthDithered(uint32_t v, int32_t n) {
    if constexpr (sizeof(T) == 4) {
        // Widened to 64 bits because the sum can fall below zero, which would wrap in 32 unsigned
        // bits.
        return T(std::clamp<int64_t>(int64_t(v) + int64_t(n - 255) * 65536, 0, 0xFFFFFFFF));
    } else {
        const int32_t s = int32_t(v >> 16) + n - 255;
        // Zero and values just above it go negative here and must stop at 0 before the cast to an
        // unsigned depth.
        if (s < 0) return 0;
        if constexpr (sizeof(T) == 1) return T(s >> 8);
        else return T(s);
    }
}

// g is a fraction of full scale, rounded to the nearest step and not cut as in ToDepth: 0.5 in 8
// bits is 127.5 and becomes 128.
template <class T>
T GrayToDepth(double g) {
    if constexpr (sizeof(T) == 1) return T(RoundHalfUp(g * 255));
    else if constexpr (sizeof(T) == 2) return T(RoundHalfUp(g * 65535));
    else return T(RoundHalfUp(g * 4294967295.0));
}

// P is fixed at compile time, so an alpha-only target never touches color. Colour channels lie in
// memory as blue, green, red.
template <class T, Planes P>
inline void WritePixel(T* alpha, T* color, const SGradationTable& e, bool dither, int32_t x, int32_t y) {
    if (!dither) {
        *alpha = ToDepth<T>(e.alpha);
        if constexpr (P == Planes::kColor) {
            color[0] = ToDepth<T>(e.blue);
            color[1] = ToDepth<T>(e.green);
            color[2] = ToDepth<T>(e.red);
        } else if constexpr (P == Planes::kGray) {
            color[0] = GrayToDepth<T>(Luminance(e.red, e.green, e.blue, 0xFFFFFFFFu));
        }
        return;
    }
    // One threshold serves all channels of the pixel. It depends on the pixel's own x and y, so
    // the pattern runs on across block borders.
    const int32_t n = OrderedDitherThreshold(x, y);
    *alpha = ToDepthDithered<T>(e.alpha, n);
    if constexpr (P == Planes::kColor) {
        color[0] = ToDepthDithered<T>(e.blue, n);
        color[1] = ToDepthDithered<T>(e.green, n);
        color[2] = ToDepthDithered<T>(e.red, n);
    } else if constexpr (P == Planes::kGray) {
        const double g = Luminance(e.red, e.green, e.blue, 0xFFFFFFFFu);
        // The grey is first brought to full 32-bit scale, because the dithering works on
        // full-scale values.
        color[0] = ToDepthDithered<T>(uint32_t(RoundHalfUp(g * 4294967295.0)), n);
    }
}

// The position along a linear gradation: one addition per pixel and per row.
struct LinearPosition {
    // The steps are the direction divided by its squared length, which makes t the projection onto
    // the line, 0 at the start and 1 at the end. From (0, 0) to (30, 40) they are 0.012 and 0.016,
    // so pixel (30, 40) gets 0.36 + 0.64 = 1.
    double x0, y0, stepX, stepY;
    double row = 0, t = 0;
    void StartBlock(int32_t x, int32_t y) { row = (x - x0) * stepX + (y - y0) * stepY; }
    void StartRow() { t = row; }
    void EndRow() { row += stepY; }
    double Next() {
        const double here = t;
        t += stepX;
        return here;
    }
};

// The elliptic distance from the centre, the axes turned by the angle and scaled by the radii; both
// axis positions advance by one addition per pixel.
struct RadialPosition {
    // The steps below are computed from these members, so these must be declared, and thus
    // initialised, first.
    double cx, cy, cosA, sinA, radiusA, radiusB;
    double stepU = cosA / radiusA, stepV = -sinA / radiusB;
    int32_t left = 0, y = 0;
    double u = 0, v = 0;
    void StartBlock(int32_t x, int32_t top) {
        left = x;
        y = top;
    }
    // Each row is computed afresh from the centre, so the rounding errors of the additions do not
    // build up from row to row.
    void StartRow() {
        const double dx = left - cx, dy = y - cy;
        u = (dy * sinA + dx * cosA) / radiusA;
        v = (dy * cosA - dx * sinA) / radiusB;
    }
    void EndRow() { ++y; }
    double Next() {
        // The outline lies at distance 1: with both radii 50 and no turn, a pixel 30 right and 40
        // below the centre has u = 0.6 and v = 0.8, so d = 1.
        const double d = u * u + v * v;
        u += stepU;
        v += stepV;
        return d < 1e-8 ? 0.0 : std::sqrt(d);
    }
};

// The table is borrowed, so the caller must keep it alive until the draw returns.
struct FillStyle {
    const SGradationTableVector* table;
    int32_t repeatMode, smooth, dither;
};

// Fills one block. Depth, planes and repeat mode are template arguments, so the pixel loop does
// not branch on them. The position is restarted at the block's corner, which makes the result
// independent of the order of blocks.
template <class T, Planes P, int32_t Mode, class Position>
void DrawPiece(ZTVOffscreenAccessor& accessor, const SRect& piece, Position& position, const FillStyle& style) {
    uint8_t* alphaRow = accessor.AlphaAddress();
    uint8_t* colorRow = accessor.ColorAddress();
    // Alpha is needed for every kind of target, colour only where the planes include it; a block
    // lacking either is left as it is.
    if (!alphaRow || (P != Planes::kAlpha && !colorRow)) return;
    const int32_t alphaStride = accessor.GetAlphaRowBytes(), colorStride = accessor.GetImageRowBytes();
    // Steps between pixels are counted in channels of type T, while the row strides stay in bytes
    // and are added to the byte pointers.
    const int32_t alphaStep = accessor.GetAlphaPixelBytes() / int32_t(sizeof(T));
    const int32_t colorStep = accessor.GetImagePixelBytes() / int32_t(sizeof(T));
    const GradationSampling::TableView table(style.table->data(), int32_t(style.table->size()));
    const bool dither = style.dither != 0;
    position.StartBlock(piece.left, piece.top);
    for (int32_t y = piece.top; y < piece.bottom; ++y, alphaRow += alphaStride, colorRow += colorStride) {
        T* alpha = reinterpret_cast<T*>(alphaRow);
        T* color = reinterpret_cast<T*>(colorRow);
        position.StartRow();
        SGradationTable e;
        for (int32_t x = piece.left; x < piece.right; ++x, alpha += alphaStep) {
            const double t = position.Next();
            if (style.smooth) GradationSampling::Smooth<Mode>(t, table, e);
            else GradationSampling::Nearest<Mode>(t, table, e);
            WritePixel<T, P>(alpha, color, e, dither, x, y);
            if constexpr (P != Planes::kAlpha) color += colorStep;
        }
        position.EndRow();
    }
}

// The position is taken by value because drawing a piece advances it, while the caller's copy is
// const.
template <class T, Planes P, class Position>
int32_t DrawBlocksAs(ZTVOffscreenAccessor& accessor, Position position, const FillStyle& style,
                     const std::shared_ptr<ZTProgress>& progress) {
    ZTVBlockGetter getter(accessor, 1);
    for (SRect piece; getter.NextBlock(piece);) {
        // A block without an address is skipped but still counts towards the progress.
        if (accessor.PixelAddress(piece.left, piece.top))
            GradationSampling::WithMode(style.repeatMode,
                                        [&](auto mode) { DrawPiece<T, P, mode()>(accessor, piece, position, style); });
        if (progress) {
            progress->Update();
            // Checked after each block, so a cancelled draw leaves the blocks done so far in the
            // target.
            if (ProgressIsCancelled(progress)) return 0;
        }
    }
    return 1;
}

template <class T, class Position>
int32_t DrawBlocksAtDepth(ZTVOffscreenAccessor& accessor, const Position& position, const FillStyle& style,
                          const std::shared_ptr<ZTProgress>& progress) {
    const int32_t flags = accessor.GetChannelOrder();
    // The colour bit is tested before the grey one, so a target with both is drawn in colour.
    if (flags & 0x20) return DrawBlocksAs<T, Planes::kColor>(accessor, position, style, progress);
    if (flags & 0x10) return DrawBlocksAs<T, Planes::kGray>(accessor, position, style, progress);
    return DrawBlocksAs<T, Planes::kAlpha>(accessor, position, style, progress);
}

template <class Position>
int32_t DrawBlocks(const std::shared_ptr<ZTVOffscreen>& target, const SRect& area, const Position& position,
                   const FillStyle& style, const std::shared_ptr<ZTProgress>& progress) {
    // Having nothing to draw counts as success, since 0 is kept for cancelling. The empty table
    // must be caught here because TableView divides by the entry count.
    if (!target || style.table->empty()) return 1;
    ZTVOffscreenAccessor accessor(target.get());
    if (accessor.Lock(1, area) != 1) return 1;
    switch (accessor.GetChannelBytes()) {
    case 1: return DrawBlocksAtDepth<uint8_t>(accessor, position, style, progress);
    case 2: return DrawBlocksAtDepth<uint16_t>(accessor, position, style, progress);
    case 4: return DrawBlocksAtDepth<uint32_t>(accessor, position, style, progress);
    default: return 1;
    }
}

bool IsNear(double a, double b) { return std::fabs(a - b) <= 1e-8; }

} // namespace

int32_t DrawLinearGradation(const std::shared_ptr<ZTVOffscreen>& target, double x0, double y0, double x1, double y1,
                            const SGradationTableVector& table, int32_t repeatMode, int32_t smooth, int32_t dither,
                            const SRect& area, const std::shared_ptr<ZTProgress>& progress) {
    const double dx = x1 - x0, dy = y1 - y0;
    // The lower limit of 1 avoids dividing by zero: with coinciding points both steps are 0 and
    // every pixel gets position 0.
    const double e = std::max(dx * dx + dy * dy, 1.0);
    const LinearPosition position{x0, y0, dx / e, dy / e};
    return DrawBlocks(target, area, position, FillStyle{&table, repeatMode, smooth, dither}, progress);
}

int32_t DrawRadialGradation(const std::shared_ptr<ZTVOffscreen>& target, double cx, double cy, double radiusA,
                            double radiusB, double angle, const SGradationTableVector& table, int32_t repeatMode,
                            int32_t smooth, int32_t dither, const SRect& area,
                            const std::shared_ptr<ZTProgress>& progress) {
    const double a = angle * kDegreesToRadians;
    // Radii below one pixel, negative ones too, are raised to 1, as the position divides by them.
    const RadialPosition position{cx, cy, std::cos(a), std::sin(a), std::max(radiusA, 1.0), std::max(radiusB, 1.0)};
    return DrawBlocks(target, area, position, FillStyle{&table, repeatMode, smooth, dither}, progress);
}

void ZTGradationFillInfo::RenderFill(const std::shared_ptr<ZTVOffscreen>& target, int32_t originX, int32_t originY,
                                     const SRect& area, double scale) {
    // The local pointer keeps the table alive should another thread drop the cache during the
    // draw. Positions run from 0 to 1 whatever the entry count, so the same table serves every
    // scale.
    const auto table = CachedTable(1.0);
    // Pixels are sampled at their corners; a reduced pixel stands for the mean of the full pixels it covers,
    // whose corners lie (1 - scale) / 2 of its own pixel further on.
    const double shift = (1.0 - scale) / 2;
    // At scale 0.5 the shift is 0.25, so a start at 10 with origin 0 lands on 4.75. Target pixel 5
    // is then 0.25 past it, or 0.5 canvas pixels, the mean of canvas pixels 10 and 11.
    const double sx = (startX - originX) * scale - shift, sy = (startY - originY) * scale - shift;
    if (shape == 1 || shape == 2) {
        const double radiusA = size * scale / 2, radiusB = (shape == 1 ? size : size2) * scale / 2;
        DrawRadialGradation(target, sx, sy, radiusA, radiusB, angle, *table, repeatMode, smooth, dither, area, nullptr);
        return;
    }
    double ex = (endX - originX) * scale - shift, ey = (endY - originY) * scale - shift;
    // Points that coincide give no direction, so the fill becomes a one-pixel step running
    // downwards.
    if (IsNear(ex, sx) && IsNear(ey, sy)) ex = sx, ey = sy + 1;
    DrawLinearGradation(target, sx, sy, ex, ey, *table, repeatMode, smooth, dither, area, nullptr);
}

int32_t ZTGradationFillInfo::RenderFillTransformed(const std::shared_ptr<ZTVOffscreen>& target, const double matrix[6],
                                                   const SRect& area) {
    const double squared = matrix[0] * matrix[0] + matrix[3] * matrix[3];
    // The length of the transformed x axis: entries 0 and 2 give 2, a doubling with a quarter
    // turn. It scales the radii and the table; a collapsed axis gives 0, which the radial draw
    // raises to radii of 1.
    const double scale = squared > 1e-8 ? std::sqrt(squared) : 0.0;
    const auto table = CachedTable(scale);
    const auto map = [&](double x, double y, double& tx, double& ty) {
        tx = matrix[0] * x + matrix[1] * y + matrix[2];
        ty = matrix[3] * x + matrix[4] * y + matrix[5];
    };
    double sx, sy;
    map(startX, startY, sx, sy);
    if (shape == 1 || shape == 2) {
        const double radiusA = size * scale / 2, radiusB = (shape == 1 ? size : size2) * scale / 2;
        // The matrix's own turn is added to the stored angle so that the ellipse turns with the
        // layer.
        return DrawRadialGradation(target, sx, sy, radiusA, radiusB, AffineAngle(matrix) + angle, *table, repeatMode,
                                   smooth, dither, area, nullptr);
    }
    double ex, ey;
    map(endX, endY, ex, ey);
    if (IsNear(ex, sx) && IsNear(ey, sy)) ex = sx, ey = sy + 1;
    return DrawLinearGradation(target, sx, sy, ex, ey, *table, repeatMode, smooth, dither, area, nullptr);
}

void ZTGradationFillInfo::RenderPreview(const std::shared_ptr<ZTVOffscreen>& target, int32_t left, int32_t top,
                                        int32_t right, int32_t bottom) {
    const int32_t w = right - left, h = bottom - top;
    const double cx = (left + right) / 2, cy = (top + bottom) / 2;
    const double m = std::min(w, h);
    std::shared_ptr<const SGradationTableVector> table = GetCachedTable();
    if (!table) table = MakeTable(std::max(w, h));
    const SRect area{left, top, right, bottom};
    if (shape == 1) {
        DrawRadialGradation(target, cx, cy, m / 2, m / 2, angle, *table, repeatMode, smooth, dither, area, nullptr);
        return;
    }
    if (shape == 2) {
        // Both diameters are divisors in the fit below, so an ellipse without extent draws
        // nothing.
        if (!(size > 0 && size2 > 0)) return;
        // The smaller factor makes both axes fit: diameters 200 and 100 with m = 50 give k = 0.25,
        // so the radii are 25 and 12.5.
        const double k = std::min(m / size, m / size2);
        DrawRadialGradation(target, cx, cy, size * k / 2, size2 * k / 2, angle, *table, repeatMode, smooth, dither, area,
                            nullptr);
        return;
    }
    // Top to bottom is the starting choice and also stays in force when the start and end points
    // coincide.
    double x0 = cx, y0 = top, x1 = cx, y1 = bottom;
    const bool sameX = IsNear(startX, endX), sameY = IsNear(startY, endY);
    if (sameX && !sameY) {
        // Only the direction of an upright or level gradation matters here; it is stretched over
        // the full rectangle and swapped if it runs backwards.
        if (!(startY < endY)) std::swap(y0, y1);
    } else if (sameY && !sameX) {
        x0 = left, y0 = cy, x1 = right, y1 = cy;
        if (!(startX < endX)) std::swap(x0, x1);
    } else if (!sameX && !sameY) {
        // A slanted gradation keeps its slope and is centred by its midpoint. From (0, 0) to (200,
        // 100) with m = 50, k is 0.25, so the ends lie 25 across and 12.5 down on either side of
        // the centre.
        const double k = std::min(m / std::fabs(endX - startX), m / std::fabs(endY - startY));
        const double midX = (startX + endX) / 2, midY = (startY + endY) / 2;
        x0 = cx + k * (startX - midX), y0 = cy + k * (startY - midY);
        x1 = cx + k * (endX - midX), y1 = cy + k * (endY - midY);
    }
    DrawLinearGradation(target, x0, y0, x1, y1, *table, repeatMode, smooth, dither, area, nullptr);
}

} // namespace Zantor
