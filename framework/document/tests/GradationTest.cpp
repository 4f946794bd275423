/*
 * Exercises the gradation itself: an ordered list of nodes with colour, opacity and an optional
 * curve, and the tables built from it. Nodes go in by position, BuildPlainTable or
 * BuildTableWithColors turns them into entries of 32-bit channels, and the samplers fold a
 * position by repeat mode and read those entries. Positions and blend weights are fixed point with
 * 32768 as 1.0, which is where the exact expected values come from. The rest covers copying, the
 * big-endian byte form written by WriteData and read by ReadData, and curves with unusable points.
 */
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "framework/document/render/ZTGradation.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "framework/document/tests/RenderTestKit.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;
using rendertest::DataOf;
using rendertest::PutDouble;
using rendertest::PutU32;

namespace {

constexpr uint32_t kFull = 0xFFFFFFFFu;

SGradationTable Opaque(uint32_t r, uint32_t g, uint32_t b) { return {r, g, b, kFull}; }

// The node returned is shared with the gradation, so tests go on changing it after it is added.
// AddNode gives null for a position outside 0 to 1, which must not be passed here.
std::shared_ptr<SGradationNode> AddColored(ZTGradation& gradation, double position, uint8_t r, uint8_t g, uint8_t b) {
    auto node = gradation.AddNode(position);
    node->color.SetRGB8(r, g, b);
    return node;
}

// Stands for the number of nodes given. 0xFFFFFFFF cannot serve, because a test passes it as a
// false count of its own.
constexpr uint32_t kCountOfNodes = 0xFFFFFFFEu;

// A gradation form with the given sizes; each node (r, g, b, opacity, flags, position, points).
std::vector<uint8_t> Form(uint32_t headerSize, uint32_t nodeSize, uint32_t pointSize,
                          const std::vector<std::vector<uint32_t>>& nodes, const std::vector<double>& points,
                          uint32_t count = kCountOfNodes) {
    std::vector<uint8_t> bytes;
    PutU32(bytes, headerSize);
    PutU32(bytes, nodeSize);
    PutU32(bytes, count == kCountOfNodes ? uint32_t(nodes.size()) : count);
    PutU32(bytes, pointSize);
    // A longer header is filled with 0xEE, a shorter one cut off: with size 12 the point size is
    // lost. The filler is not zero, so a reader that fails to skip it gets visibly wrong values.
    bytes.resize(headerSize, 0xEE);
    for (const auto& node : nodes) {
        for (uint32_t v : node) PutU32(bytes, v);
        // Seven words take 28 bytes. The subtraction is unsigned and a nodeSize under 28 would
        // wrap, so such a form has to be made without nodes; the same goes for points and 16.
        bytes.resize(bytes.size() + (nodeSize - 28), 0xEE);
    }
    for (size_t i = 0; i + 1 < points.size(); i += 2) {
        PutDouble(bytes, points[i]);
        PutDouble(bytes, points[i + 1]);
        bytes.resize(bytes.size() + (pointSize - 16), 0xEE);
    }
    return bytes;
}

} // namespace

TEST(GradationTest, ResetIsBlackToWhiteEasedByTheDefaultCurve) {
    ZTGradation gradation;
    gradation.Reset();
    SGradationTableVector table;
    gradation.BuildPlainTable(5, table);
    ASSERT_EQ(5u, table.size());
    EXPECT_EQ(Opaque(0, 0, 0), table[0]);
    EXPECT_EQ(Opaque(kFull, kFull, kFull), table[4]);
    // The middle of the segment weighs exactly one half: (0xFFFFFFFF * 16384 + 16384) >> 15.
    EXPECT_EQ(0x80000000u, table[2].red);
    // A quarter of the way along the eased weight stays below a quarter.
    EXPECT_GT(table[1].red, 0u);
    // 0x40000000 is a quarter of the full channel and 0xC0000000 three quarters: the default curve
    // lags behind a straight line at first and is ahead of it later.
    EXPECT_LT(table[1].red, 0x40000000u);
    EXPECT_GT(table[3].red, 0xC0000000u);
}

TEST(GradationTest, NodesOfEqualPositionMakeAHardEdge) {
    ZTGradation gradation;
    AddColored(gradation, 0, 255, 0, 0);
    AddColored(gradation, 0.5, 0, 255, 0);
    // A node of equal position goes in after the one already there, so blue becomes node 2 and
    // green stays node 1.
    AddColored(gradation, 0.5, 0, 0, 255);
    AddColored(gradation, 1, 255, 255, 255);
    ASSERT_EQ(4, gradation.GetNodeCount());
    EXPECT_EQ(0u, gradation.GetNode(2)->color.GetRed());
    EXPECT_EQ(kFull, gradation.GetNode(2)->color.GetBlue());
    SGradationTableVector table;
    gradation.BuildPlainTable(5, table);
    // Entry 1 blends red into green; entry 2, the first at the shared position, is already the later node.
    EXPECT_EQ(0u, table[1].blue);
    EXPECT_GT(table[1].green, 0u);
    EXPECT_EQ(Opaque(0, 0, kFull), table[2]);
}

TEST(GradationTest, ColourNeverBlendsTowardsATransparentNode) {
    ZTGradation gradation;
    auto clear = AddColored(gradation, 0, 0, 0, 0);
    // The transparent node is black, so colour mixed in from it would show as a red below the full
    // value; only alpha may change along the table.
    clear->opacity.Set32(0);
    AddColored(gradation, 1, 255, 0, 0);
    SetNodeCurveEnabled(*clear, true);
    *clear->curve = {{0, 0}, {1, 1}};
    SGradationTableVector table;
    gradation.BuildPlainTable(5, table);
    for (size_t j = 0; j < 4; ++j) {
        EXPECT_EQ(kFull, table[j].red) << j;
        EXPECT_EQ(0u, table[j].green) << j;
    }
    // A straight curve: alpha = (0xFFFFFFFF x w + 16384) >> 15 at w = 0, 8192, 16384, 24576.
    const uint32_t alphas[4] = {0, 0x40000000u, 0x80000000u, 0xBFFFFFFFu};
    // The last value falls one short of 0xC0000000: 24576 x 0xFFFFFFFF + 16384 is 8192 less than
    // 24576 x 2^32, and the shift rounds down.
    for (size_t j = 0; j < 4; ++j) EXPECT_EQ(alphas[j], table[j].alpha) << j;
    EXPECT_EQ(Opaque(kFull, 0, 0), table[4]);
}

TEST(GradationTest, TablesOfFewerThanTwoEntriesBuildTwo) {
    ZTGradation gradation;
    gradation.Reset();
    for (int32_t n : {-3, 0, 1}) {
        SGradationTableVector table;
        gradation.BuildPlainTable(n, table);
        ASSERT_EQ(2u, table.size()) << n;
        EXPECT_EQ(Opaque(0, 0, 0), table[0]);
        EXPECT_EQ(Opaque(kFull, kFull, kFull), table[1]);
    }
    ZTGradation empty;
    SGradationTableVector table;
    empty.BuildPlainTable(3, table);
    for (const auto& e : table) EXPECT_EQ(SGradationTable{}, e);
}

TEST(GradationTest, LongCurvesUseTheirFirst32Points) {
    std::vector<SPointD> first;
    for (int32_t k = 0; k < 32; ++k) first.push_back({k / 31.0, std::pow(k / 31.0, 2)});
    std::vector<SPointD> longer = first;
    // These eight would pull the end of the curve down to 0 if they were read.
    for (int32_t k = 0; k < 8; ++k) longer.push_back({1, 0});
    SGradationTableVector expected, got;
    for (auto* points : {&first, &longer}) {
        ZTGradation gradation;
        gradation.Reset();
        auto node = gradation.GetNode(0);
        SetNodeCurveEnabled(*node, true);
        *node->curve = *points;
        gradation.BuildPlainTable(64, points == &first ? expected : got);
    }
    EXPECT_EQ(expected, got);
}

TEST(GradationTest, SubstitutionTakesMainThenSubColour) {
    ZTGradation gradation;
    gradation.Reset();
    // Both flags at once: the main colour is taken first, so red and not blue is expected in entry
    // 0.
    gradation.GetNode(0)->flags = SGradationNode::UseMainColor | SGradationNode::UseSubColor;
    gradation.GetNode(1)->flags = SGradationNode::UseSubColor;
    SGradationTableVector table;
    gradation.BuildTableWithColors(2, table, ZTRGBColor(uint8_t(255), uint8_t(0), uint8_t(0)),
                                   ZTRGBColor(uint8_t(0), uint8_t(0), uint8_t(255)));
    EXPECT_EQ(Opaque(kFull, 0, 0), table[0]);
    EXPECT_EQ(Opaque(0, 0, kFull), table[1]);
    gradation.BuildPlainTable(2, table);
    EXPECT_EQ(Opaque(0, 0, 0), table[0]);
}

TEST(GradationTest, RepeatModesFoldPositions) {
    struct Case {
        int32_t mode;
        double position;
        bool usable;
        double folded;
        bool reversed;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // Mode 0 clamps, 1 keeps the fraction (-0.25 becomes 0.75, 1.0 becomes 0), 2 mirrors (1.5
    // becomes 0.5, reversed). Modes 3 and -1 refuse positions outside 0 to 1. Values that are not
    // finite are refused in the modes tried with them.
    const Case cases[] = {
        {0, -0.5, true, 0, false}, {0, 1.0, true, 1, false},   {0, 1.5, true, 1, false},   {0, 0.25, true, 0.25, false},
        {1, 1.0, true, 0, false},  {1, -0.25, true, 0.75, false}, {2, 1.5, true, 0.5, true}, {2, 0.5, true, 0.5, false},
        {2, -0.5, true, 0.5, true}, {3, 1.2, false, 1.2, false}, {3, 0.5, true, 0.5, false}, {-1, -0.1, false, -0.1, false},
        {0, nan, false, 0, false}, {1, nan, false, 0, false},   {2, inf, false, 0, false},  {3, nan, false, 0, false},
    };
    for (const Case& c : cases) {
        // ApplyRepeatMode overwrites its argument, so it works on a copy; for a refused position
        // the copy is not checked.
        double p = c.position;
        bool reversed = false;
        EXPECT_EQ(c.usable, ApplyRepeatMode(p, c.mode, reversed)) << c.mode << " " << c.position;
        if (!c.usable) continue;
        EXPECT_DOUBLE_EQ(c.folded, p) << c.mode << " " << c.position;
        EXPECT_EQ(c.reversed, reversed) << c.mode << " " << c.position;
    }
}

TEST(GradationTest, SamplersReadTheFoldedEntries) {
    const SGradationTableVector table = {Opaque(0, 0, 0), Opaque(0x80000000u, 0, 0), Opaque(kFull, 0, 0)};
    uint32_t r, g, b, a;
    SampleTableNearest(1.0, table, 1, r, g, b, a);
    EXPECT_EQ(0u, r) << "repeat at 1.0 samples position 0";
    SampleTableNearest(0.5, table, 0, r, g, b, a);
    EXPECT_EQ(0x80000000u, r);
    SampleTableNearest(1.2, table, 3, r, g, b, a);
    EXPECT_EQ(kFull, r);
    EXPECT_EQ(kFull, b);
    EXPECT_EQ(0u, a) << "outside the gradation without repeat is transparent";
    SampleTableSmooth(std::nan(""), table, 0, r, g, b, a);
    EXPECT_EQ(0u, a);
    EXPECT_EQ(kFull, g);
    // Smooth at 0.5 of 3 entries: l = 2 x (0.5 - 1/6), weight floor(frac(l) x 32768) between entries 0 and 1.
    SampleTableSmooth(0.5, table, 0, r, g, b, a);
    EXPECT_EQ(uint32_t((uint64_t(0x80000000u) * 21845 + 16384) >> 15), r);
    // Mirrored at 1.5 the same entries are read backwards: entry 1 towards entry 0 with the weight reversed.
    SampleTableSmooth(1.5, table, 2, r, g, b, a);
    // Entry 0 is black, so red shows the weight of entry 1, 32768 - 21846 = 10922 or about a
    // third; unmirrored at 0.5 it was two thirds.
    EXPECT_EQ(uint32_t((uint64_t(0x80000000u) * (32768 - 21846) + 16384) >> 15), r);
    EXPECT_EQ(kFull, a);
}

TEST(GradationTest, InterpolationKeepsTheOpaqueColour) {
    const SGradationTable red = Opaque(kFull, 0, 0), clear{0, kFull, 0, 0}, clear2{1, 2, 3, 0};
    uint32_t r, g, b, a;
    // The weight counts towards the second entry in 32768ths: 16384 halves the alpha, while red
    // stays full because the clear entry's green takes no part.
    InterpolateTableEntry(red, clear, 16384, r, g, b, a);
    EXPECT_EQ(kFull, r);
    EXPECT_EQ(0u, g);
    EXPECT_EQ(0x80000000u, a);
    InterpolateTableEntry(clear, red, 8192, r, g, b, a);
    EXPECT_EQ(kFull, r);
    EXPECT_EQ(uint32_t((uint64_t(kFull) * 8192 + 16384) >> 15), a);
    // Two transparent entries give transparent white, not a mix of their own colours.
    InterpolateTableEntry(clear, clear2, 100, r, g, b, a);
    EXPECT_EQ(kFull, r);
    EXPECT_EQ(kFull, b);
    EXPECT_EQ(0u, a);
}

TEST(GradationTest, AddAndRemoveNodes) {
    ZTGradation gradation;
    int32_t index = -1;
    EXPECT_EQ(32768, gradation.AddNode(1.0, &index)->position);
    EXPECT_EQ(0, index);
    // AddNode reports where the node went: 0.5 sorts before the node at 1.0 and becomes index 0.
    EXPECT_EQ(16384, gradation.AddNode(0.5, &index)->position);
    EXPECT_EQ(0, index);
    EXPECT_EQ(4915, gradation.AddNode(0.15, &index)->position) << "0.15 x 32768 = 4915.2";
    EXPECT_EQ(nullptr, gradation.AddNode(-0.01));
    EXPECT_EQ(nullptr, gradation.AddNode(1.0001));
    EXPECT_EQ(nullptr, gradation.AddNode(std::nan("")));
    EXPECT_EQ(3, gradation.GetNodeCount());
    EXPECT_EQ(nullptr, gradation.GetNode(3));
    EXPECT_EQ(nullptr, gradation.GetNode(-1));
    // RemoveNode takes the index by reference and keeps it on a node: removing the last, 2, steps
    // it back to 1, while 0 stays 0. An index past the end removes nothing.
    index = 2;
    gradation.RemoveNode(index);
    EXPECT_EQ(1, index);
    EXPECT_EQ(2, gradation.GetNodeCount());
    index = 0;
    gradation.RemoveNode(index);
    EXPECT_EQ(0, index);
    index = 7;
    gradation.RemoveNode(index);
    EXPECT_EQ(1, gradation.GetNodeCount());
    EXPECT_EQ(RoundToPosition15(0.5), 16384);
}

TEST(GradationTest, AssignCopiesNodesAndOnlyUsableCurves) {
    ZTGradation source;
    source.Reset();
    SetNodeCurveEnabled(*source.GetNode(0), true);
    EXPECT_EQ(4u, source.GetNode(0)->curve->size());
    source.GetNode(1)->curve = std::make_shared<std::vector<SPointD>>(3, SPointD{0.5, 0.5});
    ZTGradation copy;
    copy.Assign(source);
    ASSERT_EQ(2, copy.GetNodeCount());
    EXPECT_NE(source.GetNode(0), copy.GetNode(0));
    ASSERT_TRUE(copy.GetNode(0)->curve);
    EXPECT_NE(source.GetNode(0)->curve, copy.GetNode(0)->curve);
    EXPECT_FALSE(copy.GetNode(1)->curve) << "points without the curve flag are not copied";
    SetNodeCurveEnabled(*source.GetNode(0), false);
    EXPECT_EQ(0, source.GetNode(0)->flags);
    EXPECT_TRUE(source.GetNode(0)->curve);
    copy.GetNode(0)->color.SetRGB8(1, 2, 3);
    EXPECT_EQ(0u, source.GetNode(0)->color.GetRed());
}

TEST(GradationTest, WriteThenReadRoundTripsBitForBit) {
    ZTGradation gradation;
    gradation.Reset();
    auto middle = AddColored(gradation, 0.3, 12, 34, 56);
    middle->opacity.Set32(0x12345678u);
    // 0x13 holds 0x10, the bit that marks a curve, and two lower bits, which must come back as
    // well.
    middle->flags = 0x13;
    // Negative zero, a subnormal and the double just above 1 are values that clamping, rounding or
    // flushing to zero would alter.
    middle->curve = std::make_shared<std::vector<SPointD>>(
        std::vector<SPointD>{{-0.0, 1e-310}, {0.1, 0.30000000000000004}, {1, std::nextafter(1.0, 2.0)}});
    gradation.GetNode(2)->curve = std::make_shared<std::vector<SPointD>>(std::vector<SPointD>{{0.25, 0.75}});
    const auto bytes = gradation.WriteData();
    // Four points are counted, three on the middle node and one on the last, whose curve flag is
    // not set: 16 + 84 + 64 = 164 bytes.
    ASSERT_EQ(16 + 3 * 28 + 4 * 16, bytes->GetSize());
    ZTGradation read;
    read.ReadData(*bytes);
    const auto again = read.WriteData();
    ASSERT_EQ(bytes->GetSize(), again->GetSize());
    EXPECT_EQ(0, std::memcmp(bytes->GetBytes(), again->GetBytes(), size_t(bytes->GetSize())));
    EXPECT_EQ(0x12345678u, read.GetNode(1)->opacity.Get32());
    EXPECT_TRUE(std::signbit(read.GetNode(1)->curve->at(0).x));

    // An independent reader of the bytes.
    static const char* const kReader = R"(
import struct, sys
for line in sys.stdin:
    b = bytes.fromhex(line.strip())
    hs, ns, n, ps = struct.unpack_from('>IIII', b, 0)
    out = [hs, ns, n, ps]
    total = 0
    for i in range(n):
        r, g, bl, o, f, p, c = struct.unpack_from('>IIIIiii', b, hs + i * ns)
        out += [r, g, bl, o, f, p, c]
        total += c
    end = hs + n * ns
    for k in range(total):
        x, y = struct.unpack_from('>QQ', b, end + k * ps)
        out += [x, y]
    print(' '.join(str(v) for v in out))
)";
    const auto answers = testkit::RunPython(kReader, {testkit::Hex(bytes->GetBytes(), size_t(bytes->GetSize()))});
    ASSERT_EQ(1u, answers.size());
    std::string expected = "16 28 3 16";
    for (int32_t i = 0; i < 3; ++i) {
        const auto node = gradation.GetNode(i);
        for (uint32_t v : {node->color.GetRed(), node->color.GetGreen(), node->color.GetBlue(), node->opacity.Get32()})
            expected += " " + std::to_string(v);
        expected += " " + std::to_string(node->flags) + " " + std::to_string(node->position) + " " +
                    std::to_string(node->curve ? node->curve->size() : 0);
    }
    // A second pass, because in the byte form all points follow after all the node records.
    for (int32_t i = 0; i < 3; ++i) {
        const auto node = gradation.GetNode(i);
        if (!node->curve) continue;
        for (const SPointD& p : *node->curve)
            for (double v : {p.x, p.y}) expected += " " + std::to_string(std::bit_cast<uint64_t>(v));
    }
    EXPECT_EQ(expected, answers[0]);
}

TEST(GradationTest, LaterWritersLongerRecordsAreSkipped) {
    // Each record is 8 bytes longer than what is known of it, so the reader has to step by the
    // sizes in the header, 36 and 24, not by 28 and 16.
    const auto bytes = Form(24, 36, 24,
                            {{0xFFFFFFFFu, 0, 0, 0xFFFFFFFFu, 0x10, 0, 2}, {0, 0, 0xFFFFFFFFu, 0x80000000u, 0, 32768, 0}},
                            {0, 0, 1, 1});
    ZTGradation gradation;
    gradation.ReadData(DataOf(bytes));
    ASSERT_EQ(2, gradation.GetNodeCount());
    EXPECT_EQ(0xFFFFFFFFu, gradation.GetNode(0)->color.GetRed());
    EXPECT_EQ(0x10, gradation.GetNode(0)->flags);
    ASSERT_EQ(2u, gradation.GetNode(0)->curve->size());
    EXPECT_EQ(1.0, gradation.GetNode(0)->curve->at(1).y);
    EXPECT_EQ(0x80000000u, gradation.GetNode(1)->opacity.Get32());
    EXPECT_EQ(32768, gradation.GetNode(1)->position);
}

TEST(GradationTest, FormsThatDoNotFitTheirBytesThrowAndChangeNothing) {
    const std::vector<uint32_t> node = {1, 2, 3, 4, 0, 0, 0}, curved = {1, 2, 3, 4, 0x10, 0, 2};
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The count cases probe the size arithmetic: 0x7FFFFFFF points of 16 bytes would wrap to -16
    // in 32 bits and seem to fit. Entry 4 is patched below by its index, so its place in the list
    // matters.
    std::vector<Case> cases = {
        {"header below 16", Form(12, 28, 16, {node}, {})},
        {"node record below 28", Form(16, 24, 16, {}, {}, 1)},
        {"point record below 16", Form(16, 28, 8, {node}, {})},
        {"more nodes than bytes", Form(16, 28, 16, {node}, {}, 0xFFFFFFFFu)},
        {"header past the end", Form(16, 28, 16, {}, {})},
        {"more points than bytes", Form(16, 28, 16, {curved}, {0, 0})},
        {"negative point count", Form(16, 28, 16, {{1, 2, 3, 4, 0x10, 0, 0xFFFFFFFFu}}, {0, 0})},
        {"huge point count", Form(16, 28, 16, {{1, 2, 3, 4, 0x10, 0, 0x7FFFFFFFu}}, {0, 0})},
        {"short header", {0, 0, 0, 16, 0, 0}},
    };
    // Keeps the header and node sizes, then appends node count 0 and point size 16. Setting the
    // low byte of the first word makes the header claim 100 bytes where 16 exist.
    cases[4].bytes.resize(8);
    cases[4].bytes.insert(cases[4].bytes.end(), {0, 0, 0, 0, 0, 0, 0, 16});
    cases[4].bytes[3] = 100;
    for (const Case& c : cases) {
        ZTGradation gradation;
        gradation.Reset();
        try {
            gradation.ReadData(DataOf(c.bytes));
            ADD_FAILURE() << c.what << " was read";
        } catch (const ZTException& e) {
            EXPECT_EQ(1, e.GetCode()) << c.what;
        }
        // The two nodes from Reset are still there: the old nodes may be replaced only once the
        // whole form has been accepted.
        ASSERT_EQ(2, gradation.GetNodeCount()) << c.what;
        EXPECT_EQ(32768, gradation.GetNode(1)->position) << c.what;
    }
}

TEST(GradationTest, CurvesOutsideTheUnitSquareKeepTheNodesColours) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const std::vector<SPointD>& points :
         {std::vector<SPointD>{{0, nan}, {1, 1}}, std::vector<SPointD>{{0, -3}, {0.5, 7}, {1, 2}},
          std::vector<SPointD>{{0, 0}, {0.5, nan}, {1, 1}}}) {
        ZTGradation gradation;
        gradation.Reset();
        auto node = gradation.GetNode(0);
        SetNodeCurveEnabled(*node, true);
        *node->curve = points;
        SGradationTableVector table;
        gradation.BuildPlainTable(33, table);
        // Both ends are opaque greys, so any weight within 0 to 1 leaves alpha full and the three
        // channels equal.
        for (const auto& e : table) {
            EXPECT_EQ(kFull, e.alpha);
            EXPECT_TRUE(e.red == e.green && e.green == e.blue) << "still a grey between black and white";
        }
    }
}
