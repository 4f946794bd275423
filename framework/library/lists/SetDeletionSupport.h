#pragma once
// What the material and document deletions share: opening the package of an entry and the progress window
// the removals run under.
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTString.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/catalog/ZTCatalogData.h"

namespace Zantor::setdeletion {

// Null when the package at path cannot be opened.
std::shared_ptr<ZTCatalogData> OpenPackageAt(const ZTString& path);

// The window shows the list text messageId and counts to count; it cannot be cancelled, since a deletion
// stopped half-way leaves the set and the catalog disagreeing. Null when it cannot be made.
std::shared_ptr<ZTProgress> StartDeletionProgress(uint32_t messageId, int64_t count);

// The box that ends a deletion which left entries: the list text messageId, then the names of those left.
void TellNotRemoved(uint32_t messageId, const ZTString& names);

} // namespace Zantor::setdeletion
