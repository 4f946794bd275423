// Posing a character frame by frame: a humanoid of 50,000 vertices on the 69 stock bones with four
// influences a vertex; each frame applies a pose, updates the item and reads positions and normals.
// Beside it, a plain matrix-palette skinning loop over packed arrays with the same weights and the same
// bone matrices, as the anchor.
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "velkor/core/VKBoneLayout.h"
#include "velkor/core/VKCDeformItem.h"
#include "velkor/core/VKDHumanoidNames.h"
#include "velkor/core/VKFindNode.h"

using namespace Velkor;
using Imath::V3f;

namespace {

// Times a posed frame of a deform item against a hand-written skinning loop fed with equal data.
// The Humanoid constructor draws bones, vertices, weights and bind matrices once and stores them
// both in the item, through a preset, and in flat arrays for the loop. Both benchmarks share that
// figure, built before their timed loops start. The item's benchmark poses, updates and reads in
// each iteration; the loop's benchmark poses the item once beforehand and times only the palette
// and the vertex pass.
constexpr uint32_t kVertices = 50000;
constexpr int kInfluences = 4;

// Position i means the same bone in bones and binds, and vertex v owns entries 4v to 4v+3 of
// boneOf and weightOf. The plain loop finds its data by position alone, so these orders must stay
// in step.
struct Humanoid {
    std::shared_ptr<VKIDeformItem> item;
    std::vector<VKDName> bones;
    std::vector<VKDPoseData> poses;
    // The same weights packed: four bone numbers and weights a vertex.
    std::vector<int> boneOf;
    std::vector<double> weightOf;
    VKDVec3fVector positions, normals;
    std::vector<M44d> binds;

    Humanoid() {
        std::mt19937_64 engine(69);
        auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(engine); };
        const auto& names = HumanoidBoneNames();
        std::vector<VKDPresetNode> nodes(names.size());
        // Parents come earlier in the list, so no cycle can form. Bone 1 goes straight to bone 0
        // because its modulus would be zero; bone 5 has min(3, 4) = 3 choices: bones 4, 3 and 2.
        for (size_t i = 0; i < names.size(); ++i) {
            bones.push_back(names[i]);
            nodes[i].name = names[i];
            // A tree of short chains: each bone under one of the three before it.
            if (i > 0) nodes[i].parentName = names[i == 1 ? 0 : i - 1 - engine() % std::min<size_t>(3, i - 1)];
            nodes[i].SetLocation(VKDLocation(V3d(uniform(-0.1, 0.1), uniform(0.05, 0.2), uniform(-0.1, 0.1)),
                                             Quatd(1, 0, 0, 0)));
        }
        VKDPreset3DItem preset;
        preset.name = VKDName(Zantor::ZTString("figure"));
        preset.SetBoneNodes(nodes);
        VKDPresetMesh mesh;
        mesh.name = VKDName(Zantor::ZTString("body"));
        for (uint32_t v = 0; v < kVertices; ++v) {
            positions.emplace_back(float(uniform(-1, 1)), float(uniform(0, 2)), float(uniform(-0.3, 0.3)));
            normals.emplace_back(V3f(float(uniform(-1, 1)), float(uniform(-1, 1)), float(uniform(-1, 1))).normalized());
        }
        mesh.GetVertexArray().SetPositions(positions);
        mesh.GetVertexArray().SetNormals(normals);
        preset.SetMeshes({mesh});
        std::vector<VKDWeightMap> weights(names.size());
        for (uint32_t v = 0; v < kVertices; ++v) {
            // With 69 names this gives 1 to 65, so the four neighbouring bones end at 68 at most
            // and bone 0 carries no vertex.
            const size_t first = 1 + engine() % (names.size() - kInfluences);
            double left = 1.0;
            for (int k = 0; k < kInfluences; ++k) {
                // The first three influences each take 20 to 70 percent of what is left and the
                // last takes the rest, so the weights add up to 1: three draws of 0.5 give 0.5,
                // 0.25, 0.125 and 0.125.
                const double w = k + 1 < kInfluences ? left * uniform(0.2, 0.7) : left;
                left -= w;
                weights[first + size_t(k)][v] = w;
                boneOf.push_back(int(first) + k);
                weightOf.push_back(w);
            }
        }
        std::vector<VKDPresetSkin> skins;
        for (size_t b = 0; b < names.size(); ++b) {
            VKDPresetSkin skin;
            skin.meshName = mesh.name;
            skin.boneName = names[b];
            skin.SetWeightInfo(weights[b]);
            M44d bind;
            bind[3][0] = uniform(-0.1, 0.1);
            bind[3][1] = uniform(-1, 0);
            binds.push_back(bind);
            skin.SetBindMatrix(bind);
            skins.push_back(skin);
        }
        preset.SetSkins(skins);
        item = CreateDeformItem(Create3DItemFromPreset(preset));
        for (int p = 0; p < 2; ++p) {
            VKDPoseData pose;
            BoneLayout layout;
            for (const auto& name : bones) {
                const V3d axis = V3d(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)).normalized();
                const double angle = uniform(-0.5, 0.5);
                // The cosine and sine of angle make a unit quaternion that turns by twice angle,
                // so by up to about 1 radian either way.
                layout.emplace(name, VKDLocation(V3d(0, 0, 0), Quatd(std::cos(angle), axis * std::sin(angle))));
            }
            pose.SetBoneLayout(layout);
            poses.push_back(pose);
        }
    }
};

Humanoid& Figure() {
    static Humanoid figure;
    return figure;
}

void BM_DeformItemPoseFrame(benchmark::State& state) {
    auto& figure = Figure();
    // Fetched once, so the reads in the loop count on the item keeping this vertex array across
    // updates.
    const auto vertices = figure.item->GetMeshes()[0]->GetVertexArray();
    size_t frame = 0;
    for (auto _ : state) {
        // Frames alternate between the two poses, so within a run no frame repeats the pose before
        // it.
        ApplyPose(figure.item, figure.poses[frame++ % 2], false);
        figure.item->Update();
        benchmark::DoNotOptimize(vertices->GetPositions().data());
        benchmark::DoNotOptimize(vertices->GetNormals().data());
    }
}
BENCHMARK(BM_DeformItemPoseFrame)->Unit(benchmark::kMillisecond);

// The palette from the posed bones' world matrices, then one pass over the packed vertices.
void BM_PaletteSkinning(benchmark::State& state) {
    auto& figure = Figure();
    ApplyPose(figure.item, figure.poses[0], false);
    std::vector<M44d> world;
    for (const auto& name : figure.bones)
        world.push_back(FindNodeById(figure.item->GetBoneRoot(), name)->GetWorldLocation().ToMatrix());
    const M44d meshInverse =
        InverseOrIdentity(figure.item->GetMeshes()[0]->GetWorldLocation().ToMatrix());
    std::vector<M44d> palette(world.size());
    VKDVec3fVector outPositions(kVertices), outNormals(kVertices);
    for (auto _ : state) {
        // Vectors are rows here, so the product reads left to right: the bind, then the posed
        // bone's world matrix, then back into the mesh's own space.
        for (size_t b = 0; b < world.size(); ++b) palette[b] = figure.binds[b] * world[b] * meshInverse;
        const int* bone = figure.boneOf.data();
        const double* weight = figure.weightOf.data();
        for (uint32_t v = 0; v < kVertices; ++v, bone += kInfluences, weight += kInfluences) {
            const double x = figure.positions[v].x, y = figure.positions[v].y, z = figure.positions[v].z;
            const double a = figure.normals[v].x, b = figure.normals[v].y, c = figure.normals[v].z;
            double p[3] = {0, 0, 0}, n[3] = {0, 0, 0};
            for (int k = 0; k < kInfluences; ++k) {
                const M44d& m = palette[size_t(bone[k])];
                const double w = weight[k];
                // The homogeneous divisor, which is 1 when column 3 of the matrix is 0, 0, 0, 1,
                // as for rotations and shifts. Normals are directions, so they skip both the
                // divisor and the translation in row 3.
                const double d = x * m[0][3] + y * m[1][3] + z * m[2][3] + m[3][3];
                for (int j = 0; j < 3; ++j) {
                    p[j] += w * ((x * m[0][j] + y * m[1][j] + z * m[2][j] + m[3][j]) / d);
                    n[j] += w * (a * m[0][j] + b * m[1][j] + c * m[2][j]);
                }
            }
            outPositions[v] = V3f(float(p[0]), float(p[1]), float(p[2]));
            // Blending differently turned normals shortens them: two unit normals at right angles,
            // weighted 0.5 each, give a length of about 0.71, so the sum is normalized again.
            outNormals[v] = V3f(float(n[0]), float(n[1]), float(n[2])).normalized();
        }
        benchmark::DoNotOptimize(outPositions.data());
        benchmark::DoNotOptimize(outNormals.data());
    }
}
BENCHMARK(BM_PaletteSkinning)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv, {{"BM_DeformItemPoseFrame", "BM_PaletteSkinning"}});
}
