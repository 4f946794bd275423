/*
 * Checks the big-endian readers and writers of the byte stream, which come as a memory family on
 * LWMemCursor and a file family on LWFileCursor. Most tests write known values, compare the bytes
 * with a hand-made table or with Python's struct module, then read them back and check the
 * returned size as well as the value. A memory cursor carries its position, the count consumed and
 * an overrun mark; a file cursor carries a mode, a running count and the ended and failed flags. A
 * cursor must be initialised before use, and a file cursor stores bytes only once its mode is 1.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "lightwave/LWByteStream.h"
#include "testkit/PythonOracle.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Runs a writer on a fresh memory cursor and returns just the bytes the cursor counted. The 0xAA
// fill makes a byte that was counted but never stored show up in the comparison.
Bytes Written(const std::function<void(LWMemCursor*)>& write, size_t room = 64) {
    Bytes buffer(room, 0xAA);
    LWMemCursor c;
    LWMemInit(&c, buffer.data(), int32_t(room));
    write(&c);
    buffer.resize(size_t(c.consumed));
    return buffer;
}

// An index below 0xFF00 takes two bytes; from 0xFF00 on it takes four, the first of them 0xFF. The
// limit lies there because the two-byte form of 0xFF00 would itself begin with 0xFF and be read as
// the start of a long index.
TEST(LWByteStream, VXWritesTwoOrFourBytesAsTheFormatSays) {
    struct Case {
        int32_t index;
        Bytes bytes;
    } cases[] = {
        {0, {0x00, 0x00}},
        {0xFEFF, {0xFE, 0xFF}},
        {0xFF00, {0xFF, 0x00, 0xFF, 0x00}},
        {0x123456, {0xFF, 0x12, 0x34, 0x56}},
    };
    for (const auto& k : cases) {
        int32_t returned = 0;
        EXPECT_EQ(Written([&](LWMemCursor* c) { returned = LWMemWriteVX(k.index, c); }), k.bytes) << k.index;
        EXPECT_EQ(returned, int32_t(k.bytes.size()));
        EXPECT_EQ(LWVXSize(k.index), int32_t(k.bytes.size()));
        // The file writer writes the same bytes and counts them.
        FILE* f = tmpfile();
        LWFileCursor fc;
        LWFileInit(&fc, f);
        // Without mode 1 the writers would count and leave the file empty, so the comparison below
        // would find no bytes.
        fc.mode = 1;
        // The file writer answers with the number of items, here 1, while the memory writer above
        // answers with bytes.
        EXPECT_EQ(LWFileWriteVX(k.index, &fc), 1);
        EXPECT_EQ(fc.count, int32_t(k.bytes.size()));
        // Going from writing to reading on one FILE needs a reposition in between; rewind also
        // flushes the bytes written.
        rewind(f);
        // Eight bytes are asked for although four is the longest form, so a surplus byte in the
        // file would fail the comparison.
        Bytes back(8);
        back.resize(fread(back.data(), 1, back.size(), f));
        EXPECT_EQ(back, k.bytes);
        // And both readers give the index back.
        rewind(f);
        int32_t read = -1;
        EXPECT_EQ(LWFileReadVX(&read, &fc), int32_t(k.bytes.size()));
        EXPECT_EQ(read, k.index);
        fclose(f);
        Bytes copy = k.bytes;
        LWMemCursor mc;
        LWMemInit(&mc, copy.data(), int32_t(copy.size()));
        read = -1;
        EXPECT_EQ(LWMemReadVX(&read, &mc), int32_t(k.bytes.size()));
        EXPECT_EQ(read, k.index);
        EXPECT_EQ(mc.overrun, 0u);
    }
    // The long form is accepted for an index that would fit the short one: 0xFF000005 without its
    // top byte is 5, and all four bytes are consumed.
    Bytes four = {0xFF, 0x00, 0x00, 0x05};
    LWMemCursor c;
    LWMemInit(&c, four.data(), 4);
    int32_t index = 0;
    EXPECT_EQ(LWMemReadVX(&index, &c), 4);
    EXPECT_EQ(index, 5);
    EXPECT_EQ(c.consumed, 4);
}

// The stored size is the text plus its terminator, rounded up to even. "AB" needs 3 bytes and gets
// a second zero to make 4, while "ABC" needs 4 and gets no pad.
TEST(LWByteStream, S0IsPaddedToAnEvenSize) {
    struct Case {
        const char* text;
        Bytes bytes;
    } cases[] = {
        {"", {0x00, 0x00}},
        {"A", {0x41, 0x00}},
        {"AB", {0x41, 0x42, 0x00, 0x00}},
        {"ABC", {0x41, 0x42, 0x43, 0x00}},
    };
    for (const auto& k : cases) {
        int32_t returned = 0;
        EXPECT_EQ(Written([&](LWMemCursor* c) { returned = LWMemWriteS0(k.text, c); }), k.bytes) << k.text;
        EXPECT_EQ(returned, int32_t(k.bytes.size()));
        EXPECT_EQ(LWPaddedStringSize(k.text), k.bytes.size());

        Bytes copy = k.bytes;
        copy.push_back(0x77);  // what follows must not be consumed
        LWMemCursor c;
        LWMemInit(&c, copy.data(), int32_t(copy.size()));
        char text[16];
        EXPECT_EQ(LWMemReadS0(text, sizeof text, &c), int32_t(k.bytes.size()));
        EXPECT_STREQ(text, k.text);

        FILE* f = tmpfile();
        fwrite(copy.data(), 1, copy.size(), f);
        rewind(f);
        LWFileCursor fc;
        LWFileInit(&fc, f);
        EXPECT_EQ(LWFileReadS0(text, sizeof text, &fc), int32_t(k.bytes.size()));
        EXPECT_STREQ(text, k.text);
        // Getting 0x77 next proves that the file reader took the pad byte too and went no further.
        EXPECT_EQ(fgetc(f), 0x77);
        fclose(f);
    }
}

TEST(LWByteStream, ID4ReadsFourCharactersAndATerminator) {
    // The four characters have no terminator in the data, so the zero that ends id must come from
    // the reader.
    Bytes body = {'S', 'U', 'R', 'F', 'x'};
    LWMemCursor c;
    LWMemInit(&c, body.data(), int32_t(body.size()));
    char id[5];
    EXPECT_EQ(LWMemReadID4(id, &c), 4);
    EXPECT_STREQ(id, "SURF");
    char text[5];
    // The high byte is the first character: 0x46, 0x41, 0x43, 0x45 are F, A, C, E.
    EXPECT_STREQ(LWIdToText(0x46414345u, text), "FACE");

    FILE* f = tmpfile();
    fwrite("LW", 1, 2, f);
    rewind(f);
    LWFileCursor fc;
    LWFileInit(&fc, f);
    // With the array full of 'z', the text can end after "LW" only if the reader puts a terminator
    // behind the two characters it got.
    memset(id, 'z', sizeof id);
    EXPECT_EQ(LWFileReadID4(id, &fc), 2);  // the end of the file stops it
    EXPECT_STREQ(id, "LW");
    EXPECT_EQ(fc.ended, 1);
    fclose(f);
}

// Values written by the library against Python's struct module (big-endian), and read back.
TEST(LWByteStream, NumbersMatchPythonStruct) {
    // A fixed seed repeats the same samples on each run, so a failure can be reproduced.
    std::mt19937 rng(7);
    std::vector<std::string> lines;
    std::vector<Bytes> ours;
    for (int i = 0; i < 40; ++i) {
        const uint16_t u2 = uint16_t(rng());
        const uint32_t u4 = uint32_t(rng());
        const float f4 = std::uniform_real_distribution<float>(-1e6f, 1e6f)(rng);
        const float v[3] = {f4, -f4 / 3, float(i)};
        char line[200];
        // %a prints a float exactly in hexadecimal and float.fromhex restores it, so no decimal
        // rounding can cause a difference in the last bits.
        snprintf(line, sizeof line, "%u %u %a %a %a %a", u2, u4, double(f4), double(v[0]), double(v[1]), double(v[2]));
        lines.push_back(line);
        ours.push_back(Written([&](LWMemCursor* c) {
            LWMemWriteU2(&u2, 1, c);
            LWMemWriteU4(&u4, 1, c);
            LWMemWriteF4(&f4, 1, c);
            LWMemWriteVEC12(v, 1, c);
        }));
        // Read back through the memory family.
        LWMemCursor c;
        // Each record is 2 + 4 + 4 + 12 = 22 bytes, and the four reads below must follow the order
        // of the writes.
        LWMemInit(&c, ours.back().data(), int32_t(ours.back().size()));
        uint16_t ru2;
        uint32_t ru4;
        float rf4, rv[3];
        EXPECT_EQ(LWMemReadU2(&ru2, 1, &c), 2);
        EXPECT_EQ(LWMemReadU4(&ru4, 1, &c), 4);
        EXPECT_EQ(LWMemReadF4(&rf4, 1, &c), 4);
        EXPECT_EQ(LWMemReadVEC12(rv, 1, &c), 12);
        EXPECT_EQ(ru2, u2);
        EXPECT_EQ(ru4, u4);
        EXPECT_EQ(rf4, f4);
        EXPECT_EQ(memcmp(rv, v, sizeof v), 0);
    }
    // The '>' in the format means big-endian without alignment padding, so Python packs the same
    // 22 bytes.
    const char* script =
        "import struct, sys\n"
        "for line in sys.stdin:\n"
        "    p = line.split()\n"
        "    b = struct.pack('>HIf3f', int(p[0]), int(p[1]), float.fromhex(p[2]), float.fromhex(p[3]),\n"
        "                    float.fromhex(p[4]), float.fromhex(p[5]))\n"
        "    print(b.hex())\n";
    auto answers = testkit::RunPython(script, lines);
    // The sizes must agree before the loop, which indexes answers by the positions of ours.
    ASSERT_EQ(answers.size(), ours.size());
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_EQ(testkit::Hex(ours[i].data(), ours[i].size()), answers[i]) << lines[i];
}

TEST(LWByteStream, FileReadersSwapAndReportShortReads) {
    FILE* f = tmpfile();
    const Bytes data = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    fwrite(data.data(), 1, data.size(), f);
    rewind(f);
    LWFileCursor c;
    LWFileInit(&c, f);
    uint16_t u2[2];
    EXPECT_EQ(LWFileReadU2(u2, 2, &c), 4);
    EXPECT_EQ(u2[0], 0x1234);
    EXPECT_EQ(u2[1], 0x5678);
    uint32_t u4;
    // An incomplete item counts for nothing: the answer is 0 and not 2, and the ended flag tells
    // why.
    EXPECT_EQ(LWFileReadU4(&u4, 1, &c), 0);  // two bytes remain
    EXPECT_EQ(c.ended, 1);
    fclose(f);
}

TEST(LWByteStream, FileSkipMovesOnlyForward) {
    FILE* f = tmpfile();
    fwrite("0123456789", 1, 10, f);
    // Starting at 4 leaves room to go back, so a skip of -3 that really moved would show as
    // position 1.
    fseek(f, 4, SEEK_SET);
    LWFileCursor c;
    LWFileInit(&c, f);
    for (int32_t n : {0, -3}) {
        // The requested distance is returned even when the file stays where it is, so the result
        // doesn't tell a caller that it moved.
        EXPECT_EQ(LWFileSkip(n, &c), n);
        EXPECT_EQ(ftell(f), 4);
    }
    EXPECT_EQ(LWFileSkip(3, &c), 3);
    EXPECT_EQ(ftell(f), 7);
    fclose(f);
}

// Unlike the file skip, a negative distance takes back both the position and the count: 6 - 4
// leaves 2. Going back within the body is no overrun.
TEST(LWByteStream, MemorySkipMovesBothWays) {
    Bytes body(10);
    LWMemCursor c;
    LWMemInit(&c, body.data(), 10);
    EXPECT_EQ(LWMemSkip(6, &c), 6);
    EXPECT_EQ(LWMemSkip(-4, &c), -4);
    EXPECT_EQ(c.consumed, 2);
    EXPECT_EQ(c.position, body.data() + 2);
    EXPECT_EQ(c.overrun, 0u);
}

// The writer runs once measuring and once writing; the count ends at twice the size, and the size the
// first pass learned is what the second writes.
TEST(LWByteStream, MeasureThenWriteLeavesTwiceTheCount) {
    FILE* f = tmpfile();
    LWFileCursor c;
    LWFileInit(&c, f);
    // The same calls serve both passes, and their return values must be the same whether the
    // cursor measures or writes.
    auto writer = [&](int32_t formSize) {
        const uint16_t u2[3] = {1, 2, 3};
        const float v[3] = {1, 2, 3};
        LWFileWriteU4Value(0x464F524D, &c);
        LWFileWriteU4Value(uint32_t(formSize), &c);
        EXPECT_EQ(LWFileWriteU2(u2, 3, &c), 3);
        // The result counts floats, so one vector gives 3.
        EXPECT_EQ(LWFileWriteVEC12(v, 1, &c), 3);
        LWFileWriteS0("name", &c);
        LWFileWriteVX(0x10000, &c);
    };
    writer(0);
    const int32_t total = c.count;
    // The name takes 4 characters, a terminator and a pad, which is 6, and 0x10000 needs the
    // four-byte index; the sum is 36.
    EXPECT_EQ(total, 4 + 4 + 6 + 12 + 6 + 4);
    EXPECT_EQ(ftell(f), 0);  // measuring wrote nothing
    c.mode = 1;
    // The size field leaves out its own four bytes and the id before it, so 36 bytes in total
    // store 28.
    writer(total - 8);
    // The count isn't reset between the passes, so it ends at 72 while the file holds 36 bytes.
    EXPECT_EQ(c.count, 2 * total);
    EXPECT_EQ(c.failed, 0);
    EXPECT_EQ(ftell(f), total);
    rewind(f);
    uint8_t head[8];
    ASSERT_EQ(fread(head, 1, 8, f), 8u);
    char expected[20];
    snprintf(expected, sizeof expected, "464f524d%08x", unsigned(total - 8));
    EXPECT_EQ(testkit::Hex(head, 8), expected);
    fclose(f);
}

TEST(LWByteStream, AFullDiskSetsTheFailedFlag) {
    // This Linux device opens normally and then refuses writes for lack of space.
    FILE* f = fopen("/dev/full", "wb");
    ASSERT_NE(f, nullptr);
    // Without buffering the refusal reaches the write call itself; with a buffer, these few bytes
    // would seem to be written until a flush.
    setvbuf(f, nullptr, _IONBF, 0);
    LWFileCursor c;
    LWFileInit(&c, f);
    c.mode = 1;
    const uint32_t values[4] = {1, 2, 3, 4};
    EXPECT_EQ(LWFileWriteU4(values, 4, &c), 0);
    EXPECT_EQ(c.failed, 1);
    EXPECT_EQ(c.count, 0);
    EXPECT_EQ(LWFileWriteS0("abc", &c), 0);
    EXPECT_EQ(c.failed, 1);  // never cleared
    fclose(f);
}

// Reads past the body give zeros and mark the cursor; writes past it write nothing.
TEST(LWByteStream, TheMemoryCursorKeepsToItsLimit) {
    Bytes body = {0x00, 0x01, 0x02};
    LWMemCursor c;
    LWMemInit(&c, body.data(), 3);
    uint32_t u4 = 0xFFFFFFFF;
    EXPECT_EQ(LWMemReadU4(&u4, 1, &c), 4);
    // No partial value is built from the three bytes present; the whole item becomes zero.
    EXPECT_EQ(u4, 0u);
    EXPECT_EQ(c.overrun, 1u);
    EXPECT_EQ(c.consumed, 4);  // callers looping while consumed < limit stop

    Bytes out(6, 0xEE);
    // The cursor is told of four bytes in a buffer of six, so a write past the limit would land in
    // the 0xEE bytes, where the comparison sees it.
    LWMemInit(&c, out.data(), 4);
    const uint32_t value = 0x01020304;
    LWMemWriteU4(&value, 1, &c);
    LWMemWriteU4(&value, 1, &c);
    EXPECT_EQ(c.overrun, 1u);
    EXPECT_EQ(out, (Bytes{1, 2, 3, 4, 0xEE, 0xEE}));

    // An S0 without a terminator stops at the limit.
    Bytes open = {'a', 'b', 'c'};
    LWMemInit(&c, open.data(), 3);
    char text[8];
    LWMemReadS0(text, sizeof text, &c);
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(c.overrun, 1u);

    // A negative skip before the start marks the cursor too.
    LWMemInit(&c, body.data(), 3);
    // The skip leaves the cursor one byte before the body, and the read that follows must give
    // zero without touching that memory.
    LWMemSkip(-1, &c);
    uint16_t u2 = 7;
    LWMemReadU2(&u2, 1, &c);
    EXPECT_EQ(u2, 0);
    EXPECT_EQ(c.overrun, 1u);
}

// A text longer than its field is cut at a character boundary; the whole S0 is still consumed.
TEST(LWByteStream, LongTextsAreCutAtACharacterBoundary) {
    // "ab" then the double-byte character 0x95 0x5C, then "c".
    Bytes body = {'a', 'b', 0x95, 0x5C, 'c', 0x00};
    // Capacity includes the terminator. Capacity 4 has room for three bytes, but the third would
    // be 0x95 without its second half, so the text stops at "ab" just as with 3.
    for (int32_t capacity : {3, 4, 5, 6}) {
        LWMemCursor c;
        LWMemInit(&c, body.data(), int32_t(body.size()));
        char text[8];
        memset(text, 0x55, sizeof text);
        EXPECT_EQ(LWMemReadS0(text, capacity, &c), 6);
        // The last literal is split because "\x5Cc" would be read as one longer hexadecimal
        // escape, c being a hex digit.
        const std::string expected = capacity <= 4 ? "ab" : capacity == 5 ? "ab\x95\x5C" : "ab\x95\x5C" "c";
        EXPECT_EQ(std::string(text), expected) << capacity;
        EXPECT_EQ(text[capacity], 0x55);  // nothing past the field

        FILE* f = tmpfile();
        fwrite(body.data(), 1, body.size(), f);
        rewind(f);
        LWFileCursor fc;
        LWFileInit(&fc, f);
        memset(text, 0x55, sizeof text);
        EXPECT_EQ(LWFileReadS0(text, capacity, &fc), 6);
        EXPECT_EQ(std::string(text), expected) << capacity;
        EXPECT_EQ(text[capacity], 0x55);
        fclose(f);
    }
}

TEST(LWByteStream, FileS0StopsAtTheEndOfTheFile) {
    FILE* f = tmpfile();
    fwrite("abcdef", 1, 6, f);
    rewind(f);
    LWFileCursor c;
    LWFileInit(&c, f);
    char text[4];
    // With no terminator in the file, all six characters are consumed; the field keeps three and
    // the rest are dropped.
    EXPECT_EQ(LWFileReadS0(text, sizeof text, &c), 6);
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(c.ended, 1);
    int32_t index = 9;
    EXPECT_EQ(LWFileReadVX(&index, &c), 0);
    // A failed read sets the index to 0 and doesn't leave the 9 in place.
    EXPECT_EQ(index, 0);
    fclose(f);
}

TEST(LWByteStream, Raw4CopiesWithoutSwapping) {
    const uint8_t items[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The count is in items of four bytes, so 2 items are 8 bytes, kept in the order they have in
    // memory.
    Bytes out = Written([&](LWMemCursor* c) { EXPECT_EQ(LWMemWriteRaw4(items, 2, c), 8); });
    EXPECT_EQ(out, Bytes(items, items + 8));
    uint8_t back[8];
    LWMemCursor c;
    LWMemInit(&c, out.data(), 8);
    EXPECT_EQ(LWMemReadRaw4(back, 2, &c), 8);
    EXPECT_EQ(memcmp(back, items, 8), 0);
}

} // namespace
