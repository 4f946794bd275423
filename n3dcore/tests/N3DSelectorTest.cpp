/*
 * Checks picking done in software: first against the selection results of real OpenGL on random
 * scenes, then on small hand-made cases. A pick context gets a projection and a matrix, tests
 * primitives under the loaded name and collects one hit per name; WriteHits turns these into
 * four-int records in the selector's buffer. The selector then searches hitCount records for the
 * nearest and puts its item into a selection set. Names are indices into the selector's item list,
 * so a record leads back to a pointer.
 */
#include <cfloat>
#include <map>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "n3dcore/scene/N3DCamera.h"
#include "n3dcore/tools/N3DSelector.h"
#include "testkit/GlOracle.h"

using namespace N3DCore;

namespace {

// The points are the corners in order for a polygon, the two ends for a line, and the minimum and
// maximum corner for a box.
struct Primitive {
    int kind;  // 0 polygon, 1 line, 2 box
    std::vector<V3f> points;
};

// One random picture: the camera, the pick window with its centre (px, py) and size (pw, ph) in
// pixels, the cull mode used for polygons, and the primitives, whose index serves as their name.
struct Scene {
    N3DCamera camera;
    float px, py, pw, ph;
    int cull;
    std::vector<Primitive> prims;
};

// The fixed seed gives one build the same scenes on every run. Another compiler or standard
// library may draw different ones, since neither the distributions' results nor the order of
// evaluating constructor arguments is fixed by the language.
struct Random {
    std::mt19937 gen{8704};
    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(gen); }
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); }
    V3f Vec(float r) { return V3f(Uniform(-r, r), Uniform(-r, r), Uniform(-r, r)); }
};

// Even indices get a perspective view and odd ones an orthographic view, while the cull mode
// cycles through 0, 1, 2. Six scenes in a row therefore cover each pairing, and the 24 of the test
// cover each four times.
Scene MakeScene(Random& r, int index) {
    Scene s;
    s.camera.SetLookAt(r.Vec(3) + V3f(0, 0, 10), r.Vec(1), V3f(0, 1, 0));
    s.camera.SetViewport(200, 150);
    if (index % 2) {
        s.camera.SetFrustum(0.5f, 40, -3, 3, 2.25f, -2.25f, true);
    } else {
        s.camera.SetFrustum(0.5f, 40, -0.4f, 0.4f, 0.3f, -0.3f, false);
    }
    // The window's centre keeps 30 pixels from the viewport's borders, so primitives placed up to
    // 30 pixels away still have their centres inside the 200 by 150 view.
    s.px = r.Uniform(30, 170);
    s.py = r.Uniform(30, 120);
    s.pw = index % 3 == 0 ? 16.0f : r.Uniform(4, 30);
    s.ph = index % 3 == 0 ? 16.0f : r.Uniform(4, 30);
    s.cull = index % 3;
    for (int k = 0; k < 30; ++k) {
        // Around the pointer's ray, at a random depth, so that hits and misses are both common.
        const V3f centre = s.camera.ScreenToWorld(V3f(s.px + r.Uniform(-30, 30), s.py + r.Uniform(-30, 30), r.Uniform(-0.2f, 0.999f)));
        // In perspective the size grows with the distance from the eye, so that far primitives
        // cover about as many pixels as near ones: at distance 20 it is doubled, at 5 halved.
        const float size = r.Uniform(0.05f, 0.6f) * (index % 2 ? 1.0f : (centre - s.camera.GetPosition()).length() / 10);
        Primitive p;
        // Of ten equally likely values, 0 to 4 give a polygon (0 to 2 a triangle, 3 and 4 one with
        // four to six corners), 5 to 7 a line, and 8 and 9 a box.
        const int pick = r.Int(0, 9);
        if (pick < 5) {
            p.kind = 0;
            const int n = pick < 3 ? 3 : r.Int(4, 6);
            // Convex: points on an ellipse in a random plane.
            V3f a = r.Vec(1).normalized(), b = (a % r.Vec(1)).normalized();
            // a and b are perpendicular unit vectors, b coming from a cross product with a, so the
            // ellipse has half axes of size and 0.6 times size. The random start angle only turns
            // the corners along it.
            const float start = r.Uniform(0, 6.28f);
            for (int i = 0; i < n; ++i) {
                const float t = start + 6.2831853f * float(i) / float(n);
                p.points.push_back(centre + size * (std::cos(t) * a + 0.6f * std::sin(t) * b));
            }
        } else if (pick < 8) {
            p.kind = 1;
            p.points = {centre + size * r.Vec(1), centre + size * r.Vec(1)};
        } else {
            p.kind = 2;
            // Each half extent is positive, so centre minus half is the true minimum corner and
            // the box is never empty.
            const V3f half(size * r.Uniform(0.2f, 1), size * r.Uniform(0.2f, 1), size * r.Uniform(0.2f, 1));
            p.points = {centre - half, centre + half};
        }
        s.prims.push_back(p);
    }
    return s;
}

// Builds the one-line question for the OpenGL side: viewport, pick window, cull mode, projection,
// view matrix, primitive count, then each primitive as name, kind, point count and coordinates.
std::string Request(const Scene& s) {
    std::ostringstream o;
    // Nine significant digits are enough to bring any float back exactly, so both sides work on
    // the same numbers.
    o.precision(9);
    const M44f p = s.camera.GetProjectionMatrix(), mv = s.camera.GetViewMatrix();
    o << "select 0 0 " << s.camera.GetViewportWidth() << ' ' << s.camera.GetViewportHeight() << ' ' << s.px << ' '
      << s.py << ' ' << s.pw << ' ' << s.ph << ' ' << s.cull;
    for (int i = 0; i < 16; ++i) o << ' ' << p.getValue()[i];
    for (int i = 0; i < 16; ++i) o << ' ' << mv.getValue()[i];
    o << ' ' << s.prims.size();
    for (size_t k = 0; k < s.prims.size(); ++k) {
        o << ' ' << k << ' ' << s.prims[k].kind << ' ' << s.prims[k].points.size();
        for (const V3f& v : s.prims[k].points) o << ' ' << v.x << ' ' << v.y << ' ' << v.z;
    }
    return o.str();
}

} // namespace

// An answer holds 16 matrix values, a record count, that many pairs of name and depth, and then
// pairs of name and flag up to its end. The test replays each scene through a pick context and
// compares names and depths.
TEST(N3DSelector, HitsEqualThoseOfOpenGLSelection) {
    Random r;
    std::vector<Scene> scenes;
    std::vector<std::string> requests;
    for (int i = 0; i < 24; ++i) {
        scenes.push_back(MakeScene(r, i));
        requests.push_back(Request(scenes.back()));
    }
    const auto answers = testkit::RunGlOracle(requests);
    ASSERT_EQ(answers.size(), scenes.size());
    int polygonHits = 0, lineHits = 0, boxHits = 0, boxMisses = 0;
    for (size_t i = 0; i < scenes.size(); ++i) {
        const Scene& s = scenes[i];
        const std::vector<double>& a = answers[i];
        ASSERT_GT(a.size(), 17u);
        M44f pick;
        // This projection already contains the pick window: the window's position and size are not
        // given to the context in any other way. Both sides thus cut against the same volume.
        for (int k = 0; k < 16; ++k) pick.getValue()[k] = float(a[size_t(k)]);
        size_t at = 16;
        const size_t records = size_t(a[at++]);
        std::map<int, double> glHits;
        for (size_t k = 0; k < records; ++k, at += 2) glHits[int(a[at])] = a[at + 1];
        std::map<int, bool> inside;
        for (; at + 1 < a.size(); at += 2) inside[int(a[at])] = a[at + 1] != 0;

        N3DSelector selector;
        selector.Reset();
        N3DPickContext& c = selector.context;
        c.Reset();
        c.SetProjection(pick);
        c.SetMatrix(s.camera.GetViewMatrix());
        std::map<int, bool> boxAnswers;
        for (size_t k = 0; k < s.prims.size(); ++k) {
            const Primitive& p = s.prims[k];
            // After Reset names count up from 0, so the name equals k. The comparison relies on
            // this, both to match the names sent in the request and to look up a primitive by
            // name.
            const int name = selector.AddName(const_cast<Primitive*>(&p));
            c.LoadName(name);
            if (p.kind == 0) {
                c.cullMode = s.cull;
                c.TestPolygon(p.points.data(), int32_t(p.points.size()));
                // The mode is put back so that culling touches polygons only.
                c.cullMode = 0;
            } else if (p.kind == 1) {
                c.TestLine(p.points[0], p.points[1]);
            } else {
                boxAnswers[name] = c.TestBox(Box3f(p.points[0], p.points[1]));
                EXPECT_EQ(c.GetCurrentHits(), 0) << "a box test records nothing";
            }
        }
        c.EndName();
        // Four ints per primitive are enough even if each one is hit; the eight more are slack.
        selector.hitBuffer.assign(4 * s.prims.size() + 8, 0);
        selector.hitCount = c.WriteHits(selector);
        std::map<int, double> ours;
        for (int32_t k = 0; k < selector.hitCount; ++k)
            ours[selector.hitBuffer[size_t(4 * k + 3)]] = uint32_t(selector.hitBuffer[size_t(4 * k + 1)]) / 4294967294.0;
        // A box test only answers yes or no, so boxes are compared here and then struck from
        // OpenGL's hits. OpenGL records a box only when a drawn face meets the volume, and a box
        // enclosing the whole volume has none there; the flag lets such a box count as hit as
        // well.
        for (const auto& [name, flag] : boxAnswers) {
            const bool expected = glHits.count(name) > 0 || inside[name];
            EXPECT_EQ(flag, expected) << "scene " << i << " box " << name;
            (flag ? boxHits : boxMisses)++;
            glHits.erase(name);
        }
        // With the boxes gone both maps hold polygons and lines only. Equal sizes, and each OpenGL
        // name found among ours, mean that the two sets of names are the same.
        ASSERT_EQ(ours.size(), glHits.size()) << "scene " << i;
        for (const auto& [name, depth] : glHits) {
            ASSERT_EQ(ours.count(name), 1u) << "scene " << i << " name " << name;
            EXPECT_NEAR(ours[name], depth, 1e-5) << "scene " << i << " name " << name;
            (s.prims[size_t(name)].kind == 0 ? polygonHits : lineHits)++;
        }
    }
    // The scenes exercise every kind of answer.
    EXPECT_GT(polygonHits, 20);
    EXPECT_GT(lineHits, 10);
    EXPECT_GT(boxHits, 5);
    EXPECT_GT(boxMisses, 5);
}

namespace {

// A pick context looking down -z through a unit orthographic window.
void OrthoContext(N3DPickContext& c) {
    c.Reset();
    Imath::Frustumf f(1, 11, -1, 1, 1, -1, true);
    c.SetProjection(f.projectionMatrix());
    // With the identity as matrix, test points are eye coordinates: x and y are visible from -1 to
    // 1, and z from -1 down to -11.
    c.SetMatrix(M44f());
}

} // namespace

TEST(N3DPickContext, TrianglesAgainstTheFrustum) {
    N3DPickContext c;
    OrthoContext(c);
    EXPECT_TRUE(c.GetFrustum().orthographic());
    EXPECT_NEAR(c.GetFrustum().nearPlane(), 1, 1e-6);
    EXPECT_NEAR(c.GetFrustum().farPlane(), 11, 1e-5);
    c.LoadName(1);
    EXPECT_FALSE(c.TestTriangle(V3f(2, 2, -5), V3f(3, 2, -5), V3f(2, 3, -5))) << "outside";
    EXPECT_EQ(c.GetCurrentHits(), 0);
    // Crossing the near plane: only the part beyond z = -1 counts.
    EXPECT_TRUE(c.TestTriangle(V3f(-0.5f, 0, 1), V3f(0.5f, 0, 1), V3f(0, 0.5f, -3)));
    // The depth is the eye-space z of the nearest point left after clipping. The corners at z = 1
    // are cut away, so it reads -1, the near plane.
    EXPECT_NEAR(c.GetCurrentDepth(), -1, 1e-6);
    // Counter-clockwise seen from the eye faces it; clockwise faces away.
    c.cullMode = 1;
    EXPECT_FALSE(c.TestTriangle(V3f(0, 0, -2), V3f(0, 0.5f, -2), V3f(0.5f, 0, -2)));
    EXPECT_TRUE(c.TestTriangle(V3f(0, 0, -2), V3f(0.5f, 0, -2), V3f(0, 0.5f, -2)));
    c.cullMode = 2;
    // Mode 2 accepts the clockwise triangle that mode 1 has just refused.
    EXPECT_TRUE(c.TestTriangle(V3f(0, 0, -2), V3f(0, 0.5f, -2), V3f(0.5f, 0, -2)));
    // Fewer than three corners make no polygon, whatever the pointer, so null is fine here.
    EXPECT_FALSE(c.TestPolygon(nullptr, 2));
    c.cullMode = 0;
    // The first triangle's base runs through the middle of the window. The second surrounds the
    // window: even at its top, y = 1, the slanted sides are still at x = -2 and 2, so no edge
    // enters it.
    EXPECT_TRUE(c.TestTriangleEdges(V3f(-5, 0, -3), V3f(5, 0, -3), V3f(0, 5, -3)));
    EXPECT_FALSE(c.TestTriangleEdges(V3f(-5, -5, -3), V3f(5, -5, -3), V3f(0, 5, -3))) << "window inside, edges outside";
}

TEST(N3DPickContext, NamesAccumulateAndLock) {
    N3DPickContext c;
    OrthoContext(c);
    c.LoadName(3);
    c.TestLine(V3f(0, 0, -2), V3f(0, 0, -4));
    // Loading the name that is already current goes on with the same hit, so name 3 now has depth
    // -1.5 instead of -2.
    c.LoadName(3);
    c.TestLine(V3f(0, 0, -1.5f), V3f(0, 0, -6));
    // While the lock is on, LoadName(4) has no effect and the line at -1.2 counts for name 3. Name
    // 5 meets nothing and leaves no entry, so the list ends with the single pair 3 and -1.2.
    c.nameLock = true;
    c.LoadName(4);
    c.TestLine(V3f(0, 0, -1.2f), V3f(0, 0, -6));
    c.nameLock = false;
    c.LoadName(5);
    c.TestLine(V3f(5, 5, -2), V3f(6, 6, -2));
    c.EndName();
    ASSERT_EQ(c.GetHitList().size(), 1u);
    EXPECT_EQ(c.GetHitList()[0].first, 3);
    EXPECT_NEAR(c.GetHitList()[0].second, -1.2f, 1e-6);
    EXPECT_EQ(c.GetCurrentHits(), 0);
    // The resting value lies below any real z, so that the first hit of the next name always
    // replaces it.
    EXPECT_EQ(c.GetCurrentDepth(), -FLT_MAX);

    c.PushMatrix();
    M44f shift;
    shift.setTranslation(V3f(10, 0, 0));
    c.MultMatrix(shift);
    EXPECT_EQ(c.GetMatrix()[3][0], 10);
    c.PopMatrix();
    EXPECT_EQ(c.GetMatrix(), M44f());
    // One pop more than there were pushes leaves the matrix as it is.
    c.PopMatrix();
    EXPECT_EQ(c.GetMatrix(), M44f());
}

TEST(N3DPickContext, FrustumFromProjection) {
    Imath::Frustumf f(0.5f, 20, -0.3f, 0.5f, 0.4f, -0.2f, false);
    Imath::Frustumf g;
    ASSERT_TRUE(FrustumFromProjection(f.projectionMatrix(), g));
    EXPECT_FALSE(g.orthographic());
    EXPECT_NEAR(g.nearPlane(), 0.5f, 1e-5f);
    // The far plane gets a looser tolerance because it hangs on a small difference: here the
    // matrix holds -20.5/19.5, about -1.051, and only its distance from -1 tells how far away the
    // plane is, which magnifies rounding.
    EXPECT_NEAR(g.farPlane(), 20, 1e-3f);
    EXPECT_NEAR(g.left(), -0.3f, 1e-5f);
    EXPECT_NEAR(g.right(), 0.5f, 1e-5f);
    EXPECT_NEAR(g.top(), 0.4f, 1e-5f);
    EXPECT_NEAR(g.bottom(), -0.2f, 1e-5f);
    M44f odd;
    // This element is -1 in a perspective projection and 0 in an orthographic one. A value of 0.5
    // fits neither, so the matrix is refused and g keeps its contents.
    odd[2][3] = 0.5f;
    EXPECT_FALSE(FrustumFromProjection(odd, g));
    EXPECT_NEAR(g.nearPlane(), 0.5f, 1e-5f) << "left unchanged";
}

TEST(N3DSelector, RecordsNearestAndBuffer) {
    N3DSelector s;
    s.Reset();
    int items[3];
    for (int& i : items) s.AddName(&i);
    // A record is the number of names, the nearest depth, the farthest depth and then the name.
    // The last one has no name and is only three ints long, so a search has to step by the length
    // each record states.
    s.hitBuffer = {1, 500, 500, 0, 1, 200, 200, 1, 1, 200, 200, 2, 0, 100, 100};
    s.hitCount = 3;
    // Results are positions in the buffer, not record numbers: 4 is the start of the second
    // record.
    EXPECT_EQ(s.FindNearestHit(), 4) << "equal depths keep the earlier record";
    EXPECT_EQ(s.FindNearestHitOf(&items[2]), 8);
    EXPECT_EQ(s.FindNearestHitOf(&items[0]), 0);
    s.depthBound = 200;
    EXPECT_EQ(s.FindNearestHit(), -1) << "a hit must be nearer than the bound";
    s.depthBound = 201;
    EXPECT_EQ(s.FindNearestHit(), 4);
    s.depthBound = 0xFFFFFFFFu;
    // The fourth record has the smallest depth, 100, but no name that could lead to an item.
    s.hitCount = 4;
    EXPECT_EQ(s.FindNearestHit(), 4) << "a record without names never wins";

    N3DSelect set;
    set.Add(&items[2]);
    s.pointerX = 3;
    s.pointerY = 4;
    // The pick replaces the old content of the set, although items[2] lies at the same depth as
    // the winner.
    EXPECT_EQ(s.PickNearest(nullptr, set), 4);
    EXPECT_EQ(set.GetCount(), 1);
    EXPECT_EQ(set.GetFirst(), &items[1]);
    EXPECT_EQ(s.pickedDepth, 200u);
    // Stored depths run from 0 to twice 2147483647, so dividing by 2147483647 and subtracting 1
    // gives a window z between -1 and 1.
    EXPECT_EQ(s.pickedPoint, V3f(3, 4, 200.0f / 2147483647.0f - 1.0f));
    EXPECT_EQ(s.GetNameItem(3), nullptr);
    EXPECT_EQ(s.GetNameItem(-1), nullptr);
}

// A pick without hits reports -1 and clears the set, but leaves the last picked point alone, so
// that point is only meaningful after a pick that succeeded.
TEST(N3DSelector, PickingNothingEmptiesTheSetOnly) {
    N3DSelector s;
    s.Reset();
    s.hitBuffer.assign(64, 0);
    N3DPickContext& c = s.context;
    OrthoContext(c);
    c.LoadName(s.AddName(nullptr));
    c.TestLine(V3f(5, 5, -2), V3f(6, 6, -2));
    c.EndName();
    s.hitCount = c.WriteHits(s);
    EXPECT_EQ(s.hitCount, 0);
    N3DSelect set;
    int x;
    set.Add(&x);
    s.pickedPoint = V3f(7, 7, 7);
    EXPECT_EQ(s.PickNearest(nullptr, set), -1);
    EXPECT_EQ(set.GetCount(), 0);
    EXPECT_EQ(s.pickedPoint, V3f(7, 7, 7));
}

TEST(N3DSelector, ASmallBufferGrowsToHoldEveryRecord) {
    N3DSelector s;
    N3DPickContext& c = s.context;
    OrthoContext(c);
    for (int name = 0; name < 3; ++name) {
        c.LoadName(name);
        c.TestLine(V3f(0, 0, -2.0f - float(name)), V3f(0, 0, -3));
    }
    c.EndName();
    // Six ints hold one and a half records, while three hits need twelve; WriteHits has to enlarge
    // the buffer rather than drop or cut a record.
    s.hitBuffer.assign(6, -7);
    EXPECT_EQ(c.WriteHits(s), 3);
    ASSERT_EQ(s.hitBuffer.size(), 12u);
    for (int name = 0; name < 3; ++name) {
        EXPECT_EQ(s.hitBuffer[size_t(name) * 4], 1);
        EXPECT_EQ(s.hitBuffer[size_t(name) * 4 + 3], name);
    }
    // z = -2 lies a tenth of the way from near (-1) to far (-11): window z -0.8.
    EXPECT_NEAR(uint32_t(s.hitBuffer[1]) / 2147483647.0, 0.2, 1e-6);
}

// Many named items under the pointer, the nearest listed last: the pick takes it, past any number of hits
// the buffer was first asked to hold.
TEST(N3DSelector, ThePickTakesTheNearestOfAllHits) {
    // At four ints a record, 1000 ints hold 250 hits, so 251 is the first count that does not fit.
    // The nearest item comes last, and losing the final record would change the pick.
    for (const int count : {251, 400}) {
        N3DSelector s;
        s.Reset();
        s.StartPick(0, 0, 1000, 100, 100);
        N3DPickContext& c = s.context;
        OrthoContext(c);
        std::vector<int> items(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            c.LoadName(s.AddName(&items[size_t(i)]));
            // Farther first: item i at depth -10 + i * 8 / count, the last one nearest.
            const float z = -10.0f + 8.0f * float(i) / float(count);
            c.TestLine(V3f(0, 0, z), V3f(0, 0, z - 0.01f));
        }
        c.EndName();
        s.hitCount = c.WriteHits(s);
        EXPECT_EQ(s.hitCount, count);
        N3DSelect set;
        ASSERT_GE(s.PickNearest(nullptr, set), 0) << count;
        EXPECT_EQ(set.GetFirst(), &items.back()) << count;
        // Records keep the order in which the names were loaded, so the last of 251 starts at 250
        // * 4 = 1000.
        EXPECT_EQ(s.FindNearestHitOf(&items.back()), (count - 1) * 4) << count;
    }
}

TEST(N3DSelect, SetOperations) {
    int a, b, c;
    N3DSelect s;
    // Add does not apply maxcount: three different entries go in although the limit is 1. It does
    // skip duplicates, and null counts as an entry like any other.
    EXPECT_EQ(s.maxcount, 1);
    s.Add(&a);
    s.Add(&b);
    s.Add(&a);
    s.Add(nullptr);
    EXPECT_EQ(s.GetCount(), 3);
    EXPECT_TRUE(s.Contains(nullptr));
    EXPECT_EQ(s.GetAt(3), nullptr);
    EXPECT_EQ(s.GetAt(-1), nullptr);
    EXPECT_EQ(s.GetAt(1), &b);
    N3DSelect other;
    other.Add(&b);
    other.Add(&c);
    // Removes b; c was not in the set, so nothing happens for it.
    s.RemoveAll(other);
    EXPECT_EQ(s.GetCount(), 2);
    // An index past the end is ignored. RemoveFirst then takes out a, and the null entry remains.
    s.RemoveAt(5);
    s.RemoveFirst();
    // Null from GetFirst can mean a null entry as well as an empty set; only the count tells them
    // apart.
    EXPECT_EQ(s.GetFirst(), nullptr);
    EXPECT_EQ(s.GetCount(), 1);
    s.Clear();
    EXPECT_EQ(s.GetCount(), 0);
    EXPECT_EQ(s.GetFirst(), nullptr);
}

// Deep in a perspective view two items a tenth of a unit apart, the farther listed first: the pick takes
// the nearer, though single precision gives both the same window depth.
TEST(N3DSelector, ThePickTellsCloseDepthsApartFarFromTheCamera) {
    for (const float z : {-900.0f, -500.0f, -50.0f}) {
        N3DSelector s;
        s.Reset();
        s.StartPick(0, 0, 100, 100, 100);
        N3DPickContext& c = s.context;
        c.Reset();
        // With near 0.1 and far 1000, depths crowd together far away: between z = -900 and -900.1
        // the window depth on a 0 to 1 scale differs by about 1.2e-8, less than the float step of
        // 6e-8 just below 1. In the stored 32-bit range that is still some 53 units, provided the
        // depth is not rounded to float on the way.
        Imath::Frustumf f(0.1f, 1000.0f, -0.05f, 0.05f, 0.05f, -0.05f, false);
        c.SetProjection(f.projectionMatrix());
        c.SetMatrix(M44f());
        int farther = 0, nearer = 0;
        c.LoadName(s.AddName(&farther));
        c.TestLine(V3f(0, 0, z - 0.1f), V3f(0, 0, z - 0.2f));
        c.LoadName(s.AddName(&nearer));
        c.TestLine(V3f(0, 0, z), V3f(0, 0, z - 0.05f));
        c.EndName();
        s.hitCount = c.WriteHits(s);
        ASSERT_EQ(s.hitCount, 2) << z;
        N3DSelect set;
        ASSERT_GE(s.PickNearest(nullptr, set), 0) << z;
        EXPECT_EQ(set.GetFirst(), &nearer) << z;
        // Elements 5 and 1 are the nearest depths of the second and the first record. They are
        // read as unsigned because depths this close to the far plane set the top bit of the int.
        EXPECT_LT(uint32_t(s.hitBuffer[5]), uint32_t(s.hitBuffer[1])) << z;
    }
}
