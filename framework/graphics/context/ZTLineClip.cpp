/*
 * Cuts line segments to a rectangle grown by a margin and plots the short strokes of pixels that
 * give a line its thickness. The integer cut converts to doubles, runs the double cut and rounds
 * the result. The double cut keeps a segment with both ends inside and otherwise joins the edge
 * crossings with whichever end is inside. Plotting tests each pixel against its own clip, with no
 * margin.
 */
#include "framework/graphics/context/ZTLineClip.h"

#include <algorithm>
#include <cmath>

#include "framework/foundation/ZTMath.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

namespace {

constexpr double kTolerance = 1e-8;

// The segment's crossings with the rectangle's edges, at most two, in the order the edges are tested.
int32_t Crossings(const SPointD& p, const SPointD& q, double left, double top, double right, double bottom,
                  SPointD found[2]) {
    int32_t n = 0;
    if (std::fabs(p.x - q.x) <= kTolerance && std::fabs(p.y - q.y) <= kTolerance) return 0;
    const double minX = std::min(p.x, q.x), minY = std::min(p.y, q.y);
    // The tolerance lets an end exactly on the right or bottom edge count as a crossing. Such an
    // end is not inside, so with right = 10 the segment (5,5)-(10,5) would otherwise be rejected.
    const double maxX = std::max(p.x, q.x) + kTolerance, maxY = std::max(p.y, q.y) + kTolerance;
    if (!(minX < right && maxX > left && minY < bottom && maxY > top)) return 0;
    const double dx = q.x - p.x, dy = q.y - p.y;
    const auto keep = [&](double x, double y) {
        if (n < 2) found[n] = SPointD{x, y};
        ++n;
    };
    if (std::fabs(dx) <= kTolerance) {
        if (minY <= top) keep(p.x, top);
        if (bottom < maxY) keep(p.x, bottom);
    } else if (std::fabs(dy) <= kTolerance) {
        if (left >= minX) keep(left, p.y);
        if (right < maxX) keep(right, p.y);
    } else {
        const double m = dy / dx;
        const auto vertical = [&](double edge) {
            const double y = p.y + m * (edge - p.x);
            if (top <= y && y <= bottom) keep(edge, y);
        };
        const auto horizontal = [&](double edge) {
            const double x = p.x + (edge - p.y) / m;
            // The strict test stops a corner already kept by a vertical edge from counting twice;
            // a corner is accepted here only while nothing has been found.
            if ((left < x && x < right) ||
                (n == 0 && (std::fabs(x - left) <= kTolerance || std::fabs(x - right) <= kTolerance)))
                keep(x, edge);
        };
        if (left > minX) vertical(left);
        if (right < maxX) vertical(right);
        if (top > minY) horizontal(top);
        if (bottom < maxY) horizontal(bottom);
    }
    return std::min(n, 2);
}

} // namespace

// Left and top are inside, right and bottom are not. On false, out is left untouched.
bool ClipLineToRectD(const SPointD& first, const SPointD& second, const SRect& clip, int32_t margin, SPointD out[2]) {
    const double left = double(clip.left) - margin, top = double(clip.top) - margin;
    const double right = double(clip.right) + margin, bottom = double(clip.bottom) + margin;
    const auto inside = [&](const SPointD& p) { return left <= p.x && p.x < right && top <= p.y && p.y < bottom; };
    const bool in1 = inside(first), in2 = inside(second);
    if (in1 && in2) {
        out[0] = first;
        out[1] = second;
        return true;
    }
    SPointD found[2];
    const int32_t n = Crossings(first, second, left, top, right, bottom, found);
    // These points follow edge order, not the segment's direction: (20,5)-(-10,5) cut to 0..10
    // gives (0,5), then (10,5).
    if (n == 2) {
        out[0] = found[0];
        out[1] = found[1];
        return true;
    }
    if (n == 1 && in1) {
        out[0] = first;
        out[1] = found[0];
        return true;
    }
    if (n == 1 && in2) {
        out[0] = found[0];
        out[1] = second;
        return true;
    }
    // A line that only touches a corner from outside has one crossing and no inside end, so it is
    // dropped.
    return false;
}

bool ClipLineToRect(const SPoint& first, const SPoint& second, const SRect& clip, int32_t margin, SPoint out[2]) {
    SPointD cut[2];
    if (!ClipLineToRectD(SPointD{double(first.x), double(first.y)}, SPointD{double(second.x), double(second.y)}, clip,
                         margin, cut))
        return false;
    out[0] = SPoint{RoundToNearest(cut[0].x), RoundToNearest(cut[0].y)};
    out[1] = SPoint{RoundToNearest(cut[1].x), RoundToNearest(cut[1].y)};
    return true;
}

void PlotThickPoint(bool translucent, const ZTRGBColor& color, ZTVOffscreenAccessor& accessor, int32_t x, int32_t y,
                    int32_t width, int32_t stepX, int32_t stepY, const SRect& clip, const ZTChannel& alpha) {
    for (int32_t k = 1; k <= width; ++k) {
        // Offsets run 0, 1, -1, 2, -2, so an even width has its extra pixel on the positive step
        // side; a width below 1 plots nothing.
        const int32_t d = (k / 2) * ((k & 1) ? -1 : 1);
        const int32_t px = x + d * stepX, py = y + d * stepY;
        if (px < clip.left || px >= clip.right || py < clip.top || py >= clip.bottom) continue;
        // The colour calls take no coordinates, so the pixel must be addressed first.
        if (!accessor.PixelAddress(px, py)) continue;
        if (translucent) accessor.BlendPixelColor(color, ZTChannel(uint8_t(alpha.Get8())));
        else accessor.SetPixelColor(color);
    }
}

} // namespace Zantor
