#include "n3dcore/draw/N3DModelCapture.h"

#include <algorithm>
#include <cmath>

#include "framework/document/3d/ZT3DOperation.h"
#include "framework/document/3d/ZT3DOperationHost.h"
#include "framework/foundation/ZTCriticalSection.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenRGBA.h"
#include "n3dcore/draw/N3DGLState.h"
#include "n3dcore/draw/N3DOpenGLTexture.h"
#include "n3dcore/mesh/N3DMaterial.h"
#include "n3dcore/mesh/N3DMesh.h"
#include "n3dcore/mesh/N3DObjectLayer.h"
#include "n3dcore/readers/N3DLWLibraryBridge.h"
#include "n3dcore/readers/N3DLightWaveLoad.h"
#include "n3dcore/readers/N3DOBJReader.h"
#include "n3dcore/scene/N3DScene.h"
#include "n3dcore/tools/N3DSceneManager.h"

namespace N3DCore {

using Zantor::ZTString;

// ---- texture cache -------------------------------------------------------------------------------------------

N3DTextureCache::~N3DTextureCache() { ReleaseAll(); }

void N3DTextureCache::TakeTexture(N3DTexture* texture) {
    if (!texture) return;
    // Its OpenGL object goes now, while the context it was made in is still current.
    texture->Unload();
    texture->state = 0;
    ReturnTexture(texture);
}

void N3DTextureCache::ReturnTexture(N3DTexture* texture) {
    if (!texture) return;
    if (std::find(returned.begin(), returned.end(), texture) != returned.end()) {
        texture->owner = this;
        return;
    }
    returned.push_back(texture);
    texture->AddRef();
    texture->owner = this;
}

void N3DTextureCache::ReleaseAll() {
    // A texture released here must not come back into the lists being emptied.
    for (auto& [name, texture] : byName) {
        if (!texture) continue;
        texture->owner = nullptr;
        texture->Release();
    }
    byName.clear();
    std::list<N3DTexture*> kept;
    kept.swap(returned);
    for (N3DTexture* texture : kept) {
        if (!texture) continue;
        texture->owner = nullptr;
        texture->Release();
    }
}

N3DTextureCache* GetTextureCache() {
    static N3DTextureCache cache;
    return &cache;
}

// ---- loading -------------------------------------------------------------------------------------------------

N3DObjectLayer* LoadModelFile(const ZTString& path) {
    const N3DModelScaleSettings objSettings{1.0f, 59.5f};
    if (N3DObjectLayer* layer = LoadOBJFile(N3DString::ConstructFromString(path), &objSettings)) return layer;
    N3DLightWaveLoadSettings settings;
    settings.smoothingAngle = 59.5f;
    settings.groupByLayer = false;
    settings.halfTurnY = true;
    if (N3DObjectLayer* layer = LoadLWOBFile(N3DString::ConstructFromString(path), &settings)) return layer;
    if (N3DObjectLayer* layer = LoadLWO2File(N3DString::ConstructFromString(path), &settings)) return layer;
    if (N3DObjectLayer* layer = LoadLWSFile(N3DString::ConstructFromString(path), &settings)) return layer;
    // What the core's own readers refuse, the LightWave library reads, at the core's units.
    const N3DModelScaleSettings librarySettings{100.0f, 59.5f};
    if (N3DObjectLayer* layer = LoadLWOFileWithLibrary(N3DString::ConstructFromString(path), &librarySettings)) return layer;
    if (N3DObjectLayer* layer = LoadLWSFileWithLibrary(N3DString::ConstructFromString(path), &librarySettings)) return layer;
    return nullptr;
}

// ---- the capture drawer and manager --------------------------------------------------------------------------

namespace {

class N3DCaptureSceneDrawer : public N3DSceneDrawer {
public:
    N3DCaptureSceneDrawer(int wireframeMode, int edgeOverlayMode)
        : m_wireframe(wireframeMode), m_edgeOverlay(edgeOverlayMode) {
        for (int32_t kind : {N3DMaterial::kDiffuse, N3DMaterial::kSpecular, N3DMaterial::kAmbient})
            m_lineMaterial.colors[size_t(kind)] = {0.0f, 0.0f, 0.0f};
        m_lineMaterial.opacity = 1.0f;
        m_lineMaterial.outline = false;
    }

    void Draw(N3DScene* scene, N3DSelect*, N3DSelect*, N3DSelect*, N3DSelect*, N3DSelector*, N3DCamera*,
              bool refresh) override {
        if (!scene || BeginDisplayList()) return;
        std::vector<N3DObjectLayer*> visible;
        for (N3DObjectLayer* layer : scene->GetLayers())
            if (layer && layer->IsVisible()) visible.push_back(layer);
        lightCount = SetupSceneLights(scene);
        gl::glDepthFunc(GL_LEQUAL);
        N3DMaterialOrderMap map;
        for (N3DObjectLayer* layer : visible) {
            N3DMaterial* overrideMaterial = layer->overrideOn ? layer->overrideMaterial.get() : nullptr;
            if (refresh) layer->ClearDeformCaches();
            if (highlightNodes) HalfTonePass(layer, overrideMaterial, false);
            GroupMeshesByMaterialOrder(map, layer, overrideMaterial);
        }
        DrawMaterialOrder(scene, map, m_wireframe ? &m_lineMaterial : nullptr, false);
        if (m_edgeOverlay) {
            for (const auto& [key, entries] : map) {
                for (const N3DDrawEntry& entry : entries) {
                    gl::glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
                    DrawMesh(entry.mesh, &m_lineMaterial, &m_lineMaterial, outlineWidth, outlineColour, false, false,
                             0);
                }
            }
            gl::glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        }
        lightCount = 0;
        EndDisplayList();
    }

private:
    int m_wireframe;
    int m_edgeOverlay;
    N3DMaterial m_lineMaterial;
};

class N3DCaptureSceneManager : public N3DSceneManager {
public:
    N3DCaptureSceneManager(int wireframe, int edgeOverlay)
        : N3DSceneManager(true), m_drawer(std::make_unique<N3DCaptureSceneDrawer>(wireframe, edgeOverlay)) {}
    ~N3DCaptureSceneManager() override { m_drawer.reset(); }
    N3DSceneDrawer* GetDrawer() override { return m_drawer.get(); }

private:
    std::unique_ptr<N3DCaptureSceneDrawer> m_drawer;
};

bool IsUsableBox(const Box3f& box) {
    return box.min.x <= box.max.x && box.min.y <= box.max.y && box.min.z <= box.max.z &&
           std::isfinite(box.min.x) && std::isfinite(box.min.y) && std::isfinite(box.min.z) &&
           std::isfinite(box.max.x) && std::isfinite(box.max.y) && std::isfinite(box.max.z);
}

// The size limit frames a large model closer than its own extent, which can put the eye inside it; with
// back faces culled a closed model then shows nothing. The eye backs out along its view until the whole
// box lies in front of it, and the frustum narrows by as much, so the framed cube keeps its size.
void StepOutOfModel(N3DCamera& camera, const Box3f& box) {
    const Imath::Frustumf f = camera.GetFrustum();
    if (f.orthographic() || !box.intersects(camera.GetPosition())) return;
    const V3f target = camera.GetTarget();
    const V3f view = camera.GetViewDirection();
    const float before = (target - camera.GetPosition()).length();
    float behind = 0.0f, ahead = 0.0f;
    for (int i = 0; i < 8; ++i) {
        const V3f corner(i & 1 ? box.max.x : box.min.x, i & 2 ? box.max.y : box.min.y, i & 4 ? box.max.z : box.min.z);
        const float along = (corner - target) ^ view;
        behind = std::max(behind, -along);
        ahead = std::max(ahead, along);
    }
    const float after = behind + 2.0f * f.nearPlane();
    if (!(after > before) || !std::isfinite(after)) return;
    const float k = before / after;
    camera.SetLookAt(target - after * view, target, camera.GetUp());
    const float farPlane = std::max(f.farPlane(), 2.0f * (after + ahead));
    camera.SetFrustum(f.nearPlane(), farPlane, f.left() * k, f.right() * k, f.top() * k, f.bottom() * k, false);
}

// A picture of the background alone: the model was drawn nowhere (faces turned away, seen edge on).
bool ShowsOnlyBackground(const std::shared_ptr<Zantor::ZTVOffscreen>& image, const Zantor::ZTRGBColor& background) {
    std::vector<uint8_t> rgba;
    if (!Zantor::ReadOffscreenRGBA(image, rgba, false)) return false;
    const uint8_t r = background.GetRed8(), g = background.GetGreen8(), b = background.GetBlue8();
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        if (rgba[i] != r || rgba[i + 1] != g || rgba[i + 2] != b) return false;
    return true;
}

} // namespace

bool GetCaptureFramingCube(const Box3f& bounds, const N3DCaptureOptions& options, Box3f& cube) {
    if (!IsUsableBox(bounds)) return false;
    const Box3f& b = bounds;
    float s = (std::abs(b.max.x - b.min.x) + std::abs(b.max.y - b.min.y) + std::abs(b.max.z - b.min.z)) / 3.0f;
    if (!(s > 0.0f) || !std::isfinite(s)) return false;
    if (options.limitSize && float(options.sizeLimit) < s) s = s / 10.0f;
    const float h = s * 0.5f;
    const V3f c((b.max.x + b.min.x) * 0.5f, (b.max.y + b.min.y) * 0.5f, (b.max.z + b.min.z) * 0.5f);
    cube = Box3f(V3f(c.x - h, c.y - h, c.z - h), V3f(c.x + h, c.y + h, c.z + h));
    return true;
}

// The bounds of the layer's visible meshes, as the capture's scene will see them.
static Box3f VisibleMeshBounds(N3DObjectLayer& layer) {
    Box3f box;
    for (int32_t i = 0, count = layer.GetMeshCount(); i < count; ++i) {
        N3DMesh* mesh = layer.GetMesh(i);
        if (mesh && mesh->visible) box.extendBy(mesh->GetWorldBounds());
    }
    return box;
}

bool RenderCapture(const std::shared_ptr<Zantor::ZTVOffscreen>& image, N3DObjectLayer* layer,
                   Zantor::ZTOpenGLOffscreen* offscreen, const N3DCaptureOptions& options) {
    if (!image || !layer || !offscreen) return false;
    N3DCaptureSceneManager manager(options.wireframe, options.edgeOverlay);
    N3DRenderRequest request;
    request.scene = manager.scene;
    request.camera = manager.GetCamera();
    manager.Reset();
    manager.renderMode = 2;
    manager.scene->AddLayer(layer);
    // Whatever happens below, the layer goes back to the caller and not with the scene.
    struct LayerBack {
        N3DScene* scene;
        N3DObjectLayer* layer;
        ~LayerBack() { scene->RemoveLayer(layer); }
    } back{manager.scene, layer};
    N3DCamera* camera = manager.GetCamera();
    manager.SetViewSize(camera, image->GetWidth(), image->GetHeight(), 0, 0);
    N3DSceneDrawer* drawer = manager.GetDrawer();
    drawer->lighting = options.lighting != 0;
    drawer->outlines = options.outline != 0;
    drawer->wireframe = options.wireframe != 0;
    if (options.wireframe) drawer->cullMode = 0;
    const float unit = 1.0f / 255.0f;
    drawer->clearColour = {float(options.background.GetRed8()) * unit, float(options.background.GetGreen8()) * unit,
                           float(options.background.GetBlue8()) * unit, 1.0f};
    drawer->solidBackground = true;

    Box3f box;
    if (drawer->showSkeletons) box.extendBy(manager.scene->GetSkeletonBounds());
    if (drawer->showMeshes) box.extendBy(manager.scene->GetMeshBounds(true));
    Box3f cube;
    // Nothing to frame: the camera could only be placed from infinite values.
    if (!GetCaptureFramingCube(box, options, cube)) return false;
    const V3f c = cube.center();
    // A box the camera cannot frame would be captured as an empty picture.
    if (!camera->FrameBox(cube, 1.0f)) return false;
    if (options.turn == 1)
        camera->OrbitAbout(-0.7853982f, 0.0f, c);
    else if (options.turn == 2)
        camera->OrbitAbout(0.7853982f, 0.0f, c);
    StepOutOfModel(*camera, box);
    const auto draw = [&](bool grid) {
        request.drawGrid = grid ? 1 : 0;
        manager.Render(&request);
        offscreen->ReadBackViewEx(image, 1);
        // The read-back leaves the context; the drawer's and the manager's OpenGL objects go with it current.
        offscreen->Begin();
    };
    // The model is looked for in a picture without the grid: its lines are no model.
    draw(false);
    const bool drawn = !ShowsOnlyBackground(image, options.background);
    if (drawn && options.grid != 0) draw(true);
    manager.ReleaseTextures();
    return drawn;
}

std::shared_ptr<Zantor::ZTVOffscreen> CaptureModelImage(const ZTString& path, int width, int height,
                                                         const N3DCaptureOptions& options) {
    // The read-back can only take what the 512 x 512 context holds.
    if (width <= 0 || height <= 0 || width > 512 || height > 512) return nullptr;
    if (!Zantor::PathExists(path)) return nullptr;
    std::unique_ptr<N3DObjectLayer> layer(LoadModelFile(path));
    if (!layer) return nullptr;
    layer->ResolveTexturePaths(N3DString(), N3DString(), true);
    COpenGLTextureFactory factory;
    layer->PrepareTextures(GetTextureCache(), &factory);
    // A model that cannot be framed is refused before any context is made.
    Box3f cube;
    if (!GetCaptureFramingCube(VisibleMeshBounds(*layer), options, cube)) return nullptr;

    const bool existed = Zantor::GetCurrent3DOperation() != nullptr;
    struct CreatedHost {
        bool created = false;
        ~CreatedHost() {
            if (created) Zantor::Shutdown3DOperationHost();
        }
    } created;
    if (!existed) {
        Zantor::Create3DOperationHost(ZTString(), Zantor::MakeNullOperation());
        created.created = true;
        Zantor::Get3DOperationHost();
        if (!Zantor::GetCurrent3DOperation()) {
            layer.reset();
            return nullptr;
        }
    }
    Zantor::ZTOpenGLOffscreen* offscreen = Zantor::Get3DOperationHost();
    if (!offscreen) {
        layer.reset();
        return nullptr;
    }
    std::shared_ptr<Zantor::ZTVOffscreen> image = Zantor::ZTVOffscreen::Create();
    image->InitColor(width, height, 1);
    bool drawn = false;
    {
        // No other user of the shared context draws while this one does.
        Zantor::ZTAutoCriticalSection hold(offscreen->GetLock());
        offscreen->Begin();
        try {
            drawn = RenderCapture(image, layer.get(), offscreen, options);
            // The layer's textures and buffers go while the context is current.
            layer.reset();
        } catch (...) {
            layer.reset();
            offscreen->End();
            throw;
        }
        offscreen->End();
    }
    if (!drawn) return nullptr;
    return image;
}

} // namespace N3DCore
