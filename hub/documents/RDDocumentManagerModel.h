#pragma once
// The process-wide document manager model. Least form: it keeps the first document manage model it is
// given, from which the document pages reach the catalog.
#include <memory>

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

} // namespace Zantor::Rhodane
