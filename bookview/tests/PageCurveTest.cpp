// The page curve against a numpy float32 model of its formulas: rest curve, hinged sheets and their backs,
// turning sheets, mirroring, easing and the offset; the lift limit and a build skipped for an equal key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bookview/ZTBookViewerBookPageCurve.h"
#include "bookview/tests/Float32Oracle.h"
#include "bookview/tests/PageCurveModel.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;
using booktest::F;

namespace {

struct CurveCase {
    int kind;
    float width, total, hinge, turn;
    SBookViewerVector3 offset;
    int mirror, ease;
};

const CurveCase kCases[] = {
    {0, 210, 0, 3, 0, {0, 0, 0}, 0, 1},       // upright: clipped to its width, last u exactly 1
    {0, 210, 0, 3, 0.5f, {0, 0, 0}, 0, 1},
    {0, 210, 0, 3, 1, {1, 2, 3}, 0, 1},       // flat: the rest curve moved right
    {0, 210, 0, 80, 0.3f, {0, 0, 0}, 1, 1},   // hinge beyond the lift limit, mirrored
    {0, 40, 0, 30, 0.7f, {0, 0, 0}, 0, 1},    // a small page: limit width / 2
    {1, 210, 0, 4, 0.25f, {0, 0, 0}, 0, 1},
    {1, 182, 0, 4, 0.9f, {0.5f, 0, -2}, 1, 1},
    {2, 210, 6, 2, -1, {0, 0, 0}, 0, 1},
    {2, 210, 6, 2, -0.3f, {0, 0, 0}, 0, 1},
    {2, 210, 6, 2, 0.7f, {0, 0, 0}, 0, 0},
    {2, 210, 6, 2, 1, {0, 0, 0}, 1, 1},
    {2, 257, 120, 90, 0.1f, {0, 1, 0}, 1, 0},  // both sides clamped
    {2, 210, 1, 3, 0.4f, {0, 0, 0}, 0, 1},      // a negative side becomes 0
    {5, 90, 2, 1, 0.5f, {0, 0, 0}, 0, 1},       // any other kind turns
};

std::string Line(const CurveCase& c, const ZTBookViewerBookPageCurve& curve) {
    std::vector<float> values;
    booktest::Append(values, curve.Positions());
    booktest::Append(values, curve.Normals());
    booktest::Append(values, curve.TexCoords());
    return std::to_string(c.kind) + " " + F(c.width) + " " + F(c.total) + " " + F(c.hinge) + " " + F(c.turn) + " " +
           F(c.offset.x) + " " + F(c.offset.y) + " " + F(c.offset.z) + " " + std::to_string(c.mirror) + " " +
           std::to_string(c.ease) + " | " + booktest::Floats(values);
}

const char* kModel = R"PY(
for line in sys.stdin:
    head, got = line.split('|')
    h = head.split()
    kind, mirror, ease = int(h[0]), int(h[8]), int(h[9])
    W, total, hinge, turn, ox, oy, oz = [f32(v) for v in h[1:8]]
    pos, nor, tex = build(kind, W, total, hinge, turn, (ox, oy, oz), mirror, ease)
    want = [c for v in pos + nor + tex for c in v]
    print(same(floats(got), want))
)PY";

TEST(BookPageCurve, FollowsTheFloat32ModelOfItsFormulas) {
    std::vector<std::string> lines;
    for (const auto& c : kCases) {
        ZTBookViewerBookPageCurve curve;
        ASSERT_TRUE(curve.Build(c.kind, c.width, c.total, c.hinge, c.turn, c.offset, c.mirror, c.ease));
        ASSERT_GT(curve.Positions().size(), 1u);
        EXPECT_EQ(curve.Positions().size(), curve.Normals().size());
        EXPECT_EQ(curve.Positions().size(), curve.TexCoords().size());
        lines.push_back(Line(c, curve));
    }
    const auto answers = testkit::RunPython(std::string(booktest::kFloat32Prelude) + booktest::kPageCurveModel + kModel, lines);
    ASSERT_EQ(answers.size(), lines.size());
    for (size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(answers[i], "ok") << "case " << i;
}

TEST(BookPageCurve, AnUprightSheetIsAVerticalLineCutToItsWidth) {
    ZTBookViewerBookPageCurve curve;
    curve.Build(0, 210, 0, 3, 0, {}, 0, 1);
    const auto& p = curve.Positions();
    // The sampled length reaches the width only at the last sample's end: cut there, its u exactly 1.
    // Straight up; the sampling pushes it by the hinge distance along its normal (-1, 0), onto x = 0.
    for (const auto& v : p) EXPECT_FLOAT_EQ(v.x, 0.0f);
    EXPECT_NEAR(p.back().y, 210.0f, 1e-3);
    EXPECT_EQ(curve.TexCoords().back().x, 1.0f);
    // Flat on the table the sheet keeps all its samples, its last u just short of 1.
    curve.Build(0, 210, 0, 3, 1, {}, 0, 1);
    if (curve.Positions().size() == 100u) EXPECT_LT(curve.TexCoords().back().x, 1.0f);
    else EXPECT_EQ(curve.TexCoords().back().x, 1.0f);
}

TEST(BookPageCurve, ASmallPageIsTheHundredUnitCurveScaledDown) {
    ZTBookViewerBookPageCurve small, large;
    small.Build(0, 40, 0, 1, 1, {}, 0, 1);
    large.Build(0, 100, 0, 1, 1, {}, 0, 1);
    EXPECT_FLOAT_EQ(small.GetLiftLimit(), 20.0f);
    EXPECT_FLOAT_EQ(large.GetLiftLimit(), 50.0f);
    for (size_t i = 0; i < 8; ++i) EXPECT_NEAR(small.GetRestCurve()[i], large.GetRestCurve()[i] * 0.4f, 1e-3) << i;
}

TEST(BookPageCurve, MirroringMapsUToItsComplement) {
    ZTBookViewerBookPageCurve plain, mirrored;
    plain.Build(0, 210, 0, 3, 0.6f, {}, 0, 1);
    mirrored.Build(0, 210, 0, 3, 0.6f, {}, 1, 1);
    ASSERT_EQ(plain.Positions().size(), mirrored.Positions().size());
    for (size_t i = 0; i < plain.Positions().size(); ++i) {
        EXPECT_EQ(mirrored.Positions()[i].x, -plain.Positions()[i].x);
        EXPECT_EQ(mirrored.TexCoords()[i].x, 1 - plain.TexCoords()[i].x);
    }
}

TEST(BookPageCurve, AnEqualKeyLeavesTheArraysAlone) {
    ZTBookViewerBookPageCurve curve;
    curve.Build(2, 210, 6, 2, 0.25f, {}, 0, 1);
    const SBookViewerVector3* before = curve.Positions().data();
    const auto copy = curve.Positions();
    curve.Build(2, 210, 6, 2, 0.25f, {}, 0, 1);
    EXPECT_EQ(curve.Positions().data(), before);
    ASSERT_EQ(curve.Positions().size(), copy.size());
    curve.Build(2, 210, 6, 2, 0.5f, {}, 0, 1);
    EXPECT_NE(curve.Positions()[50].x, copy[50].x);
}

TEST(BookPageCurve, ASheetOfNoWidthHasNoPoints) {
    ZTBookViewerBookPageCurve curve;
    for (int kind : {0, 1, 2}) {
        curve.Build(kind, 210, 6, 2, 0.5f, {}, 0, 1);
        ASSERT_FALSE(curve.Positions().empty());
        curve.Build(kind, 0, 6, 2, 0.5f, {}, 0, 1);
        EXPECT_TRUE(curve.Positions().empty()) << kind;
        EXPECT_TRUE(curve.Normals().empty());
        EXPECT_TRUE(curve.TexCoords().empty());
    }
}

} // namespace
