#pragma once
// The material folder tags around an import of an earlier product: the product's branch made ready in
// the manager's tree, and the tree written back with the family told.
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTMaterialManager;

// The stored tree merged into the default one (the default alone without a store), with the product's
// branch (the framework string nameId) and its category tags below the root, put on the manager; the
// store is not written. 1, or 0 when a store there cannot be read.
int32_t PrepareImportFolderTags(const std::shared_ptr<ZTMaterialManager>& manager, uint32_t nameId);
// The manager's tree written to its store (the change announced when it was written); with broadcast the
// family's processes are told to refresh. 1 when written.
int32_t RefreshMaterialFolderTags(const std::shared_ptr<ZTMaterialManager>& manager, int32_t flag, int32_t broadcast);
// The folder tags of the store file that an import brought into the material root merged into the
// manager's tree with the store merged in, and written as every write of the tree merges; a store that
// holds no tree yet takes the brought one, which the manager then reads. False without a manager and
// when the store did not take tags that were brought; true also when the file brings none that reads.
bool MergeImportedMaterialFolderTags(const std::shared_ptr<ZTMaterialManager>& manager, const ZTString& imported);

} // namespace Zantor
