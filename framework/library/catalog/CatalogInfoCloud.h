#pragma once
// The cloud facts of a package's record: whether its catalog has content on the web service, and whether
// that content may be uploaded again.
#include <cstdint>

#include "framework/library/catalog/SCatalogInfo.h"

namespace Zantor {

// The catalog's "content_id" is set once the package was uploaded.
inline int32_t HasCatalogCloudContent(const SCatalogInfo& info) { return info.contentId != 0 ? 1 : 0; }
// The second cloud flag: the catalog's "uploadable".
inline int32_t GetCatalogSecondCloudFlag(const SCatalogInfo& info) { return info.uploadable != 0 ? 1 : 0; }

} // namespace Zantor
