#pragma once
// The process-wide document manager model. Least form: it keeps the first document manage model it is
// given, from which the document pages reach the catalog.
#include <memory>

#include "framework/foundation/ZTString.h"

namespace Zantor {
class ZTDocumentManageModel;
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

} // namespace Zantor::Rhodane
