/*
 * These tests pin down how dictionary values, dictionaries and value arrays behave in memory and
 * which bytes they take in a stream. Most cases either write an object and compare the result with
 * bytes spelled out by hand, or feed hand-made bytes to Read and query what arrived. Written,
 * ReadFrom and DictionaryFrom carry that traffic, while Header and Concat build the expected or
 * input bytes. Reading goes through a stream with a preferred size of 16, so values often straddle
 * its buffer. The last test hands the same work to a separate Python codec, which guards against a
 * mistake shared by the reader and the writer here.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTDictionary.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTExportStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/foundation/tests/ExceptionTestKit.h"
#include "testkit/AssimpTool.h"
#include "testkit/PythonOracle.h"
#include "testkit/TempPrefix.h"

using namespace Zantor;
using exceptiontest::CodeOf;

namespace {

using Bytes = std::vector<uint8_t>;

ZTString S(std::u16string_view s) { return ZTString(s); }

// Joins the parts in the order given, so an expected stream can be laid out as header, count and
// entries.
Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Ascii(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Compact 1, "typename", the type name as a string value.
Bytes Header(std::string_view typeName = "") {
    // A compact number is a count of bytes followed by those bytes, and zero is the single byte
    // 0x00, which is why an empty name needs its own branch. "pane" gives 0x06 0x01 0x04 and four
    // letters. The name must stay below 256 bytes, because its length goes into one byte. With an
    // empty name the header is 4 + 8 + 1 + 1 = 14 bytes, a size that several container lengths
    // below count on.
    return Concat({{0x01, 0x01, 0x01, 0x08}, Ascii("typename"), {0x06}, typeName.empty() ? Bytes{0x00} : Bytes{0x01, uint8_t(typeName.size())}, Ascii(typeName)});
}

// A stream over a vector with a small preferred size, so that length patches meet flushed placeholders.
class SmallStream : public ZTStream {
public:
    explicit SmallStream(Bytes b = {}) : ZTStream(16, true, true), data(std::move(b)) {}
    // Grows the data only when the write ends past it. After a seek back, a write replaces bytes
    // in place and leaves the rest alone, which is what patching a length needs.
    void Write(const void* bytes, int32_t count) override {
        if (size_t(position + count) > data.size()) data.resize(size_t(position + count));
        std::memcpy(data.data() + position, bytes, size_t(count));
        position += count;
    }
    void Read(void* buffer, int32_t count) override {
        // The check comes before the copy, so a short read changes neither the buffer nor the
        // position. Code 100 differs from the code 1 expected of malformed input, so a test
        // notices when this exception reaches it instead of the reader's own.
        if (position + count > int64_t(data.size())) throw ZTException(100, "", 0, "");
        std::memcpy(buffer, data.data() + position, size_t(count));
        position += count;
    }
    void Seek(int64_t p) override { position = p; }
    int64_t GetPosition() const override { return position; }
    void SetSize(int64_t size) override { data.resize(size_t(size)); }
    int64_t GetSize() const override { return int64_t(data.size()); }
    Bytes data;
    int64_t position = 0;
};

// Returns the bytes that one Write produces. With small set they go through SmallStream, otherwise
// through a ZTDataStream, and both paths must give the same result.
template <class T>
Bytes Written(const T& thing, bool small = false) {
    if (small) {
        auto s = std::make_shared<SmallStream>();
        {
            // The inner scope destroys the export stream before the bytes are taken. There is no
            // explicit flush, so reading the data while the writer is alive could miss its
            // buffered tail.
            ZTExportStream w(s);
            thing.Write(w);
        }
        return s->data;
    }
    auto s = std::make_shared<ZTDataStream>();
    {
        ZTExportStream w(s);
        thing.Write(w);
    }
    return Bytes(s->GetBytes(), s->GetBytes() + s->GetSize());
}

// Reads into an object the caller owns, so a test can look at what is left in it after Read
// throws. It does not check that all bytes were used.
template <class T>
void ReadFrom(T& thing, const Bytes& bytes) {
    ZTImportStream r(std::make_shared<SmallStream>(bytes));
    thing.Read(r);
}

// Suits input that should be readable: on an exception the caller gets no dictionary at all. Tests
// of partial reads call ReadFrom on their own object instead.
ZTDictionary DictionaryFrom(const Bytes& bytes) {
    ZTDictionary d;
    ReadFrom(d, bytes);
    return d;
}

std::string Hex(const Bytes& b) { return testkit::Hex(b.data(), b.size()); }

Bytes FromHex(const std::string& h) { return testkit::FromHex(h); }

} // namespace

// ---- values ----

TEST(ZTDictionaryValue, GettersMatchTheKind) {
    // A getter that does not match the held kind returns false and also resets its output, so the
    // 7 put into b must come back as 0 and not survive the failed call.
    ZTDictionaryValue v;
    EXPECT_EQ(v.GetKind(), ZTDictionaryValue::kEmpty);
    int32_t b = 7;
    EXPECT_FALSE(v.GetBool(b));
    EXPECT_EQ(b, 0);

    v.SetUInt16(65535);
    EXPECT_EQ(v.GetKind(), ZTDictionaryValue::kUInt16);
    uint16_t u = 0;
    EXPECT_TRUE(v.GetUInt16(u));
    EXPECT_EQ(u, 65535);
    int64_t i = 5;
    EXPECT_FALSE(v.GetInt64(i)); // a 16-bit value is not read as a 64-bit one
    EXPECT_EQ(i, 0);

    // Doubles and 64-bit integers convert into each other. The fraction is cut toward zero and not
    // rounded down, so -2.9 gives -2 and not -3.
    v.SetDouble(2.9);
    EXPECT_TRUE(v.GetInt64(i));
    EXPECT_EQ(i, 2);
    v.SetDouble(-2.9);
    EXPECT_TRUE(v.GetInt64(i));
    EXPECT_EQ(i, -2);
    v.SetInt64(-3);
    double d = 0;
    EXPECT_TRUE(v.GetDouble(d));
    EXPECT_EQ(d, -3.0);

    ZTString s(u"keep?");
    EXPECT_FALSE(v.GetString(s));
    EXPECT_TRUE(IsEmpty(s));
    ZTData data("xyz", 3);
    EXPECT_FALSE(v.GetData(data));
    EXPECT_EQ(data.GetSize(), 0);

    // A failed GetDictionary drops the entries of the output but leaves its type name, so the
    // output is not the same as a newly made dictionary afterwards.
    ZTDictionary out;
    out.SetTypeName(S(u"kept"));
    out.SetInt64(S(u"k"), 1);
    EXPECT_FALSE(v.GetDictionary(out));
    EXPECT_TRUE(out.IsTypeName(S(u"kept")));
    EXPECT_FALSE(out.GetInt64(i, S(u"k")));
}

TEST(ZTDictionaryValue, CopiesAreIndependent) {
    // Changing the copy to another kind must not disturb the text still held by the source.
    ZTDictionaryValue a;
    a.SetString(S(u"one"));
    ZTDictionaryValue b = a;
    b.SetInt64(2);
    ZTString s;
    EXPECT_TRUE(a.GetString(s));
    EXPECT_EQ(s.GetView(), u"one");
}

// A value holds one kind at a time: what an earlier setter stored is gone after another one, and a value
// moved from is empty.
TEST(ZTDictionaryValue, EachSetterReplacesWhatWasHeld) {
    // The first text has 35 characters, so the switch to an integer has to let go of a longer
    // string. The written bytes then prove that nothing of it remains.
    ZTDictionaryValue v;
    v.SetString(S(u"a text longer than the inline units"));
    v.SetInt64(7);
    ZTString s(u"x");
    EXPECT_FALSE(v.GetString(s));
    EXPECT_TRUE(IsEmpty(s));
    EXPECT_EQ(Written(v), (Bytes{0x13, 0x01, 0x07}));
    // In memory a truth value keeps the integer it was given, so -1 comes back as -1. The
    // reduction to 0 or 1 happens on writing.
    v.SetBool(-1);
    int32_t b = 0;
    EXPECT_TRUE(v.GetBool(b));
    EXPECT_EQ(b, -1);
    int64_t i = 3;
    EXPECT_FALSE(v.GetInt64(i));
    v.SetData(ZTData("ab", 2));
    EXPECT_FALSE(v.GetBool(b));
    v.SetString(S(u"t"));
    ZTData data("zz", 2);
    EXPECT_FALSE(v.GetData(data));
    EXPECT_EQ(Written(v), (Bytes{0x06, 0x01, 0x01, 't'}));

    // A moved-from value stays usable: it reports the empty kind and writes the two bytes of an
    // empty value.
    ZTDictionaryValue moved(std::move(v));
    EXPECT_EQ(v.GetKind(), ZTDictionaryValue::kEmpty);
    EXPECT_EQ(Written(v), (Bytes{0x10, 0x00}));
    EXPECT_TRUE(moved.GetString(s));
    EXPECT_EQ(s.GetView(), u"t");
    ZTDictionaryValue target;
    target.SetDouble(1.5);
    target = std::move(moved);
    EXPECT_EQ(moved.GetKind(), ZTDictionaryValue::kEmpty);
    EXPECT_TRUE(target.GetString(s));
}

// Texts of every length up to past two steps of the plain fast path, with one character outside ASCII
// at each place or none, read back as written.
TEST(ZTDictionaryValue, TextsOfEveryLengthReadBack) {
    // For each length n there are n + 1 texts, one plain and one for each place of the accented
    // letter, 861 in total. That letter takes two bytes in UTF-8, so the stored length is then n +
    // 1 and differs from the number of characters.
    for (int n = 0; n <= 40; ++n) {
        for (int at = -1; at < n; ++at) {
            std::u16string text;
            for (int i = 0; i < n; ++i) text += i == at ? u'\u00E9' : char16_t(u'a' + i % 26);
            ZTDictionaryValue v;
            v.SetString(ZTString(text));
            ZTDictionaryValue back;
            // Starting from an integer shows that reading replaces the old kind as well as the
            // content.
            back.SetInt64(1);
            ReadFrom(back, Written(v));
            ZTString s;
            ASSERT_TRUE(back.GetString(s)) << n << " " << at;
            ASSERT_EQ(s.GetView(), text) << n << " " << at;
        }
    }
}

// Tag 0x13 holds integers from zero up and 0x14 negative ones, followed by a length byte and the
// magnitude, high byte first and without leading zeros. So 300 is 0x01 0x2C, -256 is 0x01 0x00
// under the negative tag, and zero has no content bytes. INT64_MIN is the edge case: its
// magnitude, 2 to the power 63, does not fit a signed 64-bit integer.
TEST(ZTDictionaryValue, IntegerBytes) {
    const struct {
        int64_t value;
        Bytes bytes;
    } cases[] = {
        {0, {0x13, 0x00}},
        {1, {0x13, 0x01, 0x01}},
        {300, {0x13, 0x02, 0x01, 0x2C}},
        {-1, {0x14, 0x01, 0x01}},
        {-256, {0x14, 0x02, 0x01, 0x00}},
        {int64_t(1) << 40, {0x13, 0x06, 0x01, 0, 0, 0, 0, 0}},
        {INT64_MAX, {0x13, 0x08, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {INT64_MIN, {0x14, 0x08, 0x80, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        ZTDictionaryValue v;
        v.SetInt64(c.value);
        EXPECT_EQ(Written(v), c.bytes) << c.value;
        ZTDictionaryValue back;
        ReadFrom(back, c.bytes);
        int64_t got = 0;
        EXPECT_TRUE(back.GetInt64(got));
        EXPECT_EQ(got, c.value);
    }
}

// The upper half of the tag byte tells how the length is stored: 0 for a compact number, 1 for one
// byte, 2 for two bytes and 4 for four bytes. Scalars use the one-byte form, strings and data the
// compact form, and containers the four-byte form.
TEST(ZTDictionaryValue, BytesOfTheOtherKinds) {
    ZTDictionaryValue v;
    EXPECT_EQ(Written(v), (Bytes{0x10, 0x00}));
    v.SetBool(5);
    EXPECT_EQ(Written(v), (Bytes{0x11, 0x01, 0x01}));
    v.SetBool(0);
    EXPECT_EQ(Written(v), (Bytes{0x11, 0x01, 0x00}));
    v.SetUInt16(0x1234);
    EXPECT_EQ(Written(v), (Bytes{0x12, 0x02, 0x12, 0x34}));
    v.SetDouble(1.0);
    EXPECT_EQ(Written(v), (Bytes{0x15, 0x08, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0}));
    // The length counts UTF-8 bytes and not characters: two characters, three bytes.
    v.SetString(S(u"a\u00E9"));
    EXPECT_EQ(Written(v), (Bytes{0x06, 0x01, 0x03, 'a', 0xC3, 0xA9}));
    v.SetString(ZTString());
    EXPECT_EQ(Written(v), (Bytes{0x06, 0x00}));
    v.SetData(ZTData("\x00\xFF", 2));
    EXPECT_EQ(Written(v), (Bytes{0x07, 0x01, 0x02, 0x00, 0xFF}));
    // The container's length covers everything after its four length bytes: a header of 14, a
    // count of 2 and a string element of 4 make 20.
    ZTDictionaryValueArray array;
    array.AppendString(S(u"x"));
    v.SetArray(array);
    EXPECT_EQ(Written(v), Concat({{0x48, 0, 0, 0, 20}, Header(), {0x01, 0x01, 0x06, 0x01, 0x01, 'x'}}));
}

// Reading and writing differ here on purpose of the format's two sides: the byte 5 is kept in
// memory, yet a rewrite gives 1, so such a stream does not come back byte for byte.
TEST(ZTDictionaryValue, BoolReadsItsByteAsItIs) {
    ZTDictionaryValue v;
    ReadFrom(v, {0x11, 0x01, 0x05});
    int32_t b = 0;
    EXPECT_TRUE(v.GetBool(b));
    EXPECT_EQ(b, 5);
    // Written back as a truth value.
    EXPECT_EQ(Written(v), (Bytes{0x11, 0x01, 0x01}));
}

// ---- dictionaries ----

TEST(ZTDictionary, EmptyDictionaryBytes) {
    // After the header comes the number of entries, a lone 0x00 when there are none. The type name
    // is compared with regard to case.
    ZTDictionary d;
    EXPECT_EQ(Written(d), Concat({Header(), {0x00}}));
    d.SetTypeName(S(u"pane"));
    EXPECT_EQ(Written(d), Concat({Header("pane"), {0x00}}));
    const ZTDictionary back = DictionaryFrom(Written(d));
    EXPECT_TRUE(back.IsTypeName(S(u"pane")));
    EXPECT_FALSE(back.IsTypeName(S(u"Pane")));
}

TEST(ZTDictionary, BoolEntryBytesAndReadBack) {
    ZTDictionary d;
    d.SetBool(S(u"b"), 5);
    const Bytes bytes = Written(d);
    // After the header: compact 1 for the number of entries, compact 1 and 'b' for the key, then
    // the value. The 5 was reduced to 1 on writing, so 1 is what the reader returns.
    EXPECT_EQ(bytes, Concat({Header(), {0x01, 0x01, 0x01, 0x01, 'b', 0x11, 0x01, 0x01}}));
    int32_t b = 0;
    EXPECT_TRUE(DictionaryFrom(bytes).GetBool(b, S(u"b")));
    EXPECT_EQ(b, 1);
}

TEST(ZTDictionary, TypedGettersAndMissingKeys) {
    ZTDictionary d;
    d.SetInt64(S(u"n"), 42);
    d.SetString(S(u"s"), S(u"text"));
    ZTDictionaryValue real;
    real.SetDouble(-2.9);
    d.Set(S(u"r"), real);

    // The typed getters follow the rules of the single value: a double is cut to -2, and a wrong
    // kind or a missing key gives false and resets the output.
    int64_t n = 0;
    EXPECT_TRUE(d.GetInt64(n, S(u"n")));
    EXPECT_EQ(n, 42);
    EXPECT_TRUE(d.GetInt64(n, S(u"r")));
    EXPECT_EQ(n, -2);
    EXPECT_FALSE(d.GetInt64(n, S(u"N"))); // keys are case-sensitive
    EXPECT_EQ(n, 0);
    ZTString s(u"x");
    EXPECT_FALSE(d.GetString(s, S(u"n")));
    EXPECT_TRUE(IsEmpty(s));
    EXPECT_TRUE(d.GetString(s, S(u"s")));
    EXPECT_EQ(s.GetView(), u"text");
    int32_t b = 9;
    EXPECT_FALSE(ZTDictionary().GetBool(b, S(u"s")));
    EXPECT_EQ(b, 0);

    // Storing under an existing key replaces the kind too, so the integer getter that worked
    // before now fails.
    d.SetString(S(u"n"), S(u"replaced"));
    EXPECT_FALSE(d.GetInt64(n, S(u"n")));
    d.Clear();
    EXPECT_FALSE(d.GetString(s, S(u"s")));
    EXPECT_EQ(Written(d), Concat({Header(), {0x00}}));
}

TEST(ZTDictionary, CopiesAreIndependentAlsoWhenNested) {
    ZTDictionary inner;
    inner.SetInt64(S(u"depth"), 1);
    ZTDictionary outer;
    outer.SetDictionary(S(u"inner"), inner);
    outer.SetInt64(S(u"top"), 1);

    ZTDictionary copy(outer);
    copy.SetInt64(S(u"top"), 2);
    // The inner dictionary is fetched, changed and stored again in the copy. Neither the outer
    // original nor the dictionary first put into it may see the change.
    ZTDictionary copiedInner;
    ASSERT_TRUE(copy.GetDictionary(copiedInner, S(u"inner")));
    copiedInner.SetInt64(S(u"depth"), 2);
    copy.SetDictionary(S(u"inner"), copiedInner);

    int64_t v = 0;
    EXPECT_TRUE(outer.GetInt64(v, S(u"top")));
    EXPECT_EQ(v, 1);
    ZTDictionary originalInner;
    ASSERT_TRUE(outer.GetDictionary(originalInner, S(u"inner")));
    EXPECT_TRUE(originalInner.GetInt64(v, S(u"depth")));
    EXPECT_EQ(v, 1);
    EXPECT_TRUE(inner.GetInt64(v, S(u"depth")));
    EXPECT_EQ(v, 1);

    // Assign must give the same independence as the copy constructor.
    ZTDictionary assigned;
    assigned.Assign(copy);
    assigned.SetInt64(S(u"top"), 3);
    EXPECT_TRUE(copy.GetInt64(v, S(u"top")));
    EXPECT_EQ(v, 2);
}

TEST(ZTDictionary, NestedContainersRoundTripThroughSmallBuffers) {
    ZTDictionary root;
    root.SetTypeName(S(u"layout"));
    ZTDictionaryValueArray names;
    // Each name has 18 characters and takes 21 bytes as an element, so the array's content is 14 +
    // 2 + 20 * 21 = 436 bytes. That is far beyond the preferred size of 16, so the placeholder for
    // its length has left the buffer long before the length is known.
    for (int i = 0; i < 20; ++i) names.AppendString(S(u"pane name number " + std::u16string(1, char16_t(u'A' + i))));
    root.SetArray(S(u"names"), names);
    ZTDictionary child;
    child.SetTypeName(S(u"child"));
    // The key has characters of three UTF-8 bytes, and the text starts with one that needs a
    // surrogate pair in UTF-16 and four bytes in UTF-8.
    child.SetString(S(u"\u65E5\u672C"), S(u"\U0001F600 and text"));
    SetRectValue(child, S(u"frame"), SRect{-5, 10, 300, 400});
    root.SetDictionary(S(u"child"), child);
    ZTDictionaryValue data;
    data.SetData(ZTData("0123456789abcdefghij", 20));
    root.Set(S(u"blob"), data);

    // The same bytes whether the length patches land in the buffer or on bytes already written out.
    const Bytes bytes = Written(root);
    EXPECT_EQ(Written(root, true), bytes);

    const ZTDictionary back = DictionaryFrom(bytes);
    EXPECT_TRUE(back.IsTypeName(S(u"layout")));
    ZTDictionaryValueArray gotNames;
    ASSERT_TRUE(back.GetArray(gotNames, S(u"names")));
    ASSERT_EQ(gotNames.GetCount(), 20);
    ZTString s;
    EXPECT_TRUE(gotNames.GetString(s, 19));
    EXPECT_EQ(s.GetView(), u"pane name number T");
    ZTDictionary gotChild;
    ASSERT_TRUE(back.GetDictionary(gotChild, S(u"child")));
    EXPECT_TRUE(gotChild.IsTypeName(S(u"child")));
    EXPECT_TRUE(gotChild.GetString(s, S(u"\u65E5\u672C")));
    EXPECT_EQ(s.GetView(), u"\U0001F600 and text");
    SRect r{};
    EXPECT_TRUE(GetRectValue(r, gotChild, S(u"frame")));
    EXPECT_EQ(r, (SRect{-5, 10, 300, 400}));
    EXPECT_EQ(Written(back).size(), bytes.size());
}

// Past eight entries keys are found through a table: every key stays findable while it grows, a key
// stored again keeps its place, and entries are written in the order first stored, so that a read
// dictionary writes back the bytes it came from.
TEST(ZTDictionary, ManyEntriesStayFindableAndKeepTheirOrder) {
    ZTDictionary d;
    // The keys are k0 to k299. The second loop stores again under each seventh key, so k7 must
    // then give -7 while k8 still gives 8.
    for (int i = 0; i < 300; ++i) d.SetInt64(ZTString(("k" + std::to_string(i)).c_str()), i);
    for (int i = 0; i < 300; i += 7) d.SetInt64(ZTString(("k" + std::to_string(i)).c_str()), -i);
    int64_t v = 0;
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(d.GetInt64(v, ZTString(("k" + std::to_string(i)).c_str()))) << i;
        EXPECT_EQ(v, i % 7 == 0 ? -i : i);
    }
    EXPECT_FALSE(d.GetInt64(v, S(u"k300")));
    EXPECT_FALSE(d.GetInt64(v, S(u"")));

    const Bytes bytes = Written(d);
    const ZTDictionary back = DictionaryFrom(bytes);
    EXPECT_EQ(Written(back), bytes);
    for (int i = 0; i < 300; ++i) ASSERT_TRUE(back.GetInt64(v, ZTString(("k" + std::to_string(i)).c_str()))) << i;

    // The first entries come first in the bytes, in the order they were stored.
    ZTDictionary small;
    small.SetInt64(S(u"b"), 1);
    small.SetInt64(S(u"a"), 2);
    small.SetInt64(S(u"b"), 3);
    EXPECT_EQ(Written(small), Concat({Header(), {0x01, 0x02}, {0x01, 0x01, 'b', 0x13, 0x01, 0x03},
                                      {0x01, 0x01, 'a', 0x13, 0x01, 0x02}}));
}

// A copy shares the entries until one side changes them; the other side keeps what it had, also when the
// change grows the map past its table.
TEST(ZTDictionary, ChangingACopyOfALargeMapLeavesTheOriginal) {
    ZTDictionary a;
    for (int i = 0; i < 20; ++i) a.SetInt64(ZTString(("k" + std::to_string(i)).c_str()), i);
    ZTDictionary b(a);
    // The first 20 keys replace entries shared with the original and the other 180 are new. That
    // covers both ways of changing a shared map: in place and by growth.
    for (int i = 0; i < 200; ++i) b.SetInt64(ZTString(("k" + std::to_string(i)).c_str()), 1000 + i);
    int64_t v = 0;
    EXPECT_FALSE(a.GetInt64(v, S(u"k20")));
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(a.GetInt64(v, ZTString(("k" + std::to_string(i)).c_str())));
        EXPECT_EQ(v, i);
        ASSERT_TRUE(b.GetInt64(v, ZTString(("k" + std::to_string(i)).c_str())));
        EXPECT_EQ(v, 1000 + i);
    }
}

TEST(ZTDictionary, KeyStoredTwiceKeepsTheLaterValue) {
    // The stream announces two entries with the same key. A repeated key is no error, and it takes
    // the path of a replacement.
    const Bytes bytes =
        Concat({Header(), {0x01, 0x02}, {0x01, 0x01, 'a', 0x13, 0x01, 0x01}, {0x01, 0x01, 'a', 0x13, 0x01, 0x02}});
    int64_t v = 0;
    EXPECT_TRUE(DictionaryFrom(bytes).GetInt64(v, S(u"a")));
    EXPECT_EQ(v, 2);

    // The same past the table's threshold: the later value, and the key's first place.
    Bytes many = Concat({Header(), {0x01, 0x0B}});
    // Ten entries 'a' to 'j' hold 0 to 9, and an eleventh stores 0x63 under 'c' again, which is
    // why the count above is 0x0B. The result must write like a dictionary of ten entries whose
    // third one holds 0x63.
    for (int i = 0; i < 10; ++i) many = Concat({many, {0x01, 0x01, uint8_t('a' + i), 0x13, 0x01, uint8_t(i)}});
    many = Concat({many, {0x01, 0x01, 'c', 0x13, 0x01, 0x63}});
    const ZTDictionary d = DictionaryFrom(many);
    EXPECT_TRUE(d.GetInt64(v, S(u"c")));
    EXPECT_EQ(v, 0x63);
    EXPECT_TRUE(d.GetInt64(v, S(u"j")));
    EXPECT_EQ(v, 9);
    ZTDictionary expected;
    for (int i = 0; i < 10; ++i) expected.SetInt64(ZTString(std::string(1, char('a' + i)).c_str()), i == 2 ? 0x63 : i);
    EXPECT_EQ(Written(d), Written(expected));
}

TEST(ZTDictionary, UnknownValuesAreKeptAndWrittenBack) {
    // Tag 0x2A with a two-byte length of 3. The reader needs only the length to step over a kind
    // it does not know, and it keeps the tag and the content for writing.
    const Bytes unknown = {0x2A, 0x00, 0x03, 'x', 'y', 'z'};
    const Bytes bytes = Concat({Header(), {0x01, 0x01, 0x01, 0x01, 'u'}, unknown});
    const ZTDictionary d = DictionaryFrom(bytes);
    ZTString s;
    EXPECT_FALSE(d.GetString(s, S(u"u")));
    EXPECT_EQ(Written(d), bytes);

    ZTDictionaryValue v;
    ReadFrom(v, unknown);
    EXPECT_EQ(v.GetKind(), ZTDictionaryValue::kUnknown);
    EXPECT_EQ(Written(v), unknown);

    // Every length form, and one without bytes that must not swallow the entry after it.
    const Bytes forms = Concat({Header(), {0x01, 0x04},
                                {0x01, 0x01, 'a', 0x05, 0x01, 0x01, 0x7F},
                                {0x01, 0x01, 'b', 0x1C, 0x02, 0x01, 0x02},
                                {0x01, 0x01, 'c', 0x4C, 0, 0, 0, 0x01, 0xAA},
                                {0x01, 0x01, 'd', 0x2B, 0x00, 0x00}});
    // The forms go through two reads and two writes. Only the total size is compared, so a length
    // that came back in a longer or shorter form would show up here.
    const ZTDictionary withForms = DictionaryFrom(forms);
    const ZTDictionary again = DictionaryFrom(Written(withForms));
    EXPECT_EQ(Written(again).size(), forms.size());
    // Appending after the value without bytes keeps the stream readable.
    ZTDictionary extended(again);
    extended.SetInt64(S(u"e"), 5);
    int64_t e = 0;
    EXPECT_TRUE(DictionaryFrom(Written(extended)).GetInt64(e, S(u"e")));
    EXPECT_EQ(e, 5);
}

TEST(ZTDictionary, ValueLongerThanItsContentIsSkipped) {
    // The truth value claims four bytes but uses one. The reader must go on after the claimed
    // length, or the three 0xEE bytes would be taken for the start of the next key.
    const Bytes bytes = Concat({Header(), {0x01, 0x02},
                                {0x01, 0x01, 'b', 0x11, 0x04, 0x01, 0xEE, 0xEE, 0xEE},
                                {0x01, 0x01, 'n', 0x13, 0x01, 0x07}});
    const ZTDictionary d = DictionaryFrom(bytes);
    int32_t b = 0;
    int64_t n = 0;
    EXPECT_TRUE(d.GetBool(b, S(u"b")));
    EXPECT_EQ(b, 1);
    EXPECT_TRUE(d.GetInt64(n, S(u"n")));
    EXPECT_EQ(n, 7);
}

TEST(ZTDictionary, HeaderPairsOtherThanTheTypeNameAreIgnored) {
    // The header is itself a list of keys and values. Here it has two pairs with the type name
    // second, so the reader has to look at the keys and step over the value of "note".
    const Bytes bytes = Concat({{0x01, 0x02}, {0x01, 0x04}, Ascii("note"), {0x13, 0x01, 0x09},
                                {0x01, 0x08}, Ascii("typename"), {0x06, 0x01, 0x02}, Ascii("ok"), {0x00}});
    EXPECT_TRUE(DictionaryFrom(bytes).IsTypeName(S(u"ok")));
    // A type name that is not a string reads as empty.
    const Bytes notString = Concat({{0x01, 0x01, 0x01, 0x08}, Ascii("typename"), {0x13, 0x01, 0x09}, {0x00}});
    EXPECT_TRUE(DictionaryFrom(notString).IsTypeName(ZTString()));
}

TEST(ZTDictionary, MalformedStreamsThrowCodeOne) {
    // The start of an entry with the key "k", to which the cases below add a broken value. Some
    // numbers behind them: 0x81 is a compact number with its sign bit set, 0xE3 opens a three-byte
    // UTF-8 character and 0x80 can only continue one. The container claims 2 bytes while its
    // header and count need 15. The count 0x7FFFFFFF fits 31 bits, so that case must fail when the
    // bytes run out.
    const Bytes entry = {0x01, 0x01, 'k'};
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"cut header", {0x01, 0x01, 0x01, 0x08, 't'}},
        {"negative count", Concat({Header(), {0x81, 0x01}})},
        {"compact header 9", Concat({Header(), {0x09, 0, 0, 0, 0, 0, 0, 0, 0, 1}})},
        {"count beyond 31 bits", Concat({Header(), {0x04, 0x80, 0, 0, 0}})},
        {"more entries than bytes", Concat({Header(), {0x04, 0x7F, 0xFF, 0xFF, 0xFF}, entry, {0x10, 0x00}})},
        {"unknown length form", Concat({Header(), {0x01, 0x01}, entry, {0x36, 0x00}})},
        {"string longer than the stream", Concat({Header(), {0x01, 0x01}, entry, {0x06, 0x04, 0x7F, 0xFF, 0xFF, 0xFF}})},
        {"data longer than the stream", Concat({Header(), {0x01, 0x01}, entry, {0x07, 0x02, 0x01, 0x00, 'x'}})},
        {"32-bit length beyond 31 bits", Concat({Header(), {0x01, 0x01}, entry, {0x4D, 0xFF, 0xFF, 0xFF, 0xFF}})},
        {"integer of nine bytes", Concat({Header(), {0x01, 0x01}, entry, {0x13, 0x09, 1, 2, 3, 4, 5, 6, 7, 8, 9}})},
        {"bad UTF-8 key", Concat({Header(), {0x01, 0x01}, {0x01, 0x01, 0x80}, {0x10, 0x00}})},
        {"cut UTF-8 string", Concat({Header(), {0x01, 0x01}, entry, {0x06, 0x01, 0x01, 0xE3}})},
        {"container running past its length",
         Concat({Header(), {0x01, 0x01}, entry, {0x49, 0, 0, 0, 0x02}, Header(), {0x00}})},
    };
    // Each case gets its own dictionary, so what one failed read leaves behind cannot affect the
    // next.
    for (const auto& c : cases) {
        ZTDictionary d;
        EXPECT_EQ(CodeOf([&] { ReadFrom(d, c.bytes); }), 1) << c.what;
    }
}

TEST(ZTDictionary, DeepNestingIsRefused) {
    // Dictionaries nested n deep, each holding the next under "k".
    auto nested = [](int depth) {
        // The innermost dictionary has 15 bytes. Each level around it adds 24: a header of 14, the
        // count, key and tag in 6, and a length of 4.
        const Bytes innermost = Concat({Header(), {0x00}});
        const Bytes head = Concat({Header(), {0x01, 0x01, 0x01, 0x01, 'k', 0x49}});
        Bytes out;
        for (int i = depth; i > 0; --i) {
            // The length of what level i holds is computed up front, so the bytes can be appended
            // from the outside in without wrapping them again for each level. At depth 2 the outer
            // length is 15 + 24 = 39 and the inner one 15.
            const uint32_t n = uint32_t(innermost.size() + size_t(i - 1) * (head.size() + 4));
            out.insert(out.end(), head.begin(), head.end());
            const Bytes length = {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
            out.insert(out.end(), length.begin(), length.end());
        }
        out.insert(out.end(), innermost.begin(), innermost.end());
        return out;
    };
    ZTDictionary d;
    // CodeOf gives -1 when nothing was thrown. So 256 levels below the outermost dictionary are
    // accepted and one more is refused. The last case makes sure the limit stops the descent
    // early, since following 100000 levels by recursion could exhaust the stack.
    EXPECT_EQ(CodeOf([&] { ReadFrom(d, nested(256)); }), -1);
    EXPECT_EQ(CodeOf([&] { ReadFrom(d, nested(257)); }), 1);
    EXPECT_EQ(CodeOf([&] { ReadFrom(d, nested(100000)); }), 1);
}

TEST(ZTDictionary, FailedReadKeepsWhatWasRead) {
    // Three entries are announced, the first is complete, and the stream ends after the key of the
    // second.
    const Bytes bytes = Concat({Header("partial"), {0x01, 0x03}, {0x01, 0x01, 'a', 0x13, 0x01, 0x01}, {0x01, 0x01, 'b'}});
    ZTDictionary d;
    // This entry must be gone afterwards: Read drops the old content even when it fails later.
    d.SetInt64(S(u"old"), 1);
    EXPECT_EQ(CodeOf([&] { ReadFrom(d, bytes); }), 1);
    int64_t v = 0;
    EXPECT_TRUE(d.IsTypeName(S(u"partial")));
    EXPECT_TRUE(d.GetInt64(v, S(u"a")));
    EXPECT_FALSE(d.GetInt64(v, S(u"old")));
    // The entry whose value failed is not kept.
    EXPECT_EQ(Written(d), Concat({Header("partial"), {0x01, 0x01}, {0x01, 0x01, 'a', 0x13, 0x01, 0x01}}));
    ZTDictionaryValueArray a;
    // An array follows the same rule. The integer 5 is complete, while the string claims two bytes
    // and has one, so a single element stays.
    EXPECT_EQ(CodeOf([&] { ReadFrom(a, Concat({Header(), {0x01, 0x02, 0x13, 0x01, 0x05, 0x06, 0x01, 0x02, 'x'}})); }), 1);
    EXPECT_EQ(a.GetCount(), 1);
}

// ---- arrays ----

TEST(ZTDictionaryValueArray, StringsByIndex) {
    ZTDictionaryValueArray a;
    EXPECT_EQ(a.GetCount(), 0);
    a.AppendString(S(u"zero"));
    a.AppendString(S(u"one"));
    ZTDictionaryValueArray copy(a);
    copy.AppendString(S(u"two"));
    EXPECT_EQ(a.GetCount(), 2);
    EXPECT_EQ(copy.GetCount(), 3);
    ZTString s(u"x");
    EXPECT_TRUE(a.GetString(s, 1));
    EXPECT_EQ(s.GetView(), u"one");
    // The indexes just outside the two elements, one on each side. They give false and an empty
    // string and do not throw.
    for (int32_t bad : {-1, 2}) {
        s = S(u"x");
        EXPECT_FALSE(a.GetString(s, bad));
        EXPECT_TRUE(IsEmpty(s));
    }
    // Elements of other kinds come from the stream.
    ZTDictionaryValueArray mixed;
    // Elements have no keys: after the count the values follow one another directly.
    ReadFrom(mixed, Concat({Header("list"), {0x01, 0x02, 0x13, 0x01, 0x05, 0x06, 0x01, 0x01, 'q'}}));
    EXPECT_EQ(mixed.GetCount(), 2);
    EXPECT_FALSE(mixed.GetString(s, 0));
    EXPECT_TRUE(mixed.GetString(s, 1));
    EXPECT_EQ(s.GetView(), u"q");
    EXPECT_EQ(Written(mixed), Concat({Header("list"), {0x01, 0x02, 0x13, 0x01, 0x05, 0x06, 0x01, 0x01, 'q'}}));
}

TEST(ZTDictionaryValueArray, FailedGetKeepsTheTypeName) {
    ZTDictionaryValueArray out;
    // The output starts with a type name and one empty element, so the test can tell what a failed
    // GetArray clears and what it leaves.
    ReadFrom(out, Concat({Header("list"), {0x01, 0x01, 0x10, 0x00}}));
    ZTDictionaryValue v;
    v.SetInt64(1);
    EXPECT_FALSE(v.GetArray(out));
    EXPECT_EQ(out.GetCount(), 0);
    EXPECT_EQ(Written(out), Concat({Header("list"), {0x00}}));
}

// ---- rectangles ----

TEST(DictionaryRect, ToAndFrom) {
    ZTDictionary d;
    // The extreme values check that each side survives the way through 64-bit integers and back.
    RectToDictionary(d, SRect{INT32_MIN, -1, 0, INT32_MAX});
    EXPECT_TRUE(d.IsTypeName(S(u"rect")));
    int64_t left = 0;
    EXPECT_TRUE(d.GetInt64(left, S(u"left")));
    EXPECT_EQ(left, INT32_MIN); // sign-extended
    SRect r{};
    EXPECT_TRUE(DictionaryToRect(r, d));
    EXPECT_EQ(r, (SRect{INT32_MIN, -1, 0, INT32_MAX}));

    // Field by field: false at the first missing one, the earlier ones filled.
    ZTDictionary partial;
    partial.SetTypeName(S(u"rect"));
    partial.SetInt64(S(u"left"), 1);
    // Only the low 32 bits are kept, so 2 to the power 32 plus 2 arrives as 2.
    partial.SetInt64(S(u"top"), (int64_t(1) << 32) + 2); // truncated to 32 bits
    partial.SetInt64(S(u"bottom"), 4);
    SRect p{9, 9, 9, 9};
    // The sides are taken in the order left, top, right, bottom. With "right" absent the
    // conversion stops there, so the 4 stored for "bottom" is not used and the last two sides keep
    // their 9.
    EXPECT_FALSE(DictionaryToRect(p, partial));
    EXPECT_EQ(p, (SRect{1, 2, 9, 9}));

    // All four sides are present here, so only the type name, compared with regard to case, can
    // cause the refusal.
    ZTDictionary wrongType(d);
    wrongType.SetTypeName(S(u"Rect"));
    EXPECT_FALSE(DictionaryToRect(r, wrongType));

    ZTDictionary holder;
    EXPECT_FALSE(GetRectValue(r, holder, S(u"frame")));
    SetRectValue(holder, S(u"frame"), SRect{1, 2, 3, 4});
    EXPECT_TRUE(GetRectValue(r, holder, S(u"frame")));
    EXPECT_EQ(r, (SRect{1, 2, 3, 4}));
}

// ---- an independent encoder and decoder ----

// Python writes random dictionaries in the stream form (with unknown tags, non-minimal integers and
// values longer than their content); they are read here and written back, and Python decodes both and
// compares what they hold.
TEST(ZTDictionary, RoundTripAgainstPython) {
    // The codec lives in the test kit, where the command-file tests use it too.
    const std::string codec = testkit::TestkitScript("dictionary_codec.py");
    // Runs the codec as if started from the command line with the mode as its argument. The lines
    // are its input, and the result is the list of lines it prints.
    auto run = [&](const char* mode, const std::vector<std::string>& lines) {
        return testkit::RunPython("import runpy, sys\nsys.argv = ['codec', '" + std::string(mode) + "']\nrunpy.run_path('" +
                                      codec + "', run_name='__main__')\n",
                                  lines);
    };
    const auto made = run("make", {});
    // Checked before the loop, so that a codec that printed nothing cannot make the test pass with
    // no cases.
    ASSERT_EQ(made.size(), 400u);
    std::vector<std::string> pairs;
    for (const auto& hex : made) {
        ZTDictionary d;
        // A dictionary that fails to read ends the test at once, and the message shows its bytes
        // in hex.
        ASSERT_EQ(CodeOf([&] { ReadFrom(d, FromHex(hex)); }), -1) << hex;
        // Each line holds the original and the rewritten bytes. They cannot be compared directly
        // here, because integers with extra bytes and values with unused content may be written
        // back shorter while holding the same thing.
        pairs.push_back(hex + " " + Hex(Written(d, true)));
    }
    const auto verdicts = run("check", pairs);
    // The loop below indexes pairs by verdict, so both lists must have the same length.
    ASSERT_EQ(verdicts.size(), pairs.size());
    for (size_t i = 0; i < verdicts.size(); ++i) EXPECT_EQ(verdicts[i], "same") << pairs[i];
}
