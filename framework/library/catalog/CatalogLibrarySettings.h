#pragma once
// Process-wide settings of the catalog code, set by the host program at start-up and only read later.
#include <string>

namespace Zantor {

// The key of the catalog's Q4T containers, as the bytes handed to the cipher. The default is the key
// that containers written by earlier versions were made with.
void SetCatalogContainerKey(const std::string& key);
std::string GetCatalogContainerKey();

} // namespace Zantor
