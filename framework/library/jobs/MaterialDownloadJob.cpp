// The material download's first two phases: the preparation (catalog and info documents, the package's
// place, the files to fetch) and one step per file. A new package is fetched into a fresh folder under
// the material root; an update is fetched into a stage beside the installed package and moved in only
// after its last file, so that a pause, cancel, failure or kill before then leaves the package as it was.
#include <string>
#include <string_view>
#include <unordered_set>

#include "framework/app/ZTJob.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/MaterialTypes.h"
#include "framework/library/catalog/PackageJobSupport.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/jobs/CloudJobHelpers.h"
#include "framework/library/jobs/JobFunctions.h"
#include "framework/library/jobs/MaterialJobs.h"
#include "framework/library/jobs/ZTFileJobInfo.h"
#include "framework/library/jobs/ZTJobInfo.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/library/jobs/ZTMaterialJobInfo.h"
#include "framework/library/jobs/ZTPackageUpdateStage.h"
#include "framework/library/material/StorageFolders.h"
#include "framework/net/ContentUploads.h"
#include "framework/ui/view/ZTView.h"
#include "win32compat/Windows.h"

namespace Zantor {

using namespace materialjobs;

namespace {

constexpr int32_t kAllFileKinds = 5;

ZTString Joined(const ZTString& folder, const char16_t* name) {
    ZTString out(folder);
    AppendPath(out, ZTString(name));
    return out;
}

bool IsFile(const ZTString& path) {
    try {
        return PathExists(path) && !IsFolder(path);
    } catch (...) {
        return false;
    }
}

// A selection's files as its elements give them, path and id side by side; merged once, each path once,
// when all are in.
struct SStagedFiles {
    ZTSharedPathList paths = std::make_shared<std::vector<std::shared_ptr<ZTString>>>();
    ZTSharedPathList ids = std::make_shared<std::vector<std::shared_ptr<ZTString>>>();
};

// Adds an element's files (and, with below, those of everything under it) to the staged ones.
bool CollectInto(SStagedFiles& staged, const ZTCatalogData& catalog, const Q4TCatalogElement* element, bool below) {
    auto paths = std::make_shared<ZTStringList>();
    auto ids = std::make_shared<ZTStringList>();
    const bool ok = below ? catalog.CollectFileRefsInTree(paths, element, kAllFileKinds) == 1 &&
                                catalog.CollectFileRefIdsInTree(ids, element, kAllFileKinds) == 1
                          : catalog.CollectFileRefs(paths, element, kAllFileKinds) == 1 &&
                                catalog.CollectFileRefIds(ids, element, kAllFileKinds) == 1;
    if (!ok) return false;
    // An element's paths pair with its own ids only.
    const size_t n = std::min(paths->size(), ids->size());
    for (size_t i = 0; i < n; ++i) {
        staged.paths->push_back(std::make_shared<ZTString>((*paths)[i] ? *(*paths)[i] : ZTString()));
        staged.ids->push_back(std::make_shared<ZTString>((*ids)[i] ? *(*ids)[i] : ZTString()));
    }
    return true;
}

bool CollectSelection(SStagedFiles& staged, const ZTString& selection, ZTCatalogData& catalog) {
    if (IsEmpty(selection)) return CollectInto(staged, catalog, nullptr, true);
    const Q4TCatalogElement* first = nullptr;
    if (!catalog.IsTypeCatalog()) {
        first = catalog.GetGroupAt(catalog.GetCatalogElement(), 0);
        if (!first) return false;
    }
    if (!CollectInto(staged, catalog, first, false)) return false;
    ZTStringList entries;
    ZTString::Split(entries, selection, ZTString(u","), 0);
    std::unordered_set<std::u16string> handled;
    // Looked up once for the whole selection rather than searched for per entry.
    const auto byUuid = catalog.IndexByUuid();
    for (const auto& entry : entries) {
        if (!entry || entry->GetLength() < 2) continue;
        const ZTString uuid(entry->GetView().substr(1, size_t(entry->GetLength() - 2)));
        Q4TCatalogElement* element =
            IsEmpty(uuid) ? catalog.GetCatalogElement() : ZTCatalogData::Lookup(byUuid, uuid);
        if (!element) continue;
        ZTString faceParts;
        catalog.GetFacePartsGroupUuid(faceParts, element);
        if (!IsEmpty(faceParts) && handled.emplace(faceParts.GetView()).second) {
            Q4TCatalogElement* group = ZTCatalogData::Lookup(byUuid, faceParts);
            if (!group) continue;
            if (!CollectInto(staged, catalog, group, false)) return false;
        }
        if (!CollectInto(staged, catalog, element, true)) return false;
    }
    return true;
}

bool SelectFiles(ZTMaterialJobInfo& m, ZTCatalogData& catalog) {
    m.filePaths = std::make_shared<std::vector<std::shared_ptr<ZTString>>>();
    m.fileIds = std::make_shared<std::vector<std::shared_ptr<ZTString>>>();
    SStagedFiles staged;
    if (!CollectSelection(staged, m.selection, catalog)) return false;
    MergeFileLists(m.filePaths, m.fileIds, staged.paths, staged.ids);
    return true;
}

// The scratch folder of an update's catalog and info documents, inside its stage.
ZTString StagedCatalogFolder(const ZTPackageUpdateStage& stage) { return Joined(stage.GetFolder(), u"catalog"); }

int32_t ParseUserId(const ZTString& text) {
    int64_t value = 0;
    bool any = false;
    for (char16_t unit : text.GetView()) {
        if (unit < u'0' || unit > u'9') break;
        value = value * 10 + (unit - u'0');
        any = true;
        if (value > INT32_MAX) return -1;
    }
    return any ? int32_t(value) : 0;
}

// The preparation; false fails the job (state 12).
bool Prepare(ZTJobInfo& job, ZTMaterialJobInfo& m) {
    if (PathExists(m.packageFolder) && IsFolder(m.packageFolder)) {
        // A commit killed half way is made whole before the installed package is read.
        if (ZTPackageUpdateStage::RecoverStage(m.packageFolder) < 0) return false;
        SetRunningJobMarker(m.packageFolder);
    }
    if (m.updatePackageFlag) {
        m.catalog = OpenCatalogData(m.packageFolder, m.updateFlag, ZTString());
        SCatalogInfo facts;
        if (!m.catalog || !InitCatalogInfo(facts) || m.catalog->ReadCatalogInfo(facts, ZTString()) != 1) return false;
        if (facts.name) job.SetTitle(*facts.name);
        job.SetProgressTotal(0);
        job.SetProgressDone(0);
        return true;
    }
    ZTString catalogFolder;
    if (m.updateFlag) {
        // Read whole while the folder still holds the documents its cache stood for.
        m.previousCatalog = std::make_shared<ZTCatalogData>();
        ZTString unreadable;
        if (!OpenInstalledCatalog(*m.previousCatalog, m.packageFolder, 1, &unreadable)) {
            TellUnreadableCatalog(job, unreadable);
            return false;
        }
        m.savedFolderTags.clear();
        if (!SaveFolderTagsByItem(m.savedFolderTags, *m.previousCatalog)) return false;
        SCatalogInfo installed;
        if (!InitCatalogInfo(installed) || m.previousCatalog->ReadCatalogInfo(installed, ZTString()) != 1) return false;
        m.installedOwnerId = installed.userId;
        CreateFolderTree(m.packageFolder);
        m.stage = std::make_shared<ZTPackageUpdateStage>(m.packageFolder);
        catalogFolder = StagedCatalogFolder(*m.stage);
        CreateFolder(catalogFolder);
    } else {
        // The page names the folder: one plain name under the material root, never a path, and never a
        // folder of another package.
        ZTString target;
        if (!MakeFreeMaterialPackageFolder(target, m.folderName)) return false;
        m.packageFolder = target;
        m.madeFolder = 1;
        SetRunningJobMarker(target);
        catalogFolder = target;
    }
    if (!FetchContentDocuments(catalogFolder, m.authToken, m.contentId)) return false;
    const bool ownUpdate = m.updateFlag && ParseUserId(job.GetArgumentText()) == m.installedOwnerId;
    const ZTString flags = Joined(catalogFolder, u"xxx.dat");
    if (ownUpdate) {
        // The owner's flags stay with the package.
        const ZTString installedFlags = Joined(m.packageFolder, u"xxx.dat");
        if (IsFile(installedFlags) && !CopyFileW(ToSystemPath(installedFlags), ToSystemPath(flags), FALSE)) return false;
    } else if (IsFile(flags)) {
        DeleteFile(flags);
    }
    m.catalog = OpenCatalogData(catalogFolder, ownUpdate ? 0 : m.updateFlag, ZTString());
    if (!m.catalog || !m.catalog->GetCatalogElement()) return false;
    SCatalogInfo facts;
    if (!InitCatalogInfo(facts) || m.catalog->ReadCatalogInfo(facts, ZTString()) != 1) return false;
    if (facts.name) job.SetTitle(*facts.name);
    if (!SelectFiles(m, *m.catalog)) return false;
    job.SetProgressTotal(uint64_t(m.filePaths->size()));
    job.SetProgressDone(0);
    return true;
}

// Moves an update's documents and files into the package; false leaves the package as it was.
bool MoveUpdateIn(ZTJobInfo& job, ZTMaterialJobInfo& m) {
    if (!m.stage) return true;
    if (!m.catalog || !m.previousCatalog || !m.filePaths) return false;
    const ZTString scratch = StagedCatalogFolder(*m.stage);
    const bool ownUpdate = ParseUserId(job.GetArgumentText()) == m.installedOwnerId;
    // All the scratch folder holds goes in: another owner's update left no flags file there.
    // The fetched files the catalog reads beside its documents (its hub data) join them there.
    std::vector<SStagedFile> documents;
    for (const auto& relative : *m.filePaths) {
        if (!relative) continue;
        ZTString path, staged;
        ResolveRelativePathInside(path, *relative, m.packageFolder);
        if (IsCatalogTransferFile(path, m.packageFolder) && m.stage->Prepare(staged, path) && IsFile(staged))
            documents.push_back({path, staged});
    }
    m.catalog.reset();
    if (!CarryUserEntriesIntoStage(*m.stage, m.packageFolder, scratch, documents, *m.previousCatalog, m.savedFolderTags))
        return false;
    // The package's own copies that the downloaded documents replace go with the commit, never after it:
    // a packed catalog left beside the new one would be read in its place.
    for (const char16_t* name : {u"catalog.zip", u"info.zip"})
        if (!m.stage->RemoveOnCommit(Joined(m.packageFolder, name))) return false;
    if (!ownUpdate && !m.stage->RemoveOnCommit(Joined(m.packageFolder, u"xxx.dat"))) return false;
    if (!m.stage->Commit()) return false;
    m.stage.reset();
    if (m.previousCatalog) m.previousCatalog->DeleteCaches();
    m.catalog = OpenCatalogData(m.packageFolder, ownUpdate ? 0 : m.updateFlag, ZTString());
    return m.catalog && m.catalog->GetCatalogElement();
}

} // namespace

// ---- Adding, starting, resuming ----

bool ZTJobManagementController::AddMaterialDownloadJob(const ZTString& folder, int32_t updateFlag, const ZTString& token,
                                                       const ZTString& userId, const ZTString& contentId,
                                                       const ZTString& storedText, const ZTString& folderName,
                                                       const ZTString& selection, const ZTString& updateNumber,
                                                       int32_t storedNumber, int32_t storedNumber2,
                                                       int32_t updatePackageFlag, int32_t storedNumber3) {
    return AddPlainJobRecord(
        kJobMaterial,
        [&](ZTJobInfo& job) {
            auto m = std::make_shared<ZTMaterialJobInfo>();
            m->packageFolder = folder;
            m->updateFlag = updateFlag;
            m->authToken = token;
            m->contentId = contentId;
            m->storedText = storedText;
            m->folderName = folderName;
            m->selection = selection;
            m->updateNumber = updateNumber;
            m->storedNumbers[0] = storedNumber;
            m->storedNumbers[1] = storedNumber2;
            m->storedNumbers[2] = storedNumber3;
            m->updatePackageFlag = updatePackageFlag;
            job.material = m;
            job.SetArgumentText(userId);
        });
}

bool ZTJobManagementController::StartMaterialDownloadJob(int32_t index) {
    const std::shared_ptr<ZTJobManagementModel> model = GetTypedModel();
    const std::shared_ptr<ZTJobInfo> job = model && GetView() ? model->GetJobAt(index) : nullptr;
    if (!job || (!job->material && !job->file)) return false;
    if (const auto& m = job->material) {
        m->catalog.reset();
        m->previousCatalog.reset();
        m->folderTagsChanged = 0;
        m->materialModel.reset();
        m->savedFolderTags.clear();
        m->filePaths.reset();
        m->fileIds.reset();
        m->packageFolders.clear();
        m->stage.reset();
    }
    ResetForStart(*job, kJobDownloading);
    InvalidateView(GetListView());
    if (job->material)
        return StartPhaseAt(index, -1, MaterialDownloadJobBody,
                            [](ZTEvent& e, const std::shared_ptr<ZTJobInfo>& j) { MaterialDownloadJobDone(e, j); });
    return StartPhaseAt(index, -1, FileJobStartBody,
                        [](ZTEvent& e, const std::shared_ptr<ZTJobInfo>& j) { FileJobStartDone(e, j); });
}

bool ZTJobManagementController::StartMaterialFileDownloadStep(uint64_t jobId) {
    const std::shared_ptr<ZTJobManagementModel> model = GetTypedModel();
    if (!model || !model->FindJob(jobId)) return false;
    return StartPhaseOf(jobId, -1, MaterialFileDownloadStepBody,
                        [](ZTEvent& e, const std::shared_ptr<ZTJobInfo>& j) { MaterialFileDownloadStepDone(e, j); });
}

bool ZTJobManagementController::ResumeMaterialDownloadJob(uint64_t jobId) {
    const std::shared_ptr<ZTJobManagementModel> model = GetTypedModel();
    const std::shared_ptr<ZTJobInfo> job = model ? model->FindJob(jobId) : nullptr;
    if (!job) return false;
    if (!job->material) return job->file ? ResumeFileJob(jobId) : false;
    if (job->GetState() != kJobPaused) return false;
    const int32_t saved = job->GetSavedState();
    if (saved == kJobDownloading) {
        job->SetState(kJobDownloading);
        return StartMaterialFileDownloadStep(jobId);
    }
    if (saved == kJobProcessing) {
        job->SetState(kJobProcessing);
        return StartMaterialInstallStep(jobId);
    }
    return false;
}

// ---- The preparation ----

void MaterialDownloadJobBody(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job) {
    if (!BeginBody(event, job, HasMaterialRecord, false)) return;
    const auto controller = Controller();
    try {
        if (Prepare(*job, *job->material)) return;
    } catch (...) {
    }
    job->SetState(kJobFailed);
    ZTJob::SetResultCode(event, 4);
    InvalidateView(controller->GetListView());
}

int32_t MaterialDownloadJobDone(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job) {
    const auto controller = Controller();
    if (!controller) return 0;
    if (!BeginCompletion(*controller, job, event, false)) return 0;
    try {
        const int32_t state = job->GetState();
        if (state == kJobCancelled) {
            EndCancelled(*controller, *job, event, true);
            return 0;
        }
        if (ZTJob::GetResultCode(event) == ZTJob::kResultFinished) {
            // A pause during the preparation holds the job before its first file.
            if (state == kJobPaused) {
                ZTJob::SetResultCode(event, 3);
                InvalidateView(controller->GetListView());
                controller->NotifyProgress();
                return 0;
            }
            if (controller->StartMaterialFileDownloadStep(job->GetJobId())) return 1;
        }
    } catch (...) {
    }
    // A failed preparation's new folder goes with what came (EndFailed).
    EndFailed(*controller, *job, event, kJobEventMaterial, false);
    return 0;
}

// ---- One file ----

void MaterialFileDownloadStepBody(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job) {
    if (!BeginBody(event, job, HasMaterialRecord, false)) return;
    const auto controller = Controller();
    ZTMaterialJobInfo& m = *job->material;
    try {
        SetRunningState(*job, kJobDownloading);
        if (job->GetState() == kJobCancelled) {
            ZTJob::SetResultCode(event, 3);
            return;
        }
        if (!PathExists(m.packageFolder) || !IsFolder(m.packageFolder) || !m.filePaths || !m.fileIds) {
            FailBody(event, *job);
            return;
        }
        const uint64_t done = job->GetProgressDone(), total = job->GetProgressTotal();
        if (done >= total) {
            job->SetProgressDone(total);
            return;
        }
        if (done >= m.filePaths->size() || done >= m.fileIds->size()) throw 0;
        const auto& relative = (*m.filePaths)[size_t(done)];
        const auto& fileId = (*m.fileIds)[size_t(done)];
        if (!relative || !fileId) throw 0;
        // A name from the downloaded catalog that leaves the package fails the job: nothing is written.
        ZTString path;
        ResolveRelativePathInside(path, *relative, m.packageFolder);
        ZTString name, parent;
        GetFileName(name, path);
        job->SetStepLabel(name);
        ZTString target = path;
        if (m.stage) {
            if (!m.stage->Prepare(target, path)) throw 0;
        } else {
            GetParentPath(parent, path);
            CreateFolderTree(parent);
        }
        const std::weak_ptr<ZTJobInfo> weak(job);
        ZTString message;
        const int32_t result = FetchFileWhole(target, [&](const ZTString& write) {
            return DownloadContentItem(message, write, m.authToken, m.contentId, *fileId, ZTJob::GetJobId(event),
                                       [weak](int32_t code, int64_t a, int64_t b, uint64_t) -> int32_t {
                                           return OnJobTransferProgress(code, a, b, weak) ? 1 : 0;
                                       });
        });
        if (result == 1) {
            job->AddProgressDone(1);
            return;
        }
        if (!IsEmpty(message)) job->SetErrorText(message);
        EndFailedTransfer(event, *job);
    } catch (...) {
        FailBody(event, *job);
    }
}

int32_t MaterialFileDownloadStepDone(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job) {
    const auto controller = Controller();
    if (!controller) return 0;
    if (!BeginCompletion(*controller, job, event, true)) return 0;
    try {
        // A paused job waits for the resume, which goes on from here.
        if (EndIfHeld(*controller, *job, event)) return 0;
        if (ZTJob::GetResultCode(event) == ZTJob::kResultFinished && job->material) {
            ZTMaterialJobInfo& m = *job->material;
            if (!m.updatePackageFlag && job->GetProgressDone() != job->GetProgressTotal()) {
                InvalidateView(controller->GetListView());
                controller->NotifyProgress();
                if (controller->StartMaterialFileDownloadStep(job->GetJobId())) return 1;
            } else {
                job->SetStepTotal(0);
                job->SetStepDone(0);
                if (MoveUpdateIn(*job, m) && controller->StartMaterialInstallStep(job->GetJobId())) return 1;
            }
        }
    } catch (...) {
    }
    EndFailed(*controller, *job, event, kJobEventMaterial, true);
    return 0;
}

void GetMaterialUpdateStageFolder(ZTString& out, const ZTString& packageFolder) {
    ZTPackageUpdateStage::StageFolderOf(out, packageFolder);
}

} // namespace Zantor
