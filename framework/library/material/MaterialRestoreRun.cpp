#include "framework/library/material/MaterialRestoreRun.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "framework/app/ZTOperationRecord.h"
#include "framework/app/ZTTemporaryFilePath.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTFileStream.h"
#include "framework/foundation/ZTTimeSecond.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/tags/FolderTagTree.h"
#include "framework/settings/ZTInterProcessLock.h"
#include "win32compat/Windows.h"

namespace Zantor {

namespace {

constexpr const char* kStoreName = "MaterialFolderTag.mfta";
constexpr const char* kRecordName = "MaterialRestore.record";
constexpr double kStoreLockSeconds = 10.0;

std::mutex g_rebuildLock;
MaterialRestoreRebuild g_rebuild;

// The names of one restore's work, all beside the material folder.
struct SRestoreNames {
    explicit SRestoreNames(const ZTString& materialFolder) : material(materialFolder) {
        GetMaterialRestoreFolders(unpacked, aside, materialFolder);
        GetParentPath(holder, aside);
        GetMaterialRestoreRecordPath(record, materialFolder);
        GetMaterialRestoreStorePath(store, materialFolder);
    }
    ZTString material, unpacked, aside, holder, record, store;
};

bool IsOwnFolder(const ZTString& path) { return PathExists(path) && IsFolder(path) && !IsLinkPath(path); }
bool IsOwnFile(const ZTString& path) { return PathExists(path) && !IsFolder(path) && !IsLinkPath(path); }
bool Stands(const ZTString& path) { return PathExists(path) || IsLinkPath(path); }

// Folders and nothing else below folder: no file, no link.
bool HoldsFoldersOnly(const ZTString& folder) {
    ZTFilePathEnumerator children(folder);
    for (ZTString child; children.Next(child);)
        if (children.IsEntryLink() || !children.IsEntryFolder() || !HoldsFoldersOnly(child)) return false;
    return true;
}

// A folder or a file renamed into a free place on its volume.
void MoveEntry(const ZTString& from, const ZTString& to) {
    if (!MoveFileExW(ToSystemPath(from), ToSystemPath(to), MOVEFILE_WRITE_THROUGH))
        throw ZTFileException(1, __FILE__, __LINE__, "the entry could not be moved", from);
}

// The bytes of from written into the file at to, which stays the same file.
void CopyInto(const ZTString& to, const ZTString& from) {
    ZTFileStream reader(from, ZTFileHandle::kOpenExisting, ZTFileHandle::kRead, 0u);
    ZTFileStream writer(to, ZTFileHandle::kOpenExisting, ZTFileHandle::kWrite, ZTFileHandle::kFlushOnClose);
    std::vector<uint8_t> buffer(static_cast<size_t>(ZTFileStream::kPreferredBufferSize));
    for (int64_t left = reader.GetSize(); left > 0;) {
        const int32_t count = int32_t(std::min<int64_t>(left, ZTFileStream::kPreferredBufferSize));
        reader.Read(buffer.data(), count);
        writer.Write(buffer.data(), count);
        left -= count;
    }
    writer.Close();
}

// The archive's store copied to a side file beside the live one and renamed over it, so that no reader
// finds the store missing or half written; then the carried copy goes. The bytes go into the side file
// itself: a copy that put another file at its name would leave one its record does not know to a kill.
void ReplaceLiveStore(const ZTString& carried) {
    if (!IsOwnFile(carried)) return;
    ZTString live;
    GetMaterialFolderTagPath(live);
    ZTTemporaryFilePath side(live);
    if (IsEmpty(side.GetWritePath())) throw ZTException(1, __FILE__, __LINE__, "no folder for the folder-tag store");
    CopyInto(side.GetWritePath(), carried);
    side.Commit();
    DeleteFile(carried);
}

// The set-aside library back in its place. Where it belongs, a start whose move back failed may have made
// empty folders; anything more is a library in use, and everything then stays: false.
bool PutAsideBack(const SRestoreNames& names) {
    if (!IsOwnFolder(names.aside)) return true;
    if (Stands(names.material)) {
        if (IsLinkPath(names.material) || !IsFolder(names.material) || !HoldsFoldersOnly(names.material)) return false;
        ZTCatalogData::DeleteFolderTree(names.material);
    }
    return MoveFileExW(ToSystemPath(names.aside), ToSystemPath(names.material), MOVEFILE_WRITE_THROUGH);
}

// The holder of the set-aside library and of the carried store, once both are gone.
void RemoveHolder(const SRestoreNames& names) {
    if (IsOwnFile(names.store)) DeleteFile(names.store);
    if (IsOwnFolder(names.holder)) RemoveFolder(names.holder);
}

// The former library to the recycle bin (again, when a recycle across disks was cut part way), through
// recycle when given; false when it stopped part way, the rest then set aside still.
bool RecycleAside(const SRestoreNames& names, const RestoreLongStep& recycle = nullptr) {
    if (IsOwnFolder(names.aside)) {
        if (recycle) {
            if (!recycle(names.aside)) return false;
        } else {
            RecycleFolder(names.aside);
        }
    }
    RemoveHolder(names);
    return true;
}

void SweepUnpacked(const SRestoreNames& names) {
    if (IsOwnFolder(names.unpacked)) ZTCatalogData::DeleteFolderTree(names.unpacked);
}

// What the recovery of a taken record came to.
struct SAdvance {
    int32_t outcome = kRestoreLeftNothing;
    bool pending = false;  // the catalog is still to be rebuilt
    bool pastSwap = false;
    bool longStepLeft = false;
};

// The restore of a taken record carried on from the step it names: undone before the swap, finished after
// it. The store's hold is let go before the catalog rebuild, which reads the store. With longSteps false the
// unpacked folder stays, the record at "discarding", and the former library, the record at "rebuilt", for
// the long steps with progress.
SAdvance Advance(ZTOperationRecord& record, const SRestoreNames& names, std::unique_ptr<ZTMaterialStoreHold>& store,
                 bool longSteps) {
    SAdvance out;
    const auto write = [&](const char* step) { record.Write(ZTOperationRecord::Line("step", step)); };
    for (;;) {
        const std::string step = record.GetValue("step");
        // A record is never empty once in place (ZTOperationRecord): an empty file there is a user's.
        if (step.empty() && record.GetState().empty()) return out;
        if (step == kRestoreStepUnpacking) {
            write(kRestoreStepDiscarding);
            out.outcome = kRestoreUndone;
        } else if (step == kRestoreStepSwapping) {
            // The swap takes the unpacked name away: anything still standing there tells that it did not
            // happen, and the set-aside library goes back; without it, the restored library is in place.
            if (Stands(names.unpacked) || !Stands(names.material)) {
                if (!PutAsideBack(names)) {
                    out.outcome = kRestoreKeptAside;
                    return out;
                }
                write(kRestoreStepDiscarding);
                out.outcome = kRestoreUndone;
            } else if (!IsOwnFolder(names.material)) {
                // Only a folder of its own is the restored library; a link or a file in its place is not.
                out.outcome = kRestoreKeptAside;
                return out;
            } else {
                write(kRestoreStepSwapped);
            }
        } else if (step == kRestoreStepSwapped) {
            out.pastSwap = true;
            if (!store || !store->IsTaken()) throw ZTException(1, __FILE__, __LINE__, "the folder-tag store is in use");
            ReplaceLiveStore(names.store);
            write(kRestoreStepStored);
        } else if (step == kRestoreStepStored) {
            out.pastSwap = true;
            store.reset();
            if (!RebuildForMaterialRestore()) {
                out.pending = true;
                return out;
            }
            write(kRestoreStepRebuilt);
        } else if (step == kRestoreStepRebuilt) {
            out.pastSwap = true;
            out.outcome = kRestoreCompleted;
            out.longStepLeft = !longSteps && IsOwnFolder(names.aside);
            if (out.longStepLeft) return out;
            RecycleAside(names);
            record.Remove();
            return out;
        } else if (step == kRestoreStepDiscarding) {
            if (out.outcome == kRestoreLeftNothing) out.outcome = kRestoreUndone;
            out.longStepLeft = !longSteps && IsOwnFolder(names.unpacked);
            if (out.longStepLeft) return out;
            SweepUnpacked(names);
            RemoveHolder(names);
            record.Remove();
            return out;
        } else {
            // A step this build does not know: nothing of it is touched.
            return out;
        }
    }
}

} // namespace

ZTMaterialStoreHold::ZTMaterialStoreHold(bool shared) : m_lock(MakeFolderTagLock(ZTString(u"ReadFolderDBProcessLock"))) {
    if (m_lock) m_hold = std::make_unique<ZTInterProcessLockGuard>(m_lock.get(), shared, ZTTimeSecond(kStoreLockSeconds));
}

ZTMaterialStoreHold::~ZTMaterialStoreHold() = default;

bool ZTMaterialStoreHold::IsTaken() const noexcept { return m_hold && m_hold->IsTaken(); }

void GetMaterialRestoreRecordPath(ZTString& out, const ZTString& materialFolder) {
    GetParentPath(out, materialFolder);
    AppendPath(out, ZTString(kRecordName));
}

void GetMaterialRestoreStorePath(ZTString& out, const ZTString& materialFolder) {
    ZTString unpacked;
    GetMaterialRestoreFolders(unpacked, out, materialFolder);
    GetParentPath(out, ZTString(out));
    AppendPath(out, ZTString(kStoreName));
}

void SetMaterialRestoreRebuild(MaterialRestoreRebuild rebuild) {
    std::lock_guard<std::mutex> hold(g_rebuildLock);
    g_rebuild = std::move(rebuild);
}

bool RebuildForMaterialRestore() {
    MaterialRestoreRebuild rebuild;
    {
        std::lock_guard<std::mutex> hold(g_rebuildLock);
        rebuild = g_rebuild;
    }
    return rebuild && rebuild();
}

int32_t RecoverMaterialRestore(const ZTString& materialFolder, bool longSteps) noexcept {
    return RecoverMaterialRestoreStep(materialFolder, longSteps).outcome;
}

SRestoreRecovery RecoverMaterialRestoreStep(const ZTString& materialFolder, bool longSteps) noexcept {
    SRestoreRecovery out;
    try {
        const SRestoreNames names(materialFolder);
        if (!Stands(names.record)) return out;
        // A restore in another process holds the store from before its swap until the new store is in.
        auto store = std::make_unique<ZTMaterialStoreHold>(false);
        if (!store->IsTaken()) {
            out.busy = true;
            return out;
        }
        std::unique_ptr<ZTOperationRecord> record;
        if (ZTOperationRecord::TakeLeft(record, names.record, kMaterialRestoreKind) != ZTOperationRecord::Left::kTaken)
            return out;
        const SAdvance advanced = Advance(*record, names, store, longSteps);
        out.outcome = advanced.outcome;
        out.catalogPending = advanced.pending;
        out.pastSwap = advanced.pastSwap;
        out.longStepLeft = advanced.longStepLeft;
    } catch (...) {
        // What cannot be put right stays, named by its record, for the next start.
    }
    return out;
}

ZTString FindRestoreWorkInTheWay(const ZTString& materialFolder) noexcept {
    try {
        const SRestoreNames names(materialFolder);
        std::unique_ptr<ZTOperationRecord> record;
        switch (ZTOperationRecord::TakeLeft(record, names.record, kMaterialRestoreKind)) {
        case ZTOperationRecord::Left::kHeld: return ZTString();
        case ZTOperationRecord::Left::kForeign: return names.record;
        case ZTOperationRecord::Left::kTaken: {
            // A record names its step from its first state on: without a step this build knows it is not ours.
            const std::string step = record->GetValue("step");
            bool known = false;
            for (const char* own : {kRestoreStepUnpacking, kRestoreStepSwapping, kRestoreStepSwapped, kRestoreStepStored,
                                    kRestoreStepRebuilt, kRestoreStepDiscarding})
                known = known || step == own;
            if (!known) return names.record;
            break;
        }
        case ZTOperationRecord::Left::kNone: break;
        }
        for (const ZTString* place : {&names.aside, &names.holder, &names.unpacked})
            if (Stands(*place)) return *place;
        return record ? names.record : ZTString();
    } catch (const ZTException&) {
        // Names that cannot be formed leave nothing to point at; the restore's own refusal says so.
        return ZTString();
    }
}

SRestoreLeftWork FinishLeftRestoreWork(const ZTString& materialFolder, const RestoreLongStep& sweep,
                                       const RestoreLongStep& recycle) noexcept {
    SRestoreLeftWork out;
    try {
        const SRestoreNames names(materialFolder);
        std::unique_ptr<ZTOperationRecord> record;
        const auto left = ZTOperationRecord::TakeLeft(record, names.record, kMaterialRestoreKind);
        if (left == ZTOperationRecord::Left::kTaken) {
            const std::string step = record->GetValue("step");
            if (step == kRestoreStepDiscarding) {
                out.stopped = IsOwnFolder(names.unpacked) && !sweep(names.unpacked);
                if (!out.stopped) {
                    SweepUnpacked(names);
                    RemoveHolder(names);
                    record->Remove();
                    out.done = kRestoreUndone;
                }
            } else if (step == kRestoreStepRebuilt) {
                out.stopped = !RecycleAside(names, recycle);
                if (!out.stopped) {
                    record->Remove();
                    out.done = kRestoreCompleted;
                }
            }
        }
    } catch (...) {
        // What stays, named by its record, the next start puts right and tells.
    }
    return out;
}

ZTMaterialRestoreRun::ZTMaterialRestoreRun(const ZTString& materialFolder) : m_material(materialFolder) {
    const SRestoreNames names(materialFolder);
    m_unpacked = names.unpacked;
    m_aside = names.aside;
    for (const ZTString* place : {&names.holder, &names.unpacked})
        if (Stands(*place))
            throw ZTFileException(1, __FILE__, __LINE__, "a restore's work folder stands beside the library", *place);
    m_record = std::make_unique<ZTOperationRecord>(names.record, kMaterialRestoreKind,
                                                   ZTOperationRecord::Line("step", kRestoreStepUnpacking));
    try {
        CreateFolder(m_unpacked);
        if (!IsOwnFolder(m_unpacked)) throw ZTFileException(1, __FILE__, __LINE__, "no folder to unpack into", m_unpacked);
    } catch (...) {
        m_record->Remove();
        throw;
    }
}

ZTMaterialRestoreRun::~ZTMaterialRestoreRun() = default;

void ZTMaterialRestoreRun::Step(const char* step) { m_record->Write(ZTOperationRecord::Line("step", step)); }

void ZTMaterialRestoreRun::Discard(const RestoreLongStep& sweep) noexcept {
    try {
        Step(kRestoreStepDiscarding);
        const SRestoreNames names(m_material);
        if (sweep && IsOwnFolder(names.unpacked) && !sweep(names.unpacked)) return;
        SweepUnpacked(names);
        RemoveHolder(names);
        m_record->Remove();
    } catch (const ZTException&) {
        // A file that refuses deletion stays with the record for the next start; the library is as it was.
    }
}

void ZTMaterialRestoreRun::Swap(const RestoreLongStep& sweep) {
    const SRestoreNames names(m_material);
    auto store = std::make_unique<ZTMaterialStoreHold>(false);
    if (!store->IsTaken()) {
        Discard(sweep);
        throw ZTException(1, __FILE__, __LINE__, "the folder-tag store is in use");
    }
    try {
        Step(kRestoreStepSwapping);
    } catch (const ZTException&) {
        Discard(sweep);
        throw;
    }
    try {
        CreateFolder(names.holder);
        // The archive's store never lies in the library, where a backup would pack it as a library file.
        ZTString packed = m_unpacked;
        AppendPath(packed, ZTString(kStoreName));
        if (IsOwnFile(packed)) MoveEntry(packed, names.store);
        if (Stands(m_material)) MoveEntry(m_material, m_aside);
        MoveEntry(m_unpacked, m_material);
    } catch (...) {
        // Undone here as a start would undo it; once the unpacked folder is in place it is finished instead.
        // The unpacked folder of one undone goes through the sweep, as Discard's does.
        std::unique_ptr<ZTMaterialStoreHold> none;
        if (Stands(m_unpacked)) Advance(*m_record, names, none, !sweep);
        if (sweep && m_record->GetValue("step") == kRestoreStepDiscarding && IsOwnFolder(m_unpacked)) Discard(sweep);
        throw;
    }
    Step(kRestoreStepSwapped);
    m_store = std::move(store);
}

void ZTMaterialRestoreRun::ReplaceStore() {
    const SRestoreNames names(m_material);
    ReplaceLiveStore(names.store);
    Step(kRestoreStepStored);
    m_store.reset();
}

void ZTMaterialRestoreRun::Finish(const RestoreLongStep& recycle) {
    Step(kRestoreStepRebuilt);
    const SRestoreNames names(m_material);
    try {
        if (!RecycleAside(names, recycle)) return;
    } catch (const ZTException&) {
        // What is not recycled now the next start recycles: the record stays.
        return;
    }
    m_record->Remove();
}

} // namespace Zantor
