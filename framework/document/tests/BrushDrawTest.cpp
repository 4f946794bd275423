// The stroke drawer against models: round strokes against numpy dabs at the walk's dab positions, fills
// against pycairo, outlines against the dab path, hairlines against a Bresenham model; the split of a
// fill's composite, the outline polygon's points, partial redraws and the refresh step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <thread>

#include "framework/document/brush/ZTBrushOffscreenSet.h"
#include "framework/document/brush/ZTBrushPatternImage.h"
#include "framework/document/brush/ZTBrushPatternStyle.h"
#include "framework/document/tests/BrushDrawTestKit.h"
#include "framework/foundation/ZTException.h"

using namespace brushdrawtest;

namespace {

// The walk of a round brush over a polyline (steps of 2 x width x 0.08, at least 1, carried over the
// joints, a dab at the end when the walk lands on it) and each dab as the plot kernel spans it: a hard
// disc, or the anti-aliasing ramp at its rim, times the hardness table of a soft brush (whose dabs grow
// by 1.5 - hardness / 2), laid over the stroke mask in 1.15 fixed point; the colour red where it covers.
constexpr const char* kDabModel = R"PY(
import sys, math
import numpy as np
FULL, SIDE = 32768, 1024
def dabs_of(r, P):
    s = max(r, 0.1)
    i = 0.08
    step = 2 * s * i
    if not (step >= 1.0):
        step = 1.0
    step = max(step, 0.01)
    out, carried = [], 0.0
    for k in range(len(P) - 1):
        (x0, y0), (x1, y1) = P[k], P[k + 1]
        L = math.hypot(x1 - x0, y1 - y0)
        d = carried
        if k == 0 and L <= d:
            d = -1e-8
        while d < L:
            t = max(d, 0.0) / L if L > 1e-8 else 0.0
            out.append(((1.0 - t) * x0 + t * x1, (1.0 - t) * y0 + t * y1))
            d += step
        carried = d - L
    if abs(carried) <= 1e-8:
        out.append(P[-1])
    return out
def rnd(v):
    return int(v + 0.50000001) if v >= 0 else int(v - 0.50000001)
def soft_table(h):
    a = 1.3 * h - 0.3
    j = np.arange(SIDE, dtype=np.float64)
    D = (j[:, None] ** 2 + j[None, :] ** 2) / (SIDE * SIDE)
    e = np.sqrt(D)
    f = (e - a) / (1 - a)
    with np.errstate(all='ignore'):
        v = np.trunc(np.where(e < 1 - (1 - a) / 2, FULL * (1 - 2 * f * f), FULL * (2 * (1 - f) * (1 - f))))
    v = np.where(D < (a * a if a > 0 else 0.0), FULL, v)
    return np.clip(np.where(D >= 1, 0, v), 0, FULL).astype(np.int64)
def coverage_row(i, W, cx, cy, r, aa):
    """The row's 1.15 coverage of one dab: the hard span rule, or the ramp of width w at the rim."""
    row = np.zeros(W, np.int64)
    L, R = max(math.floor(cx - r) - 1, 0), min(math.ceil(cx + r) + 1, W)
    if aa == 0:
        g = r * r - (i - (cy - 0.5)) ** 2
        if g > 0:
            h = max(math.sqrt(g) - 0.4, 0.0)
            first, last = max(L, int(cx - h)), min(R - 1, int(cx + h))
            if first <= last and not (cx - h >= R or cx + h < L):
                row[first:last + 1] = FULL
        return row
    w = min({1: 1.5, 2: 2.5, 3: 3.5}[aa], r)
    ri = max(r - w, 0.0)
    dy = i - (cy - 0.5); dy2 = dy * dy
    if not dy2 < r * r:
        return row
    s = math.sqrt(r * r - dy2)
    o0, o1 = max(L, int(cx - s) - 1), min(R, int(cx + s) + 1)
    i0 = i1 = o1
    if ri * ri - dy2 > 0:
        si = math.sqrt(ri * ri - dy2)
        i0 = min(max(int(cx - si) + 1, o0), o1); i1 = min(max(int(cx + si), i0), o1)
    for x in range(o0, o1):
        if i0 <= x < i1: row[x] = FULL; continue
        dist = math.sqrt((x - (cx - 0.5)) ** 2 + dy2)
        if dist == 0: row[x] = FULL; continue
        v = (r - dist) / w
        if v > 0: row[x] = FULL if v >= 1 else int(v * FULL)
    return row
tables = {}
for line in sys.stdin:
    f = line.split()
    name, W, H, width, hard, aa = f[0], int(f[1]), int(f[2]), float(f[3]), float(f[4]), int(f[5])
    v = list(map(float, f[6:]))
    P = [(v[i], v[i + 1]) for i in range(0, len(v), 2)]
    soft = hard < 0.99999999
    r = width * (1.5 - 0.5 * hard) if soft else width
    if soft and hard not in tables:
        tables[hard] = soft_table(hard)
    mask = np.zeros((H, W), np.int64)
    dabs = dabs_of(width, P)
    xs = np.arange(W, dtype=np.int64)
    for (cx, cy) in dabs:
        if soft:
            px, py = (cx - 0.5, cy - 0.5) if aa else (cx, cy)
            scale = rnd(SIDE * 256.0 / r)
            sx, sy = rnd(scale * px), rnd(scale * py)
            q = np.abs((scale * xs - sx) >> 8)
        for i in range(max(math.floor(cy - r) - 1, 0), min(math.ceil(cy + r) + 1, H)):
            d = coverage_row(i, W, cx, cy, r, aa)
            if soft:
                j = (scale * i - sy) >> 8
                if j >= SIDE or j <= -SIDE:
                    continue
                t = np.where(q < SIDE, tables[hard][abs(j)][np.minimum(q, SIDE - 1)], 0)
                d = (d * t) >> 15
            m = mask[i]
            mask[i] = np.where(m < FULL, m + (((FULL - m) * d) >> 15), m)
    model = np.zeros((H, W, 4), np.int64)
    model[:, :, 0] = (mask * 255 + 16384) >> 15
    model[:, :, 3] = np.where(model[:, :, 0] > 0, 255, 0)
    img = load_plane(name).astype(np.int64)
    # Under no alpha the colour is not a colour.
    both = (model[:, :, 0] > 0) & (img[:, :, 0] > 0)
    diff = np.abs(model - img)
    diff[:, :, 1:] *= both[:, :, None]
    far = diff.max(axis=2)
    ys, xs = np.nonzero(far)
    print(name, int((far > 0).sum()), int((model[:, :, 0] > 0).sum()), int(far.max()), len(dabs), 'first differing (x, y, model, drawn):', [(int(x), int(y), list(map(int, model[y, x])), list(map(int, img[y, x]))) for y, x in zip(ys[:4], xs[:4])])
)PY";

// Each input line is a name, width, height and the polygon's corners, closed by the script. A
// pixel centre within 1/64 of an edge takes the drawn value before the comparison, so it can never
// count as a mismatch: an edge crossing a row at x = 20.505 is 0.005 from the centre 20.5 of
// column 20, which makes that pixel a tie. Rows are tested with min <= cy < max, so a horizontal
// edge is skipped and the slope never divides by zero. The printed count is taken after the ties
// are settled.
constexpr const char* kFillModel = R"PY(
import sys
import numpy as np
import cairo
for line in sys.stdin:
    f = line.split()
    name, W, H = f[0], int(f[1]), int(f[2])
    v = list(map(float, f[3:]))
    surface = cairo.ImageSurface(cairo.FORMAT_A8, W, H)
    ctx = cairo.Context(surface)
    ctx.set_antialias(cairo.ANTIALIAS_NONE)
    ctx.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
    ctx.move_to(v[0], v[1])
    for i in range(2, len(v), 2):
        ctx.line_to(v[i], v[i + 1])
    ctx.close_path()
    ctx.fill()
    surface.flush()
    a = np.frombuffer(surface.get_data(), np.uint8).reshape(H, surface.get_stride())[:, :W]
    model = np.where(a > 0, 255, 0).astype(np.uint8)
    img = load_plane(name)[:, :, 0]
    # cairo places edges in 24.8 fixed point: a pixel centre nearer an edge than 1/64 is a tie of precision.
    P = [(v[i], v[i + 1]) for i in range(0, len(v), 2)]
    tie = np.zeros((H, W), bool)
    for row in range(H):
        cy = row + 0.5
        for k in range(len(P)):
            (x0, y0), (x1, y1) = P[k], P[(k + 1) % len(P)]
            if min(y0, y1) <= cy < max(y0, y1):
                x = x0 + (cy - y0) * (x1 - x0) / (y1 - y0)
                col = int(np.floor(x - 0.5 + 0.5))
                for c in (col - 1, col, col + 1):
                    if 0 <= c < W and abs(c + 0.5 - x) < 1.0 / 64:
                        tie[row, c] = True
    model[tie] = img[tie]
    ys, xs = np.nonzero(model != img)
    print(name, int((model != img).sum()), int((model == 255).sum()), 'first differing (x, y, model, drawn):', [(int(x), int(y), int(model[y,x]), int(img[y,x])) for y, x in zip(ys[:6], xs[:6])])
)PY";

// The polyline stays open and has no width: each segment is walked pixel by pixel between its
// floored ends, so (60.1, 97.9) becomes pixel (60, 97). The 1e-8 added before flooring keeps a
// coordinate a rounding error below a whole number from falling to the pixel before it. Pixels
// outside the image are walked but not set, and a segment of no length sets one pixel.
constexpr const char* kHairlineModel = R"PY(
import sys, math
import numpy as np
def line(img, x0, y0, x1, y1):
    dx, dy = abs(x1 - x0), -abs(y1 - y0)
    sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
    err = dx + dy
    while True:
        if 0 <= x0 < img.shape[1] and 0 <= y0 < img.shape[0]:
            img[y0, x0] = 255
        if x0 == x1 and y0 == y1:
            return
        e2 = 2 * err
        if e2 >= dy:
            err += dy; x0 += sx
        if e2 <= dx:
            err += dx; y0 += sy
for text in sys.stdin:
    f = text.split()
    name, W, H = f[0], int(f[1]), int(f[2])
    v = list(map(float, f[3:]))
    model = np.zeros((H, W), np.uint8)
    for i in range(0, len(v) - 2, 2):
        line(model, math.floor(v[i] + 1e-8), math.floor(v[i + 1] + 1e-8), math.floor(v[i + 2] + 1e-8), math.floor(v[i + 3] + 1e-8))
    img = load_plane(name)[:, :, 0]
    print(name, int((model != img).sum()), int((model == 255).sum()))
)PY";

// One line of a model's output: the plane's name, the number of differing pixels, the number of
// pixels the model covers, and the remaining text.
struct SOracleLine {
    std::string name;
    // Stays at -1 when a line ends before its first number, so a cut-off line fails the tests that
    // expect 0 mismatches.
    int32_t mismatches = -1;
    int32_t count = 0;
    // What follows depends on the script: the dab model puts the largest channel difference and
    // the dab count first, the fill model lists differing pixels, and the hairline model prints
    // nothing more.
    std::string rest;
};

// Feeds all the lines to one run of the script. Each model prints one result per input line, in
// input order, so callers first check that the sizes agree and may then match results to cases by
// index. The planes named in the lines must be written before the call, because the script loads
// them by name.
std::vector<SOracleLine> RunOracle(const char* script, const std::vector<std::string>& lines) {
    std::vector<SOracleLine> out;
    for (const std::string& l : testkit::RunPythonWithPlanes(script, lines)) {
        std::istringstream in(l);
        SOracleLine o;
        in >> o.name >> o.mismatches >> o.count;
        // The rest keeps its leading space, so a failure message can append it directly to a name
        // or a colon.
        std::getline(in, o.rest);
        out.push_back(o);
    }
    return out;
}

// Every set pixel of a lies within reach (a square) of a set pixel of b.
int32_t PixelsFarFrom(const testkit::Plane& a, const testkit::Plane& b, int32_t reach) {
    // The answer is one-way: it counts pixels of a with nothing of b nearby and says nothing about
    // extra pixels in b, so callers ask twice with the planes swapped. Both planes must have the
    // same size, since b is read at coordinates bounded by a.
    int32_t far = 0;
    for (int32_t y = 0; y < a.height; ++y)
        for (int32_t x = 0; x < a.width; ++x) {
            if (!*a.At(y, x)) continue;
            bool near = false;
            // The window is clamped to the image and both loops stop at the first hit. With reach
            // 2 a pixel at x = 1 searches columns 0 to 3, and one in the middle searches a 5 x 5
            // square.
            for (int32_t j = std::max(0, y - reach); j <= std::min(a.height - 1, y + reach) && !near; ++j)
                for (int32_t i = std::max(0, x - reach); i <= std::min(a.width - 1, x + reach) && !near; ++i)
                    near = *b.At(j, i) != 0;
            far += !near;
        }
    return far;
}

// How long a worker thread may take to end.
constexpr auto kThreadLimit = std::chrono::seconds(20);

// Runs body on a thread of its own; false (and the thread left to itself) when it has not ended in time.
bool RunsWithin(std::function<void()> body) {
    // The promise is shared with the thread because the thread may outlast this call: on a timeout
    // the function returns, and a late set_value must still find a living promise.
    auto done = std::make_shared<std::promise<void>>();
    auto ended = done->get_future();
    // A join would hang the test together with the body, so the thread is detached. The body is
    // copied into it and has to own whatever it uses, since after a timeout it may still be
    // running when the caller's locals are gone.
    std::thread([body, done] {
        body();
        done->set_value();
    }).detach();
    // This future comes from a promise, so unlike one from std::async its destructor does not wait
    // for the thread, and a timeout really does return.
    return ended.wait_for(kThreadLimit) == std::future_status::ready;
}

} // namespace

// Each case is drawn into an image of its own and saved as a plane; the model then checks all of
// them in a single script run. The expected dab positions are computed by the script from the same
// width and points, not taken from the drawer.
TEST(BrushDrawTest, RoundStrokesEqualTheDabModelAtTheWalksDabPositions) {
    VectorFile file;
    auto m = file.Manager(kPlain);
    // Hard strokes exactly; soft and anti-aliased ones within 2 of each channel.
    const struct {
        // The model takes the width as the dab's radius. Width 3 gives a step of 2 x 3 x 0.08 =
        // 0.48, raised to 1, while width 10 steps by 1.6. At hardness 0.2 the radius of width 10
        // grows to 10 x (1.5 - 0.1) = 14.
        double width, hardness;
        // 0 selects the hard span rule in the model; 1, 2 and 3 select a rim ramp 1.5, 2.5 and 3.5
        // pixels wide, never wider than the radius.
        int32_t antiAlias;
        // The case that repeats (64, 64) covers a first segment of no length. The model starts it
        // just below 0 so that it still yields one dab, then carries nearly a full step into the
        // next segment, so the start is not dabbed twice.
        std::vector<SPointD> points;
    } cases[] = {
        {3.0, 1.0, 0, {{10.25, 12.5}, {70.75, 15.125}, {40.5, 60.25}}},
        {6.5, 1.0, 0, {{20.0, 20.0}, {100.0, 20.0}, {100.0, 90.0}, {30.375, 50.625}}},
        {10.0, 1.0, 0, {{15.5, 80.5}, {60.0, 10.0}, {110.25, 85.75}}},
        {4.25, 1.0, 0, {{64.0, 64.0}, {64.0, 64.0}, {90.5, 64.0}}},
        {6.0, 0.5, 0, {{12.5, 15.25}, {100.75, 30.5}, {60.125, 80.0}}},
        {10.0, 0.2, 0, {{20.0, 50.0}, {108.0, 52.5}}},
        {3.5, 0.8, 0, {{30.25, 20.75}, {90.5, 75.0}, {20.0, 85.5}}},
        {4.0, 1.0, 1, {{10.25, 12.5}, {70.75, 15.125}, {40.5, 60.25}}},
        {7.5, 1.0, 2, {{20.0, 20.0}, {100.0, 20.0}, {100.0, 85.0}, {30.375, 50.625}}},
        {10.0, 1.0, 3, {{15.5, 80.5}, {60.0, 15.0}, {105.25, 82.75}}},
        {8.0, 0.6, 2, {{18.5, 70.25}, {64.0, 20.5}, {110.0, 70.0}}},
    };
    std::vector<std::string> lines;
    int32_t k = 0;
    for (const auto& c : cases) {
        auto target = ColorImage(128, 100);
        ZTVectorStroke* stroke = MakeStroke(*m, RoundStyle(file, c.hardness, c.antiAlias), c.width, c.points);
        ZTBrushDraw drawer;
        drawer.DrawStroke(stroke, ParamFor(target, target->GetBounds()));
        EXPECT_EQ(drawer.GetPolygonMode(), 0) << "drawn dab by dab";
        // The running number keeps the planes of one run apart; the same name opens the input
        // line, which is how the script finds its image.
        const std::string name = "stroke" + std::to_string(k++);
        testkit::WritePlane(name, ColorPlane(*target));
        std::ostringstream line;
        // The order of the fields is fixed by the script's parser: name, image size, width,
        // hardness, anti-aliasing, then the points as x y pairs.
        line << name << " 128 100 " << c.width << ' ' << c.hardness << ' ' << c.antiAlias << Points(c.points);
        lines.push_back(line.str());
    }
    const auto results = RunOracle(kDabModel, lines);
    ASSERT_EQ(results.size(), lines.size());
    for (size_t i = 0; i < results.size(); ++i) {
        const auto& r = results[i];
        // Only a hard disc without a ramp must match to the pixel. A soft or ramped dab goes
        // through tables and fixed-point rounding, where small channel differences are accepted.
        const bool hard = cases[i].hardness == 1.0 && cases[i].antiAlias == 0;
        int32_t farthest = -1;
        // The third number the script prints, the largest channel difference, is the first one
        // left in the rest.
        std::istringstream(r.rest) >> farthest;
        if (hard) EXPECT_EQ(r.mismatches, 0) << lines[i] << ": pixels differing from the disc model" << r.rest;
        else EXPECT_LE(farthest, 2) << lines[i] << ": the largest channel difference from the model" << r.rest;
        // Without this a stroke the model places nowhere would agree with a blank image and pass.
        EXPECT_GT(r.count, 10) << r.name;
    }
}

// The same points are drawn once as separate dabs and once as a filled outline. The two are not
// expected to be identical, only to stay close to each other everywhere.
TEST(BrushDrawTest, AnOutlineStrokeCoversTheDabPathWithinTwoPixels) {
    VectorFile file;
    auto m = file.Manager(kPlain);
    const std::vector<std::vector<SPointD>> shapes = {{{10.5, 10.5}, {90.25, 30.5}, {60.0, 90.0}},
                                                      {{20.0, 70.0}, {50.0, 20.0}, {80.0, 70.0}, {110.0, 20.0}}};
    for (double width : {2.5, 6.0, 11.0})
        for (const auto& points : shapes) {
            // Two targets but one drawer, so the drawer also has to change from dabs to polygon
            // mode between the strokes.
            auto dabs = ColorImage(128, 100), outline = ColorImage(128, 100);
            ZTBrushDraw drawer;
            drawer.DrawStroke(MakeStroke(*m, HardStyle(file, false), width, points), ParamFor(dabs, dabs->GetBounds()));
            drawer.DrawStroke(MakeStroke(*m, HardStyle(file, true), width, points),
                              ParamFor(outline, outline->GetBounds()));
            EXPECT_EQ(drawer.GetPolygonMode(), 1) << "the outline brush is filled as a polygon";
            const auto a = AlphaPlane(*dabs), b = AlphaPlane(*outline);
            // Both directions are needed. This one finds parts of the stroke that the outline
            // misses; the next finds outline that spills beyond the dabs.
            EXPECT_EQ(PixelsFarFrom(a, b, 2), 0) << "width " << width << ": dab pixels away from the outline";
            EXPECT_EQ(PixelsFarFrom(b, a, 2), 0) << "width " << width << ": outline pixels away from the dabs";
            // Two blank planes would have no pixels far from each other, so the outline must be
            // shown to contain something.
            EXPECT_GT(std::count(b.bytes.begin(), b.bytes.end(), uint8_t(255)), 100);
        }
}

// Polygons and one balloon go through the same model in one run. The mask manager's balloon is not
// sent to the script but compared with the balloon that is, so it is held to the model indirectly.
TEST(BrushDrawTest, FillsEqualPycairosEvenOddFillWithoutAntialiasing) {
    VectorFile file;
    auto m = file.Manager(kPlain);
    const std::vector<std::vector<SPointD>> polygons = {
        // Sixteenths, which cairo's fixed point holds exactly.
        {{10.3125, 10.6875}, {100.1875, 20.4375}, {60.5625, 90.0625}},
        // A star: its centre lies inside twice, so even-odd leaves it empty.
        {{64.3125, 5.1875}, {90.6875, 95.4375}, {12.0625, 38.5625}, {116.1875, 38.9375}, {37.8125, 95.0625}},
        {{5.5, 5.5}, {120.5, 5.5}, {120.5, 95.5}, {5.5, 95.5}},
        {{30.0625, 10.1875}, {98.6875, 80.3125}, {98.4375, 10.5625}, {30.9375, 80.8125}},
    };
    std::vector<std::string> lines;
    int32_t k = 0;
    for (const auto& points : polygons) {
        auto target = ColorImage(128, 100);
        ZTBrushDraw drawer;
        drawer.DrawFill(MakeFill(*m, PlainFill(file), points), ParamFor(target, target->GetBounds()));
        // The composite is shared between two units, and the plane is read right after this. A
        // half still pending here would leave part of the image unfinished in the comparison.
        EXPECT_FALSE(drawer.GetUnit(0)->IsRectPending() || drawer.GetUnit(1)->IsRectPending())
            << "both halves are done when the fill returns";
        const std::string name = "fill" + std::to_string(k++);
        testkit::WritePlane(name, AlphaPlane(*target));
        lines.push_back(name + " 128 100" + Points(points));
    }
    // A balloon fills its outline the same way (kind-1 manager, its fill style and second colour).
    auto balloons = file.Manager(kBalloons);
    // These corners are sixteenths as well, so cairo holds them without rounding.
    const std::vector<SPointD> outline = {{20.3125, 15.5625}, {110.6875, 25.1875}, {95.0625, 85.9375}, {30.4375, 70.8125}};
    ZTVectorBalloon* balloon = balloons->NewBalloon(0);
    ASSERT_TRUE(balloon);
    balloon->SetFillStyle(PlainFill(file));
    balloon->subColor = ZTRGBColor(uint8_t(1), uint8_t(2), uint8_t(3));
    AddPoints(*balloon, outline);
    // UpdateBounds needs a rectangle to report into; the test does not look at what it receives.
    SRect changed{0, 0, 0, 0};
    // The bounds are brought up to date after the points are added and before drawing, as for the
    // mask balloon below.
    balloon->UpdateBounds(changed);
    {
        auto target = ColorImage(128, 100);
        ZTBrushDraw drawer;
        drawer.DrawFill(balloon, ParamFor(target, target->GetBounds()));
        testkit::WritePlane("balloon", AlphaPlane(*target));
        lines.push_back("balloon 128 100" + Points(outline));
        // Mask and frame layers draw their balloons in a pass of their own, which fills them alike.
        auto mask = file.Manager(kMask);
        ZTVectorBalloon* b = mask->NewBalloon(0);
        ASSERT_TRUE(b);
        b->SetFillStyle(PlainFill(file));
        AddPoints(*b, outline);
        b->UpdateBounds(changed);
        auto pass = ColorImage(128, 100);
        ZTBrushDraw passDrawer;
        // The last argument chooses the pass: true draws the fills, false further down draws the
        // lines.
        mask->DrawBalloonPass(passDrawer, ParamFor(pass, pass->GetBounds()), true);
        EXPECT_EQ(CountDifferent(AlphaPlane(*pass), AlphaPlane(*target)), 0);
        // A fresh image is needed here, because the fill already in the other one would hide
        // whether the line pass drew anything.
        auto lines2 = ColorImage(128, 100);
        mask->DrawBalloonPass(passDrawer, ParamFor(lines2, lines2->GetBounds()), false);
        SRect data{0, 0, 0, 0};
        EXPECT_FALSE(lines2->GetDataBounds(data)) << "the line pass: a balloon without an outline draws no line";
    }
    const auto results = RunOracle(kFillModel, lines);
    ASSERT_EQ(results.size(), lines.size());
    for (const auto& r : results) {
        EXPECT_EQ(r.mismatches, 0) << r.name << r.rest;
        // The polygons cover far more than 100 pixels, so a smaller count means that the model
        // itself did not fill.
        EXPECT_GT(r.count, 100) << r.name;
    }
}

// The pass over a manager's objects draws each stroke as a line one pixel wide. The brush width of
// 5 is therefore left out of the model's input.
TEST(BrushDrawTest, HairlinesEqualABresenhamModel) {
    VectorFile file;
    auto m = file.Manager(kPlain);
    const std::vector<std::vector<SPointD>> lines = {{{3.5, 4.25}, {120.75, 40.5}, {60.1, 97.9}},
                                                     {{100.0, 5.0}, {10.0, 95.0}},
                                                     {{64.0, 10.0}, {64.0, 90.0}, {5.0, 90.0}}};
    auto target = ColorImage(128, 100);
    std::vector<std::string> input;
    int32_t k = 0;
    for (const auto& points : lines) {
        auto one = ColorImage(128, 100);
        // DrawVectorObjects draws what the whole manager holds, so each polyline gets a manager of
        // its own; in a shared one the earlier lines would show up in the later images.
        auto single = file.Manager(kPlain);
        MakeStroke(*single, HardStyle(file), 5.0, points);
        ZTBrushDraw drawer;
        drawer.DrawVectorObjects(*single, one, one->GetBounds(), 0, 0, 0);
        const std::string name = "hair" + std::to_string(k++);
        testkit::WritePlane(name, AlphaPlane(*one));
        input.push_back(name + " 128 100" + Points(points));
    }
    const auto results = RunOracle(kHairlineModel, input);
    ASSERT_EQ(results.size(), input.size());
    for (const auto& r : results) {
        EXPECT_EQ(r.mismatches, 0) << r.name;
        // Guards against a model line that never entered the image, which would agree with an
        // empty drawing.
        EXPECT_GT(r.count, 40) << r.name;
    }
}

// Three objects are placed on rows far apart, so one pixel read on each tells whether its line was
// drawn: a mode 27 stroke at y = 10, a normal stroke at y = 50 and a mode 35 fill from y = 70.
TEST(BrushDrawTest, HairlinesSkipTheErasingModesOnlyWhenAsked) {
    VectorFile file;
    auto m = file.Manager(kPlain);
    auto erasing = HardStyle(file);
    erasing->compositeMode = 27;
    MakeStroke(*m, erasing, 3.0, {{10, 10}, {100, 10}});
    MakeStroke(*m, HardStyle(file), 3.0, {{10, 50}, {100, 50}});
    // The triangle's upper edge runs along y = 70.5 from x = 10.5 to 100.5, so its hairline passes
    // through pixel (50, 70), the one read below.
    MakeFill(*m, PlainFill(file, 35), {{10.5, 70.5}, {100.5, 70.5}, {100.5, 90.5}});
    for (int32_t skip : {0, 1}) {
        auto target = ColorImage(128, 100);
        ZTBrushDraw drawer;
        // The last argument is the skip switch. At 0 all three objects get their lines; at 1 the
        // two with modes 27 and 35 are left out.
        drawer.DrawVectorObjects(*m, target, target->GetBounds(), 0, 0, skip);
        const auto a = AlphaPlane(*target);
        EXPECT_EQ(*a.At(50, 50), 255) << "a normal stroke always gets its line";
        // At takes the row first, so (10, 50) is the pixel at x = 50, y = 10.
        EXPECT_EQ(*a.At(10, 50), skip ? 0 : 255) << "mode 27 stroke, skip " << skip;
        EXPECT_EQ(*a.At(70, 50), skip ? 0 : 255) << "mode 35 fill, skip " << skip;
    }
    // Only inside the limit rectangle, and nothing outside an image.
    auto target = ColorImage(128, 100);
    ZTBrushDraw drawer;
    // The limit spans x 0 to 60 and y 40 to 60. The normal stroke crosses its right edge, so x =
    // 30 is drawn and x = 80 is not, while the stroke at y = 10 lies wholly above it.
    drawer.DrawVectorObjects(*m, target, SRect{0, 40, 60, 60}, 0, 0, 0);
    const auto a = AlphaPlane(*target);
    EXPECT_EQ(*a.At(50, 30), 255);
    EXPECT_EQ(*a.At(50, 80), 0) << "right of the limit";
    EXPECT_EQ(*a.At(10, 50), 0) << "above the limit";
    // The drawer has just finished a pass on this target. A direct call after it must leave the
    // image as it was, which the comparison with the plane taken before shows.
    drawer.DrawHairline(0, 0, 50, 50);
    EXPECT_EQ(CountDifferent(a, AlphaPlane(*target)), 0) << "no hairline outside the hairline pass";
}

// The longer side is cut at its middle, rounded to a multiple of 256. For x from 0 to 600 the
// middle 300 / 256 = 1.17 rounds to 1, so the cut is at 256. The square case is cut across its
// height. When the rounded cut falls on or outside an end, one unit gets everything and the other
// an empty rectangle.
TEST(BrushDrawTest, AFillsCompositeIsSplitOnABlockBorder) {
    const struct {
        SRect rect;
        SRect first, second;
    } cases[] = {
        {{0, 0, 600, 100}, {0, 0, 256, 100}, {256, 0, 600, 100}},
        // 400 / 256 rounds to 2: 512 lies outside, so the first unit does all of it.
        {{300, 0, 500, 100}, {300, 0, 500, 100}, {0, 0, 0, 0}},
        {{0, 0, 600, 600}, {0, 0, 600, 256}, {0, 256, 600, 600}},
        // 127.5 / 256 rounds to 0, the left edge: the first half is empty and the second unit does it all.
        {{0, 0, 255, 100}, {0, 0, 0, 0}, {0, 0, 255, 100}},
    };
    VectorFile file;
    auto m = file.Manager(kPlain);
    // The polygon reaches past the image at the left and top and up to its far edges, so the
    // rectangle passed to the draw is the only thing that limits what is filled.
    ZTVectorFill* fill = MakeFill(*m, PlainFill(file), {{-10, -10}, {700, -10}, {700, 700}, {-10, 700}});
    for (const auto& c : cases) {
        auto target = ColorImage(700, 700);
        ZTBrushDraw drawer;
        drawer.DrawFill(fill, ParamFor(target, c.rect));
        EXPECT_TRUE(drawer.ThreadsRunning()) << "the workers stay parked for the next fill";
        // A unit keeps its last rectangle after the work is done, which lets the split be read
        // once the fill has returned.
        EXPECT_EQ(drawer.GetUnit(0)->GetPendingRect(), c.first);
        EXPECT_EQ(drawer.GetUnit(1)->GetPendingRect(), c.second);
        const auto a = AlphaPlane(*target);
        // Both are counts of wrong pixels, not of pixels filled: inside counts those that are not
        // 255, outside those that are not 0. Hence both must end at 0, and a gap or spill along
        // the cut would show up here.
        int32_t inside = 0, outside = 0;
        for (int32_t y = 0; y < 700; ++y)
            for (int32_t x = 0; x < 700; ++x) {
                const bool in = c.rect.ContainsPoint(SPoint{x, y});
                (in ? inside : outside) += *a.At(y, x) == (in ? 255 : 0) ? 0 : 1;
            }
        EXPECT_EQ(inside, 0) << "every pixel of the rectangle is filled";
        EXPECT_EQ(outside, 0) << "nothing outside it";
    }
}

// A corner drawn as an outline: with a direction handle the join reaches out to the handle's end on the outer
// side, inside the wedge from the handle's end to the next segment's start; without one it ends in the round
// dab at the corner.
TEST(BrushDrawTest, AnOutlineCornerWithAHandleReachesTheHandlesEnd) {
    VectorFile file;
    auto m = file.Manager(kPlain);
    const std::vector<SPointD> points = {{20.0, 30.0}, {60.0, 30.0}, {60.0, 80.0}};
    // The handle points up and to the right at 45 degrees. The path turns from rightwards to
    // downwards at (60, 30), so that is the outer side of the corner.
    const double kHalf = std::sqrt(0.5), kLength = 12.0, kWidth = 6.0;
    const auto draw = [&](bool handle) {
        auto target = ColorImage(128, 100);
        ZTVectorStroke* stroke = MakeStroke(*m, HardStyle(file, true), kWidth, points);
        // The curves follow the points in order, so the link after the first belongs to (60, 30).
        ZTVectorCurve* corner = stroke->GetFirstCurve()->GetNextLink();
        if (handle) corner->SetDirectionHandle(float(kLength), float(kHalf), float(-kHalf));
        else corner->SetFlags(corner->GetFlags() | ZTVectorCurve::kCorner);
        SRect changed{0, 0, 0, 0};
        // The corner was changed after the stroke was made, so its bounds are renewed before
        // drawing.
        stroke->UpdateBounds(changed);
        ZTBrushDraw drawer;
        drawer.DrawStroke(stroke, ParamFor(target, target->GetBounds()));
        EXPECT_EQ(drawer.GetPolygonMode(), 1);
        return AlphaPlane(*target);
    };
    const auto joined = draw(true), rounded = draw(false);
    // Three quarters of the way out along the handle.
    const double along = 0.75 * kLength;
    // 0.75 x 12 = 9 along the handle is about 6.36 on each axis, giving pixel (66, 23). Its centre
    // is about 9.2 from the corner, out of reach of a round dab of radius 6, so only the join can
    // cover it.
    const int32_t x = int32_t(60.0 + along * kHalf), y = int32_t(30.0 - along * kHalf);
    EXPECT_EQ(*joined.At(y, x), 255) << "the join reaches towards the handle's end";
    EXPECT_EQ(*rounded.At(y, x), 0) << "a corner without a handle ends in its dab";
    // What the handle adds lies in the wedge's bounds: from the segment's start, half the width to each
    // side, out to the handle's end.
    const double tipX = 60.0 + kLength * kHalf, tipY = 30.0 - kLength * kHalf;
    int32_t added = 0, outside = 0;
    for (int32_t py = 0; py < joined.height; ++py)
        for (int32_t px = 0; px < joined.width; ++px) {
            // Pixels that agree in both drawings are passed over; what remains is the effect of
            // the handle alone.
            if (*joined.At(py, px) == *rounded.At(py, px)) continue;
            ++added;
            const double cx = px + 0.5, cy = py + 0.5;
            // With the handle's end near (68.5, 21.5), the allowed box runs from x = 56 to about
            // 69.5 and from y = about 20.5 to 31. That includes one pixel of tolerance on each
            // side.
            if (cx < 60.0 - kWidth / 2 - 1 || cx > tipX + 1 || cy < tipY - 1 || cy > 30.0 + 1) ++outside;
        }
    EXPECT_GT(added, 10);
    EXPECT_EQ(outside, 0);
}

// The polygon's points are checked without drawing a stroke: the outline style is set directly and
// single dots and edge points are added. The dot counts fit twice the size rounded to a multiple
// of four and held between 4 and 80: 38.5 gives 77 and so 76, 39 gives 78 and so 80, 0.4 is raised
// to 4 and 200 cut to 80.
TEST(BrushDrawTest, TheOutlinePolygonsPointsFollowTheDotAndEdgeRules) {
    VectorFile file;
    auto style = HardStyle(file, true);
    const struct {
        double size;
        size_t points;
    } dots[] = {{0.4, 4}, {200.0, 80}, {38.5, 76}, {39.0, 80}, {8.0, 16}};
    for (const auto& d : dots) {
        // Dots add to the drawer's current polygon, so each size starts with a new drawer to be
        // counted alone.
        ZTBrushDraw drawer;
        drawer.SetBrushStyleForOutline(style, d.size);
        SStrokePoint point;
        drawer.AddDot(point);
        EXPECT_EQ(drawer.GetPolygonPoints().size(), d.points) << "size " << d.size;
    }
    ZTBrushDraw drawer;
    drawer.SetBrushStyleForOutline(style, 5.0);
    // The origin is subtracted from added points: (30, 40) with origin (10, 20) is stored as (20,
    // 20).
    drawer.SetOrigin(10, 20);
    SStrokePoint point;
    point.x = 30;
    point.y = 40;
    EXPECT_EQ(drawer.AddEdgePoint(point, 0.0, 0.0, 1), 0.0) << "no direction, no offset";
    ASSERT_EQ(drawer.GetPolygonPoints().size(), 1u) << "the point is still added";
    EXPECT_EQ(drawer.GetPolygonPoints()[0].x, 20.0) << "in image space";
    EXPECT_EQ(drawer.GetPolygonPoints()[0].y, 20.0);
    // With a unit direction the returned offset equals the size set above, 5.
    EXPECT_NEAR(drawer.AddEdgePoint(point, 1.0, 0.0, 1), 5.0, 1e-9);
    // The outline's other side is gathered in a list of its own. Each of the two calls added one
    // point to it, including the call without a direction.
    EXPECT_EQ(drawer.GetReturnPoints().size(), 2u);
    // A flush has to empty both lists; points left in either would become part of the next
    // polygon.
    drawer.FlushPolygon();
    EXPECT_TRUE(drawer.GetPolygonPoints().empty());
    EXPECT_TRUE(drawer.GetReturnPoints().empty());
    drawer.FlushPolygon();
    EXPECT_TRUE(drawer.GetPolygonPoints().empty()) << "an empty flush fills nothing";
}

TEST(BrushDrawTest, ObjectsOutsideTheLimitDrawNothing) {
    VectorFile file;
    auto m = file.Manager(kPlain);
    ZTVectorStroke* stroke = MakeStroke(*m, HardStyle(file), 4.0, {{10, 10}, {60, 10}});
    ZTVectorFill* fill = MakeFill(*m, PlainFill(file), {{10.5, 10.5}, {60.5, 10.5}, {60.5, 40.5}});
    auto target = ColorImage(128, 100);
    ZTBrushDraw drawer;
    // The first limit lies within the image but clear of both objects, the second outside the
    // image altogether. They are two different ways for the drawable area to come out empty.
    for (const SRect& limit : {SRect{80, 60, 120, 90}, SRect{200, 200, 300, 300}}) {
        drawer.DrawStroke(stroke, ParamFor(target, limit));
        drawer.DrawFill(fill, ParamFor(target, limit));
    }
    SRect data{0, 0, 0, 0};
    EXPECT_FALSE(target->GetDataBounds(data)) << "the target is left untouched";
}

// The step's return value and its more argument say different things: 1 with more kept means the
// stroke was handled, 0 with more kept means there was nothing to do within the limit, and 0 with
// more cleared means this stroke cannot be done in steps.
TEST(BrushDrawTest, TheRefreshStepAnswersForStrokesThatCanBeRedrawnInPart) {
    VectorFile file;
    auto m = file.Manager(kPlain);
    auto target = ColorImage(128, 100);
    auto edged = HardStyle(file);
    edged->waterEdgeFlag = 1;
    ZTVectorStroke* plain = MakeStroke(*m, HardStyle(file), 4.0, {{10, 10}, {60, 10}});
    ZTVectorStroke* withEdge = MakeStroke(*m, edged, 4.0, {{10, 30}, {60, 30}});
    ZTBrushDraw drawer;
    // One variable is passed through all three calls. It is still 1 after the second, so the 0 at
    // the end can only come from the third.
    int32_t more = 1;
    EXPECT_EQ(drawer.DrawStrokeStep(plain, ParamFor(target, target->GetBounds()), &more), 1);
    EXPECT_EQ(more, 1);
    EXPECT_EQ(plain->GetRenderPending(), 0) << "the walk states are renewed";
    EXPECT_EQ(drawer.DrawStrokeStep(plain, ParamFor(target, SRect{100, 80, 120, 90}), &more), 0);
    EXPECT_EQ(more, 1) << "outside the limit: more is left alone";
    EXPECT_EQ(drawer.DrawStrokeStep(withEdge, ParamFor(target, target->GetBounds()), &more), 0);
    EXPECT_EQ(more, 0) << "a water edge needs whole-stroke passes";
    SRect data{0, 0, 0, 0};
    EXPECT_FALSE(target->GetDataBounds(data)) << "the step draws nothing";
}

// Two properties are checked: the random dabs depend on the stroke's seed alone, and a redraw of a
// small rectangle places the same dabs as the full walk did. Without the second, a partial refresh
// would leave visible seams.
TEST(BrushDrawTest, SprayedStrokesRepeatFromTheirSeedAndRedrawInPart) {
    VectorFile file;
    auto m = file.Manager(kPlain);
    auto spray = HardStyle(file);
    spray->sprayFlag = 1;
    spray->spraySizeBase = 9.0;
    const std::vector<SPointD> points = {{10, 50}, {40, 20}, {70, 80}, {100, 20}, {120, 60}};
    auto draw = [&](uint32_t seed, const SRect& limit, const std::shared_ptr<ZTVOffscreen>& target, bool fresh) {
        // The static pointer lets a later call draw the same stroke again. The first call must
        // therefore be fresh, and when fresh is false the seed argument is ignored and the stroke
        // keeps the one it has.
        static ZTVectorStroke* last = nullptr;
        if (fresh) {
            last = MakeStroke(*m, spray, 3.0, points);
            last->SetSeed(seed);
        }
        // Every draw gets a new drawer, so nothing is handed from the full draw to the partial one
        // through the drawer itself.
        ZTBrushDraw drawer;
        drawer.DrawStroke(last, ParamFor(target, limit));
    };
    auto a = ColorImage(128, 100), b = ColorImage(128, 100), c = ColorImage(128, 100);
    draw(7, a->GetBounds(), a, true);
    draw(7, b->GetBounds(), b, true);
    draw(8, c->GetBounds(), c, true);
    const auto pa = ColorPlane(*a);
    EXPECT_EQ(CountDifferent(pa, ColorPlane(*b)), 0) << "the same seed gives the same dabs";
    EXPECT_GT(CountDifferent(pa, ColorPlane(*c)), 0) << "another seed gives others";

    // The stroke drawn last was walked in full; a rectangle of it drawn again from the stored states.
    auto full = ColorImage(128, 100), part = ColorImage(128, 100);
    // The full draw has to come first, because the partial one below starts from the states it
    // stores.
    draw(11, full->GetBounds(), full, true);
    const SRect inner{50, 30, 90, 70};
    draw(11, inner, part, false);
    const auto pf = ColorPlane(*full), pp = ColorPlane(*part);
    int32_t differ = 0, beyond = 0, inside = 0;
    for (int32_t y = 0; y < 100; ++y)
        for (int32_t x = 0; x < 128; ++x) {
            // Differences are counted per channel, so one wrong pixel can add up to four. Inside
            // the rectangle the two draws must agree; outside it the partial image must still be
            // blank.
            const bool in = inner.ContainsPoint(SPoint{x, y});
            for (int32_t ch = 0; ch < 4; ++ch) {
                if (in) differ += pf.At(y, x)[ch] != pp.At(y, x)[ch];
                else beyond += pp.At(y, x)[ch] != 0;
            }
            inside += in && pf.At(y, x)[0] != 0;
        }
    // Two empty areas would also be equal, so the rectangle must be shown to contain dabs.
    EXPECT_GT(inside, 50) << "the rectangle holds part of the stroke";
    EXPECT_EQ(differ, 0) << "the partial redraw equals the full draw there";
    EXPECT_EQ(beyond, 0) << "and draws nothing outside it";
}

// No target is bound here and no worker is running, so what was queued stays in the slot and can
// be read back.
TEST(BrushDrawTest, TheDrawUnitsWorkSlotKeepsToItsRectangle) {
    auto unit = std::make_shared<ZTBrushDrawUnit>();
    unit->CreateKernels();
    unit->SetUnitRect(SRect{0, 0, 100, 100});
    unit->QueueRect(SRect{200, 200, 300, 300}, 1);
    EXPECT_FALSE(unit->IsRectPending()) << "a rectangle missing the unit's queues nothing";
    EXPECT_TRUE(unit->GetPendingRect().IsEmpty());
    SBrushDab dab;
    dab.radius = 2;
    // The null rectangle stands for the unit's whole rectangle, and the final 0 queues the dab
    // without waking a worker; the test with a running worker passes 1 there.
    unit->QueueDab(dab, ZTBrushColorMix(), 10, 10, nullptr, ZTRGBColor(), ZTChannel(), 0, 0);
    EXPECT_EQ(unit->GetPendingRect(), (SRect{0, 0, 100, 100})) << "a dab without a rectangle gets the unit's";
    EXPECT_FALSE(unit->IsDabPending()) << "queued without waking: the caller plots it itself";
    const SRect part{50, 50, 150, 150};
    unit->QueueDab(dab, ZTBrushColorMix(), 10, 10, &part, ZTRGBColor(), ZTChannel(), 0, 0);
    // The given rectangle is cut to the unit's: (50, 50, 150, 150) within (0, 0, 100, 100) leaves
    // (50, 50, 100, 100).
    EXPECT_EQ(unit->GetPendingRect(), (SRect{50, 50, 100, 100}));

    // A worker whose stop is already set returns at once.
    unit->RequestStop();
    // Run on another thread so that a worker that waits fails the test instead of blocking it. The
    // lambda holds its own reference to the unit, which keeps it alive even if that thread never
    // ends.
    EXPECT_TRUE(RunsWithin([unit] { RunDrawUnit(unit); })) << "the worker waited though its stop was set";
}

// A stroke bound to a target the kernels do not draw fails where it is bound, instead of drawing nothing.
TEST(BrushDrawTest, BindingAStrokeToATwoByteTargetThrows) {
    VectorFile file;
    const int32_t twoBytes = 2;
    auto target = ColorImage(64, 64, twoBytes);
    auto unit = std::make_shared<ZTBrushDrawUnit>();
    unit->CreateKernels();
    unit->Configure(SBrushStrokeSettings{}, 1);
    ZTBrushOffscreenSet set;
    set.SetTarget(target);
    set.SetRect(target->GetBounds());
    // Preparing the images and binding form one step here, and the exception may come from either
    // of them.
    EXPECT_THROW(
        {
            set.PrepareImages(0, 0, 0);
            unit->BindStroke(set, 1);
        },
        ZTException);
    // Ending the stroke must also be possible after a bind that failed.
    unit->EndStroke();
}

// The test plays the drawer's part for one unit: bind, queue dabs one by one, queue the rectangle,
// stop the worker, and only then read the image.
TEST(BrushDrawTest, AWorkerTakesQueuedDabsAndTheWaiterSeesThemDone) {
    VectorFile file;
    auto target = ColorImage(64, 64);
    auto unit = std::make_shared<ZTBrushDrawUnit>();
    unit->CreateKernels();
    SBrushStrokeSettings settings;
    settings.firstColor = ZTRGBColor(uint8_t(0), uint8_t(255), uint8_t(0));
    unit->Configure(settings, 1);
    ZTBrushOffscreenSet set;
    set.SetTarget(target);
    set.SetRect(target->GetBounds());
    // The target and the rectangle are set before the images are prepared, and the images before
    // the unit is bound to the set.
    set.PrepareImages(0, 0, 0);
    ASSERT_EQ(unit->BindStroke(set, 1), 1);
    // The launch policy forces a real thread; a deferred call would not run until get and the
    // first wait would have no worker to serve it. The future's destructor waits for the thread,
    // so the stop must be requested before the test ends.
    auto body = std::async(std::launch::async, RunDrawUnit, unit);
    SBrushDab dab;
    dab.radius = 6;
    dab.opacity = dab.flow = 1;
    ZTChannel alpha(uint32_t(0xFFFFFFFF));
    for (int32_t i = 0; i < 20; ++i) {
        // The centres run from x = 10 to 48 in steps of 2 at y = 30. With radius 6 they overlap,
        // so (30, 30) is well covered and (5, 5) is not reached.
        unit->QueueDab(dab, ZTBrushColorMix(), 10 + 2 * i, 30, nullptr, settings.firstColor, alpha, 0, 1);
        // The wait comes after every dab, so the next one is queued only when the slot is free
        // again.
        unit->WaitIdle();
        EXPECT_FALSE(unit->IsDabPending());
    }
    // The dabs are followed by the target's whole rectangle, and the wait after it makes sure that
    // this work is finished before the worker is told to stop.
    unit->QueueRect(target->GetBounds(), 1);
    unit->WaitIdle();
    unit->RequestStop();
    EXPECT_EQ(body.wait_for(kThreadLimit), std::future_status::ready) << "the worker ends once asked to stop";
    // An exception thrown in the worker is rethrown here and so fails the test.
    body.get();
    unit->EndStroke();
    const auto a = AlphaPlane(*target);
    EXPECT_EQ(*a.At(30, 30), 255) << "the worker's dabs were composited";
    EXPECT_EQ(*a.At(5, 5), 0);
}

TEST(BrushDrawTest, TipBrushesWithRandomTipsRepeatFromTheirSeedAndRedrawInPart) {
    VectorFile file;
    auto m = file.Manager(kPlain);
    // Three tip images of random ink, chosen at random for each dab, each turned at random.
    std::vector<std::shared_ptr<ZTBrushPatternImage>> tips;
    // A fixed start value makes the tip images the same on every run; it has nothing to do with
    // the strokes' seeds further down.
    uint32_t seed = 31;
    for (int32_t t = 0; t < 3; ++t) {
        auto image = ZTVOffscreen::Create();
        image->InitAlpha(12, 12, 1);
        ZTVOffscreenAccessor a(image.get());
        ASSERT_TRUE(a.LockAll(1));
        for (int32_t y = 0; y < 12; ++y)
            for (int32_t x = 0; x < 12; ++x) {
                // This moves the accessor to the pixel, and the alpha address used below refers to
                // it, so it has to come before each write.
                ASSERT_TRUE(a.PixelAddress(x, y));
                // Unsigned arithmetic wraps around, so the sequence is well defined on every
                // platform.
                seed = seed * 1103515245u + 1234567u;
                *a.AlphaAddress() = uint8_t((seed >> 16) & 0xFF);
            }
        // The lock is released before the image is handed to a tip.
        a.Unlock();
        auto tip = ZTBrushPatternImage::Create(file.file.owner);
        tip->SetImage(image);
        tip->SetName(ZTString(std::to_string(t).c_str()));
        tips.push_back(tip);
    }
    auto pattern = ZTBrushPatternStyle::Create(file.file.owner);
    pattern->SetImages(tips);
    const int32_t randomOrder = 3, noReverse = 0;
    pattern->SetOrder(randomOrder, noReverse);
    auto style = HardStyle(file);
    // The bit is added to the flags that the hard style already has, which stay as they are.
    style->styleFlag |= 0x10;
    style->patternStyle = pattern;
    style->rotationEffector = 0x81;
    const std::vector<SPointD> points = {{10, 50}, {40, 20}, {70, 80}, {100, 20}, {120, 60}};
    auto draw = [&](ZTVectorStroke* stroke, const SRect& limit, const std::shared_ptr<ZTVOffscreen>& target) {
        ZTBrushDraw drawer;
        drawer.DrawStroke(stroke, ParamFor(target, limit));
    };
    // Each call adds a new stroke with the same style and points, so two results can differ only
    // through their seeds.
    auto make = [&](uint32_t s) {
        ZTVectorStroke* stroke = MakeStroke(*m, style, 6.0, points);
        stroke->SetSeed(s);
        return stroke;
    };
    auto a = ColorImage(128, 100), b = ColorImage(128, 100), c = ColorImage(128, 100);
    // This stroke is kept because it is drawn a second time at the end; the others are needed for
    // one draw only.
    ZTVectorStroke* first = make(5);
    draw(first, a->GetBounds(), a);
    draw(make(5), b->GetBounds(), b);
    draw(make(6), c->GetBounds(), c);
    const auto pa = ColorPlane(*a);
    // Counts channel bytes that are not 0, not pixels. It rules out equal results that come from
    // tips that drew nothing.
    EXPECT_GT(std::count_if(pa.bytes.begin(), pa.bytes.end(), [](uint8_t v) { return v != 0; }), 500);
    EXPECT_EQ(CountDifferent(pa, ColorPlane(*b)), 0) << "the same seed gives the same tips";
    EXPECT_GT(CountDifferent(pa, ColorPlane(*c)), 0) << "another seed gives others";
    // A rectangle inside the stroke drawn again from the states the full walk stored.
    auto part = ColorImage(128, 100);
    const SRect inner{45, 25, 95, 75};
    // Two other strokes were drawn since this one, each with its own drawer. The redraw still has
    // to match, so the states of one stroke must not be disturbed by drawing another.
    draw(first, inner, part);
    const auto pp = ColorPlane(*part);
    int32_t differ = 0, beyond = 0;
    for (int32_t y = 0; y < 100; ++y)
        for (int32_t x = 0; x < 128; ++x)
            for (int32_t ch = 0; ch < 4; ++ch) {
                // Inside the rectangle the part is compared with the first full image, channel by
                // channel; beyond it any value but 0 counts as a spill.
                if (inner.ContainsPoint(SPoint{x, y})) differ += pa.At(y, x)[ch] != pp.At(y, x)[ch];
                else beyond += pp.At(y, x)[ch] != 0;
            }
    EXPECT_EQ(differ, 0) << "the partial redraw equals the full draw there";
    EXPECT_EQ(beyond, 0);
}
