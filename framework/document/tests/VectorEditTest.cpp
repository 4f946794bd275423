// Division, end trimming and corner joins of vector objects, and the area of an edit: its point, segment
// and object tests over a placed mask.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "framework/document/tests/VectorTestKit.h"
#include "framework/document/vector/ZTVectorIntersect.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "testkit/PythonOracle.h"
#include "testkit/TempPrefix.h"

using namespace vectortest;

namespace {

std::vector<SPointD> PointsOf(const ZTVectorObject& o) {
    std::vector<SPointD> out;
    for (const ZTVectorCurve* p = o.GetFirstCurve(); p; p = p->GetNextLink()) out.push_back(p->GetPoint());
    return out;
}

// The index counts from 0, and an index past the last point gives null. Most callers use the
// result at once, so they must stay within the points they added.
ZTVectorCurve* Nth(const ZTVectorObject& o, int32_t index) {
    ZTVectorCurve* p = o.GetFirstCurve();
    while (p && index-- > 0) p = p->GetNextLink();
    return p;
}

// A failed size check leaves only this helper; the calling test goes on. It does keep the loop
// from reading past the shorter list.
void ExpectPoints(const ZTVectorObject& o, const std::vector<SPointD>& expected) {
    const auto actual = PointsOf(o);
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(expected[i].x, actual[i].x, 1e-6) << "point " << i;
        EXPECT_NEAR(expected[i].y, actual[i].y, 1e-6) << "point " << i;
    }
}

// A stroke drawn with a plain brush whose edge lies 5 from its centre line.
ZTVectorStroke* StyledStroke(VectorFile& file, ZTVectorManager& m, uint32_t flags, const std::vector<SPointD>& points) {
    // The trimming and corner tests need this form because their results are measured from the
    // stroke's edge. The numbers 5 and -5 in their cut points and the "5" sent to the miter model
    // all come from this width.
    ZTVectorStroke* s = m.NewStroke(flags);
    s->SetBrushStyle(ZTBrushStyle::Create(file.file.owner));
    s->SetWidth(5.0);
    AddPoints(*s, points);
    return s;
}

// An 8-bit mask with value inside the rectangles and 0 elsewhere.
std::shared_ptr<ZTVOffscreen> Mask(int32_t w, int32_t h, const std::vector<std::pair<SRect, uint32_t>>& areas) {
    // Rectangles leave out their right and bottom edge, so {5, 5, 6, 6} is the single pixel (5,
    // 5). Where areas overlap, the later one wins. PixelAddress picks the pixel that SetAlpha then
    // writes, which is why it must be called first for each pixel.
    auto mask = ZTVOffscreen::Create();
    mask->InitKind(w, h, 1, 1);
    ZTVOffscreenAccessor a(mask.get());
    EXPECT_EQ(1, a.Lock(1, SRect{0, 0, w, h}));
    for (const auto& [r, v] : areas)
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x)
                if (a.PixelAddress(x, y)) a.SetAlpha(v);
    // The lock is given back before the mask is returned, so a test can hand it straight to an
    // area.
    a.Unlock();
    return mask;
}

} // namespace

TEST(VectorEditTest, DividingAnOpenStrokeSnapsNearItsPointsAndStartsThePieceAtTheCut) {
    // Bit 0x1 says that a cut was made, 0x100 that it fell on the segment's first point and 0x200
    // on its second; the last point has no next one and gives 0x300. The ends snap from further
    // away than inner points: (0.5, 0.2) is 0.54 from the start and snaps, while (10.4, 0) is 0.4
    // from an inner point and gets a point of its own. An inner point that snaps moves to the cut,
    // from (10, 0) to (10.1, 0.1).
    struct Case {
        int32_t segment;
        SPointD at;
        uint32_t result;
        std::vector<SPointD> left, right;
    } cases[] = {
        {0, {0.5, 0.2}, 0x100, {{0, 0}, {10, 0}, {20, 0}, {30, 0}}, {}},
        {1, {10.1, 0.1}, 0x101, {{0, 0}, {10.1, 0.1}}, {{10.1, 0.1}, {20, 0}, {30, 0}}},
        {1, {10.4, 0}, 0x1, {{0, 0}, {10, 0}, {10.4, 0}}, {{10.4, 0}, {20, 0}, {30, 0}}},
        {1, {15, 0.3}, 0x1, {{0, 0}, {10, 0}, {15, 0.3}}, {{15, 0.3}, {20, 0}, {30, 0}}},
        {2, {29.5, 0.5}, 0x200, {{0, 0}, {10, 0}, {20, 0}, {30, 0}}, {}},
        {3, {30, 0}, 0x300, {{0, 0}, {10, 0}, {20, 0}, {30, 0}}, {}},
    };
    for (const Case& c : cases) {
        // Each case gets its own file and manager, since a cut changes the stroke and may add
        // another one to the list.
        VectorFile file;
        auto m = file.Manager(kPlain);
        ZTVectorStroke* s = m->NewStroke(0);
        AddPoints(*s, {{0, 0}, {10, 0}, {20, 0}, {30, 0}});
        ZTVectorObject* piece = nullptr;
        EXPECT_EQ(c.result, s->SplitAt(Nth(*s, c.segment), c.at.x, c.at.y, piece)) << c.at.x;
        ExpectPoints(*s, c.left);
        if (c.right.empty()) {
            EXPECT_EQ(nullptr, piece);
            // A cut at an end has nothing to split off, so no empty stroke may be left in the
            // list.
            EXPECT_EQ(1, m->StrokeCount());
        } else {
            ASSERT_NE(nullptr, piece);
            // The piece goes directly behind its source, which keeps its place in the order of the
            // list.
            EXPECT_EQ(piece, s->GetNextLink());
            ExpectPoints(*piece, c.right);
        }
    }
}

TEST(VectorEditTest, DividingAClosedObjectOpensItAtTheCut) {
    // Opening adds bit 0x10 to the result and makes no second object. The cut point becomes both
    // the first and the last one, so four points grow to six. When the cut snaps to an existing
    // point, that point is doubled instead, giving five, and it stays at (0, 0) and does not move
    // to (0.1, 0.1).
    struct Case {
        int32_t segment;
        SPointD at;
        uint32_t result;
        std::vector<SPointD> points;
    } cases[] = {
        {3, {0, 5}, 0x11, {{0, 5}, {0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 5}}},
        {0, {0.1, 0.1}, 0x111, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}},
        {1, {10, 4}, 0x11, {{10, 4}, {10, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 4}}},
    };
    for (const Case& c : cases) {
        VectorFile file;
        auto m = file.Manager(kPlain);
        ZTVectorStroke* s = m->NewStroke(ZTVectorObject::kClosed);
        AddPoints(*s, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
        // The pointer starts out non-null on purpose, so the null found below shows that SplitAt
        // resets it.
        ZTVectorObject* piece = s;
        EXPECT_EQ(c.result, s->SplitAt(Nth(*s, c.segment), c.at.x, c.at.y, piece));
        EXPECT_EQ(nullptr, piece);
        EXPECT_FALSE(s->IsClosed());
        ExpectPoints(*s, c.points);
    }
}

TEST(VectorEditTest, FillsAndBalloonsAreNotDivided) {
    VectorFile file;
    auto plain = file.Manager(kPlain);
    auto balloons = file.Manager(kBalloons);
    // The two kinds come from different managers because balloons are made in one opened on the
    // balloon data.
    ZTVectorObject* objects[] = {plain->NewFill(0), balloons->NewBalloon(0)};
    for (ZTVectorObject* o : objects) {
        AddPoints(*o, {{0, 0}, {10, 0}, {20, 0}});
        ZTVectorObject* piece = nullptr;
        EXPECT_EQ(0u, o->SplitAt(o->GetFirstCurve(), 5, 0, piece));
        EXPECT_EQ(nullptr, piece);
        // The points must be untouched as well: a refusal may not leave the cut point behind.
        EXPECT_EQ(3, o->GetCurveCount());
    }
}

// The piece must take the curve kind, or its points could not join the source's pool.
TEST(VectorEditTest, APieceKeepsTheSourcesCurveKindAndControlPoints) {
    for (uint32_t kind : {0x20u, 0x40u, 0x80u, 0x80u | ZTVectorObject::kKeepJoins}) {
        VectorFile file;
        auto m = file.Manager(kPlain);
        ZTVectorStroke* s = m->NewStroke(kind);
        AddPoints(*s, {{0, 0}, {10, 8}, {20, 0}, {30, 8}, {40, 0}});
        // The control points are smoothed before the cut, so there is a curved shape for the piece
        // to keep.
        for (ZTVectorCurve* p = s->GetFirstCurve(); p; p = p->GetNextLink()) p->SmoothControlHandleToNext();
        // The cut at (15, 4) lies halfway between (10, 8) and (20, 0), so the point at 0.75
        // belongs to the part that the piece takes over. It has to be computed now, as the cut
        // changes this segment.
        const SPointD before = Nth(*s, 1)->PointTowardsNext(0.75);
        ZTVectorObject* piece = nullptr;
        // Only the bit for a cut is compared; whether the cut snapped does not matter here.
        ASSERT_EQ(0x1u, s->SplitAt(Nth(*s, 1), 15, 4, piece) & 0x1) << kind;
        ASSERT_NE(nullptr, piece);
        // The top byte is masked off because it holds selection state and not the kind of the
        // object.
        EXPECT_EQ(s->GetFlags() & 0xFFFFFF, piece->GetFlags() & 0xFFFFFF);
        EXPECT_EQ(s->GetCurvePool(), piece->GetCurvePool());
        // The cut point plus (20, 0), (30, 8) and (40, 0).
        EXPECT_EQ(4, piece->GetCurveCount());
        // Points that move to the piece must point back to it; one still naming the source would
        // lead to the wrong object.
        for (const ZTVectorCurve* p = piece->GetFirstCurve(); p; p = p->GetNextLink()) EXPECT_EQ(piece, p->GetOwner());
        if (kind != 0x80u) {
            // Bezier pieces keep the shape of the part they took over.
            SPointD nearest;
            // The distance is measured to the nearest place on the segment, since the same
            // parameter no longer means the same place on the shorter curve.
            piece->GetFirstCurve()->NearestOnSegmentToNext(before.x, before.y, nearest);
            EXPECT_LT(SPointD::Distance(nearest, before), 0.6) << kind;
        }
    }
}

TEST(VectorEditTest, TrimmingAnEndAlongACutLine) {
    VectorFile file;
    auto m = file.Manager(kPlain);
    ZTVectorStroke* probe = StyledStroke(file, *m, 0, {{0, 0}, {30, 0}});
    // The first point lies at the origin, so the edge point's own length is its distance from the
    // centre line. This confirms the 5 that the cut lines below are built on.
    const SPointD edge = probe->GetFirstCurve()->EdgePointAt(0.0);
    ASSERT_NEAR(5.0, std::hypot(edge.x, edge.y), 1e-9);
    ASSERT_NEAR(0.0, edge.x, 1e-9);

    // A perpendicular cut at x = 15: the centre line ends where the line through the near crossing along
    // the bisecting direction meets it, the outer point sits at the far crossing, and the join reaches the
    // near one, so both edge corners lie on the cut line.
    ZTVectorStroke* s = StyledStroke(file, *m, 0, {{0, 0}, {10, 0}, {20, 0}, {30, 0}});
    // The first argument becomes the new outer point and the second is where the join ends. The 45
    // degree line through (15, -5) meets the centre line at (10, 0), so the points at 20 and 30 go
    // and (15, 5) is added.
    ASSERT_EQ(1, s->TrimEnd({15, 5}, {15, -5}, false, 0.0));
    ExpectPoints(*s, {{0, 0}, {10, 0}, {15, 5}});
    const ZTVectorCurve* end = Nth(*s, 1);
    EXPECT_EQ(0x43u, end->GetFlags() & 0x43u);
    // A handle is a unit direction times a length, measured from its point: from (10, 0) it is
    // about 7.07 long along (0.707, -0.707), which ends at (15, -5).
    EXPECT_NEAR(15.0, end->GetX() + end->handleDirX * end->handleLength, 1e-5);
    EXPECT_NEAR(-5.0, end->GetY() + end->handleDirY * end->handleLength, 1e-5);
    // Comparing under the mask 0x30 also shows that the flag for the other end is not set.
    EXPECT_EQ(ZTVectorCurve::kEndFromBrush, s->GetLastCurve()->GetFlags() & 0x30u);

    // At the start, a weight bends the outer point toward the stroke's direction and makes a corner.
    ZTVectorStroke* w = StyledStroke(file, *m, 0, {{0, 0}, {10, 0}, {20, 0}, {30, 0}});
    ASSERT_EQ(1, w->TrimEnd({15, 5}, {15, -5}, true, 1.0));
    EXPECT_EQ(ZTVectorCurve::kStartFromBrush, w->GetFirstCurve()->GetFlags() & 0x30u);
    // At the start the outer point comes first, so the new end of the centre line is the point
    // with index 1.
    const ZTVectorCurve* start = Nth(*w, 1);
    EXPECT_EQ(ZTVectorCurve::kCorner, start->GetFlags() & 0x41u);
    // With the whole weight the outer point lies on the stroke's line beyond its new end.
    EXPECT_NEAR(0.0, w->GetFirstCurve()->GetY(), 1e-5);
    EXPECT_LT(w->GetFirstCurve()->GetX(), start->GetX());

    // A line through the end point keeps the chain and only adds the outer point and the join.
    ZTVectorStroke* through = StyledStroke(file, *m, 0, {{0, 0}, {10, 0}, {20, 0}});
    ASSERT_EQ(1, through->TrimEnd({15, 15}, {15, 5}, false, 0.0));
    ExpectPoints(*through, {{0, 0}, {10, 0}, {20, 0}, {15, 15}});
    // The line through (15, 5) meets the centre line exactly at the old end (20, 0), so no point
    // is removed. The join spans (-5, 5), whose length is the root of 50.
    EXPECT_NEAR(std::sqrt(50.0), Nth(*through, 2)->handleLength, 1e-5);
}

TEST(VectorEditTest, TrimmingRefusesClosedAndDegenerateEnds) {
    VectorFile file;
    auto m = file.Manager(kPlain);
    ZTVectorStroke* closed = StyledStroke(file, *m, ZTVectorObject::kClosed, {{0, 0}, {10, 0}, {10, 10}});
    EXPECT_EQ(0, closed->TrimEnd({5, 5}, {5, -5}, false, 0.0));
    // A refused trim must leave the chain alone, so the count is checked along with the result.
    EXPECT_EQ(3, closed->GetCurveCount());
    ZTVectorStroke* single = StyledStroke(file, *m, 0, {{0, 0}});
    EXPECT_EQ(0, single->TrimEnd({5, 5}, {5, -5}, false, 0.0));
    ZTVectorStroke* s = StyledStroke(file, *m, 0, {{0, 0}, {10, 0}, {20, 0}});
    // A crossing at the end point itself has no direction.
    EXPECT_EQ(0, s->TrimEnd({20, 0}, {15, -5}, false, 0.0));
    // A cut line along the stroke's direction.
    EXPECT_EQ(0, s->TrimEnd({22, 3}, {30, 3}, false, 0.0));
    // Checked once after both refusals, so neither of them may have moved, added or removed a
    // point.
    ExpectPoints(*s, {{0, 0}, {10, 0}, {20, 0}});
}

// Each input line holds the previous point, the corner, the next point and the distance h to the
// edge. Both segments are shifted outward by h and intersected; the join runs from the corner to
// that tip, with its length held at 4h and its direction unchanged. For a 90 degree turn at (20,
// 0) with h = 5 the tip is (25, -5), so the join is about 7.07 long. Turns of 0 or 180 degrees
// have parallel edges and no solution, so they must not be sent.
const char* const kMiterScript = R"(import sys
import numpy as np
for line in sys.stdin:
    px, py, vx, vy, nx, ny, h = (float(v) for v in line.split())
    p, v, n = np.array([px, py]), np.array([vx, vy]), np.array([nx, ny])
    a = (v - p) / np.linalg.norm(v - p)
    c = (n - v) / np.linalg.norm(n - v)
    turn = a[0] * c[1] - a[1] * c[0]
    # The outer normals point away from the turn.
    n1 = np.array([a[1], -a[0]]) * (1 if turn > 0 else -1)
    n2 = np.array([c[1], -c[0]]) * (1 if turn > 0 else -1)
    m = np.linalg.solve(np.array([a, -c]).T, (v + h * n2) - (v + h * n1))
    tip = v + h * n1 + m[0] * a
    j = tip - v
    length = min(np.linalg.norm(j), 4 * h)
    d = j / np.linalg.norm(j)
    print("%.9f %.9f %.9f" % (length, d[0], d[1]))
)";

TEST(VectorEditTest, CornerJoinsMatchAMiterModel) {
    testkit::TempPrefix prefix;
    VectorFile file;
    auto m = file.Manager(kPlain);
    std::vector<std::string> lines;
    std::vector<ZTVectorStroke*> strokes;
    // The two steepest turns lie on either side of the limit of 4 x 5 = 20: at 150 degrees the
    // join is about 19.3 long and stays whole, at 170 it would be about 57 and is cut. Negative
    // turns bend the other way, which puts the join on the opposite side.
    const double turns[] = {40, 60, 90, 120, 150, -45, -100, 170};
    for (double turn : turns) {
        const double r = turn * M_PI / 180.0;
        const SPointD n{20 + 20 * std::cos(r), 20 * std::sin(r)};
        ZTVectorStroke* s = StyledStroke(file, *m, ZTVectorObject::kKeepJoins, {{0, 0}, {20, 0}, n});
        // The corner flag has to be set before UpdateCornerJoins, which works on points marked as
        // corners.
        Nth(*s, 1)->SetFlags(ZTVectorCurve::kCorner);
        s->UpdateCornerJoins();
        strokes.push_back(s);
        std::ostringstream l;
        // 17 digits carry a double through text without loss, so Python computes from the very
        // same points.
        l.precision(17);
        l << "0 0 20 0 " << n.x << " " << n.y << " 5";
        lines.push_back(l.str());
    }
    const auto answers = testkit::RunPython(kMiterScript, lines);
    ASSERT_EQ(lines.size(), answers.size());
    for (size_t i = 0; i < strokes.size(); ++i) {
        const ZTVectorCurve* v = Nth(*strokes[i], 1);
        ASSERT_EQ(0x3u, v->GetFlags() & 0x3u) << turns[i];
        std::istringstream in(answers[i]);
        double length, dx, dy;
        in >> length >> dx >> dy;
        EXPECT_NEAR(length, v->handleLength, 1e-4) << turns[i];
        EXPECT_NEAR(dx, v->handleDirX, 1e-5) << turns[i];
        EXPECT_NEAR(dy, v->handleDirY, 1e-5) << turns[i];
        EXPECT_LE(v->handleLength, 20.0f + 1e-4f);
        // The ends of an open stroke have no corner.
        EXPECT_EQ(0u, strokes[i]->GetFirstCurve()->GetFlags() & 0x3u);
    }
}

TEST(VectorEditTest, FlatCornersGetNoJoinUnlessSharp) {
    // The limit for a join depends on the point: a turn of 20 degrees gets one only when marked
    // sharp and 45 gets one either way, while 5 is too flat even for a sharp corner.
    struct Case {
        double turn;
        uint32_t pointFlags;
        bool join;
    } cases[] = {{5, 0, false}, {5, ZTVectorCurve::kSharpCorner, false}, {20, 0, false},
                 {20, ZTVectorCurve::kSharpCorner, true}, {45, 0, true}};
    for (const Case& c : cases) {
        VectorFile file;
        auto m = file.Manager(kPlain);
        const double r = c.turn * M_PI / 180.0;
        ZTVectorStroke* s = StyledStroke(file, *m, ZTVectorObject::kKeepJoins, {{0, 0}, {20, 0}, {20 + 20 * std::cos(r), 20 * std::sin(r)}});
        Nth(*s, 1)->SetFlags(ZTVectorCurve::kCorner | c.pointFlags);
        s->UpdateCornerJoins();
        EXPECT_EQ(c.join, (Nth(*s, 1)->GetFlags() & ZTVectorCurve::kHasHandle) != 0) << c.turn << " " << c.pointFlags;
        // The point stays a corner when it gets no join, so a later update can still give it one.
        EXPECT_NE(0u, Nth(*s, 1)->GetFlags() & ZTVectorCurve::kCorner);
    }
    // Without the object's join flag only joins taken from a trim are kept; others are dropped.
    VectorFile file;
    auto m = file.Manager(kPlain);
    ZTVectorStroke* s = StyledStroke(file, *m, 0, {{0, 0}, {20, 0}, {20, 20}});
    // The arguments are a length and a direction. This handle is set by hand and does not come
    // from a trim, so the update may drop it.
    Nth(*s, 1)->SetDirectionHandle(3.0f, 1.0f, 0.0f);
    s->UpdateCornerJoins();
    EXPECT_EQ(0u, Nth(*s, 1)->GetFlags() & ZTVectorCurve::kHasHandle);
    // Fills keep whatever they had.
    ZTVectorFill* fill = m->NewFill(ZTVectorObject::kKeepJoins);
    AddPoints(*fill, {{0, 0}, {20, 0}, {20, 20}});
    Nth(*fill, 1)->SetDirectionHandle(3.0f, 1.0f, 0.0f);
    fill->UpdateCornerJoins();
    EXPECT_NEAR(3.0f, Nth(*fill, 1)->handleLength, 0.0f);
}

TEST(VectorEditTest, WithoutAnAreaEveryTestAnswersInside) {
    VectorFile file;
    auto m = file.Manager(kPlain);
    ZTVectorStroke* s = m->NewStroke(0);
    AddPoints(*s, {{-50, -50}, {500, 500}});
    // An area that never got a mask means no restriction, so points far from any data count as
    // inside. This differs from a mask that is set but empty, which holds nothing.
    ZTVectorIntersect area;
    EXPECT_EQ(0, area.IsAreaSet());
    EXPECT_EQ(1, area.IsPointInside({-1000, 3}));
    for (int32_t all : {0, 1}) {
        EXPECT_EQ(1, area.IsSegmentInside(*s->GetFirstCurve(), all));
        EXPECT_EQ(1, area.IsObjectInside(*s, all));
    }
}

TEST(VectorEditTest, TheMaskDecidesInsideByItsTopBit) {
    // Mask pixels 10..30 hold 255, the pixel (5, 5) exactly 128 and (6, 5) 127; the mask lies at (100, 50).
    auto mask = Mask(64, 64, {{SRect{10, 10, 30, 30}, 255}, {SRect{5, 5, 6, 6}, 128}, {SRect{6, 5, 7, 6}, 127}});
    ZTVectorIntersect area;
    // The limit rectangle is in the mask's own coordinates and the offset is added afterwards: 0
    // to 64 becomes 100 to 164 across and 50 to 114 down. The area is not shrunk to the pixels
    // that hold data.
    area.SetMask(mask, 100, 50, SRect{0, 0, 64, 64});
    EXPECT_EQ(1, area.IsAreaSet());
    EXPECT_EQ((SRect{100, 50, 164, 114}), area.GetAreaRect());
    // The offset is taken off and the rest rounded down: 109.99 falls in mask column 9, outside,
    // and (105.2, 55.9) in pixel (5, 5), whose 128 is the lowest value that counts as inside. A
    // coordinate a hair below a whole number is taken as that number, so 129.999999999 falls in
    // column 30, just past the block.
    struct Case {
        SPointD p;
        int32_t inside;
    } cases[] = {{{115.5, 65.5}, 1}, {{110, 60}, 1}, {{109.99, 60}, 0}, {{129.999999999, 79.5}, 0},
                 {{105.2, 55.9}, 1}, {{106.2, 55.9}, 0}, {{15, 15}, 0},    {{99.9999999999, 60}, 0}};
    for (const Case& c : cases) EXPECT_EQ(c.inside, area.IsPointInside(c.p)) << c.p.x << "," << c.p.y;

    VectorFile file;
    auto m = file.Manager(kPlain);
    auto stroke = [&](std::vector<SPointD> points) {
        ZTVectorStroke* s = m->NewStroke(0);
        AddPoints(*s, points);
        SRect changed{0, 0, 0, 0};
        // Bounds are brought up to date after the points are added, so they match the points when
        // the object tests run.
        s->UpdateBounds(changed);
        return s;
    };
    // In mask coordinates the first stroke stays between 12 and 25, within the block from 10 to
    // 30. The second starts in column 5 and ends in column 25, so it is inside only when some part
    // is enough (second argument 0) and not when the whole must be (1).
    ZTVectorStroke* within = stroke({{112, 62}, {125, 75}, {112, 75}});
    ZTVectorStroke* crossing = stroke({{105, 70}, {125, 70}});
    ZTVectorStroke* outside = stroke({{140, 90}, {150, 100}});
    EXPECT_EQ(1, area.IsObjectInside(*within, 1));
    EXPECT_EQ(1, area.IsObjectInside(*within, 0));
    EXPECT_EQ(0, area.IsObjectInside(*crossing, 1));
    EXPECT_EQ(1, area.IsObjectInside(*crossing, 0));
    EXPECT_EQ(0, area.IsObjectInside(*outside, 0));
    EXPECT_EQ(1, area.IsObjectInside(*outside, 1) == 0 ? 1 : 0);
}

// A mask placed far out: its area ends at the 32-bit range's edge instead of wrapping to the far side, and the
// edge traced from a point across the range runs the way it does near the origin.
TEST(VectorEditTest, AMaskFarOutIsHeldAtTheRangesEdge) {
    constexpr int32_t kMax = INT32_MAX;
    auto mask = Mask(64, 64, {{SRect{10, 10, 30, 30}, 255}});
    ZTVectorIntersect area;
    // Unlimited, the right edge would be kMax + 44. Held at kMax, the area keeps 20 columns and 15
    // rows of the mask.
    area.SetMask(mask, kMax - 20, kMax - 15, SRect{0, 0, 64, 64});
    EXPECT_EQ((SRect{kMax - 20, kMax - 15, kMax, kMax}), area.GetAreaRect());
    struct Case {
        SPointD p;
        int32_t inside;
    } const cases[] = {{{kMax - 5.5, kMax - 2.5}, 1}, {{kMax - 10.5, kMax - 2.5}, 0}, {{kMax - 0.5, kMax - 3.5}, 1}};
    // The part that is left still maps to the right pixels: kMax - 5.5 is mask column 14, inside,
    // and kMax - 10.5 is column 9, outside.
    for (const Case& c : cases) EXPECT_EQ(c.inside, area.IsPointInside(c.p)) << c.p.x << "," << c.p.y;

    // The same trace near the origin and with the mask near the top of the range, the outside point far left.
    constexpr int32_t kFar = kMax - 100;
    ZTVectorIntersect near, far;
    near.SetMask(mask, 0, 0, SRect{0, 0, 64, 64});
    far.SetMask(mask, kFar, 0, SRect{0, 0, 64, 64});
    SPointD a, b, fa, fb;
    near.TraceMaskBoundary({10.5, 20.5}, {0.5, 20.5}, 10, a, b);
    // The two points are kMax + 911 apart, more than a 32-bit integer holds, so the trace has to
    // work out that distance in a wider type. The mask itself ends at kMax - 36 and is not cut
    // here.
    far.TraceMaskBoundary({kFar + 10.5, 20.5}, {-1000.5, 20.5}, 10, fa, fb);
    // Exact equality is fair, because a double holds whole and half numbers of this size without
    // rounding.
    EXPECT_EQ(fa.x - kFar, a.x);
    EXPECT_EQ(fa.y, a.y);
    EXPECT_EQ(fb.x - kFar, b.x);
    EXPECT_EQ(fb.y, b.y);
}

TEST(VectorEditTest, ShortSegmentsAreAnsweredByTheirEndsAlone) {
    // A one-pixel gap at x = 20 in an inside row.
    auto mask = Mask(64, 64, {{SRect{0, 0, 20, 64}, 255}, {SRect{21, 0, 64, 64}, 255}});
    ZTVectorIntersect area;
    area.SetMask(mask, 0, 0, SRect{0, 0, 64, 64});
    VectorFile file;
    auto m = file.Manager(kPlain);
    // The end points all lie on inside pixels, so only the number of samples decides. From 19.6 to
    // 21.05 is 1.45, which rounds to one; from 19.5 to 21.6 is 2.1, which rounds to two, and the
    // halfway point 20.55 hits the gap in column 20.
    struct Case {
        double from, to;
        int32_t all;
    } cases[] = {{19.6, 21.05, 1}, {19.8, 21.2, 1}, {19.5, 21.6, 0}, {18.5, 21.5, 0}, {18.2, 21.9, 0}};
    for (const Case& c : cases) {
        ZTVectorStroke* s = m->NewStroke(0);
        AddPoints(*s, {{c.from, 10.5}, {c.to, 10.5}});
        // Lengths below 1.5 round to one sample: the gap between the ends goes unseen.
        EXPECT_EQ(c.all, area.IsSegmentInside(*s->GetFirstCurve(), 1)) << c.from << "-" << c.to;
        // With 0 a single inside sample is enough, so the gap never matters.
        EXPECT_EQ(1, area.IsSegmentInside(*s->GetFirstCurve(), 0));
    }
}

TEST(VectorEditTest, AnEmptyMaskHasAnEmptyArea) {
    auto mask = Mask(64, 64, {});
    ZTVectorIntersect area;
    area.SetMask(mask, 0, 0, SRect{0, 0, 64, 64});
    EXPECT_EQ((SRect{0, 0, 0, 0}), area.GetAreaRect());
    VectorFile file;
    auto m = file.Manager(kPlain);
    ZTVectorStroke* s = m->NewStroke(0);
    AddPoints(*s, {{1, 1}, {50, 50}});
    SRect changed{0, 0, 0, 0};
    s->UpdateBounds(changed);
    // Nothing is inside an empty area, whichever way the question is put, so an edit limited to it
    // can reach no object.
    EXPECT_EQ(0, area.IsObjectInside(*s, 0));
    EXPECT_EQ(0, area.IsObjectInside(*s, 1));
    EXPECT_EQ(0, area.IsPointInside({1, 1}));
    // A limit that misses the data gives the empty rectangle too.
    auto full = Mask(64, 64, {{SRect{0, 0, 64, 64}, 255}});
    // The area is set again on the same object, so nothing of the earlier mask may remain.
    area.SetMask(full, 0, 0, SRect{300, 300, 400, 400});
    EXPECT_EQ((SRect{0, 0, 0, 0}), area.GetAreaRect());
    // The mask holds 255 at this pixel, so the 0 comes from the limit alone.
    EXPECT_EQ(0, area.IsPointInside({10, 10}));
}
