/*
 * Checks how a mesh follows weighted scene nodes: deformed positions and normals, the four-slot
 * influence list, and the dominant node chosen per vertex and triangle. The first test builds a
 * random skinned mesh, writes the same inputs as one text line, lets a Python script compute the
 * blend independently and compares the two results number by number. The other tests use tiny
 * meshes whose answers can be worked out by hand. They fill the mesh's lists and weight maps
 * before asking for results, because deformation keeps some of what it computes in the mesh.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>

#include "n3dcore/mesh/N3DMesh.h"
#include "n3dcore/scene/N3DNode.h"
#include "testkit/PythonOracle.h"

using namespace N3DCore;
using Imath::M44f;
using Imath::V3f;

namespace {

// Nine significant digits are enough for a float to survive the trip through text unchanged, so
// the script starts from the same values as the mesh.
std::string SkinNumbers(const float* values, size_t count) {
    std::ostringstream out;
    out.precision(9);
    for (size_t i = 0; i < count; ++i) out << values[i] << ' ';
    return out.str();
}

// Reads the vectors as one packed run of floats starting at the first element, so the list must
// not be empty.
std::string Vectors(const std::vector<V3f>& list) { return SkinNumbers(&list[0].x, 3 * list.size()); }
std::string Matrix(const M44f& m) { return SkinNumbers(&m[0][0], 16); }

// Stops at the first token that does not parse as a number, so a bad answer comes back short and
// the caller's size check reports it.
std::vector<float> ParseSkinNumbers(const std::string& line) {
    std::istringstream in(line);
    std::vector<float> out;
    float v;
    while (in >> v) out.push_back(v);
    return out;
}

// Linear-blend skinning with row vectors, from its definition: each vertex is the weighted sum of its
// position under every palette matrix inv(bind) @ offset @ node world @ inv(local); normals blend the
// upper 3x3 and are normalised.
const char* kSkinOracle = R"(
import sys, numpy as np
def mat(text):
    return np.array([float(v) for v in text.split()]).reshape(4, 4)
for line in sys.stdin:
    parts = line.rstrip('\n').split('|')
    P = np.array([float(v) for v in parts[0].split()]).reshape(-1, 3)
    N = np.array([float(v) for v in parts[1].split()]).reshape(-1, 3)
    L = mat(parts[2])
    outP = np.zeros_like(P)
    outN = np.zeros_like(N)
    for m in parts[3:]:
        bind, offset, world, verts, weights = m.split(';')
        M = np.linalg.inv(mat(bind)) @ mat(offset) @ mat(world) @ np.linalg.inv(L)
        v = np.array([int(x) for x in verts.split()])
        w = np.array([float(x) for x in weights.split()])
        h = np.concatenate([P[v], np.ones((len(v), 1))], 1) @ M
        np.add.at(outP, v, w[:, None] * h[:, :3] / h[:, 3:4])
        np.add.at(outN, v, w[:, None] * (N[v] @ M[:3, :3]))
    outN /= np.linalg.norm(outN, axis=1)[:, None]
    print(' '.join('%.9g' % x for x in np.concatenate([outP.reshape(-1), outN.reshape(-1)])))
)";

// Two chains under one root, a to b and c to d, so that b and d have world matrices that also
// contain their parent's transform.
struct Rig {
    N3DNode root, a, b, c, d;
    Rig() {
        root.AddChild(&a);
        a.AddChild(&b);
        root.AddChild(&c);
        c.AddChild(&d);
        a.SetTranslation(V3f(0, 1, 0));
        b.SetTranslation(V3f(0, 2, 0));
        c.SetTranslation(V3f(1, 0, 0));
        d.SetTranslation(V3f(0, 0, 3));
        a.SetRotationEulerXYZ(V3f(0.3f, -0.2f, 0.5f));
        b.SetRotationEulerXYZ(V3f(-0.4f, 0.1f, 0.2f));
        c.SetRotationEulerXYZ(V3f(0.0f, 0.7f, 0.0f));
        // The uneven scale makes the upper 3x3 differ from its inverse transpose, so the normals
        // check can tell which of the two is used.
        d.SetScale(V3f(1.5f, 0.5f, 1.0f));
    }
    // Unlinks the nodes while they are all still alive; the members are then destroyed in reverse
    // order, d first and root last.
    ~Rig() {
        for (N3DNode* n : {&a, &c}) root.RemoveChild(n);
        a.RemoveChild(&b);
        c.RemoveChild(&d);
    }
};

} // namespace

TEST(N3DMeshSkin, DeformMatchesLinearBlendSkinning) {
    Rig rig;
    N3DNode* nodes[] = {&rig.a, &rig.b, &rig.c, &rig.d};
    // A fixed seed gives the same mesh on each run. The lambda maps a draw into -1 up to but not
    // including 1: 0 gives -1 and 99999 gives 0.99998.
    std::mt19937 rng(7);
    auto unit = [&] { return float(rng() % 100000u) / 50000.0f - 1.0f; };
    N3DMesh mesh;
    const int count = 40;
    for (int i = 0; i < count; ++i) {
        mesh.positions.emplace_back(unit() * 3, unit() * 3, unit() * 3);
        // Adding 2.5 keeps z at 1.5 or more, so the vector can't have zero length before it is
        // normalised.
        mesh.normals.push_back(V3f(unit(), unit(), unit() + 2.5f).normalized());
    }
    mesh.localMatrix.setEulerAngles(V3f(0.1f, 0.2f, -0.3f));
    // Row 3 holds the translation with row vectors. It has to be set after setEulerAngles, which
    // overwrites the whole matrix.
    mesh.localMatrix[3][0] = 0.5f;
    std::string line = Vectors(mesh.positions) + "|" + Vectors(mesh.normals) + "|" + Matrix(mesh.localMatrix);
    for (int m = 0; m < 4; ++m) {
        auto* map = new N3DWeightMap;
        map->node = nodes[m];
        map->bindMatrix.setEulerAngles(V3f(0.05f * float(m), -0.1f, 0.2f));
        map->bindMatrix[3][1] = float(m);
        map->offsetMatrix.setScale(V3f(1.0f + 0.1f * float(m)));
        std::ostringstream verts, weights;
        // Map m takes vertices m, 2m + 1, 3m + 2 and so on, so map 0 reaches each vertex and the
        // others overlap it. Weights are left unnormalised: vertex 0 has 0.25 in total, while
        // vertex 11 is in all four maps with 0.35 + 0.45 + 0.55 + 0.65 = 2.0. Deform must use
        // these raw sums for positions, as the script does.
        for (int v = m; v < count; v += 1 + m) {
            map->vertices.push_back(v);
            map->weights.push_back(0.25f + 0.1f * float((v + m) % 5));
            verts << v << ' ';
            weights << map->weights.back() << ' ';
        }
        mesh.weightMaps.push_back(map);
        // The order bind, offset, world, vertices, weights must match the order in which the
        // script unpacks the fields.
        line += "|" + Matrix(map->bindMatrix) + ";" + Matrix(map->offsetMatrix) + ";" +
                Matrix(nodes[m]->GetWorldTransformMatrix()) + ";" + verts.str() + ";" + weights.str();
    }
    const std::vector<std::string> answers = testkit::RunPython(kSkinOracle, {line});
    ASSERT_EQ(answers.size(), 1u);
    const std::vector<float> expected = ParseSkinNumbers(answers[0]);
    // Three position and three normal floats per vertex make 240 numbers; the normals start at
    // index 120.
    ASSERT_EQ(expected.size(), size_t(6 * count));
    std::vector<V3f> P, N;
    ASSERT_TRUE(mesh.Deform(&P, &N, nullptr));
    for (int i = 0; i < count; ++i) {
        for (int k = 0; k < 3; ++k) {
            // Positions reach several units, so they get ten times the tolerance of the
            // unit-length normals.
            EXPECT_NEAR(P[size_t(i)][k], expected[size_t(3 * i + k)], 1e-5f * 10) << "position " << i;
            EXPECT_NEAR(N[size_t(i)][k], expected[size_t(3 * count + 3 * i + k)], 1e-5f) << "normal " << i;
        }
    }
    // Comparing addresses shows that the getter hands out the stored deformed list itself, and not
    // the undeformed positions.
    EXPECT_EQ(&mesh.GetCurrentPositions(), &mesh.deformedPositions);
    EXPECT_EQ(mesh.deformedPositions, P);
}

TEST(N3DMeshSkin, WeightEntriesBeyondTheVerticesAreSkipped) {
    N3DNode node;
    node.SetTranslation(V3f(1, 0, 0));
    N3DMesh mesh;
    mesh.positions = {V3f(0, 0, 0), V3f(0, 1, 0)};
    mesh.normals = {V3f(0, 0, 1), V3f(0, 0, 1)};
    mesh.vertexNormals = {V3f(0, 0, 1)};  // shorter than the positions
    auto* map = new N3DWeightMap;
    map->node = &node;
    // Only entries 0 and 1 name existing vertices. The entries 2, 1000000 and -5 must be passed
    // over by deformation, dominant node assignment and the influence build alike.
    map->vertices = {0, 1, 2, 1000000, -5};
    map->weights = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    mesh.weightMaps.push_back(map);
    std::vector<V3f> P, N, V;
    ASSERT_TRUE(mesh.Deform(&P, &N, &V));
    EXPECT_EQ(P, (std::vector<V3f>{V3f(1, 0, 0), V3f(1, 1, 0)}));
    // The output keeps the length of its source list, so vertex 1, which has a position but no
    // vertex normal, adds nothing here.
    EXPECT_EQ(V.size(), 1u);
    mesh.AssignDominantNodes();
    mesh.influences.Build(true);
    EXPECT_EQ(mesh.vertexDominantNodes, (std::vector<N3DNode*>{&node, &node}));
}

TEST(N3DMeshSkin, PerCornerNormalsDeformThroughTheCornerCache) {
    N3DNode node;
    // A quarter turn about z takes the normal (2, 0, 0) to (0, 2, 0), and the weight 0.5 brings it
    // to (0, 1, 0).
    node.SetRotationEulerXYZ(V3f(0, 0, 1.5707964f));
    N3DMesh mesh;
    mesh.positions = {V3f(0, 0, 0), V3f(1, 0, 0), V3f(0, 1, 0)};
    mesh.indices = {0, 1, 2};
    mesh.normals = {V3f(2, 0, 0), V3f(2, 0, 0), V3f(2, 0, 0)};
    // With 0 here, normals holds one entry per triangle corner, in the order of indices, so each
    // weighted vertex has to be mapped to its corners.
    mesh.normalsPerVertex = 0;
    auto* map = new N3DWeightMap;
    map->node = &node;
    map->vertices = {0, 1, 2};
    map->weights = {0.5f, 0.5f, 0.5f};
    mesh.weightMaps.push_back(map);
    const std::vector<V3f>& N = mesh.GetCurrentNormals();
    ASSERT_EQ(N.size(), 3u);
    EXPECT_EQ(mesh.vertexCorners.size(), 3u);
    for (const V3f& n : N) {
        EXPECT_NEAR(n.length(), 1.0f, 1e-6f);
        EXPECT_NEAR(n.y, 1.0f, 1e-6f);
    }
    // A per-vertex list of the wrong length is not deformed.
    mesh.normalsPerVertex = 1;
    mesh.normals.push_back(V3f(1, 0, 0));
    // A marker value: with four normals for three positions the output must stay untouched,
    // although Deform still returns true.
    std::vector<V3f> other{V3f(9, 9, 9)};
    EXPECT_TRUE(mesh.Deform(nullptr, &other, nullptr));
    EXPECT_EQ(other, std::vector<V3f>{V3f(9, 9, 9)});
}

TEST(N3DMeshSkin, ABoundMeshNeverDeforms) {
    N3DNode node, bone;
    bone.SetTranslation(V3f(5, 5, 5));
    N3DMesh mesh;
    mesh.positions = {V3f(1, 2, 3)};
    mesh.boundNode = &node;
    auto* map = new N3DWeightMap;
    map->node = &bone;
    map->vertices = {0};
    map->weights = {1.0f};
    mesh.weightMaps.push_back(map);
    EXPECT_EQ(&mesh.GetCurrentPositions(), &mesh.positions);
    auto* shape = new N3DShape;
    shape->weight = 1.0f;
    shape->positionDeltas = {V3f(1, 0, 0)};
    mesh.shapeManager->AddShape(shape);
    // The shape delta alone gives (1, 2, 3) + (1, 0, 0) = (2, 2, 3); the bone's offset of 5 must
    // not appear, even though its map has full weight.
    EXPECT_EQ(mesh.GetCurrentPositions(), std::vector<V3f>{V3f(2, 2, 3)});
    EXPECT_TRUE(mesh.deformedPositions.empty());
}

TEST(N3DMeshSkin, FourStrongestInfluencesKept) {
    N3DNode nodes[6];
    N3DMesh mesh;
    mesh.positions = {V3f(0, 0, 0), V3f(1, 0, 0)};
    // Vertex 0: five influences, the fifth (0.5) replacing the weakest (0.1); vertex 1: a fifth weaker than
    // all four is dropped; a zero weight is never stored.
    const float w0[] = {0.3f, 0.1f, 0.2f, 0.4f, 0.5f, 0.0f};
    const float w1[] = {0.4f, 0.3f, 0.2f, 0.25f, 0.1f, 0.0f};
    for (int i = 0; i < 6; ++i) {
        auto* map = new N3DWeightMap;
        map->node = &nodes[i];
        map->vertices = {0, 1};
        map->weights = {w0[i], w1[i]};
        mesh.weightMaps.push_back(map);
    }
    auto* again = new N3DWeightMap;  // a second map of node 0 adds to its slot
    again->node = &nodes[0];
    again->vertices = {1};
    again->weights = {0.15f};
    mesh.weightMaps.push_back(again);
    ASSERT_TRUE(mesh.influences.Build(true));
    const SVertexInfluence& e0 = mesh.influences.entries[0];
    EXPECT_EQ(e0.nodes[0], &nodes[0]);
    // The replacement takes over the slot of the weakest entry, so slots stay in order of arrival
    // and are not sorted by weight.
    EXPECT_EQ(e0.nodes[1], &nodes[4]);
    EXPECT_EQ(e0.nodes[2], &nodes[2]);
    EXPECT_EQ(e0.nodes[3], &nodes[3]);
    const SVertexInfluence& e1 = mesh.influences.entries[1];
    EXPECT_EQ(e1.nodes[0], &nodes[0]);
    EXPECT_EQ(e1.nodes[3], &nodes[3]);
    // Node 0 has 0.4 + 0.15 = 0.55 at vertex 1. The kept weights 0.55, 0.3, 0.2 and 0.25 add up to
    // 1.3, and each is divided by that sum.
    EXPECT_NEAR(e1.weights[0], 0.55f / 1.3f, 1e-6f);
    for (const SVertexInfluence& e : mesh.influences.entries) {
        EXPECT_NEAR(e.weights[0] + e.weights[1] + e.weights[2] + e.weights[3], 1.0f, 1e-6f);
        for (auto* r : e.records) EXPECT_EQ(r, nullptr);
    }
    // A list that belongs to no mesh has nothing to build from and reports false.
    CNodePerVertexList orphan;
    EXPECT_FALSE(orphan.Build(true));
}

TEST(N3DMeshSkin, DominantNodesAndTies) {
    N3DNode a, b, c;
    N3DMesh mesh;
    mesh.positions = {V3f(0, 0, 0), V3f(1, 0, 0), V3f(0, 1, 0), V3f(1, 1, 0)};
    mesh.indices = {0, 1, 2, 1, 3, 2};
    auto add = [&](N3DNode* n, std::vector<int32_t> v, std::vector<float> w) {
        auto* map = new N3DWeightMap;
        map->node = n;
        map->vertices = std::move(v);
        map->weights = std::move(w);
        mesh.weightMaps.push_back(map);
    };
    add(&a, {0, 1, 2}, {0.5f, 0.5f, 0.2f});
    add(&b, {0, 1, 3}, {0.5f, 0.7f, 0.0f});  // tie on 0: the earlier map wins; 0 never assigns
    add(nullptr, {3}, {1.0f});
    add(&c, {2}, {0.3f});
    mesh.AssignDominantNodes();
    EXPECT_EQ(mesh.vertexDominantNodes, (std::vector<N3DNode*>{&a, &b, &c, nullptr}));
    // Both triangles contain vertex 1, where b has 0.7, the largest weight at any of their
    // corners.
    EXPECT_EQ(mesh.triangleDominantNodes, (std::vector<N3DNode*>{&b, &b}));
    // The size is checked before the lookup below, because operator[] would add a missing key.
    EXPECT_EQ(mesh.trianglesByNode.size(), 1u);
    EXPECT_EQ(mesh.trianglesByNode[&b], (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(mesh.weightMapsByNode.size(), 3u);
    std::vector<uint8_t> marks;
    mesh.MarkTrianglesOfNodes({nullptr, &b}, marks);
    EXPECT_EQ(marks, (std::vector<uint8_t>{1, 1}));
    // The marks are rewritten on each call: a owns no triangle, so the ones left by the previous
    // call must become zeros.
    mesh.MarkTrianglesOfNodes({&a}, marks);
    EXPECT_EQ(marks, (std::vector<uint8_t>{0, 0}));

    N3DMesh zero;
    zero.positions = mesh.positions;
    zero.indices = mesh.indices;
    auto* map = new N3DWeightMap;
    map->node = &a;
    map->vertices = {0, 1, 2, 3};
    map->weights = {0, 0, 0, 0};
    zero.weightMaps.push_back(map);
    zero.AssignDominantNodes();
    EXPECT_EQ(zero.vertexDominantNodes, (std::vector<N3DNode*>(4, nullptr)));
    EXPECT_TRUE(zero.trianglesByNode.empty());

    N3DMesh rigid;
    rigid.positions = mesh.positions;
    rigid.indices = mesh.indices;
    // With no weight maps, the bound node owns the triangles.
    rigid.boundNode = &c;
    rigid.AssignDominantNodes();
    EXPECT_EQ(rigid.triangleDominantNodes, (std::vector<N3DNode*>{&c, &c}));
    EXPECT_EQ(rigid.trianglesByNode[&c], (std::vector<int32_t>{0, 1}));
    // A mesh without assigned triangles leaves the caller's marks as they were, rather than
    // clearing them.
    std::vector<uint8_t> untouched{7};
    N3DMesh empty;
    empty.MarkTrianglesOfNodes({&a}, untouched);
    EXPECT_EQ(untouched, std::vector<uint8_t>{7});
}
