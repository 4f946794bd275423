// A material content of the service's pages taken into the user's library: the catalog is searched for
// earlier registrations of the same catalog (by content id and entry kind), the user is asked or told
// where one stands in the way, and the material job that downloads and registers the content is queued.
// Nothing is downloaded here. The page's uuid and content id reach the catalog only as bound values.
#include <array>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/library/jobs/ui/ZTJobManagementBaseController.h"
#include "framework/library/material/ZTMaterialEnumerator.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModifier.h"
#include "framework/library/material/ZTMaterialSetAttribute.h"
#include "framework/net/SignInState.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/infoarea/RDInfoAreaPageValues.h"
#include "hub/services/RDContentRequests.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDWaitNotice.h"

namespace Zantor::Rhodane {

namespace {

constexpr uint32_t kCatalogBusyAlert = 0x160041;
constexpr uint32_t kAlreadyRegisteredQuestion = 0x16001A;
constexpr uint32_t kOtherContentNoIdAlert = 0x160026;
constexpr uint32_t kOtherContentAlert = 0x160028;
constexpr uint32_t kPlaceholderAlert = 0x160027;

// Answers of the operation.
enum : int32_t {
    kNotRun = 0,
    kRefused = 2,
    kJobActive = 3,
    kNotOffered = 4,
    kBeingUploaded = 6,
    kBeingEdited = 7,
};

// Entry kinds of the catalog rows: packages on disk, and cloud placeholders.
enum : int32_t { kAliasSingle = 0, kAliasMembers = 1, kAliasPlaceholder = 100, kAliasPlaceholderMembers = 101 };

// The content's states at the service (RequestContentMetadata).
enum : int32_t { kMetadataNoReply = 4, kMetadataNotMaterial = 5 };

uint32_t HubAlert(uint32_t id, int32_t preset, int32_t icon) {
    try {
        return ShowResourceAlert(id, preset, icon, 0, GetHubModule());
    } catch (const ZTException&) {
        return 0;  // without the hub's package there is nothing to ask: not confirmed
    }
}

// The eight searches, in the order A1 to A4 (by content id), then B1 to B4 (any content).
struct SRegistrations {
    std::array<std::shared_ptr<ZTMaterialModifier>, 8> found;

    enum : size_t { A1, A2, A3, A4, B1, B2, B3, B4 };
    bool Has(size_t i) const { return found[i] != nullptr; }
};

SRegistrations SearchRegistrations(const std::shared_ptr<ZTMaterialManager>& manager, const ZTString& catalogUuid,
                                   int32_t contentId) {
    static constexpr int32_t kAliases[4] = {kAliasMembers, kAliasSingle, kAliasPlaceholderMembers, kAliasPlaceholder};
    SRegistrations out;
    for (size_t i = 0; i < out.found.size(); ++i) {
        ZTMaterialSetAttribute attribute;
        attribute.SetCatalogUuid(&catalogUuid);
        attribute.SetInCatalog(0);
        attribute.SetMaterialAlias(kAliases[i % 4]);
        if (i < SRegistrations::B1) attribute.SetCatalogContentId(contentId);
        ZTMaterialEnumerator enumerator(manager);
        enumerator.SetAttribute(attribute);
        auto record = std::make_shared<ZTMaterialModifier>(1);
        if (enumerator.Next(*record, true)) out.found[i] = record;
    }
    return out;
}

// The row's folder inside the material folder its path type names; false for a path that leaves it.
bool ResolveRowFolder(ZTString& out, const ZTMaterialModifier& row, const ZTMaterialManager& manager) {
    ZTString stored, root;
    if (!row.GetPath(stored) || stored.GetLength() == 0) return false;
    if (row.GetPathType() == 1)
        manager.GetCommonMaterialFolder(root);
    else
        manager.GetUserMaterialFolder(root);
    try {
        ResolveRelativePathInside(out, stored, root);
    } catch (const ZTFileException&) {
        return false;  // a crafted row names a place outside the material folder
    }
    return true;
}

} // namespace

int32_t RDInfoAreaController::AddCloudContentMaterial(const ZTString& contentId, const ZTString& ptype,
                                                      const ZTString& catalogUuid, const ZTString& items,
                                                      int32_t character, int32_t ownList) {
    RDWaitNotice wait;
    try {
        const auto materials = GetMaterialManageModel();
        const auto manager = materials ? materials->GetManager() : nullptr;
        if (!manager) return kNotRun;
        const auto jobs = GetJobManagementController();
        if (!jobs) return kNotRun;
        wait.Open();
        const auto progress = ZTProgress::Create(3, false);

        if (manager->OpenWritable() == 0) {
            wait.Close();
            HubAlert(kCatalogBusyAlert, kAlertOk, 1);
            return kRefused;
        }
        manager->CloseWritable();

        int32_t id = 0;
        if (!ParsePageContentId(contentId, id)) return kNotRun;
        // The held catalog speaks for the content only when it is that content.
        const auto held = HeldCatalogOfContent(id, false);
        SCatalogInfo info;
        if (!InitCatalogInfo(info)) return kNotRun;
        if (held && !held->ReadCatalogInfo(info, ZTString())) return kNotRun;
        ZTString uuid = catalogUuid;
        if (uuid.GetLength() == 0 && held) uuid = PageText(info.catalogUuid);

        using R = SRegistrations;
        const SRegistrations found = SearchRegistrations(manager, uuid, id);
        const bool registered = found.Has(R::A1) || found.Has(R::A2);
        ZTString packagePath;
        if (registered) {
            wait.Close();
            if ((HubAlert(kAlreadyRegisteredQuestion, kAlertYesNo, 3) & 0xFF) != kAlertResultYes) return kRefused;
            wait.Open();
            for (size_t i : {R::A1, R::A3, R::A2, R::A4}) {
                if (!found.Has(i)) continue;
                if (!ResolveRowFolder(packagePath, *found.found[i], *manager)) return kNotRun;
                break;
            }
        } else if (found.Has(R::B1) || found.Has(R::B2)) {
            ZTString folder;
            if (!ResolveRowFolder(folder, *found.found[found.Has(R::B1) ? R::B1 : R::B2], *manager)) return kNotRun;
            ZTCatalogData other;
            SCatalogInfo otherInfo;
            if (other.Open(&folder, 1, ZTString()) != 1 || !InitCatalogInfo(otherInfo) ||
                !other.ReadCatalogInfo(otherInfo, ZTString()))
                return kNotRun;
            wait.Close();
            HubAlert(otherInfo.contentId == 0 ? kOtherContentNoIdAlert : kOtherContentAlert, kAlertOk, 2);
            return kRefused;
        } else if (found.Has(R::A3) || found.Has(R::A4) || found.Has(R::B3) || found.Has(R::B4)) {
            wait.Close();
            HubAlert(kPlaceholderAlert, kAlertOk, 2);
            return kRefused;
        }

        if (!jobs->CanAddJobFor(packagePath, contentId)) return kJobActive;
        if (packagePath.GetLength() != 0 && CheckUuidMarker(packagePath)) return kBeingUploaded;
        if (packagePath.GetLength() != 0 && CheckRunningEditMarker(packagePath)) return kBeingEdited;

        ZTString token, shownPage;
        int32_t pageShown = 0;
        if (EnsureLoggedIn(token, shownPage, pageShown) == 0 || pageShown != 0) return kNotRun;
        if (RefreshAuthToken(token) != 1) return kNotRun;
        ZTString handle, userId, accountUserId;
        GetSignedInUser(handle, userId, accountUserId);

        if (registered) {
            const int32_t state = RequestContentMetadata(contentId);
            if (state == kMetadataNoReply || state == kMetadataNotMaterial || state == 0) return kNotOffered;
        }
        wait.Close();
        int32_t catalogFlag = ownList;
        if (items.GetLength() != 0) catalogFlag = held && info.readOnly == 0 ? 1 : 0;
        const int32_t updateMarker = registered ? 1 : 0;
        return jobs->AddMaterialDownloadJob(packagePath, updateMarker, token, accountUserId, contentId, ptype, uuid,
                                            items, ZTString(), catalogFlag, character, 0, 0)
                   ? 1
                   : 0;
    } catch (const ZTException&) {
        return kNotRun;  // the wait window closes with the scope
    }
}

} // namespace Zantor::Rhodane
