#pragma once
// The controller of a document result list: on the view the framework gives it, a button bar along the
// bottom and a document list above it (whose scrolled content is the child list); it turns each delivery of
// search results into list items, keeps the list in step with the model's change events, answers the
// list's notifications and the bar's commands, and offers the document feature controller the operations
// behind the document pages: display mode, column widths, sort, list kind, selection, delete, open. Outside
// folder order the search runs in id-list mode and documents are loaded only for the cells the list asks
// for. UI thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/app/ZTIdentifier.h"
#include "framework/library/lists/ListBar.h"
#include "framework/library/lists/SDocumentListItemData.h"
#include "framework/library/lists/ZTDocumentSetController.h"
#include "framework/ui/view/ZTSignalConnectionList.h"

namespace Zantor {

class ZTCheckBox;
class ZTDocumentChildList;
class ZTDocumentList;
class ZTFreeFormData;
class ZTPopupButton;
class ZTPushButton;
class ZTView;
struct SListItemRequestThumbnail;
using SDocumentListItemRequestThumbnail = SListItemRequestThumbnail;

class ZTDocumentListController : public ZTDocumentSetController, public SListControllerFlags {
public:
    // With all of these creation flags set the bar counts as hidden.
    static constexpr uint32_t kBarHiddenMask = 0xFF0;

    // Bar commands.
    static ZTIdentifier kDocumentListInactiveCommand1;
    static ZTIdentifier kDocumentListInactiveCommand2;
    static ZTIdentifier kDocumentListDeleteCommand;
    static ZTIdentifier kDocumentListOpenCommand;
    static ZTIdentifier kDocumentListExportCommand;
    static ZTIdentifier kDocumentListPublishCommand;
    static ZTIdentifier kDocumentListDisplayModeCommand1;
    static ZTIdentifier kDocumentListDisplayModeCommand2;
    static ZTIdentifier kDocumentListDisplayModeCommand3;
    // Notifications from the feature controller and their parameter (int32_t serial).
    static ZTIdentifier kDocumentListStartSearch;
    static ZTIdentifier kDocumentListSuspend;
    static ZTIdentifier kDocumentListItemChanged;
    static ZTIdentifier kDocumentListChangedItemId;
    // Sent up from the controller's view, with their parameters.
    static ZTIdentifier kDocumentListOpenRequest;
    // int32_t serial; unsigned answer.
    static ZTIdentifier kDocumentListItemId;
    static ZTIdentifier kDocumentListOpenHandled;
    static ZTIdentifier kDocumentListExportRequest;
    static ZTIdentifier kDocumentListPublishRequest;
    static ZTIdentifier kDocumentListSelectionForwarded;
    static ZTIdentifier kDocumentListResultsAdded;
    // std::shared_ptr<std::vector<std::shared_ptr<ZTDocumentModel>>>, unsigned.
    static ZTIdentifier kDocumentListResultDocuments;
    static ZTIdentifier kDocumentListResultFinal;
    static ZTIdentifier kDocumentListTagResults;
    // std::shared_ptr<SearchResultDocumentTagItems>, std::shared_ptr<SearchResultDocumentSystemTagItems>.
    static ZTIdentifier kDocumentListTagItems;
    static ZTIdentifier kDocumentListSystemTagItems;

    explicit ZTDocumentListController(int32_t flags);
    ~ZTDocumentListController() override;
    static std::shared_ptr<ZTDocumentListController> Create(int32_t flags);

    std::shared_ptr<ZTView> CreateView() override;
    void OnViewCreated(const std::shared_ptr<ZTView>& view) override;
    void OnModelChanged() override;
    void OnSearchStarted() override;
    void OnResultCountKnown(int32_t count) override;
    void OnResultsAdded(const SSearchResultDocumentBlock& block) override;
    void OnTagsCounted(const std::shared_ptr<SearchResultDocumentTagItems>& tags,
                       const std::shared_ptr<SearchResultDocumentSystemTagItems>& systemTags) override;

    // The item data of one document.
    void CollectItemTexts(SDocumentListItemTexts& out, ZTDocumentModel& document);
    std::shared_ptr<SDocumentListItemData> MakeItemData(ZTDocumentModel& document);

    // For the feature controller.
    void SetDisplayMode(int32_t mode);
    void GetDisplayMode(int32_t& mode);
    void GetColumnWidths(int32_t& w0, int32_t& w1, int32_t& w2, int32_t& w3, int32_t& w4, int32_t& w5);
    void SetColumnWidths(int32_t w0, int32_t w1, int32_t w2, int32_t w3, int32_t w4, int32_t w5);
    void GetSelection(std::vector<int32_t>& serials);
    void SetListKind(int32_t kind);
    int32_t GetListKind();
    void SetSortMode(int32_t mode, int32_t descending);
    // The sort key and order of the current sort mode and direction; the search flags of the sort mode.
    void GetSortParameters(int32_t& sortKey, int32_t& sortOrder) const;
    uint32_t GetSearchFlags() const noexcept;
    int32_t GetSortMode() const noexcept { return m_sortMode; }
    int32_t GetDescending() const noexcept { return m_descending; }
    // The document browser's names of the same operations.
    void SetSortOrder(int32_t choice, int32_t direction) { SetSortMode(choice, direction); }
    void GetSortOrder(int32_t& choice, int32_t& direction) const {
        choice = m_sortMode;
        direction = m_descending;
    }
    void GetAttributeSortOrder(int32_t& sortKey, int32_t& sortOrder) const { GetSortParameters(sortKey, sortOrder); }
    uint32_t GetSearchMask() const noexcept { return GetSearchFlags(); }
    void DeleteDocumentsIfAllowed(const std::vector<int32_t>& serials);

    // Command bodies.
    bool CanDeleteSelection();
    bool CanOpenSelection();
    bool HasSelection();
    bool CanPublishSelection();
    void DeleteSelection();
    bool OpenFocusedItem();
    bool OpenItem(int32_t serial);
    bool ExportFocusedItem();
    bool PublishFocusedItem();
    void UpdateButtons();
    void ProvideThumbnail(int32_t serial, SDocumentListItemRequestThumbnail& request);

    // Appends the drag data of the ids that the model holds.
    void AppendDragEntries(const std::vector<int32_t>& serials, std::vector<std::shared_ptr<ZTFreeFormData>>& entries);
    uint32_t HandleViewEvent(ZTEvent& event);
    uint32_t HandleModelEvent(ZTEvent& event);

    // One document in folder order: the position of its first folder tag among the folders (-1 for none),
    // its name and its serial.
    struct SFolderOrderKey {
        int32_t position;
        ZTString name;
        int32_t serial;
    };
    // Position ascending, then the name unit by unit without case folding, then the serial.
    static bool CompareFolderOrder(const SFolderOrderKey& a, const SFolderOrderKey& b);
    // The folder order's serials of the model's current entries.
    void ComputeFolderOrder(std::vector<int32_t>& serials);

    int32_t GetCreationFlags() const noexcept { return m_flags; }
    int32_t GetSavedDisplayMode() const noexcept { return m_savedDisplayMode; }
    const std::shared_ptr<ZTDocumentList>& GetListView() const noexcept { return m_listView; }
    std::shared_ptr<ZTDocumentChildList> GetChildList() const;
    const std::shared_ptr<ZTPushButton>& GetDeleteButton() const noexcept { return m_deleteButton; }
    const std::shared_ptr<ZTPushButton>& GetOpenButton() const noexcept { return m_openButton; }
    const std::shared_ptr<ZTPushButton>& GetExportButton() const noexcept { return m_exportButton; }
    const std::shared_ptr<ZTPushButton>& GetPublishButton() const noexcept { return m_publishButton; }
    const std::shared_ptr<ZTPopupButton>& GetDisplayModePopup() const noexcept { return m_popup; }
    const std::shared_ptr<ZTCheckBox>& GetDisplayModeToggle(int32_t i) const { return m_toggles[size_t(i)]; }
    int32_t GetBarHeight() const noexcept { return m_barHeight; }

private:
    void Relayout();
    // Writes the sort of the current mode into the model's conditions and restarts the search with its flags.
    void RestartSorted();
    void SendUp(const ZTIdentifier& id, ZTEvent& event);
    bool SendFocusedItemUp(const ZTIdentifier& request);
    bool FocusedItem(int32_t& serial);
    // Sets the child list's mode, its scroll steps and the scroll view's place.
    void ApplyDisplayMode(int32_t mode);
    void ShowDisplayMode(int32_t mode);
    void ConnectView(const std::shared_ptr<ZTView>& container);
    uint32_t HandleCommand(ZTEvent& event);
    uint32_t HandleNotification(ZTEvent& event);
    void OnHeaderClicked(int32_t kind);
    void AddFolderOrderBlock(const SSearchResultDocumentBlock& block,
                             const std::vector<std::shared_ptr<ZTDocumentModel>>& collected, bool& relayout);

    ZTSignalConnectionList m_modelConnections;
    ZTSignalConnectionList m_viewConnections;
    std::shared_ptr<ZTDocumentList> m_listView;
    std::shared_ptr<ZTPushButton> m_openButton;
    std::shared_ptr<ZTPopupButton> m_popup;
    std::shared_ptr<ZTPushButton> m_deleteButton;
    std::shared_ptr<ZTPushButton> m_publishButton;
    std::shared_ptr<ZTPushButton> m_exportButton;
    std::shared_ptr<ZTCheckBox> m_toggles[3];
    int32_t m_flags = 0;
    int32_t m_sortMode = 1;
    int32_t m_descending = 0;
    int32_t m_savedDisplayMode = 0;
    int32_t m_barHeight = 0;
};

} // namespace Zantor
