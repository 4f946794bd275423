#pragma once
// The controller of the material window: a search box it draws and edits, a tag filter list, a folder-tag
// tree and the material list controller. It keeps the current search conditions, rebuilds them whenever
// the user changes something, copies them into the model and has the list run the search; it answers the
// model's events, edits the folder tags (new, delete, rename, move, materials dropped onto a folder) and
// sends the hub its two material commands. UI thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTString.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/library/lists/ZTMaterialSetController.h"
#include "framework/library/lists/ZTMaterialSetModel.h"
#include "framework/ui/view/ZTController.h"
#include "framework/ui/view/ZTSignalConnectionList.h"

namespace Zantor {

class ZTMaterialListController;
class ZTMaterialSetAttribute;
class ZTView;
struct SFolderTagTreeItem;

class ZTMaterialFeatureController : public ZTControllerT<ZTMaterialSetModel> {
public:
    // Sent through the controller's own event sender.
    static ZTIdentifier kMaterialFeatureChanged;
    // Sent from the controller's view, with the folder node (std::shared_ptr<SFolderTagTreeItem>).
    static ZTIdentifier kMaterialFeatureFolderChosen;
    static ZTIdentifier kMaterialFeatureFolderNode;
    // The tree's item commands.
    static ZTIdentifier kFolderTreeNewItemCommand;
    static ZTIdentifier kFolderTreeDeleteItemCommand;
    static ZTIdentifier kFolderTreeRenameItemCommand;
    // Kinds of the tag filter entries.
    static constexpr int32_t kTagEntry = 0;
    static constexpr int32_t kSystemTagEntry = 1;
    static constexpr int32_t kSpecialEntry = 2;
    // The modifier keys that make a drop add folders instead of replacing them.
    static constexpr int32_t kAddKey1 = 103;
    static constexpr int32_t kAddKey2 = 104;
    static constexpr int64_t kCommandInterval = 1000;

    ZTMaterialFeatureController();
    ~ZTMaterialFeatureController() override;
    static std::shared_ptr<ZTMaterialFeatureController> Create();

    std::shared_ptr<ZTView> CreateView() override;
    void OnModelChanged() override;

    virtual void GetConditions(ZTMaterialSetAttribute& out);
    virtual void AddConditions(ZTMaterialSetAttribute& attribute, int32_t& changed);
    virtual int32_t IsKnownMaterialKind(const ZTString& path, const ZTString& key);
    virtual void OnFolderChosen() {}
    virtual void NewFolderTag(int32_t index);
    virtual void DeleteFolderTag(int32_t index);
    virtual void RenameFolderTag(int32_t index);
    virtual void OpenMaterial();
    virtual void OpenMaterialDetail(int32_t number);

    std::shared_ptr<ZTView> CreateMaterialList(int32_t flags);
    std::shared_ptr<ZTView> CreateTagFilterList();
    std::shared_ptr<ZTView> CreateFolderTree();
    std::shared_ptr<ZTView> CreateSearchBox();
    int32_t ApplySearch(int32_t value, uint32_t start);
    void RebuildModelConditions();
    void AdoptModelConditions();
    void SetConditions(const ZTMaterialSetAttribute& attribute, const std::shared_ptr<SFolderTagTreeItem>& folder,
                       int32_t reset);
    void ChooseFolder(const std::shared_ptr<SFolderTagTreeItem>& node);
    void ClearSearch(int32_t value);
    void NotifyChanged();
    void SuspendListSearch();
    static int32_t AllHaveSupportedCatalog(const ZTMaterialModelList& materials);
    static int32_t AnyHasUuidMarker(const ZTMaterialModelList& materials);
    static int32_t AnyHasRunningJob(const ZTMaterialModelList& materials);
    int32_t CollectFolderMaterials(ZTMaterialModelList& out, const std::shared_ptr<SFolderTagTreeItem>& node,
                                   int32_t openReadOnly);
    std::shared_ptr<ZTMaterialModelList> GetFolderMaterials(int32_t index);
    // Forwarded to the material list controller; nothing or 0 without one.
    int32_t IsSingleSelection();
    void GetSelection(std::vector<int32_t>& ids);
    int32_t CanDelete();
    int32_t HasSelection();
    int32_t CanExport();
    int32_t CanPublish();
    void DeleteSelection();
    int32_t OpenFocused();
    int32_t ExportFocused();
    void SendPlainRequest();
    int32_t PublishFocused();
    void SetDisplayMode(int32_t mode);
    void GetDisplayMode(int32_t& mode);
    void SetSortMode(int32_t mode);
    void GetMaterialListText(const ZTMaterialIdList& ids, ZTString& out);

    void SetListCallback(const ZTMaterialSetController::OwnerCallback& callback) { m_listCallback = callback; }
    const ZTMaterialSetController::OwnerCallback& GetListCallback() const noexcept { return m_listCallback; }
    std::shared_ptr<ZTMaterialModel> GetEntryById(int32_t id);
    void SetFreeWord(const ZTString& text) { m_freeWord = text; }
    const ZTString& GetFreeWord() const noexcept { return m_freeWord; }
    void SetTargetPath(const ZTString& path) { m_targetPath = path; }
    void SetShowSpecialFilters(int32_t on) noexcept { m_showSpecialFilters = on; }
    const std::shared_ptr<ZTMaterialSetAttribute>& GetOwnConditions() const noexcept { return m_conditions; }

    const std::shared_ptr<ZTMaterialListController>& GetListController() const noexcept { return m_listController; }
    const std::shared_ptr<ZTView>& GetFolderTree() const noexcept { return m_folderTree; }
    const std::shared_ptr<ZTView>& GetTagFilterList() const noexcept { return m_tagFilterList; }
    const std::shared_ptr<ZTView>& GetSearchBox() const noexcept { return m_searchBox; }
    const std::shared_ptr<ZTView>& GetListView() const noexcept { return m_listView; }
    // Forgets when the two commands were last sent (for a fresh start of the window).
    static void ResetCommandTicks();

    uint32_t HandleModelEvent(ZTEvent& event);
    uint32_t HandleListViewEvent(ZTEvent& event);
    uint32_t HandleTagFilterEvent(ZTEvent& event);
    uint32_t HandleSearchBoxEvent(ZTEvent& event);
    uint32_t HandleSearchTextDone(ZTEvent& event);
    uint32_t HandleFolderTreeEvent(ZTEvent& event);

private:
    void RebuildTreeWithMarks();
    void ReselectAfterTreeChange();
    void RebuildTagFilter(ZTEvent& event);
    void EmptyTagFilter();
    void SendCommand(int64_t& lastTick, const ZTString& text);
    bool GuardFolderMaterials(ZTMaterialModelList& materials, const std::shared_ptr<SFolderTagTreeItem>& node);
    std::shared_ptr<SFolderTagTreeItem> NodeAt(int32_t index);
    void NotifyFolderChosen(const std::shared_ptr<SFolderTagTreeItem>& node);
    void SaveFolderTags();
    uint32_t HandleTreeCommand(ZTEvent& event);
    uint32_t HandleTreeNotification(ZTEvent& event);
    uint32_t HandleTreeDrop(ZTEvent& event);
    void MoveFolder(const std::shared_ptr<SFolderTagTreeItem>& moved, const std::shared_ptr<SFolderTagTreeItem>& parent,
                    const std::shared_ptr<SFolderTagTreeItem>& sibling);
    void FileDroppedMaterials(const std::vector<std::shared_ptr<ZTString>>& paths,
                              const std::vector<std::shared_ptr<ZTString>>& keys,
                              const std::vector<std::shared_ptr<SFolderTagTreeItem>>& targets);
    int32_t SingleSelectedRow();

    ZTSignalConnectionList m_modelConnections;
    ZTSignalConnectionList m_viewConnections;
    std::shared_ptr<ZTView> m_searchBox;
    std::shared_ptr<ZTView> m_tagFilterList;
    std::shared_ptr<ZTView> m_folderTree;
    std::shared_ptr<ZTView> m_listView;
    std::shared_ptr<ZTView> m_reservedView;
    int32_t m_showSpecialFilters = 0;
    ZTString m_targetPath;
    std::shared_ptr<ZTMaterialListController> m_listController;
    ZTPiece m_searchIcon;
    ZTString m_freeWord;
    std::shared_ptr<ZTMaterialSetAttribute> m_conditions;
    ZTMaterialSetController::OwnerCallback m_listCallback;
};

} // namespace Zantor
