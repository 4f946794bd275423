#pragma once
// Folders marked by a non-zero parameter 2000 own the layers inside them: their placement and transform
// stand for those of the layers they hold.
#include <cstdint>
#include <memory>

namespace Zantor {

class ZTLayer;

// A folder's unsigned parameter 2000; 0 for other layers or when absent.
uint32_t GetFolderParameter2000(const std::shared_ptr<ZTLayer>& layer);
// The same of the layer's parent; 0 without parent.
uint32_t GetParentFolderParameter2000(const std::shared_ptr<ZTLayer>& layer);
// From the layer upwards, the first layer whose parent folder is marked; empty when none is.
std::shared_ptr<ZTLayer> FindChildOfMarkedFolder(const std::shared_ptr<ZTLayer>& layer);
// The nearest enclosing marked folder; empty when there is none.
std::shared_ptr<ZTLayer> FindMarkedFolder(const std::shared_ptr<ZTLayer>& layer);

} // namespace Zantor
