// The forced shared installation: every package of the common install folder copied again into the user's
// install folder and registered or updated. An installed copy is replaced in steps that never leave its
// row without a folder: the new copy is made whole in a sibling folder, the old one is moved aside, the new
// one takes its place, and only then does the old one go to the recycle bin.
#include "framework/app/ZTNamedString.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/catalog/PackageFileOperations.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/SharedMaterialInstallation.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/library/material/ZTMaterialModifier.h"
#include "win32compat/Windows.h"

namespace Zantor {

namespace {

constexpr int32_t kInstalledCopyAlias = 2;

struct SReinstallStop {};

void Require(bool condition) {
    if (!condition) throw SReinstallStop{};
}

ZTString Folder(ZTIdentifier& key) {
    ZTString out;
    GetNamedString(key.Get(), out);
    return out;
}

ZTString Child(const ZTString& folder, const ZTString& name) {
    ZTString out(folder);
    AppendPath(out, name);
    return out;
}

ZTString NameOf(const ZTString& path) {
    ZTString out;
    GetFileName(out, path);
    return out;
}

// A folder renamed on its volume; ZTException 1 when the system refuses.
void MoveFolder(const ZTString& from, const ZTString& to) {
    if (!MoveFileExW(ToSystemPath(from), ToSystemPath(to), MOVEFILE_WRITE_THROUGH))
        throw ZTException(1, __FILE__, __LINE__, "the folder could not be renamed");
}

void RemoveEmptyFolder(const ZTString& folder) {
    try {
        if (PathExists(folder)) RemoveFolder(folder);
    } catch (const ZTException&) {
        // A work folder something else put a file into stays; nothing reads it.
    }
}

// The catalog facts of a package folder's own catalog; empty when it cannot be read.
std::shared_ptr<ZTCatalogData> OpenCopy(const ZTString& folder, SCatalogInfo& info) {
    auto data = std::make_shared<ZTCatalogData>();
    if (data->Open(&folder, 1, ZTString()) != 1) return nullptr;
    if (InitCatalogInfo(info) != 1 || data->ReadCatalogInfo(info, ZTString()) != 1) return nullptr;
    return data;
}

// Copies source into the folder that holds the old copy, in place of the old copy; the answer is the new
// copy's folder. Any failure before the swap leaves the old copy as it was.
ZTString ReplaceCopy(const ZTCatalogData& source, const ZTString& oldCopy, const ZTString& group) {
    const ZTString target = Child(group, NameOf(source.packageFolder));
    ZTString staging;
    MakeUniqueSiblingPath(staging, target);
    CreateFolder(staging);
    ZTString fresh;
    if (source.CopyPackageTo(fresh, staging) != 1) {
        ZTCatalogData::DeleteFolderTree(staging);
        throw SReinstallStop{};
    }
    ZTString aside;
    try {
        MakeUniqueSiblingPath(aside, oldCopy);
        CreateFolder(aside);
    } catch (...) {
        ZTCatalogData::DeleteFolderTree(staging);
        throw;
    }
    const ZTString parked = Child(aside, NameOf(oldCopy));
    try {
        MoveFolder(oldCopy, parked);
    } catch (...) {
        RemoveEmptyFolder(aside);
        ZTCatalogData::DeleteFolderTree(staging);
        throw;
    }
    try {
        MoveFolder(fresh, target);
    } catch (...) {
        MoveFolder(parked, oldCopy);
        RemoveEmptyFolder(aside);
        ZTCatalogData::DeleteFolderTree(staging);
        throw;
    }
    RemoveEmptyFolder(staging);
    RecycleFolder(parked);
    RemoveEmptyFolder(aside);
    return target;
}

class ReinstallRun {
public:
    ReinstallRun(const std::shared_ptr<ZTMaterialManager>& manager, const std::shared_ptr<ZTProgress>& progress)
        : m_manager(manager), m_progress(progress) {}

    int32_t Run() {
        const ZTString common = Folder(CommonInstallFolder);
        m_install = Folder(MaterialInstallFolder);
        m_material = Folder(MaterialFolder);
        auto packages = std::make_shared<ZTStringList>();
        if (!IsEmpty(common) && PathExists(common) && IsFolder(common))
            ZTMaterialManager::CollectPackageFolders(common, packages, 1);
        if (m_progress) ProgressSetRange(m_progress, int64_t(packages->size()));
        int64_t number = 0;
        for (const auto& package : *packages) {
            if (m_progress) {
                ProgressSetPosition(m_progress, ++number);
                m_progress->Update();
            }
            // A stop (the hub closing) ends the run between packages, as a failure at the next one would.
            if (ProgressIsStopRequested(m_progress)) return 0;
            if (package && !Reinstall(*package)) return 0;
        }
        m_manager->SendMaterialsReloadEvent();
        ForgetDeleteLists();
        return 1;
    }

private:
    bool Reinstall(const ZTString& package) {
        try {
            ReinstallPackage(package);
            return true;
        } catch (...) {
            // The run stops at this package; the packages before it stay copied and registered.
            return false;
        }
    }

    void ReinstallPackage(const ZTString& package) {
        const std::shared_ptr<ZTCatalogData> source = OpenPackageCatalogData(package);
        Require(source != nullptr);
        SCatalogInfo info;
        Require(InitCatalogInfo(info) == 1 && source->ReadCatalogInfo(info, ZTString()) == 1);
        if (FindSharedPackageRow(m_manager, info, 3) || FindSharedPackageRow(m_manager, info, 403)) return;
        const std::shared_ptr<ZTMaterialModifier> row = FindSharedPackageRow(m_manager, info, kInstalledCopyAlias);
        ZTString parent, group;
        GetParentPath(parent, package);
        group = Child(m_install, NameOf(parent));
        ZTString oldCopy;
        if (row) {
            ZTString stored;
            Require(row->GetPath(stored));
            ResolveRelativePath(oldCopy, stored, m_material);
            GetParentPath(group, oldCopy);
        }
        if (!PathExists(group)) CreateFolderTree(group);
        std::shared_ptr<ZTMaterialModel> model;
        const bool replacing = row && PathExists(oldCopy) && HasCatalogFile(oldCopy);
        if (replacing) {
            SCatalogInfo old;
            Require(OpenCopy(oldCopy, old) != nullptr);
            // The model keeps the old copy's state values for the rows of the new one.
            model = ZTMaterialModel::Create(oldCopy, MakeMaterialCatalogIds(old));
            Require(model && model->GetCatalogMaterial());
        }
        ZTString copy;
        if (replacing) {
            copy = ReplaceCopy(*source, oldCopy, group);
        } else {
            Require(source->CopyPackageTo(copy, group) == 1);
        }
        try {
            Register(copy, row != nullptr, model);
        } catch (...) {
            RecycleCopy(copy);
            throw;
        }
    }

    void Register(const ZTString& copy, bool hasRow, std::shared_ptr<ZTMaterialModel> model) {
        SCatalogInfo info;
        const std::shared_ptr<ZTCatalogData> data = OpenCopy(copy, info);
        Require(data && data->SavePacked());
        if (!hasRow) {
            Require(m_manager->AddMaterial(copy, info, 1, kInstalledCopyAlias, 0, 0, 0, 0, 0) != nullptr);
            return;
        }
        if (!model) model = ZTMaterialModel::Create(copy, MakeMaterialCatalogIds(info));
        Require(model != nullptr);
        const int32_t noNotice = -1;
        Require(m_manager->UpdateMaterial(model, data, info, 1, noNotice) == 1);
    }

    void RecycleCopy(const ZTString& copy) {
        try {
            if (PathExists(copy) && IsFolder(copy) && IsPathInside(copy, m_install)) RecycleFolder(copy);
        } catch (const ZTException&) {
            // The run reports its stop; a copy the recycle bin refuses stays where it is.
        }
    }

    // The regular run handles every delete list again from now on.
    static void ForgetDeleteLists() {
        ZTString folder;
        try {
            GetNamedString(MaterialInstallDeleteFolder.Get(), folder);
        } catch (const ZTException&) {
            return;
        }
        if (IsEmpty(folder) || !PathExists(folder) || !IsFolder(folder)) return;
        std::vector<ZTString> lists;
        ZTFilePathEnumerator entries(folder);
        for (ZTString path; entries.Next(path);)
            if (!IsFolder(path) && HasExtension(path, ZTString(u"txt"))) lists.push_back(path);
        for (const ZTString& path : lists) DeleteFile(path);
    }

    std::shared_ptr<ZTMaterialManager> m_manager;
    std::shared_ptr<ZTProgress> m_progress;
    ZTString m_install, m_material;
};

} // namespace

int32_t ZTMaterialManager::ReinstallSharedMaterials(const std::shared_ptr<ZTMaterialManager>& manager,
                                                    const std::shared_ptr<ZTProgress>& progress) {
    if (!manager) return 0;
    if (manager->OpenWritable() != 1) return 2;
    manager->CloseWritable();
    try {
        return ReinstallRun(manager, progress).Run();
    } catch (...) {
        // The folders could not be read: nothing was copied.
        return 0;
    }
}

} // namespace Zantor
