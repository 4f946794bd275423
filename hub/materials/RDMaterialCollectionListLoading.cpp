// How the collection list fills its lists: enumeration and item jobs on the job thread, rows added on the
// UI thread batch by batch, and the answers to the material manager's catalog events.
#include <algorithm>

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTJob.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/catalog/ZTModelRegistry.h"
#include "framework/library/material/ZTCatalogMaterial.h"
#include "framework/library/material/ZTCatalogMaterialDBItem.h"
#include "framework/library/material/ZTMaterialEnumerator.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/library/material/ZTMaterialModifier.h"
#include "framework/library/material/ZTMaterialSetAttribute.h"
#include "framework/ui/controls/ZTScrollView.h"
#include "hub/materials/RDControllerJobs.h"
#include "hub/materials/RDMaterialCollectionItemData.h"
#include "hub/materials/RDMaterialCollectionListController.h"
#include "hub/materials/RDMaterialManagerModel.h"

namespace Zantor::Rhodane {

namespace {

using Controller = RDMaterialCollectionListController;
using SourcePtr = Controller::SourcePtr;
using SourceList = Controller::SourceList;
using SharedSources = std::shared_ptr<SourceList>;
using LocationList = std::vector<std::shared_ptr<SMaterialStorageLocation>>;

constexpr int32_t kJobKind = 2;
constexpr int64_t kResultStopped = 3;
constexpr int64_t kResultMissing = 4;

RDMaterialCollectionListView* ListOf(const std::shared_ptr<ZTView>& scroll) {
    return dynamic_cast<RDMaterialCollectionListView*>(ZTScrollView::GetContentView(scroll).get());
}

bool IsCreated(const Controller::RDMaterialCollectionSource& source) {
    return source.values && source.values->GetCreated() != 0;
}

// A collection's row data from its model, read the way the item job reads it; empty when a step fails.
std::shared_ptr<SMaterialCollectionListItemData> ReadItemData(ZTMaterialModel& model,
                                                              std::shared_ptr<ZTCatalogMaterialDBItem>& values) {
    // Used on the job thread by BuildItemsJob and on the UI thread by OnMaterialsRemoved. The
    // index comes back as -1, so both callers set it from their source; values is written only on
    // success and keeps its old content otherwise.
    const std::shared_ptr<ZTCatalogMaterial> material = model.GetCatalogMaterial();
    if (!material) return nullptr;
    auto read = std::make_shared<ZTCatalogMaterialDBItem>();
    material->GetDBItem(*read);
    const std::shared_ptr<ZTCatalogData> catalog = material->OpenCatalog(ZTString());
    const std::shared_ptr<ZTMaterialModifier> entry = model.GetModifier();
    if (!catalog || !entry) return nullptr;
    auto data = std::make_shared<SMaterialCollectionListItemData>();
    if (!FillCollectionItemData(*data, *entry, *read, *catalog)) return nullptr;
    values = read;
    return data;
}

} // namespace

// ---- job bodies (job thread) ----

namespace {

// What the enumeration job works with. The manager is held weakly, so a waiting job does not keep
// it alive, while the shared part can outlive the controller and keeps its lock valid for a job
// still running.
struct SLoadContext {
    std::weak_ptr<ZTMaterialManager> manager;
    std::shared_ptr<Controller::SJobShared> shared;
};

// Fills values and itemData of each source in the batch; ItemsDone gets the same objects through
// the event. The sources enter m_sources only after this job has reported, so they need no lock. A
// stop in the middle sets 3, and the whole batch is then discarded, rows already read included.
void BuildItemsJob(ZTEvent& event) {
    if (IsJobCancelRequested()) return ZTJob::SetResultCode(event, kResultStopped);
    SharedSources batch;
    if (!event.GetParameters().GetValue(ParamCollectionSources, batch) || !batch)
        return ZTJob::SetResultCode(event, kResultMissing);
    for (const SourcePtr& source : *batch) {
        if (IsJobCancelRequested()) return ZTJob::SetResultCode(event, kResultStopped);
        if (!source || !source->model) continue;
        try {
            std::shared_ptr<ZTCatalogMaterialDBItem> values;
            if (auto data = ReadItemData(*source->model, values)) {
                // Ties the row to its source; with the -1 left by the read, selecting the row
                // would find no entry.
                data->index = source->index;
                source->values = values;
                source->itemData = data;
            }
        } catch (...) {
            // The collection gets no row.
        }
    }
}

} // namespace

struct CollectionLoadJobs {
    static void PostItemJob(const SLoadContext& context, SourceList&& sources) {
        auto batch = std::make_shared<SourceList>(std::move(sources));
        ZTEvent event;
        event.GetParameters().SetValue(ParamCollectionSources, batch);
        std::weak_ptr<ZTController> weak = context.shared->controller;
        // Held across the post, so that the completion cannot look for the id before it is listed.
        ZTAutoCriticalSection guard(context.shared->lock);
        const uint64_t id = PostJob(&BuildItemsJob,
                                    [weak](ZTEvent& report) {
                                        if (auto self = std::static_pointer_cast<Controller>(weak.lock()))
                                            self->ItemsDone(report);
                                    },
                                    event, kJobKind);
        // Listed even when the load is cancelled at once: the item job may run to its end before its
        // cancel reaches it, and its report must come in before the next load starts.
        context.shared->itemJobs.push_back(id);
        // This asks about the enumeration job that is running this code. CancelJobs may have
        // walked the item ids just before the new one was listed and so missed it; the cancel is
        // then passed on here.
        if (IsJobCancelRequested()) CancelJob(id);
    }

    // Reads until it has four models, posts the first three as one batch and the fourth as
    // another, and leaves the rest to the job EnumerateDone starts next. With ten collections that
    // all give a model, the jobs read 4, 4 and 2 and post batches of 3, 1, 3, 1 and 2. A job
    // stopped before posting drops what it found.
    static void EnumerateJob(const SLoadContext& context, ZTEvent& event) {
        if (IsJobCancelRequested()) return ZTJob::SetResultCode(event, kResultStopped);
        std::shared_ptr<ZTMaterialEnumerator> enumerator;
        const std::shared_ptr<ZTMaterialManager> manager = context.manager.lock();
        if (!event.GetParameters().GetValue(ParamCollectionEnumerator, enumerator) || !enumerator || !manager)
            return ZTJob::SetResultCode(event, kResultMissing);
        SourceList found;
        auto record = std::make_shared<ZTMaterialModifier>(1);
        for (;;) {
            if (IsJobCancelRequested()) return ZTJob::SetResultCode(event, kResultStopped);
            {
                // Under the manager's lock: a close for a writer cannot come between the check and the read.
                ZTAutoCriticalSection guard(manager->GetConnections().GetLock());
                // DropCatalogHold may have closed the catalog since the last read; the job then
                // ends with 4 and posts nothing of what it found.
                if (!manager->IsReadOnlyOpen()) return ZTJob::SetResultCode(event, kResultMissing);
                if (!enumerator->Next(*record, false)) break;
            }
            // A record without a model does not count toward the four, but its number is used up:
            // if the record at index 2 gives none, the sources are numbered 0, 1, 3.
            if (auto model = manager->MakeModel(record, 0)) {
                auto source = std::make_shared<Controller::RDMaterialCollectionSource>();
                source->index = enumerator->GetReturnedCount() - 1;
                source->model = model;
                found.push_back(source);
            }
            if (found.size() == 4) {
                if (IsJobCancelRequested()) return ZTJob::SetResultCode(event, kResultStopped);
                SourceList first(found.begin(), found.begin() + 3);
                found.erase(found.begin(), found.begin() + 3);
                PostItemJob(context, std::move(first));
                break;
            }
        }
        if (IsJobCancelRequested()) return ZTJob::SetResultCode(event, kResultStopped);
        if (!found.empty()) PostItemJob(context, std::move(found));
    }
};

// ---- the load (UI thread) ----

size_t Controller::GetRunningJobCount() {
    ZTAutoCriticalSection guard(m_shared->lock);
    return m_enumerationJobs.size() + m_shared->itemJobs.size();
}

bool Controller::JobsEmpty() {
    ZTAutoCriticalSection guard(m_shared->lock);
    return m_enumerationJobs.empty() && m_shared->itemJobs.empty();
}

void Controller::SendIdle() {
    ZTEvent idle(CollectionJobsIdleEvent);
    SendEvent(idle);
}

// Starts a load at once when no job is listed, otherwise only marks it as pending. With one
// enumeration and two item jobs running, each report strikes its own id; the third finds both id
// lists empty, and SendIdle leads through OnOwnEvent to StartLoad. This keeps the jobs of two
// loads apart.
void Controller::Reload() {
    m_reloadPending = 0;
    CancelJobs(0);
    if (m_reloadPending == 0) StartLoad();
}

void Controller::StartLoad() {
    m_sources.clear();
    // The new load numbers its rows afresh: until the selected uuid is found again nothing is selected.
    m_reselectShown = m_reselectShown || m_selectedIndex != -1;
    // The old index is void now, but the flag above remembers that there was a selection and
    // m_selectedUuid still names it. If another load starts before the uuid is found, the index is
    // already -1, and the flag's own old value keeps the search alive.
    m_selectedIndex = -1;
    UpdateButtons();
    ZTMaterialSetAttribute attribute;
    ApplyHubMaterialFilter(attribute);
    // The installed catalogs of catalogs, that is the collections.
    attribute.SetStateFilter(6);
    for (const auto& scroll : {m_firstList, m_secondList})
        if (auto* list = ListOf(scroll)) {
            list->Clear();
            list->UpdateLayout();
            list->Invalidate();
        }
    attribute.SetSortKey(2);
    attribute.SetSortDirection(2);
    auto manager = GetManager();
    if (!manager) return;
    auto enumerator = std::make_shared<ZTMaterialEnumerator>(manager);
    enumerator->SetAttribute(attribute);
    StartEnumeration(enumerator);
}

// Serves the first job of a load and, with the same enumerator, each following one, so that
// reading goes on where it stopped and the row numbers continue.
void Controller::StartEnumeration(const std::shared_ptr<ZTMaterialEnumerator>& enumerator) {
    auto manager = GetManager();
    if (!manager) return;
    ZTEvent event;
    event.GetParameters().SetValue(ParamCollectionEnumerator, enumerator);
    // The hold comes before the post, since the job ends with 4 if it finds the catalog closed.
    // EnumerateDone gives it back.
    HoldCatalog(*manager);
    const SLoadContext context{manager, m_shared};
    std::weak_ptr<ZTController> weak = GetSelf();
    try {
        const uint64_t id = PostJob([context](ZTEvent& e) { CollectionLoadJobs::EnumerateJob(context, e); },
                                    [weak](ZTEvent& report) {
                                        if (auto self = std::static_pointer_cast<Controller>(weak.lock()))
                                            self->EnumerateDone(report);
                                    },
                                    event, kJobKind);
        m_enumerationJobs.push_back(id);
    } catch (...) {
        // Without a job thread nothing loads.
        ReleaseCatalog(*manager);
    }
}

// Opens the catalog only for the first hold; further ones just count. If the open fails, the count
// stays 0 and no manager is noted, so a later release has nothing to close.
void Controller::HoldCatalog(ZTMaterialManager& manager) {
    if (m_holdCount > 0) {
        ++m_holdCount;
    } else if (manager.OpenReadOnly()) {
        m_holdCount = 1;
        m_heldManager = GetManager();
    }
}

void Controller::ReleaseCatalog(ZTMaterialManager&) {
    if (m_holdCount <= 0) return;
    if (--m_holdCount > 0) return;
    // DropCatalogHold does nothing at a count of 0, so the last hold is put back for it to take
    // away.
    m_holdCount = 1;
    DropCatalogHold();
}

// One close is enough for any count, because HoldCatalog opened the catalog only once. A manager
// that is already gone is simply forgotten.
void Controller::DropCatalogHold() {
    if (m_holdCount <= 0) return;
    m_holdCount = 0;
    auto manager = m_heldManager.lock();
    m_heldManager.reset();
    if (!manager) return;
    // Under the manager's lock, so that a job inside the enumeration finishes its read first and the
    // next read finds the catalog closed.
    ZTAutoCriticalSection guard(manager->GetConnections().GetLock());
    manager->CloseReadOnly();
}

// Cancelling only asks: the ids stay listed until the jobs report, and the pending load waits for
// those reports. With nothing running neither field is set, so a writer that comes after a
// finished load causes no reload by its begin and end events alone.
void Controller::CancelJobs(int32_t hold) {
    if (!JobsEmpty()) {
        m_reloadPending = 1;
        m_writeHold = hold;
    }
    for (uint64_t id : m_enumerationJobs) CancelJob(id);
    ZTAutoCriticalSection guard(m_shared->lock);
    for (uint64_t id : m_shared->itemJobs) CancelJob(id);
}

void Controller::SuspendForWrite(int32_t hold) {
    CancelJobs(hold);
    DropCatalogHold();
}

void Controller::EnumerateDone(ZTEvent& event) {
    auto manager = GetManager();
    const uint64_t id = ZTJob::GetJobId(event);
    m_enumerationJobs.erase(std::remove(m_enumerationJobs.begin(), m_enumerationJobs.end(), id),
                            m_enumerationJobs.end());
    // The hold of this job is given back after the next job took its own, so the catalog stays open
    // from the first enumeration of a load to the last.
    struct Release {
        Controller& self;
        std::shared_ptr<ZTMaterialManager> manager;
        ~Release() {
            if (manager) self.ReleaseCatalog(*manager);
        }
    } release{*this, manager};
    if (!manager) return ZTJob::SetResultCode(event, kResultMissing);
    const int32_t result = ZTJob::GetResultCode(event);
    if (m_reloadPending == 0 && result == 1) {
        std::shared_ptr<ZTMaterialEnumerator> enumerator;
        if (!event.GetParameters().GetValue(ParamCollectionEnumerator, enumerator) || !enumerator)
            return ZTJob::SetResultCode(event, kResultMissing);
        // The next job's hold makes the count 2 before the release brings it back to 1; after the
        // last job it goes from 1 to 0 and the catalog is closed. Asking for at least one returned
        // record keeps an enumerator that yields nothing from being started again and again.
        if (enumerator->GetReturnedCount() > 0 && enumerator->GetRemainingCount() > 0) StartEnumeration(enumerator);
        return;
    }
    // Reached when the load was cancelled or failed. While a writer holds the load back, the idle
    // event is left to CatalogWriteEndEvent.
    if (m_writeHold == 0 && JobsEmpty()) SendIdle();
}

void Controller::ItemsDone(ZTEvent& event) {
    {
        const uint64_t id = ZTJob::GetJobId(event);
        ZTAutoCriticalSection guard(m_shared->lock);
        auto& jobs = m_shared->itemJobs;
        jobs.erase(std::remove(jobs.begin(), jobs.end(), id), jobs.end());
    }
    const int32_t result = ZTJob::GetResultCode(event);
    // A batch of a cancelled load is thrown away, because its row numbers belong to an enumeration
    // that is about to be replaced.
    if (m_reloadPending != 0 || result != 1) {
        if (m_writeHold == 0 && JobsEmpty()) SendIdle();
        UpdateButtons();
        return;
    }
    SharedSources batch;
    if (!event.GetParameters().GetValue(ParamCollectionSources, batch) || !batch)
        return ZTJob::SetResultCode(event, kResultMissing);
    // Added before any row is selected, since finding the entry of a row goes through m_sources.
    // Sources that got no row are kept as well.
    m_sources.insert(m_sources.end(), batch->begin(), batch->end());
    if (!GetManager()) return;
    if (m_firstList && m_secondList) {
        auto* first = ListOf(m_firstList);
        auto* second = ListOf(m_secondList);
        bool toFirst = false, toSecond = false;
        for (const SourcePtr& source : *batch) {
            if (!source || !source->itemData || !source->values) continue;
            const bool created = IsCreated(*source);
            if (auto* list = created ? first : second) {
                list->AddItem(*source->itemData);
                (created ? toFirst : toSecond) = true;
            }
        }
        for (auto [list, added] : {std::pair{first, toFirst}, std::pair{second, toSecond}})
            if (list && added) {
                list->SortItems();
                list->UpdateLayout();
                list->Invalidate();
            }
        const bool firstShown = m_firstList->IsVisible();
        // With a selection, or a search carried over from before the load, the uuid is looked for
        // in the shown list. Otherwise the hidden list is searched, as it may have held the
        // selection before the tab was changed.
        if (m_selectedIndex != -1 || m_reselectShown) {
            if (auto* list = firstShown ? first : second) list->SelectByUuid(m_selectedUuid, true, true);
        } else if (auto* list = firstShown ? second : first) {
            list->SelectByUuid(m_selectedUuid, true, false);
        }
        ZTEvent updated(CollectionListUpdatedEvent);
        SendEvent(updated);
    }
    UpdateButtons();
}

// ---- events ----

uint32_t Controller::OnOwnEvent(ZTEvent& event) {
    if (event.GetKind() != CollectionJobsIdleEvent) return 0;
    if (m_reloadPending != 0) {
        m_reloadPending = 0;
        StartLoad();
    }
    return 1;
}

uint32_t Controller::OnManagerEvent(ZTEvent& event) {
    if (std::this_thread::get_id() == m_uiThread) return OnManagerEventHere(event);
    // A writer on another thread: the answer runs on the UI thread, within the writer's lock wait.
    std::weak_ptr<ZTController> weak = GetSelf();
    try {
        // The controller may be gone when the posted event arrives, hence the weak pointer. If
        // posting fails the event is dropped, and the exception does not reach the sender.
        PostEventWithHandler(event, [weak](ZTEvent& posted) -> uint32_t {
            auto self = std::static_pointer_cast<Controller>(weak.lock());
            return self ? self->OnManagerEventHere(posted) : 0;
        });
    } catch (...) {
    }
    return 0;
}

// Additions and resets reload everything, whereas removals are applied row by row. A write end
// restarts loading only if the write begin interrupted jobs; if their reports are still out, the
// last of them sends the idle event instead.
uint32_t Controller::OnManagerEventHere(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    if (kind == MaterialAddedEvent || kind == MaterialsReloadEvent || kind == MaterialSetResetEvent) {
        Reload();
    } else if (kind == CatalogWriteBeginEvent) {
        SuspendForWrite(1);
    } else if (kind == CatalogWriteEndEvent) {
        if (m_writeHold != 0) {
            m_writeHold = 0;
            if (JobsEmpty()) SendIdle();
        }
    } else if (kind == MaterialsRemovedEvent) {
        OnMaterialsRemoved(event);
    }
    return 0;
}

// Takes removed collections out without a reload, so the remaining rows keep their numbers. A
// location with a collection's path but another uuid removes nothing; if that collection is the
// selected one, it is noted and its row data may be read again at the end.
void Controller::OnMaterialsRemoved(ZTEvent& event) {
    std::shared_ptr<LocationList> locations;
    if (!event.GetParameters().GetValue(StorageLocationsParameter.Get(), locations) || !locations) return;
    std::vector<int32_t> removedFirst, removedSecond;
    SourcePtr noted;
    const auto selected = GetSelectedEntry();
    for (const auto& location : *locations) {
        if (!location) continue;
        for (auto it = m_sources.begin(); it != m_sources.end(); ++it) {
            const SourcePtr& source = *it;
            if (!source || !source->model) continue;
            ZTString path;
            source->model->GetPath(path);
            if (!IsSamePathText(path, location->path)) continue;
            if (ZTString::IsEqual(SMaterialModelTraits::Uuid(*source->model), location->uuid)) {
                // The index is stored before the erase, which invalidates both the iterator and
                // the source reference; for the same reason the inner loop ends right after it. At
                // most one source goes per location.
                if (source->values) (IsCreated(*source) ? removedFirst : removedSecond).push_back(source->index);
                m_sources.erase(it);
                break;
            }
            if (!noted && source->model->GetModifier() == selected) noted = source;
        }
    }
    if (removedFirst.empty() && removedSecond.empty() && !noted) return;
    // Looked up after the erasing: if the selected collection went, this is already null. When the
    // list then has another row selected, say 5 after 4, the two entries differ and a notice asks
    // for the new one's detail. A removal that leaves the selection alone gives the same entry
    // twice.
    const auto before = GetSelectedEntry();
    for (auto [scroll, removed] : {std::pair{m_firstList, &removedFirst}, std::pair{m_secondList, &removedSecond}}) {
        auto* list = ListOf(scroll);
        if (removed->empty() || !list) continue;
        list->RemoveItems(*removed);
        list->UpdateLayout();
        list->Invalidate();
        if (scroll->IsVisible()) {
            int32_t index = -1;
            m_selectedIndex = list->GetSelection(index) ? index : -1;
        }
    }
    const auto after = GetSelectedEntry();
    if (before != after) {
        UpdateButtons();
        if (after) {
            ZTEvent notice;
            notice.GetParameters().SetValue(ParamCollectionEntry, after);
            SendFromView(NotifyCollectionOpenDetail, notice);
        }
        return;
    }
    if (!noted) return;
    try {
        std::shared_ptr<ZTCatalogMaterialDBItem> values;
        // If the read fails or throws, the row keeps what it showed before.
        if (auto data = ReadItemData(*noted->model, values)) {
            data->index = noted->index;
            noted->values = values;
            noted->itemData = data;
            if (auto* list = ListOf(IsCreated(*noted) ? m_firstList : m_secondList)) {
                list->UpdateItem(*data);
                list->Invalidate();
            }
        }
    } catch (...) {
    }
    UpdateButtons();
}

} // namespace Zantor::Rhodane
