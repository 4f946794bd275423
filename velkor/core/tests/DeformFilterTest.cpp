// Deform meshes, their vertex arrays and filter chains: morphing and skinning against a numpy model of
// the arithmetic, the lazy evaluation of the chains, and the filters' own cases.
#include <gtest/gtest.h>

#include <boost/signals2/signal.hpp>

#include <cstdio>
#include <random>
#include <set>

#include "testkit/NonFiniteFloats.h"
#include "testkit/PythonOracle.h"
#include "velkor/core/VKCDeformFilterBase.h"
#include "velkor/core/VKCDeformItem.h"
#include "velkor/core/VKCNodeT.h"
#include "velkor/core/VKFindNode.h"
#include "velkor/core/tests/DeformTestKit.h"
#include "velkor/core/tests/VelkorTestKit.h"

using namespace Velkor;
using namespace velkortest;
using Imath::V3f;

namespace {

// Nine significant digits are enough to bring any finite float back exactly, so numpy's float32
// arrays start from the same bits as the filters do.
std::string F(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", double(v));
    return buf;
}

std::string D(double v) { return Num(v); }

// Writes a flat list of components, which the Python side cuts into rows of three. While s holds
// just the opening bracket its size is 1, so the first vector gets no leading comma.
std::string Vecs(const VKDVec3fVector& values) {
    std::string s = "[";
    for (const auto& v : values) s += (s.size() > 1 ? "," : "") + F(v.x) + "," + F(v.y) + "," + F(v.z);
    return s + "]";
}

// Goes row by row, i = 7 being m[1][3], which is the order numpy's reshape(4, 4) reads. Points are
// row vectors here, so a translation sits in the last row.
std::string Matrix(const M44d& m) {
    std::string s = "[";
    for (int i = 0; i < 16; ++i) s += (i ? "," : "") + D(m[i / 4][i % 4]);
    return s + "]";
}

// Finds the skin filter only when it ends the chain; with an item filter added behind it, as in
// LiveSourceItem, the cast gives null.
std::shared_ptr<VKCSkinMeshFilter> SkinFilterOf(const VKCDeformMesh& mesh) {
    return std::dynamic_pointer_cast<VKCSkinMeshFilter>(mesh.GetDeformVertexArray()->GetLastFilter());
}

// Reads one JSON line, morphs, then skins, and prints three lines: matrices, positions, normals.
// Products are taken in float64, but each sum goes back to float32 after every delta and
// influence, so the order of shapes and skins can alter the last bits. A row vector passes through
// bind matrix, applied scale, bone world and inverse mesh world in turn. Positions get the
// projective divide; normals use the upper 3x3 part and are normalised at the end, with zero
// length left at zero.
const char* kSkinningModel = R"PY(
import sys, json
import numpy as np
f32, f64 = np.float32, np.float64
d = json.loads(sys.stdin.readline())
pos = np.array(d['pos'], dtype=f32).reshape(-1, 3)
nor = np.array(d['nor'], dtype=f32).reshape(-1, 3)
n = len(pos)
for sh in d['shapes']:
    w = sh['w']
    for v, dp, dn in zip(sh['v'], np.array(sh['dp'], dtype=f32).reshape(-1, 3), np.array(sh['dn'], dtype=f32).reshape(-1, 3)):
        if v >= n:
            continue
        pos[v] = (pos[v].astype(f64) + w * dp.astype(f64)).astype(f32)
        nor[v] = (nor[v].astype(f64) + w * dn.astype(f64)).astype(f32)
P = np.zeros((n, 3), dtype=f32)
N = np.zeros((n, 3), dtype=f32)
mats = []
for sk in d['skins']:
    K = np.array(sk['K']).reshape(4, 4)
    S = np.diag(sk['S'] + [1.0])
    B = np.array(sk['B']).reshape(4, 4)
    W = np.array(sk['W']).reshape(4, 4)
    M = K @ S @ B @ np.linalg.inv(W)
    mats.append(M)
    for v, w in zip(sk['v'], sk['w']):
        if v >= n:
            continue
        x = pos[v].astype(f64)
        m = nor[v].astype(f64)
        dd = x[0] * M[0, 3] + x[1] * M[1, 3] + x[2] * M[2, 3] + M[3, 3]
        p = [(x[0] * M[0, j] + x[1] * M[1, j] + x[2] * M[2, j] + M[3, j]) / dd for j in range(3)]
        q = [m[0] * M[0, j] + m[1] * M[1, j] + m[2] * M[2, j] for j in range(3)]
        P[v] = (P[v].astype(f64) + w * np.array(p)).astype(f32)
        N[v] = (N[v].astype(f64) + w * np.array(q)).astype(f32)
L = np.sqrt((N * N).sum(axis=1, dtype=f32)).astype(f32)
N = np.where(L[:, None] > 0, N / np.where(L > 0, L, 1)[:, None], N).astype(f32)
fmt = lambda a: ' '.join(repr(float(x)) for x in np.asarray(a).flatten())
print(fmt(np.array(mats)))
print(fmt(P))
print(fmt(N))
)PY";

} // namespace

// A random item of 1,000 vertices, ten bones and two shapes, morphed, sized, posed and moved; its vertices
// against numpy's reading of the same arithmetic.
TEST(VelkorDeformSkinning, PosedAndMorphedVerticesEqualTheNumpyModel) {
    // A fixed seed repeats the same item on each run with the same standard library, so a failure
    // can be reproduced.
    std::mt19937_64 engine(20261219);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(engine); };
    // The four parts are not brought to unit length here. The model is given matrices read back
    // from the objects, so whatever VKDLocation makes of such a quaternion reaches both sides.
    auto rotation = [&] { return Quatd(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)); };
    std::vector<BoneRow> rows{{"hips", -1, At(0, 0, 0)}};
    // Row i draws its parent from 0 to i - 1, so a parent always comes before its children and no
    // cycle can form. Row 1 always hangs from the hips.
    for (int i = 1; i < 10; ++i)
        rows.push_back({"bone" + std::to_string(i), int(engine() % size_t(i)),
                        VKDLocation(V3d(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)), rotation())});
    StoredItem stored(rows);
    constexpr uint32_t kVertices = 1000;
    VKDVec3fVector positions, normals;
    for (uint32_t v = 0; v < kVertices; ++v) {
        positions.emplace_back(float(uniform(-1, 1)), float(uniform(-1, 1)), float(uniform(-1, 1)));
        normals.emplace_back(float(uniform(-1, 1)), float(uniform(-1, 1)), float(uniform(-1, 1)));
    }
    const VKDName mesh = stored.AddMesh("body", positions, normals,
                                        VKDLocation(V3d(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)), rotation()));
    // Up to four influences a vertex, weights as they come (not summing to 1); every tenth vertex none.
    std::vector<VKDWeightMap> weights(10);
    for (uint32_t v = 0; v < kVertices; ++v) {
        // Leaves vertices 3, 13, 23 and so on without influence; the loop near the end of the test
        // expects them at the origin.
        if (v % 10 == 3) continue;
        const size_t influences = 1 + engine() % 4;
        // The same bone can be drawn twice for a vertex. The second weight then replaces the
        // first, so a vertex may end up with fewer influences than drawn.
        for (size_t k = 0; k < influences; ++k) weights[engine() % 10][v] = uniform(0.05, 0.9);
    }
    // The last valid index is 999, so 1000 is the first one past the array. The model leaves out
    // such indices with its own v >= n test.
    weights[2][kVertices] = 0.5;  // past the array: skipped
    weights[5][kVertices + 77] = 1.0;
    for (size_t b = 0; b < 10; ++b) {
        M44d bind = VKDLocation(V3d(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)), rotation()).ToMatrix();
        // Scale, bone and mesh matrices are affine, so this column reaches the product unchanged
        // and the divisor is 1 + 0.01x - 0.02y + 0.015z. Morphed coordinates stay below 1.28 in
        // size, which keeps it within 0.06 of 1, far from a division by zero.
        if (b == 4) {  // a projective column: the divide is part of the arithmetic
            bind[0][3] = 0.01;
            bind[1][3] = -0.02;
            bind[2][3] = 0.015;
        }
        stored.AddSkin(mesh, b, weights[b], bind);
    }
    VKDShapeDeltas deltas[2];
    // Repeated indices overwrite each other, so a shape has at most 300 deltas inside the array,
    // plus the one past its end, which has to be skipped.
    for (int s = 0; s < 2; ++s) {
        for (int k = 0; k < 300; ++k)
            deltas[s][uint32_t(engine() % kVertices)] = {V3f(float(uniform(-0.3, 0.3)), float(uniform(-0.3, 0.3)),
                                                             float(uniform(-0.3, 0.3))),
                                                         V3f(float(uniform(-0.3, 0.3)), 0.125f, -0.25f)};
        deltas[s][kVertices + 5] = {V3f(9, 9, 9), V3f(9, 9, 9)};
    }
    const VKDName smile = stored.AddShape("smile", mesh, deltas[0]);
    const VKDName frown = stored.AddShape("frown", mesh, deltas[1]);

    const auto item = stored.Deform();
    ASSERT_EQ(item->GetDeformMeshes().size(), 1u);
    const auto& deformMesh = *item->GetDeformMeshes()[0];
    // Together with the overall scale this gives bone 3 an applied scale of (1.875, 0.9375,
    // 1.5625). Unequal axes make the place of the scale in the matrix product matter.
    item->SetBoneScales({{stored.bones[3], V3d(1.5, 0.75, 1.25)}});
    item->SetScale(1.25);
    // One weight is negative, since weights are plain factors and a shape may be pushed the other
    // way.
    item->SetShapeWeights({{smile, 0.625}, {frown, -0.3}});
    // Posing comes after scaling and changes rotations only, because the positions read here
    // already carry the scales. The root is left out: it shares the item's placement, which
    // SetWorldLocation moves below.
    for (size_t b = 1; b < 10; ++b) {
        const auto bone = FindNodeById(item->GetRootBone(), stored.bones[b]);
        ASSERT_TRUE(bone);
        bone->SetLocation(VKDLocation(bone->GetLocation().GetPosition(), rotation()));
    }
    item->SetWorldLocation(VKDLocation(V3d(0.5, -0.25, 0.75), rotation()));
    // Update marks the arrays dirty without computing anything. The chain runs on the GetPositions
    // call below, and GetNormals then reads the result of that same run.
    item->Update();

    const auto& outPositions = deformMesh.GetVertexArray()->GetPositions();
    const auto& outNormals = deformMesh.GetVertexArray()->GetNormals();
    ASSERT_EQ(outPositions.size(), kVertices);
    ASSERT_EQ(outNormals.size(), kVertices);

    // Taking the skins from the filter hands them to the model in the order in which the filter
    // adds them up, which matters because of the rounding after each influence.
    const auto skins = SkinFilterOf(deformMesh)->GetSkins();
    ASSERT_EQ(skins.size(), 10u);
    std::string json = "{\"pos\":" + Vecs(positions) + ",\"nor\":" + Vecs(normals) + ",\"shapes\":[";
    // Must repeat the weights given to SetShapeWeights, in the order in which the shapes were
    // added.
    const double shapeWeights[2] = {0.625, -0.3};
    for (int s = 0; s < 2; ++s) {
        std::string v, dp, dn;
        for (const auto& [vertex, delta] : deltas[s]) {
            v += (v.empty() ? "" : ",") + std::to_string(vertex);
            dp += (dp.empty() ? "" : ",") + F(delta.first.x) + "," + F(delta.first.y) + "," + F(delta.first.z);
            dn += (dn.empty() ? "" : ",") + F(delta.second.x) + "," + F(delta.second.y) + "," + F(delta.second.z);
        }
        json += std::string(s ? "," : "") + "{\"w\":" + D(shapeWeights[s]) + ",\"v\":[" + v + "],\"dp\":[" + dp +
                "],\"dn\":[" + dn + "]}";
    }
    json += "],\"skins\":[";
    for (size_t k = 0; k < skins.size(); ++k) {
        const auto bone = skins[k]->GetBone();
        // Scale, bone location and mesh location are read from the live objects. What is compared
        // is therefore how the filters combine them; how bones arrive at their locations is
        // covered by the bone tests.
        const V3d& s = bone->GetAppliedScale();
        std::string v, w;
        for (const auto& [vertex, weight] : skins[k]->GetWeights()) {
            v += (v.empty() ? "" : ",") + std::to_string(vertex);
            w += (w.empty() ? "" : ",") + D(weight);
        }
        json += std::string(k ? "," : "") + "{\"K\":" + Matrix(skins[k]->GetSourceSkin()->GetBindMatrix()) + ",\"S\":[" +
                D(s.x) + "," + D(s.y) + "," + D(s.z) + "],\"B\":" + Matrix(bone->GetWorldLocation().ToMatrix()) +
                ",\"W\":" + Matrix(deformMesh.GetWorldLocation().ToMatrix()) + ",\"v\":[" + v + "],\"w\":[" + w + "]}";
    }
    json += "]}";
    // The script reads a single line, so the whole scene has to travel as one string without line
    // breaks.
    const auto answer = testkit::RunPython(kSkinningModel, {json});
    ASSERT_EQ(answer.size(), 3u);
    const auto matrices = Parse(answer[0]), modelPositions = Parse(answer[1]), modelNormals = Parse(answer[2]);
    // Ten matrices of 16 fields each.
    ASSERT_EQ(matrices.size(), 160u);
    for (size_t k = 0; k < skins.size(); ++k)
        ExpectNear(MatrixFields(skins[k]->GetMatrix()), {matrices.begin() + 16 * long(k), matrices.begin() + 16 * long(k + 1)},
                   1e-9, "skinning matrix " + std::to_string(k));
    ASSERT_EQ(modelPositions.size(), 3u * kVertices);
    ASSERT_EQ(modelNormals.size(), 3u * kVertices);
    // Counts the differing components among 6,000 and reports once, where a check on each would
    // flood the output after a single wrong matrix.
    int far = 0;
    for (uint32_t v = 0; v < kVertices; ++v)
        for (int j = 0; j < 3; ++j) {
            if (std::fabs(outPositions[v][j] - modelPositions[3 * v + j]) > 1e-5) ++far;
            if (std::fabs(outNormals[v][j] - modelNormals[3 * v + j]) > 1e-5) ++far;
        }
    EXPECT_EQ(far, 0) << "components further than 1e-5 from the model";
    // Exact zeros are expected: the sums start at zero, no influence adds to them, and a normal of
    // zero length is not divided.
    for (uint32_t v = 3; v < kVertices; v += 10) {
        EXPECT_EQ(outPositions[v], V3f(0, 0, 0)) << "unweighted vertex " << v;
        EXPECT_EQ(outNormals[v], V3f(0, 0, 0));
    }
    EXPECT_NEAR(outNormals[0].length(), 1.0f, 1e-6);
}

namespace {

// A stored vertex array that can announce a change, as a live source could.
class SignallingVertexArray final : public VKIVertexArray {
public:
    SignallingVertexArray(const VKDVec3fVector& positions, const VKDVec3fVector& normals)
        : positions(positions), normals(normals) {}
    int32_t GetVertexCount() const override { return int32_t(positions.size()); }
    const VKDVec3fVector& GetPositions() const override { return positions; }
    const VKDVec3fVector& GetNormals() const override { return normals; }
    const VKDVec2fVector& GetUVs() const override { return uvs; }
    // An offset of 100 is easy to recognise, so a result of 101 for vertex 1 shows that the call
    // was forwarded here.
    int32_t GetNextLinkIndex(int32_t vertex) const override { return vertex + 100; }
    boost::signals2::connection ConnectChanged(const std::function<void()>& slot) override { return changed.connect(slot); }

    VKDVec3fVector positions, normals;
    // One entry for two vertices: a UV count of 1 can then only have come from this list, not from
    // the vertex count.
    VKDVec2fVector uvs{Imath::V2f(0.5f, 0.25f)};
    boost::signals2::signal<void()> changed;
};

// A deform item over a source that can change, with one bone at the identity holding both vertices
// at weight 1. Skinning thus returns the positions as they are and brings the normals to unit
// length. The counter's filter is last in the chain and tells how often the chain has run.
struct LiveSourceItem {
    std::shared_ptr<SignallingVertexArray> array = std::make_shared<SignallingVertexArray>(
        VKDVec3fVector{V3f(1, 2, 3), V3f(-1, 0, 0.5f)}, VKDVec3fVector{V3f(0, 0, 2), V3f(0, 1, 0)});
    std::shared_ptr<CountingItemFilter> counter = std::make_shared<CountingItemFilter>();
    std::shared_ptr<VKCDeformItem> item;

    LiveSourceItem() {
        auto stored = std::make_shared<VKC3DItem>();
        VKDPresetNode rootPreset;
        rootPreset.name = NewName("root");
        auto root = std::make_shared<VKCBoneNode>(rootPreset);
        stored->SetBoneRoot(root);
        auto mesh = std::make_shared<VKCMesh>(VKDLocation());
        mesh->SetName(NewName("m"));
        mesh->SetVertexArray(array);
        stored->SetMeshes({mesh});
        VKDPresetSkin skin;
        skin.meshName = mesh->GetName();
        skin.boneName = rootPreset.name;
        // Without weights the vertices would collapse to the origin, and the position checks could
        // not show that source data came through.
        skin.SetWeightInfo({{0, 1.0}, {1, 1.0}});
        stored->SetSkins({CreateSkin(skin)});
        item = std::dynamic_pointer_cast<VKCDeformItem>(CreateDeformItem(stored));
        item->SetItemFilters({counter});
    }
    const VKIVertexArray& Array() const { return *item->GetDeformMeshes()[0]->GetVertexArray(); }
};

} // namespace

TEST(VelkorDeformVertexArray, TheChainRunsOncePerDirtyReadForBothLists) {
    LiveSourceItem live;
    const auto& array = live.Array();
    int told = 0;
    // Connected after the item is complete, so changes made while building it are not counted.
    auto told_ = live.item->GetDeformMeshes()[0]->GetDeformVertexArray()->ConnectChanged([&] { ++told; });
    array.GetPositions();
    array.GetPositions();
    array.GetNormals();
    EXPECT_EQ(live.counter->runs, 1) << "the first read runs the chain, the next ones read the cache";

    // Fires the signal with the lists unchanged: the notice alone marks the array dirty, with no
    // comparison of values.
    live.array->changed();
    EXPECT_EQ(told, 1) << "a source change marks the array dirty at once";
    EXPECT_EQ(live.counter->runs, 1) << "and runs nothing until read";
    array.GetNormals();
    array.GetPositions();
    EXPECT_EQ(live.counter->runs, 2) << "a read of the normals refreshes the positions too";

    // Each Update tells the listeners, even when the array is already dirty, which takes told from
    // 1 to 3. The two together cost one run at the next read, the third in all.
    live.item->Update();
    live.item->Update();
    EXPECT_EQ(told, 3);
    EXPECT_EQ(live.counter->runs, 2);
    EXPECT_EQ(array.GetPositions()[0], V3f(1, 2, 3));
    EXPECT_EQ(array.GetNormals()[0], V3f(0, 0, 1)) << "skinned normals come out normalised";
    EXPECT_EQ(live.counter->runs, 3);

    EXPECT_EQ(array.GetVertexCount(), 2);
    EXPECT_EQ(array.GetUVs().size(), 1u) << "forwarded to the source";
    EXPECT_EQ(array.GetNextLinkIndex(1), 101);
}

TEST(VelkorDeformVertexArray, ResetLeavesTheSourceFilterAndAddFilterNeedsBothEnds) {
    LiveSourceItem live;
    const auto vertices = live.item->GetDeformMeshes()[0]->GetDeformVertexArray();
    ASSERT_TRUE(std::dynamic_pointer_cast<CountingMeshFilter>(vertices->GetLastFilter()));
    // The source stays silent about this change, so the MarkDirty call below is what guarantees a
    // fresh run.
    live.array->positions = {V3f(5, 6, 7), V3f(0.5f, 0.25f, 0)};
    live.array->normals = {V3f(0, 3, 0), V3f(1, 1, 1)};
    vertices->ResetFilters();
    EXPECT_TRUE(std::dynamic_pointer_cast<VKCDeformSourceFilter>(vertices->GetLastFilter()));
    EXPECT_FALSE(vertices->GetLastFilter()->GetInput());
    vertices->MarkDirty();
    // Normalising belongs to the skin filter, which the reset removed, so the normal (0, 3, 0)
    // keeps its length of 3.
    EXPECT_EQ(vertices->GetPositions(), live.array->positions) << "stored positions unchanged";
    EXPECT_EQ(vertices->GetNormals(), live.array->normals) << "stored normals, not normalised";
    // A null filter is ignored and the chain keeps its source filter as the last one.
    vertices->AddFilter(nullptr);
    EXPECT_TRUE(std::dynamic_pointer_cast<VKCDeformSourceFilter>(vertices->GetLastFilter()));

    // Without a source there is no first filter for others to draw from, so AddFilter drops what
    // it is given, and reads give empty lists or 0.
    VKCDeformVertexArray empty(nullptr);
    EXPECT_FALSE(empty.GetLastFilter());
    empty.AddFilter(std::make_shared<VKCSkinMeshFilter>());
    EXPECT_FALSE(empty.GetLastFilter()) << "no chain to add to";
    EXPECT_TRUE(empty.GetPositions().empty());
    EXPECT_TRUE(empty.GetNormals().empty());
    EXPECT_TRUE(empty.GetUVs().empty());
    EXPECT_EQ(empty.GetVertexCount(), 0);
    EXPECT_EQ(empty.GetNextLinkIndex(0), 0);
}

TEST(VelkorDeformMesh, ForwardsTheStoredMeshAndStandsAtItsModelLocation) {
    StoredItem stored({{"root", -1, At(0, 0, 0)}});
    const VKDLocation where(V3d(1, 2, 3), Quatd(std::cos(0.2), 0, 0, std::sin(0.2)));
    stored.AddMesh("m", {V3f(1, 0, 0)}, {V3f(0, 1, 0)}, where);
    const std::shared_ptr<const VKI3DItem> prototype = Create3DItemFromPreset(stored.preset);
    const auto source = std::const_pointer_cast<VKIMesh>(prototype->GetMeshes()[0]);
    auto itemPlacement = CreatePlacement();
    // The item has to be moved before the mesh is made. Were the stored location taken relative to
    // the item, the mesh would stand at (11, 2, 3) in the world instead of (1, 2, 3).
    itemPlacement->SetLocation(At(10, 0, 0));
    VKCDeformMesh mesh(source, itemPlacement);
    EXPECT_TRUE(mesh.GetName().Equals(source->GetName()));
    EXPECT_EQ(mesh.GetVertexCount(), 1);
    EXPECT_EQ(mesh.GetFaceArray(), source->GetFaceArray());
    EXPECT_FALSE(mesh.GetNode());
    EXPECT_FALSE(mesh.GetSecondNode());
    ExpectSameLocation(mesh.GetWorldLocation(), where, 1e-12, "set in the world once, at the item's place");
    EXPECT_EQ(mesh.GetModelLocation(), mesh.GetLocation());
    EXPECT_EQ(mesh.GetPlacement()->GetParent(), itemPlacement);

    // With no stored mesh each forwarded getter falls back to an empty value, and changing the
    // filters of a missing vertex array does nothing.
    VKCDeformMesh bare(nullptr, itemPlacement);
    EXPECT_TRUE(bare.GetName().GetUuid().IsNil());
    EXPECT_EQ(bare.GetVertexCount(), 0);
    EXPECT_EQ(bare.GetFaceCount(), 0);
    EXPECT_EQ(bare.GetMeshFlags(), 0);
    EXPECT_FALSE(bare.GetVertexArray());
    EXPECT_FALSE(bare.GetFaceArray());
    EXPECT_TRUE(bare.GetMaterials().empty());
    bare.AddFilter(std::make_shared<VKCSkinMeshFilter>());
    bare.ResetFilters();
}

namespace {

// A fixed vertex list behind a source filter, for testing one mesh filter without an item around
// it.
struct Chain {
    std::shared_ptr<VKIVertexArray> source;
    std::shared_ptr<VKIMeshDeformFilter> input;
    explicit Chain(const VKDVec3fVector& positions, const VKDVec3fVector& normals) {
        VKDPresetVertexArray preset;
        preset.SetPositions(positions);
        preset.SetNormals(normals);
        source = std::make_shared<VKCVertexArray>(preset);
        input = std::make_shared<VKCDeformSourceFilter>(source);
    }
    // Connects the filter to the source and pulls once. Nothing is cached here, so weights or
    // skins changed between two calls show in the next result.
    VKDVertexData Run(VKIMeshDeformFilter& filter) {
        filter.SetInput(input);
        VKDVertexData out;
        filter.GetOutput(out);
        return out;
    }
};

std::shared_ptr<VKIShape> Shape(const VKDName& name, const VKDName& mesh, const VKDShapeDeltas& deltas) {
    VKDPresetShape preset;
    preset.name = name;
    preset.meshName = mesh;
    preset.deltas = deltas;
    return std::make_shared<VKCShape>(preset);
}

} // namespace

TEST(VelkorShapeFilter, WeightedDeltasAddUpAndZeroRestoresTheInput) {
    // Five equal vertices, so any difference in the output comes from a delta. Shape a aims at
    // vertex 3 and at 9, which is past the end; b shares vertex 3 and also moves 0; c belongs to
    // another mesh.
    const VKDVec3fVector positions(5, V3f(0.1f, 0.2f, 0.3f)), normals(5, V3f(0, 0, 1));
    Chain chain(positions, normals);
    const VKDName meshName = NewName("m"), a = NewName("a"), b = NewName("b"), c = NewName("c");
    auto shapes = std::vector<std::shared_ptr<VKIShape>>{
        Shape(a, meshName, {{3, {V3f(2, 0, 0), V3f(0, 2, 0)}}, {9, {V3f(5, 5, 5), V3f(5, 5, 5)}}}),
        Shape(b, meshName, {{3, {V3f(0, 0, 4), V3f(0, 0, 0)}}, {0, {V3f(1, 1, 1), V3f(0, 0, 0)}}}),
        Shape(c, NewName("other mesh"), {{3, {V3f(100, 0, 0), V3f(0, 0, 0)}}})};
    VKCShapeDeformFilter itemFilter(shapes);
    EXPECT_EQ(itemFilter.GetWeights().size(), 3u);
    auto mesh = std::make_shared<VKCMesh>(VKDLocation());
    mesh->SetName(meshName);
    auto filter = std::dynamic_pointer_cast<VKCShapeMeshFilter>(itemFilter.CreateMeshFilter(mesh));
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->GetShapes().size(), 2u) << "only the shapes that target the mesh";
    EXPECT_EQ(chain.Run(*filter).positions, positions) << "all weights start at 0";

    // The mesh filter was created before this call, yet follows the item filter's new weights.
    // Half of (2, 0, 0) moves x by 1.
    itemFilter.SetWeights({{a, 0.5}});
    auto out = chain.Run(*filter);
    // The sum is taken in double and rounded to float once, as the filter does it; an exact
    // comparison depends on that.
    EXPECT_EQ(out.positions[3], V3f(float(0.1f + 1.0), 0.2f, 0.3f));
    EXPECT_EQ(out.normals[3], V3f(0, 1, 1)) << "normals moved, not renormalised";
    EXPECT_EQ(out.positions.size(), 5u) << "a delta past the array is left out";
    // The map replaces the whole set of weights, so a has to be named again to stay at 0.5. Vertex
    // 3 then gets 0.5 * 2 on x and 0.25 * 4 on z.
    itemFilter.SetWeights({{a, 0.5}, {b, 0.25}});
    out = chain.Run(*filter);
    EXPECT_EQ(out.positions[3], V3f(float(0.1f + 1.0), 0.2f, float(0.3f + 1.0))) << "two shapes on one vertex add";
    EXPECT_EQ(out.positions[0], V3f(float(0.1f + 0.25), float(0.2f + 0.25), float(0.3f + 0.25)));
    // The list has one weight for each shape of this mesh, in shape order, so c has no place in
    // it.
    itemFilter.SetWeights({{b, 0.25}});
    EXPECT_EQ(filter->GetWeightList(), (std::vector<double>{0.0, 0.25})) << "a missing name sets 0.0";
    itemFilter.SetWeights({});
    // Each run adds its deltas to the unchanged input, not to the previous result, so no rounding
    // is left behind once the weights are 0.
    EXPECT_EQ(chain.Run(*filter).positions, positions) << "back to the input exactly";

    // A mesh that no shape names still gets a filter, one that hands its input on; only a null
    // mesh yields none.
    mesh->SetName(NewName("unmatched"));
    auto passThrough = itemFilter.CreateMeshFilter(mesh);
    ASSERT_TRUE(passThrough);
    EXPECT_EQ(chain.Run(*passThrough).positions, positions);
    EXPECT_FALSE(itemFilter.CreateMeshFilter(nullptr));

    VKCShapeMeshFilter noInput(shapes);
    VKDVertexData nothing;
    noInput.GetOutput(nothing);
    EXPECT_TRUE(nothing.positions.empty());
}

namespace {

M44d Translate(double x, double y, double z) { return VKDLocation(V3d(x, y, z), Quatd(1, 0, 0, 0)).ToMatrix(); }

// Bone and mesh both stand at the identity with no scale applied, so the skinning matrix is the
// bind matrix alone. The rig must outlive the run, because its skins do not keep the bone alive.
struct Rig {
    std::shared_ptr<VKCDeformBone> bone = std::make_shared<VKCDeformBone>(CreatePlacement(), CreatePlacement());
    std::shared_ptr<VKIMesh> mesh = std::make_shared<VKCMesh>(VKDLocation());

    std::shared_ptr<VKCDeformSkin> Skin(const VKDWeightMap& weights, const M44d& bind = M44d()) {
        VKDPresetSkin preset;
        preset.SetWeightInfo(weights);
        preset.SetBindMatrix(bind);
        return std::make_shared<VKCDeformSkin>(bone, mesh, CreateSkin(preset));
    }
};

} // namespace

TEST(VelkorSkinFilter, WeightsAsStoredMoveVerticesAndUnweightedOnesGoToTheOrigin) {
    struct Case {
        const char* what;
        std::vector<std::pair<VKDWeightMap, M44d>> skins;
        VKDVec3fVector positions, normals;
        VKDVec3fVector wantPositions, wantNormals;
    };
    // Weights are used as given, without dividing by their sum. Two halves of (2, 0, 0) and (0, 2,
    // 0) give (1, 1, 0), while a lone weight of 0.25 draws (4, 8, -4) in to (1, 2, -1). Normals
    // shrink in the same way but are normalised afterwards, so (0, 5, 0) becomes (0, 1.25, 0) and
    // then (0, 1, 0).
    const std::vector<Case> cases = {
        {"weight 1, identity",
         {{{{0, 1.0}, {1, 1.0}}, M44d()}},
         {V3f(1, 2, 3), V3f(-4, 0, 0.5f)},
         {V3f(0, 0, 3), V3f(3, 4, 0)},
         {V3f(1, 2, 3), V3f(-4, 0, 0.5f)},
         {V3f(0, 0, 1), V3f(0.6f, 0.8f, 0)}},
        {"two halves of two translations",
         {{{{0, 0.5}}, Translate(2, 0, 0)}, {{{0, 0.5}}, Translate(0, 2, 0)}},
         {V3f(0, 0, 0)},
         {V3f(0, 0, 1)},
         {V3f(1, 1, 0)},
         {V3f(0, 0, 1)}},
        {"no weight, and weights past the array",
         {{{{1, 1.0}, {2, 1.0}, {40, 1.0}}, M44d()}},
         {V3f(1, 1, 1), V3f(2, 2, 2)},
         {V3f(0, 1, 0), V3f(0, 1, 0)},
         {V3f(0, 0, 0), V3f(2, 2, 2)},
         {V3f(0, 0, 0), V3f(0, 1, 0)}},
        {"weights not normalised",
         {{{{0, 0.25}}, M44d()}},
         {V3f(4, 8, -4)},
         {V3f(0, 5, 0)},
         {V3f(1, 2, -1)},
         {V3f(0, 1, 0)}},
    };
    for (const auto& c : cases) {
        Chain chain(c.positions, c.normals);
        Rig rig;
        VKCSkinMeshFilter filter;
        for (const auto& [weights, bind] : c.skins) filter.AddSkin(rig.Skin(weights, bind));
        const auto out = chain.Run(filter);
        EXPECT_EQ(out.positions, c.wantPositions) << c.what;
        EXPECT_EQ(out.normals, c.wantNormals) << c.what;
    }
    // A skin added after a run takes part in the next.
    Chain chain({V3f(0, 0, 0)}, {V3f(0, 0, 1)});
    Rig rig;
    VKCSkinMeshFilter growing;
    growing.AddSkin(rig.Skin({{0, 0.5}}, Translate(2, 0, 0)));
    EXPECT_EQ(chain.Run(growing).positions[0], V3f(1, 0, 0));
    growing.AddSkin(rig.Skin({{0, 0.5}}, Translate(0, 2, 0)));
    EXPECT_EQ(chain.Run(growing).positions[0], V3f(1, 1, 0));

    VKCSkinMeshFilter alone;
    // Starts with content, to show that a filter without input empties the lists instead of
    // leaving them as they were.
    VKDVertexData out{{V3f(1, 1, 1)}, {V3f(1, 1, 1)}};
    alone.GetOutput(out);
    EXPECT_TRUE(out.positions.empty() && out.normals.empty()) << "no input: two empty lists";
}

// A bind matrix whose fourth column divides a vertex by 0, by no number or into an infinity, or past
// every float, carries it nowhere: that influence is left out, alone or beside another of the same, and
// the vertex keeps what its other influences give it.
TEST(VelkorSkinFilter, AnInfluenceWithoutAFiniteProjectiveDivideIsLeftOut) {
    // The vertex has y = 1, so its y becomes 1 / divisor. 1e-310 overflows a double, whereas
    // 1e-300 and 1e-39 give 1e300 and 1e39, which a double holds and a float does not. A finite
    // check made in double alone would let those two through.
    std::vector<std::pair<std::string, double>> divisors{{"0", 0.0},
                                                         {"a divide past every double", 1e-310},
                                                         {"a divide past every float", 1e-300},
                                                         {"just past every float", 1e-39},
                                                         {"just past every float, negative", -1e-39}};
    for (const auto& row : testkit::NonFiniteFloats()) divisors.emplace_back(row.what, double(row.value));
    for (const auto& [what, divisor] : divisors) {
        for (const int damaged : {1, 2}) {
            Chain chain({V3f(0, 1, 0)}, {V3f(0, 0, 1)});
            Rig rig;
            M44d projective;
            // The vertex is (0, 1, 0), so with this entry at 0 the divisor is exactly
            // projective[3][3].
            projective[1][3] = 0.0;
            projective[3][3] = divisor;
            VKCSkinMeshFilter filter;
            for (int k = 0; k < damaged; ++k) filter.AddSkin(rig.Skin({{0, 0.5}}, projective));
            // The sound influence gives 0.5 * (2, 1, 0) = (1, 0.5, 0). The weight of those left
            // out is not made up for, or the vertex would land at (2, 1, 0).
            filter.AddSkin(rig.Skin({{0, 0.5}}, Translate(2, 0, 0)));
            const auto out = chain.Run(filter);
            EXPECT_EQ(out.positions[0], V3f(1, 0.5f, 0)) << what << " in " << damaged;
            EXPECT_EQ(out.normals[0], V3f(0, 0, 1)) << what << " in " << damaged;
        }
    }
}

TEST(VelkorDeformSkin, TheMatrixIsKeptUpToDateAndKeptWhenTheBoneIsGone) {
    Rig rig;
    auto skin = rig.Skin({{0, 1.0}});
    EXPECT_EQ(skin->GetMatrix(), M44d()) << "everything at the identity";
    // Reading the matrix is what computes it and clears the mark, so this check has to follow
    // GetMatrix.
    EXPECT_FALSE(skin->IsDirty());
    rig.bone->SetLocation(At(1, 0, 0));
    EXPECT_TRUE(skin->IsDirty()) << "the bone's placement moved";
    EXPECT_EQ(skin->GetMatrix(), Translate(1, 0, 0));
    EXPECT_EQ(skin->GetWeights(), (VKDWeightMap{{0, 1.0}}));
    rig.bone.reset();
    // Marked by hand, because a matrix that is still current would be returned from the cache
    // whether or not the bone exists.
    skin->MarkDirty();
    EXPECT_FALSE(skin->GetBone());
    EXPECT_EQ(skin->GetMatrix(), Translate(1, 0, 0)) << "a gone bone leaves the last matrix";
    // Nothing could be recomputed without the bone, so the mark stays.
    EXPECT_TRUE(skin->IsDirty());
}

TEST(VelkorDeformSkin, AnAppliedScaleScalesTheBindSpaceOffsets) {
    StoredItem stored({{"root", -1, At(0, 0, 0)}, {"arm", 0, At(0, 1, 0)}});
    const VKDName mesh = stored.AddMesh("m", {V3f(1, 0, 0), V3f(0, 0, 1)}, {V3f(0, 1, 0), V3f(0, 1, 0)});
    stored.AddSkin(mesh, 0, {{0, 1.0}});
    // This bind matrix takes the arm's rest position (0, 1, 0) back out, and the next skin leaves
    // it in. Both hold vertex 1 at weight 1, so their results add up.
    stored.AddSkin(mesh, 1, {{1, 1.0}}, Translate(0, -1, 0));
    stored.AddSkin(mesh, 1, {{1, 1.0}});
    auto item = stored.Deform();
    const auto& vertices = *item->GetDeformMeshes()[0]->GetVertexArray();
    EXPECT_EQ(vertices.GetPositions()[0], V3f(1, 0, 0));
    // No Update follows: the bones' change alone makes the next read run the chain again. Vertex 1
    // goes through the first arm skin as (0, -1, 1), doubled to (0, -2, 2), moved to (0, 0, 2).
    // Scaling before the bind matrix would give (0, 1, 2) instead.
    item->SetScale(2.0);
    EXPECT_EQ(item->GetRootBone()->GetAppliedScale(), V3d(2, 2, 2));
    EXPECT_EQ(vertices.GetPositions()[0], V3f(2, 0, 0)) << "scaled in the bone's frame";
    EXPECT_EQ(vertices.GetPositions()[1], V3f(0, 2, 4)) << "(0, 0, 2) and (0, 2, 2) from the arm, now at (0, 2, 0)";
}

TEST(VelkorSkinFilter, SkinsWhoseBoneIsMissingAreLeftOut) {
    StoredItem stored({{"root", -1, At(0, 0, 0)}, {"a", 0, At(0, 1, 0)}});
    const VKDName mesh = stored.AddMesh("m", {V3f(1, 0, 0)}, {V3f(0, 1, 0)});
    stored.AddSkin(mesh, 1, {{0, 1.0}});
    VKDPresetSkin stray;
    stray.meshName = mesh;
    stray.boneName = NewName("nowhere");
    // Works on a copy of the list, which has to be set back into the preset before Deform builds
    // the item from it.
    auto skins = stored.preset.GetSkins();
    skins.push_back(stray);
    stored.preset.SetSkins(skins);
    auto item = stored.Deform();
    EXPECT_EQ(SkinFilterOf(*item->GetDeformMeshes()[0])->GetSkins().size(), 1u);
    // The item still lists the stray skin; it is left out where the mesh's filter is filled. The
    // other one carries (1, 0, 0) along with bone a to (1, 1, 0).
    EXPECT_EQ(item->GetSkins().size(), 2u);
    EXPECT_EQ(item->GetDeformMeshes()[0]->GetVertexArray()->GetPositions()[0], V3f(1, 1, 0));
}
