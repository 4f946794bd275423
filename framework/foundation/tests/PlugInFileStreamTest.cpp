// Drives the stream tables the way a file plug-in does: it knows only the slot order and the function
// types, not the framework's record declarations.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/foundation/PlugInStreamTables.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTString.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/kernel/Utf.h"

using namespace Zantor;

namespace {

using Handle = void*;
using CreateFn = Handle (*)(const char16_t*, int32_t);
using DestroyFn = void (*)(Handle);
using Size64Fn = int64_t (*)(Handle);
using SetSizeFn = int32_t (*)(Handle, int64_t);
using SeekFn = int32_t (*)(Handle, int64_t);
using Read8Fn = uint8_t (*)(Handle);
using Read16Fn = uint16_t (*)(Handle);
using Read32Fn = uint32_t (*)(Handle);
using Read64Fn = uint64_t (*)(Handle);
using ReadBlockFn = int32_t (*)(Handle, void*, int32_t);
using Write8Fn = int32_t (*)(Handle, uint8_t);
using Write16Fn = int32_t (*)(Handle, uint16_t);
using Write32Fn = int32_t (*)(Handle, uint32_t);
using Write64Fn = int32_t (*)(Handle, uint32_t, uint32_t);
using WriteBlockFn = int32_t (*)(Handle, const void*, int32_t);
using FlushFn = int32_t (*)(Handle);

// Slot n of a table, as a plug-in indexes it.
template <class Fn>
Fn Slot(const void* table, int n) {
    // Nothing checks Fn against the slot: a wrong type still compiles and calls the function with
    // the wrong signature. The slot is read as a plain pointer-sized word, so no record
    // declaration is needed.
    uintptr_t word;
    std::memcpy(&word, static_cast<const char*>(table) + n * sizeof(uintptr_t), sizeof word);
    return reinterpret_cast<Fn>(word);
}

// Slot 0 holds the size of the whole table in bytes, itself included; the functions start at slot
// 1.
uintptr_t SizeSlot(const void* table) {
    uintptr_t word;
    std::memcpy(&word, table, sizeof word);
    return word;
}

// Gives the import slots names, so the tests need not repeat slot numbers. The big-endian and
// little-endian readers share their signatures, so swapped indexes would compile and show up only
// in the values read. There is no destructor that closes handles: each one from Create has to be
// given to Destroy by the test.
struct In {
    const void* t = GetImportStreamTable();
    Handle Create(const std::u16string& path) const { return Slot<CreateFn>(t, 1)(path.data(), int32_t(path.size())); }
    void Destroy(Handle h) const { Slot<DestroyFn>(t, 2)(h); }
    int64_t Size(Handle h) const { return Slot<Size64Fn>(t, 3)(h); }
    uint8_t U8(Handle h) const { return Slot<Read8Fn>(t, 4)(h); }
    uint16_t U16BE(Handle h) const { return Slot<Read16Fn>(t, 5)(h); }
    uint32_t U32BE(Handle h) const { return Slot<Read32Fn>(t, 6)(h); }
    uint64_t U64BE(Handle h) const { return Slot<Read64Fn>(t, 7)(h); }
    uint16_t U16LE(Handle h) const { return Slot<Read16Fn>(t, 8)(h); }
    uint32_t U32LE(Handle h) const { return Slot<Read32Fn>(t, 9)(h); }
    uint64_t U64LE(Handle h) const { return Slot<Read64Fn>(t, 10)(h); }
    int32_t Block(Handle h, void* d, int32_t n) const { return Slot<ReadBlockFn>(t, 11)(h, d, n); }
    int64_t Position(Handle h) const { return Slot<Size64Fn>(t, 12)(h); }
    int32_t Seek(Handle h, int64_t p) const { return Slot<SeekFn>(t, 13)(h, p); }
};

// The export counterpart of In. SetSize takes slot 4, so everything after it sits one slot later
// than its reading partner: typed writes use 5 to 11 where typed reads use 4 to 10. Writes, Seek,
// SetSize and Flush answer 1 for success and 0 for failure.
struct Out {
    const void* t = GetExportStreamTable();
    Handle Create(const std::u16string& path) const { return Slot<CreateFn>(t, 1)(path.data(), int32_t(path.size())); }
    void Destroy(Handle h) const { Slot<DestroyFn>(t, 2)(h); }
    int64_t Size(Handle h) const { return Slot<Size64Fn>(t, 3)(h); }
    int32_t SetSize(Handle h, int64_t s) const { return Slot<SetSizeFn>(t, 4)(h, s); }
    int32_t U8(Handle h, uint8_t v) const { return Slot<Write8Fn>(t, 5)(h, v); }
    int32_t U16BE(Handle h, uint16_t v) const { return Slot<Write16Fn>(t, 6)(h, v); }
    int32_t U32BE(Handle h, uint32_t v) const { return Slot<Write32Fn>(t, 7)(h, v); }
    // A 64-bit value crosses the table as two 32-bit halves, low half first, whichever byte order
    // is written. 0x0102030405060708 is passed as 0x05060708, then 0x01020304.
    int32_t U64BE(Handle h, uint64_t v) const { return Slot<Write64Fn>(t, 8)(h, uint32_t(v), uint32_t(v >> 32)); }
    int32_t U16LE(Handle h, uint16_t v) const { return Slot<Write16Fn>(t, 9)(h, v); }
    int32_t U32LE(Handle h, uint32_t v) const { return Slot<Write32Fn>(t, 10)(h, v); }
    int32_t U64LE(Handle h, uint64_t v) const { return Slot<Write64Fn>(t, 11)(h, uint32_t(v), uint32_t(v >> 32)); }
    int32_t Block(Handle h, const void* s, int32_t n) const { return Slot<WriteBlockFn>(t, 12)(h, s, n); }
    int64_t Position(Handle h) const { return Slot<Size64Fn>(t, 13)(h); }
    int32_t Seek(Handle h, int64_t p) const { return Slot<SeekFn>(t, 14)(h, p); }
    int32_t Flush(Handle h) const { return Slot<FlushFn>(t, 15)(h); }
};

// Takes ints so that values above 127 can be listed without a narrowing error, and builds the
// string byte by byte so that zero bytes would count as content.
std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(char(v));
    return s;
}

// Gives each test the folder C:\pf and both tables. Content and Put reach the same files through
// standard streams on the Unix path, so what the tables wrote or will read is checked
// independently of them.
class PlugInFileStreamTest : public ::testing::Test {
protected:
    void SetUp() override { CreateFolderTree(ZTString(u"C:\\pf")); }

    static std::u16string W(const std::string& name) { return u"C:\\pf\\" + w32c::Utf8ToUtf16(name); }
    static std::string Unix(const std::u16string& path) { return w32c::ToUnixPath(path, true); }
    // Sees only what has already left the writer's buffer. A file that cannot be opened also gives
    // an empty string, so an empty result alone does not prove that the file exists.
    static std::string Content(const std::u16string& path) {
        std::ifstream in(Unix(path), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static void Put(const std::u16string& path, const std::string& bytes) {
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before the next line of a test runs. Earlier content is replaced.
        std::ofstream(Unix(path), std::ios::binary) << bytes;
    }

    In in;
    Out out;
};

} // namespace

TEST_F(PlugInFileStreamTest, TablesStartWithTheirSizeAndFillEverySlot) {
    EXPECT_EQ(GetImportStreamTable(), GetImportStreamTable());
    EXPECT_EQ(GetExportStreamTable(), GetExportStreamTable());
    // One size word and 13 functions for import, one size word and 15 functions for export. Adding
    // a slot changes these numbers and the loop bounds below.
    EXPECT_EQ(SizeSlot(in.t), 14 * sizeof(void*));
    EXPECT_EQ(SizeSlot(out.t), 16 * sizeof(void*));
    // DestroyFn merely serves as some function pointer type for the null check; nothing is called
    // through it.
    for (int n = 1; n < 14; ++n) EXPECT_NE(Slot<DestroyFn>(in.t, n), nullptr) << n;
    for (int n = 1; n < 16; ++n) EXPECT_NE(Slot<DestroyFn>(out.t, n), nullptr) << n;
}

// Each case writes one value, compares the raw bytes in the file, then reads the value back. The
// raw comparison matters: a writer and a reader that both used the wrong order would still agree
// with each other. The 0xF1 top byte sets the highest bit, so a half widened with its sign would
// be noticed.
TEST_F(PlugInFileStreamTest, TypedValuesReachTheFileInTheirByteOrder) {
    struct Case {
        const char* name;
        int (*write)(const Out&, Handle);
        uint64_t (*read)(const In&, Handle);
        std::string bytes;
        uint64_t value;
    };
    const Case cases[] = {
        {"u8", [](const Out& o, Handle h) { return o.U8(h, 0xA5); },
         [](const In& i, Handle h) -> uint64_t { return i.U8(h); }, Bytes({0xA5}), 0xA5},
        {"u16be", [](const Out& o, Handle h) { return o.U16BE(h, 0x0102); },
         [](const In& i, Handle h) -> uint64_t { return i.U16BE(h); }, Bytes({1, 2}), 0x0102},
        {"u32be", [](const Out& o, Handle h) { return o.U32BE(h, 0x01020304); },
         [](const In& i, Handle h) -> uint64_t { return i.U32BE(h); }, Bytes({1, 2, 3, 4}), 0x01020304},
        {"u64be", [](const Out& o, Handle h) { return o.U64BE(h, 0x0102030405060708); },
         [](const In& i, Handle h) { return i.U64BE(h); }, Bytes({1, 2, 3, 4, 5, 6, 7, 8}), 0x0102030405060708},
        {"u16le", [](const Out& o, Handle h) { return o.U16LE(h, 0x0102); },
         [](const In& i, Handle h) -> uint64_t { return i.U16LE(h); }, Bytes({2, 1}), 0x0102},
        {"u32le", [](const Out& o, Handle h) { return o.U32LE(h, 0x01020304); },
         [](const In& i, Handle h) -> uint64_t { return i.U32LE(h); }, Bytes({4, 3, 2, 1}), 0x01020304},
        {"u64le", [](const Out& o, Handle h) { return o.U64LE(h, 0xF102030405060708); },
         [](const In& i, Handle h) { return i.U64LE(h); }, Bytes({8, 7, 6, 5, 4, 3, 2, 0xF1}), 0xF102030405060708},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::u16string path = W(c.name);
        Handle w = out.Create(path);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(c.write(out, w), 1);
        // The position counts bytes already accepted, even though the stream has not been closed
        // yet.
        EXPECT_EQ(out.Position(w), int64_t(c.bytes.size()));
        // Closing writes out what is still buffered, so it has to come before the file is looked
        // at.
        out.Destroy(w);
        EXPECT_EQ(Content(path), c.bytes);

        Handle r = in.Create(path);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(in.Size(r), int64_t(c.bytes.size()));
        EXPECT_EQ(c.read(in, r), c.value);
        EXPECT_EQ(in.Position(r), int64_t(c.bytes.size()));
        in.Destroy(r);
    }
}

// The file holds the bytes 01 02. Read as big-endian they are 0x0102 and, after going back to the
// start, as little-endian 0x0201.
TEST_F(PlugInFileStreamTest, OneValueReadsInBothByteOrders) {
    Handle w = out.Create(W("order"));
    out.U16BE(w, 0x0102);
    out.Destroy(w);

    Handle r = in.Create(W("order"));
    EXPECT_EQ(in.U16BE(r), 0x0102);
    EXPECT_EQ(in.Seek(r, 0), 1);
    EXPECT_EQ(in.Position(r), 0);
    EXPECT_EQ(in.U16LE(r), 0x0201);
    in.Destroy(r);
}

TEST_F(PlugInFileStreamTest, MixedRecordAndLargeBlocksRoundTrip) {
    std::vector<uint8_t> big(200000);
    // i * 7 alone repeats every 256 bytes. The added i >> 9 shifts the pattern by one every 512
    // bytes, so a chunk that lands one such step away does not match.
    for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 7 + (i >> 9));
    const std::u16string path = W("mixed");

    Handle w = out.Create(path);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(out.U32LE(w, 0xDEADBEEF), 1);
    EXPECT_EQ(out.Block(w, big.data(), int32_t(big.size())), 1);
    EXPECT_EQ(out.Block(w, "tail", 4), 1);
    // A null pointer is accepted when the count is 0; with a count of 1 it is refused, as
    // WriteFailuresAnswerZero shows.
    EXPECT_EQ(out.Block(w, nullptr, 0), 1);
    EXPECT_EQ(out.Seek(w, 0), 1);  // patch the header after the fact
    EXPECT_EQ(out.U32BE(w, 0x0A0B0C0D), 1);
    EXPECT_EQ(out.Flush(w), 1);
    // The flush makes the bytes visible while the writer is still open. The second header
    // overwrote the first instead of adding to it, so the size is 4 + 200000 + 4 = 200008.
    EXPECT_EQ(Content(path).size(), 4 + big.size() + 4);
    out.Destroy(w);

    Handle r = in.Create(path);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(in.U32BE(r), 0x0A0B0C0Du);
    std::vector<uint8_t> back(big.size());
    EXPECT_EQ(in.Block(r, back.data(), int32_t(back.size())), 1);
    EXPECT_EQ(back, big);
    char tail[4] = {};
    EXPECT_EQ(in.Block(r, tail, 4), 1);
    EXPECT_EQ(std::string(tail, 4), "tail");
    // Offset 2 is the middle of the header 0A 0B 0C 0D, so the next two bytes give 0x0C0D, even
    // after reading has gone on to the end.
    EXPECT_EQ(in.Seek(r, 2), 1);
    EXPECT_EQ(in.U16BE(r), 0x0C0D);
    in.Destroy(r);
}

TEST_F(PlugInFileStreamTest, SizeCountsBufferedBytes) {
    const std::u16string path = W("size");
    Handle w = out.Create(path);
    out.Block(w, "abcdef", 6);
    EXPECT_EQ(Content(path), "");  // still in the writer's buffer
    // Asking for the size also writes the buffer out, which is why the same file that was empty a
    // line earlier holds all six bytes afterwards.
    EXPECT_EQ(out.Size(w), 6);
    EXPECT_EQ(Content(path), "abcdef");
    out.Destroy(w);
}

// Opening for export does not truncate. Writing four bytes over 0123456789 leaves 456789 behind
// them, so a plug-in that writes a shorter file must call SetSize to cut off the old tail.
TEST_F(PlugInFileStreamTest, ExistingFileKeepsItsTailUnlessTheSizeIsSet) {
    for (bool setSize : {false, true}) {
        SCOPED_TRACE(setSize);
        const std::u16string path = W("ten");
        // Written anew on each pass, because the previous pass has changed the file.
        Put(path, "0123456789");
        Handle w = out.Create(path);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(out.Position(w), 0);
        // In big-endian order these four bytes are the letters ABCD.
        out.U32BE(w, 0x41424344);
        if (setSize) {
            EXPECT_EQ(out.SetSize(w, 4), 1);
        }
        out.Destroy(w);
        EXPECT_EQ(Content(path), setSize ? "ABCD" : "ABCD456789");
    }
}

TEST_F(PlugInFileStreamTest, PathIsTakenFromTheGivenUnitCount) {
    const std::u16string name = W("図面.bin");
    const std::u16string padded = name + u"-not-part-of-the-path";
    // Calls the slot directly, since Out::Create would pass the length of the whole padded string.
    // The text goes on after the counted units, so a callee that looked for a terminator would
    // create a file with another name.
    Handle w = Slot<CreateFn>(out.t, 1)(padded.data(), int32_t(name.size()));
    ASSERT_NE(w, nullptr);
    out.U8(w, 7);
    out.Destroy(w);
    EXPECT_EQ(Content(name), Bytes({7}));
}

// Import needs an existing file and export an existing folder. A null path is refused whatever its
// count, and so is a negative count. The caller gets only a null handle, with no reason for the
// failure.
TEST_F(PlugInFileStreamTest, CreateAnswersNullWhenTheFileCannotBeOpened) {
    EXPECT_EQ(in.Create(W("missing")), nullptr);
    EXPECT_EQ(out.Create(u"C:\\pf\\no such folder\\f"), nullptr);
    EXPECT_EQ(Slot<CreateFn>(in.t, 1)(nullptr, 0), nullptr);
    EXPECT_EQ(Slot<CreateFn>(in.t, 1)(nullptr, 5), nullptr);
    EXPECT_EQ(Slot<CreateFn>(out.t, 1)(u"x", -1), nullptr);

    Put(W("held"), "x");
    Handle r = in.Create(W("held"));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(out.Create(W("held")), nullptr);  // a writer shares with no reader
    // The reader has to go first; the same export Create that just failed then succeeds.
    in.Destroy(r);
    Handle w = out.Create(W("held"));
    EXPECT_NE(w, nullptr);
    out.Destroy(w);
}

// A read that needs more bytes than are left takes none of them. After the first two bytes one
// remains, so each wider read answers 0 and the position stays at 2. Since 0 is also a valid
// value, a caller tells the two apart by the position or size.
TEST_F(PlugInFileStreamTest, ReadingPastTheEndAnswersZeroAndKeepsThePosition) {
    Put(W("short"), Bytes({1, 2, 3}));
    Handle r = in.Create(W("short"));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(in.U16BE(r), 0x0102);
    EXPECT_EQ(in.U16BE(r), 0);
    EXPECT_EQ(in.U16LE(r), 0);
    EXPECT_EQ(in.U32BE(r), 0u);
    EXPECT_EQ(in.U32LE(r), 0u);
    EXPECT_EQ(in.U64BE(r), 0u);
    EXPECT_EQ(in.U64LE(r), 0u);
    char block[2] = {};
    EXPECT_EQ(in.Block(r, block, 2), 0);
    EXPECT_EQ(in.Block(r, block, -1), 0);
    EXPECT_EQ(in.Position(r), 2);
    EXPECT_EQ(in.U8(r), 3);  // the stream still works after a failure
    EXPECT_EQ(in.U8(r), 0);
    // Seeking beyond the end succeeds; it is the read after it that answers 0.
    EXPECT_EQ(in.Seek(r, 100), 1);
    EXPECT_EQ(in.U8(r), 0);
    in.Destroy(r);
}

// Destroy ignores a null handle. Size and Position answer -1, because 0 would be a valid answer
// for an empty file or its start, while the other calls answer 0.
TEST_F(PlugInFileStreamTest, NullHandleAnswersFailureEverywhere) {
    in.Destroy(nullptr);
    out.Destroy(nullptr);
    EXPECT_EQ(in.Size(nullptr), -1);
    EXPECT_EQ(in.Position(nullptr), -1);
    EXPECT_EQ(in.U8(nullptr), 0);
    EXPECT_EQ(in.U64BE(nullptr), 0u);
    EXPECT_EQ(in.Seek(nullptr, 0), 0);
    char b[1];
    EXPECT_EQ(in.Block(nullptr, b, 1), 0);
    EXPECT_EQ(out.Size(nullptr), -1);
    EXPECT_EQ(out.Position(nullptr), -1);
    EXPECT_EQ(out.SetSize(nullptr, 0), 0);
    EXPECT_EQ(out.U8(nullptr, 1), 0);
    EXPECT_EQ(out.U64LE(nullptr, 1), 0);
    EXPECT_EQ(out.Block(nullptr, "x", 1), 0);
    EXPECT_EQ(out.Seek(nullptr, 0), 0);
    EXPECT_EQ(out.Flush(nullptr), 0);
}

// Bad arguments fail at once, but a bad position shows up late: the seek and the buffered write
// both answer 1, and the failure appears at the flush. A 1 from a write therefore does not mean
// that the byte is in the file.
TEST_F(PlugInFileStreamTest, WriteFailuresAnswerZero) {
    Handle w = out.Create(W("bad"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(out.Block(w, "x", -1), 0);
    EXPECT_EQ(out.Block(w, nullptr, 1), 0);
    EXPECT_EQ(out.SetSize(w, -1), 0);
    EXPECT_EQ(out.Seek(w, -5), 1);  // the writer only notes where the next write goes
    EXPECT_EQ(out.U8(w, 1), 1);     // buffered
    EXPECT_EQ(out.Flush(w), 0);     // cannot be put before the start of the file
    // Size has to write the buffer out first, so it fails for the same reason as the flush.
    EXPECT_EQ(out.Size(w), -1);
    // Destroy returns nothing, so a byte that could not be written is lost without a report; only
    // the empty file shows it. A plug-in that needs to know must call Flush before it.
    out.Destroy(w);
    EXPECT_EQ(Content(W("bad")), "");
}
