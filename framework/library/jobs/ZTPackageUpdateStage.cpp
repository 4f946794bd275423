#include "framework/library/jobs/ZTPackageUpdateStage.h"

#include <atomic>
#include <charconv>
#include <string>
#include <string_view>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/PackageFileOperations.h"
#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/catalog/ZTCatalogData.h"

namespace Zantor {

namespace {

std::atomic<int32_t> gFailMove{-1};
std::function<void(size_t)> gCommitStepHook;

struct SMoveRefused {};

constexpr char kManifestName[] = "manifest";
constexpr char kManifestDraftName[] = "manifest.new";
constexpr char kManifestHeader[] = "package-update-stage 1";
constexpr char kMoveEntry = 'M';
constexpr char kRemovalEntry = 'R';
constexpr char kExtraFolderEntry = 'F';
// More entries than any package holds: a manifest naming more is not one this code wrote.
constexpr size_t kManifestEntryLimit = 1000000;

// One file of a commit as its manifest keeps it: the new file is "new\<index>", the old one is moved
// to "old\<index>".
struct SManifestEntry {
    char kind = kMoveEntry;
    size_t index = 0;
    ZTString final;
};

void CommitStep(size_t step) {
    if (gCommitStepHook) gCommitStepHook(step);
}

ZTString Numbered(const ZTString& folder, size_t n) {
    ZTString path(folder);
    AppendPath(path, ZTString(std::to_string(n).c_str()));
    return path;
}

bool Exists(const ZTString& path) noexcept {
    try {
        return PathExists(path);
    } catch (...) {
        return false;
    }
}

bool IsFile(const ZTString& path) noexcept {
    try {
        return PathExists(path) && !IsFolder(path) && !IsLinkPath(path);
    } catch (...) {
        return false;
    }
}

ZTString NewCopyOf(const ZTString& stage, size_t index) { return Numbered(JoinedPath(stage, {"new"}), index); }

ZTString OldCopyOf(const ZTString& stage, size_t index) { return Numbered(JoinedPath(stage, {"old"}), index); }

void AppendUtf8(std::string& out, const ZTString& text) {
    ZTData bytes;
    StringToUTF8(bytes, text);
    out.append(reinterpret_cast<const char*>(bytes.GetBytes()), size_t(bytes.GetSize()));
}

// Written beside its final name, flushed to the disk, then renamed over it (the rename syncs the folder):
// a manifest is there whole or not at all.
bool WriteManifest(const ZTString& stage, const ZTString& extraFolder, const std::vector<SManifestEntry>& entries) {
    std::string text(kManifestHeader);
    text += '\n';
    if (!IsEmpty(extraFolder)) {
        text += kExtraFolderEntry;
        text += '\t';
        AppendUtf8(text, extraFolder);
        text += '\n';
    }
    for (const SManifestEntry& e : entries) {
        text += e.kind;
        text += '\t';
        text += std::to_string(e.index);
        text += '\t';
        AppendUtf8(text, e.final);
        text += '\n';
    }
    const ZTString draft = JoinedPath(stage, {kManifestDraftName});
    try {
        ZTFileHandle file(draft, ZTFileHandle::kOpenAlways, ZTFileHandle::kWrite, ZTFileHandle::kFlushOnClose);
        if (!file.SetSize(0) || file.Write(text.data(), int32_t(text.size())) != int32_t(text.size()) || !file.Close())
            return false;
        ReplaceFile(JoinedPath(stage, {kManifestName}), draft);
        return true;
    } catch (const ZTException&) {
        return false;
    }
}

// False for a manifest this code did not write whole, or one naming a file outside the package and the
// folder it allowed.
bool ReadManifest(const ZTString& stage, const ZTString& packageFolder, std::vector<SManifestEntry>& entries) {
    ZTData bytes;
    ReadFileContent(bytes, JoinedPath(stage, {kManifestName}));
    const std::string_view text(reinterpret_cast<const char*>(bytes.GetBytes()), size_t(bytes.GetSize()));
    size_t start = 0;
    bool header = true;
    ZTString extraFolder;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string_view::npos) return false;
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (header) {
            if (line != kManifestHeader) return false;
            header = false;
            continue;
        }
        if (line.size() < 2 || line[1] != '\t') return false;
        if (line[0] == kExtraFolderEntry) {
            UTF8ToString(extraFolder, line.data() + 2, int32_t(line.size() - 2));
            continue;
        }
        if (line[0] != kMoveEntry && line[0] != kRemovalEntry) return false;
        const size_t tab = line.find('\t', 2);
        if (tab == std::string_view::npos) return false;
        SManifestEntry e;
        e.kind = line[0];
        const auto parsed = std::from_chars(line.data() + 2, line.data() + tab, e.index);
        if (parsed.ec != std::errc() || parsed.ptr != line.data() + tab || e.index >= kManifestEntryLimit) return false;
        UTF8ToString(e.final, line.data() + tab + 1, int32_t(line.size() - tab - 1));
        const bool inside = PassesNoLinkBelow(e.final, packageFolder) ||
                            (!IsEmpty(extraFolder) && PassesNoLinkBelow(e.final, extraFolder));
        if (!inside) return false;
        entries.push_back(std::move(e));
    }
    return !header;
}

// Whether the entry's renames were all made.
bool IsEntryDone(const ZTString& stage, const SManifestEntry& e) {
    return e.kind == kMoveEntry ? !Exists(NewCopyOf(stage, e.index)) : Exists(OldCopyOf(stage, e.index));
}

// Puts the entry's old file back, whichever of its renames were made; a new file that had reached its
// place goes back into the stage, so that an undo cut short is undone again the same way. Throws when a
// rename fails.
void UndoEntry(const ZTString& stage, const SManifestEntry& e) {
    const ZTString fresh = NewCopyOf(stage, e.index), old = OldCopyOf(stage, e.index);
    if (e.kind == kMoveEntry && !Exists(fresh) && Exists(e.final)) RenameFile(fresh, e.final);
    if (Exists(old)) ReplaceFile(e.final, old);
}

// Every entry undone, the last first; false when one could not be.
bool UndoEntries(const ZTString& stage, const std::vector<SManifestEntry>& entries) noexcept {
    bool whole = true;
    for (size_t i = entries.size(); i-- > 0;) {
        try {
            UndoEntry(stage, entries[i]);
        } catch (const std::exception&) {
            whole = false;
        }
    }
    return whole;
}

bool DeleteManifest(const ZTString& stage) noexcept {
    try {
        DeleteFile(JoinedPath(stage, {kManifestName}));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The folder a final path belongs to: inside it as text and on disk, with no link on the way; null when
// it lies in neither.
const ZTString* FolderOf(const ZTString& finalPath, const ZTString& package, const ZTString& extra) {
    for (const ZTString* folder : {&package, &extra}) {
        if (IsEmpty(*folder)) continue;
        if (IsPathInside(finalPath, *folder) && PassesNoLinkBelow(finalPath, *folder)) return folder;
    }
    return nullptr;
}

} // namespace

void ZTPackageUpdateStage::FailMoveForTesting(int32_t n) noexcept { gFailMove.store(n); }

void ZTPackageUpdateStage::SetCommitStepHookForTesting(std::function<void(size_t)> hook) {
    gCommitStepHook = std::move(hook);
}

int32_t ZTPackageUpdateStage::RecoverStage(const ZTString& packageFolder) noexcept {
    try {
        ZTString stage;
        StageFolderOf(stage, packageFolder);
        if (!Exists(JoinedPath(stage, {kManifestName}))) return 0;
        std::vector<SManifestEntry> entries;
        if (!ReadManifest(stage, packageFolder, entries)) return -1;
        bool forward = true;
        for (const SManifestEntry& e : entries) forward = forward && IsEntryDone(stage, e);
        if (!forward && !UndoEntries(stage, entries)) return -1;
        RemoveTree(stage);
        return forward ? 2 : 1;
    } catch (const std::exception&) {
        return -1;
    }
}

void ZTPackageUpdateStage::StageFolderOf(ZTString& out, const ZTString& packageFolder) {
    ZTString parent, name;
    GetParentPath(parent, packageFolder);
    GetFileName(name, packageFolder);
    ZTString stageName(".");
    stageName.Append(name);
    stageName.Append(ZTString(".update"));
    out = parent;
    AppendPath(out, stageName);
}

void ZTPackageUpdateStage::RemoveTree(const ZTString& folder) noexcept {
    try {
        if (!Exists(folder)) return;
        if (IsFolder(folder)) ZTCatalogData::DeleteFolderTree(folder);
        else DeleteFile(folder);
    } catch (...) {
    }
}

ZTPackageUpdateStage::ZTPackageUpdateStage(const ZTString& packageFolder) : m_package(packageFolder) {
    StageFolderOf(m_stage, packageFolder);
    // The old copies a killed commit left are the only ones: never swept before the package is whole.
    if (RecoverStage(packageFolder) < 0)
        throw ZTFileException(1, __FILE__, __LINE__, "a stage left by a killed commit could not be recovered", m_stage);
    RemoveTree(m_stage);
    CreateFolder(m_stage);
    SetFileHidden(m_stage, true);
    CreateFolder(JoinedPath(m_stage, {"new"}));
    CreateFolder(JoinedPath(m_stage, {"old"}));
}

ZTPackageUpdateStage::~ZTPackageUpdateStage() {
    if (!m_keep) RemoveTree(m_stage);
}

bool ZTPackageUpdateStage::Prepare(ZTString& stagedPath, const ZTString& finalPath) {
    stagedPath.Clear();
    if (m_done) return false;
    if (!FolderOf(finalPath, m_package, m_extraFolder)) return false;
    SFile file;
    file.staged = NewCopyOf(m_stage, m_files.size());
    file.backup = OldCopyOf(m_stage, m_files.size());
    file.final = finalPath;
    // One final path, one staged file: the later fetch wins, and a file fetched anew is not removed.
    const size_t found = m_finals.FindOrAdd(finalPath, m_files.size());
    if (found < m_files.size()) {
        m_files[found].removal = false;
        stagedPath = m_files[found].staged;
        return true;
    }
    stagedPath = file.staged;
    m_files.push_back(std::move(file));
    return true;
}

bool ZTPackageUpdateStage::RemoveOnCommit(const ZTString& finalPath) {
    if (m_done) return false;
    if (!FolderOf(finalPath, m_package, m_extraFolder)) return false;
    SFile file;
    file.staged = NewCopyOf(m_stage, m_files.size());
    file.backup = OldCopyOf(m_stage, m_files.size());
    file.final = finalPath;
    file.removal = true;
    if (m_finals.FindOrAdd(finalPath, m_files.size()) < m_files.size()) return true;
    m_files.push_back(std::move(file));
    return true;
}

bool ZTPackageUpdateStage::Commit() {
    if (m_done) return false;
    m_committed = 0;
    // The removals first, so that none is left after the last move; then the moves in their order.
    std::vector<SManifestEntry> entries;
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < m_files.size(); ++i) {
            const SFile& f = m_files[i];
            if (f.removal != (pass == 0)) continue;
            if (f.removal ? !IsFile(f.final) : !IsFile(f.staged)) continue;
            entries.push_back(SManifestEntry{f.removal ? kRemovalEntry : kMoveEntry, i, f.final});
        }
    }
    if (entries.empty()) {
        m_done = true;
        return true;
    }
    CommitStep(0);
    if (!WriteManifest(m_stage, m_extraFolder, entries)) return false;
    size_t step = 1;
    try {
        for (const SManifestEntry& e : entries) {
            SFile& f = m_files[e.index];
            if (gFailMove.load() == int32_t(e.index)) throw SMoveRefused{};
            // Checked again just before the renames: a folder on the way may have become a link since.
            const ZTString* base = FolderOf(f.final, m_package, m_extraFolder);
            if (!base) throw SMoveRefused{};
            ZTString parent;
            GetParentPath(parent, f.final);
            if (!MakeFoldersBelow(parent, *base) || !FolderOf(f.final, m_package, m_extraFolder)) throw SMoveRefused{};
            if (Exists(f.final)) {
                if (!IsFile(f.final)) throw SMoveRefused{};
                CommitStep(step++);
                RenameFile(f.backup, f.final);
                f.backedUp = true;
            }
            if (f.removal) continue;
            CommitStep(step++);
            RenameFile(f.final, f.staged);
            f.placed = true;
            ++m_committed;
        }
    } catch (...) {
        // A refused rename (SMoveRefused or a file exception): the old files go back.
        m_committed = 0;
        m_keep = !UndoEntries(m_stage, entries) || !DeleteManifest(m_stage);
        return false;
    }
    CommitStep(step);
    // The package is whole and new: nothing is left to recover (a manifest left behind rolls forward).
    DeleteManifest(m_stage);
    m_done = true;
    return true;
}

} // namespace Zantor
