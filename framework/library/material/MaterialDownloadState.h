#pragma once
// Whether an installed package's material is downloaded whole, judged from its catalog: the one rule every
// install (downloads, the preinstall, the shared copies) registers its material by.
#include <cstdint>

namespace Zantor {

class ZTCatalogData;
class ZTMaterialManager;
class ZTMaterialModel;

// 1 while the installed package's catalog names a file that is not there, or a reference that names
// nothing (what could not be told counts as missing): its material is not downloaded whole yet.
int32_t DownloadNotYetOf(const ZTCatalogData& catalog);
// The material's download-not-yet flag set from its catalog so (openFlag as the manager's setters take it).
bool MarkDownloadNotYet(ZTMaterialManager& manager, ZTMaterialModel& model, const ZTCatalogData& catalog,
                        int32_t openFlag);

} // namespace Zantor
