// The tags of every element written inside a catalog rebuild, as each registration of the rebuild replaces
// them, for 2,000 and 8,000 elements. Reports the time per element; the ratio of the two (goal: at most
// 1.5x) shows whether a tag write reads the tag tables whole in a new catalog.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchDatabaseFolder.h"
#include "bench/BenchRatioReporter.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTNamedString.h"
#include "framework/library/catalog/ZTCatalogConnections.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/tags/MaterialSystemTags.h"
#include "framework/library/tags/ZTTagTables.h"
#include "framework/settings/ZTPreferenceManager.h"

using namespace Zantor;

namespace {

constexpr int kSmall = 2000, kLarge = 8000;

struct SCatalog {
    BenchDatabaseFolder folder{"qvrebuildtags"};
    std::shared_ptr<ZTMaterialManager> manager;
    std::vector<ZTString> tags, systemTags, folderTags;

    SCatalog() {
        ZTIdentifierRegistry::Create();
        CreateNamedStrings();
        RegisterProcessLocks(ZTString("VANDREL"));
        manager = std::make_shared<ZTMaterialManager>(
            1, BenchDatabaseFolder::Framework(folder.Host("CatalogMaterial.cmdb")),
            BenchDatabaseFolder::Framework(folder.path + "/MaterialFolderTag.mfta"), ZTString(),
            BenchDatabaseFolder::Framework(folder.path));
        manager->Initialize();
        for (int i = 0; i < 50; ++i) tags.emplace_back(("tag" + std::to_string(i)).c_str());
        for (int i = 0; i < 20; ++i) systemTags.emplace_back(("system" + std::to_string(i)).c_str());
        for (int i = 0; i < 30; ++i) folderTags.emplace_back(("Top:folder" + std::to_string(i)).c_str());
    }

    // Two user tags, a system tag and a folder tag, each kind replaced whole.
    void WriteTags(ZTDB& db, int32_t element) const {
        RemoveElementFromAllTags(db, element);
        AddElementToTag(db, tags[element % tags.size()], element);
        AddElementToTag(db, tags[(element * 7) % tags.size()], element);
        RemoveElementFromAllSystemTags(db, element);
        AddElementToSystemTag(db, systemTags[element % systemTags.size()], element);
        RemoveElementFromAllFolderTags(db, element);
        AddElementToFolderTag(db, folderTags[element % folderTags.size()], element);
    }
};

SCatalog& Catalog() {
    static SCatalog catalog;
    return catalog;
}

void BM_RebuildTags(benchmark::State& state) {
    const int elements = int(state.range(0));
    SCatalog& catalog = Catalog();
    ZTCatalogConnections& c = catalog.manager->GetConnections();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int32_t rebuilt = c.RebuildBeside([&] {
            if (c.OpenWritable(true) != 1) return false;
            for (int32_t element = 1; element <= elements; ++element)
                c.WriteNested([&](ZTDB& db) { catalog.WriteTags(db, element); });
            return c.CloseWritable() == 1;
        });
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (rebuilt != 1) {
            state.SkipWithError("the rebuild failed");
            break;
        }
        state.SetIterationTime(took.count() / elements);
    }
}

// Manual times are per element: a fixed count of rebuilds, not enough to fill the default minimum time.
BENCHMARK(BM_RebuildTags)->Arg(kSmall)->Arg(kLarge)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // The times are per element: the ratio is the growth of one element's cost.
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_RebuildTags/8000/iterations:3/manual_time",
                                     "BM_RebuildTags/2000/iterations:3/manual_time"}});
}
