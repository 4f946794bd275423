#include <gtest/gtest.h>

#include <vector>

#include "framework/gl/ZTGLCall.h"
#include "framework/gl/tests/GLTestContext.h"
#include "n3dcore/mesh/N3DMesh.h"
#include "n3dcore/mesh/N3DObjectLayer.h"
#include "n3dcore/scene/N3DCamera.h"
#include "n3dcore/scene/N3DNode.h"
#include "n3dcore/scene/N3DScene.h"
#include "n3dcore/tools/N3DPickRenderer.h"

namespace n3dpicktest {

using namespace N3DCore;
using Imath::M44f;
using Imath::V3f;

TEST(N3DPickMatrix, EqualsGluPickMatrix) {
    gltest::PbufferContext context;
    ASSERT_TRUE(context.Ok());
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
        const M44f got = MakePickMatrix(c.x, c.y, c.w, c.h, c.viewport, projection);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) EXPECT_NEAR(got[i][j], want[i][j], 1e-5f * (1 + std::fabs(want[i][j]))) << c.x << " " << i << j;
    }
    ::glLoadIdentity();
    ::glMatrixMode(GL_MODELVIEW);
    const int32_t viewport[4] = {0, 0, 100, 100};
    EXPECT_EQ(MakePickMatrix(50, 50, 0, 5, viewport, projection), projection);
    EXPECT_EQ(MakePickMatrix(50, 50, 5, -1, viewport, projection), projection);
}

// Triangles of one mesh: a at z = 0 facing +z, b at z = -5 facing +z, c at z = -5 again (a tie with b),
// d at z = 2 facing -z.
class N3DRayPickTest : public ::testing::Test {
protected:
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
    N3DMesh* Pick(float zFrom, float zTo, int32_t side) {
        point_ = V3f(99);
        normal_ = V3f(99);
        triangle_ = -9;
        return PickLayersAlongRay(&scene_, nullptr, V3f(0.2f, 0.3f, zFrom), V3f(0.2f, 0.3f, zTo), side, &point_,
                                  &normal_, &triangle_);
    }
    N3DScene scene_;
    N3DObjectLayer* layer_ = nullptr;
    N3DMesh* mesh_ = nullptr;
    V3f point_, normal_;
    int32_t triangle_ = -1;
};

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
            EXPECT_EQ(triangle_, -9);
            continue;
        }
        ASSERT_EQ(hit, mesh_) << c.from << " " << c.to << " side " << c.side;
        EXPECT_NEAR(point_.z, c.z, 1e-5) << c.from << " " << c.to;
        EXPECT_NEAR(point_.x, 0.2f, 1e-5);
        // The normal always faces back along the ray.
        EXPECT_NEAR(std::fabs(normal_.z), 1.0f, 1e-5);
        EXPECT_LT(normal_.z * (c.to - c.from), 0.0f) << c.from << " " << c.to;
        EXPECT_EQ(triangle_, c.triangle) << c.from << " " << c.to << " side " << c.side;
    }
}

TEST_F(N3DRayPickTest, HiddenMeshesAndLayersAndNoCamera) {
    mesh_->visible = false;
    EXPECT_EQ(Pick(10, -10, 0), nullptr);
    mesh_->visible = true;
    layer_->visible = false;
    EXPECT_EQ(Pick(10, -10, 0), nullptr);
    layer_->visible = true;
    layer_->pickable = false;  // not needed by ray picking
    EXPECT_EQ(Pick(10, -10, 0), mesh_);
    EXPECT_EQ(PickLayersAtScreenPoint(&scene_, nullptr, 50, 50, 0, nullptr, nullptr, nullptr), nullptr);
    // Under a camera looking down -z at the triangles' corner region, the centre pixel hits d first.
    N3DCamera camera;
    camera.SetLookAt(V3f(0.2f, 0.3f, 20), V3f(0.2f, 0.3f, 0), V3f(0, 1, 0));
    camera.SetViewport(100, 100);
    int32_t t = -1;
    EXPECT_EQ(PickLayersAtScreenPoint(&scene_, &camera, 50, 50, 0, nullptr, nullptr, &t), mesh_);
    EXPECT_EQ(t, 3);
    EXPECT_EQ(ClassifyTriangleByPlane(V3f(0, 0, 1), V3f(1, 0, 1), V3f(0, 1, 1), Imath::Plane3f(V3f(0, 0, 1), 0.5f)), 1);
    EXPECT_EQ(ClassifyTriangleByPlane(V3f(0, 0, 0), V3f(1, 0, 1), V3f(0, 1, 1), Imath::Plane3f(V3f(0, 0, 1), 0.5f)), 0);
    EXPECT_EQ(ClassifyTriangleByPlane(V3f(0, 0, 0), V3f(1, 0, 0), V3f(0, 1, 0), Imath::Plane3f(V3f(0, 0, 1), 0.5f)), -1);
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
        root_->isskeleton = bone_->isskeleton = true;
        bone_->isbbone = true;
        root_->AddChild(bone_);
        root_->AddChild(meshNode_);
        bone_->SetTranslation(V3f(3, 0, 0));
        auto* mesh = new N3DMesh;
        mesh->positions = {V3f(-3, -1, 0), V3f(-1, -1, 0), V3f(-1, 1, 0), V3f(-3, 1, 0)};
        mesh->indices = {0, 1, 2, 0, 2, 3};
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
        selector.hitBuffer.assign(512, 0);
        drawer_.Draw(&scene_, nullptr, nullptr, nullptr, nullptr, &selector, &camera_, false);
        const int32_t at = selector.FindNearestHit();
        return at < 0 ? nullptr : selector.GetNameItem(selector.hitBuffer[size_t(at) + 3]);
    }
    N3DScene scene_;
    N3DCamera camera_;
    N3DSceneDrawer drawer_;
    N3DNode* root_ = nullptr;
    N3DNode* bone_ = nullptr;
    N3DNode* meshNode_ = nullptr;
};

TEST_F(N3DPickImageTest, BonesAndMeshesAnswerWithTheirNodes) {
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

} // namespace n3dpicktest
