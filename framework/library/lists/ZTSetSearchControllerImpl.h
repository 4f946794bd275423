/*
 * Runs a controller's searches as background jobs over a read-only catalog and starts them again
 * after a cancel or a catalog write. RunSearch opens the catalog and starts the tag, list or
 * id-list work; jobs started through StartWithOpen add a nested open of their own, and
 * StartLoadJob lets a running job start further ones. Job ids stay listed after a cancel, and
 * CheckIdle sends the idle event once the lists are empty and no suspend holds, upon which
 * OnIdleEvent runs a pending restart. The load list is shared with job threads and guarded by
 * jobLock, the skip list by skipLock.
 */
#pragma once
// The bodies of ZTSetSearchControllerT; included by the controllers' sources only, where the manager and
// the controller are complete.
#include <algorithm>

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTEventSender.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/lists/ZTSetSearchController.h"

namespace Zantor {

// The idle identifier is kept by reference, so it must outlive the controller.
template <class D, class Mo, class Ma, class E>
ZTSetSearchControllerT<D, Mo, Ma, E>::ZTSetSearchControllerT(const ZTIdentifier& idleEvent)
    : m_shared(std::make_shared<SJobShared>()), m_idleEvent(idleEvent) {
    m_idleConnection =
        this->GetEventSender().ConnectKind([this](ZTEvent& event) { return OnIdleEvent(event); }, m_idleEvent.Get());
}

template <class D, class Mo, class Ma, class E>
void ZTSetSearchControllerT<D, Mo, Ma, E>::CancelAll() {
    for (uint64_t id : m_tagJobs) searchjobs::RequestCancelQuietly(id);
    // The list jobs are asked before the load list is locked. A list job that lists a load job
    // after the loop below then finds its own cancel and passes it on in StartLoadJob, so that no
    // load job slips between the two.
    for (uint64_t id : m_listJobs) searchjobs::RequestCancelQuietly(id);
    ZTAutoCriticalSection guard(m_shared->jobLock);
    for (uint64_t id : m_shared->loadJobs) searchjobs::RequestCancelQuietly(id);
}

template <class D, class Mo, class Ma, class E>
void ZTSetSearchControllerT<D, Mo, Ma, E>::StopForDestruction() {
    // Completions find the controller gone and apply nothing.
    CancelAll();
    if (m_openCount > 0)
        if (auto manager = m_openManager.lock()) {
            // With the count at zero, a later CloseCatalog returns at its first check and the
            // manager is not closed twice.
            m_openCount = 0;
            ZTAutoCriticalSection guard(manager->GetConnections().GetLock());
            manager->CloseReadOnly();
        }
    // The connected handlers hold a plain pointer to this controller, so they must go before it
    // does.
    m_connections.DisconnectAll();
}

template <class D, class Mo, class Ma, class E>
void ZTSetSearchControllerT<D, Mo, Ma, E>::RebindModel(std::initializer_list<ZTIdentifier*> kinds) {
    m_connections.DisconnectAll();
    // A write begin of the model before would otherwise block the opens until an end that never comes.
    m_writer.End();
    auto model = this->GetTypedModel();
    {
        // Job threads may be using the shared part while the model changes, so it is rebound under
        // its lock.
        ZTAutoCriticalSection guard(m_shared->jobLock);
        m_shared->Bind(model);
        // Until the first rebind this weak reference is empty, and a job launched with it could
        // not reach the controller.
        m_shared->controller = std::static_pointer_cast<D>(this->GetSelf());
    }
    if (model)
        for (ZTIdentifier* kind : kinds)
            m_connections.Add(model->GetEventSender().ConnectKind(
                [this](ZTEvent& event) { return static_cast<D&>(*this).OnModelEvent(event); }, kind->Get()));
    // The base runs without a model too; then no model events are connected.
    ZTControllerT<Mo>::OnModelChanged();
}

template <class D, class Mo, class Ma, class E>
void ZTSetSearchControllerT<D, Mo, Ma, E>::SkipItems(const std::vector<int32_t>& positions) {
    ZTAutoCriticalSection guard(m_shared->skipLock);
    m_shared->skipList.insert(m_shared->skipList.end(), positions.begin(), positions.end());
}

// Takes out one occurrence for each position given, as SkipItems appends without looking for
// duplicates. From 4, 4, 7, unskipping 4 leaves 4, 7, and position 4 is still skipped until it is
// unskipped again.
template <class D, class Mo, class Ma, class E>
void ZTSetSearchControllerT<D, Mo, Ma, E>::UnskipItems(const std::vector<int32_t>& positions) {
    ZTAutoCriticalSection guard(m_shared->skipLock);
    auto& skip = m_shared->skipList;
    for (int32_t position : positions) {
        const auto at = std::find(skip.begin(), skip.end(), position);
        if (at != skip.end()) skip.erase(at);
    }
}

template <class D, class Mo, class Ma, class E>
void ZTSetSearchControllerT<D, Mo, Ma, E>::ClearSkipList() {
    ZTAutoCriticalSection guard(m_shared->skipLock);
    m_shared->skipList.clear();
}

template <class D, class Mo, class Ma, class E>
bool ZTSetSearchControllerT<D, Mo, Ma, E>::IsSkipped(SJobShared& shared, int32_t position) {
    ZTAutoCriticalSection guard(shared.skipLock);
    return std::find(shared.skipList.begin(), shared.skipList.end(), position) != shared.skipList.end();
}

// Counts listed ids, which includes cancelled jobs whose end has not been handled yet.
template <class D, class Mo, class Ma, class E>
size_t ZTSetSearchControllerT<D, Mo, Ma, E>::GetRunningJobCount() {
    ZTAutoCriticalSection guard(m_shared->jobLock);
    return m_tagJobs.size() + m_listJobs.size() + m_shared->loadJobs.size();
}

template <class D, class Mo, class Ma, class E>
bool ZTSetSearchControllerT<D, Mo, Ma, E>::AllJobListsEmpty() {
    return GetRunningJobCount() == 0;
}

template <class D, class Mo, class Ma, class E>
bool ZTSetSearchControllerT<D, Mo, Ma, E>::LoadJobsEmpty() {
    ZTAutoCriticalSection guard(m_shared->jobLock);
    return m_shared->loadJobs.empty();
}

// The removal and the test share one lock, so a job thread cannot list a new load job between them
// and make the answer stale within the call.
template <class D, class Mo, class Ma, class E>
bool ZTSetSearchControllerT<D, Mo, Ma, E>::RemoveLoadJob(uint64_t id) {
    ZTAutoCriticalSection guard(m_shared->jobLock);
    searchjobs::RemoveJobId(m_shared->loadJobs, id);
    return m_shared->loadJobs.empty();
}

template <class D, class Mo, class Ma, class E>
int32_t ZTSetSearchControllerT<D, Mo, Ma, E>::IsLastBlock(bool loadsEmpty, int32_t remaining) {
    // A job still reading rows will hand over more, or end the run itself.
    const int32_t last = loadsEmpty && remaining == 0 && m_listJobs.empty() ? 1 : 0;
    // Written anew on each call. With no loads left, nothing remaining and one list job listed,
    // the result is 0 and the block is owed; with 20 rows remaining, both are 0.
    m_lastBlockOwed = !last && loadsEmpty && remaining == 0 ? 1 : 0;
    return last;
}

template <class D, class Mo, class Ma, class E>
std::shared_ptr<Ma> ZTSetSearchControllerT<D, Mo, Ma, E>::CurrentManager() {
    auto model = this->GetTypedModel();
    return model ? model->GetManager() : nullptr;
}

template <class D, class Mo, class Ma, class E>
void ZTSetSearchControllerT<D, Mo, Ma, E>::StartWithOpen(Ma& manager, const ZTEvent& arguments, JobFunction body,
                                                         void (*completion)(D&, ZTEvent&),
                                                         std::vector<uint64_t>& list) {
    // After a successful launch this open stays counted, and the job's end has to give it back
    // through CloseCatalog unless a suspend has already reset the count.
    OpenCatalog(manager);
    try {
        list.push_back(searchjobs::LaunchSearchJob(m_shared->controller, std::move(body), completion, arguments));
    } catch (const std::exception&) {
        CloseCatalog(manager);
    }
}

template <class D, class Mo, class Ma, class E>
void ZTSetSearchControllerT<D, Mo, Ma, E>::StartLoadJob(SJobShared& shared, const std::weak_ptr<D>& controller,
                                                        JobFunction body, void (*completion)(D&, ZTEvent&),
                                                        const ZTEvent& arguments) {
    ZTAutoCriticalSection guard(shared.jobLock);
    uint64_t id = 0;
    try {
        id = searchjobs::LaunchSearchJob(controller, std::move(body), completion, arguments);
    } catch (const std::exception&) {
        // A failed launch lists nothing, so no later run waits for a job that does not exist.
        return;
    }
    // Listed even when the calling job is cancelled at once: the new job may run to its end before its
    // cancel reaches it, and its report must come in before the next run starts.
    shared.loadJobs.push_back(id);
    if (searchjobs::CancelRequested()) searchjobs::RequestCancelQuietly(id);
}

// The restart is noted only when jobs are listed; otherwise both flags keep their values. A hold
// of 1 keeps CheckIdle quiet until WriteEnded, while 0 lets the restart follow as soon as the
// lists are empty.
template <class D, class Mo, class Ma, class E>
void ZTSetSearchControllerT<D, Mo, Ma, E>::CancelJobs(int32_t hold) {
    if (!AllJobListsEmpty()) {
        m_restartPending = 1;
        m_suspended = hold;
    }
    CancelAll();
}

template <class D, class Mo, class Ma, class E>
void ZTSetSearchControllerT<D, Mo, Ma, E>::SuspendAndClose(int32_t hold) {
    CancelJobs(hold);
    if (m_openCount <= 0) return;
    // Drops all nesting at once: with three opens counted, the manager is closed once below and
    // the three late CloseCatalog calls do nothing. A new run should not open before those calls
    // are in, or they would be taken off its own count.
    m_openCount = 0;
    auto manager = m_openManager.lock();
    m_openManager.reset();
    if (!manager) return;
    // Under the manager's lock: a body inside a read finishes it first, and its next read finds the
    // catalog closed.
    ZTAutoCriticalSection guard(manager->GetConnections().GetLock());
    manager->CloseReadOnly();
}

template <class D, class Mo, class Ma, class E>
void ZTSetSearchControllerT<D, Mo, Ma, E>::OpenCatalog(Ma& manager) {
    // The weak reference is taken from the model because the argument is a plain reference, so
    // callers must pass the model's current manager.
    if (searchjobs::OpenNested(manager, m_openCount, m_writer))
        if (auto model = this->GetTypedModel()) m_openManager = model->GetManager();
}

template <class D, class Mo, class Ma, class E>
void ZTSetSearchControllerT<D, Mo, Ma, E>::CloseCatalog(Ma& manager) {
    if (m_openCount <= 0) return;
    // Closes the manager at the last level only: a count of 2 goes to 1 and the catalog stays open
    // for the other holder.
    if (--m_openCount > 0) return;
    m_openManager.reset();
    ZTAutoCriticalSection guard(manager.GetConnections().GetLock());
    manager.CloseReadOnly();
}

// Has an effect only after the ended job's id has left its list. The event may be sent with no
// restart pending, and OnIdleEvent then starts nothing.
template <class D, class Mo, class Ma, class E>
void ZTSetSearchControllerT<D, Mo, Ma, E>::CheckIdle() {
    if (m_suspended == 0 && AllJobListsEmpty()) {
        ZTEvent idle(m_idleEvent.Get());
        this->SendEvent(idle);
    }
}

template <class D, class Mo, class Ma, class E>
uint32_t ZTSetSearchControllerT<D, Mo, Ma, E>::OnIdleEvent(ZTEvent& event) {
    if (event.GetKind() != m_idleEvent.Get()) return 0;
    if (m_restartPending == 1) {
        // Cleared before the search, since a run that cannot open the catalog sets it again;
        // clearing it afterwards would lose that restart.
        m_restartPending = 0;
        static_cast<D&>(*this).SearchAgain();
    }
    return 1;
}

template <class D, class Mo, class Ma, class E>
void ZTSetSearchControllerT<D, Mo, Ma, E>::WriteBegan() {
    m_writer.Begin();
    SuspendAndClose(1);
}

template <class D, class Mo, class Ma, class E>
void ZTSetSearchControllerT<D, Mo, Ma, E>::WriteEnded() {
    // Ended first, because CheckIdle may start a search at once and that search has to open the
    // catalog. If cancelled jobs are still listed, CheckIdle sends nothing and the restart waits
    // for a later call.
    m_writer.End();
    if (m_suspended != 1) return;
    m_suspended = 0;
    CheckIdle();
}

template <class D, class Mo, class Ma, class E>
template <class Enumerator, class FindMap, class Started, class StartTags, class StartIdList, class StartList>
void ZTSetSearchControllerT<D, Mo, Ma, E>::RunSearch(std::shared_ptr<Enumerator>& enumerator, FindMap& findMap,
                                                     Started started, StartTags startTags, StartIdList startIdList,
                                                     StartList startList) {
    auto model = this->GetTypedModel();
    if (!model) return;
    const auto manager = model->GetManager();
    if (!manager) return;
    // A search now would read no rows and empty the list: start nothing, keep the entries, and run again at
    // the write end.
    OpenCatalog(*manager);
    if (m_openCount == 0) {
        m_restartPending = 1;
        // WriteEnded resumes only from a value of 1, so without this the pending restart would not
        // be picked up there.
        m_suspended = 1;
        return;
    }
    m_suspended = 0;
    m_lastBlockOwed = 0;
    // Keeps the run's own open until the function is left, by an exception too. Jobs started
    // meanwhile nest inside it and keep the catalog open afterwards; if none starts, it is closed
    // here.
    struct SCloseAtEnd {
        ZTSetSearchControllerT& self;
        Ma& manager;
        ~SCloseAtEnd() { self.CloseCatalog(manager); }
    } closeAtEnd{*this, *manager};
    // Flags 0x103 clear the rows, start the tags and then the id list. Flags 0x2 start the tags
    // alone and leave entries, rows and skip list as they are.
    if (m_flags & kRunList) {
        model->BeginUpdate();
        findMap.clear();
        // Skipped positions index the rows just cleared and would hide unrelated rows of the new
        // result.
        ClearSkipList();
        started();
    }
    if (!enumerator) enumerator = std::make_shared<Enumerator>(manager);
    enumerator->SetAttribute(*model->GetConditions());
    if (m_flags & kRunTagsMask) startTags();
    if (m_flags & kRunList) {
        if (m_flags & kRunIdList) startIdList();
        else startList();
    }
}

template <class D, class Mo, class Ma, class E>
template <class Ids, class FindMap, class Field, class Recount>
void ZTSetSearchControllerT<D, Mo, Ma, E>::RemoveFromFindMap(ZTEvent& event, const ZTIdentifier& deletedKey,
                                                             const ZTIdentifier& emptyKey, const ZTIdentifier& idsKey,
                                                             FindMap& findMap, Field field, Recount recount) {
    uint32_t deleted = 0;
    // Entries that left the model without a deletion change neither the rows nor the tag counts.
    if (!event.GetParameters().GetUIntValue(deletedKey.Get(), deleted) || !deleted) return;
    if (!(m_flags & kRunIdList)) return recount();
    uint32_t empty = 0;
    event.GetParameters().GetUIntValue(emptyKey.Get(), empty);
    if (empty) {
        findMap.clear();
    } else {
        std::shared_ptr<Ids> ids;
        if (!event.GetParameters().GetValue(idsKey.Get(), ids) || !ids) return;
        for (int32_t id : *ids) {
            const auto at = std::find_if(findMap.begin(), findMap.end(),
                                         [&](const auto& entry) { return entry && (*entry).*field == id; });
            // Erases the first match for each id; an id without a row is passed over.
            if (at != findMap.end()) findMap.erase(at);
        }
    }
    // Erasing shifts the rows behind it: once row 2 is gone, old row 5 is row 4, so stored
    // positions no longer fit.
    ClearSkipList();
    recount();
    static_cast<D&>(*this).OnResultCountKnown(int32_t(findMap.size()));
}

template <class D, class Mo, class Ma, class E>
template <class FindMap, class Row>
size_t ZTSetSearchControllerT<D, Mo, Ma, E>::ReadRowsNow(Ma& manager, const std::vector<int32_t>& positions,
                                                        const std::shared_ptr<ZTProgress>& progress,
                                                        FindMap& findMap, bool& cancelled, Row row) {
    // Continues from the progress's present position, so successive calls add up: starting at 10,
    // three positions gone through leave it at 13.
    int64_t counter = progress ? progress->GetPosition() : 0;
    size_t done = 0;
    cancelled = false;
    OpenCatalog(manager);
    for (int32_t position : positions) {
        if (progress) {
            if (ProgressIsCancelled(progress)) {
                cancelled = true;
                break;
            }
            ProgressSetPosition(progress, counter);
        }
        // A position outside the rows is not read but still counts. With 10 rows, positions 3, 99
        // and 5 read two rows and return 3.
        if (position >= 0 && size_t(position) < findMap.size()) {
            bool closed = false;
            row(*findMap[size_t(position)], position, closed);
            // Leaves before the counters move, so the position at which the catalog was found
            // closed is not counted.
            if (closed) break;
        }
        ++counter;
        ++done;
    }
    // After a suspend the count is already zero and this does nothing.
    CloseCatalog(manager);
    ProgressSetPosition(progress, counter);
    return done;
}

} // namespace Zantor
