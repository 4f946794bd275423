#pragma once
// A process-wide table of texts kept under identifier ids (folder paths of the hub and the catalogs).
#include <cstdint>

namespace Zantor {

class ZTString;

// Creates the table unless it exists.
void CreateNamedStrings();
// Replaces an earlier text of the id; ZTException code 1 without table.
void SetNamedString(uint32_t id, const ZTString& text);
// ZTException code 2 for an id without entry, code 1 without table.
void GetNamedString(uint32_t id, ZTString& out);

} // namespace Zantor
