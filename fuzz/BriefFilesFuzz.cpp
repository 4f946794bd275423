// The brief files a crashed run of a family program left in the temporary root, from the input: the
// root's folder list and the lists of two scratch folders, one of which is a link to a folder outside.
// Whatever the lists say, each list read names paths inside its folder only, and the start-up clean-up
// deletes nothing outside the temporary root.
// Input: the four lists, separated by zero bytes (root folders, brief_1 files, brief_1 folders, the
// outside folder's files).
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "fuzz/FuzzKit.h"
#include "framework/app/ZTBriefFolder.h"
#include "framework/foundation/ZTFilePath.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/Windows.h"

using namespace Zantor;
namespace fs = std::filesystem;

namespace {

std::string g_base, g_root;

ZTString Win(const std::string& host) { return ZTString(std::u16string_view(w32c::ToWindowsPath(host))); }

// Every entry outside the temporary root, links not entered, with its bytes.
std::map<std::string, std::string> Outside() {
    std::map<std::string, std::string> out;
    std::error_code error;
    const std::string root = g_root + "/";
    for (fs::recursive_directory_iterator it(g_base, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().string();
        if (name.rfind(root, 0) == 0 || name == g_root) continue;
        std::ifstream in(it->path(), std::ios::binary);
        out[name] = fs::is_regular_file(it->symlink_status(error))
                        ? std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())
                        : "/";
    }
    return out;
}

bool Ready() {
    std::string pattern = fuzzkit::ScratchPattern("qvbrieffuzz-XXXXXX");
    if (!mkdtemp(pattern.data())) return false;
    setenv("QUILVANE_PREFIX", pattern.c_str(), 1);
    g_base = pattern + "/base";
    g_root = g_base + "/temp/root";
    for (const char* f : {"victim.txt", "keep/file.txt", "outside/victim.txt", "outside/sub/deep.txt"})
        fuzzkit::WriteFile(g_base + "/" + f, f);
    fs::create_directories(g_base + "/outside/empty");
    fs::create_directories(g_base + "/temp/sibling");
    return true;
}

// The root as a crashed run leaves it: two scratch folders with files and folders, links out of it.
void MakeRoot() {
    std::error_code error;
    fs::remove_all(g_root, error);
    for (const char* f : {"brief_1/a.tmp", "brief_1/sub/b.tmp", "brief_2/c.tmp", "brief_2/brief.hold"})
        fuzzkit::WriteFile(g_root + "/" + f, f);
    fs::create_directories(g_root + "/brief_1/emptysub");
    fs::create_directory_symlink(g_base + "/outside", g_root + "/linked");
    fs::create_directory_symlink(g_base + "/outside", g_root + "/brief_1/out");
    fs::create_symlink(g_base + "/victim.txt", g_root + "/brief_1/file-link.tmp");
}

// Lists as the brief folders write them (CR LF lines of relative paths), and some that lead out.
void WriteSeeds(const std::string& folder) {
    fuzzkit::WriteSeed(folder, "written", "brief_1\r\nbrief_2\r\n\0a.tmp\r\nsub\\b.tmp\r\n\0sub\r\nemptysub\r\n\0");
    fuzzkit::WriteSeed(folder, "linked", "linked\r\nbrief_1\r\n\0out\\victim.txt\r\nfile-link.tmp\r\n\0out\\sub\r\nout\r\n\0"
                                "victim.txt\r\nsub\\deep.txt\r\n");
    fuzzkit::WriteSeed(folder, "escapes", "..\\sibling\r\n.\\brief_1\\..\\..\\sibling\r\nbrief_1\r\n\0..\\..\\victim.txt\r\n"
                                 "..\\..\\..\\victim.txt\r\n\0..\\..\\keep\r\n\0");
}

std::vector<std::string> Sections(const uint8_t* data, size_t size) {
    std::vector<std::string> out(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && out.size() < 4) out.emplace_back();
        else out.back() += char(data[i]);
    }
    out.resize(4);
    return out;
}

} // namespace

QV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Ready();
    if (!ready || size > 65536) return 0;
    const std::vector<std::string> lists = Sections(data, size);
    MakeRoot();
    fuzzkit::WriteFile(g_root + "/brief_folder.txt", lists[0]);
    fuzzkit::WriteFile(g_root + "/brief_1/brief_file.txt", lists[1]);
    fuzzkit::WriteFile(g_root + "/brief_1/brief_folder.txt", lists[2]);
    fuzzkit::WriteFile(g_base + "/outside/brief_file.txt", lists[3]);
    const std::map<std::string, std::string> before = Outside();

    const ZTString root = Win(g_root);
    for (const auto& [folder, flag] : {std::pair<std::string, int32_t>{g_root, 1}, {g_root + "/brief_1", 0},
                                       {g_root + "/brief_1", 1}, {g_root + "/linked", 0}}) {
        std::vector<ZTString> paths;
        const ZTString at = Win(folder);
        if (!ReadBriefFile(at, paths, flag)) continue;
        for (const ZTString& path : paths)
            if (!IsPathTextInside(path, at)) __builtin_trap();
    }
    CleanTemporaryRoot(root);
    if (Outside() != before) __builtin_trap();
    // What the stand-in remembers of this input's files goes with it.
    w32c::ForgetFileCaches();
    return 0;
}
