#pragma once
// What a 3D view shows: object layers, 2D overlay items, lights and the ambient colour.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include <Imath/ImathBox.h>

#include "n3dcore/scene/N3DLight.h"
#include "n3dcore/N3DString.h"

namespace N3DCore {

class N3DMesh;
class N3DNode;
class N3DObjectLayer;

// A 2D item drawn over the view.
class N3D2DBase {
public:
    virtual ~N3D2DBase() = default;
};

class N3DScene {
public:
    N3DScene() = default;
    N3DScene(const N3DScene&) = delete;
    N3DScene& operator=(const N3DScene&) = delete;
    virtual ~N3DScene();

    // The scene owns added layers; null is ignored.
    void AddLayer(N3DObjectLayer* layer);
    // Ownership returns to the caller.
    void RemoveLayer(N3DObjectLayer* layer);
    // Told of each layer while it is still whole, just before it leaves the scene (removed, or deleted with
    // all layers), so that whoever keeps its nodes can let go of them.
    void SetLayerLeavingHandler(std::function<void(const N3DObjectLayer&)> handler) {
        m_layerLeaving = std::move(handler);
    }
    bool SelectLayerById(int32_t id, bool notify);
    N3DObjectLayer* FindLayerById(int32_t id) const;
    // False for a layer not in the scene; null selects all layers.
    bool SetCurrentLayer(N3DObjectLayer* layer, bool notify);
    N3DObjectLayer* GetCurrentLayer() const { return m_currentLayer; }
    const std::vector<N3DObjectLayer*>& GetLayers() const { return m_layers; }
    // Null for an index outside the list.
    N3DObjectLayer* GetLayer(int32_t index) const {
        return index >= 0 && size_t(index) < m_layers.size() ? m_layers[size_t(index)] : nullptr;
    }

    // Lookups over the layers: the current layer's, or every layer's when there is none.
    N3DObjectLayer* FindLayerOfNode(N3DNode* node, bool alsoBound) const;
    bool IsNodeOfBoundLayer(N3DNode* node) const;
    int32_t GetMeshCount() const;
    N3DMesh* GetMesh(int32_t index) const;
    int32_t GetRootCount() const;
    N3DNode* GetRoot(int32_t index) const;
    void ClearDeformCaches();
    Imath::Box3f GetMeshBounds(bool refresh);
    Imath::Box3f GetSkeletonBounds() const;

    void AddOverlayItem(N3D2DBase* item);
    const std::vector<N3D2DBase*>& GetOverlayItems() const { return m_overlayItems; }
    void AddLight(N3DLight* light);
    const std::vector<N3DLight*>& GetLights() const { return m_lights; }

    void DeleteAllLayers();
    void DeleteAllLights();
    void DeleteAllOverlayItems();
    void Clear();
    void SetDefaultLights();

    N3DString name;
    N3DColorRGBA ambient;

private:
    std::vector<N3DObjectLayer*> m_layers;
    std::vector<N3D2DBase*> m_overlayItems;
    std::vector<N3DLight*> m_lights;
    N3DObjectLayer* m_currentLayer = nullptr;
    std::function<void(const N3DObjectLayer&)> m_layerLeaving;
};

} // namespace N3DCore
