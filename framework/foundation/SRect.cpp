/*
 * Does the arithmetic of integer and double points and rectangles: moving, scaling, joining,
 * clipping and rounding between the two kinds. Because right and bottom are exclusive, code that
 * grows a rectangle around a point sets those edges a little beyond it, by 1 for integers and by
 * kEdge for doubles. Empty rectangles add nothing to a union, and a failed intersection is reset
 * to zeros. The integer operations that move or scale edges work in 32 bits, so callers keep the
 * results within that range.
 */
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Zantor {

namespace {
// Serves both as the width that puts a double point inside an exclusive edge and as the tolerance
// of IsNear.
constexpr double kEdge = 1e-8;

// Doubles outside the 32-bit range (and NaN) would be undefined to convert; they saturate instead.
int32_t ToInt32(double v) noexcept {
    // NaN fails both comparisons below and would reach the cast, so it is sorted out first.
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

int32_t TolerantFloor(double v) noexcept { return FloorWithTolerance(v); }
} // namespace

SPoint SPointD::ToPointFloor() const noexcept { return SPoint{TolerantFloor(x), TolerantFloor(y)}; }

// Summed in 64 bits so that two large edges cannot overflow. Edges -3 and 0 give -2, where a
// division by 2 would give -1.
SPoint SRect::Center() const noexcept {
    // Arithmetic shift: halves round toward minus infinity.
    return SPoint{static_cast<int32_t>((int64_t(left) + right) >> 1), static_cast<int32_t>((int64_t(top) + bottom) >> 1)};
}

void SRect::Offset(int32_t dx, int32_t dy) noexcept {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
}

// Moves the edges by dx and dy on both sides, so the width grows by twice dx. Negative amounts
// shrink.
void SRect::Inflate(int32_t dx, int32_t dy) noexcept {
    left -= dx;
    top -= dy;
    right += dx;
    bottom += dy;
}

// Edges may cross and are not put back in order: {0, 0, 10, 10} deflated by 6 becomes {6, 6, 4,
// 4}, which IsEmpty reports as empty.
void SRect::Deflate(int32_t dx, int32_t dy) noexcept {
    left += dx;
    top += dy;
    right -= dx;
    bottom -= dy;
}

// Scales about the origin, not the centre, so the position changes along with the size. A negative
// factor swaps the order of the edges and leaves the rectangle empty.
void SRect::Scale(int32_t factor) noexcept {
    left *= factor;
    top *= factor;
    right *= factor;
    bottom *= factor;
}

void SRect::Union(const SRect& other) noexcept {
    // Without this test an all-zero rectangle would pull the union out to the origin.
    if (other.IsEmpty()) return;
    if (IsEmpty()) {
        *this = other;
        return;
    }
    left = std::min(left, other.left);
    top = std::min(top, other.top);
    right = std::max(right, other.right);
    bottom = std::max(bottom, other.bottom);
}

// Rectangles that only share an edge do not intersect: {0, 0, 10, 10} and {10, 0, 20, 10} give
// left 10 and right 10, which is empty.
bool SRect::Intersect(const SRect& other) noexcept {
    left = std::max(left, other.left);
    top = std::max(top, other.top);
    right = std::min(right, other.right);
    bottom = std::min(bottom, other.bottom);
    if (IsEmpty()) {
        *this = SRect{0, 0, 0, 0};
        return false;
    }
    return true;
}

bool SRect::IntersectOffset(const SRect& other, int32_t dx, int32_t dy) noexcept {
    SRect moved = other;
    // Subtracting the origin brings other into that frame: {10, 10, 20, 20} with an origin of (10,
    // 10) becomes {0, 0, 10, 10}. The work is done on a copy, as other is const.
    moved.Offset(-dx, -dy);
    return Intersect(moved);
}

void SRect::AddPoint(SPoint p) noexcept {
    if (IsEmpty()) {
        *this = SRect{p.x, p.y, p.x + 1, p.y + 1};
        return;
    }
    // A point equal to right lies outside, hence >= and the +1: {0, 0, 1, 1} with (5, -2) becomes
    // {0, -2, 6, 1}. In a rectangle that is not empty a point cannot be beyond both sides, so
    // else-if is enough.
    if (p.x < left)
        left = p.x;
    else if (p.x >= right)
        right = p.x + 1;
    if (p.y < top)
        top = p.y;
    else if (p.y >= bottom)
        bottom = p.y + 1;
}

// Corners 1 to 3 lie on an exclusive edge, so ContainsPoint answers false for them on this same
// rectangle.
SPoint SRect::Corner(int32_t index) const noexcept {
    switch (index) {
    case 0: return SPoint{left, top};
    case 1: return SPoint{right, top};
    case 2: return SPoint{right, bottom};
    case 3: return SPoint{left, bottom};
    default: return SPoint{0, 0};
    }
}

SPointD SRectD::Center() const noexcept { return SPointD{(left + right) * 0.5, (top + bottom) * 0.5}; }

void SRectD::Offset(double dx, double dy) noexcept {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
}

void SRectD::Inflate(double dx, double dy) noexcept {
    left -= dx;
    top -= dy;
    right += dx;
    bottom += dy;
}

void SRectD::Scale(double factor) noexcept {
    left *= factor;
    top *= factor;
    right *= factor;
    bottom *= factor;
}

void SRectD::Union(const SRectD& other) noexcept {
    // A rectangle with a NaN edge counts as empty, so it is skipped here instead of reaching the
    // comparisons below.
    if (other.IsEmpty()) return;
    if (IsEmpty()) {
        *this = other;
        return;
    }
    left = std::min(left, other.left);
    top = std::min(top, other.top);
    right = std::max(right, other.right);
    bottom = std::max(bottom, other.bottom);
}

bool SRectD::Intersect(const SRectD& other) noexcept {
    left = std::max(left, other.left);
    top = std::max(top, other.top);
    right = std::min(right, other.right);
    bottom = std::min(bottom, other.bottom);
    if (IsEmpty()) {
        *this = SRectD{0, 0, 0, 0};
        return false;
    }
    return true;
}

void SRectD::AddPoint(SPointD p) noexcept {
    // An empty rectangle is replaced, not extended, so its old position does not influence the
    // result.
    if (IsEmpty()) {
        *this = SRectD{p.x, p.y, p.x + kEdge, p.y + kEdge};
        return;
    }
    if (p.x < left)
        left = p.x;
    else if (p.x >= right)
        right = p.x + kEdge;
    if (p.y < top)
        top = p.y;
    else if (p.y >= bottom)
        bottom = p.y + kEdge;
}

SPointD SRectD::Corner(int32_t index) const noexcept {
    switch (index) {
    case 0: return SPointD{left, top};
    case 1: return SPointD{right, top};
    case 2: return SPointD{right, bottom};
    case 3: return SPointD{left, bottom};
    default: return SPointD{0, 0};
    }
}

// Moves the two edges that meet in the corner and leaves the opposite corner in place. Dragging
// past that corner crosses the edges, which makes the rectangle empty; they are not reordered.
// Other indices change nothing.
void SRectD::SetCorner(SPointD p, int32_t index) noexcept {
    switch (index) {
    case 0: left = p.x; top = p.y; break;
    case 1: right = p.x; top = p.y; break;
    case 2: right = p.x; bottom = p.y; break;
    case 3: left = p.x; bottom = p.y; break;
    default: break;
    }
}

SRectD SRectD::BoundsOfPoints(const SPointD* points, int32_t count) noexcept {
    if (count <= 0 || !points) return SRectD{0, 0, 0, 0};
    // Starting from the first point, not from zeros, keeps the origin out of the bounds. A single
    // point gives a rectangle without area, which IsEmpty calls empty.
    SRectD r{points[0].x, points[0].y, points[0].x, points[0].y};
    for (int32_t i = 1; i < count; ++i) {
        r.left = std::min(r.left, points[i].x);
        r.top = std::min(r.top, points[i].y);
        r.right = std::max(r.right, points[i].x);
        r.bottom = std::max(r.bottom, points[i].y);
    }
    return r;
}

SRectD SRectD::FromPointList(const SPointD* points, int32_t count) noexcept {
    if (count <= 0 || !points) return SRectD{0, 0, 0, 0};
    SRectD r = BoundsOfPoints(points, count);
    // The widening puts the outermost points inside the exclusive edges and keeps the bounds of a
    // single point from being empty.
    r.right += kEdge;
    r.bottom += kEdge;
    return r;
}

SRect SRectD::ToEnclosingRect() const noexcept {
    if (IsEmpty()) return SRect{0, 0, 0, 0};
    // Rounds outward so that no covered part is lost: {0.2, 0.5, 1.1, 2} becomes {0, 0, 2, 2}. A
    // right edge of 4 widened by kEdge becomes 5, so the pixel at 4 is included.
    return SRect{ToInt32(std::floor(left)), ToInt32(std::floor(top)), ToInt32(std::ceil(right)),
                 ToInt32(std::ceil(bottom))};
}

SPoint SPoint::ScaleFloor(const SPoint& point, double factor) noexcept {
    return SPoint{TolerantFloor(point.x * factor), TolerantFloor(point.y * factor)};
}

// Edges are floored one by one, so neighbours that share an edge still share it after scaling.
// Small rectangles can vanish: {0, 0, 1, 1} times 0.5 is all zero.
SRect SRect::ScaleFloor(const SRect& rect, double factor) noexcept {
    return SRect{TolerantFloor(rect.left * factor), TolerantFloor(rect.top * factor), TolerantFloor(rect.right * factor),
                 TolerantFloor(rect.bottom * factor)};
}

// Compares the axes separately, so the tolerance is a square around q, not a circle. A NaN
// coordinate is near nothing.
bool SPointD::IsNear(const SPointD& p, const SPointD& q) noexcept {
    return q.x - kEdge <= p.x && p.x <= q.x + kEdge && q.y - kEdge <= p.y && p.y <= q.y + kEdge;
}

double SPointD::Distance(const SPointD& p, const SPointD& q) noexcept {
    const double dx = q.x - p.x;
    const double dy = q.y - p.y;
    const double squares = dx * dx + dy * dy;
    return squares == 0.0 ? 0.0 : std::sqrt(squares);
}

int32_t SPointD::UnitDirection(double fromX, double fromY, double toX, double toY, SPointD& direction) noexcept {
    const double dx = toX - fromX;
    const double dy = toY - fromY;
    const double length = std::sqrt(dx * dx + dy * dy);
    // Coinciding points have no direction, and dividing by this length would give NaN. Otherwise a
    // step of (3, 4) has length 5 and gives (0.6, 0.8).
    if (length == 0.0) {
        direction = SPointD{0.0, 0.0};
        return 0;
    }
    direction = SPointD{dx / length, dy / length};
    return 1;
}

double SPointD::Angle(const SPointD& p, const SPointD& q) noexcept {
    constexpr double kDegreesPerRadian = 57.29577951308232;
    const double dx = q.x - p.x;
    const double dy = q.y - p.y;
    // atan alone covers only -90 to 90 degrees, so the sign of dx picks the half plane. (1, -1)
    // gives -45, moved to 315; (-1, -1) gives 45, moved to 225.
    if (dx > 0) {
        const double angle = std::atan(dy / dx) * kDegreesPerRadian;
        return angle < 0 ? angle + 360.0 : angle;
    }
    if (dx < 0) return std::atan(dy / dx) * kDegreesPerRadian + 180.0;
    // With dx 0 the quotient has no usable value, so the answer comes from the sign of dy.
    // Coinciding points give 90.
    return dy >= 0 ? 90.0 : 270.0;
}

} // namespace Zantor
