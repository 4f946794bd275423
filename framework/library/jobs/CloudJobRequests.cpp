// The adders of the cloud upload, the environment backup and the local upload record (the local download
// record sits beside the cloud download adder). The upload and backup
// jobs wait in the list until their starters are registered (SetJobKindStarters); local records are
// never started.
#include "framework/library/jobs/ZTCloudDownloadJobInfo.h"
#include "framework/library/jobs/ZTCloudUploadJobInfo.h"
#include "framework/library/jobs/ZTEnvBackupUploadJobInfo.h"
#include "framework/library/jobs/ZTJobInfo.h"
#include "framework/library/jobs/ZTJobManagementController.h"

namespace Zantor {

bool IsLocalJobRecord(const ZTJobInfo& job) {
    return (job.download && job.download->local != 0) || (job.upload && job.upload->local != 0);
}

bool ZTJobManagementController::HasPendingCloudUploadJob(const ZTString& key) {
    if (IsEmpty(key)) return false;
    return AnyJob([&key](const ZTJobInfo& job) {
        return job.GetKind() == kJobCloudUploadOne && !IsFinishedJobState(job.GetState()) && job.upload &&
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
        [this, key](ZTJobInfo&) { return HasPendingCloudUploadJob(key); }, true, false);
}

bool ZTJobManagementController::AddLocalUploadRecord() {
    return AddPlainJobRecord(kJobCloudUploadAll, [](ZTJobInfo& job) {
        auto rec = std::make_shared<ZTCloudUploadJobInfo>();
        rec->local = 1;
        job.upload = rec;
    });
}

bool ZTJobManagementController::AddSettingsBackupJob() {
    return AddPlainJobRecord(kJobEnvBackup,
                             [](ZTJobInfo& job) { job.backup = std::make_shared<ZTEnvBackupUploadJobInfo>(); });
}

} // namespace Zantor
