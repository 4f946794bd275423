#pragma once
// The modal dialog that shows one software-risk entry: its message, a button that opens its address, and
// "ok" to go on.
#include <cstdint>
#include <memory>

#include "framework/app/ZTIdentifier.h"

namespace Zantor {
class ZTEvent;
class ZTView;
class ZTWindow;
}

namespace Zantor::Rhodane {

struct SSoftwareRisk;

// The address kept on the dialog's link button.
extern ZTIdentifier SoftwareRiskUrlKey;

// 1 at once for an entry of level 0 or when the dialog cannot be made; otherwise 1 when it ended with
// "ok" and 0 when it was closed any other way.
int32_t ShowSoftwareRiskDialog(const SSoftwareRisk& entry);
// The dialog's window around the content view, centred, its frame kept under "SoftwareRisk".
std::shared_ptr<ZTWindow> CreateSoftwareRiskWindow(const std::shared_ptr<ZTView>& contentView);
// A click of the link button opens its address with the shell and leaves the dialog open: 1 then, 0
// for every other event.
uint32_t OnSoftwareRiskClick(ZTEvent& event);

} // namespace Zantor::Rhodane
