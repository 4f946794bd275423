// The gray compositing engine through ZTVOffscreen::CompositeGray against the Python model of its rules:
// every mode code, both destination layouts, sources of every layout, opacities at their edges, the
// alpha lock and a given gray, over rectangles that cross block edges and absent source blocks.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "framework/foundation/ZTColor.h"
#include "framework/raster/ZTCompositeGray.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/tests/ClipModel.h"
#include "framework/raster/tests/CompositeModel.h"
#include "framework/raster/tests/CompositeTestKit.h"
#include "framework/raster/tests/ImagePlaneIO.h"
#include "framework/raster/tests/ImageTestKit.h"
#include "testkit/PythonOracle.h"

namespace {

using namespace Zantor;
using imagetest::Make;

class CompositeGrayTest : public imagetest::ImageTest {};

// Takes one case per input line and prints one line back, "ok" or the first finding. The model
// repaints the "before" image and compares it with what the engine left. When the clip is empty
// nothing is repainted, so the engine must then leave the destination as it was and still answer
// 1. Source pixels in absent blocks keep alpha 0.
const char* kGrayCase = R"PY(
for line in sys.stdin:
    f = [int(v) for v in line.split()]
    i, dorder, sorder, dx, dy, w, h, sx, sy, mode, o, lock, use, gray, answer = f
    tag = 'c%d_' % i
    dst = load_image(tag + 'before'); src = load_image(tag + 'src'); got = load_image(tag + 'after')
    r = clip(dx, dy, w, h, sx, sy, dst['w'], dst['h'], src['w'], src['h'])
    ok, D, S = r[0], r[1:5], r[5:9]
    if ok:
        ox, oy = D[0] - S[0], D[1] - S[1]
        w, h = D[2] - D[0], D[3] - D[1]
        # the rectangle's planes as rows, the source's where its block has data
        da = dst['A'][D[1]:D[3], D[0]:D[2]].tolist()
        dg = dst['C'][D[1]:D[3], D[0]:D[2], 0].tolist()
        sa = [[0] * w for _ in range(h)]
        sg = [[0] * w for _ in range(h)]
        for y in range(h):
            for x in range(w):
                if has_block(src, S[0] + x, S[1] + y):
                    sa[y][x] = int(src['A'][S[1] + y, S[0] + x])
                    sg[y][x] = int(src['C'][S[1] + y, S[0] + x, 0])
        gray_engine(dorder, dg, da, sg if sorder & 0x10 else None, sa, mode, o, lock, use, gray, 0, range(h), range(w))
        dst['A'][D[1]:D[3], D[0]:D[2]] = da
        dst['C'][D[1]:D[3], D[0]:D[2], 0] = dg
    diff = same(got, dst) if answer == 1 else 'answer %d' % answer
    print('ok' if not diff else 'case %d: %s' % (i, diff))
)PY";

TEST_F(CompositeGrayTest, EveryModeAgreesWithTheModel) {
    std::mt19937 rng(4210);
    // Starts from -12 to 270 with sizes up to 44 put rectangles over the left and top edges,
    // across the block edge at 256 and past the far edges; some clip to nothing.
    std::uniform_int_distribution<int32_t> coord(-12, 270), size(1, 44), pick(0, 9), mode(0, 38), byte(0, 255);
    // 255 is not full opacity: a source alpha of 255 gives 255 * 255 >> 8 = 254, and only 256
    // keeps 255. Opacity 1 brings every byte alpha down to 0.
    const int32_t opacities[] = {0, 1, 128, 255, 256};
    // Only layout 17 has the 0x10 bit that makes the model read a gray plane. The other three
    // composite the given gray, or 0 when none is in use.
    const int32_t sourceOrders[] = {1, 17, 33, 65};
    std::vector<std::string> lines;
    int32_t i = 0;
    // Codes without a rule of their own, such as 28, 30, 37 and 38, are run too; the model leaves
    // the pixels alone for them.
    for (int32_t m = 0; m <= 38; ++m)
        for (int32_t round = 0; round < 6; ++round, ++i) {
            const int32_t dorder = round % 2 ? 17 : 1, sorder = sourceOrders[size_t(pick(rng)) % 4];
            auto dst = Make(dorder, 1, 300, 280);
            auto src = Make(sorder, 1, 290, 270);
            compositetest::FillEdgy(*dst, rng, {pick(rng) < 3 ? 3 : -1});
            compositetest::FillEdgy(*src, rng, {pick(rng) < 4 ? int32_t(pick(rng) % 4) : -1});
            const std::string tag = "c" + std::to_string(i) + "_";
            // Has to be written ahead of the call, since CompositeGray changes the destination in
            // place.
            imagetest::WriteImage(*dst, tag + "before");
            imagetest::WriteImage(*src, tag + "src");
            // Each draw has its own declarator, which fixes their order. Drawn inside the argument
            // list, their order would be unspecified.
            const int32_t dx = coord(rng), dy = coord(rng), w = size(rng), h = size(rng), sx = coord(rng),
                          sy = coord(rng);
            // The lock matters only for layout 17; on an alpha-only destination the model changes
            // the alpha either way.
            const int32_t o = opacities[size_t(round + pick(rng)) % 5], lock = pick(rng) < 4,
                          use = pick(rng) < 3, gray = byte(rng);
            const int32_t answer = ZTVOffscreen::CompositeGray(dst.get(), dx, dy, w, h, src.get(), sx, sy, m, o, lock,
                                                               use, ZTChannel(uint8_t(gray)));
            imagetest::WriteImage(*dst, tag + "after");
            // The fields must stay in the order in which kGrayCase unpacks them.
            lines.push_back(std::to_string(i) + " " + std::to_string(dorder) + " " + std::to_string(sorder) + " " +
                            std::to_string(dx) + " " + std::to_string(dy) + " " + std::to_string(w) + " " +
                            std::to_string(h) + " " + std::to_string(sx) + " " + std::to_string(sy) + " " +
                            std::to_string(m) + " " + std::to_string(o) + " " + std::to_string(lock) + " " +
                            std::to_string(use) + " " + std::to_string(gray) + " " + std::to_string(answer));
        }
    // kGrayCase goes last because its loop runs as soon as it is reached and needs the functions
    // defined before it.
    const auto out = testkit::RunPythonWithPlanes(std::string(kClipModel) + kCompositeModel + compositetest::kImageGlue + kGrayCase,
                                                  lines);
    // Answers and cases are paired by index, so a script that stopped early must end the test
    // here.
    ASSERT_EQ(out.size(), lines.size());
    for (size_t k = 0; k < out.size(); ++k) EXPECT_EQ(out[k], "ok") << lines[k];
}

TEST_F(CompositeGrayTest, RefusesWhatItCannotComposite) {
    auto gray = Make(17, 1, 64, 64), color = Make(33, 1, 64, 64), wide = Make(17, 2, 64, 64), mask = Make(1, 1, 64, 64);
    EXPECT_EQ(ZTVOffscreen::CompositeGray(color.get(), 0, 0, 8, 8, mask.get(), 0, 0, 0, 256, 0, 0, 0u), 0);
    EXPECT_EQ(ZTVOffscreen::CompositeGray(nullptr, 0, 0, 8, 8, mask.get(), 0, 0, 0, 256, 0, 0, 0u), 0);
    EXPECT_EQ(ZTVOffscreen::CompositeGray(gray.get(), 0, 0, 8, 8, nullptr, 0, 0, 0, 256, 0, 0, 0u), 0);
    // Two-byte images: 0 and nothing written.
    EXPECT_EQ(ZTVOffscreen::CompositeGray(wide.get(), 0, 0, 8, 8, mask.get(), 0, 0, 0, 256, 0, 0, 0u), 0);
    EXPECT_EQ(ZTVOffscreen::CompositeGray(gray.get(), 0, 0, 8, 8, wide.get(), 0, 0, 0, 256, 0, 0, 0u), 0);
    // A block still absent shows that the refusal came before any storage was set up for the
    // pixels.
    EXPECT_FALSE(wide->IsBlockAllocated(0));
    EXPECT_FALSE(gray->IsBlockAllocated(0));
}

// Replace (31) over a destination alpha of at most 127 with a source alpha of 254 and opacity 0 or 1:
// the new alpha is 0 and the colour weight would divide by it.
TEST_F(CompositeGrayTest, ReplaceOverANearlyTransparentPixelWithNoOpacityKeepsItsGray) {
    // Both opacities scale to a target alpha of 0, as 1 * 255 / 256 rounds down.
    for (int32_t o : {0, 1})
        for (uint8_t d : {uint8_t(1), uint8_t(64), uint8_t(127)}) {
            ZTCompositeGray g;
            uint8_t sa = 254, sg = 200, da = d, dg = 50;
            g.mode = 31, g.opacity = o, g.destinationOrder = 17, g.sourceOrder = 17;
            g.sourceAlpha = &sa, g.sourceGray = &sg, g.destinationAlpha = &da, g.destinationGray = &dg;
            g.SetSize(1, 1);
            g.Run();
            EXPECT_EQ(da, 0) << o << " " << int(d);
            // With a new alpha of 0 the colour weight is taken as 0, so the source gray 200 must
            // not show.
            EXPECT_EQ(dg, 50) << o << " " << int(d);
        }
}

// On a one-bit gray destination the coverage modes set the gray to black or white outright, where a
// byte image would move by one step only.
TEST_F(CompositeGrayTest, CoverageModesOnAOneBitDestinationGoToBlackOrWhite) {
    for (int32_t m : {32, 33}) {
        auto dst = Make(17, 0, 16, 16), src = Make(1, 1, 16, 16);
        // The start level is the opposite of the expected result, so an untouched pixel fails.
        // Coverage 0x20 is 32, the lowest with any effect: 32 * 32 >> 10 is 1, but 31 gives 0.
        const uint32_t level = m == 32 ? 0xFFFFFFFFu : 0u, coverage = 0x20202020u;
        // The destination needs some alpha here, because both modes skip pixels whose alpha is 0.
        ZTVOffscreen::FillRect(dst.get(), SRect{0, 0, 16, 16}, SVColorValue{level, level, level}, nullptr);
        ZTVOffscreen::FillRect(src.get(), SRect{0, 0, 16, 16}, SVColorValue{}, &coverage);
        ASSERT_EQ(ZTVOffscreen::CompositeGray(dst.get(), 0, 0, 16, 16, src.get(), 0, 0, m, 256, 0, 0, 0u), 1);
        const auto p = imagetest::ReadPixel(*dst, 5, 5);
        ASSERT_EQ(p.size(), 2u);
        EXPECT_EQ(p[1], m == 32 ? 0u : 255u) << m;
    }
}

} // namespace
