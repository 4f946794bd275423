// The per-user material catalog made anew from the packages under the material folder. The new catalog is
// built beside the old one under the exclusive lock and replaces it only when the walk ended, so a failure
// or a crash leaves the old catalog, and no sibling application ever reads a half-built one.
#include <functional>
#include <string>

#include "framework/app/ZTNamedString.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTStringFormatParameter.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/catalog/PackageFileOperations.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogConnections.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/infoarea/RDInfoAreaPageValues.h"

namespace Zantor::Rhodane {

namespace {

// Path types of the catalog rows.
enum : int32_t { kPlainPackage = 0, kCollection = 1, kInstalledWithoutCloud = 2, kInstalledWithCloud = 3 };

// The states of the package's marker files; created also for a package without a content id. A
// collection's members take the cloud states of its root folder.
struct SRootStates {
    bool uploaded = false, downloaded = false, created = false, notYet = false, editing = false;
    bool husk = false, collision = false, lost = false;
};

// Every marker is read before the registration and the first setter run: the setters keep the markers in
// step and would delete the one read next.
SRootStates ReadMarkers(const ZTPackageFolderNames& names, const SCatalogInfo& info) {
    SRootStates states;
    states.uploaded = HasStatusMarker(names, ZTStatusMarker::kUploaded);
    states.downloaded = HasStatusMarker(names, ZTStatusMarker::kDownloaded);
    states.created = HasStatusMarker(names, ZTStatusMarker::kCreated) || info.contentId == 0;
    states.notYet = HasStatusMarker(names, ZTStatusMarker::kDownloadNotYet);
    states.editing = HasStatusMarker(names, ZTStatusMarker::kEditing);
    states.husk = HasStatusMarker(names, ZTStatusMarker::kCloudHusk);
    states.collision = HasStatusMarker(names, ZTStatusMarker::kCloudCollision);
    states.lost = HasStatusMarker(names, ZTStatusMarker::kCloudLost);
    return states;
}

// The states the registration does not write, in the table's order (so "cloud_lost.dat" wins over the
// collision); a member takes only the cloud ones from its root. False when one was not taken.
bool SetRootStates(ZTMaterialManager& manager, ZTMaterialModel& model, const SRootStates& states, bool own) {
    bool stored = true;
    if (own && states.uploaded) stored = manager.SetUploaded(model, 1, 0, 0) && stored;
    if (own && states.editing) stored = manager.SetEditing(model, 1, 0, 0) && stored;
    if (states.husk) stored = manager.SetCloudHusk(model, 1, 0, 0) && stored;
    if (states.collision) stored = manager.SetCloudSyncError(model, 1, 0, 0) && stored;
    if (states.lost) stored = manager.SetCloudSyncError(model, 2, 0, 0) && stored;
    return stored;
}

// The package registered with the states its rows hold (downloaded, created, not yet downloaded), then
// the others; a state not taken lists the package as failed.
std::shared_ptr<ZTMaterialModel> RegisterWithMarkers(ZTMaterialManager& manager, const ZTString& folder,
                                                     const SCatalogInfo& info, int32_t pathType,
                                                     const SRootStates& states, ZTCatalogData* opened,
                                                     const ZTPackageFolderNames* names,
                                                     const std::function<void()>& failed) {
    const auto model = manager.AddMaterial(folder, info, 0, pathType, 0, states.created ? 1 : 0,
                                           states.downloaded ? 1 : 0, states.notYet ? 1 : 0, 0, opened, names);
    if (!model) return nullptr;
    if (!SetRootStates(manager, *model, states, true)) failed();
    return model;
}

std::vector<ZTString> ListInstall2Names(const ZTString& install2) {
    std::vector<ZTString> names;
    if (IsEmpty(install2) || !PathExists(install2) || !IsFolder(install2)) return names;
    ZTFilePathEnumerator entries(install2);
    ZTString path;
    while (entries.Next(path)) {
        if (!IsFolder(path)) continue;
        ZTString name;
        GetFileName(name, path);
        names.push_back(name);
    }
    return names;
}

class SMaterialRebuild {
public:
    SMaterialRebuild(ZTMaterialManager& manager, const std::shared_ptr<ZTStringList>& errors,
                     const std::shared_ptr<ZTJobManagementController>& jobs)
        : m_manager(manager), m_errors(errors), m_jobs(jobs) {
        GetMaterialInstall2Folder(m_install2);
        m_install2Names = ListInstall2Names(m_install2);
    }

    std::vector<SCatalogLocation> localCatalogs;

    void Package(const ZTString& folder) {
        // A job still at work registers the package itself when it is done; a marker no job holds any more
        // is gone after the check, and the package is registered as it stands.
        if (CheckRunningJobMarker(folder, m_jobs && m_jobs->IsJobWorkingIn(folder))) return;
        ZTCatalogData catalog;
        SCatalogInfo info;
        if (catalog.Open(&folder, 1, ZTString()) == 0 || !InitCatalogInfo(info) ||
            !catalog.ReadCatalogInfo(info, ZTString())) {
            Failed(folder);
            return;
        }
        if (catalog.IsTypeCatalog())
            Collection(catalog, folder);
        else
            Single(catalog, folder, info);
    }

private:
    // Once per folder: a collection's root and members may each fail.
    void Failed(const ZTString& folder) {
        if (!m_errors) return;
        if (!m_errors->empty() && m_errors->back() && ZTString::IsEqual(*m_errors->back(), folder)) return;
        m_errors->push_back(std::make_shared<ZTString>(folder));
    }

    void Collection(ZTCatalogData& catalog, const ZTString& folder) {
        auto members = std::make_shared<ZTStringList>();
        members->push_back(std::make_shared<ZTString>());
        if (!catalog.ListItemFolders(members, 0)) {
            Failed(folder);
            return;
        }
        SRootStates root;
        bool first = true;
        for (const auto& member : *members) {
            const ZTString name = member ? *member : ZTString();
            SCatalogInfo info;
            if (!InitCatalogInfo(info) || !catalog.ReadCatalogInfo(info, name)) {
                Failed(folder);
                return;
            }
            if (first) {
                first = false;
                const ZTPackageFolderNames names(folder);
                root = ReadMarkers(names, info);
                const auto model = RegisterWithMarkers(m_manager, folder, info, kCollection, root, nullptr, &names,
                                                       [&] { Failed(folder); });
                if (!model) {
                    root = SRootStates();  // members of an unregistered root take no states from it
                    continue;
                }
                if (info.uploadable && (!info.readOnly || info.shareEdit)) {
                    SCatalogLocation entry;
                    entry.uuid = PageText(info.uuid);
                    entry.contentId = info.contentId;
                    ZTString::Format(entry.label, ZTString("%s(%d)"), PageText(info.name),
                                     ZTStringFormatParameter(catalog.CountMaterials()));
                    localCatalogs.push_back(entry);
                }
                continue;
            }
            if (catalog.AreMemberFilesMissing(name)) continue;
            // Members get no marker files of their own; they take the root's states.
            const auto model = m_manager.AddMaterial(folder, info, 0, kCollection, 1, root.created ? 1 : 0,
                                                     root.downloaded ? 1 : 0, 0, 0);
            if (model && !SetRootStates(m_manager, *model, root, false)) Failed(folder);
        }
    }

    void Single(ZTCatalogData& catalog, const ZTString& folder, const SCatalogInfo& info) {
        if (IsInMaterialAliasFolder(folder)) return;
        int32_t pathType = kPlainPackage;
        if (IsInMaterialInstall2Folder(folder)) {
            pathType = kInstalledWithCloud;
        } else if (IsInMaterialInstallFolder(folder)) {
            if (catalog.HasCloudInfo()) {
                pathType = kInstalledWithCloud;
            } else {
                // A package the second install folder holds as well is registered from there.
                ZTString last;
                GetFileName(last, folder);
                for (const ZTString& name : m_install2Names) {
                    ZTString shadow = m_install2;
                    AppendPath(shadow, name);
                    AppendPath(shadow, last);
                    if (PathExists(shadow)) return;
                }
                pathType = kInstalledWithoutCloud;
            }
        }
        const ZTPackageFolderNames names(folder);
        RegisterWithMarkers(m_manager, folder, info, pathType, ReadMarkers(names, info), &catalog, &names,
                            [&] { Failed(folder); });
    }

    ZTMaterialManager& m_manager;
    std::shared_ptr<ZTStringList> m_errors;
    std::shared_ptr<ZTJobManagementController> m_jobs;
    ZTString m_install2;
    std::vector<ZTString> m_install2Names;
};

} // namespace

int32_t RDInfoAreaController::RebuildMaterialCatalog(const std::shared_ptr<ZTProgress>& progress,
                                                     const std::shared_ptr<ZTStringList>& errors, bool notify,
                                                     bool mayStop) {
    const auto materials = GetMaterialManageModel();
    const auto manager = materials ? materials->GetManager() : nullptr;
    if (!manager) return 0;
    ProgressUpdate(progress);
    SMaterialRebuild rebuild(*manager, errors, GetJobManagementController());
    bool stopped = false;
    const int32_t result = manager->GetConnections().RebuildBeside([&] {
        // One writable open for the whole walk: every registration runs inside it.
        if (!manager->OpenWritable()) return false;
        try {
            ProgressUpdate(progress);
            ZTString root;
            GetNamedString(MaterialFolder.Get(), root);
            auto folders = std::make_shared<ZTStringList>();
            ZTMaterialManager::CollectPackageFoldersWithProgress(root, folders, 1, progress);
            // The count is known: the bar leaves its busy display.
            ProgressSetKind(progress, 0);
            ProgressSetRange(progress, static_cast<int64_t>(folders->size()));
            ProgressUpdate(progress);
            int64_t number = 0;
            for (const auto& folder : *folders) {
                ProgressSetPosition(progress, ++number);
                ProgressUpdate(progress);
                if (mayStop && ProgressIsStopRequested(progress)) {
                    stopped = true;
                    break;
                }
                if (folder) rebuild.Package(*folder);
            }
        } catch (...) {
            manager->CloseWritable();
            throw;
        }
        const bool closed = manager->CloseWritable() == 1;
        return closed && !stopped;
    });
    if (result != 1) return 0;
    if (notify) manager->SendMaterialsReloadEvent();
    m_localCatalogs = std::move(rebuild.localCatalogs);
    ClearLocalCatalogEntries();
    for (const SCatalogLocation& entry : m_localCatalogs) AddLocalCatalogEntry(entry);
    WriteLocalCatalogList();
    return 1;
}

} // namespace Zantor::Rhodane
