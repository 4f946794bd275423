#pragma once
// The material catalog's folder tags that no folder of the folder-tag tree stands for any more (deleted
// or renamed folders): taken off every material that carries them, a material left without any folder
// tag filed under the fallback folder, and the rows deleted with their mappings. UI thread only.
#include <memory>

#include "framework/foundation/ZTString.h"

namespace Zantor {
class ZTMaterialManager;
}

namespace Zantor::Rhodane {

// The catalog's non-empty folder-tag titles that equal no tree folder's title path nor its alternate
// path, ignoring case, in row order with duplicates kept. A manager without a loaded tree finds none:
// with nothing to compare against, every title would look orphaned.
ZTStringList FindOrphanMaterialFolderTags(const std::shared_ptr<ZTMaterialManager>& manager);
// Does nothing for an empty manager or when no title is orphaned.
void PurgeOrphanMaterialFolderTags(const std::shared_ptr<ZTMaterialManager>& manager);

} // namespace Zantor::Rhodane
