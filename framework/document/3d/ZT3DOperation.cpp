/*
 * Builds a do-nothing engine, returned through the shared base interface pointer.
 */
#include "framework/document/3d/ZT3DOperation.h"

namespace Zantor {

std::shared_ptr<ZT3DOperationBase> MakeNullOperation() { return std::make_shared<ZT3DNullOperation>(); }

} // namespace Zantor
