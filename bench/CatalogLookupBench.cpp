// Per-element questions of a catalog of catalogs at 2,000 and 8,000 members (four times the members):
// whether any item folder waits in an upload state (none does, so every folder is asked), the page's
// switch text naming every element by serial, and the collection detail's row of every member (its group
// path, upload state and flag). Each larger run over its smaller should stay near 4x.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRatioReporter.h"
#include "framework/foundation/ZTXmlParser.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "hub/materials/RDMaterialCollectionDetail.h"
#include "win32compat/kernel/DataRoot.h"

namespace fs = std::filesystem;
using namespace Zantor;

namespace {

ZTString Text(const std::string& s) { return ZTString(s.c_str()); }

struct Members {
    explicit Members(int count) {
        auto* catalog = new Q4TCatalog;
        catalog->type = ZTString("catalog");
        catalog->uuid = ZTString("catalog-uuid");
        data.documents.EnsureArchive();
        data.documents.GetArchive()->AddChild(catalog);
        for (int i = 0; i < count; ++i) {
            const std::string n = std::to_string(i);
            auto* group = new Q4TCatalogGroup;
            group->uuid = Text("0f3c2a1e-group-" + n);
            group->type = ZTString("material");
            group->ServerId() = Text("900" + n);
            auto* item = new Q4TCatalogItem;
            item->uuid = Text("0f3c2a1e-item-" + n);
            item->type = ZTString("material");
            item->ServerId() = Text("700" + n);
            group->AddChild(item);
            catalog->AddChild(group);
        }
        data.NumberElements();
        for (int i = 0; i < count; ++i) items.push_back(Text("0f3c2a1e-item-" + std::to_string(i)));
        for (int serial = 1; serial <= 2 * count; ++serial) switches += std::to_string(serial) + ",1%0A";
    }
    ZTCatalogData data;
    std::vector<ZTString> items;
    std::string switches;
};

Members& Of(int64_t count) {
    static const bool once = [] {
        char root[] = "/tmp/cataloglookupbench-XXXXXX";
        if (!mkdtemp(root)) abort();
        setenv("QUILVANE_PREFIX", root, 1);
        InitializeXml();
        return true;
    }();
    (void)once;
    static auto* made = new std::map<int64_t, Members*>;
    Members*& members = (*made)[count];
    if (!members) members = new Members(int(count));
    return *members;
}

void BM_ItemFolderInUploadState(benchmark::State& state) {
    Members& m = Of(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(m.data.HasItemFolderInUploadState(4));
}
BENCHMARK(BM_ItemFolderInUploadState)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

void BM_ApplySwitchText(benchmark::State& state) {
    Members& m = Of(state.range(0));
    const ZTString text = Text(m.switches);
    for (auto _ : state) m.data.ApplySwitchText(text, ZTString());
}
BENCHMARK(BM_ApplySwitchText)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

// As the detail controller fills its rows: the catalog's elements by uuid once, then each member's row.
// Up to 64,000 members: the step from 8,000 to 32,000 leaves the caches, the next one grows as the members.
void BM_CollectionRows(benchmark::State& state) {
    Members& m = Of(state.range(0));
    for (auto _ : state) {
        const Rhodane::CatalogElementsByUuid byUuid = m.data.IndexByUuid();
        Rhodane::SMaterialItemInCollectionItemData row;
        for (const ZTString& uuid : m.items) {
            Rhodane::ReadCollectionItemPlace(row, uuid, m.data, &byUuid);
            benchmark::DoNotOptimize(row.state);
        }
    }
}
BENCHMARK(BM_CollectionRows)->Arg(2000)->Arg(8000)->Arg(32000)->Arg(64000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_ItemFolderInUploadState/8000", "BM_ItemFolderInUploadState/2000"},
                                    {"BM_ApplySwitchText/8000", "BM_ApplySwitchText/2000"},
                                    {"BM_CollectionRows/8000", "BM_CollectionRows/2000"},
                                    {"BM_CollectionRows/32000", "BM_CollectionRows/8000"},
                                    {"BM_CollectionRows/64000", "BM_CollectionRows/32000"}});
}
