#pragma once
// The zip archive entry points of the library layer as the foundation reaches them: the library installs
// them when it is linked in (and at start-up), so that the foundation's wrappers need no upward link.
#include "framework/foundation/ZTString.h"

namespace Zantor {

struct SZipServices {
    void (*zipPath)(const ZTString& archivePath, const ZTString& sourcePath) = nullptr;
    int (*extractZip)(const ZTString& destinationFolder, const ZTString& archivePath) = nullptr;
    int (*extractZipCollect)(const ZTString& destinationFolder, const ZTString& archivePath,
                             ZTStringList& paths) = nullptr;
};

void SetZipServices(const SZipServices& services);
// Throws ZTException code 1 while none are installed.
SZipServices GetZipServices();

} // namespace Zantor
