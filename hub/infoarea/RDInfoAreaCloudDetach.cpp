// Detaching the work package from the cloud content it came from, so that it can be published as the
// user's own: the cloud identity cleared in its catalog (and in each item of a collection), the catalog
// saved, the catalog rows rewritten and their cloud state flags cleared.
#include <map>

#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTUuid.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/library/material/ZTMaterialModifier.h"
#include "framework/net/SignInState.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/infoarea/RDInfoAreaPageValues.h"
#include "hub/services/RDCatalogInUse.h"
#include "hub/services/RDHubModule.h"

namespace Zantor::Rhodane {

namespace {

constexpr uint32_t kDetachProgressMessage = 0x160072;
// The growth state of entries being sent.
constexpr int32_t kGrowthSending = 4;

} // namespace

int32_t RDInfoAreaController::DetachFromCloudContent() {
    try {
        const auto materials = GetMaterialManageModel();
        const auto manager = materials ? materials->GetManager() : nullptr;
        if (!workCatalog || !manager) return 0;
        ZTCatalogData& catalog = *workCatalog;
        if (!catalog.HasContentId()) return 2;
        ZTString token;
        if (!EnsureSignedIn(token)) return 3;
        if (RefreshAuthToken(token) != 1) return 0;
        ZTString handle, userId, accountUserId;
        GetSignedInUser(handle, userId, accountUserId);
        if (!catalog.CanUpdateUpload(accountUserId)) return 2;
        const bool collection = catalog.IsTypeCatalog();
        if (collection ? catalog.HasItemFolderInUploadState(kGrowthSending)
                       : catalog.IsInUploadState(workUuid, kGrowthSending))
            return 4;

        ZTString folder;
        catalog.GetBaseFolder(folder);
        const auto entry = manager->FindOrCreateModel(folder, workUuid, 1, 0);
        SCatalogInfo info;
        if (!entry || !InitCatalogInfo(info) || !catalog.ReadCatalogInfo(info, workUuid)) return 0;
        const int32_t oldContentId = info.contentId;
        // The rows are found by the identity they had: the detached one is new.
        const auto oldRecord = entry->GetModifier();

        std::shared_ptr<ZTProgress> progress;
        auto items = std::make_shared<ZTStringList>();
        std::map<std::u16string, std::pair<std::shared_ptr<ZTMaterialModel>, std::shared_ptr<ZTMaterialModifier>>>
            remembered;
        int64_t position = 0;
        if (collection) {
            catalog.ListItemFolders(items, 0);
            progress = ZTProgress::Create(1, false);
            ProgressSetMessage(progress, GetHubModuleText(kDetachProgressMessage));
            ProgressSetRange(progress, int64_t(items->size()) * 2);
            for (const auto& item : *items) {
                ProgressSetPosition(progress, ++position);
                // A stop (the hub closing) is taken only here, before the package changes: once its catalog is
                // saved detached, every member's rows follow it to the end.
                if (ProgressIsStopRequested(progress)) return kDetachStopped;
                SCatalogInfo itemInfo;
                if (!item || !InitCatalogInfo(itemInfo) || !catalog.ReadCatalogInfo(itemInfo, *item)) continue;
                // An item none of whose files is here keeps its rows as they are.
                if (catalog.AreMemberFilesMissing(*item)) continue;
                if (auto model = manager->FindOrCreateModel(folder, *item, 1, 0))
                    remembered[std::u16string(item->GetView())] = {model, model->GetModifier()};
            }
        }

        // The package as it stands, written back should its rows not follow the detached catalog: a package
        // without its cloud identity whose rows keep it would be neither.
        const auto original = OpenCatalogData(folder, 1, ZTString());
        if (!original) return 0;
        auto putBack = [&] {
            if (original->Save()) workCatalog = original;
            return 0;
        };
        catalog.ResetCatalogIdentity();
        if (!IsEmpty(PageText(info.ornUuid))) {
            SCatalogInfo root;
            if (InitCatalogInfo(root) && catalog.ReadCatalogInfo(root, ZTString())) {
                ZTString fresh;
                ZTUuid().ToString(fresh);
                root.ornUuid = std::make_shared<ZTString>(fresh);
                catalog.WriteCatalogInfo(root, ZTString());
            }
        }
        if (!catalog.Save()) return 0;

        SCatalogInfo detached;
        if (!InitCatalogInfo(detached) || !catalog.ReadCatalogInfo(detached, workUuid)) return putBack();
        if (!oldRecord || !manager->ReplaceMaterial(entry, workCatalog, detached, oldRecord, 1, 0)) return putBack();
        // The package is detached already; flags and item rows the catalog did not take are the user's to
        // hear of, once.
        const bool downloaded = manager->SetDownloaded(*entry, 0, 1, 1);
        const bool editing = manager->SetEditing(*entry, 0, 1, 1);
        const bool uploaded = manager->SetUploaded(*entry, 0, 1, 1);
        bool stored = downloaded && editing && uploaded;

        for (const auto& item : *items) {
            ProgressSetPosition(progress, ++position);
            if (!item) continue;
            const auto found = remembered.find(std::u16string(item->GetView()));
            SCatalogInfo itemInfo;
            if (found == remembered.end() || !InitCatalogInfo(itemInfo) || !catalog.ReadCatalogInfo(itemInfo, *item))
                continue;
            if (found->second.second &&
                !manager->ReplaceMaterial(found->second.first, workCatalog, itemInfo, found->second.second, 1, 0))
                stored = false;
        }
        if (!stored) TellCatalogInUse();

        if (collection) {
            SCatalogLocation old;
            old.uuid = PageText(info.catalogUuid);
            old.contentId = oldContentId;
            KeepLocalCatalogEntry(old, -1);
            SCatalogLocation renewed = old;
            renewed.contentId = detached.contentId;
            catalog.AddCountLabel(renewed.label, PageText(detached.name));
            KeepLocalCatalogEntry(renewed, 1);
            WriteLocalCatalogList();
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

} // namespace Zantor::Rhodane
