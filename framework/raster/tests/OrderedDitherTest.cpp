// The ordered-dither threshold against the 8 x 8 dispersed map ImageMagick ships, and its own rules.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/raster/ZTOrderedDither.h"

using namespace Zantor;

namespace {

// The levels of map "o8x8", row by row (1..64).
std::vector<int32_t> ImageMagickOrdered8x8() {
    // If the file can't be opened, the text stays empty, the search below finds no map and an
    // empty vector comes back.
    std::ifstream file("/etc/ImageMagick-6/thresholds.xml");
    std::stringstream text;
    text << file.rdbuf();
    const std::string xml = text.str();
    const size_t map = xml.find("map=\"o8x8\"");
    if (map == std::string::npos) return {};
    // The end of the opening levels tag is searched for, so the numbers in its attributes are not
    // read as levels.
    const size_t open = xml.find('>', xml.find("<levels", map));
    const size_t close = xml.find("</levels>", open);
    std::istringstream levels(xml.substr(open + 1, close - open - 1));
    std::vector<int32_t> out;
    // Extraction stops at the first token that is not a number or at the end of the text.
    for (int32_t v; levels >> v;) out.push_back(v);
    return out;
}

} // namespace

TEST(OrderedDitherTest, EqualsImageMagicksDispersedMapInQuadrants) {
    const std::vector<int32_t> levels = ImageMagickOrdered8x8();
    // The loops index up to levels[63], so a short list has to end the test here.
    ASSERT_EQ(64u, levels.size()) << "/etc/ImageMagick-6/thresholds.xml (package imagemagick)";
    // Its 8 x 8 map transposed, from 0, times 4; the quadrants of the 16 x 16 matrix add 0 and 2 on top,
    // 3 and 1 below.
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            const int32_t quadrant = y < 8 ? (x < 8 ? 0 : 2) : (x < 8 ? 3 : 1);
            // At (8, 0) the top left level 1 gives 4 * 0 + 2 = 2; the largest result is 4 * 63 + 3
            // = 255.
            const int32_t expected = 4 * (levels[size_t((x % 8) * 8 + y % 8)] - 1) + quadrant;
            EXPECT_EQ(expected, OrderedDitherThreshold(x, y)) << x << ", " << y;
        }
}

// Pins literal values, so it needs no map file.
TEST(OrderedDitherTest, RowsCornersAndPeriod) {
    const int32_t first[16] = {0, 128, 32, 160, 8, 136, 40, 168, 2, 130, 34, 162, 10, 138, 42, 170};
    const int32_t second[16] = {192, 64, 224, 96, 200, 72, 232, 104, 194, 66, 226, 98, 202, 74, 234, 106};
    for (int32_t x = 0; x < 16; ++x) {
        EXPECT_EQ(first[x], OrderedDitherThreshold(x, 0));
        EXPECT_EQ(second[x], OrderedDitherThreshold(x, 1));
    }
    // (15, 15) lies in the quadrant that adds 1: 85 = 4 * 21 + 1.
    EXPECT_EQ(85, OrderedDitherThreshold(15, 15));
    std::vector<int32_t> seen(256, 0);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            ++seen[OrderedDitherThreshold(x, y)];
            // All offsets are multiples of 16; the negative ones check that coordinates below zero
            // wrap to the same matrix.
            for (auto [dx, dy] : {std::pair{16, 0}, {0, 16}, {-16, 32}, {-160, -16}})
                EXPECT_EQ(OrderedDitherThreshold(x, y), OrderedDitherThreshold(x + dx, y + dy));
        }
    for (int32_t v = 0; v < 256; ++v) EXPECT_EQ(1, seen[v]) << "every level once: " << v;
    // Density 50 %: 127 of every 256 positions lie below 127.
    int32_t below = 0;
    // 50 / 100.0 * 255 is 127.5 and truncates to 127; the levels 0 to 126 are the 127 below it.
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) below += OrderedDitherThreshold(x, y) < int32_t(50 / 100.0 * 255);
    EXPECT_EQ(127, below);
}
