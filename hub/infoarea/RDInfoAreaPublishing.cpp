// A material of the work context published on the service: the package is checked before anything is
// written, its catalog prepared for the service, the content the service already holds asked about, the
// listing of the upload-setting page gathered as form fields and a thumbnail rendered; the upload itself
// is the material upload job's.
#include <vector>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTUuid.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/catalog/MaterialTypes.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/library/material/MaterialKinds.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/net/CloudContentListing.h"
#include "framework/net/SignInState.h"
#include "framework/net/ZTNetworkHTTPRequest.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "framework/library/material/ZTCatalogMaterial.h"
#include "framework/net/HTTPSendServices.h"
#include "hub/infoarea/RDInfoAreaConfig.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/infoarea/RDInfoAreaPageValues.h"
#include "hub/materials/RDMaterialController.h"
#include "hub/materials/RDMaterialUploadSettingPage.h"
#include "hub/services/RDContentRequests.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDServiceState.h"
#include "hub/services/RDWaitNotice.h"

namespace Zantor::Rhodane {

namespace {

constexpr uint32_t kPublishCatalogBusyAlert = 0x160042, kPublishVersionUpQuestion = 0x16001f,
                   kPublishNotOfferedQuestion = 0x160023;
constexpr uint64_t kPublishSizeLimit = 0x7FD00000;
constexpr const char* kPreparedVersion = "2.0.8";

// Answers of RequestContentMetadata.
enum : int32_t { kMetadataFailed = 0, kMetadataVersionUp = 2, kMetadataJudging = 3, kMetadataOther = 4,
                 kMetadataNotMaterial = 5 };

// The step texts of a failed upload.
enum : uint32_t {
    kStepPackage = 0x160142,
    kStepSignIn = 0x160143,
    kStepNotPermitted = 0x160144,
    kStepCatalogWrite = 0x160145,
    kStepPackedSave = 0x160146,
    kStepMetadata = 0x160147,
    kStepDetach = 0x160148,
    kStepThumbnail = 0x160149,
    kStepJob = 0x16014A,
};
constexpr uint32_t kPublishFailedAlert = 0x160140, kPublishFailedAtAlert = 0x160141;

enum : int32_t {
    kPublishNotDone = 0,
    kPublishQueued = 1,
    kPublishRefused = 2,
    kPublishNoMembers = 3,
    kPublishTooLarge = 7,
    kPublishJobActive = 8,
    kPublishInUse = 9,
    kPublishDetachWaits = 10,
    kPublishBeingEdited = 11,
    kPublishPlaceholder = 12,
    kPublishJudging = 13,
    kPublishCollision = 14,
    kPublishLost = 15,
    kPublishOtherRevision = 16,
};

// The text form of a uuid: 32 hexadecimal digits and four dashes, nothing else.
bool IsUuidText(const ZTString& text) {
    const std::u16string_view t = text.GetView();
    if (t.size() != 36) return false;
    int dashes = 0;
    for (const char16_t c : t) {
        if (c == u'-')
            ++dashes;
        else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return false;
    }
    return dashes == 4;
}

ZTString FreshUuidText() {
    ZTString text;
    ZTUuid().ToString(text);
    return text;
}

bool Is3DKind(const ZTCatalogData& catalog, const ZTString& uuid) {
    return catalog.IsCharacterGroup(uuid) || catalog.IsRoomGroup(uuid) || catalog.IsSmallObjectGroup(uuid);
}

// The form fields in the order the service reads them.
struct SPublishFields {
    std::vector<std::shared_ptr<ZTString>> names, values;
    void Add(const char* name, const ZTString& value) {
        names.push_back(std::make_shared<ZTString>(ZTString(name)));
        values.push_back(std::make_shared<ZTString>(value));
    }
};

} // namespace

int32_t RDInfoAreaController::PublishMaterial(const ZTString& member) {
    m_publishFailedStep = 0;
    try {
        return RunPublishMaterial(member);
    } catch (...) {
        return kPublishNotDone;  // the notice window closes with its scope
    }
}

void RDInfoAreaController::ShowPublishFailure(int32_t code) {
    // A refusal says why itself, or was the user's own answer, unless a step of its own is known.
    if (code != kPublishNotDone && !(code == kPublishRefused && m_publishFailedStep != 0)) return;
    try {
        ZTString message;
        if (m_publishFailedStep != 0) {
            ZTString::Format(message, GetHubModuleText(kPublishFailedAtAlert), GetHubModuleText(m_publishFailedStep));
            ShowAlert(message, ZTString(), kAlertOk, 4, 0);
        } else {
            ShowHubAlert(kPublishFailedAlert);
        }
    } catch (...) {
        // Without the hub's package there is nothing to say.
    }
}

int32_t RDInfoAreaController::RunPublishMaterial(const ZTString& member) {
    const ZTExchangeDeadlineScope deadline(kWindowRequestDeadline);
    // A failed step: its text kept for the alert.
    const auto failed = [this](uint32_t step, int32_t code = kPublishNotDone) {
        m_publishFailedStep = step;
        return code;
    };
    RDWaitNotice wait;
    wait.Open();
    const auto progress = ZTProgress::Create(3, false);

    // 1-2: what the work needs, and a catalog database that can be written.
    if (!workCatalog) return kPublishNotDone;
    const auto materials = GetMaterialManageModel();
    const auto manager = materials ? materials->GetManager() : nullptr;
    const auto jobs = GetJobManagementController();
    if (!manager || !jobs) return kPublishNotDone;
    {
        const auto probe = ZTProgress::Create(3, false);
        if (manager->OpenWritable() == 0) {
            wait.Close();
            try {
                ShowResourceAlert(kPublishCatalogBusyAlert, kAlertOk, 1, 0, GetHubModule());
            } catch (const ZTException&) {
                // without the hub's package there is nothing to say
            }
            return kPublishRefused;
        }
        manager->CloseWritable();
    }
    ZTCatalogData& catalog = *workCatalog;
    const ZTString path = workPath, uuid = workUuid;
    const bool members = catalog.IsTypeCatalog();

    // 3-8: checks that write nothing.
    if (IsEmpty(path) || !PathExists(path)) return failed(kStepPackage);
    if (!catalog.IsVersionSupported(ZTString())) return failed(kStepPackage);
    if (HasCloudHuskMarker(path)) return kPublishPlaceholder;
    if (HasCloudCollisionMarker(path)) return kPublishCollision;
    if (HasCloudLostMarker(path)) return kPublishLost;
    const auto model = manager->FindOrCreateModel(path, uuid, 1, 0);
    if (!model) return failed(kStepPackage);
    std::shared_ptr<ZTMaterialModel> rootModel = model;
    if (members) {
        rootModel = manager->FindOrCreateModel(path, ZTString(), 1, 0);
        if (!rootModel) return failed(kStepPackage);
    }
    if (catalog.GetTotalFileSize() > kPublishSizeLimit) return kPublishTooLarge;
    if (!jobs->CanAddJobFor(path, ZTString())) return kPublishJobActive;
    if (CheckUuidMarker(path)) return kPublishInUse;
    if (CheckRunningEditMarker(path)) return kPublishBeingEdited;

    // 9: the signed-in user may publish it.
    ZTString token, shownPage;
    int32_t pageShown = 0;
    if (EnsureLoggedIn(token, shownPage, pageShown) == 0) return failed(kStepSignIn);
    // A sign-in that showed a page of its own went there: nothing more is known.
    if (pageShown != 0) return kPublishNotDone;
    if (IsEmpty(token)) return failed(kStepSignIn);
    if (RefreshAuthToken(token) != 1) return failed(kStepSignIn);
    ZTString handle, userId, accountUserId;
    GetSignedInUser(handle, userId, accountUserId);
    if (!catalog.CanUpload(accountUserId)) return failed(kStepNotPermitted, kPublishRefused);

    // 10: the package's information, owned by nobody or by the user, with an identifier.
    SCatalogInfo info;
    if (!InitCatalogInfo(info) || !catalog.ReadCatalogInfo(info, uuid)) return failed(kStepPackage);
    int32_t user = 0;
    if (info.userId != 0 && (!ParsePageContentId(accountUserId, user) || user != info.userId))
        return failed(kStepNotPermitted);
    if (IsEmpty(PageText(info.catalogUuid))) {
        info.catalogUuid = std::make_shared<ZTString>(FreshUuidText());
        if (!catalog.WriteCatalogInfo(info, uuid)) return failed(kStepCatalogWrite);
    }

    // 11: the cloud must hold the revision this package has.
    const auto config = LoadAreaConfig();
    const bool synchronised = config && config->useCloudSyncMaterial && catalog.IsWritable();
    if (synchronised) {
        SCatalogCloudInfo record;
        if (catalog.TryReadCloudInfo(record) && !IsEmpty(record.contentId)) {
            ZTString message;
            std::vector<SCloudContentInfo> listed;
            if (FetchContentList(message, listed, token, record.contentId, ZTString("material"), ZTString(), 0, 1, 0,
                                 false, false) == 1 &&
                !listed.empty() && !ZTString::IsEqual(listed.front().revision, record.revision))
                return kPublishOtherRevision;
        }
    }

    // 12: the 3D kinds are marked for the service's newer format.
    ZTString versionText;
    if (!members) {
        if (info.contentId == 0 && Is3DKind(catalog, uuid) && info.exportable == 0) {
            info.exportable = 1;
            info.version = std::make_shared<ZTString>(ZTString(kPreparedVersion));
            if (!catalog.WriteCatalogInfo(info, uuid)) return failed(kStepCatalogWrite);
        }
    } else {
        auto listed = std::make_shared<ZTStringList>();
        if (!catalog.ListItemFolders(listed, 0)) return failed(kStepPackage);
        for (const auto& entry : *listed) {
            if (!entry || !Is3DKind(catalog, *entry)) continue;
            SCatalogInfo memberInfo;
            if (!InitCatalogInfo(memberInfo) || !catalog.ReadCatalogInfo(memberInfo, *entry)) return failed(kStepPackage);
            if (memberInfo.userId != 0) continue;
            if (catalog.IsKnownArchiveVersion()) {
                memberInfo.version = std::make_shared<ZTString>(ZTString(kPreparedVersion));
                versionText = ZTString(kPreparedVersion);
            }
            memberInfo.exportable = 1;
            if (!catalog.WriteCatalogInfo(memberInfo, *entry)) return failed(kStepCatalogWrite);
        }
    }

    // 13: the packed catalog; a catalog of catalogs must still list a member.
    if (!catalog.SavePacked()) return failed(kStepPackedSave);
    if (members) {
        auto listed = std::make_shared<ZTStringList>();
        if (!catalog.ListItemFolders(listed, 0) || listed->empty()) return kPublishNoMembers;
    }

    // 14: an image material whose attributes make it a balloon is published as one.
    if (PageText(info.type).GetView() == std::u16string_view(u"image")) {
        ZTSystemTagItemList attributes;
        ZTString word;
        model->GetSystemTags(attributes);
        if (GetMaterialKindName(word, attributes) && word.GetView() == std::u16string_view(u"balloon")) {
            info.type = std::make_shared<ZTString>(word);
            if (!catalog.WriteCatalogInfo(info, uuid)) return failed(kStepCatalogWrite);
            if (!catalog.SavePacked()) return failed(kStepPackedSave);
        }
    }

    // 15: what the service holds of the content already.
    SPublishFields fields;
    const ZTString contentId = DecimalText(info.contentId, true);
    if (info.contentId != 0) {
        fields.Add("contentid", contentId);
        const int32_t state = RequestContentMetadata(contentId);
        if (state == kMetadataFailed) return failed(kStepMetadata);
        if (state == kMetadataJudging) return kPublishJudging;
        if (state == kMetadataVersionUp || state == kMetadataOther || state == kMetadataNotMaterial) {
            wait.Close();
            uint32_t answer = 0;
            try {
                answer = ShowResourceAlert(state == kMetadataVersionUp ? kPublishVersionUpQuestion
                                                                       : kPublishNotOfferedQuestion,
                                           kAlertYesNo, 3, 0, GetHubModule());
            } catch (const ZTException&) {
                answer = 0;
            }
            if ((answer & 0xFF) != kAlertResultYes) return kPublishRefused;
            const int32_t detached = DetachFromCloudContent();
            if (detached == 1) return RunPublishMaterial(member);
            return detached == 4 ? kPublishDetachWaits : failed(kStepDetach);
        }
    }

    // 16: the listing, the catalog of catalogs' own values for its members.
    SCatalogInfo listing = info;
    if (members && !IsEmpty(uuid)) {
        if (!InitCatalogInfo(listing) || !catalog.ReadCatalogInfo(listing, ZTString())) return failed(kStepPackage);
    }
    fields.Add("name", PageText(listing.name));
    fields.Add("lead", PageText(listing.lead));
    if (listing.tags)
        for (const auto& tag : *listing.tags)
            if (tag) fields.Add("tag[]", *tag);
    ZTString webType;
    GetBaseMaterialType(webType, PageText(info.type));
    fields.Add("material_type", webType);
    ZTConstStringListPtr software;
    GetUploadSoftwareTypes(pageView, software);
    if (software)
        for (const auto& code : *software)
            if (code && !IsEmpty(*code)) fields.Add("software_code[]", *code);
    ZTString rating;
    GetUploadRatingFlag(pageView, rating);
    fields.Add("rating_flag", rating);
    int32_t pointType = 0, gildo = 0, gold = 0;
    GetUploadPointType(pageView, pointType);
    GetUploadGildo(pageView, gildo);
    GetUploadGold(pageView, gold);
    fields.Add("point_type", DecimalText(pointType, false));
    fields.Add("gildo", DecimalText(gildo, false));
    fields.Add("gold", DecimalText(gold, false));

    // 17: the thumbnail, named after the package's identifier when that is a uuid text.
    ZTString identifier = PageText(info.catalogUuid);
    if (!IsUuidText(identifier)) identifier = FreshUuidText();
    ZTString thumbnail;
    GetSpecialFolderPath(thumbnail, kSpecialFolderTemporary);
    ZTString thumbnailName("_____thumb");
    thumbnailName.Append(identifier);
    thumbnailName.Append(ZTString(".jpg"));
    AppendPath(thumbnail, thumbnailName);
    if (PathExists(thumbnail) && !IsFolder(thumbnail)) DeleteFile(thumbnail);
    ZTStringList thumbnails, descriptions;
    CollectItemFileRefs(thumbnails, descriptions, catalog, PageItemUuid(info));
    ZTString source;
    if (thumbnails.empty() || !thumbnails.front() || !ResolveItemFile(source, *thumbnails.front(), path) ||
        !WriteItemThumbnail(thumbnail, source, ToneOf(info), ThumbnailKindOf(model)))
        return failed(kStepThumbnail);
    ZTHTTPFilePartMap files;
    files[ZTString("thumbnail")] = thumbnail;

    // 18-19: the job, then the window's buttons and the package's cloud synchronisation.
    wait.Close();
    const int32_t added = jobs->AddMaterialUploadJob(path, PageText(info.name), token, contentId, uuid, accountUserId,
                                                     members ? member : ZTString(), versionText, fields.names,
                                                     fields.values, files)
                              ? kPublishQueued
                              : failed(kStepJob);
    if (auto feature = GetMaterialFeatureController(materialController)) feature->UpdateControlStates();
    if (IsModuleSwitchOn() && synchronised) {
        ZTString name;
        GetFileName(name, path);
        jobs->AddCloudDownloadJob(name, ZTString(), ZTString(), 0, 0, 0);
        jobs->AddCloudUploadJob(name, 0);
    }
    return added;
}

} // namespace Zantor::Rhodane
