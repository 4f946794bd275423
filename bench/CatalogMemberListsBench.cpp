// Lists a page asks of a collection of 4,000 and 16,000 members, each on the UI thread: the part lines of
// its material groups, its members' uuids for a list of their serials and its complete members' folders.
// Prints each one's ratio of the large collection to the small one (goal: at most 5x for 4x the members; a
// walk of the catalog for each member made it near 16x), and its time over one plain walk of the same
// collection: the larger tree's memory alone makes that walk grow by more than 4x, so an even time over the
// walk at both sizes is what shows a cost that grows with the members only. The walk alone also runs at
// 64,000 and 128,000 members: once the tree is past the processor's caches it grows as the members again.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "bench/BenchDatabaseFolder.h"
#include "bench/BenchRatioReporter.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTNamedString.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/catalog/model/Q4TCatalogElement.h"
#include "framework/library/material/MaterialFolders.h"

using namespace Zantor;

namespace {

constexpr int kSmall = 4000, kLarge = 16000, kLargest = 64000, kBeyond = 128000;

// A collection of members, each an item in a material group of its own, under one top group; serials
// numbered; serials lists every member's serial as a page sends it.
struct SCollection {
    ZTCatalogData data;
    ZTString serials;
};

void Fill(SCollection& c, int members) {
    ZTCatalogData& data = c.data;
    if (!data.CreateCatalog(ZTString("C:\\collection"), ZTString("coll"), 1, ZTString("Coll"), ZTString("2.0.5")))
        std::abort();
    Q4TCatalogGroup* top = data.AddGroup(nullptr, ZTString("Top"), ZTString("group"), false);
    for (int i = 0; i < members; ++i) {
        const std::string n = std::to_string(i);
        Q4TCatalogGroup* holder = data.AddGroup(top, ZTString(("Holder " + n).c_str()), ZTString("material"), false);
        holder->uuid = ZTString(("holder-" + n).c_str());
        Q4TCatalogItem* item = data.AddItem(holder, ZTString(("Member " + n).c_str()), ZTString("material"), false);
        item->uuid = ZTString(("member-" + n).c_str());
    }
    if (!data.NumberElements()) std::abort();
    ZTCatalogElementList items;
    data.CollectItems(items, nullptr);
    for (Q4TCatalogElement* item : items) {
        if (c.serials.GetLength() != 0) c.serials.Append(ZTString(","));
        c.serials.Append(ZTString("\""));
        c.serials.Append(item->serial);
        c.serials.Append(ZTString("\""));
    }
}

// Both sizes made before either is measured, so that both run on the same heap.
struct SCollections {
    BenchDatabaseFolder folder{"qvmemberlists"};
    std::map<int, SCollection> bySize;
    SCollections() {
        ZTIdentifierRegistry::Create();
        CreateNamedStrings();
        // The install folders the lines tell the collection's folder from, as the hub sets them.
        for (ZTIdentifier* name : {&MaterialInstallFolder, &MaterialInstall2Folder, &CommonInstallFolder})
            SetNamedString(name->Get(), BenchDatabaseFolder::Framework(folder.path + "/install"));
        for (int size : {kSmall, kLarge, kLargest, kBeyond}) Fill(bySize[size], size);
    }
};

SCollection& Collection(int members) {
    static SCollections collections;
    return collections.bySize.at(members);
}

void BM_PartLines(benchmark::State& state) {
    SCollection& c = Collection(int(state.range(0)));
    for (auto _ : state) {
        auto names = std::make_shared<ZTStringList>(), ids = std::make_shared<ZTStringList>(),
             parts = std::make_shared<ZTStringList>(), states = std::make_shared<ZTStringList>();
        if (!c.data.ListMaterialGroups(names, ids, parts, states, ZTString("coll"), 0, 0) || parts->size() != 1) {
            state.SkipWithError("no lines");
            break;
        }
        benchmark::DoNotOptimize(parts);
    }
}

void BM_SerialList(benchmark::State& state) {
    SCollection& c = Collection(int(state.range(0)));
    for (auto _ : state) {
        ZTString uuids;
        c.data.MapUuidList(uuids, c.serials);
        if (uuids.GetLength() <= c.serials.GetLength()) {
            state.SkipWithError("serials left unmapped");
            break;
        }
        benchmark::DoNotOptimize(uuids);
    }
}

void BM_CompleteMembers(benchmark::State& state) {
    const int members = int(state.range(0));
    SCollection& c = Collection(members);
    for (auto _ : state) {
        auto folders = std::make_shared<ZTStringList>();
        if (!c.data.ListItemFolders(folders, 1) || int(folders->size()) != members) {
            state.SkipWithError("not every member");
            break;
        }
        benchmark::DoNotOptimize(folders);
    }
}

// The anchor: one walk of the collection reading each member's name and uuid, as any list of it must.
void BM_Walk(benchmark::State& state) {
    SCollection& c = Collection(int(state.range(0)));
    for (auto _ : state) {
        ZTCatalogElementList all;
        c.data.CollectGroupsAndItems(all, nullptr);
        int64_t units = 0;
        for (Q4TCatalogElement* e : all)
            if (const Q4TCatalogEntry* entry = AsCatalogEntry(e)) units += entry->name.GetLength() + entry->uuid.GetLength();
        benchmark::DoNotOptimize(units);
    }
}

BENCHMARK(BM_Walk)->Arg(kSmall)->Arg(kLarge)->Arg(kLargest)->Arg(kBeyond)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartLines)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SerialList)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompleteMembers)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_Walk/16000", "BM_Walk/4000"},
                                    {"BM_Walk/64000", "BM_Walk/16000"},
                                    {"BM_Walk/128000", "BM_Walk/64000"},
                                    {"BM_PartLines/16000", "BM_PartLines/4000"},
                                    {"BM_PartLines/4000", "BM_Walk/4000"},
                                    {"BM_PartLines/16000", "BM_Walk/16000"},
                                    {"BM_SerialList/16000", "BM_SerialList/4000"},
                                    {"BM_SerialList/4000", "BM_Walk/4000"},
                                    {"BM_SerialList/16000", "BM_Walk/16000"},
                                    {"BM_CompleteMembers/16000", "BM_CompleteMembers/4000"},
                                    {"BM_CompleteMembers/4000", "BM_Walk/4000"},
                                    {"BM_CompleteMembers/16000", "BM_Walk/16000"}});
}
