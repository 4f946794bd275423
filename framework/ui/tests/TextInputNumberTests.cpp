// Number entry of the plain text engine: stepping, validation, clamping and the derived maximum length,
// the worked cases and random values and limits against Python's fractions.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "framework/app/ZTKeyboardEventParameter.h"
#include "framework/ui/tests/TextInputTestKit.h"

namespace {

using namespace Zantor;
using texttest::EngineFixture;
using texttest::U;

class TextInputNumbers : public EngineFixture {
protected:
    // The limits are set before the text, since SetText clamps to those in force. Minimum and
    // maximum both 0 stand for no limits, which is what the defaults give. The maximum length of 0
    // removes an explicit one, so that the engine's derived length shows.
    void Number(int32_t kind, std::u16string_view text, ZTRational minimum = 0, ZTRational maximum = 0) {
        input->SetInputKind(kind);
        input->SetMinimum(minimum);
        input->SetMaximum(maximum);
        input->SetMaxLength(0);
        Set(text, 1);
    }
    // Goes through HandleKey without modifiers, so the stepping is reached the way a user's key
    // press reaches it.
    void Key(int32_t code) {
        ZTKeyboardEventParameter p(KeyDownEvent);
        p.SetKeyCode(code);
        ZTEvent e;
        p.WriteTo(e);
        input->HandleKey(e);
    }
};

TEST_F(TextInputNumbers, ThePartsCases) {
    struct Case {
        int32_t kind;
        std::u16string text;
        int32_t key;
        std::string result;
    };
    // Code 121 steps up and 122 down, by 1 for integers and by 0.1 for reals. The number of
    // decimals is kept, 1.25 to 1.35, and a real without decimals gets two, 1 to 1.10. An unsigned
    // 0 does not go below zero, and a text that is no number stays. The long real
    // 92233720368547758.07 is the largest 64-bit integer over 100, so a further tenth does not
    // fit.
    const Case cases[] = {
        {ZTTextInput::kUnsignedInteger, u"0", 122, "0"},   {ZTTextInput::kUnsignedInteger, u"3", 122, "2"},
        {ZTTextInput::kUnsignedReal, u"1.25", 121, "1.35"}, {ZTTextInput::kUnsignedReal, u"1.5", 121, "1.6"},
        {ZTTextInput::kUnsignedReal, u"1", 121, "1.10"},    {ZTTextInput::kSignedInteger, u"-1", 122, "-2"},
        {ZTTextInput::kSignedInteger, u"4294967296", 121, "4294967297"},
        {ZTTextInput::kSignedReal, u"x", 121, "x"},
        // At the ends of the 64-bit range the text stays.
        {ZTTextInput::kSignedInteger, u"9223372036854775807", 121, "9223372036854775807"},
        {ZTTextInput::kSignedInteger, u"9223372036854775806", 121, "9223372036854775807"},
        {ZTTextInput::kSignedInteger, u"-9223372036854775808", 122, "-9223372036854775808"},
        {ZTTextInput::kSignedInteger, u"-9223372036854775807", 122, "-9223372036854775808"},
        {ZTTextInput::kSignedInteger, u"-9223372036854775808", 121, "-9223372036854775807"},
        {ZTTextInput::kUnsignedReal, u"92233720368547758.07", 121, "92233720368547758.07"},
        {ZTTextInput::kSignedReal, u"-922337203685477580.8", 122, "-922337203685477580.8"},
    };
    for (const Case& c : cases) {
        Number(c.kind, c.text);
        Key(c.key);
        EXPECT_EQ(Text(), c.result) << texttest::Utf8(U(c.text));
    }
    // The stepped text is selected whole.
    Number(ZTTextInput::kUnsignedInteger, u"3");
    Key(122);
    // "3" became "2", a single unit, so the range is {0, 1}.
    EXPECT_EQ(Selection(), (SRange{0, 1}));
}

TEST_F(TextInputNumbers, ValidationOnFocusLossAndTheDerivedLength) {
    Number(ZTTextInput::kSignedInteger, u"50", 0, 100);
    input->SetText(U(u"150"));
    // SetText clamps at once.
    EXPECT_EQ(Text(), "100");
    input->SetSelection(SRange{0, 3});
    // Typing does not clamp, so 150 stands until the validation turns it into 100 and answers
    // false.
    input->TypeText(U(u"150"));
    EXPECT_FALSE(input->ValidateNumber(false));
    EXPECT_EQ(Text(), "100");
    input->SetSelection(SRange{0, 3});
    input->DeleteSelection(0);
    // An empty text does not count as a number; it is replaced by 0, and the next validation
    // therefore passes.
    EXPECT_FALSE(input->ValidateNumber(false));
    EXPECT_EQ(Text(), "0");
    EXPECT_TRUE(input->ValidateNumber(false));
    Number(ZTTextInput::kSignedReal, u"1", -5, 5);
    // The limits widened by 0.99 are printed with two decimals in a field of 8, so 5.99 and -5.99
    // are both padded to 8 characters.
    EXPECT_EQ(input->GetMaxLength(), 8);
}

// The second calculation, in exact fractions. Each input line holds kind, minimum, maximum, text
// and step; each output line holds the stepped text, its validity, the text after validation and
// the derived length. For "1 0 100 99 1" it prints "100 1 100 3". A step past a limit stops at the
// limit, but a value already on it keeps its text as written. Float is used only for printing and
// for the length.
const char* const kNumberModel = R"(
import sys, math, struct
from fractions import Fraction
margin = struct.unpack('f', struct.pack('f', 0.99))[0]
def fmt(kind, v, decimals):
    return '%d' % math.trunc(v) if kind in (1, 2) else '%.*f' % (decimals, float(v))
for line in sys.stdin:
    kind, lo, hi, text, step = line.split()
    kind, step = int(kind), int(step)
    lo, hi = Fraction(lo), Fraction(hi)
    limits = not (lo == 0 and hi == 0)
    length = 0
    if limits:
        if kind in (1, 2):
            if hi > 0: length = len('%d' % math.trunc(hi))
            if lo < 0: length = max(length, len('%d' % math.trunc(lo)))
        else:
            if hi > 0: length = len('%8.2f' % (float(hi) + margin))
            if lo < 0: length = max(length, len('%8.2f' % (float(lo) - margin)))
    value = Fraction(text)
    nxt = Fraction(math.trunc(value) + step) if kind in (1, 2) else value + Fraction(step, 10)
    stepped = None
    if kind in (2, 4) and nxt < 0:
        nxt = None if value == 0 else Fraction(0)
    if nxt is not None and limits:
        if nxt > hi: nxt = None if value == hi else hi
        elif nxt < lo: nxt = None if value == lo else lo
    decimals = 2
    if '.' in text and 1 <= len(text) - text.index('.') - 1 <= 9: decimals = len(text) - text.index('.') - 1
    stepped = text if nxt is None else fmt(kind, nxt, decimals)
    # Validation of the stepped text.
    v = Fraction(stepped)
    valid, shown = 1, stepped
    if limits:
        if v > hi: valid, shown = 0, fmt(kind, hi, 2)
        elif v < lo: valid, shown = 0, fmt(kind, lo, 2)
    print(stepped, valid, shown, length)
)";

std::string Decimal(std::mt19937& random, bool real, bool negative) {
    std::string s = negative && random() % 2 ? "-" : "";
    const int magnitude = int(random() % 4);
    // One quarter of the values lie just above 5,000,000,000, beyond 32 bits; the others have one
    // to three digits.
    s += std::to_string(magnitude == 3 ? 5000000000LL + random() % 1000 : random() % (magnitude == 0 ? 10 : 1000));
    if (real && random() % 3) {
        s += ".";
        for (int k = 1 + int(random() % 3); k > 0; --k) s += char('0' + random() % 10);
    }
    return s;
}

TEST_F(TextInputNumbers, RandomValuesAndLimitsAgreeWithFractions) {
    // The seed is fixed, so a failing line comes up again in the next run.
    std::mt19937 random(7102);
    std::vector<std::string> lines, mine;
    for (int i = 0; i < 400; ++i) {
        // Kinds 3 and 4 count as real and 1 and 3 as signed. The Python model tests the same
        // numbers, so the two have to change together.
        const int32_t kind = 1 + int32_t(random() % 4);
        const bool real = kind >= 3, negative = kind == 1 || kind == 3;
        std::string lo = "0", hi = "0";
        if (random() % 3) {
            lo = Decimal(random, real, negative);
            hi = Decimal(random, real, false);
            ZTRational a, b;
            ParseDecimal(a, ZTString(lo.c_str()));
            ParseDecimal(b, ZTString(hi.c_str()));
            // The strings are swapped, not a and b, because the limits are parsed again from the
            // strings below and the strings also go to Python.
            if (a > b) std::swap(lo, hi);
        }
        ZTRational minimum, maximum;
        ParseDecimal(minimum, ZTString(lo.c_str()));
        ParseDecimal(maximum, ZTString(hi.c_str()));
        // A value inside the limits (SetText would clamp any other).
        std::string text;
        for (int tries = 0; tries < 50; ++tries) {
            text = Decimal(random, real, negative);
            ZTRational v;
            ParseDecimal(v, ZTString(text.c_str()));
            if ((minimum.numerator() == 0 && maximum.numerator() == 0) || (v >= minimum && v <= maximum)) break;
            // Used if the last try misses too: the upper limit itself lies inside the limits.
            // After earlier misses the next try overwrites it.
            text = hi;
        }
        const int32_t step = random() % 2 ? 1 : -1;
        Number(kind, std::u16string(text.begin(), text.end()), minimum, maximum);
        const int32_t length = input->GetMaxLength();
        input->StepNumber(step);
        // The stepped text is kept before the validation, which may replace it; the second Text()
        // below reads the result afterwards.
        const std::string stepped = Text();
        const bool valid = input->ValidateNumber(false);
        mine.push_back(stepped + " " + (valid ? "1" : "0") + " " + Text() + " " + std::to_string(length));
        // The fields are in the order in which the model splits its line.
        lines.push_back(std::to_string(kind) + " " + lo + " " + hi + " " + text + " " + std::to_string(step));
    }
    const auto answers = testkit::RunPython(kNumberModel, lines);
    // Stops the test when the script failed or lost a line, so the loop below cannot read past the
    // answers.
    ASSERT_EQ(answers.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(mine[i], answers[i]) << lines[i];
}

} // namespace
