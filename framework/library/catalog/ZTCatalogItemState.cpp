#include "framework/library/catalog/ZTCatalogItemState.h"

namespace Zantor {

ZTCatalogItemState::~ZTCatalogItemState() = default;

} // namespace Zantor
