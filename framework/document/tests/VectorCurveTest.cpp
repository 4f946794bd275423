// Points of the four kinds: quantised positions, sampling caps, splits, the closed wrap, transforms, and
// the curved kinds' control rules (smooth joints checked with numpy), sub-segments and spline modes.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "framework/document/tests/VectorTestKit.h"
#include "framework/document/vector/ZTCurveMath.h"
#include "testkit/PythonOracle.h"

using namespace vectortest;

namespace {

// The flag word also picks the curve kind the rest of the tests rely on: 0x20 gives quadratic
// segments with one control, 0x40 cubic ones with two, 0x80 splines, and 0x100 closes the chain.
// With 0 the segments are straight.
ZTVectorObject* Chain(ZTVectorManager& m, uint32_t flags, const std::vector<SPointD>& points) {
    ZTVectorObject* o = m.NewStroke(flags);
    AddPoints(*o, points);
    return o;
}

// Walks the stored links rather than GetNext, so a closed chain does not wrap round to its start.
// The loop has no null check, so index must be below the number of points.
ZTVectorCurve* At(ZTVectorObject* o, int32_t index) {
    ZTVectorCurve* p = o->GetFirstCurve();
    while (index-- > 0) p = p->GetNextLink();
    return p;
}

// For a cubic point, index 0 is the control beside the point itself and index 1 the one beside the
// next anchor; a quadratic point has index 0 alone. The result starts at (0, 0), which is what a
// caller sees if the getter writes nothing.
SPointD Control(const ZTVectorCurve* p, int32_t index = 0) {
    SPointD c{0, 0};
    p->GetControlHandle(c, index);
    return c;
}

} // namespace

TEST(VectorCurveTest, PositionsAreKeptOnTheMicroGridHalvesAwayFromZero) {
    VectorFile file;
    auto m = file.Manager(kPlain);
    ZTVectorCurve* p = m->NewStroke(0)->AppendCurve();
    // The grid step is 0.000001. 0.0000015 is one and a half steps and goes to two, its negative
    // goes to minus two, and 0.00000049 is just under half a step and falls to zero.
    const struct {
        double x, y, wantX, wantY;
    } cases[] = {{0.0000015, -0.0000015, 0.000002, -0.000002}, {0.00000049, 0, 0, 0}, {12.3456785, -7.0000005, 12.345679, -7.000001}};
    for (const auto& c : cases) {
        p->SetPosition(c.x, c.y);
        EXPECT_DOUBLE_EQ(p->GetX(), c.wantX);
        EXPECT_DOUBLE_EQ(p->GetY(), c.wantY);
    }
    SVectorPoint record;
    record.x = 0.0000015;
    record.y = 1.0;
    record.flags = 3;
    // Loading a record bypasses the rounding in SetPosition, so the same 0.0000015 that became
    // 0.000002 above must come back unchanged. The record's two low flag bits, value 3, must turn
    // up as 0x3000 on the point.
    p->FromRecord(record);
    EXPECT_EQ(p->GetX(), 0.0000015) << "records are taken as they are";
    EXPECT_EQ(p->GetFlags() & 0x3000u, 0x3000u) << "lock flags become point flags";
}

TEST(VectorCurveTest, SubdivisionSplitsAndTheClosedWrap) {
    VectorFile file;
    auto m = file.Manager(kPlain);
    ZTVectorObject* line = Chain(*m, 0, {{0, 0}, {10000, 0}});
    SPointD samples[kCurveSampleCapacity];
    // A step of 1.0 over 10000 units would ask for 10000 intervals. The cap leaves 255, which
    // makes 256 samples with both ends counted, so index 255 has to be the exact end point. The
    // buffer must have room for that many.
    EXPECT_EQ(line->GetFirstCurve()->SubdivideToNext(1.0, true, samples), 256) << "n is capped at 255";
    EXPECT_EQ(samples[255].x, 10000.0);
    // With the flag off, a straight segment gives just its two ends, whatever the step.
    EXPECT_EQ(line->GetFirstCurve()->SubdivideToNext(1.0, false, samples), 2);

    ZTVectorObject* shortLine = Chain(*m, ZTVectorObject::kInsertCorners, {{0, 0}, {4, 0}});
    // The minimum is held against the pieces, not the whole segment, and a piece equal to it is
    // accepted. Halving the 4 unit line gives pieces of 2: refused at 3, made at 2. The first
    // segment is then 2 long, so 0.1 would cut off 0.2, which is refused at 1 and made at 0. The
    // rows depend on this order because they share one line.
    const struct {
        double t, minimum;
        bool inserted;
    } splits[] = {{0.5, 3, false}, {0.5, 2, true}, {0.1, 1, false}, {0.1, 0, true}};
    for (const auto& s : splits) {
        // Read again on each pass, since earlier successful splits have already lengthened the
        // chain.
        const int32_t before = shortLine->GetCurveCount();
        ZTVectorCurve* made = shortLine->GetFirstCurve()->SplitAt(s.t, s.minimum);
        EXPECT_EQ(made != nullptr, s.inserted) << s.t << " " << s.minimum;
        EXPECT_EQ(shortLine->GetCurveCount(), before + (s.inserted ? 1 : 0));
        if (made) {
            EXPECT_EQ(made->GetPrevLink(), shortLine->GetFirstCurve());
            EXPECT_TRUE(made->GetFlags() & ZTVectorCurve::kCorner) << "the owner asks for corners";
        }
    }
    EXPECT_EQ(shortLine->GetLastCurve()->SplitAt(0.5, 0), nullptr) << "an open chain's end has no segment";

    // While the chain is open its last point has no next point, so a position towards it falls
    // back to the point itself and the length is zero.
    ZTVectorObject* ring = Chain(*m, 0, {{0, 0}, {10, 0}, {10, 10}});
    EXPECT_EQ(ring->GetLastCurve()->GetNext(), nullptr);
    EXPECT_EQ(ring->GetLastCurve()->PointTowardsNext(0.5).x, 10.0) << "the point itself";
    EXPECT_EQ(ring->GetLastCurve()->SegmentLengthToNext(), 0.0);
    // Setting the flag is enough to close the ring: no point is added, and GetNext and GetPrev now
    // join the two ends. The closing segment runs from (10, 10) to (0, 0).
    ring->SetFlags(ring->GetFlags() | ZTVectorObject::kClosed);
    EXPECT_EQ(ring->GetLastCurve()->GetNext(), ring->GetFirstCurve());
    EXPECT_EQ(ring->GetFirstCurve()->GetPrev(), ring->GetLastCurve());
    EXPECT_DOUBLE_EQ(ring->GetLastCurve()->SegmentLengthToNext(), std::hypot(10.0, 10.0));
    // The new point, at x = 5, becomes the last link, so the ring's first point stays its start.
    ZTVectorCurve* closing = ring->GetLastCurve()->SplitAt(0.5, 0);
    ASSERT_TRUE(closing);
    EXPECT_EQ(ring->GetLastCurve(), closing) << "the closing segment's split goes at the tail";
    EXPECT_DOUBLE_EQ(closing->GetX(), 5.0);
}

TEST(VectorCurveTest, TransformsMirrorHandlesThatFollowAndMoveControls) {
    VectorFile file;
    auto m = file.Manager(kPlain);
    ZTVectorObject* o = Chain(*m, 0x40, {{1, 2}, {5, 2}});
    ZTVectorCurve* p = o->GetFirstCurve();
    p->SetDirectionHandle(3.0f, 0.6f, 0.8f);
    p->SetFlags(p->GetFlags() | ZTVectorCurve::kHandleFollowsTransform);
    p->SetControlHandle({2, 3}, 0);
    p->SetControlHandle({4, 5}, 1);
    // The six numbers are two rows: x' = m0*x + m1*y + m2 and y' = m3*x + m4*y + m5. This one
    // negates x, so the handle direction (0.6, 0.8) must become (-0.6, 0.8) while its length stays
    // 3.
    const double mirror[6] = {-1, 0, 0, 0, 1, 0};
    p->Transform(mirror, 1.0);
    EXPECT_FLOAT_EQ(p->handleLength, 3.0f);
    EXPECT_FLOAT_EQ(p->handleDirX, -0.6f);
    EXPECT_FLOAT_EQ(p->handleDirY, 0.8f);
    EXPECT_EQ(p->GetX(), -1.0);
    EXPECT_EQ(Control(p, 0).x, -2.0);
    EXPECT_EQ(Control(p, 1).x, -4.0);
    // Doubles both axes and adds 1 to x. The point's x goes from -1 to 2*(-1) + 1 = -1 and then to
    // 2 after the translation by 3; control 0's y goes from 3 to 6 and then to 5.
    const double scale2[6] = {2, 0, 1, 0, 2, 0};
    p->Transform(scale2, 2.0);
    EXPECT_FLOAT_EQ(p->handleLength, 6.0f);
    p->Translate(3, -1);
    EXPECT_EQ(p->GetX(), 2.0);
    EXPECT_EQ(Control(p, 0).y, 5.0) << "controls move with the point";
}

TEST(VectorCurveTest, MovedQuadraticAnchorsKeepTheirJointsSmooth) {
    VectorFile file;
    auto m = file.Manager(kPlain);
    std::vector<std::string> lines;
    struct Joint {
        const ZTVectorCurve* prev;
        const ZTVectorCurve* point;
    };
    std::vector<Joint> joints;
    const std::vector<SPointD> moves = {{3, 4}, {-2.5, 7.25}, {40, -3}, {0.1, 0.2}};
    for (bool closed : {false, true}) {
        for (const SPointD& to : moves) {
            ZTVectorObject* o = Chain(*m, 0x20 | (closed ? 0x100u : 0u), {{0, 0}, {10, 5}, {20, 0}, {30, 8}});
            // The last point of an open chain has no segment after it and is given no control; in
            // a closed chain it gets one for the closing segment.
            for (ZTVectorCurve* p = o->GetFirstCurve(); p; p = p->GetNextLink())
                if (p->GetNext()) p->SetControlHandle(SPointD{(p->GetX() + p->GetNext()->GetX()) / 2 + 1, 7.0}, 0);
            // The moved anchor needs a segment on both sides. In the open chain that means an
            // inner point; in the closed one the first point is used, so its previous point is
            // reached through the wrap.
            ZTVectorCurve* moved = At(o, closed ? 0 : 1);
            moved->SetPosition(moved->GetX() + to.x, moved->GetY() + to.y);
            const ZTVectorCurve* prev = moved->GetPrev();
            std::ostringstream line;
            // Seventeen digits carry a double through text without loss, which the tight bound on
            // the cross product needs.
            line.precision(17);
            // A quadratic joint is smooth when the control before the anchor, the anchor and the
            // control after it lie on one line.
            const SPointD a = Control(prev), b = moved->GetPoint(), c = Control(moved);
            line << a.x << ' ' << a.y << ' ' << b.x << ' ' << b.y << ' ' << c.x << ' ' << c.y;
            lines.push_back(line.str());
            joints.push_back({prev, moved});
        }
    }
    // With both directions scaled to length one, the cross product is the sine of the angle
    // between them, so the bound does not depend on how far the controls lie from the anchor.
    const char* script = R"(import sys
import numpy as np
for line in sys.stdin:
    a, b, c = np.array([float(v) for v in line.split()]).reshape(3, 2)
    u = (b - a) / np.linalg.norm(b - a)
    v = (c - b) / np.linalg.norm(c - b)
    print("%.3e %.3f" % (abs(np.cross(u, v)), np.dot(u, v)))
)";
    const auto answers = testkit::RunPython(script, lines);
    // Answers are paired with queries by index, so the counts must agree before the loop reads
    // lines[i].
    ASSERT_EQ(answers.size(), lines.size());
    for (size_t i = 0; i < answers.size(); ++i) {
        // Starts at 1 so that a blank answer fails the bound below.
        double cross = 1;
        std::istringstream(answers[i]) >> cross;
        EXPECT_LT(cross, 1e-9) << lines[i];
    }
}

TEST(VectorCurveTest, DraggedControlsMoveSmoothAnchorsButNeverCornersOrOpenEnds) {
    VectorFile file;
    auto m = file.Manager(kPlain);
    // Open quadratic chain: dragging the first control moves the second anchor only.
    ZTVectorObject* open = Chain(*m, 0x20, {{0, 0}, {10, 0}, {20, 0}});
    At(open, 1)->SetControlHandle({15, 4}, 0);
    // The smooth anchor between two quadratic segments follows the midpoint of their controls: (5,
    // 6) and (15, 4) give (10, 5).
    At(open, 0)->MoveControlHandle({5, 6}, 0);
    EXPECT_EQ(At(open, 0)->GetX(), 0.0) << "an open end never moves";
    EXPECT_DOUBLE_EQ(At(open, 1)->GetX(), 10.0);
    EXPECT_DOUBLE_EQ(At(open, 1)->GetY(), 5.0) << "halfway between the two controls";
    At(open, 1)->SetFlags(At(open, 1)->GetFlags() | ZTVectorCurve::kCorner);
    // Were the anchor still smooth, the controls (5, -6) and (15, 4) would pull it to y = -1.
    At(open, 0)->MoveControlHandle({5, -6}, 0);
    EXPECT_DOUBLE_EQ(At(open, 1)->GetY(), 5.0) << "a corner keeps its anchor";
    // Closed: the last point's control re-derives the first anchor.
    ZTVectorObject* ring = Chain(*m, 0x120, {{0, 0}, {10, 0}, {10, 10}});
    At(ring, 0)->SetControlHandle({4, -2}, 0);
    // The last point's control shapes the closing segment, so the anchor it shares with the first
    // segment is the ring's first point. Moving the control on to (-4, 4) below puts that anchor
    // at the midpoint with (4, -2), which is (0, 1).
    At(ring, 2)->MoveControlHandle({-4, 2}, 0);
    EXPECT_DOUBLE_EQ(At(ring, 0)->GetX(), 0.0);
    EXPECT_DOUBLE_EQ(At(ring, 0)->GetY(), 0.0) << "midpoint of (-4, 2) and (4, -2)";
    At(ring, 2)->MoveControlHandle({-4, 4}, 0);
    EXPECT_DOUBLE_EQ(At(ring, 0)->GetY(), 1.0);

    // Cubic: the opposite handle turns about the anchor and keeps its length.
    ZTVectorObject* cubic = Chain(*m, 0x40, {{0, 0}, {10, 0}, {20, 0}});
    At(cubic, 0)->SetControlHandle({3, 0}, 0);
    // This control belongs to the first point but sits beside the second anchor, 3 units from (10,
    // 0). It is therefore the opposite of the second point's control 0.
    At(cubic, 0)->SetControlHandle({7, 0}, 1);
    At(cubic, 1)->SetControlHandle({13, 0}, 0);
    // The dragged handle now points straight up from (10, 0), so the opposite one swings to point
    // straight down, keeping its length of 3, and ends at (10, -3).
    At(cubic, 1)->MoveControlHandle({10, 5}, 0);
    EXPECT_NEAR(Control(At(cubic, 0), 1).x, 10.0, 1e-12);
    EXPECT_NEAR(Control(At(cubic, 0), 1).y, -3.0, 1e-12) << "length 3 kept, opposite side";
    // The control now coincides with the anchor, so there is no direction to mirror, and the
    // opposite handle has to stay where the last drag left it.
    At(cubic, 1)->MoveControlHandle({10, 0}, 0);
    EXPECT_NEAR(Control(At(cubic, 0), 1).y, -3.0, 1e-12) << "a handle on the anchor gives no direction";
    // The anchor moves by (1, 1), and so do both handles: (10, -3) goes to (11, -2), and the one
    // lying on the anchor goes to (11, 1).
    At(cubic, 1)->SetPosition(11, 1);
    EXPECT_NEAR(Control(At(cubic, 0), 1).x, 11.0, 1e-12) << "moving an anchor carries both its handles";
    EXPECT_NEAR(Control(At(cubic, 1), 0).y, 1.0, 1e-12);
}

TEST(VectorCurveTest, SubSegmentsFittingAndSharpBends) {
    VectorFile file;
    auto m = file.Manager(kPlain);
    ZTVectorObject* q = Chain(*m, 0x20, {{0, 0}, {10, 0}});
    At(q, 0)->SetControlHandle({5, 8}, 0);
    ZTVectorObject* piece = Chain(*m, 0x20, {{0, 0}, {10, 0}});
    At(piece, 0)->SplitControlHandles(*At(q, 0), 0.0, 1.0, At(q, 1));
    EXPECT_EQ(Control(At(piece, 0)), Control(At(q, 0))) << "0 to 1 copies the control";
    const SPointD a = At(q, 0)->PointTowardsNext(0.25), b = At(q, 0)->PointTowardsNext(0.75);
    // The ends are placed before the control is derived, because moving an anchor can also shift
    // the controls next to it.
    At(piece, 0)->SetPosition(a.x, a.y);
    At(piece, 1)->SetPosition(b.x, b.y);
    At(piece, 0)->SplitControlHandles(*At(q, 0), 0.25, 0.75, At(q, 1));
    // The piece covers 0.25 to 0.75 of the source, so its own halfway point must fall on the
    // source's 0.5. The tolerance leaves room for positions being rounded to the grid.
    const SPointD mid = At(piece, 0)->PointTowardsNext(0.5), want = At(q, 0)->PointTowardsNext(0.5);
    EXPECT_NEAR(mid.x, want.x, 1e-5);
    EXPECT_NEAR(mid.y, want.y, 1e-5);

    ZTVectorObject* two = Chain(*m, 0x20, {{0, 0}, {8, 6}});
    At(two, 0)->SmoothControlHandleToNext();
    EXPECT_EQ(Control(At(two, 0)).x, 4.0) << "opposite directions keep the chord's midpoint";
    EXPECT_EQ(Control(At(two, 0)).y, 3.0);
    ZTVectorObject* four = Chain(*m, 0x20, {{0, 0}, {10, 0}, {20, 0}, {30, 10}});
    At(four, 0)->SetControlHandle({5, 5}, 0);
    At(four, 2)->SetControlHandle({25, 5}, 0);
    // The tangent from (5, 5) through (10, 0) runs down to the right, and the one from (25, 5)
    // through (20, 0) down to the left. Both reach (15, -5), which becomes the control that joins
    // smoothly at both ends.
    At(four, 1)->SmoothControlHandleToNext();
    EXPECT_NEAR(Control(At(four, 1)).x, 15.0, 1e-9) << "where the neighbours' tangents meet";
    EXPECT_NEAR(Control(At(four, 1)).y, -5.0, 1e-9);

    // All rows use the chord from (0, 0) to (10, 0), so the controls alone decide. A slight bulge
    // of 0.5 does not count as curved, and neither do cubic controls lying on the chord. In the
    // last row both controls coincide with the anchors, so the handles have no length and give no
    // direction.
    const struct {
        uint32_t kind;
        std::vector<SPointD> controls;
        bool sharp;
    } bends[] = {
        {0x20, {{5, 0.5}}, false}, {0x20, {{5, 8}}, true}, {0x40, {{3, 0}, {7, 0}}, false},
        {0x40, {{3, 5}, {7, 5}}, true}, {0x40, {{0, 0}, {10, 0}}, false},
    };
    for (const auto& c : bends) {
        ZTVectorObject* o = Chain(*m, c.kind, {{0, 0}, {10, 0}});
        for (size_t i = 0; i < c.controls.size(); ++i) At(o, 0)->SetControlHandle(c.controls[i], int32_t(i));
        EXPECT_EQ(At(o, 0)->IsCurved(At(o, 1)), c.sharp) << c.kind << " " << c.controls[0].y;
    }
    ZTVectorObject* plain = Chain(*m, 0, {{0, 0}, {10, 0}});
    EXPECT_FALSE(At(plain, 0)->IsCurved(At(plain, 1)));
    // A spline segment also depends on the points beyond its ends. The chord from (10, 0) to (20,
    // 0) is level, and the bend comes from the next point, (20, 10).
    ZTVectorObject* turn = Chain(*m, 0x80, {{0, 0}, {10, 0}, {20, 0}, {20, 10}, {20, 20}});
    EXPECT_TRUE(At(turn, 1)->IsCurved(At(turn, 2))) << "the segment turns up at its end";
    ZTVectorObject* straight = Chain(*m, 0x80, {{0, 0}, {10, 0}, {20, 0}, {30, 0}});
    EXPECT_FALSE(At(straight, 1)->IsCurved(At(straight, 2)));
}

TEST(VectorCurveTest, SplineModesSampleAsIfANeighbourWereGone) {
    VectorFile file;
    auto m = file.Manager(kPlain);
    const std::vector<SPointD> all = {{0, 0}, {5, 9}, {12, 3}, {20, 8}, {27, -4}, {35, 6}};
    ZTVectorObject* full = Chain(*m, 0x80, all);
    // Dropping the second point moves (12, 3) from index 2 to index 1, while dropping the fifth
    // leaves it at 2. That is why the cases carry an index: both sides must sample the segment
    // from (12, 3) to (20, 8).
    ZTVectorObject* withoutB = Chain(*m, 0x80, {all[0], all[2], all[3], all[4], all[5]});
    ZTVectorObject* withoutE = Chain(*m, 0x80, {all[0], all[1], all[2], all[3], all[5]});
    SPointD got[kCurveSampleCapacity], want[kCurveSampleCapacity];
    const struct {
        int32_t mode;
        ZTVectorObject* reference;
        int32_t index;
    } cases[] = {{ZTVectorSplineCurve::kWithoutPrevious, withoutB, 1}, {ZTVectorSplineCurve::kWithoutFollowing, withoutE, 2}};
    for (const auto& c : cases) {
        ZTVectorCurve* p = At(full, 2);
        // The range 0.3 to 0.6 is passed on purpose: in these two modes it must have no effect, so
        // the result is compared with the reference sampled from 0 to 1.
        const int32_t n = p->Subdivide(p->GetNext(), c.mode, 2.0, false, 0.3, 0.6, got);
        ZTVectorCurve* r = At(c.reference, c.index);
        const int32_t k = r->Subdivide(r->GetNext(), 0, 2.0, false, 0.0, 1.0, want);
        ASSERT_EQ(n, k) << "mode " << c.mode << " samples the whole segment";
        for (int32_t i = 0; i < n; ++i) {
            EXPECT_NEAR(got[i].x, want[i].x, 1e-12);
            EXPECT_NEAR(got[i].y, want[i].y, 1e-12);
        }
    }
    // A far neighbour counts as if it lay at max(10, 2.5 x the segment length).
    ZTVectorObject* far = Chain(*m, 0x80, {{-1000, 0}, {0, 0}, {2, 1}, {4, 0}});
    // The segment from (0, 0) to (2, 1) is about 2.24 long, and 2.5 times that is about 5.6, so
    // the limit of 10 applies and (-1000, 0) must act like (-10, 0).
    ZTVectorObject* near = Chain(*m, 0x80, {{-10, 0}, {0, 0}, {2, 1}, {4, 0}});
    const SPointD a = At(far, 1)->PointTowardsNext(0.3), b = At(near, 1)->PointTowardsNext(0.3);
    EXPECT_NEAR(a.x, b.x, 1e-9);
    EXPECT_NEAR(a.y, b.y, 1e-9);
}

namespace {

// (x, y) -> (2x, 3y + 1); fails left of x = -100.
struct Stretch : ZTVectorPointMapping {
    // On failure the output is left unwritten, so callers must look at the result before using it.
    bool Map(const SPointD& in, SPointD& out) const override {
        if (in.x < -100) return false;
        out = {2 * in.x, 3 * in.y + 1};
        return true;
    }
};

} // namespace

TEST(VectorCurveTest, MappingsMoveThePointScaleItsWidthAndTurnItsHandle) {
    VectorFile file;
    auto m = file.Manager(kPlain);
    const Stretch stretch;
    // The width starts at 1, so the expected width is the scale itself. The mapping stretches x by
    // 2 and y by 3, which gives 2.5 as the mean and the root of 6 as the other estimate.
    const struct {
        double x;
        bool estimate, mean, warp;
        double wantX, wantWidth;
    } cases[] = {
        {1, true, true, false, 2, 2.5},          // mean of 2 and 3
        {1, true, false, false, 2, std::sqrt(6.0)},  // root of their product
        {1, false, false, false, 2, 0.5},        // the fallback scale
        {-200, true, true, false, -200, 1},      // not mapped: nothing changes
        {-200, true, true, true, -200, 1},       // a warp keeps a place it cannot map
    };
    for (const auto& c : cases) {
        ZTVectorObject* o = m->NewStroke(0);
        AddPoints(*o, {{c.x, 0}, {c.x + 1, 0}});
        ZTVectorCurve* p = o->GetFirstCurve();
        // The handle's tip is at (3, 0), which maps to (6, 1), while the point maps to (2, 1). The
        // mapped handle is thus 4 long and still points along x; without the estimate its length
        // stays 2.
        p->SetDirectionHandle(2.0f, 1.0f, 0.0f);
        p->SetFlags(p->GetFlags() | ZTVectorCurve::kHandleFollowsTransform);
        if (c.warp) p->WarpThrough(stretch, c.estimate, 0.5, c.mean);
        else p->MapThrough(stretch, c.estimate, 0.5, c.mean);
        EXPECT_DOUBLE_EQ(p->GetX(), c.wantX) << c.x << " " << c.estimate << c.mean << c.warp;
        EXPECT_NEAR(p->attributes[ZTVectorCurve::kWidthAttribute], c.wantWidth, 1e-6);
        // The rows at -200 are not mapped, so the handle is checked just for the points that
        // moved.
        if (c.x > 0) {
            EXPECT_FLOAT_EQ(p->handleDirX, 1.0f);
            EXPECT_FLOAT_EQ(p->handleLength, c.estimate ? 4.0f : 2.0f) << "the mapped length with the estimate";
        }
    }
    // Without a width the object does not estimate: the fallback scale applies.
    ZTVectorObject* thin = m->NewStroke(0);
    AddPoints(*thin, {{1, 1}});
    // The estimate is asked for here, yet the width must come out as 1 * 0.5 and not 2.5. The
    // position is still mapped, with y going from 1 to 3*1 + 1 = 4.
    thin->MapPointsThrough(stretch, true, 0.5, true);
    EXPECT_NEAR(thin->GetFirstCurve()->attributes[ZTVectorCurve::kWidthAttribute], 0.5, 1e-6);
    EXPECT_DOUBLE_EQ(thin->GetFirstCurve()->GetY(), 4.0);
}
