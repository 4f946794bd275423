// A catalog of catalogs of 5,000 members: written and read as "catalog.xml" beside the serialiser writing
// and the guarded parser reading the same document bare; searched and numbered beside a plain pre-order
// walk over the same tree comparing the same texts.
#include <benchmark/benchmark.h>
#include <xercesc/dom/DOM.hpp>

#include <stdlib.h>

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "framework/app/ZTBriefFolder.h"
#include "framework/foundation/ZTXmlParser.h"
#include "framework/foundation/ZTXmlText.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/catalog/model/Q4TCatalogLoadImpl.h"
#include "framework/library/catalog/model/Q4TCatalogSaveImpl.h"
#include "win32compat/kernel/DataRoot.h"

namespace fs = std::filesystem;
using namespace Zantor;

namespace {

// Each member makes one group, one item and two file entries, so 5,000 members give 10,000
// elements that can carry a serial and 10,000 entries in the file list.
constexpr int kMembers = 5000;

ZTString Text(const std::string& s) { return ZTString(s.c_str()); }

struct Fixture {
    Fixture() {
        char root[] = "/tmp/catalogbench-XXXXXX";
        // mkdtemp writes the chosen name over the X's in place, which is why root is a writable
        // array and not a pointer to a literal.
        if (!mkdtemp(root)) abort();
        prefix = root;
        // Set before the first DriveC() call below. setenv copies the value, so it stays valid
        // after root leaves the stack.
        setenv("QUILVANE_PREFIX", root, 1);
        InitializeXml();
        SetUpTemporaryRoot(ZTString("QVCatalogBench"));
        fs::create_directories(w32c::DriveC() + "/bench");
        data.documents.EnsureArchive();
        Q4TCatalogArchive* archive = data.documents.GetArchive();
        archive->version = ZTString("2.1.1");
        auto* catalog = new Q4TCatalog;
        catalog->type = ZTString("catalog");
        catalog->uuid = ZTString("catalog-uuid");
        catalog->name = ZTString("members");
        archive->AddChild(catalog);
        auto* files = new Q4TCatalogFiles;
        for (int i = 0; i < kMembers; ++i) {
            const std::string n = std::to_string(i);
            auto* group = new Q4TCatalogGroup;
            group->uuid = Text("0f3c2a1e-group-" + n);
            group->name = Text("member " + n);
            group->type = ZTString("material");
            group->typeVer = ZTString("1.0.0");
            group->tool.name = ZTString("zel");
            group->tool.version = ZTString("2.1.1");
            auto* thumbnail = new Q4TCatalogThumbnail;
            // A file reference is a key into files->entries, filled further down. Member 7 refers
            // to "thumb-7", whose entry gives the path ".\member7\thumbnail.png", so both names
            // must be built from the same n.
            thumbnail->fileRefs.push_back(Text("thumb-" + n));
            group->AddChild(thumbnail);
            auto* item = new Q4TCatalogItem;
            item->uuid = Text("0f3c2a1e-item-" + n);
            item->name = Text("item " + n);
            item->type = ZTString("brush");
            auto* d = new Q4TCatalogData;
            d->fileRefs.push_back(Text("data-" + n));
            item->AddChild(d);
            group->AddChild(item);
            catalog->AddChild(group);
            files->entries[Text("thumb-" + n)] = {ZTString("image/png"), ZTString("false"), ZTString("false"),
                                                  {Text(".\\member" + n + "\\thumbnail.png")}};
            files->entries[Text("data-" + n)] = {ZTString("application/octet-stream"), ZTString("false"),
                                                 ZTString("false"), {Text(".\\member" + n + "\\data.bin")}};
        }
        archive->AddChild(files);
        // The uuid ending in 4999, the last item built. A pre-order search has to pass the other
        // members before it meets this one, so both searches are timed at their longest successful
        // walk.
        lastUuid = Text("0f3c2a1e-item-" + std::to_string(kMembers - 1));
        // Must come before the read below, which takes the same file by its Unix path:
        // C:\bench\catalog.xml and DriveC() + "/bench/catalog.xml" are one file in two spellings.
        if (!saver.SaveToFile(archive, path, false, false)) abort();
        std::ifstream in(w32c::DriveC() + "/bench/catalog.xml", std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        bytes = s.str();
    }
    // Runs at program exit, as the fixture is a function static. prefix is still alive here
    // because members are destroyed after the destructor's body.
    ~Fixture() { fs::remove_all(prefix); }

    std::string prefix;
    ZTCatalogData data;
    Q4TCatalogSaveImpl saver;
    ZTString path{"C:\\bench\\catalog.xml"};
    ZTString lastUuid;
    // The document as saved by the constructor, kept in memory so that BM_SerialiseSameDocument
    // can parse it without touching the disk.
    std::string bytes;
};

// Built on the first call and then shared. The benchmarks call it ahead of their loops, so
// building the catalog is not part of a measured time, and repeated runs of one benchmark work on
// the same tree.
Fixture& Catalog() {
    static Fixture fixture;
    return fixture;
}

std::string ReadBytes(const std::string& unixPath) {
    std::ifstream in(unixPath, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void BM_CatalogWrite(benchmark::State& state) {
    Fixture& f = Catalog();
    for (auto _ : state)
        if (!f.saver.SaveToFile(f.data.documents.GetArchive(), f.path, false, false)) state.SkipWithError("save");
}
// UseRealTime adds "/real_time" to the reported name. The pairs in main spell that suffix out, so
// the two have to change together.
BENCHMARK(BM_CatalogWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SerialiseSameDocument(benchmark::State& state) {
    Fixture& f = Catalog();
    ZTXmlParser parser;
    xercesc::DOMDocument* original = parser.ParseMemory(f.bytes.data(), f.bytes.size());
    for (auto _ : state) {
        state.PauseTiming();
        // A deep clone gives the writer a fresh document each time. It is made with the clock
        // paused, so the measured part is WriteXmlFile. The target is anchor.xml, which leaves the
        // catalog.xml that the read benchmarks depend on untouched.
        auto* copy = static_cast<xercesc::DOMDocument*>(original->cloneNode(true));
        state.ResumeTiming();
        if (!WriteXmlFile(copy, ZTString("C:\\bench\\anchor.xml"))) state.SkipWithError("write");
    }
    // Xerces documents are freed through release(), which takes their nodes along. It waits until
    // after the loop because the clones are made from this document.
    original->release();
}
BENCHMARK(BM_SerialiseSameDocument)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CatalogRead(benchmark::State& state) {
    Fixture& f = Catalog();
    Q4TCatalogLoadImpl loader;
    for (auto _ : state) {
        // The tree is deleted at the end of each iteration with the clock running, so the time
        // covers tearing it down as well as reading it.
        std::unique_ptr<Q4TCatalogElement> root(loader.ReadFile(f.path, ZTString(), false));
        if (!root) state.SkipWithError("read");
    }
}
BENCHMARK(BM_CatalogRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareParseSameDocument(benchmark::State& state) {
    // Called for its effect alone: it makes sure catalog.xml exists before the loop reads it.
    Catalog();
    const std::string file = w32c::DriveC() + "/bench/catalog.xml";
    for (auto _ : state) {
        // The file is read from disk inside the loop because ReadFile, the other half of the pair,
        // also starts from a path. Parsing f.bytes would leave that cost out of one side.
        const std::string bytes = ReadBytes(file);
        ZTXmlParser parser;
        parser.ParseMemory(bytes.data(), bytes.size())->release();
    }
}
BENCHMARK(BM_BareParseSameDocument)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FindLastItem(benchmark::State& state) {
    Fixture& f = Catalog();
    for (auto _ : state) benchmark::DoNotOptimize(f.data.FindElement(nullptr, f.lastUuid));
}
BENCHMARK(BM_FindLastItem)->Unit(benchmark::kMicrosecond);

// The anchor: recursion over the same children, texts compared by view.
Q4TCatalogElement* PlainFind(Q4TCatalogElement* e, std::u16string_view uuid) {
    // Tests a child before going below it, and never tests e itself. The tag check comes before
    // the cast because thumbnails and data elements are children too. With four elements a member,
    // finding item 4999 from the catalog visits 4 * 4999 + 3 = 19,999 elements. Null means no
    // match below e.
    for (Q4TCatalogElement* c : e->children) {
        const std::u16string_view tag = c->tag.GetView();
        if ((tag == u"group" || tag == u"item") && static_cast<Q4TCatalogEntry*>(c)->uuid.GetView() == uuid) return c;
        if (Q4TCatalogElement* found = PlainFind(c, uuid)) return found;
    }
    return nullptr;
}

void BM_PlainWalkFindsLastItem(benchmark::State& state) {
    Fixture& f = Catalog();
    Q4TCatalogElement* catalog = f.data.GetCatalogElement();
    for (auto _ : state) benchmark::DoNotOptimize(PlainFind(catalog, f.lastUuid.GetView()));
}
BENCHMARK(BM_PlainWalkFindsLastItem)->Unit(benchmark::kMicrosecond);

void BM_NumberElements(benchmark::State& state) {
    Fixture& f = Catalog();
    for (auto _ : state) f.data.NumberElements();
}
BENCHMARK(BM_NumberElements)->Unit(benchmark::kMicrosecond);

// The counter is passed by reference so that numbering runs on from one branch to the next instead
// of starting again in each. An element takes its number before its descendants do.
void PlainNumber(Q4TCatalogElement* e, std::u16string_view tag, int64_t& counter) {
    for (Q4TCatalogElement* c : e->children) {
        if (c->tag.GetView() == tag) {
            // An int64_t needs at most 20 characters with its sign, so 24 leaves room for the
            // terminator, which to_chars does not write itself.
            char buffer[24];
            const auto end = std::to_chars(buffer, buffer + sizeof buffer, counter++).ptr;
            *end = 0;
            c->serial = ZTString(buffer);
        }
        PlainNumber(c, tag, counter);
    }
}

void BM_PlainWalkNumbers(benchmark::State& state) {
    Fixture& f = Catalog();
    Q4TCatalogElement* catalog = f.data.GetCatalogElement();
    for (auto _ : state) {
        // Groups are numbered in a first walk and items in a second that carries the counter on:
        // groups get 1 to 5000, items 5001 to 10000. Restarting at 1 makes each iteration write
        // the same serials.
        int64_t counter = 1;
        PlainNumber(catalog, u"group", counter);
        PlainNumber(catalog, u"item", counter);
    }
}
BENCHMARK(BM_PlainWalkNumbers)->Unit(benchmark::kMicrosecond);

} // namespace

// A pair names the measured benchmark first and its anchor second. The two unsuffixed pairs are
// the ones registered without UseRealTime.
int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_CatalogWrite/real_time", "BM_SerialiseSameDocument/real_time"},
                                    {"BM_CatalogRead/real_time", "BM_BareParseSameDocument/real_time"},
                                    {"BM_FindLastItem", "BM_PlainWalkFindsLastItem"},
                                    {"BM_NumberElements", "BM_PlainWalkNumbers"}});
}
