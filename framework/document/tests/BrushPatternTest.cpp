/*
 * Runs the choice of a tip image for each dab and of a mipmap level for each size, and compares
 * both with Python models of the rules. StyleOf builds a style whose images are named by their
 * index, and Walk turns twelve selections into one line of text. One SBrushPatternState carries
 * seed and counter through a walk, so the shuffle, the random index and the random reverse results
 * draw from one sequence and their order matters. The level tests recognise a returned image by
 * comparing its pointer with the levels of the mipmap.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/document/brush/ZTBrushPatternImage.h"
#include "framework/document/brush/ZTBrushPatternStyle.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/document/tests/BrushTestKit.h"
#include "testkit/PythonOracle.h"

namespace {

using namespace Zantor;
using namespace brushtest;

// The names "0" to n - 1 let Walk tell which image was selected. With n = 0 the style gets an
// empty list, which ends the selection at once.
std::shared_ptr<ZTBrushPatternStyle> StyleOf(int32_t n, int32_t order, int32_t reverse) {
    auto style = ZTBrushPatternStyle::Create(nullptr);
    std::vector<std::shared_ptr<ZTBrushPatternImage>> images;
    for (int32_t i = 0; i < n; ++i) {
        images.push_back(ZTBrushPatternImage::Create(nullptr));
        images.back()->SetName(ZTString(std::to_string(i).c_str()));
    }
    style->SetImages(images);
    style->SetOrder(order, reverse);
    return style;
}

// Twelve advancing selections: the index and both results of each dab, "E" once the selection ended.
std::string Walk(const ZTBrushPatternStyle& style, uint32_t seed) {
    SBrushPatternState state;
    state.seed = seed;
    // Has to follow the seed and precede the first selection: for order 5 it uses up draws, one an
    // image, and later random reverse results continue from the seed it leaves.
    style.MakeShuffledOrder(state);
    std::string out;
    for (int k = 0; k < 12; ++k) {
        int32_t h = -1, v = -1, end = -1;
        auto image = style.SelectImage(state, true, h, v, end);
        if (!out.empty()) out += ' ';
        // The name is read only while the selection has not ended. "110" means image 1 with first
        // result 1 and second result 0.
        out += end ? std::string("E") : dbtest::Narrow(image->GetName()) + std::to_string(h) + std::to_string(v);
    }
    return out;
}

TEST(BrushPatternTest, SelectionFollowsAModelOfTheGenerator) {
    std::vector<std::string> lines;
    std::vector<std::string> got;
    // Order 9 is none of the numbered cases and has to give image 0 throughout. Reverse 0x8 sets
    // neither result, and 0x24 and 0x42 mix a random result with one that follows the way back.
    for (int32_t order : {0, 1, 2, 3, 4, 5, 9})
        for (int32_t reverse : {0x0, 0x1, 0x2, 0x4, 0x8, 0x10, 0x11, 0x22, 0x44, 0x24, 0x42})
            for (int32_t n : {1, 2, 3, 5}) {
                // Gives each combination its own repeatable seed: order 3, reverse 0x2 and 5
                // images make 23757 + 62 + 5 = 23824.
                const uint32_t seed = uint32_t(order * 7919 + reverse * 31 + n);
                lines.push_back(std::to_string(order) + " " + std::to_string(reverse) + " " + std::to_string(n) + " " +
                                std::to_string(seed));
                got.push_back(Walk(*StyleOf(n, order, reverse), seed));
            }
    // Draws come in a fixed order: shuffle, index, first reverse decision, second reverse
    // decision. The first result is reported as h != v, so with both set it is 0. Order 1 repeats
    // after 2n - 2 dabs: three images give 0, 1, 2, 1, with the 2 already marked as the way back.
    // One image is handled first, as that period would be 0. The counter advances only when an
    // image was selected.
    const auto expected = testkit::RunPython(R"(import math, sys
def draw(s):
    s = (s * 1103515245 + 1234567) & 0xFFFFFFFF
    return s, ((s >> 16) & 0x7FFF) / 32768
def floor_tol(x):
    return math.trunc(x + 1e-8)
for line in sys.stdin:
    t, rev, n, seed = map(int, line.split())
    order = None
    if t == 5 and n >= 2:
        order = list(range(n))
        for i in range(n):
            seed, u = draw(seed)
            j = floor_tol(u * n)
            order[i], order[j] = order[j], order[i]
    c = 0
    out = []
    for k in range(12):
        f = 0
        idx = None
        if n == 1:
            idx = None if t in (4, 5) and c >= 1 else 0
        elif t == 0:
            idx = c % n
        elif t == 1:
            d = c % (2 * n - 2)
            if d < n - 1:
                idx = d
            else:
                idx, f = 2 * n - 2 - d, 1
        elif t == 2:
            idx = min(c, n - 1)
        elif t == 3:
            seed, u = draw(seed)
            idx = floor_tol(u * n)
        elif t == 4:
            idx = c if c < n else None
        elif t == 5:
            idx = order[c] if order is not None and c < len(order) else None
        else:
            idx = 0
        if idx is None:
            out.append('E')
            continue
        def decide(bits):
            global seed
            a, r, b = bits
            if rev & a: return 1
            if rev & r:
                seed, u = draw(seed)
                return 1 if u < 0.5 else 0
            if rev & b: return f
            return 0
        h = v = 0
        if rev:
            h = decide((1, 2, 4))
            v = decide((0x10, 0x20, 0x40))
        out.append('%d%d%d' % (idx, 1 if h != v else 0, v))
        c += 1
    print(' '.join(out))
)",
                                             lines);
    // Stops here if the script printed fewer lines, since the loop below indexes both lists by the
    // same i.
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(expected[i], got[i]) << lines[i];
}

TEST(BrushPatternTest, SelectionEdgeCases) {
    // Two images, back and forth: the sequence 0, 1, 0, 1, every 1 marked as the way back.
    EXPECT_EQ("000 110 000 110", Walk(*StyleOf(2, 1, 0x4), 1).substr(0, 15));
    // Order 4 goes through the images once and ends, while order 2 in the single-image case below
    // keeps returning the last one.
    EXPECT_EQ("000 100 200 E", Walk(*StyleOf(3, 4, 0), 1).substr(0, 13));
    EXPECT_EQ("000 E", Walk(*StyleOf(1, 4, 0), 1).substr(0, 5));
    EXPECT_EQ("000 000 000", Walk(*StyleOf(1, 2, 0), 1).substr(0, 11));
    // Both reverse bits are set, so h != v is 0 and only the second result is 1. With 0x10 alone
    // the two differ and both results are 1.
    EXPECT_EQ("001", Walk(*StyleOf(1, 0, 0x11), 1).substr(0, 3));
    EXPECT_EQ("010", Walk(*StyleOf(1, 0, 0x1), 1).substr(0, 3));
    EXPECT_EQ("011", Walk(*StyleOf(1, 0, 0x10), 1).substr(0, 3));
    EXPECT_EQ("000", Walk(*StyleOf(1, 0, 0x8), 1).substr(0, 3));
    EXPECT_EQ("E", Walk(*StyleOf(0, 0, 0), 1).substr(0, 1));
    // Without advancing the counter stays.
    auto style = StyleOf(3, 0, 0);
    SBrushPatternState state;
    int32_t h, v, end;
    // Order 0 needs no shuffled order, so the state can be used without MakeShuffledOrder.
    style->SelectImage(state, false, h, v, end);
    EXPECT_EQ(0u, state.counter);
}

TEST(BrushPatternTest, MipmapLevelChoiceTable) {
    BrushFile file;
    auto image = ZTVOffscreen::CreateElement(file.owner);
    image->InitAlpha(1000, 1000, 1);
    auto mipmap = ZTMipmap::Create(file.owner);
    mipmap->ResetToBase(image);
    mipmap->BuildLevelsToQuarter(0, 0, false);
    ASSERT_EQ(3, mipmap->GetLevelCount());
    // The levels stand for 100, 50 and 25 percent, and the smallest one not below the requested
    // scale is taken. 50 gets level 1, but 50.0000001 already needs level 0. Requests above 100
    // get level 0, and those below 25 the last level.
    const std::pair<double, int32_t> cases[] = {{100, 0}, {60, 0}, {50, 1}, {30, 1}, {25, 2},   {10, 2},
                                                {0.001, 2}, {200, 0}, {0.00390625, 2}, {50.0000001, 0}};
    for (const auto& [scale, level] : cases) {
        EXPECT_EQ(level, mipmap->FindLevelForScale(scale)) << scale;
        EXPECT_EQ(mipmap->GetLevel(level), mipmap->GetImageForScale(scale)) << scale;
    }
    auto empty = ZTMipmap::Create(file.owner);
    // Level 0 is also the answer when there are no levels, so the index alone does not prove that
    // an image exists.
    EXPECT_EQ(0, empty->FindLevelForScale(0.001));
    EXPECT_FALSE(empty->GetImageForScale(50));
}

TEST(BrushPatternTest, TipLevelsFollowAModelOfTheLevelChoice) {
    BrushFile file;
    auto tip = ZTBrushPatternImage::Create(file.owner);
    auto pixels = ZTVOffscreen::Create();
    pixels->InitAlpha(300, 200, 1);
    tip->SetImage(pixels);
    auto mipmap = tip->GetMipmap();
    ASSERT_TRUE(mipmap);
    ASSERT_EQ(3, mipmap->GetLevelCount());
    // Sizes lie on and beside the switch points. For kind 2 and reference 300, size 75 is 75 * 2 *
    // 100 / 300 = 50 percent, level 1, while 76 is 50.67 and level 0. Kind 3 halves the
    // percentage, so 75 falls to 25 and level 2.
    const double sizes[] = {0.5, 20, 37.4, 37.5, 37.6, 74, 75, 76, 150, 151, 300, 1e-9, 1e300};
    std::vector<std::string> lines;
    std::vector<std::string> got;
    for (int32_t kind : {0, 1, 2, 3})
        for (int32_t reference : {300, 200})
            for (double size : sizes) {
                char line[96];
                // Seventeen significant digits let Python read back exactly the same double, which
                // matters at the switch points.
                std::snprintf(line, sizeof line, "size %d %d %.17g", kind, reference, size);
                lines.push_back(line);
                // Kinds 0 and 1 must leave this -1 alone and return level 0. Kinds 2 and 3 replace
                // it with 1, 0.5 or 0.25.
                double scale = -1;
                auto image = tip->GetImageForSize(size, reference, kind, scale);
                int32_t level = -1;
                for (int32_t i = 0; i < 3; ++i)
                    if (image == mipmap->GetLevel(i)) level = i;
                got.push_back(std::to_string(level) + " " + std::to_string(scale));
            }
    for (double scale : {100.0, 99.0, 50.0, 49.9, 25.0, 12.5, 0.001, 0.00390625, 400.0}) {
        char line[64];
        std::snprintf(line, sizeof line, "scale %.17g", scale);
        lines.push_back(line);
        // This call reports the level's percentage, 100, 50 or 25, not a fraction: a request for
        // 49.9 gives level 1 and 50.
        double levelScale = -1;
        auto image = tip->GetImageForScale(scale, levelScale);
        int32_t level = -1;
        for (int32_t i = 0; i < 3; ++i)
            if (image == mipmap->GetLevel(i)) level = i;
        got.push_back(std::to_string(level) + " " + std::to_string(levelScale));
    }
    const auto expected = testkit::RunPython(R"(import sys
levels = [100.0, 50.0, 25.0]
def find(s):
    if s <= 0.00390625: return len(levels) - 1
    finer = 0.00390625
    for i in range(len(levels) - 1, -1, -1):
        if levels[i] >= s and finer < s: return i
        finer = levels[i]
    return 0
for line in sys.stdin:
    w = line.split()
    if w[0] == 'size':
        kind, ref, size = int(w[1]), int(w[2]), float(w[3])
        if kind in (0, 1):
            print('0 %f' % -1)
            continue
        p = size * 2 * 100 / ref
        if kind == 3: p *= 0.5
        n = find(p)
        print('%d %f' % (n, 1.0 / (1 << n)))
    else:
        n = find(float(w[1]))
        print('%d %f' % (n, 100.0 / (1 << n)))
)",
                                             lines);
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(expected[i], got[i]) << lines[i];

    // With no mipmap, each kind receives the full-size image with scale unchanged.
    auto bare = ZTBrushPatternImage::Create(file.owner);
    double scale = 7;
    EXPECT_FALSE(bare->GetImageForDabSize(10, 2, scale));
    EXPECT_EQ(7, scale);
    // Unlike the call above, GetImageForScale writes its output even when there is no image: 0
    // becomes 100.
    double percent = 0;
    EXPECT_FALSE(bare->GetImageForScale(10, percent));
    EXPECT_EQ(100, percent);
}

} // namespace
