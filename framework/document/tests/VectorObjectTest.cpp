// Vector objects and their kinds: the inside test and distances against shapely, chains moved between
// objects, colours mapped, balloon groups (roots, dirty spreading, the overlap rules), and styles
// registered in and carried between brush-style managers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

#include "framework/document/tests/VectorTestKit.h"
#include "framework/foundation/ZTMath.h"
#include "testkit/PythonOracle.h"

using namespace vectortest;

namespace {

// Writes the points as "x,y;" without spaces, since the script splits each input line on white
// space into exactly three fields.
std::string Coordinates(const ZTVectorObject& o) {
    std::string s;
    for (const ZTVectorCurve* p = o.GetFirstCurve(); p; p = p->GetNextLink()) s += Num(p->GetX()) + "," + Num(p->GetY()) + ";";
    return s;
}

// Walks index links from the first point, so index must be below the number of points; a larger
// one would follow a null link. Index 0 gives the first point.
ZTVectorCurve* At(ZTVectorObject* o, int32_t index) {
    ZTVectorCurve* p = o->GetFirstCurve();
    while (index-- > 0) p = p->GetNextLink();
    return p;
}

// A star-shaped polygon around (cx, cy) with n corners at seeded radii.
std::vector<SPointD> Star(uint32_t& seed, double cx, double cy, int32_t n) {
    std::vector<SPointD> points;
    for (int32_t i = 0; i < n; ++i) {
        // Each corner stays in the first half of its own slice of the circle, so the angles grow
        // from corner to corner and the outline does not cross itself. Shapely needs such a simple
        // outline for its inside test to be well defined. With n = 4 the first corner lies between
        // 0 and 45 degrees and the second between 90 and 135.
        const double angle = 2.0 * M_PI * (i + 0.5 * NextRandom(&seed)) / n;
        const double radius = 5.0 + 40.0 * NextRandom(&seed);
        points.push_back({cx + radius * std::cos(angle), cy + radius * std::sin(angle)});
    }
    return points;
}

// Prints one line per shape with one "flag:distance" word per query. For a polygon the distance is
// taken to its outline, because the distance to the polygon itself is 0 for a point inside; for a
// line the flag is 0.
const char* const kShapelyScript = R"(import sys
from shapely.geometry import LineString, Point, Polygon
for line in sys.stdin:
    kind, coords, queries = line.split()
    pts = [tuple(float(v) for v in c.split(",")) for c in coords.split(";") if c]
    shape = Polygon(pts) if kind == "polygon" else LineString(pts)
    out = []
    for q in queries.split(";"):
        if not q:
            continue
        x, y = (float(v) for v in q.split(","))
        p = Point(x, y)
        out.append("%d:%.12g" % (shape.contains(p) if kind == "polygon" else 0, shape.exterior.distance(p) if kind == "polygon" else shape.distance(p)))
    print(" ".join(out))
)";

} // namespace

TEST(VectorObjectTest, InsideTestsAndDistancesAgreeWithShapely) {
    VectorFile file;
    auto m = file.Manager(kPlain);
    uint32_t seed = 12345;
    std::vector<std::string> lines;
    std::vector<ZTVectorObject*> objects;
    std::vector<std::vector<SPointD>> queries;
    for (int32_t shape = 0; shape < 24; ++shape) {
        const bool polygon = shape % 2 == 0;
        // The cast gives both branches of the conditional one pointer type. Even shapes are closed
        // fills and odd ones open strokes, twelve of each, with 3 to 11 points.
        ZTVectorObject* o = polygon ? static_cast<ZTVectorObject*>(m->NewFill(0)) : m->NewStroke(0);
        AddPoints(*o, Star(seed, 50 + shape, 60 - shape, 3 + shape % 9));
        SRect changed{0, 0, 0, 0};
        // The inside test looks at the bounds as well as the outline, so they must be up to date
        // before a query.
        o->UpdateBounds(changed);
        std::vector<SPointD> q;
        std::string text;
        for (int32_t i = 0; i < 60; ++i) {
            // The range reaches past most shapes, -5 to 105 across and -5 to 115 down, so that
            // queries fall both inside and outside.
            const SPointD p{ -5 + 110 * NextRandom(&seed), -5 + 120 * NextRandom(&seed)};
            q.push_back(p);
            text += Num(p.x) + "," + Num(p.y) + ";";
        }
        lines.push_back(std::string(polygon ? "polygon " : "line ") + Coordinates(*o) + " " + text);
        objects.push_back(o);
        queries.push_back(q);
    }
    // The shapes go to Python in a single run, and the answers come back in the same order as the
    // lines.
    const auto answers = testkit::RunPython(kShapelyScript, lines);
    // The loop below indexes answers by shape, so a short reply has to stop the test here.
    ASSERT_EQ(answers.size(), lines.size());
    int32_t compared = 0, inside = 0, hits = 0;
    for (size_t s = 0; s < objects.size(); ++s) {
        std::istringstream words(answers[s]);
        for (const SPointD& q : queries[s]) {
            std::string word;
            // The word is read before any of the skips below, which keeps the answers in step with
            // the queries even when a point is left out.
            words >> word;
            const bool shapelyInside = word[0] == '1';
            // The flag takes one character and the colon the next, so the number starts at index
            // 2.
            const double distance = std::stod(word.substr(2));
            if (objects[s]->IsClosed()) {
                // On the outline itself rounding may decide either way, so points this close are
                // not compared.
                if (distance <= 1e-6) continue;
                EXPECT_EQ(objects[s]->ContainsPoint(q.x, q.y), shapelyInside) << lines[s] << " at " << q.x << "," << q.y;
                // The tolerance of 0.5 does not widen a fill: a point just outside the outline is
                // expected to miss even when it is nearer than that.
                EXPECT_EQ(objects[s]->HitTest(q.x, q.y, 0.5), shapelyInside) << "a fill is hit inside";
                inside += shapelyInside;
            } else {
                SVectorNearest found;
                // The search distance is far larger than any distance that occurs here, so the
                // window cannot cut off a result.
                ASSERT_TRUE(objects[s]->NearestPoint(q.x, q.y, 1e6, nullptr, nullptr, found));
                EXPECT_NEAR(found.distance, distance, 1e-9);
                // The returned location is checked as well: measured from the query, it has to
                // give the same distance as the one reported.
                EXPECT_NEAR(std::hypot(found.location.x - q.x, found.location.y - q.y), distance, 1e-9);
                const double tolerance = 6.0;
                // The hit rule is a strict "less than 6", so distances that equal the tolerance
                // apart from rounding are left out.
                if (std::fabs(distance - tolerance) < 1e-9) continue;
                double reported = -1;
                const bool hit = objects[s]->HitTestByDistance(q.x, q.y, tolerance, &reported);
                EXPECT_EQ(hit, distance < tolerance) << distance;
                if (hit) {
                    EXPECT_NEAR(reported, distance, 1e-9);
                }
                hits += hit;
            }
            ++compared;
        }
    }
    // 24 shapes with 60 queries make 1440 at most; the limit leaves room for the skipped ones,
    // which are not counted.
    EXPECT_GT(compared, 1000);
    EXPECT_GT(inside, 50) << "both answers are exercised";
    EXPECT_GT(hits, 50);
}

TEST(VectorObjectTest, TheInsideTestsEdgeCases) {
    VectorFile file;
    auto m = file.Manager(kPlain);
    ZTVectorObject* square = m->NewFill(0);
    AddPoints(*square, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    SRect changed{0, 0, 0, 0};
    square->UpdateBounds(changed);
    EXPECT_EQ(square->GetRenderPending(), 1);
    // The point 0, 5 lies on the left edge and counts as inside. The point 10.5, 5 is still within
    // the bounds, which end at 11, so it has to be rejected by the outline and not by the bounds.
    const struct {
        double x, y;
        bool inside;
    } cases[] = {{5, 5, true}, {0, 5, true}, {9.999, 9.999, true}, {10.5, 5, false}, {5, 11, false}, {-0.5, 5, false}};
    for (const auto& c : cases) EXPECT_EQ(square->ContainsPoint(c.x, c.y), c.inside) << c.x << "," << c.y;
    EXPECT_EQ(square->GetBounds().right, 11) << "bounds are exclusive";
    EXPECT_FALSE(square->ContainsPoint(11, 5)) << "the right edge of the bounds is outside";
    // The points stay the same; dropping the closed flag alone takes the inside away.
    square->SetFlags(square->GetFlags() & ~ZTVectorObject::kClosed);
    EXPECT_FALSE(square->ContainsPoint(5, 5)) << "an open object has no inside";

    // Two points equally near: the earlier one wins.
    ZTVectorObject* twin = m->NewStroke(0);
    // The path runs to x = 10 and back over itself, with a segment of zero length in between. From
    // 5, 3 the point 5, 0 is at distance 3 on the way out and on the way back.
    AddPoints(*twin, {{0, 0}, {10, 0}, {10, 0}, {0, 0}});
    twin->UpdateBounds(changed);
    SVectorNearest found;
    ASSERT_TRUE(twin->NearestPoint(5, 3, 100, nullptr, nullptr, found));
    EXPECT_EQ(found.point, twin->GetFirstCurve());
    // A window of 10 around 500, 500 is nowhere near bounds that end at 11.
    EXPECT_FALSE(twin->NearestPoint(500, 500, 10, nullptr, nullptr, found)) << "the window misses the bounds";
}

TEST(VectorObjectTest, ChainsMoveOnlyBetweenObjectsOfOnePointKind) {
    VectorFile file;
    auto m = file.Manager(kPlain);
    ZTVectorObject* a = m->NewStroke(0);
    ZTVectorObject* b = m->NewStroke(0);
    ZTVectorObject* bezier = m->NewStroke(0x20);
    AddPoints(*a, {{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    AddPoints(*b, {{9, 9}});
    AddPoints(*bezier, {{5, 5}});
    // In each of these cases the call returns 0 and leaves the target's chain as it was. The stop
    // point is not part of the run, so equal first and stop points mean that nothing is to be
    // moved.
    const struct {
        ZTVectorObject* source;
        ZTVectorCurve* first;
        ZTVectorCurve* stop;
        const char* why;
    } refusals[] = {{bezier, bezier->GetFirstCurve(), nullptr, "another point kind"},
                    {a, nullptr, nullptr, "no first point"},
                    {a, At(a, 1), At(a, 1), "an empty run"}};
    for (const auto& r : refusals) {
        EXPECT_EQ(b->MoveCurvesFrom(*r.source, nullptr, r.first, r.stop), 0) << r.why;
        EXPECT_EQ(b->GetCurveCount(), 1) << r.why;
    }
    // Remembered before the move, because it becomes the end of the source's chain.
    ZTVectorCurve* second = At(a, 1);
    // The run starts at the third point and, with a null stop, goes to the end: two points move in
    // front of the target's 9, 9, giving x values 2, 3, 9. The return value 1 reports success, not
    // the number of points. Moved points must also change their owner.
    ASSERT_EQ(b->MoveCurvesFrom(*a, b->GetFirstCurve(), At(a, 2), nullptr), 1);
    EXPECT_EQ(a->GetCurveCount(), 2);
    EXPECT_EQ(a->GetLastCurve(), second) << "the source's tail is the point before the run";
    EXPECT_EQ(b->GetCurveCount(), 3);
    EXPECT_EQ(b->GetFirstCurve()->GetX(), 2.0);
    EXPECT_EQ(b->GetFirstCurve()->GetOwner(), b);
    EXPECT_EQ(b->GetLastCurve()->GetX(), 9.0);

    // Deselecting leaves point flags alone unless a point was selected.
    b->GetFirstCurve()->SetFlags(0x1000001);
    b->Select();
    b->Deselect();
    EXPECT_EQ(b->GetFirstCurve()->GetFlags(), 0x1000001u);
    // This call reads the points and brings the object's own state up to date; after it Deselect
    // clears the point bit as well. Without it the object does not know that a point is selected,
    // as the check above shows.
    EXPECT_EQ(b->UpdatePointSelectionState(), 0x1000000);
    b->Deselect();
    EXPECT_EQ(b->GetFirstCurve()->GetFlags(), 0x1u);
    EXPECT_FALSE(b->GetFlags() & ZTVectorObject::kPointSelected);
}

TEST(VectorObjectTest, ColoursMoveTowardsTheirEndsByLuminance) {
    VectorFile file;
    auto m = file.Manager(kPlain);
    ZTVectorObject* o = m->NewStroke(0);
    const ZTRGBColor red(uint32_t(0xFFFFFFFF), 0u, 0u), blue(0u, 0u, uint32_t(0xFFFFFFFF));
    // 0.5 * 4294967295 + 0.5 is 2147483648, half of the 32-bit channel range rounded up. With the
    // threshold this counts as bright and goes fully to the second colour.
    const uint32_t grey = uint32_t(0.5 * 4294967295.0 + 0.5);
    const struct {
        ZTRGBColor color;
        bool threshold;
        uint32_t red, blue;
    } cases[] = {
        {ZTRGBColor(0u, 0u, 0u), false, 0xFFFFFFFF, 0},
        {ZTRGBColor(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu), false, 0, 0xFFFFFFFF},
        {ZTRGBColor(grey, grey, grey), true, 0, 0xFFFFFFFF},
        {ZTRGBColor(0x30000000u, 0x30000000u, 0x30000000u), true, 0xFFFFFFFF, 0},
    };
    for (const auto& c : cases) {
        o->mainColor = c.color;
        o->subColor = c.color;
        // Dark colours go to the first argument and bright ones to the second, so black becomes
        // red and white becomes blue. 0x30000000 is about 0.19 of full scale and falls on the dark
        // side.
        o->MapColors(red, blue, c.threshold);
        EXPECT_EQ(o->mainColor.GetRed(), c.red);
        EXPECT_EQ(o->mainColor.GetBlue(), c.blue);
        EXPECT_EQ(o->subColor.GetRed(), c.red);
    }
    o->mainColor = ZTRGBColor(grey, grey, grey);
    o->MapColors(red, blue, false);
    // The allowance of 4e6 is about 0.1 percent of the channel range.
    EXPECT_NEAR(double(o->mainColor.GetRed()), 0.5 * 4294967295.0, 4e6) << "halfway without the threshold";
}

TEST(VectorObjectTest, BalloonGroupsShareTheirRootsPropertiesAndDirtiness) {
    VectorFile file;
    auto m = file.Manager(kBalloons);
    EXPECT_FALSE(m->NewStroke(0)) << "a balloon layer takes no strokes";
    ZTVectorBalloon* lonely = m->NewBalloon(0);
    // A member looks for its root among the balloons before it. This one is the first in the list,
    // so it finds none: readers fall back to its own values and writers do nothing.
    lonely->balloonFlags |= ZTVectorBalloon::kMember;
    lonely->mainColor.SetRGB8(1, 2, 3);
    EXPECT_EQ(lonely->FindRoot(), nullptr) << "no earlier root";
    EXPECT_EQ(lonely->GetMainColor().GetRed8(), 1) << "its own colours";
    lonely->SetMainColor(ZTRGBColor(uint8_t(9), uint8_t(9), uint8_t(9)));
    EXPECT_EQ(lonely->mainColor.GetRed8(), 1) << "writers change nothing without a root";
    // Taken out so that the root made next stands first in the list.
    m->RemoveObject(lonely);

    // The order of creation is the order in the list, and the group depends on it: the two members
    // below find this balloon by looking backwards.
    ZTVectorBalloon* root = m->NewBalloon(0);
    ZTVectorBalloon* member = m->NewBalloon(0);
    ZTVectorBalloon* own = m->NewBalloon(0);
    member->balloonFlags |= ZTVectorBalloon::kMember;
    own->balloonFlags |= ZTVectorBalloon::kMember | ZTVectorBalloon::kOwnFill | ZTVectorBalloon::kTied;
    root->opacity = 0.5;
    root->SetWidth(3.0);
    EXPECT_EQ(member->FindRoot(), root);
    EXPECT_EQ(member->GetWidth(), 3.0);
    EXPECT_EQ(member->GetOpacity(), 0.5);
    EXPECT_EQ(member->GetOwnOpacity(), 1.0);
    EXPECT_EQ(own->GetOpacity(), 1.0) << "own fill: opacity 1";
    // Written through a member, the value lands in the root and so applies to the group.
    member->SetOpacity(0.25);
    EXPECT_EQ(root->opacity, 0.25);
    root->balloonFlags |= ZTVectorBalloon::kNoFill;
    member->SetOpacity(0.75);
    EXPECT_EQ(root->opacity, 0.25) << "no fill: opacity is not set";
    // With no fill the reported opacity is 0, although the stored 0.25 stays in the root.
    EXPECT_EQ(member->GetOpacity(), 0.0);
    auto fill = ZTFillStyle::Create(file.file.owner);
    own->SetFillStyle(fill);
    EXPECT_TRUE(own->GetFillStyle());
    EXPECT_FALSE(root->GetFillStyle()) << "own fill keeps its style to itself";
    member->SetFillStyle(fill);
    EXPECT_EQ(root->GetFillStyle(), own->GetFillStyle()) << "the same registered style";

    // Dirtiness: the tied balloon marks the one before it; a root marks its members.
    own->Select();
    // The tie goes one step back, from the last balloon to the member. The member is not tied
    // itself, so its root keeps a clear flag, yet IsSelected on the root looks at the members too
    // and answers true.
    EXPECT_TRUE(member->GetFlags() & ZTVectorObject::kSelected) << "tied to the member before it";
    EXPECT_FALSE(root->GetFlags() & ZTVectorObject::kSelected);
    EXPECT_TRUE(root->IsSelected()) << "a member after the root is dirty";
    EXPECT_TRUE(member->IsSelectedForEdit()) << "its root is not dirty";
    root->Deselect();
    EXPECT_FALSE(member->GetFlags() & ZTVectorObject::kSelected) << "clearing the root clears its members";
    root->Select();
    EXPECT_TRUE(own->GetFlags() & ZTVectorObject::kSelected);
    EXPECT_FALSE(member->IsSelectedForEdit()) << "its root is dirty and redraws the group";

    // Removing the root makes its follower the root.
    m->RemoveObject(root);
    // The follower loses its link to the balloon before it, and the remaining member then finds it
    // as its root.
    EXPECT_FALSE(member->IsLinkedToPrevious());
    EXPECT_EQ(own->FindRoot(), member);
}

TEST(VectorObjectTest, TheOverlapRulesGiveEachPointToOneBalloon) {
    VectorFile file;
    auto m = file.Manager(kBalloons);
    SRect changed{0, 0, 0, 0};
    auto square = [&](double x, uint32_t flags) {
        ZTVectorBalloon* b = m->NewBalloon(0);
        // The flags are assigned, not joined, so each balloon has exactly the ones passed in.
        b->balloonFlags = flags;
        AddPoints(*b, {{x, 0}, {x + 10, 0}, {x + 10, 10}, {x, 10}});
        b->UpdateBounds(changed);
        return b;
    };
    // The squares cover x from 0 to 10 and from 5 to 15. A point at x = 7 lies in both, and one at
    // x = 2 in the first alone.
    ZTVectorBalloon* a = square(0, 0x10);
    ZTVectorBalloon* cut = square(5, 0x10 | ZTVectorBalloon::kCuts);
    EXPECT_FALSE(a->IsPointDrawable(7, 5)) << "a later cutting balloon takes the point";
    EXPECT_TRUE(a->IsPointDrawable(2, 5));
    EXPECT_TRUE(cut->IsPointDrawable(7, 5));
    a->balloonFlags |= ZTVectorBalloon::kOverlapRule;
    EXPECT_TRUE(a->IsPointDrawable(2, 5)) << "no other balloon there: without own fill";
    EXPECT_FALSE(a->IsPointDrawable(7, 5)) << "another holds it: only with own fill";
    // Own fill turns the rule round: the balloon now draws where another one also lies and gives
    // up the rest. For either point exactly one of the two settings draws.
    a->balloonFlags |= ZTVectorBalloon::kOwnFill;
    EXPECT_TRUE(a->IsPointDrawable(7, 5));
    EXPECT_FALSE(a->IsPointDrawable(2, 5));
    // Hit testing goes by the outline and not by the overlap rules: the point was just reported as
    // not drawable and is still hit.
    EXPECT_TRUE(a->HitTest(2, 5, 0.5)) << "inside";
    EXPECT_FALSE(a->HitTest(20, 5, 0.5));
}

TEST(VectorObjectTest, StylesAreRegisteredOnceAndCopiesCarryThemIntoTheTargetsTables) {
    VectorFile source, target;
    auto m = source.Manager(kPlain);
    auto styleA = ZTBrushStyle::Create(source.file.owner);
    auto styleB = ZTBrushStyle::Create(source.file.owner);
    // Two separate objects with equal content, so that registering them can show whether they are
    // merged.
    styleA->hardness = styleB->hardness = 0.25;
    ZTVectorStroke* first = m->NewStroke(0);
    ZTVectorStroke* second = m->NewStroke(0);
    first->SetBrushStyle(styleA);
    second->SetBrushStyle(styleB);
    ASSERT_TRUE(first->GetBrushStyle());
    // SetBrushStyle looks the style up in the manager's tables, so the stroke may end up with a
    // listed equal instead of the object passed in. Code that compares style pointers should read
    // them back from the stroke.
    EXPECT_EQ(first->GetBrushStyle(), second->GetBrushStyle()) << "equal styles are one listed style";
    EXPECT_EQ(source.styles->FindBrushStyle(first->GetBrushStyle()->GetMainId()), first->GetBrushStyle());
    first->SetWidth(2.5);
    AddPoints(*first, {{0, 0}, {4, 4}});

    ZTVectorStroke* sameCanvas = m->NewStroke(0);
    sameCanvas->CopyFrom(*first);
    EXPECT_EQ(sameCanvas->GetBrushStyle(), first->GetBrushStyle()) << "shared within one manager";

    auto other = target.Manager(kPlain);
    ZTVectorStroke* copy = other->NewStroke(0);
    // The target belongs to another file with its own style manager, so the copy cannot keep the
    // source's pointer. It gets an equivalent style there, with a main id that the target's tables
    // can resolve.
    copy->CopyFrom(*first);
    ASSERT_TRUE(copy->GetBrushStyle());
    EXPECT_NE(copy->GetBrushStyle(), first->GetBrushStyle());
    EXPECT_EQ(target.styles->FindBrushStyle(copy->GetBrushStyle()->GetMainId()), copy->GetBrushStyle())
        << "the copy refers to a style of the target's tables";
    EXPECT_TRUE(copy->GetBrushStyle()->IsEquivalent(*first->GetBrushStyle()));
    EXPECT_EQ(copy->GetWidth(), 2.5);
    EXPECT_EQ(copy->GetCurveCount(), 2);
    // Null is accepted and takes the style off the stroke.
    copy->SetBrushStyle(nullptr);
    EXPECT_FALSE(copy->GetBrushStyle());
}
