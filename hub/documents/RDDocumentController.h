#pragma once
// The information area's document controller. Least form: a controller over the document manage model
// with a plain container view, which the information area places as its document window; the document
// window's own controllers grow here.
#include <memory>

#include "framework/ui/view/ZTController.h"

namespace Zantor {
class ZTDocumentManageModel;
}

namespace Zantor::Rhodane {

class RDDocumentController : public ZTControllerT<ZTDocumentManageModel, ZTController> {
public:
    static std::shared_ptr<RDDocumentController> Create();
    std::shared_ptr<ZTView> CreateView() override;
};

} // namespace Zantor::Rhodane
