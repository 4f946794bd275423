#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/document/text/ZTCharacterClasses.h"
#include "framework/document/text/ZTTextLayoutParameter.h"

namespace Zantor {
namespace {

// The Unicode data file of the machine (Debian's unicode-data): class per code point, R by default.
std::vector<int8_t> ReadVerticalOrientation() {
    std::vector<int8_t> classes(0x110000, kVerticalOrientationRotated);
    std::ifstream in("/usr/share/unicode/VerticalOrientation.txt");
    for (std::string line; std::getline(in, line);) {
        line = line.substr(0, line.find('#'));
        const size_t semi = line.find(';');
        if (semi == std::string::npos) continue;
        std::string range = line.substr(0, semi), value;
        std::istringstream(line.substr(semi + 1)) >> value;
        const size_t dots = range.find("..");
        const long first = std::stol(range.substr(0, dots), nullptr, 16);
        const long last = dots == std::string::npos ? first : std::stol(range.substr(dots + 2), nullptr, 16);
        const int8_t c = value == "U"    ? kVerticalOrientationUpright
                         : value == "Tu" ? kVerticalOrientationTransformedUpright
                         : value == "Tr" ? kVerticalOrientationTransformedRotated
                                         : kVerticalOrientationRotated;
        for (long cp = first; cp <= last; ++cp) classes[size_t(cp)] = c;
    }
    return classes;
}

TEST(CharacterClassesTest, EveryCodePointAgreesWithTheUnicodeDataButTheRangesTheOlderTablesLack) {
    const auto data = ReadVerticalOrientation();
    ASSERT_EQ(data[0x3042], kVerticalOrientationUpright) << "VerticalOrientation.txt unreadable";
    // Where the tables (an older edition) and Unicode 15 differ: {first, last, ours, Unicode's}.
    struct Difference {
        int32_t first, last, ours, unicode;
    };
    const std::vector<Difference> expected = {
        {0x218A, 0x218B, 0, 1},   {0x2B97, 0x2B97, 1, 0},   {0x2BD2, 0x2BD2, 0, 1},   {0x2BEC, 0x2BEF, 0, 1},
        {0x2E50, 0x2E51, 1, 0},   {0x32FF, 0x32FF, 0, 2},   {0x11A00, 0x11ABF, 1, 0}, {0x13430, 0x1345F, 1, 0},
        {0x14400, 0x1467F, 1, 0}, {0x16FE0, 0x18D7F, 1, 0}, {0x1AFF0, 0x1AFFF, 1, 0}, {0x1B100, 0x1B2FF, 1, 0},
        {0x1CF00, 0x1CFCF, 1, 0}, {0x1D2E0, 0x1D2FF, 1, 0}, {0x1D800, 0x1DAAF, 1, 0}, {0x1F900, 0x1FAFF, 1, 0},
    };
    std::vector<Difference> found;
    for (int32_t cp = 0; cp < 0x110000; ++cp) {
        const int32_t ours = GetVerticalOrientation(cp), theirs = data[size_t(cp)];
        if (ours == theirs) continue;
        if (!found.empty() && found.back().last == cp - 1 && found.back().ours == ours && found.back().unicode == theirs)
            found.back().last = cp;
        else
            found.push_back({cp, cp, ours, theirs});
    }
    ASSERT_EQ(found.size(), expected.size());
    for (size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].first, expected[i].first) << i;
        EXPECT_EQ(found[i].last, expected[i].last) << i;
        EXPECT_EQ(found[i].ours, expected[i].ours) << i;
        EXPECT_EQ(found[i].unicode, expected[i].unicode) << i;
    }
}

TEST(CharacterClassesTest, TablesHoldTheirPairAndCodePointCountsInOrderWithoutOverlaps) {
    struct Count {
        SCodePointRangeTable table;
        size_t pairs;
        int64_t codePoints;
    } counts[] = {{UprightRanges(), 117, 316881},
                  {TransformedUprightRanges(), 34, 147},
                  {TransformedRotatedRanges(), 14, 47}};
    for (const Count& c : counts) {
        EXPECT_EQ(c.table.Size(), c.pairs);
        int64_t total = 0, end = -1;
        for (const SCodePointRange* r = c.table.begin; r != c.table.end; ++r) {
            total += r->count;
            EXPECT_GT(r->first, end);
            end = int64_t(r->first) + r->count - 1;
        }
        EXPECT_EQ(total, c.codePoints);
    }
    // No code point is in two tables.
    for (int32_t cp = 0; cp < 0x110000; ++cp) {
        int in = 0;
        for (const auto& t : {UprightRanges(), RotatedRanges(), TransformedUprightRanges(), TransformedRotatedRanges()})
            in += FindInRangeTable(t, cp) != t.end;
        ASSERT_LE(in, 1) << cp;
    }
}

TEST(CharacterClassesTest, TheNamedCharactersHaveTheirClasses) {
    struct Case {
        int32_t codePoint, expected;
    } cases[] = {{0x3042, 0}, {0x3041, 2}, {0x30FC, 3}, {0x41, 1},     {0xA7, 0},     {0xA6, 1},    {0xA8, 1},
                 {0x1F900, 1}, {0x10FFFE, 1}, {0x110000, 1}, {-1, 1}, {0xFF10, 0}, {0xFF19, 0}, {0x6F22, 0}};
    for (const Case& c : cases) EXPECT_EQ(GetVerticalOrientation(c.codePoint), c.expected) << std::hex << c.codePoint;
    for (int32_t cp : {int32_t('A'), int32_t('z'), int32_t('0'), int32_t('9')}) EXPECT_TRUE(IsRotatedInVertical(cp));
    for (int32_t cp : {0x3042, 0x30A2, 0x6F22, 0xFF10, 0xFF19}) EXPECT_FALSE(IsRotatedInVertical(cp));
    const SCodePointRangeTable upright = UprightRanges();
    EXPECT_EQ(FindInRangeTable(upright, 0xA8), upright.end);
    EXPECT_EQ(FindInRangeTable(upright, 0xBD)->first, 0xBC);
}

TEST(TextLayoutParameterTest, WritingModesAreSharedConstantsRecognisedByIdentity) {
    const ZTTextLayoutParameter::WritingMode* modes[] = {
        &ZTTextLayoutParameter::Vertical(), &ZTTextLayoutParameter::Horizontal(), &ZTTextLayoutParameter::RubyVertical(),
        &ZTTextLayoutParameter::RubyHorizontal(), &ZTTextLayoutParameter::TateChuYoko()};
    const char16_t* texts[] = {u"vert", u"horz", u"ruby-vert", u"ruby-horz", u"tatechuyoko"};
    for (size_t i = 0; i < 5; ++i) {
        ASSERT_NE(*modes[i], nullptr);
        EXPECT_EQ((*modes[i])->GetView(), texts[i]);
        for (size_t j = 0; j < i; ++j) EXPECT_NE(*modes[i], *modes[j]);
    }
    EXPECT_EQ(ZTTextLayoutParameter::Vertical(), ZTTextLayoutParameter::Vertical());
}

} // namespace
} // namespace Zantor
