// The TIFF codec: what is accepted and how samples reach the image, writing with its fields, the
// indexed colour output, profiles, hostile files, and files exchanged with ImageMagick and Pillow.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/graphics/ZTImageFile.h"
#include "framework/graphics/ZTTiff.h"
#include "framework/graphics/tests/ImageFileTestKit.h"
#include "framework/raster/ZTVOffscreen.h"
#include "testkit/IccTemporaryFolder.h"
#include "testkit/ImageTools.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;
using namespace imagetest;
using testkit::ImageTool;

namespace {

// The defaults describe a plain 4 x 3 gray file of 8 bits, 12 sample bytes in all. A test changes
// just the fields it is about, so the rest of the file stays ordinary.
struct TiffSpec {
    uint32_t width = 4, height = 3;
    uint16_t bits = 8, samples = 1, photometric = PHOTOMETRIC_MINISBLACK, planar = PLANARCONFIG_CONTIG;
    uint16_t compression = COMPRESSION_NONE, format = SAMPLEFORMAT_UINT;
    uint32_t rowsPerStrip = 1;
    bool tiled = false;
    std::vector<uint16_t> map;  // 3 x 2^bits entries for palette files
    std::vector<uint8_t> profile;
    std::vector<uint16_t> extra;  // ExtraSamples, when any
};

// A file written by libtiff: strips of rowsPerStrip rows (per plane for planar files) cut from bytes,
// which holds the planes one after the other.
std::vector<uint8_t> MakeTiff(const TiffSpec& s, const std::vector<uint8_t>& bytes) {
    // Each call writes the same path again, so the bytes are read back and returned instead of the
    // path.
    const std::string host = HostPath("made.tif");
    TIFF* t = TIFFOpen(host.c_str(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, s.width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, s.height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, s.bits);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, s.samples);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, s.photometric);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, s.planar);
    TIFFSetField(t, TIFFTAG_COMPRESSION, s.compression);
    TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, s.format);
    // The map holds the whole red table, then green, then blue, which libtiff takes as three
    // pointers. With 768 entries n is 256, and the tables start at 0, 256 and 512.
    if (!s.map.empty()) {
        const size_t n = s.map.size() / 3;
        TIFFSetField(t, TIFFTAG_COLORMAP, s.map.data(), s.map.data() + n, s.map.data() + 2 * n);
    }
    // TIFFSetField takes variable arguments and cannot convert them, so the count has to be cast
    // to the exact type the tag expects: 32 bits for the profile, 16 bits for the extra samples.
    if (!s.profile.empty()) TIFFSetField(t, TIFFTAG_ICCPROFILE, uint32_t(s.profile.size()), s.profile.data());
    if (!s.extra.empty()) TIFFSetField(t, TIFFTAG_EXTRASAMPLES, uint16_t(s.extra.size()), s.extra.data());
    // One 16 x 16 tile covers the default 4 x 3 image. Its content is a constant and the bytes
    // argument is not used, since the tiled file serves to be refused.
    if (s.tiled) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, 16);
        TIFFSetField(t, TIFFTAG_TILELENGTH, 16);
        std::vector<uint8_t> tile(16 * 16 * s.samples, 7);
        TIFFWriteEncodedTile(t, 0, tile.data(), tmsize_t(tile.size()));
    } else {
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, s.rowsPerStrip);
        const int planes = s.planar == PLANARCONFIG_SEPARATE ? s.samples : 1;
        // A row is rounded up to whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2. A planar
        // row holds one sample a pixel, a contiguous row holds all of them.
        const size_t row = (size_t(s.width) * (planes > 1 ? 1 : s.samples) * s.bits + 7) / 8;
        // The tag keeps the value asked for, even 1000 for 3 rows, while the arithmetic here uses
        // no more rows than the image has.
        const uint32_t rps = std::min(s.rowsPerStrip, s.height);
        const uint32_t strips = (s.height + rps - 1) / rps;
        for (int p = 0; p < planes; ++p)
            for (uint32_t k = 0; k < strips; ++k) {
                // The last strip may be shorter. With 3 rows and 2 a strip there are two strips,
                // and the second holds min(2, 3 - 2) = 1 row.
                const uint32_t rows = std::min(rps, s.height - k * rps);
                // Skips the whole planes before this one, then the strips before this one. For
                // rows of 4 bytes, height 3 and 2 rows a strip, strip 1 of plane 1 starts at 12 +
                // 8 = 20.
                const size_t at = size_t(p) * row * s.height + size_t(k) * rps * row;
                // Strip numbers run on from plane to plane, so plane p begins at p * strips. The
                // const_cast is there because libtiff's parameter is not const.
                TIFFWriteEncodedStrip(t, uint32_t(p) * strips + k, const_cast<uint8_t*>(bytes.data()) + at,
                                      tmsize_t(rows * row));
            }
    }
    // Closing writes the directory, so the file is complete only after this and must not be read
    // before.
    TIFFClose(t);
    return ReadBytes(host);
}

struct Fields {
    uint16_t bits = 0, samples = 0, photometric = 0, compression = 0, planar = 0;
    uint32_t rowsPerStrip = 0, width = 0, height = 0;
    float xres = 0, yres = 0;
    bool hasUnit = false;
    std::vector<uint16_t> red, green, blue;
};

// Reads the tags back with libtiff itself and not with the codec under test, so a mistake shared
// by the codec's reader and writer would still show. A tag that is absent leaves its field at
// zero.
Fields FieldsOf(const std::vector<uint8_t>& file) {
    const std::string host = HostPath("fields.tif");
    WriteBytes(host, file);
    Fields f;
    TIFF* t = TIFFOpen(host.c_str(), "r");
    if (!t) {
        // The test is marked as failed, but the caller still gets a usable value with zeros, and
        // its own checks go on.
        ADD_FAILURE() << "libtiff cannot open the file";
        return f;
    }
    TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &f.bits);
    TIFFGetField(t, TIFFTAG_SAMPLESPERPIXEL, &f.samples);
    TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &f.photometric);
    TIFFGetField(t, TIFFTAG_COMPRESSION, &f.compression);
    TIFFGetField(t, TIFFTAG_PLANARCONFIG, &f.planar);
    TIFFGetField(t, TIFFTAG_ROWSPERSTRIP, &f.rowsPerStrip);
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &f.width);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &f.height);
    TIFFGetField(t, TIFFTAG_XRESOLUTION, &f.xres);
    TIFFGetField(t, TIFFTAG_YRESOLUTION, &f.yres);
    uint16_t unit = 0;
    f.hasUnit = TIFFGetField(t, TIFFTAG_RESOLUTIONUNIT, &unit) != 0;
    uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    // The tables belong to libtiff and go away with TIFFClose, so they are copied here. The length
    // of 256 fits palettes of 8 bits.
    if (TIFFGetField(t, TIFFTAG_COLORMAP, &r, &g, &b)) {
        f.red.assign(r, r + 256);
        f.green.assign(g, g + 256);
        f.blue.assign(b, b + 256);
    }
    TIFFClose(t);
    return f;
}

// An 8-bit gray file whose first strip holds the raw bytes given, whatever the sizes say.
std::vector<uint8_t> RawStripTiff(uint32_t width, uint32_t height, uint32_t rowsPerStrip, const std::vector<uint8_t>& raw) {
    const std::string host = HostPath("raw.tif");
    TIFF* t = TIFFOpen(host.c_str(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    // The raw call stores the bytes without encoding them or comparing their number with the sizes
    // in the header. Only strip 0 is written, however many strips those sizes call for.
    TIFFWriteRawStrip(t, 0, const_cast<uint8_t*>(raw.data()), tmsize_t(raw.size()));
    TIFFClose(t);
    return ReadBytes(host);
}

// Values wrap at 256, so a long ramp repeats: with step 7, entry 37 is 259 - 256 = 3.
std::vector<uint8_t> Ramp(size_t n, uint8_t step = 1) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * step);
    return v;
}

// Plane::At takes the row first, while this helper takes x first like the rest of the tests. It
// returns four bytes in the order red, green, blue, alpha.
std::vector<uint8_t> Pixel(const testkit::Plane& p, int32_t x, int32_t y) {
    return std::vector<uint8_t>(p.At(y, x), p.At(y, x) + 4);
}

RGBA Pattern(int32_t x, int32_t y) { return BandsPattern(x, y); }

// Lays a value over white. For v = 200 and a = 128 the colour gives 200 * 128 / 255 = 100 and the
// white gives 127, together 227. Both divisions truncate, so the expected values follow this exact
// form.
uint8_t Flat(uint8_t v, uint8_t a) { return a == 0 ? 255 : a == 255 ? v : uint8_t(v * a / 255 + 255 - a); }

// Both sides are longer than 256, so these images do not fit into a single block in either
// direction.
constexpr int32_t kWidth = 300, kHeight = 270;

} // namespace

TEST(TiffCodec, SamplesReachTheImageByPhotometricAndLayout) {
    // White is zero: 0 reads as 255.
    {
        TiffSpec s;
        s.photometric = PHOTOMETRIC_MINISWHITE;
        // The ramp's second sample is 20, which reads as 255 - 20 = 235.
        const testkit::Plane p = ToPlane(ReadFromStream(MakeTiff(s, Ramp(12, 20)), "tif"));
        EXPECT_EQ(Pixel(p, 0, 0), (std::vector<uint8_t>{255, 255, 255, 255}));
        EXPECT_EQ(Pixel(p, 1, 0), (std::vector<uint8_t>{235, 235, 235, 255}));
    }
    // RGB with a fourth sample: opaque, the fourth skipped.
    {
        TiffSpec s;
        s.samples = 4;
        s.photometric = PHOTOMETRIC_RGB;
        // Pixels are four bytes apart: (1, 0) starts at byte 4, and (3, 2) at (2 * 4 + 3) * 4 =
        // 44. Bytes 7 and 47 are the skipped samples, and a wrong pixel size would shift the
        // colours.
        const testkit::Plane p = ToPlane(ReadFromStream(MakeTiff(s, Ramp(48)), "tif"));
        EXPECT_EQ(Pixel(p, 1, 0), (std::vector<uint8_t>{4, 5, 6, 255}));
        EXPECT_EQ(Pixel(p, 3, 2), (std::vector<uint8_t>{44, 45, 46, 255}));
    }
    // Gray with two samples a pixel: the first.
    {
        TiffSpec s;
        s.samples = 2;
        const testkit::Plane p = ToPlane(ReadFromStream(MakeTiff(s, Ramp(24)), "tif"));
        // Pixel (2, 1) is number 6, and two samples a pixel put its first one at byte 12. Reading
        // the second would give 13.
        EXPECT_EQ(Pixel(p, 2, 1), (std::vector<uint8_t>{12, 12, 12, 255}));
    }
    // Planar RGB of four planes: planes 0 to 2, several rows a strip and RowsPerStrip above the height.
    for (uint32_t rps : {1u, 2u, 1000u}) {
        TiffSpec s;
        s.samples = 4;
        s.photometric = PHOTOMETRIC_RGB;
        s.planar = PLANARCONFIG_SEPARATE;
        s.rowsPerStrip = rps;
        const testkit::Plane p = ToPlane(ReadFromStream(MakeTiff(s, Ramp(48)), "tif"));
        // Each plane has 12 bytes, and pixel (1, 2) is at 2 * 4 + 1 = 9 in its plane. The three
        // colours are therefore 9, 9 + 12 and 9 + 24, and the fourth plane's 45 must not appear.
        EXPECT_EQ(Pixel(p, 1, 2), (std::vector<uint8_t>{9, 21, 33, 255})) << rps;
    }
    // An 8-bit palette: the high bytes of the map, announced as RGB.
    {
        TiffSpec s;
        s.photometric = PHOTOMETRIC_PALETTE;
        s.map.assign(3 * 256, 0);
        for (size_t i = 0; i < 256; ++i) {
            // The low byte of 0x7F must leave no trace in the result, since only the high byte
            // counts.
            s.map[i] = uint16_t(i << 8 | 0x7F);
            s.map[256 + i] = uint16_t((255 - i) << 8);
            s.map[512 + i] = 0x1234;
        }
        const std::vector<uint8_t> file = MakeTiff(s, Ramp(12, 3));
        ZTTiff codec;
        std::unique_ptr<ZTImageFileParameter> parameter(codec.CreateParameter());
        const std::string host = HostPath("palette.tif");
        WriteBytes(host, file);
        parameter->SetPath(FrameworkPath(host));
        ASSERT_TRUE(codec.ReadHeader(*parameter));
        EXPECT_EQ(parameter->GetChannelOrder(), 32);
        const testkit::Plane p = ToPlane(ReadFromStream(file, "tif"));
        // Pixel (2, 1) is sample 6, and the ramp's step of 3 makes its index 18. The map then
        // gives red 18, green 255 - 18 = 237 and blue 0x12.
        EXPECT_EQ(Pixel(p, 2, 1), (std::vector<uint8_t>{18, 237, 0x12, 255}));
    }
    // A 16-bit palette takes whole 16-bit indexes and entries.
    {
        TiffSpec s;
        s.bits = 16;
        s.photometric = PHOTOMETRIC_PALETTE;
        s.map.assign(3 * 65536, 0);
        for (size_t i = 0; i < 65536; ++i) s.map[i] = uint16_t(65535 - i);
        // Index 1000 does not fit into 8 bits, so a reader that cut the indexes down would fetch
        // another entry. Index 65535 reaches the last entry of the map.
        std::vector<uint16_t> index = {0, 1, 1000, 65535, 7, 7, 7, 7, 7, 7, 7, 7};
        std::vector<uint8_t> bytes(24);
        std::memcpy(bytes.data(), index.data(), 24);
        auto image = ReadFromStream(MakeTiff(s, bytes), "tif");
        ASSERT_TRUE(image);
        EXPECT_EQ(image->GetChannelDepth(), 2);
        EXPECT_EQ(Pixel16(*image, 2, 0).r, 65535 - 1000);
        EXPECT_EQ(Pixel16(*image, 3, 0).r, 0);
    }
    // 16-bit gray in host order, and 1-bit gray of both photometrics.
    {
        TiffSpec s;
        s.bits = 16;
        std::vector<uint16_t> v(12);
        for (size_t i = 0; i < 12; ++i) v[i] = uint16_t(i * 5000 + 3);
        std::vector<uint8_t> bytes(24);
        std::memcpy(bytes.data(), v.data(), 24);
        auto image = ReadFromStream(MakeTiff(s, bytes), "tif");
        ASSERT_TRUE(image);
        // Pixel (3, 2) is sample 2 * 4 + 3 = 11. Its value 55003 has two different bytes, so
        // swapped bytes would show.
        EXPECT_EQ(Pixel16(*image, 3, 2).r, 11 * 5000 + 3);
    }
    for (uint16_t photometric : {uint16_t(PHOTOMETRIC_MINISBLACK), uint16_t(PHOTOMETRIC_MINISWHITE)}) {
        TiffSpec s;
        s.width = 10;
        s.height = 2;
        s.bits = 1;
        s.photometric = photometric;
        s.rowsPerStrip = 2;
        // Ten pixels take two bytes a row, highest bit first. In the first row 0xA0 sets pixels 0
        // and 2, and 0x40 sets pixel 9 through its second bit. The second row has all ten set. The
        // unused bits at the end of a row are padding.
        auto image = ReadFromStream(MakeTiff(s, {0xA0, 0x40, 0xFF, 0xC0}), "tif");
        ASSERT_TRUE(image);
        EXPECT_TRUE(image->IsOneBitPerChannel());
        const testkit::Plane p = ToPlane(image);
        const uint8_t on = photometric == PHOTOMETRIC_MINISBLACK ? 255 : 0;
        EXPECT_EQ(p.At(0, 0)[0], on);
        EXPECT_EQ(p.At(0, 1)[0], 255 - on);
        EXPECT_EQ(p.At(0, 9)[0], on);
        EXPECT_EQ(p.At(1, 9)[0], on);
    }
}

TEST(TiffCodec, FilesThisReaderDoesNotTakeAreRefused) {
    struct Case {
        const char* name;
        // Each case starts from a readable default file and changes only what its name says, so
        // that change is the reason for the refusal.
        std::function<void(TiffSpec&)> change;
    };
    const Case cases[] = {
        {"RGB with two samples", [](TiffSpec& s) { s.photometric = PHOTOMETRIC_RGB; s.samples = 2; }},
        {"CMYK with three samples", [](TiffSpec& s) { s.photometric = PHOTOMETRIC_SEPARATED; s.samples = 3; }},
        {"1-bit palette", [](TiffSpec& s) { s.photometric = PHOTOMETRIC_PALETTE; s.bits = 1; s.map.assign(6, 0); }},
        {"float samples", [](TiffSpec& s) { s.format = SAMPLEFORMAT_IEEEFP; s.bits = 16; }},
        {"signed samples", [](TiffSpec& s) { s.format = SAMPLEFORMAT_INT; }},
        {"4 bits", [](TiffSpec& s) { s.bits = 4; }},
        {"tiles", [](TiffSpec& s) { s.tiled = true; }},
        {"Lab", [](TiffSpec& s) { s.photometric = PHOTOMETRIC_CIELAB; s.samples = 3; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TiffSpec s;
        c.change(s);
        // 1024 bytes are more than any of these layouts needs, so MakeTiff does not read past the
        // end of the buffer.
        EXPECT_FALSE(ReadFromStream(MakeTiff(s, std::vector<uint8_t>(1024, 1)), "tif"));
    }
    // A correct byte order mark and version, but the offset of the first directory breaks off
    // after two of its four bytes. The next file does not begin with a TIFF mark at all.
    EXPECT_FALSE(ReadFromStream({'I', 'I', 42, 0, 1, 2}, "tif"));
    EXPECT_FALSE(ReadFromStream({'P', 'K', 3, 4}, "tif"));
}

TEST(TiffCodec, WrittenFieldsAndPixels) {
    // Column 0 is half transparent and column 1 fully transparent, while the others are opaque.
    // Together they cover the three cases of flattening onto white.
    auto image = MakeImage(33, 5, 2, [](int32_t x, int32_t) {
        return x == 0 ? RGBA{200, 100, 0, 128} : x == 1 ? RGBA{10, 20, 30, 0} : RGBA{uint8_t(x), 2, 3, 255};
    });
    const std::vector<uint8_t> rgb = WriteToStream("tif", image, 33, 1, 72.5);
    const Fields f = FieldsOf(rgb);
    EXPECT_EQ(f.bits, 8);
    EXPECT_EQ(f.samples, 3);
    EXPECT_EQ(f.photometric, PHOTOMETRIC_RGB);
    EXPECT_EQ(f.compression, COMPRESSION_LZW);
    EXPECT_EQ(f.rowsPerStrip, 1u);
    EXPECT_EQ(f.xres, 72.5f);
    EXPECT_EQ(f.yres, 72.5f);
    const testkit::Plane p = ToPlane(ReadFromStream(rgb, "tif"));
    // Red is 100 + 127 = 227, green 50 + 127 = 177 and blue 0 + 127 = 127, as Flat works it out.
    EXPECT_EQ(Pixel(p, 0, 1), (std::vector<uint8_t>{227, 177, 127, 255}));
    EXPECT_EQ(Pixel(p, 1, 0), (std::vector<uint8_t>{255, 255, 255, 255}));
    EXPECT_EQ(Pixel(p, 4, 0), (std::vector<uint8_t>{4, 2, 3, 255}));

    // 1 bit: 256 rows a strip, white where the flattened gray reaches 128.
    auto gray = MakeImage(17, 9, 300, [](int32_t x, int32_t y) { return RGBA{uint8_t(x * 30 + y), 0, 0, 255}; });
    const std::vector<uint8_t> oneBit = WriteToStream("tif", gray, 16, 1, 0.0, nullptr, nullptr, nullptr, 1);
    const Fields b = FieldsOf(oneBit);
    EXPECT_EQ(b.bits, 1);
    EXPECT_EQ(b.photometric, PHOTOMETRIC_MINISBLACK);
    EXPECT_EQ(b.rowsPerStrip, 256u);
    const testkit::Plane bp = ToPlane(ReadFromStream(oneBit, "tif"));
    for (int32_t y : {0, 299})
        for (int32_t x = 0; x < 9; ++x) EXPECT_EQ(bp.At(y, x)[0], uint8_t(x * 30 + y) >= 128 ? 255 : 0) << x << "," << y;

    // CMYK: no ink where transparent, inks faded by partial alpha (16 bits: 40000 at 32768 gives 20000).
    auto ink = ZTVOffscreen::Create();
    ink->InitKind(3, 1, 2, 65);
    {
        // The accessor is confined to this block, so the pixels are unlocked before the image is
        // written to a file.
        ZTVOffscreenAccessor a(ink.get());
        a.LockAll(1);
        // Each row holds four inks and then the alpha, all of 16 bits. The two copies below
        // therefore take 8 bytes for the colours and 2 for the alpha.
        const uint16_t values[3][5] = {{40000, 1, 2, 3, 32768}, {50000, 50000, 50000, 50000, 0}, {7, 8, 9, 10, 65535}};
        for (int32_t x = 0; x < 3; ++x) {
            a.PixelAddress(x, 0);
            std::memcpy(a.ColorAddress(), values[x], 8);
            std::memcpy(a.AlphaAddress(), &values[x][4], 2);
        }
    }
    const std::vector<uint8_t> cmyk = WriteToStream("tif", ink, 64, 2);
    EXPECT_EQ(FieldsOf(cmyk).photometric, PHOTOMETRIC_SEPARATED);
    auto back = DecodeWithCodec(*std::make_unique<ZTTiff>(), cmyk);
    ASSERT_TRUE(back);
    ZTVOffscreenAccessor a(back.get());
    a.LockAll(0);
    uint16_t got[3][4];
    for (int32_t x = 0; x < 3; ++x) {
        a.PixelAddress(x, 0);
        std::memcpy(got[x], a.ColorAddress(), 8);
    }
    EXPECT_EQ(got[0][0], 20000);
    EXPECT_EQ(got[1][0], 0);
    EXPECT_EQ(got[1][3], 0);
    EXPECT_EQ(got[2][3], 10);
}

TEST(TiffCodec, IndexedColourWritesTheFixedPaletteAndErrorDiffusion) {
    auto image = MakeImage(33, 40, 20, [](int32_t x, int32_t y) {
        // The corner is pure red, column 39 is transparent, and blue is 100 in the rest. The
        // checks below use each of the three.
        return x == 0 && y == 0 ? RGBA{255, 0, 0, 255} : RGBA{uint8_t(x * 6), uint8_t(y * 12), 100, uint8_t(x == 39 ? 0 : 255)};
    });
    auto parameter = std::make_shared<ZTTiffParameter>();
    parameter->SetIndexedColor(1);
    const std::vector<uint8_t> file = WriteToStream("tif", image, 32, 1, 0.0, parameter);
    const Fields f = FieldsOf(file);
    EXPECT_EQ(f.photometric, PHOTOMETRIC_PALETTE);
    EXPECT_EQ(f.samples, 1);
    ASSERT_EQ(f.red.size(), 256u);
    // These entries show how an index is made up: three bits of red, three of green and two of
    // blue. 224 is red level 7 with nothing else, index 1 is blue level 1 = 255 / 3 = 85, and
    // index 12 is green level 3 = 3 * 255 / 7 = 109. The level goes into the high byte of the
    // 16-bit entry.
    EXPECT_EQ(f.red[224], 0xFF00);
    EXPECT_EQ(f.green[224], 0);
    EXPECT_EQ(f.blue[224], 0);
    EXPECT_EQ(f.red[255], 0xFF00);
    EXPECT_EQ(f.blue[1], 85 << 8);
    EXPECT_EQ(f.green[4 * 3], 109 << 8);

    SPalette palette;
    // Quantizes the same image directly, which gives the indexes and the palette to compare the
    // file with.
    auto index = QuantizeToPalette(*image, palette);
    ASSERT_TRUE(index);
    const testkit::Plane ip = ToPlane(index);
    EXPECT_EQ(ip.At(0, 0)[0], 224);
    EXPECT_EQ(ip.At(5, 39)[0], 255) << "transparent pixels are white";
    // The error moves on: a flat 100 of blue (between levels 85 and 170) is not one index throughout.
    std::set<int> blues;
    // The low two bits are the blue level, where 1 stands for 85 and 2 for 170. Plain rounding
    // would choose level 1 for every 100, so finding both levels shows that the error is passed
    // on.
    for (int32_t x = 1; x < 38; ++x) blues.insert(ip.At(10, x)[0] & 3);
    EXPECT_EQ(blues, (std::set<int>{1, 2}));
    // The file holds the palette's colours of those indexes.
    const testkit::Plane p = ToPlane(ReadFromStream(file, "tif"));
    for (int32_t x = 0; x < 40; ++x) {
        const int i = ip.At(7, x)[0];
        EXPECT_EQ(Pixel(p, x, 7), (std::vector<uint8_t>{palette.red[size_t(i)], palette.green[size_t(i)],
                                                        palette.blue[size_t(i)], 255}));
    }
    // Only 8-bit RGB with alpha has a palette form; anything else is written as RGB.
    auto sixteen = MakeImage16(33, 4, 4, [](int32_t, int32_t) { return RGBA16{1000, 2000, 3000, 65535}; });
    EXPECT_EQ(FieldsOf(WriteToStream("tif", sixteen, 32, 2, 0.0, parameter)).photometric, PHOTOMETRIC_RGB);
    // The palette form is refused by a null result, which is what makes the write above fall back
    // to RGB.
    EXPECT_FALSE(QuantizeToPalette(*sixteen, palette));
}

TEST(TiffCodec, ProfilesAreCarriedAndTheirFilesDoNotOutliveTheRead) {
    // The folder is registered before the first read, so that extracted profiles land where the
    // test can look for them.
    const std::string folder = testkit::RegisterIccTemporaryFolder();
    TiffSpec s;
    s.profile = Ramp(3000, 7);
    const std::vector<uint8_t> file = MakeTiff(s, Ramp(12));
    ZTString extracted;
    // Calling the codec directly leaves the extracted file to the caller, which is why it can be
    // read here and has to be removed by hand.
    ASSERT_TRUE(DecodeWithCodec(*std::make_unique<ZTTiff>(), file, nullptr, &extracted));
    const std::string host = w32c::ToUnixPath(extracted.GetView(), false);
    EXPECT_EQ(host.substr(0, folder.size()), folder);
    EXPECT_NE(host.find("tempIccProfile_"), std::string::npos);
    EXPECT_EQ(ReadBytes(host), s.profile);
    // Removed so that the empty listing below speaks for the read in between and not for a file
    // left over from this one.
    std::remove(host.c_str());
    // Through an entry point the extracted file is gone afterwards.
    const std::string path = HostPath("profiled.tif");
    WriteBytes(path, file);
    ASSERT_TRUE(ReadImageFile(FrameworkPath(path), false, 0, false, 0, false, nullptr));
    std::string listing;
    testkit::RunToolCommandOutput("ls -A '" + folder + "'", listing);
    EXPECT_EQ(listing, "");
    // Embedded on writing when the parameter names a profile.
    const std::string profileHost = HostPath("embed.icc");
    WriteBytes(profileHost, Ramp(500, 3));
    auto parameter = std::make_shared<ZTTiffParameter>();
    parameter->SetProfilePath(FrameworkPath(profileHost));
    const std::vector<uint8_t> written = WriteToStream("tif", MakeImage(33, 4, 4, Pattern), 32, 1, 0.0, parameter);
    ASSERT_TRUE(DecodeWithCodec(*std::make_unique<ZTTiff>(), written, nullptr, &extracted));
    // The profile goes out and comes back as the same 500 bytes. A ramp is enough, so its content
    // is carried along and need not be a real profile.
    EXPECT_EQ(ReadBytes(w32c::ToUnixPath(extracted.GetView(), false)), Ramp(500, 3));
}

TEST(TiffCodec, HostileFilesAreRefusedCleanly) {
    const std::vector<uint8_t> good = WriteToStream("tif", MakeImage(33, 40, 30, Pattern), 32);
    // The cuts fall inside the header, right after it, within the data and shortly before the end.
    for (size_t cut : {size_t(4), size_t(8), size_t(100), good.size() / 2, good.size() - 20}) {
        SCOPED_TRACE(cut);
        // Cut files either fail or read the rows they hold.
        auto image = ReadFromStream(std::vector<uint8_t>(good.begin(), good.begin() + long(cut)), "tif");
        EXPECT_TRUE(!image || image->GetWidth() == 40);
    }
    // Sizes past the limit.
    EXPECT_FALSE(ReadFromStream(RawStripTiff(1u << 20, 1u << 20, 1, std::vector<uint8_t>(16, 0)), "tif"));
    // A short strip: the strip holds one row of two; the second keeps the target's content.
    {
        // The header promises two rows of four pixels and the strip has four bytes. The image must
        // still arrive, with the last byte of the first row in its place.
        auto image = ReadFromStream(RawStripTiff(4, 2, 2, {9, 8, 7, 6}), "tif");
        ASSERT_TRUE(image);
        const testkit::Plane p = ToPlane(image);
        EXPECT_EQ(p.At(0, 3)[0], 6);
    }
    // An LZW bomb: 16 MB of zeros in one strip under a header that says 1 x 1: only the strip's one byte
    // is decoded into a buffer of one byte.
    {
        const std::string host = HostPath("bomb.tif");
        TIFF* t = TIFFOpen(host.c_str(), "w");
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 4096);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, 4096);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 4096);
        // The size has to be right for the encoding, so libtiff first writes an honest 4096 x 4096
        // file. Its header is changed afterwards.
        std::vector<uint8_t> zeros(size_t(4096) * 4096, 0);
        TIFFWriteEncodedStrip(t, 0, zeros.data(), tmsize_t(zeros.size()));
        TIFFClose(t);
        std::vector<uint8_t> file = ReadBytes(host);
        // Confirms that the strip was really compressed: 16 MB of zeros have to end up below 1 MB,
        // yet be more than an empty file.
        ASSERT_GT(file.size(), 1000u);
        ASSERT_LT(file.size(), size_t(1) << 20);
        // Puts a number together from the lowest byte up, which matches a file written on a
        // little-endian machine. Byte 4 of the header holds the offset of the first directory.
        const auto u32 = [&](size_t at) { return uint32_t(file[at] | file[at + 1] << 8 | file[at + 2] << 16 | file[at + 3] << 24); };
        const size_t ifd = u32(4);
        const size_t entries = size_t(file[ifd] | file[ifd + 1] << 8);
        int patched = 0;
        for (size_t i = 0; i < entries; ++i) {
            // A directory starts with a count of two bytes, followed by entries of 12 bytes: tag,
            // type, count, and the value in the last four.
            const size_t e = ifd + 2 + 12 * i;
            const int tag = file[e] | file[e + 1] << 8;
            // Tags 256, 257 and 278 are the width, the height and the rows per strip.
            if (tag == 256 || tag == 257 || tag == 278) {
                // All four value bytes are cleared and the lowest is set to 1. This reads as 1
                // whether the entry is stored with 16 or with 32 bits.
                std::fill(file.begin() + long(e) + 8, file.begin() + long(e) + 12, 0);
                file[e + 8] = 1;
                ++patched;
            }
        }
        // If one of the tags were missed, the header would still carry a large size and the test
        // would check something else.
        ASSERT_EQ(patched, 3);
        auto image = ReadFromStream(file, "tif");
        ASSERT_TRUE(image);
        EXPECT_EQ(image->GetWidth(), 1);
        EXPECT_EQ(ToPlane(image).At(0, 0)[0], 0);
    }
}

TEST(TiffCodec, CancellingFailsAWrite) {
    // Starts as true, so that the final check can hold only if the write itself reported the
    // failure.
    bool ok = true;
    WriteToStream("tif", MakeImage(33, 10, 600, Pattern), 32, 1, 0.0, nullptr, CancelledProgress(), &ok);
    EXPECT_FALSE(ok);
}

namespace {

// One way of writing the test image: the order it has in memory, the order and bytes per channel
// asked of the writer, the compression number given to the parameter, and the bits per sample of
// the file.
struct WriteCase {
    const char* name;
    int32_t imageOrder, order, depth, compression, bits;
};

const WriteCase kWriteCases[] = {
    {"none", 33, 32, 1, 0, 8},     {"lzw", 33, 32, 1, 1, 8},       {"deflate", 33, 32, 1, 2, 8},
    {"jpeg", 33, 32, 1, 3, 8},     {"packbits", 33, 32, 1, 5, 8},  {"gray", 17, 16, 1, 1, 8},
    {"g4", 17, 16, 1, 4, 1},       {"onebit-lzw", 17, 16, 1, 1, 1}, {"rgb16", 33, 32, 2, 2, 16},
    {"gray16", 17, 16, 2, 1, 16},  {"indexed", 33, 32, 1, 1, 8},
};

// ImageMagick scales 16-bit colour map entries down where Pillow and this reader take their high byte:
// palette files are compared within one step.
struct ToolFile {
    const char* name;
    const char* command;
    int tolerance = 0;
};

// Each command makes out.tif from rgb.png or palette.png, so the test that runs them has to create
// these two first. The tolerance stays 0 where none is given.
const ToolFile kToolFiles[] = {
    {"magick-lzw", "/usr/bin/convert rgb.png -compress LZW out.tif"},
    {"magick-zip", "/usr/bin/convert rgb.png -compress Zip out.tif"},
    {"magick-jpeg", "/usr/bin/convert rgb.png -compress JPEG out.tif"},
    {"magick-g4", "/usr/bin/convert rgb.png -monochrome -compress Group4 out.tif"},
    {"magick-packbits", "/usr/bin/convert rgb.png -compress RLE out.tif"},
    {"magick-planar", "/usr/bin/convert rgb.png -interlace Plane -compress LZW out.tif"},
    {"magick-miniswhite", "/usr/bin/convert rgb.png -colorspace Gray -define tiff:photometric=min-is-white out.tif"},
    {"magick-palette", "/usr/bin/convert palette.png -type Palette -depth 8 out.tif", 1},
    {"magick-profile", "/usr/bin/convert rgb.png -profile /usr/share/color/icc/sRGB.icc out.tif"},
    {"pillow-lzw", "/usr/bin/python3 -c \"from PIL import Image; Image.open('rgb.png').save('out.tif', compression='tiff_lzw')\""},
    {"pillow-deflate", "/usr/bin/python3 -c \"from PIL import Image; Image.open('rgb.png').save('out.tif', compression='tiff_adobe_deflate')\""},
    {"pillow-jpeg", "/usr/bin/python3 -c \"from PIL import Image; Image.open('rgb.png').save('out.tif', compression='jpeg')\""},
    {"pillow-g4", "/usr/bin/python3 -c \"from PIL import Image; Image.open('rgb.png').convert('1').save('out.tif', compression='group4')\""},
    {"pillow-packbits", "/usr/bin/python3 -c \"from PIL import Image; Image.open('rgb.png').save('out.tif', compression='packbits')\""},
    {"pillow-palette", "/usr/bin/python3 -c \"from PIL import Image; Image.open('palette.png').save('out.tif')\"", 1},
    {"pillow-gray", "/usr/bin/python3 -c \"from PIL import Image; Image.open('rgb.png').convert('L').save('out.tif')\""},
    // Pillow leaves out BitsPerSample of its uncompressed 1-bit files: the tag's default of 1 holds.
    {"pillow-1bit", "/usr/bin/python3 -c \"from PIL import Image; Image.open('rgb.png').convert('1').save('out.tif')\""},
};

} // namespace

TEST(TiffExchange, FilesWeWriteAreReadAlikeByImageMagickPillowAndOurselves) {
    for (const WriteCase& c : kWriteCases) {
        SCOPED_TRACE(c.name);
        auto parameter = std::make_shared<ZTTiffParameter>();
        parameter->SetCompression(c.compression);
        if (std::string(c.name) == "indexed") parameter->SetIndexedColor(1);
        std::shared_ptr<ZTVOffscreen> image;
        if (c.depth == 2)
            image = MakeImage16(c.imageOrder, kWidth, kHeight, [](int32_t x, int32_t y) {
                const RGBA p = Pattern(x, y);
                // Multiplying by 257 repeats the byte, so 0x12 becomes 0x1212 and 255 becomes
                // 65535. Taken back to 8 bits it is the same pattern, and the 16-bit cases can
                // share the expected plane.
                return RGBA16{uint16_t(p.r * 257), uint16_t(p.g * 257), uint16_t(p.b * 257), uint16_t(p.a * 257)};
            });
        else
            image = MakeImage(c.imageOrder, kWidth, kHeight, Pattern);
        const std::vector<uint8_t> file =
            WriteToStream("tif", image, c.order, c.depth, 150.0, parameter, nullptr, nullptr, c.bits == 1 ? 1 : 0);
        const std::string host = HostPath(std::string(c.name) + ".tif");
        WriteBytes(host, file);
        auto back = ReadFromStream(file, "tif", true);
        ASSERT_TRUE(back);
        const testkit::Plane ours = ToPlane(back);
        // 16-bit files are compared at 8 bits: their compositing and the depth conversion round apart.
        const int tolerance = c.depth == 2 ? 1 : 0;
        // JPEG in TIFF is lossy (libtiff's quality 75): only the tools' reading is compared.
        if (std::string(c.name) != "indexed" && c.compression != 3) {
            const testkit::Plane want = PlaneOf(kWidth, kHeight, [&](int32_t x, int32_t y) {
                RGBA p = Pattern(x, y);
                // A gray image has one channel, which the expected plane takes from the pattern's
                // red. The order of the steps matters: gray first, then flattening onto white,
                // then the threshold of 128 for one bit.
                if (c.imageOrder == 17) p.g = p.b = p.r;
                p = RGBA{Flat(p.r, p.a), Flat(p.g, p.a), Flat(p.b, p.a), 255};
                if (c.bits == 1) p.r = p.g = p.b = p.r >= 128 ? 255 : 0;
                return p;
            });
            // Difference describes what differs, so an empty string means equal within the
            // tolerance.
            EXPECT_EQ(Difference(ours, want, true, tolerance), "");
        }
        for (ImageTool tool : {ImageTool::kImageMagick, ImageTool::kPillow}) {
            // Pillow has no RGBA form of 16-bit gray or colour.
            if (c.depth == 2 && tool == ImageTool::kPillow) continue;
            SCOPED_TRACE(testkit::ImageToolName(tool));
            const bool indexed = std::string(c.name) == "indexed";
            // JPEG decoders may round differently and are allowed 2 steps, and a palette read by
            // ImageMagick is allowed 1. The other cases use the tolerance chosen above.
            EXPECT_EQ(Difference(ours, testkit::DecodeImageWithTool(host, tool), true,
                                 c.compression == 3 ? 2 : indexed && tool == ImageTool::kImageMagick ? 1 : tolerance),
                      "");
        }
        std::string verbose;
        ASSERT_TRUE(testkit::RunToolCommandOutput("/usr/bin/identify -verbose '" + host + "'", verbose));
        EXPECT_NE(verbose.find("Resolution: 150x150"), std::string::npos);
    }
}

TEST(TiffExchange, CMYKFilesWeWriteHoldTheInksForPillowAndImageMagick) {
    auto ink = MakeInkImage(64, 40, [](int32_t x, int32_t y) {
        // The fifth value is the alpha, in three bands: columns 0 to 7 are transparent, 8 to 15
        // have 128 and the rest are opaque.
        return std::array<uint8_t, 5>{uint8_t(x * 4), uint8_t(y * 6), uint8_t((x + y) * 2), uint8_t(x ^ y),
                                      uint8_t(x < 8 ? 0 : x < 16 ? 128 : 255)};
    });
    const std::string host = HostPath("cmyk.tif");
    WriteBytes(host, WriteToStream("tif", ink, 64, 1, 96.0));
    const auto lines = testkit::RunPythonWithPlanes("import sys\nfrom PIL import Image\n"
                                                    "im = Image.open(sys.stdin.readline().strip())\n"
                                                    "save_plane('inks', np.asarray(im))\nprint(im.mode)\n",
                                                    {host});
    ASSERT_EQ(lines, std::vector<std::string>{"CMYK"});
    const testkit::Plane pillow = testkit::ReadPlane("inks");
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            const uint8_t v[4] = {uint8_t(x * 4), uint8_t(y * 6), uint8_t((x + y) * 2), uint8_t(x ^ y)};
            const uint32_t a = x < 8 ? 0 : x < 16 ? 128 : 255;
            for (int k = 0; k < 4; ++k)
                ASSERT_EQ(pillow.At(y, x)[k], a == 255 ? v[k] : v[k] * a / 255) << x << "," << y << " ink " << k;
        }
    std::string raw;
    ASSERT_TRUE(testkit::RunToolCommandOutput("/usr/bin/convert '" + host + "' -depth 8 cmyk:-", raw));
    // Both hold four bytes a pixel, 64 * 40 * 4 = 10240. The sizes must agree first, because
    // std::equal goes by the length of raw alone.
    ASSERT_EQ(raw.size(), pillow.bytes.size());
    // char can be signed, so it is converted before comparing; an ink of 200 would otherwise be a
    // negative number.
    EXPECT_TRUE(std::equal(raw.begin(), raw.end(), pillow.bytes.begin(),
                           [](char a, uint8_t b) { return uint8_t(a) == b; }));
}

TEST(TiffExchange, FilesMadeByImageMagickAndPillowReadAsTheToolsReadThem) {
    testkit::RegisterIccTemporaryFolder();
    // Creates the source pictures that the commands read, so it has to succeed before the loop
    // starts.
    ASSERT_EQ(testkit::RunPythonWithPlanes(kToolSources), std::vector<std::string>{"ok"});
    for (const ToolFile& f : kToolFiles) {
        SCOPED_TRACE(f.name);
        ExpectToolFileReadLikeTheTools(f.command, "out.tif", f.tolerance);
    }
}

// Translucent TIFF files of the tools: Pillow's RGBA and grey with alpha (unassociated alpha, taken as it is),
// ImageMagick's associated alpha, contiguous and in planes (the colours divided by their alpha, as the
// stored samples give them). Each is read pixel for pixel as the tool's script works it out.
TEST(TiffExchange, AlphaOfTheExtraSampleIsReadAsItIsOrDividedOut) {
    // For each name the script leaves a TIFF and a .raw file with the expected pixels, four bytes
    // each. For associated alpha it takes the stored strips out of the file itself and divides
    // them with rounding: a stored 50 at alpha 100 gives (50 * 255 + 50) / 100 = 128. The asserts
    // on tags 338 and 284 stop the test if ImageMagick did not write the kind of alpha or the
    // plane layout that the case needs.
    const char* const kScript = R"(
import subprocess
from PIL import Image
w, h = 37, 23
ys, xs = np.mgrid[0:h, 0:w]
a = np.zeros((h, w, 4), dtype=np.uint8)
a[:, :, 0] = (xs * 7 + ys * 3) & 0xFF
a[:, :, 1] = (ys * 11) & 0xFF
a[:, :, 2] = (xs ^ ys) * 5 & 0xFF
a[:, :, 3] = (xs * 13 + ys * 29) & 0xFF
a[0, 0, 3] = 0
a[0, 1, 3] = 255
Image.fromarray(a, 'RGBA').save(PREFIX + '/rgba.tif')
a.tofile(PREFIX + '/rgba.raw')
la = Image.fromarray(a, 'RGBA').convert('LA')
la.save(PREFIX + '/la.tif')
g = np.asarray(la)
np.stack([g[:, :, 0], g[:, :, 0], g[:, :, 0], g[:, :, 1]], axis=2).astype(np.uint8).tofile(PREFIX + '/la.raw')
def associated(name, extra, planar):
    subprocess.run(['/usr/bin/convert', PREFIX + '/rgba.tif'] + extra +
                   ['-define', 'tiff:alpha=associated', '-compress', 'none', PREFIX + '/' + name + '.tif'], check=True)
    im = Image.open(PREFIX + '/' + name + '.tif')
    assert im.tag_v2.get(338) == (1,), im.tag_v2.get(338)
    assert im.tag_v2.get(284, 1) == planar, im.tag_v2.get(284)
    raw = open(PREFIX + '/' + name + '.tif', 'rb').read()
    stored = b''.join(raw[o:o + n] for o, n in zip(im.tag_v2[273], im.tag_v2[279]))
    s = np.frombuffer(stored, dtype=np.uint8)
    s = s.reshape(h, w, 4) if im.tag_v2.get(284, 1) == 1 else s.reshape(4, h, w).transpose(1, 2, 0)
    s = s.astype(np.int64)
    out = np.zeros((h, w, 4), dtype=np.int64)
    al = s[:, :, 3]
    for k in range(3):
        out[:, :, k] = np.where(al == 0, 0, np.minimum(255, (s[:, :, k] * 255 + al // 2) // np.maximum(al, 1)))
    out[:, :, 3] = al
    assert (al > 0).any() and (al < 255).any()
    out.astype(np.uint8).tofile(PREFIX + '/' + name + '.raw')
associated('associated', [], 1)
associated('planes', ['-interlace', 'plane'], 2)
print('ok')
)";
    ASSERT_EQ(testkit::RunPythonWithPlanes(kScript), std::vector<std::string>{"ok"});
    for (const char* name : {"rgba", "la", "associated", "planes"}) {
        SCOPED_TRACE(name);
        auto image = ReadImageFile(FrameworkPath(HostPath(std::string(name) + ".tif")), true, 33, true, 1, false, nullptr);
        ASSERT_TRUE(image);
        std::ifstream raw(HostPath(std::string(name) + ".raw"), std::ios::binary);
        // Rows come first: 23 high, 37 wide, four channels, the same size as the script's array.
        testkit::Plane want = testkit::MakePlane(23, 37, 4);
        raw.read(reinterpret_cast<char*>(want.bytes.data()), std::streamsize(want.bytes.size()));
        // A short file would leave zeros at the end of the plane and make the comparison
        // misleading, so the full length is required.
        ASSERT_EQ(raw.gcount(), std::streamsize(want.bytes.size()));
        EXPECT_EQ(Difference(ToPlane(image), want, true, 0), "");
    }
}

// 16-bit samples with alpha, contiguous and in planes, grey and RGB, with a second extra sample after the
// alpha, and associated pixels of alpha 0 that still hold colour: each pixel reads as its source, the
// associated colours divided out (and a pixel of no alpha black).
TEST(TiffCodec, SixteenBitAlphaOfEveryLayoutReadsAsItsSource) {
    constexpr uint32_t kW = 5, kH = 3;
    // Spreads values over the 16-bit range and makes them differ by column, row and channel, so
    // that samples fetched from a wrong place do not match.
    const auto sample = [](uint32_t x, uint32_t y, int k) {
        return uint16_t((x * 9001 + y * 17041 + uint32_t(k) * 30011) % 65536);
    };
    for (uint16_t photometric : {uint16_t(PHOTOMETRIC_MINISBLACK), uint16_t(PHOTOMETRIC_RGB)})
        for (uint16_t planar : {uint16_t(PLANARCONFIG_CONTIG), uint16_t(PLANARCONFIG_SEPARATE)})
            for (uint16_t kind : {uint16_t(EXTRASAMPLE_UNASSALPHA), uint16_t(EXTRASAMPLE_ASSOCALPHA)})
                for (size_t extras : {size_t(1), size_t(2)}) {
                    SCOPED_TRACE(std::to_string(photometric) + " " + std::to_string(planar) + " " +
                                 std::to_string(kind) + " " + std::to_string(extras));
                    const int colours = photometric == PHOTOMETRIC_RGB ? 3 : 1;
                    const int samples = colours + int(extras);
                    TiffSpec s;
                    s.width = kW;
                    s.height = kH;
                    s.bits = 16;
                    s.photometric = photometric;
                    s.planar = planar;
                    s.samples = uint16_t(samples);
                    // Three rows at two a strip leave a shorter last strip in every layout.
                    s.rowsPerStrip = 2;
                    // The first extra sample is the alpha. A second one is marked unspecified, and
                    // the reader has to step over it.
                    s.extra.assign(extras, EXTRASAMPLE_UNSPECIFIED);
                    s.extra[0] = kind;
                    // Source pixels: value k of x, y; alpha at k == colours; pixel (0, 0) of alpha 0, (1, 0)
                    // opaque.
                    std::vector<uint16_t> src(size_t(kW * kH * uint32_t(samples)));
                    // Finds sample k of a pixel in either layout, for filling and for checking
                    // alike. For x = 1, y = 0, k = 1 it is (1 * 3 + 0) * 5 + 1 = 16 in planes, and
                    // 1 * 2 + 1 = 3 with two samples side by side.
                    const auto at = [&](uint32_t x, uint32_t y, int k) -> uint16_t& {
                        return planar == PLANARCONFIG_SEPARATE ? src[(size_t(k) * kH + y) * kW + x]
                                                               : src[(size_t(y) * kW + x) * size_t(samples) + size_t(k)];
                    };
                    for (uint32_t y = 0; y < kH; ++y)
                        for (uint32_t x = 0; x < kW; ++x) {
                            // Channel number 7 is beyond the at most five samples used here, so
                            // the alpha does not repeat a colour's values.
                            const uint16_t al = x == 0 && y == 0 ? 0 : x == 1 && y == 0 ? 65535 : sample(x, y, 7);
                            for (int k = 0; k < samples; ++k) {
                                uint16_t v = sample(x, y, k);
                                // Associated colours are at most their alpha, save the colour of alpha 0.
                                if (k < colours && kind == EXTRASAMPLE_ASSOCALPHA && al != 0) v = uint16_t(v % (al + 1u));
                                at(x, y, k) = k == colours ? al : v;
                            }
                        }
                    std::vector<uint8_t> bytes(src.size() * 2);
                    std::memcpy(bytes.data(), src.data(), bytes.size());
                    auto image = ReadFromStream(MakeTiff(s, bytes), "tif");
                    ASSERT_TRUE(image);
                    ASSERT_EQ(image->GetChannelDepth(), 2);
                    for (uint32_t y = 0; y < kH; ++y)
                        for (uint32_t x = 0; x < kW; ++x) {
                            const uint32_t al = at(x, y, colours);
                            uint16_t want[3];
                            for (int k = 0; k < 3; ++k) {
                                // Gray files have one colour sample, which is expected in all
                                // three channels.
                                const uint32_t v = at(x, y, colours == 3 ? k : 0);
                                // Adding al / 2 before dividing rounds to the nearest value: a
                                // stored 100 at alpha 200 gives (100 * 65535 + 100) / 200 = 32768.
                                // Alpha 0 is taken out beforehand, since there is nothing to
                                // divide by.
                                want[k] = kind == EXTRASAMPLE_UNASSALPHA ? uint16_t(v)
                                          : al == 0                      ? uint16_t(0)
                                              : uint16_t(std::min<uint64_t>(65535, (uint64_t(v) * 65535 + al / 2) / al));
                            }
                            const RGBA16 got = Pixel16(*image, int32_t(x), int32_t(y));
                            EXPECT_EQ((std::vector<uint32_t>{got.r, got.g, got.b, got.a}),
                                      (std::vector<uint32_t>{want[0], want[1], want[2], al}))
                                << x << "," << y;
                        }
                }
}

// The same at 8 bits: every layout, a second extra sample, associated pixels of alpha 0 that hold colour.
TEST(TiffCodec, EightBitAlphaOfEveryLayoutReadsAsItsSource) {
    constexpr uint32_t kW = 5, kH = 3;
    // The multipliers are odd, so stepping along a row, a column or the channels changes the value
    // even though it wraps at 256.
    const auto sample = [](uint32_t x, uint32_t y, int k) { return uint8_t((x * 71 + y * 113 + uint32_t(k) * 37) % 256); };
    for (uint16_t photometric : {uint16_t(PHOTOMETRIC_MINISBLACK), uint16_t(PHOTOMETRIC_RGB)})
        for (uint16_t planar : {uint16_t(PLANARCONFIG_CONTIG), uint16_t(PLANARCONFIG_SEPARATE)})
            for (uint16_t kind : {uint16_t(EXTRASAMPLE_UNASSALPHA), uint16_t(EXTRASAMPLE_ASSOCALPHA)})
                for (size_t extras : {size_t(1), size_t(2)}) {
                    SCOPED_TRACE(std::to_string(photometric) + " " + std::to_string(planar) + " " +
                                 std::to_string(kind) + " " + std::to_string(extras));
                    const int colours = photometric == PHOTOMETRIC_RGB ? 3 : 1;
                    const int samples = colours + int(extras);
                    TiffSpec s;
                    s.width = kW;
                    s.height = kH;
                    s.photometric = photometric;
                    s.planar = planar;
                    s.samples = uint16_t(samples);
                    s.rowsPerStrip = 2;
                    s.extra.assign(extras, EXTRASAMPLE_UNSPECIFIED);
                    s.extra[0] = kind;
                    std::vector<uint8_t> src(size_t(kW * kH * uint32_t(samples)));
                    const auto at = [&](uint32_t x, uint32_t y, int k) -> uint8_t& {
                        return planar == PLANARCONFIG_SEPARATE ? src[(size_t(k) * kH + y) * kW + x]
                                                               : src[(size_t(y) * kW + x) * size_t(samples) + size_t(k)];
                    };
                    for (uint32_t y = 0; y < kH; ++y)
                        for (uint32_t x = 0; x < kW; ++x) {
                            // The two fixed pixels guarantee the edge cases of alpha 0 and 255.
                            // The others are computed, for instance (2 * 71 + 7 * 37) % 256 = 145
                            // at (2, 0).
                            const uint8_t al = x == 0 && y == 0 ? 0 : x == 1 && y == 0 ? 255 : sample(x, y, 7);
                            for (int k = 0; k < samples; ++k) {
                                uint8_t v = sample(x, y, k);
                                // At alpha 0 the colour is left as it is, so the file holds colour
                                // that the reader has to turn into black.
                                if (k < colours && kind == EXTRASAMPLE_ASSOCALPHA && al != 0) v = uint8_t(v % (al + 1u));
                                at(x, y, k) = k == colours ? al : v;
                            }
                        }
                    const testkit::Plane p = ToPlane(ReadFromStream(MakeTiff(s, src), "tif"));
                    for (uint32_t y = 0; y < kH; ++y)
                        for (uint32_t x = 0; x < kW; ++x) {
                            const uint32_t al = at(x, y, colours);
                            std::vector<uint8_t> want(4);
                            for (int k = 0; k < 3; ++k) {
                                const uint32_t v = at(x, y, colours == 3 ? k : 0);
                                // With 8 bits a stored 100 at alpha 145 is expected as (100 * 255
                                // + 72) / 145 = 176. Unassociated samples are expected exactly as
                                // stored.
                                want[size_t(k)] = kind == EXTRASAMPLE_UNASSALPHA ? uint8_t(v)
                                                  : al == 0 ? uint8_t(0)
                                                            : uint8_t(std::min<uint32_t>(255, (v * 255 + al / 2) / al));
                            }
                            want[3] = uint8_t(al);
                            EXPECT_EQ(Pixel(p, int32_t(x), int32_t(y)), want) << x << "," << y;
                        }
                }
}
