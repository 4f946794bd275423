// The scaling decorator over a recording context: every forwarded argument against the floor of the exact
// product (Python's fractions) at scales 1.25, 1.5, 2 and 3, the worked values, the choice between
// the decorator and the plain context, and a real back buffer at scale 2 drawing text and masks at device
// resolution.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <sstream>

#include "framework/graphics/context/ZTHighGraphicContext.h"
#include "framework/graphics/context/ZTVOffscreenGraphicContext.h"
#include "testkit/FullRecordingContext.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/graphics/text/ZTGdiplus.h"
#include "framework/raster/tests/ImagePlaneIO.h"
#include "framework/raster/tests/ImageTestKit.h"
#include "testkit/PythonOracle.h"

namespace {

using namespace Zantor;
using testkit::Num;
using Recorder = testkit::FullRecordingContext;

// Each part goes through an explicit uint8_t conversion, which keeps only the value modulo 256:
// 256 would become 0. The callers here stay within 0 to 255.
ZTRGBColor Rgb(int r, int g, int b) { return ZTRGBColor(uint8_t(r), uint8_t(g), uint8_t(b)); }
// The same modulo 256 conversion as in Rgb, for the opacity argument.
ZTChannel A8(int a) { return ZTChannel(uint8_t(a)); }

// One forwarded call: what the decorator is asked, the inner operation's name and the expected values in
// the inner order, each with its rule: s = F(v x scale), u = unchanged, m = v x scale unrounded, k = the
// scale itself times v, e = F((v + 1) x scale - 1), and the values a recorder line carries (the test kit's
// primitives start with their letter).
struct Forward {
    // Compared exactly with the first word of the recorded line. It differs from the method called
    // where the decorator forwards to another operation: DrawMaskAligned has to arrive as
    // DrawMaskAlignedScaled, DrawMask as "S".
    std::string inner;
    // One letter per entry of values, paired by position. The script pairs them with zip, which
    // stops at the shorter one, so a missing letter would silently leave the tail unchecked.
    // Recorded words beyond the last rule are not compared.
    std::string rules;
    // The values before scaling; the script applies the rule to each. Those under s and e must be
    // whole numbers, because the script parses them with int(), which rejects text with a
    // fraction.
    std::vector<double> values;
    // The lambdas capture the round's numbers, font and mask by reference, so they have to run
    // within the same round that built them.
    std::function<void(ZTGraphicContext&)> call;
};

// Reads one "scale|rules|values|recorded" line per call and answers each with "ok" or the
// difference. The scale becomes a Fraction from its decimal text, so s and e are floored without
// binary rounding: -3 at 1.25 is -3.75 and gives -4, and e turns 4 at 2 into 5 x 2 - 1 = 9. The
// rules m and k are compared as doubles with no tolerance. Both lists go through float first, so
// "3" equals "3.0", and a recorded line with too few words counts as a difference.
constexpr const char* kExactFloor = R"PY(
import sys, math
from fractions import Fraction as Fr
for line in sys.stdin:
    scale, rules, values, got = line.rstrip('\n').split('|')
    s = Fr(scale); vals = values.split(); got = got.split()
    want = []
    for r, v in zip(rules, vals):
        if r == 's': want.append(str(math.floor(Fr(int(v)) * s)))
        elif r == 'e': want.append(str(math.floor((Fr(int(v)) + 1) * s - 1)))
        elif r == 'u': want.append(v)
        elif r == 'm': want.append(repr(float(v) * float(scale)))
        elif r == 'k': want.append(repr(float(v) * float(scale)))
    norm = lambda t: repr(float(t))
    if [norm(w) for w in want] != [norm(g) for g in got[:len(want)]]: print('want %s got %s' % (want, got))
    else: print('ok')
)PY";

// Collects one script line for each operation, scale and round, then has Python judge them all in
// a single run at the end. What is checked at once is the number of inner calls and the
// operation's name.
TEST(HighGraphicContextTest, ForwardedArgumentsAreTheFlooredProducts) {
    // A fixed seed gives the same engine sequence on each run, though uniform_int_distribution may
    // map it to other numbers under another standard library.
    std::mt19937 rng(5103);
    // Serves as the image argument throughout the table. The random source rectangles reach far
    // beyond its 4 x 4 pixels, which does not matter here because only the forwarded numbers are
    // compared.
    auto mask = ZTVOffscreen::Create();
    mask->InitAlpha(4, 4, 1);
    const ZTRGBColor c = Rgb(10, 20, 30);
    // Filled in step: names[i] describes lines[i] and is used as the failure message for the
    // script's answer i.
    std::vector<std::string> lines, names;
    // Kept as text because the script builds its exact fraction from the same characters. All four
    // scales are exactly representable as doubles, so the decorator and the script work with the
    // same number.
    for (const char* scaleText : {"1.25", "1.5", "2", "3"}) {
        const double scale = std::strtod(scaleText, nullptr);
        // Round 0 takes the fixed edge values, the other five take random ones.
        for (int round = 0; round < 6; ++round) {
            // Edge values first, then random ones of both signs.
            std::vector<int32_t> v(12);
            // Needs one entry for each element of v, as round 0 indexes both alike. The negative
            // values tell a floor from a truncation: -1 at 1.25 is -1.25, which floors to -2 but
            // truncates to -1.
            static const int32_t kEdges[] = {0, -1, 1, 3, -3, 5, 7, -7, 4, 9, -2, 11};
            for (size_t i = 0; i < v.size(); ++i)
                v[i] = round == 0 ? kEdges[i] : std::uniform_int_distribution<int32_t>(-400, 400)(rng);
            // The conversion is exact, since a double holds every int32_t.
            const auto d = [&](size_t i) { return double(v[i]); };
            // The remainder takes the sign of v[3] and lies between -4 and 4, so the size stays
            // between 6 and 14 and never reaches zero. In round 0, v[3] is 3 and the size 13.
            const ZTFont font(ZTString("DejaVu Sans"), 10 + v[3] % 5, 0);
            // Read back from the font rather than recomputed, so the expected size starts from
            // what the font itself reports.
            const double fs = font.GetSize();
            // Mostly fractional, so that flooring a position would show. In round 0 they are -1
            // and 3.5, which at 1.25 must arrive as -1.25 and 4.375.
            const double p0 = v[4] / 3.0, p1 = v[5] * 0.7;
            const std::vector<double> positions{p0, p1};
            std::vector<Forward> forwards = {
                {"F", "ssssuuuu", {d(0), d(1), d(2), d(3), 10, 20, 30, 200},
                 [&](ZTGraphicContext& g) { g.FillRect(v[0], v[1], v[2], v[3], c, A8(200)); }},
                {"FrameRect", "sssss", {d(0), d(1), d(2), d(3), d(4)},
                 [&](ZTGraphicContext& g) { g.FrameRect(v[0], v[1], v[2], v[3], v[4], c, A8(9)); }},
                {"DrawBevel", "sssssu", {d(0), d(1), d(2), d(3), d(4), d(5)},
                 [&](ZTGraphicContext& g) { g.DrawBevel(v[0], v[1], v[2], v[3], v[4], v[5], c, A8(9)); }},
                {"DrawButtonFace", "ssssuuuu", {d(0), d(1), d(2), d(3), d(4), d(5), d(6), d(7)},
                 [&](ZTGraphicContext& g) { g.DrawButtonFace(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], c, A8(9)); }},
                {"FrameRoundedRect", "ssss", {d(0), d(1), d(2), d(3)},
                 [&](ZTGraphicContext& g) { g.FrameRoundedRect(v[0], v[1], v[2], v[3], c, A8(9)); }},
                {"DrawShadedEllipse", "ssssuuu", {d(0), d(1), d(2), d(3), d(4), d(5), d(6)},
                 [&](ZTGraphicContext& g) { g.DrawShadedEllipse(v[0], v[1], v[2], v[3], v[4], v[5], v[6], c, c, A8(9)); }},
                {"DrawFadingBevel", "sssssuu", {d(0), d(1), d(2), d(3), d(4), d(5), d(6)},
                 [&](ZTGraphicContext& g) { g.DrawFadingBevel(v[0], v[1], v[2], v[3], v[4], v[5], v[6], c, A8(9)); }},
                {"DrawGradientBox", "ssssuuu", {d(0), d(1), d(2), d(3), d(4), d(5), d(6)},
                 [&](ZTGraphicContext& g) { g.DrawGradientBox(v[0], v[1], v[2], v[3], v[4], v[5], v[6], c, A8(9)); }},
                {"FrameRoundRect", "sssss", {d(0), d(1), d(2), d(3), d(4)},
                 [&](ZTGraphicContext& g) { g.FrameRoundRect(v[0], v[1], v[2], v[3], v[4], c, A8(9)); }},
                {"DrawBevelRoundRect", "sssssu", {d(0), d(1), d(2), d(3), d(4), d(5)},
                 [&](ZTGraphicContext& g) { g.DrawBevelRoundRect(v[0], v[1], v[2], v[3], v[4], v[5], c, A8(9)); }},
                {"FillRoundRect", "sssss", {d(0), d(1), d(2), d(3), d(4)},
                 [&](ZTGraphicContext& g) { g.FillRoundRect(v[0], v[1], v[2], v[3], v[4], c, A8(9)); }},
                {"FrameCircle", "sss", {d(0), d(1), d(2)}, [&](ZTGraphicContext& g) { g.FrameCircle(v[0], v[1], v[2], c, A8(9)); }},
                {"FillCircle", "sss", {d(0), d(1), d(2)}, [&](ZTGraphicContext& g) { g.FillCircle(v[0], v[1], v[2], c, A8(9)); }},
                {"FrameRotatedEllipse", "sssuu", {d(0), d(1), d(2), 0.75, -30.5},
                 [&](ZTGraphicContext& g) { g.FrameRotatedEllipse(v[0], v[1], v[2], 0.75, -30.5, c, A8(9)); }},
                {"FillPolygon", "ssssssssu", {d(0), d(1), d(2), d(3), d(4), d(5), d(6), d(7), 1},
                 [&](ZTGraphicContext& g) {
                     // The limit is passed by address and has to outlive the call, hence the named
                     // local. Its four edges are floored like the points.
                     const SRect limit{v[4], v[5], v[6], v[7]};
                     // The compared values are the first two points, the limit and the final 1.
                     // The third point, from v[8] and v[9], is not among them.
                     g.FillPolygon({SPoint{v[0], v[1]}, SPoint{v[2], v[3]}, SPoint{v[8], v[9]}}, c, A8(9), &limit, 1);
                 }},
                {"DrawText", "ssm", {d(0), d(1), fs},
                 [&](ZTGraphicContext& g) { g.DrawText(v[0], v[1], ZTString("x"), font, c, A8(9)); }},
                {"DrawTextMasked", "ssm", {d(0), d(1), fs},
                 [&](ZTGraphicContext& g) { g.DrawTextMasked(v[0], v[1], ZTString("x"), font, c, A8(9)); }},
                {"DrawTextInRect", "ssssmuu", {d(0), d(1), d(2), d(3), fs, 14, 9},
                 [&](ZTGraphicContext& g) { g.DrawTextInRect(v[0], v[1], v[2], v[3], ZTString("x"), font, 14, 9, c, A8(9)); }},
                {"DrawTextFitted", "ssssmuu", {d(0), d(1), d(2), d(3), fs, 5, 1},
                 [&](ZTGraphicContext& g) { EXPECT_EQ(g.DrawTextFitted(v[0], v[1], v[2], v[3], ZTString("x"), font, 5, 1, c, A8(9)), 7); }},
                {"DrawMaskAlignedScaled", "sssskuu", {d(0), d(1), d(2), d(3), 1, 14, 1},
                 [&](ZTGraphicContext& g) { g.DrawMaskAligned(v[0], v[1], v[2], v[3], *mask, 14, 1, c, A8(9)); }},
                {"DrawMaskAlignedScaled", "ssssuuu", {d(0), d(1), d(2), d(3), 0.5, 2, 0},
                 [&](ZTGraphicContext& g) { g.DrawMaskAlignedScaled(v[0], v[1], v[2], v[3], 0.5, *mask, 2, 0, c, A8(9)); }},
                {"DrawTextRun", "sssmmm", {d(0), d(1), d(2), p0, p1, fs},
                 [&](ZTGraphicContext& g) { g.DrawTextRun(v[0], v[1], v[2], positions, ZTString("xy"), font, c, A8(9)); }},
                {"DrawTextRunClipped", "sssmmmssss", {d(0), d(1), d(2), p0, p1, fs, d(4), d(5), d(6), d(7)},
                 [&](ZTGraphicContext& g) {
                     // The clip rectangle scales together with the run: its edges, the run's
                     // corner and its length are floored, while the character positions and the
                     // font size keep their fractions.
                     g.DrawTextRunClipped(v[0], v[1], v[2], positions, ZTString("xy"), font, c, A8(9), SRect{v[4], v[5], v[6], v[7]});
                 }},
                {"DrawOffscreenTintedScaled", "ssssuuuuuuu", {d(0), d(1), d(4), d(5), d(2), d(3), d(4), d(5), 2, 30, 40},
                 [&](ZTGraphicContext& g) { g.DrawOffscreenTinted(v[0], v[1], *mask, v[2], v[3], v[4], v[5], 2, c, A8(30), A8(40)); }},
                {"DrawOffscreenTintedScaled", "ssssuuuuuuu", {d(0), d(1), d(6), d(7), d(2), d(3), d(4), d(5), 1, 0, 255},
                 [&](ZTGraphicContext& g) {
                     // Only the destination scales; the source rectangle v[2] to v[5] stays in the
                     // image's own pixels. The form without a destination size has to arrive as
                     // the same stretching operation, with the source size scaled as its
                     // destination: a source 5 wide at 1.5 is drawn 7 wide.
                     g.DrawOffscreenTintedScaled(v[0], v[1], v[6], v[7], *mask, v[2], v[3], v[4], v[5], 1, c, A8(0), A8(255));
                 }},
                {"DrawOffscreenScaled", "ssssuuuuuu", {d(0), d(1), d(4), d(5), d(2), d(3), d(4), d(5), 77, 3},
                 [&](ZTGraphicContext& g) { g.DrawOffscreen(v[0], v[1], *mask, v[2], v[3], v[4], v[5], A8(77), 3); }},
                {"DrawOffscreenScaled", "ssssuuuuuu", {d(0), d(1), d(6), d(7), d(2), d(3), d(4), d(5), 77, 1},
                 [&](ZTGraphicContext& g) { g.DrawOffscreenScaled(v[0], v[1], v[6], v[7], *mask, v[2], v[3], v[4], v[5], A8(77), 1); }},
                {"DrawOffscreenColoredScaled", "ssssuuuuuu", {d(0), d(1), d(4), d(5), d(2), d(3), d(4), d(5), 66, 2},
                 [&](ZTGraphicContext& g) { g.DrawOffscreenColored(v[0], v[1], *mask, v[2], v[3], v[4], v[5], A8(66), c, 2); }},
                {"DrawOffscreenColoredScaled", "ssssuuuuuu", {d(0), d(1), d(6), d(7), d(2), d(3), d(4), d(5), 66, 3},
                 [&](ZTGraphicContext& g) {
                     // The colour is not among the compared values; they end with the opacity 66
                     // and the 3, both unchanged.
                     g.DrawOffscreenColoredScaled(v[0], v[1], v[6], v[7], *mask, v[2], v[3], v[4], v[5], A8(66), c, 3);
                 }},
                {"DrawPatternThroughMaskScaled", "ssssuuuu", {d(0), d(1), d(4), d(5), d(2), d(3), d(4), d(5)},
                 [&](ZTGraphicContext& g) { g.DrawPatternThroughMask(v[0], v[1], *mask, v[2], v[3], v[4], v[5], *mask); }},
                {"DrawPatternThroughMaskScaled", "ssssuuuu", {d(0), d(1), d(6), d(7), d(2), d(3), d(4), d(5)},
                 [&](ZTGraphicContext& g) {
                     // The one mask stands in for both image arguments, so the comparison covers
                     // the two rectangles and cannot tell the images apart.
                     g.DrawPatternThroughMaskScaled(v[0], v[1], v[6], v[7], *mask, v[2], v[3], v[4], v[5], *mask);
                 }},
                {"DrawMaskColoredScaled", "ssssuuuuu", {d(0), d(1), d(4), d(5), d(2), d(3), d(4), d(5), 3},
                 [&](ZTGraphicContext& g) { g.DrawMaskColored(v[0], v[1], *mask, v[2], v[3], v[4], v[5], c, 3); }},
                {"DrawMaskColoredScaled", "ssssuuuuu", {d(0), d(1), d(6), d(7), d(2), d(3), d(4), d(5), 3},
                 [&](ZTGraphicContext& g) { g.DrawMaskColoredScaled(v[0], v[1], v[6], v[7], *mask, v[2], v[3], v[4], v[5], c, 3); }},
                {"DrawGradientMesh", "ssssu", {d(0), d(1), d(2), d(3), 1},
                 [&](ZTGraphicContext& g) {
                     // The vertex positions are floored one by one, while the 1 that follows them
                     // has to pass unchanged.
                     g.DrawGradientMesh({SMeshVertex{v[0], v[1], c, A8(1)}, SMeshVertex{v[2], v[3], c, A8(2)}},
                                        {SMeshPair{0, 1}}, 1);
                 }},
                {"DrawLines", "sssssssss", {d(0), d(1), d(2), d(3), d(4), d(5), d(6), d(7), d(8)},
                 [&](ZTGraphicContext& g) {
                     // The segments come first in the call, but the compared values begin with
                     // v[0] to v[4] and end with the segment's v[5] to v[8].
                     g.DrawLines({SLineSegment{v[5], v[6], v[7], v[8]}}, v[0], v[1], v[2], v[3], v[4], c, A8(9));
                 }},
                {"DrawLinesD", "sssssmmmm", {d(0), d(1), d(2), d(3), d(4), p0, p1, v[6] + 0.25, v[7] / 7.0},
                 [&](ZTGraphicContext& g) {
                     // Here the segment's ends are multiplied without rounding, while v[0] to v[4]
                     // are still floored as in DrawLines.
                     g.DrawLinesD({SLineSegmentD{p0, p1, v[6] + 0.25, v[7] / 7.0}}, v[0], v[1], v[2], v[3], v[4], c, A8(9));
                 }},
                // The test kit's lines: "M"/"S scale ..." for masks, "L" for lines.
                {"S", "kssssssuuuuu", {1, d(0), d(1), d(2), d(3), d(4), d(5), d(6), 10, 20, 30, 9},
                 [&](ZTGraphicContext& g) { g.DrawMask(v[0], v[1], *mask, v[2], v[3], v[4], v[5], v[6], c, A8(9)); }},
                {"S", "kssssssu", {0.75, d(0), d(1), d(2), d(3), d(4), d(5), 1},
                 [&](ZTGraphicContext& g) { g.DrawMaskScaled(v[0], v[1], 0.75, *mask, v[2], v[3], v[4], v[5], 1, c, A8(9)); }},
                {"L", "sssesuuuu", {d(0), d(1), d(0), d(3), d(4), 10, 20, 30, 9},
                 [&](ZTGraphicContext& g) { g.DrawLine(v[0], v[1], v[0], v[3], v[4], c, A8(9)); }},
                {"L", "ssessuuuu", {d(0), d(1), d(2), d(1), d(4), 10, 20, 30, 9},
                 [&](ZTGraphicContext& g) { g.DrawLine(v[0], v[1], v[2], v[1], v[4], c, A8(9)); }},
                {"L", "sssssuuuu", {d(0), d(1), d(0) + 1, d(1) + 2, d(4), 10, 20, 30, 9},
                 [&](ZTGraphicContext& g) { g.DrawLine(v[0], v[1], v[0] + 1, v[1] + 2, v[4], c, A8(9)); }},
                {"SetOrigin", "ss", {d(0), d(1)}, [&](ZTGraphicContext& g) { g.SetOrigin(SPoint{v[0], v[1]}); }},
                {"SetClipRect", "ssss", {d(0), d(1), d(2), d(3)},
                 [&](ZTGraphicContext& g) { g.SetClipRect(SRect{v[0], v[1], v[2], v[3]}); }},
                {"DrawInnerShadow", "ssss", {d(0), d(1), d(2), d(3)},
                 [&](ZTGraphicContext& g) { g.DrawInnerShadow(v[0], v[1], v[2], v[3], c, A8(9)); }},
                {"DrawRoundedInnerShadow", "ssss", {d(0), d(1), d(2), d(3)},
                 [&](ZTGraphicContext& g) { g.DrawRoundedInnerShadow(v[0], v[1], v[2], v[3], c, A8(9)); }},
                {"ShadeEllipse", "ssss", {d(0), d(1), d(2), d(3)},
                 [&](ZTGraphicContext& g) { g.ShadeEllipse(v[0], v[1], v[2], v[3], c, A8(9)); }},
                {"FillEllipse", "ssss", {d(0), d(1), d(2), d(3)},
                 [&](ZTGraphicContext& g) { g.FillEllipse(v[0], v[1], v[2], v[3], c, A8(9)); }},
                {"DrawCheckMark", "ssss", {d(0), d(1), d(2), d(3)},
                 [&](ZTGraphicContext& g) { g.DrawCheckMark(v[0], v[1], v[2], v[3], c, A8(9)); }},
                {"FillTriangleUp", "ssss", {d(0), d(1), d(2), d(3)},
                 [&](ZTGraphicContext& g) { g.FillTriangleUp(v[0], v[1], v[2], v[3], c, A8(9)); }},
                {"FillTriangleDown", "ssss", {d(0), d(1), d(2), d(3)},
                 [&](ZTGraphicContext& g) { g.FillTriangleDown(v[0], v[1], v[2], v[3], c, A8(9)); }},
                {"FillTriangleLeft", "ssss", {d(0), d(1), d(2), d(3)},
                 [&](ZTGraphicContext& g) { g.FillTriangleLeft(v[0], v[1], v[2], v[3], c, A8(9)); }},
                {"FillTriangleRight", "ssss", {d(0), d(1), d(2), d(3)},
                 [&](ZTGraphicContext& g) { g.FillTriangleRight(v[0], v[1], v[2], v[3], c, A8(9)); }},
            };
            for (const Forward& f : forwards) {
                // A new recorder and decorator for each operation, so calls[0] belongs to this
                // operation and an origin or clip set by one entry cannot affect the next.
                auto inner = std::make_shared<Recorder>();
                ZTHighGraphicContext high(inner, scale);
                f.call(high);
                // The assertion also guards the reads of calls[0] below. A failure leaves the
                // whole test, so nothing is then sent to Python.
                ASSERT_EQ(inner->calls.size(), 1u) << f.inner << " at " << scaleText;
                std::istringstream got(inner->calls[0]);
                std::string head;
                got >> head;
                // Checked here because the script receives only the numbers, not the operation's
                // name.
                ASSERT_EQ(head, f.inner) << inner->calls[0];
                std::string rest;
                // Takes what follows the first word. The leading space is harmless, as the script
                // splits on whitespace.
                std::getline(got, rest);
                std::string values;
                for (double x : f.values) values += Num(x) + " ";
                // The field order must match the unpacking in the script, and no field may contain
                // a '|' itself, or the split would not give four parts.
                lines.push_back(std::string(scaleText) + "|" + f.rules + "|" + values + "|" + rest);
                names.push_back(f.inner + " at " + scaleText + ": " + inner->calls[0]);
            }
        }
    }
    const auto out = testkit::RunPython(kExactFloor, lines);
    // Stops before out[i] is matched with names[i]: if the script ended early, the answers would
    // no longer cover all the calls.
    ASSERT_EQ(out.size(), lines.size());
    for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], "ok") << names[i];
}

// Spells out results as whole recorded lines, so it does not depend on the script, and covers
// DrawPixel and the state read back through the decorator, which the table leaves out.
TEST(HighGraphicContextTest, WorkedValuesAndState) {
    auto inner = std::make_shared<Recorder>();
    ZTHighGraphicContext two(inner, 2.0);
    two.FillRect(1, 1, 3, 3, Rgb(1, 2, 3), A8(255));
    // The end of a vertical or horizontal line is inclusive, so it has to reach the last device
    // pixel of its logical pixel: (4 + 1) x 2 - 1 = 9. Plain scaling would give 8 and leave the
    // line one device pixel short. The thickness 1 becomes 2.
    two.DrawLine(0, 0, 0, 4, 1, Rgb(1, 2, 3), A8(255));
    two.DrawLine(0, 0, 3, 0, 1, Rgb(1, 2, 3), A8(255));
    EXPECT_EQ(inner->calls, (std::vector<std::string>{"F 2 2 6 6 1 2 3 255", "L 0 0 0 9 2 1 2 3 255",
                                                      "L 0 0 7 0 2 1 2 3 255"}));
    EXPECT_EQ(two.GetScale(), 2.0);

    // At 1.5 a logical pixel covers one device pixel: 1 -> 1, 2 -> 3; column 2 stays untouched.
    inner->calls.clear();
    // Writes into the same recorder as the decorator at scale 2, which is why the calls are
    // cleared between the steps.
    ZTHighGraphicContext half(inner, 1.5);
    half.DrawPixel(1, 0, Rgb(1, 2, 3), A8(255));
    half.DrawPixel(2, 0, Rgb(1, 2, 3), A8(255));
    EXPECT_EQ(inner->calls, (std::vector<std::string>{"P 1 0 1 2 3 255", "P 3 0 1 2 3 255"}));
    // At 2 a logical pixel is four device pixels, rows outer.
    inner->calls.clear();
    two.DrawPixel(1, 1, Rgb(1, 2, 3), A8(255));
    EXPECT_EQ(inner->calls, (std::vector<std::string>{"P 2 2 1 2 3 255", "P 3 2 1 2 3 255", "P 2 3 1 2 3 255",
                                                      "P 3 3 1 2 3 255"}));

    // Origin round trip at 1.25: (-1, 3) -> (-2, 3) -> (-2, 2); the clip reads back within one.
    auto state = std::make_shared<Recorder>();
    // Uses its own recorder, so that both sides of the state can be read: what the inner context
    // holds and what the decorator reports.
    ZTHighGraphicContext quarter(state, 1.25);
    quarter.SetOrigin(SPoint{-1, 3});
    EXPECT_EQ(state->GetOrigin(), (SPoint{-2, 3}));
    // Floored once on the way in and again on the way out: -2 / 1.25 = -1.6 gives -2, and 3 / 1.25
    // = 2.4 gives 2. Setting a value that was read back therefore need not restore the inner one:
    // 2 x 1.25 = 2.5 gives 2, not 3.
    EXPECT_EQ(quarter.GetOrigin(), (SPoint{-2, 2}));
    quarter.SetClipRect(SRect{0, 1, 10, 13});
    EXPECT_EQ(state->GetClipRect(), (SRect{0, 1, 12, 16}));
    // The edges 0, 1, 12 and 16 divided by 1.25 are 0, 0.8, 9.6 and 12.8, each floored.
    EXPECT_EQ(quarter.GetClipRect(), (SRect{0, 0, 9, 12}));
    // Brightness is not a length, so it passes both ways without scaling.
    quarter.SetBrightness(40);
    EXPECT_EQ(state->GetBrightness(), 40);
    EXPECT_EQ(quarter.GetBrightness(), 40);

    // A 12-point font at 1.5 arrives with 18 points.
    inner->calls.clear();
    half.DrawText(2, 4, ZTString("a"), ZTFont(ZTString("DejaVu Sans"), 12, 0), Rgb(1, 2, 3), A8(255));
    EXPECT_EQ(inner->calls, (std::vector<std::string>{"DrawText 3 6 18"}));
}

// Pins the tolerance from both sides: a scale 5e-9 away from one counts as one, 2e-8 away does
// not.
TEST(HighGraphicContextTest, DecoratorOnlyAwayFromScaleOne) {
    auto target = ZTVOffscreen::Create();
    target->InitColor(8, 8, 1);
    auto plain = CreateGraphicContext(target, 1.000000005);
    // Guards the unchecked static_cast on the next line.
    ASSERT_TRUE(dynamic_cast<ZTVOffscreenGraphicContext*>(plain.get()));
    EXPECT_EQ(static_cast<ZTVOffscreenGraphicContext*>(plain.get())->GetTarget(), target);
    auto high = CreateGraphicContext(target, 1.00000002);
    auto* decorator = dynamic_cast<ZTHighGraphicContext*>(high.get());
    ASSERT_TRUE(decorator);
    // The decorator must draw on the same target through a plain offscreen context. The cast is
    // unchecked and relies on the inner context being of that type.
    EXPECT_EQ(static_cast<ZTVOffscreenGraphicContext*>(decorator->GetInner().get())->GetTarget(), target);
    // Near one the very same pointer comes back, not a new object around it.
    EXPECT_EQ(WrapGraphicContext(plain, 0.999999995), plain);
    auto wrapped = WrapGraphicContext(plain, 2.0);
    ASSERT_NE(wrapped, plain);
    EXPECT_EQ(wrapped->GetScale(), 2.0);
    // The decorator keeps its inner context alive.
    std::weak_ptr<ZTGraphicContext> weak = plain;
    // The pointer returned by the comparison above was a temporary and is already gone, so from
    // here on only the decorator can keep the context alive.
    plain.reset();
    EXPECT_FALSE(weak.expired());
    wrapped.reset();
    // Destroying the decorator must release the inner context, so it may hold no further reference
    // elsewhere.
    EXPECT_TRUE(weak.expired());
}

// Adds nothing to its base, but gives the pixel test a suite name of its own: GoogleTest does not
// allow TEST and TEST_F to share one suite.
class HighGraphicContextPixels : public imagetest::ImageTest {};

// Both images' planes byte for byte.
bool SamePixels(ZTVOffscreen& a, ZTVOffscreen& b) {
    // The two names must differ, or the second image would overwrite the first and be compared
    // with itself. Each call reuses the same names.
    imagetest::WriteImage(a, "one");
    imagetest::WriteImage(b, "two");
    for (const char* plane : {"_a", "_c"})
        if (testkit::ReadPlane(std::string("one") + plane).bytes != testkit::ReadPlane(std::string("two") + plane).bytes)
            return false;
    return true;
}

// On a back buffer at scale 2, text and masks reach the device pixels as if drawn there at twice the size.
TEST_F(HighGraphicContextPixels, TextAndMasksAtDeviceResolution) {
    // GDI+ has to be started before it is used, so this comes ahead of any font or text.
    StartGdiplus();
    // Both images are made with the same arguments, so a difference can only come from the
    // drawing. Their 200 x 80 pixels are 100 x 40 logical ones at scale 2.
    auto viaHigh = imagetest::Make(33, 1, 200, 80);
    auto direct = imagetest::Make(33, 1, 200, 80);
    // Gives both images the same known background, which the last check also relies on.
    for (auto& image : {viaHigh, direct})
        ZTVOffscreen::FillRect(image.get(), image->GetBounds(), Rgb(255, 255, 255), static_cast<const ZTChannel*>(nullptr));
    auto mask = ZTVOffscreen::Create();
    mask->InitAlpha(6, 5, 1);
    // The values x * 40 + y * 7 differ for all 30 pixels and reach at most 228, so they fit into
    // eight bits and a shifted or swapped mask would show.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) imagetest::WritePixel(*mask, x, y, {uint32_t(x * 40 + y * 7)});
    const ZTFont font(ZTString("DejaVu Sans"), 11, 0);
    {
        // The block ends the context's life before the pixels are compared.
        auto high = CreateGraphicContext(viaHigh, 2.0);
        high->SetClipRect(SRect{0, 0, 100, 40});
        high->DrawText(3, 2, ZTString("Wave"), font, Rgb(20, 30, 200), A8(255));
        // Has to match DrawMaskScaled below: the corner (60, 20) becomes (120, 40), and the source
        // size 6 x 5 becomes 12 x 10, because for masks the source rectangle is scaled as well.
        high->DrawMask(60, 20, *mask, 0, 0, 6, 5, 0, Rgb(200, 0, 0), A8(255));
    }
    {
        ZTVOffscreenGraphicContext gc;
        gc.SetTarget(direct);
        gc.SetClipRect(SRect{0, 0, 200, 80});
        // A copy, since the original font is const; only the size is changed, from 11 to the 22
        // that the decorator should pass on.
        ZTFont big(font);
        big.SetSize(22);
        gc.DrawText(6, 4, ZTString("Wave"), big, Rgb(20, 30, 200), A8(255));
        gc.DrawMaskScaled(120, 40, 2.0, *mask, 0, 0, 12, 10, 0, Rgb(200, 0, 0), A8(255));
    }
    EXPECT_TRUE(SamePixels(*viaHigh, *direct));
    // Something was drawn: the text and the mask changed the white.
    EXPECT_NE(imagetest::ReadPixel(*viaHigh, 130, 48), (std::vector<uint32_t>{255, 255, 255, 255, 255}));
}

} // namespace
