/*
 * Checks the gizmo geometry helpers on small cases that can be worked out by hand: ring points,
 * bone and arrow-head quads, the nearest-point search and axis building. Rounded results go
 * through a tolerance, exact ones through EXPECT_EQ. Where a test must show that nothing was
 * written, the output array holds a marker value beforehand.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "n3dcore/ik/N3DGizmoGeometry.h"
#include "n3dcore/scene/N3DAxes.h"

using namespace N3DCore;
using Imath::M33f;
using Imath::V3f;

namespace {

void ExpectNear(const V3f& a, const V3f& b, float tol, const char* what) {
    EXPECT_LT((a - b).length(), tol) << what << ": (" << a.x << ", " << a.y << ", " << a.z << ") against (" << b.x << ", "
                                     << b.y << ", " << b.z << ")";
}

} // namespace

TEST(N3DGizmoGeometry, ArcPointsCloseTheRing) {
    // 32 steps write 33 points, both ends included, so the array needs one element more than the
    // step count.
    V3f ring[33];
    BuildArcPoints(ring, 32, V3f(1, 2, 3), V3f(0, 1, 0), V3f(1, 0, 0), 2.0f, 0.0f, 6.2831855f);
    ExpectNear(ring[32], ring[0], 1e-5f, "closed");
    ExpectNear(ring[0], V3f(3, 2, 3), 1e-6f, "start on the cosine axis");
    // Step 8 of 32 is a quarter turn: centre (1, 2, 3) plus 2 along y gives (1, 4, 3).
    ExpectNear(ring[8], V3f(1, 4, 3), 1e-5f, "a quarter on the sine axis");
    for (const V3f& p : ring) EXPECT_NEAR((p - V3f(1, 2, 3)).length(), 2.0f, 1e-5f);
    // No steps: the start point alone, nothing divided by zero.
    V3f one[2] = {V3f(9), V3f(9)};
    BuildArcPoints(one, 0, V3f(0), V3f(0, 1, 0), V3f(1, 0, 0), 1.0f, 0.5f, 2.0f);
    ExpectNear(one[0], V3f(std::cos(0.5f), std::sin(0.5f), 0), 1e-6f, "start");
    EXPECT_EQ(one[1], V3f(9)) << "one point written";
}

TEST(N3DGizmoGeometry, BoneQuads) {
    V3f nearQuad[4], farQuad[4];
    // A bone along the frame's y axis takes the frame's z axis as reference.
    const M33f frame;
    ASSERT_TRUE(BuildBoneQuads(nearQuad, farQuad, V3f(0), V3f(0, 1, 0), &frame, 1.0f, 10.0f));
    const float b = 0.4f;
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(nearQuad[i].y, 0.1f, 1e-6f);
        EXPECT_NEAR(farQuad[i].y, 0.9f, 1e-6f);
        EXPECT_NEAR((nearQuad[i] - V3f(0, 0.1f, 0)).length(), b, 1e-6f);
        EXPECT_NEAR((farQuad[i] - V3f(0, 0.9f, 0)).length(), b / 2, 1e-6f);
    }
    // v = normalise(z x y) = -x, u = normalise(y x v) = z: the corners lie on (u + v) and (v - u).
    ExpectNear(nearQuad[0], V3f(0, 0.1f, 0) + b * V3f(-1, 0, 1).normalized(), 1e-6f, "first corner");
    ExpectNear(nearQuad[1], V3f(0, 0.1f, 0) + b * V3f(-1, 0, -1).normalized(), 1e-6f, "second corner");
    // Short bones by their length, long ones by the maximum.
    ASSERT_TRUE(BuildBoneQuads(nearQuad, farQuad, V3f(0), V3f(5, 0, 0), nullptr, 0.5f, 0.3f));
    // The corner distance is 0.4 x scale x length, capped by the last argument: 0.4 x 0.5 x 5 =
    // 1.0 is cut to 0.3.
    EXPECT_NEAR((nearQuad[0] - V3f(0.5f, 0, 0)).length(), 0.3f, 1e-6f);
    ASSERT_TRUE(BuildBoneQuads(nearQuad, farQuad, V3f(0), V3f(0.5f, 0, 0), nullptr, 0.5f, 0.3f));
    // Here 0.4 x 0.5 x 0.5 = 0.1 stays below the cap.
    EXPECT_NEAR((nearQuad[0] - V3f(0.05f, 0, 0)).length(), 0.1f, 1e-6f);
    EXPECT_FALSE(BuildBoneQuads(nearQuad, farQuad, V3f(1, 2, 3), V3f(1, 2, 3), &frame, 1.0f, 1.0f)) << "no length";
}

TEST(N3DGizmoGeometry, ArrowHeadQuad) {
    V3f quad[4] = {V3f(7), V3f(7), V3f(7), V3f(7)};
    BuildArrowHeadQuad(quad, V3f(0), V3f(0, 0, 2), nullptr, 0.25f, 0.1f);
    // The head sits a quarter of the length back from the tip, 2 - 0.25 x 2 = 1.5, and its half
    // side is 0.1 x 2 = 0.2.
    const V3f c(0, 0, 1.5f);
    for (const V3f& p : quad) {
        EXPECT_NEAR(p.z, 1.5f, 1e-6f);
        EXPECT_NEAR((p - c).length(), 0.2f * std::sqrt(2.0f), 1e-6f);
    }
    // Corners 0 and 2 must be diagonal, so the corners run round the quad and its outline does not
    // cross itself.
    ExpectNear(quad[0] + quad[2], 2.0f * c, 1e-6f, "opposite corners");
    V3f untouched[4] = {V3f(7), V3f(7), V3f(7), V3f(7)};
    BuildArrowHeadQuad(untouched, V3f(1), V3f(1), nullptr, 0.25f, 0.1f);
    EXPECT_EQ(untouched[0], V3f(7)) << "nothing written without cross axes";
}

TEST(N3DGizmoGeometry, NearestPointAndAxes) {
    EXPECT_EQ(FindNearestPoint({}, 0, 0, 0), -1);
    EXPECT_EQ(FindNearestPoint({V3f(1, 0, 0), V3f(-1, 0, 0), V3f(0, 0.5f, 0)}, 0, 0, 0), 2);
    EXPECT_EQ(FindNearestPoint({V3f(1, 0, 0), V3f(-1, 0, 0)}, 0, 0, 0), 0) << "the first of equals";
    V3f v(0, 3, 4);
    EXPECT_TRUE(NormalizeIfPossible(v));
    EXPECT_EQ(v, V3f(0, 0.6f, 0.8f));
    V3f zero(0);
    EXPECT_FALSE(NormalizeIfPossible(zero));
    V3f out, c;
    // c is reference x axis (y x z = x) and out is axis x c (z x x = y), both of unit length
    // although the axis has length 2.
    ASSERT_TRUE(BuildOrthonormalAxes(V3f(0, 0, 2), V3f(0, 1, 0), out, c));
    EXPECT_EQ(c, V3f(1, 0, 0));
    EXPECT_EQ(out, V3f(0, 1, 0));
    // A reference parallel to the axis has a zero cross product and spans no plane.
    EXPECT_FALSE(BuildOrthonormalAxes(V3f(0, 1, 0), V3f(0, 2, 0), out, c));
}
