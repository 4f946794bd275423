// The material download's last phase: one step per package folder (the root first, then each member of
// a catalog of catalogs) whose completion registers the folder in the material catalog, or, for an update
// package, one step that applies it. Each step holds the catalog's writable side only while it writes,
// in a unit of its own: a step that fails leaves none of its rows behind.
#include "framework/app/ZTJob.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTUuid.h"
#include "framework/library/catalog/PackageJobSupport.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/jobs/JobFunctions.h"
#include "framework/library/jobs/MaterialJobs.h"
#include "framework/library/jobs/ZTJobInfo.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/library/jobs/ZTMaterialJobInfo.h"
#include "framework/library/material/MaterialFolderTagTrees.h"
#include "framework/library/material/StorageFolders.h"
#include "framework/library/material/ZTMaterialEnumerator.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/library/material/ZTMaterialModifier.h"
#include "framework/library/material/ZTMaterialSetAttribute.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

using namespace materialjobs;

namespace {

constexpr uint32_t kDownloadFolderTagText = 0x180085;
constexpr uint32_t kDownloadSubFolderTagText = 0x18008C;
constexpr uint32_t kUpdateConflictText = 0x33002A;
constexpr uint32_t kChangedCode = 35;

struct SInstallFailure {};

void Require(bool condition) {
    if (!condition) throw SInstallFailure{};
}

bool ParseDecimal(const ZTString& text, int64_t& out) {
    if (IsEmpty(text)) return false;
    out = 0;
    for (char16_t unit : text.GetView()) {
        if (unit < u'0' || unit > u'9') return false;
        out = out * 10 + (unit - u'0');
        if (out > INT32_MAX) return false;
    }
    return true;
}

ZTString Text(const ZTSharedText& text) { return text ? *text : ZTString(); }

int32_t OwnId(const ZTJobInfo& job) {
    int64_t id = 0;
    return ParseDecimal(job.GetArgumentText(), id) ? int32_t(id) : -1;
}

// Whether a material of the catalog uuid and item uuid is registered, read inside the step's writable
// open. A catalog that could not be read fails the step: the item is never registered a second time.
bool FindRegistered(const std::shared_ptr<ZTMaterialManager>& manager, const SCatalogInfo& facts) {
    ZTMaterialSetAttribute attribute;
    const ZTString catalogUuid = Text(facts.catalogUuid), itemUuid = Text(facts.uuid);
    attribute.SetCatalogUuid(&catalogUuid);
    attribute.SetMaterialUuid(&itemUuid);
    ZTMaterialEnumerator enumerator(manager);
    enumerator.SetAttribute(attribute);
    ZTMaterialModifier record(1);
    const ZTMaterialEnumerator::Lookup found = enumerator.NextOrUnread(record, true);
    Require(found != ZTMaterialEnumerator::Lookup::kUnread);
    return found == ZTMaterialEnumerator::Lookup::kFound;
}

void SetSingleFolderTag(SCatalogInfo& facts, const ZTString& path) {
    facts.folderTags = std::make_shared<ZTStringList>();
    facts.folderTags->push_back(std::make_shared<ZTString>(path));
}

// The folder tag of an item registered as a new download: below the download tag, a "name-id" folder
// holding the item's group path; the bare download tag when that folder cannot be made.
void SetDownloadFolderTags(ZTMaterialJobInfo& m, const std::shared_ptr<ZTMaterialManager>& manager,
                           SCatalogInfo& facts, const ZTString& itemUuid) {
    const ZTString download = GetFrameworkModuleText(kDownloadFolderTagText);
    ZTString group;
    m.catalog->GetGroupPath(group, itemUuid);
    ZTString name(Text(facts.name));
    name.Append(ZTString(u"-"));
    name.Append(ZTString(std::to_string(facts.contentId).c_str()));
    ZTString path(name);
    path.Append(ZTString(u":"));
    path.Append(group);
    bool added = false, made = false;
    try {
        made = EnsureMaterialFolderTagPath(added, manager, download, path, false, true);
    } catch (...) {
        // A store that cannot be read or merged makes no folder: the item keeps the download tag.
        made = false;
    }
    if (!made) {
        SetSingleFolderTag(facts, download);
        return;
    }
    ZTString full(download);
    full.Append(ZTString(u":"));
    full.Append(path);
    SetSingleFolderTag(facts, full);
    m.folderTagsChanged = 1;
    if (added) SyncMaterialFolderTagTrees(manager, false, true);
}

void SendCatalogEvent(ZTJobManagementController& c, const ZTIdentifier& kind, const ZTMaterialJobInfo& m,
                      const SCatalogInfo& facts) {
    ZTEvent event(kind.Get());
    auto& p = event.GetParameters();
    p.SetStringValue(MaterialJobCatalogKey, Text(facts.catalogUuid));
    p.SetUnsignedValue(MaterialJobContentIdKey, uint32_t(facts.contentId));
    ZTString title;
    if (m.catalog) FormatCatalogTitleWithCount(title, *m.catalog, facts);
    p.SetStringValue(MaterialJobTitleKey, title);
    c.SendEvent(event);
}

// Registers a member folder (main done above 0).
void RegisterMember(ZTJobInfo& job, ZTMaterialJobInfo& m, const std::shared_ptr<ZTMaterialManager>& manager) {
    SCatalogInfo& facts = m.folderFacts;
    const ZTString itemUuid = Text(facts.uuid);
    if (FindRegistered(manager, facts)) {
        RestoreFolderTags(*m.catalog, facts, m.savedFolderTags);
        auto model = manager->FindOrCreateModel(m.packageFolder, itemUuid, 0, 0);
        Require(model != nullptr);
        Require(manager->UpdateMaterial(model, m.catalog, facts, 0, 2) == 1);
        m.updatedModels.push_back(model);
        return;
    }
    if (!m.catalog->IsDataAbsent(itemUuid)) {
        SetDownloadFolderTags(m, manager, facts, itemUuid);
        Require(m.catalog->WriteCatalogInfo(facts, itemUuid) == 1);
        Require(m.catalog->SavePacked());
        auto model = manager->AddMaterial(m.packageFolder, facts, 0, 1, 1, facts.userId == OwnId(job), 1, 0, 0);
        Require(model != nullptr);
        m.addedModels.push_back(model);
    }
}

// Registers the package root (main done 0).
void RegisterRoot(ZTJobManagementController& c, ZTJobInfo& job, ZTMaterialJobInfo& m,
                  const std::shared_ptr<ZTMaterialManager>& manager) {
    SCatalogInfo& facts = m.folderFacts;
    const bool ofCatalogs = m.catalog->IsTypeCatalog();
    const bool own = facts.userId == OwnId(job);
    if (m.updateFlag) {
        RestoreFolderTags(*m.catalog, facts, m.savedFolderTags);
        m.materialModel = manager->FindOrCreateModel(m.packageFolder, Text(facts.uuid), 0, 0);
        Require(m.materialModel != nullptr);
        const ZTString uuid = Text(facts.catalogUuid);
        if (ofCatalogs)
            DeleteMaterialUpdateCatalogFiles(uuid);
        else
            DeleteMaterialUpdateFiles(uuid);
        Require(manager->UpdateMaterial(m.materialModel, m.catalog, facts, 0, 2) == 1);
        Require(MarkDownloadNotYet(*manager, *m.materialModel, *m.catalog, 0));
        if (own && facts.contentId) Require(manager->SetUploaded(*m.materialModel, 1, 0, 0));
        m.updatedModels.push_back(m.materialModel);
        Require(m.catalog->SavePacked());
        if (ofCatalogs) SendCatalogEvent(c, CatalogOfCatalogsUpdatedEvent, m, facts);
        return;
    }
    if (!ofCatalogs) {
        ZTString path = GetFrameworkModuleText(kDownloadFolderTagText);
        path.Append(ZTString(u":"));
        path.Append(GetFrameworkModuleText(kDownloadSubFolderTagText));
        SetSingleFolderTag(facts, path);
    }
    Require(m.catalog->WriteCatalogInfo(facts, ZTString()) == 1);
    Require(m.catalog->SavePacked());
    m.materialModel = manager->AddMaterial(m.packageFolder, facts, 0, ofCatalogs ? 1 : 0, 0, own ? 1 : 0, 1,
                                           DownloadNotYetOf(*m.catalog), 0);
    Require(m.materialModel != nullptr);
    if (own && facts.contentId) Require(manager->SetUploaded(*m.materialModel, 1, 0, 0));
    m.addedModels.push_back(m.materialModel);
    if (ofCatalogs) SendCatalogEvent(c, CatalogOfCatalogsAddedEvent, m, facts);
}

void Finish(ZTJobManagementController& c, ZTJobInfo& job, ZTMaterialJobInfo& m,
            const std::shared_ptr<ZTMaterialManager>& manager) {
    c.CancelProgressUpdate();
    for (const auto& model : m.addedModels)
        if (model) manager->SendMaterialAddedEvent(model);
    if (!m.updatePackageFlag)
        for (const auto& model : m.updatedModels)
            if (model) manager->SendMaterialChangedEvent(*model, kChangedCode);
    if (m.folderTagsChanged) {
        manager->SendMaterialsReloadEvent();
        PostRefreshFolderTagMessage();
    }
    const bool ofCatalogs = m.catalog && m.catalog->IsTypeCatalog();
    // What the user added to the installed copy and never sent is not in the service's catalog.
    if (!m.updatePackageFlag && m.updateFlag && m.catalog && m.previousCatalog)
        Require(m.catalog->MergeUnsentEntries(*m.previousCatalog));
    job.SetState(kJobCompleted);
    if (m.folderTagsChanged) {
        ZTEvent event(DownloadFolderTagsCreatedEvent.Get());
        c.SendEvent(event);
    }
    if (ofCatalogs) {
        ZTEvent installed(CatalogOfCatalogsInstalledEvent.Get());
        c.SendEvent(installed);
        if (!m.updateFlag && !m.updatePackageFlag) {
            ZTEvent added(CatalogOfCatalogsNewEvent.Get());
            c.SendEvent(added);
        }
    }
    EndCompleted(c, job, kJobEventMaterial);
}

// The rows of one step: the update package's changed items, or the root or the member the step is at.
void RegisterStep(ZTJobManagementController& c, ZTJobInfo& job, ZTMaterialJobInfo& m,
                  const std::shared_ptr<ZTMaterialManager>& manager) {
    if (m.updatePackageFlag) {
        for (const auto& path : m.changedItems) {
            if (!path) continue;
            SCatalogInfo facts;
            Require(InitCatalogInfo(facts) && m.catalog->ReadCatalogInfo(facts, *path) == 1);
            if (FindRegistered(manager, facts)) continue;
            SetDownloadFolderTags(m, manager, facts, Text(facts.uuid));
            Require(m.catalog->WriteCatalogInfo(facts, *path) == 1);
            Require(m.catalog->SavePacked());
            auto model = manager->AddMaterial(m.packageFolder, facts, 0, 1, 1, 0, 1, 0, 0);
            Require(model != nullptr);
            m.addedModels.push_back(model);
        }
        if (m.changedItems.empty() && !IsEmpty(m.updateTarget)) {
            SCatalogInfo facts;
            const bool found = InitCatalogInfo(facts) && m.catalog->ReadCatalogInfo(facts, m.updateTarget) == 1 &&
                               FindRegistered(manager, facts);
            if (!found) job.SetNoticeText(GetFrameworkModuleText(kUpdateConflictText));
            Require(found);
        }
        return;
    }
    if (job.GetProgressDone() == 0)
        RegisterRoot(c, job, m, manager);
    else
        RegisterMember(job, m, manager);
}

} // namespace

bool ZTJobManagementController::StartMaterialInstallStep(uint64_t jobId) {
    const std::shared_ptr<ZTJobManagementModel> model = GetTypedModel();
    const std::shared_ptr<ZTJobInfo> job = model ? model->FindJob(jobId) : nullptr;
    if (!job || !job->material) return false;
    ZTMaterialJobInfo& m = *job->material;
    if (job->GetState() != kJobProcessing) {
        m.packageFolders.clear();
        m.packageFolders.push_back(std::make_shared<ZTString>());
        bool listed = m.catalog != nullptr;
        if (listed && m.catalog->IsTypeCatalog()) {
            auto items = std::make_shared<ZTStringList>();
            listed = m.catalog->ListItemFolders(items, 0);
            for (const auto& item : *items)
                if (item) m.packageFolders.push_back(std::make_shared<ZTString>(*item));
        }
        if (!listed) {
            job->SetState(kJobFailed);
            job->ended.store(1);
            PostJobEvent(job->GetTitle(), kJobEventMaterial, 0, job->GetKind());
            NotifyProgress();
            return false;
        }
        job->SetProgressTotal(m.packageFolders.size());
        job->SetProgressDone(0);
        job->SetSavedState(kJobProcessing);
        job->SetState(kJobProcessing);
        InvalidateView(GetListView());
    }
    return StartPhaseOf(jobId, -1, MaterialInstallStepBody,
                        [](ZTEvent& e, const std::shared_ptr<ZTJobInfo>& j) { MaterialInstallStepDone(e, j); });
}

void MaterialInstallStepBody(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job) {
    if (!BeginBody(event, job, [](const ZTJobInfo& j) { return j.material && j.material->catalog; }, true)) return;
    const auto controller = Controller();
    ZTMaterialJobInfo& m = *job->material;
    try {
        SetRunningState(*job, kJobProcessing);
        job->SetStepLabel(ZTString());
        if (m.updatePackageFlag) {
            job->SetProgressTotal(0);
            job->SetProgressDone(0);
            controller->ScheduleProgressUpdate(ZTJob::GetJobId(event));
            ZTString temporary, name;
            GetSpecialFolderPath(temporary, kSpecialFolderTemporary);
            ZTUuid().ToString(name);
            m.workFolder = temporary;
            AppendPath(m.workFolder, name);
            // No operation fills the update package's archive path: without one the step fails and changes
            // nothing.
            CreateFolder(m.workFolder);
            int64_t number = 0;
            Require(ExtractPackageArchive(m.archivePath, m.workFolder) == 1);
            Require(ParseDecimal(m.updateNumber, number));
            int32_t conflict = 0;
            auto changed = std::make_shared<ZTStringList>();
            auto leftOut = std::make_shared<ZTStringList>();
            const bool applied = m.catalog->ApplyUpdatePackage(conflict, changed, m.updateTarget, m.workFolder,
                                                               int32_t(number), leftOut);
            for (const auto& c : *changed)
                if (c) m.changedItems.push_back(std::make_shared<ZTString>(*c));
            if (applied && conflict) job->SetNoticeText(GetFrameworkModuleText(kUpdateConflictText));
            // An element left out is not applied: the update stays to be taken again.
            Require(applied && !conflict && leftOut->empty());
            return;
        }
        Require(PathExists(m.packageFolder) && IsFolder(m.packageFolder));
        const uint64_t done = job->GetProgressDone();
        Require(done < m.packageFolders.size() && m.packageFolders[size_t(done)]);
        m.folderFacts = SCatalogInfo{};
        Require(InitCatalogInfo(m.folderFacts) && m.catalog->ReadCatalogInfo(m.folderFacts, *m.packageFolders[size_t(done)]) == 1);
        m.catalog->ClearModifyFlags();
        m.folderFacts.createdDate = SDateTime{};
        m.folderFacts.modifiedDate = SDateTime{};
    } catch (...) {
        job->SetState(kJobFailed);
        m.materialModel.reset();
        ZTJob::SetResultCode(event, 4);
    }
}

int32_t MaterialInstallStepDone(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job) {
    const auto controller = Controller();
    if (!controller) return 0;
    const std::shared_ptr<ZTMaterialManager> manager = MaterialManager(*controller);
    if (!manager || !controller->GetTypedModel() || !controller->GetView()) {
        controller->CancelProgressUpdate();
        ZTJob::SetResultCode(event, 4);
        controller->Dispatch();
        return 0;
    }
    if (!job || !job->material || !controller->GetTypedModel()->FindJob(job->GetJobId())) {
        controller->CancelProgressUpdate();
        if (job) {
            controller->CleanupJobFiles(job->GetJobId());
            controller->ClearJobData(job->GetJobId());
        }
        ZTJob::SetResultCode(event, 4);
        InvalidateView(controller->GetListView());
        controller->Dispatch();
        return 0;
    }
    ZTMaterialJobInfo& m = *job->material;
    if (job->GetState() == kJobCancelled) {
        controller->CancelProgressUpdate();
        // What was registered so far stays registered.
        EndCancelled(*controller, *job, event, true);
        return 0;
    }
    const size_t addedBefore = m.addedModels.size();
    bool committed = false;
    try {
        Require(ZTJob::GetResultCode(event) == ZTJob::kResultFinished);
        // The step's rows in a unit of its own: committed before the step counts as done.
        committed = manager->GetConnections().WriteInOwnOpen(
            false, [&](ZTDB&) { RegisterStep(*controller, *job, m, manager); });
        Require(committed);
        if (m.updatePackageFlag) {
            Finish(*controller, *job, m, manager);
            controller->CleanupJobFiles(job->GetJobId());
            return 1;
        }
        job->AddProgressDone(1);
        if (job->GetProgressDone() != job->GetProgressTotal()) {
            Require(controller->StartMaterialInstallStep(job->GetJobId()));
            InvalidateView(controller->GetListView());
            controller->NotifyProgress();
            return 1;
        }
        Finish(*controller, *job, m, manager);
        return 1;
    } catch (...) {
        // Reported below as the job's failure.
    }
    // Models of the step's rows, which were rolled back, are not managed.
    if (!committed && m.addedModels.size() > addedBefore) {
        std::vector<std::shared_ptr<ZTMaterialModel>> undone(m.addedModels.begin() + std::ptrdiff_t(addedBefore),
                                                             m.addedModels.end());
        m.addedModels.resize(addedBefore);
        manager->ReleaseModels(undone);
    }
    controller->CancelProgressUpdate();
    m.materialModel.reset();
    EndFailed(*controller, *job, event, kJobEventMaterial, true);
    return 0;
}


} // namespace Zantor
