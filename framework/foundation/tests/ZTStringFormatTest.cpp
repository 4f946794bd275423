/*
 * Checks ZTString::Format and the renderer of a single spec, FormatWide, against fixed examples
 * and against Python's "%" operator. Fmt exercises the scan of a whole format and the choice of
 * argument for its conversions, while Wide hands one spec and one value straight to the renderer.
 * The readers that turn one kind of parameter into another are tested apart from both. The two
 * random tests first collect specs and results, then send the specs to one Python run and compare
 * row by row, so both lists must grow in step.
 */
#include <gtest/gtest.h>

#include <boost/rational.hpp>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "framework/foundation/ZTString.h"
#include "framework/foundation/ZTStringFormatParameter.h"
#include "testkit/PythonOracle.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/Utf.h"

using namespace Zantor;
using P = ZTStringFormatParameter;

namespace {
ZTString S(std::u16string_view s) { return ZTString(s); }
std::u16string U(const ZTString& s) { return std::u16string(s.GetView()); }
// UTF-8 is what Python's output is compared in, and what failure messages print.
std::string A(const ZTString& s) { return w32c::Utf16ToUtf8(s.GetView()); }

// Parameters left out are the integer 0, so a conversion that reads one too far prints "0" under
// "%d" and nothing under "%s".
std::u16string Fmt(std::u16string_view format, const P& a = 0, const P& b = 0, const P& c = 0, const P& d = 0) {
    ZTString out;
    ZTString::Format(out, S(format), a, b, c, d);
    return U(out);
}

// The output starts with text in it, so a renderer that appended, or left it alone for an empty
// result, would fail.
std::u16string Wide(std::u16string_view spec, const P& value) {
    ZTString out(u"leftover text");
    FormatWide(out, spec, value);
    return U(out);
}

} // namespace

// ---- the grammar ----

TEST(ZTStringFormat, ExamplesOfTheGrammar) {
    EXPECT_EQ(Fmt(u"%d items", 3), u"3 items");
    EXPECT_EQ(Fmt(u"%s:%d", S(u"ab"), 5), u"ab:5");
    EXPECT_EQ(Fmt(u"ExternalDeleteOf^0%sOn^1%s", S(u"Tag"), S(u"Map")), u"ExternalDeleteOfTagOnMap");
    // The digit after "^" is a zero-based argument index, so "^1" picks b here.
    EXPECT_EQ(Fmt(u"^1%s ^0%s", S(u"a"), S(u"b")), u"b a");
    // The positional conversion moves the counter too.
    EXPECT_EQ(Fmt(u"^1%s %s", S(u"a"), S(u"b"), S(u"c")), u"b b");
    EXPECT_EQ(Fmt(u"100%% sure"), u"100% sure");
    // "% s" is a conversion with the space flag: it swallows the "s" of "sure". An integer read by
    // "%s" renders as nothing, which leaves "100" and "ure"; the next line shows a string landing
    // in the same place.
    EXPECT_EQ(Fmt(u"100% sure", 1), u"100ure");
    EXPECT_EQ(Fmt(u"100% sure", S(u"X")), u"100Xure");
    EXPECT_EQ(Fmt(u"50%"), u"50%");
    // Without a digit after it, "^" is plain text and the "%d" reads the next argument in
    // sequence.
    EXPECT_EQ(Fmt(u"^a%d", 7), u"^a7");
    EXPECT_EQ(Fmt(u"%5.2f", 3.14159), u" 3.14");
    EXPECT_EQ(Fmt(u"%c", 0x3042), u"\u3042");
}

TEST(ZTStringFormat, TextAndMarksThatAreNoConversion) {
    const struct {
        std::u16string_view format, expected;
    } cases[] = {
        {u"", u""},
        {u"plain text, no marks", u"plain text, no marks"},
        {u"%%", u"%"},
        {u"ends with %%", u"ends with %"},
        {u"%", u"%"},
        {u"^0%%", u"^0%"},
        {u"^", u"^"},
        {u"^1", u"^1"},
        {u"^1%", u"^1%"},
        {u"a^b", u"a^b"},
        // No conversion letter anywhere after the mark: the mark stays, the rest is read again.
        {u"%zz", u"%zz"},
        {u"^5%zz", u"^5%zz"},
        {u"\u65E5\u672C%%\u8A9E", u"\u65E5\u672C%\u8A9E"},
    };
    // Arguments 1, 2 and 3 are passed although no row should read them: a conversion taken by
    // mistake would put a digit in the output.
    for (const auto& c : cases) EXPECT_EQ(Fmt(c.format, 1, 2, 3), c.expected) << A(S(c.format));
}

TEST(ZTStringFormat, PositionalAndSequentialShareTheCounter) {
    // A positional conversion adds one to the counter and does not set it to its own index. "^2%d"
    // prints 30 and moves the counter from 0 to 1, so the plain "%d" prints argument 1, which is
    // 20.
    EXPECT_EQ(Fmt(u"^2%d %d", 10, 20, 30), u"30 20");
    // Argument 0 is printed twice, but the counter has reached 2 by then, so the last conversion
    // prints 30.
    EXPECT_EQ(Fmt(u"%d ^0%d %d", 10, 20, 30), u"10 10 30");
    // Too short to be positional: "^1%" at the end is text.
    EXPECT_EQ(Fmt(u"%d ^1%", 10, 20), u"10 ^1%");
    EXPECT_EQ(Fmt(u"%zz%", 10, 20), u"%zz%");
    // Everything up to the letter is the spec; one C cannot read stays as it is.
    EXPECT_EQ(Fmt(u"%[%d|%d", 10, 20), u"%[%d|20");
}

TEST(ZTStringFormat, TenArgumentsAndBeyond) {
    ZTString out;
    // With the counter past the last argument, "^9" and "^0" still find theirs, because the mark
    // gives the index.
    ZTString::Format(out, S(u"%d%d%d%d%d%d%d%d%d%d%d|^9%d|^0%d"), 0, 1, 2, 3, 4, 5, 6, 7, 8, 9);
    EXPECT_EQ(U(out), u"0123456789|9|0");
    // An eleventh sequential conversion renders nothing.
    ZTString::Format(out, S(u"%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d."), 1, 1, 1, 1, 1, 1, 1, 1, 1, 1);
    // The comma before the eleventh conversion and the full stop after it stay; only the
    // conversion itself vanishes.
    EXPECT_EQ(U(out), u"1,1,1,1,1,1,1,1,1,1,.");
    // Unused parameters are the integer 0.
    ZTString::Format(out, S(u"%d %s|"));
    EXPECT_EQ(U(out), u"0 |");
}

TEST(ZTStringFormat, OutputMayBeTheFormatOrAnArgument) {
    // One string is output, format and argument at once, so the output must not be written before
    // the other two are read. The inserted "<%s>" is not scanned again: its "%s" would otherwise
    // read the integer 0 and vanish, giving "<<>>".
    ZTString s(u"<%s>");
    ZTString::Format(s, s, s);
    EXPECT_EQ(U(s), u"<<%s>>");
    ZTString t(u"old");
    ZTString::Format(t, S(u"[%s]"), t);
    EXPECT_EQ(U(t), u"[old]");
}

TEST(ZTStringFormat, OutputReplacesWhatWasThere) {
    ZTString out(u"something long that must go away");
    ZTString::Format(out, S(u"%d"), 1);
    EXPECT_EQ(U(out), u"1");
}

// ---- parameters ----

TEST(ZTStringFormatParameter, ReadersAcrossKinds) {
    // One parameter of each kind, read below through each reader. A reader that does not suit the
    // kind gives zero or an empty string and does not fail.
    const P integer(int64_t(-5)), real(-2.9), rational(ZTRational(7, 2)), string(S(u"txt"));
    EXPECT_EQ(integer.GetKind(), P::kInteger);
    EXPECT_EQ(real.GetKind(), P::kReal);
    EXPECT_EQ(rational.GetKind(), P::kRational);
    EXPECT_EQ(string.GetKind(), P::kString);

    EXPECT_EQ(integer.GetInteger(), -5);
    EXPECT_EQ(real.GetInteger(), -2);
    EXPECT_EQ(rational.GetInteger(), 3);
    // Fractions are cut toward zero, as for reals: -7/2 gives -3, where rounding down would give
    // -4.
    EXPECT_EQ(P(ZTRational(-7, 2)).GetInteger(), -3);
    // The text of a string is not parsed as a number.
    EXPECT_EQ(string.GetInteger(), 0);

    EXPECT_EQ(integer.GetReal(), -5.0);
    EXPECT_EQ(rational.GetReal(), 3.5);
    EXPECT_EQ(string.GetReal(), 0.0);

    // Only the low 16 bits make the character: 0x12345 becomes 0x2345.
    EXPECT_EQ(P(int32_t(0x12345)).GetChar(), 0x2345);
    EXPECT_EQ(string.GetChar(), 0);
    EXPECT_EQ(U(string.GetString()), u"txt");
    EXPECT_TRUE(IsEmpty(integer.GetString()));
    EXPECT_EQ(integer.GetPointer(), 0u);
    EXPECT_EQ(string.GetPointer(), 0u);
}

TEST(ZTStringFormatParameter, WidthsOfTheConstructors) {
    // Narrower unsigned types widen without their sign bit spreading, so 0xFF is 255. A 64-bit
    // unsigned value keeps its bits and reads back as -1; "%llu" recovers the unsigned meaning.
    EXPECT_EQ(P(uint8_t(0xFF)).GetInteger(), 255);
    EXPECT_EQ(P(uint16_t(0xFFFF)).GetInteger(), 65535);
    EXPECT_EQ(P(uint32_t(0xFFFFFFFF)).GetInteger(), 4294967295);
    EXPECT_EQ(P(int32_t(-1)).GetInteger(), -1);
    EXPECT_EQ(P(uint64_t(0xFFFFFFFFFFFFFFFF)).GetInteger(), -1);
    EXPECT_EQ(P(1LL << 40).GetInteger(), 1LL << 40);
    EXPECT_EQ(P(~0ULL).GetInteger(), -1);
}

// ---- renderings ----

TEST(ZTStringFormat, IntegerRenderings) {
    const uint64_t max = 0xFFFFFFFFFFFFFFFF;
    // The spec, not the C++ type of the value, decides width and sign. "%hd" of 0x18000 keeps the
    // low 16 bits, 0x8000, and prints -32768; "%hhd" of 0x1FF keeps 0xFF and prints -1. Reals and
    // rationals are cut to integers first.
    const struct {
        std::u16string_view spec;
        P value;
        std::u16string_view expected;
    } cases[] = {
        {u"%d", (int64_t(1) << 32) + 7, u"7"},  // only the low 32 bits
        {u"%ld", (int64_t(1) << 32) + 7, u"7"}, // "l" is 32 bits too
        {u"%lld", (int64_t(1) << 32) + 7, u"4294967303"},
        {u"%I64d", (int64_t(1) << 32) + 7, u"4294967303"},
        {u"%x", -1, u"ffffffff"},
        {u"%X", 0xABCDEF, u"ABCDEF"},
        {u"%llu", max, u"18446744073709551615"},
        {u"%lld", max, u"-1"},
        {u"%u", -1, u"4294967295"},
        {u"%d", 0x80000000u, u"-2147483648"},
        {u"%hd", 0x18000, u"-32768"},
        {u"%hu", -1, u"65535"},
        {u"%hhd", 0x1FF, u"-1"},
        {u"%o", 8, u"10"},
        {u"%#o", 8, u"010"},
        {u"%#o", 0, u"0"},
        {u"%#x", 255, u"0xff"},
        {u"%#X", 255, u"0XFF"},
        {u"%#x", 0, u"0"},
        {u"%5d", 42, u"   42"},
        {u"%-5d", 42, u"42   "},
        {u"%05d", -42, u"-0042"},
        {u"%+d", 42, u"+42"},
        {u"% d", 42, u" 42"},
        {u"%+u", 42, u"42"},
        {u"%.3d", 7, u"007"},
        {u"%8.3d", -7, u"    -007"},
        {u"%08.3d", 7, u"     007"}, // a precision turns zero padding off
        {u"%.0d", 0, u""},
        {u"%5.0d", 0, u"     "},
        {u"%#08x", 255, u"0x0000ff"},
        {u"%i", -12, u"-12"},
        {u"%d", 2.9, u"2"},
        {u"%d", -2.9, u"-2"},
        {u"%d", ZTRational(7, 2), u"3"},
        {u"%d", S(u"12"), u"0"},
    };
    for (const auto& c : cases) EXPECT_EQ(Wide(c.spec, c.value), c.expected) << A(S(c.spec));
}

TEST(ZTStringFormat, RealRenderingsHaveThreeExponentDigits) {
    // "%g" changes to the exponent form below 1e-4 and from 1e6 up at its default precision of
    // six, hence the pairs on either side of each limit. Zero padding goes after the sign, but
    // infinities are padded with spaces.
    const struct {
        std::u16string_view spec;
        P value;
        std::u16string_view expected;
    } cases[] = {
        {u"%e", 1, u"1.000000e+000"},
        {u"%E", -1234.5, u"-1.234500E+003"},
        {u"%e", 1e-300, u"1.000000e-300"},
        {u"%.2e", 1.5e100, u"1.50e+100"},
        {u"%g", 1e-5, u"1e-005"},
        {u"%g", 1e20, u"1e+020"},
        {u"%G", 1.5e-10, u"1.5E-010"},
        {u"%g", 100000, u"100000"},
        {u"%g", 1000000, u"1e+006"},
        {u"%g", 0.0001, u"0.0001"},
        {u"%15e", 1, u"  1.000000e+000"},
        {u"%-15e", 1, u"1.000000e+000  "},
        {u"%015e", -1, u"-01.000000e+000"},
        {u"%f", 1, u"1.000000"},
        {u"%.1f", ZTRational(7, 2), u"3.5"},
        {u"%.0f", 0.4, u"0"},
        {u"%#.0f", 3, u"3."},
        {u"%+.2f", 3.14159, u"+3.14"},
        {u"%08.2f", -3.14159, u"-0003.14"},
        {u"%f", S(u"x"), u"0.000000"},
        {u"%.3f", 1e-7, u"0.000"},
        {u"%.2f", 2.675, u"2.67"}, // 2.675 is a little below the half in binary
        {u"%f", 1.0 / 0.0, u"inf"},
        {u"%5F", -1.0 / 0.0, u" -INF"},
        {u"%05f", 1.0 / 0.0, u"  inf"},
    };
    for (const auto& c : cases) EXPECT_EQ(Wide(c.spec, c.value), c.expected) << A(S(c.spec));
}

TEST(ZTStringFormat, CharactersStringsAndPointers) {
    // "%s" ignores width and precision here, unlike C. "%p" prints eight zeros even for the
    // integer 12, since the pointer reader gives 0. The row with a NUL needs an explicit length,
    // because a view built from the bare literal would be empty.
    const struct {
        std::u16string_view spec;
        P value;
        std::u16string_view expected;
    } cases[] = {
        {u"%c", 0x3042, u"\u3042"},
        {u"%lc", 0x3042, u"\u3042"},
        {u"%c", 0xD83D, u"\xD83D"}, // a lone unit goes through as it is
        {u"%3c", 'x', u"  x"},
        {u"%-3c", 'x', u"x  "},
        {u"%hc", 0x3041, u"A"}, // a narrow character: the low byte
        {u"%c", S(u"x"), std::u16string_view(u"\0", 1)},
        {u"%5s", S(u"ab"), u"ab"},
        {u"%-.1s", S(u"ab"), u"ab"},
        {u"%s", 12, u""},
        {u"%p", 12, u"00000000"},
        {u"%a", 1.5, u""},
        {u"%n", 1, u""},
        // Outside the grammar: the spec stays as written, and nothing is read.
        {u"%*d", 5, u"%*d"},
        {u"%.*f", 5, u"%.*f"},
        {u"%qd", 5, u"%qd"},
        {u"%99999999999d", 5, u"%99999999999d"},
    };
    for (const auto& c : cases) EXPECT_EQ(Wide(c.spec, c.value), c.expected) << A(S(c.spec));
}

// Widths and precisions that C's int holds are capped at 4,096 units of output.
TEST(ZTStringFormat, WidthsAndPrecisionsAreCapped) {
    // Just below, at and above the limit: 4095 stays, 4097 becomes 4096. The last row counts the
    // 13 characters of the spec itself.
    const struct {
        std::u16string_view spec;
        P value;
        size_t length;
    } cases[] = {
        {u"%2147483647d", 5, 4096},
        {u"%4097d", 5, 4096},
        {u"%4096d", 5, 4096},
        {u"%4095d", 5, 4095},
        {u"%.2147483647d", 5, 4096},
        {u"%-2000000000c", 'x', 4096},
        {u"%.3000000000d", 5, 13},  // beyond C's int: the spec stays as written
    };
    for (const auto& c : cases) EXPECT_EQ(Wide(c.spec, c.value).size(), c.length) << A(S(c.spec));
    const std::u16string fixed = Wide(u"%.2147483647f", 1.0);
    // For a real the cap applies to the decimals alone: "1." adds two units to the 4,096.
    EXPECT_EQ(fixed.size(), 2u + 4096u);
    EXPECT_EQ(fixed.substr(0, 3), u"1.0");
}

TEST(ZTStringFormat, ConversionsInsideFormat) {
    EXPECT_EQ(Fmt(u"%llu|%lld", ~0ULL, ~0ULL), u"18446744073709551615|-1");
    EXPECT_EQ(Fmt(u"%d|%d|%d", 2.9, -2.9, ZTRational(7, 2)), u"2|-2|3");
    EXPECT_EQ(Fmt(u"%.1f", ZTRational(7, 2)), u"3.5");
    // Mismatched kinds stay harmless: "%d" of a string is 0 and "%s" of an integer is empty.
    EXPECT_EQ(Fmt(u"[%d][%s]", S(u"str"), 5), u"[0][]");
    EXPECT_EQ(Fmt(u"%p%a%n|%d", 1, 2, 3, 4), u"00000000|4"); // a, n consume argument indexes
    EXPECT_EQ(Fmt(u"%e", 1), u"1.000000e+000");
    EXPECT_EQ(Fmt(u"%-4d|%4s|", 7, S(u"ab")), u"7   |ab|");
}

// Python's "%" operator follows C for these conversions where Windows does too: integers read at 32
// bits (the oracle is given the value C reads) and fixed-point reals.
TEST(ZTStringFormat, AgreesWithPythonOnIntegersAndFixedReals) {
    // The fixed seed repeats the same rows on each run, so a failing one can be found again.
    std::mt19937_64 rng(20240607);
    const char* flags[] = {"", "-", "+", " ", "0", "-+", "+0", " 0", "#"};
    const char letters[] = {'d', 'i', 'u', 'o', 'x', 'X', 'f'};
    std::vector<std::string> lines;
    std::vector<std::u16string> results;
    for (int i = 0; i < 3000; ++i) {
        const char letter = letters[rng() % std::size(letters)];
        std::string flag = flags[rng() % std::size(flags)];
        // '#' differs in Python for octal ("0o") and for a zero hexadecimal value; reals keep it out.
        if (flag == "#" && letter != 'x' && letter != 'X') flag.clear();
        const bool isReal = letter == 'f';
        // Python signs unsigned conversions, and lets "0" pad and ".0" print a zero where C does not.
        if (letter != 'd' && letter != 'i' && !isReal) std::erase_if(flag, [](char c) { return c == '+' || c == ' '; });
        const bool precise = rng() % 2;
        if (precise && !isReal) std::erase(flag, '0');
        std::string spec = "%" + flag;
        // A width of 0 after an empty flag reads as the zero flag without a width, and so pads
        // nothing.
        if (rng() % 2) spec += std::to_string(rng() % 25);
        if (precise) spec += "." + std::to_string(rng() % 12);
        spec += letter;
        std::string arg;
        P value = 0;
        if (letter == 'f') {
            // A whole number of up to a million either way, scaled by 2^-30 to 2^9, is held
            // exactly by a double.
            const double v = std::ldexp(double(int64_t(rng() % 2000001) - 1000000), int(rng() % 40) - 30);
            value = v;
            char buf[64];
            // Hexadecimal floating-point text carries the exact value to Python, so no decimal
            // rounding comes between the two sides.
            std::snprintf(buf, sizeof buf, "%a", v);
            arg = std::string("float.fromhex('") + buf + "')";
        } else {
            // The random shift spreads the sizes, from full 64-bit values down to 0 and -1.
            const int64_t v = int64_t(rng()) >> (rng() % 64);
            value = v;
            // The renderer gets all 64 bits, Python only the low 32 as C reads them: for 2^32 + 7
            // the argument sent is "7".
            if (letter == 'd' || letter == 'i') arg = std::to_string(int32_t(uint32_t(uint64_t(v))));
            else arg = std::to_string(uint32_t(uint64_t(v)));
        }
        // Zero is where the two differ under "#" or a precision, so it becomes 1 on both sides
        // together. Reals pass by, as their argument is never the text "0".
        if ((flag == "#" || precise) && arg == "0") arg = "1", value = 1;
        std::string pySpec = spec;
        if (letter == 'u') pySpec.back() = 'd';
        // A tab parts the fields because a spec may hold a space flag.
        lines.push_back(pySpec + "\t" + arg);
        results.push_back(Wide(std::u16string(spec.begin(), spec.end()), value));
    }
    const auto expected = testkit::RunPython("import sys\n"
                                 "for line in sys.stdin:\n"
                                 "    spec, arg = line.rstrip('\\n').split('\\t')\n"
                                 "    print(spec % eval(arg))\n",
                                 lines);
    // The loop below indexes both lists, so it must not run on a short answer.
    ASSERT_EQ(expected.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(A(S(results[i])), expected[i]) << lines[i];
}

// Exponent forms: Python's text with its two-digit exponent widened is what the renderer gives.
TEST(ZTStringFormat, AgreesWithPythonOnExponentForms) {
    std::mt19937_64 rng(77);
    const char letters[] = {'e', 'E', 'g', 'G'};
    std::vector<std::string> lines;
    std::vector<std::u16string> results;
    for (int i = 0; i < 2000; ++i) {
        const char letter = letters[rng() % std::size(letters)];
        std::string spec = "%";
        if (rng() % 3 == 0) spec += "+";
        if (rng() % 2) spec += "." + std::to_string(rng() % 17);
        spec += letter;
        // The scale from 2^-700 to 2^699 brings in exponents of three digits as well as two.
        const double v = std::ldexp(double(int64_t(rng() % 20000001) - 10000000), int(rng() % 1400) - 700);
        char buf[64];
        std::snprintf(buf, sizeof buf, "%a", v);
        lines.push_back(spec + "\t" + buf);
        results.push_back(Wide(std::u16string(spec.begin(), spec.end()), v));
    }
    // The pattern wants exactly two digits at the end: "1e+20" becomes "1e+020", while "1e-300"
    // and "%g" results without an exponent stay as they are.
    const auto expected = testkit::RunPython("import re, sys\n"
                                 "for line in sys.stdin:\n"
                                 "    spec, arg = line.rstrip('\\n').split('\\t')\n"
                                 "    t = spec % float.fromhex(arg)\n"
                                 "    print(re.sub(r'([eE][+-])(\\d\\d)$', r'\\g<1>0\\2', t))\n",
                                 lines);
    ASSERT_EQ(expected.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(A(S(results[i])), expected[i]) << lines[i];
}
