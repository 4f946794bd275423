// The image file framework, the BMP and Targa codecs and the read and write entry points.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <climits>
#include <cstring>
#include <string>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/graphics/ZTBmp.h"
#include "framework/graphics/ZTImageFile.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/graphics/ZTTarga.h"
#include "framework/graphics/tests/ImageFileTestKit.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

using namespace Zantor;
using namespace imagetest;

namespace {

// Writes a picture at position 0 of a new stream and returns all bytes of it. Because the start is
// 0, the reported count must equal the stream's size; a count of -1 left untouched can never
// match.
std::vector<uint8_t> WriteToMemory(const char* ext, const std::shared_ptr<ZTVOffscreen>& image, int32_t order,
                                   int32_t depth = 1, double resolution = 0.0) {
    auto data = std::make_shared<ZTDataStream>();
    int32_t written = -1;
    {
        // The export stream is destroyed at the end of this block, before the size and the bytes
        // are looked at.
        ZTExportStream out(data);
        EXPECT_TRUE(WriteImageStream(out, 0, ZTString(ext), image, order, depth, resolution, true, &written));
    }
    EXPECT_EQ(written, int32_t(data->GetSize()));
    return std::vector<uint8_t>(data->GetBytes(), data->GetBytes() + data->GetSize());
}

// Decodes a picture from bytes. The flag convert is passed twice, once for the change to order 33
// and once for the change to one byte per channel; without it the file's own layout is kept. The
// result is null when the codec refuses the file, and data that ends too early throws ZTException,
// so callers must expect both.
std::shared_ptr<ZTVOffscreen> ReadFromMemory(const std::vector<uint8_t>& bytes, const char* ext, bool convert = false,
                                             double* resolution = nullptr) {
    auto in = MemoryStream(bytes);
    return ReadImageData(*in, 0, int32_t(bytes.size()), ZTString(ext), convert, 33, convert, 1, false, resolution);
}

// Stores the low 16 bits, lowest byte first, as both formats want them. The vector must already
// reach past at + 1; nothing is appended and no bound is checked.
void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
// The same for 32 bits. A negative number cast to unsigned keeps its bit pattern, which is how
// Bitmap stores a negative height.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A bitmap of the long header: 40-byte information header, palette entries, pixel bytes.
std::vector<uint8_t> Bitmap(int32_t width, int32_t height, int bits, uint32_t compression,
                            const std::vector<uint32_t>& palette, const std::vector<uint8_t>& pixels,
                            uint32_t colorsUsed = UINT32_MAX) {
    // 54 is 14 bytes of file header plus 40 of information header. The file size field at 2 stays
    // zero here. Rows are taken as the caller gives them, so the caller has to pad each to four
    // bytes.
    std::vector<uint8_t> b(54 + palette.size() * 4);
    b[0] = 'B';
    b[1] = 'M';
    // The pixel offset is taken before the pixels are appended, so the size at this point is where
    // they start: 62 for two palette entries.
    Put32(b, 10, uint32_t(b.size()));
    Put32(b, 14, 40);
    Put32(b, 18, uint32_t(width));
    Put32(b, 22, uint32_t(height));
    Put16(b, 26, 1);
    Put16(b, 28, uint32_t(bits));
    Put32(b, 30, compression);
    // UINT32_MAX stands for "as many as the palette has". Callers that pass colour masks through
    // the palette argument give 0, since masks are not colours used.
    Put32(b, 46, colorsUsed == UINT32_MAX ? uint32_t(palette.size()) : colorsUsed);
    // An entry written as 0xRRGGBB lands in the file as blue, green, red, 0, because the lowest
    // byte goes first.
    for (size_t i = 0; i < palette.size(); ++i) Put32(b, 54 + 4 * i, palette[i]);
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

// Builds the 18-byte Targa header followed by body, with no identification field. A colour map is
// only announced in the header; its bytes must come first in body. Descriptor 0x20 means that the
// top row comes first, 0 that the bottom row does.
std::vector<uint8_t> Targa(int type, int depth, int width, int height, int descriptor, const std::vector<uint8_t>& body,
                           int colorMapType = 0, int colorMapLength = 0, int colorMapBits = 0) {
    std::vector<uint8_t> b(18, 0);
    b[1] = uint8_t(colorMapType);
    b[2] = uint8_t(type);
    Put16(b, 5, uint32_t(colorMapLength));
    b[7] = uint8_t(colorMapBits);
    Put16(b, 12, uint32_t(width));
    Put16(b, 14, uint32_t(height));
    b[16] = uint8_t(depth);
    b[17] = uint8_t(descriptor);
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

} // namespace

// CreateForFile hands over a bare pointer that the caller owns, hence the unique_ptr around each
// call. An unknown extension gives null. The refused names include near misses such as "jpe" and
// "tiff2", so a match on the beginning of a name would fail here.
TEST(ImageFileFramework, ExtensionsPickTheirCodecsCaseFolded) {
    for (const char* e : {"BMP", "dib", "PNG", "tga", "Tga"}) {
        std::unique_ptr<ZTImageFile> codec(ZTImageFile::CreateForFile(ZTString(e)));
        EXPECT_TRUE(codec) << e;
        EXPECT_TRUE(ZTImageFile::IsSupportedFile(ZTString(e))) << e;
    }
    EXPECT_TRUE(dynamic_cast<ZTBmp*>(std::unique_ptr<ZTImageFile>(ZTImageFile::CreateForFile(ZTString("DIB"))).get()));
    for (const char* e : {"gif", "jpe", "tiff2", ""}) {
        EXPECT_FALSE(std::unique_ptr<ZTImageFile>(ZTImageFile::CreateForFile(ZTString(e)))) << e;
        EXPECT_FALSE(ZTImageFile::IsSupportedFile(ZTString(e))) << e;
    }
    for (const char* e : {"jpg", "Jpeg", "TIF", "tiff"}) EXPECT_TRUE(ZTImageFile::IsSupportedFile(ZTString(e))) << e;
}

// The first value is 100 * 128 / 255 = 50 plus 127, which is 177; the last is 200 / 255 = 0 plus
// 254. Alpha 0 gives white whatever the colour, and alpha 255 leaves the value alone.
TEST(ImageFileFramework, RowHelpersFlattenOnWhiteAndPackBits) {
    const uint8_t colour[] = {100, 100, 7, 200};
    const uint8_t alpha[] = {128, 0, 255, 1};
    uint8_t out[4];
    FlattenOnWhite(out, colour, alpha, 4);
    EXPECT_EQ(out[0], 177);
    EXPECT_EQ(out[1], 255);
    EXPECT_EQ(out[2], 7);
    EXPECT_EQ(out[3], 254);
    const uint8_t bits[] = {255, 0, 255, 0, 0, 0, 0, 255, 128, 127};
    // The bytes are prefilled so that leftover bits would show. The first eight values pack to
    // 10100001, 0xA1. Then 128 gives a set bit and 127 a clear one, and the six unused bits must
    // be cleared, which makes 0x80.
    uint8_t packed[2] = {0xEE, 0xEE};
    PackBits(packed, bits, 10);
    EXPECT_EQ(packed[0], 0xA1);
    EXPECT_EQ(packed[1], 0x80);
}

// Without a progress object a step succeeds and nothing is counted. With a cancelled one the step
// is still counted, as the position of 1 shows, and only then reported as a stop.
TEST(ImageFileFramework, StepProgressCountsAndReportsACancel) {
    ZTImageFileParameter parameter;
    EXPECT_TRUE(parameter.StepProgress());
    EXPECT_FALSE(parameter.IsCancelled());
    EXPECT_EQ(parameter.GetProgressTotal(), 0);
    auto progress = std::make_shared<CancellingProgress>();
    parameter.SetProgress(progress);
    parameter.SetProgressTotal(4);
    EXPECT_EQ(parameter.GetProgressTotal(), 4);
    EXPECT_TRUE(parameter.StepProgress());
    EXPECT_EQ(ProgressGetPosition(progress), 1);
    auto cancelled = CancelledProgress();
    parameter.SetProgress(cancelled);
    EXPECT_FALSE(parameter.StepProgress());
    EXPECT_EQ(ProgressGetPosition(cancelled), 1);
    EXPECT_TRUE(parameter.IsCancelled());
    // Once the test lets go of its pointers a step succeeds again, although the last progress was
    // cancelled: the parameter does not keep the progress alive. Whoever sets one must hold it for
    // as long as it should be heard.
    cancelled.reset();
    progress.reset();
    EXPECT_TRUE(parameter.StepProgress());
}

// ---- BMP ----

TEST(BmpCodec, WrittenHeadersFollowTheOrder) {
    auto colour = MakeImage(33, 3, 2, [](int32_t x, int32_t) { return RGBA{uint8_t(x), 2, 3, 255}; });
    // Gray pictures take their value from the red field, so this row is 0, 100, 200.
    auto gray = MakeImage(17, 3, 2, [](int32_t x, int32_t) { return RGBA{uint8_t(x * 100), 0, 0, 255}; });
    // The expected sizes follow from row padding. Three 8-bit pixels take 4 bytes, three 24-bit
    // pixels 9 padded to 12, and three 32-bit pixels 12 as they are. The gray file starts its
    // pixels at 54 + 256 * 4 = 1078, since a full palette is written.
    struct Case {
        std::shared_ptr<ZTVOffscreen> image;
        int32_t order;
        int bits;
        uint32_t offset;
        size_t size;
    } cases[] = {{gray, 16, 8, 1078, 1078 + 2 * 4}, {colour, 32, 24, 54, 54 + 2 * 12}, {colour, 33, 32, 54, 54 + 2 * 12}};
    for (const Case& c : cases) {
        const auto b = WriteToMemory("bmp", c.image, c.order, 1, 72.0);
        ASSERT_EQ(b.size(), c.size) << c.order;
        EXPECT_EQ(b[28], c.bits);
        EXPECT_EQ(uint32_t(b[10] | b[11] << 8), c.offset);
        // Resolution is stored as whole pixels per metre: 72 / 0.0254 is 2834.6, cut to 2834.
        EXPECT_EQ(uint32_t(b[38] | b[39] << 8), 2834u);  // 72 dots per inch
    }
    // A row of three 24-bit pixels is padded with three zero bytes; rows bottom first.
    const auto b = WriteToMemory("bmp", colour, 32);
    EXPECT_EQ(b[54 + 9], 0);
    EXPECT_EQ(b[54 + 11], 0);
    EXPECT_EQ(b[54 + 3 * 2], 3);  // blue of (2, 1)... then red = x
    EXPECT_EQ(b[54 + 3 * 2 + 2], 2);
}

TEST(BmpCodec, PalettesDecideGrayOrColour) {
    // 0xA0 is 101 in its top three bits, so the pixels have the indexes 1, 0, 1; the other bytes
    // pad the row to four.
    const std::vector<uint8_t> oneBitRow = {0xA0, 0, 0, 0};
    auto bw = ReadFromMemory(Bitmap(3, 1, 1, 0, {0x000000, 0xFFFFFF}, oneBitRow), "bmp");
    ASSERT_TRUE(bw);
    EXPECT_TRUE(bw->IsOneBitPerChannel());
    EXPECT_EQ(bw->GetChannelOrder(), 17);
    auto rb = ReadFromMemory(Bitmap(3, 1, 1, 0, {0xFF0000, 0x0000FF}, oneBitRow), "bmp");
    ASSERT_TRUE(rb);
    EXPECT_EQ(rb->GetChannelOrder(), 33);
    // Plane::At takes the row first and the column second, so At(0, 1) is the second pixel of the
    // top row.
    const auto p = ToPlane(rb);
    EXPECT_EQ(p.At(0, 0)[2], 255);  // entry 1 is blue
    EXPECT_EQ(p.At(0, 1)[0], 255);  // entry 0 is red
    std::vector<uint32_t> ramp(256);
    for (uint32_t i = 0; i < 256; ++i) ramp[i] = i * 0x010101;
    EXPECT_EQ(ReadFromMemory(Bitmap(1, 1, 8, 0, ramp, {7, 0, 0, 0}), "bmp")->GetChannelOrder(), 17);
    // The only pixel has index 7, yet changing entry 9 turns the picture into colour: the whole
    // palette decides, not the entries in use.
    ramp[9] = 0x102030;
    EXPECT_EQ(ReadFromMemory(Bitmap(1, 1, 8, 0, ramp, {7, 0, 0, 0}), "bmp")->GetChannelOrder(), 33);
}

TEST(BmpCodec, SixteenBitFieldsWidenAndTwoBitsReadAsOpaqueAlpha) {
    // Without masks the 16 bits are split 5-5-5: 0x7FFF is white and 0x001F is pure blue. The
    // largest five-bit value has to widen to 255, not 248.
    auto five = ToPlane(ReadFromMemory(Bitmap(2, 1, 16, 0, {}, {0xFF, 0x7F, 0x1F, 0x00}), "bmp"));
    EXPECT_EQ(five.At(0, 0)[0], 255);
    EXPECT_EQ(five.At(0, 0)[1], 255);
    EXPECT_EQ(five.At(0, 1)[2], 255);
    EXPECT_EQ(five.At(0, 1)[0], 0);
    // The three masks 0xF800, 0x07E0 and 0x001F are placed at the front of the pixel bytes,
    // followed by a white and a green pixel.
    std::vector<uint8_t> masks = {0, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0};
    masks.insert(masks.end(), {0xFF, 0xFF, 0xE0, 0x07});
    auto withMasks = Bitmap(2, 1, 16, 3, {}, masks);
    // Bitmap set the offset to 54, where the masks stand, so it is moved by their 12 bytes to the
    // first pixel.
    Put32(withMasks, 10, 54 + 12);
    auto six = ToPlane(ReadFromMemory(withMasks, "bmp"));
    EXPECT_EQ(six.At(0, 0)[0], 255);
    EXPECT_EQ(six.At(0, 0)[1], 255);
    EXPECT_EQ(six.At(0, 1)[0], 0);
    EXPECT_EQ(six.At(0, 1)[1], 255);
    EXPECT_EQ(six.At(0, 1)[2], 0);
    // 0x1B is 00 01 10 11, the indexes 0 to 3 in order. The picture comes back in order 1, alpha
    // only, and the value 3 gives full alpha.
    auto two = ReadFromMemory(Bitmap(4, 1, 2, 0, {0, 0, 0, 0}, {0x1B, 0, 0, 0}), "bmp");
    ASSERT_TRUE(two);
    EXPECT_EQ(two->GetChannelOrder(), 1);
    EXPECT_EQ(ToPlane(two).At(0, 3)[3], 255);
}

TEST(BmpCodec, ThirtyTwoBitAlphaIsKeptOnlyWhereTheFileHasSome) {
    // 300 wide: two block columns; alpha only in the first.
    std::vector<uint8_t> px(300 * 4 * 2, 0x40);
    // Every alpha byte is cleared first, then a single one is set, in the first pixel of the file.
    for (size_t i = 3; i < px.size(); i += 4) px[i] = 0;
    px[3] = 77;
    auto image = ReadFromMemory(Bitmap(300, 2, 32, 0, {}, px), "bmp");
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->IsBlockAllocated(0));
    // The second block column has no alpha at all in a file that has some elsewhere, so it is
    // wholly transparent and must get no storage.
    EXPECT_FALSE(image->IsBlockAllocated(1));
    EXPECT_EQ(ToPlane(image).At(1, 0)[3], 77);  // the file's first row is the bottom one
    // When not one pixel has alpha, the fourth byte is taken as unused and the picture is opaque.
    // Both block columns are checked, as the decision must hold for the whole picture and not for
    // each block.
    for (size_t i = 3; i < px.size(); i += 4) px[i] = 0;
    auto opaque = ToPlane(ReadFromMemory(Bitmap(300, 2, 32, 0, {}, px), "bmp"));
    EXPECT_EQ(opaque.At(0, 299)[3], 255);
    EXPECT_EQ(opaque.At(1, 0)[3], 255);
}

TEST(BmpCodec, RunLengthRunsDeltasAndTheShortHeader) {
    // 8-bit: run of 3 of index 1, delta (2, 1), run of 2 of index 2, end of bitmap.
    const std::vector<uint8_t> rle = {3, 1, 0, 2, 2, 1, 2, 2, 0, 1};
    auto image = ToPlane(ReadFromMemory(Bitmap(8, 2, 8, 1, {0x000000, 0xFF0000, 0x00FF00}, rle), "bmp"));
    EXPECT_EQ(image.At(1, 0)[0], 255);
    EXPECT_EQ(image.At(1, 3)[0], 0);        // untouched: index 0
    EXPECT_EQ(image.At(0, 5)[1], 255);      // after the delta: column 5 of the next file row
    EXPECT_EQ(image.At(0, 4)[1], 0);
    // The buffer has room for 2 rows of 8 bytes and is prefilled, so a decoder that does not clear
    // it would leave 0xEE behind.
    std::vector<uint8_t> buffer(16, 0xEE);
    auto in = MemoryStream({5, 0x12, 0, 1});
    // Called directly to see the packed nibbles: five pixels alternate 1, 2, 1, 2, 1, which gives
    // 0x12, 0x12 and 0x10. The fourth byte lies past the run and must be 0.
    ZTBmp::DecodeRunLength(*in, buffer.data(), 8, 2, true);
    EXPECT_EQ(buffer[0], 0x12);
    EXPECT_EQ(buffer[1], 0x12);
    EXPECT_EQ(buffer[2], 0x10);
    EXPECT_EQ(buffer[3], 0);
    // 12-byte header: 3-byte palette entries, no resolution.
    std::vector<uint8_t> os2 = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0, 0, 12, 0, 0, 0, 2, 0, 1, 0, 1, 0, 1, 0,
                                0, 0, 0, 0xFF, 0xFF, 0xFF, 0x40, 0, 0, 0};
    // Starts at -1 so that the 0.0 below proves the reader set it. In the file above, the pixels
    // start at 14 + 12 + 2 * 3 = 32, and 0x40 holds index 0, then index 1.
    double dpi = -1;
    auto small = ReadFromMemory(os2, "bmp", false, &dpi);
    ASSERT_TRUE(small);
    EXPECT_EQ(dpi, 0.0);
    // The palette is plain black and white, but with the short header the picture is still read as
    // colour, unlike the long-header case in PalettesDecideGrayOrColour.
    EXPECT_EQ(small->GetChannelOrder(), 33);
    EXPECT_EQ(ToPlane(small).At(0, 1)[0], 255);
}

TEST(BmpCodec, HostileFilesAreRefusedCleanly) {
    // A limit of 0 does not forbid all pictures: 16000 by 16000 below passes the size check and
    // fails later, for lack of data.
    SetMaxImagePixels(0);
    std::vector<uint32_t> pal(2, 0xFFFFFF);
    // Two kinds of failure are kept apart. A header with values the codec does not accept gives a
    // null picture, whereas data that ends before the header or the pixels are complete throws
    // with code 1.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool throws;
    } cases[] = {
        {"not BM", {'M', 'B', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40, 0, 0, 0}, false},
        {"negative width", Bitmap(-4, 2, 24, 0, {}, std::vector<uint8_t>(64)), false},
        {"height INT_MIN", Bitmap(4, INT_MIN, 24, 0, {}, std::vector<uint8_t>(64)), false},
        {"zero height", Bitmap(4, 0, 24, 0, {}, {}), false},
        {"64 bits", Bitmap(4, 2, 64, 0, {}, std::vector<uint8_t>(64)), false},
        {"huge", Bitmap(100000, 100000, 24, 0, {}, {}), false},
        {"tiny file, large image", Bitmap(16000, 16000, 24, 0, {}, {1, 2, 3}), true},
        {"truncated header", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0}, true},
        {"run-length data cut short", Bitmap(4, 2, 8, 1, pal, {3, 1, 0}), true},
        {"8-bit run-length data at 24 bits", Bitmap(4, 2, 24, 1, {}, {3, 1, 0, 1}), false},
        {"4-bit run-length data at 8 bits", Bitmap(4, 2, 8, 2, pal, {3, 1, 0, 1}), false},
        {"colour masks at 24 bits", Bitmap(1, 1, 24, 3, {0xFF, 0xFF00, 0xFF0000}, {1, 2, 3, 0}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.throws) {
            try {
                ReadFromMemory(c.bytes, "bmp");
                ADD_FAILURE() << "no exception";
            } catch (const ZTException& e) {
                EXPECT_EQ(e.GetCode(), 1);
            }
        } else {
            EXPECT_FALSE(ReadFromMemory(c.bytes, "bmp"));
        }
    }
    // Runs and deltas far past the buffer are dropped; the rest of the picture stays.
    auto wild = ReadFromMemory(Bitmap(4, 2, 8, 1, pal, {255, 1, 0, 2, 255, 255, 200, 1, 0, 1}), "bmp");
    ASSERT_TRUE(wild);
    EXPECT_EQ(ToPlane(wild).At(1, 0)[0], 255);
    // Indexes past the entries read give black; more than 256 colours read as 256.
    std::vector<uint32_t> two = {0xFFFFFF, 0xFFFFFF};
    // Only two entries are present, so index 1 is white and index 200 has no colour of its own.
    auto past = ReadFromMemory(Bitmap(2, 1, 8, 0, two, {1, 200, 0, 0}), "bmp");
    ASSERT_TRUE(past);
    EXPECT_EQ(ToPlane(past).At(0, 0)[0], 255);
    EXPECT_EQ(ToPlane(past).At(0, 1)[0], 0);
    // With 300 entries the pixels start at 54 + 1200, so they must be found through the offset
    // field and not right behind the 256 entries that are kept. Entry 255 is given its own colour
    // to show that the last usable one is read.
    std::vector<uint32_t> many(300, 0xFFFFFF);
    many[255] = 0x123456;
    auto cut = ReadFromMemory(Bitmap(2, 1, 8, 0, many, {255, 1, 0, 0}), "bmp");
    ASSERT_TRUE(cut);
    EXPECT_EQ(ToPlane(cut).At(0, 0)[0], 0x12);
    EXPECT_EQ(ToPlane(cut).At(0, 1)[0], 0xFF);
}

TEST(BmpCodec, WritersRefuseSizesTheirHeadersCannotHold) {
    // The pixel limit is raised far above both pictures, so a refusal has to come from the header
    // fields. A Targa width has 16 bits, and 70000 does not fit. The bitmap's rows need 40000 *
    // 40000 * 4 bytes, more than a 32-bit size can state.
    SetMaxImagePixels(int64_t(1) << 40);
    auto wide = ZTVOffscreen::Create();
    wide->InitKind(70000, 1, 1, 33);
    auto data = std::make_shared<ZTDataStream>();
    ZTExportStream out(data);
    int32_t written = 0;
    EXPECT_FALSE(WriteImageStream(out, 0, ZTString("tga"), wide, 33, 1, 0.0, false, &written));
    auto huge = ZTVOffscreen::Create();
    huge->InitKind(40000, 40000, 1, 33);  // 6.4 GB of 32-bit rows
    EXPECT_FALSE(WriteImageStream(out, 0, ZTString("bmp"), huge, 33, 1, 0.0, false, &written));
    // The limit is set by a free function and outlives the test, so it is put back for those that
    // run after it.
    SetMaxImagePixels(0);
}

// ---- TGA ----

TEST(TargaCodec, WritesRunLengthBottomUpWithTheFooter) {
    // Row 1, the bottom one, is a single colour. Row 0 starts with three different pixels and goes
    // on with 127 equal ones, so one file shows both kinds of packet.
    auto image = MakeImage(33, 130, 2, [](int32_t x, int32_t y) {
        return y == 1 ? RGBA{1, 2, 3, 255} : RGBA{uint8_t(x < 3 ? x : 9), 0, 0, uint8_t(x < 3 ? 255 : 10)};
    });
    const auto b = WriteToMemory("tga", image, 33);
    EXPECT_EQ(b[2], 10);
    EXPECT_EQ(b[16], 32);
    EXPECT_EQ(b[17], 0);
    // The bottom row first: 130 equal pixels are a run of 128 and one of 2.
    EXPECT_EQ(b[18], 255);
    // A run packet of 32-bit pixels takes five bytes, header and colour. The header is 128 plus
    // the count less one: 255 for 128 pixels, 129 for two.
    EXPECT_EQ(b[18 + 5], 129);
    // Then the top row: 3 different pixels (raw, header 2) and 127 equal ones.
    EXPECT_EQ(b[28], 2);
    // The top row begins at 18 + 2 * 5 = 28. Its raw packet is one header and three pixels of four
    // bytes, and the run header after it is 128 + 126 for 127 pixels.
    EXPECT_EQ(b[28 + 1 + 12], 128 + 126);
    // Guards the iterator arithmetic of the next check. The footer has 26 bytes: two 4-byte
    // offsets, the 16-letter signature, a full stop and a zero.
    ASSERT_GE(b.size(), 26u);
    EXPECT_EQ(std::string(b.end() - 18, b.end() - 2), "TRUEVISION-XFILE");
    EXPECT_EQ(b[b.size() - 2], 0x2E);
    EXPECT_EQ(b.back(), 0);
    // Order 32 keeps colours of translucent pixels; order 16 lightens them toward white.
    auto half = MakeImage(33, 1, 1, [](int32_t, int32_t) { return RGBA{100, 100, 100, 128}; });
    // Byte 18 is the packet header, so 19 is the first colour byte. The lightened value below is
    // 100 * 128 / 255 = 50 plus 127.
    EXPECT_EQ(WriteToMemory("tga", half, 32)[18 + 1], 100);
    EXPECT_EQ(WriteToMemory("tga", half, 16)[18 + 1], 177);
}

TEST(TargaCodec, TypesDepthsAndColourMaps) {
    // Type 3 with 24 bits reads as colour, type 2 with 8 bits as gray; colour-mapped types and 16 bits
    // are refused.
    const std::vector<uint8_t> px = {10, 20, 30};
    auto t3 = ReadFromMemory(Targa(3, 24, 1, 1, 0, px), "tga");
    ASSERT_TRUE(t3);
    EXPECT_EQ(t3->GetChannelOrder(), 33);
    auto t2 = ReadFromMemory(Targa(2, 8, 3, 1, 0, px), "tga");
    ASSERT_TRUE(t2);
    EXPECT_EQ(t2->GetChannelOrder(), 17);
    // In turn: colour-mapped, colour-mapped with runs, 16 bits, 15 bits, and a width of zero.
    for (auto bad : {Targa(1, 8, 1, 1, 0, px), Targa(9, 8, 1, 1, 0, px), Targa(2, 16, 1, 1, 0, px),
                     Targa(2, 15, 1, 1, 0, px), Targa(2, 24, 0, 1, 0, px)})
        EXPECT_FALSE(ReadFromMemory(bad, "tga"));
    // A colour map in a true-colour file is skipped, not read as pixels.
    std::vector<uint8_t> mapped = {9, 9, 9, 9, 9, 9};
    mapped.insert(mapped.end(), px.begin(), px.end());
    auto skipped = ToPlane(ReadFromMemory(Targa(2, 24, 1, 1, 0, mapped, 1, 2, 24), "tga"));
    EXPECT_EQ(skipped.At(0, 0)[0], 30);
    EXPECT_EQ(skipped.At(0, 0)[2], 10);
}

TEST(TargaCodec, ARunLengthFileOfTwoBandsIsDecodedBottomBandFirst) {
    // Green holds the high byte of the row number, so rows 0 and 256, alike in red, still differ;
    // bands put in the wrong order cannot pass. Alpha is never 0, so every pixel's colour stays
    // comparable.
    auto image = MakeImage(33, 5, 300, [](int32_t x, int32_t y) {
        return RGBA{uint8_t(y), uint8_t(y >> 8), uint8_t(x), uint8_t(y % 3 ? 255 : 7)};
    });
    auto back = ReadFromMemory(WriteToMemory("tga", image, 33), "tga");
    ASSERT_TRUE(back);
    EXPECT_EQ(Difference(ToPlane(back), ToPlane(image)), "");
}

TEST(TargaCodec, HostileFilesAreRefusedCleanly) {
    SetMaxImagePixels(0);
    EXPECT_FALSE(ReadFromMemory(Targa(10, 32, 65535, 65535, 0, {}), "tga"));  // above the pixel limit
    // The first two state 256 million pixels, which the limit lets through, and then have almost
    // no data. The third ends inside the header.
    for (auto tiny : {Targa(10, 32, 16000, 16000, 0, {0x85, 1, 2, 3, 4}), Targa(2, 24, 16000, 16000, 0x20, {1}),
                      std::vector<uint8_t>{0, 0, 2, 0, 0}}) {
        try {
            ReadFromMemory(tiny, "tga");
            ADD_FAILURE() << "no exception";
        } catch (const ZTException& e) {
            EXPECT_EQ(e.GetCode(), 1);
        }
    }
    // A raw packet running past its row goes on in the next one.
    auto on = ToPlane(ReadFromMemory(Targa(11, 8, 2, 2, 0x20, {3, 1, 2, 0x81, 9}), "tga"));
    EXPECT_EQ(on.At(0, 1)[0], 2);
    EXPECT_EQ(on.At(1, 0)[0], 0x81);
    EXPECT_EQ(on.At(1, 1)[0], 9);
}

// ---- Both codecs ----

namespace {

// The image a codec lays out for the file now at the parameter's stream, as the entry points do.
std::shared_ptr<ZTVOffscreen> LayOut(ZTImageFile& codec, ZTImageFileParameter& parameter) {
    // Returns null when the header is refused. A negative height only means that the top row comes
    // first, so the picture is created with its absolute value; alpha is always added to the order
    // the file reports.
    if (!codec.ReadHeader(parameter)) return nullptr;
    auto image = ZTVOffscreen::Create();
    if (parameter.IsOneBit())
        image->InitBinary(parameter.GetWidth(), std::abs(parameter.GetHeight()), parameter.GetChannelOrder() | 1);
    else
        image->InitKind(parameter.GetWidth(), std::abs(parameter.GetHeight()), 1, parameter.GetChannelOrder() | 1);
    return image;
}

} // namespace

// Read is given a stream whose header no longer matches the picture laid out earlier. Width and
// height are equal in each pair, so only the pixel layout tells them apart: a row of 4 bytes
// against one of 12 in the first. Accepting the second file would decode into a picture made for
// another layout.
TEST(BmpAndTarga, AFileRewrittenAfterItsHeaderWasReadIsRefused) {
    std::vector<uint32_t> gray(256);
    for (uint32_t i = 0; i < 256; ++i) gray[i] = i * 0x010101;
    const struct {
        const char* ext;
        std::vector<uint8_t> first, second;
    } cases[] = {
        {"bmp", Bitmap(4, 2, 8, 0, gray, std::vector<uint8_t>(8, 7)), Bitmap(4, 2, 24, 0, {}, std::vector<uint8_t>(24, 9))},
        {"bmp", Bitmap(4, 2, 1, 0, {0, 0xFFFFFF}, std::vector<uint8_t>(8, 0x50)), Bitmap(4, 2, 8, 0, gray, std::vector<uint8_t>(8, 7))},
        {"tga", Targa(3, 8, 4, 2, 0, std::vector<uint8_t>(8, 7)), Targa(2, 32, 4, 2, 0, std::vector<uint8_t>(32, 9))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ext);
        std::unique_ptr<ZTImageFile> codec(ZTImageFile::CreateForFile(ZTString(c.ext)));
        std::unique_ptr<ZTImageFileParameter> parameter(codec->CreateParameter());
        auto first = MemoryStream(c.first), second = MemoryStream(c.second);
        // The parameter gets bare pointers to the stream and the picture, so both must outlive
        // every Read that uses them.
        parameter->SetImportStream(first.get(), 0, int32_t(c.first.size()));
        auto image = LayOut(*codec, *parameter);
        ASSERT_TRUE(image);
        parameter->SetImage(image.get());
        EXPECT_TRUE(codec->Read(*parameter));
        // Only the stream is exchanged; the picture from the first header stays in place.
        // ReadHeader is deliberately not called again, so Read itself has to notice the change.
        parameter->SetImportStream(second.get(), 0, int32_t(c.second.size()));
        EXPECT_FALSE(codec->Read(*parameter));
        // The picture was declared after the parameter and is destroyed first, so the pointer is
        // taken back before that happens.
        parameter->SetImage(nullptr);
    }
}

TEST(BmpAndTarga, AnEmbeddedImageNeverReadsTheNextRecord) {
    // Each image lacks its last bytes; the record after it would supply them.
    const std::vector<uint8_t> bmp = Bitmap(2, 2, 24, 0, {}, std::vector<uint8_t>(16, 0x33));
    const std::vector<uint8_t> tga = Targa(2, 24, 2, 2, 0, std::vector<uint8_t>(12, 0x33));
    for (const auto& [ext, image] : {std::pair{"bmp", bmp}, std::pair{"tga", tga}}) {
        SCOPED_TRACE(ext);
        // The picture sits between a 4-byte head and 64 bytes of other data. Read with its true
        // length from position 4 it decodes.
        std::vector<uint8_t> record = {'h', 'e', 'a', 'd'};
        record.insert(record.end(), image.begin(), image.end());
        record.insert(record.end(), 64, 0x77);
        auto in = MemoryStream(record);
        EXPECT_TRUE(ReadImageData(*in, 4, int32_t(image.size()), ZTString(ext), false, 33, false, 1, false, nullptr));
        try {
            // The same bytes with a length 4 short. The stream could deliver the missing pixels,
            // so only respect for the stated length makes this throw.
            const auto read = ReadImageData(*in, 4, int32_t(image.size()) - 4, ZTString(ext), false, 33, false, 1, false, nullptr);
            ADD_FAILURE() << "read past the image's bytes";
        } catch (const ZTException& e) {
            EXPECT_EQ(e.GetCode(), 1);
        }
    }
}

TEST(BmpAndTarga, ValidFilesDecodeAsTwoOtherDecodersDo) {
    // A palette of 16 distinct colours for the 4-bit files.
    std::vector<uint32_t> palette(16);
    // Each entry differs in all three channels, so a wrong index cannot go unnoticed.
    for (uint32_t i = 0; i < 16; ++i) palette[i] = (i * 16) << 16 | (255 - i * 16) << 8 | i * 7;
    // The tools check the file size the header states.
    auto sized = [](std::vector<uint8_t> b) {
        Put32(b, 2, uint32_t(b.size()));
        return b;
    };
    // Turns the 40-byte header into one of 108 bytes by changing its size field alone. The caller
    // must pass 17 values as the palette, four masks and 13 zeros, because 14 + 108 = 54 + 17 * 4.
    auto v4 = [](std::vector<uint8_t> b) {
        Put32(b, 14, 108);
        return b;
    };
    // Stores each value in the given number of bytes, lowest first, so 0xF81F in two bytes becomes
    // 0x1F, 0xF8.
    auto words = [](std::initializer_list<uint32_t> values, int bytes) {
        std::vector<uint8_t> out;
        for (uint32_t v : values)
            for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
        return out;
    };
    // The checks at the end pick rows of this table by number, so a new row belongs at the end. In
    // the first row's data a run of three of 0x23 starts at column 1, in the low half of a byte,
    // and the stored row reads 1, 2, 3, 2, 4, 5 and then zeros.
    const struct {
        const char* name;
        const char* ext;
        std::vector<uint8_t> bytes;
        bool pillowReads;  // Pillow knows only some colour masks
        // Whether alpha takes part in the comparison; set only for the file that has an alpha
        // mask.
        bool alpha = false;
    } cases[] = {
        // Runs that start at odd columns, encoded and absolute; rows padded and ended.
        {"rle4-odd-columns", "bmp",
         sized(Bitmap(8, 2, 4, 2, palette, {1, 0x10, 3, 0x23, 2, 0x45, 0, 0,  //
                                      1, 0x10, 0, 4, 0x67, 0x89, 3, 0xAB, 0, 0, 0, 1})),
         true},
        {"bitfields-32-rgbx", "bmp",
         sized(Bitmap(2, 2, 32, 3, {0xFF000000, 0xFF0000, 0xFF00}, words({0x0A141E00, 0xC8643200, 0x01020300, 0xFFFEFD00}, 4), 0)),
         true},
        {"bitfields-32-rgba-v4-header", "bmp", v4(sized(Bitmap(2, 1, 32, 3, {0xFF, 0xFF00, 0xFF0000, 0xFF000000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                                                     words({0x801E140A, 0xFF326496}, 4), 0))),
         true, true},
        {"bitfields-16-565-swapped", "bmp",
         sized(Bitmap(2, 1, 16, 3, {0x001F, 0x07E0, 0xF800}, words({0xF81F, 0x07E1}, 2), 0)), false},
        // A run of four over a row of three, then a raw packet of two: the run ends in the second row.
        // Pillow refuses packets that cross rows.
        {"tga-runs-across-rows", "tga", Targa(10, 24, 3, 2, 0x20, {0x83, 10, 20, 30, 0x01, 40, 50, 60, 70, 80, 90}), false},
        {"tga-raw-across-rows-bottom-up", "tga", Targa(11, 8, 3, 3, 0, {0x04, 1, 2, 3, 4, 5, 0x83, 6}), false},
    };
    std::vector<std::string> pillowFiles;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string host = HostPath(std::string(c.name) + "." + c.ext);
        WriteBytes(host, c.bytes);
        // One line of input for the script below. It splits at the first blank, so the name must
        // not contain one, while the path may.
        if (c.pillowReads) pillowFiles.push_back(std::string(c.name) + " " + host);
        auto ours = ReadFromMemory(c.bytes, c.ext);
        ASSERT_TRUE(ours);
        EXPECT_EQ(Difference(ToPlane(ours), testkit::DecodeImageWithTool(host, testkit::ImageTool::kImageMagick), c.alpha), "")
            << "ImageMagick";
    }
    // Pillow reads its files in one run.
    const auto lines = testkit::RunPythonWithPlanes("import sys\n"
                                                    "from PIL import Image\n"
                                                    "for line in sys.stdin:\n"
                                                    "    name, path = line.strip().split(' ', 1)\n"
                                                    "    save_plane(name, np.asarray(Image.open(path).convert('RGBA')))\n"
                                                    "print('ok')\n",
                                                    pillowFiles);
    // Calling back() on an empty vector is undefined, so an empty result ends the test here.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "ok");
    for (const auto& c : cases) {
        if (!c.pillowReads) continue;
        EXPECT_EQ(Difference(ToPlane(ReadFromMemory(c.bytes, c.ext)), testkit::ReadPlane(c.name), c.alpha), "") << c.name << " Pillow";
    }
    // What Pillow refuses, by hand: packets across rows (blue, green, red on file; gray bottom row first)...
    const auto runs = ToPlane(ReadFromMemory(cases[4].bytes, "tga"));
    // The run of four fills the top row and the first pixel of the second with 10, 20, 30. The raw
    // packet supplies the last two pixels, so the second row has blue 10, 40, 70 and red 30, 60,
    // 90.
    EXPECT_EQ((std::vector<int>{runs.At(1, 0)[0], runs.At(1, 0)[2], runs.At(1, 1)[2], runs.At(1, 2)[0]}), (std::vector<int>{30, 10, 40, 90}));
    const auto raw = ToPlane(ReadFromMemory(cases[5].bytes, "tga"));
    // The five raw values fill the bottom row with 1, 2, 3 and the start of the middle row with 4,
    // 5. The run of four 6s ends the middle row and fills the top one.
    EXPECT_EQ((std::vector<int>{raw.At(2, 0)[0], raw.At(1, 1)[0], raw.At(1, 2)[0], raw.At(0, 0)[0]}), (std::vector<int>{1, 5, 6, 6}));
    // ... and masks: the swapped 5-6-5 pair and 4-4-4, each field widened by repetition.
    const auto swapped = ToPlane(ReadFromMemory(cases[3].bytes, "bmp"));
    EXPECT_EQ((std::vector<int>{swapped.At(0, 0)[0], swapped.At(0, 0)[1], swapped.At(0, 0)[2]}), (std::vector<int>{255, 0, 255}));
    // 0x07E1 has a red field of 1, which widens to 1 << 3 | 1 >> 2 = 8, a green field with all six
    // bits set, and no blue.
    EXPECT_EQ((std::vector<int>{swapped.At(0, 1)[0], swapped.At(0, 1)[1], swapped.At(0, 1)[2]}), (std::vector<int>{8, 255, 0}));
    // The fields of 0x0F84 are 15, 8 and 4; doubled as hex digits they are 0xFF, 0x88 and 0x44.
    // The second word only pads the row to four bytes.
    const auto four = ToPlane(ReadFromMemory(sized(Bitmap(1, 1, 16, 3, {0x0F00, 0x00F0, 0x000F}, words({0x0F84, 0}, 2), 0)), "bmp"));
    EXPECT_EQ((std::vector<int>{four.At(0, 0)[0], four.At(0, 0)[1], four.At(0, 0)[2]}), (std::vector<int>{255, 136, 68}));
}

// ---- Entry points ----

TEST(ImageFileEntryPoints, OrdersAndDepthsAreNegotiatedOnWriting) {
    // Byte 28 of a bitmap and byte 16 of a Targa file hold the bits per pixel, which shows the
    // order the writer settled on.
    auto colour = MakeImage(33, 4, 3, [](int32_t x, int32_t y) { return RGBA{uint8_t(x * 60), uint8_t(y * 90), 5, 255}; });
    EXPECT_EQ(WriteToMemory("bmp", colour, 33)[28], 32);
    EXPECT_EQ(WriteToMemory("tga", colour, 65)[16], 32);  // CMYK asked of a codec without: colour with alpha
    EXPECT_EQ(WriteToMemory("bmp", colour, 17)[28], 8);   // gray with alpha becomes gray
    auto deep = ZTVOffscreen::Create();
    deep->InitKind(4, 3, 2, 33);
    ZTVOffscreen::CopyRect(deep.get(), 0, 0, 4, 3, colour.get(), 0, 0, 0);
    // Two bytes per channel are asked of a codec that writes one. The samples came from 8-bit
    // values, so going up and down again must give back exactly those.
    const auto eight = WriteToMemory("bmp", deep, 33, 2);
    EXPECT_EQ(Difference(ToPlane(ReadFromMemory(eight, "bmp")), ToPlane(colour)), "");
    // An alpha-only picture: black where the mask is full, white where it is empty.
    auto mask = MakeImage(1, 2, 1, [](int32_t x, int32_t) { return RGBA{0, 0, 0, uint8_t(x ? 0 : 255)}; });
    for (int32_t order : {32, 16}) {
        auto picture = ToPlane(ReadFromMemory(WriteToMemory("bmp", mask, order), "bmp"));
        EXPECT_EQ(picture.At(0, 0)[0], 0) << order;
        EXPECT_EQ(picture.At(0, 1)[0], 255) << order;
    }
    // Called directly as well, since the depth of two bytes asked for here does not show in the
    // files above.
    auto pic = AlphaToGray(mask, 17, 2);
    EXPECT_EQ(pic->GetChannelDepth(), 2);
}

TEST(ImageFileEntryPoints, ReadingConvertsOnlyWhenAskedAndRoundsTheResolution) {
    auto gray = MakeImage(17, 3, 2, [](int32_t x, int32_t) { return RGBA{uint8_t(40 * x), 0, 0, 255}; });
    auto bytes = WriteToMemory("bmp", gray, 16);
    // Written in order 16 without alpha, the file is still read as 17, since pictures in memory
    // get an alpha channel.
    auto kept = ReadFromMemory(bytes, "bmp", false);
    EXPECT_EQ(kept->GetChannelOrder(), 17);
    auto rgb = ReadFromMemory(bytes, "bmp", true);
    EXPECT_EQ(rgb->GetChannelOrder(), 33);
    EXPECT_EQ(ToPlane(rgb).At(0, 2)[1], 80);
    auto in = MemoryStream(bytes);
    // The two conversions are independent: here the order is left alone and only the depth is
    // changed to two bytes.
    auto deep = ReadImageData(*in, 0, int32_t(bytes.size()), ZTString("bmp"), false, 0, true, 2, false, nullptr);
    EXPECT_EQ(deep->GetChannelDepth(), 2);
    // The stored value times 0.0254 is rounded to a whole number: 2834 gives 71.98 and so 72, 3937
    // gives 99.9998 and so 100, and 1 gives 0.03 and so 0.
    for (auto [ppm, dpi] : {std::pair<uint32_t, double>{2834, 72.0}, {1, 0.0}, {3937, 100.0}}) {
        Put32(bytes, 38, ppm);
        double r = -1;
        ReadFromMemory(bytes, "bmp", false, &r);
        EXPECT_NEAR(r, dpi, 1e-9) << ppm;
    }
    // An empty or missing file, and an extension without codec, give nothing.
    WriteBytes(HostPath("empty.bmp"), {});
    EXPECT_FALSE(ReadImageFile(FrameworkPath(HostPath("empty.bmp")), false, 0, false, 0, false, nullptr));
    EXPECT_FALSE(ReadImageFile(FrameworkPath(HostPath("none.bmp")), false, 0, false, 0, false, nullptr));
    // The content is a valid bitmap, so the null result shows that the extension picks the codec
    // and not the bytes.
    WriteBytes(HostPath("pic.gif"), bytes);
    EXPECT_FALSE(ReadImageFile(FrameworkPath(HostPath("pic.gif")), false, 0, false, 0, false, nullptr));
}

namespace {

// Writes some bytes and answers as told; sees the file it writes to, or works only on paths.
class ScriptedCodec : public ZTTarga {
public:
    // With pathOnly the codec works through file names, so the entry points have to supply a
    // temporary file; without it the codec uses the streams in the parameter. The value of succeed
    // is what Write returns.
    ScriptedCodec(bool succeed, bool pathOnly) : m_succeed(succeed), m_pathOnly(pathOnly) {}
    // Order 64 is accepted so that RGBAsCMYKNeedsAColourManagementObject can ask for inks and get
    // past the choice of order.
    bool CanWriteChannelOrder(int32_t order) const override { return order == 33 || order == 64; }
    ZTImageFileParameter* CreateParameter() const override { return new ZTImageFileParameter(m_pathOnly); }
    // For a path codec the path and content are recorded during the call, because the temporary
    // file is gone when the entry point returns. The answer is then false, which ends the read
    // without a picture.
    bool ReadHeader(ZTImageFileParameter& p) override {
        if (!m_pathOnly) return ZTTarga::ReadHeader(p);
        seenPath = p.GetPath();
        bytesSeen = ReadBytes(w32c::ToUnixPath(p.GetPath().GetView(), true));
        return false;
    }
    // The three bytes are written even when the answer will be false, so a failing write has
    // already produced output that must not reach the target.
    bool Write(ZTImageFileParameter& p) override {
        seenPath = p.GetPath();
        if (m_pathOnly) {
            WriteBytes(w32c::ToUnixPath(p.GetPath().GetView(), true), {'n', 'e', 'w'});
            return m_succeed;
        }
        // Takes the stream from the parameter, so the codec never learns whether it writes to the
        // target or to a side file.
        p.GetExportStream()->WriteBytes("new", 3);
        return m_succeed;
    }
    ZTString seenPath;
    std::vector<uint8_t> bytesSeen;

private:
    bool m_succeed, m_pathOnly;
};

} // namespace

TEST(ImageFileEntryPoints, AnExistingTargetIsReplacedOnlyAfterSuccess) {
    auto image = MakeImage(33, 2, 2, [](int32_t, int32_t) { return RGBA{1, 2, 3, 255}; });
    const std::string host = HostPath("thumb.tga");
    WriteBytes(host, {'o', 'l', 'd'});
    // After the failure the old content must be intact and the side file "thumb_0" removed. The
    // same side file must also be gone after the success below.
    ScriptedCodec failing(false, false);
    EXPECT_FALSE(WriteImageFileWithCodec(failing, FrameworkPath(host), image, 33, 1, 0.0, true));
    EXPECT_EQ(ReadBytes(host), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_FALSE(PathExists(FrameworkPath(HostPath("thumb_0"))));
    ScriptedCodec writing(true, false);
    EXPECT_TRUE(WriteImageFileWithCodec(writing, FrameworkPath(host), image, 33, 1, 0.0, true));
    EXPECT_EQ(ReadBytes(host), (std::vector<uint8_t>{'n', 'e', 'w'}));
    EXPECT_FALSE(PathExists(FrameworkPath(HostPath("thumb_0"))));
    // A folder at the target.
    mkdir(HostPath("folder.bmp").c_str(), 0755);
    try {
        WriteImageFile(FrameworkPath(HostPath("folder.bmp")), image, 33, 1, 0.0, true);
        ADD_FAILURE() << "no exception";
    } catch (const ZTFileException& e) {
        EXPECT_EQ(e.GetCode(), 300);
    }
    // A side name in the way (a link or a file) is passed over.
    symlink(HostPath("elsewhere").c_str(), HostPath("thumb_0").c_str());
    ScriptedCodec again(true, false);
    EXPECT_TRUE(WriteImageFileWithCodec(again, FrameworkPath(host), image, 33, 1, 0.0, true));
    EXPECT_FALSE(PathExists(FrameworkPath(HostPath("elsewhere"))));
}

// 600 rows make several bands, and a codec takes one progress step per band. The cancelled
// progress is noticed at the first step, so the position stops at 1 and the write fails.
TEST(ImageFileEntryPoints, ACancelledWriteFailsAndLeavesTheTarget) {
    auto image = MakeImage(33, 4, 600, [](int32_t, int32_t y) { return RGBA{uint8_t(y), 2, 3, 255}; });
    for (const char* ext : {"bmp", "tga"}) {
        auto progress = CancelledProgress();
        auto parameter =
            std::shared_ptr<ZTImageFileParameter>(std::unique_ptr<ZTImageFile>(ZTImageFile::CreateForFile(ZTString(ext)))->CreateParameter());
        auto data = std::make_shared<ZTDataStream>();
        ZTExportStream out(data);
        int32_t written = 0;
        EXPECT_FALSE(WriteImageStreamWithParameter(out, 0, ZTString(ext), image, 33, 1, 8, 0.0, true, false, parameter,
                                                   &written, progress))
            << ext;
        EXPECT_EQ(ProgressGetPosition(progress), 1) << "one band, then the stop";
    }
    // A cancelled read still gives what it decoded.
    auto bytes = WriteToMemory("bmp", image, 32);
    std::unique_ptr<ZTImageFile> codec(ZTImageFile::CreateForFile(ZTString("bmp")));
    std::unique_ptr<ZTImageFileParameter> parameter(codec->CreateParameter());
    // The parameter does not keep the progress alive, so this pointer has to last until
    // DecodeImage has returned.
    auto progress = CancelledProgress();
    parameter->SetProgress(progress);
    auto in = MemoryStream(bytes);
    parameter->SetImportStream(in.get(), 0, int32_t(bytes.size()));
    auto partial = DecodeImage(*codec, *parameter, false, 0, false, 0, false, false, false, nullptr);
    ASSERT_TRUE(partial);
    const auto p = ToPlane(partial);
    // Red holds the low byte of the row number, 599 - 512 = 87. Files are stored bottom row first,
    // so the last rows are there while row 0 still has the alpha 0 of an untouched picture.
    EXPECT_EQ(p.At(599, 0)[0], 599 & 0xFF);  // the bottom band came first
    EXPECT_EQ(p.At(0, 0)[3], 0);             // the top one never did
}

// The codec itself accepts order 64, so the refusal has to come from the missing conversion
// between RGB and inks. It must happen before any output, which the empty stream shows.
TEST(ImageFileEntryPoints, RGBAsCMYKNeedsAColourManagementObject) {
    auto image = MakeImage(33, 2, 2, [](int32_t, int32_t) { return RGBA{1, 2, 3, 255}; });
    ScriptedCodec codec(true, false);
    std::unique_ptr<ZTImageFileParameter> parameter(codec.CreateParameter());
    auto data = std::make_shared<ZTDataStream>();
    ZTExportStream out(data);
    int32_t written = 0;
    EXPECT_FALSE(WriteImageStreamWithCodec(codec, *parameter, out, 0, image, 64, 1, 8, 0.0, true, false, &written));
    EXPECT_EQ(data->GetSize(), 0);
}

TEST(ImageFileEntryPoints, InksAreNeverWrittenAsBlankColour) {
    // Four inks followed by alpha. All four differ, so swapped channels would be noticed.
    const std::array<uint8_t, 5> inkValues = {200, 100, 40, 20, 255};
    auto ink8 = MakeInkImage(16, 8, [&](int32_t, int32_t) { return inkValues; });
    // Without a CMYK to RGB conversion, codecs without inks write nothing.
    for (const char* ext : {"png", "bmp", "tga"})
        for (int32_t order : {33, 32, 17, 65}) {
            // Starts as true so that the check proves the call set it to false.
            bool ok = true;
            WriteToStream(ext, ink8, order, 1, 0.0, nullptr, nullptr, &ok);
            EXPECT_FALSE(ok) << ext << " " << order;
        }
    // Sixteen-bit inks go to an 8-bit JPEG as the same inks.
    auto ink16 = ZTVOffscreen::Create();
    ink16->InitKind(16, 8, 2, 65);
    {
        ZTVOffscreenAccessor a(ink16.get());
        a.LockAll(1);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 16; ++x) {
                // PixelAddress also selects the pixel that AlphaAddress and ColorAddress refer to,
                // so it has to come first; a null result means there is nothing to write to.
                if (!a.PixelAddress(x, y)) continue;
                // Multiplying by 257 repeats the byte, 200 becoming 0xC8C8, so full alpha 255
                // becomes 65535 and reducing to 8 bits gives back the same value.
                const uint16_t alpha = uint16_t(inkValues[4] * 257);
                std::memcpy(a.AlphaAddress(), &alpha, 2);
                for (int k = 0; k < 4; ++k) {
                    const uint16_t v = uint16_t(inkValues[size_t(k)] * 257);
                    std::memcpy(a.ColorAddress() + 2 * k, &v, 2);
                }
            }
    }
    // The accessor's block has ended by now, so the picture is no longer held when it is written.
    // The codec is a temporary that lives until the end of this whole statement, which covers the
    // decoding.
    const testkit::Plane inks = ToInkPlane(DecodeWithCodec(*std::unique_ptr<ZTImageFile>(ZTImageFile::CreateForFile(ZTString("jpg"))),
                                                           WriteToStream("jpg", ink16, 64, 2)));
    // JPEG is lossy, so a difference of 1 is allowed even in this evenly filled picture.
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(inks.At(4, 9)[k], inkValues[size_t(k)], 1) << "ink " << k;
}

TEST(ImageFileEntryPoints, PathCodecsGetASpoolOfTheImageBytesOnly) {
    std::vector<uint8_t> bytes = {'x', 'x', 'x', 'i', 'm', 'g', 'y'};
    auto in = MemoryStream(bytes);
    in->Seek(6);  // wherever the stream stands, the image starts at 3
    // The codec takes only paths, so the three bytes from position 3 must be copied to a temporary
    // file. Neither the "x" before them nor the "y" after them may be in it, and the file must be
    // gone afterwards.
    ScriptedCodec reader(false, true);
    EXPECT_FALSE(ReadImageDataWithCodec(reader, *in, 3, 3, false, 0, false, 0, false, nullptr));
    EXPECT_EQ(reader.bytesSeen, (std::vector<uint8_t>{'i', 'm', 'g'}));
    EXPECT_GT(reader.seenPath.GetLength(), 0);
    EXPECT_FALSE(PathExists(reader.seenPath));
    // Writing: the spool's bytes go to the start position, and the spool is gone afterwards.
    auto image = MakeImage(33, 2, 2, [](int32_t, int32_t) { return RGBA{1, 2, 3, 255}; });
    ScriptedCodec writer(true, true);
    std::unique_ptr<ZTImageFileParameter> parameter(writer.CreateParameter());
    auto data = std::make_shared<ZTDataStream>();
    int32_t written = 0;
    {
        ZTExportStream out(data);
        // Six bytes are there first and the picture is written at position 2. The three bytes
        // "new" replace "cde", and the "f" behind them must survive.
        out.WriteBytes("abcdef", 6);
        EXPECT_TRUE(WriteImageStreamWithCodec(writer, *parameter, out, 2, image, 33, 1, 8, 0.0, true, false, &written));
    }
    // The count covers the picture's bytes alone, not the two before the start position or the one
    // left behind it.
    EXPECT_EQ(written, 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data->GetBytes()), size_t(data->GetSize())), "abnewf");
    EXPECT_FALSE(PathExists(writer.seenPath));
}
