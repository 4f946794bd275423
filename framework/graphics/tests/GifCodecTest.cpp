// The GIF reader: the first image on the logical screen, colour tables, interlacing, cutting, hostile
// files, and files made by ImageMagick and Pillow.
#include <gtest/gtest.h>

#include <string>

#include "framework/graphics/ZTGif.h"
#include "framework/graphics/ZTImageFile.h"
#include "framework/graphics/tests/ImageFileTestKit.h"
#include "framework/raster/ZTVOffscreen.h"
#include "testkit/ImageTools.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;
using namespace imagetest;
using testkit::ImageTool;

namespace {

struct Colour {
    uint8_t r, g, b;
};

// One image block for MakeGif. Nothing ties the number of indexes to width times height, and the
// tests use that freedom for a huge frame with a single index and for a tiny frame with far too
// many.
struct Frame {
    int left = 0, top = 0, width = 0, height = 0;
    bool interlace = false;
    std::vector<Colour> table;  // local table when not empty (2, 4, 8 ... entries)
    std::vector<uint8_t> indexes;  // in row order; interlaced frames are stored in pass order
};

// GIF stores 16-bit numbers low byte first: 300 is 0x012C and goes out as 2C 01.
void Put16(std::vector<uint8_t>& out, int v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// Smallest number of bits, at least 1, whose power of two holds the entries: 2 gives 1, 4 gives 2,
// 5 gives 3. GIF stores this number minus one in a three-bit field, so a table must stay within
// 256 entries.
int TableBits(size_t entries) {
    int bits = 1;
    while ((size_t(1) << bits) < entries) ++bits;
    return bits;
}

void PutTable(std::vector<uint8_t>& out, const std::vector<Colour>& t) {
    // The format knows only power-of-two table sizes, so a shorter table is filled up with black:
    // three colours become four entries, 12 bytes. The reader works out the table length from the
    // flag bits, and without the padding it would take image data for colours.
    for (size_t i = 0; i < (size_t(1) << TableBits(t.size())); ++i) {
        const Colour c = i < t.size() ? t[i] : Colour{0, 0, 0};
        out.insert(out.end(), {c.r, c.g, c.b});
    }
}

// LZW data of 3-bit codes (minimum code size 2, indexes 0 to 3): a clear code before every two
// literals keeps the code width fixed.
std::vector<uint8_t> Lzw(const std::vector<uint8_t>& indexes) {
    // Codes come first, then their bits are packed into bytes, then the bytes are cut into
    // sub-blocks. Indexes {0, 1, 2, 3} give the codes 4 0 1 4 2 3 5, which pack to 44 A8 15, and
    // the result is 02 03 44 A8 15 00.
    std::vector<int> codes;
    for (size_t i = 0; i < indexes.size(); ++i) {
        // With a minimum code size of 2, code 4 clears the table and 5 ends the stream, and new
        // entries start at 6. Two literals after a clear add one entry at most; a third would fill
        // entry 7 and make a decoder move on to 4-bit codes.
        if (i % 2 == 0) codes.push_back(4);
        // The mask keeps a literal below the clear code.
        codes.push_back(indexes[i] & 3);
    }
    codes.push_back(5);
    std::vector<uint8_t> bytes;
    uint32_t acc = 0;
    int bits = 0;
    for (int c : codes) {
        // Codes are packed from the low bit upwards. At most 7 bits are left over when the next 3
        // arrive, so the accumulator never holds more than 10.
        acc |= uint32_t(c) << bits;
        bits += 3;
        while (bits >= 8) {
            bytes.push_back(uint8_t(acc));
            acc >>= 8;
            bits -= 8;
        }
    }
    // The last byte may be partly filled, and its unused high bits stay zero.
    if (bits > 0) bytes.push_back(uint8_t(acc));
    // The data starts with the minimum code size, ahead of the first sub-block.
    std::vector<uint8_t> out = {2};
    // A sub-block's length is a single byte, so longer data is split: 300 bytes become blocks of
    // 255 and 45.
    for (size_t at = 0; at < bytes.size(); at += 255) {
        const size_t n = std::min<size_t>(255, bytes.size() - at);
        out.push_back(uint8_t(n));
        out.insert(out.end(), bytes.begin() + long(at), bytes.begin() + long(at + n));
    }
    // A sub-block of length zero closes the image data.
    out.push_back(0);
    return out;
}

// Writes the parts in file order: signature, screen descriptor, global table if there is one, a
// comment extension, then for each frame its descriptor, local table and LZW data. The numbers are
// written as given with no check of a frame against the screen, which is how the tests get frames
// that overhang the screen or exceed the size limit.
std::vector<uint8_t> MakeGif(int width, int height, const std::vector<Colour>& global, const std::vector<Frame>& frames,
                             bool withTrailer = true) {
    std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    Put16(out, width);
    Put16(out, height);
    // The high bit says that a global table follows and the low three bits give its size: four
    // colours make 0x81. Without a table the whole byte is 0.
    out.push_back(global.empty() ? 0 : uint8_t(0x80 | (TableBits(global.size()) - 1)));
    // The next two bytes are the background colour index and the pixel aspect ratio, both left at
    // 0.
    out.push_back(0);
    out.push_back(0);
    if (!global.empty()) PutTable(out, global);
    // A comment extension before the first image.
    out.insert(out.end(), {0x21, 0xFE, 3, 'a', 'b', 'c', 0});
    for (const Frame& f : frames) {
        out.push_back(0x2C);
        Put16(out, f.left);
        Put16(out, f.top);
        Put16(out, f.width);
        Put16(out, f.height);
        // 0x40 marks the rows as interlaced. The flag does not reorder anything here, so the
        // caller has to supply the indexes in pass order.
        uint8_t flags = f.interlace ? 0x40 : 0;
        if (!f.table.empty()) flags |= uint8_t(0x80 | (TableBits(f.table.size()) - 1));
        out.push_back(flags);
        if (!f.table.empty()) PutTable(out, f.table);
        const std::vector<uint8_t> data = Lzw(f.indexes);
        out.insert(out.end(), data.begin(), data.end());
    }
    if (withTrailer) out.push_back(0x3B);
    return out;
}

// Through a ZTGif as the read core drives any codec.
std::shared_ptr<ZTVOffscreen> ReadGif(const std::vector<uint8_t>& bytes, const std::shared_ptr<ZTProgress>& progress = nullptr) {
    ZTGif codec;
    // The parameter has to come from the codec itself: a plain ZTImageFileParameter is refused, as
    // a later test shows.
    std::unique_ptr<ZTImageFileParameter> parameter(codec.CreateParameter());
    auto in = MemoryStream(bytes);
    // The stream is passed as a raw pointer, so the local that owns it must live until the decode
    // has returned.
    parameter->SetImportStream(in.get(), 0, int32_t(bytes.size()));
    parameter->SetProgress(progress);
    return DecodeImage(codec, *parameter, false, 0, false, 0, false, false, false, nullptr);
}

// The four reds 10, 200, 0 and 1 all differ, so comparing the red channel alone tells which index
// a pixel had.
const std::vector<Colour> kGlobal = {{10, 20, 30}, {200, 100, 50}, {0, 255, 0}, {1, 2, 3}};

// Row 0 reads 0 1 2 3 and row 1 reads 2 3 0 1, so a shift by one column or by one row changes the
// colours. The values stay within the 0 to 3 that Lzw can write.
std::vector<uint8_t> Indexes(int w, int h) {
    std::vector<uint8_t> v;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) v.push_back(uint8_t((x + 2 * y) % 4));
    return v;
}

} // namespace

TEST(GifCodec, TheFirstImageLiesOnTheLogicalScreen) {
    Frame f{5, 5, 10, 10, false, {}, Indexes(10, 10)};
    // The second image would cover the whole screen with index 1, so drawing it by mistake would
    // show both inside and outside the first image.
    Frame second{0, 0, 20, 20, false, {}, std::vector<uint8_t>(400, 1)};
    const std::vector<uint8_t> gif = MakeGif(20, 20, kGlobal, {f, second});
    ZTGif codec;
    std::unique_ptr<ZTImageFileParameter> parameter(codec.CreateParameter());
    auto in = MemoryStream(gif);
    // Puts the stream at a known position, so that the check after ReadHeader can tell whether
    // that position was restored.
    in->Seek(0);
    parameter->SetImportStream(in.get(), 0, int32_t(gif.size()));
    ASSERT_TRUE(codec.ReadHeader(*parameter));
    EXPECT_EQ(in->GetPosition(), 0) << "the stream stands where it stood";
    EXPECT_EQ(parameter->GetWidth(), 20);
    EXPECT_EQ(parameter->GetHeight(), 20);
    EXPECT_EQ(parameter->GetChannelOrder(), 33);
    EXPECT_EQ(parameter->GetResolution(), 72.0);
    EXPECT_FALSE(codec.Write(*parameter));

    auto image = ReadGif(gif);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetWidth(), 20);
    const testkit::Plane p = ToPlane(image);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool inside = x >= 5 && x < 15 && y >= 5 && y < 15;
            if (!inside) {
                // Outside the image only the alpha is fixed; the colour under a transparent pixel
                // is left open.
                EXPECT_EQ(p.At(y, x)[3], 0) << x << "," << y;
                continue;
            }
            // The pattern counts from the image's own corner, not from the screen's: screen x = 7,
            // y = 6 is image x = 2, y = 1, which gives index (2 + 2) % 4 = 0.
            const Colour c = kGlobal[size_t((x - 5 + 2 * (y - 5)) % 4)];
            ASSERT_EQ(std::vector<uint8_t>(p.At(y, x), p.At(y, x) + 4), (std::vector<uint8_t>{c.r, c.g, c.b, 255}))
                << x << "," << y;
        }
}

TEST(GifCodec, TheHeaderStopsAtTheFirstImageDescriptor) {
    // Cut right after the descriptor and the code size that giflib takes with it: no pixel data, and the
    // header still reads.
    const std::vector<uint8_t> gif = MakeGif(30, 20, kGlobal, {Frame{0, 0, 30, 20, false, {}, Indexes(30, 20)}});
    // Signature 6, screen descriptor 7, four table colours 12 and comment extension 7 put the
    // descriptor at offset 32. The assert on the next line catches a change in MakeGif that would
    // move it.
    const size_t descriptor = 6 + 7 + 12 + 7;
    ASSERT_EQ(gif[descriptor], 0x2C);
    // The descriptor takes 10 bytes and the code size one more, so the cut file is 43 bytes long.
    const std::vector<uint8_t> cut(gif.begin(), gif.begin() + long(descriptor + 11));
    ZTGif codec;
    std::unique_ptr<ZTImageFileParameter> parameter(codec.CreateParameter());
    auto in = MemoryStream(cut);
    parameter->SetImportStream(in.get(), 0, int32_t(cut.size()));
    ASSERT_TRUE(codec.ReadHeader(*parameter));
    EXPECT_EQ(parameter->GetWidth(), 30);
    EXPECT_FALSE(ReadGif(cut));
}

TEST(GifCodec, TablesIndexesInterlacingAndCutting) {
    // A local table wins over the global one.
    const std::vector<Colour> local = {{9, 9, 9}, {8, 8, 8}, {7, 7, 7}, {6, 6, 6}};
    auto withLocal = ReadGif(MakeGif(4, 1, kGlobal, {Frame{0, 0, 4, 1, false, local, {0, 1, 2, 3}}}));
    ASSERT_TRUE(withLocal);
    // Index 2 has red 7 in the local table and red 0 in the global one.
    EXPECT_EQ(ToPlane(withLocal).At(0, 2)[0], 7);
    // No table at all: the header reads, the image does not.
    const std::vector<uint8_t> noTable = MakeGif(4, 1, {}, {Frame{0, 0, 4, 1, false, {}, {0, 1, 2, 3}}});
    {
        ZTGif codec;
        std::unique_ptr<ZTImageFileParameter> parameter(codec.CreateParameter());
        auto in = MemoryStream(noTable);
        parameter->SetImportStream(in.get(), 0, int32_t(noTable.size()));
        EXPECT_TRUE(codec.ReadHeader(*parameter));
    }
    EXPECT_FALSE(ReadGif(noTable));
    // Indexes past a table of two entries read as opaque black.
    auto past = ReadGif(MakeGif(4, 1, {{50, 60, 70}, {80, 90, 100}}, {Frame{0, 0, 4, 1, false, {}, {0, 1, 2, 3}}}));
    ASSERT_TRUE(past);
    const testkit::Plane pp = ToPlane(past);
    EXPECT_EQ(std::vector<uint8_t>(pp.At(0, 1), pp.At(0, 1) + 4), (std::vector<uint8_t>{80, 90, 100, 255}));
    // The alpha of 255 matters: these pixels belong to the image and must not look like the
    // uncovered screen, which is transparent.
    EXPECT_EQ(std::vector<uint8_t>(pp.At(0, 2), pp.At(0, 2) + 4), (std::vector<uint8_t>{0, 0, 0, 255}));
    EXPECT_EQ(std::vector<uint8_t>(pp.At(0, 3), pp.At(0, 3) + 4), (std::vector<uint8_t>{0, 0, 0, 255}));
    // Interlaced rows come in passes 0, 4 / 8, 2 / 4, 1 / 2: row y holds index y % 4 after placing.
    {
        // With 11 rows the passes store rows 0 8, then 4, then 2 6 10, then 1 3 5 7 9. The height
        // is no multiple of 8, so the passes end at different distances from the bottom edge.
        const int h = 11;
        std::vector<uint8_t> stored;
        for (int pass = 0; pass < 4; ++pass)
            for (int y = (int[]){0, 4, 2, 1}[pass]; y < h; y += (int[]){8, 8, 4, 2}[pass])
                stored.insert(stored.end(), {uint8_t(y % 4), uint8_t(y % 4)});
        auto image = ReadGif(MakeGif(2, h, kGlobal, {Frame{0, 0, 2, h, true, {}, stored}}));
        ASSERT_TRUE(image);
        const testkit::Plane p = ToPlane(image);
        // Rows left in stored order would fail at once: the second stored row is row 8 with index
        // 0, while row 1 must show index 1.
        for (int y = 0; y < h; ++y) EXPECT_EQ(p.At(y, 1)[0], kGlobal[size_t(y % 4)].r) << y;
    }
    // A first image reaching past the screen is cut at its edges.
    {
        auto image = ReadGif(MakeGif(20, 20, kGlobal, {Frame{15, 17, 10, 10, false, {}, Indexes(10, 10)}}));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->GetWidth(), 20);
        const testkit::Plane p = ToPlane(image);
        // The image starts at x = 15, y = 17, so only 5 of its columns and 3 of its rows fit. The
        // screen's last pixel is image x = 4, y = 2, with index 8 % 4 = 0.
        EXPECT_EQ(p.At(19, 19)[0], kGlobal[size_t((4 + 2 * 2) % 4)].r);
        // Row 16 lies just above the image and stays transparent.
        EXPECT_EQ(p.At(16, 16)[3], 0);
    }
}

TEST(GifCodec, OtherParametersCancellingAndHostileFiles) {
    // The 400 indexes become 601 codes, or 226 bytes in a single sub-block. The longest cut below
    // therefore loses the trailer, the closing zero and a byte holding just the end code: the
    // codes of all pixels are still there, yet the file must be refused.
    const std::vector<uint8_t> gif = MakeGif(20, 20, kGlobal, {Frame{0, 0, 20, 20, false, {}, Indexes(20, 20)}});
    ZTGif codec;
    // A parameter that the codec did not create itself: both the header and the image must be
    // refused, although the stream is a good GIF.
    ZTImageFileParameter plain(false);
    auto in = MemoryStream(gif);
    plain.SetImportStream(in.get(), 0, int32_t(gif.size()));
    EXPECT_FALSE(codec.ReadHeader(plain));
    EXPECT_FALSE(codec.Read(plain));
    EXPECT_FALSE(IsGifExtension(ZTString("jpg")));
    EXPECT_TRUE(IsGifExtension(ZTString("GIF")));

    auto progress = CancelledProgress();
    EXPECT_FALSE(ReadGif(gif, progress));

    // Truncated anywhere: nothing, never an exception.
    for (size_t cut : {size_t(3), size_t(12), size_t(30), gif.size() / 2, gif.size() - 3})
        EXPECT_FALSE(ReadGif(std::vector<uint8_t>(gif.begin(), gif.begin() + long(cut)))) << cut;
    // A file without its trailer still gives its first image.
    EXPECT_TRUE(ReadGif(MakeGif(4, 1, kGlobal, {Frame{0, 0, 4, 1, false, {}, {0, 1, 2, 3}}}, false)));
    // Sizes past the limit: the screen, and a first image past it.
    EXPECT_FALSE(ReadGif(MakeGif(65535, 65535, kGlobal, {Frame{0, 0, 1, 1, false, {}, {1}}})));
    // The screen is small here, so the refusal has to come from checking the size of the image
    // itself.
    EXPECT_FALSE(ReadGif(MakeGif(4, 4, kGlobal, {Frame{0, 0, 65535, 65535, false, {}, {1}}})));
    // An LZW stream far longer than the image: only the image's pixels are decoded.
    auto bomb = ReadGif(MakeGif(2, 1, kGlobal, {Frame{0, 0, 2, 1, false, {}, std::vector<uint8_t>(200000, 2)}}));
    ASSERT_TRUE(bomb);
    // Index 2 is pure green, so the second pixel must have 255 in its green channel.
    EXPECT_EQ(ToPlane(bomb).At(0, 1)[1], 255);
}

TEST(GifExchange, FilesMadeByImageMagickAndPillowReadAsTheToolsReadThem) {
    // This has to succeed before the loop runs, because the commands below read palette.png and
    // rgb.png.
    ASSERT_EQ(testkit::RunPythonWithPlanes(kToolSources), std::vector<std::string>{"ok"});
    // The rectangle is where the first image lies on a screen of 300 by 270.
    struct ToolFile {
        const char* name;
        const char* command;
        int left, top, width, height;
    };
    const ToolFile files[] = {
        {"magick", "/usr/bin/convert palette.png out.gif", 0, 0, 300, 270},
        {"magick-interlaced", "/usr/bin/convert palette.png -interlace GIF out.gif", 0, 0, 300, 270},
        {"magick-offset", "/usr/bin/convert palette.png -resize 100x80! -set page 300x270+50+40 out.gif", 50, 40, 100, 80},
        {"magick-frames", "/usr/bin/convert palette.png rgb.png -colors 32 out.gif", 0, 0, 300, 270},
        {"pillow", "/usr/bin/python3 -c \"from PIL import Image; Image.open('palette.png').save('out.gif')\"", 0, 0, 300, 270},
        {"pillow-interlaced", "/usr/bin/python3 -c \"from PIL import Image; Image.open('palette.png').save('out.gif', interlace=True)\"", 0, 0, 300, 270},
        {"pillow-frames",
         "/usr/bin/python3 -c \"from PIL import Image; a = Image.open('palette.png'); b = Image.open('rgb.png').quantize(16); "
         "a.save('out.gif', save_all=True, append_images=[b])\"",
         0, 0, 300, 270},
    };
    for (const ToolFile& f : files) {
        SCOPED_TRACE(f.name);
        const std::string out = HostPath("out.gif");
        // Every case writes the same name, so without this a tool that wrote nothing would leave
        // the previous case's file to be compared.
        std::remove(out.c_str());
        // The commands use relative names and so must run inside the prefix directory.
        ASSERT_TRUE(testkit::RunToolCommand("cd '" + testkit::CurrentPrefix() + "' && " + f.command));
        auto image = ReadGif(ReadBytes(out));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->GetWidth(), 300);
        EXPECT_EQ(image->GetHeight(), 270);
        const testkit::Plane ours = ToPlane(image);
        for (ImageTool tool : {ImageTool::kPillow, ImageTool::kImageMagick}) {
            SCOPED_TRACE(testkit::ImageToolName(tool));
            const testkit::Plane theirs = testkit::DecodeImageWithTool(out, tool);
            // The first image's place only: the screen around it is left to each reader (ImageMagick gives
            // the frame alone).
            const bool screen = theirs.width == 300;
            // Two sizes are accepted from a tool: a result 300 wide, taken as the whole screen, or
            // exactly the image's own rectangle.
            ASSERT_TRUE(screen || (theirs.width == f.width && theirs.height == f.height));
            testkit::Plane a = testkit::MakePlane(f.height, f.width, 4), b = a;
            for (int y = 0; y < f.height; ++y)
                for (int x = 0; x < f.width; ++x) {
                    // Our result is always the whole screen, so the image's offset is added: in
                    // the offset case pixel 0, 0 of the image is at row 40, column 50. The tool's
                    // plane needs the same shift only when it also holds the screen.
                    std::memcpy(a.At(y, x), ours.At(f.top + y, f.left + x), 4);
                    std::memcpy(b.At(y, x), screen ? theirs.At(f.top + y, f.left + x) : theirs.At(y, x), 4);
                }
            EXPECT_EQ(Difference(a, b), "");
        }
    }
}
