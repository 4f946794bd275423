// The input as a material file: opened at full level, its thumbnail asked at 64 x 64 and at its own
// size, and its embedded file decoded.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzKit.h"
#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBSQLite.h"
#include "framework/foundation/ZTException.h"
#include "framework/library/material/ZTFileMaterial.h"
#include "framework/library/material/ZTFileMaterialUtility.h"
#include "framework/library/material/ZTMaterial.h"
#include "framework/graphics/ZTImageFile.h"
#include "framework/library/material/ZTMaterialThumbnail.h"
#include "framework/raster/ZTSwapCompressedMemoryAllocator.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "win32compat/Windows.h"

using namespace Zantor;

namespace {

// Each input is written to one scratch file at g_path and opened from disk as a material, because
// the reader works on a database file and not on memory. Ready registers the database sources and
// material parts that opening needs, and it has to succeed before either a fuzz run or WriteSeeds.
// Seed writing is a separate mode that ends the process before any fuzzing.
std::string g_path;

bool Ready() {
    InitDBSourceRegistry();
    RegisterDBSourceKind(kDBKindSQLite, CreateSQLiteSource, IsSQLiteFile);
    RegisterMemoryDBSource(CreateMemorySQLiteSource);
    CreateMaterialParameterManager();
    RegisterFileMaterialUtility();
    std::string folderPattern = fuzzkit::ScratchPattern("material-fuzz-XXXXXX");
    char* folder = folderPattern.data();
    // mkdtemp fills in the X characters in place, so folder has to point into a writable string
    // that is still alive when g_path is built.
    if (!mkdtemp(folder)) return false;
    g_path = std::string(folder) + "/input.mat";
    return InitializeSwapMemory();
}

ZTString WinPath(const std::string& path) { return ZTString(std::u16string_view(w32c::ToWindowsPath(path))); }

// Seeds for the corpus: a material with a thumbnail and an embedded PNG file, written into the folder.
void WriteSeeds(const std::string& folder) {
    auto image = ZTVOffscreen::Create();
    image->InitKind(24, 16, 1, 33);
    ZTVOffscreenAccessor pixels(image.get());
    pixels.LockAll(1);
    // The colours form a gradient that stays within a byte: at most 223, 230 and 225 for the three
    // leading channels.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) {
            pixels.PixelAddress(x, y);
            pixels.SetPixel(uint32_t(200 + x), uint32_t(x * 10), uint32_t(y * 15), 90);
        }
    const std::string png = folder + "/embedded.png";
    WriteImageFile(WinPath(png), image, 33, 1, 72.0, true);
    auto material = CreateMaterial(WinPath(folder + "/seed.mat"), 100, 100);
    material->SetThumbnailImage(image);
    material->SetFileMaterialParameter(100, CreateFileMaterialFromPath(material, WinPath(png)));
    material->Save();
    // The PNG only serves as the source to embed. It is removed after Save, so that the corpus
    // folder keeps the material alone.
    unlink(png.c_str());
}

} // namespace

// With QV_FUZZ_WRITE_SEEDS set to a folder, the program only writes its seed there.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* seeds = std::getenv("QV_FUZZ_WRITE_SEEDS")) {
        // WriteSeeds creates and saves a material, so it needs the same registrations as a fuzz
        // run.
        if (!Ready()) std::exit(1);
        try {
            WriteSeeds(seeds);
        } catch (const ZTException&) {
            std::fputs("seed material not written\n", stderr);
            std::exit(1);
        }
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Ready();
    if (!ready || size > (1 << 20)) return 0;
    // Opening with "wb" empties the file first, so a short input keeps no tail of a longer one; an
    // empty input leaves an empty file.
    FILE* f = std::fopen(g_path.c_str(), "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    // A rollback journal left by an earlier run could make SQLite play its old pages back into the
    // new file.
    unlink((g_path + "-journal").c_str());
    const ZTString path(std::u16string_view(w32c::ToWindowsPath(g_path)));
    try {
        // A refused file may give a null material or a ZTException, and both end the run quietly;
        // an exception of another type escapes and counts as a crash.
        if (auto material = OpenMaterial(path, 3)) {
            material->GetThumbnailImage(64, 64);
            material->GetThumbnailImage(0, 0);
            if (auto file = GetMaterialFileMaterial(material)) file->GetImage();
        }
    } catch (const ZTException&) {
    }
    return 0;
}
