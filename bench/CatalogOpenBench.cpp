// Opening a catalog of catalogs of 5,000 members from its cache and from its XML, beside the guarded
// parser reading the same "catalog.xml" bare; and a member's opening from the cache in its own folder.
#include <benchmark/benchmark.h>
#include <xercesc/dom/DOM.hpp>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/BenchRatioReporter.h"
#include "framework/app/ZTBriefFolder.h"
#include "framework/foundation/ZTXmlParser.h"
#include "framework/foundation/ZTXmlText.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "win32compat/kernel/DataRoot.h"

namespace fs = std::filesystem;
using namespace Zantor;

namespace {

// Has to stay above 2500, since the fixture's member field names the item with that number.
constexpr int kMembers = 5000;

ZTString Text(const std::string& s) { return ZTString(s.c_str()); }

// Leaves a saved collection on disk and no open catalog in memory, so the benchmarks have to open
// it through the file system. The default values of folder and member are in place before the
// constructor's body runs, which is why folder can be used in it.
struct Fixture {
    Fixture() {
        char root[] = "/tmp/catalogopenbench-XXXXXX";
        if (!mkdtemp(root)) abort();
        prefix = root;
        setenv("QUILVANE_PREFIX", root, 1);
        InitializeXml();
        SetUpTemporaryRoot(ZTString("QVCatalogOpenBench"));
        unixFolder = w32c::DriveC() + "/bench/collection";
        fs::create_directories(unixFolder);
        // Local on purpose: the tree goes away when the constructor ends, and what the benchmarks
        // see is what Save wrote.
        ZTCatalogData data;
        // Save is called without a path, so the folder is given to the catalog beforehand.
        // unixFolder is the same directory as the host sees it and must exist by then.
        data.packageFolder = folder;
        data.documents.EnsureArchive();
        data.documents.EnsureInfoList();
        Q4TCatalogArchive* archive = data.documents.GetArchive();
        archive->version = ZTString("2.1.1");
        auto* catalog = new Q4TCatalog;
        catalog->type = ZTString("catalog");
        catalog->uuid = ZTString("catalog-uuid");
        catalog->name = ZTString("members");
        archive->AddChild(catalog);
        // One group between the catalog and all the members, so an item lies at catalog, top,
        // group, item.
        auto* top = new Q4TCatalogGroup;
        top->uuid = ZTString("top");
        top->type = ZTString("group");
        catalog->AddChild(top);
        auto* files = new Q4TCatalogFiles;
        for (int i = 0; i < kMembers; ++i) {
            const std::string n = std::to_string(i);
            const std::string member = "0f3c2a1e-member-" + n;
            auto* group = new Q4TCatalogGroup;
            group->uuid = Text("0f3c2a1e-group-" + n);
            group->name = Text("member " + n);
            group->type = ZTString("material");
            group->typeVer = ZTString("1.0.0");
            group->tool.name = ZTString("zel");
            group->tool.version = ZTString("2.1.1");
            // Fixed dates keep the document the same from run to run.
            group->createdDate = group->modifiedDate = ZTString("2015/06/30 18:05:09");
            auto* item = new Q4TCatalogItem;
            item->uuid = Text(member);
            item->name = Text("item " + n);
            item->type = ZTString("material");
            item->createdDate = item->modifiedDate = ZTString("2015/06/30 18:05:09");
            auto* thumbnail = new Q4TCatalogThumbnail;
            thumbnail->fileRefs.push_back(Text("thumb-" + n));
            item->AddChild(thumbnail);
            auto* d = new Q4TCatalogData;
            d->fileRefs.push_back(Text("data-" + n));
            item->AddChild(d);
            group->AddChild(item);
            top->AddChild(group);
            // The path's folder is the item's uuid: member 7 gets
            // ".\0f3c2a1e-member-7\thumbnail.png", and the item refers to it through the key
            // "thumb-7".
            files->entries[Text("thumb-" + n)] = {ZTString("image/png"), ZTString("false"), ZTString("false"),
                                                  {Text(".\\" + member + "\\thumbnail.png")}};
            files->entries[Text("data-" + n)] = {ZTString("application/octet-stream"), ZTString("true"),
                                                 ZTString("false"), {Text(".\\" + member + "\\data.bin")}};
        }
        archive->AddChild(files);
        // Writes the catalog.xml that the openings and the bare parse read. Without it no
        // benchmark here has any input, so a failure ends the program.
        if (!data.Save()) abort();
        std::ifstream in(unixFolder + "/catalog.xml", std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        bytes = s.str();
    }
    ~Fixture() { fs::remove_all(prefix); }

    std::string prefix, unixFolder, bytes;
    ZTString folder{"C:\\bench\\collection"};
    // An item from the middle of the collection, passed to Open to ask for that one member instead
    // of the whole.
    ZTString member{"0f3c2a1e-member-2500"};
};

Fixture& Collection() {
    static Fixture fixture;
    return fixture;
}

// Opens once outside the timed loop so that a cache is there afterwards. If this fails,
// SkipWithError keeps the caller's loop from running, and no misleading time is reported.
void Open(benchmark::State& state, const ZTString& member) {
    ZTCatalogData data;
    if (data.Open(&Collection().folder, 1, member) != 1 || !data.GetCatalogElement()) state.SkipWithError("open");
}

void BM_OpenFromCache(benchmark::State& state) {
    Fixture& f = Collection();
    Open(state, ZTString());  // writes the cache
    for (auto _ : state) {
        ZTCatalogData data;
        data.Open(&f.folder, 1, ZTString());
        // Checked in each iteration, because an opening that fell back to the XML would still
        // succeed and would quietly measure the wrong path.
        if (!data.openedFromCache) state.SkipWithError("no cache");
    }
}
BENCHMARK(BM_OpenFromCache)->Unit(benchmark::kMillisecond)->UseRealTime();

// As a first opening does: the XML read and the cache written.
void BM_OpenFromXml(benchmark::State& state) {
    Fixture& f = Collection();
    for (auto _ : state) {
        state.PauseTiming();
        // The opening below writes the cache again, so without this removal the second iteration
        // would open from it. Removing a file that is not there is no error, which covers a first
        // run without a cache. The clock is paused meanwhile.
        fs::remove(f.unixFolder + "/catalog.cac");
        state.ResumeTiming();
        ZTCatalogData data;
        data.Open(&f.folder, 1, ZTString());
        // Two conditions: the cache was not used, and a catalog was really loaded. openedFromCache
        // alone would also be unset after an opening that failed.
        if (data.openedFromCache || !data.GetCatalogElement()) state.SkipWithError("not from xml");
    }
}
BENCHMARK(BM_OpenFromXml)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MemberOpenFromCache(benchmark::State& state) {
    Fixture& f = Collection();
    // Prepares its own cache and does not count on the benchmarks above, so it also works when a
    // filter runs it alone.
    Open(state, f.member);  // writes the member's cache
    for (auto _ : state) {
        ZTCatalogData data;
        data.Open(&f.folder, 1, f.member);
        if (!data.openedFromCache) state.SkipWithError("no member cache");
    }
}
BENCHMARK(BM_MemberOpenFromCache)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareParseSameDocument(benchmark::State& state) {
    Fixture& f = Collection();
    for (auto _ : state) {
        // Reading the file belongs to the measured work, as the openings it is compared with start
        // from the disk too.
        std::ifstream in(f.unixFolder + "/catalog.xml", std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        const std::string bytes = s.str();
        ZTXmlParser parser;
        parser.ParseMemory(bytes.data(), bytes.size())->release();
    }
}
BENCHMARK(BM_BareParseSameDocument)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// All three openings are set against the same bare parse, so their ratios can be compared with one
// another. The "/real_time" endings come from UseRealTime on the registrations.
int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_OpenFromCache/real_time", "BM_BareParseSameDocument/real_time"},
                                    {"BM_OpenFromXml/real_time", "BM_BareParseSameDocument/real_time"},
                                    {"BM_MemberOpenFromCache/real_time", "BM_BareParseSameDocument/real_time"}});
}
