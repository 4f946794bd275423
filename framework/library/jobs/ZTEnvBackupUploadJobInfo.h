#pragma once
// The kind record of the environment backup upload (kind 9). Plain data.
#include "framework/foundation/ZTString.h"

namespace Zantor {

struct ZTEnvBackupUploadJobInfo {
    // The token as the first phase's sign-in found it.
    ZTString authToken;
};

} // namespace Zantor
