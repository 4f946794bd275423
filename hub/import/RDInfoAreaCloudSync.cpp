// The cloud synchronisation callback of the information area: the material catalog's, then the document
// catalog's. Neither synchronisation has steps of its own: both run nothing and answer 0.
#include "hub/infoarea/RDInfoAreaController.h"

namespace Zantor::Rhodane {

int32_t RDInfoAreaController::SyncMaterialCloud() {
    return 0;
}

int32_t RDInfoAreaController::SyncDocumentCloud() { return 0; }

int32_t RDInfoAreaController::SyncCloudCallback() {
    SyncMaterialCloud();
    return SyncDocumentCloud();
}

} // namespace Zantor::Rhodane
