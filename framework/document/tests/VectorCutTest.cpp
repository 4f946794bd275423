// The vector cut: strokes divided where they cross a mask's edge (against shapely's intersection), ends
// trimmed flush for continuous brushes, closed strokes opened, erasing between crossings with other
// strokes, and pieces that keep their curve kind.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "framework/document/tests/VectorTestKit.h"
#include "framework/document/vector/ZTVectorCut.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "testkit/PythonOracle.h"
#include "testkit/TempPrefix.h"

using namespace vectortest;

namespace {

std::shared_ptr<ZTVOffscreen> RectMask(int32_t w, int32_t h, const std::vector<SRect>& rects) {
    auto mask = ZTVOffscreen::Create();
    mask->InitKind(w, h, 1, 1);
    ZTVOffscreenAccessor a(mask.get());
    EXPECT_EQ(1, a.Lock(1, SRect{0, 0, w, h}));
    for (const SRect& r : rects)
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x)
                if (a.PixelAddress(x, y)) a.SetAlpha(255);
    a.Unlock();
    return mask;
}

ZTVectorStroke* Stroke(ZTVectorManager& m, uint32_t flags, const std::vector<SPointD>& points,
                       std::shared_ptr<ZTBrushStyle> style = nullptr) {
    ZTVectorStroke* s = m.NewStroke(flags);
    if (style) {
        s->SetBrushStyle(style);
        s->SetWidth(5.0);
    }
    AddPoints(*s, points);
    for (ZTVectorCurve* p = s->GetFirstCurve(); p; p = p->GetNextLink()) p->SmoothControlHandleToNext();
    SRect changed{0, 0, 0, 0};
    s->UpdateBounds(changed);
    return s;
}

std::vector<ZTVectorObject*> Strokes(const ZTVectorManager& m) {
    std::vector<ZTVectorObject*> out;
    for (ZTVectorObject* o = m.FirstStroke(); o; o = o->GetNextLink()) out.push_back(o);
    return out;
}

// Points evenly along the line, so that the cut meets inner segments.
std::vector<SPointD> Along(SPointD a, SPointD b, int32_t n) {
    std::vector<SPointD> out;
    for (int32_t i = 0; i <= n; ++i) out.push_back({a.x + (b.x - a.x) * i / n, a.y + (b.y - a.y) * i / n});
    return out;
}

const char* const kShapelyCut = R"(import sys
from shapely.geometry import LineString, box
for line in sys.stdin:
    x0, y0, x1, y1, l, t, r, b = (float(v) for v in line.split())
    part = LineString([(x0, y0), (x1, y1)]).intersection(box(l, t, r, b))
    (ax, ay), (bx, by) = part.coords[0], part.coords[-1]
    print("%.12f %.12f %.12f %.12f" % (ax, ay, bx, by))
)";

struct CutSetup {
    VectorFile file;
    std::shared_ptr<ZTVectorManager> m = file.Manager(kPlain);
    ZTVectorCut cut;
    void Area(const std::vector<SRect>& rects) {
        cut.GetIntersect()->SetMask(RectMask(128, 128, rects), 0, 0, SRect{0, 0, 128, 128});
    }
};

} // namespace

TEST(VectorCutTest, KeepInsideLeavesThePieceShapelyFindsInsideTheMask) {
    testkit::TempPrefix prefix;
    const SRect box{40, 20, 80, 60};
    const std::vector<std::pair<SPointD, SPointD>> lines = {
        {{10, 35}, {110, 45}}, {{60, 2}, {63, 90}}, {{20, 10}, {100, 70}}, {{95, 58.3}, {15, 21.7}}, {{45, 0}, {75, 120}}};
    std::vector<std::string> queries;
    std::vector<std::vector<SPointD>> found;
    for (const auto& [a, b] : lines) {
        CutSetup s;
        s.Area({box});
        Stroke(*s.m, 0, Along(a, b, 7));
        auto objects = Strokes(*s.m);
        s.cut.CutByArea(objects, 1);
        ASSERT_EQ(1u, objects.size());
        ASSERT_EQ(1, s.m->StrokeCount());
        const ZTVectorObject& piece = *objects[0];
        found.push_back({piece.GetFirstCurve()->GetPoint(), piece.GetLastCurve()->GetPoint()});
        std::ostringstream q;
        q.precision(17);
        q << a.x << " " << a.y << " " << b.x << " " << b.y << " " << box.left << " " << box.top << " " << box.right
          << " " << box.bottom;
        queries.push_back(q.str());
    }
    const auto answers = testkit::RunPython(kShapelyCut, queries);
    ASSERT_EQ(queries.size(), answers.size());
    for (size_t i = 0; i < answers.size(); ++i) {
        std::istringstream in(answers[i]);
        SPointD a, b;
        in >> a.x >> a.y >> b.x >> b.y;
        // The cut lands on the first sample past the edge; samples lie half a unit apart.
        EXPECT_LE(SPointD::Distance(a, found[i][0]), 0.5 + 1e-6) << i;
        EXPECT_LE(SPointD::Distance(b, found[i][1]), 0.5 + 1e-6) << i;
    }
}

TEST(VectorCutTest, PiecesAreKeptOrDroppedByTheirSide) {
    struct Case {
        std::vector<SPointD> points;
        int32_t keepInside;
        size_t remaining;
    } cases[] = {
        {{{10, 40}, {110, 40}}, 1, 1}, {{{10, 40}, {110, 40}}, 0, 2},  // through: in/out pieces
        {{{50, 30}, {70, 50}}, 1, 1},  {{{50, 30}, {70, 50}}, 0, 0},   // wholly inside
        {{{0, 100}, {120, 100}}, 1, 0}, {{{0, 100}, {120, 100}}, 0, 1}, // wholly outside
    };
    for (const Case& c : cases) {
        CutSetup s;
        s.Area({SRect{40, 20, 80, 60}});
        ZTVectorStroke* stroke = Stroke(*s.m, 0, c.points);
        auto objects = Strokes(*s.m);
        s.cut.CutByArea(objects, c.keepInside);
        EXPECT_EQ(c.remaining, objects.size()) << c.points[0].y << " " << c.keepInside;
        EXPECT_EQ(int32_t(c.remaining), s.m->StrokeCount());
        // An object the cut passes over stays as it was.
        if (c.remaining == 1 && objects[0] == stroke) {
            EXPECT_EQ(2, stroke->GetCurveCount());
        }
    }
    // Without an area nothing happens.
    CutSetup s;
    Stroke(*s.m, 0, {{10, 40}, {110, 40}});
    auto objects = Strokes(*s.m);
    s.cut.CutByArea(objects, 1);
    EXPECT_EQ(1u, objects.size());
    EXPECT_EQ(2, objects[0]->GetCurveCount());
}

TEST(VectorCutTest, AnEmptyMaskRemovesEveryObjectOfAKeepInsideCut) {
    CutSetup s;
    s.Area({});
    Stroke(*s.m, 0, {{10, 40}, {110, 40}});
    Stroke(*s.m, 0, {{50, 30}, {70, 50}});
    auto objects = Strokes(*s.m);
    s.cut.CutByArea(objects, 1);
    EXPECT_TRUE(objects.empty());
    EXPECT_EQ(0, s.m->StrokeCount());
}

TEST(VectorCutTest, ContinuousBrushesEndFlushWithTheMaskEdge) {
    struct Case {
        double degrees;
        bool corner;
    } cases[] = {{90, false}, {20, true}, {160, true}};
    for (const Case& c : cases) {
        CutSetup s;
        s.Area({SRect{40, 0, 128, 128}});
        const double r = c.degrees * M_PI / 180.0;
        // Entering the mask through its left edge x = 40 at the given angle to the edge.
        const SPointD mid{40.3, 64.2}, d{std::sin(r), -std::cos(r)};
        Stroke(*s.m, 0, Along({mid.x - 30 * d.x, mid.y - 30 * d.y}, {mid.x + 30 * d.x, mid.y + 30 * d.y}, 7),
               ZTBrushStyle::Create(s.file.file.owner));
        auto objects = Strokes(*s.m);
        s.cut.CutByArea(objects, 1);
        ASSERT_EQ(1u, objects.size()) << c.degrees;
        const ZTVectorObject& piece = *objects[0];
        const ZTVectorCurve* outer = piece.GetFirstCurve();
        const ZTVectorCurve* end = outer->GetNextLink();
        EXPECT_EQ(ZTVectorCurve::kStartFromBrush, outer->GetFlags() & 0x30u) << c.degrees;
        EXPECT_EQ(0u, piece.GetLastCurve()->GetFlags() & 0x30u);
        if (!c.corner) {
            // Both edge corners of the new end lie on the edge, within the sampling step.
            ASSERT_EQ(0x43u, end->GetFlags() & 0x43u);
            EXPECT_NEAR(40.25, outer->GetX(), 0.25);
            EXPECT_NEAR(outer->GetX(), end->GetX() + end->handleDirX * end->handleLength, 1e-4);
            EXPECT_NEAR(5.0, std::fabs(outer->GetY() - mid.y), 0.6);
        } else {
            // A line within 30 degrees of the stroke is turned; the end becomes a corner.
            EXPECT_EQ(ZTVectorCurve::kCorner, end->GetFlags() & 0x41u) << c.degrees;
        }
    }
}

TEST(VectorCutTest, SprayAndSparseBrushesAreNotTrimmed) {
    for (int32_t variant = 0; variant < 3; ++variant) {
        CutSetup s;
        s.Area({SRect{40, 0, 128, 128}});
        auto style = ZTBrushStyle::Create(s.file.file.owner);
        if (variant == 0) style->sprayFlag = 1;
        if (variant == 1) style->intervalBase = 0.3, style->autoIntervalType = 0;
        if (variant == 2) style->styleFlag |= 0x10;
        Stroke(*s.m, 0, {{10, 64}, {30, 64}, {50, 64}, {70, 64}}, style);
        EXPECT_FALSE(ZTVectorCut::DrawsContinuously(*s.m->FirstStroke()));
        auto objects = Strokes(*s.m);
        s.cut.CutByArea(objects, 1);
        ASSERT_EQ(1u, objects.size());
        const ZTVectorObject& piece = *objects[0];
        EXPECT_EQ(0u, piece.GetFirstCurve()->GetFlags() & 0x30u);
        EXPECT_NEAR(40.0, piece.GetFirstCurve()->GetX(), 0.5);
        EXPECT_EQ(3, piece.GetCurveCount());
    }
    // An interval of 0.25 or less counts as continuous.
    VectorFile file;
    auto m = file.Manager(kPlain);
    auto style = ZTBrushStyle::Create(file.file.owner);
    style->intervalBase = 0.25, style->autoIntervalType = 0;
    EXPECT_TRUE(ZTVectorCut::DrawsContinuously(*Stroke(*m, 0, {{0, 0}, {1, 1}}, style)));
}

TEST(VectorCutTest, AClosedStrokeCutOnceOrTwiceBecomesOpenPieces) {
    // Cut once: one open piece starting and ending at the cut.
    {
        VectorFile file;
        auto m = file.Manager(kPlain);
        ZTVectorStroke* square = Stroke(*m, ZTVectorObject::kClosed, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
        SCutPoint cut;
        cut.side = 1;
        cut.segment = square->GetFirstCurve()->GetNextLink();
        cut.t = 0.5;
        cut.point = {10, 5};
        ZTVectorCut tool;
        std::vector<ZTVectorObject*> pieces;
        std::vector<int32_t> flags;
        tool.SplitAtCuts(square, {cut}, 1, pieces, flags);
        ASSERT_EQ(1u, pieces.size());
        EXPECT_EQ(square, pieces[0]);
        EXPECT_FALSE(square->IsClosed());
        EXPECT_EQ((SPointD{10, 5}), square->GetFirstCurve()->GetPoint());
        EXPECT_EQ((SPointD{10, 5}), square->GetLastCurve()->GetPoint());
        EXPECT_EQ(6, square->GetCurveCount());
        EXPECT_EQ(std::vector<int32_t>{1}, flags);
    }
    // Cut twice through the mask: the first piece runs from the second cut past the former start.
    CutSetup s;
    s.Area({SRect{0, 0, 20, 128}});
    ZTVectorStroke* square = Stroke(*s.m, ZTVectorObject::kClosed, {{10, 40}, {50, 40}, {50, 80}, {10, 80}});
    auto objects = Strokes(*s.m);
    s.cut.CutByArea(objects, 1);
    ASSERT_EQ(1u, objects.size());
    EXPECT_EQ(1, s.m->StrokeCount());
    const ZTVectorObject& inside = *objects[0];
    EXPECT_FALSE(inside.IsClosed());
    EXPECT_NEAR(20.0, inside.GetFirstCurve()->GetX(), 0.5);
    EXPECT_NEAR(80.0, inside.GetFirstCurve()->GetY(), 1e-9);
    EXPECT_NEAR(20.0, inside.GetLastCurve()->GetX(), 0.5);
    EXPECT_NEAR(40.0, inside.GetLastCurve()->GetY(), 1e-9);
    // It passes the former start (10, 40) on the way.
    bool passed = false;
    for (const ZTVectorCurve* p = inside.GetFirstCurve(); p; p = p->GetNextLink())
        passed = passed || p->GetPoint() == SPointD{10, 40};
    EXPECT_TRUE(passed);
    EXPECT_NE(square, &inside);
}

TEST(VectorCutTest, EveryPieceKeepsItsCurveKind) {
    for (uint32_t kind : {0x20u, 0x40u, 0x80u}) {
        CutSetup s;
        s.Area({SRect{40, 20, 80, 60}});
        ZTVectorStroke* source = Stroke(*s.m, kind, {{10, 30}, {35, 50}, {60, 35}, {85, 48}, {110, 40}});
        const auto pool = source->GetCurvePool();
        auto objects = Strokes(*s.m);
        s.cut.Cut(objects, ZTVectorCut::kAreaMode, 0, 1, nullptr, {}, {});
        // keepOrDrop 0: the inside pieces are listed, the others stay in the layer unlisted.
        ASSERT_EQ(1u, objects.size()) << kind;
        EXPECT_EQ(3, s.m->StrokeCount()) << kind;
        for (ZTVectorObject* o = s.m->FirstStroke(); o; o = o->GetNextLink()) {
            EXPECT_EQ(kind, o->GetFlags() & 0xF0u);
            EXPECT_EQ(pool, o->GetCurvePool());
            EXPECT_GE(o->GetCurveCount(), 2);
        }
        const ZTVectorObject& inside = *objects[0];
        EXPECT_NEAR(40.0, inside.GetFirstCurve()->GetX(), 0.75) << kind;
        EXPECT_NEAR(80.0, inside.GetLastCurve()->GetX(), 0.75) << kind;
        if (kind == 0x80u) {
            // Spline cuts are control points marked as corners.
            EXPECT_NE(0u, inside.GetFirstCurve()->GetFlags() & ZTVectorCurve::kCorner);
            EXPECT_NE(0u, inside.GetLastCurve()->GetFlags() & ZTVectorCurve::kCorner);
        }
    }
}

TEST(VectorCutTest, PiecesMoveIntoATargetManager) {
    CutSetup s;
    s.Area({SRect{40, 20, 80, 60}});
    Stroke(*s.m, 0x40, {{10, 40}, {60, 45}, {110, 40}});
    VectorFile other;
    auto target = other.Manager(kPlain);
    auto objects = Strokes(*s.m);
    s.cut.Cut(objects, ZTVectorCut::kAreaMode, 1, 1, target, {}, {});
    EXPECT_EQ(2u, objects.size());
    EXPECT_EQ(2, s.m->StrokeCount());
    ASSERT_EQ(1, target->StrokeCount());
    EXPECT_EQ(0x40u, target->FirstStroke()->GetFlags() & 0xF0u);
    EXPECT_NEAR(40.0, target->FirstStroke()->GetFirstCurve()->GetX(), 0.5);
}

TEST(VectorCutTest, ErasingToIntersectionsRemovesTheStretchBetweenCrossings) {
    struct Case {
        std::vector<SRect> area;
        std::vector<double> kept;
    } cases[] = {
        // Touched between the crossings at 30 and 70 only.
        {{SRect{45, 0, 55, 128}}, {0, 30, 70, 100}},
        // Touched beyond 70 too: the stretch reaches the next crossing, at 90.
        {{SRect{45, 0, 55, 128}, SRect{75, 0, 80, 128}}, {0, 30, 90, 100}},
    };
    for (const Case& c : cases) {
        CutSetup s;
        s.Area(c.area);
        ZTVectorStroke* line = Stroke(*s.m, 0, {{0, 50}, {100, 50}});
        VectorFile others;
        auto layer = others.Manager(kPlain);
        for (double x : {30.0, 70.0, 90.0}) Stroke(*layer, 0, {{x, 0}, {x, 100}});
        std::vector<ZTVectorObject*> objects{line};
        s.cut.Cut(objects, ZTVectorCut::kEraseToIntersectionMode, 1, 0, nullptr, {layer}, {{0, 0}});
        ASSERT_EQ(2u, objects.size());
        ASSERT_EQ(2, s.m->StrokeCount());
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_NEAR(c.kept[2 * i], objects[i]->GetFirstCurve()->GetX(), 1e-6);
            EXPECT_NEAR(c.kept[2 * i + 1], objects[i]->GetLastCurve()->GetX(), 1e-6);
        }
    }
}

// Sample counts grow with length; a huge segment would otherwise overflow the count.
TEST(VectorCutTest, SampleCountsSaturateAtTheirCap) {
    const struct {
        double samples;
        int32_t count;
    } cases[] = {{0.0, 0},       {0.5, 0},         {2.999999995, 3},      {7.9, 7},
                 {-4.0, 0},      {1048577.5, 1 << 20}, {3e9, 1 << 20}, {1e300, 1 << 20},
                 {std::numeric_limits<double>::infinity(), 1 << 20}, {std::nan(""), 0}};
    for (const auto& c : cases) EXPECT_EQ(c.count, CappedSampleCount(c.samples)) << c.samples;
    // A stroke across a long stretch of mask is still cut, with at most the cap of samples per segment.
    CutSetup s;
    s.Area({SRect{40, 0, 128, 128}});
    Stroke(*s.m, 0, {{-4e6, 64}, {60, 64}, {4e6, 64}});
    auto objects = Strokes(*s.m);
    s.cut.CutByArea(objects, 1);
    ASSERT_EQ(1u, objects.size());
    EXPECT_GE(objects[0]->GetFirstCurve()->GetX(), 40.0);
    EXPECT_LE(objects[0]->GetLastCurve()->GetX(), 128.0 + 4e6 / (1 << 19));
}

// After a crossing the next three samples (half a unit apart here) are skipped.
TEST(VectorCutTest, TheThreeSamplesAfterACrossingAreSkipped) {
    struct Case {
        std::vector<SRect> area;
        std::vector<std::pair<int32_t, double>> cuts;
    } cases[] = {
        // Out again within the skipped samples: recorded at the fourth.
        {{SRect{40, 0, 41, 128}}, {{0, 40.25}, {1, 42.25}}},
        // Out and in again within them: not seen at all.
        {{SRect{40, 0, 41, 128}, SRect{42, 0, 45, 128}}, {{0, 40.25}, {1, 45.25}}},
        // Far apart: both crossings where they are.
        {{SRect{40, 0, 50, 128}}, {{0, 40.25}, {1, 50.25}}},
    };
    for (const Case& c : cases) {
        CutSetup s;
        s.Area(c.area);
        ZTVectorStroke* stroke = Stroke(*s.m, 0, {{30.25, 64}, {60.25, 64}});
        std::vector<SCutPoint> cuts;
        int32_t state = 0;
        EXPECT_TRUE(s.cut.GetIntersect()->FindAreaCrossings(*stroke, 0, state, cuts));
        ASSERT_EQ(c.cuts.size(), cuts.size());
        for (size_t i = 0; i < cuts.size(); ++i) {
            EXPECT_EQ(c.cuts[i].first, cuts[i].side);
            EXPECT_NEAR(c.cuts[i].second, cuts[i].point.x, 1e-9);
            EXPECT_EQ(stroke->GetFirstCurve(), cuts[i].segment);
            EXPECT_EQ((SPointD{0, 0}), cuts[i].lineA) << "no line was asked for";
        }
        EXPECT_EQ(0, state);
    }
}

// A stroke's end ray meets the stroke's own first segment; near its own end the crossing does not count.
TEST(VectorCutTest, AStrokeDoesNotCutItselfNearItsOwnEnd) {
    struct Case {
        std::vector<SPointD> points;
        size_t crossings;
    } cases[] = {
        // A small curl: less than 6 units of stroke from the crossing to the end.
        {{{0, 0}, {12, 0}, {12.5, 0.3}, {12.5, 1}, {11.8, 1.2}, {11.6, 0.4}}, 0},
        // A wide loop: the same end, far along the stroke. Without a brush both edge rays lie on the centre.
        {{{0, 0}, {12, 0}, {14, 3}, {14, 6}, {11.7, 6}, {11.6, 0.4}}, 3},
    };
    for (const Case& c : cases) {
        CutSetup s;
        ZTVectorStroke* stroke = Stroke(*s.m, 0, c.points);
        std::vector<SCutPoint> cuts;
        s.cut.GetIntersect()->FindObjectIntersections(*stroke, *stroke, 0, 0, 1, cuts);
        ASSERT_EQ(c.crossings, cuts.size()) << c.points[2].x;
        for (const SCutPoint& cut : cuts) {
            EXPECT_EQ(2, cut.side);
            EXPECT_EQ(stroke->GetFirstCurve(), cut.segment);
            EXPECT_NEAR(0.0, cut.point.y, 1e-9);
            EXPECT_NEAR(11.59, cut.point.x, 0.02);
        }
    }
}
