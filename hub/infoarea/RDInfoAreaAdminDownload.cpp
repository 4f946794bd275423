// A material package a trusted service page hands over by address: downloaded on the UI thread behind a
// progress window, unpacked into a new package folder, filed under the administrator-download folder
// tag (each member of a catalog of catalogs under its own path below it) and registered.
#include "framework/app/ZTEvent.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTResource.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/jobs/JobFunctions.h"
#include "framework/library/material/MaterialFolderTagTrees.h"
#include "framework/library/material/StorageFolders.h"
#include "framework/library/material/ZTMaterialEnumerator.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModifier.h"
#include "framework/library/material/ZTMaterialSetAttribute.h"
#include "hub/browser/RDMainPageCommands.h"
#include "hub/browser/RDPageCommandParameters.h"
#include "hub/infoarea/RDInfoAreaCommands.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/services/RDContentRequests.h"
#include "hub/services/RDTemporaryFilePath.h"

namespace Zantor::Rhodane {

namespace {

constexpr uint32_t kAdminFolderTagText = 0x180085, kDownloadFailedAlert = 0x160018;
constexpr int32_t kUserMaterialPathType = 1;

// A row of the material catalog for the catalog uuid: ordinary rows, or alias rows outside any catalog.
CatalogLookup FindCatalogRow(const std::shared_ptr<ZTMaterialManager>& manager, const ZTString& catalogUuid, bool alias) {
    ZTMaterialSetAttribute attribute;
    attribute.SetCatalogUuid(&catalogUuid);
    attribute.SetMaterialAlias(alias ? 1 : 0);
    if (alias) attribute.SetInCatalog(0);
    ZTMaterialEnumerator rows(manager);
    rows.SetAttribute(attribute);
    ZTMaterialModifier record(1);
    return rows.NextOrUnread(record, true);
}

ZTSharedTextList OneTag(const ZTString& tag) {
    auto list = std::make_shared<ZTStringList>();
    list->push_back(std::make_shared<ZTString>(tag));
    return list;
}

// The unpacked package's entries filed and registered: the package under the tag, each member of a
// catalog of catalogs under tag:name-content id:group path. False on the first failure.
bool FileAndRegister(ZTCatalogData& catalog, const std::shared_ptr<ZTMaterialManager>& manager,
                     const ZTString& folder, const ZTString& tag) {
    SCatalogInfo root;
    if (!InitCatalogInfo(root) || !catalog.ReadCatalogInfo(root, ZTString())) return false;
    std::vector<std::pair<ZTString, SCatalogInfo>> entries;
    root.folderTags = OneTag(tag);
    if (!catalog.WriteCatalogInfo(root, ZTString())) return false;
    entries.emplace_back(ZTString(), root);
    if (catalog.IsTypeCatalog()) {
        auto members = std::make_shared<ZTStringList>();
        if (!catalog.ListItemFolders(members, 0)) return false;
        ZTString package;
        ZTString::Format(package, ZTString("%s-%d"), root.name ? *root.name : ZTString(),
                         ZTStringFormatParameter(root.contentId));
        for (const auto& member : *members) {
            if (!member) continue;
            SCatalogInfo info;
            if (!InitCatalogInfo(info) || !catalog.ReadCatalogInfo(info, *member)) return false;
            ZTString group, path = tag;
            catalog.GetGroupPath(group, *member);
            path.Append(ZTString(":"));
            path.Append(package);
            if (!IsEmpty(group)) {
                path.Append(ZTString(":"));
                path.Append(group);
            }
            ZTStringList paths{std::make_shared<ZTString>(path)};
            if (!AddMaterialFolderTagPaths(manager, paths)) return false;
            info.folderTags = OneTag(path);
            if (!catalog.WriteCatalogInfo(info, *member)) return false;
            entries.emplace_back(*member, info);
        }
    }
    if (!catalog.SavePacked()) return false;
    // The package is downloaded whole only while every file its catalog names is there, as for every install.
    const int32_t notYet = DownloadNotYetOf(catalog);
    for (const auto& [member, info] : entries) {
        const bool own = IsEmpty(member);
        if (!manager->AddMaterial(folder, info, 1, kUserMaterialPathType, own ? 0 : 1, 0, 1, own ? notYet : 0, 0))
            return false;
    }
    return true;
}

} // namespace

int32_t RDInfoAreaController::AdminDownload(const ZTString& catalogUuid, const ZTString& url) {
    // The package folder, once this call made it: only that is recycled on a failure.
    ZTString target;
    try {
        const auto materials = GetMaterialManageModel();
        const auto manager = materials ? materials->GetManager() : nullptr;
        if (!manager || !IsPlainPackageFolderName(catalogUuid)) return 0;
        // A catalog that could not be read may hold the package: installing it again would file a second copy.
        for (const bool alias : {false, true}) {
            const CatalogLookup row = FindCatalogRow(manager, catalogUuid, alias);
            if (row == CatalogLookup::kUnread) return 0;
            if (row == CatalogLookup::kFound) return 2;
        }

        // A file left by an earlier run does not block this one: the path stands for a free name beside it.
        ZTString temporary;
        GetSpecialFolderPath(temporary, kSpecialFolderTemporary);
        AppendPath(temporary, ZTString("adminDownload"));
        RDTemporaryFilePath download(temporary);
        bool cancelled = false;
        {
            std::shared_ptr<ZTProgress> progress = ZTProgress::Create(1, true);
            const bool fetched = DownloadFile(download.GetPath(), url, [&](int32_t, int64_t done, int64_t total, uint64_t) {
                if (total > 0) ProgressSetRange(progress, total);
                ProgressSetPosition(progress, done);
                ProgressUpdate(progress);
                if (ProgressIsCancelled(progress)) cancelled = true;
                return cancelled ? 0 : 1;
            });
            if (!fetched) return cancelled ? 2 : 0;
        }

        // A folder of the catalog's name that stands at a drawn place (the user's, another package's) is
        // never filled or recycled: the package goes to a free place.
        if (!MakeFreeMaterialPackageFolder(target, catalogUuid)) return 0;
        auto catalog = std::make_shared<ZTCatalogData>();
        int32_t extracted = 0;
        {
            const auto progress = ZTProgress::Create(3, false);
            extracted = catalog->ExtractAndOpen(target, download.GetPath(), 0, progress);
        }
        if (extracted != 1 || !catalog->NumberElements()) {
            RecycleFolder(target);
            return extracted == 1 ? 0 : extracted;
        }
        const ZTString tag = GetFrameworkModuleText(kAdminFolderTagText);
        if (IsEmpty(tag)) {
            RecycleFolder(target);
            return 0;
        }
        if (!FileAndRegister(*catalog, manager, target, tag)) {
            RecycleFolder(target);
            return 0;
        }
        // The package is installed: telling the lists and the family's other programs cannot undo that.
        try {
            manager->SendMaterialsReloadEvent();
        } catch (...) {
        }
        try {
            PostRefreshFolderTagMessage();
        } catch (...) {
        }
        try {
            RefreshMaterialLists();
        } catch (...) {
        }
        return 1;
    } catch (...) {
        try {
            if (!IsEmpty(target) && PathExists(target)) RecycleFolder(target);
        } catch (...) {
        }
        return 0;
    }
}

bool RDInfoAreaController::HandleAdminDownloadCommand(uint32_t id, ZTEvent& event, uint32_t& result) {
    result = 0;
    if (id != kCmdAdminDownload) return false;
    ZTString uuid, url;
    GetMaterialUuidParameter(uuid, event);
    GetUpdateUrlParameter(url, event);
    // Only a trusted page installs, and only from an address the page filter admits.
    const bool admitted = IsCallingPageTrusted(event) && IsAdmittedDownloadUrl(url);
    if (!admitted || AdminDownload(uuid, url) == 0) AskHub(kDownloadFailedAlert, 1, 1);
    return true;
}

} // namespace Zantor::Rhodane
