// The base graphic context: state, placement and the shapes built from primitives, checked call by call
// against a Python model written from the rules.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/graphics/context/ZTShadeColors.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/graphics/tests/GraphicContextModel.h"
#include "framework/raster/ZTVOffscreen.h"
#include "testkit/PythonOracle.h"
#include "testkit/RecordingGraphicContext.h"

namespace {

using namespace Zantor;
using testkit::RecordingGraphicContext;

// The casts keep the low 8 bits, so 256 would turn into 0; the callers stay within 0 to 255.
ZTRGBColor Rgb(int r, int g, int b) { return ZTRGBColor(uint8_t(r), uint8_t(g), uint8_t(b)); }
ZTChannel A8(int a) { return ZTChannel(uint8_t(a)); }

// Uses the model's separator. A shape that draws nothing gives an empty string, which equals the
// empty line the model prints for it.
std::string Joined(const std::vector<std::string>& calls) {
    std::string s;
    for (size_t i = 0; i < calls.size(); ++i) s += (i ? "|" : "") + calls[i];
    return s;
}

// Runs one model line on a recording context and answers its calls.
std::string RunLine(const std::string& line) {
    // This is the C++ counterpart of the loop at the end of the model: both split the same line in
    // the same way. A new shape, or a changed argument order, must be entered in both places. The
    // context is made new for the call, so no state passes from one line to the next.
    std::istringstream in(line);
    std::string op;
    in >> op;
    std::vector<int> v;
    // Reads until the extraction fails, which is normally at the end of the line; a word that is
    // no number would end the list early.
    for (int x; in >> x;) v.push_back(x);
    RecordingGraphicContext gc;
    // A mesh line has a layout of its own: kind, vertex count, six numbers per vertex (x, y, red,
    // green, blue, alpha), primitive count, then for each primitive its index count and indexes.
    // It has no trailing colour, so it must return before the code below takes the last four
    // numbers as one.
    if (op == "Mesh") {
        size_t k = 0;
        const int kind = v[k++], nv = v[k++];
        std::vector<SMeshVertex> verts;
        for (int i = 0; i < nv; ++i, k += 6)
            verts.push_back(SMeshVertex{v[k], v[k + 1], Rgb(v[k + 2], v[k + 3], v[k + 4]), A8(v[k + 5])});
        const int np = v[k++];
        std::vector<SMeshPrimitive> prims;
        for (int i = 0; i < np; ++i) {
            const int c = v[k++];
            // Two indexes make a pair, and a different count is read as a triple, so a line may
            // hold only the counts 2 and 3.
            if (c == 2) prims.push_back(SMeshPair{size_t(v[k]), size_t(v[k + 1])});
            else prims.push_back(SMeshTriple{size_t(v[k]), size_t(v[k + 1]), size_t(v[k + 2])});
            k += size_t(c);
        }
        gc.DrawGradientMesh(verts, prims, kind);
        return Joined(gc.calls);
    }
    // The colour and alpha are counted from the end, because the number of arguments before them
    // differs by shape. DrawShadedEllipse has a second colour, the outline's, at v[7] to v[9],
    // directly before the main one.
    const size_t n = v.size();
    const ZTRGBColor c = Rgb(v[n - 4], v[n - 3], v[n - 2]);
    const ZTChannel a = A8(v[n - 1]);
    if (op == "FrameRect") gc.FrameRect(v[0], v[1], v[2], v[3], v[4], c, a);
    else if (op == "DrawBevel") gc.DrawBevel(v[0], v[1], v[2], v[3], v[4], v[5], c, a);
    else if (op == "DrawFadingBevel") gc.DrawFadingBevel(v[0], v[1], v[2], v[3], v[4], v[5], v[6], c, a);
    else if (op == "FrameRoundedRect") gc.FrameRoundedRect(v[0], v[1], v[2], v[3], c, a);
    else if (op == "FrameRoundRect") gc.FrameRoundRect(v[0], v[1], v[2], v[3], v[4], c, a);
    else if (op == "DrawBevelRoundRect") gc.DrawBevelRoundRect(v[0], v[1], v[2], v[3], v[4], v[5], c, a);
    else if (op == "FillRoundRect") gc.FillRoundRect(v[0], v[1], v[2], v[3], v[4], c, a);
    else if (op == "DrawButtonFace") gc.DrawButtonFace(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], c, a);
    else if (op == "DrawGradientBox") gc.DrawGradientBox(v[0], v[1], v[2], v[3], v[4], v[5], v[6], c, a);
    else if (op == "DrawShadedEllipse")
        gc.DrawShadedEllipse(v[0], v[1], v[2], v[3], v[4], v[5], v[6], c, Rgb(v[7], v[8], v[9]), a);
    else if (op == "FillEllipse") gc.FillEllipse(v[0], v[1], v[2], v[3], c, a);
    else if (op == "ShadeEllipse") gc.ShadeEllipse(v[0], v[1], v[2], v[3], c, a);
    else if (op == "DrawCheckMark") gc.DrawCheckMark(v[0], v[1], v[2], v[3], c, a);
    else if (op == "FillTriangleUp") gc.FillTriangleUp(v[0], v[1], v[2], v[3], c, a);
    else if (op == "FillTriangleDown") gc.FillTriangleDown(v[0], v[1], v[2], v[3], c, a);
    else if (op == "FillTriangleLeft") gc.FillTriangleLeft(v[0], v[1], v[2], v[3], c, a);
    else if (op == "FillTriangleRight") gc.FillTriangleRight(v[0], v[1], v[2], v[3], c, a);
    else if (op == "DrawInnerShadow") gc.DrawInnerShadow(v[0], v[1], v[2], v[3], c, a);
    else if (op == "DrawRoundedInnerShadow") gc.DrawRoundedInnerShadow(v[0], v[1], v[2], v[3], c, a);
    else ADD_FAILURE() << "unknown operation " << op;
    return Joined(gc.calls);
}

// Twelve rounds of 22 random lines and four written ones make 268 cases. The model answers them in
// a single run, then RunLine draws them one at a time and the call strings are compared, so both
// the coordinates and the order of the calls have to agree.
TEST(GraphicContextTest, ShapesMatchTheModelCallByCall) {
    // The fixed seed gives the same cases on each run with the same standard library, so a failing
    // line can be reproduced.
    std::mt19937 rng(5102);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<std::string> lines;
    // Half the draws give white, black or middle gray and the others a random colour. The adaptive
    // shades change their rule for very light and very dark colours, which purely random ones
    // would seldom reach.
    auto colour = [&](std::ostringstream& s) {
        const int kind = pick(0, 5);
        // Whites and blacks exercise the adaptive shades.
        if (kind == 0) s << " 255 255 255";
        else if (kind == 1) s << " 0 0 0";
        else if (kind == 2) s << " 128 128 128";
        else s << ' ' << pick(0, 255) << ' ' << pick(0, 255) << ' ' << pick(0, 255);
        // Two times out of three the alpha is plain 255, otherwise it is random.
        s << ' ' << (pick(0, 2) ? 255 : pick(0, 255));
    };
    // Width and height start at -2, so empty and inverted rectangles occur too: with l = 5 the
    // right edge can be 3. The corner can be negative as well, which tests halving and rounding
    // below zero.
    auto rect = [&](std::ostringstream& s, int maxW, int maxH) {
        const int l = pick(-20, 40), t = pick(-20, 40);
        s << ' ' << l << ' ' << t << ' ' << l + pick(-2, maxW) << ' ' << t + pick(-2, maxH);
    };
    // These operations take just a rectangle, a colour and an alpha, so one loop can write their
    // lines.
    const char* plain[] = {"FrameRoundedRect", "FillEllipse", "ShadeEllipse", "DrawCheckMark", "FillTriangleUp",
                           "FillTriangleDown", "FillTriangleLeft", "FillTriangleRight", "DrawInnerShadow",
                           "DrawRoundedInnerShadow"};
    for (int round = 0; round < 12; ++round) {
        for (const char* op : plain) {
            std::ostringstream s;
            s << op;
            rect(s, 40, 30);
            colour(s);
            lines.push_back(s.str());
        }
        std::ostringstream s;
        s << "FrameRect";
        rect(s, 30, 30);
        s << ' ' << pick(0, 8);
        colour(s);
        lines.push_back(s.str());
        for (const char* op : {"FrameRoundRect", "FillRoundRect"}) {
            std::ostringstream r;
            r << op;
            rect(r, 30, 30);
            // The radius goes up to 9 although the model limits it to 5, so the limit itself is
            // compared.
            r << ' ' << pick(0, 9);
            colour(r);
            lines.push_back(r.str());
        }
        std::ostringstream b;
        b << "DrawBevelRoundRect";
        rect(b, 30, 30);
        b << ' ' << pick(0, 9) << ' ' << pick(0, 1);
        colour(b);
        lines.push_back(b.str());
        std::ostringstream bv;
        bv << "DrawBevel";
        rect(bv, 30, 30);
        bv << ' ' << pick(0, 4) << ' ' << pick(0, 1);
        colour(bv);
        lines.push_back(bv.str());
        std::ostringstream fb;
        fb << "DrawFadingBevel";
        rect(fb, 30, 30);
        // Depth, raised flag, strong flag. With depth 4 and the strong flag set, the model's rings
        // have the weights 255, 191, 127 and 63, so rounding in that division shows up.
        fb << ' ' << pick(1, 5) << ' ' << pick(0, 1) << ' ' << pick(0, 1);
        colour(fb);
        lines.push_back(fb.str());
        for (const char* op : {"DrawButtonFace", "DrawGradientBox"}) {
            std::ostringstream f;
            f << op;
            rect(f, 40, 30);
            // The button has one flag more than the gradient box, and it comes before the three
            // that both share.
            if (std::string(op) == "DrawButtonFace") f << ' ' << pick(0, 1);
            f << ' ' << pick(0, 1) << ' ' << pick(0, 1) << ' ' << pick(0, 1);
            colour(f);
            lines.push_back(f.str());
        }
        std::ostringstream e;
        e << "DrawShadedEllipse";
        rect(e, 40, 30);
        // Three flags, then the outline colour. The main colour must follow last, since both
        // readers take it from the end of the line.
        e << ' ' << pick(0, 1) << ' ' << pick(0, 1) << ' ' << pick(0, 1) << ' ' << pick(0, 255) << ' ' << pick(0, 255)
          << ' ' << pick(0, 255);
        colour(e);
        lines.push_back(e.str());
        // Kinds 0 and 1 are made of pairs and kind 2 of triples; a primitive of the wrong sort
        // would throw in RunLine.
        for (int kind = 0; kind < 3; ++kind) {
            std::ostringstream m;
            const int nv = pick(3, 5);
            m << "Mesh " << kind << ' ' << nv;
            for (int i = 0; i < nv; ++i)
                m << ' ' << pick(-10, 30) << ' ' << pick(-10, 30) << ' ' << pick(0, 255) << ' ' << pick(0, 255) << ' '
                  << pick(0, 255) << ' ' << pick(0, 255);
            m << " 2";
            for (int p = 0; p < 2; ++p) {
                // Indexes may repeat, so pairs without length and triangles without height occur;
                // the model draws nothing for them.
                if (kind == 2) m << " 3 " << pick(0, nv - 1) << ' ' << pick(0, nv - 1) << ' ' << pick(0, nv - 1);
                else m << " 2 " << pick(0, nv - 1) << ' ' << pick(0, nv - 1);
            }
            lines.push_back(m.str());
        }
    }
    // Written examples among the cases.
    lines.push_back("FillRoundRect 0 0 20 10 3 10 20 30 255");
    // The width is 9 and the height 5, so the rows grow by one pixel to each side and the last one
    // covers exactly 0 to 9. This is the limit case where the triangle just needs no shrinking.
    lines.push_back("FillTriangleUp 0 0 9 5 1 2 3 128");
    // Ten rows would need a width of 19, but there are 5, so the triangle shrinks to (5 + 1) / 2 =
    // 3 rows. They are centred in the height and start at y = (10 - 3) / 2 = 3.
    lines.push_back("FillTriangleUp 0 0 5 10 1 2 3 128");
    // The radius of 9 must draw the same as 5, the largest corner there is.
    lines.push_back("FrameRoundRect 0 0 30 20 9 9 9 9 255");
    const auto expected = testkit::RunPython(gctest::kShapeModel, lines);
    // Stops the test when the model fails or prints too little, as the loop below indexes both
    // lists together.
    ASSERT_EQ(expected.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(RunLine(lines[i]), expected[i]) << lines[i];
}

TEST(GraphicContextTest, WrittenShapeExamples) {
    RecordingGraphicContext gc;
    // The middle block is filled first, then the rows from the outer edge inwards, top before
    // bottom, with insets of 3, 2 and 1.
    gc.FillRoundRect(0, 0, 20, 10, 3, Rgb(1, 2, 3), A8(255));
    // Rows 0 and 9 over x = 3..16, 1 and 8 over 2..17, 2 and 7 over 1..18, 3..6 over 0..19.
    EXPECT_EQ(Joined(gc.calls), "F 0 3 20 7 1 2 3 255|F 3 0 17 1 1 2 3 255|F 3 9 17 10 1 2 3 255|"
                                "F 2 1 18 2 1 2 3 255|F 2 8 18 9 1 2 3 255|F 1 2 19 3 1 2 3 255|F 1 7 19 8 1 2 3 255");
    // The recorded calls add up, so the list is emptied before the next shape.
    gc.calls.clear();
    // In the first row the centre is 1.5 above the middle, so half the width is the root of 4 -
    // 2.25, about 1.32. Rounding 2 - 1.32 and 2 + 1.32 gives 1 to 3. The second row has about 1.94
    // and covers 0 to 4.
    gc.FillEllipse(0, 0, 4, 4, Rgb(0, 0, 0), A8(255));
    EXPECT_EQ(Joined(gc.calls), "F 1 0 3 1 0 0 0 255|F 0 1 4 2 0 0 0 255|F 0 2 4 3 0 0 0 255|F 1 3 3 4 0 0 0 255");
    gc.calls.clear();
    // The side bars run only between the top and bottom bars, so no pixel is filled twice; with a
    // translucent colour a double fill would darken the corners.
    gc.FrameRect(0, 0, 10, 10, 2, Rgb(0, 0, 0), A8(255));
    EXPECT_EQ(Joined(gc.calls), "F 0 0 10 2 0 0 0 255|F 0 2 2 8 0 0 0 255|F 8 2 10 8 0 0 0 255|F 0 8 10 10 0 0 0 255");
    gc.calls.clear();
    gc.DrawInnerShadow(0, 0, 20, 20, Rgb(0, 0, 0), A8(255));
    // The alpha of 255 is widened to 65535, scaled per ring by 12288, 24576, 16384 or 8192 out of
    // 65535, and cut back to 8 bits: 12288 / 256 is 48. The shadow is therefore strongest in the
    // second ring, not at the edge.
    const int ringAlpha[4] = {48, 96, 64, 32};
    ASSERT_EQ(gc.calls.size(), 16u);
    // Each ring is a frame of four fills, so call 4 * k opens ring k; its alpha is the number
    // after the last space.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(gc.calls[size_t(4 * k)].substr(gc.calls[size_t(4 * k)].rfind(' ') + 1), std::to_string(ringAlpha[k]));
    gc.calls.clear();
    // With this switched off a pixel is recorded as a fill of one by one: 5, 7 becomes 5 7 6 8.
    gc.recordPixels = false;
    gc.DrawPixel(5, 7, Rgb(1, 1, 1), A8(9));
    EXPECT_EQ(Joined(gc.calls), "F 5 7 6 8 1 1 1 9");
    // A mesh index outside the list or a primitive of the other kind throws.
    std::vector<SMeshVertex> verts(2);
    EXPECT_THROW(gc.DrawGradientMesh(verts, {SMeshPair{0, 5}}, 0), std::out_of_range);
    EXPECT_THROW(gc.DrawGradientMesh(verts, {SMeshPair{0, 1}}, 2), std::bad_variant_access);
}

// Works the other way round from the shapes test: the C++ results are written into the lines next
// to their inputs, and the Python side compares them itself and returns just a summary. There are
// 4096 shade lines and 65536 mix lines.
TEST(GraphicContextTest, ShadesAndMixesMatchTheModelOverAllInputs) {
    std::vector<std::string> lines;
    std::mt19937 rng(160);
    std::uniform_int_distribution<int> byte(0, 255);
    std::ostringstream all;
    for (int v = 0; v < 256; ++v) {
        // Grays, and a colour per value with each channel at v in turn.
        const ZTRGBColor bases[4] = {Rgb(v, v, v), Rgb(v, byte(rng), byte(rng)), Rgb(byte(rng), v, byte(rng)),
                                     Rgb(byte(rng), byte(rng), v)};
        for (const ZTRGBColor& base : bases)
            for (int adapt = 0; adapt < 2; ++adapt)
                for (int soft = 0; soft < 2; ++soft) {
                    ZTShadeColors s;
                    // The four results are written as highlight, light, dark, shadow, the order in
                    // which the model's shades returns them; the base and the two flags take the
                    // first five numbers of the line.
                    ZTShadeColors::Make(s, base, adapt, soft);
                    std::ostringstream l;
                    l << "S " << base.GetRed8() << ' ' << base.GetGreen8() << ' ' << base.GetBlue8() << ' ' << adapt << ' '
                      << soft;
                    for (const ZTRGBColor* c : {&s.highlight, &s.light, &s.dark, &s.shadow})
                        l << ' ' << c->GetRed8() << ' ' << c->GetGreen8() << ' ' << c->GetBlue8();
                    lines.push_back(l.str());
                }
        // Each weight from 0 to 255 meets each value of v, once as the first colour's red and once
        // as the second colour's green. The other channels are random.
        for (int w = 0; w < 256; ++w) {
            const ZTRGBColor first = Rgb(v, byte(rng), byte(rng)), second = Rgb(byte(rng), v, byte(rng));
            ZTRGBColor out;
            // The weight belongs to the first colour: 255 gives that one and 0 gives the second.
            MixColors(uint32_t(w), out, first, second);
            std::ostringstream l;
            l << "M " << w << ' ' << first.GetRed8() << ' ' << first.GetGreen8() << ' ' << first.GetBlue8() << ' '
              << second.GetRed8() << ' ' << second.GetGreen8() << ' ' << second.GetBlue8() << ' ' << out.GetRed8() << ' '
              << out.GetGreen8() << ' ' << out.GetBlue8();
            lines.push_back(l.str());
        }
    }
    // Takes the model's helpers without its own input loop and adds a loop that checks the lines.
    // The numbers start at index 5 for the shades, after the base and two flags, and at 7 for a
    // mix, after the weight and two colours.
    const auto out = testkit::RunPython(std::string(gctest::kShapeModel).substr(0, std::string(gctest::kShapeModel).find("for line in sys.stdin")) + R"PY(
bad = []
for line in sys.stdin:
    v = line.split(); n = list(map(int, v[1:]))
    if v[0] == 'S':
        got = [tuple(n[5 + 3 * i: 8 + 3 * i]) for i in range(4)]
        if got != shades(tuple(n[0:3]), n[3], n[4]): bad.append(line.strip())
    else:
        if tuple(n[7:10]) != mix(n[0], tuple(n[1:4]), tuple(n[4:7])): bad.append(line.strip())
print(len(bad)); print(bad[:3])
)PY", lines);
    // The script prints the number of mismatches and then up to three of the failing lines, which
    // become the failure message.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], "0") << out[1];
    // The written examples.
    ZTShadeColors s;
    // The luma of 128 is in neither extreme, so plain white and black are mixed in. The highlight
    // is (192 * 128 + 63 * 255) / 255 = 159, and the dark shade is 224 * 128 / 255 = 112.
    ZTShadeColors::Make(s, Rgb(128, 128, 128), 1, 0);
    EXPECT_EQ(s.highlight.GetRed8(), 159u);
    EXPECT_EQ(s.light.GetRed8(), 143u);
    EXPECT_EQ(s.dark.GetRed8(), 112u);
    EXPECT_EQ(s.shadow.GetRed8(), 96u);
    // A luma below 32 mixes toward gray 96 instead of black and swaps the two weights. Dark is 63
    // * 96 / 255 = 23 and shadow 31 * 96 / 255 = 11, so on black both shades come out lighter than
    // the base.
    ZTShadeColors::Make(s, Rgb(0, 0, 0), 1, 0);
    EXPECT_EQ(s.dark.GetRed8(), 23u);
    EXPECT_EQ(s.shadow.GetRed8(), 11u);
}

TEST(GraphicContextTest, OriginClipStateAndBrightness) {
    RecordingGraphicContext gc;
    EXPECT_EQ(gc.GetOrigin(), (SPoint{0, 0}));
    // A new context has an empty clip, so the tests that depend on clipping set one first.
    EXPECT_EQ(gc.GetClipRect(), (SRect{0, 0, 0, 0}));
    EXPECT_EQ(gc.GetBrightness(), 0);
    EXPECT_EQ(gc.GetScale(), 1.0);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(gc.GetBrightnessCurve()[size_t(i)], i);
    gc.SetClipRect(SRect{0, 0, 100, 100});
    gc.SetOrigin(SPoint{10, 20});
    // The clip is given relative to the current origin: the area stays where it was, and its
    // corners become 0 - 10, 0 - 20, 100 - 10 and 100 - 20.
    EXPECT_EQ(gc.GetClipRect(), (SRect{-10, -20, 90, 80}));
    gc.SetOrigin(SPoint{0, 0});
    EXPECT_EQ(gc.GetClipRect(), (SRect{0, 0, 100, 100}));
    ZTGraphicContextState state;
    // Restore takes no argument, so the state keeps track of the context it was saved from, and
    // that context must still exist then.
    state.Save(gc);
    gc.SetOrigin(SPoint{3, 4});
    // This clip is set under the moved origin. Restoring has to undo both, or the old clip would
    // come back shifted by 3, 4.
    gc.SetClipRect(SRect{1, 2, 3, 4});
    state.Restore();
    EXPECT_EQ(gc.GetOrigin(), (SPoint{0, 0}));
    EXPECT_EQ(gc.GetClipRect(), (SRect{0, 0, 100, 100}));

    // Values outside -255 to 255 are limited, not refused. At the upper end the curve lifts 64 to
    // 127, and at the lower end it drops 128 to 64.
    gc.SetBrightness(300);
    EXPECT_EQ(gc.GetBrightness(), 255);
    EXPECT_EQ(gc.GetBrightnessCurve()[64], 127);
    gc.SetBrightness(-1000);
    EXPECT_EQ(gc.GetBrightness(), -255);
    EXPECT_EQ(gc.GetBrightnessCurve()[128], 64);
    // Black and white must keep their place in the curve at both limits and in between.
    for (int b : {-255, -100, -1, 1, 77, 255}) {
        gc.SetBrightness(b);
        EXPECT_EQ(gc.GetBrightnessCurve()[0], 0);
        EXPECT_EQ(gc.GetBrightnessCurve()[255], 255);
    }
    // Going back to 0 must give the exact identity again, with nothing left of the earlier
    // settings.
    gc.SetBrightness(0);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(gc.GetBrightnessCurve()[size_t(i)], i);

    // The rectangles are filled with marker values first. The target at 20, 20 lies outside the
    // clip of 10 by 10, so the call answers false and must leave both untouched.
    SRect d{7, 7, 7, 7}, s{8, 8, 8, 8};
    gc.SetClipRect(SRect{0, 0, 10, 10});
    EXPECT_FALSE(gc.ClipBlit(20, 20, 0, 0, 5, 5, 100, 100, 50, 50, d, s));
    EXPECT_EQ(d, (SRect{7, 7, 7, 7}));
    EXPECT_EQ(s, (SRect{8, 8, 8, 8}));
}

TEST(GraphicContextTest, MaskPlacementCropsToTheBox) {
    RecordingGraphicContext gc;
    auto mask = ZTVOffscreen::Create();
    mask->InitAlpha(20, 10, 1);
    // Centred, the mask of 20 by 10 goes to (100 - 20) / 2 = 40 and (50 - 10) / 2 = 20. At the
    // right and bottom it goes to 80 and 40, and with no alignment flags to the box's own corner.
    gc.DrawMaskAligned(0, 0, 100, 50, *mask, kAlignCenter | kAlignMiddle, 0, Rgb(1, 2, 3), A8(200));
    gc.DrawMaskAligned(0, 0, 100, 50, *mask, kAlignRight | kAlignBottom, 0, Rgb(1, 2, 3), A8(200));
    // The argument after the alignment is 1 here, yet the number recorded before the colour is 0,
    // since the mask fits its box. The larger mask below is cut and records 1.
    gc.DrawMaskAligned(0, 0, 100, 50, *mask, 0, 1, Rgb(1, 2, 3), A8(200));
    EXPECT_EQ(Joined(gc.calls), "M 40 20 0 0 20 10 0 1 2 3 200|M 80 40 0 0 20 10 0 1 2 3 200|M 0 0 0 0 20 10 0 1 2 3 200");
    gc.calls.clear();
    mask->InitAlpha(50, 50, 1);
    // The mask of 50 by 50 is larger than the box, so a centred piece of 30 by 30 is taken from
    // it, starting at (50 - 30) / 2 = 10 in both directions.
    gc.DrawMaskAligned(0, 0, 30, 30, *mask, kAlignCenter | kAlignMiddle, 1, Rgb(1, 2, 3), A8(200));
    EXPECT_EQ(Joined(gc.calls), "M 0 0 10 10 30 30 1 1 2 3 200");
    gc.calls.clear();
    // Half of 50 is 25, which fits into 30, so nothing is cut, and right alignment puts the mask
    // at 30 - 25 = 5. The recorded size of 25 by 25 is the scaled one.
    gc.DrawMaskAlignedScaled(0, 0, 30, 30, 0.5, *mask, kAlignRight, 1, Rgb(1, 2, 3), A8(200));
    EXPECT_EQ(Joined(gc.calls), "S 0.5 5 0 0 0 25 25 0 1 2 3 200");
    EXPECT_EQ(gc.DrawTextFitted(0, 0, 10, 10, ZTString("x"), ZTFont(), 0, 0, Rgb(0, 0, 0), A8(255)), 1);
}

} // namespace
