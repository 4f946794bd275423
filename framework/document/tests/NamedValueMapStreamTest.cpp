/*
 * Checks the binary form of a named value map in both directions. Maps are described as lines of
 * JSON, encoded independently by a Python script and compared byte for byte with the C++ encoder,
 * then decoded again. The reader is also given byte strings built by hand, where lengths and
 * counts are longer than usual, too small or past the end of the data. In this format numbers are
 * big-endian, and a stored length includes its own four bytes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "framework/document/animation/ZTNamedValueMapStream.h"
#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTException.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Encode(const ZTNamedValueMap& map) {
    auto data = EncodeNamedValueMap(map);
    return Bytes(data->GetBytes(), data->GetBytes() + data->GetSize());
}

std::shared_ptr<ZTNamedValueMap> Decode(const Bytes& bytes) {
    return DecodeNamedValueMap(ZTData(bytes.data(), static_cast<int32_t>(bytes.size())));
}

std::string Utf8(const ZTString& s) {
    ZTData d;
    StringToUTF8(d, s);
    return std::string(reinterpret_cast<const char*>(d.GetBytes()), size_t(d.GetSize()));
}

// Turns a double into sixteen hex digits, highest first, which the script can use directly as the
// eight big-endian bytes: 1.0 becomes 3ff0000000000000. Decimal text would risk rounding.
std::string Bits(double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(b));
    return text;
}

// Escapes just quotes and backslashes and passes UTF-8 through. A control character would make the
// line invalid JSON, so names and tags used with the script must not contain one.
std::string JsonText(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += char(c);
    }
    return out + "\"";
}

// One line for the oracle: [[name, tag, kind, [payload]], ...] in insertion order; doubles as their bits.
std::string Describe(const ZTNamedValueMap& map) {
    std::string line = "[";
    for (const auto& [name, v] : map) {
        if (line.size() > 1) line += ",";
        line += "[" + JsonText(Utf8(v->GetName())) + "," + JsonText(Utf8(v->GetTag())) + ",";
        // The number written first in each branch is the kind code of the format, 0 to 5, and the
        // script copies it into the record. A new kind needs a branch here and a payload rule in
        // the script.
        if (auto* d = v->AsDoubleValue()) {
            line += "0,[\"" + Bits(d->GetValue()) + "\"]";
        } else if (auto* b = v->AsBoolValue()) {
            // This is the stored word, not its truth value: a flag holding 5 is described, and
            // expected in the bytes, as 5.
            line += "1,[" + std::to_string(b->GetValue()) + "]";
        } else if (auto* i = v->AsIntValue()) {
            line += "2,[" + std::to_string(i->GetValue()) + "]";
        } else if (auto* v2 = v->AsVector2Value()) {
            double x, y;
            v2->Get(x, y);
            line += "3,[\"" + Bits(x) + "\",\"" + Bits(y) + "\"]";
        } else if (auto* v3 = v->AsVector3Value()) {
            double x, y, z;
            v3->Get(x, y, z);
            line += "4,[\"" + Bits(x) + "\",\"" + Bits(y) + "\",\"" + Bits(z) + "\"]";
        } else if (auto* q = v->AsQuatValue()) {
            const auto& r = q->GetQuat();
            line += "5,[\"" + Bits(r.r) + "\",\"" + Bits(r.v.x) + "\",\"" + Bits(r.v.y) + "\",\"" + Bits(r.v.z) + "\"]";
        }
        line += "]";
    }
    return line + "]";
}

// The expected layout is a header of length 8 and record count, then records sorted by name. A
// record holds its length, name, tag, kind and payload. Strings are a count of UTF-16 units
// followed by the units, and sorting by their big-endian bytes gives code unit order, where a
// surrogate pair sorts below U+FFFF. Kinds 1 and 2 carry one 32-bit integer, the others 64-bit
// doubles.
const char* kEncoderOracle = R"PY(
import json, struct, sys
def string(s):
    units = s.encode('utf-16-be')
    return struct.pack('>I', len(units) // 2) + units
for line in sys.stdin:
    entries = json.loads(line)
    entries.sort(key=lambda e: e[0].encode('utf-16-be'))
    out = struct.pack('>ii', 8, len(entries))
    for name, tag, kind, payload in entries:
        body = string(name) + string(tag) + struct.pack('>I', kind)
        if kind in (1, 2):
            body += struct.pack('>i', payload[0])
        else:
            body += b''.join(bytes.fromhex(p) for p in payload)
        out += struct.pack('>i', 4 + len(body)) + body
    print(out.hex())
)PY";

// Sets the tag on the object passed in and returns that same object, so a tagged value can be
// built inside a call.
std::shared_ptr<ZTNamedValue> Tagged(std::shared_ptr<ZTNamedValue> v, const char* tag) {
    v->SetTag(ZTString(tag));
    return v;
}

// Passes just for a ZTException with code 1. An exception of another type is not caught here and
// reaches GoogleTest, which reports it as a failure.
void ExpectCode1(const Bytes& bytes, const char* what) {
    try {
        Decode(bytes);
        ADD_FAILURE() << what << ": no exception";
    } catch (const ZTException& e) {
        EXPECT_EQ(e.GetCode(), 1) << what;
    }
}

// Highest byte first, so 22 becomes 00 00 00 16 in hex. Negative lengths are written as their
// unsigned pattern, 0xFFFFFFFF for -1.
Bytes BE32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

} // namespace

TEST(NamedValueMapStream, ByteExactAgainstStructEncoder) {
    std::vector<ZTNamedValueMap> maps(4);
    maps[1].AddInt("a", 5, ZTString());
    auto& all = maps[2];
    all.Add(Tagged(std::make_shared<ZTNamedDoubleValue>("dbl", -0.1), "t0"));
    all.Add(std::make_shared<ZTNamedBoolValue>("flag", 5));
    all.Add(Tagged(std::make_shared<ZTNamedIntValue>("int", -123456), ""));
    all.Add(Tagged(std::make_shared<ZTNamedVector2Value>("v2", 1.5, -2.25), "2d"));
    // Comparing bytes also covers what == would miss: -0.0 equals 0.0 as a number but has a
    // different sign bit.
    all.Add(std::make_shared<ZTNamedVector3Value>("v3", 1e-300, 3.0, -0.0));
    // The last character of the name lies outside the basic plane and takes two UTF-16 units, so
    // the stored count is 4 for three characters.
    auto rotation = std::make_shared<ZTNamedQuatValue>(ZTString(std::u16string_view(u"回転\U0001F600")), 0.5, -0.5, 0.5, -0.5);
    rotation->SetTag(ZTString(std::u16string_view(u"タグ")));
    all.Add(rotation);
    auto& order = maps[3];
    // Added out of order on purpose. The bytes must follow the order "", "B", "a", "ab", "b".
    for (const char* n : {"b", "B", "ab", "a", ""}) order.AddInt(n, 1, n);

    std::vector<std::string> lines;
    for (const auto& m : maps) lines.push_back(Describe(m));
    const auto expected = testkit::RunPython(kEncoderOracle, lines);
    ASSERT_EQ(expected.size(), maps.size());
    for (size_t i = 0; i < maps.size(); ++i) {
        const Bytes bytes = Encode(maps[i]);
        EXPECT_EQ(testkit::Hex(bytes.data(), bytes.size()), expected[i]) << i;
        // And back: every value of the same kind, value and tag.
        auto back = Decode(bytes);
        ASSERT_EQ(back->GetCount(), maps[i].GetCount());
        for (const auto& [name, v] : maps[i]) {
            auto r = back->Find(name);
            ASSERT_TRUE(r) << Utf8(name);
            EXPECT_TRUE(r->IsEqual(v)) << Utf8(name);
            EXPECT_TRUE(ZTString::IsEqual(r->GetTag(), v->GetTag())) << Utf8(name);
        }
    }
    EXPECT_EQ(testkit::Hex(Encode(maps[0]).data(), 8), "0000000800000000");
    // The header takes 8 bytes and the record 22: length 4, name 4 + 2, empty tag 4, kind 4 and
    // value 4.
    EXPECT_EQ(Encode(maps[1]).size(), 30u);
}

TEST(NamedValueMapStream, QuaternionAndFlagWordSurviveExactly) {
    ZTNamedValueMap map;
    // The squares of these components add up to 0.3, so this is not a unit quaternion; a reader or
    // writer that normalised it would fail the exact comparisons.
    map.Add(std::make_shared<ZTNamedQuatValue>("q", 0.1, 0.2, 0.3, 0.4));
    map.Add(std::make_shared<ZTNamedBoolValue>("f", 7));
    auto back = Decode(Encode(map));
    const auto& q = back->Find("q")->AsQuatValue()->GetQuat();
    EXPECT_EQ(q.r, 0.1);
    EXPECT_EQ(q.v.x, 0.2);
    EXPECT_EQ(q.v.y, 0.3);
    EXPECT_EQ(q.v.z, 0.4);
    EXPECT_EQ(back->Find("f")->AsBoolValue()->GetValue(), 7);
}

TEST(NamedValueMapStream, ReaderFollowsStoredLengths) {
    // Name "a", empty tag, int kind, value 5: 18 bytes of value behind each record length.
    const Bytes valueA = Cat({BE32(1), {0, 'a'}, BE32(0), BE32(2), BE32(5)});
    const Bytes valueA9 = Cat({BE32(1), {0, 'a'}, BE32(0), BE32(2), BE32(9)});
    const Bytes valueUnknown = Cat({BE32(1), {0, 'u'}, BE32(0), BE32(77), BE32(1)});
    const Bytes valueB = Cat({BE32(1), {0, 'b'}, BE32(0), BE32(2), BE32(6)});

    // Two records of one name: the first read wins.
    auto twice = Decode(Cat({BE32(8), BE32(2), BE32(22), valueA, BE32(22), valueA9}));
    ASSERT_EQ(twice->GetCount(), 1u);
    EXPECT_EQ(twice->Find("a")->AsIntValue()->GetValue(), 5);

    // A longer record, a longer header and an unknown kind are passed over by their lengths.
    auto padded = Decode(Cat({BE32(12), BE32(3), {9, 9, 9, 9}, BE32(26), valueA, {1, 2, 3, 4}, BE32(22),
                              valueUnknown, BE32(22), valueB}));
    // The header length 12 covers its usual 8 bytes and four extra, and the first record's 26
    // covers 22 and four extra. Kind 77 is dropped, so three counted records give two values, and
    // "b" is found just if the skipping landed on the right byte.
    ASSERT_EQ(padded->GetCount(), 2u);
    EXPECT_EQ(padded->Find("a")->AsIntValue()->GetValue(), 5);
    EXPECT_EQ(padded->Find("b")->AsIntValue()->GetValue(), 6);
}

TEST(NamedValueMapStream, HostileMapsThrowCode1AtOnce) {
    const Bytes valueA = Cat({BE32(1), {0, 'a'}, BE32(0), BE32(2), BE32(5)});
    ExpectCode1({}, "empty");
    ExpectCode1({0, 0, 0, 8, 0, 0}, "truncated header");
    ExpectCode1(Cat({BE32(0), BE32(1), BE32(22), valueA}), "header length 0");
    ExpectCode1(Cat({BE32(0xFFFFFFFF), BE32(1), BE32(22), valueA}), "header length -1");
    // One less than the 8 bytes that the length and the count themselves occupy.
    ExpectCode1(Cat({BE32(7), BE32(1), BE32(22), valueA}), "header length 7");
    ExpectCode1(Cat({BE32(400), BE32(1), BE32(22), valueA}), "header past the end");
    // A length includes its own four bytes, so 0 is impossible, and stepping by it would leave the
    // reader on the same record.
    ExpectCode1(Cat({BE32(8), BE32(2), BE32(0), valueA}), "record length 0");
    ExpectCode1(Cat({BE32(8), BE32(2), BE32(0xFFFFFFFF), valueA}), "record length -1");
    // The record has 4 + 18 = 22 bytes, so 23 claims one more than the data holds.
    ExpectCode1(Cat({BE32(8), BE32(1), BE32(23), valueA}), "record past the end");
    ExpectCode1(Cat({BE32(8), BE32(0x80000000u), BE32(22), valueA}), "count 2^31");
    ExpectCode1(Cat({BE32(8), BE32(0x7FFFFFFF), BE32(22), valueA}), "count 2^31 - 1");
    ExpectCode1(Cat({BE32(8), BE32(2), BE32(22), valueA}), "second record missing");
    // Doubled to bytes in 32 bits, this count wraps to 0xFFFFFFFE, which is -2 as a signed number,
    // so a bounds check must not rely on the wrapped product.
    ExpectCode1(Cat({BE32(8), BE32(1), BE32(22), BE32(0x7FFFFFFF), {0, 'a'}, BE32(0), BE32(2), BE32(5)}),
                "name count 2^31 - 1");
    // Eight units need 16 bytes, but 14 follow the count: 2 for the name and 12 for the three
    // words after it.
    ExpectCode1(Cat({BE32(8), BE32(1), BE32(22), BE32(8), {0, 'a'}, BE32(0), BE32(2), BE32(5)}),
                "name count one past the end");
    ExpectCode1(Cat({BE32(8), BE32(1), BE32(22), BE32(1), {0, 'a'}, BE32(0xFFFFFFF0), BE32(2), BE32(5)}),
                "tag count past the end");
    // The length 18 ends the record right after its kind, leaving no payload, where a quaternion
    // needs four doubles, or 32 bytes.
    ExpectCode1(Cat({BE32(8), BE32(1), BE32(18), BE32(1), {0, 'a'}, BE32(0), BE32(5), BE32(5)}),
                "quaternion payload truncated");
}

TEST(NamedValueMapStream, EmptySlotsAndSecondNamesReadBack) {
    ZTNamedValueMap map;
    map.AddInt(ZTString("a"), 7, ZTString("t"));
    map.Add(std::make_shared<ZTNamedDoubleValue>(ZTString("z"), 2.5));
    // A lookup through the store operator leaves an empty slot behind.
    EXPECT_FALSE(map[ZTString("missing")]);
    // Stores the same shared value under a second key, while the value itself is still named "a".
    map[ZTString("alias")] = map.Find(ZTString("a"));
    // The count includes the empty slot: "a", "alias", "missing" and "z".
    ASSERT_EQ(map.GetCount(), 4u);
    const Bytes bytes = Encode(map);
    // Three records, counted as three.
    EXPECT_EQ(testkit::Hex(bytes.data(), 8), "0000000800000003");
    auto back = Decode(bytes);
    ASSERT_EQ(back->GetCount(), 3u);
    EXPECT_FALSE(back->Find(ZTString("missing")));
    for (const char* name : {"a", "alias"}) {
        SCOPED_TRACE(name);
        auto value = back->Find(ZTString(name));
        ASSERT_TRUE(value);
        ASSERT_TRUE(value->AsIntValue());
        EXPECT_EQ(value->AsIntValue()->GetValue(), 7);
        EXPECT_EQ(Utf8(value->GetTag()), "t");
        // The record is written under its key, so the value read for "alias" is named "alias" and
        // is no longer the object found under "a".
        EXPECT_EQ(Utf8(value->GetName()), name);
    }
    auto z = back->Find(ZTString("z"));
    ASSERT_TRUE(z && z->AsDoubleValue());
    EXPECT_EQ(z->AsDoubleValue()->GetValue(), 2.5);
    // What was read writes the same bytes again.
    EXPECT_EQ(Encode(*back), bytes);
}
