/*
 * Builds envelope sub-chunks byte by byte, parses them and checks the resulting structure, the
 * size the library works out for it, the dump text and the lines written to the log. Each test
 * owns its LWEnvelope from LWEnvelopeParse until LWEnvelopeFree; most pass a null context, and
 * those that check the log pass a real one with a captured stream. The last test holds LWFormat
 * against snprintf.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "lightwave/LWEnvelope.h"
#include "lightwave/LWFormat.h"
#include "lightwave/tests/LWBodyBuilder.h"
#include "lightwave/tests/LWCapture.h"
#include "lightwave/tests/LWTestContext.h"

using lwtest::Body;
using lwtest::Capture;
using lwtest::Context;

namespace {

std::string Dump(const LWEnvelope& e) {
    Capture out;
    LWEnvelopeDump(nullptr, &e, out.Stream());
    return out.Text();
}

TEST(LWEnvelope, KeysTakeTheSpanThatFollowsThem) {
    Context c;
    Capture log;
    c->log = log.Stream();
    const Body body = Body()
                          .Sub("PRE ", Body().U2(1))
                          .Sub("KEY ", Body().F4(0).F4(1.5f))
                          .Sub("SPAN", Body().Id("TCB ").F4(0.5f).F4(-0.25f).F4(0))
                          .Sub("KEY ", Body().F4(2).F4(-1))
                          .Sub("POST", Body().U2(2));
    LWEnvelope e;
    LWEnvelopeParse(c.get(), body.Size(), body.Data(), &e);
    ASSERT_EQ(e.keyCount, 2);
    EXPECT_EQ(e.keys[0].span->parameterCount, 3);
    EXPECT_EQ(e.keys[0].span->id, LWID_TCB);
    // The missing span still counts in the size, with 6 bytes of header and 4 of id: the body has
    // 66 bytes and the envelope comes to 76, the pair the log line shows.
    EXPECT_EQ(e.keys[1].span->id, 0u);  // no SPAN: an empty span
    EXPECT_EQ(e.keys[0].next, &e.keys[1]);
    EXPECT_EQ(e.keys[1].previous, &e.keys[0]);
    EXPECT_EQ(e.pre->value, 1);
    EXPECT_EQ(e.post->value, 2);
    // 8 + (14 + 6 + 16) + (14 + 6 + 4) + 8
    EXPECT_EQ(LWEnvelopeSize(c.get(), &e), 76);
    EXPECT_EQ(log.Text(), "***  ENVELOPE SIZE (" + std::to_string(body.Size()) + " / 76)  ***\n");
    EXPECT_EQ(Dump(e),
              "[PRE ] (2) <1>\n"
              "[KEY ] (8) <0.000000> <1.500000>\n"
              "[SPAN] (16) <TCB > <0.500000> <-0.250000> <0.000000>\n"
              "[KEY ] (8) <2.000000> <-1.000000>\n"
              "[SPAN] (0) <>\n"
              "[POST] (2) <2>\n");
    LWEnvelopeFree(c.get(), &e);
    EXPECT_EQ(e.keys, nullptr);
    // log is declared after c and so is destroyed before it; the context must not keep a stream
    // whose owner is gone.
    c->log = nullptr;
}

// "Wood" and its terminator take 5 bytes, padded to an even 6; with the 6 bytes of the sub-chunk
// header that makes 12.
TEST(LWEnvelope, ANameAloneSizesTwelve) {
    const Body body = Body().Sub("NAME", Body().S0("Wood"));
    LWEnvelope e;
    LWEnvelopeParse(nullptr, body.Size(), body.Data(), &e);
    ASSERT_NE(e.name, nullptr);
    EXPECT_STREQ(e.name->name, "Wood");
    EXPECT_EQ(LWEnvelopeSize(nullptr, &e), 12);
    EXPECT_EQ(Dump(e), "[NAME] (6) <Wood>\n");
    LWEnvelopeFree(nullptr, &e);
}

TEST(LWEnvelope, KeysKeepTheirFileOrder) {
    Body body;
    // The times are out of order on purpose: sorting them would put value 30 at index 2 instead of
    // 20.
    for (float t : {3.0f, 1.0f, 2.0f}) body.Sub("KEY ", Body().F4(t).F4(t * 10));
    LWEnvelope e;
    LWEnvelopeParse(nullptr, body.Size(), body.Data(), &e);
    ASSERT_EQ(e.keyCount, 3);
    EXPECT_EQ(e.keys[0].time, 3.0f);
    EXPECT_EQ(e.keys[2].value, 20.0f);
    LWEnvelopeFree(nullptr, &e);
}

// Unknown and mis-sized sub-chunks are logged and skipped; what follows them is read in its place.
TEST(LWEnvelope, OddSubChunksAreLoggedAndSkipped) {
    Context c;
    Capture log;
    c->log = log.Stream();
    const Body body = Body()
                          .Sub("SPAN", Body().Id("LINE"))                   // before any key
                          .Sub("ZZZZ", Body().U4(7))                        // unknown
                          .Sub("KEY ", Body().F4(1).F4(2).U2(0xBEEF), 10)   // declared 10, read 8
                          .Sub("SPAN", Body().Id("BEZ2").F4(1).F4(2).F4(3).F4(4).F4(5))  // five values
                          .Sub("TYPE", Body().U2(0x0A05));
    LWEnvelope e;
    LWEnvelopeParse(c.get(), body.Size(), body.Data(), &e);
    ASSERT_EQ(e.keyCount, 1);
    EXPECT_EQ(e.keys[0].time, 1.0f);
    // The fifth value is left unread: the span declares 4 + 20 bytes and 4 + 16 are taken, which
    // gives the "4 bytes over" in the log.
    EXPECT_EQ(e.keys[0].span->parameterCount, 4);
    EXPECT_EQ(e.keys[0].span->parameters[3], 4.0f);
    ASSERT_NE(e.type, nullptr);
    EXPECT_EQ(e.type->value, 0x0A05);
    // TYPE leads the dump although it came last in the body, so the dump does not follow file
    // order here.
    EXPECT_EQ(Dump(e).substr(0, 17), "[TYPE] (2) <0a05>");
    // The two skipped sub-chunks add nothing to the size: KEY 14, SPAN 6 + 20 and TYPE 8 make 48.
    EXPECT_EQ(log.Text(),
              "??? UNKNOWN ChunkBuff 4\n"
              "??? UNKNOWN ChunkBuff 4\n"
              "??? INVALIC ChunkBuff SIZE  2 bytes over\n"
              "??? INVALIC ChunkBuff SIZE  4 bytes over\n"
              "***  ENVELOPE SIZE (" + std::to_string(body.Size()) + " / 48)  ***\n");
    LWEnvelopeFree(c.get(), &e);
    c->log = nullptr;
}

TEST(LWEnvelope, ChannelsKeepTheirData) {
    Body data;
    for (int i = 0; i < 10; ++i) data.U1(uint8_t(i * 17));
    const Body body = Body().Sub("CHAN", Body().S0("Noise").U2(3).Raw(data.bytes));
    LWEnvelope e;
    LWEnvelopeParse(nullptr, body.Size(), body.Data(), &e);
    ASSERT_EQ(e.channelCount, 1);
    EXPECT_STREQ(e.channels[0].server, "Noise");
    // The data is what remains of the sub-chunk's 18 bytes after the name with its terminator (6)
    // and the flags (2).
    EXPECT_EQ(e.channels[0].dataLength, 10);
    EXPECT_EQ(LWEnvelopeSize(nullptr, &e), 6 + 6 + 2 + 10);
    EXPECT_EQ(Dump(e),
              "[CHAN] (18) <Noise> <3>\n"
              "\t0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77\n"
              "\t0x88, 0x99, \n");
    LWEnvelopeFree(nullptr, &e);
}

TEST(LWEnvelope, LongNamesAreCutAndShortChannelsHaveNoData) {
    const std::string longName(1500, 'n');
    const Body body = Body().Sub("NAME", Body().S0(longName)).Sub("CHAN", Body().S0("x"), 1);
    LWEnvelope e;
    LWEnvelopeParse(nullptr, body.Size(), body.Data(), &e);
    // The cut leaves room for the terminator within LW_PATH_SIZE.
    EXPECT_EQ(strlen(e.name->name), size_t(LW_PATH_SIZE - 1));
    ASSERT_EQ(e.channelCount, 1);
    // The sub-chunk declares 1 byte while its name alone takes 2, so the remainder would be
    // negative; the length must come out as 0.
    EXPECT_EQ(e.channels[0].dataLength, 0);
    LWEnvelopeFree(nullptr, &e);
}

// The dump prints numbers with "." whatever the process locale.
TEST(LWEnvelope, DumpsIgnoreTheLocale) {
    const Body body = Body().Sub("KEY ", Body().F4(0.5f).F4(-2.25f));
    LWEnvelope e;
    LWEnvelopeParse(nullptr, body.Size(), body.Data(), &e);
    const std::string expected = "[KEY ] (8) <0.500000> <-2.250000>\n[SPAN] (0) <>\n";
    const char* old = setlocale(LC_ALL, nullptr);
    // A copy, because a later setlocale call may overwrite the string that old points to.
    const std::string saved = old ? old : "C";
    if (!setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not generated";
    char probe[16];
    snprintf(probe, sizeof probe, "%.1f", 0.5);
    EXPECT_STREQ(probe, "0,5");  // the locale is really in force
    EXPECT_EQ(Dump(e), expected);
    // The locale belongs to the whole process: left in German, it would give snprintf a decimal
    // comma in the LWFormat test that follows.
    setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(Dump(e), expected);
    LWEnvelopeFree(nullptr, &e);
}

TEST(LWFormat, PrintsTheSubsetAsTheCLocaleDoes) {
    struct Case {
        std::string ours, theirs;
    };
    char buf[128];
    std::vector<Case> cases;
    // args carries the format string as well, so both functions get identical arguments. They
    // share buf, hence the copy of the first result before the second call.
    auto both = [&](auto... args) {
        LWFormat(buf, sizeof buf, args...);
        std::string ours = buf;
        snprintf(buf, sizeof buf, args...);
        cases.push_back({ours, buf});
    };
    both("%d|%5d|%-5d|%05d|%+d|% d", -42, 42, 42, -42, 7, 7);
    both("%x|%04x|%X|%u|%c|%%", 255u, 10u, 3054u, 4000000000u, 'Q');
    both("%f|%.3f|%10.2f|%-10.1f|%010.3f", 3.14159, -0.0005, 2.5, -1.25, -3.5);
    // %g changes notation with the exponent: 0.0001 stays as it is, while 1e-5 becomes 1e-05 and
    // 123456789.0 becomes 1.23457e+08.
    both("%g|%g|%g|%g|%.3g|%g", 0.0001, 123456789.0, 1e-5, 100.0, 3.14159, -0.0);
    both("%e|%s|%10s|%-4s|%.2s", 12345.678, "text", "right", "l", "cut");
    // A star takes its number from the arguments: 6 is the width for the value 1, and 2 the
    // precision for 1.0, giving 1.00.
    both("%ld|%lld|%zu|%*d|%.*f", 123456789012L, -5LL, size_t(99), 6, 1, 2, 1.0);
    both("%f|%f|%g", 1e20, 123.0, 1e300);
    for (const auto& k : cases) EXPECT_EQ(k.ours, k.theirs);
    // The result is the full length of the text, 6, even when the buffer of 4 holds just three
    // characters and the terminator.
    EXPECT_EQ(LWFormat(buf, 4, "%s", "abcdef"), 6);
    EXPECT_STREQ(buf, "abc");
}

} // namespace
