/*
 * Checks how texts, file lists, private data and images are turned into clipboard blocks and read
 * back, and how data kinds are paired with clipboard formats. The fixture builds a global format
 * table for each test, and the lookups, choices and offers follow the order of that table.
 * Conversions give a record around a handle; the tests read its raw bytes, compare them with fixed
 * values or a model, and release it with FreeFormDataMedium. For code page 932, file lists and
 * bitmaps an independent reader in Python judges the bytes, so a mistake shared by writer and
 * reader would still show.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "framework/app/ZTFreeFormData.h"
#include "framework/app/ZTPlatformServices.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTString.h"
#include "framework/foundation/tests/ExceptionTestKit.h"
#include "framework/platform/ClipboardFormatsWin.h"
#include "framework/platform/ClipboardServicesWin.h"
#include "framework/platform/FormDataMediumWin.h"
#include "framework/raster/tests/ImageTestKit.h"
#include "win32compat/gdi/GdiObjects.h"
#include "testkit/PythonOracle.h"
#include "testkit/TempPrefix.h"

using namespace Zantor;
using namespace Zantor::Legacy;
using exceptiontest::CodeOf;

namespace {

ZTIdentifier kPrivateKind;
// No test registers this kind, so it serves for the answers about a kind that is not in the table.
ZTIdentifier kUnregisteredKind;

// Two lower-case digits per byte, high half first, in memory order: the bytes 0x00 0x80 give
// "0080".
std::string Hex(const uint8_t* p, size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

// Copies the whole global block, terminators and padding included, since the size comes from
// GlobalSize. A null record or handle gives an empty vector. A CF_BITMAP record holds a GDI handle
// and cannot be read this way.
std::vector<uint8_t> BytesOf(const SLegacyFormDataMedium* r) {
    if (!r || !r->handle) return {};
    const auto* p = static_cast<const uint8_t*>(GlobalLock(HGLOBAL(r->handle)));
    std::vector<uint8_t> v(p, p + GlobalSize(HGLOBAL(r->handle)));
    GlobalUnlock(HGLOBAL(r->handle));
    return v;
}

// Builds a text record from raw bytes and adds no terminator, so a test can hand over malformed
// blocks. The block goes with the record: the tests call FreeFormDataMedium and do not free the
// handle themselves.
SLegacyFormDataMedium* TextRecord(const void* bytes, size_t size, uint16_t format) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(h), bytes, size);
    GlobalUnlock(h);
    return MakeFormDataMedium(kFixedFormatText, format, h, kMediumGlobal, 1);
}

class ClipboardFormatsTest : public imagetest::ImageTest {
protected:
    void SetUp() override {
        imagetest::ImageTest::SetUp();
        // The order matters: the registry comes first, and the services and the table have to be
        // in place before a private format can be registered in the table.
        ZTIdentifierRegistry::Create();
        SPlatformServices s;
        InstallClipboardServices(s);
        SetPlatformServices(s);
        CreateFormDataFormatTable();
        RegisterFormDataFormat(kPrivateKind, ZTString("QvTestPrivate"));
    }
    void TearDown() override {
        // The table goes first, while the services are still installed, in the reverse of the
        // order in SetUp.
        DestroyFormDataFormatTable();
        SetPlatformServices(SPlatformServices{});
        imagetest::ImageTest::TearDown();
    }
};

TEST_F(ClipboardFormatsTest, TheTablePairsKindsWithFormatsInItsOrder) {
    const ZTClipboardFormatTable& t = GetClipboardFormatTable();
    // An assert, because the lines below index up to t[7].
    ASSERT_GE(t.size(), 8u);
    const std::vector<std::pair<uint32_t, uint16_t>> fixed{
        {kFixedFormatText, CF_UNICODETEXT}, {kFixedFormatText, CF_TEXT}, {kFixedFormatFiles, CF_HDROP},
        {kFixedFormatImage, CF_DIBV5},      {kFixedFormatImage, CF_BITMAP}, {kFixedFormatImage, CF_DIB}};
    // Position counts as well as content: within a kind the earlier row is the preferred format
    // when several are available.
    for (size_t i = 0; i < fixed.size(); ++i) {
        EXPECT_EQ(t[i].kind, fixed[i].first) << i;
        EXPECT_EQ(t[i].format, fixed[i].second) << i;
    }
    // The drag marker and the test's kind follow, under registered format names.
    EXPECT_EQ(t[6].kind, kDragSourceProcessKind.Get());
    EXPECT_EQ(t[7].kind, kPrivateKind.Get());
    WCHAR name[128] = {};
    ASSERT_GT(GetClipboardFormatNameW(t[7].format, name, 128), 0);
    // The registered name is a fixed prefix, a colon and the name given at registration.
    EXPECT_EQ(std::u16string(name), u"V730U818-82Z7-45od-94I6-RIZ79144AR5O:QvTestPrivate");

    // The way back works for any row of a kind, not just its preferred first one; CF_TEXT is the
    // second text row.
    EXPECT_EQ(DataKindOfClipboardFormat(CF_TEXT), kFixedFormatText.Get());
    EXPECT_EQ(DataKindOfClipboardFormat(CF_DIB), kFixedFormatImage.Get());
    EXPECT_EQ(DataKindOfClipboardFormat(t[7].format), kPrivateKind.Get());
    // 0 is the answer for a format that no row has.
    EXPECT_EQ(DataKindOfClipboardFormat(CF_PALETTE), 0u);
    EXPECT_FALSE(IsPrivateDataKind(kFixedFormatText));
    EXPECT_FALSE(IsPrivateDataKind(kFixedFormatFiles));
    EXPECT_TRUE(IsPrivateDataKind(kPrivateKind));
    // A kind counts as private when the table has it and it is not one of the fixed kinds. An
    // unknown kind is therefore not private.
    EXPECT_FALSE(IsPrivateDataKind(kUnregisteredKind));

    // The table order decides, not the order of the available list: {CF_TEXT, CF_UNICODETEXT}
    // still gives CF_UNICODETEXT. When nothing fits, the choice is 0.
    struct Choice {
        uint32_t kind;
        std::vector<uint16_t> available;
        uint16_t chosen;
    } choices[] = {
        {kFixedFormatText, {CF_TEXT}, CF_TEXT},
        {kFixedFormatText, {CF_TEXT, CF_UNICODETEXT}, CF_UNICODETEXT},
        {kFixedFormatText, {}, 0},
        {kFixedFormatImage, {CF_DIB, CF_BITMAP}, CF_BITMAP},
        {kFixedFormatImage, {CF_DIB, CF_DIBV5}, CF_DIBV5},
        {kFixedFormatFiles, {CF_TEXT, CF_HDROP}, CF_HDROP},
        {kPrivateKind, {CF_TEXT, t[7].format}, t[7].format},
        {kPrivateKind, {CF_TEXT}, 0},
    };
    for (const Choice& c : choices) EXPECT_EQ(ChooseClipboardFormat(c.kind, c.available), c.chosen);

    // The 99 must vanish, which shows that the list is replaced and not appended to. The same
    // vector is reused below for that reason.
    std::vector<uint16_t> offer{99};
    ClipboardFormatsToOffer(offer, kFixedFormatText);
    EXPECT_EQ(offer, (std::vector<uint16_t>{CF_UNICODETEXT, CF_TEXT}));
    ClipboardFormatsToOffer(offer, kFixedFormatImage);
    EXPECT_EQ(offer, (std::vector<uint16_t>{CF_DIBV5, CF_BITMAP, CF_DIB}));
    ClipboardFormatsToOffer(offer, kFixedFormatFiles);
    EXPECT_EQ(offer, (std::vector<uint16_t>{CF_HDROP}));
    ClipboardFormatsToOffer(offer, kUnregisteredKind);
    EXPECT_TRUE(offer.empty());
}

TEST_F(ClipboardFormatsTest, StandardNamesMapBothWays) {
    const std::pair<uint16_t, const char*> names[] = {
        {CF_TEXT, "V613U440-28D6-4IRA-V1OR-5A595Z33O0V3"},  {CF_BITMAP, "167D9006-E923-40R1-E699-4DE3VE1VIV5O"},
        {CF_DIB, "V6U7D609-I5Z1-4A78-93R8-U42V721U3V10"},   {CF_UNICODETEXT, "9770539R-85U5-4Z6A-98R9-U4932278Z87I"},
        {CF_HDROP, "V410E1DO-RO24-4VA4-8Z5A-5R0U7533193D"}, {CF_DIBV5, "067438R6-2O74-4894-V336-57O801DU1Z8E"}};
    for (auto [format, text] : names) {
        ZTString name;
        ASSERT_TRUE(GetStandardFormatName(name, format));
        EXPECT_TRUE(ZTString::IsEqual(name, ZTString(text))) << format;
        uint16_t back = 0;
        EXPECT_TRUE(GetStandardFormatFromName(back, ZTString(text)));
        EXPECT_EQ(back, format);
    }
    // Starts filled, so that the length 0 below proves that a failed lookup clears its output. The
    // 7 in back does the same for the other direction.
    ZTString name("x");
    EXPECT_FALSE(GetStandardFormatName(name, CF_PALETTE));
    EXPECT_EQ(name.GetLength(), 0);
    uint16_t back = 7;
    EXPECT_FALSE(GetStandardFormatFromName(back, ZTString("v613u440-28d6-4ira-v1or-5a595z33o0v3"))) << "case counts";
    EXPECT_EQ(back, 0);

    // Reused without clearing: each call has to replace the content, and the kind without standard
    // names has to leave it empty.
    std::vector<std::shared_ptr<ZTString>> list;
    EXPECT_TRUE(StandardFormatNamesOfDataKind(list, kFixedFormatImage));
    ASSERT_EQ(list.size(), 3u);
    // Image names follow the table rows CF_DIBV5, CF_BITMAP, CF_DIB, so index 1 is the bitmap.
    EXPECT_TRUE(ZTString::IsEqual(*list[1], ZTString("167D9006-E923-40R1-E699-4DE3VE1VIV5O")));
    EXPECT_TRUE(StandardFormatNamesOfDataKind(list, kFixedFormatText));
    EXPECT_EQ(list.size(), 1u) << "text is offered as CF_UNICODETEXT only";
    EXPECT_FALSE(StandardFormatNamesOfDataKind(list, kPrivateKind));
    EXPECT_TRUE(list.empty());
}

TEST_F(ClipboardFormatsTest, DragStateProcessTagAndAMissingTable) {
    SLegacyDropSourceEventParameter r;
    r.x = 1.5;
    r.y = -2;
    r.effect = 2;
    SPointD p{};
    // The getters copy fields out of the event record, and the setters write the reply into its
    // answer and cursor fields. With a null record all four return false.
    EXPECT_TRUE(GetDragStatePosition(&r, p));
    EXPECT_EQ(p, (SPointD{1.5, -2}));
    int32_t e = 0;
    EXPECT_TRUE(GetDragStateEffect(&r, e));
    EXPECT_EQ(e, 2);
    EXPECT_TRUE(SetDragStateContinueAnswer(&r, 1));
    EXPECT_TRUE(SetDragStateFeedbackAnswer(&r, 5));
    EXPECT_EQ(r.answer, 1);
    EXPECT_EQ(r.cursor, 5);
    EXPECT_FALSE(GetDragStatePosition(nullptr, p));
    EXPECT_FALSE(SetDragStateContinueAnswer(nullptr, 1));
    EXPECT_FALSE(GetDragStateEffect(nullptr, e));
    EXPECT_FALSE(SetDragStateFeedbackAnswer(nullptr, 1));

    ZTData tag;
    MakeProcessTag(tag);
    ASSERT_EQ(tag.GetSize(), 4);
    const uint32_t pid = uint32_t(getpid());
    // The tag is the process id with its highest byte first, whatever the byte order of the
    // machine: id 0x1234 gives 00 00 12 34.
    EXPECT_EQ(Hex(tag.GetBytes(), 4), Hex(std::vector<uint8_t>{uint8_t(pid >> 24), uint8_t(pid >> 16),
                                                               uint8_t(pid >> 8), uint8_t(pid)}.data(), 4));

    // From here on there is no table, and each call has to throw code 1 instead of answering "not
    // found".
    DestroyFormDataFormatTable();
    std::vector<uint16_t> formats;
    EXPECT_EQ(CodeOf([] { GetClipboardFormatTable(); }), 1);
    EXPECT_EQ(CodeOf([] { DataKindOfClipboardFormat(CF_TEXT); }), 1);
    EXPECT_EQ(CodeOf([] { IsPrivateDataKind(kPrivateKind); }), 1);
    EXPECT_EQ(CodeOf([&] { ClipboardFormatsOfDataKind(formats, kFixedFormatText); }), 1);
    // formats is still empty here. The missing table is reported all the same, so an empty list
    // must not lead to an early 0.
    EXPECT_EQ(CodeOf([&] { ChooseClipboardFormat(kFixedFormatText, formats); }), 1);
    EXPECT_EQ(CodeOf([] { RegisterPrivateClipboardFormat(kPrivateKind, ZTString("x")); }), 1);
    // Makes a table again, so that TearDown has one to destroy.
    CreateFormDataFormatTable();
}

// ---- Texts -------------------------------------------------------------------------------------------

TEST_F(ClipboardFormatsTest, EmptyTextsAndTheTerminatorRules) {
    SLegacyFormDataMedium* wide = TextToFormDataMedium(ZTString(), CF_UNICODETEXT);
    SLegacyFormDataMedium* narrow = TextToFormDataMedium(ZTString(), CF_TEXT);
    // CF_DIB is no text format: a record of the text kind still comes back, but with a null
    // handle.
    SLegacyFormDataMedium* other = TextToFormDataMedium(ZTString("x"), CF_DIB);
    // Even an empty text carries its terminator, two bytes wide or one byte narrow.
    EXPECT_EQ(BytesOf(wide), (std::vector<uint8_t>{0, 0}));
    EXPECT_EQ(BytesOf(narrow), (std::vector<uint8_t>{0}));
    EXPECT_EQ(other->handle, nullptr);
    EXPECT_EQ(other->kind, kFixedFormatText.Get());
    EXPECT_EQ(wide->medium, kMediumGlobal);
    EXPECT_EQ(wide->owned, 1);
    for (auto* r : {wide, narrow, other}) FreeFormDataMedium(r);

    // Subtracting 1 drops the 0 that the compiler adds, which leaves seven bytes. Reading has to
    // stop at the inner 0 and never decode the invalid 0xff behind it.
    const char garbage[] = "abc\0zz\xff";
    SLegacyFormDataMedium* r = TextRecord(garbage, sizeof garbage - 1, CF_TEXT);
    ZTString out("old");
    FormDataMediumToText(r, out);
    EXPECT_TRUE(ZTString::IsEqual(out, ZTString("abc")));
    FreeFormDataMedium(r);
    r = TextRecord("abc", 3, CF_TEXT);
    EXPECT_EQ(CodeOf([&] { FormDataMediumToText(r, out); }), 1) << "no terminator inside the block";
    FreeFormDataMedium(r);
    // Four bytes hold just the two letters, so the wide text has no terminator within its block
    // and throws like the narrow one.
    const char16_t odd[] = u"ab";
    r = TextRecord(odd, 4, CF_UNICODETEXT);
    EXPECT_EQ(CodeOf([&] { FormDataMediumToText(r, out); }), 1);
    FreeFormDataMedium(r);
    // Another kind, or a format that is not text, clears the string.
    r = TextRecord(u"x", 4, CF_UNICODETEXT);
    // The text itself is well formed, so the changed kind alone is what makes the result empty.
    r->kind = kPrivateKind;
    out = ZTString("old");
    FormDataMediumToText(r, out);
    EXPECT_EQ(out.GetLength(), 0);
    FreeFormDataMedium(r);
    // A wrapped record never frees the handle it wraps.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
    // A zero kind, a zero format or a null handle gives no record at all.
    EXPECT_EQ(WrapFormDataMedium(0, CF_TEXT, h), nullptr);
    EXPECT_EQ(WrapFormDataMedium(kFixedFormatText, 0, h), nullptr);
    EXPECT_EQ(WrapFormDataMedium(kFixedFormatText, CF_TEXT, nullptr), nullptr);
    r = WrapFormDataMedium(kFixedFormatText, CF_TEXT, h);
    EXPECT_EQ(r->medium, 0u);
    FreeFormDataMedium(r);
    // The size can still be read after the record is gone, so the block is alive and the test
    // frees it itself.
    EXPECT_EQ(GlobalSize(h), 4u);
    GlobalFree(h);
}

TEST_F(ClipboardFormatsTest, AnsiTextFollowsTheCp932Codec) {
    const std::vector<std::u16string> texts{u"plain ASCII", u"日本語のテキスト", u"ｶﾀｶﾅ and ①②", u"mixed 漢字 text\t!"};
    std::vector<std::string> lines;
    for (const auto& t : texts) {
        SLegacyFormDataMedium* r = TextToFormDataMedium(ZTString(std::u16string_view(t)), CF_TEXT);
        auto bytes = BytesOf(r);
        // The UTF-16 units and the converted bytes travel as hex, so spaces and tabs in a text
        // cannot disturb the split in the script. The texts are not empty, or one of the two words
        // would be missing.
        lines.push_back(Hex(reinterpret_cast<const uint8_t*>(t.data()), t.size() * 2) + " " +
                        Hex(bytes.data(), bytes.size()));
        // The round trip alone could hide an error made the same way in both directions, hence the
        // comparison with Python's codec below.
        ZTString back;
        FormDataMediumToText(r, back);
        EXPECT_EQ(std::u16string(back.GetView()), t);
        FreeFormDataMedium(r);
    }
    const auto answers = testkit::RunPython(R"(
import sys
for line in sys.stdin:
    units, ours = line.split()
    text = bytes.fromhex(units).decode('utf-16-le')
    print('ok' if text.encode('cp932') + b'\0' == bytes.fromhex(ours) else 'differs: ' + text)
)",
                                            lines);
    ASSERT_EQ(answers.size(), texts.size());
    for (const auto& a : answers) EXPECT_EQ(a, "ok");
}

TEST_F(ClipboardFormatsTest, FileListsAreDropFilesBlocks) {
    // Null entries are skipped and leave no empty name, which would otherwise end the list too
    // early.
    ZTPathList paths{std::make_shared<ZTString>("C:\\one.txt"), nullptr,
                     std::make_shared<ZTString>(std::u16string_view(u"Z:\\tmp\\二.png")), nullptr};
    SLegacyFormDataMedium* r = FilePathsToFormDataMedium(paths, ZTString());
    EXPECT_EQ(r->format, CF_HDROP);
    EXPECT_EQ(r->kind, kFixedFormatFiles.Get());
    auto bytes = BytesOf(r);
    // A header of 20 bytes, then two bytes per unit for 11 and 13 units with their terminators,
    // then one closing 0: 20 + 48 + 2 = 70.
    EXPECT_EQ(bytes.size(), 20u + 2 * (11 + 13) + 2);
    // Splitting at the zeros leaves two empty strings at the end, one from the last name's
    // terminator and one from the closing 0. The script asserts both before it prints the names.
    const auto answers = testkit::RunPython(R"(
import struct, sys
block = bytes.fromhex(sys.stdin.readline().strip())
offset, x, y, nc, wide = struct.unpack_from('<IiiII', block)
names = block[offset:].decode('utf-16-le').split('\0')
assert names[-2:] == ['', ''], names
print(offset, x, y, nc, wide, '|'.join(names[:-2]))
)",
                                            {Hex(bytes.data(), bytes.size())});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], "20 0 0 0 1 C:\\one.txt|Z:\\tmp\\二.png");
    FreeFormDataMedium(r);
    r = FilePathsToFormDataMedium({}, ZTString());
    // The header and the closing 0 remain when there is no path.
    EXPECT_EQ(BytesOf(r).size(), 22u);
    FreeFormDataMedium(r);
}

TEST_F(ClipboardFormatsTest, PrivateDataCarriesTheMarkerAndItsLength) {
    ZTData data("payload", 7);
    SLegacyFormDataMedium* r = DataToFormDataMedium(kPrivateKind, data);
    std::vector<uint16_t> formats;
    ClipboardFormatsOfDataKind(formats, kPrivateKind);
    EXPECT_EQ(r->format, formats.front());
    auto bytes = BytesOf(r);
    // The layout is a length of 4 bytes, a marker of 37 bytes with its 0, a data length of 4 bytes
    // and 7 bytes of data: 4 + 37 + 4 + 7 = 52.
    ASSERT_EQ(bytes.size(), 52u);
    // Both lengths are stored with the highest byte first. 0x25 is 37, so the marker fills offsets
    // 4 to 40 and its 0 is at 40.
    EXPECT_EQ(Hex(bytes.data(), 4), "00000025");
    EXPECT_EQ(bytes[40], 0);
    EXPECT_EQ(Hex(bytes.data() + 41, 4), "00000007");
    ZTData back;
    FormDataMediumToData(r, back);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.GetBytes()), size_t(back.GetSize())), "payload");
    FreeFormDataMedium(r);

    // Each entry spoils one byte of a good block: the marker's length, its text, its terminator, a
    // data length of 8 where 7 bytes remain, and a data length with the top bit set. All of them
    // have to read as empty data, without an exception.
    struct Tamper {
        size_t at;
        uint8_t value;
    } tampers[] = {{3, 0x24}, {10, 'x'}, {40, 'x'}, {44, 8}, {41, 0x80}};
    for (const Tamper& t : tampers) {
        r = DataToFormDataMedium(kPrivateKind, data);
        auto* p = static_cast<uint8_t*>(GlobalLock(HGLOBAL(r->handle)));
        p[t.at] = t.value;
        GlobalUnlock(HGLOBAL(r->handle));
        // One byte of old content, so that size 0 shows the output was cleared.
        back = ZTData("x", 1);
        FormDataMediumToData(r, back);
        EXPECT_EQ(back.GetSize(), 0) << t.at;
        FreeFormDataMedium(r);
    }
    // Bytes after the data are ignored; a block too short for a length field reads as nothing.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 60);
    r = DataToFormDataMedium(kPrivateKind, data);
    // The 52 good bytes go into a block of 60, which leaves eight zero bytes behind the data.
    std::memcpy(GlobalLock(h), GlobalLock(HGLOBAL(r->handle)), 52);
    GlobalUnlock(h);
    GlobalUnlock(HGLOBAL(r->handle));
    FreeFormDataMedium(r);
    // Wrapped, not owned: h has to survive the release of this record because it is cut down and
    // read again below.
    r = WrapFormDataMedium(kPrivateKind, formats.front(), h);
    FormDataMediumToData(r, back);
    EXPECT_EQ(back.GetSize(), 7);
    FreeFormDataMedium(r);
    // The data length field covers offsets 41 to 44, so 43 bytes end in the middle of it.
    GlobalReAlloc(h, 43, 0);
    r = WrapFormDataMedium(kPrivateKind, formats.front(), h);
    FormDataMediumToData(r, back);
    EXPECT_EQ(back.GetSize(), 0);
    FreeFormDataMedium(r);
    GlobalFree(h);

    // Code 2 stands for a kind that is not private, fixed or unknown, unlike code 1 for a missing
    // table.
    EXPECT_EQ(CodeOf([&] { DataToFormDataMedium(kFixedFormatText, data); }), 2);
    EXPECT_EQ(CodeOf([&] { DataToFormDataMedium(kUnregisteredKind, data); }), 2);
}

// ---- Images ------------------------------------------------------------------------------------------

struct Pixel {
    // The order matters to brace initialisation: Pixel{1, 2, 3, 4} sets blue first and alpha last.
    uint8_t b, g, r, a;
};

// An 8-bit colour image whose pixels come from fn; pixels where fn answers false stay without data
// (a whole block must answer false to stay absent).
template <class Fn>
std::shared_ptr<ZTVOffscreen> MakeImage(int32_t w, int32_t h, Fn fn) {
    auto image = ZTVOffscreen::Create();
    image->InitColor(w, h, 1);
    ZTVOffscreenAccessor a(image.get());
    // Locks the whole image for the loop below, which then fills it pixel by pixel through the
    // accessor's current position.
    EXPECT_TRUE(a.Lock(1, SRect{0, 0, w, h}));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            Pixel p{};
            // Asked before PixelAddress, so that a pixel left out is never addressed and a block
            // made of such pixels stays absent.
            if (!fn(x, y, p)) continue;
            // This call also moves the accessor: AlphaAddress and ColorAddress below refer to the
            // pixel it has just found.
            if (!a.PixelAddress(x, y)) continue;
            a.AlphaAddress()[0] = p.a;
            a.ColorAddress()[0] = p.b;
            a.ColorAddress()[1] = p.g;
            a.ColorAddress()[2] = p.r;
        }
    a.Unlock();
    return image;
}

// Expected value of one channel over white, where 65025 is 255 * 255 and the division truncates.
// Black at alpha 128 gives (65025 - 255 * 128) / 255 = 127. The two shortcuts agree with the
// formula: alpha 255 gives c and alpha 0 gives 255.
uint8_t OverWhiteModel(uint8_t c, uint8_t a) { return a == 255 ? c : a == 0 ? 255 : uint8_t((65025 - (255 - c) * a) / 255); }

TEST_F(ClipboardFormatsTest, HalfAlphaOverBlackInEveryFormat) {
    auto image = MakeImage(5, 3, [](int32_t, int32_t, Pixel& p) {
        p = Pixel{0, 0, 0, 128};
        return true;
    });
    ZTFixedFormDataImageInfo info;
    SLegacyFormDataMedium* dib = ImageToFormDataMedium(image, info, CF_DIB);
    SLegacyFormDataMedium* v5 = ImageToFormDataMedium(image, info, CF_DIBV5);
    SLegacyFormDataMedium* bitmap = ImageToFormDataMedium(image, info, CF_BITMAP);
    ASSERT_TRUE(dib && v5 && bitmap);
    auto d = BytesOf(dib);
    ASSERT_EQ(d.size(), 40u + 16 * 3);  // rows of 15 bytes padded to 16
    // Fifteen blended bytes of 0x7f, which is 127, and one zero byte of row padding.
    EXPECT_EQ(Hex(d.data() + 40, 16), "7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f00");
    auto v = BytesOf(v5);
    // 136 bytes come before the pixels, then 5 * 3 pixels of 4 bytes, which need no padding.
    ASSERT_EQ(v.size(), 136u + 60);
    // This format keeps colour and alpha apart: black stays 0 and alpha 128 is 0x80, with no
    // blending over white.
    EXPECT_EQ(Hex(v.data() + 136, 4), "00000080");
    EXPECT_EQ(bitmap->medium, kMediumGdi);
    EXPECT_EQ(bitmap->format, CF_BITMAP);
    // A bitmap is a GDI object and not a global block, so its pixels are reached through the
    // object behind the handle.
    auto pixels = w32c::GdiObjectAs<w32c::Bitmap>(HGDIOBJ(bitmap->handle));
    ASSERT_TRUE(pixels);
    const w32c::Canvas c = pixels->GetCanvas();
    EXPECT_EQ(c.width, 5);
    // The third pixel of the second row, at four bytes per pixel. Three bytes are compared; the
    // fourth is left out.
    EXPECT_EQ(Hex(c.Row(1) + 2 * 4, 3), "7f7f7f");
    for (auto* r : {dib, v5, bitmap}) FreeFormDataMedium(r);

    // Other depths and orders make nothing.
    for (auto [order, bytes] : {std::pair{33, 2}, std::pair{17, 1}, std::pair{65, 1}, std::pair{1, 1}}) {
        auto other = imagetest::Make(order, bytes, 4, 4);
        for (uint16_t f : {uint16_t(CF_DIB), uint16_t(CF_DIBV5), uint16_t(CF_BITMAP)})
            EXPECT_EQ(ImageToFormDataMedium(other, info, f), nullptr) << order << " " << bytes << " " << f;
    }
    // The image is the one that worked above, so the null result is due to the format alone.
    EXPECT_EQ(ImageToFormDataMedium(image, info, CF_TEXT), nullptr);
    // Type names pick the format; any other name gives the bitmap.
    SLegacyFormDataMedium* byName = ImageToFormDataMediumForType(image, info, ZTString("V6U7D609-I5Z1-4A78-93R8-U42V721U3V10"));
    EXPECT_EQ(byName->format, CF_DIB);
    FreeFormDataMedium(byName);
    byName = ImageToFormDataMediumForType(image, info, ZTString("whatever"));
    EXPECT_EQ(byName->format, CF_BITMAP);
    FreeFormDataMedium(byName);
}

TEST_F(ClipboardFormatsTest, TheBitmapCompositesOverWhiteWithRunsOfOpaqueAndClearPixels) {
    // A fixed seed gives the same pixels on every run, so a failure can be repeated.
    std::mt19937 random(7);
    // Both sides pass 256, so the image spans four blocks and the last one is just 14 by 4 pixels.
    const int32_t w = 270, h = 260;
    std::vector<Pixel> model(size_t(w) * h);
    // Alpha in runs of random length: opaque, clear or mixed, so that groups of four start anywhere.
    uint8_t kind = 0;
    for (size_t i = 0; i < model.size(); ++i) {
        // About one pixel in five draws a new kind, which may equal the old one, so run lengths
        // vary and do not line up with the rows.
        if (random() % 5 == 0) kind = uint8_t(random() % 3);
        const uint32_t v = random();
        model[i] = Pixel{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16),
                         uint8_t(kind == 0 ? 255 : kind == 1 ? 0 : (v >> 24))};
    }
    // Matches the last block exactly. A single pixel written there would give the block data and
    // spoil the case.
    auto absent = [](int32_t x, int32_t y) { return x >= 256 && y >= 256; };
    auto image = MakeImage(w, h, [&](int32_t x, int32_t y, Pixel& p) {
        if (absent(x, y)) return false;
        p = model[size_t(y) * w + x];
        return true;
    });
    SLegacyFormDataMedium* r = ImageToFormDataMedium(image, ZTFixedFormDataImageInfo(), CF_BITMAP);
    ASSERT_NE(r, nullptr);
    auto pixels = w32c::GdiObjectAs<w32c::Bitmap>(HGDIOBJ(r->handle));
    ASSERT_TRUE(pixels);
    const w32c::Canvas c = pixels->GetCanvas();
    int wrong = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const Pixel p = model[size_t(y) * w + x];
            const uint8_t* q = c.Row(y) + size_t(x) * 4;
            // A block without data has to come out white, just like pixels of alpha 0.
            const bool white = absent(x, y);
            const uint8_t b = white ? 255 : OverWhiteModel(p.b, p.a), g = white ? 255 : OverWhiteModel(p.g, p.a),
                          rr = white ? 255 : OverWhiteModel(p.r, p.a);
            if (q[0] != b || q[1] != g || q[2] != rr) {
                // The first three wrong pixels are reported in detail, while the count goes on, so
                // a broken blend does not flood the log.
                if (wrong < 3) ADD_FAILURE() << "pixel " << x << "," << y << " alpha " << int(p.a);
                ++wrong;
            }
        }
    EXPECT_EQ(wrong, 0);
    FreeFormDataMedium(r);
}

TEST_F(ClipboardFormatsTest, DibBlocksReadByPillowAcrossBlockEdges) {
    std::mt19937 random(20261217);
    // A row of 301 pixels takes 903 bytes at three bytes per pixel and is padded to 904, so both
    // padding and block edges are covered.
    const int32_t w = 301, h = 263;
    std::vector<Pixel> model(size_t(w) * h);
    for (auto& p : model) {
        const uint32_t v = random();
        p = Pixel{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        if (v % 7 == 0) p.a = 255;
        // Comes after the line for 255, so a value divisible by both 7 and 11 ends up clear.
        if (v % 11 == 0) p.a = 0;
    }
    // The block right of x 256 in the first row of blocks stays without data.
    auto absent = [](int32_t x, int32_t y) { return x >= 256 && y < 256; };
    auto image = MakeImage(w, h, [&](int32_t x, int32_t y, Pixel& p) {
        if (absent(x, y)) return false;
        p = model[size_t(y) * w + x];
        return true;
    });
    ZTFixedFormDataImageInfo info;
    std::vector<std::string> lines;
    std::string expectedRgb, expectedRgba;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // The absent block is expected as white with alpha 0, so the format with alpha shows
            // it as clear and not as black.
            Pixel p = absent(x, y) ? Pixel{255, 255, 255, 0} : model[size_t(y) * w + x];
            // Red first, because Pillow returns its pixels in that order, whereas Pixel starts
            // with blue.
            const uint8_t rgb[3] = {OverWhiteModel(p.r, p.a), OverWhiteModel(p.g, p.a), OverWhiteModel(p.b, p.a)};
            const uint8_t rgba[4] = {p.r, p.g, p.b, p.a};
            expectedRgb += Hex(absent(x, y) ? std::vector<uint8_t>{255, 255, 255}.data() : rgb, 3);
            expectedRgba += Hex(rgba, 4);
        }
    const std::string dir = testkit::CurrentPrefix();
    for (uint16_t format : {uint16_t(CF_DIB), uint16_t(CF_DIBV5)}) {
        SLegacyFormDataMedium* r = ImageToFormDataMedium(image, info, format);
        ASSERT_NE(r, nullptr);
        auto block = BytesOf(r);
        FreeFormDataMedium(r);
        // A file header in front makes the block a BMP file.
        const uint32_t header = format == CF_DIB ? 40 : 136;
        // The 14 bytes start as zeros, which leaves the reserved fields at 0. The file size goes
        // to offset 2 and the start of the pixels to offset 10: 54 for CF_DIB and 150 for
        // CF_DIBV5.
        std::vector<uint8_t> file(14);
        file[0] = 'B';
        file[1] = 'M';
        const uint32_t size = uint32_t(14 + block.size()), offset = 14 + header;
        std::memcpy(&file[2], &size, 4);
        std::memcpy(&file[10], &offset, 4);
        file.insert(file.end(), block.begin(), block.end());
        const std::string path = dir + "/clip" + std::to_string(format) + ".bmp";
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before Python opens it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        lines.push_back(path);
    }
    // Image.open reads lazily, so load() forces the decoding. The bytes come back top row first
    // and without padding, which tests the row order of the block too.
    const auto answers = testkit::RunPython(R"(
import sys
from PIL import Image
for line in sys.stdin:
    im = Image.open(line.strip())
    im.load()
    print(im.mode, im.size[0], im.size[1], im.tobytes().hex())
)",
                                            lines);
    ASSERT_EQ(answers.size(), 2u);
    // Compared inside EXPECT_TRUE because each string has several hundred thousand characters; a
    // failure prints the first 80, enough for mode, size and the first pixels.
    EXPECT_TRUE(answers[0] == "RGB 301 263 " + expectedRgb) << answers[0].substr(0, 80);
    EXPECT_TRUE(answers[1] == "RGBA 301 263 " + expectedRgba) << answers[1].substr(0, 80);
}

} // namespace
