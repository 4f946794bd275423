/*
 * Writes small .uv side files next to a model with one polygon, has the library read them, and
 * compares what ends up in the context, or the result code and message when the text is bad. The
 * context's name field decides where the library looks: "x/model.lwo" leads to "x/model.uv", so
 * the name has to be set before the read. A later write to model.uv replaces the earlier one, and
 * each read starts from a new context.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <clocale>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "lightwave/LWClip.h"
#include "lightwave/LWMaterial.h"
#include "lightwave/LWTexCoord.h"
#include "lightwave/tests/LWTestContext.h"
#include "testkit/TempPrefix.h"

using lwtest::Body;
using lwtest::Context;

namespace {

// A folder on drive C: whose name in the system code page is two characters with a backslash as trail
// byte: its path on disk and its name as the library is given it.
struct Folder {
    std::string host, named;
};
// The Windows name spells the same two characters as the disk name: 95 5C is 表 and 83 5C is ソ in
// code page 932. Code that splits the name at every 5C byte would cut both characters in half and
// look for a folder that does not exist.
Folder Cp932Folder() {
    const std::string driveC = testkit::CurrentPrefix() + "/drive_c";
    mkdir(driveC.c_str(), 0700);
    const Folder folder{driveC + "/表ソ", "C:\\\x95\x5c\x83\x5c"};
    mkdir(folder.host.c_str(), 0700);
    return folder;
}

// One triangle of surface "s" over three points, "named" as an object in the folder.
void Triangle(Context& c, const std::string& folder) {
    c->kind = 2;
    // The order gives "s" id 0 and "t" id 1, the numbers used later to ask for their materials.
    c.Surface("s", Body());
    c.Surface("t", Body());
    c.ops().LayerAdd(c.get(), "l");
    for (int i = 0; i < 3; ++i) c.Point(i, i * i, 0);
    c.Polygon({0, 1, 2}, "s");
    snprintf(c->name, sizeof c->name, "%s/model.lwo", folder.c_str());
}

void WriteText(const std::string& path, std::string text, bool crlf) {
    // The step of two passes the inserted return and the newline behind it; a step of one would
    // find the same newline again and insert for ever.
    if (crlf)
        for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2) text.insert(at, "\r");
    std::ofstream(path, std::ios::binary) << text;
}

// The keyword grammar. The section of channel 1 claims 99 polygons and a surface 7, which the
// model does not have, so the reader must pass over it until channel 0 returns. Corner 1 uses
// VERT_CUV with a third number, 9, which must not become w.
const char* kVersion4 =
    "4\nVERSION 4\n# written by hand\nSURFACE_COUNT 2\nCHANNEL 0\nSURFACE 0\nSURFACE_NAME\ns\n"
    "SURFACE_IMAGE_FILE\nimages/wood.png\nSURFACE 1\nSURFACE_NAME\nt\nSURFACE_IMAGE_FILE\nNULL\nCLAMP 1\n"
    "CHANNEL 1\nPOLY_COUNT 99\nSURFACE 7\nCHANNEL 0\n"
    "POLY_COUNT 1\nPOLY 0\nPOLY_SURF 0\nPOLY_USER 5\nPOLY_VERT_COUNT 3\n"
    "VERT 0\nVERT_UV 0.5 0.1\nVERT_RGB 1 0.5 0\nVERT_NORMAL 1 0 0\n"
    "VERT 1\nVERT_CUV 0.25 0.5 9\nVERT_RGB 0 0 1\nVERT_NORMAL 0 1 0\n"
    "VERT 2\nVERT_UV 1.5 -0.25\nVERT_RGB 0 1 0\nVERT_NORMAL 0 0 1\n";

// The older grammar goes by position: version, surface count, the surface's name and image,
// polygon count, then "0 3" whose second number is the corner count, and a line of u, v and w for
// each corner.
const char* kVersion2 = "# an old file\n2\n1\ns\nimages/wood.png\n1\n0 3\n0.25 0.75 0\n0.5 0.5 1\n1 0 0.5\n";

void ExpectCoordinates(Context& c, const std::vector<std::array<double, 3>>& want) {
    const LWPolygon* p = c.ops().PolygonGet(c.get(), 0);
    ASSERT_NE(p->selectedTexCoords, nullptr);
    // The selection must be the very array of colour texture 0, not an equal copy.
    ASSERT_EQ(p->selectedTexCoords, c.ops().PolygonFindTextureNode(c.get(), 0, LW_CHANNEL_COLOUR, 0)->values);
    for (int32_t k = 0; k < 3; ++k) {
        const LWTexCoord* t = c.ops().UVGet(c.get(), p->selectedTexCoords[k]);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->u, want[size_t(k)][0]) << k;
        EXPECT_EQ(t->v, want[size_t(k)][1]) << k;
        EXPECT_EQ(t->w, want[size_t(k)][2]) << k;
    }
}

TEST(LWSideFile, UVFilesOfBothGrammarsReadBesideTheObjectInEveryLocaleAndLineEnd) {
    const Folder folder = Cp932Folder();
    const char* previous = setlocale(LC_ALL, nullptr);
    // The next setlocale call may overwrite the text behind the pointer, so the name is copied
    // before the loop.
    const std::string remembered = previous ? previous : "C";
    // German writes a decimal comma, so a reader that used the process locale would stop at the
    // point in "0.5" and get 0.
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        if (!setlocale(LC_ALL, locale)) continue;
        for (bool crlf : {false, true}) {
            {
                Context c;
                Triangle(c, folder.named);
                WriteText(folder.host + "/model.uv", kVersion4, crlf);
                const uint32_t flags = LW_UV_SIDE_FILE | LW_UV_SIDE_COLOURS | LW_UV_SIDE_NORMALS;
                ASSERT_EQ(c.ops().UVComputeAll(c.get(), 1, 1, flags), 0) << c->errorDetail;
                ExpectCoordinates(c, {{{0.5, 1 - 0.1, 1}, {0.25, 0.5, 1}, {1.5, 1.25, 1}}});
                const LWPolygon* p = c.ops().PolygonGet(c.get(), 0);
                ASSERT_NE(p->colours, nullptr);
                EXPECT_EQ(c.ops().ColourGet(c.get(), p->colours[0])->g, 0.5f);
                EXPECT_EQ(c.ops().ColourGet(c.get(), p->colours[2])->g, 1.0f);
                ASSERT_NE(p->normals, nullptr);
                EXPECT_EQ(c.ops().NormalGet(c.get(), p->normals[1])->vector[1], 1.0);
                // The surface's colour texture now names the image, projected by a vertex map.
                LWMaterial* m = c.ops().SurfaceMaterial(c.get(), 0);
                LWTextureLayer* t = c.ops().TextureFind(c.get(), m, LW_CHANNEL_COLOUR, 0);
                ASSERT_NE(t, nullptr);
                EXPECT_EQ(t->projection, 5);
                EXPECT_STREQ(t->imageName, "images\\wood.png");
                EXPECT_EQ(std::string(m->sideFilePath), folder.named + "/model.uv");
                // Only the wood image makes a clip: surface "t" names NULL and so gets neither
                // clip nor texture.
                EXPECT_EQ(c.ops().ClipCount(c.get()), 1);
                EXPECT_EQ(c.ops().TextureFind(c.get(), c.ops().SurfaceMaterial(c.get(), 1), LW_CHANNEL_COLOUR, 0), nullptr);
            }
            {
                // In this grammar w comes from the file, while the keyword grammar gave 1 for each
                // corner.
                Context c;
                Triangle(c, folder.named);
                WriteText(folder.host + "/model.uv", kVersion2, crlf);
                ASSERT_EQ(c.ops().UVReadSideFile(c.get(), 0), 0) << c->errorDetail;
                ExpectCoordinates(c, {{{0.25, 0.25, 0}, {0.5, 0.5, 1}, {1, 1, 0.5}}});
            }
        }
    }
    setlocale(LC_ALL, remembered.c_str());
}

TEST(LWSideFile, BadUVFilesAreBadContentWithTheirMessage) {
    const std::string folder = testkit::CurrentPrefix();
    const std::string head = "4\nVERSION 4\nSURFACE_COUNT 1\nSURFACE 0\nSURFACE_NAME\ns\nSURFACE_IMAGE_FILE\na.png\n";
    const std::string poly = "POLY_COUNT 1\nPOLY 0\nPOLY_SURF 0\nPOLY_VERT_COUNT 3\n";
    struct Case {
        std::string text;
        int32_t result;
        std::string message;  // errorDetail without the path
    };
    // Result 7 stands for bad content. A VERT_UV before the first VERT reports corner -1, as no
    // corner is chosen yet, and SURFACE 0 is refused when no SURFACE_COUNT came before it.
    const Case cases[] = {
        {"3\n", 7, "BAD_VERSION {3} "},
        {"4\nVERSION 3\n", 7, "BAD VERSION [3]"},
        {"4\nVERSION 4\nPOLY_COUNT 2\n", 7, "BAD_NUMOFPOLY {POLY_COUNT} "},
        {"4\nVERSION 4\nSURFACE 0\nSURFACE_NAME\ns\n", 7, "BAD_SURFACE_INDEX [0] "},
        {"4\nVERSION 4\nSURFACE_COUNT 1\nSURFACE 1\nSURFACE_NAME\ns\n", 7, "BAD_SURFACE_INDEX [1] "},
        {"4\nVERSION 4\nSURFACE_COUNT 1\nSURFACE 0\nSURFACE_NAME\nnone\n", 7, "BAD_SURFACE [0] {none} "},
        {"4\nVERSION 4\nSURFACE_COUNT 100000\n", 7, "BAD_SURFACE_COUNT [100000] "},
        {head + poly + "VERT 3\n", 7, "BAD_VERT [3] "},
        {head + poly + "VERT_UV 0 0\n", 7, "BAD_VERT [-1] "},
        {head + "POLY_COUNT 1\nPOLY 0\nPOLY_SURF 2\n", 7, "BAD_POLY_SURF [2] "},
        {head + "POLY_COUNT 1\nPOLY 0\nPOLY_SURF 0\nPOLY_VERT_COUNT 4\n", 7, "BAD_POLY IDX[0] NUM[4] "},
        {"4\nVERSION 4\n" + std::string(5000, 'x') + "\n", 7, "LINE_TOO_LONG "},
        {"2\n1\nnone\n", 7, "BAD_SURFACE [0] {none} "},
        {"2\n1\ns\nNULL\n3\n", 7, "BAD_NUMOFPOLY {3} "},
        {"2\n1\ns\nNULL\n1\n0 2\n", 7, "BAD_POLY IDX[0] NUM[2] "},
        {"2\n99999\n", 7, "BAD_SURFACE_COUNT {99999} "},
        // Cut short: what was read stays, no error.
        {head + poly + "VERT 0\nVERT_UV 0.5 0.5\n", 0, ""},
        {"2\n1\ns\nx.png\n1\n0 3\n0 0 0\n", 0, ""},
    };
    for (const Case& k : cases) {
        Context c;
        Triangle(c, folder);
        WriteText(folder + "/model.uv", k.text, false);
        // Emptied first, so that the cases that succeed can be compared with an empty message.
        c->errorDetail[0] = '\0';
        EXPECT_EQ(c.ops().UVReadSideFile(c.get(), 0), k.result) << k.text.substr(0, 200);
        // The path follows the message, except after BAD_VERSION with the underscore. "BAD VERSION
        // [3]", with a space, does get it, directly behind the bracket.
        const std::string want = k.message.empty() ? "" : k.message + (k.message[0] == 'B' && k.message.rfind("BAD_VERSION", 0) == 0 ? "" : folder + "/model.uv");
        EXPECT_EQ(std::string(c->errorDetail), want) << k.text.substr(0, 200);
        EXPECT_EQ(c->error, 0);
    }
    Context c;
    // The folder "nowhere" is not created, so opening fails, which has its own result apart from
    // bad content.
    Triangle(c, folder + "/nowhere");
    EXPECT_EQ(c.ops().UVReadSideFile(c.get(), 0), LW_ERROR_FILE_OPEN);
    // Without a side file the projections run.
    EXPECT_EQ(c.ops().UVComputeAll(c.get(), 1, 1, LW_UV_SIDE_FILE), 0);
}

TEST(LWSideFile, PolygonsOfMoreThan4096CornersReadWhole) {
    Context c;
    c->kind = 2;
    c.Surface("s", Body());
    c.ops().LayerAdd(c.get(), "l");
    const int32_t n = 5000;
    std::vector<int32_t> corners;
    for (int32_t i = 0; i < n; ++i) corners.push_back(c.Point(i, 0, 0));
    c.ops().PolygonAdd(c.get(), n, corners.data(), "s");
    snprintf(c->name, sizeof c->name, "%s/big.lwo", testkit::CurrentPrefix().c_str());
    std::string text = "4\nVERSION 4\nSURFACE_COUNT 1\nSURFACE 0\nSURFACE_NAME\ns\nSURFACE_IMAGE_FILE\na.png\n"
                       "POLY_COUNT 1\nPOLY 0\nPOLY_SURF 0\nPOLY_VERT_COUNT 5000\n";
    for (int32_t i = 0; i < n; ++i) text += "VERT " + std::to_string(i) + "\nVERT_UV " + std::to_string(i) + " 1\n";
    WriteText(testkit::CurrentPrefix() + "/big.uv", text, false);
    ASSERT_EQ(c.ops().UVReadSideFile(c.get(), LW_UV_SHARE), 0);
    const LWPolygon* p = c.ops().PolygonGet(c.get(), 0);
    ASSERT_NE(p->selectedTexCoords, nullptr);
    // Each corner's u is its own number, so the last must read 4999; a reader that kept only 4096
    // corners could not deliver it.
    EXPECT_EQ(c.ops().UVGet(c.get(), p->selectedTexCoords[n - 1])->u, double(n - 1));
}

} // namespace
