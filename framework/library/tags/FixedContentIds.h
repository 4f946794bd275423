#pragma once
// The fixed identifiers of preinstalled contents that the material jobs and checks treat in a way of their
// own: one table of 96 texts in the text form of ZTUuid, read through two pairs of accessors.
#include <cstdint>

namespace Zantor {

class ZTString;

// out becomes the entry at index (0 to 95; callers stay below the count).
void GetFixedItemId(ZTString& out, int32_t index);
// Always 96.
int32_t GetFixedItemIdCount();
// The same table under the names the catalog code uses.
void GetFixedContentUuid(ZTString& out, int32_t index);
int32_t GetFixedContentUuidCount();

} // namespace Zantor
