// The material set controller's searches as jobs on the job thread: the tag-list job, the id-query job,
// the streaming job, the find-loading job and the load job, each a body on a job thread and a completion
// on the UI thread; and the rows loaded on the UI thread without a job.
#include <algorithm>
#include <set>

#include <boost/rational.hpp>

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTJob.h"
#include "framework/app/ZTJobThread.h"
#include "framework/app/ZTNamedString.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/lists/SearchJobSupport.h"
#include "framework/library/lists/ZTSetSearchControllerImpl.h"
#include "framework/library/lists/ZTMaterialSetController.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/ZTCatalogMaterialDBItem.h"
#include "framework/library/material/ZTMaterialCatalogDB.h"
#include "framework/library/material/ZTMaterialEnumerator.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/library/material/ZTMaterialModifier.h"
#include "framework/library/material/ZTMaterialSetAttribute.h"

namespace Zantor {

namespace {

using namespace searchjobs;
using C = ZTMaterialSetController;
using Items = SearchResultMaterialItems;
using IdVector = std::vector<int32_t>;

struct SCounts {
    int32_t returned = 0;
    int32_t remaining = 0;
    int32_t total = 0;
};

SCounts CountsOf(ZTMaterialManager* manager, ZTMaterialEnumerator* enumerator) {
    return CountsUnderLock<SCounts>(manager, enumerator, [](ZTMaterialEnumerator& from, SCounts& counts) {
        counts.returned = from.GetReturnedCount();
        counts.remaining = from.GetRemainingCount();
        counts.total = from.GetMatchCount();
    });
}

// The prefix part of a tone kind name: the name up to the end of the first tone prefix found in it.
bool TonePrefix(const ZTString& name, ZTString& prefix) {
    static const char16_t* const prefixes[] = {u"ToneScreening_", u"ToneLine_", u"ToneDensity_", u"ToneNoiseSize_"};
    const std::u16string_view text = name.GetView();
    for (const char16_t* p : prefixes) {
        const size_t at = text.find(p);
        if (at == std::u16string_view::npos) continue;
        prefix = ZTString(text.substr(0, at + std::char_traits<char16_t>::length(p)));
        return true;
    }
    return false;
}

int32_t RankOf(const ZTString& name) {
    const auto& table = C::GetKindOrderTable();
    const auto found = table.find(std::u16string(name.GetView()));
    return found == table.end() ? 0 : found->second;
}

} // namespace

bool ZTMaterialSetController::IsSystemTagBefore(const std::shared_ptr<ZTSystemTagCloudItem>& a,
                                                const std::shared_ptr<ZTSystemTagCloudItem>& b) {
    ZTString nameA = a ? a->GetName() : ZTString();
    ZTString nameB = b ? b->GetName() : ZTString();
    ZTString prefixA, prefixB;
    const bool hasA = TonePrefix(nameA, prefixA);
    const bool hasB = TonePrefix(nameB, prefixB);
    if (hasA && hasB && ZTString::IsEqual(prefixA, prefixB)) {
        ZTRational numberA(0), numberB(0);
        ParseDecimal(numberA, ZTString(nameA.GetView().substr(size_t(prefixA.GetLength()))));
        ParseDecimal(numberB, ZTString(nameB.GetView().substr(size_t(prefixB.GetLength()))));
        return numberA < numberB;
    }
    if (hasA) nameA = prefixA;
    if (hasB) nameB = prefixB;
    return RankOf(nameA) < RankOf(nameB);
}

struct ZTMaterialSetController::Jobs {
    using Shared = std::shared_ptr<SJobShared>;

    // ---- launching ----

    static ZTEvent Arguments(C& self, const std::shared_ptr<ZTMaterialSetModel>& model) {
        ZTEvent event;
        event.GetParameters().SetValue(kSearchEnumeratorKey.Get(), self.m_enumerator);
        event.GetParameters().SetValue(kSearchControllerKey.Get(), std::weak_ptr<ZTController>(self.GetSelf()));
        event.GetParameters().SetValue(kSearchModelKey.Get(), std::weak_ptr<ZTMaterialSetModel>(model));
        return event;
    }

    static void StartTagList(C& self) {
        auto model = self.GetTypedModel();
        if (!model || !self.m_enumerator || !model->GetManager()) return;
        ZTEvent arguments = Arguments(self, model);
        arguments.GetParameters().SetUnsignedValue(kSearchFlagsKey.Get(), self.m_flags);
        self.StartWithOpen(*model->GetManager(), arguments, &TagListBody, &TagListDone, self.m_tagJobs);
    }

    static void StartIdQuery(C& self) {
        auto model = self.GetTypedModel();
        if (!model || !self.m_enumerator || !model->GetManager()) return;
        ZTEvent arguments = Arguments(self, model);
        arguments.GetParameters().SetValue(kSearchIdsKey.Get(), std::make_shared<IdVector>());
        self.StartWithOpen(*model->GetManager(), arguments, &IdQueryBody, &IdQueryDone, self.m_listJobs);
    }

    static void StartStreaming(C& self, const std::shared_ptr<ZTMaterialEnumerator>& enumerator) {
        auto model = self.GetTypedModel();
        if (!model || !enumerator || !model->GetManager()) return;
        ZTEvent arguments = Arguments(self, model);
        arguments.GetParameters().SetValue(kSearchEnumeratorKey.Get(), enumerator);
        const Shared shared = self.m_shared;
        self.StartWithOpen(*model->GetManager(), arguments, [shared](ZTEvent& e) { StreamingBody(shared, e); },
                      &StreamingDone, self.m_listJobs);
    }

    static void StartFindLoading(C& self, const std::vector<int32_t>& positions) {
        if (!self.m_findMap) return;
        auto params = std::make_shared<FindParams>();
        for (int32_t position : positions)
            if (position >= 0 && size_t(position) < self.m_findMap->size())
                params->push_back(std::make_shared<SFindNumberThreadParam>(
                    SFindNumberThreadParam{position, (*self.m_findMap)[size_t(position)]}));
        auto model = self.GetTypedModel();
        if (params->empty() || !model || !model->GetManager()) return;
        ZTEvent arguments = Arguments(self, model);
        arguments.GetParameters().SetValue(kSearchFindParamsKey.Get(), params);
        const Shared shared = self.m_shared;
        self.StartWithOpen(*model->GetManager(), arguments, [shared](ZTEvent& e) { FindLoadingBody(shared, e); },
                      &FindLoadingDone, self.m_listJobs);
    }

    // On the calling job's thread.
    // The load job serves the model its caller was started for.
    static void StartLoad(const Shared& shared, const std::shared_ptr<ZTMaterialEnumerator>& enumerator,
                          const std::weak_ptr<ZTMaterialSetModel>& model, Items&& items) {
        ZTEvent arguments;
        std::weak_ptr<C> controller;
        {
            ZTAutoCriticalSection guard(shared->jobLock);
            controller = shared->controller;
        }
        arguments.GetParameters().SetValue(kSearchModelKey.Get(), model);
        arguments.GetParameters().SetValue(kSearchResultItemsKey.Get(), std::make_shared<Items>(std::move(items)));
        arguments.GetParameters().SetValue(kSearchEnumeratorKey.Get(), enumerator);
        arguments.GetParameters().SetValue(kSearchControllerKey.Get(), std::weak_ptr<ZTController>(controller));
        StartLoadJob(*shared, controller, &LoadBody, &LoadDone, arguments);
    }

    // ---- common completion steps ----

    // The job's model when results may be applied: a normal end, no restart pending, the same model.
    static std::shared_ptr<ZTMaterialSetModel> ApplicableModel(C& self, const ZTEvent& report) {
        if (self.m_restartPending != 0 || ZTJob::GetResultCode(report) != kCodeDone) return nullptr;
        std::weak_ptr<ZTMaterialSetModel> started;
        report.GetParameters().GetValue(kSearchModelKey.Get(), started);
        auto model = self.GetTypedModel();
        return model && started.lock() == model ? model : nullptr;
    }


    // A run closed by a job that brings no rows: the empty last block, and the owner's check of the rows
    // the loads added before it, which no load could run as the last.
    static void CloseRunEmpty(C& self, ZTMaterialSetModel& model, const SCounts& counts) {
        self.m_lastBlockOwed = 0;
        model.RemoveStaleEntries();
        self.OnResultsAdded(
            SSearchResultMaterialBlock{std::make_shared<Items>(), 1, counts.returned, counts.remaining, counts.total});
        self.PostLoadCheck(1, 0);
    }

    // ---- tag-list job ----

    static void TagListBody(ZTEvent& event) {
        if (CancelRequested()) return ZTJob::SetResultCode(event, kCodeStopped);
        std::shared_ptr<ZTMaterialEnumerator> enumerator;
        std::weak_ptr<ZTMaterialSetModel> model;
        uint32_t flags = 0;
        if (!ReadParameter(event, kSearchEnumeratorKey, enumerator) ||
            !event.GetParameters().GetValue(kSearchModelKey.Get(), model) ||
            !event.GetParameters().GetUIntValue(kSearchFlagsKey.Get(), flags))
            return ZTJob::SetResultCode(event, kCodeMissing);
        // The collection's first pass leaves the tag conditions out (every tag offered), its second keeps
        // them (the tags of the result).
        CollectAndPairTags<SSearchResultMaterialTagItem, SSearchResultMaterialSystemTagItem>(
            event, *enumerator, flags, enumerator->HasTagConditions(), GetKindOrderTable().empty(),
            [](ZTSystemTagItemList& all) {
                if (!GetKindOrderTable().empty()) std::sort(all.begin(), all.end(), &IsSystemTagBefore);
            },
            kSearchTagItemsKey, kSearchSystemTagItemsKey);
    }

    static void TagListDone(C& self, ZTEvent& report) {
        RemoveJobId(self.m_tagJobs, ZTJob::GetJobId(report));
        const auto manager = self.CurrentManager();
        if (auto model = ApplicableModel(self, report)) {
            std::shared_ptr<SearchResultMaterialTagItems> tags;
            std::shared_ptr<SearchResultMaterialSystemTagItems> systemTags;
            report.GetParameters().GetValue(kSearchTagItemsKey.Get(), tags);
            report.GetParameters().GetValue(kSearchSystemTagItemsKey.Get(), systemTags);
            if (manager) self.CloseCatalog(*manager);
            self.OnTagsCounted(tags, systemTags);
            return;
        }
        if (manager) self.CloseCatalog(*manager);
        self.CheckIdle();
    }

    // ---- id-query job ----

    static void IdQueryBody(ZTEvent& event) {
        if (CancelRequested()) return ZTJob::SetResultCode(event, kCodeStopped);
        std::shared_ptr<ZTMaterialEnumerator> enumerator;
        std::shared_ptr<IdVector> ids;
        if (!ReadParameter(event, kSearchEnumeratorKey, enumerator) || !ReadParameter(event, kSearchIdsKey, ids))
            return ZTJob::SetResultCode(event, kCodeMissing);
        enumerator->GetMatchIds(*ids, false);
        ZTJob::SetResultCode(event, CancelRequested() ? kCodeStopped : kCodeDone);
    }

    static void IdQueryDone(C& self, ZTEvent& report) {
        RemoveJobId(self.m_listJobs, ZTJob::GetJobId(report));
        const auto manager = self.CurrentManager();
        if (auto model = ApplicableModel(self, report)) {
            std::shared_ptr<ZTMaterialEnumerator> enumerator;
            std::shared_ptr<IdVector> ids;
            if (manager) self.CloseCatalog(*manager);
            if (!ReadParameter(report, kSearchEnumeratorKey, enumerator) || !ReadParameter(report, kSearchIdsKey, ids))
                return ZTJob::SetResultCode(report, kCodeMissing);
            self.m_findMap->clear();
            for (int32_t id : *ids) self.m_findMap->push_back(std::make_shared<SSearchFindNumberMap>(-1, id));
            self.OnResultCountKnown(int32_t(self.m_findMap->size()));
            if (self.m_findMap->empty()) CloseRunEmpty(self, *model, CountsOf(manager.get(), enumerator.get()));
            return;
        }
        if (manager) self.CloseCatalog(*manager);
        self.CheckIdle();
    }

    // ---- streaming job ----

    // What the streaming and find-loading bodies read before they start.
    struct SRowInputs {
        std::shared_ptr<ZTMaterialEnumerator> enumerator;
        std::weak_ptr<ZTMaterialSetModel> model;
        std::shared_ptr<ZTMaterialManager> manager;
    };

    static bool ReadRowInputs(const Shared& shared, const ZTEvent& event, SRowInputs& in) {
        {
            ZTAutoCriticalSection guard(shared->jobLock);
            in.manager = shared->manager.lock();
        }
        return ReadParameter(event, kSearchEnumeratorKey, in.enumerator) &&
               event.GetParameters().GetValue(kSearchModelKey.Get(), in.model) && in.manager;
    }

    // A batch of four: its first three go to a load job, the fourth stays.
    static void HandOverThree(const Shared& shared, const SRowInputs& in, Items& batch) {
        StartLoad(shared, in.enumerator, in.model, TakeBatch(batch));
    }

    static void StreamingBody(const Shared& shared, ZTEvent& event) {
        if (CancelRequested()) return ZTJob::SetResultCode(event, kCodeStopped);
        SRowInputs in;
        if (!ReadRowInputs(shared, event, in)) return ZTJob::SetResultCode(event, kCodeMissing);
        ZTMaterialManager* manager = in.manager.get();
        ZTMaterialEnumerator* enumerator = in.enumerator.get();
        Items batch;
        for (;;) {
            if (CancelRequested()) return ZTJob::SetResultCode(event, kCodeStopped);
            auto record = std::make_shared<ZTMaterialModifier>(1);
            int32_t index = 0;
            {
                // A close for a writer cannot come between the check and the read.
                ZTAutoCriticalSection guard(manager->GetConnections().GetLock());
                if (!manager->IsReadOnlyOpen()) return ZTJob::SetResultCode(event, kCodeStopped);
                if (!enumerator->Next(*record, false)) break;
                index = enumerator->GetReturnedCount() - 1;
            }
            if (auto material = manager->MakeModel(record, 0))
                batch.push_back(std::make_shared<SSearchResultMaterialItem>(SSearchResultMaterialItem{material, index, 0}));
            if (batch.size() == kBatch + 1) {
                if (CancelRequested()) return ZTJob::SetResultCode(event, kCodeStopped);
                HandOverThree(shared, in, batch);
                break;
            }
        }
        if (!batch.empty() && !CancelRequested()) StartLoad(shared, in.enumerator, in.model, std::move(batch));
        ZTJob::SetResultCode(event, CancelRequested() ? kCodeStopped : kCodeDone);
    }

    static void StreamingDone(C& self, ZTEvent& report) {
        RemoveJobId(self.m_listJobs, ZTJob::GetJobId(report));
        const auto manager = self.CurrentManager();
        auto model = ApplicableModel(self, report);
        std::shared_ptr<ZTMaterialEnumerator> enumerator;
        if (model && ReadParameter(report, kSearchEnumeratorKey, enumerator)) {
            const SCounts counts = CountsOf(manager.get(), enumerator.get());
            // The next job takes its open before this one gives its own back, so the catalog stays open
            // from the first row of the search to the last.
            if (counts.returned > 0 && counts.remaining > 0) StartStreaming(self, enumerator);
            if (manager) self.CloseCatalog(*manager);
            // Without rows, or when every load of the last rows ended before this completion ran, it
            // closes the search.
            if (counts.returned == 0 || (counts.remaining == 0 && self.LoadJobsEmpty() && self.m_listJobs.empty()))
                CloseRunEmpty(self, *model, counts);
            return;
        }
        if (manager) self.CloseCatalog(*manager);
        self.CheckIdle();
    }


    // ---- find-loading job ----

    // The row of the entry read and made a model of, under the manager's lock; stop when the read-only
    // connection has been closed (by a suspend) meanwhile.
    static std::shared_ptr<ZTMaterialModel> ReadRow(ZTMaterialManager& manager, SSearchFindNumberMap& entry,
                                                    bool& stop) {
        auto record = std::make_shared<ZTMaterialModifier>(1);
        {
            ZTAutoCriticalSection guard(manager.GetConnections().GetLock());
            if (!manager.IsReadOnlyOpen()) {
                stop = true;
                return nullptr;
            }
            if (ZTMaterialModifierDB().ReadRecord(manager.GetOpenConnection(), *record, entry.recordId) != 1)
                return nullptr;
        }
        auto material = manager.MakeModel(record, 0);
        if (material) entry.materialId = material->GetSerialNumber();
        return material;
    }

    static void FindLoadingBody(const Shared& shared, ZTEvent& event) {
        if (CancelRequested()) return ZTJob::SetResultCode(event, kCodeStopped);
        SRowInputs in;
        std::shared_ptr<FindParams> params;
        if (!ReadRowInputs(shared, event, in) || !ReadParameter(event, kSearchFindParamsKey, params))
            return ZTJob::SetResultCode(event, kCodeMissing);
        Items batch;
        for (const auto& param : *params) {
            if (!param || !param->entry || IsSkipped(*shared, param->position)) continue;
            bool stop = false;
            auto material = ReadRow(*in.manager, *param->entry, stop);
            if (stop) break;
            if (material)
                batch.push_back(
                    std::make_shared<SSearchResultMaterialItem>(SSearchResultMaterialItem{material, param->position, 0}));
            if (batch.size() == kBatch + 1) {
                if (CancelRequested()) return ZTJob::SetResultCode(event, kCodeStopped);
                HandOverThree(shared, in, batch);
            }
        }
        if (CancelRequested()) return ZTJob::SetResultCode(event, kCodeStopped);
        if (!batch.empty()) StartLoad(shared, in.enumerator, in.model, std::move(batch));
        ZTJob::SetResultCode(event, kCodeDone);
    }

    static void FindLoadingDone(C& self, ZTEvent& report) {
        RemoveJobId(self.m_listJobs, ZTJob::GetJobId(report));
        const auto manager = self.CurrentManager();
        if (manager) self.CloseCatalog(*manager);
        if (self.m_restartPending != 0 || ZTJob::GetResultCode(report) != kCodeDone) return self.CheckIdle();
        auto model = ApplicableModel(self, report);
        if (!model || !self.m_lastBlockOwed || !self.LoadJobsEmpty() || !self.m_listJobs.empty()) return;
        std::shared_ptr<ZTMaterialEnumerator> enumerator;
        ReadParameter(report, kSearchEnumeratorKey, enumerator);
        CloseRunEmpty(self, *model, CountsOf(manager.get(), enumerator.get()));
    }

    // ---- load job ----

    // The slow part of a result item: its catalog material read from the package.
    static void LoadData(ZTMaterialModel& material) {
        if (material.IsCatalogEntry()) material.GetCatalogMaterial();
        else material.GetMaterialFile();
    }

    static void LoadBody(ZTEvent& event) {
        if (CancelRequested()) return ZTJob::SetResultCode(event, kCodeStopped);
        std::shared_ptr<Items> items;
        if (!ReadParameter(event, kSearchResultItemsKey, items)) return ZTJob::SetResultCode(event, kCodeMissing);
        for (const auto& item : *items) {
            if (item && item->material) LoadData(*item->material);
            if (CancelRequested()) return ZTJob::SetResultCode(event, kCodeStopped);
        }
        ZTJob::SetResultCode(event, kCodeDone);
    }

    static bool IsValid(ZTMaterialModel& material) { return material.IsCatalogMaterialMissing() == 0; }

    // The item added to the model (is new when the entry count grew), or its material kept for release.
    static void AddItem(ZTMaterialSetModel& model, const std::shared_ptr<SSearchResultMaterialItem>& item,
                        Items& added, ZTMaterialModelList& release) {
        if (!item || !item->material) return;
        if (!IsValid(*item->material)) {
            release.push_back(item->material);
            return;
        }
        const int32_t before = model.GetEntryCount();
        model.AddEntry(item->material);
        if (model.GetEntryCount() > before) item->isNew = 1;
        added.push_back(item);
    }

    static void LoadDone(C& self, ZTEvent& report) {
        const bool loadsEmpty = self.RemoveLoadJob(ZTJob::GetJobId(report));
        auto model = ApplicableModel(self, report);
        std::shared_ptr<Items> items;
        if (!model || !ReadParameter(report, kSearchResultItemsKey, items)) return self.CheckIdle();
        std::shared_ptr<ZTMaterialEnumerator> enumerator;
        ReadParameter(report, kSearchEnumeratorKey, enumerator);
        const auto manager = model->GetManager();
        const SCounts counts = CountsOf(manager.get(), enumerator.get());
        const int32_t isLast = self.IsLastBlock(loadsEmpty, counts.remaining);
        auto added = std::make_shared<Items>();
        ZTMaterialModelList release;
        for (const auto& item : *items) {
            if (!item || !item->material) continue;
            item->index = LoadedItemPosition(self.m_flags & kSearchIdQuery, *self.m_findMap,
                                             &SSearchFindNumberMap::materialId, item->material->GetSerialNumber(),
                                             item->index);
            if (item->index >= 0) AddItem(*model, item, *added, release);
        }
        if (!release.empty() && manager) manager->ReleaseModels(release);
        if (isLast) model->RemoveStaleEntries();
        self.OnResultsAdded(SSearchResultMaterialBlock{added, isLast, counts.returned, counts.remaining, counts.total});
        self.PostLoadCheck(isLast, int32_t(added->size()));
    }
};

void ZTMaterialSetController::StartTagListJob() { Jobs::StartTagList(*this); }

void ZTMaterialSetController::StartFindLoadingJob(const std::vector<int32_t>& positions) {
    Jobs::StartFindLoading(*this, positions);
}

void ZTMaterialSetController::StartSearch(int32_t arg) {
    RunSearch(
        m_enumerator, *m_findMap, [this, arg] { OnSearchStarted(arg); }, [this] { Jobs::StartTagList(*this); },
        [this] { Jobs::StartIdQuery(*this); }, [this] { Jobs::StartStreaming(*this, m_enumerator); });
}

void ZTMaterialSetController::PostLoadCheck(int32_t isLast, int32_t added) {
    if (!m_checkTarget) return;
    auto model = GetTypedModel();
    auto manager = model ? model->GetManager() : nullptr;
    if (!manager) return;
    m_newSinceCheck += added;
    int32_t from = m_checkedUntil, to = m_checkedUntil;
    if (isLast && m_checkedUntil < model->GetEntryCount()) {
        to = model->GetEntryCount();
    } else if (m_newSinceCheck > 99) {
        to = m_checkedUntil + m_newSinceCheck;
        m_checkedUntil = to;
        m_newSinceCheck = 0;
    } else {
        return;
    }
    ZTMaterialModelList examined;
    std::map<int32_t, ZTString> contents;
    for (int32_t position = from; position < to; ++position) {
        std::shared_ptr<ZTMaterialModel> material;
        try {
            material = manager->GetModelAt(position);
        } catch (...) {
            break;
        }
        if (!material) break;
        ZTCatalogMaterialDBItem item;
        const bool member = material->GetDBItem(item) && item.IsCatalogMember();
        const int32_t number = int32_t(material->GetCatalogContentId());
        if (member || number == 0) continue;
        examined.push_back(material);
        ZTString text;
        material->GetCatalogUuid(text);
        contents.emplace(number, text);
    }
    if (!m_ownerCallback || contents.empty()) return;
    std::vector<int32_t> numbers;
    if (!m_ownerCallback(numbers, contents)) return;
    ZTString folder;
    GetNamedString(MaterialUpdateFolder.Get(), folder);
    if (folder.GetLength() == 0) return;
    const std::set<int32_t> marked(numbers.begin(), numbers.end());
    for (const auto& material : examined) {
        if (!marked.count(int32_t(material->GetCatalogContentId()))) continue;
        // The marker is named by the catalog's uuid, as the catalog material looks for it.
        ZTString name;
        material->GetCatalogUuid(name);
        if (name.GetLength() == 0) continue;
        try {
            const ZTString marker = JoinInside(folder, name);
            if (PathExists(marker)) continue;
            ZTFileHandle file(marker, ZTFileHandle::kOpenAlways, ZTFileHandle::kWrite, 0);
        } catch (...) {
            continue;
        }
        material->Reload();
        manager->SendMaterialChangedEvent(*material, 35);
    }
}

int32_t ZTMaterialSetController::LoadItemsNow(const std::vector<int32_t>& positions,
                                              const std::shared_ptr<ZTProgress>& progress) {
    auto model = GetTypedModel();
    auto manager = model ? model->GetManager() : nullptr;
    if (positions.empty() || !model || !manager) return 0;
    auto added = std::make_shared<Items>();
    ZTMaterialModelList release;
    bool cancelled = false;
    const size_t done = ReadRowsNow(*manager, positions, progress, *m_findMap, cancelled,
                                    [&](SSearchFindNumberMap& entry, int32_t position, bool& stop) {
                                        auto material = Jobs::ReadRow(*manager, entry, stop);
                                        if (!material) return;
                                        Jobs::LoadData(*material);
                                        Jobs::AddItem(*model,
                                                      std::make_shared<SSearchResultMaterialItem>(
                                                          SSearchResultMaterialItem{material, position, 0}),
                                                      *added, release);
                                    });
    if (!release.empty()) manager->ReleaseModels(release);
    if (!added->empty()) {
        const SCounts counts = CountsOf(manager.get(), m_enumerator.get());
        const int32_t isLast = LoadJobsEmpty() && counts.remaining == 0 ? 1 : 0;
        OnResultsAdded(SSearchResultMaterialBlock{added, isLast, counts.returned, counts.remaining, counts.total});
    }
    return done == positions.size() ? 1 : 0;
}

} // namespace Zantor
