/*
 * Narrows a controller reference by its run-time class; an empty reference stays empty.
 */
#include "hub/infoarea/RDInfoAreaCall.h"

namespace Zantor::Rhodane {

std::shared_ptr<RDInfoAreaController> CastToInfoAreaController(const std::shared_ptr<ZTController>& controller) {
    return std::dynamic_pointer_cast<RDInfoAreaController>(controller);
}

} // namespace Zantor::Rhodane
