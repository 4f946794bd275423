#pragma once
// The system tags of a layer material, worked out from the kinds of the layers it holds.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/library/tags/MaterialSystemTags.h"

namespace Zantor {

class ZTLayer;

// The kind names of one layer and of its children, in order; counter counts every layer met.
void CollectLayerKindTags(const std::shared_ptr<ZTTagNameList>& names, int32_t& counter,
                          const std::shared_ptr<ZTLayer>& layer);
// The tags of a material of these top-level layers: "MultiLayer" for more than one layer in all, the
// tone tags of a single layer whose tone is on.
void MakeLayerMaterialTags(const std::shared_ptr<ZTTagNameList>& names, const std::vector<std::shared_ptr<ZTLayer>>& layers);

} // namespace Zantor
