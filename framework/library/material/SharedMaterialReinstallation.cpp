// The forced shared installation: every package of the common install folder copied again into the user's
// install folder and registered or updated. A copy is replaced in steps that never leave its row without a
// folder: the new copy is made whole in a work folder beside it, the old one is parked in a second work
// folder, the new one takes its place, the rows are written, and only then does the old one go to the
// recycle bin. A failure puts the old copy back; so does the next run after a kill, which finds the work
// folders by their names.
#include "framework/app/ZTNamedString.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTTimeSecond.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/catalog/PackageFileOperations.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/SharedMaterialInstallation.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/library/material/ZTMaterialModifier.h"
#include "framework/settings/ZTInterProcessLock.h"
#include "win32compat/Windows.h"

namespace Zantor {

namespace {

constexpr int32_t kInstalledCopyAlias = 2;
// Beside a package's place: the new copy being made, and the copy it replaces while the rows are written.
constexpr std::u16string_view kStagingSuffix = u".reinstall-new";
constexpr std::u16string_view kParkedSuffix = u".reinstall-old";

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

ZTString WithSuffix(const ZTString& path, std::u16string_view suffix) {
    std::u16string text(path.GetView());
    text += suffix;
    return ZTString(std::u16string_view(text));
}

bool IsExistingFolder(const ZTString& path) { return PathExists(path) && IsFolder(path); }

void RemoveEmptyFolder(const ZTString& folder) {
    try {
        if (PathExists(folder)) RemoveFolder(folder);
    } catch (const ZTException&) {
        // A work folder something else put a file into stays; nothing reads it.
    }
}

void DeleteFolder(const ZTString& folder) {
    if (IsExistingFolder(folder) && !IsLinkPath(folder)) ZTCatalogData::DeleteFolderTree(folder);
}

std::vector<ZTString> Entries(const ZTString& folder) {
    std::vector<ZTString> out;
    if (!IsExistingFolder(folder)) return out;
    ZTFilePathEnumerator entries(folder);
    for (ZTString path; entries.Next(path);) out.push_back(path);
    return out;
}

// A work folder of a run holds nothing but package copies, each a folder: a package that an installer
// named like one (its catalog file in it) is no work folder.
bool IsWorkFolder(const ZTString& folder) {
    if (!IsExistingFolder(folder) || IsLinkPath(folder)) return false;
    for (const ZTString& entry : Entries(folder))
        if (!IsFolder(entry) || IsLinkPath(entry)) return false;
    return true;
}

void DeleteWorkFolder(const ZTString& folder) {
    if (IsWorkFolder(folder)) ZTCatalogData::DeleteFolderTree(folder);
}

// The catalog facts of a package folder's own catalog; empty when it cannot be read.
std::shared_ptr<ZTCatalogData> OpenCopy(const ZTString& folder, SCatalogInfo& info) {
    auto data = std::make_shared<ZTCatalogData>();
    if (data->Open(&folder, 1, ZTString()) != 1) return nullptr;
    if (InitCatalogInfo(info) != 1 || data->ReadCatalogInfo(info, ZTString()) != 1) return nullptr;
    return data;
}

// The replacement of the folder at target (and of the row's old copy beside it): made by Stage, then
// either Commit (the rows hold the new copy) or Undo (the old copies back in place).
class CopySwap {
public:
    CopySwap(const ZTString& target) : m_target(target), m_staging(WithSuffix(target, kStagingSuffix)),
                                       m_parked(WithSuffix(target, kParkedSuffix)) {}

    // The new copy made whole beside target, then put in its place with what stood there (and at oldCopy,
    // when given) parked; any failure leaves the folders as they were.
    void Stage(const ZTCatalogData& source, const ZTString& oldCopy) {
        RecoverSharedReinstallWork(m_target);
        // Something else of a work folder's name (a package so named) is neither used nor touched.
        Require(!PathExists(m_staging) && !PathExists(m_parked));
        CreateFolder(m_staging);
        ZTString fresh;
        if (source.CopyPackageTo(fresh, m_staging) != 1) {
            DeleteWorkFolder(m_staging);
            throw SReinstallStop{};
        }
        try {
            CreateFolder(m_parked);
            // The folder at target first: whenever a copy is parked, what stands at target is the new one.
            for (const ZTString& old : {m_target, oldCopy})
                if (!IsEmpty(old) && IsExistingFolder(old)) MoveSharedFolder(old, Child(m_parked, NameOf(old)));
            MoveSharedFolder(fresh, m_target);
        } catch (...) {
            Undo();
            throw;
        }
        RemoveEmptyFolder(m_staging);
    }

    void Commit() {
        for (const ZTString& old : Entries(m_parked)) {
            try {
                RecycleFolder(old);
            } catch (const ZTException&) {
                // The rows hold the new copy; an old one the recycle bin refuses is deleted.
                DeleteFolder(old);
            }
        }
        RemoveEmptyFolder(m_parked);
    }

    // The new copy goes to the recycle bin, the parked ones back.
    void Undo() {
        if (!Entries(m_parked).empty() && IsExistingFolder(m_target)) {
            try {
                RecycleFolder(m_target);
            } catch (const ZTException&) {
                DeleteFolder(m_target);
            }
        }
        RecoverSharedReinstallWork(m_target);
    }

    const ZTString& Target() const { return m_target; }

private:
    ZTString m_target, m_staging, m_parked;
};

} // namespace

void MoveSharedFolder(const ZTString& from, const ZTString& to) {
    if (!MoveFileExW(ToSystemPath(from), ToSystemPath(to), MOVEFILE_WRITE_THROUGH))
        throw ZTException(1, __FILE__, __LINE__, "the folder could not be renamed");
}

void RecoverSharedReinstallWork(const ZTString& target) {
    const ZTString parked = WithSuffix(target, kParkedSuffix);
    if (PathExists(parked) && !IsWorkFolder(parked)) return;
    const std::vector<ZTString> old = Entries(parked);
    if (!old.empty()) {
        // The copy at target is one this run's kill or failure left without rows of its own.
        DeleteFolder(target);
        ZTString group;
        GetParentPath(group, target);
        for (const ZTString& each : old) {
            const ZTString place = Child(group, NameOf(each));
            if (!PathExists(place)) MoveSharedFolder(each, place);
        }
    }
    DeleteWorkFolder(WithSuffix(target, kStagingSuffix));
    RemoveEmptyFolder(parked);
}

void RecoverSharedReinstallWorkIn(const ZTString& installFolder) {
    for (const ZTString& group : Entries(installFolder)) {
        if (!IsFolder(group) || IsLinkPath(group)) continue;
        for (const ZTString& entry : Entries(group)) {
            const ZTString name = NameOf(entry);
            for (std::u16string_view suffix : {kStagingSuffix, kParkedSuffix}) {
                const std::u16string_view text = name.GetView();
                // A name that is the suffix alone names no package place.
                if (text.size() <= suffix.size() || !text.ends_with(suffix) || !IsFolder(entry)) continue;
                RecoverSharedReinstallWork(Child(group, ZTString(text.substr(0, text.size() - suffix.size()))));
            }
        }
    }
}

namespace {

class ReinstallRun {
public:
    ReinstallRun(const std::shared_ptr<ZTMaterialManager>& manager, const std::shared_ptr<ZTProgress>& progress)
        : m_manager(manager), m_progress(progress) {}

    int32_t Run() {
        const ZTString common = Folder(CommonInstallFolder);
        m_install = Folder(MaterialInstallFolder);
        m_material = Folder(MaterialFolder);
        RecoverSharedReinstallWorkIn(m_install);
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
        CopySwap swap(Child(group, NameOf(source->packageFolder)));
        swap.Stage(*source, row ? oldCopy : ZTString());
        try {
            Register(swap.Target(), row != nullptr, model);
        } catch (...) {
            swap.Undo();
            throw;
        }
        swap.Commit();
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
        // The regular run works in the same folders, and puts back what a killed reinstall left.
        ZTInterProcessLock lock(ZTString(u"InstallAliasDBProcessLock"));
        ZTInterProcessLockGuard hold(&lock, false, ZTTimeSecond(kSharedInstallLockSeconds));
        if (!hold.IsTaken()) return 0;
        return ReinstallRun(manager, progress).Run();
    } catch (...) {
        // The folders could not be read: nothing was copied.
        return 0;
    }
}

} // namespace Zantor
