// The 3D book model: its set-up, profiles, stack fractions and eye distance against numpy float32 models
// of the formulas, quaternions and their interpolation against scipy's rotations, orbiting, zooming and
// hit testing against numpy, and animation sequences by their end values.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bookview/ZTBookViewerBook.h"
#include "bookview/ZTBookViewerBook3DModel.h"
#include "bookview/tests/BookFixture.h"
#include "bookview/tests/Float32Oracle.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;
using booktest::F;
using booktest::PageFile;

namespace {

// The scalar part w goes first. The Python models read the four numbers in that order and move w
// to the end themselves, because scipy's quaternions are stored as x, y, z, w.
std::string Q(const SBookViewerQuaternion& q) { return F(q.w) + " " + F(q.x) + " " + F(q.y) + " " + F(q.z); }
std::string V(const SBookViewerVector3& v) { return F(v.x) + " " + F(v.y) + " " + F(v.z); }

// Fixture for the tests that need a loaded book. Tests of pure arithmetic, such as the quaternions
// and the hit test, use plain TEST and do without it.
class BookModel : public booktest::BookTest {
protected:
    // A book of count pages of a small image; story values as given.
    std::shared_ptr<ZTBookViewerBook> Book(int count, const std::string& story, const std::string& name) {
        // Several tests call this in a loop, and one picture serves all their books. GoogleTest
        // builds a new fixture object for each test, so the flag starts false again and the
        // picture is made afresh there.
        if (!madeImage_) {
            MakeImages({"page.png 4 4 9,9,9"});
            madeImage_ = true;
        }
        // All pages name the same picture, since the model tests depend on page count, size,
        // thickness and binding side and not on picture content. Tests that make more than one
        // book give each its own file name, so that one binding does not replace another.
        auto book = std::make_shared<ZTBookViewerBook>();
        book->Load(Binding(story, std::vector<PageFile>(size_t(count), PageFile{"page.png", ""}), name));
        return book;
    }

private:
    bool madeImage_ = false;
};

// Checks the constructed values first, then what Configure makes of a model to which no book was
// given. The comparisons with EXPECT_EQ are exact, so a change in rounding shows up as well.
TEST_F(BookModel, StartsAsConstructedAndWithoutABookIsAUnitCube) {
    ZTBookViewerBook3DModel model;
    EXPECT_EQ(model.GetCurrentSpread(), 1);
    EXPECT_EQ(model.GetTargetSpread(), -1);
    EXPECT_EQ(model.GetOpenState(), 0.0f);
    EXPECT_EQ(model.GetNearDistance(), 0.3f);
    EXPECT_EQ(model.GetFarDistance(), 3000.0f);
    // The product is formed in double and narrowed once, giving about 0.5236 radians for 30
    // degrees. Multiplying in float instead could land on a neighbouring value and fail the exact
    // comparison.
    EXPECT_EQ(model.GetFieldOfView(), float(30 * 0.017453292519943295));
    // Copied before Configure(true) moves the camera, so that the two positions can be compared
    // below.
    const SBookViewerVector3 constructedEye = model.GetEye();
    model.Configure(true);
    EXPECT_EQ(model.GetWidth(), 1.0f);
    EXPECT_EQ(model.GetHeight(), 1.0f);
    EXPECT_EQ(model.GetThickness(), 1.0f);
    EXPECT_EQ(model.ForwardStart(), -1.0f);
    EXPECT_EQ(model.ForwardEnd(), 1.0f);
    // With no book there are no pages to put in either stack, so both values are 0, whether a page
    // is turning or not.
    EXPECT_EQ(model.PositiveStackFraction(false), 0.0f);
    EXPECT_EQ(model.NegativeStackComplement(true), 0.0f);
    EXPECT_EQ(model.GetNearDistance(), 30.0f);
    EXPECT_FLOAT_EQ(model.GetFarDistance(), 5 * model.GetEye().z);
    // By the eye formula checked in the next test, the distance is about 3.164 times the diagonal
    // of the book. A 1 by 1 by 1 cube gives 1.732 * 3.164 = 5.48, a thickness of 0.1 gives 1.418 *
    // 3.164 = 4.49, so the two must differ.
    EXPECT_NE(constructedEye.z, model.GetEye().z);  // constructed for W = H = 1, T = 0.1
    // Configure(false) keeps the camera where it was moved.
    model.SetEye({1, 2, 3});
    model.Configure(false);
    EXPECT_EQ(model.GetEye().y, 2.0f);
}

// Compares the camera and the placement of the closed and the opened book with a numpy model, for
// both binding sides and for a book of default size.
TEST_F(BookModel, EyeOrientationAndPlaceFollowTheModels) {
    struct Setup {
        std::string story;
        int pages;
    };
    // The first two books differ in the bind flag, which turns the closed book the opposite way
    // about z. The third gives no size, so the defaults pass through the same formulas.
    const Setup setups[] = {{"<Bind>1</Bind><BookWidth>182</BookWidth><BookHeight>257</BookHeight>", 20},
                            {"<Bind>0</Bind><Start>1</Start><BookWidth>148</BookWidth><BookHeight>210</BookHeight>", 9},
                            {"<VolumeThickness>2.9</VolumeThickness>", 12}};
    std::vector<std::string> lines;
    int n = 0;
    for (const auto& s : setups) {
        auto book = Book(s.pages, s.story, "eye" + std::to_string(n++) + ".xml");
        ZTBookViewerBook3DModel model;
        model.SetBook(book);
        model.Configure(true);
        double w, h, t;
        book->GetDimensions(w, h, t);
        // Inputs stand before the bar, the model's answers after it. The order is a contract with
        // the script, which slices by position: eye and far distance at 0 to 3, closed orientation
        // at 4, opened orientation at 8, the two translations from 12 to 17.
        lines.push_back(F(float(w)) + " " + F(float(h)) + " " + F(float(t)) + " " + std::to_string(book->GetBind()) +
                        " | " + V(model.GetEye()) + " " + F(model.GetFarDistance()) + " " + Q(model.OrientationFor(0)) +
                        " " + Q(model.OrientationFor(1)) + " " + V(model.TranslationFor(0)) + " " +
                        V(model.TranslationFor(1)));
    }
    // The eye sits on the z axis at d / tan(0.75 * fov) + 0.75 * d, where d is the diagonal of the
    // book, and the far plane at five times that. A closed book is turned a quarter about x and a
    // quarter about z, an opened one about x alone. The closed translation also shifts y by half
    // the width. Eye and orientations are allowed one or two units in the last place.
    const auto answers = testkit::RunPython(std::string(booktest::kFloat32Prelude) + R"PY(
from scipy.spatial.transform import Rotation as Rot
deg = 0.017453292519943295
def quat(r):
    x, y, z, w = r.as_quat()
    return [w, x, y, z]
for line in sys.stdin:
    head, got = line.split('|')
    W, H, T = [f32(v) for v in head.split()[:3]]; bind = int(head.split()[3])
    d = np.sqrt(W * W + H * H + T * T)
    fov = f32(30 * deg)
    ez = d / np.tan(f32(0.75) * fov) + f32(0.75) * d
    g = floats(got)
    out = same(g[:4], [f32(0), f32(0), ez, f32(5) * ez], ulps=1)
    q90 = f32(90 * deg)
    rx = Rot.from_rotvec([float(q90), 0, 0]); rz = Rot.from_rotvec([0, 0, float(q90) if bind else -float(q90)])
    closed, opened = quat(rx * rz), quat(rx)
    qs = same(g[4:8], closed, ulps=2), same(g[8:12], opened, ulps=2)
    tr = same(g[12:18], [-T / f32(2), -W / f32(2), H / f32(2), -T / f32(2), f32(0), H / f32(2)])
    print(' '.join([out, qs[0], qs[1], tr]))
)PY", lines);
    // A script that stops early yields fewer answers. Without this check the loop below would pass
    // over the missing ones in silence.
    ASSERT_EQ(answers.size(), lines.size());
    // The four words stand for eye and far distance, closed orientation, opened orientation and
    // translations, so a failure shows which group is off.
    for (const auto& a : answers) EXPECT_EQ(a, "ok ok ok ok");
}

TEST_F(BookModel, ProfilesFollowTheModelsOfBothBindingStyles) {
    std::vector<std::string> lines;
    int n = 0;
    // The first and the last thickness put the book on either side of T = 8, where the corner
    // radius min(T / 8, 1) stops growing. Both branches of that minimum are therefore compared.
    for (const char* story : {"<VolumeThickness>0.14</VolumeThickness>", "<VolumeThickness>1.9</VolumeThickness>",
                              "<VolumeThickness>7.9</VolumeThickness>"}) {
        auto book = Book(10, story, "profile" + std::to_string(n++) + ".xml");
        // The same book is used for both binding styles. The style is set before Configure, which
        // builds the profiles from it; setting it afterwards would leave the earlier profiles in
        // place until the next Configure.
        for (int saddle : {0, 1}) {
            ZTBookViewerBook3DModel model;
            model.SetBook(book);
            model.SetSaddleStitched(saddle);
            model.Configure(false);
            std::vector<float> values;
            // Perfect binding is compared in groups 1 and 2, saddle stitching in groups 1 to 6.
            // Positions, normals and texture coordinates follow one another within a group,
            // exactly as the script flattens its own lists.
            for (int g = 1; g <= (saddle ? 6 : 2); ++g) {
                booktest::Append(values, model.GetProfile(g).positions);
                booktest::Append(values, model.GetProfile(g).normals);
                booktest::Append(values, model.GetProfile(g).texcoords);
            }
            // The fold length comes last because the script appends it after all groups. For
            // perfect binding it is 0.
            values.push_back(model.GetFoldLength());
            lines.push_back(std::to_string(saddle) + " " + F(model.GetWidth()) + " " + F(model.GetThickness()) + " | " +
                            booktest::Floats(values));
        }
    }
    // Perfect binding has five points: T = 4 gives a radius of 0.5 and x values 2, 3.25, 3.5, 3.75
    // and 4. Saddle stitching has eight points on an arc, with x running from T / 2 to T. Group 2
    // mirrors group 1 by x to T - x. Normals come from the averaged directions to both neighbours,
    // except the last, fixed at (1, 0, 0). Sines and roots get four units of tolerance in the
    // saddle case, perfect binding none.
    const auto answers = testkit::RunPython(std::string(booktest::kFloat32Prelude) + R"PY(
def unit(v):
    l = np.sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2])
    return [f32(0)] * 3 if l == 0 else [c / l for c in v]
def frame(P, u0, u1):
    n = len(P); s = [f32(0)]
    for i in range(1, n):
        s.append(s[-1] + np.sqrt(sum((P[i][k] - P[i - 1][k]) * (P[i][k] - P[i - 1][k]) for k in range(3))))
    L = s[-1]
    tex = [[u0 if i == 0 or L == 0 else u0 + s[i] * (u1 - u0) / L, f32(0), f32(0)] for i in range(n)]
    nor = []
    for i in range(n):
        p, q = P[max(i - 1, 0)], P[min(i + 1, n - 1)]
        a = unit([P[i][k] - p[k] for k in range(3)]); b = unit([q[k] - P[i][k] for k in range(3)])
        c = unit([a[k] + b[k] for k in range(3)])
        nor.append([c[1], -c[0], c[2]])
    return nor, tex
def mirror(g, T):
    P, N, X = g
    return [[T - p[0], p[1], p[2]] for p in P], [[-v[0], v[1], v[2]] for v in N], [list(t) for t in X]
for line in sys.stdin:
    head, got = line.split('|')
    saddle = int(head.split()[0]); W, T = f32(head.split()[1]), f32(head.split()[2])
    groups = []
    if not saddle:
        r = min(T * f32(0.125), f32(1))
        P = [[T / f32(2), f32(-1), f32(0)], [T - f32(1.5) * r, f32(-1), f32(0)], [T - r, f32(-1), f32(0)],
             [T - f32(0.5) * r, f32(-0.5), f32(0)], [T, f32(0), f32(0)]]
        N, X = frame(P, f32(0.5), f32(1)); N[-1] = [f32(1), f32(0), f32(0)]
        groups = [(P, N, X), mirror((P, N, X), T)]; fold = f32(0); tol = 0
    else:
        A = f32(1.5707964); B = f32(0.3) * A; sB = np.sin(B); k = f32(1) / (f32(1) - sB); a = T * f32(0.5)
        P = []
        for i in range(8):
            ang = B + (A - B) * f32(i) / f32(7); s = (np.sin(ang) - sB) * k
            P.append([s * T * f32(0.5) + a, -np.cos(ang) * k * a, f32(0)])
        fold = f32(0)
        for i in range(1, 8):
            fold += np.sqrt(sum((P[i][c] - P[i - 1][c]) * (P[i][c] - P[i - 1][c]) for c in range(3)))
        N, X = frame(P, f32(0), fold / W); N[-1] = [f32(1), f32(0), f32(0)]
        g1 = (P, N, X); g2 = mirror(g1, T)
        _, X3 = frame(P, f32(0), f32(1)); g3 = (P, N, X3)
        centre = lambda g: ([[T / f32(2), f32(0), f32(0)] for _ in g[0]], g[1], [[f32(1) - t[0], t[1], t[2]] for t in g[2]])
        _, X5 = frame(g2[0], f32(1), f32(0)); g5 = (g2[0], g2[1], X5)
        groups = [g1, g2, g3, centre(g3), g5, centre(g5)]; tol = 4
    want = []
    for (P, N, X) in groups:
        want += [c for v in P for c in v] + [c for v in N for c in v] + [c for v in X for c in v]
    want.append(fold)
    print(same(floats(got), want, ulps=tol))
)PY", lines);
    ASSERT_EQ(answers.size(), lines.size());
    // The message is cut to the head of the line. The rest holds 91 numbers for perfect binding
    // and 433 for saddle stitching and would bury it.
    for (size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(answers[i], "ok") << lines[i].substr(0, 30);
}

// States the corner rule and the fold length directly, without the Python model. One model object
// is reconfigured throughout, so values left over from the previous book or style would show.
TEST_F(BookModel, PerfectBindingCornersAndSaddleFoldFollowTheThickness) {
    auto thin = Book(10, "<VolumeThickness>0.14</VolumeThickness>", "thin.xml");
    auto thick = Book(10, "<VolumeThickness>7.9</VolumeThickness>", "thick.xml");
    ZTBookViewerBook3DModel model;
    model.SetBook(thin);
    model.Configure(false);
    const float T = model.GetThickness();
    // Guards the premise of the next line: below 8 the radius is T / 8. If a change to the
    // thickness formula pushed this book past 8, the test would stop here and not blame the
    // profile.
    ASSERT_LT(T, 8.0f);
    // Point 2 is where the flat back ends and the corner begins, one radius in from T.
    EXPECT_FLOAT_EQ(model.GetProfile(1).positions[2].x, T - T * 0.125f);
    model.SetBook(thick);
    model.Configure(false);
    ASSERT_GE(model.GetThickness(), 8.0f);
    // From T = 8 on the radius stays at 1 instead of growing with the thickness.
    EXPECT_FLOAT_EQ(model.GetProfile(1).positions[2].x, model.GetThickness() - 1);
    const float width = model.GetWidth();
    model.SetSaddleStitched(1);
    model.Configure(false);
    EXPECT_GT(model.GetFoldLength(), 0.0f);
    // The fold takes its length from the arc and is not added to the page width.
    EXPECT_EQ(model.GetWidth(), width);
    model.SetSaddleStitched(0);
    model.Configure(false);
    // Going back to perfect binding has to clear the fold length, which the saddle configuration
    // had set above 0.
    EXPECT_EQ(model.GetFoldLength(), 0.0f);
}

TEST_F(BookModel, StackFractionsFollowTheModel) {
    std::vector<std::string> lines;
    int n = 0;
    // The first pair names its type and fixes the element type of the list; the bare braces after
    // it convert to that type. The page counts include odd ones, which loading makes even.
    for (const auto& [story, pages] : {std::pair{std::string("<Bind>1</Bind>"), 20}, {"<Bind>0</Bind><Start>1</Start>", 20},
                                       {"<Bind>1</Bind>", 9}, {"<Bind>0</Bind><Start>1</Start>", 13}}) {
        auto book = Book(pages, story, "stack" + std::to_string(n++) + ".xml");
        ZTBookViewerBook3DModel model;
        model.SetBook(book);
        // Current and target spreads are combined freely, so the target may lie before, on or
        // after the current spread. A target of -1 means that none is set. The spreads are put in
        // directly, and no animation or Configure is needed to read the fractions.
        for (int c : {0, 1, 3, 5, book->GetPageCount() - 1})
            for (int t : {-1, 1, 3, 7, book->GetPageCount() - 1}) {
                model.SetCurrentSpread(c);
                model.SetTargetSpread(t);
                for (int turning : {0, 1})
                    lines.push_back(std::to_string(book->GetPageCount()) + " " + std::to_string(book->GetBind()) + " " +
                                    std::to_string(c) + " " + std::to_string(t) + " " + std::to_string(turning) + " | " +
                                    F(model.PositiveStackFraction(turning)) + " " +
                                    F(model.NegativeStackComplement(turning)));
            }
    }
    // An odd count of pages is rounded up to even before it is divided by the page count. With 20
    // pages, bind 1, current 3 and target 7, a turn leaves min(3, 7) = 3, rounded to 4, so 0.2,
    // and max(3, 7) = 7, rounded to 8, so 0.4. With bind 0 the stacks are counted from the other
    // end: 12 / 20 and 16 / 20. Without a target a turn reckons with current + 3.
    const auto answers = testkit::RunPython(std::string(booktest::kFloat32Prelude) + R"PY(
even = lambda a: a + 1 if a > 0 and a % 2 == 1 else a
for line in sys.stdin:
    head, got = line.split('|')
    n, bind, c, t, turning = map(int, head.split())
    if not bind:
        b = c + 1 if not turning else (c + 3 if t < 0 else max(c, t)); pa = n - b - 1
        b = c if not turning or t < 0 else min(c, t); na = n - b - 1
    else:
        pa = c if not turning or t < 0 else min(c, t)
        na = c + 1 if not turning else (c + 3 if t < 0 else max(c, t))
    print(same(floats(got), [f32(even(pa)) / f32(n), f32(even(na)) / f32(n)]))
)PY", lines);
    ASSERT_EQ(answers.size(), lines.size());
    for (size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(answers[i], "ok") << lines[i];
}

TEST(BookQuaternions, AgreeWithScipysRotationsAndSlerp) {
    // Two of the axes are not of unit length, so the axis has to be normalised on the way; the
    // unit norm asked of the Slerp results would fail otherwise. The fourth entry is a product of
    // two quarter turns, like the orientation of a closed book.
    const SBookViewerQuaternion qs[] = {
        QuaternionFromAxisAngle({1, 0, 0}, 1.5707964f), QuaternionFromAxisAngle({0.3f, -1, 2}, 2.5f),
        QuaternionFromAxisAngle({0, 0, 1}, -0.7f), Multiply(QuaternionFromAxisAngle({1, 0, 0}, 1.5707964f),
                                                             QuaternionFromAxisAngle({0, 0, 1}, -1.5707964f)),
        QuaternionFromAxisAngle({-1, 1, 0.5f}, 3.0f)};
    std::vector<std::string> lines;
    // The ends 0 and 1 matter most: there the script demands the input quaternion itself, number
    // for number. An answer with all signs flipped is the same rotation but would fail.
    const float ts[] = {0, 0.25f, 0.5f, 0.8f, 1};
    for (const auto& a : qs) {
        // To a matrix for row vectors and back.
        const auto m = QuaternionToMatrix(a);
        std::string mt;
        for (const auto& row : m)
            for (float v : row) mt += F(v) + " ";
        // The matrix is for row vectors, so the script compares it with the transpose of scipy's.
        // The way back may return the quaternion with opposite sign, and is therefore compared as
        // a rotation.
        lines.push_back("M " + Q(a) + " | " + mt + Q(QuaternionFromMatrix(m)));
        // Both orders of a pair occur, and also each quaternion with itself. In that last case the
        // angle between them is zero, where a plain slerp would divide by the sine of zero.
        for (const auto& b : qs)
            for (float t : ts) lines.push_back("S " + Q(a) + " " + Q(b) + " " + F(t) + " | " + Q(Slerp(a, b, t)));
    }
    // The product has to follow scipy's order: Multiply(a, b) turns by b first and then by a.
    lines.push_back("P " + Q(qs[1]) + " " + Q(qs[2]) + " | " + Q(Multiply(qs[1], qs[2])));
    // Degenerate input must not yield NaN. Normalising four zeros gives the identity 1, 0, 0, 0. A
    // zero axis with angle 1 gives w = cos(0.5), about 0.8776, and zeros, which is not a unit
    // quaternion.
    lines.push_back("Z | " + Q(Normalise({0, 0, 0, 0})) + " " + Q(QuaternionFromAxisAngle({0, 0, 0}, 1)));
    // The comparison uses tolerances in double, not units of float32, so the script does its own
    // imports and leaves out the float32 prelude.
    const auto answers = testkit::RunPython(R"PY(
import sys, numpy as np
from scipy.spatial.transform import Rotation as Rot, Slerp
def rot(w, x, y, z): return Rot.from_quat([x, y, z, w])
def close_rot(a, b): return np.allclose(a.as_matrix(), b.as_matrix(), atol=2e-6)
for line in sys.stdin:
    head, got = line.split('|')
    h = head.split(); kind = h[0]; v = [float(x) for x in h[1:]]; g = [float(x) for x in got.split()]
    if kind == 'M':
        r = rot(*v)
        ok = np.allclose(np.array(g[:9]).reshape(3, 3), r.as_matrix().T, atol=2e-6) and close_rot(rot(*g[9:]), r)
    elif kind == 'S':
        a, b, t = rot(*v[:4]), rot(*v[4:8]), v[8]
        want = Slerp([0, 1], Rot.concatenate([a, b]))([t])[0]
        ok = close_rot(rot(*g), want) and abs(np.linalg.norm(g) - 1) < 1e-6
        if t == 0: ok = ok and g == v[:4]
        if t == 1: ok = ok and g == v[4:8]
    elif kind == 'P':
        ok = close_rot(rot(*g), rot(*v[:4]) * rot(*v[4:8]))
    else:
        # A zero axis stays zero: only the angle's cosine is left.
        ok = g[:4] == [1, 0, 0, 0] and abs(g[4] - np.cos(0.5)) < 1e-7 and g[5:] == [0, 0, 0]
    print('ok' if ok else 'differs: ' + line.strip())
)PY", lines);
    ASSERT_EQ(answers.size(), lines.size());
    for (const auto& a : answers) EXPECT_EQ(a, "ok");
}

TEST_F(BookModel, OrbitAndZoomFollowTheModels) {
    auto book = Book(12, "<BookWidth>182</BookWidth><BookHeight>257</BookHeight>", "orbit.xml");
    // One mouse step in pixels. The flag marks the first step of a drag, at which it is decided
    // whether the view is upside down; later steps keep that decision even if the view tips over
    // meanwhile.
    struct Drag {
        float dx, dy;
        bool first;
    };
    // Level; tipped over so that the drag starts upside down; a long pull into the pitch limit.
    const std::vector<std::pair<SBookViewerQuaternion, std::vector<Drag>>> drags = {
        {{1, 0, 0, 0}, {{30, 10, true}, {-5, 40, false}, {0, 0, false}}},
        {QuaternionFromAxisAngle({1, 0, 0}, 2.8f), {{12, 20, true}, {4, -9, false}}},
        {QuaternionFromAxisAngle({0.2f, 1, 0}, 0.6f), {{0, 900, true}, {3, 900, false}}},
    };
    std::vector<std::string> lines;
    for (const auto& [start, steps] : drags) {
        ZTBookViewerBook3DModel model;
        model.SetBook(book);
        // Orbiting scales by the viewport: 30 pixels across 640 give 30 * 1.33 / 640 * pi, about
        // 0.196 radians of yaw, and 10 pixels down 480 give about 0.065 of pitch. The pull of 900
        // would be 5.9 radians and is held 0.001 short of a right angle.
        model.SetViewport(0, 0, 640, 480);
        model.Configure(true);
        model.SetViewRotation(start);
        std::string text = Q(start);
        for (const auto& d : steps) {
            model.Orbit(d.dx, d.dy, d.first);
            // The rotation is recorded after each step, not just at the end of the drag. The
            // script takes it as the start of its next step, so rounding differences do not add up
            // over a drag.
            text += " ; " + F(d.dx) + " " + F(d.dy) + " " + (d.first ? "1" : "0") + " " + Q(model.GetViewRotation());
        }
        lines.push_back("O " + text);
    }
    // The factors near 1 scale the distance freely. 0.01 and 100 run into the limits, which keep
    // the eye at least the book's diagonal plus the near distance away, and at most the far
    // distance less the diagonal. The diagonal of this book is about 315, so the distance cannot
    // shrink to a hundredth.
    for (float factor : {0.9f, 1.1f, 0.875f, 1.125f, 0.01f, 100.0f}) {
        ZTBookViewerBook3DModel model;
        model.SetBook(book);
        model.Configure(true);
        // Taken as a copy, because Zoom moves the eye and the script needs the place it started
        // from.
        const SBookViewerVector3 before = model.GetEye();
        model.Zoom(factor);
        lines.push_back("Z " + F(factor) + " " + V(before) + " " + F(model.GetNearDistance()) + " " +
                        F(model.GetFarDistance()) + " " + F(model.GetWidth()) + " " + F(model.GetHeight()) + " " +
                        F(model.GetThickness()) + " ; " + V(model.GetEye()));
    }
    // A drag is split into pitch and yaw, changed and put together again; a start that is upside
    // down, such as 2.8 radians about x, reverses the sense of the vertical movement. Rotations
    // count as equal when their dot product is 1 or -1, as q and -q turn alike. Zooming slides the
    // eye along its line to the origin and is compared within one unit in the last place.
    const auto answers = testkit::RunPython(std::string(booktest::kFloat32Prelude) + R"PY(
from scipy.spatial.transform import Rotation as Rot
def to_matrix(w, x, y, z):
    return [[f32(1) - f32(2) * (y * y + z * z), f32(2) * (x * y + w * z), f32(2) * (x * z - w * y)],
            [f32(2) * (x * y - w * z), f32(1) - f32(2) * (x * x + z * z), f32(2) * (y * z + w * x)],
            [f32(2) * (x * z + w * y), f32(2) * (y * z - w * x), f32(1) - f32(2) * (x * x + y * y)]]
def same_rotation(a, b):
    return abs(abs(sum(float(p) * float(q) for p, q in zip(a, b))) - 1) < 2e-6
inverted = False
for line in sys.stdin:
    kind, rest = line.split(None, 1)
    if kind == 'O':
        parts = rest.split(';'); q = floats(parts[0]); ok = True
        for step in parts[1:]:
            v = step.split(); dx, dy, first = f32(v[0]), f32(v[1]), v[2] == '1'; got = floats(' '.join(v[3:]))
            nx = dx * f32(1.33) / f32(640); ny = dy / f32(480)
            if np.sqrt(nx * nx + ny * ny) == 0:
                ok = ok and same_rotation(got, q); continue
            m = to_matrix(*q)
            pitch = np.arctan2(-m[2][1], m[1][1]); yaw = np.arctan2(-m[0][2], m[0][0])
            if first: inverted = m[2][2] < 0
            if inverted: ny = -ny
            pitch = min(max(pitch + ny * f32(3.1415927), f32(-1.5697963)), f32(1.5697963)); yaw = yaw + nx * f32(3.1415927)
            sp, cp, sy, cy = np.sin(pitch), np.cos(pitch), np.sin(yaw), np.cos(yaw)
            r = Rot.from_matrix(np.array([[cy, 0, -sy], [sp * sy, cp, sp * cy], [cp * sy, -sp, cp * cy]], dtype=np.float64).T)
            x, y, z, w = r.as_quat(); q = [f32(w), f32(x), f32(y), f32(z)]
            ok = ok and same_rotation(got, q)
            q = got
        print('ok' if ok else 'differs: ' + line.strip())
    else:
        head, got = rest.split(';')
        factor, ex, ey, ez, near, far, W, H, T = floats(head)
        d = np.sqrt(W * W + H * H + T * T)
        v = [-ex, -ey, -ez]; g = np.sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2])
        l = min(max(g * factor, d + near), far - d)
        want = [f32(0), f32(0), l] if g == 0 else [-(v[k] * (l / g)) for k in range(3)]
        print(same(floats(got), want, ulps=1))
)PY", lines);
    ASSERT_EQ(answers.size(), lines.size());
    for (size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(answers[i], "ok") << lines[i];
}

TEST(BookHitTest, AnswersTheFirstOutlineHitAsTheModelSays) {
    ZTBookViewerBook3DModel model;
    // Outline 0 wound positively (seen from the front when its flag is 1), 1 negatively, 2 degenerate, 3
    // with three points only (never tested).
    const std::vector<std::vector<std::array<float, 2>>> outlines = {
        {{{10, 10}}, {{100, 10}}, {{10, 100}}, {{100, 100}}},
        {{{110, 10}}, {{110, 100}}, {{200, 10}}, {{200, 100}}},
        {{{0, 0}}, {{0, 0}}, {{0, 0}}, {{0, 0}}},
        {{{0, 0}}, {{300, 0}}, {{0, 300}}}};
    // The index matters as well as the shape: outlines 0 and 2 are tested for positive winding and
    // answer 3, outlines 1 and 3 for negative winding and answer 2.
    for (int i = 0; i < 4; ++i) model.SetPageOutline(i, outlines[size_t(i)]);
    std::string outlineText;
    for (const auto& o : outlines) {
        outlineText += std::to_string(o.size());
        for (const auto& p : o) outlineText += " " + F(p[0]) + " " + F(p[1]);
        outlineText += " ;";
    }
    // A grid of 43 by 23 points that covers both quadrilaterals, their edges and the gap between
    // them. Steps of 5 are exact in float, so points meant to lie on an edge do lie on it.
    std::vector<std::string> lines;
    for (float y = 0; y <= 110; y += 5)
        for (float x = 0; x <= 210; x += 5)
            lines.push_back(F(x) + " " + F(y) + " " + std::to_string(model.HitTest(x, y)));
    // Just past the diagonal x + y = 110 on which the two triangles of outline 0 meet, so the
    // second triangle has to answer. Points on the diagonal itself belong to neither.
    lines.push_back("55 55.5 " + std::to_string(model.HitTest(55, 55.5f)));
    // The outlines go in front so that the script has read them before the first point. It answers
    // that line too, which keeps answers and lines at the same index; the loop below therefore
    // starts at 1.
    lines.insert(lines.begin(), outlineText);
    // Each outline is split into the triangles 0, 1, 2 and 3, 2, 1. A point is inside when all
    // three edge products have the sign its flag asks for: (20, 20) gives 900, 900 and 6300 in
    // outline 0. Zero counts as outside, so the degenerate outline is never hit.
    const auto answers = testkit::RunPython(std::string(booktest::kFloat32Prelude) + R"PY(
outlines = None
for line in sys.stdin:
    if outlines is None:
        outlines = []
        for part in line.split(';')[:-1]:
            v = part.split(); n = int(v[0]); pts = [(f32(v[1 + 2 * i]), f32(v[2 + 2 * i])) for i in range(n)]
            outlines.append(pts)
        print('outlines'); continue
    xs, ys, got = line.split(); x, y = f32(xs), f32(ys)
    def inside(a, b, c, flag):
        e1 = (y - c[1]) * (a[0] - c[0]) - (a[1] - c[1]) * (x - c[0])
        e2 = (y - a[1]) * (b[0] - a[0]) - (b[1] - a[1]) * (x - a[0])
        e3 = (y - c[1]) * (c[0] - b[0]) - (x - c[0]) * (c[1] - b[1])
        return (e1 < 0 and e2 < 0 and e3 < 0) if flag == 0 else (e1 > 0 and e2 > 0 and e3 > 0)
    want = 0
    for i, p in enumerate(outlines):
        if len(p) != 4: continue
        flag = 1 if i in (0, 2) else 0
        if inside(p[0], p[1], p[2], flag) or inside(p[3], p[2], p[1], flag):
            want = 3 if i in (0, 2) else 2; break
    print('ok' if int(got) == want else 'differs: %s want %d' % (line.strip(), want))
)PY", lines);
    ASSERT_EQ(answers.size(), lines.size());
    int hits = 0;
    for (size_t i = 1; i < answers.size(); ++i) {
        EXPECT_EQ(answers[i], "ok");
        // The line ends with the model's own answer, 0 for a miss and 2 or 3 for a hit.
        hits += lines[i].back() != '0';
    }
    EXPECT_GT(hits, 20);  // the model answers hits for the grid, not only zeros
    EXPECT_EQ(model.HitTest(50, 10), 0);  // on an edge: outside
    EXPECT_EQ(model.HitTest(20, 20), 3);
    EXPECT_EQ(model.HitTest(150, 50), 2);
}

// One model goes through opening, turning, jumping and closing, so each part starts from the state
// the previous one left. Moving or removing a part changes the spreads expected after it.
TEST_F(BookModel, AnimationSequencesEndWhereTheyShould) {
    auto book = Book(8, "<Bind>1</Bind>", "anim.xml");
    ZTBookViewerBook3DModel model;
    model.SetBook(book);
    model.SetViewport(0, 0, 640, 480);
    model.Configure(true);
    // Plays a whole animation. FinishAnimation has to clear the kind and the turning flag,
    // whatever kind was played.
    auto run = [&](int kind) {
        model.StartAnimation(kind);
        for (float t : {0.0f, 0.3f, 0.7f, 1.0f}) model.Animate(t);
        model.FinishAnimation();
        EXPECT_EQ(model.GetAnimationKind(), 0);
        EXPECT_EQ(model.IsTurning(), 0);
    };
    // Open: tilted 10 degrees about x, the camera reset, the cover on the far side.
    model.Orbit(40, 0, true);
    run(ZTBookViewerBook3DModel::kOpenClose);
    EXPECT_EQ(model.GetOpenState(), 1.0f);
    // Built with the same double product and single narrowing as the field of view, because the
    // comparison is exact: w = cos(5 degrees), about 0.996. Had the orbit of 40 pixels survived
    // the opening, its yaw of 0.26 radians would show in w.
    const auto tilt = QuaternionFromAxisAngle({1, 0, 0}, float(-10 * kBookDegree));
    EXPECT_EQ(model.GetViewRotation().w, tilt.w);
    EXPECT_EQ(model.GetViewRotation().x, tilt.x);
    EXPECT_EQ(model.GetEye().z, model.EyeOffset().z);
    EXPECT_EQ(model.GetTurnPosition(), model.ForwardEnd());
    model.Configure(true);
    // The two orientations can be told apart by w alone: about 0.707 when opened and 0.5 when
    // closed.
    EXPECT_EQ(model.GetBookRotation().w, model.OrientationFor(1).w);
    // Forward from 1 to 3, then 5, then 7 (the last spread), where a forward turn stays.
    model.StartAnimation(ZTBookViewerBook3DModel::kTurnForward);
    // The turn position is already set by StartAnimation, before the first Animate. From there it
    // runs evenly, with 0 at the half.
    EXPECT_EQ(model.GetTurnPosition(), -1.0f);
    EXPECT_EQ(model.GetTargetSpread(), 3);
    model.Animate(0.5f);
    EXPECT_EQ(model.GetTurnPosition(), 0.0f);
    EXPECT_EQ(model.IsTurning(), 1);
    model.Animate(1);
    EXPECT_EQ(model.GetTurnPosition(), 1.0f);
    model.FinishAnimation();
    // Finishing turns the target into the current spread and sets the target back to -1, so that
    // no turn is pending.
    EXPECT_EQ(model.GetCurrentSpread(), 3);
    EXPECT_EQ(model.GetTargetSpread(), -1);
    run(ZTBookViewerBook3DModel::kTurnForward);
    run(ZTBookViewerBook3DModel::kTurnForward);
    EXPECT_EQ(model.GetCurrentSpread(), 7);
    model.StartAnimation(ZTBookViewerBook3DModel::kTurnForward);
    // At the last spread the target is the current spread and not -1. The animation still plays
    // and ends where it began.
    EXPECT_EQ(model.GetTargetSpread(), 7);
    model.Animate(1);
    model.FinishAnimation();
    EXPECT_EQ(model.GetCurrentSpread(), 7);
    // Back runs from 1 to -1.
    model.StartAnimation(ZTBookViewerBook3DModel::kTurnBack);
    EXPECT_EQ(model.GetTurnPosition(), 1.0f);
    model.Animate(1);
    EXPECT_EQ(model.GetTurnPosition(), -1.0f);
    model.FinishAnimation();
    EXPECT_EQ(model.GetCurrentSpread(), 5);
    // A jump back to 1 runs like a back turn, one forward to 7 like a forward one.
    model.SetTargetSpread(1);
    // A jump needs its target before it starts, because the comparison with the current spread
    // picks the direction: 1 lies before 5, so the page runs from 1 to -1.
    model.StartAnimation(ZTBookViewerBook3DModel::kJump);
    EXPECT_EQ(model.GetTurnPosition(), 1.0f);
    model.Animate(1);
    EXPECT_EQ(model.GetTurnPosition(), -1.0f);
    model.FinishAnimation();
    EXPECT_EQ(model.GetCurrentSpread(), 1);
    model.SetTargetSpread(7);
    model.StartAnimation(ZTBookViewerBook3DModel::kJump);
    EXPECT_EQ(model.GetTurnPosition(), -1.0f);
    model.Animate(0.5f);
    EXPECT_EQ(model.GetTurnPosition(), 0.0f);
    // Finished at the half on purpose. The spread must still become 7, since it is FinishAnimation
    // and not the last Animate that brings the book to its target.
    model.FinishAnimation();
    EXPECT_EQ(model.GetCurrentSpread(), 7);
    // Close: the identity view, the closed orientation.
    run(ZTBookViewerBook3DModel::kOpenClose);
    // The same kind of animation that opened the book closes it again, as the direction follows
    // from the open state.
    EXPECT_EQ(model.GetOpenState(), 0.0f);
    EXPECT_EQ(model.GetViewRotation().w, 1.0f);
    EXPECT_EQ(model.GetViewRotation().x, 0.0f);
    EXPECT_EQ(model.GetBookRotation().w, model.OrientationFor(0).w);
}

// Mirrors the turns above: with bind 0 a forward turn runs from 1 to -1 and a back turn from -1 to
// 1. The book is not opened first, which turning does not require.
TEST_F(BookModel, WithTheBindFlagClearTurnsRunTheOtherWay) {
    auto book = Book(8, "<Bind>0</Bind><Start>1</Start>", "anim0.xml");
    ZTBookViewerBook3DModel model;
    model.SetBook(book);
    model.Configure(true);
    model.StartAnimation(ZTBookViewerBook3DModel::kTurnForward);
    EXPECT_EQ(model.GetTurnPosition(), 1.0f);
    model.Animate(1);
    EXPECT_EQ(model.GetTurnPosition(), -1.0f);
    model.FinishAnimation();
    model.StartAnimation(ZTBookViewerBook3DModel::kTurnBack);
    EXPECT_EQ(model.GetTurnPosition(), -1.0f);
    model.Animate(1);
    EXPECT_EQ(model.GetTurnPosition(), 1.0f);
}

// No viewport is set here. Dividing the drag by a width of zero would give infinity, its sine NaN,
// and from then on the view rotation could not recover.
TEST(BookModelEdges, AViewportOfNoSizeLeavesTheOrbitAlone) {
    ZTBookViewerBook3DModel model;
    model.Configure(true);
    model.Orbit(10, 10, true);
    EXPECT_EQ(model.GetViewRotation().w, 1.0f);
    EXPECT_FALSE(std::isnan(model.GetViewRotation().x));
}

} // namespace
