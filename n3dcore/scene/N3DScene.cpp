/*
 * Owns the layers, lights and overlay items of a scene through raw pointers and answers lookups
 * over the layers. Mesh and root queries look at the current layer alone when one is set, and
 * otherwise number the items of all layers in one run, in list order. The searches by node go
 * through every layer whatever the current one is. The layer-leaving handler runs before a layer
 * is erased or deleted, so the layer can still be read in it.
 */
#include "n3dcore/scene/N3DScene.h"

#include <algorithm>

#include "n3dcore/mesh/N3DLayerBinding.h"
#include "n3dcore/mesh/N3DMesh.h"
#include "n3dcore/scene/N3DNode.h"
#include "n3dcore/scene/N3DNotify.h"
#include "n3dcore/mesh/N3DObjectLayer.h"

namespace N3DCore {

namespace {

constexpr int32_t kPoseAppliedEvent = 2002;

// Null entries are harmless. The list keeps its old pointers until the loop ends, so an item's
// destructor must not walk it.
template <class T>
void DeleteAll(std::vector<T*>& items) {
    for (T* item : items) delete item;
    items.clear();
}

// Each change of a colour or an intensity is followed by its Update call, so the last call of each
// kind runs with both values set. The caller owns the light.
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

// Add a layer only once: duplicates are not looked for, and DeleteAllLayers deletes each entry.
void N3DScene::AddLayer(N3DObjectLayer* layer) {
    if (layer) m_layers.push_back(layer);
}

void N3DScene::RemoveLayer(N3DObjectLayer* layer) {
    const auto it = std::find(m_layers.begin(), m_layers.end(), layer);
    if (it != m_layers.end()) {
        // Called only for a layer that is in the list. The handler must not add or remove layers,
        // because the iterator is used again right after it.
        if (m_layerLeaving) m_layerLeaving(*layer);
        m_layers.erase(it);
    }
    if (m_currentLayer == layer) m_currentLayer = nullptr;
}

N3DObjectLayer* N3DScene::FindLayerById(int32_t id) const {
    for (N3DObjectLayer* layer : m_layers)
        if (layer->GetId() == id) return layer;
    return nullptr;
}

// An unknown identifier keeps the current selection and returns false. It does not fall back to
// all layers as a null layer does in SetCurrentLayer.
bool N3DScene::SelectLayerById(int32_t id, bool notify) {
    N3DObjectLayer* layer = FindLayerById(id);
    return layer && SetCurrentLayer(layer, notify);
}

bool N3DScene::SetCurrentLayer(N3DObjectLayer* layer, bool notify) {
    if (layer && std::find(m_layers.begin(), m_layers.end(), layer) == m_layers.end()) return false;
    m_currentLayer = layer;
    if (notify) SendNotify(kPoseAppliedEvent, nullptr);
    return true;
}

namespace {

bool BoundLayerOwns(const N3DObjectLayer* layer, N3DNode* node) {
    const N3DLayerBinding* binding = layer->binding.get();
    return binding && binding->GetBoundRoot() && binding->boundLayer->OwnsNode(node);
}

} // namespace

// The first matching layer in list order wins. Attached nodes count whether or not alsoBound is
// set.
N3DObjectLayer* N3DScene::FindLayerOfNode(N3DNode* node, bool alsoBound) const {
    for (N3DObjectLayer* layer : m_layers) {
        if (layer->OwnsNode(node) || (alsoBound && BoundLayerOwns(layer, node)) ||
            (node && std::find(layer->attachedNodes.begin(), layer->attachedNodes.end(), node) !=
                         layer->attachedNodes.end()))
            return layer;
    }
    return nullptr;
}

bool N3DScene::IsNodeOfBoundLayer(N3DNode* node) const {
    return std::any_of(m_layers.begin(), m_layers.end(),
                       [node](const N3DObjectLayer* layer) { return BoundLayerOwns(layer, node); });
}

int32_t N3DScene::GetMeshCount() const {
    if (m_currentLayer) return m_currentLayer->GetMeshCount();
    int32_t count = 0;
    for (const N3DObjectLayer* layer : m_layers) count += layer->GetMeshCount();
    return count;
}

// With layers of 3 and 2 meshes, index 4 becomes 4 - 3 = 1, the second mesh of the second layer. A
// negative index has to be refused first, since it would pass the comparison with the first count.
N3DMesh* N3DScene::GetMesh(int32_t index) const {
    if (index < 0) return nullptr;
    if (m_currentLayer) return m_currentLayer->GetMesh(index);
    for (N3DObjectLayer* layer : m_layers) {
        const int32_t count = layer->GetMeshCount();
        if (index < count) return layer->GetMesh(index);
        index -= count;
    }
    return nullptr;
}

int32_t N3DScene::GetRootCount() const {
    if (m_currentLayer) return m_currentLayer->root ? 1 : 0;
    return int32_t(std::count_if(m_layers.begin(), m_layers.end(), [](const N3DObjectLayer* l) { return l->root; }));
}

// Layers without a root use up no index: with roots A, none, B, index 1 gives B.
N3DNode* N3DScene::GetRoot(int32_t index) const {
    if (m_currentLayer) return index == 0 ? m_currentLayer->root : nullptr;
    for (const N3DObjectLayer* layer : m_layers) {
        if (!layer->root) continue;
        if (index-- == 0) return layer->root;
    }
    return nullptr;
}

void N3DScene::ClearDeformCaches() {
    const int32_t count = GetMeshCount();
    for (int32_t i = 0; i < count; ++i) {
        if (N3DMesh* mesh = GetMesh(i)) mesh->ClearDeformCache();
    }
    if (m_currentLayer) m_currentLayer->OnRefresh();
}

// Clearing the caches and the layer's OnBeforeBounds come before any bounds are read. With no
// visible mesh the box stays empty, as Imath constructs it.
Imath::Box3f N3DScene::GetMeshBounds(bool refresh) {
    if (refresh) ClearDeformCaches();
    if (m_currentLayer) m_currentLayer->OnBeforeBounds();
    Imath::Box3f box;
    const int32_t count = GetMeshCount();
    for (int32_t i = 0; i < count; ++i) {
        N3DMesh* mesh = GetMesh(i);
        if (mesh && mesh->visible) box.extendBy(mesh->GetWorldBounds());
    }
    return box;
}

Imath::Box3f N3DScene::GetSkeletonBounds() const {
    Imath::Box3f box;
    const int32_t count = GetRootCount();
    for (int32_t i = 0; i < count; ++i) {
        if (N3DNode* root = GetRoot(i)) box.extendBy(root->GetSubtreePositionBounds(true));
    }
    return box;
}

void N3DScene::AddOverlayItem(N3D2DBase* item) {
    if (item) m_overlayItems.push_back(item);
}

void N3DScene::AddLight(N3DLight* light) {
    if (light) m_lights.push_back(light);
}

// Every layer is announced before the first is deleted, so the handler finds all of them alive.
void N3DScene::DeleteAllLayers() {
    if (m_layerLeaving)
        for (N3DObjectLayer* layer : m_layers)
            if (layer) m_layerLeaving(*layer);
    DeleteAll(m_layers);
    m_currentLayer = nullptr;
}

void N3DScene::DeleteAllLights() { DeleteAll(m_lights); }

void N3DScene::DeleteAllOverlayItems() { DeleteAll(m_overlayItems); }

// Leaves the ambient colour and the leaving handler in place. The destructor comes through here
// too, so whatever the handler uses must outlive the scene.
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
