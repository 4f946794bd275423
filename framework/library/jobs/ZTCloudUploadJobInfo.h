#pragma once
// The kind record of the cloud uploads of one package or of everything changed (kinds 4 and 5) and of the
// installed material check (kind 11): the package of the current pass with the flags its enumeration
// gave it, the catalog enumerations the passes take packages from, and the service's listings the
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
class ZTMaterialModifier;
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
    // The one package of a kind-4 job; empty for kind 5. For kind 11 a catalog uuid that, when given,
    // narrows the installed-material searches to that catalog.
    ZTString key;
    // A pass changed something on the service or in the package, or saw the job stopping.
    int32_t acted = 0;
    ZTString token;
    int32_t enumerationDone[kCloudUploadEnumerationCount] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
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
    // A package of the job did not reach the service as it should: a kind-5 job then ends failed.
    int32_t contentFailed = 0;
    // Renders the listings cannot show (so never sent): the names the job's notice gives, how many it
    // names, and how many there are.
    ZTString unsentRenders;
    int32_t unsentRendersNamed = 0;
    int64_t unsentRenderCount = 0;
    ZTString spareText;
    // Pairs 0 to 5 over materials, 6 to 8 over documents (the others stay empty).
    std::shared_ptr<ZTMaterialEnumerator> materialEnumerators[kCloudUploadMaterialEnumerations];
    std::shared_ptr<ZTMaterialSetAttribute> materialAttributes[kCloudUploadMaterialEnumerations];
    std::shared_ptr<ZTDocumentEnumerator> documentEnumerators[kCloudUploadEnumerationCount - kCloudUploadMaterialEnumerations];
    std::shared_ptr<ZTDocumentSetAttribute> documentAttributes[kCloudUploadEnumerationCount - kCloudUploadMaterialEnumerations];
    std::vector<SCloudContentInfo> listings[kCloudUploadListingCount];

    // The installed material check (kind 11), under the names of its working record: its enumerations
    // are slots 0 to 2 of the material enumerations, their exhausted flags enumerationDone 0 to 4, the
    // folder of the current pass currentFolder.
    std::shared_ptr<ZTMaterialEnumerator>* Enumerations() noexcept { return materialEnumerators; }
    int32_t* EnumerationDone() noexcept { return enumerationDone; }
    ZTString& FolderPath() noexcept { return currentFolder; }
    // The list revision the service reported, and whether it differs from the one the hub keeps.
    ZTString Revision;
    int32_t RevisionChanged = 1;
    // The current pass's material: from the second or third enumeration, and whether it goes.
    int32_t FromSecond = 0;
    int32_t FromThird = 0;
    int32_t RemoveCurrent = 0;
    // The catalog record the third enumeration gave last.
    std::shared_ptr<ZTMaterialModifier> ThirdRecord;
    // The contents of the revision's list, as the service returned them.
    std::vector<SCloudContentInfo> PermittedContents;
    // The materials removed in this run, held to half of those counted at its start.
    int64_t RemovedThisRun = 0;
    // A material of this run that could not be read, or whose removal did not go through: the check then
    // ends failed, and a later one takes it again.
    int32_t MaterialsLeft = 0;
};

} // namespace Zantor
