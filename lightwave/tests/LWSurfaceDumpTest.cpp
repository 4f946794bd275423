/*
 * Prints parsed surface bodies as text and compares the result with texts written by hand. A body
 * goes through three library calls in order: parse into a record, dump of the record into a
 * captured stream, and free, after which the captured text is read. The context argument is null
 * in these calls. The dumps follow the library's own order and not the body's, so the hand-written
 * texts must be kept in that order when a body changes.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

#include "lightwave/LWO2SurfaceChunks.h"
#include "lightwave/LWOBSurfaceChunks.h"
#include "lightwave/tests/LWBodyBuilder.h"
#include "lightwave/tests/LWCapture.h"

using lwtest::Body;
using lwtest::Capture;

namespace {

// Body sub-chunks in packing order; the dump has its own order (SIDE before SMAN, the map after AXIS).
Body LWO2Body() {
    // The dump shows 34 bytes for this header: the ordinal "A" with its zero (2), CHAN (6 + 4),
    // OPAC (6 + 8) and ENAB (6 + 2). Six bytes of each sub-chunk are its id and size.
    const Body header = Body()
                            .S0("A")
                            .Sub("CHAN", Body().Id("COLR"))
                            .Sub("OPAC", Body().U2(0).F4(1).U2(0))
                            .Sub("ENAB", Body().U2(1));
    const Body map = Body()
                         .Sub("CNTR", Body().F4(0).F4(0).F4(0).U2(0))
                         .Sub("SIZE", Body().F4(1).F4(1).F4(1).U2(0))
                         .Sub("ROTA", Body().F4(0).F4(0).F4(0).U2(0))
                         .Sub("FALL", Body().U2(0).F4(0).F4(0).F4(0).U2(0))
                         .Sub("OREF", Body().S0("(none)"))
                         .Sub("CSYS", Body().U2(0));
    // Ten values fill one row of eight in the dump and start a second.
    Body ftps;
    for (int i = 0; i < 10; ++i) ftps.F4(float(i));
    // STCK is counted in the block's 252 bytes, but the dump has no line for it.
    const Body block = Body()
                           .Sub("IMAP", header)
                           .Sub("TMAP", map)
                           .Sub("PROJ", Body().U2(5))
                           .Sub("AXIS", Body().U2(2))
                           .Sub("IMAG", Body().U2(1))
                           .Sub("WRAP", Body().U2(1).U2(1))
                           .Sub("VMAP", Body().S0("uv"))
                           .Sub("STCK", Body().U2(1).F4(0))
                           .Sub("FTPS", ftps);
    return Body()
        .Sub("COLR", Body().F4(1).F4(0.5f).F4(0).U2(0))
        .Sub("DIFF", Body().F4(0.8f).U2(0))
        .Sub("SMAN", Body().F4(1.5f))
        .Sub("SIDE", Body().U2(3))
        .Sub("BLOK", block)
        .Sub("CMNT", Body().S0("hi"));
}

// The eighth number of a row is followed by a line break alone, the others by a comma and a space,
// so the short second row of FTPS ends in ", ".
const char* const kLWO2Dump =
    "[COLR] (14) <1.000000,0.500000,0.000000> <0>\n"
    "[DIFF] (6) <0.800000> <0>\n"
    "[SIDE] (2) <3>\n"
    "[SMAN] (4) <1.500000>\n"
    "[BLOK] (252)\n"
    "\t[IMAP] (34) <A>\n"
    "\t\t[CHAN] (4) <COLR>\n"
    "\t\t[OPAC] (8) <0> <1.000000> <0>\n"
    "\t\t[ENAB] (2) <1>\n"
    "\t[PROJ] (2) <5>\n"
    "\t[AXIS] (2) <2>\n"
    "\t[TMAP] (104)\n"
    "\t\t[CNTR] (14) <0.000000,0.000000,0.000000> <0>\n"
    "\t\t[SIZE] (14) <1.000000,1.000000,1.000000> <0>\n"
    "\t\t[ROTA] (14) <0.000000,0.000000,0.000000> <0>\n"
    "\t\t[OREF] (8) <(none)>\n"
    "\t\t[FALL] (16) <0> <0.000000,0.000000,0.000000> <0>\n"
    "\t\t[CSYS] (2) <0>\n"
    "\t[IMAG] (2) <1>\n"
    "\t[WRAP] (4) <1> <1>\n"
    "\t[VMAP] (4) <uv>\n"
    "\t[FTPS] (40) <10>\n"
    "\t0.000000, 1.000000, 2.000000, 3.000000, 4.000000, 5.000000, 6.000000, 7.000000\n"
    "\t8.000000, 9.000000, \n"
    "[CMNT] (4) <hi>\n";

// Negative words are written in their unsigned form, -5 as 65531, and must print with the sign
// again. RSAN stands before RIMG here, while the dump puts RIMG and its IMSQ first.
Body LWOBBody() {
    return Body()
        .Sub("COLR", Body().U1(200).U1(100).U1(50).U1(0))
        .Sub("FLAG", Body().U2(4))
        .Sub("SPEC", Body().U2(uint16_t(-5)))
        .Sub("RSAN", Body().F4(1))
        .Sub("RIMG", Body().S0("sky"))
        .Sub("IMSQ", Body().U2(1).U2(2).U2(3))
        .Sub("SPBF", Body().U1(1).U1(2).U1(3).U1(4))
        .Sub("CTEX", Body().S0("Planar Image Map"))
        .Sub("TSIZ", Body().F4(1).F4(2).F4(3))
        .Sub("TIP1", Body().U2(uint16_t(-2)))
        .Sub("TIMG", Body().S0("w"))
        .Sub("FLYR", Body().U4(4).U4(5))
        .Sub("TWRP", Body().U2(1).U2(2))
        .Sub("SHDR", Body().S0("plug"))
        .Sub("SDAT", Body().U1(1).U1(2).U1(3));
}

// TSIZ, TIP1 and the others with one tab belong to the texture CTEX; IMSQ and FLYR stand two tabs
// in, below the image they go with. The SDAT row ends without a line break.
const char* const kLWOBDump =
    "[COLR] (4) <200,100,50,0>\n"
    "[FLAG] (2) <4>\n"
    "[SPEC] (2) <-5>\n"
    "[RIMG] (4) <sky>\n"
    "\t\t[IMSQ] (6) <1> <2> <3>\n"
    "[RSAN] (4) <1.000000>\n"
    "[SPBF] (4) <1> <2> <3> <4> \n"
    "[CTEX] (18) <Planar Image Map>\n"
    "\t[TSIZ] (12) <1.000000,2.000000,3.000000>\n"
    "\t[TIP1] (2) <-2>\n"
    "\t[TIMG] (2) <w>\n"
    "\t\t[FLYR] (8) <4> <5>\n"
    "\t[TWRP] (4) <1> <2>\n"
    "[SHDR] (6) <plug>\n"
    "[SDAT] (3) \t0x01, 0x02, 0x03, ";

std::string LWO2Dump() {
    const Body body = LWO2Body();
    LWO2SurfaceChunks s;
    LWO2SurfParse(nullptr, body.Size(), body.Data(), &s);
    Capture out;
    LWO2SurfDump(nullptr, &s, out.Stream());
    LWO2SurfFree(nullptr, &s);
    return out.Text();
}

std::string LWOBDump() {
    const Body body = LWOBBody();
    LWOBSurfaceChunks s;
    LWOBSurfParse(nullptr, body.Size(), body.Data(), &s);
    Capture out;
    LWOBSurfDump(nullptr, &s, out.Stream());
    LWOBSurfFree(nullptr, &s);
    return out.Text();
}

TEST(LWSurfaceDump, LWO2TextAsWrittenByHand) { EXPECT_EQ(LWO2Dump(), kLWO2Dump); }

TEST(LWSurfaceDump, LWOBTextAsWrittenByHand) { EXPECT_EQ(LWOBDump(), kLWOBDump); }

TEST(LWSurfaceDump, RowsOfParametersBreakAfterEveryEighth) {
    struct Case {
        const char* id;
        Body values;
        const char* text;
    };
    // In ETPS the byte FF opens the long form of an index, so FF 01 00 00 is 0x10000, printed as
    // 65536, and six bytes hold two values. FTPS has just eight values here, so the break after
    // the eighth meets the closing one and leaves an empty line.
    const std::vector<Case> cases = {
        {"ITPS", Body().U2(1).U2(uint16_t(-2)), "\t[ITPS] (4) <2>\n\t1, -2, \n"},
        {"ETPS", Body().U2(3).U1(0xFF).U1(1).U2(0), "\t[ETPS] (6) <2>\n\t3, 65536, \n"},
        {"FTPS", Body().F4(0.5f).F4(1).F4(2).F4(3).F4(4).F4(5).F4(6).F4(7),
         "\t[FTPS] (32) <8>\n\t0.500000, 1.000000, 2.000000, 3.000000, 4.000000, 5.000000, 6.000000, 7.000000\n\n"},
        {"FUNC", Body().S0("fn").U1(0xAB).U1(1), "\t[FUNC] (6) <fn>\n\t0xab, 0x01, \n"},
        {"VALU", Body().F4(1).F4(-0.5f), "\t[VALU] (8) <1.000000> <-0.500000> \n"},
        {"AAST", Body().U2(1).F4(0.25f), "\t[AAST] (6) <1> <0.250000>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const Body body = Body().Sub("BLOK", Body().Sub(c.id, c.values));
        LWO2SurfaceChunks s;
        LWO2SurfParse(nullptr, body.Size(), body.Data(), &s);
        Capture out;
        LWO2SurfDump(nullptr, &s, out.Stream());
        LWO2SurfFree(nullptr, &s);
        const std::string text = out.Text();
        // Six bytes of the body are the block's own id and size: for ITPS the body has 16 bytes
        // and the block shows 10.
        const std::string head = "[BLOK] (" + std::to_string(body.Size() - 6) + ")\n";
        EXPECT_EQ(text, head + c.text);
    }
}

TEST(LWSurfaceDump, ShapesOfSurfaceLevelParts) {
    // RIMG comes in as the long index FF 00 01 02, which is 0x102 or 258. The dump gives it size
    // 2, the length of the short form that fits this value, and not the four bytes read.
    const Body body = Body()
                          .Sub("GLOW", Body().U2(1).F4(0.5f).U2(2).F4(3).U2(0))
                          .Sub("LINE", Body().U2(1).F4(2).U2(0).F4(1).F4(0).F4(0).U2(4))
                          .Sub("ALPH", Body().U2(2).F4(0.25f))
                          .Sub("VCOL", Body().F4(1).U2(3).Id("RGBA").S0("paint"))
                          .Sub("RIMG", Body().U1(0xFF).U1(0).U1(1).U1(2));
    LWO2SurfaceChunks s;
    LWO2SurfParse(nullptr, body.Size(), body.Data(), &s);
    Capture out;
    LWO2SurfDump(nullptr, &s, out.Stream());
    LWO2SurfFree(nullptr, &s);
    EXPECT_EQ(out.Text(),
              "[RIMG] (2) <258>\n"
              "[GLOW] (14) <1> <0.500000> <2> <3.000000> <0>\n"
              "[LINE] (22) <1> <2.000000> <0> <1.000000,0.000000,0.000000> <4>\n"
              "[ALPH] (6) <2> <0.250000>\n"
              "[VCOL] (16) <1.000000> <3> <RGBA> <paint>\n");
}

// Numbers are printed with "." whatever the process locale.
TEST(LWSurfaceDump, TextsIgnoreTheLocale) {
    const char* old = setlocale(LC_ALL, nullptr);
    const std::string saved = old ? old : "C";
    // A failed setlocale changes nothing, so a skip here leaves the locale as it was.
    if (!setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not generated";
    char probe[16];
    // Shows that the C library really prints a comma now; without that the two comparisons below
    // would prove nothing about the locale.
    snprintf(probe, sizeof probe, "%.1f", 0.5);
    EXPECT_STREQ(probe, "0,5");
    EXPECT_EQ(LWO2Dump(), kLWO2Dump);
    EXPECT_EQ(LWOBDump(), kLWOBDump);
    setlocale(LC_ALL, saved.c_str());
}

} // namespace
