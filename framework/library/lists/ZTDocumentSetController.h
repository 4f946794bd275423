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

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTString.h"
#include "framework/library/document/ZTDocumentSetModel.h"
#include "framework/library/lists/ZTSetSearchController.h"
#include "framework/library/tags/ZTTagCloudItem.h"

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

class ZTDocumentSetController
    : public ZTSetSearchControllerT<ZTDocumentSetController, ZTDocumentSetModel, ZTDocumentManager,
                                    searchjobs::SNoSharedExtra> {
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
    void SetOwnerCallback(const OwnerCallback& callback) { m_ownerCallback = callback; }
    void RecountTags();
    // Loads id-list positions on the calling (UI) thread; 0 when the progress was cancelled.
    int32_t LoadItemsNow(const std::vector<int32_t>& positions, const std::shared_ptr<ZTProgress>& progress);

    // State, for owners and tests.
    const std::shared_ptr<FindMap>& GetFindMap() const noexcept { return m_findMap; }
    const std::shared_ptr<ZTDocumentEnumerator>& GetEnumerator() const noexcept { return m_enumerator; }

private:
    using Base = ZTSetSearchControllerT<ZTDocumentSetController, ZTDocumentSetModel, ZTDocumentManager,
                                        searchjobs::SNoSharedExtra>;
    friend Base;
    struct Jobs;
    friend struct Jobs;

    void SearchAgain() { StartSearch(); }
    uint32_t OnModelEvent(ZTEvent& event);
    void OnEntriesRemoved(ZTEvent& event);
    std::shared_ptr<ZTDocumentModel> DocumentOf(int32_t serial);

    std::shared_ptr<ZTDocumentEnumerator> m_enumerator;
    std::shared_ptr<FindMap> m_findMap;
    OwnerCallback m_ownerCallback;
};

} // namespace Zantor
