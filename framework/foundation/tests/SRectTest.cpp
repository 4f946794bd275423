/*
 * Pins down the integer and floating-point rectangles, whose left and top edges are inside and
 * whose right and bottom edges are outside. Union, Intersect, AddPoint, the corner setters and the
 * moving and resizing methods change the rectangle in place, so several tests carry one object
 * through a chain of steps and each expectation builds on the step before. The PrintTo overloads
 * sit in the namespace of the rectangle types because GoogleTest finds them by argument-dependent
 * lookup.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

#include "framework/foundation/SRect.h"

namespace Zantor {
// Readable failures.
void PrintTo(const SRect& r, std::ostream* os) { *os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}"; }
void PrintTo(const SRectD& r, std::ostream* os) { *os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}"; }
void PrintTo(const SPoint& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
} // namespace Zantor

using namespace Zantor;

TEST(SRect, EmptinessUsesExclusiveEdges) {
    EXPECT_TRUE((SRect{0, 0, 0, 0}).IsEmpty());
    EXPECT_TRUE((SRect{5, 5, 5, 9}).IsEmpty());
    EXPECT_TRUE((SRect{5, 9, 6, 9}).IsEmpty());
    // Inverted edges, here right 4 before left 5, count as empty just like equal ones.
    EXPECT_TRUE((SRect{5, 5, 4, 9}).IsEmpty());
    EXPECT_TRUE((SRect{0, 0, 1, 1}).IsNotEmpty());
    EXPECT_TRUE((SRectD{0, 0, 1e-9, 1e-9}).IsNotEmpty());
    // A comparison with NaN is false, so a test for right <= left alone would call this rectangle
    // non-empty. A NaN edge has to make it empty.
    EXPECT_TRUE((SRectD{0, 0, NAN, 1}).IsEmpty());
    EXPECT_TRUE((SRectD{NAN, 0, 1, 1}).IsEmpty());
}

TEST(SRect, ContainsPointHoldsTheLeftAndTopEdgesOnly) {
    const SRect r{2, 3, 5, 7};
    const struct { SPoint p; bool inside; } cases[] = {
        {{2, 3}, true},  {{4, 6}, true},  {{5, 3}, false}, {{2, 7}, false},
        {{1, 4}, false}, {{3, 2}, false}, {{5, 7}, false}, {{4, 3}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(r.ContainsPoint(c.p), c.inside) << c.p.x << "," << c.p.y;
    EXPECT_FALSE((SRect{4, 4, 4, 9}).ContainsPoint(SPoint{4, 5}));
}

TEST(SRect, CenterRoundsTowardMinusInfinity) {
    // The middle of -3 and 0 is -1.5 and goes down to -2, where integer division would give -1.
    EXPECT_EQ((SRect{-3, -3, 0, 0}).Center(), (SPoint{-2, -2}));
    EXPECT_EQ((SRect{0, 0, 3, 5}).Center(), (SPoint{1, 2}));
    // The sum of left and right exceeds 32 bits, so adding them as int32_t would overflow before
    // the halving.
    EXPECT_EQ((SRect{2147483600, 0, 2147483640, 2}).Center(), (SPoint{2147483620, 1}));
    const SPointD c = (SRectD{-3, -3, 0, 0}).Center();
    EXPECT_EQ(c.x, -1.5);
    EXPECT_EQ(c.y, -1.5);
}

TEST(SRect, MoveAndGrow) {
    SRect r{1, 2, 3, 4};
    r.Offset(10, -1);
    EXPECT_EQ(r, (SRect{11, 1, 13, 3}));
    r.Inflate(2, 1);
    EXPECT_EQ(r, (SRect{9, 0, 15, 4}));
    // Taking 3 from both sides of 9..15 leaves 12..12: an empty rectangle that keeps its position
    // and is not reset to zeros.
    r.Deflate(3, 2);
    EXPECT_EQ(r, (SRect{12, 2, 12, 2}));
    r = SRect{-1, 2, 3, 4};
    // A negative factor multiplies each edge where it stands. Left becomes 2 and right -6, and the
    // edges are not swapped back into order.
    r.Scale(-2);
    EXPECT_EQ(r, (SRect{2, -4, -6, -8}));

    SRectD d{0.5, 1, 2, 3};
    d.Offset(1, -1);
    d.Inflate(0.5, 1);
    EXPECT_EQ(d, (SRectD{1, -1, 3.5, 3}));
    d.Scale(2);
    EXPECT_EQ(d, (SRectD{2, -2, 7, 6}));
}

TEST(SRect, Union) {
    const struct {
        // An empty operand on either side is ignored, even when its coordinates lie far off or are
        // inverted like {9, 9, 3, 3}.
        SRect a, b, result;
    } cases[] = {
        {{0, 0, 0, 0}, {5, 5, 6, 6}, {5, 5, 6, 6}},
        {{1, 1, 2, 2}, {5, 5, 5, 9}, {1, 1, 2, 2}},
        {{1, 1, 2, 2}, {5, -5, 6, 0}, {1, -5, 6, 2}},
        {{9, 9, 3, 3}, {1, 1, 2, 2}, {1, 1, 2, 2}},
    };
    for (const auto& c : cases) {
        SRect r = c.a;
        r.Union(c.b);
        EXPECT_EQ(r, c.result);
    }
    SRectD d{0, 0, 0, 0};
    d.Union(SRectD{1, 1, 2, 2});
    // The NaN edge makes this operand empty, so its 9s must not reach the result.
    d.Union(SRectD{NAN, 0, 9, 9});
    EXPECT_EQ(d, (SRectD{1, 1, 2, 2}));
    d.Union(SRectD{-1, 0, 1.5, 4});
    EXPECT_EQ(d, (SRectD{-1, 0, 2, 4}));
}

TEST(SRect, Intersect) {
    const struct {
        // Without an overlap the rectangle becomes all zeros and loses its old position. Sharing
        // only an edge, as at x = 10 in the first case, is no overlap.
        SRect a, b, result;
        bool overlap;
    } cases[] = {
        {{0, 0, 10, 10}, {10, 0, 20, 10}, {0, 0, 0, 0}, false},
        {{0, 0, 10, 10}, {5, -5, 20, 5}, {5, 0, 10, 5}, true},
        {{0, 0, 10, 10}, {2, 2, 3, 3}, {2, 2, 3, 3}, true},
        {{0, 0, 10, 10}, {20, 20, 30, 30}, {0, 0, 0, 0}, false},
    };
    for (const auto& c : cases) {
        SRect r = c.a;
        EXPECT_EQ(r.Intersect(c.b), c.overlap);
        EXPECT_EQ(r, c.result);
    }
    // The other rectangle seen from a frame whose origin lies at (dx, dy).
    SRect r{0, 0, 10, 10};
    // The offset is subtracted from the other rectangle: {10, 10, 30, 30} becomes {5, 5, 25, 25},
    // which is then cut at 10.
    EXPECT_TRUE(r.IntersectOffset(SRect{10, 10, 30, 30}, 5, 5));
    EXPECT_EQ(r, (SRect{5, 5, 10, 10}));
    r = SRect{0, 0, 10, 10};
    // Shifted left by 5, the other rectangle spans -5..0 and only touches the edge at x = 0.
    EXPECT_FALSE(r.IntersectOffset(SRect{0, 0, 5, 5}, 5, 0));
    EXPECT_EQ(r, (SRect{0, 0, 0, 0}));

    SRectD d{0, 0, 1, 1};
    EXPECT_FALSE(d.Intersect(SRectD{1, 0, 2, 1}));
    EXPECT_EQ(d, (SRectD{0, 0, 0, 0}));
    d = SRectD{0, 0, 1, 1};
    EXPECT_TRUE(d.Intersect(SRectD{0.5, -1, 2, 0.25}));
    EXPECT_EQ(d, (SRectD{0.5, 0, 1, 0.25}));
}

TEST(SRect, AddPoint) {
    SRect r{0, 0, 0, 0};
    // An empty rectangle takes nothing from its old coordinates. It becomes the smallest one that
    // contains the point, 1 by 1, because the right and bottom edges are exclusive.
    r.AddPoint(SPoint{3, 4});
    EXPECT_EQ(r, (SRect{3, 4, 4, 5}));
    r.AddPoint(SPoint{1, 9});
    EXPECT_EQ(r, (SRect{1, 4, 4, 10}));
    r.AddPoint(SPoint{4, 4}); // on the exclusive right edge: widens
    EXPECT_EQ(r, (SRect{1, 4, 5, 10}));
    r.AddPoint(SPoint{2, 5}); // inside: unchanged
    EXPECT_EQ(r, (SRect{1, 4, 5, 10}));

    SRectD d{0, 0, 0, 0};
    // The floating-point type puts the exclusive edges 1e-8 beyond the point, which keeps a single
    // point non-empty.
    d.AddPoint(SPointD{1, 2});
    EXPECT_EQ(d, (SRectD{1, 2, 1 + 1e-8, 2 + 1e-8}));
    d.AddPoint(SPointD{3, -1});
    EXPECT_EQ(d, (SRectD{1, -1, 3 + 1e-8, 2 + 1e-8}));
}

TEST(SRect, Corners) {
    const SRect r{1, 2, 3, 4};
    // Indices 0 to 3 run from left-top over right-top and right-bottom to left-bottom. Others
    // yield the zero point.
    const SPoint expected[] = {{1, 2}, {3, 2}, {3, 4}, {1, 4}, {0, 0}, {0, 0}};
    const int32_t index[] = {0, 1, 2, 3, 4, -1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(r.Corner(index[i]), expected[i]) << index[i];

    SRectD d{1, 2, 3, 4};
    EXPECT_EQ(d.Corner(2), (SPointD{3, 4}));
    EXPECT_EQ(d.Corner(7), (SPointD{0, 0}));
    // Corner 3 owns the left and bottom edges, so only these two change. The edges are not
    // reordered: bottom -2 ends up below top 2 in value.
    d.SetCorner(SPointD{-1, -2}, 3);
    EXPECT_EQ(d, (SRectD{-1, 2, 3, -2}));
    // An index outside 0 to 3 leaves the rectangle as it was.
    d.SetCorner(SPointD{9, 9}, 4);
    EXPECT_EQ(d, (SRectD{-1, 2, 3, -2}));
    d.SetCorner(SPointD{5, 6}, 1);
    EXPECT_EQ(d, (SRectD{-1, 6, 5, -2}));
}

TEST(SRect, FromPointList) {
    const SPointD one[] = {{1, 2}};
    const SRectD r = SRectD::FromPointList(one, 1);
    EXPECT_EQ(r, (SRectD{1, 2, 1 + 1e-8, 2 + 1e-8}));
    EXPECT_TRUE(r.IsNotEmpty());
    const SPointD many[] = {{3, -1}, {-2, 5}, {0, 0}};
    EXPECT_EQ(SRectD::FromPointList(many, 3), (SRectD{-2, -1, 3 + 1e-8, 5 + 1e-8}));
    // A count of 0 gives the zero rectangle, whatever the array holds.
    EXPECT_EQ(SRectD::FromPointList(many, 0), (SRectD{0, 0, 0, 0}));
}

TEST(SRect, EnclosingRect) {
    // Left and top round down while right and bottom round up, so no part is cut off: -0.5 becomes
    // -1 and 2.1 becomes 3.
    EXPECT_EQ((SRectD{0.5, -0.5, 2.0, 2.1}).ToEnclosingRect(), (SRect{0, -1, 2, 3}));
    EXPECT_EQ((SRectD{1, 1, 1, 5}).ToEnclosingRect(), (SRect{0, 0, 0, 0}));
    // Values beyond 32 bits stop at the int32_t limits. A plain cast of such a double would be
    // undefined behaviour.
    EXPECT_EQ((SRectD{-1e12, 0, 1e12, 1}).ToEnclosingRect(),
              (SRect{std::numeric_limits<int32_t>::min(), 0, std::numeric_limits<int32_t>::max(), 1}));
}

TEST(SRect, TolerantFloor) {
    // A value within a tiny distance of an integer counts as that integer: 2.999999995 is 5e-9
    // short of 3 and gives 3, whereas 2.99999 is 1e-5 short and gives 2. The same holds below
    // zero, where -2.000000005 gives -2 and not -3.
    const struct {
        double v;
        int32_t floor;
    } cases[] = {
        {2.999999995, 3}, {-2.000000005, -2}, {-0.5, -1}, {-1.0, -1}, {0.0, 0}, {2.5, 2}, {-2.5, -3},
        {2.99999, 2},     {-0.000000005, 0},  {7.0, 7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ((SPointD{c.v, 0}).ToPointFloor().x, c.floor) << c.v;
        EXPECT_EQ((SPointD{0, c.v}).ToPointFloor().y, c.floor) << c.v;
    }
}
