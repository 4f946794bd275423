// The print order: the package's project file zipped into one archive, announced to the print service,
// and sent in parts of 5 MiB cut from the archive as they are sent.
#include <cstdio>
#include <memory>
#include <vector>

#include "framework/app/ZTJob.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTUuid.h"
#include "framework/library/ZipWriter.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/jobs/JobFunctions.h"
#include "framework/library/jobs/MaterialJobs.h"
#include "framework/library/jobs/ZTJobInfo.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/library/jobs/ZTPrintJobInfo.h"
#include "framework/net/PrintDataUpload.h"
#include "framework/ui/view/ZTView.h"
#include "win32compat/Windows.h"

namespace Zantor {

using namespace materialjobs;

namespace {

// A plain file (no link) that lies inside the package folder.
bool IsPrintableFile(const ZTString& path, const ZTString& packageFolder) {
    if (IsEmpty(path) || IsEmpty(packageFolder) || !IsPathInside(path, packageFolder)) return false;
    const DWORD attributes = GetFileAttributesW(ToSystemPath(path));
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

void DeleteQuietly(const ZTString& path) {
    try {
        if (PathExists(path) && !IsFolder(path)) DeleteFile(path);
    } catch (...) {
    }
}

// The archive and its parts go when the body ends, whatever the outcome.
struct SPrintWorkFiles {
    ZTString archive;
    std::vector<ZTString> parts;
    ~SPrintWorkFiles() {
        for (const ZTString& part : parts) DeleteQuietly(part);
        if (!IsEmpty(archive)) DeleteQuietly(archive);
    }
};

// Copies the next count bytes of the open archive into a new part file; false on a short read or write.
bool WritePart(ZTFileHandle& archive, const ZTString& partPath, uint64_t count) {
    ZTFileHandle out(partPath, ZTFileHandle::kCreateNew, ZTFileHandle::kWrite, ZTFileHandle::kFlushOnClose);
    std::vector<uint8_t> buffer(size_t(1) << 16);
    while (count > 0) {
        const int32_t want = int32_t(count < buffer.size() ? count : buffer.size());
        if (archive.Read(buffer.data(), want) != want) return false;
        if (out.Write(buffer.data(), want) != want) return false;
        count -= uint64_t(want);
    }
    return out.Close();
}

} // namespace

bool ZTJobManagementController::AddPrintOrderJob(const ZTString& packageFolder, const ZTString& title,
                                                 const ZTString& token) {
    return AddPlainJobRecord(
        kJobPrintOrder,
        [&](ZTJobInfo& job) {
            auto print = std::make_shared<ZTPrintJobInfo>();
            print->packageFolder = packageFolder;
            print->authToken = token;
            print->partCount = 0;
            FindNewestPrintProject(print->printFile, packageFolder);
            job.print = print;
            job.SetTitle(title);
        });
}

bool ZTJobManagementController::StartPrintOrderJob(int32_t index) {
    const std::shared_ptr<ZTJobManagementModel> model = GetTypedModel();
    const std::shared_ptr<ZTJobInfo> job = model ? model->GetJobAt(index) : nullptr;
    if (!job) return false;
    ResetForStart(*job, kJobPreparing);
    return StartPhaseAt(index, -1, PrintOrderJobBody,
                        [](ZTEvent& e, const std::shared_ptr<ZTJobInfo>& j) { PrintOrderJobDone(e, j); });
}

int32_t PrintUploadProgress(int32_t stage, int64_t, int64_t, uint64_t jobId) {
    const auto controller = Controller();
    if (!controller || !controller->GetTypedModel() || !controller->GetView()) return 0;
    const std::shared_ptr<ZTJobInfo> job = controller->GetTypedModel()->FindJob(jobId);
    if (!job) return 0;
    return stage == 3 && job->GetState() == kJobCancelled ? 0 : 1;
}

void PrintOrderJobBody(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job) {
    if (!BeginBody(event, job, HasPrintRecord, true)) return;
    const auto controller = Controller();
    auto failUnlessCancelled = [&] {
        if (job->GetState() != kJobCancelled) ZTJob::SetResultCode(event, 4);
    };
    ZTPrintJobInfo& print = *job->print;
    // The record's id may not be stored yet while the body starts; the event has it.
    const uint64_t jobId = ZTJob::GetJobId(event);
    try {
        if (PathExists(print.packageFolder) && IsFolder(print.packageFolder)) SetRunningJobMarker(print.packageFolder);
        controller->ScheduleProgressUpdate(jobId);
        SetRunningState(*job, kJobPreparing);
        ZTUuid uuid;
        uuid.ToString(print.uploadName);
        // Only a project file of the package itself is sent: no archive without one.
        if (!IsPrintableFile(print.printFile, print.packageFolder)) {
            FailBody(event, *job);
            return;
        }
        ZTString temporary;
        GetSpecialFolderPath(temporary, kSpecialFolderTemporary);
        SPrintWorkFiles work;
        ZTString archiveName(print.uploadName);
        archiveName.Append(ZTString(u".zip"));
        work.archive = temporary;
        AppendPath(work.archive, archiveName);
        ZTStringList sources;
        sources.push_back(std::make_shared<ZTString>(print.printFile));
        ZipPaths(work.archive, sources);
        if (!PathExists(work.archive)) {
            failUnlessCancelled();
            return;
        }
        const uint64_t size = GetFileSizeOfPath(work.archive);
        print.partCount = int32_t(size / kPrintPartSize + (size % kPrintPartSize ? 1 : 0));
        ZTString requestId, address, ticket, fileName;
        GetFileName(fileName, print.printFile);
        if (RequestPrintUpload(requestId, address, ticket, print.authToken, print.partCount, size, fileName) != 1) {
            failUnlessCancelled();
            return;
        }
        bool cut = true;
        try {
            ZTFileHandle archive(work.archive, ZTFileHandle::kOpenExisting, ZTFileHandle::kRead, 0);
            uint64_t left = size;
            for (int32_t k = 0; k < print.partCount && cut; ++k) {
                char name[32];
                std::snprintf(name, sizeof name, "_%d", k);
                ZTString part(temporary);
                ZTString partName(print.uploadName);
                partName.Append(ZTString(name));
                AppendPath(part, partName);
                work.parts.push_back(part);
                const uint64_t count = left < kPrintPartSize ? left : kPrintPartSize;
                cut = WritePart(archive, part, count);
                left -= count;
            }
        } catch (...) {
            cut = false;
        }
        if (!cut) {
            FailBody(event, *job);
            return;
        }
        SetRunningState(*job, kJobUploading);
        for (int32_t k = 0; k < print.partCount; ++k) {
            if (UploadPrintData(address, ticket, print.authToken, requestId, k + 1, work.parts[size_t(k)], jobId,
                                PrintUploadProgress) != 1) {
                failUnlessCancelled();
                return;
            }
        }
    } catch (...) {
        FailBody(event, *job);
    }
}

int32_t PrintOrderJobDone(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job) {
    const auto controller = Controller();
    if (!controller) return 0;
    if (!controller->GetTypedModel()) {
        ZTJob::SetResultCode(event, 4);
        controller->Dispatch();
        return 0;
    }
    if (!job || !controller->GetTypedModel()->FindJob(job->GetJobId())) {
        ZTJob::SetResultCode(event, 3);
        controller->Dispatch();
        controller->NotifyProgress();
        return 0;
    }
    if (!MaterialManager(*controller) || !controller->GetView()) {
        job->SetState(kJobFailed);
        job->ended.store(1);
        ZTJob::SetResultCode(event, 4);
        controller->Dispatch();
        return 0;
    }
    controller->CancelProgressUpdate();
    try {
        if (job->GetState() == kJobCancelled) {
            EndCancelled(*controller, *job, event, true);
            return 0;
        }
        if (ZTJob::GetResultCode(event) == ZTJob::kResultFinished) {
            ZTJob::SetResultCode(event, 1);
            ZTEvent finished(kPrintOrderFinishedEvent.Get());
            controller->SendEvent(finished);
            EndCompleted(*controller, *job, kJobEventPrintOrder);
            return 1;
        }
    } catch (...) {
    }
    EndFailed(*controller, *job, event, kJobEventPrintOrder, true);
    return 0;
}

} // namespace Zantor
