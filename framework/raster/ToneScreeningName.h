#pragma once
#include <cstdint>

namespace Zantor {

class ZTString;

// A text of the framework's package; false, with out left alone, when there is no package or no such text.
bool GetFrameworkText(ZTString& out, uint32_t id);
// The display name of a screening type from 1 to 24; any other type leaves out empty.
void GetToneScreeningName(ZTString& out, int32_t screeningType);

} // namespace Zantor
