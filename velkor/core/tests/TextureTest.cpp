// Textures and texture images: neutral answers without an image, cloning, sharing equal images through
// the store, transparency, the sampled image hash against Python, and the block and pixel comparisons.
#include <gtest/gtest.h>

#include "framework/raster/ZTVOffscreenRGBA.h"
#include "framework/raster/tests/ImageTestKit.h"
#include "testkit/PythonOracle.h"
#include "velkor/core/VKCPixelReader.h"
#include "velkor/core/VKCTexture.h"
#include "velkor/core/VKCTextureImage.h"
#include "velkor/core/VKIFlyweightDataT.h"
#include "velkor/core/tests/VelkorImageTestKit.h"

using namespace Velkor;
using Zantor::SRect;
using Zantor::ZTString;
using Zantor::ZTVOffscreen;

namespace {

class VelkorTextureTest : public imagetest::ImageTest {};

using velkortest::Paint;
using velkortest::Pattern;
using velkortest::Rgba;

} // namespace

TEST_F(VelkorTextureTest, ATextureWithoutAnImageAnswersNeutrally) {
    // A null pointer stands for no image, so the getters below must answer without reaching
    // through it.
    VKCTexture texture(nullptr);
    EXPECT_EQ(texture.HasImage(), 0);
    EXPECT_EQ(texture.GetImageWidth(), 0);
    EXPECT_EQ(texture.GetImageHeight(), 0);
    EXPECT_EQ(texture.HasTransparentPixel(), 0);
    EXPECT_TRUE(texture.GetPixelBytes().empty());
    EXPECT_FALSE(texture.CopyImage());
}

TEST_F(VelkorTextureTest, OnlyWrapModesZeroAndOneAreKept) {
    VKCTexture texture(nullptr);
    texture.SetWrapMode(0, 5);
    texture.SetWrapMode(1, 6);
    texture.SetWrapMode(2, 7);
    EXPECT_EQ(texture.GetWrapMode(0), 5);
    EXPECT_EQ(texture.GetWrapMode(1), 6);
    // The value 7 given to mode 2 was dropped, and reading an index outside 0 and 1 gives 0,
    // negative ones included.
    EXPECT_EQ(texture.GetWrapMode(2), 0);
    EXPECT_EQ(texture.GetWrapMode(-1), 0);
}

TEST_F(VelkorTextureTest, CloneNamesAfreshAndSharesTheImage) {
    VKCTexture texture(nullptr);
    texture.SetImage(Pattern(8, 8));
    texture.SetName(VKDName(ZTString("wood")));
    texture.SetTextureOperation(3);
    texture.SetWrapMode(1, 2);
    const auto clone = texture.Clone();
    EXPECT_TRUE(clone->GetName().TextEquals(texture.GetName()));
    // Equal text is not equal identity: the clone's name reads "wood" too, yet Equals must tell
    // the two names apart.
    EXPECT_FALSE(clone->GetName().Equals(texture.GetName()));
    // This compares pointers, so the clone refers to the same image holder and no pixels are
    // copied.
    EXPECT_EQ(clone->GetImage(), texture.GetImage());
    EXPECT_EQ(clone->GetTextureOperation(), 3);
    EXPECT_EQ(clone->GetWrapMode(1), 2);
}

TEST_F(VelkorTextureTest, EqualImagesShareOneHolderAndEverySetSignals) {
    VKCTexture texture(nullptr);
    int signals = 0;
    texture.ConnectChanged([&] { ++signals; });
    texture.SetImage(Pattern(20, 10));
    const auto first = texture.GetImage();
    // An equal image leaves the holder as it was, but the signal still fires, so listeners cannot
    // take a signal as proof of different pixels.
    texture.SetImage(Pattern(20, 10));
    EXPECT_EQ(texture.GetImage(), first);
    EXPECT_EQ(signals, 2);
    // Seed 1 raises red by one, modulo 256, which is enough to need another holder.
    texture.SetImage(Pattern(20, 10, 1));
    EXPECT_NE(texture.GetImage(), first);
    EXPECT_EQ(texture.GetImageWidth(), 20);
    EXPECT_EQ(texture.GetImageHeight(), 10);
    const auto copy = texture.CopyImage();
    ASSERT_TRUE(copy);
    // The copy must be a separate offscreen, because painting on the shared one would change the
    // image for all its users.
    EXPECT_NE(copy, static_cast<const VKCTextureImage&>(*texture.GetImage()).GetOffscreen());
    EXPECT_TRUE(EqualTextureImages(copy, Pattern(20, 10, 1)));
}

TEST_F(VelkorTextureTest, OnlyFullyTransparentPixelsCount) {
    auto almost = Pattern(5, 5);
    // Right and bottom are exclusive, so this rectangle is the single pixel (2, 2). Its alpha of 1
    // is nearly, but not fully, transparent.
    Paint(*almost, SRect{2, 2, 3, 3}, [](int32_t, int32_t) { return Rgba{1, 2, 3, 1}; });
    EXPECT_FALSE(GetSharedData(almost)->HasTransparentPixel());
    auto clear = Pattern(5, 5);
    // Pixel (4, 4) is the last of the 5 by 5 image, so a search that stops early would miss it.
    Paint(*clear, SRect{4, 4, 5, 5}, [](int32_t, int32_t) { return Rgba{1, 2, 3, 0}; });
    const auto holder = GetSharedData(clear);
    EXPECT_TRUE(holder->HasTransparentPixel());
    // Asking again must give the same answer as the first call.
    EXPECT_TRUE(holder->HasTransparentPixel());
    VKCTexture texture(holder);
    EXPECT_EQ(texture.HasTransparentPixel(), 1);
    EXPECT_EQ(texture.GetPixelBytes().size(), size_t(5 * 5 * 4));
}

TEST_F(VelkorTextureTest, ImageHashAgreesWithPython) {
    std::vector<std::string> lines;
    std::vector<uint32_t> ours;
    // The grid takes every tenth column and row: one pixel of the 1 by 1 image, 4 * 4 = 16 of the
    // 40 by 31 one and 30 * 2 = 60 of the 300 by 12 one.
    for (auto [w, h] : {std::pair{1, 1}, std::pair{40, 31}, std::pair{300, 12}}) {
        auto image = Pattern(w, h, uint32_t(w));
        std::vector<uint8_t> rows;
        ASSERT_TRUE(Zantor::ReadOffscreenRGBA(image, rows, false));
        lines.push_back(std::to_string(w) + " " + std::to_string(h) + " " + testkit::Hex(rows.data(), rows.size()));
        ours.push_back(HashTextureImage(image));
    }
    // The script expects rows packed without padding, four bytes a pixel: pixel (10, 10) of the
    // image 40 wide starts at byte (10 * 40 + 10) * 4 = 1640. The bytes are combined one at a
    // time, so their order matters.
    const auto expected = testkit::RunPython(
        "import sys\n"
        "M = 0xFFFFFFFF\n"
        "def comb(s, x):\n"
        "    return (s ^ ((x + 0x9E3779B9 + ((s << 6) & M) + (s >> 2)) & M)) & M\n"
        "for line in sys.stdin:\n"
        "    w, h, hexes = line.split()\n"
        "    w, h, px = int(w), int(h), bytes.fromhex(hexes)\n"
        "    s = 0\n"
        "    for y in range(0, h, 10):\n"
        "        for x in range(0, w, 10):\n"
        "            for b in px[(y * w + x) * 4:(y * w + x) * 4 + 4]:\n"
        "                s = comb(s, b)\n"
        "    print(s)\n",
        lines);
    ASSERT_EQ(expected.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(std::to_string(ours[i]), expected[i]) << i;
    EXPECT_EQ(HashTextureImage(nullptr), 0u);
}

TEST_F(VelkorTextureTest, AnUnsampledDifferenceSharesTheHashButNotTheHolder) {
    auto a = Pattern(30, 30), b = Pattern(30, 30);
    // Pixel (5, 5) lies off the grid of multiples of ten, so the sampled hash cannot see it.
    Paint(*b, SRect{5, 5, 6, 6}, [](int32_t, int32_t) { return Rgba{9, 9, 9, 255}; });
    EXPECT_EQ(HashTextureImage(a), HashTextureImage(b));
    EXPECT_FALSE(EqualTextureImages(a, b));
    EXPECT_NE(GetSharedData(a), GetSharedData(b));
    // The whole hash, which breaks ties in the store, reads every pixel: it tells the two apart, while an
    // equal image hashes alike and is still shared.
    EXPECT_NE(HashWholeTextureImage(a), HashWholeTextureImage(b));
    const auto c = Pattern(30, 30);
    EXPECT_EQ(HashWholeTextureImage(a), HashWholeTextureImage(c));
    // The holder of a has to be kept alive here, or the request for c would find no live entry to
    // share.
    const auto shared = GetSharedData(a);
    EXPECT_EQ(GetSharedData(c), shared);
}

TEST_F(VelkorTextureTest, BlockComparisonTellsAbsentFromZeroBlocks) {
    auto a = Pattern(300, 20), b = Pattern(300, 20);
    EXPECT_TRUE(EqualTextureImages(a, b));
    EXPECT_TRUE(CompareImageBlocks(a, b));
    // Equal pixels in a second block, written in one image only as zeros.
    auto c = imagetest::Make(33, 1, 300, 20), d = imagetest::Make(33, 1, 300, 20);
    // Both images get the same small painted corner, so they start out equal with the rest of
    // their area unwritten.
    Paint(*c, SRect{0, 0, 10, 10}, [](int32_t, int32_t) { return Rgba{1, 1, 1, 1}; });
    Paint(*d, SRect{0, 0, 10, 10}, [](int32_t, int32_t) { return Rgba{1, 1, 1, 1}; });
    EXPECT_TRUE(EqualTextureImages(c, d));
    // Writing zeros changes no visible value, but it makes the block present in d alone, and the
    // comparison counts that as a difference.
    Paint(*d, SRect{290, 0, 291, 1}, [](int32_t, int32_t) { return Rgba{0, 0, 0, 0}; });
    EXPECT_FALSE(EqualTextureImages(c, d));
    // The order is swapped because the extra block may be in either image; looking only at the
    // first image's blocks would miss one case.
    EXPECT_FALSE(EqualTextureImages(d, c));
    // A difference in the last row of the second block.
    Paint(*b, SRect{299, 19, 300, 20}, [](int32_t, int32_t) { return Rgba{0, 1, 2, 3}; });
    EXPECT_FALSE(EqualTextureImages(a, b));
}

TEST_F(VelkorTextureTest, SizesAndEmptyPointersDecideFirst) {
    // Two null pointers do not count as equal images, unlike two equal pointers in an ordinary
    // comparison.
    EXPECT_FALSE(EqualTextureImages(nullptr, nullptr));
    EXPECT_FALSE(EqualTextureImages(Pattern(4, 4), nullptr));
    // One case differs in height alone and the next in width alone, so both must be checked.
    EXPECT_FALSE(EqualTextureImages(Pattern(4, 4), Pattern(4, 5)));
    EXPECT_FALSE(EqualTextureImages(Pattern(4, 4), Pattern(5, 4)));
}

TEST_F(VelkorTextureTest, PixelComparisonCoversEveryRow) {
    auto a = Pattern(100, 300), b = Pattern(100, 300);
    EXPECT_TRUE(CompareImagePixels(a, b));
    // The changed pixel is the last of the last row, so the comparison has to run through all 300
    // rows and 100 columns.
    Paint(*b, SRect{99, 299, 100, 300}, [](int32_t, int32_t) { return Rgba{0, 1, 2, 3}; });
    EXPECT_FALSE(CompareImagePixels(a, b));
    // Absent pixels read as zeros on this path.
    auto c = imagetest::Make(33, 1, 300, 3), d = imagetest::Make(33, 1, 300, 3);
    Paint(*d, SRect{299, 0, 300, 1}, [](int32_t, int32_t) { return Rgba{0, 0, 0, 0}; });
    // The block comparison told such a pair apart; this one looks at pixel values alone and finds
    // them equal.
    EXPECT_TRUE(CompareImagePixels(c, d));
}

TEST_F(VelkorTextureTest, PixelReaderGivesRedGreenBlueAlphaAndZerosOutside) {
    auto image = Pattern(300, 4);
    VKCPixelReader reader(image);
    EXPECT_EQ(reader.GetWidth(), 300);
    // Pattern gives red 2 * 7 = 14, green 3 * 3 = 9, blue 2 ^ 3 = 1 and full alpha.
    EXPECT_EQ(reader.GetPixel(2, 3), (std::array<uint8_t, 4>{14, 9, 1, 255}));
    // Values above 255 wrap: red is 1890 & 255 = 98 and blue is 271 & 255 = 15.
    EXPECT_EQ(reader.GetPixel(270, 1), (std::array<uint8_t, 4>{uint8_t(270 * 7), 3, uint8_t(270 ^ 1), 255}));
    // Column 300 is one past the last, so this checks the exact edge; the next line checks the
    // negative side.
    EXPECT_EQ(reader.GetPixel(300, 0), (std::array<uint8_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(reader.GetPixel(-1, 0), (std::array<uint8_t, 4>{0, 0, 0, 0}));
    // A reader without an image has width 0, so even (0, 0) counts as outside.
    VKCPixelReader empty;
    EXPECT_EQ(empty.GetWidth(), 0);
    EXPECT_EQ(empty.GetPixel(0, 0), (std::array<uint8_t, 4>{0, 0, 0, 0}));
}
