/*
 * Takes clip bodies apart and puts them together again: Body builds sub-chunks, LWClipParse turns
 * them into an LWClip with one pointer per kind, and the record is then serialised, dumped or
 * named. Other tests build clips from image references or paths and keep them in the clip list of
 * a Context. Parsing, sizing, serialising, dumping and freeing also run with a null context; the
 * tests of logging and the clip list use a real one. LWClipFree ends the use of each filled
 * record, after which the same variable can be filled again.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lightwave/LWClip.h"
#include "lightwave/LWOBSurfaceChunks.h"
#include "lightwave/tests/LWBodyBuilder.h"
#include "lightwave/tests/LWTestContext.h"

using lwtest::Body;
using lwtest::Context;

namespace {

std::string Dump(const LWClip& clip) {
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    LWClipDump(nullptr, &clip, out);
    // The text and its size are final only once the stream is closed, and the buffer then belongs
    // to the caller, who frees it.
    fclose(out);
    std::string s(text, size);
    free(text);
    return s;
}

std::vector<uint8_t> Serialised(LWClip& clip) {
    // Eight bytes more than the computed size let a serialiser that writes too much show it, as
    // the returned length and the bytes would then differ from the body.
    std::vector<uint8_t> bytes(size_t(LWClipSize(nullptr, &clip)) + 8, 0xEE);
    const int32_t n = LWClipSerialise(nullptr, bytes.data(), int32_t(bytes.size()), &clip);
    bytes.resize(size_t(n));
    return bytes;
}

// Every sub-chunk in the record's order and full form: parsing and serialising give the bytes back.
TEST(LWClip, EverySubChunkRoundTrips) {
    const Body body = Body()
                          .Sub("STIL", Body().S0("C:images/a.tga"))
                          .Sub("ISEQ", Body().U1(3).U1(1).U2(2).U2(0).U2(1).U2(9).S0("C:img/f").S0(".tga"))
                          .Sub("ANIM", Body().S0("C:m.avi").S0("AVI"))
                          .Sub("XREF", Body().U4(4).S0("other"))
                          .Sub("STCC", Body().U2(0xFFFE).U2(5).S0("C:c.tga"))
                          .Sub("CONT", Body().F4(0.5f).U2(3))
                          .Sub("BRIT", Body().F4(1.5f).U2(0))
                          .Sub("SATR", Body().F4(-1).U1(0xFF).U1(1).U2(2))
                          .Sub("HUE ", Body().F4(0.25f).U2(1))
                          .Sub("GAMM", Body().F4(2.2f).U2(0))
                          .Sub("NEGA", Body().U2(1))
                          .Sub("CROP", Body().F4(0).F4(0.1f).F4(0.9f).F4(1))
                          .Sub("ALPH", Body().U2(2))
                          .Sub("COMP", Body().U2(3).F4(0.75f).U2(4))
                          .Sub("IFLT", Body().S0("Blur").U2(7).U1(1).U1(2).U1(3))
                          .Sub("PFLT", Body().S0("Sharpen").U2(0))
                          .Sub("FLAG", Body().U4(0x80000001))
                          .Sub("TIME", Body().F4(0).F4(10).F4(30))
                          .Sub("AMOD", Body().U2(2));
    LWClip clip;
    LWClipParse(nullptr, body.Size(), body.Data(), &clip);
    ASSERT_NE(clip.satr, nullptr);
    // SATR holds its envelope as FF 01 00 02, the four-byte index form, which gives 0x010002
    // without the leading FF.
    EXPECT_EQ(clip.satr->envelope, 0x010002);
    // What follows the name and the flags is the filter's data. This content is 6 + 2 + 3 = 11
    // bytes, and the next sub-chunk follows without a pad byte, which the size and byte
    // comparisons below depend on.
    EXPECT_EQ(clip.iflt->dataLength, 3);
    // The field is signed: 0xFFFE reads as -2.
    EXPECT_EQ(clip.stcc->low, -2);
    EXPECT_EQ(LWClipSize(nullptr, &clip), body.Size());
    EXPECT_EQ(Serialised(clip), body.bytes);
    LWClipFree(nullptr, &clip);
    EXPECT_EQ(clip.stil, nullptr);
}

TEST(LWClip, DumpsFollowTheRecordOrder) {
    Body data;
    // Ten bytes fill one dump row of eight and start a second, which covers the separator left at
    // the end of a short row.
    for (int i = 0; i < 10; ++i) data.U1(uint8_t(i));
    const Body body = Body()
                          .Sub("FLAG", Body().U4(0x12))
                          .Sub("STIL", Body().S0("C:a.tga"))
                          .Sub("HUE ", Body().F4(0.5f).U2(2))
                          .Sub("IFLT", Body().S0("F").U2(1).Raw(data.bytes))
                          .Sub("AMOD", Body().U2(3));
    LWClip clip;
    LWClipParse(nullptr, body.Size(), body.Data(), &clip);
    // FLAG comes first in the body but near the end of the dump. The number in round brackets is
    // the content size, so IFLT has 2 for the name, 2 for the flags and 10 of data, 14 in all.
    EXPECT_EQ(Dump(clip),
              "[STIL] (8) <C:a.tga>\n"
              "[HUE ] (6) <0.500000> <2>\n"
              "[IFLT] (14) <F> <1>\n"
              "\t0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07\n"
              "\t0x08, 0x09, \n"
              "[FLAG] (4) <0x00000012>\n"
              "[AMOD] (2) <0x0003>\n");
    LWClipFree(nullptr, &clip);
}

TEST(LWClip, SizeMismatchesAreLoggedAndTheCursorPutRight) {
    Context c;
    char* text = nullptr;
    size_t size = 0;
    c->log = open_memstream(&text, &size);
    const Body body = Body()
                          .Sub("NEGA", Body().U2(1).U2(0xAAAA), 4)      // two bytes more than its field
                          .Sub("STIL", Body().S0("ab"), 2);             // two fewer: the cursor goes back
    LWClip clip;
    LWClipParse(c.get(), body.Size(), body.Data(), &clip);
    // Closing the stream makes text and size valid for the comparison; the pointer is then cleared
    // so that later calls with this context don't log to a closed stream.
    fclose(c->log);
    c->log = nullptr;
    EXPECT_EQ(std::string(text, size),
              "??? INVALIC ChunkBuff SIZE  2 bytes over\n"
              "??? INVALIC ChunkBuff SIZE  -2 bytes over\n"
              "??? UNKNOWN ChunkBuff 0\n");  // the two pad bytes, read again as a header
    free(text);
    EXPECT_EQ(clip.nega->value, 1);
    EXPECT_STREQ(clip.stil->name, "ab");
    LWClipFree(c.get(), &clip);
}

// An ANIM wins over an ISEQ, and an ISEQ over a STIL. The portable path becomes a native one: a
// backslash is put after the drive colon and each slash turns into a backslash.
TEST(LWClip, DisplayNamesTakeTheLastKindOfImage) {
    struct Case {
        Body body;
        const char* expected;
    } cases[] = {
        {Body().Sub("STIL", Body().S0("C:images/a.tga")), "C:\\images\\a.tga"},
        {Body().Sub("STIL", Body().S0("C:a.tga")).Sub("ISEQ", Body().U1(3).U1(0).U2(0).U2(0).U2(1).U2(5).S0("C:seq/f").S0(".tga")),
         "C:\\seq\\f (sequence)"},
        {Body()
             .Sub("STIL", Body().S0("C:a.tga"))
             .Sub("ISEQ", Body().U1(3).U1(0).U2(0).U2(0).U2(1).U2(5).S0("C:f").S0(".tga"))
             .Sub("ANIM", Body().S0("C:movies/m.avi").S0("AVI")),
         "C:\\movies\\m.avi"},
        {Body().Sub("STIL", Body().S0("C:\x95\x5C/\x83\x5C.tga")), "C:\\\x95\x5C\\\x83\x5C.tga"},
    };
    // In the last case 0x5C is the second byte of two double-byte characters, so it must stay part
    // of them and not count as a separator.
    for (auto& k : cases) {
        LWClip clip;
        LWClipParse(nullptr, k.body.Size(), k.body.Data(), &clip);
        char name[LW_NAME_SIZE];
        EXPECT_STREQ(LWClipDisplayName(nullptr, &clip, name, sizeof name), k.expected);
        LWClipFree(nullptr, &clip);
    }
}

LWOBImageRef Image(const char* name, bool sequence) {
    LWOBImageRef image{};
    strcpy(image.name, name);
    // The record is static because the returned reference keeps a pointer to it after this
    // function ends; all sequence references share it.
    static LWOBImageSequence imsq{6, 4, 0x1203, 7};
    if (sequence) image.sequence = &imsq;
    return image;
}

TEST(LWClip, ImageReferencesBecomeStillsOrSequences) {
    Context c;
    // The " (sequence)" ending belongs to the display form and must not reach the suffix, which
    // stays ".tga".
    LWOBImageRef frames = Image("C:images/frame001.tga (sequence)", true);
    LWClip clip;
    LWClipFromImage(c.get(), &clip, &frames);
    ASSERT_NE(clip.iseq, nullptr);
    // The digits are counted in the name: "001" gives 3.
    EXPECT_EQ(clip.iseq->digits, 3);
    EXPECT_STREQ(clip.iseq->prefix, "C:images/frame");
    EXPECT_STREQ(clip.iseq->suffix, ".tga");
    EXPECT_EQ(clip.iseq->offset, 4);
    // Only the low byte of 0x1203 is kept as the flags.
    EXPECT_EQ(clip.iseq->flags, 0x03);
    EXPECT_EQ(clip.iseq->reserved, 7);
    EXPECT_EQ(clip.iseq->start, 1);
    EXPECT_EQ(clip.iseq->end, 1);
    char name[LW_NAME_SIZE];
    EXPECT_STREQ(LWClipDisplayName(c.get(), &clip, name, sizeof name), "C:\\images\\frame (sequence)");
    LWClipFree(c.get(), &clip);

    // A digit in a folder ends the prefix there and counts.
    LWOBImageRef folders = Image("C:shots2/a05.tga", true);
    LWClipFromImage(c.get(), &clip, &folders);
    EXPECT_STREQ(clip.iseq->prefix, "C:shots");
    // The 2 of "shots2" and the 0 and 5 of "a05" make three.
    EXPECT_EQ(clip.iseq->digits, 3);
    LWClipFree(c.get(), &clip);

    LWOBImageRef still = Image("C:\\images\\wood.tga", false);
    LWClipFromImage(c.get(), &clip, &still);
    ASSERT_NE(clip.stil, nullptr);
    // This is the reverse of the display form: the backslash after the colon goes and the others
    // become slashes.
    EXPECT_STREQ(clip.stil->name, "C:images/wood.tga");
    LWClipFree(c.get(), &clip);

    // Added to the list once; the name found again gives the same index.
    const int32_t a = LWClipAddFromImage(c.get(), &frames);
    EXPECT_EQ(LWClipAddFromImage(c.get(), &frames), a);
    EXPECT_EQ(c.ops().ClipCount(c.get()), 1);
    EXPECT_STREQ(c.ops().ClipGet(c.get(), 0)->name, "C:\\images\\frame (sequence)");
}

TEST(LWClip, StillsAreAddedOnceWhateverTheCase) {
    Context c;
    const int32_t a = LWClipAddStill(c.get(), "C:\\Images\\Wood.tga");
    // Indices returned by the add and find calls start at 1, since 0 means not found, while
    // ClipGet takes a position starting at 0. The first clip is therefore index 1 at position 0.
    EXPECT_EQ(a, 1);
    EXPECT_EQ(LWClipAddStill(c.get(), "c:\\images\\WOOD.TGA"), a);
    EXPECT_EQ(c.ops().ClipCount(c.get()), 1);
    EXPECT_EQ(LWClipAddStill(c.get(), "C:\\other.tga"), 2);
    // The body holds the portable form; the display name is the native one.
    LWClipEntry* entry = c.ops().ClipGet(c.get(), 0);
    LWClip clip;
    LWClipParse(c.get(), entry->size, entry->data, &clip);
    EXPECT_STREQ(clip.stil->name, "C:Images/Wood.tga");
    LWClipFree(c.get(), &clip);
    // With the stored name emptied, the display name has to be worked out again from the body.
    c.ops().ClipSetName(c.get(), 0, "");
    char name[LW_NAME_SIZE];
    EXPECT_STREQ(LWClipGetDisplayName(c.get(), a, name, sizeof name), "C:\\Images\\Wood.tga");
    EXPECT_EQ(LWClipFindByDisplayName(c.get(), "c:\\images\\wood.TGA"), a);
    EXPECT_EQ(LWClipFindByDisplayName(c.get(), "C:\\none.tga"), 0);
    // An unknown index gives null and also empties the buffer, so an old name can't be taken for
    // the answer.
    EXPECT_EQ(LWClipGetDisplayName(c.get(), 9, name, sizeof name), nullptr);
    EXPECT_STREQ(name, "");
    // The argument is a position, not an index; 5 lies past the two entries and gives -1.
    EXPECT_EQ(LWClipRefreshName(c.get(), 0), 0);
    EXPECT_STREQ(c.ops().ClipGet(c.get(), 0)->name, "C:\\Images\\Wood.tga");
    EXPECT_EQ(LWClipRefreshName(c.get(), 5), -1);
}

// A body larger than 1,028 bytes is made whole, and long texts are cut at their fields.
TEST(LWClip, LargeBodiesAndLongTextsStayInTheirBuffers) {
    Context c;
    LWOBImageRef image{};
    // The last byte stays zero from the initialisation and ends the text.
    memset(image.name, 'x', sizeof image.name - 1);
    memcpy(image.name, "C:", 2);
    const int32_t index = LWClipAddFromImage(c.get(), &image);
    // An index has to be turned into a position before ClipGet can use it.
    LWClipEntry* entry = c.ops().ClipGet(c.get(), c.ops().ClipPosition(c.get(), index));
    ASSERT_NE(entry, nullptr);
    EXPECT_GT(entry->size, 1028);
    LWClip clip;
    LWClipParse(c.get(), entry->size, entry->data, &clip);
    EXPECT_EQ(strlen(clip.stil->name), size_t(LW_PATH_SIZE - 1));
    LWClipFree(c.get(), &clip);
    EXPECT_EQ(strlen(entry->name), size_t(LW_NAME_SIZE - 1));

    // The serialiser is told of 8 bytes out of 10, so the byte after its limit can be checked.
    std::vector<uint8_t> small(10, 0xEE);
    LWClip big{};
    big.stil = static_cast<LWClipStil*>(calloc(1, sizeof(LWClipStil)));
    strcpy(big.stil->name, "a-longer-name.tga");
    // The full size is returned even when it doesn't fit: 6 for the header and 17 characters plus
    // a terminator make 24.
    EXPECT_EQ(LWClipSerialise(nullptr, small.data(), 8, &big), 24);
    EXPECT_EQ(small[8], 0xEE);
    LWClipFree(nullptr, &big);
}

} // namespace
