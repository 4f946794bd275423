#pragma once
// The catalog searches of the installed material check: the materials installed from the web service that
// are no catalog's members ("InCatalog" 0), by alias code 3, 403 and 503, held in the job's working record
// (enumeration slots 0 to 2, their exhausted flags in enumerationDone 0 to 4). On the job's thread.
#include <cstdint>
#include <memory>

namespace Zantor {

class ZTJobInfo;
class ZTMaterialManager;

// The alias code each of the three searches looks for, in the order the passes walk them.
inline constexpr int32_t kInstalledSearchAliases[3] = {3, 403, 503};
inline constexpr int32_t kInstalledDoneFlags = 5;

// Empties the five slots, then makes the searches anew for the slots not yet exhausted; a slot exhausted
// before stays empty. Flags 4 and 5 are set. Nothing without the job's working record.
void PrepareInstalledEnumerations(const std::shared_ptr<ZTMaterialManager>& manager, ZTJobInfo& job);
// Prepares, then sets the job's total to the number of materials the searches find (which walks them:
// prepare again before taking materials).
void CountInstalledMaterials(const std::shared_ptr<ZTMaterialManager>& manager, ZTJobInfo& job);
// The job on this job thread has no cancel request.
bool IsJobNotCancelled();

} // namespace Zantor
