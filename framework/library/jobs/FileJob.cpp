// The file job: one file from an address into a path, extracted when it is a zip archive, and the result
// opened with the shell.
#include "framework/app/ZTJob.h"
#include "framework/app/ZTTemporaryFilePath.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/ZipExtractor.h"
#include "framework/library/jobs/MaterialJobs.h"
#include "framework/library/jobs/ZTFileJobInfo.h"
#include "framework/library/jobs/ZTJobInfo.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/net/CloudFileDownload.h"
#include "framework/settings/ZTStartupServices.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

using namespace materialjobs;

namespace {

bool IsFinishedEvent(const ZTEvent& event) { return ZTJob::GetResultCode(event) != ZTJob::kResultProgress; }

bool FolderExists(const ZTString& path) {
    try {
        return !IsEmpty(path) && PathExists(path) && IsFolder(path);
    } catch (...) {
        return false;
    }
}

void OpenFolder(const ZTString& folder) {
    if (!FolderExists(folder)) return;
    try {
        OpenWithShell(folder);
    } catch (...) {
    }
}

// The first entry of the folder, in listing order, that is a folder neither hidden nor read-only.
ZTString FirstVisibleFolder(const ZTString& folder) {
    ZTFilePathEnumerator entries(folder);
    ZTString path;
    while (entries.Next(path)) {
        try {
            if (IsFolder(path) && !IsFileHidden(path) && !IsFileReadOnly(path)) return path;
        } catch (...) {
        }
    }
    return ZTString();
}

} // namespace

// ---- Adding and starting ----

bool ZTJobManagementController::AddFileJob(const ZTString& destinationPath, const ZTString& sourceUrl,
                                           int32_t extractArchive, int32_t openFolder) {
    return AddPlainJobRecord(
        kJobMaterial,
        [&](ZTJobInfo& job) {
            auto file = std::make_shared<ZTFileJobInfo>();
            file->destinationPath = destinationPath;
            file->sourceUrl = sourceUrl;
            file->extractArchive = extractArchive;
            file->openFolder = openFolder;
            job.file = file;
            ZTString title;
            GetFileName(title, destinationPath);
            job.SetTitle(title);
        });
}

bool ZTJobManagementController::StartFileDownload(uint64_t jobId) {
    const std::shared_ptr<ZTJobManagementModel> model = GetTypedModel();
    const std::shared_ptr<ZTJobInfo> job = model ? model->FindJob(jobId) : nullptr;
    if (!job) return false;
    return StartPhaseOf(jobId, -1, FileDownloadJobBody,
                        [](ZTEvent& e, const std::shared_ptr<ZTJobInfo>& j) { FileDownloadJobDone(e, j); });
}

bool ZTJobManagementController::StartFileExtraction(uint64_t jobId) {
    const std::shared_ptr<ZTJobManagementModel> model = GetTypedModel();
    const std::shared_ptr<ZTJobInfo> job = model ? model->FindJob(jobId) : nullptr;
    if (!job || !job->file) return false;
    if (job->GetState() != kJobExtracting) {
        job->SetProgressTotal(1);
        job->SetProgressDone(0);
        InvalidateView(GetListView());
    }
    return StartPhaseOf(jobId, -1, FileExtractJobBody,
                        [](ZTEvent& e, const std::shared_ptr<ZTJobInfo>& j) { FileExtractJobDone(e, j); });
}

bool ZTJobManagementController::ResumeFileJob(uint64_t jobId) {
    const std::shared_ptr<ZTJobManagementModel> model = GetTypedModel();
    const std::shared_ptr<ZTJobInfo> job = model ? model->FindJob(jobId) : nullptr;
    if (!job || !job->file || job->GetState() != kJobPaused) return false;
    // The download counts 1 once it is whole: then only the extraction (or the end) is left.
    const bool downloaded = job->GetProgressDone() >= 1;
    if (!downloaded) {
        job->SetState(kJobDownloading);
        return StartFileDownload(jobId);
    }
    if (job->file->extractArchive) {
        job->SetState(kJobExtracting);
        return StartFileExtraction(jobId);
    }
    if (job->file->openFolder) {
        ZTString folder;
        try {
            GetParentPath(folder, job->file->destinationPath);
        } catch (...) {
        }
        OpenFolder(folder);
    }
    EndCompleted(*this, *job, kJobEventMaterial);
    return true;
}

// ---- The start phase ----

void FileJobStartBody(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job) {
    const auto controller = Controller();
    if (ZTJob::IsCancelRequested() || !controller || !controller->GetTypedModel() || !controller->GetView()) {
        ZTJob::SetResultCode(event, 3);
        return;
    }
    if (job && job->file) {
        job->SetProgressTotal(1);
        job->SetProgressDone(0);
    }
}

int32_t FileJobStartDone(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job) {
    const auto controller = Controller();
    if (!controller) return 0;
    if (!BeginCompletion(*controller, job, event, false)) return 0;
    if (!IsFinishedEvent(event)) {
        InvalidateView(controller->GetListView());
        return 0;
    }
    if (job->GetState() == kJobCancelled) {
        EndCancelled(*controller, *job, event, true);
        return 0;
    }
    if (ZTJob::GetResultCode(event) == ZTJob::kResultFinished && controller->StartFileDownload(job->GetJobId()))
        return 1;
    EndFailed(*controller, *job, event, kJobEventMaterial, false);
    return 0;
}

// ---- The download ----

void FileDownloadJobBody(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job) {
    if (!BeginBody(event, job, HasFileRecord, false)) return;
    const auto controller = Controller();
    try {
        // A pause keeps the download going; a cancel that came first stops it before it starts.
        SetRunningState(*job, kJobDownloading);
        if (job->GetState() == kJobCancelled) {
            ZTJob::SetResultCode(event, 3);
            return;
        }
        const std::weak_ptr<ZTJobInfo> weak(job);
        int32_t result = 0;
        {
            // The destination appears only whole.
            ZTTemporaryFilePath side(job->file->destinationPath);
            if (!IsEmpty(side.GetWritePath())) {
                result = DownloadURLToFile(side.GetWritePath(), job->file->sourceUrl, ZTJob::GetJobId(event),
                                           [weak](int32_t code, int64_t done, int64_t total, uint64_t) -> int32_t {
                                               return OnJobTransferProgress(code, done, total, weak) ? 1 : 0;
                                           });
                if (result == 1) side.Commit();
            }
        }
        if (result == 1) {
            job->AddProgressDone(1);
            return;
        }
        EndFailedTransfer(event, *job);
    } catch (...) {
        FailBody(event, *job);
    }
}

int32_t FileDownloadJobDone(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job) {
    const auto controller = Controller();
    if (!controller) return 0;
    if (!BeginCompletion(*controller, job, event, true)) return 0;
    try {
        // A paused job waits for the resume, which goes on from here.
        if (EndIfHeld(*controller, *job, event)) return 0;
        if (!IsFinishedEvent(event)) return 0;
        if (ZTJob::GetResultCode(event) == ZTJob::kResultFinished && job->file) {
            job->SetStepTotal(0);
            job->SetStepDone(0);
            if (job->file->extractArchive) {
                if (controller->StartFileExtraction(job->GetJobId())) return 1;
            } else {
                if (job->file->openFolder) {
                    ZTString folder;
                    GetParentPath(folder, job->file->destinationPath);
                    OpenFolder(folder);
                }
                EndCompleted(*controller, *job, kJobEventMaterial);
                return 1;
            }
        }
    } catch (...) {
    }
    EndFailed(*controller, *job, event, kJobEventMaterial, true);
    return 0;
}

// ---- The extraction ----

void FileExtractJobBody(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job) {
    if (!BeginBody(event, job, HasFileRecord, false)) return;
    const auto controller = Controller();
    try {
        SetRunningState(*job, kJobExtracting);
        job->SetStepLabel(ZTString());
        ZTFileJobInfo& file = *job->file;
        if (!PathExists(file.destinationPath) || IsFolder(file.destinationPath)) {
            FailBody(event, *job);
            return;
        }
        if (HasExtension(file.destinationPath, ZTString("zip"))) {
            ZTString parent, title, target;
            GetParentPath(parent, file.destinationPath);
            GetFileTitle(title, file.destinationPath);
            target = parent;
            AppendPath(target, title);
            if (PathExists(target)) MakeUniquePath(target, parent, title, ZTString());
            // Entry names never leave the target; damaged data throws and removes what was made.
            if (ExtractZip(target, file.destinationPath) == 1) file.resultFolder = FirstVisibleFolder(target);
        }
        if (!IsEmpty(file.resultFolder)) {
            job->AddProgressDone(1);
            return;
        }
        FailBody(event, *job);
    } catch (...) {
        FailBody(event, *job);
    }
}

int32_t FileExtractJobDone(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job) {
    const auto controller = Controller();
    if (!controller) return 0;
    if (!BeginCompletion(*controller, job, event, true)) return 0;
    if (!job->file) {
        EndFailed(*controller, *job, event, kJobEventMaterial, true);
        return 0;
    }
    if (!IsFinishedEvent(event)) return 0;
    if (job->GetState() == kJobCancelled) {
        EndCancelled(*controller, *job, event, true);
        return 0;
    }
    try {
        if (ZTJob::GetResultCode(event) == ZTJob::kResultFinished) {
            if (job->file->openFolder) OpenFolder(job->file->resultFolder);
            EndCompleted(*controller, *job, kJobEventMaterial);
            return 1;
        }
    } catch (...) {
    }
    EndFailed(*controller, *job, event, kJobEventMaterial, true);
    return 0;
}

} // namespace Zantor
