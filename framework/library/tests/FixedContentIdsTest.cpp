// The fixed content identifiers: one table of 96 distinct identifiers in ZTUuid's text form, served by
// both accessor pairs.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "framework/db/tests/DBTestKit.h"
#include "framework/foundation/ZTUuid.h"
#include "framework/library/tags/FixedContentIds.h"

namespace {

using namespace Zantor;
using dbtest::Narrow;

// Checks the table of fixed identifiers through its two accessor pairs, which must agree entry by
// entry. One test walks the table for count, text form and distinctness; the other uses this
// linear search to show that only an exact text counts as a member.
bool IsMember(const ZTString& candidate) {
    for (int32_t i = 0; i < GetFixedItemIdCount(); ++i) {
        ZTString entry;
        GetFixedItemId(entry, i);
        if (ZTString::IsEqual(entry, candidate)) return true;
    }
    return false;
}

TEST(FixedContentIds, NinetySixDistinctIdentifiersInTheirTextForm) {
    ASSERT_EQ(GetFixedItemIdCount(), 96);
    EXPECT_EQ(GetFixedContentUuidCount(), 96);
    std::set<std::string> seen;
    for (int32_t i = 0; i < 96; ++i) {
        // Starting from a non-empty text shows that the accessor replaces the old content instead
        // of adding to it.
        ZTString entry("stale"), same;
        GetFixedItemId(entry, i);
        GetFixedContentUuid(same, i);
        EXPECT_TRUE(ZTString::IsEqual(entry, same)) << i;
        const std::string text = Narrow(entry);
        ASSERT_EQ(text.size(), 36u) << i;
        for (size_t k = 0; k < text.size(); ++k) {
            // Dashes at 10, 15, 20 and 25 divide the 32 digits into groups of 10, 4, 4, 4 and 10,
            // not the common 8-4-4-4-12.
            const bool dash = k == 10 || k == 15 || k == 20 || k == 25;
            EXPECT_TRUE(dash ? text[k] == '-' : std::string("0123456789abcdef").find(text[k]) != std::string::npos)
                << i << ": " << text;
        }
        ZTUuid uuid;
        uuid.FromString(entry);
        ZTString printed;
        uuid.ToString(printed);
        EXPECT_EQ(Narrow(printed), text) << "parsed and printed back unchanged";
        seen.insert(text);
    }
    // A set drops duplicates, so a repeated identifier would leave fewer than 96.
    EXPECT_EQ(seen.size(), 96u);
}

TEST(FixedContentIds, MembershipIsExact) {
    ZTString first, last;
    GetFixedItemId(first, 0);
    GetFixedContentUuid(last, 95);
    EXPECT_TRUE(IsMember(first));
    EXPECT_TRUE(IsMember(last));
    std::string upper = Narrow(first);
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    // Without a letter the upper-case text would equal the original, and the next check would fail
    // wrongly.
    ASSERT_NE(upper, Narrow(first)) << "the identifier holds letters";
    EXPECT_FALSE(IsMember(ZTString(upper.c_str())));
    EXPECT_FALSE(IsMember(ZTString((Narrow(first) + " ").c_str())));
    EXPECT_FALSE(IsMember(ZTString(Narrow(first).substr(0, 35).c_str())));
    EXPECT_FALSE(IsMember(ZTString()));
    ZTString outside("kept");
    // Index 96 is the first past the end; the accessor clears the text rather than leaving "kept".
    GetFixedItemId(outside, 96);
    EXPECT_EQ(outside.GetLength(), 0);
}

} // namespace
