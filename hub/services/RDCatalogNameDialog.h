#pragma once
// The small modal dialog in which the user names a new material catalog.
#include <cstdint>

#include "framework/foundation/ZTString.h"

namespace Zantor::Rhodane {

// name: the proposed name on entry, the entered one on confirmation. 1 confirmed with OK, 2 otherwise
// (the name left as it was).
int32_t AskCatalogName(ZTString& name);

} // namespace Zantor::Rhodane
