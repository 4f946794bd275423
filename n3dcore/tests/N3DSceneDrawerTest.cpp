/*
 * Builds small scenes, draws them with one N3DSceneDrawer in a 100 x 100 off-screen context and
 * checks what comes out. Most tests go through the fixture: Layer puts meshes in the shared scene,
 * Plain or single switches set up the drawer, and Frame draws once and returns the emitted
 * primitives in drawing order, so counts, colours and order can be compared. Where feedback cannot
 * tell, the tests read pixels or GL state instead. GL state, the drawer and the scene last for a
 * whole test, so later steps build on earlier ones, and the drawer must go before the context
 * does.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "framework/foundation/ZTResourceManager.h"
#include "framework/gl/ZTGLCall.h"
#include "framework/gl/tests/GLTestContext.h"
#include "n3dcore/draw/N3DSceneDrawer.h"
#include "n3dcore/draw/N3DShader.h"
#include "n3dcore/mesh/N3DMaterial.h"
#include "n3dcore/mesh/N3DMesh.h"
#include "n3dcore/mesh/N3DObjectLayer.h"
#include "n3dcore/scene/N3DNode.h"
#include "n3dcore/scene/N3DScene.h"
#include "n3dcore/tests/N3DDeepChain.h"
#include "n3dcore/tests/N3DFeedback.h"
#include "n3dcore/tools/N3DSelector.h"

namespace n3ddrawertest {

using namespace N3DCore;
using Imath::V3f;
using n3dfeedback::BalancedStacks;
using n3dfeedback::Count;
using n3dfeedback::Feedback;
using n3dfeedback::FeedbackPrimitive;

// A square of two triangles in the window's pixel space (a 100 x 100 view), with normals towards the viewer.
N3DMesh* Square(float x0, float y0, float x1, float y1, float z = 0) {
    auto* mesh = new N3DMesh;
    mesh->positions = {V3f(x0, y0, z), V3f(x1, y0, z), V3f(x1, y1, z), V3f(x0, y1, z)};
    // Triangle 0 is corners 0, 1, 2 and triangle 1 is corners 0, 2, 3. The triangle lists of
    // materials and nodes in the tests below refer to these two numbers.
    mesh->indices = {0, 1, 2, 0, 2, 3};
    mesh->normals = {V3f(0, 0, 1), V3f(0, 0, 1), V3f(0, 0, 1), V3f(0, 0, 1)};
    mesh->texCoords = {V3f(0, 0, 0), V3f(1, 0, 0), V3f(1, 1, 0), V3f(0, 1, 0)};
    return mesh;
}

// Sets the diffuse colour and the opacity and leaves the rest at its defaults. The tests hand the
// bare pointer to a mesh with AddMaterial and do not delete it themselves.
N3DMaterial* Material(float r, float g, float b, float opacity = 1.0f) {
    auto* m = new N3DMaterial;
    m->colors[N3DMaterial::kDiffuse] = {r, g, b};
    m->opacity = opacity;
    return m;
}

// The members are built in the order they are declared, so the context exists before the drawer
// and outlives both the drawer and the scene.
class N3DSceneDrawerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes gtest skip the test body, so no test draws without a context.
        ASSERT_TRUE(context_.Ok());
        n3dfeedback::PixelView(100, 100);
        // The drawer's shader slots need this manager to load. A test that destroys it has to
        // create it again, since TearDown destroys it once more.
        Zantor::ZTResourceManager::Create();
    }
    void TearDown() override {
        drawer_.reset();  // its programs belong to this context
        Zantor::DestroyResourceManager();
    }
    // A scene of one layer holding the meshes.
    N3DObjectLayer* Layer(std::vector<N3DMesh*> meshes) {
        // The returned pointer lets a test give the layer a root afterwards. An empty mesh list
        // makes a layer for a skeleton alone.
        auto* layer = new N3DObjectLayer;
        for (N3DMesh* m : meshes) layer->meshes.push_back(m);
        scene_.AddLayer(layer);
        return layer;
    }
    // The two optional sets go in as the third and fifth arguments of Draw, the rest stay null.
    // The return value is taken before the locals are destroyed, so the stack guard spans both the
    // draw and the end of feedback mode.
    std::vector<FeedbackPrimitive> Frame(const char* what, N3DSelect* b = nullptr, N3DSelect* d = nullptr) {
        Feedback feedback;
        BalancedStacks stacks(what);
        feedback.Start();
        drawer_->Draw(&scene_, nullptr, b, nullptr, d, nullptr, nullptr, false);
        return feedback.Stop();
    }
    // Plain unlit faces without outlines: each triangle once per drawn material.
    void Plain() {
        // With lighting off and material colours on, a feedback vertex carries the diffuse colour
        // itself, which is why the tests can compare colours with exact floats.
        drawer_->lighting = false;
        drawer_->outlines = false;
        drawer_->useMaterialColour = true;
        drawer_->cullMode = 0;
    }
    gltest::PbufferContext context_{100, 100};
    std::unique_ptr<N3DSceneDrawer> drawer_ = std::make_unique<N3DSceneDrawer>();
    N3DScene scene_;
};

TEST_F(N3DSceneDrawerTest, MaterialsWithoutListsDrawEveryTriangleOnceEach) {
    N3DMesh* mesh = Square(10, 10, 50, 50);
    mesh->AddMaterial(Material(1, 0, 0));
    mesh->AddMaterial(Material(0, 0, 1));
    Layer({mesh});
    Plain();
    const auto list = Frame("two materials");
    // Neither material has a list yet, so both cover the whole square: 2 materials x 2 triangles =
    // 4. Entry 0 is the first material's red, entry 3 the second one's blue.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].vertices[0].color[0], 1.0f);
    EXPECT_EQ(list[3].vertices[0].color[2], 1.0f);
    // With lists, each material draws its own triangles, in draw order.
    mesh->materials[0]->triangles = {1};
    mesh->materials[1]->triangles = {0};
    // The second material keeps a lower order than 5, so its blue triangle comes first although it
    // was added last.
    mesh->materials[0]->drawOrder = 5;
    const auto listed = Frame("listed");
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].vertices[0].color[2], 1.0f);  // order 0 first
    EXPECT_EQ(listed[1].vertices[0].color[0], 1.0f);
    // A material with an empty list beside listed ones draws nothing.
    mesh->AddMaterial(Material(0, 1, 0));
    EXPECT_EQ(Frame("empty list").size(), 2u);
}

TEST_F(N3DSceneDrawerTest, DrawTypesSplitByOpacity) {
    N3DMesh* mesh = Square(10, 10, 50, 50);
    const float nearly = 0.99999f;  // the float nearest 0.99999 lies below it
    // Compared in float, this opacity would equal 0.99999f. It counts as translucent below only if
    // the comparison is made against the double value, so the test first makes sure of that
    // premise.
    ASSERT_LT(double(nearly), 0.99999);
    mesh->AddMaterial(Material(1, 0, 0, 1.0f));
    mesh->AddMaterial(Material(0, 0, 1, nearly));
    Layer({mesh});
    Plain();
    // Type 0 draws both materials (4 triangles), type 1 the opaque red one and type 2 the
    // translucent blue one (2 each). The mesh is drawn directly, since Frame has no way to pass a
    // type.
    for (int type = 0; type < 3; ++type) {
        Feedback feedback;
        feedback.Start();
        drawer_->DrawMesh(mesh, nullptr, nullptr, 2.0f, {0, 0, 0, 1}, false, false, type);
        const auto list = feedback.Stop();
        ASSERT_EQ(list.size(), type == 0 ? 4u : 2u) << type;
        if (type == 1) {
            EXPECT_EQ(list[0].vertices[0].color[0], 1.0f);
        } else if (type == 2) {
            EXPECT_EQ(list[0].vertices[0].color[2], 1.0f);
        }
    }
    mesh->visible = false;
    EXPECT_TRUE(Frame("hidden").empty());
}

TEST_F(N3DSceneDrawerTest, EightLightsAtMostAndOnlyKindsOneAndTwo) {
    // These nine are deleted again before the real ones are added, so the numbering checked below
    // starts from an emptied scene.
    for (int i = 0; i < 9; ++i) {
        auto* light = new N3DLight;
        light->position = V3f(float(i), 0, 1);
        scene_.AddLight(light);
    }
    auto* other = new N3DLight;
    other->kind = 3;
    scene_.DeleteAllLights();
    scene_.AddLight(other);
    auto* off = new N3DLight;
    off->enabled = 0;
    scene_.AddLight(off);
    // The x position marks which light ended up under which GL number: GL_LIGHT7 must read 7, and
    // the ninth light, with x = 8, gets no number.
    for (int i = 0; i < 9; ++i) {
        auto* light = new N3DLight;
        light->kind = i == 1 ? N3DLight::kPoint : N3DLight::kDirectional;
        light->position = V3f(float(i), 2, 3);
        light->linearAttenuation = 0.25f;
        scene_.AddLight(light);
    }
    EXPECT_EQ(SetupSceneLights(&scene_), 8);
    // GL stores a light's position after the modelview transform, so reading x back unchanged
    // relies on a modelview that leaves it alone. The fourth component tells the kinds apart: 0
    // for directional, 1 for point.
    float position[4];
    ::glGetLightfv(GL_LIGHT0, GL_POSITION, position);
    EXPECT_EQ(position[0], 0.0f);  // the kind-3 and the disabled light took no number
    EXPECT_EQ(position[3], 0.0f);
    ::glGetLightfv(GL_LIGHT1, GL_POSITION, position);
    EXPECT_EQ(position[0], 1.0f);
    EXPECT_EQ(position[3], 1.0f);  // a point light
    float attenuation = 0;
    ::glGetLightfv(GL_LIGHT1, GL_LINEAR_ATTENUATION, &attenuation);
    EXPECT_EQ(attenuation, 0.25f);
    ::glGetLightfv(GL_LIGHT7, GL_POSITION, position);
    EXPECT_EQ(position[0], 7.0f);
    // A request for more than eight must still turn on the eight lights looked at here, and
    // GL_LIGHTING with them.
    EnableLights(12);
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(::glIsEnabled(GLenum(GL_LIGHT0 + i)));
    EXPECT_TRUE(::glIsEnabled(GL_LIGHTING));
    ::glDisable(GL_LIGHTING);
    // Switched off by hand so that the lit frame below does not start with lights left on by this
    // check.
    for (int i = 0; i < 8; ++i) ::glDisable(GLenum(GL_LIGHT0 + i));
    // Inside a draw the count is kept; outside it is 0.
    N3DMesh* mesh = Square(10, 10, 50, 50);
    mesh->AddMaterial(Material(1, 1, 1));
    Layer({mesh});
    Frame("lit");
    EXPECT_EQ(drawer_->lightCount, 0);
}

TEST_F(N3DSceneDrawerTest, AFailedShaderSlotFallsBackOrDrawsOnlyOutlines) {
    N3DMesh* mesh = Square(10, 10, 50, 50);
    mesh->AddMaterial(Material(1, 1, 1));
    Layer({mesh});
    drawer_->cullMode = 0;
    Zantor::DestroyResourceManager();  // no package: every slot fails
    drawer_->outlineStyle = 1;  // outlines as lines
    // Without a shader, modes 0 and 1 still draw the square's two triangles, while mode 2 draws no
    // faces. Outlines do not depend on the mode: as lines they give 2 triangles x 3 edges = 6.
    struct Case {
        int mode;
        bool outlines;
        int polygons, lines;
    } cases[] = {{1, false, 2, 0}, {2, false, 0, 0}, {2, true, 0, 6}, {0, false, 2, 0}, {1, true, 2, 6}};
    // The capture spans all five frames, so a slot that was tried again in a later frame would
    // raise the count below 4.
    testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        drawer_->shaderMode = c.mode;
        drawer_->outlines = c.outlines;
        const auto list = Frame("shader mode");
        EXPECT_EQ(Count(list, 'p'), c.polygons) << c.mode << c.outlines;
        EXPECT_EQ(Count(list, 'l'), c.lines) << c.mode << c.outlines;
    }
    const std::string errors = testing::internal::GetCapturedStderr();
    // Slots 0 to 3 fail once each and are not tried again.
    size_t count = 0;
    for (size_t at = errors.find("ERROR: Shader Initialize"); at != std::string::npos;
         at = errors.find("ERROR: Shader Initialize", at + 1))
        ++count;
    EXPECT_EQ(count, 4u) << errors;
    // The two numberings differ: GetShaderStatus gives 0 after a failure and 2 before any load,
    // whereas GetProgramState gives 2 for a failed slot and 0 for one that was not tried.
    EXPECT_EQ(drawer_->GetShaderStatus(), 0);
    for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(drawer_->shader->GetProgramState(slot), 2);
    EXPECT_EQ(drawer_->shader->GetProgramState(4), 0);  // never initialised by the drawer
    // TearDown destroys the manager, so it has to exist again by then.
    Zantor::ZTResourceManager::Create();
}

TEST_F(N3DSceneDrawerTest, TheShaderDrawsWhenItsSlotLoads) {
    N3DMesh* mesh = Square(10, 10, 50, 50);
    mesh->AddMaterial(Material(1, 1, 1));
    Layer({mesh});
    drawer_->cullMode = 0;
    drawer_->outlines = false;
    // Mode 2 has no fallback, as the previous test shows with its 0 polygons, so the two triangles
    // counted below can come only from a working shader.
    drawer_->shaderMode = 2;
    drawer_->toonShading = true;
    EXPECT_EQ(drawer_->GetShaderStatus(), 2);  // not loaded yet
    testing::internal::CaptureStderr();
    EXPECT_EQ(Count(Frame("shaded"), 'p'), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(drawer_->GetShaderStatus(), 1);
    // Starts at -1 so that a query that wrote nothing could not pass for program 0.
    GLint current = -1;
    ::glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);  // released after the draw
}

TEST_F(N3DSceneDrawerTest, DisplayListsRecordThenReplay) {
    N3DMesh* mesh = Square(10, 10, 50, 50);
    mesh->AddMaterial(Material(0.2f, 0.6f, 1));
    Layer({mesh});
    Plain();
    // Clears colour and depth itself before each draw, so a reading shows that one draw and
    // nothing left from the previous call. The modes are compared by pixels because the replay has
    // to give the same picture, not merely the same calls.
    auto pixels = [&] {
        ::glClearColor(0, 0, 0, 1);
        ::glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        {
            BalancedStacks stacks("display list");
            drawer_->Draw(&scene_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false);
        }
        std::vector<uint8_t> out(100 * 100 * 4);
        ::glReadPixels(0, 0, 100, 100, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        return out;
    };
    drawer_->displayListMode = 2;  // no list yet: drawn normally
    const auto direct = pixels();
    EXPECT_EQ(drawer_->displayList, 0u);
    // Pixel (30, 30) lies inside the square. Its blue byte is at (30 * 100 + 30) * 4 + 2 = 12122,
    // and a diffuse blue of 1 reads as 255.
    EXPECT_EQ(direct[size_t(30 * 100 + 30) * 4 + 2], 255);
    // Mode 1 records while it draws and then moves itself on to mode 2, so the next frame replays
    // without another change here.
    drawer_->displayListMode = 1;
    const auto recorded = pixels();
    EXPECT_EQ(drawer_->displayListMode, 2);
    EXPECT_NE(drawer_->displayList, 0u);
    mesh->materials[0]->colors[N3DMaterial::kDiffuse] = {1, 0, 0};  // not seen by the replay
    const auto replayed = pixels();
    EXPECT_EQ(recorded, direct);
    EXPECT_EQ(replayed, direct);
    // Mode 0 drops the list and draws from the mesh again, which is when the red set above finally
    // shows.
    drawer_->displayListMode = 0;
    const auto fresh = pixels();
    EXPECT_EQ(drawer_->displayList, 0u);
    EXPECT_EQ(fresh[size_t(30 * 100 + 30) * 4], 255);
}

TEST_F(N3DSceneDrawerTest, SkeletonsColourSelectedBonesOverTheOthers) {
    // The chain is root, a, b. The root is not marked as a bone, so two bones are expected: one
    // for a along x and one for b along y.
    auto* root = new N3DNode;
    auto* a = new N3DNode;
    auto* b = new N3DNode;
    root->isskeleton = a->isskeleton = b->isskeleton = true;
    a->isbbone = b->isbbone = true;
    root->AddChild(a);
    a->AddChild(b);
    a->SetTranslation(V3f(40, 0, 0));
    b->SetTranslation(V3f(0, 40, 0));
    N3DObjectLayer* layer = Layer({});
    layer->SetRoot(root);
    drawer_->showSkeletons = true;
    N3DSelect selB, selD;
    selB.maxcount = selD.maxcount = 10;
    selB.Add(b);
    selD.Add(b);
    ::glTranslatef(5, 5, 0);
    // Feedback reports only what survives clipping. The skeleton starts at the origin, so the
    // shift by 5 keeps its lines inside the view and the count complete.
    const auto list = Frame("skeleton", &selB, &selD);
    ASSERT_EQ(list.size(), 40u);  // two bones of twenty lines
    EXPECT_EQ(list[0].vertices[0].color[2], 0.5f);   // the unselected bone first, in the bone colour
    EXPECT_EQ(list[20].vertices[0].color[0], 1.0f);  // then the selected one, yellow (in B and D)
    EXPECT_EQ(list[20].vertices[0].color[1], 1.0f);
    EXPECT_EQ(list[20].vertices[0].color[2], 0.0f);
    // A skeleton node that is not a bone gets one only while the layer shows all bones.
    a->isbbone = false;
    layer->showAllBones = false;
    EXPECT_EQ(Frame("hidden bone").size(), 20u);
    layer->showAllBones = true;
    EXPECT_EQ(Frame("all bones").size(), 40u);
    ::glLoadIdentity();
}

// Two bones at the ends of two chains, each deeper than any thread's stack holds calls for, one per level;
// the first child's chain is drawn first.
TEST_F(N3DSceneDrawerTest, BonesAtTheEndsOfVeryDeepChainsAreDrawnInChildOrder) {
    auto* root = new N3DNode;
    std::vector<N3DNode*> bones;
    // The different lengths, 40 and 20, are what tells the two bones apart in the feedback list,
    // where lines carry no node.
    for (const float x : {40.0f, 20.0f}) {
        N3DNode* end = n3ddeepchain::HangChain(root);
        end->isskeleton = true;
        auto* bone = new N3DNode;
        bone->isskeleton = bone->isbbone = true;
        bone->SetTranslation(V3f(x, 0, 0));
        end->AddChild(bone);
        bones.push_back(bone);
    }
    N3DObjectLayer* layer = Layer({});
    layer->SetRoot(root);
    drawer_->showSkeletons = true;
    N3DSelect selD;
    selD.maxcount = 10;
    selD.Add(bones[0]);
    ::glTranslatef(5, 5, 0);
    const auto unselected = Frame("deep skeleton");
    ASSERT_EQ(unselected.size(), 40u);  // two bones of twenty lines
    float reach[2] = {0, 0};
    for (size_t i = 0; i < 40; ++i)
        for (const auto& v : unselected[i].vertices) reach[i / 20] = std::max(reach[i / 20], v.x);
    EXPECT_GT(reach[0], reach[1]);  // the longer bone, under the first child, first
    // The selected bone is drawn over the other in the second pass.
    const auto list = Frame("deep skeleton selected", nullptr, &selD);
    ASSERT_EQ(list.size(), 40u);
    EXPECT_EQ(list[20].vertices[0].color[2], 0.0f);
    ::glLoadIdentity();
}

TEST_F(N3DSceneDrawerTest, EveryPassLeavesTheStacksBalanced) {
    auto* root = new N3DNode;
    auto* joint = new N3DNode;
    root->isskeleton = joint->isskeleton = joint->isbbone = true;
    root->AddChild(joint);
    joint->SetTranslation(V3f(20, 20, 0));
    N3DMesh* mesh = Square(10, 10, 50, 50);
    mesh->AddMaterial(Material(1, 1, 1, 0.5f));
    // Both triangles are assigned to the joint so that the passes which pick faces by node have
    // something to draw.
    mesh->trianglesByNode[joint] = {0, 1};
    mesh->boundNode = nullptr;
    N3DObjectLayer* layer = Layer({mesh});
    layer->SetRoot(root);
    N3DSelect selection, meshes;  // nodes, and the meshes of the first set
    selection.maxcount = meshes.maxcount = 10;
    selection.Add(joint);
    meshes.Add(mesh);
    const std::vector<N3DNode*> highlight{joint};
    // Three outline styles by two wireframe settings make six rounds. Each runs the whole set of
    // passes under one guard, whose name tells the style and wireframe setting that failed.
    for (int style = 0; style < 3; ++style)
        for (int wire = 0; wire < 2; ++wire) {
            drawer_->outlineStyle = style;
            drawer_->wireframe = wire;
            drawer_->showSkeletons = true;
            drawer_->highlightNodes = style == 1 ? &highlight : nullptr;
            Feedback feedback;
            BalancedStacks stacks("style " + std::to_string(style) + " wire " + std::to_string(wire));
            feedback.Start();
            drawer_->Draw(&scene_, &meshes, &selection, &selection, &selection, nullptr, nullptr, true);
            drawer_->DrawUnlit(&scene_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false);
            drawer_->DrawWithBoundingBoxes(&scene_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false);
            drawer_->DrawShadows(&scene_, nullptr, false, style == 2);
            drawer_->DrawSelectionOverlay(&scene_, &selection, true, wire, {1, 0, 0, 0.5f}, {0, 0, 0, 0.5f});
            drawer_->DrawNodeFacesOfLayers(&scene_, joint, false, false);
            drawer_->DrawLayerBox(&scene_, nullptr, true);
            drawer_->DrawGrid();
            drawer_->Clear(false, false);
            // Two RGBA entries, opaque red and opaque green, which is why the calls below pass a
            // count of 2.
            const float table[8] = {1, 0, 0, 1, 0, 1, 0, 1};
            drawer_->DrawVertexNodeColors(&scene_, nullptr, false, table, 2);
            drawer_->DrawVertexNodePoints(&scene_, nullptr, false, table, 2);
            N3DPolygonGroup group;
            // The sizes cut the flat point list into polygons: the first 3 entries form a
            // triangle, the next 4 a quad. Their sum has to match the 7 points.
            group.sizes = {3, 4};
            group.points = {0, 1, 2, 0, 1, 2, 3};
            group.positions = {V3f(1, 1, 0), V3f(9, 1, 0), V3f(9, 9, 0), V3f(1, 9, 0)};
            drawer_->DrawPolygonOutlines(&scene_, group);
            EXPECT_FALSE(feedback.Stop().empty());
        }
    // The drawer holds the address of a local vector, so it is cleared before that vector goes out
    // of scope.
    drawer_->highlightNodes = nullptr;
}

TEST_F(N3DSceneDrawerTest, APickFrameDrawsNothingVisible) {
    N3DMesh* mesh = Square(10, 10, 50, 50);
    mesh->AddMaterial(Material(1, 1, 1));
    Layer({mesh});
    N3DSelector selector;
    // A null selector and one that is not picking both give false. Setting the picking flag on the
    // same selector is enough to change the answer.
    EXPECT_FALSE(drawer_->DrawPickImage(&scene_, nullptr, nullptr));
    EXPECT_FALSE(drawer_->DrawPickImage(&scene_, nullptr, &selector));
    selector.picking = true;
    EXPECT_TRUE(drawer_->DrawPickImage(&scene_, nullptr, &selector));
    Feedback feedback;
    feedback.Start();
    drawer_->Draw(&scene_, nullptr, nullptr, nullptr, nullptr, &selector, nullptr, false);
    EXPECT_TRUE(feedback.Stop().empty());
    // The control: the same scene without a selector does draw its two triangles, so the empty
    // list above is due to the pick frame.
    EXPECT_EQ(Count(Frame("no selector"), 'p'), 2);
    EXPECT_EQ(std::vector<uint8_t>(HalfTonePattern(), HalfTonePattern() + 12),
              (std::vector<uint8_t>{0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0xCC, 0xCC, 0xCC, 0xCC}));
}

TEST_F(N3DSceneDrawerTest, TextureWrapClampsOnlyForOne) {
    GLuint name = 0;
    ::glGenTextures(1, &name);
    ::glBindTexture(GL_TEXTURE_2D, name);
    N3DMaterial material;
    for (int clamp : {0, 1, 2}) {
        material.slots[0].clampS = clamp;
        // T gets the opposite of S: clamp 0 and 2 give 1, clamp 1 gives 0. Mixing up the axes
        // would therefore fail in each round, and the value 2 shows that anything but 1 repeats.
        material.slots[0].clampT = 1 - (clamp == 1);
        ApplyTextureWrap(&material, 0);
        GLint s = 0, t = 0;
        ::glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &s);
        ::glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &t);
        EXPECT_EQ(s, clamp == 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT) << clamp;
        EXPECT_EQ(t, clamp == 1 ? GL_REPEAT : GL_CLAMP_TO_EDGE) << clamp;
    }
    ::glBindTexture(GL_TEXTURE_2D, 0);
    ::glDeleteTextures(1, &name);
    EXPECT_EQ(GetLoadedTexture(&material, 0), nullptr);
    EXPECT_EQ(GetLoadedTexture(&material, 7), nullptr);
    EXPECT_EQ(GetLoadedTexture(nullptr, 0), nullptr);
}

} // namespace n3ddrawertest

namespace n3ddrawertest {

TEST_F(N3DSceneDrawerTest, ClearUsesTheClearColourUnlessSwitchedOff) {
    auto centre = [] {
        uint8_t rgba[4];
        ::glReadPixels(50, 50, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return std::vector<int>{rgba[0], rgba[1], rgba[2]};
    };
    ::glClearColor(0, 0, 0, 1);
    ::glClear(GL_COLOR_BUFFER_BIT);
    drawer_->clearColour = {1.0f, 0.0f, 1.0f, 1.0f};
    // The buffer is black at this point, so a colour clear done by mistake would show as magenta.
    drawer_->Clear(false, true);  // depth only
    EXPECT_EQ(centre(), (std::vector<int>{0, 0, 0}));
    drawer_->Clear(true, false);
    EXPECT_EQ(centre(), (std::vector<int>{255, 0, 255}));
    drawer_->clearColour = {0.0f, 1.0f, 0.0f, 1.0f};
    // With the switch off, even a request for both buffers leaves the magenta in place and the new
    // green is not seen.
    drawer_->clearBuffers = false;
    drawer_->Clear(true, true);
    EXPECT_EQ(centre(), (std::vector<int>{255, 0, 255}));
}

} // namespace n3ddrawertest
