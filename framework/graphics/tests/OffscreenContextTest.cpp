// The offscreen graphic context against a numpy model of its pixel rules, over random shapes crossing
// block edges on colour, gray and alpha-only targets; its life cycle and text drawing.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "framework/graphics/context/ZTVOffscreenDrawRecord.h"
#include "framework/graphics/context/ZTVOffscreenGraphicContext.h"
#include "framework/graphics/tests/OffscreenContextModel.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/graphics/text/ZTGdiplus.h"
#include "framework/raster/ZTVOffscreenPolygon.h"
#include "framework/raster/tests/CompositeTestKit.h"
#include "framework/raster/tests/ImagePlaneIO.h"
#include "framework/raster/tests/ImageTestKit.h"

namespace {

using namespace Zantor;

// Checks the context by two routes. Random shapes are drawn on a target saved before and after the
// draw, and one text line per case lets a Python model repeat the draw on the first picture and
// compare it with the second. Polygons are compared with the raster routine, called on a second
// image with coordinates already moved by the origin. The case number ties each text line to its
// saved pictures, so both must be produced in the same order.
class OffscreenContextTest : public imagetest::ImageTest {};

// The arguments are cut to one byte, so callers keep them within 0 to 255; 256 would become 0.
ZTRGBColor Rgb(int r, int g, int b) { return ZTRGBColor(uint8_t(r), uint8_t(g), uint8_t(b)); }
ZTChannel A8(int a) { return ZTChannel(uint8_t(a)); }

// Replays one case per input line: the line number n names the pictures b<n> and a<n>, and the
// fields from the thirteenth on belong to the shape. The clip arrives in local coordinates and is
// moved by the origin here, so clip 0..100 with origin 30 becomes 30..130. Alpha is compared at
// every order, colour for 3 values at order 33, 1 at 17 and none otherwise.
constexpr const char* kCases = R"PY(
import sys
for n, line in enumerate(sys.stdin):
    v = line.split(); op = v[0]; order = int(v[1]); o = (int(v[2]), int(v[3]))
    clip = tuple(int(x) for x in v[4:8]); lclip = clip
    clip = (clip[0] + o[0], clip[1] + o[1], clip[2] + o[0], clip[3] + o[1])
    c = (int(v[8]), int(v[9]), int(v[10])); a = int(v[11]); g = v[12:]
    img = Img(load_image('b%d' % n), order)
    if op == 'FillRect': fill_rect(img, clip, o, *map(int, g), c, a)
    elif op == 'DrawLine': draw_line(img, clip, o, *map(int, g), c, a)
    elif op == 'FrameCircle': frame_circle(img, clip, o, *map(int, g), c, a)
    elif op == 'FillCircle': fill_circle(img, clip, o, *map(int, g), c, a)
    elif op == 'Ellipse': rot_ellipse(img, clip, o, int(g[0]), int(g[1]), int(g[2]), float(g[3]), float(g[4]), c, a)
    elif op in ('LinesD', 'Lines'):
        area = tuple(int(x) for x in g[0:4]); w = int(g[4]); k = int(g[5]); rest = g[6:]
        conv = float if op == 'LinesD' else int
        segs = [tuple(conv(x) for x in rest[4 * i: 4 * i + 4]) for i in range(k)]
        (lines_d if op == 'LinesD' else lines_i)(img, clip, o, area, segs, w, c, a)
    got = load_image('a%d' % n)
    ch = 3 if order == 33 else (1 if order == 17 else 0)
    print(same(got, {'A': img.A, 'C': img.C}, True, ch) or 'ok')
)PY";

TEST_F(OffscreenContextTest, ShapesMatchThePixelModel) {
    // The fixed seed makes a failing case come back under the same number; an added or removed
    // pick changes all the cases after it.
    std::mt19937 rng(5110);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    const int32_t orders[] = {33, 17, 1};
    const char* ops[] = {"FillRect", "DrawLine", "DrawLine", "FrameCircle", "FillCircle", "Ellipse", "LinesD", "Lines"};
    std::vector<std::string> lines;
    // Three orders times eight entries make 24 combinations, so 48 cases run each twice. Case 28
    // has order 17 (28 % 3 = 1) and draws a line (28 / 3 = 9, 9 % 8 = 1).
    for (int n = 0; n < 48; ++n) {
        const int32_t order = orders[n % 3];
        const std::string op = ops[(n / 3) % 8];
        auto target = imagetest::Make(order, 1, 560, 300);
        imagetest::FillRandom(*target, rng, {});
        // The draw changes the target in place, so the picture the model starts from must be
        // written before it.
        imagetest::WriteImage(*target, "b" + std::to_string(n));
        ZTVOffscreenGraphicContext gc;
        gc.SetTarget(target);
        // Braces evaluate their picks from left to right, which keeps the random sequence in a
        // fixed order.
        const SPoint origin{pick(-40, 300), pick(-40, 200)};
        const SRect clip{pick(-100, 200), pick(-100, 100), pick(200, 700), pick(150, 400)};
        gc.SetOrigin(origin);
        gc.SetClipRect(clip);
        const int r = pick(0, 255), g = pick(0, 255), b = pick(0, 255);
        // Multiples of 5 are opaque and cases 13, 26 and 39 have alpha 0; case 0 meets both tests
        // and takes 255, since that one comes first.
        const int a = n % 5 == 0 ? 255 : n % 13 == 0 ? 0 : pick(1, 255);
        const ZTRGBColor c = Rgb(r, g, b);
        std::ostringstream s;
        s << op << ' ' << order << ' ' << origin.x << ' ' << origin.y << ' ' << clip.left << ' ' << clip.top << ' '
          << clip.right << ' ' << clip.bottom << ' ' << r << ' ' << g << ' ' << b << ' ' << a;
        auto local = [&](int span) { return pick(-80, span); };
        if (op == "FillRect") {
            const int l = local(400), t = local(250);
            // The size may be negative down to -5, so empty and reversed rectangles occur as well.
            const int rr = l + pick(-5, 300), bb = t + pick(-5, 200);
            gc.FillRect(l, t, rr, bb, c, A8(a));
            s << ' ' << l << ' ' << t << ' ' << rr << ' ' << bb;
        } else if (op == "DrawLine") {
            // Cases 7 and 28 fall on this branch and are multiples of 7, so their lines have both
            // ends on one point.
            const int x1 = local(500), y1 = local(300), x2 = n % 7 == 0 ? x1 : local(500), y2 = n % 7 == 0 ? y1 : local(300);
            const int w = pick(1, 5);
            gc.DrawLine(x1, y1, x2, y2, w, c, A8(a));
            s << ' ' << x1 << ' ' << y1 << ' ' << x2 << ' ' << y2 << ' ' << w;
        } else if (op == "FrameCircle" || op == "FillCircle") {
            const int cx = local(500), cy = local(300), size = pick(0, 150);
            if (op == "FrameCircle") gc.FrameCircle(cx, cy, size, c, A8(a));
            else gc.FillCircle(cx, cy, size, c, A8(a));
            s << ' ' << cx << ' ' << cy << ' ' << size;
        } else if (op == "Ellipse") {
            const int cx = local(500), cy = local(300), rad = pick(1, 140);
            const double q = real(0.2, 1.5), deg = real(-180, 180);
            gc.FrameRotatedEllipse(cx, cy, rad, q, deg, c, A8(a));
            char buf[80];
            // Seventeen significant digits bring a double back unchanged, so the model computes
            // with the very values that the context was given.
            std::snprintf(buf, sizeof buf, " %d %d %d %.17g %.17g", cx, cy, rad, q, deg);
            s << buf;
        } else {
            const int l = local(200), t = local(100);
            const int rr = l + pick(50, 500), bb = t + pick(50, 300);
            const int w = pick(1, 4), k = pick(1, 5);
            // The model reads the area, the width and the count k first and then takes four
            // numbers per segment, so this order must match its slicing.
            s << ' ' << l << ' ' << t << ' ' << rr << ' ' << bb << ' ' << w << ' ' << k;
            if (op == "LinesD") {
                std::vector<SLineSegmentD> segs;
                for (int i = 0; i < k; ++i) {
                    SLineSegmentD d{real(-80, 500), real(-80, 300), real(-80, 500), real(-80, 300)};
                    // The first segment has no length in odd cases and the second is horizontal,
                    // two forms that random reals would hardly ever give.
                    if (i == 0 && n % 2) d.x2 = d.x1, d.y2 = d.y1;
                    if (i == 1) d.y2 = d.y1;
                    segs.push_back(d);
                    char buf[120];
                    std::snprintf(buf, sizeof buf, " %.17g %.17g %.17g %.17g", d.x1, d.y1, d.x2, d.y2);
                    s << buf;
                }
                gc.DrawLinesD(segs, l, t, rr, bb, w, c, A8(a));
            } else {
                std::vector<SLineSegment> segs;
                for (int i = 0; i < k; ++i) {
                    SLineSegment d{local(500), local(300), local(500), local(300)};
                    segs.push_back(d);
                    s << ' ' << d.x1 << ' ' << d.y1 << ' ' << d.x2 << ' ' << d.y2;
                }
                gc.DrawLines(segs, l, t, rr, bb, w, c, A8(a));
            }
        }
        imagetest::WriteImage(*target, "a" + std::to_string(n));
        lines.push_back(s.str());
    }
    const auto out = testkit::RunPythonWithPlanes(
        std::string(compositetest::kImageGlue) + gctest::kPixelModel + kCases, lines);
    // Stops here if the script broke off early; the loop below indexes both lists with one
    // counter.
    ASSERT_EQ(out.size(), lines.size());
    for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], "ok") << "case " << i << ": " << lines[i];
}

TEST_F(OffscreenContextTest, PolygonsFollowOriginLimitAndClip) {
    std::mt19937 rng(66);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int n = 0; n < 12; ++n) {
        auto a = imagetest::Make(33, 1, 520, 300), b = imagetest::Make(33, 1, 520, 300);
        std::vector<SPoint> pts;
        // The limit is picked again at each test of the loop: three points are certain, since the
        // smallest pick is 3, and seven is the most.
        for (int i = 0; i < pick(3, 7); ++i) pts.push_back(SPoint{pick(-50, 500), pick(-50, 300)});
        const SPoint o{n % 3 ? pick(-30, 60) : 0, n % 3 ? pick(-30, 60) : 0};
        const SRect clip{pick(-20, 100), pick(-20, 100), pick(200, 600), pick(150, 320)};
        const SRect limit{pick(-20, 200), pick(-20, 150), pick(250, 600), pick(150, 320)};
        // Even cases pass a limit; the last argument of the fill is true in cases 1, 5 and 9,
        // which have none.
        const bool withLimit = n % 2 == 0;
        ZTVOffscreenGraphicContext gc;
        gc.SetTarget(a);
        gc.SetOrigin(o);
        gc.SetClipRect(clip);
        // Points, clip and limit are all given in local coordinates; a null limit leaves the clip
        // alone to bound the fill.
        gc.FillPolygon(pts, Rgb(10, 200, 30), A8(140), withLimit ? &limit : nullptr, n % 4 == 1);
        std::vector<SPoint> moved(pts);
        for (SPoint& p : moved) p = SPoint{p.x + o.x, p.y + o.y};
        SRect abs = clip;
        abs.Offset(o.x, o.y);
        SRect bound = abs;
        if (withLimit) {
            // The limit is moved by the origin before it meets the moved clip. With origin (10,
            // 5), limit {50, 20, 250, 160} becomes {60, 25, 260, 165}, and clip {0, 0, 200, 150}
            // cuts it to {60, 25, 210, 155}.
            bound = limit;
            bound.Offset(o.x, o.y);
            bound.Intersect(abs);
        }
        const ZTChannel alpha = A8(140);
        Zantor::FillPolygon(b.get(), moved, Rgb(10, 200, 30), &alpha, &bound, n % 4 == 1);
        // The two names are reused by each case, so the comparison has to run before the next case
        // overwrites them.
        imagetest::WriteImage(*a, "pa");
        imagetest::WriteImage(*b, "pb");
        const auto out = testkit::RunPythonWithPlanes(std::string(compositetest::kImageGlue) +
                                                      "print(same(load_image('pa'), load_image('pb')) or 'ok')\n");
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0], "ok") << n;
    }
}

TEST_F(OffscreenContextTest, LifeCycleAndWrittenExamples) {
    auto target = imagetest::Make(33, 1, 40, 40);
    ZTVOffscreenGraphicContext gc;
    gc.SetClipRect(SRect{0, 0, 40, 40});
    // Without a target nothing is drawn and nothing fails.
    gc.FillRect(0, 0, 10, 10, Rgb(1, 2, 3), A8(255));
    gc.BeginDraw();
    EXPECT_EQ(gc.GetDrawRecord(), nullptr);
    gc.SetTarget(target);
    gc.BeginDraw();
    ASSERT_NE(gc.GetDrawRecord(), nullptr);
    EXPECT_EQ(gc.GetDrawRecord()->pixelFormat, ZTVOffscreenDrawRecord::kFormatRgb);
    const ZTVOffscreenDrawRecord* first = gc.GetDrawRecord();
    gc.BeginDraw();
    EXPECT_EQ(gc.GetDrawRecord(), first);
    // The flag is changed while a draw is open. The record begun afterwards reports the format
    // with alpha, so the format follows the target's flag at that later start.
    target->SetKeepsAlpha(true);
    gc.EndDraw();
    EXPECT_EQ(gc.GetDrawRecord(), nullptr);
    EXPECT_EQ(gc.GetTarget(), nullptr);
    // EndDraw has let go of the target as well as the record, so it must be set again before the
    // next BeginDraw.
    gc.SetTarget(target);
    gc.BeginDraw();
    EXPECT_EQ(gc.GetDrawRecord()->pixelFormat, ZTVOffscreenDrawRecord::kFormatArgb);

    // Width 4 horizontal line from (0, 10) to (5, 10): rows 9..12.
    gc.FillRect(0, 0, 40, 40, Rgb(0, 0, 0), A8(255));
    gc.DrawLine(0, 10, 5, 10, 4, Rgb(255, 255, 255), A8(255));
    ZTVOffscreenAccessor acc(target.get());
    ASSERT_TRUE(acc.LockAll(0));
    for (int y = 6; y < 16; ++y) {
        ASSERT_TRUE(acc.PixelAddress(2, y));
        EXPECT_EQ(acc.ColorAddress()[0], y >= 9 && y <= 12 ? 255 : 0) << y;
    }
    // The read lock is given up before the next draws write to the same target.
    acc.Unlock();
    // Diameter 2 at (10, 10) covers 9..10 x 9..10; a zero-length translucent line blends twice.
    gc.FillCircle(20, 20, 2, Rgb(255, 255, 255), A8(255));
    gc.DrawLine(30, 30, 30, 30, 1, Rgb(255, 255, 255), A8(128));
    ASSERT_TRUE(acc.LockAll(0));
    // The loop takes a border of one pixel round the 2 x 2 disc, so a disc shifted or too large by
    // one shows too.
    for (int y = 18; y < 22; ++y)
        for (int x = 18; x < 22; ++x) {
            ASSERT_TRUE(acc.PixelAddress(x, y));
            EXPECT_EQ(acc.ColorAddress()[0], x >= 19 && x <= 20 && y >= 19 && y <= 20 ? 255 : 0) << x << ',' << y;
        }
    ASSERT_TRUE(acc.PixelAddress(30, 30));
    // Once: 128 x 255 / 255 = 128; twice: (128 x 127 + 128 x 255) / 255 = 191.
    EXPECT_EQ(acc.ColorAddress()[0], 191);
}

} // namespace
