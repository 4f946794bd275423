#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "framework/app/ZTPlaneGeometry.h"

using namespace Zantor;

namespace {

SPointD P(double x, double y) { return SPointD{x, y}; }

TEST(PlaneGeometryTest, ToleranceOfNearlyEqual) {
    EXPECT_TRUE(IsNearlyEqual(1.0, 1.0 + 1e-8));
    EXPECT_TRUE(IsNearlyEqual(1.0 + 0.9e-8, 1.0));
    EXPECT_FALSE(IsNearlyEqual(1.0, 1.0 + 1.1e-8));
    EXPECT_TRUE(SPointD::IsNear(P(0, 0), P(0.5e-8, -0.5e-8)));
    EXPECT_FALSE(SPointD::IsNear(P(0, 0), P(0, 2e-8)));
}

struct SAngleCase {
    double dx, dy, degrees;
};

TEST(PlaneGeometryTest, VectorAnglesLieInZeroTo360) {
    const SAngleCase cases[] = {{0, 0, 90},   {0, 5, 90},  {0, -5, 270}, {-1, 0, 180},
                                {1, -1, 315}, {1, 1, 45},  {-1, 1, 135}, {-1, -1, 225}, {2, 0, 0}};
    for (const SAngleCase& c : cases) {
        EXPECT_NEAR(VectorAngleDegrees(c.dx, c.dy), c.degrees, 1e-12) << c.dx << "," << c.dy;
    }
    EXPECT_NEAR(SPointD::Angle(P(1, 1), P(2, 0)), 315, 1e-12);
}

TEST(PlaneGeometryTest, DistancesAndDirections) {
    EXPECT_DOUBLE_EQ(DistanceToSegment(0, 0, 10, 0, 5, 5), 5);
    EXPECT_DOUBLE_EQ(DistanceToSegment(0, 0, 0, 0, 5, 5), std::sqrt(50.0));
    EXPECT_DOUBLE_EQ(DistanceToSegment(0, 0, 10, 0, -3, 4), 5);   // beyond the start
    EXPECT_DOUBLE_EQ(DistanceToSegment(0, 0, 10, 0, 13, -4), 5);  // beyond the end
    EXPECT_EQ(SPointD::Distance(P(2, 3), P(2, 3)), 0.0);
    EXPECT_DOUBLE_EQ(SPointD::Distance(P(0, 0), P(3, 4)), 5);

    SPointD direction{9, 9};
    EXPECT_EQ(SPointD::UnitDirection(1, 1, 4, 5, direction), 1);
    EXPECT_DOUBLE_EQ(direction.x, 0.6);
    EXPECT_DOUBLE_EQ(direction.y, 0.8);
    EXPECT_EQ(SPointD::UnitDirection(1, 1, 1, 1, direction), 0);
    EXPECT_EQ(direction, P(0, 0));
}

struct SSegmentCase {
    SPointD a1, a2, b1, b2;
    int32_t intersects;
};

TEST(PlaneGeometryTest, SegmentIntersectionTests) {
    const SSegmentCase cases[] = {
        {P(0, 0), P(2, 2), P(0, 2), P(2, 0), 1},      // crossing
        {P(0, 0), P(1, 0), P(1, 0), P(2, 5), 1},      // touching at an end point
        {P(0, 0), P(4, 0), P(0, 1), P(4, 1), 0},      // parallel horizontal lines
        {P(0, 0), P(2, 0), P(1, 0), P(3, 0), 1},      // collinear overlap
        {P(0, 0), P(2, 0), P(3, 0), P(5, 0), 0},      // collinear apart
        {P(1, -1), P(1, 1), P(0, 0), P(2, 0), 1},     // vertical through a horizontal
        {P(1, -1), P(1, 1), P(2, -1), P(3, 1), 0},    // vertical beside a slanted one
        {P(0, 0), P(3, 3), P(2, 0), P(3, 1), 0},      // both on one side of the first line
    };
    for (const SSegmentCase& c : cases) {
        EXPECT_EQ(SegmentsIntersect(c.a1, c.a2, c.b1, c.b2), c.intersects)
            << c.a1.x << "," << c.a1.y << " " << c.a2.x << "," << c.a2.y;
        EXPECT_EQ(SegmentsIntersect(c.b1, c.b2, c.a1, c.a2), c.intersects);
    }
}

TEST(PlaneGeometryTest, LineIntersectionPoints) {
    std::vector<SPointD> points;
    // First points of both lines, then the second points.
    ASSERT_EQ(IntersectLines(P(0, 0), P(0, 2), P(2, 2), P(2, 0), false, points), 1);
    EXPECT_NEAR(points[0].x, 1, 1e-12);
    EXPECT_NEAR(points[0].y, 1, 1e-12);

    ASSERT_EQ(IntersectLines(P(3, -5), P(0, 1), P(3, 5), P(6, 4), false, points), 1);  // a vertical
    EXPECT_NEAR(points[0].x, 3, 1e-12);
    EXPECT_NEAR(points[0].y, 2.5, 1e-12);
    ASSERT_EQ(IntersectLines(P(0, 1), P(3, -5), P(6, 4), P(3, 5), false, points), 1);  // b vertical
    EXPECT_NEAR(points[0].x, 3, 1e-12);
    EXPECT_NEAR(points[0].y, 2.5, 1e-12);
    EXPECT_EQ(IntersectLines(P(0, 0), P(1, 0), P(0, 5), P(1, 5), false, points), 0);  // parallel verticals
    EXPECT_EQ(IntersectLines(P(0, 0), P(0, 1), P(1, 1), P(1, 2), false, points), 0);  // parallel slants

    // Collinear overlap with collection: a2 lies in b's rectangle, b1 in a's.
    ASSERT_EQ(IntersectLines(P(0, 0), P(1, 0), P(2, 0), P(3, 0), true, points), 2);
    EXPECT_EQ(points[0], P(2, 0));
    EXPECT_EQ(points[1], P(1, 0));
    ASSERT_EQ(IntersectLines(P(0, 0), P(1, 0), P(2, 0), P(3, 0), false, points), 1);
    EXPECT_EQ(points[0], P(0, 0));
}

TEST(PlaneGeometryTest, SegmentIntersectionsAndParameters) {
    SPointD point{};
    EXPECT_EQ(IntersectLinesByValue(P(0, 0), P(0, 0), P(0, 1), P(1, 0), point), 0);
    EXPECT_EQ(IntersectLinesByValue(P(0, 0), P(4, 4), P(0, 4), P(4, 0), point), 1);
    EXPECT_NEAR(point.x, 2, 1e-12);

    std::vector<SPointD> points;
    EXPECT_EQ(IntersectSegments(P(0, 0), P(1, 1), P(5, 0), P(6, 1), points), 0);  // lines meet, segments do not
    EXPECT_EQ(IntersectSegments(P(0, 0), P(0, 0), P(0, 0), P(1, 1), points), 0);  // degenerate

    std::vector<SSegmentCrossing> list;
    ASSERT_EQ(IntersectSegmentsToList(P(0, 0), P(4, 1), P(1, -2), P(1, 2), list), 1);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_NEAR(list[0].parameterA, 0.25, 1e-12);  // along x, the longer axis of a
    EXPECT_NEAR(list[0].parameterB, 0.5625, 1e-12);  // along y for the vertical b
    EXPECT_EQ(IntersectSegmentsToList(P(0, 0), P(1, 0), P(0, 1), P(1, 1), list), 0);
    EXPECT_EQ(list.size(), 1u);  // appends only
}

struct SRectCrossCase {
    SPointD p1, p2;
    std::vector<SPointD> expected;
};

TEST(PlaneGeometryTest, LineThroughRectangle) {
    // The square from (0, 0) to (10, 10); crossings in the order left, right, top, bottom.
    const SRectCrossCase cases[] = {
        {P(-5, 0), P(15, 10), {P(0, 2.5), P(10, 7.5)}},
        {P(2, -5), P(6, 15), {P(3, 0), P(5, 10)}},
        {P(4, -1), P(4, 20), {P(4, 0), P(4, 10)}},
        {P(4, 2), P(4, 20), {P(4, 10)}},
        {P(-2, 3), P(20, 3), {P(0, 3), P(10, 3)}},
        {P(2, 3), P(20, 3), {P(10, 3)}},
        {P(20, 20), P(30, 30), {}},
        {P(-1, -1), P(11, 11), {P(0, 0), P(10, 10)}},  // through two corners, each counted once
        {P(5, 5), P(20, 8), {P(10, 6)}},
    };
    for (const SRectCrossCase& c : cases) {
        std::vector<SPointD> points{P(99, 99)};
        const int32_t count = CrossLineWithRect(c.p1, c.p2, 0, 0, 10, 10, points);
        ASSERT_EQ(count, static_cast<int32_t>(c.expected.size())) << c.p1.x << "," << c.p1.y;
        ASSERT_EQ(points.size(), c.expected.size());
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_TRUE(SPointD::IsNear(points[i], c.expected[i])) << i << ": " << points[i].x << "," << points[i].y;
        }
    }
}

TEST(PlaneGeometryTest, ProjectionInterpolationAndAxisCrossings) {
    SPointD projected{};
    EXPECT_DOUBLE_EQ(ProjectOntoSegment(P(0, 0), P(10, 0), P(3, 5), projected), 0.3);
    EXPECT_EQ(projected, P(3, 0));
    EXPECT_EQ(ProjectOntoSegment(P(0, 0), P(10, 0), P(-2, 1), projected), 0.0);
    EXPECT_EQ(projected, P(0, 0));
    EXPECT_EQ(ProjectOntoSegment(P(0, 0), P(10, 0), P(12, 1), projected), 1.0);
    EXPECT_EQ(projected, P(10, 0));
    EXPECT_EQ(ProjectOntoSegment(P(1, 1), P(1, 1), P(5, 5), projected), 0.0);
    EXPECT_EQ(projected, P(1, 1));

    EXPECT_DOUBLE_EQ(InterpolateY(0, 0, 4, 8, 1), 2);
    EXPECT_DOUBLE_EQ(InterpolateY(3, 7, 3 + 1e-9, 9, 100), 7);

    std::array<double, 2> values{}, parameters{};
    EXPECT_EQ(CrossAtX(3, 1, 3, 4, 3, values, parameters), 2);
    EXPECT_EQ(values, (std::array<double, 2>{1, 4}));
    EXPECT_EQ(parameters, (std::array<double, 2>{0, 1}));
    EXPECT_EQ(CrossAtX(0, 0, 4, 8, 5, values, parameters), 0);
    EXPECT_EQ(CrossAtX(0, 0, 4, 8, 1, values, parameters), 1);
    EXPECT_DOUBLE_EQ(values[0], 2);
    EXPECT_DOUBLE_EQ(parameters[0], 0.25);
    EXPECT_EQ(CrossAtY(0, 0, 4, 8, 2, values, parameters), 1);
    EXPECT_DOUBLE_EQ(values[0], 1);
    EXPECT_DOUBLE_EQ(parameters[0], 0.25);
    EXPECT_EQ(CrossAtY(0, 8, 4, 0, -1, values, parameters), 0);
}

struct SScaleCase {
    int32_t value;
    double factor;
    int32_t expected;
};

TEST(PlaneGeometryTest, ScaleFloorWithTolerance) {
    EXPECT_EQ(SRect::ScaleFloor(SRect{-1, 0, 3, 5}, 0.5), (SRect{-1, 0, 1, 2}));
    EXPECT_EQ(SPoint::ScaleFloor(SPoint{2, 4}, 0.25), (SPoint{0, 1}));
    const SScaleCase cases[] = {
        {1, 1.9999999999, 2},   // within the tolerance
        {1, 1.99999, 1},
        {-1, 0.5, -1},
        {-1, 1.0, -1},
        {-1, 1.000000001, -1},  // a negative product within the tolerance of -1
        {-1, 1.00000002, -2},
        {0, 123.0, 0},
    };
    for (const SScaleCase& c : cases) {
        EXPECT_EQ(SPoint::ScaleFloor(SPoint{c.value, c.value}, c.factor), (SPoint{c.expected, c.expected}))
            << c.value << " x " << c.factor;
    }
}

} // namespace
