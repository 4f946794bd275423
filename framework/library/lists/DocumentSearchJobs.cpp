// The document set controller's searches as jobs on the job thread: the tag job, the list job (one chunk
// of the streaming search), the id-list job, the item job and the preload job, each a body on a job
// thread and an end handler on the UI thread.
#include <algorithm>

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTJob.h"
#include "framework/app/ZTJobThread.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/document/ZTDocumentCatalogDB.h"
#include "framework/library/document/ZTDocumentEnumerator.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/document/ZTDocumentModel.h"
#include "framework/library/document/ZTDocumentModifier.h"
#include "framework/library/document/ZTDocumentSetAttribute.h"
#include "framework/library/lists/SearchJobSupport.h"
#include "framework/library/lists/ZTSetSearchControllerImpl.h"
#include "framework/library/lists/ZTDocumentSetController.h"

namespace Zantor {

namespace {

using namespace searchjobs;
using C = ZTDocumentSetController;
using Items = SearchResultDocumentItems;
using IdVector = std::vector<int32_t>;

// The model a job was started for, with its manager, so that a body never reaches it through the
// controller.
struct SJobModel {
    // Weak on purpose: a queued job does not keep a replaced model or its manager alive. A body
    // that fails to lock the manager ends with kCodeMissing, and ApplicableModel compares the
    // locked model with the controller's current one.
    std::weak_ptr<ZTDocumentSetModel> model;
    std::weak_ptr<ZTDocumentManager> manager;
};

// One reading of the enumerator: rows consumed so far, rows left in the page, and all matches.
struct SCounts {
    int32_t position = 0;
    int32_t remaining = 0;
    int32_t total = 0;
};

// The three getters run in one callback, so the end handlers decide and report from a single
// reading, not from values taken at different moments.
SCounts CountsOf(ZTDocumentManager* manager, ZTDocumentEnumerator* enumerator) {
    return CountsUnderLock<SCounts>(manager, enumerator, [](ZTDocumentEnumerator& from, SCounts& counts) {
        counts.position = from.GetPosition();
        counts.remaining = from.GetRemainingInPage();
        counts.total = from.GetTotalCount();
    });
}

} // namespace

// Each Start function packs what its job needs into an event, the body answers through that event
// and a result code, and the end handler applies the answer to the controller. List and item
// bodies hand found documents to preload jobs, whose end handler adds them to the model. The
// id-list job fills m_findMap with record ids, and item jobs later read rows for the positions
// asked for. Tag, list, id-list and item jobs start through StartWithOpen, and their end handlers
// give that open back with CloseCatalog on every path where a manager is present.
struct ZTDocumentSetController::Jobs {
    using Shared = std::shared_ptr<SJobShared>;

    // ---- launching ----

    static ZTEvent Arguments(C& self, const std::shared_ptr<ZTDocumentSetModel>& model,
                             const std::shared_ptr<ZTDocumentEnumerator>& enumerator) {
        // Callers have already checked that model is not null, since its manager is asked for
        // here.
        ZTEvent event;
        event.GetParameters().SetValue(kDocSetParamEnumerator.Get(), enumerator);
        // The controller travels as a weak pointer, so a waiting job does not prolong its life.
        event.GetParameters().SetValue(kDocSetParamController.Get(), std::weak_ptr<ZTController>(self.GetSelf()));
        event.GetParameters().SetValue(kDocSetParamModel.Get(),
                                       std::make_shared<SJobModel>(SJobModel{model, model->GetManager()}));
        return event;
    }

    static void StartTag(C& self, const std::shared_ptr<ZTDocumentEnumerator>& enumerator) {
        auto model = self.GetTypedModel();
        if (!model || !enumerator || !model->GetManager()) return;
        ZTEvent arguments = Arguments(self, model, enumerator);
        // The flags are copied as a value because TagBody has no access to the controller's
        // m_flags.
        arguments.GetParameters().SetUnsignedValue(kDocSetParamFlags.Get(), self.m_flags);
        self.StartWithOpen(*model->GetManager(), arguments, &TagBody, &TagEnded, self.m_tagJobs);
    }

    static void StartList(C& self, const std::shared_ptr<ZTDocumentEnumerator>& enumerator) {
        auto model = self.GetTypedModel();
        if (!model || !enumerator || !model->GetManager()) return;
        ZTEvent arguments = Arguments(self, model, enumerator);
        // The lambda holds its own reference to the shared state, so ListBody can use it without
        // touching the controller.
        const Shared shared = self.m_shared;
        self.StartWithOpen(*model->GetManager(), arguments, [shared](ZTEvent& e) { ListBody(shared, e); }, &ListEnded,
                      self.m_listJobs);
    }

    static void StartIdList(C& self, const std::shared_ptr<ZTDocumentEnumerator>& enumerator) {
        auto model = self.GetTypedModel();
        if (!model || !enumerator || !model->GetManager()) return;
        ZTEvent arguments = Arguments(self, model, enumerator);
        // The vector is created empty here, filled by IdListBody and read by IdListEnded, all
        // through the same shared pointer.
        arguments.GetParameters().SetValue(kDocSetParamRecordIds.Get(), std::make_shared<IdVector>());
        self.StartWithOpen(*model->GetManager(), arguments, &IdListBody, &IdListEnded, self.m_listJobs);
    }

    // Item jobs are entered in m_listJobs beside the list and id-list jobs, so a test of that set
    // for empty covers all three kinds.
    static void StartItem(C& self, const std::shared_ptr<ZTDocumentEnumerator>& enumerator,
                          const std::vector<int32_t>& positions) {
        auto requests = std::make_shared<FindParams>();
        // Positions outside the map are dropped: with three entries, the positions -1, 0, 2 and 3
        // leave requests for 0 and 2. Each request shares its map entry, so the body needs no
        // access to m_findMap, which IdListEnded may clear and refill meanwhile, and a serial
        // written by ReadRow shows up in the map itself.
        for (int32_t index : positions)
            if (index >= 0 && size_t(index) < self.m_findMap->size())
                requests->push_back(
                    std::make_shared<SFindNumberThreadParam>(SFindNumberThreadParam{index, (*self.m_findMap)[size_t(index)]}));
        auto model = self.GetTypedModel();
        if (requests->empty() || !model || !model->GetManager() || !enumerator) return;
        ZTEvent arguments = Arguments(self, model, enumerator);
        arguments.GetParameters().SetValue(kDocSetParamItemRequests.Get(), requests);
        const Shared shared = self.m_shared;
        self.StartWithOpen(*model->GetManager(), arguments, [shared](ZTEvent& e) { ItemBody(shared, e); }, &ItemEnded,
                      self.m_listJobs);
    }

    // On the calling job's thread; the preload job serves the model its caller was started for.
    static void StartPreload(const Shared& shared, const ZTEvent& caller, Items&& items) {
        // The caller's SJobModel is passed on unchanged, not built anew from the controller, so
        // ApplicableModel judges the preload job by the model its search began with. If that model
        // is already gone, no job starts and the items are dropped.
        std::shared_ptr<SJobModel> jobModel;
        std::shared_ptr<ZTDocumentEnumerator> enumerator;
        if (!ReadParameter(caller, kDocSetParamModel, jobModel) || jobModel->model.expired()) return;
        ReadParameter(caller, kDocSetParamEnumerator, enumerator);
        ZTEvent arguments;
        arguments.GetParameters().SetValue(kDocSetParamModel.Get(), jobModel);
        arguments.GetParameters().SetValue(kDocSetParamEnumerator.Get(), enumerator);
        arguments.GetParameters().SetValue(kDocSetParamResultItems.Get(), std::make_shared<Items>(std::move(items)));
        // No manager is passed and no open is taken for this job, which is why PreloadEnded has no
        // CloseCatalog.
        StartLoadJob(*shared, shared->controller, &PreloadBody, &PreloadEnded, arguments);
    }

    // ---- common end steps ----

    // The job's model when results may be applied: a normal end, no restart pending, the same model.
    static std::shared_ptr<ZTDocumentSetModel> ApplicableModel(C& self, const ZTEvent& report) {
        // While a restart is pending, even a job that ended normally has its result discarded,
        // because it belongs to the search about to be replaced.
        if (self.m_restartPending != 0 || ZTJob::GetResultCode(report) != kCodeDone) return nullptr;
        std::shared_ptr<SJobModel> started;
        if (!ReadParameter(report, kDocSetParamModel, started)) return nullptr;
        auto model = self.GetTypedModel();
        // A model exchanged while the job ran fails this comparison, so rows of the old search do
        // not end up in the new model. The test for null comes first because an expired weak
        // pointer would otherwise equal a missing current model.
        return model && started->model.lock() == model ? model : nullptr;
    }



    // The last block of a run: the stale entries go, and the hook learns the run has ended.
    static void Finish(C& self, ZTDocumentSetModel& model, const SCounts& counts) {
        // ItemEnded finishes a run only while this is set, so clearing it keeps a later item job
        // from ending the same run again. EndUpdate comes before the hook, which therefore sees
        // the model in its final state.
        self.m_lastBlockOwed = 0;
        model.EndUpdate();
        self.OnResultsAdded(SSearchResultDocumentBlock{std::make_shared<Items>(), 1, counts.position, counts.remaining,
                                                       counts.total});
    }

    // ---- tag job ----

    static void TagBody(ZTEvent& event) {
        if (CancelRequested()) return ZTJob::SetResultCode(event, kCodeStopped);
        std::shared_ptr<ZTDocumentEnumerator> enumerator;
        std::shared_ptr<SJobModel> jobModel;
        uint32_t flags = 0;
        // All three values are required; if one is absent the job ends with kCodeMissing and
        // TagEnded delivers nothing.
        if (!ReadParameter(event, kDocSetParamEnumerator, enumerator) || !ReadParameter(event, kDocSetParamModel, jobModel) ||
            !event.GetParameters().GetUIntValue(kDocSetParamFlags.Get(), flags))
            return ZTJob::SetResultCode(event, kCodeMissing);
        CollectAndPairTags<SSearchResultDocumentTagItem, SSearchResultDocumentSystemTagItem>(
            event, *enumerator, flags, enumerator->HasTagOrWordConditions(), true, [](ZTSystemTagItemList&) {},
            kDocSetParamTagItems, kDocSetParamSystemTagItems);
    }

    static void TagEnded(C& self, ZTEvent& report) {
        // The open is returned before the result is looked at, so a stopped or failed tag job
        // gives it back too.
        if (auto manager = self.CurrentManager()) self.CloseCatalog(*manager);
        RemoveJobId(self.m_tagJobs, ZTJob::GetJobId(report));
        std::shared_ptr<ZTDocumentEnumerator> enumerator;
        // The enumerator is read just to confirm that the report carries one. When the tags are
        // delivered the handler returns without CheckIdle; every other outcome goes there.
        if (ApplicableModel(self, report) && ReadParameter(report, kDocSetParamEnumerator, enumerator)) {
            std::shared_ptr<SearchResultDocumentTagItems> tags;
            std::shared_ptr<SearchResultDocumentSystemTagItems> systemTags;
            report.GetParameters().GetValue(kDocSetParamTagItems.Get(), tags);
            report.GetParameters().GetValue(kDocSetParamSystemTagItems.Get(), systemTags);
            return self.OnTagsCounted(tags, systemTags);
        }
        self.CheckIdle();
    }

    // ---- list job (one chunk) ----

    // A batch of four: its first three go to a preload job, the fourth stays.
    static void HandOverThree(const Shared& shared, const ZTEvent& event, Items& batch) {
        StartPreload(shared, event, TakeBatch(batch));
    }

    // Reads up to four documents and then ends; ListEnded starts the next chunk on the same
    // enumerator, which carries on from its position. With six matches that all give documents,
    // the first chunk starts preload jobs of three and one, and the second a single job of two.
    static void ListBody(const Shared& shared, ZTEvent& event) {
        if (CancelRequested()) return ZTJob::SetResultCode(event, kCodeStopped);
        std::shared_ptr<ZTDocumentEnumerator> enumerator;
        std::shared_ptr<SJobModel> jobModel;
        if (!ReadParameter(event, kDocSetParamEnumerator, enumerator) || !ReadParameter(event, kDocSetParamModel, jobModel))
            return ZTJob::SetResultCode(event, kCodeMissing);
        // The locked pointer keeps the manager alive until the body returns.
        auto manager = jobModel->manager.lock();
        if (!manager) return ZTJob::SetResultCode(event, kCodeMissing);
        Items batch;
        for (;;) {
            if (CancelRequested()) return ZTJob::SetResultCode(event, kCodeStopped);
            ZTDocumentModifier record;
            int32_t index = 0;
            {
                // A close for a writer cannot come between the check and the read.
                ZTAutoCriticalSection guard(manager->GetConnections().GetLock());
                // A connection closed in the meantime ends the job as stopped, so ListEnded starts
                // no further chunk from it.
                if (!manager->IsReadOnlyOpen()) return ZTJob::SetResultCode(event, kCodeStopped);
                // Any answer but 1 ends the reading; documents already in the batch are still
                // handed over below.
                if (enumerator->Next(record, false) != 1) break;
                // The position counts rows already read, so the first row, read at position 1,
                // gets index 0.
                index = enumerator->GetPosition() - 1;
            }
            // The model is made after the lock is released. A row without a document is left out
            // but has used up its position, so the indexes in a batch can have gaps.
            if (auto document = manager->MakeModel(record, false))
                batch.push_back(std::make_shared<SSearchResultDocumentItem>(SSearchResultDocumentItem{document, index, 0}));
            if (batch.size() == kBatch + 1) {
                if (CancelRequested()) return ZTJob::SetResultCode(event, kCodeStopped);
                HandOverThree(shared, event, batch);
                break;
            }
        }
        if (CancelRequested()) return ZTJob::SetResultCode(event, kCodeStopped);
        // What is left is the one document kept back after a full batch, or the one to three read
        // before the rows ran out.
        if (!batch.empty()) StartPreload(shared, event, std::move(batch));
        ZTJob::SetResultCode(event, kCodeDone);
    }

    static void ListEnded(C& self, ZTEvent& report) {
        const auto manager = self.CurrentManager();
        // The id goes before the checks below, so m_listJobs being empty means that no other list,
        // id-list or item job is left.
        RemoveJobId(self.m_listJobs, ZTJob::GetJobId(report));
        auto model = ApplicableModel(self, report);
        std::shared_ptr<ZTDocumentEnumerator> enumerator;
        if (!model || !ReadParameter(report, kDocSetParamEnumerator, enumerator)) {
            if (manager) self.CloseCatalog(*manager);
            return self.CheckIdle();
        }
        // These counts choose the way on. Position 4 with 2 remaining starts another chunk;
        // position 6 with 0 remaining starts none and leaves the end of the run to the last
        // preload job, if one is still there; position 0 means no row was found and the run ends
        // at once.
        const SCounts counts = CountsOf(manager.get(), enumerator.get());
        // The next chunk takes its open before this one gives its own back, so the catalog stays open from
        // the first row of the search to the last.
        if (counts.position > 0 && counts.remaining > 0) StartList(self, enumerator);
        if (manager) self.CloseCatalog(*manager);
        // Nothing matched, or the last rows made no document and no preload job is left to end the run.
        if (counts.position == 0 || (counts.remaining == 0 && self.LoadJobsEmpty() && self.m_listJobs.empty()))
            Finish(self, *model, counts);
    }

    // ---- id-list job ----

    static void IdListBody(ZTEvent& event) {
        if (CancelRequested()) return ZTJob::SetResultCode(event, kCodeStopped);
        std::shared_ptr<ZTDocumentEnumerator> enumerator;
        std::shared_ptr<IdVector> ids;
        std::shared_ptr<SJobModel> jobModel;
        if (!ReadParameter(event, kDocSetParamEnumerator, enumerator) || !ReadParameter(event, kDocSetParamRecordIds, ids) ||
            !ReadParameter(event, kDocSetParamModel, jobModel))
            return ZTJob::SetResultCode(event, kCodeMissing);
        auto manager = jobModel->manager.lock();
        if (!manager) return ZTJob::SetResultCode(event, kCodeMissing);
        {
            // The lock spans both the check and the read, so the connection cannot be closed under
            // its holder while the ids are fetched.
            ZTAutoCriticalSection guard(manager->GetConnections().GetLock());
            if (!manager->IsReadOnlyOpen()) return ZTJob::SetResultCode(event, kCodeStopped);
            enumerator->GetPageIds(*ids, false);
        }
        // A cancel that arrives during the read is caught here; the ids are then ignored, as
        // ApplicableModel accepts kCodeDone alone.
        ZTJob::SetResultCode(event, CancelRequested() ? kCodeStopped : kCodeDone);
    }

    static void IdListEnded(C& self, ZTEvent& report) {
        const auto manager = self.CurrentManager();
        if (manager) self.CloseCatalog(*manager);
        RemoveJobId(self.m_listJobs, ZTJob::GetJobId(report));
        auto model = ApplicableModel(self, report);
        std::shared_ptr<ZTDocumentEnumerator> enumerator;
        std::shared_ptr<IdVector> ids;
        if (!model || !ReadParameter(report, kDocSetParamEnumerator, enumerator) || !ReadParameter(report, kDocSetParamRecordIds, ids))
            return self.CheckIdle();
        // The map is rebuilt so that its index is the result position: ids 12 and 7 become entries
        // 0 and 1. The serial stays -1 until ReadRow has read the row.
        self.m_findMap->clear();
        for (int32_t id : *ids) self.m_findMap->push_back(std::make_shared<SSearchFindNumberMap>(-1, id));
        // Just the number of results is known at this point; the documents follow when positions
        // are asked for through RequestItems or LoadItemsNow.
        self.OnResultCountKnown(int32_t(self.m_findMap->size()));
        // An empty result has no positions to request, so no item or preload job would come to end
        // the run.
        if (self.m_findMap->empty()) Finish(self, *model, CountsOf(manager.get(), enumerator.get()));
    }

    // ---- item job ----

    // The document of a map entry's row, its serial written into the entry; closed when a suspend has
    // closed the read-only connection.
    static std::shared_ptr<ZTDocumentModel> ReadRow(ZTDocumentManager& manager, SSearchFindNumberMap& entry,
                                                    bool& closed) {
        // A null answer has two meanings that callers must tell apart: with closed set, further
        // reads are pointless; without it, this one row is missing or gave no document and the
        // next may still be read.
        ZTDocumentModifier record;
        {
            ZTAutoCriticalSection guard(manager.GetConnections().GetLock());
            if (!manager.IsReadOnlyOpen()) {
                closed = true;
                return nullptr;
            }
            if (ReadDocumentRowById(manager.GetOpenConnection(), record, entry.recordId) != 1) return nullptr;
        }
        auto document = manager.MakeModel(record, false);
        // PreloadEnded passes the loaded document's serial to the lookup in the map, so an entry
        // needs its serial before the item reaches that handler.
        if (document) entry.serial = document->GetSerialNumber();
        return document;
    }

    // The loaded item added to the model, or its document kept as unreadable.
    static void Collect(ZTDocumentSetModel& model, const std::shared_ptr<SSearchResultDocumentItem>& item,
                        Items& collected, ZTDocumentManager::ModelList& unreadable) {
        // Unreadable documents are gathered and not released here; both callers pass the whole
        // list to ReleaseModels after their loop.
        if (!item->document->IsCatalogDocumentLoaded()) {
            unreadable.push_back(item->document);
            return;
        }
        // The growth of the count tells whether the document was new: from 5 to 6 sets added to 1,
        // while a count that stays at 5 leaves it 0. The item is reported in both cases.
        const int32_t before = model.GetResultCount();
        model.AddResult(item->document);
        if (model.GetResultCount() > before) item->added = 1;
        collected.push_back(item);
    }

    static void ItemBody(const Shared& shared, ZTEvent& event) {
        if (CancelRequested()) return ZTJob::SetResultCode(event, kCodeStopped);
        std::shared_ptr<SJobModel> jobModel;
        std::shared_ptr<FindParams> requests;
        if (!ReadParameter(event, kDocSetParamModel, jobModel) || !ReadParameter(event, kDocSetParamItemRequests, requests))
            return ZTJob::SetResultCode(event, kCodeMissing);
        auto manager = jobModel->manager.lock();
        if (!manager) return ZTJob::SetResultCode(event, kCodeMissing);
        Items batch;
        for (const auto& request : *requests) {
            // The skip state is asked for each request just before its row is read, so a position
            // skipped while the job runs costs no read.
            if (!request || !request->map || IsSkipped(*shared, request->index)) continue;
            bool closed = false;
            auto document = ReadRow(*manager, *request->map, closed);
            // A suspend closed the catalog: what was found is still delivered.
            if (closed) break;
            if (!document) continue;
            batch.push_back(
                std::make_shared<SSearchResultDocumentItem>(SSearchResultDocumentItem{document, request->index, 0}));
            // The document kept back opens the next batch. Ten rows found are handed over after
            // the fourth, seventh and tenth, three at a time, and the last one goes out below.
            if (batch.size() == kBatch + 1) {
                if (CancelRequested()) return ZTJob::SetResultCode(event, kCodeStopped);
                HandOverThree(shared, event, batch);
            }
        }
        if (CancelRequested()) return ZTJob::SetResultCode(event, kCodeStopped);
        if (!batch.empty()) StartPreload(shared, event, std::move(batch));
        ZTJob::SetResultCode(event, kCodeDone);
    }

    static void ItemEnded(C& self, ZTEvent& report) {
        const auto manager = self.CurrentManager();
        if (manager) self.CloseCatalog(*manager);
        RemoveJobId(self.m_listJobs, ZTJob::GetJobId(report));
        // A pending restart or an abnormal end finishes nothing and goes to CheckIdle.
        if (self.m_restartPending != 0 || ZTJob::GetResultCode(report) != kCodeDone) return self.CheckIdle();
        auto model = ApplicableModel(self, report);
        // This covers an item job whose rows were all skipped or missing: it started no preload
        // job that could report the last block. If any load job or list job is left, the end is
        // left to it.
        if (model && self.m_lastBlockOwed && self.LoadJobsEmpty() && self.m_listJobs.empty())
            Finish(self, *model, CountsOf(manager.get(), self.m_enumerator.get()));
    }

    // ---- preload job ----

    static void PreloadBody(ZTEvent& event) {
        if (CancelRequested()) return ZTJob::SetResultCode(event, kCodeStopped);
        std::shared_ptr<Items> items;
        if (!ReadParameter(event, kDocSetParamResultItems, items)) return ZTJob::SetResultCode(event, kCodeMissing);
        for (const auto& item : *items) {
            // The call is made for its effect and the result is ignored; Collect later asks
            // whether the document was loaded. The cancel check after each item limits the delay
            // to one document.
            if (item && item->document) item->document->GetCatalogDocument();
            if (CancelRequested()) return ZTJob::SetResultCode(event, kCodeStopped);
        }
        ZTJob::SetResultCode(event, kCodeDone);
    }

    static void PreloadEnded(C& self, ZTEvent& report) {
        // The job takes itself off first, so preloadsEmpty speaks of the other preload jobs and
        // can feed the last-block decision.
        const bool preloadsEmpty = self.RemoveLoadJob(ZTJob::GetJobId(report));
        auto model = ApplicableModel(self, report);
        std::shared_ptr<Items> items;
        if (!model || !ReadParameter(report, kDocSetParamResultItems, items)) return self.CheckIdle();
        const auto manager = model->GetManager();
        const SCounts counts = CountsOf(manager.get(), self.m_enumerator.get());
        const int32_t finished = self.IsLastBlock(preloadsEmpty, counts.remaining);
        auto collected = std::make_shared<Items>();
        ZTDocumentManager::ModelList unreadable;
        for (const auto& item : *items) {
            if (!item || !item->document) continue;
            // In an id-list search the position is looked up by serial in the current map, with
            // the item's own index as the other input. A negative answer means the item has no
            // place in the results, and it is passed over.
            const int32_t index = LoadedItemPosition(self.m_flags & kSearchFlagIdList, *self.m_findMap,
                                                     &SSearchFindNumberMap::serial,
                                                     item->document->GetSerialNumber(), item->index);
            if (index < 0) continue;
            item->index = index;
            Collect(*model, item, *collected, unreadable);
        }
        // The report shares this list, so clearing it drops those references to the documents
        // before the unreadable ones go to ReleaseModels.
        items->clear();
        if (!unreadable.empty() && manager) manager->ReleaseModels(unreadable);
        // As in Finish, the model's update ends before the hook receives the finished block.
        if (finished) model->EndUpdate();
        self.OnResultsAdded(SSearchResultDocumentBlock{collected, finished, counts.position, counts.remaining, counts.total});
    }
};

void ZTDocumentSetController::RecountTags() {
    // A job ending while the restart is still pending would have its counts thrown away by
    // ApplicableModel.
    if (m_restartPending == 0) Jobs::StartTag(*this, m_enumerator);
}

void ZTDocumentSetController::RequestItems(const std::vector<int32_t>& positions) {
    // The skip marks are lifted before the job starts, since ItemBody would otherwise pass over
    // the very positions requested.
    UnskipItems(positions);
    if (m_restartPending == 0) Jobs::StartItem(*this, m_enumerator, positions);
}

// Reads and loads on the calling thread, without a job. It answers 0 when there is nothing to work
// on or the user cancelled, and otherwise 1, even if no row gave a document.
int32_t ZTDocumentSetController::LoadItemsNow(const std::vector<int32_t>& positions,
                                              const std::shared_ptr<ZTProgress>& progress) {
    auto model = GetTypedModel();
    auto manager = model ? model->GetManager() : nullptr;
    if (positions.empty() || !model || !manager) return 0;
    auto collected = std::make_shared<Items>();
    ZTDocumentManager::ModelList unreadable;
    bool cancelled = false;
    ReadRowsNow(*manager, positions, progress, *m_findMap, cancelled,
                [&](SSearchFindNumberMap& entry, int32_t index, bool& closed) {
                    auto document = Jobs::ReadRow(*manager, entry, closed);
                    if (!document) return;
                    // Loading here takes the place of the preload job, so Collect can sort the
                    // document at once into loaded or unreadable.
                    document->GetCatalogDocument();
                    Jobs::Collect(*model,
                                  std::make_shared<SSearchResultDocumentItem>(SSearchResultDocumentItem{document, index, 0}),
                                  *collected, unreadable);
                });
    if (!unreadable.empty()) manager->ReleaseModels(unreadable);
    // Items collected before a cancel are still reported, although the answer is then 0.
    if (!collected->empty()) {
        const SCounts counts = CountsOf(manager.get(), m_enumerator.get());
        const int32_t finished = LoadJobsEmpty() && counts.remaining == 0 ? 1 : 0;
        OnResultsAdded(SSearchResultDocumentBlock{collected, finished, counts.position, counts.remaining, counts.total});
    }
    return cancelled ? 0 : 1;
}

void ZTDocumentSetController::StartSearch() {
    // The lambdas read m_enumerator when they are called, not when they are created. RunSearch is
    // given both ways of listing, by ids or by chunks.
    RunSearch(
        m_enumerator, *m_findMap, [this] { OnSearchStarted(); }, [this] { Jobs::StartTag(*this, m_enumerator); },
        [this] { Jobs::StartIdList(*this, m_enumerator); }, [this] { Jobs::StartList(*this, m_enumerator); });
}

} // namespace Zantor
