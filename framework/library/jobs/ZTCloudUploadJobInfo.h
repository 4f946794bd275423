#pragma once
// The kind record of the cloud uploads of one package or of everything changed (kinds 4 and 5) and of the
// material catalog's listing job (kind 11): what the controller reads of it. Plain data.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/ZTString.h"
#include "framework/net/CloudContentInfo.h"

namespace Zantor {

struct ZTCloudUploadJobInfo {
    ZTString currentFolder;
    // The one package of a kind-4 job; empty for kind 5.
    ZTString key;
    int32_t acted = 0;
    ZTString token;
    int32_t enumerationDone[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    int32_t templatesOnly = 0;
    // A local record: listed, never started.
    int32_t local = 0;
    // The enumerators and their search attributes, pair by pair.
    std::vector<std::shared_ptr<void>> enumerators;
    std::vector<std::shared_ptr<void>> attributes;
    std::shared_ptr<void> kind11Pointer;
    // The service's listings of "material", "content", "tamvoro" and "tdv".
    std::vector<SCloudContentInfo> listings[4];
};

} // namespace Zantor
