#pragma once
// The process-wide material manager model. Least form: it keeps the first material manage model it is
// given, from which the material pages reach the catalog.
#include <memory>

namespace Zantor {
class ZTMaterialManageModel;
}

namespace Zantor::Rhodane {

class RDMaterialManagerModel {
public:
    // Makes the process-wide model from the manage model unless one exists.
    static void Provide(const std::shared_ptr<ZTMaterialManageModel>& model);
    static std::shared_ptr<ZTMaterialManageModel> GetManageModel();
    // Tests that run several areas in one process.
    static void Reset();
};

} // namespace Zantor::Rhodane
