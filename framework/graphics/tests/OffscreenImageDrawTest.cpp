// The offscreen context's image drawing against a scalar numpy model of its per-pixel rules (direct
// clipping, the tinted rule through the brightness curve, gray luminance, the resized geometry and the
// copy, blend and XOR workers), over random positions crossing block edges and sources with absent
// blocks; the modes that hand rectangles to the image's compositing operations against those operations
// called directly; the parallel draw against the same draw on one thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTMath.h"
#include "framework/foundation/ZTParallelLoop.h"
#include "framework/graphics/context/ZTVOffscreenGraphicContext.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "framework/raster/ZTVOffscreenPixelWriter.h"
#include "framework/raster/tests/ClipModel.h"
#include "framework/raster/tests/CompositeTestKit.h"
#include "framework/raster/tests/ImagePlaneIO.h"
#include "framework/raster/tests/ImageTestKit.h"
#include "testkit/PythonOracle.h"
#include "testkit/TempPrefix.h"

namespace {

using namespace Zantor;

// Sets the context's image draws against three kinds of reference. Draws with a per-pixel rule are
// repeated by a Python model from saved pictures, draws that pass on a rectangle are compared with
// the image operation called directly on a clone, and draws on several workers or at a deeper
// channel are compared with their plain twin. In each the reference image must be taken before the
// draw, because drawing changes the target in place.
class OffscreenImageDrawTest : public imagetest::ImageTest {};

// The arguments are cut to one byte, so callers keep them within 0 to 255.
ZTRGBColor Rgb(int r, int g, int b) { return ZTRGBColor(uint8_t(r), uint8_t(g), uint8_t(b)); }
ZTChannel A8(int a) { return ZTChannel(uint8_t(a)); }

// Written from the rules: clipping, sampling and the pixel writers on colour, gray and alpha-only targets.
// The direct clipping of the unscaled per-pixel and copy draws.
constexpr const char* kDirectClip = R"PY(
def direct_clip(C, dx, dy, sx, sy, w, h, SW, SH):
    if C[2] < dx + w: w = C[2] - dx
    if C[3] < dy + h: h = C[3] - dy
    if SW < sx + w: w = SW - sx
    if SH < sy + h: h = SH - sy
    if dx < C[0]: sx += C[0] - dx; w -= C[0] - dx; dx = C[0]
    if dy < C[1]: sy += C[1] - dy; h -= C[1] - dy; dy = C[1]
    if sx < 0: dx -= sx; w += sx; sx = 0
    if sy < 0: dy -= sy; h += sy; sy = 0
    return None if w < 1 or h < 1 else (dx, dy, sx, sy, w, h)
)PY";

// Floors with a small allowance, so 2.999999999 counts as 3 and -0.5 as -1. Scaled draws step from
// the start of each 256-pixel block and skip samples outside that block's source rectangle, so
// block splitting is part of the rule. Blending depends on the target's alpha: 255 mixes plainly,
// 0 takes the source, and between them 15-bit weights are used. Alpha 128 over 128 gives r =
// 16448, a new alpha of 191 and a colour weight of 21959 out of 32768.
constexpr const char* kImageDrawModel = R"PY(
def flt(v): return int(v + 1e-8) if v >= 0 else int(v - 0.99999999)
def inter(a, b):
    r = (max(a[0], b[0]), max(a[1], b[1]), min(a[2], b[2]), min(a[3], b[3]))
    return r if r[0] < r[2] and r[1] < r[3] else None
def inter_d(a, b):
    r = (max(a[0], b[0]), max(a[1], b[1]), min(a[2], b[2]), min(a[3], b[3]))
    return r if r[2] > r[0] and r[3] > r[1] else None
def enclosing(r):
    if not (r[2] > r[0] and r[3] > r[1]): return (0, 0, 0, 0)
    return (math.floor(r[0]), math.floor(r[1]), math.ceil(r[2]), math.ceil(r[3]))
def src_px(S, so, x, y):
    if not (0 <= x < S['w'] and 0 <= y < S['h']) or not has_block(S, x, y): return None
    a = int(S['A'][y, x])
    if so == 33: v = (int(S['C'][y, x, 0]), int(S['C'][y, x, 1]), int(S['C'][y, x, 2]))
    elif so == 17: v = (int(S['C'][y, x, 0]),) * 3
    else: v = (0, 0, 0)
    return a, v
def inside(T, x, y): return 0 <= x < T['w'] and 0 <= y < T['h']
def nvals(to): return 3 if to == 33 else (1 if to == 17 else 0)
def set_px(T, to, x, y, a, v):
    T['A'][y, x] = a
    for k in range(nvals(to)): T['C'][y, x, k] = v[k]
    if to == 33: T['C'][y, x, 3] = a
def mix_px(T, to, x, y, w, v, xor=False):
    if w == 0: return
    for k in range(nvals(to)):
        old = int(T['C'][y, x, k]); t = old ^ v[k] if xor else v[k]
        T['C'][y, x, k] = t if w >= 255 else (old * (255 - w) + w * t) // 255
    T['A'][y, x] = 255
def over_px(T, to, x, y, al, v):
    if al >= 255: return mix_px(T, to, x, y, al, v)
    if al == 0: return
    n = nvals(to); h = int(T['A'][y, x])
    if h == 255:
        for k in range(n): T['C'][y, x, k] = (int(T['C'][y, x, k]) * (255 - al) + al * v[k]) // 255
        return
    if h == 0:
        for k in range(n): T['C'][y, x, k] = v[k]
        T['A'][y, x] = al
        return
    r = (al * 257 + 1) >> 1
    t = (r * 255 + (32768 - r) * h) >> 15
    r = min(r * 255 // t, 32768)
    for k in range(n): T['C'][y, x, k] = (int(T['C'][y, x, k]) * (32768 - r) + v[k] * r + 16384) >> 15
    T['A'][y, x] = t
def tint_px(T, to, S, so, sxy, txy, curve, gray, o, t, tint):
    p = src_px(S, so, *sxy)
    if p is None or p[0] == 0: return
    a, (b, g, r) = p
    L = a * o // 255
    if L == 0 or not inside(T, *txy): return
    if gray: vals = [curve[(r * 19595 + g * 38467 + b * 7471) >> 16]] * 3
    else: vals = [curve[b], curve[g], curve[r]]
    if t: vals = [(vals[k] * (255 - t) + tint[k] * t) // 255 for k in range(3)]
    if L == 255: set_px(T, to, txy[0], txy[1], 255, vals)
    else: mix_px(T, to, txy[0], txy[1], L, vals)
def place_scaled(x, y, dw, dh, sx, sy, sw, sh, clip, o, T, S):
    if dw <= 0 or dh <= 0: return None
    D = inter((x, y, x + dw, y + dh), clip)
    if D is None: return None
    D = inter((D[0] + o[0], D[1] + o[1], D[2] + o[0], D[3] + o[1]), (0, 0, T['w'], T['h']))
    if D is None: return None
    skx, sky = D[0] - (x + o[0]), D[1] - (y + o[1])
    kx, ky = sw / dw, sh / dh
    Sr = inter_d((sx + kx * skx, sy + ky * sky, float(sx) + sw, float(sy) + sh), (0.0, 0.0, float(S['w']), float(S['h'])))
    if Sr is None: return None
    cols = min(D[2] - D[0], int((Sr[2] - Sr[0]) / kx)); rows = min(D[3] - D[1], int((Sr[3] - Sr[1]) / ky))
    if cols <= 0 or rows <= 0: return None
    return D, Sr, kx, ky, cols, rows
def blocks_of(r):
    out = []
    for by in range(r[1] >> 8, ((r[3] - 1) >> 8) + 1):
        for bx in range(r[0] >> 8, ((r[2] - 1) >> 8) + 1):
            out.append((max(r[0], bx * 256), max(r[1], by * 256), min(r[2], bx * 256 + 256), min(r[3], by * 256 + 256)))
    return out
def draw_scaled(T, to, S, so, g, mode, a8):
    D, Sr, kx, ky, cols, rows = g
    for B in blocks_of((D[0], D[1], D[0] + cols, D[1] + rows)):
        stx = Sr[0] + (B[0] - D[0]) * kx; sty = Sr[1] + (B[1] - D[1]) * ky
        lock = enclosing((stx, sty, stx + (B[2] - B[0]) * kx, sty + (B[3] - B[1]) * ky))
        for j in range(B[3] - B[1]):
            syj = flt(sty + j * ky)
            for i in range(B[2] - B[0]):
                sxi = flt(stx + i * kx)
                if not (lock[0] <= sxi < lock[2] and lock[1] <= syj < lock[3]): continue
                p = src_px(S, so, sxi, syj)
                if p is None: continue
                x, y = B[0] + i, B[1] + j
                if mode == 1: set_px(T, to, x, y, p[0], p[1])
                elif mode == 3: mix_px(T, to, x, y, p[0], p[1], True)
                else: over_px(T, to, x, y, a8 * p[0] // 255, p[1])
for n, line in enumerate(sys.stdin):
    v = line.split(); op = v[0]; to, so = int(v[1]), int(v[2]); o = (int(v[3]), int(v[4]))
    clip = tuple(int(q) for q in v[5:9]); args = [int(q) for q in v[9:]]
    T = load_image('b%d' % n); S = load_image('s%d' % n)
    if op in ('Tinted', 'TintedScaled'):
        curve = [int(q) for q in open(PREFIX + '/curve%d' % n).read().split()]
        x, y, dw, dh, sx, sy, sw, sh, mode, tr, tg, tb, t, al = args
        tint = (tb, tg, tr)
        if dw == sw and dh == sh:
            c = direct_clip(clip, x, y, sx, sy, sw, sh, S['w'], S['h'])
            if c is not None:
                dx, dy, sx2, sy2, w, h = c
                for j in range(h):
                    for i in range(w):
                        tint_px(T, to, S, so, (sx2 + i, sy2 + j), (dx + i + o[0], dy + j + o[1]), curve, mode == 2, al, t, tint)
        elif al != 0:
            g = place_scaled(x, y, dw, dh, sx, sy, sw, sh, clip, o, T, S)
            if g is not None:
                D, Sr, kx, ky, cols, rows = g
                for j in range(rows):
                    sy2 = flt(j * ky + Sr[1])
                    for i in range(cols):
                        tint_px(T, to, S, so, (flt(i * kx + Sr[0]), sy2), (D[0] + i, D[1] + j), curve, mode == 2, al, t, tint)
    else:
        x, y, dw, dh, sx, sy, sw, sh, mode, al = args
        g = place_scaled(x, y, dw, dh, sx, sy, sw, sh, clip, o, T, S)
        if g is not None: draw_scaled(T, to, S, so, g, mode, al)
    got = load_image('a%d' % n)
    print(same(got, T, True, nvals(to)) or 'ok')
)PY";

// The model calls math.floor and math.ceil but its own text has no import, so this line goes in
// front of the joined script.
constexpr const char* kPrelude = "import math\n";

// Writes the table as decimal numbers, which the model splits on blanks. The model thus takes the
// curve from the context: the test checks how the curve is applied and not how it is computed.
std::string Curve(const ZTGraphicContext& gc) {
    std::string s;
    for (uint8_t v : gc.GetBrightnessCurve()) s += std::to_string(v) + " ";
    return s;
}

// Random draws of the per-pixel forms; every case is checked against the model in one Python run.
TEST_F(OffscreenImageDrawTest, PerPixelFormsMatchTheModel) {
    std::mt19937 rng(5111);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int32_t orders[] = {33, 17, 1};
    const double scales[] = {0.5, 1.0, 1.5, 2.0, 3.0};
    std::vector<std::string> lines;
    for (int n = 0; n < 60; ++n) {
        // The two indices run through all nine pairs of target and source order in nine cases, so
        // 60 cases meet each pair at least six times.
        const int32_t to = orders[n % 3], so = orders[(n / 3) % 3];
        const bool tinted = n % 2 == 0;
        // An even case and the odd one after it share a scale, so both the tinted and the plain
        // draw meet all five.
        const double scale = scales[(n / 2) % 5];
        auto target = imagetest::Make(to, 1, 300, 280);
        std::vector<int32_t> targetAbsent;
        // A 300 x 280 target has 2 x 2 blocks of 256, so 0 to 3 names any of them. Every fourth
        // case starts with one target block absent, and the source has one absent in every case.
        if (n % 4 == 1) targetAbsent.push_back(pick(0, 3));
        imagetest::FillRandom(*target, rng, targetAbsent);
        auto source = imagetest::Make(so, 1, 280, 270);
        imagetest::FillRandom(*source, rng, {pick(0, 3)});
        imagetest::WriteImage(*target, "b" + std::to_string(n));
        imagetest::WriteImage(*source, "s" + std::to_string(n));
        ZTVOffscreenGraphicContext gc;
        gc.SetTarget(target);
        const SPoint origin{pick(-30, 200), pick(-30, 200)};
        gc.SetOrigin(origin);
        // Left may lie right of right, as with 60 and 0; such an empty clip must leave the target
        // as it was.
        const SRect clip{pick(-260, 60), pick(-260, 60), pick(0, 300), pick(0, 300)};
        gc.SetClipRect(clip);
        // The plain scaled cases get a brightness too, though their model takes no curve, so a
        // brightness that reached them would show as a difference.
        gc.SetBrightness(n % 5 == 0 ? 0 : pick(-200, 200));
        const int sw = pick(1, 110), sh = pick(1, 110);
        // The source rectangle may begin up to 20 before the image or run past its far edge, which
        // puts the clipping against the source to work on both sides.
        const int sx = pick(-20, 260), sy = pick(-20, 250);
        // The product is cut to a whole number and held at 1 or more: width 5 at 1.5 gives 7, and
        // width 1 at 0.5 would give 0.
        const int dw = std::max(1, int(sw * scale)), dh = std::max(1, int(sh * scale));
        const int x = pick(-120, 240), y = pick(-120, 240);
        std::ostringstream s;
        // Scale 1 falls on the tinted cases 2, 12, 22, 32, 42 and 52. Of these 12, 32 and 52 use
        // the unscaled call and the others the scaled call with equal sizes; the model picks its
        // clipping by comparing the sizes, so both calls must follow the same direct rule.
        s << (tinted ? (scale == 1.0 && n % 4 == 0 ? "Tinted" : "TintedScaled") : "Scaled") << ' ' << to << ' ' << so
          << ' ' << origin.x << ' ' << origin.y << ' ' << clip.left << ' ' << clip.top << ' ' << clip.right << ' '
          << clip.bottom << ' ' << x << ' ' << y << ' ';
        if (tinted) {
            // Mode 2 is the gray one in the model, while 1 and 3 send each colour value through
            // the curve. Weight 0 leaves the tint out altogether.
            const int mode = pick(1, 3), t = n % 3 == 0 ? 0 : pick(0, 255);
            // Case 0 is a multiple of both 7 and 11 and gets 255, so alpha 0 is left to cases 22
            // and 44.
            const int al = n % 7 == 0 ? 255 : n % 11 == 0 ? 0 : pick(1, 255);
            // Function arguments have no fixed order of evaluation, so the picks may land in
            // different channels under another compiler. The text line therefore reads the
            // channels back from the tint itself.
            const ZTRGBColor tint = Rgb(pick(0, 255), pick(0, 255), pick(0, 255));
            if (scale == 1.0 && n % 4 == 0)
                gc.DrawOffscreenTinted(x, y, *source, sx, sy, sw, sh, mode, tint, A8(t), A8(al));
            else
                gc.DrawOffscreenTintedScaled(x, y, scale == 1.0 ? sw : dw, scale == 1.0 ? sh : dh, *source, sx, sy, sw,
                                             sh, mode, tint, A8(t), A8(al));
            const int w = scale == 1.0 ? sw : dw, h = scale == 1.0 ? sh : dh;
            s << w << ' ' << h << ' ' << sx << ' ' << sy << ' ' << sw << ' ' << sh << ' ' << mode << ' '
              << tint.GetRed8() << ' ' << tint.GetGreen8() << ' ' << tint.GetBlue8() << ' ' << t << ' ' << al;
            // The unnamed stream closes at the end of the statement, so the table is complete on
            // disk long before the script opens it by case number.
            std::ofstream(testkit::CurrentPrefix() + "/curve" + std::to_string(n)) << Curve(gc);
        } else {
            // Equal sizes go to the compositing operations, checked apart.
            const int w = scale == 1.0 ? sw * 2 : dw, h = scale == 1.0 ? sh + 1 : dh;
            // In the model the alpha counts in mode 2 alone. Mode 1 copies the source pixel with
            // its own alpha, and mode 3 XORs with the source pixel's alpha as the weight.
            const int mode = pick(1, 3), al = n % 5 == 1 ? 255 : pick(0, 255);
            gc.DrawOffscreenScaled(x, y, w, h, *source, sx, sy, sw, sh, A8(al), mode);
            s << w << ' ' << h << ' ' << sx << ' ' << sy << ' ' << sw << ' ' << sh << ' ' << mode << ' ' << al;
        }
        imagetest::WriteImage(*target, "a" + std::to_string(n));
        lines.push_back(s.str());
    }
    // The loop over the cases stands at the end of the model text and runs as soon as it is read,
    // so the helpers and the clipping must come before it.
    const auto out = testkit::RunPythonWithPlanes(std::string(kPrelude) + compositetest::kImageGlue + kDirectClip + kImageDrawModel,
                                                  lines);
    // A script that stops early returns fewer answers; the loop below would then leave cases
    // unjudged without a word.
    ASSERT_EQ(out.size(), lines.size());
    for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], "ok") << "case " << i << ": " << lines[i];
}

} // namespace

namespace {

// Both images' planes byte for byte; the first difference as text.
std::string Difference(ZTVOffscreen& got, ZTVOffscreen& expected) {
    imagetest::WriteImage(got, "got");
    imagetest::WriteImage(expected, "expected");
    for (const char* plane : {"_a", "_c"}) {
        const testkit::Plane a = testkit::ReadPlane(std::string("got") + plane);
        const testkit::Plane b = testkit::ReadPlane(std::string("expected") + plane);
        // Images of different size or layout end here, which also keeps the byte loop within both
        // planes.
        if (a.bytes.size() != b.bytes.size()) return "plane sizes differ";
        for (size_t i = 0; i < a.bytes.size(); ++i)
            if (a.bytes[i] != b.bytes[i])
                return std::string(plane) + " byte " + std::to_string(i) + ": " + std::to_string(a.bytes[i]) +
                       " instead of " + std::to_string(b.bytes[i]);
    }
    return "";
}

// The rectangles of the two clippings and the 8.8 alpha, from the rules.
constexpr const char* kRectangles = R"PY(
import sys
def rtn(v): return int(v + 0.50000001) if v >= 0 else int(v - 0.50000001)
for line in sys.stdin:
    kind, ox, oy, cl, ct, cr, cb, x, y, sx, sy, w, h, TW, TH, SW, SH, a = line.split()[:1] + [int(q) for q in line.split()[1:]]
    op = 256 if a == 255 else rtn(a * 256 / 255.0)
    if kind == 'direct':
        c = direct_clip((cl, ct, cr, cb), x, y, sx, sy, w, h, SW, SH)
        print('none' if c is None else '%d %d %d %d %d %d %d' % (c[0] + ox, c[1] + oy, c[4], c[5], c[2], c[3], op))
    else:
        l, t, r, b = max(x, cl), max(y, ct), min(x + w, cr), min(y + h, cb)
        if l >= r or t >= b: print('none'); continue
        c = clip(l + ox, t + oy, r - l, b - t, sx + l - x, sy + t - y, TW, TH, SW, SH)
        print('%d %d %d %d %d %d %d' % (c[1], c[2], c[3] - c[1], c[4] - c[2], c[5], c[6], op) if c[0] else 'none')
)PY";

} // namespace

// DrawOffscreen, DrawOffscreenColored, DrawPatternThroughMask, DrawMaskColored and their resized forms at
// equal sizes hand their clipped rectangles to the image's operations: the same operations called
// directly with the rule's rectangles and alpha give the same bytes.
TEST_F(OffscreenImageDrawTest, RectangleModesCallTheImageOperations) {
    std::mt19937 rng(1111);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // All the cases are chosen before any is drawn, because their clipped rectangles come from a
    // single Python run over the whole list.
    struct Draw {
        std::string op;
        int32_t to, mode, x, y, sx, sy, w, h, alpha;
        SPoint origin;
        SRect clip;
        ZTRGBColor color;
        bool scaledForm;
    };
    const char* ops[] = {"DrawOffscreen", "DrawOffscreenColored", "DrawPatternThroughMask", "DrawMaskColored"};
    std::vector<Draw> draws;
    std::vector<std::string> lines;
    // Each of the four operations gets 12 cases. The target order changes every four cases, so
    // each operation starts out with six on order 33 and six on 17.
    for (int n = 0; n < 48; ++n) {
        Draw d{ops[n % 4], n % 8 < 4 ? 33 : 17, pick(1, 3), pick(-100, 260), pick(-100, 260), pick(-30, 200),
               pick(-30, 200), pick(1, 200), pick(1, 200), n % 6 == 0 ? 255 : pick(0, 255),
               SPoint{pick(-40, 120), pick(-40, 120)}, SRect{pick(-200, 50), pick(-200, 50), pick(0, 320), pick(0, 320)},
               Rgb(pick(0, 255), pick(0, 255), pick(0, 255)), n % 3 == 0};
        // Pattern draws and the inverting coloured and mask draws are compared on order 33 alone;
        // DrawOffscreen keeps order 17 in all its modes.
        if (d.op == "DrawPatternThroughMask" || (d.op != "DrawOffscreen" && d.mode == 3)) d.to = 33;
        draws.push_back(d);
        std::ostringstream s;
        // DrawOffscreen follows the direct clipping, which also moves the destination when the
        // source starts before its image; the others cut to the clip and then to the target and
        // source. The sizes written here, 300 x 280 and 270 x 260, must be those of the images
        // made below.
        s << (d.op == "DrawOffscreen" ? "direct" : "blit") << ' ' << d.origin.x << ' ' << d.origin.y << ' '
          << d.clip.left << ' ' << d.clip.top << ' ' << d.clip.right << ' ' << d.clip.bottom << ' ' << d.x << ' ' << d.y
          << ' ' << d.sx << ' ' << d.sy << ' ' << d.w << ' ' << d.h << " 300 280 270 260 " << d.alpha;
        lines.push_back(s.str());
    }
    // Each answer is either none or seven numbers, with the origin already added to the
    // destination. The last is the alpha in 256ths: 255 becomes 256, and 128 gives 128.502, which
    // rounds to 129.
    const auto rects = testkit::RunPython(std::string(kClipModel) + kDirectClip + kRectangles, lines);
    ASSERT_EQ(rects.size(), lines.size());
    int drawn = 0;
    for (size_t n = 0; n < draws.size(); ++n) {
        const Draw& d = draws[n];
        auto target = imagetest::Make(d.to, 1, 300, 280);
        // Operations alternate with the case number, so DrawOffscreen and the pattern draw get an
        // alpha-only source and the two coloured draws one of order 33.
        auto source = imagetest::Make(n % 2 ? 33 : 1, 1, 270, 260);
        compositetest::FillEdgy(*target, rng, {});
        // The absent block has the same number as the operation in the list, 0 to 3, so each
        // operation meets a gap in a different block.
        compositetest::FillEdgy(*source, rng, {int32_t(n % 4)});
        auto pattern = imagetest::Make(33, 1, 8, 8);
        compositetest::FillEdgy(*pattern, rng, {});
        // Cloned after the random fill and before the draw, so the direct operation starts from
        // the same pixels as the context.
        auto expected = ZTVOffscreen::Clone(target);
        ZTVOffscreenGraphicContext gc;
        gc.SetTarget(target);
        gc.SetOrigin(d.origin);
        gc.SetClipRect(d.clip);
        const ZTChannel alpha = A8(d.alpha);
        if (d.op == "DrawOffscreen") {
            // The resized form is given equal source and destination sizes here, so it must end in
            // the same rectangle and the same bytes as the plain form.
            if (d.scaledForm) gc.DrawOffscreenScaled(d.x, d.y, d.w, d.h, *source, d.sx, d.sy, d.w, d.h, alpha, d.mode);
            else gc.DrawOffscreen(d.x, d.y, *source, d.sx, d.sy, d.w, d.h, alpha, d.mode);
        } else if (d.op == "DrawOffscreenColored") {
            if (d.scaledForm)
                gc.DrawOffscreenColoredScaled(d.x, d.y, d.w, d.h, *source, d.sx, d.sy, d.w, d.h, alpha, d.color, d.mode);
            else gc.DrawOffscreenColored(d.x, d.y, *source, d.sx, d.sy, d.w, d.h, alpha, d.color, d.mode);
        } else if (d.op == "DrawPatternThroughMask") {
            if (d.scaledForm) gc.DrawPatternThroughMaskScaled(d.x, d.y, d.w, d.h, *source, d.sx, d.sy, d.w, d.h, *pattern);
            else gc.DrawPatternThroughMask(d.x, d.y, *source, d.sx, d.sy, d.w, d.h, *pattern);
        } else {
            if (d.scaledForm) gc.DrawMaskColoredScaled(d.x, d.y, d.w, d.h, *source, d.sx, d.sy, d.w, d.h, d.color, d.mode);
            else gc.DrawMaskColored(d.x, d.y, *source, d.sx, d.sy, d.w, d.h, d.color, d.mode);
        }
        // With no rectangle left nothing is called on the clone, and the comparison below then
        // demands that the context has drawn nothing either.
        if (rects[n] != "none") {
            int32_t X, Y, W, H, SX, SY, op;
            // The fields are read in the order the script prints them: destination place, size,
            // source place, alpha.
            std::istringstream(rects[n]) >> X >> Y >> W >> H >> SX >> SY >> op;
            ZTVOffscreen* e = expected.get();
            ++drawn;
            if (d.op == "DrawOffscreen") {
                // The copy and the inversion get no alpha from the draw; the blend takes it in
                // 256ths.
                if (d.mode == 1) ZTVOffscreen::CopyRect(e, X, Y, W, H, source.get(), SX, SY, 0);
                else if (d.mode == 3) ZTVOffscreen::InvertImageThroughAlpha(e, X, Y, W, H, source.get(), SX, SY);
                else ZTVOffscreen::Composite(e, X, Y, W, H, source.get(), SX, SY, 0, op, 0);
            } else if (d.op == "DrawOffscreenColored") {
                if (d.mode == 3) ZTVOffscreen::InvertColorThroughMask(e, X, Y, W, H, source.get(), SX, SY, d.color);
                else
                    ZTVOffscreen::CompositeWithColor(e, X, Y, W, H, source.get(), SX, SY, 0, op, 0,
                                                     ZTVOffscreen::ColorValueOf(d.color));
            } else if (d.op == "DrawPatternThroughMask") {
                // The pattern draw has neither mode nor alpha, so the random ones picked for the
                // case have no part in it.
                ZTVOffscreen::FillPatternThroughMask(e, X, Y, W, H, source.get(), SX, SY, pattern.get());
            } else if (d.mode == 3) {
                // In modes 1 and 2 the mask draw has no operation to match, so the clone stays as
                // it was and the context must leave its target alone.
                ZTVOffscreen::InvertColorThroughMask(e, X, Y, W, H, source.get(), SX, SY, d.color);
            }
        }
        EXPECT_EQ(Difference(*target, *expected), "") << "case " << n << ' ' << d.op << ": " << lines[n];
    }
    // Keeps the test from passing on empty rectangles. As each operation has 12 cases, more than
    // 12 drawn ones come from at least two operations.
    EXPECT_GT(drawn, 12);
}

// The general resized draw on 8 workers gives the bytes of the same draw on one.
TEST_F(OffscreenImageDrawTest, ParallelResizedDrawEqualsOneThread) {
    std::mt19937 rng(8);
    auto source = imagetest::Make(33, 1, 700, 600);
    imagetest::FillRandom(*source, rng, {1, 4});
    const double scales[] = {0.5, 2.0, 3.0, 1.5};
    for (int n = 0; n < 8; ++n) {
        // The list leaves out scale 1, since equal sizes would go to the compositing operations
        // instead of the resized path.
        const double k = scales[n % 4];
        const int32_t mode = 1 + n % 3;
        auto one = imagetest::Make(n % 2 ? 33 : 17, 1, 1100, 800);
        imagetest::FillRandom(*one, rng, {2});
        // The copy is taken before either draw, so both runs start from the same random pixels and
        // the same absent block.
        auto many = ZTVOffscreen::Clone(one);
        std::string result[2];
        for (int32_t workers : {1, 8}) {
            ZTParallelLoop::SetWorkerCount(workers);
            ZTVOffscreenGraphicContext gc;
            gc.SetTarget(workers == 1 ? one : many);
            // The origin and clip undo each other: {-13, 7, 1087, 807} moved by (13, -7) is {0, 0,
            // 1100, 800}, the whole target, so the edges of the draw come from the image alone.
            gc.SetOrigin(SPoint{13, -7});
            gc.SetClipRect(SRect{-13, 7, 1087, 807});
            // The source rectangle ends at 695 and 599, inside the 700 x 600 image. At scale 0.5
            // the result is 345 x 295 and at 3 it is 2070 x 1770, so the draw both ends within the
            // target and runs past it.
            gc.DrawOffscreenScaled(-5, 20, int32_t(690 * k), int32_t(590 * k), *source, 5, 9, 690, 590, A8(200), mode);
        }
        // The worker count is set by a static call and not through the context, so without this
        // the 8 would stay in force after the loop.
        ZTParallelLoop::SetWorkerCount(0);
        EXPECT_EQ(Difference(*many, *one), "") << "scale " << k << " mode " << mode;
    }
}

// The caller holding the target open for writing (as a layer render does) still gets every block drawn,
// though the workers cannot open them.
TEST_F(OffscreenImageDrawTest, AResizedDrawUnderTheCallersWriteAccessorDrawsEveryBlock) {
    std::mt19937 rng(9);
    auto source = imagetest::Make(33, 1, 300, 300);
    imagetest::FillRandom(*source, rng, {1, 4});
    auto one = imagetest::Make(33, 1, 1200, 1200);
    imagetest::FillRandom(*one, rng, {2});
    auto held = ZTVOffscreen::Clone(one);
    for (int32_t workers : {1, 8}) {
        ZTParallelLoop::SetWorkerCount(workers);
        ZTVOffscreenGraphicContext gc;
        gc.SetTarget(workers == 1 ? one : held);
        gc.SetClipRect(SRect{0, 0, 1200, 1200});
        // Both runs are made while this accessor holds the whole target for writing, so the worker
        // count is the one thing in which they differ.
        ZTVOffscreenAccessor writer(workers == 1 ? one.get() : held.get());
        ASSERT_EQ(writer.LockAll(1), 1);
        // Scale 4 spreads the source over the full 1200 x 1200 target, which has 5 x 5 blocks. A
        // block left out by the run on 8 workers would keep its old random pixels and show up in
        // the comparison.
        gc.DrawOffscreenScaled(0, 0, 1200, 1200, *source, 0, 0, 300, 300, A8(255), 1);
    }
    ZTParallelLoop::SetWorkerCount(0);
    EXPECT_EQ(Difference(*held, *one), "");
}

// The Part's worked examples.
TEST_F(OffscreenImageDrawTest, WorkedExamples) {
    auto target = imagetest::Make(33, 1, 40, 40);
    auto source = imagetest::Make(33, 1, 10, 10);
    ZTVOffscreenGraphicContext gc;
    // No target: nothing happens.
    gc.DrawOffscreenTinted(0, 0, *source, 0, 0, 10, 10, 1, Rgb(0, 0, 0), A8(0), A8(255));
    gc.SetTarget(target);
    gc.SetClipRect(SRect{0, 0, 40, 40});
    // The expected values below count on this black ground. The cast gives the null alpha a type,
    // since the fill also has a form that takes another pointer.
    ZTVOffscreen::FillRect(target.get(), target->GetBounds(), Rgb(0, 0, 0), static_cast<const ZTChannel*>(nullptr));
    // The values are alpha, blue, green and red. Blue rises by 20 a column, so a result tells
    // which source column it came from.
    for (int x = 0; x < 10; ++x) imagetest::WritePixel(*source, x, 0, {255, uint32_t(x * 20), 100, 255});
    imagetest::WritePixel(*source, 0, 1, {255, 0, 0, 255});  // pure red (blue, green, red)

    // Opaque, untinted: the colours through the curve, the target opaque.
    gc.SetBrightness(60);
    const auto& curve = gc.GetBrightnessCurve();
    // The tint weight is 0, so the black tint must leave no trace in the result.
    gc.DrawOffscreenTinted(0, 0, *source, 0, 0, 10, 1, 1, Rgb(0, 0, 0), A8(0), A8(255));
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(imagetest::ReadPixel(*target, x, 0),
                  (std::vector<uint32_t>{255, curve[size_t(x * 20)], curve[100], curve[255], 255}))
            << x;
    // Alpha 128 over an opaque source pixel blends with weight 128.
    gc.SetBrightness(0);
    // At brightness 0 the curve leaves 100 as it is. Over black, green becomes 128 x 100 / 255 =
    // 50 with the fraction dropped, and red 128 x 255 / 255 = 128.
    gc.DrawOffscreenTinted(0, 5, *source, 0, 0, 1, 1, 1, Rgb(0, 0, 0), A8(0), A8(128));
    EXPECT_EQ(imagetest::ReadPixel(*target, 0, 5)[2], 100u * 128 / 255);
    EXPECT_EQ(imagetest::ReadPixel(*target, 0, 5)[3], 128u);
    // Gray: pure red gives 76 in every value.
    gc.DrawOffscreenTinted(0, 6, *source, 0, 1, 1, 1, 2, Rgb(0, 0, 0), A8(0), A8(255));
    EXPECT_EQ(imagetest::ReadPixel(*target, 0, 6), (std::vector<uint32_t>{255, 76, 76, 76, 255}));
    // A source position 3 left of the image moves the destination 3 right.
    gc.DrawOffscreenTinted(20, 10, *source, -3, 0, 6, 1, 1, Rgb(0, 0, 0), A8(0), A8(255));
    EXPECT_EQ(imagetest::ReadPixel(*target, 22, 10)[1], 0u);
    EXPECT_EQ(imagetest::ReadPixel(*target, 23, 10)[1], 0u * 20);
    EXPECT_EQ(imagetest::ReadPixel(*target, 25, 10)[1], 40u);
    // 10 x 10 to 20 x 20: columns 0 and 1 from source column 0, 2 and 3 from column 1.
    gc.DrawOffscreenScaled(0, 20, 20, 20, *source, 0, 0, 10, 10, A8(255), 1);
    // The whole-number division gives the source column: for x = 5 it is 2, so blue 40 is
    // expected.
    for (int x = 0; x < 6; ++x) EXPECT_EQ(imagetest::ReadPixel(*target, x, 20)[1], uint32_t(x / 2 * 20)) << x;
    // DrawMaskColored draws only in mode 3.
    auto before = ZTVOffscreen::Clone(target);
    // Cloned just above, after the earlier examples, so the comparison sees these four calls
    // alone.
    for (int32_t mode : {0, 1, 2, 4}) gc.DrawMaskColored(0, 0, *source, 0, 0, 10, 10, Rgb(9, 9, 9), mode);
    EXPECT_EQ(Difference(*target, *before), "");
    gc.DrawMaskColored(0, 0, *source, 0, 0, 10, 10, Rgb(0, 0, 0), 3);
    // No earlier draw reached target pixel (0, 1), so it is still black, and inverting it through
    // the opaque source pixel gives 255.
    EXPECT_EQ(imagetest::ReadPixel(*target, 0, 1)[1], 255u);
}

// A blit left of a moved origin keeps its columns: the target is the limit, not local 0.
TEST_F(OffscreenImageDrawTest, BlitLeftOfTheOriginIsNotCut) {
    auto target = imagetest::Make(33, 1, 40, 20);
    auto mask = imagetest::Make(1, 1, 10, 10);
    // Filling with no separate alpha makes the mask opaque all over, so the expected band has hard
    // edges.
    ZTVOffscreen::FillRect(mask.get(), mask->GetBounds(), Rgb(0, 0, 0), static_cast<const ZTChannel*>(nullptr));
    ZTVOffscreenGraphicContext gc;
    gc.SetTarget(target);
    gc.SetClipRect(SRect{0, 0, 40, 20});
    gc.SetOrigin(SPoint{20, 0});
    // Local -5 with origin 20 is target column 15, and ten columns reach to 24. A cut at local 0
    // would lose columns 15 to 19.
    gc.DrawMaskColored(-5, 0, *mask, 0, 0, 10, 10, Rgb(0, 0, 0), 3);
    for (int x = 14; x < 26; ++x)
        EXPECT_EQ(imagetest::ReadPixel(*target, x, 0)[1], x >= 15 && x < 25 ? 255u : 0u) << x;
}

namespace {

// The worst gap between the one-byte image and its deeper twin read at one byte: alpha, and each colour value
// the layout holds weighted by its pixel's alpha (straight colour under a faint alpha holds few levels); 256
// where one holds data at a pixel and the other not.
int32_t WorstGapToDeeper(ZTVOffscreen& narrow, ZTVOffscreen& deep) {
    ZTVOffscreenAccessor a(&narrow), b(&deep);
    if (a.Lock(0, narrow.GetBounds()) != 1 || b.Lock(0, deep.GetBounds()) != 1) return 256;
    // The fourth value of order 33 is left out, since it repeats the alpha already compared above.
    const int32_t colours = narrow.GetChannelOrder() == 33 ? 3 : narrow.GetChannelOrder() == 17 ? 1 : 0;
    const int32_t d = deep.GetChannelDepth();
    const double full = double(ChannelMaximum(d));
    double worst = 0;
    for (int32_t y = 0; y < narrow.GetHeight(); ++y)
        for (int32_t x = 0; x < narrow.GetWidth(); ++x) {
            const bool here = a.PixelAddress(x, y) != 0, there = b.PixelAddress(x, y) != 0;
            if (here != there) return 256;
            if (!here) continue;
            const double alpha = *a.AlphaAddress() / 255.0, deepAlpha = imagetest::Get(b.AlphaAddress(), d) / full;
            worst = std::max(worst, std::fabs(alpha - deepAlpha) * 255);
            for (int32_t k = 0; k < colours; ++k) {
                const double c = a.ColorAddress()[k] / 255.0 * alpha;
                // The address counts bytes, so value k starts at k times the depth.
                const double deepC = imagetest::Get(b.ColorAddress() + k * d, d) / full * deepAlpha;
                worst = std::max(worst, std::fabs(c - deepC) * 255);
            }
        }
    // The gap is rounded up, so 0.39 becomes 1; the small allowance keeps floating-point noise
    // from turning an exact match into 1.
    return int32_t(std::ceil(worst - 1e-9));
}

// Random pixels as drawings hold them: alphas of 0, 255 and between, a colour image's fourth value its alpha;
// the blocks named absent.
void FillAsDrawn(ZTVOffscreen& image, std::mt19937& rng, const std::vector<int32_t>& absent) {
    ZTVOffscreenAccessor a(&image);
    ASSERT_EQ(a.Lock(1, image.GetBounds()), 1);
    const int32_t values = a.GetChannelImageCount();
    std::uniform_int_distribution<int32_t> byte(0, 255), kind(0, 3);
    for (int32_t y = 0; y < image.GetHeight(); ++y)
        for (int32_t x = 0; x < image.GetWidth(); ++x) {
            // The absent list is looked at first, so PixelAddress is not called for a block that
            // is to stay absent.
            const int32_t block = image.BlockIndexAt(x, y);
            if (std::find(absent.begin(), absent.end(), block) != absent.end() || !a.PixelAddress(x, y)) continue;
            // Four equal chances: one gives alpha 0, one 255 and two a random byte, so both ends
            // of the blend rules turn up often.
            const int32_t k = kind(rng);
            const uint8_t alpha = uint8_t(k == 0 ? 0 : k == 1 ? 255 : byte(rng));
            *a.AlphaAddress() = alpha;
            for (int32_t c = 0; c < values; ++c) a.ColorAddress()[c] = uint8_t(c == 3 ? alpha : byte(rng));
        }
}

// The image laid out again at the depth, each value widened (255 full at one byte, 65535 at two).
std::shared_ptr<ZTVOffscreen> AtDepth(const std::shared_ptr<ZTVOffscreen>& image, int32_t bytes) {
    // Equal depths still give a new image, so drawing on the result leaves the one passed in
    // alone.
    if (image->GetChannelDepth() == bytes) return ZTVOffscreen::Clone(image);
    auto deep = imagetest::Make(image->GetChannelOrder(), bytes, image->GetWidth(), image->GetHeight());
    ZTVOffscreenAccessor from(image.get()), to(deep.get());
    // A function that returns a value cannot use the fatal assertions, so a failed lock is
    // reported and the code runs on.
    EXPECT_EQ(from.Lock(0, image->GetBounds()), 1);
    EXPECT_EQ(to.Lock(1, deep->GetBounds()), 1);
    const int32_t values = to.GetChannelImageCount();
    for (int32_t y = 0; y < image->GetHeight(); ++y)
        for (int32_t x = 0; x < image->GetWidth(); ++x) {
            // The first image is asked first, so the twin is not touched where the first has no
            // data and its absent blocks are not written.
            if (!from.PixelAddress(x, y) || !to.PixelAddress(x, y)) continue;
            // The value is widened to 32 bits and its upper bytes are kept; at two bytes the shift
            // is 16, so 255 becomes 65535.
            imagetest::Set(to.AlphaAddress(), bytes, ChannelToFullScale(*from.AlphaAddress(), 1) >> (32 - 8 * bytes));
            for (int32_t k = 0; k < values; ++k)
                imagetest::Set(to.ColorAddress() + k * bytes, bytes,
                               ChannelToFullScale(from.ColorAddress()[k], 1) >> (32 - 8 * bytes));
        }
    return deep;
}

} // namespace

// A composite or a coloured draw that involves an image of two bytes a channel (the target, the source or
// both) draws what the draw of the one-byte images draws, within rounding, at every target layout, across
// block edges, under a clip and a moved origin.
TEST_F(OffscreenImageDrawTest, ADrawWithADeeperImageDrawsAsItsOneByteTwin) {
    // Two steps of 255 are allowed, as the two depths round their intermediate results at
    // different places.
    constexpr int32_t kWithinRounding = 2;
    std::mt19937 rng(315);
    struct Depths {
        int32_t target, source;
    };
    // The pair 1 and 1 is not listed because it is the reference that each of the three is
    // measured against.
    const Depths depths[] = {{2, 1}, {1, 2}, {2, 2}};
    int32_t cases = 0;
    for (const bool colored : {false, true})
        for (const int32_t to : {33, 17, 1})
            for (const int32_t from : {33, 17, 1})
                for (const int32_t alpha : {255, 150})
                    for (const Depths& d : depths) {
                        SCOPED_TRACE(testing::Message() << (colored ? "coloured" : "plain") << " draw of order " << from
                                                        << " at " << d.source << " onto order " << to << " at "
                                                        << d.target << ", alpha " << alpha);
                        auto narrow = imagetest::Make(to, 1, 300, 200);
                        auto source = imagetest::Make(from, 1, 280, 180);
                        // The target has no absent blocks here, while the source lacks block 1,
                        // its right part from column 256 on.
                        FillAsDrawn(*narrow, rng, {});
                        FillAsDrawn(*source, rng, {1});
                        auto deep = AtDepth(narrow, d.target);
                        auto deepSource = AtDepth(source, d.source);
                        // The twins must agree exactly at the start; otherwise the gap after the
                        // draw would include an error of the widening.
                        ASSERT_EQ(WorstGapToDeeper(*narrow, *deep), 0) << "the twins before the draw";
                        ZTVOffscreen* targets[] = {narrow.get(), deep.get()};
                        ZTVOffscreen* sources[] = {source.get(), deepSource.get()};
                        for (int32_t k = 0; k < 2; ++k) {
                            ZTVOffscreenGraphicContext gc;
                            gc.SetTarget(targets[k]->GetSharedPointer());
                            // The clip {-3, 9, 280, 190} becomes {4, 4, 287, 185} in the target,
                            // and the draw starts at (3, 7). Its first column is therefore cut,
                            // and its 270 columns run across the block edge at 256.
                            gc.SetOrigin(SPoint{7, -5});
                            gc.SetClipRect(SRect{-3, 9, 280, 190});
                            if (colored)
                                gc.DrawOffscreenColored(-10, 12, *sources[k], 4, 2, 270, 170, A8(alpha), Rgb(240, 200, 20), 2);
                            else
                                gc.DrawOffscreen(-10, 12, *sources[k], 4, 2, 270, 170, A8(alpha), 2);
                        }
                        EXPECT_LE(WorstGapToDeeper(*narrow, *deep), kWithinRounding);
                        ++cases;
                    }
    // Two kinds of draw, three target orders, three source orders, two alphas and three depth
    // pairs give 2 x 3 x 3 x 2 x 3 = 108, so a shortened list is noticed.
    EXPECT_EQ(cases, 108);
}

// The draws that have no rule for a deeper image refuse it aloud instead of drawing nothing.
TEST_F(OffscreenImageDrawTest, ADrawWithoutARuleForADeeperImageThrows) {
    auto deep = imagetest::Make(33, 2, 40, 40);
    auto mask = imagetest::Make(1, 1, 10, 10);
    auto pattern = imagetest::Make(33, 1, 8, 8);
    // The mask is filled from a zeroed colour value, and the null alpha is cast to the pointer
    // type that goes with that form of the fill.
    const SVColorValue nothing{};
    ZTVOffscreen::FillRect(mask.get(), mask->GetBounds(), nothing, static_cast<const uint32_t*>(nullptr));
    ZTVOffscreenGraphicContext gc;
    gc.SetTarget(deep);
    gc.SetClipRect(deep->GetBounds());
    // One copy serves all three draws, since each of them must leave the target unchanged.
    const auto before = ZTVOffscreen::Clone(deep);
    // The draws are kept as closures and run in the loop below, where the exception can be caught
    // one by one. They hold the context and images by reference, so they must not outlive this
    // test.
    struct Refused {
        const char* name;
        std::function<void()> draw;
    } refused[] = {
        {"an inverting coloured draw", [&] { gc.DrawOffscreenColored(0, 0, *mask, 0, 0, 10, 10, A8(255), Rgb(1, 2, 3), 3); }},
        {"an inverting mask draw", [&] { gc.DrawMaskColored(0, 0, *mask, 0, 0, 10, 10, Rgb(1, 2, 3), 3); }},
        {"a pattern through a mask", [&] { gc.DrawPatternThroughMask(0, 0, *mask, 0, 0, 10, 10, *pattern); }},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        EXPECT_THROW(r.draw(), ZTException);
        // The exception alone is not enough: the bytes must also be the old ones, so the refusal
        // has to come before the first pixel is written.
        EXPECT_EQ(Difference(*deep, *before), "");
    }
}
