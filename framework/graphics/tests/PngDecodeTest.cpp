/*
 * Builds small PNG files in memory, decodes them and checks the resulting image's layout, pixel
 * values and allocated blocks. Most tests run pngtest::Encode or Solid output through Decode and
 * read single pixels back with Units, which goes to the raw block memory, so the expected numbers
 * also pin down the order of units in a block. Rejected data is expected to come back as a null
 * image. The stream test goes through ReadImageData instead, where a range running past the
 * stream's end raises an exception.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/foundation/ZTString.h"
#include "framework/graphics/ZTImageFile.h"
#include "framework/graphics/ZTPng.h"
#include "framework/graphics/tests/PngTestImages.h"
#include "framework/raster/ZTVOffscreen.h"

using namespace Zantor;

namespace {

// Alpha, then the colour units (blue, green, red for colour), of pixel (x, y); 16-bit units as read.
std::vector<uint32_t> Units(ZTVOffscreen& image, int32_t x, int32_t y) {
    const int32_t index = image.BlockIndexAt(x, y);
    ZTVOffscreenBlock::Hold held;
    // A missing block yields an empty vector, so a comparison with expected units fails instead of
    // reading through null. The held object ties this call to ReleaseBlockData below, which needs
    // the same index; the units are copied out before that.
    const uint8_t* block = image.GetBlockData(index, false, nullptr, held);
    if (!block) return {};
    const ZTVBlockDataLayout& l = image.GetLayout();
    const int32_t c = l.ChannelBytes;
    // Two-byte units lie low byte first in the block, the reverse of the PNG file's order.
    auto unit = [&](const uint8_t* p) -> uint32_t { return c == 1 ? *p : uint32_t(p[0] | (p[1] << 8)); };
    // Blocks are 256 pixels wide and high, so the low eight bits give the place inside one: x =
    // 299 is column 43 of the second block.
    const int32_t bx = x & 0xFF, by = y & 0xFF;
    // Alpha sits in its own plane at the start of the block, one unit per pixel; the colour units
    // follow in a separate plane with their own row and pixel strides.
    std::vector<uint32_t> out{unit(block + by * l.OffsetAlphaRowBytes + bx * c)};
    const uint8_t* colour = block + l.OffsetImageBlockBytes + by * l.OffsetImageRowBytes + bx * l.OffsetImagePixelBytes;
    for (int32_t k = 0; k < (l.ChannelImageCount == 1 ? 1 : 3); ++k) out.push_back(unit(colour + k * c));
    image.ReleaseBlockData(index, false, held);
    return out;
}

std::shared_ptr<ZTVOffscreen> Decode(const std::vector<uint8_t>& png) { return DecodePngImage(png.data(), png.size()); }

} // namespace

TEST(PngDecode, ColourTypesKeepTheirLayout) {
    auto rgba = Decode(pngtest::Encode(2, 1, PNG_COLOR_TYPE_RGBA, 8, {10, 20, 30, 40, 50, 60, 70, 80}));
    ASSERT_TRUE(rgba);
    EXPECT_EQ(rgba->GetChannelOrder(), 33);
    EXPECT_EQ(rgba->GetChannelDepth(), 1);
    // The file's samples run red, green, blue, alpha, while the result runs alpha, blue, green,
    // red: 10, 20, 30, 40 reads back as 40, 30, 20, 10.
    EXPECT_EQ(Units(*rgba, 0, 0), (std::vector<uint32_t>{40, 30, 20, 10}));
    EXPECT_EQ(Units(*rgba, 1, 0), (std::vector<uint32_t>{80, 70, 60, 50}));

    auto rgb = Decode(pngtest::Encode(1, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3}));
    ASSERT_TRUE(rgb);
    EXPECT_EQ(rgb->GetChannelOrder(), 33);
    // Without an alpha channel in the file, pixels come out opaque, and RGB gets the same channel
    // order as RGBA.
    EXPECT_EQ(Units(*rgb, 0, 0), (std::vector<uint32_t>{255, 3, 2, 1}));

    auto gray = Decode(pngtest::Encode(1, 2, PNG_COLOR_TYPE_GRAY, 8, {7, 9}));
    ASSERT_TRUE(gray);
    EXPECT_EQ(gray->GetChannelOrder(), 17);
    EXPECT_EQ(Units(*gray, 0, 1), (std::vector<uint32_t>{255, 9}));

    auto gray16 = Decode(pngtest::Encode(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 16, {0x12, 0x34, 0xAB, 0xCD}));
    ASSERT_TRUE(gray16);
    EXPECT_EQ(gray16->GetChannelOrder(), 17);
    EXPECT_EQ(gray16->GetChannelDepth(), 2);
    // The file bytes 0x12, 0x34 must become the value 0x1234, so the decoder has to swap them for
    // the little-endian block.
    EXPECT_EQ(Units(*gray16, 0, 0), (std::vector<uint32_t>{0xABCD, 0x1234}));

    // A palette with transparency comes out as colour with alpha.
    auto palette = Decode(pngtest::Encode(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1},
                                          {{255, 0, 0}, {0, 0, 255}}, {128}));
    ASSERT_TRUE(palette);
    EXPECT_EQ(palette->GetChannelOrder(), 33);
    EXPECT_EQ(Units(*palette, 0, 0), (std::vector<uint32_t>{128, 0, 0, 255}));
    // The transparency list has one entry for two colours; index 1 lies beyond it and is therefore
    // opaque.
    EXPECT_EQ(Units(*palette, 1, 0), (std::vector<uint32_t>{255, 255, 0, 0}));
}

TEST(PngDecode, FullyTransparentBlocksStayAbsent) {
    std::vector<uint8_t> samples(300 * 4, 0);
    // Byte 1199, the last of 1200, is the alpha of pixel 299. Pixels 0 to 255 fill block 0 and
    // stay fully transparent.
    samples[299 * 4 + 3] = 1;  // one visible pixel in the second block
    auto image = Decode(pngtest::Encode(300, 1, PNG_COLOR_TYPE_RGBA, 8, samples));
    ASSERT_TRUE(image);
    EXPECT_FALSE(image->IsBlockAllocated(0));
    EXPECT_TRUE(image->IsBlockAllocated(1));
}

TEST(PngDecode, BrokenDataGivesNoImage) {
    const std::vector<uint8_t> good = pngtest::Solid(4, 4, 1, 2, 3);
    EXPECT_TRUE(Decode(good));
    // Twenty bytes take the 12-byte IEND chunk, the checksum of the IDAT chunk and the last four
    // bytes of its data.
    std::vector<uint8_t> truncated(good.begin(), good.end() - 20);
    EXPECT_FALSE(Decode(truncated));
    std::vector<uint8_t> notPng = good;
    notPng[1] = 'X';
    EXPECT_FALSE(Decode(notPng));
    // Seven bytes are one short of the PNG signature.
    EXPECT_FALSE(DecodePngImage(good.data(), 7));
    // A header announcing more pixels than the decoder makes: refused before anything is inflated.
    std::vector<uint8_t> huge = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // Appends one chunk: big-endian length, type, data, then a CRC that covers type and data but
    // not the length. Correct checksums keep a CRC mismatch from being the reason for the refusal.
    auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
        const uint32_t n = uint32_t(data.size());
        for (int s = 24; s >= 0; s -= 8) huge.push_back(uint8_t(n >> s));
        std::vector<uint8_t> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        huge.insert(huge.end(), body.begin(), body.end());
        const uint32_t crc = uint32_t(crc32(0, body.data(), uInt(body.size())));
        for (int s = 24; s >= 0; s -= 8) huge.push_back(uint8_t(crc >> s));
    };
    chunk("IHDR", {0, 0, 0x4E, 0x20, 0, 0, 0x4E, 0x20, 8, 0, 0, 0, 0});  // 20000 x 20000 gray: above the limit
    chunk("IDAT", {0x78, 0x9C, 0x63, 0, 0, 0, 1, 0, 1});
    chunk("IEND", {});
    EXPECT_FALSE(Decode(huge));
}

TEST(PngDecode, ReadImageDataTakesTheBytesFromAStream) {
    const std::vector<uint8_t> png = pngtest::Solid(3, 2, 9, 8, 7);
    auto stream = std::make_shared<ZTDataStream>();
    const uint8_t lead[5] = {1, 2, 3, 4, 5};
    // Five leading bytes put the PNG at offset 5, so a read that ignored the offset would meet no
    // signature.
    stream->Write(lead, 5);
    stream->Seek(5);
    stream->Write(png.data(), int32_t(png.size()));
    ZTImportStream in(stream);
    auto image = ReadImageData(in, 5, int32_t(png.size()), ZTString("PNG"), false, 0, false, 0, true, nullptr);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetWidth(), 3);
    EXPECT_EQ(image->GetHeight(), 2);
    // The type name decides before the content does: PNG bytes announced as gif give no image,
    // while "PNG" above is accepted in capitals.
    EXPECT_FALSE(ReadImageData(in, 5, int32_t(png.size()), ZTString("gif"), false, 0, false, 0, true, nullptr));
    EXPECT_FALSE(ReadImageData(in, 5, 4, ZTString("png"), false, 0, false, 0, true, nullptr));
    try {
        // One byte more than the stream holds is a read error with code 1, unlike the short but
        // readable range above, which gives null. ADD_FAILURE is reached only if nothing was
        // thrown.
        ReadImageData(in, 5, int32_t(png.size()) + 1, ZTString("png"), false, 0, false, 0, true, nullptr);
        ADD_FAILURE();
    } catch (const ZTException& e) {
        EXPECT_EQ(e.GetCode(), 1);
    }
}
