// Crease-angle normals of large meshes beside a plain angle-weighted vertex-normal loop over the same mesh,
// and skinning of a mesh with four influences per vertex beside a plain matrix-palette loop.
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "BenchRatioReporter.h"
#include "n3dcore/mesh/N3DMesh.h"
#include "n3dcore/scene/N3DNode.h"

using namespace N3DCore;
using Imath::M44f;
using Imath::V3f;

namespace {

// A height field with about the given number of triangles.
std::unique_ptr<N3DMesh> MakeMesh(int triangles) {
    // n points per side give 2 * (n - 1)^2 triangles: for 100,000 the root is 223.6, n is 224 and
    // the mesh has 99,458 triangles.
    const int n = int(std::sqrt(double(triangles) / 2.0)) + 1;
    // The fixed seed gives both benchmarks of a pair the same heights.
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    auto mesh = std::make_unique<N3DMesh>();
    mesh->positions.reserve(size_t(n) * size_t(n));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) mesh->positions.emplace_back(float(x), float(y), 0.8f * u(gen));
    for (int y = 0; y + 1 < n; ++y) {
        for (int x = 0; x + 1 < n; ++x) {
            // Points are numbered row by row, and both triangles of a cell share the diagonal a-d
            // and wind the same way. With n = 224 the first cell is a = 0, b = 1, c = 224, d =
            // 225.
            const int a = y * n + x, b = a + 1, c = a + n, d = c + 1;
            mesh->indices.insert(mesh->indices.end(), {a, b, d, a, d, c});
        }
    }
    return mesh;
}

float Angle(const V3f& a, const V3f& b) {
    const double la = a.length(), lb = b.length();
    // An edge of length zero has no direction; returning 0 avoids dividing by zero below.
    if (la == 0.0 || lb == 0.0) return 0.0f;
    // In Imath ^ is the dot product and % the cross product.
    const double c = double(a ^ b) / (la * lb);
    // Rounding can push the cosine of nearly parallel edges just past 1 or -1, where acos returns
    // NaN, so it is clamped first.
    return float(std::acos(c < -1.0 ? -1.0 : c > 1.0 ? 1.0 : c));
}

// The anchor: one angle-weighted normal per vertex, no creases.
void PlainVertexNormals(const std::vector<V3f>& p, const std::vector<int32_t>& idx, std::vector<V3f>& out) {
    // The sums restart from zero on every call, while a vector passed in again keeps its storage.
    out.assign(p.size(), V3f(0.0f));
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
        const V3f &a = p[size_t(idx[t])], &b = p[size_t(idx[t + 1])], &c = p[size_t(idx[t + 2])];
        // Normalizing removes the triangle's area from the weight, leaving only the corner angle.
        // A triangle without area gets a zero normal and so adds nothing, whatever its angles.
        const V3f n = ((b - a) % (c - a)).normalized();
        const float a0 = Angle(b - a, c - a), a1 = Angle(a - b, c - b);
        // The angles of a triangle add up to pi, which saves a third acos.
        const float a2 = float(3.141592653589793 - (double(a0) + double(a1)));
        out[size_t(idx[t])] += n * a0;
        out[size_t(idx[t + 1])] += n * a1;
        out[size_t(idx[t + 2])] += n * a2;
    }
    // Imath leaves a zero vector as it is, so a point used by no triangle keeps a zero normal.
    for (V3f& n : out) n.normalize();
}

void BM_BuildNormals(benchmark::State& state) {
    auto mesh = MakeMesh(int(state.range(0)));
    // One build ahead of the loop keeps the cost of the first build on a fresh mesh out of the
    // timing.
    mesh->BuildNormals(true, 59.5f);
    for (auto _ : state) {
        mesh->BuildNormals(true, 59.5f);
        benchmark::DoNotOptimize(mesh->normals.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(mesh->indices.size() / 3));
}

void BM_PlainVertexNormals(benchmark::State& state) {
    auto mesh = MakeMesh(int(state.range(0)));
    std::vector<V3f> out;
    // This call sizes out, so the timed calls do not allocate it.
    PlainVertexNormals(mesh->positions, mesh->indices, out);
    for (auto _ : state) {
        PlainVertexNormals(mesh->positions, mesh->indices, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(mesh->indices.size() / 3));
}

constexpr int kSkinVertices = 50000;

// One fixed seed gives both skinning benchmarks the same bones, points and weights, held once as
// weight maps per bone and once as a flat palette per vertex.
struct Skin {
    N3DNode root, bones[4];
    N3DMesh mesh;
    // The same weights as a palette: four (bone, weight) pairs per vertex.
    std::vector<int> bone;
    std::vector<float> weight;
    Skin() {
        std::mt19937 gen(3);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        for (int b = 0; b < 4; ++b) {
            root.AddChild(&bones[b]);
            bones[b].SetTranslation(V3f(u(gen), u(gen), u(gen)));
            bones[b].SetRotationEulerXYZ(V3f(u(gen), u(gen), u(gen)));
            auto* map = new N3DWeightMap;
            map->node = &bones[b];
            // The bind matrices differ by bone, with x offsets of 0, 0.1, 0.2 and 0.3.
            map->bindMatrix.setTranslation(V3f(0.1f * float(b), 0.0f, 0.0f));
            mesh.weightMaps.push_back(map);
        }
        for (int v = 0; v < kSkinVertices; ++v) {
            mesh.positions.emplace_back(u(gen), u(gen), u(gen));
            float w[4], sum = 0.0f;
            // Each raw weight is at least 0.1, so the sum is at least 0.4, the division below is
            // defined and no influence drops out. Four weights of 0.1 become 0.25 each.
            for (float& x : w) sum += (x = 0.1f + std::fabs(u(gen)));
            for (int b = 0; b < 4; ++b) {
                // Vertex and weight are appended together, so equal positions in the two lists
                // belong together.
                mesh.weightMaps[size_t(b)]->vertices.push_back(v);
                mesh.weightMaps[size_t(b)]->weights.push_back(w[b] / sum);
                bone.push_back(b);
                weight.push_back(w[b] / sum);
            }
        }
    }
    ~Skin() {
        // The bones are detached while both they and the root still exist; members are destroyed
        // in reverse order, so the bones go before the root.
        for (N3DNode& b : bones) root.RemoveChild(&b);
    }
};

void BM_Deform(benchmark::State& state) {
    Skin skin;
    std::vector<V3f> out;
    skin.mesh.Deform(&out, nullptr, nullptr);
    for (auto _ : state) {
        skin.mesh.Deform(&out, nullptr, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSkinVertices);
}

// The anchor: the palette is built once per call, then every vertex sums its four transformed positions.
void BM_PlainPaletteSkinning(benchmark::State& state) {
    Skin skin;
    std::vector<V3f> out(kSkinVertices);
    for (auto _ : state) {
        M44f palette[4];
        for (int b = 0; b < 4; ++b) {
            const N3DWeightMap& map = *skin.mesh.weightMaps[size_t(b)];
            // Imath multiplies row vectors from the left, so a point passes through the inverse
            // bind matrix first, then the offset, then the bone's world transform.
            palette[b] = map.bindMatrix.inverse() * map.offsetMatrix * skin.bones[b].GetWorldTransformMatrix();
        }
        for (int v = 0; v < kSkinVertices; ++v) {
            const V3f& p = skin.mesh.positions[size_t(v)];
            V3f sum(0.0f);
            for (int k = 0; k < 4; ++k) {
                // Follows the order in which Skin fills the palette arrays: influence 2 of vertex
                // 3 is entry 14.
                const size_t e = size_t(v) * 4 + size_t(k);
                const M44f& m = palette[skin.bone[e]];
                // The translation sits in row 3 of the matrix. The fourth column is not used, so
                // the matrices have to be affine.
                sum += V3f(p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0],
                           p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1],
                           p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2]) *
                       skin.weight[e];
            }
            out[size_t(v)] = sum;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSkinVertices);
}

} // namespace

// Each argument becomes part of the benchmark's name, as in BM_BuildNormals/100000, and the pairs
// in main have to spell it the same way.
BENCHMARK(BM_BuildNormals)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainVertexNormals)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Deform)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainPaletteSkinning)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_BuildNormals/100000", "BM_PlainVertexNormals/100000"},
                                    {"BM_BuildNormals/1000000", "BM_PlainVertexNormals/1000000"},
                                    {"BM_Deform", "BM_PlainPaletteSkinning"}});
}
