// The PNG codec: header, reading, writing with its chunks and settings, hostile files, and files
// exchanged with ImageMagick and Pillow both ways.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <string>

#include "framework/foundation/ZTException.h"
#include "framework/graphics/ZTImageFile.h"
#include "framework/graphics/ZTPng.h"
#include "framework/graphics/tests/ImageFileTestKit.h"
#include "framework/graphics/tests/PngTestImages.h"
#include "framework/raster/ZTVOffscreen.h"
#include "testkit/ImageTools.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;
using namespace imagetest;
using testkit::ImageTool;

namespace {

// A parsed chunk without its length and check fields; Chunks fills it and the tests look chunks up
// by type.
struct Chunk {
    std::string type;
    std::vector<uint8_t> data;
};

// PNG stores its integers with the high byte first. The caller must have four readable bytes at p.
uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Walks the chunks after the 8-byte signature, relying on each length field and not verifying the
// checks. A chunk that runs past the end stops the walk, so a cut file yields the whole chunks
// before the cut.
std::vector<Chunk> Chunks(const std::vector<uint8_t>& png) {
    std::vector<Chunk> out;
    // Twelve bytes are the least a chunk can take: length, type and check of four bytes each,
    // around an empty body.
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t n = Be32(&png[at]);
        if (at + 12 + n > png.size()) break;
        out.push_back({std::string(png.begin() + long(at) + 4, png.begin() + long(at) + 8),
                       std::vector<uint8_t>(png.begin() + long(at) + 8, png.begin() + long(at) + 8 + n)});
        // The length field counts the data alone, so the step adds the other 12 bytes: a 13-byte
        // IHDR at 8 puts the next chunk at 33.
        at += 12 + n;
    }
    return out;
}

// An encoder may split one zlib stream over several IDAT chunks at any byte, so the bodies have to
// be joined in file order before Inflate can read them.
std::vector<uint8_t> Idat(const std::vector<uint8_t>& png) {
    std::vector<uint8_t> all;
    for (const Chunk& c : Chunks(png))
        if (c.type == "IDAT") all.insert(all.end(), c.data.begin(), c.data.end());
    return all;
}

// Unpacks a complete zlib stream. The 16 spare bytes let a slightly longer result show up as a
// wrong size in the caller's check; anything longer still makes uncompress report an error here.
std::vector<uint8_t> Inflate(const std::vector<uint8_t>& z, size_t expected) {
    std::vector<uint8_t> out(expected + 16);
    uLongf n = uLongf(out.size());
    EXPECT_EQ(uncompress(out.data(), &n, z.data(), uLong(z.size())), Z_OK);
    out.resize(n);
    return out;
}

// A chunk with its length and check.
void AddChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
    const auto n = uint32_t(data.size());
    for (int s = 24; s >= 0; s -= 8) png.push_back(uint8_t(n >> s));
    // The check covers the type and the data but not the length, so those two are gathered in one
    // buffer before crc32 runs over it.
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    const auto crc = uint32_t(crc32(0, body.data(), uInt(body.size())));
    for (int s = 24; s >= 0; s -= 8) png.push_back(uint8_t(crc >> s));
}

// The 13 bytes of an IHDR body. The three closing zeros select deflate, the standard filter method
// and no interlacing. Nothing is validated, so the tests can ask for sizes a real image could not
// have.
std::vector<uint8_t> Ihdr(uint32_t w, uint32_t h, uint8_t depth, uint8_t type) {
    return {uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w), uint8_t(h >> 24), uint8_t(h >> 16),
            uint8_t(h >> 8), uint8_t(h), depth, type, 0, 0, 0};
}

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& raw) {
    // compressBound gives the largest size the result can take, so compress2 cannot run out of
    // room; n then comes back as the real size.
    uLongf n = compressBound(uLong(raw.size()));
    std::vector<uint8_t> z(n);
    EXPECT_EQ(compress2(z.data(), &n, raw.data(), uLong(raw.size()), 9), Z_OK);
    z.resize(n);
    return z;
}

// Test picture whose colours follow from the position, so any pixel can be recomputed for
// comparison. The alpha branches need large coordinates: an image up to 101 wide and 251 high is
// opaque throughout, which several small-image tests rely on.
RGBA Pattern(int32_t x, int32_t y) {
    const auto r = uint8_t((x * 7 + y) & 0xFF), g = uint8_t((y * 5) & 0xFF), b = uint8_t((x ^ y) & 0xFF);
    uint8_t a = 255;
    // The order of the branches matters little, as the regions are disjoint: transparent at the
    // lower right, half transparent at the lower left, and columns 101 to 109 with a ramp. The
    // ramp keeps the low 8 bits of y, so rows 0 and 256 are transparent there.
    if (x > 200 && y > 180) a = 0;
    else if (x < 40 && y > 250) a = 128;
    else if (x > 100 && x < 110) a = uint8_t(y);
    return {r, g, b, a};
}

// 16-bit companion of Pattern, with low bytes that differ from the high ones so that a detour
// through 8 bits would show. Red may wrap: at (36, 3) it is 255 * 257 + 36 = 65571, stored as 35.
// Partial alpha stays strictly between 0 and 65535, from 357 for 1 to 65378 for 254.
RGBA16 Pattern16(int32_t x, int32_t y) {
    const RGBA p = Pattern(x, y);
    return {uint16_t(p.r * 257 + (x & 0xFF)), uint16_t(p.g * 251 + y), uint16_t(p.b * 256 + 3),
            uint16_t(p.a == 0 ? 0 : p.a == 255 ? 65535 : p.a * 257 + 100)};
}

// Both sides exceed 256, so the picture spans four storage blocks and reaches every alpha region
// of Pattern.
constexpr int32_t kWidth = 300, kHeight = 270;

// Expected value of a channel composited over white, where m is the channel maximum. The division
// truncates before the white share is added: 200 at alpha 128 gives 25600 / 255 = 100, plus 127,
// so 227. With m = 65535 the product still fits in 32 unsigned bits.
uint32_t Flat(uint32_t v, uint32_t a, uint32_t m) { return a == 0 ? m : a == m ? v : v * a / m + m - a; }

} // namespace

// Reads headers alone through the codec's parameter object and compares what it reports. The last
// case is also decoded, because header and decoded image report different channel orders for it.
TEST(PngCodec, HeaderReportsOrderDepthAndResolution) {
    struct Case {
        const char* name;
        std::vector<uint8_t> png;
        int32_t order, bytes;
        double resolution;
    };
    // pHYs holds pixels per metre when its unit is 1: 2835 * 0.0254 = 72.009. With unit 0 the
    // numbers are a mere aspect ratio, and the expected resolution is 0, the same as without the
    // chunk.
    const Case cases[] = {
        {"gray 1 bit, no pHYs", pngtest::Encode(8, 1, PNG_COLOR_TYPE_GRAY, 1, {0xA5}), 16, 1, 0.0},
        {"gray alpha 8", pngtest::Encode(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {1, 2}, {}, {}, 1, 2835), 17, 1, 72.009},
        {"rgb 8, pHYs unit 0", pngtest::Encode(1, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3}, {}, {}, 0, 2835), 32, 1, 0.0},
        {"rgba 16", pngtest::Encode(1, 1, PNG_COLOR_TYPE_RGBA, 16, std::vector<uint8_t>(8, 7)), 33, 2, 0.0},
        {"palette with tRNS", pngtest::Encode(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1}, {{255, 0, 0}, {0, 0, 255}}, {0}),
         32, 1, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZTPng codec;
        std::unique_ptr<ZTImageFileParameter> p(codec.CreateParameter());
        auto in = MemoryStream(c.png);
        p->SetImportStream(in.get(), 0, int32_t(c.png.size()));
        ASSERT_TRUE(codec.ReadHeader(*p));
        EXPECT_EQ(p->GetChannelOrder(), c.order);
        EXPECT_EQ(p->GetBytesPerChannel(), c.bytes);
        EXPECT_NEAR(p->GetResolution(), c.resolution, 1e-9);
        // Holds for the 1-bit gray case too, which is reported as order 16 with one byte per
        // channel.
        EXPECT_FALSE(p->IsOneBit());
    }
    // The palette's transparency still reads as alpha.
    auto image = ReadFromStream(cases[4].png, "png");
    ASSERT_TRUE(image);
    // At takes the row first and the column second, so this is the second pixel, whose palette
    // entry has no tRNS value and is therefore opaque.
    EXPECT_EQ(ToPlane(image).At(0, 1)[3], 255);
    // The header gave 32 for this file; the decoded image gains an alpha channel, hence 33.
    EXPECT_EQ(image->GetChannelOrder(), 33);
    // Palette entry 0 is transparent. Either outcome is accepted: a block that was never
    // allocated, or an allocated one whose alpha is 0.
    EXPECT_FALSE(image->IsBlockAllocated(0) && ToPlane(image).At(0, 0)[3] != 0);
}

TEST(PngCodec, TheHeaderIsReadWithoutTheImageData) {
    // Cut inside the image data: the header reads, the image does not.
    const std::vector<uint8_t> png = WriteToStream("png", MakeImage(33, 50, 40, Pattern), 33, 1, 72.0);
    // Steps over whole chunks until at stands on the length field of the first IDAT.
    size_t at = 8;
    while (at + 8 < png.size() && std::string(png.begin() + long(at) + 4, png.begin() + long(at) + 8) != "IDAT")
        at += 12 + Be32(&png[at]);
    // Keeps the length, the type and four bytes of compressed data, so the file ends well inside
    // the chunk.
    const std::vector<uint8_t> cut(png.begin(), png.begin() + long(at + 8 + 4));
    ZTPng codec;
    std::unique_ptr<ZTImageFileParameter> p(codec.CreateParameter());
    auto in = MemoryStream(cut);
    p->SetImportStream(in.get(), 0, int32_t(cut.size()));
    ASSERT_TRUE(codec.ReadHeader(*p));
    EXPECT_EQ(p->GetWidth(), 50);
    EXPECT_EQ(p->GetChannelOrder(), 33);
    // 72 dots per inch is 2834.6 per metre, written as the whole number 2834; read back, that is
    // 2834 * 0.0254 = 71.9836. The resolution therefore does not survive a round trip exactly.
    EXPECT_NEAR(p->GetResolution(), 71.9836, 1e-4);
    EXPECT_FALSE(ReadFromStream(cut, "png"));
}

TEST(PngCodec, TooShortInputIsNotPng) {
    const std::vector<uint8_t> png = pngtest::Solid(2, 2, 1, 2, 3);
    ZTPng codec;
    std::unique_ptr<ZTImageFileParameter> p(codec.CreateParameter());
    auto in = MemoryStream(png);
    // The stream holds the complete file, but the byte count of 7 is one short of the signature,
    // so the count has to be what limits the read.
    p->SetImportStream(in.get(), 0, 7);
    EXPECT_FALSE(codec.ReadHeader(*p));
    // The stream ends less than 8 bytes after the start.
    p->SetImportStream(in.get(), int32_t(png.size()) - 7, 100);
    EXPECT_FALSE(codec.ReadHeader(*p));
}

TEST(PngCodec, AnEmbeddedImageIsReadWithinItsBytesOnly) {
    // Two files one after the other: the first, cut short by its byte count, must not read into the second.
    std::vector<uint8_t> first = pngtest::Solid(4, 4, 9, 9, 9);
    const std::vector<uint8_t> second = pngtest::Solid(4, 4, 1, 1, 1);
    std::vector<uint8_t> both = first;
    both.insert(both.end(), second.begin(), second.end());
    auto in = MemoryStream(both);
    EXPECT_TRUE(ReadImageData(*in, 0, int32_t(first.size()), ZTString("png"), false, 0, false, 0, true, nullptr));
    // Twelve bytes less removes exactly the IEND chunk. A reader that ignored its byte count would
    // run on into the second file's signature.
    EXPECT_FALSE(ReadImageData(*in, 0, int32_t(first.size()) - 12, ZTString("png"), false, 0, false, 0, true, nullptr));
    // The second file starts at a non-zero offset, so offsets inside the codec have to be relative
    // to the start it was given.
    auto image = ReadImageData(*in, int32_t(first.size()), int32_t(second.size()), ZTString("png"), false, 0, false, 0,
                               true, nullptr);
    ASSERT_TRUE(image);
    EXPECT_EQ(ToPlane(image).At(3, 3)[0], 1);
}

TEST(PngCodec, WrittenChunksCarryTextResolutionAndSettings) {
    auto image = MakeImage(33, 20, 3, Pattern);
    const std::vector<uint8_t> png = WriteToStream("png", image, 33, 1, 72.0);
    int texts = 0, phys = 0;
    for (const Chunk& c : Chunks(png)) {
        if (c.type == "tEXt") {
            ++texts;
            // The explicit length is needed because a zero byte separates keyword and text: 8 + 1
            // + 19 = 28. Without it the expected string would end at the keyword.
            EXPECT_EQ(std::string(c.data.begin(), c.data.end()), std::string("Software\0Vandrel Studio Tool", 28));
        }
        if (c.type == "pHYs") {
            ++phys;
            // 72 / 0.0254 = 2834.6, cut to a whole number and not rounded up; both axes carry the
            // same value.
            EXPECT_EQ(Be32(c.data.data()), 2834u);
            EXPECT_EQ(Be32(c.data.data() + 4), 2834u);
            EXPECT_EQ(c.data[8], 1);
        }
        EXPECT_NE(c.type, "iCCP");
    }
    EXPECT_EQ(texts, 1);
    EXPECT_EQ(phys, 1);

    // Levels: the zlib header's level bits (0 fastest, 2 default, 3 best); filters: each row's first byte.
    struct Setting {
        int32_t filter, level;
        int zlibLevel, rowFilter;
    };
    // The rows mix plain settings with ones out of range: filter 9 is expected to write unfiltered
    // rows, and levels 12 and -1 to give the default level. Level 0 is expected to show the
    // fastest level bits.
    for (const Setting s : {Setting{1, 9, 3, 1}, Setting{0, 1, 0, 0}, Setting{9, 5, 2, 0}, Setting{2, 12, 2, 2},
                            Setting{4, -1, 2, 4}, Setting{3, 0, 0, 3}}) {
        SCOPED_TRACE("filter " + std::to_string(s.filter) + " level " + std::to_string(s.level));
        auto parameter = std::make_shared<ZTPngParameter>();
        parameter->SetFilterType(s.filter);
        parameter->SetCompressionLevel(s.level);
        const std::vector<uint8_t> bytes = WriteToStream("png", image, 32, 1, 0.0, parameter);
        const std::vector<uint8_t> z = Idat(bytes);
        ASSERT_GE(z.size(), 2u);
        // The level bits are the top two of the stream's second byte.
        EXPECT_EQ(z[1] >> 6, s.zlibLevel);
        // Three rows of 20 RGB pixels, each led by one filter byte: 3 * 61 = 183. The same 61 is
        // the stride used below to find the filter bytes.
        const std::vector<uint8_t> raw = Inflate(z, 3 * (1 + 20 * 3));
        ASSERT_EQ(raw.size(), size_t(3 * (1 + 20 * 3)));
        for (int row = 0; row < 3; ++row) EXPECT_EQ(raw[size_t(row) * 61], s.rowFilter) << "row " << row;
        for (const Chunk& c : Chunks(bytes))
            if (c.type == "pHYs") {
                // With a resolution of 0 the chunk may be absent; if it is present, its density
                // has to be 0.
                EXPECT_EQ(Be32(c.data.data()), 0u);
            }
    }
}

TEST(PngCodec, PixelsAreCompositedOverWhiteOrKeptStraight) {
    // One pixel for each kind of alpha: partial, transparent and opaque. The transparent one has a
    // dark colour, so that turning white in both outputs is visible.
    auto image = MakeImage(33, 3, 1, [](int32_t x, int32_t) {
        return x == 0 ? RGBA{200, 100, 0, 128} : x == 1 ? RGBA{10, 20, 30, 0} : RGBA{1, 2, 3, 255};
    });
    const auto rgb = ReadFromStream(WriteToStream("png", image, 32), "png");
    ASSERT_TRUE(rgb);
    const testkit::Plane a = ToPlane(rgb);
    EXPECT_EQ(std::vector<uint8_t>(a.At(0, 0), a.At(0, 0) + 4), (std::vector<uint8_t>{227, 177, 127, 255}));
    EXPECT_EQ(std::vector<uint8_t>(a.At(0, 1), a.At(0, 1) + 4), (std::vector<uint8_t>{255, 255, 255, 255}));
    EXPECT_EQ(std::vector<uint8_t>(a.At(0, 2), a.At(0, 2) + 4), (std::vector<uint8_t>{1, 2, 3, 255}));
    // With alpha the colour stays straight and transparent pixels become white; read raw from the file.
    auto unfiltered = std::make_shared<ZTPngParameter>();
    // Filter 0 stores the bytes as they are; with any other filter the inflated rows would hold
    // differences and could not be compared with pixel values.
    unfiltered->SetFilterType(0);
    const std::vector<uint8_t> png = WriteToStream("png", image, 33, 1, 0.0, unfiltered);
    // One filter byte plus three pixels of four bytes.
    const std::vector<uint8_t> raw = Inflate(Idat(png), 1 + 12);
    EXPECT_EQ(std::vector<uint8_t>(raw.begin() + 1, raw.end()),
              (std::vector<uint8_t>{200, 100, 0, 128, 255, 255, 255, 0, 1, 2, 3, 255}));
}

// Writes and rereads gray with alpha and RGB with alpha at two bytes per channel, then compares a
// sample of pixels exactly. The steps of 7 and 3 keep the run short while still crossing the block
// borders.
TEST(PngCodec, SixteenBitImagesGoAndComeBackUnchanged) {
    for (int32_t order : {17, 33}) {
        SCOPED_TRACE(order);
        auto image = MakeImage16(order, kWidth, kHeight, Pattern16);
        const std::vector<uint8_t> png = WriteToStream("png", image, order, 2);
        auto in = MemoryStream(png);
        auto back = ReadImageData(*in, 0, int32_t(png.size()), ZTString("png"), false, 0, false, 0, true, nullptr);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->GetChannelDepth(), 2);
        EXPECT_EQ(back->GetChannelOrder(), order);
        for (int32_t y = 0; y < kHeight; y += 7)
            for (int32_t x = 0; x < kWidth; x += 3) {
                RGBA16 want = Pattern16(x, y);
                // A gray image holds the pattern's red value, so the expected colour is that value
                // in all three channels.
                if (order == 17) want.g = want.b = want.r;
                const RGBA16 got = Pixel16(*back, x, y);
                // The writer does not keep the colour of a transparent pixel, so alpha is the one
                // channel that can be compared.
                if (want.a == 0) {
                    EXPECT_EQ(got.a, 0);
                    continue;
                }
                ASSERT_EQ(std::vector<uint16_t>({got.r, got.g, got.b, got.a}),
                          std::vector<uint16_t>({want.r, want.g, want.b, want.a}))
                    << x << "," << y;
            }
        // Converted to 8 bits on request.
        auto eight = ReadImageData(*in, 0, int32_t(png.size()), ZTString("png"), false, 0, true, 1, true, nullptr);
        ASSERT_TRUE(eight);
        EXPECT_EQ(eight->GetChannelDepth(), 1);
    }
}

TEST(PngCodec, FullyTransparentBlocksHoldNoDataAfterReading) {
    // Blocks are 256 wide, so columns 512 to 599 fall in the third one, index 2, which is wholly
    // transparent; the first is wholly opaque. The hidden colour 9, 9, 9 must not cause an
    // allocation.
    auto image = MakeImage(33, 600, 10, [](int32_t x, int32_t) { return RGBA{9, 9, 9, uint8_t(x >= 512 ? 0 : 255)}; });
    auto back = ReadFromStream(WriteToStream("png", image, 33), "png");
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->IsBlockAllocated(0));
    EXPECT_FALSE(back->IsBlockAllocated(2));
}

// Cancelling has two meanings: a write reports failure, while a read reports success and leaves
// the image partly filled.
TEST(PngCodec, CancellingStopsReadingWithTheRowsSoFarAndFailsAWrite) {
    auto image = MakeImage(33, 600, 300, Pattern);
    bool ok = true;
    WriteToStream("png", image, 33, 1, 0.0, nullptr, CancelledProgress(), &ok);
    EXPECT_FALSE(ok);

    const std::vector<uint8_t> png = WriteToStream("png", image, 33);
    ZTPng codec;
    std::unique_ptr<ZTImageFileParameter> p(codec.CreateParameter());
    auto in = MemoryStream(png);
    p->SetImportStream(in.get(), 0, int32_t(png.size()));
    const auto progress = CancelledProgress();
    p->SetProgress(progress);
    ASSERT_TRUE(codec.ReadHeader(*p));
    auto target = ZTVOffscreen::Create();
    // Read fills an image that the caller supplies through the parameter, so it is created here
    // with the size, depth and order of the written file. ReadHeader runs first on the same
    // parameter.
    target->InitKind(600, 300, 1, 33);
    p->SetImage(target.get());
    EXPECT_TRUE(codec.Read(*p));
    // The first block was converted, the last was not.
    EXPECT_EQ(ToPlane(target).At(5, 5)[0], Pattern(5, 5).r);
    EXPECT_FALSE(target->IsBlockAllocated(target->GetBlockCount() - 1));
}

TEST(PngCodec, HostileFilesAreRefusedCleanly) {
    const std::vector<uint8_t> good = WriteToStream("png", MakeImage(33, 40, 30, Pattern), 33);
    // Cut anywhere: false, never an exception (the byte count matches the stream).
    for (size_t cut : {size_t(9), size_t(33), size_t(50), good.size() / 2, good.size() - 13, good.size() - 1}) {
        std::vector<uint8_t> part(good.begin(), good.begin() + long(cut));
        EXPECT_FALSE(ReadFromStream(part, "png")) << cut;
    }
    std::vector<uint8_t> badCrc = good;
    // IHDR ends at 33 and the next chunk's length fills 33 to 36, so byte 40 is the last letter of
    // that chunk's type. The check covers the type and no longer matches.
    badCrc[40] ^= 0x55;
    EXPECT_FALSE(ReadFromStream(badCrc, "png"));

    // Assembles a file from ready bodies with correct lengths and checks, so that the outcome
    // depends on the bodies and not on damaged framing. Extra chunks go between IHDR and IDAT,
    // where PLTE has to stand.
    auto file = [](const std::vector<uint8_t>& ihdr, const std::vector<uint8_t>& idat,
                   const std::vector<std::pair<const char*, std::vector<uint8_t>>>& extra = {}) {
        std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
        AddChunk(png, "IHDR", ihdr);
        for (auto& [type, data] : extra) AddChunk(png, type, data);
        AddChunk(png, "IDAT", idat);
        AddChunk(png, "IEND", {});
        return png;
    };
    // Sizes past the limit, and a zero width.
    EXPECT_FALSE(ReadFromStream(file(Ihdr(1u << 30, 1u << 30, 8, 0), Deflate({0})), "png"));
    // Only the width is extreme here: the row size in bytes, three times 0x7FFFFFFF, no longer
    // fits in 32 bits.
    EXPECT_FALSE(ReadFromStream(file(Ihdr(0x7FFFFFFF, 2, 8, 2), Deflate({0})), "png"));
    EXPECT_FALSE(ReadFromStream(file(Ihdr(0, 2, 8, 2), Deflate({0})), "png"));
    // A zlib bomb: 64 MB of zeros for a 16 x 16 image; only the image's rows are inflated.
    {
        const std::vector<uint8_t> zeros(size_t(64) << 20, 0);
        const std::vector<uint8_t> bomb = Deflate(zeros);
        auto image = ReadFromStream(file(Ihdr(16, 16, 8, 0), bomb), "png");
        EXPECT_TRUE(image) << "bomb idat";
        // The same bytes as a compressed text chunk: ignored, not inflated without bound.
        std::vector<uint8_t> ztxt = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
        ztxt.insert(ztxt.end(), bomb.begin(), bomb.end());
        // 16 rows of one filter byte and 16 gray bytes, all zero, so the image itself is valid and
        // the text chunk is the one unusual part.
        std::vector<uint8_t> rows(16 * 17, 0);
        auto withText = ReadFromStream(file(Ihdr(16, 16, 8, 0), Deflate(rows), {{"zTXt", ztxt}}), "png");
        EXPECT_TRUE(withText) << "bomb text";
    }
    // A chunk announcing 1.3 GB after the image data: libpng may not allocate (and clear) that much before
    // reading a byte of it; the file is refused at once.
    {
        // 24 rows of 1 + 20 * 4 = 81 bytes make the image data complete; what follows it decides
        // the result.
        std::vector<uint8_t> png = file(Ihdr(20, 24, 8, 6), Deflate(std::vector<uint8_t>(24 * 81, 0)));
        png.resize(png.size() - 12);  // without IEND
        // The first four bytes are the length 0x4E000025, about 1.3 * 10^9, then come the type and
        // four bytes of data, after which the stream ends.
        const std::vector<uint8_t> text = {0x4E, 0x00, 0x00, 0x25, 't', 'E', 'X', 't', 'd', 'a', 't', 'e'};
        png.insert(png.end(), text.begin(), text.end());
        EXPECT_FALSE(ReadFromStream(png, "png"));
    }
    // A palette index past the palette's end reads as black, not past the table.
    {
        // One row with filter byte 0 and the indices 0 and 7, against a palette whose single entry
        // is red.
        std::vector<uint8_t> rows = {0, 0, 7};
        std::vector<uint8_t> plte = {255, 0, 0};
        auto image = ReadFromStream(file(Ihdr(2, 1, 8, 3), Deflate(rows), {{"PLTE", plte}}), "png");
        ASSERT_TRUE(image) << "index";
        EXPECT_EQ(ToPlane(image).At(0, 0)[0], 255);
        EXPECT_EQ(ToPlane(image).At(0, 1)[0], 0);
    }
}

namespace {

// The tools' PNG files, made from the pictures of kToolSources; each command makes "out.png".
struct ToolFile {
    const char* name;
    const char* command;
};

// The list ranges over palettes with and without transparency, low bit depths, gray with alpha, 16
// bits and interlacing. Every command writes the same output name, so each result has to be
// checked before the next command runs.
const ToolFile kToolFiles[] = {
    {"pillow-palette-trns",
     "/usr/bin/python3 -c \"from PIL import Image; im = Image.open('source.png').quantize(32); "
     "im.info['transparency'] = 0; im.save('out.png', transparency=0)\""},
    {"pillow-1bit", "/usr/bin/python3 -c \"from PIL import Image; Image.open('rgb.png').convert('1').save('out.png')\""},
    {"pillow-gray", "/usr/bin/python3 -c \"from PIL import Image; Image.open('rgb.png').convert('L').save('out.png')\""},
    {"pillow-la", "/usr/bin/python3 -c \"from PIL import Image; Image.open('source.png').convert('LA').save('out.png')\""},
    {"pillow-palette-4bit",
     "/usr/bin/python3 -c \"from PIL import Image; Image.open('rgb.png').quantize(16).save('out.png', bits=4)\""},
    {"magick-gray-2bit", "/usr/bin/convert rgb.png -colorspace Gray -depth 2 PNG8:out.png"},
    {"magick-gray-4bit", "/usr/bin/convert rgb.png -colorspace Gray -depth 4 out.png"},
    {"magick-palette-trns", "/usr/bin/convert source.png -colors 40 PNG8:out.png"},
    {"magick-interlaced", "/usr/bin/convert source.png -interlace PNG out.png"},
    {"magick-interlaced-gray", "/usr/bin/convert rgb.png -colorspace Gray -interlace PNG out.png"},
    {"magick-rgb48", "/usr/bin/convert rgb.png -depth 16 PNG48:out.png"},
    {"magick-rgba64-interlaced", "/usr/bin/convert source.png -depth 16 -interlace PNG PNG64:out.png"},
};

// An exchange case: the channel order of the image in memory, the order asked of the file, and the
// depth in bytes per channel.
struct WriteCase {
    const char* name;
    int32_t imageOrder;
    int32_t order;
    int32_t depth;
    // Passed to Difference for the comparison with Pillow's decoding.
    bool toolsSeeAlpha;
};

// Four file formats at both depths. The source image has alpha in each case, so orders 16 and 32
// exercise flattening over white and 17 and 33 exercise straight alpha.
const WriteCase kWriteCases[] = {
    {"gray8", 17, 16, 1, true},  {"gray-alpha8", 17, 17, 1, true}, {"rgb8", 33, 32, 1, true},
    {"rgba8", 33, 33, 1, true},  {"gray16", 17, 16, 2, true},      {"gray-alpha16", 17, 17, 2, true},
    {"rgb16", 33, 32, 2, true},  {"rgba16", 33, 33, 2, true},
};

} // namespace

TEST(PngExchange, FilesWeWriteAreReadAlikeByImageMagickPillowAndOurselves) {
    for (const WriteCase& c : kWriteCases) {
        SCOPED_TRACE(c.name);
        const bool sixteen = c.depth == 2;
        // The low bit of the order marks alpha: set in 17 and 33, clear in 16 and 32.
        const bool alpha = c.order & 1;
        const std::string host = HostPath(std::string(c.name) + ".png");
        std::shared_ptr<ZTVOffscreen> image =
            sixteen ? MakeImage16(c.imageOrder, kWidth, kHeight, Pattern16) : MakeImage(c.imageOrder, kWidth, kHeight, Pattern);
        ASSERT_TRUE(WriteImageFile(FrameworkPath(host), image, c.order, c.depth, 300.0, true));
        // What the file holds, at 16 bits (8-bit values scaled by 257).
        const uint32_t M = sixteen ? 65535 : 255;
        // Computes what the file should hold from the pattern alone, without the codec: gray first
        // takes red for all channels, then the pixel is either kept straight, with transparent
        // ones turned white, or flattened. Values stay in the file's own range, up to M.
        auto expect = [&](int32_t x, int32_t y) {
            RGBA16 p = sixteen ? Pattern16(x, y) : [&] {
                const RGBA q = Pattern(x, y);
                return RGBA16{q.r, q.g, q.b, q.a};
            }();
            if (c.imageOrder == 17) p.g = p.b = p.r;
            if (alpha) return p.a == 0 ? RGBA16{uint16_t(M), uint16_t(M), uint16_t(M), 0} : p;
            return RGBA16{uint16_t(Flat(p.r, p.a, M)), uint16_t(Flat(p.g, p.a, M)), uint16_t(Flat(p.b, p.a, M)),
                          uint16_t(M)};
        };
        int32_t w = 0, h = 0;
        const std::vector<uint16_t> magick = testkit::DecodeImage16WithImageMagick(host, w, h);
        ASSERT_EQ(w, kWidth);
        ASSERT_EQ(h, kHeight);
        // 257 maps the 8-bit range onto the 16-bit one exactly, as 255 * 257 = 65535.
        const uint32_t scale = sixteen ? 1 : 257;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
                const RGBA16 e = expect(x, y);
                // The decoded buffer holds rows without gaps, four 16-bit values for each pixel.
                const uint16_t* g = &magick[(size_t(y) * kWidth + size_t(x)) * 4];
                ASSERT_EQ(std::vector<uint32_t>({g[0], g[1], g[2], g[3]}),
                          std::vector<uint32_t>({e.r * scale, e.g * scale, e.b * scale, e.a * scale}))
                    << "ImageMagick at " << x << "," << y;
            }
        if (!sixteen) {
            const testkit::Plane want = PlaneOf(kWidth, kHeight, [&](int32_t x, int32_t y) {
                const RGBA16 e = expect(x, y);
                return RGBA{uint8_t(e.r), uint8_t(e.g), uint8_t(e.b), uint8_t(e.a)};
            });
            EXPECT_EQ(Difference(testkit::DecodeImageWithTool(host, ImageTool::kPillow), want, c.toolsSeeAlpha), "");
            auto back = ReadImageFile(FrameworkPath(host), false, 0, false, 0, true, nullptr);
            ASSERT_TRUE(back);
            // Clearing both sides removes colour stored under zero alpha, which the reader need
            // not reproduce.
            EXPECT_EQ(Difference(ClearTransparent(ToPlane(back)), ClearTransparent(want)), "");
        } else if (c.imageOrder == 17 && !alpha) {
            // Pillow keeps 16-bit gray as it is.
            const auto lines = testkit::RunPythonWithPlanes(
                "import sys\nfrom PIL import Image\nim = Image.open(sys.stdin.readline().strip())\n"
                "a = np.asarray(im).astype(np.uint32)\nprint(im.mode, int(a[5, 7]), int(a[269, 299]))\n",
                {host});
            ASSERT_EQ(lines.size(), 1u);
            // The mode name is copied from Pillow's own output, so only the two samples are really
            // compared. The array is indexed by row and column, so a[5, 7] matches expect(7, 5).
            EXPECT_EQ(lines[0], std::string(lines[0].substr(0, lines[0].find(' '))) + " " +
                                    std::to_string(expect(7, 5).r) + " " + std::to_string(expect(299, 269).r));
        }
        // Density and the text chunk as ImageMagick reports them.
        std::string verbose;
        ASSERT_TRUE(testkit::RunToolCommandOutput("/usr/bin/identify -verbose '" + host + "'", verbose));
        EXPECT_NE(verbose.find("Software: Vandrel Studio Tool"), std::string::npos);
        // The 300 dots per inch passed to WriteImageFile, in centimetres: 300 / 2.54 = 118.11.
        EXPECT_NE(verbose.find("Resolution: 118.11x118.11"), std::string::npos) << verbose.substr(0, 600);
        EXPECT_NE(verbose.find("Units: PixelsPerCentimeter"), std::string::npos);
    }
}

TEST(PngExchange, FilesMadeByImageMagickAndPillowReadAsTheToolsReadThem) {
    // The commands in kToolFiles read source.png and rgb.png, so the pictures have to exist before
    // the loop; a failure here ends the test.
    ASSERT_EQ(testkit::RunPythonWithPlanes(kToolSources), std::vector<std::string>{"ok"});
    for (const ToolFile& f : kToolFiles) {
        SCOPED_TRACE(f.name);
        ExpectToolFileReadLikeTheTools(f.command, "out.png");
    }
}

namespace {

// The peak resident size of the process so far, in bytes.
int64_t PeakResidentBytes() {
    // On Linux ru_maxrss is in kilobytes, hence the factor. It is a high-water mark that never
    // falls, so a difference of two calls tells how far the peak rose in between.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return int64_t(usage.ru_maxrss) * 1024;
}

} // namespace

// Images are stored in whole 256 x 256 blocks, so the limit counts the blocks an image touches: a thin
// file of a few kilobytes is refused before its blocks are allocated, whole blocks up to the limit are read.
TEST(PngExchange, ThinImagesAreMeasuredInTheBlocksTheyTouch) {
    constexpr int64_t kFourBlocks = 4 * 256 * 256;
    struct Case {
        int32_t width, height;
        int64_t limit;  // 0: the default
        bool read;
    };
    // 1 x 100000 has fewer pixels than the limit but touches 391 blocks, and 257 x 769 touches 2 *
    // 4 = 8. The accepted 256 x 1024, 1 x 1024 and 300 x 300 touch exactly 4, so reaching the
    // limit is still allowed. 16384 x 1 touches 64 blocks and passes the default.
    const Case cases[] = {
        {1, 10000000, 0, false},           {1, 100000, kFourBlocks, false}, {257, 769, kFourBlocks, false},
        {256, 1024, kFourBlocks, true},    {1, 1024, kFourBlocks, true},    {300, 300, kFourBlocks, true},
        {16384, 1, 0, true},
    };
    // The script is built from the case table, so a new case gets its file without further
    // changes; names follow the same pattern in the loop below.
    std::string script = "from PIL import Image\nfor w, h in [";
    for (const Case& c : cases) script += "(" + std::to_string(c.width) + ", " + std::to_string(c.height) + "), ";
    script += "]:\n    Image.new('L', (w, h), 77).save(PREFIX + '/thin-%dx%d.png' % (w, h))\nprint('ok')\n";
    ASSERT_EQ(testkit::RunPythonWithPlanes(script), std::vector<std::string>{"ok"});
    for (const Case& c : cases) {
        const std::string name = "thin-" + std::to_string(c.width) + "x" + std::to_string(c.height) + ".png";
        SCOPED_TRACE(name);
        // The limit is shared state that outlives the call, so each case sets its own, including 0
        // for the default.
        SetMaxImagePixels(c.limit);
        const int64_t before = PeakResidentBytes();
        auto image = ReadFromStream(ReadBytes(HostPath(name)), "png");
        EXPECT_EQ(bool(image), c.read);
        if (image) {
            // The last pixel lies in the last block, so this also shows that the read went through
            // to the end.
            EXPECT_EQ(ToPlane(image).At(c.height - 1, c.width - 1)[0], 77);
        } else {
            // Storing 1 x 10000000 would take 39063 blocks, over 2.5 * 10^9 bytes even at one byte
            // per pixel, far beyond this bound.
            EXPECT_LT(PeakResidentBytes() - before, int64_t(64) << 20) << "refused before allocating";
        }
    }
    // Restores the default for tests that run later. An ASSERT inside the loop would return before
    // this line and leave the last limit in force, which is why the loop uses EXPECT.
    SetMaxImagePixels(0);
}
