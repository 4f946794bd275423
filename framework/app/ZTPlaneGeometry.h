#pragma once
// Plane geometry on doubles with one tolerance: values within 1e-8 of each other are nearly equal.
// Segments are given by their two end points; the bounding rectangle of two points is widened by 1e-8
// at its right and bottom.
#include <array>
#include <cstdint>
#include <vector>

#include "framework/foundation/SRect.h"

namespace Zantor {

constexpr double kGeometryTolerance = 1e-8;

bool IsNearlyEqual(double a, double b) noexcept;

double DistanceToSegment(double startX, double startY, double endX, double endY, double pointX,
                         double pointY) noexcept;
// Degrees in [0, 360); (0, 0) gives 90.
double VectorAngleDegrees(double dx, double dy) noexcept;

// Touching and collinear overlapping segments count as intersecting: 0 or 1.
int32_t SegmentsIntersect(const SPointD& a1, const SPointD& a2, const SPointD& b1, const SPointD& b2) noexcept;

// Crossing of the line through a1 and a2 with the line through b1 and b2 (the first points of both
// lines come first). Coinciding lines give a1, or with collectOverlap the end points lying in the other
// segment's bounding rectangle. Replaces the contents of points; answers their count.
int32_t IntersectLines(const SPointD& a1, const SPointD& b1, const SPointD& a2, const SPointD& b2,
                       bool collectOverlap, std::vector<SPointD>& points);
// 0 when either pair of points is degenerate; otherwise IntersectLines' count and first point.
int32_t IntersectLinesByValue(const SPointD& a1, const SPointD& a2, const SPointD& b1, const SPointD& b2,
                              SPointD& point);
int32_t IntersectSegments(const SPointD& a1, const SPointD& a2, const SPointD& b1, const SPointD& b2,
                          std::vector<SPointD>& points);

// A crossing and its parameters along both segments, measured on each segment's longer axis.
struct SSegmentCrossing {
    SPointD point;
    double parameterA;
    double parameterB;
};
// Appends one record per crossing; 1 when any was found.
int32_t IntersectSegmentsToList(const SPointD& a1, const SPointD& a2, const SPointD& b1, const SPointD& b2,
                                std::vector<SSegmentCrossing>& list);

// Crossings of the segment's line with the rectangle's edges, in the order left, right, top, bottom;
// replaces the contents of points and answers 0, 1 or 2.
int32_t CrossLineWithRect(const SPointD& p1, const SPointD& p2, double left, double top, double right,
                          double bottom, std::vector<SPointD>& points);

// The nearest point of the segment and its parameter, clamped to [0, 1].
double ProjectOntoSegment(const SPointD& start, const SPointD& end, const SPointD& point, SPointD& projected) noexcept;

double InterpolateY(double x1, double y1, double x2, double y2, double x) noexcept;
// Where the segment meets the vertical x (CrossAtY: the horizontal y): 0 outside its span, 2 for a
// segment along that line (both end values, parameters 0 and 1), else 1.
int32_t CrossAtX(double x1, double y1, double x2, double y2, double x, std::array<double, 2>& yValues,
                 std::array<double, 2>& parameters) noexcept;
int32_t CrossAtY(double x1, double y1, double x2, double y2, double y, std::array<double, 2>& xValues,
                 std::array<double, 2>& parameters) noexcept;

} // namespace Zantor
