#include "hub/materials/RDMaterialManagerModel.h"

#include "framework/library/catalog/FolderTagTreeServices.h"
#include "framework/library/material/MaterialFolderTagTrees.h"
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
    if (LoadMaterialFolderTagTrees(manager)) return 1;
    BuildMaterialFolderTagTree(manager, nullptr);
    ZTFolderTagDBTrees defaults;
    GetMaterialFolderTagDBTrees(defaults, manager);
    if (defaults.empty()) return 0;
    const bool written = manager->UpdateFolderTags(true, [&defaults](ZTFolderTagDBTrees& stored, bool) {
        stored = defaults;
        return true;
    });
    if (written) manager->NotifyFolderTagsChanged();
    return 0;
}

} // namespace Zantor::Rhodane
