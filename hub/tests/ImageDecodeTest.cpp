// Decoding into offscreens (a scripted decoder and real GIF data): the rounded resolution, ink images,
// conversions, the size cap before anything is allocated; and the choice of an image file.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTExportStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/graphics/ZTImageFile.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "hub/services/RDImageRoutines.h"
#include "hub/tests/HubTestKit.h"
#include "win32compat/testing/TestDialogs.h"

using namespace Zantor;
using namespace Zantor::Rhodane;
namespace td = w32c::testdialogs;

namespace {

// Reports the header it is given and fills every pixel with one colour value.
class ScriptedDecoder : public ZTImageFile {
public:
    // The defaults describe a 4 x 3 picture that decodes without trouble. Each test overrides just
    // the fields it is about, before the decode asks for the header.
    int32_t width = 4, height = 3, order = 32, depth = 1;
    bool oneBit = false;
    double resolution = 72.0;
    uint8_t value = 0x5A;
    // Counts calls of Read. A test that expects a refusal checks for 0 here, which shows that the
    // header alone decided.
    int32_t reads = 0;
    bool CanWriteChannelOrder(int32_t) const override { return false; }
    bool CanWriteDepth(int32_t) const override { return false; }
    bool Supports1Bit() const override { return true; }
    ZTImageFileParameter* CreateParameter() const override { return new ZTImageFileParameter(false); }
    int32_t ProgressSteps(const ZTImageFileParameter*) const override { return height; }
    // Always succeeds, so a null result in these tests comes from the values reported or from the
    // arguments, not from a failed header read.
    bool ReadHeader(ZTImageFileParameter& p) override {
        p.SetWidth(width);
        p.SetHeight(height);
        p.SetChannelOrder(order);
        p.SetBytesPerChannel(depth);
        p.SetOneBit(oneBit);
        p.SetResolution(resolution);
        return true;
    }
    bool Read(ZTImageFileParameter& p) override {
        ++reads;
        ZTVOffscreen* image = p.GetImage();
        if (!image) return false;
        const int32_t order = image->GetChannelOrder();
        // The colour count follows from the order's bits: 33 is 0x21 and gives 3, 17 is 0x11 and
        // gives 1, 65 is 0x41 and gives 4. An order with none of these bits gives 0, and no colour
        // byte is written.
        const int32_t colours = (order & 0x10) ? 1 : (order & 0x20) ? 3 : (order & 0x40) ? 4 : 0;
        ZTVOffscreenAccessor a(image);
        a.LockAll(1);
        for (int32_t y = 0; y < image->GetHeight(); ++y)
            for (int32_t x = 0; x < image->GetWidth(); ++x) {
                // PixelAddress also moves the accessor: the colour and alpha addresses below
                // belong to the pixel it was last asked for.
                if (!a.PixelAddress(x, y)) continue;
                // Fills bytes, not channels. At depth 2 a three-colour pixel takes 3 * 2 = 6
                // bytes, and each channel reads 0x5A5A.
                std::memset(a.ColorAddress(), value, size_t(colours * image->GetChannelDepth()));
                std::memset(a.AlphaAddress(), 0xFF, size_t(image->GetChannelDepth()));
            }
        a.Unlock();
        return true;
    }
    bool Write(ZTImageFileParameter&) override { return false; }
};

// Runs one decode with a fresh parameter. The single convert flag is passed on twice, once for the
// kind and once for the depth, so the tests switch both together.
std::shared_ptr<ZTVOffscreen> Decode(ScriptedDecoder& decoder, int32_t kind, bool convert, int32_t depth,
                                     bool admitInk, double* resolution) {
    ZTImageFileParameter parameter(false);
    return DecodeImage(decoder, parameter, kind, convert, depth, convert, 0, admitInk, resolution);
}

// The first colour byte and the alpha byte of a pixel.
std::pair<int, int> FirstByteAndAlpha(ZTVOffscreen& image, int32_t x, int32_t y) {
    ZTVOffscreenAccessor a(&image);
    a.LockAll(0);
    // No byte can equal -1, so a pixel without an address fails the caller's comparison.
    if (!a.PixelAddress(x, y)) return {-1, -1};
    const std::pair<int, int> p{a.ColorAddress()[0], a.AlphaAddress()[0]};
    a.Unlock();
    return p;
}

// The pixel cap outlives a single test, so it is set back after each one. Zero does not mean an
// empty or unlimited cap: the tests that leave it alone still read a 2 x 1 GIF and refuse one of
// 20000 x 20000.
class SizeCap : public ::testing::Test {
protected:
    void TearDown() override { SetMaxImagePixels(0); }
};

TEST(ImageDecoding, TheResolutionGoesOutRoundedToOneDecimal) {
    struct Case {
        double reported, expected;
    };
    // 71.96 is 719.6 tenths and rounds up to 720, giving 72.0, while 71.94 is 719.4 tenths and
    // rounds down to 719, giving 71.9. A reported 0 stays 0 and is not replaced by a default.
    for (const Case& c : {Case{71.96, 72.0}, {71.94, 71.9}, {96.0, 96.0}, {0.0, 0.0}}) {
        ScriptedDecoder decoder;
        decoder.resolution = c.reported;
        // Starts at a value no case expects, so a resolution that is never written fails the
        // check.
        double resolution = -1;
        auto image = Decode(decoder, 33, true, 1, false, &resolution);
        ASSERT_NE(image, nullptr) << c.reported;
        EXPECT_NEAR(resolution, c.expected, 1e-9) << c.reported;
    }
    ScriptedDecoder decoder;
    EXPECT_NE(Decode(decoder, 33, true, 1, false, nullptr), nullptr) << "the resolution may be left out";
}

TEST(ImageDecoding, KindAndDepthAreConvertedOnlyWhenAsked) {
    struct Case {
        int32_t order, depth, wantedKind, wantedDepth;
        bool convert;
        int32_t kind, resultDepth;
    };
    // The offscreen's kind has the lowest bit set even where the header's order lacks it:
    // unconverted, 16 comes out as 17 although 33 was wanted. The last case asks for kind 17 at
    // depth 2 without conversion and keeps its own 33 and 1.
    for (const Case& c : {Case{32, 1, 33, 1, true, 33, 1}, {16, 1, 33, 1, true, 33, 1}, {16, 1, 33, 1, false, 17, 1},
                          {32, 1, 33, 2, true, 33, 2}, {32, 2, 17, 1, true, 17, 1}, {33, 1, 17, 2, false, 33, 1}}) {
        ScriptedDecoder decoder;
        decoder.order = c.order;
        decoder.depth = c.depth;
        auto image = Decode(decoder, c.wantedKind, c.convert, c.wantedDepth, false, nullptr);
        ASSERT_NE(image, nullptr) << c.order << " " << c.wantedKind;
        EXPECT_EQ(image->GetChannelOrder(), c.kind) << c.order << " " << c.wantedKind;
        EXPECT_EQ(image->GetChannelDepth(), c.resultDepth) << c.order << " " << c.wantedKind;
        EXPECT_EQ(image->GetWidth(), 4);
        EXPECT_EQ(image->GetHeight(), 3);
    }
    // The decoded values survive the copy into the wanted layout.
    ScriptedDecoder decoder;
    auto image = Decode(decoder, 33, true, 1, false, nullptr);
    ASSERT_NE(image, nullptr);
    // Column 3 of row 2 is the last pixel of the 4 x 3 picture, so the copy has to reach the far
    // corner.
    EXPECT_EQ(FirstByteAndAlpha(*image, 3, 2), std::make_pair(0x5A, 0xFF));
    // A height reported negative (stored top-down) is laid out by its absolute value.
    decoder.height = -5;
    image = Decode(decoder, 33, true, 1, false, nullptr);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetHeight(), 5);
}

TEST(ImageDecoding, InkImagesOnlyWhenAdmitted) {
    ScriptedDecoder refused;
    refused.order = 0x40;
    // 65 is the reported 0x40 with the lowest bit set, and no conversion is asked for. The same
    // call succeeds below with admitInk true, so that flag alone makes the difference.
    EXPECT_EQ(Decode(refused, 65, false, 1, false, nullptr), nullptr);
    EXPECT_EQ(refused.reads, 0) << "refused before decoding";
    ScriptedDecoder admitted;
    admitted.order = 0x40;
    auto image = Decode(admitted, 65, false, 1, true, nullptr);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetChannelOrder(), 65);
    EXPECT_EQ(admitted.reads, 1);
}

TEST_F(SizeCap, AHeaderBeyondTheCapIsRefusedBeforeAnyOffscreenIsMade) {
    struct Case {
        int32_t width, height;
        bool oneBit;
    };
    // A crafted header may ask for billions of pixels: the decoder is never handed a target.
    for (const Case& c : {Case{100000, 100000, false}, {65535, 65535, true}, {INT32_MAX, 2, false},
                          {16385, 16384, false}, {0, 10, false}, {10, 0, false}}) {
        // The products need more than 32 bits: 65535 * 65535 is 4294836225, which would wrap to
        // -131071 and pass a plain comparison, and INT32_MAX * 2 would wrap to -2. 16385 * 16384
        // is one row of 16384 beyond 2^28. The one-bit case is refused as well, though its pixels
        // would pack eight to a byte. A zero side is refused too.
        ScriptedDecoder decoder;
        decoder.width = c.width;
        decoder.height = c.height;
        decoder.oneBit = c.oneBit;
        EXPECT_EQ(Decode(decoder, 33, true, 1, false, nullptr), nullptr) << c.width << " x " << c.height;
        EXPECT_EQ(decoder.reads, 0) << c.width << " x " << c.height;
    }
    // The cap is the framework's setting.
    SetMaxImagePixels(12);
    ScriptedDecoder within;
    EXPECT_NE(Decode(within, 33, true, 1, false, nullptr), nullptr) << "4 x 3 is 12 pixels";
    ScriptedDecoder beyond;
    // The cap has to be compared with the absolute height: 4 * -4 is -16, which would slip under
    // 12.
    beyond.height = -4;
    EXPECT_EQ(Decode(beyond, 33, true, 1, false, nullptr), nullptr) << "4 x 4 is more than 12";
    EXPECT_EQ(beyond.reads, 0);
}

// ---- GIF data ----

void Put16(std::vector<uint8_t>& out, int v) {
    // GIF stores its 16-bit numbers low byte first: 20000 is 0x4E20 and goes out as 0x20, 0x4E.
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// A screen of the given size holding one 1 x 1 image of colour index 0 (white) at its origin.
std::vector<uint8_t> OnePixelGif(int screenWidth, int screenHeight) {
    std::vector<uint8_t> g = {'G', 'I', 'F', '8', '9', 'a'};
    Put16(g, screenWidth);
    Put16(g, screenHeight);
    // 0x80 announces a global colour table, and its zero size bits mean two entries. After the
    // background index and the aspect byte come white as index 0 and black as index 1.
    g.insert(g.end(), {0x80, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0});
    // The image descriptor: its separator, then left, top, width and height.
    g.push_back(0x2C);
    Put16(g, 0);
    Put16(g, 0);
    Put16(g, 1);
    Put16(g, 1);
    // Neither a local colour table nor interlacing. The codes that follow are 3 bits wide and
    // packed from the lowest bit: clear is 4, the index 0, end is 5, so 4 + (0 << 3) + (5 << 6) =
    // 0x144, stored as 0x44, 0x01.
    g.push_back(0);
    // Minimum code size 2: clear, index 0, end.
    g.insert(g.end(), {2, 2, 0x44, 0x01, 0, 0x3B});
    return g;
}

std::unique_ptr<ZTImportStream> StreamOf(const std::vector<uint8_t>& bytes) {
    auto data = std::make_shared<ZTDataStream>();
    {
        // The inner scope ends the writer before a reader is opened on the same data.
        ZTExportStream out(data);
        out.WriteBytes(bytes.data(), int32_t(bytes.size()));
    }
    return std::make_unique<ZTImportStream>(data);
}

TEST_F(SizeCap, GifDataInsideALargerRecordIsReadAsThePageCheckAsks) {
    std::vector<uint8_t> record = {9, 9, 9, 9, 9};
    const std::vector<uint8_t> gif = OnePixelGif(2, 1);
    record.insert(record.end(), gif.begin(), gif.end());
    record.insert(record.end(), {7, 7, 7});
    auto in = StreamOf(record);
    double resolution = 0;
    // The GIF is 35 bytes long and fills bytes 5 to 39 of the 43-byte record. The foreign bytes on
    // both sides would spoil the read if the offset were ignored.
    auto image = ReadGifImage(*in, 5, int32_t(gif.size()), 33, true, 1, true, 0, &resolution);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetChannelOrder(), 33);
    EXPECT_EQ(image->GetChannelDepth(), 1);
    EXPECT_EQ(image->GetWidth(), 2);
    EXPECT_EQ(image->GetHeight(), 1);
    // The GIF data states no resolution, so 72 is what the reader supplies.
    EXPECT_DOUBLE_EQ(resolution, 72.0);
    EXPECT_EQ(FirstByteAndAlpha(*image, 0, 0), std::make_pair(0xFF, 0xFF));
}

TEST_F(SizeCap, AnOversizedOrBrokenGifIsRefused) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> cut = OnePixelGif(1, 1);
    // Twelve bytes end inside the screen descriptor, after the width and height but before the
    // colour table.
    cut.resize(12);
    std::vector<uint8_t> notGif = OnePixelGif(1, 1);
    notGif[0] = 'P';
    // 20000 x 20000 is 400 million pixels, which still fits in 32 bits, so this case tests the cap
    // itself and not an overflow.
    for (const Case& c : {Case{"a 65535 x 65535 screen", OnePixelGif(65535, 65535)},
                          Case{"a 20000 x 20000 screen", OnePixelGif(20000, 20000)}, Case{"cut short", cut},
                          Case{"no signature", notGif}}) {
        auto in = StreamOf(c.bytes);
        EXPECT_EQ(ReadGifImage(*in, 0, int32_t(c.bytes.size()), 33, true, 1, true, 0, nullptr), nullptr) << c.what;
    }
    SetMaxImagePixels(1);
    // The image inside is only 1 x 1. The screen's two pixels are what exceeds the cap of 1.
    const std::vector<uint8_t> two = OnePixelGif(2, 1);
    auto in = StreamOf(two);
    EXPECT_EQ(ReadGifImage(*in, 0, int32_t(two.size()), 33, true, 1, true, 0, nullptr), nullptr)
        << "the cap is the framework's setting";
    const std::vector<uint8_t> one = OnePixelGif(1, 1);
    in = StreamOf(one);
    EXPECT_NE(ReadGifImage(*in, 0, int32_t(one.size()), 33, true, 1, true, 0, nullptr), nullptr);
    // The same stream and length were accepted just above, so the negative offset is the only
    // reason to refuse.
    EXPECT_EQ(ReadGifImage(*in, -1, int32_t(one.size()), 33, true, 1, true, 0, nullptr), nullptr);
    // Twenty of the 35 bytes end right after the image separator. The rest is present in the
    // stream but outside the range given.
    EXPECT_EQ(ReadGifImage(*in, 0, 20, 33, true, 1, true, 0, nullptr), nullptr)
        << "the range ends inside the data: nothing past it is read";
}

// ---- Choosing an image file ----

class ImageFileChoice : public hubtest::HubServices {
protected:
    void SetUp() override {
        HubServices::SetUp();
        // The scripted answers and recorded requests are shared by all tests, so they are cleared
        // on both sides of each one; the request counts below rely on that.
        td::Reset();
    }
    void TearDown() override {
        td::Reset();
        HubServices::TearDown();
    }
};

TEST_F(ImageFileChoice, OneFileWithTheCallersFilterAndTheHubTitle) {
    // The answer has to be scripted before the call that opens the dialog.
    td::Choose({u"C:\\Pictures\\cover.png"});
    ZTString path;
    ASSERT_TRUE(ChooseImageFile(path, ZTString("PNG image|*.png|JPEG image|*.jpg")));
    EXPECT_EQ(path.GetView(), u"C:\\Pictures\\cover.png");
    ASSERT_EQ(td::Requests().size(), 1u);
    const auto& request = td::Requests()[0];
    EXPECT_EQ(request.kind, w32c::dialogs::Kind::Open);
    EXPECT_EQ(request.title, u"Choose an Image");
    EXPECT_EQ(request.initialFolder, u"");
    EXPECT_EQ(request.fileName, u"");
    EXPECT_EQ(request.flags & OFN_ALLOWMULTISELECT, 0u) << "one file only";
    // The filter text alternates labels and patterns between bars, so its four parts make two
    // filters.
    ASSERT_EQ(request.filters.size(), 2u);
    EXPECT_EQ(request.filters[0].first, u"PNG image");
    EXPECT_EQ(request.filters[0].second, u"*.png");
    EXPECT_EQ(request.filters[1].second, u"*.jpg");
}

TEST_F(ImageFileChoice, ACancelGivesFalseAndAnEmptyPath) {
    td::Cancel();
    // Starts with a path, so the length check below shows that a cancel clears it and does not
    // merely leave it alone.
    ZTString path("C:\\earlier.png");
    EXPECT_FALSE(ChooseImageFile(path, ZTString("PNG image|*.png")));
    EXPECT_EQ(path.GetLength(), 0);
    // The dialog was opened once, so the false comes from the cancel and not from an earlier
    // refusal.
    EXPECT_EQ(td::Requests().size(), 1u);
}

} // namespace
