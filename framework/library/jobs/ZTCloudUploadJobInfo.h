#pragma once
// The kind record of the cloud uploads of one package or of everything changed (kinds 4 and 5) and of the
// material catalog's listing job (kind 11): the package of the current pass with the flags its enumeration
// gave it, the nine catalog enumerations the passes take packages from, and the service's listings the
// preparation fetched. Plain data: a phase and the next never run at the same time.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/ZTString.h"
#include "framework/net/CloudContentInfo.h"

namespace Zantor {

class ZTDocumentEnumerator;
class ZTDocumentSetAttribute;
class ZTMaterialEnumerator;
class ZTMaterialSetAttribute;

// The nine enumerations: six over the material catalog, three over the document catalog.
inline constexpr int32_t kCloudUploadEnumerationCount = 9;
inline constexpr int32_t kCloudUploadMaterialEnumerations = 6;
// The listings, by content type: "material", "content", "tamvoro", "tdv".
inline constexpr int32_t kCloudUploadListingCount = 4;

struct ZTCloudUploadJobInfo {
    ZTCloudUploadJobInfo();
    ~ZTCloudUploadJobInfo();

    ZTString currentFolder;
    // The one package of a kind-4 job; empty for kind 5.
    ZTString key;
    // A pass changed something on the service or in the package, or saw the job stopping.
    int32_t acted = 0;
    ZTString token;
    int32_t enumerationDone[kCloudUploadEnumerationCount] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    int32_t kind11Flags[5] = {0, 0, 0, 0, 0};
    // The current package's group flags, from the enumeration that gave it.
    int32_t removal = 0;
    int32_t missingOnService = 0;
    int32_t materialWithMembers = 0;
    int32_t singleMaterial = 0;
    int32_t document = 0;
    int32_t placeholderGroup = 0;
    int32_t templatesOnly = 0;
    // A local record: listed, never started.
    int32_t local = 0;
    int32_t documentRefused = 0;
    int32_t kind11Words[3] = {0, 0, 0};
    ZTString spareText;
    int32_t kind11Word = 0;
    // Pairs 0 to 5 over materials, 6 to 8 over documents (the others stay empty).
    std::shared_ptr<ZTMaterialEnumerator> materialEnumerators[kCloudUploadMaterialEnumerations];
    std::shared_ptr<ZTMaterialSetAttribute> materialAttributes[kCloudUploadMaterialEnumerations];
    std::shared_ptr<ZTDocumentEnumerator> documentEnumerators[kCloudUploadEnumerationCount - kCloudUploadMaterialEnumerations];
    std::shared_ptr<ZTDocumentSetAttribute> documentAttributes[kCloudUploadEnumerationCount - kCloudUploadMaterialEnumerations];
    std::vector<SCloudContentInfo> listings[kCloudUploadListingCount];
    std::shared_ptr<void> kind11Pointer;
};

} // namespace Zantor
