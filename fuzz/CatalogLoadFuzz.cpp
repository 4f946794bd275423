// Catalog documents from the input, read as plain XML, as a zip archive, and as a zip packed into a
// container: whatever the bytes, the read ends with a tree or null, and nothing is left beside the file. A
// plain or zipped document a package opens is saved again: the package catalog checker then tells nothing of
// the saved catalog that it did not tell of the one stored before (the save makes nothing less whole).
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "fuzz/CatalogSaveCheck.h"
#include "fuzz/FuzzKit.h"
#include "framework/app/ZTBriefFolder.h"
#include "framework/foundation/ZTXmlText.h"
#include "framework/library/catalog/CatalogLibrarySettings.h"
#include "framework/library/catalog/model/Q4TCatalogLoadImpl.h"
#include "framework/library/q4t/ContainerWriting.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/Windows.h"

using namespace Zantor;

namespace {

std::string g_folder;
std::string g_host;
ZTString g_path;
// The package whose catalog is opened and saved again.
std::string g_package;

bool Ready() {
    std::string folderPattern = fuzzkit::ScratchPattern("qvcatalogfuzz-XXXXXX");
    char* folder = folderPattern.data();
    if (!mkdtemp(folder)) return false;
    setenv("QUILVANE_PREFIX", folder, 1);
    g_folder = std::string(folder) + "/package";
    std::filesystem::create_directories(g_folder);
    g_host = g_folder + "/catalog.zip";
    g_package = std::string(folder) + "/saved";
    g_path = ZTString(std::u16string_view(w32c::ToWindowsPath(g_host)));
    SetUpTemporaryRoot(ZTString("QVCatalogFuzz"));
    return InitializeXml();
}

// The document stored in a package under name, opened and saved there.
void SavedAgainIsNoLessWhole(const std::string& bytes, const char* name) {
    std::error_code error;
    std::filesystem::remove_all(g_package, error);
    std::filesystem::create_directories(g_package);
    std::ofstream(g_package + "/" + name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    fuzzkit::SavedAgainIsNoLessWhole(g_package);
}

void WriteSeeds(const std::string& folder) {
    std::ofstream(folder + "/group-item-reference", std::ios::binary) << '\0' << fuzzkit::kSeedCatalog;
    fuzzkit::WriteSeed(folder, "empty-catalog", "\x00<archive><catalog uuid=\"c\"/></archive>");
}

} // namespace

QV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Ready();
    if (!ready || size < 1 || size > (1 << 20)) return 0;
    const int form = data[0] % 3;
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    if (form == 2) {
        std::istringstream in(bytes);
        std::ostringstream out;
        Q4T::ContainerWriting writer(GetCatalogContainerKey());
        writer.SetEncryptedSize(uint32_t(bytes.size() < 5120 ? bytes.size() : 5120));
        if (!writer.Write(in, out)) return 0;
        bytes = out.str();
    }
    std::ofstream(g_host, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
    Q4TCatalogLoadImpl loader;
    std::unique_ptr<Q4TCatalogElement> root(loader.ReadFile(g_path, ZTString(), form != 0));
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(g_folder)) ++entries;
    if (entries != 1) __builtin_trap();
    if (root && form != 2) SavedAgainIsNoLessWhole(bytes, form == 0 ? "catalog.xml" : "catalog.zip");
    // What the stand-in remembers of this input's files goes with it.
    w32c::ForgetFileCaches();
    return 0;
}
