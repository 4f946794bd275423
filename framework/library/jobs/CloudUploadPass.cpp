// One pass of a cloud upload job: the next package of the nine enumerations, the deletion of the
// service's copy of a package removed locally, the checks that decide whether it is sent, and the
// transfer of a new or changed package with its commit.
#include <vector>

#include "framework/app/ZTJob.h"
#include "framework/app/ZTNamedString.h"
#include "framework/app/ZTThread.h"
#include "framework/foundation/ZTConversion.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/CatalogCloudInfo.h"
#include "framework/library/catalog/MaterialTypes.h"
#include "framework/library/catalog/PackageFileOperations.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/document/ZTDocumentEnumerator.h"
#include "framework/library/document/ZTDocumentModifier.h"
#include "framework/library/jobs/CloudJobHelpers.h"
#include "framework/library/jobs/CloudUploadJob.h"
#include "framework/library/jobs/JobFunctions.h"
#include "framework/library/jobs/ZTCloudUploadJobInfo.h"
#include "framework/library/jobs/ZTJobInfo.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/library/jobs/ZTPackageUpdateStage.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/ZTMaterialEnumerator.h"
#include "framework/library/material/ZTMaterialModifier.h"
#include "framework/net/CloudContentListing.h"
#include "framework/net/CloudRequestSupport.h"
#include "framework/net/CloudUpload.h"
#include "win32compat/kernel/TreeCarriage.h"

namespace Zantor {

namespace {

constexpr uint32_t kRefusedText = 0x33002C;
constexpr uint32_t kSignInFailedText = 0x33002D;
constexpr uint32_t kServiceNewerText = 0x33002E;
constexpr uint32_t kTokenRejectedText = 0x33002F;
constexpr uint32_t kExternalItemsText = 0x330031;
constexpr uint32_t kDocumentDataText = 0x330032;
constexpr uint32_t kUnconfirmedText = 0x33003B;
constexpr uint32_t kStageNotRecoveredText = 0x33003C;
// A commit the service answers 504 is looked for every 5 seconds, 300 times at most.
constexpr int32_t kCommitPolls = 300;
constexpr int64_t kCommitPollMs = 5000;
// The wait is cut into slices so that a quit is seen within one.
constexpr int64_t kPollSliceMs = 250;
constexpr int32_t kCommitStillRunning = 504;

// The listing indexes of the record.
enum : int32_t { kListMaterial = 0, kListContent = 1, kListTamvoro = 2, kListTdv = 3 };

bool IsStopState(int32_t s) { return s == kJobCancelling || s == kJobStopping; }
bool IsHaltState(int32_t s) { return s == kJobPausing || s == kJobPausingThenNext || IsStopState(s); }

bool Equals(const std::shared_ptr<ZTString>& text, std::u16string_view value) { return text && text->GetView() == value; }

bool IsUploadedDocumentType(const std::shared_ptr<ZTString>& type) {
    static constexpr std::u16string_view kTypes[] = {u"velmorapage", u"quilvaneformat", u"velmorawork",
                                                     u"velmorawork2", u"tamvoro",        u"tdv",
                                                     u"ostranefeature", u"ostranecharacter", u"ostranebg",
                                                     u"ostraneobject"};
    for (std::u16string_view t : kTypes)
        if (Equals(type, t)) return true;
    return false;
}

bool IsTemplate(const SCatalogInfo& info) {
    if (Equals(info.type, u"frame_template") || Equals(info.type, u"layer_template")) return true;
    if (info.systemTags)
        for (const auto& tag : *info.systemTags)
            if (Equals(tag, u"BrushPattern") || Equals(tag, u"PaperTexture")) return true;
    return false;
}

ZTString TextOf(const std::shared_ptr<ZTString>& text) { return text ? *text : ZTString(); }

// relative joined to base, kept inside it as text and on disk; false, out empty, otherwise.
bool ResolveInside(ZTString& out, const ZTString& base, const ZTString& relative) {
    out.Clear();
    if (IsEmpty(base) || IsEmpty(relative)) return false;
    try {
        ResolveRelativePathInside(out, relative, base);
    } catch (const std::exception&) {
        // An absolute path, or one that climbs out of the folder: not this package's file.
        out.Clear();
        return false;
    }
    if (!IsPathInside(out, base)) {
        out.Clear();
        return false;
    }
    return true;
}

// The two storage levels above the package folder, "grandparent/parent".
ZTString StorageSubPath(const ZTString& folder) {
    ZTString parent, grandparent, a, b;
    GetParentPath(parent, folder);
    GetParentPath(grandparent, parent);
    GetFileName(a, grandparent);
    GetFileName(b, parent);
    a.Append(ZTString("/"));
    a.Append(b);
    return a;
}

// A service file this machine held once: its stored entry carries a local stamp. One a download passed
// over, or one added elsewhere since, is no removal of the user's.
bool WasHere(const std::vector<SCloudFileInfo>& known, const ZTString& path) {
    const SCloudFileInfo* entry = FindCloudFile(known, path);
    return entry && !IsEmpty(entry->localDate);
}

// Whether the committed content shows the file as sent: listed and, when the file was on the service
// before, with a version id or a date other than the ones it had then.
bool Arrived(const SCloudFileInfo& sent, const std::vector<SCloudFileInfo>& committed) {
    const SCloudFileInfo* now = FindCloudFile(committed, sent.path);
    if (!now) return false;
    if (IsEmpty(sent.versionId) && IsEmpty(sent.serverDate)) return true;
    const auto changed = [](const ZTString& before, const ZTString& after) {
        return !IsEmpty(after) && !ZTString::IsEqual(before, after);
    };
    return changed(sent.versionId, now->versionId) || changed(sent.serverDate, now->serverDate);
}

// Whether the committed content names every file the pass sent. One that does not describes no content
// holding them (however it shows the file that it names).
bool NamesEvery(const std::vector<SCloudFileInfo>& sent, const std::vector<SCloudFileInfo>& committed) {
    for (const auto& file : sent)
        if (!FindCloudFile(committed, file.path)) return false;
    return true;
}

struct SUploadPass {
    SUploadPass(ZTEvent& e, ZTJobInfo& j, ZTCloudUploadJobInfo& r, ZTJobManagementController& c, int32_t k,
                std::weak_ptr<ZTJobInfo> w)
        : event(e), job(j), rec(r), controller(c), kind(k), weak(std::move(w)) {}

    ZTEvent& event;
    ZTJobInfo& job;
    ZTCloudUploadJobInfo& rec;
    ZTJobManagementController& controller;
    int32_t kind;
    std::weak_ptr<ZTJobInfo> weak;

    ZTString folder;
    ZTCatalogData catalog;
    SCatalogInfo info;
    SCatalogCloudInfo local;
    // The stored list as the last synchronisation left it, before the catalog's files are merged in.
    std::vector<SCloudFileInfo> known;
    int32_t syncedMarker = 0;
    bool isTemplate = false;
    // A document's data folder, only when it lies inside the document root.
    ZTString documentFolder;
    ZTString thumbnail;

    bool One() const { return kind == kJobCloudUploadOne; }
    void Fail() { ZTJob::SetResultCode(event, 4); }
    // The package did not reach the service: a kind-4 job fails, a kind-5 job goes on and ends failed.
    void FailOne() {
        rec.contentFailed = 1;
        if (One()) Fail();
    }
    void FailOne(uint32_t notice) {
        job.SetNoticeText(GetFrameworkModuleText(notice));
        FailOne();
    }
    // A package that is not this program's to send: a kind-4 job asked for it and fails, a kind-5 job
    // passes it over.
    void Refuse(uint32_t notice = 0) {
        if (!One()) return;
        if (notice) job.SetNoticeText(GetFrameworkModuleText(notice));
        Fail();
    }
    // The service's answer decides: a fault of the service ends every job, any other only a kind-4 job.
    void FailBy(int32_t result) {
        // A request a stop cut short is no failure: the stop ends the job.
        if (Stopping()) return;
        if (IsRefusedAuthorisation(result)) job.SetNoticeText(GetFrameworkModuleText(kSignInFailedText));
        if (IsFatalServiceResult(result)) return Fail();
        FailOne();
    }
    bool Stopping() {
        if (!IsStopState(job.GetState())) return false;
        rec.acted = 1;
        return true;
    }
    bool SignIn() {
        ZTString userId;
        if (controller.EnsureSignedIn(rec.token, userId)) return true;
        job.SetNoticeText(GetFrameworkModuleText(kSignInFailedText));
        Fail();
        return false;
    }
    // One content by id (limit 1, with files); 1 with or without it, else the listing's code.
    int32_t ListById(std::vector<SCloudContentInfo>& out, const ZTString& id, bool enabledOnly) {
        ZTString message;
        out.clear();
        const int32_t r = FetchContentList(message, out, rec.token, id, ZTString(), ZTString(), 0, 1, 1, enabledOnly, false);
        job.SetErrorText(message);
        return r;
    }

    // The file of a catalog entry when it takes part: inside the package (or the document's data folder),
    // existing, a file and not empty. Empty otherwise.
    ZTString PartFile(const ZTString& relative) const {
        ZTString path;
        if (ResolveInside(path, folder, relative) && IsNonEmptyFile(path)) return path;
        if (rec.document && !IsEmpty(documentFolder) && ResolveInside(path, documentFolder, relative) &&
            IsNonEmptyFile(path))
            return path;
        return ZTString();
    }
    // The entry's stamp and, for a catalog file, its digest, both of the unpacked document when it is there.
    void Stamp(SCloudFileInfo& entry, const ZTString& path) const {
        ZTString turned(path);
        ZipNameToXmlName(turned);
        if (!IsNonEmptyFile(turned)) turned = path;
        entry.localDate = FileTimeStamp(turned);
        entry.hash = IsCatalogTransferFile(path, folder) ? RequestFileDigest(turned) : ZTString();
    }
    // 1 sent, 0 skipped, -1 the pass ends (result as set).
    int32_t SendFile(const SCloudFileInfo& entry, const ZTString& path, const ZTString& contentId,
                     const ZTString& resourceId, bool signInFirst, bool update);
    // 1 confirmed (reply filled), 0 not confirmed, -1 the pass ends (result as set).
    int32_t PollCommit(SCatalogCloudInfo& reply, const ZTString& contentId, bool update);
    bool Wait();

    bool TakePackage();
    void Removal();
    void Check();
    void Transfer();
    // Renders below output/ named so that the listings hide them are never sent: noted for the job's
    // notice, so that an upload never says nothing of them.
    void NoteUnsentRenders();
    void NewContent(SCatalogCloudInfo& reply, bool& save);
    void UpdateContent(SCatalogCloudInfo& reply, bool& save);
    void Finish(const SCatalogCloudInfo& reply, bool save);
};

bool SUploadPass::TakePackage() {
    for (int32_t i = 0; i < kCloudUploadEnumerationCount; ++i) {
        if (rec.enumerationDone[i]) continue;
        const SCloudUploadEnumeration& e = GetCloudUploadEnumeration(i);
        ZTString relative, root;
        CatalogLookup found = CatalogLookup::kNone;
        if (!e.document) {
            ZTMaterialModifier row(1);
            auto& enumerator = rec.materialEnumerators[i];
            if (enumerator) found = enumerator->NextOrUnread(row, true);
            if (found == CatalogLookup::kFound) {
                row.GetPath(relative);
                GetNamedString(MaterialFolder.Get(), root);
            }
        } else {
            ZTDocumentModifier row;
            auto& enumerator = rec.documentEnumerators[i - kCloudUploadMaterialEnumerations];
            if (enumerator) found = enumerator->NextOrUnread(row, true);
            if (found == CatalogLookup::kFound) {
                row.GetPath(relative);
                GetNamedString(DocumentFolder.Get(), root);
            }
        }
        if (found != CatalogLookup::kFound) {
            rec.enumerationDone[i] = 1;
            // The packages a catalog read could not see were not sent: the job does not end completed and the
            // next run lists them again.
            if (found == CatalogLookup::kUnread) FailOne();
            continue;
        }
        folder = relative;
        if (IsRelativePath(relative)) ResolveRelativePath(folder, relative, root);
        rec.currentFolder = folder;
        rec.materialWithMembers = e.withMembers ? 1 : 0;
        rec.singleMaterial = !e.document && !e.withMembers ? 1 : 0;
        rec.document = e.document ? 1 : 0;
        rec.placeholderGroup = e.placeholder ? 1 : 0;
        rec.removal = e.removal ? 1 : 0;
        return true;
    }
    return false;
}

void SUploadPass::Removal() {
    rec.acted = 1;
    SCatalogCloudInfo cloud;
    std::vector<SCloudContentInfo> found;
    int32_t r = 1;
    auto failed = [&](int32_t code) {
        rec.removal = 0;
        FailBy(code);
    };
    if (PathExists(folder)) {
        if (catalog.Open(&folder, 1, ZTString()) != 1 || InitCatalogInfo(info) != 1 ||
            catalog.ReadCatalogInfo(info, ZTString()) != 1) {
            FailOne();
            return;
        }
        job.SetTitle(TextOf(info.name));
        catalog.ReadCloudInfoWithFiles(cloud);
        if (IsEmpty(cloud.contentId)) return;
        r = ListById(found, cloud.contentId, true);
    } else {
        ZTString key, message;
        GetFileName(key, folder);
        r = FetchContentList(message, found, rec.token, ZTString(), ZTString(), key, 0, 1, 1, true, false);
        job.SetErrorText(message);
        if (r == 1 && !found.empty()) CopyCloudInfo(cloud, found.front(), true);
    }
    if (r != 1) return failed(r);
    if (found.empty()) return;
    ZTString message;
    const int32_t d = DeleteCloudContent(message, cloud.contentId, ZTString(), rec.token, false);
    job.SetErrorText(message);
    if (d != 1) failed(d);
}

void SUploadPass::Check() {
    if (HasCloudCollisionMarker(folder) || HasCloudLostMarker(folder) || CheckUuidMarker(folder) ||
        CheckRunningEditMarker(folder)) {
        if (One()) {
            job.SetState(kJobFailed);
            Fail();
        }
        return;
    }
    // A half-made update a killed download left would pass for the user's edit and be sent.
    if (ZTPackageUpdateStage::RecoverStage(folder) < 0) return FailOne(kStageNotRecoveredText);
    if (catalog.Open(&folder, 1, ZTString()) != 1) return FailOne();
    if (!catalog.IsVersionSupported(ZTString())) return Refuse();
    if (InitCatalogInfo(info) != 1 || catalog.ReadCatalogInfo(info, ZTString()) != 1) return FailOne();
    job.SetTitle(TextOf(info.name));
    if (rec.document && !IsUploadedDocumentType(info.type)) return;
    isTemplate = IsTemplate(info);
    const int32_t* config = job.configSnapshot;
    if (!catalog.IsWritable() && !isTemplate) return;
    if (rec.templatesOnly == 1 && !isTemplate) return;
    if (rec.templatesOnly == 0 && config[0] == 0 && config[2] != 0 && !isTemplate && !rec.document) return;
    if (!isTemplate && !catalog.CanUpload(job.GetArgumentText())) return Refuse();
    if (rec.document) {
        // The data folder a package names counts only inside the document root, and only for a package there.
        ZTString named, root;
        GetNamedString(DocumentFolder.Get(), root);
        if (!IsEmpty(root) && IsPathTextInside(folder, root) && catalog.ReadDocumentFolder(named) && !IsEmpty(named) &&
            IsPathInside(named, root))
            documentFolder = named;
        ZTString main;
        catalog.GetMainDataPath(main);
        if (IsEmpty(main) || !IsUploadDocumentExtension(main) || HasCollaborationFiles(main) || catalog.CheckFileNames())
            return Refuse();
    }
    catalog.ReadCloudInfoWithFiles(local);
    known = local.files;
    syncedMarker = ReadCloudSyncAlreadyCount(folder);
    if (kind == kJobCloudUploadAll && syncedMarker == 1) {
        int32_t listing = kListContent;
        if (!rec.document) listing = kListMaterial;
        else if (Equals(info.type, u"tamvoro")) listing = kListTamvoro;
        else if (Equals(info.type, u"tdv")) listing = kListTdv;
        bool there = false;
        for (const auto& c : rec.listings[listing])
            if (!IsEmpty(local.contentId) && c.contentId.GetView() == local.contentId.GetView()) there = true;
        if (!there) rec.missingOnService = 1;
        return;
    }
    Transfer();
}

bool SUploadPass::Wait() {
    for (int64_t waited = 0; waited < kCommitPollMs; waited += kPollSliceMs) {
        if (ZTJob::IsCancelRequested()) return false;
        ZTThread::Sleep(ZTTimeSecond(kPollSliceMs));
    }
    return !ZTJob::IsCancelRequested();
}

int32_t SUploadPass::PollCommit(SCatalogCloudInfo& reply, const ZTString& contentId, bool update) {
    for (int32_t poll = 0; poll < kCommitPolls; ++poll) {
        if (Stopping()) return -1;
        if (!Wait()) {
            Fail();
            return -1;
        }
        std::vector<SCloudContentInfo> found;
        const int32_t r = ListById(found, contentId, update);
        if (r != 1) {
            FailBy(r);
            return -1;
        }
        if (found.empty()) {
            Fail();
            return -1;
        }
        const SCloudContentInfo& c = found.front();
        if (update) {
            if (c.lock == 1) continue;
            CopyCloudInfo(reply, c, true);
            return 1;
        }
        if (c.enable && !c.lock) {
            CopyCloudInfo(reply, c, true);
            return 1;
        }
        if (!c.enable && c.lock) continue;
        return 0;
    }
    return 0;
}

int32_t SUploadPass::SendFile(const SCloudFileInfo& entry, const ZTString& path, const ZTString& contentId,
                              const ZTString& resourceId, bool signInFirst, bool update) {
    if (HasExtension(path, ZTString("quil"))) {
        int32_t flag = 0;
        const CanvasExternalItemsTest test = GetCanvasExternalItemsTest();
        if (test && test(path, flag) && flag == 1) {
            FailOne(kExternalItemsText);
            return -1;
        }
    }
    ZTString mime, message, address;
    GetUploadMimeType(mime, path);
    const ZTString key = CloudFileKey(entry.path);
    if (signInFirst && !SignIn()) return -1;
    ZTStringList names, values;
    const int32_t added = UploadAdd(message, address, names, values, rec.token, contentId, resourceId, key, mime, false);
    job.SetErrorText(message);
    if (added != 1) {
        FailBy(added);
        return -1;
    }
    const int32_t sent = UploadFilePart(message, address, names, values, path, job.GetJobId(), JobTransferCallback(weak));
    job.SetErrorText(message);
    if (sent == 1) return 1;
    if (Stopping()) return -1;
    if (!update) {
        FailBy(sent);
    } else if (sent == 1001 || One()) {
        Fail();
    } else {
        rec.contentFailed = 1;
    }
    return -1;
}

void SUploadPass::Transfer() {
    const ZTString subPath = StorageSubPath(folder);
    SetRunningJobMarker(folder);
    catalog.SyncCloudFileList(local.files);
    NoteUnsentRenders();
    // A file gone from the package keeps its entry, stamp and all, until the service let it go: a pass
    // that fails before the commit leaves its removal to the next one.
    SCatalogCloudInfo stored = local;
    for (const auto& entry : known)
        if (!IsEmpty(entry.localDate) && !FindCloudFile(local.files, entry.path)) stored.files.push_back(entry);
    catalog.WriteCloudInfoWithFiles(stored);
    if (!catalog.SavePacked()) return FailOne();
    SCatalogCloudInfo reply;
    ClearCloudInfo(reply, true);
    local.name = TextOf(info.name);
    local.dataVersion = TextOf(info.archiveVersion);
    local.subPath = subPath;
    reply.name = local.name;
    Q4TCatalogElement* element = nullptr;
    if (!(catalog.IsTypeCatalog() && IsEmpty(TextOf(info.uuid)))) element = catalog.FindElement(nullptr, TextOf(info.uuid));
    if (!element) element = catalog.GetCatalogElement();
    if (!element) return FailOne();
    auto refs = std::make_shared<ZTStringList>();
    catalog.CollectFileRefs(refs, element, 1);
    if (!refs->empty() && refs->front()) ResolveInside(thumbnail, folder, *refs->front());
    if (IsEmpty(local.contentId)) {
        ZTString message;
        std::vector<SCloudContentInfo> found;
        const int32_t r = FetchContentList(message, found, rec.token, ZTString(), ZTString(), TextOf(info.catalogUuid), 0, 1,
                                           1, false, false);
        job.SetErrorText(message);
        if (r != 1) return FailBy(r);
        if (!found.empty()) {
            if (found.front().lock == 1) return;
            if (found.front().enable) local.contentId = found.front().contentId;
        }
    }
    bool save = false;
    if (IsEmpty(local.contentId)) NewContent(reply, save);
    else UpdateContent(reply, save);
}

void SUploadPass::NoteUnsentRenders() {
    const ZTString output = JoinedPath(folder, {"output"});
    const w32c::UncarriedEntries hidden = w32c::FindUncarriedEntries(output.GetView(), w32c::kCarryListed);
    if (hidden.count == 0) return;
    // Only the first of a package is known by name; the rest are counted.
    ZTString relative;
    MakeRelativePath(relative, ZTString(std::u16string_view(hidden.first)), folder);
    if (NameFileForNotice(rec.unsentRenders, rec.unsentRendersNamed, CloudFileKey(relative))) ++rec.unsentRendersNamed;
    rec.unsentRenderCount += int64_t(hidden.count);
}

void SUploadPass::NewContent(SCatalogCloudInfo& reply, bool& save) {
    if (rec.document && !catalog.CheckDocumentDataKinds()) {
        rec.documentRefused = 1;
        return Refuse(kDocumentDataText);
    }
    if (catalog.WriteCatalogInfo(info, ZTString()) != 1) return FailOne();
    if (catalog.IsTypeCatalog()) {
        auto members = std::make_shared<ZTStringList>();
        if (!catalog.ListItemFolders(members, 0)) return FailOne();
        for (const auto& member : *members) {
            if (!member) continue;
            auto data = OpenCatalogData(*member, 1, ZTString());
            SCatalogInfo facts;
            if (!data || InitCatalogInfo(facts) != 1 || data->ReadCatalogInfo(facts, ZTString()) != 1 ||
                data->WriteCatalogInfo(facts, ZTString()) != 1)
                return FailOne();
        }
    }
    ZTString subType;
    GetCloudContentSubType(subType, TextOf(info.type));
    uint64_t size = 0;
    for (const auto& entry : local.files) {
        const ZTString path = PartFile(entry.path);
        if (!IsEmpty(path)) size += GetFileSizeOfPath(path);
    }
    if (!SignIn()) return;
    job.SetStepTotal(local.files.size());
    job.SetStepDone(0);
    ZTString message;
    const bool material = rec.materialWithMembers || rec.singleMaterial;
    const int32_t posted = UploadPost(message, reply, local, TextOf(info.catalogUuid), rec.token, thumbnail, material,
                                      subType, isTemplate, size, false);
    job.SetErrorText(message);
    if (posted == 2) {
        job.SetErrorText(GetFrameworkModuleText(kRefusedText));
        return Fail();
    }
    if (posted == 4) {
        job.SetErrorText(ZTString());
        return FailOne(kTokenRejectedText);
    }
    if (posted != 1) return FailBy(posted);
    std::vector<SCloudFileInfo> sent;
    for (const auto& entry : local.files) {
        job.SetStepDone(job.GetStepDone() + 1);
        const ZTString path = PartFile(entry.path);
        if (IsEmpty(path)) continue;
        if (SendFile(entry, path, reply.contentId, reply.resourceId, true, false) != 1) return;
        sent.push_back(entry);
    }
    const int32_t committed = UploadCommit(message, reply, ZTString(), {}, thumbnail, rec.token, false);
    job.SetErrorText(message);
    int32_t confirmed = 1;
    if (committed == kCommitStillRunning) {
        confirmed = PollCommit(reply, reply.contentId, false);
        if (confirmed < 0) return;
    } else if (committed == 4) {
        job.SetErrorText(ZTString());
        return FailOne(kTokenRejectedText);
    } else if (committed != 1) {
        return FailBy(committed);
    }
    StampCloudUpdate(folder);
    // A reply that does not name every file sent confirms nothing: its id is no content known to hold them.
    if (confirmed == 1 && !NamesEvery(sent, reply.files)) confirmed = 0;
    if (confirmed == 0) {
        // The content never showed as committed: the package keeps no content id and is new again next time.
        rec.acted = 1;
        SCatalogCloudInfo fresh;
        ClearCloudInfo(fresh, true);
        for (const auto& entry : local.files) {
            const ZTString path = PartFile(entry.path);
            if (IsEmpty(path)) continue;
            SCloudFileInfo kept;
            kept.path = entry.path;
            Stamp(kept, path);
            fresh.files.push_back(kept);
        }
        catalog.WriteCloudInfoWithFiles(fresh);
        return FailOne(kUnconfirmedText);
    }
    for (auto& entry : reply.files) {
        const ZTString path = PartFile(entry.path);
        if (!IsEmpty(path)) Stamp(entry, path);
    }
    // A file the storage took without keeping is missing from the content: it goes again next time.
    bool whole = true;
    for (const auto& entry : sent)
        if (!Arrived(entry, reply.files)) whole = false;
    save = true;
    if (whole && ReadCloudSyncAlreadyCount(folder) == syncedMarker) WriteCloudSyncAlreadyMarker(folder);
    Finish(reply, save);
    if (!whole) FailOne(kUnconfirmedText);
}

void SUploadPass::UpdateContent(SCatalogCloudInfo& reply, bool& save) {
    std::vector<SCloudContentInfo> found;
    if (rec.document && (Equals(info.type, u"tamvoro") || Equals(info.type, u"tdv"))) {
        const int32_t r = ListById(found, local.contentId, true);
        if (r != 1) return FailBy(r);
        if (found.empty()) rec.missingOnService = 1;
        else rec.acted = 1;
        return;
    }
    std::vector<SCloudFileInfo> adds, replaced;
    std::vector<ZTString> paths;
    int64_t size = 0;
    for (const auto& entry : local.files) {
        if (Stopping()) return;
        const ZTString path = PartFile(entry.path);
        if (IsEmpty(path)) continue;
        SCloudFileInfo now = entry;
        Stamp(now, path);
        if (!IsEmpty(entry.serverDate)) {
            const bool changed = IsCatalogTransferFile(path, folder) ? !ZTString::IsEqual(now.hash, entry.hash)
                                                                     : IsGreaterNumber(now.localDate, entry.localDate);
            if (!changed) continue;
            adds.push_back(now);
            replaced.push_back(now);
        } else {
            now.serverDate.Clear();
            adds.push_back(now);
            size += int64_t(GetFileSizeOfPath(path));
        }
        paths.push_back(path);
    }
    if (adds.empty()) {
        const int32_t r = ListById(found, local.contentId, true);
        if (r != 1) return FailBy(r);
        if (found.empty()) {
            rec.missingOnService = 1;
            return;
        }
        if (ReadCloudSyncAlreadyCount(folder) == syncedMarker) WriteCloudSyncAlreadyMarker(folder);
        return;
    }
    const int32_t listed = ListById(found, local.contentId, true);
    if (listed != 1) return FailBy(listed);
    if (found.empty()) {
        rec.missingOnService = 1;
        return;
    }
    SCatalogCloudInfo service;
    CopyCloudInfo(service, found.front(), true);
    if (IsGreaterNumber(service.revision, local.revision)) return FailOne(kServiceNewerText);
    if (!HasCloudHuskMarker(folder)) {
        const int32_t typeFlags[2] = {rec.document, 0};
        const int32_t conflict = HasNewerLocalFiles(job, folder, &catalog, typeFlags, local.files, service.files, nullptr);
        if (conflict == -1) {
            rec.acted = 1;
            return;
        }
        if (conflict == 1) return FailOne(kServiceNewerText);
    }
    std::vector<SCloudFileInfo> removes;
    for (const auto& file : service.files) {
        if (Stopping()) return;
        for (const auto& r : replaced)
            if (ZTString::IsEqual(r.path, file.path)) {
                const ZTString path = PartFile(r.path);
                size += int64_t(IsEmpty(path) ? 0 : GetFileSizeOfPath(path)) - file.size;
            }
        if (rec.placeholderGroup || FindCloudFile(local.files, file.path) || !WasHere(known, file.path)) continue;
        removes.push_back(file);
        size -= file.size;
    }
    if (size < 0) size = 0;
    SetRunningJobMarker(folder);
    ZTString message, session;
    const int32_t begun = UploadBegin(message, session, local, uint64_t(size), rec.token, false);
    job.SetErrorText(message);
    if (begun == 2) {
        job.SetErrorText(GetFrameworkModuleText(kRefusedText));
        return Fail();
    }
    if (begun == 3 || begun == 5) {
        job.SetErrorText(ZTString());
        return FailOne(kServiceNewerText);
    }
    if (begun != 1) return FailBy(begun);
    job.SetStepTotal(adds.size());
    job.SetStepDone(0);
    std::vector<SCloudFileInfo> sent;
    for (size_t i = 0; i < adds.size(); ++i) {
        job.SetStepDone(job.GetStepDone() + 1);
        if (!IsNonEmptyFile(paths[i])) continue;
        if (SendFile(adds[i], paths[i], local.contentId, local.resourceId, false, true) != 1) return;
        sent.push_back(adds[i]);
    }
    if (!removes.empty()) {
        const int32_t removed = UploadRemoves(message, removes, local.contentId, local.resourceId, rec.token, false);
        job.SetErrorText(message);
        if (removed != 1) return FailBy(removed);
    }
    reply.contentId = local.contentId;
    reply.resourceId = local.resourceId;
    reply.name = local.name;
    reply.dataVersion = local.dataVersion;
    const int32_t committed = UploadCommit(message, reply, session, adds, thumbnail, rec.token, false);
    job.SetErrorText(message);
    // Not known to be on the service: the record of before stays, revision and stamps, so that the edit is
    // sent again and a newer revision from elsewhere meets it as a conflict instead of replacing it.
    const auto unconfirmed = [&] {
        rec.acted = 1;
        StampCloudUpdate(folder);
        FailOne(kUnconfirmedText);
    };
    if (committed == kCommitStillRunning) {
        const int32_t confirmed = PollCommit(reply, local.contentId, true);
        if (confirmed < 0) return;
        if (confirmed == 0) return unconfirmed();
    } else if (committed == 2) {
        job.SetErrorText(GetFrameworkModuleText(kRefusedText));
        return Fail();
    } else if (committed == 3 || committed == 5) {
        job.SetErrorText(ZTString());
        return FailOne(kServiceNewerText);
    } else if (committed != 1) {
        return FailBy(committed);
    }
    // A reply that does not name every add confirms none of them.
    if (!NamesEvery(sent, reply.files)) return unconfirmed();
    StampCloudUpdate(folder);
    for (auto& entry : reply.files) {
        if (const SCloudFileInfo* before = FindCloudFile(local.files, entry.path)) {
            entry.hash = before->hash;
            entry.localDate = before->localDate;
        }
    }
    // An add the committed content shows unchanged keeps the stamp of before, so that it is sent again and
    // meets a newer revision from elsewhere as a conflict.
    bool whole = true;
    for (const auto& add : sent) {
        if (!Arrived(add, reply.files)) {
            whole = false;
            continue;
        }
        SCloudFileInfo* entry = FindCloudFile(reply.files, add.path);
        entry->hash = add.hash;
        entry->localDate = add.localDate;
    }
    // A removal the committed content does not show keeps its stamp, so that it is asked for again.
    for (const auto& removed : removes) {
        SCloudFileInfo* entry = FindCloudFile(reply.files, removed.path);
        const SCloudFileInfo* before = FindCloudFile(known, removed.path);
        if (!entry || !before) continue;
        entry->localDate = before->localDate;
        entry->hash = before->hash;
        whole = false;
    }
    save = true;
    if (whole && ReadCloudSyncAlreadyCount(folder) == syncedMarker) WriteCloudSyncAlreadyMarker(folder);
    Finish(reply, save);
    if (!whole) FailOne(kUnconfirmedText);
}

void SUploadPass::Finish(const SCatalogCloudInfo& reply, bool save) {
    if (!save) return;
    if (catalog.WriteCloudInfoWithFiles(reply) != 1 || !catalog.Save()) return FailOne();
    rec.acted = 1;
}

void ClearPass(ZTJobInfo& job, ZTCloudUploadJobInfo& rec) {
    rec.removal = 0;
    rec.missingOnService = 0;
    rec.materialWithMembers = 0;
    rec.singleMaterial = 0;
    rec.document = 0;
    rec.placeholderGroup = 0;
    rec.documentRefused = 0;
    rec.currentFolder.Clear();
    job.SetStepTotal(0);
    job.SetStepDone(0);
}

void RunPass(SUploadPass& pass) {
    ZTJobInfo& job = pass.job;
    ZTCloudUploadJobInfo& rec = pass.rec;
    const bool taken = pass.TakePackage();
    if (!pass.One()) job.SetProgressDone(std::min(job.GetProgressDone() + 1, job.GetProgressTotal()));
    if (!taken) return;
    if (rec.removal) return pass.Removal();
    if (!PathExists(pass.folder)) return;
    pass.Check();
}

} // namespace

void CloudUploadJobBody(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job) {
    if (ZTJob::IsCancelRequested()) {
        ZTJob::SetResultCode(event, 4);
        return;
    }
    auto controller = ZTJobManagementController::GetInstance();
    if (!controller || !job || !job->upload || !controller->GetView() || !controller->GetMaterialManageModel() ||
        !controller->GetDocumentManageModel()) {
        ZTJob::SetResultCode(event, 4);
        return;
    }
    ZTCloudUploadJobInfo& rec = *job->upload;
    int32_t seen = job->GetState();
    for (;;) {
        if (IsHaltState(seen)) {
            rec.acted = 1;
            return;
        }
        if (job->ChangeState(seen, kJobUploading)) break;
    }
    if (job->GetKind() == kJobCloudUploadOne) controller->ScheduleProgressUpdate(job->GetJobId());
    ClearPass(*job, rec);
    SUploadPass pass(event, *job, rec, *controller, job->GetKind(), job);
    try {
        RunPass(pass);
    } catch (const std::exception&) {
        // The package's handling failed half way: a kind-4 job fails, a kind-5 job goes on.
        pass.FailOne();
    }
    if (IsHaltState(job->GetState())) rec.acted = 1;
}

} // namespace Zantor
