// The JPEG codec: header and resolution segments, reading with profiles, writing with its segments and
// settings, hostile files, and files exchanged with ImageMagick and Pillow both ways. libjpeg-turbo is
// the library here: decoded pixels are compared, never file bytes.
#include <gtest/gtest.h>

#include <cstdio>
// The stand-in declares INT32 as Windows does; libjpeg's own is not needed here.
#define XMD_H
#include <jpeglib.h>

#include <csetjmp>
#include <string>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTMath.h"
#include "framework/graphics/ZTImageFile.h"
#include "framework/graphics/ZTJpeg.h"
#include "framework/graphics/tests/ImageFileTestKit.h"
#include "framework/raster/ZTVOffscreen.h"
#include "testkit/IccTemporaryFolder.h"
#include "testkit/ImageTools.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;
using namespace imagetest;
using testkit::ImageTool;

namespace {

// The payload leaves out the marker and the two length bytes, so payload[k] is the byte at offset
// 4 + k from the segment's 0xFF. The index numbers in the tests below count this way.
struct Segment {
    int marker;
    std::vector<uint8_t> payload;
};

// The marker segments before the first scan.
std::vector<Segment> Segments(const std::vector<uint8_t>& jpeg) {
    std::vector<Segment> out;
    // Starts behind the two bytes of the start-of-image marker, which has no length field.
    size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        const int marker = jpeg[at + 1];
        // The big-endian length counts its own two bytes but not the marker: the payload runs from
        // at + 4 to at + 2 + n, where the next marker is expected.
        const size_t n = size_t(jpeg[at + 2] << 8 | jpeg[at + 3]);
        // A length below 2 cannot even cover itself, and one past the end would read outside the
        // vector. Either ends the walk, and the segments found so far are returned.
        if (n < 2 || at + 2 + n > jpeg.size()) break;
        out.push_back({marker, std::vector<uint8_t>(jpeg.begin() + long(at) + 4, jpeg.begin() + long(at + 2 + n))});
        // Scan data follows this header without any length, so stepping further would misread it.
        // The scan header itself is still in the result.
        if (marker == 0xDA) break;
        at += 2 + n;
    }
    return out;
}

// Reads big-endian without a bounds check: the caller must make sure that at + 3 lies inside b.
uint32_t Be32Of(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

std::vector<uint8_t> SegmentBytes(int marker, const std::vector<uint8_t>& payload) {
    // The length field includes itself. It has 16 bits, so a payload may hold at most 65533 bytes;
    // a longer one would wrap the length.
    const size_t n = payload.size() + 2;
    std::vector<uint8_t> s = {0xFF, uint8_t(marker), uint8_t(n >> 8), uint8_t(n)};
    s.insert(s.end(), payload.begin(), payload.end());
    return s;
}

// The file without its APP segments, with the given segments right after the start of image.
std::vector<uint8_t> WithSegments(const std::vector<uint8_t>& jpeg, const std::vector<std::vector<uint8_t>>& segments) {
    std::vector<uint8_t> out = {0xFF, 0xD8};
    for (const auto& s : segments) out.insert(out.end(), s.begin(), s.end());
    // Drops the unbroken run of APP0 to APP15 at the start. The first other marker ends the
    // skipping, and everything from there on is copied unchanged. The lengths are taken on trust,
    // so the input must be a well-formed file.
    size_t at = 2;
    while (jpeg[at] == 0xFF && jpeg[at + 1] >= 0xE0 && jpeg[at + 1] <= 0xEF) at += 2 + size_t(jpeg[at + 2] << 8 | jpeg[at + 3]);
    out.insert(out.end(), jpeg.begin() + long(at), jpeg.end());
    return out;
}

// Unit 0 gives just an aspect ratio, 1 means per inch and 2 per centimetre. The same density goes
// into both directions: 300 becomes 0x01 0x2C twice. The two closing zeros say that there is no
// thumbnail.
std::vector<uint8_t> Jfif(int unit, int density) {
    return SegmentBytes(0xE0, {'J', 'F', 'I', 'F', 0, 1, 1, uint8_t(unit), uint8_t(density >> 8), uint8_t(density),
                               uint8_t(density >> 8), uint8_t(density), 0, 0});
}

// A TIFF header with one directory holding XResolution and ResolutionUnit.
std::vector<uint8_t> ExifPayload(bool big, uint32_t numerator, uint32_t denominator, uint16_t unit) {
    // Header 8, entry count 2, two entries of 12, next-directory offset 4, rational 8: 46 bytes,
    // with the rational at 38. The next-directory offset stays zero, which ends the chain.
    std::vector<uint8_t> t(8 + 2 + 24 + 4 + 8, 0);
    // The high byte goes first in big-endian order and second in little-endian order: 300 is
    // stored as 01 2C or as 2C 01.
    auto p16 = [&](size_t at, uint32_t v) {
        t[at + (big ? 0 : 1)] = uint8_t(v >> 8);
        t[at + (big ? 1 : 0)] = uint8_t(v);
    };
    auto p32 = [&](size_t at, uint32_t v) {
        // i = 0 is the highest byte. It lands at offset 0 for big-endian and at offset 3 for
        // little-endian.
        for (int i = 0; i < 4; ++i) t[at + size_t(big ? i : 3 - i)] = uint8_t(v >> (24 - 8 * i));
    };
    t[0] = t[1] = big ? 'M' : 'I';
    // The TIFF signature 42, then the directory's offset, 8, right behind the header, and there
    // its count of two entries.
    p16(2, 42);
    p32(4, 8);
    p16(8, 2);
    // XResolution: type 5 is a rational, count 1. Its eight bytes do not fit the entry's four-byte
    // value field, so the field holds the offset 38 instead.
    p16(10, 282);
    p16(12, 5);
    p32(14, 1);
    p32(18, 38);
    // ResolutionUnit: type 3 is a 16-bit number. It fits the value field and sits in that field's
    // first two bytes in both byte orders, so the last two stay zero.
    p16(22, 296);
    p16(24, 3);
    p32(26, 1);
    p16(30, unit);
    p32(38, numerator);
    p32(42, denominator);
    return t;
}

std::vector<uint8_t> Exif(bool big, uint32_t n, uint32_t d, uint16_t unit) {
    // Offsets inside the TIFF data count from its own header, not from this six-byte identifier,
    // so the identifier can be put in front without changing them.
    std::vector<uint8_t> payload = {'E', 'x', 'i', 'f', 0, 0};
    const std::vector<uint8_t> t = ExifPayload(big, n, d, unit);
    payload.insert(payload.end(), t.begin(), t.end());
    return SegmentBytes(0xE1, payload);
}

// The resolution is 16.16 fixed point, so callers pass 300u << 16 for 300. Unit 1 is per inch, 2
// per centimetre.
std::vector<uint8_t> Photoshop(uint32_t fixed, uint16_t unit) {
    std::vector<uint8_t> p(std::begin("Photoshop 3.0"), std::end("Photoshop 3.0"));
    // A resource block: signature, id 0x03ED, an empty name padded to two bytes, the size 16, then
    // the record. The first four record bytes are the horizontal resolution. The vertical one is
    // left at zero, so a reader that took it would not arrive at the expected values.
    const uint8_t block[] = {'8', 'B', 'I', 'M', 0x03, 0xED, 0, 0, 0, 0, 0, 16,
                             uint8_t(fixed >> 24), uint8_t(fixed >> 16), uint8_t(fixed >> 8), uint8_t(fixed), 0,
                             uint8_t(unit), 0, 2, 0, 0, 0, 0, 0, 1, 0, 2};
    p.insert(p.end(), std::begin(block), std::end(block));
    return SegmentBytes(0xED, p);
}

// Gentle ramps without edges: a quality-100 file stays within a step or two of them.
RGBA Smooth(int32_t x, int32_t y) {
    // Within kWidth x kHeight no channel leaves its byte: red ends at 216, green at 221, and blue
    // stays between 61 and 202. A 600 x 600 image goes past 255 and wraps, which puts edges into
    // the ramps.
    return {uint8_t((x * 2 + y) / 4), uint8_t(20 + y * 3 / 4), uint8_t(128 + (x - y) / 4), 255};
}

// Neither side is a multiple of 8 or 16, so the files also have partly filled blocks at the right
// and bottom edges, with and without subsampling.
constexpr int32_t kWidth = 300, kHeight = 270;

double HeaderResolution(const std::vector<uint8_t>& jpeg) {
    ZTJpeg codec;
    std::unique_ptr<ZTImageFileParameter> p(codec.CreateParameter());
    auto in = MemoryStream(jpeg);
    p->SetImportStream(in.get(), 0, int32_t(jpeg.size()));
    // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
    // returns a value. After a failure the caller still gets whatever resolution the parameter
    // holds.
    EXPECT_TRUE(codec.ReadHeader(*p));
    return p->GetResolution();
}

// Folds the outcome into one number: 0 when nothing is thrown, a thrown uint16_t as it is, and a
// ZTException as its negated code, so that the two kinds stay apart. What f returns is dropped, so
// an empty image without an exception also counts as 0.
template <class F> int ReadFailure(F&& f) {
    try {
        f();
    } catch (uint16_t v) {
        return v;
    } catch (const ZTException& e) {
        return -e.GetCode();
    }
    return 0;
}

// A gray file of 640 progressive scans: every coefficient refined bit by bit.
std::vector<uint8_t> ManyScans() {
    std::vector<uint8_t> out;
    // With a null buffer and size 0, libjpeg allocates the output itself and leaves it to the
    // caller. That is why the bytes are copied to out first and mem is freed at the end.
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    // The error manager has to be in place before jpeg_create_compress, which may already report
    // through it.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = 16;
    c.image_height = 16;
    c.input_components = 1;
    c.in_color_space = JCS_GRAYSCALE;
    // The defaults depend on in_color_space, and they reset the scan script. So the colour space
    // is set before this call and scan_info after it.
    jpeg_set_defaults(&c);
    std::vector<jpeg_scan_info> scans;
    // 64 coefficients times 10 bit positions make the 640 scans. The DC coefficient, k = 0, comes
    // first, as the AC scans of a component may not precede it.
    for (int k = 0; k < 64; ++k)
        for (int al = 9; al >= 0; --al) {
            jpeg_scan_info s{};
            s.comps_in_scan = 1;
            s.Ss = k;
            s.Se = k;
            // The first scan of a coefficient has Ah = 0 and sends everything down to bit 9. Each
            // later one adds a single bit, so its Ah must equal the Al before it: for al = 8 it is
            // 9, for al = 0 it is 1.
            s.Ah = al == 9 ? 0 : al + 1;
            s.Al = al;
            scans.push_back(s);
        }
    // Taken once the vector is complete, since a later push_back could move the data. The vector
    // must live until the compression is finished.
    c.scan_info = scans.data();
    c.num_scans = int(scans.size());
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(16);
    for (int y = 0; y < 16; ++y) {
        // The largest value is 15 * 16 + 15 = 255, so nothing wraps.
        for (int x = 0; x < 16; ++x) row[size_t(x)] = uint8_t(x * 16 + y);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    out.assign(mem, mem + size);
    jpeg_destroy_compress(&c);
    free(mem);
    return out;
}

} // namespace

TEST(JpegCodec, ResolutionComesFromJfifThenExifThenPhotoshop) {
    // The density that the writer puts in does not matter: WithSegments drops the APP segments of
    // this file before each case adds its own.
    const std::vector<uint8_t> base = WriteToStream("jpg", MakeImage(17, 8, 8, Smooth), 16);
    struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> segments;
        double dpi;
    };
    // Where several segments are present their values differ, so the result shows which one won:
    // 96, 200 and 300 in the last row. Per-centimetre values are multiplied by 2.54, so 118 gives
    // 299.72. Exif unit 1 names no length, so the JFIF value stays.
    const Case cases[] = {
        {"no density", {}, 72.0},
        {"JFIF 1 dpi is ignored", {Jfif(1, 1)}, 72.0},
        {"JFIF 300 dpi", {Jfif(1, 300)}, 300.0},
        {"JFIF 118 per cm", {Jfif(2, 118)}, 299.72},
        {"JFIF aspect only", {Jfif(0, 300)}, 72.0},
        {"Exif MM over JFIF", {Jfif(1, 96), Exif(true, 300, 1, 2)}, 300.0},
        {"Exif II over JFIF", {Jfif(1, 96), Exif(false, 300, 1, 2)}, 300.0},
        {"Exif per cm", {Exif(true, 118, 1, 3)}, 299.72},
        {"Exif unknown unit", {Jfif(1, 96), Exif(true, 118, 1, 1)}, 96.0},
        {"Photoshop over both", {Jfif(1, 96), Exif(true, 200, 1, 2), Photoshop(300u << 16, 1)}, 300.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(HeaderResolution(WithSegments(base, c.segments)), c.dpi, 1e-9);
    }
}

TEST(JpegCodec, SegmentParsersStayInsideTheirBytes) {
    // Exif: directory and value offsets past the end, too few bytes for an entry.
    std::vector<uint8_t> exif = ExifPayload(true, 300, 1, 2);
    // The last argument is what comes back when no resolution can be read. 1.0 is used because no
    // segment here holds it, so a fallback can't be taken for a real result.
    EXPECT_EQ(ZTJpeg::ExifResolution(exif.data(), exif.size(), 1.0), 300.0);
    // Seven bytes end inside the directory offset, which takes up bytes 4 to 7.
    EXPECT_EQ(ZTJpeg::ExifResolution(exif.data(), 7, 1.0), 1.0);
    EXPECT_EQ(ZTJpeg::ExifResolution(exif.data(), 40, 1.0), 1.0);  // the rational lies past the end
    std::vector<uint8_t> far = exif;
    // This is the low byte of the big-endian directory offset: it changes from 8 to 240, far past
    // the 46 bytes.
    far[7] = 0xF0;
    EXPECT_EQ(ZTJpeg::ExifResolution(far.data(), far.size(), 1.0), 1.0);
    // Photoshop: a resolution block shorter than its 16 bytes, a name running past the end.
    const std::vector<uint8_t> ps = Photoshop(300u << 16, 1);
    // Skips the marker and length, 4 bytes, and the identifier with its closing zero, 14 bytes.
    // The parser is given the resource blocks alone.
    const std::vector<uint8_t> blocks(ps.begin() + 4 + 14, ps.end());
    EXPECT_EQ(ZTJpeg::PhotoshopResolution(blocks.data(), blocks.size(), 1.0), 300.0);
    std::vector<uint8_t> shortBlock = blocks;
    // The low byte of the block's size. Size and data are both cut to 8 bytes, so the block is
    // consistent in itself and just too short for a resolution record.
    shortBlock[11] = 8;
    shortBlock.resize(12 + 8);
    EXPECT_EQ(ZTJpeg::PhotoshopResolution(shortBlock.data(), shortBlock.size(), 1.0), 1.0);
    std::vector<uint8_t> longName = blocks;
    // The length byte of the block's name: 200 characters in a block of 28 bytes.
    longName[6] = 200;
    EXPECT_EQ(ZTJpeg::PhotoshopResolution(longName.data(), longName.size(), 1.0), 1.0);
    // Centimetres in a Photoshop block convert as the other segments do.
    const std::vector<uint8_t> cm = Photoshop(118u << 16, 2);
    EXPECT_NEAR(ZTJpeg::PhotoshopResolution(cm.data() + 18, cm.size() - 18, 1.0), 299.72, 1e-9);

    // Segments shorter than their identifier, or with the identifier running on: the file still reads.
    const std::vector<uint8_t> base = WriteToStream("jpg", MakeImage(17, 8, 8, Smooth), 16, 1, 300.0);
    const std::vector<uint8_t> shortIcc = {0xFF, 0xE2, 0x00, 0x06, 'I', 'C', 'C', '_'};
    const std::vector<uint8_t> shortPs = {0xFF, 0xED, 0x00, 0x04, 'P', 'h'};
    const std::vector<uint8_t> emptyApp = {0xFF, 0xE1, 0x00, 0x02};
    const std::vector<uint8_t> exifNoRest = SegmentBytes(0xE1, {'E', 'x', 'i', 'f', 0});
    // The odd segment stands before a good JFIF one. Base has lost its own density, so reading 300
    // shows that the walk got past the odd segment and went on at the right place.
    for (const auto& s : {shortIcc, shortPs, emptyApp, exifNoRest}) {
        const std::vector<uint8_t> file = WithSegments(base, {s, Jfif(1, 300)});
        EXPECT_NEAR(HeaderResolution(file), 300.0, 1e-9);
        EXPECT_TRUE(DecodeWithCodec(*std::make_unique<ZTJpeg>(), file));
    }
}

TEST(JpegCodec, WrittenFilesCarryTheirSettingsAndSegmentsInOrder) {
    testkit::RegisterIccTemporaryFolder();
    const std::string profileHost = HostPath("profile.icc");
    std::vector<uint8_t> profile(150000);
    // The shifted term grows by one every 512 bytes, while i * 7 repeats every 256. Without it,
    // data lost or moved by a multiple of 256 bytes would look the same.
    for (size_t i = 0; i < profile.size(); ++i) profile[i] = uint8_t(i * 7 + (i >> 9));
    WriteBytes(profileHost, profile);

    // RGB at 300 dpi: JFIF density and the Photoshop record, baseline with 1 x 1 sampling.
    const std::vector<uint8_t> rgb = WriteToStream("jpg", MakeImage(33, 40, 30, Smooth), 32, 1, 300.0);
    std::vector<Segment> s = Segments(rgb);
    ASSERT_GE(s.size(), 3u);
    EXPECT_EQ(s[0].marker, 0xE0);
    // Five identifier bytes and two version bytes come first, so the unit is at 7 and the
    // horizontal density at 8 and 9.
    EXPECT_EQ(s[0].payload[7], 1);
    EXPECT_EQ(s[0].payload[8] << 8 | s[0].payload[9], 300);
    EXPECT_EQ(s[1].marker, 0xED);
    EXPECT_EQ(s[1].payload, ZTJpeg::PhotoshopSegment(300.0));
    // 14 bytes of identifier and 12 of block header precede the fixed-point value.
    EXPECT_EQ(Be32Of(s[1].payload, 26), 300u * 65536u);
    bool sawFrame = false;
    for (const Segment& g : s) {
        EXPECT_NE(g.marker, 0xEE);
        EXPECT_NE(g.marker, 0xC2) << "progressive";
        // The payload of a baseline frame has precision, height and width in five bytes, then the
        // number of components. Each component takes three bytes, with its sampling factors in the
        // second: at 7, 10 and 13.
        if (g.marker == 0xC0) {
            sawFrame = true;
            EXPECT_EQ(g.payload[5], 3);
            for (int k = 0; k < 3; ++k) EXPECT_EQ(g.payload[size_t(7 + 3 * k)], 0x11) << "component " << k;
        }
    }
    EXPECT_TRUE(sawFrame);
    // The JFIF density is cut to a whole number, not rounded: 299.9 gives the low byte of 299,
    // 0x2B, where 300 would give 0x2C.
    EXPECT_EQ(Segments(WriteToStream("jpg", MakeImage(17, 4, 4, Smooth), 16, 1, 299.9))[0].payload[9], 299 & 0xFF);

    // CMYK with a profile: Exif, three ICC segments, Photoshop; no JFIF and no Adobe segment.
    auto parameter = std::make_shared<ZTJpegParameter>();
    // The parameter holds a path, not the profile's bytes. The same parameter is used again below
    // after the file has changed, and the result follows the file.
    parameter->SetProfilePath(FrameworkPath(profileHost));
    auto ink = MakeInkImage(20, 10, [](int32_t x, int32_t y) { return std::array<uint8_t, 5>{uint8_t(x * 9), uint8_t(y * 20), 40, 0, 255}; });
    const std::vector<uint8_t> cmyk = WriteToStream("jpg", ink, 64, 1, 72.0, parameter);
    s = Segments(cmyk);
    ASSERT_GE(s.size(), 5u);
    EXPECT_EQ(s[0].marker, 0xE1);
    EXPECT_EQ(s[0].payload, ZTJpeg::ExifSegment(72.0));
    // A full segment carries 65518 profile bytes behind its 14-byte head: 65518 + 65518 + 18964 =
    // 150000.
    const std::vector<size_t> sizes = {65518, 65518, 18964};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(s[1 + i].marker, 0xE2);
        // The explicit length 12 keeps the closing zero in the comparison. After it come the
        // segment's number, counted from 1, and the total, one byte each.
        EXPECT_EQ(std::string(s[1 + i].payload.begin(), s[1 + i].payload.begin() + 12), std::string("ICC_PROFILE\0", 12));
        EXPECT_EQ(s[1 + i].payload[12], i + 1);
        EXPECT_EQ(s[1 + i].payload[13], 3);
        EXPECT_EQ(s[1 + i].payload.size() - 14, sizes[i]);
    }
    EXPECT_EQ(s[4].marker, 0xED);
    for (const Segment& g : s) {
        EXPECT_NE(g.marker, 0xE0);
        EXPECT_NE(g.marker, 0xEE);
    }
    // The profile comes back whole from the three segments; the read entry points do not keep it.
    ZTString extracted;
    // extracted receives the path of a file that holds the profile, not the profile itself. The
    // path is turned into a host path before the bytes are compared.
    auto back = DecodeWithCodec(*std::make_unique<ZTJpeg>(), cmyk, nullptr, &extracted);
    ASSERT_TRUE(back);
    ASSERT_GT(extracted.GetLength(), 0);
    EXPECT_EQ(ReadBytes(w32c::ToUnixPath(extracted.GetView(), false)), profile);
    EXPECT_NE(std::string(w32c::ToUnixPath(extracted.GetView(), false)).find("tempIccProfile_"), std::string::npos);

    // An empty or missing profile file gives no segment, and the write succeeds.
    WriteBytes(profileHost, {});
    const std::vector<uint8_t> none = WriteToStream("jpg", MakeImage(33, 8, 8, Smooth), 32, 1, 72.0, parameter);
    for (const Segment& g : Segments(none)) EXPECT_NE(g.marker, 0xE2);
    parameter->SetProfilePath(FrameworkPath(HostPath("missing.icc")));
    const std::vector<uint8_t> missing = WriteToStream("jpg", MakeImage(33, 8, 8, Smooth), 32, 1, 72.0, parameter);
    for (const Segment& g : Segments(missing)) EXPECT_NE(g.marker, 0xE2);
}

TEST(JpegCodec, ProfilesTheSegmentsCannotCountOrTheReaderCannotHoldAreNotCut) {
    testkit::RegisterIccTemporaryFolder();
    const std::string profileHost = HostPath("large.icc");
    auto parameter = std::make_shared<ZTJpegParameter>();
    parameter->SetProfilePath(FrameworkPath(profileHost));
    auto image = MakeImage(33, 8, 8, Smooth);
    // 255 segments are written and read back whole; one byte more would need a 256th.
    std::vector<uint8_t> profile(255 * size_t(65518));
    for (size_t i = 0; i < profile.size(); ++i) profile[i] = uint8_t(i * 13 + (i >> 16));
    WriteBytes(profileHost, profile);
    const std::vector<uint8_t> full = WriteToStream("jpg", image, 32, 1, 72.0, parameter);
    const std::vector<Segment> s = Segments(full);
    size_t icc = 0;
    for (const Segment& g : s)
        if (g.marker == 0xE2) {
            ++icc;
            EXPECT_EQ(g.payload[13], 255);
        }
    EXPECT_EQ(icc, 255u);
    ZTString extracted;
    ASSERT_TRUE(DecodeWithCodec(*std::make_unique<ZTJpeg>(), full, nullptr, &extracted));
    EXPECT_TRUE(ReadBytes(w32c::ToUnixPath(extracted.GetView(), false)) == profile);
    profile.push_back(1);
    WriteBytes(profileHost, profile);
    // Starts as true, so the expectation holds only if the call itself reports the failure.
    bool ok = true;
    WriteToStream("jpg", image, 32, 1, 72.0, parameter, nullptr, &ok);
    EXPECT_FALSE(ok);

    // A file whose profile segments hold more than the reader keeps: no profile rather than its start.
    std::vector<uint8_t> chunk = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, 1, 1};
    // The largest payload a segment can have, 65519 bytes of it profile data. 257 of them make
    // 16838383 bytes, more than the profile above that came back whole. Each one claims to be
    // number 1 of 1.
    chunk.resize(65533, 0x5A);
    std::vector<std::vector<uint8_t>> segments(257, SegmentBytes(0xE2, chunk));
    const std::vector<uint8_t> hostile = WithSegments(WriteToStream("jpg", image, 32), segments);
    ZTString kept;
    // The picture must still decode: an oversized profile costs the file its profile and nothing
    // else.
    ASSERT_TRUE(DecodeWithCodec(*std::make_unique<ZTJpeg>(), hostile, nullptr, &kept));
    EXPECT_EQ(kept.GetLength(), 0);
}

TEST(JpegCodec, TheHeaderIsReadWithoutDecodingAScan) {
    // A progressive file cut right after its first scan header: the header still reads, the image does not
    // come whole.
    const std::string host = HostPath("progressive.jpg");
    ASSERT_TRUE(testkit::RunToolCommand("/usr/bin/python3 -c \"from PIL import Image; Image.new('RGB', (64, 48), (10, 200, 30))"
                                        ".save('" + host + "', progressive=True, dpi=(150, 150))\""));
    const std::vector<uint8_t> whole = ReadBytes(host);
    // Steps from marker to marker by the segment lengths, as Segments does, but keeps the offset,
    // which is needed for the cut.
    size_t sos = 2;
    while (sos + 4 < whole.size() && !(whole[sos] == 0xFF && whole[sos + 1] == 0xDA)) sos += 2 + size_t(whole[sos + 2] << 8 | whole[sos + 3]);
    ASSERT_LT(sos + 4, whole.size());
    // Two marker bytes plus the length reach exactly to the end of the scan header, so not one
    // byte of scan data is left.
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(sos + 2 + size_t(whole[sos + 2] << 8 | whole[sos + 3])));
    ZTJpeg codec;
    std::unique_ptr<ZTImageFileParameter> p(codec.CreateParameter());
    auto in = MemoryStream(cut);
    p->SetImportStream(in.get(), 0, int32_t(cut.size()));
    ASSERT_TRUE(codec.ReadHeader(*p));
    EXPECT_EQ(p->GetWidth(), 64);
    EXPECT_EQ(p->GetHeight(), 48);
    EXPECT_EQ(p->GetChannelOrder(), 32);
    EXPECT_EQ(p->GetResolution(), 150.0);
    // Without ICC segments the profile path stays empty.
    ZTString profile;
    // The codec that has just read the cut file is used again, so nothing from that file may
    // disturb this one.
    ASSERT_TRUE(DecodeWithCodec(codec, whole, nullptr, &profile));
    EXPECT_EQ(profile.GetLength(), 0);
}

TEST(JpegCodec, ExifRationalsAndRounding) {
    uint32_t n = 0, d = 0;
    // Numerator and denominator carry the same power of two, so 72 * 2^24 over 2^24 is exactly 72.
    ZTJpeg::ExifRational(72.0, n, d);
    EXPECT_EQ(n, 72u << 24);
    EXPECT_EQ(d, 1u << 24);
    ZTJpeg::ExifRational(300.0, n, d);
    EXPECT_EQ(double(n) / d, 300.0);
    // The numerator is unsigned and the sign is dropped. A value this large is stored over 1.
    ZTJpeg::ExifRational(-5e8, n, d);
    EXPECT_EQ(d, 1u);
    EXPECT_EQ(n, 500000000u);
    // Zero still gets a denominator other than zero, so a reader can divide by it.
    ZTJpeg::ExifRational(0.0, n, d);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(d, 1u << 30);
    EXPECT_EQ(RoundHalfUp(2.5), 3);
    EXPECT_EQ(RoundHalfUp(2.49999), 2);
    // Adding a half gives -2.2, which is cut towards zero. Rounding down instead would give -3.
    EXPECT_EQ(RoundHalfUp(-2.7), -2);
}

TEST(JpegCodec, PixelsAreCompositedOverWhiteAndInksFadeToNone) {
    // Whole 8 x 8 blocks of one colour come back within one step.
    auto rgb = MakeImage(33, 24, 8, [](int32_t x, int32_t) {
        return x < 8 ? RGBA{200, 100, 0, 128} : x < 16 ? RGBA{10, 20, 30, 0} : RGBA{1, 2, 3, 255};
    });
    const testkit::Plane back = ToPlane(ReadFromStream(WriteToStream("jpg", rgb, 33), "jpg"));
    const testkit::Plane want = PlaneOf(24, 8, [](int32_t x, int32_t) {
        // Half-transparent 200 over white: (200 * 128 + 255 * 127) / 255 = 227. With alpha 0 the
        // colour does not count and white remains.
        return x < 8 ? RGBA{227, 177, 127, 255} : x < 16 ? RGBA{255, 255, 255, 255} : RGBA{1, 2, 3, 255};
    });
    EXPECT_EQ(Difference(back, want, true, 1), "");

    // Inks: transparent pixels and blocks without data carry none; partial alpha fades them.
    auto ink = MakeInkImage(24, 8, [](int32_t x, int32_t) {
        return x < 8 ? std::array<uint8_t, 5>{200, 100, 50, 20, 0} : x < 16 ? std::array<uint8_t, 5>{200, 100, 50, 20, 128}
                     : std::array<uint8_t, 5>{200, 100, 50, 20, 255};
    });
    const testkit::Plane inks = ToInkPlane(DecodeWithCodec(*std::make_unique<ZTJpeg>(), WriteToStream("jpg", ink, 64)));
    // One row for each block of 8 columns, picked by x / 8. With alpha 128 the ink 200 becomes 200
    // * 128 / 255 = 100.
    const uint8_t expect[3][4] = {{0, 0, 0, 0}, {100, 50, 25, 10}, {200, 100, 50, 20}};
    for (int32_t x = 0; x < 24; ++x)
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(inks.At(4, x)[k], expect[x / 8][k], 1) << x << " ink " << k;
}

TEST(JpegCodec, AnAlphaOnlyImageBecomesAPictureOfItsMask) {
    auto mask = ZTVOffscreen::Create();
    mask->InitKind(16, 8, 1, 1);
    {
        // The braces end the accessor's life before the mask is handed to the writer.
        ZTVOffscreenAccessor a(mask.get());
        a.LockAll(1);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 16; ++x)
                if (a.PixelAddress(x, y)) *a.AlphaAddress() = x < 8 ? 255 : 0;
    }
    for (int32_t order : {33, 17}) {
        const std::vector<uint8_t> jpeg = WriteToStream("jpg", mask, order);
        ZTJpeg codec;
        std::unique_ptr<ZTImageFileParameter> p(codec.CreateParameter());
        auto in = MemoryStream(jpeg);
        p->SetImportStream(in.get(), 0, int32_t(jpeg.size()));
        ASSERT_TRUE(codec.ReadHeader(*p));
        // JPEG stores no alpha, so the orders 33 and 17 come back as 32 and 16.
        EXPECT_EQ(p->GetChannelOrder(), order == 33 ? 32 : 16);
        const testkit::Plane back = ToPlane(ReadFromStream(jpeg, "jpg", true));
        // At takes the row first. Column 2 had alpha 255 and comes out black, column 12 had alpha
        // 0 and comes out white.
        EXPECT_NEAR(back.At(3, 2)[0], 0, 1);
        EXPECT_NEAR(back.At(3, 12)[0], 255, 1);
    }
}

TEST(JpegCodec, CMYKFilesAreRefusedByTheReadEntryPoints) {
    auto ink = MakeInkImage(8, 8, [](int32_t, int32_t) { return std::array<uint8_t, 5>{1, 2, 3, 4, 255}; });
    const std::vector<uint8_t> jpeg = WriteToStream("jpg", ink, 64);
    // The refusal is an empty result, not an exception, which would fail this test. The codec
    // itself does decode the same bytes.
    EXPECT_FALSE(ReadFromStream(jpeg, "jpg"));
    EXPECT_TRUE(DecodeWithCodec(*std::make_unique<ZTJpeg>(), jpeg));
}

TEST(JpegCodec, FailuresAndCancelling) {
    auto image = MakeImage(33, 600, 600, Smooth);
    // A stream that fails part way: false, nothing thrown.
    {
        auto stream = std::make_shared<FailingStream>(5000);
        ZTExportStream out(stream);
        int32_t written = 0;
        EXPECT_FALSE(WriteImageStream(out, 0, ZTString("jpg"), image, 32, 1, 72.0, true, &written));
    }
    bool ok = true;
    // A cancelled write counts as failed, unlike the cancelled read at the end of this test.
    WriteToStream("jpg", image, 32, 1, 0.0, nullptr, CancelledProgress(), &ok);
    EXPECT_FALSE(ok);

    const std::vector<uint8_t> jpeg = WriteToStream("jpg", image, 32);
    // PNG bytes, an empty input, a file cut inside its header: the value 100.
    const std::vector<uint8_t> png = WriteToStream("png", MakeImage(33, 4, 4, Smooth), 33);
    EXPECT_EQ(ReadFailure([&] { ReadFromStream(png, "jpg"); }), 100);
    EXPECT_EQ(ReadFailure([&] { ReadFromStream(std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 2), "jpg"); }), 100);
    EXPECT_EQ(ReadFailure([&] { ReadFromStream(std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 150), "jpg"); }), 100);
    {
        auto in = MemoryStream(jpeg);
        // The stream has data, but the length passed for the image is 0.
        EXPECT_EQ(ReadFailure([&] { ReadImageData(*in, 0, 0, ZTString("jpg"), false, 0, false, 0, false, nullptr); }), 100);
    }
    // Cut after the header: read to the end with the missing rows as libjpeg fills them.
    const std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + long(jpeg.size() / 3));
    auto partial = ReadFromStream(cut, "jpg");
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->GetHeight(), 600);

    // An embedded image stops at its own bytes: the second file after it is not read as its rest.
    std::vector<uint8_t> two = cut;
    two.insert(two.end(), jpeg.begin(), jpeg.end());
    auto in = MemoryStream(two);
    auto first = ReadImageData(*in, 0, int32_t(cut.size()), ZTString("jpg"), false, 0, false, 0, false, nullptr);
    ASSERT_TRUE(first);
    // Compared without tolerance: had the reader gone on into the second file, the rows after the
    // cut would hold other pixels than those of the cut file alone.
    EXPECT_EQ(Difference(ToPlane(first), ToPlane(partial)), "");

    // Cancelling reads the first band only and still succeeds.
    ZTJpeg codec;
    std::unique_ptr<ZTImageFileParameter> p(codec.CreateParameter());
    auto whole = MemoryStream(jpeg);
    p->SetImportStream(whole.get(), 0, int32_t(jpeg.size()));
    const auto progress = CancelledProgress();
    p->SetProgress(progress);
    ASSERT_TRUE(codec.ReadHeader(*p));
    auto target = ZTVOffscreen::Create();
    // Read fills an image that the caller provides, so its size must match the header's 600 x 600.
    target->InitKind(600, 600, 1, 33);
    p->SetImage(target.get());
    EXPECT_TRUE(codec.Read(*p));
    EXPECT_NEAR(ToPlane(target).At(10, 10)[0], Smooth(10, 10).r, 3);
    // Blocks get their memory as rows arrive. The last one having none shows that reading stopped
    // before the bottom, while the pixel in row 10 proves the first band was stored.
    EXPECT_FALSE(target->IsBlockAllocated(target->GetBlockCount() - 1));
}

TEST(JpegCodec, HostileFilesAreRefusedCleanly) {
    const std::vector<uint8_t> jpeg = WriteToStream("jpg", MakeImage(33, 32, 16, Smooth), 32);
    // The frame's sizes past the limit.
    std::vector<uint8_t> huge = jpeg;
    for (size_t at = 2; at + 9 < huge.size(); at += 2 + size_t(huge[at + 2] << 8 | huge[at + 3]))
        if (huge[at + 1] == 0xC0) {
            // Behind marker, length and precision, height is at offsets 5 and 6 and width at 7 and
            // 8. Both become 0xFFF0 = 65520, more than the 65500 that libjpeg accepts.
            huge[at + 5] = huge[at + 7] = 0xFF;
            huge[at + 6] = huge[at + 8] = 0xF0;
            break;
        }
    EXPECT_EQ(ReadFailure([&] { ReadFromStream(huge, "jpg"); }), 100);
    // Segment lengths out of range: 0 and 1 count as empty (the bytes after them are skipped to the next
    // marker); lengths past the file's end swallow the frame.
    for (const auto& [length, failure] : {std::pair{0x0000, 0}, std::pair{0x0001, 0}, std::pair{0x00FF, 100},
                                          std::pair{0xFF00, 100}, std::pair{0xFFFF, 100}}) {
        // The six bytes that follow would need the length 8. The jpeg is appended without its own
        // start-of-image marker, as one already stands in front.
        std::vector<uint8_t> bad = {0xFF, 0xD8, 0xFF, 0xE1, uint8_t(length >> 8), uint8_t(length), 'E', 'x', 'i', 'f', 0, 0};
        bad.insert(bad.end(), jpeg.begin() + 2, jpeg.end());
        EXPECT_EQ(ReadFailure([&] { ReadFromStream(bad, "jpg"); }), failure) << length;
    }
    // Too many progressive scans: refused before the file is decoded scan after scan.
    const std::vector<uint8_t> scans = ManyScans();
    // The file is tiny and its scans follow each other correctly; their number alone is the reason
    // to refuse it.
    EXPECT_EQ(ReadFailure([&] { ReadFromStream(scans, "jpg"); }), 100);
}

namespace {

// Each command reads rgb.png and writes out.jpg in the folder it is run in. dpi is what our reader
// must report for the result.
struct ToolFile {
    const char* name;
    const char* command;
    double dpi;
};

// 72 stands where the command sets no density. 150 per centimetre is 150 * 2.54 = 381.
const ToolFile kToolFiles[] = {
    {"pillow-progressive", "/usr/bin/python3 -c \"from PIL import Image; Image.open('rgb.png').save('out.jpg', quality=90, progressive=True)\"", 72.0},
    {"pillow-420", "/usr/bin/python3 -c \"from PIL import Image; Image.open('rgb.png').save('out.jpg', quality=80, subsampling=2, dpi=(300, 300))\"", 300.0},
    {"pillow-gray", "/usr/bin/python3 -c \"from PIL import Image; Image.open('rgb.png').convert('L').save('out.jpg')\"", 72.0},
    {"magick-420", "/usr/bin/convert rgb.png -quality 75 -sampling-factor 4:2:0 out.jpg", 72.0},
    {"magick-progressive", "/usr/bin/convert rgb.png -interlace JPEG -density 150 -units PixelsPerCentimeter out.jpg", 381.0},
    {"magick-gray", "/usr/bin/convert rgb.png -colorspace Gray -density 96 -units PixelsPerInch out.jpg", 96.0},
};

// Pillow decodes with the same library and the same settings: the planes are equal.
testkit::Plane PillowInks(const std::string& path) {
    // The script prints the mode so that a file Pillow opened as RGB or gray is noticed, instead
    // of being compared as inks.
    const auto lines = testkit::RunPythonWithPlanes("import sys\nfrom PIL import Image\n"
                                                    "im = Image.open(sys.stdin.readline().strip())\n"
                                                    "save_plane('inks', np.asarray(im))\nprint(im.mode)\n",
                                                    {path});
    EXPECT_EQ(lines, std::vector<std::string>{"CMYK"});
    return testkit::ReadPlane("inks");
}

} // namespace

TEST(JpegExchange, FilesMadeByImageMagickAndPillowReadAsPillowReadsThem) {
    // Has to come before the commands, which open their source picture by its bare name.
    ASSERT_EQ(testkit::RunPythonWithPlanes(kToolSources), std::vector<std::string>{"ok"});
    for (const ToolFile& f : kToolFiles) {
        SCOPED_TRACE(f.name);
        const std::string out = HostPath("out.jpg");
        // All commands write the same name. Without the removal, a command that wrote nothing
        // would leave the previous file to be tested.
        std::remove(out.c_str());
        ASSERT_TRUE(testkit::RunToolCommand("cd '" + testkit::CurrentPrefix() + "' && " + f.command));
        double dpi = 0;
        auto image = ReadImageFile(FrameworkPath(out), true, 33, true, 1, false, &dpi);
        ASSERT_TRUE(image);
        EXPECT_NEAR(dpi, f.dpi, 1e-9);
        EXPECT_EQ(Difference(ToPlane(image), testkit::DecodeImageWithTool(out, ImageTool::kPillow)), "");
        // Pillow must match exactly, ImageMagick within one step.
        EXPECT_EQ(Difference(ToPlane(image), testkit::DecodeImageWithTool(out, ImageTool::kImageMagick), true, 1), "");
    }
    // CMYK files of both tools, with their Adobe segment: inks as Pillow reads them.
    for (const char* command : {"/usr/bin/python3 -c \"from PIL import Image; Image.open('rgb.png').convert('CMYK').save('out.jpg')\"",
                                "/usr/bin/convert rgb.png -colorspace CMYK out.jpg"}) {
        SCOPED_TRACE(command);
        const std::string out = HostPath("out.jpg");
        ASSERT_TRUE(testkit::RunToolCommand("cd '" + testkit::CurrentPrefix() + "' && " + command));
        auto image = DecodeWithCodec(*std::make_unique<ZTJpeg>(), ReadBytes(out));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->GetChannelOrder(), 65);
        EXPECT_EQ(Difference(ToInkPlane(image), PillowInks(out)), "");
    }
}

TEST(JpegExchange, FilesWeWriteAreReadByImageMagickAndPillow) {
    testkit::RegisterIccTemporaryFolder();
    const std::string srgb = "/usr/share/color/icc/sRGB.icc";
    auto source = MakeImage(33, kWidth, kHeight, Smooth);
    struct Case {
        const char* name;
        // imageOrder is the layout of the picture in memory, order the one asked of the file,
        // which has no alpha.
        int32_t imageOrder, order;
        int32_t subsampling;
        bool profile;
    };
    for (const Case& c : {Case{"gray", 17, 16, 0x444, false}, Case{"rgb", 33, 32, 0x444, true},
                          Case{"rgb-422", 33, 32, 0x422, false}, Case{"rgb-420", 33, 32, 0x420, false}}) {
        SCOPED_TRACE(c.name);
        auto parameter = std::make_shared<ZTJpegParameter>();
        parameter->SetSubsampling(c.subsampling);
        if (c.profile) parameter->SetProfilePath(FrameworkPath(srgb));
        const std::vector<uint8_t> jpeg =
            WriteToStream("jpg", c.imageOrder == 17 ? MakeImage(17, kWidth, kHeight, Smooth) : source, c.order, 1, 300.0, parameter);
        // Each case has its own file name, so a failed case's file is not overwritten by the next
        // one.
        const std::string host = HostPath(std::string(c.name) + ".jpg");
        WriteBytes(host, jpeg);
        const testkit::Plane ours = ToPlane(ReadFromStream(jpeg, "jpg", true));
        EXPECT_EQ(Difference(ours, testkit::DecodeImageWithTool(host, ImageTool::kPillow)), "");
        EXPECT_EQ(Difference(ours, testkit::DecodeImageWithTool(host, ImageTool::kImageMagick), true, 1), "");
        // Close to the source: quality 100 (the colour conversion alone moves values by a few steps).
        const testkit::Plane want = PlaneOf(kWidth, kHeight, [&](int32_t x, int32_t y) {
            RGBA p = Smooth(x, y);
            // The gray source takes its values from the red ramp, so that ramp is expected in all
            // three channels.
            if (c.imageOrder == 17) p.g = p.b = p.r;
            return p;
        });
        // Subsampled colour is shared by two pixels (4:2:2) or by four (4:2:0), so those cases may
        // be further off.
        EXPECT_EQ(Difference(ours, want, true, c.subsampling == 0x444 ? 4 : 12), "");
        std::string verbose;
        ASSERT_TRUE(testkit::RunToolCommandOutput("/usr/bin/identify -verbose '" + host + "'", verbose));
        EXPECT_NE(verbose.find("Resolution: 300x300"), std::string::npos);
        EXPECT_NE(verbose.find("Units: PixelsPerInch"), std::string::npos);
        if (c.profile) {
            // The size ImageMagick reports must be that of the whole profile file, so no part was
            // lost on the way into the segments.
            EXPECT_NE(verbose.find("Profile-icc: " + std::to_string(ReadBytes(srgb).size()) + " bytes"), std::string::npos);
        }
    }
    // CMYK: Pillow and ImageMagick see the inks we wrote (stored inverted, without Adobe segment).
    auto ink = MakeInkImage(64, 48, [](int32_t x, int32_t y) {
        // For 64 x 48 pixels the inks reach at most 252, 235, 220 and 63, so none wraps.
        return std::array<uint8_t, 5>{uint8_t(x * 4), uint8_t(y * 5), uint8_t((x + y) * 2), uint8_t(x ^ y), 255};
    });
    const std::vector<uint8_t> cmyk = WriteToStream("jpg", ink, 64, 1, 300.0);
    const std::string host = HostPath("cmyk.jpg");
    WriteBytes(host, cmyk);
    // Pillow takes every CMYK file for inverted, as ours are.
    const testkit::Plane pillow = PillowInks(host);
    EXPECT_EQ(Difference(ToInkPlane(DecodeWithCodec(*std::make_unique<ZTJpeg>(), cmyk)), pillow), "");
    std::string verbose;
    ASSERT_TRUE(testkit::RunToolCommandOutput("/usr/bin/identify -verbose '" + host + "'", verbose));
    EXPECT_NE(verbose.find("Colorspace: CMYK"), std::string::npos);
    // CMYK files are written without a JFIF segment, so this density must come from one of the
    // other segments.
    EXPECT_NE(verbose.find("Resolution: 300x300"), std::string::npos);
    EXPECT_NE(verbose.find("exif: 72 bytes"), std::string::npos);
}
