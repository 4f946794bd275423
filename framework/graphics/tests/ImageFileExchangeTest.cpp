// BMP and TGA files exchanged with ImageMagick and Pillow both ways, and files written by a small
// Python script for the variants neither tool writes.
#include <gtest/gtest.h>

#include <string>

#include "framework/foundation/ZTException.h"
#include "framework/graphics/ZTImageFile.h"
#include "framework/graphics/tests/ImageFileTestKit.h"
#include "framework/raster/ZTVOffscreen.h"
#include "testkit/ImageTools.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;
using namespace imagetest;
using testkit::ImageTool;

namespace {

// Two bands and two block columns; opaque, half-transparent and transparent parts.
RGBA Pattern(int32_t x, int32_t y) { return BandsPattern(x, y); }

// The width is no multiple of 8, so a one-bit row ends inside a byte: 300 pixels are 37 whole
// bytes and four bits more. 24-bit rows need no padding, as 300 * 3 = 900 divides by four; the
// padding of those rows is tested in ImageFileTest.cpp.
constexpr int32_t kWidth = 300, kHeight = 270;

// Lays a value over white, with the division cut down, not rounded, so the expected bytes are
// exact. For v = 100 and a = 128: 12800 / 255 gives 50, plus 127 gives 177. The product is
// computed as int, so 255 * 255 does not overflow.
uint8_t Flat(uint8_t v, uint8_t a) { return a == 0 ? 255 : a == 255 ? v : uint8_t(v * a / 255 + 255 - a); }

// One way of writing the pattern. The test builds the picture in imageOrder, asks the writer for
// order, and runs expect on each pattern pixel to learn what a decoder must return.
struct WriteCase {
    const char* name;
    const char* ext;
    // Order of the picture in memory: 17 for gray and 33 for colour, both with alpha. The order
    // below it is the one asked of the writer, where 16 and 32 are the same without alpha.
    int32_t imageOrder;
    int32_t order;
    // What a reader of the file sees.
    std::function<RGBA(RGBA)> expect;
    // Passed to Difference for the two tools' planes only; the comparison of our own reading does
    // not look at it.
    bool toolsSeeAlpha;
};

// The formats treat translucent pixels differently when alpha is dropped: bmp8, bmp24 and tga8
// flatten on white, while tga24 keeps the colour as it is. A value of 100 at alpha 128 is thus
// expected as 177 in bmp24 but as 100 in tga24. The 32-bit rows expect white under alpha 0.
const WriteCase kWriteCases[] = {
    {"bmp8", "bmp", 17, 16, [](RGBA p) { const uint8_t g = Flat(p.r, p.a); return RGBA{g, g, g, 255}; }, true},
    {"bmp24", "bmp", 33, 32,
     [](RGBA p) { return RGBA{Flat(p.r, p.a), Flat(p.g, p.a), Flat(p.b, p.a), 255}; }, true},
    {"bmp32", "bmp", 33, 33,
     [](RGBA p) { return p.a == 0 ? RGBA{255, 255, 255, 0} : p; }, false},
    {"tga8", "tga", 17, 16, [](RGBA p) { const uint8_t g = Flat(p.r, p.a); return RGBA{g, g, g, 255}; }, true},
    {"tga24", "tga", 33, 32, [](RGBA p) { return RGBA{p.r, p.g, p.b, 255}; }, true},
    {"tga32", "tga", 33, 33, [](RGBA p) { return p.a == 0 ? RGBA{255, 255, 255, 0} : p; }, true},
};

} // namespace

// Each case writes one file and decodes it three times, by both tools and by our reader. A mistake
// that our writer and reader share would cancel out in a round trip; the tools' planes are there
// to show it.
TEST(ImageFileExchange, FilesWeWriteAreReadAlikeByImageMagickPillowAndOurselves) {
    for (const WriteCase& c : kWriteCases) {
        SCOPED_TRACE(c.name);
        auto image = MakeImage(c.imageOrder, kWidth, kHeight, Pattern);
        const std::string host = HostPath(std::string(c.name) + "." + c.ext);
        ASSERT_TRUE(WriteImageFile(FrameworkPath(host), image, c.order, 1, 72.0, true));
        // The expected plane is computed from the pattern function and not from the picture, so an
        // error made while building the picture shows up too.
        const testkit::Plane want = PlaneOf(kWidth, kHeight, [&](int32_t x, int32_t y) {
            RGBA p = Pattern(x, y);
            // A gray picture keeps a single value, which MakeImage takes from red, so green and
            // blue are set to it before expect sees the pixel.
            if (c.imageOrder == 17) p.g = p.b = p.r;
            return c.expect(p);
        });
        for (ImageTool tool : {ImageTool::kImageMagick, ImageTool::kPillow}) {
            SCOPED_TRACE(testkit::ImageToolName(tool));
            // An empty string means that the planes agree; otherwise the text goes into the
            // failure message.
            const std::string d = Difference(testkit::DecodeImageWithTool(host, tool), want, c.toolsSeeAlpha);
            EXPECT_EQ(d, "");
        }
        auto back = ReadImageFile(FrameworkPath(host), false, 0, false, 0, true, nullptr);
        ASSERT_TRUE(back);
        // Both planes go through ClearTransparent, because the expected plane has white under
        // alpha 0 and the colour of an invisible pixel should not decide the result.
        EXPECT_EQ(Difference(ClearTransparent(ToPlane(back)), ClearTransparent(want)), "");
    }
}

// Asks the BMP writer for one bit per channel, checks two header fields by hand and then compares
// the tools' and our own reading with a thresholded pattern.
TEST(ImageFileExchange, AOneBitBitmapIsReadAsBlackAndWhiteByTheTools) {
    auto image = MakeImage(17, kWidth, kHeight, Pattern);
    auto stream = std::make_shared<ZTDataStream>();
    int32_t written = 0;
    {
        // The inner block destroys the export stream before the bytes are taken from the data
        // stream below.
        ZTExportStream out(stream);
        // The codec is a temporary that dies at the end of this statement, while the parameter it
        // created lives on, so a parameter must not depend on the codec that made it.
        auto parameter = std::shared_ptr<ZTImageFileParameter>(
            std::unique_ptr<ZTImageFile>(ZTImageFile::CreateForFile(ZTString("bmp")))->CreateParameter());
        // After the gray order 16 come one byte per channel and then the bit count, 1 here where
        // other calls pass 8.
        ASSERT_TRUE(WriteImageStreamWithParameter(out, 0, ZTString("bmp"), image, 16, 1, 1, 0.0, true, false, parameter,
                                                  &written, nullptr));
    }
    std::vector<uint8_t> bytes(stream->GetBytes(), stream->GetBytes() + written);
    EXPECT_EQ(bytes[28], 1);
    // The pixels start after 14 bytes of file header, 40 of information header and two palette
    // entries of four bytes: 14 + 40 + 8 = 62.
    EXPECT_EQ(bytes[10], 62);
    const std::string host = HostPath("one.bmp");
    WriteBytes(host, bytes);
    const testkit::Plane want = PlaneOf(kWidth, kHeight, [](int32_t x, int32_t y) {
        const RGBA p = Pattern(x, y);
        // The pixel is flattened first and compared with 128 afterwards. Black at alpha 127
        // becomes 128 and so white; black at alpha 128 becomes 127 and stays black.
        const uint8_t v = Flat(p.r, p.a) >= 128 ? 255 : 0;
        return RGBA{v, v, v, 255};
    });
    for (ImageTool tool : {ImageTool::kImageMagick, ImageTool::kPillow})
        EXPECT_EQ(Difference(testkit::DecodeImageWithTool(host, tool), want), "") << testkit::ImageToolName(tool);
    auto back = ReadImageFile(FrameworkPath(host), false, 0, false, 0, true, nullptr);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->IsOneBitPerChannel());
    EXPECT_EQ(Difference(ToPlane(back), want), "");
}

namespace {

// One file made by a tool. The command has to write exactly "out." plus ext, since the test builds
// the name to read from that field.
struct ToolFile {
    const char* name;
    // Shell commands run in the data root on "source.png"; they make "out.<ext>".
    const char* command;
    const char* ext;
    // Largest difference allowed per value. The five-bit value 3 becomes 24 by repeating bits but
    // 25 by scaling (3 * 255 / 31 = 24.7), hence the 1 in the two 16-bit rows.
    int tolerance;
};

// Rows with the same extension write the same output file, so each one must be made and compared
// before the next command runs.
const ToolFile kToolFiles[] = {
    {"magick-rle8", "/usr/bin/convert palette.png -type Palette -compress RLE BMP3:out.bmp", "bmp", 0},
    // Five and six bits are widened by repeating their top bits; the tools scale, at most 1 apart.
    {"magick-555", "/usr/bin/convert rgb.png -define bmp:subtype=RGB555 out.bmp", "bmp", 1},
    {"magick-565", "/usr/bin/convert rgb.png -define bmp:subtype=RGB565 out.bmp", "bmp", 1},
    {"magick-os2", "/usr/bin/convert palette.png -type Palette BMP2:out.bmp", "bmp", 0},
    {"magick-bmp24", "/usr/bin/convert rgb.png -type TrueColor BMP3:out.bmp", "bmp", 0},
    {"magick-tga-raw", "/usr/bin/convert source.png -compress None out.tga", "tga", 0},
    {"magick-tga-rle", "/usr/bin/convert source.png -compress RLE out.tga", "tga", 0},
    {"magick-tga-gray", "/usr/bin/convert rgb.png -colorspace Gray -compress RLE out.tga", "tga", 0},
    {"pillow-bmp-rgb", "/usr/bin/python3 -c \"from PIL import Image; Image.open('rgb.png').save('out.bmp')\"", "bmp", 0},
    {"pillow-bmp-pal", "/usr/bin/python3 -c \"from PIL import Image; Image.open('palette.png').save('out.bmp')\"", "bmp",
     0},
    {"pillow-bmp-gray",
     "/usr/bin/python3 -c \"from PIL import Image; Image.open('rgb.png').convert('L').save('out.bmp')\"", "bmp", 0},
    {"pillow-tga-raw-bottom",
     "/usr/bin/python3 -c \"from PIL import Image; Image.open('source.png').save('out.tga', orientation=-1)\"", "tga",
     0},
    {"pillow-tga-raw-top",
     "/usr/bin/python3 -c \"from PIL import Image; Image.open('source.png').save('out.tga', orientation=1)\"", "tga",
     0},
    {"pillow-tga-rle-top",
     "/usr/bin/python3 -c \"from PIL import Image; Image.open('source.png').save('out.tga', orientation=1, "
     "compression='tga_rle')\"",
     "tga", 0},
    {"pillow-tga-rle-bottom-rgb",
     "/usr/bin/python3 -c \"from PIL import Image; Image.open('rgb.png').save('out.tga', compression='tga_rle')\"",
     "tga", 0},
    {"pillow-tga-gray",
     "/usr/bin/python3 -c \"from PIL import Image; Image.open('rgb.png').convert('L').save('out.tga', "
     "compression='tga_rle')\"",
     "tga", 0},
};

} // namespace

// The expected picture is what the tools read from the file, not a known pattern, so a tool's own
// conversion while writing does not count as our error.
TEST(ImageFileExchange, FilesMadeByImageMagickAndPillowReadAsTheToolsReadThem) {
    // The commands read their source pictures from the data root, so the test stops here if the
    // script that prepares them fails.
    ASSERT_EQ(testkit::RunPythonWithPlanes(kToolSources), std::vector<std::string>{"ok"});
    for (const ToolFile& f : kToolFiles) {
        SCOPED_TRACE(f.name);
        ExpectToolFileReadLikeTheTools(f.command, std::string("out.") + f.ext, f.tolerance);
    }
}

namespace {

// Files neither tool writes: 4-bit run-length and top-down bitmaps, right-to-left Targa files. Each
// script prints the file's name; the expected RGBA goes to the plane "want".
const char* kStructFiles = R"(
import struct, sys
name = sys.stdin.readline().strip()
W, H = 7, 5
def bmp(bits, height, pixels, compression, palette):
    info = struct.pack('<IiiHHIIiiII', 40, W, height, 1, bits, compression, len(pixels), 2834, 2834, len(palette), 0)
    pal = b''.join(struct.pack('<BBBB', b, g, r, 0) for (r, g, b) in palette)
    off = 14 + 40 + len(pal)
    return b'BM' + struct.pack('<IHHI', off + len(pixels), 0, 0, off) + info + pal + pixels
pal = [(0, 0, 0), (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0), (10, 20, 30)]
want = np.zeros((H, W, 4), dtype=np.uint8); want[:, :, 3] = 255
if name == 'rle4.bmp':
    idx = [[(x + y) % 6 for x in range(W)] for y in range(H)]
    data = b''
    for fy in range(H):
        y = H - 1 - fy
        row = idx[y]
        if fy == 1:
            # an encoded run of 4, then an absolute run of 3 on whole bytes
            data += bytes([4, (row[0] << 4) | row[1], 0, 3, (row[4] << 4) | row[5], row[6] << 4])
            idx[y] = [row[0], row[1], row[0], row[1], row[4], row[5], row[6]]
        elif fy == 3:
            # a delta of two columns (left at index 0), then an odd encoded run of 5
            data += bytes([0, 2, 2, 0, 5, (row[2] << 4) | row[3]])
            idx[y] = [0, 0, row[2], row[3], row[2], row[3], row[2]]
        else:
            packed = bytes([(row[x] << 4) | (row[x + 1] if x + 1 < W else 0) for x in range(0, W, 2)])
            data += bytes([0, W]) + packed + (b'\0' if len(packed) % 2 else b'')
        data += bytes([0, 0])
    data += bytes([0, 1])
    open(PREFIX + '/' + name, 'wb').write(bmp(4, H, data, 2, pal))
    for y in range(H):
        for x in range(W):
            want[y, x, :3] = pal[idx[y][x]]
elif name == 'topdown.bmp':
    rows = b''
    for y in range(H):
        row = b''.join(struct.pack('<BBB', (x * 30) & 255, (y * 40) & 255, (x * y * 9) & 255) for x in range(W))
        row += b'\0' * ((4 - len(row) % 4) % 4)
        rows += row
        for x in range(W):
            want[y, x, :3] = ((x * y * 9) & 255, (y * 40) & 255, (x * 30) & 255)
    open(PREFIX + '/' + name, 'wb').write(bmp(24, -H, rows, 0, []))
elif name.startswith('tga'):
    rle = 'rle' in name
    desc = (0x10 if 'right' in name else 0) | (0x20 if 'top' in name else 0) | 8
    head = struct.pack('<BBBHHBHHHHBB', 3, 0, 10 if rle else 2, 0, 0, 0, 0, 0, W, H, 32, desc) + b'abc'
    body = b''
    for fy in range(H):
        y = fy if desc & 0x20 else H - 1 - fy
        px = []
        for fx in range(W):
            x = W - 1 - fx if desc & 0x10 else fx
            v = ((x * 30) & 255, (y * 50) & 255, (x + y) * 10 & 255, 255 if x != 3 else 100)
            want[y, x] = v
            px.append(struct.pack('<BBBB', v[2], v[1], v[0], v[3]))
        if rle:
            body += bytes([W - 1]) + b''.join(px)
        else:
            body += b''.join(px)
    open(PREFIX + '/' + name, 'wb').write(head + body)
save_plane('want', want)
print('ok')
)";

} // namespace

// In 'rle4.bmp' the second stored row has the indexes 3, 4, 5, 0, 1, 2, 3. Its encoded run of four
// repeats the first two, and the absolute run gives the last three, so the script expects 3, 4, 3,
// 4, 1, 2, 3. The run-length Targa files hold one raw packet per row, with header 6 for seven
// pixels.
TEST(ImageFileExchange, FilesNeitherToolWritesReadAsTheirScriptSays) {
    for (const char* name : {"rle4.bmp", "topdown.bmp", "tga-raw-right-bottom", "tga-raw-right-top",
                             "tga-rle-right-top", "tga-rle-left-top", "tga-rle-right-bottom"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(testkit::RunPythonWithPlanes(kStructFiles, {name}), std::vector<std::string>{"ok"});
        const std::string host = HostPath(name);
        // The Targa names carry no extension, so the format is chosen from the prefix and the
        // bytes go through ReadImageData, which takes the extension as an argument.
        const bool tga = std::string(name).starts_with("tga");
        auto in = MemoryStream(ReadBytes(host));
        // Conversion to order 33 is asked for, so palette, 24-bit and 32-bit files all end up in
        // one layout for the comparison.
        auto image = ReadImageData(*in, 0, int32_t(ReadBytes(host).size()), ZTString(tga ? "tga" : "bmp"), true, 33,
                                   true, 1, false, nullptr);
        ASSERT_TRUE(image);
        // Every script run saves its plane under the same name "want", so it has to be read before
        // the next name is run.
        EXPECT_EQ(Difference(ToPlane(image), testkit::ReadPlane("want")), "");
    }
}
