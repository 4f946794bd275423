#include "hub/documents/RDDocumentManagerModel.h"

namespace Zantor::Rhodane {

namespace {
std::shared_ptr<ZTDocumentManageModel> g_model;
}

void RDDocumentManagerModel::Provide(const std::shared_ptr<ZTDocumentManageModel>& model) {
    if (!g_model) g_model = model;
}

std::shared_ptr<ZTDocumentManageModel> RDDocumentManagerModel::GetManageModel() { return g_model; }

void RDDocumentManagerModel::Reset() { g_model.reset(); }

void GetExcludedDocumentKinds(ZTStringList& list) {
    list.clear();
    for (const char* kind : {"briselwork", "gulvanework", "gulvanecharacter", "gulvanebg", "gulvaneobject"})
        list.push_back(std::make_shared<ZTString>(kind));
}

} // namespace Zantor::Rhodane
