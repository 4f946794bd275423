/*
 * Checks the in-place 4x4 matrix routines by sending points with known images through them. Every
 * case starts from LWMatrixIdentity, changes the matrix by a turn, a product or a direct write,
 * then compares either the output of LWMatrixTransformPoint or the entries themselves. The
 * expected values pin the convention: points are row vectors, row 3 holds the translation, and a
 * positive angle in radians turns by the right-hand rule.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "lightwave/LWMatrix4.h"

namespace {

TEST(LWMatrix4, AQuarterTurnAboutYTakesXToMinusZ) {
    for (int axis : {'y', 'h'}) {
        LWMatrix4 m;
        LWMatrixIdentity(&m);
        LWMatrixRotate(&m, M_PI / 2, axis);
        const double p[3] = {1, 0, 0};
        double out[3];
        LWMatrixTransformPoint(&m, p, out);
        // M_PI / 2 is rounded, so its cosine is about 6e-17 instead of 0; the tolerance absorbs
        // that.
        EXPECT_NEAR(out[0], 0, 1e-15);
        EXPECT_NEAR(out[1], 0, 1e-15);
        EXPECT_NEAR(out[2], -1, 1e-15);
    }
}

TEST(LWMatrix4, PitchAndBankTurnAboutXAndZ) {
    struct Case {
        int axis;
        double p[3], expected[3];
    } cases[] = {
        {'x', {0, 1, 0}, {0, 0, 1}}, {'p', {0, 0, 1}, {0, -1, 0}},
        {'z', {1, 0, 0}, {0, 1, 0}}, {'b', {0, 1, 0}, {-1, 0, 0}},
    };
    for (const auto& k : cases) {
        LWMatrix4 m;
        LWMatrixIdentity(&m);
        LWMatrixRotate(&m, M_PI / 2, k.axis);
        double out[3];
        LWMatrixTransformPoint(&m, k.p, out);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], k.expected[i], 1e-15) << char(k.axis);
    }
}

TEST(LWMatrix4, ATurnAndItsInverseGiveTheMatrixBack) {
    LWMatrix4 m;
    LWMatrixIdentity(&m);
    m.m[3][0] = 5, m.m[1][2] = 0.5;
    const LWMatrix4 start = m;
    LWMatrixRotate(&m, 0.7, 'z');
    LWMatrixRotate(&m, -0.7, 'z');
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(m.m[r][c], start.m[r][c], 1e-15);
    // The axis letter is the low byte; an unknown one changes nothing.
    LWMatrixRotate(&m, 1.0, 'q');
    LWMatrixRotate(&m, 1.0, 0x100 | 'q');
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(m.m[r][c], start.m[r][c], 1e-15);
    LWMatrix4 n;
    LWMatrixIdentity(&n);
    // With the 0x100 bit ignored this is a plain y turn, so row 0, the image of the x axis,
    // becomes (0, 0, -1).
    LWMatrixRotate(&n, M_PI / 2, 0x100 | 'y');
    EXPECT_NEAR(n.m[0][2], -1, 1e-15);
}

TEST(LWMatrix4, TransformAddsTheTranslationRow) {
    LWMatrix4 m;
    LWMatrixIdentity(&m);
    m.m[3][0] = 5, m.m[3][1] = 6, m.m[3][2] = 7;
    const double p[3] = {1, 2, 3};
    double out[3];
    LWMatrixTransformPoint(&m, p, out);
    EXPECT_EQ(out[0], 6);
    EXPECT_EQ(out[1], 8);
    EXPECT_EQ(out[2], 10);
}

TEST(LWMatrix4, PreMultiplyAppliesTheNewMatrixFirst) {
    LWMatrix4 m, r;
    LWMatrixIdentity(&m);
    m.m[3][0] = 1;  // translate x by 1
    LWMatrixIdentity(&r);
    r.m[0][0] = 2;  // scale x by 2
    LWMatrixPreMultiply(&m, &r);
    const double p[3] = {3, 0, 0};
    double out[3];
    LWMatrixTransformPoint(&m, p, out);
    // The new matrix goes on the left of the product: 3 * 2 + 1 = 7, where the opposite order
    // would give (3 + 1) * 2 = 8.
    EXPECT_EQ(out[0], 7);  // scaled, then moved
}

} // namespace
