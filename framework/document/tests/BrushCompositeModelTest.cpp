// The compositor's block pass against an independent Python model of the blend rules: every composite mode
// 0 to 36 on colour, gray and alpha-only destinations, plain and with opacity, colour image, colour offset
// and mask image, over empty and non-empty backdrops, transparency locked or not; and the separable modes
// at full weight over opaque pixels against Pillow's channel operations.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/document/brush/ZTBrushComposite.h"
#include "framework/document/tests/BrushCompositeTestKit.h"
#include "framework/foundation/ZTColor.h"
#include "testkit/ImagePlanes.h"

namespace {

using namespace Zantor;
using namespace brushcompositetest;

// Each case has 24 * 16 = 384 pixels: the first 64 hold the swept weights and alphas, the other
// 320 are random.
constexpr int32_t kW = 24, kH = 16;
constexpr uint8_t kBrush[3] = {200, 90, 30};  // red, green, blue

// One setup of the destination and its inputs. Opacity is 1.15 fixed point, so 0x8000 is 1.0 and
// 19661 about 0.6. The fields go to the model as text in this order, so a new field has to be
// added to the printing loop as well.
struct SConfig {
    int32_t empty, alphaWritable, opacity, colorImage, offsetX, offsetY, offset, limit;
};

const SConfig kConfigs[] = {
    {1, 1, 0x8000, 0, 0, 0, 0, 0}, {0, 1, 0x8000, 0, 0, 0, 0, 0}, {0, 0, 0x8000, 0, 0, 0, 0, 0},
    {1, 0, 0x8000, 0, 0, 0, 0, 0}, {1, 1, 19661, 1, 0, 0, 0, 1}, {0, 1, 19661, 1, 0, 0, 0, 1},
    {0, 0, 19661, 1, 0, 0, 0, 1},  {0, 1, 26214, 1, 5, -3, 1, 0}, {1, 1, 26214, 1, 5, -3, 1, 0},
    {0, 1, 0, 0, 0, 0, 0, 0},      {0, 1, 16384, 0, 0, 0, 0, 0},  {0, 0, 26214, 1, -4, 2, 1, 1},
};

// One call in three gives a random byte, the others one of the listed values. Both arms draw once
// more, so a call takes two numbers from the generator whatever it returns.
uint8_t Alpha(Lcg& g) {
    static const uint8_t kSpecial[] = {0, 1, 128, 255, 255, 0};
    return g.Below(3) == 0 ? uint8_t(g.Below(256)) : kSpecial[g.Below(6)];
}

// The swept weights and backdrop alphas first, then random pixels; some pixels hold the brush colour.
struct SInputs {
    // Pixels start with the alpha byte, then blue, green and red. The three backdrops are colour,
    // gray and alpha-only in that order; the mask is a 16-bit weight split into two bytes, low
    // byte first.
    testkit::Plane back[3], mask, colour, colourGray, limit;
};

SInputs MakeInputs() {
    SInputs in;
    Lcg g{20261219u};
    const int32_t orders[3] = {33, 17, 1};
    for (int32_t l = 0; l < 3; ++l) in.back[l] = testkit::MakePlane(kH, kW, 1 + ColorBytes(orders[l]));
    in.mask = testkit::MakePlane(kH, kW, 2);
    in.colour = testkit::MakePlane(kH, kW, 4);
    in.colourGray = testkit::MakePlane(kH, kW, 2);
    in.limit = testkit::MakePlane(kH, kW, 1);
    static const uint16_t kWeights[] = {1, 0x4000, 0x7FFF, 0x8000};
    static const uint8_t kAlphas[] = {0, 1, 128, 255};
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            const int32_t k = y * kW + x;
            uint16_t m;
            uint8_t e;
            // Four weights times four alphas give 16 pairs, each met four times with newly drawn
            // colours. Pixel 6 gets kWeights[2] = 0x7FFF and kAlphas[1] = 1.
            if (k < 64) {
                m = kWeights[k % 4];
                e = kAlphas[(k / 4) % 4];
            } else {
                const int32_t pick = g.Below(10);
                // One random pixel in ten has no coverage and two in ten have full coverage; the
                // rest get 1 to 0x8000.
                m = pick == 0 ? 0 : pick < 3 ? 0x8000 : uint16_t(1 + g.Below(0x8000));
                e = Alpha(g);
            }
            in.mask.At(y, x)[0] = uint8_t(m & 0xFF);
            in.mask.At(y, x)[1] = uint8_t(m >> 8);
            const bool brushColoured = g.Below(8) == 0;
            uint8_t bgr[3];
            // kBrush is red first and the pixel blue first, hence the reversed index: i = 0 takes
            // kBrush[2] = 30.
            for (int32_t i = 0; i < 3; ++i) bgr[i] = brushColoured ? kBrush[2 - i] : uint8_t(g.Below(256));
            in.back[0].At(y, x)[0] = e;
            for (int32_t i = 0; i < 3; ++i) in.back[0].At(y, x)[1 + i] = bgr[i];
            in.back[1].At(y, x)[0] = e;
            in.back[1].At(y, x)[1] = brushColoured ? 109 : bgr[1];
            in.back[2].At(y, x)[0] = e;
            in.colour.At(y, x)[0] = Alpha(g);
            for (int32_t i = 0; i < 3; ++i) in.colour.At(y, x)[1 + i] = uint8_t(g.Below(256));
            in.colourGray.At(y, x)[0] = Alpha(g);
            in.colourGray.At(y, x)[1] = uint8_t(g.Below(256));
            in.limit.At(y, x)[0] = g.Below(4) == 0 ? uint8_t(g.Below(2) ? 127 : 128) : Alpha(g);
        }
    return in;
}

// A file that cannot be opened gives an empty string and no error here; the caller's check for an
// empty model turns that into a failure.
std::string ReadModel() {
    std::ifstream in(std::string(QV_DOCUMENT_TESTS_DIR) + "/brush_composite_model.py");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::shared_ptr<ZTVOffscreen> FromPlane(const testkit::Plane& p, int32_t order) {
    auto image = Image8(p.width, p.height, order);
    WritePlane8(*image, p);
    return image;
}

// The results of one layout are stacked into one tall plane, so Python is started once for the
// whole test. The model gets the backdrops, the inputs, the results and the setups, and prints one
// line for each difference and a closing count.
TEST(BrushCompositeModelTest, EveryModeOnEveryLayoutEqualsTheModel) {
    const SInputs in = MakeInputs();
    auto mask = StrokeMask(kW, kH);
    {
        ZTVOffscreenAccessor a(mask.get());
        ASSERT_TRUE(a.LockAll(1));
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x) {
                ASSERT_TRUE(a.PixelAddress(x, y));
                *reinterpret_cast<uint16_t*>(a.AlphaAddress()) = uint16_t(in.mask.At(y, x)[0] | (in.mask.At(y, x)[1] << 8));
            }
    }
    auto colour = FromPlane(in.colour, 33);
    auto colourGray = FromPlane(in.colourGray, 17);
    auto limit = FromPlane(in.limit, 1);
    const int32_t orders[3] = {33, 17, 1};
    const char* names[3] = {"33", "17", "1"};
    const int32_t cases = int32_t(std::size(kConfigs)) * 37;
    // One compositor serves every case, so state left behind by one case would show up as a wrong
    // pixel in a later one.
    ZTBrushComposite composite(nullptr, nullptr);
    for (int32_t l = 0; l < 3; ++l) {
        const int32_t order = orders[l];
        auto backdrop = FromPlane(in.back[l], order);
        auto emptyBase = Image8(kW, kH, order);
        // 12 setups times 37 modes are 444 cases, which makes 444 * 16 = 7104 rows for each
        // layout.
        testkit::Plane result = testkit::MakePlane(kH * cases, kW, 1 + ColorBytes(order));
        int32_t k = 0;
        for (const SConfig& cfg : kConfigs)
            for (int32_t mode = 0; mode < 37; ++mode, ++k) {
                // The compositor writes into the destination, so each case needs a new one; the
                // backdrop image is only read and is shared.
                auto destination = cfg.empty ? Image8(kW, kH, order) : FromPlane(in.back[l], order);
                std::shared_ptr<ZTVOffscreen> source;
                // A gray destination takes the gray colour image in the offset setups only;
                // without an offset it gets the four-byte image like the other layouts.
                if (cfg.colorImage) source = cfg.offset && order == 17 ? colourGray : colour;
                // The lock is the opposite of alphaWritable. Dividing by 32768.0 is exact in a
                // double, so the 1.15 opacity reaches the compositor without a rounding error.
                composite.SetParameters(ZTRGBColor(kBrush[0], kBrush[1], kBrush[2]), 0, mode, cfg.alphaWritable ? 0 : 1,
                                        cfg.opacity / 32768.0, 0, 0.0, cfg.offset, cfg.offsetX, cfg.offsetY, 0);
                composite.SetImages(destination, cfg.empty ? 0 : 1, cfg.empty ? emptyBase : backdrop, mask, source,
                                    cfg.limit ? limit : nullptr, 0, 0);
                composite.Composite(0, 0, kW, kH);
                composite.ReleaseImages();
                const testkit::Plane out = ReadPlane8(*destination);
                // Case k fills rows k * 16 to k * 16 + 15. Setup 2 with mode 5 is k = 2 * 37 + 5 =
                // 79 and starts at row 1264.
                std::copy(out.bytes.begin(), out.bytes.end(), result.At(k * kH, 0));
            }
        testkit::WritePlane(std::string("back") + names[l], in.back[l]);
        testkit::WritePlane(std::string("result") + names[l], result);
    }
    testkit::WritePlane("mask", in.mask);
    testkit::WritePlane("colour", in.colour);
    testkit::WritePlane("colourgray", in.colourGray);
    testkit::WritePlane("limit", in.limit);
    // The brush comes first, then one line for each setup. Modes are not sent, so the model
    // depends on the stacking order: setups outside, modes 0 to 36 inside.
    std::vector<std::string> lines{std::to_string(kBrush[0]) + " " + std::to_string(kBrush[1]) + " " +
                                   std::to_string(kBrush[2])};
    for (const SConfig& c : kConfigs) {
        std::ostringstream s;
        s << c.empty << ' ' << c.alphaWritable << ' ' << c.opacity << ' ' << c.colorImage << ' ' << c.offsetX << ' '
          << c.offsetY << ' ' << c.offset << ' ' << c.limit;
        lines.push_back(s.str());
    }
    const std::string model = ReadModel();
    ASSERT_FALSE(model.empty());
    const auto out = testkit::RunPythonWithPlanes(model, lines);
    ASSERT_FALSE(out.empty());
    for (size_t i = 0; i + 1 < out.size(); ++i) ADD_FAILURE() << out[i];
    // The last line must name 3 * 444 * 384 = 511488 pixels, so a script that stops early or skips
    // a layout fails even when it printed no difference.
    EXPECT_EQ(out.back(), "checked " + std::to_string(3 * cases * kW * kH));
}

// Full weight over opaque pixels: multiply, screen, darken, lighten and difference are public formulas;
// Pillow's channel operations give the same bytes.
TEST(BrushCompositeModelTest, SeparableModesAtFullWeightAgreeWithPillow) {
    constexpr int32_t w = 32, h = 8;
    Lcg g{77u};
    testkit::Plane back = testkit::MakePlane(h, w, 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // With an opaque backdrop and full weight no mixing with the backdrop remains, and the
            // result is the bare formula of the mode.
            back.At(y, x)[0] = 255;
            for (int32_t i = 1; i < 4; ++i) back.At(y, x)[i] = uint8_t(g.Below(256));
        }
    auto mask = StrokeMask(w, h);
    SetMask(*mask, SRect{0, 0, w, h}, 0x8000);
    // Multiply, screen, darken, lighten and difference; the numbers are the keys of the ops table
    // in the script, so both have to change together.
    const int32_t modes[] = {2, 8, 1, 7, 21};
    const uint8_t brushes[][3] = {{0, 0, 0}, {255, 255, 255}, {200, 90, 30}, {1, 128, 254}, {77, 127, 129}};
    testkit::Plane result = testkit::MakePlane(h * int32_t(std::size(modes) * std::size(brushes)), w, 4);
    ZTBrushComposite composite(nullptr, nullptr);
    int32_t k = 0;
    std::vector<std::string> lines;
    for (int32_t mode : modes)
        for (const auto& brush : brushes) {
            auto destination = FromPlane(back, 33);
            composite.SetParameters(ZTRGBColor(brush[0], brush[1], brush[2]), 0, mode, 0, 1.0, 0, 0.0, 0, 0, 0, 0);
            // Without a base the destination is its own backdrop, which is why it is made anew
            // from the same plane for each brush.
            composite.SetImages(destination, 1, nullptr, mask, nullptr, nullptr, 0, 0);
            composite.Composite(0, 0, w, h);
            const testkit::Plane out = ReadPlane8(*destination);
            std::copy(out.bytes.begin(), out.bytes.end(), result.At(k++ * h, 0));
            lines.push_back(std::to_string(mode) + " " + std::to_string(brush[0]) + " " + std::to_string(brush[1]) + " " +
                            std::to_string(brush[2]));
        }
    testkit::WritePlane("back", back);
    testkit::WritePlane("result", result);
    // The slice 3:0:-1 drops the alpha and turns blue, green, red into red, green, blue. Backdrop
    // 90 times brush 200 is 18000: Pillow truncates it to 70, the rounded rule gives 18127 / 255 =
    // 71, and the test wants exactly 71. The alpha has to stay 255 as well.
    const auto out = testkit::RunPythonWithPlanes(R"PY(
import sys
import numpy as np
from PIL import Image, ImageChops
back = load_plane("back")
res = load_plane("result")
h = back.shape[0]
b = Image.fromarray(np.ascontiguousarray(back[:, :, 3:0:-1]), "RGB")
ops = {2: ImageChops.multiply, 8: ImageChops.screen, 1: ImageChops.darker, 7: ImageChops.lighter,
       21: ImageChops.difference}
lines = [l for l in sys.stdin.read().split("\n") if l.strip()]
bad = 0
for k, line in enumerate(lines):
    mode, r, g, bl = (int(v) for v in line.split())
    s = Image.new("RGB", b.size, (r, g, bl))
    want = np.asarray(ops[mode](b, s))
    got = res[k * h:(k + 1) * h, :, 3:0:-1]
    # Pillow truncates the products of multiply and screen where the rule rounds them: one step apart at
    # most, and equal to the rounded public formula.
    bb = back[:, :, 3:0:-1].astype(np.int64)
    sv = np.array([r, g, bl], dtype=np.int64)
    rounded = {2: (bb * sv + 127) // 255, 8: bb + sv - (bb * sv + 127) // 255}
    if mode in rounded:
        close = np.abs(want.astype(np.int64) - got).max() <= 1 and np.array_equal(rounded[mode], got)
    else:
        close = np.array_equal(want, got)
    if not close or not (res[k * h:(k + 1) * h, :, 0] == 255).all():
        bad += 1
        print("mode %d brush %s differs from Pillow" % (mode, (r, g, bl)))
print("done %d" % len(lines))
)PY",
                                                  lines);
    ASSERT_FALSE(out.empty());
    for (size_t i = 0; i + 1 < out.size(); ++i) ADD_FAILURE() << out[i];
    EXPECT_EQ(out.back(), "done " + std::to_string(lines.size()));
}

} // namespace
