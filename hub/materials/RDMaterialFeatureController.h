#pragma once
// The hub's material window: the framework's material window (search box, tag filter, folder tree,
// material list) laid out in three split containers with a folder panel and its two buttons, the
// collection list below the folders, three list buttons over the list, and the collection detail that
// takes the list's place while a collection is open. It adds a filter to one catalog's materials and a
// switch to the uploadable ones, keeps the local catalog list (an ordered list of catalog entries that
// may repeat) for the information area, and turns its child views' notifications into the window's own
// (commands and notifications in RDMaterialFeatureCommands.cpp). UI thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTString.h"
#include "framework/library/lists/ZTMaterialFeatureController.h"
#include "framework/ui/view/ZTSignalConnectionList.h"

namespace Zantor {
class ZTMaterialModel;
class ZTMaterialModifier;
class ZTMaterialSetModel;
class ZTPushButton;
class ZTSplitViewContainer;
}

namespace Zantor::Rhodane {

class RDMaterialCollectionDetailController;
class RDMaterialCollectionListController;

// Notifications the window sends from its view: a material of the list (ParamMaterialWindowModel, a
// shared ZTMaterialModel) opened (A), exported (B), published (D) and two further requests (E, F); the
// list's plain request (C) without parameters.
extern ZTIdentifier NotifyMaterialListA;
extern ZTIdentifier NotifyMaterialListB;
extern ZTIdentifier NotifyMaterialListC;
extern ZTIdentifier NotifyMaterialListD;
extern ZTIdentifier NotifyMaterialListE;
extern ZTIdentifier NotifyMaterialListF;
extern ZTIdentifier ParamMaterialWindowModel;
// The open collection (ParamCollectionToUpdate, a shared ZTMaterialModel) is to be updated from the service.
extern ZTIdentifier NotifyUpdateCollection;
extern ZTIdentifier ParamCollectionToUpdate;
// The collection entry passed on with a deletion or an addition (shared ZTMaterialModifier).
extern ZTIdentifier ParamCollectionModifier;
// The commands of the two folder buttons and the three list buttons.
extern ZTIdentifier MaterialFolderAddCommand;
extern ZTIdentifier MaterialFolderDeleteCommand;
extern ZTIdentifier MaterialUpdateCatalogCommand;
extern ZTIdentifier MaterialShowDetailCommand;
extern ZTIdentifier MaterialDeleteCommand;

// One local catalog of the material page: its uuid, content id and shown label.
struct SCatalogLocation {
    ZTString uuid;
    int32_t contentId = 0;
    ZTString label;
};

class RDMaterialFeatureController : public ZTMaterialFeatureController {
public:
    // The material list's creation flags and the list style of a fresh layout.
    static constexpr int32_t kMaterialListFlags = int32_t(0x81000b7cu);
    static constexpr int32_t kDefaultListStyle = 257;

    static std::shared_ptr<RDMaterialFeatureController> Create();
    RDMaterialFeatureController();
    ~RDMaterialFeatureController() override;

    void OnViewCreated(const std::shared_ptr<ZTView>& view) override { Attach(view); }
    // Builds the window's view tree inside the container view.
    void Attach(const std::shared_ptr<ZTView>& view);
    void OnModelChanged() override;

    // The base conditions with the hub's kind filter.
    void GetConditions(ZTMaterialSetAttribute& out) override;
    // The free word and tag filter, then the catalog filter or the uploadable switch.
    void AddConditions(ZTMaterialSetAttribute& attribute, int32_t& changed) override;
    // A folder selection drops the catalog filter and the uploadable switch, except the one selection
    // that the filter's own setter makes.
    void OnFolderChosen() override;
    // Lists the materials that can be uploaded (MaterialAlias 3, content id 0) from the first folder row.
    void ShowUploadableMaterials();
    // Lists the materials of one catalog from the first folder row.
    void ShowCatalogMaterials(const ZTString& catalogUuid);
    const ZTString& GetCatalogFilter() const noexcept { return m_catalogFilter; }
    int32_t IsUploadableOnly() const noexcept { return m_uploadableOnly; }
    int32_t IsFilterArmed() const noexcept { return m_filterArmed; }

    int32_t GetLocationCount() const noexcept { return int32_t(m_locations.size()); }
    // The entry at the index; out is left as it was for an index out of range.
    void GetLocation(int32_t index, SCatalogLocation& out) const;
    void AddLocation(const SCatalogLocation& entry) { m_locations.push_back(entry); }
    // The first entry whose content id and uuid (exact) equal the given ones takes its label.
    void SetLocationLabel(const SCatalogLocation& entry);
    // The first entry whose uuid equals the text exactly; out is left as it was when none does.
    void FindLocation(SCatalogLocation& out, const ZTString& uuid) const;
    // Removes the first entry whose content id and uuid equal the given ones.
    void RemoveLocation(const SCatalogLocation& entry);
    void ClearLocations() { m_locations.clear(); }

    // The collection list reloads; nothing without one.
    void ReloadCollectionList();
    // The collection list's tab counts one more change.
    void MarkCollectionListChanged();
    // The open collection detail is shown again when no uuid is given or the uuid is the shown
    // collection's catalog uuid (exact); nothing without an open detail.
    void RefreshCollectionDetail(const ZTString* uuid, int32_t reload);
    // The bound collection handler over the list's selection; nothing without a handler.
    void RunCollectionCommand();
    // The open collection detail shows the material's catalog entry.
    void ShowCollectionOfMaterial(const std::shared_ptr<ZTMaterialModel>& material);
    // Opens the collection detail in the list's place (showing the entry when given), or closes it.
    void ShowCollectionDetail(bool show, const std::shared_ptr<ZTMaterialModifier>& entry);
    // The folder buttons, then the list buttons, ask their commands again.
    void UpdateFolderButtons();
    void UpdateControlStates();
    void LayoutListButtons();
    void LayoutFolderButtons();

    // Splitter positions: 0 (getters) and nothing (setters) before the containers exist; -1 for a
    // container without a stored position.
    int32_t GetRootSplitterPosition() const;
    void SetRootSplitterPosition(int32_t position);
    int32_t GetFolderSplitterPosition() const;
    void SetFolderSplitterPosition(int32_t position);
    int32_t GetListSplitterPosition() const;
    void SetListSplitterPosition(int32_t position);
    void ResetSplitterPositions();

    // The list style kept for the layout; ApplyListStyle hands it to the material list.
    void SetListStyle(int32_t style) noexcept { m_listStyle = style; }
    int32_t GetListStyle() const noexcept { return m_listStyle; }
    void ApplyListStyle(int32_t relayout);
    void SetCollectionHandler(const ZTMaterialSetController::OwnerCallback& handler) { SetListCallback(handler); }

    // The material list's set: the controller's model, else the one a test gave.
    std::shared_ptr<ZTMaterialSetModel> GetSetModel() const;
    void SetSetModel(const std::shared_ptr<ZTMaterialSetModel>& set) { m_set = set; }
    const std::shared_ptr<RDMaterialCollectionListController>& GetCollectionListController() const noexcept {
        return m_collectionList;
    }
    const std::shared_ptr<RDMaterialCollectionDetailController>& GetCollectionDetailController() const noexcept {
        return m_collectionDetail;
    }
    void SetCollectionListController(const std::shared_ptr<RDMaterialCollectionListController>& list) {
        m_collectionList = list;
    }
    void SetCollectionDetailController(const std::shared_ptr<RDMaterialCollectionDetailController>& detail) {
        m_collectionDetail = detail;
    }

    // The window's parts; empty before Attach.
    const std::shared_ptr<ZTView>& GetRootSplit() const noexcept { return m_rootSplit; }
    const std::shared_ptr<ZTView>& GetFolderSplit() const noexcept { return m_folderSplit; }
    const std::shared_ptr<ZTView>& GetListSplit() const noexcept { return m_listSplit; }
    const std::shared_ptr<ZTView>& GetFolderPanel() const noexcept { return m_folderPanel; }
    const std::shared_ptr<ZTView>& GetRightPanel() const noexcept { return m_rightPanel; }
    const std::shared_ptr<ZTPushButton>& GetAddFolderButton() const noexcept { return m_addFolderButton; }
    const std::shared_ptr<ZTPushButton>& GetDeleteFolderButton() const noexcept { return m_deleteFolderButton; }
    const std::shared_ptr<ZTPushButton>& GetDeleteButton() const noexcept { return m_deleteButton; }
    const std::shared_ptr<ZTPushButton>& GetShowDetailButton() const noexcept { return m_showDetailButton; }
    const std::shared_ptr<ZTPushButton>& GetUpdateButton() const noexcept { return m_updateButton; }

    // Handlers (RDMaterialFeatureCommands.cpp); each answers 1 when it handled the event.
    uint32_t OnFolderCommand(ZTEvent& event);
    uint32_t OnListCommand(ZTEvent& event);
    uint32_t OnFolderTreeNotify(ZTEvent& event);
    uint32_t OnCollectionListNotify(ZTEvent& event);
    uint32_t OnCollectionDetailNotify(ZTEvent& event);
    uint32_t OnMaterialListNotify(ZTEvent& event);
    uint32_t OnCollectionListEvent(ZTEvent& event);
    uint32_t OnPanelFrameChanged(ZTEvent& event);

private:
    std::function<uint32_t(ZTEvent&)> Bound(uint32_t (RDMaterialFeatureController::*member)(ZTEvent&));
    std::shared_ptr<ZTPushButton> MakeButton(const std::shared_ptr<ZTView>& container,
                                             const std::shared_ptr<ZTView>& parent, const SRect& frame,
                                             uint32_t command, uint32_t text, uint32_t picture,
                                             uint32_t (RDMaterialFeatureController::*handler)(ZTEvent&));
    void CreateCollectionList(const std::shared_ptr<ZTView>& parent, const SRect& frame);
    void SelectFirstFolderRow();
    std::vector<SCatalogLocation>::iterator FindEntry(const SCatalogLocation& entry);
    // Sends the id with the event from the controller's view.
    void SendFromView(uint32_t id, ZTEvent& event);
    // 1 when the question was answered "go on" for every material (or there was none).
    bool AskMaterialsFree(const std::vector<std::shared_ptr<ZTMaterialModel>>& materials, bool alertBusy);
    int32_t SelectedFolderRow(int32_t& count);

    ZTSignalConnectionList m_detailConnections;
    ZTSignalConnectionList m_ownConnections;
    std::shared_ptr<ZTView> m_rootSplit;
    std::shared_ptr<ZTView> m_folderSplit;
    std::shared_ptr<ZTView> m_folderPanel;
    std::shared_ptr<ZTView> m_rightPanel;
    std::shared_ptr<ZTView> m_listSplit;
    std::shared_ptr<ZTView> m_searchArea;
    std::shared_ptr<ZTView> m_headerBar;
    std::shared_ptr<RDMaterialCollectionListController> m_collectionList;
    std::shared_ptr<RDMaterialCollectionDetailController> m_collectionDetail;
    std::shared_ptr<ZTMaterialSetModel> m_detailModel;
    std::shared_ptr<ZTPushButton> m_addFolderButton;
    std::shared_ptr<ZTPushButton> m_deleteFolderButton;
    std::shared_ptr<ZTPushButton> m_deleteButton;
    std::shared_ptr<ZTPushButton> m_showDetailButton;
    std::shared_ptr<ZTPushButton> m_updateButton;
    ZTString m_catalogFilter;
    int32_t m_uploadableOnly = 0;
    int32_t m_filterArmed = 1;
    int32_t m_listStyle = kDefaultListStyle;
    std::vector<SCatalogLocation> m_locations;
    std::shared_ptr<ZTMaterialSetModel> m_set;
};

} // namespace Zantor::Rhodane
