#pragma once
// Turns the search conditions of a material set model into results: every search runs as jobs on the
// framework's job thread, the materials found are added to the model on the UI thread, and results,
// result counts and tag lists reach derived controllers through the hook operations. It also answers
// per-material state queries, builds the name list of a selection and deletes materials. Catalog writes
// by other parties suspend its jobs and close its read-only open until the write has ended.
// Everything but the job bodies runs on the UI thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTString.h"
#include "framework/library/lists/ZTMaterialSetModel.h"
#include "framework/library/lists/ZTSetSearchController.h"
#include "framework/library/tags/ZTTagCloudItem.h"

namespace Zantor {

class ZTEvent;
class ZTMaterialEnumerator;
class ZTMaterialManager;
class ZTMaterialModel;
class ZTProgress;

struct SSearchResultMaterialItem {
    std::shared_ptr<ZTMaterialModel> material;
    // Position of the row in the result.
    int32_t index = 0;
    // 1 when adding it to the model made a new entry.
    int32_t isNew = 0;
};

struct SSearchResultMaterialTagItem {
    std::shared_ptr<ZTTagCloudItem> tag;
    // 1 when some result material carries the tag; always 1 when the conditions do not filter.
    int32_t inResult = 0;
};

struct SSearchResultMaterialSystemTagItem {
    std::shared_ptr<ZTSystemTagCloudItem> systemTag;
    int32_t inResult = 0;
};

using SearchResultMaterialItems = std::vector<std::shared_ptr<SSearchResultMaterialItem>>;
using SearchResultMaterialTagItems = std::vector<std::shared_ptr<SSearchResultMaterialTagItem>>;
using SearchResultMaterialSystemTagItems = std::vector<std::shared_ptr<SSearchResultMaterialSystemTagItem>>;

struct SSearchResultMaterialBlock {
    std::shared_ptr<SearchResultMaterialItems> items;
    // 1 when no more results will follow.
    int32_t isLast = 0;
    // The enumerator's counts: rows returned so far, rows still to return, rows matching.
    int32_t returned = 0;
    int32_t remaining = 0;
    int32_t total = 0;
};

namespace materialsetcontroller {

// The job bodies reach the model and its manager through the shared part, never through the controller.
struct SJobModelRefs {
    std::weak_ptr<ZTMaterialSetModel> model;
    std::weak_ptr<ZTMaterialManager> manager;
    void Bind(const std::shared_ptr<ZTMaterialSetModel>& to);
};

} // namespace materialsetcontroller

class ZTMaterialSetController
    : public ZTSetSearchControllerT<ZTMaterialSetController, ZTMaterialSetModel, ZTMaterialManager,
                                    materialsetcontroller::SJobModelRefs> {
public:
    // One result row of an id-query search.
    struct SSearchFindNumberMap {
        // -1 until the row has been loaded; the find-loading job writes it while the UI thread may read it.
        std::atomic<int32_t> materialId{-1};
        int32_t recordId = 0;
        SSearchFindNumberMap() = default;
        SSearchFindNumberMap(int32_t material, int32_t record) : materialId(material), recordId(record) {}
    };
    struct SFindNumberThreadParam {
        int32_t position = 0;
        std::shared_ptr<SSearchFindNumberMap> entry;
    };
    using FindMap = std::vector<std::shared_ptr<SSearchFindNumberMap>>;
    using FindParams = std::vector<std::shared_ptr<SFindNumberThreadParam>>;
    // (content numbers out, content number -> content text) -> whether to mark the numbers given out.
    using OwnerCallback = std::function<bool(std::vector<int32_t>&, const std::map<int32_t, ZTString>&)>;

    // Search flags.
    static constexpr uint32_t kSearchMaterials = 0x1;
    static constexpr uint32_t kSearchAllTags = 0x2;
    static constexpr uint32_t kSearchTagsInResult = 0x4;
    static constexpr uint32_t kSearchAllSystemTags = 0x8;
    static constexpr uint32_t kSearchSystemTagsInResult = 0x10;
    static constexpr uint32_t kSearchIdQuery = 0x100;

    // Sent to itself when the last job has ended.
    static ZTIdentifier kMaterialSetControllerIdleEvent;
    // Sent to itself before each deletion, so that a derived controller can ask the user.
    static ZTIdentifier kMaterialSetDeleteQueryEvent;
    // Job arguments and results.
    static ZTIdentifier kSearchEnumeratorKey;
    static ZTIdentifier kSearchControllerKey;
    static ZTIdentifier kSearchModelKey;
    static ZTIdentifier kSearchFlagsKey;
    static ZTIdentifier kSearchIdsKey;
    static ZTIdentifier kSearchFindParamsKey;
    static ZTIdentifier kSearchTagItemsKey;
    static ZTIdentifier kSearchSystemTagItemsKey;
    static ZTIdentifier kSearchResultItemsKey;
    // The delete query's parameters.
    static ZTIdentifier kDeleteQueryAnswerKey;
    static ZTIdentifier kDeleteQueryProgressKey;
    static ZTIdentifier kDeleteQueryStateKey;
    static ZTIdentifier kDeleteQueryStopAskingKey;

    ZTMaterialSetController();
    ~ZTMaterialSetController() override;

    // Connects to the model's events, then runs the base.
    void OnModelChanged() override;

    virtual void GetMaterialListText(ZTString& out, const ZTMaterialIdList& ids);
    // Hooks for derived controllers; they do nothing here.
    virtual void OnSearchStarted(int32_t arg);
    virtual void OnResultCountKnown(int32_t count);
    virtual void OnResultsAdded(const SSearchResultMaterialBlock& block);
    virtual void OnTagsCounted(const std::shared_ptr<SearchResultMaterialTagItems>& tags,
                               const std::shared_ptr<SearchResultMaterialSystemTagItems>& systemTags);
    virtual int32_t CanDeleteMaterials(const ZTMaterialIdList& ids);
    virtual void DeleteMaterials(const ZTMaterialIdList& ids);
    // Per-material queries; 0 without a model, an entry or a material.
    virtual int32_t HasSupportedCatalog(int32_t id);
    virtual int32_t TestCatalogFlagsA(int32_t id);
    virtual int32_t TestCatalogFlagsB(int32_t id);
    virtual int32_t NeedsUpdate(int32_t id);
    virtual int32_t IsUsable(int32_t id);
    virtual int32_t HasUuidMarker(int32_t id);
    virtual int32_t HasRunningJob(int32_t id);

    // Searching. A running search is cancelled first and started again (with start argument 0) once its
    // jobs have ended.
    void Restart(const void* checkTarget, int32_t startArg, uint32_t flags);
    void StartSearch(int32_t arg);
    void RequestItems(const std::vector<int32_t>& positions);
    void SetOwnerCallback(const OwnerCallback& callback);
    void RecountTags();
    // Loads find-map rows on the calling (UI) thread; 1 when every position was processed.
    int32_t LoadItemsNow(const std::vector<int32_t>& positions, const std::shared_ptr<ZTProgress>& progress);

    // State, for owners and tests.
    const std::shared_ptr<FindMap>& GetFindMap() const noexcept { return m_findMap; }
    std::vector<int32_t> GetSkipList();
    const std::shared_ptr<ZTMaterialEnumerator>& GetEnumerator() const noexcept { return m_enumerator; }

    // The rank of system-tag kind names; the sort order of system tags in the tag lists.
    static const std::map<std::u16string, int32_t>& GetKindOrderTable();
    static bool IsSystemTagBefore(const std::shared_ptr<ZTSystemTagCloudItem>& a,
                                  const std::shared_ptr<ZTSystemTagCloudItem>& b);

private:
    using Base = ZTSetSearchControllerT<ZTMaterialSetController, ZTMaterialSetModel, ZTMaterialManager,
                                        materialsetcontroller::SJobModelRefs>;
    friend Base;
    struct Jobs;
    friend struct Jobs;

    void SearchAgain() { StartSearch(0); }
    void StartTagListJob();
    void StartFindLoadingJob(const std::vector<int32_t>& positions);
    uint32_t OnModelEvent(ZTEvent& event);
    void OnEntriesRemoved(ZTEvent& event);
    void PostLoadCheck(int32_t isLast, int32_t added);
    std::shared_ptr<ZTMaterialModel> MaterialOf(int32_t id);

    const void* m_checkTarget = nullptr;
    int32_t m_checkedUntil = 0;
    int32_t m_newSinceCheck = 0;
    std::shared_ptr<ZTMaterialEnumerator> m_enumerator;
    std::shared_ptr<FindMap> m_findMap;
    OwnerCallback m_ownerCallback;
};

} // namespace Zantor
