/*
 * Checks a JSON reader and the value, array and object types it fills, often by turning a result
 * into one canonical string and comparing it with an expected one. Text passes through StreamOf
 * into an in-memory stream and Read hands that to ReadJSON; CanonicalOf joins reading and printing
 * and answers FAIL for a refused text. Expected strings come from hand-written tables, from
 * ParseDecimal or from a Python script that prints the same notation, so a change to the notation
 * has to be made in all of them. Other tests use the getters directly to pin down copy-on-write,
 * moves, lifetimes and sharing between threads.
 */
#include <gtest/gtest.h>

#include <boost/rational.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTFileStream.h"
#include "framework/foundation/tests/FileTestKit.h"
#include "framework/foundation/ZTJSONValue.h"
#include "testkit/PythonOracle.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/Utf.h"

using namespace Zantor;
using namespace std::literals;

namespace {

ZTString S(std::u16string_view s) { return ZTString(s); }

std::shared_ptr<ZTDataStream> StreamOf(std::string_view bytes) {
    auto s = std::make_shared<ZTDataStream>();
    // An empty text leaves the stream as constructed, so the empty-document cases reach the reader
    // with no bytes written.
    if (!bytes.empty()) s->Write(bytes.data(), int32_t(bytes.size()));
    return s;
}

bool Read(ZTJSONValue& out, std::string_view text) { return ReadJSON(out, StreamOf(text)); }

std::string Hex(std::u16string_view s) {
    std::string out;
    // A unit is at most ffff, so four digits and the terminator fit. The fixed width keeps joined
    // units unambiguous: the two units of "ab" give 00610062.
    char buf[8];
    for (char16_t u : s) {
        std::snprintf(buf, sizeof buf, "%04x", unsigned(u));
        out += buf;
    }
    return out;
}

// A canonical text of a value: kinds spelled out, strings as hexadecimal units, reals as their bits,
// object members sorted by key.
std::string Canonical(const ZTJSONValue& v) {
    // Arrays and objects recurse through this switch, so a difference at any depth shows up in the
    // one resulting string.
    switch (v.GetKind()) {
    case ZTJSONValue::kNone: return "none";
    case ZTJSONValue::kInteger: return "i" + std::to_string(v.GetInteger());
    case ZTJSONValue::kReal: {
        const double d = v.GetReal();
        uint64_t bits;
        // Copying the bits makes the comparison exact, where a decimal print could hide a
        // difference in the last place. 0.5 becomes r3fe0000000000000.
        std::memcpy(&bits, &d, 8);
        char buf[24];
        std::snprintf(buf, sizeof buf, "r%016llx", static_cast<unsigned long long>(bits));
        return buf;
    }
    case ZTJSONValue::kString: return "s" + Hex(v.GetString().GetView());
    // Any nonzero boolean prints as true, so this text can't tell a stored 5 from a stored 1; a
    // test that cares has to call GetBoolean.
    case ZTJSONValue::kBoolean: return v.GetBoolean() ? "true" : "false";
    case ZTJSONValue::kNull: return "null";
    case ZTJSONValue::kArray: {
        const ZTJSONArray a = v.GetArray();
        std::string out = "[";
        for (int32_t i = 0; i < a.GetCount(); ++i) out += (i ? "," : "") + Canonical(a.GetValue(i));
        return out + "]";
    }
    case ZTJSONValue::kObject: {
        const ZTJSONObject o = v.GetObject();
        std::vector<std::pair<std::string, std::string>> members;
        // Each member is fetched by its key, so printing an object exercises key lookup as well as
        // the key list.
        for (const ZTString& key : o.GetKeys()) members.emplace_back(Hex(key.GetView()), Canonical(o.GetValue(key)));
        // Keys are already fixed-width lowercase hex here, so byte order equals the order of their
        // UTF-16 units. The Python script sorts by the same hex text, which is what lets the two
        // outputs be compared as strings. Sorting also hides the read order, so a test of member
        // order has to use GetKeys.
        std::sort(members.begin(), members.end());
        std::string out = "{";
        for (size_t i = 0; i < members.size(); ++i)
            out += (i ? "," : "") + members[i].first + ":" + members[i].second;
        return out + "}";
    }
    }
    return "?";
}

std::string CanonicalOf(std::string_view text) {
    ZTJSONValue v;
    // FAIL can't be mistaken for a value, since no canonical text starts with a capital F.
    // Whatever a failed read left in v is dropped here; the test of partial results calls
    // Canonical itself for that reason.
    if (!Read(v, text)) return "FAIL";
    return Canonical(v);
}


} // namespace

// ---- values ----

TEST(ZTJSONValue, KindsTypesAndGetters) {
    ZTJSONValue v;
    EXPECT_EQ(v.GetKind(), ZTJSONValue::kNone);
    EXPECT_EQ(v.GetType(), 0);
    // The conversion to integer cuts toward zero: -2.7 gives -2, not -3. Integers and reals both
    // report type 1, so GetKind is needed to tell them apart.
    v.SetReal(-2.7);
    EXPECT_EQ(v.GetType(), 1);
    EXPECT_EQ(v.GetInteger(), -2);
    v.SetInteger(5);
    EXPECT_EQ(v.GetType(), 1);
    EXPECT_EQ(v.GetReal(), 5.0);
    // Getters of another kind don't convert or fail but answer with an empty result: a number is
    // no boolean, so 5 reads as 0 here, and a string reads as 0 and 0.0 below.
    EXPECT_EQ(v.GetBoolean(), 0);
    v.SetString(S(u"x"));
    EXPECT_EQ(v.GetType(), 2);
    EXPECT_EQ(v.GetInteger(), 0);
    EXPECT_EQ(v.GetReal(), 0.0);
    v.SetBoolean(5);
    EXPECT_EQ(v.GetType(), 3);
    EXPECT_EQ(v.GetBoolean(), 5); // kept as given
    EXPECT_TRUE(IsEmpty(v.GetString()));
    v.SetArray(ZTJSONArray());
    EXPECT_EQ(v.GetType(), 4);
    v.SetObject(ZTJSONObject());
    EXPECT_EQ(v.GetType(), 5);
    // Asking an object for its array gives an empty array that can still be counted, so callers
    // need no check of the kind first.
    EXPECT_EQ(v.GetArray().GetCount(), 0);
    v.SetNull();
    EXPECT_EQ(v.GetType(), 7);
    EXPECT_EQ(v.GetObject().GetCount(), 0);
}

TEST(ZTJSONValue, SettersDropTheOtherMembers) {
    ZTJSONObject o;
    ZTJSONValue one;
    one.SetInteger(1);
    o.SetValue(S(u"a"), one);
    ZTJSONValue v;
    v.SetObject(o);
    v.SetString(S(u"now a string"));
    // The object given earlier must not stay reachable behind the string that replaced it.
    EXPECT_EQ(v.GetObject().GetCount(), 0);
    // The argument is taken from the very value being set, so a setter that clears its old
    // contents first must not lose the text on the way.
    v.SetString(v.GetString()); // its own string
    EXPECT_EQ(v.GetString().GetView(), u"now a string");
}

TEST(ZTJSONValue, ContainersAreCopyOnWrite) {
    ZTJSONArray a;
    ZTJSONValue one;
    one.SetInteger(1);
    a.Append(one);
    ZTJSONArray copy(a);
    // The copy may share storage with a until this call; the append has to separate them, leaving
    // one element in a and two in copy.
    copy.Append(one);
    EXPECT_EQ(a.GetCount(), 1);
    EXPECT_EQ(copy.GetCount(), 2);
    // An index past the end or below zero answers with a value of kind none, not with a fault.
    EXPECT_EQ(a.GetValue(5).GetKind(), ZTJSONValue::kNone);
    EXPECT_EQ(a.GetValue(-1).GetKind(), ZTJSONValue::kNone);

    ZTJSONObject o;
    o.SetValue(S(u"k"), one);
    ZTJSONValue holder;
    holder.SetObject(o);
    ZTJSONObject shared = holder.GetObject();
    ZTJSONValue two;
    two.SetInteger(2);
    // Three holders refer to the same object by now: o, holder and shared. Replacing k through one
    // of them must leave 1 in the other two.
    shared.SetValue(S(u"k"), two);
    EXPECT_EQ(holder.GetObject().GetValue(S(u"k")).GetInteger(), 1);
    EXPECT_EQ(o.GetValue(S(u"k")).GetInteger(), 1);
    // Keys are compared with regard to case, and a missing key gives type 0, the same as a value
    // never set. An object with no members answers alike.
    EXPECT_EQ(o.GetValue(S(u"K")).GetType(), 0);
    EXPECT_EQ(ZTJSONObject().GetValue(S(u"k")).GetType(), 0);
}

// ---- the reader ----

TEST(ReadJSON, ExampleDocument) {
    ZTJSONValue v;
    ASSERT_TRUE(Read(v, R"({"a":[1,2.5,"x",true,null,{}]})"));
    // The ASSERT checks end the test at once, so the unwrapping below doesn't go on with a value
    // of the wrong type.
    ASSERT_EQ(v.GetType(), 5);
    const ZTJSONValue a = v.GetObject().GetValue(S(u"a"));
    ASSERT_EQ(a.GetType(), 4);
    const ZTJSONArray items = a.GetArray();
    ASSERT_EQ(items.GetCount(), 6);
    // The kind is checked as well as the number, because GetInteger would also answer 1 for a real
    // of 1.0.
    EXPECT_EQ(items.GetValue(0).GetKind(), ZTJSONValue::kInteger);
    EXPECT_EQ(items.GetValue(0).GetInteger(), 1);
    EXPECT_EQ(items.GetValue(1).GetKind(), ZTJSONValue::kReal);
    EXPECT_EQ(items.GetValue(1).GetReal(), 2.5);
    EXPECT_EQ(items.GetValue(2).GetString().GetView(), u"x");
    EXPECT_EQ(items.GetValue(3).GetBoolean(), 1);
    EXPECT_EQ(items.GetValue(4).GetType(), 7);
    EXPECT_EQ(items.GetValue(5).GetType(), 5);
    EXPECT_EQ(items.GetValue(5).GetObject().GetCount(), 0);
}

TEST(ReadJSON, AcceptedAndRefusedDocuments) {
    // Among the rules held here: a trailing comma is accepted but a leading one is not, the last
    // of two equal keys wins, and a number with a zero fraction is an integer, so 3.0 gives i3.
    // Text after a closed top-level object is ignored, while "12 34" is refused. The "]" row
    // expects none, which is a successful read of no value and differs from FAIL.
    const struct {
        // The two rows with zero bytes need the sv suffix: built from a plain literal, the view
        // would end at the first zero. In the last 0xFC row the literal is split so that the digit
        // 2 isn't taken as part of the hex escape.
        std::string_view text;
        std::string_view canonical; // "FAIL" when refused
    } cases[] = {
        {R"({"a":1,"a":2})", "{0061:i2}"},
        {"[1,]", "[i1]"},
        {"[]", "[]"},
        {"{}", "{}"},
        {R"({"a":1,})", "{0061:i1}"},
        {"[,1]", "FAIL"},
        {"[1 2]", "FAIL"},
        {R"({"}":1})", "{007d:i1}"},
        {"-0", "i0"},
        {"10.000", "i10"},
        {"3.0", "i3"},
        {"0.5", "r3fe0000000000000"},
        {"2.50", "r4004000000000000"},
        {".", "i0"},
        {"-.5", "rbfe0000000000000"},
        {"+1", "FAIL"},
        {"1e3", "FAIL"},
        {"0x10", "FAIL"},
        {"1.2.3", "FAIL"},
        {"--1", "FAIL"},
        {"\xEF\xBC\x91\xEF\xBC\x92", "i12"}, // fullwidth digits
        {"12", "i12"},
        {"12 34", "FAIL"},
        {R"({"a":1} trailing words)", "{0061:i1}"},
        {"12,34", "i12"},
        {R"(12"x")", "i12"},
        {R"(12 "x")", "FAIL"},
        {"", "FAIL"},
        {" \t\r\n ", "FAIL"},
        {"]", "none"}, // ends nothing at the top, and is no error
        {"true", "true"},
        {"True", "FAIL"},
        {"nul", "FAIL"},
        {R"({"a":})", "FAIL"},
        {R"({"a":])", "FAIL"},
        {R"({"a" 1})", "FAIL"},
        {R"({"a":1 "b":2})", "FAIL"},
        {R"({a:1})", "FAIL"},
        {R"({1:1})", "FAIL"},
        {R"({"a":1)", "FAIL"},
        {"[1", "FAIL"},
        {R"(["a" "b"])", "FAIL"},
        {R"(["a","b"])", "[s0061,s0062]"},
        {R"([1,"x"])", "[i1,s0078]"},
        {R"([1 , 2 ] )", "[i1,i2]"},
        {R"(["unclosed)", "FAIL"},
        {R"("\u00e9\q\/\"\\\b\f\n\r\t")", "s00e90071002f0022005c0008000c000a000d0009"},
        {R"("\u00E9")", "s00e9"},
        {R"("\u00e")", "FAIL"},
        {R"("\u00g0")", "FAIL"},
        {R"("\)", "FAIL"},
        {"\"a\x01\tb\"", "s0061000100090062"}, // control characters as they are
        {"\"\xE6\x97\xA5\xF0\x9F\x98\x80\"", "s65e5d83dde00"},
        {"\xEF\xBB\xBF[]", "[]"},
        {"\xFF\xFE[\0]\0"sv, "FAIL"},
        {"\xFE\xFF\0[\0]"sv, "FAIL"},
        {"[\x80]", "FAIL"},
        {"[\xF8]", "FAIL"},
        {"[1\xFC]", "[i1]"},  // 0xFC reads as an end of input, which ends the token it falls in
        {"[1\xFC" "2]", "FAIL"},
        {"\"\xE6\x97", "FAIL"},
        {"123456789012345678", "i123456789012345678"},
    };
    for (const auto& c : cases) EXPECT_EQ(CanonicalOf(c.text), c.canonical) << c.text;
}

// Numbers read to the kind and value the general decimal parser gives them, on both sides of the
// digit counts where a double stops being exact.
TEST(ReadJSON, NumbersMatchTheDecimalParser) {
    // These sit at the awkward spots: leading zeros, a bare sign or point, and 9007199254740993,
    // which is 2^53 + 1 and would be rounded if it passed through a double.
    std::vector<std::string> numbers = {"0", "-0", "7", "0012", "1.0", "-2.50", "0.1", "-0.000001", "3.14159",
                                        "999999999999999", "9999999999999.99", "99999999999999.5",
                                        "999999999999999.5", "9007199254740993", "9007199254740993.5",
                                        "123456789012345678", "0.123456789012345678", "1.", "-", "."};
    uint64_t state = 99;
    for (int i = 0; i < 2000; ++i) {
        // The unsigned product wraps modulo 2^64, and the start value is fixed, so each run tests
        // the same 2000 numbers and a failure can be repeated.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        std::string n = (state >> 63) ? "-" : "";
        // Gives 1 to 17 whole digits and 0 to 7 fraction digits, so the total runs from 1 to 24.
        // Digits are then taken from shifted windows of the same state, and leading zeros can
        // occur.
        const int whole = int((state >> 40) % 17) + 1, fraction = int((state >> 20) % 8);
        for (int d = 0; d < whole; ++d) n += char('0' + (state >> (d * 3 % 60)) % 10);
        if (fraction) {
            n += '.';
            for (int d = 0; d < fraction; ++d) n += char('0' + (state >> (d * 5 % 60)) % 10);
        }
        numbers.push_back(n);
    }
    for (const std::string& n : numbers) {
        const std::u16string units(n.begin(), n.end());
        ZTRational r;
        std::string expected = "FAIL";
        // When the decimal parser refuses a text, the reader has to refuse it too, so expected
        // stays FAIL.
        if (ParseDecimal(r, units.data(), int32_t(units.size()))) {
            ZTJSONValue model;
            // Relies on the fraction being in lowest terms: 1.0 must arrive as 1/1 to be modelled
            // as an integer, while -2.50 arrives as -5/2 and becomes the real -2.5.
            if (r.denominator() == 1) model.SetInteger(r.numerator());
            else model.SetReal(double(r.numerator()) / double(r.denominator()));
            expected = "[" + Canonical(model) + "]";
        }
        // The number is read as an array element, so it ends at the bracket and not at the end of
        // the input.
        EXPECT_EQ(CanonicalOf("[" + n + "]"), expected) << n;
    }
}

// Objects wide enough to be looked up through an index, with keys repeated: the last value of a key
// stands in the first key's place, and every key is found.
TEST(ReadJSON, WideObjectsKeepEveryKeyAndTheLastValue) {
    for (int width : {3, 12, 13, 40}) {
        std::string doc = "{";
        for (int i = 0; i < width; ++i) doc += "\"key number " + std::to_string(i) + "\":" + std::to_string(i) + ",";
        // Repeats the first and the last key with new values. For width 3 the values become -1, 1
        // and -2, and the count stays 3 although five members were written.
        doc += "\"key number 0\":-1,\"key number " + std::to_string(width - 1) + "\":-2}";
        ZTJSONValue v;
        ASSERT_TRUE(Read(v, doc)) << width;
        const ZTJSONObject o = v.GetObject();
        ASSERT_EQ(o.GetCount(), width);
        for (int i = 0; i < width; ++i) {
            const std::string digits = std::to_string(i);
            const std::u16string key = u"key number " + std::u16string(digits.begin(), digits.end());
            const int64_t want = i == 0 ? -1 : i == width - 1 ? -2 : i;
            EXPECT_EQ(o.GetValue(ZTString(key)).GetInteger(), want) << width << " " << i;
        }
        EXPECT_EQ(o.GetKeys().front().GetView(), u"key number 0");
        // A key that is just the beginning of the stored ones must not match.
        EXPECT_EQ(o.GetValue(S(u"key number")).GetKind(), ZTJSONValue::kNone);
        // Setting on a shared copy leaves the read object as it was, index included.
        ZTJSONObject copy = o;
        ZTJSONValue x;
        x.SetInteger(77);
        // With the smallest width of 3, key 1 is neither the first nor the last, so it wasn't
        // overwritten by the repeats and still holds 1 in o. A smaller width would break the check
        // below.
        copy.SetValue(S(u"key number 1"), x);
        copy.SetValue(S(u"new key"), x);
        EXPECT_EQ(o.GetValue(S(u"key number 1")).GetInteger(), 1);
        EXPECT_EQ(o.GetValue(S(u"new key")).GetKind(), ZTJSONValue::kNone);
        EXPECT_EQ(copy.GetValue(S(u"key number 1")).GetInteger(), 77);
        EXPECT_EQ(copy.GetValue(S(u"new key")).GetInteger(), 77);
        EXPECT_EQ(copy.GetCount(), width + 1);
    }
}

TEST(ZTJSONValue, MovedFromValueIsOfKindNone) {
    ZTJSONValue a;
    // The text is long so that the move has to deal with storage outside the string object, not
    // just with a short inline buffer.
    a.SetString(S(u"a string long enough to live on the heap"));
    ZTJSONValue b(std::move(a));
    EXPECT_EQ(a.GetKind(), ZTJSONValue::kNone); // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(b.GetString().GetView(), u"a string long enough to live on the heap");
    // Assigns into a value that was itself moved from, which must be usable again as a target.
    a = std::move(b);
    EXPECT_EQ(b.GetKind(), ZTJSONValue::kNone); // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(a.GetType(), ZTJSONValue::kTypeString);
}

TEST(ReadJSON, ReadsFromTheStartWhateverThePosition) {
    auto s = StreamOf("[7]");
    // Position 2 is the closing bracket. Reading from there would still succeed, since a lone "]"
    // is accepted as none, so it is the canonical text below that proves the reader went back to
    // the start.
    s->Seek(2);
    ZTJSONValue v;
    ASSERT_TRUE(ReadJSON(v, s));
    EXPECT_EQ(Canonical(v), "[i7]");
    // A null stream is answered with false and not dereferenced.
    EXPECT_FALSE(ReadJSON(v, nullptr));
}

TEST(ReadJSON, NestingDeeperThan512IsRefused) {
    // Writes n openings, the inner text and n closings. An object level also needs a key, so two
    // levels around {} give {"k":{"k":{}}}.
    const auto nested = [](int n, char open, char close, std::string_view inner) {
        std::string s;
        for (int i = 0; i < n; ++i) {
            s += open;
            if (open == '{') s += "\"k\":";
        }
        s += inner;
        s.append(size_t(n), close);
        return s;
    };
    ZTJSONValue v;
    EXPECT_TRUE(Read(v, nested(512, '[', ']', "1")));
    EXPECT_FALSE(Read(v, nested(513, '[', ']', "1")));
    // The inner {} is a level of its own, so 511 outer objects reach the limit of 512 and 512
    // outer ones pass it. The number inside the arrays above adds no level.
    EXPECT_TRUE(Read(v, nested(511, '{', '}', "{}")));
    EXPECT_FALSE(Read(v, nested(512, '{', '}', "{}")));
    // Far deeper than any stack would take: refused, not crashed.
    EXPECT_FALSE(Read(v, nested(1000000, '[', ']', "")));
    // No closing bracket ever comes, so the refusal has to happen on the way down.
    EXPECT_FALSE(Read(v, std::string(1000000, '[')));
}

// Documents written by Python's json module (no exponents; numbers as the reader's exact rationals) read
// to the same values Python's json.loads finds.
TEST(ReadJSON, AgreesWithPythonOnGeneratedDocuments) {
    // Each output line holds a document as hex, a space and its canonical text; hex is needed
    // because a document may contain line breaks. The numbers are parsed a second time as strings,
    // so Fraction sees the digits as written and decides exactly between integer and real. The
    // double is packed big-endian to match the digit order that Canonical prints. The fixed seed
    // gives the same choices on each run with the same Python, and canonical here must stay in
    // step with Canonical above.
    const std::string script = R"PY(
import json, random, sys
from fractions import Fraction

r = random.Random(4242)

def text():
    pool = ['a', 'Z', ' ', '"', '\\', '/', '\n', '\t', '\x01', '\u00e9', '\u65e5', '\u3000', '\U0001F600', '{', ']', ',', ':']
    return ''.join(r.choice(pool) for _ in range(r.randint(0, 8)))

def number():
    if r.random() < 0.5:
        return str(r.randint(-10**15, 10**15))
    digits = r.randint(0, 6)
    s = str(r.randint(-10**9, 10**9))
    if digits:
        s += '.' + ''.join(r.choice('0123456789') for _ in range(digits))
    return s

def value(depth):
    k = r.randint(0, 7 if depth < 6 else 4)
    if k == 0: return json.dumps(text(), ensure_ascii=r.random() < 0.5)
    if k == 1: return number()
    if k == 2: return r.choice(['true', 'false', 'null'])
    if k == 3: return number()
    if k == 4: return json.dumps(text())
    ws = lambda: r.choice(['', ' ', '\n', '\t ', '\r\n'])
    if k in (5, 6):
        items = [ws() + value(depth + 1) + ws() for _ in range(r.randint(0, 4))]
        return '[' + ','.join(items) + ']'
    members = [ws() + json.dumps(text()) + ws() + ':' + ws() + value(depth + 1) + ws() for _ in range(r.randint(0, 4))]
    return '{' + ','.join(members) + '}'

def units(s):
    b = s.encode('utf-16-be')
    return ''.join('%02x%02x' % (b[i], b[i + 1]) for i in range(0, len(b), 2))

def canonical(v, raw):
    if v is None: return 'null'
    if v is True: return 'true'
    if v is False: return 'false'
    if isinstance(v, str): return 's' + units(v)
    if isinstance(v, list): return '[' + ','.join(canonical(x, y) for x, y in zip(v, raw)) + ']'
    if isinstance(v, dict): return '{' + ','.join(units(k) + ':' + canonical(v[k], raw[k]) for k in sorted(v, key=units)) + '}'
    f = Fraction(raw)
    if f.denominator == 1: return 'i%d' % f.numerator
    import struct
    return 'r' + struct.pack('>d', f.numerator / f.denominator).hex()

def keep_raw(text):
    # The numbers as they were written, in the shape of the document.
    return json.loads(text, parse_float=str, parse_int=str)

for _ in range(600):
    doc = value(0)
    print(doc.encode('utf-8').hex() + ' ' + canonical(json.loads(doc), keep_raw(doc)))
)PY";
    const auto lines = testkit::RunPython(script, {});
    // Without this check a script that printed nothing would let the loop below pass having
    // compared nothing.
    ASSERT_EQ(lines.size(), 600u);
    for (const auto& line : lines) {
        const size_t space = line.find(' ');
        std::string doc;
        // Two hex digits make one byte, up to the first space: 5b5d becomes "[]". The hex part
        // contains no space itself, so the first one is the separator.
        for (size_t i = 0; i + 1 < space; i += 2) doc += char(std::stoi(line.substr(i, 2), nullptr, 16));
        EXPECT_EQ(CanonicalOf(doc), line.substr(space + 1)) << doc;
    }
}

// The reader reads an in-memory data stream where its bytes lie and copies any other stream (here a file)
// first: both give the same answer and the same value.
TEST(ReadJSON, EveryKindOfStreamReadsAlike) {
    // Accepted and refused texts are mixed, among them cut-off UTF-8 sequences and an empty
    // document, since the two ways of reading must also agree on failure.
    const std::string_view docs[] = {
        R"({"id":12,"name":"Material \u00e9 1","title":"素材 x","size":1.25,"tags":["a","b"],"note":null})",
        "\xEF\xBB\xBF[1, 2 ,3]  rest",
        "12,34",
        R"(12"x")",
        "[true,false,null,]",
        "\"\xE6\x97",
        "{\"a\":\"\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80 tail that runs past sixteen bytes\"}",
        "[\"\xC3\"]",
        "",
    };
    CreateFolderTree(filetest::P(R"(C:\json)"));
    int n = 0;
    for (std::string_view doc : docs) {
        auto data = StreamOf(doc);
        // Each document gets its own file name, so no earlier content can be read back by mistake.
        const ZTString path = filetest::P(R"(C:\json\doc)" + std::to_string(n++));
        filetest::Put(path, std::string(doc));
        auto other = std::make_shared<ZTFileStream>(path, 2, 1, 0);
        ZTJSONValue a, b;
        const bool readA = ReadJSON(a, data), readB = ReadJSON(b, other);
        EXPECT_EQ(readA, readB) << doc;
        // Compared even when both reads fail, so whatever partial value is left must be the same
        // too.
        EXPECT_EQ(Canonical(a), Canonical(b)) << doc;
    }
}

// What is taken out of a read document keeps it alive after the value it came from is gone.
TEST(ReadJSON, PartsOutliveTheDocumentValue) {
    // Declared outside the block below, so that these outlive the value they are taken from.
    ZTJSONArray items;
    ZTJSONObject record;
    ZTJSONValue title;
    std::vector<ZTString> keys;
    {
        ZTJSONValue v;
        ASSERT_TRUE(Read(v, R"({"items":[{"title":"a title long enough for the heap","n":3},2],"k":"v"})"));
        items = v.GetObject().GetValue(S(u"items")).GetArray();
        // Taken from items and not from v, so the parts are two and three steps away from the
        // document value.
        record = items.GetValue(0).GetObject();
        title = record.GetValue(S(u"title"));
        keys = v.GetObject().GetKeys();
        // Lets go of the document explicitly, before the end of the scope destroys v as well.
        v.SetNull();
    }
    EXPECT_EQ(items.GetCount(), 2);
    EXPECT_EQ(items.GetValue(1).GetInteger(), 2);
    EXPECT_EQ(record.GetValue(S(u"n")).GetInteger(), 3);
    EXPECT_EQ(title.GetString().GetView(), u"a title long enough for the heap");
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].GetView(), u"items");
    EXPECT_EQ(keys[1].GetView(), u"k");
}

// Changing what was read changes a copy: the document and every other value taken from it stay as read,
// and the changed container still holds the rest of what was read.
TEST(ReadJSON, ChangesToReadContainersStayTheirOwn) {
    ZTJSONValue v;
    ASSERT_TRUE(Read(v, R"({"a":[1,"two",{"x":true}],"b":"text"})"));
    ZTJSONValue seven;
    seven.SetInteger(7);

    ZTJSONArray a = v.GetObject().GetValue(S(u"a")).GetArray();
    // Shares its content with a until the append, and so shows whether the append reached a
    // sibling copy as well as the document.
    const ZTJSONArray before = a;
    a.Append(seven);
    EXPECT_EQ(Canonical(v), "{0061:[i1,s00740077006f,{0078:true}],0062:s0074006500780074}");
    EXPECT_EQ(before.GetCount(), 3);
    ASSERT_EQ(a.GetCount(), 4);
    EXPECT_EQ(a.GetValue(1).GetString().GetView(), u"two");
    EXPECT_EQ(a.GetValue(2).GetObject().GetValue(S(u"x")).GetBoolean(), 1);
    EXPECT_EQ(a.GetValue(3).GetInteger(), 7);

    ZTJSONObject o = v.GetObject();
    // Covers both ways of changing an object: b exists and is replaced, c is new and is added.
    o.SetValue(S(u"b"), seven);
    o.SetValue(S(u"c"), seven);
    EXPECT_EQ(Canonical(v), "{0061:[i1,s00740077006f,{0078:true}],0062:s0074006500780074}");
    ZTJSONValue changed;
    changed.SetObject(o);
    EXPECT_EQ(Canonical(changed), "{0061:[i1,s00740077006f,{0078:true}],0062:i7,0063:i7}");
    // The canonical text sorts its members, so the order has to be checked through the key list.
    const std::vector<ZTString> keys = o.GetKeys();
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].GetView(), u"a"); // members keep the order they were read in
    EXPECT_EQ(keys[2].GetView(), u"c");
}

// A document that fails part way keeps, at its top, the members and elements read whole before the fault.
TEST(ReadJSON, FailureKeepsWhatWasReadWhole) {
    // In the first row the fault at x lies inside b, so b is dropped along with the 2 already
    // read, and c is never reached: only a remains. In the second, the finished [2,3] stays while
    // the unclosed object after it is left out.
    const struct {
        std::string_view text;
        std::string_view canonical;
    } cases[] = {
        {R"({"a":1,"b":[2,x],"c":3})", "{0061:i1}"},
        {R"([1,[2,3],{"k":[4,)", "[i1,[i2,i3]]"},
        {R"([[1] x])", "[[i1]]"},
        {R"({"a":"\u00g0"})", "{}"},
    };
    for (const auto& c : cases) {
        // A new value for each row, so nothing kept from the previous row can pass for a partial
        // result of this one.
        ZTJSONValue v;
        EXPECT_FALSE(Read(v, c.text)) << c.text;
        EXPECT_EQ(Canonical(v), c.canonical) << c.text;
    }
}

// Copies of one read document are read on several threads at once.
TEST(ReadJSON, ReadDocumentIsSharedAcrossThreads) {
    std::string doc = "[";
    for (int i = 0; i < 200; ++i)
        doc += std::string(i ? "," : "") + R"({"name":"record number )" + std::to_string(i) + R"(","n":)" +
               std::to_string(i) + "}";
    doc += "]";
    ZTJSONValue v;
    ASSERT_TRUE(Read(v, doc));
    // Worked out before any thread starts, as the single-threaded answer the others are held to.
    const std::string want = Canonical(v);
    // Sized up front: each thread writes its own slot, so no lock is needed and the vector never
    // moves its strings while threads run.
    std::vector<std::string> seen(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back([&, t] {
            // The copy itself is made on the thread, so several threads may be copying from v at
            // the same time. That holds because nothing changes v while they run. The index t is
            // captured by value since the loop goes on changing it.
            const ZTJSONValue copy = v;
            for (int round = 0; round < 20; ++round) seen[t] = Canonical(copy);
        });
    // Joining has to come before seen is read, and before the vector goes away, because destroying
    // a thread that is still joinable ends the program.
    for (std::thread& thread : threads) thread.join();
    for (const std::string& s : seen) EXPECT_EQ(s, want);
}
