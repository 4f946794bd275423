#pragma once
// The kind record of the environment backup upload (kind 9). Plain data.
#include "framework/foundation/ZTString.h"

namespace Zantor {

struct ZTEnvBackupUploadJobInfo {
    ZTString text;
};

} // namespace Zantor
