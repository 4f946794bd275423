// What the document list controller does when something happens on its view: the bar's commands (query
// and execute), the notifications of its child list, of its header and of the feature controller, the
// framed bar's drawing, and the requests it passes up (open, export, publish) for the hub to carry out.
#include <algorithm>

#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTEvent.h"
#include "framework/app/ZTFreeFormData.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/document/ZTDocumentDragData.h"
#include "framework/library/document/ZTDocumentModel.h"
#include "framework/library/lists/ListBar.h"
#include "framework/library/lists/ListNotifications.h"
#include "framework/library/lists/ListResources.h"
#include "framework/library/lists/ZTDocumentChildList.h"
#include "framework/library/lists/ZTDocumentList.h"
#include "framework/library/lists/ZTDocumentListController.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/library/material/ZTMaterialThumbnail.h"
#include "framework/ui/controls/ZTCheckBox.h"
#include "framework/ui/controls/ZTPopupButton.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/view/ZTView.h"
#include "framework/ui/window/ZTWindow.h"

namespace Zantor {

namespace documentlistcommands {

constexpr uint32_t kRangeMessage = 0x110045;

using Child = ZTDocumentChildList;

int32_t ModeOfCommand(uint32_t id) {
    if (id == ZTDocumentListController::kDocumentListDisplayModeCommand1.Get()) return Child::kModeThumbnails;
    if (id == ZTDocumentListController::kDocumentListDisplayModeCommand2.Get()) return Child::kModeSmallGrid;
    if (id == ZTDocumentListController::kDocumentListDisplayModeCommand3.Get()) return Child::kModeDetails;
    return 0;
}

} // namespace documentlistcommands

using namespace documentlistcommands;

bool ZTDocumentListController::FocusedItem(int32_t& serial) {
    bool found = false;
    if (const auto child = GetChildList()) child->GetCurrentItemId(found, serial);
    return found;
}

bool ZTDocumentListController::CanDeleteSelection() {
    std::vector<int32_t> serials;
    GetSelection(serials);
    return !serials.empty() && CanDeleteDocuments(serials) != 0;
}

bool ZTDocumentListController::CanOpenSelection() {
    int32_t serial = -1;
    if (!FocusedItem(serial)) return false;
    std::vector<int32_t> serials;
    GetSelection(serials);
    return serials.size() == 1 && HasSupportedCatalog(serials[0]) != 0;
}

bool ZTDocumentListController::HasSelection() {
    std::vector<int32_t> serials;
    GetSelection(serials);
    return !serials.empty();
}

bool ZTDocumentListController::CanPublishSelection() {
    std::vector<int32_t> serials;
    GetSelection(serials);
    return serials.size() == 1 && TestCatalogFlagsA(serials[0]) != 0;
}

void ZTDocumentListController::DeleteSelection() {
    std::vector<int32_t> serials;
    GetSelection(serials);
    DeleteDocumentsIfAllowed(serials);
}

bool ZTDocumentListController::OpenFocusedItem() {
    int32_t serial = -1;
    return FocusedItem(serial) && OpenItem(serial);
}

bool ZTDocumentListController::OpenItem(int32_t serial) {
    ZTEvent event;
    event.GetParameters().SetIntValue(kDocumentListItemId.Get(), serial);
    event.GetParameters().SetUnsignedValue(kDocumentListOpenHandled.Get(), 0);
    if (!CanOpenSelection()) return false;
    SendUp(kDocumentListOpenRequest, event);
    uint32_t handled = 0;
    event.GetParameters().GetUIntValue(kDocumentListOpenHandled.Get(), handled);
    if (handled)
        if (const auto child = GetChildList()) child->DiscardThumbnails();
    return true;
}

bool ZTDocumentListController::SendFocusedItemUp(const ZTIdentifier& request) {
    int32_t serial = -1;
    if (!FocusedItem(serial)) return false;
    ZTEvent event;
    event.GetParameters().SetIntValue(kDocumentListItemId.Get(), serial);
    SendUp(request, event);
    return true;
}

bool ZTDocumentListController::ExportFocusedItem() { return SendFocusedItemUp(kDocumentListExportRequest); }

bool ZTDocumentListController::PublishFocusedItem() { return SendFocusedItemUp(kDocumentListPublishRequest); }

void ZTDocumentListController::UpdateButtons() {
    for (const auto* button : {&m_openButton, &m_deleteButton, &m_publishButton, &m_exportButton})
        if (*button) UpdatePushButtonEnabled(*button);
}

void ZTDocumentListController::ProvideThumbnail(int32_t serial, SDocumentListItemRequestThumbnail& request) {
    if (request.image) return;
    const auto model = GetTypedModel();
    if (!model) return;
    const int32_t index = model->FindResultBySerial(serial);
    if (index < 0) return;
    const auto document = model->GetResult(index);
    if (!document) return;
    if (const auto thumbnail = document->GetThumbnail(request.width, request.height))
        request.image = thumbnail->GetImage();
}

void ZTDocumentListController::AppendDragEntries(const std::vector<int32_t>& serials,
                                                 std::vector<std::shared_ptr<ZTFreeFormData>>& entries) {
    const auto model = GetTypedModel();
    if (!model) return;
    auto paths = std::make_shared<std::vector<std::shared_ptr<ZTString>>>();
    auto keys = std::make_shared<std::vector<std::shared_ptr<ZTString>>>();
    for (int32_t serial : serials) {
        if (serial < 0) continue;
        const int32_t index = model->FindResultBySerial(serial);
        const auto document = index < 0 ? nullptr : model->GetResult(index);
        if (!document) continue;
        auto path = std::make_shared<ZTString>();
        auto key = std::make_shared<ZTString>();
        document->GetPath(*path);
        document->GetCatalogUuid(*key);
        paths->push_back(path);
        keys->push_back(key);
    }
    if (paths->empty()) return;
    if (auto data = EncodeDocumentDragData(paths, keys)) entries.push_back(data);
}

void ZTDocumentListController::OnHeaderClicked(int32_t kind) {
    struct SFirst {
        int32_t mode;
        int32_t descending;
    };
    static const SFirst byKind[6] = {{0, 0}, {4, 0}, {5, 1}, {6, 1}, {7, 1}, {2, 1}};
    const SFirst first = kind >= 0 && kind < 6 ? byKind[kind] : SFirst{0, 0};
    const int32_t descending = first.mode == m_sortMode ? (m_descending ? 0 : 1) : first.descending;
    SetSortMode(first.mode, descending);
}

uint32_t ZTDocumentListController::HandleCommand(ZTEvent& event) {
    ZTCommandEventParameter command(event);
    const uint32_t id = command.GetCommand();
    const int32_t displayMode = ModeOfCommand(id);
    if (event.GetKind() == CommandQueryEvent.Get()) {
        bool enabled = false;
        if (id == kDocumentListDeleteCommand.Get()) enabled = CanDeleteSelection();
        else if (id == kDocumentListOpenCommand.Get()) enabled = CanOpenSelection();
        else if (id == kDocumentListExportCommand.Get()) enabled = HasSelection();
        else if (id == kDocumentListPublishCommand.Get()) enabled = CanPublishSelection();
        else if (displayMode) enabled = true;
        command.SetEnabled(enabled ? 1 : 0);
        command.WriteTo(event);
        return 1;
    }
    if (id == kDocumentListDeleteCommand.Get()) DeleteSelection();
    else if (id == kDocumentListOpenCommand.Get()) OpenFocusedItem();
    else if (id == kDocumentListExportCommand.Get()) ExportFocusedItem();
    else if (id == kDocumentListPublishCommand.Get()) PublishFocusedItem();
    else if (displayMode) {
        const ZTIdentifier* const commands[3] = {&kDocumentListDisplayModeCommand1, &kDocumentListDisplayModeCommand2,
                                                 &kDocumentListDisplayModeCommand3};
        for (int32_t k = 0; k < 3; ++k)
            if (m_toggles[k]) m_toggles[k]->SetState(commands[k]->Get() == id ? 1 : 0);
        ApplyDisplayMode(displayMode);
        Relayout();
    }
    return 1;
}

uint32_t ZTDocumentListController::HandleNotification(ZTEvent& event) {
    const uint32_t sender = uint32_t(GetSenderId(event));
    const auto& p = event.GetParameters();
    if (sender == kDocumentListStartSearch.Get()) {
        RestartSorted();
        return 1;
    }
    if (sender == kDocumentListSuspend.Get()) {
        SuspendAndClose(0);
        return 1;
    }
    static const SListNotificationKeys keys{&Child::kDocChildListCurrentChanged,
                                            &Child::kDocChildListOpenItem,
                                            &Child::kDocChildListRequestThumbnail,
                                            &Child::kDocChildListRequestItems,
                                            &Child::kDocChildListCancelItems,
                                            &Child::kDocChildListRequestRange,
                                            &Child::kDocChildListBeginDrag,
                                            &Child::kDocChildListSelectionChanged,
                                            &Child::kDocChildListParamDocumentId,
                                            &Child::kDocChildListParamThumbnailRequest,
                                            &Child::kDocChildListParamIndexes,
                                            &Child::kDocChildListParamSelectedIds,
                                            &Child::kDocChildListParamDragEntries,
                                            &kDocumentListSelectionForwarded,
                                            kRangeMessage};
    uint32_t handled = 0;
    if (AnswerListNotification<SDocumentListItemRequestThumbnail>(*this, keys, sender, event, handled)) return handled;
    if (m_popup && sender == kNotifyPopupButtonSelected.Get() && GetSenderView(event) == m_popup) {
        const int32_t index = ZTPopupButton::GetSelectedIndex(m_popup);
        ApplyDisplayMode(index == 0   ? Child::kModeThumbnails
                         : index == 1 ? Child::kModeSmallGrid
                                      : Child::kModeDetails);
        Relayout();
        return 1;
    }
    if (sender == kDocumentListItemChanged.Get()) {
        const auto model = GetTypedModel();
        if (!model) return 0;
        int32_t changed = -1;
        if (p.GetIntValue(kDocumentListChangedItemId.Get(), changed) && changed >= 0) {
            const auto child = GetChildList();
            if (child) child->DropThumbnail(changed);
            const int32_t index = model->FindResultBySerial(changed);
            if (child && index >= 0 && index < model->GetResultCount())
                if (const auto document = model->GetResult(index)) child->UpdateItem(*MakeItemData(*document));
        }
        return 1;
    }
    if (sender == ZTDocumentList::kDocListHeaderClicked.Get()) {
        int64_t kind = 0;
        if (p.GetInt64Value(ZTDocumentList::kDocListParamColumnKind.Get(), kind)) OnHeaderClicked(int32_t(kind));
        return 1;
    }
    return 0;
}

uint32_t ZTDocumentListController::HandleViewEvent(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    if (IsCommandEventKind(kind)) return HandleCommand(event);
    if (kind == DrawEvent.Get()) {
        if ((uint32_t(m_flags) & kBarHiddenMask) != kBarHiddenMask)
            if (const auto view = GetView()) DrawFramedListBar(event, *view);
        return 0;
    }
    if (kind == ControlNotificationEvent.Get()) return HandleNotification(event);
    return 0;
}

} // namespace Zantor
