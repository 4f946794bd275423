// The edit box's number readings and formats against an exact model in Python (fractions): random texts,
// ranges and kinds in one batch.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "framework/ui/controls/ZTEditBox.h"
#include "framework/ui/tests/ControlsTestKit.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;

namespace {

// Each line: text as UTF-16 hex units, minimum, maximum and value as "n/d", the kind. Each answer:
// "<value reading or no> <integer reading> <text written for the kind>".
const char* const kNumberModel = R"(
import sys
from fractions import Fraction
BLANKS = (0x20, 0x09, 0x3000)
def parse(units):
    i, n = 0, len(units)
    while i < n and units[i] in BLANKS: i += 1
    j = n
    while j > i and units[j - 1] in BLANKS: j -= 1
    body = units[i:j]
    if not body: return None
    neg = body[0] in (0x2D, 0x2212)
    if neg: body = body[1:]
    if not body: return None
    whole, frac, point = '', '', False
    for u in body:
        if 0x30 <= u <= 0x39: d = chr(u)
        elif 0xFF10 <= u <= 0xFF19: d = chr(u - 0xFF10 + 0x30)
        elif u in (0x2E, 0xFF0E) and not point:
            point = True
            continue
        else: return None
        if point: frac += d
        else: whole += d
    if not whole and not frac and not point: return None
    v = Fraction(int(whole or '0')) + (Fraction(int(frac), 10 ** len(frac)) if frac else 0)
    return -v if neg else v
def trunc(f): return int(f)
for line in sys.stdin:
    hexunits, lo, hi, val, kind = line.split()
    units = [int(hexunits[k:k + 4], 16) for k in range(0, len(hexunits), 4)]
    lo, hi, val, kind = Fraction(lo), Fraction(hi), Fraction(val), int(kind)
    v = parse(units)
    if v is None: value = 'no'
    else:
        c = v
        if c < lo: c = lo
        if hi < c: c = hi
        value = '%d/%d' % (c.numerator, c.denominator)
    i = trunc(v) if v is not None else 0
    if i > trunc(hi): i = trunc(hi)
    if i < trunc(lo): i = trunc(lo)
    text = ('%.2f' % (float(val.numerator) / float(val.denominator))) if kind in (3, 4) else ('%d' % trunc(val))
    print(value, i, text)
)";

std::string Hex(const std::u16string& units) {
    std::string out;
    char buf[8];
    for (char16_t u : units) {
        std::snprintf(buf, sizeof buf, "%04X", unsigned(u));
        out += buf;
    }
    return out;
}

std::string Fraction(const ZTRational& r) { return std::to_string(r.numerator()) + "/" + std::to_string(r.denominator()); }

class EditBoxNumbers : public controltest::ControlTest {};

TEST_F(EditBoxNumbers, ReadingsAndFormatsMatchTheExactModel) {
    std::mt19937 random(58);
    auto pick = [&](int n) { return int(random() % uint32_t(n)); };
    const char16_t blanks[] = {u' ', u'\t', u'\u3000'};
    auto digits = [&](int count, bool fullwidth) {
        std::u16string out;
        for (int i = 0; i < count; ++i) out += char16_t((fullwidth ? 0xFF10 : u'0') + pick(10));
        return out;
    };
    auto text = [&]() {
        std::u16string t;
        for (int i = pick(3); i-- > 0;) t += blanks[pick(3)];
        const int sign = pick(4);
        if (sign == 1) t += u'-';
        if (sign == 2) t += u'\u2212';
        const bool full = pick(4) == 0;
        const int whole = pick(6);
        t += digits(whole, full);
        if (pick(2) || whole == 0) {
            t += pick(5) == 0 ? u'\uFF0E' : u'.';
            t += digits(pick(4) + (whole == 0 ? 1 : 0), full);
        }
        for (int i = pick(3); i-- > 0;) t += blanks[pick(3)];
        // Faults: a second point, a comma, a letter, a blank between digits, an exponent.
        switch (pick(12)) {
        case 0: t.insert(t.size() / 2, u"."); break;
        case 1: t.insert(t.size() / 2, u","); break;
        case 2: t += u'x'; break;
        case 3: t += u" 7"; break;
        case 4: t += u"e2"; break;
        case 5: t.clear(); break;
        default: break;
        }
        return t;
    };
    auto rational = [&]() {
        static const int64_t denominators[] = {1, 1, 1, 2, 3, 4, 8, 10, 100, 7};
        const int64_t d = denominators[pick(10)];
        return ZTRational(int64_t(pick(4001)) - 2000, d);
    };
    struct Case {
        std::u16string text;
        ZTRational minimum, maximum, value;
        int32_t kind;
    };
    std::vector<Case> cases;
    for (int i = 0; i < 600; ++i) {
        Case c{text(), rational(), rational(), rational(), pick(11)};
        if (pick(10) == 0) c.minimum = c.maximum = 0;  // a fresh box's range
        cases.push_back(c);
    }
    std::vector<std::string> lines;
    for (const Case& c : cases) {
        std::ostringstream line;
        line << (c.text.empty() ? "" : Hex(c.text)) << " " << Fraction(c.minimum) << " " << Fraction(c.maximum) << " "
             << Fraction(c.value) << " " << c.kind;
        lines.push_back(line.str());
    }
    // An empty text has no hex units: the model reads an empty first field as a missing one.
    for (std::string& line : lines)
        if (line[0] == ' ') line = "0020" + line.substr(0);
    const auto answers = testkit::RunPython(kNumberModel, lines);
    ASSERT_EQ(answers.size(), cases.size());
    // Readings on a free-text box (the engine corrects numeric texts against the range as they are set);
    // formats on a box without a range (which the engine leaves alone).
    auto box = Place(ZTEditBox::Create(), SRect{0, 0, 100, 20});
    auto writer = Place(ZTEditBox::Create(), SRect{0, 30, 100, 50}, 3);
    int failures = 0;
    for (size_t i = 0; i < cases.size() && failures < 10; ++i) {
        const Case& c = cases[i];
        // An empty text was sent to the model as one blank, which reads the same.
        SetEditBoxText(box, ZTString(c.text));
        SetEditBoxMinimum(box, c.minimum);
        SetEditBoxMaximum(box, c.maximum);
        ZTRational value;
        const std::string valueText = GetEditBoxValue(box, value) ? Fraction(value) : "no";
        int64_t integer = 0;
        GetEditBoxInteger(box, integer);
        EXPECT_EQ(box->GetIntegerValue(), integer);
        SetEditBoxInputKind(writer, c.kind);
        SetEditBoxValue(writer, c.value);
        const std::string got = valueText + " " + std::to_string(integer) + " " + texttest::Utf8(writer->GetTextRef());
        if (got != answers[i]) {
            ++failures;
            ADD_FAILURE() << "case " << i << " '" << lines[i] << "': got " << got << ", model " << answers[i];
        }
    }
}

} // namespace
