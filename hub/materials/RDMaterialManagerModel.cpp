/*
 * Holds one manage model for the process and runs the folder-tag work on the manager taken from
 * it. The static methods look the manager up on each call and hand it to the free functions below,
 * which answer 0 when it is empty, so they may be called before a model is provided or after it is
 * dropped.
 */
#include "hub/materials/RDMaterialManagerModel.h"

#include "framework/library/catalog/FolderTagTreeServices.h"
#include "framework/library/material/MaterialFolderTagTrees.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialSetAttribute.h"

namespace Zantor::Rhodane {

namespace {
std::shared_ptr<ZTMaterialManageModel> g_model;
}

void RDMaterialManagerModel::Provide(const std::shared_ptr<ZTMaterialManageModel>& model) {
    if (!g_model) g_model = model;
}

std::shared_ptr<ZTMaterialManageModel> RDMaterialManagerModel::GetManageModel() { return g_model; }

void RDMaterialManagerModel::Reset() { g_model.reset(); }

std::shared_ptr<ZTMaterialManager> RDMaterialManagerModel::GetMaterialManager() {
    return g_model ? g_model->GetManager() : nullptr;
}

int32_t RDMaterialManagerModel::LoadFolderTags() { return LoadMaterialFolderTags(GetMaterialManager()); }

int32_t RDMaterialManagerModel::SaveFolderTags() { return SaveMaterialFolderTags(GetMaterialManager()); }

// Unlike LoadFolderTags, this neither sets the title language nor falls back to the default tree;
// a failed read just gives 0.
int32_t RDMaterialManagerModel::ReloadFolderTags() {
    const auto manager = GetMaterialManager();
    return manager && LoadMaterialFolderTagTrees(manager) ? 1 : 0;
}

void RDMaterialManagerModel::RefreshFromCatalog(const std::shared_ptr<ZTMaterialManager>& manager) {
    if (manager) manager->SendMaterialsReloadEvent();
}

void RDMaterialManagerModel::Destroy() {
    if (!g_model) return;
    // Saving comes first because it reaches the manager through the model. An exception is held
    // back here so that the model is still dropped, and a result of 0 doesn't stop that either.
    try {
        SaveFolderTags();
    } catch (...) {
        // The hub ends all the same; the store keeps the tree it held.
    }
    g_model.reset();
}

void GetExcludedMaterialKinds(std::vector<std::shared_ptr<ZTString>>& list) {
    list.clear();
    list.push_back(std::make_shared<ZTString>("3dmodel"));
}

void ApplyHubMaterialFilter(ZTMaterialSetAttribute& attribute) {
    std::vector<std::shared_ptr<ZTString>> excluded, types3D;
    GetExcludedMaterialKinds(excluded);
    List3DItemTypes(types3D);
    attribute.SetExcludedKinds(excluded);
    attribute.SetExcludedAliasKinds(types3D);
}

int32_t LoadMaterialFolderTags(const std::shared_ptr<ZTMaterialManager>& manager) {
    if (!manager) return 0;
    SetFolderTagTitleLanguageSwitch();
    return LoadMaterialFolderTagTreesOrDefaults(manager) ? 1 : 0;
}

int32_t SaveMaterialFolderTags(const std::shared_ptr<ZTMaterialManager>& manager) {
    if (!manager) return 0;
    if (!WriteMaterialFolderTagTrees(manager)) return 0;
    // Announced only after a successful write, so listeners aren't told of a change that the store
    // doesn't hold.
    manager->NotifyFolderTagsChanged();
    return 1;
}

} // namespace Zantor::Rhodane
