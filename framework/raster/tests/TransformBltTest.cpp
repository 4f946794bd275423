// The transform blit against the Python model of its frame and samplers: random transforms (rotations,
// scales from 1/300 to 8, shears, mirrors) over a source with an absent block and blocks cut by the
// image edge, every filter, frame, vector form and option, bit for bit; and the Parts' worked examples.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "framework/raster/SVOffscreenStretchParam.h"
#include "framework/raster/ZTAffine.h"
#include "framework/raster/ZTTransformBlt.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "framework/raster/tests/ImageTestKit.h"
#include "framework/raster/tests/ResampleModel.h"
#include "testkit/ImagePlanes.h"
#include "testkit/PythonOracle.h"

namespace {

using namespace Zantor;
using imagetest::Make;

// A block holds 256 x 256 alpha bytes, one row after another, and then four colour bytes a pixel.
// The alpha of pixel (x, y) is at y * 256 + x and its colour at 65536 + y * 1024 + x * 4, so pixel
// (3, 2) has its alpha at 515 and its colour at 67596.
constexpr int32_t kBlockColor = 65536;  // the colour plane's offset in a block of this layout

class TransformBltTest : public imagetest::ImageTest {};

// Ten of the fourteen draws take an entry of the table, so 0 and 255 each come up at least three
// times in fourteen. Fully transparent and fully opaque neighbours, where blends have their edge
// cases, are then common, while the other four draws give an arbitrary byte.
uint8_t RandomAlpha(std::mt19937& rng) {
    static const uint8_t special[] = {0, 0, 0, 1, 127, 128, 254, 255, 255, 255};
    std::uniform_int_distribution<int> pick(0, 13), any(0, 255);
    const int p = pick(rng);
    return p < 10 ? special[p] : uint8_t(any(rng));
}

// Writes every byte of each block except the absent ones.
void FillRandom(ZTVOffscreen& image, std::mt19937& rng, const std::vector<int32_t>& absent, bool smooth = false) {
    std::uniform_int_distribution<int> any(0, 255);
    for (int32_t i = 0; i < image.GetBlockCount(); ++i) {
        // An absent block is not even asked for with write access. It has to stay without data,
        // because WriteSourcePlanes tells the model which blocks exist by whether a read gives a
        // null pointer.
        if (std::find(absent.begin(), absent.end(), i) != absent.end()) continue;
        ZTVOffscreenBlock::Hold held;
        uint8_t* data = image.GetBlockData(i, true, nullptr, held);
        ASSERT_NE(data, nullptr);
        for (int32_t p = 0; p < 65536; ++p) data[p] = RandomAlpha(rng);
        // Smooth colour gives the four bytes of a pixel one value that rises by one along the row.
        // As the cycle is 251 and not 256, each row starts five further on: pixel (0, 1) is number
        // 256 and gets 5, so neighbours differ down the block as well as across it.
        for (int32_t p = 0; p < 65536 * 4; ++p) data[kBlockColor + p] = smooth ? uint8_t((p / 4) % 251) : uint8_t(any(rng));
        image.ReleaseBlockData(i, true, held);
    }
}

// The block grid as planes: colour, alpha and which blocks have data.
void WriteSourcePlanes(ZTVOffscreen& image) {
    // The planes cover whole blocks, also the part of a block beyond the image edge. A 600 x 520
    // image has three blocks each way and gives planes of 768 x 768, so the model has to be told
    // the real size separately, in the "source" line.
    const int32_t across = image.GetBlocksAcross(), down = image.GetBlocksDown();
    testkit::Plane color = testkit::MakePlane(down * 256, across * 256, 4), alpha = testkit::MakePlane(down * 256, across * 256, 1),
                   present = testkit::MakePlane(down, across, 1);
    for (int32_t i = 0; i < image.GetBlockCount(); ++i) {
        ZTVOffscreenBlock::Hold held;
        const uint8_t* data = image.GetBlockData(i, false, nullptr, held);
        if (!data) continue;
        // Blocks are numbered row by row: with three across, block 5 is column 2 of row 1 and
        // starts at pixel (512, 256).
        const int32_t bx = (i % across) * 256, by = (i / across) * 256;
        *present.At(i / across, i % across) = 1;
        for (int32_t y = 0; y < 256; ++y) {
            std::memcpy(alpha.At(by + y, bx), data + y * 256, 256);
            std::memcpy(color.At(by + y, bx), data + kBlockColor + y * 1024, 1024);
        }
        image.ReleaseBlockData(i, false, held);
    }
    testkit::WritePlane("src_color", color);
    testkit::WritePlane("src_alpha", alpha);
    testkit::WritePlane("src_present", present);
}

// One block as 256 x 256 pixels of four colour bytes and alpha.
testkit::Plane BlockPlane(ZTVOffscreen& image, int32_t index) {
    // Colour comes first and alpha last here, the reverse of their order in the block. The model's
    // result is compared in this same five-byte layout.
    testkit::Plane p = testkit::MakePlane(256, 256, 5);
    ZTVOffscreenBlock::Hold held;
    const uint8_t* data = image.GetBlockData(index, false, nullptr, held);
    // GoogleTest's fatal assertions need a function returning void, so a missing block is recorded
    // as a failure and the plane is returned as it was made.
    if (!data) {
        ADD_FAILURE() << "block " << index << " has no data";
        return p;
    }
    for (int32_t y = 0; y < 256; ++y)
        for (int32_t x = 0; x < 256; ++x) {
            std::memcpy(p.At(y, x), data + kBlockColor + y * 1024 + x * 4, 4);
            p.At(y, x)[4] = data[y * 256 + x];
        }
    image.ReleaseBlockData(index, false, held);
    return p;
}

// The %a form writes a double as its exact binary value, and float.fromhex reads it back without
// rounding. A decimal with too few digits could shift a sample position by a bit and break the
// bit-for-bit comparison.
std::string Hex(double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%a", v);
    return b;
}

// Packs four colour bytes into one integer in the machine's byte order: on a little-endian machine
// the bytes 1, 2, 0, 0 become 513. Copying with memcpy puts no alignment demand on the byte array.
uint32_t Word(const uint8_t* b) {
    uint32_t w;
    std::memcpy(&w, b, 4);
    return w;
}

// The arguments of one blit, kept so that the C++ call and the model get the same values. The
// matrix m runs from destination to source: plane position (X, Y) samples x = m[0] * X + m[1] * Y
// + m[2] and y = m[3] * X + m[4] * Y + m[5]. The offset is added to rect to find the destination
// pixels, and options are passed only when hasOptions is set.
struct BltCase {
    SRect rect;
    SPoint offset;
    double m[6];
    double scale;
    int32_t filter, skip, clamp, centre, vector;
    bool hasOptions;
    TransformBltOptions options;
    SRect open;  // the source accessor's open rectangle
};

// The order of the fields is a contract with kDriver, which picks them by index: the id is 0, rect
// 1 to 4, offset 5 and 6, m 7 to 12, scale 13, nine integers 14 to 22, three colour words 23 to 25
// and open 26 to 29. A field added here has to be added there at the same place. The line also
// serves as the text of a failure, so a failing case can be rebuilt from it.
std::string CaseLine(size_t id, const BltCase& c) {
    std::string s = std::to_string(id);
    for (int32_t v : {c.rect.left, c.rect.top, c.rect.right, c.rect.bottom, c.offset.x, c.offset.y}) s += " " + std::to_string(v);
    for (double v : c.m) s += " " + Hex(v);
    s += " " + Hex(c.scale);
    for (int32_t v : {c.filter, c.skip, c.clamp, c.centre, c.vector, int32_t(c.hasOptions), c.options.fillFlag,
                      c.options.checkerFlag, c.options.checkerShift})
        s += " " + std::to_string(v);
    for (uint32_t w : {Word(c.options.fillColor), Word(c.options.checkerColor[0]), Word(c.options.checkerColor[1])})
        s += " " + std::to_string(w);
    for (int32_t v : {c.open.left, c.open.top, c.open.right, c.open.bottom}) s += " " + std::to_string(v);
    return s;
}

// Runs after the text of kResampleModel in the same script, which supplies Source, Kernel and
// tb_step. The "source" line has to come first, since the cases after it use src. For every case
// it saves a result plane, unchanged if the case is refused, and prints 1 or 0 to match the C++
// return value. Widening to blocks takes an open rectangle from 100 to 300 across to 0 to 512.
const char* kDriver = R"PY(
import sys
W, H = None, None
src = None
for line in sys.stdin:
    f = line.split()
    if f[0] == 'source':
        W, H = int(f[1]), int(f[2])
        src = Source(load_plane('src_color'), load_plane('src_alpha')[:, :, 0], load_plane('src_present')[:, :, 0], W, H, (0, 0, 0, 0))
        continue
    i = int(f[0])
    rect = [int(v) for v in f[1:5]]; off = (int(f[5]), int(f[6]))
    m = [float.fromhex(v) for v in f[7:13]]; scale = float.fromhex(f[13])
    filt, skip, clamp, centre, vec, has_opt, fill_flag, checker_flag, shift = [int(v) for v in f[14:23]]
    fill, c0, c1 = [int(v) for v in f[23:26]]
    ol, ot, orr, ob = [int(v) for v in f[26:30]]
    opts = dict(fill_flag=fill_flag, checker_flag=checker_flag, shift=shift, fill=fill, checker=[c0, c1]) if has_opt else None
    dst = load_plane('before_%d' % i).astype(np.int64)
    step = tb_step(scale, filt)
    ran = step != 0 and filt in (0, 1, 3)
    if ran:
        # the accessor's open rectangle widened to whole blocks; a fresh cursor on no block
        src.open = (ol >> 8 << 8, ot >> 8 << 8, -((-orr) >> 8) * 256, -((-ob) >> 8) * 256)
        src.index, src.block = -1, None
        K = Kernel(src, dst, filt, 1 if step < 256 else 0, vec, skip, clamp, centre, step, opts)
        K.run(rect, off, m)
    save_plane('expect_%d' % i, dst)
    print(int(ran))
)PY";

// The source pixel region a transform should look at: a point of the source (maybe beyond its edges).
BltCase RandomCase(std::mt19937& rng, int32_t srcW, int32_t srcH, int32_t block) {
    // The cases depend on the order of the draws as well as the seed: one draw more or less, even
    // in a branch, changes everything that follows. The standard leaves the algorithms of the
    // distributions open, so another standard library may give other cases for the same seed.
    std::uniform_real_distribution<double> unit(0, 1);
    std::uniform_int_distribution<int> coin(0, 1), pick(0, 9);
    BltCase c{};
    // scale from 1/300 to 8, some exact steps
    static const double fixedScales[] = {1, 2, 0.5, 0.25, 8, 1.0 / 300, 255.0 / 256, 1.002, 1.5, 0.75};
    // Four in ten scales come from the table. The rest are spread evenly over the logarithm, from
    // 1/300 up to 2400/300 = 8, so strong reductions are as common as mild ones: a draw of 0.5
    // gives about 0.163, where an even spread would give about 4.
    c.scale = pick(rng) < 4 ? fixedScales[pick(rng)] : std::exp(std::log(1.0 / 300) + unit(rng) * std::log(2400.0));
    const int kind = pick(rng);
    // Kinds 0 to 2 do not turn, 3 and 4 turn by a quarter multiple, and the others by any angle,
    // with a shear for kind 9. Quarter turns keep the tiny rest that cos leaves at 90 degrees,
    // about 6e-17, so nearly zero entries are tried besides the exact ones of kinds 0 and 1.
    double angle = kind < 3 ? 0 : kind < 5 ? 90 * (pick(rng) % 4) : unit(rng) * 360;
    // The matrix leads back to the source, so it holds the inverse of the scale: at scale 2 one
    // destination pixel moves half a source pixel.
    double sx = 1 / c.scale, sy = 1 / c.scale, shear = kind == 9 ? (unit(rng) - 0.5) : 0;
    if (pick(rng) < 2) sx = -sx;  // mirror
    if (pick(rng) < 1) sy = -sy;
    const double t = angle * 3.141592653589793 / 180, cs = std::cos(t), sn = std::sin(t);
    c.m[0] = cs * sx;
    c.m[1] = -sn * sy + shear * sx;
    c.m[3] = sn * sx;
    c.m[4] = cs * sy;
    if (kind < 2) {  // axis-aligned with exact entries
        c.m[1] = c.m[3] = 0;
        c.m[0] = sx;
        c.m[4] = sy;
    }
    // the rectangle: small for deep reductions
    const double step = 256 / c.scale;
    // One area sample at scale 1/300 covers about 300 source pixels each way, so the rectangle
    // shrinks as the step grows to keep the model's run short. The step counts 1/256 source
    // pixels: scale 1/300 gives 76800 and at most 4 x 3 pixels.
    std::uniform_int_distribution<int32_t> wide(1, step > 8192 ? 4 : step > 1024 ? 12 : 40),
        tall(1, step > 8192 ? 3 : step > 1024 ? 8 : 24), plane(-600, 600);
    const int32_t w = wide(rng), h = tall(rng);
    c.rect = SRect{plane(rng), plane(rng), 0, 0};
    c.rect.right = c.rect.left + w;
    c.rect.bottom = c.rect.top + h;
    // the rectangle's centre lands near a random source point, often on a block or image edge
    std::uniform_int_distribution<int32_t> px(-60, srcW + 60), py(-60, srcH + 60), edge(-3, 3);
    double tx = px(rng), ty = py(rng);
    // Moves the target to within three pixels of x = 256 or x = 512, the inner block edges of a
    // source three blocks wide, so that samples straddle two blocks.
    if (pick(rng) < 3) tx = 256 * (1 + coin(rng)) + edge(rng);
    if (pick(rng) < 2) ty = srcH + edge(rng);
    const double cx = (c.rect.left + c.rect.right) / 2.0, cy = (c.rect.top + c.rect.bottom) / 2.0;
    // Solves the translation so that the rectangle's centre lands on (tx, ty). With m[0] = 0.5,
    // m[1] = 0, cx = 10 and tx = 100, m[2] becomes 95. It has to come after the linear entries are
    // final.
    c.m[2] = tx - (c.m[0] * cx + c.m[1] * cy);
    c.m[5] = ty - (c.m[3] * cx + c.m[4] * cy);
    if (pick(rng) < 5) {  // whole 1/256 positions make exact-pixel and exact-footprint cases common
        c.m[2] = std::round(c.m[2] * 256) / 256;
        c.m[5] = std::round(c.m[5] * 256) / 256;
    }
    // destination: inside one block of the destination
    const int32_t bx = (block % 2) * 256, by = (block / 2) * 256;
    // The rectangle has to stay within one destination block, because RunAgainstModel saves and
    // compares just that block. With w at most 40 the range is not empty, and the right edge lands
    // at bx + 256 at the furthest. Subtracting rect.left and rect.top undoes the random place of
    // the rectangle in the plane, which may be negative.
    std::uniform_int_distribution<int32_t> ix(0, 256 - w), iy(0, 256 - h);
    c.offset = SPoint{bx + ix(rng) - c.rect.left, by + iy(rng) - c.rect.top};
    static const int32_t filters[] = {0, 1, 3, 3};
    // With ten draws taken modulo 4, filter 3 gets four in ten and filters 0 and 1 three each.
    c.filter = filters[pick(rng) % 4];
    c.skip = pick(rng) < 2;
    c.clamp = coin(rng);
    c.centre = pick(rng) < 7;
    c.vector = coin(rng);
    c.hasOptions = coin(rng);
    std::uniform_int_distribution<int> any(0, 255);
    // Only three bytes of a checker colour are drawn; the fourth stays 0 from the initialisation
    // of c. The fill colour gets all four.
    for (auto& cc : c.options.checkerColor)
        for (int k = 0; k < 3; ++k) cc[k] = uint8_t(any(rng));
    for (int k = 0; k < 4; ++k) c.options.fillColor[k] = uint8_t(any(rng));
    c.options.checkerShift = pick(rng) % 6;
    c.options.fillFlag = coin(rng);
    c.options.checkerFlag = coin(rng) && coin(rng);
    // Two in ten cases open only part of the source. At 600 pixels wide, columns 100 to 300 widen
    // to the first two columns of blocks, which leaves the third outside the open rectangle
    // although it has data.
    c.open = pick(rng) < 8 ? SRect{0, 0, srcW, srcH} : SRect{100, 0, 300, srcH};
    return c;
}

// How a case is run: by default the entry itself on accessors over the case's rectangles.
using Runner = std::function<int32_t(const BltCase&)>;

// Runs the cases one after another on the same destination, so a case starts from what earlier
// ones left in its block. That is why the block is saved before each case and read back right
// after it. The model runs once at the end, over all the saved planes. The source is saved only
// once and must not change between cases.
void RunAgainstModel(const std::vector<BltCase>& cases, ZTVOffscreen& source, ZTVOffscreen& destination,
                     const Runner& runner = nullptr) {
    WriteSourcePlanes(source);
    std::vector<std::string> lines{"source " + std::to_string(source.GetWidth()) + " " + std::to_string(source.GetHeight())};
    std::vector<int32_t> results;
    std::vector<testkit::Plane> after;
    for (size_t i = 0; i < cases.size(); ++i) {
        const BltCase& c = cases[i];
        // The block under the rectangle's top left corner is the only one compared, so a case must
        // not reach into a second one.
        const int32_t index = destination.BlockIndexAt(c.rect.left + c.offset.x, c.rect.top + c.offset.y);
        testkit::WritePlane("before_" + std::to_string(i), BlockPlane(destination, index));
        if (runner) {
            results.push_back(runner(c));
            after.push_back(BlockPlane(destination, index));
            lines.push_back(CaseLine(i, c));
            continue;
        }
        ZTVOffscreenAccessor d(&destination), s(&source);
        SRect dr = c.rect;
        dr.Offset(c.offset.x, c.offset.y);
        EXPECT_EQ(d.Lock(1, dr), 1);
        EXPECT_EQ(s.Lock(0, c.open), 1);
        // Clearing the low eight bits gives the block's first pixel, 300 becoming 256, also for
        // negative positions in two's complement. The address checked is then the start of the
        // colour plane and not some pixel within it.
        d.PixelAddress(dr.left & ~255, dr.top & ~255);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(d.ColorAddress()) % 16, 0u) << "colour plane not 16-byte aligned";
        results.push_back(TransformBlt(&d, &c.rect, &c.offset, &s, c.m, c.scale, c.hasOptions ? &c.options : nullptr,
                                       c.filter, c.skip, c.clamp, c.centre, c.vector));
        // The destination is unlocked before BlockPlane reads the result through its own hold.
        d.Unlock();
        after.push_back(BlockPlane(destination, index));
        lines.push_back(CaseLine(i, c));
    }
    const auto ran = testkit::RunPythonWithPlanes(std::string(kResampleModel) + kDriver, lines);
    // Stops here if the script gave another number of answers, since the loop below indexes ran by
    // case.
    ASSERT_EQ(ran.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        // Both answers are compared as text. The index is i + 1 because lines[0] is the "source"
        // line.
        EXPECT_EQ(std::to_string(results[i]), ran[i]) << lines[i + 1];
        const testkit::Plane expected = testkit::ReadPlane("expect_" + std::to_string(i));
        ASSERT_EQ(expected.bytes.size(), after[i].bytes.size());
        // At most three differing pixels are printed for a case; a wrong kernel could otherwise
        // print up to 65536.
        int reported = 0;
        for (int32_t y = 0; y < 256 && reported < 3; ++y)
            for (int32_t x = 0; x < 256 && reported < 3; ++x)
                if (std::memcmp(expected.At(y, x), after[i].At(y, x), 5) != 0) {
                    const uint8_t *e = expected.At(y, x), *g = after[i].At(y, x);
                    ADD_FAILURE() << "case " << lines[i + 1] << "\n  block pixel (" << x << ", " << y << "): got "
                                  << int(g[0]) << " " << int(g[1]) << " " << int(g[2]) << " " << int(g[3]) << " a "
                                  << int(g[4]) << ", model " << int(e[0]) << " " << int(e[1]) << " " << int(e[2])
                                  << " " << int(e[3]) << " a " << int(e[4]);
                    ++reported;
                }
    }
}

TEST_F(TransformBltTest, RandomTransformsAgreeWithTheModel) {
    std::mt19937 rng(4118);
    // 600 x 520: three blocks across and down, the last ones cut by the image edge; block 4 absent.
    auto source = Make(33, 1, 600, 520);
    // Block 4 is the middle one of the three by three, so transforms run into it from every side.
    FillRandom(*source, rng, {4});
    auto destination = Make(33, 1, 512, 512);
    FillRandom(*destination, rng, {});
    std::vector<BltCase> cases;
    for (int i = 0; i < 240; ++i) cases.push_back(RandomCase(rng, 600, 520, i % 4));
    RunAgainstModel(cases, *source, *destination);
}

// Smooth colours make the rounding of averages visible; every filter with and without vector groups.
TEST_F(TransformBltTest, EveryKernelAgreesWithTheModelOnSmoothColours) {
    std::mt19937 rng(4119);
    auto source = Make(33, 1, 300, 300);
    FillRandom(*source, rng, {}, true);
    auto destination = Make(33, 1, 512, 512);
    FillRandom(*destination, rng, {});
    std::vector<BltCase> cases;
    for (int32_t filter : {0, 1, 3})
        for (int32_t skip : {0, 1})
            for (int32_t vector : {0, 1})
                for (double scale : {3.0, 1.0, 0.4}) {
                    // RandomCase still supplies the rectangle, offset, clamp, centre and options;
                    // the kernel choice and the matrix are then replaced. The three scales give
                    // steps of 85, 256 and 640, so both the magnifying and the other kernels run
                    // for each filter.
                    BltCase c = RandomCase(rng, 300, 300, int32_t(cases.size() % 4));
                    c.filter = filter;
                    c.skip = skip;
                    c.vector = vector;
                    c.scale = scale;
                    const double t = 0.3, cs = std::cos(t) / scale, sn = std::sin(t) / scale;
                    c.m[0] = cs, c.m[1] = -sn, c.m[3] = sn, c.m[4] = cs;
                    // Puts the rectangle's top left corner on source point (100, 90). Even the
                    // largest rectangle, 40 x 24 at scale 0.4, then reaches only about x = 196 and
                    // y = 177, so the samples stay inside the 300 x 300 source, also in the cases
                    // that skip the edge tests.
                    c.m[2] = 100 - (c.m[0] * c.rect.left + c.m[1] * c.rect.top);
                    c.m[5] = 90 - (c.m[3] * c.rect.left + c.m[4] * c.rect.top);
                    cases.push_back(c);
                }
    RunAgainstModel(cases, *source, *destination);
}

// The transformed copy of a colour image runs the transform blit per destination block with the
// inverse matrix rounded to eight decimals: nearest at pixel centres, bilinear at corners.
TEST_F(TransformBltTest, AffineCopyOfColourImagesIsTheTransformBlt) {
    std::mt19937 rng(4106);
    auto source = Make(33, 1, 600, 520);
    FillRandom(*source, rng, {4});
    auto destination = Make(33, 1, 512, 512);
    FillRandom(*destination, rng, {});
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<BltCase> cases;
    std::vector<SVOffscreenAffineParam> params;
    for (int i = 0; i < 24; ++i) {
        SVOffscreenAffineParam p;
        p.dst = destination;
        p.src = source;
        p.srcRect = SRect{int32_t(unit(rng) * 500), int32_t(unit(rng) * 400), 0, 0};
        p.srcRect.right = p.srcRect.left + 1 + int32_t(unit(rng) * 200);
        p.srcRect.bottom = p.srcRect.top + 1 + int32_t(unit(rng) * 200);
        const double angle = unit(rng) * 6.283185307179586, scale = 0.25 + unit(rng) * 3;
        // This matrix leads from source to destination, the opposite of BltCase::m, which is why
        // it is inverted below. The translation sends the top left corner of srcRect to the middle
        // of destination block i % 4.
        p.matrix[0] = std::cos(angle) * scale, p.matrix[1] = -std::sin(angle) * scale;
        p.matrix[3] = std::sin(angle) * scale, p.matrix[4] = std::cos(angle) * scale;
        const int32_t bx = (i % 2) * 256, by = (i / 2 % 2) * 256;
        p.matrix[2] = bx + 128 - (p.matrix[0] * p.srcRect.left + p.matrix[1] * p.srcRect.top);
        p.matrix[5] = by + 128 - (p.matrix[3] * p.srcRect.left + p.matrix[4] * p.srcRect.top);
        // Each side moves in by at most 59 pixels, so the rectangle keeps at least 138 pixels each
        // way and stays inside one block, as RunAgainstModel needs.
        p.dstRect = SRect{bx + int32_t(unit(rng) * 60), by + int32_t(unit(rng) * 60), bx + 256 - int32_t(unit(rng) * 60),
                          by + 256 - int32_t(unit(rng) * 60)};
        p.filter = i % 3;  // 2 goes to the general body: skipped here
        if (p.filter == 2) p.filter = 0;
        BltCase c{};
        c.rect = p.dstRect;
        c.offset = SPoint{0, 0};
        // The model has to get the same rounded inverse as the copy; with the unrounded one a
        // position near a 1/256 boundary could fall on the other side.
        ASSERT_TRUE(InvertAffine(p.matrix, c.m));
        RoundAffine(c.m);
        // The scale stays 1, whatever the matrix does, so the model works with step 256 and does
        // not take the magnifying path.
        c.scale = 1.0;
        c.filter = p.filter == 1 ? 1 : 0;
        c.centre = p.filter == 1 ? 0 : 1;
        c.vector = 1;
        c.open = p.srcRect;
        cases.push_back(c);
        params.push_back(p);
    }
    size_t n = 0;
    // The runner ignores its case and takes the next entry of params. This holds only because
    // RunAgainstModel calls it once per case, in order, and params was filled in step with cases.
    RunAgainstModel(cases, *source, *destination, [&](const BltCase&) { return ZTVOffscreen::AffineCopy(params[n++]); });
}

// The transform engine takes one byte a channel: a deeper colour image (as the PNG and TIFF readers make
// them) is copied by the general body with the same filter, never left undrawn with success answered.
TEST_F(TransformBltTest, AffineCopyOfDeeperColourIsTheGeneralCopy) {
    std::mt19937 rng(4120);
    auto source = Make(33, 2, 200, 180);
    FillRandom(*source, rng, {});
    for (const int32_t filter : {0, 1}) {
        SCOPED_TRACE("filter " + std::to_string(filter));
        SVOffscreenAffineParam p;
        p.src = source;
        p.srcRect = SRect{0, 0, 200, 180};
        const double t = 0.3, scale = 1.5;
        p.matrix[0] = std::cos(t) * scale, p.matrix[1] = -std::sin(t) * scale, p.matrix[2] = 90;
        p.matrix[3] = std::sin(t) * scale, p.matrix[4] = std::cos(t) * scale, p.matrix[5] = 10;
        p.dstRect = SRect{0, 0, 320, 320};
        p.filter = filter;
        // The same parameters are run into two images of equal size, once through AffineCopy and
        // once straight through the general body, so that equal pixels show which path was taken.
        auto copied = Make(33, 2, 320, 320), general = Make(33, 2, 320, 320);
        p.dst = copied;
        EXPECT_EQ(ZTVOffscreen::AffineCopy(p), 1);
        p.dst = general;
        ASSERT_EQ(ZTVOffscreen::AffineCopyWithKernel(p, 0), 1);
        int64_t inked = 0, differing = 0;
        for (int32_t y = 0; y < 320; ++y)
            for (int32_t x = 0; x < 320; ++x) {
                const auto a = imagetest::ReadPixel(*copied, x, y), b = imagetest::ReadPixel(*general, x, y);
                // Differences are counted and checked once after the loop, so a wrong path gives
                // one failure and not up to 102400.
                differing += a != b;
                // ReadPixel gives alpha first, so a[0] tells whether the pixel is drawn; an empty
                // result counts as not drawn. Without this count two blank images would pass as
                // equal.
                inked += !a.empty() && a[0] != 0;
            }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(inked, 200 * 180) << "the turned image is drawn";
    }
}

TEST_F(TransformBltTest, StepsFromScales) {
    // The step is 256 / scale rounded to the nearest integer: 1.00195 gives 255.502 and so 256,
    // while 1.002 gives 255.489 and so 255. It is held to at least 1, as scale 1000 would give
    // 0.256. Zero is the answer for refusal: scales of zero or below, infinite or NaN, and 1e-300,
    // whose step would not fit an int32_t.
    const struct {
        double scale;
        int32_t step;
    } cases[] = {{2.0, 128}, {1.0, 256}, {255.0 / 256, 257}, {0.5, 512}, {1.00195, 256}, {1.002, 255},
                 {1.0 / 300, 76800}, {1000.0, 1}, {0.0, 0}, {-1.0, 0}, {INFINITY, 0}, {NAN, 0}, {1e-300, 0}};
    for (const auto& c : cases) EXPECT_EQ(TransformBltStep(c.scale, 1), c.step) << c.scale;
    // area footprints beyond 4096 source pixels are refused (their sums would not fit 64 bits)
    EXPECT_EQ(TransformBltStep(1.0 / 4096, 3), 1048576);
    // Scale 1/5000 gives 1280000, above the limit of 4096 * 256 = 1048576. Only the area filter
    // refuses it; filter 1 on the next line accepts the same step.
    EXPECT_EQ(TransformBltStep(1.0 / 5000, 3), 0);
    EXPECT_EQ(TransformBltStep(1.0 / 5000, 1), 1280000);
}

TEST_F(TransformBltTest, TableHoldsTheTwentyFourKernelsInKeyOrder) {
    const auto& table = TransformBltTable();
    ASSERT_EQ(table.size(), 24u);
    int n = 0;
    // The loops nest in the table's sort order, skipEdgeTests outermost and vector innermost, so n
    // counts straight through 2 * 3 * 2 * 2 = 24 entries. A change in the key's comparison shows
    // up here as a mismatch.
    for (int32_t skip : {0, 1})
        for (int32_t filter : {0, 1, 3})
            for (int32_t mag : {0, 1})
                for (int32_t vec : {0, 1}) {
                    auto it = std::next(table.begin(), n++);
                    EXPECT_EQ(it->first.skipEdgeTests, skip);
                    EXPECT_EQ(it->first.filter, filter);
                    EXPECT_EQ(it->first.magnifying, mag);
                    EXPECT_EQ(it->first.vector, vec);
                    EXPECT_TRUE(it->second);
                }
    // truth-value fields: 7 finds the same entry as 1
    EXPECT_NE(table.find(TransformBltKey{4, 8, 7, 1, 5, 9}), table.end());
}

// What the entry refuses writes nothing.
TEST_F(TransformBltTest, RefusalsWriteNothing) {
    auto source = Make(33, 1, 64, 64);
    std::mt19937 rng(1);
    FillRandom(*source, rng, {});
    auto gray = Make(17, 1, 64, 64);
    auto deep = Make(33, 2, 64, 64);
    auto destination = Make(33, 1, 64, 64);
    FillRandom(*destination, rng, {});
    const testkit::Plane before = BlockPlane(*destination, 0);
    const double identity[6] = {1, 0, 0, 0, 1, 0};
    const SRect rect{0, 0, 16, 16};
    const SPoint offset{0, 0};
    // This matrix is the one case that is accepted: the answer is 1, yet no pixel changes, because
    // the positions are far beyond any source.
    const double huge[6] = {1e300, 0, 0, 0, 1, 0};
    const struct {
        ZTVOffscreen* src;
        const double* m;
        double scale;
        int32_t filter;
        int32_t answer;
    } cases[] = {{source.get(), identity, 1.0, 2, 0},  {gray.get(), identity, 1.0, 0, 0},
                 {deep.get(), identity, 1.0, 0, 0},    {source.get(), identity, 0.0, 0, 0},
                 {source.get(), identity, -2.0, 1, 0}, {source.get(), identity, NAN, 3, 0},
                 {source.get(), identity, INFINITY, 3, 0}, {source.get(), huge, 1.0, 1, 1}};
    for (const auto& c : cases) {
        ZTVOffscreenAccessor d(destination.get()), s(c.src);
        ASSERT_EQ(d.Lock(1, rect), 1);
        ASSERT_EQ(s.LockAll(0), 1);
        EXPECT_EQ(TransformBlt(&d, &rect, &offset, &s, c.m, c.scale, nullptr, c.filter, 0, 0, 1, 1), c.answer);
        d.Unlock();
        const testkit::Plane after = BlockPlane(*destination, 0);
        // Compares the whole 256 x 256 block, so a write beyond the 64 x 64 image would show as
        // well.
        EXPECT_EQ(after.bytes, before.bytes) << "filter " << c.filter << " scale " << c.scale;
    }
}

} // namespace

namespace {

// The Parts' worked examples: one destination pixel (or a group of four) per row.
TEST_F(TransformBltTest, WorkedExamples) {
    // Source 520 x 8: block 1 (256 <= x < 512) never written.
    auto source = Make(33, 1, 520, 8);
    // Values go in as alpha, blue, green, red, fourth, whereas the expect column below has alpha
    // last: {201, 1, 2, 3, 4} is expected back as {1, 2, 3, 4, 201}.
    const auto px = [&](int32_t x, int32_t y, std::vector<uint32_t> v) { imagetest::WritePixel(*source, x, y, v); };
    px(3, 4, {201, 1, 2, 3, 4});                                        // identity
    px(2, 0, {255, 20, 0, 0, 0});                                       // centre flag
    px(3, 0, {255, 30, 0, 0, 0});
    px(0, 1, {255, 5, 6, 7, 8});                                        // clamp, left
    px(519, 1, {255, 70, 71, 72, 73});                                  // clamp, right
    px(1, 1, {0, 9, 9, 9, 9});                                          // checker
    px(4, 4, {128, 0, 0, 255, 0});
    px(2, 2, {255, 0, 0, 255, 0});                                      // bilinear: red | transparent
    px(3, 2, {0, 0, 0, 0, 0});
    px(2, 6, {200, 10, 20, 30, 40});                                    // exact position
    px(4, 2, {255, 0, 0, 0, 0});                                        // blue 0 | 255
    px(5, 2, {255, 255, 0, 0, 0});
    px(10, 4, {255, 0, 0, 0, 0});                                       // 2 x 2: red 0, 0, 255, 255
    px(11, 4, {255, 0, 0, 0, 0});
    px(10, 5, {255, 0, 0, 255, 0});
    px(11, 5, {255, 0, 0, 255, 0});
    for (int32_t y = 2; y < 4; ++y) px(519, y, {255, 0, 0, 255, 0});   // right edge column, opaque red
    for (int32_t x = 3; x < 8; ++x)
        for (int32_t y = 6; y < 8; ++y) px(x, y, {0, 9, 9, 9, 9});      // transparent with colour
    // In the fill row the first three bytes arrive but the fourth does not: the pixel keeps its 44
    // and does not take the 4 set here.
    TransformBltOptions fill{};
    fill.fillColor[0] = 255, fill.fillColor[1] = 2, fill.fillColor[2] = 3, fill.fillColor[3] = 4;
    fill.fillFlag = 1;
    // Shift 3 makes squares of eight pixels. At (8, 0) the sum (8 >> 3) + (0 >> 3) is odd and
    // picks colour 1, blue 100; at (8, 8) it is 2 and picks colour 0, blue 50.
    TransformBltOptions checker{};
    checker.checkerColor[1][0] = 100;
    checker.checkerColor[0][0] = 50;
    checker.checkerShift = 3;
    checker.checkerFlag = 1;

    // Averages are weighted by alpha: red next to transparent keeps red 255 and only alpha falls
    // to 128. At fx 64, blue is 255 * 64 / 256 = 63.75, rounded to 64. The 2 x 2 mean of red is
    // 510 / 4 = 127.5, rounded to 128. With half the footprint outside and filled, blue is 255 /
    // 2, green 2 / 2 and red (255 + 3) / 2, giving 128, 1 and 129.
    const struct Row {
        const char* what;
        int32_t x, y, width;  // destination pixels (plane = image positions, offset 0)
        double m[6];
        double scale;
        int32_t filter, clamp, centre, vector;
        const TransformBltOptions* options;
        uint8_t expect[5];  // b, g, r, fourth, alpha of the first pixel
    } rows[] = {
        {"identity, nearest", 3, 4, 1, {1, 0, 0, 0, 1, 0}, 1, 0, 0, 1, 0, nullptr, {1, 2, 3, 4, 201}},
        {"centre clear samples M(X, Y)", 2, 0, 1, {1, 0, 0.5, 0, 1, 0}, 1, 0, 0, 0, 0, nullptr, {20, 0, 0, 0, 255}},
        {"centre set samples M(X + 0.5, Y + 0.5)", 2, 0, 1, {1, 0, 0.5, 0, 1, 0}, 1, 0, 0, 1, 0, nullptr, {30, 0, 0, 0, 255}},
        {"footprint left of the source, no fill", 0, 3, 1, {1, 0, -20, 0, 1, 0}, 1, 0, 0, 1, 0, nullptr, {11, 22, 33, 44, 55}},
        {"footprint left of the source, fill", 0, 3, 1, {1, 0, -20, 0, 1, 0}, 1, 0, 0, 1, 0, &fill, {255, 2, 3, 44, 255}},
        {"nearest just outside, straddling", 0, 1, 1, {1, 0, -0.75, 0, 1, 0}, 1, 0, 0, 1, 0, nullptr, {0, 0, 0, 0, 0}},
        {"clamping repeats the first column", 0, 1, 1, {1, 0, -0.75, 0, 1, 0}, 1, 0, 1, 1, 0, nullptr, {5, 6, 7, 8, 255}},
        {"clamping repeats the last column", 0, 1, 1, {1, 0, 519.75, 0, 1, 0}, 1, 0, 1, 1, 0, nullptr, {70, 71, 72, 73, 255}},
        {"block without data", 0, 2, 1, {1, 0, 260, 0, 1, 0}, 1, 0, 0, 1, 0, nullptr, {11, 22, 33, 44, 0}},
        {"checker (8, 0): colour 1", 8, 0, 1, {1, 0, -7, 0, 1, 1}, 1, 0, 0, 1, 0, &checker, {100, 0, 0, 9, 255}},
        {"checker (8, 8): colour 0", 8, 8, 1, {1, 0, -7, 0, 1, -7}, 1, 0, 0, 1, 0, &checker, {50, 0, 0, 9, 255}},
        {"alpha 128 red 255 over checker red 0", 0, 0, 1, {1, 0, 4, 0, 1, 4}, 1, 0, 0, 1, 0, &checker, {25, 0, 128, 0, 255}},
        {"bilinear at a pixel copies it", 0, 0, 1, {1, 0, 2, 0, 1, 6}, 1, 1, 0, 1, 0, nullptr, {10, 20, 30, 40, 200}},
        {"bilinear red | transparent at fx 128", 0, 0, 1, {1, 0, 2.5, 0, 1, 2}, 1, 1, 0, 1, 0, nullptr, {0, 0, 255, 44, 128}},
        {"bilinear blue 0 | 255 at fx 64", 0, 0, 1, {1, 0, 4.25, 0, 1, 2}, 1, 1, 0, 1, 0, nullptr, {64, 0, 0, 44, 255}},
        {"reducing area 512: mean of 2 x 2", 0, 0, 1, {2, 0, 10, 0, 2, 4}, 0.5, 3, 0, 1, 0, nullptr, {0, 0, 128, 44, 255}},
        {"reducing area half outside", 0, 0, 1, {2, 0, 519, 0, 2, 2}, 0.5, 3, 0, 1, 0, nullptr, {0, 0, 255, 44, 128}},
        {"reducing area half outside, clamped", 0, 0, 1, {2, 0, 519, 0, 2, 2}, 0.5, 3, 1, 1, 0, nullptr, {0, 0, 255, 44, 255}},
        {"reducing area half outside, fill", 0, 0, 1, {2, 0, 519, 0, 2, 2}, 0.5, 3, 0, 1, 0, &fill, {128, 1, 129, 44, 255}},
        {"magnifying area inside one pixel", 0, 0, 1, {0.5, 0, 2.25, 0, 0.5, 6.25}, 2, 3, 0, 1, 0, nullptr, {10, 20, 30, 40, 200}},
        {"magnifying area across two pixels", 0, 0, 1, {0.5, 0, 4.75, 0, 0.5, 2}, 2, 3, 0, 1, 0, nullptr, {128, 0, 0, 44, 255}},
        {"vector group, all transparent", 0, 0, 4, {1, 0, 3.5, 0, 1, 6}, 1, 1, 0, 1, 1, nullptr, {0, 0, 0, 0, 0}},
        {"scalar group, all transparent", 0, 0, 4, {1, 0, 3.5, 0, 1, 6}, 1, 1, 0, 1, 0, nullptr, {11, 22, 33, 44, 0}},
    };
    for (const Row& r : rows) {
        // Each row gets a new destination whose five bytes all differ, so a byte left alone can be
        // told from a written one. The 44 in many rows is the untouched fourth byte, and 11, 22,
        // 33, 44 with alpha 0 means that only alpha was written.
        auto destination = Make(33, 1, 16, 16);
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x) imagetest::WritePixel(*destination, x, y, {55, 11, 22, 33, 44});
        {
            // The accessors live in an inner scope, so they are gone before the pixels are read
            // back below.
            ZTVOffscreenAccessor d(destination.get()), s(source.get());
            const SRect rect{r.x, r.y, r.x + r.width, r.y + 1};
            const SPoint offset{0, 0};
            ASSERT_EQ(d.Lock(1, rect), 1);
            ASSERT_EQ(s.LockAll(0), 1);
            ASSERT_EQ(TransformBlt(&d, &rect, &offset, &s, r.m, r.scale, r.options, r.filter, 0, r.clamp, r.centre, r.vector), 1)
                << r.what;
        }
        // In a group of four, each pixel has to match the same expected values. The last two rows
        // differ only in the vector flag: over transparent source pixels the vector path writes
        // zeros to all five bytes, while the scalar path keeps the colour and clears alpha.
        for (int32_t i = 0; i < r.width; ++i) {
            const std::vector<uint32_t> got = imagetest::ReadPixel(*destination, r.x + i, r.y);
            ASSERT_EQ(got.size(), 5u);
            const std::vector<uint32_t> want{r.expect[4], r.expect[0], r.expect[1], r.expect[2], r.expect[3]};
            EXPECT_EQ(got, want) << r.what << ", pixel " << i;
        }
    }
}

} // namespace
