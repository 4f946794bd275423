#include "hub/materials/RDMaterialManagerModel.h"

#include "framework/library/material/MaterialFolderTagTrees.h"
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

} // namespace Zantor::Rhodane
