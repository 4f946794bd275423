// Leaving the shown page and the generated local page's folder. First form: no page of the area asks
// before it is left yet, and no local page is generated yet, so there is nothing to remove.
#include "hub/infoarea/RDInfoAreaController.h"

namespace Zantor::Rhodane {

bool RDInfoAreaController::ConfirmLeavePage() { return true; }

void RDInfoAreaController::ClearPageWorkFolder() { localPageFolder.Clear(); }

} // namespace Zantor::Rhodane
