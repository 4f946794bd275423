// Vector objects walked through a recording drawing target: dabs of a full and of a partial draw, a
// refresh that only measures, outlines fed to a fill sink, and the per-segment emitters.
#include <gtest/gtest.h>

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
