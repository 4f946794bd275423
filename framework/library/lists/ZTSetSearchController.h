#pragma once
// What the document and material set controllers share about their searches: the job lists, the restart
// and suspend state, the nested read-only open of the catalog on behalf of the jobs, the skip list, the
// idle event that starts a pending search again, and the suspend for a write of the catalog. Derived is
// the controller; Extra is what its job bodies share with it beyond this. The bodies are in
// ZTSetSearchControllerImpl.h, instantiated once in each controller's source.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTCriticalSection.h"
#include "framework/library/lists/SearchJobSupport.h"
#include "framework/ui/view/ZTController.h"
#include "framework/ui/view/ZTSignalConnectionList.h"

namespace Zantor {

class ZTEvent;
class ZTProgress;

namespace searchjobs {

// Job bodies that share nothing beyond the common part.
struct SNoSharedExtra {
    template <class Model>
    void Bind(const std::shared_ptr<Model>&) {}
};

} // namespace searchjobs

// Derived provides SearchAgain() (the search started again once a pending restart's jobs have ended) and
// OnModelEvent(ZTEvent&), and befriends this class.
template <class Derived, class Model, class Manager, class Extra>
class ZTSetSearchControllerT : public ZTControllerT<Model> {
public:
    ~ZTSetSearchControllerT() override = default;

    void SkipItems(const std::vector<int32_t>& positions);
    void CancelJobs(int32_t hold);
    void SuspendAndClose(int32_t hold);
    // Nested read-only opens on behalf of the jobs.
    void OpenCatalog(Manager& manager);
    void CloseCatalog(Manager& manager);

    // State, for owners and tests.
    uint32_t GetFlags() const noexcept { return m_flags; }
    int32_t IsRestartPending() const noexcept { return m_restartPending; }
    int32_t IsSuspended() const noexcept { return m_suspended; }
    int32_t GetOpenCount() const noexcept { return m_openCount; }
    size_t GetRunningJobCount();

protected:
    // The search flags, of the same values on both sides.
    static constexpr uint32_t kRunList = 0x1;
    static constexpr uint32_t kRunTagsMask = 0x2 | 0x4 | 0x8 | 0x10;
    static constexpr uint32_t kRunIdList = 0x100;

    // What job bodies share with the controller; completions reach the controller through a weak
    // reference, so that it is never destroyed on a job thread.
    struct SJobShared : Extra {
        std::weak_ptr<Derived> controller;
        // Guards the load list and Extra.
        ZTCriticalSection jobLock;
        std::vector<uint64_t> loadJobs;
        ZTCriticalSection skipLock;
        std::vector<int32_t> skipList;
    };

    explicit ZTSetSearchControllerT(const ZTIdentifier& idleEvent);

    // For the derived destructor, before its members go: the jobs are stopped and the read-only open given
    // back, so that a page closed during a search leaves neither running; then the model is let go.
    void StopForDestruction();
    // For OnModelChanged: connects to the model's events of kinds, then runs the base.
    void RebindModel(std::initializer_list<ZTIdentifier*> kinds);
    // Takes the positions out of the skip list.
    void UnskipItems(const std::vector<int32_t>& positions);
    void ClearSkipList();
    // The find-map rows at positions read on this thread under one nested open: row(entry, position,
    // closed) reads, loads and keeps one, and sets closed when a suspend has closed the catalog, which ends
    // the reading. The progress counter moves a step a position; a cancel of the progress ends the reading
    // too, and sets cancelled. Returns how many positions were gone through.
    template <class FindMap, class Row>
    size_t ReadRowsNow(Manager& manager, const std::vector<int32_t>& positions,
                       const std::shared_ptr<ZTProgress>& progress, FindMap& findMap, bool& cancelled, Row row);
    // One query of an entry; 0 without the entry.
    template <class Entry>
    static int32_t AskEntry(const std::shared_ptr<Entry>& entry, int32_t (Entry::*query)()) {
        return entry ? ((*entry).*query)() : 0;
    }
    // On a job thread.
    static bool IsSkipped(SJobShared& shared, int32_t position);
    bool AllJobListsEmpty();
    bool LoadJobsEmpty();
    // A load job's end: true when no load job is left.
    bool RemoveLoadJob(uint64_t id);
    // For a block of loaded rows, with remaining rows still to read: 1 when it ends the run. Otherwise, when
    // it is the last load but a row-reading job is still listed, that job's end owes the last block.
    int32_t IsLastBlock(bool loadsEmpty, int32_t remaining);
    std::shared_ptr<Manager> CurrentManager();
    // A job holding a read-only open of the catalog, listed in list; without a job thread nothing runs and
    // the open is given back.
    void StartWithOpen(Manager& manager, const ZTEvent& arguments, JobFunction body,
                       void (*completion)(Derived&, ZTEvent&), std::vector<uint64_t>& list);
    // On the calling job's thread: a load job, listed among the load jobs unless a cancel has reached the
    // caller. The lock is held across the launch, so that the end handler cannot look for the id before
    // it is listed.
    static void StartLoadJob(SJobShared& shared, const std::weak_ptr<Derived>& controller, JobFunction body,
                             void (*completion)(Derived&, ZTEvent&), const ZTEvent& arguments);
    void CheckIdle();
    void WriteBegan();
    void WriteEnded();
    // A search run: nothing starts while the catalog cannot be opened (another party writes past the
    // open's lock wait, or this thread writes) and the run is due again at the write end. A list run
    // clears findMap and the skip list and calls started; then the tag job and the list or id-list job.
    template <class Enumerator, class FindMap, class Started, class StartTags, class StartIdList, class StartList>
    void RunSearch(std::shared_ptr<Enumerator>& enumerator, FindMap& findMap, Started started, StartTags startTags,
                   StartIdList startIdList, StartList startList);
    // A removal from the model: without an id list only the tags are counted again (recount); with one,
    // the removed entries (field equal to a removed id) leave findMap, the skip list is emptied, the tags
    // are counted again and the hook learns the new count.
    template <class Ids, class FindMap, class Field, class Recount>
    void RemoveFromFindMap(ZTEvent& event, const ZTIdentifier& deletedKey, const ZTIdentifier& emptyKey,
                           const ZTIdentifier& idsKey, FindMap& findMap, Field field, Recount recount);

    ZTSignalConnectionList m_connections;
    std::shared_ptr<SJobShared> m_shared;
    std::vector<uint64_t> m_tagJobs;
    std::vector<uint64_t> m_listJobs;
    int32_t m_restartPending = 0;
    int32_t m_suspended = 0;
    // The last load of a request ended while its row-reading job was still listed: that job's end
    // delivers the last block.
    int32_t m_lastBlockOwed = 0;
    int32_t m_openCount = 0;
    searchjobs::WriterThread m_writer;
    std::weak_ptr<Manager> m_openManager;
    uint32_t m_flags = 0;

private:
    void CancelAll();
    uint32_t OnIdleEvent(ZTEvent& event);

    const ZTIdentifier& m_idleEvent;
    boost::signals2::scoped_connection m_idleConnection;
};

} // namespace Zantor
