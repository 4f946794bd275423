// What the material list controller does when something happens on its view: the bar's commands, the
// notifications of its list and of the feature controller, the framed bar's drawing, and the requests it
// passes up for the hub to carry out.
#include <algorithm>

#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTDropTargetEventParameter.h"
#include "framework/app/ZTEvent.h"
#include "framework/app/ZTFreeFormData.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/library/lists/ListBar.h"
#include "framework/library/lists/ListNotifications.h"
#include "framework/library/lists/ListResources.h"
#include "framework/library/lists/ZTListCellGrid.h"
#include "framework/library/lists/ZTMaterialList.h"
#include "framework/library/lists/ZTMaterialListController.h"
#include "framework/library/material/ZTCatalogMaterial.h"
#include "framework/library/material/ZTMaterialDragData.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/library/material/ZTMaterialSetAttribute.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/ui/controls/ZTCheckBox.h"
#include "framework/ui/controls/ZTPopupButton.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/view/ZTView.h"
#include "framework/ui/window/ZTWindow.h"

namespace Zantor {

namespace materiallistcommands {

// Goes last into the key table of HandleNotification, which AnswerListNotification receives.
constexpr uint32_t kRangeMessage = 0x1B008A;

} // namespace materiallistcommands

using namespace materiallistcommands;

// An empty selection is answered here with false, so CanDeleteMaterials is only asked about a list
// that holds at least one id.
bool ZTMaterialListController::CanDeleteSelection() {
    std::vector<int32_t> ids;
    GetSelection(ids);
    return !ids.empty() && CanDeleteMaterials(ids) != 0;
}

// Requires two things at once: the list has a current item, and exactly one id is selected. With
// three ids selected the answer is false even though one of them is current. If the callback never
// runs, the initial false stands.
bool ZTMaterialListController::HasSingleSelection() {
    bool single = false;
    WithMaterialList(m_listView, [&](ZTMaterialList& list) {
        int32_t id = 0;
        std::vector<int32_t> ids;
        list.CollectSelectedIds(ids);
        single = list.GetCurrentItemId(id) && ids.size() == 1;
    });
    return single;
}

bool ZTMaterialListController::HasSelection() {
    std::vector<int32_t> ids;
    GetSelection(ids);
    return !ids.empty();
}

// The size test comes first because it guards ids[0]; with none or several selected the flags are
// not consulted. HandleCommand uses this answer to enable the publish command.
bool ZTMaterialListController::CanPublishSelection() {
    std::vector<int32_t> ids;
    GetSelection(ids);
    return ids.size() == 1 && TestCatalogFlagsA(ids[0]) != 0;
}

// Asks CanDeleteMaterials again rather than relying on an earlier command query, since the
// selection may have changed in between. The refresh message does not depend on the deletion: it
// is posted whenever the model has a manager, even if nothing was deleted.
void ZTMaterialListController::DeleteSelection() {
    std::vector<int32_t> ids;
    GetSelection(ids);
    if (!ids.empty() && CanDeleteMaterials(ids)) DeleteMaterials(ids);
    const auto model = GetTypedModel();
    if (model && model->GetManager()) PostRefreshMaterialMessage(nullptr);
}

bool ZTMaterialListController::OpenFocusedItem() {
    int32_t id = -1;
    bool focused = false;
    WithMaterialList(m_listView, [&](ZTMaterialList& list) { focused = list.GetCurrentItemId(id); });
    return focused && OpenItem(id);
}

// Sends the open request up and uses the same event to carry the answer back. The result tells
// whether the request was sent, not whether a receiver dealt with it.
bool ZTMaterialListController::OpenItem(int32_t id) {
    ZTEvent event;
    event.GetParameters().SetIntValue(kMaterialListItemId.Get(), id);
    // Starts the answer at 0, so an event that nobody changes reads back as not handled.
    event.GetParameters().SetUnsignedValue(kMaterialListOpenHandled.Get(), 0);
    // Nothing is sent unless HasSingleSelection holds, whichever id the caller passed.
    if (!HasSingleSelection()) return false;
    SendUp(kMaterialListOpenRequest, event);
    uint32_t handled = 0;
    event.GetParameters().GetUIntValue(kMaterialListOpenHandled.Get(), handled);
    // Only a receiver that set the flag during SendUp makes the list discard its thumbnails;
    // otherwise they stay as they are.
    if (handled) WithMaterialList(m_listView, [](ZTMaterialList& list) { list.DiscardThumbnails(); });
    return true;
}

// Shared path of the export and publish commands, which differ only in the request identifier. It
// sends the id of the current item, not the selected ids, and returns false without sending when
// GetCurrentItemId finds no item.
bool ZTMaterialListController::SendFocusedItemUp(const ZTIdentifier& request) {
    int32_t id = -1;
    bool focused = false;
    WithMaterialList(m_listView, [&](ZTMaterialList& list) { focused = list.GetCurrentItemId(id); });
    if (!focused) return false;
    ZTEvent event;
    event.GetParameters().SetIntValue(kMaterialListItemId.Get(), id);
    SendUp(request, event);
    return true;
}

bool ZTMaterialListController::ExportFocusedItem() { return SendFocusedItemUp(kMaterialListExportRequest); }

bool ZTMaterialListController::PublishFocusedItem() { return SendFocusedItemUp(kMaterialListPublishRequest); }

void ZTMaterialListController::NotifyPlainRequest() {
    ZTEvent event;
    SendUp(kMaterialListPlainRequest, event);
}

// Walks over the addresses of the button members, so no member is copied, and passes over those
// that are not set. Each remaining button gets its enabled state from UpdatePushButtonEnabled.
void ZTMaterialListController::UpdateButtons() {
    for (const auto* button : {&m_inactiveButton1, &m_inactiveButton2, &m_openButton, &m_deleteButton,
                               &m_exportButton, &m_publishButton})
        if (*button) UpdatePushButtonEnabled(*button);
}

// Fills request.image only when it is still empty, so an image that is already there is kept. A
// missing model, an unknown id, an absent entry or a missing preview all leave the request without
// an image, which the requester must be ready for.
void ZTMaterialListController::ProvideThumbnail(int32_t id, SMaterialListItemRequestThumbnail& request) {
    if (request.image) return;
    const auto model = GetTypedModel();
    if (!model) return;
    const int32_t index = model->IndexOf(id);
    if (index < 0) return;
    const auto material = model->GetEntry(index);
    if (!material) return;
    if (const auto preview = material->GetPreview(request.width, request.height)) request.image = preview->image;
}

// Packs all usable ids into one drag entry instead of one entry per material. Negative ids, ids
// the model doesn't know and entries that are gone are skipped. With ids {4, -1, 9}, where the
// model knows only 4, the entry describes one material.
void ZTMaterialListController::AppendDragEntries(const std::vector<int32_t>& ids,
                                                 std::vector<std::shared_ptr<ZTFreeFormData>>& entries) {
    const auto model = GetTypedModel();
    if (!model) return;
    // The two vectors are parallel: position n of both belongs to the same material. They must
    // grow together, which is why each is pushed to only after every check has passed.
    std::vector<std::shared_ptr<ZTString>> paths, keys;
    for (int32_t id : ids) {
        if (id < 0) continue;
        const int32_t index = model->IndexOf(id);
        if (index < 0) continue;
        const auto material = model->GetEntry(index);
        if (!material) continue;
        auto path = std::make_shared<ZTString>();
        auto key = std::make_shared<ZTString>();
        material->GetPath(*path);
        material->GetMaterialUuid(*key);
        paths.push_back(path);
        keys.push_back(key);
    }
    // Without a usable material nothing is appended. The list starts a drag only when it gets
    // entries back, so an empty result means no drag.
    if (paths.empty()) return;
    if (auto data = MakeMaterialDragData(paths, keys)) entries.push_back(data);
}

void ZTMaterialListController::DrawFramedBar(ZTEvent& event) {
    if (const auto view = GetView()) DrawFramedListBar(event, *view);
}

// Serves both kinds of command event. A query only computes the enabled state and writes it into
// the event, while any other kind carries the command out. Both return 1, even for an id that
// matches none of the commands.
uint32_t ZTMaterialListController::HandleCommand(ZTEvent& event) {
    ZTCommandEventParameter command(event);
    const uint32_t id = command.GetCommand();
    const bool query = event.GetKind() == CommandQueryEvent.Get();
    // Zero means that the id is not a display mode command. The tests below rely on this, so a
    // mode constant must not be zero.
    int32_t displayMode = 0;
    if (id == kMaterialListDisplayModeCommand1.Get()) displayMode = ZTMaterialList::kModeLargeGrid;
    if (id == kMaterialListDisplayModeCommand2.Get()) displayMode = ZTMaterialList::kModeSmallGrid;
    if (id == kMaterialListDisplayModeCommand3.Get()) displayMode = ZTMaterialList::kModeCards;
    if (query) {
        bool enabled = false;
        if (id == kMaterialListDeleteCommand.Get()) enabled = CanDeleteSelection();
        else if (id == kMaterialListOpenCommand.Get()) enabled = HasSingleSelection();
        else if (id == kMaterialListExportCommand.Get()) enabled = HasSelection();
        else if (id == kMaterialListPublishCommand.Get()) enabled = CanPublishSelection();
        else if (displayMode) enabled = true;
        // An id that matched nothing leaves enabled false and is reported as disabled.
        command.SetEnabled(enabled ? 1 : 0);
        // The state was set on the command parameter object; this puts it into the event that the
        // sender reads.
        command.WriteTo(event);
        return 1;
    }
    if (id == kMaterialListDeleteCommand.Get()) DeleteSelection();
    else if (id == kMaterialListOpenCommand.Get()) OpenFocusedItem();
    else if (id == kMaterialListExportCommand.Get()) ExportFocusedItem();
    else if (id == kMaterialListPublishCommand.Get()) PublishFocusedItem();
    else if (displayMode) {
        // The order must match m_toggles, since position k links a toggle to its mode. For the
        // small grid, k = 1 gets state 1 while 0 and 2 get state 0. Toggles that don't exist are
        // skipped.
        constexpr int32_t modes[3] = {ZTMaterialList::kModeLargeGrid, ZTMaterialList::kModeSmallGrid,
                                      ZTMaterialList::kModeCards};
        for (int32_t k = 0; k < 3; ++k)
            if (m_toggles[k]) m_toggles[k]->SetState(modes[k] == displayMode ? 1 : 0);
        ApplyDisplayMode(displayMode);
        Relayout();
    }
    return 1;
}

// Tries the senders in turn: first the search start and suspend notifications, then the list's own
// through AnswerListNotification, then the popup and changed materials. What nobody claims returns
// 0.
uint32_t ZTMaterialListController::HandleNotification(ZTEvent& event) {
    const uint32_t sender = uint32_t(GetSenderId(event));
    const auto& p = event.GetParameters();
    if (sender == kMaterialListStartSearch.Get()) {
        const auto model = GetTypedModel();
        if (!model) return 1;
        int32_t key = 0, order = 0;
        uint32_t mask = 0;
        // Turns the current sort mode into key, direction and mask. Key and direction have to be
        // in the model's conditions before Restart runs; the mask travels as an argument of
        // Restart.
        GetSortParameters(m_sortMode, key, order, mask);
        if (const auto conditions = model->GetConditions()) {
            conditions->SetSortKey(key);
            conditions->SetSortDirection(order);
        }
        int32_t target = 0;
        uint32_t start = 1;
        // Both arguments are optional. The fallback is assigned again on failure, so it doesn't
        // matter what a failed read left in the variable: a notification without arguments
        // restarts with target 0 and start 1.
        if (!p.GetIntValue(kMaterialListCheckTarget.Get(), target)) target = 0;
        if (!p.GetUIntValue(kMaterialListStartArgument.Get(), start)) start = 1;
        m_checkTarget = target;
        Restart(CheckTarget(), int32_t(start), mask);
        return 1;
    }
    if (sender == kMaterialListSuspend.Get()) {
        SuspendAndClose(0);
        return 1;
    }
    // The table is filled by position, so the entries must keep the order of the fields of
    // SListNotificationKeys. It is static because it holds only addresses of identifiers and a
    // constant, and can serve every call.
    static const SListNotificationKeys keys{&ZTMaterialList::kMaterialListCurrentChanged,
                                            &ZTMaterialList::kMaterialListOpenItem,
                                            &ZTMaterialList::kMaterialListRequestThumbnail,
                                            &ZTMaterialList::kMaterialListRequestItems,
                                            &ZTMaterialList::kMaterialListCancelItems,
                                            &ZTMaterialList::kMaterialListRequestRange,
                                            &ZTMaterialList::kMaterialListBeginDrag,
                                            &ZTMaterialList::kMaterialListSelectionChanged,
                                            &ZTMaterialList::kMaterialListParamItemId,
                                            &ZTMaterialList::kMaterialListParamThumbnailRequest,
                                            &ZTMaterialList::kMaterialListParamIndexes,
                                            &ZTMaterialList::kMaterialListParamSelectedIds,
                                            &ZTMaterialList::kMaterialListParamDragEntries,
                                            &kMaterialListSelectionForwarded,
                                            kRangeMessage};
    uint32_t handled = 0;
    if (AnswerListNotification<SMaterialListItemRequestThumbnail>(*this, keys, sender, event, handled)) return handled;
    // The sender id alone isn't enough, as another popup button could send the same notification;
    // the sending view must be this controller's popup.
    if (m_popup && sender == kNotifyPopupButtonSelected.Get() && GetSenderView(event) == m_popup) {
        const int32_t index = ZTPopupButton::GetSelectedIndex(m_popup);
        // Index 0 picks the large grid and 1 the small grid. Every other index, including a
        // negative one, ends up as cards.
        ApplyDisplayMode(index == 0   ? ZTMaterialList::kModeLargeGrid
                         : index == 1 ? ZTMaterialList::kModeSmallGrid
                                      : ZTMaterialList::kModeCards);
        Relayout();
        return 1;
    }
    if (sender == kMaterialListItemChanged.Get()) {
        const auto model = GetTypedModel();
        if (!model) return 0;
        int32_t changed = -1;
        if (p.GetIntValue(kMaterialListChangedItemId.Get(), changed) && changed >= 0) {
            // The old thumbnail is dropped before the model is asked, so it goes even when the
            // material is no longer found there and the item data can't be renewed.
            WithMaterialList(m_listView, [&](ZTMaterialList& list) { list.DropThumbnail(changed); });
            const int32_t index = model->IndexOf(changed);
            if (index >= 0 && index < model->GetEntryCount())
                if (const auto material = model->GetEntry(index)) {
                    const auto data = MakeItemData(*material);
                    WithMaterialList(m_listView, [&](ZTMaterialList& list) { list.UpdateItem(*data); });
                }
        }
        return 1;
    }
    return 0;
}

// Commands and notifications return their handler's result. Drawing returns 0 even after the bar
// has been drawn, the same answer as for events that are ignored here.
uint32_t ZTMaterialListController::HandleViewEvent(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    if (IsCommandEventKind(kind)) return HandleCommand(event);
    if (kind == DrawEvent.Get()) {
        DrawFramedBar(event);
        return 0;
    }
    if (kind == ControlNotificationEvent.Get()) return HandleNotification(event);
    return 0;
}

} // namespace Zantor
