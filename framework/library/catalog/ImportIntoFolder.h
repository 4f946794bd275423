#pragma once
// A user-chosen archive unpacked into a folder of the library, its entries kept inside the folder and
// capped as every extraction is (ZipExtractor), the progress counting entries.
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTProgress;

// 1 imported, 2 cancelled through the progress (nothing of the import stays), 0 when the source is no
// archive that can be read. Damage or a broken cap throws, leaving nothing of the import.
int32_t ImportIntoFolder(const ZTString& source, const ZTString& targetFolder, const std::shared_ptr<ZTProgress>& progress);

} // namespace Zantor
