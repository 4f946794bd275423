#pragma once
// The information area's material controller: it hosts the material window (its feature controller)
// inside the area, keeps the window's search model over the manage model's manager, relays the list's
// material notifications upwards from its own view, and saves and restores the window's layout (three
// splitter positions and the list style) through the description events of its view. UI thread only.
#include <cstdint>
#include <memory>

#include "framework/library/lists/ZTMaterialSetController.h"
#include "framework/ui/view/ZTController.h"
#include "framework/ui/view/ZTSignalConnectionList.h"
#include "hub/materials/RDMaterialFeatureController.h"

namespace Zantor {
class ZTMaterialManageModel;
class ZTMaterialSetAttribute;
class ZTMaterialSetModel;
struct SFolderTagTreeItem;
}

namespace Zantor::Rhodane {

class RDMaterialController : public ZTControllerT<ZTMaterialManageModel, ZTController> {
public:
    // The layout keys of the saved view state (64-bit integers).
    static const char* const kRootSplitterKey;
    static const char* const kFolderSplitterKey;
    static const char* const kListSplitterKey;
    static const char* const kListStyleKey;

    static std::shared_ptr<RDMaterialController> Create();
    ~RDMaterialController() override;

    std::shared_ptr<ZTView> CreateView() override;
    void OnViewCreated(const std::shared_ptr<ZTView>& view) override { Attach(view); }
    // Creates the feature controller and places its view in the container view.
    void Attach(const std::shared_ptr<ZTView>& view);
    // With both the view and the model: a fresh search model for the window; then the base step.
    void OnModelChanged() override;

    void SetCollectionHandler(const ZTMaterialSetController::OwnerCallback& handler) { m_collectionHandler = handler; }
    // The manage model keeps the palette file's path; nothing without a model.
    void SetPaletteFile(const ZTString& path);
    // The folder-tag store's path of the manage model's manager: nonzero when known.
    int32_t GetFolderTagStorePath(ZTString& out) const;
    // Hands the source's conditions to the window, then its folder buttons ask their commands again.
    void ShowSource(const ZTMaterialSetAttribute& attribute, const std::shared_ptr<SFolderTagTreeItem>& folder,
                    int32_t reset);

    const std::shared_ptr<RDMaterialFeatureController>& GetFeatureController() const noexcept { return m_feature; }
    // Tests and the area's least forms that hold a window without its attachment.
    void SetFeatureController(const std::shared_ptr<RDMaterialFeatureController>& feature) { m_feature = feature; }
    const std::shared_ptr<ZTMaterialSetModel>& GetSetModel() const noexcept { return m_setModel; }

    uint32_t OnFeatureNotify(ZTEvent& event);
    uint32_t OnStateEvent(ZTEvent& event);

private:
    void RebuildSetModel();
    std::function<uint32_t(ZTEvent&)> Bound(uint32_t (RDMaterialController::*member)(ZTEvent&));

    std::shared_ptr<RDMaterialFeatureController> m_feature;
    std::shared_ptr<ZTMaterialSetModel> m_setModel;
    ZTMaterialSetController::OwnerCallback m_collectionHandler;
    ZTSignalConnectionList m_connections;
    bool m_viewMade = false;
};

// The material window's controller that a material controller holds; empty for none or another class.
std::shared_ptr<RDMaterialFeatureController> GetMaterialFeatureController(
    const std::shared_ptr<ZTController>& materialController);

} // namespace Zantor::Rhodane
