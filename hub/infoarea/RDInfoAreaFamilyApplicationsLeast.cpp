// Least forms of the family applications' operations, until their own bodies land: nothing is opened
// or sent.
#include "hub/infoarea/RDInfoAreaController.h"

namespace Zantor::Rhodane {

void RDInfoAreaController::OpenInGulvane(const ZTString&, const ZTString&, const ZTString&, bool, bool) {}

void RDInfoAreaController::OpenInOstrane(const ZTString&, const ZTString&, const ZTString&, bool, bool) {}

int32_t RDInfoAreaController::RequestVelmoraExport(const ZTString&) { return 0; }

int32_t RDInfoAreaController::RequestVelmoraExportTo(const ZTString&, const ZTString&) { return 0; }

int32_t RDInfoAreaController::RequestVelmoraKindleExport(const ZTString&) { return 0; }

int32_t RDInfoAreaController::OpenMaterialEditByIds(const ZTString&, const ZTString&, const ZTString&) { return 0; }

} // namespace Zantor::Rhodane
