/*
 * Holds the steps that cloud jobs share: telling whether local files are newer than the cloud's,
 * fetching files through side files, announcing catalog changes, and turning names from the
 * service into places on disk. A transfer writes beside its target and replaces it after the
 * checks pass, so a failed fetch leaves the old file standing. Publishing empties the record's
 * lists and flags as it goes, so a repeated call does not announce them again. Paths from the
 * service are checked as text and again once resolved, and an output path is filled in after the
 * last check. Failures mostly come back as false, 0 or an empty text.
 */
#include "framework/library/jobs/CloudJobHelpers.h"

#include <optional>

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTNamedString.h"
#include "framework/app/ZTTemporaryFilePath.h"
#include "framework/foundation/ZTClock.h"
#include "framework/foundation/ZTConversion.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/MaterialTypes.h"
#include "framework/net/CloudFileDownload.h"
#include "framework/net/CloudRequestSupport.h"
#include "framework/net/ContentUploads.h"
#include "framework/library/catalog/PackageFileOperations.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/catalog/ZTCatalogDateTime.h"
#include "framework/library/jobs/JobFunctions.h"
#include "framework/library/jobs/ZTPackageUpdateStage.h"
#include "framework/library/jobs/ZTCloudDownloadJobInfo.h"
#include "framework/library/jobs/ZTJobInfo.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/StorageFolders.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "win32compat/Windows.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/kernel/Utf.h"

namespace Zantor {

ZTIdentifier ComputeFileDigestEvent;
ZTIdentifier FileDigestKey;
ZTIdentifier CatalogChangedEvent;

namespace {

bool IsStopping(const ZTJobInfo& job) {
    const int32_t state = job.GetState();
    return state == kJobCancelling || state == kJobStopping;
}

// The local file of a recorded entry: inside the package folder, else (document types) inside the folder
// the catalog's "documentFolder.txt" names. Empty when neither holds a path that stays inside.
ZTString LocateLocalFile(const ZTString& folder, const ZTCatalogData* catalog, const int32_t typeFlags[2],
                         const ZTString& relative) {
    ZTString path;
    if (ResolveCloudFilePath(path, folder, relative) && PathExists(path)) return path;
    // The catalog is asked only for document types. If reading it fails, the exception is
    // swallowed and the place inside the package is returned, which may not exist; the caller
    // therefore tests for a non-empty file.
    if (catalog && (typeFlags[0] || typeFlags[1])) {
        ZTString documentFolder, other;
        try {
            if (catalog->ReadDocumentFolder(documentFolder) && ResolveCloudFilePath(other, documentFolder, relative))
                return other;
        } catch (...) {
        }
    }
    return path;
}

// Whether the local file differs from what the entry recorded at the last transfer.
bool ChangedSinceRecorded(const ZTString& localPath, const ZTString& folder, const SCloudFileInfo& recorded,
                          bool byDigestOnly, bool byTimeOnly) {
    // Catalog transfer files are judged by digest, other files by their write time. The two
    // switches rule out one kind each: byTimeOnly answers false for a catalog file, byDigestOnly
    // for the others.
    if (IsCatalogTransferFile(localPath, folder)) {
        if (byTimeOnly) return false;
        ZTString xmlPath(localPath);
        // The recorded hash is compared with the digest of the xml document, so the packed name is
        // turned into the xml name first. An unanswered digest request gives an empty text, which
        // differs from a recorded hash and counts as changed.
        ZipNameToXmlName(xmlPath);
        return !ZTString::IsEqual(RequestFileDigest(xmlPath), recorded.hash);
    }
    if (byDigestOnly) return false;
    return IsGreaterNumber(FileTimeStamp(localPath), recorded.localDate);
}

bool IsHexDigit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// base joined with a sub-path of the service: one or two plain names ("a/b", "a\\b"); false for anything
// else (empty, absolute, a drive, "." or "..", a colon or control character, deeper paths).
bool JoinPlainSubPath(ZTString& out, const ZTString& base, const ZTString& subPath) {
    out.Clear();
    ZTString slashed;
    BackslashesToSlashes(slashed, subPath);
    const std::u16string_view text = slashed.GetView();
    if (IsEmpty(base) || text.empty()) return false;
    ZTString joined(base);
    size_t levels = 0, start = 0;
    // The loop also runs when start equals the size, so a trailing slash yields an empty name and
    // is refused. "a/b" passes with two levels, while "a/b/c" fails at the third.
    while (start <= text.size()) {
        size_t end = text.find(u'/', start);
        if (end == std::u16string_view::npos) end = text.size();
        const std::u16string_view name = text.substr(start, end - start);
        if (name.empty() || name == u"." || name == u".." || ++levels > 2) return false;
        for (char16_t c : name)
            if (c < 0x20 || c == u':' || c == 0x7F || c == u'*' || c == u'?' || c == u'"' || c == u'<' ||
                c == u'>' || c == u'|')
                return false;
        AppendPath(joined, ZTString(name));
        start = end + 1;
    }
    if (!IsPathTextInside(joined, base)) return false;
    out = joined;
    return true;
}

} // namespace

// Each entry has its own try block, so a file that cannot be deleted does not keep the later ones.
// Folders and missing paths are passed over.
void DeleteListedFiles(const std::vector<std::shared_ptr<ZTString>>& list) {
    for (const auto& entry : list) {
        if (!entry || IsEmpty(*entry)) continue;
        try {
            if (PathExists(*entry) && !IsFolder(*entry)) DeleteFile(*entry);
        } catch (...) {
        }
    }
}

// One key carries both directions: the path goes out under FileDigestKey and the handler puts the
// digest in its place. The answer is read straight after SendToUIThread, so the handler must have
// run by the time that call returns.
ZTString RequestFileDigest(const ZTString& path) {
    auto controller = ZTJobManagementController::GetInstance();
    if (!controller) return ZTString();
    ZTEvent event(ComputeFileDigestEvent.Get());
    event.GetParameters().SetStringValue(FileDigestKey, path);
    controller->SendToUIThread(event);
    ZTString digest;
    event.GetParameters().GetStringValue(FileDigestKey, digest);
    // An event nobody answered still holds the path.
    if (ZTString::IsEqual(digest, path)) return ZTString();
    return digest;
}

ZTString FileTimeStamp(const ZTString& path) {
    ZTString out;
    try {
        SDateTime creation, access, write;
        GetFileTimes(creation, access, write, path);
        FormatCompactDateTime(out, write);
    } catch (...) {
        out.Clear();
    }
    return out;
}

// Answers 1 at the first sign of newer local work, 0 when there is none and -1 when the job is
// being cancelled or stopped. The -1 must be kept apart from 1, as both are true in a plain
// condition.
int32_t HasNewerLocalFiles(const ZTJobInfo& job, const ZTString& folder, const ZTCatalogData* catalog,
                           const int32_t typeFlags[2], const std::vector<SCloudFileInfo>& recordedFiles,
                           const std::vector<SCloudFileInfo>& cloudFiles,
                           const std::vector<SCloudFileInfo>* previousFiles) {
    for (const auto& recorded : recordedFiles) {
        if (IsStopping(job)) return -1;
        const ZTString local = LocateLocalFile(folder, catalog, typeFlags, recorded.path);
        // A missing or empty local file holds nothing that could be lost, so it is not compared.
        if (!IsNonEmptyFile(local)) continue;
        const SCloudFileInfo* current = FindCloudFile(cloudFiles, recorded.path);
        const ZTString cloudTime = current ? current->serverDate : ZTString();
        bool changed = false;
        if (!IsEmpty(cloudTime)) {
            // The local file matters only if the cloud copy has moved on since the recorded
            // transfer. Recorded at 10:00 and still 10:00 in the cloud, the entry is skipped even
            // if edited locally; at 12:00 in the cloud the local file is compared.
            if (IsEmpty(recorded.serverDate) || !IsLaterDateTime(cloudTime, recorded.serverDate)) continue;
            changed = ChangedSinceRecorded(local, folder, recorded, false, false);
        } else if (IsCatalogTransferFile(local, folder)) {
            changed = !IsEmpty(recorded.hash) && ChangedSinceRecorded(local, folder, recorded, true, false);
        } else {
            changed = !IsEmpty(recorded.localDate) && ChangedSinceRecorded(local, folder, recorded, false, true);
        }
        if (changed) return 1;
    }
    // The second pass covers cloud files that have no recorded entry. They are compared with an
    // earlier listing, and a later server date is enough for 1; no local file is looked at here.
    if (previousFiles) {
        for (const auto& current : cloudFiles) {
            if (IsStopping(job)) return -1;
            if (FindCloudFile(recordedFiles, current.path)) continue;
            const SCloudFileInfo* previous = FindCloudFile(*previousFiles, current.path);
            if (previous && !IsEmpty(previous->serverDate) && IsLaterDateTime(current.serverDate, previous->serverDate))
                return 1;
        }
    }
    return 0;
}

// The callbacks hold the manager by shared pointer, so it lives as long as a copy of the publisher
// does. Without a manager the material callbacks stay empty and both publish functions return at
// once. The document callbacks are not set here, so PublishJobCatalogChanges needs them filled in
// first.
SJobCatalogPublisher MakeMaterialPublisher(const std::shared_ptr<ZTMaterialManager>& manager) {
    SJobCatalogPublisher publisher;
    if (manager) {
        publisher.materialAdded = [manager](const std::shared_ptr<ZTMaterialModel>& model) {
            manager->SendMaterialAddedEvent(model);
        };
        publisher.materialChanged = [manager](const std::shared_ptr<ZTMaterialModel>& model) {
            if (model) manager->SendMaterialChangedEvent(*model, 0xFFFF);
        };
        publisher.materialsReloaded = [manager] { manager->SendMaterialsReloadEvent(); };
    }
    publisher.folderTagsRefreshed = [] { PostRefreshFolderTagMessage(); };
    publisher.catalogChanged = [] {
        if (auto controller = ZTJobManagementController::GetInstance()) {
            ZTEvent event(CatalogChangedEvent.Get());
            controller->SendToUIThread(event);
        }
    };
    return publisher;
}

namespace {

// These three are called without a further test, so all must be present. folderTagsRefreshed and
// catalogChanged are optional and are tested where they are used.
bool HasMaterialSide(const SJobCatalogPublisher& p) {
    return p.materialAdded && p.materialChanged && p.materialsReloaded;
}

bool HasDocumentSide(const SJobCatalogPublisher& p) {
    return p.documentAdded && p.documentChanged && p.documentsReloaded;
}

void PublishMaterialLists(ZTCloudDownloadJobInfo& record, const SJobCatalogPublisher& publisher) {
    for (const auto& model : record.addedMaterials) publisher.materialAdded(model);
    for (const auto& model : record.changedMaterials) publisher.materialChanged(model);
    record.addedMaterials.clear();
    record.changedMaterials.clear();
}

} // namespace

// Handles the material lists and flags 0 and 1. Document lists and flags 2 and 3 stay in the
// record for PublishJobCatalogChanges.
void PublishMaterialChanges(ZTJobInfo& job, const SJobCatalogPublisher& publisher) {
    if (!job.download || !HasMaterialSide(publisher)) return;
    ZTCloudDownloadJobInfo& record = *job.download;
    PublishMaterialLists(record, publisher);
    if (record.changeFlags[0]) {
        publisher.materialsReloaded();
        record.changeFlags[0] = 0;
    }
    if (record.changeFlags[1]) {
        if (publisher.folderTagsRefreshed) publisher.folderTagsRefreshed();
        record.changeFlags[1] = 0;
    }
}

void PublishJobCatalogChanges(ZTJobInfo& job, const SJobCatalogPublisher& publisher) {
    // With either side missing, the call returns before anything is cleared, so the changes remain
    // in the record.
    if (!job.download || !HasMaterialSide(publisher) || !HasDocumentSide(publisher)) return;
    ZTCloudDownloadJobInfo& record = *job.download;
    PublishMaterialLists(record, publisher);
    for (const auto& model : record.addedDocuments) publisher.documentAdded(model);
    for (const auto& model : record.changedDocuments) publisher.documentChanged(model);
    record.addedDocuments.clear();
    record.changedDocuments.clear();
    if (record.changeFlags[0]) {
        publisher.materialsReloaded();
        record.changeFlags[0] = 0;
    }
    if (record.changeFlags[2]) {
        publisher.documentsReloaded();
        record.changeFlags[2] = 0;
    }
    // The flag is cleared even when no callback is set, so the refresh does not stay pending.
    if (record.changeFlags[1]) {
        if (publisher.folderTagsRefreshed) publisher.folderTagsRefreshed();
        record.changeFlags[1] = 0;
    }
    if (record.changeFlags[3]) {
        if (publisher.catalogChanged) publisher.catalogChanged();
        record.changeFlags[3] = 0;
    }
}

// Answers 1 when the file is in place and 0 for a local failure, an exception included. Another
// result of the transfer is passed through unchanged, so the caller can still tell a refused
// sign-in from a broken file. The target is not replaced before Commit.
int32_t FetchFileWhole(const ZTString& finalPath, const std::function<int32_t(const ZTString& writePath)>& transfer,
                       int64_t listedSize) {
    try {
        ZTTemporaryFilePath side(finalPath);
        if (IsEmpty(side.GetWritePath())) return 0;
        const int32_t result = transfer(side.GetWritePath());
        if (result != 1) return result;
        if (!IsAcceptedDownload(side.GetWritePath())) return 0;
        // A reply without a length that ends early looks complete to the transport.
        if (!HasListedSize(side.GetWritePath(), listedSize)) return 0;
        side.Commit();
        return PathExists(finalPath) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// The transport's phase that reports the reply bytes received so far.
constexpr int32_t kReceivingPhase = 6;

// -1 stands for no listed size and turns off the size checks. A listed 0 is a real size and stays
// distinct from it.
int64_t ListedSize(const SCloudFileInfo& file) { return file.sizeListed ? file.size : -1; }

bool HasListedSize(const ZTString& path, int64_t listedSize) {
    return listedSize < 0 || (IsExistingFile(path) && int64_t(GetFileSizeOfPath(path)) == listedSize);
}

// Wraps the progress callback so that a reply longer than listed is broken off by answering 0.
// With 1000 bytes listed, 1000 received still goes to the wrapped callback and 1001 gives 0. With
// no callback to ask, the wrapper answers 1 and the transfer goes on.
ZTHTTPProgressFunction StopPastListedSize(ZTHTTPProgressFunction progress, int64_t listedSize) {
    if (listedSize < 0) return progress;
    return [progress = std::move(progress), listedSize](int32_t phase, int64_t done, int64_t total, uint64_t user) {
        if (phase == kReceivingPhase && done > listedSize) return int32_t(0);
        return progress ? progress(phase, done, total, user) : int32_t(1);
    };
}

namespace {

// A refused Commit leaves its side file: it goes here.
void DropSideFile(const ZTTemporaryFilePath& side) noexcept {
    try {
        if (IsExistingFile(side.GetWritePath())) DeleteFile(side.GetWritePath());
    } catch (const ZTException&) {
        // One that cannot go now is swept at its target's next save.
    }
}

// Commits the side file; false, and the side file gone, when the target refuses its replacement.
bool CommitOrDrop(ZTTemporaryFilePath& side) {
    // The result is returned and not thrown, so a caller replacing several files can undo the
    // earlier ones.
    try {
        side.Commit();
        return true;
    } catch (const ZTException&) {
        DropSideFile(side);
        return false;
    }
}

bool WriteSide(ZTTemporaryFilePath& side, const ZTData& bytes) {
    if (IsEmpty(side.GetWritePath())) return false;
    // The side file is opened as an existing one, so the ZTTemporaryFilePath must have created it
    // already. A short write counts as a failure.
    ZTFileHandle out(side.GetWritePath(), ZTFileHandle::kOpenExisting, ZTFileHandle::kWrite, 0);
    return out.Write(bytes.GetBytes(), bytes.GetSize()) == bytes.GetSize();
}

// The file's present bytes into the side file, for a Commit that puts them back.
bool KeepAside(ZTTemporaryFilePath& kept, const ZTString& path) {
    ZTData bytes;
    ReadFileContent(bytes, path);
    return WriteSide(kept, bytes);
}

} // namespace

// Both documents are fetched and accepted before either replaces its predecessor, so a failed
// transfer changes nothing in the folder. The step that needs undoing is a catalog.xml already
// replaced when info.xml is then refused.
bool FetchContentDocuments(const ZTString& folder, const ZTString& token, const ZTString& contentId) {
    try {
        ZTString catalogPath = folder, infoPath = folder;
        AppendPath(catalogPath, ZTString(u"catalog.xml"));
        AppendPath(infoPath, ZTString(u"info.xml"));
        ZTTemporaryFilePath catalogSide(catalogPath), infoSide(infoPath);
        if (IsEmpty(catalogSide.GetWritePath()) || IsEmpty(infoSide.GetWritePath())) return false;
        if (FetchContentCatalog(catalogSide.GetWritePath(), token, contentId) != 1) return false;
        if (FetchContentInfo(infoSide.GetWritePath(), token, contentId, ZTString(u"all")) != 1) return false;
        if (!IsAcceptedDownload(catalogSide.GetWritePath()) || !IsAcceptedDownload(infoSide.GetWritePath())) return false;
        // The two documents belong together: the old catalog is kept aside until info.xml is in place.
        const bool hadCatalog = IsExistingFile(catalogPath);
        std::optional<ZTTemporaryFilePath> oldCatalog;
        if (hadCatalog) {
            // The old catalog is copied, not moved, so catalog.xml stays in place until the new
            // one is committed.
            oldCatalog.emplace(catalogPath);
            if (!KeepAside(*oldCatalog, catalogPath)) return false;
        }
        if (!CommitOrDrop(catalogSide)) return false;
        if (!CommitOrDrop(infoSide)) {
            // The new catalog is taken back so that it does not stand beside an older info.xml:
            // the kept copy returns, or the file is deleted if there was none before.
            if (hadCatalog) CommitOrDrop(*oldCatalog);
            else DeleteFile(catalogPath);
            return false;
        }
        return PathExists(catalogPath) && PathExists(infoPath);
    } catch (...) {
        // A side file that was not put in place goes with its object; the documents stay as they were.
        return false;
    }
}

// Reads the four documents into memory and notes which of them existed. m_kept is set last, so if
// one cannot be read, PutBack refuses to act on a partial copy.
ZTKeptCatalogDocuments::ZTKeptCatalogDocuments(const ZTString& folder) {
    try {
        for (const char* name : {"catalog.xml", "info.xml", "catalog.zip", "info.zip"}) {
            SDocument document;
            document.path = JoinedPath(folder, {name});
            document.stood = IsExistingFile(document.path);
            if (document.stood) ReadFileContent(document.bytes, document.path);
            m_documents.push_back(std::move(document));
        }
        m_kept = true;
    } catch (...) {
        m_kept = false;
    }
}

bool ZTKeptCatalogDocuments::PutBack() {
    if (!m_kept) return false;
    bool whole = true;
    for (const SDocument& document : m_documents) {
        try {
            // A document that was absent at the start is removed again, so the folder returns to
            // its earlier set of files and not just to their earlier contents.
            if (!document.stood) {
                if (IsExistingFile(document.path)) DeleteFile(document.path);
                continue;
            }
            ZTTemporaryFilePath side(document.path);
            // whole stands last in the condition, so a document is still written back after an
            // earlier one failed. Placed first, it would skip the rest.
            whole = WriteSide(side, document.bytes) && CommitOrDrop(side) && whole;
        } catch (...) {
            whole = false;
        }
    }
    return whole;
}

// Says whether listing should go on, and so ends a listing that repeats itself. pageSize must not
// be 0.
bool TakeListingPage(ZTCloudDownloadJobInfo& rec, int64_t total, int32_t pageSize) {
    ++rec.listingPages;
    // The bound is the number of pages the total needs, plus one. A total of 45 with 20 per page
    // gives 64 / 20 = 3, plus 1 is 4, so a fifth page is refused. A negative total sets no bound,
    // and then the check for new entries alone ends the listing.
    if (total >= 0 && rec.listingPages > (total + pageSize - 1) / pageSize + 1) return false;
    bool fresh = false;
    for (const auto& c : rec.listingPage) {
        std::u16string id(c.key.GetView());
        id += u'/';
        id += c.contentId.GetView();
        // The insert stands before fresh in the condition so that it runs for every entry, even
        // after a new one was found. An empty page, or one with nothing but known entries, leaves
        // fresh false.
        fresh = rec.listedContents.insert(std::move(id)).second || fresh;
    }
    return fresh;
}

namespace {
constexpr int32_t kUnauthorised = 401;
constexpr int32_t kForbidden = 403;
// A whole cloud job one of whose contents did not come through.
constexpr uint32_t kContentsFailedText = 0x33003A;
} // namespace

bool IsRefusedAuthorisation(int32_t r) { return r == kUnauthorised || r == kForbidden; }

bool IsFatalServiceResult(int32_t r) {
    return r == 503 || r == 1001 || r == 9000 || r == -1 || IsRefusedAuthorisation(r);
}

int32_t WholeCloudJobEndState(ZTJobInfo& job, bool contentFailed) {
    if (!contentFailed) return kJobCompleted;
    // A notice already set is kept, as it may say more than the general text. The end state is
    // returned, not set on the job.
    if (IsEmpty(job.GetNoticeText())) job.SetNoticeText(GetFrameworkModuleText(kContentsFailedText));
    return kJobFailed;
}

// Adds a name until the limit is reached; "a.pdf" and "b.pdf" become "a.pdf, b.pdf". False means
// the name was left out, and the caller keeps both counts, since named is not changed here.
bool NameFileForNotice(ZTString& names, int32_t named, const ZTString& name) {
    if (named >= kFilesNamedInNotice) return false;
    if (!IsEmpty(names)) names.Append(ZTString(", "));
    names.Append(name);
    return true;
}

void AppendFilesToNotice(ZTJobInfo& job, uint32_t text, const ZTString& names, int64_t unnamed) {
    // No names means no change to the notice, whatever unnamed says. Otherwise the text, the names
    // and the rest are added after an existing notice: names "a, b" with 3 unnamed end in "a, b
    // +3".
    if (IsEmpty(names)) return;
    ZTString notice = job.GetNoticeText();
    if (!IsEmpty(notice)) notice.Append(ZTString(" "));
    notice.Append(GetFrameworkModuleText(text));
    notice.Append(ZTString(" "));
    notice.Append(names);
    if (unnamed > 0) notice.Append(ZTString((" +" + std::to_string(unnamed)).c_str()));
    job.SetNoticeText(notice);
}

// Brings a local path into the form of the service's keys, so both can be compared as text:
// ".\output\a.png" becomes "output/a.png". Repeated leading "./" parts are removed too.
ZTString CloudFileKey(const ZTString& localRelative) {
    ZTString key;
    BackslashesToSlashes(key, localRelative);
    std::u16string_view v = key.GetView();
    while (v.size() >= 2 && v[0] == u'.' && v[1] == u'/') v.remove_prefix(2);
    return ZTString(v);
}

// A key given by the service takes precedence; the path is converted only when there is none.
ZTString CloudFileKey(const SCloudFileInfo& file) { return IsEmpty(file.key) ? CloudFileKey(file.path) : file.key; }

// The pointer leads into the vector and is valid only until the vector grows or loses entries.
SCloudFileInfo* FindCloudFile(std::vector<SCloudFileInfo>& files, const ZTString& path) {
    for (auto& f : files)
        if (ZTString::IsEqual(f.path, path)) return &f;
    return nullptr;
}

const SCloudFileInfo* FindCloudFile(const std::vector<SCloudFileInfo>& files, const ZTString& path) {
    // The cast is sound because the search changes nothing and the result is const again.
    return FindCloudFile(const_cast<std::vector<SCloudFileInfo>&>(files), path);
}

// ---- Paths from the service ----

bool IsCloudKeyText(const ZTString& key) {
    const std::u16string_view text = key.GetView();
    if (text.size() != 36) return false;
    // The standard layout, or the one the catalogs write (dashes after the fifth, seventh, ninth and
    // eleventh byte).
    const size_t first = text[8] == u'-' ? 8 : 10;
    // With the first dash at 8 the others belong at 13, 18 and 23; with it at 10, at 15, 20 and
    // 25. The remaining characters must be hex digits, so an accepted key holds no slash or dot
    // and can serve as a single folder name.
    for (size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == first || i == first + 5 || i == first + 10 || i == first + 15;
        if (dash ? text[i] != u'-' : !IsHexDigit(text[i])) return false;
    }
    return true;
}

// out stays empty on refusal, so a caller that ignores the result does not get the base folder
// itself as a content's folder.
bool JoinCloudKeyFolder(ZTString& out, const ZTString& base, const ZTString& key) {
    out.Clear();
    if (IsEmpty(base) || !IsCloudKeyText(key)) return false;
    out = base;
    AppendPath(out, key);
    return true;
}

bool PlanNewContentFolder(ZTString& out, const SCloudContentInfo& content, bool document) {
    out.Clear();
    ZTString place, root;
    if (document) {
        PickDocumentFolder(place);
        GetNamedString(DocumentFolder.Get(), root);
    } else {
        PickMaterialFolder(place, content.subPath);
        GetNamedString(MaterialFolder.Get(), root);
    }
    ZTString folder;
    // The place of a material depends on a sub-path from the service, so the finished folder is
    // checked against the root and not just the key. An empty root is refused, as there would be
    // nothing to check against.
    if (IsEmpty(root) || !JoinCloudKeyFolder(folder, place, content.key) || !IsPathTextInside(folder, root)) return false;
    out = folder;
    return true;
}

bool IsFolderLeftByDownload(const ZTString& folder) {
    try {
        if (!PathExists(folder) || !IsFolder(folder)) return false;
        // A folder without a catalog counts as left over without its marker being looked at; one
        // with a catalog needs the marker as proof.
        if (!HasCatalogFile(folder)) return true;
        ZTString marker(folder);
        AppendPath(marker, ZTString("runningjob"));
        // Only the marker a run wrote, empty and hidden, makes the folder that run's: a file of the user's
        // of that name, or a link, does not.
        return PathExists(marker) && !IsLinkPath(marker) && !IsFolder(marker) && GetFileSizeOfPath(marker) == 0 &&
               IsFileHidden(marker);
    } catch (const ZTException&) {
        // A folder that cannot be looked at is no leftover of ours.
        return false;
    }
}

// A current folder still listed as new is detached from the record by clearing its name. The
// folder and its marker on disk are not touched here.
void KeepUnregisteredFolderMarked(ZTCloudDownloadJobInfo& rec) {
    for (const ZTJobPathList* list : {&rec.newMaterialFolders, &rec.newDocumentFolders})
        for (const auto& folder : *list)
            if (folder && ZTString::IsEqual(*folder, rec.currentFolder)) rec.currentFolder.Clear();
}

bool PlanInstalledContentFolder(ZTString& out, const SCloudContentInfo& content) {
    out.Clear();
    try {
        ZTString install, place, folder;
        GetMaterialInstall2Folder(install);
        // The sub-path must be one or two plain names and the key a well-formed one before
        // anything is joined below the install folder.
        if (!JoinPlainSubPath(place, install, content.subPath) || !JoinCloudKeyFolder(folder, place, content.key))
            return false;
        out = folder;
        return true;
    } catch (...) {
        return false;
    }
}

// Turns a relative path into a full one below folder, or leaves out empty. The text checks come
// first and refuse drives, absolute paths and control characters; the resolved path is then
// checked again, which also catches ".." parts that lead outside.
bool ResolveCloudFilePath(ZTString& out, const ZTString& folder, const ZTString& relative) {
    out.Clear();
    const std::u16string_view text = relative.GetView();
    if (IsEmpty(folder) || text.empty()) return false;
    for (char16_t c : text)
        if (c < 0x20 || c == u':' || c == 0x7F) return false;
    if (text[0] == u'\\' || text[0] == u'/') return false;
    ZTString dotted;
    // A path that already starts with a dot part is taken as it is; others get the prefix, so
    // "output\a.png" becomes ".\output\a.png" and ".hidden" becomes ".\.hidden".
    if (text[0] == u'.' && (text.size() == 1 || text[1] == u'\\' || text[1] == u'/' || text[1] == u'.')) {
        dotted = relative;
    } else {
        dotted = ZTString(".\\");
        dotted.Append(relative);
    }
    try {
        ZTString resolved;
        ResolveRelativePathInside(resolved, dotted, folder);
        // The folder itself is no file of it.
        if (!IsPathTextInside(resolved, folder)) return false;
        out = resolved;
        return true;
    } catch (...) {
        return false;
    }
}

namespace {

// What the package writes itself from its packed documents: a service file of that name would stand for them.
constexpr std::u16string_view kUnpackedDocuments[] = {u"catalog.xml", u"info.xml"};
constexpr std::u16string_view kPackedDocuments[] = {u"catalog.zip", u"info.zip"};
// Below it the upload lists every file the disk holds.
constexpr std::u16string_view kRenderFolderKey = u"output/";
// A file comes down through side files beside it, the fetch's and the transport's within it, each named
// after the one it stands for and ".<up to 8 hex digits>.saving".
constexpr size_t kSideFileSuffixBytes = 16;
constexpr size_t kNestedSideFiles = 2;
// A suffix is a dot, 8 digits and ".saving", 1 + 8 + 7 = 16 bytes, so two of them take 32 bytes
// off the longest name the host allows. A longer name could be stored itself but not its side
// files.
constexpr size_t kLongestTakenName = w32c::kHostNameBytes - kNestedSideFiles * kSideFileSuffixBytes;

bool IsPlainKey(std::u16string_view key) {
    // The whole key is compared, without regard to case, so this concerns the package's top level:
    // "Catalog.XML" is refused here, "sub/catalog.xml" is not.
    for (std::u16string_view own : kUnpackedDocuments)
        if (w32c::EqualsNoCase(key, own)) return false;
    for (size_t start = 0;;) {
        const size_t end = key.find(u'/', start);
        const std::u16string_view part = key.substr(start, end == std::u16string_view::npos ? end : end - start);
        if (!w32c::IsHoldableName(part) || w32c::UnitsWithinHostBytes(part, kLongestTakenName) != part.size())
            return false;
        if (end == std::u16string_view::npos) return true;
        start = end + 1;
    }
}

} // namespace

// Maps a service file to its place in the package and reserves that place in taken for the pass.
// The key must be plain, stay inside the folder and come out on disk exactly as spelled, and it
// must not collide with a file or folder already there or reserved. A refusal leaves out empty and
// taken unchanged.
bool ResolveServiceFilePath(ZTString& out, const ZTString& folder, const SCloudFileInfo& file, CloudPlacesTaken& taken) {
    out.Clear();
    const ZTString key = CloudFileKey(file);
    if (!IsPlainKey(key.GetView())) return false;
    ZTString local, place;
    SlashPathToLocal(local, key);
    if (!ResolveCloudFilePath(place, folder, local)) return false;
    // The upload names a file by its parts as the disk spells them.
    w32c::ResolvedPath base, target;
    if (!w32c::ResolvePath(folder.GetView(), base) || !w32c::ResolvePath(place.GetView(), target)) return false;
    // The resolved path must be the folder, a slash and the key, byte for byte. If the disk
    // already holds "images", the key "Images/a.png" resolves to another spelling and is refused.
    // The slash test keeps "pack2" from passing as inside "pack".
    const std::string& whole = target.unixPath;
    const size_t prefix = base.unixPath.size();
    if (whole.size() <= prefix + 1 || whole.compare(0, prefix, base.unixPath) != 0 || whole[prefix] != '/' ||
        whole.compare(prefix + 1, std::string::npos, w32c::Utf16ToUtf8(key.GetView())) != 0)
        return false;
    // A place that cannot hold the file: a folder, or below a file on disk or one this pass took.
    if (PathExists(place) && IsFolder(place)) return false;
    // Reserved keys are held case-folded, so "A.txt" and "a.txt" claim the same place.
    const std::u16string folded = w32c::FoldCase(key.GetView());
    // Walks the parents of the key: for "a/b/c.png" it tests "a" and then "a/b", as neither may be
    // a file. The slash position found in the folded text is also used in the unfolded key, so
    // folding must keep the number of characters.
    for (size_t slash = folded.find(u'/'); slash != std::u16string::npos; slash = folded.find(u'/', slash + 1)) {
        if (taken.count(folded.substr(0, slash))) return false;
        ZTString above, local;
        SlashPathToLocal(local, ZTString(key.GetView().substr(0, slash)));
        if (!ResolveCloudFilePath(above, folder, local)) return false;
        if (PathExists(above) && !IsFolder(above)) return false;
    }
    // The reverse case: a reserved file below this key would need it to be a folder. taken is
    // sorted, so for "a" the first entry at or after "a/" shows whether one exists.
    const auto below = taken.lower_bound(folded + u'/');
    if (below != taken.end() && below->starts_with(folded + u'/')) return false;
    // The reservation comes last, after the other checks, and also refuses a key already taken in
    // this pass.
    if (!taken.insert(folded).second) return false;
    out = place;
    return true;
}

void ReadUploadedKeys(CloudUploadedKeys& out, ZTCatalogData& catalog) {
    out.clear();
    std::vector<SCatalogCloudFile> listed;
    catalog.SyncCloudFileList(listed);
    // Paths pass through CloudFileKey so that they match the service's spelling with forward
    // slashes.
    for (const auto& entry : listed) out.insert(std::u16string(CloudFileKey(entry.path).GetView()));
}

// Reads the file table of a packed catalog from a copy in a scratch folder, since a catalog is
// opened by its folder. scratch is deleted before and after, so it must name a folder with nothing
// else of value. False sets an unreadable catalog apart from a readable one that lists no files.
bool ReadUploadedKeysOf(CloudUploadedKeys& out, const ZTString& packedCatalog, const ZTString& scratch) {
    out.clear();
    bool read = false;
    try {
        ZTPackageUpdateStage::RemoveTree(scratch);
        CreateFolderTree(scratch);
        ZTString at(scratch);
        if (CopyFileW(ToSystemPath(packedCatalog), ToSystemPath(JoinedPath(scratch, {"catalog.zip"})), FALSE)) {
            // The catalog object ends with this block, so it is gone before the scratch folder is
            // removed below.
            ZTCatalogData incoming;
            if (incoming.Open(&at, 1, ZTString()) == 1) {
                ReadUploadedKeys(out, incoming);
                read = true;
            }
        }
    } catch (const ZTException&) {
        // An unreadable catalog names no file: nothing beyond the renders is taken.
        out.clear();
        read = false;
    }
    ZTPackageUpdateStage::RemoveTree(scratch);
    return read;
}

bool IsPackageControlKey(const ZTString& key) {
    // A key with a slash lies in a subfolder and is not a control file, even if its last part has
    // such a name.
    return key.GetView().find(u'/') == std::u16string_view::npos && IsPackageControlName(key);
}

bool IsUploadedKey(const CloudUploadedKeys& keys, const ZTString& key) {
    const std::u16string_view text = key.GetView();
    // The package's own names stand for its records and markers, whatever its table says.
    if (IsPackageControlKey(key)) return false;
    // A file below the render folder counts as uploaded without being in the table: "output/a.png"
    // is accepted even with an empty key set. Other keys must match an entry exactly, case
    // included.
    return text.starts_with(kRenderFolderKey) || keys.count(std::u16string(text)) != 0;
}

bool IsPackedDocumentKey(const ZTString& key) {
    // The whole key is compared, so a catalog.zip in a subfolder is not one of the packed
    // documents.
    for (std::u16string_view packed : kPackedDocuments)
        if (key.GetView() == packed) return true;
    return false;
}

} // namespace Zantor
