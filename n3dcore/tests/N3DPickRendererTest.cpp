/*
 * Tests picking in two forms: a ray cast against mesh triangles, and items drawn through a pick
 * matrix that narrows the view to a few pixels around the pointer. In the second form a selector
 * carries the pointer, the viewport and a hit buffer; the scene drawer or the pick renderer fills
 * the buffer, and the selector's names lead from a hit back to a node. The fixtures build on each
 * other, from one bone and one mesh square to further kinds of items. OpenGL serves as the
 * reference for the matrix and for the hits.
 */
#include <gtest/gtest.h>

#include <vector>

#include "framework/gl/ZTGLCall.h"
#include "framework/gl/tests/GLTestContext.h"
#include "n3dcore/mesh/N3DMesh.h"
#include "n3dcore/mesh/N3DObjectLayer.h"
#include "n3dcore/scene/N3DCamera.h"
#include "n3dcore/scene/N3DNode.h"
#include "n3dcore/scene/N3DScene.h"
#include "n3dcore/tests/N3DDeepChain.h"
#include "n3dcore/tools/N3DPickRenderer.h"

namespace n3dpicktest {

using namespace N3DCore;
using Imath::M44f;
using Imath::V3f;

TEST(N3DPickMatrix, EqualsGluPickMatrix) {
    // The wanted matrices are computed by OpenGL, so a context has to be current before the first
    // gl call; without one the test stops here.
    gltest::PbufferContext context;
    ASSERT_TRUE(context.Ok());
    // Imath multiplies row vectors and keeps the translation in the last row. In memory that is
    // the layout OpenGL reads and writes, so the address of the first element can be passed in
    // both directions without transposing.
    const M44f projection(1.5f, 0, 0, 0, 0, 2.0f, 0, 0, 0.1f, -0.2f, -1.02f, -1, 0, 0, -0.202f, 0);
    struct Case {
        float x, y, w, h;
        int32_t viewport[4];
    } cases[] = {{50, 40, 5, 5, {0, 0, 100, 80}}, {3, 70, 1, 9, {0, 0, 100, 80}}, {20, 30, 4, 2, {10, 5, 60, 50}}};
    for (const Case& c : cases) {
        ::glMatrixMode(GL_PROJECTION);
        ::glLoadIdentity();
        GLint viewport[4] = {c.viewport[0], c.viewport[1], c.viewport[2], c.viewport[3]};
        ::gluPickMatrix(c.x, c.y, c.w, c.h, viewport);
        ::glMultMatrixf(&projection[0][0]);
        M44f want;
        ::glGetFloatv(GL_PROJECTION_MATRIX, &want[0][0]);
        // In the third case the x scale is 60 / 4 = 15 and the x shift is (60 - 2 * (20 - 10)) / 4
        // = 10. The viewport's origin is subtracted from the pointer there, which the two cases
        // with origin 0 cannot show.
        const M44f got = MakePickMatrix(c.x, c.y, c.w, c.h, c.viewport, projection);
        // The tolerance grows with the entry, from 1e-5 near zero to about 2e-4 for an entry of
        // 20, because a small pick size scales the projection up and the rounding error with it.
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) EXPECT_NEAR(got[i][j], want[i][j], 1e-5f * (1 + std::fabs(want[i][j]))) << c.x << " " << i << j;
    }
    ::glLoadIdentity();
    ::glMatrixMode(GL_MODELVIEW);
    const int32_t viewport[4] = {0, 0, 100, 100};
    // The pick size is a divisor, so zero has no matrix and a negative size would mirror the
    // image. In both cases the projection must come back unchanged, which is why the comparison is
    // exact.
    EXPECT_EQ(MakePickMatrix(50, 50, 0, 5, viewport, projection), projection);
    EXPECT_EQ(MakePickMatrix(50, 50, 5, -1, viewport, projection), projection);
}

// Triangles of one mesh: a at z = 0 facing +z, b at z = -5 facing +z, c at z = -5 again (a tie with b),
// d at z = 2 facing -z.
class N3DRayPickTest : public ::testing::Test {
protected:
    // Each triangle gets three vertices of its own, so base runs 0, 3, 6, 9 and the index a pick
    // reports equals t. All four cover the point (0.2, 0.3) that Pick shoots through, since 0.2 +
    // 0.3 stays below the slanted edge x + y = 1.
    void SetUp() override {
        mesh_ = new N3DMesh;
        const float zs[4] = {0, -5, -5, 2};
        for (int t = 0; t < 4; ++t) {
            const float z = zs[t];
            const int32_t base = int32_t(mesh_->positions.size());
            mesh_->positions.push_back(V3f(-1, -1, z));
            mesh_->positions.push_back(V3f(2, -1, z));
            mesh_->positions.push_back(V3f(-1, 2, z));
            if (t == 3)
                mesh_->indices.insert(mesh_->indices.end(), {base, base + 2, base + 1});
            else
                mesh_->indices.insert(mesh_->indices.end(), {base, base + 1, base + 2});
        }
        layer_ = new N3DObjectLayer;
        layer_->meshes.push_back(mesh_);
        scene_.AddLayer(layer_);
    }
    // Shoots a segment parallel to the z axis. The results are first filled with values no hit can
    // give, so a test can tell an output that was left alone from one that was written.
    N3DMesh* Pick(float zFrom, float zTo, int32_t side) {
        point_ = V3f(99);
        normal_ = V3f(99);
        triangle_ = -9;
        return PickLayersAlongRay(&scene_, nullptr, V3f(0.2f, 0.3f, zFrom), V3f(0.2f, 0.3f, zTo), side, &point_,
                                  &normal_, &triangle_);
    }
    N3DScene scene_;
    // The layer and the mesh stay reachable here after the scene has taken them, so that tests can
    // change their flags and compare the returned mesh by address.
    N3DObjectLayer* layer_ = nullptr;
    N3DMesh* mesh_ = nullptr;
    V3f point_, normal_;
    int32_t triangle_ = -1;
};

// The rays share x and y, so the z range and the side alone decide the result. The ray from -1 to
// -10 starts below a and meets b and c together at -5; index 2 is expected, so a triangle at equal
// distance has to replace the one found before it.
TEST_F(N3DRayPickTest, TheNearestTriangleAlongTheSegment) {
    struct Case {
        float from, to;
        int32_t side;
        int32_t triangle;  // -1: no hit
        float z;
    } cases[] = {
        {10, -10, 0, 3, 2},   // d is nearest from above
        {10, -10, 1, 3, 2},   // side 1: Imath's front faces, wound clockwise as the ray sees them (d)
        {10, -10, 2, 0, 0},   // side 2: the others (a)
        {1, -10, 0, 0, 0},    // starting below d
        {-1, -10, 0, 2, -5},  // b and c tie: the later one
        {10, 3, 0, -1, 0},    // too short to reach d
        {-10, 10, 0, 2, -5},  // from below, b and c again
    };
    for (const Case& c : cases) {
        N3DMesh* hit = Pick(c.from, c.to, c.side);
        if (c.triangle < 0) {
            EXPECT_EQ(hit, nullptr) << c.from << " " << c.to;
            // A miss must leave the triangle index as Pick set it, so callers cannot read an index
            // from the output without checking the returned mesh.
            EXPECT_EQ(triangle_, -9);
            continue;
        }
        ASSERT_EQ(hit, mesh_) << c.from << " " << c.to << " side " << c.side;
        EXPECT_NEAR(point_.z, c.z, 1e-5) << c.from << " " << c.to;
        EXPECT_NEAR(point_.x, 0.2f, 1e-5);
        // The normal always faces back along the ray.
        EXPECT_NEAR(std::fabs(normal_.z), 1.0f, 1e-5);
        // Triangle d is wound to face -z, yet a ray from 10 to -10 moves in -z and must get a
        // normal with positive z. The reported normal therefore follows the ray and not the
        // winding alone.
        EXPECT_LT(normal_.z * (c.to - c.from), 0.0f) << c.from << " " << c.to;
        EXPECT_EQ(triangle_, c.triangle) << c.from << " " << c.to << " side " << c.side;
    }
}

// Each visibility flag is put back before the next one is cleared, so a null result can come from
// one cause only. The layer's pickable flag stays off to the end, which makes the screen pick
// below run without it too.
TEST_F(N3DRayPickTest, HiddenMeshesAndLayersAndNoCamera) {
    mesh_->visible = false;
    EXPECT_EQ(Pick(10, -10, 0), nullptr);
    mesh_->visible = true;
    layer_->visible = false;
    EXPECT_EQ(Pick(10, -10, 0), nullptr);
    layer_->visible = true;
    layer_->pickable = false;  // not needed by ray picking
    EXPECT_EQ(Pick(10, -10, 0), mesh_);
    // Without a camera there is no ray to build from a pixel, and the answer is null even though
    // the mesh itself can be hit. The three result pointers may be null as well.
    EXPECT_EQ(PickLayersAtScreenPoint(&scene_, nullptr, 50, 50, 0, nullptr, nullptr, nullptr), nullptr);
    // Under a camera looking down -z at the triangles' corner region, the centre pixel hits d first.
    N3DCamera camera;
    // The eye and the target share x and y, so the view axis is the line the other tests shoot
    // along. Pixel (50, 50) is the centre of the 100 by 100 viewport and looks straight down that
    // axis.
    camera.SetLookAt(V3f(0.2f, 0.3f, 20), V3f(0.2f, 0.3f, 0), V3f(0, 1, 0));
    camera.SetViewport(100, 100);
    int32_t t = -1;
    EXPECT_EQ(PickLayersAtScreenPoint(&scene_, &camera, 50, 50, 0, nullptr, nullptr, &t), mesh_);
    EXPECT_EQ(t, 3);
    // The plane is z = 0.5 with its normal along +z. A triangle wholly at z = 1 gives 1, one with
    // corners at 0 and 1 is cut and gives 0, and one wholly at z = 0 gives -1.
    EXPECT_EQ(ClassifyTriangleByPlane(V3f(0, 0, 1), V3f(1, 0, 1), V3f(0, 1, 1), Imath::Plane3f(V3f(0, 0, 1), 0.5f)), 1);
    EXPECT_EQ(ClassifyTriangleByPlane(V3f(0, 0, 0), V3f(1, 0, 1), V3f(0, 1, 1), Imath::Plane3f(V3f(0, 0, 1), 0.5f)), 0);
    EXPECT_EQ(ClassifyTriangleByPlane(V3f(0, 0, 0), V3f(1, 0, 0), V3f(0, 1, 0), Imath::Plane3f(V3f(0, 0, 1), 0.5f)), -1);
    // The mesh reaches from z = -5 to z = 2, so this point lies on the face of the box; Imath
    // counts the boundary as inside.
    EXPECT_TRUE(GetMeshWorldBox(mesh_).intersects(V3f(0, 0, -5)));
}

} // namespace n3dpicktest

#include "n3dcore/draw/N3DSceneDrawer.h"
#include "n3dcore/tools/N3DSelector.h"

namespace n3dpicktest {

// A bone from the origin along +x and a square mesh of node m at x = -3..-1, seen from z = 10.
class N3DPickImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = new N3DNode;
        bone_ = new N3DNode;
        meshNode_ = new N3DNode;
        // A bone is drawn from its parent to itself, here from the origin to (3, 0, 0), and both
        // ends need the skeleton flag. The test below clears it on the root to show that.
        root_->isskeleton = bone_->isskeleton = true;
        bone_->isbbone = true;
        root_->AddChild(bone_);
        root_->AddChild(meshNode_);
        bone_->SetTranslation(V3f(3, 0, 0));
        auto* mesh = new N3DMesh;
        mesh->positions = {V3f(-3, -1, 0), V3f(-1, -1, 0), V3f(-1, 1, 0), V3f(-3, 1, 0)};
        mesh->indices = {0, 1, 2, 0, 2, 3};
        // A mesh knows its nodes in two ways: the node it is bound to, and the list of triangles
        // each node owns. Both name meshNode_ here, and the square's two triangles are 0 and 1.
        mesh->boundNode = meshNode_;
        mesh->trianglesByNode[meshNode_] = {0, 1};
        auto* layer = new N3DObjectLayer;
        layer->SetRoot(root_);
        layer->meshes.push_back(mesh);
        scene_.AddLayer(layer);
        camera_.SetLookAt(V3f(0, 0, 10), V3f(0, 0, 0), V3f(0, 1, 0));
        camera_.SetViewport(100, 100);
        camera_.SetPerspective(0.1f, 100.0f, 0.0f, 0.8f, 1.0f);
    }
    // The item of the nearest hit under a viewport pixel, null for none.
    void* PickAt(float x, float y) {
        N3DSelector selector;
        selector.picking = true;
        selector.pointerX = x;
        selector.pointerY = y;
        selector.pickWidth = selector.pickHeight = 3;
        selector.viewportWidth = selector.viewportHeight = 100;
        // The buffer must have its size before drawing starts, as the hits are written into it.
        selector.hitBuffer.assign(512, 0);
        drawer_.Draw(&scene_, nullptr, nullptr, nullptr, nullptr, &selector, &camera_, false);
        // The result is the position where the nearest record starts, or a negative number when
        // nothing was hit. The fourth entry of a record holds the name, which the selector
        // translates back to the item registered under it.
        const int32_t at = selector.FindNearestHit();
        return at < 0 ? nullptr : selector.GetNameItem(selector.hitBuffer[size_t(at) + 3]);
    }
    N3DScene scene_;
    N3DCamera camera_;
    // The drawer is kept across the calls of PickAt, so an option set by a test holds until the
    // test resets it.
    N3DSceneDrawer drawer_;
    N3DNode* root_ = nullptr;
    N3DNode* bone_ = nullptr;
    N3DNode* meshNode_ = nullptr;
};

TEST_F(N3DPickImageTest, BonesAndMeshesAnswerWithTheirNodes) {
    // The pointers are derived from world points: the middle of the bone, a point well inside the
    // square, and one at y = 3 where neither reaches. Changing the camera therefore needs no new
    // pixel numbers.
    const V3f onBone = camera_.WorldToScreen(V3f(1.5f, 0, 0));
    const V3f onMesh = camera_.WorldToScreen(V3f(-2, 0.5f, 0));
    const V3f nothing = camera_.WorldToScreen(V3f(0, 3, 0));
    EXPECT_EQ(PickAt(onBone.x, onBone.y), bone_);
    EXPECT_EQ(PickAt(onMesh.x, onMesh.y), meshNode_);
    EXPECT_EQ(PickAt(nothing.x, nothing.y), nullptr);
    // Unselectable nodes and hidden layers give nothing; a bone under a non-skeleton parent is not named.
    meshNode_->isselect = false;
    EXPECT_EQ(PickAt(onMesh.x, onMesh.y), nullptr);
    meshNode_->isselect = true;
    // The bone keeps its own flags here. Clearing the flag on its parent is enough to make it
    // disappear from the hits.
    root_->isskeleton = false;
    EXPECT_EQ(PickAt(onBone.x, onBone.y), nullptr);
    root_->isskeleton = true;
    drawer_.pickFallback = true;  // no bones at all
    EXPECT_EQ(PickAt(onBone.x, onBone.y), nullptr);
    drawer_.pickFallback = false;
    drawer_.boxBones = true;  // the parent's box: empty here
    EXPECT_EQ(PickAt(onBone.x, onBone.y), nullptr);
    drawer_.boxBones = false;
    scene_.GetLayer(0)->visible = false;
    EXPECT_EQ(PickAt(onMesh.x, onMesh.y), nullptr);
}

// A bone at the end of a chain deeper than any thread's stack holds calls for, one per level.
TEST_F(N3DPickImageTest, ABoneAtTheEndOfAVeryDeepChainIsPicked) {
    // The chain adds no translation of its own, so its end still sits at the origin and the bone
    // hung below it runs from there to (0, 3, 0). Its middle is the point picked below.
    N3DNode* end = n3ddeepchain::HangChain(root_);
    // The last link becomes the parent of the new bone, and a bone under a parent without the
    // skeleton flag would give no hit.
    end->isskeleton = true;
    auto* deepBone = new N3DNode;
    deepBone->isskeleton = deepBone->isbbone = true;
    deepBone->SetTranslation(V3f(0, 3, 0));
    end->AddChild(deepBone);
    const V3f onDeepBone = camera_.WorldToScreen(V3f(0, 1.5f, 0));
    EXPECT_EQ(PickAt(onDeepBone.x, onDeepBone.y), deepBone);
    // The short bone beside the chain must still be found, so the walk has to come back from the
    // depth and go on with the siblings.
    const V3f onBone = camera_.WorldToScreen(V3f(1.5f, 0, 0));
    EXPECT_EQ(PickAt(onBone.x, onBone.y), bone_);
}

} // namespace n3dpicktest

#include <map>
#include <set>
#include <sstream>

#include "n3dcore/ik/N3DGizmoGeometry.h"
#include "n3dcore/scene/N3DBonePerspective.h"
#include "testkit/GlOracle.h"

namespace n3dpicktest {

// One of every pickable item: the bone in front of a wider mesh square, an attached node with marked points,
// an auxiliary node and an arrow the test picks itself.
class N3DPickPassesTest : public N3DPickImageTest {
protected:
    void SetUp() override {
        // The base fixture has to run first, because everything below changes or extends the
        // nodes, layer and camera it creates.
        N3DPickImageTest::SetUp();
        layer_ = scene_.GetLayer(0);
        // The square moves back to z = -1 and grows to x = 2, so that it lies behind most of the
        // bone. Where they overlap both are hit, and the depths must put the bone first.
        layer_->meshes[0]->positions = {V3f(-3, -1, -1), V3f(2, -1, -1), V3f(2, 1, -1), V3f(-3, 1, -1)};
        attached_ = new N3DAttachedNode;
        // The first two points are marked and the third is not. The stored count has to equal the
        // number of points, or the node's points are not picked at all.
        attached_->points = {V3f(0, 2, 0), V3f(2, 2.5f, 1), V3f(-2, 2, 0)};
        attached_->marks = {1, 1, 0};
        attached_->storedPointCount = 3;
        layer_->attachedNodes.push_back(attached_);
        auxiliary_ = new N3DAuxiliaryNode;
        auxiliary_->trans = V3f(-2, -2, 0);
        auxiliary_->endPoint = V3f(2, -2.5f, 0.5f);
        layer_->auxiliaryNodes.push_back(auxiliary_);
        // When bones are picked as boxes, the shape tested for a bone is its parent's box. The
        // root thus needs one that spans the bone, from x = 0 to 3.
        root_->bounds = Imath::Box3f(V3f(0, -0.5f, -0.5f), V3f(3, 0.5f, 0.5f));
        // Only the bone is one; else the mesh node would be picked as the root's box too.
        layer_->showAllBones = false;
        // This child owns no triangles. It serves as the name under which the mesh answers in the
        // fallback variant.
        child_ = new N3DNode;
        meshNode_->AddChild(child_);
        highlight_ = {bone_};
        // Off the bone's axis, so that no face is seen edge-on.
        camera_.SetLookAt(V3f(0.7f, 0.4f, 10), V3f(0.2f, 0.1f, 0), V3f(0, 1, 0));
    }
    // Fills the selector for a square of the given size around the pointer. At four entries per
    // record the buffer has room for 256 hits.
    void Prepare(N3DSelector& selector, float x, float y, float size) {
        selector.picking = true;
        selector.pointerX = x;
        selector.pointerY = y;
        selector.pickWidth = selector.pickHeight = size;
        selector.viewportWidth = selector.viewportHeight = 100;
        selector.hitBuffer.assign(1024, 0);
    }
    // Every pass of the pick image plus the arrow; item -> nearest depth (0..1).
    std::map<void*, double> Pick(float x, float y, float size) {
        N3DSelector selector;
        Prepare(selector, x, y, size);
        N3DPickRenderer picker;
        // The variant picks at most one of the options: boxes for bones, the fallback, or a
        // highlight list. The list is passed by pointer, and null means that no highlighting takes
        // place.
        picker.Init(&selector, 1, false, variant_ == kBoxBones, variant_ == kFallback,
                    variant_ == kHighlight ? &highlight_ : nullptr);
        // The view has to be set before any pass, since the passes test their shapes against the
        // narrowed projection made from it.
        EXPECT_TRUE(picker.SetupView(camera_.GetViewMatrix(), camera_.GetProjectionMatrix()));
        picker.PickBones(&scene_, 1.0f, 6.0f, &camera_);
        picker.PickLayerMeshes(&scene_, false, &camera_);
        picker.PickAttachedNodePoints(&scene_, &camera_);
        picker.PickAuxiliaryNodes(&scene_, &camera_);
        // Outside the scene passes an item must be opened by hand, so that the shapes that follow
        // are recorded under its name. The address alone identifies it.
        picker.BeginItem(&arrow_);
        picker.PickArrow(arrowTail_, arrowHead_, nullptr, 0.25f, 0.1f);
        // The hits are read after Finish, when the last item opened has been closed too.
        picker.Finish();
        return Hits(selector);
    }
    static std::map<void*, double> Hits(const N3DSelector& selector) {
        std::map<void*, double> hits;
        for (int32_t k = 0; k < selector.hitCount; ++k) {
            void* item = selector.GetNameItem(selector.hitBuffer[size_t(4 * k + 3)]);
            // The second entry of a record is its nearest depth, spread over the unsigned 32-bit
            // range. The cast keeps depths in the upper half from turning negative; an entry of
            // 2147483647 becomes 0.5.
            const double depth = uint32_t(selector.hitBuffer[size_t(4 * k + 1)]) / 4294967294.0;
            // An item may have several records, for instance when two passes hit it. The smallest
            // depth is kept, which makes the result independent of the order of the passes.
            if (!hits.count(item) || depth < hits[item]) hits[item] = depth;
        }
        return hits;
    }
    // The same items as plain primitives for OpenGL's selection mode, named by their index in items.
    std::string Request(float x, float y, float size, std::vector<void*>& items) const {
        // The name is an index into items. By the way the points are filled in below, kind 0 is a
        // filled polygon, kind 1 a line and kind 2 a box given by two opposite corners.
        struct Prim {
            int name, kind;
            std::vector<V3f> points;
        };
        std::vector<Prim> prims;
        // The order is fixed: the names written below and the expected sets of the oracle test are
        // positions in this list. The bone is 0, the mesh node 1 and the child used by the
        // fallback 5.
        items = {bone_, meshNode_, attached_, auxiliary_, const_cast<int*>(&arrow_), child_};
        if (variant_ == kBoxBones) {
            prims.push_back({0, 2, {root_->bounds.min, root_->bounds.max}});
        } else if (variant_ != kFallback) {
            V3f a[4], b[4];
            // The sizes 1 and 6 must match those passed to PickBones in Pick, and the frame is the
            // parent's rotation. Otherwise the two sides would compare bones of different shape.
            const Imath::M33f frame = root_->GetRotationChain();
            const V3f from = root_->GetWorldPosition(), to = bone_->GetWorldPosition();
            BuildBoneQuads(a, b, from, to, &frame, 1.0f, 6.0f);
            for (int i = 0; i < 4; ++i) {
                // The next corner wraps round, so for i = 3 it is corner 0 and the ring closes.
                // Each step adds one side face and a triangle towards either end, twelve faces in
                // all.
                const int n = (i + 1) % 4;
                prims.push_back({0, 0, {a[i], a[n], b[n], b[i]}});
                prims.push_back({0, 0, {from, a[n], a[i]}});
                prims.push_back({0, 0, {to, b[i], b[n]}});
            }
        }
        // Triangle 0 belongs to the mesh node (named by its first child when falling back), triangle 1 to
        // the bone when highlighting.
        if (variant_ != kHighlight)
            prims.push_back({variant_ == kFallback ? 5 : 1, 0, {V3f(-3, -1, -1), V3f(2, -1, -1), V3f(2, 1, -1)}});
        prims.push_back({variant_ == kHighlight ? 0 : variant_ == kFallback ? 5 : 1, 0,
                         {V3f(-3, -1, -1), V3f(2, 1, -1), V3f(-3, 1, -1)}});
        for (const V3f& p : {attached_->points[0], attached_->points[1]}) {
            // Fourteen pixels of radius at the point's depth.
            const float r = 14.0f / camera_.GetPixelsPerUnitAtPoint(p);
            V3f arc[33];
            BuildArcPoints(arc, 32, p, V3f(1, 0, 0), V3f(0, 0, 1), r, 0.0f, 6.2831855f);
            // Thirty-three points give 32 segments, the last ending where the first began. Drawn
            // as lines, the circle has no filled middle that could be hit.
            for (int k = 0; k < 32; ++k) prims.push_back({2, 1, {arc[k], arc[k + 1]}});
        }
        prims.push_back({3, 1, {auxiliary_->endPoint, auxiliary_->trans}});
        V3f head[4];
        BuildArrowHeadQuad(head, arrowTail_, arrowHead_, nullptr, 0.25f, 0.1f);
        prims.push_back({4, 1, {arrowTail_, arrowHead_}});
        // The head is four triangles that share the tip, while the shaft is a bare line. The sizes
        // 0.25 and 0.1 repeat those given to PickArrow.
        for (int i = 0; i < 4; ++i) prims.push_back({4, 0, {head[i], arrowHead_, head[(i + 1) % 4]}});
        std::ostringstream o;
        // Nine significant digits are enough to bring back the same float after reading, so the
        // oracle works on the same coordinates.
        o.precision(9);
        const M44f p = camera_.GetProjectionMatrix(), mv = camera_.GetViewMatrix();
        o << "select 0 0 100 100 " << x << ' ' << y << ' ' << size << ' ' << size << " 1";
        for (int i = 0; i < 16; ++i) o << ' ' << p.getValue()[i];
        for (int i = 0; i < 16; ++i) o << ' ' << mv.getValue()[i];
        o << ' ' << prims.size();
        for (const Prim& prim : prims) {
            // The point count precedes the coordinates, so a reader can tell where a primitive
            // ends although everything stands on one line.
            o << ' ' << prim.name << ' ' << prim.kind << ' ' << prim.points.size();
            for (const V3f& v : prim.points) o << ' ' << v.x << ' ' << v.y << ' ' << v.z;
        }
        return o.str();
    }
    // The picks the oracle test goes through: bone shapes, bone boxes, a highlight list of the bone, and
    // falling back to meshes without a bound node.
    enum { kShapes, kBoxBones, kHighlight, kFallback };
    // Builds the ownership from scratch each time, so the variants can be set in any order and
    // more than once.
    void SetVariant(int variant) {
        variant_ = variant;
        N3DMesh* mesh = layer_->meshes[0];
        mesh->trianglesByNode.clear();
        mesh->trianglesByNode[meshNode_] = {0, 1};
        mesh->boundNode = meshNode_;
        // The square is split between two nodes: triangle 0 stays with the mesh node, triangle 1
        // goes to the bone. With the bone alone highlighted, only its half may be hit.
        if (variant == kHighlight) {
            mesh->trianglesByNode[meshNode_] = {0};
            mesh->trianglesByNode[bone_] = {1};
        }
        // The mesh node still owns both triangles here. Only the binding is gone, and the hits are
        // then expected under its first child.
        if (variant == kFallback) mesh->boundNode = nullptr;
    }
    int variant_ = kShapes;
    std::vector<N3DNode*> highlight_;
    N3DNode* child_ = nullptr;
    N3DObjectLayer* layer_ = nullptr;
    N3DAttachedNode* attached_ = nullptr;
    N3DAuxiliaryNode* auxiliary_ = nullptr;
    int arrow_ = 0;
    V3f arrowTail_{-3, -3.5f, 0}, arrowHead_{1, -3.5f, 2};
};

TEST_F(N3DPickPassesTest, HitsAgreeWithOpenGLSelection) {
    struct Pointer {
        float x, y, size;
    };
    std::vector<Pointer> pointers;
    // The 144 pointers are 8 pixels apart and run from 6 to 94 in x and from 5 to 93 in y. Where i
    // + j is divisible by 3 the pick square is 7 pixels wide, elsewhere 3, so both sizes are
    // spread over the image.
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 12; ++j) pointers.push_back({6.0f + 8.0f * float(i), 5.0f + 8.0f * float(j), (i + j) % 3 ? 3.0f : 7.0f});
    std::vector<std::string> requests;
    std::vector<void*> items;
    // The requests of all variants are gathered for a single run of the oracle. Their order
    // matters, as the answers are found again by variant * 144 + i.
    for (int variant : {kShapes, kBoxBones, kHighlight, kFallback}) {
        SetVariant(variant);
        for (const Pointer& p : pointers) requests.push_back(Request(p.x, p.y, p.size, items));
    }
    const auto answers = testkit::RunGlOracle(requests);
    ASSERT_EQ(answers.size(), 4 * pointers.size());
    // The items that are the nearest somewhere, per variant (indices into items).
    const std::set<size_t> expected[4] = {{0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}, {0, 2, 3, 4}, {2, 3, 4, 5}};
    for (int variant : {kShapes, kBoxBones, kHighlight, kFallback}) {
        // The loop above left the fixture in the last variant, so the scene has to be set again
        // before it is picked.
        SetVariant(variant);
        std::set<size_t> nearest;
        for (size_t i = 0; i < pointers.size(); ++i) {
            const Pointer& p = pointers[i];
            const std::vector<double>& a = answers[size_t(variant) * pointers.size() + i];
            // The hit count of an answer stands at position 16, followed by one pair of name and
            // depth per record. With two records there must be at least 21 values.
            ASSERT_GE(a.size(), 17u);
            std::map<void*, double> gl;
            const size_t records = size_t(a[16]);
            ASSERT_GE(a.size(), 17 + 2 * records);
            for (size_t k = 0; k < records; ++k) {
                void* item = items[size_t(a[17 + 2 * k])];
                const double depth = a[18 + 2 * k];
                if (!gl.count(item) || depth < gl[item]) gl[item] = depth;
            }
            const std::map<void*, double> ours = Pick(p.x, p.y, p.size);
            // Equal size, together with finding every OpenGL item among ours below, proves that
            // both sides hit exactly the same items.
            ASSERT_EQ(ours.size(), gl.size()) << "variant " << variant << " pointer " << p.x << " " << p.y;
            void* nearestOurs = nullptr;
            void* nearestGl = nullptr;
            for (const auto& [item, depth] : gl) {
                ASSERT_EQ(ours.count(item), 1u) << "variant " << variant << " pointer " << p.x << " " << p.y;
                EXPECT_NEAR(ours.at(item), depth, 1e-5) << "variant " << variant << " pointer " << p.x << " " << p.y;
                // The strict comparison keeps the first of two equal depths. Both maps are ordered
                // by address, so a tie is settled alike on both sides.
                if (!nearestGl || depth < gl[nearestGl]) nearestGl = item;
            }
            for (const auto& [item, depth] : ours)
                if (!nearestOurs || depth < ours.at(nearestOurs)) nearestOurs = item;
            EXPECT_EQ(nearestOurs, nearestGl) << "variant " << variant << " pointer " << p.x << " " << p.y;
            if (nearestGl) nearest.insert(size_t(std::find(items.begin(), items.end(), nearestGl) - items.begin()));
        }
        // Agreement alone would also hold if nothing were ever hit. This makes sure that each item
        // is in front at some pointer, and that no other is.
        EXPECT_EQ(nearest, expected[variant]) << "variant " << variant;
    }
}

TEST_F(N3DPickPassesTest, AttachedPointsNeedTheirMarksCountAndSwitch) {
    const V3f marked = camera_.WorldToScreen(attached_->points[0]);
    const V3f unmarked = camera_.WorldToScreen(attached_->points[2]);
    // A circle of fourteen pixels' radius in the ground plane: its rim is hit, its middle is not.
    EXPECT_EQ(Pick(marked.x + 14, marked.y, 3).count(attached_), 1u);
    EXPECT_EQ(Pick(marked.x - 14, marked.y, 3).count(attached_), 1u);
    // The rim is 14 pixels away and the pick square reaches about 1.5, so the pointer at the
    // centre touches no line.
    EXPECT_EQ(Pick(marked.x, marked.y, 3).count(attached_), 0u);
    EXPECT_EQ(Pick(unmarked.x - 14, unmarked.y, 3).count(attached_), 0u);
    attached_->storedPointCount = 2;  // points that no longer match their record
    EXPECT_EQ(Pick(marked.x + 14, marked.y, 3).count(attached_), 0u);
    attached_->storedPointCount = 3;
    attached_->pickable = false;
    EXPECT_EQ(Pick(marked.x + 14, marked.y, 3).count(attached_), 0u);
    attached_->pickable = true;
    // Scaled points, shifted back by the scaled root translation: p' = 2p - t.
    root_->trans = V3f(1, 0, 0);
    layer_->attachedPointScale = 2.0f;
    layer_->attachedPointsAbsolute = false;
    // For the first point this is 2 * (0, 2, 0) - (1, 0, 0) = (-1, 4, 0). The old place must stay
    // empty afterwards, or the unscaled points would still be in use.
    const V3f scaled = camera_.WorldToScreen(2.0f * attached_->points[0] - root_->trans);
    EXPECT_EQ(Pick(scaled.x + 14, scaled.y, 3).count(attached_), 1u);
    EXPECT_EQ(Pick(marked.x + 14, marked.y, 3).count(attached_), 0u);
    layer_->attachedPointsAbsolute = true;  // scaled only
    const V3f absolute = camera_.WorldToScreen(2.0f * attached_->points[0]);
    EXPECT_EQ(Pick(absolute.x + 14, absolute.y, 3).count(attached_), 1u);
    // Unlike the ray pick, this pass obeys the layer's pickable flag, and it does so even though
    // the attached node itself allows picking.
    layer_->pickable = false;
    EXPECT_EQ(Pick(absolute.x + 14, absolute.y, 3).count(attached_), 0u);
}

TEST_F(N3DPickPassesTest, AuxiliaryNodesAndTheDrawersPickImage) {
    const V3f onSegment = camera_.WorldToScreen(0.5f * (auxiliary_->trans + auxiliary_->endPoint));
    EXPECT_EQ(Pick(onSegment.x, onSegment.y, 3).count(auxiliary_), 1u);
    auxiliary_->pickable = false;
    EXPECT_EQ(Pick(onSegment.x, onSegment.y, 3).count(auxiliary_), 0u);
    auxiliary_->pickable = true;
    // The drawer picks attached points when nodes are pickable, auxiliary nodes only with skeletons shown.
    const V3f rim = camera_.WorldToScreen(attached_->points[0]) + V3f(14, 0, 0);
    N3DSceneDrawer drawer;
    auto drawerHits = [&](float x, float y) {
        N3DSelector selector;
        Prepare(selector, x, y, 3);
        drawer.Draw(&scene_, nullptr, nullptr, nullptr, nullptr, &selector, &camera_, false);
        return Hits(selector);
    };
    EXPECT_EQ(drawerHits(rim.x, rim.y).count(attached_), 1u);
    EXPECT_EQ(drawerHits(onSegment.x, onSegment.y).count(auxiliary_), 0u);
    drawer.showSkeletons = true;
    EXPECT_EQ(drawerHits(onSegment.x, onSegment.y).count(auxiliary_), 1u);
    // Skeletons are still shown at this point, so the missing auxiliary node shows that switching
    // node picking off takes precedence.
    drawer.pickNodes = false;
    EXPECT_EQ(drawerHits(onSegment.x, onSegment.y).count(auxiliary_), 0u);
    EXPECT_EQ(drawerHits(rim.x, rim.y).count(attached_), 0u);
}

TEST_F(N3DPickPassesTest, NodeMeshesAndCircles) {
    // Picks the triangles of a single node with a selector and a renderer of its own, so no hit
    // carries over from one call to the next.
    auto pickNode = [&](N3DNode* node, bool useParent, bool boundOnly, float x, float y) {
        N3DSelector selector;
        Prepare(selector, x, y, 3);
        N3DPickRenderer picker;
        picker.Init(&selector, 0, false, false, false, nullptr);
        picker.SetupView(camera_.GetViewMatrix(), camera_.GetProjectionMatrix());
        picker.PickNodeMeshes(&scene_, node, useParent, boundOnly, &camera_);
        picker.Finish();
        return Hits(selector);
    };
    const V3f onMesh = camera_.WorldToScreen(V3f(-2, 0.5f, -1));
    // As a skeleton node but no bone, only a layer that shows every bone tests it.
    meshNode_->isskeleton = true;
    layer_->showAllBones = false;
    EXPECT_TRUE(pickNode(meshNode_, false, false, onMesh.x, onMesh.y).empty());
    meshNode_->isskeleton = false;
    EXPECT_EQ(pickNode(meshNode_, false, false, onMesh.x, onMesh.y).count(meshNode_), 1u);
    // The mesh is bound to this node, so limiting the search to bound meshes changes nothing yet;
    // the difference appears once the binding is removed below.
    EXPECT_EQ(pickNode(meshNode_, false, true, onMesh.x, onMesh.y).count(meshNode_), 1u);
    meshNode_->isskeleton = true;
    layer_->showAllBones = true;
    EXPECT_EQ(pickNode(meshNode_, false, false, onMesh.x, onMesh.y).count(meshNode_), 1u);
    EXPECT_TRUE(pickNode(bone_, false, false, onMesh.x, onMesh.y).empty()) << "the bone owns no triangles";
    auto* child = new N3DNode;
    meshNode_->AddChild(child);
    EXPECT_TRUE(pickNode(child, false, false, onMesh.x, onMesh.y).empty());
    // The hit is reported under the parent that owns the triangles and not under the child that
    // was asked for.
    EXPECT_EQ(pickNode(child, true, false, onMesh.x, onMesh.y).count(meshNode_), 1u) << "the parent's triangles";
    // The root has descendants with triangles but owns none itself, so ownership is not passed
    // upwards.
    EXPECT_TRUE(pickNode(root_, false, false, onMesh.x, onMesh.y).empty());
    meshNode_->isselect = false;
    EXPECT_TRUE(pickNode(meshNode_, false, false, onMesh.x, onMesh.y).empty());
    meshNode_->isselect = true;
    layer_->meshes[0]->boundNode = nullptr;
    EXPECT_TRUE(pickNode(meshNode_, false, true, onMesh.x, onMesh.y).empty()) << "bound meshes only";
    EXPECT_EQ(pickNode(meshNode_, false, false, onMesh.x, onMesh.y).count(meshNode_), 1u);

    // A half circle in the view plane: its arc is hit, the missing half is not; a record's camera moves it.
    N3DSelector selector;
    const V3f top = camera_.WorldToScreen(V3f(0, 2, 0)), bottom = camera_.WorldToScreen(V3f(0, -2, 0));
    for (const auto& [at, hit] : {std::pair{top, true}, std::pair{bottom, false}}) {
        // The selector is shared by both rounds. The first leaves a hit count of 1, which must be
        // gone when the second expects 0.
        Prepare(selector, at.x, at.y, 3);
        N3DPickRenderer picker;
        picker.Init(&selector, 0, false, false, false, nullptr);
        picker.SetupView(camera_.GetViewMatrix(), camera_.GetProjectionMatrix());
        picker.BeginItem(&selector);
        // The sweep runs from -90 to 90 degrees. With the expected answers angle 0 lies on the
        // second axis, +y, so the arc passes through (0, 2, 0) and leaves out (0, -2, 0).
        picker.PickCircle(V3f(0), V3f(1, 0, 0), V3f(0, 1, 0), 2.0f, -1.5707964f, 1.5707964f, nullptr);
        picker.Finish();
        EXPECT_EQ(selector.hitCount, hit ? 1 : 0) << at.y;
    }
}

TEST_F(N3DPickPassesTest, ArrowsAndCirclesThroughABoneCamera) {
    // A record whose camera sees the world moved by +2 in x: what it draws shows up 2 units to the right.
    N3DBonePerspective perspective;
    N3DBonePerspectiveRecord record(&perspective, nullptr);
    M44f shift;
    shift.setTranslation(V3f(2, 0, 0));
    // With row vectors the left factor acts first, so points are moved in the world and then seen
    // by the camera. In the other order the shift would follow the axes of the tilted camera.
    record.view = shift * camera_.GetViewMatrix();
    record.projection = camera_.GetProjectionMatrix();
    const V3f tail(-1, -2, 0), head(1, -2, 0);
    // The pointer always comes from the fixture's camera, even when a record is given. A shape
    // drawn through the record must therefore show up at a different pixel.
    auto hits = [&](const V3f& at, int what, const N3DBonePerspectiveRecord* r) {
        const V3f s = camera_.WorldToScreen(at);
        N3DSelector selector;
        Prepare(selector, s.x, s.y, 3);
        N3DPickRenderer picker;
        picker.Init(&selector, 0, false, false, false, nullptr);
        picker.SetupView(camera_.GetViewMatrix(), camera_.GetProjectionMatrix());
        picker.BeginItem(&selector);
        if (what == 0)
            picker.PickArrowProjected(tail, head, nullptr, 0.25f, 0.1f, r);
        else
            picker.PickCircle(V3f(0, -2, 0), V3f(1, 0, 0), V3f(0, 1, 0), 1.0f, 0.0f, 6.2831855f, r);
        picker.Finish();
        return selector.hitCount;
    };
    // The arrow covers x = -1 to 1 and, seen through the record, 1 to 3. The shaft point at -0.5
    // becomes 1.5, which lies inside the second range and outside the first.
    const V3f onShaft(-0.5f, -2, 0), onRim(1, -2, 0), moved(2, 0, 0);
    EXPECT_EQ(hits(onShaft, 0, nullptr), 1);
    EXPECT_EQ(hits(onShaft + moved, 0, nullptr), 0);
    EXPECT_EQ(hits(onShaft + moved, 0, &record), 1);
    EXPECT_EQ(hits(onShaft - V3f(0.5f, 0, 0), 0, &record), 0);
    EXPECT_EQ(hits(onRim, 1, nullptr), 1);
    EXPECT_EQ(hits(onRim + moved, 1, nullptr), 0);
    EXPECT_EQ(hits(onRim + moved, 1, &record), 1);
    // The moved circle spans x = 1 to 3, so its rim still touches the old right end at x = 1. The
    // absence is checked at x = -1 instead, where only the unmoved circle has a rim.
    EXPECT_EQ(hits(V3f(-1, -2, 0), 1, &record), 0);
}

} // namespace n3dpicktest
