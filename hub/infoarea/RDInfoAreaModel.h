#pragma once
// The information area's model. First-run form: it opens nothing.
#include <memory>

#include "framework/ui/view/ZTController.h"

namespace Zantor::Rhodane {

class RDInfoAreaModel : public ZTModel {
public:
    RDInfoAreaModel() = default;
    ~RDInfoAreaModel() override = default;
};

std::shared_ptr<RDInfoAreaModel> CreateInfoAreaModel();

} // namespace Zantor::Rhodane
