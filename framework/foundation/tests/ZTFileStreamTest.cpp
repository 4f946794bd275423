/*
 * Exercises file access at two levels on real files in the test's data root. The handle reports
 * short transfers and refused seeks as return values, while the stream on top of it turns them
 * into file exceptions with their own codes: 100 for reading, 101 for writing, 102 for seeking or
 * resizing and 103 for opening. Creation mode, access mode and attribute flags are passed as plain
 * numbers, and the sharing with other handles follows from the access mode. Handles are closed by
 * scope, so the blocks decide when a file is free to be opened again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTExportStream.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTFileStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/foundation/tests/FileTestKit.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/kernel/Utf.h"

using namespace Zantor;
using filetest::P;
using filetest::Content;
using filetest::Put;

namespace {

// Gives the code of a ZTFileException, or 0 when nothing is thrown. Other exceptions pass through
// and fail the test.
template <class F>
int FileCode(F&& op) {
    try {
        op();
    } catch (const ZTFileException& e) {
        return e.GetCode();
    }
    return 0;
}

class ZTFileStreamTest : public ::testing::Test {
protected:
    void SetUp() override { CreateFolderTree(P(R"(C:\fs)")); }
    ZTString F(const char* name) { return P(std::string(R"(C:\fs\)") + name); }
};

} // namespace

TEST_F(ZTFileStreamTest, CreationModes) {
    struct M {
        int32_t creation;
        bool exists;
        int expected;
    };
    // Mode 1 needs the file to be absent and mode 2 needs it to exist; otherwise the open fails
    // with 103. Mode 3 opens or creates, and the unlisted values 0 and 7 behave like it.
    const M cases[] = {{1, true, 103}, {1, false, 0}, {2, true, 0}, {2, false, 103},
                       {3, true, 0},   {3, false, 0}, {0, false, 0}, {7, true, 0}};
    int n = 0;
    for (const auto& c : cases) {
        // A name of its own for each case keeps a file made by one case from changing the
        // precondition of the next.
        const ZTString path = F(("m" + std::to_string(n++)).c_str());
        if (c.exists) Put(path, "old");
        const int code = FileCode([&] { ZTFileHandle h(path, c.creation, 3, 0); });
        EXPECT_EQ(code, c.expected) << c.creation << " " << c.exists;
        if (c.exists) {
            EXPECT_EQ(Content(path), "old");  // never truncated
        } else {
            // A failed open must not leave a new file behind.
            EXPECT_EQ(PathExists(path), c.expected == 0);
        }
    }
    try {
        ZTFileHandle h(F("none"), 2, 1, 0);
        ADD_FAILURE();
    } catch (const ZTFileException& e) {
        EXPECT_EQ(e.GetCode(), 103);
        EXPECT_TRUE(ResolvesToSamePath(e.GetPath(), F("none")));
    }
}

TEST_F(ZTFileStreamTest, ExistingFileOpensAtTheStart) {
    Put(F("e"), "0123456789");
    ZTFileHandle h(F("e"), 3, 3, 0);
    EXPECT_EQ(h.GetPosition(), 0u);
    EXPECT_EQ(h.GetSize(), 10u);
    EXPECT_EQ(h.Write("ab", 2), 2);
    EXPECT_EQ(h.GetPosition(), 2u);
    char buf[4] = {};
    EXPECT_EQ(h.Read(buf, 3), 3);
    EXPECT_EQ(std::string(buf, 3), "234");
    // The second argument is the origin: 2 counts from the end (10 - 2 = 8), 1 from the current
    // position (8 - 3 = 5) and 0 from the start. A target before the start is refused with false.
    EXPECT_TRUE(h.Seek(-2, 2));
    EXPECT_EQ(h.GetPosition(), 8u);
    EXPECT_TRUE(h.Seek(-3, 1));
    EXPECT_EQ(h.GetPosition(), 5u);
    EXPECT_FALSE(h.Seek(-1, 0));
    // A zero or negative count transfers nothing and answers 0.
    EXPECT_EQ(h.Read(buf, 0), 0);
    EXPECT_EQ(h.Read(buf, -1), 0);
    EXPECT_EQ(h.Write(buf, 0), 0);
}

TEST_F(ZTFileStreamTest, SharingFollowsTheAccessMode) {
    Put(F("s"), "x");
    {
        ZTFileHandle reader(F("s"), 2, 1, 0);
        ZTFileHandle another(F("s"), 2, 4, 0);  // readers share reading
        // The open readers share reading but not writing, so a writer is refused with 103.
        EXPECT_EQ(FileCode([&] { ZTFileHandle writer(F("s"), 2, 2, 0); }), 103);
    }
    {
        ZTFileHandle writer(F("s"), 2, 3, 0);  // a writer shares nothing
        EXPECT_EQ(FileCode([&] { ZTFileHandle reader(F("s"), 2, 1, 0); }), 103);
        // Access 0 asks for neither reading nor writing, so it opens even beside a writer that
        // shares nothing.
        ZTFileHandle attributesOnly(F("s"), 2, 0, 0);
    }
}

TEST_F(ZTFileStreamTest, StreamTurnsShortTransfersIntoExceptions) {
    ZTFileStream out(F("d"), 3, 3, 0);
    EXPECT_TRUE(out.IsWritable());
    EXPECT_TRUE(out.IsReadable());
    EXPECT_EQ(out.GetPreferredBufferSize(), 0x10000);
    out.Write("hello world", 11);
    out.Write("", 0);  // nothing, and no exception
    EXPECT_EQ(out.GetPosition(), 11);
    EXPECT_EQ(out.GetSize(), 11);
    out.Seek(7);
    char buf[10];
    try {
        // The handle below returns a short count for the same read; the stream cannot report one,
        // so it throws 100.
        out.Read(buf, 10);  // 4 bytes before the end
        ADD_FAILURE();
    } catch (const ZTFileException& e) {
        EXPECT_EQ(e.GetCode(), 100);
        EXPECT_TRUE(ResolvesToSamePath(e.GetPath(), F("d")));
    }
    EXPECT_EQ(FileCode([&] { out.Seek(-1); }), 102);
    EXPECT_EQ(FileCode([&] { out.SetSize(-5); }), 102);

    // The handle alone reports the short count.
    ZTFileHandle h(F("d2"), 3, 3, 0);
    h.Write("hello world", 11);
    h.Seek(7, 0);
    EXPECT_EQ(h.Read(buf, 10), 4);
    EXPECT_EQ(h.Read(buf, 10), 0);  // at the end
}

// Closing early frees the file for others at once, and nothing goes through the closed handle.
TEST_F(ZTFileStreamTest, AnEarlyCloseEndsTheTransfersAndFreesTheFile) {
    ZTFileStream out(F("c"), 3, 2, ZTFileHandle::kFlushOnClose);
    out.Write("kept", 4);
    out.Close();
    EXPECT_EQ(Content(F("c")), "kept");
    EXPECT_EQ(FileCode([&] { out.Write("more", 4); }), 101);
    EXPECT_NO_THROW(out.Close());  // closing again does nothing
    // This open would fail with 103 if Close had left the first handle open until its destructor.
    ZTFileHandle another(F("c"), 2, 2, 0);  // a writer shares nothing, so the first must be gone
    EXPECT_TRUE(another.Close());
    EXPECT_EQ(another.Write("x", 1), 0);
    EXPECT_EQ(Content(F("c")), "kept");
}

TEST_F(ZTFileStreamTest, ReadableAndWritableFlagsFollowTheAccessMode) {
    Put(F("a"), "abc");
    struct A {
        int32_t access;
        bool writable;
        bool readable;
    };
    // Access 4 reads like 1, and values outside 1 to 4 allow neither direction. The handle still
    // opens with them.
    const A cases[] = {{1, false, true}, {2, true, false}, {3, true, true}, {4, false, true}, {0, false, false},
                       {9, false, false}};
    for (const auto& c : cases) {
        ZTFileStream s(F("a"), 2, c.access, 0);
        EXPECT_EQ(s.IsWritable(), c.writable) << c.access;
        EXPECT_EQ(s.IsReadable(), c.readable) << c.access;
        char b[3];
        EXPECT_EQ(FileCode([&] { s.Read(b, 3); }), c.readable ? 0 : 100) << c.access;
        // The read may have moved the position to 3. Going back makes the write replace the three
        // bytes instead of growing the file to six, which keeps later reads and the final size
        // check at 3.
        s.Seek(0);
        EXPECT_EQ(FileCode([&] { s.Write("xyz", 3); }), c.writable ? 0 : 101) << c.access;
    }
    // Attributes only: every transfer of the handle answers 0.
    ZTFileHandle none(F("a"), 2, 0, 0);
    char b[3];
    EXPECT_EQ(none.Read(b, 3), 0);
    EXPECT_EQ(none.Write("q", 1), 0);
    EXPECT_EQ(none.GetSize(), 3u);
}

TEST_F(ZTFileStreamTest, SizeChangesKeepThePosition) {
    ZTFileStream s(F("z"), 3, 3, 0);
    s.Write("0123456789", 10);
    EXPECT_EQ(s.GetPosition(), 10);
    s.SetSize(4);
    EXPECT_EQ(s.GetSize(), 4);
    EXPECT_EQ(s.GetPosition(), 10);  // past the new end
    s.SetSize(16);
    EXPECT_EQ(s.GetSize(), 16);
    s.Seek(2);
    char b[4];
    s.Read(b, 4);
    // Cutting to 4 dropped the bytes from offset 4 on, and growing to 16 filled the gap with
    // zeros. Reading 4 bytes from offset 2 therefore gives "23" and two NULs, not the old "2345".
    EXPECT_EQ(std::string(b, 4), std::string("23\0\0", 4));

    Put(F("ro"), "abc");
    ZTFileStream reader(F("ro"), 2, 1, 0);
    EXPECT_EQ(FileCode([&] { reader.SetSize(1); }), 102);
    EXPECT_EQ(reader.GetSize(), 3);
}

TEST_F(ZTFileStreamTest, AttributeFlags) {
    {
        // 0x18 combines 0x08 and 0x10. The next block sets 0x10 without 0x08 and its file stays,
        // so 0x08 is the bit that deletes.
        ZTFileHandle h(F("tmp"), 1, 3, 0x18);  // delete on close wins over flushing
        EXPECT_EQ(h.Write("x", 1), 1);
        EXPECT_TRUE(PathExists(F("tmp")));
    }
    EXPECT_FALSE(PathExists(F("tmp")));
    {
        ZTFileHandle h(F("hid"), 1, 2, 0x01 | 0x04 | 0x10);
        h.Write("x", 1);
    }
    EXPECT_TRUE(IsFileHidden(F("hid")));
    EXPECT_FALSE(IsFileReadOnly(F("hid")));
    EXPECT_EQ(Content(F("hid")), "x");
    {
        ZTFileHandle h(F("ro"), 1, 2, 0x02);
        EXPECT_EQ(h.Write("y", 1), 1);  // the new handle still writes
    }
    EXPECT_TRUE(IsFileReadOnly(F("ro")));
    // The read-only attribute holds back later opens for writing, not the handle that created the
    // file.
    EXPECT_EQ(FileCode([&] { ZTFileHandle h(F("ro"), 2, 2, 0); }), 103);
}

TEST_F(ZTFileStreamTest, TypedReadersAndWritersOverAFile) {
    {
        auto stream = std::make_shared<ZTFileStream>(F("typed"), 3, 3, 0);
        ZTExportStream out(stream);
        out.WriteUInt32BE(0x01020304);
        out.WriteInt64LE(-2);
        // 100000 bytes exceed the stream's preferred buffer size of 0x10000 (65536), so the block
        // cannot fit one buffer.
        std::string big(100000, 'q');
        out.WriteBytes(big.data(), int32_t(big.size()));
        // Both the writer and its stream end with this block. The stream was opened with access 3,
        // which shares nothing, so the open below would fail while it lived.
        out.Flush();
    }
    auto stream = std::make_shared<ZTFileStream>(F("typed"), 2, 1, 0);
    EXPECT_EQ(stream->GetSize(), 4 + 8 + 100000);
    ZTImportStream in(stream);
    EXPECT_EQ(in.ReadUInt32BE(), 0x01020304u);
    EXPECT_EQ(in.ReadInt64LE(), -2);
    std::string back(100000, '\0');
    in.ReadBytes(back.data(), int32_t(back.size()));
    EXPECT_EQ(back, std::string(100000, 'q'));
    // All 100012 bytes have been read, so one more byte is past the end and throws.
    EXPECT_THROW(in.ReadUInt8(), ZTException);
}

TEST(ZTFileProductVersion, ReadsTheFirstTranslation) {
    CreateFolderTree(P(R"(C:\prog)"));
    Put(P(R"(C:\prog\app.exe)"), "binary");
    // The version is taken from a text file beside the program with the same title. Without that
    // file, as for plain.exe, the call answers false and leaves the output alone.
    Put(P(R"(C:\prog\app.version)"), "ProductName=Quilvane\nProductVersion=4.5.6.7\nTranslation=041104b0\n");
    ZTString out("keep");
    EXPECT_TRUE(GetFileProductVersion(out, P(R"(C:\prog\app.exe)")));
    EXPECT_EQ(out.GetView(), u"4.5.6.7");
    Put(P(R"(C:\prog\plain.exe)"), "binary");
    ZTString kept("keep");
    EXPECT_FALSE(GetFileProductVersion(kept, P(R"(C:\prog\plain.exe)")));
    EXPECT_FALSE(GetFileProductVersion(kept, P(R"(C:\prog\missing.exe)")));
    EXPECT_EQ(kept.GetView(), u"keep");
}

TEST_F(ZTFileStreamTest, AWholeFileIsReadFromItsStartWithinTheCallersLimit) {
    Put(F("w"), "whole content");
    Put(F("e"), "");
    ZTData data;
    ReadFileContent(data, F("w"));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.GetBytes()), size_t(data.GetSize())), "whole content");
    // An empty file must clear the 13 bytes left in data by the read before.
    ReadFileContent(data, F("e"));
    EXPECT_EQ(data.GetSize(), 0);
    ZTFileHandle open(F("w"), 2, 1, 0);
    open.Seek(0, 2);  // wherever the handle stood
    // The limit may equal the size: 13 passes for "whole content", while 12 throws 100 below. A
    // negative limit throws 100 as well.
    ReadFileContent(data, open, 13);
    EXPECT_EQ(data.GetSize(), 13);
    EXPECT_EQ(open.GetPosition(), 13u);
    // Past the limit, or missing: the framework's errors, and what out held stays.
    EXPECT_EQ(FileCode([&] { ReadFileContent(data, open, 12); }), 100);
    EXPECT_EQ(FileCode([&] { ReadFileContent(data, F("w"), -1); }), 100);
    EXPECT_EQ(FileCode([&] { ReadFileContent(data, F("none")); }), 103);
    EXPECT_EQ(data.GetSize(), 13);
}

