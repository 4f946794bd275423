// Archives of any bytes: extraction must not crash, and must write nothing outside its folder.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/FuzzKit.h"
#include "framework/foundation/ZTException.h"
#include "framework/library/ZipExtractor.h"
#include "win32compat/kernel/DataRoot.h"

namespace fs = std::filesystem;

namespace {

std::string g_work;
std::string g_root;

void CleanUp() {
    std::error_code ignored;
    fs::remove_all(g_root, ignored);
}

void SetUp() {
    std::string rootPattern = fuzzkit::ScratchPattern("zipfuzz-XXXXXX");
    // mkdtemp fills in the X's in place, so root points into rootPattern and is valid only as long
    // as that string; g_root keeps a copy for CleanUp.
    char* root = rootPattern.data();
    if (!mkdtemp(root)) abort();
    setenv("QUILVANE_PREFIX", root, 1);
    g_root = root;
    atexit(CleanUp);
    g_work = w32c::DriveC() + "/f";
    fs::create_directories(g_work);
    Zantor::SZipExtractLimits limits;
    // At most 200 entries, 1048576 bytes each and 4194304 in all, so four entries of full size
    // already reach the total.
    limits.maxEntries = 200;
    limits.maxEntrySize = 1 << 20;
    limits.maxTotalSize = 4 << 20;
    Zantor::SetZipExtractLimits(limits);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (g_work.empty()) SetUp();
    {
        // The block closes the stream, so the archive is flushed to disk before extraction opens
        // it.
        std::ofstream out(g_work + "/in.zip", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    try {
        Zantor::ZTStringList paths;
        Zantor::ExtractZipCollect(Zantor::ZTString("C:\\f\\out"), Zantor::ZTString("C:\\f\\in.zip"), paths);
    } catch (const Zantor::ZTException&) {
    }
    // Only the archive and the destination may stand in the work folder, and nothing beside it.
    for (const auto& entry : fs::directory_iterator(g_work)) {
        const std::string name = entry.path().filename().string();
        if (name != "in.zip" && name != "out") abort();
    }
    // From C:\f\out an entry named ..\x would land in C:\f, where the loop above finds it; ..\..\x
    // would land in C:\, which is looked through here.
    for (const auto& entry : fs::directory_iterator(w32c::DriveC())) {
        if (entry.path().filename() != "f") abort();
    }
    if (fs::exists(g_work + "/out")) {
        for (const auto& entry : fs::recursive_directory_iterator(g_work + "/out")) {
            // symlink_status looks at the entry itself; status would follow the link and never
            // report one.
            if (fs::is_symlink(entry.symlink_status())) abort();
        }
    }
    // The next input must start without files left by this one.
    fs::remove_all(g_work + "/out");
    return 0;
}
