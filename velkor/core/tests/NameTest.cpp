// Identifiers and names: text form and byte order against Python's uuid module, the 32-bit hash against
// an independent computation, the name's identity rules, and the fixed humanoid names.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "framework/foundation/ZTException.h"
#include "testkit/PythonOracle.h"
#include "velkor/core/VKDHumanoidNames.h"
#include "velkor/core/VKDName.h"

using namespace Velkor;
using Zantor::ZTString;

namespace {

// Converts unit by unit to char with no encoding step, so the result is faithful for ASCII text,
// which is what these tests print.
std::string Text(const ZTString& s) { return std::string(s.GetView().begin(), s.GetView().end()); }

// Gives 32 hex digits, first stored byte first, the same layout as bytes.hex() in Python.
std::string BytesHex(const VKDUuid& id) { return testkit::Hex(id.GetData(), 16); }

// Written in lower case so that it can be compared directly with the output of ToString.
const char* kHipsText = "90939b41-9095-48a7-8b8a-87cdaa9b424d";

} // namespace

// Python prints the bytes in text order, a space, and the lower-case text. The C++ side builds the
// same line, so one comparison covers both parsing and printing: 90939b41 at the start must be
// stored as 90 93 9b 41, and capitals must come back as small letters.
TEST(VelkorUuid, ParseAndPrintAgreeWithPythonInEitherCase) {
    const std::vector<std::string> texts = {kHipsText, "79A921F2-F19C-41AE-A9BB-B56D38606A15",
                                            "00000000-0000-0000-0000-000000000000",
                                            "ffffffff-FFFF-0123-4567-89abcdefABCD"};
    const auto expected = testkit::RunPython(
        "import sys, uuid\n"
        "for line in sys.stdin:\n"
        "    u = uuid.UUID(line.strip())\n"
        "    print(u.bytes.hex(), str(u))\n",
        texts);
    ASSERT_EQ(expected.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        VKDUuid id;
        ASSERT_TRUE(id.Parse(ZTString(texts[i].c_str()))) << texts[i];
        EXPECT_EQ(BytesHex(id) + " " + Text(id.ToString()), expected[i]) << texts[i];
    }
}

TEST(VelkorUuid, UpperAndLowerCaseGiveTheSameBytes) {
    const VKDUuid lower(ZTString("79a921f2-f19c-41ae-a9bb-b56d38606a15"));
    const VKDUuid upper(ZTString("79A921F2-F19C-41AE-A9BB-B56D38606A15"));
    EXPECT_TRUE(lower.IsValid());
    EXPECT_TRUE(lower.Equals(upper));
}

// The two ways in treat bad text differently: Parse returns false and leaves the identifier as it
// was, while the constructor has no old value to keep and yields nil. Braces, outer spaces and the
// form without dashes count as malformed too.
TEST(VelkorUuid, MalformedTextIsRejectedAndKeepsTheOldValue) {
    const std::vector<std::string> bad = {
        std::string("{") + kHipsText + "}",
        std::string(kHipsText) + " ",
        std::string(" ") + kHipsText,
        "90939b41909548a78b8a87cdaa9b424d",
        "90939b4-19095-48a7-8b8a-87cdaa9b424d",   // dash moved by one place
        "90939b41-9095-48a7-8b8a-87cdaa9b424",    // one digit short
        "90939b41-9095-48a7-8b8a-87cdaa9b424dd",  // one digit more
        "90939b41-9095-48a7-8b8a-87cdaa9b424g",
        "",
    };
    for (const auto& text : bad) {
        // Starts from a value that is not nil, so a Parse that cleared the identifier on failure
        // would be noticed.
        VKDUuid id{ZTString(kHipsText)};
        EXPECT_FALSE(id.Parse(ZTString(text.c_str()))) << text;
        EXPECT_EQ(Text(id.ToString()), kHipsText) << text;
        EXPECT_TRUE(VKDUuid(ZTString(text.c_str())).IsNil()) << text;
    }
}

// 0xD800 is the first half of a surrogate pair and 'a' cannot be its second half, so the text is
// not valid UTF-16. Parse reports this by throwing, not by returning false, and a caller taking
// arbitrary text has to expect both outcomes.
TEST(VelkorUuid, UnpairedSurrogateThrowsCodeOne) {
    const char16_t units[] = {0xD800, u'a'};
    VKDUuid id;
    try {
        id.Parse(ZTString(units, 2));
        // Reached when Parse returns normally. FAIL records the failure and returns from the test
        // without throwing, so the handler below does not see it.
        FAIL() << "no exception";
    } catch (const Zantor::ZTException& e) {
        EXPECT_EQ(e.GetCode(), 1);
    }
}

TEST(VelkorUuid, NilPrintsAsZeroDigitsWithDashes) {
    EXPECT_EQ(Text(VKDUuid().ToString()), "00000000-0000-0000-0000-000000000000");
    EXPECT_TRUE(VKDUuid().IsNil());
}

TEST(VelkorUuid, GeneratedIdentifiersAreVersionFourAndDistinct) {
    std::vector<std::string> texts;
    std::set<std::string> distinct;
    for (int i = 0; i < 20; ++i) {
        VKDUuid id;
        id.Generate();
        texts.push_back(Text(id.ToString()));
        distinct.insert(texts.back());
    }
    // The set drops repeats, so equal sizes mean that no identifier came up twice.
    EXPECT_EQ(distinct.size(), texts.size());
    const auto answers = testkit::RunPython(
        "import sys, uuid\n"
        "for line in sys.stdin:\n"
        "    u = uuid.UUID(line.strip())\n"
        "    print(u.version, u.variant == uuid.RFC_4122, str(u) == line.strip())\n",
        texts);
    ASSERT_EQ(answers.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(answers[i], "4 True True") << texts[i];
}

// The initialisers set the first byte and leave the other fifteen zero, so that byte decides. 0x7f
// is 127 and 0x80 is 128, but as a signed char 0x80 would be -128 and the order would flip. The
// last check, that a value is not less than itself, is needed by ordered containers.
TEST(VelkorUuid, LessComparesUnsignedBytesFromTheFirst) {
    uint8_t a[16] = {0x7f}, b[16] = {0x80};
    VKDUuid low, high;
    low.FromBytes(a);
    high.FromBytes(b);
    EXPECT_TRUE(low.Less(high));
    EXPECT_FALSE(high.Less(low));
    EXPECT_FALSE(low.Less(low));
}

// The hash folds in the bytes from first to last, starting at 0. A first byte of 0x00 gives
// 0x9e3779b9 and one of 0xff gives 0x9e377ab8, so bytes must be added as unsigned values. Python
// integers do not overflow, and the masks stand in for the wraparound of 32-bit arithmetic.
TEST(VelkorUuid, HashAgreesWithAnIndependentComputation) {
    std::vector<std::string> hexes = {"00000000000000000000000000000000", "ffffffffffffffffffffffffffffffff"};
    for (int i = 0; i < 30; ++i) {
        VKDUuid id;
        id.Generate();
        hexes.push_back(BytesHex(id));
    }
    const auto expected = testkit::RunPython(
        "import sys\n"
        "M = 0xFFFFFFFF\n"
        "for line in sys.stdin:\n"
        "    s = 0\n"
        "    for b in bytes.fromhex(line.strip()):\n"
        "        s = (s ^ ((b + 0x9e3779b9 + ((s << 6) & M) + (s >> 2)) & M)) & M\n"
        "    print(s)\n",
        hexes);
    ASSERT_EQ(expected.size(), hexes.size());
    for (size_t i = 0; i < hexes.size(); ++i) {
        const auto bytes = testkit::FromHex(hexes[i]);
        VKDUuid id;
        id.FromBytes(bytes.data());
        EXPECT_EQ(std::to_string(id.Hash()), expected[i]) << hexes[i];
    }
}

// A name is either nil with both texts empty, or has a valid identifier and a text. Building from
// text alone generates a new identifier, so two names made from "a" have equal text but are not
// equal, and it fills both slots.
TEST(VelkorName, ConstructorsKeepTheNilOrValidInvariant) {
    const VKDName empty{ZTString("")};
    EXPECT_TRUE(empty.GetUuid().IsNil());
    EXPECT_EQ(empty.GetText(0).GetLength(), 0);
    EXPECT_EQ(empty.GetText(1).GetLength(), 0);

    const VKDName a{ZTString("a")}, a2{ZTString("a")};
    EXPECT_TRUE(a.GetUuid().IsValid());
    EXPECT_EQ(Text(a.GetText(0)), "a");
    EXPECT_EQ(Text(a.GetText(1)), "a");
    EXPECT_FALSE(a.Equals(a2));
    EXPECT_TRUE(a.TextEquals(a2));

    const VKDUuid hips{ZTString(kHipsText)};
    // If either the identifier or the text is missing, the whole name becomes nil and the part
    // that was given is dropped.
    EXPECT_TRUE(VKDName(VKDUuid(), ZTString("x")).GetUuid().IsNil());
    EXPECT_EQ(VKDName(VKDUuid(), ZTString("x")).GetText(0).GetLength(), 0);
    EXPECT_TRUE(VKDName(hips, ZTString("")).GetUuid().IsNil());
    const VKDName fixed(hips, ZTString("hips_bb_"));
    EXPECT_TRUE(fixed.GetUuid().Equals(hips));
    EXPECT_EQ(Text(fixed.GetText(1)), "hips_bb_");
}

// Addresses are compared, not contents: slots other than 0 and 1 return a reference to one empty
// string that belongs to no particular name. It is the same object even when asked of a temporary
// nil name.
TEST(VelkorName, OtherSlotsGiveOneSharedEmptyString) {
    const VKDName a{ZTString("a")};
    const ZTString& two = a.GetText(2);
    const ZTString& minus = a.GetText(-1);
    EXPECT_EQ(&two, &minus);
    EXPECT_EQ(two.GetLength(), 0);
    EXPECT_EQ(&VKDName().GetText(7), &two);
}

// Equals, Hash and operator < all have to ignore the text. If one of them looked at it, names with
// the same identifier could land in different places in a hashed or ordered container.
TEST(VelkorName, IdentityIsTheIdentifierAlone) {
    const VKDUuid id{ZTString(kHipsText)};
    const VKDName a(id, ZTString("one")), b(id, ZTString("two"));
    EXPECT_TRUE(a.Equals(b));
    EXPECT_EQ(a.Hash(), b.Hash());
    EXPECT_EQ(a.Hash(), id.Hash());
    EXPECT_FALSE(a.TextEquals(b));
    // Neither is less than the other, which an ordered set treats as the same key, so it would
    // keep just one of the two.
    EXPECT_FALSE(a < b || b < a);
}

// Setting the second text on a nil name has no effect, which keeps nil names free of text. On a
// valid name it replaces slot 1 and leaves slot 0 alone.
TEST(VelkorName, SecondTextIsKeptEmptyOnANilName) {
    VKDName nil;
    nil.SetSecondText(ZTString("x"));
    EXPECT_EQ(nil.GetText(1).GetLength(), 0);
    VKDName a{ZTString("a")};
    a.SetSecondText(ZTString("b"));
    EXPECT_EQ(Text(a.GetText(0)), "a");
    EXPECT_EQ(Text(a.GetText(1)), "b");
}

// The samples include both ends of the number range, 2001 and 2069, so a table shifted by one
// entry would fail.
TEST(VelkorHumanoidNames, TableHoldsTheFixedIdentifiersInNumberOrder) {
    struct Case {
        uint32_t number;
        const char* text;
        const char* uuid;
    } cases[] = {
        {2001, "root_group_", "c896e30b-58df-4e50-b00a-e0061ab18e2e"},
        {2002, "hips_bb_", kHipsText},
        {2035, "lefthandpinky4_bb_", "dd996b07-bde0-4c5f-a5f1-645178a1af4c"},
        {2069, "righttoebase_end_bb_", "79a921f2-f19c-41ae-a9bb-b56d38606a15"},
    };
    for (const auto& c : cases) {
        const VKDName& name = GetHumanoidBoneNameById(c.number);
        EXPECT_EQ(Text(name.GetText(0)), c.text);
        EXPECT_EQ(Text(name.GetUuid().ToString()), c.uuid);
    }
    // The numbers just outside the range, 2000 and 2070, give the same fallback object by address.
    // Number 0 also yields a nil name, so callers can test the result for nil.
    EXPECT_EQ(&GetHumanoidBoneNameById(2000), &GetHumanoidBoneNameById(2070));
    EXPECT_TRUE(GetHumanoidBoneNameById(0).GetUuid().IsNil());
    std::set<std::string> ids;
    for (const auto& n : HumanoidBoneNames()) ids.insert(Text(n.GetUuid().ToString()));
    // Two entries sharing an identifier would collapse in the set and leave it smaller than the
    // count.
    EXPECT_EQ(ids.size(), kHumanoidBoneNameCount);
}

// A known identifier is enough even with a different text, while the text "hips_bb_" alone gets a
// newly generated identifier and is not recognised. A nil name must be refused as well, although
// the lookup by number returns one for unknown numbers.
TEST(VelkorHumanoidNames, RecognisedByIdentifierNotByText) {
    const VKDName fromFile(VKDUuid(ZTString("79a921f2-f19c-41ae-a9bb-b56d38606a15")), ZTString("other"));
    EXPECT_TRUE(IsHumanoidBoneName(fromFile));
    EXPECT_FALSE(IsHumanoidBoneName(VKDName(ZTString("hips_bb_"))));
    EXPECT_FALSE(IsHumanoidBoneName(VKDName()));
}
