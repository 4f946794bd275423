#include "framework/library/jobs/InstalledMaterialEnumerations.h"

#include "framework/app/ZTJob.h"
#include "framework/library/jobs/ZTCloudUploadJobInfo.h"
#include "framework/library/jobs/ZTJobInfo.h"
#include "framework/library/material/ZTMaterialEnumerator.h"
#include "framework/library/material/ZTMaterialSetAttribute.h"

namespace Zantor {

void PrepareInstalledEnumerations(const std::shared_ptr<ZTMaterialManager>& manager, ZTJobInfo& job) {
    if (!job.upload) return;
    ZTCloudUploadJobInfo& rec = *job.upload;
    for (int32_t slot = 0; slot < kInstalledDoneFlags; ++slot) {
        rec.Enumerations()[slot].reset();
        rec.materialAttributes[slot].reset();
    }
    for (int32_t slot = 0; slot < 3; ++slot) {
        if (rec.EnumerationDone()[slot] != 0) continue;
        auto enumerator = std::make_shared<ZTMaterialEnumerator>(manager);
        auto attribute = std::make_shared<ZTMaterialSetAttribute>();
        attribute->SetMaterialAlias(kInstalledSearchAliases[slot]);
        attribute->SetInCatalog(0);
        if (!IsEmpty(rec.key)) attribute->SetCatalogUuid(&rec.key);
        enumerator->SetAttribute(*attribute);
        rec.Enumerations()[slot] = enumerator;
        rec.materialAttributes[slot] = attribute;
    }
    rec.EnumerationDone()[3] = 1;
    rec.EnumerationDone()[4] = 1;
}

void CountInstalledMaterials(const std::shared_ptr<ZTMaterialManager>& manager, ZTJobInfo& job) {
    PrepareInstalledEnumerations(manager, job);
    job.SetProgressTotal(0);
    if (!job.upload) return;
    uint64_t total = 0;
    for (int32_t slot = 0; slot < 3; ++slot) {
        const auto& enumerator = job.upload->Enumerations()[slot];
        if (job.upload->EnumerationDone()[slot] != 0 || !enumerator) continue;
        const int32_t found = enumerator->Count(true);
        if (found > 0) total += uint64_t(found);
    }
    job.SetProgressTotal(total);
}

bool IsJobNotCancelled() { return !ZTJob::IsCancelRequested(); }

} // namespace Zantor
