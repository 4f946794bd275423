#pragma once
// The controller of the document browsing panel: a search box it draws and edits, the tag cloud of the
// current results, the folder-tag tree and the document list controller. It turns the user's picks into
// the model's search conditions and has the list search again, edits the folder tags (new, delete,
// rename, move) and files dropped documents under folder tags. The hub derives its own panel from it, so
// the virtual operations stay in this order. UI thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTString.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/library/document/ZTDocumentSetModel.h"
#include "framework/ui/view/ZTController.h"
#include "framework/ui/view/ZTSignalConnectionList.h"

namespace Zantor {

class ZTDocumentListController;
class ZTDocumentModel;
class ZTDocumentSetAttribute;
class ZTVOffscreen;
class ZTView;
struct STagCloudListItem;
struct SFolderTagTreeItem;

using ZTDocumentModelList = std::vector<std::shared_ptr<ZTDocumentModel>>;

// An item of the tag cloud for a tag of the results: kind 1 with its localized label for a system tag, kind 0
// for a user tag; false, the item unusable, for a system tag without a label.
bool InitTagCloudListItem(STagCloudListItem& item, const ZTString& name, bool systemTag);

class ZTDocumentFeatureController : public ZTControllerT<ZTDocumentSetModel> {
public:
    // The document list's own notifications: search again with the model's conditions, and let go.
    static const ZTIdentifier& SearchRequestId;
    static const ZTIdentifier& DetachId;
    static ZTIdentifier ListChangedEvent;
    // Sent from the controller's view with the item (std::weak_ptr<SFolderTagTreeItem>) under TreeItemKey.
    static ZTIdentifier FolderTagChosenId;
    static ZTIdentifier TreeItemKey;
    // Item notifications relayed to the controller's view with the document (std::shared_ptr<ZTDocumentModel>).
    static ZTIdentifier ItemButton1Id, ItemButton2Id, ItemButton3Id, ItemButton4Id;
    static ZTIdentifier ItemPick1Id, ItemPick2Id, ItemPick3Id;
    static ZTIdentifier DocumentKey1, DocumentKey2, DocumentKey3, DocumentKey4;
    // Kinds of the tag cloud's items.
    static constexpr int32_t kUserTagItem = 0;
    static constexpr int32_t kSystemTagItem = 1;
    static constexpr int32_t kFlagItem = 2;
    // The Alt keys that make a drop add a folder tag instead of replacing the document's.
    static constexpr int32_t kAddKey1 = 103;
    static constexpr int32_t kAddKey2 = 104;

    ZTDocumentFeatureController();
    ~ZTDocumentFeatureController() override;
    static std::shared_ptr<ZTDocumentFeatureController> Create();

    std::shared_ptr<ZTView> CreateView() override;
    void OnModelChanged() override;

    virtual void SetListMode(int32_t mode);
    virtual int32_t GetListMode();
    virtual void PrepareAttribute(ZTDocumentSetAttribute& attribute, int32_t* changed);
    virtual void AddSearchConditions(ZTDocumentSetAttribute& attribute, int32_t* changed);
    virtual void PrepareVelmoraWorksAttribute(ZTDocumentSetAttribute&) {}
    virtual bool IsKnownDocument(const ZTString& path, const ZTString& documentUuid);
    virtual void WillSelectFolderTag() {}
    virtual void NewFolderTag(int32_t row);
    virtual void DeleteFolderTag(int32_t row);
    virtual void RenameFolderTag(int32_t row);

    // The four views; each answers the empty pointer when it could not be made.
    std::shared_ptr<ZTView> CreateDocumentList(int32_t listKind);
    std::shared_ptr<ZTView> CreateTagCloud(int32_t layout);
    std::shared_ptr<ZTView> CreateFolderTagTree();
    std::shared_ptr<ZTView> CreateSearchBox(int32_t style);
    void DetachDocumentList();

    // Forwarded to the document list controller; nothing or 0 without one.
    std::shared_ptr<ZTDocumentModel> GetSelectedDocument();
    void GetSelectedDocuments(std::vector<int32_t>& out);
    int32_t CanActOnSelection();
    void ActOnSelection();
    int32_t ActOnFocusedDocument();
    void SetDisplayStyle(int32_t style);
    void GetDisplayStyle(int32_t& out);
    void SetSortOrder(int32_t key, int32_t direction);
    void GetSortOrder(int32_t& key, int32_t& direction);
    void SetColumnLayout(int32_t w0, int32_t w1, int32_t w2, int32_t w3, int32_t w4, int32_t w5);
    void SetColumnLayoutAndApply(int32_t w0, int32_t w1, int32_t w2, int32_t w3, int32_t w4, int32_t w5);

    // Searching.
    void BuildSearchAttribute();
    void Refresh();
    void ShowVelmoraWorks();
    void ResetWorkingAttribute();
    void ApplyAttribute(const ZTDocumentSetAttribute& attribute, const std::shared_ptr<ZTFolderTagCloudItem>& folder,
                        bool reload);
    void ClearConditions();
    void SetSearchText(const ZTString& text) { m_searchText = text; }
    const ZTString& GetSearchText() const noexcept { return m_searchText; }
    static const ZTString& GetPlaceholder();

    // The tag cloud.
    void AppendFlagItems(std::vector<std::shared_ptr<STagCloudListItem>>& list);
    void EmptyTagCloud();

    // The folder-tag tree.
    void SelectFolderTag(const std::weak_ptr<SFolderTagTreeItem>& item);
    void SelectSystemTag(const ZTSystemTagCloudItem& tag);
    void ApplyTreeSelection(const std::weak_ptr<SFolderTagTreeItem>& item, bool notify);
    void RebuildFolderTagTree();
    bool CollectFolderTagDocuments(ZTDocumentModelList& out, const std::weak_ptr<SFolderTagTreeItem>& item,
                                   bool openCatalog);
    static bool CheckCatalogDocuments(const ZTDocumentModelList& list);

    // Handlers.
    uint32_t OnSearchBoxEvent(ZTEvent& event);
    uint32_t OnSearchText(ZTEvent& event);
    uint32_t OnDocumentListEvent(ZTEvent& event);
    uint32_t OnModelEvent(ZTEvent& event);
    uint32_t OnTagCloudNotification(ZTEvent& event);
    uint32_t OnFolderTagTreeEvent(ZTEvent& event);

    const std::shared_ptr<ZTDocumentListController>& GetDocumentListController() const noexcept {
        return m_listController;
    }
    const std::shared_ptr<ZTView>& GetSearchBox() const noexcept { return m_searchBox; }
    const std::shared_ptr<ZTView>& GetTagCloud() const noexcept { return m_tagCloud; }
    const std::shared_ptr<ZTView>& GetFolderTagTree() const noexcept { return m_folderTagTree; }
    const std::shared_ptr<ZTView>& GetDocumentListView() const noexcept { return m_listView; }
    const std::shared_ptr<ZTDocumentSetAttribute>& GetWorkingAttribute() const noexcept { return m_working; }
    size_t GetModelConnectionCount() const { return m_modelConnections.GetCount(); }

private:
    void FillTagCloud(ZTEvent& event);
    void RelayItem(ZTEvent& event, const ZTIdentifier& id, const ZTIdentifier& key);
    void AfterFolderTagsChanged(bool clearResults);
    void MoveSelectionOffDeleted(ZTEvent& event);
    std::shared_ptr<SFolderTagTreeItem> ItemAt(int32_t row);
    std::shared_ptr<SFolderTagTreeItem> FirstStoredRoot();
    int32_t SingleSelectedRow();
    bool IsListMode();
    void NotifyFolderTagChosen(const std::shared_ptr<SFolderTagTreeItem>& item);
    void RelayoutTree(int32_t keep);
    uint32_t OnTreeCommand(ZTEvent& event);
    uint32_t OnTreeNotification(ZTEvent& event);
    uint32_t OnTreeDrop(ZTEvent& event);
    void MoveFolderTag(ZTEvent& event);
    void FileDroppedDocuments(const std::vector<std::shared_ptr<ZTString>>& paths,
                              const std::vector<std::shared_ptr<ZTString>>& uuids, int32_t targetKind,
                              const ZTString& targetPath);

    ZTSignalConnectionList m_modelConnections;
    ZTSignalConnectionList m_viewConnections;
    std::shared_ptr<ZTView> m_searchBox;
    std::shared_ptr<ZTView> m_tagCloud;
    std::shared_ptr<ZTView> m_folderTagTree;
    std::shared_ptr<ZTView> m_listView;
    int32_t m_flagFilter = 0;
    std::shared_ptr<ZTDocumentListController> m_listController;
    ZTPiece m_searchIcon;
    ZTString m_searchText;
    int32_t m_searchBoxStyle = 0;
    std::shared_ptr<ZTVOffscreen> m_searchBoxBackground;
    std::shared_ptr<ZTDocumentSetAttribute> m_working;
};

} // namespace Zantor
