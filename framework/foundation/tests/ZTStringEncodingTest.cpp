#include <gtest/gtest.h>

#include <boost/rational.hpp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTString.h"
#include "framework/foundation/tests/ExceptionTestKit.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;
using exceptiontest::CodeOf;

namespace {
std::string Bytes(const ZTData& d) { return std::string(reinterpret_cast<const char*>(d.GetBytes()), d.GetSize()); }
ZTString S(std::u16string_view s) { return ZTString(s); }

std::string Hex(const void* p, size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        const auto b = static_cast<const uint8_t*>(p)[i];
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

std::string FromHex(const std::string& h) {
    std::string s;
    for (size_t i = 0; i + 1 < h.size(); i += 2) s += char(std::stoi(h.substr(i, 2), nullptr, 16));
    return s;
}

std::u16string Utf16FromLE(const std::string& bytes) {
    std::u16string s;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        s += char16_t(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8));
    return s;
}

// Random UTF-16 text: ASCII, two- and three-byte units, pairs, and (when asked) lone surrogates.
std::u16string RandomUnits(std::mt19937& rng, bool loneSurrogates) {
    std::uniform_int_distribution<int> kind(0, loneSurrogates ? 5 : 4), len(0, 12);
    std::u16string s;
    for (int n = len(rng); n > 0; --n) {
        switch (kind(rng)) {
        case 0: s += char16_t(std::uniform_int_distribution<int>(0, 0x7F)(rng)); break;
        case 1: s += char16_t(std::uniform_int_distribution<int>(0x80, 0x7FF)(rng)); break;
        case 2: s += char16_t(std::uniform_int_distribution<int>(0x800, 0xD7FF)(rng)); break;
        case 3: s += char16_t(std::uniform_int_distribution<int>(0xE000, 0xFFFF)(rng)); break;
        case 4:
            s += char16_t(std::uniform_int_distribution<int>(0xD800, 0xDBFF)(rng));
            s += char16_t(std::uniform_int_distribution<int>(0xDC00, 0xDFFF)(rng));
            break;
        default: s += char16_t(std::uniform_int_distribution<int>(0xD800, 0xDFFF)(rng)); break;
        }
    }
    return s;
}
} // namespace

// ---- UTF-8 ----

TEST(ZTStringEncoding, EncodeUTF8Examples) {
    ZTData d;
    EncodeUTF8(d, u"\u00E9", 1);
    EXPECT_EQ(Bytes(d), "\xC3\xA9");
    const char16_t pair[] = {0xD83D, 0xDE00};
    EncodeUTF8(d, pair, 2);
    EXPECT_EQ(Bytes(d), "\xF0\x9F\x98\x80");
    EncodeUTF8(d, u"A\u0800\uFFFF", 3);
    EXPECT_EQ(Bytes(d), "A\xE0\xA0\x80\xEF\xBF\xBF");
    EncodeUTF8(d, u"", 0);
    EXPECT_EQ(d.GetSize(), 0);

    const char16_t lone[] = {0xDC00};
    EXPECT_EQ(CodeOf([&] { EncodeUTF8(d, lone, 1); }), 1);
    const char16_t cut[] = {u'o', u'k', 0xD800};
    EXPECT_EQ(CodeOf([&] { EncodeUTF8(d, cut, 3); }), 1);
    EXPECT_EQ(Bytes(d), "ok"); // what came before the fault stays
    const char16_t twoHighs[] = {u'x', 0xD800, 0xD800, 0xDC00};
    EXPECT_EQ(CodeOf([&] { EncodeUTF8(d, twoHighs, 4); }), 1);
    EXPECT_EQ(Bytes(d), "x");

    StringToUTF8(d, S(u"\u30C6\u30B9\u30C8"));
    EXPECT_EQ(Bytes(d), "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88");
}

TEST(ZTStringEncoding, UTF8ToStringExamples) {
    ZTString s("previous");
    const struct {
        const char* bytes;
        std::u16string_view units;
    } cases[] = {
        {"plain", u"plain"},
        {"\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"\xE3\x83\x86", u"\u30C6"},
    };
    for (const auto& c : cases) {
        const int32_t n = int32_t(std::char_traits<char>::length(c.bytes));
        UTF8ToString(s, c.bytes, n);
        EXPECT_EQ(s.GetView(), c.units) << c.bytes;
        EXPECT_EQ(s.GetBuffer()[s.GetLength()], 0);
    }

    EXPECT_EQ(CodeOf([&] { UTF8ToString(s, "\xE3\x81", 2); }), 1);
    EXPECT_EQ(s.GetLength(), 0); // nothing was decoded
    EXPECT_EQ(CodeOf([&] { UTF8ToString(s, "\x80", 1); }), 1);
    EXPECT_EQ(CodeOf([&] { UTF8ToString(s, "ab\xF8\x80\x80\x80\x80", 7); }), 1);
    EXPECT_EQ(s.GetView(), u"ab");
    EXPECT_EQ(CodeOf([&] { UTF8ToString(s, "ok\xF0\x9F\x98", 5); }), 1);
    EXPECT_EQ(s.GetView(), u"ok");

    const ZTData data("\xE2\x82\xAC", 3);
    UTF8ToString(s, data);
    EXPECT_EQ(s.GetView(), u"\u20AC");
}

TEST(ZTStringEncoding, UTF8ToStringFailsWhereAContinuationByteIsDue) {
    // A byte outside 80..BF ends the sequence with the error, so that a caller falls back on another
    // encoding instead of losing the byte; what came before stays decoded.
    const struct {
        std::string bytes;
        std::u16string before;
    } cases[] = {
        {"\xC3\x41", u""},               // the "A" would be eaten
        {"x\xC3\x29", u"x"},
        {"\xE3\x41\x42", u""},
        {"\xE3\x81\x41", u""},           // the last byte of three
        {"\xC3\xDE", u""},               // Shift_JIS half-width "te" and sound mark
        {"\xDF\x0E", u""},
        {"\xC0\x4D", u""},               // an over-long lead with no continuation byte
        {"ab\xF0\x9F\x98\x41", u"ab"},   // the last byte of four
        {"\xF0\xC2\x80\x80", u""},       // a lead byte where a continuation is due
    };
    for (const auto& c : cases) {
        ZTString s("previous");
        EXPECT_EQ(CodeOf([&] { UTF8ToString(s, c.bytes.data(), int32_t(c.bytes.size())); }), 1)
            << Hex(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(s.GetView(), c.before) << Hex(c.bytes.data(), c.bytes.size());
    }
}

TEST(ZTStringEncoding, UTF8ToStringRefusesOverLongFormsSurrogatesAndValuesPastTheLastCodePoint) {
    // Each refused sequence becomes one U+FFFD between the markers; the valid edges keep their value.
    const struct {
        std::string bytes;
        std::u16string units;
    } cases[] = {
        {"\xC0\x80", u"\uFFFD"},            // NUL
        {"\xC0\x8A", u"\uFFFD"},            // line feed
        {"\xC0\xAF", u"\uFFFD"},            // "/"
        {"\xC1\xBF", u"\uFFFD"},            // the last two-byte over-long value
        {"\xE0\x80\xAF", u"\uFFFD"},        // "/" in three bytes
        {"\xE0\x9F\xBF", u"\uFFFD"},        // U+07FF in three bytes
        {"\xF0\x80\x80\xAF", u"\uFFFD"},    // "/" in four bytes
        {"\xF0\x8F\xBF\xBF", u"\uFFFD"},    // U+FFFF in four bytes
        {"\xED\xA0\x80", u"\uFFFD"},        // the first high surrogate
        {"\xED\xBF\xBF", u"\uFFFD"},        // the last low surrogate
        {"\xED\xA0\xBD\xED\xB8\x80", u"\uFFFD\uFFFD"}, // an encoded pair stays two refused halves
        {"\xF4\x90\x80\x80", u"\uFFFD"},    // U+110000
        {"\xF7\xBF\xBF\xBF", u"\uFFFD"},    // the largest four-byte value
        {std::string("\x00", 1), std::u16string(1, u'\0')},
        {"\x7F", u"\u007F"},
        {"\xC2\x80", u"\u0080"},            // the first two-byte value
        {"\xDF\xBF", u"\u07FF"},
        {"\xE0\xA0\x80", u"\u0800"},        // the first three-byte value
        {"\xED\x9F\xBF", u"\uD7FF"},        // below the surrogates
        {"\xEE\x80\x80", u"\uE000"},        // above them
        {"\xEF\xBF\xBF", u"\uFFFF"},
        {"\xF0\x90\x80\x80", u"\U00010000"}, // the first four-byte value
        {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"}, // the last code point
    };
    for (const auto& c : cases) {
        const std::string bytes = "<" + c.bytes + ">";
        ZTString s;
        UTF8ToString(s, bytes.data(), int32_t(bytes.size()));
        EXPECT_EQ(s.GetView(), u"<" + c.units + u">") << Hex(c.bytes.data(), c.bytes.size());
    }
}

TEST(ZTStringEncoding, StructuralTests) {
    const struct {
        const char* bytes;
        int32_t n;
        bool utf8, sjis;
    } cases[] = {
        {"", 0, true, true},
        {"ASCII text", 10, true, true},
        {"\xC3\xA9", 2, true, true},         // both bytes stand alone in Shift_JIS
        {"\xE3\x81", 2, false, true},         // cut UTF-8; 0xE3 0x81 is a Shift_JIS pair
        {"\x80", 1, false, true},             // stray continuation; 0x80 stands alone in Shift_JIS
        {"\x82\xA0", 2, false, true},         // Shift_JIS hiragana "a"
        {"\x82", 1, false, false},            // lead byte last
        {"\x81\x7F", 2, false, false},        // bad trail byte
        {"\xE0\x40\x41", 3, false, true},     // continuation bytes are examined
        {"\xF8\x80\x80\x80\x80", 5, false, true}, // 0xF8 0x80 is a Shift_JIS pair
        {"\xFD\xFE\xFF", 3, false, true},
        {"\xFF\xFE\x41\x00", 4, false, true},
        {"\xFF\xFE\x81\x00", 4, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidUTF8(c.bytes, c.n), c.utf8) << Hex(c.bytes, c.n);
        EXPECT_EQ(IsValidShiftJIS(c.bytes, c.n), c.sjis) << Hex(c.bytes, c.n);
    }
}

// Continuation bytes, overlong forms, surrogates and the last code point, at each edge.
TEST(ZTStringEncoding, WellFormedUTF8Only) {
    const struct {
        const char* bytes;
        bool utf8;
    } cases[] = {
        {"\x7F", true},              {"\xC2\x80", true},           {"\xDF\xBF", true},
        {"\xE0\xA0\x80", true},      {"\xED\x9F\xBF", true},       {"\xEE\x80\x80", true},
        {"\xEF\xBF\xBF", true},      {"\xF0\x90\x80\x80", true},   {"\xF4\x8F\xBF\xBF", true},
        {"caf\xE9.txt", false},      // Latin-1: a lead byte followed by ASCII
        {"\xC3\x28", false},          {"\xE3\x81\x41", false},       {"\xF0\x9F\x98\x41", false},
        {"\xC0\x80", false},          {"\xC1\xBF", false},            {"\xE0\x80\x80", false},
        {"\xE0\x9F\xBF", false},      {"\xF0\x80\x80\x80", false},   {"\xF0\x8F\xBF\xBF", false},
        {"\xED\xA0\x80", false},      {"\xED\xBF\xBF", false},       // surrogates
        {"\xF4\x90\x80\x80", false},  {"\xF5\x80\x80\x80", false},   {"\xFF", false},
        {"\xBF", false},              {"a\xC2", false},
    };
    for (const auto& c : cases) {
        const int32_t n = int32_t(std::char_traits<char>::length(c.bytes));
        EXPECT_EQ(IsValidUTF8(c.bytes, n), c.utf8) << Hex(c.bytes, n);
    }
}

TEST(ZTStringEncoding, UTF8AgainstPython) {
    std::mt19937 rng(20240611);
    std::vector<std::u16string> texts;
    std::vector<std::string> lines;
    for (int i = 0; i < 400; ++i) {
        texts.push_back(RandomUnits(rng, i % 2 == 1));
        lines.push_back(Hex(texts.back().data(), texts.back().size() * 2));
    }
    const auto expected = testkit::RunPython(R"(
import sys
for line in sys.stdin:
    raw = bytes.fromhex(line.strip())
    try:
        print(raw.decode('utf-16-le').encode('utf-8').hex())
    except UnicodeDecodeError:
        print('bad')
)",
                                 lines);
    ASSERT_EQ(expected.size(), texts.size());
    int bad = 0;
    for (size_t i = 0; i < texts.size(); ++i) {
        ZTData d;
        const int code = CodeOf([&] { EncodeUTF8(d, texts[i].data(), int32_t(texts[i].size())); });
        if (expected[i] == "bad") {
            ++bad;
            EXPECT_EQ(code, 1) << lines[i];
            continue;
        }
        ASSERT_EQ(code, -1) << lines[i];
        EXPECT_EQ(Hex(d.GetBytes(), d.GetSize()), expected[i]) << lines[i];
        // And back.
        ZTString back;
        UTF8ToString(back, d);
        EXPECT_EQ(back.GetView(), texts[i]);
        EXPECT_TRUE(IsValidUTF8(d.GetBytes(), d.GetSize()));
    }
    EXPECT_GT(bad, 20); // the lone surrogates were exercised
}

// ---- text of unknown encoding ----

TEST(ZTStringEncoding, DecodeTextBytesExamples) {
    ZTString s("unchanged");
    EXPECT_FALSE(DecodeTextBytes(s, "", 0));
    EXPECT_EQ(s.GetView(), u"unchanged");

    EXPECT_TRUE(DecodeTextBytes(s, "A", 1));
    EXPECT_EQ(s.GetView(), u"A");

    // Fails both structural tests: UTF-16 after the mark.
    EXPECT_TRUE(DecodeTextBytes(s, "\xFF\xFE\x81\x00", 4));
    EXPECT_EQ(s.GetView(), u"\u0081");
    // Big-endian mark; an odd last byte is dropped.
    EXPECT_TRUE(DecodeTextBytes(s, "\xFE\xFF\x30\xC6\x00\x41\x99", 7));
    EXPECT_EQ(s.GetView(), u"\u30C6A");
    // No mark: little-endian.
    EXPECT_TRUE(DecodeTextBytes(s, "\x81\x00\xC6\x30", 4));
    EXPECT_EQ(s.GetView(), u"\u0081\u30C6");

    // One byte that fails both tests: false, unchanged.
    s = S(u"kept");
    EXPECT_FALSE(DecodeTextBytes(s, "\x82", 1));
    EXPECT_EQ(s.GetView(), u"kept");

    // A UTF-8 lead byte without its continuation is no UTF-8: the code page reads it (0xC3 is a half-width
    // katakana there).
    EXPECT_TRUE(DecodeTextBytes(s, "a\xC3\x29z", 4));
    EXPECT_EQ(s.GetView(), u"a\uFF83)z");

    const ZTData data("\xE2\x82\xAC", 3);
    EXPECT_TRUE(DecodeTextBytes(s, data));
    EXPECT_EQ(s.GetView(), u"\u20AC");
}

TEST(ZTStringEncoding, DecodeTextBytesGoesThroughTheCodePage) {
    ZTString s;
    // Passes the Shift_JIS test, so it is read through the ANSI code page (932), not as UTF-16.
    EXPECT_TRUE(DecodeTextBytes(s, "\xFF\xFE\x41\x00", 4));
    EXPECT_EQ(s.GetLength(), 4);
    EXPECT_EQ(s.GetAt(2), u'A');
    EXPECT_EQ(s.GetAt(3), 0);

    // Shift_JIS text.
    EXPECT_TRUE(DecodeTextBytes(s, "\x83\x65\x83\x58\x83\x67", 6));
    EXPECT_EQ(s.GetView(), u"\u30C6\u30B9\u30C8");
    // Halfwidth katakana stand alone.
    EXPECT_TRUE(DecodeTextBytes(s, "\xB1\xB2", 2));
    EXPECT_EQ(s.GetView(), u"\uFF71\uFF72");
}

TEST(ZTStringEncoding, MalformedUTF8AgainstPython) {
    // Structurally sound bytes whose inner bytes are random: the platform decoder and Python's
    // replacing decoder must agree.
    std::mt19937 rng(77);
    std::vector<std::string> inputs, lines;
    while (inputs.size() < 300) {
        std::string b;
        for (int n = std::uniform_int_distribution<int>(1, 6)(rng); n > 0; --n) {
            const int len = std::uniform_int_distribution<int>(1, 4)(rng);
            static const uint8_t leads[] = {0x41, 0xC3, 0xE3, 0xF0};
            b += char(len == 1 ? std::uniform_int_distribution<int>(0x20, 0x7E)(rng) : leads[len - 1] + (rng() % 4));
            for (int k = 1; k < len; ++k) b += char(std::uniform_int_distribution<int>(0x00, 0xFF)(rng));
        }
        if (!IsValidUTF8(b.data(), int32_t(b.size()))) continue;
        inputs.push_back(b);
        lines.push_back(Hex(b.data(), b.size()));
    }
    const auto expected = testkit::RunPython(R"(
import sys
for line in sys.stdin:
    print(bytes.fromhex(line.strip()).decode('utf-8', 'replace').encode('utf-16-le', 'surrogatepass').hex())
)",
                                 lines);
    ASSERT_EQ(expected.size(), inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
        ZTString s;
        ASSERT_TRUE(DecodeTextBytes(s, inputs[i].data(), int32_t(inputs[i].size())));
        EXPECT_EQ(s.GetView(), Utf16FromLE(FromHex(expected[i]))) << lines[i];
    }
}

// ---- the ANSI code page ----

TEST(ZTStringEncoding, SystemCodePageAgainstPython) {
    const std::vector<std::u16string> texts = {
        u"ASCII only", u"\u3042\u3044\u3046\u3048\u304A", u"\u30AB\u30BF\u30AB\u30CA", u"\u65E5\u672C\u8A9E\u306E\u6587",
        u"\uFF71\uFF72\uFF73 halfwidth", u"mixed \u6F22\u5B57 and \uFF21\uFF22", u"",
    };
    std::vector<std::string> lines;
    for (const auto& t : texts) lines.push_back(Hex(t.data(), t.size() * 2) + ".");
    const auto expected = testkit::RunPython(R"(
import sys
for line in sys.stdin:
    print(bytes.fromhex(line.strip().rstrip('.')).decode('utf-16-le').encode('cp932').hex())
)",
                                 lines);
    ASSERT_EQ(expected.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        ZTData d("stale", 5);
        StringToSystemCodePage(d, S(texts[i]));
        EXPECT_EQ(Hex(d.GetBytes(), d.GetSize()), expected[i]) << lines[i];
        ZTString back("stale");
        SystemCodePageToString(back, d);
        EXPECT_EQ(back.GetView(), texts[i]);
        EXPECT_TRUE(IsValidShiftJIS(d.GetBytes(), d.GetSize()));
    }
    // Empty input empties the output.
    ZTData d("x", 1);
    StringToSystemCodePage(d, nullptr, 0);
    EXPECT_EQ(d.GetSize(), 0);
    ZTString s("x");
    SystemCodePageToString(s, "", 0);
    EXPECT_EQ(s.GetLength(), 0);
}

// ---- numbers ----

TEST(ZTStringEncoding, ParseNumbers) {
    const struct {
        std::u16string_view text;
        int32_t base;
        bool ok;
        int64_t num, den;
    } cases[] = {
        {u" -1.25 ", 10, true, -5, 4},
        {u"1 2", 10, false, 0, 0},
        {u".", 10, true, 0, 1},
        {u"\uFF11\uFF12", 10, true, 12, 1},
        {u"+1", 10, false, 0, 0},
        {u"ff", 16, true, 255, 1},
        {u"FF", 16, true, 255, 1},
        {u"\uFF46\uFF26", 16, true, 255, 1},
        {u"g", 16, false, 0, 0},
        {u"z", 36, true, 35, 1},
        {u"101.1", 2, true, 11, 2},
        {u"2", 2, false, 0, 0},
        {u"", 10, false, 0, 0},
        {u"   ", 10, false, 0, 0},
        {u"-", 10, false, 0, 0},
        {u"--1", 10, false, 0, 0},
        {u"1-", 10, false, 0, 0},
        {u"1.2.3", 10, false, 0, 0},
        {u"1 .5", 10, false, 0, 0},
        {u"\u3000 7\t", 10, true, 7, 1},
        {u"3\uFF0E5", 10, true, 7, 2},
        {u"1e5", 10, false, 0, 0},
        {u"0.50", 10, true, 1, 2},
        {u"-0", 10, true, 0, 1},
        {u"12", 1, false, 0, 0},
        {u"12", 37, false, 0, 0},
        {u"\uFF0D4", 10, true, -4, 1},
        {u"9223372036854775807", 10, true, INT64_MAX, 1},
        {u"9223372036854775808", 10, false, 0, 0},  // too many digits: refused, not wrapped
        {u"-9223372036854775808", 10, true, INT64_MIN, 1},
        {u"-9223372036854775809", 10, false, 0, 0},
        {u"-8000000000000000", 16, true, INT64_MIN, 1},
        {u"-922337203685477580.8", 10, true, INT64_MIN / 2, 5},
        {u"0.00000000000000000001", 10, false, 0, 0}, // the denominator would wrap
    };
    for (const auto& c : cases) {
        ZTRational r(99, 7);
        EXPECT_EQ(ParseRationalInBase(r, c.base, S(c.text)), c.ok) << std::string(c.text.begin(), c.text.end());
        if (c.ok) {
            EXPECT_EQ(r.numerator(), c.num) << std::string(c.text.begin(), c.text.end());
            EXPECT_EQ(r.denominator(), c.den) << std::string(c.text.begin(), c.text.end());
        } else {
            EXPECT_EQ(r, ZTRational(99, 7)); // untouched
        }
    }
    ZTRational r;
    EXPECT_TRUE(ParseDecimal(r, S(u"-2.5")));
    EXPECT_EQ(r, ZTRational(-5, 2));
    EXPECT_TRUE(ParseDecimal(r, u"40", 2));
    EXPECT_EQ(r, ZTRational(40));
    EXPECT_FALSE(ParseRational(r, 10, u"1", 0));
}

// ---- case folding ----

TEST(ZTStringEncoding, FoldingCoversExactlyTheTwoCapitalBlocks) {
    // Python's full lower-case mapping; only "A" to "Z" and the fullwidth capitals may fold.
    const auto lowered = testkit::RunPython(R"(
for u in range(0x10000):
    if 0xD800 <= u <= 0xDFFF:
        continue
    l = chr(u).lower()
    if len(l) == 1 and ord(l) != u and ord(l) < 0x10000:
        print('%x %x' % (u, ord(l)))
)",
                                {});
    ASSERT_GT(lowered.size(), 1000u);
    int folded = 0;
    for (const auto& line : lowered) {
        std::istringstream in(line);
        unsigned upper = 0, lower = 0;
        in >> std::hex >> upper >> lower;
        const char16_t a = char16_t(upper), b = char16_t(lower);
        const bool expected = (upper >= 'A' && upper <= 'Z') || (upper >= 0xFF21 && upper <= 0xFF3A);
        EXPECT_EQ(ZTString::IsEqual(ZTString(&a, 1), ZTString(&b, 1), kStringFoldCase), expected) << line;
        SRange hit;
        EXPECT_EQ(ZTString::FindInWhole(hit, ZTString(&a, 1), ZTString(&b, 1), kStringFoldCase), expected) << line;
        if (expected) ++folded;
        // Upper-casing is the inverse on the same two blocks only (the Kelvin sign lowers to "k").
        EXPECT_EQ(ToUpperChar(b) == a, expected) << line;
    }
    EXPECT_EQ(folded, 52);
}
