#pragma once
// The first-launch copy of the family's shared folders into the application's data folder.
#include <memory>
#include <vector>

#include "framework/foundation/ZTString.h"

namespace Zantor {

// Copies each source file or folder to the destination at the same index, one after another, in list
// order; a pair that cannot be copied is passed over. Lists of different lengths copy the common part.
void CopyPathsWithProgress(const std::vector<std::shared_ptr<ZTString>>& destinations,
                           const std::vector<std::shared_ptr<ZTString>>& sources);

} // namespace Zantor
