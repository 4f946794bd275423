// The document window's buttons: the folder commands on the tree's one selected folder, deletion and
// opening of the listed documents, the icon and row styles with a sort pair each, the sort menu, and the
// answers to the tree's and the list's notifications.
#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTEvent.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTResource.h"
#include "framework/graphics/ZTMenu.h"
#include "framework/library/document/ZTCatalogDocumentDBItem.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/document/ZTDocumentModel.h"
#include "framework/library/lists/ZTDocumentListController.h"
#include "framework/library/tags/ZTFolderTagTree.h"
#include "framework/ui/window/ZTContextMenu.h"
#include "hub/browser/RDWebViewContainerView.h"
#include "hub/documents/RDDocumentFeatureController.h"
#include "hub/services/RDFlatButton.h"
#include "hub/services/RDHubModule.h"

namespace Zantor::Rhodane {

namespace {

using List = ZTDocumentListController;

constexpr uint32_t kSortMenu = 0x4001C, kSortTitleItem = 0x4001D, kSortUpdateItem = 0x4001F;
constexpr uint32_t kTitleSortCaption = 0x4001E, kUpdateSortCaption = 0x40020;
constexpr int32_t kTitleKey = 0, kUpdateKey = 2;
// Alias values of a cloud placeholder: the computer holds no data of the document.
constexpr int32_t kAliasCloudOnly = 100, kAliasCloudLinked = 101;

const ZTIdentifier kSortTitleChoice("5E2A9C47-1B83-4D6F-9A20-C7E4B38F15D2", "documentlistsorttitle", 1);
const ZTIdentifier kSortUpdateChoice("5E2A9C47-1B83-4D6F-9A20-C7E4B38F15D2", "documentlistupdatedatedesc", 1);

bool IsQuery(const ZTEvent& event) { return event.GetKind() == CommandQueryEvent; }

void Answer(ZTEvent& event, bool enabled) {
    ZTCommandEventParameter answer(event);
    answer.SetEnabled(enabled ? 1 : 0);
    answer.WriteTo(event);
}

// A document held locally (not a cloud placeholder) whose folder exists and lies inside the root.
bool IsLocalDocumentPath(ZTDocumentModel& document, const ZTString& root, ZTString& path) {
    ZTCatalogDocumentDBItem meta;
    document.GetCatalogMetaData(meta);
    const int32_t alias = meta.GetAlias();
    if (alias == kAliasCloudOnly || alias == kAliasCloudLinked) return false;
    document.GetPath(path);
    return path.GetLength() != 0 && IsPathInside(path, root) && PathExists(path);
}

} // namespace

// ---- folder buttons ----

int32_t RDDocumentFeatureController::SingleSelectedFolderRow() {
    const auto& tree = GetFolderTagTree();
    if (!tree) return -1;
    std::vector<int32_t> rows;
    return FolderTagTreeGetSelectedRows(tree, rows) == 1 && rows.size() == 1 ? rows.front() : -1;
}

uint32_t RDDocumentFeatureController::OnFolderCommand(ZTEvent& event) {
    if (!IsCommandEventKind(event.GetKind())) return 0;
    const uint32_t command = ZTCommandEventParameter(event).GetCommand();
    const int32_t row = SingleSelectedFolderRow();
    if (IsQuery(event)) {
        bool enabled = false;
        if (row >= 0) {
            const auto node = FolderTagTreeGetRowItem(GetFolderTagTree(), row).lock();
            enabled = command == FolderNewCommandId.Get() || (node && node->IsEditable);
        }
        Answer(event, enabled);
        return 1;
    }
    if (row < 0) return 1;
    if (command == FolderNewCommandId.Get())
        NewFolderTag(row);
    else if (command == FolderSecondCommandId.Get())
        DeleteFolderTag(row);
    else if (command == FolderThirdCommandId.Get())
        RenameFolderTag(row);
    return 1;
}

// ---- list-pane buttons ----

uint32_t RDDocumentFeatureController::OnListCommand(ZTEvent& event) {
    if (!IsCommandEventKind(event.GetKind())) return 0;
    const uint32_t command = ZTCommandEventParameter(event).GetCommand();
    const auto& list = GetDocumentListController();
    if (IsQuery(event)) {
        if (command == DeleteDocumentsCommandId.Get())
            Answer(event, list && list->CanDeleteSelection());
        else if (command == OpenDocumentCommandId.Get())
            Answer(event, list && list->CanOpenSelection() && IsBrowserBridgeLoaded());
        else if (command == IconViewCommandId.Get() || command == RowViewCommandId.Get() ||
                 command == SortMenuCommandId.Get())
            Answer(event, true);
        return 1;
    }
    if (command == DeleteDocumentsCommandId.Get()) {
        DeleteSelectedDocuments();
    } else if (command == OpenDocumentCommandId.Get()) {
        if (list && IsBrowserBridgeLoaded()) list->OpenFocusedItem();
    } else if (command == IconViewCommandId.Get()) {
        SetListStyle(kIconStyle);
    } else if (command == RowViewCommandId.Get()) {
        SetListStyle(kRowStyle);
    } else if (command == SortMenuCommandId.Get()) {
        RunSortMenu();
    }
    return 1;
}

void RDDocumentFeatureController::DeleteSelectedDocuments() {
    const auto& list = GetDocumentListController();
    const auto model = GetTypedModel();
    if (!list) return;
    std::vector<int32_t> serials;
    list->GetSelection(serials);
    auto paths = std::make_shared<ZTStringList>();
    ZTString root;
    if (model && model->GetManager()) model->GetManager()->GetRootFolder(root);
    for (const int32_t serial : serials) {
        const int32_t index = model ? model->FindResultBySerial(serial) : -1;
        const auto document = index >= 0 ? model->GetResult(index) : nullptr;
        ZTString path;
        if (document && IsLocalDocumentPath(*document, root, path)) paths->push_back(std::make_shared<ZTString>(path));
    }
    list->DeleteDocumentsIfAllowed(serials);
    // Raised whatever the deletion's test decided; the receiver tells the paths that are gone.
    if (const auto view = GetView()) {
        ZTEvent notice;
        notice.GetParameters().SetValue(SelectionPathsKey.Get(), paths);
        view->NotifyWith(SelectionPathsId.Get(), notice);
    }
    UpdateControlStates();
}

void RDDocumentFeatureController::DeleteDocument(const std::shared_ptr<ZTDocumentModel>& document) {
    const auto& list = GetDocumentListController();
    if (!list || !document) return;
    list->DeleteDocumentsIfAllowed({document->GetSerialNumber()});
}

void RDDocumentFeatureController::UpdateFolderButtons() {
    for (const auto* button : {&m_folderNewButton, &m_folderSecondButton, &m_folderThirdButton})
        if (*button) UpdateFlatButtonEnabled(*button);
}

void RDDocumentFeatureController::UpdateControlStates() {
    for (const auto* button : {&m_deleteButton, &m_openButton})
        if (*button) UpdateFlatButtonEnabled(*button);
}

// ---- sorting and styles ----

int32_t RDDocumentFeatureController::CurrentListStyle() {
    int32_t style = 0;
    GetDisplayStyle(style);
    return style;
}

void RDDocumentFeatureController::StoreCurrentSort() {
    const auto& list = GetDocumentListController();
    if (!list) return;
    const int32_t style = CurrentListStyle();
    int32_t key = 0, descending = 0;
    list->GetSortOrder(key, descending);
    if (style == kIconStyle) m_iconSort[0] = key, m_iconSort[1] = descending;
    if (style == kRowStyle) m_rowSort[0] = key, m_rowSort[1] = descending;
}

void RDDocumentFeatureController::SetIconSort(int32_t key, int32_t) {
    // The passed direction never counts: title sorts ascending, update date newest first, and any other
    // key becomes update date ascending.
    m_iconSort[0] = key == kTitleKey ? kTitleKey : kUpdateKey;
    m_iconSort[1] = key == kUpdateKey ? 1 : 0;
    if (CurrentListStyle() == kIconStyle) SetSortOrder(m_iconSort[0], m_iconSort[1]);
    if (m_sortButton) m_sortButton->SetTitle(GetHubModuleText(key == kTitleKey ? kTitleSortCaption : kUpdateSortCaption));
}

void RDDocumentFeatureController::GetIconSort(int32_t& key, int32_t& descending) {
    StoreCurrentSort();
    key = m_iconSort[0];
    descending = m_iconSort[1];
}

void RDDocumentFeatureController::SetRowSort(int32_t key, int32_t descending) {
    m_rowSort[0] = key;
    m_rowSort[1] = descending;
    if (CurrentListStyle() == kRowStyle) SetSortOrder(key, descending);
}

void RDDocumentFeatureController::GetRowSort(int32_t& key, int32_t& descending) {
    StoreCurrentSort();
    key = m_rowSort[0];
    descending = m_rowSort[1];
}

void RDDocumentFeatureController::SetListStyle(int32_t style) {
    StoreCurrentSort();
    SetDisplayStyle(style);
    const int32_t now = CurrentListStyle();
    if (m_iconViewButton) m_iconViewButton->SetSelected(now == kIconStyle ? 1 : 0);
    if (m_rowViewButton) m_rowViewButton->SetSelected(now == kRowStyle ? 1 : 0);
    if (style == kIconStyle) {
        SetIconSort(m_iconSort[0], m_iconSort[1]);
        if (m_sortButton) m_sortButton->SetEnabled(true);
    } else if (style == kRowStyle) {
        if (now == kRowStyle) SetSortOrder(m_rowSort[0], m_rowSort[1]);
        if (m_sortButton) m_sortButton->SetEnabled(false);
    }
}

void RDDocumentFeatureController::GetListStyle(int32_t& style) {
    if (GetDocumentListController()) GetDisplayStyle(style);
}

void RDDocumentFeatureController::GetColumnWidths(int32_t (&widths)[6]) {
    if (const auto& list = GetDocumentListController())
        list->GetColumnWidths(widths[0], widths[1], widths[2], widths[3], widths[4], widths[5]);
}

void RDDocumentFeatureController::SetColumnWidths(const int32_t (&widths)[6]) {
    SetColumnLayout(widths[0], widths[1], widths[2], widths[3], widths[4], widths[5]);
}

void RDDocumentFeatureController::RunSortMenu() {
    const auto view = GetView();
    if (!m_sortButton || !view) return;
    std::shared_ptr<ZTMenu> menu;
    try {
        GetResourceMenu(menu, kSortMenu, GetHubModule());
    } catch (...) {
        // Without the hub's package there is no menu to show.
        menu.reset();
    }
    if (!menu) return;
    const struct {
        uint32_t item;
        int32_t key;
    } marks[] = {{kSortTitleItem, kTitleKey}, {kSortUpdateItem, kUpdateKey}};
    for (const auto& mark : marks)
        if (const auto item = menu->FindItemById(mark.item)) {
            item->SetEnabled(1);
            item->SetChecked(m_iconSort[0] == mark.key ? 1 : 0);
        }
    const SRect b = m_sortButton->GetBounds();
    SPoint screen{0, 0};
    if (!m_sortButton->ConvertPointToScreen(screen, SPoint{b.left, b.bottom})) return;
    uint32_t chosen = 0;
    if (!ShowContextMenu(chosen, menu, view, screen) || chosen == 0) return;
    if (chosen == kSortTitleChoice.Get())
        SetIconSort(kTitleKey, 0);
    else if (chosen == kSortUpdateChoice.Get())
        SetIconSort(kUpdateKey, 1);
}

// ---- notifications ----

uint32_t RDDocumentFeatureController::OnFolderTreeNotification(ZTEvent& event) {
    if (event.GetKind() != ControlNotificationEvent.Get() || GetSenderId(event) != FolderTagTreeSelectionChanged.Get())
        return 0;
    UpdateFolderButtons();
    UpdateControlStates();
    return 1;
}

uint32_t RDDocumentFeatureController::OnListNotification(ZTEvent& event) {
    if (event.GetKind() != ControlNotificationEvent.Get()) return 0;
    const uint64_t sender = GetSenderId(event);
    if (sender == List::kDocumentListSelectionForwarded.Get()) {
        UpdateControlStates();
        return 1;
    }
    if (sender != List::kDocumentListOpenRequest.Get()) return 0;
    int32_t serial = -1;
    const auto model = GetTypedModel();
    const auto view = GetView();
    if (model && view && event.GetParameters().GetIntValue(List::kDocumentListItemId.Get(), serial)) {
        const int32_t index = model->FindResultBySerial(serial);
        if (const auto document = index >= 0 ? model->GetResult(index) : nullptr) {
            ZTEvent open;
            open.GetParameters().SetValue(DocumentModelParameterId.Get(), document);
            view->NotifyWith(List::kDocumentListOpenRequest.Get(), open);
        }
    }
    return 1;
}

} // namespace Zantor::Rhodane
