/*
 * Tests the reader of GSUB glyph substitution tables against three sources: tables compiled by
 * fontTools in a Python process, the table of an installed font, and bytes written by hand. The
 * Python side prints each table as hex, FromHex turns that into bytes, and Table reads them and
 * releases the result at the end of its scope. SubstituteGlyph is then asked for a feature tag and
 * a glyph, where 0 means no substitution. Beyond correct answers, the tests cover the limits that
 * keep damaged or repetitive tables from reading out of bounds or running on.
 */
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "framework/graphics/tests/GSUBTestTables.h"
#include "framework/graphics/text/ZTGSUB.h"
#include "testkit/PythonOracle.h"

namespace {

using namespace Zantor;

// Packs four characters with the first in the highest byte, as the table stores them: "vert" is
// 0x76657274. The array has five elements because a literal carries its terminator.
constexpr uint32_t Tag(const char (&t)[5]) {
    return (uint32_t(uint8_t(t[0])) << 24) | (uint32_t(uint8_t(t[1])) << 16) | (uint32_t(uint8_t(t[2])) << 8) |
           uint32_t(uint8_t(t[3]));
}

// Takes two digits per byte; a single digit left at the end is ignored.
std::vector<uint8_t> FromHex(const std::string& hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Tables built by fontTools' feature compiler, and IPAGothic's own with its "vert" map.
const char* const kOracle = R"PY(
import sys
from fontTools.fontBuilder import FontBuilder
from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
from fontTools.ttLib import TTFont
for line in sys.stdin:
    cmd = line.split()[0]
    if cmd == 'crafted':
        glyphs = ['.notdef'] + ['g%d' % i for i in range(1, 40)]
        fb = FontBuilder(1000, isTTF=True)
        fb.setupGlyphOrder(glyphs)
        fb.setupCharacterMap({})
        addOpenTypeFeaturesFromString(fb.font, '''
lookup MULTI { sub g1 by g2 g3; } MULTI;
lookup DELTA { sub g5 by g4; sub g6 by g5; } DELTA;
lookup ALT { sub g10 from [g11 g12 g13]; } ALT;
lookup EXT useExtension { sub g20 by g30; sub g21 by g31; sub g25 by g2; sub g1 by g8; } EXT;
lookup EXTALT useExtension { sub g15 from [g16 g17]; } EXTALT;
feature vert { lookup MULTI; lookup DELTA; lookup ALT; lookup EXT; lookup EXTALT; } vert;
feature vrt2 { sub g1 by g9; } vrt2;
''')
        print(fb.font['GSUB'].compile(fb.font).hex())
    elif cmd == 'ipa':
        t = TTFont('/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf')
        gsub = t['GSUB'].table
        subst = {}
        for fr in gsub.FeatureList.FeatureRecord:
            if fr.FeatureTag != 'vert': continue
            for li in fr.Feature.LookupListIndex:
                for st in gsub.LookupList.Lookup[li].SubTable:
                    for k, v in getattr(st, 'mapping', {}).items(): subst.setdefault(t.getGlyphID(k), t.getGlyphID(v))
        print(t.reader['GSUB'].hex())
        print(len(t.getGlyphOrder()), ' '.join('%d:%d' % kv for kv in sorted(subst.items())))
    sys.stdout.flush()
)PY";

// Holds the one reference that reading gives and releases it on destruction. The pointer is null
// when the bytes were refused, and both lookups and release accept that. Some callers pass a
// temporary vector, which is gone before the first lookup, so the table must not point into the
// given bytes.
class Table {
public:
    explicit Table(const std::vector<uint8_t>& bytes) : t_(ReadGSUB(bytes.data(), uint32_t(bytes.size()))) {}
    ~Table() { ReleaseGSUB(t_); }
    const SGSUBTable* get() const { return t_; }

private:
    SGSUBTable* t_;
};

// A lookup named again is tried once and answers as the first time; the subtables tried per glyph stop at
// the budget, however often the table lists them.
TEST(GSUBTest, RepeatedLookupsAreTriedOnceWithinTheWorkBudget) {
    const uint32_t vert = Tag("vert");
    // Each subtable tried costs one unit. With budget - 1 subtables in lookup 0, the single one in
    // lookup 1 is the last that fits and answers 8, though lookup 0 is named twice. With a full
    // budget of misses, lookup 1 is never reached and the answer is 0. For 2000 x 2 only 2 + 1
    // subtables are tried.
    const struct {
        uint32_t repeats, subtables;
        uint16_t expected;
    } cases[] = {
        {1, 1, 8}, {3, 10, 8}, {2000, 2, 8}, {2, uint32_t(kGSUBWorkBudget) - 1, 8}, {1, uint32_t(kGSUBWorkBudget), 0},
        {1, 20000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.repeats) + " x " + std::to_string(c.subtables));
        Table table(gsubtest::RepeatedLookupTable(c.repeats, c.subtables));
        ASSERT_NE(table.get(), nullptr);
        EXPECT_EQ(SubstituteGlyph(table.get(), vert, 7), c.expected);
        EXPECT_EQ(SubstituteGlyph(table.get(), vert, 100), 101) << "the first subtable still answers";
    }
}

TEST(GSUBTest, CraftedLookupsOfEveryKindAnswerAsTheFormatSays) {
    auto answers = testkit::RunPython(kOracle, {"crafted"});
    ASSERT_EQ(answers.size(), 1u);
    const std::vector<uint8_t> bytes = FromHex(answers[0]);
    Table table(bytes);
    ASSERT_NE(table.get(), nullptr);
    EXPECT_EQ(table.get()->referenceCount, 1);
    const uint32_t vert = Tag("vert");
    struct Case {
        uint32_t feature;
        uint16_t glyph;
        uint16_t expected;
    };
    // Delta arithmetic wraps at 16 bits: 5 + 0xFFFF = 65540, less 65536 is 4. Glyph 1 shows that
    // the tag matters, with 8 under "vert" and 9 under "vrt2". The last three tags are not in the
    // table and give 0.
    const Case cases[] = {
        {vert, 5, 4},    // single substitution by delta 0xFFFF
        {vert, 6, 5},    {vert, 10, 11},  // first of three alternates
        {vert, 20, 30},  // inside an extension
        {vert, 21, 31},  {vert, 25, 2},
        {vert, 15, 16},  // an alternate set inside an extension
        {vert, 1, 8},    // the multiple substitution is skipped, the next lookup answers
        {vert, 33, 0},   {vert, 0, 0}, {Tag("vrt2"), 1, 9}, {Tag("vrt2"), 5, 0},
        {Tag("liga"), 5, 0}, {Tag("aalt"), 5, 0}, {Tag("zzzz"), 5, 0}};
    for (const Case& c : cases) EXPECT_EQ(SubstituteGlyph(table.get(), c.feature, c.glyph), c.expected) << c.glyph;
    EXPECT_EQ(SubstituteGlyph(nullptr, vert, 5), 0);

    uint16_t out[10] = {};
    const uint32_t feature = FindGSUBFeature(table.get(), table.get()->featureList, vert);
    ASSERT_NE(feature, kGSUBFeatureAbsent);
    // Unlike SubstituteGlyph, which takes the first alternate, this writes them all, here 11, 12
    // and 13, and returns how many it wrote.
    EXPECT_EQ(ApplyGSUBFeature(table.get(), feature, 10, out, 10), 3);
    EXPECT_EQ(out[0], 11);
    EXPECT_EQ(out[2], 13);
    EXPECT_EQ(ApplyGSUBFeature(table.get(), feature, 10, out, 2), 2);  // the output limit holds
    int32_t type = 0;
    // Lookups are numbered in the order the feature source defines them, so 0 is MULTI and 1 is
    // DELTA.
    EXPECT_EQ(ApplyGSUBLookup(table.get(), 1, 5, out, 10, &type), 1);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(ApplyGSUBLookup(table.get(), 0, 1, out, 10, &type), 0);  // type 2 is not read
    EXPECT_EQ(ApplyGSUBLookup(table.get(), 999, 5, out, 10), 0);
}

// The oracle answers with two lines: the table as hex, then the glyph count followed by "from:to"
// pairs. Every glyph of the font is checked, so a substitution too many is caught as well as a
// missing one.
TEST(GSUBTest, IpaGothicVerticalFormsMatchGlyphByGlyph) {
    auto answers = testkit::RunPython(kOracle, {"ipa"});
    ASSERT_EQ(answers.size(), 2u);
    Table table(FromHex(answers[0]));
    std::istringstream s(answers[1]);
    int glyphCount = 0;
    s >> glyphCount;
    std::map<int, int> expected;
    for (std::string pair; s >> pair;)
        expected[std::stoi(pair.substr(0, pair.find(':')))] = std::stoi(pair.substr(pair.find(':') + 1));
    // Guards against an empty or misread map, with which a reader that never substitutes would
    // pass.
    ASSERT_GT(expected.size(), 50u);
    int mismatches = 0;
    for (int g = 0; g < glyphCount; ++g) {
        auto it = expected.find(g);
        const int want = it == expected.end() ? 0 : it->second;
        // The counter rises only on a mismatch, and only the first nine are printed, so a broken
        // reader does not flood the log.
        if (SubstituteGlyph(table.get(), Tag("vert"), uint16_t(g)) != want && ++mismatches < 10)
            ADD_FAILURE() << "glyph " << g << " wants " << want;
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(SubstituteGlyph(table.get(), Tag("vrt2"), 390), 0);  // IPAGothic has no "vrt2"
}

// A hand-made table: "vert" with an empty alternate set, then an extension that points at itself.
std::vector<uint8_t> HandMadeTable() {
    // Offsets count from the start of their own structure. The lookup list is at 0x1A = 26, so
    // lookup 0 is at 26 + 6 = 32 and lookup 1 at 26 + 0x20 = 58. The extension subtable is at 58 +
    // 8 = 66, and its offset of 0 leads back to 66.
    std::vector<uint8_t> t = {0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x1A,  // header
                              0x00, 0x01, 'v', 'e', 'r', 't', 0x00, 0x08,  // feature list
                              0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01,  // feature: lookups 0 and 1
                              0x00, 0x02, 0x00, 0x06, 0x00, 0x20,  // lookup list
                              0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x08,  // lookup 0: alternates
                              0x00, 0x01, 0x00, 0x0C, 0x00, 0x01, 0x00, 0x0A,  // format 1, coverage, one set
                              0x00, 0x00,  // the set: no glyphs
                              0x00, 0x01, 0x00, 0x01, 0x00, 0x07,  // coverage: glyph 7
                              0x00, 0x07, 0x00, 0x00, 0x00, 0x01, 0x00, 0x08,  // lookup 1: extension
                              0x00, 0x01, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00};  // to itself
    return t;
}

TEST(GSUBTest, EmptySetsEndlessExtensionsAndDamagedTablesAnswerNothing) {
    const std::vector<uint8_t> bytes = HandMadeTable();
    Table table(bytes);
    // Glyph 7 is covered but its set is empty, so the search moves on to lookup 1 and must give up
    // on the endless extension.
    EXPECT_EQ(SubstituteGlyph(table.get(), Tag("vert"), 7), 0);
    EXPECT_EQ(SubstituteGlyph(table.get(), Tag("vert"), 8), 0);

    // Every 16-bit field set to large values, and every truncation: answers stay inside the copy (the
    // sanitizer build reads nothing outside it) and nothing hangs.
    auto crafted = testkit::RunPython(kOracle, {"crafted"});
    ASSERT_EQ(crafted.size(), 1u);
    const std::vector<uint8_t> good = FromHex(crafted[0]);
    for (const auto& base : {bytes, good}) {
        for (size_t at = 0; at + 1 < base.size(); ++at) {
            // The position moves by single bytes, so values straddling two fields are tried too.
            // The last value is an offset just past the end of the table.
            for (uint16_t value : {uint16_t(0xFFFF), uint16_t(0x8000), uint16_t(base.size())}) {
                std::vector<uint8_t> damaged = base;
                damaged[at] = uint8_t(value >> 8);
                damaged[at + 1] = uint8_t(value);
                Table t(damaged);
                // The answers are not compared, since a changed offset may lead to another valid
                // entry.
                for (uint16_t g : {1, 5, 7, 10, 20, 25})
                    (void)SubstituteGlyph(t.get(), Tag("vert"), g);
            }
        }
        for (size_t length = 0; length < base.size(); ++length) {
            Table t(std::vector<uint8_t>(base.begin(), base.begin() + ptrdiff_t(length)));
            // The crafted font has glyphs 0 to 39, so a larger answer would not come from its
            // substitutions.
            for (uint16_t g : {5, 7, 10, 20}) EXPECT_LE(SubstituteGlyph(t.get(), Tag("vert"), g), 40) << length;
        }
    }
}

TEST(GSUBTest, CoverageSearchesAndTheReferenceCount) {
    // Coverage format 2 at offset 0: ranges 3..5 from index 0 and 10..12 from index 3, behind a fake
    // subtable header at 16 naming it.
    const std::vector<uint8_t> bytes = {0x00, 0x02, 0x00, 0x02, 0x00, 0x03, 0x00, 0x05, 0x00, 0x00, 0x00, 0x0A,
                                        0x00, 0x0C, 0x00, 0x03, 0x00, 0x01, 0x00, 0x00};
    // These bytes start with a coverage table and not with a GSUB header, yet the copying reader
    // takes them.
    SGSUBTable* t = ReadGSUBCopy(bytes.data(), uint32_t(bytes.size()));
    ASSERT_NE(t, nullptr);
    // The index is the range's start index plus the distance from its first glyph: 0 + (4 - 3) =
    // 1, and for glyph 11 it is 3 + (11 - 10) = 4.
    EXPECT_EQ(FindGlyphInCoverageRanges(t, 0, 4), 1);
    EXPECT_EQ(FindGlyphInCoverageRanges(t, 0, 11), 4);
    EXPECT_EQ(FindGlyphInCoverageRanges(t, 0, 7), -1);
    EXPECT_EQ(FindGlyphInCoverageRanges(t, 0, 2), -1);
    // Offset 4 is the first range record, 3..5. The sign tells a search where to go: -1 for a
    // glyph before the range, 0 inside it, 1 after it.
    EXPECT_EQ(CompareCoverageRange(t, 4, 2), -1);
    EXPECT_EQ(CompareCoverageRange(t, 4, 4), 0);
    EXPECT_EQ(CompareCoverageRange(t, 4, 6), 1);
    // Simulates a second holder. The first release then only lowers the count, so the table may
    // still be read; after the second it must not be touched.
    t->referenceCount = 2;
    ReleaseGSUB(t);
    EXPECT_EQ(t->referenceCount, 1);
    ReleaseGSUB(t);
    ReleaseGSUB(nullptr);
}

} // namespace
