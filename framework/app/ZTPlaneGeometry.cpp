#include "framework/app/ZTPlaneGeometry.h"

#include <algorithm>
#include <cmath>

namespace Zantor {

namespace {
constexpr double kTol = kGeometryTolerance;

SRectD BoundsOf(const SPointD& p, const SPointD& q) {
    return SRectD{std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x) + kTol, std::max(p.y, q.y) + kTol};
}

bool Overlap(const SRectD& a, const SRectD& b) {
    return a.right > b.left && b.right > a.left && a.bottom > b.top && b.bottom > a.top;
}

bool Contains(const SRectD& r, const SPointD& p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

double Cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// False when the points of the second pair lie strictly on one side of the line of the first pair.
bool StraddlesLine(const SPointD& a1, const SPointD& a2, const SPointD& b1, const SPointD& b2) {
    if (std::fabs(a2.x - a1.x) <= kTol) return (b1.x - a1.x) * (b2.x - a1.x) <= 0;
    const double c1 = Cross(a2.x - a1.x, a2.y - a1.y, b1.x - a1.x, b1.y - a1.y);
    const double c2 = Cross(a2.x - a1.x, a2.y - a1.y, b2.x - a1.x, b2.y - a1.y);
    return !((c1 > 0 && c2 > 0) || (c1 < 0 && c2 < 0));
}

// Parameter of a point along a segment, on the segment's longer axis.
double ParameterAlong(const SPointD& start, const SPointD& end, const SPointD& point) {
    const double dx = end.x - start.x;
    const double dy = end.y - start.y;
    if (std::fabs(dx) > std::fabs(dy)) return (point.x - start.x) / dx;
    return (point.y - start.y) / dy;
}

int32_t CrossAt(double a1, double b1, double a2, double b2, double at, std::array<double, 2>& values,
                std::array<double, 2>& parameters) {
    if (at < std::min(a1, a2) || at > std::max(a1, a2)) return 0;
    if (IsNearlyEqual(a1, a2)) {
        values = {b1, b2};
        parameters = {0.0, 1.0};
        return 2;
    }
    const double t = (at - a1) / (a2 - a1);
    values[0] = b1 + t * (b2 - b1);
    parameters[0] = t;
    return 1;
}
} // namespace

bool IsNearlyEqual(double a, double b) noexcept { return b - kTol <= a && a <= b + kTol; }

double DistanceToSegment(double startX, double startY, double endX, double endY, double pointX,
                         double pointY) noexcept {
    const double vx = endX - startX, vy = endY - startY;
    const double wx = pointX - startX, wy = pointY - startY;
    const double vw = vx * wx + vy * wy;
    if (vw <= 0) return SPointD::Distance(SPointD{pointX, pointY}, SPointD{startX, startY});
    const double vv = vx * vx + vy * vy;
    if (vw >= vv) return SPointD::Distance(SPointD{pointX, pointY}, SPointD{endX, endY});
    return std::fabs(Cross(vx, vy, wx, wy)) / std::sqrt(vv);
}

double VectorAngleDegrees(double dx, double dy) noexcept { return SPointD::Angle(SPointD{0.0, 0.0}, SPointD{dx, dy}); }

int32_t SegmentsIntersect(const SPointD& a1, const SPointD& a2, const SPointD& b1, const SPointD& b2) noexcept {
    if (!Overlap(BoundsOf(a1, a2), BoundsOf(b1, b2))) return 0;
    if (!StraddlesLine(a1, a2, b1, b2)) return 0;
    if (!StraddlesLine(b1, b2, a1, a2)) return 0;
    return 1;
}

int32_t IntersectLines(const SPointD& a1, const SPointD& b1, const SPointD& a2, const SPointD& b2,
                       bool collectOverlap, std::vector<SPointD>& points) {
    points.clear();
    const bool aVertical = std::fabs(a2.x - a1.x) <= kTol;
    const bool bVertical = std::fabs(b2.x - b1.x) <= kTol;
    if (aVertical) {
        if (!bVertical) {
            const double slopeB = (b2.y - b1.y) / (b2.x - b1.x);
            points.push_back(SPointD{a1.x, b1.y + (a1.x - b1.x) * slopeB});
            return 1;
        }
        if (!IsNearlyEqual(a1.x, b1.x)) return 0;
    } else if (bVertical) {
        const double slopeA = (a2.y - a1.y) / (a2.x - a1.x);
        points.push_back(SPointD{b1.x, a1.y + slopeA * (b1.x - a1.x)});
        return 1;
    } else {
        const double slopeA = (a2.y - a1.y) / (a2.x - a1.x);
        const double slopeB = (b2.y - b1.y) / (b2.x - b1.x);
        const double ca = a1.y - slopeA * a1.x;
        const double cb = b1.y - slopeB * b1.x;
        if (IsNearlyEqual(slopeA, slopeB)) {
            if (!IsNearlyEqual(ca, cb)) return 0;
            } else {
            const double x = (ca - cb) / (slopeB - slopeA);
            points.push_back(SPointD{x, ca + slopeA * x});
            return 1;
        }
    }
    // The lines coincide.
    if (!collectOverlap) {
        points.push_back(a1);
        return 1;
    }
    const SRectD boundsA = BoundsOf(a1, a2);
    const SRectD boundsB = BoundsOf(b1, b2);
    if (Contains(boundsB, a1)) points.push_back(a1);
    if (Contains(boundsB, a2)) points.push_back(a2);
    if (Contains(boundsA, b1) && !SPointD::IsNear(b1, a1) && !SPointD::IsNear(b1, a2)) points.push_back(b1);
    if (Contains(boundsA, b2) && !SPointD::IsNear(b2, a1) && !SPointD::IsNear(b2, a2)) points.push_back(b2);
    return static_cast<int32_t>(points.size());
}

int32_t IntersectLinesByValue(const SPointD& a1, const SPointD& a2, const SPointD& b1, const SPointD& b2,
                              SPointD& point) {
    if (SPointD::IsNear(a1, a2) || SPointD::IsNear(b1, b2)) return 0;
    std::vector<SPointD> points;
    const int32_t count = IntersectLines(a1, b1, a2, b2, false, points);
    if (count > 0) point = points.front();
    return count;
}

int32_t IntersectSegments(const SPointD& a1, const SPointD& a2, const SPointD& b1, const SPointD& b2,
                          std::vector<SPointD>& points) {
    points.clear();
    if (SPointD::IsNear(a1, a2) || SPointD::IsNear(b1, b2)) return 0;
    if (SegmentsIntersect(a1, a2, b1, b2) == 0) return 0;
    return IntersectLines(a1, b1, a2, b2, true, points);
}

int32_t IntersectSegmentsToList(const SPointD& a1, const SPointD& a2, const SPointD& b1, const SPointD& b2,
                                std::vector<SSegmentCrossing>& list) {
    std::vector<SPointD> points;
    IntersectSegments(a1, a2, b1, b2, points);
    for (const SPointD& p : points) list.push_back(SSegmentCrossing{p, ParameterAlong(a1, a2, p), ParameterAlong(b1, b2, p)});
    return points.empty() ? 0 : 1;
}

int32_t CrossLineWithRect(const SPointD& p1, const SPointD& p2, double left, double top, double right,
                          double bottom, std::vector<SPointD>& points) {
    points.clear();
    const SRectD bounds = BoundsOf(p1, p2);
    if (!(bounds.right > left && bounds.bottom > top && bounds.left < right && bounds.top < bottom)) return 0;
    const double dx = p2.x - p1.x;
    const double dy = p2.y - p1.y;
    if (std::fabs(dx) <= kTol) {
        if (bounds.top <= top) points.push_back(SPointD{p1.x, top});
        if (bounds.bottom > bottom) points.push_back(SPointD{p1.x, bottom});
        return static_cast<int32_t>(points.size());
    }
    if (IsNearlyEqual(dy, 0.0)) {
        if (left >= bounds.left) points.push_back(SPointD{left, p1.y});
        if (right < bounds.right) points.push_back(SPointD{right, p1.y});
        return static_cast<int32_t>(points.size());
    }
    const double slope = dy / dx;
    auto yAt = [&](double x) { return p1.y + slope * (x - p1.x); };
    auto xAt = [&](double y) { return p1.x + (y - p1.y) / slope; };
    if (left > bounds.left) {
        const double y = yAt(left);
        if (y >= top && y <= bottom) points.push_back(SPointD{left, y});
    }
    if (right < bounds.right) {
        const double y = yAt(right);
        if (y >= top && y <= bottom) points.push_back(SPointD{right, y});
    }
    auto horizontalEdge = [&](double y) {
        const double x = xAt(y);
        if (x > left && x < right)
            points.push_back(SPointD{x, y});
        else if (points.empty() && (IsNearlyEqual(x, left) || IsNearlyEqual(x, right)))
            points.push_back(SPointD{x, y});
    };
    if (top > bounds.top) horizontalEdge(top);
    if (bottom < bounds.bottom) horizontalEdge(bottom);
    return static_cast<int32_t>(points.size());
}

double ProjectOntoSegment(const SPointD& start, const SPointD& end, const SPointD& point, SPointD& projected) noexcept {
    const double vx = end.x - start.x, vy = end.y - start.y;
    const double length2 = vx * vx + vy * vy;
    // A segment of length 0 has no direction: its start is the nearest point.
    const double t = length2 == 0.0 ? 0.0 : ((point.x - start.x) * vx + (point.y - start.y) * vy) / length2;
    if (t <= 0) {
        projected = start;
        return 0.0;
    }
    if (t >= 1) {
        projected = end;
        return 1.0;
    }
    projected = SPointD{start.x + t * vx, start.y + t * vy};
    return t;
}

double InterpolateY(double x1, double y1, double x2, double y2, double x) noexcept {
    if (IsNearlyEqual(x1, x2)) return y1;
    return y1 + (y2 - y1) / (x2 - x1) * (x - x1);
}

int32_t CrossAtX(double x1, double y1, double x2, double y2, double x, std::array<double, 2>& yValues,
                 std::array<double, 2>& parameters) noexcept {
    return CrossAt(x1, y1, x2, y2, x, yValues, parameters);
}

int32_t CrossAtY(double x1, double y1, double x2, double y2, double y, std::array<double, 2>& xValues,
                 std::array<double, 2>& parameters) noexcept {
    return CrossAt(y1, x1, y2, x2, y, xValues, parameters);
}

} // namespace Zantor
