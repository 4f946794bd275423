#include "hub/materials/RDMaterialFeatureController.h"

#include <algorithm>

#include "framework/library/material/ZTMaterialModel.h"
#include "hub/materials/RDMaterialCollectionDetailController.h"
#include "hub/materials/RDMaterialCollectionListController.h"

namespace Zantor::Rhodane {

std::shared_ptr<RDMaterialFeatureController> RDMaterialFeatureController::Create() {
    auto controller = std::make_shared<RDMaterialFeatureController>();
    ZTController::CompleteCreation(controller);
    return controller;
}

void RDMaterialFeatureController::GetLocation(int32_t index, SCatalogLocation& out) const {
    if (index < 0 || index >= GetLocationCount()) return;
    out = m_locations[size_t(index)];
}

std::vector<SCatalogLocation>::iterator RDMaterialFeatureController::FindEntry(const SCatalogLocation& entry) {
    return std::find_if(m_locations.begin(), m_locations.end(), [&entry](const SCatalogLocation& e) {
        return e.contentId == entry.contentId && e.uuid.GetView() == entry.uuid.GetView();
    });
}

void RDMaterialFeatureController::SetLocationLabel(const SCatalogLocation& entry) {
    const auto it = FindEntry(entry);
    if (it != m_locations.end()) it->label = entry.label;
}

void RDMaterialFeatureController::FindLocation(SCatalogLocation& out, const ZTString& uuid) const {
    const auto it = std::find_if(m_locations.begin(), m_locations.end(),
                                 [&uuid](const SCatalogLocation& e) { return e.uuid.GetView() == uuid.GetView(); });
    if (it != m_locations.end()) out = *it;
}

void RDMaterialFeatureController::RemoveLocation(const SCatalogLocation& entry) {
    const auto it = FindEntry(entry);
    if (it != m_locations.end()) m_locations.erase(it);
}

void RDMaterialFeatureController::ReloadCollectionList() {
    if (m_collectionList) m_collectionList->Reload();
}

void RDMaterialFeatureController::RefreshCollectionDetail(const ZTString* uuid, int32_t reload) {
    if (!m_collectionDetail) return;
    const auto& shown = m_collectionDetail->GetCollection();
    if (!shown) return;
    if (uuid) {
        ZTString shownUuid;
        shown->GetCatalogUuid(shownUuid);
        if (shownUuid.GetView() != uuid->GetView()) return;
    }
    m_collectionDetail->Refresh(reload);
}

void RDMaterialFeatureController::UpdateControlStates() {}

} // namespace Zantor::Rhodane
