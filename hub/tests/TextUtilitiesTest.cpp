// The hub's text utilities (both percent decoders against Python's unquote_to_bytes, XML escaping, text
// in bytes, date-time texts, XML file versions, the row fitter) and the scoped scratch file names.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTException.h"
#include "framework/ui/view/ZTView.h"
#include "framework/foundation/ZTFilePath.h"
#include "hub/services/RDTemporaryFilePath.h"
#include "hub/services/RDTextUtilities.h"
#include "testkit/HostileXml.h"
#include "testkit/PythonOracle.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/Paths.h"

using namespace Zantor;
using namespace Zantor::Rhodane;

namespace textutiltest {

// Widens byte by byte, one unit per char, so it is right for ASCII only; expected text beyond
// ASCII is written as a u"" literal instead.
std::u16string U16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }
ZTString Z(const std::string& ascii) { return ZTString(std::u16string_view(U16(ascii))); }

// Units as "a,%20,b"-free text: each unit in hex, joined.
std::string UnitsHex(const ZTString& s) {
    std::string out;
    char buf[8];
    for (char16_t u : s.GetView()) {
        // The format pads but never cuts: unit 0x0A gives "0a", as Python's hex() does, while a
        // unit above 255 gives three or four digits and so cannot pass for one byte.
        std::snprintf(buf, sizeof buf, "%02x", unsigned(u));
        out += buf;
    }
    return out;
}

// One input for both decoders: ok is the answer both must return, strict the text PercentDecode
// must give, lenient the text PercentDecodeLenient must give.
struct DecodeCase {
    std::string input;
    bool ok;
    std::u16string strict, lenient;
};

TEST(TextUtilities, BothDecodersGiveOneUnitPerEscapeAndAgreeWithPythonOnValidEscapes) {
    // The strict decoder counts a sign that is no hex digit as 0, so %G1 is 0 * 16 + 1 = 1 and
    // %zz1 is unit 0 followed by "1". The lenient one leaves an escape with such a sign or a
    // lower-case digit as text: %41 becomes A, %4a stays. An escape cut short by the end of the
    // text fails in both, and even the "abc" before it is not delivered.
    const std::vector<DecodeCase> cases = {
        {"a%20b", true, u"a b", u"a b"},
        {"%41%4a", true, u"AJ", u"A%4a"},
        {"%G1", true, std::u16string(1, char16_t(1)), u"%G1"},
        {"%zz1", true, std::u16string(1, char16_t(0)) + u"1", u"%zz1"},
        {"%E3%81%82", true, u"\u00E3\u0081\u0082", u"\u00E3\u0081\u0082"},
        {"a+b%2B", true, u"a+b+", u"a+b+"},
        {"plain", true, u"plain", u"plain"},
        {"", true, u"", u""},
        {"%ff%00x", true, std::u16string(u"\u00FF") + char16_t(0) + u"x", std::u16string(u"%ff") + char16_t(0) + u"x"},
        {"abc%4", false, u"", u""},
        {"100%", false, u"", u""},
    };
    std::vector<std::string> anchor;
    std::vector<std::string> expectedAnchor;
    for (const auto& c : cases) {
        ZTString strict, lenient;
        EXPECT_EQ(PercentDecode(strict, Z(c.input)), c.ok) << c.input;
        EXPECT_EQ(PercentDecodeLenient(lenient, Z(c.input)), c.ok) << c.input;
        EXPECT_EQ(std::u16string(strict.GetView()), c.strict) << c.input;
        EXPECT_EQ(std::u16string(lenient.GetView()), c.lenient) << c.input;
        // Python is asked only where the two decoders agree, which leaves five inputs, the empty
        // one among them. It keeps a malformed escape such as %G1 as text, so it could not vouch
        // for the strict result there.
        if (c.ok && c.strict == c.lenient) {
            anchor.push_back(c.input);
            expectedAnchor.push_back(UnitsHex(strict));
        }
    }
    // Where both agree, each unit is the byte Python decodes for the escape.
    const auto got = testkit::RunPython(
        "import sys, urllib.parse\n"
        "for line in sys.stdin.read().split('\\n')[:-1]:\n"
        "    print(urllib.parse.unquote_to_bytes(line).hex())\n",
        anchor);
    // For "a%20b" both sides read 612062. The empty input must come back as an empty line of its
    // own, or the two lists differ in length.
    EXPECT_EQ(got, expectedAnchor);
}

TEST(TextUtilities, XmlEscapingReplacesOnlyTheThreeSigns) {
    ZTString out;
    // The ampersands that the escapes bring in are not escaped again: < ends as &lt; and not as
    // &amp;lt;. Both kinds of quote pass through, so the result suits element text rather than a
    // quoted attribute value.
    EXPECT_TRUE(EscapeXmlText(out, Z("a<b & c>'d\"")));
    EXPECT_EQ(std::u16string(out.GetView()), u"a&lt;b &amp; c&gt;'d\"");
}

TEST(TextUtilities, TextInBytesIsSearchedOnlyInsideTheBufferAndTheRange) {
    // 23 bytes: "boundary" starts at 2 and at 15, the single x is at 12, and "--" stands at 0, 10
    // and 13.
    const std::string bytes = "--boundary--x--boundary";
    const ZTData buffer(bytes.data(), int32_t(bytes.size()));
    struct Row {
        SRange range;
        std::string pattern;
        bool found;
        SRange hit;
    };
    // Ranges are start and length, cut to the buffer: {-50, 100} covers -50 to 50 and is searched
    // as 0 to 23. A hit must lie wholly inside the range, so the 5 bytes from 3 cannot hold the 8
    // of "boundary". Hits count from the start of the buffer, not of the range: searching from 3
    // gives 15, not 12. An empty pattern is not found anywhere.
    const std::vector<Row> rows = {
        {{0, 1000}, "boundary", true, {2, 8}},
        {{3, 1000}, "boundary", true, {15, 8}},
        {{-50, 100}, "--", true, {0, 2}},
        {{3, 5}, "boundary", false, {}},
        {{0, 1000}, "", false, {}},
        {{30, 10}, "x", false, {}},
        {{12, 1}, "x", true, {12, 1}},
    };
    for (const Row& r : rows) {
        // Starts at -1 so that a hit at 0 has to be written by the search. What a miss leaves in
        // it is not checked.
        SRange out{-1, -1};
        EXPECT_EQ(FindTextInBytes(buffer, out, r.range, Z(r.pattern)), r.found) << r.pattern << " " << r.range.start;
        if (r.found) {
            EXPECT_EQ(out.start, r.hit.start);
            EXPECT_EQ(out.length, r.hit.length);
        }
    }
    // Units above 255 never equal a byte.
    SRange out{};
    // The low byte of U+012D is 0x2D, the hyphen. A search that narrowed units to bytes would look
    // for "-b" and find it at 1.
    EXPECT_FALSE(FindTextInBytes(buffer, out, SRange{0, 100}, ZTString(std::u16string_view(u"\u012Db"))));
}

TEST(TextUtilities, DateTimeTextsOfTheRightShapeOnly) {
    struct Row {
        std::string text;
        SDateTimeFields expected;
    };
    // Six different values, so a field written before the text was found to be wrong shows up:
    // "2015/3/x 9:05:00" must not leave 2015 in the year.
    const SDateTimeFields untouched{1, 2, 3, 4, 5, 6};
    // Only slashes, one space and all three time parts are accepted. The digit count is not fixed:
    // 9 and 02015 are read as plain numbers.
    const std::vector<Row> rows = {
        {"2015/3/7 9:05:00", {2015, 3, 7, 9, 5, 0}},
        {"2015-3-7 9:05:00", untouched},
        {"2015/3/7  9:05:00", untouched},
        {"2015/3/7 9:05", untouched},
        {"2015/3/x 9:05:00", untouched},
        {"02015/12/31 23:59:59", {2015, 12, 31, 23, 59, 59}},
    };
    for (const Row& r : rows) {
        SDateTimeFields out = untouched;
        ParseDateTimeText(out, Z(r.text));
        EXPECT_EQ(std::vector<int32_t>({out.year, out.month, out.day, out.hour, out.minute, out.second}),
                  std::vector<int32_t>({r.expected.year, r.expected.month, r.expected.day, r.expected.hour,
                                        r.expected.minute, r.expected.second}))
            << r.text;
    }
}

// The test writes its files by Unix path, while the functions under test are given the Windows
// form of the same path.
ZTString Windows(const std::string& unixPath) { return ZTString(std::u16string_view(w32c::ToWindowsPath(unixPath))); }

TEST(TextUtilities, XmlVersionIsTheRootsAttributeOrOneHundred) {
    const std::string dir = testkit::CurrentPrefix();
    std::ofstream(dir + "/with.xml") << "<?xml version=\"1.0\"?><info version=\"105\"><a/></info>";
    std::ofstream(dir + "/without.xml") << "<?xml version=\"1.0\"?><info/>";
    // The tag never closes, so the 7 must not be taken although it stands there in full.
    std::ofstream(dir + "/broken.xml") << "<info version=\"7\"";
    struct Row {
        std::string file;
        std::u16string version;
    };
    // A root that parses but has no version gives an empty text, not 100; the 100 is for a file
    // that cannot be parsed or is not there.
    for (const Row& r : std::vector<Row>{{"with.xml", u"105"}, {"without.xml", u""}, {"broken.xml", u"100"},
                                        {"missing.xml", u"100"}}) {
        // The junk must be gone in every case, so the function has to set its output even when it
        // cannot read the file.
        ZTString out("junk");
        ReadXmlDocumentVersion(out, Windows(dir + "/" + r.file));
        EXPECT_EQ(std::u16string(out.GetView()), r.version) << r.file;
    }
}

// The downloaded print-service document whose document type would make it grow as it is read is not read.
TEST(TextUtilities, XmlVersionOfAHostileDocumentTypeIsOneHundred) {
    const std::string dir = testkit::CurrentPrefix();
    std::ofstream(dir + "/outside.txt") << "OUTSIDE";
    std::ofstream(dir + "/plain.xml") << "<?xml version=\"1.0\"?><info version=\"105\"><a/></info>";
    ZTString out;
    ReadXmlDocumentVersion(out, Windows(dir + "/plain.xml"));
    // Shows first that a plain document at this place is read, so that a 100 below comes from the
    // document's content and not from a wrong path.
    ASSERT_EQ(std::u16string(out.GetView()), u"105");
    for (const testkit::SHostileXml& h :
         testkit::HostileXmlDocuments("info", "<a/>", dir + "/outside.txt", " version=\"105\"")) {
        // One file serves every document, hence the truncation; binary mode keeps the bytes as
        // given. The unnamed stream closes at the end of the statement, before the file is read.
        std::ofstream(dir + "/hostile.xml", std::ios::binary | std::ios::trunc) << h.bytes;
        out = ZTString("junk");
        ReadXmlDocumentVersion(out, Windows(dir + "/hostile.xml"));
        EXPECT_EQ(std::u16string(out.GetView()), u"100") << h.what;
    }
}

// As the expected frames show, a slot holds the control, its least width, its wanted width, its
// gap and a flag that is 1 for the left edge and 0 for the right.
TEST(TextUtilities, RowFitterShrinksFromTheEndAndPlacesFromBothEdges) {
    ZTIdentifierRegistry::Create();
    // The fitter replaces left and right only. Each view gets its own top, which must come through
    // unchanged along with the bottom 20 below it.
    auto view = [](int32_t top) {
        auto v = ZTView::Create();
        v->SetFrame(SRect{0, top, 10, top + 20});
        return v;
    };
    // 150 apart: only the second gives, down to 50.
    std::vector<AreaItemSlot> items{{view(1), 40, 100, 0, 1}, {view(2), 40, 100, 0, 0}};
    // 200 is wanted between 10 and 160, so 50 must go. The last item can give up to 60 before its
    // minimum of 40 and covers it alone.
    FitItemWidths(items, 10, 160);
    EXPECT_EQ(items[0].width, 100);
    EXPECT_EQ(items[1].width, 50);
    EXPECT_EQ(items[0].control->GetFrame(), (SRect{10, 1, 110, 21}));
    EXPECT_EQ(items[1].control->GetFrame(), (SRect{110, 2, 160, 22}));
    // 60 apart: both stop at their minimum, 20 left over, so the two overlap.
    items = {{view(1), 40, 100, 0, 1}, {view(2), 40, 100, 0, 0}};
    FitItemWidths(items, 0, 60);
    EXPECT_EQ(items[0].width, 40);
    EXPECT_EQ(items[1].width, 40);
    EXPECT_EQ(items[0].control->GetFrame(), (SRect{0, 1, 40, 21}));
    // The right-anchored item keeps to its edge even without room: 60 - 40 = 20, which lies inside
    // the first item's 0 to 40.
    EXPECT_EQ(items[1].control->GetFrame(), (SRect{20, 2, 60, 22}));
    // Gaps count, items without a control only give width, right-anchored ones stack leftwards.
    items = {{view(1), 10, 30, 5, 1}, {nullptr, 0, 50, 0, 0}, {view(2), 10, 20, 4, 0}, {view(3), 10, 20, 6, 0}};
    FitItemWidths(items, 0, 100);
    // 135 wanted in 100: the last two give 10 each, the one without a control the other 15.
    EXPECT_EQ(items[3].width, 10);
    EXPECT_EQ(items[2].width, 10);
    EXPECT_EQ(items[1].width, 35);
    EXPECT_EQ(items[0].width, 30);
    EXPECT_EQ(items[0].control->GetFrame(), (SRect{5, 1, 35, 21}));
    EXPECT_EQ(items[3].control->GetFrame(), (SRect{90, 3, 100, 23}));
    // Leftwards from 100: the last item takes 90 to 100, its gap of 6 leads to 84, and this one
    // takes 74 to 84. On the left edge the gap comes before the item instead, hence the 5 above.
    EXPECT_EQ(items[2].control->GetFrame(), (SRect{74, 2, 84, 22}));
}

TEST(TemporaryFilePath, StandsForAFreeNameAndDeletesOnlyItsOwnFile) {
    const std::string dir = testkit::CurrentPrefix() + "/scratch";
    // A new folder for this test alone, so that the names tried below are taken only where the
    // test has put a file.
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    const ZTString free = Windows(dir + "/free.xml");
    {
        // The object only names the file; the test writes it, and the end of the scope must delete
        // it.
        RDTemporaryFilePath t(free);
        EXPECT_EQ(std::u16string(t.GetPath().GetView()), std::u16string(free.GetView()));
        std::ofstream(dir + "/free.xml") << "x";
    }
    EXPECT_FALSE(PathExists(free));
    // An existing file is never touched: the object stands for reply_0, then reply_1, in hexadecimal.
    std::ofstream(dir + "/reply.xml") << "kept";
    for (int i = 0; i < 11; ++i) std::ofstream(dir + "/reply_" + std::to_string(i)) << "";
    // Leaves both reply_10 and reply_A free, with 0 to 9 taken. Counting in decimal would choose
    // reply_10, so the expected reply_A proves the hexadecimal count.
    std::remove((dir + "/reply_10").c_str());
    {
        RDTemporaryFilePath t(Windows(dir + "/reply.xml"));
        // The numbered name drops the extension: reply.xml becomes reply_A, not reply_A.xml.
        EXPECT_EQ(std::u16string(t.GetPath().GetView()), std::u16string(Windows(dir + "/reply_A").GetView()));
        std::ofstream(dir + "/reply_A") << "scratch";
    }
    EXPECT_TRUE(PathExists(Windows(dir + "/reply.xml")));
    EXPECT_FALSE(PathExists(Windows(dir + "/reply_A")));
    EXPECT_TRUE(PathExists(Windows(dir + "/reply_0")));
    // A folder at the path; an empty path; a file never written.
    int code = 0;
    // A folder is neither used nor sidestepped with a number: the constructor throws. The code
    // starts at 0, so no exception at all fails the check too.
    try {
        RDTemporaryFilePath t(Windows(dir));
    } catch (const ZTFileException& e) {
        code = e.GetCode();
    }
    EXPECT_EQ(code, 300);
    {
        // Braces are needed here: with parentheses the line would declare a function named t
        // instead of an object.
        RDTemporaryFilePath t{ZTString()};
        EXPECT_EQ(t.GetPath().GetLength(), 0);
    }
    { RDTemporaryFilePath t(Windows(dir + "/never.xml")); }
    // The folder refused above is still there, and the object whose file was never written went
    // out of scope without an error.
    EXPECT_TRUE(PathExists(Windows(dir)));
}

} // namespace textutiltest
