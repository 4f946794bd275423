#pragma once
// The collection list of the material window: the tab strip, the new and delete buttons and the two lists
// (the user's own collections and all others). It fills the lists batch by batch on the job thread,
// follows the material manager's catalog events, and sends every change the user asks for upward as a
// control notification from its view; it never changes the catalog itself.
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTCriticalSection.h"
#include "framework/foundation/ZTString.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/ui/view/ZTController.h"
#include "framework/ui/view/ZTSignalConnectionList.h"
#include "hub/materials/RDMaterialCollectionListView.h"

namespace Zantor {
class ZTCatalogMaterialDBItem;
class ZTEvent;
class ZTMaterialEnumerator;
class ZTMaterialManager;
class ZTMaterialModel;
class ZTMaterialModifier;
class ZTPushButton;
class ZTView;
}

namespace Zantor::Rhodane {

class RDMaterialCollectionTab;
struct CollectionLoadJobs;

extern ZTIdentifier CollectionNewButtonCommand;
extern ZTIdentifier CollectionDeleteButtonCommand;
// Sent by the controller to itself when loading has stopped.
extern ZTIdentifier CollectionJobsIdleEvent;
// Sent by the controller on its own sender after rows of a batch were added.
extern ZTIdentifier CollectionListUpdatedEvent;
// Notifications sent from the controller's view.
extern ZTIdentifier NotifyCollectionOpenDetail;
extern ZTIdentifier NotifyCollectionCreate;
extern ZTIdentifier NotifyCollectionDelete;
extern ZTIdentifier NotifyCollectionAddMaterials;
extern ZTIdentifier NotifyCollectionMaterialsAdded;
// Their parameters: the shared catalog entry (ZTMaterialModifier) of a collection, the name of a new one,
// the answers written back by the receiver, the dropped paths and uuids (shared lists of shared texts).
extern ZTIdentifier ParamCollectionEntry;
extern ZTIdentifier ParamCollectionName;
extern ZTIdentifier ParamCollectionDeleteResult;
extern ZTIdentifier ParamCollectionCloseDetail;
extern ZTIdentifier ParamCollectionDropList1;
extern ZTIdentifier ParamCollectionDropList2;
extern ZTIdentifier ParamCollectionAddResult;
// Job parameters.
extern ZTIdentifier ParamCollectionEnumerator;
extern ZTIdentifier ParamCollectionSources;

// The designed widths of the new and delete buttons (the hub's module integers, or their defaults).
void GetCollectionButtonWidths(int32_t& newWidth, int32_t& deleteWidth);

class RDMaterialCollectionListController : public ZTControllerT<ZTMaterialManageModel, ZTController> {
public:
    // One collection found by the enumeration.
    struct RDMaterialCollectionSource {
        int32_t index = 0;  // position in the enumeration: the row's identity during one load
        std::shared_ptr<ZTMaterialModel> model;
        std::shared_ptr<ZTCatalogMaterialDBItem> values;
        std::shared_ptr<SMaterialCollectionListItemData> itemData;
    };
    using SourcePtr = std::shared_ptr<RDMaterialCollectionSource>;
    using SourceList = std::vector<SourcePtr>;
    // Asks for a new collection's name: 1 confirmed (the name edited in place).
    using NameAsker = std::function<int32_t(ZTString&)>;

    static std::shared_ptr<RDMaterialCollectionListController> Create();
    RDMaterialCollectionListController();
    ~RDMaterialCollectionListController() override;

    std::shared_ptr<ZTView> CreateView() override;
    void OnViewCreated(const std::shared_ptr<ZTView>& view) override;
    void OnModelChanged() override;

    void Attach(const std::shared_ptr<ZTView>& view);
    void Reload();
    // Adds one to the tab strip's change count when the controller is a collection list: 1, else 0.
    static int32_t MarkChanged(const std::shared_ptr<ZTController>& controller);
    std::shared_ptr<ZTMaterialModifier> GetSelectedEntry() const;
    std::shared_ptr<ZTMaterialModifier> GetSourceEntry(int32_t index) const;
    void ShowTab(int32_t kind);
    void UpdateButtons();

    void SetNameAsker(NameAsker asker) { m_askName = std::move(asker); }

    const std::shared_ptr<ZTView>& GetFirstList() const noexcept { return m_firstList; }
    const std::shared_ptr<ZTView>& GetSecondList() const noexcept { return m_secondList; }
    const std::shared_ptr<ZTPushButton>& GetNewButton() const noexcept { return m_newButton; }
    const std::shared_ptr<ZTPushButton>& GetDeleteButton() const noexcept { return m_deleteButton; }
    const std::shared_ptr<RDMaterialCollectionTab>& GetTabStrip() const noexcept { return m_tab; }
    int32_t GetSelectedIndex() const noexcept { return m_selectedIndex; }
    const ZTString& GetSelectedUuid() const noexcept { return m_selectedUuid; }
    const SourceList& GetSources() const noexcept { return m_sources; }
    int32_t GetCatalogHoldCount() const noexcept { return m_holdCount; }
    // Job ids still waiting for their completion, and whether a reload waits for them.
    size_t GetRunningJobCount();
    bool IsReloadPending() const noexcept { return m_reloadPending != 0; }
    bool IsWriteHeld() const noexcept { return m_writeHold != 0; }

    // Shared with the job bodies, which never touch the controller itself.
    struct SJobShared {
        // Guards the item job ids, which job bodies append.
        ZTCriticalSection lock;
        std::vector<uint64_t> itemJobs;
        std::weak_ptr<ZTController> controller;
    };

private:
    friend struct CollectionLoadJobs;

    std::function<uint32_t(ZTEvent&)> Bound(uint32_t (RDMaterialCollectionListController::*member)(ZTEvent&));
    std::shared_ptr<ZTMaterialManager> GetManager() const;
    std::shared_ptr<ZTView> MakeList(const std::shared_ptr<ZTView>& view, bool visible);
    std::shared_ptr<ZTPushButton> MakeButton(const std::shared_ptr<ZTView>& view, const SRect& frame,
                                             uint32_t command, uint32_t text, uint32_t picture);
    std::shared_ptr<ZTView> VisibleList() const;
    std::shared_ptr<ZTView> HiddenList() const;
    void SendFromView(uint32_t notification, ZTEvent& event);

    uint32_t OnButtonEvent(ZTEvent& event);
    uint32_t OnTabNotify(ZTEvent& event);
    uint32_t OnListEvent(ZTEvent& event);
    uint32_t OnListNotify(ZTEvent& event);
    uint32_t OnListDrop(ZTEvent& event);
    uint32_t OnFrameChanged(ZTEvent& event);
    uint32_t OnOwnEvent(ZTEvent& event);
    uint32_t OnManagerEvent(ZTEvent& event);
    uint32_t OnManagerEventHere(ZTEvent& event);
    void OnMaterialsRemoved(ZTEvent& event);

    // Loading.
    void StartLoad();
    void StartEnumeration(const std::shared_ptr<ZTMaterialEnumerator>& enumerator);
    void CancelJobs(int32_t hold);
    void SuspendForWrite(int32_t hold);
    void HoldCatalog(ZTMaterialManager& manager);
    void ReleaseCatalog(ZTMaterialManager& manager);
    // Closes the read-only open the controller holds, whatever its count.
    void DropCatalogHold();
    void EnumerateDone(ZTEvent& event);
    void ItemsDone(ZTEvent& event);
    bool JobsEmpty();
    void SendIdle();

    ZTSignalConnectionList m_managerConnections;
    std::shared_ptr<ZTView> m_firstList;
    std::shared_ptr<ZTView> m_secondList;
    int32_t m_selectedIndex = -1;
    ZTString m_selectedUuid;
    // A load started while the shown list had a selection: its batches look for the selected uuid there.
    bool m_reselectShown = false;
    std::shared_ptr<ZTPushButton> m_newButton;
    std::shared_ptr<ZTPushButton> m_deleteButton;
    int32_t m_reloadPending = 0;
    int32_t m_writeHold = 0;
    int32_t m_holdCount = 0;
    std::weak_ptr<ZTMaterialManager> m_heldManager;
    std::vector<uint64_t> m_enumerationJobs;
    std::shared_ptr<SJobShared> m_shared;
    SourceList m_sources;
    std::shared_ptr<RDMaterialCollectionTab> m_tab;
    NameAsker m_askName;
    std::thread::id m_uiThread;
};

} // namespace Zantor::Rhodane
