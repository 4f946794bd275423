// The copy of the data folder's trees to a new place: every entry collected first so that the progress
// knows the whole amount (a link met on the way refuses the copy: it is never walked through), folders
// made hidden as they are created, files copied through one reused buffer, and the source's times and
// attributes given to the copy only once everything arrived.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <new>

#include "framework/app/ZTNamedString.h"
#include "framework/app/ZTOperationRecord.h"
#include "framework/foundation/ZTClock.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTFileStream.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/document/ZTDocumentEnumerator.h"
#include "framework/library/document/ZTDocumentManageModel.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/document/ZTDocumentModel.h"
#include "framework/library/document/ZTDocumentModifier.h"
#include "framework/library/document/ZTDocumentSetAttribute.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/settings/ZTInterProcessLock.h"
#include "framework/settings/ZTProcessWindowRegistry.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/infoarea/RDInfoAreaDataFolderMove.h"
#include "hub/infoarea/RDInfoAreaMaintenance.h"
#include "hub/services/RDApplicationGrayout.h"
#include "hub/services/RDHubModule.h"
#include "win32compat/kernel/Paths.h"

namespace Zantor::Rhodane {

namespace {

constexpr uint32_t kCopyMessage = 0x1600C5;
constexpr size_t kCopyBufferSize = 1 << 20;
constexpr int64_t kCopyRefreshMs = 100;
// Progress kinds: a running bar without an end, or one of a known range.
constexpr int32_t kIndeterminate = 1, kDeterminate = 0;
constexpr int32_t kInteractiveMode = 1;

std::atomic<void (*)(const char*)> gMoveStepHook{nullptr};

} // namespace

void SetDataFolderMoveStepHookForTests(void (*hook)(const char* step)) { gMoveStepHook.store(hook); }

namespace {

// Tests kill the move at each of its steps.
void MoveStep(const char* step) {
    if (auto hook = gMoveStepHook.load()) hook(step);
}

// The entry's place under the destination folder.
ZTString DestinationOf(const ZTString& sourcePath, const ZTString& source, const ZTString& destination) {
    ZTString relative, out;
    if (!MakeRelativePath(relative, sourcePath, source)) throw ZTFileException(303, __FILE__, __LINE__, "outside the copied folder", sourcePath);
    ResolveRelativePath(out, relative, destination);
    return out;
}

// What a stopped copy made gets the source's hidden attribute back; read-only stays off so that the
// caller can take the copy away.
void RestoreHidden(const std::vector<SCopyEntry>& entries) {
    for (const SCopyEntry& entry : entries) {
        if (!entry.written) break;
        try {
            if (PathExists(*entry.written)) SetFileHidden(*entry.written, IsFileHidden(*entry.source));
        } catch (const ZTException&) {
            // An entry that cannot be changed stays as the copy made it.
        }
    }
}

void CopyTimes(const ZTString& destination, const ZTString& source) {
    try {
        SDateTime creation, access, write;
        GetFileTimes(creation, access, write, source);
        SetFileTimes(destination, creation, access, write);
    } catch (const ZTException&) {
        // A time that cannot be carried over leaves the copy's own.
    }
}

} // namespace

int32_t RDInfoAreaController::CopyFolderTree(const ZTString& destination, const ZTString& source) {
    copyProgress.reset();
    copyRefusedLink.Clear();
    std::vector<SCopyEntry> entries;
    const auto stop = [&](int32_t result) {
        RestoreHidden(entries);
        copyProgress.reset();
        return result;
    };
    try {
        copyProgress = ZTProgress::Create(kInteractiveMode, true);
        ProgressSetMessage(copyProgress, GetHubModuleText(kCopyMessage));
        ProgressSetKind(copyProgress, kIndeterminate);
        ProgressUpdate(copyProgress);
        int64_t total = 0;
        if (const int32_t collected = CollectCopyEntries(entries, total, source); collected != 1) {
            copyProgress.reset();
            return collected;
        }
        ProgressSetRange(copyProgress, total);
        ProgressSetKind(copyProgress, kDeterminate);
        ProgressUpdate(copyProgress);
        std::vector<uint8_t> buffer(kCopyBufferSize);
        int64_t done = 0, lastRefresh = 0;
        bool stopped = false;
        for (SCopyEntry& entry : entries) {
            entry.destination = std::make_shared<ZTString>(DestinationOf(*entry.source, source, destination));
            entry.written = entry.destination;
            if (entry.folder) {
                CreateFolder(*entry.destination);
                SetFileHidden(*entry.destination, true);
                ProgressSetPosition(copyProgress, ++done);
                ProgressUpdate(copyProgress);
                stopped = ProgressIsCancelled(copyProgress);
            } else {
                stopped = CopyFileWithProgress(*entry.destination, *entry.source, buffer, total, done, lastRefresh) == 0;
            }
            if (stopped) break;
            MoveStep("copied");
        }
        if (stopped) {
            ProgressSetPosition(copyProgress, done);
            ProgressUpdate(copyProgress);
            return stop(2);
        }
        ProgressSetPosition(copyProgress, done);
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            CopyTimes(*it->written, *it->source);
            SetFileHidden(*it->written, IsFileHidden(*it->source));
            SetFileReadOnly(*it->written, IsFileReadOnly(*it->source));
        }
        ProgressSetPosition(copyProgress, done);
        ProgressUpdate(copyProgress);
        copyProgress.reset();
        return 1;
    } catch (const ZTException&) {
        return stop(0);
    } catch (const std::bad_alloc&) {
        return stop(0);
    }
}

int32_t RDInfoAreaController::CollectCopyEntries(std::vector<SCopyEntry>& entries, int64_t& total,
                                                 const ZTString& path) {
    if (!PathExists(path)) return 1;
    SCopyEntry entry;
    entry.source = std::make_shared<ZTString>(path);
    entry.folder = IsFolder(path);
    entry.size = entry.folder ? 0 : int64_t(GetFileSizeOfPath(path));
    total += entry.folder ? 1 : entry.size;
    if (copyProgress) {
        ProgressUpdate(copyProgress);
        if (ProgressIsCancelled(copyProgress)) return 2;
    }
    entries.push_back(entry);
    if (!entry.folder) return 1;
    ZTFilePathEnumerator children(path);
    ZTString child;
    while (children.Next(child)) {
        if (IsLinkPath(child)) {
            copyRefusedLink = child;
            throw ZTFileException(303, __FILE__, __LINE__, "a link in the copied tree", child);
        }
        if (const int32_t result = CollectCopyEntries(entries, total, child); result != 1) return result;
    }
    return 1;
}

int32_t RDInfoAreaController::CopyFileWithProgress(const ZTString& destination, const ZTString& source,
                                                   std::vector<uint8_t>& buffer, int64_t /*total*/, int64_t& done,
                                                   int64_t& lastRefresh) {
    ZTFileStream in(source, ZTFileHandle::kOpenExisting, ZTFileHandle::kReadShared, 0);
    ZTFileStream out(destination, ZTFileHandle::kOpenAlways, ZTFileHandle::kWrite,
                     ZTFileHandle::kHidden | ZTFileHandle::kFlushOnClose);
    // An older file at the destination must not keep its tail.
    out.SetSize(0);
    const int64_t size = in.GetSize();
    for (int64_t copied = 0; copied < size;) {
        const int32_t n = int32_t(std::min<int64_t>(int64_t(buffer.size()), size - copied));
        in.Read(buffer.data(), n);
        out.Write(buffer.data(), n);
        copied += n;
        done += n;
        const int64_t now = GetMonotonicMilliseconds();
        if (now >= lastRefresh + kCopyRefreshMs || lastRefresh > now) {
            lastRefresh = now;
            ProgressSetPosition(copyProgress, done);
            ProgressUpdate(copyProgress);
            if (ProgressIsCancelled(copyProgress)) return 0;
        }
    }
    out.Close();
    return 1;
}

} // namespace Zantor::Rhodane

// The move itself: the refusals, the copy under the family's lock, the documents relinked in one unit of
// work of the document catalog, and the new location stored only once everything arrived.
namespace Zantor::Rhodane {

namespace {

constexpr uint32_t kFolderMissingAlert = 0x1600C2;
constexpr uint32_t kTargetTakenAlert = 0x1600BB;
constexpr uint32_t kInUseAlert = 0x1600C1;
constexpr uint32_t kJobAlert = 0x1600C0;
constexpr uint32_t kMovedAlert = 0x1600C6;
constexpr uint32_t kCancelledAlert = 0x1600C4;
constexpr uint32_t kFailedAlert = 0x1600C3;
constexpr uint32_t kRelinkMessage = 0x1600BF;
// The move refused for entries it could not carry (one "%d": how many; the first's path follows).
constexpr uint32_t kUncarriedAlert = 0x1600E2;
constexpr uint32_t kDataFolderName = 0x10085;
constexpr int32_t kWarningIcon = 4, kErrorIcon = 5, kInformationIcon = 2;
constexpr int32_t kReloadCode = 3;
constexpr int32_t kBusyMode = 3;
constexpr double kMoveLockSeconds = 1.0;
constexpr const char* kMoveLockName = "ChangeDataFolderPathProcessLock";
// The partial copy a cut move left, removed by the next start (the path follows on a line of its own).
constexpr uint32_t kCutMoveRemovedAlert = 0x1600E5;
// A cut move finished by the next start because its copy was changed since the relink (the old place follows).
constexpr uint32_t kCutMoveFinishedAlert = 0x1600EA;
// The old folders left where they are (the place follows).
constexpr uint32_t kOldFoldersKeptNotice = 0x1600E3;

void Alert(uint32_t id, int32_t icon) {
    try {
        ShowResourceAlert(id, 1, icon, 0, GetHubModule());
    } catch (...) {
        // Without the hub's package there is nothing to say.
    }
}

// The page's settings other than the two folder paths, stored.
void SaveOtherSettings(const std::shared_ptr<SAppConfig>& current, const std::shared_ptr<SAppConfig>& edited) {
    if (!current || !edited) return;
    CopyAppConfig(current, edited, false);
    WriteAppConfig(current);
}

ZTString Joined(const ZTString& folder, const ZTString& name) {
    ZTString out = folder;
    AppendPath(out, name);
    return out;
}

// A tree this move made, taken away: links are removed themselves and never walked through, and
// read-only entries are made writable first. What refuses stays; the rest still goes.
void RemoveMadeTree(const ZTString& path) noexcept {
    try {
        if (!PathExists(path) && !IsLinkPath(path)) return;
        if (IsFileReadOnly(path)) SetFileReadOnly(path, false);
        if (!IsLinkPath(path) && IsFolder(path)) {
            ZTFilePathEnumerator children(path);
            ZTString child;
            while (children.Next(child)) RemoveMadeTree(child);
            RemoveFolder(path);
        } else if (IsLinkPath(path) && IsFolder(path)) {
            RemoveFolder(path);
        } else {
            DeleteFile(path);
        }
    } catch (const ZTException&) {
        // Left in place; the move reports its failure anyway.
    }
}

// Put in the target while a move fills it and taken away once the new location is stored: roots found
// beside it were left by a move that was cut short, and are the move's to replace.
constexpr const char* kMoveMarkerName = "DataFolderMove.pending";

ZTString MoveMarkerOf(const ZTString& target) { return Joined(target, ZTString(kMoveMarkerName)); }

void WriteMoveMarker(const ZTString& target) {
    ZTFileHandle marker(MoveMarkerOf(target), ZTFileHandle::kOpenAlways, ZTFileHandle::kWrite, 0);
    if (!marker.Close()) throw ZTFileException(1, __FILE__, __LINE__, "the move's marker", target);
}

// Kept in the default data folder, which no move carries, from before anything is made at the target until
// the move was told: a start that finds it knows where a move cut short by a kill or a power loss left its
// copy. It is an operation record, so a kill while it is written leaves the state before or after. Its state
// tells whether the move made the target folder, names it, and gives the step: copying, then relinking once the
// copy is whole (the catalog's records may come to name the copy), then relinked with the copy's print as the
// relink left it, written before the relink's unit of work is committed. A record of the earlier plain form
// (the flag, the target, an optional "relinking" line) is still read.
constexpr const char* kMoveRecordName = "DataFolderMove.target";
constexpr const char* kMoveRecordKind = "data folder move";
constexpr const char* kCopyingStep = "copying";
constexpr const char* kRelinkingStep = "relinking";
constexpr const char* kRelinkedStep = "relinked";

ZTString MoveRecordPath() {
    ZTString root;
    GetNamedString(DefaultDataFolder.Get(), root);
    if (IsEmpty(root)) throw ZTException(2, __FILE__, __LINE__, "no default data folder");
    return Joined(root, ZTString(kMoveRecordName));
}

// The entry at the record's name, if any, is spelt as the record is: a case twin kept there is someone
// else's, never written over or taken away.
bool IsOwnRecordName(const ZTString& path) {
    w32c::ResolvedPath where;
    if (!w32c::ResolvePath(path.GetView(), where)) return false;
    if (!where.exists) return true;
    const size_t slash = where.unixPath.rfind('/');
    return slash != std::string::npos && where.unixPath.compare(slash + 1, std::string::npos, kMoveRecordName) == 0;
}

struct SMoveState {
    ZTString target;
    bool targetMade = false;
    std::string step = kCopyingStep;
    // The copy's roots as the relink left them (CopyPrint), from the relinked step on.
    std::string copyPrint;

    std::string Text() const {
        std::string text = ZTOperationRecord::Line("made", targetMade ? "1" : "0") +
                           ZTOperationRecord::Line("target", ZTOperationRecord::PathText(target)) +
                           ZTOperationRecord::Line("step", step);
        if (!copyPrint.empty()) text += ZTOperationRecord::Line("copy", copyPrint);
        return text;
    }
};

// Made on disk before the target is touched, so that a power loss cannot leave a copy no record names; a
// record or anything else standing at its place refuses the move.
std::unique_ptr<ZTOperationRecord> BeginMoveRecord(const SMoveState& state) {
    const ZTString path = MoveRecordPath();
    if (!IsOwnRecordName(path)) throw ZTFileException(1, __FILE__, __LINE__, "the move's record", path);
    return std::make_unique<ZTOperationRecord>(path, kMoveRecordKind, state.Text());
}

// The earlier plain form: false for anything but a regular file of it.
bool ReadPlainMoveRecord(const ZTString& recordPath, SMoveState& out) {
    if (IsLinkPath(recordPath) || !PathExists(recordPath) || IsFolder(recordPath)) return false;
    ZTData bytes;
    ReadFileContent(bytes, recordPath, 1 << 16);
    const uint8_t* b = bytes.GetBytes();
    if (bytes.GetSize() < 3 || (b[0] != '0' && b[0] != '1') || b[1] != '\n' || !IsValidUTF8(b + 2, bytes.GetSize() - 2))
        return false;
    out.targetMade = b[0] == '1';
    const std::string rest(reinterpret_cast<const char*>(b + 2), bytes.GetSize() - 2);
    const size_t end = rest.find('\n');
    const std::string step = end == std::string::npos ? std::string() : rest.substr(end + 1);
    if (!step.empty() && step != kRelinkingStep) return false;
    out.step = step.empty() ? kCopyingStep : kRelinkingStep;
    UTF8ToString(out.target, b + 2, end == std::string::npos ? rest.size() : end);
    return !IsRelativePath(out.target);
}

enum class LeftMove { kNone, kRead, kUnreadable, kHeld };

// The record a move cut short left, taken over into taken when it is of the operation record's form.
LeftMove ReadMoveRecord(const ZTString& recordPath, SMoveState& out, std::unique_ptr<ZTOperationRecord>& taken) {
    if (!IsOwnRecordName(recordPath)) return LeftMove::kNone;
    switch (ZTOperationRecord::TakeLeft(taken, recordPath, kMoveRecordKind)) {
    case ZTOperationRecord::Left::kNone: return LeftMove::kNone;
    case ZTOperationRecord::Left::kHeld: return LeftMove::kHeld;
    case ZTOperationRecord::Left::kForeign:
        return ReadPlainMoveRecord(recordPath, out) ? LeftMove::kRead : LeftMove::kUnreadable;
    case ZTOperationRecord::Left::kTaken: break;
    }
    const std::string made = taken->GetValue("made"), step = taken->GetValue("step");
    out.target = ZTOperationRecord::PathFromText(taken->GetValue("target"));
    out.targetMade = made == "1";
    out.step = step;
    out.copyPrint = taken->GetValue("copy");
    const bool known = step == kCopyingStep || step == kRelinkingStep || (step == kRelinkedStep && !out.copyPrint.empty());
    if ((made != "0" && made != "1") || !known || IsEmpty(out.target) || IsRelativePath(out.target))
        return LeftMove::kUnreadable;
    return LeftMove::kRead;
}

// The copy's roots as they lie, folded into one print: each entry's path, kind, size, last write, last change
// and file number. A program's save into the copy (a new file, a file replaced or written in place) changes
// it, also one that sets the last-write time back, as no program can set the last change.
std::string CopyPrint(const std::vector<ZTString>& roots) {
    // FNV-1a: stable across runs and builds, as a print a later build compares must be.
    uint64_t hash = 0xcbf29ce484222325ull;
    const auto fold = [&hash](const void* bytes, size_t size) {
        for (size_t i = 0; i < size; ++i) hash = (hash ^ static_cast<const uint8_t*>(bytes)[i]) * 0x100000001b3ull;
    };
    uint64_t entries = 0;
    for (const ZTString& root : roots) {
        for (const auto& [relative, st] : w32c::RecordTree(root.GetView())) {
            const int64_t facts[] = {int64_t(st.st_mode & S_IFMT), int64_t(st.st_size), int64_t(st.st_mtim.tv_sec),
                                     int64_t(st.st_mtim.tv_nsec), int64_t(st.st_ctim.tv_sec),
                                     int64_t(st.st_ctim.tv_nsec), int64_t(st.st_ino)};
            fold(relative.data(), relative.size() + 1);
            fold(facts, sizeof facts);
            ++entries;
        }
        fold("/", 1);
    }
    char text[48];
    std::snprintf(text, sizeof text, "%llu-%016llx", static_cast<unsigned long long>(entries),
                  static_cast<unsigned long long>(hash));
    return text;
}

// The record back at the relinking step without the copy's print, before a copy it names is taken away: false
// when it cannot be written (the record is as before or without the print).
bool GiveUpCopyPrint(ZTOperationRecord& record, SMoveState& state) {
    if (state.copyPrint.empty()) return true;
    state.step = kRelinkingStep;
    state.copyPrint.clear();
    try {
        record.Write(state.Text());
        return true;
    } catch (const ZTException&) {
        return false;
    }
}

void RemoveMoveRecord() noexcept;

// The record left by a move to the same target that was cut short in its copy, which names only what a move
// there clears and copies again (out: whether that move made the target).
bool ReadLeftCopyRecordFor(const ZTString& target, SMoveState& left) {
    const ZTString path = MoveRecordPath();
    if (!PathExists(path) && !IsLinkPath(path)) return false;
    std::unique_ptr<ZTOperationRecord> taken;
    return ReadMoveRecord(path, left, taken) == LeftMove::kRead && left.step == kCopyingStep &&
           ZTString::IsEqual(left.target, target);
}

bool IsLeftCopyRecordFor(const ZTString& target) {
    SMoveState left;
    return ReadLeftCopyRecordFor(target, left);
}

// Such a record taken away (made: whether its move made the target). Any other record stays for a start.
void ClearLeftCopyRecord(const ZTString& target, bool& made) {
    SMoveState left;
    if (!ReadLeftCopyRecordFor(target, left)) return;
    made = left.targetMade;
    RemoveMoveRecord();
}

void RemoveMoveRecord() noexcept {
    try {
        // A folder kept under the record's name is no record, and nothing in it is the move's.
        const ZTString path = MoveRecordPath();
        if (IsOwnRecordName(path) && (IsLinkPath(path) || (PathExists(path) && !IsFolder(path)))) RemoveMadeTree(path);
    } catch (const ZTException&) {
        // Without a default data folder no record was written.
    }
}

// The record taken away when the move ends, whichever way.
struct SMoveRecord {
    SMoveRecord(const SMoveRecord&) = delete;
    SMoveRecord& operator=(const SMoveRecord&) = delete;
    SMoveRecord() = default;
    ~SMoveRecord() {
        if (!kept) RemoveMoveRecord();
    }
    // Left for a later start, which tries again.
    bool kept = false;
};

// What a move that did not complete made at the new place: the roots it copied into, its marker, and the
// target folder when the move created it (only when nothing else is left in it).
struct SMadeAtTarget {
    ZTString target;
    bool targetMade = false;
    std::vector<ZTString> roots;

    // The record goes last: a kill before leaves it naming what is still to go.
    void Remove() const noexcept {
        for (const ZTString& root : roots) RemoveMadeTree(root);
        RemoveMadeTree(MoveMarkerOf(target));
        try {
            if (targetMade && PathExists(target)) RemoveFolder(target);
        } catch (const ZTException&) {
            // A target something else was put into stays.
        }
        RemoveMoveRecord();
    }
};

ZTString LastComponent(const ZTString& path) {
    ZTString name;
    GetFileName(name, path);
    return name;
}

// Either place is the other or lies inside it.
bool Nests(const ZTString& a, const ZTString& b) { return LeadsInto(a, b) || LeadsInto(b, a); }

// One document package of the new place whose document folder pointed into the old place.
struct SRelink {
    ZTString folder;
    ZTString documentFolder;
    // False when the folder file already says it (a relink back into the old place).
    bool rewrite = true;
    ZTDocumentModifier record;
};

// The catalog's record of the package by its catalog uuid, looked for as an ordinary entry, then as the
// two kinds of placeholder. A catalog that could not be read throws: a package whose record was not seen
// would keep pointing into the old place.
bool FindPackageRecord(ZTDocumentModifier& out, const std::shared_ptr<ZTDocumentManager>& manager,
                       const ZTString& catalogUuid) {
    for (const int32_t alias : {1, 101, 201}) {
        ZTDocumentSetAttribute attribute;
        attribute.SetCatalogUuid(&catalogUuid);
        attribute.SetAlias(alias);
        ZTDocumentEnumerator enumerator(manager);
        enumerator.SetAttribute(attribute);
        const ZTDocumentEnumerator::Lookup found = enumerator.NextOrUnread(out, true);
        if (found == ZTDocumentEnumerator::Lookup::kUnread)
            throw ZTException(0, __FILE__, __LINE__, "the document catalog could not be read");
        if (found == ZTDocumentEnumerator::Lookup::kFound) return true;
    }
    return false;
}

// What a package needs, or false when it is left as it is; throws when its record could not be looked for.
bool PlanRelink(SRelink& out, const std::shared_ptr<ZTDocumentManager>& manager, const ZTString& folder,
                const ZTString& newRoot, const ZTString& oldRoot, const ZTString& oldDownload) {
    ZTString text;
    if (!ReadDocumentFolderFile(folder, text)) return false;
    if (!Contains(text, oldDownload) || !Contains(text, oldRoot)) return false;
    SRange hit;
    if (!ZTString::FindInWhole(hit, text, oldRoot)) return false;
    const ZTString stored = text;
    text.Replace(hit, newRoot);
    out.rewrite = !ZTString::IsEqual(text, stored);
    ZTCatalogData catalog;
    ZTString path = folder;
    SCatalogInfo info;
    if (catalog.Open(&path, 1, ZTString()) != 1 || !InitCatalogInfo(info) || !catalog.ReadCatalogInfo(info, ZTString()))
        return false;
    if (!info.catalogUuid || !FindPackageRecord(out.record, manager, *info.catalogUuid)) return false;
    out.folder = folder;
    out.documentFolder = text;
    return true;
}

void ApplyRelink(ZTDocumentManager& manager, const SRelink& relink) {
    std::shared_ptr<ZTDocumentModel> model = manager.MakeModel(relink.record, false);
    if (!model) throw ZTException(0, __FILE__, __LINE__, "the document's record has no package");
    ZTCatalogData catalog;
    ZTString path = relink.folder;
    SCatalogInfo info;
    if (catalog.Open(&path, 1, ZTString()) != 1 || !InitCatalogInfo(info) || !catalog.ReadCatalogInfo(info, ZTString()))
        throw ZTException(0, __FILE__, __LINE__, "the package's catalog cannot be read");
    if (relink.rewrite) WriteDocumentFolderFile(relink.folder, relink.documentFolder);
    ZTString dataPath;
    catalog.GetMainDataPath(dataPath);
    model->SetDocumentPath(dataPath);
    if (manager.UpdateDocumentFrom(*model, catalog, info, relink.record, false, -1) != 1)
        throw ZTException(0, __FILE__, __LINE__, "the document's record cannot be written");
}

} // namespace

int32_t RDInfoAreaController::RelinkMovedDocuments(const std::shared_ptr<ZTDocumentManager>& manager,
                                                   const std::shared_ptr<ZTProgress>& progress,
                                                   const ZTString& newRoot, const ZTString& oldRoot,
                                                   const std::function<void()>& beforeCommit) {
    if (!manager) return 0;
    try {
        ZTStringList folders;
        ZTDocumentManager::CollectDocumentFolders(Joined(newRoot, ZTString("Document")), folders);
        ProgressSetRange(progress, int64_t(folders.size()));
        ProgressSetKind(progress, kDeterminate);
        const ZTString oldDownload = Joined(Joined(oldRoot, ZTString("Document")), ZTString("DocumentDownload"));
        // Everything is looked up first, while a cancel still leaves nothing changed.
        std::vector<SRelink> relinks;
        int64_t number = 0;
        for (const auto& folder : folders) {
            ProgressSetPosition(progress, ++number);
            ProgressUpdate(progress);
            if (ProgressIsCancelled(progress)) return 2;
            if (!folder) continue;
            SRelink relink;
            if (PlanRelink(relink, manager, *folder, newRoot, oldRoot, oldDownload)) relinks.push_back(std::move(relink));
        }
        if (relinks.empty()) {
            if (beforeCommit) beforeCommit();
            return 1;
        }
        // One unit of work: a record that cannot be written undoes the others.
        const bool written = manager->GetConnections().WriteInOwnOpen(false, [&](ZTDB&) {
            for (const SRelink& relink : relinks) ApplyRelink(*manager, relink);
            if (beforeCommit) beforeCommit();
        });
        return written ? 1 : 0;
    } catch (const ZTException&) {
        return 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

namespace {

// The data folder a move leaves: the stored location, or the default one the document root lies in.
ZTString PreviousRoot(const SAppConfig& config, const ZTString& documentRoot) {
    ZTString root = config.dataFolderPath;
    if (root.GetLength() == 0) GetParentPath(root, documentRoot);
    return root;
}

// What a whole move does once its copy is relinked, done by a start: the new location stored with the old one
// as the previous, the marker taken away and the folders registered there; the old folders stay, and are told.
void FinishCutMove(const std::shared_ptr<SAppConfig>& stored, const ZTString& target, const ZTString& previous,
                   const std::shared_ptr<ZTDocumentManager>& documents) {
    stored->oldDataFolderPath = previous;
    stored->dataFolderPath = target;
    WriteAppConfig(stored);
    RemoveMadeTree(MoveMarkerOf(target));
    RegisterDataFolders();
    if (documents) documents->ReleaseAllModels();
    ShowMaintenanceAlertNaming(kCutMoveFinishedAlert, kInformationIcon, previous);
}

} // namespace

void SweepLeftDataFolderMove(const std::shared_ptr<ZTDocumentManager>& documents) {
    try {
        const ZTString recordPath = MoveRecordPath();
        if (!PathExists(recordPath) && !IsLinkPath(recordPath)) return;
        // A move that runs in another process of the family holds the lock, and its record is its own.
        ZTInterProcessLock lock{ZTString(kMoveLockName)};
        if (!lock.TimedLock(false, ZTTimeSecond(0.0))) return;
        struct SUnlock {
            ZTInterProcessLock& lock;
            ~SUnlock() { lock.Unlock(false); }
        } unlock{lock};
        SMoveRecord record;
        std::unique_ptr<ZTOperationRecord> taken;
        SMoveState state;
        switch (ReadMoveRecord(recordPath, state, taken)) {
        case LeftMove::kNone:
        case LeftMove::kHeld: record.kept = true; return;
        case LeftMove::kUnreadable:
            record.kept = true;
            // A file of the record's name that does not read as one (damaged, or a record of a later build) may
            // stand for a copy the catalog's records name: nothing is taken away, and it stays and is told.
            if (!IsLinkPath(recordPath) && PathExists(recordPath) && !IsFolder(recordPath))
                ShowMaintenanceAlertNaming(kFailedAlert, kErrorIcon, recordPath);
            return;
        case LeftMove::kRead: break;
        }
        SMadeAtTarget made;
        made.target = state.target;
        made.targetMade = state.targetMade;
        const std::string& step = state.step;
        const bool mayBeNamed = step == kRelinkingStep || step == kRelinkedStep;
        const ZTString& target = made.target;
        std::shared_ptr<SAppConfig> stored;
        LoadAppConfig(stored);
        ZTString materialRoot, documentRoot, dataRoot;
        GetNamedString(MaterialFolder.Get(), materialRoot);
        GetNamedString(DocumentFolder.Get(), documentRoot);
        GetNamedString(DefaultDataFolder.Get(), dataRoot);
        const bool storedAtTarget = stored && ZTString::IsEqual(stored->dataFolderPath, target);
        const ZTString marker = MoveMarkerOf(target);
        // A move's target always bears the data folder's name: a record naming another folder (cut short, or
        // not a move's) vouches for nothing; nor does it for a target holding or inside the library's places.
        const auto vouched = [&] {
            if (!ZTString::IsEqual(LastComponent(target), GetHubModuleText(kDataFolderName), kStringFoldCase)) return false;
            if (IsLinkPath(target) || !PathExists(target) || !IsFolder(target)) return false;
            return !IsLinkPath(marker) && PathExists(marker) && !IsFolder(marker);
        };
        const auto apart = [&] {
            if (!stored || IsEmpty(materialRoot) || IsEmpty(documentRoot)) return false;
            for (const ZTString& place : {materialRoot, documentRoot, dataRoot, stored->dataFolderPath})
                if (!IsEmpty(place) && Nests(target, place)) return false;
            return true;
        };
        // The catalog's records named the copy once the relink committed, and a program may have saved into it
        // since: a copy that is no longer as the relink left it holds that work, so the move is finished.
        if (step == kRelinkedStep && !storedAtTarget && vouched() && apart()) {
            std::vector<ZTString> roots;
            for (const ZTString& root : {materialRoot, documentRoot}) roots.push_back(Joined(target, LastComponent(root)));
            // A root taken away since is a change too: the print of what is left differs.
            const auto walkable = [](const ZTString& r) { return !IsLinkPath(r) && (!PathExists(r) || IsFolder(r)); };
            if (std::all_of(roots.begin(), roots.end(), walkable) && CopyPrint(roots) != state.copyPrint)
                return FinishCutMove(stored, target, PreviousRoot(*stored, documentRoot), documents);
        }
        // The catalog's records may name the copy, whatever became of it since: they are pointed back into the
        // library's place first, which only makes them say what its own packages say. A catalog that cannot be
        // written now keeps the copy and the record for a later start.
        if (mayBeNamed && !storedAtTarget) {
            if (!stored || IsEmpty(documentRoot) || !documents) {
                record.kept = true;
                return;
            }
            ZTString oldRoot;
            GetParentPath(oldRoot, documentRoot);
            if (RDInfoAreaController::RelinkMovedDocuments(documents, nullptr, oldRoot, oldRoot) != 1) {
                record.kept = true;
                // The copy stays, and the user is told where.
                return ShowMaintenanceAlertNaming(kFailedAlert, kErrorIcon, target);
            }
            documents->ReleaseAllModels();
            // The copy may go now: the print would take a copy part taken away by a start killed in its removal
            // for work saved there, so the record gives it up first.
            if (taken && !GiveUpCopyPrint(*taken, state)) {
                record.kept = true;
                return ShowMaintenanceAlertNaming(kFailedAlert, kErrorIcon, target);
            }
        }
        if (!ZTString::IsEqual(LastComponent(target), GetHubModuleText(kDataFolderName), kStringFoldCase)) return;
        if (IsLinkPath(target) || !PathExists(target) || !IsFolder(target)) return;
        const bool marked = vouched();
        // A kill after the new location was stored: that folder is the library now, and only its marker is left.
        // The old folders, which the quit of a whole move recycles, stay, and the user is told where.
        if (mayBeNamed && storedAtTarget) {
            if (marked) RemoveMadeTree(marker);
            if (!IsEmpty(stored->oldDataFolderPath) && PathExists(stored->oldDataFolderPath))
                ShowMaintenanceAlertNaming(kOldFoldersKeptNotice, kInformationIcon, stored->oldDataFolderPath);
            return;
        }
        // A folder the move made and had not marked yet, or whose marker a start's own removal of the copy took
        // before a kill, holds nothing of it: it goes while it is empty.
        if (!marked) {
            if (!made.targetMade) return;
            // A folder something was put into is not the move's alone, and stays.
            if (RemoveFolder(target) != kPathRemoved) return;
            return ShowMaintenanceAlertNaming(kCutMoveRemovedAlert, kInformationIcon, target);
        }
        if (!apart()) return;
        for (const ZTString& root : {materialRoot, documentRoot})
            if (const ZTString at = Joined(target, LastComponent(root)); !IsLinkPath(at)) made.roots.push_back(at);
        made.Remove();
        ShowMaintenanceAlertNaming(kCutMoveRemovedAlert, kInformationIcon, target);
    } catch (...) {
        // What cannot be looked at stays; a later move to the same folder clears it.
    }
}

void RDInfoAreaController::ChangeDataFolderPath(const ZTString& newPath) {
    const LibraryOperation operation;
    if (!PathExists(newPath)) return Alert(kFolderMissingAlert, kWarningIcon);
    if (!currentConfig || !editedConfig) return;
    const std::shared_ptr<SAppConfig> current = currentConfig, edited = editedConfig;
    edited->dataFolderPath = newPath;
    const ZTString standardName = GetHubModuleText(kDataFolderName);
    bool create = false;
    if (!ZTString::IsEqual(LastComponent(newPath), standardName, kStringFoldCase)) {
        AppendPath(edited->dataFolderPath, standardName);
        create = true;
    }
    const ZTString target = edited->dataFolderPath;
    // The current folder holds the roots too, so it is recognised before the check for taken roots.
    if (ZTString::IsEqual(target, current->dataFolderPath, kStringFoldCase)) {
        WriteAppConfig(edited);
        return PostCodeEvent2(kReloadCode);
    }
    ZTString materialRoot, documentRoot;
    try {
        GetNamedString(MaterialFolder.Get(), materialRoot);
        GetNamedString(DocumentFolder.Get(), documentRoot);
    } catch (const ZTException&) {
        return Alert(kFailedAlert, kErrorIcon);
    }
    // A target around or inside the library would copy the copy into itself, and the old place's
    // clean-up would take the new one with it.
    const bool leftByCutMove = PathExists(MoveMarkerOf(target)) && !IsFolder(MoveMarkerOf(target));
    if (Nests(target, materialRoot) || Nests(target, documentRoot) || Nests(target, current->dataFolderPath) ||
        (!leftByCutMove &&
         (PathExists(Joined(target, ZTString("Material"))) || PathExists(Joined(target, ZTString("Document")))))) {
        Alert(kTargetTakenAlert, kWarningIcon);
        return SaveOtherSettings(current, edited);
    }
    if (IsAnySiblingRunning()) {
        Alert(kInUseAlert, kWarningIcon);
        return SaveOtherSettings(current, edited);
    }
    if (const auto jobs = GetJobManagementController(); jobs && jobs->IsAnyJobWaitingOrRunning()) {
        Alert(kJobAlert, kWarningIcon);
        return SaveOtherSettings(current, edited);
    }
    // An import cut short is settled first: its record beside the material folder stays behind, while the
    // store it names would go with the copy.
    if (ZTString standing; !SettleFolderTagImportBeforeMove(standing)) {
        ShowMaintenanceAlertNaming(kFailedAlert, kErrorIcon, standing);
        return SaveOtherSettings(current, edited);
    }
    // A record another cut move left is settled as a start settles it, and told: this move's record takes its
    // place. One that names a copy into this same target is this move's to clear.
    if (!IsLeftCopyRecordFor(target)) {
        std::shared_ptr<SAppConfig> before, after;
        LoadAppConfig(before);
        const auto documentModel = GetDocumentManageModel();
        const auto documents = documentModel ? documentModel->GetManager() : nullptr;
        SweepLeftDataFolderMove(documents);
        LoadAppConfig(after);
        // A settle that finished the cut move made its copy the library: this move, planned from the place
        // before, would clear that copy or store the old place again. It stops, keeping the other settings,
        // and the hub reads the library from its new place.
        if (after && (!before || !ZTString::IsEqual(before->dataFolderPath, after->dataFolderPath))) {
            SaveOtherSettings(after, edited);
            currentConfig.reset();
            editedConfig.reset();
            if (const auto materialModel = GetMaterialManageModel())
                if (const auto materials = materialModel->GetManager()) {
                    materials->ClearModels();
                    materials->SendMaterialsReloadEvent();
                }
            if (documents) documents->NotifyCatalogChanged();
            SendToFamilyWindows(ZTString("ChangeDataFolderPathMessage"));
            return PostCodeEvent2(kReloadCode);
        }
    }
    // Entries the copy cannot carry (names the listings cannot show, a second name folding like another,
    // links) would stay behind or be overwritten by their twin: the move is refused before anything is made.
    for (const ZTString& root : {materialRoot, documentRoot}) {
        if (const auto uncarried = w32c::FindUncarriedEntries(root.GetView(), w32c::kCarryWhole); uncarried.count > 0) {
            ShowUncarriedAlert(kUncarriedAlert, kWarningIcon, uncarried);
            return SaveOtherSettings(current, edited);
        }
    }
    // Another process of the family moving the same data holds the lock: the user is told, not left
    // without an answer.
    std::unique_ptr<ZTInterProcessLock> lock;
    try {
        lock = std::make_unique<ZTInterProcessLock>(ZTString(kMoveLockName));
        if (!lock->TimedLock(false, ZTTimeSecond(kMoveLockSeconds))) lock.reset();
    } catch (const ZTException&) {
        lock.reset();
    }
    if (!lock) return Alert(kInUseAlert, kWarningIcon);
    struct SUnlock {
        ZTInterProcessLock& lock;
        ~SUnlock() { lock.Unlock(false); }
    } unlock{*lock};

    SMadeAtTarget made;
    made.target = target;
    SMoveRecord record;
    SMoveState state;
    std::unique_ptr<ZTOperationRecord> moveRecord;
    try {
        bool madeBefore = false;
        ClearLeftCopyRecord(target, madeBefore);
        made.targetMade = (create && !PathExists(target)) || madeBefore;
        state.target = target;
        state.targetMade = made.targetMade;
        moveRecord = BeginMoveRecord(state);
        MoveStep("recorded");
    } catch (const ZTException&) {
        // Nothing was made at the target, and what a cut move left there keeps its marker; a record standing at
        // the record's place is a later start's.
        record.kept = !moveRecord;
        return Alert(kFailedAlert, kErrorIcon);
    }
    try {
        if (made.targetMade) CreateFolderTree(target);
        MoveStep("made");
    } catch (const ZTException&) {
        made.Remove();
        return Alert(kFailedAlert, kErrorIcon);
    }
    const ZTString newMaterialRoot = Joined(target, LastComponent(materialRoot));
    const ZTString newDocumentRoot = Joined(target, LastComponent(documentRoot));
    for (const ZTString& root : {newMaterialRoot, newDocumentRoot})
        if (leftByCutMove || !PathExists(root)) made.roots.push_back(root);

    // What a cut move left goes first; a move that does not complete takes away what it copied, so that
    // asking again finds the target free.
    try {
        if (leftByCutMove)
            for (const ZTString& root : made.roots) RemoveMadeTree(root);
        WriteMoveMarker(target);
        MoveStep("marked");
        for (const ZTString& root : made.roots)
            if (PathExists(root)) throw ZTFileException(1, __FILE__, __LINE__, "a root left at the target", root);
    } catch (const ZTException&) {
        made.Remove();
        Alert(kFailedAlert, kErrorIcon);
        return SaveOtherSettings(current, edited);
    }
    // What the copy is about to carry, as it stands: the quit gives up nothing written or changed since.
    std::vector<std::pair<ZTString, std::shared_ptr<const w32c::TreeRecord>>> carried;
    for (const ZTString& root : {materialRoot, documentRoot})
        carried.emplace_back(root, std::make_shared<const w32c::TreeRecord>(w32c::RecordTree(root.GetView())));
    int32_t copied = CopyFolderTree(newMaterialRoot, materialRoot);
    if (copied == 1) copied = CopyFolderTree(newDocumentRoot, documentRoot);
    if (copied != 1) {
        const ZTString refusedLink = copyRefusedLink;
        made.Remove();
        SaveOtherSettings(current, edited);
        currentConfig.reset();
        editedConfig.reset();
        if (!IsEmpty(refusedLink)) ShowMaintenanceAlertNaming(kFailedAlert, kErrorIcon, refusedLink);
        else Alert(copied == 2 ? kCancelledAlert : kFailedAlert, copied == 2 ? kWarningIcon : kErrorIcon);
        return PostCodeEvent2(kReloadCode);
    }

    const auto materialModel = GetMaterialManageModel();
    const auto documentModel = GetDocumentManageModel();
    const auto materials = materialModel ? materialModel->GetManager() : nullptr;
    const auto documents = documentModel ? documentModel->GetManager() : nullptr;
    if (!materials || !documents) {
        made.Remove();
        Alert(kFailedAlert, kErrorIcon);
        return SaveOtherSettings(current, edited);
    }
    const ZTString previous = edited->oldDataFolderPath;
    const ZTString oldRoot = PreviousRoot(*current, documentRoot);
    edited->oldDataFolderPath = oldRoot;
    // From here the catalog's records may come to name the copy before the new location is stored: a start
    // after a kill points them back into the old place before it takes the copy away.
    try {
        state.step = kRelinkingStep;
        moveRecord->Write(state.Text());
        MoveStep("relinking");
    } catch (const ZTException&) {
        made.Remove();
        Alert(kFailedAlert, kErrorIcon);
        return SaveOtherSettings(current, edited);
    }
    int32_t relinked = 0;
    {
        const auto busy = ZTProgress::Create(kBusyMode, false);
        const auto progress = ZTProgress::Create(kInteractiveMode, true);
        ProgressSetMessage(progress, GetHubModuleText(kRelinkMessage));
        ProgressSetKind(progress, kIndeterminate);
        // The records are read and written against the new roots, which this process alone sees until
        // the new location is stored; a failure puts the stored roots back.
        try {
            RegisterFoldersUnder(target);
            // Once committed, the records name the copy, and another program may save into it: the record first
            // holds the copy as the relink left it, so that a start can tell such work from an untouched copy.
            relinked = RelinkMovedDocuments(documents, progress, target, oldRoot, [&] {
                state.step = kRelinkedStep;
                state.copyPrint = CopyPrint({newMaterialRoot, newDocumentRoot});
                moveRecord->Write(state.Text());
            });
            MoveStep("relinked");
        } catch (const ZTException&) {
            relinked = 0;
        }
    }
    // What the registration put right of a restore cut short at the target is told, as a start tells it.
    try {
        NoticeRecoveredRestore();
    } catch (const ZTException&) {
        // A notice that cannot be shown changes nothing of the move; what it names is put right already.
    }
    if (relinked != 1) {
        edited->oldDataFolderPath = previous;
        RegisterDataFolders();
        // Models read during the relink are read again from the unchanged catalog.
        documents->ReleaseAllModels();
        // The print the relink's undone unit left in the record would take a copy part taken away for work
        // saved there: the record gives it up first, or the whole copy stays for the start, which undoes it.
        if (!GiveUpCopyPrint(*moveRecord, state)) {
            record.kept = true;
            Alert(kFailedAlert, kErrorIcon);
            return SaveOtherSettings(current, edited);
        }
        made.Remove();
        Alert(kFailedAlert, kErrorIcon);
        return SaveOtherSettings(current, edited);
    }
    ++dataFolderMoveCount;
    carriedTrees = std::move(carried);
    WriteAppConfig(edited);
    MoveStep("stored");
    RemoveMadeTree(MoveMarkerOf(target));
    MoveStep("unmarked");
    currentConfig.reset();
    editedConfig.reset();
    RegisterDataFolders();
    materials->ClearModels();
    materials->SendMaterialsReloadEvent();
    documents->ReleaseAllModels();
    documents->NotifyCatalogChanged();
    SendToFamilyWindows(ZTString("ChangeDataFolderPathMessage"));
    Alert(kMovedAlert, kInformationIcon);
    // Until the user was told, a start tells where the old folders stayed.
    RemoveMoveRecord();
    MoveStep("unrecorded");
    PostCodeEvent2(kReloadCode);
}

} // namespace Zantor::Rhodane
