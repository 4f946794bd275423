// Records through the buffered writer and reader, against bytes written out by hand.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Source/ZTVessikLib/CrMMorph.h"
#include "Source/ZTVessikLib/CrState.h"
#include "Source/ZTVessikLib/CrStream.h"
#include "Source/ZTVessikLib/tests/VessikTestKit.h"
#include "framework/foundation/ZTFileHandle.h"

using namespace Hevrin;
using Zantor::ZTFileHandle;
using Zantor::ZTString;
using namespace vessiktest;

TEST(CrBufStream, IntegersDoublesAndTheFourTextKindsAsBytes) {
    struct Case {
        const char* name;
        bool native;
        std::function<void(CrBufWriter&)> write;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> counted(256, 0), terminated(256, 0), wide, le;
    // Both fixed fields take 256 bytes whatever the text's length: "hi" uses a length byte and two
    // characters, "ok" its two characters, and zeros fill the rest.
    counted[0] = 2, counted[1] = 'h', counted[2] = 'i';
    terminated[0] = 'o', terminated[1] = 'k';
    // The size counts bytes, not units: two UTF-16 units give 4, and each unit then follows with
    // its high byte first.
    Be32(wide, 4);
    wide.insert(wide.end(), {0x00, 'A', 0x30, 0x42});
    // Native order is taken to be little-endian here, so 0x12345678 begins with 0x78.
    le = {0x78, 0x56, 0x34, 0x12};
    const Case cases[] = {
        {"long", false, [](CrBufWriter& w) { w.PutLong(0x12345678); }, {0x12, 0x34, 0x56, 0x78}},
        {"native long", true, [](CrBufWriter& w) { w.PutLong(0x12345678); }, le},
        {"double", false, [](CrBufWriter& w) { w.PutDouble(1.0); }, {0x3F, 0xF0, 0, 0, 0, 0, 0, 0}},
        {"counted", false, [](CrBufWriter& w) { w.PutText(ZTString("hi"), kCrTextCounted); }, counted},
        {"terminated", false, [](CrBufWriter& w) { w.PutText(ZTString("ok"), kCrTextTerminated); }, terminated},
        {"rest", false, [](CrBufWriter& w) { w.PutText(ZTString("tail"), kCrTextRest); }, {'t', 'a', 'i', 'l'}},
        {"wide", false, [](CrBufWriter& w) { w.PutText(ZTString(std::u16string_view(u"A\u3042")), kCrTextWide); },
         wide},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string host = HostFile(std::string(c.name) + ".bin");
        {
            ZTFileHandle file(FrameworkPath(host), ZTFileHandle::kCreateNew, ZTFileHandle::kWrite, 0);
            CrBufWriter writer(&file);
            writer.SetNativeOrder(c.native);
            c.write(writer);
            // The writer's destructor does not flush, so without this call the file would stay
            // empty. The closing brace then ends the handle before the bytes are read back.
            writer.Flush();
            EXPECT_EQ(writer.GetCount(), int64_t(c.bytes.size()));
        }
        EXPECT_EQ(FileBytes(host), c.bytes);
        // Without a file the same calls must arrive at the same count. Byte order is left at its
        // default here because it does not affect the size.
        CrBufWriter counter(nullptr);
        c.write(counter);
        EXPECT_EQ(counter.GetCount(), int64_t(c.bytes.size())) << "size without writing";
    }
}

TEST(CrBufStream, TextsReadBackAndLongOnesAreCutToTheirField) {
    const std::string host = HostFile("texts.bin");
    const ZTString longText(std::string(300, 'x').c_str());
    const ZTString wide(std::u16string_view(u"\u96ea\u3060\u308b\u307e"));
    {
        ZTFileHandle file(FrameworkPath(host), ZTFileHandle::kCreateNew, ZTFileHandle::kWrite, 0);
        CrBufWriter writer(&file);
        // The records carry no tag for their kind, so the reads below must follow this order
        // exactly. The rest text has to be last, since it takes everything up to the end.
        writer.PutText(longText, kCrTextCounted);
        writer.PutText(longText, kCrTextTerminated);
        writer.PutText(wide, kCrTextWide);
        writer.PutText(ZTString("to the end"), kCrTextRest);
        writer.Flush();
    }
    ZTFileHandle file(FrameworkPath(host), ZTFileHandle::kOpenExisting, ZTFileHandle::kRead, 0);
    CrBufReader reader(file);
    ZTString text;
    ASSERT_TRUE(reader.GetText(text, kCrTextCounted));
    // Of the 300 characters 255 remain: the length byte takes one of the 256 in the first field,
    // the ending zero one in the second.
    EXPECT_EQ(text.GetLength(), 255);
    ASSERT_TRUE(reader.GetText(text, kCrTextTerminated));
    EXPECT_EQ(text.GetLength(), 255);
    ASSERT_TRUE(reader.GetText(text, kCrTextWide));
    EXPECT_TRUE(ZTString::IsEqual(text, wide));
    ASSERT_TRUE(reader.GetText(text, kCrTextRest));
    EXPECT_TRUE(ZTString::IsEqual(text, ZTString("to the end")));
    // Starts at 7 so that the zero below can only come from the failed read.
    int32_t value = 7;
    EXPECT_FALSE(reader.GetLong(value)) << "past the end";
    EXPECT_EQ(value, 0);
}

TEST(CrBufStream, RecordsLongerThanTheBufferCrossItsEdge) {
    const std::string host = HostFile("long.bin");
    {
        ZTFileHandle file(FrameworkPath(host), ZTFileHandle::kCreateNew, ZTFileHandle::kWrite, 0);
        CrBufWriter writer(&file);
        // The 28004 bytes make two full buffers of 12000 and 4004 more, so writer and reader both
        // have to go on past a full buffer twice.
        for (int32_t i = 0; i < 7001; ++i) writer.PutLong(i);
        writer.Flush();
    }
    EXPECT_EQ(FileBytes(host).size(), size_t(7001 * 4));
    ZTFileHandle file(FrameworkPath(host), ZTFileHandle::kOpenExisting, ZTFileHandle::kRead, 0);
    CrBufReader reader(file);
    for (int32_t i = 0; i < 7001; ++i) {
        // No written number is -1, so a value left unset could not pass for a read one.
        int32_t v = -1;
        ASSERT_TRUE(reader.GetLong(v));
        ASSERT_EQ(v, i);
    }
}

TEST(CrBufStream, AWriteTheFileRefusesThrows) {
    const std::string host = HostFile("readonly.bin");
    // The file must exist before it can be opened for reading; the temporary stream closes it at
    // the end of this statement.
    std::ofstream(host) << "x";
    ZTFileHandle file(FrameworkPath(host), ZTFileHandle::kOpenExisting, ZTFileHandle::kRead, 0);
    CrBufWriter writer(&file);
    // Four bytes fit into the buffer, so the put succeeds even on a read-only handle and the
    // refusal comes only with Flush.
    writer.PutLong(1);
    EXPECT_THROW(writer.Flush(), CFileException);
}

TEST(MMorphTgtRecord, WrittenAsTheHandWrittenBytesAndReadBack) {
    MMorphTgt target;
    target.SetFirstName(ZTString("smile"));
    target.SetSecondName(ZTString("face"));
    target.SetFlag1(true);
    target.SetWeight(0.25);
    target.SetRange(-1.0, 2.0);
    ASSERT_TRUE(target.Resize(1));
    ASSERT_TRUE(target.SetEntry(0, {1.0, -2.0, 0.5}));
    MShader material;
    material.flags = 3;
    material.extra = {9, 8};
    target.SetMaterial(material);

    // The expected bytes are built without the writer, so an error that writer and reader share
    // cannot cancel itself out.
    std::vector<uint8_t> expected;
    Be32(expected, 1);
    // Each name is a wide text with its size in bytes in front: "smile" has 5 units and gives 10,
    // "face" has 4 and gives 8.
    Be32(expected, 10);
    for (char c : std::string("smile")) expected.insert(expected.end(), {0, uint8_t(c)});
    Be32(expected, 8);
    for (char c : std::string("face")) expected.insert(expected.end(), {0, uint8_t(c)});
    // Flag 1 alone is set and is stored as the value 2.
    Be32(expected, 2);
    // The weight comes first, then the low and high ends of the range.
    for (double d : {0.25, -1.0, 2.0}) Be64(expected, d);
    // The entry count stands before the entries, and each entry is three doubles, 24 bytes.
    Be32(expected, 1);
    for (double d : {1.0, -2.0, 0.5}) Be64(expected, d);
    Be32(expected, 1);
    for (double d : material.colors) Be64(expected, d);
    Be32(expected, 3);
    expected.insert(expected.end(), 256, 0);
    // The extra bytes follow their own count, here 2.
    Be32(expected, 2);
    expected.insert(expected.end(), {9, 8});

    const std::string host = HostFile("morph.bin");
    {
        ZTFileHandle file(FrameworkPath(host), ZTFileHandle::kCreateNew, ZTFileHandle::kWrite, 0);
        CrBufWriter writer(&file);
        target.Write(writer);
        writer.Flush();
    }
    EXPECT_EQ(FileBytes(host), expected);
    // The size the target reports must match what was really written, down to the byte.
    EXPECT_EQ(target.GetRecordSize(), int64_t(expected.size()));

    ZTFileHandle file(FrameworkPath(host), ZTFileHandle::kOpenExisting, ZTFileHandle::kRead, 0);
    CrBufReader reader(file);
    MMorphTgt back;
    ASSERT_TRUE(back.Read(reader));
    EXPECT_TRUE(ZTString::IsEqual(back.GetFirstName(), ZTString("smile")));
    EXPECT_TRUE(ZTString::IsEqual(back.GetSecondName(), ZTString("face")));
    EXPECT_TRUE(back.GetFlag1());
    EXPECT_FALSE(back.GetFlag0());
    MMorphEntry entry;
    ASSERT_TRUE(back.GetEntry(0, entry));
    EXPECT_EQ(entry, (MMorphEntry{1.0, -2.0, 0.5}));
    EXPECT_EQ(back.GetMaterial().extra, material.extra);
}

TEST(MMorphTgtRecord, AnEntryCountBeyondTheFileFailsWithoutAllocating) {
    std::vector<uint8_t> bytes;
    // A valid start of a record: the leading 1, two empty names, no flags, and then the weight and
    // the range.
    Be32(bytes, 1);
    Be32(bytes, 0);
    Be32(bytes, 0);
    Be32(bytes, 0);
    for (double d : {1.0, 0.0, 1.0}) Be64(bytes, d);
    // At 24 bytes an entry this count would ask for about 48 GiB, yet the file ends right after
    // it, at 44 bytes.
    Be32(bytes, 0x7FFFFFFF);
    const std::string host = HostFile("huge.bin");
    std::ofstream(host, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    ZTFileHandle file(FrameworkPath(host), ZTFileHandle::kOpenExisting, ZTFileHandle::kRead, 0);
    CrBufReader reader(file);
    MMorphTgt target;
    // The count has to be refused before the list is sized by it, which is why the target still
    // has no entries afterwards.
    EXPECT_FALSE(target.Read(reader));
    EXPECT_EQ(target.GetCount(), 0);
}
