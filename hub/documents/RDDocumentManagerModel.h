#pragma once
// The process-wide document manager model. Least form: it keeps the first document manage model it is
// given, from which the document pages reach the catalog.
#include <memory>

#include "framework/foundation/ZTString.h"

namespace Zantor {
class ZTDocumentManageModel;
class ZTDocumentManager;
}

namespace Zantor::Rhodane {

class RDDocumentManagerModel {
public:
    // Makes the process-wide model from the manage model unless one exists.
    static void Provide(const std::shared_ptr<ZTDocumentManageModel>& model);
    static std::shared_ptr<ZTDocumentManageModel> GetManageModel();
    // Tests that run several areas in one process.
    static void Reset();
};

// The document kinds the hub's document lists leave out (the animation application's works and the
// coordination application's four work kinds), in a fixed order; the list is emptied first.
void GetExcludedDocumentKinds(ZTStringList& list);
// The manager's folder-tag trees from its store; without a store (a fresh data root) the default trees,
// which then become the store. 1 when the store held the trees, 0 otherwise.
int32_t LoadDocumentFolderTags(const std::shared_ptr<ZTDocumentManager>& manager);

} // namespace Zantor::Rhodane
