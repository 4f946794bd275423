/*
 * Checks the mesh operations that don't involve skinning: crease, flat and vertex normals, cached
 * and world bounds, material lookup and copying. Crease normals of larger meshes are compared with
 * a Python script that receives positions, indices and angle as one text line per mesh and returns
 * the corner normals followed by the vertex normals. The lines are gathered first and sent in a
 * single run, so the meshes are kept alive and answer m belongs to mesh m. Small meshes with exact
 * expected values cover degenerate faces, bad indices, stale caches and ownership.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <stdexcept>

#include "n3dcore/mesh/N3DMaterial.h"
#include "n3dcore/mesh/N3DMesh.h"
#include "n3dcore/scene/N3DNode.h"
#include "n3dcore/tests/N3DNormalsOracle.h"
#include "n3dcore/tests/N3DTestTexture.h"
#include "testkit/PythonOracle.h"

using namespace N3DCore;
using Imath::V3f;
using n3dtest::Floats;
using n3dtest::Ints;
using n3dtest::kNormalsOracle;
using n3dtest::ParseNormals;

namespace {

// A height field of n x n vertices with random heights, two triangles per cell.
void MakeHeightField(N3DMesh& mesh, int n, uint32_t seed, float roughness) {
    // Heights lie from 0 up to but not including roughness. Vertices are stored row by row, and
    // the indices below count from 0, so the mesh must start without positions.
    std::mt19937 rng(seed);
    auto unit = [&] { return float(rng() % 100000u) / 100000.0f; };
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) mesh.positions.emplace_back(float(x), float(y), roughness * unit());
    for (int y = 0; y + 1 < n; ++y) {
        for (int x = 0; x + 1 < n; ++x) {
            // For n = 6 the first cell has a = 0, b = 1, c = 6, d = 7, giving triangles (0, 1, 7)
            // and (0, 7, 6). Both run counter-clockwise seen from +z, so their normals point up.
            const int a = y * n + x, b = a + 1, c = a + n, d = c + 1;
            mesh.indices.insert(mesh.indices.end(), {a, b, d, a, d, c});
        }
    }
}

} // namespace

TEST(N3DMesh, CreaseNormalsOfRandomMeshesMatchTheAngleWeightedRule) {
    struct Case {
        int n;
        uint32_t seed;
        float roughness, angle;
    };
    // In the first case no face tilts more than about 23 degrees, so any two lie within 46 degrees
    // and blend at 59.5. The rougher cases allow much steeper faces, so that creases can split.
    const Case cases[] = {{6, 1, 0.3f, 59.5f}, {7, 2, 2.0f, 59.5f}, {5, 3, 4.0f, 30.0f}, {6, 4, 1.0f, 91.0f}};
    std::vector<std::unique_ptr<N3DMesh>> meshes;
    std::vector<std::string> lines;
    for (const Case& c : cases) {
        auto mesh = std::make_unique<N3DMesh>();
        MakeHeightField(*mesh, c.n, c.seed, c.roughness);
        mesh->BuildNormals(true, c.angle);
        mesh->EnsureVertexNormals(true);
        std::ostringstream angle;
        angle << c.angle;
        lines.push_back(Floats(mesh->positions) + "|" + Ints(mesh->indices) + "|" + angle.str());
        meshes.push_back(std::move(mesh));
    }
    const std::vector<std::string> answers = testkit::RunPython(kNormalsOracle, lines);
    ASSERT_EQ(answers.size(), meshes.size());
    for (size_t m = 0; m < meshes.size(); ++m) {
        const N3DMesh& mesh = *meshes[m];
        const std::vector<float> expected = ParseNormals(answers[m]);
        // For n = 6 there are 50 triangles, hence 150 corner normals and 36 vertex normals, or 558
        // floats. Checking the size first keeps the indexing below in range.
        ASSERT_EQ(expected.size(), 3 * (mesh.normals.size() + mesh.vertexNormals.size())) << m;
        EXPECT_EQ(mesh.normalsPerVertex, 0);
        // Corner normals go before vertex normals, in the order the script prints them.
        std::vector<V3f> all = mesh.normals;
        all.insert(all.end(), mesh.vertexNormals.begin(), mesh.vertexNormals.end());
        for (size_t i = 0; i < all.size(); ++i) {
            for (int k = 0; k < 3; ++k)
                ASSERT_NEAR(all[i][k], expected[3 * i + size_t(k)], 1e-5) << "case " << m << " entry " << i;
        }
    }
}

// Triangles (apex, rim i, rim i + 1) around a rim of `count` points from angle `from` to `to`, in the plane
// the two axes span, the apex lifted by `height` along the third; a given apex is shared instead.
void AddFan(N3DMesh& mesh, int count, double from, double to, float height, int axisA, int axisB, int apex = -1) {
    if (apex < 0) {
        apex = int(mesh.positions.size());
        V3f top(0.0f);
        // The axis numbers 0, 1 and 2 add up to 3, so this picks the remaining one: axes 1 and 2
        // leave axis 0.
        top[3 - axisA - axisB] = height;
        mesh.positions.push_back(top);
    }
    // One less than the index of the first rim point, so rim + 1 is right for both a new and a
    // shared apex. With a shared apex and 102 positions present, rim is 101 and the first new
    // point gets 102.
    const int rim = int(mesh.positions.size()) - 1;
    // Writes count + 1 points. On a full circle the last one falls on the first but is a separate
    // vertex, so the first and last faces share only the apex.
    for (int i = 0; i <= count; ++i) {
        const double a = from + (to - from) * i / count;
        V3f p(0.0f);
        p[axisA] = float(std::cos(a));
        p[axisB] = float(std::sin(a));
        mesh.positions.push_back(p);
    }
    for (int i = 0; i < count; ++i) mesh.indices.insert(mesh.indices.end(), {apex, rim + 1 + i, rim + 2 + i});
}

TEST(N3DMesh, CreaseNormalsAtVerticesOfManyCornersMatchTheAngleWeightedRule) {
    const double pi = 3.141592653589793;
    std::vector<std::unique_ptr<N3DMesh>> meshes;
    std::vector<std::string> lines;
    // Builds both kinds of normals before the mesh is moved into the list, and records the inputs
    // the script needs to repeat the work.
    const auto add = [&](std::unique_ptr<N3DMesh> mesh, float angle) {
        mesh->BuildNormals(true, angle);
        mesh->EnsureVertexNormals(true);
        std::ostringstream text;
        text << angle;
        lines.push_back(Floats(mesh->positions) + "|" + Ints(mesh->indices) + "|" + text.str());
        meshes.push_back(std::move(mesh));
    };
    // A low cone: every face within the crease angle of every other.
    auto low = std::make_unique<N3DMesh>();
    // A height of 0.2 tilts the faces about 11 degrees from the axis, so even opposite ones are
    // only about 23 degrees apart.
    AddFan(*low, 300, 0, 2 * pi, 0.2f, 0, 1);
    add(std::move(low), 59.5f);
    // A steep cone: each face blends with its neighbours only.
    auto steep = std::make_unique<N3DMesh>();
    // A height of 2 tilts the faces about 63 degrees. Those within 59.5 degrees of a given face
    // are then about 37 on either side of it, so each apex corner gets its own blend out of 200
    // faces.
    AddFan(*steep, 200, 0, 2 * pi, 2.0f, 0, 1);
    add(std::move(steep), 59.5f);
    // Two flat half fans at right angles around one vertex: two normals, kept apart, then blended.
    for (float angle : {59.5f, 91.0f}) {
        auto book = std::make_unique<N3DMesh>();
        AddFan(*book, 100, 0, pi, 0.0f, 0, 1);
        // Passing 0 reuses the first fan's apex, so 200 corners meet at one vertex. The first fan
        // faces +z and this one +x.
        AddFan(*book, 100, 0, pi, 0.0f, 1, 2, 0);
        add(std::move(book), angle);
    }
    const std::vector<std::string> answers = testkit::RunPython(kNormalsOracle, lines);
    ASSERT_EQ(answers.size(), meshes.size());
    for (size_t m = 0; m < meshes.size(); ++m) {
        const N3DMesh& mesh = *meshes[m];
        const std::vector<float> expected = ParseNormals(answers[m]);
        ASSERT_EQ(expected.size(), 3 * (mesh.normals.size() + mesh.vertexNormals.size())) << m;
        // The vertex normals count towards the size above, but only the corner normals are
        // compared here.
        for (size_t i = 0; i < mesh.normals.size(); ++i)
            for (int k = 0; k < 3; ++k)
                ASSERT_NEAR(mesh.normals[i][k], expected[3 * i + size_t(k)], 1e-5) << "mesh " << m << " corner " << i;
    }
}

TEST(N3DMesh, CopiesOfOneTriangleAndCornersOnOnePointAreBlendedWhole) {
    N3DMesh copies;
    copies.positions = {V3f(0, 0, 0), V3f(1, 0, 0), V3f(0, 1, 0)};
    // The copies share three vertices, so 1000 corners meet at each. The result is compared
    // exactly, so blending equal normals must not drift.
    for (int i = 0; i < 1000; ++i) copies.indices.insert(copies.indices.end(), {0, 1, 2});
    copies.BuildNormals(true, 59.5f);
    for (const V3f& n : copies.normals) ASSERT_EQ(n, V3f(0, 0, 1));
    // Degenerate faces have no normal of their own and take none from each other.
    N3DMesh point;
    point.positions = {V3f(0, 0, 0)};
    // 500 triangles with all corners on vertex 0 have no area. Their normals must come out as
    // zero; a NaN from dividing by a zero length would fail the comparison.
    point.indices.assign(3 * 500, 0);
    point.BuildNormals(true, 59.5f);
    for (const V3f& n : point.normals) ASSERT_EQ(n, V3f(0, 0, 0));
}

TEST(N3DMesh, RightAngleCreaseSplitsBelowAndBlendsAbove) {
    // Two triangles folded along the x axis at 90 degrees.
    N3DMesh mesh;
    mesh.positions = {V3f(0, 0, 0), V3f(1, 0, 0), V3f(0, 1, 0), V3f(0, 0, 1)};
    // The second triangle runs along the shared edge the other way, which gives it the normal (0,
    // 1, 0). Corners 0, 1, 3 and 4 lie on that edge, and corners 2 and 5 are alone at their
    // vertices.
    mesh.indices = {0, 1, 2, 1, 0, 3};
    mesh.BuildNormals(true, 59.5f);
    EXPECT_EQ(mesh.normals[0], V3f(0, 0, 1));
    EXPECT_EQ(mesh.normals[4], V3f(0, 1, 0));
    mesh.BuildNormals(false, 91.0f);
    EXPECT_EQ(mesh.normals[0], V3f(0, 0, 1)) << "without force the normals stay";
    mesh.BuildNormals(true, 91.0f);
    // At each shared vertex the two faces have equal angles, 90 degrees at vertex 0 and 45 at
    // vertex 1, so the blend is (0, 1, 1) normalised, about 0.707 in y and z.
    const float h = std::sqrt(0.5f);
    for (int corner : {0, 1, 3, 4}) {
        EXPECT_NEAR(mesh.normals[size_t(corner)].y, h, 1e-6f) << corner;
        EXPECT_NEAR(mesh.normals[size_t(corner)].z, h, 1e-6f) << corner;
    }
    EXPECT_EQ(mesh.normals[2], V3f(0, 0, 1)) << "a corner alone at its vertex keeps its face normal";
}

TEST(N3DMesh, FlatNormalsAndIndexChecks) {
    N3DMesh mesh;
    mesh.positions = {V3f(0, 0, 0), V3f(2, 0, 0), V3f(0, 2, 0)};
    mesh.indices = {0, 1, 2};
    mesh.BuildFlatNormals(false);
    ASSERT_EQ(mesh.normals.size(), 3u);
    EXPECT_EQ(mesh.normals[1], V3f(0, 0, 1));
    EXPECT_EQ(mesh.normalsPerVertex, 0);
    mesh.indices = {0, 1, 3};
    // Normals already exist, so without force the call leaves them and never reaches the index 3,
    // which is out of range for three positions.
    EXPECT_NO_THROW(mesh.BuildFlatNormals(false));
    // Written out rather than with EXPECT_THROW because the exact message text is checked too.
    try {
        mesh.BuildFlatNormals(true);
        ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid vector<T> subscript");
    }
    EXPECT_THROW(mesh.BuildNormals(true, 59.5f), std::out_of_range);
    EXPECT_THROW(mesh.EnsureVertexNormals(true), std::out_of_range);
    mesh.indices = {0, -1, 2};
    EXPECT_THROW(mesh.BuildNormals(true, 59.5f), std::out_of_range);
}

TEST(N3DMesh, UnusedVertexKeepsAZeroVertexNormal) {
    N3DMesh mesh;
    mesh.positions = {V3f(0, 0, 0), V3f(1, 0, 0), V3f(0, 1, 0), V3f(5, 5, 5)};
    mesh.indices = {0, 1, 2};
    // Without force the normals are still built here, since the mesh has none yet. Vertex 3 is in
    // no triangle, so its sum stays zero and must not be divided by its length.
    mesh.EnsureVertexNormals(false);
    ASSERT_EQ(mesh.vertexNormals.size(), 4u);
    EXPECT_EQ(mesh.vertexNormals[0], V3f(0, 0, 1));
    EXPECT_EQ(mesh.vertexNormals[3], V3f(0, 0, 0));
}

TEST(N3DMesh, BoundsAreCachedOnceFilled) {
    N3DMesh mesh;
    EXPECT_TRUE(mesh.GetBounds().isEmpty());
    mesh.positions = {V3f(1, 2, 3), V3f(-1, 0, 5)};
    EXPECT_EQ(mesh.GetBounds().min, V3f(-1, 0, 3)) << "an empty cache is recomputed";
    mesh.positions.push_back(V3f(10, 10, 10));
    // The new point would move the maximum to (10, 10, 10), but the box from the earlier call is
    // returned. Code that changes positions after the bounds were read still gets the old box.
    EXPECT_EQ(mesh.GetBounds().max, V3f(1, 2, 5)) << "a filled cache is kept";
}

TEST(N3DMesh, WorldBoundsFollowTheBoundNode) {
    N3DNode node;
    node.SetTranslation(V3f(10, 0, 0));
    N3DMesh mesh;
    mesh.positions = {V3f(0, 0, 0), V3f(1, 1, 1)};
    mesh.localMatrix.setTranslation(V3f(0, 5, 0));
    EXPECT_EQ(mesh.GetWorldBounds().min, V3f(0, 5, 0));
    // The local matrix applies first and the node's world transform second: (0, 0, 0) goes to (0,
    // 5, 0) and then to (10, 5, 0). Binding after the earlier call must still change the result.
    mesh.boundNode = &node;
    const Imath::Box3f box = mesh.GetWorldBounds();
    EXPECT_EQ(box.min, V3f(10, 5, 0));
    EXPECT_EQ(box.max, V3f(11, 6, 1));
}

TEST(N3DMesh, FindMaterialGivesTheFirstOfTwoNames) {
    N3DMesh mesh;
    auto* a = new N3DMaterial;
    auto* b = new N3DMaterial;
    a->name = b->name = N3DString("m");
    mesh.AddMaterial(nullptr);
    mesh.AddMaterial(a);
    mesh.AddMaterial(b);
    // Three calls leave two materials, because the null one is ignored.
    EXPECT_EQ(mesh.materials.size(), 2u);
    EXPECT_EQ(mesh.FindMaterial(N3DString("m")), a);
    // Names are matched with regard to case.
    EXPECT_EQ(mesh.FindMaterial(N3DString("M")), nullptr);
    EXPECT_FALSE(mesh.HasMaterialTriangles());
    b->triangles = {0};
    EXPECT_TRUE(mesh.HasMaterialTriangles());
}

TEST(N3DMesh, CopySharesTexturesWithItsOwnReference) {
    // The log and the node are declared before the meshes, so they outlive both of them.
    n3dtest::TextureLog log;
    auto* texture = new n3dtest::TestTexture(&log);
    N3DNode node;
    auto source = std::make_unique<N3DMesh>();
    source->name = N3DString("body");
    source->positions = {V3f(0, 0, 0), V3f(1, 0, 0), V3f(0, 1, 0)};
    source->indices = {0, 1, 2};
    source->boundNode = &node;
    source->boundNodeName = N3DString("n");
    auto* material = new N3DMaterial;
    material->slots[1].SetTexture(texture);
    // Gives up the test's own reference and leaves the material slot as the only holder. The copy
    // then raises the count to 2.
    texture->Release();
    source->AddMaterial(material);
    auto* weights = new N3DWeightMap;
    weights->node = &node;
    weights->vertices = {0};
    weights->weights = {1.0f};
    source->weightMaps.push_back(weights);
    auto* shape = new N3DShape;
    shape->weight = 1.0f;
    shape->positionDeltas = {V3f(1, 1, 1), V3f(0, 0, 0), V3f(0, 0, 0)};
    source->shapeManager->AddShape(shape);
    source->BuildFlatNormals(true);

    std::unique_ptr<N3DMesh> copy = N3DMesh::CopyConstruct(*source);
    EXPECT_TRUE(copy->name.Equals(source->name));
    EXPECT_EQ(copy->positions, source->positions);
    EXPECT_EQ(copy->normals, source->normals);
    EXPECT_EQ(copy->boundNode, &node);
    ASSERT_EQ(copy->weightMaps.size(), 1u);
    // The copy has its own weight map object with equal contents, while the node it refers to is
    // shared.
    EXPECT_NE(copy->weightMaps[0], weights);
    EXPECT_EQ(copy->weightMaps[0]->vertices, weights->vertices);
    ASSERT_EQ(copy->materials.size(), 1u);
    EXPECT_EQ(copy->materials[0]->slots[1].GetTexture(), texture);
    EXPECT_EQ(texture->refCount, 2);
    ASSERT_EQ(copy->shapeManager->shapes.size(), 1u);
    // The copied manager must point to the copy; a pointer to the source would dangle after the
    // reset below.
    EXPECT_EQ(copy->shapeManager->mesh, copy.get());
    EXPECT_EQ(copy->shapeManager->GetPositions(true)[0], V3f(1, 1, 1));
    EXPECT_EQ(copy->vertexDominantNodes.size(), 3u) << "dominant nodes rebuilt";
    // Destroying the source drops one of the two references, so the texture lives on until the
    // copy goes as well.
    source.reset();
    EXPECT_EQ(log.deleted, 0);
    copy.reset();
    EXPECT_EQ(log.deleted, 1);
}

// A disc whose centre lies one float step off its plane (as an exporter's rounding leaves it), smoothed by
// crease angles whose float cosine is 1, and the same disc two-sided (each face also wound the other way)
// smoothed by a half turn, whose cosine is -1: its faces' dot products all lie within 1e-14 of the
// cosine, and still each is an ordinary model that must read, by the rule.
TEST(N3DMesh, ADenseNearlyFlatDiscSmoothedAtACosineOfOneReads) {
    const double pi = 3.141592653589793;
    std::vector<std::unique_ptr<N3DMesh>> meshes;
    std::vector<std::string> lines;
    // The cosine of 0.01 degrees is about 1 - 1.5e-8, less than half a float step below 1, so it
    // rounds to 1 just like the cosine of 0.
    for (const float angle : {0.0f, 0.01f, 180.0f}) {
        for (const int count : {400, 4000}) {
            auto disc = std::make_unique<N3DMesh>();
            AddFan(*disc, count, 0, 2 * pi, 6e-8f, 0, 1);
            if (angle == 180.0f) {
                // The size is taken before the list grows, so the loop walks the original faces
                // only. Swapping the last two indices reverses the winding, and the braced list
                // copies the values before insert can move the storage.
                const size_t one = disc->indices.size();
                for (size_t i = 0; i < one; i += 3)
                    disc->indices.insert(disc->indices.end(), {disc->indices[i], disc->indices[i + 2], disc->indices[i + 1]});
            }
            // At 4000 points the two-sided disc brings 8000 corners together at its centre, and
            // this must still finish without an exception.
            ASSERT_NO_THROW(disc->BuildNormals(true, angle)) << count << " at " << angle;
            disc->EnsureVertexNormals(true);
            // Two-sided, the corners' sums cancel to rounding: read, not compared.
            if (count > 400 || angle == 180.0f) continue;
            std::ostringstream text;
            text << angle;
            lines.push_back(Floats(disc->positions) + "|" + Ints(disc->indices) + "|" + text.str());
            meshes.push_back(std::move(disc));
        }
    }
    const std::vector<std::string> answers = testkit::RunPython(kNormalsOracle, lines);
    // Only the 400-point discs at 0 and 0.01 degrees were sent, so two answers are expected.
    ASSERT_EQ(answers.size(), meshes.size());
    for (size_t m = 0; m < meshes.size(); ++m) {
        const N3DMesh& mesh = *meshes[m];
        const std::vector<float> expected = ParseNormals(answers[m]);
        ASSERT_EQ(expected.size(), 3 * (mesh.normals.size() + mesh.vertexNormals.size())) << m;
        for (size_t i = 0; i < mesh.normals.size(); ++i)
            for (int k = 0; k < 3; ++k)
                ASSERT_NEAR(mesh.normals[i][k], expected[3 * i + size_t(k)], 1e-5) << "mesh " << m << " corner " << i;
    }
}
