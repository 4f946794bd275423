// The fanzine upload (kind 2): the files of a project's web-preview folder zipped into a work file of this
// job's own in the temporary folder, posted with the page's form, and the viewer address kept in the
// project. The zip goes when the body ends, whatever the outcome.
#include "framework/app/ZTJob.h"
#include "framework/app/ZTTemporaryFilePath.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/ZipWriter.h"
#include "framework/library/catalog/DocumentOutput.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/jobs/JobFunctions.h"
#include "framework/library/jobs/MaterialJobs.h"
#include "framework/library/jobs/ZTJobInfo.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/library/jobs/ZTMaterialJobInfo.h"
#include "framework/net/ContentUploads.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

using namespace materialjobs;

namespace {

// Set as the job's message when the service refuses the web preview (its code 9500).
constexpr uint32_t kFanzineRefusedText = 0x33002B;
constexpr int32_t kUploaded = 1;
constexpr int32_t kRefused = 2;

struct SFanzineStop {};

void Require(bool condition) {
    if (!condition) throw SFanzineStop{};
}

// The job's zip, made exclusively under a free name and deleted when the body ends.
class FanzineZip {
public:
    FanzineZip() {
        ZTString temporary;
        GetSpecialFolderPath(temporary, kSpecialFolderTemporary);
        CreateUniqueWorkFile(m_path, temporary, ZTString(u"___fanzine"), ZTString(u"zip"));
    }
    ~FanzineZip() {
        try {
            if (PathExists(m_path)) DeleteFile(m_path);
        } catch (...) {
            // A zip the system will not delete stays in the temporary folder; nothing reads it again.
        }
    }
    FanzineZip(const FanzineZip&) = delete;
    FanzineZip& operator=(const FanzineZip&) = delete;
    const ZTString& Path() const noexcept { return m_path; }

private:
    ZTString m_path;
};

// The web preview's plain files: sub-folders, hidden and read-only files stay out.
ZTStringList WebPreviewFiles(const ZTString& project) {
    ZTString folder;
    GetFanzineWebPreviewFolder(folder, project);
    ZTStringList files;
    ZTFilePathEnumerator entries(folder);
    for (ZTString path; entries.Next(path);)
        if (!IsFolder(path) && !IsFileHidden(path) && !IsFileReadOnly(path)) files.push_back(std::make_shared<ZTString>(path));
    return files;
}

ZTStringList Copies(const std::vector<std::shared_ptr<ZTString>>& texts) {
    ZTStringList out;
    for (const auto& t : texts) out.push_back(std::make_shared<ZTString>(t ? *t : ZTString()));
    return out;
}

// The upload's answer; the body's failures come back as SFanzineStop or the file layer's exceptions.
int32_t Upload(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& shared) {
    ZTJobInfo& job = *shared;
    ZTMaterialJobInfo& m = *job.material;
    if (PathExists(m.packageFolder) && IsFolder(m.packageFolder)) SetRunningJobMarker(m.packageFolder);
    SetRunningState(job, kJobPreparing);
    m.catalog = OpenCatalogData(m.packageFolder, 1, ZTString());
    Require(m.catalog && m.catalog->GetCatalogElement());
    m.packageFacts = SCatalogInfo{};
    Require(InitCatalogInfo(m.packageFacts) == 1 && m.catalog->ReadCatalogInfo(m.packageFacts, ZTString()) == 1);
    FanzineZip zip;
    ZipPaths(zip.Path(), WebPreviewFiles(m.packageFolder));
    if (!PathExists(zip.Path())) return 0;
    job.SetProgressDone(0);
    job.SetProgressTotal(GetFileSizeOfPath(zip.Path()));
    const ZTString contentField(u"content_data");
    m.fileParts[contentField] = zip.Path();
    SetRunningState(job, kJobUploading);
    ZTString message, viewer;
    const int32_t answer = UploadFanzine(message, viewer, m.authToken, Copies(m.formFieldNames), Copies(m.formFieldValues),
                                         m.fileParts, ZTJob::GetJobId(event),
                                         [](int32_t kind, int64_t done, int64_t total, uint64_t id) {
                                             return MaterialUploadProgress(kind, done, total, id) != 0;
                                         });
    m.fileParts.erase(contentField);
    if (!IsEmpty(message)) job.SetErrorText(message);
    if (answer == kUploaded) WriteFanzineUploadedText(m.packageFolder, viewer);
    if (answer == kRefused) {
        job.SetErrorText(GetFrameworkModuleText(kFanzineRefusedText));
        WriteWebPreviewUuid(m.packageFolder);
    }
    return answer;
}

} // namespace

void FanzineUploadJobBody(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job) {
    // A stop pressed while the job waited for the job thread ends it before anything is zipped.
    if (job && job->GetState() == kJobCancelled) {
        ZTJob::SetResultCode(event, 4);
        return;
    }
    if (!BeginBody(event, job, HasMaterialRecord, false)) return;
    int32_t answer = 0;
    try {
        answer = Upload(event, job);
    } catch (...) {
        // A project that cannot be read or zipped: the job failed before anything was sent.
        job->SetState(kJobFailed);
        ZTJob::SetResultCode(event, 4);
        return;
    }
    if (answer == kUploaded) return;
    if (job->GetState() == kJobCancelled) {
        ZTJob::SetResultCode(event, 4);
        return;
    }
    job->SetState(kJobFailed);
    ZTJob::SetResultCode(event, ZTJob::kResultCancelled);
}

bool ZTJobManagementController::AddFanzineUploadJob(const ZTString& folder, const ZTString& displayName,
                                                    const ZTString& text1, const ZTString& text2, const ZTString& text3,
                                                    const std::vector<std::shared_ptr<ZTString>>& texts1,
                                                    const std::vector<std::shared_ptr<ZTString>>& texts2,
                                                    const ZTHTTPFilePartMap& formFields) {
    return AddPlainJobRecord(kJobFanzineUpload, [&](ZTJobInfo& job) {
        auto m = std::make_shared<ZTMaterialJobInfo>();
        m->authToken = text1;
        m->callerTexts[0] = text2;
        m->callerTexts[1] = text3;
        m->packageFolder = folder;
        for (const auto& t : texts1) m->formFieldNames.push_back(std::make_shared<ZTString>(t ? *t : ZTString()));
        for (const auto& t : texts2) m->formFieldValues.push_back(std::make_shared<ZTString>(t ? *t : ZTString()));
        m->fileParts = formFields;
        job.material = m;
        job.SetTitle(displayName);
    });
}

bool ZTJobManagementController::StartFanzineUploadJob(int32_t index) {
    const std::shared_ptr<ZTJobManagementModel> model = GetTypedModel();
    const std::shared_ptr<ZTJobInfo> job = model && GetView() ? model->GetJobAt(index) : nullptr;
    if (!job || !job->material) return false;
    ZTMaterialJobInfo& m = *job->material;
    m.itemCounter = 0;
    m.catalog.reset();
    m.previousCatalog.reset();
    m.addedModels.clear();
    m.updatedModels.clear();
    m.materialModel.reset();
    ResetForStart(*job, kJobPreparing);
    InvalidateView(GetListView());
    return StartPhaseAt(index, -1, FanzineUploadJobBody, [](ZTEvent& e, const std::shared_ptr<ZTJobInfo>& j) {
        if (const auto c = Controller()) c->OnFanzineUploadJobEvent(e, j);
    });
}

int32_t ZTJobManagementController::OnFanzineUploadJobEvent(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job) {
    if (!BeginCompletion(*this, job, event, false)) return 0;
    if (job->GetState() == kJobCancelled) {
        EndCancelled(*this, *job, event, false);
        return 0;
    }
    if (ZTJob::GetResultCode(event) == ZTJob::kResultFinished) {
        EndCompleted(*this, *job, kJobEventMaterialUpload);
        NotifyJobsChanged();
        return 1;
    }
    EndFailed(*this, *job, event, kJobEventMaterialUpload, false);
    return 0;
}

} // namespace Zantor
