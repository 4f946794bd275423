#include "hub/infoarea/RDInfoAreaController.h"
namespace Zantor::Rhodane {
uint32_t RDInfoAreaController::HandleJobEvent(ZTEvent&) { return 0; }
}
