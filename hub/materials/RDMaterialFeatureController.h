#pragma once
// The material window's controller, in the part the information area reaches today: the local catalog
// list (an ordered list of catalog entries that may repeat), and the reloads of the collection list and
// of the open collection detail, whose controllers the window's attachment hands it. The window's own
// view tree, search and buttons come with the material window. UI thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/ZTString.h"
#include "framework/ui/view/ZTController.h"

namespace Zantor {
class ZTMaterialSetModel;
}

namespace Zantor::Rhodane {

class RDMaterialCollectionDetailController;
class RDMaterialCollectionListController;

// One local catalog of the material page: its uuid, content id and shown label.
struct SCatalogLocation {
    ZTString uuid;
    int32_t contentId = 0;
    ZTString label;
};

class RDMaterialFeatureController : public ZTController {
public:
    static std::shared_ptr<RDMaterialFeatureController> Create();

    int32_t GetLocationCount() const noexcept { return int32_t(m_locations.size()); }
    // The entry at the index; out is left as it was for an index out of range.
    void GetLocation(int32_t index, SCatalogLocation& out) const;
    void AddLocation(const SCatalogLocation& entry) { m_locations.push_back(entry); }
    // The first entry whose content id and uuid (exact) equal the given ones takes its label.
    void SetLocationLabel(const SCatalogLocation& entry);
    // The first entry whose uuid equals the text exactly; out is left as it was when none does.
    void FindLocation(SCatalogLocation& out, const ZTString& uuid) const;
    // Removes the first entry whose content id and uuid equal the given ones.
    void RemoveLocation(const SCatalogLocation& entry);
    void ClearLocations() { m_locations.clear(); }

    // The collection list reloads; nothing without one.
    void ReloadCollectionList();
    // The open collection detail is shown again when no uuid is given or the uuid is the shown
    // collection's catalog uuid (exact); nothing without an open detail.
    void RefreshCollectionDetail(const ZTString* uuid, int32_t reload);
    // The window's buttons ask their commands again; nothing before the window has its buttons.
    void UpdateControlStates();

    // The material list's set: the entries the window lists, by list identifier and index.
    const std::shared_ptr<ZTMaterialSetModel>& GetSetModel() const noexcept { return m_set; }
    void SetSetModel(const std::shared_ptr<ZTMaterialSetModel>& set) { m_set = set; }

    void SetCollectionListController(const std::shared_ptr<RDMaterialCollectionListController>& list) {
        m_collectionList = list;
    }
    void SetCollectionDetailController(const std::shared_ptr<RDMaterialCollectionDetailController>& detail) {
        m_collectionDetail = detail;
    }

private:
    std::vector<SCatalogLocation>::iterator FindEntry(const SCatalogLocation& entry);

    std::shared_ptr<RDMaterialCollectionListController> m_collectionList;
    std::shared_ptr<RDMaterialCollectionDetailController> m_collectionDetail;
    std::vector<SCatalogLocation> m_locations;
    std::shared_ptr<ZTMaterialSetModel> m_set;
};

} // namespace Zantor::Rhodane
