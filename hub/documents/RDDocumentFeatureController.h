#pragma once
// The hub's document window: the framework's document panel arranged in three nested split containers (a
// folder pane with three folder buttons beside a page pane over a tag pane and a document list pane with
// its view toggles, sort drop-down and two buttons), the project header page shown in place of the panes
// while the information area lets the user pick a document, the two sort pairs of the list's icon and row
// styles, and the "back" request of the header page sent on upward. UI thread only.
#include <cstdint>
#include <memory>

#include "framework/app/ZTIdentifier.h"
#include "framework/library/lists/ZTDocumentFeatureController.h"
#include "hub/browser/RDPageBridge.h"

namespace Zantor {
class ZTDocumentModel;
class ZTEvent;
class ZTSplitViewContainer;
class ZTView;
}

namespace Zantor::Rhodane {

class RDFlatButton;

// The event parameter under which a notification carries a document (std::shared_ptr<ZTDocumentModel>).
extern ZTIdentifier DocumentModelParameterId;

class RDDocumentFeatureController : public ZTDocumentFeatureController {
public:
    // The eight button commands.
    static ZTIdentifier FolderNewCommandId, FolderSecondCommandId, FolderThirdCommandId;
    static ZTIdentifier DeleteDocumentsCommandId, OpenDocumentCommandId;
    static ZTIdentifier IconViewCommandId, RowViewCommandId, SortMenuCommandId;
    // Sent from the controller's view after a deletion, with the deleted documents' local paths
    // (std::shared_ptr<ZTStringList>) under SelectionPathsKey.
    static ZTIdentifier SelectionPathsId, SelectionPathsKey;
    // The list's styles.
    static constexpr int32_t kIconStyle = 16;
    static constexpr int32_t kRowStyle = 32;

    RDDocumentFeatureController();
    ~RDDocumentFeatureController() override;
    static std::shared_ptr<RDDocumentFeatureController> Create();
    // Null for another class.
    static std::shared_ptr<RDDocumentFeatureController> AsDocumentFeatureController(
        const std::shared_ptr<ZTController>& controller);

    // Builds the window on the fresh view.
    void OnViewCreated(const std::shared_ptr<ZTView>& view) override;
    // After the window is built: the split containers' directions and limits, the default positions and
    // the buttons' states.
    void Start();

    // 0 browsing; 1, 2 and 3 show the fanzine, Kindle and EPUB header pages in place of the panes; any
    // other nonzero mode the empty page pane.
    void SetListMode(int32_t mode) override;
    int32_t GetListMode() override;
    // The base's conditions without the excluded kinds, newest created first.
    void PrepareAttribute(ZTDocumentSetAttribute& attribute, int32_t* changed) override;
    void PrepareVelmoraWorksAttribute(ZTDocumentSetAttribute& attribute) override;
    void WillSelectFolderTag() override {}

    // 0 without the container; -1 until a position is set.
    int32_t GetRootSplitterPosition();
    int32_t GetListSplitterPosition();
    int32_t GetRightSplitterPosition();
    void SetRootSplitterPosition(int32_t position);
    void SetListSplitterPosition(int32_t position);
    void SetRightSplitterPosition(int32_t position);
    void ResetSplitterPositions();

    // Sort pairs (key 0 title, 2 update date; descending 0 or 1) and list style.
    void SetIconSort(int32_t key, int32_t descending);
    void GetIconSort(int32_t& key, int32_t& descending);
    void SetRowSort(int32_t key, int32_t descending);
    void GetRowSort(int32_t& key, int32_t& descending);
    void SetListStyle(int32_t style);
    // Left unchanged without the list.
    void GetListStyle(int32_t& style);
    void GetColumnWidths(int32_t (&widths)[6]);
    void SetColumnWidths(const int32_t (&widths)[6]);

    void UpdateFolderButtons();
    void UpdateControlStates();
    // Deletes the one document through the list's deletion, its test first.
    void DeleteDocument(const std::shared_ptr<ZTDocumentModel>& document);

    // Handlers; each answers 0 for what it does not take.
    uint32_t OnFolderCommand(ZTEvent& event);
    uint32_t OnListCommand(ZTEvent& event);
    uint32_t OnFolderTreeNotification(ZTEvent& event);
    uint32_t OnListNotification(ZTEvent& event);
    uint32_t OnPageBack(ZTEvent& event);

    const std::shared_ptr<ZTSplitViewContainer>& GetRootSplit() const noexcept { return m_rootSplit; }
    const std::shared_ptr<ZTView>& GetFolderPane() const noexcept { return m_folderPane; }
    const std::shared_ptr<ZTSplitViewContainer>& GetRightSplit() const noexcept { return m_rightSplit; }
    const std::shared_ptr<ZTView>& GetPagePane() const noexcept { return m_pagePane; }
    const std::shared_ptr<ZTSplitViewContainer>& GetListSplit() const noexcept { return m_listSplit; }
    const std::shared_ptr<ZTView>& GetTagPane() const noexcept { return m_tagPane; }
    const std::shared_ptr<ZTView>& GetListPane() const noexcept { return m_listPane; }
    const std::shared_ptr<RDFlatButton>& GetFolderNewButton() const noexcept { return m_folderNewButton; }
    const std::shared_ptr<RDFlatButton>& GetFolderSecondButton() const noexcept { return m_folderSecondButton; }
    const std::shared_ptr<RDFlatButton>& GetFolderThirdButton() const noexcept { return m_folderThirdButton; }
    const std::shared_ptr<RDFlatButton>& GetDeleteButton() const noexcept { return m_deleteButton; }
    const std::shared_ptr<RDFlatButton>& GetOpenButton() const noexcept { return m_openButton; }
    const std::shared_ptr<RDFlatButton>& GetIconViewButton() const noexcept { return m_iconViewButton; }
    const std::shared_ptr<RDFlatButton>& GetRowViewButton() const noexcept { return m_rowViewButton; }
    const std::shared_ptr<RDFlatButton>& GetSortButton() const noexcept { return m_sortButton; }

private:
    std::shared_ptr<RDFlatButton> AddButton(const std::shared_ptr<ZTView>& pane, const ZTIdentifier& command,
                                            const SRect& frame, uint32_t sizing, uint32_t tooltip,
                                            uint32_t picture);
    void BuildFolderPane(const std::shared_ptr<ZTView>& view);
    void BuildPagePane();
    void BuildTagPane();
    void BuildListPane(const std::shared_ptr<ZTView>& view);
    // The single selected folder's row, or -1.
    int32_t SingleSelectedFolderRow();
    void DeleteSelectedDocuments();
    void RunSortMenu();
    // The list's current style, 0 without the list.
    int32_t CurrentListStyle();
    void StoreCurrentSort();

    std::shared_ptr<ZTSplitViewContainer> m_rootSplit;
    std::shared_ptr<ZTView> m_folderPane;
    std::shared_ptr<ZTSplitViewContainer> m_rightSplit;
    std::shared_ptr<ZTView> m_pagePane;
    std::shared_ptr<ZTSplitViewContainer> m_listSplit;
    std::shared_ptr<ZTView> m_tagPane;
    std::shared_ptr<ZTView> m_listPane;
    std::shared_ptr<RDFlatButton> m_folderNewButton, m_folderSecondButton, m_folderThirdButton;
    std::shared_ptr<RDFlatButton> m_deleteButton, m_openButton;
    std::shared_ptr<RDFlatButton> m_iconViewButton, m_rowViewButton;
    std::shared_ptr<RDFlatButton> m_sortButton;
    int32_t m_iconSort[2] = {2, 1};
    int32_t m_rowSort[2] = {2, 1};
};

// Through a weak controller; 0 and nothing done when it is gone or of another class.
int32_t SetDocumentDisplayMode(const std::weak_ptr<ZTController>& controller, int32_t mode);
int32_t GetDocumentDisplayMode(const std::weak_ptr<ZTController>& controller);

// The header page's "backProject": 0 for a call without a command name; else the back notification from
// the web view, 1.
uint32_t OnDocumentPageBack(const std::shared_ptr<ZTView>& webView, const PageCallParameters& parameters);

} // namespace Zantor::Rhodane
