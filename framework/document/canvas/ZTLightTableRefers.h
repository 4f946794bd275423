#pragma once
// A layer's light-table reference list (parameter 2020): the layers or files shown beneath it for
// tracing. An entry is filled from a layer; when a layer is made from another, the other's list is merged
// into the new layer's, the entry that stood for the old layer replaced by a fresh one for the new layer.
#include <cstdint>
#include <memory>
#include <vector>

namespace Zantor {

class ZTLayer;
class ZTLightTableReferInfo;

using ZTLightTableReferList = std::vector<std::shared_ptr<ZTLightTableReferInfo>>;

// Empty when the layer has none.
ZTLightTableReferList GetLightTableRefers(const std::shared_ptr<ZTLayer>& layer);
// Fills the entry from the layer, selfFlag marking the entry that stands for it. False only without a
// layer. A link layer whose placement cannot be read keeps the entry's placement and appearance; one
// that names neither a target layer nor a file leaves the entry as it was.
bool BuildLightTableReferInfo(ZTLightTableReferInfo& entry, const std::shared_ptr<ZTLayer>& layer, int32_t selfFlag);
// Nothing without either layer.
void MergeLightTableRefers(const std::shared_ptr<ZTLayer>& target, const std::shared_ptr<ZTLayer>& source);

} // namespace Zantor
