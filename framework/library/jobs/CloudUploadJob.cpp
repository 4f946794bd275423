#include "framework/library/jobs/CloudUploadJob.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "framework/app/ZTJob.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/document/ZTDocumentEnumerator.h"
#include "framework/library/document/ZTDocumentManageModel.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/document/ZTDocumentModel.h"
#include "framework/library/document/ZTDocumentModifier.h"
#include "framework/library/document/ZTDocumentSetAttribute.h"
#include "framework/library/jobs/CloudJobHelpers.h"
#include "framework/library/jobs/JobFunctions.h"
#include "framework/library/jobs/ZTCloudUploadJobInfo.h"
#include "framework/library/jobs/ZTJobInfo.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/library/material/CatalogCloudUpdateList.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/library/material/ZTMaterialEnumerator.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/library/material/ZTMaterialSetAttribute.h"
#include "framework/net/CloudContentListing.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

ZTCloudUploadJobInfo::ZTCloudUploadJobInfo() = default;
ZTCloudUploadJobInfo::~ZTCloudUploadJobInfo() = default;

namespace {

constexpr uint32_t kSignInFailedText = 0x33002D;
constexpr uint32_t kUnsentRendersText = 0x33003F;
// The listings' content types, in the order of the record's listings.
constexpr const char* kListingTypes[kCloudUploadListingCount] = {"material", "content", "tamvoro", "tdv"};
// A listing is fetched page by page until a page comes back short.
constexpr int32_t kListingPage = 100;

constexpr SCloudUploadEnumeration kEnumerations[kCloudUploadEnumerationCount] = {
    {false, 1, true, false, false},   {false, 101, true, true, false},   {false, 201, true, false, true},
    {false, 0, false, false, false},  {false, 100, false, true, false},  {false, 200, false, false, true},
    {true, 1, false, false, false},   {true, 101, false, true, false},   {true, 201, false, false, true},
};

std::mutex gHookLock;
CanvasExternalItemsTest gCanvasTest;

bool IsStopState(int32_t s) { return s == kJobCancelling || s == kJobStopping; }
bool IsPauseState(int32_t s) { return s == kJobPausing || s == kJobPausingThenNext; }

std::shared_ptr<ZTJobManagementController> Controller() { return ZTJobManagementController::GetInstance(); }

std::shared_ptr<ZTMaterialManager> MaterialsOf(ZTJobManagementController& c) {
    const auto& model = c.GetMaterialManageModel();
    return model ? model->GetManager() : nullptr;
}

std::shared_ptr<ZTDocumentManager> DocumentsOf(ZTJobManagementController& c) {
    const auto& model = c.GetDocumentManageModel();
    return model ? model->GetManager() : nullptr;
}

// A catalog step of the completion that failed.
void Require(bool condition, const char* what) {
    if (!condition) throw ZTException(0, __FILE__, __LINE__, what);
}

ZTString TextOf(const std::shared_ptr<ZTString>& text) { return text ? *text : ZTString(); }

// The snapshot's switches that leave enumerations out.
void ApplySnapshot(ZTJobInfo& job, ZTCloudUploadJobInfo& rec) {
    const int32_t* config = job.configSnapshot;
    if (config[0] == 0 && config[2] == 0)
        for (int32_t i = 0; i < kCloudUploadMaterialEnumerations; ++i) rec.enumerationDone[i] = 1;
    if (config[1] == 0)
        for (int32_t i = kCloudUploadMaterialEnumerations; i < kCloudUploadEnumerationCount; ++i) rec.enumerationDone[i] = 1;
}

// The whole listing of one type: pages of kListingPage until a short one, so that contents added since
// the totals cannot cut it short. A service that does not page is not followed for ever: the pages are
// bounded by the total fetched just before (one more for contents added meanwhile), a page that brings
// no new content ends the listing, and a listing that stays short of its total, runs past the bound or
// is stopped or cancelled between pages fails (kListingIncomplete), since a listing cut short would mark
// contents that are there as missing. A pause is left for the passes, which need the whole listing.
constexpr int32_t kListingIncomplete = 0;

bool IsStoppedBetweenPages(const ZTJobInfo& job) { return ZTJob::IsCancelRequested() || IsStopState(job.GetState()); }

int32_t FetchWholeListing(ZTJobInfo& job, ZTCloudUploadJobInfo& rec, std::vector<SCloudContentInfo>& out,
                          const ZTString& type, int64_t total) {
    out.clear();
    const int64_t pageLimit = (std::max<int64_t>(total, 0) + kListingPage - 1) / kListingPage + 1;
    std::set<std::u16string> seen;
    for (int64_t pages = 0, offset = 0;; ++pages) {
        if (pages == pageLimit || (pages > 0 && IsStoppedBetweenPages(job))) return kListingIncomplete;
        ZTString message;
        std::vector<SCloudContentInfo> page;
        const int32_t r = FetchContentList(message, page, rec.token, ZTString(), type, ZTString(), int32_t(offset),
                                           kListingPage, 0, true, false);
        job.SetErrorText(message);
        if (r != 1) return r;
        const int64_t got = int64_t(page.size());
        size_t fresh = 0;
        for (auto& c : page)
            if (seen.insert(std::u16string(c.contentId.GetView())).second) {
                out.push_back(std::move(c));
                ++fresh;
            }
        if (got < kListingPage) return 1;
        if (fresh == 0) return int64_t(out.size()) >= total ? 1 : kListingIncomplete;
        offset += got;
    }
}

void PrepareRun(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job) {
    auto fail = [&] { ZTJob::SetResultCode(event, 4); };
    if (ZTJob::IsCancelRequested()) return fail();
    auto controller = Controller();
    if (!controller || !job || !job->upload || !controller->GetView()) return fail();
    auto materials = MaterialsOf(*controller);
    auto documents = DocumentsOf(*controller);
    if (!materials || !documents) return fail();
    ZTCloudUploadJobInfo& rec = *job->upload;
    // A pause or cancel asked for since the start stays for the passes to honour.
    int32_t seen = job->GetState();
    while (!IsStopState(seen) && !IsPauseState(seen) && !job->ChangeState(seen, kJobUploading)) {
    }
    const bool one = job->GetKind() == kJobCloudUploadOne;
    if (one) controller->ScheduleProgressUpdate(job->GetJobId());
    std::shared_ptr<SAppConfig> config;
    LoadAppConfig(config);
    if (!config) return fail();
    job->configSnapshot[0] = config->useCloudSyncMaterial;
    job->configSnapshot[1] = config->useCloudSync;
    job->configSnapshot[2] = config->useCloudSyncPrefBackup;
    ApplySnapshot(*job, rec);
    if (!one) {
        CountCloudUploadItems(materials, documents, *job);
        for (int32_t& done : rec.enumerationDone) done = 0;
        ApplySnapshot(*job, rec);
    }
    BuildCloudUploadEnumerators(materials, documents, *job);
    ZTString userId;
    if (!controller->EnsureSignedIn(rec.token, userId)) {
        job->SetNoticeText(GetFrameworkModuleText(kSignInFailedText));
        return fail();
    }
    job->SetArgumentText(userId);
    // The totals must come: a listing cut short would mark contents that are there as missing.
    std::map<std::string, int64_t> totals;
    for (const char* type : {"content", "tamvoro", "tdv", "material"}) {
        ZTString message, revision;
        int64_t total = 0;
        const int32_t r = FetchContentTotals(message, total, revision, rec.token, ZTString(type), false);
        // A request a stop cut short leaves the stop to the first pass, which ends the job cancelled.
        if (r != 1 && IsStoppedBetweenPages(*job)) return;
        if (r != 1) {
            job->SetErrorText(message);
            return fail();
        }
        totals[type] = total;
    }
    for (int32_t i = 0; i < kCloudUploadListingCount; ++i)
        if (FetchWholeListing(*job, rec, rec.listings[i], ZTString(kListingTypes[i]), totals[kListingTypes[i]]) != 1)
            return IsStoppedBetweenPages(*job) ? void() : fail();
}

// The job's end on a failed phase: the state, the events, its files and data, the scheduler.
void FailJob(ZTJobManagementController& c, ZTJobInfo& job, ZTEvent& event, bool cleanFiles) {
    job.ended.store(1);
    job.SetState(kJobFailed);
    if (job.GetKind() == kJobCloudUploadOne) c.CancelProgressUpdate();
    c.PostJobEvent(job.GetTitle(), kJobEventCloudUpload, 0, job.GetKind());
    c.NotifyProgress();
    if (cleanFiles) c.CleanupJobFiles(job.GetJobId());
    c.ClearJobData(job.GetJobId());
    ZTJob::SetResultCode(event, 4);
    InvalidateView(c.GetListView());
    c.Dispatch();
}

} // namespace

void SetCanvasExternalItemsTest(CanvasExternalItemsTest test) {
    std::lock_guard<std::mutex> hold(gHookLock);
    gCanvasTest = std::move(test);
}

CanvasExternalItemsTest GetCanvasExternalItemsTest() {
    std::lock_guard<std::mutex> hold(gHookLock);
    return gCanvasTest;
}

const SCloudUploadEnumeration& GetCloudUploadEnumeration(int32_t index) { return kEnumerations[index]; }

void BuildCloudUploadEnumerators(const std::shared_ptr<ZTMaterialManager>& materials,
                                 const std::shared_ptr<ZTDocumentManager>& documents, ZTJobInfo& job) {
    if (!job.upload) return;
    ZTCloudUploadJobInfo& rec = *job.upload;
    for (auto& e : rec.materialEnumerators) e.reset();
    for (auto& a : rec.materialAttributes) a.reset();
    for (auto& e : rec.documentEnumerators) e.reset();
    for (auto& a : rec.documentAttributes) a.reset();
    const bool one = !IsEmpty(rec.key);
    for (int32_t i = 0; i < kCloudUploadEnumerationCount; ++i) {
        if (rec.enumerationDone[i]) continue;
        const SCloudUploadEnumeration& e = kEnumerations[i];
        if (!e.document) {
            if (!materials) {
                rec.enumerationDone[i] = 1;
                continue;
            }
            auto attribute = std::make_shared<ZTMaterialSetAttribute>();
            attribute->SetMaterialAlias(e.alias);
            attribute->SetInCatalog(0);
            if (one) attribute->SetCatalogUuid(&rec.key);
            auto enumerator = std::make_shared<ZTMaterialEnumerator>(materials);
            enumerator->SetAttribute(*attribute);
            rec.materialAttributes[i] = attribute;
            rec.materialEnumerators[i] = enumerator;
        } else {
            if (!documents) {
                rec.enumerationDone[i] = 1;
                continue;
            }
            const int32_t d = i - kCloudUploadMaterialEnumerations;
            auto attribute = std::make_shared<ZTDocumentSetAttribute>();
            attribute->SetAlias(e.alias);
            attribute->SetCloudSync(1);
            if (one) attribute->SetCatalogUuid(&rec.key);
            auto enumerator = std::make_shared<ZTDocumentEnumerator>(documents);
            // One page holding every match: the end of a page is the end of the enumeration.
            enumerator->SetPageSize(0);
            enumerator->SetAttribute(*attribute);
            rec.documentAttributes[d] = attribute;
            rec.documentEnumerators[d] = enumerator;
        }
        rec.enumerationDone[i] = 0;
    }
}

void CountCloudUploadItems(const std::shared_ptr<ZTMaterialManager>& materials,
                           const std::shared_ptr<ZTDocumentManager>& documents, ZTJobInfo& job) {
    BuildCloudUploadEnumerators(materials, documents, job);
    if (!job.upload) return;
    ZTCloudUploadJobInfo& rec = *job.upload;
    int64_t total = 0;
    for (int32_t i = 0; i < kCloudUploadEnumerationCount; ++i) {
        if (rec.enumerationDone[i]) continue;
        if (i < kCloudUploadMaterialEnumerations) {
            if (rec.materialEnumerators[i]) total += rec.materialEnumerators[i]->Count(true);
        } else if (auto& e = rec.documentEnumerators[i - kCloudUploadMaterialEnumerations]) {
            total += e->Count(true);
        }
    }
    job.SetProgressTotal(uint64_t(total < 0 ? 0 : total));
}

// ---- Adding and starting ----

bool ZTJobManagementController::HasPendingCloudUploadJob(const ZTString& key) {
    if (IsEmpty(key)) return false;
    return AnyJob([&](const ZTJobInfo& job) {
        return job.GetKind() == kJobCloudUploadOne && job.upload && !IsFinishedJobState(job.GetState()) &&
               job.upload->key.GetView() == key.GetView();
    });
}

bool ZTJobManagementController::AddCloudUploadJob(const ZTString& key, int32_t templatesOnly) {
    const int32_t kind = IsEmpty(key) ? kJobCloudUploadAll : kJobCloudUploadOne;
    return AddJobRecord(
        kind,
        [&](ZTJobInfo& job) {
            auto rec = std::make_shared<ZTCloudUploadJobInfo>();
            rec->key = key;
            rec->templatesOnly = templatesOnly;
            job.upload = rec;
        },
        [this, kind, key, templatesOnly](ZTJobInfo&) {
            if (kind == kJobCloudUploadOne) return HasPendingCloudUploadJob(key);
            // A whole-cloud pass that has not started yet will see every change made until it lists.
            return AnyJob([templatesOnly](const ZTJobInfo& job) {
                return job.GetKind() == kJobCloudUploadAll && job.GetState() == kJobWaiting && job.upload &&
                       !IsLocalJobRecord(job) && job.upload->templatesOnly == templatesOnly;
            });
        },
        true, false);
}

bool ZTJobManagementController::StartCloudUploadJobAt(int32_t index) {
    return StartPhaseAt(
        index, kJobUploading, [](ZTEvent& e, const std::shared_ptr<ZTJobInfo>& j) { CloudUploadPrepareBody(e, j); },
        [](ZTEvent& e, const std::shared_ptr<ZTJobInfo>& j) { CloudUploadPrepareDone(e, j); });
}

bool ZTJobManagementController::StartCloudUploadPass(uint64_t jobId) {
    return StartPhaseOf(
        jobId, -1, [](ZTEvent& e, const std::shared_ptr<ZTJobInfo>& j) { CloudUploadJobBody(e, j); },
        [](ZTEvent& e, const std::shared_ptr<ZTJobInfo>& j) { CloudUploadJobDone(e, j); });
}

void InstallCloudUploadStarters() {
    for (int32_t kind : {kJobCloudUploadOne, kJobCloudUploadAll})
        SetJobKindStarters(kind, {[](ZTJobManagementController& c, int32_t index) { return c.StartCloudUploadJobAt(index); },
                                  [](ZTJobManagementController& c, uint64_t id) { return c.StartCloudUploadPass(id); }});
}

// ---- The preparation ----

void CloudUploadPrepareBody(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job) {
    try {
        PrepareRun(event, job);
    } catch (const std::exception&) {
        // A catalog or configuration that cannot be read fails the preparation.
        ZTJob::SetResultCode(event, 4);
    }
}

int32_t CloudUploadPrepareDone(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job) {
    auto controller = Controller();
    if (!controller) return 0;
    if (!job) {
        ZTJob::SetResultCode(event, 3);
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
    if (ZTJob::GetResultCode(event) != ZTJob::kResultFinished) {
        FailJob(*controller, *job, event, true);
        return 0;
    }
    InvalidateView(controller->GetListView());
    if (job->GetKind() == kJobCloudUploadOne) controller->CancelProgressUpdate();
    try {
        // The job keeps the scheduler's running slot while its passes run.
        if (controller->StartCloudUploadPass(job->GetJobId())) return 0;
        FailJob(*controller, *job, event, false);
    } catch (const std::exception&) {
        FailJob(*controller, *job, event, true);
    }
    return 0;
}

// ---- The completion of a pass ----

namespace {

// A package read for the completion: its catalog and facts; ZTException 0 when either cannot be read.
struct SOpenedPackage {
    std::shared_ptr<ZTCatalogData> data;
    SCatalogInfo info;
};

SOpenedPackage OpenPackage(const ZTString& folder) {
    SOpenedPackage p;
    p.data = OpenCatalogData(folder, 1, ZTString());
    Require(p.data != nullptr, "the package's catalog cannot be opened");
    Require(InitCatalogInfo(p.info) == 1 && p.data->ReadCatalogInfo(p.info, ZTString()) == 1,
            "the package's facts cannot be read");
    return p;
}

} // namespace

// Registers or updates a material (a package or one member folder) from its catalog.
void RegisterMaterialFolder(const std::shared_ptr<ZTMaterialManager>& manager, const ZTString& folder) {
    SOpenedPackage p = OpenPackage(folder);
    const ZTString uuid = TextOf(p.info.uuid);
    if (auto model = manager->FindModel(folder, uuid)) {
        Require(manager->UpdateMaterial(model, p.data, p.info, 1, 0) == 1, "the material's rows cannot be updated");
        return;
    }
    Require(manager->FindOrCreateModel(folder, uuid, 1, 0) != nullptr, "the material cannot be registered");
}

namespace {

ZTSharedStringList MemberFolders(const SOpenedPackage& p) {
    auto list = std::make_shared<ZTStringList>();
    Require(p.data->ListItemFolders(list, 0), "the package's members cannot be listed");
    return list;
}

} // namespace

void RegisterMaterialWithMembers(const std::shared_ptr<ZTMaterialManager>& manager, const ZTString& folder) {
    const SOpenedPackage p = OpenPackage(folder);
    for (const auto& member : *MemberFolders(p))
        if (member) RegisterMaterialFolder(manager, *member);
    RegisterMaterialFolder(manager, folder);
}

void UpdateDocumentFolder(const std::shared_ptr<ZTDocumentManager>& manager, const ZTString& folder) {
    SOpenedPackage p = OpenPackage(folder);
    auto model = manager->FindOrCreateModel(folder, TextOf(p.info.uuid), true, false);
    Require(model != nullptr, "the document cannot be registered");
    Require(manager->UpdateDocument(*model, *p.data, p.info, true, 0) == 1, "the document's rows cannot be updated");
}

namespace {

void MarkMaterialLost(const std::shared_ptr<ZTMaterialManager>& manager, const ZTString& folder, const ZTString& uuid) {
    auto model = manager->FindOrCreateModel(folder, uuid, 1, 0);
    Require(model != nullptr, "the material's model cannot be made");
    Require(manager->SetCloudSyncError(*model, 2, 1, 1), "the material's lost state is not stored");
}

void BringCatalogsInLine(ZTJobManagementController& controller, ZTCloudUploadJobInfo& rec,
                         const std::shared_ptr<ZTMaterialManager>& materials,
                         const std::shared_ptr<ZTDocumentManager>& documents) {
    const ZTString folder = rec.currentFolder;
    const bool exists = !IsEmpty(folder) && PathExists(folder);
    if (rec.removal) {
        if (rec.materialWithMembers && exists) {
            RegisterMaterialWithMembers(materials, folder);
        } else if (rec.singleMaterial && exists) {
            RegisterMaterialFolder(materials, folder);
        } else if (rec.document && !IsEmpty(folder)) {
            if (exists) {
                UpdateDocumentFolder(documents, folder);
                return;
            }
            ZTString name;
            GetFileName(name, folder);
            ZTDocumentSetAttribute attribute;
            attribute.SetAlias(201);
            attribute.SetCatalogUuid(&name);
            ZTDocumentEnumerator enumerator(documents);
            enumerator.SetAttribute(attribute);
            ZTDocumentModifier entry;
            const auto found = enumerator.NextOrUnread(entry, true);
            // An entry the read could not see stays, and the job does not end completed.
            Require(found != CatalogLookup::kUnread, "the removed document's entry cannot be read");
            if (found == CatalogLookup::kFound)
                Require(documents->RemoveDocumentRows(entry, true), "the removed document's entry cannot be deleted");
        }
        return;
    }
    if (!rec.missingOnService || !exists) return;
    const bool placeholder = HasCloudHuskMarker(folder);
    if (rec.materialWithMembers) {
        if (placeholder) {
            RegisterMaterialWithMembers(materials, folder);
            return;
        }
        MarkMaterialLost(materials, folder, ZTString());
        const SOpenedPackage p = OpenPackage(folder);
        for (const auto& member : *MemberFolders(p))
            if (member) MarkMaterialLost(materials, *member, ZTString());
        ZTEvent changed(CatalogChangedEvent.Get());
        controller.SendToUIThread(changed);
    } else if (rec.singleMaterial) {
        const SOpenedPackage p = OpenPackage(folder);
        if (placeholder) {
            RegisterMaterialFolder(materials, folder);
            // The material manager's notice that its catalog's content changed.
            materials->SendMaterialsReloadEvent();
        } else {
            MarkMaterialLost(materials, folder, TextOf(p.info.uuid));
        }
    } else if (rec.document) {
        const SOpenedPackage p = OpenPackage(folder);
        if (placeholder) {
            UpdateDocumentFolder(documents, folder);
            documents->NotifyCatalogChanged();
            return;
        }
        auto model = documents->FindOrCreateModel(folder, TextOf(p.info.uuid), true, false);
        Require(model != nullptr, "the document's model cannot be made");
        const ZTString type = TextOf(p.info.type);
        if (type.GetView() == u"tamvoro" || type.GetView() == u"tdv") {
            Require(documents->SetCloudSync(*model, 0, true, true), "the document's sync switch is not stored");
            StampCloudUpdate(folder);
        } else {
            Require(documents->SetCloudSyncError(*model, 2, true, true), "the document's lost state is not stored");
        }
    }
}

bool AllEnumerationsDone(const ZTCloudUploadJobInfo& rec) {
    for (int32_t done : rec.enumerationDone)
        if (!done) return false;
    return true;
}

} // namespace

int32_t CloudUploadJobDone(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job) {
    auto controller = Controller();
    if (!controller) return 0;
    if (!job || !job->upload) {
        ZTJob::SetResultCode(event, 3);
        controller->Dispatch();
        controller->NotifyProgress();
        return 0;
    }
    // Held here: releasing the job's data empties the record, never frees it under the completion.
    const std::shared_ptr<ZTCloudUploadJobInfo> holder = job->upload;
    ZTCloudUploadJobInfo& rec = *holder;
    const int32_t kind = job->GetKind();
    const bool one = kind == kJobCloudUploadOne;
    auto materials = MaterialsOf(*controller);
    auto documents = DocumentsOf(*controller);
    if (!materials || !documents || !controller->GetView()) {
        job->SetState(kJobFailed);
        ZTJob::SetResultCode(event, 4);
        controller->Dispatch();
        return 0;
    }
    if (rec.documentRefused) {
        try {
            SOpenedPackage p = OpenPackage(rec.currentFolder);
            auto model = documents->FindOrCreateModel(rec.currentFolder, TextOf(p.info.uuid), true, false);
            Require(model != nullptr, "the refused document's model cannot be made");
            Require(documents->SetCloudSync(*model, 0, true, true), "the refused document's switch is not stored");
            StampCloudUpdate(rec.currentFolder);
        } catch (const std::exception&) {
            // The document keeps its sync switch; the pass's own result decides the job.
        }
    }
    if (ZTJob::GetResultCode(event) != ZTJob::kResultFinished) {
        ClearRunningJobMarker(rec.currentFolder);
        FailJob(*controller, *job, event, true);
        return 0;
    }
    ZTJob::SetResultCode(event, 1);
    try {
        BringCatalogsInLine(*controller, rec, materials, documents);
    } catch (const std::exception&) {
        // A kind-5 job goes on with the next package and ends failed; the one package of a kind-4 job failed.
        if (one) {
            ClearRunningJobMarker(rec.currentFolder);
            FailJob(*controller, *job, event, true);
            return 0;
        }
        rec.contentFailed = 1;
    }
    try {
        const bool allDone = AllEnumerationsDone(rec);
        int32_t seen = job->GetState();
        if (IsStopState(seen)) {
            controller->CleanupJobFiles(job->GetJobId());
            controller->ClearJobData(job->GetJobId());
        } else if (!IsPauseState(seen)) {
            if (!allDone) {
                ClearRunningJobMarker(rec.currentFolder);
                if (controller->StartCloudUploadPass(job->GetJobId())) {
                    InvalidateView(controller->GetListView());
                    return 1;
                }
                ClearRunningJobMarker(rec.currentFolder);
                FailJob(*controller, *job, event, true);
                return 0;
            }
            const int32_t end = WholeCloudJobEndState(*job, rec.contentFailed != 0);
            AppendFilesToNotice(*job, kUnsentRendersText, rec.unsentRenders,
                                rec.unsentRenderCount - rec.unsentRendersNamed);
            job->SetState(end);
            controller->ClearJobData(job->GetJobId());
        }
        ClearRunningJobMarker(rec.currentFolder);
        // The body never leaves these states itself: the request and its end are one step here.
        for (;;) {
            seen = job->GetState();
            int32_t next = seen;
            if (IsPauseState(seen)) next = kJobPaused;
            else if (IsStopState(seen)) next = kJobCancelled;
            if (next == seen || job->ChangeState(seen, next)) break;
        }
        const int32_t state = job->GetState();
        if (IsFinishedJobState(state)) job->ended.store(1);
        controller->NotifyProgress();
        if (!(seen == kJobPausing || IsStopState(seen))) controller->Dispatch();
        if (rec.acted == 0 && one && state == kJobCompleted) controller->RemoveCompletedJob(job->GetJobId());
        if (state == kJobPaused || state == kJobCancelled) {
            if (one) controller->CancelProgressUpdate();
            controller->PostJobEvent(ZTString(), kJobEventStopped, 0, kind);
        } else {
            if (allDone && one) controller->CancelProgressUpdate();
            controller->PostJobEvent(job->GetTitle(), kJobEventCloudUpload, state == kJobCompleted ? 1 : 0, kind);
        }
        if (state == kJobCompleted && one) RemoveFromCatalogCloudUpdateList(rec.key);
    } catch (const std::exception&) {
        // The job's state is as far as it got; the list shows it.
    }
    InvalidateView(controller->GetListView());
    return 1;
}

} // namespace Zantor
