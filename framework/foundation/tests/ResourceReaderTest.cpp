/*
 * Checks the record reader and the id table reader directly on streams in memory, without package
 * files or a manager. Records are either laid out by hand or made by the fixture builder, and the
 * failure cases then overwrite single words at computed offsets. Besides the values, the tests pin
 * down where the stream stands afterwards: a refused read leaves it in place, and the end of a
 * record object's life moves it to a defined position. A field that is absent or has another type
 * gives a default value, while damaged data raises code 1.
 */
#include <gtest/gtest.h>

#include <memory>

#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTImportResourceStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/foundation/ZTResourceIDTable.h"
#include "framework/foundation/tests/ResourceFixture.h"
#include "framework/foundation/tests/ExceptionTestKit.h"

using namespace Zantor;
using exceptiontest::CodeOf;
using fixture::Bytes;

namespace {

std::shared_ptr<ZTDataStream> StreamOf(const Bytes& bytes) {
    auto s = std::make_shared<ZTDataStream>();
    s->Write(bytes.data(), int32_t(bytes.size()));
    return s;
}

// Only ASCII units survive and each other unit becomes '?', so Japanese texts below are compared
// through GetView().
std::string Utf8(const ZTString& s) {
    std::string out;
    for (char16_t c : s.GetView()) {
        if (c < 0x80) out += char(c);
        else out += '?';
    }
    return out;
}

// A record laid out by hand: header, data at 16, index at 26, name "ZTPiece" at 60; 71 bytes.
const Bytes kLiteralRecord = {
    0x00, 0x00, 0x00, 0x47,  // record size 71
    0x00, 0x00, 0x00, 0x3C,  // name at 60
    0x00, 0x00, 0x00, 0x1A,  // index at 26
    0x00, 0x00, 0x00, 0x10,  // data at 16
    0xFF, 0xFF, 0xFF, 0xFE,  // field 1 payload: -2
    0x00, 0x00, 0x00, 0x02, 'h', 'i',  // field 2 payload: "hi"
    0x00, 0x00, 0x00, 0x03,  // three fields
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 0: nothing
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x06,  // 1: int32 at 0, 4 bytes
    0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x06, 0x00, 0x14,  // 2: text at 4, 6 bytes
    0x00, 0x00, 0x00, 0x07, 'Z', 'T', 'P', 'i', 'e', 'c', 'e',
};

} // namespace

TEST(ResourceRecord, ReadsAHandLaidRecord) {
    // The data comes before the index and the name here, whereas the fixture's Record puts the
    // name first and the data last. Reading both needs the offsets in the header, not an assumed
    // order.
    ASSERT_EQ(kLiteralRecord.size(), 71u);
    ZTImportStream in(StreamOf(kLiteralRecord));
    {
        // The inner scope matters: when r is destroyed it moves the stream to the end of the
        // record, which is checked after the brace.
        ZTImportResourceStream r(in);
        EXPECT_TRUE(r.IsSection(ZTString("ZTPiece")));
        // Section names must match in case and in full length; a prefix is not enough.
        EXPECT_FALSE(r.IsSection(ZTString("ZTpiece")));
        EXPECT_FALSE(r.IsSection(ZTString("ZTPiec")));
        EXPECT_EQ(r.GetFieldCount(), 3);
        EXPECT_EQ(r.GetFieldType(1), 6);
        EXPECT_EQ(r.GetFieldType(2), 20);
        // Positions outside the record report type 0, the same as an empty field.
        EXPECT_EQ(r.GetFieldType(-1), 0);
        EXPECT_EQ(r.GetFieldType(3), 0);
        EXPECT_EQ(r.ReadInt32(1), -2);
        EXPECT_EQ(Utf8(r.ReadString(2)), "hi");
        EXPECT_EQ(r.GetDataStart(), 16);
        EXPECT_EQ(r.GetRecordSize(), 71);
    }
    EXPECT_EQ(in.GetPosition(), 71);
}

TEST(ResourceRecord, MistypedAndAbsentFieldsGiveDefaultsWithoutMoving) {
    ZTImportStream in(StreamOf(kLiteralRecord));
    ZTImportResourceStream r(in);
    // An arbitrary position that no read would leave behind, so any movement by the refused reads
    // shows in the last check.
    in.Seek(5);
    const SRect rect = r.ReadRect(1);  // field 1 is an int32
    EXPECT_EQ(rect, (SRect{0, 0, 0, 0}));
    EXPECT_EQ(r.ReadString(7).GetLength(), 0);
    EXPECT_EQ(r.ReadUInt32(1), 0u);
    EXPECT_EQ(r.ReadInt32(0), 0);
    EXPECT_EQ(r.ReadInt32(-1), 0);
    EXPECT_EQ(in.GetPosition(), 5);
}

TEST(ResourceRecord, EveryFieldTypeReadsItsPayloadAndOnlyItsOwnType) {
    using namespace fixture;
    // One field of each type, at the positions the loop below relies on. The colour at position 8
    // has no matching reader here, so every reader in the loop has to refuse it.
    const std::vector<Field> fields = {Empty(),
                                       Int32(-7),
                                       UInt32(0xFFFFFFF0u),
                                       UInt64(0x0102030405060708ull),
                                       UInt16(0xBEEF),
                                       Pair(14, -3, 4),
                                       Pair(15, 640, 480),
                                       Rect(1, 2, 30, 40),
                                       Color(0xFFFFFFFFu, 0x80808080u, 0),
                                       Text("\xE6\x97\xA5\xE6\x9C\xAC")};
    ZTImportStream in(StreamOf(Record("all", fields)));
    ZTImportResourceStream r(in);
    EXPECT_EQ(r.ReadInt32(1), -7);
    EXPECT_EQ(r.ReadUInt32(2), 0xFFFFFFF0u);
    EXPECT_EQ(r.ReadUInt64(3), 0x0102030405060708ull);
    EXPECT_EQ(r.ReadUInt16(4), 0xBEEF);
    EXPECT_EQ(r.ReadPoint(5), (SPoint{-3, 4}));
    EXPECT_EQ(r.ReadSize(6), (SSize{640, 480}));
    EXPECT_EQ(r.ReadRect(7), (SRect{1, 2, 30, 40}));
    EXPECT_EQ(r.ReadString(9).GetView(), std::u16string_view(u"\u65E5\u672C"));
    // Each reader refuses every other position.
    for (int32_t p = 1; p <= 9; ++p) {
        if (p != 1) {
            EXPECT_EQ(r.ReadInt32(p), 0) << p;
        }
        if (p != 2) {
            EXPECT_EQ(r.ReadUInt32(p), 0u) << p;
        }
        if (p != 3) {
            EXPECT_EQ(r.ReadUInt64(p), 0u) << p;
        }
        if (p != 4) {
            EXPECT_EQ(r.ReadUInt16(p), 0) << p;
        }
        if (p != 5) {
            EXPECT_EQ(r.ReadPoint(p), (SPoint{0, 0})) << p;
        }
        if (p != 6) {
            EXPECT_EQ(r.ReadSize(p), (SSize{0, 0})) << p;
        }
        if (p != 7) {
            EXPECT_EQ(r.ReadRect(p), (SRect{0, 0, 0, 0})) << p;
        }
        if (p != 9) {
            EXPECT_EQ(r.ReadString(p).GetLength(), 0) << p;
        }
    }
}

TEST(ResourceRecord, FieldEndingOneBytePastTheRecordIsAbsent) {
    using namespace fixture;
    Bytes record = Record("r", {Empty(), Int32(1), Int32(2)});
    // The builder puts the data last; shortening the record by one byte cuts the last payload.
    Set32(record, 0, uint32_t(record.size() - 1));
    ZTImportStream in(StreamOf(record));
    ZTImportResourceStream r(in);
    // The payload of field 1 ends at 59, inside the shortened record, so it must still be
    // readable.
    EXPECT_EQ(r.ReadInt32(1), 1);
    in.Seek(3);
    EXPECT_FALSE(r.FindField(2, 6));
    EXPECT_EQ(in.GetPosition(), 3);
    EXPECT_EQ(r.ReadInt32(2), 0);
}

TEST(ResourceRecord, NestedRecordsAndTheStreamPositionTheyLeave) {
    using namespace fixture;
    const Bytes inner = Record("inner", {Empty(), Int32(42), Text("x")});
    const Bytes outer = Record("outer", {Empty(), Nested(inner), Int32(9)});
    Bytes bytes(8, 0xEE);  // the record does not start at 0
    Append(bytes, outer);
    ZTImportStream in(StreamOf(bytes));
    in.Seek(8);
    ZTImportResourceStream r(in);
    // Held by a pointer so that the test decides when the nested record is destroyed and can look
    // at the stream right afterwards.
    auto n = std::make_unique<ZTImportResourceStream>(r, 1);
    EXPECT_TRUE(n->IsSection(ZTString("inner")));
    // Taken while the object still exists, because it is needed after the reset.
    const int64_t end = n->GetRecordStart() + n->GetRecordSize();
    EXPECT_EQ(n->ReadInt32(1), 42);  // the reads leave the stream inside the nested record
    n.reset();
    EXPECT_EQ(in.GetPosition(), end);
    // Not a record at position 2: the empty record, which returns the stream to where it was made.
    in.Seek(11);
    {
        ZTImportResourceStream e(r, 2);
        EXPECT_EQ(e.GetFieldCount(), 0);
        EXPECT_EQ(e.GetRecordSize(), 0);
        EXPECT_EQ(e.GetSectionName().GetLength(), 0);
        EXPECT_EQ(e.GetRecordStart(), 11);
        EXPECT_EQ(e.ReadInt32(1), 0);
        // Moves the stream away so that the return to 11 must come from the destructor.
        in.Seek(30);
    }
    EXPECT_EQ(in.GetPosition(), 11);
}

TEST(ResourceRecord, NonAsciiSectionNamesCompareAsDecodedText) {
    ZTImportStream in(StreamOf(fixture::Record("\xE3\x83\x94\xE3\x83\xBC\xE3\x82\xB9", {})));
    ZTImportResourceStream r(in);
    EXPECT_TRUE(r.IsSection(ZTString(std::u16string_view(u"\u30D4\u30FC\u30B9"))));
    // A leading part of the name must not match: two of its three characters.
    EXPECT_FALSE(r.IsSection(ZTString(std::u16string_view(u"\u30D4\u30FC"))));
    EXPECT_FALSE(r.IsSection(ZTString("\xE3\x83\x94\xE3\x83\xBC\xE3\x82\xB9")));  // the raw bytes as units
}

TEST(ResourceRecord, MalformedHeadersFailAsDataErrors) {
    using namespace fixture;
    // The name's count is at 16, its four letters at 20, the field count at 24 and the end at 52.
    // The offsets in the table below rely on this layout.
    const Bytes good = Record("name", {Empty(), Int32(1)});
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
    };
    // Each case changes one word of the good record. The last count would slip through if
    // multiplied in 32 bits: 0x80000001 * 10 wraps to 10, a size that fits, so the count itself
    // has to be checked.
    const Case cases[] = {
        {"negative record size", 0, 0xFFFFFFF0u},
        {"name before the stream", 4, 0xFFFFFF00u},
        {"name beyond the stream", 4, 0x00100000u},
        {"index beyond the stream", 8, 0x7FFFFFFFu},
        {"name count larger than the stream", 16, 0x7FFFFFFFu},
        {"name count with the top bit", 16, 0xFFFFFFFFu},
        {"field count larger than the stream", 24, 0x10000000u},
        {"field count with the top bit", 24, 0x80000001u},
    };
    for (const Case& c : cases) {
        Bytes bad = good;
        Set32(bad, c.at, c.value);
        ZTImportStream in(StreamOf(bad));
        EXPECT_EQ(CodeOf([&] { ZTImportResourceStream r(in); }), 1) << c.what;
    }
    Bytes badUtf8 = Record("ab", {});
    // The name's count fills 16 to 19, so 'a' is at 20 and 'b' at 21.
    badUtf8[21] = 0xC3;  // a lead byte cut off by the end of the name
    ZTImportStream in(StreamOf(badUtf8));
    EXPECT_EQ(CodeOf([&] { ZTImportResourceStream r(in); }), 1);
}

TEST(ResourceRecord, TextLongerThanTheStreamFailsBeforeAllocating) {
    using namespace fixture;
    Bytes record = Record("r", {Empty(), Text("abc")});
    Set32(record, record.size() - 7, 0x7FFFFFF0u);  // the text's byte count
    Set32(record, 0, 0x7FFFFFFFu);                   // a record large enough to hold that field
    ZTImportStream in(StreamOf(record));
    // Stays outside CodeOf: the inflated record size alone is accepted, and the failure has to
    // come from the text's count in ReadString.
    ZTImportResourceStream r(in);
    EXPECT_EQ(CodeOf([&] { r.ReadString(1); }), 1);
}

TEST(ResourceIDTable, FirstEntryOfAnIdWinsAndTheListKeepsAll) {
    Bytes t;
    fixture::Put32(t, 3);
    // Three entries of id, offset and size. Id 5 appears twice, with offsets 100 and 300.
    for (uint32_t v : {5u, 100u, 10u, 7u, 200u, 20u, 5u, 300u, 30u}) fixture::Put32(t, v);
    ZTImportStream in(StreamOf(t));
    ZTResourceIDTable table(in);
    EXPECT_EQ(table.GetCount(), 2u);
    EXPECT_EQ(table.Lookup(5).offset, 100);
    EXPECT_EQ(table.Lookup(5).size, 10);
    EXPECT_EQ(CodeOf([&] { table.Lookup(6); }), 2);
    // Differs from id 5 in the top bit alone, so a lookup that dropped that bit would wrongly find
    // an entry.
    EXPECT_EQ(CodeOf([&] { table.Lookup(0x80000005u); }), 2);

    in.Seek(0);
    ZTResourceEntryList list;
    ReadResourceEntryList(list, in);
    // The list keeps file order and the repeated id, so it has three entries where the table
    // counts two.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].offset, 100);
    EXPECT_EQ(list[1].id, 7u);
    EXPECT_EQ(list[2].id, 5u);
    EXPECT_EQ(list[2].offset, 300);
}

TEST(ResourceIDTable, EmptyAndOversizedTables) {
    Bytes empty;
    fixture::Put32(empty, 0);
    ZTImportStream in(StreamOf(empty));
    ZTResourceIDTable table(in);
    // Id 0 must not match anything in an empty table, such as a blank slot.
    EXPECT_EQ(CodeOf([&] { table.Lookup(0); }), 2);
    EXPECT_EQ(CodeOf([&] { table.Lookup(1); }), 2);

    // An entry takes 12 bytes, so in 32 bits 0x80000000 * 12 wraps to 0 and would seem to fit. The
    // count of 2 needs 24 bytes where 12 are present.
    for (uint32_t count : {0x80000000u, 0xFFFFFFFFu, 2u}) {
        Bytes t;
        fixture::Put32(t, count);
        for (uint32_t v : {1u, 2u, 3u}) fixture::Put32(t, v);  // room for one entry only
        ZTImportStream s(StreamOf(t));
        EXPECT_EQ(CodeOf([&] { ZTResourceIDTable x(s); }), 1) << count;
        // The failed constructor has already read from the stream, so it is rewound for the second
        // reader.
        s.Seek(0);
        ZTResourceEntryList list;
        EXPECT_EQ(CodeOf([&] { ReadResourceEntryList(list, s); }), 1) << count;
        // A refused count must leave no entries in the list.
        EXPECT_TRUE(list.empty());
    }
}
