// The material backup archive written and restored. A backup packs the regular files of the material
// folder under their folder-relative names (never through a link) and the live folder-tag store, copied
// under its lock, at the top; it is written beside the chosen file and takes its place only when whole. A
// target inside the material or its database folder is refused, and so is a library holding entries the
// folder listings cannot show (names no Windows path holds), which the backup would leave out.
//
// A restore replaces the material folder by the contents of such an archive, in the steps its record names
// (MaterialRestoreRun.h): the archive is unpacked into a fresh folder beside the material folder (regular
// files inside it only, never through a link); only a whole unpacking sets the present folder aside and
// puts the new one in its place, so that a damaged or cut archive leaves the library, its folder-tag store
// and the catalog as they were. The archive's folder-tag store becomes the live one, the catalog is rebuilt
// from the restored packages, and only then is the former library recycled; a start after a kill finishes
// or undoes what the record says.
#include <ctime>
#include <istream>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/app/ZTTemporaryFilePath.h"
#include "framework/foundation/ZTConversion.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTFileStream.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/catalog/ZTFileStreamBuffer.h"
#include "framework/library/catalog/ZTFilesArchive.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/MaterialRestoreRun.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/q4t/TarArchive.h"
#include "framework/library/tags/FolderTagTree.h"
#include "framework/settings/ZTInterProcessLock.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "framework/ui/controls/platform/ZTSystemDialogs.h"
#include "framework/ui/view/ZTFileCopy.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/infoarea/RDInfoAreaMaintenance.h"
#include "hub/materials/RDMaterialManagerModel.h"
#include "hub/services/RDApplicationGrayout.h"
#include "hub/services/RDHubModule.h"
#include "win32compat/Windows.h"

namespace Zantor::Rhodane {

namespace {

constexpr uint32_t kDialogTitle = 0x160078, kDialogFilter = 0x10087, kQuestion = 0x16007a;
constexpr uint32_t kUnpackMessage = 0x160079, kRestoreFailed = 0x16007b;
constexpr uint32_t kRebuildMessage = 0x100a8, kRebuildFailed = 0x100a7;
constexpr uint32_t kBackupTitle = 0x16008d, kPackMessage = 0x16008e, kBackupFailed = 0x16008f;
constexpr uint32_t kBackupWritten = 0x160090;
// The backup refused for entries it could not carry (one "%d": how many; the first's path follows).
constexpr uint32_t kBackupUncarried = 0x1600E1;
// The side files of backups cut short removed at the start (one "%d": how many; the folder follows).
constexpr uint32_t kBackupSidesRemoved = 0x1600E4;
constexpr int32_t kIconQuestion = 3, kIconError = 5, kIconDone = 2;
constexpr const char* kFolderTagStoreName = "MaterialFolderTag.mfta";
constexpr const char* kArchiveUser = "compress";

// "MaterialBackup_" and today's local date, with the extension the backup dialogs' filter lists.
ZTString SuggestedBackupName() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[40];
    std::strftime(text, sizeof text, "MaterialBackup_%Y%m%d.zip", &local);
    return ZTString(text);
}

// The side file of a backup under the suggested name: "MaterialBackup_<8 digits>.zip.<n in hex>.saving".
bool IsSuggestedBackupSide(const ZTString& name) {
    if (!IsSideFileName(name)) return false;
    std::u16string_view target = name.GetView();
    target = target.substr(0, target.rfind(u'.', target.size() - std::u16string_view(u".saving").size() - 1));
    constexpr std::u16string_view kStart = u"MaterialBackup_", kEnd = u".zip";
    constexpr size_t kDateLength = 8;
    if (target.size() != kStart.size() + kDateLength + kEnd.size() || target.substr(0, kStart.size()) != kStart ||
        target.substr(kStart.size() + kDateLength) != kEnd)
        return false;
    for (char16_t c : target.substr(kStart.size(), kDateLength))
        if (c < u'0' || c > u'9') return false;
    return true;
}

bool AskToReplace() {
    return (ShowResourceAlert(kQuestion, kAlertYesNo, kIconQuestion, 0, GetHubModule()) & 0xFF) == kAlertResultYes;
}

// The live folder-tag store copied, under its hold, to a work file of the temporary folder that goes with
// this object; none when there is no store.
class SStoreCopy {
public:
    explicit SStoreCopy(const ZTString& live) {
        const ZTMaterialStoreHold hold(true);
        if (!hold.IsTaken()) throw ZTException(1, __FILE__, __LINE__, "the folder-tag store is in use");
        if (!PathExists(live) || IsFolder(live)) return;
        ZTString folder;
        GetSpecialFolderPath(folder, kSpecialFolderTemporary);
        CreateFolderTree(folder);
        CreateUniqueWorkFile(m_path, folder, ZTString("MaterialFolderTag"), ZTString("mfta"));
        try {
            CopyFileByEvent(m_path, live);
        } catch (const ZTException&) {
            Discard();
            throw;
        }
    }
    ~SStoreCopy() { Discard(); }
    SStoreCopy(const SStoreCopy&) = delete;
    SStoreCopy& operator=(const SStoreCopy&) = delete;
    bool Has() const { return !IsEmpty(m_path); }
    const ZTString& Path() const { return m_path; }

private:
    void Discard() noexcept {
        if (IsEmpty(m_path)) return;
        try {
            DeleteFile(m_path);
        } catch (const ZTException&) {
            // A copy already gone leaves nothing to remove.
        }
        m_path = ZTString();
    }

    ZTString m_path;
};

// The unpacked files on disk before the swap, so that a crash after it finds them whole. The flush takes
// seconds for a large library: it moves the progress on, so that its window shows and a stop (the hub
// closing) is seen; false when stopped.
bool SyncFiles(const ZTStringList& files, const std::shared_ptr<ZTProgress>& progress) {
    ProgressSetRange(progress, int64_t(files.size()));
    int64_t done = 0;
    for (const auto& path : files) {
        ProgressSetPosition(progress, ++done);
        ProgressUpdate(progress);
        if (ProgressIsCancelled(progress) || ProgressIsStopRequested(progress)) return false;
        if (!path) continue;
        ZTFileHandle file(*path, ZTFileHandle::kOpenExisting, ZTFileHandle::kReadWrite, ZTFileHandle::kFlushOnClose);
        if (!file.Close()) throw ZTFileException(1, __FILE__, __LINE__, "an unpacked file could not be synced", *path);
    }
    return true;
}

// The entries of the library a backup cannot carry: those the folder listings cannot show, and a file (an
// import's tags left unmerged) or a folder of the store's name at its top, which the archive's own store would
// stand beside and whose restore would take one of the two for the other.
w32c::UncarriedEntries FindUncarriedLibraryEntries(const ZTString& materials) {
    w32c::UncarriedEntries out;
    if (!PathExists(materials)) return out;
    out = w32c::FindUncarriedEntries(materials.GetView(), w32c::kCarryWhole);
    ZTFilePathEnumerator children(materials);
    for (ZTString child, name; children.Next(child);) {
        GetFileName(name, child);
        if (!ZTString::IsEqual(name, ZTString(kFolderTagStoreName), kStringFoldCase)) continue;
        if (out.count++ == 0) out.first = std::u16string(child.GetView());
    }
    return out;
}

// One regular file to pack: its path and its name in the archive.
using SPackedFile = std::pair<ZTString, std::string>;

// The regular files below folder with their names under prefix ("" at the top); links are left out, as a
// link may lead back up the tree or out of the library, and so are the archive being written and its side.
void CollectPackedFiles(std::vector<SPackedFile>& out, const ZTString& folder, const std::u16string& prefix,
                        const ZTSamePathIndex& archiveAndSide) {
    ZTFilePathEnumerator children(folder);
    for (ZTString child; children.Next(child);) {
        if (children.IsEntryLink() || archiveAndSide.Find(child) != ZTSamePathIndex::kNone) continue;
        ZTString name;
        GetFileName(name, child);
        const std::u16string slashed = prefix + std::u16string(name.GetView());
        if (children.IsEntryFolder()) {
            CollectPackedFiles(out, child, slashed + u"/", archiveAndSide);
            continue;
        }
        // Names are kept in UTF-8: the code page cannot spell every name a folder holds.
        ZTData utf8;
        StringToUTF8(utf8, ZTString(std::u16string_view(slashed)));
        out.emplace_back(child, std::string(reinterpret_cast<const char*>(utf8.GetBytes()), size_t(utf8.GetSize())));
    }
}

// 1 written, 2 cancelled or stopped (the hub closing); a failure throws.
int32_t WritePackedArchive(const ZTString& archivePath, const std::vector<SPackedFile>& files,
                           const std::shared_ptr<ZTProgress>& progress) {
    ZTFileStream file(archivePath, ZTFileHandle::kOpenAlways, ZTFileHandle::kWrite, ZTFileHandle::kFlushOnClose);
    file.SetSize(0);
    {
        ZTFileStreamBuffer buffer(file);
        std::ostream archive(&buffer);
        Q4T::TarArchive tar;
        tar.SetNamesUseSlashes(true);
        ProgressSetRange(progress, int64_t(files.size()));
        for (size_t i = 0; i < files.size(); ++i) {
            ProgressSetPosition(progress, int64_t(i + 1));
            ProgressUpdate(progress);
            if (ProgressIsCancelled(progress) || ProgressIsStopRequested(progress)) return 2;
            ZTFileStream contentFile(files[i].first, ZTFileHandle::kOpenExisting, ZTFileHandle::kRead, 0u);
            ZTFileStreamBuffer contentBuffer(contentFile);
            std::istream content(&contentBuffer);
            Q4T::TarArchive::SFile entry;
            entry.name = files[i].second;
            entry.nameIsUtf8 = true;
            entry.mode = ArchiveFileMode(files[i].first);
            entry.time = int64_t(std::time(nullptr));
            if (!tar.AddFile(kArchiveUser, entry, content, archive))
                throw ZTFileException(1, __FILE__, __LINE__, "a file could not be packed", files[i].first);
        }
        if (!tar.Finish(archive) || !archive.flush())
            throw ZTFileException(1, __FILE__, __LINE__, "the archive could not be written", archivePath);
    }
    file.Close();
    return 1;
}

} // namespace

void SweepLeftBackupSides() {
    try {
        ZTString documents;
        GetSpecialFolderPath(documents, kSpecialFolderDocuments);
        if (!PathExists(documents) || !IsFolder(documents)) return;
        std::vector<ZTString> left;
        std::set<std::u16string> targets;
        ZTFilePathEnumerator entries(documents);
        for (ZTString entry, name; entries.Next(entry);) {
            if (entries.IsEntryLink() || entries.IsEntryFolder()) continue;
            GetFileName(name, entry);
            if (!IsSuggestedBackupSide(name)) continue;
            left.push_back(entry);
            std::u16string target(name.GetView());
            target.erase(target.rfind(u'.', target.size() - std::u16string_view(u".saving").size() - 1));
            targets.insert(std::move(target));
        }
        // Only files no living writer holds go (a backup of another hub may be writing one), each a regular
        // file opened without following a link.
        for (const auto& target : targets) SweepStaleSideFiles(documents, ZTString(std::u16string_view(target)));
        int64_t removed = 0;
        for (const auto& entry : left)
            if (!PathExists(entry) && !IsLinkPath(entry)) ++removed;
        if (removed > 0) ShowMaintenanceAlertNaming(kBackupSidesRemoved, kIconDone, documents, removed);
    } catch (...) {
        // What cannot be looked at stays; the next backup of the same name sweeps its own side files.
    }
}

void RDInfoAreaController::BackUpMaterials() {
    try {
        ZTString archive, documents;
        int32_t filterIndex = 0;
        GetSpecialFolderPath(documents, kSpecialFolderDocuments);
        if (!RunSaveFileDialog(archive, filterIndex, documents, SuggestedBackupName(), GetHubModuleText(kDialogFilter),
                               0, GetHubModuleText(kBackupTitle)))
            return;
        const LibraryOperation operation;
        ZTString materials, live, database;
        GetMaterialFolder(materials);
        GetMaterialFolderTagPath(live);
        GetParentPath(database, live);
        // An archive in the library would be packed into the next backup and restored as library content.
        if (IsPathInside(archive, materials) || IsPathInside(archive, database))
            throw ZTFileException(1, __FILE__, __LINE__, "the backup target is inside the library", archive);
        // A backup without them would restore a library that lost them, and one holding two names that
        // fold alike could never be restored.
        if (const auto uncarried = FindUncarriedLibraryEntries(materials); uncarried.count > 0)
            return ShowUncarriedAlert(kBackupUncarried, kIconError, uncarried);
        auto pack = ZTProgress::Create(kWindowProgressMode, false);
        ProgressSetMessage(pack, GetHubModuleText(kPackMessage));
        // The store is copied under its hold and the copy packed, so that the family's writers wait for
        // the copy only. A library without a store yet is packed without one; its restore keeps the live one.
        const SStoreCopy store(live);
        ZTTemporaryFilePath side(archive);
        if (IsEmpty(side.GetWritePath())) throw ZTException(1, __FILE__, __LINE__, "no folder for the archive");
        std::vector<SPackedFile> files;
        ZTSamePathIndex archiveAndSide;
        archiveAndSide.Add(archive, 0);
        archiveAndSide.Add(side.GetWritePath(), 1);
        if (PathExists(materials)) CollectPackedFiles(files, materials, std::u16string(), archiveAndSide);
        if (store.Has()) files.emplace_back(store.Path(), std::string(kFolderTagStoreName));
        const int32_t result = WritePackedArchive(side.GetWritePath(), files, pack);
        if (result != 1) return;
        side.Commit();
        pack.reset();
        ShowMaintenanceAlert(kBackupWritten, kIconDone);
    } catch (...) {
        ShowMaintenanceAlert(kBackupFailed, kIconError);
    }
}

void RDInfoAreaController::RestoreMaterialBackup() {
    bool reload = false;
    try {
        RunMaterialRestore(reload);
    } catch (...) {
        ShowMaintenanceAlert(kRestoreFailed, kIconError);
    }
    if (!reload) return;
    try {
        ReloadRestoredMaterials();
    } catch (const ZTException&) {
        ShowMaintenanceAlert(kRestoreFailed, kIconError);
    }
}

void RDInfoAreaController::ReloadRestoredMaterials() {
    const auto model = GetMaterialManageModel();
    const auto manager = model ? model->GetManager() : nullptr;
    if (!manager) return;
    LoadMaterialFolderTags(manager);
    PostRefreshFolderTagMessage();
    ReloadMaterialFeatureList();
}

void RDInfoAreaController::RunMaterialRestore(bool& reload) {
    ZTString archive;
    int32_t filterIndex = 0;
    if (!RunOpenFileDialog(archive, filterIndex, ZTString(), GetHubModuleText(kDialogFilter), ZTString(), 0,
                           GetHubModuleText(kDialogTitle)))
        return;
    if (!AskToReplace()) return;
    const LibraryOperation operation;
    ZTString materials;
    GetMaterialFolder(materials);
    // Left by a restore cut short that the start did not put right (one in another process, killed since):
    // undone or finished, and told before this one goes on. A set-aside library that cannot go back, or
    // a finished one whose catalog is still to be rebuilt, refuses the restore: its record stays.
    const auto busy = ZTProgress::Create(kBusyProgressMode, false);
    const SRestoreRecovery left = RecoverMaterialRestoreStep(materials, false);
    // One finished made the archive's library and store live: the page shows them whatever the end of
    // this restore (as it does once this one's store is in).
    reload = left.pastSwap;
    if (left.outcome == kRestoreKeptAside) return ShowRecoveredRestore(left.outcome, materials);
    if (left.catalogPending) return ShowRestoreRebuildPending();
    // The unpacked folder of one undone is swept, the former library of one finished recycled, behind the
    // progress window, as the start does; a close asked part way leaves the rest, named by its record, to
    // the next start. A folder that stays (an entry the listings cannot show) keeps its record too: the
    // next start, which finds it, is the one that tells, so that the user is told once.
    bool stopped = false;
    const int32_t told = SettleRecoveredRestore(materials, left, &stopped);
    if (stopped) return;
    ShowRecoveredRestore(told, materials);
    // What no recovery puts right at the restore's names refuses it, told with its place, not as a bare failure.
    if (TellRestoreWorkInTheWay(materials)) return;
    // Its record and the unpacked folder made; anything at their names refuses the restore.
    ZTMaterialRestoreRun run(materials);
    auto unpack = ZTProgress::Create(kWindowProgressMode, false);
    ProgressSetMessage(unpack, GetHubModuleText(kUnpackMessage));
    const auto written = std::make_shared<ZTStringList>();
    int64_t skipped = 0;
    int32_t result = ExtractFilesArchive(written, run.GetUnpackedFolder(), archive, unpack, &skipped);
    // A file left out would be lost with the recycled library: the restore fails instead.
    if (result == 1 && skipped > 0) result = 0;
    // A stop asked during the unpacking or the flush (the hub closing) keeps the library as it was and
    // ends at once: the unpacked folder, named by the record, is the next start's to sweep, behind its
    // progress. A failure the user waits on removes it now, behind its own.
    if (result != 1) {
        if (result == 0) {
            run.Discard(SweepRestoreUnpackedWithProgress);
            ShowMaintenanceAlert(kRestoreFailed, kIconError);
        }
        return;
    }
    bool synced = false;
    try {
        synced = SyncFiles(*written, unpack);
    } catch (const ZTException&) {
        run.Discard(SweepRestoreUnpackedWithProgress);
        throw;
    }
    if (!synced || ProgressIsCancelled(unpack) || ProgressIsStopRequested(unpack)) return;
    run.Swap(SweepRestoreUnpackedWithProgress);
    // From here the archive's store may be live, also when a step after it throws.
    reload = true;
    run.ReplaceStore();
    unpack.reset();
    const auto model = GetMaterialManageModel();
    const auto manager = model ? model->GetManager() : nullptr;
    // Without a catalog to rebuild the next start finishes the restore.
    if (!manager) return;
    if (!RebuildAfterRestore()) return;
    // A close asked while the former library is recycled leaves it, named by the record, to the next start.
    run.Finish(RecycleRestoreAsideWithProgress);
    pageFlag = 1;
    ShowPageKind(kPageMaterials);
}

bool RDInfoAreaController::RebuildAfterRestore() {
    const auto rebuild = ZTProgress::Create(kWindowProgressMode, false);
    ProgressSetMessage(rebuild, GetHubModuleText(kRebuildMessage));
    ShowAtOnce(rebuild);
    // A close, a signal or a logout ends the walk: the restore is past its swap, so its record stays and the
    // next start rebuilds the catalog before the former library goes, as after a kill.
    constexpr bool kNotify = false, kMayStop = true;
    if (RebuildMaterialCatalog(rebuild, nullptr, kNotify, kMayStop) != 0) return true;
    if (!ProgressIsStopRequested(rebuild)) ShowMaintenanceAlert(kRebuildFailed, kIconError);
    return false;
}

void RDInfoAreaController::InstallRestoreRebuild() {
    const std::weak_ptr<ZTController> self = GetSelf();
    SetMaterialRestoreRebuild([this, self] {
        const auto alive = self.lock();
        return alive && RebuildAfterRestore();
    });
}

} // namespace Zantor::Rhodane
