// The material backup archive written and restored. A backup packs the regular files of the material
// folder under their folder-relative names (never through a link) and the live folder-tag store, copied
// under its lock, at the top; it is written beside the chosen file and takes its place only when whole. A
// target inside the material or its database folder is refused, and so is a library holding entries the
// folder listings cannot show (names no Windows path holds), which the backup would leave out.
//
// A restore replaces the material folder by the contents of such an archive. The archive is unpacked
// into a fresh folder beside the material folder (regular files inside it only, never through a link);
// only a whole unpacking recycles the present folder and puts the new one in its place, so that a damaged
// or cut archive leaves the library, its folder-tag store and the catalog as they were. The archive's
// folder-tag store becomes the live one and the catalog is rebuilt from the restored packages.
#include <ctime>
#include <istream>
#include <memory>
#include <optional>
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
constexpr double kStoreLockSeconds = 10.0;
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

// The unpacked folder given up: a failure there leaves it for the user, the library is untouched.
void DiscardUnpacked(const ZTString& folder) {
    try {
        ZTCatalogData::DeleteFolderTree(folder);
    } catch (const ZTException&) {
        // A file that refuses deletion keeps the rest of the sibling; the material folder is as it was.
    }
}

// The live folder-tag store held against its writers: shared while it is copied for a backup, alone (against
// its readers too) from before the material folder is swapped until the archive's store has taken its place.
class SStoreHold {
public:
    explicit SStoreHold(bool shared) : m_lock(MakeFolderTagLock(ZTString(u"ReadFolderDBProcessLock"))) {
        if (!m_lock) throw ZTException(1, __FILE__, __LINE__, "no folder-tag store lock");
        m_hold.emplace(m_lock.get(), shared, ZTTimeSecond(kStoreLockSeconds));
        if (!m_hold->IsTaken()) throw ZTException(1, __FILE__, __LINE__, "the folder-tag store is in use");
    }

private:
    std::unique_ptr<ZTInterProcessLock> m_lock;
    std::optional<ZTInterProcessLockGuard> m_hold;
};

// The live folder-tag store copied, under its hold, to a work file of the temporary folder that goes with
// this object; none when there is no store.
class SStoreCopy {
public:
    explicit SStoreCopy(const ZTString& live) {
        SStoreHold hold(true);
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

// The archive's store copied to a side file beside the live one and renamed over it, so that no reader
// finds the store missing or half written.
void ReplaceLiveStore(const ZTString& live, const ZTString& packed) {
    ZTTemporaryFilePath side(live);
    if (IsEmpty(side.GetWritePath())) throw ZTException(1, __FILE__, __LINE__, "no folder for the folder-tag store");
    CopyFileByEvent(side.GetWritePath(), packed);
    side.Commit();
}

// The folder the former library is set aside in, removed when empty; true when it is gone.
bool RemoveAsideHolder(const ZTString& aside) noexcept {
    try {
        ZTString holder;
        GetParentPath(holder, aside);
        if (!PathExists(holder)) return true;
        return !IsLinkPath(holder) && IsFolder(holder) && RemoveFolder(holder) == kPathRemoved;
    } catch (const ZTException&) {
        return false;
    }
}

// A folder renamed into a free place.
void MoveFolder(const ZTString& from, const ZTString& to) {
    if (!MoveFileExW(ToSystemPath(from), ToSystemPath(to), MOVEFILE_WRITE_THROUGH))
        throw ZTFileException(1, __FILE__, __LINE__, "the folder could not be moved", from);
}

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
        ZTString materials, live, database;
        GetMaterialFolder(materials);
        GetMaterialFolderTagPath(live);
        GetParentPath(database, live);
        // An archive in the library would be packed into the next backup and restored as library content.
        if (IsPathInside(archive, materials) || IsPathInside(archive, database))
            throw ZTFileException(1, __FILE__, __LINE__, "the backup target is inside the library", archive);
        // A backup without them would restore a library that lost them, and one holding two names that
        // fold alike could never be restored.
        if (const auto uncarried = w32c::FindUncarriedEntries(materials.GetView(), w32c::kCarryWhole);
            uncarried.count > 0)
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
    try {
        ZTString archive;
        int32_t filterIndex = 0;
        if (!RunOpenFileDialog(archive, filterIndex, ZTString(), GetHubModuleText(kDialogFilter), ZTString(), 0,
                               GetHubModuleText(kDialogTitle)))
            return;
        if (!AskToReplace()) return;
        const auto busy = ZTProgress::Create(kBusyProgressMode, false);
        ZTString materials, unpacked, aside;
        GetMaterialFolder(materials);
        GetMaterialRestoreFolders(unpacked, aside, materials);
        // Left by a restore cut short: the aside goes back or away, an unpacked folder is swept. A set-aside
        // library that cannot go back refuses the restore, with what the user can do.
        if (const int32_t left = RecoverMaterialRestore(materials); left == kRestoreKeptAside)
            return ShowRecoveredRestore(left, materials);
        ZTString holder;
        GetParentPath(holder, aside);
        if (PathExists(unpacked) || PathExists(holder)) {
            ShowMaintenanceAlert(kRestoreFailed, kIconError);
            return;
        }
        CreateFolderTree(unpacked);
        if (!PathExists(unpacked) || !IsFolder(unpacked)) {
            ShowMaintenanceAlert(kRestoreFailed, kIconError);
            return;
        }
        auto unpack = ZTProgress::Create(kWindowProgressMode, false);
        ProgressSetMessage(unpack, GetHubModuleText(kUnpackMessage));
        const auto written = std::make_shared<ZTStringList>();
        int64_t skipped = 0;
        int32_t result = ExtractFilesArchive(written, unpacked, archive, unpack, &skipped);
        // A file left out would be lost with the recycled library: the restore fails instead.
        if (result == 1 && skipped > 0) result = 0;
        if (result != 1) {
            DiscardUnpacked(unpacked);
            if (result == 0) ShowMaintenanceAlert(kRestoreFailed, kIconError);
            return;
        }
        bool synced = false;
        try {
            synced = SyncFiles(*written, unpack);
        } catch (const ZTException&) {
            DiscardUnpacked(unpacked);
            throw;
        }
        // A stop asked during the unpacking or the flush keeps the library as it was.
        if (!synced || ProgressIsCancelled(unpack) || ProgressIsStopRequested(unpack)) {
            DiscardUnpacked(unpacked);
            return;
        }
        ZTString live, packed = unpacked;
        GetMaterialFolderTagPath(live);
        AppendPath(packed, ZTString(kFolderTagStoreName));
        // An archive without a store of its own leaves the live one as it is.
        const bool hasStore = PathExists(packed) && !IsFolder(packed);
        std::optional<SStoreHold> store;
        // The former folder is set aside, not recycled, until the new one is in its place: a start after a
        // kill between the two renames puts it back.
        bool setAside = false;
        try {
            if (hasStore) store.emplace(false);
            if (PathExists(materials)) {
                ZTString holder;
                GetParentPath(holder, aside);
                CreateFolderTree(holder);
                MoveFolder(materials, aside);
                setAside = true;
            }
            MoveFolder(unpacked, materials);
        } catch (const ZTException&) {
            if (setAside && !PathExists(materials)) MoveFolder(aside, materials);
            // While the former library stays aside the unpacked folder stays beside it: it tells the next
            // start that no swap happened, and the set-aside folder is the library to put back. With the
            // library in its place the holder goes first: an emptied holder alone tells the next start that
            // the restored library is in place, and while the holder stays, so does the unpacked folder.
            if ((!setAside || !PathExists(aside)) && RemoveAsideHolder(aside)) DiscardUnpacked(unpacked);
            throw;
        }
        // What is not recycled now the next start recycles.
        if (setAside) RecoverMaterialRestore(materials);
        if (hasStore) {
            ZTString restored = materials;
            AppendPath(restored, ZTString(kFolderTagStoreName));
            ReplaceLiveStore(live, restored);
            DeleteFile(restored);
            store.reset();
        }
        unpack.reset();
        const auto model = GetMaterialManageModel();
        const auto manager = model ? model->GetManager() : nullptr;
        if (!manager) return;
        const auto rebuild = ZTProgress::Create(kWindowProgressMode, false);
        ProgressSetMessage(rebuild, GetHubModuleText(kRebuildMessage));
        if (RebuildMaterialCatalog(rebuild, nullptr, false) == 0) {
            ShowMaintenanceAlert(kRebuildFailed, kIconError);
            return;
        }
        pageFlag = 1;
        ShowPageKind(kPageMaterials);
        LoadMaterialFolderTags(manager);
        PostRefreshFolderTagMessage();
        ReloadMaterialFeatureList();
    } catch (...) {
        ShowMaintenanceAlert(kRestoreFailed, kIconError);
    }
}

} // namespace Zantor::Rhodane
