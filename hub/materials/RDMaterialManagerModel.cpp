#include "hub/materials/RDMaterialManagerModel.h"

namespace Zantor::Rhodane {

namespace {
std::shared_ptr<ZTMaterialManageModel> g_model;
}

void RDMaterialManagerModel::Provide(const std::shared_ptr<ZTMaterialManageModel>& model) {
    if (!g_model) g_model = model;
}

std::shared_ptr<ZTMaterialManageModel> RDMaterialManagerModel::GetManageModel() { return g_model; }

void RDMaterialManagerModel::Reset() { g_model.reset(); }

} // namespace Zantor::Rhodane
