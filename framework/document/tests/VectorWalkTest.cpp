// Vector objects walked through a recording drawing target: dabs of a full and of a partial draw, a
// refresh that only measures, outlines fed to a fill sink, and the per-segment emitters.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "framework/document/brush/ZTVectorDraw.h"
#include "framework/document/tests/VectorTestKit.h"
#include "framework/document/vector/ZTCurveMath.h"

using namespace vectortest;

namespace {

// Records every dab; the brush style would leave the spacing, here a fixed 2 units.
struct RecordingDraw : ZTVectorDraw {
    struct Dab {
        double x, y;
        int32_t draw;
    };
    std::vector<Dab> dabs;
    int32_t flushes = 0, edges = 0;
    void DrawDab(const SStrokePoint& point, int32_t draw, int32_t, SBrushRandomState& state) override {
        dabs.push_back({point.x, point.y, draw});
        state.stepDistance = 2.0;
    }
    double AddEdgePoint(const SStrokePoint&, double, double, int32_t) override {
        ++edges;
        return 1.0;
    }
    void FlushPolygon() override { ++flushes; }
};

struct Polygon : ZTVectorPathSink {
    std::vector<SPointD> points;
    int32_t closed = 0;
    void AddPoint(double x, double y) override { points.push_back({x, y}); }
    void FlushPolygon() override { ++closed; }
};

struct Segments : ZTVectorSegmentSink {
    int32_t count = 0;
    void AddSegment(const SPointD&, const SPointD&) override { ++count; }
};

// A stroke of width 2 turning at (20, 0), its corner's handle of length 6 set when asked (else the point a
// corner when asked), bounds up to date.
ZTVectorStroke* CornerStroke(VectorFile& file, ZTVectorManager& m, bool handle, float dirX, float dirY,
                             bool cornerWithoutHandle) {
    ZTVectorStroke* stroke = m.NewStroke(0);
    stroke->SetBrushStyle(ZTBrushStyle::Create(file.file.owner));
    stroke->SetWidth(2.0);
    AddPoints(*stroke, {{0, 0}, {20, 0}, {20, 20}});
    ZTVectorCurve* corner = stroke->GetFirstCurve()->GetNextLink();
    if (handle) corner->SetDirectionHandle(6.0f, dirX, dirY);
    else if (cornerWithoutHandle) corner->SetFlags(corner->GetFlags() | ZTVectorCurve::kCorner);
    SRect changed{0, 0, 0, 0};
    stroke->UpdateBounds(changed);
    return stroke;
}

} // namespace

TEST(VectorWalkTest, APartialRedrawPlacesTheDabsOfTheFullDraw) {
    VectorFile file;
    auto m = file.Manager(kPlain);
    ZTVectorStroke* stroke = m->NewStroke(0);
    stroke->SetBrushStyle(ZTBrushStyle::Create(file.file.owner));
    stroke->SetWidth(2.0);
    AddPoints(*stroke, {{0, 0}, {9, 0}, {9, 9}, {40, 9}});
    SRect changed{0, 0, 0, 0};
    stroke->UpdateBounds(changed);
    RecordingDraw full;
    stroke->Draw(full, SRect{0, 0, 100, 100});
    EXPECT_EQ(stroke->GetRenderPending(), 0) << "a full walk clears the refresh word";
    ASSERT_GT(full.dabs.size(), 20u);
    EXPECT_EQ(full.dabs.front().x, 0.0);
    // The walk carries its spacing over the joints: one dab every 2 units of length.
    EXPECT_NEAR(full.dabs[5].x, 9.0, 1e-9);
    EXPECT_NEAR(full.dabs[5].y, 1.0, 1e-9);

    RecordingDraw part;
    stroke->Draw(part, SRect{20, 0, 30, 20});
    ASSERT_FALSE(part.dabs.empty());
    EXPECT_LT(part.dabs.size(), full.dabs.size()) << "only the segments in the region";
    for (const auto& d : part.dabs) {
        bool same = false;
        for (const auto& f : full.dabs) same |= std::abs(f.x - d.x) < 1e-9 && std::abs(f.y - d.y) < 1e-9;
        EXPECT_TRUE(same) << d.x << "," << d.y << " is not a dab of the full draw";
    }

    RecordingDraw measure;
    stroke->SetRenderPending(1);
    EXPECT_EQ(stroke->Render(measure), 1);
    EXPECT_EQ(measure.dabs.size(), full.dabs.size());
    for (const auto& d : measure.dabs) EXPECT_EQ(d.draw, 0) << "a refresh draws nothing";
    EXPECT_EQ(stroke->Render(measure), 1) << "nothing left to refresh";
    EXPECT_EQ(measure.dabs.size(), full.dabs.size());

    RecordingDraw outline;
    stroke->DrawInRect(outline, SRect{0, 0, 100, 100});
    // Per segment one figure, closed again where the next step turns by more than 60 degrees (at both
    // joints here) with a dot there; a dot at the line's start and the end cap: 4 + 3 + 1 + 1.
    EXPECT_EQ(outline.flushes, 9);
    EXPECT_GE(outline.edges, 6);
}

TEST(VectorWalkTest, OutlinesAndSegmentsFollowTheChain) {
    VectorFile file;
    auto m = file.Manager(kPlain);
    ZTVectorFill* fill = m->NewFill(0);
    AddPoints(*fill, {{0, 0}, {10, 0}, {10, 10}});
    fill->SetRenderPending(1);
    Polygon polygon;
    fill->AddToFillPath(polygon);
    EXPECT_EQ(polygon.points.size(), 4u) << "the three corners and the first again";
    EXPECT_EQ(polygon.points.back().x, 0.0);
    EXPECT_EQ(polygon.closed, 1);
    EXPECT_EQ(fill->GetRenderPending(), 0);

    ZTVectorFill* curved = m->NewFill(0x20);
    AddPoints(*curved, {{0, 0}, {40, 0}});
    curved->GetFirstCurve()->SetControlHandle({20, 30}, 0);
    curved->GetLastCurve()->SetControlHandle({20, -30}, 0);
    SRect changed{0, 0, 0, 0};
    curved->UpdateBounds(changed);
    Polygon samples;
    curved->AddToPath(samples);
    EXPECT_GT(samples.points.size(), 6u) << "curved segments add their inner samples";
    Segments segments;
    curved->GetFirstCurve()->EmitSegments(segments);
    EXPECT_GT(segments.count, 2);
    Polygon visited;
    curved->VisitPointsInRect(visited, SRect{-1000, -1000, -999, -999});
    EXPECT_TRUE(visited.points.empty()) << "no point there";
    curved->VisitPointsInRect(visited, SRect{0, 0, 40, 40});
    EXPECT_FALSE(visited.points.empty());
    SPointD ahead[kCurveSampleCapacity];
    EXPECT_EQ(curved->GetFirstCurve()->SubdivideAhead(1, ahead), curved->GetLastCurve()->SubdivideToNext(4.0, false, ahead));
}

TEST(VectorWalkTest, AStyleThatAsksForFullWalksIsNeverRedrawnInPart) {
    VectorFile file;
    auto m = file.Manager(kPlain);
    ZTVectorStroke* stroke = m->NewStroke(0);
    auto style = ZTBrushStyle::Create(file.file.owner);
    style->styleFlag |= 0x20;
    stroke->SetBrushStyle(style);
    AddPoints(*stroke, {{0, 0}, {20, 0}, {40, 0}});
    SRect changed{0, 0, 0, 0};
    stroke->UpdateBounds(changed);
    RecordingDraw first, region;
    stroke->Draw(first, SRect{0, 0, 100, 100});
    stroke->Draw(region, SRect{30, -5, 35, 5});
    EXPECT_EQ(region.dabs.size(), first.dabs.size()) << "walked completely though only a part is asked";
    RecordingDraw measure;
    EXPECT_EQ(stroke->Render(measure), 0) << "such a stroke cannot be refreshed by measuring";
    EXPECT_TRUE(measure.dabs.empty());
}

namespace {

// The outline calls in order: dots, edge points with their direction, vertices with their side, flushes.
struct OutlineLog : ZTVectorDraw {
    struct Call {
        char kind;  // 'd' dot, 'e' edge point, 'v' vertex, 'f' flush
        double x = 0, y = 0;
        int32_t side = 0;
    };
    std::vector<Call> calls;
    double AddEdgePoint(const SStrokePoint& p, double, double, int32_t) override {
        calls.push_back({'e', p.x, p.y});
        return 1.0;
    }
    void AddDot(const SStrokePoint& p) override { calls.push_back({'d', p.x, p.y}); }
    void AddVertex(double x, double y, int32_t returnSide) override { calls.push_back({'v', x, y, returnSide}); }
    void FlushPolygon() override { calls.push_back({'f'}); }
    // The calls after the given number of flushes.
    std::vector<Call> After(int32_t flushes) const {
        size_t i = 0;
        for (int32_t seen = 0; i < calls.size() && seen < flushes; ++i) seen += calls[i].kind == 'f';
        return std::vector<Call>(calls.begin() + std::ptrdiff_t(i), calls.end());
    }
};

} // namespace

// A corner with a direction handle joins the segment before through the handle's end, added on the outer
// side of the turn (the edge side for a turn with a positive cross product of the tangents, else the
// closing side); a corner without a handle starts with a dab.
TEST(VectorWalkTest, ACornerWithAHandleJoinsThroughTheHandlesEnd) {
    const double kHalf = std::sqrt(0.5);
    const struct {
        const char* name;
        std::vector<SPointD> points;
        bool handle;
        float dirX, dirY;
        int32_t side;
    } cases[] = {
        {"right then down", {{0, 0}, {20, 0}, {20, 20}}, true, float(kHalf), float(-kHalf), 0},
        {"right then up", {{0, 0}, {20, 0}, {20, -20}}, true, float(kHalf), float(kHalf), 1},
        {"down then left", {{0, 0}, {0, 20}, {-20, 20}}, true, float(kHalf), float(kHalf), 0},
        {"no handle", {{0, 0}, {20, 0}, {20, 20}}, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VectorFile file;
        auto m = file.Manager(kPlain);
        ZTVectorStroke* stroke = m->NewStroke(0);
        stroke->SetBrushStyle(ZTBrushStyle::Create(file.file.owner));
        stroke->SetWidth(2.0);
        AddPoints(*stroke, c.points);
        ZTVectorCurve* corner = stroke->GetFirstCurve()->GetNextLink();
        if (c.handle) corner->SetDirectionHandle(6.0f, c.dirX, c.dirY);
        else corner->SetFlags(corner->GetFlags() | ZTVectorCurve::kCorner);
        SRect changed{0, 0, 0, 0};
        stroke->UpdateBounds(changed);
        OutlineLog log;
        stroke->DrawInRect(log, SRect{-1000, -1000, 1000, 1000});
        // The first segment: the start's dab, then its outline; the second follows.
        const auto segment = log.After(2);
        ASSERT_GE(segment.size(), 2u);
        if (c.handle) {
            ASSERT_EQ(segment[0].kind, 'v') << "the join starts at the handle's end";
            EXPECT_NEAR(segment[0].x, c.points[1].x + 6.0 * double(c.dirX), 1e-9);
            EXPECT_NEAR(segment[0].y, c.points[1].y + 6.0 * double(c.dirY), 1e-9);
            EXPECT_EQ(segment[0].side, c.side);
            EXPECT_EQ(segment[1].kind, 'e') << "then the segment's edge, without a dab";
        } else {
            EXPECT_EQ(segment[0].kind, 'd');
            EXPECT_EQ(segment[0].x, c.points[1].x);
            EXPECT_EQ(segment[1].kind, 'f');
        }
    }
}

// A point with a direction handle draws the handle first: dabs from the point towards the handle's end,
// their width and flow factors running from the point's own to the brush's end factors; the rest of the
// walk is the walk without the handle.
TEST(VectorWalkTest, ACornersHandleIsDrawnDabByDabTowardsItsEnd) {
    struct Factors : RecordingDraw {
        std::vector<double> widths, flows;
        void PreparePointFactors(SStrokePoint& point) override {
            point.values[5] *= 0.5;
            point.values[6] *= 0.25;
        }
        void DrawDab(const SStrokePoint& point, int32_t draw, int32_t sample, SBrushRandomState& state) override {
            widths.push_back(point.values[5]);
            flows.push_back(point.values[6]);
            RecordingDraw::DrawDab(point, draw, sample, state);
        }
    };
    const auto walk = [](bool handle) {
        VectorFile file;
        auto m = file.Manager(kPlain);
        ZTVectorStroke* stroke = CornerStroke(file, *m, handle, 1.0f, 0.0f, false);
        Factors drawn;
        stroke->Draw(drawn, SRect{-100, -100, 100, 100});
        return drawn;
    };
    const Factors plain = walk(false), handled = walk(true);
    std::vector<double> towardsEnd, factors;
    for (size_t i = 0; i < handled.dabs.size(); ++i)
        if (handled.dabs[i].x > 20.0 + 1e-9) {
            towardsEnd.push_back(handled.dabs[i].x);
            factors.push_back(handled.widths[i]);
        }
    EXPECT_EQ(towardsEnd, (std::vector<double>{22.0, 24.0})) << "every 2 units from the corner, short of the end";
    EXPECT_EQ(handled.dabs.size(), plain.dabs.size() + 3) << "the corner's own dab and two more";
    ASSERT_EQ(factors.size(), 2u);
    EXPECT_GT(factors[0], factors[1]) << "the width runs down towards the handle's end";
    EXPECT_NEAR(factors[1], 1.0 - (1.0 - 0.5) * 4.0 / 6.0, 1e-9);
}

// A handle whose direction is no number (only a hand-made point can hold one: the stored reader and the
// plug-in entries refuse it) is no handle: the dabs, the outline and the bounds are those without it.
TEST(VectorWalkTest, AHandleWhoseDirectionIsNoNumberIsNoHandle) {
    struct Outline : RecordingDraw {
        std::vector<std::pair<double, double>> vertices;
        int32_t dots = 0;
        void AddVertex(double x, double y, int32_t) override { vertices.emplace_back(x, y); }
        void AddDot(const SStrokePoint&) override { ++dots; }
    };
    struct Walked {
        std::vector<std::pair<double, double>> dabs, vertices;
        int32_t dots;
        SRect bounds;
        bool operator==(const Walked&) const = default;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const auto walk = [](bool handle, float dirX, float dirY) {
        VectorFile file;
        auto m = file.Manager(kPlain);
        ZTVectorStroke* stroke = CornerStroke(file, *m, handle, dirX, dirY, true);
        RecordingDraw drawn;
        stroke->Draw(drawn, SRect{-100, -100, 100, 100});
        Outline outline;
        stroke->DrawInRect(outline, SRect{-100, -100, 100, 100});
        Walked w{{}, outline.vertices, outline.dots, stroke->GetBounds()};
        for (const auto& d : drawn.dabs) w.dabs.emplace_back(d.x, d.y);
        return w;
    };
    const Walked plain = walk(false, 0, 0);
    for (const auto& [x, y] : {std::pair{nan, 0.0f}, {1.0f, nan}, {inf, 0.0f}, {0.0f, -inf}}) {
        const Walked drawn = walk(true, x, y);
        EXPECT_EQ(drawn.dabs, plain.dabs) << x << " " << y;
        EXPECT_EQ(drawn.vertices, plain.vertices) << x << " " << y;
        EXPECT_EQ(drawn.dots, plain.dots) << x << " " << y;
        EXPECT_EQ(drawn.bounds, plain.bounds) << x << " " << y;
    }
}

// A stored carry the walk never leaves (below 0, far below, huge) on every point kind: a region redraw
// takes no more dabs than the full draw, and never walks without end.
TEST(VectorWalkTest, AStoredCarryOutsideOneStepNeverMakesARedrawWalkOn) {
    struct Budget {};
    struct CountingDraw : RecordingDraw {
        void DrawDab(const SStrokePoint& point, int32_t draw, int32_t sample, SBrushRandomState& state) override {
            if (dabs.size() > 100000) throw Budget{};
            RecordingDraw::DrawDab(point, draw, sample, state);
        }
    };
    const float kCarries[] = {-1e30f, -1e6f, -3.0f, -1e-3f, 1e30f, std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    VectorFile file;
    auto m = file.Manager(kPlain);
    for (uint32_t kind : {0u, 0x20u, 0x40u, 0x80u}) {
        ZTVectorStroke* stroke = m->NewStroke(kind);
        stroke->SetBrushStyle(ZTBrushStyle::Create(file.file.owner));
        stroke->SetWidth(2.0);
        AddPoints(*stroke, {{0, 0}, {10, 0}, {10, 10}, {60, 10}});
        int32_t i = 0;
        for (ZTVectorCurve* p = stroke->GetFirstCurve(); p; p = p->GetNextLink()) p->attributes[5] = 0.5f + 0.25f * float(i++);
        SRect changed{0, 0, 0, 0};
        stroke->UpdateBounds(changed);
        CountingDraw full;
        stroke->Draw(full, SRect{0, 0, 100, 100});
        ASSERT_GT(full.dabs.size(), 20u) << kind;
        for (float carry : kCarries) {
            for (ZTVectorCurve* p = stroke->GetFirstCurve(); p; p = p->GetNextLink()) p->carryDistance = carry;
            CountingDraw part;
            try {
                stroke->Draw(part, SRect{20, 0, 30, 20});
            } catch (const Budget&) {
                ADD_FAILURE() << "kind " << kind << " carry " << carry << ": more than 100000 dabs";
                continue;
            }
            EXPECT_LE(part.dabs.size(), full.dabs.size() + 1) << "kind " << kind << " carry " << carry;
        }
    }
}
