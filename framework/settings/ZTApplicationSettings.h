#pragma once
// The family's common folder in the user's documents (below a maker folder named by the language
// edition) and its first import into the application's data folder; the usage report handed to the
// family's usage-aggregation module.
#include <memory>
#include <vector>

#include "framework/foundation/ZTString.h"

namespace Zantor {

bool FindMakerFolderName(ZTString& out);
bool FindFamilyCommonFolder(ZTString& out);
// The material catalog is missing or empty and the common folder exists.
bool NeedsCommonFolderImport();
// Copies the common folder's entries into the data folder, but for the printer data, the shared
// material installation and the common folder's own material catalog.
void ImportFromFamilyCommonFolder();
// The two parallel lists the import copies: destinations under dataFolder, sources under commonFolder.
void ListCommonFolderImport(std::vector<std::shared_ptr<ZTString>>& destinations,
                            std::vector<std::shared_ptr<ZTString>>& sources, const ZTString& dataFolder,
                            const ZTString& commonFolder);

void SendUsageReport(const ZTString& an, const ZTString& av, const ZTString& t, const ZTString& cd,
                     const ZTString& cd1, const ZTString& cd2, const ZTString& cd4);
void SendUsageParameters(const std::vector<std::shared_ptr<ZTString>>& keys,
                         const std::vector<std::shared_ptr<ZTString>>& values);

} // namespace Zantor
