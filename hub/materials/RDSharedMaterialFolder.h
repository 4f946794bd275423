#pragma once
// The program's own shared material folder ("Common" in the program folder, whose "Material\Install" holds
// the sample materials) recorded as the family's common folder in the application registry, as an
// installer records it, so that the shared installation brings the samples into a new user's library.
#include "framework/foundation/ZTString.h"

namespace Zantor::Rhodane {

// The shared folder that ships with the program; empty when the program folder holds none.
ZTString GetProgramSharedFolder();
// Writes the registry's "common" record naming GetProgramSharedFolder() when the registry folder (its colon
// notation, as CreateAppRegistry takes it) holds no "common" record yet; true when a record stands.
bool RecordProgramSharedFolder(const ZTString& registryFolderText);

} // namespace Zantor::Rhodane
