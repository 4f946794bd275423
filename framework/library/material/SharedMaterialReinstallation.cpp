// The forced shared installation: every package of the common install folder copied again into the user's
// install folder and registered or updated. A copy is replaced in steps that never leave its row without a
// folder, each written first in the run's record: the new copy is made whole in the run's work folder, the
// old one is parked there, the new one takes its place, the rows are written, and only then does the old one
// go to the recycle bin. A failure puts the old copy back; so does the next run after a kill before the rows
// were begun. One after it (the rows may stand, written or not) finishes the replacement, writing the rows
// again where they are not known to stand; both by what the record names.
#include "framework/app/ZTNamedString.h"
#include "framework/app/ZTOperationRecord.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTTimeSecond.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/catalog/PackageFileOperations.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/material/MaterialDownloadState.h"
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
// Beside the material folder, where no walk of the library looks: the run's record and its work folder,
// which holds the new copy being made ("new") and the copies it replaces while the rows are written ("old0"
// for the one at the package's place, "old1" for the row's old copy elsewhere). Short names of their own,
// whatever the package's name.
constexpr const char* kRecordName = "MaterialReinstall.record";
constexpr const char* kWorkName = "MaterialReinstall.work";
constexpr const char* kRecordKind = "shared material reinstall";
// The steps a package's replacement writes in the record before it takes them: the new copy being made;
// the copies being parked and the new one put in place; the rows being written (the commit point: from here
// on the replacement is finished, never undone, as the rows may already describe the new copy); the rows
// written; nothing in hand.
constexpr const char* kStepStaging = "staging";
constexpr const char* kStepParking = "parking";
constexpr const char* kStepRegistering = "registering";
constexpr const char* kStepRegistered = "registered";
constexpr const char* kStepIdle = "idle";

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

ZTString Child(const ZTString& folder, const char* name) { return Child(folder, ZTString(name)); }

ZTString NameOf(const ZTString& path) {
    ZTString out;
    GetFileName(out, path);
    return out;
}

bool IsExistingFolder(const ZTString& path) { return PathExists(path) && IsFolder(path); }
bool IsOwnFolder(const ZTString& path) { return IsExistingFolder(path) && !IsLinkPath(path); }

void RemoveEmptyFolder(const ZTString& folder) {
    try {
        if (PathExists(folder)) RemoveFolder(folder);
    } catch (const ZTException&) {
        // A work folder something else put a file into stays; nothing reads it.
    }
}

void DeleteFolder(const ZTString& folder) {
    if (IsOwnFolder(folder)) ZTCatalogData::DeleteFolderTree(folder);
}

// A parked copy the rows no longer hold to the recycle bin; one the bin refuses (or a recycle across disks
// cut part way left) is deleted.
void RecycleParked(const ZTString& folder) {
    if (!IsOwnFolder(folder)) return;
    try {
        RecycleFolder(folder);
    } catch (const ZTException&) {
        DeleteFolder(folder);
    }
}

// The catalog facts of a package folder's own catalog; empty when it cannot be read.
std::shared_ptr<ZTCatalogData> OpenCopy(const ZTString& folder, SCatalogInfo& info) {
    auto data = std::make_shared<ZTCatalogData>();
    if (data->Open(&folder, 1, ZTString()) != 1) return nullptr;
    if (InitCatalogInfo(info) != 1 || data->ReadCatalogInfo(info, ZTString()) != 1) return nullptr;
    return data;
}

// The rows of a copy at its place: added, or the package's row (hasRow) updated, the old copy's state values
// kept where model holds them; or, given moved (the row found at a place that held no copy of it), that row
// moved to the copy. False when the catalog refuses them.
bool WriteCopyRows(const std::shared_ptr<ZTMaterialManager>& manager, const ZTString& copy, bool hasRow,
                   std::shared_ptr<ZTMaterialModel> model, const std::shared_ptr<ZTMaterialModifier>& moved = nullptr) {
    SCatalogInfo info;
    const std::shared_ptr<ZTCatalogData> data = OpenCopy(copy, info);
    if (!data || !data->SavePacked()) return false;
    if (!hasRow)
        return manager->AddMaterial(copy, info, 1, kInstalledCopyAlias, 0, 0, 0, DownloadNotYetOf(*data), 0) != nullptr;
    if (!model) model = ZTMaterialModel::Create(copy, MakeMaterialCatalogIds(info));
    if (!model) return false;
    const int32_t noNotice = -1, inOpen = 0;
    // The rows and whether the new copy is downloaded whole in one unit: never the old copy's answer for it.
    bool written = false;
    const bool committed = manager->GetConnections().WriteInOwnOpen(false, [&](ZTDB&) {
        const int32_t rows = moved ? manager->ReplaceMaterial(model, data, info, moved, inOpen, noNotice)
                                   : manager->UpdateMaterial(model, data, info, inOpen, noNotice);
        if (rows != 1 || !MarkDownloadNotYet(*manager, *model, *data, inOpen))
            throw ZTException(1, __FILE__, __LINE__, "the copy's rows could not be written");
        written = true;
    });
    return committed && written;
}

// The record and the work folder of the runs on the install folder (in the material folder's parent).
void GetReinstallPlaces(ZTString& record, ZTString& work, const ZTString& installFolder) {
    record = SharedInstallSidePath(installFolder, ZTString(kRecordName));
    work = SharedInstallSidePath(installFolder, ZTString(kWorkName));
}

// One run's record and work folder, and the replacement of package folders in steps each written there first.
class ReinstallWork {
public:
    ReinstallWork(std::unique_ptr<ZTOperationRecord> record, const ZTString& work)
        : m_record(std::move(record)), m_work(work), m_staging(Child(work, "new")), m_targetHolder(Child(work, "old0")),
          m_oldHolder(Child(work, "old1")) {}

    // A new run's: both made exclusively. ZTException when either name is taken.
    static std::unique_ptr<ReinstallWork> Begin(const ZTString& installFolder) {
        ZTString record, work;
        GetReinstallPlaces(record, work, installFolder);
        auto made = std::make_unique<ZTOperationRecord>(record, kRecordKind, State(kStepIdle));
        // Never an existing folder or link of that name: the user's, not the run's.
        if (!CreateDirectoryW(ToSystemPath(work), nullptr)) {
            made->Remove();
            throw ZTFileException(300, __FILE__, __LINE__, "the reinstall's work folder stands", work);
        }
        return std::make_unique<ReinstallWork>(std::move(made), work);
    }

    // A run's whose owner is gone, put right (a replacement undone before its rows were begun, finished once
    // they were) and ended; nothing without a record of the run's own. Answers what it did: an idle record
    // names nothing in hand, and an undo that could not put a parked copy back is no undo yet.
    static int32_t Recover(const ZTString& installFolder, const std::shared_ptr<ZTMaterialManager>& manager) {
        ZTString record, work;
        GetReinstallPlaces(record, work, installFolder);
        std::unique_ptr<ZTOperationRecord> left;
        if (ZTOperationRecord::TakeLeft(left, record, kRecordKind) != ZTOperationRecord::Left::kTaken)
            return kSharedInstallLeftNothing;
        // A record is never empty once in place (ZTOperationRecord): an empty file there is a user's.
        if (left->GetState().empty()) return kSharedInstallLeftNothing;
        ReinstallWork run(std::move(left), work);
        const std::string step = run.m_record->GetValue("step");
        int32_t outcome = kSharedInstallLeftNothing;
        if (step == kStepRegistered || (step == kStepRegistering && run.RegisterAgain(manager))) {
            run.Commit();
            outcome = kSharedInstallFinished;
        } else if (step != kStepIdle) {
            run.Undo();
            if (run.m_record->GetValue("step") == kStepIdle) outcome = kSharedInstallUndone;
        }
        run.End();
        return outcome;
    }

    // The new copy made whole in the work folder, then put at target with what stood there (and at oldCopy,
    // when given) parked; any failure leaves the folders as they were. moved, when given, is the place of a
    // row that held no copy of it, the row moved to target: nothing there is the run's.
    void Stage(const ZTCatalogData& source, const ZTString& target, const ZTString& oldCopy,
               const ZTString& moved = ZTString()) {
        m_target = target;
        m_old = oldCopy;
        m_moved = moved;
        m_fresh.Clear();
        // A parked copy an earlier package could not put back keeps the record: the run stops here.
        Require(!PathExists(m_staging) && !PathExists(m_targetHolder) && !PathExists(m_oldHolder));
        Write(kStepStaging);
        CreateFolder(m_staging);
        if (source.CopyPackageTo(m_fresh, m_staging) != 1) {
            Undo();
            throw SReinstallStop{};
        }
        try {
            Write(kStepParking);
            // The folder at target first: whenever a copy is parked, what stands at target is the new one. Each
            // keeps its name in a holder of its own, the name it reaches the recycle bin with. Only a row's copy
            // is parked: what came to a new package's free place meanwhile is not the run's, nor an entry without
            // a catalog that came to a row's place its copy had left, and the move onto it fails.
            for (const auto& [place, holder] : {std::pair{m_target, m_targetHolder}, std::pair{m_old, m_oldHolder}})
                if (!IsEmpty(m_old) && !IsEmpty(place) && IsExistingFolder(place) && HasCatalogFile(place)) {
                    CreateFolder(holder);
                    MoveSharedFolder(place, Child(holder, NameOf(place)));
                }
            MoveSharedFolder(m_fresh, m_target);
        } catch (...) {
            Undo();
            throw;
        }
    }

    // The rows are written from here on: a kill leaves them to be finished, not undone.
    void Registering() { Write(kStepRegistering); }

    // The rows were refused, nothing of them written: the replacement is undone.
    void Refused() {
        Write(kStepParking);
        Undo();
    }

    // The rows hold the new copy: the replacement is finished, the parked copies recycled.
    void Registered() {
        Write(kStepRegistered);
        Commit();
    }

    // The new copy goes, the parked ones back in their places.
    void Undo() {
        Load();
        // The new copy leaves its place in the work folder only for the package's place, once parking began.
        const std::string step = m_record->GetValue("step");
        const bool placed = step == kStepParking || step == kStepRegistering;
        if (placed && !IsEmpty(m_fresh)) {
            if (!PathExists(m_fresh) && !IsEmpty(m_target)) DeleteFolder(m_target);
            // The new copy is off the package's place: the record names it no more, or an undo taken up again
            // after a kill would take the old copy put back there (the staging gone) for the new one.
            m_fresh.Clear();
            Write(step.c_str());
        }
        bool kept = false;
        for (const auto& [place, holder] : {std::pair{m_target, m_targetHolder}, std::pair{m_old, m_oldHolder}}) {
            if (IsEmpty(place) || !IsOwnFolder(holder)) continue;
            const ZTString parked = Child(holder, NameOf(place));
            if (IsOwnFolder(parked) && !PathExists(place)) MoveSharedFolder(parked, place);
            RemoveEmptyFolder(holder);
            kept = kept || PathExists(holder);
        }
        // Only a step that made the new copy names it: an idle record's work folder holds none of the run's.
        if (step == kStepStaging || step == kStepParking || step == kStepRegistering) DeleteFolder(m_staging);
        // A parked copy that could not go back stays in the work folder, the record naming it.
        if (!kept) Write(kStepIdle);
    }

    // The run's record and work folder taken away; what a step could not put right keeps both. An idle
    // record names nothing in hand: a work folder that stays holds only what is not the run's (a file of the
    // user's), and is left to refuse the next run by its name, never by a record that no start can end.
    void End() {
        if (m_record->GetValue("step") != kStepIdle) return;
        RemoveEmptyFolder(m_work);
        m_record->Remove();
    }
    // End() where nothing may throw (a run's unwinding).
    void EndOrLeave() noexcept {
        try {
            End();
        } catch (const ZTException&) {
            // A record that cannot be removed stays on disk, idle, for the next start's recovery to end.
        }
    }

private:
    static std::string State(const char* step, const ZTString& target = ZTString(), const ZTString& old = ZTString(),
                             const ZTString& fresh = ZTString(), const ZTString& moved = ZTString()) {
        return ZTOperationRecord::Line("step", step) + ZTOperationRecord::Line("target", ZTOperationRecord::PathText(target)) +
               ZTOperationRecord::Line("old", ZTOperationRecord::PathText(old)) +
               ZTOperationRecord::Line("fresh", ZTOperationRecord::PathText(fresh)) +
               ZTOperationRecord::Line("moved", ZTOperationRecord::PathText(moved));
    }

    void Write(const char* step) { m_record->Write(State(step, m_target, m_old, m_fresh, m_moved)); }

    // The places the record names, as a recovery reads them.
    void Load() {
        m_target = ZTOperationRecord::PathFromText(m_record->GetValue("target"));
        m_old = ZTOperationRecord::PathFromText(m_record->GetValue("old"));
        m_fresh = ZTOperationRecord::PathFromText(m_record->GetValue("fresh"));
        // Records written before rows were moved have no such line: none was.
        m_moved = ZTOperationRecord::PathFromText(m_record->GetValue("moved"));
    }

    // A run killed while it wrote the rows: written again where they are not known to stand, as the run
    // would have, so that they describe the new copy its place holds. False when the place holds no copy
    // (the replacement is undone then); ZTException when the catalog cannot be read or written, the record
    // kept for a later start: a copy whose catalog another program holds is no place without a copy.
    bool RegisterAgain(const std::shared_ptr<ZTMaterialManager>& manager) {
        Load();
        SCatalogInfo info;
        if (IsEmpty(m_target) || !IsOwnFolder(m_target) || !HasCatalogFile(m_target)) return false;
        if (!OpenCopy(m_target, info)) throw ZTException(1, __FILE__, __LINE__, "the new copy's catalog could not be read");
        if (!manager) throw ZTException(1, __FILE__, __LINE__, "no catalog to finish the reinstall's rows in");
        // A row moved from a place that held no copy of it: found at either place, moved (again) to the copy.
        if (!IsEmpty(m_moved)) {
            const std::shared_ptr<ZTMaterialModifier> row = FindSharedPackageRow(manager, info, kInstalledCopyAlias);
            if (!WriteCopyRows(manager, m_target, row != nullptr, nullptr, row))
                throw ZTException(1, __FILE__, __LINE__, "the reinstall's rows could not be written");
            return true;
        }
        // A package new to the user: an added row stands, or none was.
        const bool hasRow = !IsEmpty(m_old);
        if (!hasRow && FindSharedPackageRow(manager, info, kInstalledCopyAlias)) return true;
        if (!WriteCopyRows(manager, m_target, hasRow, hasRow ? ParkedModel() : nullptr))
            throw ZTException(1, __FILE__, __LINE__, "the reinstall's rows could not be written");
        return true;
    }

    // The row's old copy, by the ids of its parked catalog and at the row's place, as the run made it before
    // the copy was parked: the rows of the new one keep its state values. ZTException when its catalog
    // stands but cannot be read (another program's hold), rather than rows without them.
    std::shared_ptr<ZTMaterialModel> ParkedModel() const {
        for (const ZTString& holder : {m_oldHolder, m_targetHolder}) {
            const ZTString parked = Child(holder, NameOf(m_old));
            SCatalogInfo old;
            if (!IsOwnFolder(parked) || !HasCatalogFile(parked)) continue;
            if (!OpenCopy(parked, old)) throw ZTException(1, __FILE__, __LINE__, "the parked copy's catalog could not be read");
            auto model = ZTMaterialModel::Create(m_old, MakeMaterialCatalogIds(old));
            if (model && model->GetCatalogMaterial()) return model;
        }
        return nullptr;
    }

    void Commit() {
        Load();
        for (const auto& [place, holder] : {std::pair{m_target, m_targetHolder}, std::pair{m_old, m_oldHolder}}) {
            if (!IsOwnFolder(holder)) continue;
            if (!IsEmpty(place)) RecycleParked(Child(holder, NameOf(place)));
            DeleteFolder(holder);
        }
        DeleteFolder(m_staging);
        Write(kStepIdle);
    }

    std::unique_ptr<ZTOperationRecord> m_record;
    ZTString m_work, m_staging, m_targetHolder, m_oldHolder;
    ZTString m_target, m_old, m_fresh, m_moved;
};

} // namespace

ZTString SharedInstallSidePath(const ZTString& installFolder, const ZTString& name) {
    ZTString material, data;
    GetParentPath(material, installFolder);
    GetParentPath(data, material);
    return Child(data, name);
}

void MoveSharedFolder(const ZTString& from, const ZTString& to) {
    if (!MoveFileExW(ToSystemPath(from), ToSystemPath(to), MOVEFILE_WRITE_THROUGH))
        throw ZTException(1, __FILE__, __LINE__, "the folder could not be renamed");
}

int32_t RecoverSharedReinstallWorkIn(const ZTString& installFolder, const std::shared_ptr<ZTMaterialManager>& manager) {
    return ReinstallWork::Recover(installFolder, manager);
}

namespace {

class ReinstallRun {
public:
    ReinstallRun(const std::shared_ptr<ZTMaterialManager>& manager, const std::shared_ptr<ZTProgress>& progress,
                 int32_t& recovered, ZTString& inTheWay)
        : m_manager(manager), m_progress(progress), m_recovered(recovered), m_inTheWay(inTheWay) {}

    int32_t Run() {
        const ZTString common = Folder(CommonInstallFolder);
        m_install = Folder(MaterialInstallFolder);
        m_material = Folder(MaterialFolder);
        m_recovered = RecoverSharedReinstallWorkIn(m_install, m_manager);
        try {
            m_work = ReinstallWork::Begin(m_install);
        } catch (const ZTFileException& taken) {
            m_inTheWay = taken.GetPath();
            throw;
        }
        const struct SEnd {
            ~SEnd() { work->EndOrLeave(); }
            ReinstallWork* work;
        } end{m_work.get()};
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
        // A row's copy is replaced at its own place, whatever its folder is named: the row keeps its copy, and
        // a folder of the package's name beside it is the user's. A new copy never parks what stands at its name.
        // Nor does a row's place that holds no copy (a folder the user put there once the copy was removed, a
        // file, a link): the new copy goes beside it and the row moves to it.
        const bool moving = row && !replacing && (PathExists(oldCopy) || IsLinkPath(oldCopy));
        const bool inPlace = row && !moving;
        const ZTString target = inPlace ? oldCopy : FreeSharedCopyPlace(group, NameOf(source->packageFolder));
        Require(!IsEmpty(target));
        m_work->Stage(*source, target, inPlace ? oldCopy : ZTString(), moving ? oldCopy : ZTString());
        m_work->Registering();
        bool written = false;
        try {
            written = WriteCopyRows(m_manager, target, row != nullptr, model, moving ? row : nullptr);
        } catch (...) {
            m_work->Refused();
            throw;
        }
        if (!written) {
            m_work->Refused();
            throw SReinstallStop{};
        }
        m_work->Registered();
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
    // What the run's recovery of an earlier one cut short did, told even when this run then fails.
    int32_t& m_recovered;
    // What stands at the run's own names when they are taken.
    ZTString& m_inTheWay;
    ZTString m_install, m_material;
    std::unique_ptr<ReinstallWork> m_work;
};

} // namespace

int32_t ZTMaterialManager::ReinstallSharedMaterials(const std::shared_ptr<ZTMaterialManager>& manager,
                                                    const std::shared_ptr<ZTProgress>& progress, int32_t* recovered,
                                                    ZTString* inTheWay) {
    int32_t ignored = kSharedInstallLeftNothing;
    int32_t& told = recovered ? *recovered : ignored;
    told = kSharedInstallLeftNothing;
    ZTString unnamed;
    ZTString& named = inTheWay ? *inTheWay : unnamed;
    named.Clear();
    if (!manager) return 0;
    if (manager->OpenWritable() != 1) return 2;
    manager->CloseWritable();
    try {
        // The regular run works in the same folders, and puts back what a killed reinstall left.
        ZTInterProcessLock lock(ZTString(u"InstallAliasDBProcessLock"));
        ZTInterProcessLockGuard hold(&lock, false, ZTTimeSecond(kSharedInstallLockSeconds));
        if (!hold.IsTaken()) return 0;
        return ReinstallRun(manager, progress, told, named).Run();
    } catch (...) {
        // The folders could not be read: nothing was copied.
        return 0;
    }
}

} // namespace Zantor
