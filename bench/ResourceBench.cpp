// Module string lookup through the resource manager: the first request of a package (file opened,
// tables and the group's strings read) and the cached request that every caption fetch makes.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/foundation/ZTString.h"
#include "win32compat/kernel/Paths.h"

using namespace Zantor;

namespace {

int32_t English() { return 3; }

// Appends the value with its highest byte first: 0x01020304 becomes 1, 2, 3, 4.
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}

// A package of one group with n strings, entries 1 to n.
std::vector<uint8_t> Package(uint32_t n) {
    std::vector<uint8_t> b;
    // Three records of 16 bytes precede the entry table, so it starts at 48. With n = 500 the text
    // blocks start at 48 + 4 + 6000 = 6052.
    const uint32_t entryTable = 16 + 16 + 16;
    const uint32_t items = entryTable + 4 + 12 * n;
    Put32(b, 1), Put32(b, 1), Put32(b, 16), Put32(b, 16);                     // root
    Put32(b, 1), Put32(b, 1), Put32(b, 32), Put32(b, 0);                      // group 1
    Put32(b, 1), Put32(b, 1), Put32(b, entryTable), Put32(b, 4 + 12 * n);   // kind 1
    Put32(b, n);
    // An entry takes 12 bytes: its number, the offset of its text block and the block's size. With
    // n = 500, entry 1 points to 6052 and entry 2 to 6076.
    for (uint32_t i = 0; i < n; ++i) Put32(b, i + 1), Put32(b, items + 24 * i), Put32(b, 24);
    for (uint32_t i = 0; i < n; ++i) {
        // 14 characters and six digits make 20, plus the terminator. The file gets a 4-byte length
        // and the 20 characters without the terminator, hence blocks of 24 bytes.
        char text[21];
        std::snprintf(text, sizeof text, "module string %06u", i + 1);
        Put32(b, 20);
        b.insert(b.end(), text, text + 20);
    }
    return b;
}

struct Fixture {
    std::string folder;
    ZTString windowsFolder;
    Fixture() {
        char name[] = "/tmp/resource-bench-XXXXXX";
        folder = mkdtemp(name);
        mkdir((folder + "/english").c_str(), 0755);
        const std::vector<uint8_t> bytes = Package(500);
        FILE* f = std::fopen((folder + "/english/BENCH").c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        windowsFolder = ZTString(std::u16string_view(w32c::ToWindowsPath(folder)));
        SetResourceLanguage(&English);
    }
    // rmdir removes a directory only when it is empty, so the file goes first, then the subfolder,
    // then the folder around it.
    ~Fixture() {
        std::remove((folder + "/english/BENCH").c_str());
        rmdir((folder + "/english").c_str());
        rmdir(folder.c_str());
    }
};

Fixture& TheFixture() {
    static Fixture f;
    return f;
}

void BM_ModuleStringFirst(benchmark::State& state) {
    Fixture& f = TheFixture();
    ZTString out;
    for (auto _ : state) {
        // A new manager in each pass has no package open yet. Making and destroying it is timed
        // too.
        ZTResourceManager manager(f.windowsFolder);
        GetResourceString(out, 0x10000 + 250, manager.OpenPackage(ZTString("BENCH")));
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_ModuleStringFirst);

void BM_ModuleStringCached(benchmark::State& state) {
    Fixture& f = TheFixture();
    ZTResourceManager manager(f.windowsFolder);
    std::shared_ptr<ZTResource> package = manager.OpenPackage(ZTString("BENCH"));
    ZTString out;
    // Reads the group's strings before timing starts, so the loop finds them cached.
    GetResourceString(out, 0x10001, package);
    uint32_t entry = 0;
    for (auto _ : state) {
        GetResourceString(out, 0x10000 + 1 + entry, package);
        // 7 and 500 share no factor, so the walk reaches all 500 entries before it repeats: after
        // 497 comes 504 % 500 = 4. The 1 added above keeps entry numbers within 1 to 500.
        entry = (entry + 7) % 500;
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_ModuleStringCached);

void BM_ModuleStringCachedThroughManager(benchmark::State& state) {
    Fixture& f = TheFixture();
    ZTResourceManager manager(f.windowsFolder);
    const ZTString module("BENCH");
    ZTString out;
    GetResourceString(out, 0x10001, manager.OpenPackage(module));
    for (auto _ : state) {
        // Unlike the benchmark above, this one asks the manager for the package again in each
        // pass, so that lookup is timed as well.
        GetResourceString(out, 0x10002, manager.OpenPackage(module));
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_ModuleStringCachedThroughManager);

} // namespace
