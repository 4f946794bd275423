#pragma once
// Texts and pictures of the list views and controllers from the framework's own resource package. A
// missing package or entry gives an empty text or piece: the control goes without it.
#include <cstdint>

#include "framework/foundation/ZTString.h"
#include "framework/graphics/ZTPiece.h"

namespace Zantor {

ZTString GetListText(uint32_t id);
ZTPiece GetListPiece(uint32_t id);
// Fetched once per process and kept; an empty text counts as not yet fetched.
const ZTString& GetCachedListText(uint32_t id);
const ZTPiece& GetCachedListPiece(uint32_t id);

} // namespace Zantor
