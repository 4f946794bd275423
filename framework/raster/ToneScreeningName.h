#pragma once
#include <cstdint>

namespace Zantor {

class ZTString;

// A text of the framework's package; false, with out left alone, when there is no package or no such text.
bool GetFrameworkText(ZTString& out, uint32_t id);
// Display name for screening types 1..24; for other types out stays empty.
void GetToneScreeningName(ZTString& out, int32_t screeningType);
// The same names as composite mode names: for modes 1..24 the text (ZTException 2 without the framework's
// package); any other mode leaves out as it was.
void GetCompositeModeName(ZTString& out, int32_t mode);

} // namespace Zantor
