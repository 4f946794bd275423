#include "framework/library/lists/ZTMaterialSetController.h"

#include <algorithm>

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTJobThread.h"
#include "framework/library/lists/SearchJobSupport.h"
#include "framework/library/material/ZTCatalogMaterialDBItem.h"
#include "framework/library/material/ZTMaterialEnumerator.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/library/material/ZTMaterialSetAttribute.h"

namespace Zantor {

ZTIdentifier ZTMaterialSetController::kMaterialSetControllerIdleEvent;
ZTIdentifier ZTMaterialSetController::kMaterialSetDeleteQueryEvent;
ZTIdentifier ZTMaterialSetController::kSearchEnumeratorKey;
ZTIdentifier ZTMaterialSetController::kSearchControllerKey;
ZTIdentifier ZTMaterialSetController::kSearchModelKey;
ZTIdentifier ZTMaterialSetController::kSearchFlagsKey;
ZTIdentifier ZTMaterialSetController::kSearchIdsKey;
ZTIdentifier ZTMaterialSetController::kSearchFindParamsKey;
ZTIdentifier ZTMaterialSetController::kSearchTagItemsKey;
ZTIdentifier ZTMaterialSetController::kSearchSystemTagItemsKey;
ZTIdentifier ZTMaterialSetController::kSearchResultItemsKey;
ZTIdentifier ZTMaterialSetController::kDeleteQueryAnswerKey;
ZTIdentifier ZTMaterialSetController::kDeleteQueryProgressKey;
ZTIdentifier ZTMaterialSetController::kDeleteQueryStateKey;
ZTIdentifier ZTMaterialSetController::kDeleteQueryStopAskingKey;

const std::map<std::u16string, int32_t>& ZTMaterialSetController::GetKindOrderTable() {
    // Built once, before any job reads it; never changed afterwards.
    static const std::map<std::u16string, int32_t> table = [] {
        static const char16_t* const names[] = {
            u"Catalog",       u"VectorLayer",     u"Gradation",         u"Monochrome",
            u"Resizable",     u"Ruler",           u"SpecialRuler",      u"PersRuler",
            u"SelectAreaStock", u"3DLayer",       u"LayerFolder",       u"LayerMask",
            u"LayerMaskClipping", u"MultiLayer",  u"OtherLayer",        u"BrushPattern",
            u"PaperTexture",  u"Balloon",         u"PageTemplate",      u"LayerTemplate",
            u"EmptyTemplate", u"Panel",           u"BrushTool",         u"GradationTool",
            u"OtherTool",     u"ColorSet",        u"AutoAction",        u"GradationSet",
            u"WorkSpace",     u"ToneEffect",      u"ToneLine_",         u"ToneDensity_",
            u"ToneNoiseSize_", u"ToneScreening_", u"3DCharactor",       u"3DItem",
            u"3DModel",       u"3DBG",            u"3DPose",            u"3DBodyProportion",
            u"Motion",        u"CameraMotion",    u"Animation",         u"CharacterPartsBody",
            u"CharacterPartsFace", u"CharacterPartsHair"};
        std::map<std::u16string, int32_t> ranks;
        int32_t rank = 0;
        for (const char16_t* name : names) ranks.emplace(name, rank++);
        return ranks;
    }();
    return table;
}

ZTMaterialSetController::ZTMaterialSetController()
    : m_shared(std::make_shared<SJobShared>()), m_findMap(std::make_shared<FindMap>()) {
    GetKindOrderTable();
    m_idleConnection = GetEventSender().ConnectKind([this](ZTEvent& event) { return OnIdleEvent(event); },
                                                    kMaterialSetControllerIdleEvent.Get());
}

ZTMaterialSetController::~ZTMaterialSetController() {
    // Completions find the controller gone and apply nothing; the jobs are stopped and the read-only open
    // given back, so that a page closed during a search leaves neither running.
    for (uint64_t id : m_tagJobs) searchjobs::RequestCancelQuietly(id);
    for (uint64_t id : m_queryJobs) searchjobs::RequestCancelQuietly(id);
    {
        ZTAutoCriticalSection guard(m_shared->jobLock);
        for (uint64_t id : m_shared->loadJobs) searchjobs::RequestCancelQuietly(id);
    }
    if (m_openCount > 0)
        if (auto manager = m_openManager.lock()) {
            m_openCount = 0;
            ZTAutoCriticalSection guard(manager->GetConnections().GetLock());
            manager->CloseReadOnly();
        }
    m_connections.DisconnectAll();
}

void ZTMaterialSetController::OnModelChanged() {
    m_connections.DisconnectAll();
    // A write begin of the model before would otherwise block the opens until an end that never comes.
    m_writer.End();
    auto model = GetTypedModel();
    {
        ZTAutoCriticalSection guard(m_shared->jobLock);
        m_shared->model = model;
        m_shared->manager = model ? model->GetManager() : nullptr;
        m_shared->controller = std::static_pointer_cast<ZTMaterialSetController>(GetSelf());
    }
    if (model) {
        for (ZTIdentifier* kind :
             {&ZTMaterialSetModel::kMaterialSetEntriesRemovedEvent, &ZTMaterialSetModel::kMaterialSetCatalogSuspendEvent,
              &ZTMaterialSetModel::kMaterialSetWriteBeginEvent, &ZTMaterialSetModel::kMaterialSetWriteEndEvent})
            m_connections.Add(
                model->GetEventSender().ConnectKind([this](ZTEvent& event) { return OnModelEvent(event); }, kind->Get()));
    }
    ZTControllerT<ZTMaterialSetModel>::OnModelChanged();
}

// ---- hooks ----

void ZTMaterialSetController::OnSearchStarted(int32_t) {}
void ZTMaterialSetController::OnResultCountKnown(int32_t) {}
void ZTMaterialSetController::OnResultsAdded(const SSearchResultMaterialBlock&) {}
void ZTMaterialSetController::OnTagsCounted(const std::shared_ptr<SearchResultMaterialTagItems>&,
                                            const std::shared_ptr<SearchResultMaterialSystemTagItems>&) {}

// ---- searching ----

void ZTMaterialSetController::Restart(const void* checkTarget, int32_t startArg, uint32_t flags) {
    m_checkTarget = checkTarget;
    m_flags = flags;
    m_restartPending = 0;
    m_checkedUntil = 0;
    m_newSinceCheck = 0;
    CancelJobs(0);
    if (m_restartPending == 0) StartSearch(startArg);
}

void ZTMaterialSetController::RequestItems(const std::vector<int32_t>& positions) {
    {
        ZTAutoCriticalSection guard(m_shared->skipLock);
        auto& skip = m_shared->skipList;
        for (int32_t position : positions) {
            const auto at = std::find(skip.begin(), skip.end(), position);
            if (at != skip.end()) skip.erase(at);
        }
    }
    if (m_restartPending == 0) StartFindLoadingJob(positions);
}

void ZTMaterialSetController::SkipItems(const std::vector<int32_t>& positions) {
    ZTAutoCriticalSection guard(m_shared->skipLock);
    m_shared->skipList.insert(m_shared->skipList.end(), positions.begin(), positions.end());
}

std::vector<int32_t> ZTMaterialSetController::GetSkipList() {
    ZTAutoCriticalSection guard(m_shared->skipLock);
    return m_shared->skipList;
}

void ZTMaterialSetController::SetOwnerCallback(const OwnerCallback& callback) { m_ownerCallback = callback; }

void ZTMaterialSetController::RecountTags() {
    if (m_restartPending == 0) StartTagListJob();
}

size_t ZTMaterialSetController::GetRunningJobCount() {
    ZTAutoCriticalSection guard(m_shared->jobLock);
    return m_tagJobs.size() + m_queryJobs.size() + m_shared->loadJobs.size();
}

bool ZTMaterialSetController::AllJobListsEmpty() { return GetRunningJobCount() == 0; }

void ZTMaterialSetController::CancelJobs(int32_t suspend) {
    if (!AllJobListsEmpty()) {
        m_restartPending = 1;
        m_suspended = suspend;
    }
    for (uint64_t id : m_tagJobs) searchjobs::RequestCancelQuietly(id);
    for (uint64_t id : m_queryJobs) searchjobs::RequestCancelQuietly(id);
    ZTAutoCriticalSection guard(m_shared->jobLock);
    for (uint64_t id : m_shared->loadJobs) searchjobs::RequestCancelQuietly(id);
}

void ZTMaterialSetController::SuspendAndClose(int32_t suspend) {
    CancelJobs(suspend);
    if (m_openCount <= 0) return;
    m_openCount = 0;
    auto manager = m_openManager.lock();
    m_openManager.reset();
    if (!manager) return;
    // Under the manager's lock: a body inside a read finishes it first, and its next read finds the
    // catalog closed.
    ZTAutoCriticalSection guard(manager->GetConnections().GetLock());
    manager->CloseReadOnly();
}

void ZTMaterialSetController::OpenCatalog(ZTMaterialManager& manager) {
    if (searchjobs::OpenNested(manager, m_openCount, m_writer))
        if (auto model = GetTypedModel()) m_openManager = model->GetManager();
}

void ZTMaterialSetController::CloseCatalog(ZTMaterialManager& manager) {
    if (m_openCount <= 0) return;
    if (--m_openCount > 0) return;
    m_openManager.reset();
    ZTAutoCriticalSection guard(manager.GetConnections().GetLock());
    manager.CloseReadOnly();
}

void ZTMaterialSetController::CheckIdle() {
    if (m_suspended == 0 && AllJobListsEmpty()) {
        ZTEvent idle(kMaterialSetControllerIdleEvent.Get());
        SendEvent(idle);
    }
}

uint32_t ZTMaterialSetController::OnIdleEvent(ZTEvent& event) {
    if (event.GetKind() != kMaterialSetControllerIdleEvent.Get()) return 0;
    if (m_restartPending == 1) {
        m_restartPending = 0;
        StartSearch(0);
    }
    return 1;
}

uint32_t ZTMaterialSetController::OnModelEvent(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    if (kind == ZTMaterialSetModel::kMaterialSetEntriesRemovedEvent.Get()) {
        OnEntriesRemoved(event);
    } else if (kind == ZTMaterialSetModel::kMaterialSetCatalogSuspendEvent.Get()) {
        SuspendAndClose(0);
    } else if (kind == ZTMaterialSetModel::kMaterialSetWriteBeginEvent.Get()) {
        m_writer.Begin();
        SuspendAndClose(1);
    } else if (kind == ZTMaterialSetModel::kMaterialSetWriteEndEvent.Get()) {
        m_writer.End();
        if (m_suspended == 1) {
            m_suspended = 0;
            if (AllJobListsEmpty()) {
                ZTEvent idle(kMaterialSetControllerIdleEvent.Get());
                SendEvent(idle);
            }
        }
    }
    return 0;
}

void ZTMaterialSetController::OnEntriesRemoved(ZTEvent& event) {
    uint32_t deleted = 0;
    if (!event.GetParameters().GetUIntValue(ZTMaterialSetModel::kMaterialSetDeletedKey.Get(), deleted) || !deleted)
        return;
    if (!(m_flags & kSearchIdQuery)) {
        StartTagListJob();
        return;
    }
    uint32_t empty = 0;
    event.GetParameters().GetUIntValue(ZTMaterialSetModel::kMaterialSetEmptyKey.Get(), empty);
    if (empty) {
        m_findMap->clear();
    } else {
        std::shared_ptr<ZTMaterialIdList> ids;
        if (!event.GetParameters().GetValue(ZTMaterialSetModel::kMaterialSetIdsKey.Get(), ids) || !ids) return;
        for (int32_t id : *ids) {
            const auto at = std::find_if(m_findMap->begin(), m_findMap->end(),
                                         [&](const auto& entry) { return entry && entry->materialId == id; });
            if (at != m_findMap->end()) m_findMap->erase(at);
        }
    }
    {
        ZTAutoCriticalSection guard(m_shared->skipLock);
        m_shared->skipList.clear();
    }
    StartTagListJob();
    OnResultCountKnown(int32_t(m_findMap->size()));
}

// ---- names and per-material queries ----

std::shared_ptr<ZTMaterialModel> ZTMaterialSetController::MaterialOf(int32_t id) {
    auto model = GetTypedModel();
    if (!model) return nullptr;
    const int32_t index = model->IndexOf(id);
    return index < 0 ? nullptr : model->GetEntry(index);
}

void ZTMaterialSetController::GetMaterialListText(ZTString& out, const ZTMaterialIdList& ids) {
    out = ZTString();
    if (!GetTypedModel()) return;
    for (int32_t id : ids) {
        auto material = MaterialOf(id);
        if (!material) continue;
        out.Append(ZTString(out.GetLength() ? u"\r\n'" : u"'"));
        ZTCatalogMaterialDBItem item;
        if (material->GetDBItem(item) && item.IsCatalogMember()) {
            ZTString title;
            material->GetCatalogTitle(title);
            if (title.GetLength()) {
                out.Append(title);
                out.Append(ZTString(u" "));
            }
        }
        ZTString name;
        material->GetName(name);
        out.Append(name);
        out.Append(ZTString(u"'"));
    }
}

int32_t ZTMaterialSetController::CanDeleteMaterials(const ZTMaterialIdList& ids) {
    auto model = GetTypedModel();
    if (ids.empty() || !model) return 0;
    for (int32_t id : ids) {
        const int32_t index = model->IndexOf(id);
        if (index < 0) continue;
        auto material = model->GetEntry(index);
        if (!material || !material->IsSupported() || material->HasUuidMarker() || material->HasRunningJobMarker())
            return 0;
    }
    return 1;
}

int32_t ZTMaterialSetController::HasSupportedCatalog(int32_t id) {
    auto material = MaterialOf(id);
    return material ? material->IsSupported() : 0;
}

int32_t ZTMaterialSetController::TestCatalogFlagsA(int32_t id) {
    auto material = MaterialOf(id);
    return material ? material->CanUpload() : 0;
}

int32_t ZTMaterialSetController::TestCatalogFlagsB(int32_t id) {
    auto material = MaterialOf(id);
    return material ? material->CanUploadAgain() : 0;
}

int32_t ZTMaterialSetController::NeedsUpdate(int32_t id) {
    auto material = MaterialOf(id);
    return material ? material->NeedsUpdate() : 0;
}

int32_t ZTMaterialSetController::IsUsable(int32_t id) { return HasSupportedCatalog(id); }

int32_t ZTMaterialSetController::HasUuidMarker(int32_t id) {
    auto material = MaterialOf(id);
    return material ? material->HasUuidMarker() : 0;
}

int32_t ZTMaterialSetController::HasRunningJob(int32_t id) {
    auto material = MaterialOf(id);
    return material ? material->HasRunningJobMarker() : 0;
}

} // namespace Zantor
