/*
 * Checks the text that ObjectDump writes, byte for byte on small contexts built by hand and for
 * repeatability on model files. Dump sends the output to a capture stream and returns it as a
 * string for comparison. Names that contain percent signs and a locale with a decimal comma are
 * used on purpose, as both can change printed output.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

#include "lightwave/LWObjectRead.h"
#include "lightwave/tests/LWCapture.h"
#include "lightwave/tests/LWTestContext.h"
#include "lightwave/tests/LWTestModels.h"

using lwtest::Capture;
using lwtest::Context;

namespace {

std::string Dump(LWObjectContext* ctx) {
    Capture capture;
    ctx->ops.ObjectDump(ctx, capture.Stream());
    return capture.Text();
}

TEST(LWObjectDump, AnEmptyContextPrintsItsHeaderAndNoSurfaces) {
    Context c;
    // The doubled percent sign is undone by snprintf, so the stored name is 100%s.lwo. The dump
    // has to print it as data: used as a format, the %s would ask for an argument that is not
    // there.
    snprintf(c->name, sizeof c->name, "100%%s.lwo");
    EXPECT_EQ(Dump(c.get()),
              "\n++++++++++++++++++ LWO2 FILE DUMP ++++++++++++++++++++\n"
              "NAME       [100%s.lwo]\n"
              "TYPE       [UNKNOWN]\n"
              "NLAYR      [0]\n"
              "NSURF      [0]\n");
    // A null stream has to be accepted; the check is that the call returns.
    c.ops().ObjectDump(c.get(), nullptr);
}

// One layer with two points, a line with normals and a tag, and a map of dimension 0, in every locale.
TEST(LWObjectDump, ALayerPrintsItsSectionsWithPointDecimals) {
    // The box is all zeros although the points are not, since no bounds are computed here, and
    // EDGE_NO is -1 because no edges are built. The map of dimension 0 lists point numbers without
    // values. Polygon kinds with no content still print their heading and zero counts.
    const std::string want =
        "\n++++++++++++++++++ LWO2 FILE DUMP ++++++++++++++++++++\n"
        "NAME       []\n"
        "TYPE       [UNKNOWN]\n"
        "NLAYR      [1]\n"
        "\n**************  L A Y E R  I N F O  ******************\n"
        "Layer      [0][l%d]\n"
        "parent_no  [-1]\n"
        "pivot      [0.000000,0.000000,0.000000]\n"
        "numPnts    [2]\n"
        "numNorms   [1]\n"
        "numMaps    [0]\n"
        "numCols    [0]\n"
        "numEdges   [0]\n"
        "numVMaps   [1]\n"
        "numVMads   [0]\n"
        "bbox <0.000000,0.000000,0.000000> <0.000000,0.000000,0.000000>\n"
        "\n"
        "PNTS [0] <0.500000,0.000000,0.000000> EDGE_NO <-1>\n"
        "PNTS [1] <1.250000,2.000000,-3.000000> EDGE_NO <-1>\n"
        "\n"
        "NORMS [0] <0.000000,0.000000,1.000000>\n"
        "\n"
        "VMAP [0] TYPE<PICK> NAME<sel> DIM<0> NPNT<2>\n"
        "PNTID <0> <PNTID <1> <\n"
        "\n"
        "NEW POLS CHUNK TYPE [FACE]\n\n"
        "NPOLS      [1]\n"
        "[0] POLS [2] SURF<s> SURF_NO<0> EDGE_NO<-1> FLAG<0x0000> PNTS<0,1> NORMALS<0,0>\n"
        "\n"
        "NPTAG      [1]\n"
        "PTAG [0] TYPE<SURF> NPOL<1>\n"
        "POLID <0> TAG<0>\n"
        "\n"
        "NEW POLS CHUNK TYPE [CURV]\n\nNPOLS      [0]\nNPTAG      [0]\n"
        "NEW POLS CHUNK TYPE [PTCH]\n\nNPOLS      [0]\nNPTAG      [0]\n"
        "NEW POLS CHUNK TYPE [MBAL]\n\nNPOLS      [0]\nNPTAG      [0]\n"
        "NEW POLS CHUNK TYPE [BONE]\n\nNPOLS      [0]\nNPTAG      [0]\n"
        "NSURF      [0]\n"
        "NTAGS      [1]\n"
        "TAGS  NAME[s] FLAGS[0] TYPE[SURF]\n"
        "\n";
    // Copied into a string at once, because later setlocale calls may overwrite the buffer that
    // the returned pointer refers to.
    const std::string remembered = setlocale(LC_ALL, nullptr);
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        // A locale that is not installed makes setlocale return null and is passed over. German
        // writes 0,5 for 0.5, so the second round shows that the dump keeps the point.
        if (!setlocale(LC_ALL, locale)) continue;
        Context c;
        c.ops().LayerAdd(c.get(), "l%d");
        c.Point(0.5, 0, 0);
        c.Point(1.25, 2, -3);
        c.Polygon({0, 1}, "s");
        const double up[3] = {0, 0, 1};
        c.ops().NormalAdd(c.get(), up);
        const int32_t normals[2] = {0, 0};
        // One normal index per corner: both corners use normal 0, printed as NORMALS<0,0>.
        c.ops().PolygonSetNormalIndices(c.get(), 0, 2, normals);
        const int32_t map = c.ops().VMapAdd(c.get(), LWId('P', 'I', 'C', 'K'), "sel", 0);
        // With dimension 0 there are no floats to pass, so null stands for the values and the
        // entry records just the point.
        c.ops().VMapSet(c.get(), map, 0, nullptr);
        c.ops().VMapSet(c.get(), map, 1, nullptr);
        EXPECT_EQ(Dump(c.get()), want) << locale;
    }
    // The locale belongs to the whole process and would carry over into later tests. The loop uses
    // EXPECT, which does not leave the test, so a mismatch still gets here.
    setlocale(LC_ALL, remembered.c_str());
}

TEST(LWObjectDump, TestModelsDumpTheSameTwice) {
    std::vector<std::string> paths;
    lwtest::FindModels(lwtest::kTestModels, paths);
    if (paths.empty()) GTEST_SKIP() << "assimp-testmodels is not installed";
    for (const std::string& path : paths) {
        LWReadSettings s{};
        s.flags = 63;
        s.uvChannelA = 3;
        s.uvChannelB = 1;
        LWObjectContext* ctx = LWObjectOpen(path.c_str(), &s);
        ASSERT_NE(ctx, nullptr);
        // Done before the first dump, so whatever this call sets up is in place for both and
        // cannot make them differ.
        for (int32_t id = 0; id < ctx->surfaceCount; ++id) ctx->ops.SurfaceMaterial(ctx, id);
        const std::string first = Dump(ctx), second = Dump(ctx);
        EXPECT_EQ(first, second) << path;
        EXPECT_NE(first.find("NSURF      ["), std::string::npos) << path;
        // Two dumps of one context would print the same pointer, so the comparison above cannot
        // notice one; its usual prefix on 64-bit Linux is searched for instead.
        EXPECT_EQ(first.find("0x7f"), std::string::npos) << path;  // no addresses
        LWObjectContextDestroy(&ctx);
    }
}

} // namespace
