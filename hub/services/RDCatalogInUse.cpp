/*
 * Shows a fixed warning alert from the hub module's resources with an OK button; the alert's
 * answer is not used.
 */
#include "hub/services/RDCatalogInUse.h"

#include <cstdint>

#include "framework/ui/app/ZTAlertWindow.h"
#include "hub/services/RDHubModule.h"

namespace Zantor::Rhodane {

namespace {

constexpr uint32_t kCatalogInUseAlert = 0x1600D0;
constexpr int32_t kWarningIcon = 2;

} // namespace

void TellCatalogInUse() { ShowResourceAlert(kCatalogInUseAlert, kAlertOk, kWarningIcon, 0, GetHubModule()); }

} // namespace Zantor::Rhodane
