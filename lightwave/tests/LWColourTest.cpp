/*
 * Checks how polygon corners get their colours from vertex maps, from a .vcl side file or from the
 * surface. Object builds the same two triangles for each test, ColourCompute or one of the calls
 * behind it fills the colour table, and ColourAt looks up the result. A polygon either has no
 * colours or holds one table index per corner. Flag 2 mixes a mapped colour with the surface's and
 * gives surface colours where nothing else applies; flag 1 shares equal colours of a side file.
 * The side file is found through the object's name, so Object must run before the computation.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "lightwave/LWColour.h"
#include "lightwave/LWMaterial.h"
#include "lightwave/LWSideFile.h"
#include "lightwave/tests/LWTestContext.h"
#include "testkit/TempPrefix.h"

using lwtest::Body;
using lwtest::Context;

namespace {

constexpr uint32_t kRGBA = LWId('R', 'G', 'B', 'A');
constexpr uint32_t kRGB = LWId('R', 'G', 'B', ' ');

using Rgba = std::array<float, 4>;

// Two triangles sharing the edge 1-2, of surfaces "s" (blue, alpha 1) and "t"; named in the test folder.
LWMaterial* Object(Context& c) {
    // Returns the material of surface "s", so that a test can name a colour map in it. Surface "t"
    // has no COLR and so shows the default grey of 0.78.
    c->kind = 2;
    c.Surface("s", Body().Sub("COLR", Body().F4(0).F4(0).F4(1).U2(0)));
    c.Surface("t", Body());
    c.ops().LayerAdd(c.get(), "l");
    for (int i = 0; i < 4; ++i) c.Point(i, i % 2, 0);
    c.Polygon({0, 1, 2}, "s");
    c.Polygon({1, 3, 2}, "t");
    snprintf(c->name, sizeof c->name, "%s/object.lwo", testkit::CurrentPrefix().c_str());
    return c.ops().SurfaceMaterial(c.get(), 0);
}

// The negative values can't be real colours here: -1 means that the polygon has no colours, -2
// that its index leads to no colour.
Rgba ColourAt(Context& c, int32_t polygon, int32_t corner) {
    const LWPolygon* p = c.ops().PolygonGet(c.get(), polygon);
    if (!p->colours) return {-1, -1, -1, -1};
    const LWColour* k = c.ops().ColourGet(c.get(), p->colours[corner]);
    return k ? Rgba{k->r, k->g, k->b, k->a} : Rgba{-2, -2, -2, -2};
}

TEST(LWColour, AddBytesAndFindOrAddFollowTheirRules) {
    Context c;
    Object(c);
    // Bytes are divided by 255, so 128 gives 0.50196.
    const int32_t i = c.ops().ColourAddBytes(c.get(), 255, 128, 0, 511);
    const LWColour* k = c.ops().ColourGet(c.get(), i);
    EXPECT_EQ(k->r, 1.0f);
    EXPECT_NEAR(k->g, 0.50196f, 1e-5);
    EXPECT_EQ(k->b, 0.0f);
    EXPECT_EQ(k->a, 1.0f);  // 511 as a byte is 255
    // The single colour has index 0, so 1 is just past the end and gives null.
    EXPECT_EQ(c.ops().ColourGet(c.get(), 1), nullptr);
    EXPECT_EQ(c.ops().ColourCount(c.get()), 1);
}

TEST(LWColour, SurfaceColourMapsGiveMapValuesElseTheSurfaceColour) {
    struct Case {
        uint32_t type;
        uint32_t flags;
        Rgba mapped;  // point 1, which has a value
        Rgba other;   // point 0, which has none
    };
    // An "RGB " map has no alpha, so the surface's 1 is used. With flag 2 the map's alpha sets the
    // mix: 0.25 of red and 0.75 of the surface's blue give (0.25, 0, 0.75), and the alpha stays
    // 0.25.
    const Case cases[] = {
        {kRGB, 0, {1, 0, 0, 1}, {0, 0, 1, 1}},
        {kRGBA, 0, {1, 0, 0, 0.25f}, {0, 0, 1, 1}},
        {kRGBA, 2, {0.25f, 0, 0.75f, 0.25f}, {0, 0, 1, 1}},
    };
    for (const Case& k : cases) {
        Context c;
        LWMaterial* m = Object(c);
        m->colourMapType = k.type;
        snprintf(m->colourMapName, sizeof m->colourMapName, "paint");
        // For three components the fourth number of value below isn't part of the entry.
        const int32_t map = c.ops().VMapAdd(c.get(), k.type, "paint", k.type == kRGBA ? 4 : 3);
        const float value[4] = {1, 0, 0, 0.25f};
        c.ops().VMapSet(c.get(), map, 1, value);
        ASSERT_EQ(c.ops().ColourCompute(c.get(), k.flags), 0);
        EXPECT_EQ(ColourAt(c, 0, 1), k.mapped) << k.type << " " << k.flags;
        EXPECT_EQ(ColourAt(c, 0, 0), k.other);
        // Surface "t" names no map and no tag: colours only with flag 2.
        EXPECT_EQ(ColourAt(c, 1, 0)[0], k.flags & 2 ? 0.78f : -1.0f);
    }
}

// A surface's map falls back to the surface colour at a point without a value. A tagged map
// doesn't: one missing corner leaves the whole polygon without colours.
TEST(LWColour, TaggedMapsMustCoverThePolygon) {
    for (bool whole : {false, true}) {
        Context c;
        Object(c);
        const int32_t map = c.ops().VMapAdd(c.get(), kRGBA, "tagged", 4);
        const float value[4] = {0, 1, 0, 0.5f};
        // These are the corners of polygon 1 in order; point 2 gets its value only when the map is
        // to be complete.
        for (int32_t p : {1, 3, 2}) {
            if (p == 2 && !whole) continue;
            c.ops().VMapSet(c.get(), map, p, value);
        }
        // The tag has to match the map in both type and name.
        c.ops().PTagSetPolygon(c.get(), 1, kRGBA, "tagged");
        ASSERT_EQ(c.ops().ColourCompute(c.get(), 0), 0);
        EXPECT_EQ(ColourAt(c, 1, 2), (whole ? Rgba{0, 1, 0, 0.5f} : Rgba{-1, -1, -1, -1}));
    }
}

void WriteVcl(const std::string& text) {
    // Binary mode keeps the line ends as given, since both kinds are tested. The stream is a
    // temporary and closes at the end of the statement, so the file is complete before it is read.
    std::ofstream(testkit::CurrentPrefix() + "/object.vcl", std::ios::binary) << text;
}

// After the header come two text lines, with blank and # lines passed over, then the point count
// and the total of entries. Each point follows with its own entry count and that many lines of
// polygon, red, green, blue and alpha; anything after the alpha is ignored.
TEST(LWColour, VclFilesGiveColoursPerPolygonAndPoint) {
    // Points 0..3; polygon 0 uses 0 1 2, polygon 1 uses 1 3 2.
    const std::string good = "VCLFILE\r\nmade by hand\r\n\r\n# comment\r\nx\r\n4\r\n6\r\n1\r\n0 255 0 0 255\r\n"
                             "2\r\n0 0 255 0 255\r\n1 0 255 0 255 junk\r\n2\r\n0 0 0 255 255\r\n1 0 0 255 255\r\n1\r\n1 300 0 0 0\r\n";
    struct Case {
        std::string text;
        uint32_t flags;
        bool colours;
        int32_t count;
    };
    // The good file has 1 + 2 + 2 + 1 = 6 entries, one for each corner of the two triangles. With
    // flag 1, red, green, blue and the colour of point 3 remain, which makes 4. A header with a
    // space after it, or a point count other than the object's 4, makes the file unusable.
    const Case cases[] = {
        {good, 0, true, 6},
        {good, 1, true, 4},  // points 1 and 2 share one green and one blue record
        {"VCLFILE \n1\n2\n4\n0\n", 0, false, 0},
        {"VCLFILE\n1\n2\n5\n0\n", 0, false, 0},
        {"VCLFILE\n1\n2\n5\n0\n", 2, true, 2},  // one colour per surface
        {"VCLFILE\n1\n2\n4\n1\n3\n0 1 1 1 1\n", 0, false, 0},  // entries above M
        {"VCLFILE\n1\n2\n4\n999999\n", 0, false, 0},             // M above the bytes left
    };
    for (const Case& k : cases) {
        Context c;
        Object(c);
        WriteVcl(k.text);
        ASSERT_EQ(c.ops().ColourCompute(c.get(), k.flags), 0);
        EXPECT_EQ(c.ops().PolygonGet(c.get(), 0)->colours != nullptr, k.colours) << k.text;
        EXPECT_EQ(c.ops().ColourCount(c.get()), k.count) << k.text;
        // A side file that can't be used isn't an error of the computation: the result is still 0
        // and no message stays behind.
        EXPECT_STREQ(c->errorDetail, "");
    }
    Context c;
    Object(c);
    WriteVcl(good);
    c.ops().ColourCompute(c.get(), 0);
    EXPECT_EQ(ColourAt(c, 0, 0), (Rgba{1, 0, 0, 1}));
    EXPECT_EQ(ColourAt(c, 1, 0), (Rgba{0, 1, 0, 1}));
    // Corner 1 of polygon 1 is point 3. Its 300 is cut to a byte, 300 - 256 = 44.
    EXPECT_EQ(ColourAt(c, 1, 1), (Rgba{300 % 256 / 255.0f, 0, 0, 0}));
}

TEST(LWColour, WithoutMapsOrFileOnlyFlagTwoGivesSurfaceColours) {
    for (uint32_t flags : {0u, 2u}) {
        Context c;
        Object(c);
        ASSERT_EQ(c.ops().ColourCompute(c.get(), flags), 0);
        EXPECT_EQ(c.ops().ColourCount(c.get()), flags ? 2 : 0);
        if (flags) {
            EXPECT_EQ(ColourAt(c, 0, 2), (Rgba{0, 0, 1, 1}));
            // Surface colours are stored once per surface, so polygon 1 points to the second one,
            // that of "t".
            EXPECT_EQ(c.ops().PolygonGet(c.get(), 1)->colours[0], 1);
        }
    }
}

TEST(LWColour, PolygonVertexColoursAnswerWhetherThePolygonGetsColours) {
    // Polygon 0 of surface "s" (blue), polygon 1 of "t" (no colour map, no tag).
    struct Case {
        bool surfaceMap;  // "s" names an "RGBA" map "paint" holding (1, 0, 0, 0.25) at point 1
        bool tagged;      // polygon 1 tagged with an "RGB " map covering its corners
        uint32_t flags;
        int32_t polygon;
        int32_t result;
        Rgba second;  // the colour of the polygon's second corner when given
    };
    // The third case gives no colours, so its last column is a placeholder that isn't compared.
    const Case cases[] = {
        {true, false, 0, 0, 1, {1, 0, 0, 0.25f}},
        {true, false, 2, 0, 1, {0.25f, 0, 0.75f, 0.25f}},
        {false, false, 0, 1, 0, {}},
        {false, false, 2, 1, 1, {0.78f, 0.78f, 0.78f, 1}},
        {false, true, 0, 1, 1, {0, 1, 0, 1}},
    };
    for (const Case& k : cases) {
        Context c;
        LWMaterial* m = Object(c);
        if (k.surfaceMap) {
            m->colourMapType = kRGBA;
            snprintf(m->colourMapName, sizeof m->colourMapName, "paint");
            const float value[4] = {1, 0, 0, 0.25f};
            // Only point 1 gets a value, and it is the second corner of polygon 0, the one
            // compared below.
            c.ops().VMapSet(c.get(), c.ops().VMapAdd(c.get(), kRGBA, "paint", 4), 1, value);
        }
        if (k.tagged) {
            const int32_t map = c.ops().VMapAdd(c.get(), kRGB, "green", 3);
            const float green[3] = {0, 1, 0};
            for (int32_t p : {1, 3, 2}) c.ops().VMapSet(c.get(), map, p, green);
            c.ops().PTagSetPolygon(c.get(), 1, kRGB, "green");
        }
        LWVertexColour out[3] = {};
        // The colours go to the caller's array, one per corner, and the result says whether there
        // are any.
        EXPECT_EQ(LWPolygonVertexColours(c.get(), k.polygon, k.flags, out), k.result) << k.polygon << " " << k.flags;
        if (k.result == 1) {
            EXPECT_EQ((Rgba{out[1].r, out[1].g, out[1].b, out[1].a}), k.second) << k.polygon << " " << k.flags;
        }
    }
}

TEST(LWColour, VclReadKeepsEntriesPerPointAndApplyFindsThemPerPolygon) {
    Context c;
    Object(c);
    // Points 0 to 3 have 1, 2, 1 and 1 entries, matching the total of 5.
    WriteVcl("VCLFILE\n-\n-\n4\n5\n1\n0 255 0 0 255\n2\n0 0 255 0 255\n1 0 255 0 255\n1\n0 9 9 9 9\n1\n1 7 7 7 7\n");
    LWSideFileReader reader;
    ASSERT_EQ(LWSideFileOpen(c.get(), &reader, ".vcl", true), 0);
    LWVclTables tables;
    EXPECT_EQ(LWVclRead(c.get(), &reader, tables), 0);
    LWSideFileClose(&reader);
    // Each start is the sum of the counts before it: 0, 0 + 1, 1 + 2, 3 + 1. The entries of point
    // 1 are therefore 1 and 2.
    EXPECT_EQ(tables.first, (std::vector<int32_t>{0, 1, 3, 4}));
    EXPECT_EQ(tables.count, (std::vector<int32_t>{1, 2, 1, 1}));
    ASSERT_EQ(tables.entries.size(), 5u);
    EXPECT_EQ(tables.entries[2].polygon, 1);
    EXPECT_EQ(tables.entries[2].g, 255);
    // A polygon with a corner missing from the tables is left without colours, and the call still
    // succeeds.
    EXPECT_EQ(LWVclApply(c.get(), tables, 0), 0);
    // Polygon 0 (points 0 1 2) finds an entry of its own at each corner; polygon 1 (1 3 2) misses point 2.
    EXPECT_EQ(ColourAt(c, 0, 2), (Rgba{9 / 255.0f, 9 / 255.0f, 9 / 255.0f, 9 / 255.0f}));
    EXPECT_EQ(ColourAt(c, 1, 0)[0], -1.0f);

    // A bad header is 7 with the reason and the path; reading through the computation leaves no message.
    WriteVcl("VCLFILE \n");
    ASSERT_EQ(LWSideFileOpen(c.get(), &reader, ".vcl", true), 0);
    LWVclTables bad;
    EXPECT_EQ(LWVclRead(c.get(), &reader, bad), 7);
    // The reader stays open when reading fails, so the caller closes it in both cases.
    LWSideFileClose(&reader);
    EXPECT_NE(std::string(c->errorDetail).find("NOT VCL FILE"), std::string::npos) << c->errorDetail;
    // This call opens the file by itself and gives the same code, but it clears the message that
    // the direct read left.
    EXPECT_EQ(LWColourReadSideFile(c.get(), 0), 7);
    EXPECT_STREQ(c->errorDetail, "");
}

TEST(LWColour, SurfaceColoursGiveEachPolygonItsSurfacesColour) {
    Context c;
    Object(c);
    EXPECT_EQ(LWColourFromSurfaces(c.get()), 0);
    EXPECT_EQ(c.ops().ColourCount(c.get()), 2);
    EXPECT_EQ(ColourAt(c, 0, 1), (Rgba{0, 0, 1, 1}));
    // All corners of a polygon share their surface's index.
    EXPECT_EQ(c.ops().PolygonGet(c.get(), 1)->colours[2], 1);
    // Vertex maps that give no polygon a colour leave every polygon without one.
    c.ops().ColourFreeAll(c.get());
    // No surface names this map and no polygon is tagged with it, so its presence alone gives no
    // colours.
    c.ops().VMapAdd(c.get(), kRGBA, "unused", 4);
    EXPECT_EQ(LWColourFromVertexMaps(c.get(), 0), 0);
    EXPECT_EQ(c.ops().ColourCount(c.get()), 0);
}

} // namespace
