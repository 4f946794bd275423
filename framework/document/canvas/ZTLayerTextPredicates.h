#pragma once
// Two layer predicates the layer model asks when it looks for a layer to act on.
#include "framework/document/canvas/ZTLayer.h"

namespace Zantor {

bool LayerHasParameter2520(const ZTLayer& layer);
bool LayerHasParameter2300(const ZTLayer& layer);

} // namespace Zantor
