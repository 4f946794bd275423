/*
 * Brings the preinstalled materials up to date from the service's static list, either the whole
 * list or one named item. A check run fetches the list's revision and compares it with the stored
 * one; if work remains, its completion starts an item run. Each item run takes one entry, updates
 * or installs its folder, and hands it to a completion that registers it and starts the next run.
 * The position in the list, the error flag and the folder lists live in the job's
 * ZTCloudDownloadJobInfo between runs. A revision is stored only after a whole-list run without
 * errors.
 */
#include "framework/library/jobs/PreinstallDownloadJob.h"

#include <map>

#include "framework/app/ZTJob.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/CatalogCloudInfo.h"
#include "framework/library/catalog/CatalogVersions.h"
#include "framework/library/catalog/MaterialTypes.h"
#include "framework/library/catalog/PackageFileOperations.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/PackageJobSupport.h"
#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/jobs/CloudFolderTags.h"
#include "framework/library/jobs/CloudJobHelpers.h"
#include "framework/library/jobs/JobFunctions.h"
#include "framework/library/jobs/ZTCloudDownloadJobInfo.h"
#include "framework/library/jobs/ZTJobInfo.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/library/jobs/ZTPackageUpdateStage.h"
#include "framework/library/document/ZTDocumentManageModel.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/ZTMaterialEnumerator.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/library/material/ZTMaterialModifier.h"
#include "framework/library/material/ZTMaterialSetAttribute.h"
#include "framework/library/tags/FixedContentIds.h"
#include "framework/net/CloudContentListing.h"
#include "framework/net/CloudFileDownload.h"
#include "framework/net/CloudRequestSupport.h"
#include "framework/net/ServerConfiguration.h"
#include "framework/settings/ZTAppRegistry.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

// The two read events are answered through their own parameters, which CheckRun reads back after
// sending. The write event carries the same four values the other way, once a whole list has come
// through.
ZTIdentifier ReadPreinstallRevisionEvent;
ZTIdentifier ReadPreinstallAppFlagsEvent;
ZTIdentifier WritePreinstallStateEvent;
ZTIdentifier PreinstallRevisionKey;
ZTIdentifier PreinstallVelmoraKey;
ZTIdentifier PreinstallBriselKey;
ZTIdentifier PreinstallOstraneKey;

namespace {

// Also the mark of the list's end: a page with fewer entries than this is taken as the last one.
constexpr int32_t kPageSize = 100;
// A whole preinstall check one of whose items did not come (the item's name follows the text).
constexpr uint32_t kItemsMissingText = 0x33003E;

bool IsStopState(int32_t s) { return s == kJobCancelling || s == kJobStopping; }
// Both pause states end in kJobPaused; they differ at the completion, where kJobPausing alone
// keeps the next job from being started.
bool IsPauseState(int32_t s) { return s == kJobPausing || s == kJobPausingThenNext; }
bool Stopping(const ZTJobInfo& job) { return IsStopState(job.GetState()); }

// An item that could not be handled: the list's revision is not kept, and the first such item is named
// at the job's end.
void ItemFailed(ZTCloudDownloadJobInfo& rec) {
    rec.errorFlag = 1;
    if (IsEmpty(rec.failedItem)) rec.failedItem = rec.currentContent.name;
}

// A path that cannot be examined counts as no folder; UpdateFound may then fetch the item in full.
bool HasSubFolder(const ZTString& folder, const char* name) {
    ZTString path(folder);
    AppendPath(path, ZTString(name));
    try {
        return PathExists(path) && IsFolder(path);
    } catch (...) {
        return false;
    }
}

// The local place of a file of an item: refused as every path from the service is refused (then neither
// fetched nor deleted); outside Japanese the catalog, info and string-table files have fixed places.
bool LocalPathOf(ZTString& out, const ZTString& folder, const ZTString& relative) {
    // Resolving comes first in both language settings, so a refused path stays refused even where
    // the fixed mapping below replaces the result.
    if (!ResolveCloudFilePath(out, folder, relative)) return false;
    if (!GetNonJapaneseFlag()) return true;
    ZTString entry(relative);
    // The mapping is given entries in the ".\" form: "data\a.zip" becomes ".\data\a.zip", while a
    // path that already begins with a dot goes in as it is.
    if (entry.GetView().empty() || entry.GetView()[0] != u'.') {
        entry = ZTString(".\\");
        entry.Append(relative);
    }
    try {
        MapEnvironmentFilePath(out, entry, folder);
        return true;
    } catch (...) {
        // Emptied so that no half-mapped path is left with the caller when the mapping throws.
        out.Clear();
        return false;
    }
}

std::shared_ptr<ZTMaterialManager> ManagerOf(ZTJobManagementController& c) {
    const auto& model = c.GetMaterialManageModel();
    return model ? model->GetManager() : nullptr;
}

// What the local lookup found of the item.
struct SLocalCopy {
    // kUnread: the catalog could not be read, and whether the item is installed is not known.
    CatalogLookup lookup = CatalogLookup::kNone;
    // -1 means that no entry was found; otherwise it is the alias under which FindLocalCopy met
    // the item.
    int32_t alias = -1;
    std::shared_ptr<ZTMaterialModel> model;
    ZTString folder;
    bool Found() const { return alias >= 0; }
    bool InstalledGroup() const { return alias == 3 || alias == 403 || alias == 503; }
    // Copies under these aliases are passed over unless the run is in reinstall mode. When they
    // are updated, the marker tests, the running marker and the saving of folder tags are left
    // out.
    bool SecondGroup() const { return alias == 302 || alias == 503; }
    // The alias RegisterItem gives to an item installed with its catalog and thumbnail files
    // alone, so a later run recognises it here.
    bool Placeholder() const { return alias == 403; }
};

SLocalCopy FindLocalCopy(const std::shared_ptr<ZTMaterialManager>& manager, const ZTString& key) {
    SLocalCopy copy;
    // The order is the priority: an item listed under both 3 and 403 is answered as 3. When no
    // alias matches, the loop ends with lookup kNone and alias -1.
    for (int32_t alias : {2, 302, 3, 403, 503}) {
        ZTMaterialSetAttribute attribute;
        attribute.SetCatalogUuid(&key);
        attribute.SetMaterialAlias(alias);
        attribute.SetInCatalog(0);
        ZTMaterialEnumerator enumerator(manager);
        enumerator.SetAttribute(attribute);
        auto record = std::make_shared<ZTMaterialModifier>(1);
        copy.lookup = enumerator.NextOrUnread(*record, true);
        if (copy.lookup == CatalogLookup::kNone) continue;
        // A later alias's entry is not the first one while this one is unread.
        if (copy.lookup == CatalogLookup::kUnread) return copy;
        copy.alias = alias;
        copy.model = manager->MakeModel(record, 0);
        // Without a model the folder stays empty while the alias is set; Run treats that pair as
        // an item error.
        if (copy.model) copy.model->GetPath(copy.folder);
        return copy;
    }
    return copy;
}

// One item run.
struct SItemRun {
    // The members are mostly references into the job and its record, so a run must not outlive the
    // PreinstallDownloadJobBody call that builds it.
    ZTEvent& event;
    ZTJobInfo& job;
    ZTCloudDownloadJobInfo& rec;
    ZTJobManagementController& controller;
    std::shared_ptr<ZTMaterialManager> manager;
    int32_t kind;
    std::weak_ptr<ZTJobInfo> weak;
    // Set when a fixed item's content id differs from the installed one. It overrides the revision
    // comparison and makes UpdateFound fetch the item in reinstall fashion.
    bool replaced = false;

    bool One() const { return kind == kJobPreinstallOne; }
    // Any result but finished sends OnPreinstallDownloadJobEnd to its failure path, so this ends
    // the whole job and not just the item.
    void Stop() { ZTJob::SetResultCode(event, 4); }
    // In a whole-list run the item is noted and the list goes on; for a single item there is
    // nothing to go on with, so the job fails.
    void ItemError() {
        ItemFailed(rec);
        if (One()) Stop();
    }
    // A failed web call: the network results stop both kinds, any other an even kind only.
    void WebFailure(int32_t r) {
        if (IsFatalServiceResult(r) || One()) Stop();
    }
    ZTHTTPProgressFunction Progress() const {
        // The callback holds a weak reference of its own, so it neither keeps the job alive nor
        // refers to this run object.
        const std::weak_ptr<ZTJobInfo> record = weak;
        return [record](int32_t code, int64_t, int64_t, uint64_t) -> int32_t {
            return ShouldJobTransferContinue(code, record) ? 1 : 0;
        };
    }
    // A reply that runs past the listed size is stopped there.
    int32_t Download(const ZTString& target, const SCloudFileInfo& file) {
        ZTString message;
        return DownloadStaticCloudFile(message, target, rec.currentContent.basePath, CloudFileKey(file), false,
                                       job.GetJobId(), StopPastListedSize(Progress(), ListedSize(file)));
    }
    // The item by its key or id alone, with its whole file list. 1, or the web result (0: not listed).
    int32_t FetchSingle(SCloudContentInfo& out, const ZTString& name) {
        ZTString message;
        std::vector<SCloudContentInfo> records;
        const int32_t r = FetchStaticContentList(message, records, rec.revision, name, 0, false);
        if (r != 1) {
            job.SetErrorText(message);
            return r;
        }
        // An empty answer is told apart from a failed call: it gives 0 and sets no error text.
        if (records.empty()) return 0;
        out = records.front();
        return 1;
    }
    // The item's record replaced by its own list document, which names every file; false when the run
    // ends here.
    bool TakeFullRecord(const ZTString& name) {
        // The name may refer into rec.currentContent itself, so the new record is built aside and
        // assigned after the fetch has used the name. References to currentContent held by callers
        // see the full record from then on.
        SCloudContentInfo full;
        const int32_t r = FetchSingle(full, name);
        if (r == 1) {
            rec.currentContent = full;
            return true;
        }
        if (IsFatalServiceResult(r)) Stop();
        else ItemError();
        return false;
    }
    // A file that did not come down ends the item; a file the service does not have is no item error.
    void FileFailed(int32_t r) {
        // The stop is tested first because it also breaks off the transfer; otherwise the user's
        // own cancel would be counted as a failed item. A result of 1 can arrive here too, when
        // the file came but did not pass the checks, and counts as a failure. A 404 leaves the
        // item unregistered without marking an error.
        if (Stopping(job)) {
            rec.listingFinished = 1;
        } else if (r != 404) {
            ItemFailed(rec);
            WebFailure(r);
        }
    }
    // passHandled is what makes the completion register the item. With a stop pending it stays 0
    // and the list is declared finished instead.
    void EndTransferred() {
        if (Stopping(job)) rec.listingFinished = 1;
        else rec.passHandled = 1;
    }
    // The stamps of every file of the item that is present: its cloud time and version, its time stamp
    // and, for catalog files, its digest.
    void StampFiles(SCatalogCloudInfo& cloud, const ZTString& folder) {
        CopyCloudInfo(cloud, rec.currentContent, false);
        for (const auto& file : rec.currentContent.files) {
            ZTString local;
            if (!LocalPathOf(local, folder, file.path)) continue;
            ZTString present(local);
            ZipNameToXmlName(present);
            if (!IsNonEmptyFile(local) && !IsNonEmptyFile(present)) continue;
            // Either form of the file counts as present, the listed name or the one
            // ZipNameToXmlName makes of it. When both exist, the second supplies the time stamp
            // and the digest.
            if (!IsNonEmptyFile(present)) present = local;
            SCloudFileInfo* entry = FindCloudFile(cloud.files, file.path);
            if (!entry) {
                SCloudFileInfo added;
                added.path = file.path;
                cloud.files.push_back(added);
                // The pointer is taken after push_back, which may move the vector's elements; it
                // is looked up afresh for each file for the same reason.
                entry = &cloud.files.back();
            }
            // The stored service date is what the next run compares with the listed one to pass
            // over an unchanged file.
            entry->serverDate = file.serverDate;
            entry->versionId = file.versionId;
            entry->localDate = FileTimeStamp(present);
            if (IsCatalogTransferFile(local, folder)) entry->hash = RequestFileDigest(present);
        }
    }

    void Run();
    void UpdateFound(const SLocalCopy& copy);
    void InstallNew();
};

void SItemRun::Run() {
    // A reference, so it changes with the record when TakeFullRecord replaces currentContent
    // below.
    const ZTString& key = rec.currentContent.key;
    // Keys name folders: only the UUID text form is taken.
    if (!IsCloudKeyText(key)) {
        ItemError();
        return;
    }
    SLocalCopy copy = FindLocalCopy(manager, key);
    // An item the catalog may hold is never installed anew over it: a later run takes it.
    if (copy.lookup == CatalogLookup::kUnread || (copy.Found() && IsEmpty(copy.folder))) {
        ItemError();
        return;
    }
    // For the fixed items the revision alone does not settle whether the installed copy is
    // current. The full record is fetched for its content id, and a different id in the installed
    // catalog marks the item as replaced. If the installed cloud information cannot be read, the
    // ordinary comparison stands.
    if (GetNonJapaneseFlag() && kind == kJobPreinstallAll && copy.Found()) {
        const int32_t count = GetFixedItemIdCount();
        for (int32_t i = 0; i < count; ++i) {
            ZTString fixed;
            GetFixedItemId(fixed, i);
            if (!ZTString::IsEqual(fixed, key)) continue;
            if (!TakeFullRecord(fixed)) return;
            ZTCatalogData catalog;
            ZTString folder(copy.folder);
            SCatalogCloudInfo local;
            if (catalog.Open(&folder, 0, ZTString()) == 1 && catalog.ReadCloudInfo(local) == 1 &&
                !ZTString::IsEqual(local.contentId, rec.currentContent.contentId))
                replaced = true;
            break;
        }
    }
    // Kept in the record so that the completion can clear the folder's running marker, whichever
    // way this run ends.
    rec.currentFolder = copy.folder;
    if (copy.Found()) {
        rec.localCopyFound = 1;
        if (copy.SecondGroup() && !rec.mode3Copy) return;
        UpdateFound(copy);
    } else {
        InstallNew();
    }
}

void SItemRun::UpdateFound(const SLocalCopy& copy) {
    const ZTString folder = copy.folder;
    // Stays bound to the record: after TakeFullRecord below, the same name means the full item
    // with its whole file list.
    SCloudContentInfo& item = rec.currentContent;
    const bool second = copy.SecondGroup();
    if (!second) {
        // A collision or lost marker passes the item over without an error. The two markers tested
        // next make it an item error, which keeps the revision from being stored, so a later check
        // takes the item up again.
        if (HasCloudCollisionMarker(folder) || HasCloudLostMarker(folder)) return;
        if (CheckUuidMarker(folder) || CheckRunningEditMarker(folder)) {
            ItemError();
            return;
        }
    }
    // A commit killed half way is made whole before the package is read.
    if (ZTPackageUpdateStage::RecoverStage(folder) < 0) {
        ItemError();
        return;
    }
    ZTCatalogData catalog;
    ZTString folderCopy(folder);
    if (!OpenInstalledCatalog(catalog, folder, 0) || InitCatalogInfo(rec.catalogInfo) != 1 ||
        catalog.ReadCatalogInfo(rec.catalogInfo, ZTString()) != 1) {
        ItemError();
        return;
    }
    if (One() && GetNonJapaneseFlag() && rec.catalogInfo.name) job.SetTitle(*rec.catalogInfo.name);
    SCatalogCloudInfo local;
    catalog.ReadCloudInfoWithFiles(local);
    // The file list is read from its second place when the first yields none; with no entries at
    // all, the choice below would rest on the revision and content id alone.
    if (local.files.empty()) catalog.ReadCloudFiles(local.files);

    // Whether to transfer.
    const bool fill = rec.mode1 != 0;
    // A copy without a revision counts as current while the list still says "1". Otherwise, with
    // "7" installed, a listed "7" or "6" is current and "8" is an update.
    const bool oneRevision = IsEmpty(local.revision) && ZTString::IsEqual(item.revision, ZTString("1"));
    const bool upToDate = !replaced && !IsEmpty(local.revision) && !IsGreaterNumber(item.revision, local.revision);
    if (GetNonJapaneseFlag() && copy.alias == 2 && !item.husk && kind == kJobPreinstallAll &&
        !HasSubFolder(folder, "data")) {
        // Treats this one item as a reinstall: it is no husk in the list, yet its data folder is
        // absent. The change does not reach the next item, because PreinstallDownloadJobBody
        // resets mode3Copy from mode3.
        rec.mode3Copy = 1;
    } else if (fill) {
        // In fill mode a placeholder goes on whatever its revision, since its data is what is
        // wanted; other copies go on only when the list is newer.
        if (!copy.Placeholder() && (oneRevision || upToDate)) return;
    } else if (rec.mode3Copy || One()) {
    } else if (oneRevision || upToDate) {
        return;
    }
    if (!second) {
        // RegisterItem falls back on this model when the downloaded catalog has another content id
        // than the installed one, so an update without it is refused before anything is fetched.
        rec.currentMaterialModel = copy.model;
        if (!rec.currentMaterialModel) {
            ItemError();
            return;
        }
    }
    if (kind == kJobPreinstallAll) {
        if (!TakeFullRecord(item.key)) return;
    }
    rec.downloadAll = 0;
    rec.changedOnly = 0;
    // Taken from the record as it stands after the full fetch above.
    const bool overThreshold = item.size > GetHuskSizeLimit();
    if (fill) {
        // downloadAll takes each listed file, changedOnly just the catalog and thumbnail files.
        // With neither set, as for a filled copy that is no placeholder, each file is compared on
        // its own below.
        if (copy.Placeholder()) rec.downloadAll = 1;
    } else if (rec.mode3Copy || replaced) {
        // The conditional picks which of the two fields receives the 1. For the second group the
        // listed item decides, a husk above the limit staying light; for the others the installed
        // copy decides, a placeholder staying one.
        if (second) (item.husk && overThreshold ? rec.changedOnly : rec.downloadAll) = 1;
        else (copy.Placeholder() ? rec.changedOnly : rec.downloadAll) = 1;
    }

    // Which files.
    std::vector<const SCloudFileInfo*> chosen;
    // The chosen entries are pointers into item.files, so currentContent must not be replaced
    // until the transfer loop has finished with them.
    for (const auto& file : item.files) {
        if (Stopping(job)) {
            rec.listingFinished = 1;
            return;
        }
        ZTString localPath;
        if (!LocalPathOf(localPath, folder, file.path)) continue;
        if (rec.downloadAll) {
            chosen.push_back(&file);
            continue;
        }
        if (rec.changedOnly) {
            if (IsCatalogOrThumbnailFile(localPath, folder)) chosen.push_back(&file);
            continue;
        }
        // A file the package has no entry for is new to it. It is taken when the revision has
        // risen or the content id differs; otherwise its absence from the local list is left as it
        // is.
        const SCloudFileInfo* entry = FindCloudFile(local.files, file.path);
        if (!entry) {
            if (IsGreaterNumber(item.revision, local.revision) || !ZTString::IsEqual(item.contentId, local.contentId))
                chosen.push_back(&file);
            continue;
        }
        ZTString existing(localPath);
        ZipNameToXmlName(existing);
        // Recorded but on disk in neither form: fetched again without looking at the dates.
        if (!IsNonEmptyFile(localPath) && !IsNonEmptyFile(existing)) {
            chosen.push_back(&file);
            continue;
        }
        // A listed date equal to or older than the recorded one means no change. An entry without
        // a recorded date goes on to be fetched.
        if (!IsEmpty(entry->serverDate) && !IsLaterDateTime(file.serverDate, entry->serverDate)) continue;
        // Keeps a placeholder a placeholder: outside fill mode a whole-list run does not bring in
        // its data files.
        if (copy.Placeholder() && kind == kJobPreinstallAll && !fill && !IsCatalogOrThumbnailFile(localPath, folder))
            continue;
        chosen.push_back(&file);
    }

    // The transfer.
    job.SetStepTotal(chosen.size());
    job.SetStepDone(0);
    if (!rec.itemMap) rec.itemMap = std::make_shared<std::map<ZTString, ZTString, ZTStringOrder>>();
    if (!rec.mode3Copy && !second) {
        // The user's folder tags are read before any new catalog arrives. They serve twice, in the
        // staged documents below and again in RegisterItem. A reinstall gives them up, and copies
        // of the second group have none saved.
        ZTFolderTagsByItem tags;
        if (SaveFolderTagsByItem(tags, catalog) != 1) {
            ItemError();
            return;
        }
        *rec.itemMap = tags;
    }
    if (!second) SetRunningJobMarker(folder);
    // Everything comes down beside the package first; the package changes only after the last file.
    ZTPackageUpdateStage stage(folder);
    std::vector<SStagedFile> documents;
    bool catalogReplaced = false, infoReplaced = false;
    for (const SCloudFileInfo* file : chosen) {
        job.SetStepDone(job.GetStepDone() + 1);
        if (Stopping(job)) {
            rec.listingFinished = 1;
            return;
        }
        ZTString finalPath, staged, name;
        // A file whose path is refused is skipped and does not fail the item; the step count has
        // already moved past it.
        if (!LocalPathOf(finalPath, folder, file->path) || !stage.Prepare(staged, finalPath)) continue;
        GetFileName(name, finalPath);
        // Judged by the final name, not the staged one. The two flags decide which unpacked
        // documents go stale and whether the caches are dropped after the commit.
        if (ZTString::IsEqual(name, ZTString("catalog.zip"))) catalogReplaced = true;
        if (ZTString::IsEqual(name, ZTString("info.zip"))) infoReplaced = true;
        const int32_t r = Download(staged, *file);
        // A result of 1 is not enough: the staged file must also pass the acceptance test and have
        // the listed size. Catalog files are collected with both paths so that the user's entries
        // can be written into the staged copies.
        if (r == 1 && IsAcceptedDownload(staged) && HasListedSize(staged, ListedSize(*file))) {
            if (IsCatalogTransferFile(finalPath, folder)) documents.push_back({finalPath, staged});
            continue;
        }
        // The update is given up whole: the package keeps its files and its cloud information.
        FileFailed(r);
        return;
    }
    // The last point at which a stop leaves the package untouched; past it the commit goes ahead.
    if (Stopping(job)) {
        rec.listingFinished = 1;
        return;
    }
    // The user's folder tags go in with the commit; without them to keep, the unpacked documents the new
    // packed ones make stale go with it, never after it.
    if (!rec.mode3Copy && !second && !documents.empty()) {
        // The entries are put into the staged documents, so the new catalog and the user's tags
        // reach the package in the same commit.
        if (!StageUserEntries(stage, folder, documents, catalog, *rec.itemMap)) {
            ItemError();
            return;
        }
    } else {
        if (catalogReplaced) stage.RemoveOnCommit(JoinedPath(folder, {"catalog.xml"}));
        if (infoReplaced) stage.RemoveOnCommit(JoinedPath(folder, {"info.xml"}));
    }
    if (!stage.Commit()) {
        ItemError();
        return;
    }
    ZTCatalogData fresh;
    // Dropped before the catalog is opened again, so that fresh is not built from caches of the
    // replaced documents.
    if (catalogReplaced || infoReplaced) catalog.DeleteCaches();
    if (fresh.Open(&folderCopy, 1, ZTString()) != 1) {
        ItemError();
        return;
    }
    if (catalogReplaced || infoReplaced) fresh.Save();
    // Files the service no longer lists.
    for (const auto& entry : local.files) {
        // Requires item.files to be the whole list, which TakeFullRecord supplied for a whole-list
        // run; a shortened list would make present files look withdrawn. An entry without a
        // service date did not come from a stamped download and is kept.
        if (FindCloudFile(item.files, entry.path) || IsEmpty(entry.serverDate)) continue;
        ZTString path;
        // The link test keeps a deletion from reaching outside the package through a linked
        // folder.
        if (LocalPathOf(path, folder, entry.path) && PassesNoLinkBelow(path, folder) && IsExistingFile(path))
            DeleteFile(path);
    }
    SCatalogCloudInfo updated;
    // Read from the committed package, so the stamps describe the files now in place and entries
    // stored there are carried on.
    fresh.ReadCloudInfoWithFiles(updated);
    if (updated.files.empty()) fresh.ReadCloudFiles(updated.files);
    StampFiles(updated, folder);
    StampCloudUpdate(folder);
    if (fresh.WriteCloudInfoWithFiles(updated) != 1) {
        ItemError();
        return;
    }
    // The two lists run in parallel, one flag per folder. Here the flag marks a copy of the second
    // group; in newMaterialFlags it marks a placeholder.
    rec.updatedMaterialFolders.push_back(std::make_shared<ZTString>(folder));
    rec.updatedMaterialFlags.push_back(second ? 1 : 0);
    EndTransferred();
}

void SItemRun::InstallNew() {
    SCloudContentInfo& item = rec.currentContent;
    const std::u16string_view sub = item.subPath.GetView();
    // An item is wanted only when its sub path names an app found installed: a path containing
    // "Brisel" with installedFlags[1] at 0 is passed over without an error. CheckRun compares the
    // flags as well as the revision, so installing the app later brings the list up again.
    const bool wanted = (sub.find(u"Velmora") != std::u16string_view::npos && rec.installedFlags[0]) ||
                        (sub.find(u"Brisel") != std::u16string_view::npos && rec.installedFlags[1]) ||
                        (sub.find(u"Ostrane") != std::u16string_view::npos && rec.installedFlags[2]);
    if (!wanted) return;
    ZTString folder;
    // Without a planned folder nothing has been created yet, so the item can be given up here with
    // no cleanup.
    if (!PlanInstalledContentFolder(folder, item)) {
        ItemError();
        return;
    }
    // A folder of that name that no catalog entry names is taken only when an unfinished run of this
    // item left it.
    if (PathExists(folder) && !IsFolderLeftByDownload(folder)) {
        ItemError();
        return;
    }
    CreateFolderTree(folder);
    rec.currentFolder = folder;
    SetRunningJobMarker(folder);
    if (!rec.downloadedFiles) rec.downloadedFiles = std::make_shared<ZTJobPathList>();
    // An item that does not come down whole leaves no files of it: its folder holds no catalog then, and
    // the next run takes it again.
    struct SGiveUp {
        ZTCloudDownloadJobInfo& rec;
        bool done = false;
        // Runs on each way out, exceptions included, until done is set. It removes just the files
        // listed as arrived.
        ~SGiveUp() {
            if (done || !rec.downloadedFiles) return;
            DeleteListedFiles(*rec.downloadedFiles);
            rec.downloadedFiles->clear();
        }
    } giveUp{rec};
    // Settled from the listing's record before the full one replaces it. A placeholder needs all
    // three: a husk in the list, a size above the limit, and no fill mode.
    const bool placeholder = item.size > GetHuskSizeLimit() && !rec.mode1 && item.husk;
    if (kind == kJobPreinstallAll) {
        if (!TakeFullRecord(item.key)) return;
    }
    job.SetStepTotal(item.files.size());
    job.SetStepDone(0);
    for (const auto& file : item.files) {
        job.SetStepDone(job.GetStepDone() + 1);
        if (Stopping(job)) {
            rec.listingFinished = 1;
            return;
        }
        ZTString destination, parent;
        if (!LocalPathOf(destination, folder, file.path)) continue;
        // For a placeholder the data files are passed over; the step count still covers the whole
        // file list.
        if (placeholder && !IsCatalogOrThumbnailFile(destination, folder)) continue;
        GetParentPath(parent, destination);
        // A folder an earlier download left may hold a link: nothing is written through one.
        if (!MakeFoldersBelow(parent, folder) || IsLinkPath(destination)) continue;
        // The download writes to the path FetchFileWhole hands it, not to the destination
        // directly.
        const int32_t r =
            FetchFileWhole(destination, [&](const ZTString& write) { return Download(write, file); }, ListedSize(file));
        if (r == 1) {
            // A success without a file at the destination is still a failure, since the folder
            // would be registered incomplete.
            if (!IsExistingFile(destination)) {
                ItemError();
                return;
            }
            // Listed only once it has arrived; this list is what the give-up above deletes.
            rec.downloadedFiles->push_back(std::make_shared<ZTString>(destination));
            continue;
        }
        FileFailed(r);
        return;
    }
    if (Stopping(job)) {
        rec.listingFinished = 1;
        return;
    }
    ZTCatalogData catalog;
    ZTString folderCopy(folder);
    // The downloaded catalog must open and yield its facts before the folder is reported as new;
    // otherwise the files are taken away again.
    if (catalog.Open(&folderCopy, 1, ZTString()) != 1 || InitCatalogInfo(rec.catalogInfo) != 1 ||
        catalog.ReadCatalogInfo(rec.catalogInfo, ZTString()) != 1) {
        ItemError();
        return;
    }
    SCatalogCloudInfo cloud;
    catalog.ReadCloudInfoWithFiles(cloud);
    if (cloud.files.empty()) catalog.ReadCloudFiles(cloud.files);
    StampFiles(cloud, folder);
    StampCloudUpdate(folder);
    if (catalog.WriteCloudInfoWithFiles(cloud) != 1 || !catalog.Save()) {
        ItemError();
        return;
    }
    // Set after the last step that can fail. From here the files stay, even if a stop keeps the
    // item from being registered in this run.
    giveUp.done = true;
    rec.newMaterialFolders.push_back(std::make_shared<ZTString>(folder));
    rec.newMaterialFlags.push_back(placeholder ? 1 : 0);
    EndTransferred();
}

// Clears what belongs to one item. The listing position, error flag, first failed name and
// catalogChanged are left alone, because they add up over the whole list.
void ClearItemData(ZTJobInfo& job, ZTCloudDownloadJobInfo& rec) {
    rec.currentFolder.Clear();
    rec.newMaterialFolders.clear();
    rec.newMaterialFlags.clear();
    rec.updatedMaterialFolders.clear();
    rec.updatedMaterialFlags.clear();
    if (rec.downloadedFiles) rec.downloadedFiles->clear();
    if (rec.itemMap) rec.itemMap->clear();
    rec.localCopyFound = 0;
    rec.passHandled = 0;
    job.SetStepTotal(0);
    job.SetStepDone(0);
}

// Kind 13's page and place in it; the item of the run into the record. False: the run ends here.
bool TakeNextItem(SItemRun& run) {
    ZTJobInfo& job = run.job;
    ZTCloudDownloadJobInfo& rec = run.rec;
    ZTString message;
    if (run.One()) {
        // The single item is asked for by its target, and the listing is finished at once, so the
        // completion does not start another item run.
        rec.listingPage.clear();
        const int32_t r = FetchStaticContentList(message, rec.listingPage, rec.revision, rec.target, 0, false);
        if (r != 1) {
            job.SetErrorText(message);
            rec.errorFlag = 1;
            run.Stop();
            return false;
        }
        rec.listingFinished = 1;
        rec.indexInPage = 0;
    } else if (rec.indexInPage == 0) {
        rec.listingPage.clear();
        const int32_t r = FetchStaticContentList(message, rec.listingPage, rec.revision, ZTString(), rec.listingOffset, false);
        if (r != 1) {
            job.SetErrorText(message);
            rec.errorFlag = 1;
            run.Stop();
            return false;
        }
        // A listing that repeats itself is not whole: the revision is not kept, as for an empty page.
        if (!TakeListingPage(rec, int64_t(job.GetProgressTotal()), kPageSize)) {
            rec.errorFlag = 1;
            rec.listingFinished = 1;
            return false;
        }
    }
    const int32_t size = int32_t(rec.listingPage.size());
    // An empty page or an index past its end would repeat without progress, so the list is ended
    // here as incomplete.
    if (size == 0 || rec.indexInPage >= size) {
        rec.errorFlag = 1;
        rec.listingFinished = 1;
        return false;
    }
    job.AddProgressDone(1);
    // The list can hold more entries than the total announced at the check; the display stops at
    // the total.
    if (job.GetProgressDone() > job.GetProgressTotal()) job.SetProgressDone(job.GetProgressTotal());
    rec.currentContent = rec.listingPage[size_t(rec.indexInPage)];
    if (!GetNonJapaneseFlag()) job.SetTitle(rec.currentContent.name);
    if (!run.One()) {
        ++rec.indexInPage;
        // A page of 37 entries ends the list when its 37th is taken. The item itself is still
        // handled by this run.
        if (size < kPageSize && rec.indexInPage == size) rec.listingFinished = 1;
        // After the hundredth item of a full page the index returns to 0 and the offset moves by
        // 100, so the next run fetches the following page.
        if (rec.indexInPage >= kPageSize) {
            rec.indexInPage = 0;
            rec.listingOffset += size;
        }
        const uint64_t total = job.GetProgressTotal();
        // Ends a list whose length is a multiple of the page size: with a total of 200, the offset
        // reaches 200 after the second page and no empty third page is requested. The high half of
        // the total must be zero, as the offset is compared in 32 bits.
        if (uint32_t(total) == uint32_t(rec.listingOffset) && (total >> 32) == 0) rec.listingFinished = 1;
    }
    return true;
}

void RunItem(SItemRun& run) {
    ZTJobInfo& job = run.job;
    ZTCloudDownloadJobInfo& rec = run.rec;
    if (run.One()) run.controller.ScheduleProgressUpdate(job.GetJobId());
    // Comes before the item is taken, so a run that ends early hands the completion empty lists
    // and not those of the item before.
    ClearItemData(job, rec);
    if (!TakeNextItem(run)) return;
    const SCloudContentInfo& item = rec.currentContent;
    // Entries of another type or with an unsupported data version are passed over without an
    // error, so they do not keep the revision from being stored.
    if (!ZTString::IsEqual(item.contentType, ZTString("material"))) return;
    if (!IsDataVersionSupported(item.dataVersion)) return;
    if (item.lock == 1) {
        // Noted as failed while the result code is left alone: a whole list goes on, and a single
        // locked item ends completed with the missing-item notice.
        ItemFailed(rec);
        return;
    }
    run.Run();
}

std::shared_ptr<ZTJobManagementController> Controller() { return ZTJobManagementController::GetInstance(); }

// The checks both completions begin with: without the job list, or for a job without its record, the
// completion ends there (result 4, the next job started).
bool HaveListedJob(ZTJobManagementController& c, ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job) {
    if (c.GetTypedModel() && job && job->download) return true;
    ZTJob::SetResultCode(event, 4);
    c.Dispatch();
    if (c.GetTypedModel()) c.NotifyProgress();
    return false;
}

bool HasLinks(ZTJobManagementController& c) {
    // Both job bodies ask for the same set of models, view and managers before they touch the
    // record.
    return c.GetTypedModel() && c.GetView() && ManagerOf(c) && c.GetDocumentManageModel() &&
           c.GetDocumentManageModel()->GetManager();
}

void CheckRun(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job) {
    auto stop = [&] { ZTJob::SetResultCode(event, 4); };
    if (ZTJob::IsCancelRequested()) return stop();
    auto controller = Controller();
    if (!controller || !job || !HasLinks(*controller) || !job->download) return stop();
    ZTCloudDownloadJobInfo& rec = *job->download;
    int32_t seen = job->GetState();
    // A state that changed between the read and the exchange also stops the check, so a cancel
    // arriving just then is not overwritten by kJobDownloading.
    if (IsStopState(seen) || !job->ChangeState(seen, kJobDownloading)) return stop();
    if (job->GetKind() == kJobPreinstallOne) controller->ScheduleProgressUpdate(job->GetJobId());
    try {
        // Read once for the whole job: InstallNew uses these flags for each item, and the same
        // values are stored with the revision at the end.
        rec.installedFlags[0] = IsAppInstalled(VelmoraAppId()) ? 1 : 0;
        rec.installedFlags[1] = IsAppInstalled(BriselAppId()) ? 1 : 0;
        rec.installedFlags[2] = IsAppInstalled(OstraneAppId()) ? 1 : 0;
        ZTString message;
        int64_t total = 0;
        rec.revision.Clear();
        const int32_t fetched = FetchStaticListInfo(message, total, rec.revision);
        // Without the list's revision nothing can be fetched: the run fails here.
        if (fetched != 1) {
            job->SetErrorText(message);
            return stop();
        }
        // Gives the whole-list run its progress total and TakeNextItem its test for the list's
        // end; a negative count is taken as 0.
        if (job->GetKind() == kJobPreinstallAll) job->SetProgressTotal(uint64_t(total < 0 ? 0 : total));
        ZTEvent read(ReadPreinstallRevisionEvent.Get());
        // The answer is read from this event's own parameters on the next lines, so the send has
        // to be complete when it returns.
        controller->SendToUIThread(read);
        ZTString stored;
        read.GetParameters().GetStringValue(PreinstallRevisionKey, stored);
        // The shortcut is for a plain whole-list check. A named item, fill mode or reinstall mode
        // goes on to the download whatever revision is stored.
        if (!IsEmpty(stored) && IsEmpty(rec.target) && rec.mode1 == 0 && rec.mode3 == 0) {
            ZTEvent flags(ReadPreinstallAppFlagsEvent.Get());
            controller->SendToUIThread(flags);
            uint32_t value[3] = {0, 0, 0};
            flags.GetParameters().GetUIntValue(PreinstallVelmoraKey, value[0]);
            flags.GetParameters().GetUIntValue(PreinstallBriselKey, value[1]);
            flags.GetParameters().GetUIntValue(PreinstallOstraneKey, value[2]);
            bool same = ZTString::IsEqual(stored, rec.revision);
            // The revision and all three flags must agree. With an equal revision but a stored
            // Ostrane value of 0 against 1 now, same turns false and the items are gone through,
            // since that app's materials were passed over before.
            for (int i = 0; i < 3; ++i) same = same && value[i] == uint32_t(rec.installedFlags[i]);
            if (same) rec.downloadNeeded = 0;
        }
    } catch (...) {
        stop();
    }
}

} // namespace

void PreinstallCheckJobBody(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job) {
    // CheckRun handles errors in its service calls itself; this also catches what is thrown before
    // its own try begins.
    try {
        CheckRun(event, job);
    } catch (...) {
        ZTJob::SetResultCode(event, 4);
    }
}

void PreinstallDownloadJobBody(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job) {
    if (ZTJob::IsCancelRequested()) {
        ZTJob::SetResultCode(event, 4);
        return;
    }
    auto controller = Controller();
    if (!controller || !job || !job->download || !HasLinks(*controller)) {
        ZTJob::SetResultCode(event, 4);
        return;
    }
    ZTCloudDownloadJobInfo& rec = *job->download;
    // Taken anew for each item, because UpdateFound may switch it on for a single one.
    rec.mode3Copy = rec.mode3;
    int32_t seen = job->GetState();
    for (;;) {
        // The pause is met before an item is taken, so the listing position stays where it was.
        if (IsPauseState(seen)) {
            rec.passHandled = 1;
            return;
        }
        if (IsStopState(seen)) {
            rec.listingFinished = 1;
            return;
        }
        // The exchange fails when the state changed meanwhile; the loop then tests the refreshed
        // value, so a stop or pause arriving here is not lost.
        if (job->ChangeState(seen, kJobDownloading)) break;
    }
    SItemRun run{event, *job, rec, *controller, ManagerOf(*controller), job->GetKind(), job};
    try {
        RunItem(run);
    } catch (...) {
        // An unexpected exception costs a whole-list run just this item, while a single-item job
        // fails.
        if (run.One()) run.Stop();
        else ItemFailed(rec);
    }
}

// ---- Adding and starting ----

bool ZTJobManagementController::AddPreinstallDownloadJob(const ZTString& contentId, const ZTString& text2,
                                                         const ZTString& text3, int32_t fillMode,
                                                         int32_t reinstallMode) {
    // An empty content id selects the whole list; the same text becomes rec->target, which
    // CheckRun tests again.
    const int32_t kind = IsEmpty(contentId) ? kJobPreinstallAll : kJobPreinstallOne;
    try {
        return AddJobRecord(
            kind,
            [&](ZTJobInfo& job) {
                auto rec = std::make_shared<ZTCloudDownloadJobInfo>();
                rec->target = contentId;
                rec->followUp = text2;
                rec->followUpArgument = text3;
                rec->mode1 = fillMode;
                rec->mode3 = reinstallMode;
                // Starts as needed; CheckRun clears it when the stored state matches, so a check
                // that finds nothing to compare leads on to the download.
                rec->downloadNeeded = 1;
                job.download = rec;
            },
            nullptr, false, false);
    } catch (...) {
        return false;
    }
}

bool ZTJobManagementController::StartPreinstallCheckJob(int32_t index) {
    if (!GetView()) return false;
    return StartPhaseAt(
        index, kJobDownloading, [](ZTEvent& e, const std::shared_ptr<ZTJobInfo>& j) { PreinstallCheckJobBody(e, j); },
        [](ZTEvent& e, const std::shared_ptr<ZTJobInfo>& j) {
            if (auto c = Controller()) c->OnPreinstallCheckJobEnd(e, j);
        });
}

// Works by job id, unlike the check's start by index: the completions start it again and again
// with just the job in hand.
bool ZTJobManagementController::StartPreinstallDownloadJob(uint64_t jobId) {
    if (!GetView()) return false;
    return StartPhaseOf(
        jobId, -1, [](ZTEvent& e, const std::shared_ptr<ZTJobInfo>& j) { PreinstallDownloadJobBody(e, j); },
        [](ZTEvent& e, const std::shared_ptr<ZTJobInfo>& j) {
            if (auto c = Controller()) c->OnPreinstallDownloadJobEnd(e, j);
        });
}

void InstallPreinstallDownloadStarters() {
    // Both kinds share the starters: a start from the list goes through the check run, and the
    // item runs follow by job id.
    for (int32_t kind : {kJobPreinstallOne, kJobPreinstallAll})
        SetJobKindStarters(kind, {[](ZTJobManagementController& c, int32_t index) { return c.StartPreinstallCheckJob(index); },
                                  [](ZTJobManagementController& c, uint64_t id) { return c.StartPreinstallDownloadJob(id); }});
}

// ---- The check run's end ----

int32_t ZTJobManagementController::OnPreinstallCheckJobEnd(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job) {
    const bool one = job && job->GetKind() == kJobPreinstallOne;
    // Uses the job without a null test, so it may be called only after HaveListedJob has passed.
    // The end event is posted before ClearJobData runs.
    auto fail = [&]() -> int32_t {
        job->ended.store(1);
        job->SetState(kJobFailed);
        PostJobEvent(job->GetTitle(), kJobEventDownload, 0, job->GetKind());
        NotifyProgress();
        CleanupJobFiles(job->GetJobId());
        ClearJobData(job->GetJobId());
        ZTJob::SetResultCode(event, 4);
        InvalidateView(GetListView());
        Dispatch();
        return 0;
    };
    if (!HaveListedJob(*this, event, job)) return 0;
    if (!GetView()) {
        job->SetState(kJobFailed);
        ZTJob::SetResultCode(event, 4);
        Dispatch();
        return 0;
    }
    const int32_t result = ZTJob::GetResultCode(event);
    if (result == ZTJob::kResultCancelled) {
        // The framework never ran the check or stopped it at quit.
        job->SetState(kJobCompleted);
        return 1;
    }
    try {
        if (result != ZTJob::kResultFinished) {
            if (one) CancelProgressUpdate();
            return fail();
        }
        ZTJob::SetResultCode(event, 1);
        InvalidateView(GetListView());
        if (one) CancelProgressUpdate();
        // The stored state is current, so the job completes without the end event a finished
        // download posts.
        if (!job->download->downloadNeeded) {
            job->ended.store(1);
            job->SetState(kJobCompleted);
            NotifyProgress();
            ClearJobData(job->GetJobId());
            InvalidateView(GetListView());
            Dispatch();
            return 1;
        }
        // The same job goes on into its first item run, so it is not ended here and no next job is
        // dispatched.
        if (StartPreinstallDownloadJob(job->GetJobId())) return 1;
        job->ended.store(1);
        job->SetState(kJobFailed);
        PostJobEvent(job->GetTitle(), kJobEventDownload, 0, job->GetKind());
        if (one) CancelProgressUpdate();
        NotifyProgress();
        ZTJob::SetResultCode(event, 4);
        ClearJobData(job->GetJobId());
        InvalidateView(GetListView());
        Dispatch();
        return 0;
    } catch (...) {
        if (one) CancelProgressUpdate();
        return fail();
    }
}

// ---- The item run's end ----

namespace {

// Thrown by Require during registration; OnPreinstallDownloadJobEnd decides by the job's kind
// whether it fails the job or just the item.
struct SRegistrationError {};

void Require(bool condition) {
    if (!condition) throw SRegistrationError{};
}

void RegisterItem(ZTJobInfo& job, ZTCloudDownloadJobInfo& rec, const std::shared_ptr<ZTMaterialManager>& manager) {
    const std::map<ZTString, ZTString, ZTStringOrder> none;
    const auto& saved = rec.itemMap ? *rec.itemMap : none;
    if (job.GetKind() == kJobPreinstallOne) {
        // No folder means that the run took no item far enough to have anything to register.
        if (IsEmpty(rec.currentFolder)) return;
        SCatalogInfo info;
        auto data = OpenDownloadedCatalog(rec.currentFolder, info);
        ReconcileAndSaveMaterialFolderTags(rec, manager, *data, info);
        // The user's tags saved before the transfer go back into the new catalog; in reinstall
        // mode none were saved.
        if (!rec.mode3Copy) Require(RestoreFolderTags(*data, info, saved));
        std::shared_ptr<ZTMaterialModel> model;
        bool created = false;
        RegisterDownloadedMaterial(model, created, manager, job, data, info);
        Require(model != nullptr);
        Require(manager->SetCloudHusk(*model, 0, 1, 0));
        Require(manager->SetCloudSyncError(*model, 0, 1, 0));
        Require(MarkDownloadNotYet(*manager, *model, *data, 1));
        // A created entry is in the manager's registry already.
        if (!created) rec.addedMaterials.push_back(model);
        rec.catalogChanged = 1;
        return;
    }
    for (size_t i = 0; i < rec.newMaterialFolders.size(); ++i) {
        const auto& folder = rec.newMaterialFolders[i];
        if (!folder || IsEmpty(*folder)) continue;
        SCatalogInfo info;
        const auto data = OpenDownloadedCatalog(*folder, info);
        // A placeholder holds no data by what it is.
        const bool placeholder = i < rec.newMaterialFlags.size() && rec.newMaterialFlags[i];
        // Alias 403 or 3 is what FindLocalCopy will meet next time, so the choice here decides
        // whether a later run sees a placeholder or a full copy.
        auto model = manager->AddMaterial(*folder, info, 1, placeholder ? 403 : 3, 0, 0, 0,
                                          placeholder ? 0 : DownloadNotYetOf(*data), 0);
        Require(model != nullptr);
        rec.addedMaterials.push_back(model);
        rec.catalogChanged = 1;
    }
    // An item run fills either the new or the updated lists, so after an installation there is
    // nothing left for the loop below.
    if (!rec.newMaterialFolders.empty()) {
        rec.updatedMaterialFolders.clear();
        rec.updatedMaterialFlags.clear();
        WriteCloudSyncAlreadyMarker(rec.currentFolder);
    }
    for (size_t i = 0; i < rec.updatedMaterialFolders.size(); ++i) {
        const auto& folder = rec.updatedMaterialFolders[i];
        if (!folder || IsEmpty(*folder)) continue;
        SCatalogInfo info;
        auto data = OpenDownloadedCatalog(*folder, info);
        ReconcileAndSaveMaterialFolderTags(rec, manager, *data, info);
        if (!rec.mode3Copy) Require(RestoreFolderTags(*data, info, saved));
        std::shared_ptr<ZTMaterialModel> model;
        // With an unchanged content id the entry is found by folder and uuid. With another id, the
        // model remembered by UpdateFound keeps the update on the existing entry.
        if (info.contentId == rec.catalogInfo.contentId)
            model = manager->FindOrCreateModel(*folder, info.uuid ? *info.uuid : ZTString(), 1, 0);
        else
            model = rec.currentMaterialModel;
        Require(model != nullptr);
        Require(manager->UpdateMaterial(model, data, info, 1, 2) == 1);
        rec.catalogInfo = SCatalogInfo{};
        // Fill mode has brought the data in, so the husk state is taken off the entry.
        if (rec.mode1 && HasCloudHuskMarker(*folder)) Require(manager->SetCloudHusk(*model, 0, 1, 0));
        const bool second = i < rec.updatedMaterialFlags.size() && rec.updatedMaterialFlags[i];
        // The opposite case: a reinstall that fetched only catalog and thumbnail files leaves the
        // copy without its data, and it is marked so.
        if (rec.mode3Copy && second && rec.changedOnly) Require(manager->SetCloudHusk(*model, 1, 1, 0));
        if (!HasCloudHuskMarker(*folder)) Require(MarkDownloadNotYet(*manager, *model, *data, 1));
        rec.changedMaterials.push_back(model);
        rec.currentMaterialModel.reset();
        rec.catalogChanged = 1;
    }
}

} // namespace

int32_t ZTJobManagementController::OnPreinstallDownloadJobEnd(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job) {
    if (!HaveListedJob(*this, event, job)) return 0;
    ZTCloudDownloadJobInfo& rec = *job->download;
    const int32_t kind = job->GetKind();
    const bool one = kind == kJobPreinstallOne;
    const std::shared_ptr<ZTMaterialManager> manager = ManagerOf(*this);
    if (!manager || !GetView()) {
        job->ended.store(1);
        job->SetState(kJobFailed);
        ZTJob::SetResultCode(event, 4);
        Dispatch();
        return 0;
    }
    const SJobCatalogPublisher publisher = MakeMaterialPublisher(manager);
    // Publishes before failing, because items registered by earlier runs of this job are in the
    // catalog already and would otherwise go unannounced.
    auto fail = [&]() -> int32_t {
        job->ended.store(1);
        PublishMaterialChanges(*job, publisher);
        job->SetState(kJobFailed);
        ClearRunningJobMarker(rec.currentFolder);
        if (one) CancelProgressUpdate();
        PostJobEvent(job->GetTitle(), kJobEventDownload, 0, kind);
        NotifyProgress();
        CleanupJobFiles(job->GetJobId());
        ClearJobData(job->GetJobId());
        ZTJob::SetResultCode(event, 4);
        InvalidateView(GetListView());
        Dispatch();
        return 0;
    };
    const int32_t result = ZTJob::GetResultCode(event);
    if (result == ZTJob::kResultCancelled) {
        job->ended.store(1);
        job->SetState(kJobCompleted);
        if (one) CancelProgressUpdate();
        ClearRunningJobMarker(rec.currentFolder);
        return 1;
    }
    if (result != ZTJob::kResultFinished) return fail();
    try {
        ZTJob::SetResultCode(event, 1);
        // Registration needs a finished pass and no pending stop; an item that was passed over or
        // ended by a 404 has passHandled 0 and skips this block.
        if (!IsStopState(job->GetState()) && rec.passHandled) {
            try {
                RegisterItem(*job, rec, manager);
            } catch (...) {
                // The folder keeps its mark when the catalog did not take it. A single-item job
                // fails at once, while a whole list notes the item and goes on.
                KeepUnregisteredFolderMarked(rec);
                if (one) return fail();
                // The list's revision is kept only when every item registered, so this one is tried again.
                ItemFailed(rec);
            }
            // Registered once: a run that ends at its pause test hands the same lists over again.
            rec.newMaterialFolders.clear();
            rec.newMaterialFlags.clear();
            rec.updatedMaterialFolders.clear();
            rec.updatedMaterialFlags.clear();
            rec.passHandled = 0;
        }
        const int32_t index = rec.indexInPage;
        // Gathers the notices: they go out after items 10, 20 and so on up to 90 of a page, and at
        // the list's end. The hundredth item sets the index back to 0, so its changes wait for the
        // next round.
        if ((index > 0 && index % 10 == 0) || (rec.listingFinished && job->GetState() != kJobStopping))
            PublishMaterialChanges(*job, publisher);
        int32_t seen = job->GetState();
        // Each outcome is claimed by exchanging the state that was tested. If a pause or cancel
        // gets in between, the exchange fails and the loop chooses again from the refreshed state.
        for (;;) {
            if (IsStopState(seen)) {
                if (!job->ChangeState(seen, kJobCancelled)) continue;
                job->ended.store(1);
                CleanupJobFiles(job->GetJobId());
                ClearJobData(job->GetJobId());
                break;
            }
            if (IsPauseState(seen)) {
                if (!job->ChangeState(seen, kJobPaused)) continue;
                break;
            }
            // More of the list remains: the next item run is started under the same job, which
            // stays in its running state, and this completion ends.
            if (!rec.listingFinished) {
                ClearRunningJobMarker(rec.currentFolder);
                if (StartPreinstallDownloadJob(job->GetJobId())) return 1;
                job->ended.store(1);
                job->SetState(kJobFailed);
                if (one) CancelProgressUpdate();
                NotifyProgress();
                ZTJob::SetResultCode(event, 4);
                CleanupJobFiles(job->GetJobId());
                ClearJobData(job->GetJobId());
                InvalidateView(GetListView());
                Dispatch();
                return 0;
            }
            // Completion is claimed before the notice and the refresh, so a cancel that arrives
            // just before takes the cancelled branch instead.
            if (!job->ChangeState(seen, kJobCompleted)) continue;
            // Something of the list did not come: the revision is not kept, and the job says so.
            if (rec.errorFlag) {
                ZTString notice = GetFrameworkModuleText(kItemsMissingText);
                if (!IsEmpty(rec.failedItem)) {
                    notice.Append(ZTString(" "));
                    notice.Append(rec.failedItem);
                }
                job->SetNoticeText(notice);
            }
            if (rec.catalogChanged) {
                PostRefreshMaterialMessage(nullptr);
                rec.catalogChanged = 0;
            }
            job->ended.store(1);
            // Storing the revision after an item failed would make the next check find everything
            // current and pass that item over. Single-item and reinstall jobs do not store it
            // either.
            const bool store = !rec.errorFlag && kind == kJobPreinstallAll && !rec.mode3;
            // Filled from the record before ClearJobData runs, and sent after it if the state is
            // to be stored.
            ZTEvent write(WritePreinstallStateEvent.Get());
            auto& p = write.GetParameters();
            p.SetStringValue(PreinstallRevisionKey, rec.revision);
            p.SetUnsignedValue(PreinstallVelmoraKey, uint32_t(rec.installedFlags[0]));
            p.SetUnsignedValue(PreinstallBriselKey, uint32_t(rec.installedFlags[1]));
            p.SetUnsignedValue(PreinstallOstraneKey, uint32_t(rec.installedFlags[2]));
            ClearRunningJobMarker(rec.currentFolder);
            ClearJobData(job->GetJobId());
            if (store) SendEvent(write);
            break;
        }
        ClearRunningJobMarker(rec.currentFolder);
        NotifyProgress();
        // seen still holds the state that was left: a job paused through kJobPausing, cancelled or
        // stopped starts no other job here, while kJobPausingThenNext does.
        const bool quiet = seen == kJobPausing || IsStopState(seen);
        if (!quiet) Dispatch();
        const int32_t state = job->GetState();
        if (state == kJobPaused || state == kJobCancelled) {
            if (one) CancelProgressUpdate();
            PostJobEvent(ZTString(), kJobEventStopped, 0, kind);
        } else if (rec.listingFinished) {
            if (one) CancelProgressUpdate();
            // The value 1 reports a completed job, and only the run that finished the list gets
            // this far.
            PostJobEvent(job->GetTitle(), kJobEventDownload, state == kJobCompleted ? 1 : 0, kind);
        }
        InvalidateView(GetListView());
        return 1;
    } catch (...) {
        return fail();
    }
}

} // namespace Zantor
