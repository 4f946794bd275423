// The dispatcher's branches of the local material pages: the index, detail, catalog, upload-setting and
// growth pages' buttons, and the page queries about local items. Each calls the controller's operation
// and answers its codes with the hub's alerts; the page kind and the work context change as the pages do.
#include "framework/app/ZTEvent.h"
#include "framework/foundation/ZTResource.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/settings/ZTPreference.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "framework/ui/view/ZTView.h"
#include "hub/browser/RDPageCommandParameters.h"
#include "hub/browser/RDWebViewFilter.h"
#include "hub/infoarea/RDInfoAreaCommands.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/materials/RDMaterialController.h"
#include "hub/materials/RDMaterialDetailPage.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDServiceState.h"
#include "hub/services/RDWaitNotice.h"

namespace Zantor::Rhodane {

namespace {

constexpr int32_t kMaterialDetailKind = 1, kMaterialIndexPageKind = 2, kMaterialEditKind = 3;
constexpr uint32_t kPageFailed = 0x160001, kPageInUse = 0x160002, kPageEdited = 0x160003, kPageJob = 0x160005,
                   kPageGrowthState = 0x160006, kUploadSettingFailed = 0x160007, kPageSaveFailed = 0x160008,
                   kGetUpdateQuestion = 0x160011, kGetUpdateFailed = 0x160012, kGrowthFailed = 0x160029,
                   kGrowthNotOffered = 0x16002a, kCatalogItemEmpty = 0x16003c, kLeaveDetailQuestion = 0x16004f;
constexpr uint32_t kServiceHomeString = 0x220004, kUploadedString = 0x220006, kUploadedMaterialString = 0x220007;
constexpr const char* kLeaveDetailPreference = "savecatalogconfirmation";
constexpr const char* kMaterialListOrigin = "material_list";

// The alert of a detail page's refusal (0 failure, 2 in use, 4 a job, 5 being edited); 0 for none.
uint32_t MaterialPageRefusalAlert(int32_t answer) {
    switch (answer) {
    case 0: return kPageFailed;
    case 2: return kPageInUse;
    case 4: return kPageJob;
    case 5: return kPageEdited;
    default: return 0;
    }
}

// The alert of a refused save of the page's edits (2 a job, 3 in use, 4 being edited), or of a failed
// one with the given alert; 0 when it was saved.
uint32_t MaterialSaveRefusalAlert(int32_t answer, uint32_t failed) {
    switch (answer) {
    case 0: return failed;
    case 2: return kPageJob;
    case 3: return kPageInUse;
    case 4: return kPageEdited;
    default: return 0;
    }
}

// The alerts of the publishing codes; the growth page leaves the cloud states unanswered.
uint32_t PublishRefusalAlert(int32_t code, bool growth) {
    switch (code) {
    case 3: return 0x16003e;
    case 7: return 0x16000d;
    case 8: return 0x160013;
    case 9: return 0x160002;
    case 10: return 0x160004;
    case 11: return 0x160003;
    case 12: return 0x16001b;
    case 13: return 0x160020;
    case 14: return growth ? 0 : 0x160022;
    case 15: return growth ? 0 : 0x160021;
    case 16: return growth ? 0 : 0x160024;
    default: return 0;
    }
}

uint32_t AskHubAlert(uint32_t id, int32_t buttons, uint32_t options) {
    try {
        return ShowResourceAlert(id, buttons, 3, options, GetHubModule());
    } catch (...) {
        return 0;  // without the hub's package nothing is confirmed
    }
}

} // namespace

void RDInfoAreaController::ShowMaterialPageAlert(uint32_t id) {
    if (id != 0) ShowHubAlert(id);
}

void RDInfoAreaController::ReturnToMaterialWindow() {
    pageMode = 0;
    ResetWorkContext();
    ClearPageWorkFolder();
    if (auto feature = GetMaterialFeatureController(materialController)) feature->UpdateControlStates();
    ShowPageKind(kPageMaterials);
}

bool RDInfoAreaController::HandleMaterialPageCommand(uint32_t id, ZTEvent& event, uint32_t& result) {
    result = 0;
    if (id == kCmdBackMaterial) {
        GoBackFromMaterialPage();
        result = 1;
        return true;
    }
    if (id == kCmdGoMaterialDetail || id == kCmdMaterialIndexGoEdit) {
        const bool edit = id == kCmdMaterialIndexGoEdit;
        const bool members = workCatalog && workCatalog->IsTypeCatalog();
        if (EnsureMaterialDownloaded(workPath, members ? 1 : 0) == 0) {
            if (edit) OpenMaterialIndexPage(kMaterialIndexPageKind);
            return true;
        }
        if (const uint32_t alert = MaterialPageRefusalAlert(OpenMaterialDetailPage(edit ? 1 : 0))) {
            ShowHubAlert(alert);
            if (edit) OpenMaterialIndexPage(kMaterialIndexPageKind);
        }
        result = 1;
        return true;
    }
    if (id == kCmdMaterialDetailDetailMaterial) {
        result = LeaveMaterialDetailPage();
        return true;
    }
    if (id == kCmdSaveMaterial) {
        result = 1;
        ZTString list;
        if (!GetCatalogListParameter(list, event) || !CheckUploadForm()) return true;
        const int32_t answer = CommitMaterialEdit(1, list, 1);
        if (const uint32_t alert = MaterialSaveRefusalAlert(answer, kPageSaveFailed)) {
            ShowHubAlert(alert);
            return true;
        }
        ResetWorkContext();
        pageMode = 0;
        ShowPageKind(kPageMaterials);
        return true;
    }
    if (id == kCmdUploadSettingMaterial) {
        result = 1;
        ZTString list;
        if (!GetCatalogListParameter(list, event) || !CheckUploadForm()) return true;
        int32_t answer = 0;
        {
            RDWaitNotice wait;
            wait.Open();
            answer = CommitMaterialEdit(0, list, 0);
        }
        if (const uint32_t alert = MaterialSaveRefusalAlert(answer, kPageSaveFailed)) {
            ShowHubAlert(alert);
            return true;
        }
        ZTString token, page;
        int32_t jump = 0;
        if (EnsureLoggedIn(token, page, jump) == 0 || jump != 0) return true;
        pageMode = 0;
        ClearPageWorkFolder();
        if (OpenMaterialUploadSettingPage() == 0) ShowHubAlert(kUploadSettingFailed);
        return true;
    }
    if (id == kCmdViewCatalogItem) {
        result = ViewCatalogItem(event);
        return true;
    }
    if (id == kCmdViewCatalog) {
        result = ViewCatalogFromPage(event);
        return true;
    }
    if (id == kCmdMaterialDetailGoGulvaneBtn || id == kCmdGrowthGoGulvaneBtn || id == kCmdMaterialIndexGoGulvaneBtn ||
        id == kCmdMaterialDetailGoOstraneBtn || id == kCmdMaterialIndexGoOstraneBtn) {
        if (!workCatalog || IsEmpty(workUuid)) return true;
        ZTString folder;
        workCatalog->GetBaseFolder(folder);
        const ZTString uuid = workUuid;
        const bool fromDetail = id == kCmdMaterialDetailGoGulvaneBtn || id == kCmdMaterialDetailGoOstraneBtn;
        if (id == kCmdMaterialDetailGoOstraneBtn || id == kCmdMaterialIndexGoOstraneBtn)
            OpenInOstrane(folder, uuid, ZTString(kMaterialListOrigin), fromDetail, false);
        else
            OpenInGulvane(folder, uuid, ZTString(kMaterialListOrigin), fromDetail, false);
        return true;
    }
    if (id == kCmdUpdateTagList) {
        if (!MergeServerTags()) ShowHubAlert(0x16003d);
        return true;
    }
    if (id == kCmdGetUpdate) {
        if (!workCatalog) return true;
        if ((AskHubAlert(kGetUpdateQuestion, kAlertOkCancel, 0) & 0xFF) != kAlertResultOk) return true;
        const int32_t answer = UpdateWorkPackageFromCloud(ZTString(), 0, true, 0);
        const uint32_t alert = answer == 0   ? kGetUpdateFailed
                               : answer == 3 ? kPageJob
                               : answer == 4 ? kPageInUse
                               : answer == 5 ? kPageEdited
                                             : 0;
        if (alert) {
            ShowHubAlert(alert);
            result = 1;
        }
        return true;
    }
    if (id == kCmdGoDetailGrowth || id == kCmdMaterialDetailGoEdit || id == kCmdConfirmEditNonSave) {
        result = LeaveDetailPageForward(id, event);
        return true;
    }
    if (id == kCmdUploadMaterial || id == kCmdUpdateMaterial) {
        result = 1;
        const int32_t code = PublishMaterial(ZTString());
        if (code != 1) {
            ShowMaterialPageAlert(PublishRefusalAlert(code, false));
            ShowPublishFailure(code);
            return true;
        }
        const int32_t contentId = editContentId;
        ResetWorkContext();
        pageMode = 0;
        ZTString address;
        if (id == kCmdUploadMaterial) {
            BuildServiceUrl(address, kUploadedString);
        } else {
            ZTString base;
            BuildServiceUrl(base, kUploadedMaterialString);
            ZTString::Format(address, ZTString("%s?contentid=%d"), base, ZTStringFormatParameter(contentId));
        }
        ShowAddressInPageView(address);
        return true;
    }
    if (id == kCmdUploadGrowth) {
        const int32_t code = PublishMaterial(workUuid);
        if (code != 1) {
            ShowMaterialPageAlert(PublishRefusalAlert(code, true));
            ShowPublishFailure(code);
            return true;
        }
        if (materialController) {
            pageMode = 0;
            pageSubMode = 0;
            ShowOnlyView(materialController->GetView(), true);
        }
        return true;
    }
    if (id == kCmdUploadSettingBack) {
        pageMode = 0;
        const int32_t answer = OpenMaterialDetailPage(1);
        if (answer != 0 && answer != 2 && answer != 3 && answer != 4 && answer != 5) return true;
        ResetWorkContext();
        ShowMaterialPageAlert(MaterialPageRefusalAlert(answer));
        ShowPageKind(kPageMaterials);
        result = 1;
        return true;
    }
    if (id == kCmdGrowthDetailMaterial) {
        if (pageSubMode != 0) {
            const int32_t answer = OpenMaterialDetailPage(0);
            if (answer == 0 || answer == 2 || answer == 3 || answer == 4 || answer == 5) {
                ShowMaterialPageAlert(MaterialPageRefusalAlert(answer));
                result = 1;
            }
            return true;
        }
        if (materialController) {
            pageMode = 0;
            ShowOnlyView(materialController->GetView(), true);
        }
        return true;
    }
    return HandleItemQueryCommand(id, event, result);
}

uint32_t RDInfoAreaController::LeaveMaterialDetailPage() {
    if (pageMode == kMaterialDetailKind || pageMode == kMaterialEditKind) {
        uint32_t ask = 1;
        try {
            ask = ReadAppPreferenceUInt(ZTString(kLeaveDetailPreference));
        } catch (...) {
            ask = 1;
        }
        if (ask != 0) {
            const uint32_t answer = AskHubAlert(kLeaveDetailQuestion, kAlertYesNo, kAlertOptionCheckBox);
            if ((answer & 0xFF) != kAlertResultYes) return 0;
            try {
                WriteAppPreferenceInt(ZTString(kLeaveDetailPreference), (answer & kAlertResultChecked) ? 0 : 1);
            } catch (...) {
                // Without a preference store the question comes again next time.
            }
        }
    }
    if (!workCatalog) return 1;
    if (detailEntryFlag != 0) {
        // Opened from a service page: back to the service.
        pageMode = 0;
        ResetWorkContext();
        ClearPageWorkFolder();
        ZTString address;
        BuildServiceUrl(address, kServiceHomeString);
        ShowAddressInPageView(address);
    } else if (workCatalog->IsTypeCatalog() && !IsEmpty(workUuid)) {
        ReturnToMaterialWindow();
    } else {
        GoBackFromMaterialPage();
    }
    detailEntryFlag = 0;
    return 1;
}

uint32_t RDInfoAreaController::ViewCatalogItem(ZTEvent& event) {
    if (!workCatalog) return 1;
    ZTString item, selections, templateName, list;
    if (!GetCatalogItemUuidParameter(item, event) || !GetSelectUuidsParameter(selections, event) ||
        !GetTemplateParameter(templateName, event) || !GetCatalogListParameter(list, event))
        return 1;
    if (!CheckUploadForm()) return 1;
    if (const uint32_t alert = MaterialSaveRefusalAlert(CommitMaterialEdit(1, list, 0), kPageFailed)) {
        ShowHubAlert(alert);
        return 1;
    }
    // The save may have opened the catalog anew.
    if (!workCatalog) return 1;
    const ZTString kept = workUuid;
    ZTString key;
    workCatalog->GetUuidBySerial(key, item);
    workUuid = workCatalog->ResolveShownElement(key);
    if (workCatalog->IsElementEmpty(workUuid)) {
        workUuid = kept;
        ShowHubAlert(kCatalogItemEmpty);
        return 1;
    }
    workCatalog->ApplySwitchText(selections, ZTString());
    const bool index = templateName.GetView() == std::u16string_view(u"index");
    if (OpenMaterialDetailPage(index ? 1 : 0) != 0) return 0;
    workUuid = kept;
    ShowHubAlert(kPageFailed);
    return 1;
}

uint32_t RDInfoAreaController::ViewCatalogFromPage(ZTEvent& event) {
    if (!workCatalog) return 0;
    ZTString selections, templateName, save;
    if (!GetSelectUuidsParameter(selections, event) || !GetTemplateParameter(templateName, event) ||
        !GetSaveParameter(save, event))
        return 0;
    const bool saving = save.GetView() == std::u16string_view(u"true");
    if (saving) {
        if (!CheckUploadForm()) return 1;
        if (const uint32_t alert = MaterialSaveRefusalAlert(CommitMaterialEdit(1, ZTString(), 0), kPageFailed)) {
            ShowHubAlert(alert);
            return 1;
        }
        if (!workCatalog) return 0;
    }
    const ZTString kept = workUuid;
    workUuid.Clear();
    workCatalog->ApplySwitchText(selections, kept);
    ReturnToMaterialWindow();
    if (saving)
        if (auto feature = GetMaterialFeatureController(materialController))
            feature->RefreshCollectionDetail(nullptr, 1);
    return 0;
}

uint32_t RDInfoAreaController::LeaveDetailPageForward(uint32_t id, ZTEvent& event) {
    if (!CheckUploadForm()) return 1;
    const bool judge = id == kCmdConfirmEditNonSave;
    const int32_t saved = CommitMaterialEdit(judge ? 0 : 1, ZTString(), 0);
    if (saved == 0) {
        ShowHubAlert(kPageSaveFailed);
        return 1;
    }
    if (judge) {
        const auto sender = GetSenderView(event);
        if (!sender) return 0;
        pageMode = 0;
        MaterialDetailGoJudge(sender);
        return 0;
    }
    if (const uint32_t alert = MaterialSaveRefusalAlert(saved, 0)) {
        ShowHubAlert(alert);
        return 1;
    }
    if (id == kCmdMaterialDetailGoEdit) {
        const int32_t answer = OpenMaterialDetailPage(1);
        if (answer == 0 || answer == 2 || answer == 3 || answer == 4 || answer == 5) {
            ResetWorkContext();
            ShowMaterialPageAlert(MaterialPageRefusalAlert(answer));
        }
        return 1;
    }
    ZTString token, page;
    int32_t jump = 0;
    if (EnsureLoggedIn(token, page, jump) == 0 || jump != 0) return 1;
    pageSubMode = pageMode;
    switch (OpenGrowthDetailPage(ZTString())) {
    case 0: ShowHubAlert(kGrowthFailed); break;
    case 1:
        pageMode = 0;
        ClearPageWorkFolder();
        break;
    case 2: ShowHubAlert(kPageInUse); break;
    case 3: pageMode = pageSubMode; break;
    case 4:
        pageMode = pageSubMode;
        ShowHubAlert(kGrowthNotOffered);
        break;
    case 5:
        pageMode = pageSubMode;
        ShowHubAlert(kPageJob);
        break;
    case 6:
        pageMode = pageSubMode;
        ShowHubAlert(kPageGrowthState);
        break;
    default: break;
    }
    return 1;
}

bool RDInfoAreaController::HandleItemQueryCommand(uint32_t id, ZTEvent& event, uint32_t& result) {
    result = 0;
    if (id == kCmdInitializeFaceDetail) {
        ClearPageAnswers();
        result = 1;
        ZTString materialUuid, faceUuid;
        if (!GetFaceMaterialUuidParameter(materialUuid, event) || !GetFaceUuidParameter(faceUuid, event)) return true;
        if (!workCatalog) return true;
        ZTString key, title;
        workCatalog->GetUuidBySerial(key, faceUuid);
        auto first = std::make_shared<ZTStringList>(), second = std::make_shared<ZTStringList>();
        if (IsEmpty(key) || !workCatalog->ListFacePresets(title, first, second, key)) return true;
        SetFaceTitle(title);
        SetFaceGroupFirstValues(PageAnswerList(first->begin(), first->end()));
        SetFaceGroupSecondValues(PageAnswerList(second->begin(), second->end()));
        result = 0;
        return true;
    }
    if (id == kCmdGetLocalItem) {
        ClearPageAnswers();
        result = 1;
        ZTString contentId, uuid, materialUuid;
        if (!GetContentIdParameter(contentId, event) || !GetUuidParameter(uuid, event) ||
            !GetMaterialUuidParameter(materialUuid, event))
            return true;
        if (!OpenLocalCopy(uuid, materialUuid, contentId)) return true;
        auto parts = std::make_shared<ZTStringList>();
        const bool listed = workCatalog && workCatalog->ListPartMembers(parts, materialUuid, 1, true);
        ResetWorkContext();
        if (!listed) return true;
        ZTString text;
        ZTString::Join(text, *parts, ZTString(","));
        SetPageAnswerText(text);
        result = 0;
        return true;
    }
    if (id == kCmdEditMaterial) {
        result = 1;
        ZTString contentId, uuid, callback;
        if (!GetContentIdParameter(contentId, event) || !GetUuidParameter(uuid, event) ||
            !GetCallParameter(callback, event))
            return true;
        const int32_t answer = OpenMaterialEditByIds(uuid, contentId, callback);
        detailEntryFlag = 1;
        result = uint32_t(answer);
        return true;
    }
    if (id == kCmdGoCanUploadMaterial) {
        OpenMaterialUploadList();
        result = 1;
        return true;
    }
    return false;
}

} // namespace Zantor::Rhodane
