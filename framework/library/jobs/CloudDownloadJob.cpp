/*
 * Downloads contents from the cloud into local packages, either the single content a job names by
 * key or whatever the service lists. A preparation run signs in, notes the sync switches and
 * counts the contents; its completion starts the first pass. A pass body handles at most one
 * content and reports through the event's result code. The pass completion then registers the
 * result, publishes catalog changes and starts the next pass or settles the job's end state. What
 * must survive from pass to pass, such as the listing position and the error flag, lives in the
 * job's ZTCloudDownloadJobInfo, while SPass exists for one body run. Stop and pause requests
 * arrive as job states, which the steps look at again and again.
 */
#include "framework/library/jobs/CloudDownloadJob.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "framework/app/ZTJob.h"
#include "framework/app/ZTNamedString.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/library/catalog/CatalogCloudInfo.h"
#include "framework/library/catalog/CatalogVersions.h"
#include "framework/library/catalog/MaterialTypes.h"
#include "framework/library/catalog/PackageFileOperations.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/jobs/JobFunctions.h"
#include "framework/library/jobs/ZTCloudDownloadJobInfo.h"
#include "framework/library/jobs/ZTJobInfo.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/library/jobs/ZTPackageUpdateStage.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/library/material/StorageFolders.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/net/CloudContentListing.h"
#include "framework/net/CloudFileDownload.h"
#include "framework/net/CloudRequestSupport.h"
#include "framework/net/ServerConfiguration.h"
#include "framework/ui/view/ZTView.h"
#include "win32compat/kernel/Paths.h"

namespace Zantor {

// The event CloudDownloadJobDone posts once a requested document has a main data path and a
// follow-up word; the keys below it name the event's string parameters.
ZTIdentifier DownloadFollowUpEvent;
ZTIdentifier FollowUpFolderKey;
ZTIdentifier FollowUpDataPathKey;
ZTIdentifier FollowUpNameKey;
ZTIdentifier FollowUpWordKey;
ZTIdentifier FollowUpArgumentKey;

namespace {

// Ids of the texts shown to the user, resolved through GetFrameworkModuleText when they are
// needed.
constexpr uint32_t kSignInFailedText = 0x33002D;
constexpr uint32_t kDocumentOpenText = 0x330030;
constexpr uint32_t kStageNotRecoveredText = 0x33003C;
constexpr uint32_t kPassedOverText = 0x33003D;
// Used both as the size asked of the listing and as the point where indexInPage wraps. RunPass
// takes a shorter page for the last one, so the two uses must keep the same number.
constexpr int32_t kPageSize = 100;
// What ZTPackageUpdateStage::RecoverStage reports for a killed commit whose every file had reached its place.
constexpr int32_t kStageRolledForward = 2;
// The full record of a content the service no longer lists.
constexpr int32_t kNotListed = -2;
// Upper bound on the names ChooseNewFolder draws before it judges the last one, so that the search
// ends even if each name is in use.
constexpr int32_t kFolderTries = 10000;

// Guards gServices. Readers take a copy under the lock and call the functions after releasing it,
// so a service may itself call Get or Set without a deadlock.
std::mutex gServicesLock;
SCloudDownloadServices gServices;

// Both states end the job as cancelled. They differ in CloudDownloadJobDone: kJobStopping also
// holds back the last publishing and the follow-up event.
bool IsStopState(int32_t s) { return s == kJobCancelling || s == kJobStopping; }
// Both states lead to kJobPaused; kJobPausingThenNext also makes the completion dispatch the
// queue.
bool IsPauseState(int32_t s) { return s == kJobPausing || s == kJobPausingThenNext; }
bool Stopping(const ZTJobInfo& job) { return IsStopState(job.GetState()); }

// The flags are set by RunPass from the content type: "content" sets the first, "tamvoro" the
// second, "tdv" the third. "material" sets none, so false stands for a material once RunPass has
// passed the type check.
bool IsDocumentType(const ZTCloudDownloadJobInfo& r) {
    return r.contentTypeFlags[0] || r.contentTypeFlags[1] || r.contentTypeFlags[2];
}

// The per-pass conditions of one body run.
struct SPass {
    // The result code set on this event is how a pass tells its completion that the job has
    // failed; a pass that just returns counts as finished.
    ZTEvent& event;
    ZTJobInfo& job;
    ZTCloudDownloadJobInfo& rec;
    ZTJobManagementController& controller;
    // A copy taken when the body starts, so one pass works with the same set of functions from
    // beginning to end.
    SCloudDownloadServices services;
    int32_t kind;
    // Handed to the transfer callback in place of the owning pointer, so that a callback does not
    // keep the job alive.
    std::weak_ptr<ZTJobInfo> weak;

    // Any code but kResultFinished sends CloudDownloadJobDone into FailEnded, which ends the whole
    // job, not just this content.
    void Fail() { ZTJob::SetResultCode(event, 4); }
    // A listing that did not come fails the job, unless a stop cut it short.
    void ListingFailed() {
        // The completion sees the stop state and ends the job as cancelled. Setting the result
        // code here would show the user a failure instead.
        if (Stopping(job)) rec.listingFinished = 1;
        else Fail();
    }
    // For a kind-7 job this does nothing: the pass ends, the content is left out, and unless
    // errorFlag is set as well the job can still complete.
    void FailKind6() {
        if (kind == kJobCloudDownloadOne) Fail();
    }
    // A content that did not come through: a kind-6 job fails, a kind-7 job goes on and ends failed.
    void ContentFailed(uint32_t notice = 0) {
        // With no notice given, a text set earlier stays in place.
        if (notice) job.SetNoticeText(GetFrameworkModuleText(notice));
        // ClearPassOutputs does not reset this flag, so one failed content still marks the job
        // when WholeCloudJobEndState is asked after the last pass.
        rec.errorFlag = 1;
        FailKind6();
    }
    // A request of the content answered with a failure: the service's faults and a refused authorisation
    // end the job, anything else fails the content.
    void FailFor(int32_t result) {
        // The notice is set before the result is sorted into fatal or not, so the user learns of
        // the refused sign-in either way.
        if (IsRefusedAuthorisation(result)) job.SetNoticeText(GetFrameworkModuleText(kSignInFailedText));
        if (IsFatalServiceResult(result)) Fail();
        else ContentFailed();
    }
    // Run at the start of a pass and again before each file, since a long content may outlast a
    // token. EnsureSignedIn works on rec.token itself, which Download reads afterwards. False
    // means the job has already been failed, so callers just return.
    bool SignIn() {
        ZTString userId;
        if (controller.EnsureSignedIn(rec.token, userId)) return true;
        job.SetNoticeText(GetFrameworkModuleText(kSignInFailedText));
        Fail();
        return false;
    }
    // A stop request takes effect inside a file.
    ZTHTTPProgressFunction Progress() const { return JobTransferCallback(weak); }
    // Whole and of the listed size, or not at all.
    int32_t Download(const ZTString& target, const SCloudFileInfo& file) {
        ZTString message;
        const ZTString key = CloudFileKey(file);
        // Local copies, so the request lambda works on the same id and token for as long as
        // FetchFileWhole uses it.
        const ZTString contentId = rec.currentContent.contentId, token = rec.token;
        const uint64_t id = job.GetJobId();
        // Two checks share the listed size: this callback breaks off a transfer that runs past it,
        // and FetchFileWhole gets the same size to judge the finished file.
        const ZTHTTPProgressFunction progress = StopPastListedSize(Progress(), ListedSize(file));
        return FetchFileWhole(
            target,
            [&](const ZTString& write) {
                return DownloadCloudFile(message, write, token, contentId, key, false, false, id, progress);
            },
            ListedSize(file));
    }
    // The content's full record with its files (kind 7's listing carries none). 1, or the result.
    int32_t FetchFullRecord() {
        // Asks for exactly one record by content id, with its files. The result is 1, a service
        // failure code, or kNotListed when the call succeeds with an empty list.
        ZTString message;
        std::vector<SCloudContentInfo> records;
        const int32_t r = FetchContentList(message, records, rec.token, rec.currentContent.contentId, ZTString(),
                                           ZTString(), 0, 1, 1, true, false);
        // Only a failure writes: a content that lists leaves an earlier content's reason to the job's end.
        if (r != 1) job.SetErrorText(message);
        // Assigned in place: NewContent and UpdateContent hold references to rec.currentContent
        // and see the file list from here on. Pointers into the earlier file list would dangle, so
        // this must run before any are taken.
        if (r == 1 && !records.empty()) rec.currentContent = records.front();
        return r == 1 && records.empty() ? kNotListed : r;
    }
    // 1 when the record came; otherwise the pass ends here, the content failed unless no longer listed.
    bool TakeFullRecord() {
        // Three outcomes stop the caller, but just one is a failure. For kNotListed the content
        // vanished between listing and fetching, and for a stop the user asked for it; both return
        // false without touching errorFlag.
        const int32_t r = FetchFullRecord();
        if (r != 1 && r != kNotListed && !Stopping(job)) FailFor(r);
        return r == 1;
    }
    // A service file this package cannot hold: the job names it at its end, and the package's record keeps
    // it with the service's facts and no local stamp, so that no upload takes it for one the user deleted.
    void PassOver(const SCloudFileInfo& file, std::vector<SCloudFileInfo>& passedOver) {
        // The count is read before it is incremented below, so it equals kFilesNamedInNotice for
        // one file at most and the ellipsis cannot be appended twice.
        if (!NameFileForNotice(rec.passedOverFile, rec.passedOverCount, CloudFileKey(file)) &&
            rec.passedOverCount == kFilesNamedInNotice)
            rec.passedOverFile.Append(ZTString(", ..."));
        ++rec.passedOverCount;
        // Kept until the pass writes the package's cloud record, where RecordPassedOver turns it
        // into entries.
        passedOver.push_back(file);
    }
    static void RecordPassedOver(std::vector<SCloudFileInfo>& record, const std::vector<SCloudFileInfo>& passedOver) {
        // An entry that already exists loses its local date and digest here. The empty local date
        // is also what makes UpdateContent's clean-up leave the entry and its path alone.
        for (const auto& file : passedOver) {
            SCloudFileInfo* entry = FindCloudFile(record, file.path);
            if (!entry) {
                record.push_back(SCloudFileInfo());
                // Points into the vector, so it is looked up anew for each file: the next
                // push_back may move the entries.
                entry = &record.back();
                entry->path = file.path;
            }
            entry->serverDate = file.serverDate;
            entry->versionId = file.versionId;
            entry->localDate.Clear();
            entry->hash.Clear();
        }
    }
    // passHandled is what lets CloudDownloadJobDone hand the pass to registerPass. After a stop it
    // stays 0 and listingFinished ends the job instead.
    void EndOfPass() {
        const int32_t s = job.GetState();
        if (IsStopState(s)) rec.listingFinished = 1;
        else rec.passHandled = 1;
    }
    // The file's time stamp and (catalog files) digest into its entry.
    void Stamp(SCloudFileInfo& entry, const ZTString& local, const ZTString& folder) {
        // The name goes through ZipNameToXmlName first, so a packed document is stamped by its
        // xml. UpdateContent converts the name the same way before it compares digests; the two
        // must stay alike, or untouched files would look edited.
        ZTString path(local);
        ZipNameToXmlName(path);
        // A missing or empty file leaves the entry's old stamp as it is.
        if (!IsNonEmptyFile(path)) return;
        entry.localDate = FileTimeStamp(path);
        if (IsCatalogTransferFile(local, folder)) entry.hash = RequestFileDigest(path);
    }
    // Looks in the package folder first, then in the document folder the catalog names. The second
    // path is returned without a test that it exists, and a fallback may be a path with no file,
    // so callers check the file themselves. The catalog may be null, which leaves out the second
    // place.
    ZTString LocalPathOf(const ZTString& folder, const ZTString& relative, ZTCatalogData* catalog) {
        ZTString path;
        if (ResolveCloudFilePath(path, folder, relative) && PathExists(path)) return path;
        if (catalog && IsDocumentType(rec)) {
            ZTString documentFolder, other;
            if (catalog->ReadDocumentFolder(documentFolder) && ResolveCloudFilePath(other, documentFolder, relative))
                return other;
        }
        return path;
    }

    // The two ways a pass can go: a content with no local folder gets a new package, one with a
    // folder has that package brought up to date.
    void NewContent();
    void UpdateContent(const SCloudLocalCopy& copy);
};

// The content's files, its packed documents first.
std::vector<const SCloudFileInfo*> PackedDocumentsFirst(const std::vector<SCloudFileInfo>& files) {
    // The result points into the given vector, which must outlive the loop over it and must not be
    // changed meanwhile.
    std::vector<const SCloudFileInfo*> order;
    for (const auto& file : files) order.push_back(&file);
    // Stable, so the other files keep the service's order: with P packed, the list a, P, b becomes
    // P, a, b.
    std::stable_partition(order.begin(), order.end(),
                          [](const SCloudFileInfo* f) { return IsPackedDocumentKey(CloudFileKey(*f)); });
    return order;
}

// A fresh folder for the content: a candidate that exists is drawn again (a fixed place gives the same
// one, so it is judged at once); one that this content's unfinished download left is taken again.
bool ChooseNewFolder(ZTString& out, const SCloudContentInfo& content, bool document) {
    // Holds the last occupied candidate. If P exists on the first try and P is planned again on
    // the second, the place is fixed and IsFolderLeftByDownload decides at once. If the names keep
    // changing, the candidate of try 10000 is the one judged.
    ZTString previous;
    for (int32_t i = 0; i < kFolderTries; ++i) {
        ZTString candidate;
        if (!PlanNewContentFolder(candidate, content, document)) return false;
        // The folder is created right away, so the chosen name is taken on disk before the pass
        // goes on to its requests.
        if (!PathExists(candidate)) {
            CreateFolderTree(candidate);
            out = candidate;
            return true;
        }
        if (ZTString::IsEqual(candidate, previous) || i + 1 == kFolderTries) {
            // An existing folder that no download left belongs to something else; it is refused
            // rather than written into.
            if (!IsFolderLeftByDownload(candidate)) return false;
            out = candidate;
            return true;
        }
        previous = candidate;
    }
    return false;
}

void SPass::NewContent() {
    const bool document = IsDocumentType(rec);
    SCloudContentInfo& content = rec.currentContent;
    ZTString folder;
    // A place another package holds is passed over, as a key that names no folder is.
    if (!ChooseNewFolder(folder, content, document)) {
        FailKind6();
        return;
    }
    // CloudDownloadJobDone clears the running marker by this field, so it is set before the marker
    // is.
    rec.currentFolder = folder;
    // Marks the folder as this download's until the completion registered it.
    SetRunningJobMarker(folder);
    // The size test is strict: a husk content of exactly the limit still comes down whole. A
    // placeholder gets its catalog and thumbnail files and nothing else in the loop below, and the
    // flag is passed on with the folder.
    const bool placeholder = content.husk && content.size > GetHuskSizeLimit() && rec.noPlaceholder != 1;
    if (document) {
        // A document's data files go to a folder of their own, apart from the package folder with
        // its catalog.
        ZTString dataFolder;
        PickDocumentDownloadPath(dataFolder, content.key);
        rec.documentDataFolder = dataFolder;
    }
    // Has to come before the step total and PackedDocumentsFirst, as both read content.files.
    if (kind == kJobCloudDownloadAll && !TakeFullRecord()) return;
    job.SetStepTotal(content.files.size());
    job.SetStepDone(0);
    ZTString dataPath, otherPath;
    std::vector<ZTString> downloaded;
    std::vector<SCloudFileInfo> passedOver;
    CloudPlacesTaken taken;
    // The list is created once and then reused; ClearPassOutputs empties it at the start of a
    // pass.
    if (!rec.downloadedFiles) rec.downloadedFiles = std::make_shared<ZTJobPathList>();
    // A new content that does not come down whole is never handed over: what came of it goes, so that the
    // next pass takes it as new again.
    auto giveUp = [&] {
        // The list goes first because a document's data file lies under documentDataFolder, which
        // removing the package folder need not reach. The emptied currentFolder then tells the
        // completion that there is no package.
        DeleteListedFiles(*rec.downloadedFiles);
        rec.downloadedFiles->clear();
        ZTPackageUpdateStage::RemoveTree(folder);
        rec.currentFolder.Clear();
    };
    // A package with a catalog keeps what its next upload lists: its packed documents come first, their table
    // names the rest. A document the pass packs itself lists none of its files.
    const bool listed = !(rec.contentTypeFlags[1] || rec.contentTypeFlags[2]);
    // Filled at the first file that is neither packed nor a data file. By then the packed
    // documents have been fetched, because they sort first, so the catalog can be opened in the
    // new folder; the optional keeps that to one opening per content.
    std::optional<CloudUploadedKeys> uploaded;
    for (const SCloudFileInfo* at : PackedDocumentsFirst(content.files)) {
        const SCloudFileInfo& file = *at;
        // Counted before the file is judged, so files passed over or left out of a placeholder
        // move the progress too.
        job.SetStepDone(job.GetStepDone() + 1);
        if (Stopping(job)) {
            rec.listingFinished = 1;
            break;
        }
        ZTString destination;
        // Data files are told by their extension alone and skip the test against the catalog's
        // table below.
        const bool dataFile = document && IsDocumentExtension(file.path);
        if (!dataFile && !IsPackedDocumentKey(CloudFileKey(file))) {
            if (listed && !uploaded) {
                uploaded.emplace();
                ZTCatalogData table;
                ZTString here(folder);
                if (table.Open(&here, 1, ZTString()) == 1) ReadUploadedKeys(*uploaded, table);
            }
            // The test depends on who writes the catalog. With flags 1,0,0 a key missing from the
            // table is passed over; with 0,1,0 there is no table yet, so just the package's
            // control keys are refused.
            if (listed ? !IsUploadedKey(*uploaded, CloudFileKey(file)) : IsPackageControlKey(CloudFileKey(file))) {
                PassOver(file, passedOver);
                continue;
            }
        }
        // The taken places are shared by the whole loop, so a file is judged against those that
        // came before it.
        if (!ResolveServiceFilePath(destination, dataFile ? rec.documentDataFolder : folder, file, taken)) {
            PassOver(file, passedOver);
            continue;
        }
        // Remembered for packageDocument below. If several files of one sort come, the last one
        // counts. This stands before the placeholder test, so the paths are known even for a file
        // that is not fetched.
        if (document && (rec.contentTypeFlags[1] || rec.contentTypeFlags[2])) {
            if (dataFile) dataPath = destination;
            else otherPath = destination;
        }
        if (placeholder && !IsCatalogOrThumbnailFile(destination, folder)) continue;
        ZTString parent;
        GetParentPath(parent, destination);
        // A folder the content left behind may hold a link: nothing is written through one.
        if (!MakeFoldersBelow(parent, dataFile ? rec.documentDataFolder : folder) || IsLinkPath(destination)) {
            PassOver(file, passedOver);
            continue;
        }
        // Done right before the transfer, after the tests that need no network, so a skipped file
        // costs no sign-in.
        if (!SignIn()) return;
        const int32_t r = Download(destination, file);
        // A result of 1 is not enough by itself: the file must be on disk before it is recorded as
        // downloaded.
        if (r == 1 && IsExistingFile(destination)) {
            downloaded.push_back(file.path);
            rec.downloadedFiles->push_back(std::make_shared<ZTString>(destination));
            continue;
        }
        // A stop is no fault of the content, so neither errorFlag nor giveUp applies; the
        // completion calls CleanupJobFiles when it ends the job.
        if (Stopping(job)) {
            rec.listingFinished = 1;
            return;
        }
        // Here the service reported success but no file appeared. There is no failure code to
        // sort, so the content fails directly.
        if (r == 1) ContentFailed();
        else FailFor(r);
        giveUp();
        return;
    }
    // The loop may have been left by break on a stop; a half-fetched folder must not be packed or
    // registered.
    if (Stopping(job)) return;
    if (document && (rec.contentTypeFlags[1] || rec.contentTypeFlags[2])) {
        // Builds the package around the data file, and so must run before the catalog is opened
        // below. A document of these types without a data file, or without the service installed,
        // fails.
        if (!services.packageDocument || IsEmpty(dataPath) ||
            !services.packageDocument(folder, content, dataPath, otherPath)) {
            ContentFailed();
            return;
        }
    }
    ZTCatalogData catalog;
    // Besides proving that the package can be read, this fills rec.catalogInfo, from which the
    // follow-up event later takes the name.
    if (catalog.Open(&folder, 1, ZTString()) != 1 || InitCatalogInfo(rec.catalogInfo) != 1 ||
        catalog.ReadCatalogInfo(rec.catalogInfo, ZTString()) != 1) {
        ContentFailed();
        return;
    }
    // Must precede the stamping loop: LocalPathOf finds a data file outside the package through
    // the folder written here.
    if (document) catalog.WriteDocumentFolder(rec.documentDataFolder);
    SCatalogCloudInfo cloud;
    catalog.ReadCloudInfoWithFiles(cloud);
    if (cloud.files.empty()) catalog.ReadCloudFiles(cloud.files);
    // Entries the catalog brought along take over the service's date and version. Their local
    // stamps follow further down, for files that really came down.
    for (auto& entry : cloud.files) {
        if (const SCloudFileInfo* f = FindCloudFile(content.files, entry.path)) {
            entry.serverDate = f->serverDate;
            entry.versionId = f->versionId;
        }
    }
    RecordPassedOver(cloud.files, passedOver);
    for (const auto& relative : downloaded) {
        // Leaves before the record is written and saved, with passHandled still 0, so the
        // unfinished package is not registered.
        if (Stopping(job)) return;
        SCloudFileInfo* entry = FindCloudFile(cloud.files, relative);
        // The record of what came down, so that the next sync can tell what changed on either side.
        if (!entry) {
            // The catalog did not list this file, so an entry is built from the service's record
            // of it.
            const SCloudFileInfo* f = FindCloudFile(content.files, relative);
            SCloudFileInfo added;
            added.path = relative;
            if (f) {
                added.serverDate = f->serverDate;
                added.versionId = f->versionId;
            }
            cloud.files.push_back(added);
            entry = &cloud.files.back();
        }
        Stamp(*entry, LocalPathOf(folder, relative, &catalog), folder);
    }
    StampCloudUpdate(folder);
    CopyCloudInfo(cloud, content, false);
    // The folder joins the result lists below after this has succeeded, so registerPass is not
    // given a package whose cloud record was not saved.
    if (catalog.WriteCloudInfoWithFiles(cloud) != 1 || !catalog.Save()) {
        ContentFailed();
        return;
    }
    auto shared = std::make_shared<ZTString>(folder);
    // Folders and flags are parallel lists: the flag at an index tells whether the folder at the
    // same index is a placeholder. Push to both or to neither.
    if (document) {
        rec.newDocumentFolders.push_back(shared);
        rec.newDocumentFlags.push_back(placeholder ? 1 : 0);
    } else {
        rec.newMaterialFolders.push_back(shared);
        rec.newMaterialFlags.push_back(placeholder ? 1 : 0);
    }
    EndOfPass();
}

// Brings an installed package up to the service's content. The early returns leave the package as
// it is, with passHandled 0. Past them the files are chosen, fetched into a stage, checked again
// for local edits and committed in one step; then the cloud record is rewritten from a newly
// opened catalog. Until the commit, giving up leaves the package's old files in place.
void SPass::UpdateContent(const SCloudLocalCopy& copy) {
    const bool document = IsDocumentType(rec);
    SCloudContentInfo& content = rec.currentContent;
    const ZTString folder = rec.currentFolder;
    // Set even for the copies that are skipped just below, so the record tells "there was a copy"
    // apart from "nothing was done".
    rec.localCopyFound = 1;
    if (rec.aliasCopy) return;
    (void)copy;
    // Folds the three type flags into two for HasNewerLocalFiles: "content" and "tamvoro" share
    // the first, "tdv" is the second, and a material gives 0,0.
    const int32_t typeFlags[2] = {rec.contentTypeFlags[0] || rec.contentTypeFlags[1],
                                  rec.contentTypeFlags[2]};
    auto marker = [&](ZTStatusMarker which) { return HasStatusMarker(folder, which); };
    // Force overrides a collision marker but not the lost marker after it.
    if (marker(ZTStatusMarker::kCloudCollision) && !rec.force) return;
    if (marker(ZTStatusMarker::kCloudLost)) return;
    // A document is updated only if its folder carries the sync marker; a material needs none.
    if (document && !marker(ZTStatusMarker::kCloudSync)) return;
    // A package in use is left alone without an error.
    if (CheckUuidMarker(folder) || CheckRunningEditMarker(folder)) return;
    // What a commit killed half way left is made whole before anything reads the package: a half-updated
    // package would pass for the user's edit.
    const int32_t recovered = ZTPackageUpdateStage::RecoverStage(folder);
    // A negative result means the stage could not be brought to a definite state. Reading on would
    // compare a mixture of old and new files with the record.
    if (recovered < 0) {
        ContentFailed(kStageNotRecoveredText);
        return;
    }
    // Rolled forward, the files are newer than the record says: every file is fetched again, none taken
    // for an edit.
    const bool whole = rec.force || recovered == kStageRolledForward;
    ZTCatalogData catalog;
    // Open takes a pointer to a string it may change, and folder is const; this copy serves the
    // second opening after the commit.
    ZTString folderCopy(folder);
    ZTString unreadable;
    if (!OpenInstalledCatalog(catalog, folder, 1, &unreadable)) {
        ContentFailed();
        TellUnreadableCatalog(job, unreadable);
        return;
    }
    SCatalogCloudInfo local;
    catalog.ReadCloudInfoWithFiles(local);
    // The record as it stood at the start. conflict() may overwrite local with the service's
    // facts, yet both of its runs must compare against what was last synced.
    const SCatalogCloudInfo recorded = local;
    ZTString documentFolder;
    if (document) catalog.ReadDocumentFolder(documentFolder);
    // The folder a downloaded catalog names for its data must lie inside the document root.
    if (!IsEmpty(documentFolder)) {
        ZTString documentRoot;
        GetNamedString(DocumentFolder.Get(), documentRoot);
        // Without a configured root there is nothing to measure the folder against, so that too
        // ends the update. The path comes out of a downloaded catalog and decides where files are
        // written and deleted.
        if (IsEmpty(documentRoot) || !IsPathTextInside(documentFolder, documentRoot)) {
            FailKind6();
            return;
        }
    }

    bool update;
    // Compared as numbers. In a kind-7 job without noPlaceholder, local 12 and service 13 updates,
    // 12 and 12 does not, and an empty local revision does. With noPlaceholder the empty revision
    // does not count, but a placeholder copy does, as it is to become whole.
    const bool remoteNewer = IsGreaterNumber(content.revision, local.revision);
    if (rec.noPlaceholder && kind == kJobCloudDownloadAll) update = whole || rec.placeholderCopy || remoteNewer;
    else update = whole || kind == kJobCloudDownloadOne || IsEmpty(local.revision) || remoteNewer;
    // The usual way out for a package that is up to date: no request for the full record was made
    // and passHandled stays 0.
    if (!update) return;

    if (InitCatalogInfo(rec.catalogInfo) != 1 || catalog.ReadCatalogInfo(rec.catalogInfo, ZTString()) != 1) {
        ContentFailed();
        return;
    }
    // Asked for after the decision to update, so that unchanged packages cost no extra request,
    // and before content.files is first read by conflict().
    if (kind == kJobCloudDownloadAll && !TakeFullRecord()) return;
    // Returns 0 to go on, 1 when the user's files are newer, -1 when a stop cut the comparison
    // short. Placeholder copies and whole fetches skip the comparison and take the service's
    // files.
    auto conflict = [&]() -> int32_t {
        if (rec.placeholderCopy || whole) return 0;
        const int32_t c = HasNewerLocalFiles(job, folder, &catalog, typeFlags, recorded.files, content.files, nullptr);
        if (c == -1) {
            rec.listingFinished = 1;
            return -1;
        }
        if (c == 1) {
            (document ? rec.documentConflicts : rec.materialConflicts).push_back(std::make_shared<ZTString>(folder));
            // A package not yet tied to a content is tied to this one despite the conflict: "0"
            // counts as no id, the same as an empty one.
            if (IsEmpty(local.contentId) || ZTString::IsEqual(local.contentId, ZTString("0"))) {
                CopyCloudInfo(local, content, false);
                catalog.WriteCloudInfoWithFiles(local);
            }
            // The pass counts as handled although nothing was downloaded, so that the conflict
            // list reaches registerPass.
            rec.passHandled = 1;
            return 1;
        }
        return 0;
    };
    // First of two runs: a conflict known now saves the whole transfer.
    if (conflict() != 0) return;

    // Which files to fetch: the packed documents first, as their table decides which of the rest are taken.
    ZTString outputFolder(folder);
    // Needed for placeholder copies, where files under "output" are the unrecorded ones that get
    // fetched.
    AppendPath(outputFolder, ZTString("output"));
    // Pointers into content.files, filled by both runs of choose; the content record must not be
    // replaced from here on.
    std::vector<const SCloudFileInfo*> chosen;
    std::vector<SCloudFileInfo> passedOver;
    CloudPlacesTaken taken;
    // A document the pass packs itself lists none of its files.
    const bool listed = !(rec.contentTypeFlags[1] || rec.contentTypeFlags[2]);
    // Read by choose(false) and left untouched by choose(true). It must be filled between the two
    // calls, after the packed documents are in the stage.
    std::optional<CloudUploadedKeys> uploaded;
    // False when a stop cut the choice short.
    auto choose = [&](bool packed) {
        // Both runs walk the full list and take the half that matches packed, appending to the
        // same vector.
        for (const auto& file : content.files) {
            if (IsPackedDocumentKey(CloudFileKey(file)) != packed) continue;
            if (Stopping(job)) {
                rec.listingFinished = 1;
                return false;
            }
            ZTString localPath, place;
            const bool dataFile = document && IsDocumentExtension(file.path) && !IsEmpty(documentFolder);
            // Two resolutions have to succeed: the key within the package, for the comparisons
            // below, and its real destination, which for a data file is the document folder.
            if ((!packed && !dataFile &&
                 (listed ? !IsUploadedKey(*uploaded, CloudFileKey(file)) : IsPackageControlKey(CloudFileKey(file)))) ||
                !ResolveCloudFilePath(localPath, folder, file.path) ||
                !ResolveServiceFilePath(place, dataFile ? documentFolder : folder, file, taken)) {
                PassOver(file, passedOver);
                continue;
            }
            if (whole) {
                chosen.push_back(&file);
                continue;
            }
            // Without an entry, the revision decides. With equal revision and content id the file
            // was left out earlier, so it is taken just for a placeholder copy and just under
            // "output"; with a newer revision or another id it is new and is taken.
            const SCloudFileInfo* entry = FindCloudFile(local.files, file.path);
            if (!entry) {
                if (!remoteNewer && ZTString::IsEqual(content.contentId, local.contentId)) {
                    if (rec.placeholderCopy && IsPathTextInside(localPath, outputFolder)) chosen.push_back(&file);
                } else {
                    chosen.push_back(&file);
                }
                continue;
            }
            const ZTString existing = LocalPathOf(folder, file.path, &catalog);
            // A recorded file that is gone or empty is fetched again, whatever the dates say.
            if (!IsNonEmptyFile(existing)) {
                chosen.push_back(&file);
                continue;
            }
            if (!rec.placeholderCopy || kind == kJobCloudDownloadOne || rec.noPlaceholder) {
                // The service's file is no newer than the one recorded, so there is nothing to
                // fetch. An entry without a service date cannot be judged this way and goes on to
                // the local comparison.
                if (!IsEmpty(entry->serverDate) && !IsLaterDateTime(file.serverDate, entry->serverDate)) continue;
                // A newer service file replaces the local one only if the user has not touched it.
                // With a recorded stamp of 100, a file stamped 100 is fetched, while one stamped
                // 140 is kept as an edit.
                bool unchanged;
                if (IsCatalogTransferFile(existing, folder)) {
                    // Catalog files are compared by digest instead of time, on the xml, just as
                    // Stamp recorded them.
                    ZTString xml(existing);
                    ZipNameToXmlName(xml);
                    unchanged = ZTString::IsEqual(RequestFileDigest(xml), entry->hash);
                } else {
                    unchanged = !IsGreaterNumber(FileTimeStamp(existing), entry->localDate);
                }
                if (unchanged) chosen.push_back(&file);
            } else if (IsCatalogOrThumbnailFile(existing, folder) &&
                       (IsEmpty(entry->serverDate) || IsLaterDateTime(file.serverDate, entry->serverDate))) {
                // A copy that stays a placeholder has its catalog and thumbnail files refreshed;
                // its other existing files are not fetched.
                chosen.push_back(&file);
            }
        }
        return true;
    };
    if (!choose(true)) return;
    // Covers the packed documents alone. The total is raised once the rest has been chosen, while
    // the done count runs on.
    job.SetStepTotal(chosen.size());
    job.SetStepDone(0);

    std::map<ZTString, ZTString, ZTStringOrder> itemTags;
    // The user's folder tags are read while the package still holds its old catalog, because
    // StageUserEntries has to carry them into the new one. If they cannot be read the update stops
    // before anything is fetched.
    if (services.saveFolderTagsByItem && !services.saveFolderTagsByItem(itemTags, folder)) {
        ContentFailed();
        return;
    }
    if (!rec.itemMap) rec.itemMap = std::make_shared<std::map<ZTString, ZTString, ZTStringOrder>>();
    *rec.itemMap = itemTags;

    // Marks the package as being worked on until CloudDownloadJobDone clears the marker by
    // rec.currentFolder.
    SetRunningJobMarker(folder);
    // Everything is fetched beside the package first; the package changes only after the last file.
    ZTPackageUpdateStage stage(folder);
    // The data folder is separate from the package, so the stage is told of it before Prepare is
    // given a path there.
    if (!IsEmpty(documentFolder)) stage.AllowFolder(documentFolder);
    bool catalogReplaced = false, infoReplaced = false;
    std::vector<ZTString> fetched;
    // Pairs of final and staged path of the catalog files, which StageUserEntries works on before
    // the commit.
    std::vector<SStagedFile> documents;
    // The places this pass wrote, folded as the disk folds names.
    CloudPlacesTaken written;
    ZTString stagedCatalog;
    // False when the update ends here.
    auto fetch = [&](size_t from) {
        // The second call starts where the first ended. With two packed files out of five,
        // fetch(0) takes indexes 0 and 1, and fetch(2) takes 2 to 4, so no file comes down twice.
        for (size_t i = from; i < chosen.size(); ++i) {
            const SCloudFileInfo* file = chosen[i];
            job.SetStepDone(job.GetStepDone() + 1);
            if (Stopping(job)) {
                rec.listingFinished = 1;
                return false;
            }
            ZTString finalPath;
            const bool dataFile = document && IsDocumentExtension(file->path) && !IsEmpty(documentFolder);
            if (!ResolveCloudFilePath(finalPath, dataFile ? documentFolder : folder, file->path)) {
                PassOver(*file, passedOver);
                continue;
            }
            ZTString name;
            GetFileName(name, finalPath);
            if (ZTString::IsEqual(name, ZTString("catalog.zip"))) catalogReplaced = true;
            if (ZTString::IsEqual(name, ZTString("info.zip"))) infoReplaced = true;
            ZTString staged;
            // Gives the path beside the package to write to. Download gets that path, not the
            // final one, so a broken transfer cannot damage the installed file.
            if (!stage.Prepare(staged, finalPath)) {
                PassOver(*file, passedOver);
                continue;
            }
            if (!SignIn()) return false;
            const int32_t r = Download(staged, *file);
            if (r != 1) {
                // The update is given up whole: the package keeps its files and its cloud information.
                if (Stopping(job)) rec.listingFinished = 1;
                else FailFor(r);
                return false;
            }
            fetched.push_back(file->path);
            if (CloudFileKey(*file).GetView() == u"catalog.zip") stagedCatalog = staged;
            // Collected for the clean-up after the commit, which must not delete a place that has
            // just been filled.
            written.insert(w32c::FoldCase(finalPath.GetView()));
            if (!dataFile && IsCatalogTransferFile(finalPath, folder)) documents.push_back({finalPath, staged});
        }
        return true;
    };
    if (!fetch(0)) return;
    // What the next upload lists, by the catalog this pass brings down or, without one, the package's.
    uploaded.emplace();
    // The staged catalog is unpacked in a folder inside the stage, so reading it leaves the
    // package untouched.
    if (IsEmpty(stagedCatalog)) ReadUploadedKeys(*uploaded, catalog);
    else ReadUploadedKeysOf(*uploaded, stagedCatalog, JoinedPath(stage.GetFolder(), {"listing"}));
    // Remembers where the first half of chosen ends, before choose(false) appends the other half.
    const size_t rest = chosen.size();
    if (!choose(false)) return;
    job.SetStepTotal(chosen.size());
    if (!fetch(rest)) return;
    // Second run, as the user may have edited the package while the files came down. This is the
    // last point at which the edit can still win, because the commit follows.
    if (conflict() != 0) return;
    if (ZTString::IsEqual(content.contentType, ZTString("content")) && !marker(ZTStatusMarker::kCloudHusk)) {
        // The count is kept with the folder and may outlive the program that raised it. With a
        // count of 2 and a window alive, the package is taken as open and not replaced; with no
        // window, two decrements clear the leftover and the update goes on.
        const int32_t open = ReadOpenDocumentCount(folder);
        if (open > 0) {
            if (services.isAnyFamilyWindowAlive && services.isAnyFamilyWindowAlive()) {
                // The user asked for this one content and is told why it did not come; a
                // whole-cloud job leaves the open document alone without an error.
                if (kind == kJobCloudDownloadOne) {
                    job.SetErrorText(GetFrameworkModuleText(kDocumentOpenText));
                    Fail();
                }
                return;
            }
            for (int32_t i = 0; i < open; ++i) DecrementOpenDocumentCount(folder);
        }
    }
    if (!documents.empty()) {
        // The user's folder tags and unsent entries go in with the service's catalog, never after it.
        if (!StageUserEntries(stage, folder, documents, catalog, *rec.itemMap)) {
            ContentFailed();
            return;
        }
    } else {
        // The unpacked documents the new packed ones make stale go with the commit, never after it.
        for (const auto& [replaced, name] : {std::pair{catalogReplaced, "catalog.xml"}, std::pair{infoReplaced, "info.xml"}}) {
            if (!replaced) continue;
            ZTString xml(folder);
            AppendPath(xml, ZTString(name));
            stage.RemoveOnCommit(xml);
        }
    }
    // Up to here the package folder's content files are the old ones. After a successful commit
    // the work below must be recorded, even if a stop comes in.
    if (!stage.Commit()) {
        // The package holds its old files and cloud information: the content counts as failed.
        ContentFailed();
        return;
    }
    // The old catalog object still describes the replaced files. Its caches go before the package
    // is opened again, and from here on fresh is used for reading and writing.
    if (catalogReplaced || infoReplaced) catalog.DeleteCaches();
    ZTCatalogData fresh;
    if (fresh.Open(&folderCopy, 1, ZTString()) != 1) {
        ContentFailed();
        return;
    }
    if (catalogReplaced || infoReplaced) fresh.Save();
    // Files the cloud no longer has.
    for (const auto& entry : local.files) {
        // An entry without a local stamp never came down here: its path is no file of this machine's.
        if (FindCloudFile(content.files, entry.path) || IsEmpty(entry.serverDate) || IsEmpty(entry.localDate)) continue;
        // Resolved through the new catalog, since the update may have changed the document folder
        // it names.
        const ZTString path = LocalPathOf(folder, entry.path, &fresh);
        // A key gone for one of another case that came down here: the place is that key's file now.
        if (written.count(w32c::FoldCase(path.GetView()))) continue;
        // Deletes nothing through a link: the way to the file must be free of links below the
        // package folder or, for a document, below its data folder.
        const bool reachable = PassesNoLinkBelow(path, folder) ||
                               (!IsEmpty(documentFolder) && PassesNoLinkBelow(path, documentFolder));
        if (!IsEmpty(path) && reachable && IsExistingFile(path)) DeleteFile(path);
    }
    SCatalogCloudInfo updated;
    fresh.ReadCloudInfoWithFiles(updated);
    // Falls back to the plain file list when the cloud record names no files, as NewContent does.
    if (updated.files.empty()) fresh.ReadCloudFiles(updated.files);
    // The entry of a file the cloud no longer has, gone from here with it: kept, it would stand for the
    // file of another case that took its place.
    std::erase_if(updated.files, [&](const SCloudFileInfo& e) {
        // The same three conditions as for the deletion above. An entry lacking either date stays,
        // which keeps those of passed-over files and of files never uploaded.
        return !IsEmpty(e.serverDate) && !IsEmpty(e.localDate) && !FindCloudFile(content.files, e.path);
    });
    CopyCloudInfo(updated, content, false);
    for (const auto& relative : fetched) {
        // A break, not a return: the commit has already changed the package, so the record and the
        // result list must still be written. Files not reached keep the stamps they had.
        if (Stopping(job)) break;
        const SCloudFileInfo* cloudEntry = FindCloudFile(content.files, relative);
        if (!cloudEntry) continue;
        SCloudFileInfo* entry = FindCloudFile(updated.files, relative);
        if (!entry) {
            SCloudFileInfo added;
            added.path = relative;
            updated.files.push_back(added);
            entry = &updated.files.back();
        }
        // Stamped after the commit, from the files in their final places; stamps of the staged
        // files could differ.
        Stamp(*entry, LocalPathOf(folder, relative, &fresh), folder);
        entry->serverDate = cloudEntry->serverDate;
        entry->versionId = cloudEntry->versionId;
    }
    // Comes after the stamping, so the empty local stamps it sets are what is written.
    RecordPassedOver(updated.files, passedOver);
    fresh.WriteCloudInfoWithFiles(updated);
    StampCloudUpdate(folder);
    (document ? rec.updatedDocumentFolders : rec.updatedMaterialFolders).push_back(std::make_shared<ZTString>(folder));
    // Runs parallel to updatedMaterialFolders, index for index; updated documents have no such
    // flag.
    if (!document) rec.updatedMaterialFlags.push_back(rec.placeholderCopy);
    EndOfPass();
}

// Resets what one pass hands to its completion. The listing position, errorFlag, the passed-over
// names and the request's own options are left alone, as they belong to the whole job.
void ClearPassOutputs(ZTJobInfo& job, ZTCloudDownloadJobInfo& rec) {
    rec.currentFolder.Clear();
    for (auto* list : {&rec.newMaterialFolders, &rec.newDocumentFolders, &rec.updatedMaterialFolders,
                       &rec.updatedDocumentFolders, &rec.materialConflicts, &rec.documentConflicts})
        list->clear();
    rec.newMaterialFlags.clear();
    rec.newDocumentFlags.clear();
    rec.updatedMaterialFlags.clear();
    // Emptied in place rather than dropped, so the same container serves the next pass.
    if (rec.downloadedFiles) rec.downloadedFiles->clear();
    if (rec.itemMap) rec.itemMap->clear();
    for (int32_t& f : rec.contentTypeFlags) f = 0;
    rec.localCopyFound = 0;
    rec.passHandled = 0;
    rec.placeholderCopy = 0;
    rec.aliasCopy = 0;
    rec.documentDataFolder.Clear();
    rec.mainDataPath.Clear();
    job.SetStepTotal(0);
    job.SetStepDone(0);
}

// Picks the next content and decides whether it is wanted. Each return without a failure means
// "not this one": a kind-7 job goes on with the next content, a kind-6 job ends, as its listing is
// already finished.
void RunPass(SPass& pass) {
    ZTJobInfo& job = pass.job;
    ZTCloudDownloadJobInfo& rec = pass.rec;
    // The matching CancelProgressUpdate calls are in the completion.
    if (pass.kind == kJobCloudDownloadOne) pass.controller.ScheduleProgressUpdate(job.GetJobId());
    ClearPassOutputs(job, rec);
    if (!pass.SignIn()) return;
    ZTString message;
    if (pass.kind == kJobCloudDownloadOne) {
        // The listing is asked by key for a single record together with its files.
        rec.listingPage.clear();
        if (FetchContentList(message, rec.listingPage, rec.token, ZTString(), ZTString(), rec.target, 0, 1, 1, true,
                             false) != 1) {
            job.SetErrorText(message);
            pass.ListingFailed();
            return;
        }
        // Set before the content is handled: a kind-6 job has one pass, and the completion must
        // not start another.
        rec.listingFinished = 1;
        rec.indexInPage = 0;
    } else if (rec.indexInPage == 0) {
        // Index 0 means that a new page is due; at other indexes the page fetched by an earlier
        // pass is still in the record and is used on.
        rec.listingPage.clear();
        if (FetchContentList(message, rec.listingPage, rec.token, ZTString(), ZTString(), ZTString(),
                             rec.listingOffset, kPageSize, 0, true, false) != 1) {
            job.SetErrorText(message);
            pass.ListingFailed();
            return;
        }
        // The counted total caps the listing only when each count came through; otherwise -1 is
        // passed, so that a failed count does not cut the listing short.
        if (!TakeListingPage(rec, rec.totalsKnown ? int64_t(job.GetProgressTotal()) : -1, kPageSize)) {
            rec.listingFinished = 1;
            return;
        }
    }
    const int32_t pageSize = int32_t(rec.listingPage.size());
    // Reached by an empty page, for example the one after a listing of exactly 100 contents.
    if (pageSize == 0 || rec.indexInPage >= pageSize) {
        rec.listingFinished = 1;
        return;
    }
    rec.currentContent = rec.listingPage[size_t(rec.indexInPage)];
    job.SetTitle(rec.currentContent.name);
    if (pass.kind == kJobCloudDownloadAll) {
        // Moved on before the content is handled, so one that fails is not taken up again by the
        // next pass.
        ++rec.indexInPage;
        // A page of 37 ends the listing at index 37. A full page of 100 says nothing about the
        // end: the index returns to 0, the offset grows by 100 and the next pass asks for another
        // page.
        if (pageSize < kPageSize && rec.indexInPage >= pageSize) rec.listingFinished = 1;
        if (rec.indexInPage >= kPageSize) {
            rec.indexInPage = 0;
            rec.listingOffset += pageSize;
        }
    }
    const ZTString& type = rec.currentContent.contentType;
    // A type not named here is passed over; it would fit neither the document nor the material
    // path.
    if (ZTString::IsEqual(type, ZTString("content"))) rec.contentTypeFlags[0] = 1;
    else if (ZTString::IsEqual(type, ZTString("tamvoro"))) rec.contentTypeFlags[1] = 1;
    else if (ZTString::IsEqual(type, ZTString("tdv"))) rec.contentTypeFlags[2] = 1;
    else if (!ZTString::IsEqual(type, ZTString("material"))) return;
    const bool document = IsDocumentType(rec);
    // The switches as the preparation read them: "UseCloudSyncMaterial", "UseCloudSync", "...PrefBackup".
    const int32_t* config = job.configSnapshot;
    // Left out are materials when the second switch is on and the first and third are off: 0,1,0
    // skips a material but not a document, and 0,0,0 lets both through.
    if (!(!config[1] || config[0] || config[2] || document)) return;
    // Bounded by the total, since a failed count adds 0 to it and more contents may come than were
    // counted.
    if (job.GetProgressDone() < job.GetProgressTotal()) job.AddProgressDone(1);
    if (rec.contentTypeFlags[1] || rec.contentTypeFlags[2]) {
        // These two types are measured against data version 1.0.0, the others by
        // IsDataVersionSupported. A content in an unsupported format is left out without an error.
        if (CompareCatalogVersions(ZTString("1.0.0"), rec.currentContent.dataVersion) == -1) return;
    } else if (!IsDataVersionSupported(rec.currentContent.dataVersion)) {
        return;
    }
    if (rec.currentContent.lock == 1) return;
    // A content the pass cannot place is passed over: its key names no folder.
    if (!IsCloudKeyText(rec.currentContent.key)) {
        // In a whole-cloud job this leaves errorFlag alone, so a key that cannot be placed does
        // not make the job end failed.
        pass.FailKind6();
        return;
    }
    SCloudLocalCopy copy;
    // Without a lookup service nothing counts as installed and the content is handled as new.
    const CatalogLookup lookup = pass.services.findLocalCopy ? pass.services.findLocalCopy(copy, rec.currentContent, document)
                                                             : CatalogLookup::kNone;
    // A catalog another program holds may name a copy: the content is not taken for new over it.
    if (lookup == CatalogLookup::kUnread) {
        pass.ContentFailed();
        return;
    }
    const bool found = lookup == CatalogLookup::kFound;
    if (found) {
        // The alias codes sort the copy: 100 or 101 is a placeholder, which may be filled up, and
        // 200 or 201 is an alias copy, which UpdateContent leaves alone. Without a copy both flags
        // keep the 0 set by ClearPassOutputs.
        rec.placeholderCopy = copy.alias == 100 || copy.alias == 101;
        rec.aliasCopy = copy.alias == 200 || copy.alias == 201;
    }
    // Husk contents are skipped in keep mode whatever their type. Otherwise that applies to
    // materials alone, and just when the first switch is off and the third is on.
    if (rec.keepMode) {
        if (rec.currentContent.husk) return;
    } else if (!config[0] && config[2] && rec.currentContent.husk && !document) {
        return;
    }
    // A copy found without a folder gives nothing to update, so the content goes the way of a new
    // one.
    if (found && !IsEmpty(copy.folder)) {
        rec.currentFolder = copy.folder;
        pass.UpdateContent(copy);
    } else {
        pass.NewContent();
    }
}

// May give null, which the callers test before they use it.
std::shared_ptr<ZTJobManagementController> Controller() { return ZTJobManagementController::GetInstance(); }

// The common end of a failed job. The ended mark and the state are set first, so whoever reacts to
// the event or the progress notice sees a finished job; Dispatch comes last, after the job's files
// and data are gone.
void FailEnded(ZTJobManagementController& c, ZTJobInfo& job, ZTEvent& event) {
    job.ended.store(1);
    job.SetState(kJobFailed);
    if (job.GetKind() == kJobCloudDownloadOne) c.CancelProgressUpdate();
    c.PostJobEvent(job.GetTitle(), kJobEventDownload, 0, job.GetKind());
    c.NotifyProgress();
    c.CleanupJobFiles(job.GetJobId());
    c.ClearJobData(job.GetJobId());
    ZTJob::SetResultCode(event, 4);
    InvalidateView(c.GetListView());
    c.Dispatch();
}

} // namespace

void SetCloudDownloadServices(const SCloudDownloadServices& services) {
    // Replaces the whole set. A pass already running keeps the copy it took, so a change takes
    // effect with the next body or completion.
    std::lock_guard<std::mutex> hold(gServicesLock);
    gServices = services;
}

SCloudDownloadServices GetCloudDownloadServices() {
    std::lock_guard<std::mutex> hold(gServicesLock);
    return gServices;
}

// ---- Adding and starting ----

bool ZTJobManagementController::HasCloudDownloadJobFor(const ZTString& key) {
    // An empty key stands for a whole-cloud job, which has no target to compare.
    if (IsEmpty(key)) return false;
    return AnyJob([&](const ZTJobInfo& job) {
        // Finished jobs do not count, so the same content can be requested again later.
        return job.GetKind() == kJobCloudDownloadOne && job.download && !IsFinishedJobState(job.GetState()) &&
               ZTString::IsEqual(job.download->target, key);
    });
}

namespace {

// Builds the record that both adding methods attach to a job. The last argument tells them apart:
// AddCloudDownloadJob passes 0, AddLocalDownloadRecord 1.
std::shared_ptr<ZTCloudDownloadJobInfo> MakeDownloadRecord(const ZTString& targetKey, const ZTString& followUp,
                                                           const ZTString& followUpArgument, int32_t noPlaceholder,
                                                           int32_t force, int32_t keepMode, int32_t local) {
    auto rec = std::make_shared<ZTCloudDownloadJobInfo>();
    rec->target = targetKey;
    rec->followUp = followUp;
    rec->followUpArgument = followUpArgument;
    rec->noPlaceholder = noPlaceholder;
    rec->force = force;
    rec->keepMode = keepMode;
    rec->local = local;
    return rec;
}

} // namespace

bool ZTJobManagementController::AddCloudDownloadJob(const ZTString& targetKey, const ZTString& followUp,
                                                    const ZTString& followUpArgument, int32_t noPlaceholder,
                                                    int32_t force, int32_t keepMode) {
    // The key alone decides the kind: empty asks for the whole cloud, anything else for that one
    // content.
    const int32_t kind = IsEmpty(targetKey) ? kJobCloudDownloadAll : kJobCloudDownloadOne;
    return AddJobRecord(
        kind,
        [&](ZTJobInfo& job) {
            job.download = MakeDownloadRecord(targetKey, followUp, followUpArgument, noPlaceholder, force, keepMode, 0);
        },
        [this, kind, targetKey](ZTJobInfo& asked) {
            // For a single content any unfinished job with the same key is a duplicate, even if
            // its options differ.
            if (kind == kJobCloudDownloadOne) return HasCloudDownloadJobFor(targetKey);
            // A whole-cloud pass that has not started yet will see every change made until it lists, and
            // serves a request that asks the same of it (placeholders, force, keep mode, follow-up).
            const ZTCloudDownloadJobInfo& want = *asked.download;
            return AnyJob([&want](const ZTJobInfo& job) {
                const ZTCloudDownloadJobInfo* rec = job.download.get();
                return job.GetKind() == kJobCloudDownloadAll && job.GetState() == kJobWaiting && rec &&
                       !IsLocalJobRecord(job) && rec->noPlaceholder == want.noPlaceholder &&
                       rec->force == want.force && rec->keepMode == want.keepMode &&
                       ZTString::IsEqual(rec->followUp, want.followUp) &&
                       ZTString::IsEqual(rec->followUpArgument, want.followUpArgument);
            });
        },
        true, false);
}

bool ZTJobManagementController::AddLocalDownloadRecord(const ZTString& targetKey, const ZTString& followUp,
                                                       const ZTString& followUpArgument, int32_t noPlaceholder,
                                                       int32_t force) {
    // Unlike AddCloudDownloadJob, this passes no test for duplicates, and keep mode is fixed at 0.
    const int32_t kind = IsEmpty(targetKey) ? kJobCloudDownloadAll : kJobCloudDownloadOne;
    return AddPlainJobRecord(kind, [&](ZTJobInfo& job) {
        job.download = MakeDownloadRecord(targetKey, followUp, followUpArgument, noPlaceholder, force, 0, 1);
    });
}

bool ZTJobManagementController::StartCloudDownloadJobAt(int32_t index) {
    // Starts the preparation run, not a pass; CloudDownloadPrepareDone starts the first pass by
    // job id.
    return StartPhaseAt(
        index, kJobDownloading, [](ZTEvent& e, const std::shared_ptr<ZTJobInfo>& j) { CloudDownloadPrepareBody(e, j); },
        [](ZTEvent& e, const std::shared_ptr<ZTJobInfo>& j) { CloudDownloadPrepareDone(e, j); });
}

bool ZTJobManagementController::StartCloudDownloadJob(uint64_t jobId) {
    // Starts one pass. It is called after the preparation and then by CloudDownloadJobDone for as
    // long as the listing is unfinished.
    return StartPhaseOf(
        jobId, -1, [](ZTEvent& e, const std::shared_ptr<ZTJobInfo>& j) { CloudDownloadJobBody(e, j); },
        [](ZTEvent& e, const std::shared_ptr<ZTJobInfo>& j) { CloudDownloadJobDone(e, j); });
}

void InstallCloudDownloadStarters() {
    // Both kinds share the same starters; what differs is decided inside the bodies by the job's
    // kind.
    for (int32_t kind : {kJobCloudDownloadOne, kJobCloudDownloadAll})
        SetJobKindStarters(kind, {[](ZTJobManagementController& c, int32_t index) { return c.StartCloudDownloadJobAt(index); },
                                  [](ZTJobManagementController& c, uint64_t id) { return c.StartCloudDownloadJob(id); }});
}

// ---- The preparation run ----

namespace {

// Everything the passes rely on is set here: the sign-in, the switches and, for the whole cloud,
// the progress total. Each early return sets code 4, by which the completion knows that no pass
// may start.
void PrepareRun(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job) {
    if (ZTJob::IsCancelRequested()) {
        ZTJob::SetResultCode(event, 4);
        return;
    }
    auto controller = Controller();
    if (!controller || !job || !job->download || !controller->GetView()) {
        ZTJob::SetResultCode(event, 4);
        return;
    }
    int32_t seen = job->GetState();
    // ChangeState works from the state just read, so a stop arriving between the two calls makes
    // it fail instead of being overwritten.
    if (IsStopState(seen) || !job->ChangeState(seen, kJobDownloading)) {
        ZTJob::SetResultCode(event, 4);
        return;
    }
    if (job->GetKind() == kJobCloudDownloadOne) controller->ScheduleProgressUpdate(job->GetJobId());
    ZTString userId;
    if (!controller->EnsureSignedIn(job->download->token, userId)) {
        job->SetNoticeText(GetFrameworkModuleText(kSignInFailedText));
        ZTJob::SetResultCode(event, 4);
        return;
    }
    job->SetArgumentText(userId);
    std::shared_ptr<SAppConfig> config;
    LoadAppConfig(config);
    if (!config) {
        ZTJob::SetResultCode(event, 4);
        return;
    }
    // Passes read this snapshot instead of the configuration, so a setting changed during a long
    // job does not split it between two rules.
    job->configSnapshot[0] = config->useCloudSyncMaterial;
    job->configSnapshot[1] = config->useCloudSync;
    job->configSnapshot[2] = config->useCloudSyncPrefBackup;
    if (job->GetKind() == kJobCloudDownloadAll) {
        // Sums the counts of the document types and of "material". If one count gives 40, one
        // fails and one gives 10, the progress total is 50, but totalsKnown is 0 and the listing
        // runs without a cap.
        int64_t sum = 0;
        job->download->totalsKnown = 1;
        std::vector<const char*> types(std::begin(kCloudDocumentContentTypes), std::end(kCloudDocumentContentTypes));
        types.push_back("material");
        for (const char* type : types) {
            ZTString message, revision;
            int64_t total = 0;
            // A count that did not come is 0 for the progress, but no cap for the listing.
            if (FetchContentTotals(message, total, revision, job->download->token, ZTString(type), false) != 1) {
                total = 0;
                job->download->totalsKnown = 0;
            }
            // A negative count is taken as 0, so it cannot shrink the sum before the cast to an
            // unsigned total.
            sum += std::max<int64_t>(total, 0);
        }
        job->SetProgressTotal(uint64_t(sum));
    }
}

} // namespace

void CloudDownloadPrepareBody(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job) {
    try {
        PrepareRun(event, job);
    } catch (...) {
        // A configuration that cannot be read fails the preparation.
        ZTJob::SetResultCode(event, 4);
    }
}

// Returns 1 when the first pass was started and 0 when the job ended here or could not be handled.
int32_t CloudDownloadPrepareDone(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job) {
    auto controller = Controller();
    if (!controller) return 0;
    if (!job) {
        ZTJob::SetResultCode(event, 4);
        controller->Dispatch();
        controller->NotifyProgress();
        return 0;
    }
    if (!controller->GetView()) {
        job->SetState(kJobFailed);
        ZTJob::SetResultCode(event, 4);
        controller->Dispatch();
        return 0;
    }
    // The preparation went through. If the pass cannot be started, the job is ended by hand below,
    // as no completion will follow to do it.
    if (ZTJob::GetResultCode(event) == ZTJob::kResultFinished) {
        InvalidateView(controller->GetListView());
        if (job->GetKind() == kJobCloudDownloadOne) controller->CancelProgressUpdate();
        if (controller->StartCloudDownloadJob(job->GetJobId())) return 1;
        job->ended.store(1);
        job->SetState(kJobFailed);
        controller->PostJobEvent(job->GetTitle(), kJobEventDownload, 0, job->GetKind());
        if (job->GetKind() == kJobCloudDownloadOne) controller->CancelProgressUpdate();
        controller->NotifyProgress();
        ZTJob::SetResultCode(event, 4);
        controller->ClearJobData(job->GetJobId());
        InvalidateView(controller->GetListView());
        controller->Dispatch();
        return 0;
    }
    // A stop request during the preparation ends the job as cancelled, not failed.
    int32_t seen = job->GetState();
    // Checked before FailEnded, because a body that sees a stop reports code 4 just as a failing
    // one does; the job state tells them apart.
    if (IsStopState(seen) && job->ChangeState(seen, kJobCancelled)) {
        job->ended.store(1);
        controller->PostJobEvent(ZTString(), kJobEventStopped, 0, job->GetKind());
        controller->NotifyProgress();
        controller->CleanupJobFiles(job->GetJobId());
        controller->ClearJobData(job->GetJobId());
        InvalidateView(controller->GetListView());
        controller->Dispatch();
        return 0;
    }
    FailEnded(*controller, *job, event);
    return 0;
}

// ---- The passes ----

void CloudDownloadJobBody(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job) {
    if (ZTJob::IsCancelRequested()) {
        ZTJob::SetResultCode(event, 4);
        return;
    }
    auto controller = Controller();
    if (!controller || !job || !job->download) {
        ZTJob::SetResultCode(event, 4);
        return;
    }
    ZTCloudDownloadJobInfo& rec = *job->download;
    int32_t seen = job->GetState();
    // Repeats until the state has been changed or a request to pause or stop is seen. It relies on
    // ChangeState refreshing seen when it fails.
    for (;;) {
        // The listing position is untouched here, so a resumed job goes on with the content that
        // was next.
        if (IsPauseState(seen)) {
            rec.passHandled = 1;
            return;
        }
        if (IsStopState(seen)) {
            rec.listingFinished = 1;
            return;
        }
        if (job->ChangeState(seen, kJobDownloading)) break;
    }
    // Filled in the order of the members of SPass; a member added there must be added at the same
    // place here.
    SPass pass{event, *job, rec, *controller, GetCloudDownloadServices(), job->GetKind(), job};
    try {
        RunPass(pass);
    } catch (...) {
        // An exception fails a kind-6 job. A kind-7 job loses just this content, as its index has
        // already moved on if the content was reached.
        pass.FailKind6();
    }
}

// Runs after each pass. The order matters: register the package, publish the changes, post the
// follow-up, clear the marker, and only then move the state or start the next pass, which would
// reset the outputs read here.
int32_t CloudDownloadJobDone(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job) {
    auto controller = Controller();
    if (!controller) return 0;
    if (!job || !job->download) {
        ZTJob::SetResultCode(event, 4);
        controller->Dispatch();
        controller->NotifyProgress();
        return 0;
    }
    ZTCloudDownloadJobInfo& rec = *job->download;
    const SCloudDownloadServices services = GetCloudDownloadServices();
    const int32_t kind = job->GetKind();
    if (!controller->GetView()) {
        job->ended.store(1);
        job->SetState(kJobFailed);
        ZTJob::SetResultCode(event, 4);
        controller->Dispatch();
        return 0;
    }
    if (ZTJob::GetResultCode(event) != ZTJob::kResultFinished) {
        // Earlier passes may have changes that are not published yet, since publishing goes in
        // batches; they are sent before FailEnded clears the job's data.
        PublishJobCatalogChanges(*job, services.publisher);
        ClearRunningJobMarker(rec.currentFolder);
        FailEnded(*controller, *job, event);
        return 0;
    }
    ZTJob::SetResultCode(event, 1);
    const int32_t stateAfterBody = job->GetState();
    // A stopped pass or one that had nothing to hand over is not registered.
    if (!IsStopState(stateAfterBody) && rec.passHandled) {
        try {
            if (services.registerPass) services.registerPass(*job);
        } catch (...) {
            // Must run before ClearRunningJobMarker below, which would otherwise take the mark off
            // a folder that nothing has registered.
            KeepUnregisteredFolderMarked(rec);
            if (kind == kJobCloudDownloadOne) {
                PublishJobCatalogChanges(*job, services.publisher);
                ClearRunningJobMarker(rec.currentFolder);
                FailEnded(*controller, *job, event);
                return 0;
            }
            // The content stays unregistered; the job goes on and ends failed.
            rec.errorFlag = 1;
        }
    }
    // The follow-up opens the package's main data file: only one inside its own folders.
    if (kind == kJobCloudDownloadOne && rec.passHandled && IsDocumentType(rec) && !IsEmpty(rec.followUp) &&
        !IsEmpty(rec.currentFolder) && IsEmpty(rec.mainDataPath)) {
        // A catalog that cannot be read costs just the follow-up: mainDataPath stays empty and the
        // event below is not posted.
        try {
            ZTCatalogData catalog;
            ZTString folder(rec.currentFolder), path, documentFolder;
            if (catalog.Open(&folder, 0, ZTString()) == 1) {
                catalog.GetMainDataPath(path);
                catalog.ReadDocumentFolder(documentFolder);
                // The path comes from the downloaded catalog, so it is accepted only within the
                // package folder or the document folder.
                if (!IsEmpty(path) && (IsPathTextInside(path, rec.currentFolder) ||
                                       (!IsEmpty(documentFolder) && IsPathTextInside(path, documentFolder))))
                    rec.mainDataPath = path;
            }
        } catch (...) {
        }
    }
    // Publishing goes out at indexes 10, 20 and so on to 90. After the hundredth content the index
    // is 0 again, so those changes wait for index 10 of the next page or for the end of the
    // listing.
    const int32_t index = rec.indexInPage;
    if ((index > 0 && index % 10 == 0) || (rec.listingFinished && job->GetState() != kJobStopping))
        PublishJobCatalogChanges(*job, services.publisher);
    if (!IsEmpty(rec.target) && !IsEmpty(rec.followUp) && IsDocumentType(rec) && !IsEmpty(rec.mainDataPath) &&
        job->GetState() != kJobStopping) {
        // Posted after the publishing above, and filled from the record before ClearJobData is
        // called.
        ZTEvent followUp(DownloadFollowUpEvent.Get());
        auto& p = followUp.GetParameters();
        p.SetStringValue(FollowUpFolderKey, rec.currentFolder);
        p.SetStringValue(FollowUpDataPathKey, rec.mainDataPath);
        ZTString name = rec.catalogInfo.name ? *rec.catalogInfo.name : ZTString();
        p.SetStringValue(FollowUpNameKey, name);
        p.SetStringValue(FollowUpWordKey, rec.followUp);
        p.SetStringValue(FollowUpArgumentKey, rec.followUpArgument);
        controller->PostEvent(followUp);
    }
    // Not before registration: until then the marker tells that the folder belongs to an
    // unfinished download.
    ClearRunningJobMarker(rec.currentFolder);
    int32_t seen = job->GetState();
    // A stop or pause can arrive at any moment, so each branch changes the state from the value it
    // judged and starts over if that value is out of date.
    for (;;) {
        if (IsStopState(seen)) {
            if (!job->ChangeState(seen, kJobCancelled)) continue;
            job->ended.store(1);
            controller->CleanupJobFiles(job->GetJobId());
            controller->ClearJobData(job->GetJobId());
            controller->NotifyProgress();
            if (kind == kJobCloudDownloadOne) controller->CancelProgressUpdate();
            controller->PostJobEvent(ZTString(), kJobEventStopped, 0, kind);
            break;
        }
        if (IsPauseState(seen)) {
            // A paused job is not marked as ended and keeps its files and data, so that it can be
            // resumed.
            if (!job->ChangeState(seen, kJobPaused)) continue;
            controller->NotifyProgress();
            if (kind == kJobCloudDownloadOne) controller->CancelProgressUpdate();
            controller->PostJobEvent(ZTString(), kJobEventStopped, 0, kind);
            if (seen == kJobPausingThenNext) controller->Dispatch();
            break;
        }
        // The job stays in its state between passes. When the next pass starts, this completion is
        // done; if it cannot start, the job is failed here.
        if (!rec.listingFinished) {
            if (controller->StartCloudDownloadJob(job->GetJobId())) break;
            job->ended.store(1);
            job->SetState(kJobFailed);
            if (kind == kJobCloudDownloadOne) controller->CancelProgressUpdate();
            controller->NotifyProgress();
            ZTJob::SetResultCode(event, 4);
            controller->CleanupJobFiles(job->GetJobId());
            controller->ClearJobData(job->GetJobId());
            InvalidateView(controller->GetListView());
            controller->Dispatch();
            return 0;
        }
        // Contents that failed along the way left errorFlag set, which decides between a completed
        // and a failed end.
        const int32_t end = WholeCloudJobEndState(*job, rec.errorFlag != 0);
        // The notice and the events follow a successful change of state. If a stop or pause slips
        // in first, the loop handles that instead of announcing an end.
        if (!job->ChangeState(seen, end)) continue;
        // The files passed over are named after any other notice, never in its stead: each stays on the
        // service unseen here.
        AppendFilesToNotice(*job, kPassedOverText, rec.passedOverFile,
                            std::max(0, rec.passedOverCount - kFilesNamedInNotice));
        // Looks at the last content handled. The flag is reset before the message goes out, so the
        // refresh is requested once.
        if (ZTString::IsEqual(rec.currentContent.contentType, ZTString("material")) && rec.catalogChanged) {
            rec.catalogChanged = 0;
            if (services.publisher.materialsReloaded) PostRefreshMaterialMessage(nullptr);
        }
        job->ended.store(1);
        controller->ClearJobData(job->GetJobId());
        controller->NotifyProgress();
        if (kind == kJobCloudDownloadOne) controller->CancelProgressUpdate();
        // The third argument tells listeners whether the job completed; a job that ended with
        // failed contents reports 0.
        controller->PostJobEvent(job->GetTitle(), kJobEventDownload, end == kJobCompleted ? 1 : 0, kind);
        controller->Dispatch();
        break;
    }
    InvalidateView(controller->GetListView());
    return 1;
}

} // namespace Zantor
