#pragma once
// The kind names that the document catalog stores for the numeric document kind codes.
#include <cstdint>

#include "framework/foundation/ZTString.h"

namespace Zantor {

// Empties out first; false for a code without a name.
bool GetDocumentKindName(int32_t code, ZTString& out);

} // namespace Zantor
