/*
 * Holds a scene's layers, lights and overlay items as raw pointers, plus the current layer. Adding
 * an object hands it over: the scene deletes what its lists still hold when they are emptied or
 * the scene is destroyed. The current layer is null or a member of the layer list; selection
 * checks this, and removal and deletion keep it so.
 */
#include "n3dcore/N3DScene.h"

#include <algorithm>

#include "n3dcore/N3DNotify.h"
#include "n3dcore/N3DObjectLayer.h"

namespace N3DCore {

namespace {

constexpr int32_t kPoseAppliedEvent = 2002;

// Each pointer must appear once in its list, since a duplicate would be deleted twice; the Add
// methods do not check for one.
template <class T>
void DeleteAll(std::vector<T*>& items) {
    for (T* item : items) delete item;
    items.clear();
}

N3DLight* MakeDefaultLight(const N3DColorRGBA& diffuse, const N3DColorRGBA& specular, const Imath::V3f& position) {
    auto* light = new N3DLight;
    light->enabled = 1;
    light->kind = N3DLight::kDirectional;
    light->diffuse = diffuse;
    light->UpdateDiffuse();
    light->specular = specular;
    light->UpdateSpecular();
    light->position = position;
    light->diffuseIntensity = 2.0f;
    light->UpdateDiffuse();
    light->specularIntensity = 1.0f;
    light->UpdateSpecular();
    return light;
}

} // namespace

N3DScene::~N3DScene() { Clear(); }

void N3DScene::AddLayer(N3DObjectLayer* layer) {
    if (layer) m_layers.push_back(layer);
}

// Takes the layer out without deleting it, so ownership goes back to the caller. An unlisted layer
// changes nothing in the list.
void N3DScene::RemoveLayer(N3DObjectLayer* layer) {
    const auto it = std::find(m_layers.begin(), m_layers.end(), layer);
    if (it != m_layers.end()) m_layers.erase(it);
    if (m_currentLayer == layer) m_currentLayer = nullptr;
}

N3DObjectLayer* N3DScene::FindLayerById(int32_t id) const {
    for (N3DObjectLayer* layer : m_layers)
        if (layer->GetId() == id) return layer;
    return nullptr;
}

// An unknown id returns false, keeps the current selection and sends no notice.
bool N3DScene::SelectLayerById(int32_t id, bool notify) {
    N3DObjectLayer* layer = FindLayerById(id);
    return layer && SetCurrentLayer(layer, notify);
}

bool N3DScene::SetCurrentLayer(N3DObjectLayer* layer, bool notify) {
    // Null passes this test and clears the selection; a layer outside the list is refused before
    // anything changes.
    if (layer && std::find(m_layers.begin(), m_layers.end(), layer) == m_layers.end()) return false;
    m_currentLayer = layer;
    if (notify) SendNotify(kPoseAppliedEvent, nullptr);
    return true;
}

void N3DScene::AddOverlayItem(N3D2DBase* item) {
    if (item) m_overlayItems.push_back(item);
}

void N3DScene::AddLight(N3DLight* light) {
    if (light) m_lights.push_back(light);
}

void N3DScene::DeleteAllLayers() {
    DeleteAll(m_layers);
    // The old current layer has just been deleted, so the pointer must not outlive the list.
    m_currentLayer = nullptr;
}

void N3DScene::DeleteAllLights() { DeleteAll(m_lights); }

void N3DScene::DeleteAllOverlayItems() { DeleteAll(m_overlayItems); }

void N3DScene::Clear() {
    DeleteAllOverlayItems();
    DeleteAllLayers();
    DeleteAllLights();
    name.Clear();
}

void N3DScene::SetDefaultLights() {
    DeleteAllLights();
    m_lights.push_back(MakeDefaultLight({0.8f, 0.8f, 0.8f, 1.0f}, {0.8f, 0.8f, 0.8f, 1.0f}, {1.2f, 1.0f, 1.4f}));
    m_lights.push_back(MakeDefaultLight({0.6f, 0.6f, 0.6f, 1.0f}, {0.6f, 0.6f, 0.6f, 1.0f}, {-1.0f, -0.2f, -2.0f}));
    ambient = N3DColorRGBA{0.4f, 0.4f, 0.4f, 1.0f};
}

} // namespace N3DCore
