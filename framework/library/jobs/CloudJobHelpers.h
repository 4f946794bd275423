#pragma once
// What the cloud jobs share around the catalogs: scratch-file deletion, the test whether the user changed a
// package's files since its last transfer, the publication of the catalog changes a job collected, and the
// mapping of what the service sends (keys, sub-paths, relative file paths) onto local paths, which keeps
// every path inside its root or refuses it.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTString.h"
#include "framework/net/CloudContentInfo.h"
#include "framework/net/ZTNetworkHTTPRequest.h"

namespace Zantor {

class ZTCatalogData;
struct ZTCloudDownloadJobInfo;
class ZTJobInfo;
class ZTMaterialManager;
class ZTMaterialModel;
class ZTDocumentModel;

// A job thread asks the UI for a file's SHA-1 (lower-case hexadecimal) with the path under FileDigestKey;
// the answer replaces it under the same key, an unreadable file giving an empty text.
extern ZTIdentifier ComputeFileDigestEvent;
extern ZTIdentifier FileDigestKey;  // ZTString
// Catalog content changed: pages that show it refresh.
extern ZTIdentifier CatalogChangedEvent;

// Every non-empty path of the list that is an existing file is deleted; folders and missing paths stay.
void DeleteListedFiles(const std::vector<std::shared_ptr<ZTString>>& list);

// The digest of the file through the controller of the process; empty when nobody answered or the file
// cannot be read. Any thread.
ZTString RequestFileDigest(const ZTString& path);
// The file's modification time as 14 digits "yyyymmddhhmmss" (local time); empty when it cannot be read.
ZTString FileTimeStamp(const ZTString& path);

// 1 when a file of the local copy changed since its last transfer while the cloud holds a newer version of
// it (or changed where the cloud list does not date it), 0 when not, -1 when the job's cancel was
// requested meanwhile. typeFlags: the document content-type flags of the caller.
int32_t HasNewerLocalFiles(const ZTJobInfo& job, const ZTString& folder, const ZTCatalogData* catalog,
                           const int32_t typeFlags[2], const std::vector<SCloudFileInfo>& recordedFiles,
                           const std::vector<SCloudFileInfo>& cloudFiles,
                           const std::vector<SCloudFileInfo>* previousFiles);

// The notifications a job's catalog changes go out through. The material side has a manager here; the
// document side and the catalog-changed event are filled by whoever owns them (the controller's owner
// sets the document hooks once the document manager exists).
struct SJobCatalogPublisher {
    std::function<void(const std::shared_ptr<ZTMaterialModel>&)> materialAdded;
    std::function<void(const std::shared_ptr<ZTMaterialModel>&)> materialChanged;
    std::function<void()> materialsReloaded;
    std::function<void(const std::shared_ptr<ZTDocumentModel>&)> documentAdded;
    std::function<void(const std::shared_ptr<ZTDocumentModel>&)> documentChanged;
    std::function<void()> documentsReloaded;
    std::function<void()> folderTagsRefreshed;
    std::function<void()> catalogChanged;
};
// The publisher over a material manager (added, changed with every bit, reloaded; the folder-tag broadcast)
// and the controller of the process (the catalog-changed event). Document hooks stay empty.
SJobCatalogPublisher MakeMaterialPublisher(const std::shared_ptr<ZTMaterialManager>& manager);
// The material side of the record's collected changes; nothing without its download record.
void PublishMaterialChanges(ZTJobInfo& job, const SJobCatalogPublisher& publisher);
// Both sides, the reloads and, when flagged, the catalog-changed event; nothing when either side's hooks
// are missing.
void PublishJobCatalogChanges(ZTJobInfo& job, const SJobCatalogPublisher& publisher);

// A file from the network written whole or not at all: `transfer` writes into a side file beside finalPath,
// which replaces the final file only when the transfer answered 1 (and it was accepted as the file); any
// other answer, or a failed replacement (0), leaves the final file as it was. Answers the transfer's code.
// With a listed size (not negative), a file of any other size is refused (0).
int32_t FetchFileWhole(const ZTString& finalPath, const std::function<int32_t(const ZTString& writePath)>& transfer,
                       int64_t listedSize = -1);
// The size a listing gave the file, or -1 when it gave none.
int64_t ListedSize(const SCloudFileInfo& file);
// The file has the listed size, or no size was listed (negative).
bool HasListedSize(const ZTString& path, int64_t listedSize);
// progress that also stops a reply once it brings more than the listed size (not negative).
ZTHTTPProgressFunction StopPastListedSize(ZTHTTPProgressFunction progress, int64_t listedSize);

// A content's catalog and information documents of the service, both fetched beside their targets in the
// folder and put in place together only when both arrived whole; false leaves the folder's documents.
bool FetchContentDocuments(const ZTString& folder, const ZTString& token, const ZTString& contentId);

// A package's catalog and information documents, packed and unpacked, as they stood: for a step that puts
// the service's in their place and must give the user's back when it cannot finish.
class ZTKeptCatalogDocuments {
public:
    explicit ZTKeptCatalogDocuments(const ZTString& folder);
    // Every document that stood there is held.
    bool IsKept() const noexcept { return m_kept; }
    // Every document back as it stood, one that did not stand there gone; false when one could not be.
    bool PutBack();

private:
    struct SDocument {
        ZTString path;
        bool stood = false;
        ZTData bytes;
    };
    std::vector<SDocument> m_documents;
    bool m_kept = false;
};

// Counts the page of a paged content listing just fetched into rec.listingPage; false when the listing is
// to end here: the page names no content an earlier page did not, or the pages run past those the
// announced total needs (one more for contents added meanwhile). A negative total is unknown and caps
// nothing.
bool TakeListingPage(ZTCloudDownloadJobInfo& rec, int64_t total, int32_t pageSize);

// Web results that end a whole cloud job, whatever its kind: the service unavailable, no host, the
// service's stop state, a token no longer valid, a request the service refuses to authorise (401, 403).
bool IsFatalServiceResult(int32_t result);
// The service refused the request's authorisation (401 or 403): the job ends as for a refused sign-in.
bool IsRefusedAuthorisation(int32_t result);
// The end state of a whole cloud job that walked its list: Completed, or Failed when one of its contents
// failed, with a notice that says so when the job holds none yet. One rule for the downloads and uploads,
// so that the job list's failure mark and badge count such a job.
int32_t WholeCloudJobEndState(ZTJobInfo& job, bool contentFailed);
// How many files a job's notice names; the others are counted.
inline constexpr int32_t kFilesNamedInNotice = 64;
// Adds a file's name to the names a notice gives (after the named ones: none); false when it is one too
// many to name.
bool NameFileForNotice(ZTString& names, int32_t named, const ZTString& name);
// Appends the text and the names to the job's notice, after any notice it holds (never in its stead), and
// the count of the files not named as " +n".
void AppendFilesToNotice(ZTJobInfo& job, uint32_t text, const ZTString& names, int64_t unnamed);
// The key the service names a local relative file path by: "/" separators, no leading "./".
ZTString CloudFileKey(const ZTString& localRelative);
// The key the service holds a file under: as listed, else the one its local path forms.
ZTString CloudFileKey(const SCloudFileInfo& file);
// The entry of the list with the path (exact comparison), or null.
SCloudFileInfo* FindCloudFile(std::vector<SCloudFileInfo>& files, const ZTString& path);
const SCloudFileInfo* FindCloudFile(const std::vector<SCloudFileInfo>& files, const ZTString& path);

// ---- Paths from the service ----

// The key is a UUID in a 36-unit text form: 8-4-4-4-12 hexadecimal digits, or the catalogs' 10-4-4-4-12.
bool IsCloudKeyText(const ZTString& key);
// The folder of a cloud content: base + the key; false for a key not in UUID text form.
bool JoinCloudKeyFolder(ZTString& out, const ZTString& base, const ZTString& key);
// A fresh folder for a new cloud content: the material root + the content's sub-path (when it is two plain
// names) or a drawn place, or the document root + a drawn place; then + the key. False, out empty, for a
// key not in UUID text form or a result that would not lie inside its root.
bool PlanNewContentFolder(ZTString& out, const SCloudContentInfo& content, bool document);
// The folder of a preinstalled content: the second install folder + its sub-path (one or two plain names)
// + its key. False, out empty, for anything else.
bool PlanInstalledContentFolder(ZTString& out, const SCloudContentInfo& content);
// An existing folder that an earlier, unfinished download left: it still carries the "runningjob" marker
// such a run writes (an empty hidden file, not a link), or it holds no catalog. A catalog whose uuid is the content's key proves nothing: an installed copy's always is. Asked
// only after the catalogs were read and no entry of the content names a folder.
bool IsFolderLeftByDownload(const ZTString& folder);
// After a pass whose registration failed: a new package's folder keeps its "runningjob" (the pass forgets
// the folder, so that nothing clears it), and the next run takes it again as what it is, its leftover.
void KeepUnregisteredFolderMarked(ZTCloudDownloadJobInfo& rec);
// folder joined with a relative file path of the service ("a/b", ".\\a\\b"); false, out empty, for an
// absolute, drive or share path, an empty one, a ".." that leaves the folder, a dots-only name, a colon
// or a control character: such a file is neither fetched nor deleted.
bool ResolveCloudFilePath(ZTString& out, const ZTString& folder, const ZTString& relative);
// The places one pass took service files for, folded as the disk folds names.
using CloudPlacesTaken = std::set<std::u16string>;
// The place below folder a service file is taken at: only when its key is the one an upload forms for that
// place, so that no upload takes the place's file for another key's and removes or renames the service's.
// Refused (false, out empty): an empty, "." or ".." segment, a name a Windows disk cannot hold (backslash,
// colon, trailing dot or space, device name, too long for the host with the side file it comes down through), the package's unpacked catalog or
// info document, an existing part of the place spelt otherwise on disk, a place this pass already took, a
// place below a file (on disk or taken by this pass), a folder's place.
bool ResolveServiceFilePath(ZTString& out, const ZTString& folder, const SCloudFileInfo& file, CloudPlacesTaken& taken);
// The keys the next upload lists a package's files under besides its renders (all below "output/", listed
// from the disk): the catalog's files table and the package's packed documents, spelt as the upload sends
// them. A service key outside them is no file of the package: taken, the upload would remove it.
using CloudUploadedKeys = std::set<std::u16string>;
void ReadUploadedKeys(CloudUploadedKeys& out, ZTCatalogData& catalog);
// The same of a packed catalog not yet in its package (a staged one), opened in scratch, a folder made and
// removed here. False, out empty, when it cannot be read.
bool ReadUploadedKeysOf(CloudUploadedKeys& out, const ZTString& packedCatalog, const ZTString& scratch);
// Whether the next upload lists a file taken under key: below "output/" or among keys, and never under a name
// the package folder keeps for itself.
bool IsUploadedKey(const CloudUploadedKeys& keys, const ZTString& key);
// A top-level key under a name the package folder keeps for its records and markers: never taken there.
bool IsPackageControlKey(const ZTString& key);
// The package's packed documents: fetched before the rest, as their table decides what else is taken.
bool IsPackedDocumentKey(const ZTString& key);

} // namespace Zantor
