// A downloaded package brought up to the service's newer revision: after the checks and a sign-in, its
// catalog and information documents are fetched again, both to side files, and put in place only when
// both arrived; what the user added locally and the folder tags are kept, and the catalog rows follow.
#include <map>

#include "framework/app/ZTNamedString.h"
#include "framework/app/ZTTemporaryFilePath.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/jobs/CloudJobHelpers.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/ZTMaterialEnumerator.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/library/material/ZTMaterialModifier.h"
#include "framework/library/material/ZTMaterialSetAttribute.h"
#include "framework/net/ContentUploads.h"
#include "framework/net/HTTPSendServices.h"
#include "framework/net/SignInState.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/infoarea/RDInfoAreaPageValues.h"
#include "hub/materials/RDMaterialController.h"
#include "hub/services/RDCatalogInUse.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDUserFolders.h"

namespace Zantor::Rhodane {

namespace {

constexpr uint32_t kUpdateProgressMessage = 0x160073;
constexpr int32_t kReservationMode = 2;
constexpr int32_t kMaterialEditPage = 3;
constexpr int32_t kUpdateDone = 1;

bool IsPlainName(const ZTString& name) {
    const std::u16string_view text = name.GetView();
    if (text.empty() || text == u"." || text.find(u"..") != std::u16string_view::npos) return false;
    for (char16_t c : text)
        if (c < 0x20 || c == u'\\' || c == u'/' || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' ||
            c == u'>' || c == u'|')
            return false;
    return true;
}

// The material pages' cached documents of the uuid: the file named by it and its two documents, in the
// collections' or the packages' cache folder.
void DeleteCachedDocuments(const ZTString& uuid, bool collection) {
    if (!IsPlainName(uuid)) return;
    ZTString folder;
    GetNamedString((collection ? MaterialUpdateCatalogFolder : MaterialUpdateFolder).Get(), folder);
    if (IsEmpty(folder)) return;
    for (const char* pattern : {"%s", "%s_catalog.xml", "%s_info.xml"}) {
        ZTString name, path = folder;
        ZTString::Format(name, ZTString(pattern), uuid);
        AppendPath(path, name);
        try {
            if (PathExists(path) && !IsFolder(path)) DeleteFile(path);
        } catch (...) {
            // A cached copy that stays is read once more; the next update deletes it.
        }
    }
}

} // namespace

int32_t RDInfoAreaController::ApplyCloudCatalogUpdate(const SCatalogInfo& info, const ZTString& token,
                                                      const ZTString& contentId, const ZTString& identifier,
                                                      const ZTString& accountUserId, const ZTString& reservation,
                                                      int32_t mode, uint32_t updateFlag) {
    (void)identifier;
    (void)updateFlag;
    try {
        const auto materials = GetMaterialManageModel();
        const auto manager = materials ? materials->GetManager() : nullptr;
        if (!workCatalog || !manager || IsEmpty(workPath) || !PathExists(workPath)) return 0;
        if (!manager->OpenWritableSilently()) return 0;
        manager->CloseWritable();
        const int32_t accountUser = [&] {
            int32_t parsed = 0;
            return ParsePageContentId(accountUserId, parsed) ? parsed : -1;
        }();
        ZTFolderTagsByItem tags;
        if (!CollectFolderTags(tags, *workCatalog)) return 0;
        // Read whole now: the service's documents take the folder's place before the merge reads it.
        const auto old = OpenCatalogData(workPath, 0, ZTString());
        if (!old || !old->RestoreUncachedParts()) return 0;
        const bool collection = workCatalog->IsTypeCatalog();

        std::shared_ptr<ZTProgress> progress;
        int64_t position = 0;
        std::map<std::u16string, std::shared_ptr<ZTMaterialModel>> remembered;
        if (collection) {
            auto items = std::make_shared<ZTStringList>();
            workCatalog->ListItemFolders(items, 0);
            progress = ZTProgress::Create(1, false);
            ProgressSetMessage(progress, GetHubModuleText(kUpdateProgressMessage));
            ProgressSetRange(progress, int64_t(items->size()) * 2);
            for (const auto& item : *items) {
                ProgressSetPosition(progress, ++position);
                // A stop (the hub closing) is taken only here, before anything is fetched: once the service's
                // catalog is in place, every member's rows follow it to the end.
                if (ProgressIsStopRequested(progress)) return kUpdateStopped;
                SCatalogInfo itemInfo;
                if (!item || !InitCatalogInfo(itemInfo) || !workCatalog->ReadCatalogInfo(itemInfo, *item)) continue;
                if (workCatalog->AreMemberFilesMissing(*item)) continue;
                if (auto model = manager->FindOrCreateModel(workPath, *item, 1, 0))
                    remembered[std::u16string(item->GetView())] = model;
            }
        }

        // The user's documents stay at hand until the service's hold the entries the service has not got.
        ZTKeptCatalogDocuments kept(workPath);
        if (!kept.IsKept()) return 0;
        {
            // The window waits on these: a reply that trickles in is given up at the time-out.
            ZTExchangeDeadlineScope deadline(kPackageDocumentDeadline);
            if (!FetchContentDocuments(workPath, token, contentId)) return 0;
        }
        old->DeleteCaches();

        // The user's entries the service has not got yet go back in first, so that no later step that
        // fails can drop them; a reopen or a merge that fails puts the user's documents back and fails the
        // update.
        workCatalog = OpenCatalogData(workPath, 0, ZTString());
        if (!workCatalog || !workCatalog->MergeUnsentEntries(*old)) {
            kept.PutBack();
            old->DeleteCaches();
            workCatalog = OpenCatalogData(workPath, 0, ZTString());
            return 0;
        }
        workCatalog->ClearModifyFlags();
        SCatalogInfo fresh;
        if (!InitCatalogInfo(fresh) || !workCatalog->ReadCatalogInfo(fresh, ZTString())) return 0;
        if (!RestoreFolderTags(*workCatalog, fresh, tags)) return 0;

        const auto entry = manager->FindOrCreateModel(workPath, collection ? ZTString() : workUuid, 1, 0);
        SCatalogInfo named = fresh;
        named.name = info.name;
        if (!entry) return 0;
        // The row is found by the identity it had before the update.
        const auto before = entry->GetModifier();
        const int32_t updated = before ? manager->ReplaceMaterial(entry, workCatalog, named, before, 1, 0)
                                       : manager->UpdateMaterial(entry, workCatalog, named, 1, 0);
        if (!updated) return 0;
        const bool ownAccount = accountUser >= 0 && fresh.userId == accountUser;
        // The package is updated already; flags and item rows the catalog did not take, and reserved
        // elements whose rows it kept, are the user's to hear of, once.
        const bool uploaded = !ownAccount || manager->SetUploaded(*entry, 1, 1, 1);
        const bool editing = manager->SetEditing(*entry, 0, 1, 1);
        bool stored = uploaded && editing;

        if (collection) {
            SCatalogLocation entryBefore;
            entryBefore.uuid = PageText(info.catalogUuid);
            entryBefore.contentId = info.contentId;
            SCatalogLocation renewed = entryBefore;
            renewed.contentId = fresh.contentId;
            workCatalog->AddCountLabel(renewed.label, PageText(fresh.name));
            if (renewed.contentId == entryBefore.contentId) {
                KeepLocalCatalogEntry(renewed, 0);
            } else {
                KeepLocalCatalogEntry(entryBefore, -1);
                KeepLocalCatalogEntry(renewed, 1);
            }
            WriteLocalCatalogList();
            auto items = std::make_shared<ZTStringList>();
            workCatalog->ListItemFolders(items, 0);
            for (const auto& item : *items) {
                ProgressSetPosition(progress, ++position);
                SCatalogInfo itemInfo;
                if (!item || !InitCatalogInfo(itemInfo) || !workCatalog->ReadCatalogInfo(itemInfo, *item)) continue;
                RestoreFolderTags(*workCatalog, itemInfo, tags);
                const auto found = remembered.find(std::u16string(item->GetView()));
                if (found != remembered.end() && !manager->UpdateMaterial(found->second, workCatalog, itemInfo, 1, 0))
                    stored = false;
            }
        }
        int32_t reserved = 0;
        if (mode == kReservationMode && ownAccount && ParsePageContentId(reservation, reserved) && reserved != 0) {
            auto elements = std::make_shared<ZTStringList>();
            workCatalog->ListUuidsByReservation(elements, reserved);
            if (workCatalog->AnyIsModelElement(elements))
                for (const auto& element : *elements)
                    if (element && workCatalog->IsModelElement(*element))
                        if (!manager->RemoveMaterial(workPath, *element, 1, 1, 0)) stored = false;
        }
        if (!stored) TellCatalogInUse();
        DeleteCachedDocuments(PageText(fresh.catalogUuid), collection);
        if (auto feature = GetMaterialFeatureController(materialController)) {
            feature->ReloadCollectionList();
            feature->RefreshCollectionDetail(nullptr, 1);
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

int32_t RDInfoAreaController::UpdateWorkPackageFromCloud(const ZTString& reservation, int32_t mode, bool reopen,
                                                         uint32_t updateFlag) {
    int32_t result = 0;
    try {
        const auto jobs = GetJobManagementController();
        if (!jobs || !workCatalog) return 0;
        if (!jobs->CanAddJobFor(workPath, ZTString())) return 3;
        if (CheckUuidMarker(workPath)) return 4;
        if (CheckRunningEditMarker(workPath)) return 5;
        SCatalogInfo info;
        const ZTString member = workCatalog->IsTypeCatalog() ? ZTString() : workUuid;
        if (!InitCatalogInfo(info) || !workCatalog->ReadCatalogInfo(info, member)) return 0;
        ZTString token;
        if (!EnsureSignedIn(token)) return 2;
        if (RefreshAuthToken(token) != 1) return 0;
        ZTString handle, userId, accountUserId;
        GetSignedInUser(handle, userId, accountUserId);
        result = ApplyCloudCatalogUpdate(info, token, DecimalText(info.contentId, false), PageText(info.uuid),
                                         accountUserId, reservation, mode, updateFlag);
        if (result == kUpdateDone && reopen) {
            ReopenWorkCatalog();
            OpenMaterialDetailPage(pageMode == kMaterialEditPage ? 1 : 0);
        }
        return result;
    } catch (...) {
        return result;
    }
}

} // namespace Zantor::Rhodane
