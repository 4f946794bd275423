// The input as a material file: opened at full level, its thumbnail asked at 64 x 64 and at its own
// size, and its embedded file decoded.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBSQLite.h"
#include "framework/foundation/ZTException.h"
#include "framework/library/material/ZTFileMaterial.h"
#include "framework/library/material/ZTFileMaterialUtility.h"
#include "framework/library/material/ZTMaterial.h"
#include "framework/library/material/ZTMaterialThumbnail.h"
#include "framework/raster/ZTSwapCompressedMemoryAllocator.h"
#include "win32compat/Windows.h"

using namespace Zantor;

namespace {

std::string g_path;

bool Ready() {
    InitDBSourceRegistry();
    RegisterDBSourceKind(kDBKindSQLite, CreateSQLiteSource, IsSQLiteFile);
    RegisterMemoryDBSource(CreateMemorySQLiteSource);
    CreateMaterialParameterManager();
    RegisterFileMaterialUtility();
    char folder[] = "/tmp/material-fuzz-XXXXXX";
    if (!mkdtemp(folder)) return false;
    g_path = std::string(folder) + "/input.mat";
    return InitializeSwapMemory();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Ready();
    if (!ready || size > (1 << 20)) return 0;
    FILE* f = std::fopen(g_path.c_str(), "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    unlink((g_path + "-journal").c_str());
    const ZTString path(std::u16string_view(w32c::ToWindowsPath(g_path)));
    try {
        if (auto material = OpenMaterial(path, 3)) {
            material->GetThumbnailImage(64, 64);
            material->GetThumbnailImage(0, 0);
            if (auto file = GetMaterialFileMaterial(material)) file->GetImage();
        }
    } catch (const ZTException&) {
    }
    return 0;
}
