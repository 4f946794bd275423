// The material window's buttons (asked, pressed, drawn) and its answers to the notifications of the
// folder tree, the collection list, the collection detail and the material list. Most answers send a
// notification of the window's own from its view, for the material controller and the information area.
#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTEvent.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/lists/ZTMaterialListController.h"
#include "framework/library/material/StorageFolders.h"
#include "framework/library/lists/ZTMaterialSetModel.h"
#include "framework/library/material/ZTCatalogMaterialDBItem.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/library/tags/SFolderTagTreeItem.h"
#include "framework/library/tags/ZTFolderTagTree.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "framework/ui/view/ZTView.h"
#include "hub/browser/RDWebViewContainerView.h"
#include "hub/materials/RDMaterialCollectionDetailController.h"
#include "hub/materials/RDMaterialCollectionListController.h"
#include "hub/materials/RDMaterialFeatureController.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDImageRoutines.h"

namespace Zantor::Rhodane {

namespace {

constexpr uint32_t kFeatureFolderBusyAlert = 0x1b0017;
constexpr int32_t kFeatureAnswerBusy = 0, kFeatureAnswerRefused = 2;

void AlertFeatureFolderBusy() {
    try {
        ShowResourceAlert(kFeatureFolderBusyAlert, kAlertOk, 1, 0, GetHubModule());
    } catch (...) {
        // Without the hub's package there is nothing to show; the deletion stops all the same.
    }
}

template <class T>
bool ReadFeatureParameter(const ZTEvent& event, const ZTIdentifier& key, T& out) {
    return event.GetParameters().GetValue(key.Get(), out) != 0;
}

uint32_t DrawFeatureButton(ZTEvent& event) {
    DrawIconTextButton(GetDispatchingView(event), ZTDrawEventParameter(event));
    return 1;
}

} // namespace

int32_t RDMaterialFeatureController::SelectedFolderRow(int32_t& count) {
    std::vector<int32_t> rows;
    const auto& tree = GetFolderTree();
    count = tree ? FolderTagTreeGetSelectedRows(tree, rows) : 0;
    return count == 1 && !rows.empty() ? rows.front() : -1;
}

bool RDMaterialFeatureController::AskMaterialsFree(const std::vector<std::shared_ptr<ZTMaterialModel>>& materials,
                                                   bool alertBusy) {
    for (const auto& material : materials) {
        if (!material) continue;
        ZTString path;
        material->GetPath(path);
        ZTEvent question;
        question.GetParameters().SetStringValue(ParamMaterialPath, path);
        SendFromView(NotifyQueryMaterialJobFree.Get(), question);
        int32_t answer = 1;
        if (!question.GetParameters().GetIntValue(ParamJobFreeResult.Get(), answer)) answer = 1;
        if (answer == kFeatureAnswerBusy) {
            if (alertBusy) AlertFeatureFolderBusy();
            return false;
        }
        if (answer == kFeatureAnswerRefused) return false;
    }
    return true;
}

uint32_t RDMaterialFeatureController::OnFolderCommand(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    if (kind == DrawEvent) return DrawFeatureButton(event);
    if (kind == CommandQueryEvent) {
        ZTCommandEventParameter query(event);
        const uint32_t command = query.GetCommand();
        if (command != MaterialFolderAddCommand && command != MaterialFolderDeleteCommand) return 0;
        int32_t count = 0;
        const int32_t row = SelectedFolderRow(count);
        int32_t enabled = 0;
        if (row >= 0) {
            if (command == MaterialFolderAddCommand) {
                enabled = 1;
            } else {
                const auto item = FolderTagTreeGetRowItem(GetFolderTree(), row).lock();
                enabled = item && item->IsEditable != 0 ? 1 : 0;
            }
        }
        query.SetEnabled(enabled);
        query.WriteTo(event);
        return 1;
    }
    if (kind != CommandExecuteEvent) return 0;
    const uint32_t command = ZTCommandEventParameter(event).GetCommand();
    if (command != MaterialFolderAddCommand && command != MaterialFolderDeleteCommand) return 0;
    int32_t count = 0;
    const int32_t row = SelectedFolderRow(count);
    if (row < 0) return 1;
    ShowCollectionDetail(false, nullptr);
    if (command == MaterialFolderAddCommand) {
        NewFolderTag(row);
        return 1;
    }
    const auto materials = GetFolderMaterials(row);
    if (materials && !AskMaterialsFree(*materials, true)) return 1;
    DeleteFolderTag(row);
    return 1;
}

uint32_t RDMaterialFeatureController::OnListCommand(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    if (kind == DrawEvent) return DrawFeatureButton(event);
    const auto& list = GetListController();
    if (kind == CommandQueryEvent) {
        ZTCommandEventParameter query(event);
        const uint32_t command = query.GetCommand();
        int32_t enabled = 0;
        if (command == MaterialDeleteCommand) {
            enabled = !m_collectionDetail && list && list->CanDeleteSelection() ? 1 : 0;
        } else if (command == MaterialShowDetailCommand) {
            enabled = !m_collectionDetail && list && list->HasSingleSelection() && IsBrowserBridgeLoaded() ? 1 : 0;
        } else if (command == MaterialUpdateCatalogCommand) {
            if (!m_collectionDetail || !m_collectionList) {
                enabled = 1;
            } else if (GetSetModel()) {
                if (const auto& shown = m_collectionDetail->GetCollection()) {
                    ZTCatalogMaterialDBItem values;
                    const bool downloaded = shown->GetDBItem(values) && values.GetDownloaded() != 0;
                    enabled = downloaded || shown->GetCatalogContentId() != 0 ? 1 : 0;
                }
            }
        } else {
            return 0;
        }
        query.SetEnabled(enabled);
        query.WriteTo(event);
        return 1;
    }
    if (kind != CommandExecuteEvent) return 0;
    const uint32_t command = ZTCommandEventParameter(event).GetCommand();
    if (command == MaterialUpdateCatalogCommand) {
        if (m_collectionDetail) {
            if (const auto& shown = m_collectionDetail->GetCollection()) {
                ZTEvent update;
                update.GetParameters().SetValue(ParamCollectionToUpdate.Get(), shown);
                SendFromView(NotifyUpdateCollection.Get(), update);
            }
        } else {
            // Another program may have changed a catalog within the timestamps' resolution.
            try {
                DeleteCatalogCacheFiles();
            } catch (...) {
                // A cache that stays is still checked against its catalog's time when opened.
            }
            ClearSearch(2);
        }
        return 1;
    }
    if (command == MaterialShowDetailCommand) {
        if (IsBrowserBridgeLoaded() && list) list->OpenFocusedItem();
        return 1;
    }
    if (command != MaterialDeleteCommand) return 0;
    std::vector<int32_t> ids;
    if (list) list->GetSelection(ids);
    auto removed = std::make_shared<std::vector<std::shared_ptr<ZTString>>>();
    for (const int32_t id : ids) {
        const auto material = GetEntryById(id);
        if (!material) continue;
        if (!AskMaterialsFree({material}, false)) return 1;
        ZTString path;
        material->GetPath(path);
        ZTCatalogMaterialDBItem values;
        const int32_t inCatalog = material->GetDBItem(values) ? values.GetInCatalog() : 0;
        if ((inCatalog == 1 || inCatalog == 2) && PathExists(path)) removed->push_back(std::make_shared<ZTString>(path));
    }
    if (list) list->DeleteSelection();
    ReloadCollectionList();
    ZTEvent notice;
    notice.GetParameters().SetValue(ParamRemovedPaths.Get(), removed);
    SendFromView(NotifyCollectionItemsRemoved.Get(), notice);
    UpdateControlStates();
    return 1;
}

uint32_t RDMaterialFeatureController::OnFolderTreeNotify(ZTEvent& event) {
    if (event.GetKind() != ControlNotificationEvent) return 0;
    const uint32_t sender = uint32_t(GetSenderId(event));
    if (sender == FolderTagTreeSelectionChanged.Get()) {
        ShowCollectionDetail(false, nullptr);
        UpdateFolderButtons();
        UpdateControlStates();
        return 1;
    }
    if (sender == FolderTagTreeRowReclicked.Get()) ShowCollectionDetail(false, nullptr);
    return 0;
}

uint32_t RDMaterialFeatureController::OnCollectionListNotify(ZTEvent& event) {
    if (event.GetKind() != ControlNotificationEvent) return 0;
    const uint32_t sender = uint32_t(GetSenderId(event));
    std::shared_ptr<ZTMaterialModifier> entry;
    const bool hasEntry = ReadFeatureParameter(event, ParamCollectionEntry, entry);
    if (sender == NotifyCollectionOpenDetail.Get()) {
        if (!hasEntry) return 0;
        ShowCollectionDetail(true, entry);
        return 1;
    }
    if (sender == NotifyCollectionCreate.Get()) {
        SendFromView(NotifyCollectionCreate.Get(), event);
        return 1;
    }
    if (sender == NotifyCollectionDelete.Get()) {
        if (!hasEntry) return 0;
        ZTEvent asked;
        asked.GetParameters().SetValue(ParamCollectionModifier.Get(), entry);
        SendFromView(NotifyCollectionDelete.Get(), asked);
        uint32_t result = 0;
        if (asked.GetParameters().GetUIntValue(ParamCollectionDeleteResult.Get(), result)) {
            int32_t closeDetail = 0;
            if (event.GetParameters().GetIntValue(ParamCollectionCloseDetail.Get(), closeDetail) && closeDetail == 1)
                ShowCollectionDetail(false, nullptr);
            event.GetParameters().SetUnsignedValue(ParamCollectionDeleteResult.Get(), result);
        }
        return 0;
    }
    if (sender == NotifyCollectionAddMaterials.Get()) {
        std::shared_ptr<std::vector<std::shared_ptr<ZTString>>> first, second;
        if (!hasEntry || !ReadFeatureParameter(event, ParamCollectionDropList1, first) || !ReadFeatureParameter(event, ParamCollectionDropList2, second))
            return 0;
        ZTEvent asked;
        asked.GetParameters().SetValue(ParamCollectionModifier.Get(), entry);
        // The information area reads the entry under the list's own key as well.
        asked.GetParameters().SetValue(ParamCollectionEntry.Get(), entry);
        asked.GetParameters().SetValue(ParamCollectionDropList1.Get(), first);
        asked.GetParameters().SetValue(ParamCollectionDropList2.Get(), second);
        SendFromView(NotifyCollectionAddMaterials.Get(), asked);
        uint32_t result = 0;
        if (asked.GetParameters().GetUIntValue(ParamCollectionAddResult.Get(), result))
            event.GetParameters().SetUnsignedValue(ParamCollectionAddResult.Get(), result);
        return 0;
    }
    if (sender == NotifyCollectionMaterialsAdded.Get()) UpdateControlStates();
    return 0;
}

uint32_t RDMaterialFeatureController::OnCollectionDetailNotify(ZTEvent& event) {
    if (event.GetKind() != ControlNotificationEvent) return 0;
    const uint32_t sender = uint32_t(GetSenderId(event));
    std::shared_ptr<ZTMaterialModel> material;
    if (!ReadFeatureParameter(event, ParamCollectionMaterial, material) || !material) return 0;
    if (sender == NotifyCollectionLocate.Get()) {
        ZTString uuid;
        material->GetCatalogUuid(uuid);
        // The folder tree's selection closes the detail, and the search keeps the filter once.
        ShowCatalogMaterials(uuid);
        return 1;
    }
    if (sender == NotifyCollectionMaterialOpen.Get()) {
        ZTEvent open;
        open.GetParameters().SetValue(ParamMaterialWindowModel.Get(), material);
        SendFromView(NotifyMaterialListA.Get(), open);
        return 1;
    }
    return 0;
}

uint32_t RDMaterialFeatureController::OnMaterialListNotify(ZTEvent& event) {
    if (event.GetKind() != ControlNotificationEvent) return 0;
    const uint32_t sender = uint32_t(GetSenderId(event));
    using List = ZTMaterialListController;
    const struct {
        const ZTIdentifier& from;
        const ZTIdentifier& to;
    } relays[] = {{List::kMaterialListOpenRequest, NotifyMaterialListA},
                  {List::kMaterialListExportRequest, NotifyMaterialListB},
                  {List::kMaterialListPublishRequest, NotifyMaterialListD},
                  {NotifyMaterialListE, NotifyMaterialListE},
                  {NotifyMaterialListF, NotifyMaterialListF}};
    for (const auto& relay : relays) {
        if (sender != relay.from.Get()) continue;
        int32_t id = -1;
        if (event.GetParameters().GetIntValue(List::kMaterialListItemId.Get(), id)) {
            ZTEvent relayed;
            relayed.GetParameters().SetValue(ParamMaterialWindowModel.Get(), GetEntryById(id));
            SendFromView(relay.to.Get(), relayed);
        }
        return 1;
    }
    if (sender == List::kMaterialListPlainRequest.Get()) {
        ZTEvent plain;
        SendFromView(NotifyMaterialListC.Get(), plain);
        return 1;
    }
    if (sender == List::kMaterialListSelectionForwarded.Get()) {
        UpdateControlStates();
        return 1;
    }
    return 0;
}

uint32_t RDMaterialFeatureController::OnCollectionListEvent(ZTEvent&) {
    UpdateFolderButtons();
    UpdateControlStates();
    return 1;
}

} // namespace Zantor::Rhodane
