#pragma once
// Version texts of catalogs, tools and cloud content: three decimal numbers joined by dots, packed into
// (A << 16) | (B << 8) | C for ordering. A malformed text is never an error, it is simply not newer, not
// older and equal to everything.
#include <cstdint>
#include <optional>

#include "framework/foundation/ZTString.h"

namespace Zantor {

// Nothing for a text that is not three numbers.
std::optional<int32_t> PackCatalogVersion(const ZTString& version);
bool IsDataVersionSupported(const ZTString& version);
// 1, -1 or 0; an empty text stands for the current catalog version.
int CompareCatalogVersions(const ZTString& a, const ZTString& b);
int CompareCatalogMajorVersions(const ZTString& a, const ZTString& b);
// The first numbers of two three-number texts, an empty text counting as "1.0.0": 1, -1, or 0 when
// equal or when either is not three numbers.
int CompareMajorVersions(const ZTString& a, const ZTString& b);
// False for the versions of the first tools.
bool IsLaterToolVersion(const ZTString& version);
bool IsKnownArchiveVersionText(const ZTString& version);

} // namespace Zantor
