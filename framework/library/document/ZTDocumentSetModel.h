#pragma once
// The model of one document browser: the conditions in force, the documents found, the tag clouds of
// those documents, the opened and selected entries of the folder-tag tree and the file in which they are
// kept between runs. It relays the document manager's events to its observers.
#include <cstdint>
#include <memory>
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

class ZTDocumentManager;
class ZTDocumentModel;
class ZTDocumentSetAttribute;
class ZTEvent;

class ZTDocumentSetModel : public ZTModel {
public:
    // Event kinds sent to the observers.
    static ZTIdentifier ResultsRemovedEvent;
    static ZTIdentifier DocumentStatusChangedEvent;
    static ZTIdentifier CatalogChangedEvent;
    static ZTIdentifier FolderTagsChangedEvent;
    static ZTIdentifier DocumentChangedEvent;
    static ZTIdentifier FolderTagsEditedEvent;
    static ZTIdentifier FolderTagDeletedEvent;
    static ZTIdentifier FolderTagsReloadedEvent;
    static ZTIdentifier BeginWriteEvent;
    static ZTIdentifier EndWriteEvent;
    // Their parameters: a std::shared_ptr<std::vector<int32_t>> of serial numbers, unsigned values, and the
    // folder-tag row (int32_t).
    static ZTIdentifier SerialsParameter;
    static ZTIdentifier ListEmptyParameter;
    static ZTIdentifier DeletedParameter;
    static ZTIdentifier ChangeMaskParameter;
    static ZTIdentifier AffectsSearchParameter;
    static ZTIdentifier FolderTagRowKey;
    // The manager's event kind that nothing raises, relayed as FolderTagsReloadedEvent.
    static ZTIdentifier ManagerFolderTagsReloadedEvent;

    struct SResult {
        std::shared_ptr<ZTDocumentModel> model;
        int32_t marked = 0;
    };
    using UserTagCloud = ZTTagCloudCounter<ZTTagCloudItem>;
    using SystemTagCloud = ZTTagCloudCounter<ZTSystemTagCloudItem>;

    static std::shared_ptr<ZTDocumentSetModel> Create(const std::shared_ptr<ZTDocumentManager>& manager,
                                                      const ZTDocumentSetAttribute& conditions);
    ZTDocumentSetModel(const std::shared_ptr<ZTDocumentManager>& manager, const ZTDocumentSetAttribute& conditions);
    ~ZTDocumentSetModel() override;

    // Closing saves the tree state; creation connects the manager's events.
    void Close() override;
    void OnCreated() override;
    void ConnectManagerEvents();

    const std::shared_ptr<ZTDocumentManager>& GetManager() const noexcept { return m_manager; }
    const std::shared_ptr<ZTDocumentSetAttribute>& GetConditions() const noexcept { return m_conditions; }

    // Results.
    int32_t GetResultCount() const { return int32_t(m_results.size()); }
    int32_t FindResultBySerial(int32_t serial) const;
    int32_t FindResultByDocument(const ZTString& path, const ZTString& documentUuid) const;
    // ZTException 2 outside the list.
    std::shared_ptr<ZTDocumentModel> GetResult(int32_t index) const;
    // A search pass: unmark all and empty the clouds, add what was found, drop what was not.
    void BeginUpdate();
    int32_t AddResult(const std::shared_ptr<ZTDocumentModel>& model);
    void EndUpdate();
    void RemoveResults(const std::vector<int32_t>& serials, uint32_t deleted);
    // Has the manager remove the document; false, the entry kept, when it did not. ZTException 2 outside
    // the list.
    bool RemoveResultAt(int32_t index, int32_t extra, bool openWritable, bool notify, bool keepCloud);
    void ClearResults();
    // The clouds.
    void AddDocumentTags(ZTDocumentModel& model);
    void RemoveDocumentTags(ZTDocumentModel& model);
    void RebuildTagClouds();
    const UserTagCloud& GetTagCloud() const noexcept { return m_tagCloud; }
    const SystemTagCloud& GetSystemTagCloud() const noexcept { return m_systemTagCloud; }

    // The folder-tag tree's state.
    void SetTagOpened(const std::shared_ptr<SFolderTagTreeItem>& entry, bool opened);
    void SetTagSelected(const std::shared_ptr<SFolderTagTreeItem>& entry, bool selected);
    void SetSelectedTagsState(int32_t value);
    // The expanded mark of every opened entry.
    void SetOpenedTagsState(int32_t value);
    bool GetFirstSelectedTag(ZTString& title, std::shared_ptr<SFolderTagTreeItem>& entry);
    void RefreshTreeState(const std::shared_ptr<ZTFolderTagCloudItem>& selectTag);
    // Preference store failures reach the caller.
    void LoadTreeState(const ZTString& path);
    void SaveTreeState(const ZTString& path);
    const std::vector<std::weak_ptr<SFolderTagTreeItem>>& GetOpenedTags() const noexcept { return m_opened; }
    const std::vector<std::weak_ptr<SFolderTagTreeItem>>& GetSelectedTags() const noexcept { return m_selected; }
    const ZTFolderTagTrees& GetFolderTagTrees() const noexcept { return m_trees; }
    const ZTString& GetStateFilePath() const noexcept { return m_stateFilePath; }
    bool IsBusy() const noexcept { return m_busy != 0; }

    // Forwarded to the manager, so that the tree view reaches it through its model.
    std::shared_ptr<ZTDocumentModel> FindModel(const ZTString& path, const ZTString& documentUuid);
    bool RemoveFolderTagItem(const std::shared_ptr<SFolderTagTreeItem>& item);
    int32_t AddFolderTagChild(const std::shared_ptr<SFolderTagTreeItem>& parent,
                              const std::shared_ptr<SFolderTagTreeItem>& child, bool atFront);
    int32_t InsertFolderTagChild(const std::shared_ptr<SFolderTagTreeItem>& parent,
                                 const std::shared_ptr<SFolderTagTreeItem>& before,
                                 const std::shared_ptr<SFolderTagTreeItem>& child);

private:
    uint32_t OnManagerEvent(ZTEvent& event);
    void OnStatusChanged(ZTEvent& event);
    bool ConcernsConditions(uint32_t mask) const;
    void SendRemoved(const std::shared_ptr<std::vector<int32_t>>& serials, uint32_t listEmpty, uint32_t deleted);
    void SendPlain(uint32_t kind);
    void HandBack(std::vector<std::shared_ptr<ZTDocumentModel>>& models);
    void OpenWithAncestors(const std::shared_ptr<SFolderTagTreeItem>& entry);

    std::shared_ptr<ZTDocumentManager> m_manager;
    std::shared_ptr<ZTDocumentSetAttribute> m_conditions;
    static int32_t SerialOfResult(const SResult& result);
    std::vector<SResult> m_results;
    SerialIndex<SResult> m_resultIndex{&SerialOfResult};
    UserTagCloud m_tagCloud{false};
    SystemTagCloud m_systemTagCloud{true};
    ZTFolderTagTrees m_trees;
    std::vector<std::weak_ptr<SFolderTagTreeItem>> m_opened;
    std::vector<std::weak_ptr<SFolderTagTreeItem>> m_selected;
    ZTSignalConnectionList m_connections;
    int32_t m_busy = 0;
    ZTString m_stateFilePath;
};

} // namespace Zantor
