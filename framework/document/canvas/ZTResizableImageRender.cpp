// The drawing of an image-material record (the four paths and tile snapping) and its transform of
// vector objects.
#include <algorithm>
#include <cmath>

#include "framework/app/ZTPlaneGeometry.h"
#include "framework/document/canvas/ZTMeshWarp.h"
#include "framework/document/canvas/ZTPerspectiveWarp.h"
#include "framework/document/canvas/ZTResizableImageInfo.h"
#include "framework/document/vector/ZTVectorCurve.h"
#include "framework/document/vector/ZTVectorObject.h"
#include "framework/document/vector/ZTVectorObjectList.h"
#include "framework/foundation/ZTMath.h"
#include "framework/raster/SVOffscreenStretchParam.h"
#include "framework/raster/ZTAffine.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {

constexpr double kDegree = 0.017453292519943295;
// Scales and tile periods no larger than this count as zero, and the code below returns before
// dividing by one.
constexpr double kTiny = 1e-8;
constexpr int32_t kFilterDirect = 1;
constexpr int32_t kFilterAutomatic = 0;

// Half away from zero with the framework's bias, held inside 32 bits.
int32_t RoundBiased(double v) {
    // Casting NaN or an out-of-range double to int32_t is undefined, so NaN becomes 0 and the rest
    // is clamped first. The bias lifts values a hair under a half: 2.499999995 gives 3 where plain
    // rounding gives 2, and -2.5 gives -3.
    if (std::isnan(v)) return 0;
    const double r = std::trunc(v >= 0 ? v + 0.50000001 : v - 0.50000001);
    return int32_t(std::clamp(r, -2147483648.0, 2147483647.0));
}

int32_t TruncClamped(double v) {
    if (std::isnan(v)) return 0;
    return int32_t(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

SRect ScaledFloor(const SRect& r, double s) {
    return SRect{FloorWithTolerance(r.left * s), FloorWithTolerance(r.top * s), FloorWithTolerance(r.right * s),
                 FloorWithTolerance(r.bottom * s)};
}

SPointD Map(const double m[6], double x, double y) { return SPointD{m[0] * x + m[1] * y + m[2], m[3] * x + m[4] * y + m[5]}; }

// The tile-step rules of TileFlags: only the repeated directions move, 0x10 by even steps.
void ApplyTileRules(int32_t flags, bool useFlags, int32_t& kx, int32_t& ky) {
    if (!useFlags) return;
    // With neither repeat bit set both directions keep their steps; with only bit 2 set ky drops
    // to 0, so the image never jumps along an axis on which it does not repeat.
    if (flags & 3) {
        if (!(flags & 2)) kx = 0;
        if (!(flags & 1)) ky = 0;
    }
    if (flags & 0x10) {
        kx = kx / 2 * 2;
        ky = ky / 2 * 2;
    }
}

bool OverlapsImage(double left, double top, double right, double bottom, const ZTVOffscreen& image) {
    return image.GetWidth() > left && 0 < right && image.GetHeight() > top && 0 < bottom;
}

class SHomographyMapping : public ZTVectorPointMapping {
public:
    explicit SHomographyMapping(const double h[8]) { std::copy(h, h + 8, m_h); }
    bool Map(const SPointD& in, SPointD& out) const override {
        return MapPointProjective(m_h, in.x, in.y, out.x, out.y) != 0;
    }

private:
    double m_h[8];
};

class SSplineMapping : public ZTVectorPointMapping {
public:
    // Holds a reference, so the spline must outlive the mapping and stay set up while it is used.
    explicit SSplineMapping(const ZTTMSplineInfo& spline) : m_spline(spline) {}
    bool Map(const SPointD& in, SPointD& out) const override {
        out = m_spline.Evaluate(in.x, in.y);
        return std::isfinite(out.x) && std::isfinite(out.y);
    }

private:
    const ZTTMSplineInfo& m_spline;
};

} // namespace

void ZTResizableImageInfo::Render(const SResizableRenderRequest& request) {
    if (!request.Destination || !request.Source) return;
    if (!IsTransformed()) return RenderScaled(request);
    // While the corners or the mesh still follow the scale and angle, one matrix describes the
    // whole placement, so the warps below are not needed.
    if ((TransformKind == 2 || TransformKind == 3) && Distorted == 0) return RenderAffine(request);
    switch (TransformKind) {
    case 0: RenderScaled(request); break;
    case 1: IsNearlyEqual(Angle, 0.0) ? RenderScaled(request) : RenderAffine(request); break;
    case 2: RenderPerspective(request); break;
    case 3: RenderMesh(request); break;
    default: break;
    }
}

void ZTResizableImageInfo::RenderScaled(const SResizableRenderRequest& q) {
    SRect imageRect{0, 0, Width, Height};
    // Without tiling the source may grow past the image; with tiling this rectangle is the
    // repeating unit, so it keeps the image's size.
    if (q.ExtendSource && TileEnabled == 0) imageRect.Union(q.ExtendRect);
    SRect srcRect = ScaledFloor(imageRect, q.SourceScale);
    const double s = q.SourceScale;
    if (!(std::fabs(s) > kTiny)) return;
    // ComputeMatrix multiplies in front of what m holds, so 1/s first brings reduced pixels back
    // to image pixels. A 200 pixel wide image at s = 0.5, ScaleX 2, pivot 100, position 300 and
    // zoom 1 has source edges 0 and 100, which land at 100 and 500.
    double m[6] = {1 / s, 0, 0, 0, 1 / s, 0};
    ComputeMatrix(m, q.Zoom);
    const SPointD p0 = Map(m, srcRect.left, srcRect.top), p1 = Map(m, srcRect.right, srcRect.bottom);
    // This must follow the mapping of the corners: m expects positions in the whole reduced image,
    // while the copy reads pixels counted from the source bitmap's own corner.
    srcRect.Offset(-q.SourceOriginX, -q.SourceOriginY);
    double left = p0.x - q.DestOriginX * q.Zoom, right = p1.x - q.DestOriginX * q.Zoom;
    double top = p0.y - q.DestOriginY * q.Zoom, bottom = p1.y - q.DestOriginY * q.Zoom;
    int32_t flipX = 0, flipY = 0;
    // A negative scale maps the left edge to the right. The copy gets ordered edges plus a flip
    // flag, so ScaleX -2 in the example above still gives 100 to 500, with flipX set.
    if (left > right) std::swap(left, right), flipX = 1;
    if (top > bottom) std::swap(top, bottom), flipY = 1;
    // m runs from reduced pixels to destination pixels, so an unscaled record drawn from a
    // half-size level at zoom 0.5 has a factor of 1 and is copied directly, as are monochrome,
    // nearest-neighbour and unsmoothed records.
    const bool direct = !(Smoothing == 1 && EffectiveInterpolation() != 1 && !IsAffineRightAngle(m));
    if (TileEnabled == 1 && !OverlapsImage(left, top, right, bottom, *q.Destination)) {
        const SRectD dest{0, 0, double(q.Destination->GetWidth()), double(q.Destination->GetHeight())};
        SRectD r{left, top, right, bottom};
        FreeTileSnap == 1 ? SnapTileRectFree(dest, r) : SnapTileRect(dest, r);
        left = r.left, top = r.top, right = r.right, bottom = r.bottom;
    }
    // The size is truncated from the real extent instead of coming from two rounded edges, so it
    // does not depend on how the position rounds: edges 0.4 and 10.9 give 0 and 10, not 11. The
    // 64-bit sum keeps position plus size from overflowing.
    const int32_t l = RoundBiased(left), t = RoundBiased(top);
    const SRect destRect{l, t, int32_t(std::clamp(int64_t(l) + TruncClamped(right - left), int64_t(INT32_MIN), int64_t(INT32_MAX))),
                         int32_t(std::clamp(int64_t(t) + TruncClamped(bottom - top), int64_t(INT32_MIN), int64_t(INT32_MAX)))};
    const int32_t filter = direct ? kFilterDirect : kFilterAutomatic;
    if (TileEnabled == 1)
        ZTVOffscreen::StretchCopyTiled(q.Destination, destRect, q.Source, srcRect, q.UpdateRect, filter, TileFlags, flipX,
                                       flipY);
    else
        ZTVOffscreen::StretchCopyRect(q.Destination, destRect, q.Source, srcRect, q.UpdateRect, filter, flipX, flipY);
}

void ZTResizableImageInfo::RenderAffine(const SResizableRenderRequest& q) {
    const double s = q.SourceScale;
    if (!(std::fabs(s) > kTiny)) return;
    SRect imageSrc{0, 0, FloorWithTolerance(Width * s), FloorWithTolerance(Height * s)};
    SRect srcRect = imageSrc;
    if (q.ExtendSource) srcRect.Union(q.ExtendRect);
    imageSrc.Offset(-q.SourceOriginX, -q.SourceOriginY);
    srcRect.Offset(-q.SourceOriginX, -q.SourceOriginY);
    SVOffscreenAffineParam param;
    double* m = param.matrix;
    // Unlike in RenderScaled, the matrix starts at the source bitmap's own pixels: pixel x stands
    // for image position (x + SourceOriginX) / s. With an origin of 50 and s = 0.5, pixel 10 is
    // image pixel 120.
    const double start[6] = {1 / s, 0, q.SourceOriginX / s, 0, 1 / s, q.SourceOriginY / s};
    std::copy(start, start + 6, m);
    ComputeMatrix(m, q.Zoom);
    m[2] -= q.DestOriginX * q.Zoom;
    m[5] -= q.DestOriginY * q.Zoom;
    int32_t kind = 0;
    // The copy numbers its filters differently from Interpolation: bilinear 0 becomes 1, nearest 1
    // becomes 0 and bicubic 2 stays 2. A matrix that lands pixels on pixels needs no smoothing.
    if (Smoothing == 1 && !IsAffineRightAngle(m)) kind = EffectiveInterpolation() == 0 ? 1 : EffectiveInterpolation() == 2 ? 2 : 0;
    param.dst = q.Destination;
    param.src = q.Source;
    param.dstRect = q.UpdateRect;
    param.filter = kind;
    if (TileEnabled == 1) {
        SRectD J;
        TransformedBounds(J, SRectD{double(imageSrc.left), double(imageSrc.top), double(imageSrc.right), double(imageSrc.bottom)}, m);
        const SRect enclosing = J.ToEnclosingRect();
        if (!OverlapsImage(enclosing.left, enclosing.top, enclosing.right, enclosing.bottom, *q.Destination)) {
            const SRectD dest{0, 0, double(q.Destination->GetWidth()), double(q.Destination->GetHeight())};
            const double px = Width * ScaleX * q.Zoom, py = Height * ScaleY * q.Zoom;
            // m is param.matrix itself, so the shift made here reaches the copy without being
            // written back.
            FreeTileSnap == 1 ? SnapTileMatrixFree(dest, J, px, py, m) : SnapTileMatrix(dest, J, px, py, m);
        }
        param.srcRect = imageSrc;
        ZTVOffscreen::AffineCopyWithKernel(param, TileFlags);
        return;
    }
    param.srcRect = srcRect;
    ZTVOffscreen::AffineCopy(param);
}

void ZTResizableImageInfo::RenderPerspective(const SResizableRenderRequest& q) {
    const double s = q.SourceScale;
    SRect srcRect{0, 0, FloorWithTolerance(Width * s), FloorWithTolerance(Height * s)};
    srcRect.Offset(-q.SourceOriginX, -q.SourceOriginY);
    // Entries 0 to 3 are the target corners and 4 to 7 the source corners, both clockwise from
    // top-left; the index alone pairs them.
    SPointD quads[8];
    const int32_t grid[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int32_t i = 0; i < 4; ++i) {
        const SPointD p = GetPoint(grid[i][0], grid[i][1]);
        quads[i] = SPointD{(p.x - q.DestOriginX) * q.Zoom, (p.y - q.DestOriginY) * q.Zoom};
    }
    quads[4] = SPointD{double(srcRect.left), double(srcRect.top)};
    quads[5] = SPointD{double(srcRect.right), double(srcRect.top)};
    quads[6] = SPointD{double(srcRect.right), double(srcRect.bottom)};
    quads[7] = SPointD{double(srcRect.left), double(srcRect.bottom)};
    int32_t kind = 0;
    if (Smoothing == 1) kind = EffectiveInterpolation() == 0 ? 1 : EffectiveInterpolation() == 2 ? 2 : 0;
    WarpPerspective(q.Destination, q.Source, srcRect, quads, q.UpdateRect, kind, TileEnabled == 1 ? TileFlags : 0);
}

void ZTResizableImageInfo::RenderMesh(const SResizableRenderRequest& q) {
    if (Columns <= 1 || Rows <= 1 || int64_t(Points.size()) != int64_t(Columns) * Rows) return;
    const double s = q.SourceScale;
    SRect srcRect{0, 0, FloorWithTolerance(Width * s), FloorWithTolerance(Height * s)};
    srcRect.Offset(-q.SourceOriginX, -q.SourceOriginY);
    // The origin is rounded down to whole destination pixels here, unlike in RenderPerspective:
    // origin 5 at zoom 0.5 subtracts 2, not 2.5.
    const double ox = std::floor(q.Zoom * q.DestOriginX), oy = std::floor(q.Zoom * q.DestOriginY);
    std::vector<SPointD> points(Points.size());
    for (size_t i = 0; i < Points.size(); ++i) points[i] = SPointD{Points[i].x * q.Zoom - ox, Points[i].y * q.Zoom - oy};
    const bool smooth = Smoothing == 1 && EffectiveInterpolation() != 1;
    WarpMeshImage(*SplineCache, q.Source, srcRect, q.Destination, points, q.UpdateRect, Columns, Rows, smooth);
}

void ZTResizableImageInfo::SnapRect(const SRectD& dest, SRectD& r, bool useFlags) const {
    const double w = r.right - r.left, h = r.bottom - r.top;
    if (std::fabs(w) <= kTiny || std::fabs(h) <= kTiny) return;
    // Measuring centre to centre finds the nearest tile: one from 1000 to 1100 against a
    // destination centred on 50 gives (50 - 1050) / 100, so kx is -10 and the tile moves to 0 to
    // 100. Whole periods keep the pattern where it was.
    const SPointD cd = dest.Center(), cr = r.Center();
    int32_t kx = RoundBiased((cd.x - cr.x) / w), ky = RoundBiased((cd.y - cr.y) / h);
    ApplyTileRules(TileFlags, useFlags, kx, ky);
    r.Offset(kx * w, ky * h);
}

void ZTResizableImageInfo::SnapTileRect(const SRectD& destBounds, SRectD& imageRect) const {
    SnapRect(destBounds, imageRect, true);
}

void ZTResizableImageInfo::SnapTileRectFree(const SRectD& destBounds, SRectD& imageRect) const {
    SnapRect(destBounds, imageRect, false);
}

void ZTResizableImageInfo::SnapMatrix(const SRectD& dest, const SRectD& J, double px, double py, double m[6],
                                      bool useFlags) const {
    if (std::fabs(px) <= kTiny || std::fabs(py) <= kTiny) return;
    const double a = Angle * kDegree, ca = std::cos(a), sa = std::sin(a);
    const SPointD cd = dest.Center(), cj = J.Center();
    const double dx = cd.x - cj.x, dy = cd.y - cj.y;
    // The centre distance is turned back by the angle into distances along the tile axes, and the
    // chosen steps are turned forward again. At 90 degrees with periods 100 and 50, a distance of
    // (150, 200) gives A = 200 and B = -150, so kx = 2, ky = -3 and m moves by (150, 200).
    // Negative periods work too, as their sign cancels.
    const double A = dx * ca + dy * sa, B = dy * ca - dx * sa;
    int32_t kx = RoundBiased(A / px), ky = RoundBiased(B / py);
    ApplyTileRules(TileFlags, useFlags, kx, ky);
    m[2] += ca * px * kx - sa * py * ky;
    m[5] += sa * px * kx + ca * py * ky;
}

void ZTResizableImageInfo::SnapTileMatrix(const SRectD& destBounds, const SRectD& imageBounds, double periodX,
                                          double periodY, double matrix[6]) const {
    SnapMatrix(destBounds, imageBounds, periodX, periodY, matrix, true);
}

void ZTResizableImageInfo::SnapTileMatrixFree(const SRectD& destBounds, const SRectD& imageBounds, double periodX,
                                              double periodY, double matrix[6]) const {
    SnapMatrix(destBounds, imageBounds, periodX, periodY, matrix, false);
}

void ZTResizableImageInfo::TransformObject(ZTVectorObject* object, double zoom, int32_t offsetX, int32_t offsetY,
                                           const std::shared_ptr<ZTBrushStyleManager>&) {
    if (!object) return;
    const bool estimate = ScaleLineWidth == 1, mean = ArithmeticMeanScale == 1;
    switch (TransformKind) {
    case 0:
    case 1: {
        double m[6] = {1, 0, double(offsetX), 0, 1, double(offsetY)};
        ComputeMatrix(m, zoom);
        // Without ScaleLineWidth the factor is the zoom alone. With it, scales 4 and 1 at zoom 1
        // give 2 by the geometric mean and 2.5 by the arithmetic one; the absolute values keep
        // mirroring out of it.
        double factor = zoom;
        if (ScaleLineWidth == 1)
            factor = mean ? zoom * (std::fabs(ScaleX) + std::fabs(ScaleY)) * 0.5 : std::sqrt(std::fabs(ScaleX * ScaleY)) * zoom;
        object->Transform(m, factor);
        break;
    }
    case 2: {
        // Source corners come first here and targets second, the reverse of RenderPerspective. An
        // object point p lies at p + offset in the image, so the image's corners lie at minus the
        // offset in object coordinates.
        SPointD pairs[8] = {{-double(offsetX), -double(offsetY)},
                            {Width - double(offsetX), -double(offsetY)},
                            {Width - double(offsetX), Height - double(offsetY)},
                            {-double(offsetX), Height - double(offsetY)}};
        const int32_t grid[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int32_t i = 0; i < 4; ++i) {
            const SPointD p = GetPoint(grid[i][0], grid[i][1]);
            pairs[4 + i] = SPointD{p.x * zoom, p.y * zoom};
        }
        double h[8];
        // Corners that give no homography leave the object as it was.
        if (!SolveHomography(pairs, h)) return;
        object->MapPointsThrough(SHomographyMapping(h), estimate, zoom, mean);
        break;
    }
    case 3: {
        if (Columns <= 1 || Rows <= 1 || int64_t(Points.size()) != int64_t(Columns) * Rows) return;
        SRect source{0, 0, Width, Height};
        source.Offset(-offsetX, -offsetY);
        std::vector<SPointD> points(Points.size());
        for (size_t i = 0; i < Points.size(); ++i) points[i] = SPointD{Points[i].x * zoom, Points[i].y * zoom};
        // Setup returns at once while the grid, source and points are unchanged, so over a list
        // only the first object pays for building the net. Evaluate needs no tiles, hence false.
        if (!m_vectorSpline->Setup(Columns, Rows, source, points, false)) return;
        object->MapPointsThroughWarp(SSplineMapping(*m_vectorSpline), estimate, zoom, mean);
        break;
    }
    default: break;
    }
}

void ZTResizableImageInfo::ApplyToVectorList(ZTVectorObjectList& list, double zoom, int32_t offsetX, int32_t offsetY,
                                             const std::shared_ptr<ZTBrushStyleManager>& brushStyles) {
    SRect changed{0, 0, 0, 0};
    for (ZTVectorObject* o = list.GetFirst(); o; o = o->GetNextLink()) {
        TransformObject(o, zoom, offsetX, offsetY, brushStyles);
        // Bounds are refreshed after each transform because the points have moved; an object that
        // TransformObject left alone still gets the call.
        o->UpdateBounds(changed);
    }
}

} // namespace Zantor
