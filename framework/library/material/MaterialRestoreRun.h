#pragma once
// The steps of a restore of the material folder from a backup, each written in the restore's record before
// it is taken: the archive unpacked into a folder beside the material folder, its folder-tag store taken
// out of it, the former library set aside and the unpacked folder put in its place (the swap), the store
// made the live one, the catalog rebuilt, and the former library recycled. The record (beside the material
// folder, held locked by the restore while it runs) names how far the restore got: a start that finds one
// whose owner is gone undoes a restore cut before the swap and finishes one cut after it
// (RecoverMaterialRestore); nothing beside the material folder is taken for the restore's without it.
#include <cstdint>
#include <functional>
#include <memory>

#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTInterProcessLock;
class ZTInterProcessLockGuard;
class ZTOperationRecord;

// The record of a restore of materialFolder, and the folder-tag store it carries past the swap.
void GetMaterialRestoreRecordPath(ZTString& out, const ZTString& materialFolder);
void GetMaterialRestoreStorePath(ZTString& out, const ZTString& materialFolder);
// The record's kind and the steps it names, in their order.
inline constexpr const char* kMaterialRestoreKind = "material restore";
inline constexpr const char* kRestoreStepUnpacking = "unpacking";
inline constexpr const char* kRestoreStepSwapping = "swapping";
inline constexpr const char* kRestoreStepSwapped = "swapped";
inline constexpr const char* kRestoreStepStored = "stored";
inline constexpr const char* kRestoreStepRebuilt = "rebuilt";
// Cut before the swap and undone as far as the unpacked folder, which is still to be removed.
inline constexpr const char* kRestoreStepDiscarding = "discarding";

// The catalog rebuild a restore past its swap still needs, as the application does it; true when the
// catalog was rebuilt from the restored folder. Installed once the application can rebuild.
using MaterialRestoreRebuild = std::function<bool()>;
void SetMaterialRestoreRebuild(MaterialRestoreRebuild rebuild);
bool RebuildForMaterialRestore();

// What RecoverMaterialRestore put right (kRestore... of MaterialFolders.h), and whether the restore, past its
// swap, still waits for its catalog rebuild (none installed yet, or it failed) or for the store's lock: its
// record stays.
struct SRestoreRecovery {
    int32_t outcome = 0;
    bool catalogPending = false;
    // The store's lock was not had: nothing was looked at.
    bool busy = false;
    // The restore was past its swap: the archive's library and store are the live ones (its catalog rebuilt
    // or still to be).
    bool pastSwap = false;
    // A long step of it (below) was left, its record standing: only whoever finishes it tells of it.
    bool longStepLeft = false;
};
// With longSteps false the two steps that take long (the sweep of a restore undone's unpacked folder, the
// recycle of a finished one's former library) are left, the record naming them, for FinishLeftRestoreWork.
SRestoreRecovery RecoverMaterialRestoreStep(const ZTString& materialFolder, bool longSteps = true) noexcept;

// What stands at one of a restore's own names beside materialFolder that no recovery puts right (left by a
// restore of an earlier build without a record, a damaged or foreign record, a former library the recycle
// does not take, a user's entry): no restore can begin while it stands, and nothing moves it. Empty when
// nothing stands there, or when a living restore holds the record.
ZTString FindRestoreWorkInTheWay(const ZTString& materialFolder) noexcept;

// A long step done on a folder (behind a progress window, say); false when it stopped part way.
using RestoreLongStep = std::function<bool(const ZTString&)>;
// What a recovery left for its long steps: the unpacked folder of a restore undone removed by sweep, the
// former library of one finished recycled by recycle, and then the record.
struct SRestoreLeftWork {
    // kRestoreUndone or kRestoreCompleted: the restore it finished putting right; kRestoreLeftNothing: none
    // (stopped, failed, or a record it did not take: whoever finishes that one tells of it).
    int32_t done = 0;
    // A step stopped part way.
    bool stopped = false;
};
SRestoreLeftWork FinishLeftRestoreWork(const ZTString& materialFolder, const RestoreLongStep& sweep,
                                       const RestoreLongStep& recycle) noexcept;

// The live material folder-tag store held against its writers (shared) or against its readers too, for as
// long as the object lives; IsTaken false when another process keeps it past the wait.
class ZTMaterialStoreHold {
public:
    explicit ZTMaterialStoreHold(bool shared);
    ~ZTMaterialStoreHold();
    ZTMaterialStoreHold(const ZTMaterialStoreHold&) = delete;
    ZTMaterialStoreHold& operator=(const ZTMaterialStoreHold&) = delete;
    bool IsTaken() const noexcept;

private:
    std::unique_ptr<ZTInterProcessLock> m_lock;
    std::unique_ptr<ZTInterProcessLockGuard> m_hold;
};

class ZTMaterialRestoreRun {
public:
    // The restore of materialFolder begun: its record and the unpacked folder made, each exclusively.
    // ZTFileException when something stands at one of their names.
    explicit ZTMaterialRestoreRun(const ZTString& materialFolder);
    // What the restore did not finish stays, named by its record, for the next start.
    ~ZTMaterialRestoreRun();
    ZTMaterialRestoreRun(const ZTMaterialRestoreRun&) = delete;
    ZTMaterialRestoreRun& operator=(const ZTMaterialRestoreRun&) = delete;

    const ZTString& GetUnpackedFolder() const noexcept { return m_unpacked; }
    // The unpacking given up: the unpacked folder and the record removed (what refuses is the next start's).
    // sweep, when given, removes the unpacked folder first (behind a progress, say); one that stops part way
    // leaves the rest and the record for the next start's sweep.
    void Discard(const RestoreLongStep& sweep = nullptr) noexcept;
    // The archive's store (when it has one) taken out of the unpacked folder, the former library set aside
    // and the unpacked folder put in its place, under the store's lock; throws when it fails, the library
    // then as it was (or, when it cannot go back, set aside and named by the record for the next start).
    // The unpacked folder of a swap that fails goes as Discard's does, through sweep when given.
    void Swap(const RestoreLongStep& sweep = nullptr);
    // The archive's store made the live one; the live one stays when the archive had none.
    void ReplaceStore();
    // After the catalog was rebuilt: the former library recycled (through recycle when given) and the record
    // removed; one that stops or fails part way leaves the rest, named by the record, for the next start.
    void Finish(const RestoreLongStep& recycle = nullptr);

private:
    void Step(const char* step);

    ZTString m_material, m_unpacked, m_aside;
    std::unique_ptr<ZTOperationRecord> m_record;
    std::unique_ptr<ZTMaterialStoreHold> m_store;
};

} // namespace Zantor
