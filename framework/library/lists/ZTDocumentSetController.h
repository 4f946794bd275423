#pragma once
// Turns the search conditions of a document set model into results: every search runs as jobs on the
// framework's job thread, the documents found are added to the model on the UI thread, and results,
// result counts and tag lists reach derived controllers through the hook operations. It also answers
// per-document queries and builds the name list of a selection. Catalog writes by other parties suspend
// its jobs and close its read-only open until the write has ended. Everything but the job bodies runs on
// the UI thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTCriticalSection.h"
#include "framework/foundation/ZTString.h"
#include "framework/library/document/ZTDocumentSetModel.h"
#include "framework/library/lists/SearchJobSupport.h"
#include "framework/library/tags/ZTTagCloudItem.h"
#include "framework/ui/view/ZTController.h"
#include "framework/ui/view/ZTSignalConnectionList.h"

namespace Zantor {

class ZTDocumentEnumerator;
class ZTDocumentManager;
class ZTDocumentModel;
class ZTEvent;
class ZTProgress;

struct SSearchResultDocumentItem {
    std::shared_ptr<ZTDocumentModel> document;
    // Position of the row in the result.
    int32_t index = 0;
    // 1 when adding it to the model made a new entry.
    int32_t added = 0;
};

struct SSearchResultDocumentTagItem {
    std::shared_ptr<ZTTagCloudItem> tag;
    // 1 when some document meeting the tag conditions carries the tag; always 1 without such marking.
    int32_t state = 0;
};

struct SSearchResultDocumentSystemTagItem {
    std::shared_ptr<ZTSystemTagCloudItem> tag;
    int32_t state = 0;
};

using SearchResultDocumentItems = std::vector<std::shared_ptr<SSearchResultDocumentItem>>;
using SearchResultDocumentTagItems = std::vector<std::shared_ptr<SSearchResultDocumentTagItem>>;
using SearchResultDocumentSystemTagItems = std::vector<std::shared_ptr<SSearchResultDocumentSystemTagItem>>;

struct SSearchResultDocumentBlock {
    std::shared_ptr<SearchResultDocumentItems> items;
    // 1 when no more results of the run will follow.
    int32_t finished = 0;
    // The enumerator's counts: rows read so far, rows of the page still to read, rows matching.
    int32_t position = 0;
    int32_t remaining = 0;
    int32_t total = 0;
};

class ZTDocumentSetController : public ZTControllerT<ZTDocumentSetModel> {
public:
    // One result position of an id-list search.
    struct SSearchFindNumberMap {
        // -1 until loaded; the item job writes it while the UI thread may read it.
        std::atomic<int32_t> serial{-1};
        int32_t recordId = 0;
        SSearchFindNumberMap() = default;
        SSearchFindNumberMap(int32_t serialNumber, int32_t record) : serial(serialNumber), recordId(record) {}
    };
    struct SFindNumberThreadParam {
        int32_t index = 0;
        std::shared_ptr<SSearchFindNumberMap> map;
    };
    using FindMap = std::vector<std::shared_ptr<SSearchFindNumberMap>>;
    using FindParams = std::vector<std::shared_ptr<SFindNumberThreadParam>>;
    using OwnerCallback = std::function<void()>;

    static constexpr uint32_t kSearchFlagList = 0x1;
    static constexpr uint32_t kSearchFlagTags = 0x2;
    static constexpr uint32_t kSearchFlagTagsInConditions = 0x4;
    static constexpr uint32_t kSearchFlagSystemTags = 0x8;
    static constexpr uint32_t kSearchFlagSystemTagsInConditions = 0x10;
    static constexpr uint32_t kSearchFlagIdList = 0x100;

    // Sent to itself when the last job has ended.
    static ZTIdentifier kDocumentSetControllerIdleEvent;
    // Job arguments and results.
    static ZTIdentifier kDocSetParamEnumerator;
    static ZTIdentifier kDocSetParamFlags;
    static ZTIdentifier kDocSetParamController;
    static ZTIdentifier kDocSetParamModel;
    static ZTIdentifier kDocSetParamRecordIds;
    static ZTIdentifier kDocSetParamItemRequests;
    static ZTIdentifier kDocSetParamTagItems;
    static ZTIdentifier kDocSetParamSystemTagItems;
    static ZTIdentifier kDocSetParamResultItems;

    ZTDocumentSetController();
    ~ZTDocumentSetController() override;

    // Connects to the model's events, then runs the base.
    void OnModelChanged() override;

    virtual void GetDocumentListText(ZTString& out, const std::vector<int32_t>& serials);
    // Hooks for derived controllers; they do nothing here.
    virtual void OnSearchStarted();
    virtual void OnResultCountKnown(int32_t count);
    virtual void OnResultsAdded(const SSearchResultDocumentBlock& block);
    virtual void OnTagsCounted(const std::shared_ptr<SearchResultDocumentTagItems>& tags,
                               const std::shared_ptr<SearchResultDocumentSystemTagItems>& systemTags);
    virtual int32_t CanDeleteDocuments(const std::vector<int32_t>& serials);
    // Asks the user to confirm with the documents' names, then removes each listed document that is among
    // the results (the manager removes its package).
    virtual void DeleteDocuments(const std::vector<int32_t>& serials);
    // Per-document queries; 0 without a model, an entry or a document.
    virtual int32_t HasSupportedCatalog(int32_t serial);
    virtual int32_t TestCatalogFlagsA(int32_t serial);
    virtual int32_t TestCatalogFlagsB(int32_t serial);
    virtual int32_t QueryDocumentFlag(int32_t serial);

    // Searching. A running search is cancelled first and started again once its jobs have ended.
    void Restart(uint32_t flags);
    void StartSearch();
    void RequestItems(const std::vector<int32_t>& positions);
    void SkipItems(const std::vector<int32_t>& positions);
    void SetOwnerCallback(const OwnerCallback& callback) { m_ownerCallback = callback; }
    void RecountTags();
    // Loads id-list positions on the calling (UI) thread; 0 when the progress was cancelled.
    int32_t LoadItemsNow(const std::vector<int32_t>& positions, const std::shared_ptr<ZTProgress>& progress);
    void CancelJobs(int32_t hold);
    void SuspendAndClose(int32_t hold);
    // Nested read-only opens on behalf of the jobs.
    void OpenCatalog(ZTDocumentManager& manager);
    void CloseCatalog(ZTDocumentManager& manager);

    // State, for owners and tests.
    uint32_t GetFlags() const noexcept { return m_flags; }
    int32_t IsRestartPending() const noexcept { return m_restartPending; }
    int32_t IsSuspended() const noexcept { return m_suspended; }
    int32_t GetOpenCount() const noexcept { return m_openCount; }
    size_t GetRunningJobCount();
    const std::shared_ptr<FindMap>& GetFindMap() const noexcept { return m_findMap; }
    const std::shared_ptr<ZTDocumentEnumerator>& GetEnumerator() const noexcept { return m_enumerator; }

private:
    struct Jobs;
    friend struct Jobs;
    // What job bodies share with the controller; completions reach the controller through a weak reference,
    // so that it is never destroyed on a job thread.
    struct SJobShared {
        std::weak_ptr<ZTDocumentSetController> controller;
        // Guards the preload list.
        ZTCriticalSection preloadLock;
        std::vector<uint64_t> preloadJobs;
        ZTCriticalSection skipLock;
        std::vector<int32_t> skippedIndices;
    };

    uint32_t OnControllerIdle(ZTEvent& event);
    uint32_t OnModelEvent(ZTEvent& event);
    void OnEntriesRemoved(ZTEvent& event);
    bool AllJobListsEmpty();
    void CheckIdle();
    std::shared_ptr<ZTDocumentModel> DocumentOf(int32_t serial);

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
    std::weak_ptr<ZTDocumentManager> m_openManager;
    std::shared_ptr<ZTDocumentEnumerator> m_enumerator;
    uint32_t m_flags = 0;
    std::shared_ptr<FindMap> m_findMap;
    OwnerCallback m_ownerCallback;
    boost::signals2::scoped_connection m_idleConnection;
};

} // namespace Zantor
