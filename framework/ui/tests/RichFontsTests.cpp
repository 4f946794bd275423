// Rich ruby records, mixed fonts, the font list and fallback faces for characters without a glyph.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "RichTestKit.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/foundation/ZTUuid.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/ui/text/ZTFontList.h"
#include "framework/ui/text/ZTMixedFont.h"
#include "framework/ui/text/ZTRichString.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;
using namespace richtest;

namespace {

// Checks the text code against expectations from outside it: fixed values, tables computed by
// Python, fontconfig, and slow reference versions of two run operations. Many lookups read one
// installed ZTFontList that the tests share, so the fixture installs a list before a test and
// removes it afterwards, while tests for a missing list clear it themselves. In a rich string, run
// list 1 holds character attributes and run list 13 mixed-font names. The random tests copy a
// string, run the fast operation on one copy and the reference on the other, then compare the
// lists byte by byte.
ZTString Units(char16_t u, int n) { return ZTString(std::u16string(size_t(n), u)); }

std::shared_ptr<ZTString> Shared(std::u16string_view s) { return std::make_shared<ZTString>(s); }

// The first constructor argument, the display name, is null, so the font shows its primary name.
// Its single entry, under key 0, serves every class of character at 100 percent, so the font does
// not count as mixed.
std::shared_ptr<ZTMixedFont> Plain(std::u16string_view face) {
    auto f = std::make_shared<ZTMixedFont>(nullptr, Shared(face));
    f->AddFontInfo(0, ZTFont(ZTString(face), 12, 0), 100);
    return f;
}

// SetResourceLanguage is given the address of a function, not a value, so the language number
// needs a named function.
int32_t English() { return 3; }

// A font list of the two installed faces and one mixed font, and the framework's package for the face
// names.
class FontListFixture : public ::testing::Test {
protected:
    // The order of the entries fixes their indexes, which the lookup tests compare: DejaVu Sans is
    // 0, IPAGothic 1 and Mix 2.
    void SetUp() override {
        SetResourceLanguage(&English);
        ZTResourceManager::Create();
        list = std::make_shared<ZTFontList>();
        list->AddEntry(Plain(u"DejaVu Sans"));
        list->AddEntry(Plain(u"IPAGothic"));
        // Here the display name is set and the primary name is null, the reverse of Plain. Key 0
        // is the default, key 1 serves kana and key 2 ideographs.
        mixed = std::make_shared<ZTMixedFont>(Shared(u"Mix"), nullptr);
        mixed->AddFontInfo(0, ZTFont(ZTString("DejaVu Sans"), 12, 0), 100);
        mixed->AddFontInfo(1, ZTFont(ZTString("IPAGothic"), 12, 0), 90);
        // This scale is off 100 by 0.000001, far more than the tolerance of 0.00000001, so
        // ideographs must still be marked as scaled.
        mixed->AddFontInfo(2, ZTFont(ZTString("IPAGothic"), 12, 0), 100.000001);
        list->AddEntry(mixed);
        ZTFontList::Install(list);
    }
    // Takes down in reverse order of SetUp. Removing the list also covers tests that have
    // installed one of their own in the meantime.
    void TearDown() override {
        ZTFontList::Install(nullptr);
        DestroyResourceManager();
        SetResourceLanguage(nullptr);
    }

    std::shared_ptr<ZTFontList> list;
    // Kept beside the list so that a lookup can be compared by pointer and not just by name.
    std::shared_ptr<ZTMixedFont> mixed;
};

// Also used for mixed-font runs, where the face name field carries the name of the mixed font to
// look up.
SRichCharacterAttributes Face(std::u16string_view face, uint16_t flags = 0) {
    SRichCharacterAttributes a;
    a.flags = flags;
    a.SetFaceName(ZTString(face));
    return a;
}

// The argument named what tells in a failure which call was meant. An exception of another type is
// not caught here and fails the test by itself.
template <class F>
void ExpectCode1(F f, const char* what) {
    try {
        f();
        ADD_FAILURE() << what << ": no exception";
    } catch (const ZTException& e) {
        EXPECT_EQ(e.GetCode(), 1) << what;
    }
}

} // namespace

// The limit of 200 units holds for text and face name separately: 200 of each fit together, while
// 201 units of text are refused even when there is no face name.
TEST(RichRuby, TextAndFaceNameLimits) {
    SRichRubyRecord r;
    ASSERT_TRUE(RubyRecordSetFaceName(r, Units(u'f', 200)));
    EXPECT_TRUE(RubyRecordSetText(r, Units(u't', 200)));
    EXPECT_FALSE(RubyRecordSetText(r, Units(u't', 201)));
    SRichRubyRecord noFace;
    EXPECT_FALSE(RubyRecordSetText(noFace, Units(u't', 201)));
    SRichRubyRecord text;
    ASSERT_TRUE(RubyRecordSetText(text, Units(u't', 200)));
    EXPECT_TRUE(RubyRecordSetFaceName(text, Units(u'f', 200)));
    EXPECT_FALSE(RubyRecordSetFaceName(text, Units(u'f', 300)));
    ZTString face;
    EXPECT_TRUE(RubyRecordGetFaceName(text, face));
    EXPECT_EQ(face.GetLength(), 200);  // the refused name left the record as it was
}

// Text and face name share one buffer with no separator, so a new text length means moving the
// name. Going from 11 units to 2 brings the name from index 11 to index 2.
TEST(RichRuby, AShorterTextKeepsTheFaceNameBehindIt) {
    SRichRubyRecord r;
    RubyRecordSetText(r, ZTString("longer text"));
    RubyRecordSetFaceName(r, ZTString("IPAGothic"));
    EXPECT_TRUE(RubyRecordSetText(r, ZTString("ab")));
    ZTString text, face;
    EXPECT_TRUE(RubyRecordGetText(r, text));
    EXPECT_TRUE(RubyRecordGetFaceName(r, face));
    EXPECT_EQ(text.GetView(), std::u16string_view(u"ab"));
    EXPECT_EQ(face.GetView(), std::u16string_view(u"IPAGothic"));
    EXPECT_EQ(std::u16string_view(r.buffer, 11), std::u16string_view(u"abIPAGothic"));
    // The payload is 14 fixed bytes plus two per unit: "ab" and "IPAGothic" make 11 units, so 36
    // bytes.
    EXPECT_EQ(r.GetPayloadSize(), 14 + 2 * 11);
}

TEST(RichRuby, EmptyTextReadsAsNothing) {
    SRichRubyRecord r;
    ZTString out("stale");
    EXPECT_FALSE(RubyRecordGetText(r, out));
    EXPECT_EQ(out.GetLength(), 0);
    // The string is filled again so that the second getter also has something to clear. Both
    // getters return false and still empty the output.
    out.Assign("stale");
    EXPECT_FALSE(RubyRecordGetFaceName(r, out));
    EXPECT_EQ(out.GetLength(), 0);
}

// Alignment and placement share the flags word, and each setter must clear its own old bits
// without touching the other's. The flags go from 2 to 10, then 6 as 8 gives way to 4, and 5 as
// alignment 2 gives way to 1.
TEST(RichRuby, AlignmentAndPlacementBits) {
    SRichRubyRecord r;
    RubyRecordSetAlignment(r, 2);
    RubyRecordSetPlacementMode(r, 8);
    EXPECT_EQ(RubyRecordGetPlacementMode(r), 8);
    EXPECT_EQ(RubyRecordGetAlignment(r), 2);
    RubyRecordSetPlacementMode(r, 4);
    EXPECT_EQ(RubyRecordGetPlacementMode(r), 4);
    EXPECT_EQ(r.flags, 6);
    RubyRecordSetAlignment(r, 1);
    EXPECT_EQ(r.flags, 5);
}

TEST(RichRuby, RunsAreNeverFoundEmptyAndSurviveEdits) {
    ZTRichString t = Text(u"0123456789");
    SRichRubyRecord ruby;
    RubyRecordSetText(ruby, ZTString("yomi"));
    // A range of length 0 must not become a ruby that can be found: the lookup at the same index
    // returns 0.
    t.SetRichRubyRun(SRange{5, 0}, 2, ruby);
    SRichRubyRecord out;
    EXPECT_EQ(t.GetRichRubyRun(5, out), 0);
    t.SetRichRubyRun(SRange{3, 4}, 2, ruby);
    // The return value is the payload size, 14 fixed bytes plus two for each of the four units of
    // "yomi". Unit 5 lies inside the run from 3 to 7.
    EXPECT_EQ(t.GetRichRubyRun(5, out), 14 + 8);
    ZTString text;
    RubyRecordGetText(out, text);
    EXPECT_EQ(text.GetView(), std::u16string_view(u"yomi"));
    // Deleting the ruby's units leaves no empty rich ruby behind.
    t.DeleteText(SRange{3, 4});
    // A count of 0 also shows that the empty range set at the start has left no run.
    EXPECT_EQ(t.CountRichRubyRuns(), 0);
}

// Every unit against the classes, written here from the table by Python.
TEST(MixedFont, ClassifyCharacterOverAllUnits) {
    // The punctuation table is asked before the ranges, so U+30FB gives 64 although it lies within
    // the kana range. The answer is a single line with two hex digits per unit.
    const std::string script = R"PY(
import sys
punct = [0x3002,0x3001,0xFF0E,0xFF0C,0x30FB,0xFF1A,0xFF1B,0xFF01,0xFF1F,0x2010,0x2015,0x2025,0x2026,0x300C,0x300D,
 0x300E,0x300F,0x2018,0x2019,0x201C,0x201D,0xFF08,0xFF09,0x3014,0x3015,0xFF5B,0xFF5D,0x3010,0x3011,0xFF3B,0xFF3D,
 0x301D,0x301F,0x3008,0x3009,0x226A,0x226B,0x2019,0x309C,0x2032,0x2033,0x203B,0xFF0A,0x2020,0x2021,0x00A7,0xFF03,
 0x30FD,0x30FE,0x309D,0x309E,0x3003,0x4EDD,0x3005]
assert len(punct) == 54
def cls(u):
    if u in punct: return 64
    if 0x3040 <= u <= 0x30FF: return 1
    if 0x3190 <= u <= 0x31FF or 0x4E00 <= u <= 0xABFF or 0xF900 <= u <= 0xFAFF: return 2
    if 0x30 <= u <= 0x39: return 16
    if 0x41 <= u <= 0x5A or 0x61 <= u <= 0x7A: return 32
    if 0xE000 <= u <= 0xF8FF: return 8
    if 0x20 <= u <= 0x7F: return 4
    if u in (0x0D, 0x0A): return 0
    return 4
sys.stdin.read()
print(''.join('%02x' % cls(u) for u in range(65536)))
)PY";
    // The one input line is read and ignored by the script, which needs no data.
    const auto answers = testkit::RunPython(script, {"go"});
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_EQ(answers[0].size(), 65536u * 2);
    int wrong = 0;
    for (uint32_t u = 0; u < 65536; ++u) {
        const int expected = std::stoi(answers[0].substr(u * 2, 2), nullptr, 16);
        // The counter moves on mismatches alone, so the first nine are reported and a broken table
        // does not flood the output.
        if (ClassifyCharacter(char16_t(u)) != expected && ++wrong < 10)
            ADD_FAILURE() << std::hex << "U+" << u << " gives " << ClassifyCharacter(char16_t(u)) << ", not " << expected;
    }
    struct Case {
        char16_t unit;
        int cls;
    };
    // These pairs are fixed by hand, so they hold without the script. U+00E9 falls in none of the
    // ranges and gets the class for the rest, 4.
    const Case cases[] = {{0x3042, 1}, {0x30FB, 64}, {0x4E00, 2}, {0x0035, 16}, {0x0061, 32},
                          {0xE000, 8}, {0x0021, 4},  {0x000A, 0}, {0x00E9, 4}};
    for (const Case& c : cases) EXPECT_EQ(ClassifyCharacter(c.unit), c.cls) << std::hex << int(c.unit);
}

TEST(MixedFont, IdTextMatchesPython) {
    std::vector<ZTUuid> ids;
    std::vector<uint8_t> counting(16);
    // The bytes 0 to 15 differ from one another, so a wrong byte order or swapped halves would
    // change the text.
    for (int i = 0; i < 16; ++i) counting[size_t(i)] = uint8_t(i);
    ids.emplace_back(counting.data(), 16);
    std::vector<uint8_t> ones(16, 0xFF), zeros(16, 0);
    ids.emplace_back(ones.data(), 16);
    ids.emplace_back(zeros.data(), 16);
    for (int i = 0; i < 20; ++i) ids.emplace_back();
    std::vector<std::string> lines;
    for (const ZTUuid& id : ids) {
        std::string hex;
        for (uint8_t b : id.GetBytes()) {
            // Two hex digits and the terminating zero.
            char two[3];
            std::snprintf(two, sizeof two, "%02x", b);
            hex += two;
        }
        lines.push_back(hex);
    }
    // Each half of the identifier is read as a big-endian 64-bit number and written as 14 base-36
    // digits, padded with zeros on the left. With the colon in front that makes 29 characters.
    const std::string script = R"PY(
import sys
digits = '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ'
def b36(n):
    s = ''
    for _ in range(14):
        s = digits[n % 36] + s
        n //= 36
    return s
for line in sys.stdin:
    b = bytes.fromhex(line.strip())
    print(':' + b36(int.from_bytes(b[:8], 'big')) + b36(int.from_bytes(b[8:], 'big')))
)PY";
    const auto answers = testkit::RunPython(script, lines);
    ASSERT_EQ(answers.size(), ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        const ZTString text = MakeIdText(ids[i]);
        EXPECT_EQ(std::string(text.GetView().begin(), text.GetView().end()), answers[i]);
    }
    // One written-out value that does not depend on Python. The second half begins at index 15
    // with "004ED".
    EXPECT_EQ(MakeIdText(ids[0]).GetView(), std::u16string_view(u":00002SK3ZITMO7004ED460Y5UDQN"));
}

TEST(MixedFont, EntriesByClassWithTheDefaultForTheRest) {
    ZTMixedFont f(nullptr, Shared(u"Primary"));
    f.AddFontInfo(0, ZTFont(ZTString("Base"), 10, 0), 100);
    // An entry under key 0 alone does not make a font mixed, and with no display name the primary
    // name is shown.
    EXPECT_EQ(f.IsMixed(), 0);
    EXPECT_EQ(f.GetDisplayName()->GetView(), std::u16string_view(u"Primary"));
    f.AddFontInfo(1, ZTFont(ZTString("Kana"), 10, 1), 80);
    EXPECT_EQ(f.GetFaceNameForCharacter(0x3042)->GetView(), std::u16string_view(u"Kana"));
    // The letter's class has no entry of its own, so the default under key 0 answers. The line
    // feed, of class 0, ends at the same entry.
    EXPECT_EQ(f.GetFaceNameForCharacter(u'a')->GetView(), std::u16string_view(u"Base"));
    EXPECT_EQ(f.GetFaceNameForCharacter(0x0A)->GetView(), std::u16string_view(u"Base"));
    EXPECT_EQ(f.GetScaleForCharacter(0x3042), 80);
    EXPECT_EQ(f.FindFontInfo(1)->style, 1);
    // FindFontInfo does not fall back to key 0 as the per-character lookups do; a key without an
    // entry gives null.
    EXPECT_EQ(f.FindFontInfo(3), nullptr);
    // Key 1 made the font mixed and gave it an identifying name.
    EXPECT_EQ(f.IsMixed(), 1);
    const auto name = f.GetDisplayName();
    // The length is one colon and two halves of 14 digits. Both halves start with 0, at indexes 1
    // and 15, because 36 to the 13th power exceeds 2 to the 64th, so 13 digits hold any 64-bit
    // value.
    ASSERT_EQ(name->GetLength(), 29);
    EXPECT_EQ(name->GetAt(0), u':');
    EXPECT_EQ(name->GetAt(1), u'0');
    EXPECT_EQ(name->GetAt(15), u'0');
    // A named font keeps its name.
    ZTMixedFont named(Shared(u"Named"), nullptr);
    named.AddFontInfo(3, ZTFont(ZTString("X"), 10, 0), 100);
    EXPECT_EQ(named.GetDisplayName()->GetView(), std::u16string_view(u"Named"));
    // Without any entry a unit is unscaled.
    ZTMixedFont empty(nullptr, nullptr);
    EXPECT_EQ(empty.GetScaleForCharacter(u'a'), 100.0);
    EXPECT_EQ(empty.GetFaceNameForCharacter(u'a'), nullptr);
}

TEST(MixedFont, WithoutAFontListLookupsThrowCode1) {
    // Clears the list explicitly, so the test does not depend on what ran before it.
    ZTFontList::Install(nullptr);
    ExpectCode1([] { FindFontIndex(ZTString("a")); }, "FindFontIndex");
    ExpectCode1([] { FindFont(ZTString("a")); }, "FindFont");
    ExpectCode1([] { GetFontCount(); }, "GetFontCount");
    ExpectCode1([] { IsPreferredFaceInstalled(); }, "IsPreferredFaceInstalled");
    ExpectCode1([] { GetStandardFaceName(); }, "GetStandardFaceName");
    ZTRichString t = Text(u"abc");
    // The run gives ApplyMixedFonts a name to look up; without mixed-font runs there would be no
    // lookup that could throw.
    t.SetMixedFontRun(SRange{0, 3}, 2, Face(u"Mix"));
    ExpectCode1([&] { t.ApplyMixedFonts(SRange{0, 3}, SMixedFontContext()); }, "ApplyMixedFonts");
    SMissingGlyphContext context;
    // The text has no faces of its own. The base face supplies one, so that the units are not
    // skipped before the list is asked.
    context.useBaseFace = 1;
    context.baseFaceName = ZTString("DejaVu Sans");
    ExpectCode1([&] { t.ReplaceMissingGlyphFaces(SRange{0, 3}, ZTString("IPAGothic"), context); }, "Replace");
}

TEST_F(FontListFixture, LookupsByDisplayAndPrimaryNameFoldingCase) {
    EXPECT_EQ(GetFontCount(), 3);
    EXPECT_EQ(FindFontIndex(ZTString("dejavu sans")), 0);
    EXPECT_EQ(FindFontIndex(ZTString(u"\uFF49\uFF50\uFF41gothic")), -1);  // fullwidth folds only to fullwidth
    EXPECT_EQ(FindFontIndex(ZTString("IPAGOTHIC")), 1);
    EXPECT_EQ(FindFontIndex(ZTString("MIX")), 2);
    EXPECT_EQ(FindFontIndex(ZTString("nothing")), -1);
    EXPECT_EQ(FindFont(ZTString("mix")), mixed);
    EXPECT_EQ(IsMixedFontAt(2), 1);
    EXPECT_EQ(IsMixedFontAt(0), 0);
    // An index past the end gives 0, not an exception.
    EXPECT_EQ(IsMixedFontAt(7), 0);
    EXPECT_EQ(GetDisplayNameAt(0)->GetView(), std::u16string_view(u"DejaVu Sans"));
    // Null has two meanings here: entry 2 exists but has no primary name, while index -1 in the
    // next line names no entry.
    EXPECT_EQ(GetPrimaryNameAt(2), nullptr);
    EXPECT_EQ(GetDisplayNameAt(-1), nullptr);
    // Fullwidth letters fold among themselves.
    auto wide = std::make_shared<ZTFontList>();
    // The stored name is in fullwidth capitals and the question below in fullwidth small letters,
    // so a match needs folding within that block.
    wide->AddEntry(Plain(u"\uFF21\uFF22"));
    ZTFontList::Install(wide);
    EXPECT_EQ(FindFontIndex(ZTString(u"\uFF41\uFF42")), 0);
}

TEST_F(FontListFixture, FaceNamesComeFromTheFrameworkPackage) {
    EXPECT_EQ(GetDefaultFaceName()->GetView(), std::u16string_view(u"IPAGothic"));
    EXPECT_EQ(GetPreferredFaceName()->GetView(), std::u16string_view(u"DejaVu Sans"));
    EXPECT_TRUE(IsPreferredFaceInstalled());
    EXPECT_EQ(GetStandardFaceName()->GetView(), std::u16string_view(u"DejaVu Sans"));
    // This list lacks the preferred face, so the standard face falls back to the default one.
    auto without = std::make_shared<ZTFontList>();
    without->AddEntry(Plain(u"IPAGothic"));
    ZTFontList::Install(without);
    EXPECT_FALSE(IsPreferredFaceInstalled());
    EXPECT_EQ(GetStandardFaceName()->GetView(), std::u16string_view(u"IPAGothic"));
    // The answer is kept for the life of the list.
    without->AddEntry(Plain(u"DejaVu Sans"));
    EXPECT_FALSE(IsPreferredFaceInstalled());
}

TEST_F(FontListFixture, ApplyMixedFontsGivesEachUnitItsClassFaceAndScale) {
    ZTRichString t = Text(u"a\u3042\u65E5b\n");
    t.SetCharacterAttributesRun(SRange{0, 1}, 2, Face(u"Old", 4));
    // The name is in lower case, while the list holds "Mix", so the lookup has to fold case here
    // too.
    t.SetMixedFontRun(SRange{0, 5}, 2, Face(u"mix"));
    SMixedFontContext context;
    context.useBaseStyle = 1;
    // Of the base style, bold is taken over and underline is dropped, which is why the expected
    // flags are 1. Unit 0 has attributes of its own and gets nothing from the base style.
    context.baseFont = ZTFont(ZTString("X"), 12, ZTFont::kStyleBold | ZTFont::kStyleUnderline);
    // The range covers unit 1 alone, yet all five units are expected to change, because the
    // operation works on whole mixed-font runs that the range touches.
    t.ApplyMixedFonts(SRange{1, 1}, context);
    // Flag 0x1000 marks a scaled unit. A unit at 100 percent has the flag cleared and a stored
    // scale of 0, not 100.
    struct Case {
        int32_t index;
        std::u16string face;
        uint16_t flags;
        double scale;
    };
    const Case cases[] = {
        {0, u"DejaVu Sans", 4, 0},                            // its own attributes kept, face from key 0
        {1, u"IPAGothic", 1 | 0x1000, 90},                    // kana, scaled
        {2, u"IPAGothic", 1 | 0x1000, 100.000001},            // ideograph: just off 100
        {3, u"DejaVu Sans", 1, 0},                            // Latin: no key 6, the default
        {4, u"DejaVu Sans", 1, 0},                            // line feed: the default
    };
    for (const Case& c : cases) {
        SRichCharacterAttributes a;
        ASSERT_NE(t.GetCharacterAttributes(c.index, a), 0) << c.index;
        EXPECT_EQ(a.GetFaceName().GetView(), std::u16string_view(c.face)) << c.index;
        EXPECT_EQ(a.flags, c.flags) << c.index;
        EXPECT_EQ(a.scale, c.scale) << c.index;
    }
    // Equal neighbours joined: [0,1) differs by style; 3 and 4 share a run.
    EXPECT_EQ(Runs(t.GetCharacterAttributesRuns()).size(), 4u);
}

TEST_F(FontListFixture, ApplyMixedFontsLeavesUnknownFontsAlone) {
    ZTRichString t = Text(u"abc");
    t.SetMixedFontRun(SRange{0, 3}, 2, Face(u"Unknown"));
    t.ApplyMixedFonts(SRange{0, 3}, SMixedFontContext());
    // No runs are created at all, not even ones that would carry just the default attributes.
    EXPECT_EQ(t.CountCharacterAttributesRuns(), 0);
}

namespace {

// The literal reading of both operations, unit by unit through the run-list operations.
void ApplyUnitByUnit(ZTRichString& t, SRange range, const SMixedFontContext& context) {
    // The mixed-font runs are collected into a separate buffer first; the loop then changes list 1
    // alone.
    ZTData runs;
    if (!ZTRichString::CollectRuns(t.GetRunList(13), range, runs)) return;
    for (int32_t k = 0, n = ZTRichString::RunCount(runs); k < n; ++k) {
        uint8_t head[1100];
        ZTRichString::RunAt(runs, k, head, sizeof head);
        // A run starts with four 32-bit numbers: start, length, joinable flag and payload size.
        // The payload follows at byte 16.
        int32_t h[4];
        std::memcpy(h, head, 16);
        SRichCharacterAttributes mixedRecord;
        mixedRecord.Read(head + 16, h[3]);
        const auto font = FindFont(mixedRecord.GetFaceName());
        if (!font) continue;
        // Walks the whole run and not just its overlap with the range, so units outside the range
        // change too.
        for (int32_t i = h[0]; i < h[0] + h[1]; ++i) {
            SRichCharacterAttributes a;
            if (!t.GetCharacterAttributes(i, a)) {
                // The record is reset, so nothing from the failed read remains, and the base style
                // is limited to its two lowest bits.
                a = SRichCharacterAttributes();
                if (context.useBaseStyle) a.flags = uint16_t(context.baseFont.GetStyle() & 3);
            }
            const double x = font->GetScaleForCharacter(t.GetAt(i));
            if (x >= 99.99999999 && x <= 100.00000001)
                a.flags &= ~0x1000, a.scale = 0;
            else
                a.flags |= 0x1000, a.scale = x;
            // If the font has no face for the unit, the one the unit already has is kept.
            if (auto face = font->GetFaceNameForCharacter(t.GetAt(i))) a.SetFaceName(*face);
            std::vector<uint8_t> run(16 + size_t(a.GetPayloadSize()));
            const int32_t head2[4] = {i, 1, 1, a.GetPayloadSize()};
            std::memcpy(run.data(), head2, 16);
            a.Write(run.data() + 16);
            ZTRichString::InsertRun(t.GetRunList(1), SRange{i, 1}, run.data(), int32_t(run.size()));
            ZTRichString::JoinRuns(t.GetRunList(1), true);
        }
    }
}

} // namespace

// The one-pass splice against the unit-by-unit reading, on random attributed texts.
TEST_F(FontListFixture, ApplyMixedFontsInOnePassEqualsUnitByUnit) {
    // The fixed seed repeats the same sequence, so a failing round can be run again.
    std::mt19937 random(7);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const char16_t alphabet[] = u"a1\u3042\u65E5\u3002 \n";
    const char16_t* faces[] = {u"DejaVu Sans", u"IPAGothic", u""};
    for (int round = 0; round < 300; ++round) {
        std::u16string text;
        // Index 6 is the last real character, the line feed; the literal's terminating zero is
        // left out.
        for (int i = pick(1, 30); i > 0; --i) text += alphabet[pick(0, 6)];
        ZTRichString t = Text(text);
        const int n = int(text.size());
        for (int i = pick(0, 6); i > 0; --i) {
            // The end is drawn from the start upwards and may equal it, so empty ranges occur as
            // well.
            const int a = pick(0, n), b = pick(a, n);
            t.SetCharacterAttributesRun(SRange{a, b - a}, pick(0, 2), Face(faces[pick(0, 2)], uint16_t(pick(0, 3))));
        }
        for (int i = pick(1, 3); i > 0; --i) {
            const int a = pick(0, n), b = pick(a, n);
            // Three times out of four the mixed font is chosen, otherwise a plain font that the
            // list also knows.
            t.SetMixedFontRun(SRange{a, b - a}, pick(0, 2), Face(pick(0, 3) ? u"Mix" : u"IPAGothic"));
        }
        // Copied before the operation, so both versions start from the same runs.
        ZTRichString literal(t);
        SMixedFontContext context;
        context.useBaseStyle = pick(0, 1);
        context.baseFont = ZTFont(ZTString("X"), 10, pick(0, 3));
        const int a = pick(0, n), b = pick(a, n);
        t.ApplyMixedFonts(SRange{a, b - a}, context);
        ApplyUnitByUnit(literal, SRange{a, b - a}, context);
        // Compares the run heads first, which print readably. The byte comparison below also finds
        // differences inside the payloads, such as another face name.
        ASSERT_EQ(Runs(t.GetRunList(1)), Runs(literal.GetRunList(1))) << "round " << round;
        ASSERT_EQ(std::vector<uint8_t>(t.GetRunList(1).GetBytes(), t.GetRunList(1).GetBytes() + t.GetRunList(1).GetSize()),
                  std::vector<uint8_t>(literal.GetRunList(1).GetBytes(),
                                       literal.GetRunList(1).GetBytes() + literal.GetRunList(1).GetSize()))
            << "round " << round;
    }
}

namespace {

// Whether fontconfig lists DejaVuSans.ttf among the files that hold the unit.
bool DejaVuHolds(char16_t unit) {
    char command[160];
    // The unit is passed in hex, as charset=3042 for a kana letter, and error output is thrown
    // away.
    std::snprintf(command, sizeof command, "fc-list ':charset=%x' file 2>/dev/null", unsigned(unit));
    FILE* p = popen(command, "r");
    if (!p) return false;
    std::string out;
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
    pclose(p);
    // The slash before and the colon after the name keep out other files of the family whose names
    // merely begin or end alike.
    return out.find("/DejaVuSans.ttf:") != std::string::npos;
}

} // namespace

TEST_F(FontListFixture, MissingGlyphsGetTheFallbackFaceWhereFontconfigSaysSo) {
    const std::u16string text = u"Ab \u00E9\u0416\u3042\u65E5\u2603\u00A7\u3002x\t\u0001\U0001F600z";
    std::vector<bool> expected(text.size(), false);
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        // These units are expected to stay unchanged whatever fontconfig says: halves of a
        // surrogate pair, control characters, the space and DEL.
        if (IsSurrogate(u) || u <= 0x20 || u == 0x7F) continue;
        expected[i] = !DejaVuHolds(u);
    }
    ASSERT_TRUE(expected[5] && expected[6]) << "fontconfig does not see the fonts";
    ZTRichString t = Text(text);
    SMissingGlyphContext context;
    context.useBaseFace = 1;
    context.baseFaceName = ZTString("DejaVu Sans");
    const int32_t n = t.GetLength();
    EXPECT_TRUE(t.ReplaceMissingGlyphFaces(SRange{0, n}, ZTString("IPAGothic"), context));
    for (int32_t i = 0; i < n; ++i) {
        SRichCharacterAttributes a;
        const bool has = t.GetCharacterAttributes(i, a) != 0;
        // A unit counts as changed when it has attributes and they name the fallback. The text
        // starts without attributes, so such a face can come from the call alone.
        const bool changed = has && a.GetFaceName().GetView() == std::u16string_view(u"IPAGothic");
        EXPECT_EQ(changed, bool(expected[size_t(i)])) << "unit " << i << " U+" << std::hex << int(text[size_t(i)]);
    }
    // Without the base face, units without a face are skipped.
    ZTRichString bare = Text(text);
    EXPECT_FALSE(bare.ReplaceMissingGlyphFaces(SRange{0, n}, ZTString("IPAGothic"), SMissingGlyphContext()));
}

TEST_F(FontListFixture, MissingGlyphAtTheRangesEdgesLeavesEmptyRunsWithTheFormerFace) {
    ZTRichString t = Text(u"a\u3042\u3044b");
    t.SetCharacterAttributesRun(SRange{0, 4}, 2, Face(u"DejaVu Sans"));
    t.SetMixedFontRun(SRange{0, 4}, 2, Face(u"Mix"));
    EXPECT_TRUE(t.ReplaceMissingGlyphFaces(SRange{1, 2}, ZTString("IPAGothic"), SMissingGlyphContext()));
    const auto runs = Runs(t.GetCharacterAttributesRuns());
    ASSERT_EQ(runs.size(), 5u);
    // The last number is the payload size, 26 bytes plus two per unit of the face name: 48 for the
    // 11 units of DejaVu Sans, 44 for IPAGothic and 32 for Mix.
    EXPECT_EQ(runs[0], (RunView{0, 1, 1, 48}));
    EXPECT_EQ(runs[1], (RunView{1, 0, 0, 48}));  // the former face at the range's start
    EXPECT_EQ(runs[2], (RunView{1, 2, 1, 44}));  // the fallback over both kana
    EXPECT_EQ(runs[3], (RunView{3, 0, 0, 48}));  // and at its end
    EXPECT_EQ(runs[4], (RunView{3, 1, 1, 48}));
    SRichCharacterAttributes a;
    // With the last argument set, the lookup at index 1 answers from the empty run and not from
    // the fallback run that starts at the same place.
    EXPECT_NE(t.GetCharacterAttributes(1, a, nullptr, true), 0);
    EXPECT_EQ(a.GetFaceName().GetView(), std::u16string_view(u"DejaVu Sans"));
    // The kana lost their mixed font; empty mixed-font runs keep it at both edges.
    EXPECT_EQ(Runs(t.GetMixedFontRuns()),
              (std::vector<RunView>{{0, 1, 1, 32}, {1, 0, 0, 32}, {3, 0, 0, 32}, {3, 1, 1, 32}}));
}

namespace {

// Builds the 16-byte head and the payload in one buffer, inserts it and joins the list at once. A
// range of length 0 is allowed and is used for the runs at the edges.
void StoreRun(ZTData& list, SRange range, int32_t joinable, const SRichCharacterAttributes& a) {
    std::vector<uint8_t> run(16 + size_t(a.GetPayloadSize()));
    const int32_t head[4] = {range.start, range.length, joinable, a.GetPayloadSize()};
    std::memcpy(run.data(), head, 16);
    a.Write(run.data() + 16);
    ZTRichString::InsertRun(list, range, run.data(), int32_t(run.size()));
    ZTRichString::JoinRuns(list, true);
}

// The literal reading: character by character, each change made before the next character is read.
bool ReplaceCharacterByCharacter(ZTRichString& t, SRange range, const ZTString& fallback,
                                 const SMissingGlyphContext& context, std::map<std::u16string, bool>& glyphs) {
    const int32_t rs = range.start, re = range.start + range.length, n = t.GetLength();
    bool changed = false;
    int32_t u = 1;
    for (int32_t i = rs; i < re; i += u) {
        const char16_t c = t.GetAt(i);
        // Set before the first continue, because the loop advances by this step even when a
        // character is skipped.
        u = IsHighSurrogate(c) && i + 1 < n ? 2 : 1;
        SRichCharacterAttributes a;
        const bool found = t.GetCharacterAttributes(i, a) > 0;
        // A unit with attributes but no face name keeps its other attributes and has just the face
        // filled in from the base.
        if (!found || a.faceNameLength == 0) {
            if (!context.useBaseFace) continue;
            a.SetFaceName(context.baseFaceName);
        }
        // A face the list does not know is left alone, with or without a glyph.
        if (FindFontIndex(a.GetFaceName()) == -1) continue;
        if (u == 1 && (c <= 0x20 || c == 0x7F)) continue;
        std::u16string key(a.GetFaceName().GetView());
        // Bit 0x10 is masked out here and in the font asked below, so units that differ in that
        // bit alone share an answer.
        key += char16_t(a.flags & 0xEF);
        key.append(t.GetText().GetBuffer() + i, size_t(u));
        if (!glyphs.count(key))
            glyphs[key] = ZTFont(a.GetFaceName(), 9.0, a.flags & 0xEF).HasGlyph(t.GetText().GetBuffer() + i, u);
        if (glyphs[key]) continue;
        // A character may be both first and last. In a range of one unit both edges get their
        // empty runs.
        const bool isFirst = i == rs, isLast = i == re - u;
        const SRichCharacterAttributes before = a;
        SRichCharacterAttributes mixedBefore;
        // Must be read before the mixed-font run is removed below, or the former name would be
        // lost for the edges. The value in before likewise saves the old face ahead of the change.
        const bool hasMixed = (isFirst || isLast) && t.GetMixedFontRun(i, mixedBefore, nullptr, true) > 0;
        a.SetFaceName(fallback);
        StoreRun(t.GetRunList(1), SRange{i, u}, 1, a);
        ZTRichString::RemoveRunRange(t.GetRunList(13), SRange{i, u}, false, false);
        // The value -1 marks an edge that does not apply; index 0 is a real edge when the range
        // begins the text.
        for (int32_t edge : {isFirst ? rs : -1, isLast ? re : -1}) {
            if (edge < 0) continue;
            StoreRun(t.GetRunList(1), SRange{edge, 0}, 0, before);
            if (hasMixed) StoreRun(t.GetRunList(13), SRange{edge, 0}, 0, mixedBefore);
        }
        changed = true;
    }
    return changed;
}

std::vector<uint8_t> Bytes(const ZTData& d) { return std::vector<uint8_t>(d.GetBytes(), d.GetBytes() + d.GetSize()); }

} // namespace

// The one-pass splice against the character-by-character reading, on random attributed texts.
TEST_F(FontListFixture, ReplaceMissingGlyphFacesInOnePassEqualsCharacterByCharacter) {
    std::mt19937 random(11);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const char16_t alphabet[] = u"a\u00E9 \n\u3042\u65E5\u3002";
    const char16_t* faces[] = {u"DejaVu Sans", u"IPAGothic", u"", u"Unknown"};
    // Kept across the rounds, so the font is asked once for each combination of face, flags and
    // character.
    std::map<std::u16string, bool> glyphs;
    int changedRounds = 0;
    for (int round = 0; round < 200; ++round) {
        std::u16string text;
        for (int i = pick(1, 16); i > 0; --i) text += alphabet[pick(0, 6)];
        ZTRichString t = Text(text);
        const int n = int(text.size());
        for (int i = pick(0, 5); i > 0; --i) {
            const int a = pick(0, n), b = pick(a, n);
            // "Unknown" is in no list and must stay untouched, and the empty name leads to the
            // base face or to a skipped unit.
            t.SetCharacterAttributesRun(SRange{a, b - a}, pick(0, 2), Face(faces[pick(0, 3)], uint16_t(pick(0, 1))));
        }
        for (int i = pick(0, 3); i > 0; --i) {
            const int a = pick(0, n), b = pick(a, n);
            t.SetMixedFontRun(SRange{a, b - a}, pick(0, 2), Face(pick(0, 1) ? u"Mix" : u"Other"));
        }
        ZTRichString literal(t);
        // Printed now because the call below changes the lists, and a failure message needs the
        // runs as they were.
        const std::string before13 = ::testing::PrintToString(Runs(t.GetRunList(13)));
        const std::string before1 = ::testing::PrintToString(Runs(t.GetRunList(1)));
        SMissingGlyphContext context;
        context.useBaseFace = pick(0, 1);
        context.baseFaceName = ZTString(faces[pick(0, 1)]);
        const int a = pick(0, n), b = pick(a, n);
        const bool fast = t.ReplaceMissingGlyphFaces(SRange{a, b - a}, ZTString("IPAGothic"), context);
        const bool slow = ReplaceCharacterByCharacter(literal, SRange{a, b - a}, ZTString("IPAGothic"), context, glyphs);
        const std::string what = "round " + std::to_string(round) + " range " + std::to_string(a) + "," +
                                 std::to_string(b) + " text " + ::testing::PrintToString(text) + " kind 1 " + before1 +
                                 " kind 13 " + before13;
        // The return values must agree too: true means that at least one character was given the
        // fallback.
        ASSERT_EQ(fast, slow) << what;
        ASSERT_EQ(Runs(t.GetRunList(1)), Runs(literal.GetRunList(1))) << what;
        ASSERT_EQ(Bytes(t.GetRunList(1)), Bytes(literal.GetRunList(1))) << what;
        ASSERT_EQ(Runs(t.GetRunList(13)), Runs(literal.GetRunList(13))) << what;
        ASSERT_EQ(Bytes(t.GetRunList(13)), Bytes(literal.GetRunList(13))) << what;
        changedRounds += fast;
    }
    // Guards against an empty success: if hardly a round changed anything, equal lists would prove
    // little.
    EXPECT_GT(changedRounds, 25);
}

TEST_F(FontListFixture, RubyFaceResolvesThroughTheFontList) {
    struct Case {
        std::u16string face, expected;
    };
    const Case cases[] = {
        {u"dejavu sans", u"DejaVu Sans"},  // a display name in another case gives the primary name
        {u"MIX", u"IPAGothic"},            // a mixed font has no face of its own: the default face
        {u"Nothing", u"IPAGothic"},        // unknown: the default face
        {u"", u"IPAGothic"},
    };
    for (const Case& c : cases) {
        SRichRubyRecord r;
        RubyRecordSetText(r, ZTString("yomi"));
        RubyRecordSetFaceName(r, ZTString(c.face));
        EXPECT_EQ(GetRubyFaceName(r)->GetView(), std::u16string_view(c.expected)) << std::string(c.face.begin(), c.face.end());
    }
    SRichRubyRecord r;
    // The size is a percentage of the base size: 50 percent of 12 gives 6.
    r.size = 50;
    EXPECT_EQ(GetRubyFontSize(r, 12.0), 6.0);
    ZTFontList::Install(nullptr);
    ExpectCode1([&] { GetRubyFaceName(r); }, "GetRubyFaceName");
}

// Lists that are not tidy (here two empty runs at one place) take the literal road, with the same result
// as the unit-by-unit and character-by-character readings.
TEST_F(FontListFixture, UntidyListsAreWorkedUnitByUnit) {
    // Gives the payload alone; AppendRun takes the start, length and joinable flag as separate
    // arguments.
    auto record = [](std::u16string_view face) {
        const SRichCharacterAttributes a = Face(face);
        std::vector<uint8_t> b(size_t(a.GetPayloadSize()));
        a.Write(b.data());
        return b;
    };
    ZTData untidy;
    AppendRun(untidy, 0, 2, 1, record(u"DejaVu Sans"));
    AppendRun(untidy, 2, 0, 0, record(u"IPAGothic"));
    AppendRun(untidy, 2, 0, 0, record(u"DejaVu Sans"));
    AppendRun(untidy, 2, 3, 1, record(u"DejaVu Sans"));
    ZTRichString t = Text(u"a\u3042b\u65E5c\n");
    // The list is assigned directly, so the two empty runs at index 2 reach the operations exactly
    // as built.
    t.GetRunList(1) = untidy;
    t.SetMixedFontRun(SRange{0, 5}, 2, Face(u"Mix"));
    ZTRichString applied(t), literal(t);
    applied.ApplyMixedFonts(SRange{0, 6}, SMixedFontContext());
    ApplyUnitByUnit(literal, SRange{0, 6}, SMixedFontContext());
    EXPECT_EQ(Bytes(applied.GetRunList(1)), Bytes(literal.GetRunList(1)));
    EXPECT_EQ(Runs(applied.GetRunList(1)).size(), Runs(literal.GetRunList(1)).size());

    // Copied from the unchanged string, not from the applied one, so the second pair also starts
    // from the untidy list.
    ZTRichString replaced(t), byCharacter(t);
    std::map<std::u16string, bool> glyphs;
    const SMissingGlyphContext context;
    // True is expected because units 1 and 3, a kana and an ideograph, stand in DejaVu Sans runs
    // and that face has no glyphs for them.
    EXPECT_TRUE(replaced.ReplaceMissingGlyphFaces(SRange{0, 6}, ZTString("IPAGothic"), context));
    EXPECT_TRUE(ReplaceCharacterByCharacter(byCharacter, SRange{0, 6}, ZTString("IPAGothic"), context, glyphs));
    EXPECT_EQ(Bytes(replaced.GetRunList(1)), Bytes(byCharacter.GetRunList(1)));
    EXPECT_EQ(Bytes(replaced.GetRunList(13)), Bytes(byCharacter.GetRunList(13)));
}
