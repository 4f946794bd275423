#pragma once
// A path as the user reads it in any text: where its drive maps on this machine (the host's own path, as a
// file manager shows it), or as given when it maps nowhere. Every text that names a file or a folder shows
// it through this.
#include "framework/foundation/ZTString.h"

namespace Zantor {

ZTString ShownPath(const ZTString& path);

} // namespace Zantor
