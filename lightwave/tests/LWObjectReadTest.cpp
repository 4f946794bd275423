/*
 * Feeds the LWO2 and LWOB loaders with file images built in memory and checks what lands in the
 * context, what is logged and which error comes back. Chunk and Form assemble the images, and Read
 * runs one loader over them through a memory stream. The LWO2 tests cover ordinary content,
 * content with bad indices and the memory budget that a read charges as it allocates; the LWOB
 * tests cover that format's own polygon layout. The last test opens model files from disk and
 * compares their totals with Assimp's.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lightwave/LWClip.h"
#include "lightwave/LWObjectRead.h"
#include "lightwave/tests/LWBodyBuilder.h"
#include "lightwave/tests/LWCapture.h"
#include "lightwave/tests/LWTestContext.h"
#include "lightwave/tests/LWTestModels.h"
#include "testkit/AssimpTool.h"

using lwtest::Body;
using lwtest::Capture;
using lwtest::Context;

namespace {

// An IFF chunk: id, U4 size, content.
Body Chunk(const char* id, const Body& content, int64_t declared = -1) {
    // No pad byte is added after the content, so contents should come out even. S0 helps by
    // padding its strings: wood.iff has 8 characters and takes 10 bytes with its terminator and
    // pad.
    Body b;
    b.Id(id).U4(uint32_t(declared >= 0 ? declared : content.Size()));
    return b.Raw(content.bytes);
}

// The form's size counts the four-byte type as well as the chunks, so a form without chunks
// declares 4. Elements are simply joined, so one element may hold several finished chunks.
Body Form(const char* type, const std::vector<Body>& chunks) {
    Body inner;
    inner.Id(type);
    for (const Body& c : chunks) inner.Raw(c.bytes);
    return Body().Id("FORM").U4(uint32_t(inner.Size())).Raw(inner.bytes);
}

// Reads a file image of the kind from memory; returns the error and keeps the log.
int32_t Read(Context& c, const Body& file, int kind, std::string* log = nullptr) {
    // The cast is needed because fmemopen takes a non-const buffer; mode "rb" does not write to
    // it. The buffer is not copied, so file has to outlive the stream.
    FILE* stream = fmemopen(const_cast<uint8_t*>(file.Data()), size_t(file.Size()), "rb");
    Capture capture;
    // The capture lives only as long as this call. Its text is therefore taken before returning,
    // and the context's log pointer is reset so that it does not outlast the stream.
    c->log = capture.Stream();
    const int32_t r = kind == 2 ? LWObjectLoadLWO2Stream(c.get(), stream, "memory.lwo")
                                : LWObjectLoadLWOBStream(c.get(), stream, "memory.lwo");
    // The stream loaders leave the stream open, so closing it falls to the caller.
    fclose(stream);
    if (log) *log = capture.Text();
    c->log = nullptr;
    return r;
}

Body Points(int n) {
    Body b;
    // Point i is (i, i * i, 0), so the points are distinct and no three of them lie on a line.
    // Each takes 12 bytes.
    for (int i = 0; i < n; ++i) b.F4(float(i)).F4(float(i) * float(i)).F4(0);
    return b;
}

Body Layer(uint16_t number, const char* name, int parent = -1) {
    Body b = Body().U2(number).U2(0).F4(1).F4(2).F4(3).S0(name);
    // The parent is an optional last field. Left out, it reads back as -1, as the layer named top
    // shows.
    if (parent >= 0) b.U2(uint16_t(parent));
    return b;
}

TEST(LWO2Read, LayersPointsPolygonsTagsAndSurfaces) {
    // The polygon word 0x8403 packs two values: the low ten bits give 3 corners and the high six
    // bits give flags 0x21. The next polygon's plain 3 means no flags. The tag chunk gives polygon
    // 0 tag 2, glass, and polygon 1 tag 0, wood. The BBOX and the chunks up to DESC belong to
    // layer 5, the one read last before them.
    const Body file = Form("LWO2", {
        Chunk("TAGS", Body().S0("wood").S0("wood").S0("glass")),
        Chunk("LAYR", Layer(5, "top")),
        Chunk("PNTS", Points(4)),
        Chunk("BBOX", Body().F4(-1).F4(-2).F4(-3).F4(1).F4(2).F4(3)),
        Chunk("POLS", Body().Id("FACE").U2(0x8403).U2(0).U2(1).U2(2).U2(3).U2(1).U2(2).U2(3)),
        Chunk("PTAG", Body().Id("SURF").U2(0).U2(2).U2(1).U2(0)),
        Chunk("VMAP", Body().Id("PICK").U2(0).S0("sel").U2(0)),
        Chunk("VMAP", Body().Id("TXUV").U2(2).S0("uv").U2(1).F4(0.5f).F4(0.25f)),
        Chunk("VMAP", Body().Id("WGHT").U2(0).S0("none").U2(2)),
        Chunk("VMAD", Body().Id("TXUV").U2(2).S0("uv").U2(2).U2(1).F4(1).F4(0)),
        Chunk("DESC", Body().S0("hello")),
        Chunk("LAYR", Layer(1, "below", 5)),
        Chunk("PNTS", Points(1)),
        Chunk("SURF", Body().S0("wood").S0("").U4(1)),
        Chunk("SURF", Body().S0("wood").S0("").U4(2).U2(3)),
        Chunk("CLIP", Body().U4(7).Raw(Body().Id("STIL").U2(6).S0("a.png").bytes)),
        Chunk("ENVL", Body().U2(3).Raw(Body().Id("KEY ").U2(8).F4(0).F4(1).bytes)),
    });
    Context c;
    std::string log;
    ASSERT_EQ(Read(c, file, 2, &log), LW_OK) << log;
    EXPECT_EQ(c->kind, 2);
    EXPECT_STREQ(c->name, "memory.lwo");
    // The logged size counts the terminator: five letters and a zero byte make 6.
    EXPECT_NE(log.find("DESC [6]\n"), std::string::npos) << log;
    ASSERT_EQ(c.ops().LayerCount(c.get()), 2);
    // Ordered by layer number, not by chunk order.
    LWLayer* first = c.ops().LayerGet(c.get(), 0);
    LWLayer* second = c.ops().LayerGet(c.get(), 1);
    EXPECT_STREQ(first->name, "below");
    // A parent is given by layer number, not by position: 5 is the layer named top, which sits at
    // position 1.
    EXPECT_EQ(first->parent, 5);
    EXPECT_EQ(first->pointCount, 1);
    EXPECT_STREQ(second->name, "top");
    EXPECT_EQ(second->parent, -1);
    EXPECT_EQ(second->number, 5);
    EXPECT_EQ(second->pivot[2], 3.0);
    EXPECT_EQ(second->boundsMin[1], -2.0);
    // After the read the current layer is the first in number order, here the one that came last
    // in the file.
    EXPECT_EQ(c->currentLayer, first);
    // Polygon and map operations work on the current layer, so the layer that holds them has to be
    // selected before the checks below.
    c.ops().LayerSelect(c.get(), 1);
    ASSERT_EQ(c.ops().PolygonCount(c.get()), 2);
    const LWPolygon* p0 = c.ops().PolygonGet(c.get(), 0);
    EXPECT_EQ(p0->vertexCount, 3);
    EXPECT_EQ(p0->flags, 0x21);
    EXPECT_STREQ(p0->surfaceName, "glass");
    EXPECT_STREQ(c.ops().PolygonGet(c.get(), 1)->surfaceName, "wood");
    // Equal strings are separate tags; the tag named by a SURF entry makes its surface.
    EXPECT_EQ(c.ops().TagCount(c.get()), 3);
    // No SURF chunk describes glass, yet the surface exists and has an id, because a polygon is
    // tagged with it.
    ASSERT_NE(c.ops().SurfaceFind(c.get(), "glass"), nullptr);
    EXPECT_EQ(p0->surface, c.ops().SurfaceFind(c.get(), "glass")->id);
    const LWSurface* wood = c.ops().SurfaceFind(c.get(), "wood");
    ASSERT_NE(wood, nullptr);
    // 6 is the U4 and the U2 that follow the two names, which are not part of the kept data. The
    // first chunk would have left 4.
    EXPECT_EQ(wood->dataSize, 6);  // the second SURF replaces the first
    // Type 0 counts maps of every type. The two are the texture map and the weight map of
    // dimension 0; that one has no values but still keeps its entry.
    EXPECT_EQ(c.ops().VMapCount(c.get(), 0), 2);  // PICK skipped
    LWVMap* uv = c.ops().VMapFind(c.get(), LWId('T', 'X', 'U', 'V'), "uv");
    ASSERT_NE(uv, nullptr);
    EXPECT_EQ(c.ops().VMapGet(c.get(), uv, 1)[1], 0.25f);
    EXPECT_EQ(c.ops().VMapFind(c.get(), LWId('W', 'G', 'H', 'T'), "none")->count, 1);
    EXPECT_EQ(c.ops().VMadCount(c.get(), 0), 1);
    EXPECT_EQ(c.ops().ClipCount(c.get()), 1);
    char name[LW_NAME_SIZE];
    // The clip is looked up by the index 7 from its chunk, and the name comes from the STIL part
    // inside it.
    EXPECT_STREQ(LWClipGetDisplayName(c.get(), 7, name, sizeof name), "a.png");
    EXPECT_EQ(c.ops().EnvelopeCount(c.get()), 1);
    // Fetched by position 0, while the index stays the 3 written in the file.
    EXPECT_EQ(c.ops().EnvelopeGet(c.get(), 0)->index, 3);
}

TEST(LWO2Read, OtherFilesAreRecognisedAndRefused) {
    // A header that cannot be read in full is a read error, whereas a complete header that
    // promises too much is a bad format. In the last case the form's size is made large enough to
    // contain the chunk's 0x7FFFFF00 bytes, so comparing the two declared sizes would not reveal
    // that just 4 bytes follow.
    const struct {
        const char* name;
        Body file;
        int32_t error;
    } cases[] = {
        {"LWOB form", Form("LWOB", {}), LW_ERROR_UNKNOWN_TYPE},
        {"no form", Body().Id("RIFF").U4(4).Id("LWO2"), LW_ERROR_UNKNOWN_TYPE},
        {"empty", Body(), LW_ERROR_FILE_READ},
        {"form cut short", Body().Id("FORM").U2(0), LW_ERROR_FILE_READ},
        {"chunk header cut short", Body().Id("FORM").U4(20).Id("LWO2").Id("PNTS").U2(0), LW_ERROR_FILE_READ},
        {"chunk past the end", Body().Id("FORM").U4(0x7FFFFFF0).Id("LWO2").Id("PNTS").U4(0x7FFFFF00).F4(0), LW_ERROR_BAD_FORMAT},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Context c;
        EXPECT_EQ(Read(c, k.file, 2), k.error);
        // Also shows that asking for a point count is allowed when the failed read has left no
        // layer.
        EXPECT_EQ(c.ops().PointCount(c.get()), 0);
    }
    Context c;
    EXPECT_EQ(LWObjectLoadLWO2(c.get(), "/nonexistent/x.lwo", 0), LW_ERROR_FILE_OPEN);
    // The path that could not be opened is kept as the error detail.
    EXPECT_STREQ(c->errorDetail, "/nonexistent/x.lwo");
}

// Indices past the counts, tags naming no tag, and layer chunks before any layer.
TEST(LWO2Read, HostileContentIsSkippedAndLogged) {
    // One point list of 3 and one complete polygon set the limits. Point 99 in the VMAP, polygon 5
    // in the VMAD, and polygon 9 and tag 7 in the PTAG lie past them and are skipped one entry at
    // a time, with the rest of each chunk still used. The last chunk declares 60000 values per
    // entry but holds no entry.
    const Body file = Form("LWO2", {
        Chunk("PNTS", Points(3)),
        Chunk("POLS", Body().Id("FACE").U2(3).U2(0).U2(1).U2(200).U2(3)),  // the second polygon runs out
        Chunk("TAGS", Body().S0("s")),
        // A polygon past the list and a tag past the tags are skipped; polygon 0 again is tagged anew.
        Chunk("PTAG", Body().Id("SURF").U2(0).U2(0).U2(9).U2(0).U2(0).U2(7).U2(0).U2(0)),
        Chunk("VMAP", Body().Id("TXUV").U2(2).S0("uv").U2(99).F4(0).F4(0).U2(0).F4(1).F4(1)),
        Chunk("VMAD", Body().Id("TXUV").U2(2).S0("uv").U2(0).U2(5).F4(0).F4(0)),
        Chunk("VMAP", Body().Id("WGHT").U2(60000).S0("huge")),
    });
    Context c;
    std::string log;
    // The read ends with an error, yet what earlier chunks delivered stays in the context and is
    // checked below.
    EXPECT_EQ(Read(c, file, 2, &log), LW_ERROR_BAD_FORMAT) << log;
    // The points came without a LAYR chunk, so the loader had to make a layer to hold them.
    ASSERT_EQ(c.ops().LayerCount(c.get()), 1);
    EXPECT_EQ(c.ops().PointCount(c.get()), 3);
    ASSERT_EQ(c.ops().PolygonCount(c.get()), 1);
    EXPECT_EQ(c.ops().PolygonGet(c.get(), 0)->points[2], 200);  // any index is kept
    EXPECT_STREQ(c.ops().PolygonGet(c.get(), 0)->surfaceName, "s");
    // Polygon 0 is tagged twice with valid tags, and the second replaces the first instead of
    // adding an entry.
    EXPECT_EQ(c.ops().PTagGet(c.get(), 0)->count, 1);
    EXPECT_NE(log.find("??? PTAG SURF: 2 entries skipped\n"), std::string::npos) << log;
    EXPECT_NE(log.find("??? VMAP uv: 1 entries skipped\n"), std::string::npos) << log;
    EXPECT_NE(log.find("??? VMAD uv: 1 entries skipped\n"), std::string::npos) << log;
    EXPECT_EQ(c.ops().VMapFind(c.get(), LWId('T', 'X', 'U', 'V'), "uv")->count, 1);
    EXPECT_EQ(c.ops().VMapFind(c.get(), LWId('W', 'G', 'H', 'T'), "huge"), nullptr);
}

// Files whose many small map and tag chunks each ask for room far past what they hold.
Body ManyChunks(const char* id, int chunks, Body (*chunk)(int)) {
    Body b;
    // The builder gets the running number, so it can give each chunk a name or type of its own;
    // equal ones would not make separate maps or tables.
    for (int i = 0; i < chunks; ++i) b.Raw(Chunk(id, chunk(i)).bytes);
    return b;
}

Body EmptyPolygons(int n) {
    Body b = Body().Id("FACE");
    // A polygon without corners is two bytes, which gives a long polygon list for very little
    // file.
    for (int i = 0; i < n; ++i) b.U2(0);
    return b;
}

Body HostileFile(const char* id, Body (*chunk)(int), int chunks, int pointCount = 20000) {
    const Body points = Chunk("PNTS", Points(pointCount));
    Body b = Body().Id("LWO2");
    // Tags, points and polygons come before the chunks under test, so that index 0 already names a
    // real tag, point and polygon when those are read. There are as many polygons as points.
    b.Raw(Chunk("TAGS", Body().S0("s")).bytes).Raw(points.bytes).Raw(Chunk("POLS", EmptyPolygons(pointCount)).bytes);
    b.Raw(ManyChunks(id, chunks, chunk).bytes);
    return Body().Id("FORM").U4(uint32_t(b.Size())).Raw(b.bytes);
}

Body OneWeight(int i) { return Body().Id("WGHT").U2(1).S0("w" + std::to_string(i)).U2(0).F4(1); }
Body OneDiscontinuous(int i) { return Body().Id("TXUV").U2(2).S0("uv" + std::to_string(i)).U2(0).U2(0).F4(1).F4(1); }
Body OneTagOfType(int i) {
    // Counts in base 26 so that the types differ: 599 gives TXBA, as 599 is 23 * 26 + 1. Types
    // repeat only from 26 * 26 * 26 = 17576 on. The closing zero ends the string for Id.
    const char type[5] = {'T', char('A' + i / 26 % 26), char('A' + i % 26), char('A' + i / 676 % 26), 0};
    return Body().Id(type).U2(0).U2(0);
}

TEST(LWO2Read, MapsAndTagsPastTheFilesMemoryBudgetAreRefused) {
    const struct {
        const char* name;
        // Each of the 600 chunks is 16 bytes long and has a type of its own, so each needs a
        // separate table over a list of 20000 polygons.
        Body file;
    } cases[] = {
        {"tags of many types", HostileFile("PTAG", OneTagOfType, 600)},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Context c;
        std::string log;
        EXPECT_EQ(Read(c, k.file, 2, &log), LW_ERROR_BAD_FORMAT);
        EXPECT_NE(log.find("more memory than the file may take"), std::string::npos) << log.substr(0, 300);
        // Usage above zero shows that the read was charged before it was refused, and the next
        // check that the refused request was not counted past the limit.
        EXPECT_GT(c->budgetUsed, 0);
        EXPECT_LE(c->budgetUsed, LW_READ_MEMORY_PER_BYTE * k.file.Size() + LW_READ_MEMORY_FIXED);
        EXPECT_EQ(c->budgetLimit, 0);  // edits after the read are not limited
    }
}

// Maps of one entry each, as many as a rig has bones and more: a map is charged what it holds (its index
// by point no more than the layer's points), so they open within the file's budget, over a small layer
// and over a large one.
TEST(LWO2Read, ManyMapsOfOneEntryFitTheBudget) {
    // The large-layer cases show why the charge matters: an index over every point for each map
    // would take 16000 * 100000 = 1.6 billion entries for maps that hold one entry apiece. The
    // three-point cases do the opposite, with many maps over almost no points.
    const struct {
        const char* name;
        Body file;
        uint32_t type;
        int maps;
    } cases[] = {
        {"vertex maps", HostileFile("VMAP", OneWeight, 3000), LWId('W', 'G', 'H', 'T'), 3000},
        {"discontinuous maps", HostileFile("VMAD", OneDiscontinuous, 3000), LWId('T', 'X', 'U', 'V'), 3000},
        {"vertex maps over three points", HostileFile("VMAP", OneWeight, 6000, 3), LWId('W', 'G', 'H', 'T'), 6000},
        {"discontinuous maps over three points", HostileFile("VMAD", OneDiscontinuous, 6000, 3), LWId('T', 'X', 'U', 'V'),
         6000},
        {"vertex maps over a large layer", HostileFile("VMAP", OneWeight, 16000, 100000), LWId('W', 'G', 'H', 'T'), 16000},
        {"discontinuous maps over a large layer", HostileFile("VMAD", OneDiscontinuous, 16000, 100000),
         LWId('T', 'X', 'U', 'V'), 16000},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Context c;
        std::string log;
        ASSERT_EQ(Read(c, k.file, 2, &log), LW_OK) << log.substr(0, 300);
        // Tests for a prefix: rfind with position 0 can match only at the start, so "discontinuous
        // maps" gives false. The case names therefore choose which count is compared and must keep
        // their first word.
        const bool vertex = std::string(k.name).rfind("vertex", 0) == 0;
        EXPECT_EQ(vertex ? c.ops().VMapCount(c.get(), k.type) : c.ops().VMadCount(c.get(), k.type), k.maps);
        EXPECT_LE(c->budgetUsed, LW_READ_MEMORY_PER_BYTE * k.file.Size() + LW_READ_MEMORY_FIXED);
    }
}

TEST(LWO2Read, MapsAndTagsOverEveryPointFitTheBudget) {
    // Below 0xFF00, or 65280, an LWO2 index takes two bytes instead of four, so these entries are
    // about as small as the format allows and leave the least budget per entry.
    const int n = 60000;
    Body weights = Body().Id("WGHT").U2(1).S0("w"), uvs = Body().Id("TXUV").U2(2).S0("uv");
    Body corners = Body().Id("TXUV").U2(2).S0("uv"), ptag = Body().Id("SURF"), polygons = Body().Id("FACE");
    for (int i = 0; i < n; ++i) {
        weights.Raw(lwtest::VarIndex(uint32_t(i)).bytes).F4(0.5f);
        uvs.Raw(lwtest::VarIndex(uint32_t(i)).bytes).F4(0).F4(1);
        // Polygon i has the single corner i. That makes point i with polygon i a real corner for
        // the VMAD, and gives each PTAG entry an existing polygon.
        polygons.U2(1).Raw(lwtest::VarIndex(uint32_t(i)).bytes);
        corners.Raw(lwtest::VarIndex(uint32_t(i)).bytes).Raw(lwtest::VarIndex(uint32_t(i)).bytes).F4(1).F4(0);
        ptag.Raw(lwtest::VarIndex(uint32_t(i)).bytes).U2(0);
    }
    const Body file = Form("LWO2", {
        Chunk("TAGS", Body().S0("s")),
        Chunk("PNTS", Points(n)),
        Chunk("POLS", polygons),
        Chunk("VMAP", weights),
        Chunk("VMAP", uvs),
        Chunk("VMAD", corners),
        Chunk("PTAG", ptag),
    });
    Context c;
    std::string log;
    ASSERT_EQ(Read(c, file, 2, &log), LW_OK) << log.substr(0, 300);
    EXPECT_EQ(c.ops().VMapFind(c.get(), LWId('W', 'G', 'H', 'T'), "w")->count, n);
    EXPECT_EQ(c.ops().VMadFind(c.get(), LWId('T', 'X', 'U', 'V'), "uv")->count, n);
    EXPECT_EQ(c.ops().PTagNext(c.get(), nullptr, LWID_SURF)->count, n);
    // At least 40 bytes per point have to be charged, 2.4 million in all, so a budget that stopped
    // counting would fail here.
    EXPECT_GT(c->budgetUsed, int64_t(n) * 40);
    // Stricter than in the tests above: LW_READ_MEMORY_FIXED is left out, so a file of this size
    // must get by on its per-byte share.
    EXPECT_LE(c->budgetUsed, LW_READ_MEMORY_PER_BYTE * file.Size());
}

// A rig's bone weights: many maps of a thousand points each over a large layer, and as many discontinuous
// maps along seams; each opens, whatever the count of maps, and every value reads back.
TEST(LWO2Read, ManySparseMapsOverALargeLayerOpen) {
    // With 100000 points the higher numbers pass 0xFF00, so short and long index forms are mixed
    // within the maps.
    const int points = 100000, perMap = 1000;
    for (const int maps : {60, 200}) {
        SCOPED_TRACE(maps);
        std::vector<Body> chunks{Chunk("TAGS", Body().S0("s")), Chunk("PNTS", Points(points)),
                                 Chunk("POLS", Body().Id("FACE").U2(3).U2(0).U2(1).U2(2))};
        for (int m = 0; m < maps; ++m) {
            Body weights = Body().Id("WGHT").U2(1).S0("bone" + std::to_string(m));
            Body seam = Body().Id("TXUV").U2(2).S0("seam" + std::to_string(m));
            for (int i = 0; i < perMap; ++i) {
                // Spread over the layer, the last maps' points given from the top down.
                const int k = m % 2 ? perMap - 1 - i : i;
                // Since 999 * 97 = 96903 stays below 100000, the 1000 points of a map are all
                // different, and the remainder only wraps the run around the end of the layer. Map
                // 1 with k = 999 gives point 97390. For the same reason the point one above a
                // map's first is not in that map, which a check below relies on.
                const uint32_t point = uint32_t((m * 487 + k * 97) % points);
                // The value depends on k and not on the order of writing, so a map filled from the
                // top down must read back the same values as one filled upwards.
                weights.Raw(lwtest::VarIndex(point).bytes).F4(float(m) + float(k) / perMap);
                // The entries name polygon 0 even where the point is not one of its corners 0, 1
                // and 2; they are kept all the same.
                seam.Raw(lwtest::VarIndex(point).bytes).U2(0).F4(float(m)).F4(float(k));
            }
            chunks.push_back(Chunk("VMAP", weights));
            chunks.push_back(Chunk("VMAD", seam));
        }
        const Body file = Form("LWO2", chunks);
        Context c;
        std::string log;
        ASSERT_EQ(Read(c, file, 2, &log), LW_OK) << log.substr(0, 300);
        ASSERT_EQ(c.ops().VMapCount(c.get(), LWId('W', 'G', 'H', 'T')), maps);
        ASSERT_EQ(c.ops().VMadCount(c.get(), LWId('T', 'X', 'U', 'V')), maps);
        // Map 0 is written upwards, while map 1 and the last one, 59 or 199, are written
        // downwards, so both orders are looked up.
        for (const int m : {0, 1, maps - 1}) {
            LWVMap* map = c.ops().VMapFind(c.get(), LWId('W', 'G', 'H', 'T'), ("bone" + std::to_string(m)).c_str());
            ASSERT_NE(map, nullptr);
            EXPECT_EQ(map->count, perMap);
            for (const int k : {0, 1, perMap - 1}) {
                const int32_t point = (m * 487 + k * 97) % points;
                const float* value = c.ops().VMapGet(c.get(), map, point);
                ASSERT_NE(value, nullptr) << m << " " << k;
                // Exact comparison works because the same float expression produced the value in
                // the file.
                EXPECT_EQ(*value, float(m) + float(k) / perMap);
                // LWVMapEntryOf turns a point into its place in the map's entry list, and the
                // point stored at that place has to be the one asked for.
                EXPECT_EQ(map->points[LWVMapEntryOf(map, point)], point);
            }
            // A point the map does not hold has no value.
            EXPECT_EQ(c.ops().VMapGet(c.get(), map, (m * 487 + 1) % points), nullptr);
            LWVMad* mad = c.ops().VMadFind(c.get(), LWId('T', 'X', 'U', 'V'), ("seam" + std::to_string(m)).c_str());
            ASSERT_NE(mad, nullptr);
            EXPECT_EQ(mad->count, perMap);
            // This is the point for k = 1, whose pair was written as (m, k), so the second value
            // is 1.
            const float* corner = c.ops().VMadGet(c.get(), mad, (m * 487 + 97) % points, 0);
            ASSERT_NE(corner, nullptr);
            EXPECT_EQ(corner[1], 1.0f);
        }
        EXPECT_LE(c->budgetUsed, LW_READ_MEMORY_PER_BYTE * file.Size());
    }
}

TEST(LWO2Read, TagChunksOfOneTypeFillOneTable) {
    Body ptags;
    // The pairs of polygon and tag are 0-0, 1-1, 2-0, 0-1 and 1-0, so polygons 0 and 1 are each
    // tagged twice, with different tags.
    for (int i = 0; i < 5; ++i) ptags.Raw(Chunk("PTAG", Body().Id("SURF").U2(uint16_t(i % 3)).U2(uint16_t(i % 2))).bytes);
    const Body file = Form("LWO2", {
        Chunk("TAGS", Body().S0("a").S0("b")),
        Chunk("PNTS", Points(3)),
        Chunk("POLS", Body().Id("FACE").U2(3).U2(0).U2(1).U2(2).U2(3).U2(0).U2(1).U2(2).U2(3).U2(0).U2(1).U2(2)),
        ptags,
    });
    Context c;
    std::string log;
    ASSERT_EQ(Read(c, file, 2, &log), LW_OK) << log;
    EXPECT_EQ(c.ops().PTagCount(c.get(), LWID_SURF), 1);
    LWPTag* table = c.ops().PTagNext(c.get(), nullptr, LWID_SURF);
    ASSERT_NE(table, nullptr);
    // Five entries come in but three polygons are named, so a repeated polygon must reuse its
    // entry.
    EXPECT_EQ(table->count, 3);
    // The last chunk naming a polygon gives its tag: 0 by chunks 0 and 3, 1 by 1 and 4, 2 by 2.
    const char* expected[] = {"b", "a", "a"};
    // The tag numbers are resolved to names through the table, so polygon 0 with tag 1 gives "b".
    for (int p = 0; p < 3; ++p) EXPECT_STREQ(c.ops().PTagOfPolygon(c.get(), table, p)->name, expected[p]) << p;
}

TEST(LWOBRead, SurfacesByNumberDetailPolygonsAndImages) {
    const Body surface = Body()
                             .Raw(Body().Id("CTEX").U2(18).S0("Planar Image Map").bytes)
                             .Raw(Body().Id("TIMG").U2(10).S0("wood.iff").bytes);
    // A polygon here is a count, its points and a surface number starting at 1, so 1 is a and 2 is
    // b. A negative number means the same surface with detail polygons after it, preceded by their
    // count. In the third polygon 9 exceeds the two surfaces and becomes a fourth corner, and the
    // 1 after it is the surface. A curve has one more word, its flags.
    const Body file = Form("LWOB", {
        Chunk("PNTS", Points(10)),
        Chunk("SRFS", Body().S0("a").S0("b")),
        Chunk("POLS", Body()
                          .U2(3).U2(0).U2(1).U2(2).U2(uint16_t(-1)).U2(1)  // one detail polygon follows
                          .U2(3).U2(3).U2(4).U2(5).U2(1)
                          .U2(3).U2(0).U2(1).U2(2).U2(9).U2(1)  // 9 is above the surfaces: one more point
                          .U2(3).U2(6).U2(7).U2(8).U2(0)),     // surface 0: none
        Chunk("CRVS", Body().U2(2).U2(0).U2(1).U2(2).U2(5)),
        Chunk("SURF", Body().S0("a").Raw(surface.bytes)),
        Chunk("SURF", Body().S0("missing").U4(0)),
        Chunk("XXXX", Body().U2(0)),
    });
    Context c;
    std::string log;
    ASSERT_EQ(Read(c, file, 1, &log), LW_OK) << log;
    // Every chunk is logged, then the surfaces parsed for their images.
    EXPECT_EQ(log.substr(0, log.find('[')), "CHUNK <PNTS>\nCHUNK <SRFS>\nCHUNK <POLS>\nCHUNK <CRVS>\nCHUNK <SURF>\nCHUNK <SURF>\nCHUNK <XXXX>\n");
    EXPECT_EQ(c->kind, 1);
    ASSERT_EQ(c.ops().LayerCount(c.get()), 1);
    // This format has no layer chunk, so the single layer takes its name from the file.
    EXPECT_STREQ(c.ops().LayerGet(c.get(), 0)->name, "memory.lwo");
    ASSERT_EQ(c.ops().PolygonCount(c.get()), 4);
    const LWPolygon* p = c.ops().PolygonGet(c.get(), 0);
    EXPECT_STREQ(p->surfaceName, "a");
    // The detail polygon is stored as an ordinary one straight after its parent, which makes four
    // polygons in all.
    EXPECT_EQ(c.ops().PolygonGet(c.get(), 1)->points[0], 3);
    EXPECT_STREQ(c.ops().PolygonGet(c.get(), 1)->surfaceName, "a");
    EXPECT_EQ(c.ops().PolygonGet(c.get(), 2)->vertexCount, 4);
    EXPECT_EQ(c.ops().PolygonGet(c.get(), 2)->points[3], 9);
    EXPECT_EQ(c.ops().PolygonGet(c.get(), 3)->surfaceName, nullptr);
    // Curves are kept in a list of their own, and the polygon operations see it only after its
    // kind is selected.
    c.ops().LayerSelectPolygonKind(c.get(), LWID_CURV);
    ASSERT_EQ(c.ops().PolygonCount(c.get()), 1);
    EXPECT_EQ(c.ops().PolygonGet(c.get(), 0)->flags, 5);
    EXPECT_STREQ(c.ops().PolygonGet(c.get(), 0)->surfaceName, "b");
    // A SURF chunk whose name is not in the SRFS list is passed over without an error and makes no
    // surface.
    EXPECT_EQ(c.ops().SurfaceFind(c.get(), "missing"), nullptr);
    EXPECT_EQ(c.ops().SurfaceFind(c.get(), "a")->dataSize, surface.Size());
    // The image named inside the surface's data has become a clip, although the file has no chunk
    // for clips.
    EXPECT_GT(LWClipFindByDisplayName(c.get(), "wood.iff"), 0);
}

TEST(LWOBRead, FailuresEndTheWalk) {
    // One polygon whose words above the surface count run past the 32,767 corners its count can give.
    Body longPolygon = Body().U2(1).U2(0);
    // With one surface in the list, each 7 is above it and counts as one more corner, 40001 in
    // total.
    for (int i = 0; i < 40000; ++i) longPolygon.U2(7);
    // A valid surface number ends the run, so this polygon can be refused for its corner count and
    // not for lacking a surface.
    longPolygon.U2(1);
    // Each polygon case breaks one assumption of the walk: the surface list comes first, the
    // points fit in the chunk, and a usable surface number turns up before the chunk ends. In the
    // third case 7 and 8 are both taken as corners, and nothing remains for the surface.
    const struct {
        const char* name;
        Body file;
        int32_t error;
    } cases[] = {
        {"polygons before surfaces", Form("LWOB", {Chunk("PNTS", Points(3)), Chunk("POLS", Body().U2(3).U2(0).U2(1).U2(2).U2(1))}),
         LW_ERROR_BAD_FORMAT},
        {"polygon past its chunk", Form("LWOB", {Chunk("SRFS", Body().S0("a")), Chunk("POLS", Body().U2(9).U2(0).U2(1))}),
         LW_ERROR_BAD_FORMAT},
        {"surface words above the list to the end", Form("LWOB", {Chunk("SRFS", Body().S0("a")), Chunk("POLS", Body().U2(1).U2(0).U2(7).U2(8))}),
         LW_ERROR_BAD_FORMAT},
        {"more corners than the format counts", Form("LWOB", {Chunk("SRFS", Body().S0("a")), Chunk("POLS", longPolygon)}),
         LW_ERROR_BAD_FORMAT},
        {"curve past its chunk", Form("LWOB", {Chunk("CRVS", Body().U2(5).U2(0))}), LW_ERROR_BAD_FORMAT},
        {"header cut short", Body().Id("FORM").U4(100).Id("LWOB").U1('P').U1('N'), LW_ERROR_FILE_READ},
        {"LWO2 form", Form("LWO2", {}), LW_ERROR_UNKNOWN_TYPE},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Context c;
        EXPECT_EQ(Read(c, k.file, 1), k.error);
        // A polygon that fails part of the way through must not be left in the list.
        EXPECT_EQ(c.ops().PolygonCount(c.get()), 0);
    }
}

// The test models: each opens, and its polygon and corner counts agree with the independent reader's.
TEST(LWObjectRead, TestModelsAgreeWithAssimp) {
    std::vector<std::string> paths;
    lwtest::FindModels(lwtest::kTestModels, paths);
    if (paths.empty()) GTEST_SKIP() << "assimp-testmodels is not installed";
    // Added after the check for an empty list, so that the skip depends on the test models alone.
    paths.push_back("/usr/share/assimp/models/LWS/simple_cube.lwo");
    int compared = 0;
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        LWObjectContext* ctx = LWObjectOpen(path.c_str(), nullptr);
        ASSERT_NE(ctx, nullptr);
        int64_t polygons = 0, corners = 0;
        for (int32_t l = 0; l < ctx->ops.LayerCount(ctx); ++l) {
            ctx->ops.LayerSelect(ctx, l);
            // Starts from 0 and ends when 0 comes back. The counts apply to the selected layer and
            // kind, so both have to be selected before they are added up, or the same list would
            // be counted again.
            for (uint32_t kind = ctx->ops.LayerNextPolygonKind(ctx, 0); kind; kind = ctx->ops.LayerNextPolygonKind(ctx, kind)) {
                ctx->ops.LayerSelectPolygonKind(ctx, kind);
                polygons += ctx->ops.PolygonCount(ctx);
                corners += ctx->ops.PolygonVertexTotal(ctx);
            }
        }
        const std::string info = testkit::AssimpInfo(path, true);
        LWObjectContextDestroy(&ctx);
        std::map<std::string, int64_t> counts;
        std::istringstream lines(info);
        for (std::string line; std::getline(lines, line);) {
            const size_t colon = line.find(':');
            // Keeps the lines that begin with Faces or Vertices, using the text before the colon
            // as the key: "Faces: 12" would store 12 under Faces, as stoll skips the space.
            if (colon != std::string::npos && (line.rfind("Faces", 0) == 0 || line.rfind("Vertices", 0) == 0))
                counts[line.substr(0, colon)] = std::stoll(line.substr(colon + 1));
        }
        if (counts.empty()) continue;  // a file the other reader does not load
        EXPECT_EQ(polygons, counts["Faces"]);
        EXPECT_EQ(corners, counts["Vertices"]);
        ++compared;
    }
    // Files that Assimp does not load are passed over, so without a minimum the test could pass
    // having compared none.
    EXPECT_GT(compared, 30);
    // A file that cannot be read gives a null pointer, not a half-filled context.
    EXPECT_EQ(LWObjectOpen("/usr/share/assimp/models/invalid/empty.lwo", nullptr), nullptr);
}

} // namespace
