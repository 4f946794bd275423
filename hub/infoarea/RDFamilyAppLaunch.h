#pragma once
// Starting one of the family's applications after the software-risk warnings kept for it: each warning
// to be shown asks first, and one declined starts nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/foundation/ZTString.h"

namespace Zantor::Rhodane {

struct SSoftwareRisk;

// True when the program folder \ name was started with the arguments (each one argument of the child);
// the launch notice and the usage hit (label, value) follow a start only.
bool LaunchApplicationChecked(const ZTString& appId, const ZTString& folder, const ZTString& name,
                              const std::vector<std::shared_ptr<ZTString>>& arguments, const ZTString& usageLabel,
                              const ZTString& usageValue);

// The warning dialog: nonzero when the user goes on. The main window installs its dialog; while none is
// installed a warning to be shown counts as declined. Tests install a script of their own and restore
// the previous one.
using SoftwareRiskConfirmation = std::function<int32_t(const SSoftwareRisk&)>;
SoftwareRiskConfirmation SetSoftwareRiskConfirmation(SoftwareRiskConfirmation confirmation);

// The registered program of the application, found ignoring the identifier's letter case: true with the
// registered identifier and its program path (the first entry in the registry's order).
bool FindFamilyApplication(ZTString& appId, ZTString& programPath, const ZTString& wanted);

} // namespace Zantor::Rhodane
