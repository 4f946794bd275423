/*
 * Draws small meshes through the mesh draw context in OpenGL feedback mode and checks the vertices
 * that come back. The view maps one unit to one pixel, so window coordinates can be compared
 * directly with mesh positions. A context is first tied to a mesh by Init, then its public fields
 * such as the face subset or the projected flag are set, and only then does it draw. Lighting is
 * arranged so that a corner's colour reveals which normal was used.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "framework/gl/tests/GLTestContext.h"
#include "n3dcore/draw/N3DMeshDrawContext.h"
#include "n3dcore/mesh/N3DMesh.h"
#include "n3dcore/scene/N3DBonePerspective.h"
#include "n3dcore/tests/N3DFeedback.h"

namespace n3dmeshdrawtest {

using namespace N3DCore;
using Imath::M44f;
using Imath::V3f;
using n3dfeedback::Feedback;
using n3dfeedback::FeedbackPrimitive;
using n3dfeedback::FeedbackVertex;

// Two triangles in the window's pixel space: (10,10) (50,10) (10,50) and (60,60) (90,60) (60,90), with
// four vertices each, so that per-vertex and per-corner lists differ.
std::unique_ptr<N3DMesh> TwoTriangles() {
    auto mesh = std::make_unique<N3DMesh>();
    mesh->positions = {V3f(10, 10, 0), V3f(50, 10, 0), V3f(10, 50, 0), V3f(60, 60, 0), V3f(90, 60, 0), V3f(60, 90, 0)};
    mesh->indices = {0, 1, 2, 3, 4, 5};
    const float s = 1.0f / std::sqrt(3.0f);
    // All six normals have unit length and differ from one another, so a colour or a shifted
    // position tells which entry was read.
    mesh->normals = {V3f(1, 0, 0), V3f(0, 1, 0), V3f(0, 0, 1), V3f(s, s, s), V3f(0.6f, 0.8f, 0), V3f(0, 0.6f, 0.8f)};
    mesh->normalsPerVertex = 1;
    mesh->texCoords = {V3f(0.1f, 0.2f, 0), V3f(0.3f, 0.4f, 0), V3f(0.5f, 0.6f, 0),
                       V3f(0.7f, 0.8f, 0), V3f(0.9f, 1.0f, 0), V3f(0.0f, 0.5f, 0)};
    mesh->texCoordsPerVertex = 1;
    return mesh;
}

// The GL context is a member, so it exists before SetUp makes its first GL call, and every test
// gets a new one. Culling and lighting start off; a test that needs them turns them on.
class N3DMeshDrawContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(context_.Ok());
        n3dfeedback::PixelView(100, 100);
        ::glDisable(GL_CULL_FACE);
        ::glDisable(GL_LIGHTING);
        ::glColor4f(1, 1, 1, 1);
    }
    // Feedback mode returns the transformed primitives without rasterising them, and leaves out
    // polygons that GL culls. An empty list therefore means that nothing was drawn.
    template <class F>
    static std::vector<FeedbackPrimitive> Record(F&& draw) {
        Feedback feedback;
        n3dfeedback::BalancedStacks stacks("mesh draw");
        feedback.Start();
        draw();
        return feedback.Stop();
    }
    // Three coloured lights from +x, +y and +z: a lit corner's colour is its unit normal's positive part.
    static void NormalLights() {
        ::glEnable(GL_LIGHTING);
        const float zero[4] = {0, 0, 0, 1};
        ::glLightModelfv(GL_LIGHT_MODEL_AMBIENT, zero);
        const float white[4] = {1, 1, 1, 1};
        ::glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
        ::glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, zero);
        ::glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, zero);
        ::glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, zero);
        for (int i = 0; i < 3; ++i) {
            float position[4] = {0, 0, 0, 0}, color[4] = {0, 0, 0, 1};
            position[i] = 1;
            color[i] = 1;
            ::glEnable(GLenum(GL_LIGHT0 + i));
            ::glLightfv(GLenum(GL_LIGHT0 + i), GL_POSITION, position);
            ::glLightfv(GLenum(GL_LIGHT0 + i), GL_DIFFUSE, color);
            ::glLightfv(GLenum(GL_LIGHT0 + i), GL_SPECULAR, zero);
            ::glLightfv(GLenum(GL_LIGHT0 + i), GL_AMBIENT, zero);
        }
    }
    // Has to follow each lit recording, since with lighting on GL ignores the current colour that
    // unlit draws rely on.
    static void NoLights() {
        ::glDisable(GL_LIGHTING);
        for (int i = 0; i < 3; ++i) ::glDisable(GLenum(GL_LIGHT0 + i));
    }
    static std::vector<FeedbackVertex> Corners(const std::vector<FeedbackPrimitive>& list) {
        std::vector<FeedbackVertex> out;
        for (const auto& p : list) out.insert(out.end(), p.vertices.begin(), p.vertices.end());
        return out;
    }
    gltest::PbufferContext context_;
};

TEST_F(N3DMeshDrawContextTest, TextureCoordinatesAndNormalsByVertexOrByCorner) {
    auto mesh = TwoTriangles();
    // The second triangle reuses vertices 0, 1, 2 moved, so that a per-vertex read and a per-corner read
    // of triangle 1 differ.
    mesh->positions = {V3f(10, 10, 0), V3f(50, 10, 0), V3f(10, 50, 0), V3f(60, 60, 0)};
    // Corner 4 names vertex 1, so a per-vertex read takes entry 1 and a per-corner read entry 4.
    // Both lists hold six entries either way, so only the flags decide which is used.
    mesh->indices = {0, 1, 2, 3, 1, 2};
    mesh->normals.resize(6);
    mesh->texCoords.resize(6);
    for (int perCorner = 0; perCorner < 2; ++perCorner) {
        mesh->texCoordsPerVertex = !perCorner;
        mesh->normalsPerVertex = !perCorner;
        // A new context per pass, initialised after the flags are set, picks up the mesh's current
        // layout.
        N3DMeshDrawContext context;
        context.Init(mesh.get(), true, true, false);
        EXPECT_EQ(context.texCoordsPerCorner, bool(perCorner));
        NormalLights();
        const auto corners = Corners(Record([&] { context.DrawLitTextured(); }));
        NoLights();
        ASSERT_EQ(corners.size(), 6u) << perCorner;
        for (int c = 0; c < 6; ++c) {
            const int32_t list = perCorner ? c : mesh->indices[size_t(c)];
            const V3f& n = mesh->normals[size_t(list)];
            const V3f& tex = mesh->texCoords[size_t(list)];
            EXPECT_NEAR(corners[size_t(c)].tex[0], tex.x, 1e-6) << perCorner << " corner " << c;
            EXPECT_NEAR(corners[size_t(c)].tex[1], tex.y, 1e-6) << perCorner << " corner " << c;
            for (int a = 0; a < 3; ++a)
                EXPECT_NEAR(corners[size_t(c)].color[size_t(a)], std::max(0.0f, n[a]), 2e-3) << perCorner << " corner " << c;
        }
        const auto textured = Corners(Record([&] { context.DrawTextured(); }));
        ASSERT_EQ(textured.size(), 6u);
        EXPECT_NEAR(textured[3].tex[0], mesh->texCoords[size_t(perCorner ? 3 : 3)].x, 1e-6);
        // This corner tells the two layouts apart: 0.9 per corner against 0.3 per vertex. Corner 3
        // names vertex 3 and reads the same entry in both.
        EXPECT_NEAR(textured[4].tex[0], mesh->texCoords[size_t(perCorner ? 4 : 1)].x, 1e-6);
    }
}

TEST_F(N3DMeshDrawContextTest, ShellsArePushedAlongTheNormals) {
    auto mesh = TwoTriangles();
    mesh->vertexNormals = {V3f(0, 1, 0), V3f(0, 1, 0), V3f(0, 1, 0), V3f(-1, 0, 0), V3f(-1, 0, 0), V3f(-1, 0, 0)};
    N3DMeshDrawContext context;
    // The last flag asks for the outline normals that the smooth shell is pushed along; the plain
    // shell uses the mesh's own normals.
    context.Init(mesh.get(), true, true, true);
    ASSERT_NE(context.outlineNormals, nullptr);
    for (int smooth = 0; smooth < 2; ++smooth) {
        const auto corners = Corners(Record([&] { smooth ? context.DrawSmoothShell(5.0f) : context.DrawShell(5.0f); }));
        ASSERT_EQ(corners.size(), 6u);
        for (int c = 0; c < 6; ++c) {
            const V3f& n = smooth ? (*context.outlineNormals)[size_t(c)] : mesh->normals[size_t(c)];
            // The mesh's indices run from 0 to 5, so corner and vertex numbers agree. For the
            // plain shell, corner 4 at (90, 60, 0) with normal (0.6, 0.8, 0) lands on (93, 64, 0).
            const V3f want = mesh->positions[size_t(c)] + 5.0f * n;
            EXPECT_NEAR(corners[size_t(c)].x, want.x, 1e-3) << smooth << " " << c;
            EXPECT_NEAR(corners[size_t(c)].y, want.y, 1e-3) << smooth << " " << c;
            // The view's depth runs over 1000 units either side of zero, and z towards the viewer
            // lowers the window depth: z = 5 gives (1 - 0.005) / 2 = 0.4975.
            EXPECT_NEAR(corners[size_t(c)].z, (1 - want.z / 1000) / 2, 1e-6) << smooth << " " << c;
        }
        const auto textured = Corners(Record([&] { smooth ? context.DrawSmoothShellTextured(-2.0f) : context.DrawShellTextured(-2.0f); }));
        ASSERT_EQ(textured.size(), 6u);
        // A negative distance pulls the shell inwards, but the texture coordinate of the corner
        // stays as the mesh has it.
        EXPECT_NEAR(textured[5].tex[1], 0.5f, 1e-6);
    }
}

TEST_F(N3DMeshDrawContextTest, SubsetsMissingListsAndBadIndices) {
    auto mesh = TwoTriangles();
    N3DMeshDrawContext context;
    context.Init(mesh.get(), true, false, false);
    const std::vector<int32_t> none, second{1}, repeated{1, 0, 1, 7, -1};
    struct Case {
        const std::vector<int32_t>* subset;
        std::vector<float> firstX;  // window x of each drawn triangle's first corner
    } cases[] = {{nullptr, {10, 60}}, {&none, {10, 60}}, {&second, {60}}, {&repeated, {60, 10, 60}}};
    for (const Case& c : cases) {
        // The context keeps only the pointer, so the vector has to outlive the draws.
        context.faceSubset = c.subset;
        const auto list = Record([&] { context.DrawPlain(); });
        ASSERT_EQ(list.size(), c.firstX.size());
        for (size_t t = 0; t < list.size(); ++t) EXPECT_NEAR(list[t].vertices[0].x, c.firstX[t], 1e-3);
    }
    context.faceSubset = nullptr;
    // Without normals the lit draws and the shells draw nothing; without texture coordinates the textured ones.
    EXPECT_TRUE(Record([&] { context.DrawLit(); }).empty());
    EXPECT_TRUE(Record([&] { context.DrawLitTextured(); }).empty());
    EXPECT_TRUE(Record([&] { context.DrawShell(1); }).empty());
    EXPECT_TRUE(Record([&] { context.DrawSmoothShell(1); }).empty());
    auto bare = TwoTriangles();
    bare->texCoords.clear();
    N3DMeshDrawContext noTex;
    noTex.Init(bare.get(), true, true, false);
    EXPECT_TRUE(noTex.HasNoTexCoords());
    EXPECT_TRUE(Record([&] { noTex.DrawTextured(); }).empty());
    EXPECT_EQ(Record([&] { noTex.DrawLit(); }).size(), 2u);
    // Triangles naming vertices or corners outside the lists are skipped, the others drawn.
    auto broken = TwoTriangles();
    // Four triangles, of which the second names vertex 99 and the third vertex -4. The first and
    // last are valid, which gives two plain triangles and six edges.
    broken->indices = {0, 1, 2, 3, 4, 99, 3, -4, 5, 3, 4, 5};
    broken->normalsPerVertex = 0;  // per corner: corners 6.. have no normal
    N3DMeshDrawContext checked;
    checked.Init(broken.get(), true, true, false);
    EXPECT_EQ(Record([&] { checked.DrawPlain(); }).size(), 2u);
    // The last triangle uses corners 9 to 11, but there are only six normals, so in the per-corner
    // layout just the first triangle can be lit.
    EXPECT_EQ(Record([&] { checked.DrawLit(); }).size(), 1u);
    EXPECT_EQ(Record([&] { checked.DrawFacingEdges(); }).size(), 6u);
}

TEST_F(N3DMeshDrawContextTest, FacingEdgesFollowTheCullMode) {
    auto mesh = TwoTriangles();
    // Triangle 0 faces +z (towards the viewer), triangle 1 is wound the other way.
    mesh->indices = {0, 1, 2, 3, 5, 4};
    // GL culls polygons and not lines, so the context has to read the cull state and leave out the
    // edges of hidden triangles itself.
    N3DMeshDrawContext context;
    context.Init(mesh.get(), true, false, false);
    struct Case {
        bool perspective;
        bool cull;
        GLenum face;
        size_t lines;
        float firstX;
    } cases[] = {{false, false, GL_BACK, 6, 10}, {false, true, GL_BACK, 3, 10}, {false, true, GL_FRONT, 3, 60},
                 {true, false, GL_BACK, 6, 10},  {true, true, GL_BACK, 3, 10},  {true, true, GL_FRONT, 3, 60}};
    for (const Case& c : cases) {
        ::glMatrixMode(GL_PROJECTION);
        ::glLoadIdentity();
        // The frustum opens by one unit per unit of distance to each side, so 50 units away it
        // covers 100 by 100, just the area of the pixel view. Moving by -50 in x and y centres
        // that area on the eye's axis.
        if (c.perspective) {
            ::glFrustum(-1, 1, -1, 1, 1, 1000);
            ::glMatrixMode(GL_MODELVIEW);
            ::glLoadIdentity();
            ::glTranslatef(-50, -50, -50);  // the eye 50 in front of the triangles' plane
        } else {
            ::glOrtho(0, 100, 0, 100, -1000, 1000);
            ::glMatrixMode(GL_MODELVIEW);
            ::glLoadIdentity();
        }
        if (c.cull) {
            ::glEnable(GL_CULL_FACE);
            ::glCullFace(c.face);
        }
        const auto list = Record([&] { context.DrawFacingEdges(); });
        ::glDisable(GL_CULL_FACE);
        ASSERT_EQ(list.size(), c.lines) << c.perspective << c.cull << c.face;
        for (const auto& p : list) EXPECT_EQ(p.kind, 'l');
        if (!c.perspective) {
            // The x of the first line tells which triangle survived: 10 belongs to the first and
            // 60 to the second.
            EXPECT_NEAR(list[0].vertices[0].x, c.firstX, 1e-3);
        }
    }
    ::glEnable(GL_CULL_FACE);
    ::glCullFace(GL_FRONT_AND_BACK);
    // With both faces culled no triangle can face the right way, so there must be no lines either.
    EXPECT_TRUE(Record([&] { context.DrawFacingEdges(); }).empty());
    ::glDisable(GL_CULL_FACE);
    ::glCullFace(GL_BACK);
}

TEST_F(N3DMeshDrawContextTest, NodeColorsAreHalfTheTableWithWhiteOutside) {
    auto mesh = TwoTriangles();
    // Covers each kind of index: node 0, a normal node, one beyond the three table rows, and -1
    // for no node. The first triangle is drawn because at least one of its corners has a node.
    mesh->vertexNodeIndices = {0, 1, 5, -1, -1, -1};
    const float table[3 * 4] = {0.2f, 0.2f, 0.2f, 1, 0.8f, 0.4f, 0.2f, 1, 0.6f, 0.6f, 0.6f, 1};
    N3DMeshDrawContext context;
    context.Init(mesh.get(), true, false, false);
    const auto list = Record([&] { context.DrawNodeColors(table, 3); });
    ASSERT_EQ(list.size(), 1u);  // the second triangle has no node at all
    const auto& v = list[0].vertices;
    EXPECT_NEAR(v[0].color[0], 1.0f, 1e-6);  // node 0 is white
    // Node 1 has (0.8, 0.4, 0.2) in the table, and the triangles show half of it: (0.4, 0.2, 0.1).
    EXPECT_NEAR(v[1].color[0], 0.4f, 1e-6);
    EXPECT_NEAR(v[1].color[1], 0.2f, 1e-6);
    EXPECT_NEAR(v[1].color[2], 0.1f, 1e-6);
    EXPECT_NEAR(v[2].color[1], 1.0f, 1e-6);  // beyond the table
    EXPECT_TRUE(Record([&] { context.DrawNodeColors(table, 0); }).empty());
    EXPECT_TRUE(Record([&] { context.DrawNodeColors(nullptr, 3); }).empty());
    const auto points = Record([&] { context.DrawNodePoints(2.0f, table, 3); });
    ASSERT_EQ(points.size(), 2u);  // nodes 0 and 1 have a vertex each
    // Points take the table's colour in full, 0.8 where the triangle showed 0.4. Node 2 has no
    // vertex, and index 5 lies outside the table, so neither gives a point.
    EXPECT_NEAR(points[1].vertices[0].color[0], 0.8f, 1e-6);
    // An empty node list is filled with -1 by the context: nothing coloured.
    auto fresh = TwoTriangles();
    N3DMeshDrawContext filled;
    filled.Init(fresh.get(), true, false, false);
    // Init writes to the mesh here: it gives the empty list one entry per vertex. Code sharing the
    // mesh will see the filled list.
    EXPECT_EQ(fresh->vertexNodeIndices, std::vector<int8_t>(6, -1));
    EXPECT_TRUE(Record([&] { filled.DrawNodeColors(table, 3); }).empty());
}

TEST_F(N3DMeshDrawContextTest, ProjectedTrianglesGoThroughTheBonePerspective) {
    auto mesh = TwoTriangles();
    mesh->localMatrix.setTranslation(V3f(5, 0, 0));
    N3DBonePerspective perspective;
    // With the main view and its inverse set to identity, the halving by the bone's camera is the
    // only change the perspective makes.
    perspective.viewProjection = M44f();
    perspective.inverseViewProjection = M44f();
    N3DBonePerspectiveRecord record(&perspective, nullptr);
    M44f wide;
    wide[0][0] = 0.5f;  // the bone's camera halves x on screen
    record.viewProjection = wide;
    N3DMeshDrawContext context;
    context.Init(mesh.get(), true, true, false);
    context.projected = true;
    EXPECT_EQ(context.GetProjector(), nullptr);
    EXPECT_TRUE(Record([&] { context.DrawPlain(); }).empty());  // no influences: nothing
    mesh->influences.entries.resize(6);
    for (auto& entry : mesh->influences.entries) {
        // A single record with full weight on every vertex means that nothing is blended, so the
        // expected position can be worked out by hand.
        entry.records[0] = &record;
        entry.weights[0] = 1.0f;
    }
    // The influences were added after the first Init, so the context is initialised again, and the
    // projected flag is set once more after it.
    context.Init(mesh.get(), true, true, false);
    context.projected = true;
    EXPECT_EQ(context.GetProjector(), &perspective);
    const auto corners = Corners(Record([&] { context.DrawPlain(); }));
    ASSERT_EQ(corners.size(), 6u);
    for (int c = 0; c < 6; ++c) {
        // The mesh's local matrix is applied before the projection: vertex 0 at x = 10 is moved to
        // 15 and then halved to 7.5. Halving the sum, and not just the position, shows that order.
        EXPECT_NEAR(corners[size_t(c)].x, 0.5f * (mesh->positions[size_t(c)].x + 5), 1e-3) << c;
        EXPECT_NEAR(corners[size_t(c)].y, mesh->positions[size_t(c)].y, 1e-3) << c;
    }
    // Facing edges in projected mode cull by the deformed winding.
    ::glEnable(GL_CULL_FACE);
    ::glCullFace(GL_BACK);
    // Halving x keeps both triangles counter-clockwise, so culling back faces leaves all six edges
    // and culling front faces leaves none.
    EXPECT_EQ(Record([&] { context.DrawFacingEdges(); }).size(), 6u);
    ::glCullFace(GL_FRONT);
    EXPECT_TRUE(Record([&] { context.DrawFacingEdges(); }).empty());
    ::glDisable(GL_CULL_FACE);
    ::glCullFace(GL_BACK);
}

} // namespace n3dmeshdrawtest
