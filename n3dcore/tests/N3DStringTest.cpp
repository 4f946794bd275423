/*
 * Checks N3DString as a sequence of UTF-16 units: null input, searching, ordering, editing and
 * conversion to and from bytes. The conversions are compared with Python's codecs, which supply
 * the same text as code page 932 and as UTF-8.
 */
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "n3dcore/N3DPlatform.h"
#include "n3dcore/N3DString.h"
#include "testkit/PythonOracle.h"

using namespace N3DCore;

namespace {

// Builds a string straight from UTF-16 units, so no byte decoding takes part in the test's input.
N3DString U(const char16_t* text) { return N3DString(Zantor::ZTString(std::u16string_view(text))); }

} // namespace

TEST(N3DString, NullAndEmpty) {
    EXPECT_TRUE(N3DString::ConstructFromChars(nullptr).IsEmpty());
    N3DString s("abc");
    s.AssignChars(nullptr);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(N3DString().ToStdString(), "");
    // Every byte counts: a zero byte is kept, not taken for the end.
    const N3DString zero = N3DString::ConstructFromStdString(std::string("\0x", 2));
    ASSERT_EQ(zero.GetString().GetLength(), 2);
    EXPECT_EQ(zero.GetString().GetView(), std::u16string_view(u"\0x", 2));
}

// The text has 13 units, with "bone" at 0 and 9. A search from 1 finds the second one, and a
// search from 10 finds none and answers 13, so callers must compare with the length and not with
// -1.
TEST(N3DString, FindAnswersTheLengthWhenAbsent) {
    const N3DString s("bone_arm_bone");
    struct Case {
        const char* pattern;
        int32_t start, at;
    } cases[] = {{"bone", 0, 0}, {"bone", 1, 9}, {"arm", 0, 5}, {"leg", 0, 13}, {"bone", 10, 13}};
    for (const Case& c : cases) EXPECT_EQ(s.Find(c.pattern, c.start), c.at) << c.pattern << " from " << c.start;
}

// Units are compared by value, which puts "B" (0x42) before "a" (0x61).
TEST(N3DString, OrderIsStrictAndPrefixesComeFirst) {
    struct Case {
        const char *a, *b;
        bool less;
    } cases[] = {{"a", "a", false}, {"a", "ab", true}, {"ab", "a", false}, {"B", "a", true}, {"", "a", true}, {"b", "a", false}};
    for (const Case& c : cases) EXPECT_EQ(N3DString(c.a).IsLess(N3DString(c.b)), c.less) << c.a << " < " << c.b;
    EXPECT_FALSE(U(u"\u3042").IsLess(N3DString("z"))) << "units compare unsigned";
}

TEST(N3DString, EditsAndSubstrings) {
    N3DString s("hip_L");
    // A count that runs past the end is cut to what is left, and a start past the end gives an
    // empty string.
    EXPECT_TRUE(s.Substring(4, 10).Equals(N3DString("L")));
    EXPECT_TRUE(s.Substring(9, 2).IsEmpty());
    EXPECT_TRUE(s.Substring(0, 3).Equals(N3DString("hip")));
    // The replacement may be longer than the range it replaces: one unit gives way to five and the
    // text grows from 5 to 9.
    s.Replace(4, 1, N3DString("Right"));
    EXPECT_EQ(s.ToStdString(), "hip_Right");
    s.Append(N3DString("2"));
    EXPECT_TRUE(N3DString::Concat(N3DString("hip_"), N3DString("Right2")).Equals(s));
    EXPECT_FALSE(s.Equals(N3DString("HIP_Right2")));
    std::ostringstream out;
    N3DString::WriteToStream(out, U(u"\u8155")) << '|';
    EXPECT_EQ(out.str(), "\xe8\x85\x95|");
}

TEST(N3DString, CodePageAndUtf8AgainstPythonCodecs) {
    // Names as stored by a model file using the system code page: decoded from code page 932, written back as
    // UTF-8 by ToStdString and as the code page's bytes by the platform conversion.
    const char* script = R"PY(
import random, sys
pool = "abcXYZ019_-. " + "あいうえおがぱゃっー" + "アイウエオガパャッ" + "腕脚頭首右左骨肩指" + "ｱｲｳｴｵｶﾞﾊﾟ" + "ＡＢＣ１２３" + "＿・「」"
rng = random.Random(932)
for line in sys.stdin:
    n = int(line)
    text = "".join(rng.choice(pool) for _ in range(n))
    print(text.encode("cp932").hex(), text.encode("utf-8").hex())
)PY";
    std::vector<std::string> lengths;
    // Lengths cycle from 1 to 17, so both odd and even counts of one- and two-byte characters
    // occur.
    for (int i = 0; i < 80; ++i) lengths.push_back(std::to_string(1 + i % 17));
    const auto answers = testkit::RunPython(script, lengths);
    ASSERT_EQ(answers.size(), lengths.size());
    ASSERT_EQ(GetPlatformKind(), 1);
    for (const std::string& a : answers) {
        // The texts may contain spaces, so they travel as hex, which lets the two words be split
        // at white space.
        std::istringstream words(a);
        std::string cp932Hex, utf8Hex;
        words >> cp932Hex >> utf8Hex;
        const auto cp932 = testkit::FromHex(cp932Hex), utf8 = testkit::FromHex(utf8Hex);
        const std::string fromFile(cp932.begin(), cp932.end()), wanted(utf8.begin(), utf8.end());
        const N3DString name = N3DString::FromStdString(fromFile);
        EXPECT_EQ(name.ToStdString(), wanted) << cp932Hex;
        std::string back;
        // Unlike ToStdString, this conversion writes the platform's code page, so it has to give
        // back the very bytes the name was decoded from.
        ASSERT_TRUE(StdStringFromString(back, name.GetString()));
        EXPECT_EQ(back, fromFile);
        EXPECT_EQ(MakeUTF8StdString(name.GetString()), wanted);
        EXPECT_TRUE(Zantor::ZTString::IsEqual(MakeStringFromStdString(fromFile), name.GetString()));
    }
}

TEST(N3DString, LoneSurrogateIsWrittenAsReplacement) {
    // 0xD800 is the first half of a surrogate pair and has no second half here, so UTF-8 cannot
    // express it and U+FFFD is written instead.
    const char16_t units[] = {u'a', char16_t(0xD800), u'b'};
    const N3DString s(Zantor::ZTString(units, 3));
    // The literal is split because the b would otherwise be read as another digit of the hex
    // escape.
    EXPECT_EQ(s.ToStdString(), "a\xef\xbf\xbd" "b");
}

// Index 0 is the left side and index 1 the right, and the names are all lower case, which matters
// because Equals respects case.
TEST(N3DString, ShoulderPairIsLeftThenRight) {
    const auto& names = ShoulderBoneNames();
    EXPECT_EQ(names[0].ToStdString(), "leftshoulder_bb_");
    EXPECT_EQ(names[1].ToStdString(), "rightshoulder_bb_");
    EXPECT_FALSE(names[0].Equals(N3DString("LeftShoulder_bb_")));
}
