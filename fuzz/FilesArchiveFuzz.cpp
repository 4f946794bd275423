// The input as a files archive unpacked into a destination folder that holds links leading out of it:
// whatever the entries, nothing outside the destination changes, every file reported written is a regular
// file inside it reached through no link, and the answer is one of the documented ones.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "fuzz/FuzzKit.h"
#include "framework/app/ZTBriefFolder.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/ZTFilesArchive.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/Windows.h"

using namespace Zantor;
namespace fs = std::filesystem;

namespace {

std::string g_root;

ZTString Win(const std::string& host) { return ZTString(std::u16string_view(w32c::ToWindowsPath(host))); }

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every entry under the folder (links not entered) with its bytes, or its link target.
std::map<std::string, std::string> Listing(const std::string& folder) {
    std::map<std::string, std::string> out;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const auto status = it->symlink_status(error);
        const std::string name = it->path().string();
        if (fs::is_symlink(status)) out[name] = "-> " + fs::read_symlink(it->path(), error).string();
        else if (fs::is_regular_file(status)) out[name] = Read(it->path());
        else out[name] = "/";
    }
    return out;
}

bool Ready() {
    std::string pattern = fuzzkit::ScratchPattern("qvfilesarchivefuzz-XXXXXX");
    if (!mkdtemp(pattern.data())) return false;
    setenv("QUILVANE_PREFIX", pattern.c_str(), 1);
    g_root = pattern + "/root";
    SetUpTemporaryRoot(ZTString("QVFilesArchiveFuzz"));
    fuzzkit::WriteFile(g_root + "/outside/victim.txt", "outside");
    fuzzkit::WriteFile(g_root + "/beside.txt", "beside");
    fs::create_directories(g_root + "/outside/empty");
    return true;
}

// The destination as a package restore finds it: a file, a folder, and links out of it.
void MakeDestination(const std::string& dest) {
    std::error_code error;
    fs::remove_all(dest, error);
    fuzzkit::WriteFile(dest + "/info.zip", "old");
    fuzzkit::WriteFile(dest + "/data/a.dat", "old");
    fs::create_directory_symlink(g_root + "/outside", dest + "/link");
    fs::create_symlink(g_root + "/beside.txt", dest + "/data/file-link.dat");
    fs::create_symlink(g_root + "/nowhere.txt", dest + "/dangling.dat");
}

// Archives of package folders, made by the project's own writer.
void WriteSeeds(const std::string& folder) {
    if (!Ready()) return;
    const std::string package = g_root + "/seedpkg";
    fuzzkit::WriteFile(package + "/info.zip", std::string(700, 'i'));
    fuzzkit::WriteFile(package + "/catalog.xml", "<catalog/>");
    fuzzkit::WriteFile(package + "/data/a.dat", "a");
    fuzzkit::WriteFile(package + "/data/deep/b.dat", std::string(1025, 'b'));
    fuzzkit::WriteFile(package + "/thumbnail/" + std::string(80, 'n') + ".png", "long name");
    fuzzkit::WriteFile(package + "/empty.dat", "");
    const auto list = [](std::initializer_list<const char*> names) {
        auto out = std::make_shared<ZTStringList>();
        for (const char* n : names) out->push_back(std::make_shared<ZTString>(n));
        return out;
    };
    const std::string longName = ".\\thumbnail\\" + std::string(80, 'n') + ".png";
    const std::pair<const char*, std::shared_ptr<ZTStringList>> seeds[] = {
        {"package", list({".\\info.zip", ".\\catalog.xml", ".\\data\\a.dat", ".\\data\\deep\\b.dat"})},
        {"long-name", list({longName.c_str(), ".\\empty.dat"})},
        {"one", list({".\\data\\a.dat"})},
        {"none", list({})},
    };
    const auto keepGoing = [](int32_t, int64_t, int64_t, int32_t, int32_t) { return true; };
    for (const auto& [name, entries] : seeds)
        WriteFilesArchive(Win(folder + "/" + name), entries, Win(package), 0, 0, keepGoing);
}

} // namespace

QV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Ready();
    if (!ready || size > (1 << 20)) return 0;
    const std::string archive = g_root + "/../input.tar";
    const std::string dest = g_root + "/dest";
    std::ofstream(archive, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                      std::streamsize(size));
    MakeDestination(dest);
    std::map<std::string, std::string> before = Listing(g_root);
    auto written = std::make_shared<ZTStringList>();
    const int32_t answer = ExtractFilesArchive(written, Win(dest), Win(archive), nullptr);
    if (answer != 0 && answer != 1) __builtin_trap();
    // Outside the destination nothing changed.
    std::map<std::string, std::string> after = Listing(g_root);
    const std::string inside = dest + "/";
    for (auto* listing : {&before, &after})
        for (auto it = listing->begin(); it != listing->end();)
            it = it->first.rfind(inside, 0) == 0 ? listing->erase(it) : std::next(it);
    if (before != after) __builtin_trap();
    // Each written file: below the destination, no link on the way, and after a whole unpacking a regular
    // file (a failed one may have taken an entry's file away again; its list is not used).
    for (const auto& file : *written) {
        if (!file) __builtin_trap();
        const std::string host = w32c::ToUnixPath(file->GetView(), true);
        if (host.rfind(inside, 0) != 0) __builtin_trap();
        std::error_code error;
        for (fs::path at = host; at.string().size() > dest.size(); at = at.parent_path())
            if (fs::is_symlink(fs::symlink_status(at, error))) __builtin_trap();
        if (answer == 1 && !fs::is_regular_file(fs::symlink_status(host, error))) __builtin_trap();
    }
    // What the stand-in remembers of this input's files goes with it.
    w32c::ForgetFileCaches();
    return 0;
}
