// One frame of the 3D book at 800 x 600 in the middle of a turn, its pages as 2048 x 2048 textures, through
// the model's DrawFrame (rebuilding the sheets, sweeping the strips, handing them to the 3D renderer and
// projecting the page outlines), beside the same strips' arrays, recorded once, drawn with direct
// glDrawElements calls under the same matrices, lights and textures. Goal: at most 1.5x; a frame must stay
// well under the view's 33 ms tick.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "bookview/ZTBookViewerBook.h"
#include "bookview/ZTBookViewerBook3DModel.h"
#include "framework/document/parameters/ZTTemporaryVector.h"
#include "framework/app/ZTModuleInfo.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/foundation/ZTXmlText.h"
#include "framework/gl/ZT3DCOpenGLRenderer.h"
#include "framework/gl/ZT3DCOpenGLRenderingManager.h"
#include "framework/gl/ZT3DCOpenGLTextureBuffer.h"
#include "framework/gl/ZTGLCall.h"
#include "framework/gl/ZTGLOffscreen.h"
#include "framework/graphics/ZTImageFile.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "win32compat/kernel/Paths.h"

namespace fs = std::filesystem;
using namespace Zantor;

namespace {

constexpr int32_t kWidth = 800, kHeight = 600, kPage = 2048, kPages = 12;

int32_t English() { return 3; }

ZTString Win(const std::string& path) { return ZTString(std::u16string_view(w32c::ToWindowsPath(path))); }

// A renderer that keeps a copy of every mesh and the matrices and lights it was given.
struct Recording {
    std::vector<ZT3DCOpenGLMesh> meshes;
    // Only the last matrices and lighting are kept, while meshes pile up; the recording stands for
    // one frame because a single DrawFrame is made while it is installed.
    ZT3DMatrix4f projection{}, view{};
    ZT3DCOpenGLLighting lighting;
};

// Each override stores its argument and then passes it on to the base class, so the recorded frame
// is also really drawn.
class RecordingRenderer : public ZT3DCOpenGLRenderer {
public:
    RecordingRenderer(std::shared_ptr<ZT3DCOpenGLShaderManager> shaders, Recording* out)
        : ZT3DCOpenGLRenderer(std::move(shaders)), m_out(out) {}
    void SetMatrices(const ZT3DMatrix4f& projection, const ZT3DMatrix4f& view) override {
        m_out->projection = projection;
        m_out->view = view;
        ZT3DCOpenGLRenderer::SetMatrices(projection, view);
    }
    void SetLighting(const ZT3DCOpenGLLighting& lighting) override {
        m_out->lighting = lighting;
        ZT3DCOpenGLRenderer::SetLighting(lighting);
    }
    void DrawMesh(const ZT3DCOpenGLMesh& mesh) override {
        m_out->meshes.push_back(mesh);
        ZT3DCOpenGLRenderer::DrawMesh(mesh);
    }

private:
    // Not owned; the recording must outlive the renderers that write to it.
    Recording* m_out;
};

// Stands in for the real manager while one frame is recorded: it shares the real one's shader
// manager and differs only in handing out recording renderers.
class RecordingManager : public ZT3DCOpenGLRenderingManager {
public:
    RecordingManager(const std::shared_ptr<ZT3DCOpenGLRenderingManager>& real, Recording* out)
        : ZT3DCOpenGLRenderingManager(real->GetShaderManager()), m_out(out) {}
    std::shared_ptr<ZT3DIRenderer> CreateRenderer() override {
        return std::make_shared<RecordingRenderer>(GetShaderManager(), m_out);
    }

private:
    Recording* m_out;
};

struct Fixture {
    Fixture() {
        char root[] = "/tmp/bookframebench-XXXXXX";
        if (!mkdtemp(root)) abort();
        prefix = root;
        // The environment is set before the GL context is made, as Mesa reads these variables when
        // it picks a driver. Software rendering through llvmpipe keeps the ratio independent of
        // the machine's graphics card.
        setenv("QUILVANE_PREFIX", root, 1);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        if (!InitializeXml()) abort();
        // The shader sources and the book viewer's pictures come from the packages in the program folder.
        SetResourceLanguage(&English);
        InstallResourceServices();
        InstallResourceImageServices();
        ZTResourceManager::Create();
        auto picture = ZTVOffscreen::Create();
        picture->InitColor(kPage, kPage, 1);
        ZTVOffscreenAccessor access(picture.get());
        if (!access.LockAll(1)) abort();
        // A pattern that changes from pixel to pixel, so the page is not one flat colour. At x =
        // 100, y = 50 the last three values are 750 & 255 = 238, 100 ^ 50 = 86 and 150; the masks
        // keep them within 0 to 255.
        for (int32_t y = 0; y < kPage; ++y)
            for (int32_t x = 0; x < kPage; ++x)
                if (access.PixelAddress(x, y))
                    access.SetPixel(255, uint32_t((x * 7 + y) & 255), uint32_t((x ^ y) & 255), uint32_t((y * 3) & 255));
        // Released before the picture is handed to WriteImageFile.
        access.Unlock();
        if (!WriteImageFile(Win(prefix + "/page.png"), picture, 33, 1, 72.0, false)) abort();
        std::ofstream xml(prefix + "/BookViewerData.xml");
        xml << "<BookViewerData><Story><Bind>1</Bind><BookWidth>182</BookWidth><BookHeight>257</BookHeight></Story>";
        // All twelve pages name the same picture file; numbering starts at 1.
        for (int i = 0; i < kPages; ++i) xml << "<Page><Number>" << i + 1 << "</Number><ImagePath>page.png</ImagePath></Page>";
        xml << "</BookViewerData>";
        // Closing flushes the text to disk, which must happen before Load reads the file.
        xml.close();

        record = ZTGLOffscreenCreate();
        ZTGLOffscreenInitialize(record, nullptr, SIZE{kWidth, kHeight});
        // The managers, the textures and the frames below need GL, so the offscreen is begun
        // before any of them is made.
        ZTGLOffscreenBegin(record);
        manager = ZT3DCOpenGLRenderingManager::Create();
        book = std::make_shared<ZTBookViewerBook>();
        book->Load(Win(prefix + "/BookViewerData.xml"));
        // Installed for the set-up frame only. The plain manager takes its place before timing
        // starts, so the measured frames do not go through a manager that creates recorders.
        if (!InstallRenderingManager(std::make_shared<RecordingManager>(ZT3DCOpenGLRenderingManager::Create(), &recorded)))
            abort();
        model = std::make_unique<ZTBookViewerBook3DModel>();
        model->SetBook(book);
        model->InitTextures();
        model->SetViewport(0, 0, kWidth, kHeight);
        model->Configure(true);
        // The book is first opened completely and then turned forward by half. Nothing advances
        // the animation afterwards, so each measured DrawFrame shows the same half-turned sheet
        // that was recorded.
        model->StartAnimation(ZTBookViewerBook3DModel::kOpenClose);
        model->Animate(1);
        model->FinishAnimation();
        model->StartAnimation(ZTBookViewerBook3DModel::kTurnForward);
        model->Animate(0.5f);
        model->DrawFrame(1.0);
        ReleaseRenderingManager();
        // An empty recording has to stop the program here, because DirectDrawElements reads the
        // first mesh without checking.
        if (recorded.meshes.empty() || !InstallRenderingManager(manager)) abort();
        // Counts the slots with a real texture name, so the printed line reveals a run in which
        // pages were drawn without their pictures.
        int textured = 0;
        for (int slot = 0; slot < ZTBookViewerBook3DModel::kSlotCount; ++slot)
            if (auto t = model->SlotTexture(slot); t && t->GetName()) ++textured;
        std::fflush(stdout);
        std::printf("%zu strips a frame, %d of 8 slots textured with %d x %d pages\n", recorded.meshes.size(), textured,
                    kPage, kPage);
    }
    ~Fixture() {
        // Members are destroyed only after this body, so the model is released by hand while the
        // rendering manager is still installed.
        model.reset();
        ReleaseRenderingManager();
        fs::remove_all(prefix);
    }

    std::string prefix;
    ZTGLOffscreen* record = nullptr;
    std::shared_ptr<ZT3DCOpenGLRenderingManager> manager;
    std::shared_ptr<ZTBookViewerBook> book;
    std::unique_ptr<ZTBookViewerBook3DModel> model;
    Recording recorded;
};

Fixture& Shared() {
    // Built on first use, before the calling benchmark's loop, and shared by both benchmarks. The
    // recorded meshes hold texture names, which are valid only while this model and its context
    // live.
    static Fixture fixture;
    return fixture;
}

void BookDrawFrame(benchmark::State& state) {
    Fixture& f = Shared();
    // The glFinish in each iteration waits for the drawing to complete, so rasterising is measured
    // and not just the issuing of commands. Both benchmarks end their iterations this way.
    for (auto _ : state) {
        f.model->DrawFrame(1.0);
        ::glFinish();
    }
}

// The recorded strips with the state set by hand: the frame's matrices and two lights, blending and the
// alpha test as the renderer's frame and the book's render state have them, each strip's culling, texture
// and arrays, one glDrawElements call a strip.
void DirectDrawElements(benchmark::State& state) {
    Fixture& f = Shared();
    const Recording& r = f.recorded;
    const float ambient[4] = {0.2f, 0.2f, 0.2f, 1}, white[4] = {1, 1, 1, 1}, none[4] = {0, 0, 0, 0};
    for (auto _ : state) {
        ::glViewport(0, 0, kWidth, kHeight);
        ::glClearColor(0.2f, 0.2f, 0.3f, 0.0f);
        ::glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        ::glMatrixMode(GL_PROJECTION);
        ::glLoadMatrixf(r.projection.data());
        ::glMatrixMode(GL_MODELVIEW);
        ::glLoadMatrixf(r.view.data());
        ::glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
        size_t light = 0;
        for (const auto& l : r.lighting.DirectionalLights()) {
            // The last component 0 makes the light directional. GL transforms the direction by the
            // modelview matrix current at this call, so the view alone must be loaded here and the
            // model matrix multiplied in later.
            const float direction[4] = {float(l.GetDirection()[0]), float(l.GetDirection()[1]), float(l.GetDirection()[2]), 0};
            ::glLightfv(GLenum(GL_LIGHT0 + light), GL_POSITION, direction);
            ::glLightfv(GLenum(GL_LIGHT0 + light), GL_DIFFUSE, l.GetEffectiveDiffuse().data());
            ::glLightfv(GLenum(GL_LIGHT0 + light), GL_SPECULAR, l.GetEffectiveSpecular().data());
            ::glEnable(GLenum(GL_LIGHT0 + light++));
        }
        ::glEnable(GL_LIGHTING);
        ::glEnable(GL_DEPTH_TEST);
        ::glEnable(GL_CULL_FACE);
        // What the renderer's frame and the book's render state ask of the rasteriser.
        ::glEnable(GL_BLEND);
        ::glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        ::glEnable(GL_ALPHA_TEST);
        ::glAlphaFunc(GL_GREATER, 0);
        ::glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, white);
        ::glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
        ::glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
        ::glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 10);
        ::glEnableClientState(GL_VERTEX_ARRAY);
        ::glEnableClientState(GL_NORMAL_ARRAY);
        ::glLoadMatrixf(r.view.data());
        // The first strip's model matrix, converted to float, is applied once for all strips; this
        // matches the frame only as long as the strips share one model matrix.
        std::array<float, 16> world{};
        for (size_t i = 0; i < 16; ++i) world[i] = float(r.meshes.front().modelMatrix[i]);
        ::glMultMatrixf(world.data());
        for (const auto& mesh : r.meshes) {
            ::glCullFace(mesh.renderState.GetCullMode() == 1 ? GL_BACK : GL_FRONT);
            // Only the first part of each mesh is drawn, so the comparison counts on one part per
            // strip.
            const auto& part = mesh.parts.front();
            const GLuint texture = GLuint(part.Material().GetTexture(1));
            const auto& uv = mesh.vertices.GetTexCoords();
            // A strip without a texture or coordinates must also switch the coordinate array off,
            // or GL would go on reading the previous strip's array, which may be shorter.
            if (texture && !uv.empty()) {
                ::glEnable(GL_TEXTURE_2D);
                ::glBindTexture(GL_TEXTURE_2D, texture);
                ::glEnableClientState(GL_TEXTURE_COORD_ARRAY);
                ::glTexCoordPointer(2, GL_FLOAT, 0, uv.data());
            } else {
                ::glDisable(GL_TEXTURE_2D);
                ::glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            }
            ::glVertexPointer(3, GL_FLOAT, 0, mesh.vertices.GetPositions().data());
            ::glNormalPointer(GL_FLOAT, 0, mesh.vertices.GetNormals().data());
            // The arrays are passed as plain pointers that GL reads during the draw call; they
            // stay valid because they belong to the recording.
            const auto& idx = part.GetIndices();
            ::glDrawElements(GL_TRIANGLE_STRIP, GLsizei(idx.size()), GL_UNSIGNED_INT, idx.data());
        }
        ::glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        ::glDisableClientState(GL_VERTEX_ARRAY);
        ::glDisableClientState(GL_NORMAL_ARRAY);
        ::glDisable(GL_TEXTURE_2D);
        ::glDisable(GL_LIGHTING);
        ::glDisable(GL_DEPTH_TEST);
        ::glDisable(GL_CULL_FACE);
        ::glDisable(GL_BLEND);
        ::glDisable(GL_ALPHA_TEST);
        ::glFinish();
    }
}

BENCHMARK(DirectDrawElements)->Unit(benchmark::kMillisecond);
BENCHMARK(BookDrawFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The first name is the measured frame, the second its anchor; neither has an argument, so the
    // names carry no suffix.
    return RunBenchmarksWithRatios(argc, argv, {{"BookDrawFrame", "DirectDrawElements"}});
}
