// The image density measure against numpy's evaluation of the same integer rule on the image's planes.
#include <gtest/gtest.h>

#include <random>
#include <tuple>
#include <string>

#include "framework/raster/ZTImageDensity.h"
#include "framework/raster/tests/ImagePlaneIO.h"
#include "testkit/ImagePlanes.h"

using namespace Zantor;

namespace {

class ImageDensityTest : public imagetest::ImageTest {};

// Per line: plane name, channel order, bytes per channel; answers sum / total of the darkness rule.
const char* kDensityOracle = R"(
import sys
for line in sys.stdin:
    name, order, nbytes = line.split(); order = int(order); nbytes = int(nbytes)
    dtype = np.uint8 if nbytes == 1 else np.dtype('<u2')
    F = 255 if nbytes == 1 else 65535
    a = load_plane(name + '_a').view(dtype)[:, :, 0].astype(np.int64)
    c = load_plane(name + '_c').view(dtype).astype(np.int64)
    present = load_plane(name + '_p')[:, :, 0]
    h, w = a.shape
    mask = np.repeat(np.repeat(present, 256, axis=0), 256, axis=1)[:h, :w].astype(bool)
    if order == 1:
        d = F - a
    else:
        if order & 0x10:
            k = F - c[:, :, 0]
        elif order & 0x20:
            k = F - (c[:, :, 0] + c[:, :, 1] + c[:, :, 2]) // 3
        else:
            k = F - ((c[:, :, 0] + c[:, :, 1] + c[:, :, 2] + c[:, :, 3]) >> 2)
        d = np.where(a == 0, 0, np.where(a == F, k, (a * k) // F))
    d = np.where(mask, d, F if order == 1 else 0)
    print(repr(int(d.sum()) / (h * w * F)))
)";

} // namespace

TEST_F(ImageDensityTest, AgreesWithNumpyOnEveryLayoutAndDepth) {
    std::mt19937 rng(204);
    std::vector<std::string> lines;
    std::vector<double> measured;
    for (int32_t order : {1, 17, 33, 65})
        for (int32_t bytes : {1, 2}) {
            auto image = imagetest::Make(order, bytes, 300, 400);
            // Four blocks, the second absent.
            imagetest::FillRandom(*image, rng, {1});
            const std::string name = "d" + std::to_string(order) + "_" + std::to_string(bytes);
            imagetest::WriteImage(*image, name);
            lines.push_back(name + " " + std::to_string(order) + " " + std::to_string(bytes));
            measured.push_back(MeasureImageDensity(image));
        }
    const auto answers = testkit::RunPythonWithPlanes(kDensityOracle, lines);
    ASSERT_EQ(answers.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(std::stod(answers[i]), measured[i]) << lines[i];
}

TEST_F(ImageDensityTest, PlainCases) {
    // Alpha only without blocks: fully transparent, darkness 1. Beyond 16.8 million pixels a 32-bit total
    // would have wrapped.
    auto empty = imagetest::Make(1, 1, 8000, 8000);
    EXPECT_EQ(1.0, MeasureImageDensity(empty));
    auto opaque = imagetest::Make(1, 1, 40, 30);
    const uint32_t full = 0xFFFFFFFFu;
    ASSERT_TRUE(ZTVOffscreen::FillRect(opaque.get(), SRect{0, 0, 40, 30}, SVColorValue{}, &full));
    EXPECT_EQ(0.0, MeasureImageDensity(opaque));
    // Grey: opaque black 1, opaque white 0, transparent 0.
    auto gray = imagetest::Make(17, 1, 20, 20);
    for (auto [value, alpha, expected] : {std::tuple{0u, 255u, 1.0}, {255u, 255u, 0.0}, {0u, 0u, 0.0}}) {
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 0; x < 20; ++x) imagetest::WritePixel(*gray, x, y, {alpha, value});
        EXPECT_EQ(expected, MeasureImageDensity(gray)) << value << " " << alpha;
    }
    // One half-transparent black pixel: 128 of 255.
    auto one = imagetest::Make(17, 1, 1, 1);
    imagetest::WritePixel(*one, 0, 0, {128, 0});
    EXPECT_EQ(128.0 / 255.0, MeasureImageDensity(one));
    // Refused: no image, a depth of 4 bytes.
    EXPECT_EQ(0.0, MeasureImageDensity(nullptr));
    auto deep = imagetest::Make(17, 4, 10, 10);
    imagetest::WritePixel(*deep, 0, 0, {1, 2});
    EXPECT_EQ(0.0, MeasureImageDensity(deep));
}

TEST(ImageDensityPixelTest, SinglePixels) {
    const uint8_t black = 0, colour[3] = {30, 60, 90};
    EXPECT_EQ(255, PixelDarknessGray(&black, 255));
    EXPECT_EQ(128, PixelDarknessGray(&black, 128));
    EXPECT_EQ(0, PixelDarknessGray(&black, 0));
    EXPECT_EQ(0, PixelDarknessGray(nullptr, 255));
    EXPECT_EQ(195, PixelDarknessColor(colour, 255));
    EXPECT_EQ(195 * 100 / 255, PixelDarknessColor(colour, 100));
    EXPECT_EQ(0, PixelDarknessColor(nullptr, 100));
    EXPECT_EQ(255, InvertByte(0));
    EXPECT_EQ(0, InvertByte(255));
    EXPECT_EQ(254, InvertByte(0x101));
    // A row without its block: alpha only counts it fully transparent, colour layouts as no darkness.
    uint64_t sum = 0, total = 0;
    AccumulateAlphaDensity16(nullptr, nullptr, 10, 1, 1, sum, total);
    EXPECT_EQ(655350u, sum);
    EXPECT_EQ(655350u, total);
    AccumulateColor4Density8(nullptr, nullptr, 10, 4, 1, sum, total);
    EXPECT_EQ(655350u, sum);
    EXPECT_EQ(655350u + 2550u, total);
}
