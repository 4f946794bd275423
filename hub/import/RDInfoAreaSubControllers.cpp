// What the information area shares with its material and document windows: the material window's local
// catalog list and the reloads of the windows' lists after the catalogs changed. The catalog managers
// cache no lists of their own, so a reload is their list event alone.
#include "framework/library/document/ZTDocumentManageModel.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "hub/documents/RDDocumentController.h"
#include "hub/documents/RDDocumentFeatureController.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/materials/RDMaterialController.h"
#include "hub/materials/RDMaterialFeatureController.h"
#include "hub/materials/RDMaterialManagerModel.h"

namespace Zantor::Rhodane {

namespace {

std::shared_ptr<ZTMaterialManager> MaterialManagerOf(const RDInfoAreaController& controller) {
    const auto model = controller.GetMaterialManageModel();
    return model ? model->GetManager() : nullptr;
}

} // namespace

void RDInfoAreaController::AddLocalCatalogEntry(const SCatalogLocation& entry) {
    if (auto feature = GetMaterialFeatureController(materialController)) feature->AddLocation(entry);
}

void RDInfoAreaController::UpdateLocalCatalogEntry(const SCatalogLocation& entry) {
    if (auto feature = GetMaterialFeatureController(materialController)) feature->SetLocationLabel(entry);
}

void RDInfoAreaController::RemoveLocalCatalogEntry(const SCatalogLocation& entry) {
    if (auto feature = GetMaterialFeatureController(materialController)) feature->RemoveLocation(entry);
}

void RDInfoAreaController::ClearLocalCatalogEntries() {
    if (auto feature = GetMaterialFeatureController(materialController)) feature->ClearLocations();
}

void RDInfoAreaController::ReloadMaterialViews() {
    auto feature = GetMaterialFeatureController(materialController);
    if (!feature) return;
    feature->ReloadCollectionList();
    feature->RefreshCollectionDetail(nullptr, 1);
}

void RDInfoAreaController::RefreshMaterialLists() {
    auto manager = MaterialManagerOf(*this);
    if (!manager) return;
    // Another program may have changed the folders while the lists were held.
    LoadMaterialFolderTags(manager);
    manager->SendMaterialSetResetEvent();
}

void RDInfoAreaController::ReloadMaterialFeatureList() {
    auto manager = MaterialManagerOf(*this);
    if (!manager) return;
    manager->SendMaterialsReloadEvent();
    if (auto feature = GetMaterialFeatureController(materialController)) feature->UpdateControlStates();
}

void RDInfoAreaController::ReloadDocumentFeatureList() {
    const auto model = GetDocumentManageModel();
    const auto manager = model ? model->GetManager() : nullptr;
    if (!manager) return;
    manager->NotifyCatalogChanged();
    if (auto feature = GetDocumentFeatureController(documentController)) feature->UpdateControlStates();
}

} // namespace Zantor::Rhodane
