#pragma once
// The model of one material browser: the search conditions, the materials the current search found (the
// entries), the tag clouds counted over them, and which folder tags the browser shows opened and
// selected, kept between runs in a small preference store. It follows the material manager's
// notifications, keeps its entries in step with them and relays them to its observers as its own events.
// UI thread only; manager notices sent on another thread are handed to the thread that made the model.
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTString.h"
#include "framework/library/SerialIndex.h"
#include "framework/library/tags/SFolderTagTreeItem.h"
#include "framework/library/tags/ZTTagCloudCounter.h"
#include "framework/library/tags/ZTTagCloudItem.h"
#include "framework/ui/view/ZTController.h"
#include "framework/ui/view/ZTSignalConnectionList.h"

namespace Zantor {

class ZTEvent;
class ZTMaterialManager;
class ZTMaterialModel;
class ZTMaterialSetAttribute;

using ZTMaterialModelList = std::vector<std::shared_ptr<ZTMaterialModel>>;
using ZTMaterialIdList = std::vector<int32_t>;

class ZTMaterialSetModel : public ZTModel {
public:
    // Event kinds the model publishes.
    static ZTIdentifier kMaterialSetEntriesRemovedEvent;
    static ZTIdentifier kMaterialSetEntryChangedEvent;
    static ZTIdentifier kMaterialSetCatalogUpdatedEvent;
    static ZTIdentifier kMaterialSetFolderTagsChangedEvent;
    static ZTIdentifier kMaterialSetCatalogReloadedEvent;
    static ZTIdentifier kMaterialSetMaterialAddedEvent;
    static ZTIdentifier kMaterialSetEditedEvent;
    static ZTIdentifier kMaterialSetValueNoticeEvent;
    static ZTIdentifier kMaterialSetWriteBeginEvent;
    static ZTIdentifier kMaterialSetWriteEndEvent;
    // Their parameters: a std::shared_ptr<ZTMaterialIdList> of material ids, unsigned flags and bits, ints.
    static ZTIdentifier kMaterialSetIdsKey;
    static ZTIdentifier kMaterialSetEmptyKey;
    static ZTIdentifier kMaterialSetDeletedKey;
    static ZTIdentifier kMaterialSetChangeBitsKey;
    static ZTIdentifier kMaterialSetConditionHitKey;
    static ZTIdentifier kMaterialSetNoticeValueKey;

    // The names the hub's collection pages know some of them by.
    static ZTIdentifier& kEventMaterialSetCleared;
    static ZTIdentifier& kEventMaterialSetReloadA;
    static ZTIdentifier& kEventMaterialSetReloadB;
    static ZTIdentifier& kEventMaterialSetReloadC;
    static ZTIdentifier& kEventMaterialSetItemsRemoved;
    static ZTIdentifier& kEventMaterialSetItemsUpdated;
    static ZTIdentifier& kParamMaterialSetIds;
    static ZTIdentifier& kParamMaterialSetRemoveAll;
    static ZTIdentifier& kParamMaterialSetUpdateKind;

    struct SEntry {
        std::shared_ptr<ZTMaterialModel> material;
        // Found by the search running now or finished last; entries left non-current are stale.
        int32_t current = 0;
    };
    using TagCloud = ZTTagCloudCounter<ZTTagCloudItem>;
    using SystemTagCloud = ZTTagCloudCounter<ZTSystemTagCloudItem>;
    using FolderTagRefs = std::vector<std::weak_ptr<SFolderTagTreeItem>>;

    static std::shared_ptr<ZTMaterialSetModel> Create(const std::shared_ptr<ZTMaterialManager>& manager,
                                                      const ZTMaterialSetAttribute& conditions);
    ZTMaterialSetModel(const std::shared_ptr<ZTMaterialManager>& manager, const ZTMaterialSetAttribute& conditions);
    ~ZTMaterialSetModel() override;

    // Closing saves the navigation state to the state file; creation connects to the manager.
    void Close() override;
    void OnCreated() override;

    std::shared_ptr<ZTMaterialManager> GetManager() const { return m_manager; }
    std::shared_ptr<ZTMaterialSetAttribute> GetConditions() const { return m_conditions; }

    // Entries.
    int32_t GetEntryCount() const { return int32_t(m_entries.size()); }
    int32_t IndexOf(int32_t id) const;
    // ZTException 2 outside the entries.
    std::shared_ptr<ZTMaterialModel> GetEntry(int32_t index) const;
    int32_t IsEntryCurrent(int32_t index) const;
    // By the material's path and catalog key (its material uuid), compared exactly.
    int32_t FindEntry(const ZTString& path, const ZTString& key) const;
    void GetCurrentEntries(ZTMaterialModelList& out) const;

    // A search: BeginUpdate, AddEntry for every material found, RemoveStaleEntries.
    void BeginUpdate();
    int32_t AddEntry(const std::shared_ptr<ZTMaterialModel>& material, int32_t& reactivated);
    int32_t AddEntry(const std::shared_ptr<ZTMaterialModel>& material);
    void RemoveStaleEntries();
    void RemoveEntries(const ZTMaterialIdList& ids, uint32_t deleted);
    void RemoveAllEntries();
    // Deletes the material from the catalog through the manager; false, the entry kept, when the manager
    // did not remove it. ZTException 2 outside the entries.
    bool DeleteEntry(int32_t index, int32_t openFlag, int32_t notifyFlag, int32_t keepPlaceholder, int32_t flag4);

    // The clouds.
    void AddTagsOf(ZTMaterialModel& material);
    void RemoveTagsOf(ZTMaterialModel& material);
    void RebuildTagClouds();
    const TagCloud& GetTagCloud() const noexcept { return m_tagCloud; }
    const SystemTagCloud& GetSystemTagCloud() const noexcept { return m_systemTagCloud; }

    // Folder-tag navigation state.
    void SetFolderTagOpened(const std::shared_ptr<SFolderTagTreeItem>& node, int32_t opened);
    void SetFolderTagSelected(const std::shared_ptr<SFolderTagTreeItem>& node, int32_t selected);
    void MarkOpenedFolderTags(int32_t value);
    void MarkSelectedFolderTags(int32_t value);
    int32_t GetSelectedFolderTag(ZTString& path, std::shared_ptr<SFolderTagTreeItem>& node) const;
    void RefreshFolderTags(const std::shared_ptr<SFolderTagTreeItem>& node);
    void SetStateFile(const ZTString& path);
    const ZTString& GetStateFile() const noexcept { return m_stateFile; }
    void LoadFolderTagState(const ZTString& path);
    void SaveFolderTagState(const ZTString& path);
    const FolderTagRefs& GetOpenedFolderTags() const noexcept { return m_opened; }
    const FolderTagRefs& GetSelectedFolderTags() const noexcept { return m_selected; }
    const ZTFolderTagTrees& GetFolderTagRoots() const noexcept { return m_folderTagRoots; }
    int32_t IsBusy() const noexcept { return m_busy; }

    // Forwarded to the manager; the model's own lists stay as they are.
    int32_t AddFolderTag(const std::shared_ptr<SFolderTagTreeItem>& parent,
                         const std::shared_ptr<SFolderTagTreeItem>& record, int32_t flag);
    std::shared_ptr<ZTMaterialModel> FindModel(const ZTString& path, const ZTString& key);
    int32_t ForgetFolderTag(const std::shared_ptr<SFolderTagTreeItem>& node);

private:
    uint32_t OnManagerEvent(ZTEvent& event);
    uint32_t OnManagerEventHere(ZTEvent& event);
    void OnMaterialChanged(ZTEvent& event);
    int32_t HitsConditions(uint32_t bits) const;
    void PublishRemoved(const std::shared_ptr<ZTMaterialIdList>& ids, uint32_t empty, uint32_t deleted);
    void PublishPlain(uint32_t kind);
    void Release(ZTMaterialModelList& materials);
    void OpenWithAncestors(const std::shared_ptr<SFolderTagTreeItem>& node);

    std::shared_ptr<ZTMaterialManager> m_manager;
    std::shared_ptr<ZTMaterialSetAttribute> m_conditions;
    static int32_t SerialOfEntry(const SEntry& entry);
    std::vector<SEntry> m_entries;
    SerialIndex<SEntry> m_entryIndex{&SerialOfEntry};
    TagCloud m_tagCloud{false};
    SystemTagCloud m_systemTagCloud{true};
    ZTFolderTagTrees m_folderTagRoots;
    FolderTagRefs m_opened;
    FolderTagRefs m_selected;
    ZTSignalConnectionList m_connections;
    ZTString m_stateFile;
    int32_t m_busy = 0;
    std::thread::id m_uiThread;
};

} // namespace Zantor
