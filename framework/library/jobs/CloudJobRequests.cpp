// The local upload record (the local download record sits beside the cloud download adder) and which
// records are local: they are listed and never started.
#include "framework/library/jobs/ZTCloudDownloadJobInfo.h"
#include "framework/library/jobs/ZTCloudUploadJobInfo.h"
#include "framework/library/jobs/ZTJobInfo.h"
#include "framework/library/jobs/ZTJobManagementController.h"

namespace Zantor {

bool IsLocalJobRecord(const ZTJobInfo& job) {
    return (job.download && job.download->local != 0) || (job.upload && job.upload->local != 0);
}

bool ZTJobManagementController::AddLocalUploadRecord() {
    return AddPlainJobRecord(kJobCloudUploadAll, [](ZTJobInfo& job) {
        auto rec = std::make_shared<ZTCloudUploadJobInfo>();
        rec->local = 1;
        job.upload = rec;
    });
}

} // namespace Zantor
