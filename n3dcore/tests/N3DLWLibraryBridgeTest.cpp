/*
 * Drives the library-backed LightWave loaders end to end and compares what they build with
 * hand-written expectations, with assimp's output and with chunk counts taken from the files.
 * Input comes from small generated objects written to a folder by the fixture, from contexts
 * filled in memory through the library's own operation table, and from the public assimp models on
 * disk. Full loads return a layer that the caller owns, while the tests that go through the
 * manager open the file, load the object of each scene item and then look at the library's
 * contexts. Loads that might never end run in child processes with a time limit, which answer with
 * a text form of the node tree.
 */
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <Imath/ImathBox.h>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/tests/FileTestKit.h"
#include "lightwave/LWMaterial.h"
#include "lightwave/LWObjectContext.h"
#include "lightwave/LWObjectModel.h"
#include "lightwave/LWSceneContext.h"
#include "n3dcore/N3DCommonOperator.h"
#include "win32compat/kernel/Paths.h"
#include "n3dcore/draw/N3DModelCapture.h"
#include "n3dcore/mesh/N3DMaterial.h"
#include "n3dcore/mesh/N3DMesh.h"
#include "n3dcore/mesh/N3DObjectLayer.h"
#include "n3dcore/readers/N3DLWLibraryBridge.h"
#include "n3dcore/scene/N3DNode.h"
#include "n3dcore/tests/N3DReaderTestKit.h"
#include "testkit/AssimpTool.h"
#include "testkit/ChildProcess.h"
#include "testkit/TempPrefix.h"

using namespace N3DCore;
using Zantor::ZTString;

namespace {

// The models here have to be installed: the tests that read them fail by assertion when they are
// absent, they do not skip.
const char* const kAssimpModels = "/usr/share/assimp/models";

// An LWO2 object whose first layer "Body" holds a face and a patch, a second layer "Arm" with a face, a
// layer of nothing but a two-corner face, and an LWOB object.
const std::map<std::string, std::string>& Objects() {
    // The static makes the Python script run once per process. The first argument of each out() is
    // the key used with Objects().at(). In LWO2 a PTAG chunk applies to the polygon chunk before
    // it, so every pols() needs its own ptag() right after it. Tags count from 0 there, while the
    // last number of the LWOB polygon, 1, is a surface number counted from 1.
    static const auto fixtures = readertest::MakeFixtures(R"PY(
body = [tags(['Skin']), layr(0, 'Body'), pnts([(1, 2, 3), (4, 2, 3), (1, 6, 3), (4, 6, 3)]),
        pols([[0, 1, 2]]), ptag([(0, 0)]), pols([[1, 3, 2]], 'PTCH'), ptag([(0, 0)]),
        layr(1, 'Arm'), pnts([(0, 0, 0), (1, 0, 0), (0, 1, 0)]), pols([[0, 1, 2]]), ptag([(0, 0)])]
out('body', form('LWO2', body))
out('box', form('LWO2', [tags(['Skin']), layr(0, 'Box'), pnts([(0, 0, 0), (1, 0, 0), (0, 1, 0)]), pols([[0, 1, 2]]), ptag([(0, 0)])]))
out('line', form('LWO2', [tags(['Skin']), layr(0, 'Line'), pnts([(0, 0, 0), (1, 0, 0)]), pols([[0, 1]]), ptag([(0, 0)])]))
out('old', form('LWOB', [pnts([(0, 0, 0), (1, 0, 0), (0, 1, 0)]), chunk('SRFS', s0('Old')), chunk('POLS', u2(3, 0, 1, 2, 1))]))
)PY");
    return fixtures;
}

// The temporary stream is closed at the end of the statement, so the bytes are on disk before a
// loader opens the path. A failed write is not reported here; it shows later as a load that gives
// null.
void WriteHost(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

class N3DLWLibraryBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A copy travels in an event, whose keys are the application's identifiers.
        Zantor::ZTIdentifierRegistry::Create();
        folder = testkit::CurrentPrefix() + "/bridge";
        // The result is not looked at: a folder that already exists is used as it is, and the
        // files below are written over.
        mkdir(folder.c_str(), 0700);
        for (const char* name : {"body", "box", "line", "old"}) WriteHost(folder + "/" + name + ".lwo", Objects().at(name));
    }
    // Only joins the name to the folder; the file need not exist, which the "missing.lwo" cases
    // rely on.
    N3DString Path(const std::string& name) const { return readertest::HostPath(folder + "/" + name); }
    // Every name is followed by a space, the last one too, so expected strings end in a space and
    // a layer without meshes gives an empty string.
    std::string Names(N3DObjectLayer& layer) const {
        std::string names;
        for (int32_t i = 0; i < layer.GetMeshCount(); ++i) names += filetest::U8(layer.GetMesh(i)->name.GetString()) + " ";
        return names;
    }
    std::string folder;
};

TEST_F(N3DLWLibraryBridgeTest, ObjectsBecomeOneMeshPerLayerAndPolygonType) {
    // The first value multiplies the positions: 100 turns a file's 1 into 100.
    const N3DModelScaleSettings settings{100.0f, 59.5f};
    struct Case {
        const char* file;
        std::string names;  // empty: null
    };
    // A mesh name is the layer's name, the layer's number counted from 1 in three digits, and a
    // number that starts at 1 again in each layer. Layer 0 "Body" has a face and a patch, so it
    // gives Body_001_1 and Body_001_2; layer 1 gives Arm_002_1. An LWOB object names no layer, and
    // "layer" stands in.
    const Case cases[] = {
        {"body.lwo", "Body_001_1 Body_001_2 Arm_002_1 "},
        {"old.lwo", "layer_001_1 "},
        {"line.lwo", ""},  // no polygon of three corners
        {"missing.lwo", ""},
    };
    for (const Case& k : cases) {
        std::unique_ptr<N3DObjectLayer> layer(LoadLWOFileWithLibrary(Path(k.file), &settings));
        if (k.names.empty()) {
            EXPECT_EQ(layer, nullptr) << k.file;
            continue;
        }
        // An ASSERT leaves the whole test, not just this case; it is used where going on would
        // dereference null.
        ASSERT_NE(layer, nullptr) << k.file;
        EXPECT_EQ(Names(*layer), k.names) << k.file;
        EXPECT_EQ(filetest::U8(layer->sourcePath.GetString()), filetest::U8(Path(k.file).GetString()));
        for (int32_t i = 0; i < layer->GetMeshCount(); ++i) {
            N3DMesh* mesh = layer->GetMesh(i);
            ASSERT_NE(mesh->boundNode, nullptr);
            EXPECT_EQ(mesh->boundNode->name, mesh->name);
        }
    }
    // A point (1, 2, 3) of the file stands at (100, 200, -300); the face (0, 1, 2) is stored as (2, 1, 0).
    std::unique_ptr<N3DObjectLayer> body(LoadLWOFileWithLibrary(Path("body.lwo"), &settings));
    ASSERT_NE(body, nullptr);
    N3DMesh* face = body->GetMesh(0);
    // The face uses three points, yet the mesh has four: it receives the points of its whole
    // layer, so indices stay equal to the file's point numbers.
    ASSERT_EQ(face->positions.size(), 4u);
    EXPECT_EQ(face->positions[0], Imath::V3f(100, 200, -300));
    // Mirroring z turns every face inside out, so the corner order is reversed to keep its front
    // side.
    EXPECT_EQ(face->indices, (std::vector<int32_t>{2, 1, 0}));
    // Three normals beside four positions: they go with the corners of the triangles, not with the
    // points.
    ASSERT_EQ(face->normals.size(), 3u);
    EXPECT_EQ(face->normalsPerVertex, 0);
    EXPECT_NEAR(face->normals[0].z, -1.0f, 1e-6) << "the face normal (0, 0, 1) enters as (0, 0, -1)";
    ASSERT_EQ(face->materials.size(), 1u);
    EXPECT_EQ(filetest::U8(face->materials[0]->name.GetString()), "Skin");
    // The material lists triangle numbers, not vertex indices; the single triangle is number 0.
    EXPECT_EQ(face->materials[0]->triangles, (std::vector<int32_t>{0}));
    // Without settings: scale 1.
    std::unique_ptr<N3DObjectLayer> unscaled(LoadLWOFileWithLibrary(Path("body.lwo"), nullptr));
    ASSERT_NE(unscaled, nullptr);
    // Only the scale falls away without settings; z is still mirrored.
    EXPECT_EQ(unscaled->GetMesh(0)->positions[0], Imath::V3f(1, 2, -3));
}

// A context of one layer holding the polygons given, every corner on its own point.
struct HandMade {
    // Owned by this struct and destroyed with it, so a HandMade is used in place and not copied.
    LWObjectContext* ctx = LWObjectContextCreate(0);
    explicit HandMade(const std::vector<int32_t>& cornerCounts) {
        ctx->kind = 2;
        // The polygons added below refer to this surface by its name, "S".
        ctx->ops.SurfaceAdd(ctx, "S");
        ctx->ops.LayerAdd(ctx, "L");
        // Counts points across all polygons. With corner counts {2, 3} the first polygon takes
        // points 0 and 1, the second 2, 3 and 4.
        int32_t next = 0;
        for (int32_t n : cornerCounts) {
            std::vector<int32_t> points;
            for (int32_t k = 0; k < n; ++k) {
                // x keeps rising over the whole object, so no two points coincide even though y
                // starts at 0 again for each polygon.
                const double p[3] = {double(next), double(k), 0};
                points.push_back(ctx->ops.PointAdd(ctx, p));
                ++next;
            }
            ctx->ops.PolygonAdd(ctx, n, points.data(), "S");
        }
    }
    ~HandMade() { LWObjectContextDestroy(&ctx); }
};

TEST_F(N3DLWLibraryBridgeTest, PolygonsAreFannedFromTheirFirstCornerInReverse) {
    struct Case {
        std::vector<int32_t> corners;
        std::vector<int32_t> indices;
        std::vector<int32_t> triangles;  // of surface 0
    };
    // A polygon of n corners gives n - 2 triangles around its first corner, each written
    // backwards: five corners give (0,1,2), (0,2,3), (0,3,4), stored as 2 1 0, 3 2 0, 4 3 0. In
    // the {2, 3} case the surviving triangle is number 0 although its polygon is the second, since
    // triangles are counted and not polygons.
    const Case cases[] = {
        {{3}, {2, 1, 0}, {0}},
        {{5}, {2, 1, 0, 3, 2, 0, 4, 3, 0}, {0, 1, 2}},
        {{2, 3}, {4, 3, 2}, {0}},  // the two-corner polygon gives none
        {{2}, {}, {}},
    };
    for (const Case& k : cases) {
        HandMade made(k.corners);
        N3DMesh mesh;
        N3DLWSurfaceTriangles triangles;
        BuildLWTriangles(made.ctx, &mesh, triangles);
        EXPECT_EQ(mesh.indices, k.indices);
        // Without triangles there is no entry for the surface, so begin() may only be read after
        // the empty check.
        EXPECT_EQ(triangles.empty() ? std::vector<int32_t>{} : triangles.begin()->second, k.triangles);
        // One normal per index, so a corner shared by two triangles of the fan has a normal for
        // each.
        EXPECT_EQ(mesh.normals.size(), k.indices.size());
        std::unique_ptr<N3DMesh> built(BuildMeshFromLWLayer(made.ctx));
        // A layer that yields no triangle gives null rather than an empty mesh.
        EXPECT_EQ(built != nullptr, !k.indices.empty());
    }
}

TEST_F(N3DLWLibraryBridgeTest, SmoothingAnglesAndTexturesFollowTheSurfaces) {
    HandMade made({3});
    LWMaterial* own = made.ctx->ops.SurfaceMaterial(made.ctx, 0);
    ASSERT_NE(own, nullptr);
    // A new surface starts without smoothing, so the angle seen next comes from the call and not
    // from the surface.
    EXPECT_EQ(own->flags & LW_MATERIAL_SMOOTHING, 0);
    PrepareLWObjectNormals(made.ctx, 59.5f);
    // The argument is in degrees and the surface keeps radians: 59.5 * pi / 180 = 1.0385.
    EXPECT_NEAR(own->smoothingAngle, 1.0385, 1e-4);
    EXPECT_GT(made.ctx->ops.NormalCount(made.ctx), 0);
    // 0.5 lies close to, but is not, the 0.5236 that 30 degrees would give, so an overwritten
    // angle would show in the exact comparison.
    own->smoothingAngle = 0.5f;
    PrepareLWObjectNormals(made.ctx, 30.0f);
    EXPECT_EQ(own->smoothingAngle, 0.5f) << "a surface with an angle of its own keeps it";

    struct Case {
        int16_t firstFlags;
        std::string image;  // of slot 0; empty: none
    };
    // In the first case the first texture is an image on the bump channel: it is passed over and
    // the colour image fills slot 0. In the second the first texture has no image flag, and slot 0
    // stays empty although the colour texture behind it does hold an image.
    const Case cases[] = {{LW_TEXTURE_IMAGE, "colour.png"}, {0, ""}};
    for (const Case& k : cases) {
        HandMade object({3});
        LWMaterial* m = object.ctx->ops.SurfaceMaterial(object.ctx, 0);
        ASSERT_NE(m, nullptr);
        // The order of the two TextureAdd calls matters: the bump texture has to come first for
        // the cases to test what a leading texture does to the one after it.
        LWTextureLayer* bump = object.ctx->ops.TextureAdd(object.ctx, m);
        LWTextureLayer* colour = object.ctx->ops.TextureAdd(object.ctx, m);
        ASSERT_TRUE(bump && colour);
        bump->flags = k.firstFlags, bump->channel = LW_CHANNEL_BUMP;
        snprintf(bump->imageName, sizeof bump->imageName, "bump.png");
        // The two wraps differ so that a mix-up of the directions shows: width 3 becomes clampS 1,
        // height 1 becomes clampT 0.
        colour->flags = LW_TEXTURE_IMAGE, colour->channel = LW_CHANNEL_COLOUR, colour->widthWrap = 3, colour->heightWrap = 1;
        snprintf(colour->imageName, sizeof colour->imageName, "colour.png");
        // The object's full name, file part included, is what arrives in the slot's baseFolder
        // below.
        snprintf(object.ctx->name, sizeof object.ctx->name, "Z:\\models\\o.lwo");
        std::unique_ptr<N3DMesh> mesh(BuildMeshFromLWLayer(object.ctx));
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->materials.size(), 1u);
        const N3DTextureInfo& slot = mesh->materials[0]->slots[0];
        EXPECT_EQ(filetest::U8(slot.fileName.GetString()), k.image) << k.firstFlags;
        if (k.image.empty()) continue;
        EXPECT_EQ(slot.clampS, 1);
        EXPECT_EQ(slot.clampT, 0);
        EXPECT_EQ(slot.kind, 1);
        EXPECT_EQ(filetest::U8(slot.baseFolder.GetString()), "Z:\\models\\o.lwo");
    }
}

TEST_F(N3DLWLibraryBridgeTest, NamesTheLibraryCannotOpenAreReadFromACopy) {
    // A Japanese name under a code page that cannot spell it.
    const std::string japanese = "\xE7\x9B\x92.lwo";  // U+76D2
    WriteHost(folder + "/" + japanese, Objects().at("box"));
    const char* before = std::getenv("QUILVANE_ACP");
    // A copy of the text is kept because setenv may invalidate the pointer that getenv returned;
    // after that, the pointer only tells whether the variable was set.
    const std::string kept = before ? before : "";
    setenv("QUILVANE_ACP", "1252", 1);
    CLWManager manager;
    // Results are stored and judged only after the variable is restored. An ASSERT that failed
    // before then would leave the test and keep code page 1252 for the tests that follow.
    const bool opened = manager.OpenObject(Path(japanese));
    const bool copied = manager.openedFromCopy;
    const N3DModelScaleSettings settings{100.0f, 59.5f};
    std::unique_ptr<N3DObjectLayer> layer(LoadLWOFileWithLibrary(Path(japanese), &settings));
    // A variable that was not set is removed again, as an empty value is not the same as none.
    before ? setenv("QUILVANE_ACP", kept.c_str(), 1) : unsetenv("QUILVANE_ACP");
    EXPECT_TRUE(opened);
    EXPECT_TRUE(copied);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->GetMeshCount(), 1);
    // A plain name needs no copy; no copy is left behind.
    CLWManager plain;
    EXPECT_TRUE(plain.OpenObject(Path("box.lwo")));
    EXPECT_FALSE(plain.openedFromCopy);
    CLWManager none;
    // A failed open leaves the manager empty: no context and no path.
    EXPECT_FALSE(none.OpenObject(Path("missing.lwo")));
    EXPECT_EQ(none.objectContext, nullptr);
    EXPECT_TRUE(none.path.IsEmpty());
}

// The names made in a folder while the action runs.
std::vector<std::string> NamesMadeDuring(const std::string& folder, const std::function<void()>& action) {
    // The watch is set before the action, so a file that is made and deleted again is still seen,
    // which listing the folder afterwards would miss. Non-blocking mode lets the read loop end
    // once no events are left, instead of waiting for more.
    const int watch = inotify_init1(IN_NONBLOCK);
    std::vector<std::string> names;
    // IN_MOVED_TO also catches a file written elsewhere and renamed into the folder.
    if (watch < 0 || inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MOVED_TO) < 0) {
        ADD_FAILURE() << "no watch on " << folder;
        if (watch >= 0) close(watch);
        // The action has not run in this case; the failure recorded above keeps the empty list
        // from passing as "nothing was made".
        return names;
    }
    action();
    // Events are read in place from this buffer, so it needs the alignment of inotify_event.
    alignas(inotify_event) char buffer[8192];
    for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;)
        for (char* at = buffer; at < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            // The length is 0 when an event carries no name, as for one about the watched folder
            // itself.
            if (event->len > 0) names.emplace_back(event->name);
            // Records vary in size: the name follows the fixed part and len includes its padding,
            // so this lands on the next event.
            at += sizeof(inotify_event) + event->len;
        }
    close(watch);
    return names;
}

TEST_F(N3DLWLibraryBridgeTest, AFileTheLibraryRefusesUnderAPlainNameIsNotCopied) {
    // A cut object, under a name the code page spells as it is.
    WriteHost(folder + "/notes.lwo", std::string("FORM\0\0\0\x64LWOBPN", 14));
    // The temporary folder is a Windows path, and inotify needs the Unix one.
    const std::string temp = w32c::ToUnixPath(GetTempFolder().GetView(), false);
    ASSERT_FALSE(temp.empty());
    CLWManager manager;
    // Starts as true so that an action that never ran fails the check below.
    bool opened = true;
    const auto made = NamesMadeDuring(temp, [&] { opened = manager.OpenObject(Path("notes.lwo")); });
    EXPECT_FALSE(opened);
    // rfind with position 0 matches at the start only, so it is a prefix test. Other names are let
    // through, since other programs may write to the temporary folder meanwhile.
    for (const std::string& name : made) EXPECT_NE(name.rfind("lwcopy", 0), 0u) << "a copy was made: " << name;
    EXPECT_FALSE(manager.openedFromCopy);
}

std::string ChannelBlocks(double x, double y, double z) {
    std::string text;
    // Position, rotation and scale, three channels each. The scale has to be 1, as 0 would shrink
    // the object to a point.
    const double values[9] = {x, y, z, 0, 0, 0, 1, 1, 1};
    for (int c = 0; c < 9; ++c) {
        std::ostringstream block;
        // A single key: the value first, then its time 0, so the channel holds that value
        // throughout.
        block << "Channel " << c << "\n{ Envelope\n  1\n  Key " << values[c] << " 0 0 0 0 0 0 0 0\n  Behaviors 1 1\n}\n";
        text += block.str();
    }
    return text;
}

TEST_F(N3DLWLibraryBridgeTest, SceneObjectsAreNamedPlacedAndParentedAsTheSceneSays) {
    // The number after LoadObjectLayer counts layers from 1, so 5 asks box.lwo for a layer it does
    // not have. In ParentItem the first digit is the kind of item and the rest its index from 0:
    // 10000000 is the first object, 20000000 the first light.
    const std::string scene = "LWSC\n3\n\n"
                              "LoadObjectLayer 1 box.lwo\nObjectMotion\nNumChannels 9\n" + ChannelBlocks(1, 2, 3) +
                              "\nLoadObjectLayer 1 box.lwo\n\nLoadObjectLayer 1 box.lwo\nParentItem 10000000\n"
                              "\nLoadObjectLayer 5 box.lwo\n\nAddNullObject Null\n\nAddLight\nLightName Lamp\n"
                              "\nLoadObjectLayer 2 body.lwo\nParentItem 20000000\n";
    WriteHost(folder + "/scene.lws", scene);
    const N3DModelScaleSettings settings{100.0f, 59.5f};
    std::unique_ptr<N3DObjectLayer> layer(LoadLWSFileWithLibrary(Path("scene.lws"), &settings));
    ASSERT_NE(layer, nullptr);
    N3DNode* root = layer->root;
    ASSERT_NE(root, nullptr);
    std::vector<std::string> names;
    // The first object of a file and layer gets the layer number in three digits, and repeats get
    // a plain count: box.lwo_001, then box.lwo_1 and box.lwo_2. The null object has no file, which
    // leaves "_001".
    for (N3DNode* child : root->GetChildren()) names.push_back(filetest::U8(child->name.GetString()));
    // Under the root: the first box, the second, the one whose layer is missing, the null object and
    // the object whose parent is a light; the third box hangs under the first.
    EXPECT_EQ(names, (std::vector<std::string>{"box.lwo_001", "box.lwo_1", "box.lwo_005", "_001", "body.lwo_002"}));
    ASSERT_EQ(root->GetChildren().size(), 5u);
    N3DNode* first = root->GetChildren()[0];
    ASSERT_EQ(first->GetChildren().size(), 1u);
    EXPECT_EQ(filetest::U8(first->GetChildren()[0]->name.GetString()), "box.lwo_2");
    // The motion key (1, 2, 3) goes through the same scale and z mirror as the points do.
    EXPECT_EQ(first->trans, Imath::V3f(100, 200, -300));
    // Meshes keep the first name; the missing layer and the null object give none.
    EXPECT_EQ(Names(*layer), "box.lwo_001 box.lwo_001 box.lwo_001 body.lwo_002 ");
    // The mesh is named after the scene object, while its node's unique name still carries the
    // name of the object's layer.
    EXPECT_EQ(filetest::U8(layer->GetMesh(3)->boundNode->GetUniqueName().GetString()), "Arm");
    EXPECT_EQ(layer->existingTexturePaths.size(), 2u) << "box.lwo and body.lwo were each read once";

    // The library's own model: the second and third boxes hold copies of the first's context.
    CLWManager manager;
    ASSERT_TRUE(manager.OpenScene(Path("scene.lws")));
    LWSceneContext* ctx = manager.sceneContext;
    std::vector<LWSceneItem*> items;
    // Opening the scene only gives the items; each object is loaded by its own call. The order of
    // the scene is kept, so items[i] is the i-th object line, null object included.
    for (LWSceneItem* item = ctx->ops.FirstItem(ctx, LW_SCENE_OBJECT, nullptr); item; item = ctx->ops.NextItem(ctx, item)) {
        N3DString found;
        LoadLWSceneItemObject(ctx, item, found);
        items.push_back(item);
    }
    // Six objects; the light is not among them. The indexing below relies on this count.
    ASSERT_EQ(items.size(), 6u);
    auto objectOf = [&](size_t i) { return ctx->ops.ObjectOf(ctx, items[i])->object; };
    ASSERT_TRUE(objectOf(0) && objectOf(1) && objectOf(2));
    // Bit 0 of the flags marks a context taken over from an earlier item: clear on the first box,
    // set on the second.
    EXPECT_EQ(objectOf(0)->flags & 1u, 0u);
    EXPECT_EQ(objectOf(1)->flags & 1u, 1u);
    // The file could be read but lacks layer 5, so the item has no object and its status tells the
    // failure.
    EXPECT_EQ(objectOf(3), nullptr);
    EXPECT_EQ(items[3]->loadStatus, 2);
}

TEST_F(N3DLWLibraryBridgeTest, TheModelLoaderFallsBackToTheLibrary) {
    // The core's own scene reader reads LWO2 objects only; the library takes the LWOB object too.
    WriteHost(folder + "/old.lws", "LWSC\n3\n\nLoadObjectLayer 1 old.lwo\n");
    // Goes through the general loader and not the bridge, so the test covers the step from the
    // core's reader to the library.
    std::unique_ptr<N3DObjectLayer> layer(LoadModelFile(readertest::HostPath(folder + "/old.lws").GetString()));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(Names(*layer), "old.lwo_001 ");
    // Library objects against assimp's triangle counts.
    const N3DModelScaleSettings settings{100.0f, 59.5f};
    for (const char* model : {"LWO/LWO2/hierarchy.lwo", "LWO/LWO2/concave_polygon.lwo", "LWS/simple_cube.lwo"}) {
        const std::string path = std::string(kAssimpModels) + "/" + model;
        std::unique_ptr<N3DObjectLayer> object(LoadLWOFileWithLibrary(readertest::HostPath(path), &settings));
        ASSERT_NE(object, nullptr) << model;
        int32_t triangles = 0;
        for (int32_t i = 0; i < object->GetMeshCount(); ++i) triangles += object->GetMesh(i)->GetTriangleCount();
        const std::string report = testkit::AssimpInfo(path);
        const int64_t faces = testkit::AssimpInfoCount(report, "Faces");
        // The counts can be compared however each side cuts its polygons, because n corners give n
        // - 2 triangles either way; this holds for the concave polygon too.
        EXPECT_EQ(triangles, faces) << model << "\n" << report;
    }
    // A file no reader takes stays null.
    WriteHost(folder + "/junk.lwo", "not a model");
    EXPECT_EQ(LoadModelFile(readertest::HostPath(folder + "/junk.lwo").GetString()), nullptr);
}

TEST_F(N3DLWLibraryBridgeTest, LWOBModelsKeepTheirPointsAndPolygons) {
    // Debian's assimp reads no LWOB: the test kit's own walker of the IFF chunks counts them.
    const std::vector<std::string> counts = testkit::RunPython(
        "import subprocess, sys\n"
        "paths = subprocess.run(['find', '" + std::string(kAssimpModels) + "/LWO', '-name', '*.lwo'], capture_output=True, text=True).stdout\n"
        "print(subprocess.run(['/usr/bin/python3', '" + testkit::TestkitScript("lw_iff_bodies.py") + "', '--counts'], input=paths,\n"
        "                     capture_output=True, text=True).stdout, end='')\n",
        {});
    // Without a minimum the loop would have nothing to do and the test would pass having compared
    // nothing.
    ASSERT_GE(counts.size(), 3u) << "the LWOB models are missing (scripts/install-deps installs them)";
    for (const std::string& line : counts) {
        std::istringstream in(line);
        size_t points = 0, polygons = 0, triangles = 0;
        // Read with >>, which stops at white space, so the model paths must not contain any.
        std::string path;
        in >> points >> polygons >> triangles >> path;
        std::unique_ptr<N3DObjectLayer> layer(LoadLWOFileWithLibrary(readertest::HostPath(path), nullptr));
        ASSERT_NE(layer, nullptr) << path;
        ASSERT_GE(layer->GetMeshCount(), 1) << path;
        // The first mesh is enough for the points: a mesh holds all points of its layer. Triangles
        // are spread over the meshes and have to be summed.
        EXPECT_EQ(layer->GetMesh(0)->positions.size(), points) << path;
        size_t got = 0;
        for (int32_t i = 0; i < layer->GetMeshCount(); ++i) got += size_t(layer->GetMesh(i)->GetTriangleCount());
        EXPECT_EQ(got, triangles) << path << " (" << polygons << " polygons)";
    }
}

TEST_F(N3DLWLibraryBridgeTest, TheAssimpSceneLoadsInItsVersion3FormOnly) {
    const N3DModelScaleSettings settings{100.0f, 59.5f};
    const std::string older = std::string(kAssimpModels) + "/LWS/move_x_oldformat_6.lws";
    const std::string newer = std::string(kAssimpModels) + "/LWS/move_x.lws";
    const std::string report = testkit::AssimpInfo(older);
    ASSERT_FALSE(report.empty()) << "assimp cannot read " << older << " (scripts/install-deps installs both)";
    std::unique_ptr<N3DObjectLayer> layer(LoadLWSFileWithLibrary(readertest::HostPath(older), &settings));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->GetMeshCount(), testkit::AssimpInfoCount(report, "Meshes"));
    int32_t triangles = 0;
    for (int32_t i = 0; i < layer->GetMeshCount(); ++i) triangles += layer->GetMesh(i)->GetTriangleCount();
    EXPECT_EQ(triangles, testkit::AssimpInfoCount(report, "Faces")) << report;
    // Lights and cameras give no node: one node for the one object item.
    ASSERT_NE(layer->root, nullptr);
    ASSERT_EQ(layer->root->GetChildren().size(), 1u);
    EXPECT_EQ(filetest::U8(layer->root->GetChildren()[0]->name.GetString()), "simple_cube.lwo_001");
    EXPECT_EQ(layer->sceneObjectNames.size(), 1u);

    // Before the finishing scale, the item's matrix at time 0 takes the cube to assimp's bounds of the scene.
    CLWManager manager;
    ASSERT_TRUE(manager.OpenScene(readertest::HostPath(older)));
    LWSceneContext* ctx = manager.sceneContext;
    // The objects are loaded before the layer is built, since the layer takes its meshes from what
    // is attached to the items.
    for (LWSceneItem* item = ctx->ops.FirstItem(ctx, LW_SCENE_OBJECT, nullptr); item; item = ctx->ops.NextItem(ctx, item)) {
        N3DString found;
        LoadLWSceneItemObject(ctx, item, found);
    }
    std::unique_ptr<N3DObjectLayer> posed(BuildLayerFromLWScene(ctx));
    ASSERT_NE(posed, nullptr);
    ASSERT_EQ(posed->GetMeshCount(), 1);
    const N3DMesh* cube = posed->GetMesh(0);
    ASSERT_NE(cube->boundNode, nullptr);
    const Imath::M44f m = cube->boundNode->GetInitialLocalMatrix();
    Imath::Box3f bounds;
    // A default box is empty, so the first point sets both ends. Imath multiplies row vectors,
    // hence the point stands on the left of the matrix.
    for (const Imath::V3f& p : cube->positions) bounds.extendBy(p * m);
    auto point = [&](const char* field) {
        // Starts as NaN so that a label missing from the report, or a line of another form, fails
        // EXPECT_NEAR; zeros could pass by chance.
        Imath::V3f v(NAN);
        const size_t at = report.find(field);
        // The space that leads the format skips however much white space follows the label.
        if (at != std::string::npos) std::sscanf(report.c_str() + at + strlen(field), " (%f %f %f)", &v.x, &v.y, &v.z);
        return v;
    };
    const Imath::V3f low = point("Minimum point"), high = point("Maximum point");
    for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(bounds.min[a], low[a], 1e-5) << "axis " << a << "\n" << report;
        EXPECT_NEAR(bounds.max[a], high[a], 1e-5) << "axis " << a << "\n" << report;
    }

    // The newer form (version 5), which assimp reads too: its object line gives the core reader an item id
    // for a path, and the library reads versions 1 and 3 only, so neither way loads it.
    ASSERT_GT(testkit::AssimpInfoCount(testkit::AssimpInfo(newer), "Faces"), 0);
    CLWManager refused;
    EXPECT_FALSE(refused.OpenScene(readertest::HostPath(newer)));
    EXPECT_EQ(refused.sceneContext, nullptr);
    EXPECT_EQ(std::unique_ptr<N3DObjectLayer>(LoadLWSFileWithLibrary(readertest::HostPath(newer), &settings)), nullptr);
    EXPECT_EQ(std::unique_ptr<N3DObjectLayer>(LoadModelFile(readertest::HostPath(newer).GetString())), nullptr);
}

TEST_F(N3DLWLibraryBridgeTest, LWO2PointsAreAssimpsRawPointsTimesAHundred) {
    // One run over every LWO2 test model: assimp's points without post-processing (z mirrored, as the bridge
    // mirrors it), each distinct printed point once.
    ASSERT_TRUE(testkit::AssimpAvailable()) << "assimp is missing (scripts/install-deps installs it)";
    // Bytes 8 to 12 of an IFF file are its form type, which filters out objects that are not LWO2.
    // Each line is the path, a tab and the coordinates, or the word failed before the tab. The set
    // compares the printed text, so points that print alike count once.
    const std::vector<std::string> lines = testkit::RunPython(
        "import glob, re, subprocess\n"
        "root, xml = '" + std::string(kAssimpModels) + "', '" + testkit::CurrentPrefix() + "/raw.xml'\n"
        "for path in sorted(glob.glob(root + '/LWO/LWO2/**/*.lwo', recursive=True)) + [root + '/LWS/simple_cube.lwo']:\n"
        "    with open(path, 'rb') as f:\n"
        "        if f.read(12)[8:12] != b'LWO2': continue\n"
        "    if subprocess.run(['/usr/bin/assimp', 'dump', path, xml, '-b0', '-r'], capture_output=True).returncode:\n"
        "        print('failed\\t' + path); continue\n"
        "    text = open(xml).read()\n"
        "    points = {tuple(line.split()) for body in re.findall(r'<Positions[^>]*>(.*?)</Positions>', text, re.S)\n"
        "              for line in body.split('\\n') if line.strip()}\n"
        "    print(path + '\\t' + ' '.join(' '.join(p) for p in sorted(points)))\n",
        {});
    ASSERT_GE(lines.size(), 30u) << "the LWO2 models are missing (scripts/install-deps installs them)";
    const N3DModelScaleSettings settings{100.0f, 59.5f};
    for (const std::string& line : lines) {
        const size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        ASSERT_NE(line.substr(0, tab), "failed") << line;
        const std::string path = line.substr(0, tab);
        std::vector<Imath::V3f> theirs;
        std::istringstream numbers(line.substr(tab + 1));
        // Takes three numbers at a time and stops at the end of the line.
        for (Imath::V3f p; numbers >> p.x >> p.y >> p.z;) theirs.push_back(p);
        ASSERT_FALSE(theirs.empty()) << path;
        std::unique_ptr<N3DObjectLayer> layer(LoadLWOFileWithLibrary(readertest::HostPath(path), &settings));
        ASSERT_NE(layer, nullptr) << path;
        // ours holds every point of the layers, used only those that a triangle refers to; both
        // are divided by 100 to get back to the file's units.
        std::vector<Imath::V3f> ours, used;
        for (int32_t i = 0; i < layer->GetMeshCount(); ++i) {
            const N3DMesh* mesh = layer->GetMesh(i);
            for (const Imath::V3f& p : mesh->positions) ours.push_back(p / 100.0f);
            // at() throws on an index beyond the positions, so a bad index fails the test and
            // reads no stray memory.
            for (const int32_t index : mesh->indices) used.push_back(mesh->positions.at(size_t(index)) / 100.0f);
        }
        // assimp prints six decimals.
        auto among = [](const Imath::V3f& p, const std::vector<Imath::V3f>& set) {
            // The margin grows with the distance from the origin, as float error does: 2e-6 near
            // it, 2e-5 for a point at length 9.
            for (const Imath::V3f& q : set)
                if ((p - q).length() <= 2e-6f * (1.0f + p.length())) return true;
            return false;
        };
        size_t missing = 0, extra = 0;
        // Two inclusions, not one equality: assimp's points must all be among ours, and our used
        // ones among assimp's. Points that no triangle uses are not counted as extra.
        for (const Imath::V3f& p : theirs) missing += among(p, ours) ? 0 : 1;
        for (const Imath::V3f& p : used) extra += among(p, theirs) ? 0 : 1;
        EXPECT_EQ(missing, 0u) << path << ": assimp's points the bridge does not have, of " << theirs.size();
        EXPECT_EQ(extra, 0u) << path << ": corners of the bridge on no point of assimp's, of " << used.size();
    }
}

// The tree below a node as nested names, each node once: a node met again is written "!" and ends there.
std::string LinkedTree(const N3DNode* node, std::set<const N3DNode*>& seen) {
    // insert reports false for a node already in the set, and returning there ends the walk even
    // on a loop. The set belongs to the caller: passing the same one for two trees also reveals a
    // node that hangs in both.
    if (!seen.insert(node).second) return "!";
    std::string text = filetest::U8(node->name.GetString());
    if (node->GetChildren().empty()) return text;
    text += "(";
    for (size_t i = 0; i < node->GetChildren().size(); ++i) text += (i ? " " : "") + LinkedTree(node->GetChildren()[i], seen);
    return text + ")";
}

// A child program loads the scene named and answers its tree, so that a load that never ends is seen as one
// that gives no answer.
QV_CHILD_MAIN(LoadSceneTree) {
    // The child is a process of its own where the fixture's SetUp has not run, so the registry is
    // created here as well.
    Zantor::ZTIdentifierRegistry::Create();
    std::unique_ptr<N3DObjectLayer> layer(LoadModelFile(readertest::HostPath(args.at(0)).GetString()));
    std::set<const N3DNode*> seen;
    // A null layer and a layer without a root get answers of their own, so neither can be taken
    // for a tree or for silence.
    testkit::ChildSend(!layer ? "none" : !layer->root ? "no root" : LinkedTree(layer->root, seen));
    return 0;
}

// Debian's public scene, cut after its one object's motion block, with the object lines given after it.
std::string EditedPublicScene(const std::string& objects) {
    std::ifstream in(std::string(kAssimpModels) + "/LWS/move_x_oldformat_6.lws", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string whole = text.str();
    const size_t motion = whole.find("LoadObjectLayer 1 simple_cube.lwo\n");
    const size_t end = whole.find("\nPathAlignLookAhead");
    // An empty result means that the scene could not be read or lacks one of the two marks; the
    // caller asserts on it.
    if (motion == std::string::npos || end == std::string::npos) return std::string();
    // The tail begins with the newline before PathAlignLookAhead, so the inserted objects end in a
    // line break whatever they are.
    return whole.substr(0, motion) + objects + whole.substr(end);
}

TEST_F(N3DLWLibraryBridgeTest, ParentLinksThatLoopHangTheirNodesUnderTheRoot) {
    {
        std::ifstream cube(std::string(kAssimpModels) + "/LWS/simple_cube.lwo", std::ios::binary);
        std::ostringstream bytes;
        bytes << cube.rdbuf();
        ASSERT_FALSE(bytes.str().empty()) << "the public test models are missing (scripts/install-deps installs them)";
        // Put beside the scenes because their object lines name the cube without a folder.
        WriteHost(folder + "/simple_cube.lwo", bytes.str());
    }
    // A missing object makes the core's reader refuse each scene, which the library then reads. Links are
    // made in item order; the one that would close the loop goes to the root instead.
    struct Case {
        const char* name;
        std::string objects;
        const char* tree;
    };
    // The newline in front of the missing object makes the blank line that separates two items.
    const std::string cube = "LoadObjectLayer 1 simple_cube.lwo\n", missing = "\nLoadObjectLayer 1 missing.lwo\n";
    // In "pair" the first object goes under the second; the second would then go under its own
    // child, so it hangs under the root: lwo_1(lwo_001). In "ring" the first goes under the third
    // and the second under the first, and the third's link to the second would close the ring,
    // which gives lwo_2(lwo_001(lwo_1)).
    const Case cases[] = {
        {"self", cube + "ParentItem 10000000\n" + missing, "__GroupRoot(simple_cube.lwo_001 missing.lwo_001)"},
        {"pair", cube + "ParentItem 10000001\n\n" + cube + "ParentItem 10000000\n" + missing,
         "__GroupRoot(simple_cube.lwo_1(simple_cube.lwo_001) missing.lwo_001)"},
        {"ring", cube + "ParentItem 10000002\n\n" + cube + "ParentItem 10000000\n\n" + cube + "ParentItem 10000001\n" + missing,
         "__GroupRoot(simple_cube.lwo_2(simple_cube.lwo_001(simple_cube.lwo_1)) missing.lwo_001)"},
    };
    for (const Case& c : cases) {
        const std::string scene = EditedPublicScene(c.objects);
        ASSERT_FALSE(scene.empty());
        const std::string path = folder + "/" + c.name + ".lws";
        WriteHost(path, scene);
        testkit::ChildProcess child("LoadSceneTree", {path});
        std::string tree;
        // The limit is in milliseconds. Receive fails when no answer comes in that time, which is
        // how an endless load becomes a test failure.
        ASSERT_TRUE(child.Receive(tree, 20000)) << c.name << ": the load gave no answer within 20 s";
        EXPECT_EQ(tree, c.tree) << c.name;
        EXPECT_EQ(tree.find('!'), std::string::npos) << c.name << ": a node is reached twice";
    }
}

TEST(N3DNodeLinks, ALinkThatWouldCloseALoopIsRefused) {
    // A child program, so that a walk around a loop is seen as an answer that never comes.
    testkit::ChildProcess child("LinkLoops");
    std::string answer;
    ASSERT_TRUE(child.Receive(answer, 20000)) << "linking gave no answer within 20 s";
    // Only the links a to b and b to c are accepted; d stays alone because its one link was to
    // itself.
    EXPECT_EQ(answer, "a(b(c)) d");
}

QV_CHILD_MAIN(LinkLoops) {
    // Each tree owns its nodes: a and d go, the rest with them.
    auto* a = new N3DNode;
    auto* b = new N3DNode;
    auto* c = new N3DNode;
    auto* d = new N3DNode;
    a->SetName(N3DString("a")), b->SetName(N3DString("b")), c->SetName(N3DString("c")), d->SetName(N3DString("d"));
    // The three refused links are of different lengths: d to itself here, then c to a, which
    // stands two levels above it, and b to a, its direct parent.
    d->AddChild(d);
    a->AddChild(b);
    b->AddChild(c);
    c->AddChild(a);
    b->AddChild(a);
    a->SetTranslation(Imath::V3f(1, 2, 3));
    // The position is found through the parents, a walk that would not end on a loop. Only a is
    // moved, so c has to stand at exactly (1, 2, 3).
    const Imath::V3f at = c->GetWorldPosition();
    std::set<const N3DNode*> seen;
    // One set serves both trees, so a node reachable from a and from d would show as "!" in the
    // second.
    std::string text = LinkedTree(a, seen) + " " + LinkedTree(d, seen);
    if (!(at == Imath::V3f(1, 2, 3))) text += " misplaced";
    // Sent before the trees are deleted, so the answer does not depend on the deletes.
    testkit::ChildSend(text);
    delete a;
    delete d;
    return 0;
}

} // namespace
