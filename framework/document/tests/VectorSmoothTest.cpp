// Smoothing vector objects into splines and inserting spline points: the smoothed spline stays within
// the tolerance of every source point (numpy distances to dense samples), the inserted points keep the
// shape within their tolerance, and the Part's small cases.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "framework/document/tests/VectorTestKit.h"
#include "framework/document/vector/ZTVectorSmooth.h"
#include "testkit/PythonOracle.h"
#include "testkit/TempPrefix.h"

using namespace vectortest;

namespace {

std::string Polyline(const std::vector<SPointD>& points) {
    std::ostringstream s;
    s.precision(17);
    for (const SPointD& p : points) s << p.x << "," << p.y << ";";
    return s.str();
}

// The object's line sampled finely.
std::vector<SPointD> Dense(const ZTVectorObject& o) {
    std::vector<SPointD> out;
    for (const ZTVectorCurve* p = o.GetFirstCurve(); p; p = p->GetNextLink()) {
        if (!p->GetNext()) {
            out.push_back(p->GetPoint());
            break;
        }
        for (int32_t k = 0; k < 64; ++k) out.push_back(p->PointTowardsNext(k / 64.0));
        if (!p->GetNextLink()) out.push_back(p->PointTowardsNext(1.0));
    }
    return out;
}

std::vector<SPointD> PointsOf(const ZTVectorObject& o) {
    std::vector<SPointD> out;
    for (const ZTVectorCurve* p = o.GetFirstCurve(); p; p = p->GetNextLink()) out.push_back(p->GetPoint());
    return out;
}

// The largest distance from the first list's points to the second polyline.
const char* const kDistanceScript = R"(import sys
import numpy as np
def parse(t):
    return np.array([[float(v) for v in c.split(",")] for c in t.split(";") if c])
for line in sys.stdin:
    points, path = (parse(t) for t in line.split())
    a, b = path[:-1], path[1:]
    d = b - a
    worst = 0.0
    for p in points:
        u = np.clip(np.einsum("ij,ij->i", p - a, d) / np.maximum(np.einsum("ij,ij->i", d, d), 1e-300), 0, 1)
        nearest = a + u[:, None] * d
        worst = max(worst, float(np.min(np.linalg.norm(nearest - p, axis=1))))
    print("%.9f" % worst)
)";

double WorstDistance(const std::vector<SPointD>& points, const std::vector<SPointD>& path) {
    const auto answers = testkit::RunPython(kDistanceScript, {Polyline(points) + " " + Polyline(path)});
    return answers.size() == 1 ? std::stod(answers[0]) : 1e9;
}

std::vector<SPointD> Wave(int32_t n, double step, double amplitude) {
    std::vector<SPointD> out;
    for (int32_t i = 0; i < n; ++i) out.push_back({10 + i * step, 50 + amplitude * std::sin(i * step / 15.0)});
    return out;
}

} // namespace

TEST(VectorSmoothTest, TheSplineStaysWithinTheToleranceOfEverySourcePoint) {
    testkit::TempPrefix prefix;
    struct Case {
        uint32_t flags;
        int32_t strength;
        double tolerance;
    } cases[] = {{0, 3, 0.9}, {0, 1, 0.2}, {ZTVectorObject::kKeepJoins, 5, 2.5}, {0x40, 3, 0.9}, {0x80, 2, 0.4}};
    for (const Case& c : cases) {
        VectorFile file;
        auto m = file.Manager(kPlain);
        ZTVectorStroke* s = m->NewStroke(c.flags);
        AddPoints(*s, Wave(60, 2.0, 12.0));
        for (ZTVectorCurve* p = s->GetFirstCurve(); p; p = p->GetNextLink()) p->SmoothControlHandleToNext();
        const std::vector<SPointD> source = PointsOf(*s);
        ZTVectorSmooth smooth;
        SRect changed{0, 0, 0, 0};
        smooth.Smooth(*m, c.strength, c.tolerance, 1, 0, changed);
        ASSERT_EQ(1, m->StrokeCount());
        const ZTVectorObject& result = *m->FirstStroke();
        EXPECT_NE(static_cast<const ZTVectorObject*>(s), &result);
        EXPECT_EQ(ZTVectorObject::kSpline, result.GetFlags() & 0xF0u);
        EXPECT_EQ(c.flags & ZTVectorObject::kKeepJoins, result.GetFlags() & ZTVectorObject::kKeepJoins);
        EXPECT_LT(result.GetCurveCount(), int32_t(source.size()) / 3) << c.tolerance;
        EXPECT_EQ(source.front(), result.GetFirstCurve()->GetPoint());
        EXPECT_LE(WorstDistance(source, Dense(result)), c.tolerance + 0.05) << c.tolerance;
        EXPECT_LE(changed.left, 10);
        EXPECT_GE(changed.right, 128);
    }
}

TEST(VectorSmoothTest, SmallObjectsAndCorners) {
    VectorFile file;
    auto m = file.Manager(kPlain);
    // Two points stay, now as a spline.
    ZTVectorStroke* two = m->NewStroke(0);
    AddPoints(*two, {{0, 0}, {5, 5}});
    // Two corners closer than 1 with equal widths collapse into one.
    ZTVectorStroke* corners = m->NewStroke(0);
    AddPoints(*corners, {{0, 20}, {10, 20}, {10.5, 20.5}, {11, 20.6}, {20, 30}});
    corners->GetFirstCurve()->GetNextLink()->GetNextLink()->SetFlags(ZTVectorCurve::kCorner);
    corners->GetFirstCurve()->GetNextLink()->GetNextLink()->GetNextLink()->SetFlags(ZTVectorCurve::kCorner);
    ZTVectorSmooth smooth;
    SRect changed{0, 0, 0, 0};
    smooth.Smooth(*m, 0, 0.2, 1, 0, changed);
    ASSERT_EQ(2, m->StrokeCount());
    const ZTVectorObject* first = m->FirstStroke();
    EXPECT_EQ(2, first->GetCurveCount());
    EXPECT_EQ(ZTVectorObject::kSpline, first->GetFlags() & 0xF0u);
    int32_t cornerCount = 0;
    for (const ZTVectorCurve* p = first->GetNextLink()->GetFirstCurve(); p; p = p->GetNextLink())
        cornerCount += (p->GetFlags() & ZTVectorCurve::kCorner) ? 1 : 0;
    EXPECT_EQ(1, cornerCount);
    // With smooth corners the corner flags go first.
    ZTVectorStroke* bent = m->NewStroke(0);
    AddPoints(*bent, {{0, 40}, {3, 40}, {6, 40.1}, {9, 40}});
    bent->GetFirstCurve()->GetNextLink()->SetFlags(ZTVectorCurve::kCorner | ZTVectorCurve::kHasHandle);
    ZTVectorSmooth again;
    smooth.Smooth(*m, 0, 0.5, 1, 1, changed);
    for (const ZTVectorObject* o = m->FirstStroke(); o; o = o->GetNextLink())
        if (o->GetFirstCurve()->GetY() == 40) {
            for (const ZTVectorCurve* p = o->GetFirstCurve(); p; p = p->GetNextLink())
                EXPECT_EQ(0u, p->GetFlags() & (ZTVectorCurve::kCorner | ZTVectorCurve::kHasHandle));
        }
}

TEST(VectorSmoothTest, LongStraightSegmentsAreHalvedBeforeCopying) {
    VectorFile file;
    auto m = file.Manager(kPlain);
    struct Case {
        uint32_t flags;
        int32_t count;
    } cases[] = {{0, 5}, {0x40, 5}, {ZTVectorObject::kInsertCorners, 2}, {0x80, 2}};
    // The halves of a straight segment are even; a cubic one's depend on its controls.
    for (const Case& c : cases) {
        ZTVectorStroke* s = m->NewStroke(c.flags);
        AddPoints(*s, {{0, 0}, {25, 0}});
        ZTVectorSmooth smooth;
        smooth.SetSource(s);
        ASSERT_TRUE(smooth.Prepare(*m, 0));
        ASSERT_EQ(c.count, smooth.GetNewObject()->GetCurveCount()) << c.flags;
        int32_t i = 0;
        for (const ZTVectorCurve* p = smooth.GetNewObject()->GetFirstCurve(); p; p = p->GetNextLink(), ++i)
            if (c.flags != 0x40) {
                EXPECT_NEAR(25.0 * i / (c.count - 1), p->GetX(), 1e-6);
            }
        EXPECT_EQ(smooth.GetNewObject(), s->GetNextLink());
    }
}

// A point far from its neighbour: the segment is halved into a bounded number of pieces, in the copy the
// smoothing compares with, never in the user's object.
TEST(VectorSmoothTest, AFarPointSplitsItsSegmentBoundedlyAndOnlyInTheCopy) {
    VectorFile file;
    auto m = file.Manager(kPlain);
    for (const double far : {1e3, 1e5}) {
        SCOPED_TRACE(far);
        ZTVectorStroke* s = m->NewStroke(0);
        AddPoints(*s, {{0, 0}, {far, 0}, {far, 5}});
        ZTVectorSmooth smooth;
        smooth.SetSource(s);
        ASSERT_TRUE(smooth.Prepare(*m, 0));
        EXPECT_EQ(s->GetCurveCount(), 3) << "the source keeps its points";
        EXPECT_LE(smooth.GetNewObject()->GetCurveCount(), 64 + 2);
        EXPECT_GT(smooth.GetNewObject()->GetCurveCount(), 3);
    }
}

TEST(VectorSmoothTest, TheCornerTest) {
    struct Case {
        SPointD a, b, c;
        bool corner;
    } cases[] = {
        {{0, 0}, {0, 0}, {5, 0}, true},      // a coincident leg
        {{0, 0}, {10, 0}, {20, 1}, false},   // nearly straight
        {{0, 0}, {10, 0}, {0, 1}, true},     // turning back
        {{0, 0}, {10, 0}, {14, 9}, true},    // 66 degrees over a long span
        {{0, 0}, {10, 0}, {16, 8}, false},   // 53 degrees: within the long spans' limit
        {{0, 0}, {1, 0.5}, {2, 0}, false},   // close to the chord
    };
    for (const Case& c : cases) EXPECT_EQ(c.corner, ZTVectorSmooth::IsCorner(c.a, c.b, c.c, 0.6, 1.0)) << c.c.x;
}

TEST(VectorSmoothTest, SplinePointsChangeTheShapeByAtMostTheTolerance) {
    testkit::TempPrefix prefix;
    for (bool mark : {false, true}) {
        VectorFile file;
        auto m = file.Manager(kPlain);
        ZTVectorStroke* s = m->NewStroke(ZTVectorObject::kSpline);
        AddPoints(*s, {{0, 0}, {30, 25}, {60, 0}, {90, 30}, {120, 5}});
        const std::vector<SPointD> before = Dense(*s);
        std::vector<SSplinePosition> positions;
        for (auto [point, t] : {std::pair{0, 0.4}, std::pair{2, 0.7}, std::pair{3, 0.25}}) {
            ZTVectorCurve* segment = s->GetFirstCurve();
            for (int32_t i = 0; i < point; ++i) segment = segment->GetNextLink();
            positions.push_back({segment, t, segment->PointTowardsNext(t)});
        }
        const auto wanted = positions;
        AddSplinePoints(*s, positions, 1.0, mark);
        EXPECT_EQ(1, m->StrokeCount());
        EXPECT_GE(s->GetCurveCount(), 8);
        for (size_t i = 0; i < positions.size(); ++i) {
            ASSERT_NE(nullptr, positions[i].segment);
            EXPECT_EQ(s, positions[i].segment->GetOwner());
            // The position now sits on a control point of its own.
            EXPECT_LT(SPointD::Distance(positions[i].segment->PointTowardsNext(positions[i].t), wanted[i].point), 1e-5);
            EXPECT_EQ(mark, (positions[i].segment->GetFlags() & ZTVectorCurve::kCorner) != 0);
        }
        EXPECT_LE(WorstDistance(Dense(*s), before), 1.0 + 0.1) << mark;
    }
}

TEST(VectorSmoothTest, SplinePointsNearAControlPointOrOnOtherKinds) {
    VectorFile file;
    auto m = file.Manager(kPlain);
    ZTVectorStroke* s = m->NewStroke(ZTVectorObject::kSpline);
    AddPoints(*s, {{0, 0}, {30, 25}, {60, 0}});
    ZTVectorCurve* second = s->GetFirstCurve()->GetNextLink();
    // Closer than the tolerance to the second point: nothing is inserted; with mark it becomes a corner.
    std::vector<SSplinePosition> near{{s->GetFirstCurve(), 0.98, s->GetFirstCurve()->PointTowardsNext(0.98)}};
    AddSplinePoints(*s, near, 1.0, false);
    EXPECT_EQ(3, s->GetCurveCount());
    EXPECT_EQ(nullptr, near[0].segment);
    near = {{s->GetFirstCurve(), 0.98, s->GetFirstCurve()->PointTowardsNext(0.98)}};
    AddSplinePoints(*s, near, 1.0, true);
    // The new corner bends the spline; points are added until it keeps its shape again.
    EXPECT_GE(s->GetCurveCount(), 3);
    EXPECT_NE(0u, second->GetFlags() & ZTVectorCurve::kCorner);
    EXPECT_EQ(0u, s->GetFirstCurve()->GetFlags() & ZTVectorCurve::kCorner);
    // Other kinds are left alone, and so are their positions.
    ZTVectorStroke* cubic = m->NewStroke(0x40);
    AddPoints(*cubic, {{0, 0}, {30, 25}, {60, 0}});
    std::vector<SSplinePosition> kept{{cubic->GetFirstCurve(), 0.5, {15, 12}}};
    AddSplinePoints(*cubic, kept, 1.0, true);
    EXPECT_EQ(3, cubic->GetCurveCount());
    EXPECT_EQ(cubic->GetFirstCurve(), kept[0].segment);
    EXPECT_EQ(0.5, kept[0].t);
    // The reference copy is gone again.
    EXPECT_EQ(2, m->StrokeCount());
}
