#pragma once
// The small files of a package folder beside its catalog documents: markers of work in progress and of
// cloud states, UTF-8 text files (no byte-order mark, no line end, every write replacing the whole
// content), and a document's output folders. Every function takes the package folder's path.
#include <cstdint>
#include <utility>
#include <vector>

#include "framework/foundation/ZTString.h"

namespace Zantor {

// ---- Markers ----

// Whether the last name of path is name, compared as the file layer's lookups fold case.
bool IsEntryNamed(const ZTString& path, const ZTString& name);

// The names a package folder holds, listed once, so that the many marker tests of one registration look at
// the disk once; names compare as the file layer's lookups fold case. A folder that cannot be listed is
// asked name by name.
class ZTPackageFolderNames {
public:
    explicit ZTPackageFolderNames(const ZTString& folder);
    // Present as a file or a folder.
    bool Has(const char* name) const;
    // Present as a file.
    bool HasFile(const char* name) const;
    const ZTString& GetFolder() const noexcept { return m_folder; }

private:
    const ZTString* Find(const char* name) const;

    ZTString m_folder;
    bool m_listed = false;
    std::vector<ZTString> m_paths;
};


// Live while any sibling process responds (or we have no way to ask); a marker nobody can
// own any more is deleted and gives false. A folder of the marker's name is no marker.
bool CheckUuidMarker(const ZTString& folder);
bool CheckRunningEditMarker(const ZTString& folder);
// Always live in the job-host process, which never asks the others. A job's marker is empty: a
// "runningjob" holding bytes, or a link, is a file of the user's, no marker (false), and stays.
bool CheckRunningJobMarker(const ZTString& folder);
// For the job host, which knows its own jobs: live while one of them works on the folder or another process
// of the family answers; otherwise left behind by a job that no longer runs, and deleted.
bool CheckRunningJobMarker(const ZTString& folder, bool ownJobWorksThere);

// The status flags that markers of a package folder carry. A setter writes a file of the marker's first
// name and clears a file of every name it has; the readers (a registration, a rebuild) take a file of any of
// them: older writers used the others. A folder of a marker's name is no marker.
enum class ZTStatusMarker : int32_t {
    kUploaded,
    kDownloaded,
    kCreated,
    kEditing,
    kDownloadNotYet,
    kCloudHusk,
    kCloudSync,
    kCloudCollision,
    kCloudLost,
};
bool HasStatusMarker(const ZTString& folder, ZTStatusMarker marker);
bool HasStatusMarker(const ZTPackageFolderNames& names, ZTStatusMarker marker);

// Present as a file.
bool HasCloudHuskMarker(const ZTString& folder);
bool HasCloudCollisionMarker(const ZTString& folder);
bool HasCloudLostMarker(const ZTString& folder);
bool HasCloudSyncMarker(const ZTString& folder);
// The same from a folder's listing.
bool HasCloudHuskMarker(const ZTPackageFolderNames& names);
bool HasCloudCollisionMarker(const ZTPackageFolderNames& names);
bool HasCloudLostMarker(const ZTPackageFolderNames& names);
bool HasCreatedMarker(const ZTString& folder);
bool HasFanzineUploadedMarker(const ZTString& folder);
void ClearFanzineUploadedMarker(const ZTString& folder);

// An empty file folder\name unless something of that name exists; file failures reach the caller.
void CreateMarkerFile(const ZTString& folder, const ZTString& name);
// Deletes folder\name when it is a file; a folder of that name stays. True when no file of that name is
// left (a refused delete answers false); file failures reach the caller.
bool DeleteMarkerFile(const ZTString& folder, const ZTString& name);

// The markers one status change sets or clears in a package folder, all or none: a marker that cannot be
// brought to its state (held open, read-only, a folder of its name in the way, a folder that cannot be
// written) answers false with every marker this change touched put back; they are put back too when the
// change ends without Keep (a later step failed or threw).
class ZTMarkerChange {
public:
    explicit ZTMarkerChange(const ZTString& folder) : m_folder(folder) {}
    ~ZTMarkerChange();
    ZTMarkerChange(const ZTMarkerChange&) = delete;
    ZTMarkerChange& operator=(const ZTMarkerChange&) = delete;
    bool Set(const char* name, bool present);
    // A status flag's markers: the first name written, or every name cleared.
    bool Set(ZTStatusMarker marker, bool present);
    // The cloud-sync error's two markers: 1 collision, 2 lost, 0 neither; another value changes nothing.
    bool SetCloudSyncError(int32_t value);
    void Keep() { m_changed.clear(); }

private:
    void Undo();

    ZTString m_folder;
    // The markers changed, in order, with the state each had before.
    std::vector<std::pair<const char*, bool>> m_changed;
};
// ---- Text files ----

// File failures (a folder of the file's name: ZTFileException 103) reach the caller.
bool ReadDocumentFolderFile(const ZTString& folder, ZTString& out);
void WriteDocumentFolderFile(const ZTString& folder, const ZTString& text);

// The others swallow failures: a reader then gives its empty result.
void WriteCloudUpdateText(const ZTString& folder, const ZTString& text);
void ClearCloudUpdateStamp(const ZTString& folder);
// A stored "yyyy/mm/dd hh:mm" comes back as "yyyy-mm-dd hh:mm"; any other text as it is.
void ReadCloudUpdateStamp(ZTString& out, const ZTString& folder);
void WriteCloudSyncAlreadyMarker(const ZTString& folder);
int32_t ReadCloudSyncAlreadyCount(const ZTString& folder);
void DecrementCloudSyncAlready(const ZTString& folder);
int32_t ReadOpenDocumentCount(const ZTString& folder);
void WriteOpenDocumentCount(const ZTString& folder, int32_t count);
// Never below 0.
void DecrementOpenDocumentCount(const ZTString& folder);
int32_t ReadExternalLinkId(const ZTString& folder);
void WriteExternalLinkId(const ZTString& folder, int32_t id);
void WriteWebPreviewUuid(const ZTString& folder);
void ReadWebPreviewUuid(ZTString& out, const ZTString& folder);

// ---- Output folders (the disk is not touched) ----

void GetFanzineFolder(ZTString& out, const ZTString& folder);
void GetFanzinePrintFolder(ZTString& out, const ZTString& folder);
void GetFanzineWebPreviewFolder(ZTString& out, const ZTString& folder);
void GetFanzinePreviewFolder(ZTString& out, const ZTString& folder);
void GetKindleFolder(ZTString& out, const ZTString& folder);
void GetKindleDataFolder(ZTString& out, const ZTString& folder);
void GetEpubFolder(ZTString& out, const ZTString& folder);
void GetEpubDataFolder(ZTString& out, const ZTString& folder);
void GetPrintFolder(ZTString& out, const ZTString& folder);
void GetPrintDataFolder(ZTString& out, const ZTString& folder);

// The print project ("cwp") with the latest modification time; the first met of equal times. Empty
// when there is none.
void FindNewestPrintProject(ZTString& out, const ZTString& folder);
// Any of the collaboration files beside the document file.
bool HasCollaborationFiles(const ZTString& documentPath);

// ---- Shared by the catalog code ----

// The whole file decoded as UTF-8; false, out empty, when it is missing, a folder or empty.
bool ReadSmallTextFile(ZTString& out, const ZTString& path);
// The whole existing file decoded as UTF-8, an empty one included; the file layer's exceptions pass.
void ReadUTF8File(ZTString& out, const ZTString& path);
// Replaces the whole content with the UTF-8 text (opened always, cut to the new size).
void WriteSmallTextFile(const ZTString& path, const ZTString& text);
// The file's decimal with its fraction dropped (toward zero); 0 when missing, unparsable or past 32 bits.
int32_t ReadCounterFile(const ZTString& path);
// True for any existing entry other than a folder (false on any failure).
bool IsExistingFile(const ZTString& path) noexcept;

} // namespace Zantor
