/*
 * Both predicates test only that the parameter is present; its value is never read.
 */
#include "framework/document/canvas/ZTLayerTextPredicates.h"

namespace Zantor {

bool LayerHasParameter2520(const ZTLayer& layer) { return layer.HasParameter(2520); }

bool LayerHasParameter2300(const ZTLayer& layer) { return layer.HasParameter(2300); }

} // namespace Zantor
