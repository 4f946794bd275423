#pragma once
// The collection detail area of the material window: the header of the collection shown and the list of
// its members below it. It searches the members through the material set controller, fills the list as
// results arrive, answers the list's requests (rows, thumbnails, open, move, take out) and turns the
// header's clicks into notifications from its view for the material window and the information area.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/app/ZTIdentifier.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/lists/ZTMaterialSetController.h"
#include "framework/ui/view/ZTSignalConnectionList.h"
#include "hub/materials/RDMaterialCollectionDetail.h"

namespace Zantor {
class ZTCatalogData;
class ZTEvent;
class ZTMaterialModel;
class ZTMaterialModifier;
class ZTView;
}

namespace Zantor::Rhodane {

class RDMaterialCollectionDetailView;

// Notifications sent from the controller's view; each carries the material in ParamCollectionMaterial.
extern ZTIdentifier NotifyCollectionLocate;
extern ZTIdentifier NotifyCollectionMaterialOpen;
extern ZTIdentifier NotifyCollectionDownload;
// Asks the information area whether a job works on ParamMaterialPath; the answer comes back in
// ParamJobFreeResult: 0 busy, 1 free, 2 refused.
extern ZTIdentifier NotifyQueryMaterialJobFree;
// The paths of the members taken out (ParamRemovedPaths, a shared list of shared texts, maybe empty).
extern ZTIdentifier NotifyCollectionItemsRemoved;
// Received: moves the member ParamCollectionItemId into the category ParamCollectionCategory.
extern ZTIdentifier NotifyCollectionItemMove;
extern ZTIdentifier ParamCollectionMaterial;
extern ZTIdentifier ParamMaterialPath;
extern ZTIdentifier ParamJobFreeResult;
extern ZTIdentifier ParamRemovedPaths;
extern ZTIdentifier ParamCollectionCategory;

class RDMaterialCollectionDetailController : public ZTMaterialSetController {
public:
    static std::shared_ptr<RDMaterialCollectionDetailController> Create();
    RDMaterialCollectionDetailController();
    ~RDMaterialCollectionDetailController() override;

    std::shared_ptr<ZTView> CreateView() override;
    void OnViewCreated(const std::shared_ptr<ZTView>& view) override;
    void OnModelChanged() override;

    void Attach(const std::shared_ptr<ZTView>& view);
    // Shows the collection of a catalog row and searches its members.
    void ShowCollection(const std::shared_ptr<ZTMaterialModifier>& entry);
    void Refresh(int32_t reload);

    const std::shared_ptr<RDMaterialCollectionDetailView>& GetDetailView() const noexcept { return m_detailView; }
    const std::shared_ptr<ZTView>& GetItemScrollView() const noexcept { return m_itemScrollView; }
    const std::shared_ptr<ZTMaterialModel>& GetCollection() const noexcept { return m_collection; }
    const SCollectionHeader& GetHeader() const noexcept { return m_header; }
    const std::vector<SCollectionCategory>& GetCategories() const noexcept { return m_categories; }

protected:
    // The set controller's results: a new search empties the list (a nonzero argument scrolls it to the
    // top), the count sizes it, and the members found fill their rows.
    void OnSearchStarted(int32_t scrollToTop) override;
    void OnResultCountKnown(int32_t count) override;
    void OnResultsAdded(const SSearchResultMaterialBlock& block) override;

private:
    std::function<uint32_t(ZTEvent&)> Bound(uint32_t (RDMaterialCollectionDetailController::*member)(ZTEvent&));
    // The model's events reach the list once both the views and the model exist.
    void ConnectModelEvents();
    void SetCollection(const std::shared_ptr<ZTMaterialModifier>& entry, int32_t reload);
    void RunSearch(const ZTMaterialModifier& entry);
    ZTCatalogData* GetCatalog();
    void LoadHeader(ZTMaterialModel& collection);
    bool MakeItemData(SMaterialItemInCollectionItemData& out, ZTMaterialModel& member);
    std::shared_ptr<ZTMaterialModel> FindMember(int64_t id) const;
    void Relayout();
    void SendMaterial(uint32_t notification, const std::shared_ptr<ZTMaterialModel>& material);
    void TakeOut(int64_t id);

    uint32_t OnDetailViewNotify(ZTEvent& event);
    uint32_t OnItemViewNotify(ZTEvent& event);
    uint32_t OnModelEvent(ZTEvent& event);

    ZTSignalConnectionList m_modelConnections;
    std::shared_ptr<RDMaterialCollectionDetailView> m_detailView;
    std::shared_ptr<ZTView> m_itemScrollView;
    std::shared_ptr<ZTMaterialModel> m_collection;
    // The collection's catalog opened for reading, and its elements by uuid for the member rows; the two
    // go together.
    struct SOpenCatalog {
        ZTCatalogData data;
        CatalogElementsByUuid byUuid;
    };
    std::shared_ptr<SOpenCatalog> m_catalog;
    SCollectionHeader m_header;
    std::vector<SCollectionCategory> m_categories;
};

} // namespace Zantor::Rhodane
