#include "framework/app/ZTSystemInfo.h"

namespace Zantor {

int32_t GetPlatformKind() noexcept { return 1; }

} // namespace Zantor
