#include "hub/documents/RDDocumentManagerModel.h"

#include "framework/library/document/DocumentFolderTagTrees.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/tags/FolderTagDefaultTrees.h"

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

int32_t LoadDocumentFolderTags(const std::shared_ptr<ZTDocumentManager>& manager) {
    if (!manager) return 0;
    if (LoadDocumentFolderTagTrees(manager)) return 1;
    ZTFolderTagTrees defaults;
    BuildDefaultDocumentFolderTagTrees(defaults);
    manager->SetFolderTagTrees(defaults);
    try {
        SyncDocumentFolderTagTrees(manager, false, true);
    } catch (...) {
        // The pane shows the default trees all the same; the next start writes the store.
    }
    return 0;
}

} // namespace Zantor::Rhodane
