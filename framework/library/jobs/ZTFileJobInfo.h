#pragma once
// The kind record of a file job (kind 0 without a material record). Plain data.
#include <cstdint>

#include "framework/foundation/ZTString.h"

namespace Zantor {

struct ZTFileJobInfo {
    ZTString sourceUrl;
    ZTString destinationPath;
    int32_t extractArchive = 0;
    int32_t openFolder = 0;
    ZTString resultFolder;
};

} // namespace Zantor
