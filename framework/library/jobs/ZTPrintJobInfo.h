#pragma once
// The kind record of a print order (kind 3). Plain data.
#include <cstdint>

#include "framework/foundation/ZTString.h"

namespace Zantor {

struct ZTPrintJobInfo {
    // Carries the running-job marker while the job runs.
    ZTString packageFolder;
    ZTString printFile;
    ZTString uploadName;
    int32_t partCount = 0;
    ZTString authToken;
};

} // namespace Zantor
