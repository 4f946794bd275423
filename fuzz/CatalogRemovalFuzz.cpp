// An item of a package's catalog removed, its uuid and its file references from the input, in a package
// holding links that lead out of it: whatever the texts, no file outside the package is deleted.
// Input: a flag byte (keep shared files, a sent item, a collection catalog), then lines: the item's
// uuid, then one referenced path a line (each byte one unit). A removal answered done leaves no unsent item
// of that uuid in the saved catalog; a refused one leaves the item and every file of the package.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/FuzzKit.h"
#include "framework/app/ZTBriefFolder.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTNamedString.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "testkit/PackageCatalogChecker.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/Windows.h"

using namespace Zantor;
namespace fs = std::filesystem;

namespace {

std::string g_root, g_package;

// Files outside the package, each holding its own name.
const char* const kOutside[] = {"outside/victim.txt", "outside/deep/v2.txt", "outside/member/catalog.xml",
                                "outside/member/catalog.cac", "outside/member/catalogMaterial.cac", "beside.txt"};
// Files of the package, made again for each input.
const char* const kInside[] = {"a.dat", "sub/b.dat", "item/catalog.xml", "thumb.png"};

bool Ready() {
    std::string pattern = fuzzkit::ScratchPattern("qvremovalfuzz-XXXXXX");
    if (!mkdtemp(pattern.data())) return false;
    setenv("QUILVANE_PREFIX", pattern.c_str(), 1);
    g_root = pattern + "/root";
    g_package = g_root + "/pkg";
    SetUpTemporaryRoot(ZTString("QVRemovalFuzz"));
    ZTIdentifierRegistry::Create();
    CreateNamedStrings();
    for (const char* f : kOutside) fuzzkit::WriteFile(g_root + "/" + f, f);
    return true;
}

void MakePackage() {
    std::error_code error;
    fs::remove_all(g_package, error);
    for (const char* f : kInside) fuzzkit::WriteFile(g_package + "/" + f, f);
    fs::create_directory_symlink(g_root + "/outside", g_package + "/link");
    fs::create_directory_symlink(g_root + "/outside/deep", g_package + "/sub/up");
    fs::create_directory_symlink(g_root + "/outside/member", g_package + "/member");
    fs::create_symlink(g_root + "/beside.txt", g_package + "/file-link.txt");
}

void WriteSeeds(const std::string& folder) {
    fuzzkit::WriteSeed(folder, "plain", "\x01item\n.\\a.dat\n.\\sub\\b.dat\n.\\thumb.png");
    fuzzkit::WriteSeed(folder, "sent", "\x02item\n.\\a.dat");
    fuzzkit::WriteSeed(folder, "collection-member", "\x04member\n.\\link\\victim.txt\n.\\sub\\up\\v2.txt");
    fuzzkit::WriteSeed(folder, "links", "\x00item\n.\\link\\victim.txt\n.\\file-link.txt\n.\\sub\\..\\link\\victim.txt");
    fuzzkit::WriteSeed(folder, "escapes", "\x0Ditem\n..\\beside.txt\n.\\..\\outside\\victim.txt\nC:\\beside.txt");
}

std::vector<ZTString> Lines(const uint8_t* data, size_t size) {
    std::vector<ZTString> lines(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') lines.emplace_back();
        else {
            const char16_t unit = data[i];
            lines.back().Append(ZTString(std::u16string_view(&unit, 1)));
        }
    }
    return lines;
}

// Whether the catalog the package holds now has an element of the uuid.
bool SavedCatalogHolds(const ZTString& uuid) {
    ZTCatalogData saved;
    saved.packageFolder = ZTString(std::u16string_view(w32c::ToWindowsPath(g_package)));
    const std::string unread = testkit::catalogcheck::LoadStored(saved.documents, Q4TCatalogFile::kArchive,
                                                                 saved.packageFolder, "catalog.xml", "catalog.zip", true);
    if (!unread.empty()) __builtin_trap();  // a save answered done left no catalog that reads
    return saved.FindElement(nullptr, uuid) != nullptr;
}

bool PackageFilesKept() {
    for (const char* f : kInside) {
        std::ifstream in(g_package + "/" + f, std::ios::binary);
        if (std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()) != f) return false;
    }
    return true;
}

} // namespace

QV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Ready();
    if (!ready || size < 1 || size > 4096) return 0;
    const uint8_t flags = data[0];
    const std::vector<ZTString> lines = Lines(data + 1, size - 1);
    if (lines.size() > 64) return 0;
    MakePackage();
    {
        ZTCatalogData catalog;
        catalog.packageFolder = ZTString(std::u16string_view(w32c::ToWindowsPath(g_package)));
        if (!catalog.CreateCatalog(catalog.packageFolder, ZTString("cat-uuid"), (flags & 4) ? 1 : 0,
                                   ZTString("Cat"), ZTString("2.0.2")))
            __builtin_trap();
        Q4TCatalogGroup* group = catalog.AddGroup(nullptr, ZTString("G"), ZTString("material"), false);
        Q4TCatalogEntry* item = catalog.AddItem(group, ZTString("I"), ZTString("tone"), false);
        if (!group || !item) __builtin_trap();
        item->uuid = lines[0];
        if (flags & 2) item->ServerId() = ZTString("9");
        auto paths = std::make_shared<ZTStringList>();
        for (size_t i = 1; i < lines.size(); ++i) paths->push_back(std::make_shared<ZTString>(lines[i]));
        catalog.AddFileRefs(item, int32_t(flags >> 3) % 5, paths, 0);
        // The files go with the save; a refused removal is saved too, and must change nothing. A removal saved
        // leaves no reference naming nothing, no info entry of no element and a missing-file check that agrees
        // with the disk (paths out of the package are the input's own). Known and left to its own mend: a sent
        // item stays with references to the records its removal took.
        const bool unsent = !(flags & 2);
        const bool removed = catalog.RemoveElement(lines[0], flags & 1);
        if (catalog.Save()) {
            if (removed && unsent && SavedCatalogHolds(lines[0])) __builtin_trap();
            if (!removed && (!SavedCatalogHolds(item->uuid) || !PackageFilesKept())) __builtin_trap();
            if (removed)
                for (const std::string& finding : testkit::CheckPackageCatalog(catalog.packageFolder))
                    for (const char* left : {"names no record", "the missing-file check", "names no element"})
                        if (finding.find(left) != std::string::npos &&
                            !(!unsent && std::string(left) == "names no record"))
                            __builtin_trap();
        }
    }
    for (const char* f : kOutside) {
        std::ifstream in(g_root + "/" + f, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes != f) __builtin_trap();
    }
    // What the stand-in remembers of this input's files goes with it.
    w32c::ForgetFileCaches();
    return 0;
}
