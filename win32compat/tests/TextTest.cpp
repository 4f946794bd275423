/*
 * Checks the conversions between byte strings and UTF-16 against short tables of expected results
 * and, for large generated inputs, against Python's codecs. Decode and Encode wrap the two
 * conversion calls; each converts into a roomy buffer, asks for the size, converts again into a
 * buffer of that size, and fails the running test where the results differ. The oracle tests send
 * Python one hex line per input, expect one answer line per input in the same order, and stop
 * after 20 mismatches. Last error and environment outlive a single call, so SetLastError(0) comes
 * before the checks that read the error, and EnvSetting puts a changed variable back.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "win32compat/kernel/Errors.h"
#include "win32compat/kernel/Text.h"
#include "testkit/PythonOracle.h"

namespace {

// Sets or clears an environment variable for the life of the object.
class EnvSetting {
public:
    // Keeps the name pointer, not a copy, so the name must outlive the object; a string literal
    // does. A null value removes the variable, which is not the same as setting it to empty text.
    EnvSetting(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            had_ = true;
            // Copied into a string before setenv runs, since the memory getenv points to may
            // change once the variable is set again.
            old_ = old;
        }
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvSetting() {
        // had_ tells a variable that was absent from one that was present but empty; the saved
        // string alone would look the same for both.
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

// Outcome of the size-first path. On failure result is 0, text is empty and error is what the size
// query left behind.
struct Decoded {
    int result;
    DWORD error;
    std::u16string text;
};

// Converts twice: straight into a large buffer, and the usual way (size first, then into a buffer of
// that size); both must agree.
Decoded Decode(UINT cp, DWORD flags, const std::string& bytes) {
    // Two units for each byte plus 16: one byte of input gets 18 units, so running out of room
    // cannot be what makes the direct call differ from the size query.
    std::u16string direct(bytes.size() * 2 + 16, u'\0');
    SetLastError(0);
    int d = MultiByteToWideChar(cp, flags, bytes.data(), int(bytes.size()), direct.data(), int(direct.size()));
    DWORD directError = GetLastError();
    direct.resize(size_t(d));
    // Clears what the direct call left, so that the error returned below comes from the size query
    // or the call after it.
    SetLastError(0);
    int n = MultiByteToWideChar(cp, flags, bytes.data(), int(bytes.size()), nullptr, 0);
    EXPECT_EQ(n, d);
    // Has to return here: with n at 0 the next call would pass a target size of 0 and be one more
    // size query instead of a conversion.
    if (n == 0) return {0, GetLastError(), {}};
    std::u16string out(size_t(n), u'\0');
    int m = MultiByteToWideChar(cp, flags, bytes.data(), int(bytes.size()), out.data(), n);
    EXPECT_EQ(m, n);
    EXPECT_EQ(out, direct);
    // Checked only after a success, because a failed direct call is meant to leave an error.
    EXPECT_EQ(directError, DWORD(0));
    return {m, GetLastError(), out};
}

// usedDefault keeps the marker 7 when the caller did not ask for the flag.
struct Encoded {
    int result;
    DWORD error;
    std::string bytes;
    BOOL usedDefault;
};

// Works like Decode in the other direction, and also requires the used-default flag to agree
// between calls. The UTF-8 tests pass askUsed as false, since Windows accepts neither a default
// character nor a used-default pointer for CP_UTF8.
Encoded Encode(UINT cp, DWORD flags, const std::u16string& text, LPCSTR defaultChar = nullptr, bool askUsed = true) {
    std::string direct(text.size() * 4 + 16, '\0');
    // 7 is neither TRUE nor FALSE, so a call that never writes the flag shows up when a test
    // compares it with either.
    BOOL usedDirect = 7, used = 7;
    int d = WideCharToMultiByte(cp, flags, text.data(), int(text.size()), direct.data(), int(direct.size()),
                                defaultChar, askUsed ? &usedDirect : nullptr);
    direct.resize(size_t(d));
    SetLastError(0);
    LPBOOL usedPtr = askUsed ? &used : nullptr;
    int n = WideCharToMultiByte(cp, flags, text.data(), int(text.size()), nullptr, 0, defaultChar, usedPtr);
    EXPECT_EQ(n, d);
    if (n == 0) return {0, GetLastError(), {}, used};
    EXPECT_EQ(used, usedDirect);
    // Reset so that the last call must write the flag itself; otherwise the value from the size
    // query would pass for its answer.
    used = 7;
    std::string out(size_t(n), '\0');
    int m = WideCharToMultiByte(cp, flags, text.data(), int(text.size()), out.data(), n, defaultChar, usedPtr);
    EXPECT_EQ(m, n);
    EXPECT_EQ(out, direct);
    if (askUsed) {
        EXPECT_EQ(used, usedDirect);
    }
    return {m, GetLastError(), out, used};
}

std::string HexOf(const std::string& s) { return testkit::Hex(s.data(), s.size()); }
// Dumps the units as they lie in memory, two bytes each. On a little-endian machine u"a" gives
// 6100, the form in which the scripts read and print UTF-16LE.
std::string HexOf(const std::u16string& s) { return testkit::Hex(s.data(), s.size() * 2); }

// Random byte strings over an alphabet that reaches the interesting corners of a decoder.
std::vector<std::string> RandomStrings(const std::vector<unsigned char>& alphabet, int count, int maxLen,
                                       unsigned seed) {
    // A fixed seed together with plain remainders gives the same strings on every run and with
    // every standard library; the results of the library's distributions may differ between
    // implementations.
    std::mt19937 rng(seed);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        // Lengths run from 1 to maxLen. Empty strings are left out because a source length of 0 is
        // a parameter error, not a conversion.
        int len = 1 + int(rng() % unsigned(maxLen));
        std::string s;
        for (int k = 0; k < len; ++k) s.push_back(char(alphabet[rng() % alphabet.size()]));
        out.push_back(s);
    }
    return out;
}

// Each line: hex of the input bytes. Answer: hex of the UTF-16LE result with replacement, then
// "ok" or "bad" for a strict decode.
const char* kDecodeScript = R"(
import sys
codec = sys.argv[1] if len(sys.argv) > 1 else None
for line in sys.stdin:
    b = bytes.fromhex(line.strip())
    r = b.decode(CODEC, 'replace').encode('utf-16-le').hex()
    try:
        b.decode(CODEC)
        s = 'ok'
    except UnicodeDecodeError:
        s = 'bad'
    print(r + ' ' + s)
)";

std::string DecodeScript(const std::string& codec) {
    std::string s = kDecodeScript;
    // Searches from the start after each replacement, so the loop ends only because the quoted
    // codec name does not itself contain CODEC. With "cp932" the strict call becomes
    // b.decode('cp932').
    for (size_t p; (p = s.find("CODEC")) != std::string::npos;) s.replace(p, 5, "'" + codec + "'");
    return s;
}

// Holds both modes to the oracle: the lax text must equal Python's replacement text, and the
// strict call must succeed exactly where Python's strict decode does.
void ExpectDecodesLikePython(UINT cp, const std::string& codec, const std::vector<std::string>& inputs) {
    std::vector<std::string> lines;
    for (const auto& s : inputs) lines.push_back(HexOf(s));
    auto answers = testkit::RunPython(DecodeScript(codec), lines);
    // Guards the indexing below, as answers are matched to inputs by position alone. A failed
    // ASSERT leaves this helper but not the test that called it.
    ASSERT_EQ(answers.size(), inputs.size()) << "python3 did not answer";
    int failures = 0;
    for (size_t i = 0; i < inputs.size() && failures < 20; ++i) {
        const std::string& a = answers[i];
        // The answer is split at its space. For the lone byte C2 Python prints "fdff bad": one
        // U+FFFD in little-endian order, and a strict decode that fails.
        std::string expected = a.substr(0, a.find(' '));
        bool strictOk = a.substr(a.find(' ') + 1) == "ok";
        Decoded lax = Decode(cp, 0, inputs[i]);
        Decoded strict = Decode(cp, MB_ERR_INVALID_CHARS, inputs[i]);
        // A strict result of 0 can be read as failure because no input is empty. An accepted input
        // must give the same text in both modes; a rejected one must name the untranslatable input
        // as its error.
        bool same = HexOf(lax.text) == expected && (strict.result != 0) == strictOk &&
                    (strictOk ? strict.text == lax.text : strict.error == DWORD(ERROR_NO_UNICODE_TRANSLATION));
        if (!same) {
            ++failures;
            ADD_FAILURE() << "input " << lines[i] << ": got " << HexOf(lax.text) << " strict " << strict.result
                          << "/" << strict.error << ", python " << a;
        }
    }
}

TEST(Text, LengthsFollowWindowsRules) {
    WCHAR w[8];
    char b[8];
    const WCHAR wide[] = u"\u65E5\u672C";
    // The error is compared only when the call returns 0, so the 0 in the last column of the
    // succeeding rows is a filler and is not checked.
    auto run = [&](const char* what, auto call, int expected, DWORD error) {
        SetLastError(0);
        int got = call();
        EXPECT_EQ(got, expected) << what;
        if (got == 0) {
            EXPECT_EQ(GetLastError(), error) << what;
        }
    };
    run("-1 counts the null", [&] { return MultiByteToWideChar(CP_UTF8, 0, "abc", -1, nullptr, 0); }, 4, 0);
    run("explicit length has no null", [&] { return MultiByteToWideChar(CP_UTF8, 0, "abc", 3, nullptr, 0); }, 3, 0);
    // With -1 the source is "abc" and its null, four units, while the target offers three.
    run("too small", [&] { return MultiByteToWideChar(CP_UTF8, 0, "abc", -1, w, 3); }, 0, ERROR_INSUFFICIENT_BUFFER);
    run("zero source length", [&] { return MultiByteToWideChar(CP_UTF8, 0, "abc", 0, w, 8); }, 0, ERROR_INVALID_PARAMETER);
    run("null source", [&] { return MultiByteToWideChar(CP_UTF8, 0, nullptr, 3, w, 8); }, 0, ERROR_INVALID_PARAMETER);
    // A null target asks for the size only when the target size is 0 as well.
    run("null target with a size", [&] { return MultiByteToWideChar(CP_UTF8, 0, "abc", 3, nullptr, 8); }, 0, ERROR_INVALID_PARAMETER);
    run("length below -1", [&] { return MultiByteToWideChar(CP_UTF8, 0, "abc", -2, w, 8); }, 0, ERROR_INVALID_PARAMETER);
    run("utf-8 refuses other flags", [&] { return MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "abc", 3, w, 8); }, 0, ERROR_INVALID_FLAGS);
    // Two characters of two bytes each and one byte for the null make 5. The next row passes the
    // length 2, so no null is counted and 4 bytes fit exactly; the row after it needs 5 again and
    // has 4.
    run("932 size with null", [&] { return WideCharToMultiByte(932, 0, wide, -1, nullptr, 0, nullptr, nullptr); }, 5, 0);
    run("932 exact fit", [&] { return WideCharToMultiByte(932, 0, wide, 2, b, 4, nullptr, nullptr); }, 4, 0);
    run("932 one byte short", [&] { return WideCharToMultiByte(932, 0, wide, -1, b, 4, nullptr, nullptr); }, 0, ERROR_INSUFFICIENT_BUFFER);
    run("932 refuses the utf-8 flag", [&] { return WideCharToMultiByte(932, WC_ERR_INVALID_CHARS, wide, 2, b, 8, nullptr, nullptr); }, 0, ERROR_INVALID_FLAGS);
    run("utf-8 refuses a default character", [&] { return WideCharToMultiByte(CP_UTF8, 0, wide, 2, b, 8, "?", nullptr); }, 0, ERROR_INVALID_PARAMETER);
    run("utf-16 is no byte code page", [&] { return MultiByteToWideChar(1200, 0, "ab", 2, w, 8); }, 0, ERROR_INVALID_PARAMETER);
    run("unknown code page", [&] { return MultiByteToWideChar(12345, 0, "ab", 2, w, 8); }, 0, ERROR_INVALID_PARAMETER);

    // The counted null really is written, and a fitting call touches nothing beyond its result.
    std::fill(std::begin(w), std::end(w), u'#');
    ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", -1, w, 8), 4);
    // Compares five units where four were written: the last must still be the filler. The explicit
    // length keeps the null from ending the expected string early.
    EXPECT_EQ(std::u16string(w, 5), std::u16string(u"abc\0#", 5));
    std::fill(std::begin(b), std::end(b), '#');
    ASSERT_EQ(WideCharToMultiByte(932, 0, wide, -1, b, 8, nullptr, nullptr), 5);
    EXPECT_EQ(std::string(b, 6), std::string("\x93\xFA\x96\x7B\0#", 6));
}

TEST(Text, Utf8DecodingMatchesPython) {
    // After the valid strings come broken ones: stray continuation bytes, overlong forms such as
    // C0 AF, a surrogate written as ED A0 80, values above U+10FFFF such as F4 90 80 80, and
    // sequences cut short. They settle how many U+FFFD a broken sequence yields: E6 97 before a
    // letter gives one, ED A0 80 gives three.
    std::vector<std::string> inputs = {
        "plain", "\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC", "\xF0\x9F\x98\x80", "\xEF\xBF\xBD",  // valid, own U+FFFD
        "\x80", "\xBF\x80", "\xC0\xAF", "\xC1\xBF", "\xC2", "\xE0\x80\x80", "\xE0\xA0", "\xED\xA0\x80",
        "\xED\x9F\xBF", "\xF0\x80\x80\x80", "\xF0\x90\x80", "\xF4\x90\x80\x80", "\xF5\x80", "\xFF\xFE",
        "a\xE6\x97z", "\xF0\x9F\x98\x80\x80", std::string("a\0b", 3),
    };
    // 80, 8F, 9F, A0 and BF are the edges of the second-byte ranges that UTF-8 narrows after the
    // leads E0, ED, F0 and F4. Up to eight bytes leave room for a four-byte sequence with
    // neighbours on both sides.
    auto random = RandomStrings({'a', 0x00, 0x80, 0x8F, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2, 0xDF, 0xE0, 0xE1, 0xED,
                                 0xEF, 0xF0, 0xF4, 0xF5, 0xFF},
                                3000, 8, 11);
    inputs.insert(inputs.end(), random.begin(), random.end());
    ExpectDecodesLikePython(CP_UTF8, "utf-8", inputs);
}

TEST(Text, Utf8EncodingReplacesLoneSurrogatesLikePython) {
    // Python's UTF-16 decoder with replacement gives the same U+FFFD per lone surrogate that Windows
    // writes; its UTF-8 form is then the expected output.
    const char* script = R"(
import sys
for line in sys.stdin:
    b = bytes.fromhex(line.strip())
    r = b.decode('utf-16-le', 'replace').encode('utf-8').hex()
    try:
        b.decode('utf-16-le')
        s = 'ok'
    except UnicodeDecodeError:
        s = 'bad'
    print(r + ' ' + s)
)";
    // Holds the first and last unit of both surrogate ranges, so pairs, reversed pairs and lone
    // halves all turn up. A real U+FFFD is included because it must pass the strict call: it is a
    // valid character, not a sign of an error.
    const std::vector<char16_t> alphabet = {u'a', 0x00E9, 0x65E5, 0xD83D, 0xDE00, 0xD800, 0xDBFF, 0xDC00,
                                            0xDFFF, 0xFFFD, 0xFFFF, 0};
    std::mt19937 rng(5);
    // A proper pair, a lone high half, a pair in the wrong order and a lone half between letters.
    // The last literal is split because the b would otherwise be read as one more hex digit of the
    // escape.
    std::vector<std::u16string> inputs = {u"\xD83D\xDE00", u"\xD800", u"\xDC00\xD800", u"a\xD800" u"b"};
    for (int i = 0; i < 2000; ++i) {
        std::u16string s;
        for (int k = 1 + int(rng() % 6); k > 0; --k) s.push_back(alphabet[rng() % alphabet.size()]);
        inputs.push_back(s);
    }
    std::vector<std::string> lines;
    for (const auto& s : inputs) lines.push_back(HexOf(s));
    auto answers = testkit::RunPython(script, lines);
    ASSERT_EQ(answers.size(), inputs.size()) << "python3 did not answer";
    int failures = 0;
    for (size_t i = 0; i < inputs.size() && failures < 20; ++i) {
        std::string expected = answers[i].substr(0, answers[i].find(' '));
        bool strictOk = answers[i].ends_with(" ok");
        Encoded lax = Encode(CP_UTF8, 0, inputs[i], nullptr, false);
        Encoded strict = Encode(CP_UTF8, WC_ERR_INVALID_CHARS, inputs[i], nullptr, false);
        // Each lone half must come out as EF BF BD, so a, D800, b becomes 61 EF BF BD 62. The
        // strict call must refuse exactly the strings that hold such a half.
        if (HexOf(lax.bytes) != expected || (strict.result != 0) != strictOk ||
            (!strictOk && strict.error != DWORD(ERROR_NO_UNICODE_TRANSLATION))) {
            ++failures;
            ADD_FAILURE() << "input " << lines[i] << ": got " << HexOf(lax.bytes) << " strict " << strict.result
                          << ", python " << answers[i];
        }
    }
}

TEST(Text, Cp932DecodesEveryOneAndTwoByteSequenceLikePython) {
    std::vector<std::string> inputs;
    for (int a = 0; a < 256; ++a) inputs.push_back(std::string(1, char(a)));
    // Pairs start at lead 0x80, which makes 128 * 256 of them. A byte below that is a character by
    // itself, so such pairs are left to the random strings.
    for (int a = 0x80; a < 256; ++a)
        for (int c = 0; c < 256; ++c) inputs.push_back({char(a), char(c)});
    // Mixes lead bytes with the edges of the trail range, 40, 7E, 80 and FC, and values just
    // outside it, 7F and FD. 5C counts both as a character of its own and as a trail byte, so a
    // decoder that loses its place in a longer string shows here.
    auto random = RandomStrings({'A', 0x00, 0x5C, 0x7F, 0x80, 0x81, 0x9F, 0xA0, 0xA1, 0xDF, 0xE0, 0xEA, 0xED,
                                 0xF0, 0xFA, 0xFC, 0xFD, 0xFF, 0x40, 0x7E},
                                2000, 9, 7);
    inputs.insert(inputs.end(), random.begin(), random.end());
    ExpectDecodesLikePython(932, "cp932", inputs);
}

TEST(Text, Cp932EncodesEveryBmpCharacterLikePython) {
    // Where two byte pairs decode to one character, Windows writes the IBM extension rows (FA-FC), Python
    // the NEC-selected rows (ED-EE); the oracle states that preference by decoding its whole table.
    const char* script = R"(
import sys
ibm = {}
for lead in range(0xFA, 0xFD):
    for trail in range(0x40, 0xFD):
        try:
            ch = bytes([lead, trail]).decode('cp932')
            ibm.setdefault(ch, bytes([lead, trail]))
        except UnicodeDecodeError:
            pass
for line in sys.stdin:
    ch = chr(int(line, 16))
    try:
        b = ch.encode('cp932')
        if b[0] in (0xED, 0xEE) and ch in ibm:
            b = ibm[ch]
        print(b.hex())
    except UnicodeEncodeError:
        print('none')
)";
    std::vector<std::string> lines;
    // Runs parallel to lines: both get one entry per character, so index i means the same
    // character in units, lines and answers.
    std::vector<char16_t> units;
    for (unsigned c = 1; c < 0x10000; ++c) {
        // Surrogates are no characters on their own; the default-character test covers them. That
        // leaves 63487 characters.
        if (c >= 0xD800 && c < 0xE000) continue;
        units.push_back(char16_t(c));
        char h[8];
        snprintf(h, sizeof h, "%04X", c);
        lines.push_back(h);
    }
    auto answers = testkit::RunPython(script, lines);
    ASSERT_EQ(answers.size(), units.size()) << "python3 did not answer";
    int failures = 0;
    for (size_t i = 0; i < units.size() && failures < 20; ++i) {
        Encoded e = Encode(932, 0, std::u16string(1, units[i]));
        bool mapped = answers[i] != "none";
        std::string expected = mapped ? answers[i] : "3f";
        // The flag must be TRUE exactly for characters Python cannot encode. The bytes alone would
        // not do: U+003F also gives 3f, but as a real mapping with the flag FALSE.
        if (HexOf(e.bytes) != expected || (e.usedDefault == TRUE) == mapped) {
            ++failures;
            ADD_FAILURE() << "U+" << lines[i] << ": got " << HexOf(e.bytes) << " used " << e.usedDefault
                          << ", python " << answers[i];
        }
    }
}

TEST(Text, DefaultCharacterStandsForWhatTheCodePageLacks) {
    struct Case {
        std::u16string text;
        const char* defaultChar;
        std::string expected;
        BOOL used;
    };
    // A surrogate pair counts as one missing character and gives one "?", while two lone halves
    // give one each. The last two rows map completely and must leave the flag FALSE; the final one
    // mixes a single-byte character, A1, with two double-byte ones.
    const std::vector<Case> cases = {
        {u"a\u00E9b", nullptr, "a?b", TRUE},
        {u"a\u00E9b", "*", "a*b", TRUE},
        {u"a\u00E9b", "\x81\x48", "a\x81\x48" "b", TRUE},   // a double-byte default character
        {u"a\u00E9b", "xy", "axb", TRUE},                   // only the first character counts
        {u"\xD800" u"a\xDC00", nullptr, "?a?", TRUE},        // lone surrogates
        {u"\xD842\xDF9F", nullptr, "?", TRUE},               // one character outside the BMP
        {u"\u65E5\u672C", nullptr, "\x93\xFA\x96\x7B", FALSE},
        {u"\uFF61\u00F7\u2252", nullptr, "\xA1\x81\x80\x81\xE0", FALSE},
    };
    for (const auto& c : cases) {
        Encoded e = Encode(932, 0, c.text, c.defaultChar);
        EXPECT_EQ(HexOf(e.bytes), HexOf(c.expected)) << HexOf(c.text);
        EXPECT_EQ(e.usedDefault, c.used) << HexOf(c.text);
    }
    // Through CP_ACP the same, and the decoding side turns the bytes back.
    Encoded e = Encode(CP_ACP, 0, u"\u65E5\u672C");
    // Nothing here sets QUILVANE_ACP, so this part expects an environment that leaves CP_ACP at
    // 932.
    EXPECT_EQ(e.bytes, "\x93\xFA\x96\x7B");
    EXPECT_EQ(Decode(CP_ACP, 0, e.bytes).text, u"\u65E5\u672C");
}

// An answer kept from a size query may be used again only if content, code page and default
// character are all unchanged. Each part below alters one of them and keeps the source text's
// address or value and its length.
TEST(Text, ASizeQueryServesOnlyTheSameConversion) {
    WCHAR w[8];
    char text[] = "\x93\xFA";
    ASSERT_EQ(MultiByteToWideChar(932, 0, text, 2, nullptr, 0), 1);
    text[0] = '\x96';
    text[1] = '\x7B';  // same buffer, other content
    ASSERT_EQ(MultiByteToWideChar(932, 0, text, 2, w, 1), 1);
    // Must be the character for 96 7B. A result remembered by pointer and length alone would still
    // be U+65E5, from the bytes 93 FA.
    EXPECT_EQ(w[0], u'\u672C');

    ASSERT_EQ(MultiByteToWideChar(932, 0, text, 2, nullptr, 0), 1);
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(1252, 0, text, 2, w, 1), 0);  // two units in code page 1252
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));

    char b[8];
    BOOL used = FALSE;
    // "*" and "#" need one byte each, so the size stays right and only the written byte shows
    // which default character was used.
    ASSERT_EQ(WideCharToMultiByte(932, 0, u"\u00E9", 1, nullptr, 0, "*", &used), 1);
    ASSERT_EQ(WideCharToMultiByte(932, 0, u"\u00E9", 1, b, 1, "#", &used), 1);
    EXPECT_EQ(b[0], '#');
    EXPECT_TRUE(used);
}

TEST(Text, AnsiCodePageIs932UnlessQuilvaneAcpNamesAnother) {
    {
        // Null removes the variable for this block, and the end of the block puts back what was
        // there before.
        EnvSetting acp("QUILVANE_ACP", nullptr);
        EXPECT_EQ(GetACP(), 932u);
        EXPECT_EQ(GetOEMCP(), 932u);
        EXPECT_EQ(Decode(CP_ACP, 0, "\x82\xA0").text, u"\u3042");
    }
    {
        EnvSetting acp("QUILVANE_ACP", "1252");
        // The setting changed while the process runs, so the code page has to follow the variable
        // and cannot be fixed at first use.
        EXPECT_EQ(GetACP(), 1252u);
        EXPECT_EQ(GetOEMCP(), 437u);
        EXPECT_EQ(Decode(CP_ACP, 0, "caf\xE9").text, u"caf\u00E9");
        EXPECT_EQ(Encode(CP_ACP, 0, u"caf\u00E9").bytes, "caf\xE9");
        // CP_THREAD_ACP follows the same setting: 80 is the euro sign in code page 1252.
        EXPECT_EQ(Decode(CP_THREAD_ACP, 0, "\x80").text, u"\u20AC");
    }
    // Text that is no number, a negative number and numbers of no supported code page all fall
    // back to 932. 1200 is among them because UTF-16 is refused as a byte code page.
    for (const char* bad : {"", "abc", "99999", "-5", "12345", "1200"}) {
        EnvSetting acp("QUILVANE_ACP", bad);
        EXPECT_EQ(GetACP(), 932u) << "QUILVANE_ACP=" << bad;
    }
}

TEST(Text, ThreadsConvertWithoutDisturbingEachOther) {
    // Each thread has its own converters; interleaved code pages must not leak shift state or buffers,
    // nor may converters handed on from ended threads.
    const std::u16string kanji = u"\u65E5\u672C\u8A9E", kana = u"\u65E5\u672C\u8A9E\uFF66\uFF71";
    // The encoded form of kana: three double-byte characters, then A6 and B1 for the two
    // half-width ones. The shift-state page gets only the kanji, as 50220 turns half-width
    // katakana into full-width and the text would not come back the same.
    const std::string sjis = "\x93\xFA\x96\x7B\x8C\xEA\xA6\xB1";
    // Threads only count mismatches here; the count is judged once, after every thread has been
    // joined.
    std::atomic<int> bad{0};
    // The second wave takes over the converters the first one left behind.
    for (int wave = 0; wave < 2; ++wave) {
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            // t is captured by value because the loop changes it while threads run. The rest is
            // shared by reference and outlives the threads, which are joined before the wave ends.
            threads.emplace_back([&, t] {
                WCHAR w[32];
                char b[32];
                for (int i = 0; i < 2000; ++i) {
                    // Thread 0 takes the shift-state page at i = 0, 3, 6 and thread 1 at i = 2, 5,
                    // 8, so different pages are in use side by side as well as in turn on one
                    // thread.
                    bool stateful = (i + t) % 3 == 0;  // a shift-state code page between the others
                    UINT cp = stateful ? 50220 : 932;
                    const std::u16string& text = stateful ? kanji : kana;
                    int n = WideCharToMultiByte(cp, 0, text.data(), int(text.size()), b, sizeof b, nullptr, nullptr);
                    int m = MultiByteToWideChar(cp, 0, b, n, w, 32);
                    // A failed call is counted too: a 0 from either conversion ends in an empty
                    // string, which differs from the text.
                    if (std::u16string(w, size_t(m)) != text) ++bad;
                    if (!stateful && std::string(b, size_t(n)) != sjis) ++bad;
                }
            });
        }
        // All threads of a wave must have ended before the next starts, or there would be no
        // converters left over to take.
        for (auto& th : threads) th.join();
    }
    EXPECT_EQ(bad.load(), 0);
}

} // namespace
