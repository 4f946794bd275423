/*
 * Checks how a parameter effector scales a brush value and how it is stored and read back. Flag
 * bits choose the inputs, each input bit has its own minimum, and the random input draws from a
 * seed that the caller passes by reference. Curves set through a ZTBrushStyleManager are shared,
 * so equal curves end up as one graph object, and a blob names them by main id alone. A blob
 * therefore has to be read with the manager that holds its graphs, or default curves take their
 * place. The byte layout is compared with the output of a Python script.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/document/brush/SStrokePoint.h"
#include "framework/document/brush/ZTBrushBlob.h"
#include "framework/document/brush/ZTBrushEffectorGraphData.h"
#include "framework/document/brush/ZTBrushFixedSpray.h"
#include "framework/document/brush/ZTBrushParameterEffector.h"
#include "framework/document/brush/ZTBrushPatternStyle.h"
#include "framework/document/tests/BrushTestKit.h"
#include "framework/document/tests/RenderTestKit.h"
#include "testkit/PythonOracle.h"

namespace {

using namespace Zantor;
using namespace brushtest;
using E = ZTBrushParameterEffector;

// Writes two lower-case digits a byte, the same text as Python's hex(), so both sides compare as
// strings. The buffer has room for the two digits and the terminator.
std::string Hex(const ZTData& d) {
    std::string out;
    char b[3];
    for (int32_t i = 0; i < d.GetSize(); ++i) {
        std::snprintf(b, sizeof b, "%02x", d.GetBytes()[i]);
        out += b;
    }
    return out;
}

// The graph has no owner. After SetCurve1 an effector may hold another, equal graph of the
// manager, so the tests take pointers and ids from GetGraph1 and GetGraph2, not from this result.
std::shared_ptr<ZTBrushEffectorGraphData> Graph(std::initializer_list<SPointD> points) {
    auto g = ZTBrushEffectorGraphData::Create(nullptr);
    std::vector<SPointD> v(points);
    g->SetPoints(v.data(), int32_t(v.size()));
    return g;
}

TEST(BrushEffectorTest, FactorsFollowTheInputsWithoutClamping) {
    BrushFile file;
    auto manager = ZTBrushStyleManager::Create(file.owner);
    auto curve1 = Graph({{0, 0}, {1, 1}});
    struct Case {
        uint32_t flags;
        std::vector<float> minima;
        bool graph1;
        double v0, v2, v4;
        int32_t applyRandom;
        double expected;
    };
    // Minimum i belongs to flag 0x10 << i. Most inputs give minimum + (1 - minimum) * value, the
    // falling one 1 - (1 - minimum) * value: minimum 0.25 and value 2 make 1 - 1.5 = -0.5, so 10
    // becomes -5. The 0x101 row widens 0.1f to double because the float lies about 1.5e-9 above
    // 0.1, which would shift the result by some 7e-9, past the 1e-9 tolerance.
    const Case cases[] = {
        {0x1, {}, false, 0.3, 0.7, 0.2, 1, 10.0},                      // base unchanged
        {0x11, {0.5f}, false, 0.0, 0, 1, 1, 10.0},                     // curve bit without a graph: factor 1
        {0x11, {1.0f}, true, 0.3, 0, 1, 1, 10.0},                      // minimum 1: factor 1 whatever the input
        {0x11, {0.0f}, true, 0.3, 0, 1, 1, 3.0},                       // minimum 0, default curve: factor = value 0
        {0x41, {0, 0, 0.25f}, false, 1, 0.0, 1, 1, 10.0},              // falling input 0
        {0x41, {0, 0, 0.25f}, false, 1, 1.0, 1, 1, 2.5},               // falling input 1
        {0x41, {0, 0, 0.25f}, false, 1, 2.0, 1, 1, -5.0},              // falling input 2: not clamped
        {0x101, {0, 0, 0, 0, 0.1f}, false, 1, 0, 0.5, 1, 10.0 * (double(0.1f) + (1 - double(0.1f)) * 0.5)},
        {0x81, {0, 0, 0, 0.5f}, false, 1, 0, 1, 0, 10.0},              // random not applied
    };
    for (const auto& c : cases) {
        E e;
        e.SetFlags(c.flags);
        for (size_t i = 0; i < c.minima.size(); ++i) e.SetMinimum(int32_t(i), c.minima[i]);
        if (c.graph1) e.SetCurve1(c.minima[0], curve1, *manager);
        SStrokePoint p;
        p.values[0] = c.v0;
        p.values[2] = c.v2;
        p.values[4] = c.v4;
        uint32_t seed = 99;
        EXPECT_NEAR(c.expected, e.ApplyEffectors(10.0, c.applyRandom, p, seed), 1e-9) << std::hex << c.flags;
        // The generator may step only when random is both flagged and applied. A step anywhere
        // else would change the values of later draws from the same seed.
        if (!c.applyRandom || !(c.flags & 0x80)) {
            EXPECT_EQ(99u, seed);
        }
    }
}

TEST(BrushEffectorTest, RandomJitterStepsTheSharedGenerator) {
    E e;
    e.SetFlags(0x81);
    e.SetMinimum(3, 0.5f);
    uint32_t seed = 0;
    // One step from seed 0 gives 0 * 1103515245 + 1234567 = 1234567. Bits 16 to 30 of that are 18,
    // so the draw is 18 / 32768 and the factor about 0.50027.
    EXPECT_DOUBLE_EQ(10 * (0.5 + 18.0 / 32768 * 0.5), e.ApplyRandom(10, seed));
    EXPECT_EQ(1234567u, seed);
    seed = 0;
    SStrokePoint p;
    EXPECT_DOUBLE_EQ(10 * (0.5 + 18.0 / 32768 * 0.5), e.ApplyEffectors(10, 1, p, seed));
    // Minimum 1 leaves the value at 7, yet the draw is still made and the seed moves. Without flag
    // 0x80 there is no draw and the seed stays 5.
    e.SetMinimum(3, 1.0f);
    seed = 5;
    EXPECT_DOUBLE_EQ(7.0, e.ApplyRandom(7.0, seed));
    EXPECT_NE(5u, seed);
    e.SetFlags(0x1);
    seed = 5;
    EXPECT_DOUBLE_EQ(7.0, e.ApplyRandom(7.0, seed));
    EXPECT_EQ(5u, seed);
}

TEST(BrushEffectorTest, SourceValueIsTheFirstSetInput) {
    E e;
    for (int32_t i = 0; i < 5; ++i) e.SetMinimum(i, 0.1f * float(i + 1));
    // The lowest set input bit wins: 0x20 | 0x80 names minima 1 and 3, and the result is 0.2, not
    // 0.4. The mask is an argument, so the effector's own flags, never set here, play no part.
    // 0x0F holds no input bit and gives 0.
    EXPECT_FLOAT_EQ(0.2f, float(e.GetSourceValue(0x20 | 0x80)));
    EXPECT_FLOAT_EQ(0.1f, float(e.GetSourceValue(0x1F0)));
    EXPECT_FLOAT_EQ(0.5f, float(e.GetSourceValue(0x100)));
    EXPECT_EQ(0.0, e.GetSourceValue(0x0F));
}

TEST(BrushEffectorTest, EqualityAndMonotonicInputs) {
    BrushFile file;
    auto manager = ZTBrushStyleManager::Create(file.owner);
    E a, b;
    // These minima differ but are ignored while both effectors are disabled. They count once both
    // carry 0x41, since bit 0x40 uses minimum 2.
    a.SetMinimum(2, 0.3f);
    b.SetMinimum(2, 0.7f);
    EXPECT_TRUE(a.Equals(b));  // both disabled
    b.SetFlags(0x1);
    EXPECT_FALSE(a.Equals(b));
    EXPECT_FALSE(b.Equals(a));
    a.SetFlags(0x41);
    b.SetFlags(0x41);
    EXPECT_FALSE(a.Equals(b));
    b.SetMinimum(2, 0.3f);
    EXPECT_TRUE(a.Equals(b));
    a.SetCurve1(0.5f, Graph({{0, 0}, {1, 1}}), *manager);
    // The end point is off by 5e-9, within the tolerance of graph equality, so the manager hands
    // back the graph it already holds for a.
    b.SetCurve1(0.5f, Graph({{0, 0}, {1, 1 + 5e-9}}), *manager);
    EXPECT_TRUE(a.Equals(b));
    EXPECT_EQ(a.GetGraph1(), b.GetGraph1());  // one shared graph
    b.SetCurve1(0.5f, Graph({{0, 0}, {1, 0.5}}), *manager);
    EXPECT_FALSE(a.Equals(b));

    E m;
    // The result is true with at most one counted input and no falling curve. 0x141 fails because
    // it has two inputs, 0x40 and 0x100.
    m.SetFlags(0x41);
    EXPECT_TRUE(m.IsMonotonicSingleSource());
    m.SetFlags(0x141);
    EXPECT_FALSE(m.IsMonotonicSingleSource());
    m.SetFlags(0xC1);  // random input doesn't count
    EXPECT_TRUE(m.IsMonotonicSingleSource());
    m.SetFlags(0x1);
    // SetCurve2 raises its own bit 0x20, so the drop from 1 to 0.5 counts. The SetFlags call after
    // it clears that bit and takes this curve out of the test.
    m.SetCurve2(0, Graph({{0, 0}, {0.5, 1}, {1, 0.5}}), *manager);
    EXPECT_FALSE(m.IsMonotonicSingleSource());
    m.SetFlags(0x1 | 0x10);  // curve bit without graph does not count
    EXPECT_TRUE(m.IsMonotonicSingleSource());
}

TEST(BrushEffectorTest, AssignFromSharesOrFindsCurvesAndClearKeepsMinima) {
    BrushFile file;
    auto manager = ZTBrushStyleManager::Create(file.owner);
    BrushFile other;
    auto foreign = ZTBrushStyleManager::Create(other.owner);
    E source;
    source.SetFlags(0x1);
    source.SetCurve1(0.25f, Graph({{0, 0}, {1, 1}}), *foreign);
    source.SetFlags(source.GetFlags() | 0x80);
    source.SetMinimum(3, 0.75f);

    E same;
    // A last argument of 1 takes over the source's graph pointer as it is. Flags 0x91 are 0x1,
    // 0x80 and the curve bit 0x10 that SetCurve1 added.
    same.AssignFrom(source, *foreign, 1);
    EXPECT_EQ(source.GetGraph1(), same.GetGraph1());
    EXPECT_EQ(0x91u, same.GetFlags());
    EXPECT_FLOAT_EQ(0.75f, same.GetMinimum(3));

    E imported;
    // A last argument of 0 makes the copy use a graph of the given manager, so it does not depend
    // on the foreign one. Equals still holds because it compares the curves, not the pointers.
    imported.AssignFrom(source, *manager, 0);
    ASSERT_TRUE(imported.GetGraph1());
    EXPECT_NE(source.GetGraph1(), imported.GetGraph1());
    EXPECT_EQ(manager->FindGraphData(imported.GetGraph1()->GetMainId()), imported.GetGraph1());
    EXPECT_TRUE(imported.Equals(source));

    E disabled;
    // Copying a disabled effector clears flags and graph but leaves the minima, so 0.75 from the
    // copy before is still there.
    imported.AssignFrom(disabled, *manager, 0);
    EXPECT_EQ(0u, imported.GetFlags());
    EXPECT_FALSE(imported.GetGraph1());
    EXPECT_FLOAT_EQ(0.75f, imported.GetMinimum(3));
}

TEST(BrushEffectorTest, BlobsMatchAnIndependentPacker) {
    BrushFile file;
    auto manager = ZTBrushStyleManager::Create(file.owner);
    E e;
    e.SetFlags(0x1);
    e.SetCurve1(0.5f, Graph({{0, 0}, {1, 1}}), *manager);
    e.SetCurve2(0.2f, Graph({{0, 0}, {0.5, 1}, {0.8, 1}, {1, 0.5}}), *manager);
    // Adds 0x100 to the two curve bits. Only set bits store their fields: flags, minimum 0 and
    // first id, minimum 1 and second id, minimum 4. That is six fields of four bytes, 24 in all.
    e.SetFlags(0x131);
    e.SetMinimum(4, 0.1f);
    const ZTData blob = e.WriteBlob();
    EXPECT_EQ(24, blob.GetSize());
    const SPointD spray[] = {{0.25, -0.5}, {1e-3, 3.5}, {-2, 0}};
    // Main ids are known only at run time, so the script gets them on standard input. The other
    // numbers are repeated inside the script.
    const std::vector<std::string> lines = {
        "effector " + std::to_string(e.GetGraph1()->GetMainId()) + " " + std::to_string(e.GetGraph2()->GetMainId()),
        "spray"};
    const auto expected = testkit::RunPython(R"(import struct, sys
for line in sys.stdin:
    w = line.split()
    if w[0] == 'effector':
        print(struct.pack('>IfIfIf', 0x131, 0.5, int(w[1]), 0.2, int(w[2]), 0.1).hex())
    else:
        print(struct.pack('>6d', 0.25, -0.5, 1e-3, 3.5, -2.0, 0.0).hex())
)",
                                             lines);
    ASSERT_EQ(2u, expected.size());
    EXPECT_EQ(expected[0], Hex(blob));
    const ZTData points = WritePointRecords(spray, 3);
    EXPECT_EQ(48, points.GetSize());
    EXPECT_EQ(expected[1], Hex(points));

    E back;
    back.ReadBlob(blob, *manager);
    EXPECT_TRUE(back.Equals(e));
    EXPECT_EQ(e.GetGraph1(), back.GetGraph1());
}

TEST(BrushEffectorTest, ReadingSupplementsMissingCurvesAndStopsAtShortBlobs) {
    BrushFile file;
    auto manager = ZTBrushStyleManager::Create(file.owner);
    // Curve 1 names MainId 0, curve 2 a graph the document does not hold.
    const auto blob = rendertest::DataOf([] {
        // Five fields, 20 bytes: flags with both curve bits, minimum 0, the first id, then
        // 0x3F000000, which is the bit pattern of 0.5f, and the second id.
        std::vector<uint8_t> b;
        rendertest::PutU32(b, 0x31);
        rendertest::PutU32(b, 0);
        rendertest::PutU32(b, 0);
        rendertest::PutU32(b, 0x3F000000);
        rendertest::PutU32(b, 4242);
        return b;
    }());
    E e;
    e.ReadBlob(blob, *manager);
    ASSERT_TRUE(e.GetGraph1());
    ASSERT_EQ(2, e.GetGraph1()->GetCount());
    EXPECT_EQ(1.0, e.GetGraph1()->GetPoints()[1].x);
    ASSERT_TRUE(e.GetGraph2());
    EXPECT_EQ(4, e.GetGraph2()->GetCount());
    EXPECT_FLOAT_EQ(0.5f, e.GetMinimum(1));

    E empty;
    empty.SetMinimum(0, 0.3f);
    // An empty blob is not an error; it reads as a disabled effector.
    empty.ReadBlob(ZTData(), *manager);
    EXPECT_EQ(0u, empty.GetFlags());

    // Ten bytes end in the middle of the first curve id. The flags are stored before the
    // exception, so a failed read leaves the effector partly changed.
    ZTData shortBlob(blob.GetBytes(), 10);
    E partial;
    EXPECT_EQ(1, ExceptionCode([&] { partial.ReadBlob(shortBlob, *manager); }));
    EXPECT_EQ(0x31u, partial.GetFlags());
}

TEST(BrushEffectorTest, GraphEqualityToleranceAndDefaults) {
    auto a = Graph({{0, 0}, {0.5, 0.5}});
    auto b = Graph({{5e-9, 0}, {0.5, 0.5}});
    auto c = Graph({{2e-8, 0}, {0.5, 0.5}});
    EXPECT_TRUE(a->Equals(*b));
    EXPECT_FALSE(a->Equals(*c));
    auto d = ZTBrushEffectorGraphData::Create(nullptr);
    d->SetDefaultCurve2();
    EXPECT_FALSE(d->IsNonDecreasing());
    d->SetDefaultCurve1();
    EXPECT_TRUE(d->IsNonDecreasing());
    // Each of the two SetDefaultCurve calls counts as one change; creating the graph does not.
    EXPECT_EQ(2, d->GetChangeCount());
    EXPECT_DOUBLE_EQ(0.25, d->Evaluate(0.25));
}

// Stored counts and sizes are refused before anything is sized from them.
TEST(BrushEffectorTest, HostileRecordCountsFailAtOnce) {
    const ZTData blob = rendertest::DataOf(std::vector<uint8_t>(64, 0));
    struct Case {
        int64_t count, size;
        int expected;
    };
    // The accepted pairs, marked -1, need 64, 60 and 48 of the 64 bytes; a size above 16 is
    // allowed, while 8 cannot hold the two doubles of a point. 0x40000000 * 0x40000000 is 2^60,
    // whose low 32 bits are 0, so a product cut to 32 bits would wrongly seem to fit.
    const Case cases[] = {{4, 16, -1},         {3, 20, -1},        {2, 24, -1},           {5, 16, 1},
                          {-1, 16, 1},         {0x7FFFFFFF, 16, 1}, {int64_t(1) << 40, 16, 1},
                          {1, 0, 1},           {1, -1, 1},         {1, 8, 1},             {0, 0, 1},
                          {0x40000000, 0x40000000, 1}};
    const auto start = std::chrono::steady_clock::now();
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, ExceptionCode([&] { ReadPointRecords(c.count, c.size, blob); })) << c.count << " " << c.size;
        auto graph = ZTBrushEffectorGraphData::Create(nullptr);
        EXPECT_EQ(c.expected, ExceptionCode([&] { graph->ParsePoints(c.count, c.size, blob); })) << c.count;
    }
    // The graph keeps 16 points and needs only those in the blob.
    auto graph = ZTBrushEffectorGraphData::Create(nullptr);
    // 256 bytes are exactly 16 points, so a count of 1000 passes. 0x7FFFFFFF failed above because
    // even 16 points do not fit in 64 bytes.
    const ZTData wide = rendertest::DataOf(std::vector<uint8_t>(16 * 16, 0));
    graph->ParsePoints(1000, 16, wide);
    EXPECT_EQ(16, graph->GetCount());
    EXPECT_EQ(-1, ExceptionCode([&] { ZTBrushPatternStyle::ParseImageIndex(16, blob); }));
    // The low 32 bits of 1 << 33 are 0, so the count has to be checked before it is narrowed.
    for (int64_t n : {int64_t(17), int64_t(-1), int64_t(0x7FFFFFFF), int64_t(1) << 33})
        EXPECT_EQ(1, ExceptionCode([&] { ZTBrushPatternStyle::ParseImageIndex(n, blob); })) << n;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

} // namespace
