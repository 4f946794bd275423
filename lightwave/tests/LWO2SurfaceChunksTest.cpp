/*
 * Builds LWO2 surface bodies byte by byte, parses them into an LWO2SurfaceChunks, packs the record
 * again and compares the bytes and the log text with what is expected. A body already in the fixed
 * order and full form must come back unchanged, while the tables give the form that odd input
 * settles into. Expected sizes count six bytes in front of a sub-chunk's body, four for the id and
 * two for the length, with no pad byte after an odd body. A parsed record owns its parts, so each
 * one is released with LWO2SurfFree.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lightwave/LWByteStream.h"
#include "lightwave/LWO2SurfaceChunks.h"
#include "lightwave/tests/LWBodyBuilder.h"
#include "lightwave/tests/LWCapture.h"
#include "lightwave/tests/LWTestContext.h"

using lwtest::Body;
using lwtest::Capture;
using lwtest::Context;

namespace {

// Takes a tag of four characters and casts the result to int32_t, the type in which the tests
// compare ids.
constexpr int32_t Id(const char* t) { return int32_t(LWId(t[0], t[1], t[2], t[3])); }

// Asks for the size first, packs into a buffer of that size, and requires the packer to return the
// same number. ASSERT macros return without a value and would not compile in this function, so a
// mismatch is recorded and the test goes on.
std::vector<uint8_t> Packed(LWO2SurfaceChunks& s) {
    const int32_t size = LWO2SurfSize(nullptr, &s);
    // The eight spare bytes take in a small overrun, and the 0xEE fill shows it: the byte straight
    // after the packed data must still hold the fill.
    std::vector<uint8_t> bytes(size_t(size) + 8, 0xEE);
    EXPECT_EQ(LWO2SurfPack(nullptr, bytes.data(), &s), size);
    EXPECT_EQ(bytes[size_t(size)], 0xEE) << "packed past its size";
    bytes.resize(size_t(size));
    return bytes;
}

// Parses body with a context whose log is kept; returns the log.
std::string ParseLogged(const Body& body, LWO2SurfaceChunks& s) {
    Context c;
    Capture log;
    c->log = log.Stream();
    LWO2SurfParse(c.get(), body.Size(), body.Data(), &s);
    std::string text = log.Text();
    // Locals are destroyed in reverse order, so the capture goes before the context. Clearing the
    // pointer first keeps the context from holding a stream that is gone.
    c->log = nullptr;
    return text;
}

// The summary line expected at the end of a parse: the size of the body given, then the size the
// record would pack to. An unterminated three-byte CMNT gives (9 / 10), as the packed text gains
// its zero byte.
std::string SizeLine(int given, int computed) {
    return "***  SURFACE SIZE (" + std::to_string(given) + " / " + std::to_string(computed) + ")  ***\n";
}

// A block with every part in the packing order and full form.
Body FullBlock() {
    // AXIS is used at two levels, here inside the header with 2 and among the block's own parts
    // with 1, so a parser that mixed up the levels would fail the round trip.
    const Body header = Body()
                            .S0("\x80")
                            .Sub("CHAN", Body().Id("COLR"))
                            .Sub("NAME", Body().S0("layer"))
                            .Sub("OPAC", Body().U2(1).F4(0.5f).U2(2))
                            .Sub("ENAB", Body().U2(1))
                            .Sub("NEGA", Body().U2(0))
                            .Sub("AXIS", Body().U2(2));
    // SIZE carries its envelope in the long index form: a first byte of 0xFF, then the index in
    // three bytes. FF 01 00 00 is thus 0x10000, while CNTR and ROTA use the two-byte form.
    const Body map = Body()
                         .Sub("CNTR", Body().F4(1).F4(2).F4(3).U2(0))
                         .Sub("SIZE", Body().F4(4).F4(5).F4(6).U1(0xFF).U1(1).U2(0))
                         .Sub("ROTA", Body().F4(0).F4(0).F4(1).U2(0))
                         .Sub("FALL", Body().U2(1).F4(0.1f).F4(0.2f).F4(0.3f).U2(4))
                         .Sub("OREF", Body().S0("(none)"))
                         .Sub("CSYS", Body().U2(1));
    // ETPS mixes both index forms, so its count can't be derived from its length: the six bytes
    // hold a two-byte 3 and a four-byte 0x10000. FUNC ends in three data bytes after its padded
    // name, which makes its body odd.
    const Body parts = Body()
                           .Sub("IMAP", header)
                           .Sub("TMAP", map)
                           .Sub("PROJ", Body().U2(5))
                           .Sub("AXIS", Body().U2(1))
                           .Sub("FLAG", Body().U2(3))
                           .Sub("IMAG", Body().U2(7))
                           .Sub("WRAP", Body().U2(1).U2(2))
                           .Sub("WRPW", Body().F4(1).U2(0))
                           .Sub("WRPH", Body().F4(2).U2(0))
                           .Sub("VMAP", Body().S0("uv"))
                           .Sub("AAST", Body().U2(1).F4(1))
                           .Sub("PIXB", Body().U2(1))
                           .Sub("STCK", Body().U2(0).F4(0))
                           .Sub("TAMP", Body().F4(1).U2(0))
                           .Sub("COLR", Body().F4(1).F4(0).F4(0).U2(0))
                           .Sub("VALU", Body().F4(1).F4(2))
                           .Sub("FTPS", Body().F4(0.5f).F4(-1).F4(3))
                           .Sub("ITPS", Body().U2(0xFFFF).U2(4))
                           .Sub("ETPS", Body().U2(3).U1(0xFF).U1(1).U2(0))
                           .Sub("GRST", Body().F4(0))
                           .Sub("GREN", Body().F4(1))
                           .Sub("FUNC", Body().S0("Turbulence").U1(1).U1(2).U1(3));
    return Body().Sub("BLOK", parts);
}

// Every sub-chunk in the fixed order and full form: parsing and packing give the body back.
TEST(LWO2Surface, EverySubChunkRoundTrips) {
    const Body body = Body()
                          .Sub("COLR", Body().F4(0.2f).F4(0.4f).F4(0.6f).U2(0))
                          .Sub("LUMI", Body().F4(0.1f).U2(0))
                          .Sub("DIFF", Body().F4(1).U2(5))
                          .Sub("SPEC", Body().F4(0.3f).U2(0))
                          .Sub("REFL", Body().F4(0).U2(0))
                          .Sub("TRAN", Body().F4(0.5f).U2(1))
                          .Sub("TRNL", Body().F4(0).U2(0))
                          .Sub("SHRP", Body().F4(0).U2(0))
                          .Sub("GLOS", Body().F4(0.4f).U2(0))
                          .Sub("BUMP", Body().F4(1).U2(0))
                          .Sub("SMAN", Body().F4(1.5f))
                          .Sub("RFOP", Body().U2(1))
                          .Sub("SIDE", Body().U2(3))
                          .Sub("RIMG", Body().U2(2))
                          .Sub("RSAN", Body().F4(0).U2(0))
                          .Sub("RIND", Body().F4(1.3f).U2(0))
                          .Sub("CLRH", Body().F4(0).U2(0))
                          .Sub("TROP", Body().U2(2))
                          .Sub("TIMG", Body().U1(0xFF).U1(1).U2(2))
                          .Sub("TSAN", Body().F4(0).U2(0))
                          .Sub("CLRF", Body().F4(0).U2(0))
                          .Sub("ADTR", Body().F4(0).U2(0))
                          .Sub("GLOW", Body().U2(1).F4(1).U2(0).F4(2).U2(3))
                          .Sub("AVAL", Body().F4(0.5f))
                          .Sub("GVAL", Body().F4(0.5f).U2(0))
                          .Sub("LINE", Body().U2(1).F4(2).U2(0).F4(1).F4(1).F4(0).U2(0))
                          .Sub("LCOL", Body().F4(0).F4(0).F4(0).U2(0))
                          .Sub("LSIZ", Body().F4(1).U2(0))
                          .Sub("ALPH", Body().U2(1).F4(0.25f))
                          .Raw(FullBlock().bytes)
                          .Raw(FullBlock().bytes)
                          .Sub("CMNT", Body().S0("a note"))
                          .Sub("VCOL", Body().F4(1).U2(0).Id("RGBA").S0("paint"))
                          .Sub("RBLR", Body().F4(0).U2(0))
                          .Sub("TBLR", Body().F4(0).U2(0));
    LWO2SurfaceChunks s;
    const std::string log = ParseLogged(body, s);
    // Equal numbers mean that parsing lost nothing: the record would pack to just as many bytes as
    // were given.
    EXPECT_EQ(log, SizeLine(body.Size(), body.Size()));
    ASSERT_NE(s.diffuse, nullptr);
    EXPECT_EQ(s.diffuse->envelope, 5);
    // TIMG was written as FF 01 00 02, the long form, so the index is 0x10002.
    EXPECT_EQ(s.refractionImage->index, 0x10002);
    ASSERT_EQ(s.blockCount, 2);
    // The second of two equal blocks is examined, which also shows that the parser resumed at the
    // right place after the first one's odd-sized FUNC.
    const LWO2TextureBlock& b = s.blocks[1];
    EXPECT_EQ(b.headerType, Id("IMAP"));
    EXPECT_STREQ(b.header->ordinal, "\x80");
    EXPECT_EQ(b.header->channel->channelId, Id("COLR"));
    EXPECT_EQ(b.textureMap->scale->envelope, 0x10000);
    EXPECT_EQ(b.values->valueCount, 2);
    // ITPS values are signed 16-bit numbers, so 0xFFFF reads as -1.
    EXPECT_EQ(b.integerParameters->params[0], -1);
    EXPECT_EQ(b.envelopeParameters->paramCount, 2);
    EXPECT_EQ(b.envelopeParameters->params[1], 0x10000);
    EXPECT_EQ(b.function->dataSize, 3);
    EXPECT_STREQ(s.vertexColour->mapName, "paint");
    EXPECT_EQ(s.vertexColour->mapType, Id("RGBA"));
    EXPECT_EQ(Packed(s), body.bytes);
    LWO2SurfFree(nullptr, &s);
    // Releasing must also reset the record, leaving no stale pointer or count behind.
    const LWO2SurfaceChunks zero{};
    EXPECT_EQ(memcmp(&s, &zero, sizeof s), 0);
}

TEST(LWO2Surface, EmptyBodyGivesAnEmptyRecord) {
    LWO2SurfaceChunks s;
    memset(&s, 0xAB, sizeof s);  // whatever the caller's record held
    // A null context, a null body and a size of zero are accepted together. The fill above proves
    // that the parser clears the record itself and doesn't rely on the caller to do so.
    LWO2SurfParse(nullptr, 0, nullptr, &s);
    const LWO2SurfaceChunks zero{};
    EXPECT_EQ(memcmp(&s, &zero, sizeof s), 0);
    EXPECT_EQ(LWO2SurfSize(nullptr, &s), 0);
    // Packing an empty record has to return 0 and leave the destination byte alone.
    uint8_t byte = 0xEE;
    EXPECT_EQ(LWO2SurfPack(nullptr, &byte, &s), 0);
    EXPECT_EQ(byte, 0xEE);
    // With no record passed in, the parser allocates one and returns it.
    LWO2SurfaceChunks* made = LWO2SurfParse(nullptr, 0, nullptr, nullptr);
    ASSERT_NE(made, nullptr);
    LWO2SurfFree(nullptr, made);
    // LWO2SurfFree releases what the record holds but not the record itself, so an allocated one
    // needs this second step.
    free(made);
}

// Bodies whose re-packed form differs from the given one: the body given, the log, and the body packed.
struct Reshaped {
    const char* name;
    Body given;
    std::string log;
    Body packed;
};

TEST(LWO2Surface, OddSubChunksAreLoggedAndRepackedInTheirFixedForm) {
    // What a LINE with flags only grows into: the fields it lacked are written as zeros. Its body
    // is 2 + 4 + 2 + 12 + 2 = 22 bytes, so 8 bytes given become 28.
    const Body fullLine = Body().U2(1).F4(0).U2(0).F4(0).F4(0).F4(0).U2(0);
    // Has no terminator and is longer than the comment field. The parser keeps 255 characters, so
    // 6 + 300 = 306 bytes shrink to 6 + 256 = 262.
    const Body cut(Body().Raw(std::vector<uint8_t>(300, 'a')));
    // Log texts are compared whole, so the difference between cases matters: a long SIDE drops its
    // extra bytes without a message, while a long DIFF reports them. DIFF declares 8 bytes and its
    // value and envelope use 6, hence 2 bytes over, and SMAN must still be found after the
    // declared end. Where a sub-chunk is repeated the later value wins, and the packer's order
    // replaces the order of the input.
    const std::vector<Reshaped> cases = {
        {"colour with a short envelope", Body().Sub("COLR", Body().F4(1).F4(1).F4(1).U2(0)), SizeLine(20, 20),
         Body().Sub("COLR", Body().F4(1).F4(1).F4(1).U2(0))},
        {"colour with a long envelope", Body().Sub("COLR", Body().F4(1).F4(1).F4(1).U1(0xFF).U1(1).U2(0)),
         SizeLine(22, 22), Body().Sub("COLR", Body().F4(1).F4(1).F4(1).U1(0xFF).U1(1).U2(0))},
        {"line of flags only", Body().Sub("LINE", Body().U2(1)), SizeLine(8, 28), Body().Sub("LINE", fullLine)},
        {"side with a longer body", Body().Sub("SIDE", Body().U2(3).U2(9)), SizeLine(10, 8),
         Body().Sub("SIDE", Body().U2(3))},
        {"unknown", Body().Sub("XXXX", Body().U4(1).U2(2)).Sub("SMAN", Body().F4(1)),
         "??? UNKNOWN ChunkBuff 6\n" + SizeLine(22, 10), Body().Sub("SMAN", Body().F4(1))},
        {"value read short of its size", Body().Sub("DIFF", Body().F4(1).U2(0).U2(0xABCD), 8).Sub("SMAN", Body().F4(1)),
         "??? (DIFF) INVALID SURF ChunkBuff SIZE  2 bytes over\n" + SizeLine(24, 22),
         Body().Sub("DIFF", Body().F4(1).U2(0)).Sub("SMAN", Body().F4(1))},
        {"comment without terminator", Body().Sub("CMNT", Body().U1('h').U1('i').U1('!')), SizeLine(9, 10),
         Body().Sub("CMNT", Body().S0("hi!"))},
        {"comment longer than its field", Body().Sub("CMNT", cut), SizeLine(306, 262),
         Body().Sub("CMNT", Body().S0(std::string(255, 'a')))},
        {"repeated part", Body().Sub("SMAN", Body().F4(1)).Sub("SMAN", Body().F4(2)), SizeLine(20, 10),
         Body().Sub("SMAN", Body().F4(2))},
        {"fixed order", Body().Sub("TBLR", Body().F4(0).U2(0)).Sub("COLR", Body().F4(0).F4(0).F4(0).U2(0)),
         SizeLine(32, 32), Body().Sub("COLR", Body().F4(0).F4(0).F4(0).U2(0)).Sub("TBLR", Body().F4(0).U2(0))},
    };
    for (const Reshaped& t : cases) {
        SCOPED_TRACE(t.name);
        LWO2SurfaceChunks s;
        EXPECT_EQ(ParseLogged(t.given, s), t.log);
        EXPECT_EQ(Packed(s), t.packed.bytes);
        LWO2SurfFree(nullptr, &s);
    }
}

// A body cut inside a sub-chunk: what is missing reads as zeros and nothing past the end is read.
TEST(LWO2Surface, TruncatedBodyReadsZerosAndStops) {
    const Body whole = Body().Sub("COLR", Body().F4(1).F4(2).F4(3).U2(4));
    LWO2SurfaceChunks s;
    // The last two bytes, the envelope 4, are still in memory but outside the size passed in.
    // Reading them by mistake would give 4 instead of the expected 0. The COLR header goes on
    // declaring 14 bytes, so the parser has to respect the body's end as well.
    LWO2SurfParse(nullptr, whole.Size() - 2, whole.Data(), &s);
    ASSERT_NE(s.colour, nullptr);
    EXPECT_EQ(s.colour->colour[2], 3.0f);
    EXPECT_EQ(s.colour->envelope, 0);
    LWO2SurfFree(nullptr, &s);
}

// Works one level down from the surface table: given and packed hold only what goes inside BLOK,
// and the test adds the BLOK header around both.
struct BlockCase {
    const char* name;
    Body given;   // BLOK body
    std::string log;
    Body packed;  // BLOK body after packing
};

TEST(LWO2Block, PartsAreLoggedAndRepackedInTheirFixedForm) {
    // In the short FUNC case the name is read up to its zero byte, 'abPIXB' plus terminator and
    // pad, which is 8 bytes against a declared 2 and so logs -6. Parsing then resumes at the
    // declared end, where the same bytes PIXB 00 02 00 01 form a sub-chunk with value 1. VALU
    // holds at most three floats, so a fourth is reported as 4 bytes over. A long VMAP name is cut
    // to 255 characters with no message, since all of its bytes were read.
    const std::vector<BlockCase> cases = {
        {"header with an ordinal only", Body().Sub("IMAP", Body().S0("\x80")), "", Body().Sub("IMAP", Body().S0("\x80"))},
        {"type written as channel", Body().Sub("PROC", Body().S0("\x80").Sub("TYPE", Body().Id("DIFF"))), "",
         Body().Sub("PROC", Body().S0("\x80").Sub("CHAN", Body().Id("DIFF")))},
        {"envelope parameters", Body().Sub("ETPS", Body().U2(3).U1(0xFF).U1(1).U2(0)), "",
         Body().Sub("ETPS", Body().U2(3).U1(0xFF).U1(1).U2(0))},
        {"projection with a longer body", Body().Sub("PROJ", Body().U2(5).U2(6)).Sub("AXIS", Body().U2(1)),
         "??? (PROJ) INVALID BLOK ChunkBuff SIZE  2 bytes over\n",
         Body().Sub("PROJ", Body().U2(5)).Sub("AXIS", Body().U2(1))},
        {"function", Body().Sub("FUNC", Body().S0("x").U1(1).U1(2).U1(3).U1(4).U1(5)), "",
         Body().Sub("FUNC", Body().S0("x").U1(1).U1(2).U1(3).U1(4).U1(5))},
        // The name runs past the declared size, which the next sub-chunk begins at.
        {"function shorter than its name", Body().Sub("FUNC", Body().Raw({'a', 'b', 'P', 'I', 'X', 'B', 0, 2, 0, 1}), 2),
         "??? (FUNC) INVALID BLOK ChunkBuff SIZE  -6 bytes over\n",
         Body().Sub("PIXB", Body().U2(1)).Sub("FUNC", Body().S0("abPIXB"))},
        {"four values keep three", Body().Sub("VALU", Body().F4(1).F4(2).F4(3).F4(4)),
         "??? (VALU) INVALID BLOK ChunkBuff SIZE  4 bytes over\n", Body().Sub("VALU", Body().F4(1).F4(2).F4(3))},
        {"unknown parts at each level",
         Body()
             .Sub("GRAD", Body().S0("\x80").Sub("QQQQ", Body().U2(0)).Sub("ENAB", Body().U2(1), 4).U2(0))
             .Sub("TMAP", Body().Sub("RRRR", Body()).Sub("CSYS", Body().U2(1).U2(0), 4))
             .Sub("SSSS", Body().U4(0)),
         "??? UNKNOWN HEAD ChunkBuff (QQQQ) 2 bytes\n??? INVALIC HEAD ChunkBuff SIZE  2 bytes over\n"
         "??? UNKNOWN TMAP ChunkBuff (RRRR) 0 bytes\n??? INVALIC TMAP ChunkBuff SIZE  2 bytes over\n"
         "??? UNKNOWN BLOK ChunkBuff (SSSS) 4 bytes\n",
         Body().Sub("GRAD", Body().S0("\x80").Sub("ENAB", Body().U2(1))).Sub("TMAP", Body().Sub("CSYS", Body().U2(1)))},
        {"long map name cut", Body().Sub("VMAP", Body().S0(std::string(300, 'v'))), "",
         Body().Sub("VMAP", Body().S0(std::string(255, 'v')))},
    };
    for (const BlockCase& t : cases) {
        SCOPED_TRACE(t.name);
        LWO2SurfaceChunks s;
        const Body surface = Body().Sub("BLOK", t.given);
        const std::string log = ParseLogged(surface, s);
        // Cuts off the closing size line, so the table needs to list only the messages about the
        // block.
        EXPECT_EQ(log.substr(0, log.rfind("***  SURFACE")), t.log);
        EXPECT_EQ(Packed(s), Body().Sub("BLOK", t.packed).bytes);
        LWO2SurfFree(nullptr, &s);
    }
}

TEST(LWO2Block, SizesFollowTheParts) {
    const Body body = Body()
                          .Sub("BLOK", Body().Sub("IMAP", Body().S0("\x80")))
                          .Sub("BLOK", Body().Sub("ETPS", Body().U2(3).U1(0xFF).U1(1).U2(0)))
                          .Sub("BLOK", Body().Sub("FUNC", Body().S0("x").U1(1).U1(2).U1(3).U1(4).U1(5)));
    LWO2SurfaceChunks s;
    LWO2SurfParse(nullptr, body.Size(), body.Data(), &s);
    ASSERT_EQ(s.blockCount, 3);
    // The block size leaves out BLOK's own six bytes: 6 for the IMAP header plus 2 for the
    // ordinal, one character and its zero byte.
    EXPECT_EQ(LWO2BlockSize(nullptr, &s.blocks[0]), 8);
    EXPECT_EQ(s.blocks[0].header->size, 2);
    // The indices keep the widths they came in, 2 bytes for 3 and 4 for 0x10000, so the part is 6
    // and the block 6 + 6 = 12.
    EXPECT_EQ(LWO2BlockSize(nullptr, &s.blocks[1]), 12);
    EXPECT_EQ(s.blocks[1].envelopeParameters->size, 6);
    // The name takes 2 bytes and the data 5, and the odd total of 7 is not rounded up: 6 + 7 = 13.
    EXPECT_EQ(LWO2BlockSize(nullptr, &s.blocks[2]), 13);
    EXPECT_EQ(s.blocks[2].function->size, 7);
    LWO2SurfFree(nullptr, &s);
}

TEST(LWO2Block, FindImageBlockCountsImageBlocksOfTheChannel) {
    auto block = [](const char* type, const char* channel, bool image) {
        Body parts = Body().Sub(type, Body().S0("\x80").Sub("CHAN", Body().Id(channel)));
        // Sub appends to the body it is called on, so the returned reference can be ignored here.
        if (image) parts.Sub("IMAG", Body().U2(1));
        return Body().Sub("BLOK", parts);
    };
    const Body body = Body()
                          .Sub("BLOK", Body().Sub("IMAG", Body().U2(1)))  // no header: not counted
                          .Raw(block("PROC", "COLR", false).bytes)
                          .Raw(block("IMAP", "COLR", true).bytes)
                          .Raw(block("IMAP", "DIFF", true).bytes)
                          .Raw(block("IMAP", "COLR", true).bytes);
    LWO2SurfaceChunks s;
    LWO2SurfParse(nullptr, body.Size(), body.Data(), &s);
    ASSERT_EQ(s.blockCount, 5);
    // The last argument counts matches, not blocks. Of the five, blocks 2 and 4 are IMAP on COLR
    // with an image, so they answer to 0 and 1, and asking for 2 gives null. Block 1 is on COLR
    // too, but it is a PROC without an image and takes no number.
    EXPECT_EQ(LWO2FindImageBlock(nullptr, &s, Id("COLR"), 0), &s.blocks[2]);
    EXPECT_EQ(LWO2FindImageBlock(nullptr, &s, Id("COLR"), 1), &s.blocks[4]);
    EXPECT_EQ(LWO2FindImageBlock(nullptr, &s, Id("COLR"), 2), nullptr);
    EXPECT_EQ(LWO2FindImageBlock(nullptr, &s, Id("DIFF"), 0), &s.blocks[3]);
    EXPECT_EQ(LWO2FindImageBlock(nullptr, &s, Id("LUMI"), 0), nullptr);
    LWO2SurfFree(nullptr, &s);
}

// A block declared longer than the body stops at the body's end.
TEST(LWO2Block, BlockPastTheBodyStopsAtItsEnd) {
    // The third argument replaces the length written in the header: BLOK claims 60000 bytes but
    // holds an 8-byte PROJ.
    const Body body = Body().Sub("BLOK", Body().Sub("PROJ", Body().U2(5)), 60000);
    LWO2SurfaceChunks s;
    Context c;
    Capture log;
    c->log = log.Stream();
    LWO2SurfParse(c.get(), body.Size(), body.Data(), &s);
    c->log = nullptr;
    ASSERT_EQ(s.blockCount, 1);
    EXPECT_EQ(s.blocks[0].projection->value, 5);
    // 60000 declared less 8 read leaves 59992 over. The size line still shows 14 twice, because
    // packing uses the block's real length.
    EXPECT_EQ(log.Text(), "??? (BLOK) INVALID SURF ChunkBuff SIZE  59992 bytes over\n" + SizeLine(14, 14));
    LWO2SurfFree(nullptr, &s);
}

} // namespace

namespace {

// A map name read past its declared size swallows the next sub-chunk, which is read again after it: the
// block's parts together no longer fit its U2 size, and the largest one goes.
TEST(LWO2Block, BlockTooLargeForItsSizeDropsItsLargestPart) {
    // The length 65520 is 0xFFF0, so neither of its bytes is zero and the map name runs on through
    // this header. A length containing a zero byte would end the name here and the case would no
    // longer arise.
    Body inner = Body().Id("FTPS").U2(65520);
    inner.bytes.insert(inner.bytes.end(), 65520, 0x41);
    // The first zero ends the name and the second pads it to an even length.
    inner.U1(0).U1(0);
    const Body body = Body().Sub("BLOK", Body().Sub("VMAP", inner, 0));
    // The block's body is VMAP's 6 bytes plus 6 + 65520 + 2, or 65534, which still fits a U2. Only
    // the parsed form is too large: VMAP at 6 + 256 and FTPS at 6 + 65520 add up to 65788, above
    // 65535.
    ASSERT_EQ(body.Size(), 6 + 65534);
    Context c;
    Capture log;
    c->log = log.Stream();
    LWO2SurfaceChunks s;
    LWO2SurfParse(c.get(), body.Size(), body.Data(), &s);
    c->log = nullptr;
    ASSERT_EQ(s.blockCount, 1);
    EXPECT_EQ(s.blocks[0].floatParameters, nullptr);
    ASSERT_NE(s.blocks[0].uvMap, nullptr);
    EXPECT_EQ(strlen(s.blocks[0].uvMap->text), 255u);
    // Searched for rather than compared whole, so other messages from this parse don't matter.
    EXPECT_NE(log.Text().find("??? (FTPS) BLOK TOO LARGE, dropped\n"), std::string::npos) << log.Text();
    // What is left is the VMAP alone: 6 + 255 characters + the zero byte.
    EXPECT_EQ(LWO2BlockSize(nullptr, &s.blocks[0]), 262);
    LWO2SurfFree(nullptr, &s);
}

} // namespace
