/*
 * Covers the in-memory stream, the buffered reader and writer on top of it, and the string records
 * they carry. RecordingStream serves as source or target and logs each transfer, so the tests can
 * check how the buffers are used as well as the resulting bytes. CodeOf turns a thrown exception
 * into its code and gives -1 when nothing was thrown. Code 1 comes from the reader when it can't
 * supply the bytes, 2 from a rejected argument or range, and 100 and 101 from RecordingStream
 * itself. RecordingStream moves its position on a transfer while ZTDataStream doesn't, and the
 * reader and writer have to work over both.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTExportStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/foundation/ZTString.h"
#include "framework/foundation/tests/ExceptionTestKit.h"

using namespace Zantor;
using exceptiontest::CodeOf;

namespace {

using Bytes = std::vector<uint8_t>;

// A stream over a vector with a chosen preferred size, recording every transfer it is asked for. Read
// and Write move the position, as a file does.
class RecordingStream : public ZTStream {
public:
    struct SCall {
        char op;
        int64_t position;
        int32_t count;
        friend bool operator==(const SCall&, const SCall&) = default;
    };

    // The tests choose a small preferred size such as 16 because the reader and writer size their
    // buffers by it, which makes loads and flushes easy to count.
    explicit RecordingStream(Bytes bytes = {}, int32_t preferred = 16, bool writable = true, bool readable = true)
        : ZTStream(preferred, writable, readable), data(std::move(bytes)) {}

    void Write(const void* bytes, int32_t count) override {
        // Logged before a failure can be thrown, so refused transfers appear in calls too.
        calls.push_back({'w', position, count});
        if (failWrites) throw ZTException(101, "", 0, "");
        // A write that starts past the end fills the gap with zeros, since resize zeroes the new
        // bytes.
        if (size_t(position + count) > data.size()) data.resize(size_t(position + count));
        std::memcpy(data.data() + position, bytes, size_t(count));
        position += count;
    }
    void Read(void* buffer, int32_t count) override {
        calls.push_back({'r', position, count});
        if (failReads) throw ZTException(100, "", 0, "");
        // A read that doesn't fit is refused whole: nothing is copied and the position stays.
        if (position + count > int64_t(data.size())) throw ZTException(100, "", 0, "");
        std::memcpy(buffer, data.data() + position, size_t(count));
        position += count;
    }
    void Seek(int64_t p) override { position = p; }
    int64_t GetPosition() const override { return position; }
    void SetSize(int64_t size) override { data.resize(size_t(size)); }
    int64_t GetSize() const override { return int64_t(data.size()); }

    int Reads() const {
        int n = 0;
        for (const auto& c : calls) n += c.op == 'r';
        return n;
    }

    Bytes data;
    int64_t position = 0;
    std::vector<SCall> calls;
    bool failWrites = false;
    bool failReads = false;
};

Bytes Sequence(size_t n) {
    Bytes b(n);
    // The i >> 8 term keeps blocks of 256 bytes from being equal: i * 7 alone repeats in its low
    // byte, whereas here index 0 gives 0 and index 256 gives 1. A read from the wrong block
    // therefore shows up.
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 7 + (i >> 8));
    return b;
}

std::shared_ptr<ZTDataStream> DataStreamOf(const Bytes& bytes) {
    auto s = std::make_shared<ZTDataStream>();
    // The stream's position is still 0 afterwards. An empty vector is skipped because its data()
    // may be null.
    if (!bytes.empty()) s->Write(bytes.data(), int32_t(bytes.size()));
    return s;
}

// Computes the expected big-endian value without the reader: {1, 2, 3, 4} at 0 gives 0x01020304.
// The caller must make sure that at + 3 is inside b.
uint32_t Big32Of(const Bytes& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

Bytes Contents(ZTDataStream& s) { return Bytes(s.GetBytes(), s.GetBytes() + s.GetSize()); }

} // namespace

// ---- ZTDataStream ----

TEST(ZTDataStream, WriteGrowsReadChecksAndPositionStays) {
    ZTDataStream s;
    EXPECT_EQ(s.GetPreferredBufferSize(), 65536);
    EXPECT_TRUE(s.IsReadable());
    EXPECT_TRUE(s.IsWritable());
    const uint8_t five[] = {1, 2, 3, 4, 5};
    s.Write(five, 5);
    EXPECT_EQ(s.GetSize(), 5);
    EXPECT_EQ(s.GetPosition(), 0);
    uint8_t six[6];
    // The stream holds five bytes. Its own range failure is code 2, unlike the code 1 the reader
    // gives at the end.
    EXPECT_EQ(CodeOf([&] { s.Read(six, 6); }), 2);
    s.Seek(3);
    s.Read(six, 2);
    EXPECT_EQ(six[0], 4);
    EXPECT_EQ(six[1], 5);
    EXPECT_EQ(s.GetPosition(), 3);
    // Overwrite inside, then write after a gap: the gap reads as zeros.
    s.Write(five, 1);
    s.Seek(8);
    s.Write(five, 2);
    EXPECT_EQ(Contents(s), (Bytes{1, 2, 3, 1, 5, 0, 0, 0, 1, 2}));
}

TEST(ZTDataStream, GrowthStaysProportionalToTheSize) {
    ZTDataStream s;
    const Bytes block(65536, 0x5A);
    for (int i = 0; i < 64; ++i) {
        s.Seek(int64_t(i) * 65536);
        s.Write(block.data(), int32_t(block.size()));
    }
    ZTData out;
    // Swapping the bytes out gives access to the ZTData and so to its capacity. The bound leaves
    // room for doubling but not for more overshoot than that.
    s.SwapData(out);
    EXPECT_EQ(out.GetSize(), 64 * 65536);
    EXPECT_LE(out.GetCapacity(), 2 * (64 * 65536 + 1024));
}

TEST(ZTDataStream, PositionAndSizeLimits) {
    ZTDataStream s;
    // 2^31 is the first value too large; the one below it is accepted as a position further down.
    const int64_t bad[] = {-1, int64_t(1) << 31, INT64_MAX};
    for (int64_t v : bad) {
        EXPECT_EQ(CodeOf([&] { s.Seek(v); }), 2) << v;
        EXPECT_EQ(CodeOf([&] { s.SetSize(v); }), 2) << v;
    }
    // Seeking far past the end is allowed and doesn't grow the stream, as the size of 0 below
    // confirms.
    s.Seek((int64_t(1) << 31) - 1);
    const uint8_t b = 1;
    EXPECT_EQ(CodeOf([&] { s.Write(&b, 1); }), 2); // would end at 2^31
    EXPECT_EQ(s.GetSize(), 0);
    s.Seek(0);
    EXPECT_EQ(CodeOf([&] { s.Write(&b, -1); }), 2);
    s.SetSize(100);
    EXPECT_EQ(s.GetSize(), 100);
    s.SetSize(3);
    EXPECT_EQ(s.GetSize(), 3);
}

TEST(ZTDataStream, SwapDataTakesTheBytesOut) {
    ZTDataStream s;
    s.Write("abc", 3);
    ZTData out(u8"xy", 2);
    // The exchange goes both ways: the stream is left with the two bytes that out held.
    s.SwapData(out);
    EXPECT_EQ(out.GetSize(), 3);
    EXPECT_EQ(std::memcmp(out.GetBytes(), "abc", 3), 0);
    EXPECT_EQ(s.GetSize(), 2);
}

// ---- ZTImportStream ----

TEST(ZTImportStream, ConstructionNeedsAReadableStream) {
    EXPECT_EQ(CodeOf([] { ZTImportStream r(nullptr); }), 2);
    EXPECT_EQ(CodeOf([] { ZTImportStream r(std::make_shared<RecordingStream>(Bytes{}, 16, true, false)); }), 2);
    auto s = std::make_shared<RecordingStream>(Sequence(4));
    ZTImportStream r(s);
    // Construction alone must not touch the source.
    EXPECT_TRUE(s->calls.empty());
    EXPECT_EQ(r.GetPosition(), 0);
    EXPECT_EQ(r.GetStreamSize(), 4);
}

TEST(ZTImportStream, ReadingPastTheEndKeepsThePosition) {
    ZTImportStream r(DataStreamOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(r.ReadUInt32BE(), 0x01020304u);
    EXPECT_EQ(r.ReadUInt32BE(), 0x05060708u);
    // Two bytes are left, so a four-byte read fails whole. It consumes nothing, which lets the
    // two-byte read below still get 9 and 10.
    EXPECT_EQ(CodeOf([&] { r.ReadUInt32BE(); }), 1);
    EXPECT_EQ(r.GetPosition(), 8);
    EXPECT_EQ(r.ReadUInt16BE(), 0x090A);
    EXPECT_EQ(CodeOf([&] { r.ReadUInt8(); }), 1);
    EXPECT_EQ(r.GetPosition(), 10);
}

TEST(ZTImportStream, SeekPastTheEndReadsNothingFromTheSource) {
    auto s = std::make_shared<RecordingStream>(Sequence(40));
    ZTImportStream r(s);
    // The seek itself succeeds; the failure comes with the read, and is found from the size
    // without asking the source.
    r.Seek(100);
    EXPECT_EQ(CodeOf([&] { r.ReadUInt8(); }), 1);
    EXPECT_EQ(s->Reads(), 0);
    EXPECT_EQ(r.GetPosition(), 100);
    r.Seek(39);
    EXPECT_EQ(r.ReadUInt8(), Sequence(40)[39]);
}

TEST(ZTImportStream, ByteOrders) {
    const Bytes b = {0, 0, 0, 1, 0, 0, 0, 2};
    ZTImportStream r(DataStreamOf(b));
    EXPECT_EQ(r.ReadUInt64BE(), (uint64_t(1) << 32) + 2);
    r.Seek(0);
    // The last byte, 2, becomes the most significant one when the same eight bytes are read in
    // little-endian order.
    EXPECT_EQ(r.ReadUInt64LE(), 0x0200000001000000u);
    r.Seek(0);
    EXPECT_EQ(r.ReadUInt32LE(), 0x01000000u);
    EXPECT_EQ(r.ReadUInt16LE(), 0);
    EXPECT_EQ(r.ReadUInt16LE(), 0x0200);

    // Holds 1.0 three times in a row: a big-endian float, a little-endian float and a
    // little-endian double.
    ZTImportStream f(DataStreamOf({0x3F, 0x80, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
    EXPECT_EQ(f.ReadFloatBE(), 1.0f);
    EXPECT_EQ(f.ReadFloatLE(), 1.0f);
    EXPECT_EQ(f.ReadDoubleLE(), 1.0);
    ZTImportStream d(DataStreamOf({0xBF, 0xF0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}));
    EXPECT_EQ(d.ReadDoubleBE(), -1.0);
    EXPECT_EQ(d.ReadInt64BE(), -2);
    d.Seek(8);
    EXPECT_EQ(d.ReadInt64LE(), int64_t(0xFEFFFFFFFFFFFFFF));
}

TEST(ZTImportStream, TypedReadsCallTheSourceOncePerBuffer) {
    auto s = std::make_shared<RecordingStream>(Sequence(64), 16);
    ZTImportStream r(s);
    for (int i = 0; i < 16; ++i) r.ReadUInt32BE();
    // 64 bytes through a 16-byte buffer: four loads.
    EXPECT_EQ(s->Reads(), 4);
    // A seek inside the buffered bytes costs nothing.
    r.Seek(60);
    EXPECT_EQ(r.ReadUInt32BE(), 0u | Sequence(64)[60] << 24 | Sequence(64)[61] << 16 | Sequence(64)[62] << 8 |
                                    Sequence(64)[63]);
    EXPECT_EQ(s->Reads(), 4);
}

TEST(ZTImportStream, BackwardSeekReadsOnlyTheMissingFront) {
    auto s = std::make_shared<RecordingStream>(Sequence(100), 16);
    ZTImportStream r(s);
    r.Seek(40);
    r.ReadUInt8(); // window 40..55
    s->calls.clear();
    r.Seek(34);
    EXPECT_EQ(r.ReadUInt8(), Sequence(100)[34]);
    ASSERT_EQ(s->calls.size(), 1u);
    // Bytes 34 to 39 are missing, hence a read of 6. The 16-byte window then covers 34 to 49, so
    // 49 is the last old byte that was kept.
    EXPECT_EQ(s->calls[0], (RecordingStream::SCall{'r', 34, 6}));
    // The kept part is still right.
    r.Seek(49);
    EXPECT_EQ(r.ReadUInt8(), Sequence(100)[49]);
    EXPECT_EQ(s->calls.size(), 1u);
}

TEST(ZTImportStream, LargeBlocksUseTheBufferedBytes) {
    const Bytes source = Sequence(200);
    auto s = std::make_shared<RecordingStream>(source, 16);
    ZTImportStream r(s);
    r.Seek(50);
    r.ReadUInt8(); // buffer holds 50..65
    s->calls.clear();
    r.Seek(40);
    Bytes block(40); // 40..79: starts before the buffered bytes and ends after them
    r.ReadBytes(block.data(), 40);
    EXPECT_EQ(block, Bytes(source.begin() + 40, source.begin() + 80));
    ASSERT_EQ(s->calls.size(), 2u);
    // The 40 bytes come from three places: 10 from the source (40..49), 16 from the buffer
    // (50..65) and 14 from the source again (66..79).
    EXPECT_EQ(s->calls[0], (RecordingStream::SCall{'r', 40, 10}));
    EXPECT_EQ(s->calls[1], (RecordingStream::SCall{'r', 66, 14}));
    EXPECT_EQ(r.GetPosition(), 80);
    EXPECT_EQ(r.ReadUInt8(), source[80]);
    // A block past the end throws before reading anything.
    r.Seek(180);
    s->calls.clear();
    // 180 + 21 is 201, one more than the source holds.
    EXPECT_EQ(CodeOf([&] { r.ReadBytes(block.data(), 21); }), 1);
    EXPECT_EQ(s->Reads(), 0);
    EXPECT_EQ(r.GetPosition(), 180);
}

TEST(ZTImportStream, FetchOfMoreThanTheBufferFails) {
    ZTImportStream r(std::make_shared<RecordingStream>(Sequence(100), 16));
    // Code 1 doesn't always mean the end of the data: the source has 100 bytes here, but 17 can't
    // lie in a 16-byte buffer together.
    EXPECT_EQ(CodeOf([&] { r.Fetch(17); }), 1);
    EXPECT_EQ(r.GetPosition(), 0);
    Bytes b(17);
    r.ReadBytes(b.data(), 17); // ReadBytes goes around the buffer instead
    const Bytes source = Sequence(100);
    EXPECT_EQ(b, Bytes(source.begin(), source.begin() + 17));
}

TEST(ZTImportStream, FailingSourceLeavesAUsableReader) {
    auto s = std::make_shared<RecordingStream>(Sequence(40), 16);
    ZTImportStream r(s);
    r.ReadUInt32BE();
    s->failReads = true;
    // Position 20 is outside the loaded bytes 0..15, so the next read has to go to the source.
    r.Seek(20);
    EXPECT_EQ(CodeOf([&] { r.ReadUInt8(); }), 100); // the source's own failure passes through
    s->failReads = false;
    EXPECT_EQ(r.GetPosition(), 20);
    EXPECT_EQ(r.ReadUInt8(), Sequence(40)[20]);
    // Sequential refill failing in the middle of the buffered bytes.
    r.Seek(24); // inside the bytes buffered from 20 on
    const int64_t at = 24;
    s->failReads = true;
    // The buffer holds 20..35. The first read takes 24..31 from it; the second needs 32..39, has
    // to refill and fails, leaving the position at 32.
    EXPECT_EQ(CodeOf([&] { r.ReadUInt64BE(); r.ReadUInt64BE(); }), 100);
    s->failReads = false;
    EXPECT_EQ(r.GetPosition(), at + 8);
    EXPECT_EQ(r.ReadUInt8(), Sequence(40)[at + 8]);
}

// A data stream is read in place: whatever changes its bytes or moves them after the reader took its
// window (an overwrite, growth that moves the bytes, a shrink, the bytes swapped out) is seen by the
// next read, and no read looks at bytes the stream has let go of.
TEST(ZTImportStream, DataStreamChangedThroughAnotherPathIsReadAsItIsNow) {
    const Bytes source = Sequence(64);
    auto s = DataStreamOf(source);
    ZTImportStream r(s);
    EXPECT_EQ(r.ReadUInt8(), source[0]);

    const uint8_t x = 0xA5;
    s->Seek(1);
    s->Write(&x, 1);
    // The reader took its window before the overwrite, so a private copy of the bytes would still
    // give the old value.
    EXPECT_EQ(r.ReadUInt8(), x);

    // Growth far past the capacity moves the bytes.
    const Bytes more = Sequence(1 << 16);
    s->Seek(64);
    s->Write(more.data(), int32_t(more.size()));
    r.Seek(60);
    EXPECT_EQ(r.ReadUInt32BE(), Big32Of(source, 60));
    // Position 64 is the first appended byte, which didn't exist when the reader was made.
    EXPECT_EQ(r.ReadUInt8(), more[0]);
    Bytes block(40);
    r.Seek(50);
    s->Seek(50);
    s->Write(&x, 1);
    // The block read must see the overwrite as well, even though the reader was positioned before
    // it happened.
    r.ReadBytes(block.data(), 40);
    EXPECT_EQ(block[0], x);

    s->SetSize(8);
    r.Seek(6);
    // These are the last two bytes left after the shrink to 8, so the read after them must fail.
    EXPECT_EQ(r.ReadUInt16BE(), uint16_t(source[6] << 8 | source[7]));
    EXPECT_EQ(CodeOf([&] { r.ReadUInt8(); }), 1);

    ZTData other(Sequence(300).data(), 300);
    s->SwapData(other);
    r.Seek(2);
    EXPECT_EQ(r.ReadUInt8(), Sequence(300)[2]);
    // The size is also asked of the stream anew and not remembered from construction.
    EXPECT_EQ(r.GetStreamSize(), 300);
}

// A class derived from the data stream keeps its own Read: the reader goes through it.
TEST(ZTImportStream, DerivedDataStreamIsReadThroughItsOwnRead) {
    class CountingDataStream : public ZTDataStream {
    public:
        void Read(void* buffer, int32_t count) override {
            ++reads;
            ZTDataStream::Read(buffer, count);
        }
        int reads = 0;
    };
    auto s = std::make_shared<CountingDataStream>();
    const Bytes source = Sequence(10);
    s->Write(source.data(), int32_t(source.size()));
    ZTImportStream r(s);
    EXPECT_EQ(r.ReadUInt32BE(), Big32Of(source, 0));
    // Reading the bytes in place would leave this at 0. One call for the four bytes shows that the
    // override is used and that its result is buffered.
    EXPECT_EQ(s->reads, 1);
}

// Every read through the reader answers what the source holds there, whatever the order.
TEST(ZTImportStream, RandomReadsMatchTheSource) {
    // The fixed seed repeats the same sequence in each run, so a failure can be reproduced.
    std::mt19937 rng(5);
    // With 23, values of 2, 4 and 8 bytes often straddle the edge of the buffer; 4096 holds the
    // whole source.
    for (int32_t preferred : {16, 23, 64, 4096}) {
        const Bytes source = Sequence(3000);
        auto s = std::make_shared<RecordingStream>(source, preferred);
        ZTImportStream r(s);
        int64_t pos = 0;
        for (int i = 0; i < 5000; ++i) {
            const int what = int(rng() % 10);
            if (what == 0) {
                // Goes up to 3099 while the source ends at 3000, so some reads start past the end.
                pos = int64_t(rng() % 3100);
                r.Seek(pos);
                continue;
            }
            // Mostly sizes of 1, 2, 4 or 8, otherwise 0 to 299, which includes empty reads and
            // blocks larger than the small buffers.
            const int32_t n = what < 8 ? int32_t(1 << (rng() % 4)) : int32_t(rng() % 300);
            Bytes got(size_t(n) + 1);
            // An empty read that starts past the end doesn't fit either, and is expected to fail
            // with code 1.
            const bool fits = pos + n <= int64_t(source.size());
            const int code = CodeOf([&] {
                if (n == 1) got[0] = r.ReadUInt8();
                else r.ReadBytes(got.data(), n);
            });
            if (!fits) {
                ASSERT_EQ(code, 1);
                ASSERT_EQ(r.GetPosition(), pos);
                continue;
            }
            // -1 means that no exception was thrown.
            ASSERT_EQ(code, -1);
            ASSERT_EQ(0, std::memcmp(got.data(), source.data() + pos, size_t(n))) << pos << " " << n;
            pos += n;
            ASSERT_EQ(r.GetPosition(), pos);
        }
    }
}

// ---- ZTExportStream ----

TEST(ZTExportStream, ConstructionNeedsAWritableStream) {
    EXPECT_EQ(CodeOf([] { ZTExportStream w(nullptr); }), 2);
    EXPECT_EQ(CodeOf([] { ZTExportStream w(std::make_shared<RecordingStream>(Bytes{}, 16, false, true)); }), 2);
}

TEST(ZTExportStream, BytesOfEveryWrite) {
    auto s = std::make_shared<ZTDataStream>();
    {
        ZTExportStream w(s);
        w.WriteUInt8(0xAB);
        w.WriteUInt16BE(0x0102);
        w.WriteUInt16LE(0x0102);
        w.WriteUInt32BE(0x01020304);
        w.WriteUInt32LE(0x01020304);
        w.WriteInt32BE(-2);
        w.WriteInt32LE(-2);
        w.WriteUInt64BE(0x0102030405060708);
        w.WriteUInt64LE(0x0102030405060708);
        w.WriteInt64BE(-2);
        w.WriteInt64LE(-2);
        w.WriteBytes("xyz", 3);
        // The 56 bytes written so far fit in the stream's preferred buffer of 65536, so nothing
        // forced a flush. The writer's destructor delivers them at the end of this block.
        EXPECT_EQ(s->GetSize(), 0); // nothing reaches the target before a flush
    }
    const Bytes expected = {0xAB, 1, 2, 2, 1, 1, 2, 3, 4, 4, 3, 2, 1, 0xFF, 0xFF, 0xFF, 0xFE, 0xFE, 0xFF, 0xFF, 0xFF,
                            1,    2, 3, 4, 5, 6, 7, 8, 8, 7, 6, 5, 4,    3,    2,    1,    0xFF, 0xFF, 0xFF, 0xFF,
                            0xFF, 0xFF, 0xFF, 0xFE, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'x', 'y', 'z'};
    EXPECT_EQ(Contents(*s), expected);
}

TEST(ZTExportStream, FloatBitsReadBackThroughTheFloatReads) {
    auto s = std::make_shared<ZTDataStream>();
    ZTExportStream w(s);
    const float f = -3.25f;
    // Too small for a normal double, so the test also covers a subnormal value, whose bits must
    // come back unchanged.
    const double d = 1e-310;
    uint32_t fb;
    uint64_t db;
    std::memcpy(&fb, &f, 4);
    std::memcpy(&db, &d, 8);
    w.WriteUInt32BE(fb);
    w.WriteUInt32LE(fb);
    w.WriteUInt64BE(db);
    w.WriteUInt64LE(db);
    // The writer is still alive when the reader starts, so its bytes have to be flushed by hand.
    w.Flush();
    ZTImportStream r(s);
    EXPECT_EQ(r.ReadFloatBE(), f);
    EXPECT_EQ(r.ReadFloatLE(), f);
    EXPECT_EQ(r.ReadDoubleBE(), d);
    EXPECT_EQ(r.ReadDoubleLE(), d);
}

TEST(ZTExportStream, OverwriteInsideTheBuffer) {
    auto s = std::make_shared<ZTDataStream>();
    ZTExportStream w(s);
    w.WriteUInt32BE(0x01020304);
    w.Seek(0);
    w.WriteUInt16BE(0xAABB);
    EXPECT_EQ(w.GetPosition(), 2);
    // All four buffered bytes are written, although the position has gone back to 2.
    EXPECT_EQ(w.FlushAndGetStreamSize(), 4);
    EXPECT_EQ(Contents(*s), (Bytes{0xAA, 0xBB, 3, 4}));
    // The position after the flush is the logical one, not the high-water mark.
    EXPECT_EQ(w.GetPosition(), 2);
    w.WriteUInt8(9);
    w.Flush();
    EXPECT_EQ(Contents(*s), (Bytes{0xAA, 0xBB, 9, 4}));
}

// The placeholder rule of length-prefixed records, with the placeholder already written out.
TEST(ZTExportStream, SeekBackBeforeTheBufferAndForwardAgain) {
    auto s = std::make_shared<RecordingStream>(Bytes{}, 16);
    {
        ZTExportStream w(s);
        w.WriteUInt32BE(0); // placeholder at 0
        // 44 bytes pass through a 16-byte buffer, so the placeholder has already left it when the
        // writer seeks back to 0.
        for (int i = 0; i < 40; ++i) w.WriteUInt8(uint8_t(i));
        const int64_t end = w.GetPosition();
        w.Seek(0);
        // end is 44, and the length excludes its own four bytes: 40.
        w.WriteUInt32BE(uint32_t(end - 4));
        // Without this seek the last byte would land at 4, on top of the first payload byte.
        w.Seek(end);
        w.WriteUInt8(0xEE);
    }
    Bytes expected = {0, 0, 0, 40};
    for (int i = 0; i < 40; ++i) expected.push_back(uint8_t(i));
    expected.push_back(0xEE);
    EXPECT_EQ(s->data, expected);
}

TEST(ZTExportStream, LargeBlocksGoStraightToTheTarget) {
    auto s = std::make_shared<RecordingStream>(Bytes{}, 16);
    ZTExportStream w(s);
    w.WriteUInt8(1);
    const Bytes block = Sequence(50);
    w.WriteBytes(block.data(), 50);
    w.WriteUInt8(2);
    w.Flush();
    ASSERT_EQ(s->calls.size(), 3u);
    // The buffered byte has to go out before the block to keep the order. The block then follows
    // as a single transfer instead of pieces of 16.
    EXPECT_EQ(s->calls[0], (RecordingStream::SCall{'w', 0, 1}));
    EXPECT_EQ(s->calls[1], (RecordingStream::SCall{'w', 1, 50}));
    EXPECT_EQ(s->calls[2], (RecordingStream::SCall{'w', 51, 1}));
    EXPECT_EQ(s->data.size(), 52u);
}

TEST(ZTExportStream, FailedFlushKeepsTheBytes) {
    auto s = std::make_shared<RecordingStream>(Bytes{}, 16);
    ZTExportStream w(s);
    w.WriteUInt32BE(0xDEADBEEF);
    s->failWrites = true;
    EXPECT_EQ(CodeOf([&] { w.Flush(); }), 101);
    s->failWrites = false;
    // The retry must write the same bytes to the same place, so a failed flush may neither drop
    // them nor move their start.
    w.Flush();
    EXPECT_EQ(s->data, (Bytes{0xDE, 0xAD, 0xBE, 0xEF}));
}

TEST(ZTExportStream, DestructorSwallowsAFailedFlush) {
    auto s = std::make_shared<RecordingStream>(Bytes{}, 16);
    s->failWrites = true;
    // The flush happens in the destructor at the end of the block. Destructors are noexcept by
    // default, so an exception leaving it would end the program.
    EXPECT_NO_THROW({
        ZTExportStream w(s);
        w.WriteUInt8(1);
    });
}

TEST(ZTExportStream, SetStreamSizeActsAtOnce) {
    auto s = std::make_shared<ZTDataStream>();
    ZTExportStream w(s);
    w.WriteUInt32BE(1);
    w.SetStreamSize(10);
    EXPECT_EQ(s->GetSize(), 10);
    // The four written bytes lie inside the new size, so this flush must leave it at 10.
    w.Flush();
    EXPECT_EQ(s->GetSize(), 10);
}

// Writes at random positions end up where a plain byte array says they should.
TEST(ZTExportStream, RandomWritesMatchAModel) {
    std::mt19937 rng(9);
    for (int32_t preferred : {16, 37, 4096}) {
        auto s = std::make_shared<RecordingStream>(Bytes{}, preferred);
        Bytes model;
        {
            ZTExportStream w(s);
            int64_t pos = 0;
            for (int i = 0; i < 4000; ++i) {
                const int what = int(rng() % 12);
                if (what == 0) {
                    // Seeks stay within what was written, so the model never has a gap to fill.
                    pos = model.empty() ? 0 : int64_t(rng() % model.size());
                    w.Seek(pos);
                    continue;
                }
                // About a quarter of these rounds flush; the rest fall through to a write.
                if (what == 1 && rng() % 4 == 0) {
                    w.Flush();
                    continue;
                }
                const int32_t n = what < 9 ? int32_t(1 << (rng() % 4)) : int32_t(rng() % 100);
                Bytes b(static_cast<size_t>(n));
                for (auto& x : b) x = uint8_t(rng());
                // Each value is put together so that its byte order lays b down unchanged: b[0] is
                // the high byte for the big-endian write and the low byte for the little-endian
                // one. Eight-byte writes go through WriteBytes.
                switch (n) {
                case 1: w.WriteUInt8(b[0]); break;
                case 2: w.WriteUInt16BE(uint16_t(b[0] << 8 | b[1])); break;
                case 4: w.WriteUInt32LE(uint32_t(b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24)); break;
                default: w.WriteBytes(b.data(), n); break;
                }
                // The model grows but never shrinks, since a write further back must keep the
                // bytes behind it.
                if (model.size() < size_t(pos + n)) model.resize(size_t(pos + n));
                if (n > 0) std::memcpy(model.data() + pos, b.data(), size_t(n));
                pos += n;
                ASSERT_EQ(w.GetPosition(), pos);
            }
        }
        // Compared after the writer's scope has closed, because its destructor flushes the last
        // bytes.
        EXPECT_EQ(s->data, model) << preferred;
    }
}

// ---- string records ----

TEST(StringRecord, WriteAndRecognise) {
    auto s = std::make_shared<ZTDataStream>();
    {
        ZTExportStream w(s);
        WriteString(w, ZTString(u"AB"));
        WriteString(w, ZTString());
    }
    // A record is a big-endian 32-bit count of UTF-16 units, not bytes, followed by the units in
    // big-endian order. An empty string is the count alone.
    EXPECT_EQ(Contents(*s), (Bytes{0, 0, 0, 2, 0, 0x41, 0, 0x42, 0, 0, 0, 0}));
    {
        ZTImportStream r(s);
        EXPECT_TRUE(ReadStringEquals(r, ZTString(u"AB")));
        // A match leaves the reader behind the record, 4 + 2 * 2 = 8, ready for the next one.
        EXPECT_EQ(r.GetPosition(), 8);
        EXPECT_TRUE(ReadStringEquals(r, ZTString()));
    }
    {
        ZTImportStream r(s);
        EXPECT_FALSE(ReadStringEquals(r, ZTString(u"ABC")));
        // Different lengths are settled by the count alone, so no unit is read.
        EXPECT_EQ(r.GetPosition(), 4);
    }
    {
        ZTImportStream r(s);
        EXPECT_FALSE(ReadStringEquals(r, ZTString(u"AX")));
        EXPECT_EQ(r.GetPosition(), 8);
    }
    {
        ZTImportStream r(s);
        EXPECT_FALSE(ReadStringEquals(r, ZTString(u"XB")));
        // The comparison stops behind the first unit that differs: 6 here, 8 above where the
        // second one differed. After a false result a caller that wants the next record has to
        // seek there itself.
        EXPECT_EQ(r.GetPosition(), 6);
    }
    {
        ZTImportStream r(DataStreamOf({0, 0, 0, 2, 0, 0x41}));
        // The count promises two units but one is there. Running out of data is a failure with
        // code 1, not a plain mismatch.
        EXPECT_EQ(CodeOf([&] { ReadStringEquals(r, ZTString(u"AB")); }), 1);
    }
}
