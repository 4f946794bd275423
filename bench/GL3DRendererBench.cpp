// One frame of 40 meshes of 100-vertex triangle strips through the 3D renderer's DrawMesh, beside the same
// arrays drawn with direct glDrawElements calls.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "framework/gl/ZT3DCOpenGLRenderer.h"
#include "framework/gl/ZT3DCOpenGLRenderingManager.h"
#include "framework/gl/ZTGLCall.h"
#include "framework/gl/ZTGLOffscreen.h"

namespace {

using namespace Zantor;

// Draws the same 40 triangle strips in two ways into one offscreen OpenGL context and compares the
// frame times. Scene creates the context, the meshes and a lit renderer once, on the first call of
// Shared. DrawMeshFrame passes the meshes to the renderer, while DirectDrawElementsFrame sets the
// fixed-function state itself and reads the arrays straight out of the same meshes. Both frames
// end in glFinish, so the time covers completed drawing and not just queued commands.
constexpr int kSide = 256, kMeshes = 40, kVertices = 100;

struct Scene {
    ZTGLOffscreen* record = nullptr;
    std::vector<ZT3DCOpenGLMesh> meshes;
    std::shared_ptr<ZT3DCOpenGLRenderer> renderer;
    std::shared_ptr<ZT3DCOpenGLRenderingManager> manager;

    Scene() {
        // Both variables are set before the context is created, because Mesa reads them when it
        // picks its driver. The final 1 replaces a value already in the environment, so the run
        // uses the software rasteriser whatever the caller had set.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        record = ZTGLOffscreenCreate();
        ZTGLOffscreenInitialize(record, nullptr, SIZE{kSide, kSide});
        // Left begun for the whole run: neither benchmark makes a context current for its own GL
        // calls.
        ZTGLOffscreenBegin(record);
        for (int m = 0; m < kMeshes; ++m) {
            std::vector<float> pos, nrm;
            std::vector<uint32_t> idx;
            // Strips start 2 / 40 = 0.05 apart and are 1.5 / 40 = 0.0375 high, which leaves gaps
            // of 0.0125. The first covers -1 to -0.9625 and the last 0.95 to 0.9875, so all stay
            // within the -1 to 1 range.
            const float y0 = -1.0f + 2.0f * float(m) / kMeshes, y1 = y0 + 1.5f / kMeshes;
            for (int v = 0; v < kVertices; ++v) {
                // The integer division v / 2 gives each pair of vertices one x, the even one on y0
                // and the odd one on y1. The 50 pairs run from x = -1 at v = 0 to x = 1 at v = 98.
                // kVertices must be even and at least 4: with 2 the divisor is zero, and an odd
                // count puts the last vertex past 1.
                const float x = -1.0f + 2.0f * float(v / 2) / (kVertices / 2 - 1);
                pos.insert(pos.end(), {x, v % 2 ? y1 : y0, 0.1f * std::sin(x * 3)});
                nrm.insert(nrm.end(), {0, 0, 1});
                idx.push_back(uint32_t(v));
            }
            ZT3DCOpenGLMesh mesh;
            mesh.vertices = ZT3DCOpenGLVertexArrays(pos);
            mesh.vertices.SetNormals(nrm);
            mesh.renderState.SetCullMode(0);
            ZT3DCOpenGLMeshPart part;
            part.SetPrimitive(302);
            part.SetIndices(idx);
            part.Material().Clear();
            // Red rises from 0.2 to 0.59 over the meshes, so each has a material of its own and
            // neither frame can draw them all with one colour.
            part.Material().SetDiffuse({0.2f + 0.01f * float(m), 0.5f, 0.7f, 1});
            mesh.parts.push_back(part);
            meshes.push_back(std::move(mesh));
        }
        manager = ZT3DCOpenGLRenderingManager::Create();
        renderer = std::dynamic_pointer_cast<ZT3DCOpenGLRenderer>(manager->CreateRenderer());
        renderer->SetViewport({0, 0, kSide, kSide}, 1.0);
        ZT3DCOpenGLLighting lighting;
        lighting.SetLightingEnabled(1);
        lighting.AddDirectionalLight(ZT3DCOpenGLDirectionalLight());
        renderer->SetLighting(lighting);
    }
};

Scene& Shared() {
    static Scene s;
    return s;
}

void DrawMeshFrame(benchmark::State& state) {
    Scene& s = Shared();
    for (auto _ : state) {
        s.renderer->Begin();
        s.renderer->ClearColor(0, 0, 0, 1);
        s.renderer->Clear(6);
        for (const auto& mesh : s.meshes) s.renderer->DrawMesh(mesh);
        s.renderer->End();
        ::glFinish();
    }
}

// The same frame set up once by hand: the fixed light, material and arrays, then one call a mesh.
void DirectDrawElementsFrame(benchmark::State& state) {
    Scene& s = Shared();
    // The frame switches off again what it enables, apart from GL_LIGHT0, which has no effect
    // while GL_LIGHTING is off.
    for (auto _ : state) {
        ::glViewport(0, 0, kSide, kSide);
        ::glEnable(GL_BLEND);
        ::glClearColor(0, 0, 0, 1);
        ::glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        ::glMatrixMode(GL_PROJECTION);
        ::glLoadIdentity();
        ::glMatrixMode(GL_MODELVIEW);
        ::glLoadIdentity();
        ::glEnable(GL_DEPTH_TEST);
        ::glEnable(GL_LIGHTING);
        ::glEnable(GL_LIGHT0);
        ::glEnableClientState(GL_VERTEX_ARRAY);
        ::glEnableClientState(GL_NORMAL_ARRAY);
        // With no buffer bound to GL_ARRAY_BUFFER, the array pointers are plain memory addresses
        // that glDrawElements reads, so the mesh arrays must stay in place until it returns. Only
        // parts[0] is drawn, which is enough because Scene gives each mesh exactly one part.
        for (const auto& mesh : s.meshes) {
            ::glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, mesh.parts[0].Material().GetDiffuse().data());
            ::glVertexPointer(3, GL_FLOAT, 0, mesh.vertices.GetPositions().data());
            ::glNormalPointer(GL_FLOAT, 0, mesh.vertices.GetNormals().data());
            const auto& idx = mesh.parts[0].GetIndices();
            ::glDrawElements(GL_TRIANGLE_STRIP, GLsizei(idx.size()), GL_UNSIGNED_INT, idx.data());
        }
        ::glDisableClientState(GL_VERTEX_ARRAY);
        ::glDisableClientState(GL_NORMAL_ARRAY);
        ::glDisable(GL_LIGHTING);
        ::glDisable(GL_DEPTH_TEST);
        ::glDisable(GL_BLEND);
        ::glFinish();
    }
}

BENCHMARK(DirectDrawElementsFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(DrawMeshFrame)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv, {{"DrawMeshFrame", "DirectDrawElementsFrame"}});
}
