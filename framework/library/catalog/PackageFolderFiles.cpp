/*
 * Reads and writes the small files that record a package folder's state: markers whose presence is
 * the information, and short UTF-8 texts holding counters, ids and stamps. The live-marker checks
 * delete a marker they find stale, so asking can change the folder. ZTMarkerChange edits status
 * markers as a group that is rolled back on failure, while ZTPackageFolderNames answers presence
 * questions from one listing of the folder. The counter and update-stamp writers swallow their
 * errors, so a caller learns of a failed write only by reading back.
 */
#include "framework/library/catalog/PackageFolderFiles.h"

#include <climits>

#include <boost/rational.hpp>

#include <string>
#include <vector>

#include "framework/app/ZTTemporaryFilePath.h"
#include "framework/foundation/ZTClock.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTUuid.h"
#include "framework/library/catalog/CatalogLibrarySettings.h"
#include "framework/library/catalog/PackagePaths.h"
#include "framework/settings/ZTProcessWindowRegistry.h"
#include "win32compat/kernel/Paths.h"

namespace Zantor {

namespace {

// The file may already hold a longer text, so its size is cut to the new length after the write.
// Without that, "9" written over "10" would read back as "90". Empty bytes skip the write and just
// empty the file.
void WriteBytes(ZTFileHandle& file, const ZTData& bytes) {
    if (bytes.GetSize() > 0 && file.Write(bytes.GetBytes(), bytes.GetSize()) != bytes.GetSize())
        throw ZTFileException(103, __FILE__, __LINE__, "short write", file.GetPath());
    file.SetSize(bytes.GetSize());
}

bool IsMarkerFileIn(const ZTString& folder, const char* name) {
    const ZTString path = JoinedPath(folder, {name});
    return PathExists(path) && !IsFolder(path);
}

// Tells whether a marker still has a running owner, and deletes it when it has none. Callers must
// therefore rule out files that are not markers beforehand, as the "runningjob" checks do.
bool CheckLiveMarker(const ZTString& folder, const char* name, bool jobMarker) {
    const ZTString path = JoinedPath(folder, {name});
    if (!PathExists(path) || IsFolder(path)) return false;
    // For a job marker, a job host process is proof enough and the windows are not asked.
    if (jobMarker && GetJobHostProcess() != 0) return true;
    try {
        if (IsAnyFamilyWindowAlive()) return true;
    } catch (...) {
        // If the windows cannot be asked, the marker counts as live: a wrong "live" keeps a file,
        // a wrong "stale" would delete the marker of a running program.
        return true;
    }
    DeleteFile(path);
    return false;
}

void WriteCounter(const ZTString& folder, const char* name, int32_t value) {
    try {
        WriteSmallTextFile(JoinedPath(folder, {name}), ZTString(std::to_string(value).c_str()));
    } catch (...) {
    }
}

} // namespace

// An error while looking counts as "no file", which lets cleanup code call this without a handler
// of its own.
bool IsExistingFile(const ZTString& path) noexcept {
    try {
        return PathExists(path) && !IsFolder(path);
    } catch (...) {
        return false;
    }
}

bool ReadSmallTextFile(ZTString& out, const ZTString& path) {
    out.Clear();
    // An empty file is treated like a missing one, so a caller cannot tell the two apart.
    if (!PathExists(path) || IsFolder(path) || GetFileSizeOfPath(path) == 0) return false;
    ReadUTF8File(out, path);
    return true;
}

void ReadUTF8File(ZTString& out, const ZTString& path) {
    ZTData bytes;
    ReadFileContent(bytes, path);
    UTF8ToString(out, bytes);
}

void WriteSmallTextFile(const ZTString& path, const ZTString& text) {
    ZTData bytes;
    StringToUTF8(bytes, text);
    ZTFileHandle file(path, ZTFileHandle::kOpenAlways, ZTFileHandle::kWrite, 0u);
    WriteBytes(file, bytes);
}

// A missing, empty, unparsable or unreadable file gives 0, the same as a stored 0. A fraction is
// cut towards zero: "2.5" is 5/2 and gives 2.
int32_t ReadCounterFile(const ZTString& path) {
    try {
        ZTString text;
        ZTRational value;
        if (!ReadSmallTextFile(text, path) || !ParseDecimal(value, text)) return 0;
        // A value past 32 bits is none, rather than its low bits.
        const int64_t whole = value.numerator() / value.denominator();
        // For example 4294967297 gives 0, where its low 32 bits alone would give 1.
        return whole < INT32_MIN || whole > INT32_MAX ? 0 : int32_t(whole);
    } catch (...) {
        return 0;
    }
}

bool CheckUuidMarker(const ZTString& folder) { return CheckLiveMarker(folder, "uuid.txt", false); }
bool CheckRunningEditMarker(const ZTString& folder) { return CheckLiveMarker(folder, "runningedit", false); }
namespace {

// A "runningjob" that holds bytes, or is a link, is a file of the user's and no job's marker (a job's is
// empty): it is neither live nor stale, and never deleted.
bool IsUsersFileNamedLikeJobMarker(const ZTString& folder) {
    const ZTString path = JoinedPath(folder, {"runningjob"});
    return IsLinkPath(path) || (PathExists(path) && !IsFolder(path) && GetFileSizeOfPath(path) != 0);
}

} // namespace

bool CheckRunningJobMarker(const ZTString& folder) {
    // Must come before the live check, which would delete the file once no owner is found.
    if (IsUsersFileNamedLikeJobMarker(folder)) return false;
    return CheckLiveMarker(folder, "runningjob", true);
}

bool CheckRunningJobMarker(const ZTString& folder, bool ownJobWorksThere) {
    // The caller's own job is the owner, so presence decides and nothing is deleted.
    if (ownJobWorksThere) return IsMarkerFileIn(folder, "runningjob");
    if (IsUsersFileNamedLikeJobMarker(folder)) return false;
    // Passing false leaves the job host process out of the question; only a living window of the
    // family keeps the marker here.
    return CheckLiveMarker(folder, "runningjob", false);
}

void CreateMarkerFile(const ZTString& folder, const ZTString& name) {
    ZTString path = folder;
    AppendPath(path, name);
    // Whatever already has the name, file or folder, is left untouched.
    if (PathExists(path)) return;
    // Opening alone creates the empty file; the handle closes at the end of the scope.
    ZTFileHandle file(path, ZTFileHandle::kOpenAlways, ZTFileHandle::kWrite, 0u);
}

bool DeleteMarkerFile(const ZTString& folder, const ZTString& name) {
    ZTString path = folder;
    AppendPath(path, name);
    // Files whose names differ in case alone are all found by the name, one at a time: each is deleted in
    // turn. A deletion that leaves its file in place ends the loop.
    constexpr int32_t kMostSpellings = 256;
    // The bound keeps the loop finite even if deletions keep reporting success while the name is
    // still found.
    for (int32_t i = 0; i < kMostSpellings; ++i) {
        // True means that no file of the name is left, so a missing file or a folder of that name
        // is a success too.
        if (!PathExists(path) || IsFolder(path)) return true;
        // DeleteFile reports a refusal by its answer, not by a throw.
        if (DeleteFile(path) != kPathRemoved) return false;
    }
    return !(PathExists(path) && !IsFolder(path));
}

namespace {
// Each status marker's names, the one the setters write first.
const std::vector<const char*>& MarkerNames(ZTStatusMarker marker) {
    // Indexed by the enumerator's value, so the rows must stay in the order of ZTStatusMarker, and
    // a new enumerator needs a row here.
    static const std::vector<const char*> kNames[] = {
        {"uploaded2.dat", "uploaded.dat"}, {"downloaded.dat"}, {"created.dat"},
        {"editing.dat"},                   {"downloadnotyet.dat"}, {"cloud_husk.dat"},
        {"cloud_sync.dat"},                {"cloud_collision.dat"}, {"cloud_lost.dat"},
    };
    return kNames[size_t(marker)];
}
} // namespace

bool HasStatusMarker(const ZTString& folder, ZTStatusMarker marker) {
    // Any of the names is enough: a folder holding just "uploaded.dat" still counts as uploaded.
    for (const char* name : MarkerNames(marker))
        if (IsMarkerFileIn(folder, name)) return true;
    return false;
}

bool HasStatusMarker(const ZTPackageFolderNames& names, ZTStatusMarker marker) {
    for (const char* name : MarkerNames(marker))
        if (names.HasFile(name)) return true;
    return false;
}

bool ZTMarkerChange::Set(ZTStatusMarker marker, bool present) {
    const auto& names = MarkerNames(marker);
    // Setting writes the first name alone, while clearing has to remove every name, because
    // HasStatusMarker accepts each of them.
    if (present) return Set(names.front(), true);
    for (const char* name : names)
        if (!Set(name, false)) return false;
    return true;
}

// Changes one marker and remembers its former state. A failure takes back all changes still
// recorded, not just this one, so a chain of calls joined by && either holds as a whole or is
// undone.
bool ZTMarkerChange::Set(const char* name, bool present) {
    const bool before = IsMarkerFileIn(m_folder, name);
    // Nothing to change, and nothing recorded: Undo must not touch a marker this object did not
    // alter.
    if (before == present) return true;
    bool done = false;
    try {
        if (present) CreateMarkerFile(m_folder, ZTString(name));
        else DeleteMarkerFile(m_folder, ZTString(name));
        // The disk is asked again instead of relying on the calls above, whose answer is dropped;
        // this is what catches a refused deletion.
        done = IsMarkerFileIn(m_folder, name) == present;
    } catch (...) {
        done = false;
    }
    if (done) {
        m_changed.emplace_back(name, before);
        return true;
    }
    Undo();
    return false;
}

// Changes still recorded when the object goes away are rolled back.
ZTMarkerChange::~ZTMarkerChange() { Undo(); }

// Collision and lost exclude each other: 1 sets the first and clears the second, 2 does the
// reverse, 0 clears both. Other values change nothing and still answer true. The second step runs
// only if the first succeeded, since a failed Set has already undone everything.
bool ZTMarkerChange::SetCloudSyncError(int32_t value) {
    constexpr ZTStatusMarker kCollision = ZTStatusMarker::kCloudCollision, kLost = ZTStatusMarker::kCloudLost;
    if (value == 1) return Set(kCollision, true) && Set(kLost, false);
    if (value == 2) return Set(kLost, true) && Set(kCollision, false);
    if (value == 0) return Set(kCollision, false) && Set(kLost, false);
    return true;
}

void ZTMarkerChange::Undo() {
    // Goes from the last change to the first, so that a name changed twice ends in its earliest
    // state.
    for (auto it = m_changed.rbegin(); it != m_changed.rend(); ++it) {
        try {
            if (it->second) CreateMarkerFile(m_folder, ZTString(it->first));
            else DeleteMarkerFile(m_folder, ZTString(it->first));
        } catch (...) {
            // The others are still put back.
        }
    }
    // Emptied so that the destructor, running after a failed Set, does not roll back a second
    // time.
    m_changed.clear();
}

// Lists the folder once, so many names can be tested without asking the disk for each. The listing
// is a snapshot: entries added or removed later are not noticed.
ZTPackageFolderNames::ZTPackageFolderNames(const ZTString& folder) : m_folder(folder) {
    try {
        ZTFilePathEnumerator entries(folder);
        for (ZTString path; entries.Next(path);) m_paths.push_back(path);
        // Set only after the whole listing succeeded. Otherwise the partial list is dropped and
        // Has and HasFile ask the disk name by name.
        m_listed = true;
    } catch (...) {
        m_paths.clear();
    }
}

bool IsEntryNamed(const ZTString& path, const ZTString& name) {
    const std::u16string_view text = path.GetView();
    // Without a backslash find_last_of gives npos, and npos + 1 wraps to 0, so the whole text is
    // compared.
    return w32c::EqualsNoCase(text.substr(text.find_last_of(u'\\') + 1), name.GetView());
}

const ZTString* ZTPackageFolderNames::Find(const char* name) const {
    const ZTString wanted(name);
    for (const ZTString& path : m_paths)
        if (IsEntryNamed(path, wanted)) return &path;
    return nullptr;
}

bool ZTPackageFolderNames::Has(const char* name) const {
    if (!m_listed) return PathExists(JoinedPath(m_folder, {name}));
    return Find(name) != nullptr;
}

bool ZTPackageFolderNames::HasFile(const char* name) const {
    if (!m_listed) return IsMarkerFileIn(m_folder, name);
    const ZTString* path = Find(name);
    try {
        // The listing does not say what kind an entry is, so the disk is asked here; an error
        // counts as no file.
        return path && !IsFolder(*path);
    } catch (...) {
        return false;
    }
}

bool HasCloudHuskMarker(const ZTString& folder) { return HasStatusMarker(folder, ZTStatusMarker::kCloudHusk); }
bool HasCloudCollisionMarker(const ZTString& folder) { return HasStatusMarker(folder, ZTStatusMarker::kCloudCollision); }
bool HasCloudLostMarker(const ZTString& folder) { return HasStatusMarker(folder, ZTStatusMarker::kCloudLost); }
bool HasCloudHuskMarker(const ZTPackageFolderNames& names) { return HasStatusMarker(names, ZTStatusMarker::kCloudHusk); }
bool HasCloudCollisionMarker(const ZTPackageFolderNames& names) {
    return HasStatusMarker(names, ZTStatusMarker::kCloudCollision);
}
bool HasCloudLostMarker(const ZTPackageFolderNames& names) { return HasStatusMarker(names, ZTStatusMarker::kCloudLost); }
bool HasCloudSyncMarker(const ZTString& folder) { return HasStatusMarker(folder, ZTStatusMarker::kCloudSync); }
bool HasCreatedMarker(const ZTString& folder) { return HasStatusMarker(folder, ZTStatusMarker::kCreated); }

bool HasFanzineUploadedMarker(const ZTString& folder) {
    return IsExistingFile(JoinedPath(folder, {"output", "fanzine", "uploaded"}));
}

void ClearFanzineUploadedMarker(const ZTString& folder) {
    try {
        const ZTString path = JoinedPath(folder, {"output", "fanzine", "uploaded"});
        if (IsExistingFile(path)) DeleteFile(path);
    } catch (...) {
    }
}

// Unlike ReadSmallTextFile, this does not count an empty file as missing. Read errors reach the
// caller.
bool ReadDocumentFolderFile(const ZTString& folder, ZTString& out) {
    out.Clear();
    const ZTString path = JoinedPath(folder, {"documentFolder.txt"});
    if (!PathExists(path)) return false;
    ZTData bytes;
    ReadFileContent(bytes, path);
    UTF8ToString(out, bytes);
    return true;
}

void WriteDocumentFolderFile(const ZTString& folder, const ZTString& text) {
    const ZTString path = JoinedPath(folder, {"documentFolder.txt"});
    ZTData bytes;
    StringToUTF8(bytes, text);
    ZTFileHandle file(path, PathExists(path) ? ZTFileHandle::kOpenAlways : ZTFileHandle::kCreateNew,
                      ZTFileHandle::kWrite, 0u);
    // An existing file is overwritten from its start; WriteBytes then cuts off what remains of the
    // old text.
    file.Seek(0, 0);
    WriteBytes(file, bytes);
}

void WriteCloudUpdateText(const ZTString& folder, const ZTString& text) {
    try {
        WriteSmallTextFile(JoinedPath(folder, {"cloudUpdate.txt"}), text);
    } catch (...) {
    }
}

// Empties the file rather than deleting it.
void ClearCloudUpdateStamp(const ZTString& folder) { WriteCloudUpdateText(folder, ZTString()); }

// Rebuilds the stamp as date, hour and minute from fixed positions. The characters at 4, 7, 10 and
// 13 are skipped unchecked and come out as "-", "-", a space and ":"; seconds are dropped.
void ReadCloudUpdateStamp(ZTString& out, const ZTString& folder) {
    out.Clear();
    try {
        // The last field starts at 14 and is 2 long, so 16 characters are needed. A shorter text
        // is handed back as it was read.
        if (!ReadSmallTextFile(out, JoinedPath(folder, {"cloudUpdate.txt"})) || out.GetLength() <= 15) return;
        static constexpr int32_t kFields[5][2] = {{0, 4}, {5, 2}, {8, 2}, {11, 2}, {14, 2}};
        int64_t values[5];
        for (int i = 0; i < 5; ++i) {
            ZTRational value;
            // A field that is no number also leaves out holding the text as read, not an empty
            // one.
            if (!ParseDecimal(value, out.GetBuffer() + kFields[i][0], kFields[i][1])) return;
            values[i] = value.numerator() / value.denominator();
        }
        char text[64];
        std::snprintf(text, sizeof text, "%4d-%02d-%02d %02d:%02d", int(values[0]), int(values[1]), int(values[2]),
                      int(values[3]), int(values[4]));
        out = ZTString(text);
    } catch (...) {
        out.Clear();
    }
}

void WriteCloudSyncAlreadyMarker(const ZTString& folder) { WriteCounter(folder, "cloudSyncAlready", 1); }

int32_t ReadCloudSyncAlreadyCount(const ZTString& folder) {
    return ReadCounterFile(JoinedPath(folder, {"cloudSyncAlready"}));
}

void DecrementCloudSyncAlready(const ZTString& folder) {
    // The subtraction is done unsigned so that the lowest value wraps instead of overflowing.
    // There is no floor: a count of 0, or a missing file, becomes -1.
    WriteCounter(folder, "cloudSyncAlready", int32_t(uint32_t(ReadCloudSyncAlreadyCount(folder)) - 1u));
}

int32_t ReadOpenDocumentCount(const ZTString& folder) { return ReadCounterFile(JoinedPath(folder, {"openDoumentCount"})); }

void WriteOpenDocumentCount(const ZTString& folder, int32_t count) { WriteCounter(folder, "openDoumentCount", count); }

void DecrementOpenDocumentCount(const ZTString& folder) {
    // Taken in 64 bits so that subtracting cannot overflow; a result below 0 is stored as 0, so
    // closing more often than opening does no harm to the count.
    const int64_t count = int64_t(ReadOpenDocumentCount(folder)) - 1;
    WriteOpenDocumentCount(folder, count < 0 ? 0 : int32_t(count));
}

int32_t ReadExternalLinkId(const ZTString& folder) { return ReadCounterFile(JoinedPath(folder, {"externalLink"})); }

void WriteExternalLinkId(const ZTString& folder, int32_t id) { WriteCounter(folder, "externalLink", id); }

void WriteWebPreviewUuid(const ZTString& folder) {
    try {
        ZTString text;
        ZTUuid().ToString(text);
        // The text goes to a temporary path first, so an earlier uuid stays in place until the new
        // one is fully written.
        ZTTemporaryFilePath target(JoinedPath(folder, {"output", "fanzine", "webpreviewuuid.txt"}));
        if (IsEmpty(target.GetWritePath())) return;
        WriteSmallTextFile(target.GetWritePath(), text);
        target.Commit();
    } catch (...) {
    }
}

void ReadWebPreviewUuid(ZTString& out, const ZTString& folder) {
    try {
        ReadSmallTextFile(out, JoinedPath(folder, {"output", "fanzine", "webpreviewuuid.txt"}));
    } catch (...) {
        out.Clear();
    }
}

// This function and the folder getters after it only compose a path; they neither create the
// folder nor check that it exists.
void GetFanzineFolder(ZTString& out, const ZTString& folder) { out = JoinedPath(folder, {"output", "fanzine"}); }
void GetFanzinePrintFolder(ZTString& out, const ZTString& folder) {
    out = JoinedPath(folder, {"output", "fanzine", "print"});
}
void GetFanzineWebPreviewFolder(ZTString& out, const ZTString& folder) {
    out = JoinedPath(folder, {"output", "fanzine", "webpreview"});
}
void GetFanzinePreviewFolder(ZTString& out, const ZTString& folder) {
    out = JoinedPath(folder, {"output", "fanzine", "preview"});
}
void GetKindleFolder(ZTString& out, const ZTString& folder) { out = JoinedPath(folder, {"output", "kindle"}); }
void GetKindleDataFolder(ZTString& out, const ZTString& folder) { out = JoinedPath(folder, {"output", "kindle", "data"}); }
void GetEpubFolder(ZTString& out, const ZTString& folder) { out = JoinedPath(folder, {"output", "epub"}); }
void GetEpubDataFolder(ZTString& out, const ZTString& folder) { out = JoinedPath(folder, {"output", "epub", "data"}); }
void GetPrintFolder(ZTString& out, const ZTString& folder) { out = JoinedPath(folder, {"output", "print"}); }
void GetPrintDataFolder(ZTString& out, const ZTString& folder) { out = JoinedPath(folder, {"output", "print", "data"}); }

// Picks the "cwp" file with the latest write time directly inside the print data folder;
// subfolders are not searched. No match leaves out empty, and so does an error midway, even if a
// candidate had been found.
void FindNewestPrintProject(ZTString& out, const ZTString& folder) {
    out.Clear();
    try {
        ZTString data;
        GetPrintDataFolder(data, folder);
        if (!PathExists(data) || !IsFolder(data)) return;
        SDateTime newest{1900, 1, 1, 0, 0, 0};
        ZTString entry, kept;
        ZTFilePathEnumerator entries(data);
        while (entries.Next(entry)) {
            if (IsFolder(entry)) continue;
            ZTString extension;
            GetExtension(extension, entry);
            if (!IsSamePathText(extension, ZTString("cwp"))) continue;
            SDateTime created, accessed, written;
            GetFileTimes(created, accessed, written, entry);
            // Only a strictly later time replaces the candidate, so of two files with equal times
            // the one listed first is kept.
            if (CompareDateTime(newest, written) == -1) {
                newest = written;
                kept = entry;
            }
        }
        out = kept;
    } catch (...) {
        out.Clear();
    }
}

// Any one of the three files is enough. They are looked for beside the document, so the argument
// is the document's path and not its folder.
bool HasCollaborationFiles(const ZTString& documentPath) {
    ZTString folder;
    GetParentPath(folder, documentPath);
    for (auto names : {std::initializer_list<const char*>{"CollaborateLocal.tclo"},
                       std::initializer_list<const char*>{"Collabo", "CollaborateLog.tclg"},
                       std::initializer_list<const char*>{"Collabo", "Common.tccs"}})
        if (PathExists(JoinedPath(folder, names))) return true;
    return false;
}

} // namespace Zantor
