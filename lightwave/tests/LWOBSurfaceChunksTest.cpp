/*
 * Does for LWOB surfaces what a parse and pack round trip can prove: hand-built bodies are parsed
 * into an LWOBSurfaceChunks, packed again, and compared by bytes and by log. The format is flat,
 * so a texture, image or shader is opened by one sub-chunk and the ones after it belong to it,
 * which makes the order of the input matter. Tables cover input that is dropped, cut or reordered,
 * and further tests cover sizes, lookup per channel and records added by hand. Parsed and
 * hand-built records alike are released with LWOBSurfFree.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lightwave/LWOBSurfaceChunks.h"
#include "lightwave/tests/LWBodyBuilder.h"
#include "lightwave/tests/LWCapture.h"
#include "lightwave/tests/LWTestContext.h"

using lwtest::Body;
using lwtest::Capture;
using lwtest::Context;

namespace {

// The tag must have four characters, because all four are read.
constexpr int32_t Id(const char* t) { return int32_t(LWId(t[0], t[1], t[2], t[3])); }

// Packs into exactly the size announced, followed by a few guard bytes. The packer must return
// that size and leave the first guard byte at 0xEE, so a size function and a packer that disagree
// are caught in any test that uses this.
std::vector<uint8_t> Packed(LWOBSurfaceChunks& s) {
    const int32_t size = LWOBSurfSize(nullptr, &s);
    std::vector<uint8_t> bytes(size_t(size) + 8, 0xEE);
    EXPECT_EQ(LWOBSurfPack(nullptr, bytes.data(), &s), size);
    EXPECT_EQ(bytes[size_t(size)], 0xEE) << "packed past its size";
    bytes.resize(size_t(size));
    return bytes;
}

std::string ParseLogged(const Body& body, LWOBSurfaceChunks& s) {
    Context c;
    Capture log;
    c->log = log.Stream();
    LWOBSurfParse(c.get(), body.Size(), body.Data(), &s);
    std::string text = log.Text();
    // Detaches the stream while it still exists: the capture was declared after the context and is
    // therefore destroyed before it.
    c->log = nullptr;
    return text;
}

std::string SizeLine(int given, int computed) {
    return "***  SURFACE SIZE (" + std::to_string(given) + " / " + std::to_string(computed) + ")  ***\n";
}

// Belongs to whichever image was opened last, so it is placed straight after RIMG or TIMG. It adds
// 12 + 14 + 12 = 38 bytes, headers included.
Body ImageParams() {
    return Body().Sub("IMSQ", Body().U2(1).U2(2).U2(3)).Sub("FLYR", Body().U4(4).U4(5)).Sub("IMCC", Body().U2(6).U2(7).U2(8));
}

// A texture with every part in the packing order.
Body FullTexture(const char* channel) {
    // The channel tag opens the texture and its body is the type name. The parts added below have
    // to follow it, since before any texture they would be logged as unknown.
    Body t = Body().Sub(channel, Body().S0("Planar Image Map"));
    t.Sub("TFLG", Body().U2(0x12))
        .Sub("TREF", Body().S0("ref"))
        .Sub("TSIZ", Body().F4(1).F4(2).F4(3))
        .Sub("TCTR", Body().F4(0).F4(0.5f).F4(0))
        .Sub("TFAL", Body().F4(0).F4(0).F4(0))
        .Sub("TVEL", Body().F4(0).F4(0).F4(1))
        .Sub("TCLR", Body().U1(200).U1(100).U1(50).U1(0))
        .Sub("TVAL", Body().U2(uint16_t(-3)))
        .Sub("TAMP", Body().F4(1.5f));
    // The three loops build tags ending in a digit, TFP0 to TFP4, TIP0 to TIP4 and TSP0 to TSP4,
    // with the digit as the value, so a parameter stored in the wrong slot shows up.
    for (char i = '0'; i < '5'; ++i) t.Sub((std::string("TFP") + i).c_str(), Body().F4(float(i - '0')));
    for (char i = '0'; i < '5'; ++i) t.Sub((std::string("TIP") + i).c_str(), Body().U2(uint16_t(i - '0')));
    // The values are negated, so TSP4 holds -4 and TSP0 holds negative zero, whose sign the byte
    // comparison also covers.
    for (char i = '0'; i < '5'; ++i) t.Sub((std::string("TSP") + i).c_str(), Body().F4(-float(i - '0')));
    t.Sub("TFRQ", Body().U2(3))
        .Sub("TIMG", Body().S0("images/wood.iff"))
        .Raw(ImageParams().bytes)
        .Sub("TALP", Body().S0("alpha.iff"))
        .Sub("TWRP", Body().U2(1).U2(2))
        .Sub("TAAS", Body().F4(0.25f))
        .Sub("TOPC", Body().F4(0.75f));
    return t;
}

TEST(LWOBSurface, EverySubChunkRoundTrips) {
    const Body body = Body()
                          .Sub("COLR", Body().U1(255).U1(128).U1(0).U1(7))
                          .Sub("FLAG", Body().U2(0x10C))
                          .Sub("DIFF", Body().U2(200))
                          .Sub("LUMI", Body().U2(0))
                          .Sub("SPEC", Body().U2(uint16_t(-5)))
                          .Sub("REFL", Body().U2(10))
                          .Sub("TRAN", Body().U2(128))
                          .Sub("VDIF", Body().F4(0.75f))
                          .Sub("VLUM", Body().F4(0))
                          .Sub("VSPC", Body().F4(0.1f))
                          .Sub("VRFL", Body().F4(0.2f))
                          .Sub("VTRN", Body().F4(0.5f))
                          .Sub("GLOS", Body().U2(64))
                          .Sub("RFLT", Body().U2(2))
                          .Sub("RSAN", Body().F4(1))
                          .Sub("RIND", Body().F4(1.33f))
                          .Sub("EDGE", Body().F4(0.5f))
                          .Sub("SMAN", Body().F4(1.56f))
                          .Sub("RIMG", Body().S0("sky.iff"))
                          .Raw(ImageParams().bytes)
                          .Sub("GLOW", Body().F4(0.5f))
                          .Sub("ALPH", Body().U2(1).U2(2))
                          .Sub("SPBF", Body().U1(1).U1(2).U1(3).U1(4))
                          .Raw(FullTexture("CTEX").bytes)
                          .Raw(FullTexture("BTEX").bytes)
                          .Sub("SHDR", Body().S0("plug"))
                          .Sub("SDAT", Body().U1(9).U1(8).U1(7))
                          .Sub("SHDR", Body().S0("bare"));
    LWOBSurfaceChunks s;
    const std::string log = ParseLogged(body, s);
    // Each sub-chunk is logged as it is met, in the order of the body. The 34 characters are two
    // lines of 15 and the first four of the third.
    EXPECT_EQ(log.substr(0, 34), "[COLR] 4 bytes\n[FLAG] 2 bytes\n[DIF");
    // The name 'bare' takes 6 bytes, four letters, a zero byte and a pad, while SDAT keeps its odd
    // 3 bytes. The size line must come straight after the last sub-chunk.
    EXPECT_NE(log.find("[SDAT] 3 bytes\n[SHDR] 6 bytes\n" + SizeLine(body.Size(), body.Size())), std::string::npos);
    EXPECT_EQ(log.find("???"), std::string::npos) << log;
    ASSERT_EQ(s.textureCount, 2);
    ASSERT_EQ(s.shaderCount, 2);
    // Levels are signed 16-bit numbers, so the bytes of uint16_t(-5) read back as -5.
    EXPECT_EQ(s.specularLevel->value, -5);
    EXPECT_EQ(s.baseColour->bytes[3], 7);
    EXPECT_EQ(s.reflectionImageRef->colourCycle->values[2], 8);
    const LWOBTexture& t = s.textures[1];
    EXPECT_EQ(t.channelId, Id("BTEX"));
    EXPECT_STREQ(t.typeName, "Planar Image Map");
    EXPECT_EQ(t.textureValue->value, -3);
    EXPECT_EQ(t.spareParam[4]->value, -4.0f);
    EXPECT_EQ(t.textureImageRef->layerFields->fields[1], 5u);
    // TALP comes after the image parameters, so they stay with TIMG and the alpha image has none.
    EXPECT_EQ(t.alphaImageRef->sequence, nullptr);
    EXPECT_STREQ(s.shaders[0].name, "plug");
    ASSERT_NE(s.shaders[0].data, nullptr);
    EXPECT_EQ(s.shaders[0].data->dataSize, 3);
    EXPECT_EQ(s.shaders[0].data->data[2], 7);
    // SDAT attaches to the shader before it; the second SHDR is followed by none and keeps a null
    // pointer.
    EXPECT_EQ(s.shaders[1].data, nullptr);
    EXPECT_EQ(Packed(s), body.bytes);
    LWOBSurfFree(nullptr, &s);
    const LWOBSurfaceChunks zero{};
    EXPECT_EQ(memcmp(&s, &zero, sizeof s), 0);
}

// Where each owned sub-chunk goes: the texture, image or shader opened last.
TEST(LWOBSurface, OwnedSubChunksGoToTheRecordOpenedLast) {
    // Two DTEX in a row make two textures, as a repeated channel adds a record rather than
    // replacing one. TFLG then goes to the second only. Of the two IMSQ, the first has offset 1
    // and follows RIMG, the second has offset 2 and follows the TIMG of the third texture, so a
    // swap would be visible.
    const Body body = Body()
                          .Sub("RIMG", Body().S0("sky"))
                          .Sub("IMSQ", Body().U2(1).U2(0).U2(0))
                          .Sub("DTEX", Body().S0("Planar Image Map"))
                          .Sub("DTEX", Body().S0("Cubic Image Map"))
                          .Sub("TFLG", Body().U2(4))
                          .Sub("CTEX", Body().S0("Planar Image Map"))
                          .Sub("TIMG", Body().S0("a"))
                          .Sub("IMSQ", Body().U2(2).U2(0).U2(0));
    LWOBSurfaceChunks s;
    ParseLogged(body, s);
    ASSERT_EQ(s.textureCount, 3);
    EXPECT_EQ(s.reflectionImageRef->sequence->offset, 1);
    EXPECT_EQ(s.textures[0].textureFlags, nullptr);
    EXPECT_EQ(s.textures[1].textureFlags->value, 4);
    EXPECT_EQ(s.textures[2].textureImageRef->sequence->offset, 2);
    LWOBSurfFree(nullptr, &s);
}

TEST(LWOBSurface, SizesFollowTheTypeNamesAndParts) {
    LWOBSurfaceChunks s;
    ParseLogged(Body().Sub("CTEX", Body().S0("Planar Image Map")), s);
    // 'Planar Image Map' has 16 characters, and its zero byte and a pad make 18. LWOBTextureSize
    // adds the six-byte header, while the size field holds the body alone.
    EXPECT_EQ(LWOBTextureSize(nullptr, &s.textures[0]), 6 + 18);
    EXPECT_EQ(s.textures[0].size, 18);
    // Released before the record is parsed into again, so that the first texture isn't lost.
    LWOBSurfFree(nullptr, &s);

    ParseLogged(Body().Sub("RIMG", Body().S0("abc")).Raw(ImageParams().bytes), s);
    // Counts only the parameters, not the image's own sub-chunk. RIMG with 'abc' adds 6 + 4 = 10,
    // which gives 48 for the surface.
    EXPECT_EQ(LWOBImageParamsSize(nullptr, s.reflectionImageRef), 12 + 14 + 12);
    EXPECT_EQ(LWOBSurfSize(nullptr, &s), 10 + 38);
    LWOBSurfFree(nullptr, &s);
}

// The log field leaves out the bracketed line per sub-chunk and the closing size line, both of
// which the test checks separately.
struct Reshaped {
    const char* name;
    Body given;
    std::string log;  // the lines after the per-sub-chunk lines
    Body packed;
};

TEST(LWOBSurface, OddSubChunksAreLoggedAndRepacked) {
    // Longer than the 255 characters kept for TREF and the 257 kept for a type name, so one string
    // serves both cases.
    const std::string longName(300, 'n');
    // A double-byte character that would straddle the end of the 256-byte field.
    const std::string straddling = std::string(254, 'r') + "\x82\xa0" + "tail";
    // A part with no owner open yet is logged as unknown with its body size and dropped, after
    // which parsing goes on. Names are cut without a message, at 255 characters for TREF, 257 for
    // a texture type and 1025 for an image. SPBF always packs as four bytes: six lose two with a
    // message, two gain zeros without one. A second RIMG replaces the first along with its
    // parameters, so only 'bb' comes back.
    const std::vector<Reshaped> cases = {
        {"texture part before any texture", Body().Sub("TFLG", Body().U2(1)).Sub("SMAN", Body().F4(1)),
         "??? UNKNOWN ChunkBuff 2\n", Body().Sub("SMAN", Body().F4(1))},
        {"image parameters before any image", Body().Sub("IMSQ", Body().U2(1).U2(2).U2(3)),
         "??? UNKNOWN ChunkBuff 6\n", Body()},
        {"shader data before any shader", Body().Sub("SDAT", Body().U1(1).U1(2)), "??? UNKNOWN ChunkBuff 2\n", Body()},
        {"unknown", Body().Sub("XXXX", Body().U4(0)), "??? UNKNOWN ChunkBuff 4\n", Body()},
        {"longer SPBF keeps four bytes", Body().Sub("SPBF", Body().U1(1).U1(2).U1(3).U1(4).U1(5).U1(6)),
         "??? INVALIC ChunkBuff SIZE  2 bytes over\n", Body().Sub("SPBF", Body().U1(1).U1(2).U1(3).U1(4))},
        {"shorter SPBF fills four", Body().Sub("SPBF", Body().U1(1).U1(2)), "",
         Body().Sub("SPBF", Body().U1(1).U1(2).U1(0).U1(0))},
        {"level read short of its size", Body().Sub("DIFF", Body().U2(5).U2(9)).Sub("GLOS", Body().U2(1)),
         "??? INVALIC ChunkBuff SIZE  2 bytes over\n", Body().Sub("DIFF", Body().U2(5)).Sub("GLOS", Body().U2(1))},
        {"repeated image replaces the earlier with its parameters",
         Body().Sub("RIMG", Body().S0("a")).Raw(ImageParams().bytes).Sub("RIMG", Body().S0("bb")), "",
         Body().Sub("RIMG", Body().S0("bb"))},
        {"fixed order", Body().Sub("SPBF", Body().U4(0)).Sub("RIMG", Body().S0("i")).Sub("RIND", Body().F4(2)).Sub("RSAN", Body().F4(1)),
         "", Body().Sub("RSAN", Body().F4(1)).Sub("RIND", Body().F4(2)).Sub("RIMG", Body().S0("i")).Sub("SPBF", Body().U4(0))},
        {"long reference object cut", Body().Sub("TTEX", Body().S0("x")).Sub("TREF", Body().S0(longName)), "",
         Body().Sub("TTEX", Body().S0("x")).Sub("TREF", Body().S0(longName.substr(0, 255)))},
        {"reference object cut before a double-byte character",
         Body().Sub("TTEX", Body().S0("x")).Sub("TREF", Body().S0(straddling)), "",
         Body().Sub("TTEX", Body().S0("x")).Sub("TREF", Body().S0(std::string(254, 'r')))},
        {"long type name cut", Body().Sub("LTEX", Body().S0(longName)), "",
         Body().Sub("LTEX", Body().S0(longName.substr(0, 257)))},
        {"long image name cut", Body().Sub("RIMG", Body().S0(std::string(1100, 'i'))), "",
         Body().Sub("RIMG", Body().S0(std::string(1025, 'i')))},
    };
    for (const Reshaped& t : cases) {
        SCOPED_TRACE(t.name);
        LWOBSurfaceChunks s;
        const std::string log = ParseLogged(t.given, s);
        std::string rest;
        size_t lines = 0;
        // Sorts the log line by line: those starting with a bracket are counted, those starting
        // with asterisks are skipped, and the rest are kept for comparison. It steps to the
        // position after each newline, so the log has to end with one.
        for (size_t at = 0; at < log.size();) {
            const size_t end = log.find('\n', at) + 1;
            const std::string line = log.substr(at, end - at);
            if (line[0] == '[')
                ++lines;
            else if (line.rfind("***", 0) != 0)
                rest += line;
            at = end;
        }
        EXPECT_EQ(rest, t.log);
        EXPECT_GT(lines, 0u);
        const std::vector<uint8_t> packed = Packed(s);
        EXPECT_EQ(packed, t.packed.bytes);
        // Ties the log to the packer: the second number in the size line must equal the length of
        // the bytes really packed.
        EXPECT_NE(log.find(SizeLine(t.given.Size(), int(packed.size()))), std::string::npos);
        LWOBSurfFree(nullptr, &s);
    }
}

TEST(LWOBSurface, EveryParsedSubChunkIsLoggedWithItsSize) {
    LWOBSurfaceChunks s;
    const std::string log =
        ParseLogged(Body().Sub("XXXX", Body().U2(0)).Sub("CTEX", Body().S0("abc")).Sub("TAMP", Body().F4(1)), s);
    // An unknown sub-chunk gets its bracketed line too, before the message about it. It counts in
    // the size given but not in the computed one: 8 + 10 + 10 = 28 against 20.
    EXPECT_EQ(log, "[XXXX] 2 bytes\n??? UNKNOWN ChunkBuff 2\n[CTEX] 4 bytes\n[TAMP] 4 bytes\n" + SizeLine(28, 20));
    LWOBSurfFree(nullptr, &s);
}

TEST(LWOBSurface, ImageTexturesAreFoundPerChannel) {
    LWOBSurfaceChunks s;
    ParseLogged(Body()
                    .Sub("CTEX", Body().S0("Planar Image Map"))
                    .Sub("TIMG", Body().S0("one"))
                    .Sub("CTEX", Body().S0("Fractal Noise"))
                    .Sub("DTEX", Body().S0("Planar Image Map"))
                    .Sub("TIMG", Body().S0("d"))
                    .Sub("CTEX", Body().S0("Cubic Image Map"))
                    .Sub("TIMG", Body().S0("two")),
                s);
    // The index counts only textures of the channel that have an image. The second CTEX has no
    // TIMG and is passed over, and DTEX is another channel, so index 1 reaches the fourth texture,
    // the one with image 'two'.
    const LWOBTexture* first = LWOBFindImageTexture(nullptr, &s, Id("CTEX"), 0);
    const LWOBTexture* second = LWOBFindImageTexture(nullptr, &s, Id("CTEX"), 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(first->textureImageRef->name, "one");
    EXPECT_STREQ(second->textureImageRef->name, "two");
    EXPECT_EQ(LWOBFindImageTexture(nullptr, &s, Id("CTEX"), 2), nullptr);
    EXPECT_STREQ(LWOBFindImageTexture(nullptr, &s, Id("DTEX"), 0)->textureImageRef->name, "d");
    EXPECT_EQ(LWOBFindImageTexture(nullptr, &s, Id("BTEX"), 0), nullptr);
    LWOBSurfFree(nullptr, &s);
}

TEST(LWOBSurface, AddedRecordsAndShaderDataStartZeroed) {
    // No parse fills this record, so it has to start zeroed: adding relies on the counts and
    // pointers already in it.
    LWOBSurfaceChunks s{};
    LWOBTexture* t = LWOBAddTexture(nullptr, &s);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(s.textureCount, 1);
    EXPECT_EQ(t->textureImageRef, nullptr);
    LWOBShader* sh = LWOBAddShader(nullptr, &s);
    ASSERT_NE(sh, nullptr);
    // The new data is attached to the shader as well as returned, so the shader holds it and it
    // isn't freed separately here.
    LWOBShaderData* d = LWOBShaderDataNew(nullptr, sh, 5);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(sh->data, d);
    EXPECT_EQ(d->dataSize, 5);
    EXPECT_EQ(std::vector<uint8_t>(d->data, d->data + 5), std::vector<uint8_t>(5, 0));
    // An empty texture and a shader with an empty name and five bytes.
    EXPECT_EQ(LWOBSurfSize(nullptr, &s), 8 + 8 + 11);
    LWOBSurfFree(nullptr, &s);
}

} // namespace
