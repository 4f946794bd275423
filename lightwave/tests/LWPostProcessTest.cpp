// The test models read with the post-processing steps, checked for consistent indices, against the
// independent reader, and on two threads at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "lightwave/LWMaterial.h"
#include "lightwave/LWMesh.h"
#include "lightwave/LWObjectRead.h"
#include "lightwave/tests/LWTestModels.h"
#include "testkit/AssimpTool.h"

namespace {

std::vector<std::string> Models() {
    std::vector<std::string> paths;
    lwtest::FindModels(lwtest::kTestModels, paths);
    // The extra model is added only when the search found something, so an empty list still means
    // that nothing is installed and the tests can skip on it.
    if (!paths.empty()) paths.push_back("/usr/share/assimp/models/LWS/simple_cube.lwo");
    return paths;
}

// Every corner's normal, colour and texture-coordinate index names an entry of its layer; with
// triangulation no face keeps more than three corners; meshes hold each polygon once. A digest of what
// was computed comes back, for comparing runs.
std::string Check(LWObjectContext* ctx, const LWReadSettings& s, const std::string& label) {
    std::ostringstream digest;
    const LWOperations& o = ctx->ops;
    for (int32_t l = 0; l < o.LayerCount(ctx); ++l) {
        // The operations below take no layer number and work on the selected layer, so the
        // selection has to come before the counts and indices are read.
        o.LayerSelect(ctx, l);
        const int32_t n = o.PolygonCount(ctx);
        digest << "L" << l << " " << n << " " << o.NormalCount(ctx) << " " << o.UVCount(ctx) << " " << o.ColourCount(ctx) << " "
               << o.EdgeCount(ctx) << ";";
        for (int32_t i = 0; i < n; ++i) {
            const LWPolygon* p = o.PolygonGet(ctx, i);
            // Three corners are the limit only when bit 2 of the flags is set, no triangulation
            // option is given and the layer's selected list holds faces. From SettingsCases() that
            // is variant 0 of flags 2 and 63; polygons of the other kinds and variants may keep
            // more corners.
            if ((s.flags & 2) && s.triangulateFlags == 0 && ctx->currentLayer->polygonKind == LWID_FACE) {
                EXPECT_LE(p->vertexCount, 3) << label << " polygon " << i;
            }
            for (int32_t k = 0; k < p->vertexCount; ++k) {
                // An index of -1 means the corner has no normal and is skipped. Colours and
                // texture coordinates get no such exception below: once a polygon has the array,
                // each of its entries must resolve.
                if (p->normals && p->normals[k] != -1) {
                    EXPECT_NE(o.NormalGet(ctx, p->normals[k]), nullptr) << label;
                }
                if (p->colours) {
                    EXPECT_NE(o.ColourGet(ctx, p->colours[k]), nullptr) << label;
                }
                // A polygon carries a linked list of texture channels, each with its own index per
                // corner, so corner k is looked up once in every channel.
                for (const LWTextureChannelValues* t = p->textureNodes; t; t = t->next)
                    EXPECT_NE(o.UVGet(ctx, t->values[k]), nullptr) << label;
                if (p->normals && p->normals[k] >= 0) {
                    const double* v = o.NormalGet(ctx, p->normals[k])->vector;
                    // Rounding to millionths and writing integers keeps the digest free of float
                    // formatting: 0.5 is written as 500000, and minus zero reads the same as zero.
                    // Only the first and third components are written.
                    digest << int64_t(std::llround(v[0] * 1e6)) << "," << int64_t(std::llround(v[2] * 1e6)) << " ";
                }
            }
        }
        // The meshes have to be built for this layer before MeshCount and MeshGet are asked about
        // them.
        EXPECT_EQ(o.MeshesBuild(ctx, nullptr), 0) << label;
        std::set<int32_t> meshed;
        int32_t nodes = 0;
        for (int32_t m = 0; m < o.MeshCount(ctx); ++m) {
            // Polygons are first gathered per mesh, so a repeat inside one mesh is merged here and
            // shows only in the node count of the digest. The insert into the layer-wide set then
            // fails for a polygon met in an earlier mesh: with meshes {0,1} and {1,2}, polygon 1
            // is reported.
            std::set<int32_t> mine;
            for (const LWMeshNode* node = o.MeshGet(ctx, m)->first; node; node = node->next, ++nodes) mine.insert(node->polygon);
            for (int32_t p : mine) EXPECT_TRUE(meshed.insert(p).second) << label << " polygon " << p << " in two meshes";
        }
        digest << "M" << o.MeshCount(ctx) << "/" << nodes << ";";
    }
    return digest.str();
}

std::vector<LWReadSettings> SettingsCases() {
    std::vector<LWReadSettings> cases;
    // Six single bits try each step alone, and 63 (1+2+4+8+16+32) runs them together. With three
    // variants each this makes 21 cases.
    for (uint32_t flags : {1u, 2u, 4u, 8u, 16u, 32u, 63u}) {
        for (uint32_t variant = 0; variant < 3; ++variant) {
            LWReadSettings s{};
            s.flags = flags;
            // The variant picks one value from each table, so the options change together rather
            // than in every combination: variant 1 gives normal option 2, second channel 2 and
            // texture-coordinate option 0.
            s.normalOption = std::array<uint32_t, 3>{0, 2, 5}[variant];
            s.uvChannelA = variant == 2 ? 0xFF : 3;
            s.uvChannelB = uint16_t(1 + variant);
            s.uvOption = std::array<uint32_t, 3>{14, 0, 6}[variant];
            s.colourOption = variant;
            s.triangulateFlags = variant;
            cases.push_back(s);
        }
    }
    return cases;
}

TEST(LWPostProcess, EveryTestModelWithEveryStep) {
    const std::vector<std::string> paths = Models();
    if (paths.empty()) GTEST_SKIP() << "assimp-testmodels is not installed";
    int read = 0;
    for (const std::string& path : paths) {
        for (const LWReadSettings& s : SettingsCases()) {
            const std::string label = path + " flags " + std::to_string(s.flags) + " option " + std::to_string(s.normalOption);
            LWObjectContext* ctx = LWObjectOpen(path.c_str(), &s);
            ASSERT_NE(ctx, nullptr) << label;
            // The digest is dropped here; only the expectations inside Check() matter to this
            // test.
            Check(ctx, s, label);
            LWObjectContextDestroy(&ctx);
            ++read;
        }
    }
    // With 21 settings per model, 33 models give 693 reads and 34 give 714, so at least 34 models
    // must have been found and opened.
    EXPECT_GT(read, 700);
}

// The surfaces the polygons use are the materials the other reader names (it adds "Default").
TEST(LWPostProcess, SurfacesAgreeWithAssimpsMaterials) {
    const std::vector<std::string> paths = Models();
    if (paths.empty() || !testkit::AssimpAvailable()) GTEST_SKIP() << "assimp-utils or its test models are missing";
    int compared = 0;
    for (const std::string& path : paths) {
        const std::string info = testkit::AssimpInfo(path, true);
        std::set<std::string> theirs;
        std::istringstream lines(info);
        bool named = false;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("Named Materials:", 0) == 0) named = true;
            // For the line "    'Red' (prop)" the quote is at 4 and the closing mark at 8, so the
            // three characters from 5 on are taken. Searching for the closing mark from the right
            // lets a name contain a quote itself. Lines before the heading are ignored.
            const size_t open = line.find('\''), close = line.rfind("' (prop)");
            if (named && line.rfind("    '", 0) == 0 && close != std::string::npos) theirs.insert(line.substr(open + 1, close - open - 1));
        }
        // A model for which the other reader lists no material names has nothing to compare and
        // does not count towards the minimum at the end.
        if (theirs.empty()) continue;
        LWObjectContext* ctx = LWObjectOpen(path.c_str(), nullptr);
        ASSERT_NE(ctx, nullptr) << path;
        std::set<std::string> ours;
        for (int32_t l = 0; l < ctx->ops.LayerCount(ctx); ++l) {
            ctx->ops.LayerSelect(ctx, l);
            for (int32_t i = 0; i < ctx->ops.PolygonCount(ctx); ++i) {
                const LWPolygon* p = ctx->ops.PolygonGet(ctx, i);
                // A surface name counts only when the object also has a surface of that name. The
                // set stores strings, so the names outlive the context destroyed below.
                if (p->surfaceName && ctx->ops.SurfaceFind(ctx, p->surfaceName)) ours.insert(p->surfaceName);
            }
        }
        LWObjectContextDestroy(&ctx);
        // "Default" is dropped from the other side only when this reader has none, so a model that
        // really uses a surface of that name is still compared on it.
        if (!ours.count("Default")) theirs.erase("Default");
        EXPECT_EQ(ours, theirs) << path;
        ++compared;
    }
    EXPECT_GT(compared, 25);
}

// The multiset of corner colours, rounded to four decimals (the other reader prints six).
using Colours = std::multiset<std::array<int64_t, 4>>;

std::vector<Colours> AssimpColourSets(const std::string& xml) {
    std::vector<Colours> sets;
    // Each pass handles one colour element, and setting the position to its end lets the next
    // search find the following one. Every element becomes a set of its own.
    for (size_t at = 0; (at = xml.find("<Colors num=", at)) != std::string::npos;) {
        const size_t body = xml.find('>', at) + 1, end = xml.find("</Colors>", body);
        std::istringstream values(xml.substr(body, end - body));
        Colours set;
        // Reading stops at the first group that does not yield four numbers. A group "1 0 0 1" is
        // stored as {10000, 0, 0, 10000}.
        for (std::array<double, 4> c; values >> c[0] >> c[1] >> c[2] >> c[3];)
            set.insert({std::llround(c[0] * 1e4), std::llround(c[1] * 1e4), std::llround(c[2] * 1e4), std::llround(c[3] * 1e4)});
        sets.push_back(std::move(set));
        at = end;
    }
    return sets;
}

TEST(LWPostProcess, VertexColoursAgreeWithAssimp) {
    if (!testkit::AssimpAvailable()) GTEST_SKIP() << "assimp-utils is missing";
    for (const char* file : {"/LWO2/UglyVertexColors.lwo", "/LWO2/box_2vc_1unused.lwo"}) {
        const std::string path = std::string(lwtest::kTestModels) + file;
        LWObjectContext* ctx = LWObjectOpen(path.c_str(), nullptr);
        ASSERT_NE(ctx, nullptr) << path;
        // Corners the map gives no value take the surface colour here, black in the other reader.
        for (int32_t id = 0; id < ctx->surfaceCount; ++id) {
            LWMaterial* m = ctx->ops.SurfaceMaterial(ctx, id);
            // The surface colours have to be changed before ColourCompute() below, because the
            // colours of unmapped corners are worked out there.
            m->colour[0] = m->colour[1] = m->colour[2] = 0;
            m->colour[3] = 1;
        }
        Colours ours;
        for (int32_t l = 0; l < ctx->ops.LayerCount(ctx); ++l) {
            ctx->ops.LayerSelect(ctx, l);
            ASSERT_EQ(ctx->ops.ColourCompute(ctx, 0), 0);
            for (int32_t i = 0; i < ctx->ops.PolygonCount(ctx); ++i) {
                const LWPolygon* p = ctx->ops.PolygonGet(ctx, i);
                if (!p->colours) continue;  // a surface naming no colour map
                for (int32_t k = 0; k < p->vertexCount; ++k) {
                    const LWColour* c = ctx->ops.ColourGet(ctx, p->colours[k]);
                    // The scaling must match the one in AssimpColourSets(), or equal colours would
                    // differ: 0.50196 becomes 5020 on both sides.
                    ours.insert({std::llround(c->r * 1e4), std::llround(c->g * 1e4), std::llround(c->b * 1e4), std::llround(c->a * 1e4)});
                }
            }
        }
        LWObjectContextDestroy(&ctx);
        // Without a minimum size, two nearly empty sets could match and prove little.
        EXPECT_GT(ours.size(), 100u) << path;
        const std::vector<Colours> theirs = AssimpColourSets(testkit::AssimpDumpXml(path, true));
        ASSERT_FALSE(theirs.empty()) << path;
        // Corners from all layers are pooled and must equal one whole set of the other reader. A
        // multiset ignores the order of the corners but not how often a colour occurs.
        EXPECT_TRUE(std::find(theirs.begin(), theirs.end(), ours) != theirs.end()) << path << ": no colour set of the other reader matches";
    }
}

// Two contexts read and post-process at once: each thread's results equal a lone run's.
TEST(LWPostProcess, TwoContextsOnTwoThreads) {
    const std::vector<std::string> paths = Models();
    if (paths.empty()) GTEST_SKIP() << "assimp-testmodels is not installed";
    LWReadSettings s{};
    s.flags = 63;
    s.normalOption = 4;
    s.uvChannelA = 3;
    s.uvChannelB = 1;
    s.uvOption = 14;
    s.colourOption = 3;
    auto run = [&](size_t first, std::vector<std::string>& out) {
        for (size_t i = 0; i < paths.size(); ++i) {
            // Starting at another offset makes the two threads work on different models at the
            // same time, while each still covers them all: with five models and offset 2 the order
            // is 2, 3, 4, 0, 1.
            const std::string& path = paths[(first + i) % paths.size()];
            LWObjectContext* ctx = LWObjectOpen(path.c_str(), &s);
            // A failed open is recorded instead of ending the run, so it passes only if the lone
            // run failed on that model too.
            out.push_back(ctx ? path + " " + Check(ctx, s, path) : path + " null");
            LWObjectContextDestroy(&ctx);
        }
    };
    std::vector<std::string> alone, a, b;
    run(0, alone);
    // The threads share the paths and settings, which they only read, and each fills its own
    // result vector. The vectors are read only after both joins.
    std::thread first([&] { run(0, a); });
    std::thread second([&] { run(paths.size() / 2, b); });
    first.join();
    second.join();
    // The runs visit the models in different orders. Each entry begins with its path, so sorting
    // lines up the results before they are compared.
    std::sort(alone.begin(), alone.end());
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, alone);
    EXPECT_EQ(b, alone);
}

} // namespace
