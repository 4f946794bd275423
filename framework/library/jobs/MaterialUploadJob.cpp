// The material upload: the package packed whole (or, once published, as update commands) into a side
// file of the temporary folder, posted with the page's form, then the service's catalog and info
// documents fetched back into the package and the material marked uploaded.
#include "framework/app/ZTJob.h"
#include "framework/app/ZTTemporaryFilePath.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/PackageJobSupport.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/jobs/CloudJobHelpers.h"
#include "framework/library/jobs/JobFunctions.h"
#include "framework/library/jobs/MaterialJobs.h"
#include "framework/library/jobs/ZTJobInfo.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/library/jobs/ZTMaterialJobInfo.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/net/ContentUploads.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

using namespace materialjobs;

namespace {

// Goes out with each material-changed notice this job sends, both for rows written after an upload
// and for an editing state that was ended.
constexpr uint32_t kChangedCode = 35;

// Carries no detail: the handlers that meet it catch everything and turn it into a failed job.
struct SUploadFailure {};

// Turns a false result into a throw. In Upload it unwinds to the handler of MaterialUploadJobBody,
// in Register to the one of MaterialUploadJobDone, so code after a Require can count on the
// condition.
void Require(bool condition) {
    if (!condition) throw SUploadFailure{};
}

// An absent text reads as an empty one, so the uuids in the catalog events need no null test.
ZTString Text(const ZTSharedText& text) { return text ? *text : ZTString(); }

// Takes ASCII digits alone and answers -1 for empty text, a sign, a blank or a number above
// INT32_MAX. "0042" gives 42; "2147483648" passes the limit on its last digit and gives -1.
// Testing after each digit also keeps the 64-bit value from overflowing on long input.
int32_t ParseId(const ZTString& text) {
    int64_t value = 0;
    for (char16_t unit : text.GetView()) {
        if (unit < u'0' || unit > u'9') return -1;
        value = value * 10 + (unit - u'0');
        if (value > INT32_MAX) return -1;
    }
    return IsEmpty(text) ? -1 : int32_t(value);
}

// Null once the controller, its model or its view is gone, or when the id is unknown; both
// progress callbacks answer 0 then.
std::shared_ptr<ZTJobInfo> FindJob(uint64_t jobId) {
    const auto c = Controller();
    if (!c || !c->GetTypedModel() || !c->GetView()) return nullptr;
    return c->GetTypedModel()->FindJob(jobId);
}

// The file parts the page names: only files of the package itself or of the temporary folder are sent.
bool ArePartsAllowed(const ZTMaterialJobInfo& m) {
    // Runs before Upload adds its own packed file to the map, so it judges what the page supplied.
    // One empty or outside path refuses the whole upload, since the caller wraps the result in
    // Require.
    ZTString temporary;
    GetSpecialFolderPath(temporary, kSpecialFolderTemporary);
    for (const auto& [name, path] : m.fileParts) {
        (void)name;
        if (IsEmpty(path)) return false;
        if (!IsPathInside(path, m.packageFolder) && !IsPathInside(path, temporary)) return false;
    }
    return true;
}

// The upload; false fails the job (unless the user cancelled).
bool Upload(ZTJobInfo& job, ZTMaterialJobInfo& m, ZTEvent& event) {
    if (PathExists(m.packageFolder) && IsFolder(m.packageFolder)) SetRunningJobMarker(m.packageFolder);
    SetRunningState(job, kJobPreparing);
    m.catalog = OpenCatalogData(m.packageFolder, 1, ZTString());
    Require(m.catalog && m.catalog->GetCatalogElement());
    m.packageFacts = SCatalogInfo{};
    Require(InitCatalogInfo(m.packageFacts) && m.catalog->ReadCatalogInfo(m.packageFacts, ZTString()) == 1);
    const int32_t userId = ParseId(job.GetArgumentText());
    // Owner 0 counts as the user's own. With argument text "12", a package of owner 12 or 0 gives
    // 1 and one of owner 7 gives 0. The flag and the shared-edit flag stay in the record because
    // MaterialUploadJobDone reads them after a refusal to decide whether editing ends.
    m.ownPackageFlag = m.packageFacts.userId == 0 || m.packageFacts.userId == userId ? 1 : 0;
    m.sharedEditFlag = m.packageFacts.shareEdit;
    // Another owner's package is never sent, and never marked as sent.
    if (!m.ownPackageFlag) {
        // Returning false leaves the failed state and result code 4 to MaterialUploadJobBody; the
        // notice has to be set here, where the reason is known.
        job.SetNoticeText(GetFrameworkModuleText(kNotOwnPackageText));
        return false;
    }
    Require(ArePartsAllowed(m));
    ZTString temporary;
    GetSpecialFolderPath(temporary, kSpecialFolderTemporary);
    ZTString packedPath(temporary);
    AppendPath(packedPath, ZTString(u"___final"));
    // Stays in scope until Upload returns, because the transfer further down still reads the file
    // packed under this path.
    ZTTemporaryFilePath packed(packedPath);
    Require(!IsEmpty(packed.GetWritePath()));
    job.SetStepTotal(m.catalog->GetUploadSize());
    job.SetStepDone(0);
    // The record's id may not be stored yet while the body starts; the event has it.
    const uint64_t jobId = ZTJob::GetJobId(event);
    // The archive callback carries two 32-bit values, so the 64-bit job id travels in halves: id
    // 0x100000002 goes out as low 2 and high 1. The callback widens each half through uint32_t
    // first; a low half with its top bit set would otherwise sign-extend over the high one.
    const int32_t low = int32_t(uint32_t(jobId)), high = int32_t(uint32_t(jobId >> 32));
    const ZTFilesArchiveProgress pack = [](int32_t kind, int64_t done, int64_t total, int32_t c1, int32_t c2) {
        return MaterialPackProgress(kind, done, total, uint64_t(uint32_t(c1)) | uint64_t(uint32_t(c2)) << 32) != 0;
    };
    // The content id read from the package decides here, not the id text given by the page. The
    // same test is passed to UploadMaterialFile, so the form of the packed file and the kind of
    // post agree.
    const int32_t packedResult =
        m.packageFacts.contentId
            ? m.catalog->WriteUpdateCommands(packed.GetWritePath(), m.updateItem, low, high,
                                             m.packageFacts.userId == userId ? 1 : 0, m.uploadField, pack)
            : m.catalog->PackForUpload(packed.GetWritePath(), low, high, pack);
    if (packedResult != 1) {
        // A cancel makes MaterialPackProgress answer 0, which can be what ended the packing. The
        // cancelled state is therefore kept, and the completion ends the job as cancelled rather
        // than failed. True is returned because the outcome is already recorded.
        if (job.GetState() != kJobCancelled) job.SetState(kJobFailed);
        ZTJob::SetResultCode(event, 4);
        return true;
    }
    m.fileParts[ZTString(u"material_file")] = packed.GetWritePath();
    SetRunningState(job, kJobUploading);
    ZTStringList names, values;
    // Null entries become empty strings instead of being dropped, so a name and its value keep the
    // same position in the two lists.
    for (const auto& n : m.formFieldNames) names.push_back(std::make_shared<ZTString>(n ? *n : ZTString()));
    for (const auto& v : m.formFieldValues) values.push_back(std::make_shared<ZTString>(v ? *v : ZTString()));
    ZTString message;
    const int32_t uploaded =
        UploadMaterialFile(message, m.contentId, m.authToken, names, values, m.fileParts, m.packageFacts.contentId == 0,
                           jobId, [](int32_t kind, int64_t done, int64_t total, uint64_t id) {
                               return MaterialUploadProgress(kind, done, total, id);
                           });
    // The path belongs to this run's temporary file while the record can serve a later start, so
    // the entry is taken out on success and failure alike.
    m.fileParts.erase(ZTString(u"material_file"));
    if (uploaded != 1) {
        if (!IsEmpty(message)) job.SetErrorText(message);
        if (job.GetState() != kJobCancelled) job.SetState(kJobFailed);
        ZTJob::SetResultCode(event, 4);
        return true;
    }
    // A cancel can land between the last progress report and this line. It is swapped back to
    // uploading, because the completion would otherwise take kJobCancelled at its word and skip
    // the registration. The loop counts on ChangeState refreshing seen when another thread changed
    // the state first.
    for (int32_t seen = job.GetState(); seen == kJobCancelled && !job.ChangeState(seen, kJobUploading);) {
    }
    if (const auto c = Controller()) c->ScheduleProgressUpdate(jobId);
    m.catalog = OpenCatalogData(m.packageFolder, 0, ZTString());
    Require(m.catalog && m.catalog->GetCatalogElement());
    // The flags are cleared and saved as soon as the service has accepted the package, before its
    // documents are fetched; previousCatalog is then opened on that saved state.
    m.catalog->ClearModifyFlags();
    Require(m.catalog->SavePacked());
    m.previousCatalog = OpenCatalogData(m.packageFolder, 0, ZTString());
    Require(m.previousCatalog && m.previousCatalog->GetCatalogElement());
    SetRunningState(job, kJobProcessing);
    // The service has the package: a cancel that came after the last byte is not honoured.
    for (int32_t seen = job.GetState(); seen == kJobCancelled && !job.ChangeState(seen, kJobProcessing);) {
    }
    job.SetProgressTotal(0);
    job.SetProgressDone(0);
    m.itemCounter = 0;
    m.savedFolderTags.clear();
    // The user's folder tags are taken from the catalog before the fetched documents replace it.
    // They go back at the end of this function for the package and in Register for each item of a
    // catalog.
    Require(SaveFolderTagsByItem(m.savedFolderTags, *m.catalog) == 1);
    if (m.catalog->IsTypeCatalog()) {
        auto items = std::make_shared<ZTStringList>();
        Require(m.catalog->ListItemFolders(items, 0));
        job.SetProgressTotal(2 * items->size());
    }
    // The order matters: caches dropped, documents fetched, catalog opened again. Reading
    // folderFacts from the earlier catalog object would give the facts of the package as it was
    // sent, not those the service returned.
    m.catalog->DeleteCaches();
    Require(FetchContentDocuments(m.packageFolder, m.authToken, m.contentId));
    m.catalog = OpenCatalogData(m.packageFolder, 0, ZTString());
    Require(m.catalog && m.catalog->GetCatalogElement());
    m.catalog->ClearModifyFlags();
    m.folderFacts = SCatalogInfo{};
    Require(InitCatalogInfo(m.folderFacts) && m.catalog->ReadCatalogInfo(m.folderFacts, ZTString()) == 1);
    Require(RestoreFolderTags(*m.catalog, m.folderFacts, m.savedFolderTags));
    return true;
}

// The updated, replaced and added events carry the same three values; the kind alone tells a
// listener which one it has.
void SendCatalogEvent(ZTJobManagementController& c, const ZTIdentifier& kind, const ZTString& uuid, int32_t contentId,
                      const ZTString& title) {
    ZTEvent event(kind.Get());
    event.GetParameters().SetStringValue(MaterialJobCatalogKey, uuid);
    event.GetParameters().SetUnsignedValue(MaterialJobContentIdKey, uint32_t(contentId));
    event.GetParameters().SetStringValue(MaterialJobTitleKey, title);
    c.SendEvent(event);
}

// The material catalog after a successful upload: the rows in a unit of their own (also inside another
// open of this process), the notices once they are committed.
void Register(ZTJobManagementController& c, ZTJobInfo& job, ZTMaterialJobInfo& m, ZTMaterialManager& manager) {
    const bool ofCatalogs = m.catalog->IsTypeCatalog();
    std::vector<std::shared_ptr<ZTMaterialModel>> changed;
    // Models gather in changed while the rows are written, and the notices wait until this call
    // has succeeded. A throw from the callback or a false result leaves Register before anything
    // is announced.
    Require(manager.GetConnections().WriteInOwnOpen(false, [&](ZTDB&) {
        auto model = manager.FindOrCreateModel(m.packageFolder, m.folderName, 0, 0);
        Require(model != nullptr);
        changed.push_back(model);
        Require(manager.SetUploaded(*model, 1, 0, 0) && manager.SetEditing(*model, 0, 0, 0));
        Require(manager.UpdateMaterial(model, m.catalog, m.folderFacts, 0, 2) == 1);
        if (!ofCatalogs) return;
        auto items = std::make_shared<ZTStringList>();
        Require(m.catalog->ListItemFolders(items, 0));
        for (const auto& uuid : *items) {
            if (!uuid) continue;
            // Counted before the absent-data test below, so an item that gets no row still moves
            // the progress.
            ++m.itemCounter;
            job.SetProgressDone(uint64_t(m.itemCounter));
            SCatalogInfo facts;
            Require(InitCatalogInfo(facts) && m.catalog->ReadCatalogInfo(facts, *uuid) == 1);
            RestoreFolderTags(*m.catalog, facts, m.savedFolderTags);
            if (m.catalog->IsDataAbsent(*uuid)) continue;
            auto item = manager.FindOrCreateModel(m.packageFolder, *uuid, 0, 0);
            Require(item != nullptr);
            Require(manager.UpdateMaterial(item, m.catalog, facts, 0, 2) == 1);
            changed.push_back(item);
        }
    }));
    if (ofCatalogs) {
        ZTString title;
        FormatCatalogTitleWithCount(title, *m.catalog, m.folderFacts);
        const ZTString newUuid = Text(m.folderFacts.catalogUuid);
        // An unchanged content id means the same catalog was updated. Otherwise the old identity
        // is replaced and the new one added: a package sent with id 0 that comes back as 512 gives
        // a replaced event naming 0 and the old uuid, then an added event naming 512 and the new
        // uuid.
        if (m.packageFacts.contentId == m.folderFacts.contentId) {
            SendCatalogEvent(c, CatalogOfCatalogsUpdatedEvent, newUuid, m.folderFacts.contentId, title);
        } else {
            SendCatalogEvent(c, CatalogOfCatalogsReplacedEvent, Text(m.packageFacts.catalogUuid), m.packageFacts.contentId,
                             title);
            SendCatalogEvent(c, CatalogOfCatalogsAddedEvent, newUuid, m.folderFacts.contentId, title);
        }
    }
    for (const auto& each : changed) manager.SendMaterialChangedEvent(*each, kChangedCode);
    if (ofCatalogs) {
        ZTEvent uploaded(CatalogOfCatalogsUploadedEvent.Get());
        c.SendEvent(uploaded);
    }
}

// A shared-edit package of another owner: its editing ends, nothing is marked as sent.
void EndEditing(ZTMaterialJobInfo& m, ZTMaterialManager& manager) {
    auto model = manager.FindOrCreateModel(m.packageFolder, m.folderName, 1, 0);
    if (!model) return;
    // A state the catalog did not take is not announced.
    if (manager.SetEditing(*model, 0, 1, 0)) manager.SendMaterialChangedEvent(*model, kChangedCode);
}

} // namespace

// Copies the page's values into the job's record, since the upload runs later than this call. The
// user id travels as the job's argument text and is parsed when the upload starts.
bool ZTJobManagementController::AddMaterialUploadJob(const ZTString& folder, const ZTString& title, const ZTString& token,
                                                     const ZTString& contentId, const ZTString& folderName,
                                                     const ZTString& userId, const ZTString& updateItem,
                                                     const ZTString& uploadField,
                                                     const std::vector<std::shared_ptr<ZTString>>& fieldNames,
                                                     const std::vector<std::shared_ptr<ZTString>>& fieldValues,
                                                     const ZTHTTPFilePartMap& fileParts) {
    return AddPlainJobRecord(
        kJobMaterialUpload,
        [&](ZTJobInfo& job) {
            auto m = std::make_shared<ZTMaterialJobInfo>();
            m->authToken = token;
            m->contentId = contentId;
            m->folderName = folderName;
            m->updateItem = updateItem;
            m->uploadField = uploadField;
            m->packageFolder = folder;
            for (const auto& n : fieldNames) m->formFieldNames.push_back(std::make_shared<ZTString>(n ? *n : ZTString()));
            for (const auto& v : fieldValues)
                m->formFieldValues.push_back(std::make_shared<ZTString>(v ? *v : ZTString()));
            m->fileParts = fileParts;
            job.material = m;
            job.SetTitle(title);
            job.SetArgumentText(userId);
        });
}

// Clears what an earlier run left in the record but keeps the token, form fields and file parts,
// so a job can be started again with the same input. False when the view, the job or its material
// record is absent.
bool ZTJobManagementController::StartMaterialUploadJob(int32_t index) {
    const std::shared_ptr<ZTJobManagementModel> model = GetTypedModel();
    const std::shared_ptr<ZTJobInfo> job = model && GetView() ? model->GetJobAt(index) : nullptr;
    if (!job || !job->material) return false;
    ZTMaterialJobInfo& m = *job->material;
    m.folderTagsChanged = 0;
    m.materialModel.reset();
    m.savedFolderTags.clear();
    m.filePaths.reset();
    m.fileIds.reset();
    m.packageFolders.clear();
    ResetForStart(*job, kJobPreparing);
    InvalidateView(GetListView());
    return StartPhaseAt(index, -1, MaterialUploadJobBody,
                        [](ZTEvent& e, const std::shared_ptr<ZTJobInfo>& j) { MaterialUploadJobDone(e, j); });
}

// Kind 1 opens the packing with its total and kind 2 reports progress; other kinds just continue.
// Answering 0 asks the packer to end, so a cancel takes effect at the next kind 2 report.
int32_t MaterialPackProgress(int32_t kind, int64_t done, int64_t total, uint64_t jobId) {
    const std::shared_ptr<ZTJobInfo> job = FindJob(jobId);
    if (!job) return 0;
    if (kind == 1) {
        job->SetProgressTotal(uint64_t(total));
        job->SetProgressDone(0);
    } else if (kind == 2) {
        if (job->GetState() == kJobCancelled) return 0;
        job->SetProgressDone(uint64_t(done));
    }
    return 1;
}

// Here kind 2 gives the total and kind 3 the progress, unlike the packing callback. A cancel seen
// at 900 of 1000 bytes answers 0; seen at 1000 of 1000 it is undone and the answer stays 1.
int32_t MaterialUploadProgress(int32_t kind, int64_t done, int64_t total, uint64_t jobId) {
    const std::shared_ptr<ZTJobInfo> job = FindJob(jobId);
    if (!job) return 0;
    if (kind == 2) {
        job->SetProgressTotal(uint64_t(total));
        job->SetProgressDone(0);
    } else if (kind == 3) {
        job->SetProgressDone(uint64_t(done));
        int32_t seen = job->GetState();
        if (seen == kJobCancelled) {
            // Once the last byte is out the service has the package: the cancel comes too late.
            if (uint64_t(done) < uint64_t(total)) return 0;
            // The saved state comes back, except that a saved kJobPreparing becomes uploading,
            // since preparing is over by now.
            job->ChangeState(seen, job->GetSavedState() == kJobPreparing ? kJobUploading : job->GetSavedState());
        }
    }
    return 1;
}

void MaterialUploadJobBody(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job) {
    if (!BeginBody(event, job, HasMaterialRecord, true)) return;
    try {
        // True also covers failures that Upload recorded itself. A false result or an exception
        // falls through to the lines below, which leave a cancelled state as it is.
        if (Upload(*job, *job->material, event)) return;
    } catch (...) {
    }
    if (job->GetState() != kJobCancelled) job->SetState(kJobFailed);
    ZTJob::SetResultCode(event, 4);
}

int32_t MaterialUploadJobDone(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job) {
    const auto controller = Controller();
    if (!controller) return 0;
    if (!BeginCompletion(*controller, job, event, false)) return 0;
    const std::shared_ptr<ZTMaterialManager> manager = MaterialManager(*controller);
    controller->CancelProgressUpdate();
    // Tested before the result code, because a cancelled upload also carries code 4 and would
    // otherwise end as a failure.
    if (job->GetState() == kJobCancelled) {
        EndCancelled(*controller, *job, event, false);
        return 0;
    }
    ZTMaterialJobInfo* m = job->material.get();
    try {
        if (m && manager && ZTJob::GetResultCode(event) == ZTJob::kResultFinished) {
            Register(*controller, *job, *m, *manager);
            EndCompleted(*controller, *job, kJobEventMaterialUpload);
            return 1;
        }
        // Reached when the body did not finish cleanly. Both flags together mean the package was
        // refused as another owner's shared-edit one; the job still ends as failed below.
        if (m && manager && !m->ownPackageFlag && m->sharedEditFlag) EndEditing(*m, *manager);
    } catch (...) {
        // Reported below as the job's failure.
    }
    EndFailed(*controller, *job, event, kJobEventMaterialUpload, false);
    return 0;
}

} // namespace Zantor
