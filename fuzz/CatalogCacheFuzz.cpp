// Catalog caches from the input: whatever the bytes, reading ends with an archive (and the file kept) or
// with nothing (and the file deleted); an archive read and written again reads back to the same bytes.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "fuzz/FuzzKit.h"
#include "framework/app/ZTBriefFolder.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "win32compat/Windows.h"

using namespace Zantor;

namespace {

std::string g_folder;

bool Ready() {
    std::string folderPattern = fuzzkit::ScratchPattern("qvcachefuzz-XXXXXX");
    char* folder = folderPattern.data();
    if (!mkdtemp(folder)) return false;
    setenv("QUILVANE_PREFIX", folder, 1);
    g_folder = std::string(folder) + "/package";
    std::filesystem::create_directories(g_folder);
    SetUpTemporaryRoot(ZTString("QVCacheFuzz"));
    return true;
}

ZTString At(const char* name) { return ZTString(std::u16string_view(w32c::ToWindowsPath(g_folder + "/" + name))); }

std::string Bytes(const char* name) {
    std::ifstream in(g_folder + "/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Ready();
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
    return 0;
}
