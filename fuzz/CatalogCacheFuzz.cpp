// Catalog caches from the input: whatever the bytes, reading ends with an archive (and the file kept) or
// with nothing (and the file deleted); an archive read and written again reads back to the same bytes. The
// archive read is stored as a package's catalog and saved again, which makes nothing of it less whole.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "fuzz/CatalogSaveCheck.h"
#include "fuzz/FuzzKit.h"
#include "framework/app/ZTBriefFolder.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTNamedString.h"
#include "framework/foundation/ZTXmlText.h"
#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/catalog/model/Q4TCatalogLoadImpl.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/Windows.h"

using namespace Zantor;

namespace {

std::string g_folder;
// The package the archive read is stored in as its catalog.
std::string g_package;

bool Ready() {
    std::string folderPattern = fuzzkit::ScratchPattern("qvcachefuzz-XXXXXX");
    char* folder = folderPattern.data();
    if (!mkdtemp(folder)) return false;
    setenv("QUILVANE_PREFIX", folder, 1);
    g_folder = std::string(folder) + "/package";
    g_package = std::string(folder) + "/saved";
    std::filesystem::create_directories(g_folder);
    SetUpTemporaryRoot(ZTString("QVCacheFuzz"));
    ZTIdentifierRegistry::Create();
    CreateNamedStrings();
    // The saved catalog is written and read as XML.
    return InitializeXml();
}

ZTString At(const char* name) { return ZTString(std::u16string_view(w32c::ToWindowsPath(g_folder + "/" + name))); }

std::string Bytes(const char* name) {
    std::ifstream in(g_folder + "/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool IsReady() {
    static const bool ready = Ready();
    return ready;
}

// The cache of the seed catalog, as the catalog's writer of caches writes it.
void WriteSeeds(const std::string& folder) {
    if (!IsReady()) return;
    const std::string document = g_folder + "/seed.xml";
    std::ofstream(document, std::ios::binary) << fuzzkit::kSeedCatalog;
    Q4TCatalogLoadImpl loader;
    Q4TCatalogFile file;
    file.roots[Q4TCatalogFile::kArchive] = loader.ReadFile(At("seed.xml"), ZTString(), false);
    std::filesystem::remove(document);
    const ZTString seed(std::u16string_view(w32c::ToWindowsPath(folder + "/group-item-reference")));
    if (file.GetArchive()) ZTCatalogData::WriteCache(file, seed);
}

} // namespace

QV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const bool ready = IsReady();
    if (!ready || size > (1 << 20)) return 0;
    std::ofstream(g_folder + "/catalog.cac", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    Q4TCatalogFile file;
    const bool read = ZTCatalogData::ReadCache(file, At("catalog.cac")) == 1;
    if (read != std::filesystem::exists(g_folder + "/catalog.cac")) __builtin_trap();
    if (!read) return 0;
    if (!file.GetArchive() || !file.GetArchive()->FindChildByTag(ZTString("catalog"))) __builtin_trap();
    std::filesystem::remove(g_folder + "/first.cac");
    std::filesystem::remove(g_folder + "/second.cac");
    // Malformed UTF-8 reads as replacement characters, which may no longer fit a text's count.
    if (ZTCatalogData::WriteCache(file, At("first.cac")) != 1) {
        if (std::filesystem::exists(g_folder + "/first.cac")) __builtin_trap();
        return 0;
    }
    Q4TCatalogFile again;
    if (ZTCatalogData::ReadCache(again, At("first.cac")) != 1) __builtin_trap();
    if (ZTCatalogData::WriteCache(again, At("second.cac")) != 1) __builtin_trap();
    if (Bytes("first.cac") != Bytes("second.cac")) __builtin_trap();
    std::error_code error;
    std::filesystem::remove_all(g_package, error);
    std::filesystem::create_directories(g_package);
    const ZTString package(std::u16string_view(w32c::ToWindowsPath(g_package)));
    if (file.Save(file.GetArchive(), JoinedPath(package, {"catalog.xml"}), false, false))
        fuzzkit::SavedAgainIsNoLessWhole(g_package);
    // What the stand-in remembers of this input's files goes with it.
    w32c::ForgetFileCaches();
    return 0;
}
